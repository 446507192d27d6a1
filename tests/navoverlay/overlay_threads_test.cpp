// Threading test
// The navigation task edits waypoints, routes and the route being travelled
// under the navigation-data mutex while the view task draws the overlay of
// two panes and the chart task draws the saved tracks into its image.
#include "tests/navoverlay/overlay_rig.h"

#include <atomic>
#include <thread>

#include "source/navstore/t_nav_track_store.h"

namespace {

class OverlayThreads : public OverlayRig {};

TEST_F(OverlayThreads, EditsWhileDrawing) {
  Set("SNWP", TRUE);
  SetF("ISPD", 1.0f);
  std::vector<U16> ids;
  for (int i = 0; i < 20; ++i) ids.push_back(AddWaypoint(("W" + std::to_string(i)).c_str(), At(-300 + 30 * i, -200 + 20 * i)));
  const U16 route = AddRoute("EDITED", {ids[0], ids[1], ids[2], ids[3]});
  static TRACK track;
  U_NAV_vClearTrack(&track.sHeader);
  for (int i = 0; i < 200; ++i) U_NAV_vAddTrackPoint(&track, At(-300 + 3 * i, 100 - (i % 20) * 5), 0, FALSE);
  ASSERT_NE(T_NAV_nAddTrack(&track, 1000, "SAVED", FALSE), 0xFFFF);

  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread nav([&] {
    for (int i = 0; i < 200; ++i) {
      const U16 extra = AddWaypoint("EXTRA", At((i % 40) * 10 - 200, 150));
      L_MUTEX_LockWait(RES_NAV_DATA);
      ROUTE* r = T_NAV_pGetRoute(route);
      if (r != nullptr) {
        r->anWaypoint[1] = ids[(size_t)i % ids.size()];
        r->vSetCount(3 + (U32)(i % 2));
      }
      s_CurrentRoute.vSetCount(2);
      s_CurrentRoute.anWaypoint[0] = ids[0];
      s_CurrentRoute.anWaypoint[1] = ids[(size_t)(i + 1) % ids.size()];
      s_ptRoutePoint[0] = At(-320, -220);
      s_ptRoutePoint[1] = At(-300, -200);
      s_ptRoutePoint[2] = At(i % 100, 50);
      s_nRoutePointUsed = 3;
      s_nRoutePointTarget = 2;
      L_MUTEX_Unlock(RES_NAV_DATA);
      if (extra != 0xFFFF) T_NAV_bDeleteWaypoint(extra, FALSE);
    }
    stop = true;
  });
  std::thread chart([&] {
    Canvas image(400, 300, kSea);
    while (!stop) {
      NAV_VIEW_INFO nvi = Pane(image, 12);
      NAVOVERLAY_vRenderSavedTracks(&nvi, FALSE);
    }
  });
  Canvas left(400, 300, kSea), right(400, 300, kSea);
  while (!stop) {
    NAV_VIEW_INFO a = Pane(left, 12), b = Pane(right, 13);
    NAVOVERLAY_vDrawChartOverlay(&a, FALSE, TRUE);
    NAVOVERLAY_vDrawChartOverlay(&b, TRUE, FALSE);
    passes++;
  }
  nav.join();
  chart.join();
  EXPECT_GT(passes.load(), 0);
  // The last state is drawn: the route being travelled ends at its target.
  Canvas last(400, 300, kSea);
  NAV_VIEW_INFO v = Pane(last, 12);
  NAVOVERLAY_vDrawChartOverlay(&v, TRUE, FALSE);
  EXPECT_FALSE(last.written(kSea).empty());
}

}  // namespace
