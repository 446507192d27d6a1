/*
 * Plane geometry for traced contours in world metres, with angles in radians counter-clockwise
 * from east kept in [0, 2 pi). OffsetTrackPoints builds a sideways-shifted copy of a traced
 * polyline and joins segments at vertices through a bisector point. It then hands the result to
 * RemoveKnots, which walks the polyline and cuts out loops where offset segments cross, and to
 * SmoothTrackLine for a moving average. ReSampleToOriginalSpacing is a separate step that spreads
 * points at equal steps. Arrays come from cl_malloc_checked; RemoveKnots and
 * ReSampleToOriginalSpacing free the array they are given and store the new one in its place.
 */
#include "source/lakechart/cl_geometry.h"

#include <cmath>
#include <cstring>

#include "source/lakechart/cl_heap.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// Null when the private heap has no free block this large.
ClPoint* NewPolyline(S64 n) { return (ClPoint*)cl_malloc_checked(n * (S64)sizeof(ClPoint)); }

// Appends p unless it lies within 0.2 m of the last point on both axes.
void AddApart(ClPoint* out, S32* n, const ClPoint& p) {
  if (*n > 0 && std::fabs(out[*n - 1].x - p.x) <= 0.2 && std::fabs(out[*n - 1].y - p.y) <= 0.2) return;
  out[(*n)++] = p;
}

// The point r metres to the right of a heading through p, for positive r: heading east (0) with r
// = 2 gives (p.x, p.y - 2).
ClPoint Side(const ClPoint& p, double angle, double r) {
  return ClPoint{p.x + r * std::cos(angle - kPi / 2), p.y + r * std::sin(angle - kPi / 2)};
}

}  // namespace

// Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
int ININT(double x) { return (int)(x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5)); }
// Zero counts as positive.
int iSign(double x) { return x < 0 ? -1 : 1; }

double BTWNTWOPI(double a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  // A tiny negative angle plus 2 pi can round to exactly 2 pi; that is folded to 0 so the result
  // stays below 2 pi.
  return a >= kTwoPi ? 0 : a;
}
double LTWOPI(double a) { return BTWNTWOPI(a); }

double getazmd(const ClPoint& p, const ClPoint& q) { return BTWNTWOPI(std::atan2(q.y - p.y, q.x - p.x)); }
double getazm(S32 x1, S32 y1, S32 x2, S32 y2) { return LGETAZ(x1, y1, x2, y2); }
double LGETAZ(double x1, double y1, double x2, double y2) { return BTWNTWOPI(std::atan2(y2 - y1, x2 - x1)); }
int GetAZMInDegrees(const ClPoint& p, const ClPoint& q) { return ININT(getazmd(p, q) * 180 / kPi); }

// The signed turn from a to b, negative when clockwise, for angles in [0, 2 pi): a = 350 degrees
// and b = 10 degrees give -340, then +20 degrees.
double DeltaAZ(double a, double b) {
  double d = b - a;
  if (d > kPi) {
    d -= kTwoPi;
  } else if (d < -kPi) {
    d += kTwoPi;
  }
  return d;
}

void dnewpt(ClPoint* out, const ClPoint& p, double angle, double d) {
  *out = ClPoint{p.x + d * std::cos(angle), p.y + d * std::sin(angle)};
}
void inewpt(S32* x, S32* y, S32 px, S32 py, double angle, double d) {
  *x = ININT(px + d * std::cos(angle));
  *y = ININT(py + d * std::sin(angle));
}

double distpd(const ClPoint& p, const ClPoint& q) { return std::hypot(q.x - p.x, q.y - p.y); }
double LDIST(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }
double distp(S32 x1, S32 y1, S32 x2, S32 y2) { return std::hypot((double)x2 - x1, (double)y2 - y1); }

bool AddNewTrackPoint(double x, double y, ClPoint* polyline, S32* count) {
  const S32 before = *count;
  AddApart(polyline, count, ClPoint{x, y});
  return *count != before;
}

