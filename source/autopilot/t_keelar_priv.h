// Shared between the autopilot link task and its request clients: the
// command list, the status changes, the local request message and the
// task-side entry points.
#pragma once

#include <cstring>

#include "source/autopilot/gmsg_keelar.h"
#include "source/common/g_types.h"
#include "source/base/types.h"
#include "source/common/nav_types.h"
#include "source/lsvc/lsvc.h"
#include "source/ui/ui_upcalls.h"

// Commands and requests (the same numbers both ways).
enum KEELAR_CMDS : U32 {
  KL_CMD_NO_CMD_ID = 0,
  KL_CMD_GOTO_WAYPOINT = 1,
  KL_CMD_GOTO_STERNIX = 2,
  KL_CMD_UPDATE_PLAYBACK = 3,
  KL_CMD_GOTO_ROUTE = 4,
  KL_CMD_SKIP_NEXT_ROUTEPT = 6,
  KL_CMD_START_FTC = 7,
  KL_CMD_EXTEND_FTC = 8,
  KL_CMD_OFFSET_FTC = 9,
  KL_CMD_GOTO_RETRAVO = 10,
  KL_CMD_REVERSE_NAV = 11,
  KL_CMD_STOP_GOTO = 12,
  KL_CMD_START_RECORD = 13,
  KL_CMD_STOP_RECORD = 15,
  KL_CMD_START_STAYVO = 16,
  KL_CMD_SAVE_STAYVO = 17,
  KL_CMD_STOP_STAYVO = 18,
  KL_CMD_START_AUTOPILOT = 20,
  KL_CMD_START_AP_HEADING = 21,
  KL_CMD_STOP_AUTOPILOT = 22,
  KL_CMD_SET_PROP = 24,
  KL_CMD_ADJUST_AUTOPILOT = 25,
  KL_CMD_PRESET_DATA = 26,
  KL_CMD_ERASE_TWR = 27,
  KL_CMD_SAVE_RECORD = 28,
  KL_CMD_MARK_STAYVO = 29,
  KL_CMD_DELETE_WAYPOINT = 31,
  KL_CMD_DELETE_STERNIX = 32,
  KL_CMD_RESUME_NAV = 34,
  KL_CMD_DELETE_DATA = 35,
  KL_CMD_SYNC_NAVIGATION = 36,
  KL_CMD_UPDATE_SW = 37,
  KL_CMD_QUERY_SW = 38,
  KL_CMD_START_AUTOUPLOAD = 39,
  KL_CMD_STOP_AUTOUPLOAD = 40,
  KL_CMD_SET_THRUST = 41,
  KL_CMD_SEND_CMD_NOPARAM = 44,
  KL_CMD_CLR_ROUTE_CONFIRM = 45,
  KL_CMD_UPDATE_STERNIX_NAME = 49,
  KL_CMD_SEND_CMD_ONEPARAM = 54,
  KL_CMD_STOW_MOTOR = 56,
  KL_CMD_DEPLOY_MOTOR = 57,
  KL_CMD_PAUSE_STOWDEPLOY = 58,
  KL_CMD_LAST_CMD_ID = 59,
};

enum KEELAR_STATUS_CHANGE : U32 {
  KEELAR_STATUS_none = 0,
  KEELAR_STATUS_GOWAYPT = 1,
  KEELAR_STATUS_GOWAYPT_CANCEL = 2,
  KEELAR_STATUS_GOSTAYVO = 3,
  KEELAR_STATUS_STAYVO = 4,
  KEELAR_STATUS_STAYVO_SAVE = 5,
  KEELAR_STATUS_STAYVO_CANCEL = 6,
  KEELAR_STATUS_ROUTE_TO_START = 11,
  KEELAR_STATUS_ROUTE_TO_END = 12,
  KEELAR_STATUS_ROUTE_REVERSE = 13,
  KEELAR_STATUS_ROUTEPT_ARRIVAL = 14,
  KEELAR_STATUS_SKIP_ROUTEPT = 15,
  KEELAR_STATUS_ROUTE_CANCEL = 16,
  KEELAR_STATUS_FTCONTOUR = 17,
  KEELAR_STATUS_FTCONTOUR_EXTEND = 18,
  KEELAR_STATUS_FTCONTOUR_REVERSE = 19,
  KEELAR_STATUS_FTCONTOUR_CANCEL = 20,
  KEELAR_STATUS_RECORDING = 21,
  KEELAR_STATUS_RECORD_UPDATE = 22,
  KEELAR_STATUS_AUTOPILOT = 23,
  KEELAR_STATUS_AUTOPILOT_RECORD = 24,
  KEELAR_STATUS_PROP_STATE = 25,
  KEELAR_STATUS_CRUISECONTROL = 26,
  KEELAR_STATUS_DISCONNECTED = 27,
  KEELAR_STATUS_TWR_ERASED = 28,
  KEELAR_STATUS_START_UPLOAD = 29,
  KEELAR_STATUS_STAYVO_RESUME = 31,
  KEELAR_STATUS_NAVIGATION_CANCELLED = 32,
  KEELAR_STATUS_PROP_LOCKOUT = 33,
  KEELAR_STATUS_COMMAND_LOCKOUT = 34,
  KEELAR_STATUS_MOTOR_STATE = 35,
};

// The model number of the autopilot's hand remote in the unit's numbering.
constexpr U32 KEELAR_REMOTE_MODEL = 347;

