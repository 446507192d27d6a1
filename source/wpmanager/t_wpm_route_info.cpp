// The route information window (the legs of a route with bearing and
// distance) and the autopilot-track information window, which shares its
// frame. The route is read live at every redraw; only the number of leg
// rows was fixed when the window opened.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "source/common/language.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/u_fonts.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_nav.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/t_info.h"
#include "source/wpmanager/t_nav_group.h"
#include "source/wpmanager/t_wpm_edit.h"

namespace {

NAV_LOCAL_TEXT(Route_Info, "Route Info");
NAV_LOCAL_TEXT(Sternix_Info, "Sternix Info");
NAV_LOCAL_TEXT(Current_Position, "Current Position");
NAV_LOCAL_TEXT(Created, "Created");
NAV_LOCAL_TEXT(Waypoints, "Waypoints");
NAV_LOCAL_TEXT(First_Point, "First Point");
NAV_LOCAL_TEXT(Closest_Position, "Closest Point-Position");
NAV_LOCAL_TEXT(Closest_BRG, "Closest Point-BRG");
NAV_LOCAL_TEXT(Closest_DIST, "Closest Point-DIST");
NAV_LOCAL_TEXT(Sternix_Points, "Sternix Points");
NAV_LOCAL_TEXT(Sternix_Length, "Sternix Length");

// Caps both the leg arrays and the point ids copied per route: a route with more than 50 points is
// shown with its first 50 points, that is 49 legs.
constexpr U16 kLegs = 50;

// State of the open route information window: the route's id, which is read again at every redraw,
// its point count and the bearing and distance of each leg. Leg i runs from point i to point i+1.
U16 s_u16CurrentGroupIDForRouteInfo = NG_NONE;
U16 s_u16ListIDsForRouteInfo[kLegs];
U16 s_u16ListCountForRouteInfo = 0;
double s_fBRGArray[kLegs];
double s_fDTGArray[kLegs];
// The first leg shown, how many legs are shown, the highlighted row among them, and how many leg
// rows fit. The fit is set by each redraw; 8 holds until the first one.
U16 s_u16FirstShowItemIndexInListForRouteInfo = 0;
U16 s_u16ShowItemsCountForRouteInfo = 0;
U16 s_u16HighlightIndexForRouteInfo = 0;
U16 s_u16MaxShowItemsForRouteInfo = 8;

POPUP_EDIT_WINDOW s_RouteInfoWindow;
POPUP_EDIT_WINDOW s_SternixInfoWindow;

// The click heard on a key press: TRUE for an accepted key, FALSE for a refused one.
void vGood(void) { NG_vClick(TRUE); }
void vBad(void) { NG_vClick(FALSE); }

COLOR C(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }
POINT P(S32 x, S32 y) { return POINT{(PIXEL)x, (PIXEL)y}; }

void vText(BITMAP* b, U32 colour, S32 x, S32 y, const FONT_DEF* f, const char* t) {
  POINT at = P(x, y);
  G_STRING_vPut(b, C(colour), &at, f, t);
}
void vTextRight(BITMAP* b, U32 colour, S32 xEnd, S32 y, const FONT_DEF* f, const char* t) {
  vText(b, colour, xEnd - (S32)G_STRING_u32GetWidth(f, t), y, f, t);
}

// An outline, a second one a pixel inside and a fill two pixels inside.
void vDoubleBox(BITMAP* b, U32 outline, U32 fill, S32 x, S32 y, S32 w, S32 h, U32 r) {
  // At 4 pixels or less the fill, 4 pixels smaller, would have no size, so nothing is drawn.
  if (w <= 4 || h <= 4) return;
  G_BOX_vDrawRounded(b, C(outline), P(x, y), (U32)w, (U32)h, r);
  G_BOX_vDrawRounded(b, C(outline), P(x + 1, y + 1), (U32)(w - 2), (U32)(h - 2), r);
  G_BOX_vDrawRoundedFilled(b, C(fill), P(x + 2, y + 2), (U32)(w - 4), (U32)(h - 4), r);
}

// The variation to take off a true bearing, when the heading unit is
// magnetic and the variation is known.
bool bVariation(double* pdVariation) {
  // Only when the heading unit is magnetic and the IMGV value can be fetched; otherwise bearings
  // stay true.
  F32 v = 0.0f;
  if (H_DATABASE_CurrentUnits(D_HEADING) != U_DEG_MAGNETIC || !H_DATABASE_bFetchFloat(FCID("IMGV"), &v)) return false;
  *pdVariation = (double)v;
  return true;
}

const WAYPOINT* pWaypoint(U16 id) {
  const WAYPOINT* w = NG_bIsWaypoint(id) ? T_NAV_TWR_pGetWaypoint(id) : nullptr;
  // Null for ids that are not waypoints, for free slots and for statuses at or above the
  // group-header status, so those points give no leg.
  return w != nullptr && w->u8Status() != WP_STATUS_FREE && w->u8Status() < WP_STATUS_GROUP_HEADER ? w : nullptr;
}

// Fills s_fBRGArray and s_fDTGArray from the route as it is now. A leg whose start point is not a
// usable waypoint keeps its old values. A missing end point gives a zero-length leg from the start
// to itself. A failed rhumb-line calculation keeps the bearing but sets the distance to 0.
void vComputeLegs(const ROUTE* r) {
  const U32 n = r->nCount() < kLegs ? r->nCount() : kLegs;
  double var = 0.0;
  const bool bMagnetic = bVariation(&var);
  for (U32 i = 0; i + 1 < n; ++i) {
    const WAYPOINT* a = pWaypoint(r->anWaypoint[i]);
    const WAYPOINT* b = pWaypoint(r->anWaypoint[i + 1]);
    if (a == nullptr) continue;
    double brg = 0.0, dist = 0.0;
    POINT pb = b != nullptr ? b->pt : a->pt;
    if (!NV_bUsable(nv_RhumbLeg(&a->pt, &pb, &brg, &dist))) dist = 0.0;
    // Takes the variation off the true bearing, wrapped into 0–360: 10 true with 15 variation
    // gives fmod(355, 360) = 355.
    if (bMagnetic) brg = fmod(brg + 360.0 - var, 360.0);
    s_fBRGArray[i] = brg;
    // The rhumb-line distance is taken as nautical miles and stored in internal units, so the
    // formatting can convert it to the user's unit.
    s_fDTGArray[i] = dConvertToInternal(dist, D_DISTANCE, U_NAUT_MILES);
  }
}

// The boat's position counts as valid only when ILAT, ILON, ILTD and ILND are all fetched and each
// comes with its validity flag set.
bool bBoatValid(void) {
  S32 lat = 0, lon = 0;
  F32 ltd = 0, lnd = 0;
  BOOLEAN v1 = FALSE, v2 = FALSE, v3 = FALSE, v4 = FALSE;
  return H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &v1) && v1 && H_DATABASE_bFetchS32(FCID("ILON"), &lon, &v2) && v2 &&
         H_DATABASE_bFetchFloat(FCID("ILTD"), &ltd, &v3) && v3 && H_DATABASE_bFetchFloat(FCID("ILND"), &lnd, &v4) && v4;
}

