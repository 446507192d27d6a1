// The chart image pool: lookup, recycling, the image memory lent to the
// chart set-up, the copy of a saved pane and the GPS error conditions.
#include <cstring>
#include <vector>

#include "source/chartengine/gr_context.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "tests/chart/chart_test_env.h"

using namespace charttest;

namespace {

// A map context whose relative pixels are Mercator metres (one pixel per
// metre, no scaling), so that a test places image centres directly.
MAPCONTEXT2 UnitMap() {
  MAPCONTEXT2 mc{};
  mc.sMapHeader.slLeftInMercatorMeters = 0;
  mc.sMapHeader.slRightInMercatorMeters = 1000000;
  mc.sMapHeader.slBottomInMercatorMeters = 0;
  mc.sMapHeader.slTopInMercatorMeters = 1000000;
  mc.sMapHeader.slResolutionX = 1000000;
  mc.sMapHeader.slResolutionY = 1000000;
  return mc;
}

struct Pool : ::testing::Test {
  void SetUp() override {
    T_CHART_vResetImageMemory();
    T_CHART_vSetBorders(400, 400, 300, 300);
  }
  // Takes an image and gives it the fields of a finished render.
  CHART_IMAGE* Add(POINT centre, S32 rotation, S32 suitability, bool complete, const char* path = "",
                   S32 scale = 12, U8 pane = 0) {
    CHART_IMAGE* p = T_CHART_pTakeChartImage();
    p->MapContext = UnitMap();
    p->ptCenterRel = centre;
    p->nChartRotation = rotation;
    p->nChartScale = scale;
    gr_ResetRotationContext(&p->RotContext);
    p->nSuitability = suitability;
    p->bRenderComplete = complete ? TRUE : FALSE;
    p->bChartView = TRUE;
    strncpy(p->PathID, path, sizeof(p->PathID));
    p->DepthoraTransparency = 0;
    p->Chart_Type = pane;
    return p;
  }
  CHART_IMAGE* Find(POINT at, S32 rotation, bool offset, BOOLEAN* covered, POINT* where = nullptr,
                    const char* path = "") {
    return T_CHART_pGetChartImage(&at, rotation, 12, where, covered, TRUE, offset ? TRUE : FALSE, path, 0, 0);
  }
};

TEST_F(Pool, Lookup) {
  struct Case {
    const char* what;
    std::vector<POINT> centres;  // images, oldest first
    std::vector<S32> rotations;
    POINT at;
    S32 rotation;
    bool offset;
    int expected;  // index into the images, -1 none
    BOOLEAN covered;
    POINT where;
  };
  const Case cases[] = {
      {"empty pool: nothing, covered TRUE", {}, {}, {2000, 2000}, 0, true, -1, TRUE, {0, 0}},
      {"covering image", {{2000, 2000}}, {0}, {2020, 1990}, 0, true, 0, TRUE, {532, 374}},
      {"21 degrees off, view with offset: skipped", {{2000, 2000}}, {21}, {2000, 2000}, 0, true, -1, TRUE, {0, 0}},
      {"21 degrees off, no offset: used", {{2000, 2000}}, {21}, {2000, 2000}, 0, false, 0, TRUE, {512, 384}},
      {"partial image when none covers", {{2000, 2000}}, {0}, {2200, 2000}, 0, true, 0, FALSE, {712, 384}},
      {"centre on the left edge: skipped", {{2000, 2000}}, {0}, {1488, 2000}, 0, true, -1, TRUE, {0, 0}},
      {"centre on the right edge: skipped", {{2000, 2000}}, {0}, {2512, 2000}, 0, true, -1, TRUE, {0, 0}},
      {"the covering image beats a nearer partial one", {{2000, 2000}, {2300, 2000}}, {0, 0}, {2020, 2000}, 0, true,
       0, TRUE, {532, 384}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_CHART_vResetImageMemory();
    std::vector<CHART_IMAGE*> images;
    for (size_t i = 0; i < c.centres.size(); i++) images.push_back(Add(c.centres[i], c.rotations[i], 0, true));
    BOOLEAN covered = 99;
    POINT where{0, 0};
    CHART_IMAGE* got = Find(c.at, c.rotation, c.offset, &covered, &where);
    EXPECT_EQ(c.expected < 0 ? nullptr : images[(size_t)c.expected], got);
    EXPECT_EQ(c.covered, covered);
    if (got != nullptr) {
      EXPECT_EQ(c.where.x, where.x);
      EXPECT_EQ(c.where.y, where.y);
    }
  }
}

TEST_F(Pool, EqualSuitabilityCloserRotationWinsOnlyWhenComplete) {
  // Newest first in the walk: the 10-degree image is found first, then the
  // older 2-degree image may replace it only when it is complete.
  CHART_IMAGE* older = Add({2000, 2000}, 2, 0, false);
  CHART_IMAGE* newer = Add({2000, 2000}, 10, 0, true);
  BOOLEAN covered = FALSE;
  EXPECT_EQ(newer, Find({2000, 2000}, 0, true, &covered));
  older->bRenderComplete = TRUE;
  EXPECT_EQ(older, Find({2000, 2000}, 0, true, &covered));
  // The found image became the newest.
  newer->bRenderComplete = FALSE;
  EXPECT_EQ(older, Find({2000, 2000}, 0, true, &covered));
}

TEST_F(Pool, ExactMatchFields) {
  Add({2000, 2000}, 0, 0, true, "INVALID");
  BOOLEAN covered = FALSE;
  EXPECT_EQ(nullptr, Find({2000, 2000}, 0, true, &covered, nullptr, ""));
  EXPECT_EQ(nullptr, Find({2000, 2000}, 0, true, &covered, nullptr, nullptr));
  CHART_IMAGE* left = Add({2000, 2000}, 0, 0, true, "", 12, CHART_TYPE_LEFT);
  POINT at{2000, 2000};
  EXPECT_EQ(nullptr, T_CHART_pGetChartImage(&at, 0, 12, nullptr, &covered, TRUE, TRUE, "", 0, 0));
  EXPECT_EQ(left, T_CHART_pGetChartImage(&at, 0, 12, nullptr, &covered, TRUE, TRUE, "", 0, CHART_TYPE_LEFT));
  EXPECT_EQ(nullptr, T_CHART_pGetChartImage(&at, 0, 13, nullptr, &covered, TRUE, TRUE, "", 0, CHART_TYPE_LEFT));
  EXPECT_EQ(nullptr, T_CHART_pGetChartImage(&at, 0, 12, nullptr, &covered, FALSE, TRUE, "", 0, CHART_TYPE_LEFT));
}

TEST_F(Pool, ImageInTheMakingIsNotFound) {
  CHART_IMAGE* p = T_CHART_pTakeChartImage();
  EXPECT_EQ(7, p->nChartScale);
  EXPECT_EQ(-5, p->nChartRotation);
  BOOLEAN covered = FALSE;
  POINT at{2000, 2000};
  for (S32 scale = 8; scale < 30; scale++)
    EXPECT_EQ(nullptr, T_CHART_pGetChartImage(&at, -5, scale, nullptr, &covered, FALSE, FALSE, "", 0, 0));
}

TEST_F(Pool, RecyclingOrder) {
  std::vector<CHART_IMAGE*> all;
  for (int i = 0; i < CHART_IMAGES; i++) all.push_back(Add({2000, 2000}, 0, 0, true));
  // No unused image left: the oldest is taken again.
  EXPECT_EQ(all[0], T_CHART_pTakeChartImage());
  // A returned image is the next one taken.
  T_CHART_vReturnUnusedChartImage(all[5]);
  EXPECT_EQ(all[5], T_CHART_pTakeChartImage());
  T_CHART_vInvalidateChartImages();
  BOOLEAN covered = FALSE;
  EXPECT_EQ(nullptr, Find({2000, 2000}, 0, true, &covered));
}

TEST_F(Pool, AllocationTakesSlotsFromTheTop) {
  Add({2000, 2000}, 0, 0, true);
  // The first byte taken leaves 23 whole slots below the mark.
  ASSERT_NE(nullptr, T_CHART_pvMalloc(100));
  EXPECT_EQ(23, T_CHART_nChartImageCount());
  BOOLEAN covered = FALSE;
  EXPECT_EQ(nullptr, Find({2000, 2000}, 0, true, &covered));
  // Requests are aligned for any type.
  void* a = T_CHART_pvMalloc(3);
  void* b = T_CHART_pvMalloc(88);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % alignof(std::max_align_t));
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t));
  EXPECT_LT(b, a);
  // A request beyond the whole memory is refused, not fatal; the mark stays.
  EXPECT_EQ(nullptr, T_CHART_pvMalloc(CHART_IMAGES * CHART_IMAGE_SLOT_BYTES));
  EXPECT_EQ(23, T_CHART_nChartImageCount());
  void* c = T_CHART_pvMalloc(16);
  EXPECT_LT(c, b);
  T_CHART_vResetImageMemory();
  EXPECT_EQ(CHART_IMAGES, T_CHART_nChartImageCount());
}

