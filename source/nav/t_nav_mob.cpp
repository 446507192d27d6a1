// Man overboard.
#include "source/nav/t_nav_mob.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "source/common/menu_types.h"
#include "data/icons.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/t_view.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_mark.h"
#include "source/nav/t_nav_points.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_route_internal.h"
#include "source/nav/t_nav_target.h"
#include "source/nav/t_nav_text.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/u_menu.h"

namespace {

// The icon number stored in every waypoint that T_NAV_vStartMOB creates.
constexpr U8 MOB_ICON = 30;
// While CCST holds this value, T_NAV_vStartMOBNavigation returns without changing anything.
constexpr U32 CCST_PLAYBACK = 11;

// The man overboard waypoint index. NAV_NONE_ID means man overboard is not active. vClearMOB
// resets it, and the getters read it without RES_NAV_DATA.
U16 s_u16MOBWaypoint = NAV_NONE_ID;

// Holds RES_NAV_DATA for one scope. It cannot be copied, so each lock is released exactly once,
// including on early returns.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock &) = delete;
  NavLock &operator=(const NavLock &) = delete;
};

// A failed fetch of IPNE counts as FALSE.
BOOLEAN bIpne(void) {
  BOOLEAN ipne = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("IPNE"), &ipne) && ipne ? TRUE : FALSE;
}

void vStopNavigating(void) { T_NAV_vStopNavigating(FALSE, nullptr); }

// Converts the stored metre point to degrees and publishes it as MOBX (latitude) and MOBY
// (longitude). An unknown index publishes nothing.
void vPublishMOBPosition(U16 u16Index) {
  const WAYPOINT *w = T_NAV_TWR_pGetWaypoint(u16Index);
  if (w == nullptr)
    return;
  POSITION pos = {};
  (void)nv_MeterToDegr(&w->pt, &pos);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("MOBX"), (F32)pos.lat, P_NORMAL,
                                          D_POSITION_LAT, nullptr,
                                          DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("MOBY"), (F32)pos.lon, P_NORMAL,
                                          D_POSITION_LON, nullptr,
                                          DB_NO_TIMEOUT);
}

// Leaves the Cancel_MOB hot action and INIP alone. Only T_NAV_vCancelMOB changes those.
void vClearMOB(void) {
  NavLock lock;
  vStopNavigating();
  T_NAV_vRemoveTargetNow();
  s_u16MOBWaypoint = NAV_NONE_ID;
}

} // namespace

U16 T_NAV_u16MOBWaypoint(void) { return s_u16MOBWaypoint; }
void T_NAV_vSetMOBWaypoint(U16 u16Id) { s_u16MOBWaypoint = u16Id; }
BOOLEAN NAV_MOB_bIsMOBInProgress(void) {
  return s_u16MOBWaypoint != NAV_NONE_ID ? TRUE : FALSE;
}
U16 T_NAV_u16GetMOBWaypoint(void) { return s_u16MOBWaypoint; }

// The name is the first three characters of the language's MOB text, followed by MMDDHHMM. The
// time is IDTM shifted by SLTZ minutes, plus an hour when SDST is set. Both settings must be
// fetched, or UTC is used. For example, 02:05 UTC with SLTZ -300 and SDST set becomes 22:05 of the
// day before. Without a valid IDTM the name is only the prefix.
void T_NAV_vCreateMOBName(char *pcName, U32 u32Size) {
  if (pcName == nullptr || u32Size == 0)
    return;
  // Zero-filled so the three-character strncpy still leaves a terminated string.
  char name[16] = {};
  strncpy(name, MOB[nCurrentLanguage()], 3);
  U32 now = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &now, &valid) && valid) {
    time_t t = (time_t)now;
    S32 zone = 0;
    BOOLEAN dst = FALSE;
    if (H_DATABASE_bFetchS32(FCID("SLTZ"), &zone) &&
        H_DATABASE_bFetchBoolean(FCID("SDST"), &dst)) {
      t += (time_t)zone * 60;
      if (dst)
        t += 3600;
    }
    struct tm tmLocal;
    // gmtime_r is used because the offset is already added to t. If it fails, no digits are
    // appended.
    if (gmtime_r(&t, &tmLocal) != nullptr) {
      snprintf(name + strlen(name), sizeof name - strlen(name),
               "%02d%02d%02d%02d", (tmLocal.tm_mon + 1) % 100,
               tmLocal.tm_mday % 100, tmLocal.tm_hour % 100,
               tmLocal.tm_min % 100);
    }
  }
  // Truncates to u32Size - 1 characters.
  snprintf(pcName, u32Size, "%s", name);
}