// Title bar, content box and footer box of the two windows; the content
// box's lower y and height.
void vFrame(BITMAP* b, const FONT_DEF* f, const POPUP_WINDOW& w, const char* pcTitle, S32* pnBoxY, S32* pnBoxH) {
  // The title bar is placed at the highest y, the content box below it, and the footer box at y0.
  const S32 x0 = w.ptAnchor.x, y0 = w.ptAnchor.y, W = w.nWidth, H = w.nHeight, h = (S32)f->u32Height;
  const S32 tb = y0 + H - h - 6;
  // The box heights follow from the font height h. With h = 14 the window is 347 high: the content
  // box starts at y0 + 60 and is 347 - 70 - 30 = 247 high.
  vDoubleBox(b, 32, 35, x0, tb, W, h + 7, 2);
  vText(b, 32, x0 + (W - (S32)G_STRING_u32GetWidth(f, pcTitle)) / 2, tb + 9, f, pcTitle);
  *pnBoxY = y0 + 3 * (h + 6);
  *pnBoxH = H - 5 * h - 30;
  vDoubleBox(b, 32, 129, x0, *pnBoxY, W, *pnBoxH, 2);
  vDoubleBox(b, 32, 35, x0, y0, W, 2 * h + 19, 2);
}

// The time, then the date 3 pixels after the end of the "Created: time" text.
void vCreatedLine(BITMAP* b, const FONT_DEF* f, S32 x, S32 y, U32 u32DateTime) {
  char acTime[INFO_STRING_SIZE] = "", acDate[INFO_STRING_SIZE] = "";
  T_INFO_vFormatTime(u32DateTime, TRUE, TRUE, acTime, acDate, nullptr);
  char acLine[96];
  snprintf(acLine, sizeof acLine, "%s: %s", Created[nCurrentLanguage()], acTime);
  vText(b, 131, x, y, f, acLine);
  vText(b, 131, x + (S32)G_STRING_u32GetWidth(f, acLine) + 3, y, f, acDate);
}

