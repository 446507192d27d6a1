// The waypoint manager's screen and state: opening and closing, the layer's
// draw callback, the switch back to browsing, the selection test and the
// helpers the manager's files share (t_nav_group.h).
#include <stdio.h>
#include <string.h>

#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/chart/t_chart_image.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/t_menu.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/wpmanager_upcalls.h"

// The manager's shared state. The functions here read and write it inside an NG_LOCK, except
// NG_u16HighlightedId, which takes none.
NG_STATE g_NG;

namespace {

NAV_LOCAL_TEXT(Default_Group, "Default Group");
NAV_LOCAL_TEXT(Sort_By, "Sort By");
NAV_LOCAL_TEXT(Reverse, "Reverse");
NAV_LOCAL_TEXT(Options, "Options");

constexpr U32 KEYS_BUT_CURSOR = 0xFFEF;
// The power key was registered with the others: it is released with them,
// so that after closing it goes back to whoever had it before.
constexpr U32 KEYS_RELEASED = 0xFFFF;

// Nesting of NG_LOCK on the task that holds mutex 9, and whether the menu
// task is to be told, once the outermost hold ends, that no menu is active
// (its lock is never taken while mutex 9 is held).
int s_nLockDepth = 0;
bool s_bReleaseMenuPending = false;

// Registers key-down for the KEYS_BUT_CURSOR keys as non-cursor keys, then the cursor mask as
// CURSOR_4, both in dialog-box mode for M_NAV.
void vRegisterKeys(void) {
  (void)U_KEYBOARD_bRegisterKeys(M_NAV, KEYS_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  (void)U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
}

// The closing steps the three closing operations share.
void vReleaseKeysAndLayer(void) {
  (void)U_KEYBOARD_bUnregisterKeys(M_NAV, KEYS_RELEASED);
  (void)U_VIEW_bUnRegisterLayer(NAV_GROUP_MAIN_LAYER);
}

// The default group's path "A/B/C", stopping before a name that would make
// it longer than 127 characters.
void vDefaultGroupPath(char* pcOut, size_t size) {
  // The path is built leaf first, each step putting the next group up in front. Example, default C
  // under B under A: "C", then "B/C", then "A/B/C". The walk ends at the root (parent NG_NONE), at
  // an id with no group header, or after NG_UPWARD_WALK_LIMIT steps.
  char acPath[128] = "";
  U16 id = T_NAV_GROUP_DATA_nGetDefaultGroup();
  for (U32 steps = 0; steps < NG_UPWARD_WALK_LIMIT; ++steps) {
    const GROUP_HEADER* h = NG_pHeader(id);
    if (h == nullptr) break;
    char acName[13];
    // A stored name is 12 bytes and may lack a terminator, hence the 13-byte copy.
    memcpy(acName, h->sName, 12);
    acName[12] = '\0';
    const size_t nLen = strlen(acPath), nName = strlen(acName);
    // The 1 counts the slash. The name that would pass 127 characters is dropped, along with every
    // group above it.
    if (nLen + nName + 1 > 127) break;
    char acNew[128];
    snprintf(acNew, sizeof acNew, nLen == 0 ? "%s%s" : "%s/%s", acName, acPath);
    memcpy(acPath, acNew, sizeof acPath);
    if (h->u16ParentIndex == NG_NONE) break;
    id = h->u16ParentIndex;
  }
  snprintf(pcOut, size, "%s", acPath);
}

}  // namespace

// ------------------------------------------------------------ shared helpers
NG_LOCK::NG_LOCK() {
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  // The depth is counted after the mutex is taken and, in the destructor, lowered before it is let
  // go, so only the holder changes it.
  ++s_nLockDepth;
}
NG_LOCK::~NG_LOCK() {
  // Only the outermost hold acts on the pending flag. It clears the flag under the mutex and calls
  // the menu task after unlocking.
  const bool bRelease = --s_nLockDepth == 0 && s_bReleaseMenuPending;
  if (bRelease) s_bReleaseMenuPending = false;
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
  if (bRelease) T_MENU_vUpdateActivateMenu(NO_MENU);
}

void NG_vClick(BOOLEAN bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }
void NG_vRedraw(void) { (void)L_SEMA_Signal(SEMA_VIEW_UPDATE); }
// Refuses an action with the bad click; the argument is ignored.
void NG_vNotAvailable(BOOLEAN bUnused) {
  (void)bUnused;
  NG_vClick(FALSE);
}

S32 NG_nFontHeight(void) {
  const FONT_DEF* f = std_11x14_font_def_ptr.load();
  // Falls back to 22 when the font is not loaded or reports a height of 0.
  return f != nullptr && f->u32Height > 0 ? (S32)f->u32Height : 22;
}

U16 NG_u16PageSize(S32 h) {
  if (h < 1) h = 22;
  // Example: h 14 gives (444 - 70) / 23 = 16 rows, and h 22 gives 334 / 31 = 10. The result is
  // then clamped to 1 through NG_SHOW_MAX.
  S32 n = (444 - 5 * h) / (h + 9);
  if (n < 1) n = 1;
  if (n > NG_SHOW_MAX) n = NG_SHOW_MAX;
  return (U16)n;
}

NG_KIND NG_eKind(U16 id) {
  // The tests run in this order, so an id matching two patterns takes the first. Example 0x4C10:
  // its top bits fail the waypoint, group and route tests. Unless NAV_bIsTrackId claims it, mask
  // 0xCE00 gives 0x4C00 and index 16 is within 49, so it is a sternix.
  if (id == NG_NONE) return NG_KIND_NONE;
  if ((id & 0xC000) == 0 && (id & 0x0FFF) <= 2999) return NG_KIND_WAYPOINT;
  if ((id & 0xF000) == 0xC000 && (id & 0x0FFF) <= 2999) return NG_KIND_GROUP;
  if ((id & 0xC800) == 0x8800 && (id & 0x07FF) <= 49) return NG_KIND_ROUTE;
  if (NAV_bIsTrackId(id, T_NAV_GROUP_DATA_u16Getu7UnitID())) return NG_KIND_TRACK;
  if ((id & 0xCE00) == 0x4C00 && (id & 0x01FF) <= 49) return NG_KIND_STERNIX;
  return NG_KIND_OTHER;
}

const GROUP_HEADER* NG_pHeader(U16 id) {
  if (!NG_bIsGroup(id)) return nullptr;
  const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
  // The id must be a group, and its slot must carry the group-header status.
  return s != nullptr && s->tHeader.u8Status() == WP_STATUS_GROUP_HEADER ? &s->tHeader : nullptr;
}

const GROUP_BODY* NG_pBody(U16 id) {
  // Only the top two bits are checked before the slot is fetched; the slot's status decides the
  // rest.
  if (id == NG_NONE || (id & 0xC000) != 0xC000) return nullptr;
  const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
  return s != nullptr && s->tBody.u8Status() == WP_STATUS_GROUP_BODY ? &s->tBody : nullptr;
}

const ROUTE* NG_pRoute(U16 id) {
  if (!NG_bIsRoute(id)) return nullptr;
  const ROUTE* r = T_NAV_pGetRoute(NG_u16RouteIndex(id));
  // A route slot with no points and no date counts as empty.
  return r != nullptr && (r->nCount() != 0 || r->u32DateTime != 0) ? r : nullptr;
}

static void vCopyName(char* pcOut, size_t size, const char* pcName, size_t nMax) {
  if (size == 0) return;
  // Copies at most nMax bytes or up to a NUL, cut to size - 1. Example: a 12-byte name into size 8
  // gives 7 bytes and a terminator.
  const size_t n = strnlen(pcName, nMax) < size - 1 ? strnlen(pcName, nMax) : size - 1;
  memcpy(pcOut, pcName, n);
  pcOut[n] = '\0';
}

BOOLEAN NG_bItemName(U16 id, char* pcOut, size_t size) {
  // Emptied first, so any FALSE return leaves an empty string.
  if (size > 0) pcOut[0] = '\0';
  switch (NG_eKind(id)) {
    case NG_KIND_GROUP:
      if (const GROUP_HEADER* h = NG_pHeader(id)) return vCopyName(pcOut, size, h->sName, 12), TRUE;
      return FALSE;
    case NG_KIND_WAYPOINT: {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
      // A free slot, or any status from WP_STATUS_GROUP_HEADER up, is not a waypoint.
      if (w == nullptr || w->u8Status() == WP_STATUS_FREE || w->u8Status() >= WP_STATUS_GROUP_HEADER) return FALSE;
      return vCopyName(pcOut, size, w->sName, 12), TRUE;
    }
    case NG_KIND_ROUTE:
      if (const ROUTE* r = NG_pRoute(id)) return vCopyName(pcOut, size, r->sName, 20), TRUE;
      return FALSE;
    case NG_KIND_TRACK: {
      const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NG_u16TrackIndex(id));
      if (t == nullptr || t->u16Count == 0) return FALSE;
      return vCopyName(pcOut, size, t->sName, 20), TRUE;
    }
    case NG_KIND_STERNIX: {
      const STERNIX* s = T_NAV_pGetSternix(NG_u16TrackIndex(id));
      if (s == nullptr || s->tHeader.nCount == 0) return FALSE;
      return vCopyName(pcOut, size, s->tHeader.sName, 12), TRUE;
    }
    default:
      return FALSE;
  }
}

