// The track point ring (see u_nav_track.h).
#include "source/navcalc/u_nav_track.h"

namespace {

// WORLD is one turn round the world in x; HALF_WORLD is where wrapping folds, and MAX_Y is the y
// limit.
constexpr S64 WORLD = 40076600;
constexpr S64 HALF_WORLD = 20038300;
constexpr S64 MAX_Y = 15433198;
constexpr U32 N = NAV_TRACK_DELTAS;
// A gap marker is a pair of steps: MARK_A in x and y, then MARK_B in x and y, with no movement.
constexpr S16 MARK_A = 0x7FFF;
constexpr S16 MARK_B = (S16)-32768;

bool bIsMarkA(const TRACK_DELTA_DEPTH_TRIPLE& d) { return d.x == MARK_A && d.y == MARK_A; }
bool bIsMarkB(const TRACK_DELTA_DEPTH_TRIPLE& d) { return d.x == MARK_B && d.y == MARK_B; }

// Steps in use: count - 1 (none for an empty track).
S32 s32Steps(const TRACK_HEADER& h) { return (S32)h.u16Count - 1; }
// With u16FirstDelta N-2, offset 5 gives N+3, which is slot 3.
U32 u32Slot(const TRACK_HEADER& h, U32 u32Offset) {
  const U32 s = (U32)h.u16FirstDelta + u32Offset;
  return s < N ? s : s % N;
}

// A marker pair at step offset o with a step after it.
bool bMarkerAtOffset(const TRACK* t, S32 o) {
  // The crossing step must be in use too: with 3 steps, only o 0 can hold a marker.
  if (o < 0 || o + 2 >= s32Steps(t->sHeader)) return false;
  return bIsMarkA(t->aDelta[u32Slot(t->sHeader, (U32)o)]) && bIsMarkB(t->aDelta[u32Slot(t->sHeader, (U32)o + 1)]);
}

POINT ptApply(POINT p, const TRACK_DELTA_DEPTH_TRIPLE& d, int sign) {
  return POINT{U_NAV_s32WrapX((S64)p.x + sign * (S64)d.x), U_NAV_s32ClampY((S64)p.y + sign * (S64)d.y)};
}

// Takes a marker pair together with its crossing step, so no marker is left oldest; ptFirst moves
// by the last step taken. The box is not shrunk.
void vDropOldest(TRACK* t) {
  TRACK_HEADER& h = t->sHeader;
  U32 u32Take = 1;
  if (bMarkerAtOffset(t, 0)) u32Take = 3;
  h.ptFirst = ptApply(h.ptFirst, t->aDelta[u32Slot(h, u32Take - 1)], 1);
  h.u16FirstDelta = (U16)u32Slot(h, u32Take);
  h.u16Count = (U16)(h.u16Count - u32Take);
}

void vGrowBox(TRACK_HEADER& h, POINT p) {
  if (p.x < h.ptLowerLeft.x) h.ptLowerLeft.x = p.x;
  if (p.y < h.ptLowerLeft.y) h.ptLowerLeft.y = p.y;
  if (p.x > h.ptUpperRight.x) h.ptUpperRight.x = p.x;
  if (p.y > h.ptUpperRight.y) h.ptUpperRight.y = p.y;
}

}  // namespace

S32 U_NAV_s32WrapX(S64 x) {
  x %= WORLD;  // only a first point stored beyond the limits needs more than one turn
  // The remainder keeps the sign of x, so one fold finishes: 20038301 becomes -20038299.
  if (x > HALF_WORLD) x -= WORLD;
  else if (x < -HALF_WORLD) x += WORLD;
  return (S32)x;
}
S32 U_NAV_s32ClampY(S64 y) { return (S32)(y > MAX_Y ? MAX_Y : y < -MAX_Y ? -MAX_Y : y); }
// Two wrapped x values differ by less than WORLD, so one fold is enough: 40000000 becomes -76600.
S64 U_NAV_s64ShortDx(S64 dx) {
  if (dx > HALF_WORLD) dx -= WORLD;
  else if (dx < -HALF_WORLD) dx += WORLD;
  return dx;
}

