// Multi-select: the starters of the ten operations, which rows each may
// mark, the confirmation on the lower selection bar, the restoring of a
// multi-select after "No", and the "select all" operations that only
// forward to the navigation task's own.
#include <stdio.h>
#include <string.h>

#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/ui_upcalls.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_multi.h"
#include "source/wpmanager/wpmanager_upcalls.h"

namespace {

NAV_LOCAL_TEXT(tSelectItemsTo, "Select items to");
NAV_LOCAL_TEXT(tDone, "Done");
NAV_LOCAL_TEXT(tExportSelected, "Export Selected");
NAV_LOCAL_TEXT(tPasteHere, "Paste here");
NAV_LOCAL_TEXT(tSelectIcon, "Select Icon");
NAV_LOCAL_TEXT(tExportSelectedToKeelar, "Export Selected to Keelar");
NAV_LOCAL_TEXT(tDelete, "Delete");
NAV_LOCAL_TEXT(tExport, "Export");
NAV_LOCAL_TEXT(tDuplicate, "Duplicate");
NAV_LOCAL_TEXT(tMove, "Move");
NAV_LOCAL_TEXT(tShare, "Share");
NAV_LOCAL_TEXT(tLock, "Lock");
NAV_LOCAL_TEXT(tShow, "Show");
NAV_LOCAL_TEXT(tHide, "Hide");
NAV_LOCAL_TEXT(tSetWaypointIcon, "Set Waypoint Icon");
NAV_LOCAL_TEXT(tKeelarInstruction, "Select upto ## Sternixs and ## waypoints to store on Keelar.");
NAV_LOCAL_TEXT(tCannotBeShared, "Cannot be shared");
NAV_LOCAL_TEXT(tCannotBeLocked, "Cannot be locked");
NAV_LOCAL_TEXT(tOpen, "Open");
NAV_LOCAL_TEXT(tSelect, "Select");
NAV_LOCAL_TEXT(tDeselect, "Deselect");

constexpr U16 KEELAR_MAX_PER_KIND = 16;

void vGood(void) { NG_vClick(TRUE); }
void vBad(void) { NG_vClick(FALSE); }

struct MULTI_SELECT_ROW {
  GROUP_MGR_MULTI_SELECT_MODE eMode;
  DB_TEXT_RECORD pBar;
  DB_TEXT_RECORD pVerb;
  void (*pDone)(BOOLEAN);
};

const MULTI_SELECT_ROW* pRow(GROUP_MGR_MULTI_SELECT_MODE eMode) {
  static const MULTI_SELECT_ROW rows[] = {
      {GROUP_MULTI_SELECT_DELETE, tDone, tDelete, &T_NAV_GROUP_vDeleteSelectedConfirm},
      {GROUP_MULTI_SELECT_EXPORT, tExportSelected, tExport, &T_NAV_GROUP_vExportSelectedItems},
      {GROUP_MULTI_SELECT_DUPLICATE, tPasteHere, tDuplicate, &T_NAV_GROUP_vCopySelectedItems},
      {GROUP_MULTI_SELECT_MOVE, tPasteHere, tMove, &T_NAV_GROUP_vCutSelectedItems},
      {GROUP_MULTI_SELECT_SHARE, tDone, tShare, &T_NAV_GROUP_vShareSelectedItems},
      {GROUP_MULTI_SELECT_LOCK, tDone, tLock, &T_NAV_GROUP_vNoShareSelectedItems},
      {GROUP_MULTI_SELECT_SHOW, tDone, tShow, &T_NAV_GROUP_vShowSelectedItems},
      {GROUP_MULTI_SELECT_HIDE, tDone, tHide, &T_NAV_GROUP_vHideSelectedItems},
      {GROUP_MULTI_SELECT_SETWAYPOINTICON, tSelectIcon, tSetWaypointIcon, &T_NAV_GROUP_vSetWaypointIconForSelectedItems},
      {GROUP_MULTI_SELECT_EXPORT_TO_KEELAR, tExportSelectedToKeelar, nullptr, &T_NAV_GROUP_vExportSelectedItemsToKeelar},
  };
  for (const MULTI_SELECT_ROW& r : rows) {
    if (r.eMode == eMode) return &r;
  }
  return nullptr;
}

// The autopilot's instruction: the first two "#x" pairs each become the
// limit in "%2d".
void vKeelarInstruction(char* pcOut, size_t size, const char* pcText) {
  size_t o = 0;
  int replaced = 0;
  for (size_t i = 0; pcText[i] != '\0' && o + 1 < size;) {
    if (replaced < 2 && pcText[i] == '#' && pcText[i + 1] != '\0') {
      char acNumber[8];
      snprintf(acNumber, sizeof acNumber, "%2d", (int)KEELAR_MAX_PER_KIND);
      for (const char* p = acNumber; *p != '\0' && o + 1 < size; ++p) pcOut[o++] = *p;
      i += 2;
      ++replaced;
    } else {
      pcOut[o++] = pcText[i++];
    }
  }
  pcOut[o] = '\0';
}

void vStart(GROUP_MGR_MULTI_SELECT_MODE eMode) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const MULTI_SELECT_ROW* r = pRow(eMode);
  if (r == nullptr) return vBad();
  const int lang = nCurrentLanguage();
  s.s_u16HighlightIndex = 0;
  s.s_u16SelectedCount = 0;
  s.s_GroupMgrMode = MODE_MULTI_SELECT;
  s.s_InputState = STATE_ITEM_LIST;
  if (eMode == GROUP_MULTI_SELECT_EXPORT_TO_KEELAR) {
    s.s_nSternixsSelected = 0;
    s.s_nWaypointsSelected = 0;
  }
  snprintf(s.s_strLowSelectionBarText, sizeof s.s_strLowSelectionBarText, "%s", r->pBar[lang]);
  if (r->pVerb != nullptr) {
    snprintf(s.s_strInstructionText, sizeof s.s_strInstructionText, "%s %s", tSelectItemsTo[lang], r->pVerb[lang]);
  } else {
    vKeelarInstruction(s.s_strInstructionText, sizeof s.s_strInstructionText, tKeelarInstruction[lang]);
  }
  s.s_FuncPtr_MultiSelectDone = r->pDone;
  s.s_GroupMultiSelectMode = eMode;
  if (eMode == GROUP_MULTI_SELECT_DELETE || eMode == GROUP_MULTI_SELECT_DUPLICATE || eMode == GROUP_MULTI_SELECT_MOVE) {
    T_NAV_vActivateUpdateHideStatus();
  }
  log_me("NAV_GROUP: multi-select %d started", (int)eMode);
  vGood();
}

