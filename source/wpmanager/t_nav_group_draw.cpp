// The manager's browsing screen: title, the two selection bars, the item
// list with its scroll bar and path line, the chart preview pane (the chart
// view's popup chart around the highlighted item, with the item drawn on
// it) and the instruction bar; and the choice of the preview's scale (key
// INCN) from the extent of the highlighted item.
#include <string.h>

#include "source/common/language.h"
#include "data/nav_icons.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/t_chart_draw.h"
#include "source/core/h_database.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/g_line.h"
#include "source/graphics/u_fonts.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_item_pane.h"

namespace {

// Centred in the 16x17 font across the 794-pixel title bar; it is not drawn when that font is
// missing.
const char* const kTitle = "Waypoints, Routes, Tracks";
// Indexed by s_s16SortByMenuSelection, which is clamped to 0..5 before use. The side arrows are
// shown only toward an existing neighbour: no left arrow at 0, no right arrow at 5.
const char* const kSortNames[6] = {"A to Z", "Z to A", "Newest", "Oldest", "Distance", "Icon"};

// The numbers passed to C are entries of the colour table.
COLOR C(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }
POINT P(S32 x, S32 y) { return POINT{(PIXEL)x, (PIXEL)y}; }

void vText(BITMAP* b, U32 colour, S32 x, S32 y, const FONT_DEF* f, const char* t) {
  POINT at = P(x, y);
  G_STRING_vPut(b, C(colour), &at, f, t);
}
// A missing font measures as 0 wide.
S32 nWidth(const FONT_DEF* f, const char* t) { return f != nullptr ? (S32)G_STRING_u32GetWidth(f, t) : 0; }

// The chart preview in the clip rectangle of `pPreview`: the items handed to
// the chart and the centre follow the highlighted row (none: nothing on the
// last centre; any other id: no chart).
void vPreview(BITMAP* b, const WINDOW_SPECIFICATION* pPreview) {
  NG_STATE& s = g_NG;
  const U16 row = NG_u16HighlightedId();
  U16* items = s.s_u16ItemsToDisplayOnChart;
  U16 n = 0;
  POINT& centre = s.s_ptLastPreviewCenter;
  // Waypoint: its own position is the centre. Route and group: the centre of the preview list's
  // extent, which T_NAV_GROUP_vComputeChartScale filled when the row was chosen. Track: its first
  // point. Sternix: the midpoint of its box. With no highlight, the chart is drawn around the last
  // centre with no items.
  switch (row == NG_NONE ? NG_KIND_NONE : NG_eKind(row)) {
    case NG_KIND_NONE:
      break;
    case NG_KIND_WAYPOINT:
      items[n++] = row;
      T_NAV_vCopyWaypointPoint(row, &centre);
      break;
    case NG_KIND_ROUTE:
      items[n++] = row;
      T_NAV_GROUP_vComputeCenterPosition(&centre, nullptr, nullptr);
      break;
    case NG_KIND_GROUP:
      // A group hands the chart the entries gathered for it, not the group id itself.
      for (U16 i = 0; i < s.s_u16ShowGroupListCount && i < NG_LIST_MAX; ++i) items[n++] = s.s_u16ShowGroupListIDs[i];
      T_NAV_GROUP_vComputeCenterPosition(&centre, nullptr, nullptr);
      break;
    case NG_KIND_TRACK: {
      items[n++] = row;
      if (const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NG_u16TrackIndex(row))) centre = t->ptFirst;
      break;
    }
    case NG_KIND_STERNIX: {
      items[n++] = row;
      if (const STERNIX* x = T_NAV_pGetSternix(NG_u16TrackIndex(row))) {
        // The sum is formed in 64 bits, so two large coordinates cannot overflow before the
        // halving.
        centre = P((PIXEL)(((S64)x->tHeader.ptLowerLeft.x + x->tHeader.ptUpperRight.x) / 2),
                   (PIXEL)(((S64)x->tHeader.ptLowerLeft.y + x->tHeader.ptUpperRight.y) / 2));
      }
      break;
    }
    default:
      return;
  }
  items[n] = NG_NONE;
  T_CHART_vDrawChartInPopupWindow(b, pPreview, &centre, items);
}