// Distance text with the unit's abbreviation.
void vDistanceText(double dInternal, char* pcOut, size_t size) {
  // The distance unit may change while formatting (a smaller unit for short distances), so the
  // abbreviation is looked up from the unit written back.
  UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DISTANCE);
  char acValue[INFO_STRING_SIZE] = "";
  T_INFO_vFormatDistance(dInternal, &unit, acValue);
  const char* u = H_DATABASE_pcUnitsString(unit, (U32)nCurrentLanguage());
  snprintf(pcOut, size, "%s%s", acValue, u != nullptr ? u : "");
}

void vBearingText(double dBearing, char* pcOut, size_t size) {
  const char* u = H_DATABASE_pcUnitsString(H_DATABASE_CurrentUnits(D_HEADING), (U32)nCurrentLanguage());
  // The bearing is shown as a whole number of degrees padded to three digits: 7.4 gives "007".
  snprintf(pcOut, size, "%03.0f%s", dBearing, u != nullptr ? u : "");
}

// Shows as many legs as remain from the first shown one, up to the rows that fit. With 12 points
// there are 11 legs; starting at leg 5 with 8 rows this gives min(6, 8) = 6.
void vShownCount(void) {
  const U16 legs = s_u16ListCountForRouteInfo > 0 ? (U16)(s_u16ListCountForRouteInfo - 1) : 0;
  const U16 left = (U16)(legs - s_u16FirstShowItemIndexInListForRouteInfo);
  s_u16ShowItemsCountForRouteInfo = left < s_u16MaxShowItemsForRouteInfo ? left : s_u16MaxShowItemsForRouteInfo;
}

// Sets up a fixed 480-wide window whose height grows with the font, with no edit fields or save,
// and makes it the manager's active popup.
void vPlaceWindow(POPUP_EDIT_WINDOW* w, POPUP_DRAW_FUNC pDraw, POPUP_KEY_FUNC pKeys, U16 u16Index) {
  const S32 h = NG_nFontHeight();
  w->parent = POPUP_WINDOW{};
  w->parent.pDrawFunc = pDraw;
  w->parent.pKeyHandleFunc = pKeys;
  w->parent.nWidth = 480;
  w->parent.nHeight = 5 * h + 277;
  // Centres the window vertically between y = 105 and y = 600. With h = 14, the height is 347 and
  // the anchor y is 74 + 105 = 179.
  w->parent.ptAnchor = P(160, (495 - w->parent.nHeight) / 2 + 105);
  w->parent.bActive = TRUE;
  w->pEditFields = nullptr;
  w->pUpdateDataFunc = nullptr;
  w->pSaveFunc = nullptr;
  w->pCancelFunc = nullptr;
  w->pData = nullptr;
  w->bDirty = FALSE;
  w->u32Index = u16Index;
  g_NG.s_pPopupWindow = &w->parent;
}

}  // namespace

// ------------------------------------------------------------ route information
U16 NG_u16RouteInfoLegs(const double** ppdBearing, const double** ppdDistance) {
  // Hands out the leg arrays of the last opened route information and returns the number of legs:
  // one fewer than the points, and 0 for an empty route.
  if (ppdBearing != nullptr) *ppdBearing = s_fBRGArray;
  if (ppdDistance != nullptr) *ppdDistance = s_fDTGArray;
  return s_u16ListCountForRouteInfo > 0 ? (U16)(s_u16ListCountForRouteInfo - 1) : 0;
}

