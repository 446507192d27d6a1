// The route editor: a full-screen dialog over one saved route's name, its
// waypoints (appended from the list of all waypoints, then moved up, down
// or deleted through a small menu) and, with the unit link, its share
// mark. Saving stores the route and tells the unit link.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navedit/t_nav_edit_priv.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/ui/u_menu_controls.h"

using namespace navedit;

namespace {

NAV_LOCAL_TEXT(All, "All");
NAV_LOCAL_TEXT(In_Route, "In Route");
NAV_LOCAL_TEXT(Up, "Up");
NAV_LOCAL_TEXT(Down, "Down");
NAV_LOCAL_TEXT(Delete, "Delete");
NAV_LOCAL_TEXT(Shared, "Shared");
NAV_LOCAL_TEXT(Yes, "Yes");
NAV_LOCAL_TEXT(No, "No");
NAV_LOCAL_TEXT(SaveText, "Save");
NAV_LOCAL_TEXT(Discard_Incomplete_Route, "Discard Incomplete Route?");
NAV_LOCAL_TEXT(Cant_Save_Incomplete_Route, "Can't Save Incomplete Route");

// Focus positions of the route editor. MENU_UP to MENU_DEL must stay consecutive, because
// vEditRouteRender tests that range to decide whether the menu is open.
enum RTE_EDIT_STATE : U32 {
  RTE_EDIT_NONE = 0,
  RTE_EDIT_NAME = 1,
  RTE_EDIT_NAME_VALUE = 2,
  RTE_EDIT_WPTS = 3,
  RTE_EDIT_WPTS_ALL = 4,
  RTE_EDIT_WPTS_RTE = 5,
  RTE_EDIT_MENU_UP = 6,
  RTE_EDIT_MENU_DOWN = 7,
  RTE_EDIT_MENU_DEL = 8,
  RTE_EDIT_SAVE = 9,
  RTE_EDIT_SHARE = 10,
  RTE_EDIT_SHARE_VALUE = 11,
};

constexpr S32 kNameLast = 18;  // the last of the name's 19 characters
constexpr S32 kPageRows = 9;

// Editor state. nPosition and nTop belong to the All list, and while the name is edited nPosition
// is the character index. nRtePosition and nRteTop belong to the In Route list. au16SortedIndexes
// points at the shared s_au16SortedIndexes. bDirty is set by every change to Route.
struct RTE_EDIT {
  S32 nPosition;
  S32 nTop;
  U16* au16SortedIndexes;
  RTE_EDIT_STATE eState;
  U32 nCount;
  U32 eSortBy;
  S32 nRtePosition;
  S32 nRteTop;
  U32 nIndex;
  ROUTE Route;
  U32 nLang;
  void (*pSave)(U32);
  void (*pCancel)(U32);
  BOOLEAN bDirty;
};
RTE_EDIT s_RteEdit{};

// Route length clamped to anWaypoint's size, used for every loop and index over the route's
// waypoints.
S32 nRouteCount(void) { return (S32)std::min<U32>(s_RteEdit.Route.nCount(), NAV_ROUTE_POINTS); }

// The Shared row exists only while SNLF is fetched and TRUE. It is asked again on each move and
// draw, so the row can appear or vanish while the editor is open.
bool bLink(void) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SNLF"), &b) && b;
}

void vListsHome(void) {
  RTE_EDIT& e = s_RteEdit;
  // Both lists go back to their first row.
  e.nPosition = e.nTop = e.nRtePosition = e.nRteTop = 0;
}

