// Defaults of the waypoint manager's upward calls.
#include "source/wpmanager/wpmanager_upcalls.h"

#include <stdlib.h>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"

L_UPCALL_DEFINE(void, T_GATEWAY_NAV_vStartBulkShare,
                (U32 u32RouteSize, U8* pu8Routes, U32 u32WaypointSize, U8* pu8Waypoints),
                (u32RouteSize, pu8Routes, u32WaypointSize, pu8Waypoints)) {
  (void)u32RouteSize;
  (void)u32WaypointSize;
  free(pu8Routes);
  free(pu8Waypoints);
}
L_UPCALL_DEFINE(void, T_GATEWAY_NAV_vDeleteSharedNavData, (void), ()) {
  log_me("NAV_GROUP: no unit link, no shared data to delete");
}

