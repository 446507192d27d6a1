// Requests of the other tasks to the autopilot link: each posts a message
// to the link task (mailbox 70) and returns at once; what the link does
// with it depends on whether an autopilot is connected and allows
// navigation.
#pragma once

#include "source/base/types.h"
#include "source/common/nav_types.h"
#include "source/nav/nav_upcalls.h"

void KEELAR_vSkipNextRoutePt(void);
void KEELAR_vReverseRoute(void);
void KEELAR_vStopGoto(void);
void KEELAR_vRecord(BOOLEAN bStart);
void KEELAR_vAdjustAutoPilot(U32 u32Heading);
void KEELAR_vDeleteAllTWR(void);
BOOLEAN U_KEELAR_bRequestSwUpdate(U32 u32Model, U32 u32Port);
void U_KEELAR_vQuerySoftwareVersions(BOOLEAN bController, BOOLEAN bRemote);
void U_KEELAR_vSendCommandNoParam(U32 u32Command);
void KEELAR_vSendCommandOneParam(U32 u32Command, U32 u32Param);
void KEELAR_vStowMotor(void);
void KEELAR_vDeployMotor(void);
void KEELAR_vPauseMotor(void);
void KEELAR_vUpdateContourStr(const char* pcName);
// Follow a stored recorded track (toward its start with bStart), follow
// the retrace track of a slot, delete a track on the autopilot (a copy of
// it travels with the request).
// Request 1: go to the waypoint (and hold position there).
void KEELAR_vGotoWaypoint(U32 u32Index, BOOLEAN bHold);
// Request 31: the autopilot deletes its copy of the waypoint.
void KEELAR_vDeleteWaypoint(const WAYPOINT* pWaypoint);
void KEELAR_vFollowSternix(U32 u32Slot, BOOLEAN bStart);
void KEELAR_vFollowRetravo(U32 u32Slot);
void KEELAR_vDeleteSternix(const STERNIX* pSternix);
// Request 4: travel the stored route (toward its start; from a point).
void KEELAR_vFollowRoute(U32 u32Index, BOOLEAN bToStart);
void KEELAR_vFollowRouteFromPt(U32 u32Index, U32 u32StartAt, BOOLEAN bReverse);
// Requests 7, 8, 9: follow a contour (its points in millionths of a
// degree, longitude first, and its label), extended, offset.
void KEELAR_vFollowContour(const FTC_POINT* pPoints, int nCount, const char* pcText);
void KEELAR_vExtendFTContour(const FTC_POINT* pPoints, int nCount);
void KEELAR_vOffsetFTContour(const POINT* pPoints, U32 u32Count);
// Requests 26 and 35: export the waypoints and recorded tracks to the
// autopilot, delete them here and on the autopilot. The lists (malloc
// blocks) pass to the link task; they are freed when the request cannot
// be posted.
void KEELAR_vExportToKeelar(U16 u16WaypointCount, U16* pu16Waypoints, U16 u16SternixCount, U16* pu16Sternixs);
void KEELAR_vDeleteWptsSternixs(U16 u16WaypointCount, U16* pu16Waypoints, U16 u16SternixCount, U16* pu16Sternixs);
