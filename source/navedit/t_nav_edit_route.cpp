// The route selection and route information dialogs: the saved routes by
// name, one picked for the caller (with a Forward or Reverse row when the
// caller asks for a direction); and one route's waypoints with the bearing
// and length of each leg, half a row below the waypoint it starts from,
// and the boat's bearing and distance to the first waypoint.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navcalc/nv_calc.h"
#include "source/navedit/t_nav_edit_priv.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/t_info.h"
#include "source/ui/u_menu_controls.h"

using namespace navedit;

namespace {

NAV_LOCAL_TEXT(Direction, "Direction");
NAV_LOCAL_TEXT(Forward, "Forward");
NAV_LOCAL_TEXT(Reverse, "Reverse");
NAV_LOCAL_TEXT(Current_Position, "Current Position");

// Rows per page in both lists. Rows are 32 pixels apart, from y 372 down to y 116.
constexpr S32 kPageRows = 9;

// State of the route selection dialog. nPosition and nTop index au16SortedIndexes, except that -1
// is the Direction row, which exists only while bAskDirection is set. bReverse is the Direction
// row's answer, and pSelect receives the chosen slot and that answer.
struct RTE_SEL {
  S32 nPosition;
  S32 nTop;
  U16 au16SortedIndexes[NAV_ROUTES];
  U32 nCount;
  U32 nLang;
  BOOLEAN bAskDirection;
  BOOLEAN bReverse;
  void (*pSelect)(U16, BOOLEAN);
  DB_TEXT_RECORD pConfirmation;
};
RTE_SEL s_RteSel{};

// State of the route information dialog. Route is a copy taken at setup. fBRG[i] and fDTG[i] are
// the leg from waypoint i to waypoint i+1. nRteTop -1 puts the Current Position row at the top of
// the page.
struct RTE_INFO {
  S32 nRteTop;
  U32 nIndex;
  ROUTE Route;
  U32 nLang;
  UNIT_TYPE unitsBRG;
  UNIT_TYPE unitsDTG;
  double fBRG[NAV_ROUTE_POINTS];
  double fDTG[NAV_ROUTE_POINTS];
  // A leg whose waypoints are gone, or whose length cannot be had, is not
  // shown (its entries would be those of an earlier route).
  bool abLeg[NAV_ROUTE_POINTS];
};
RTE_INFO s_RteInfo{};

// A route entry's waypoint when it still exists.
const WAYPOINT* pWaypoint(U16 id) {
  // An id that is no waypoint id, a free slot, or a status at or above WP_STATUS_GROUP_HEADER all
  // give nullptr, so callers just skip the row.
  if (!NAV_bIsWaypointId(id)) return nullptr;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
  return w != nullptr && w->u8Status() != WP_STATUS_FREE && w->u8Status() < WP_STATUS_GROUP_HEADER ? w : nullptr;
}

// Clamped so that loops over anWaypoint never pass the array, whatever nCount() reports.
U32 u32RouteCount(const ROUTE& r) { return std::min<U32>(r.nCount(), NAV_ROUTE_POINTS); }

// The magnetic variation (IMGV) when bearings are shown magnetic and it
// can be read.
bool bVariation(UNIT_TYPE unitsBRG, double* pdVariation) {
  F32 v = 0.0f;
  // With true bearings, or when IMGV cannot be fetched, this returns false and the caller keeps
  // the true bearing.
  if (unitsBRG != U_DEG_MAGNETIC || !H_DATABASE_bFetchFloat(FCID("IMGV"), &v)) return false;
  *pdVariation = (double)v;
  return true;
}

// A leg's or the boat's true bearing and length (internal units); FALSE
// when the length cannot be had. The caller holds RES_NAV_DATA.
bool bLeg(const POINT& from, const POINT& to, UNIT_TYPE unitsBRG, double* pfBRG, double* pfDTG) {
  double brg = 0.0, nm = 0.0;
  // The rhumb-line result must pass NV_bUsable, otherwise the leg gets no values at all.
  if (!NV_bUsable(nv_RhumbLeg(&from, &to, &brg, &nm))) return false;
  double var = 0.0;
  // Magnetic is true minus variation, and the added 360 keeps fmod's argument positive. For
  // example, 5° true with a variation of 10 gives fmod(355, 360) = 355°.
  if (bVariation(unitsBRG, &var)) brg = fmod(brg + 360.0 - var, 360.0);
  // Kept with float precision, as the store keeps its bearings.
  *pfBRG = (double)(float)brg;
  *pfDTG = dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
  return true;
}

// Runs once at setup, so the leg values stay as they were when the dialog opened. RES_NAV_DATA is
// held because pWaypoint reads the waypoint store.
void vComputeLegs(void) {
  RTE_INFO& d = s_RteInfo;
  const U32 n = u32RouteCount(d.Route);
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  // Every flag is cleared first, so that slots past this route's last leg are never drawn.
  for (U32 i = 0; i < NAV_ROUTE_POINTS; ++i) d.abLeg[i] = false;
  // The loop is written as i + 1 < n rather than i < n - 1, so that an empty route (n == 0) cannot
  // wrap the unsigned bound.
  for (U32 i = 0; i + 1 < n; ++i) {
    const WAYPOINT* a = pWaypoint(d.Route.anWaypoint[i]);
    const WAYPOINT* b = pWaypoint(d.Route.anWaypoint[i + 1]);
    if (a == nullptr || b == nullptr) continue;
    d.abLeg[i] = bLeg(a->pt, b->pt, d.unitsBRG, &d.fBRG[i], &d.fDTG[i]);
  }
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
}

// ------------------------------------------------------------ drawing

void vDrawRight(BITMAP* pBitmap, const char* s, S32 xEnd, S32 y) {
  // Right-aligned: the text starts at its own width to the left of xEnd.
  POINT at{(PIXEL)(xEnd - (S32)G_STRING_u32GetWidth(pFont16(), s)), y};
  G_STRING_vPut(pBitmap, col(131), &at, pFont16(), s);
}

// A leg's two values, half a row below the row's label.
void vDrawLegValues(BITMAP* pBitmap, double fBRG, double fDTG, S32 y) {
  // The distance is right-aligned at x 515 and the bearing at x 585. Both sit 16 pixels, half of
  // the 32-pixel row pitch, below y.
  const RTE_INFO& d = s_RteInfo;
  char acValue[INFO_STRING_SIZE] = "", acText[INFO_STRING_SIZE + 16];
  UNIT_TYPE unit = d.unitsDTG;
  // The unit is passed by address and its suffix is fetched after the call, so the suffix matches
  // the unit the formatter leaves in it.
  T_INFO_vFormatDistance(fDTG, &unit, acValue);
  const char* pcUnit = H_DATABASE_pcUnitsString(unit, d.nLang);
  snprintf(acText, sizeof acText, "%s%s", acValue, pcUnit != nullptr ? pcUnit : "");
  vDrawRight(pBitmap, acText, 515, y - 16);
  const char* pcBrgUnit = H_DATABASE_pcUnitsString(d.unitsBRG, d.nLang);
  // "%03.0f" rounds and zero-pads to three digits, so 7.4 prints as "007".
  snprintf(acText, sizeof acText, "%03.0f%s", fBRG, pcBrgUnit != nullptr ? pcBrgUnit : "");
  vDrawRight(pBitmap, acText, 585, y - 16);
}

// The boat's position from ILAT and ILON. It returns false unless all four fields are fetched and
// each one's validity flag is set.
bool bBoat(POINT* pPoint) {
  S32 lat = 0, lon = 0;
  F32 ltd = 0, lnd = 0;
  BOOLEAN v1 = FALSE, v2 = FALSE, v3 = FALSE, v4 = FALSE;
  if (!(H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &v1) && v1 && H_DATABASE_bFetchS32(FCID("ILON"), &lon, &v2) && v2 &&
        H_DATABASE_bFetchFloat(FCID("ILTD"), &ltd, &v3) && v3 && H_DATABASE_bFetchFloat(FCID("ILND"), &lnd, &v4) &&
        v4))
    return false;
  *pPoint = POINT{lon, lat};
  return true;
}

}  // namespace

