// The share dialogs: this unit's own waypoints, or its saved routes, each
// marked shared with the linked head or locked to this unit, changed one
// by one or all at once; a waypoint a shared route uses cannot be locked.
// Leaving one with changes stores the changed items and starts a bulk
// share through the unit link, unless more are shared than the link can
// take.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <utility>

#include "data/icons.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navedit/t_nav_edit_priv.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/ui/u_menu_controls.h"
#include "source/unitlink/u_gateway_nav.h"

using namespace navedit;

namespace {

NAV_LOCAL_TEXT(Select_shared_waypoints, "Select Waypoints to Share");
NAV_LOCAL_TEXT(Share_all, "Share All");
NAV_LOCAL_TEXT(Lock_all, "Lock All");
NAV_LOCAL_TEXT(Shared, "Shared");
NAV_LOCAL_TEXT(Select_shared_routes, "Select Routes to Share");
NAV_LOCAL_TEXT(Routes, "Routes");

// Each waypoint's mark: -1 is a waypoint used in a shared route, which counts as shared and cannot
// be flipped, 0 shared, 1 locked to this unit.
enum WYPT_SHARE_STATUS : S32 {
  WYPT_NOT_LOCKABLE = -1,
  WYPT_SHARED = 0,
  WYPT_LOCKED = 1,
};

// One list entry, eight bytes in the second list buffer.
struct TMP_SHARE_STATUS {
  U16 sortedIndex;
  WYPT_SHARE_STATUS eShareState;
};
// The entries are laid over the reserved buffer, so the build fails if their size changes.
static_assert(sizeof(TMP_SHARE_STATUS) == 8, "a share entry is eight bytes");

// Fixed rows above the list: Share All at -3, Lock All at -2 and the sort row at -1; list rows
// start at 0.
constexpr S32 kShareAllRow = -3, kLockAllRow = -2, kSortRow = -1;
// Five list rows fit below the fixed rows.
constexpr S32 kPageRows = 5;

struct WPT_SHARE {
  S32 nPosition;
  S32 nTop;
  U16* au16SortedIndexes;
  // Points at pMarks(), one entry per row of au16SortedIndexes.
  TMP_SHARE_STATUS* shareStatus;
  U32 nCount;
  // Marks that are not locked, so waypoints that cannot be locked count as shared.
  U32 sharedCount;
  U32 eSortBy;
  U32 ePosFormat;
  U32 nLang;
  // Set by any change to a mark, including an all-row press that changed nothing.
  BOOLEAN bIsDirty;
  BOOLEAN bTooMany;
  // How many shared waypoints exceed NAV_EDIT_LINK_WAYPOINTS; updated only while bTooMany is set.
  S32 nCountTooMany;
};
WPT_SHARE s_WptShare{};

struct RTE_SHARE {
  S32 nPosition;
  S32 nTop;
  U16* au16SortedIndexes;
  U32 nCount;
  U32 sharedCount;
  U32 ePosFormat;
  U32 nLang;
  // TRUE locks the route in the same row of au16SortedIndexes to this unit.
  BOOLEAN bNotShared[NAV_EDIT_LIST_CAPACITY];
  BOOLEAN bIsDirty;
  BOOLEAN bTooMany;
  S32 nCountTooMany;
};
RTE_SHARE s_RteShare{};
// Route dialog rows: Share All at -2 and Lock All at -1, with six list rows, as it has no sort
// row.
constexpr S32 kRouteShareAllRow = -2, kRouteLockAllRow = -1, kRoutePageRows = 6;

TMP_SHARE_STATUS* pMarks(void) { return reinterpret_cast<TMP_SHARE_STATUS*>(s_aRerservedBuffer2); }

// This unit's waypoints (temporary ones too, networked tables not) in the
// dialog's order.
U32 u32BuildList(U32 eSortBy) {
  U16 u16Count = 0;
  // FALSE leaves out networked waypoints; the count is capped at the list capacity.
  T_NAV_vGetSortedWaypoints(eSortBy, &u16Count, s_au16SortedIndexes, TRUE, FALSE);
  return std::min<U32>(u16Count, NAV_EDIT_LIST_CAPACITY);
}

// The mark a stored waypoint has when the dialog opens.
WYPT_SHARE_STATUS eStoredMark(U16 id) {
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
  // The locked flag is read under RES_NAV_DATA; a missing waypoint reads as not locked.
  const bool bLocked = w != nullptr && w->bWpNotShared();
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
  if (bLocked) return WYPT_LOCKED;
  // A locked waypoint stays locked even when a shared route uses it; otherwise use in a shared
  // route makes it not lockable.
  return T_NAV_TWR_bIsWaypointInSharedRoute(id) ? WYPT_NOT_LOCKABLE : WYPT_SHARED;
}

void vMarkFromStore(void) {
  WPT_SHARE& d = s_WptShare;
  d.sharedCount = 0;
  for (U32 i = 0; i < d.nCount; ++i) {
    const U16 id = d.au16SortedIndexes[i];
    d.shareStatus[i] = TMP_SHARE_STATUS{id, eStoredMark(id)};
    // sharedCount counts every mark but the locked ones.
    if (d.shareStatus[i].eShareState != WYPT_LOCKED) ++d.sharedCount;
  }
}

// After a new sort order: every mark moved to its waypoint's new row.
void vReorderMarks(void) {
  WPT_SHARE& d = s_WptShare;
  for (U32 i = 0; i < d.nCount; ++i) {
    // Each row takes the mark of the waypoint now listed there by swapping it up from a later row.
    // Example: marks A, B, C and new order C, A, B: row 0 swaps with row 2 giving C, B, A, row 1
    // swaps giving C, A, B, and row 2 already matches.
    if (d.shareStatus[i].sortedIndex == d.au16SortedIndexes[i]) continue;
    for (U32 j = i + 1; j < d.nCount; ++j) {
      if (d.shareStatus[j].sortedIndex == d.au16SortedIndexes[i]) {
        std::swap(d.shareStatus[i], d.shareStatus[j]);
        break;
      }
    }
  }
}

bool bSortStep(bool bRight) {
  WPT_SHARE& d = s_WptShare;
  // Right steps Name or any other order to Time and Time to Distance, stopping at Distance; left
  // steps Time to Name and any other to Time, stopping at Name.
  U32 next = NAV_WPT_SORT_BY_TIME;
  if (bRight) {
    if (d.eSortBy == NAV_WPT_SORT_BY_DISTANCE) return false;
    if (d.eSortBy == NAV_WPT_SORT_BY_TIME) next = NAV_WPT_SORT_BY_DISTANCE;
  } else {
    if (d.eSortBy == NAV_WPT_SORT_BY_NAME) return false;
    if (d.eSortBy == NAV_WPT_SORT_BY_TIME) next = NAV_WPT_SORT_BY_NAME;
  }
  d.eSortBy = next;
  (void)H_DATABASE_bUpdateValueU32(FCID("SNWS"), d.eSortBy, P_NORMAL);
  // The store's list has the same waypoints as long as the dialog is open.
  d.nCount = std::min(d.nCount, u32BuildList(d.eSortBy));
  vReorderMarks();
  return true;
}

bool bFlip(void) {
  WPT_SHARE& d = s_WptShare;
  TMP_SHARE_STATUS& m = d.shareStatus[d.nPosition];
  // A waypoint in a shared route is refused, and the in-shared-route text goes to
  // T_GATEWAY_NAV_vSetGatewayFeedbackMsg.
  if (m.eShareState == WYPT_NOT_LOCKABLE) {
    T_GATEWAY_NAV_vSetGatewayFeedbackMsg(pcText(NAV_EDIT_txtWaypoint_in_shared_route, d.nLang));
    return false;
  }
  if (m.eShareState == WYPT_SHARED) {
    m.eShareState = WYPT_LOCKED;
    --d.sharedCount;
  } else {
    m.eShareState = WYPT_SHARED;
    ++d.sharedCount;
  }
  d.bIsDirty = TRUE;
  return true;
}

void vAll(WYPT_SHARE_STATUS eFrom, WYPT_SHARE_STATUS eTo) {
  WPT_SHARE& d = s_WptShare;
  U32 nShared = 0;
  for (U32 i = 0; i < d.nCount; ++i) {
    // Only marks equal to eFrom change; not-lockable marks keep their state and count as shared.
    // Example: Lock All turns every shared mark locked, leaving sharedCount equal to the number of
    // not-lockable ones.
    if (d.shareStatus[i].eShareState == eFrom) d.shareStatus[i].eShareState = eTo;
    if (d.shareStatus[i].eShareState != WYPT_LOCKED) ++nShared;
  }
  d.sharedCount = nShared;
  d.bIsDirty = TRUE;
}

// The stored changes and the bulk share; the caller holds RES_NAV_EDIT.
void vSave(void) {
  const WPT_SHARE& d = s_WptShare;
  // One change byte per local waypoint slot below the highest in use: 0 unchanged, 1 now shared, 2
  // now locked.
  const U16 n = T_NAV_TWR_u16GetMaxUsedWaypoint();
  // At least one byte is allocated, so an empty store still hands a buffer on.
  U8* pChanges = static_cast<U8*>(calloc(n > 0 ? n : 1, 1));
  unsigned nStored = 0;
  for (U32 i = 0; i < d.nCount; ++i) {
    const TMP_SHARE_STATUS m = d.shareStatus[i];
    if (m.eShareState == WYPT_NOT_LOCKABLE) continue;
    // The list is one byte per local slot: only a local waypoint below its
    // end can be told.
    if (NAV_u16WaypointTable(m.sortedIndex) != 0 || NAV_u16WaypointSlot(m.sortedIndex) >= n) {
      log_me("NAV EDIT: waypoint %04x outside the share list of %u, not changed", (unsigned)m.sortedIndex,
             (unsigned)n);
      continue;
    }
    (void)L_MUTEX_LockWait(RES_NAV_DATA);
    // A copy is taken under RES_NAV_DATA and the lock is released before the copy is changed and
    // saved.
    const WAYPOINT* p = T_NAV_TWR_pGetWaypoint(m.sortedIndex);
    WAYPOINT w{};
    const bool bHave = p != nullptr;
    if (bHave) w = *p;
    (void)L_MUTEX_Unlock(RES_NAV_DATA);
    const BOOLEAN bLock = m.eShareState == WYPT_LOCKED ? TRUE : FALSE;
    // A waypoint that is gone, or whose stored flag already matches the mark, is neither saved nor
    // written to the change bytes.
    if (!bHave || w.bWpNotShared() == bLock) continue;
    w.vSetWpNotShared(bLock);
    pChanges[NAV_u16WaypointSlot(m.sortedIndex)] = bLock ? 2 : 1;
    U_CONJUNX_vIncOfflineOperation();
    T_NAV_vSaveWaypoint(m.sortedIndex, &w, FALSE, FALSE);
    ++nStored;
  }
  (void)U_CONJUNX_u16SendStorageUpdate();
  // After all changes the storage update is sent and the waypoint hashes are recomputed; then the
  // change bytes go to the bulk share and are not freed here.
  T_NAV_TWR_vHashWaypoints();
  log_me("NAV EDIT: share marks saved, %u waypoint(s) changed", nStored);
  T_GATEWAY_NAV_vStartBulkWayptShare(n, pChanges);
}

// The question of too much to share: its yes discards the changes and
// closes, its no stays.
void vAskDiscard(U32 nLang) {
  // Static storage keeps the composed text alive after this returns; yes goes to T_NAV_vSWCancel
  // and no has no handler.
  static char s_pTooManyMsg[200];
  // Both dialogs' excess counts are used; the other dialog's count is whatever it last held.
  vComposeTooMany(pcText(NAV_EDIT_txtConjunx_too_much_cnfrm, nLang), s_WptShare.nCountTooMany,
                  s_RteShare.nCountTooMany, s_pTooManyMsg, sizeof s_pTooManyMsg);
  T_NAV_CONF_vSetup(s_pTooManyMsg, &T_NAV_vSWCancel, nullptr);
}

// The route marks saved and the bulk share started; the caller holds
// RES_NAV_EDIT.
void vSaveRoutes(void) {
  const RTE_SHARE& d = s_RteShare;
  // Capped at NAV_ROUTES so every slot taken indexes inside the change bytes.
  const U16 n = std::min<U16>(T_NAV_TWR_u16GetMaxUsedRoute(), NAV_ROUTES);
  U8* pChanges = static_cast<U8*>(calloc(n > 0 ? n : 1, 1));
  unsigned nStored = 0;
  for (U32 i = 0; i < d.nCount; ++i) {
    const U16 slot = d.au16SortedIndexes[i];
    if (slot >= n) continue;
    ROUTE r{};
    T_NAV_TWR_vCopyRoute(slot, &r);
    // Empty routes and routes whose stored flag already matches the row are skipped.
    if (r.nCount() == 0 || r.bRtNotShared() == d.bNotShared[i]) continue;
    r.vSetRtNotShared(d.bNotShared[i]);
    pChanges[slot] = d.bNotShared[i] ? 2 : 1;
    T_NAV_vRouteStore(slot, &r, FALSE, FALSE);
    U_CONJUNX_vIncOfflineOperation();
    ++nStored;
  }
  (void)U_CONJUNX_u16SendStorageUpdate();
  T_NAV_TWR_vHashRoutes();
  log_me("NAV EDIT: route share marks saved, %u route(s) changed", nStored);
  // The change bytes, 1 shared and 2 locked per route slot, go to the bulk route share and are not
  // freed here.
  T_GATEWAY_NAV_vStartBulkRouteShare(n, pChanges);
}

// ------------------------------------------------------------ drawing
void vDrawFrame(BITMAP* pBitmap, S32 x0, S32 w) {
  // The same nested frame as the select dialog, starting 4 pixels higher and 2 pixels taller.
  G_BOX_vDrawRounded(pBitmap, col(128), POINT{x0 - 1, 105}, (U32)(w + 2), 298, 4);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{x0, 106}, (U32)w, 296, 4);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{x0 + 1, 107}, (U32)(w - 2), 294, 2);
  G_BOX_vDrawRoundedFilled(pBitmap, col(129), POINT{x0 + 2, 108}, (U32)(w - 4), 292, 2);
}