// ------------------------------------------------------------ name
bool bNameKey(CURSOR_POSITION c) {
  // Name editing works on Route.sName in place, with nPosition as the cursor.
  RTE_EDIT& e = s_RteEdit;
  char* s = e.Route.sName;
  switch (c) {
    case CURSOR_NORTH:
    case CURSOR_SOUTH: {
      char& ch = s[e.nPosition];
      // Changing the character at the terminator lengthens the name by one, so a new terminator is
      // written after it when there is room.
      const bool bEnd = ch == '\0';
      ch = c == CURSOR_NORTH ? T_NAV_cNextCharInAlphabet(e.nLang, ch) : T_NAV_cPrevCharInAlphabet(e.nLang, ch);
      if (bEnd && e.nPosition + 1 < (S32)sizeof e.Route.sName) s[e.nPosition + 1] = '\0';
      e.bDirty = TRUE;
      return true;
    }
    case CURSOR_EAST:
      // East past the last character (index 18) leaves the name and moves the focus to Save.
      if (e.nPosition + 1 > kNameLast) {
        e.eState = RTE_EDIT_SAVE;
        e.nPosition = 0;
        return true;
      }
      ++e.nPosition;
      // Moving onto the terminator appends a space. For example, "AB" with the cursor at 1 becomes
      // "AB " with the cursor at 2.
      if (s[e.nPosition] == '\0') {
        s[e.nPosition] = ' ';
        s[e.nPosition + 1] = '\0';
      }
      return true;
    case CURSOR_WEST:
      // A trailing space the cursor leaves is dropped again, so walking back does not leave blanks
      // at the end of the name.
      if (s[e.nPosition] == ' ' && s[e.nPosition + 1] == '\0') s[e.nPosition] = '\0';
      // West on the first character returns to the Name row.
      if (e.nPosition == 0) {
        e.eState = RTE_EDIT_NAME;
      } else {
        --e.nPosition;
      }
      return true;
    default: return false;
  }
}

// ------------------------------------------------------------ lists and menu
bool bAppend(void) {
  // Appends the waypoint selected in the All list to the route's end, then moves the focus to that
  // entry in the In Route list.
  RTE_EDIT& e = s_RteEdit;
  const S32 n = nRouteCount();
  // Refused when the All list is empty or the route already holds NAV_ROUTE_POINTS waypoints.
  if (e.nCount == 0 || n >= (S32)NAV_ROUTE_POINTS) return false;
  const U16 id = e.au16SortedIndexes[e.nPosition];
  // The same waypoint is never appended twice in a row.
  if (n > 0 && e.Route.anWaypoint[n - 1] == id) return false;
  e.Route.anWaypoint[n] = id;
  e.Route.vSetCount((U32)n + 1);
  e.bDirty = TRUE;
  e.nRtePosition = n;
  // Scrolls so the new entry is on the last page row. For example, n = 12 gives nRteTop = 4,
  // showing entries 4 to 12.
  e.nRteTop = n < kPageRows - 1 ? 0 : n + 1 - kPageRows;
  e.eState = RTE_EDIT_WPTS_RTE;
  return true;
}

bool bHasUp(void) { return s_RteEdit.nRtePosition > 0; }
bool bHasDown(void) { return s_RteEdit.nRtePosition + 1 < nRouteCount(); }

void vSwap(S32 a, S32 b) {
  RTE_EDIT& e = s_RteEdit;
  std::swap(e.Route.anWaypoint[a], e.Route.anWaypoint[b]);
  e.bDirty = TRUE;
}

void vMoveUp(void) {
  RTE_EDIT& e = s_RteEdit;
  // Callers reach this only from MENU_UP, which requires bHasUp, so nRtePosition - 1 is a valid
  // index.
  vSwap(e.nRtePosition, e.nRtePosition - 1);
  --e.nRtePosition;
  if (e.nRtePosition < e.nRteTop) e.nRteTop = e.nRtePosition;
  // The first entry has no Up item, so the focus moves to Down. There is always an entry below,
  // the one just swapped.
  if (e.nRtePosition == 0) e.eState = RTE_EDIT_MENU_DOWN;
}

void vMoveDown(void) {
  RTE_EDIT& e = s_RteEdit;
  vSwap(e.nRtePosition, e.nRtePosition + 1);
  ++e.nRtePosition;
  // The page scrolls by one when the entry moves below the ninth visible row.
  if (e.nRtePosition > e.nRteTop + kPageRows - 1) ++e.nRteTop;
  // The last entry has no Down item, so the focus moves to Up.
  if (e.nRtePosition + 1 == nRouteCount()) e.eState = RTE_EDIT_MENU_UP;
}

