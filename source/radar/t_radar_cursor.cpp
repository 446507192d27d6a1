// The radar cursor and the EBL/VRM marks (see t_radar_cursor.h). The cursor
// state is the radar task's; the window is written by the view task and
// the scale by the radar task, read by both: atomics.
#include "source/radar/t_radar_cursor.h"

#include <math.h>

#include <atomic>
#include <cmath>

#include "source/chartengine/gr_context.h"
#include "source/common/db_types.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_cursor_wp.h"
#include "source/nav/t_nav_goto.h"
#include "source/nav/t_nav_points.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_datum.h"
#include "source/navcalc/u_nav.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/radar/t_radar.h"
#include "source/radar/t_radar_menu.h"
#include "source/ui/t_keyboard.h"

namespace {

// The range's radius on the screen.
constexpr F32 RANGE_PIXELS = 240.0f;
// The radar cursor mark the info module draws (a cross hair in a ring):
// the cursor keeps half of it inside the window.
constexpr S32 CURSOR_ICON_SIZE = 31;
// Mercator metres: the longitude wraps, the latitude stops.
constexpr S32 MAX_X = 20038300;
constexpr S32 WORLD_X = 40076600;
constexpr S32 MAX_Y = 15433198;
// Snapping to a waypoint: pixels around the cursor.
constexpr F32 SNAP_PIXELS = 10.0f;
constexpr U32 NO_WAYPOINT = 0xFFFF;
constexpr U32 RADAR_NORTHUP = 2;

std::atomic<F32> s_fPixelsPerMM{0.0f};
std::atomic<F32> s_fRadarRangeInNM{0.125f};
// The boat's latitude the scale was worked out at; NaN when no position was
// known (the scale is then the equator's).
std::atomic<F32> s_fScaleLatitude{NAN};
// Degrees of latitude the boat may move before the scale is worked out
// again (a change of the scale of far less than a pixel).
constexpr F32 SCALE_LATITUDE_STEP = 0.01f;
// Left, top, right, bottom of the last window drawn: the full screen until
// the view is first drawn.
std::atomic<S32> s_aWindow[4] = {0, G_SCREEN_HEIGHT - 1, G_SCREEN_WIDTH - 1, 0};

// Cursor: the radar task's.
POINT s_ptCurrentCursorPosition{0, 0};
POINT s_ptLastSnap{0, 0};
U32 s_u32CursorWaypoint = NO_WAYPOINT;

std::atomic<F32> s_fEbl[2] = {RADAR_NO_MARK, RADAR_NO_MARK};
std::atomic<F32> s_fVrm[2] = {RADAR_NO_MARK, RADAR_NO_MARK};
const FOURCHARID s_aEblKeys[2] = {FCID("CRE1"), FCID("CRE2")};
const FOURCHARID s_aVrmKeys[2] = {FCID("CRV1"), FCID("CRV2")};

bool bValidS32(const char (&key)[5], S32* p) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchS32(FCID(key), p, &valid) && valid;
}
bool bValidFloat(const char (&key)[5], F32* p) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(FCID(key), p, &valid) && valid;
}

// The heading the picture stands on: the compass heading, else the
// course-derived one.
F32 fHeading(void) {
  F32 heading = 0.0f;
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &heading)) return heading;
  (void)H_DATABASE_bFetchFloat(FCID("IHDG"), &heading);
  return heading;
}

void vWriteS32(const char (&key)[5], S32 v, DATA_TYPE type) {
  (void)H_DATABASE_bUpdateEverythingS32(FCID(key), v, P_NORMAL, type, nullptr, DB_NO_TIMEOUT);
}

// A screen offset (pixels, y up) turned into north-aligned axes, or back
// (−angle), on a rotation context set to the angle.
POINT ptTurn(POINT offset, F32 angle) {
  GP_ROTCONTEXT rc{};
  (void)gr_ResetRotationContext(&rc);
  (void)gr_SetRotationAngle(&rc, (DOUBLE)angle);
  SINT x = 0, y = 0;
  (void)gr_PutStraightPoint(&rc, offset.x, offset.y, &x, &y);
  return POINT{x, y};
}

