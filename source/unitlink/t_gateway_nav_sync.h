// The synchronisation runs of the sharing task: a full run (send, receive,
// the three keep choices) and the tracked run that brings in what the other
// head changed on the link, each a chain of link requests whose replies (or,
// in the timed modes, the task's 70 ms tick) start the next step. All run
// on the sharing task's thread.
#pragma once

#include "source/accessory/t_acc_comm.h"
#include "source/base/types.h"
#include "source/unitlink/u_gateway_nav_records.h"

// Reply codes of the runs' requests.
enum GWNAV_SYNC_CODES : U32 {
  GWN_RSP_SYNC_COMPLETE = 14,
  GWN_RSP_PRESYNC_STORAGE = 17,
  GWN_RSP_START_TRACKING = 18,
  GWN_RSP_STOP_TRACKING = 19,
  GWN_RSP_WAYPT_TRACKING = 20,
  GWN_RSP_ROUTE_TRACKING = 21,
  GWN_RSP_DELETE_CJ_WAYPT = 22,
  GWN_RSP_DELETE_CJ_ROUTE = 23,
  GWN_RSP_BULKDELETE_TRACKED = 24,
  GWN_RSP_REMOTE_TRACKED_SYNC = 25,
  GWN_RSP_WAYPT_HASHES = 27,
  GWN_RSP_ROUTE_HASHES = 28,
  GWN_RSP_SYNC_SEND_WAYPOINT = 53,
  GWN_RSP_SYNC_RECV_WAYPOINT = 54,
  GWN_RSP_RECV_TRACKED_ADD_WAYPT = 58,
  GWN_RSP_RECV_TRACKED_DEL_WAYPT = 59,
  GWN_RSP_SYNC_SEND_ROUTE = 64,
  GWN_RSP_SYNC_RECV_ROUTE = 65,
  GWN_RSP_RECV_TRACKED_ADD_ROUTE = 67,
  GWN_RSP_RECV_TRACKED_DEL_ROUTE = 68,
};

// Registers of the link's tables: its list positions (waypoint n at
// 4096 + n, route n's messages from 8192 + 32 n), its slots (waypoint s at
// 12288 + s, route s from 16384 + 32 s), the tracking flags and the hashes
// of its slots.
constexpr U16 GW_REG_LIST_WAYPOINTS = 4096;
constexpr U16 GW_REG_LIST_ROUTES = 8192;
constexpr U16 GW_REG_SLOT_WAYPOINTS = 12288;
constexpr U16 GW_REG_SLOT_ROUTES = 16384;
constexpr U16 GW_REG_WAYPT_TRACKING = 20480;
constexpr U16 GW_REG_ROUTE_TRACKING = 24320;
constexpr U16 GW_REG_WAYPT_HASHES = 24576;
constexpr U16 GW_REG_ROUTE_HASHES = 28416;
constexpr int GW_TABLE_BLOCK = 50;  // registers of one table read at most

// A run: locally initiated or not, full (this head's mode stays FULL) or
// once, of the kind given; refused (with a trace line) while a run or the
// hash comparison is under way.
void T_GATEWAY_NAV_vSendStartSync(BOOLEAN bLocallyInitiated, BOOLEAN bFullParticipation,
                                  GATEWAY_PARTICIPATION_MODE eParticipationMode);
// A run of this head or the hash comparison is under way (its record is
// held): no other may start.
BOOLEAN T_GATEWAY_NAV_bRunUnderWay(void);
// A bulk run (kinds 5 to 7) started here, full: its lists (malloc'd, one
// byte per local slot, null for none) taken over (freed when it cannot
// start) and the numbers of items an import added. Once started it takes
// the current view's place unless a question or choice menu is up.
void T_GATEWAY_NAV_vStartBulkRun(GATEWAY_PARTICIPATION_MODE eKind, U8* pWayptFlags, U16 u16WayptLength,
                                 U8* pRouteFlags, U16 u16RouteLength, U16 u16WaypointsAdded, U16 u16RoutesAdded);
// The tracked run the other head's command 4 asks for (started there, full,
// kind 4) on the synchronisation view, unless a question or choice menu is
// up.
void T_GATEWAY_NAV_vStartTrackedRunAsked(void);
// The writing of the items flagged 1: waypoints (mode 13), then routes
// (mode 14); a run without them ends successfully.
void T_GATEWAY_NAV_vStartUnitTrackedAddSend(void);
// "Merge Both Sets of Data", "Keep Data on this Unit", "Keep Data on the
// Network": connection mode FULL and a full run of kind 3, 1, 2.
void T_GATEWAY_NAV_vSelKeepMergedData(void);
// The screen-snapshot setting SCSC put aside (cleared) while a
// synchronisation screen is up, and restored.
void T_GATEWAY_NAV_vSetAsideScreenShots(void);
void T_GATEWAY_NAV_vRestoreScreenShots(void);
void T_GATEWAY_NAV_vSelKeepUnitData(void);
void T_GATEWAY_NAV_vSelKeepConjunxData(void);
// The ends of a run, and the completion they lead to (also the user's
// cancel, taken at the next good reply).
void T_GATEWAY_NAV_vSyncSuccessful(void);
void T_GATEWAY_NAV_vSyncFailed(U32 u32Unused);
// The last run was started on this head (not by the other head's command).
BOOLEAN T_GATEWAY_NAV_bLastRunStartedHere(void);
void T_GATEWAY_NAV_vLocalSyncComplete(void);
// The step of a timed mode, on a tick after its request was answered.
void T_GATEWAY_NAV_vSyncTick(void);
// The other head's run has ended (a few ticks after its end notice).
void T_GATEWAY_NAV_vRemoteSyncComplete(void);
// The comparison of this head's shared items with the link's by their
// hashes, before the user chooses how to take part: reads the link's
// figures and its hash tables and counts the items found on one side only.
// Only the items a full run would send count on this head's side (shared,
// stored, not a group slot; a route with points or a date). What an earlier
// run left goes first; refused while a run of this head or another
// comparison is under way. The record and results are freed when the
// counts are in.
void T_GATEWAY_NAV_vStartHashCompare(void);
// The same comparison ending in the synchronisation menu, whose choices
// rest on its counts (a participating head whose data or the link's
// changed since they last agreed).
void T_GATEWAY_NAV_vStartHashCompareForSyncMenu(void);
namespace gwnav {
extern S16 s_ConjunxUniqueWypts, s_ConjunxUniqueRtes;  // on the link only
extern S16 s_UnitUniqueWypts, s_UnitUniqueRtes;        // on this head only
}  // namespace gwnav
// Replies of the runs' codes: handled and freed, TRUE; any other FALSE.
BOOLEAN T_GATEWAY_NAV_bHandleSyncReply(MSG_SEND_2_ACCESSORY* pMsg);
// Registers a reply of the runs' reads must hold (0 for other codes).
int T_GATEWAY_NAV_nSyncReplyRegisters(U32 u32Code);