void T_NAV_GROUP_vRouteInfo(BOOLEAN) {
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  if (!NG_bIsRoute(row)) return;
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  if (const ROUTE* r = NG_pRoute(row)) {
    s_u16CurrentGroupIDForRouteInfo = row;
    const U32 n = r->nCount() < kLegs ? r->nCount() : kLegs;
    s_u16ListCountForRouteInfo = (U16)n;
    memcpy(s_u16ListIDsForRouteInfo, r->anWaypoint, n * sizeof(U16));
    s_u16HighlightIndexForRouteInfo = 0;
    s_u16FirstShowItemIndexInListForRouteInfo = 0;
    vShownCount();
    vComputeLegs(r);
    // The name field holds 20 bytes and may not be terminated, so it is copied into a zeroed
    // buffer of 21.
    char acName[21] = "";
    memcpy(acName, r->sName, 20);
    log_me("NAV_GROUP: route info %s, %u legs", acName, (unsigned)(n > 0 ? n - 1 : 0));
  }
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  // The window is placed even when the route could not be read; the drawing then returns at once
  // because the route is missing.
  vPlaceWindow(&s_RouteInfoWindow, &T_NAV_GROUP_vRouteInfoWindowDraw, &T_NAV_GROUP_vRouteInfoHandleKeys, NG_NONE);
  vGood();
}

void T_NAV_GROUP_vRouteInfoWindowDraw(POPUP_WINDOW* pWindow, BITMAP* b) {
  const FONT_DEF* f = std_11x14_font_def_ptr.load();
  const ROUTE* r = NG_pRoute(s_u16CurrentGroupIDForRouteInfo);
  if (pWindow == nullptr || b == nullptr || f == nullptr || r == nullptr) return;
  const int lang = nCurrentLanguage();
  const S32 x0 = pWindow->ptAnchor.x, y0 = pWindow->ptAnchor.y, W = pWindow->nWidth, H = pWindow->nHeight;
  const S32 h = (S32)f->u32Height;
  char acName[21] = "";
  memcpy(acName, r->sName, 20);
  char acTitle[64];
  snprintf(acTitle, sizeof acTitle, "%s: %s", Route_Info[lang], acName);
  S32 by = 0, L = 0;
  vFrame(b, f, *pWindow, acTitle, &by, &L);
  // Rows that fit (one of them the label row).
  const S32 rows = L / (h + 6);
  // One of the rows that fit is the "Current Position" label, so one fewer leg row is shown. With
  // a 247-high box and h = 14 this gives 12 rows and 11 legs.
  s_u16MaxShowItemsForRouteInfo = (U16)(rows > 1 ? rows - 1 : 0);
  // The count shown was taken before the first drawing knew how many rows
  // fit: never more rows than fit, and the highlight on one of them.
  if (s_u16ShowItemsCountForRouteInfo > s_u16MaxShowItemsForRouteInfo) {
    s_u16ShowItemsCountForRouteInfo = s_u16MaxShowItemsForRouteInfo;
  }
  if (s_u16ShowItemsCountForRouteInfo > 0 && s_u16HighlightIndexForRouteInfo >= s_u16ShowItemsCountForRouteInfo) {
    s_u16HighlightIndexForRouteInfo = (U16)(s_u16ShowItemsCountForRouteInfo - 1);
  }
  // scroll bar
  const NG_ICONS& icons = NG_Icons();
  // The scroll-bar track length. With h = 14 and H = 347 it is 347 - 70 - 80 = 197.
  const S32 S = H - 5 * h - 80;
  if (icons.scrollDown != nullptr) G_ICON_vPut(b, icons.scrollDown, P(x0 + 6, by + 4));
  G_BOX_vDrawFilled(b, C(33), P(x0 + 6, by + 25), 21, (U32)(S > 0 ? S : 0));
  if (icons.scrollUp != nullptr) G_ICON_vPut(b, icons.scrollUp, P(x0 + 6, by + 29 + S));
  const S32 legs = s_u16ListCountForRouteInfo > 0 ? s_u16ListCountForRouteInfo - 1 : 0;
  const S32 first = s_u16FirstShowItemIndexInListForRouteInfo;
  const S32 shown = s_u16ShowItemsCountForRouteInfo;
  if (legs > 0 && shown > 0 && S > 0) {
    // The thumb's offset counts the legs after the shown ones, so the first legs put the thumb at
    // the high-y end. With 20 legs, first 0, 8 shown and a track of 100: offset 60, height 40.
    const S32 ty = by + 25 + ((legs - first - shown) * S) / legs, th = (shown * S) / legs;
    if (th > 2) {
      G_BOX_vDrawRounded(b, C(35), P(x0 + 6, ty), 21, (U32)th, 2);
      G_BOX_vDrawRoundedFilled(b, C(155), P(x0 + 7, ty + 1), 19, (U32)(th - 2), 2);
    }
  }
  // rows
  const S32 base = by + (L - rows * (h + 6)) / 2;
  const S32 count = (S32)(r->nCount() < kLegs ? r->nCount() : kLegs);
  bool bAny = false;
  for (S32 i = 0; i < rows - 1 && first + i < legs; ++i) {
    bAny = true;
    // Row 0 is drawn at the highest y, just below the label row; later legs go downward.
    const S32 line = base + (rows - 2 - i) * (h + 6);
    if (i == s_u16HighlightIndexForRouteInfo) {
      G_BOX_vDrawRounded(b, C(32), P(x0 + 34, line), (U32)(W - 40), (U32)(h + 6), 3);
      G_BOX_vDrawRounded(b, C(32), P(x0 + 35, line + 1), (U32)(W - 42), (U32)(h + 4), 3);
      G_BOX_vDrawRoundedFilled(b, C(35), P(x0 + 36, line + 2), (U32)(W - 44), (U32)(h + 2), 3);
    }
    const S32 k = first + i;
    char acWp[13] = "";
    // Names are read from the live route; a leg beyond its current point count shows an empty
    // name.
    if (k < count) (void)NG_bItemName(r->anWaypoint[k], acWp, sizeof acWp);
    vText(b, 131, x0 + 40, line + 9, f, acWp);
    bool bValues = true;
    if (i == 0) {
      // The first visible row recomputes every leg, and only while the boat's position is valid.
      // Without it that row shows no distance or bearing, while the other rows keep the stored
      // values.
      bValues = bBoatValid();
      if (bValues) vComputeLegs(r);
    }
    if (bValues && k < kLegs) {
      char acDist[48], acBrg[32];
      vDistanceText(s_fDTGArray[k], acDist, sizeof acDist);
      vBearingText(s_fBRGArray[k], acBrg, sizeof acBrg);
      vTextRight(b, 131, x0 + W - 82, line + 9, f, acDist);
      vTextRight(b, 131, x0 + W - 12, line + 9, f, acBrg);
    }
  }
  if (bAny) vText(b, 131, x0 + 40, base + (rows - 1) * (h + 6) + 9, f, Current_Position[lang]);
  // footer
  vCreatedLine(b, f, x0 + 3, y0 + 9, r->u32DateTime);
  char acCount[64];
  snprintf(acCount, sizeof acCount, "%u %s", (unsigned)r->nCount(), Waypoints[lang]);
  vText(b, 131, x0 + 3, y0 + h + 18, f, acCount);
}

