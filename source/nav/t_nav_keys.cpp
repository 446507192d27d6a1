// Navigation keys and chart info (see t_nav_keys.h).
#include "source/nav/t_nav_keys.h"
#include "source/nav/t_nav_menu_items.h"
#include "source/nav/t_nav_sternix_cursor.h"

#include <math.h>

#include <algorithm>

#include "source/chartengine/gr_context.h"
#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_view.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_cursor_wp.h"
#include "source/nav/t_nav_goto.h"
#include "source/nav/t_nav_mark.h"
#include "source/nav/t_nav_track.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/nav/t_nav_update.h"
#include "source/nav/t_nav_views.h"
#include "source/navcalc/u_nav.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "source/startup/startup_upcalls.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_menu.h"

// Repeats of the current cursor press used up by snaps. Zeroed on each first event (count <= 1).
S32 s_nSnapCount = 0;
// Where the last snap put the cursor. A later snap in the same press must land more than 6 pixels
// away from it.
POINT s_ptLastSnap = {0, 0};
// TRUE while the chart key set is registered. It keeps T_NAV_vCheckKeyRegistration from
// registering or unregistering twice.
BOOLEAN s_bKeysRegistered = FALSE;

namespace {

NAV_LOCAL_TEXT(Fix_Required_Text, "GPS Fix required for this operation");
NAV_LOCAL_TEXT(Nearest_Port, "Nearest Port");
NAV_LOCAL_TEXT(Nearest_Tide_Station, "Nearest Tide Station");
NAV_LOCAL_TEXT(Nearest_Current_Station, "Nearest Current Station");
NAV_LOCAL_TEXT(Nearest_Target_Vessel, "Nearest Target Vessel");

constexpr U32 CHART_KEYS = KEY_MASK_CURSOR | KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT | KEY_MASK_INFO;  // 624
// Longitudes are wrapped with these: an x beyond ±HALF_WORLD is shifted by WORLD. POLE_LIMIT is
// the largest |y| the chart cursor may reach.
constexpr S32 HALF_WORLD = 20038300;
constexpr S32 WORLD = 40076600;
constexpr S32 POLE_LIMIT = 15433198;

void vClick(BOOLEAN bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// A key that cannot be fetched reads as false, the same as a stored FALSE.
bool bTrue(FOURCHARID key) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(key, &b) && b;
}

// ------------------------------------------------------------ zoom

void vZoomRelease(U32 key) {
  (void)H_DATABASE_bUpdateValueBoolean(FCID("KZHD"), FALSE, P_NORMAL);
  // Zero means no key-down was recorded, because the press handler stores 1 in place of a 0 timer
  // reading. A release without a press only refreshes declutter.
  if (s_u32ZoomKeyDownTime == 0) {
    T_CHART_vChartDeclutterHandleZoom();
    return;
  }
  const LAYER_ID eView = U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE eSplit = U_VIEW_eCurrentSplit();
  // Chooses which scale key the release steps: SNCS by default, SNBS for bird's-eye, SNCL for the
  // left chart of a chart-plus-chart split, SNCW for a weather pane.
  FOURCHARID fcScale = FCID("SNCS");
  bool bWeather = false;
  if (eView == BIRDS_EYE_VIEW_PRIORITY ||
      (eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && eSplit == SPLIT_LEFT_WINDOW)) {
    fcScale = FCID("SNBS");
  } else if (eView == CHART_PLUS_CHART_VIEW_PRIORITY && eSplit == SPLIT_LEFT_WINDOW) {
    fcScale = FCID("SNCL");
  } else if (T_NAV_WEATHER_bIsMyWeatherCursorView(eView, eSplit)) {
    fcScale = FCID("SNCW");
    bWeather = true;
  }
  S32 scale = 0;
  bool bStep = false;
  if (H_DATABASE_bFetchS32(fcScale, &scale)) {
    if (key == KEY_MASK_ZOOM_OUT) {
      // Zoom out raises the scale up to 23 on weather and 25 elsewhere. Zoom in lowers it down to
      // 13 on weather, else to 9 with the chart card open or 8 without. Example: scale 9 with the
      // card open does not step and gives the bad click.
      if ((bWeather && scale <= 22) || (!bWeather && scale < 25)) {
        ++scale;
        bStep = true;
      }
    } else if (bWeather) {
      if (scale > 13) {
        --scale;
        bStep = true;
      }
    } else {
      const S32 lowest = U_CHART_GENERIC_bIsChartCardOpen() ? 9 : 8;
      if (scale > lowest) {
        --scale;
        bStep = true;
        // On a zoom-in step only the SNCS and SNCL panes reset their own three K… keys, to 1, 0.0
        // and 0.
        if (fcScale == FCID("SNCS")) {
          (void)H_DATABASE_bUpdateValueS32(FCID("KZMC"), 1, P_NORMAL);
          (void)H_DATABASE_bUpdateValueFloat(FCID("KSMC"), 0.0f, P_NORMAL);
          (void)H_DATABASE_bUpdateValueS32(FCID("KTMC"), 0, P_NORMAL);
        } else if (fcScale == FCID("SNCL")) {
          (void)H_DATABASE_bUpdateValueS32(FCID("KZLC"), 1, P_NORMAL);
          (void)H_DATABASE_bUpdateValueFloat(FCID("KSLC"), 0.0f, P_NORMAL);
          (void)H_DATABASE_bUpdateValueS32(FCID("KTLC"), 0, P_NORMAL);
        }
      }
    }
  }
  if (bStep) {
    (void)H_DATABASE_bUpdateValueS32(fcScale, scale, P_NORMAL);
    U32 inip = 0;
    // IARO is raised only after a real non-weather step and only when INIP reads nonzero.
    if (!bWeather && H_DATABASE_bFetchU32(FCID("INIP"), &inip) && inip != 0) {
      (void)H_DATABASE_bUpdateValueBoolean(FCID("IARO"), TRUE, P_NORMAL);
    }
  }
  // The good click means the scale changed. Zeroing the press time keeps a second release from
  // stepping again.
  vClick(bStep ? TRUE : FALSE);
  s_u32ZoomKeyDownTime = 0;
  T_CHART_vChartDeclutterHandleZoom();
}

// ------------------------------------------------------------ snapping

// The first used waypoint (the unit's own, then the networked ones) inside
// the box of width w and length l metres ahead of p in the direction
// (degrees true); 0xFFFF when none.
U16 u16FindNearbyWaypoint(POINT p, S32 angle, S32 w, S32 l, POINT* pFound) {
  // Unit direction with angle 0 along +y and 90 along +x. The sin term pairs with x and cos with
  // y.
  const double a = angle * M_PI / 180.0;
  const double sx = sin(a), sy = cos(a);
  // Held across the whole scan. Nothing in between returns early, so the unlock below is always
  // reached.
  L_MUTEX_LockWait(RES_NAV_DATA);
  U16 found = NAV_NONE_ID;
  // Tables are scanned in order and the outer loop stops at the first hit. The result is the first
  // match in table and slot order, not the nearest one.
  for (U16 t = 0; t < NAV_WAYPOINT_TABLES && found == NAV_NONE_ID; ++t) {
    const S32 n = T_NAV_TWR_nGetMaxUsedWaypointIndex(t);
    for (S32 s = 0; s < n && s < (S32)NAV_WAYPOINTS; ++s) {
      const WAYPOINT* wp = T_NAV_TWR_pGetNetworkWaypoint((U16)s, t);
      if (wp == nullptr) continue;
      const U8 st = wp->u8Status();
      if (st != WP_STATUS_PERMANENT && st != WP_STATUS_TEMPORARY && st != WP_STATUS_MOB) continue;
      double dx = (double)wp->pt.x - p.x;
      // dx is wrapped the same way as the cursor, so a waypoint just across the ±HALF_WORLD seam
      // counts as close.
      if (dx > HALF_WORLD) dx -= WORLD;
      if (dx < -HALF_WORLD) dx += WORLD;
      const double dy = (double)wp->pt.y - p.y;
      // along is the distance in the look direction, across the sideways offset. Example angle 90:
      // sx = 1, sy = 0, so along = dx and across = -dy.
      const double along = dx * sx + dy * sy;
      const double across = dx * sy - dy * sx;
      // Ahead of the cursor (not the point it rests on), within the box.
      if (along <= 0.5 || along > l || fabs(across) > w / 2.0) continue;
      found = NAV_u16MakeWaypointId(t, (U16)s);
      *pFound = wp->pt;
      break;
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  return found;
}

// ------------------------------------------------------------ cursor

void vBirdsEyeCursor(const MSG_KEY_CHANGE* pMsg, POINT boat, F32 boatHeading) {
  // Starts from the boat. The cursor's position and heading replace it only when ICAC is true and
  // all three cursor keys can be read.
  POINT p = boat;
  F32 heading = boatHeading;
  S32 clt = 0, cln = 0;
  F32 chd = 0.0f;
  const bool bActive = bTrue(FCID("ICAC")) && H_DATABASE_bFetchS32(FCID("ICLT"), &clt) &&
                       H_DATABASE_bFetchS32(FCID("ICLN"), &cln) && H_DATABASE_bFetchFloat(FCID("ICHD"), &chd);
  if (bActive) {
    p = POINT{cln, clt};
    heading = chd;
  }
  S32 ibpm = 0;
  if (!H_DATABASE_bFetchS32(FCID("IBPM"), &ibpm) || ibpm <= 0) {
    log_me("NAV: no bird's-eye scale, cursor not moved");
    vClick(FALSE);
    return;
  }
  // The step shrinks as IBPM grows and is clamped to 1..32767. Example: IBPM 1024 gives 8388608 /
  // 1024 = 8192.
  S32 step = 8388608 / ibpm;
  if (step < 1) step = 1;
  if (step > 32767) step = 32767;
  const S32 h = (S32)lround(heading);
  S32 sign = 0;
  F32 turn = 0.0f;
  switch (pMsg->cursor) {
    case CURSOR_NORTH: sign = 1; break;
    case CURSOR_NORTH_EAST: sign = 1; turn = 3.0f; break;
    case CURSOR_NORTH_WEST: sign = 1; turn = -3.0f; break;
    case CURSOR_SOUTH: sign = -1; break;
    case CURSOR_SOUTH_EAST: sign = -1; turn = 3.0f; break;
    case CURSOR_SOUTH_WEST: sign = -1; turn = -3.0f; break;
    case CURSOR_EAST: turn = 3.0f; break;
    case CURSOR_WEST: turn = -3.0f; break;
    // Any other cursor code does nothing, not even a click, while the cursor is inactive. While it
    // is active, the unchanged position and heading are published again.
    default:
      if (!bActive) return;
      break;
  }
  if (sign != 0) {
    // The fixed-point product is rounded to nearest by adding 32768 before the 16-bit shift. sign
    // selects forward or backward along the heading.
    p.x += sign * (S32)(((S64)U_NAV_nIntSin(h) * step + 32768) >> 16);
    p.y += sign * (S32)(((S64)U_NAV_nIntCos(h) * step + 32768) >> 16);
  }
  // Turns go in 3-degree steps. 357 stands for -3 and keeps the fmodf argument non-negative.
  // Example: heading 1 turned west gives 358.
  if (turn > 0.0f) heading = fmodf(heading + 3.0f, 360.0f);
  if (turn < 0.0f) heading = fmodf(heading + 357.0f, 360.0f);
  T_NAV_vMakeCursorActive();
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), p.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), p.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICHD"), heading, P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  // Only the first event of a press clicks, so held repeats stay silent.
  if (pMsg->count == 1) vClick(TRUE);
}

void vChartCursor(const MSG_KEY_CHANGE* pMsg, POINT boat, LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  const bool bWeather = T_NAV_WEATHER_bIsMyWeatherCursorView(eView, eSplit) != FALSE;
  S32 scale = 0;
  // Weather panes read IWPM and other chart panes read ICPM.
  if (!H_DATABASE_bFetchS32(bWeather ? FCID("IWPM") : FCID("ICPM"), &scale) || scale <= 0) {
    // Every step below divides by the pane's scale.
    log_me("NAV: no chart scale, cursor not moved");
    vClick(FALSE);
    return;
  }
  // Checked after the scale, so an illegal code with no scale still gives the bad click, but with
  // a scale it returns silently.
  if (pMsg->cursor == CURSOR_ILLEGAL) return;
  if (PLATFORM_bTraceFrames())
    log_me("NAV: cursor step %u received at %llu ns", (unsigned)pMsg->count,
           (unsigned long long)PLATFORM_u64MonotonicNs());
  POINT p = boat;
  S32 clt = 0, cln = 0;
  F32 chd = 0.0f;
  // When the cursor is inactive or any cursor key is unreadable, the cursor is activated at the
  // boat. ICHD is set from ICHH, or 0.0 if ICHH cannot be read.
  if (!bTrue(FCID("ICAC")) || !H_DATABASE_bFetchS32(FCID("ICLT"), &clt) || !H_DATABASE_bFetchS32(FCID("ICLN"), &cln) ||
      !H_DATABASE_bFetchFloat(FCID("ICHD"), &chd)) {
    T_NAV_vMakeCursorActive();
    F32 hold = 0.0f;
    (void)H_DATABASE_bFetchFloat(FCID("ICHH"), &hold);
    chd = hold;
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICHD"), chd, P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);
  } else {
    p = POINT{cln, clt};
  }
  // 3. Repeats held by a snap.
  S32 n = 1;
  if (pMsg->count <= 1) {
    s_nSnapCount = 0;
  } else {
    // n is the repeat count minus the repeats already used by snaps. While snapped to a waypoint,
    // repeats are swallowed until 5 build up; then one step is taken and the rest are added to
    // s_nSnapCount. Example: s_nSnapCount 3 and count 6 give n = 3 and return; count 8 gives n =
    // 5, s_nSnapCount 7, n = 1.
    n = (S32)pMsg->count - s_nSnapCount;
    if (s_nSnapCount != 0 && T_NAV_nCursorWaypoint() != NAV_NONE_ID) {
      if (n < 5) return;
      s_nSnapCount += n - 1;
      n = 1;
    }
    if (n < 1) n = 1;
  }
  // 4. Direction.
  static const S32 s_aAngle[9] = {0, 0, 45, 90, 135, 180, 225, 270, 315};
  const bool bDirection = pMsg->cursor >= CURSOR_NORTH && pMsg->cursor <= CURSOR_NORTH_WEST;
  U32 scor = 0;
  // With SCOR set (never on weather), the search direction is the key's angle plus the rounded
  // cursor heading ICHD.
  const bool bRotate = !bWeather && H_DATABASE_bFetchU32(FCID("SCOR"), &scor) && scor != 0;
  S32 angle = bDirection ? s_aAngle[pMsg->cursor] : 0;
  if (bRotate) angle = U_NAV_nHeadingSum((U16)angle, (S16)lround(chd));
  // 5.-7. Snap.
  bool bSnapped = false;
  if (bDirection) {
    // The snap box is 10 pixels wide in metres (at least 5) and w + n / scale long. Example: scale
    // 1048576 gives w = 10 and l = 10 for n = 1.
    S32 w = 10485760 / scale;
    if (w < 5) w = 5;
    const S32 l = w + n / scale;
    POINT found{0, 0};
    const U16 u16Found = u16FindNearbyWaypoint(p, angle, w, l, &found);
    bool bCounts = u16Found != NAV_NONE_ID;
    // A repeat snap counts only when the new waypoint lies more than 6 pixels, measured as
    // distance × scale / 2^20, from the last snap. This stops the cursor re-snapping to the
    // waypoint it sits on.
    if (s_nSnapCount != 0 && bCounts) {
      const double dx = (double)found.x - s_ptLastSnap.x, dy = (double)found.y - s_ptLastSnap.y;
      bCounts = sqrt(dx * dx + dy * dy) * scale / 1048576.0 > 6.0;
    }
    // A search that does not count clears the cursor waypoint.
    T_NAV_vUpdateCursorWaypoint(bCounts ? u16Found : NAV_NONE_ID);
    if (bCounts) {
      p = found;
      s_ptLastSnap = found;
      s_nSnapCount += n;
      bSnapped = true;
      if (pMsg->count <= 1) vClick(TRUE);
    }
  }
  if (!bSnapped) {
    // The step is 1 pixel on the first event and 2n − 1 on repeats; weather repeats use 6. Above
    // scale 2^20 it is at least ceil(scale / 2^20). Example: n = 3 gives 5, and scale 3145728
    // makes it at least 3.
    S32 px = n == 1 ? 1 : 2 * n - 1;
    if (bWeather && pMsg->count > 1) px = 6;
    if (scale > 1048576) px = std::max<S32>(px, (scale + 1048575) / 1048576);
    S32 dx = 0, dy = 0;
    switch (pMsg->cursor) {
      case CURSOR_NORTH: dy = px; break;
      case CURSOR_NORTH_EAST: dx = px; dy = px; break;
      case CURSOR_EAST: dx = px; break;
      case CURSOR_SOUTH_EAST: dx = px; dy = -px; break;
      case CURSOR_SOUTH: dy = -px; break;
      case CURSOR_SOUTH_WEST: dx = -px; dy = -px; break;
      case CURSOR_WEST: dx = -px; break;
      case CURSOR_NORTH_WEST: dx = -px; dy = px; break;
      default: break;
    }
    if (bRotate) {
      // In the rotated case the Q10 offset is turned by the cursor heading ICHD. Otherwise it is
      // only scaled to Q10.
      GP_ROTCONTEXT rc;
      (void)gr_ResetRotationContext(&rc);
      (void)gr_SetRotationAngle(&rc, chd);
      SINT rx = 0, ry = 0;
      (void)gr_PutStraightPoint(&rc, dx * 1024, dy * 1024, &rx, &ry);
      dx = rx;
      dy = ry;
    } else {
      dx *= 1024;
      dy *= 1024;
    }
    // Pixels in Q10 to metres: pixels × 2^20 / scale.
    S64 x = p.x + ((S64)dx * 1024) / scale;
    // Example: one pixel north at scale 1048576 gives dy = 1024 and adds 1024 × 1024 / 1048576 = 1
    // to y.
    S64 y = p.y + ((S64)dy * 1024) / scale;
    if (x > HALF_WORLD) x -= WORLD;
    if (x < -HALF_WORLD) x += WORLD;
    bool bStopped = false;
    // Past POLE_LIMIT the cursor is held at the limit and the bad click replaces the good one.
    if (y > POLE_LIMIT) {
      y = POLE_LIMIT;
      bStopped = true;
    }
    if (y < -POLE_LIMIT) {
      y = -POLE_LIMIT;
      bStopped = true;
    }
    p = POINT{(S32)x, (S32)y};
    if (bStopped) {
      vClick(FALSE);
    } else if (pMsg->count <= 1) {
      vClick(TRUE);
    }
  }
  T_NAV_vPublishCursor(&p);
  if (PLATFORM_bTraceFrames())
    log_me("NAV: cursor moved at %llu ns", (unsigned long long)PLATFORM_u64MonotonicNs());
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vCursorKey(const MSG_KEY_CHANGE* pMsg) {
  LAYER_ID eView = UNKNOWN_VIEW;
  SPLIT_WINDOW_TYPE eSplit = UNKNOWN_SPLIT;
  // Chart keys need a chart key pane and readable ILAT, ILON and IHDG; otherwise the key gives the
  // bad click. IHDC replaces the heading when it can be read.
  T_NAV_vResolveView(&eView, &eSplit);
  S32 lat = 0, lon = 0;
  F32 heading = 0.0f, hdc = 0.0f;
  if (!T_NAV_bIsChartKeyPane(eView, eSplit) || !H_DATABASE_bFetchS32(FCID("ILAT"), &lat) ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &lon) || !H_DATABASE_bFetchFloat(FCID("IHDG"), &heading)) {
    vClick(FALSE);
    return;
  }
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &hdc)) heading = hdc;
  const POINT boat{lon, lat};
  if (T_NAV_bIsMyBirdsEyeCursorView(eView, eSplit)) {
    vBirdsEyeCursor(pMsg, boat, heading);
  } else {
    vChartCursor(pMsg, boat, eView, eSplit);
  }
}

}  // namespace

