// Marks: a permanent waypoint stored with one key press at the cursor
// (chart, radar or sonar pane that owns it) or at the boat. Never two at the
// same position. Runs on the calling task (navigation, card, autopilot).
#pragma once

#include "source/common/g_types.h"
#include "source/base/types.h"

// Installed as T_NAV_vHandleMark: the mark key, default icon (SWDI).
void NAV_MARK_vHandleMark(void);
void T_NAV_vHandleNamedMark(const char *sWaypointName);
// Installed as T_NAV_vHandleNamedMarkWithIcon. ptMark (may be null) receives
// the position used; *bMarkValid (may be null) tells whether one was found.
void NAV_MARK_vHandleNamedMarkWithIcon(const char *sWaypointName, U8 u8Icon,
                                       POINT *ptMark, BOOLEAN *bMarkValid);
// The position a mark would take now; FALSE (error, bad click) when refused.
BOOLEAN T_NAV_vGetPosBeforeMark(POINT *ptMark);
// The mark after an icon choice: at the boat it takes *ptMark as given.
void T_NAV_vHandleNamedMarkWithoutUpdatingPos(const char *sWaypointName,
                                              U8 u8Icon, POINT *ptMark,
                                              BOOLEAN *bMarkValid);
void T_NAV_vOnMarkedWaypoint(BOOLEAN moved);
BOOLEAN T_NAV_bOnMarkedWaypoint(void);
// The boat's depth for a waypoint: IDEP metres in centimetres, clamped to
// 655.35 m; 0 when unreadable.
U16 T_NAV_u16GetDepth(void);
// The depth of a mark at the sonar cursor: ICDP metres in centimetres,
// clamped to 0..655.35 m.
U16 T_NAV_u16CursorDepth(F32 fMetres);