// The window consumes every key: Exit closes it, and North and South move the highlight or scroll.
// Any other cursor key or key is refused with a click.
S32 T_NAV_GROUP_vRouteInfoHandleKeys(POPUP_WINDOW* pWindow, MSG_KEY_CHANGE* pMsg) {
  if (pWindow == nullptr || pMsg == nullptr) return TRUE;
  NG_LOCK lock;
  const U16 legs = s_u16ListCountForRouteInfo > 0 ? (U16)(s_u16ListCountForRouteInfo - 1) : 0;
  if (pMsg->key == KEY_MASK_EXIT) {
    g_NG.s_InputState = STATE_ITEM_LIST;
    pWindow->bActive = FALSE;
    g_NG.s_pPopupWindow = nullptr;
    vGood();
    return TRUE;
  }
  if (pMsg->key != KEY_MASK_CURSOR) return vBad(), TRUE;
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      // At the top row, North scrolls back by one leg instead; at the first leg it is refused.
      if (s_u16HighlightIndexForRouteInfo > 0) {
        --s_u16HighlightIndexForRouteInfo;
      } else if (s_u16FirstShowItemIndexInListForRouteInfo > 0) {
        --s_u16FirstShowItemIndexInListForRouteInfo;
        vShownCount();
      } else {
        return vBad(), TRUE;
      }
      vGood();
      break;
    case CURSOR_SOUTH:
      // At the last shown row, South scrolls on by one leg, as long as legs remain after the shown
      // ones.
      if (s_u16HighlightIndexForRouteInfo + 1 < s_u16ShowItemsCountForRouteInfo) {
        ++s_u16HighlightIndexForRouteInfo;
      } else if (s_u16FirstShowItemIndexInListForRouteInfo + s_u16ShowItemsCountForRouteInfo < legs) {
        ++s_u16FirstShowItemIndexInListForRouteInfo;
        vShownCount();
      } else {
        return vBad(), TRUE;
      }
      vGood();
      break;
    case CURSOR_EAST:
    case CURSOR_WEST:
      vBad();
      break;
    default:
      break;
  }
  return TRUE;
}