// The lines run through a and c along the given angles; b and d only bound the segments. Parallel
// lines return false and write x only when a and c coincide. Otherwise x receives the crossing,
// and the result says whether it lies on both segments, judged by its distance to each end not
// exceeding that segment's length.
bool IntersectLines(const ClPoint& a, const ClPoint& b, double angleAB, const ClPoint& c, const ClPoint& d,
                    double angleCD, ClPoint* x) {
  const double diff = std::fabs(angleAB - angleCD);
  // Near-vertical lines are placed by their x alone, since their tangent would blow up.
  const bool verticalAB = std::fabs(std::cos(angleAB)) < 1e-7, verticalCD = std::fabs(std::cos(angleCD)) < 1e-7;
  const double tAB = verticalAB ? 0 : std::tan(angleAB), tCD = verticalCD ? 0 : std::tan(angleCD);
  if (diff < 1e-7 || std::fabs(diff - kPi) < 1e-7 || (!verticalAB && !verticalCD && std::fabs(tAB - tCD) < 1e-7) ||
      (verticalAB && verticalCD)) {
    if ((a.x - c.x) * (a.x - c.x) + (a.y - c.y) * (a.y - c.y) <= 1e-8) *x = a;
    return false;
  }
  ClPoint p;
  if (verticalAB) {
    p.x = a.x;
    p.y = c.y + (p.x - c.x) * tCD;
  } else if (verticalCD) {
    p.x = c.x;
    p.y = a.y + (p.x - a.x) * tAB;
  } else {
    // Solves a.y + (x - a.x) tAB = c.y + (x - c.x) tCD for x.
    p.x = (c.y - a.y + a.x * tAB - c.x * tCD) / (tAB - tCD);
    p.y = a.y + (p.x - a.x) * tAB;
  }
  *x = p;
  const double ab = distpd(a, b), cd = distpd(c, d);
  return distpd(p, a) <= ab && distpd(p, b) <= ab && distpd(p, c) <= cd && distpd(p, d) <= cd;
}

S32 OffsetTrackPoints(const ClPoint* p, S32 n, double r, S32 margin, S32 option, ClPoint** out) {
  *out = nullptr;
  if (n <= 0 || p == nullptr) return 0;
  // With no offset the copy is the whole input; a single point has no heading, so it is copied as
  // it is.
  if (r == 0 || n == 1) {
    *out = NewPolyline(n);
    if (*out == nullptr) return 0;
    std::memcpy(*out, p, sizeof(ClPoint) * n);
    if (r == 0) return n;
    (*out)[0] = p[0];
    return 1;
  }
  // Each inner vertex adds at most three points and each end one, so 3n holds them all; the count
  // test keeps room for the closing end point.
  ClPoint* o = NewPolyline(3 * (S64)n);
  if (o == nullptr) return 0;
  S32 count = 0;
  AddApart(o, &count, Side(p[0], getazmd(p[0], p[1]), r));
  for (S32 j = 1; j <= n - 2 && count < 3 * n - 3; j++) {
    const double e = getazmd(p[j - 1], p[j]), u = getazmd(p[j], p[j + 1]);
    const double turn = DeltaAZ(e, u);
    // On a straight run (turn 0), b is the heading + 90 degrees and the bisector point lands r to
    // the right, the same spot Side gives.
    const double b = BTWNTWOPI(e + (turn + kPi) / 2);
    const ClPoint bisector{p[j].x - r * std::cos(b), p[j].y - r * std::sin(b)};
    // On the inner side of a turn (a right turn, turn < 0, with a right offset, or a left turn
    // with a left one), the bisector point alone joins the segments. On the outer side the ends of
    // both offset segments are added around it. On a straight run with a right offset all three
    // coincide and AddApart keeps one.
    if ((turn < 0) == (r >= 0)) {
      AddApart(o, &count, bisector);
    } else {
      AddApart(o, &count, Side(p[j], e, r));
      AddApart(o, &count, bisector);
      AddApart(o, &count, Side(p[j], u, r));
    }
  }
  AddApart(o, &count, Side(p[n - 1], getazmd(p[n - 2], p[n - 1]), r));
  count = RemoveKnots(count, &o, r, margin);
  count = SmoothTrackLine(count, o, option);
  *out = o;
  return count;
}

