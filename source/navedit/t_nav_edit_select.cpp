// The waypoint, point and lake selection dialogs: a list with a sort row at
// its head, nine rows a page, an info box for the selected row, and the
// chosen item handed to the caller's callback.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "source/chart/u_chart_generic.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_datum.h"
#include "source/navcalc/u_nav.h"
#include "source/navedit/t_nav_edit_priv.h"
#include "source/navstore/t_nav_points_list.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/ui/u_menu_controls.h"

using namespace navedit;

namespace {

NAV_LOCAL_TEXT(Time, "Time");
NAV_LOCAL_TEXT(Distance, "Distance");
NAV_LOCAL_TEXT(Stayvos_, "Stayvos");
NAV_LOCAL_TEXT(Routes, "Routes");
NAV_LOCAL_TEXT(Sternixs, "Sternixs");
NAV_LOCAL_TEXT(Choices_A_F, "A - F");
NAV_LOCAL_TEXT(Choices_G_L, "G - L");
NAV_LOCAL_TEXT(Choices_M_R, "M - R");
NAV_LOCAL_TEXT(Choices_S_Z, "S - Z");
NAV_LOCAL_TEXT(Choices_Hi_Def, "Hi-Def");

// The position of each text is its sort value, as aSortByValues pairs them; a sort box lists only
// the first n entries, so the waypoint dialog offers three while its sort row is selected and the
// point dialog six, or seven with the last one.
const DB_TEXT_RECORD aSortByChoices[] = {NAV_EDIT_txtName,      Time,   Distance, NAV_EDIT_txtWaypoints,
                                         Stayvos_,              Routes, Sternixs};
const U32 aSortByValues[] = {0, 1, 2, 3, 4, 5, 6};
// Lake-list sort texts, four initial-letter groups and then Hi-Def; their order matches kFirst and
// kLast in T_NAV_EDIT_vGetSortedLakeLists, which index the letter groups by the sort value.
const DB_TEXT_RECORD aSortByChoicesLakeList[] = {Choices_A_F, Choices_G_L, Choices_M_R, Choices_S_Z,
                                                 Choices_Hi_Def};
const U32 aSortByValuesLakeList[] = {0, 1, 2, 3, 4};

// Rows drawn on one page; while nTop is -1 the sort row takes the first of them, leaving eight
// list rows.
constexpr S32 kPageRows = 9;
// A lake name is shown cut to 40 characters.
constexpr size_t kLakeNameShown = 40;

// The record of the select-waypoint dialog (also in lake-list mode).
struct WPT_SEL {
  // Selected row; -1 is the sort row, 0 up to nCount - 1 a list row.
  S32 nPosition;
  // First row drawn on the page, -1 while the sort row is in view.
  S32 nTop;
  // Points at the shared s_au16SortedIndexes, which holds waypoint ids, or lake record indexes in
  // lake-list mode.
  U16* au16SortedIndexes;
  U32 nCount;
  // Waypoint sort order, read from and written back to the "SNWS" database key.
  U32 eSortBy;
  // Lake-list group; it is reset to A - F at each lake-list opening and is never stored.
  U32 eSortByLakeList;
  U32 ePosFormat;
  U32 nLang;
  // Called with the chosen id by T_NAV_vSWSelect after the dialog state is reset and RES_NAV_EDIT
  // is released.
  void (*pSelect)(U32);
  DB_TEXT_RECORD pConfirmation;
};
// The record of the select-point dialog.
struct TWR_POINT_SEL {
  S32 nPosition;
  S32 nTop;
  // Points at pPointBuffer(), which vBuildPoints fills.
  ST_POINT_TYPE_INDEX* atSortedList;
  U32 nCount;
  U32 eSortBy;
  U32 ePosFormat;
  U32 nLang;
  // Called by T_NAV_vSelectTWRPoint with a pointer into atSortedList while RES_NAV_EDIT is still
  // held.
  void (*pSelect)(ST_POINT_TYPE_INDEX*);
  DB_TEXT_RECORD pConfirmation;
  // Set from the "IPNE" key at setup; when set it adds the Sternixs sort choice.
  BOOLEAN bKeelarConnected;
  BOOLEAN bInclSternixStartEnd;
  BOOLEAN bNetworked;
};

// One record per dialog, shared by the setup, render, key and select functions below; setup fills
// the fields the others read.
WPT_SEL s_WptSel{};
TWR_POINT_SEL s_TwrPointSel{};

// Overlays the reserved buffer with point entries; pMarks in the share dialogs lays its marks over
// the same bytes.
ST_POINT_TYPE_INDEX* pPointBuffer(void) { return reinterpret_cast<ST_POINT_TYPE_INDEX*>(s_aRerservedBuffer2); }

// A missing or unreadable key counts as false.
bool bTrue(FOURCHARID key) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(key, &b) && b;
}