void vDrawAllRow(BITMAP* pBitmap, DB_TEXT_RECORD pText, U32 nLang, S32 x0, S32 w, S32 y, bool bSelected) {
  // The fill only marks the selected all-row; the outline is always drawn.
  if (bSelected) G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{x0 + 6, y - 5}, (U32)(w - 12), 27, 2);
  G_BOX_vDrawRounded(pBitmap, col(130), POINT{x0 + 6, y - 5}, (U32)(w - 12), 27, 2);
  POINT at{x0 + 12, y};
  G_STRING_vPut(pBitmap, col(131), &at, pFont16(), pcText(pText, nLang));
  U_MENU_vDrawArrowRight(pBitmap, POINT{x0 + w - 25, y}, 17, col(131));
}

const ICON* pMarkIcon(WYPT_SHARE_STATUS e, bool bSelected) {
  switch (e) {
    case WYPT_SHARED: return bSelected ? &check_sel_conjunx_icon : &check_conjunx_icon;
    case WYPT_LOCKED: return bSelected ? &lock_sel_conjunx_icon : &lock_conjunx_icon;
    // Not-lockable marks, and any other value, use the unavailable icon whether selected or not.
    default: return &check_conjunx_unavail_icon;
  }
}

// A row's mark centred on (xRight - 45, y + 8), with the arrows when the
// row is selected.
void vDrawMark(BITMAP* pBitmap, const ICON* pIcon, bool bSelected, S32 xRight, S32 y) {
  // Example: a 20-pixel icon with xRight 500 starts at 445, its left arrow at 437 and its right
  // arrow at 476.
  const S32 xIcon = xRight - 45 - pIcon->nWidth / 2;
  G_ICON_vPut(pBitmap, pIcon, POINT{(PIXEL)xIcon, (PIXEL)(y + 8 - pIcon->nHeight / 2)});
  if (!bSelected) return;
  U_MENU_vDrawArrowLeft(pBitmap, POINT{xIcon - 8, y}, 17, col(131));
  U_MENU_vDrawArrowRight(pBitmap, POINT{xRight - 24, y}, 17, col(131));
}