// Both branches are guarded by s_bKeysRegistered, so repeated calls in the same state do nothing.
// Registration is three calls; release is one unregister of CHART_KEYS.
void T_NAV_vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  const BOOLEAN bChart = T_NAV_bIsChartKeyPane(eView, eSplit);
  if (bChart && !s_bKeysRegistered) {
    (void)U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT, KEY_CHANGE, FALSE, FALSE,
                                   NOT_CURSOR_KEY, REGISTER_VIEW);
    (void)U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_INFO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    (void)U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
    s_bKeysRegistered = TRUE;
  } else if (!bChart && s_bKeysRegistered) {
    (void)U_KEYBOARD_bUnregisterKeys(M_NAV, CHART_KEYS);
    s_bKeysRegistered = FALSE;
  }
}

const DB_TEXT_RECORD* T_NAV_pChartInfoEntries(void) {
  // Static, so the returned pointer stays valid after the call.
  static const DB_TEXT_RECORD s_aAll[4] = {Nearest_Port, Nearest_Tide_Station, Nearest_Current_Station,
                                           Nearest_Target_Vessel};
  return s_aAll;
}

void T_NAV_vHandleInfo(void) {
  // With the cursor inactive the menu is for the boat and needs a valid ILAT. The fourth entry is
  // shown only once the AIS menus are registered.
  if (!bTrue(FCID("ICAC"))) {
    S32 lat = 0;
    BOOLEAN bValid = FALSE;
    if (H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bValid) && bValid) {
      static DB_TEXT_RECORD s_aEntries[4] = {Nearest_Port, Nearest_Tide_Station, Nearest_Current_Station,
                                             Nearest_Target_Vessel};
      U_MENU_ActivateInfoMenu(T_NAV_pInfoMenuTexts()->pChartInfo, s_aEntries, T_NAV_bAISMenusRegistered() ? 4 : 3);
      vClick(TRUE);
    } else {
      T_NAV_vSetNavUIError(Fix_Required_Text);
      vClick(FALSE);
    }
    return;
  }
  S32 clt = 0, cln = 0;
  F32 ctd = 0.0f, cnd = 0.0f;
  BOOLEAN v1 = FALSE, v2 = FALSE, v3 = FALSE, v4 = FALSE;
  // With the cursor active, all four cursor keys must be valid. A track near the cursor then shows
  // its own info instead of the port menu.
  if (!H_DATABASE_bFetchS32(FCID("ICLT"), &clt, &v1) || !v1 || !H_DATABASE_bFetchS32(FCID("ICLN"), &cln, &v2) || !v2 ||
      !H_DATABASE_bFetchFloat(FCID("ICTD"), &ctd, &v3) || !v3 || !H_DATABASE_bFetchFloat(FCID("ICND"), &cnd, &v4) ||
      !v4) {
    vClick(FALSE);
    return;
  }
  const U16 u16Track = T_NAV_nNearByCursorSternix();
  if (u16Track != NAV_NONE_ID) {
    T_NAV_GROUP_vSelectedSternixInfo(u16Track, FALSE);
    vClick(TRUE);
    return;
  }
  vClick(TRUE);
  POINT pt{cln, clt};
  POSITION pos{ctd, cnd};
  T_CHART_INFO_vHandlePortInfoMenu(&pt, &pos);
}

