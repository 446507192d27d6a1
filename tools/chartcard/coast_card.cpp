// The demonstration card from a shoreline file (see coast_card.h).
//
// The land is rasterised on a grid of 32 m cells reaching 4 km beyond the
// map; the distance of every water cell to the nearest land cell (an exact
// Euclidean distance transform) gives its made-up depth, whose contours at
// the band limits (marching squares, higher depth outside) are the depth
// areas, painted from the deepest up, and the depth contours.
#include "tools/chartcard/coast_card.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "source/navcalc/nv_calc.h"
#include "tools/chartcard/demo_card.h"
#include "tools/chartcard/shoreline.h"

namespace chartcard {

namespace {

using P = std::pair<double, double>;  // grid units: Mercator metres from the map's lower left corner
using Path = std::vector<P>;

constexpr int32_t kLeft = DemoCard::kStartX - DemoCard::kHalf, kBottom = DemoCard::kStartY - DemoCard::kHalf;
constexpr double kMax = 65535;

// The bands: depth limits in metres, and the made-up depth at a distance
// from the shore (ground metres), linear between the knots.
constexpr double kBands[] = {2, 5, 10, 20};
constexpr double kKnots[][2] = {{0, 0}, {80, 2}, {300, 5}, {800, 10}, {2000, 20}, {6000, 40}, {16000, 60}};

double DepthAt(double metres) {
  const size_t n = sizeof kKnots / sizeof kKnots[0];
  for (size_t i = 1; i < n; i++)
    if (metres <= kKnots[i][0])
      return kKnots[i - 1][1] + (metres - kKnots[i - 1][0]) * (kKnots[i][1] - kKnots[i - 1][1]) /
                                    (kKnots[i][0] - kKnots[i - 1][0]);
  return kKnots[n - 1][1];
}

// The drawing of each zoom range: zoom levels, the simplification in grid
// units (under the pixel size at the range's innermost zoom) and the
// largest square an area is cut into (half the height of the view at that
// zoom: the engine leaves an area unfilled when none of its points lies in
// the view, even where the area covers the view).
struct Detail {
  uint8_t zoom;
  double tolerance;
  double square;
};
constexpr Detail kDetails[] = {{0x03, 1, 512}, {0x44, 12, 8192}, {0x55, 24, 16384}, {0x6F, 48, 32768}};

P ToGrid(const GeoPoint& g) {
  const POSITION pos{g.lat, g.lon};
  POINT m{0, 0};
  nv_DegrToMeter(&pos, &m);
  return {(double)m.x - kLeft, (double)m.y - kBottom};
}

// ------------------------------------------------------------ simplification

double SegmentDistance(const P& p, const P& a, const P& b) {
  const double dx = b.first - a.first, dy = b.second - a.second, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p.first - a.first) * dx + (p.second - a.second) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.first - (a.first + t * dx), p.second - (a.second + t * dy));
}

void MarkKept(const Path& in, size_t a, size_t b, double tolerance, std::vector<bool>* keep) {
  std::vector<std::pair<size_t, size_t>> todo{{a, b}};
  while (!todo.empty()) {
    const auto [i, j] = todo.back();
    todo.pop_back();
    double worst = -1;
    size_t at = i;
    for (size_t k = i + 1; k < j; k++) {
      const double d = SegmentDistance(in[k], in[i], in[j]);
      if (d > worst) worst = d, at = k;
    }
    if (worst > tolerance) {
      (*keep)[at] = true;
      todo.push_back({i, at});
      todo.push_back({at, j});
    }
  }
}

Path Simplify(const Path& in, double tolerance) {
  if (in.size() < 3) return in;
  std::vector<bool> keep(in.size(), false);
  keep.front() = keep.back() = true;
  const bool closed = in.front() == in.back();
  if (closed) {
    // A ring: split at its point farthest from the first.
    size_t far = 0;
    double best = -1;
    for (size_t k = 1; k + 1 < in.size(); k++) {
      const double d = std::hypot(in[k].first - in[0].first, in[k].second - in[0].second);
      if (d > best) best = d, far = k;
    }
    keep[far] = true;
    MarkKept(in, 0, far, tolerance, &keep);
    MarkKept(in, far, in.size() - 1, tolerance, &keep);
  } else {
    MarkKept(in, 0, in.size() - 1, tolerance, &keep);
  }
  Path out;
  for (size_t k = 0; k < in.size(); k++)
    if (keep[k]) out.push_back(in[k]);
  return out;
}