void vDrawWaypointRow(BITMAP* pBitmap, S32 row, S32 x0, S32 w, S32 y) {
  const WPT_SHARE& d = s_WptShare;
  const TMP_SHARE_STATUS m = d.shareStatus[row];
  const bool bSelected = row == d.nPosition;
  if (const WAYPOINT* p = T_NAV_TWR_pGetWaypoint(m.sortedIndex)) {
    char acName[13];
    snprintf(acName, sizeof acName, "%.12s", p->sName);
    // A waypoint in a shared route has its name drawn in colour 130 instead of 131.
    T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, col(m.eShareState == WYPT_NOT_LOCKABLE ? 130 : 131), POINT{x0 + 12, y},
                                     pFont16(), acName);
  }
  vDrawMark(pBitmap, pMarkIcon(m.eShareState, bSelected), bSelected, x0 + w, y);
}

}  // namespace

namespace navedit {

NAV_LOCAL_TEXT(NAV_EDIT_txtWaypoint_in_shared_route,
               "The waypoint cannot be locked because it is used in a shared route");
NAV_LOCAL_TEXT(NAV_EDIT_txtConjunx_too_much_cnfrm,
               "Too much data is selected for transfer to the Conjunx.  You are # waypoint(s) and # route(s) over "
               "the limit.  Discard changes and exit?");
S32 nWaypointsOverLimit(void) { return s_WptShare.nCountTooMany; }

void vComposeTooMany(const char* s, S32 nWaypoints, S32 nRoutes, char* pcOut, size_t size) {
  // Replaces the first '#' with the waypoint count and the second with the route count: "W#R#."
  // with 3 and 2 gives "W3 R2 .".
  const char* h1 = strchr(s, '#');
  const char* h2 = h1 != nullptr ? strchr(h1 + 1, '#') : nullptr;
  if (h1 != nullptr && h2 != nullptr) {
    snprintf(pcOut, size, "%.*s%d %.*s%d %s", (int)(h1 - s), s, (int)nWaypoints, (int)(h2 - h1 - 1), h1 + 1,
             (int)nRoutes, h2 + 1);
  } else if (h1 != nullptr) {
    // A translation with one mark: the route figure follows the text.
    snprintf(pcOut, size, "%.*s%d %s %d", (int)(h1 - s), s, (int)nWaypoints, h1 + 1, (int)nRoutes);
  } else {
    // With no mark both counts follow the text.
    snprintf(pcOut, size, "%s %d %d", s, (int)nWaypoints, (int)nRoutes);
  }
}

void vShareWaypointsRender(BITMAP* pBitmap) {
  const WPT_SHARE& d = s_WptShare;
  T_NAV_vDrawTitleBox(pBitmap, Select_shared_waypoints, d.nLang);
  // Same width rule as the select dialog: the "Sort By" width plus 188, centred, or 790 from x 5.
  const S32 W = (S32)G_STRING_u32GetWidth(pFont16(), pcText(NAV_EDIT_txtSort_By, d.nLang));
  const S32 w = W + 188 < 790 ? W + 188 : 790;
  const S32 x0 = W + 188 < 790 ? (800 - w) / 2 : 5;
  vDrawFrame(pBitmap, x0, w);
  // Unlike the select dialog, the up mark shows only once the list has scrolled past its first
  // row.
  T_NAV_vDrawScrollTab(pBitmap, POINT{x0 + w - 1, 106}, d.nTop > 0 ? TRUE : FALSE,
                       d.nTop + kPageRows < (S32)d.nCount ? TRUE : FALSE);
  vDrawAllRow(pBitmap, Share_all, d.nLang, x0, w, 374, d.nPosition == kShareAllRow);
  vDrawAllRow(pBitmap, Lock_all, d.nLang, x0, w, 341, d.nPosition == kLockAllRow);
  POINT sortAt{x0 + 12, 308};
  G_STRING_vPut(pBitmap, col(131), &sortAt, pFont16(), pcText(NAV_EDIT_txtSort_By, d.nLang));
  const bool bSortSelected = d.nPosition == kSortRow;
  const U32 b = u32WidestSortChoice(3, d.nLang);
  // Selected, the box offers Name, Time and Distance; otherwise it gets all seven texts so any
  // stored order shows.
  vDrawWaypointSortBox(pBitmap, POINT{x0 + w - 28 - (S32)(bSortSelected ? b : 120), 304}, b, bSortSelected,
                       bSortSelected ? 3 : 7, d.eSortBy, d.nLang);
  POINT headAt{x0 + 12, 280};
  G_STRING_vPut(pBitmap, col(131), &headAt, pFont16(), pcText(NAV_EDIT_txtWaypoints, d.nLang));
  const char* pcShared = pcText(Shared, d.nLang);
  POINT sharedAt{(PIXEL)(x0 + w - 6 - (S32)G_STRING_u32GetWidth(pFont16(), pcShared)), 280};
  G_STRING_vPut(pBitmap, col(131), &sharedAt, pFont16(), pcShared);
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  // Fixed rows draw at fixed heights, so the list starts at row 0 while nTop is still negative;
  // list row i of the page sits at y 250 - 33 i.
  const S32 first = std::max<S32>(d.nTop, 0);
  for (S32 i = 0; i < kPageRows && first + i < (S32)d.nCount; ++i)
    vDrawWaypointRow(pBitmap, first + i, x0, w, 250 - 33 * i);
  // The info box is drawn only for a list row whose waypoint still exists.
  if (d.nPosition >= 0 && d.nPosition < (S32)d.nCount) {
    if (const WAYPOINT* p = T_NAV_TWR_pGetWaypoint(d.shareStatus[d.nPosition].sortedIndex)) {
      vDrawInfoBoxFrame(pBitmap);
      vDrawCreatedLine(pBitmap, d.nLang, p->u32DateTime, 226, 22);
      vDrawPositionLine(pBitmap, p->pt, d.ePosFormat, d.nLang);
    }
  }
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
}

// EXIT on a share list: an unchanged list closes; a changed one asks to
// discard when it shares more than the link takes, else to save.
void vShareListExit(BOOLEAN bDirty, BOOLEAN bTooMany, U32 nLang, MENU_ACTION_FUNC pfnSave) {
  // Every path ends with an accepting click.
  if (!bDirty) {
    NAV_EDIT_vResetState();
  } else if (bTooMany) {
    vAskDiscard(nLang);
  } else {
    T_NAV_CONF_vSetup(pcText(NAV_EDIT_txtSave_Changes, nLang), pfnSave, &T_NAV_vSWCancel);
  }
  vClick(true);
}

BOOLEAN bShareWaypointsKeys(MSG_KEY_CHANGE* pMsg) {
  WPT_SHARE& d = s_WptShare;
  // EXIT is taken here, before the cursor check, so a changed list can ask before it closes.
  if (pMsg->key == KEY_MASK_EXIT) {
    vShareListExit(d.bIsDirty, d.bTooMany, d.nLang, &T_NAV_EDIT_vDoSaveSharedWaypoints);
    return TRUE;
  }
  if (pMsg->key != KEY_MASK_CURSOR) return FALSE;
  switch (pMsg->cursor) {
    case CURSOR_NORTH: vListMoveClick(pMsg, bListUp(&d.nPosition, &d.nTop, kShareAllRow)); break;
    case CURSOR_SOUTH: vListMoveClick(pMsg, bListDown(&d.nPosition, &d.nTop, (S32)d.nCount, kPageRows)); break;
    case CURSOR_EAST:
    case CURSOR_WEST: {
      const bool bRight = pMsg->cursor == CURSOR_EAST;
      bool bOk = false;
      // The all rows respond to East only; West on them is refused.
      if (d.nPosition == kShareAllRow) {
        bOk = bRight;
        if (bOk) vAll(WYPT_LOCKED, WYPT_SHARED);
      } else if (d.nPosition == kLockAllRow) {
        bOk = bRight;
        if (bOk) vAll(WYPT_SHARED, WYPT_LOCKED);
      } else if (d.nPosition == kSortRow) {
        bOk = bSortStep(bRight);
      } else {
        // A list row flips with East or West alike.
        bOk = bFlip();
      }
      vClick(bOk);
      break;
    }
    default: break;
  }
  // Recomputed after every cursor key: with sharedCount three above NAV_EDIT_LINK_WAYPOINTS,
  // bTooMany is set and nCountTooMany is 3.
  d.bTooMany = d.sharedCount > NAV_EDIT_LINK_WAYPOINTS ? TRUE : FALSE;
  if (d.bTooMany) d.nCountTooMany = (S32)(d.sharedCount - NAV_EDIT_LINK_WAYPOINTS);
  return TRUE;
}

void vShareRoutesRender(BITMAP* pBitmap) {
  const RTE_SHARE& d = s_RteShare;
  T_NAV_vDrawTitleBox(pBitmap, Select_shared_routes, d.nLang);
  const char* pcShared = pcText(Shared, d.nLang);
  // The frame is the "Shared" width plus 302, capped at 790 and centred on 800.
  const S32 W = std::min<S32>((S32)G_STRING_u32GetWidth(pFont16(), pcShared) + 302, 790);
  const S32 L = (800 - W) / 2, R = L + W;
  vDrawFrame(pBitmap, L, W);
  T_NAV_vDrawScrollTab(pBitmap, POINT{R - 1, 106}, d.nTop > 0 ? TRUE : FALSE,
                       d.nTop + kRoutePageRows < (S32)d.nCount ? TRUE : FALSE);
  vDrawAllRow(pBitmap, Share_all, d.nLang, L, W, 374, d.nPosition == kRouteShareAllRow);
  vDrawAllRow(pBitmap, Lock_all, d.nLang, L, W, 341, d.nPosition == kRouteLockAllRow);
  POINT headAt{L + 12, 313};
  G_STRING_vPut(pBitmap, col(131), &headAt, pFont16(), pcText(Routes, d.nLang));
  POINT sharedAt{(PIXEL)(R - 12 - (S32)G_STRING_u32GetWidth(pFont16(), pcShared)), 313};
  G_STRING_vPut(pBitmap, col(131), &sharedAt, pFont16(), pcShared);
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  const S32 first = std::max<S32>(d.nTop, 0);
  for (S32 i = 0; i < kRoutePageRows && first + i < (S32)d.nCount; ++i) {
    // Row i of the page is drawn at y 283 - 33 i.
    const S32 row = first + i, y = 283 - 33 * i;
    const bool bSelected = row == d.nPosition;
    const U16 slot = d.au16SortedIndexes[row];
    if (const ROUTE* r = slot < NAV_ROUTES ? T_NAV_pGetRoute(slot) : nullptr) {
      char acName[21];
      snprintf(acName, sizeof acName, "%.20s", r->sName);
      // An empty route keeps its mark but shows no name.
      if (r->nCount() != 0) T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, col(131), POINT{L + 12, y}, pFont16(), acName);
    }
    vDrawMark(pBitmap, pMarkIcon(d.bNotShared[row] ? WYPT_LOCKED : WYPT_SHARED, bSelected), bSelected, R, y);
  }
  // The route info box needs a list row whose slot holds a route with points.
  const ROUTE* pFocused = d.nPosition >= 0 && d.au16SortedIndexes[d.nPosition] < NAV_ROUTES
                              ? T_NAV_pGetRoute(d.au16SortedIndexes[d.nPosition])
                              : nullptr;
  if (pFocused != nullptr && pFocused->nCount() != 0) vDrawRouteInfoBox(pBitmap, *pFocused, d.nLang);
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
}