// The listed directory is shared (a group or route on the shared side).
bool bListedShared(U16 id, bool* pbExists) {
  *pbExists = false;
  if (const GROUP_HEADER* h = NG_pHeader(id)) {
    *pbExists = true;
    return h->bWpNotShared() == FALSE;
  }
  if (const ROUTE* r = NG_pRoute(id)) {
    *pbExists = true;
    return r->bRtNotShared() == FALSE;
  }
  return false;
}

// ------------------------------------------------------------ the small popup of a group or route row
using ITEM = GROUP_MGR_MENU_ITEM;
ITEM s_PopupOpen{GROUP_MGR_MENU_ITEM_STATE_IDLE, tOpen, nullptr, nullptr, nullptr, nullptr, nullptr};
ITEM s_PopupSelect{GROUP_MGR_MENU_ITEM_STATE_IDLE, tSelect, nullptr, nullptr, nullptr, nullptr, nullptr};
POPUP_MENU_WINDOW s_PopupWindow;

void vPopupOpenLeaf(BOOLEAN) { T_NAV_GROUP_vOpenDirectory(); }

void vShowPopup(bool bOpen, bool bSelect, bool bSelected) {
  NG_STATE& s = g_NG;
  s_PopupOpen = ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, tOpen, nullptr, nullptr, &vPopupOpenLeaf, nullptr, nullptr};
  s_PopupSelect = ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, bSelected ? tDeselect : tSelect, nullptr, nullptr,
                       &T_NAV_GROUP_vSelectItem, nullptr, nullptr};
  ITEM* first = bOpen ? &s_PopupOpen : &s_PopupSelect;
  if (bOpen && bSelect) {
    s_PopupOpen.next = &s_PopupSelect;
    s_PopupSelect.last = &s_PopupOpen;
  }
  first->status = GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED;
  s_PopupWindow = POPUP_MENU_WINDOW{};
  s_PopupWindow.parent.pDrawFunc = &T_NAV_GROUP_vMenuWindowDraw;
  s_PopupWindow.parent.pKeyHandleFunc = &T_NAV_GROUP_bMenuWindowHandleKeys;
  s_PopupWindow.parent.bActive = TRUE;
  s_PopupWindow.parent.ptAnchor = s.s_PtItemListRightClickMenu;
  s_PopupWindow.pMenu = first;
  s_PopupWindow.bVeticalCentered = TRUE;
  s.s_pPopupWindow = &s_PopupWindow.parent;
  vGood();
}

