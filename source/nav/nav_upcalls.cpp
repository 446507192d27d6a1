// The defaults of the navigation task's upward calls.
#include "source/nav/nav_upcalls.h"

L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendStopNavigation, (void), ()) { return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendSkipWaypoint, (void), ()) { return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendCurrentRoute, (const ROUTE* pRoute, BOOLEAN bReverse), (pRoute, bReverse)) {
  (void)pRoute;
  (void)bReverse;
  return 0;
}

L_UPCALL_DEFINE(void, U_KEELAR_vSendCommandOneParam, (U32 u32Command, U32 u32Param), (u32Command, u32Param)) {
  (void)u32Command;
  (void)u32Param;
}
L_UPCALL_DEFINE(void, U_KEELAR_vSkipNextRoutePt, (void), ()) {}
L_UPCALL_DEFINE(void, T_KEELAR_vGetSternixCurrentPt, (POINT* pPoint), (pPoint)) { (void)pPoint; }
L_UPCALL_DEFINE(void, T_KEELAR_vGetSternixTargetPt, (POINT* pPoint), (pPoint)) { (void)pPoint; }
L_UPCALL_DEFINE(void, T_KEELAR_vGetSternixOriginPt, (POINT* pPoint), (pPoint)) { (void)pPoint; }
L_UPCALL_DEFINE(U32, T_KEELAR_u32GetKeelarBearingDeg, (void), ()) { return 0; }
L_UPCALL_DEFINE(U32, T_KEELAR_u32GetKeelarRemainDistFt, (void), ()) { return 0; }

#include "lsvc/lsvc.h"

L_UPCALL_DEFINE(void, T_NAV_GROUP_vCheckWaypointInVisibleGroup, (void), ()) {}
L_UPCALL_DEFINE(void, T_NAV_vHandleUpdateNAVUITimer, (void), ()) {}
L_UPCALL_DEFINE(void, T_NAV_GROUP_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
L_UPCALL_DEFINE(void, T_NAV_EDIT_vUpdateWyptStateTable, (void), ()) {}
L_UPCALL_DEFINE(void, T_NAV_EDIT_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
L_UPCALL_DEFINE(void, T_NAV_INFO_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
L_UPCALL_DEFINE(void, T_NAV_vViewSnapshot, (void), ()) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