// The waypoint list: the store fills up to 4 x 3000 ids.
void vBuildWaypoints(U32 eSortBy, BOOLEAN bNetworked) {
  U16 u16Count = 0;
  T_NAV_vGetSortedWaypoints(eSortBy, &u16Count, s_au16SortedIndexes, TRUE, bNetworked);
  // Ids past NAV_EDIT_LIST_CAPACITY are left out of the count, so loops over nCount stay inside
  // the shared list.
  s_WptSel.nCount = std::min<U32>(u16Count, NAV_EDIT_LIST_CAPACITY);
}

void vBuildPoints(void) {
  U32 u32Count = 0;
  // The store's list may hold a few more entries than the shared buffer:
  // build into a scratch list and keep what fits.
  static ST_POINT_TYPE_INDEX s_aScratch[NAV_POINTS_LIST_CAPACITY];
  T_NAV_vGetSortedPointsList(s_TwrPointSel.eSortBy, &u32Count, s_aScratch, TRUE, s_TwrPointSel.bNetworked,
                             s_TwrPointSel.bKeelarConnected, s_TwrPointSel.bInclSternixStartEnd);
  // Example: if the store returns five entries more than NAV_EDIT_LIST_CAPACITY, those last five
  // are not copied and nCount equals the capacity.
  u32Count = std::min<U32>(u32Count, NAV_EDIT_LIST_CAPACITY);
  memcpy(pPointBuffer(), s_aScratch, u32Count * sizeof(ST_POINT_TYPE_INDEX));
  s_TwrPointSel.nCount = u32Count;
}

// The lake's name cut to what the card may hold.
void vLakeName(U32 u32Index, char* pcName, size_t size) {
  const char* s = U_CHART_GENERIC_pcLakeListGetName(u32Index);
  // A missing name gives an empty string; snprintf cuts the name to size - 1 characters and ends
  // it, so a 41-byte buffer holds at most kLakeNameShown characters.
  snprintf(pcName, size, "%s", s != nullptr ? s : "");
}

// ------------------------------------------------------------ list moves
// Up and down within a list of nCount rows headed by the sort row (-1).
bool bUp(S32* pnPosition, S32* pnTop) { return bListUp(pnPosition, pnTop, -1); }
// bListUp gets -1, the sort row, as the top row; bListDown gets the row count and the page height.
bool bDown(S32* pnPosition, S32* pnTop, U32 nCount) { return bListDown(pnPosition, pnTop, (S32)nCount, kPageRows); }

// Rebuilds the list in the current mode and sort order; in waypoint mode it always includes
// networked waypoints.
void vRebuildWaypointsOrLakes(void) {
  if (s_bLakeListMode) {
    U32 n = 0;
    T_NAV_EDIT_vGetSortedLakeLists((NAV_LAKELIST_SORT_ORDER)s_WptSel.eSortByLakeList, &n, s_au16SortedIndexes);
    s_WptSel.nCount = n;
  } else {
    vBuildWaypoints(s_WptSel.eSortBy, TRUE);
  }
}

// ------------------------------------------------------------ drawing
void vDrawSelectedRow(BITMAP* pBitmap, S32 x0, S32 w, S32 y) {
  // An outline 23 pixels tall starting three above the text row, a fill one pixel inside it, and a
  // right arrow near the right edge.
  G_BOX_vDrawRounded(pBitmap, col(130), POINT{x0 + 6, y - 3}, (U32)(w - 12), 23, 2);
  G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{x0 + 7, y - 2}, (U32)(w - 14), 21, 2);
  U_MENU_vDrawArrowRight(pBitmap, POINT{x0 + w - 24, y}, 17, col(131));
}

void vDrawFrame(BITMAP* pBitmap, S32 x0, S32 w) {
  // Four nested boxes, each one pixel inside the last, from y 109 and 296 pixels tall; the
  // innermost is filled as the list background.
  G_BOX_vDrawRounded(pBitmap, col(128), POINT{x0 - 1, 109}, (U32)(w + 2), 296, 4);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{x0, 110}, (U32)w, 294, 4);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{x0 + 1, 111}, (U32)(w - 2), 292, 2);
  G_BOX_vDrawRoundedFilled(pBitmap, col(129), POINT{x0 + 2, 112}, (U32)(w - 4), 290, 2);
}

U32 u32WidestChoice(const DB_TEXT_RECORD* pChoices, U32 n, U32 nLang) {
  U32 b = 0;
  // The box is 4 pixels wider than its widest text and never narrower than 120: a widest text of
  // 90 gives 120, one of 130 gives 134.
  for (U32 i = 0; i < n; ++i) b = std::max(b, G_STRING_u32GetWidth(pFont11(), pcText(pChoices[i], nLang)));
  return std::max<U32>(b + 4, 120);
}