namespace navedit {

// Shared by both dialogs: the frame, the created line and the waypoint count of r.
void vDrawRouteInfoBox(BITMAP* pBitmap, const ROUTE& r, U32 nLang) {
  vDrawInfoBoxFrame(pBitmap);
  vDrawCreatedLine(pBitmap, nLang, r.u32DateTime, 230, 22);
  char acLine[48];
  snprintf(acLine, sizeof acLine, "%d %s", (int)r.nCount(), pcText(NAV_EDIT_txtWaypoints, nLang));
  POINT at{230, 52};
  G_STRING_vPut(pBitmap, col(131), &at, pFont16(), acLine);
}

void vSelectRouteRender(BITMAP* pBitmap) {
  const RTE_SEL& d = s_RteSel;
  T_NAV_vDrawTitleBox(pBitmap, s_pNavEditTitle, d.nLang);
  G_BOX_vDrawRounded(pBitmap, col(128), POINT{263, 109}, 274, 296, 4);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{264, 110}, 272, 294, 4);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{265, 111}, 270, 292, 2);
  G_BOX_vDrawRoundedFilled(pBitmap, col(129), POINT{266, 112}, 268, 290, 2);
  // With a Direction row the list starts at -1, so the up tab shows while the page top is above
  // that row.
  const S32 lowest = d.bAskDirection ? -1 : 0;
  T_NAV_vDrawScrollTab(pBitmap, POINT{535, 110}, d.nTop > lowest ? TRUE : FALSE,
                       d.nTop + kPageRows < (S32)d.nCount ? TRUE : FALSE);
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  // The y axis grows upward, so row i is drawn at 372 - 32 * i (i = 8 gives 116). With nTop = -1 a
  // page holds the Direction row and eight routes.
  for (S32 i = 0; i < kPageRows && d.nTop + i < (S32)d.nCount; ++i) {
    const S32 row = d.nTop + i, y = 372 - 32 * i;
    if (row < 0) {
      POINT at{276, y};
      G_STRING_vPut(pBitmap, col(131), &at, pFont16(), pcText(Direction, d.nLang));
      static const DB_TEXT_RECORD aChoices[] = {Forward, Reverse};
      static const U32 aValues[] = {0, 1};
      // While the cursor is on the Direction row, the live selection control is drawn. Otherwise a
      // plain box shows the current choice.
      if (d.nPosition < 0) {
        M_SELECTION_BOX_PARAMETERS p{};
        p.pSelectionList = aChoices;
        p.pSelectionValueArray = aValues;
        p.CurSelection = d.bReverse ? 1 : 0;
        p.numberSelections = 2;
        U_MENU_vDrawControlSelectionBox(pBitmap, POINT{399, y - 2}, p.CurSelection, &p, 110, 26, col(64));
      } else {
        G_BOX_vDrawRounded(pBitmap, col(130), POINT{399, y - 3}, 111, 21, 2);
        const char* s = pcText(d.bReverse ? Reverse : Forward, d.nLang);
        const FONT_DEF* f = pFont11();
        // The text is centred in the 110-pixel box. For example, a text 50 pixels wide starts at
        // 400 + 30 = 430.
        POINT t{(PIXEL)(400 + (110 - (S32)G_STRING_u32GetWidth(f, s)) / 2),
                (PIXEL)(y - 3 + 11 + (S32)f->u32Descender - (S32)f->u32Height / 2)};
        G_STRING_vPut(pBitmap, col(131), &t, f, s);
      }
      continue;
    }
    if (row == d.nPosition) {
      G_BOX_vDrawRounded(pBitmap, col(130), POINT{270, y - 3}, 260, 23, 2);
      G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{271, y - 2}, 258, 21, 2);
      U_MENU_vDrawArrowRight(pBitmap, POINT{512, y}, 17, col(131));
    }
    // Routes are looked up by slot on every frame, under RES_NAV_DATA. A slot that has gone leaves
    // its row blank.
    const ROUTE* r = T_NAV_pGetRoute(d.au16SortedIndexes[row]);
    if (r == nullptr) continue;
    char acName[21];
    snprintf(acName, sizeof acName, "%.20s", r->sName);
    T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, col(131), POINT{276, y}, pFont16(), acName);
  }
  // The info box appears only for a route row, never for the Direction row.
  if (d.nPosition >= 0 && d.nPosition < (S32)d.nCount) {
    if (const ROUTE* r = T_NAV_pGetRoute(d.au16SortedIndexes[d.nPosition])) vDrawRouteInfoBox(pBitmap, *r, d.nLang);
  }
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
}

