// Target and trolling-grid waypoints.
#include "source/nav/t_nav_target.h"

#include "source/common/menu_types.h"
#include "source/common/nav_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_route_internal.h"
#include "source/nav/t_nav_text.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

namespace {

constexpr MENU_PRIORITY MENU_REMOVE_TARGET = (MENU_PRIORITY)88;
constexpr MENU_PRIORITY MENU_REMOVE_GRID = (MENU_PRIORITY)89;

// Ties a mark's database key to the hot-menu item that removes it, so one set of functions serves
// both the target and the grid.
struct MARK_KIND {
  const char *key;
  DB_TEXT_RECORD removeName;
  MENU_PRIORITY removePriority;
  MENU_ACTION_FUNC removeAction;
};

const MARK_KIND s_Target = {"ITWP", Remove_Target, MENU_REMOVE_TARGET,
                            &T_NAV_vRemoveTarget};
const MARK_KIND s_Grid = {"IGWP", Remove_Grid, MENU_REMOVE_GRID,
                          &T_NAV_vRemoveGrid};

// A waypoint of the store (this unit's or a linked unit's table) that can be
// marked: a free slot or 0xFFFF names nothing.
BOOLEAN bMarkable(U32 nIndex) {
  // Indices at or above NAV_NONE_ID are rejected before the U16 cast and the lookup.
  if (nIndex >= NAV_NONE_ID)
    return FALSE;
  const WAYPOINT *w = T_NAV_TWR_pGetWaypoint((U16)nIndex);
  if (w == nullptr)
    return FALSE;
  // Only permanent, temporary and MOB waypoints can be marked.
  const U8 st = w->u8Status();
  return st == WP_STATUS_PERMANENT || st == WP_STATUS_TEMPORARY ||
                 st == WP_STATUS_MOB
             ? TRUE
             : FALSE;
}

// Clears the key to NAV_NONE_ID and removes the remove item from the navigation views; it gives no
// click and sends no notice.
void vClear(const MARK_KIND &k) {
  (void)H_DATABASE_bUpdateValueU32(NAV_Key(k.key), NAV_NONE_ID, P_NORMAL);
  NAV_vUnregisterInViews(k.removeName);
}

// Sets the mark; FALSE (bad click, keys unchanged) for an index that names
// no waypoint.
BOOLEAN bSet(const MARK_KIND &k, const MARK_KIND &other, U32 nIndex) {
  if (!bMarkable(nIndex)) {
    log_me("NAV: %s not set: %u names no waypoint", k.key, (unsigned)nIndex);
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return FALSE;
  }
  (void)H_DATABASE_bUpdateEverythingU32(NAV_Key(k.key), nIndex, P_NORMAL,
                                        D_WAYPOINT, nullptr, DB_NO_TIMEOUT);
  NAV_vRegisterInViews(k.removeName, k.removePriority, k.removeAction, FALSE);
  U32 otherIndex = NAV_NONE_ID;
  if (NAV_bFetchU32(other.key, &otherIndex) && otherIndex != NAV_NONE_ID) {
    vClear(other);
  } else {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  }
  return TRUE;
}

// A missing key reads as NAV_NONE_ID, which bMarkable then rejects with a bad click.
U32 u32Key(const char *key) {
  U32 v = NAV_NONE_ID;
  return NAV_bFetchU32(key, &v) ? v : NAV_NONE_ID;
}

} // namespace

void T_NAV_vAddWaypointTarget(U32 nIndex) {
  (void)bSet(s_Target, s_Grid, nIndex);
}
void T_NAV_vAddWaypointGrid(U32 nIndex) {
  (void)bSet(s_Grid, s_Target, nIndex);
}

// The other head is told only after the mark was actually set.
void T_NAV_vTargetWaypoint(U32 nIndex) {
  if (bSet(s_Target, s_Grid, nIndex))
    (void)U_CONJUNX_u16SendTargetWaypoint((U16)nIndex);
}
void T_NAV_vGridWaypoint(U32 nIndex) {
  if (bSet(s_Grid, s_Target, nIndex))
    (void)U_CONJUNX_u16SendGridWaypoint((U16)nIndex);
}
void T_NAV_vTargetCursorWaypoint(void) {
  T_NAV_vTargetWaypoint(u32Key("ICWP"));
}
void T_NAV_vGridCursorWaypoint(void) { T_NAV_vGridWaypoint(u32Key("ICWP")); }
void T_NAV_vTargetLastWaypoint(void) { T_NAV_vTargetWaypoint(u32Key("CLWC")); }
void T_NAV_vGridLastWaypoint(void) { T_NAV_vGridWaypoint(u32Key("CLWC")); }

void T_NAV_vRemoveTargetNow(void) { vClear(s_Target); }
void T_NAV_vRemoveGridNow(void) { vClear(s_Grid); }

namespace {
// The range check comes first and leaves the menus open. If IPNE is TRUE, the Keelar autopilot
// goes to the waypoint; otherwise the waypoint is added to the current route. The good click
// follows either way, since the route result is ignored.
void vStayvo(U32 index) {
  if (!U_NAV_KEELAR_bIsWaypointCloseForKeelarNav(index)) {
    T_NAV_vSetNavUINoteWithTimeout(Far_for_Keelar_Navigation, nullptr, 3,
                                   FALSE);
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  U_MENU_vClearMenus();
  BOOLEAN ipne = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("IPNE"), &ipne) && ipne) {
    U_KEELAR_vGotoWaypoint(index, TRUE);
  } else {
    (void)T_NAV_bWaypointToCurrentRoute(index);
  }
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
}  // namespace

void T_NAV_vStayvoCursorWaypoint(void) { vStayvo(u32Key("ICWP")); }
void T_NAV_vStayvoLastWaypoint(void) { vStayvo(u32Key("CLWC")); }

// Unlike the "Now" forms, clears the mark, tells the other head, and clicks good.
void T_NAV_vRemoveTarget(void) {
  vClear(s_Target);
  (void)U_CONJUNX_u16SendTargetCancel();
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
void T_NAV_vRemoveGrid(void) {
  vClear(s_Grid);
  (void)U_CONJUNX_u16SendGridCancel();
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