void vDrawSortBox(BITMAP* pBitmap, POINT at, U32 b, bool bSelected, const DB_TEXT_RECORD* pChoices,
                  const U32* pValues, U32 n, U32 u32Current, U32 nLang) {
  // A selected sort row draws the full selection-box control, width b and height 26; the current
  // value is passed as a U8.
  if (bSelected) {
    M_SELECTION_BOX_PARAMETERS p{};
    p.pSelectionList = pChoices;
    p.pSelectionValueArray = pValues;
    p.CurSelection = (U8)u32Current;
    p.numberSelections = n;
    U_MENU_vDrawControlSelectionBox(pBitmap, at, (U8)u32Current, &p, b, 26, col(128));
    return;
  }
  // Unselected, only a 122 by 27 outline with the current text centred in 120 pixels is drawn: a
  // 60-pixel text starts at at.x + 31.
  G_BOX_vDrawRounded(pBitmap, col(130), POINT{at.x, at.y - 1}, 122, 27, 2);
  const char* s = pcText(pChoices[u32Current], nLang);
  POINT t{(PIXEL)(at.x + 1 + (120 - (S32)G_STRING_u32GetWidth(pFont11(), s)) / 2), at.y + 5};
  G_STRING_vPut(pBitmap, col(131), &t, pFont11(), s);
}



void vDrawLakeRowText(BITMAP* pBitmap, U32 u32Lake, POINT at) {
  char acName[kLakeNameShown + 1];
  vLakeName(u32Lake, acName, sizeof acName);
  char acRow[kLakeNameShown + 8];
  snprintf(acRow, sizeof acRow, "%s", acName);
  const char* code = U_CHART_GENERIC_pcLakeListGetHiDefCode();
  // The hi-def code, at most two characters, is added in parentheses only outside the Hi-Def
  // group, whose rows all have it, for a hi-def lake, and when name and code lengths sum below 39:
  // a 30-character name with a two-character code gives 32 and is extended, a 38-character name
  // with a one-character code gives 39 and is not.
  if (s_WptSel.eSortByLakeList != NAV_LAKELIST_SORT_BY_HI_DEF && code != nullptr && code[0] != '\0' &&
      U_CHART_GENERIC_bLakeListIsHiDef(u32Lake) && strlen(acName) + strlen(code) < 39) {
    snprintf(acRow, sizeof acRow, "%s (%.2s)", acName, code);
  }
  G_STRING_vPut(pBitmap, col(131), &at, pFont16(), acRow);
}

}  // namespace

namespace navedit {

// Exported to the share dialogs, which draw the same sort row.
NAV_LOCAL_TEXT(NAV_EDIT_txtSort_By, "Sort By");
NAV_LOCAL_TEXT(NAV_EDIT_txtWaypoints, "Waypoints");

// Let the share dialogs measure and draw the waypoint sort choices while the arrays stay in this
// file.
U32 u32WidestSortChoice(U32 n, U32 nLang) { return u32WidestChoice(aSortByChoices, n, nLang); }
void vDrawWaypointSortBox(BITMAP* pBitmap, POINT at, U32 b, bool bSelected, U32 n, U32 u32Current, U32 nLang) {
  vDrawSortBox(pBitmap, at, b, bSelected, aSortByChoices, aSortByValues, n, u32Current, nLang);
}

// Draws the latitude and longitude of a point given in metres on the second line of the info box,
// at x 226 and 400.
void vDrawPositionLine(BITMAP* pBitmap, POINT ptMM, U32 ePosFormat, U32 nLang) {
  POSITION pos{0.0, 0.0};
  // A point that does not convert to usable degrees draws nothing.
  if (!NV_bUsable(nv_MeterToDegr(&ptMM, &pos))) return;
  U32 datum = 0;
  // The position is converted out of WGS84 only when the "SDTM" datum is stored and below
  // NO_MORE_DATUMS; otherwise it is shown in WGS84.
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &datum) && datum < NO_MORE_DATUMS)
    WGS84_2_Datum(pos.lat, pos.lon, &pos.lat, &pos.lon, (DATUM_PLANE)datum);
  char acLat[NAV_POSITION_TEXT_SIZE], acLon[NAV_POSITION_TEXT_SIZE];
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, acLat, (NAV_FORMAT_ENUM)ePosFormat, nLang, IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, acLon, (NAV_FORMAT_ENUM)ePosFormat, nLang, IPS_SPACE);
  POINT a{226, 52}, b{400, 52};
  G_STRING_vPut(pBitmap, col(131), &a, pFont16(), acLat);
  G_STRING_vPut(pBitmap, col(131), &b, pFont16(), acLon);
}

void vDrawInfoBoxFrame(BITMAP* pBitmap) {
  // A filled box at 209,7 sized 382 by 78, then two outlines one and two pixels inside it.
  G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{209, 7}, 382, 78, 6);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{210, 8}, 380, 76, 5);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{211, 9}, 378, 74, 3);
}

