// Threading test: also runs under ThreadSanitizer.
// The chart task renders the lake chart (mutex 71) while the navigation
// task follows, reverses and ends a contour holding 104 and 9, and picks
// contours: every call into the library is made under 71, taken after 104
// and 9 and never before them, so that neither waits on the other for long
// and the library is never entered twice at once.
#include <atomic>
#include <cmath>
#include <thread>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_utm.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/u_chart_generic.h"
#include "source/graphics/g_bmp.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_keelar.h"
#include "source/navcalc/nv_calc.h"
#include "tests/chart/chart_test_env.h"
#include "tools/lakecard/lake_card.h"

using namespace charttest;

namespace {

TEST(LakeContourThreads, RendersBesideContourFollowing) {
  ClearCards();
  U_CHART_GENERIC_vChartCardClose();
  T_CHART_vResetImageMemory();
  LAKECHART_vInstall();
  lakecard::Card::Standard().Write(SlotFolder(0) + "/Limnora");
  U_CHART_GENERIC_vChartCardOpen(0, DEPTHORA_BASE, 1024, 768);
  ASSERT_TRUE(CHART_GENERIC_bIsChartCardOpen());
  CHART_IMAGE* image = T_CHART_pTakeChartImage();
  NAV_VIEW_INFO v{};
  v.pBitmap = image->pBitmap;
  POSITION lake{46.5, -93.5};
  nv_DegrToMeter(&lake, &v.ptOffsetCenterMM);
  v.nPixelsPerMMM = 1 << 20;
  const double r = 700 * std::sqrt(1 - 12 / 40.0);
  CL_DPOINT at{461600 - r, 5149700};
  ASSERT_TRUE(ConvertUTMtoLatLon(&at, 15, 1));
  T_NAV_KEELAR_vInit();

  std::atomic<bool> done{false};
  std::atomic<int> renders{0};
  std::thread chart([&] {
    while (!done.load()) {
      v.ptOffsetCenterMM.x += 8;  // never the cached picture
      EXPECT_EQ(CHART_OK, U_CHART_GENERIC_vRenderChart(&v));
      renders.fetch_add(1);
    }
  });
  int followed = 0;
  for (int round = 0; round < 3; round++) {
    NAV_CONTOUR_PICK* pick = T_NAV_KEELAR_pPick();
    void* h = nullptr;
    {
      L_MUTEX_LockWait(RES_LIMNORA_XJIMAGE);
      h = U_CHART_GENERIC_vLIMNORAPilotInit(at.y, at.x, 60, 8.0, pick->s_achPickText, &pick->s_nPickDepthActual,
                                            pick->s_anAzimuthFromStart, pick->s_anDeeperFlag, pick->s_anUserPicked);
      pick->s_pContourAddr = h;
      L_MUTEX_Unlock(RES_LIMNORA_XJIMAGE);
    }
    ASSERT_NE(nullptr, h);
    T_NAV_vHandleGoTo_ShowFollowContour();
    {
      L_MUTEX_LockWait(RES_LIMNORA_XJIMAGE);
      followed += T_NAV_KEELAR_bFollowContour(h, 1 + round % 2, 0.0f) ? 1 : 0;
      L_MUTEX_Unlock(RES_LIMNORA_XJIMAGE);
    }
    pick->s_pContourAddr = nullptr;
    T_NAV_KEELAR_vReverseFTC();
    T_NAV_KEELAR_vEndFTC();
  }
  // At least one render beside the following.
  while (renders.load() < 1) std::this_thread::yield();
  done.store(true);
  chart.join();
  EXPECT_EQ(3, followed);
  EXPECT_EQ(nullptr, T_NAV_KEELAR_pFTCData()->pKeelarStructAddr);
  U_CHART_GENERIC_vChartCardClose();
}

}  // namespace