TEST_F(Pool, CopyBitmapCopiesExactlyTheBuffer) {
  // Odd sizes: the old size formula ((w+1)/2 * (h+1)/2 * 8) would copy
  // more than these buffers hold; guard words after each buffer catch it.
  for (const auto& size : std::vector<std::pair<int, int>>{{5, 3}, {7, 7}, {6, 4}}) {
    const int w = size.first, h = size.second;
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const size_t words = (size_t)((w + 1) / 2) * (size_t)((h + 1) & ~1);
    std::vector<U32> src(words + 8, 0x12341234u), dst(words + 8, 0xAAAAAAAAu);
    for (size_t i = words; i < words + 8; i++) src[i] = 0x55555555u;
    BITMAP s{}, d{};
    G_BUFFERS_pCreateBitmap(w, h, &s, src.data());
    G_BUFFERS_pCreateBitmap(w, h, &d, dst.data());
    const WINDOW_LOCATION all{0, h - 1, w - 1, 0};
    T_CHART_vCopyBitmap(&d, &s, &all);
    for (size_t i = 0; i < words; i++) EXPECT_EQ(0x12341234u, dst[i]) << i;
    for (size_t i = words; i < words + 8; i++) EXPECT_EQ(0xAAAAAAAAu, dst[i]) << i;
  }
}

