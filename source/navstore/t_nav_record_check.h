// What a stored navigation record may hold. The start-up scan of the flash
// files, the SD-card import and the PC upload all ask these before a record
// enters the tables, so that no reader meets a position off the chart, a
// count beyond its table or a track whose steps lead elsewhere.
#pragma once

#include "source/common/nav_types.h"

// Positions in Mercator metres: x once round the world, y to the 80° limit.
constexpr S32 NAV_MAX_X = 20038300;
constexpr S32 NAV_MAX_Y = 15433198;

BOOLEAN NAV_bPointOnChart(POINT pt);

// Each answers nullptr for a sound record, else a short reason for the trace.
// A waypoint slot: a waypoint of status 1 or 3 or a group slot (16, 17);
// bTemporaryAllowed lets status 2 through (it never goes to flash).
const char* NAV_pcWaypointSlotFault(const WAYPOINT* p, BOOLEAN bTemporaryAllowed);
const char* NAV_pcRouteFault(const ROUTE* p);
// A track header alone: counts within the ring, corner points on the chart,
// the name terminated.
const char* NAV_pcTrackHeaderFault(const TRACK_HEADER* p);
// A whole track: the header's checks and its steps leading from the first
// point to the stored last point.
const char* NAV_pcTrackFault(const TRACK* p);
const char* NAV_pcSternixFault(const STERNIX* p);
// The same by record kind of the card files and the stream (1 track, 2
// waypoint slot, 3 route, 4 recorded track), current version in host
// order; a free waypoint slot passes.
const char* NAV_pcCardRecordFault(U8 u8Type, const void* pvRecord);
