// The cursor recorded track and its actions (see t_nav_sternix_cursor.h).
#include "source/nav/t_nav_sternix_cursor.h"
#include "source/nav/t_nav_keelar_store.h"

#include "source/graphics/u_view.h"

#include <stdio.h>
#include <string.h>

#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "source/common/view_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_keelar.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_points_list.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

// Repeats one English literal in each of the 22 listed entries, so NUMBER_OF_LANGUAGES must be at
// least 22 for the array to compile.
#define CURSOR_TEXT(name, text)                                                                         \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}

namespace {

// The hot-menu title for the cursor track's actions; T_NAV_vUpdateCursorSternix passes this same
// record both to register the action list and to unregister it.
CURSOR_TEXT(Sternix_, "Sternix");
CURSOR_TEXT(Edit, "Edit");
CURSOR_TEXT(Delete, "Delete");
CURSOR_TEXT(Navigate_To_Start, "Navigate to Start");
CURSOR_TEXT(Navigate_To_End, "Navigate to End");
CURSOR_TEXT(Move, "Move");
CURSOR_TEXT(Copy, "Copy");
CURSOR_TEXT(Move_Sternix, "Move Sternix");
CURSOR_TEXT(Copy_Sternix, "Copy Sternix");
CURSOR_TEXT(Direction, "Direction");
CURSOR_TEXT(Distance, "Distance");
CURSOR_TEXT(Sternix_Del_Canceled_By_Nav, "This Sternix is in use and cannot be deleted");
CURSOR_TEXT(Edit_Canceled_By_Nav, "The selected data is in use and cannot be edited");
CURSOR_TEXT(Far_for_Keelar_Navigation, "Selected location is too far for Keelar navigation");

// The Direction slider runs from -180 to 180 in steps of 5, starting from the 0 that vResetKeys
// writes to IPID.
const MENU_LIMITS SternixDirectionLimits[] = {{U_NONE, -180.0f, 180.0f, 5.0f}};
// The Distance slider has one row per distance unit (feet, metres, fathoms, and a unitless row),
// each starting at 0 with a step of 1.
const MENU_LIMITS SternixOffsetLimits[] = {
    {U_FEET, 0.0f, 300.0f, 1.0f}, {U_METRES, 0.0f, 91.0f, 1.0f}, {U_FATHOMS, 0.0f, 50.0f, 1.0f}, {U_NONE, 0.0f, 10.0f, 1.0f}};

// The slot that the preview was copied from. T_NAV_vInitMoveCopySternix sets it from the cursor
// track, and T_NAV_vResetMoveCopySternix sets it back to NAV_NONE_ID.
U32 s_u32MoveCopySternixId = NAV_NONE_ID;
// The move/copy preview record; a zero nCount means there is no preview. Its name is zeroed when
// it is taken, so a copy gets a fresh name and a move gets the old one back.
STERNIX s_tMoveCopySternix;

// Key-click feedback: every cursor action ends by signalling the good or the bad click semaphore.
void vGood(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void vBad(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// Puts the direction back to 0 and the distance back to 3. This runs both when a move/copy starts
// and when it ends, so each opening of the menu starts from the same slider values.
void vResetKeys(void) {
  (void)H_DATABASE_bUpdateValueFloat(FCID("IPID"), 0.0f, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("IPIO"), 3.0f, P_NORMAL);
}

// The preview as a new record, or the refusal when the source has no
// points (deleted while the menu was open, or no cursor track).
bool bPreviewUsable(void) {
  // Usable only if the source slot still holds points and the preview holds between 1 and
  // NAV_STERNIX_POINTS points.
  const STERNIX* source = T_NAV_pGetSternix(s_u32MoveCopySternixId);
  if (source != nullptr && source->tHeader.nCount != 0 && s_tMoveCopySternix.tHeader.nCount != 0 &&
      s_tMoveCopySternix.tHeader.nCount <= NAV_STERNIX_POINTS) {
    return true;
  }
  // On refusal the preview is discarded (mailboxes unregistered, keys reset) and the cursor
  // track's hot menu is removed, so the user has to pick the track again.
  log_me("NAV: move or copy of recorded track %u refused: no points", (unsigned)s_u32MoveCopySternixId);
  vBad();
  T_NAV_vResetMoveCopySternix();
  T_NAV_vUpdateCursorSternix(NAV_NONE_ID);
  return false;
}

// Builds the floating move/copy menu. The other menus are cleared, the cursor track is snapshotted
// into the preview, and then the title, the two sliders bound to IPID and IPIO, and an action item
// named like the menu are registered. The menu's close callback discards the preview.
void vShowMenu(DB_TEXT_RECORD pTitle, MENU_PRIORITY ePriority, MENU_ACTION_FUNC pfnAction) {
  U_MENU_vClearMenus();
  // Must come before the sliders are registered, because it resets IPID and IPIO to their start
  // values and registers the navigation mailbox for them.
  T_NAV_vInitMoveCopySternix();
  (void)U_MENU_bRegisterFloatingMenu(pTitle, nullptr, [](S32*, FLOATING_MENU_TYPE*) { T_NAV_vResetMoveCopySternix(); },
                                     FALSE, "");
  (void)U_MENU_bRegisterFloatingMenuSliderItem(pTitle, Direction, nullptr, MENU_MOVECOPY_STERNIX_DIRECTION,
                                               FCID("IPID"), SternixDirectionLimits, nullptr, nullptr, nullptr,
                                               M_BASIC);
  (void)U_MENU_bRegisterFloatingMenuSliderItem(pTitle, Distance, nullptr, MENU_MOVECOPY_STERNIX_DISTANCE, FCID("IPIO"),
                                               SternixOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
  (void)U_MENU_bRegisterFloatingMenuActionExtItem(pTitle, pTitle, nullptr, FALSE, FALSE, ePriority, pfnAction, FALSE,
                                                  M_BASIC);
  U_MENU_ActivateFloatingMenu(pTitle);
}

}  // namespace

STERNIX* T_NAV_pMoveCopySternix(void) { return &s_tMoveCopySternix; }
U32 T_NAV_u32MoveCopySternixId(void) { return s_u32MoveCopySternixId; }

// Reads ICIT and truncates it to U16; if the key cannot be fetched, the result is NAV_NONE_ID.
U16 T_NAV_nCursorSternix(void) {
  U32 v = NAV_NONE_ID;
  return H_DATABASE_bFetchU32(FCID("ICIT"), &v) ? (U16)v : NAV_NONE_ID;
}

U16 T_NAV_nNearByCursorSternix(void) {
  const LAYER_ID eView = U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE eSplit = U_VIEW_eCurrentSplit();
  // The bird's-eye view, and the left pane of the chart-plus-bird's-eye split, never offer a
  // cursor track.
  if (eView == BIRDS_EYE_VIEW_PRIORITY || (eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && eSplit == SPLIT_LEFT_WINDOW)) {
    return NAV_NONE_ID;
  }
  S32 clt = 0, cln = 0;
  // Without both cursor coordinates (ICLT latitude, ICLN longitude) no search is made.
  if (!H_DATABASE_bFetchS32(FCID("ICLT"), &clt) || !H_DATABASE_bFetchS32(FCID("ICLN"), &cln)) return NAV_NONE_ID;
  const U16 held = T_NAV_nCursorSternix();
  // A track already picked at the cursor wins over a new search.
  if (held != NAV_NONE_ID) return held;
  // Ten pixels of the pane on the ground, the scale in pixels per Mercator
  // metre times 2^20.
  U32 scale = 0;
  // The weather cursor view keeps its own scale key (IWPM) instead of ICPM.
  const FOURCHARID scaleKey = T_NAV_WEATHER_bIsMyWeatherCursorView(eView, eSplit) ? FCID("IWPM") : FCID("ICPM");
  if (!H_DATABASE_bFetchU32(scaleKey, &scale) || scale == 0) return NAV_NONE_ID;
  // 10485760 is 10 × 2^20, so dividing by the scale gives the ground distance of ten pixels. For
  // example, a scale of 2^20 (one pixel per metre) gives 10, and a scale of 4 × 2^20 gives 2,
  // which is then raised to the minimum of 5.
  S32 width = (S32)(10485760u / scale);
  if (width < 5) width = 5;
  // Searches a box of width by width around the cursor, with x as longitude and y as latitude.
  return T_NAV_nFindNearbySternix(POINT{cln, clt}, width, width);
}

// Stores the slot in ICIT, then removes or rebuilds the cursor track's hot action list in the
// current view's pane. The chart view always counts as the full window; any other view uses the
// side stored in CVAS.
void T_NAV_vUpdateCursorSternix(U32 u32Slot) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("ICIT"), u32Slot, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  U32 view = 0, side = SPLIT_FULL_WINDOW;
  (void)H_DATABASE_bFetchU32(FCID("CVEW"), &view);
  if (view != CHART_VIEW_PRIORITY) (void)H_DATABASE_bFetchU32(FCID("CVAS"), &side);
  if (view == CHART_VIEW_PRIORITY) side = SPLIT_FULL_WINDOW;
  // NAV_NONE_ID only removes the hot menu; the list below is not built.
  if (u32Slot == NAV_NONE_ID) {
    (void)U_MENU_bUnregisterHotMenuItem(Sternix_, (LAYER_ID)view, (SPLIT_WINDOW_TYPE)side);
    return;
  }
  // The arrays are static and refilled from index 0 on every call. Six entries fit the most that
  // can be added: Edit, Delete, the two navigate items, Move and Copy.
  static DB_TEXT_RECORD s_aSternixChoices[6];
  static MENU_LIST_FUNC s_aSternixFunctions[6];
  static BOOLEAN s_abConfirm[6];
  U32 n = 0;
  // Each call writes at index n and then increments it, so n ends as the item count passed at
  // registration.
  auto add = [&](DB_TEXT_RECORD t, MENU_LIST_FUNC f, BOOLEAN c) {
    s_aSternixChoices[n] = t;
    s_aSternixFunctions[n] = f;
    s_abConfirm[n++] = c;
  };
  add(Edit, [](U32) { T_NAV_vEditCursorSternix(); }, FALSE);
  // Delete is the only entry that asks for confirmation.
  add(Delete, [](U32) { T_NAV_vDeleteCursorSternix(); }, TRUE);
  BOOLEAN ipne = FALSE;
  // The navigate items are offered only when IPNE can be fetched and is TRUE.
  if (H_DATABASE_bFetchBoolean(FCID("IPNE"), &ipne) && ipne) {
    add(Navigate_To_Start, [](U32) { T_NAV_vNavigateToStartCursorSternix(); }, FALSE);
    add(Navigate_To_End, [](U32) { T_NAV_vNavigateToEndCursorSternix(); }, FALSE);
  }
  // A track under Keelar navigation cannot be moved or copied, so those items are left out.
  if (!T_NAV_KEELAR_bIsSternixUnderNavigation(u32Slot)) {
    add(Move, [](U32) { T_NAV_vShowMoveCursorSternixMenu(); }, FALSE);
    add(Copy, [](U32) { T_NAV_vShowCopyCursorSternixMenu(); }, FALSE);
  }
  (void)U_MENU_bRegisterHotActionListMenu(Sternix_, nullptr, MENU_MARK, s_aSternixChoices, s_aSternixFunctions, n,
                                          M_BASIC, (LAYER_ID)view, (SPLIT_WINDOW_TYPE)side, FCID("ICIT"), s_abConfirm);
}

// Refused with a note and a bad click while the track is under Keelar navigation; otherwise opens
// the group editor on the slot.
void T_NAV_vEditCursorSternix(void) {
  const U16 slot = T_NAV_nCursorSternix();
  if (slot == NAV_NONE_ID) return;
  if (T_NAV_KEELAR_bIsSternixUnderNavigation(slot)) {
    T_NAV_vSetNavUINote(Edit_Canceled_By_Nav, nullptr, FALSE);
    vBad();
    return;
  }
  T_NAV_GROUP_vEditSelectedSternix_Setup(slot, 0);
  vGood();
}

// The navigation check and the deletion run under RES_NAV_DATA, so no other holder of the lock can
// start navigating between them. The Keelar copy is deleted first if the slot has points, then the
// slot itself, then every group reference to it, and finally the cursor hot menu.
void T_NAV_vDeleteCursorSternix(void) {
  const U16 slot = T_NAV_nCursorSternix();
  if (slot == NAV_NONE_ID) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  if (T_NAV_KEELAR_bIsSternixUnderNavigation(slot)) {
    T_NAV_vSetNavUINote(Sternix_Del_Canceled_By_Nav, nullptr, FALSE);
    vBad();
  } else {
    const STERNIX* s = T_NAV_pGetSternix(slot);
    if (s != nullptr && s->tHeader.nCount != 0) U_KEELAR_vDeleteSternix(s);
    (void)T_NAV_bDeleteSternix(slot, FALSE);
    T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(),
                                             slot < NAV_STERNIXS ? NAV_u16MakeSternixId(slot) : NAV_NONE_ID);
    T_NAV_vUpdateCursorSternix(NAV_NONE_ID);
    vGood();
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// With no cursor track, only a bad click is given. Otherwise the track is set as closest before
// the range check, and out of range the note is shown with a timeout of 3 together with a bad
// click.
void T_NAV_vNavigateToCursorSternix(BOOLEAN bStart) {
  const U16 slot = T_NAV_nCursorSternix();
  if (slot == NAV_NONE_ID) {
    vBad();
    return;
  }
  T_NAV_vSetSternixClosest(slot);
  if (U_NAV_KEELAR_bIsSternixCloseForKeelarNav(slot)) {
    U_KEELAR_vFollowSternix(slot, bStart);
    vGood();
  } else {
    T_NAV_vSetNavUINoteWithTimeout(Far_for_Keelar_Navigation, nullptr, 3, FALSE);
    vBad();
  }
}
void T_NAV_vNavigateToStartCursorSternix(void) { T_NAV_vNavigateToCursorSternix(TRUE); }
void T_NAV_vNavigateToEndCursorSternix(void) { T_NAV_vNavigateToCursorSternix(FALSE); }
// The go-to menu items close every menu first, so no menu stays open while the navigation starts.
void T_NAV_vGoToCursorSternix_NavToStart(void) {
  U_MENU_vClearMenus();
  T_NAV_vNavigateToCursorSternix(TRUE);
}
void T_NAV_vGoToCursorSternix_NavToEnd(void) {
  U_MENU_vClearMenus();
  T_NAV_vNavigateToCursorSternix(FALSE);
}

// Copies the cursor track only if it exists and has points; otherwise the preview keeps whatever
// it held, which is an empty count after a reset. Then the navigation mailbox is registered for
// IPID and IPIO, and the keys are reset.
void T_NAV_vInitMoveCopySternix(void) {
  s_u32MoveCopySternixId = T_NAV_nCursorSternix();
  const STERNIX* s = T_NAV_pGetSternix(s_u32MoveCopySternixId);
  if (s != nullptr && s->tHeader.nCount != 0) {
    s_tMoveCopySternix = *s;
    memset(s_tMoveCopySternix.tHeader.sName, 0, sizeof s_tMoveCopySternix.tHeader.sName);
  }
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("IPID"), M_NAV, TRUE, FALSE, FALSE);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("IPIO"), M_NAV, TRUE, FALSE, FALSE);
  vResetKeys();
}

void T_NAV_vShowMoveCursorSternixMenu(void) { vShowMenu(Move_Sternix, MENU_MOVE_STERNIX, &T_NAV_vMoveCursorSternix); }
void T_NAV_vShowCopyCursorSternixMenu(void) { vShowMenu(Copy_Sternix, MENU_COPY_STERNIX, &T_NAV_vCopyCursorSternix); }

// Starts from SIID; any value outside 1..9999 becomes 1. Each number is checked against the first
// 12 name bytes of every slot that has points, and the search wraps from 9999 to 1, giving at most
// 10000 tries. SIID keeps the number found, so the next call finds it taken once the track is
// saved, and moves on. For example, with SIID 9999 taken and 1 free, the name is SX0001 and SIID
// becomes 1.
void T_NAV_vGetNextSternixName(char* pcName) {
  U32 n = 1;
  if (!H_DATABASE_bFetchU32(FCID("SIID"), &n)) n = 1;
  if (n < 1 || n > 9999) n = 1;
  char name[16];
  for (U32 tries = 0; tries < 10000; ++tries) {
    snprintf(name, sizeof name, "SX%04u", (unsigned)n);
    bool used = false;
    for (U32 i = 0; i < NAV_STERNIXS && !used; ++i) {
      const STERNIX* s = T_NAV_pGetSternix(i);
      used = s->tHeader.nCount != 0 && strncmp(s->tHeader.sName, name, 12) == 0;
    }
    if (!used) break;
    n = n >= 9999 ? 1 : n + 1;
  }
  // Copies the 12 bytes that the comparison above covers.
  memcpy(pcName, name, 12);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SIID"), n, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// The copy gets a fresh name, recomputed LLUR points and a new UID, so it is stored as a record
// separate from its source. It is then saved through the Keelar path and linked to the default
// group, and the preview and cursor menu are cleared.
void T_NAV_vCopyCursorSternix(void) {
  U_MENU_vClearMenus();
  if (!bPreviewUsable()) return;
  T_NAV_vGetNextSternixName(s_tMoveCopySternix.tHeader.sName);
  T_NAV_KEELAR_vCalculateLLURPoints(&s_tMoveCopySternix);
  U_KEELAR_COMMON_vGenerateSternixUID(&s_tMoveCopySternix);
  T_NAV_vLinkSternixToDefaultGroup(T_NAV_u16SaveSternixFromKeelar(&s_tMoveCopySternix));
  T_NAV_vResetMoveCopySternix();
  T_NAV_vUpdateCursorSternix(NAV_NONE_ID);
}

// The source's name is kept, its Keelar copy and its slot are deleted, and the preview is then
// saved under that name. Its UID is not regenerated.
void T_NAV_vMoveCursorSternix(void) {
  U_MENU_vClearMenus();
  if (!bPreviewUsable()) return;
  // Zero-initialised, so a source that has vanished leaves the moved track with an empty name.
  char name[12] = {};
  const STERNIX* s = T_NAV_pGetSternix(s_u32MoveCopySternixId);
  if (s != nullptr && s->tHeader.nCount != 0) {
    // Taken before the deletion, which could otherwise change the source record the name is read
    // from.
    memcpy(name, s->tHeader.sName, sizeof name);
    U_KEELAR_vDeleteSternix(s);
  }
  (void)T_NAV_bDeleteSternix(s_u32MoveCopySternixId, FALSE);
  memcpy(s_tMoveCopySternix.tHeader.sName, name, sizeof name);
  T_NAV_KEELAR_vCalculateLLURPoints(&s_tMoveCopySternix);
  T_NAV_vLinkSternixToDefaultGroup(T_NAV_u16SaveSternixFromKeelar(&s_tMoveCopySternix));
  T_NAV_vResetMoveCopySternix();
  T_NAV_vUpdateCursorSternix(NAV_NONE_ID);
}

// Marks the preview empty (count and visibility both 0) and forgets the source slot. It can run
// again when nothing is under way, as from the menu's close callback after an action has already
// reset.
void T_NAV_vResetMoveCopySternix(void) {
  H_DATABASE_vUnregisterMailbox(FCID("IPID"), M_NAV);
  H_DATABASE_vUnregisterMailbox(FCID("IPIO"), M_NAV);
  vResetKeys();
  s_tMoveCopySternix.tHeader.u32Visible = 0;
  s_tMoveCopySternix.tHeader.nCount = 0;
  s_u32MoveCopySternixId = NAV_NONE_ID;
}