BOOLEAN bShareRoutesKeys(MSG_KEY_CHANGE* pMsg) {
  RTE_SHARE& d = s_RteShare;
  if (pMsg->key == KEY_MASK_EXIT) {
    vShareListExit(d.bIsDirty, d.bTooMany, d.nLang, &T_NAV_EDIT_vDoSaveSharedRoutes);
    return TRUE;
  }
  if (pMsg->key != KEY_MASK_CURSOR) return FALSE;
  switch (pMsg->cursor) {
    case CURSOR_NORTH: vListMoveClick(pMsg, bListUp(&d.nPosition, &d.nTop, kRouteShareAllRow)); break;
    case CURSOR_SOUTH: vListMoveClick(pMsg, bListDown(&d.nPosition, &d.nTop, (S32)d.nCount, kRoutePageRows)); break;
    case CURSOR_EAST:
    case CURSOR_WEST:
      // On the all rows, East sets every row to that row's choice and counts all or none as
      // shared; West is refused.
      if (d.nPosition < 0) {
        const bool bRight = pMsg->cursor == CURSOR_EAST;
        if (bRight) {
          const BOOLEAN bLock = d.nPosition == kRouteLockAllRow ? TRUE : FALSE;
          for (U32 i = 0; i < d.nCount; ++i) d.bNotShared[i] = bLock;
          d.sharedCount = bLock ? 0 : d.nCount;
          d.bIsDirty = TRUE;
        }
        vClick(bRight);
        break;
      }
      // Routes have no not-lockable state, so a list row always flips and the count moves by one.
      d.bNotShared[d.nPosition] = d.bNotShared[d.nPosition] ? FALSE : TRUE;
      d.sharedCount = d.bNotShared[d.nPosition] ? d.sharedCount - 1 : d.sharedCount + 1;
      d.bIsDirty = TRUE;
      vClick(true);
      break;
    default: break;
  }
  // The same excess rule as the waypoint dialog, against NAV_EDIT_LINK_ROUTES.
  d.bTooMany = d.sharedCount > NAV_EDIT_LINK_ROUTES ? TRUE : FALSE;
  if (d.bTooMany) d.nCountTooMany = (S32)(d.sharedCount - NAV_EDIT_LINK_ROUTES);
  return TRUE;
}