// ------------------------------------------------------------------- clipping

// A ring cut to a square (Sutherland-Hodgman, one side at a time).
Path ClipRing(const Path& ring, double lo_x = 0, double lo_y = 0, double hi_x = kMax, double hi_y = kMax) {
  Path cur = ring;
  if (!cur.empty() && cur.front() == cur.back()) cur.pop_back();
  for (int side = 0; side < 4 && !cur.empty(); side++) {
    auto inside = [&](const P& p) {
      switch (side) {
        case 0: return p.first >= lo_x;
        case 1: return p.first <= hi_x;
        case 2: return p.second >= lo_y;
        default: return p.second <= hi_y;
      }
    };
    auto cross = [&](const P& a, const P& b) {
      const double edge = side == 0 ? lo_x : side == 1 ? hi_x : side == 2 ? lo_y : hi_y;
      const double t = side < 2 ? (edge - a.first) / (b.first - a.first) : (edge - a.second) / (b.second - a.second);
      return P{a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)};
    };
    Path next;
    for (size_t i = 0; i < cur.size(); i++) {
      const P& a = cur[i];
      const P& b = cur[(i + 1) % cur.size()];
      if (inside(a)) {
        next.push_back(a);
        if (!inside(b)) next.push_back(cross(a, b));
      } else if (inside(b)) {
        next.push_back(cross(a, b));
      }
    }
    cur.swap(next);
  }
  if (cur.size() < 3) return {};
  cur.push_back(cur.front());
  return cur;
}

// A line cut to a square (Liang-Barsky per segment): the pieces inside.
std::vector<Path> ClipLine(const Path& line, double lo, double hi) {
  std::vector<Path> out;
  Path piece;
  for (size_t i = 0; i + 1 < line.size(); i++) {
    const P a = line[i], b = line[i + 1];
    double t0 = 0, t1 = 1;
    const double dx = b.first - a.first, dy = b.second - a.second;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.first - lo, hi - a.first, a.second - lo, hi - a.second};
    bool visible = true;
    for (int k = 0; k < 4 && visible; k++) {
      if (p[k] == 0) {
        if (q[k] < 0) visible = false;
      } else {
        const double t = q[k] / p[k];
        if (p[k] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) visible = false;
      }
    }
    if (!visible) {
      if (piece.size() > 1) out.push_back(piece);
      piece.clear();
      continue;
    }
    const P s{a.first + t0 * dx, a.second + t0 * dy}, e{a.first + t1 * dx, a.second + t1 * dy};
    if (piece.empty() || piece.back() != s) {
      if (piece.size() > 1) out.push_back(piece);
      piece.assign(1, s);
    }
    piece.push_back(e);
    if (t1 < 1) {
      out.push_back(piece);
      piece.clear();
    }
  }
  if (piece.size() > 1) out.push_back(piece);
  return out;
}

Ring ToCard(const Path& path) {
  Ring r;
  for (const P& p : path) {
    const std::pair<int, int> q{(int)std::clamp(std::lround(p.first), 0L, 65535L),
                                (int)std::clamp(std::lround(p.second), 0L, 65535L)};
    if (r.empty() || r.back() != q) r.push_back(q);
  }
  return r;
}

// An area's ring as rings of at most kRingPoints points, each the part of
// it in a square of the map, the squares quartered until the parts are
// short enough: the engine hands an area's points to the filler in pieces
// of a fixed size, and a ring that fits one piece fills whole however the
// view cuts it. Neighbouring parts meet along the squares' sides.
constexpr size_t kRingPoints = 60;
// The land's parts go into areas of this many outlines each.
constexpr size_t kLandOutlines = 8;
void SplitArea(const Path& ring, double x0, double y0, double size, double largest, std::vector<Ring>* out) {
  const Path part = ClipRing(ring, x0, y0, std::min(kMax, x0 + size), std::min(kMax, y0 + size));
  if (part.size() < 4) return;
  const Ring card = ToCard(part);
  if (card.size() < 4) return;
  if ((card.size() <= kRingPoints && size <= largest) || size <= 128) {
    out->push_back(card);
    return;
  }
  const double half = size / 2;
  for (int q = 0; q < 4; q++) SplitArea(part, x0 + (q % 2) * half, y0 + (q / 2) * half, half, largest, out);
}