void vDelete(void) {
  RTE_EDIT& e = s_RteEdit;
  const S32 n = nRouteCount();
  // Entries after the deleted one shift left by one.
  for (S32 i = e.nRtePosition; i + 1 < n; ++i) e.Route.anWaypoint[i] = e.Route.anWaypoint[i + 1];
  e.Route.vSetCount((U32)(n - 1));
  e.bDirty = TRUE;
  // Deleting the last remaining waypoint leaves nothing to edit in the In Route list, so the focus
  // moves to the All list at its top.
  if (n - 1 == 0) {
    e.eState = RTE_EDIT_WPTS_ALL;
    vListsHome();
    return;
  }
  // The selection stays at the same index, or moves to the new last entry. For example, deleting
  // entry 4 of 5 leaves the selection on 3.
  e.nRtePosition = std::min(e.nRtePosition, n - 2);
  if (e.nRtePosition < e.nRteTop) e.nRteTop = e.nRtePosition;
}

// E on Save, and the answer of "Save Changes?".
void vSaveOrNote(void) {
  RTE_EDIT& e = s_RteEdit;
  // An unchanged route closes as a cancel. A changed route is saved only with at least two
  // waypoints; otherwise a note is shown and the editor stays open.
  if (!e.bDirty) {
    T_NAV_vERCancel();
  } else if (nRouteCount() > 1) {
    T_NAV_vERSave();
  } else {
    NAV_ALARM_vSetNavUINote(Cant_Save_Incomplete_Route, nullptr, FALSE);
    vClick(false);
  }
}

void vExit(void) {
  RTE_EDIT& e = s_RteEdit;
  // On the top-level rows Exit closes the editor; in the inner states it steps back one level.
  switch (e.eState) {
    case RTE_EDIT_NAME:
    case RTE_EDIT_WPTS:
    case RTE_EDIT_SAVE:
    case RTE_EDIT_SHARE:
      // Closing asks only when something changed: "Save Changes?" for a route that can be saved,
      // or "Discard Incomplete Route?" (no cancel action) for one with fewer than two waypoints.
      if (!e.bDirty) {
        T_NAV_vERCancel();
        return;
      }
      if (nRouteCount() > 1) {
        T_NAV_CONF_vSetup(pcText(NAV_EDIT_txtSave_Changes, e.nLang), &T_NAV_vERSave, &T_NAV_vERCancel);
      } else {
        T_NAV_CONF_vSetup(pcText(Discard_Incomplete_Route, e.nLang), &T_NAV_vERCancel, nullptr);
      }
      break;
    case RTE_EDIT_NAME_VALUE: e.eState = RTE_EDIT_NAME; break;
    case RTE_EDIT_WPTS_ALL:
    case RTE_EDIT_WPTS_RTE:
      e.eState = RTE_EDIT_WPTS;
      vListsHome();
      break;
    case RTE_EDIT_MENU_UP:
    case RTE_EDIT_MENU_DOWN:
    case RTE_EDIT_MENU_DEL: e.eState = RTE_EDIT_WPTS_RTE; break;
    case RTE_EDIT_SHARE_VALUE: e.nPosition = 0; break;
    default: break;
  }
  vClick(true);
}

