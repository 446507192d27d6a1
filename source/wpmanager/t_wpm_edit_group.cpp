// Group dialogs (Edit Group, Create New Group), the group name counter
// 'SGID', the mode in which a group's members are chosen, and the choice of
// the default group.
#include <stdio.h>
#include <string.h>

#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/ui_upcalls.h"
#include "source/wpmanager/t_nav_group.h"
#include "source/wpmanager/t_wpm_edit.h"

namespace {

NAV_LOCAL_TEXT(Edit_group, "Edit Group");
NAV_LOCAL_TEXT(Create_New_Group, "Create New Group");
NAV_LOCAL_TEXT(Add_Items, "Add Items");
NAV_LOCAL_TEXT(No_Groups, "No more groups can be saved. Out of group memory.");
NAV_LOCAL_TEXT(Only_Group_Set_As_Default, "Only groups can be set as the default");
NAV_LOCAL_TEXT(Select_items_and_save, "Select items and save");
NAV_LOCAL_TEXT(Then_select, "then select");
NAV_LOCAL_TEXT(Save, "Save");
NAV_LOCAL_TEXT(Name, "Name");
NAV_LOCAL_TEXT(Shared, "Shared");
NAV_LOCAL_TEXT(Visible, "Visible");
NAV_LOCAL_TEXT(Added_To_Group, "added to Group");
NAV_LOCAL_TEXT(Already_In_Group, "is already in the Group");
NAV_LOCAL_TEXT(Delete_Route_Q, "Delete Route?");
NAV_LOCAL_TEXT(Delete_Waypoint_Q, "Delete Waypoint?");
NAV_LOCAL_TEXT(Delete_Track_Q, "Delete Track?");
NAV_LOCAL_TEXT(Delete_Sternix_Q, "Delete Sternix");

void vGood(void) { NG_vClick(TRUE); }
void vBad(void) { NG_vClick(FALSE); }

GROUP_HEADER s_GroupCopy;
char s_acName[12];
U8 s_u8Shared = 1;
U8 s_u8Visible = 1;
const char* s_apcFooter[2] = {nullptr, nullptr};
char s_acFooter[64];
char s_acNote[64];
U16 s_u16RemoveCandidate = NG_NONE;

EDIT_FIELD s_GroupFields[] = {
    {Name, -1, EDIT_TYPE_CHAR, 11, s_acName, "CCCCCCCCCCC", 0, FALSE, nullptr, nullptr, 0, FALSE},
    {Shared, -1, EDIT_TYPE_ICON_VAR, 1, reinterpret_cast<char*>(&s_u8Shared), "V", 0, FALSE, nullptr,
     s_IconListShareLockIcons, 2, FALSE},
    {Visible, -1, EDIT_TYPE_ICON_VAR, 1, reinterpret_cast<char*>(&s_u8Visible), "V", 0, FALSE, nullptr,
     s_IconListShowHideIcons, 2, FALSE},
    {Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
    {nullptr, -1, EDIT_TYPE_INVALID, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
};
POPUP_EDIT_WINDOW s_GroupWindow;

void vOpen(const char* const* pTitle, U16 u16Index) {
  s_GroupWindow.parent.pKeyHandleFunc = nullptr;
  s_GroupWindow.parent.pDestoryFunc = nullptr;
  s_GroupWindow.pCancelFunc = nullptr;
  s_GroupWindow.bOutside = FALSE;
  NG_vOpenEditWindow(&s_GroupWindow, pTitle, s_GroupFields, 6, &T_NAV_GROUP_bUpdateEditDataGroup,
                     &T_NAV_GROUP_vSaveGroupHeader, &s_GroupCopy, u16Index);
  s_GroupWindow.parent.ppStrFooter = s_apcFooter;
}

void vFooter(U32 u32DateTime) {
  snprintf(s_acFooter, sizeof s_acFooter, "%s", T_NAV_GROUP_sGetCreateTimeText(u32DateTime));
  s_apcFooter[0] = s_acFooter;
}

S32 s32Counter(void) {
  S32 n = 1;
  if (!H_DATABASE_bFetchS32(FCID("SGID"), &n)) n = 1;
  return n;
}

void vWriteCounter(S32 n) {
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SGID"), n, 2, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void vName(U16 id, char* pcOut, size_t size) { (void)NG_bItemName(id, pcOut, size); }

// The yes answer to the removal question of a member of the edited group.
void vRemoveMemberConfirm(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 item = s_u16RemoveCandidate;
  s_u16RemoveCandidate = NG_NONE;
  if (item == NG_NONE) return;
  if (T_NAV_GROUP_DATA_bRemoveLink(s.s_u16CurrentEditGroupID, item) && s.s_u32GroupEditUndoListCount < NG_LIST_MAX) {
    s.s_GroupEditUndoList[s.s_u32GroupEditUndoListCount++] = 0x80000000u | item;
  }
  (void)T_NAV_GROUP_bEnterDirectory(s.s_u16CurrentGroupID, NG_NONE);
  NG_vRedraw();
}

}  // namespace

void NG_vGroupName(S32 n, char* pcOut, size_t size) {
  if (size == 0) return;
  snprintf(pcOut, size < 12 ? size : 12, "GP%03d", (int)n);
}

// ------------------------------------------------------------ dialogs
void T_NAV_GROUP_vEditGroup(BOOLEAN) {
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  memset(s_acName, 0, sizeof s_acName);
  memset(&s_GroupCopy, 0, sizeof s_GroupCopy);
  if (const GROUP_HEADER* h = NG_pHeader(row)) {
    memcpy(s_acName, h->sName, strnlen(h->sName, 11));
    NG_vShareDefault(&s_GroupFields[1].bDisabled, nullptr);
    s_u8Shared = h->bWpNotShared() ? 0 : 1;
    s_u8Visible = h->bHide() ? 0 : 1;
    s_GroupCopy = *h;
    vFooter(h->u32DateTime);
  }
  s_GroupFields[3].name = Save;
  vOpen(Edit_group, row);
  vGood();
}

void T_NAV_GROUP_vNewGroup(BOOLEAN) {
  NG_LOCK lock;
  memset(s_acName, 0, sizeof s_acName);
  memset(&s_GroupCopy, 0, sizeof s_GroupCopy);
  const S32 n = s32Counter();
  s_s32OldGroupCount2Name = n;
  static char s_acDefault[12];
  NG_vGroupName(n, s_acDefault, sizeof s_acDefault);
  memcpy(s_acName, s_acDefault, strnlen(s_acDefault, 11));
  vWriteCounter(n + 1);
  if (!NG_bIsGroup(g_NG.s_u16CurrentGroupID)) return;
  if (!T_NAV_vRoomForWptOrGroup(FALSE)) {
    T_NAV_vSetNavUIError(No_Groups);
    return vBad();
  }
  NG_vShareDefault(&s_GroupFields[1].bDisabled, &s_u8Shared);
  s_u8Visible = 1;
  U32 now = 0;
  (void)H_DATABASE_bFetchU32(FCID("IDTM"), &now);
  s_GroupCopy.u32DateTime = now;
  vFooter(now);
  s_bNewGroupCreated = TRUE;
  s_GroupFields[3].name = Add_Items;
  vOpen(Create_New_Group, NG_NONE);
  vGood();
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataGroup(POPUP_EDIT_WINDOW* w) {
  GROUP_HEADER* h = static_cast<GROUP_HEADER*>(w->pData);
  if (h == nullptr) return TRUE;
  NG_vTrimName(h->sName, sizeof h->sName, s_acName);
  h->vSetWpNotShared(s_u8Shared == 0 ? TRUE : FALSE);
  h->vSetHide(s_u8Visible == 0 ? TRUE : FALSE);
  return TRUE;
}

void T_NAV_GROUP_vSaveGroupHeader(void* pData, U32 u32Id) {
  GROUP_HEADER* copy = static_cast<GROUP_HEADER*>(pData);
  if (copy == nullptr) return;
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 id = (U16)u32Id;
  const size_t nLen = strnlen(copy->sName, sizeof copy->sName);
  if (nLen > 0 && copy->sName[nLen - 1] == ' ') {
    s.s_u32GroupEditUndoListCount = 0;
    s.s_InputState = STATE_ITEM_LIST;
    NAV_GROUP_vRefreshDirectory();
    s_bNewGroupCreated = FALSE;
    return;
  }
  if (id == NG_NONE) {
    s_bNewGroupCreated = FALSE;
    GROUP_HEADER h;
    memset(&h, 0, sizeof h);
    h.vSetStatus(WP_STATUS_GROUP_HEADER);
    h.vSetHide(copy->bHide());
    h.vSetWpNotShared(copy->bWpNotShared());
    h.u8Icon = copy->u8Icon;
    h.u32DateTime = copy->u32DateTime;
    h.u16ParentIndex = s.s_u16CurrentGroupID;
    h.u16FirstBodyIndex = NG_NONE;
    memcpy(h.sName, copy->sName, strnlen(copy->sName, sizeof copy->sName));
    const U16 newId = T_NAV_GROUP_DATA_nNewGroup(&h);
    if (newId == NG_NONE) return;
    (void)T_NAV_GROUP_DATA_bAddLink(s.s_u16CurrentGroupID, newId);
    (void)T_NAV_GROUP_bEnterDirectory(s.s_u16CurrentGroupID, newId);
    const int lang = nCurrentLanguage();
    char acName[13] = "";
    memcpy(acName, h.sName, 12);
    snprintf(s.s_strInstructionText, sizeof s.s_strInstructionText, "%s", Select_items_and_save[lang]);
    snprintf(s.s_strLowSelectionBarText, sizeof s.s_strLowSelectionBarText, "%s %s", Save[lang], acName);
    s.s_u16CurrentEditGroupID = newId;
    s.s_GroupMgrMode = MODE_EDIT_GROUP;
    s.s_u16GroupIndexBackupForDelete = newId;
    s.s_u32GroupEditUndoListCount = 0;
    s.s_InputState = STATE_ITEM_LIST;
    T_NAV_vActivateUpdateHideStatus();
    log_me("NAV_GROUP: new group %s (%04x), pick its items", acName, (unsigned)newId);
    return;
  }
  const GROUP_HEADER* stored = NG_pHeader(id);
  if (stored == nullptr) return;
  GROUP_HEADER h = *stored;
  memset(h.sName, 0, sizeof h.sName);
  memcpy(h.sName, copy->sName, strnlen(copy->sName, sizeof copy->sName));
  h.vSetHide(copy->bHide());
  U16 result = id;
  if (stored->bWpNotShared() == copy->bWpNotShared()) {
    (void)T_NAV_GROUP_DATA_bModifyGroup(id, &h);
  } else {
    // The other share side: the group with its name and visibility as
    // edited is copied there with its content, and the copy takes its
    // place in the listed directory (and as the default group).
    (void)T_NAV_GROUP_DATA_bModifyGroup(id, &h);
    const bool bDefault = id == T_NAV_GROUP_DATA_nGetDefaultGroup();
    const U16 moved = T_NAV_GROUP_u16CopySelectedGroupContent(id, h.u16ParentIndex, copy->bWpNotShared());
    if (moved != NG_NONE) {
      if (bDefault) (void)T_NAV_GROUP_DATA_bSetDefaultGroup(moved);
      (void)T_NAV_GROUP_DATA_bRemoveLink(s.s_u16CurrentGroupID, id);
      result = moved;
    }
    log_me("NAV_GROUP: group %04x copied to the other side as %04x", (unsigned)id, (unsigned)moved);
  }
  (void)T_NAV_GROUP_bEnterDirectory(s.s_u16CurrentGroupID, result);
  T_NAV_GROUP_vSwitchToBrowseMode();
  s.s_u16CurrentEditGroupID = result;
  s.s_u32GroupEditUndoListCount = 0;
  s.s_InputState = STATE_ITEM_LIST;
  T_NAV_vActivateUpdateHideStatus();
}

// ------------------------------------------------------------ Add/Remove and the default group
void T_NAV_GROUP_vAddRemoveGroup(BOOLEAN) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 row = NG_u16HighlightedId();
  if (NG_pHeader(row) == nullptr) return;
  const int lang = nCurrentLanguage();
  char acName[13] = "";
  vName(row, acName, sizeof acName);
  snprintf(s.s_strLowSelectionBarText, sizeof s.s_strLowSelectionBarText, "%s %s", Save[lang], acName);
  snprintf(s.s_strInstructionText, sizeof s.s_strInstructionText, "%s: %s, %s %s", Edit_group[lang], acName,
           Then_select[lang], Save[lang]);
  s.s_u16CurrentEditGroupID = row;
  s.s_GroupMgrMode = MODE_EDIT_GROUP;
  s.s_u32GroupEditUndoListCount = 0;
}

void T_NAV_GROUP_vSetAsDefaultGroup(BOOLEAN) {
  {
    NG_LOCK lock;
    const U16 cur = g_NG.s_u16CurrentGroupID;
    if (NG_bIsGroup(cur)) {
      (void)T_NAV_GROUP_DATA_bSetDefaultGroup(cur);
      T_NAV_GROUP_vSwitchToBrowseMode();
      return;
    }
    if (!NG_bIsRoute(cur)) return;
    snprintf(s_acNote, sizeof s_acNote, "%s", Only_Group_Set_As_Default[nCurrentLanguage()]);
    NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_acNote, 2);
  }
  // The note is drawn meanwhile: mutex 9 is not held while waiting.
  NG_vRedraw();
  L_CLOCK_Sleep(250);
  vBad();
}

void NAV_GROUP_vUpdateGroupNameCounter(void) { vWriteCounter(s32Counter() + 1); }

// ------------------------------------------------------------ east in the list while a group is edited
void NG_vEditGroupListEast(U16 row) {
  NG_STATE& s = g_NG;
  if (NG_bIsGroup(row)) {
    T_NAV_GROUP_vOpenDirectory();
    return vGood();
  }
  const NG_KIND kind = NG_eKind(row);
  if (kind == NG_KIND_NONE || kind == NG_KIND_OTHER) return vBad();
  const int lang = nCurrentLanguage();
  if (s.s_u16CurrentGroupID == s.s_u16CurrentEditGroupID) {
    const char* q = kind == NG_KIND_ROUTE      ? Delete_Route_Q[lang]
                    : kind == NG_KIND_WAYPOINT ? Delete_Waypoint_Q[lang]
                    : kind == NG_KIND_TRACK    ? Delete_Track_Q[lang]
                                               : Delete_Sternix_Q[lang];
    s_u16RemoveCandidate = row;
    s.s_FuncPtr_NavConf_Yes = &vRemoveMemberConfirm;
    T_NAV_CONF_vSetup(q, &T_NAV_GROUP_vNavConfYes, nullptr);
    return vGood();
  }
  if (kind == NG_KIND_WAYPOINT) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(row);
    if (!T_NAV_TWR_bIsLocalWaypoint(row) || w == nullptr || w->u8Status() == WP_STATUS_MOB) return vBad();
  }
  const BOOLEAN bLinked = T_NAV_GROUP_DATA_bAddLink(s.s_u16CurrentEditGroupID, row);
  if (bLinked && s.s_u32GroupEditUndoListCount < NG_LIST_MAX) {
    s.s_GroupEditUndoList[s.s_u32GroupEditUndoListCount++] = row;
  }
  static const char* const kWords[] = {"Waypoint", "Route", "Track", "Sternix"};
  const char* word = kind == NG_KIND_WAYPOINT ? kWords[0]
                     : kind == NG_KIND_ROUTE  ? kWords[1]
                     : kind == NG_KIND_TRACK  ? kWords[2]
                                              : kWords[3];
  char acItem[21] = "", acGroup[13] = "";
  vName(row, acItem, sizeof acItem);
  vName(s.s_u16CurrentEditGroupID, acGroup, sizeof acGroup);
  snprintf(s_acNote, sizeof s_acNote, "%s %s %s %s", word, acItem,
           bLinked ? Added_To_Group[lang] : Already_In_Group[lang], acGroup);
  NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_acNote, 2);
  vGood();
}