void vSelectWaypointRender(BITMAP* pBitmap) {
  WPT_SEL& d = s_WptSel;
  T_NAV_vDrawTitleBox(pBitmap, s_pNavEditTitle, d.nLang);
  // The frame is the "Sort By" width plus 188, centred on the 800-pixel screen, or 790 wide from x
  // 5 when that would not fit: a 62-pixel text gives w 250 and x0 275.
  const S32 W = (S32)G_STRING_u32GetWidth(pFont16(), pcText(NAV_EDIT_txtSort_By, d.nLang));
  const S32 w = W + 188 < 790 ? W + 188 : 790;
  const S32 x0 = W + 188 < 790 ? (800 - w) / 2 : 5;
  vDrawFrame(pBitmap, x0, w);
  // The up mark shows whenever the sort row is scrolled out, the down mark while rows remain below
  // the page.
  T_NAV_vDrawScrollTab(pBitmap, POINT{x0 + w - 1, 110}, d.nTop != -1 ? TRUE : FALSE,
                       d.nTop + kPageRows < (S32)d.nCount ? TRUE : FALSE);
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  for (S32 i = 0; i < kPageRows; ++i) {
    const S32 row = d.nTop + i;
    if (row >= (S32)d.nCount) break;
    // Row i of the page is drawn at y 372 - 32 i, so the ninth row sits at 116.
    const S32 y = 372 - 32 * i;
    if (row < 0) {
      POINT at{x0 + 12, y};
      G_STRING_vPut(pBitmap, col(131), &at, pFont16(), pcText(NAV_EDIT_txtSort_By, d.nLang));
      if (s_bLakeListMode) {
        const U32 b = u32WidestChoice(aSortByChoicesLakeList, 5, d.nLang);
        // Selected, the box is b wide and shifted left by b so its right edge stays 28 pixels
        // inside the frame; unselected it is 120 wide.
        vDrawSortBox(pBitmap, POINT{x0 + w - 28 - (S32)(d.nPosition < 0 ? b : 120), y - 2}, b, d.nPosition < 0,
                     aSortByChoicesLakeList, aSortByValuesLakeList, 5, d.eSortByLakeList, d.nLang);
      } else {
        const U32 b = u32WidestChoice(aSortByChoices, 3, d.nLang);
        // Selected, the box offers only Name, Time and Distance; unselected it gets all seven
        // texts so a stored order beyond the first three still finds its text.
        vDrawSortBox(pBitmap, POINT{x0 + w - 28 - (S32)(d.nPosition < 0 ? b : 120), y - 2}, b, d.nPosition < 0,
                     aSortByChoices, aSortByValues, d.nPosition < 0 ? 3 : 7, d.eSortBy, d.nLang);
      }
      continue;
    }
    if (row == d.nPosition) vDrawSelectedRow(pBitmap, x0, w, y);
    POINT at{x0 + 12, y};
    if (s_bLakeListMode) {
      vDrawLakeRowText(pBitmap, d.au16SortedIndexes[row], at);
    } else {
      // A waypoint the store does not return leaves its row blank apart from the highlight; a name
      // is cut to 12 characters.
      const WAYPOINT* p = T_NAV_TWR_pGetWaypoint(d.au16SortedIndexes[row]);
      if (p != nullptr) {
        char acName[13];
        snprintf(acName, sizeof acName, "%.12s", p->sName);
        T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, col(131), at, pFont16(), acName);
      }
    }
  }
  // The info box belongs to a selected list row only, never to the sort row.
  if (d.nPosition >= 0 && d.nPosition < (S32)d.nCount) {
    vDrawInfoBoxFrame(pBitmap);
    const U16 item = d.au16SortedIndexes[d.nPosition];
    if (s_bLakeListMode) {
      const char* info2 = U_CHART_GENERIC_pcLakeListGetInfo2(item);
      const char* info1 = U_CHART_GENERIC_pcLakeListGetInfo1(item);
      POINT a{226, 22};
      G_STRING_vPut(pBitmap, col(131), &a, pFont16(), info2 != nullptr ? info2 : "");
      // The second line shows the lake's info1 text when it has one, else its position converted
      // from degrees to metres and formatted like a waypoint's.
      if (info1 != nullptr && info1[0] != '\0') {
        POINT b{226, 52};
        G_STRING_vPut(pBitmap, col(131), &b, pFont16(), info1);
      } else {
        POSITION pos{U_CHART_GENERIC_fLakeListGetLatitude(item), U_CHART_GENERIC_fLakeListGetLongitude(item)};
        POINT mm{0, 0};
        if (NV_bUsable(nv_DegrToMeter(&pos, &mm))) vDrawPositionLine(pBitmap, mm, d.ePosFormat, d.nLang);
      }
    } else if (const WAYPOINT* p = T_NAV_TWR_pGetWaypoint(item)) {
      // A waypoint shows when it was created on the first line and where it is on the second.
      vDrawCreatedLine(pBitmap, d.nLang, p->u32DateTime, 226, 22);
      vDrawPositionLine(pBitmap, p->pt, d.ePosFormat, d.nLang);
    }
  }
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
}