// The cursor keys but E on Save; the caller holds RES_NAV_EDIT.
void vCursor(const MSG_KEY_CHANGE* pMsg) {
  RTE_EDIT& e = s_RteEdit;
  const CURSOR_POSITION c = pMsg->cursor;
  const bool N = c == CURSOR_NORTH, E = c == CURSOR_EAST, S = c == CURSOR_SOUTH, W = c == CURSOR_WEST;
  // Only the four cursor directions are handled. Anything else returns without a click.
  if (!N && !E && !S && !W) return;
  switch (e.eState) {
    case RTE_EDIT_NAME:
      // The comma operator puts both assignments under the if.
      if (E) e.eState = RTE_EDIT_NAME_VALUE, e.nPosition = 0;
      if (S) e.eState = RTE_EDIT_WPTS;
      // North and West on the Name row do nothing and give no click.
      if (E || S) vClick(true);
      break;
    case RTE_EDIT_NAME_VALUE:
      if (bNameKey(c)) vMoveClick(pMsg);
      break;
    case RTE_EDIT_WPTS:
      if (N || W) e.eState = RTE_EDIT_NAME;
      if (E) {
        // East enters the In Route list when the route has waypoints, and otherwise the All list
        // to pick the first one.
        e.eState = nRouteCount() == 0 ? RTE_EDIT_WPTS_ALL : RTE_EDIT_WPTS_RTE;
        vListsHome();
      }
      // South skips the Shared row when SNLF is off.
      if (S) e.eState = bLink() ? RTE_EDIT_SHARE : RTE_EDIT_SAVE;
      vClick(true);
      break;
    case RTE_EDIT_WPTS_ALL:
      if (N) {
        vListMoveClick(pMsg, bListUp(&e.nPosition, &e.nTop, 0));
      } else if (S) {
        vListMoveClick(pMsg, bListDown(&e.nPosition, &e.nTop, (S32)e.nCount, kPageRows));
      } else if (E) {
        // The click tells whether the waypoint was appended.
        vClick(bAppend());
      } else {
        e.eState = RTE_EDIT_WPTS;
        vListsHome();
        vClick(true);
      }
      break;
    case RTE_EDIT_WPTS_RTE:
      if (N) {
        vListMoveClick(pMsg, bListUp(&e.nRtePosition, &e.nRteTop, 0));
      } else if (S) {
        vListMoveClick(pMsg, bListDown(&e.nRtePosition, &e.nRteTop, nRouteCount(), kPageRows));
      } else if (E) {
        // The menu opens on its first available item: Up, else Down, else Delete.
        e.eState = bHasUp() ? RTE_EDIT_MENU_UP : bHasDown() ? RTE_EDIT_MENU_DOWN : RTE_EDIT_MENU_DEL;
        vClick(true);
      } else {
        // West crosses to the All list and keeps both lists' positions.
        e.eState = RTE_EDIT_WPTS_ALL;
        vClick(true);
      }
      break;
    case RTE_EDIT_MENU_UP:
      // Up is the menu's top item, so North is refused.
      if (N) {
        vClick(false);
        break;
      }
      if (E) vMoveUp();
      if (S) e.eState = bHasDown() ? RTE_EDIT_MENU_DOWN : RTE_EDIT_MENU_DEL;
      if (W) e.eState = RTE_EDIT_WPTS_RTE;
      vClick(true);
      break;
    case RTE_EDIT_MENU_DOWN:
      if (N && !bHasUp()) {
        vClick(false);
        break;
      }
      if (N) e.eState = RTE_EDIT_MENU_UP;
      if (E) vMoveDown();
      if (S) e.eState = RTE_EDIT_MENU_DEL;
      if (W) e.eState = RTE_EDIT_WPTS_RTE;
      vClick(true);
      break;
    case RTE_EDIT_MENU_DEL:
      // Delete is the bottom item, so South is refused, and North is refused too when Delete is
      // the only item.
      if (S || (N && !bHasDown() && !bHasUp())) {
        vClick(false);
        break;
      }
      if (N) e.eState = bHasDown() ? RTE_EDIT_MENU_DOWN : RTE_EDIT_MENU_UP;
      if (E) vDelete();
      if (W) e.eState = RTE_EDIT_WPTS_RTE;
      vClick(true);
      break;
    case RTE_EDIT_SAVE:
      // East here never arrives, because bEditRouteKeys takes it first. South is ignored.
      if (N || W) {
        e.eState = bLink() ? RTE_EDIT_SHARE : RTE_EDIT_WPTS;
        vClick(true);
      }
      break;
    case RTE_EDIT_SHARE:
      if (N || W) e.eState = RTE_EDIT_WPTS;
      if (E) e.eState = RTE_EDIT_SHARE_VALUE;
      if (S) e.eState = RTE_EDIT_SAVE;
      vClick(true);
      break;
    case RTE_EDIT_SHARE_VALUE:
      // North and South both toggle the share mark.
      if (N || S) {
        e.Route.vSetRtNotShared(e.Route.bRtNotShared() ? FALSE : TRUE);
        e.bDirty = TRUE;
      }
      if (E) e.eState = RTE_EDIT_SAVE;
      if (W) e.eState = RTE_EDIT_SHARE;
      vClick(true);
      break;
    default: break;
  }
}