void U_NAV_vClearTrack(TRACK_HEADER* pHeader) {
  if (pHeader == nullptr) return;
  pHeader->u16Count = 0;
  pHeader->u16FirstDelta = 0;
}

void U_NAV_vAddTrackPoint(TRACK* t, POINT ptNew, U16 u16Depth, BOOLEAN bGap) {
  if (t == nullptr) return;
  TRACK_HEADER& h = t->sHeader;
  if (h.u16Count == 0) {
    // The first point is stored unwrapped; it is wrapped when the next point arrives.
    h.ptFirst = h.ptLast = h.ptLowerLeft = h.ptUpperRight = ptNew;
    h.u16Count = 1;
    return;
  }
  // A position beyond the world's limits is taken into them first, so the
  // halving below always ends.
  ptNew = POINT{U_NAV_s32WrapX(ptNew.x), U_NAV_s32ClampY(ptNew.y)};
  // So is a first point stored beyond them, or the split would never end.
  h.ptLast = POINT{U_NAV_s32WrapX(h.ptLast.x), U_NAV_s32ClampY(h.ptLast.y)};
  S64 dx = U_NAV_s64ShortDx((S64)ptNew.x - h.ptLast.x);
  S64 dy = (S64)ptNew.y - h.ptLast.y;
  // Steps must fit S16. A longer move is split at its midpoint by recursion and measured again, so
  // a dx of 100000 ends as four steps of 25000.
  while (dx < -32767 || dx > 32767 || dy < -32767 || dy > 32767) {
    // The midpoint is taken from ptLast and ptLast + dx, so across the wrap it lies on the short
    // way round.
    const POINT mid{U_NAV_s32WrapX(((S64)h.ptLast.x + ((S64)h.ptLast.x + dx)) / 2),
                    U_NAV_s32ClampY(((S64)h.ptLast.y + ptNew.y) / 2)};
    U_NAV_vAddTrackPoint(t, mid, u16Depth, bGap);
    dx = U_NAV_s64ShortDx((S64)ptNew.x - h.ptLast.x);
    dy = (S64)ptNew.y - h.ptLast.y;
  }
  // A gap needs three entries and a plain point one; each drop may free one entry or three.
  if (bGap) {
    while (h.u16Count > NAV_TRACK_MAX_COUNT - 3) vDropOldest(t);
  } else if (h.u16Count >= NAV_TRACK_MAX_COUNT) {
    vDropOldest(t);
  }
  if (bGap) {
    // The next step's offset is count - 1, because the count includes the first point.
    t->aDelta[u32Slot(h, h.u16Count - 1)] = TRACK_DELTA_DEPTH_TRIPLE{MARK_A, MARK_A, 0};
    t->aDelta[u32Slot(h, h.u16Count)] = TRACK_DELTA_DEPTH_TRIPLE{MARK_B, MARK_B, 0};
    h.u16Count = (U16)(h.u16Count + 2);
  }
  t->aDelta[u32Slot(h, h.u16Count - 1)] = TRACK_DELTA_DEPTH_TRIPLE{(S16)dx, (S16)dy, u16Depth};
  h.ptLast = ptNew;
  vGrowBox(h, ptNew);
  h.u16Count = (U16)(h.u16Count + 1);
}

BOOLEAN U_NAV_bTrackDeltaIsGapPoint(const TRACK* t, U16 u16Slot) {
  if (t == nullptr || u16Slot >= N) return FALSE;
  const TRACK_HEADER& h = t->sHeader;
  if ((U16)(h.u16Count + h.u16FirstDelta - 2) == 0xFFFF) return FALSE;
  // Turns a slot into a step offset: slot 2 with u16FirstDelta N-1 gives offset 3.
  const S32 o = (S32)(((U32)u16Slot + N - h.u16FirstDelta) % N);
  return bMarkerAtOffset(t, o) ? TRUE : FALSE;
}

