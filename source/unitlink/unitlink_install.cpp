/*
 * Binds the unit link's implementations to the installable calls that lower subsystems make
 * upward. UNITLINK_vInstall hands each function's address to its matching _Install, grouped by
 * caller: the two task bodies, the sharing task's answers and user feedback, the view key's
 * shutdown, the navigation task's notices, and the store's single and bulk changes.
 */
#include "source/unitlink/unitlink_install.h"

#include "source/lsvc/lsvc_upcalls.h"
#include "source/graphics/t_viewkey.h"
#include "source/nav/nav_upcalls.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/accessory/accessory_upcalls.h"
#include "source/unitlink/t_gateway.h"
#include "source/unitlink/t_gateway_nav.h"
#include "source/unitlink/u_gateway_nav.h"
#include "source/unitlink/t_gateway_nav_bulk.h"
#include "source/unitlink/t_gateway_nav_screens.h"
#include "source/unitlink/t_gateway_nav_task.h"
#include "source/unitlink/u_conjunx.h"

void UNITLINK_vInstall(void) {
  // The unit-link driver task's body and the navigation-data sharing task's body.
  T_GATEWAY_vMain_Install(&T_GATEWAY_vTask);
  T_GATEWAY_NAV_vMain_Install(&T_GATEWAY_NAV_vTask);
  // The sharing task's answers.
  T_GATEWAY_NAV_bIsParticipating_Install(&GWNAV_bIsParticipating);
  T_GATEWAY_NAV_bIsSyncInProgress_Install(&GWNAV_bIsSyncInProgress);
  // The link's empty waypoint and route slots and the routes still free on this unit.
  T_GATEWAY_NAV_s16GetConjunxEmptyWaypoints_Install(&GWNAV_s16GetConjunxEmptyWaypoints);
  T_GATEWAY_NAV_s16GetConjunxEmptyRoutes_Install(&GWNAV_s16GetConjunxEmptyRoutes);
  T_GATEWAY_NAV_s16AvailableLocalRoutes_Install(&GWNAV_s16AvailableLocalRoutes);
  // Its messages to the user.
  T_GATEWAY_NAV_vSetGatewayFeedbackMsg_Install(&GWNAV_vSetGatewayFeedbackMsg);
  // The view the sharing screen stands in for (the view key's shutdown).
  T_GATEWAY_NAV_eUsurpedView_Install(&T_GATEWAY_NAV_eUsurpedViewNow);
  // The navigation task's notices.
  U_CONJUNX_u16SendStopNavigation_Install(&CONJUNX_u16SendStopNavigation);
  // Each notice goes to the link: skip a waypoint, the current or travel route, man-overboard
  // start and cancel, target and grid waypoints and their cancels, additions to the travel route.
  U_CONJUNX_u16SendSkipWaypoint_Install(&CONJUNX_u16SendSkipWaypoint);
  U_CONJUNX_u16SendCurrentRoute_Install(&CONJUNX_u16SendCurrentRoute);
  U_CONJUNX_u16SendTravelRoute_Install(&CONJUNX_u16SendTravelRoute);
  U_CONJUNX_u16SendMOBStart_Install(&CONJUNX_u16SendMOBStart);
  U_CONJUNX_u16SendMOBCancel_Install(&CONJUNX_u16SendMOBCancel);
  U_CONJUNX_u16SendTargetWaypoint_Install(&CONJUNX_u16SendTargetWaypoint);
  U_CONJUNX_u16SendGridWaypoint_Install(&CONJUNX_u16SendGridWaypoint);
  U_CONJUNX_u16SendTargetCancel_Install(&CONJUNX_u16SendTargetCancel);
  U_CONJUNX_u16SendGridCancel_Install(&CONJUNX_u16SendGridCancel);
  U_CONJUNX_u16SendAddToTravelRoute_Install(&CONJUNX_u16SendAddToTravelRoute);
  // The navigation data store's.
  U_CONJUNX_u16SendStorageUpdate_Install(&CONJUNX_u16SendStorageUpdate);
  // Storage requests, deletion of shared data, and single waypoint and route adds, edits, saves
  // and deletes from the store.
  U_CONJUNX_u16SendStorageRequest_Install(&CONJUNX_u16SendStorageRequest);
  U_CONJUNX_u16SendDeleteSharedNavData_Install(&CONJUNX_u16SendDeleteSharedNavData);
  U_CONJUNX_u16SendWayPointAdd_Install(&CONJUNX_u16SendWayPointAdd);
  U_CONJUNX_u16SendWayPointEdit_Install(&CONJUNX_u16SendWayPointEdit);
  U_CONJUNX_u16SendWayPointDel_Install(&CONJUNX_u16SendWayPointDel);
  U_CONJUNX_u16SendRouteAdd_Install(&CONJUNX_u16SendRouteAdd);
  U_CONJUNX_u16SendRouteSave_Install(&CONJUNX_u16SendRouteSave);
  U_CONJUNX_u16SendRouteDelete_Install(&CONJUNX_u16SendRouteDelete);
  // The offline-operation count is raised and lowered through this pair.
  U_CONJUNX_vIncOfflineOperation_Install(&CONJUNX_vIncOfflineOperation);
  U_CONJUNX_vDecOfflineOperation_Install(&CONJUNX_vDecOfflineOperation);
  // The store's bulk changes.
  T_GATEWAY_NAV_vStartBulkAdd_Install(&GWNAV_vStartBulkAdd);
  // Bulk add and delete-all start runs in the sharing task rather than single notices.
  T_GATEWAY_NAV_vStartBulkDeleteAll_Install(&GWNAV_vStartBulkDeleteAll);
}