// ------------------------------------------------------------ autopilot-track information
void T_NAV_GROUP_vSternixInfo(BOOLEAN) {
  const U16 row = NG_u16HighlightedId();
  // Only ids whose bits under 0xCE00 equal 0x4C00, and whose low six bits are 49 or less, open the
  // window; those six bits are the index passed on.
  if ((row & 0xCE00) != 0x4C00 || (row & 0x003F) > 49) return;
  NAV_GROUP_vSelectedSternixInfo(row & 0x003F, TRUE);
}

void NAV_GROUP_vSelectedSternixInfo(U32 u32Index, BOOLEAN bInManager) {
  {
    NG_LOCK lock;
    // The closest-point values are set before the window is placed, so its first drawing can read
    // them from the header.
    if (u32Index < NAV_STERNIXS && T_NAV_pGetSternixHeader(u32Index) != nullptr) T_NAV_vSetSternixClosest(u32Index);
    vPlaceWindow(&s_SternixInfoWindow, &T_NAV_GROUP_vSternixInfoWindowDraw, &T_NAV_GROUP_vSternixInfoHandleKeys,
                 (U16)(u32Index < NAV_STERNIXS ? u32Index : NG_NONE));
    if (!bInManager) {
      // Opened from outside the manager, the closing key runs this function and leaves the dialog.
      // The current group is cleared, and the dialog mode is opened after the lock is released.
      s_SternixInfoWindow.parent.pDestoryFunc = [](POPUP_WINDOW*) { T_NAV_GROUP_vExitDialog(); };
      g_NG.s_u16CurrentGroupID = NG_NONE;
    }
  }
  if (bInManager) return vGood();
  NG_vOpenDialogMode(&T_NAV_GROUP_vSternixInfoSettingsRender, MODE_STERNIX_SETTINGS);
}