// ------------------------------------------------------------------- the grid

constexpr double kCell = 32;
constexpr int kMargin = 128;                            // cells beyond each side of the map
constexpr int kN = (int)(65536 / kCell) + 2 * kMargin;  // cells a side
constexpr double kOrigin = -kMargin * kCell;            // grid units of the first cell's lower left

struct Grid {
  std::vector<uint8_t> land;   // kN x kN, row 0 at the bottom
  std::vector<double> depth;   // made-up depth of each cell, 0 on land
  std::vector<double> metres;  // ground metres to the nearest land cell

  int cell(double v) const { return (int)std::floor((v - kOrigin) / kCell); }
  bool inside(int i, int j) const { return i >= 0 && j >= 0 && i < kN && j < kN; }
  bool landAt(const P& p) const {
    const int i = cell(p.first), j = cell(p.second);
    return !inside(i, j) || land[(size_t)j * kN + i] != 0;
  }
  double depthAt(const P& p) const {
    const int i = cell(p.first), j = cell(p.second);
    return inside(i, j) ? depth[(size_t)j * kN + i] : 0;
  }
};

// The cells whose centres lie inside the polygons (even-odd over all of
// them: the polygons of one level do not overlap).
void Rasterise(const std::vector<Path>& polygons, std::vector<uint8_t>* land) {
  std::vector<std::vector<double>> rows(kN);
  for (const Path& ring : polygons) {
    for (size_t k = 0; k + 1 < ring.size(); k++) {
      const P a = ring[k], b = ring[k + 1];
      const double ya = (a.second - kOrigin) / kCell - 0.5, yb = (b.second - kOrigin) / kCell - 0.5;
      const int j0 = std::max(0, (int)std::ceil(std::min(ya, yb))), j1 = std::min(kN - 1, (int)std::floor(std::max(ya, yb)));
      for (int j = j0; j <= j1; j++) {
        if ((ya <= j) == (yb <= j)) continue;
        const double t = (j - ya) / (yb - ya);
        rows[j].push_back((a.first - kOrigin) / kCell - 0.5 + t * (b.first - a.first) / kCell);
      }
    }
  }
  for (int j = 0; j < kN; j++) {
    std::sort(rows[j].begin(), rows[j].end());
    for (size_t k = 0; k + 1 < rows[j].size(); k += 2) {
      const int i0 = std::max(0, (int)std::ceil(rows[j][k])), i1 = std::min(kN - 1, (int)std::floor(rows[j][k + 1]));
      for (int i = i0; i <= i1; i++) (*land)[(size_t)j * kN + i] = 1;
    }
  }
}

// Squared distances along one line of cells (lower envelope of parabolas).
void Distance1(const std::vector<double>& f, std::vector<double>* d) {
  const int n = (int)f.size();
  std::vector<int> v(n);
  std::vector<double> z(n + 1);
  int k = 0;
  v[0] = 0;
  z[0] = -std::numeric_limits<double>::infinity();
  z[1] = std::numeric_limits<double>::infinity();
  for (int q = 1; q < n; q++) {
    double s = ((f[q] + (double)q * q) - (f[v[k]] + (double)v[k] * v[k])) / (2.0 * q - 2.0 * v[k]);
    while (s <= z[k]) {
      k--;
      s = ((f[q] + (double)q * q) - (f[v[k]] + (double)v[k] * v[k])) / (2.0 * q - 2.0 * v[k]);
    }
    k++;
    v[k] = q;
    z[k] = s;
    z[k + 1] = std::numeric_limits<double>::infinity();
  }
  k = 0;
  d->resize(n);
  for (int q = 0; q < n; q++) {
    while (z[k + 1] < q) k++;
    (*d)[q] = (double)(q - v[k]) * (q - v[k]) + f[v[k]];
  }
}

