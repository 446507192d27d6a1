// The navigation operations that the task calls and that are not yet
// built out, each with the least behaviour its callers need: the reactions
// to settings changes, man overboard, current-track recording, contour
// following, the data service for other units and the store's start-up
// scans.
#pragma once

#include "common/db_types.h"
#include "common/key_types.h"
#include "common/menu_types.h"
#include "common/nav_types.h"
#include "common/types.h"
#include "source/core/t_gmsg.h"
#include "source/nav/t_nav.h"

// Settings changes.
void T_NAV_vHandleNewData(MESSAGE_NEW_DATA* pMsg);

// Man overboard: the waypoint id, 0xFFFF when none is in progress.
U16 T_NAV_u16MOBWaypoint(void);
void T_NAV_vSetMOBWaypoint(U16 u16Id);
void T_NAV_vStartMOB(void);

// Current-track recording (on at start) and its menus.
BOOLEAN T_NAV_bIsTrackEnabled(void);
void T_NAV_vSetTrackEnabled(BOOLEAN bEnabled);
void T_NAV_vRegisterCurrentTrackMenus(void);
void T_NAV_vSaveCurrentTrack(void);
void T_NAV_vClearCurrentTrack(void);
void T_NAV_vCurrentTrackAppearance(void);
void T_NAV_vStopTrack(void);
void U_NAV_vClearTrack(void);
void T_NAV_NVRAM_vScanCurrentTrack(void);
void T_NAV_TWR_vInitialScan(void);

// Travelling the saved route of a slot: choice 0 forward from point,
// 1 reverse from point, 2 travel forward, 3 travel reverse.
void T_NAV_vGoToRouteSlot(U32 u32Slot, U32 u32Choice);

// Contour following and the autopilot's recorded tracks.
void T_NAV_KEELAR_vExecuteFTCCmd(NAV_KEELAR_DATA_MSG* pMsg);
void T_NAV_KEELAR_vClearNavSternixInfo(void);
void T_NAV_KEELAR_vCalculateLLURPoints(STERNIX* pSternix);
U16 T_NAV_KEELAR_u16GetOrCreateWaypointIdAtPos(const POINT* pPoint);
void T_NAV_KEELAR_vOnSetNewAPHeading(void);
void T_NAV_KEELAR_vOnNewAPHeadingMenuExit(S32* ps32ShownIndex, FLOATING_MENU_TYPE* pMenu);
// The autopilot contour to offset is held (the countdown then sends it).
BOOLEAN T_NAV_KEELAR_bHoldsOffsetContour(void);
void T_NAV_KEELAR_vSendOffsetContour(void);
extern BOOLEAN s_bDisplayAPNewHeadingLine;

// The data service for other units and the waypoint peer table.
BOOLEAN T_NAV_NETWORK_bInit(void (*pfnWaypointCallback)(U16 u16Id, U16 u16Count));
void T_NAV_vUnregisterForAllNetworkData(void);
void T_NAV_vHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* pMsg);
BOOLEAN T_NAV_bHandleStatus(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);