// ------------------------------------------------------------ drawing
void vText(BITMAP* pBitmap, const FONT_DEF* f, S32 x, S32 y, const char* s) {
  POINT at{x, y};
  G_STRING_vPut(pBitmap, col(131), &at, f, s);
}

// Highlights a list row: a 244-pixel frame, a filled bar and an arrow at xArrow.
void vHighlight(BITMAP* pBitmap, S32 x, S32 y, S32 xArrow) {
  G_BOX_vDrawRounded(pBitmap, col(130), POINT{x, y - 3}, 244, 23, 2);
  G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{x + 1, y - 2}, 242, 21, 2);
  U_MENU_vDrawArrowRight(pBitmap, POINT{xArrow, y}, 17, col(131));
}

// One of the two lists: its box, its heading and nine rows from nTop.
void vDrawList(BITMAP* pBitmap, S32 x, DB_TEXT_RECORD pHead, S32 xHeadEnd, const U16* pIds, S32 nCount, S32 nTop,
               S32 nSelected, S32 xArrow) {
  // Rows are 28 pixels apart from y 315 down, inside a 253-pixel box from y 85. The heading is
  // right-aligned at xHeadEnd. A missing waypoint leaves its row blank but keeps the row's place.
  const RTE_EDIT& e = s_RteEdit;
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{x, 85}, 250, 253, 4);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{x + 1, 86}, 248, 251, 2);
  const char* h = pcText(pHead, e.nLang);
  vText(pBitmap, pFont11(), xHeadEnd - (S32)G_STRING_u32GetWidth(pFont11(), h), 340, h);
  for (S32 i = 0; i < kPageRows && nTop + i < nCount; ++i) {
    const S32 row = nTop + i, y = 315 - 28 * i;
    if (row == nSelected) vHighlight(pBitmap, x + 3, y, xArrow);
    // The same test that keeps deleted and group-header slots out of the names.
    const WAYPOINT* w = NAV_bIsWaypointId(pIds[row]) ? T_NAV_TWR_pGetWaypoint(pIds[row]) : nullptr;
    if (w == nullptr || w->u8Status() == WP_STATUS_FREE || w->u8Status() >= WP_STATUS_GROUP_HEADER) continue;
    char acName[13];
    snprintf(acName, sizeof acName, "%.12s", w->sName);
    T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, col(131), POINT{x + 6, y}, pFont16(), acName);
  }
}

void vDrawMenu(BITMAP* pBitmap, S32 nBitmapWidth) {
  // Only the items that apply are listed, with Delete always last. Each entry of states is the
  // focus that highlights its item.
  const RTE_EDIT& e = s_RteEdit;
  DB_TEXT_RECORD items[3];
  RTE_EDIT_STATE states[3];
  S32 n = 0;
  if (bHasUp()) items[n] = Up, states[n++] = RTE_EDIT_MENU_UP;
  if (bHasDown()) items[n] = Down, states[n++] = RTE_EDIT_MENU_DOWN;
  items[n] = Delete, states[n++] = RTE_EDIT_MENU_DEL;
  const S32 dw = (S32)G_STRING_u32GetWidth(pFont11(), pcText(Delete, e.nLang));
  const S32 w = dw + 21, h = 22 * n + 3;
  // The menu starts at x 664 when its right edge (664 + dw + 21 = dw + 685) fits in the bitmap,
  // and otherwise sits flush right.
  const S32 x = dw + 685 < nBitmapWidth ? 664 : nBitmapWidth - w;
  // Centred on the selected row's text: the row's y plus 8.
  const S32 yRow = 315 - 28 * (e.nRtePosition - e.nRteTop) + 8;
  // Clamped into the list box. For example, three items give h = 69, and a top-row yRow of 323
  // gives y = min(288, 267) = 267.
  const S32 y = std::min(std::max(yRow - h / 2, 87), 336 - h);
  G_BOX_vDrawRounded(pBitmap, col(128), POINT{x, y}, (U32)w, (U32)h, 3);
  G_BOX_vDrawRoundedFilled(pBitmap, col(129), POINT{x + 2, y + 2}, (U32)(w - 4), (U32)(h - 4), 2);
  for (S32 i = 0; i < n; ++i) {
    // Items are stacked downward from the top: item 0 is at y + h - 24.
    const S32 yItem = y + h - 2 - 22 * (i + 1);
    if (states[i] == e.eState) {
      G_BOX_vDrawFilled(pBitmap, col(128), POINT{x + 2, yItem}, (U32)(w - 4), 21);
      U_MENU_vDrawArrowRight(pBitmap, POINT{x + w - 10, yItem + 3}, 15, col(131));
    }
    vText(pBitmap, pFont11(), x + 3 + 2, yItem + 4, pcText(items[i], e.nLang));
    // A divider is drawn under every item but Delete, the last one.
    if (items[i] != Delete) G_BOX_vDrawFilled(pBitmap, col(131), POINT{x + 2, yItem}, (U32)(w - 4), 1);
  }
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{x + 1, y + 1}, (U32)(w - 2), (U32)(h - 2), 3);
}

}  // namespace

