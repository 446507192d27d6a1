// The connections of the chosen data sources to the units that serve them,
// run by the service-discovery task: one row per source-selection key
// (SN2D, SNDI, SNSI, S360, SNGP, SNT1 to SNT4). Each row tells its consuming
// task (ping 8, NMEA 19, temperature 24) to register with or leave the
// chosen server, joins the server's stream group, follows the connection
// notices of those tasks, raises and dismisses the not-found and lost
// dialogs, and clients that have gone quiet are reported. Times are
// readings of the free-running millisecond clock, passed in by the task.
#pragma once

#include "source/base/types.h"
#include "source/common/g_msg.h"
#include "source/common/net_types.h"

enum CLIENT_STATE_TYPE : U32 {
  CLIENT_STATE_UNSELECTED = 0,
  CLIENT_STATE_LOCAL = 1,
  CLIENT_STATE_REMOTE_DISCONNECTED = 2,
  CLIENT_STATE_REMOTE_REGISTER = 3,
  CLIENT_STATE_REMOTE_CONNECTED = 4,
  CLIENT_STATE_REMOTE_TIMEOUT = 5,
  CLIENT_STATE_REMOTE_TIMEOUT_REGISTER = 6,
};

constexpr U32 SLP_SOURCE_ROWS = 9;
// The GPS row.
constexpr U32 SLP_ROW_GPS = 4;
// A registration not answered within this long falls back and is made again.
constexpr U32 SLP_REGISTRATION_WAIT_MS = 5001;
// A source lost by a disconnect is registered with again as new after this.
constexpr U32 SLP_LOST_RETRY_MS = 60000;
// A client whose presence record stays away this long is reported gone.
constexpr U32 SLP_CLIENT_SILENT_MS = 40000;
// The selected sources are checked for a server once, this long after the
// task began polling.
constexpr U32 SLP_PEER_CHECK_MS = 75000;

// The row of a selection key; SLP_SOURCE_ROWS for any other key.
U32 T_SLP_CLIENT_u32RowOfKey(FOURCHARID key);

// Every row from its key and SMAC.
void T_SLP_CLIENT_vReinitializeSelectorServiceMap(void);
// The task's view of the network, followed by the registrations.
void T_SLP_CLIENT_vSetNetworkUp(BOOLEAN bUp);
// Whether this unit can supply the row's source itself.
void T_SLP_CLIENT_vSetLocalSourceAvailable(U32 u32Row, BOOLEAN bAvailable);

// One row's connection after a change of its key or on the poll; FALSE when
// the key cannot be read or the new server is not (yet) in the directory.
BOOLEAN T_SLP_CLIENT_bManageNetworkConnection(U32 u32Row, U32 u32NowMs);
// All nine rows in order.
void T_SLP_CLIENT_vHandleConnections(U32 u32NowMs);

// The consuming tasks' notices (120, 121, 125).
void T_SLP_CLIENT_vServerConnect(const NETWORK_SERVER_CONNECT_MESSAGE* pMessage);
void T_SLP_CLIENT_vServerConnectionLostUI(U32 u32Dialog, const GMSG_ADDRESS* pServer, U32 eReason, U32 u32NowMs);
void T_SLP_CLIENT_vServerConnectionSuccess(const NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE* pMessage);

// The once-only check for selected sources that no unit advertises; it is
// made at the first call u32ElapsedMs (since the task began polling) reaches
// SLP_PEER_CHECK_MS. TRUE when this call made it.
BOOLEAN T_SLP_CLIENT_bCheckForPeersAndWarn(U32 u32ElapsedMs);

// Client presence records: tracked from the directory, reported to the
// ping, temperature and NMEA tasks when silent for SLP_CLIENT_SILENT_MS.
void T_SLP_CLIENT_vUpdateClients(U32 u32NowMs);
// Clients tracked (at most 9).
U32 T_SLP_CLIENT_u32TrackedClients(void);

// Navigation sharing (SEND): joining registers this unit's navigation
// service and registers the navigation task with every sharing peer;
// leaving undoes both.
void T_SLP_CLIENT_vJoinNavigationSharing(void);
void T_SLP_CLIENT_vLeaveNavigationSharing(void);
BOOLEAN T_SLP_CLIENT_bNavigationSharing(void);
// Peers' navigation entries that appeared (bAdd) or went.
void T_SLP_CLIENT_vUpdateNavigationSharing(const void* pEntries, BOOLEAN bAdd);

// TRUE when the key's row is connected to a remote server or local.
BOOLEAN T_SLP_CLIENT_bIsConnected(FOURCHARID key);
CLIENT_STATE_TYPE T_SLP_CLIENT_eRowState(U32 u32Row);
U32 T_SLP_CLIENT_u32RowServer(U32 u32Row);