void vSelectTWRPointRender(BITMAP* pBitmap) {
  TWR_POINT_SEL& d = s_TwrPointSel;
  T_NAV_vDrawTitleBox(pBitmap, s_pNavEditTitle, d.nLang);
  // The point dialog has a fixed frame 380 wide at x 210.
  const S32 x0 = 210, w = 380;
  vDrawFrame(pBitmap, x0, w);
  T_NAV_vDrawScrollTab(pBitmap, POINT{589, 110}, d.nTop != -1 ? TRUE : FALSE,
                       d.nTop + kPageRows < (S32)d.nCount ? TRUE : FALSE);
  // Without the Keelar link the last choice, Sternixs, is not offered.
  const U32 nChoices = d.bKeelarConnected ? 7 : 6;
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  for (S32 i = 0; i < kPageRows; ++i) {
    const S32 row = d.nTop + i;
    if (row >= (S32)d.nCount) break;
    const S32 y = 372 - 32 * i;
    if (row < 0) {
      const S32 t = (S32)G_STRING_u32GetWidth(pFont16(), pcText(NAV_EDIT_txtSort_By, d.nLang));
      const U32 b = u32WidestChoice(aSortByChoices, nChoices, d.nLang);
      // "Sort By" and its box are centred together in 292 pixels from x 210, with a 60-pixel gap:
      // t 60 and b 120 put the text at 266 and the box at 386.
      const S32 x = (292 - (t + (S32)b)) / 2 + 210;
      POINT at{x, y};
      G_STRING_vPut(pBitmap, col(131), &at, pFont16(), pcText(NAV_EDIT_txtSort_By, d.nLang));
      // Unlike the waypoint dialog, the same nChoices is passed whether the box is selected or
      // not.
      vDrawSortBox(pBitmap, POINT{x + t + 60, y - 2}, b, d.nPosition < 0, aSortByChoices, aSortByValues, nChoices,
                   d.eSortBy, d.nLang);
      continue;
    }
    if (row == d.nPosition) vDrawSelectedRow(pBitmap, x0, w, y);
    char acName[25];
    // The name is built from the entry into 25 bytes, with the Sternix start/end flag passed on.
    T_NAV_vGetTwrPointName(&d.atSortedList[row], acName, sizeof acName, d.bInclSternixStartEnd);
    T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, col(131), POINT{222, y}, pFont16(), acName);
  }
  if (d.nPosition >= 0 && d.nPosition < (S32)d.nCount) {
    vDrawInfoBoxFrame(pBitmap);
    U32 u32DateTime = 0;
    POINT pt{0, 0};
    // Date and position of the selected entry are fetched under RES_NAV_DATA.
    T_NAV_vGetTwrPointDateTime(&d.atSortedList[d.nPosition], &u32DateTime, &pt);
    vDrawCreatedLine(pBitmap, d.nLang, u32DateTime, 226, 22);
    vDrawPositionLine(pBitmap, pt, d.ePosFormat, d.nLang);
  }
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
}

