// Position hold on the autopilot link: the hold the autopilot starts (at a
// waypoint of the unit, or one it brings), its end, and the accessors the
// readouts and overlays read without a lock.
//
// Threads: the handlers and the end of a hold run on the autopilot link
// task; the wireless remote's key action runs in the task that serves the
// remote and only sends a command.
#pragma once

#include "source/autopilot/gmsg_keelar.h"
#include "source/base/types.h"
#include "source/common/nav_types.h"
#include "source/core/t_gmsg.h"

// A head-unit waypoint from a link record: name (at most 11 characters,
// "U-ERR" when empty), time, kind (status AND 0x3F), icon, depth and the
// position in Mercator metres. FALSE when the position does not convert.
BOOLEAN T_KEELAR_bGmsgToWaypoint(const GMSG_KELR_U_WAYPOINT* pGmsg, WAYPOINT* pWaypoint);

// The link record of a waypoint of the unit: name, time, kind, icon, depth
// and position (the other fields 0). FALSE when the position does not
// convert.
BOOLEAN T_KEELAR_bWaypointToGmsg(const WAYPOINT* pWaypoint, GMSG_KELR_U_WAYPOINT* pGmsg);
// Request 1: the autopilot goes to the waypoint (flags 0x100: and holds
// position there); nothing is sent for a waypoint that is not there or
// whose position does not convert.
void T_KEELAR_vGotoWaypointIndex(U32 u32Id, U32 u32Flags);

// Request 31: the autopilot deletes its copy of the waypoint (sent when
// its position converts); the copy is freed here.
void T_KEELAR_vDeleteWaypoint(WAYPOINT* pCopy);

// The autopilot holds position: answered with the record, the result (1
// held, 2 refused) in u32commFlags.
BOOLEAN T_KEELAR_bGmsgStartStayvo(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
// The autopilot goes to a spot to hold position there: the waypoint it
// brings (one of the unit's own when identical, else stored as temporary)
// becomes the go-to's target; answered with the record, the result in
// u32commFlags.
BOOLEAN T_KEELAR_bGmsgGoToStayvo(MBOX mbox, GMSG_INFO* pInfo, void* pUserA, void* pUserB);
// The waypoint that exists only for the hold is kept: permanent, visible,
// in the default group and highlighted (status change 5 and "Save
// Stayvo").
void T_KEELAR_vSaveTempWaypoint(void);
// The end of a hold (and of a pause): the held waypoint's icon and kind
// come back; a waypoint made permanent only for the hold is deleted.
void T_KEELAR_vCancelNavigationPause(void);
// The waypoint last found or stored from the autopilot (the target of its
// update) and the one a store, an upload, a go-to or a hold made for the
// autopilot alone (0xFFFF none).
U16& KEELAR_ru16LastSavedWaypt(void);
U16& KEELAR_ru16TempWaypt(void);
// The hold begins (status change 4) or the navigation is paused by it
// (status change 31 with a non-zero parameter).
void KEELAR_vStayvoStarted(bool bPaused);

// The quick-menu actions (run by the menu task): each sends its command to
// the autopilot and clicks good, except where said.
void T_KEELAR_vStartStayvo(void);        // 16: hold here
void T_KEELAR_vCancelAutoPilot(void);    // 22
void T_KEELAR_vResumeNavigation(void);   // 34: the paused navigation goes on
void T_KEELAR_vReverseNavigation(void);  // 11
// "Save Stayvo" (menu task): request 17 to the link task, which serves it
// with T_KEELAR_vServeSaveStayvo: the hold's temporary waypoint kept, then
// the command 17.
void T_KEELAR_vSaveStayvo(void);
void T_KEELAR_vServeSaveStayvo(void);
// 18 during a hold, else 12.
void T_KEELAR_vCancelNavigation(void);
// 21 with the boat-to-cursor bearing (whole degrees) and the cursor taken
// down while the cursor is up, else 20.
void T_KEELAR_vStartAutoPilot(void);
// A go-to (flags 0x8100: hold on arrival) to the waypoint under the cursor,
// or to a mark "SV%03d" made there; clicks bad when there is none.
void T_KEELAR_vStayvoHere(void);
// A mark "SV%03d" with the hold icon at the cursor (or at the boat without
// an autopilot); with an autopilot and no cursor 29, the autopilot marks.
void T_KEELAR_vMarkStayvo(void);

// The wireless remote's mark-and-hold key: 18 during a hold, else 16.
void KEELAR_vBluetoothRemoteStayvo(void);

BOOLEAN KEELAR_bIsStayvoActive(void);
BOOLEAN KEELAR_bIsNavigationPaused(void);
// The held waypoint's id (0xFFFF none), read by the navigation overlays.
U16 T_KEELAR_u16GetStayvoIndex(void);
// The held waypoint's name for the cursor information (13 bytes, empty
// without a held waypoint).
void KEELAR_vGetStayvoWaypointName(char* pcName);
