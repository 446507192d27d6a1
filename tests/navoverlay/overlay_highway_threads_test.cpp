// Threading test
// The view task draws the highway view's layer (navigation-data mutex 9,
// then the AIS pool's 68) while the navigation task changes the route being
// travelled under 9, the AIS receiver adds and drops targets under 68 alone,
// and a chart pane's overlay is drawn beside it.
#include "tests/navoverlay/overlay_rig.h"

#include <atomic>
#include <thread>

#include "source/chart/t_chart_highway.h"
#include "source/navcalc/nv_calc.h"
#include "source/navoverlay/t_nav_highway.h"
#include "source/serial/ais_targets.h"

namespace {

class OverlayHighwayThreads : public OverlayRig {};

NAV_VIEW_INFO Highway(Canvas& c) {
  NAV_VIEW_INFO v = OverlayRig::Pane(c, 12);
  gr_ResetRotationContext(&v.RotContext);
  v.CenterOffset = POINT{c.width / 2, 590};
  v.nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(12);
  v.nPixelsPerMMM = T_CHART_nCalculateHighwayPixelsPerMMM(12);
  v.nHorizonMM = 4 * v.nEyeOffsetMM;
  return v;
}

TEST_F(OverlayHighwayThreads, RouteAndAisChangeWhileDrawing) {
  Set("SAIS", TRUE);
  SetF("SNAO", 5.0f);
  SetF("SNAA", 5.0f);
  std::vector<U16> ids;
  for (int i = 0; i < 12; ++i) ids.push_back(AddWaypoint(("H" + std::to_string(i)).c_str(), At(-40 + 8 * i, 10 + 18 * i)));
  L_MUTEX_LockWait(RES_AIS_DATA);
  std::memset(T_NMEA_pAisPool(), 0, sizeof(AISPOOL));
  L_MUTEX_Unlock(RES_AIS_DATA);

  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread nav([&] {
    for (int i = 0; i < 300 || passes.load() < 30; ++i) {
      L_MUTEX_LockWait(RES_NAV_DATA);
      s_CurrentRoute.vSetCount(3);
      for (U32 k = 0; k < 3; ++k) s_CurrentRoute.anWaypoint[k] = ids[(size_t)(i + (int)k) % ids.size()];
      s_ptRoutePoint[0] = At(0, -10);
      for (int k = 0; k < 3; ++k) s_ptRoutePoint[k + 1] = T_NAV_TWR_pGetWaypoint(s_CurrentRoute.anWaypoint[k])->pt;
      s_nRoutePointUsed = 4;
      s_nRoutePointTarget = 1 + i % 3;
      L_MUTEX_Unlock(RES_NAV_DATA);
      SetU("INIP", (U32)(i % 3));
    }
    stop = true;
  });
  std::thread ais([&] {
    for (int i = 0; !stop; ++i) {
      ais_DeviceInfo d{};
      const POINT mm = At(-60 + (i % 120), 60 + (i % 150));
      POSITION pos{};
      nv_MeterToDegr(&mm, &pos);
      d.aisInfo.validTarget = TRUE;
      d.aisInfo.MMSI = 366000000 + (U32)(i % 50);
      d.aisInfo.Latitude = pos.lat;
      d.aisInfo.Longitude = pos.lon;
      d.aisInfo.ShipType = (UCHAR)(60 + i % 40);
      L_MUTEX_LockWait(RES_AIS_DATA);
      AISPOOL* pool = T_NMEA_pAisPool();
      if (pool->NumOfTargets >= 20) pool->NumOfTargets = 0;
      pool->TargetStruct[pool->NumOfTargets++] = d;
      L_MUTEX_Unlock(RES_AIS_DATA);
    }
  });
  std::thread chart([&] {
    Canvas pane(400, 300, kSea);
    while (!stop) {
      NAV_VIEW_INFO v = Pane(pane, 12);
      NAVOVERLAY_vDrawChartOverlay(&v, TRUE, FALSE);
    }
  });
  Canvas view(400, 600, kSea);
  while (!stop) {
    NAV_VIEW_INFO v = Highway(view);
    NAVOVERLAY_vDrawHighwayCompass(&v);
    NAVOVERLAY_vDrawHighwayOverlay(&v);
    passes++;
  }
  nav.join();
  ais.join();
  chart.join();
  EXPECT_GE(passes.load(), 30);
  Canvas last(400, 600, kSea);
  NAV_VIEW_INFO v = Highway(last);
  NAVOVERLAY_vDrawHighwayOverlay(&v);
  EXPECT_FALSE(last.written(kSea).empty());
  L_MUTEX_LockWait(RES_AIS_DATA);
  T_NMEA_pAisPool()->NumOfTargets = 0;
  L_MUTEX_Unlock(RES_AIS_DATA);
}

}  // namespace