// A solid right arrow of h/4 columns, tip at (x, y); mirrored for a left one.
void vArrow(BITMAP* b, S32 x, S32 y, S32 h, bool bRight) {
  for (S32 i = 0; i < h / 4; ++i) {
    const S32 cx = bRight ? x - i : x + i;
    G_LINE_vDraw(b, C(32), P(cx, y - 2 * i), P(cx, y + 2 * i));
  }
}

// Three outlines, each inset by one pixel, then a filled interior of exactly the font height.
void vThreeFoldBar(BITMAP* b, S32 x, S32 y, S32 w, S32 fontH) {
  G_BOX_vDrawRounded(b, C(130), P(x, y), (U32)w, (U32)(fontH + 6), 3);
  G_BOX_vDrawRounded(b, C(130), P(x + 1, y + 1), (U32)(w - 2), (U32)(fontH + 4), 3);
  G_BOX_vDrawRounded(b, C(130), P(x + 2, y + 2), (U32)(w - 4), (U32)(fontH + 2), 3);
  G_BOX_vDrawRoundedFilled(b, C(35), P(x + 3, y + 3), (U32)(w - 6), (U32)fontH, 3);
}

// A selection bar at (3, y): two outlines, filled when it has the focus.
void vSelectionBar(BITMAP* b, S32 y, S32 h, bool bFocus) {
  G_BOX_vDrawRounded(b, C(130), P(3, y), 395, (U32)(h + 6), 3);
  G_BOX_vDrawRounded(b, C(130), P(4, y + 1), 393, (U32)(h + 4), 3);
  if (bFocus) G_BOX_vDrawRoundedFilled(b, C(35), P(5, y + 2), 391, (U32)(h + 2), 3);
}

void vPathLine(BITMAP* b, const FONT_DEF* f, S32 h) {
  const NG_STATE& s = g_NG;
  const int depth = s.s_u16CurrentGroupPathDepth > NG_PATH_DEPTH ? NG_PATH_DEPTH : s.s_u16CurrentGroupPathDepth;
  if (depth == 0) return;
  // The last entries that fit in 383 pixels.
  S32 space = 383;
  int first = depth;
  for (int i = depth - 1; i >= 0; --i) {
    const S32 need = nWidth(f, s.s_strGroupPath[i]) + 20;
    if (space - need <= 0) break;
    space -= need;
    first = i;
  }
  S32 x = 9;
  const S32 yText = h + 123, yIcon = h + 117 + (h - 17) / 2 - 1;
  const NG_ICONS& icons = NG_Icons();
  for (int i = first; i < depth; ++i) {
    // Entry 0 is drawn without an arrow in front. Each later entry gets an arrow: solid for the
    // innermost, hollow for the others.
    if (i == 0) {
      POINT at = P(9, yText);
      G_STRING_vPut(b, C(32), &at, f, s.s_strGroupPath[0]);
      // The next arrow is placed from at.x as read back after the put call.
      x = at.x;
      continue;
    }
    const S32 ix = x + 3;
    G_ICON_vPut(b, i == depth - 1 ? icons.solidArrow : icons.hollowArrow, P(ix, yIcon));
    POINT at = P(ix + 17, yText);
    G_STRING_vPut(b, C(32), &at, f, s.s_strGroupPath[i]);
    x = at.x;
  }
}