void vSnapshotShareRoutes(NAV_EDIT_SNAPSHOT* pSnap) {
  const RTE_SHARE& d = s_RteShare;
  pSnap->nPosition = d.nPosition;
  pSnap->nTop = d.nTop;
  pSnap->nCount = d.nCount;
  pSnap->sharedCount = d.sharedCount;
  pSnap->bTooMany = d.bTooMany;
  pSnap->nCountTooMany = d.nCountTooMany;
  pSnap->bDirty = d.bIsDirty;
  for (U32 i = 0; i < d.nCount; ++i) {
    pSnap->list.push_back(d.au16SortedIndexes[i]);
    // Marks are reported as 1 for locked and 0 for shared.
    pSnap->marks.push_back(d.bNotShared[i] ? 1 : 0);
  }
}

void vSnapshotShareWaypoints(NAV_EDIT_SNAPSHOT* pSnap) {
  const WPT_SHARE& d = s_WptShare;
  pSnap->nPosition = d.nPosition;
  pSnap->nTop = d.nTop;
  pSnap->nCount = d.nCount;
  pSnap->eSortBy = d.eSortBy;
  pSnap->sharedCount = d.sharedCount;
  pSnap->bTooMany = d.bTooMany;
  pSnap->nCountTooMany = d.nCountTooMany;
  pSnap->bDirty = d.bIsDirty;
  for (U32 i = 0; i < d.nCount; ++i) {
    pSnap->list.push_back(d.shareStatus[i].sortedIndex);
    // Marks are reported as their enum values -1, 0 and 1.
    pSnap->marks.push_back(d.shareStatus[i].eShareState);
  }
}

}  // namespace navedit

