// Track geometry of the contour following: angles and distances, sideways
// offsets round bends, knots removed, smoothing and resampling to equal
// steps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "source/lakechart/cl_geometry.h"
#include "source/lakechart/cl_heap.h"
#include "tests/lakechart/lake_env.h"

namespace {

using lake_test::LakeTest;

// Angles in these tests are radians, so Rad(90) is kPi / 2.
constexpr double kPi = 3.14159265358979323846;
double Rad(double degrees) { return degrees * kPi / 180; }

// A polyline in the private heap, and back.
ClPoint* Heap(const std::vector<ClPoint>& v) {
  // The copy lives in cl_malloc memory because the track functions are handed its address and the
  // result goes back through cl_free in Take. An empty vector would ask for 0 bytes, which the
  // heap treats as fatal.
  ClPoint* p = (ClPoint*)cl_malloc((int)(v.size() * sizeof(ClPoint)));
  for (size_t i = 0; i < v.size(); i++) p[i] = v[i];
  return p;
}
// Copies the first n points and then frees p, so p must be a non-null block of the private heap
// holding at least n points; cl_free of null is fatal.
std::vector<ClPoint> Take(ClPoint* p, S32 n) {
  std::vector<ClPoint> v(p, p + n);
  cl_free(p);
  return v;
}

void ExpectPoints(const std::vector<ClPoint>& got, const std::vector<ClPoint>& want, const char* what) {
  // ASSERT_EQ only leaves this helper, so a size mismatch skips the point checks while the calling
  // test goes on.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << what << " point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << what << " point " << i;
  }
}

TEST(ClGeometry, AnglesTable) {
  // DeltaAZ is the signed turn from the first azimuth to the second, taken the short way: 350 to
  // 10 degrees is +20, not -340.
  EXPECT_NEAR(DeltaAZ(Rad(350), Rad(10)), Rad(20), 1e-12);
  EXPECT_NEAR(DeltaAZ(Rad(10), Rad(350)), Rad(-20), 1e-12);
  EXPECT_NEAR(DeltaAZ(Rad(90), Rad(30)), Rad(-60), 1e-12);
  EXPECT_NEAR(BTWNTWOPI(Rad(-90)), Rad(270), 1e-12);
  EXPECT_NEAR(LTWOPI(Rad(725)), Rad(5), 1e-12);
  // Azimuths count anticlockwise from the x axis, so straight down is 270 degrees and straight
  // left is pi.
  EXPECT_NEAR(getazmd(ClPoint{0, 0}, ClPoint{0, -1}), Rad(270), 1e-12);
  EXPECT_NEAR(getazm(0, 0, -1, 0), kPi, 1e-12);
  EXPECT_EQ(GetAZMInDegrees(ClPoint{0, 0}, ClPoint{1, 1}), 45);
  EXPECT_EQ(GetAZMInDegrees(ClPoint{0, 0}, ClPoint{1000, -1}), 360) << "359.94 rounds up to 360";
  EXPECT_EQ(ININT(2.5), 3);
  EXPECT_EQ(ININT(-2.5), -3);
  EXPECT_EQ(iSign(-0.1), -1);
  EXPECT_EQ(iSign(0), 1);
  S32 x, y;
  // From (10, 10) at 90 degrees for 2.5 the exact point is (10, 12.5), and the half rounds away
  // from zero to 13, as with ININT.
  inewpt(&x, &y, 10, 10, Rad(90), 2.5);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 13);
  EXPECT_DOUBLE_EQ(distp(0, 0, 3, 4), 5);
}

TEST(ClGeometry, CrossingSegments) {
  ClPoint x{};
  // Each segment comes with its azimuth. Parallel and opposite directions report no crossing, even
  // when one segment is the other reversed.
  EXPECT_TRUE(IntersectLines({0, 0}, {10, 0}, 0, {5, -5}, {5, 5}, Rad(90), &x));
  EXPECT_NEAR(x.x, 5, 1e-9);
  EXPECT_NEAR(x.y, 0, 1e-9);
  EXPECT_FALSE(IntersectLines({0, 0}, {10, 0}, 0, {15, -5}, {15, 5}, Rad(90), &x)) << "beyond the first segment";
  EXPECT_FALSE(IntersectLines({0, 0}, {10, 0}, 0, {0, 1}, {10, 1}, 0, &x)) << "parallel";
  EXPECT_FALSE(IntersectLines({0, 0}, {10, 0}, 0, {10, 0}, {0, 0}, kPi, &x)) << "opposite";
  EXPECT_TRUE(IntersectLines({0, 0}, {10, 10}, Rad(45), {0, 10}, {10, 0}, Rad(315), &x));
  EXPECT_NEAR(x.x, 5, 1e-9);
}

class ClTrack : public LakeTest {};

TEST_F(ClTrack, ResamplingTable) {
  struct Case {
    const char* what;
    std::vector<ClPoint> line;
    S32 n;
    std::vector<ClPoint> want;
  } cases[] = {
      {"100 m in four steps: the fourth point is the end", {{0, 0}, {100, 0}}, 4, {{0, 0}, {25, 0}, {50, 0}, {100, 0}}},
      {"two steps", {{0, 0}, {100, 0}}, 2, {{0, 0}, {100, 0}}},
      {"round a corner", {{0, 0}, {50, 0}, {50, 50}}, 4, {{0, 0}, {25, 0}, {50, 0}, {50, 50}}},
      {"length 0: the first point", {{7, 7}, {7, 7}, {7, 7}}, 4, {{7, 7}}},
      {"a single point", {{3, 4}}, 5, {{3, 4}}},
  };
  // The step is the whole length divided by c.n, and each case ends on the line's end: 100 m in 4
  // gives 0, 25 and 50, and then 100 takes the place of 75. The block is passed by address, so
  // Take frees whatever p holds after the call.
  for (const Case& c : cases) {
    ClPoint* p = Heap(c.line);
    const S32 n = ReSampleToOriginalSpacing((S32)c.line.size(), &p, c.n);
    ExpectPoints(Take(p, n), c.want, c.what);
  }
  // A count of 0 returns 0 even with a null block.
  EXPECT_EQ(ReSampleToOriginalSpacing(0, nullptr, 4), 0);
}