BOOLEAN bSelectRouteKeys(MSG_KEY_CHANGE* pMsg) {
  RTE_SEL& d = s_RteSel;
  if (bCloseOnExit(pMsg)) return TRUE;
  // Keys other than cursor keys return FALSE, so another handler can take them.
  if (pMsg->key != KEY_MASK_CURSOR) return FALSE;
  const S32 lowest = d.bAskDirection ? -1 : 0;
  switch (pMsg->cursor) {
    // bListUp is given lowest as its floor, so moving up can land on the Direction row when that
    // row exists.
    case CURSOR_NORTH: vListMoveClick(pMsg, bListUp(&d.nPosition, &d.nTop, lowest)); break;
    case CURSOR_SOUTH: vListMoveClick(pMsg, bListDown(&d.nPosition, &d.nTop, (S32)d.nCount, kPageRows)); break;
    case CURSOR_EAST:
      // East on the Direction row sets Reverse. The click is positive only when the value actually
      // changed.
      if (d.nPosition < 0) {
        vClick(!d.bReverse);
        d.bReverse = TRUE;
        break;
      }
      // East on a route row goes through the confirmation text, if any, to T_NAV_vSRSelect or
      // T_NAV_vSRCancel.
      vConfirmOrSelect(d.pConfirmation, &T_NAV_vSRSelect, &T_NAV_vSRCancel);
      break;
    case CURSOR_WEST:
      // West only changes the Direction row from Reverse back to Forward. In every other case it
      // is refused with a negative click.
      if (d.nPosition < 0 && d.bReverse) {
        d.bReverse = FALSE;
        vClick(true);
      } else {
        vClick(false);
      }
      break;
    default: break;
  }
  return TRUE;
}

