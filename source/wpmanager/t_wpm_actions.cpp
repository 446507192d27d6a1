// Navigation started from the manager on the highlighted item: go to,
// target, grid and cursor to a waypoint, travelling a route, the autopilot
// following a recorded track, and the retrace of the current track. Each
// but the retrace closes the manager so that the chart shows the result.
#include "source/common/view_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_goto.h"
#include "source/nav/t_nav_settings.h"
#include "source/nav/t_nav_target.h"
#include "source/nav/t_nav_travel.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/ui/ui_upcalls.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_multi.h"

namespace {

NAV_LOCAL_TEXT(tMobInProgress, "MOB navigation is in progress");

// bKeepCursor: the view change keeps the cursor (the navigation task drops
// it on every other view change).
void vShowChart(bool bKeepCursor = false) {
  S32 view = 0;
  if (H_DATABASE_bFetchS32(FCID("CVEW"), &view) && view != CHART_VIEW_PRIORITY) {
    if (bKeepCursor) T_NAV_vKeepCursorOnNextViewChange();
    (void)H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
  }
}

void vWaypointAction(void (*pAction)(U32)) {
  U16 row;
  {
    NG_LOCK lock;
    row = NG_u16HighlightedId();
    if (NG_eKind(row) != NG_KIND_WAYPOINT) return;
  }
  pAction(row);
  T_NAV_GROUP_vExitMainWindow();
}

// The cursor is placed once the manager has let its keys go (closing it
// releases the keys the cursor takes, EXIT among them), and survives the
// switch to the chart view, so that the chart shows it centred.
void vCursorTo(void) {
  U16 row;
  {
    NG_LOCK lock;
    row = NG_u16HighlightedId();
    if (NG_eKind(row) != NG_KIND_WAYPOINT) return;
  }
  T_NAV_GROUP_vExitMainWindow();
  vShowChart(true);
  T_NAV_vCursorToWaypoint(row);
}

void vTravel(BOOLEAN bReverse) {
  U16 row;
  {
    NG_LOCK lock;
    row = NG_u16HighlightedId();
    if (NG_eKind(row) != NG_KIND_ROUTE) return;
  }
  if (T_NAV_bIsMOBInProgress()) {
    T_NAV_vSetNavUINoteWithTimeout(tMobInProgress, nullptr, 2, FALSE);
    NG_vClick(FALSE);
    return;
  }
  // Bits 12-13 of the id never reach the navigation.
  T_NAV_vTravelSelectedRoute(NG_u16RouteIndex(row), 0, bReverse);
  T_NAV_GROUP_vExitMainWindow();
}

void vFollowSternix(BOOLEAN bStart) {
  U16 row;
  {
    NG_LOCK lock;
    row = NG_u16HighlightedId();
    if ((row & 0xCE00) != 0x4C00 || (row & 0x01FF) > 49) return;
  }
  U_KEELAR_vFollowSternix((U32)(row & 0x3F), bStart);
  T_NAV_GROUP_vExitMainWindow();
  vShowChart();
}

}  // namespace

void T_NAV_GROUP_vWaypointGoTo(BOOLEAN) { vWaypointAction(&T_NAV_vGoToWaypoint); }
void T_NAV_GROUP_vWaypointTarget(BOOLEAN) { vWaypointAction(&T_NAV_vTargetWaypoint); }
void T_NAV_GROUP_vWaypointGrid(BOOLEAN) { vWaypointAction(&T_NAV_vGridWaypoint); }
void T_NAV_GROUP_vWaypointCursorTo(BOOLEAN) { vCursorTo(); }
void T_NAV_GROUP_vTravelRouteForward(BOOLEAN) { vTravel(FALSE); }
void T_NAV_GROUP_vTravelRouteReverse(BOOLEAN) { vTravel(TRUE); }
void T_NAV_GROUP_vNavToSternixStart(BOOLEAN) { vFollowSternix(TRUE); }
void T_NAV_GROUP_vNavToSternixEnd(BOOLEAN) { vFollowSternix(FALSE); }

void T_NAV_GROUP_vRetravo(BOOLEAN) {
  log_me("Retravo is called");
  T_NAV_TWR_vCreateRetravoSternix(10.0);
}