void T_NAV_vHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return;
  // While the track memory warning is shown, any key only closes it.
  if (T_NAV_bTrackMemoryWarningShown()) {
    T_NAV_vCloseTrackMemoryWarning();
    return;
  }
  // Handlers are tried in this order, and the first that returns true takes the key.
  if (T_NAV_CONF_bHandleKeys(pMsg) || T_NAV_GROUP_bHandleKeys(pMsg) || T_NAV_EDIT_bHandleKeys(pMsg) ||
      T_NAV_INFO_bHandleKeys(pMsg)) {
    return;
  }
  if (T_NAV_bIsSnapshotPreviewShown()) {
    // While the snapshot preview is shown, only EXIT is accepted, and it closes the preview.
    if (pMsg->key == KEY_MASK_EXIT) {
      T_NAV_vUnRegisterSnapshotPreviewLayer();
      vClick(TRUE);
    } else {
      vClick(FALSE);
    }
    return;
  }
  switch (pMsg->key) {
    case KEY_MASK_EXIT:
      if (bTrue(FCID("ICAC"))) {
        T_NAV_vMakeCursorInactive();
        (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
        vClick(TRUE);
      } else {
        vClick(FALSE);
      }
      break;
    case KEY_MASK_ZOOM_IN:
    case KEY_MASK_ZOOM_OUT:
      if (pMsg->state == KEY_DOWN) {
        s_u32ZoomKeyDownTime = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
        // A 0 reading is stored as 1 because vZoomRelease reads 0 as no press.
        if (s_u32ZoomKeyDownTime == 0) s_u32ZoomKeyDownTime = 1;
        T_CHART_vChartDeclutterHandleZoom();
      } else {
        vZoomRelease(pMsg->key);
      }
      break;
    case KEY_MASK_MARK:
      T_NAV_vOnMarkedWaypoint(TRUE);
      if (bTrue(FCID("STOS"))) {
        T_NAV_GROUP_vSelectWaypointIconForMark();
      } else {
        T_NAV_vHandleMark();
      }
      break;
    case KEY_MASK_GOTO:
      T_NAV_vHandleGoTo();
      break;
    case KEY_MASK_INFO:
      if (!T_NAV_WEATHER_bIsMyWeatherCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) {
        // With a snapshot thumbnail present, a two-entry waypoint info menu is built from the
        // current texts.
        if (s_pSnapshotThumbnailPreview != nullptr) {
          // The snapshot at the cursor waypoint: its own view or the chart info.
          const NAV_INFO_MENU_TEXTS* t = T_NAV_pInfoMenuTexts();
          static DB_TEXT_RECORD s_aEntries[2];
          s_aEntries[0] = t->pChartInfo;
          s_aEntries[1] = t->pViewSnapshot;
          U_MENU_ActivateInfoMenu(t->pWaypointInfo, s_aEntries, 2);
          vClick(TRUE);
        } else {
          T_NAV_vHandleInfo();
        }
      } else {
        U32 state = 0;
        // In the point-of-sale state, INFO on a weather pane is refused.
        if (H_DATABASE_bFetchU32(FCID("CCST"), &state) && state == STATE_POINT_OF_SALE) {
          vClick(FALSE);
        } else {
          T_NAV_WEATHER_vHandleSatWxInfo();
        }
      }
      break;
    case KEY_MASK_CURSOR:
      vCursorKey(pMsg);
      break;
    default:
      vClick(FALSE);
      break;
  }
}