BOOLEAN T_NAV_EDIT_bShareWaypointSetup(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  WPT_SHARE& d = s_WptShare;
  U32 u = 0;
  d.eSortBy =
      H_DATABASE_bFetchU32(FCID("SNWS"), &u) ? std::min<U32>(u, NAV_WPT_SORT_BY_WAYPOINTS) : NAV_WPT_SORT_BY_NAME;
  d.au16SortedIndexes = s_au16SortedIndexes;
  d.shareStatus = pMarks();
  d.nCount = u32BuildList(d.eSortBy);
  // Marks are read even for an empty list, where the loop does nothing and sharedCount becomes 0.
  vMarkFromStore();
  const BOOLEAN bAny = d.nCount > 0 ? TRUE : FALSE;
  if (bAny) {
    // The cursor and page start at Share All, the top row.
    d.nPosition = d.nTop = kShareAllRow;
    d.ePosFormat = u32PositionFormat();
    d.nLang = u32Language();
    d.bIsDirty = FALSE;
    log_me("NAV EDIT: share waypoints, %u waypoints, %u shared", (unsigned)d.nCount, (unsigned)d.sharedCount);
    vOpen(NAV_EDIT_SHARE_WAYPOINTS, Select_shared_waypoints);
  }
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  return bAny;
}