void vScrollBar(BITMAP* b, S32 h) {
  const NG_STATE& s = g_NG;
  const NG_ICONS& icons = NG_Icons();
  G_ICON_vPut(b, icons.scrollDown, P(9, 2 * h + 123));
  // T is the track height, 401 - 5h; for h = 14 that is 331. For example, 40 items with first 10
  // and 8 shown leave 22 below, so the thumb starts 22 * 331 / 40 = 182 pixels into the track and
  // is 8 * 331 / 40 = 66 tall. A thumb shorter than 3 pixels is not drawn.
  const S32 ty = 2 * h + 143, T = (453 - 4 * h) - (h + 52);
  G_BOX_vDrawFilled(b, C(130), P(9, ty), 21, (U32)(T > 0 ? T : 0));
  if (s.s_u16ShowItemsCount > 0 && s.s_u16ListCount > 0 && T > 0) {
    const S32 n = s.s_u16ListCount;
    S32 below = n - s.s_u16FirstShowItemIndexInList - s.s_u16ShowItemsCount;
    if (below < 0) below = 0;
    const S32 y = ty + below * T / n, th = s.s_u16ShowItemsCount * T / n;
    if (th >= 3) {
      G_BOX_vDrawRounded(b, C(35), P(10, y), 19, (U32)th, 2);
      G_BOX_vDrawRoundedFilled(b, C(155), P(11, y + 1), 17, (U32)(th - 2), 2);
    }
  }
  G_ICON_vPut(b, icons.scrollUp, P(9, ty + T + 3));
}

const ICON* pRowIcon(U16 id) {
  const NG_ICONS& icons = NG_Icons();
  switch (NG_eKind(id)) {
    case NG_KIND_GROUP: return icons.group;
    case NG_KIND_ROUTE: return icons.route;
    case NG_KIND_TRACK: return icons.track;
    case NG_KIND_STERNIX: return icons.sternix;
    case NG_KIND_WAYPOINT: {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
      // A waypoint's icon comes from the large icon table. An icon number out of range gives no
      // icon, and the row is drawn without one.
      return w != nullptr && w->u8Icon < NAV_ICONS_LARGE ? g_NAV_Icons_Large[w->u8Icon] : nullptr;
    }
    default: return nullptr;
  }
}

void vRows(BITMAP* b, const FONT_DEF* f, S32 h) {
  NG_STATE& s = g_NG;
  // For h = 14: (453 - 56 - 14 - 9) / 23 = 16 rows. base centres the leftover height: (453 - 56 -
  // 14 - 368 - 6) / 2 + 6 = 10, so base = 28 + 117 + 10 = 155.
  const S32 rows = (453 - 4 * h - h - 9) / (h + 9);
  if (rows <= 0) return;
  const S32 base = 2 * h + 117 + (453 - 4 * h - h - (h + 9) * rows - 6) / 2 + 6;
  for (S32 k = 0; k < rows && k < s.s_u16ShowItemsCount && k < NG_SHOW_MAX; ++k) {
    const U16 id = s.s_u16ShowItemIDs[k];
    if (id == NG_NONE) break;
    char acName[24];
    // A row whose name cannot be read is skipped but keeps its slot, so the rows below it do not
    // move up.
    if (!NG_bItemName(id, acName, sizeof acName)) continue;
    // Row 0 gets the largest y, on the same side as the title bar.
    const S32 y = base + (rows - 1 - k) * (h + 9);
    if (const ICON* icon = pRowIcon(id)) {
      const S32 iw = (S32)G_ICON_u32GetWidth(icon), ih = (S32)G_ICON_u32GetHeight(icon);
      // An icon wider than 34 pixels is right-aligned to x = 71; a narrower one starts at 37.
      G_ICON_vPut(b, icon, P(iw > 34 ? 71 - iw : 37, y + (h + 6 - ih) / 2));
    }
    const bool bHigh = s.s_u16HighlightIndex == k;
    // Selection marks appear only in the multi-select and paste modes; the highlight uses outline
    // entry 32, and a selection alone uses entry 40.
    const bool bSel = (s.s_GroupMgrMode == MODE_MULTI_SELECT || s.s_GroupMgrMode == MODE_PASTE) &&
                      T_NAV_GROUP_bItemSelected(id, s.s_u16CurrentGroupID, s.s_u16ParentGroupID);
    if (!bHigh && !bSel) {
      vText(b, 32, 71, y + 7, f, acName);
      continue;
    }
    const S32 w = nWidth(f, acName);
    const U32 outline = bHigh ? 32 : 40;
    G_BOX_vDrawRounded(b, C(outline), P(65, y), (U32)(w + 12), (U32)(h + 6), 3);
    G_BOX_vDrawRounded(b, C(outline), P(66, y + 1), (U32)(w + 10), (U32)(h + 4), 3);
    G_BOX_vDrawRoundedFilled(b, C(bSel ? 40 : 35), P(67, y + 2), (U32)(w + 8), (U32)(h + 2), 3);
    if (bHigh) {
      // Records where the item menu of the highlighted row opens, just right of its text.
      s.s_PtItemListRightClickMenu = P(w + 77, y);
      vArrow(b, 65 + w + 21, y + (h + 6) / 2, h, true);
    }
    vText(b, bHigh ? 32 : 35, 71, y + 7, f, acName);
  }
}

}  // namespace