void NG_vAppend(char* pcOut, size_t size, const char* pcText) {
  if (size == 0 || pcText == nullptr) return;
  // Existing text is read only within size - 1, and the append stops at that same limit. Example:
  // size 8, "abc" plus "defgh" gives "abcdefg".
  const size_t n = strnlen(pcOut, size - 1);
  size_t i = 0;
  for (; n + i < size - 1 && pcText[i] != '\0'; ++i) pcOut[n + i] = pcText[i];
  pcOut[n + i] = '\0';
}

U16 NG_u16HighlightedId(void) {
  const NG_STATE& s = g_NG;
  // Returns NG_NONE when the highlight lies past the shown list or past the array.
  if (s.s_u16HighlightIndex >= s.s_u16ShowItemsCount || s.s_u16HighlightIndex >= NG_SHOW_MAX) return NG_NONE;
  return s.s_u16ShowItemIDs[s.s_u16HighlightIndex];
}

void NG_vResetForTest(void) {
  NG_LOCK lock;
  // Reset under the lock, so another task holding NG_LOCK never sees a half-reset state.
  g_NG = NG_STATE();
}

// ------------------------------------------------------------ opening and closing
void NAV_GROUP_vSetup(void) {
  // The menu call comes before NG_LOCK, because the menu task's lock is never taken while mutex 9
  // is held.
  T_MENU_vUpdateActivateMenu(MAIN_GRP_MENU);
  {
    NG_LOCK lock;
    NG_STATE& s = g_NG;
    // Takes NG_LOCK again, nested. Its selection-bar text reads the current group id before the
    // default group is entered below.
    T_NAV_GROUP_vSwitchToBrowseMode();
    s.s_FuncPtr_MultiSelectDone = nullptr;
    s.s_u16HighlightIndex = 0;
    s.s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
    s.s_u16CurrentGroupPathDepth = 1;
    s.s_InputState = STATE_ITEM_LIST;
    s.s_u16MaxShowItems = NG_u16PageSize(NG_nFontHeight());
    // The preview's scale index starts at 16 on a unit that never had one.
    S32 incn = 0;
    // Written only when the fetch fails, so a stored index is kept.
    if (!H_DATABASE_bFetchS32(FCID("INCN"), &incn)) {
      (void)H_DATABASE_bUpdateEverythingS32(FCID("INCN"), 16, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    }
    const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
    // A default that is neither a group nor a route enters nothing here.
    if (NG_bIsGroup(def)) {
      (void)T_NAV_GROUP_bEnterGroup(def, NG_NONE);
    } else if (NG_bIsRoute(def)) {
      (void)T_NAV_GROUP_bEnterRoute(def, NG_NONE);
    }
    T_NAV_GROUP_vComputeChartScale();
    // Routes get no group path; any other id gets one built.
    if (!NG_bIsRoute(def)) T_NAV_GROUP_vGenerateGroupPath(def);
    vRegisterKeys();
    (void)U_VIEW_bRegisterLayer(&T_NAV_GROUP_vRender, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                                nullptr);
    T_CHART_vEnableChartInPopupWindow(TRUE);
    log_me("NAV_GROUP: manager open, %u items listed", (unsigned)s.s_u16ListCount);
  }
  NG_vClick(TRUE);
  NG_vRedraw();
}

void NAV_GROUP_vShutdown(void) {
  NG_LOCK lock;
  // A second call returns at once. Unlike vCloseFromInside, there is no garbage scan and no menu
  // release.
  if (g_NG.s_InputState == STATE_SLEEP) return;
  g_NG.s_InputState = STATE_SLEEP;
  vReleaseKeysAndLayer();
  T_CHART_vEnableChartInPopupWindow(FALSE);
  log_me("NAV_GROUP: manager closed");
}

static void vCloseFromInside(void) {
  NG_LOCK lock;
  if (g_NG.s_InputState == STATE_SLEEP) return;
  g_NG.s_InputState = STATE_SLEEP;
  // Scans from the root group for garbage before the keys and the layer are released.
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  T_CHART_vEnableChartInPopupWindow(FALSE);
  vReleaseKeysAndLayer();
  // Told once mutex 9 is let go (the menu task's lock comes first).
  s_bReleaseMenuPending = true;
  log_me("NAV_GROUP: manager closed");
}

void NAV_GROUP_vReset(U32 u32Priority) {
  (void)u32Priority;
  vCloseFromInside();
}

void T_NAV_GROUP_vExitMainWindow(void) { vCloseFromInside(); }

void T_NAV_GROUP_vExitDialog(void) {
  NG_LOCK lock;
  // There is no STATE_SLEEP test here, and the chart popup and the menu are left as they are.
  g_NG.s_InputState = STATE_SLEEP;
  vReleaseKeysAndLayer();
}

BOOLEAN NAV_GROUP_vWindowExist(void) {
  NG_LOCK lock;
  // The two queries are opposites: this one reports open, the next one asleep.
  return g_NG.s_InputState != STATE_SLEEP ? TRUE : FALSE;
}

BOOLEAN T_NAV_GROUP_vKeepInputStateMode(void) {
  NG_LOCK lock;
  return g_NG.s_InputState == STATE_SLEEP ? TRUE : FALSE;
}

void NAV_GROUP_vSetCurrentHighlight(U16 u16WaypointId) {
  NG_LOCK lock;
  // Only stored here; nothing in this file reads it.
  g_NG.s_u16NewMarkedWpUid = u16WaypointId;
}

BOOLEAN T_NAV_GROUP_vNavGroup(void) { return T_GATEWAY_bLocalSupportGroupNavData(); }

// ------------------------------------------------------------ drawing
void T_NAV_GROUP_vRender(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  if (pBitmap == nullptr) return;
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  if (s.s_InputState == STATE_SLEEP) return;
  const U16 cur = s.s_u16CurrentGroupID;
  bool bValid = true;
  // Group ids with an index within 2999 need a header and every parent valid, and route ids need a
  // route. Any other id is kept as valid.
  if ((cur & 0xC000) == 0xC000) {
    if ((cur & 0x0FFF) <= 2999) bValid = NG_pHeader(cur) != nullptr && T_NAV_GROUP_bIsValidAllParentGroup(cur);
  } else if (NG_bIsRoute(cur)) {
    bValid = NG_pRoute(cur) != nullptr;
  }
  // An invalid view falls back to the default group, or else to the root, which then becomes the
  // default.
  if (!bValid) {
    const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
    if (NG_pHeader(def) != nullptr && T_NAV_GROUP_bIsValidAllParentGroup(def)) {
      (void)T_NAV_GROUP_bEnterGroup(def, NG_NONE);
      T_NAV_GROUP_vGenerateGroupPath(def);
    } else {
      const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
      (void)T_NAV_GROUP_bEnterGroup(root, NG_NONE);
      T_NAV_GROUP_vGenerateGroupPath(root);
      (void)T_NAV_GROUP_DATA_bSetDefaultGroup(root);
    }
    // Outside the item list, the highlight is cleared to NG_NONE.
    if (s.s_InputState != STATE_ITEM_LIST) s.s_u16HighlightIndex = NG_NONE;
  }
  // Drawn bottom up: the frame, then an active alarm note, then an active popup on top.
  T_NAV_GROUP_vDrawMainFrame(pBitmap, pWindowSpec);
  POPUP_ALARMWINDOW* pNote = s.s_pPopupAlarmWindow;
  if (pNote != nullptr && pNote->parent.bActive && pNote->parent.pDrawFunc != nullptr) {
    pNote->parent.pDrawFunc(&pNote->parent, pBitmap);
  }
  POPUP_WINDOW* pPopup = s.s_pPopupWindow;
  if (pPopup != nullptr && pPopup->bActive && pPopup->pDrawFunc != nullptr) pPopup->pDrawFunc(pPopup, pBitmap);
}

// ------------------------------------------------------------ browse mode
void T_NAV_GROUP_vSwitchToBrowseMode(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const int lang = nCurrentLanguage();
  char acPath[128];
  vDefaultGroupPath(acPath, sizeof acPath);
  // Example text: "Default Group: A/B/C", cut to fit the buffer.
  snprintf(s.s_strInstructionText, sizeof s.s_strInstructionText, "%s: %s", Default_Group[lang], acPath);
  snprintf(s.s_strHighSelectionBarText, sizeof s.s_strHighSelectionBarText, "%s",
           NG_bIsGroup(s.s_u16CurrentGroupID) ? Sort_By[lang] : Reverse[lang]);
  snprintf(s.s_strLowSelectionBarText, sizeof s.s_strLowSelectionBarText, "%s", Options[lang]);
  s.s_GroupMgrMode = MODE_BROWSE;
  T_NAV_vActivateUpdateHideStatus();
}

void NAV_GROUP_vReturnToBrowseState(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  T_NAV_GROUP_vSwitchToBrowseMode();
  // Clears any multi-selection, then re-enters the current group or route.
  s.s_u16SelectedCount = 0;
  s.s_u16HighlightIndex = 0;
  s.s_InputState = STATE_ITEM_LIST;
  if (NG_bIsGroup(s.s_u16CurrentGroupID)) {
    (void)T_NAV_GROUP_bEnterGroup(s.s_u16CurrentGroupID, NG_NONE);
  } else if (NG_bIsRoute(s.s_u16CurrentGroupID)) {
    (void)T_NAV_GROUP_bEnterRoute(s.s_u16CurrentGroupID, NG_NONE);
  }
}

// ------------------------------------------------------------ selection test
// TRUE when the entry is the group or one of the groups above it.
static bool bIsGroupOrAncestor(U16 u16Entry, U16 u16Group) {
  // Bounded by NG_UPWARD_WALK_LIMIT so a loop of parents still ends. An id without a group header
  // ends the walk with false.
  U16 g = u16Group;
  for (U32 steps = 0; steps < NG_UPWARD_WALK_LIMIT && g != NG_NONE; ++steps) {
    if (u16Entry == g) return true;
    const GROUP_HEADER* h = NG_pHeader(g);
    if (h == nullptr) return false;
    g = h->u16ParentIndex;
  }
  return false;
}

BOOLEAN T_NAV_GROUP_bItemSelected(U16 u16Item, U16 u16Parent, U16 u16Grandparent) {
  NG_LOCK lock;
  const NG_STATE& s = g_NG;
  // Selections count only in multi-select and paste modes.
  if (s.s_GroupMgrMode != MODE_MULTI_SELECT && s.s_GroupMgrMode != MODE_PASTE) return FALSE;
  // Bounded by both the count and NG_LIST_MAX. An entry selects the item when it is the item's
  // parent, the item itself under the same recorded parent, or the grandparent or any group above
  // it. Example: with group G selected, a waypoint whose grandparent is a child of G shows as
  // selected.
  for (U16 i = 0; i < s.s_u16SelectedCount && i < NG_LIST_MAX; ++i) {
    const U16 e = s.s_u16SelectedIDs[i];
    if (e == NG_NONE) continue;
    if (e == u16Parent) return TRUE;
    if (e == u16Item && s.s_u16SelectedIDParents[i] == u16Parent) return TRUE;
    if (u16Grandparent != NG_NONE && bIsGroupOrAncestor(e, u16Grandparent)) return TRUE;
  }
  return FALSE;
}
