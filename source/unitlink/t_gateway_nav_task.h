// The navigation-data sharing task (task of mailboxes 43 and 44): its
// state, its reply codes and its steps. Everything here belongs to the task
// thread; the queries at the end are read by other tasks without a lock.
#pragma once

#include "source/accessory/t_acc_comm.h"
#include "source/base/types.h"
#include "source/startup/t_gateway.h"
#include "source/unitlink/t_gateway.h"
#include "source/unitlink/u_gateway_nav_records.h"

// Reply codes of the task's requests (the request's first private word).
enum GWNAV_REPLY_CODES : U32 {
  GWN_RSP_CLEAR_STORAGE_ATTENTION = 1,
  GWN_RSP_UNIT_TYPE = 2,
  GWN_RSP_STARTUP_STORAGE = 3,
  GWN_RSP_CONNECT_STATUS = 4,
  GWN_RSP_STARTUP_IDENTIFY = 6,
  GWN_RSP_CLEAR_ND_ATTENTION = 7,
  GWN_RSP_RUNTIME_IDENTIFY = 8,
  GWN_RSP_NEW_STORAGE_STATUS = 9,
  GWN_RSP_STORAGE_STATUS = 10,
  GWN_RSP_STORAGE_DB_SEQ = 11,
  GWN_RSP_REMOTE_CONNECTION = 12,
  // The link's figures read in place of changes this head does not take.
  GWN_RSP_UNTAKEN_CHANGES = 13,
  GWN_RSP_SYNC_ATTENTION = 16,
  GWN_RSP_CANCEL_SYNC_VIEW = 26,
  GWN_RSP_READ_WAYPOINT_ADDED = 30,
  GWN_RSP_READ_WAYPOINT_EDITED = 31,
  GWN_RSP_READ_WAYPOINT_DELETED = 32,
  GWN_RSP_READ_TARGET_WAYPOINT = 33,
  GWN_RSP_READ_GRID_WAYPOINT = 34,
  GWN_RSP_READ_TRAVEL_WAYPOINT = 35,
  GWN_RSP_READ_MOB_WAYPOINT = 36,
  GWN_RSP_READ_ROUTE_ADDED = 37,
  GWN_RSP_READ_ROUTE_EDITED = 38,
  GWN_RSP_READ_ROUTE_MODIFIED = 39,
  GWN_RSP_READ_ROUTE_DELETED = 40,
  GWN_RSP_READ_ROUTE_TRAVELLED = 41,
  GWN_RSP_READ_NAV_COMMAND = 42,
  GWN_RSP_READ_SYNC_COMMAND = 43,
  GWN_RSP_READ_DELETE_COMMAND = 44,
};

