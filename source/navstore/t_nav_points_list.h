// The points a selection dialog offers: waypoints (man-overboard ones first),
// the start and end of routes and of recorded autopilot tracks, sorted by
// name, time or distance from the boat; and the searches for a recorded
// track near a chart position.
//
// Threads: the list and the searches hold RES_NAV_DATA while they run; the
// name, time and distance of an entry are read by the list's sort or by
// callers that hold it.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/navstore/t_nav_point_index.h"
#include "source/navstore/t_nav_wpt_search.h"

// Room a caller gives the list: 4 × 3000 waypoints, 2 × 50 routes and 2 × 50
// recorded tracks.
constexpr U32 NAV_POINTS_LIST_CAPACITY = 4 * 3000 + 2 * 50 + 2 * 50;

void T_NAV_vGetSortedPointsList(U32 eOrder, U32* pu32Count, ST_POINT_TYPE_INDEX* pList,
                                BOOLEAN bIncludeTempWaypoints, BOOLEAN bIncludeNonLocalWaypoints,
                                BOOLEAN bKeelarConnected, BOOLEAN bInclSternixStartEnd);
// The display name, cut to the buffer; with bStartEnd a start or end entry
// of a route or recorded track gets " to start" or " to end".
void T_NAV_vGetTwrPointName(const ST_POINT_TYPE_INDEX* pPoint, char* pcText, S32 s32Size, BOOLEAN bStartEnd);
void T_NAV_vGetTwrPointDateTime(const ST_POINT_TYPE_INDEX* pPoint, U32* pu32DateTime, POINT* pPosition);
// Nautical miles from the boat; -1.0 when the entry has none.
double T_NAV_dGetTwrPointDistance(const ST_POINT_TYPE_INDEX* pPoint);
// qsort comparators on ST_POINT_TYPE_INDEX entries; the start of a route or
// recorded track always sorts before its end.
int T_NAV_nCompareTwrPointsByName(const void* pA, const void* pB);
int T_NAV_nCompareTwrPointsByTime(const void* pA, const void* pB);
int T_NAV_nCompareTwrPointsByDistance(const void* pA, const void* pB);
// A recorded track shown on the chart with a point within the larger of
// width and length of the position (its index kept in u32ClosestTP): its
// slot, 0xFFFF when none.
U16 T_NAV_nFindNearbySternix(POINT ptPosition, S32 s32Width, S32 s32Length);
// A recorded track shown on the chart whose start (else end) lies ahead of
// the position along the heading, within the length ahead and the width to
// either side, the nearest by |dx| + |dy|: its slot and that point, 0xFFFF
// when none (the out point then untouched).
U16 T_NAV_nFindNearbySternixStartEnd(POINT ptPosition, S32 s32Width, S32 s32Length, U16 u16Heading, POINT* pptOut);
// Feet from the boat to the waypoint, truncated.
U32 T_NAV_u32BoatPosToWayptinFt(U32 u32WaypointId);
