// The sharing task's steps that keep the two heads informed between runs:
// every local change of mailbox 43 forwarded to the link and its result
// handed back to its sender, the storage figures, the other head's
// identification and status, and the settings the task follows. All run on
// the sharing task's thread.
#pragma once

#include "source/accessory/t_acc_comm.h"
#include "source/base/types.h"
#include "source/core/h_database.h"
#include "source/startup/t_gateway.h"
#include "source/unitlink/t_gateway.h"

// The status block the task reads (48-65, the other head's host status at
// 65); the identification's registers are the driver's (t_gateway.h).
constexpr U16 GW_REG_STATUS_BLOCK = 48;
constexpr int GW_STATUS_REGISTERS = 18;

// Reply codes of the forwarded changes.
enum GWNAV_FORWARD_CODES : U32 {
  GWN_RSP_NEW_WAYPOINT = 45,
  GWN_RSP_EDIT_WAYPOINT = 46,
  GWN_RSP_DELETE_WAYPOINT = 47,
  GWN_RSP_TARGET_WAYPOINT = 49,
  GWN_RSP_GRID_WAYPOINT = 50,
  GWN_RSP_TRAVEL_WAYPOINT = 51,
  GWN_RSP_MOB_WAYPOINT = 52,
  GWN_RSP_ROUTE_ADD = 60,
  GWN_RSP_ROUTE_MODIFY = 61,
  GWN_RSP_ROUTE_EDIT = 62,
  GWN_RSP_ROUTE_DELETE = 63,
  GWN_RSP_ROUTE_TRAVEL = 69,
  GWN_RSP_NAVDATA_COMMAND = 70,
  GWN_RSP_NAVDATA_DELETE_COMMAND = 71,
  GWN_RSP_ROTATE_GRID = 72,  // the grid rotation of this head's key: no change message
};

// One local change taken from mailbox 43: written to the link while this
// head takes part, else disposed of at once (which releases a waiting
// sender). Also the repeat step of a failed write (the active message).
void T_GATEWAY_NAV_vHandleNewNavData(GATEWAY_DATA_MESSAGE* pMsg);
void T_GATEWAY_NAV_vNewNavDataRetry(U32 u32Unused);
// The current message of the route write to the deleted-route window,
// under the reply code given (also the repeat step of that code).
void T_GATEWAY_NAV_vHandleNewRouteDelMsg(U32 u32Code);
// The four ends of a forwarded change: SGNC counted down, plain, completion
// code 0, completion code 0xFFFF.
void T_GATEWAY_NAV_vNewNavDataSuccess(U32 u32Unused);
void T_GATEWAY_NAV_vNewNavDataClean(U32 u32Unused);
void T_GATEWAY_NAV_vNewNavDataDeleteGood(U32 u32Unused);
void T_GATEWAY_NAV_vNewNavDataFailed(U32 u32Unused);

// This head's shared and locked waypoints and routes counted into its
// fields of the link status record, and (not null) in the order of
// registers 52-55: shared waypoints, shared routes, locked waypoints,
// locked routes.
void T_GATEWAY_NAV_vCountHeadFigures(S16 as16Figures[4]);
// This head's shared and locked counts written to 52-55 under the code.
void T_GATEWAY_NAV_vUpdateStorageStatus(U32 u32Code);
// This head's four figures (shared and locked waypoints and routes) counted
// into its fields of the link status and into four registers of a write
// from nRegister on.
void T_GATEWAY_NAV_vLoadStorageMsg(U8* pu8Request, int nRegister);
// Registers 32-44 of the other head; registers 48-65 with its host status.
void T_GATEWAY_NAV_vProcessIdentification(const U8* pu8Registers);
void T_GATEWAY_NAV_vProcessRemoteStatus(const U8* pu8Registers);
// The running navigation told to the other head once it comes on line.
void T_GATEWAY_NAV_vSyncRuntimeSettings(void);
// Reads the other head's identification and then its status (codes 8, 12).
void T_GATEWAY_NAV_vRuntimeRemoteIdentify(void);

// Keys RONL, RNLC and SNGA (the task handles NLUF and NLEF itself).
void T_GATEWAY_NAV_vHandleNewData(const MESSAGE_NEW_DATA* pMsg);
// The other head's synchronisation bit changed.
void T_GATEWAY_NAV_vRemoteSyncStatus(BOOLEAN bSyncing);
// The other head's run starts or ends here (its reported state, once the
// start-up is complete or a run of its is recorded; the resets).
void T_GATEWAY_NAV_vRemoteSyncChange(BOOLEAN bSyncStart);
// The other head gone off line: its figures and mode forgotten; a run of
// its that was under way ends, or (when the last run was not started here)
// a participating head takes over what it changed with a tracked run.
void T_GATEWAY_NAV_vResetEverythingRemote(void);
// Only the forgetting: the other head's flags, identification, mode and
// fields of the link status record.
void T_GATEWAY_NAV_vForgetRemote(void);
// Replies of this module's codes (8, 12, 45-52, 60-63, 69-71): handled and
// freed, TRUE; any other code FALSE and left alone.
BOOLEAN T_GATEWAY_NAV_bHandleLocalReply(MSG_SEND_2_ACCESSORY* pMsg);