S32 RemoveKnots(S32 n, ClPoint** polyline, double r, S32 m) {
  // A margin of at most 2, three points or fewer, or a failed allocation returns the polyline
  // untouched.
  if (m <= 2 || n <= 3 || polyline == nullptr || *polyline == nullptr) return n;
  const ClPoint* p = *polyline;
  double* a = (double*)cl_malloc_checked((S64)(n - 1) * (S64)sizeof(double));
  ClPoint* out = NewPolyline(2 * (S64)n + 1);
  if (a == nullptr || out == nullptr) {
    if (a != nullptr) cl_free(a);
    if (out != nullptr) cl_free(out);
    return n;
  }
  // a[k] is the heading of segment k, from p[k] to p[k + 1].
  for (S32 k = 0; k + 1 < n; k++) a[k] = getazmd(p[k], p[k + 1]);
  S32 count = 0;
  out[count++] = p[0];
  // The walk: the next vertex aimed at and the way along the line.
  S32 next = 1, way = 1;
  ClPoint target = p[1];
  double heading = a[0];
  double best = distpd(p[0], p[1]);
  // The output holds 2n + 1 points, and the walk stops at 2n.
  while (count < 2 * n) {
    bool crossed = false;
    S32 crossNext = 0, crossWay = 1;
    // Only segments within m vertices of the target are tested, less those meeting at it: next =
    // 10, m = 4 and n = 30 test segments ending at 6..13, except 9, 10 and 11.
    const S32 lo = next - m > 1 ? next - m : 1, hi = next + m < n - 1 ? next + m : n - 1;
    for (S32 j = lo; j < hi; j++) {
      if (j == next - 1 || j == next || j == next + 1) continue;
      ClPoint x;
      if (!IntersectLines(out[count - 1], target, heading, p[j - 1], p[j], a[j - 1], &x)) continue;
      const double d = distpd(out[count - 1], x);
      // The nearest crossing ahead wins; one at the current point itself is skipped so the walk
      // moves on.
      if (d <= 1e-6 || d >= best) continue;
      target = x;
      best = d;
      crossed = true;
      // On along the crossed segment, backwards when it turns to the
      // offset's side.
      const bool back = (DeltaAZ(heading, a[j - 1]) < 0) == (r < 0);
      crossNext = back ? j - 1 : j;
      crossWay = back ? -1 : 1;
    }
    out[count++] = target;
    if (crossed) {
      next = crossNext;
      way = crossWay;
    } else {
      next += way;
    }
    // The walk ends when it runs past either end of the line.
    if (next < 0 || next > n - 1) break;
    if (way > 0) {
      heading = a[next - 1 >= 0 ? next - 1 : 0];
    } else {
      // Walking backwards, the heading is the reversed heading of the segment ahead.
      heading = BTWNTWOPI(a[next < n - 1 ? next : n - 2] + kPi);
    }
    target = p[next];
    best = distpd(out[count - 1], target);
    if (best <= 1e-6) {
      // Already there: the target vertex was the crossing's end.
      next += way;
      if (next < 0 || next > n - 1) break;
      target = p[next];
      heading = way > 0 ? a[next - 1] : BTWNTWOPI(a[next] + kPi);
      best = distpd(out[count - 1], target);
    }
  }
  cl_free(a);
  // The input array is freed and replaced even when no knot was found.
  cl_free(*polyline);
  *polyline = out;
  return count;
}

S32 SmoothTrackLine(S32 n, ClPoint* p, S32 mode) {
  // Mode 0, fewer than three points, or no memory for the copy leave the points as they are.
  if (mode == 0 || n < 3 || p == nullptr) return n;
  ClPoint* in = NewPolyline(n);
  if (in == nullptr) return n;
  // Averages are read from this copy so each uses unsmoothed neighbours. The ends stay fixed; mode
  // 1 averages three points, a higher mode five except next to the ends. Y values 0, 3, 0 in mode
  // 1 give a middle of 1.
  std::memcpy(in, p, sizeof(ClPoint) * n);
  for (S32 i = 1; i <= n - 2; i++) {
    const S32 w = mode > 1 && i >= 2 && i <= n - 3 ? 2 : 1;
    ClPoint s{0, 0};
    for (S32 k = i - w; k <= i + w; k++) {
      s.x += in[k].x;
      s.y += in[k].y;
    }
    p[i] = ClPoint{s.x / (2 * w + 1), s.y / (2 * w + 1)};
  }
  cl_free(in);
  return n;
}

S32 ReSampleToOriginalSpacing(S32 count, ClPoint** polyline, S32 n) {
  if (count <= 0 || polyline == nullptr || *polyline == nullptr) return 0;
  ClPoint* p = *polyline;
  double length = 0;
  for (S32 k = 0; k + 1 < count; k++) length += distpd(p[k], p[k + 1]);
  if (n < 1) n = 1;
  ClPoint* out = NewPolyline(n);
  // With no memory the polyline stays as it was and count is returned.
  if (out == nullptr) return count;
  out[0] = p[0];
  S32 m = 1;
  // A polyline of length 0 has no steps: its first point alone.
  if (length > 0) {
    // A straight line from 0 to 10 along x, with two points and n = 5, has step 2 and gives 0, 2,
    // 4, 6, 8; the last is then replaced by the end, 10.
    const double step = length / n;
    S32 j = 1;
    while (m < n) {
      double before = 0;
      S32 k = j;
      // Finds the first vertex at least one step from the last output point, measured in a
      // straight line.
      while (k < count && distpd(out[m - 1], p[k]) < step) {
        before = distpd(out[m - 1], p[k]);
        k++;
      }
      // When the rest of the line is shorter than a step, fewer than n points come back.
      if (k >= count) break;
      const double d = distpd(out[m - 1], p[k]);
      // Interpolates between the distances from the last output point to p[k - 1] and to p[k] to
      // place the new point on that segment.
      const double t = (step - before) / (d - before) * distpd(p[k - 1], p[k]);
      ClPoint q;
      dnewpt(&q, p[k - 1], getazmd(p[k - 1], p[k]), t);
      out[m++] = q;
      // The cut point becomes the segment's start, so the next search measures from it.
      p[k - 1] = q;
      j = k;
    }
    if (m == n) out[n - 1] = (*polyline)[count - 1];
  }
  cl_free(*polyline);
  *polyline = out;
  return m;
}