void vRouteInfoRender(BITMAP* pBitmap) {
  const RTE_INFO& d = s_RteInfo;
  char acTitle[100];
  snprintf(acTitle, sizeof acTitle, "%s: %.20s", pcText(s_pNavEditTitle, d.nLang), d.Route.sName);
  T_NAV_vDrawTitleBoxString(pBitmap, acTitle);
  G_BOX_vDrawRounded(pBitmap, col(128), POINT{209, 109}, 382, 295, 4);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{210, 110}, 380, 293, 4);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{211, 111}, 378, 291, 2);
  G_BOX_vDrawRoundedFilled(pBitmap, col(129), POINT{212, 112}, 376, 289, 2);
  const S32 n = (S32)u32RouteCount(d.Route);
  // The up tab shows until the Current Position row (-1) is at the top of the page.
  T_NAV_vDrawScrollTab(pBitmap, POINT{589, 110}, d.nRteTop != -1 ? TRUE : FALSE,
                       d.nRteTop + kPageRows < n ? TRUE : FALSE);
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  for (S32 r = 0; r < kPageRows && d.nRteTop + r < n; ++r) {
    const S32 e = d.nRteTop + r, y = 372 - 32 * r;
    POINT at{216, y};
    // The negative row is the Current Position row. Unlike the legs, it is computed on every frame
    // from the live position.
    if (e < 0) {
      G_STRING_vPut(pBitmap, col(131), &at, pFont16(), pcText(Current_Position, d.nLang));
      POINT boat{0, 0};
      const WAYPOINT* first = n > 0 ? pWaypoint(d.Route.anWaypoint[0]) : nullptr;
      double fBRG = 0.0, fDTG = 0.0;
      if (first != nullptr && bBoat(&boat) && bLeg(boat, first->pt, d.unitsBRG, &fBRG, &fDTG))
        vDrawLegValues(pBitmap, fBRG, fDTG, y);
      continue;
    }
    // A waypoint that no longer exists leaves its name blank, but its row is still drawn.
    if (const WAYPOINT* w = pWaypoint(d.Route.anWaypoint[e])) {
      char acName[13];
      snprintf(acName, sizeof acName, "%.12s", w->sName);
      T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, col(131), at, pFont16(), acName);
    }
    // The last waypoint starts no leg. On the ninth page row (y 116), y - 16 would fall at 100,
    // below the list box that starts at 112.
    if (r < kPageRows - 1 && e + 1 < n && d.abLeg[e]) vDrawLegValues(pBitmap, d.fBRG[e], d.fDTG[e], y);
  }
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
  vDrawRouteInfoBox(pBitmap, d.Route, d.nLang);
}

// The route information dialog only scrolls. It has no cursor row, so East and West are always
// refused.
BOOLEAN bRouteInfoKeys(MSG_KEY_CHANGE* pMsg) {
  RTE_INFO& d = s_RteInfo;
  if (bCloseOnExit(pMsg)) return TRUE;
  if (pMsg->key != KEY_MASK_CURSOR) return FALSE;
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      if (d.nRteTop == -1) {
        vClick(false);
        break;
      }
      --d.nRteTop;
      vMoveClick(pMsg);
      break;
    case CURSOR_SOUTH:
      // Scrolling stops once the last waypoint is on the page. With 12 waypoints, nRteTop stops at
      // 3 and the page shows rows 3 to 11.
      if (d.nRteTop + kPageRows >= (S32)u32RouteCount(d.Route)) {
        vClick(false);
        break;
      }
      ++d.nRteTop;
      vMoveClick(pMsg);
      break;
    case CURSOR_EAST:
    case CURSOR_WEST: vClick(false); break;
    default: break;
  }
  return TRUE;
}

