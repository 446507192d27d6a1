// Contour following on small drawn depth tiles: a closed ring across
// sixteen tiles (more than the five-slot buffer holds), a contour leaving
// the grid, lines with gaps of 4 and 5 pixels, no contour near the pick;
// the requests made from a located contour, the drawing state, and the
// walk buffer that never lets go of the tile a walk stands on.
#include <cmath>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_contour.h"
#include "source/lakechart/cl_palette.h"
#include "source/lakechart/cl_tiles.h"
#include "source/lakechart/cl_utm.h"
#include "tests/lakechart/lake_env.h"
#include "tests/support/golden.h"

namespace {

using namespace lake_test;
using lakecard::kBand0;
using lakecard::kContour0;

// Grid 1 at 0.5 m per pixel: 8 x 8 tiles of 32 pixels (16 m), 256 pixels
// across, from (kX, kY). Pixel (i, j) of the whole grid has its centre at
// kX + (i + 0.5) / 2, kY + (j + 0.5) / 2.
constexpr int kX = 461000, kY = 5149000;
constexpr int kRingX = 128, kRingY = 128, kRingR = 40;  // 12 ft
constexpr int kLineY = 200;                              // 20 ft, x 0 to 255
constexpr int kGap4Y = 40, kGap5Y = 20;                  // 8 and 6 ft, x 10 to 100
constexpr int kGapAt = 50;

int Contour(int feet) { return kContour0 + feet / 2 - 1; }

int Paint(int grid, double x, double y, double) {
  if (grid != 1) return kBand0 + 2;
  const int i = (int)std::floor((x - kX) * 2), j = (int)std::floor((y - kY) * 2);
  const double r = std::hypot(i - kRingX, j - kRingY);
  if (std::fabs(r - kRingR) < 0.5) return Contour(12);
  if (j == kLineY) return Contour(20);
  if (j == kGap4Y && i >= 10 && i <= 100 && (i < kGapAt || i >= kGapAt + 4)) return Contour(8);
  if (j == kGap5Y && i >= 10 && i <= 100 && (i < kGapAt || i >= kGapAt + 5)) return Contour(6);
  return r < kRingR ? kBand0 + 3 : kBand0 + 2;  // 12 to 16 ft inside the ring, 8 to 12 outside
}

// World metres of a grid pixel's centre.
double Wx(double i) { return kX + (i + 0.5) / 2; }
double Wy(double j) { return kY + (j + 0.5) / 2; }

class Tracing : public LakeTest {
 protected:
  Tracing() : LakeTest(16 << 20) {}
  void SetUp() override {
    LakeTest::SetUp();
    lakecard::Card c = lakecard::Card::Plain();
    c.grids = {lakecard::GridSpec{1, kX, kY, 128, 1, 1, 8}, lakecard::GridSpec{2, kX, kY, 16, 8, 8, 32}};
    c.missing.clear();
    c.depthLayer = 1;
    c.picture = &Paint;
    in_ = ClCreateInstance(WriteCard(c, "ftc").c_str());
    ASSERT_NE(nullptr, in_);
    DepthOffset = 0;
    HazardDepth = 0;
  }
  void TearDown() override {
    ClDestroyInstance(in_);
    LakeTest::TearDown();
  }
  KeelarState* Pick(double i, double j, char* text, S32* depth, double viewScale = 2, S32 points = 400,
                    double spacing = 1) {
    S32 angles[2], deeper[2], sides[2];
    return LIMNORAKeelarInit((S32)Wx(i), (S32)Wy(j), viewScale, points, spacing, text, depth, angles, deeper, sides);
  }
  ClInstanceHandle in_ = nullptr;
};

// Extent of a trace in grid pixels.
struct Extent {
  double minI = 1e9, maxI = -1e9, minJ = 1e9, maxJ = -1e9;
};
Extent Of(const KeelarState* s) {
  Extent e;
  for (S32 k = 0; k < s->tracedCount; k++) {
    const double i = (s->traced[k].x - kX) * 2, j = (s->traced[k].y - kY) * 2;
    e.minI = std::min(e.minI, i), e.maxI = std::max(e.maxI, i);
    e.minJ = std::min(e.minJ, j), e.maxJ = std::max(e.maxJ, j);
  }
  return e;
}

TEST_F(Tracing, LocateAndTraceCases) {
  struct Case {
    const char* what;
    double i, j;  // the pick, grid pixels
    const char* text;
    int kind;
    bool closed;
    double minI, maxI;  // the trace reaches at least this far
  };
  const Case cases[] = {
      // A ring across sixteen tiles comes round to its start.
      {"closed ring", kRingX + kRingR, kRingY, "12 feet", 1, true, kRingX - kRingR + 1, kRingX + kRingR - 1},
      // A contour that leaves the grid ends at its edge, both ways, across
      // the tile borders at 32-pixel steps.
      {"leaving the grid, direction 1", 100, kLineY + 1, "20 feet", 1, false, 100, 100},
      {"leaving the grid, direction 2", 100, kLineY + 1, "20 feet", 2, false, 100, 100},
      // A gap of 4 pixels is crossed, one of 5 is not.
      {"gap of 4", 30, kGap4Y, "8 feet", 0, false, 10, 100},
      {"gap of 5", 30, kGap5Y, "6 feet", 0, false, 10, kGapAt - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char text[32] = "x";
    S32 depth = -1;
    KeelarState* s = Pick(c.i, c.j, text, &depth);
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ(c.text, text);
    EXPECT_EQ(std::atoi(c.text), depth);
    EXPECT_EQ(2, s->command) << "located, ready for the selection image";
    // Round a ring the locate walks it twice and marks the far side.
    EXPECT_EQ(c.closed, s->farSet != 0);
    if (c.closed) {
      const double fi = s->farPoint[0] / 64.0 * 2 - kX * 2, fj = s->farPoint[1] / 64.0 * 2 - kY * 2;
      EXPECT_NEAR(kRingR * 2, std::hypot(fi - (c.i + 0.5), fj - (c.j + 0.5)), 6) << "opposite the start";
    }
    const int kinds[2] = {1, 2};
    double minI = 1e9, maxI = -1e9;
    for (int kind : kinds) {
      if (c.kind != 0 && kind != c.kind) continue;
      KeelarState* t = LIMNORAKeelarRequestTrack(s, kind, 0, 0, 0, 17, 0, 1);
      ASSERT_NE(nullptr, t) << kind;
      EXPECT_EQ(4, t->command);
      EXPECT_EQ(c.closed, IsFTCTrackContinuous(t) != 0) << kind;
      const Extent e = Of(t);
      minI = std::min(minI, e.minI), maxI = std::max(maxI, e.maxI);
      if (c.kind == 1 || c.kind == 2) {
        // Along the line: all points on it, one end at the grid's edge.
        if (c.i == 100) {
          EXPECT_NEAR(kLineY, e.minJ, 1);
          EXPECT_NEAR(kLineY, e.maxJ, 1);
          EXPECT_TRUE(e.minI < 2 || e.maxI > 253) << e.minI << " " << e.maxI;
        }
      }
      S32 n = 0;
      const ClTrackPoint* p = GetFTCTrack(t, &n);
      ASSERT_GT(n, 1);
      ASSERT_NE(nullptr, p);
      // Longitude first, in millionths: near 93.5 W, 46.5 N.
      EXPECT_NEAR(-93513000, p[0].x, 30000);
      EXPECT_NEAR(46490000, p[0].y, 30000);
      LIMNORAKeelarClear(t);
    }
    EXPECT_LE(minI, c.minI + 1);
    EXPECT_GE(maxI, c.maxI - 1);
    if (std::string(c.what) == "gap of 5") EXPECT_LT(maxI, kGapAt + 5) << "stops at the gap";
    LIMNORAKeelarClear(s);
  }
}

TEST_F(Tracing, NoContourNearThePick) {
  struct Case {
    const char* what;
    double i, j, viewScale;
    S32 offset;
  };
  const Case cases[] = {
      {"nothing within the radius", 200, 100, 2, 0},
      {"a contour beyond the pick radius", kRingX + kRingR + 30, kRingY, 2, 0},
      {"12 feet with the lake level 13 feet down", kRingX + kRingR, kRingY, 2, -13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DepthOffset = c.offset;
    char text[32] = "x";
    S32 depth = -1;
    EXPECT_EQ(nullptr, Pick(c.i, c.j, text, &depth, c.viewScale));
    EXPECT_STREQ("", text);
    DepthOffset = 0;
  }
  // The lake level 11 feet down still leaves the contour at 1 foot.
  DepthOffset = -11;
  char text[32];
  S32 depth = 0;
  KeelarState* s = Pick(kRingX + kRingR, kRingY, text, &depth);
  ASSERT_NE(nullptr, s);
  EXPECT_STREQ("1 feet", text);
  EXPECT_EQ(12, depth);
  DepthOffset = 0;
  LIMNORAKeelarClear(s);
}

TEST_F(Tracing, RequestKinds) {
  char text[32];
  S32 depth = 0;
  KeelarState* s = Pick(100, kLineY, text, &depth, 2, 30, 2);
  ASSERT_NE(nullptr, s);
  // Kinds that need a trace, and kinds that do not exist.
  for (int kind : {0, 3, 4, 5, 6, 7, 8}) EXPECT_EQ(nullptr, LIMNORAKeelarRequestTrack(s, kind, 0, 0, 0, 15, 0, 1)) << kind;
  KeelarState* t = LIMNORAKeelarRequestTrack(s, 1, 0, 0, 0, 15, 0, 1);
  ASSERT_NE(nullptr, t);
  S32 n = 0;
  GetFTCTrack(t, &n);
  EXPECT_GE(n, 2);
  EXPECT_LE(n, 30) << "at most max points";
  // Depths: 20 ft on the contour, in tenths, with the lake level.
  S32 nd = 0;
  const S32* d = GetFTCTrackDepths(t, &nd);
  ASSERT_EQ(n, nd);
  EXPECT_EQ(200, d[0]);
  DepthOffset = -30;
  d = GetFTCTrackDepths(t, &nd);
  EXPECT_EQ(0, d[0]) << "below 0 after the offset: 0";
  DepthOffset = 0;
  // A new offset without tracing: 3 m to the right of the way.
  KeelarState* o = LIMNORAKeelarRequestTrack(t, 5, 0, 0, 3, 18, 0, 1);
  ASSERT_NE(nullptr, o);
  EXPECT_EQ(t->tracedCount, o->tracedCount);
  S32 no = 0;
  const ClTrackPoint* po = GetFTCTrack(o, &no);
  const ClTrackPoint* pt = GetFTCTrack(t, &n);
  CL_DPOINT a{pt[1].x / 1e6, pt[1].y / 1e6}, b{po[1].x / 1e6, po[1].y / 1e6};
  ConvertLatLontoUTM(&a, 15, nullptr, 1);
  ConvertLatLontoUTM(&b, 15, nullptr, 1);
  EXPECT_NEAR(3, std::fabs(a.y - b.y), 0.6) << "moved off the line by the offset";
  // Reverse: from the last point back the other way, the offset flipped.
  KeelarState* r = LIMNORAKeelarRequestTrack(o, 4, 0, 0, 0, 0, 0, 1);
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(-3, r->offset);
  const Extent eo = Of(o), er = Of(r);
  EXPECT_LT(er.minI + er.maxI, eo.minI + eo.maxI + 1e-9 + (eo.maxI - eo.minI) * 2) << "runs back";
  // The given states stay as they were.
  EXPECT_EQ(4, t->command);
  EXPECT_EQ(3, o->offset);
  for (KeelarState* x : {r, o, t, s}) LIMNORAKeelarClear(x);
}

// Restarts at a position on the previous trace: kind 6 goes on the way the
// trace went, kind 7 against it, both from the trace's point nearest the
// position.
TEST_F(Tracing, RestartKeepsOrTurnsTheWay) {
  char text[32];
  S32 depth = 0;
  KeelarState* s = Pick(128, kLineY, text, &depth, 2, 40, 1);
  ASSERT_NE(nullptr, s);
  KeelarState* t = LIMNORAKeelarRequestTrack(s, 1, 0, 0, 0, 15, 0, 0);
  ASSERT_NE(nullptr, t);
  ASSERT_GT(t->tracedCount, 10);
  const double way = t->traced[t->tracedCount - 1].x - t->traced[0].x;  // the trace's way along the line
  ASSERT_NE(0, way);
  const ClPoint mid = t->traced[t->tracedCount / 2];
  CL_DPOINT at{mid.x + 0.3, mid.y + 2};
  ASSERT_TRUE(ConvertUTMtoLatLon(&at, 15, 1));
  struct Case {
    int kind;
    double sign;  // of the new way relative to the old
  };
  for (const Case& c : {Case{6, 1}, Case{7, -1}}) {
    KeelarState* r = LIMNORAKeelarRequestTrack(t, c.kind, at.y, at.x, 0, 15, 0, 0);
    ASSERT_NE(nullptr, r) << c.kind;
    EXPECT_NEAR(mid.x, r->traced[0].x, 1.5) << "from the nearest traced point, kind " << c.kind;
    EXPECT_NEAR(mid.y, r->traced[0].y, 1.5);
    const double newWay = r->traced[r->tracedCount - 1].x - r->traced[0].x;
    EXPECT_GT(newWay * way * c.sign, 0) << "kind " << c.kind;
    EXPECT_EQ(nullptr, GetFTCTrackDepths(r, nullptr)) << "no depths asked for";
    LIMNORAKeelarClear(r);
  }
  // Extend: on from the last point, away from the one before it; reverse:
  // back from it the other way.
  for (const Case& c : {Case{3, 1}, Case{4, -1}}) {
    KeelarState* r = LIMNORAKeelarRequestTrack(t, c.kind, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(nullptr, r) << c.kind;
    EXPECT_NEAR(t->restart.x, r->traced[0].x, 1.5) << "from the last point, kind " << c.kind;
    const double newWay = r->traced[r->tracedCount - 1].x - r->traced[0].x;
    EXPECT_GT(newWay * way * c.sign, 0) << "kind " << c.kind;
    LIMNORAKeelarClear(r);
  }
  LIMNORAKeelarClear(t);
  LIMNORAKeelarClear(s);
}

TEST_F(Tracing, DrawingStateAndClear) {
  char text[32];
  S32 depth = 0;
  KeelarState* s = Pick(kRingX + kRingR, kRingY, text, &depth);
  ASSERT_NE(nullptr, s);
  const U32 before = ClKeelarDrawingGeneration();
  EXPECT_FALSE(LIMNORAKeelarEnableSelectionImage(nullptr, ClRgb{}, ClRgb{}, 1, 0));
  EXPECT_TRUE(LIMNORAKeelarEnableSelectionImage(s, ClRgb{255, 0, 0, 0}, ClRgb{0, 0, 255, 0}, 1, 0));
  EXPECT_EQ(s, ClKeelarDrawingState());
  EXPECT_NE(before, ClKeelarDrawingGeneration());
  // A render paints both directions of the ring into the tiles.
  Render r(200, 200);
  r.params.dblScale = 0.5;
  CL_DPOINT c{Wx(kRingX), Wy(kRingY)};
  ConvertUTMtoLatLon(&c, 15, 1);
  r.params.dblLatitude = c.y;
  r.params.dblLongitude = c.x;
  ASSERT_EQ(clError_Success, r.Run(in_));
  ClPalette* pal;
  ClGetChartPalette(in_, &pal);
  int red = 0, blue = 0;
  for (U8 p : r.pixels) {
    const ClColor& k = pal->colors[p];
    red += k.ucRed == 255 && k.ucGreen == 0 && k.ucBlue == 0;
    blue += k.ucRed == 0 && k.ucGreen == 0 && k.ucBlue == 255;
  }
  EXPECT_GT(red, 40);
  EXPECT_GT(blue, 40);
  LIMNORAKeelarClear(s);
  EXPECT_EQ(nullptr, ClKeelarDrawingState()) << "the drawing state goes with its state";
  LIMNORAKeelarEnableSelectedContourHighlight(nullptr, ClRgb{}, 1);
  EXPECT_EQ(nullptr, ClKeelarDrawingState());
}

}  // namespace

// The generated lake: the 12 ft contour west of the centre picked, its two
// ways drawn red and blue (the selection image) over the depth picture,
// then a track of 60 points of 8 m along the first way highlighted in
// black, as renders of the chart show them.
class ContourPictures : public LakeTest {
 protected:
  ContourPictures() : LakeTest(16 << 20) {}
  void TearDown() override {
    ClDestroyInstance(in_);
    LakeTest::TearDown();
  }
  void Golden(const char* name) {
    Render r(320, 240);
    r.params.dblScale = 4;
    r.params.iWantContourLines = 1;
    ASSERT_EQ(clError_Success, r.Run(in_)) << name;
    const std::vector<U16> rgb = r.Rgb565(in_);
    ExpectMatchesGolden(rgb.data(), 320, 240, 320, (std::string("lakechart/") + name).c_str());
  }
  ClInstanceHandle in_ = nullptr;
};

TEST_F(ContourPictures, SelectionImageAndHighlight) {
  const lakecard::Card card = lakecard::Card::Plain();
  in_ = ClCreateInstance(WriteCard(card, "pictures").c_str());
  ASSERT_NE(nullptr, in_);
  Golden("contour_none");
  const double r = card.lake.radius * std::sqrt(1 - 12 / 40.0);
  char text[32];
  S32 depth, angles[2], deeper[2], sides[2];
  KeelarState* s = LIMNORAKeelarInit((S32)(card.lake.cx - r), (S32)card.lake.cy, 20, 60, 8.0, text, &depth, angles,
                                     deeper, sides);
  ASSERT_NE(nullptr, s);
  EXPECT_STREQ("12 feet", text);
  ASSERT_TRUE(LIMNORAKeelarEnableSelectionImage(s, ClRgb{230, 20, 20, 0}, ClRgb{20, 40, 230, 0}, 1, 0));
  Golden("contour_selection");
  KeelarState* t = LIMNORAKeelarRequestTrack(s, 1, 0, 0, 0, 15, 0, 1);
  ASSERT_NE(nullptr, t);
  LIMNORAKeelarEnableSelectedContourHighlight(t, ClRgb{0, 0, 0, 0}, 1);
  Golden("contour_highlight");
  LIMNORAKeelarClear(t);
  LIMNORAKeelarClear(s);
  Golden("contour_none");
}