// Builds a two-entry current route whose entries both point to the man overboard waypoint. It
// resets the origin time and the start time to IDTM, or 0 if IDTM is invalid. It sets INIP and the
// origin and destination waypoints, then registers the Cancel_MOB action. s_u16MOBWaypoint must
// already be set.
void T_NAV_vStartMOBNavigation(void) {
  U32 ccst = 0;
  if (NAV_bFetchU32("CCST", &ccst) && ccst == CCST_PLAYBACK)
    return;
  U32 now = 0;
  BOOLEAN valid = FALSE;
  const U32 when =
      H_DATABASE_bFetchU32(FCID("IDTM"), &now, &valid) && valid ? now : 0;
  const U16 mob = s_u16MOBWaypoint;
  {
    NavLock lock;
    s_CurrentRoute.u32DateTime = when;
    s_CurrentRoute.anWaypoint[0] = mob;
    // The count is raised before each route point is added, so the point list and the waypoint
    // entries grow together.
    s_CurrentRoute.vSetCount(1);
    T_NAV_vClearRoutePoint();
    POINT p = {};
    T_NAV_vCopyWaypointPoint(mob, &p);
    T_NAV_vAddRoutePoint(&p);
    s_CurrentRoute.anWaypoint[1] = mob;
    s_CurrentRoute.vSetCount(2);
    T_NAV_vAddRoutePoint(&p);
    if (const WAYPOINT *w = T_NAV_TWR_pGetWaypoint(mob))
      s_ptOWT = w->pt;
    s_u32TimeOWT = when;
    s_u32NavStartTime = when;
    s_fDistTraveled = -1.0f;
  }
  (void)H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, P_NORMAL);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IOWP"), mob, P_NORMAL, D_WAYPOINT,
                                        nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IDWP"), mob, P_NORMAL, D_WAYPOINT,
                                        nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ITRK"), 0.0f, P_NORMAL,
                                          D_HEADING, nullptr, DB_NO_TIMEOUT);
  // The track items are removed only while the track is off.
  if (!T_NAV_bIsTrackEnabled()) {
    NAV_vUnregisterInViews(Clear_Current_Track);
    NAV_vUnregisterInViews(Save_Current_Track);
  }
  (void)U_MENU_bRegisterHotActionMenu(Cancel_MOB, &MOB_cancel_icon, (MENU_PRIORITY)0,
                                      &T_NAV_vCancelMOB, TRUE, M_BASIC,
                                      (LAYER_ID)USED_BY_ALL, SPLIT_FULL_WINDOW);
}

// IPNE is read before taking the lock. The boat position comes from ILAT (y) and ILON (x), and a
// failed fetch leaves 0. The waypoint is added with CLWC updates briefly enabled. If adding it
// fails, the lock is released and neither the note nor the view change happens.
void T_NAV_vStartMOB(void) {
  const BOOLEAN ipne = bIpne();
  U16 index = NAV_NONE_ID;
  {
    NavLock lock;
    T_NAV_EDIT_vResetState();
    vStopNavigating();
    if (ipne)
      U_KEELAR_vStopGoto();

    WAYPOINT w;
    memset(&w, 0, sizeof w);
    w.vSetStatus(WP_STATUS_MOB);
    w.u8Icon = MOB_ICON;
    w.u16Depth = T_NAV_u16GetDepth();
    S32 x = 0, y = 0;
    (void)H_DATABASE_bFetchS32(FCID("ILAT"), &y);
    (void)H_DATABASE_bFetchS32(FCID("ILON"), &x);
    w.pt.x = x;
    w.pt.y = y;
    char name[13] = {};
    T_NAV_vCreateMOBName(name, sizeof name);
    memcpy(w.sName, name, sizeof w.sName);
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
    index = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
    if (index == NAV_NONE_ID) {
      // A full store: man overboard stays inactive so that go-to still works.
      log_me("NAV: man overboard refused: the waypoint store is full");
      T_NAV_vSetNavUIError(No_Waypoints);
      return;
    }
    s_u16MOBWaypoint = index;
    log_me("NAV: man overboard at waypoint %u \"%.12s\"", (unsigned)index,
           w.sName);
    (void)T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), index);
    (void)U_CONJUNX_u16SendStorageUpdate();
    T_NAV_vAddWaypointTarget(index);
    vPublishMOBPosition(index);
    T_NAV_vActivateUpdateHideStatus();
    (void)U_CONJUNX_u16SendMOBStart(index);
    T_NAV_vStartMOBNavigation();
  }
  // The view and note changes are made after RES_NAV_DATA is released.
  if (T_NAV_GROUP_vWindowExist()) {
    T_NAV_GROUP_vRefreshDirectory();
  } else {
    T_VIEW_vSetBackgroundLayer(CHART_VIEW_PRIORITY);
  }
  T_NAV_vSetNavUINote(MOB_navigation_started, nullptr, FALSE);
}

// Uses an existing waypoint and adds no new one. If the waypoint's own time is earlier than the
// origin time just set, the timing restarts from it. For example, a waypoint stamped 1000 with
// IDTM 1060 moves both times back to 1000. With IDTM invalid the origin time is 0, so the waypoint
// time is never used.
void T_NAV_vInitiateMOB(U16 u16MOBIndex) {
  {
    NavLock lock;
    vStopNavigating();
    s_u16MOBWaypoint = u16MOBIndex;
    T_NAV_vAddWaypointTarget(u16MOBIndex);
    vPublishMOBPosition(u16MOBIndex);
    T_NAV_vStartMOBNavigation();
    const WAYPOINT *w = T_NAV_TWR_pGetWaypoint(u16MOBIndex);
    if (w != nullptr && w->u32DateTime < s_u32TimeOWT) {
      s_u32TimeOWT = w->u32DateTime;
      s_u32NavStartTime = w->u32DateTime;
      s_fDistTraveled = -1.0f;
    }
  }
  T_VIEW_vSetBackgroundLayer(CHART_VIEW_PRIORITY);
  T_NAV_vSetNavUINote(MOB_navigation_started, nullptr, FALSE);
}

// Unlike T_NAV_vStopMOB, it also clears INIP, removes the hot action and tells the linked unit.
void T_NAV_vCancelMOB(void) {
  (void)H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, P_NORMAL);
  // The action goes with every cancel: it stays registered while man
  // overboard lasts, also after the navigation back to it ended by other
  // means (playback, the end of a route) and after the linked unit's cancel.
  (void)U_MENU_bUnregisterHotMenuItem(Cancel_MOB, (LAYER_ID)USED_BY_ALL,
                                      SPLIT_FULL_WINDOW);
  vClearMOB();
  log_me("NAV: man overboard cancelled");
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  (void)U_CONJUNX_u16SendMOBCancel();
}

// Only clears the state. It sends nothing to the linked unit and leaves INIP and the Cancel_MOB
// action registered.
void T_NAV_vStopMOB(void) { vClearMOB(); }