// Returns TRUE for every cursor key, whether it moved anything or not, and FALSE for any key that
// is neither handled by bCloseOnExit nor a cursor key.
BOOLEAN bSelectWaypointKeys(MSG_KEY_CHANGE* pMsg) {
  WPT_SEL& d = s_WptSel;
  if (bCloseOnExit(pMsg)) return TRUE;
  if (pMsg->key != KEY_MASK_CURSOR) return FALSE;
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      if (bUp(&d.nPosition, &d.nTop)) {
        vMoveClick(pMsg);
      } else if (s_bLakeListMode && d.nCount > 0) {
        d.nPosition = (S32)d.nCount - 1;
        d.nTop = std::max<S32>((S32)d.nCount - kPageRows, -1);
        vMoveClick(pMsg);
      } else {
        vClick(false);
      }
      break;
    case CURSOR_SOUTH:
      if (bDown(&d.nPosition, &d.nTop, d.nCount)) {
        vMoveClick(pMsg);
      } else if (s_bLakeListMode) {
        d.nPosition = d.nTop = -1;
        vMoveClick(pMsg);
      } else {
        vClick(false);
      }
      break;
    case CURSOR_EAST:
      // East on a list row goes through the confirmation, if any, to selecting; on the sort row it
      // steps the order right.
      if (d.nPosition >= 0) {
        vConfirmOrSelect(d.pConfirmation, &T_NAV_vSWSelect, &T_NAV_vSWCancel);
        break;
      }
      if (s_bLakeListMode) {
        if (d.eSortByLakeList >= NAV_LAKELIST_SORT_BY_HI_DEF) {
          vClick(false);
          break;
        }
        ++d.eSortByLakeList;
      } else {
        // Steps Name to Time to Distance and stops there; any other stored order, such as
        // Waypoints, steps to Time.
        if (d.eSortBy == NAV_WPT_SORT_BY_DISTANCE) {
          vClick(false);
          break;
        }
        d.eSortBy = d.eSortBy == NAV_WPT_SORT_BY_TIME ? NAV_WPT_SORT_BY_DISTANCE
                    : d.eSortBy == NAV_WPT_SORT_BY_NAME ? NAV_WPT_SORT_BY_TIME
                                                        : NAV_WPT_SORT_BY_TIME;
        (void)H_DATABASE_bUpdateValueU32(FCID("SNWS"), d.eSortBy, P_NORMAL);
      }
      // The list is rebuilt in the new order and the cursor returns to the sort row, since the old
      // row index would now point at another item.
      vRebuildWaypointsOrLakes();
      d.nPosition = d.nTop = -1;
      vClick(true);
      break;
    case CURSOR_WEST:
      // West does nothing on a list row.
      if (d.nPosition >= 0) {
        vClick(false);
        break;
      }
      if (s_bLakeListMode) {
        if (d.eSortByLakeList == NAV_LAKELIST_SORT_BY_A_F) {
          vClick(false);
          break;
        }
        --d.eSortByLakeList;
      } else {
        if (d.eSortBy == NAV_WPT_SORT_BY_NAME) {
          vClick(false);
          break;
        }
        // Time steps back to Name; Distance or any other order steps to Time.
        d.eSortBy = d.eSortBy == NAV_WPT_SORT_BY_TIME ? NAV_WPT_SORT_BY_NAME : NAV_WPT_SORT_BY_TIME;
        (void)H_DATABASE_bUpdateValueU32(FCID("SNWS"), d.eSortBy, P_NORMAL);
      }
      vRebuildWaypointsOrLakes();
      d.nPosition = d.nTop = -1;
      vClick(true);
      break;
    default: break;
  }
  return TRUE;
}

BOOLEAN bSelectTwrPointKeys(MSG_KEY_CHANGE* pMsg) {
  TWR_POINT_SEL& d = s_TwrPointSel;
  if (bCloseOnExit(pMsg)) return TRUE;
  if (pMsg->key != KEY_MASK_CURSOR) return FALSE;
  // The last sort value East may reach: Sternixs with the Keelar link, else Routes.
  const U32 top = d.bKeelarConnected ? NAV_WPT_SORT_BY_STERNIXS : NAV_WPT_SORT_BY_ROUTES;
  switch (pMsg->cursor) {
    case CURSOR_NORTH: vListMoveClick(pMsg, bUp(&d.nPosition, &d.nTop)); break;
    case CURSOR_SOUTH: vListMoveClick(pMsg, bDown(&d.nPosition, &d.nTop, d.nCount)); break;
    case CURSOR_EAST:
      if (d.nPosition >= 0) {
        vConfirmOrSelect(d.pConfirmation, &T_NAV_vSelectTWRPoint, &T_NAV_vSWCancel);
        break;
      }
      if (d.eSortBy >= top) {
        vClick(false);
        break;
      }
      // Steps through every sort value, not just three as the waypoint dialog does, and stores it;
      // the cursor is already on the sort row and stays there.
      ++d.eSortBy;
      (void)H_DATABASE_bUpdateValueU32(FCID("SNWS"), d.eSortBy, P_NORMAL);
      vBuildPoints();
      vClick(true);
      break;
    case CURSOR_WEST:
      if (d.nPosition >= 0 || d.eSortBy == NAV_WPT_SORT_BY_NAME) {
        vClick(false);
        break;
      }
      --d.eSortBy;
      (void)H_DATABASE_bUpdateValueU32(FCID("SNWS"), d.eSortBy, P_NORMAL);
      vBuildPoints();
      vClick(true);
      break;
    default: break;
  }
  return TRUE;
}

// Copies the open select dialog's state; in any other state pSnap is left untouched.
void vSnapshotSelect(NAV_EDIT_SNAPSHOT* pSnap) {
  if (s_eNavEditState == NAV_EDIT_SELECT_WAYPOINT) {
    pSnap->nPosition = s_WptSel.nPosition;
    pSnap->nTop = s_WptSel.nTop;
    pSnap->nCount = s_WptSel.nCount;
    // In lake-list mode the lake group is reported in place of the waypoint order.
    pSnap->eSortBy = s_bLakeListMode ? s_WptSel.eSortByLakeList : s_WptSel.eSortBy;
    pSnap->list.assign(s_au16SortedIndexes, s_au16SortedIndexes + s_WptSel.nCount);
  } else if (s_eNavEditState == NAV_EDIT_SELECT_TWR_POINT) {
    pSnap->nPosition = s_TwrPointSel.nPosition;
    pSnap->nTop = s_TwrPointSel.nTop;
    pSnap->nCount = s_TwrPointSel.nCount;
    pSnap->eSortBy = s_TwrPointSel.eSortBy;
    // For points only each entry's index is kept, cut to 16 bits.
    for (U32 i = 0; i < s_TwrPointSel.nCount; ++i) pSnap->list.push_back((U16)pPointBuffer()[i].nIndex);
  }
}

}  // namespace navedit