// The cursor's position published: Mercator metres, degrees in the chart
// datum and distance and bearing from the boat (as every cursor publishes
// them), then the waypoint it rests on and its place on the screen.
void vPublish(const POINT& cursor) {
  T_NAV_vPublishCursor(&cursor);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("ICLV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_NAV_vUpdateCursorWaypoint(s_u32CursorWaypoint);
  vWriteS32("ICPX", s_ptCurrentCursorPosition.x, D_UNKNOWN);
  vWriteS32("ICPY", s_ptCurrentCursorPosition.y, D_UNKNOWN);
}

// With the navigation overlay on the cursor rests on a waypoint near it
// (within 10 pixels ahead of its move) and stays on it until it has moved
// 10 pixels away.
void vSnap(POINT* pCursor, const POINT& boat, const POINT& centre, CURSOR_POSITION eCursor, F32 angle, F32 heading,
           bool northUp, F32 scale) {
  if (s_u32CursorWaypoint != NO_WAYPOINT) {
    if (T_NAV_fRadarDistanceBetweenPoints(&s_ptLastSnap, pCursor) * scale > SNAP_PIXELS) {
      s_u32CursorWaypoint = NO_WAYPOINT;
    } else {
      *pCursor = s_ptLastSnap;
      return;
    }
  }
  if (scale <= 0.0f) return;
  U16 direction = eCursor >= CURSOR_NORTH && eCursor <= CURSOR_NORTH_WEST ? (U16)((eCursor - CURSOR_NORTH) * 45) : 0;
  if (!northUp) direction = U_NAV_nHeadingSum(direction, (S16)lroundf(heading));
  const S32 reach = (S32)(SNAP_PIXELS / scale);
  const U16 found = T_NAV_nFindNearbyWaypoint(pCursor, reach, reach, direction);
  if (found == NO_WAYPOINT) return;
  POINT waypoint{0, 0};
  T_NAV_vCopyWaypointPoint(found, &waypoint);
  *pCursor = waypoint;
  s_ptLastSnap = waypoint;
  s_u32CursorWaypoint = found;
  POINT offset{(S32)((F32)(waypoint.x - boat.x) * scale), (S32)((F32)(waypoint.y - boat.y) * scale)};
  if (!northUp) offset = ptTurn(offset, -angle);
  s_ptCurrentCursorPosition = POINT{centre.x + offset.x, centre.y + offset.y};
}

}  // namespace

namespace {

// The boat's latitude and longitude in degrees, when both are valid.
bool bBoatDegrees(F32* pLat, F32* pLon) { return bValidFloat("ILTD", pLat) && bValidFloat("ILND", pLon); }

}  // namespace

F32 T_RADAR_fCalcPixelsPerMM(void) {
  F32 lat = 0.0f, lon = 0.0f;
  if (!bBoatDegrees(&lat, &lon)) lat = lon = 0.0f;
  F32 range = s_fRadarRangeInNM;
  if (H_DATABASE_bFetchFloat(FCID("CRRG"), &range)) s_fRadarRangeInNM = range;
  const POSITION boat{(double)lat, (double)lon};
  const POSITION north{(double)lat + (double)range / 60.0, (double)lon};
  POINT a{0, 0}, b{0, 0};
  (void)nv_DegrToMeter(&boat, &a);
  (void)nv_DegrToMeter(&north, &b);
  const F32 d = (F32)(a.y - b.y);
  return d == 0.0f ? 0.0f : RANGE_PIXELS / fabsf(d);
}

void RADAR_CURSOR_vUpdateScale(void) {
  F32 lat = 0.0f, lon = 0.0f;
  s_fScaleLatitude = bBoatDegrees(&lat, &lon) ? lat : NAN;
  s_fPixelsPerMM = T_RADAR_fCalcPixelsPerMM();
}

