// Reactions to settings changes.
#include "source/nav/t_nav_settings.h"

#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_keys.h"

#include "common/menu_types.h"
#include "lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_route_internal.h"
#include "source/nav/t_nav_route_menus.h"
#include "source/nav/t_nav_sim.h"
#include "source/nav/t_nav_text.h"
#include "source/nav/t_nav_track.h"
#include "source/nav/t_nav_travel.h"

namespace {

U32 s_u32LocalPingMask = 0;
U32 s_u32NetworkPingMask = 0;
BOOLEAN s_bHeadingLine = FALSE;
S32 nLastState = 0;

struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock &) = delete;
  NavLock &operator=(const NavLock &) = delete;
};

// A new drift limit centres the drift circle at the boat.
void vDriftCentre(void) {
  S32 x = 0, y = 0;
  BOOLEAN vx = FALSE, vy = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y, &vy) || !vy ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &x, &vx) || !vx) {
    T_NAV_vSetNavUIError(Fix_Required);
    return;
  }
  (void)H_DATABASE_bUpdateValueS32(FCID("IDLT"), y, P_NORMAL);
  (void)H_DATABASE_bUpdateValueS32(FCID("IDLN"), x, P_NORMAL);
}

void vRouteTravelled(S32 ccrt) {
  if (s_bCurrentActiveRouteMenuCreated || ccrt < 0)
    return;
  NAV_vRegisterInViews(Reverse, MENU_CURRENT_ACTIVE_ROUTE, &T_NAV_vReverseRoute,
                       FALSE);
  s_bCurrentActiveRouteMenuCreated = TRUE;
}

void vSystemState(S32 state) {
  S32 now = state;
  (void)H_DATABASE_bFetchS32(FCID("CCST"), &now);
  if (now == STATE_SIMULATION || now == STATE_POINT_OF_SALE)
    T_NAV_vInitSimulation();
  if (state == STATE_PLAYBACK) {
    T_NAV_vEndNavigation(FALSE, nullptr);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 2, P_NORMAL, D_UNKNOWN,
                                          nullptr, DB_NO_TIMEOUT);
    if (nLastState != STATE_PLAYBACK) {
      NavLock lock;
      T_NAV_vEmptyCurrentTrack();
      log_me("NAV: playback: current track cleared");
    }
  } else if (nLastState == STATE_PLAYBACK) {
    NavLock lock;
    T_NAV_vRebuildCurrentTrack();
    log_me("NAV: playback left: current track reloaded");
  }
  nLastState = state;
}

// A new view: the chart panes start at their own zoom and offsets.
void vResetChartKeys(void) {
  for (const char *k : {"KZMC", "KZLC", "KTMC", "KTLC", "OMCC", "OLCC"}) {
    (void)H_DATABASE_bUpdateValueS32(NAV_Key(k), 0, P_NORMAL);
  }
  for (const char *k : {"KSMC", "KSLC", "OLPC", "OMPC"})
    (void)H_DATABASE_bUpdateValueFloat(NAV_Key(k), 0.0f, P_NORMAL);
  for (const char *k : {"OMLC", "OLLC"})
    (void)H_DATABASE_bUpdateValueFloat(NAV_Key(k), -380.0f, P_NORMAL);
}

} // namespace

U32 T_NAV_u32LocalPingMask(void) { return s_u32LocalPingMask; }
U32 T_NAV_u32NetworkPingMask(void) { return s_u32NetworkPingMask; }
BOOLEAN T_NAV_bHeadingLine(void) { return s_bHeadingLine; }

void T_NAV_vHandleNewData(MESSAGE_NEW_DATA *pMsg) {
  if (pMsg == nullptr)
    return;
  T_NAV_GROUP_vHandleNewData(pMsg);
  const DB_DATA_TYPE v = pMsg->dbValue;
  switch (pMsg->FourCharId) {
  case FCID("ELPM"):
    s_u32LocalPingMask = v.u32Val;
    break;
  case FCID("ENPM"):
    s_u32NetworkPingMask = v.u32Val;
    break;
  case FCID("CNDA"):
    vDriftCentre();
    break;
  case FCID("SNHL"):
    s_bHeadingLine = v.u32Val != 0 ? TRUE : FALSE;
    break;
  case FCID("SNTN"):
    T_CHART_vReRenderAll();
    (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
    break;
  case FCID("CCRT"):
    vRouteTravelled(v.s32Val);
    break;
  case FCID("CCST"):
    vSystemState(v.s32Val);
    break;
  case FCID("CVEW"):
    T_NAV_vCheckKeyRegistration((LAYER_ID)v.s32Val, UNKNOWN_SPLIT);
    T_NAV_vMakeCursorInactive();
    vResetChartKeys();
    break;
  case FCID("CVAS"):
    T_NAV_vCheckKeyRegistration(UNKNOWN_VIEW, (SPLIT_WINDOW_TYPE)v.s32Val);
    T_NAV_vMakeCursorInactive();
    break;
  default:
    break;
  }
}