void MakeDepths(Grid* g, double groundPerUnit) {
  const double far = 1e12;
  std::vector<double> sq((size_t)kN * kN), f(kN), d;
  for (int i = 0; i < kN; i++) {
    for (int j = 0; j < kN; j++) f[j] = g->land[(size_t)j * kN + i] ? 0 : far;
    Distance1(f, &d);
    for (int j = 0; j < kN; j++) sq[(size_t)j * kN + i] = d[j];
  }
  g->metres.assign((size_t)kN * kN, 0);
  g->depth.assign((size_t)kN * kN, 0);
  for (int j = 0; j < kN; j++) {
    for (int i = 0; i < kN; i++) f[i] = sq[(size_t)j * kN + i];
    Distance1(f, &d);
    for (int i = 0; i < kN; i++) {
      const double m = std::sqrt(d[i]) * kCell * groundPerUnit;
      g->metres[(size_t)j * kN + i] = m;
      g->depth[(size_t)j * kN + i] = g->land[(size_t)j * kN + i] ? 0 : DepthAt(m);
    }
  }
}

// The closed rings around the cells shallower than limit, counter-
// clockwise, the shallower side on their left (marching squares over the
// cell centres, the grid padded with deep water).
std::vector<Path> Contours(const Grid& g, double limit) {
  const int W = kN + 2;
  auto value = [&](int i, int j) {
    if (i == 0 || j == 0 || i == W - 1 || j == W - 1) return 1e9;
    return g.depth[(size_t)(j - 1) * kN + (i - 1)];
  };
  auto id = [&](int i, int j, int vertical) { return ((int64_t)j * W + i) * 2 + vertical; };
  auto point = [&](int64_t e) {
    const int64_t n = e / 2;
    const int i = (int)(n % W), j = (int)(n / W);
    const int i2 = e % 2 ? i : i + 1, j2 = e % 2 ? j + 1 : j;
    const double va = value(i, j), vb = value(i2, j2);
    const double t = (limit - va) / (vb - va);
    const double x = i + t * (i2 - i), y = j + t * (j2 - j);
    return P{kOrigin + (x - 0.5) * kCell, kOrigin + (y - 0.5) * kCell};
  };
  std::unordered_map<int64_t, int64_t> next;
  for (int j = 0; j + 1 < W; j++) {
    for (int i = 0; i + 1 < W; i++) {
      const double v[4] = {value(i, j), value(i + 1, j), value(i + 1, j + 1), value(i, j + 1)};
      bool in[4];
      int count = 0;
      for (int k = 0; k < 4; k++) count += in[k] = v[k] < limit;
      if (count == 0 || count == 4) continue;
      // Edge k runs from corner k to corner k + 1, counter-clockwise.
      const int64_t edges[4] = {id(i, j, 0), id(i + 1, j, 1), id(i, j + 1, 0), id(i, j, 1)};
      const bool centreIn = (v[0] + v[1] + v[2] + v[3]) / 4 < limit;
      for (int k = 0; k < 4; k++) {
        if (!(in[k] && !in[(k + 1) % 4])) continue;  // leaves the shallow side here
        // Pair it with the edge where the shallow side is entered again:
        // the next counter-clockwise, or in a saddle whose centre is deep
        // the one before it.
        int m = k;
        if (count == 2 && in[(k + 2) % 4] && !centreIn) {
          m = (k + 3) % 4;
        } else {
          for (int s = 1; s < 4; s++) {
            const int e = (k + s) % 4;
            if (!in[e] && in[(e + 1) % 4]) {
              m = e;
              break;
            }
          }
        }
        next[edges[k]] = edges[m];
      }
    }
  }
  std::vector<Path> rings;
  while (!next.empty()) {
    const int64_t start = next.begin()->first;
    Path ring;
    int64_t e = start;
    while (true) {
      ring.push_back(point(e));
      auto it = next.find(e);
      if (it == next.end()) break;
      const int64_t n = it->second;
      next.erase(it);
      e = n;
      if (e == start) break;
    }
    ring.push_back(ring.front());
    if (ring.size() >= 4) rings.push_back(std::move(ring));
  }
  return rings;
}

}  // namespace