// ------------------------------------------------------------ opening
BOOLEAN NAV_EDIT_bSelectWaypointSetup(void (*pSelect)(U32), DB_TEXT_RECORD pConfirmation, DB_TEXT_RECORD pTitle,
                                        BOOLEAN bDisplayNetworkedWaypoints) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  // The stored order is capped at Waypoints, and Name is used when no order is stored.
  s_bLakeListMode = FALSE;
  U32 u = 0;
  s_WptSel.eSortBy = H_DATABASE_bFetchU32(FCID("SNWS"), &u) ? std::min<U32>(u, NAV_WPT_SORT_BY_WAYPOINTS)
                                                           : NAV_WPT_SORT_BY_NAME;
  s_WptSel.au16SortedIndexes = s_au16SortedIndexes;
  vBuildWaypoints(s_WptSel.eSortBy, bDisplayNetworkedWaypoints);
  // An empty list opens nothing and returns FALSE; the cursor, callback and language fields keep
  // their values from the previous opening.
  if (s_WptSel.nCount == 0) {
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    return FALSE;
  }
  s_WptSel.nPosition = s_WptSel.nTop = -1;
  s_WptSel.ePosFormat = u32PositionFormat();
  s_WptSel.nLang = u32Language();
  s_WptSel.pSelect = pSelect;
  s_WptSel.pConfirmation = pConfirmation;
  vOpen(NAV_EDIT_SELECT_WAYPOINT, pTitle);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  return TRUE;
}

BOOLEAN NAV_EDIT_bSelectLakeListSetup(void (*pSelect)(U32), DB_TEXT_RECORD pConfirmation, DB_TEXT_RECORD pTitle) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  // A lake list always opens at the A - F group.
  s_WptSel.eSortByLakeList = NAV_LAKELIST_SORT_BY_A_F;
  s_WptSel.au16SortedIndexes = s_au16SortedIndexes;
  U32 n = 0;
  T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_BY_A_F, &n, s_au16SortedIndexes);
  // The shared list has already been overwritten here, but lake-list mode is turned on only once a
  // non-empty group is found.
  if (n == 0) {
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    return FALSE;
  }
  s_bLakeListMode = TRUE;
  s_WptSel.nCount = n;
  s_WptSel.nPosition = s_WptSel.nTop = -1;
  s_WptSel.ePosFormat = u32PositionFormat();
  s_WptSel.nLang = u32Language();
  s_WptSel.pSelect = pSelect;
  s_WptSel.pConfirmation = pConfirmation;
  vOpen(NAV_EDIT_SELECT_WAYPOINT, pTitle);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  return TRUE;
}

BOOLEAN NAV_EDIT_bSelectTWRPointSetup(void (*pSelect)(ST_POINT_TYPE_INDEX*), DB_TEXT_RECORD pConfirmation,
                                        DB_TEXT_RECORD pTitle, BOOLEAN bDisplayNetworkedpoints,
                                        BOOLEAN bIncludeSternixStartEnd) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  TWR_POINT_SEL& d = s_TwrPointSel;
  s_bLakeListMode = FALSE;
  d.bInclSternixStartEnd = bIncludeSternixStartEnd;
  d.bNetworked = bDisplayNetworkedpoints;
  d.bKeelarConnected = bTrue(FCID("IPNE")) ? TRUE : FALSE;
  U32 u = 0;
  // A stored order beyond Sternixs falls back to Name; without the Keelar link a stored Sternixs
  // falls back to Routes, the last choice then offered.
  d.eSortBy = H_DATABASE_bFetchU32(FCID("SNWS"), &u) && u <= NAV_WPT_SORT_BY_STERNIXS ? u : NAV_WPT_SORT_BY_NAME;
  if (d.bKeelarConnected) {
    T_NAV_vSetAllSternixClosest();
  } else if (d.eSortBy == NAV_WPT_SORT_BY_STERNIXS) {
    d.eSortBy = NAV_WPT_SORT_BY_ROUTES;
  }
  d.atSortedList = pPointBuffer();
  vBuildPoints();
  d.nPosition = d.nTop = -1;
  d.ePosFormat = u32PositionFormat();
  d.nLang = u32Language();
  d.pSelect = pSelect;
  d.pConfirmation = pConfirmation;
  log_me("NAV EDIT: point list, %u entries", (unsigned)d.nCount);
  // The dialog is opened even when the list is empty; the return value tells the caller whether
  // any point was found.
  vOpen(NAV_EDIT_SELECT_TWR_POINT, pTitle);
  const BOOLEAN bAny = d.nCount > 0 ? TRUE : FALSE;
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  return bAny;
}