bool bEntryFor(U16 id, U16 dir, U16* pIndex) {
  const NG_STATE& s = g_NG;
  for (U16 i = 0; i < s.s_u16SelectedCount && i < NG_LIST_MAX; ++i) {
    if (s.s_u16SelectedIDs[i] == id && s.s_u16SelectedIDParents[i] == dir) {
      *pIndex = i;
      return true;
    }
  }
  return false;
}

}  // namespace

// ------------------------------------------------------------ starters
void T_NAV_GROUP_vSelectMultipleAndDelete(BOOLEAN) { vStart(GROUP_MULTI_SELECT_DELETE); }
void T_NAV_GROUP_vSelectMultipleAndExport(BOOLEAN) { vStart(GROUP_MULTI_SELECT_EXPORT); }
void T_NAV_GROUP_vSelectMultipleAndDuplicate(BOOLEAN) { vStart(GROUP_MULTI_SELECT_DUPLICATE); }
void T_NAV_GROUP_vSelectMultipleAndMove(BOOLEAN) { vStart(GROUP_MULTI_SELECT_MOVE); }
void T_NAV_GROUP_vSelectMultipleAndShow(BOOLEAN) { vStart(GROUP_MULTI_SELECT_SHOW); }
void T_NAV_GROUP_vSelectMultipleAndHide(BOOLEAN) { vStart(GROUP_MULTI_SELECT_HIDE); }
void T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon(BOOLEAN) { vStart(GROUP_MULTI_SELECT_SETWAYPOINTICON); }
void T_NAV_GROUP_vSelectMultipleAndExportToKeelar(BOOLEAN) { vStart(GROUP_MULTI_SELECT_EXPORT_TO_KEELAR); }

void T_NAV_GROUP_vSelectMultipleAndShare(BOOLEAN) {
  NG_LOCK lock;
  const U16 dir = g_NG.s_u16CurrentGroupID;
  bool bExists = false;
  const bool bShared = bListedShared(dir, &bExists);
  if (dir != T_NAV_GROUP_DATA_nGetRootGroup() && !(bExists && bShared)) {
    T_NAV_vSetNavUINote(tCannotBeShared, nullptr, FALSE);
    return vBad();
  }
  vStart(GROUP_MULTI_SELECT_SHARE);
}

void T_NAV_GROUP_vSelectMultipleAndLock(BOOLEAN) {
  NG_LOCK lock;
  const U16 dir = g_NG.s_u16CurrentGroupID;
  bool bExists = false;
  const bool bShared = bListedShared(dir, &bExists);
  if (dir != T_NAV_GROUP_DATA_nGetRootGroup() && bExists && bShared) {
    T_NAV_vSetNavUINote(tCannotBeLocked, nullptr, FALSE);
    return vBad();
  }
  vStart(GROUP_MULTI_SELECT_LOCK);
}

// ------------------------------------------------------------ marking
void NG_vMultiSelectMark(U16 row) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const GROUP_MGR_MULTI_SELECT_MODE eMode = s.s_GroupMultiSelectMode;
  const NG_KIND eKind = NG_eKind(row);
  if (eKind == NG_KIND_GROUP || eKind == NG_KIND_ROUTE) {
    const bool bSelected = T_NAV_GROUP_bItemSelected(row, s.s_u16CurrentGroupID, s.s_u16ParentGroupID) != FALSE;
    switch (eMode) {
      case GROUP_MULTI_SELECT_SHARE:
      case GROUP_MULTI_SELECT_LOCK: return vShowPopup(false, true, bSelected);
      case GROUP_MULTI_SELECT_DUPLICATE:
        // Groups are never duplicated; a route follows "Open" with the
        // entry its selection state asks for.
        return vShowPopup(true, eKind == NG_KIND_ROUTE, bSelected);
      case GROUP_MULTI_SELECT_SETWAYPOINTICON:
      case GROUP_MULTI_SELECT_EXPORT_TO_KEELAR:
        T_NAV_GROUP_vOpenDirectory();
        return vGood();
      default: return vShowPopup(true, true, bSelected);
    }
  }
  if (eKind == NG_KIND_NONE || eKind == NG_KIND_OTHER) return vBad();
  if (eMode == GROUP_MULTI_SELECT_SETWAYPOINTICON && (eKind == NG_KIND_TRACK || eKind == NG_KIND_STERNIX)) {
    return vBad();
  }
  if (eKind == NG_KIND_WAYPOINT) {
    if (!T_NAV_TWR_bIsLocalWaypoint(row)) return vBad();
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(row);
    const bool bMob = w != nullptr && w->u8Status() == WP_STATUS_MOB;
    if (bMob && eMode != GROUP_MULTI_SELECT_DELETE && eMode != GROUP_MULTI_SELECT_EXPORT &&
        eMode != GROUP_MULTI_SELECT_EXPORT_TO_KEELAR) {
      return vBad();
    }
  }
  if (eKind == NG_KIND_STERNIX && (eMode == GROUP_MULTI_SELECT_SHARE || eMode == GROUP_MULTI_SELECT_LOCK)) {
    return vBad();
  }
  if (eMode == GROUP_MULTI_SELECT_EXPORT_TO_KEELAR) {
    U16* pCounter = eKind == NG_KIND_WAYPOINT ? &s.s_nWaypointsSelected
                    : eKind == NG_KIND_STERNIX ? &s.s_nSternixsSelected
                                               : nullptr;
    if (pCounter == nullptr) return vBad();
    U16 index = 0;
    if (bEntryFor(row, s.s_u16CurrentGroupID, &index)) {
      if (*pCounter > 0) --*pCounter;
    } else if (*pCounter < KEELAR_MAX_PER_KIND) {
      ++*pCounter;
    } else {
      return vBad();
    }
  }
  T_NAV_GROUP_vSelectItem(FALSE);
  vGood();
}