namespace navedit {

void vEditRouteRender(BITMAP* pBitmap) {
  const RTE_EDIT& e = s_RteEdit;
  // The bitmap's width is used only to place the menu, with 800 when there is no bitmap.
  const S32 bw = pBitmap != nullptr ? pBitmap->pixels_wide : 800;
  G_BOX_vDrawFilled(pBitmap, col(129), POINT{0, 0}, 800, 600);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{0, 530}, 800, 70, 5);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{1, 531}, 798, 68, 3);
  G_BOX_vDrawFilled(pBitmap, col(128), POINT{2, 532}, 796, 66);
  const char* title = pcText(s_pNavEditTitle, e.nLang);
  vText(pBitmap, pFont16(), (800 - (S32)G_STRING_u32GetWidth(pFont16(), title)) / 2, 560, title);
  // Name.
  const char* pcName = pcText(NAV_EDIT_txtName, e.nLang);
  const S32 wName = (S32)G_STRING_u32GetWidth(pFont16(), pcName);
  if (e.eState == RTE_EDIT_NAME) {
    G_BOX_vDrawRounded(pBitmap, col(131), POINT{10, 475}, (U32)(wName + 9), 27, 3);
    G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{11, 476}, (U32)(wName + 7), 25, 3);
  }
  vText(pBitmap, pFont16(), 15, 480, pcName);
  const S32 x0 = 15 + wName + 15;
  // One byte more than sName, so "%.20s" always ends in a terminator.
  char acName[sizeof e.Route.sName + 1];
  snprintf(acName, sizeof acName, "%.20s", e.Route.sName);
  if (e.eState == RTE_EDIT_NAME_VALUE) {
    G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{x0 + 1, 476}, (U32)(795 - x0 - 2), 25, 3);
    G_BOX_vDrawRounded(pBitmap, col(130), POINT{x0, 475}, (U32)(795 - x0), 27, 3);
    // The edit-text drawing marks the character at nPosition.
    vDrawEditText(pBitmap, acName, x0 + 5, 480, e.nPosition);
  } else {
    G_BOX_vDrawRounded(pBitmap, col(130), POINT{x0, 475}, (U32)(795 - x0), 27, 3);
    vText(pBitmap, pFont16(), x0 + 5, 480, acName);
  }
  // Waypoints frame and its label.
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{2, 70}, 796, 370, 4);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{3, 71}, 794, 368, 2);
  const char* pcWpts = pcText(NAV_EDIT_txtWaypoints, e.nLang);
  const S32 wWpts = (S32)G_STRING_u32GetWidth(pFont16(), pcWpts);
  // Filling behind the label cuts the frame's top line where the text sits.
  G_BOX_vDrawFilled(pBitmap, col(129), POINT{16, 430}, (U32)(wWpts + 1), 19);
  if (e.eState == RTE_EDIT_WPTS) {
    G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{13, 427}, (U32)(wWpts + 23), 25, 3);
    G_BOX_vDrawRounded(pBitmap, col(131), POINT{12, 426}, (U32)(wWpts + 25), 27, 3);
    U_MENU_vDrawArrowRight(pBitmap, POINT{wWpts + 20, 431}, 17, col(131));
  }
  vText(pBitmap, pFont16(), 17, 431, pcWpts);
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  vDrawList(pBitmap, 70, All, 318, e.au16SortedIndexes, (S32)e.nCount, e.nTop,
            e.eState == RTE_EDIT_WPTS_ALL ? e.nPosition : -1, 325);
  const bool bMenu = e.eState >= RTE_EDIT_MENU_UP && e.eState <= RTE_EDIT_MENU_DEL;
  // The In Route selection stays highlighted while the menu is open over it.
  vDrawList(pBitmap, 420, In_Route, 668, e.Route.anWaypoint, nRouteCount(), e.nRteTop,
            e.eState == RTE_EDIT_WPTS_RTE || bMenu ? e.nRtePosition : -1, 646);
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
  if (bMenu) vDrawMenu(pBitmap, bw);
  // Shared.
  if (bLink()) {
    const char* pcShared = pcText(Shared, e.nLang);
    const S32 wShared = (S32)G_STRING_u32GetWidth(pFont16(), pcShared);
    if (e.eState == RTE_EDIT_SHARE) {
      G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{10, 39}, (U32)(wShared + 11), 27, 3);
      G_BOX_vDrawRounded(pBitmap, col(131), POINT{10, 39}, (U32)(wShared + 11), 27, 3);
    } else {
      G_BOX_vDrawRounded(pBitmap, col(130), POINT{10, 39}, (U32)(wShared + 11), 27, 3);
    }
    vText(pBitmap, pFont16(), 15, 44, pcShared);
    const S32 xv = 10 + wShared + 11 + 15;
    // The value box fits the wider of Yes and No, so its size does not change when the value
    // toggles.
    const S32 wv = (S32)std::max(G_STRING_u32GetWidth(pFont16(), pcText(Yes, e.nLang)),
                                 G_STRING_u32GetWidth(pFont16(), pcText(No, e.nLang))) +
                   10;
    if (e.eState == RTE_EDIT_SHARE_VALUE) {
      G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{xv, 39}, (U32)(wv + 1), 27, 3);
      G_BOX_vDrawRounded(pBitmap, col(131), POINT{xv, 39}, (U32)(wv + 1), 27, 3);
    } else {
      G_BOX_vDrawRounded(pBitmap, col(130), POINT{xv, 39}, (U32)wv, 27, 3);
    }
    // The value shows No when the route is marked not shared.
    const char* v = pcText(e.Route.bRtNotShared() ? No : Yes, e.nLang);
    vText(pBitmap, pFont16(), xv + (wv - (S32)G_STRING_u32GetWidth(pFont16(), v)) / 2, 44, v);
  }
  // Save.
  const char* pcSave = pcText(SaveText, e.nLang);
  const S32 wSave = (S32)G_STRING_u32GetWidth(pFont16(), pcSave);
  if (e.eState == RTE_EDIT_SAVE) {
    G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{10, 6}, (U32)(wSave + 18), 25, 3);
    G_BOX_vDrawRounded(pBitmap, col(131), POINT{10, 5}, (U32)(wSave + 20), 27, 3);
    U_MENU_vDrawArrowRight(pBitmap, POINT{wSave + 17, 10}, 17, col(131));
  } else {
    G_BOX_vDrawRounded(pBitmap, col(130), POINT{10, 5}, (U32)(wSave + 20), 27, 3);
  }
  vText(pBitmap, pFont16(), 15, 10, pcSave);
}