TEST_F(Pool, CompositionFillsWhatLiesOffTheImage) {
  T_CHART_vSetChartsAreLoaded(TRUE);
  T_CHART_vSetBorders(100, 100, 50, 50);
  CHART_IMAGE* p = Add({2000, 2000}, 0, 0, true);
  G_BMP_vSet(p->pBitmap, 0x1111);
  std::vector<U32> words(100 * 100);
  BITMAP window{};
  G_BUFFERS_pCreateBitmap(200, 100, &window, words.data());
  G_BMP_vSet(&window, 0x2222);
  NAV_VIEW_INFO v{};
  v.pBitmap = &window;
  v.nWindowWidth = 200;
  v.nWindowHeight = 100;
  v.CenterOffset = {100, 50};
  v.nChartScale = 12;
  // The view's centre lies 50 pixels inside the image's left edge.
  v.ptOffsetCenterMM = {2000 - 512 + 50, 2000};
  BOOLEAN overzoom = 9, covered = 9, complete = 9;
  ASSERT_TRUE(T_CHART_bRenderingAvailable(&v, 0, 0, &overzoom, &covered, &complete, TRUE, TRUE, 0));
  EXPECT_FALSE(covered);
  EXPECT_TRUE(complete);
  const COLOR background = gCOLOR_pcolColorTable[100];
  EXPECT_EQ(background, G_PIXEL_colorGetPhysicalPixel(&window, 10, 50));
  EXPECT_EQ(background, G_PIXEL_colorGetPhysicalPixel(&window, 49, 50));
  EXPECT_EQ(0x1111, G_PIXEL_colorGetPhysicalPixel(&window, 50, 50));
  EXPECT_EQ(0x1111, G_PIXEL_colorGetPhysicalPixel(&window, 199, 99));
  T_CHART_vSetChartsAreLoaded(FALSE);
  EXPECT_FALSE(T_CHART_bRenderingAvailable(&v, 0, 0, &overzoom, &covered, &complete, TRUE, TRUE, 0));
}

TEST_F(Pool, GpsErrorConditions) {
  struct Case {
    const char* what;
    bool fix, lat, lon, hdg;  // keys present
    U32 fixValue;
    BOOLEAN result;
    GPS_STATE state;
  };
  const Case cases[] = {
      {"no IPFI", false, true, true, true, 1, FALSE, GPS_STATE_NO_RECEIVER},
      {"no ILAT", true, false, true, true, 1, FALSE, GPS_STATE_NO_FIX},
      {"fix indicator 0", true, true, true, true, 0, TRUE, GPS_STATE_NO_FIX},
      {"a fix", true, true, true, true, 1, TRUE, GPS_STATE_FIX},
      // A receiver that leaves the course empty keeps its fix; the boat
      // points north.
      {"a fix, no course ever", true, true, true, false, 1, TRUE, GPS_STATE_FIX},
      {"no fix, no course", true, true, true, false, 0, TRUE, GPS_STATE_NO_FIX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* k : {"IPFI", "ILAT", "ILON", "IHDG"}) H_DATABASE_vDeleteEntry(K(k));
    if (c.fix) SetU32("IPFI", c.fixValue);
    if (c.lat) H_DATABASE_bUpdateEverythingS32(K("ILAT"), 5000000, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    if (c.lon) H_DATABASE_bUpdateEverythingS32(K("ILON"), -8000000, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    if (c.hdg) H_DATABASE_bUpdateEverythingFloat(K("IHDG"), 45.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    S32 y = 0, x = 0;
    F32 heading = -1;
    EXPECT_EQ(c.result, T_CHART_bCheckErrorConditions(&y, &x, &heading));
    EXPECT_EQ(c.state, T_CHART_eGpsState());
    if (c.result && c.fix && c.lat) EXPECT_EQ(heading, c.hdg ? 45.0f : 0.0f);
  }
}

}  // namespace