// ------------------------------------------------------------ confirming
void NG_vMultiSelectConfirm(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  void (*done)(BOOLEAN) = s.s_FuncPtr_MultiSelectDone;
  if (done != nullptr) {
    if (s.s_GroupMultiSelectMode == GROUP_MULTI_SELECT_SETWAYPOINTICON && s.s_u16SelectedCount == 0) {
      T_NAV_GROUP_vSwitchToBrowseMode();
      s.s_u16SelectedCount = 0;
      s.s_u16HighlightIndex = 0;
      s.s_InputState = STATE_ITEM_LIST;
      (void)T_NAV_GROUP_bEnterDirectory(s.s_u16CurrentGroupID, NG_NONE);
      vGood();
    } else {
      // The done operation may set both again (a "No", an in-use refusal).
      s.s_FuncPtr_MultiSelectDone = nullptr;
      const GROUP_MGR_MULTI_SELECT_MODE eMode = s.s_GroupMultiSelectMode;
      s.s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
      done(FALSE);
      if (eMode == GROUP_MULTI_SELECT_DUPLICATE || eMode == GROUP_MULTI_SELECT_MOVE) T_NAV_GROUP_vPasteSelectedItems();
      return vGood();
    }
  }
  s.s_FuncPtr_MultiSelectDone = nullptr;
  s.s_GroupMultiSelectMode = GROUP_MULTI_SELECT_INVALID;
  vGood();
}

// ------------------------------------------------------------ restoring after "No"
void T_NAV_GROUP_vCancelDeleteSelectedItemsEx(void) {
  NG_LOCK lock;
  g_NG.s_FuncPtr_MultiSelectDone = &T_NAV_GROUP_vDeleteSelectedConfirm;
  g_NG.s_GroupMultiSelectMode = GROUP_MULTI_SELECT_DELETE;
}

void T_NAV_GROUP_vCancelExportSelectedItems(void) {
  NG_LOCK lock;
  g_NG.s_FuncPtr_MultiSelectDone = pRow(GROUP_MULTI_SELECT_EXPORT)->pDone;
  g_NG.s_GroupMultiSelectMode = GROUP_MULTI_SELECT_EXPORT;
}

void T_NAV_GROUP_vCancelExportSelectedItemsToKeelar(void) {
  NG_LOCK lock;
  g_NG.s_FuncPtr_MultiSelectDone = pRow(GROUP_MULTI_SELECT_EXPORT_TO_KEELAR)->pDone;
  g_NG.s_GroupMultiSelectMode = GROUP_MULTI_SELECT_EXPORT_TO_KEELAR;
}

// ------------------------------------------------------------ select all: forwarded
void T_NAV_GROUP_vSelectAllAndDelete(BOOLEAN) { T_NAV_vDeleteAllNavData(); }
void T_NAV_GROUP_vSelectAllAndDeleteShared(BOOLEAN) { T_GATEWAY_NAV_vDeleteSharedNavData(); }
void T_NAV_GROUP_vSelectAllAndExport(BOOLEAN) { T_NAV_vExportAllNavData(); }