void T_NAV_GROUP_vDrawMainFrame(BITMAP* b, const WINDOW_SPECIFICATION* pSpec) {
  // Both fonts are read once per frame. Without the small font nothing is drawn; without the big
  // one only the title is missing.
  const FONT_DEF* f = std_11x14_font_def_ptr.load();
  const FONT_DEF* big = std_16x17_font_def_ptr.load();
  if (b == nullptr || f == nullptr) return;
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const S32 h = (S32)f->u32Height;
  // 1. panel
  G_BOX_vDrawRounded(b, C(130), P(0, 105), 800, 495, 2);
  G_BOX_vDrawRoundedFilled(b, C(65), P(1, 106), 798, 493, 2);
  // 2. title
  vThreeFoldBar(b, 3, 591 - h, 794, h);
  if (big != nullptr) vText(b, 32, 3 + (794 - nWidth(big, kTitle)) / 2, 598 - h, big, kTitle);
  // 3. upper selection bar
  const S32 yUp = 582 - 2 * h;
  vSelectionBar(b, yUp, h, s.s_InputState == STATE_SORTBY_MENU);
  vText(b, 32, 9, 591 - 2 * h, f, s.s_strHighSelectionBarText);
  const S32 wUp = nWidth(f, s.s_strHighSelectionBarText);
  // The texts compared here are the ones the browsing code writes: "Reverse" inside a route and
  // "Sort By" inside a group. In search mode the sort name is not shown.
  if (strcmp(s.s_strHighSelectionBarText, "Reverse") == 0) {
    vArrow(b, 3 + h / 4 + wUp + 8, yUp + (h + 6) / 2, h, true);
  } else if (strcmp(s.s_strHighSelectionBarText, "Sort By") == 0 && s.s_GroupMgrMode != MODE_SEARCH) {
    const S16 sel = s.s_s16SortByMenuSelection >= 0 && s.s_s16SortByMenuSelection <= 5 ? s.s_s16SortByMenuSelection : 0;
    const S32 wn = nWidth(f, kSortNames[sel]);
    G_BOX_vDrawRounded(b, C(130), P(200, yUp + 2), (U32)(wn + 6), (U32)(h + 2), 2);
    vText(b, 32, 203, yUp + 9, f, kSortNames[sel]);
    if (s.s_InputState == STATE_SORTBY_MENU) {
      if (sel <= 4) vArrow(b, 203 + wn + 12, yUp + (h + 6) / 2, h, true);
      if (sel >= 1) vArrow(b, 203 - 12, yUp + (h + 6) / 2, h, false);
    }
  }
  // 4. lower selection bar
  const S32 yLow = 573 - 3 * h;
  vSelectionBar(b, yLow, h, s.s_InputState == STATE_OPTIONS_MENU);
  vText(b, 32, 9, 582 - 3 * h, f, s.s_strLowSelectionBarText);
  if (s.s_InputState == STATE_OPTIONS_MENU) {
    vArrow(b, 3 + h / 4 + nWidth(f, s.s_strLowSelectionBarText) + 8, yLow + (h + 6) / 2, h, true);
  }
  // 5. list box
  G_BOX_vDrawRounded(b, C(130), P(3, h + 117), 395, (U32)(453 - 4 * h), 3);
  G_BOX_vDrawRounded(b, C(130), P(4, h + 118), 393, (U32)(451 - 4 * h), 3);
  // The "Empty" message appears only when the focus is off the list and the page has no rows.
  // Otherwise the list, its scroll bar and its path are drawn, even when empty.
  if (s.s_InputState != STATE_ITEM_LIST && s.s_u16ShowItemsCount == 0) {
    // 6. empty directory
    const char* t = NG_bIsRoute(s.s_u16CurrentGroupID) ? "Empty Route" : "Empty Group";
    vText(b, 32, 3 + (395 - nWidth(f, t)) / 2, h + 117 + (453 - 4 * h) / 2 + 9, f, t);
    vPathLine(b, f, h);
    G_BOX_vDrawFilled(b, C(32), P(9, 2 * h + 119), 383, 3);
  } else {
    // 7-9. path line, scroll bar, rows
    vPathLine(b, f, h);
    G_BOX_vDrawFilled(b, C(32), P(9, 2 * h + 119), 383, 3);
    vScrollBar(b, h);
    // The page size follows the font height and is stored on every frame. Browsing reads it the
    // next time it places the highlight or fills a page.
    s.s_u16MaxShowItems = NG_u16PageSize(h);
    vRows(b, f, h);
  }
  // 10. preview box and the pane inside it
  const S32 ph = (469 - 2 * h) / 2;
  const S32 py = h + ph + 120;
  G_BOX_vDrawRounded(b, C(130), P(401, py), 395, (U32)ph, 2);
  G_BOX_vDrawRounded(b, C(130), P(402, py + 1), 393, (U32)(ph - 2), 2);
  // The preview's window: a copy of the received one with the preview's
  // clip rectangle, as the chart's popup drawing will take it.
  WINDOW_SPECIFICATION preview = pSpec != nullptr ? *pSpec : WINDOW_SPECIFICATION{};
  preview.drawWindow = {404, 585 - h, 793, h + (468 - 2 * h) / 2 + 123};
  preview.currentLayer = NAV_GROUP_MAIN_LAYER;
  vPreview(b, &preview);
  // 11. the item information pane
  T_NAV_GROUP_vDrawItemInfo(b, P(401, h + 117), 395, (U32)((468 - 2 * h) / 2));
  // 12. instruction bar
  vThreeFoldBar(b, 3, 108, 794, h);
  vText(b, 32, 9, 117, f, s.s_strInstructionText);
}