namespace {

// A Mercator metre spans fewer pixels the farther the boat is from the
// equator: a scale worked out before the first fix (at the equator) would
// put the cursor, the waypoints and the AIS targets half as far again from
// the boat at 48 degrees as the echoes they stand for. Worked out again once
// the boat's latitude is known, or has moved.
void vScaleForTheBoat(void) {
  F32 lat = 0.0f, lon = 0.0f;
  if (!bBoatDegrees(&lat, &lon)) return;
  const F32 used = s_fScaleLatitude;
  if (!std::isnan(used) && fabsf(used - lat) < SCALE_LATITUDE_STEP) return;
  RADAR_CURSOR_vUpdateScale();
  log_me("RADAR: scale worked out again at latitude %.2f", (double)lat);
}

}  // namespace

F32 RADAR_CURSOR_fPixelsPerMM(void) {
  vScaleForTheBoat();
  return s_fPixelsPerMM;
}

void RADAR_CURSOR_vSetWindow(const WINDOW_LOCATION& w) {
  s_aWindow[0] = w.s32ClipLeft;
  s_aWindow[1] = w.s32ClipTop;
  s_aWindow[2] = w.s32ClipRight;
  s_aWindow[3] = w.s32ClipBottom;
}

void T_RADAR_vHandleCursor(CURSOR_POSITION eCursor, S32 nCount, BOOLEAN bCursorMove) {
  S32 boatLat = 0, boatLon = 0;
  F32 ihdg = 0.0f;
  if (!RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT) || !bValidS32("ILAT", &boatLat) ||
      !bValidS32("ILON", &boatLon) || !bValidFloat("IHDG", &ihdg)) {
    if (bCursorMove) {
      log_me("RADAR: the cursor needs a radar view, a position and a heading");
      (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    }
    return;
  }
  if (eCursor == CURSOR_ILLEGAL) return;
  BOOLEAN active = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &active)) {
    if (!bCursorMove) return;
    active = FALSE;
  }
  const F32 heading = fHeading();
  const S32 left = s_aWindow[0], top = s_aWindow[1], right = s_aWindow[2], bottom = s_aWindow[3];
  const S32 yo = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW);
  const POINT centre{left + (right - left + 1) / 2, yo + (top - bottom - yo + 1) / 2};
  const POINT boat{boatLon, boatLat};
  S32 s32Dummy = 0;
  F32 f32Dummy = 0.0f;
  if (!active || !H_DATABASE_bFetchS32(FCID("ICLT"), &s32Dummy) || !H_DATABASE_bFetchS32(FCID("ICLN"), &s32Dummy) ||
      !H_DATABASE_bFetchFloat(FCID("ICHD"), &f32Dummy)) {
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICHD"), heading, P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);
    s_ptCurrentCursorPosition = centre;
    (void)U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_MASK_INFO | KEY_MASK_EXIT, KEY_DOWN, TRUE, TRUE, NOT_CURSOR_KEY,
                                   REGISTER_VIEW);
    (void)H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    s_u32CursorWaypoint = NO_WAYPOINT;
    log_me("RADAR: cursor up at the boat");
  }
  F32 angle = heading;
  if (bCursorMove) {
    const S32 s = nCount <= 1 ? 1 : 6;
    static const S32 dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const S32 dy[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    if (eCursor >= CURSOR_NORTH && eCursor <= CURSOR_NORTH_WEST) {
      s_ptCurrentCursorPosition.x += dx[eCursor - CURSOR_NORTH] * s;
      s_ptCurrentCursorPosition.y += dy[eCursor - CURSOR_NORTH] * s;
    }
    const S32 half = CURSOR_ICON_SIZE / 2;
    POINT& p = s_ptCurrentCursorPosition;
    if (p.x < left + half) p.x = left + half;
    if (p.x > right - half) p.x = right - half;
    if (p.y < yo + half) p.y = yo + half;
    if (p.y > top - half) p.y = top - half;
    (void)H_DATABASE_bFetchFloat(FCID("ICHD"), &angle);
  }
  // Metres from the boat; a scale of 0 (no usable latitude difference)
  // leaves the cursor at the boat rather than dividing by it.
  vScaleForTheBoat();
  const F32 scale = s_fPixelsPerMM;
  POINT offset{0, 0};
  if (scale > 0.0f) {
    offset = POINT{(S32)((F32)(s_ptCurrentCursorPosition.x - centre.x) / scale),
                   (S32)((F32)(s_ptCurrentCursorPosition.y - centre.y) / scale)};
  }
  U32 orientation = 1;
  (void)H_DATABASE_bFetchU32(FCID("SRRO"), &orientation);
  const bool northUp = orientation == RADAR_NORTHUP;
  if (!northUp) offset = ptTurn(offset, angle);
  S64 x = (S64)boat.x + offset.x;
  S64 y = (S64)boat.y + offset.y;
  if (x > MAX_X) x -= WORLD_X;
  if (x < -MAX_X) x += WORLD_X;
  if (y > MAX_Y) y = MAX_Y;
  if (y < -MAX_Y) y = -MAX_Y;
  POINT cursor{(S32)x, (S32)y};
  BOOLEAN snapping = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SRWO"), &snapping) && snapping) {
    vSnap(&cursor, boat, centre, eCursor, angle, heading, northUp, scale);
  } else {
    s_u32CursorWaypoint = NO_WAYPOINT;
  }
  vPublish(cursor);
  if (bCursorMove) {
    log_me("RADAR: cursor at %d,%d", (int)s_ptCurrentCursorPosition.x, (int)s_ptCurrentCursorPosition.y);
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  if (bCursorMove && nCount == 1) (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_RADAR_vHandleCheck(void) {
  BOOLEAN active = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &active) && !active) {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  F32 distance = 0.0f, bearing = 0.0f;
  (void)H_DATABASE_bFetchFloat(FCID("ICBD"), &distance);
  (void)H_DATABASE_bFetchFloat(FCID("ICBH"), &bearing);
  const F32 range = (F32)dConvertFromInternal((double)distance, D_DISTANCE, U_NAUT_MILES);
  F32 e = bearing - fHeading();
  if (e < 0.0f) e += 360.0f;
  if (e > 360.0f) e -= 360.0f;
  U32 slot = 0;
  if (s_fEbl[0] != RADAR_NO_MARK) {
    slot = 1;
    if (s_fEbl[1] != RADAR_NO_MARK) {
      log_me("RADAR: both EBL/VRM are set, none made at the cursor");
      (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      return;
    }
  }
  s_fEbl[slot] = e;
  s_fVrm[slot] = range;
  (void)H_DATABASE_bUpdateValueFloat(s_aEblKeys[slot], e, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(s_aVrmKeys[slot], range, P_NORMAL);
  log_me("RADAR: EBL/VRM %u at %.1f degrees, %.3f nm", (unsigned)slot + 1, (double)e, (double)range);
  T_RADAR_vSetupEblVrmMenus();
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void RADAR_CURSOR_vLoadMarks(void) {
  for (U32 i = 0; i < 2; ++i) {
    F32 v = RADAR_NO_MARK;
    s_fEbl[i] = H_DATABASE_bFetchFloat(s_aEblKeys[i], &v) ? v : RADAR_NO_MARK;
    v = RADAR_NO_MARK;
    s_fVrm[i] = H_DATABASE_bFetchFloat(s_aVrmKeys[i], &v) ? v : RADAR_NO_MARK;
  }
}
F32 RADAR_CURSOR_fEbl(U32 u32Slot) { return u32Slot < 2 ? s_fEbl[u32Slot].load() : RADAR_NO_MARK; }
F32 RADAR_CURSOR_fVrm(U32 u32Slot) { return u32Slot < 2 ? s_fVrm[u32Slot].load() : RADAR_NO_MARK; }
void RADAR_CURSOR_vSetMark(U32 u32Slot, F32 fEbl, F32 fVrm) {
  if (u32Slot >= 2) return;
  s_fEbl[u32Slot] = fEbl;
  s_fVrm[u32Slot] = fVrm;
}
