// The track point ring: a TRACK holds its oldest point whole in the header
// and every later point as a 6-byte step from the one before, in a ring of
// 21835 steps. Gaps in the trail are a marker pair of steps {0x7FFF, 0x7FFF}
// {0x8000, 0x8000} before the step across the gap. Plain functions on a
// record the caller owns and guards; no lock, no state.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

enum TRACKPOINT_TYPE : U32 {
  TRACKPOINT_INVALID = 0,  // no more points
  TRACKPOINT_NORMAL = 1,   // joined to the point before
  TRACKPOINT_GAP = 2,      // after a gap marker
};

// At most this many counted entries (points plus 2 per gap marker).
constexpr U16 NAV_TRACK_MAX_COUNT = NAV_TRACK_DELTAS + 1;

// Empties the track (count and first step 0; the rest stays).
void U_NAV_vClearTrack(TRACK_HEADER* pHeader);
// Adds a point (Mercator metres) with its depth (cm); with bGap it starts a
// new stretch of trail. Long moves are split, the oldest points dropped
// when the ring is full.
void U_NAV_vAddTrackPoint(TRACK* pTrack, POINT ptNew, U16 u16Depth, BOOLEAN bGap);
// TRUE when a gap marker starts at the ring slot and a step follows it.
BOOLEAN U_NAV_bTrackDeltaIsGapPoint(const TRACK* pTrack, U16 u16Slot);
// Reads the next point: start with *pu16Iterator 0 and pass the same point
// on every call (it is updated in place).
TRACKPOINT_TYPE U_NAV_eScanTrack(const TRACK* pTrack, U16* pu16Iterator, POINT* pPoint, U16* pu16Depth);
// Cuts the track back to the step the position lies on (reverse playback);
// TRUE when it was shortened.
BOOLEAN U_NAV_bRemoveTrackPoint(TRACK* pTrack, POINT pt);

// x taken into -20038300..20038300 (once round the world), y limited to
// ±15433198, and an x difference taken the shorter way round.
S32 U_NAV_s32WrapX(S64 x);
S32 U_NAV_s32ClampY(S64 y);
S64 U_NAV_s64ShortDx(S64 dx);