bool BuildCoastCard(const std::string& shorelineFile, CardImage* card, CoastSummary* summary, std::string* error) {
  // The box of the map, and the grid's margin beyond it, in degrees.
  POINT lb{kLeft + (S32)kOrigin, kBottom + (S32)kOrigin}, rt{kLeft + 65536 - (S32)kOrigin, kBottom + 65536 - (S32)kOrigin};
  POSITION sw{}, ne{}, start{};
  const POINT s{DemoCard::kStartX, DemoCard::kStartY};
  nv_MeterToDegr(&lb, &sw);
  nv_MeterToDegr(&rt, &ne);
  nv_MeterToDegr(&s, &start);
  Shorelines shore;
  if (!ReadShorelines(shorelineFile, sw.lat, sw.lon, ne.lat, ne.lon, &shore, error)) return false;
  *summary = CoastSummary{};
  summary->source = shore.title + ", version " + shore.version;
  summary->bins = shore.bins, summary->segments = shore.segments, summary->points = shore.points;

  std::vector<Path> byLevel[5];
  for (const ShorePolygon& p : shore.polygons) {
    if (p.level < 1 || p.level > 4) continue;
    Path r;
    for (const GeoPoint& g : p.ring) r.push_back(ToGrid(g));
    byLevel[p.level].push_back(std::move(r));
  }
  std::vector<Path> shores;
  for (const ShoreLine& l : shore.lines) {
    if (l.level != 1 && l.level != 3) continue;
    Path r;
    for (const GeoPoint& g : l.points) r.push_back(ToGrid(g));
    shores.push_back(std::move(r));
  }
  // Ground metres of a grid unit at the start.
  const double ground = std::cos(start.lat * M_PI / 180);

  Grid grid;
  grid.land.assign((size_t)kN * kN, 0);
  Rasterise(byLevel[1], &grid.land);
  MakeDepths(&grid, ground);

  PresentCard c;
  c.Place(kLeft, kBottom, 65536);
  const uint16_t title = c.AddText("Demonstration chart, not for navigation");
  const uint16_t notes = c.AddText("Shore GSHHG " + shore.version + ". Depths, lights, buoys invented.");
  c.Title(title, notes);

  // outlines: the parts written as one area, at most that many at a time.
  // The parts abut and none holds another, so an area of several of them
  // (from one ring or from islands apart, with rows of water between them)
  // covers exactly what the parts cover one by one.
  auto areas = [&](const std::vector<Path>& rings, uint8_t type, const std::vector<Attr>& attrs,
                   size_t outlines = 1) {
    for (const Detail& d : kDetails) {
      std::vector<Ring> out;
      for (const Path& r : rings) {
        SplitArea(Simplify(r, d.tolerance), 0, 0, 65536, d.square, &out);
      }
      for (size_t i = 0; i < out.size(); i += outlines) {
        const std::vector<Ring> group(out.begin() + (std::ptrdiff_t)i,
                                      out.begin() + (std::ptrdiff_t)std::min(out.size(), i + outlines));
        c.Area(type, attrs, group, d.zoom);
        summary->areas++;
      }
    }
  };
  auto lines = [&](const std::vector<Path>& paths, uint8_t type, const std::vector<Attr>& attrs, double inset) {
    for (const Detail& d : kDetails)
      for (const Path& p : paths)
        for (const Path& piece : ClipLine(Simplify(p, d.tolerance), inset, kMax - inset)) {
          const Ring card = ToCard(piece);
          if (card.size() < 2) continue;
          c.Line(type, attrs, card, d.zoom);
          summary->lines++;
        }
  };

  // Depth areas from the deepest up, each painted over the one before.
  c.Layer(38, (int32_t)(kBands[3] * 10), 0x7FFFFFFF);
  c.Area(DEPARE, {}, {Box(0, 0, 65535, 65535)});
  std::vector<Path> bandRings[4];
  for (int b = 3; b >= 0; b--) {
    bandRings[b] = Contours(grid, kBands[b]);
    c.Layer(38, b == 0 ? 0 : (int32_t)(kBands[b - 1] * 10), (int32_t)(kBands[b] * 10));
    areas(bandRings[b], DEPARE, {});
  }
  c.Layer(37);
  for (int b = 0; b < 4; b++) lines(bandRings[b], DEPCNT, {Number(VALDCO, kBands[b])}, kCell);
  c.Layer(62);
  areas(byLevel[1], LNDARE, {}, kLandOutlines);
  lines(shores, COALNE, {}, 0);
  c.Layer(58);
  areas(byLevel[2], LAKARE, {List(STATUS, {0})});
  if (!byLevel[3].empty()) {
    c.Layer(62);
    areas(byLevel[3], LNDARE, {});
  }
  if (!byLevel[4].empty()) {
    c.Layer(58);
    areas(byLevel[4], LAKARE, {List(STATUS, {0})});
  }

  // Headlands: shore points with little land around them, apart from each
  // other; a light on each and a buoy off it, on the side away from the land.
  const double radius = 1200 / ground;  // grid units
  const int rc = (int)std::ceil(radius / kCell);
  struct Headland {
    double landShare;
    P at, away;
  };
  std::vector<Headland> candidates;
  for (const Path& l : shores) {
    P last{-1e9, -1e9};
    for (const P& p : l) {
      if (p.first < 2000 || p.second < 2000 || p.first > kMax - 2000 || p.second > kMax - 2000) continue;
      if (std::hypot(p.first - last.first, p.second - last.second) < 100) continue;
      last = p;
      const int ci = grid.cell(p.first), cj = grid.cell(p.second);
      int total = 0, landCells = 0;
      double sx = 0, sy = 0;
      for (int dj = -rc; dj <= rc; dj++)
        for (int di = -rc; di <= rc; di++) {
          if (di * di + dj * dj > rc * rc || !grid.inside(ci + di, cj + dj)) continue;
          total++;
          if (grid.land[(size_t)(cj + dj) * kN + ci + di]) landCells++, sx += di, sy += dj;
        }
      if (total == 0 || landCells == 0) continue;
      const double n = std::hypot(sx, sy);
      if (n == 0) continue;
      candidates.push_back({(double)landCells / total, p, {-sx / n, -sy / n}});
    }
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Headland& a, const Headland& b) { return a.landShare < b.landShare; });
  std::vector<Headland> chosen;
  for (const Headland& h : candidates) {
    if (h.landShare > 0.4 || chosen.size() == 6) break;
    bool apart = true;
    for (const Headland& o : chosen) apart = apart && std::hypot(h.at.first - o.at.first, h.at.second - o.at.second) > 8000;
    if (apart) chosen.push_back(h);
  }
  c.Layer(88);
  for (size_t i = 0; i < chosen.size(); i++) {
    const Headland& h = chosen[i];
    c.Point(LIGHTS, {List(COLOUR, {1})}, kLeft + (int)std::lround(h.at.first), kBottom + (int)std::lround(h.at.second));
    for (double off : {600.0, 900.0, 1400.0}) {
      const P b{h.at.first + h.away.first * off / ground, h.at.second + h.away.second * off / ground};
      if (b.first < 0 || b.second < 0 || b.first > kMax || b.second > kMax || grid.depthAt(b) < 4) continue;
      c.Point(BOYLAT, {List(COLOUR, {(uint8_t)(i % 2 ? 3 : 4)}), Enum(MARSYS, 1)}, kLeft + (int)std::lround(b.first),
              kBottom + (int)std::lround(b.second));
      break;
    }
  }
  summary->headlands = (int)chosen.size();

  // Spot soundings on a coarse grid, in water only.
  c.Layer(140);
  for (double y = 2000; y < kMax; y += 5000)
    for (double x = 2000; x < kMax; x += 5000) {
      const double d = grid.depthAt({x, y});
      if (grid.landAt({x, y}) || d < 0.5) continue;
      c.Sounding(std::round(d * 10) / 10, kLeft + (int)x, kBottom + (int)y);
      summary->soundings++;
    }
  *card = c.Build();
  return true;
}

}  // namespace chartcard