BOOLEAN bEditRouteKeys(MSG_KEY_CHANGE* pMsg) {
  RTE_EDIT& e = s_RteEdit;
  // Exit is handled in every state.
  if (pMsg->key == KEY_MASK_EXIT) {
    vExit();
    return TRUE;
  }
  if (pMsg->key != KEY_MASK_CURSOR) return FALSE;
  // East on Save is taken here before vCursor, which handles every other cursor key.
  if (e.eState == RTE_EDIT_SAVE && pMsg->cursor == CURSOR_EAST) {
    vSaveOrNote();
    return TRUE;
  }
  vCursor(pMsg);
  return TRUE;
}

void vSnapshotRouteEdit(NAV_EDIT_SNAPSHOT* pSnap) {
  const RTE_EDIT& e = s_RteEdit;
  pSnap->eFocus = e.eState;
  pSnap->nPosition = e.nPosition;
  pSnap->nTop = e.nTop;
  pSnap->nCount = e.nCount;
  pSnap->nSelIndex = e.nRtePosition;
  pSnap->nStartIndex = e.nRteTop;
  pSnap->bDirty = e.bDirty;
  // The snapshot carries the name clipped to 19 characters, and bTooMany carries the not-shared
  // mark.
  snprintf(pSnap->sText1, sizeof pSnap->sText1, "%.19s", e.Route.sName);
  pSnap->marks.assign(e.Route.anWaypoint, e.Route.anWaypoint + nRouteCount());
  pSnap->bTooMany = e.Route.bRtNotShared();
}

}  // namespace navedit