// ------------------------------------------------------------ lakes
int T_NAV_EDIT_nCompareLakeListItemsByName(const void* pA, const void* pB) {
  // Buffers of 80 bytes compare up to 79 characters of each name, without regard to case; qsort in
  // T_NAV_EDIT_vGetSortedLakeLists uses this order.
  char a[kLakeNameShown * 2], b[kLakeNameShown * 2];
  vLakeName(*(const U16*)pA, a, sizeof a);
  vLakeName(*(const U16*)pB, b, sizeof b);
  return T_NAV_EDIT_nStrcmpIgnoreCase(a, b);
}

void T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_ORDER eSortBy, U32* pu32Count, U16* pu16List) {
  // The first and last lower-case letters of each letter group, indexed by the sort value below
  // Hi-Def.
  static const char kFirst[] = {'a', 'g', 'm', 's'}, kLast[] = {'f', 'l', 'r', 'z'};
  U32 n = 0;
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  const int records = CHART_GENERIC_nLakeListGetNumberOfRecords();
  // A list index is 16 bits wide and the buffer holds 12000: a larger group
  // is cut there.
  for (int i = 0; i < records && i <= 0xFFFF && n < NAV_EDIT_LIST_CAPACITY; ++i) {
    const char* s = U_CHART_GENERIC_pcLakeListGetName((U32)i);
    // Records without a name are left out of every group.
    if (s == nullptr || s[0] == '\0') continue;
    bool bTake = false;
    if (eSortBy == NAV_LAKELIST_SORT_BY_HI_DEF) {
      bTake = U_CHART_GENERIC_bLakeListIsHiDef((U32)i) != FALSE;
    } else if (eSortBy < NAV_LAKELIST_SORT_BY_HI_DEF) {
      const unsigned char c = (unsigned char)s[0];
      // A first byte of 0x80 or above is kept as is, so it lies above 'z' and falls in no letter
      // group; digits and signs fall in none either. Example: "Gull" gives 'g', inside g - l, the
      // second group.
      const int lower = c < 0x80 ? tolower(c) : c;
      bTake = lower >= kFirst[eSortBy] && lower <= kLast[eSortBy];
    }
    // Indexes keep their store order until qsort sorts them by name; any sort value above Hi-Def
    // takes nothing and gives an empty list.
    if (bTake) pu16List[n++] = (U16)i;
  }
  qsort(pu16List, n, sizeof(U16), &T_NAV_EDIT_nCompareLakeListItemsByName);
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
  // A null count pointer is allowed; the list is still filled.
  if (pu32Count != nullptr) *pu32Count = n;
}

void NAV_EDIT_vCopyLakeListPoint(U32 u32Index, POINT* pPoint, S32* ps32Scale) {
  // An invalid record leaves both outputs untouched.
  if (!U_CHART_GENERIC_bLakeListIsRecordValid(u32Index)) return;
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  POSITION pos{U_CHART_GENERIC_fLakeListGetLatitude(u32Index), U_CHART_GENERIC_fLakeListGetLongitude(u32Index)};
  POINT mm{0, 0};
  // The point is written only when the degrees convert to usable metres; the scale is written
  // whenever its pointer is given.
  if (pPoint != nullptr && NV_bUsable(nv_DegrToMeter(&pos, &mm))) *pPoint = mm;
  if (ps32Scale != nullptr) *ps32Scale = U_CHART_GENERIC_fLakeListGetChartScale(u32Index);
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
}

// ------------------------------------------------------------ selecting
void T_NAV_vSWSelect(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  // Nothing happens unless the select-waypoint dialog is open on a list row.
  if (s_eNavEditState != NAV_EDIT_SELECT_WAYPOINT || s_WptSel.nPosition < 0 ||
      s_WptSel.nPosition >= (S32)s_WptSel.nCount) {
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    return;
  }
  // The id and callback are read before the reset and the unlock, so the callback runs on values
  // taken under the lock and outside RES_NAV_EDIT.
  const U32 item = s_WptSel.au16SortedIndexes[s_WptSel.nPosition];
  void (*pSelect)(U32) = s_WptSel.pSelect;
  NAV_EDIT_vResetState();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  if (pSelect != nullptr) {
    pSelect(item);
  } else {
    vClick(true);
  }
}

void T_NAV_vSelectTWRPoint(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  TWR_POINT_SEL& d = s_TwrPointSel;
  if (s_eNavEditState != NAV_EDIT_SELECT_TWR_POINT || d.nPosition < 0 || d.nPosition >= (S32)d.nCount) {
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    return;
  }
  // The entry stays valid during the call: the buffer is only refilled by
  // the next opening, and this task holds RES_NAV_EDIT.
  if (d.pSelect != nullptr) {
    // The callback runs before the reset, with a pointer into the shared point buffer.
    d.pSelect(&d.atSortedList[d.nPosition]);
  } else {
    vClick(true);
  }
  NAV_EDIT_vResetState();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}