TEST_F(ClTrack, OffsetsTable) {
  struct Case {
    const char* what;
    std::vector<ClPoint> line;
    double offset;
    size_t points;
  } cases[] = {
      {"offset 0: the points themselves", {{0, 0}, {10, 0}, {10, -10}}, 0, 3},
      {"right of a right-hand bend (inside): one point a vertex", {{0, 0}, {10, 0}, {10, -10}}, 2, 3},
      {"right of a left-hand bend (outside): three", {{0, 0}, {10, 0}, {10, 10}}, 2, 5},
      {"left of a left-hand bend (inside): one", {{0, 0}, {10, 0}, {10, 10}}, -2, 3},
      {"a straight line", {{0, 0}, {10, 0}, {20, 0}}, 3, 3},
  };
  for (const Case& c : cases) {
    ClPoint* out;
    // A positive offset lies right of the direction of travel and a negative one left. An outside
    // bend gains two points and an inside bend keeps one.
    const S32 n = OffsetTrackPoints(c.line.data(), (S32)c.line.size(), c.offset, 2, 0, &out);
    const std::vector<ClPoint> got = Take(out, n);
    EXPECT_EQ(got.size(), c.points) << c.what;
    if (c.offset == 0) ExpectPoints(got, c.line, c.what);
    // The ends lie the offset to the right of the first and last segments.
    const double a0 = getazmd(c.line[0], c.line[1]);
    // Right of travel is the azimuth minus pi/2: the first segment runs east at azimuth 0, so
    // offset 2 puts the start at (0, -2).
    EXPECT_NEAR(got.front().x, c.line[0].x + c.offset * std::cos(a0 - kPi / 2), 1e-9) << c.what;
    EXPECT_NEAR(got.front().y, c.line[0].y + c.offset * std::sin(a0 - kPi / 2), 1e-9) << c.what;
  }
  // The inside point of the right-hand bend: on the bisector, 2 m from the
  // vertex.
  ClPoint* out;
  const std::vector<ClPoint> bend = {{0, 0}, {10, 0}, {10, -10}};
  ASSERT_EQ(OffsetTrackPoints(bend.data(), 3, 2, 2, 0, &out), 3);
  const std::vector<ClPoint> got = Take(out, 3);
  // The bisector of the east-then-south corner at (10, 0) points south-west, and 2 m along it is
  // (10 - 1.414, -1.414).
  EXPECT_NEAR(got[1].x, 10 - std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(got[1].y, -std::sqrt(2.0), 1e-9);
  // Zero points give zero and a null out, so Take must not be called on it.
  EXPECT_EQ(OffsetTrackPoints(bend.data(), 0, 2, 2, 0, &out), 0);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ClTrack, KnotsTable) {
  struct Case {
    const char* what;
    std::vector<ClPoint> line;
    S32 margin;
    std::vector<ClPoint> want;
  } cases[] = {
      {"a loop between two crossing segments is cut out",
       {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -5}, {5, -10}},
       5,
       {{0, 0}, {5, 0}, {5, -5}, {5, -10}}},
      {"margin 2: unchanged", {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -5}, {5, -10}}, 2,
       {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -5}, {5, -10}}},
      {"three points: unchanged", {{0, 0}, {10, 0}, {0, 1}}, 9, {{0, 0}, {10, 0}, {0, 1}}},
      {"no crossing: the same points", {{0, 0}, {10, 0}, {20, 5}, {30, 5}, {40, 0}}, 9,
       {{0, 0}, {10, 0}, {20, 5}, {30, 5}, {40, 0}}},
  };
  for (const Case& c : cases) {
    ClPoint* p = Heap(c.line);
    // Segments 0 and 3 cross at (5, 0), and the points between them are replaced by the crossing.
    // The two segments are three apart, so margin 5 finds the knot and margin 2 leaves the line
    // alone.
    const S32 n = RemoveKnots((S32)c.line.size(), &p, 2, c.margin);
    ExpectPoints(Take(p, n), c.want, c.what);
  }
}

TEST_F(ClTrack, SmoothingTable) {
  const std::vector<ClPoint> line = {{0, 0}, {1, 3}, {2, 0}, {3, 3}, {4, 0}, {5, 3}};
  struct Case {
    S32 mode;
    std::vector<double> ys;
  } cases[] = {{0, {0, 3, 0, 3, 0, 3}}, {1, {0, 1, 2, 1, 2, 3}}, {2, {0, 1, 1.2, 1.8, 2, 3}}};
  for (const Case& c : cases) {
    std::vector<ClPoint> p = line;
    // Smoothing works in place and returns the count. Mode 1 averages each inner point with its
    // two neighbours: (0 + 3 + 0) / 3 = 1. Mode 2 averages five, (0 + 3 + 0 + 3 + 0) / 5 = 1.2,
    // and falls back to three next to the ends. The ends stay put, and every average uses the
    // original values.
    EXPECT_EQ(SmoothTrackLine((S32)p.size(), p.data(), c.mode), (S32)p.size());
    for (size_t i = 0; i < p.size(); i++) EXPECT_NEAR(p[i].y, c.ys[i], 1e-12) << c.mode << " " << i;
  }
}

}  // namespace
