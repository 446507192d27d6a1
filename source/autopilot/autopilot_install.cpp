/*
 * Installs the autopilot link's task entry and hands each lower subsystem (menus and keys,
 * navigation, the navigation data store, routes and contours, position hold) the autopilot
 * functions it calls upward through its _Install hook. Those subsystems reach the autopilot only
 * through the installed pointers, so a call made before AUTOPILOT_vInstall has nothing to call.
 * Only two of the installed functions are defined here, both thin readers of boolean settings
 * keys; everything else comes from the autopilot's own headers.
 */
#include "source/autopilot/autopilot_install.h"

#include "source/autopilot/t_keelar.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_sternix.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/autopilot/u_keelar.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/lsvc/lsvc_upcalls.h"
#include "source/nav/nav_upcalls.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/serial/serial_upcalls.h"
#include "source/ui/ui_upcalls.h"

namespace {

// A key named by a string held in a table or passed along.

bool bKey(const char* key) {
  // b starts FALSE and is read only when the fetch succeeds, so a key that is missing or cannot be
  // fetched counts as false rather than as whatever the database left behind.
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(KEELAR_Fc(key), &b) && b;
}
// Autopilot navigation is allowed (IPNE); an autopilot was ever connected
// (SIUF).
BOOLEAN bNavigationEnabled(void) { return bKey("IPNE") ? TRUE : FALSE; }
// The conditional turns the C++ bool from bKey into the BOOLEAN these functions are declared to
// return.
BOOLEAN bConnectedBefore(void) { return bKey("SIUF") ? TRUE : FALSE; }

}  // namespace

void AUTOPILOT_vInstall(void) {
  T_KEELAR_vMain_Install(&KEELAR_vTask);
  // Menus and keys.
  U_KEELAR_vStowMotor_Install(&KEELAR_vStowMotor);
  U_KEELAR_vDeployMotor_Install(&KEELAR_vDeployMotor);
  U_KEELAR_vPauseMotor_Install(&KEELAR_vPauseMotor);
  // These two are the local key readers above; the navigation subsystem asks them about IPNE and
  // SIUF without touching the database itself.
  U_NAV_KEELAR_bIsKeelarNavigationEnabled_Install(&bNavigationEnabled);
  U_NAV_KEELAR_bIsKeelarConnectedBefore_Install(&bConnectedBefore);
  T_KEELAR_vGetActiveStr_Install(&KEELAR_vGetActiveStr);
  // Navigation.
  U_KEELAR_vReverseRoute_Install(&KEELAR_vReverseRoute);
  U_KEELAR_vSendCommandOneParam_Install(&KEELAR_vSendCommandOneParam);
  U_KEELAR_vSkipNextRoutePt_Install(&KEELAR_vSkipNextRoutePt);
  U_KEELAR_vStopGoto_Install(&KEELAR_vStopGoto);
  U_KEELAR_vAdjustAutoPilot_Install(&KEELAR_vAdjustAutoPilot);
  U_KEELAR_vUpdateContourStr_Install(&KEELAR_vUpdateContourStr);
  U_KEELAR_vGotoWaypoint_Install(&KEELAR_vGotoWaypoint);
  U_KEELAR_vDeleteWaypoint_Install(&KEELAR_vDeleteWaypoint);
  U_KEELAR_vFollowSternix_Install(&KEELAR_vFollowSternix);
  T_KEELAR_vGetSternixCurrentPt_Install(&KEELAR_vGetSternixCurrentPt);
  T_KEELAR_vGetSternixTargetPt_Install(&KEELAR_vGetSternixTargetPt);
  T_KEELAR_vGetSternixOriginPt_Install(&KEELAR_vGetSternixOriginPt);
  T_KEELAR_vGetSternixTargetIndex_Install(&KEELAR_vGetSternixTargetIndex);
  U_KEELAR_vDeleteSternix_Install(&KEELAR_vDeleteSternix);
  T_KEELAR_u32GetKeelarBearingDeg_Install(&KEELAR_u32GetKeelarBearingDeg);
  T_KEELAR_u32GetKeelarRemainDistFt_Install(&KEELAR_u32GetKeelarRemainDistFt);
  // Navigation data store.
  U_KEELAR_vDeleteAllTWR_Install(&KEELAR_vDeleteAllTWR);
  U_KEELAR_vFollowRetravo_Install(&KEELAR_vFollowRetravo);
  U_KEELAR_vDeleteWptsSternixs_Install(&KEELAR_vDeleteWptsSternixs);
  // Routes and contours.
  U_KEELAR_vFollowRoute_Install(&KEELAR_vFollowRoute);
  U_KEELAR_vFollowRouteFromPt_Install(&KEELAR_vFollowRouteFromPt);
  U_KEELAR_vFollowContour_Install(&KEELAR_vFollowContour);
  U_KEELAR_vExtendFTContour_Install(&KEELAR_vExtendFTContour);
  U_KEELAR_vOffsetFTContour_Install(&KEELAR_vOffsetFTContour);
  // Position hold.
  T_KEELAR_bIsStayvoActive_Install(&KEELAR_bIsStayvoActive);
  T_KEELAR_bIsNavigationPaused_Install(&KEELAR_bIsNavigationPaused);
  T_KEELAR_vGetStayvoWaypointName_Install(&KEELAR_vGetStayvoWaypointName);
  T_KEELAR_eActiveItemKind_Install(&KEELAR_eActiveItemKind);
  T_KEELAR_vBluetoothRemoteStayvo_Install(&KEELAR_vBluetoothRemoteStayvo);
}
