// The autopilot link's notices to the navigation task (CMD_ID_NAV_KEELAR,
// mailbox 16) about recorded tracks: each posts a NAV_KEELAR_DATA_MSG and
// returns; the data blocks (H_MEMORY) pass to the navigation task and are
// freed here when the notice cannot be posted.
#pragma once

#include "source/base/types.h"
#include "source/common/g_types.h"
#include "source/common/nav_types.h"
#include "source/nav/t_nav.h"

// The autopilot follows the track (a 3072-byte block that passes to the
// navigation task) toward its start or end from the point of the index.
void U_NAV_KEELAR_vSternixNavStarted(STERNIX* pSternix, BOOLEAN bToStart, U16 u16StartIndex, STERNIX_TYPE eType);
void U_NAV_KEELAR_vSternixNavReversed(BOOLEAN bToStart, U16 u16StartIndex);
void U_NAV_KEELAR_vSternixNavEnded(void);
// A recording starts at the point, goes on with a point, ends; the track
// recorded so far (a 3072-byte block that passes on) at a connection.
void U_NAV_KEELAR_vSternixRecordingStarted(const POINT* pStart);
void U_NAV_KEELAR_vSternixRecordPoint(const POINT* pPoint);
void U_NAV_KEELAR_vSternixRecordingEnded(void);
void U_NAV_KEELAR_vSternixRecordingSync(STERNIX* pSternix);
// Contour following: the navigation task is asked to trace the contour
// further (it answers with request 8); the following has ended.
void U_NAV_KEELAR_vExtendFTC(void);
void U_NAV_KEELAR_vOnFTCEnded(void);
// A contour the autopilot follows (a 3072-byte track in Mercator metres
// that passes to the navigation task): started by the autopilot, reversed,
// extended, at a new offset.
void U_NAV_KEELAR_vOnFTCStarted(STERNIX* pSternix);
void U_NAV_KEELAR_vOnFTCReversed(STERNIX* pSternix);
void U_NAV_KEELAR_vOnFTCExtended(STERNIX* pSternix);
void U_NAV_KEELAR_vOnFTCNewOffset(STERNIX* pSternix);
// The heading autopilot's adjust menu, opened by the navigation task (the
// quick item "AutoPilot Adjust").
void U_NAV_KEELAR_vDisplayAutopilotAdjustMenu(void);