// Copies the open dialog's state into pSnap. For the selection dialog, the bDirty field carries
// bReverse.
void vSnapshotRoute(NAV_EDIT_SNAPSHOT* pSnap) {
  if (s_eNavEditState == NAV_EDIT_SELECT_ROUTE) {
    pSnap->nPosition = s_RteSel.nPosition;
    pSnap->nTop = s_RteSel.nTop;
    pSnap->nCount = s_RteSel.nCount;
    pSnap->bDirty = s_RteSel.bReverse;
    pSnap->list.assign(s_RteSel.au16SortedIndexes, s_RteSel.au16SortedIndexes + s_RteSel.nCount);
  } else if (s_eNavEditState == NAV_EDIT_ROUTE_INFO) {
    const RTE_INFO& d = s_RteInfo;
    pSnap->nTop = d.nRteTop;
    pSnap->nCount = u32RouteCount(d.Route);
    for (U32 i = 0; i + 1 < pSnap->nCount; ++i) {
      // Legs that are not shown are recorded as NAN, so the bearing and distance arrays keep one
      // entry per leg.
      pSnap->legBearings.push_back(d.abLeg[i] ? d.fBRG[i] : NAN);
      pSnap->legDistances.push_back(d.abLeg[i] ? d.fDTG[i] : NAN);
    }
  }
}

}  // namespace navedit

BOOLEAN T_NAV_EDIT_bSelectRouteSetup(BOOLEAN bAskDirection, void (*pSelect)(U16, BOOLEAN),
                                     DB_TEXT_RECORD pConfirmation, DB_TEXT_RECORD pTitle) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  RTE_SEL& d = s_RteSel;
  U16 u16Count = 0;
  // Fills au16SortedIndexes with the slots of the saved routes and reports how many there are.
  T_NAV_vGetRoutes(&u16Count, d.au16SortedIndexes);
  d.nCount = std::min<U32>(u16Count, NAV_ROUTES);
  // With no routes, nothing is opened and FALSE tells the caller so.
  if (d.nCount == 0) {
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    return FALSE;
  }
  d.bAskDirection = bAskDirection;
  d.bReverse = FALSE;
  // When a direction is asked for, both the cursor and the page start on the Direction row.
  d.nPosition = d.nTop = bAskDirection ? -1 : 0;
  d.pSelect = pSelect;
  d.pConfirmation = pConfirmation;
  d.nLang = u32Language();
  log_me("NAV EDIT: route list, %u routes", (unsigned)d.nCount);
  vOpen(NAV_EDIT_SELECT_ROUTE, pTitle);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  return TRUE;
}

void T_NAV_vSRSelect(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  RTE_SEL& d = s_RteSel;
  // Does nothing unless the selection dialog is still open and a route row, not the Direction row,
  // is selected.
  if (s_eNavEditState != NAV_EDIT_SELECT_ROUTE || d.nPosition < 0 || d.nPosition >= (S32)d.nCount) {
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    return;
  }
  // The slot, direction and callback are read before the state is reset and the lock released. The
  // callback then runs without RES_NAV_EDIT held.
  const U16 slot = d.au16SortedIndexes[d.nPosition];
  const BOOLEAN bReverse = d.bReverse;
  void (*pSelect)(U16, BOOLEAN) = d.pSelect;
  NAV_EDIT_vResetState();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  log_me("NAV EDIT: route %u chosen%s", (unsigned)slot, bReverse ? ", reversed" : "");
  if (pSelect != nullptr) {
    pSelect(slot, bReverse);
  } else {
    // With no callback, the choice only ends the dialog with a positive click.
    vClick(true);
  }
}

void T_NAV_vSRCancel(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  // The dialog is reset only if it is still the selection dialog. The click is given in either
  // case.
  if (s_eNavEditState == NAV_EDIT_SELECT_ROUTE) NAV_EDIT_vResetState();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  vClick(true);
}

void T_NAV_EDIT_vRouteInfoSetup(U32 nIndex, DB_TEXT_RECORD pTitle) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  RTE_INFO& d = s_RteInfo;
  // Opens with the Current Position row at the top.
  d.nRteTop = -1;
  d.nIndex = nIndex;
  d.nLang = u32Language();
  // Cleared first, so an index of NAV_ROUTES or more shows an empty route.
  d.Route = ROUTE{};
  if (nIndex < NAV_ROUTES) T_NAV_TWR_vCopyRoute((U16)nIndex, &d.Route);
  // Units are read once, and the bearings computed next by vComputeLegs use this bearing unit.
  d.unitsBRG = H_DATABASE_CurrentUnits(D_HEADING);
  d.unitsDTG = H_DATABASE_CurrentUnits(D_DISTANCE);
  vComputeLegs();
  log_me("NAV EDIT: route %u information, %u waypoints", (unsigned)nIndex, (unsigned)u32RouteCount(d.Route));
  vOpen(NAV_EDIT_ROUTE_INFO, pTitle);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}