void T_NAV_EDIT_vSaveSharedWaypoints(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  // Saves without closing, and only while the share-waypoints dialog is open, so a call after it
  // closed does nothing.
  if (s_eNavEditState == NAV_EDIT_SHARE_WAYPOINTS) vSave();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  vClick(true);
}

// The confirmation's answer runs on the navigation task outside the
// dialog's lock.
void T_NAV_EDIT_vDoSaveSharedWaypoints(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  if (s_eNavEditState == NAV_EDIT_SHARE_WAYPOINTS) {
    vSave();
    NAV_EDIT_vResetState();
  }
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  vClick(true);
}

BOOLEAN T_NAV_EDIT_bShareRoutesSetupList(const U16* pu16Slots, U32 nCount) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  RTE_SHARE& d = s_RteShare;
  d.au16SortedIndexes = s_au16SortedIndexes;
  d.nCount = std::min<U32>(nCount, NAV_EDIT_LIST_CAPACITY);
  d.sharedCount = 0;
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  for (U32 i = 0; i < d.nCount; ++i) {
    // The caller's slots are copied into the shared list; a slot at or past NAV_ROUTES, or one
    // without a route, counts as shared.
    d.au16SortedIndexes[i] = pu16Slots[i];
    const ROUTE* r = pu16Slots[i] < NAV_ROUTES ? T_NAV_pGetRoute(pu16Slots[i]) : nullptr;
    d.bNotShared[i] = r != nullptr && r->bRtNotShared() ? TRUE : FALSE;
    if (!d.bNotShared[i]) ++d.sharedCount;
  }
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
  const BOOLEAN bAny = d.nCount > 0 ? TRUE : FALSE;
  if (bAny) {
    d.nPosition = d.nTop = kRouteShareAllRow;
    d.ePosFormat = u32PositionFormat();
    d.nLang = u32Language();
    d.bIsDirty = FALSE;
    d.bTooMany = FALSE;
    log_me("NAV EDIT: share routes, %u routes, %u shared", (unsigned)d.nCount, (unsigned)d.sharedCount);
    vOpen(NAV_EDIT_SHARE_ROUTES, Select_shared_routes);
  }
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  return bAny;
}

BOOLEAN T_NAV_EDIT_bShareRoutesSetup(void) {
  // The buffer has one entry more than there are route slots.
  U16 au16Slots[NAV_ROUTES + 1];
  U16 u16Count = 0;
  T_NAV_vGetRoutes(&u16Count, au16Slots);
  // The store holds no more than its route slots.
  return T_NAV_EDIT_bShareRoutesSetupList(au16Slots, std::min<U16>(u16Count, NAV_ROUTES));
}

void T_NAV_EDIT_vSaveSharedRoutes(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  // Saves only a non-empty list of the open route dialog and leaves it open, with no click.
  if (s_eNavEditState == NAV_EDIT_SHARE_ROUTES && s_RteShare.nCount > 0) vSaveRoutes();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}

void T_NAV_EDIT_vDoSaveSharedRoutes(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  if (s_eNavEditState == NAV_EDIT_SHARE_ROUTES) {
    // An empty list skips the save but still closes the dialog.
    if (s_RteShare.nCount > 0) vSaveRoutes();
    NAV_EDIT_vResetState();
  }
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  vClick(true);
}