// A request to the link task (CMD_ID_KEELAR, mailbox 70).
struct KEELAR_DATA_MSG {
  GENERIC_MESSAGE msg;
  U32 eKeelarCmd;
  U32 u32flags;
  U32 u32ItemIndex;
  U32 u32SubIndex;
  void* pMsgData;
};

// The status changes of a followed recorded track.
constexpr U32 KEELAR_STATUS_STERNIX_TO_START = 7;
constexpr U32 KEELAR_STATUS_STERNIX_TO_END = 8;
constexpr U32 KEELAR_STATUS_STERNIX_CANCEL = 9;
constexpr U32 KEELAR_STATUS_STERNIX_REVERSE = 10;

// The points of a followed or recorded track (Mercator metres), written by
// the link task and read by the accessors without a lock.
struct KEELAR_STERNIX_STATE {
  POINT tNavOriginPt;
  POINT tSternixStartPt, tSternixCurrentPt, tSternixTargetPt;
  POINT tSternixFirstPt, tSternixLastPt, tSternixEndPt;
  U16 u16SternixTargetIndex;
  bool bPlayBackActive;
};
KEELAR_STERNIX_STATE& KEELAR_rSternixState(void);

// Task side, on the link task's thread.
// The active name (12 characters) kept without telling the autopilot.
void KEELAR_vKeepActiveName(const char* pcName);
void KEELAR_vSetRemainingDistFt(U32 u32Feet);
// The autopilot can record itself: navigation enabled, connected, not in
// command lockout.
bool KEELAR_bCanRecordOnAutopilot(void);
// The recording flag alone cleared (a full local recording awaits its
// question).
void KEELAR_vClearRecordFlag(void);
// A message of the unit's own to the autopilot (token 0); an answer to a
// request through the mailbox that received it, with the request's token.
void KEELAR_vSend(U32 u32Id, const G_DATA_TYPE* pType, const void* pBody);
void KEELAR_vAnswer(MBOX mbox, const GMSG_INFO* pInfo, U32 u32Id, const G_DATA_TYPE* pType, const void* pBody);
// A received 12-character name as one-byte text (at most 11 characters and
// a zero; "U-ERR" when none is left): the name need not end in a zero.
void KEELAR_vNameFromLink(U8 au8Out[12], const UCHAR16 auName[12]);
// The waypoint a go-to (to a waypoint or a hold spot) heads for: the one at
// its position found under the navigation-data lock, else a temporary one
// stored for it (*pbStored; NAV_NONE_ID when the table is full). The leg's
// origin is kept for the navigation.
U16 KEELAR_u16GoToTarget(const GMSG_KELR_U_WAYPOINT* g, WAYPOINT* w, bool* pbStored);
// Autopilot navigation is enabled by the user (SINE).
bool KEELAR_bNavEnabled(void);
// A request in the link task. Two of them are the link task's own work
// handed over by other tasks, so that the link's state is written by its
// task alone: 17, "Save Stayvo" picked in the menu task, and 28, the save
// question's answer in the navigation task (flags 1 yes, 0 no; carried out
// connected or not, as a recording of the unit's own needs no autopilot).
void KEELAR_vRequest(KEELAR_DATA_MSG* pMsg);
// Posts request 28 with the answer.
void KEELAR_vPostSaveAnswer(BOOLEAN bSave);
// Posts request 17.
void KEELAR_vPostSaveStayvo(void);
void KEELAR_vStatusChange(U32 u32Change, U16 u16Param);
// The pause of a navigation by a position hold the unit itself starts
// (status change 31 of its own): its parameter, a waypoint id, may be 0,
// which in the autopilot's own change 31 would mean the pause's end.
void KEELAR_vPauseForStayvo(U16 u16Param);
void KEELAR_vScreenshot(const GMSG_KEELAR_SCREENSHOT* pShot);
bool KEELAR_bConnected(void);
// An autopilot was ever connected (SIUF).
bool KEELAR_bPreviouslyFound(void);
// The unit shows a navigation of the autopilot.
bool KEELAR_bNavigationActive(void);
// A route the autopilot follows takes over from the navigation the unit
// showed for it: the autopilot's alarms cleared, no navigation shown.
void KEELAR_vNavigationHandedToRoute(void);
// The kind of the active item for the cursor information: a recording,
// or the recorded track followed toward its start or its end.
KEELAR_ITEM_KIND KEELAR_eActiveItemKind(void);
bool KEELAR_bNavAllowed(void);
// The start-up exchange that waited for the automatic upload ends: with
// SINE on the navigation is synchronised.
void KEELAR_vStartUpExchangeEnds(void);
bool KEELAR_bRecording(void);
void KEELAR_vAskVersion(U8 u8File);
void KEELAR_vSendSwUpdate(U8 u8File, U16 u16Port);

// The key named by the first four characters of s (settings tables).
inline FOURCHARID KEELAR_Fc(const char* s) { return MAKE_FOURCHARID(s[0], s[1], s[2], s[3]); }

// The record is a waypoint in use (permanent or temporary).
inline bool KEELAR_bIsWaypoint(const WAYPOINT* w) {
  return w != nullptr && (w->u8Status() == WP_STATUS_PERMANENT || w->u8Status() == WP_STATUS_TEMPORARY);
}

// A waypoint named "Point": the autopilot's name for a spot with no name of
// its own.
inline bool KEELAR_bIsPointName(const char* pcName) { return strncmp(pcName, "Point", 12) == 0; }