void T_NAV_EDIT_vEditRouteSetup(U32 nIndex, void (*pSave)(U32), void (*pCancel)(U32), DB_TEXT_RECORD pTitle) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  RTE_EDIT& e = s_RteEdit;
  // The whole state is cleared, so an index of NAV_ROUTES or more starts an empty route.
  e = RTE_EDIT{};
  e.eState = RTE_EDIT_NAME;
  U32 u = 0;
  // The All list's sort comes from SNWS, clamped to NAV_WPT_SORT_BY_WAYPOINTS, or 0 when it cannot
  // be fetched.
  e.eSortBy = H_DATABASE_bFetchU32(FCID("SNWS"), &u) ? std::min<U32>(u, NAV_WPT_SORT_BY_WAYPOINTS) : 0;
  e.au16SortedIndexes = s_au16SortedIndexes;
  U16 u16Count = 0;
  T_NAV_vGetSortedWaypoints(e.eSortBy, &u16Count, s_au16SortedIndexes, FALSE, TRUE);
  // Clamped to NAV_EDIT_LIST_CAPACITY, however many waypoints the store reports.
  e.nCount = std::min<U32>(u16Count, NAV_EDIT_LIST_CAPACITY);
  e.nIndex = nIndex;
  e.nLang = u32Language();
  if (nIndex < NAV_ROUTES) T_NAV_TWR_vCopyRoute((U16)nIndex, &e.Route);
  e.pSave = pSave;
  e.pCancel = pCancel;
  log_me("NAV EDIT: route %u editor, %u waypoints of %u", (unsigned)nIndex, (unsigned)nRouteCount(),
         (unsigned)e.nCount);
  vOpen(NAV_EDIT_ROUTE, pTitle);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}

// The answers and the Save row run with the dialog's lock held by the key
// dispatcher or, from the confirmation box, without it: they take it
// (again).
void T_NAV_vERSave(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  RTE_EDIT& e = s_RteEdit;
  // An answer that arrives after the editor has closed does nothing.
  if (s_eNavEditState != NAV_EDIT_ROUTE) {
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    return;
  }
  // Saved from a local copy, which the log below still reads after the state is reset.
  ROUTE r = e.Route;
  // When the store refuses the route, the editor stays open and a negative click is given.
  if (!T_NAV_bSaveRoute((U16)e.nIndex, &r, FALSE)) {
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    log_me("NAV EDIT: route %u not stored, the editor stays open", (unsigned)e.nIndex);
    vClick(false);
    return;
  }
  (void)U_CONJUNX_u16SendStorageUpdate();
  // The index and callback are read before the reset, and the callback runs after the lock is
  // released.
  const U32 nIndex = e.nIndex;
  void (*pSave)(U32) = e.pSave;
  NAV_EDIT_vResetState();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  log_me("NAV EDIT: route %u saved as \"%.19s\", %u waypoints", (unsigned)nIndex, r.sName, (unsigned)r.nCount());
  if (pSave != nullptr) pSave(nIndex);
  vClick(true);
}

void T_NAV_vERCancel(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  // The state is reset and pCancel called only when the editor is still open. The click is given
  // in either case.
  const bool bOpen = s_eNavEditState == NAV_EDIT_ROUTE;
  const U32 nIndex = s_RteEdit.nIndex;
  void (*pCancel)(U32) = s_RteEdit.pCancel;
  if (bOpen) NAV_EDIT_vResetState();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  if (bOpen && pCancel != nullptr) pCancel(nIndex);
  vClick(true);
}