void T_NAV_GROUP_vSternixInfoWindowDraw(POPUP_WINDOW* pWindow, BITMAP* b) {
  const FONT_DEF* f = std_11x14_font_def_ptr.load();
  // Assumes the window registered by vPlaceWindow, the parent of s_SternixInfoWindow, so the index
  // placed there can be read.
  const POPUP_EDIT_WINDOW* w = reinterpret_cast<const POPUP_EDIT_WINDOW*>(pWindow);
  if (w == nullptr || b == nullptr || f == nullptr || w->u32Index >= NAV_STERNIXS) return;
  const STERNIX* s = T_NAV_pGetSternix(w->u32Index);
  if (s == nullptr || s->tHeader.nCount == 0) return;
  const STERNIX_HEADER& hd = s->tHeader;
  const int lang = nCurrentLanguage();
  const S32 x0 = pWindow->ptAnchor.x, y0 = pWindow->ptAnchor.y, W = pWindow->nWidth;
  const S32 h = (S32)f->u32Height;
  char acName[13] = "";
  memcpy(acName, hd.sName, 12);
  char acTitle[64];
  snprintf(acTitle, sizeof acTitle, "%s: %s", Sternix_Info[lang], acName);
  S32 by = 0, L = 0;
  vFrame(b, f, *pWindow, acTitle, &by, &L);
  const S32 y1 = by + L - 24;
  const char* labels[4] = {First_Point[lang], Closest_Position[lang], Closest_BRG[lang], Closest_DIST[lang]};
  // Each position takes two lines, the longitude 24 below the latitude; bearing and distance
  // follow lower down.
  const S32 ly[4] = {y1, y1 - 58, y1 - 116, y1 - 150};
  S32 wmax = 0;
  for (int i = 0; i < 4; ++i) {
    char acLabel[64];
    snprintf(acLabel, sizeof acLabel, "%s: ", labels[i]);
    vText(b, 32, x0 + 8, ly[i], f, acLabel);
    const S32 lw = (S32)G_STRING_u32GetWidth(f, acLabel);
    wmax = lw > wmax ? lw : wmax;
  }
  const S32 vx = x0 + 8 + wmax + 8;
  // The position format comes from SIPF; when it cannot be fetched, format 0 is used.
  NAV_FORMAT_ENUM fmt = (NAV_FORMAT_ENUM)0;
  {
    U32 sipf = 0;
    if (H_DATABASE_bFetchU32(FCID("SIPF"), &sipf)) fmt = (NAV_FORMAT_ENUM)sipf;
  }
  auto vPosition = [&](const POINT& pt, S32 y) {
    POSITION p{0.0, 0.0};
    char acLat[NAV_POSITION_TEXT_SIZE] = "---", acLon[NAV_POSITION_TEXT_SIZE] = "";
    if (nv_MeterToDegr(&pt, &p) == NV_SUCCESS) {
      U_NAV_vFormatPosition(D_POSITION_LAT, p.lat, acLat, fmt, (U32)lang, IPS_SPACE);
      U_NAV_vFormatPosition(D_POSITION_LON, p.lon, acLon, fmt, (U32)lang, IPS_SPACE);
    }
    vText(b, 32, vx, y, f, acLat);
    vText(b, 32, vx, y - 24, f, acLon);
  };
  vPosition(s->aTrackPoints[0], y1);
  // A closest point beyond the stored points (a header from another unit
  // or an old file) is not read: its values are shown as missing.
  const bool bClosest = hd.u32ClosestTP < hd.nCount && hd.u32ClosestTP < NAV_STERNIX_POINTS;
  if (bClosest) {
    vPosition(s->aTrackPoints[hd.u32ClosestTP], y1 - 58);
    double brg = (double)hd.u32ClosestBRG, var = 0.0;
    // Same magnetic conversion as for the legs: the stored bearing minus the variation, wrapped
    // into 0–360.
    if (bVariation(&var)) brg = fmod(brg - var + 360.0, 360.0);
    char acBrg[32], acDist[48];
    vBearingText(brg, acBrg, sizeof acBrg);
    // The closest distance is passed as already in internal units, while the total length is
    // converted from feet.
    vDistanceText((double)hd.u32ClosestDTG, acDist, sizeof acDist);
    vText(b, 131, vx, y1 - 116, f, acBrg);
    vText(b, 131, vx, y1 - 150, f, acDist);
  } else {
    vText(b, 32, vx, y1 - 58, f, "---");
    vText(b, 131, vx, y1 - 116, f, "---");
    vText(b, 131, vx, y1 - 150, f, "---");
  }
  vCreatedLine(b, f, x0 + 3, y0 + 9, hd.u32DateTime);
  char acCount[64], acLen[48], acRight[96];
  snprintf(acCount, sizeof acCount, "%u %s", (unsigned)hd.nCount, Sternix_Points[lang]);
  vText(b, 131, x0 + 3, y0 + h + 18, f, acCount);
  vDistanceText(dConvertToInternal((double)hd.u32TotalLengthFt, D_DISTANCE, U_FEET), acLen, sizeof acLen);
  snprintf(acRight, sizeof acRight, "%s %s", Sternix_Length[lang], acLen);
  vTextRight(b, 131, x0 + W - 7, y0 + h + 18, f, acRight);
}

S32 T_NAV_GROUP_vSternixInfoHandleKeys(POPUP_WINDOW* pWindow, MSG_KEY_CHANGE* pMsg) {
  if (pWindow == nullptr || pMsg == nullptr) return TRUE;
  // Exit is the only key accepted; any other is refused with a click.
  if (pMsg->key != KEY_MASK_EXIT) return vBad(), TRUE;
  NG_LOCK lock;
  g_NG.s_InputState = STATE_ITEM_LIST;
  // Run before the window is deactivated. Outside the manager this leaves the dialog set up when
  // the window opened.
  if (pWindow->pDestoryFunc != nullptr) pWindow->pDestoryFunc(pWindow);
  pWindow->bActive = FALSE;
  g_NG.s_pPopupWindow = nullptr;
  vGood();
  return TRUE;
}