// ------------------------------------------------------------ preview extent and scale
namespace {

// Group slots met in one gathering: a group linked into itself or into a
// group below it is gathered once.
U8 s_au8GatherSeen[NAV_WAYPOINTS];

void vAppendPreview(U16 id) {
  NG_STATE& s = g_NG;
  // Entries beyond NG_LIST_MAX are dropped without notice.
  if (s.s_u16ShowGroupListCount < NG_LIST_MAX) s.s_u16ShowGroupListIDs[s.s_u16ShowGroupListCount++] = id;
}

// The extent of one preview entry: a waypoint's position, a route's points,
// a track's or an autopilot track's bounding box. FALSE when it has none.
bool bEntryExtent(U16 id, POINT* pLo, POINT* pHi) {
  switch (NG_eKind(id)) {
    case NG_KIND_WAYPOINT: {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
      // Free slots and slots with a header status give no extent.
      if (w == nullptr || w->u8Status() == WP_STATUS_FREE || w->u8Status() >= WP_STATUS_GROUP_HEADER) return false;
      *pLo = *pHi = w->pt;
      return true;
    }
    case NG_KIND_ROUTE: {
      const ROUTE* r = NG_pRoute(id);
      if (r == nullptr) return false;
      bool any = false;
      const U32 n = r->nCount() < NAV_ROUTE_POINTS ? r->nCount() : NAV_ROUTE_POINTS;
      for (U32 i = 0; i < n; ++i) {
        POINT lo, hi;
        // A route's extent is the union of its waypoints' positions. Entries that are not
        // waypoints, or that have no position, are skipped; a route without any valid point has no
        // extent.
        if (NG_eKind(r->anWaypoint[i]) != NG_KIND_WAYPOINT || !bEntryExtent(r->anWaypoint[i], &lo, &hi)) continue;
        if (!any) {
          *pLo = lo;
          *pHi = hi;
          any = true;
        } else {
          pLo->x = lo.x < pLo->x ? lo.x : pLo->x;
          pLo->y = lo.y < pLo->y ? lo.y : pLo->y;
          pHi->x = hi.x > pHi->x ? hi.x : pHi->x;
          pHi->y = hi.y > pHi->y ? hi.y : pHi->y;
        }
      }
      return any;
    }
    case NG_KIND_TRACK: {
      const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NG_u16TrackIndex(id));
      if (t == nullptr || t->u16Count == 0) return false;
      *pLo = t->ptLowerLeft;
      *pHi = t->ptUpperRight;
      return true;
    }
    case NG_KIND_STERNIX: {
      const STERNIX* x = T_NAV_pGetSternix(NG_u16TrackIndex(id));
      if (x == nullptr || x->tHeader.nCount == 0) return false;
      *pLo = x->tHeader.ptLowerLeft;
      *pHi = x->tHeader.ptUpperRight;
      return true;
    }
    default:
      return false;
  }
}

