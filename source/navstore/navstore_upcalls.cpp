// Defaults of the navigation data store's upward calls: the least their
// callers need until the waypoint manager, the unit-link accessory and the
// navigation task install their own.
#include "source/navstore/navstore_upcalls.h"

#include <string.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>


#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/t_nav_twr.h"

L_UPCALL_DEFINE(char*, T_NAV_GROUP_pGetDefaultWaypointName, (void), ()) {
  return const_cast<char*>(T_NAV_TWR_pcNextDefaultWaypointName(nullptr));
}

L_UPCALL_DEFINE(char*, T_NAV_GROUP_pGetDefaultRouteName, (void), ()) {
  // Without the manager's names a saved route stays unnamed.
  static char s_acName[1] = "";
  return s_acName;
}

L_UPCALL_DEFINE(void, T_NAV_GROUP_vDeleteAllInstancesFromGroup, (U16 u16GroupId, U16 u16ItemId),
                (u16GroupId, u16ItemId)) {
  (void)u16GroupId;
  (void)u16ItemId;
}

L_UPCALL_DEFINE(BOOLEAN, T_GATEWAY_NAV_bIsParticipating, (void), ()) { return FALSE; }
// Without a link accessory there is room: 2950 waypoint places, 50 routes.
L_UPCALL_DEFINE(S16, T_GATEWAY_NAV_s16GetConjunxEmptyWaypoints, (void), ()) { return 2950; }
L_UPCALL_DEFINE(S16, T_GATEWAY_NAV_s16GetConjunxEmptyRoutes, (void), ()) { return 50; }
L_UPCALL_DEFINE(S16, T_GATEWAY_NAV_s16AvailableLocalRoutes, (void), ()) {
  S16 free = 0;
  T_NAV_vGetRouteStatus(nullptr, nullptr, &free);
  return free;
}
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendStorageUpdate, (void), ()) { return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendWayPointAdd, (const WAYPOINT* pWaypoint), (pWaypoint)) {
  (void)pWaypoint;
  return 0;
}
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendWayPointEdit, (U16 u16Id, WAYPOINT* pWaypoint), (u16Id, pWaypoint)) {
  (void)u16Id;
  (void)pWaypoint;
  return 0;
}
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendWayPointDel, (const WAYPOINT* pWaypoint), (pWaypoint)) {
  (void)pWaypoint;
  return 0;
}
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendRouteAdd, (const ROUTE* pRoute), (pRoute)) { (void)pRoute; return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendRouteSave, (U16 u16Index, const ROUTE* pRoute), (u16Index, pRoute)) {
  (void)u16Index;
  (void)pRoute;
  return 0;
}
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendRouteDelete, (const ROUTE* pRoute), (pRoute)) { (void)pRoute; return 0; }

L_UPCALL_DEFINE(void, T_NAV_vForgetDeletedWaypoint, (U16 u16Id), (u16Id)) { (void)u16Id; }
L_UPCALL_DEFINE(void, T_NAV_vForgetDeletedRoute, (U16 u16Index), (u16Index)) { (void)u16Index; }
L_UPCALL_DEFINE(void, T_NAV_vActivateUpdateHideStatus, (void), ()) {}
L_UPCALL_DEFINE(void, T_NAV_vServeDuringImport, (void), ()) {}
#include "source/navstore/t_nav_sternix.h"

L_UPCALL_DEFINE(void, U_KEELAR_vFollowRetravo, (U32 u32Slot), (u32Slot)) { (void)u32Slot; }
L_UPCALL_DEFINE(TRACK*, T_NAV_pGetCurrentTrackPtr, (void), ()) { return nullptr; }

L_UPCALL_DEFINE(void, T_NAV_vUpdateCurrentRouteArray, (U16 u16Slot), (u16Slot)) { (void)u16Slot; }

L_UPCALL_DEFINE(void, T_NAV_vCopyCurrentRoute, (ROUTE* pRoute), (pRoute)) {
  if (pRoute != nullptr) memset(pRoute, 0, sizeof *pRoute);
}

L_UPCALL_DEFINE(void, T_NAV_GROUP_vSetNavUIRawNoteWithTimeout, (const char* pcText, U32 u32Countdown),
                (pcText, u32Countdown)) {
  (void)u32Countdown;
  log_me("NAV note: %s", pcText != nullptr ? pcText : "");
}
L_UPCALL_DEFINE(U16, T_NAV_GROUP_u16CopyContentForAddLink, (BOOLEAN bDestinationLocked, U16 u16GroupId, U16 u16ItemId),
                (bDestinationLocked, u16GroupId, u16ItemId)) {
  (void)bDestinationLocked;
  (void)u16GroupId;
  return u16ItemId;
}
L_UPCALL_DEFINE(void, T_NAV_GROUP_vRefreshDirectory, (void), ()) {}

L_UPCALL_DEFINE(void, U_KEELAR_vDeleteWptsSternixs,
                (U16 u16WaypointCount, U16* pu16Waypoints, U16 u16SternixCount, U16* pu16Sternixs),
                (u16WaypointCount, pu16Waypoints, u16SternixCount, pu16Sternixs)) {
  (void)u16WaypointCount;
  (void)u16SternixCount;
  free(pu16Waypoints);
  free(pu16Sternixs);
}

L_UPCALL_DEFINE(void, T_NAV_DATA_vQueueConfirmation, (const char* pcStatement, void (*pfYes)(void), void (*pfNo)(void)),
                (pcStatement, pfYes, pfNo)) {
  (void)pfYes;
  (void)pfNo;
  log_me("NAV_DATA: no confirmation queue, \"%s\" not asked", pcStatement != nullptr ? pcStatement : "");
}
L_UPCALL_DEFINE(void, T_NAV_GROUP_vExportSelectedDataItems, (U8* pu8List), (pu8List)) {
  if (pu8List != nullptr) pu8List[0] = pu8List[1] = 0;
}
L_UPCALL_DEFINE(void, T_NAV_GROUP_vReturnToBrowseState, (void), ()) {}
L_UPCALL_DEFINE(void, T_NAV_GROUP_vUpdateGroupNameCounter, (void), ()) {}
L_UPCALL_DEFINE(void, U_CONJUNX_vIncOfflineOperation, (void), ()) {}
L_UPCALL_DEFINE(void, U_CONJUNX_vDecOfflineOperation, (void), ()) {}
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendDeleteSharedNavData, (void), ()) { return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendStorageRequest, (void), ()) { return 0; }
L_UPCALL_DEFINE(void, T_GATEWAY_NAV_vStartBulkDeleteAll, (S32 s32RouteStatistic), (s32RouteStatistic)) { (void)s32RouteStatistic; }
L_UPCALL_DEFINE(void, T_GATEWAY_NAV_vStartBulkAdd,
                (U16 u16Waypoints, U8* pu8WaypointFlags, U16 u16Routes, U8* pu8RouteFlags),
                (u16Waypoints, pu8WaypointFlags, u16Routes, pu8RouteFlags)) {
  (void)u16Waypoints;
  (void)u16Routes;
  if (pu8WaypointFlags != nullptr) H_MEMORY_vFree(pu8WaypointFlags);
  if (pu8RouteFlags != nullptr) H_MEMORY_vFree(pu8RouteFlags);
}
L_UPCALL_DEFINE(void, U_KEELAR_vDeleteAllTWR, (void), ()) {}