// *pPoint must hold the point the last call returned, because each step is added to it.
TRACKPOINT_TYPE U_NAV_eScanTrack(const TRACK* t, U16* pu16It, POINT* pPoint, U16* pu16Depth) {
  const TRACK_HEADER& h = t->sHeader;
  if (*pu16It >= h.u16Count) {
    ++*pu16It;
    return TRACKPOINT_INVALID;
  }
  if (*pu16It == 0) {
    *pPoint = h.ptFirst;
    *pu16Depth = 0;
    *pu16It = 1;
    return TRACKPOINT_NORMAL;
  }
  S32 o = (S32)*pu16It - 1;
  TRACKPOINT_TYPE e = TRACKPOINT_NORMAL;
  // Most steps are no marker: one look at the step before the full test.
  if (bIsMarkA(t->aDelta[u32Slot(h, (U32)o)]) && bMarkerAtOffset(t, o)) {
    // Skips the two markers: the crossing step is applied, and the iterator moves three entries in
    // all.
    o += 2;
    *pu16It = (U16)(*pu16It + 2);
    e = TRACKPOINT_GAP;
  }
  const TRACK_DELTA_DEPTH_TRIPLE& d = t->aDelta[u32Slot(h, (U32)o)];
  *pPoint = ptApply(*pPoint, d, 1);
  *pu16Depth = d.u16Depth;
  ++*pu16It;
  return e;
}

BOOLEAN U_NAV_bRemoveTrackPoint(TRACK* t, POINT p) {
  TRACK_HEADER& h = t->sHeader;
  if (h.u16Count == 0) return FALSE;
  if (h.u16Count == 1) {
    if (p.x != h.ptLast.x || p.y != h.ptLast.y) return FALSE;
    h.u16Count = 0;
    return TRUE;
  }
  POINT c = h.ptLast;
  // Walks the steps from the newest back; c is the end of step o and q is its start.
  S32 o = s32Steps(h) - 1;
  while (o >= 0) {
    const TRACK_DELTA_DEPTH_TRIPLE& d = t->aDelta[u32Slot(h, (U32)o)];
    const bool bAfterMarker = bMarkerAtOffset(t, o - 2);
    const POINT q = ptApply(c, d, -1);
    const U16 ex = (U16)U_NAV_s64ShortDx((S64)p.x - c.x);
    const U16 ey = (U16)((S64)p.y - c.y);
    // ex is p - c and ex + d.x is p - q, both in 16 bits; differing signs put p between q and c.
    // With q 100, c 110 and p 105, these are -5 and 5, so p is on the step; p 115 gives 5 and 15,
    // so it is off it.
    const bool onX = ex == 0 || ((ex >> 15) & 1) != ((U16)(ex + (U16)d.x) >> 15);
    const bool onY = ey == 0 || ((ey >> 15) & 1) != ((U16)(ey + (U16)d.y) >> 15);
    if (onX && onY) {
      // q is the point before step o: keep the steps before it, and no
      // marker left dangling at the end.
      h.u16Count = (U16)((bAfterMarker ? o - 2 : o) + 1);
      h.ptLast = q;
      // The box cannot be shrunk step by step, so it is rebuilt by scanning the shortened track.
      h.ptLowerLeft = h.ptUpperRight = h.ptFirst;
      U16 it = 0, depth = 0;
      POINT pt{0, 0};
      while (U_NAV_eScanTrack(t, &it, &pt, &depth) != TRACKPOINT_INVALID) vGrowBox(h, pt);
      return TRUE;
    }
    c = q;
    // Before a crossing step lie the two markers, so the next real step is three back.
    o -= bAfterMarker ? 3 : 1;
  }
  if (p.x == h.ptFirst.x && p.y == h.ptFirst.y) {
    h.u16Count = 0;
    return TRUE;
  }
  return FALSE;
}