// Number of significant bits: 0 gives 0, 1 gives 1, 5 gives 3, 0x100000 gives 21.
U32 u32BitLen(U32 v) {
  U32 n = 0;
  while (v != 0) {
    ++n;
    v >>= 1;
  }
  return n;
}

// Computes q = pixels * 2^20 / extent, then 32 minus the bit length of q / 2. With 391 pixels, an
// extent of 391 gives q / 2 = 2^19, so the result is 12; an extent of 3910 gives q / 2 = 52428, so
// the result is 16. A larger extent gives a larger value. An extent of zero or less counts as 1,
// and a q / 2 of 0 gives 32.
S32 nRequirement(U32 u32Pixels, S32 nDelta) {
  const U32 d = nDelta <= 0 ? 1u : (U32)nDelta;
  const U32 q = (U32)(((U64)u32Pixels << 20) / d);
  return q / 2 == 0 ? 32 : 32 - (S32)u32BitLen(q / 2);
}

void vGather(U16 g, int depth) {
  NG_STATE& s = g_NG;
  const GROUP_HEADER* h = NG_pHeader(g);
  // The depth limit of 64 and the seen flags stop the recursion both on deep trees and on groups
  // linked into themselves.
  if (h == nullptr || depth > 64 || s_au8GatherSeen[g & 0x0FFF]) return;
  s_au8GatherSeen[g & 0x0FFF] = 1;
  for (U16& e : s.s_u16GroupEntityArray) e = NG_NONE;
  s.s_u16GroupEntityArray[0] = g;
  const U16 first = h->u16FirstBodyIndex;
  s.s_u16GroupEntityArray[1] = first;
  const GROUP_BODY* b = NG_pBody(first);
  if (first == NG_NONE || b == nullptr) return;
  // Only the first body slot of each group contributes (at most 12 links).
  for (int k = 0; k < 12 && s.s_u16ShowGroupListCount < NG_LIST_MAX; ++k) {
    const U16 id = b->u16Item[k];
    switch (NG_eKind(id)) {
      case NG_KIND_GROUP:
        vGather(id, depth + 1);
        break;
      case NG_KIND_WAYPOINT:
      case NG_KIND_ROUTE:
      case NG_KIND_TRACK:
      case NG_KIND_STERNIX:
        vAppendPreview(id);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// The seen flags are cleared per gathering. Entries are appended to the preview list as it stands,
// so the caller empties the list first.
void T_NAV_GROUP_vShowGroupList(U16 g) {
  NG_LOCK lock;
  memset(s_au8GatherSeen, 0, sizeof s_au8GatherSeen);
  vGather(g, 0);
}

// The union of the extents of all preview entries. When none has an extent, the outputs are left
// untouched, so the preview keeps its last centre.
void T_NAV_GROUP_vComputeCenterPosition(POINT* pCenter, POINT* pLowerLeft, POINT* pUpperRight) {
  NG_LOCK lock;
  const NG_STATE& s = g_NG;
  bool any = false;
  POINT lo = {0, 0}, hi = {0, 0};
  for (U16 i = 0; i < s.s_u16ShowGroupListCount; ++i) {
    POINT a, z;
    if (!bEntryExtent(s.s_u16ShowGroupListIDs[i], &a, &z)) continue;
    if (!any) {
      lo = a;
      hi = z;
      any = true;
      continue;
    }
    lo.x = a.x < lo.x ? a.x : lo.x;
    lo.y = a.y < lo.y ? a.y : lo.y;
    hi.x = z.x > hi.x ? z.x : hi.x;
    hi.y = z.y > hi.y ? z.y : hi.y;
  }
  if (!any) return;
  if (pLowerLeft != nullptr) *pLowerLeft = lo;
  if (pUpperRight != nullptr) *pUpperRight = hi;
  if (pCenter != nullptr) {
    pCenter->x = (PIXEL)(((S64)lo.x + hi.x) / 2);
    pCenter->y = (PIXEL)(((S64)lo.y + hi.y) / 2);
  }
}

void T_NAV_GROUP_vComputeChartScale(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 r = NG_u16HighlightedId();
  for (U16& e : s.s_u16ShowGroupListIDs) e = NG_NONE;
  s.s_u16ShowGroupListCount = 0;
  const NG_KIND kind = NG_eKind(r);
  if (kind == NG_KIND_ROUTE) {
    if (const ROUTE* pRoute = NG_pRoute(r)) {
      const U32 n = pRoute->nCount();
      // A route with no points, or with more than NAV_ROUTE_POINTS, adds nothing; only local
      // waypoint ids are added.
      if (n >= 1 && n <= NAV_ROUTE_POINTS) {
        for (U32 i = 0; i < n; ++i) {
          if (pRoute->anWaypoint[i] < NAV_WAYPOINTS) vAppendPreview(pRoute->anWaypoint[i]);
        }
      }
    }
  } else if (kind == NG_KIND_GROUP) {
    T_NAV_GROUP_vShowGroupList(r);
  }
  auto write = [](S32 v) {
    (void)H_DATABASE_bUpdateEverythingS32(FCID("INCN"), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  };
  // Waypoints and tracks get fixed scale values without any extent being computed.
  if (kind == NG_KIND_WAYPOINT) return write(16);
  if (kind == NG_KIND_TRACK) return write(15);
  POINT lo = {0, 0}, hi = {0, 0};
  if (kind == NG_KIND_STERNIX) {
    const STERNIX* x = T_NAV_pGetSternix(NG_u16TrackIndex(r));
    if (x == nullptr || x->tHeader.nCount == 0) return;
    // The count is set from the point count only to pass the empty test below. The entries stay
    // NG_NONE, and the box comes from the header, grown by 9 on every side.
    s.s_u16ShowGroupListCount = (U16)(x->tHeader.nCount < NG_LIST_MAX ? x->tHeader.nCount : NG_LIST_MAX);
    const S32 half = 18 / 2;
    lo = P(x->tHeader.ptLowerLeft.x - half, x->tHeader.ptLowerLeft.y - half);
    hi = P(x->tHeader.ptUpperRight.x + half, x->tHeader.ptUpperRight.y + half);
  }
  // With nothing to measure, INCN is not written and the previous scale stays.
  if (s.s_u16ShowGroupListCount == 0) return;
  if (kind != NG_KIND_STERNIX) T_NAV_GROUP_vComputeCenterPosition(nullptr, &lo, &hi);
  const S32 sx = nRequirement(391, (S32)(hi.x - lo.x));
  // The vertical room is 230 pixels minus the font height.
  const S32 sy = nRequirement((U32)(230 - NG_nFontHeight()), (S32)(hi.y - lo.y));
  // The axis that needs the larger value wins, and the result is clamped to 8..25; for example, sx
  // 12 and sy 14 write 14.
  S32 v = sx > sy ? sx : sy;
  v = v < 8 ? 8 : (v > 25 ? 25 : v);
  write(v);
}