namespace gwnav {

extern U32 s_nRetryCount;
extern BOOLEAN s_bGatewayFound;
extern BOOLEAN s_bPrimaryUnit;
extern BOOLEAN s_bRemoteOnLine;
extern BOOLEAN s_bIsParticipating;
extern BOOLEAN s_bRemoteParticipating;
extern BOOLEAN s_bStartupComplete;
extern BOOLEAN s_bNavDataInProgress;
extern BOOLEAN s_bLocalSyncInProgress;
extern BOOLEAN s_bRemoteSyncStatus;
extern BOOLEAN s_bRemoteSyncInProgress;
extern BOOLEAN s_bSyncCompletionPending;
extern BOOLEAN s_bNextSyncReady;
extern BOOLEAN s_bAbortLocalSync;
extern GATEWAY_DATA_MESSAGE* s_ptActiveNavDataMsg;
extern ROUTE_MULTI_MESSAGE s_tRouteRead;
extern ROUTE_MULTI_MESSAGE s_tRouteWrite;
extern SYNCHRONIZATION_MODES s_tSyncMode;
extern U16 s_u16SyncCount;
extern U16 s_u16SyncTimer;
extern CONJUNX_STATUS s_ConjunxStatus;
extern U32 s_u32ConjunxSequenceNumber;
extern U32 s_tLocalConnection;
extern U32 s_tRemoteConnection;
extern CONTROL_HEAD_IDENTIFICATION s_tRemoteIdentification;
extern CONJUNX_SYNC_DATA* s_ptConjunxSync;
extern CONJUNX_SYNC_RESULTS* s_ptSyncResults;
// Puts pResults (nullptr: none) in place of the run's results under
// RES_CONJUNX, as the view task draws them, and frees the earlier ones.
void T_GATEWAY_NAV_vReplaceSyncResults(CONJUNX_SYNC_RESULTS* pResults);
extern U16 s_u16DatabaseFlags;

// A read or write to the link (address 3), its reply to mailbox 44.
void vRead(U16 u16Start, int nCount, U32 u32Code, U32 u32Param);
void vWrite1(U16 u16Register, U16 u16Value, U32 u32Code, U32 u32Param);
void vSendBuffer(U8* pu8Request, U32 u32Code, U32 u32Param);
// The bits of the navigation-data attention word (register 70) cleared.
void T_GATEWAY_NAV_vClearNDAttnFlags(U32 u32Bits);
// What other tasks read of the task's state (free places, taking part, a
// run under way) published from it: after each message and tick, and where
// taking part changes.
void vPublishFigures(void);
// The task's timer at this period (70 ms during a run, 150 ms during the
// other head's, 500 ms else).
void vRunTimer(U32 u32Milliseconds);
// The run's completion or failure sound.
void vPlayRunSound(bool bGood);
// Registers 48-55 taken: the sequence number (with bSequence in full mode
// also the agreed one, SGSQ), the link's figures and, while the other head
// is on line, its four counts.
void vTakeStorageStatus(const U8* pu8Registers, bool bSequence);
// The waypoint block (and, with bCounts, this head's shared and locked
// waypoint counts after it) written at the register.
void vWriteWaypoint(U16 u16Register, const WAYPOINT* pWaypoint, bool bCounts, U32 u32Code);
// A run under way when the link goes: the store's bulk mode and the screen
// snapshots given back, the record and its results freed.
void vAbandonRun(void);

}  // namespace gwnav

// The task's state as at its start (the test's and the task's own start).
void T_GATEWAY_NAV_vInit(void);
// One message of mailbox 44, disposed of.
void T_GATEWAY_NAV_vHandleMessage(void* pMsg);
// One tick of the task's timer.
void T_GATEWAY_NAV_vHandleTimer(void);
// The task body (installed as T_GATEWAY_NAV_vMain).
void T_GATEWAY_NAV_vTask(void);

// The reply rule of the task: retry, follow-on and error take one
// parameter (any may be null); FALSE only when the error path ran. Frees
// the reply. nRegisters: what a read must hold (0 for a write).
BOOLEAN T_GATEWAY_NAV_bHandleResponse(MSG_SEND_2_ACCESSORY* pMsg, int nRegisters, void (*pfnRetry)(U32),
                                      U32 u32RetryParam, void (*pfnFollowOn)(U32), U32 u32FollowOnParam,
                                      void (*pfnError)(U32), U32 u32ErrorParam);
// The navigation-data attention word of register 70: one change read at a
// time; a head that takes no part clears all but the synchronisation
// command unread.
void T_GATEWAY_NAV_vHandleNDAttn(U16 u16Attention);

// Queries, installed for the libraries below under their T_GATEWAY_NAV_
// names.
BOOLEAN GWNAV_bIsParticipating(void);
BOOLEAN GWNAV_bIsSyncInProgress(void);
S16 GWNAV_s16GetConjunxEmptyWaypoints(void);
S16 GWNAV_s16GetConjunxEmptyRoutes(void);
S16 GWNAV_s16AvailableLocalRoutes(void);
// Real-time sharing of storage updates is off: always FALSE.
BOOLEAN T_GATEWAY_NAV_bIsRealTimeSyncEnabled(void);
// Where the driver and the task build the texts of their messages.
char* T_GATEWAY_NAV_vGetGatewayMsgBuffer(void);
