// The defaults of the navigation task's upward calls.
#include "source/nav/nav_upcalls.h"

#include "lsvc/lsvc.h"

L_UPCALL_DEFINE(void, T_NAV_GROUP_vCheckWaypointInVisibleGroup, (void), ()) {}
L_UPCALL_DEFINE(void, T_NAV_vHandleUpdateNAVUITimer, (void), ()) {}
L_UPCALL_DEFINE(void, T_NAV_GROUP_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
L_UPCALL_DEFINE(void, T_NAV_EDIT_vUpdateWyptStateTable, (void), ()) {}
L_UPCALL_DEFINE(void, T_NAV_EDIT_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
L_UPCALL_DEFINE(void, T_NAV_INFO_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
L_UPCALL_DEFINE(void, T_NAV_vViewSnapshot, (void), ()) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
