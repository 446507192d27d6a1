// Saved-track and autopilot-track dialogs: Edit Track, Save as Track, Edit
// Sternix (from the manager or, without the browsing screen, from the chart
// cursor), and starting or stopping a recording on the autopilot.
#include <stdio.h>
#include <string.h>

#include "source/autopilot/u_keelar.h"
#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_keelar.h"
#include "source/nav/t_nav_sternix_cursor.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/ui_upcalls.h"
#include "source/wpmanager/t_nav_group.h"
#include "source/wpmanager/t_wpm_edit.h"
#include "source/wpmanager/wpmanager_upcalls.h"

namespace {

NAV_LOCAL_TEXT(Edit_Track, "Edit Track");
NAV_LOCAL_TEXT(Save_As_Track, "Save as Track");
NAV_LOCAL_TEXT(Edit_Sternix, "Edit Sternix");
NAV_LOCAL_TEXT(Trackpoints, "Trackpoints");
NAV_LOCAL_TEXT(Sternix_Points, "Sternix Points");
NAV_LOCAL_TEXT(Must_specify_new_name, "You must specify a new name");
NAV_LOCAL_TEXT(In_Use, "The selected data is in use and cannot be edited");
NAV_LOCAL_TEXT(Name, "Name");
NAV_LOCAL_TEXT(Visible, "Visible");
NAV_LOCAL_TEXT(Style, "Style");
NAV_LOCAL_TEXT(Color, "Color");
NAV_LOCAL_TEXT(Save, "Save");
NAV_LOCAL_TEXT(No_Memory, "Not enough memory to copy the track. Try again later.");

void vGood(void) { NG_vClick(TRUE); }
void vBad(void) { NG_vClick(FALSE); }

const char kMask19[] = "CCCCCCCCCCCCCCCCCCC";

TRACK_INFO s_TrackInfo;
STERNIX_INFO s_SternixInfo;
TRACK_HEADER s_SaveAsHeader;
char s_acName[20];
U8 s_u8Visible = 1, s_u8Style = 0, s_u8Color = 0;
char s_acFooter0[64], s_acFooter1[64];
const char* s_apcFooter[3] = {s_acFooter0, s_acFooter1, nullptr};

EDIT_FIELD s_TrackFields[] = {
    {Name, -1, EDIT_TYPE_CHAR, 19, s_acName, kMask19, 21, FALSE, nullptr, nullptr, 0, FALSE},
    {Visible, -1, EDIT_TYPE_ICON_VAR, 1, reinterpret_cast<char*>(&s_u8Visible), "V", 21, FALSE, nullptr,
     s_IconListShowHideIcons, 2, FALSE},
    {Style, -1, EDIT_TYPE_TRACKSTYLE, 1, reinterpret_cast<char*>(&s_u8Style), "T", 21, FALSE,
     &T_NAV_GROUP_vEditTrackStyleChange, nullptr, 0, FALSE},
    {Color, -1, EDIT_TYPE_COLOR, 1, reinterpret_cast<char*>(&s_u8Color), "O", 21, FALSE, nullptr, nullptr, 0, FALSE},
    {Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 21, FALSE, nullptr, nullptr, 0, FALSE},
    {nullptr, -1, EDIT_TYPE_INVALID, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
};
EDIT_FIELD s_SternixFields[] = {
    {Name, -1, EDIT_TYPE_CHAR, 11, s_acName, kMask19, 21, FALSE, nullptr, nullptr, 0, FALSE},
    {Visible, -1, EDIT_TYPE_ICON_VAR, 1, reinterpret_cast<char*>(&s_u8Visible), "V", 21, FALSE, nullptr,
     s_IconListShowHideIcons, 2, FALSE},
    {Style, -1, EDIT_TYPE_STERNIXSTYLE, 1, reinterpret_cast<char*>(&s_u8Style), "P", 21, FALSE,
     &T_NAV_GROUP_vEditSternixStyleChange, nullptr, 0, FALSE},
    {Color, -1, EDIT_TYPE_STERNIXCOLOR, 1, reinterpret_cast<char*>(&s_u8Color), "R", 21, FALSE, nullptr, nullptr, 0,
     FALSE},
    {Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 21, FALSE, nullptr, nullptr, 0, FALSE},
    {nullptr, -1, EDIT_TYPE_INVALID, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
};
EDIT_FIELD s_SaveAsFields[] = {
    {Name, -1, EDIT_TYPE_CHAR, 19, s_acName, kMask19, 21, FALSE, nullptr, nullptr, 0, FALSE},
    {Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 21, FALSE, nullptr, nullptr, 0, FALSE},
    {nullptr, -1, EDIT_TYPE_INVALID, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
};
POPUP_EDIT_WINDOW s_TrackWindow;

// The index of a saved track of this unit, or none.
U16 u16TrackIndex(U16 id) { return NG_eKind(id) == NG_KIND_TRACK ? NG_u16TrackIndex(id) : NG_NONE; }
U16 u16SternixIndex(U16 id) {
  return (id & 0xCE00) == 0x4C00 && (id & 0x003F) <= 49 ? (U16)(id & 0x003F) : NG_NONE;
}

void vSetName(const char* pcName, size_t nMax) {
  memset(s_acName, 0, sizeof s_acName);
  const size_t n = strnlen(pcName, nMax) < 19 ? strnlen(pcName, nMax) : 19;
  memcpy(s_acName, pcName, n);
}

void vFooters(U32 u32DateTime, U32 u32Count, const char* const* pWord) {
  snprintf(s_acFooter0, sizeof s_acFooter0, "%s", T_NAV_GROUP_sGetCreateTimeText(u32DateTime));
  snprintf(s_acFooter1, sizeof s_acFooter1, "%u %s", (unsigned)u32Count, pWord[nCurrentLanguage()]);
}

void vOpen(const char* const* pTitle, EDIT_FIELD* pFields, S32 nHeight, BOOLEAN (*pUpdate)(POPUP_EDIT_WINDOW*),
           void (*pSave)(void*, U32), void* pData, U16 u16Index, bool bFooter) {
  s_TrackWindow.parent.pKeyHandleFunc = nullptr;
  s_TrackWindow.parent.pDestoryFunc = nullptr;
  s_TrackWindow.pCancelFunc = nullptr;
  s_TrackWindow.bOutside = FALSE;
  NG_vOpenEditWindow(&s_TrackWindow, pTitle, pFields, 3, pUpdate, pSave, pData, u16Index);
  s_TrackWindow.parent.nHeight = nHeight;
  s_TrackWindow.parent.ptAnchor.y = (PIXEL)((495 - nHeight) / 2 + 105);
  s_TrackWindow.parent.ppStrFooter = bFooter ? s_apcFooter : nullptr;
}

void vDialogExit(POPUP_WINDOW*) { T_NAV_GROUP_vExitDialog(); }

}  // namespace

// ------------------------------------------------------------ Edit Track
void T_NAV_GROUP_vEditTrack(BOOLEAN) {
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  const U16 index = u16TrackIndex(row);
  memset(s_acName, 0, sizeof s_acName);
  NG_vShareDefault(nullptr, nullptr);
  if (index != NG_NONE) {
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(index);
    if (t != nullptr && t->u16Count != 0) {
      vSetName(t->sName, 20);
      s_TrackInfo.trackHeader = *t;
      vFooters(t->u32DateTime, t->u16Count, Trackpoints);
    }
    s_u8Visible = T_NAV_bGetTrackVisibility(index) ? 1 : 0;
    s_u8Style = (U8)T_NAV_nGetTrackStyle(index);
    s_u8Color = (U8)T_NAV_nGetTrackColor(index);
  }
  s_TrackFields[3].bInactive = s_u8Style >= 1 && s_u8Style <= 3 ? FALSE : TRUE;
  vOpen(Edit_Track, s_TrackFields, 8 * NG_nFontHeight() + 102, &T_NAV_GROUP_bUpdateEditDataTrack,
        &T_NAV_GROUP_vSaveTrack, &s_TrackInfo, row, true);
  vGood();
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataTrack(POPUP_EDIT_WINDOW* w) {
  TRACK_INFO* info = static_cast<TRACK_INFO*>(w->pData);
  if (info == nullptr) return TRUE;
  NG_vTrimName(info->trackHeader.sName, sizeof info->trackHeader.sName, s_acName);
  info->u8TrackVisible = s_u8Visible;
  info->u8TrackStyle = s_u8Style;
  info->u8TrackColor = s_u8Color;
  return TRUE;
}

void T_NAV_GROUP_vSaveTrack(void* pData, U32 u32Id) {
  const TRACK_INFO* info = static_cast<const TRACK_INFO*>(pData);
  if (info == nullptr) return;
  NG_LOCK lock;
  const U16 index = u16TrackIndex((U16)u32Id);
  if (index != NG_NONE) {
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(index);
    if (t != nullptr && strncmp(t->sName, info->trackHeader.sName, sizeof t->sName) != 0) {
      T_NAV_vRenameTrack(index, info->trackHeader.sName);
    }
    if ((T_NAV_bGetTrackVisibility(index) ? 1 : 0) != info->u8TrackVisible) {
      T_NAV_vSetTrackVisibility(index, info->u8TrackVisible ? TRUE : FALSE);
    }
    if (T_NAV_nGetTrackStyle(index) != info->u8TrackStyle) T_NAV_bSetTrackStyle(index, info->u8TrackStyle);
    if (T_NAV_nGetTrackColor(index) != info->u8TrackColor) T_NAV_bSetTrackColor(index, info->u8TrackColor);
  }
  (void)T_NAV_GROUP_bEnterDirectory(g_NG.s_u16CurrentGroupID, NG_u16HighlightedId());
}

void T_NAV_GROUP_vEditTrackStyleChange(POPUP_EDIT_WINDOW* w) {
  EDIT_FIELD* f = w != nullptr ? w->pEditFields : nullptr;
  if (f == nullptr || f[2].value_string == nullptr) return;
  const U8 style = (U8)f[2].value_string[0];
  f[3].bInactive = (U8)(style - 1) > 2 ? TRUE : FALSE;
}

// ------------------------------------------------------------ Save as Track
void T_NAV_GROUP_vSaveAsTrack(BOOLEAN) {
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  const U16 index = u16TrackIndex(row);
  memset(s_acName, 0, sizeof s_acName);
  memset(&s_SaveAsHeader, 0, sizeof s_SaveAsHeader);
  if (index != NG_NONE) {
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(index);
    if (t != nullptr && t->u16Count != 0) {
      vSetName(t->sName, 20);
      s_SaveAsHeader = *t;
    }
  }
  vOpen(Save_As_Track, s_SaveAsFields, (NG_nFontHeight() + 15) * 3, &T_NAV_GROUP_bUpdateEditDataSaveAsTrack,
        &T_NAV_GROUP_vDoSaveAsTrack, &s_SaveAsHeader, row, false);
  vGood();
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataSaveAsTrack(POPUP_EDIT_WINDOW* w) {
  TRACK_HEADER* h = static_cast<TRACK_HEADER*>(w->pData);
  if (h == nullptr) return TRUE;
  NG_vTrimName(h->sName, sizeof h->sName, s_acName);
  const U16 index = u16TrackIndex(w->u32Index);
  const TRACK_HEADER* src = index != NG_NONE ? T_NAV_pGetTrackHeader(index) : nullptr;
  if (src != nullptr && strncmp(src->sName, h->sName, sizeof h->sName) == 0) {
    T_NAV_vSetNavUIError(Must_specify_new_name);
    return FALSE;
  }
  return TRUE;
}

void T_NAV_GROUP_vDoSaveAsTrack(void* pData, U32 u32SourceId) {
  const TRACK_HEADER* copy = static_cast<const TRACK_HEADER*>(pData);
  if (copy == nullptr) return;
  // The work buffer before mutex 9 is taken here. A plain request waits
  // while the partition is empty, and whoever frees a block may need mutex
  // 9 to get there; the manager's key handling already holds it around this
  // save, so the request never waits: with no block free nothing is saved.
  void* pWork = H_MEMORY_pvMallocNoWait(sizeof(TRACK));
  NG_LOCK lock;
  if (pWork == nullptr) {
    log_me("NAV_GROUP: no memory block for a copy of track %04x, nothing saved", (unsigned)u32SourceId);
    T_NAV_vSetNavUINote(No_Memory, nullptr, FALSE);
    return;
  }
  TRACK* work = static_cast<TRACK*>(pWork);
  const U16 srcIndex = u16TrackIndex((U16)u32SourceId);
  const TRACK* src = srcIndex != NG_NONE ? T_NAV_NVRAM_pLoadTrack(srcIndex) : nullptr;
  if (src == nullptr || src->sHeader.u16Count == 0) {
    if (src != nullptr) T_NAV_NVRAM_vReleaseTrack();
    log_me("NAV_GROUP: track %04x could not be loaded, nothing saved", (unsigned)u32SourceId);
    H_MEMORY_vFree(pWork);
    return;
  }
  memcpy(work, src, sizeof(TRACK));
  char acName[21] = "";
  memcpy(acName, copy->sName, strnlen(copy->sName, sizeof copy->sName));
  memset(work->sHeader.sName, 0, sizeof work->sHeader.sName);
  memcpy(work->sHeader.sName, acName, strlen(acName));
  const U16 slot = T_NAV_nAddTrack(work, work->sHeader.u32DateTime, acName, FALSE);
  T_NAV_NVRAM_vReleaseTrack();
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  const U16 newId = (U16)(0x8000 | unit | (slot & 0x003F));
  if (slot < NAV_TRACKS) {
    T_NAV_vSetTrackVisibility(slot, T_NAV_bGetTrackVisibility(srcIndex));
    T_NAV_bSetTrackStyle(slot, T_NAV_nGetTrackStyle(srcIndex));
    T_NAV_bSetTrackColor(slot, T_NAV_nGetTrackColor(srcIndex));
    (void)T_NAV_GROUP_DATA_bAddLink(g_NG.s_u16CurrentGroupID, newId);
  }
  (void)T_NAV_GROUP_bEnterDirectory(g_NG.s_u16CurrentGroupID, NG_u16HighlightedId());
  H_MEMORY_vFree(pWork);
}

// ------------------------------------------------------------ Edit Sternix
void T_NAV_GROUP_vEditSternix(BOOLEAN) {
  const U16 row = NG_u16HighlightedId();
  const U16 index = u16SternixIndex(row);
  if (index == NG_NONE) return;
  if (T_NAV_KEELAR_bIsSternixUnderNavigation(index)) {
    T_NAV_vSetNavUINote(In_Use, nullptr, FALSE);
    return vBad();
  }
  NAV_GROUP_vEditSelectedSternix_Setup(index, TRUE);
  vGood();
}

void NAV_GROUP_vEditSelectedSternix_Setup(U32 u32Index, U32 u32InManager) {
  const bool bInManager = u32InManager != 0;
  {
    NG_LOCK lock;
    NG_vShareDefault(nullptr, nullptr);
    memset(s_acName, 0, sizeof s_acName);
    memset(&s_SternixInfo, 0, sizeof s_SternixInfo);
    if (const STERNIX_HEADER* h = u32Index < NAV_STERNIXS ? T_NAV_pGetSternixHeader(u32Index) : nullptr) {
      vSetName(h->sName, 12);
      s_SternixInfo.SternixHeader = *h;
      vFooters(h->u32DateTime, h->nCount, Sternix_Points);
    }
    if (u32Index < NAV_STERNIXS) {
      s_u8Visible = T_NAV_bGetSternixVisibility(u32Index) ? 1 : 0;
      s_u8Style = (U8)T_NAV_nGetSternixStyle(u32Index);
      s_u8Color = (U8)T_NAV_nGetSternixColor(u32Index);
    }
    s_SternixFields[3].bInactive = FALSE;
    if (!bInManager) g_NG.s_u16CurrentGroupID = NG_NONE;
    vOpen(Edit_Sternix, s_SternixFields, 8 * NG_nFontHeight() + 102, &T_NAV_GROUP_bUpdateEditDataSternix,
          &T_NAV_GROUP_vSaveSternix, &s_SternixInfo, u32Index < 50 ? (U16)(0x4C00 | u32Index) : NG_NONE, true);
    if (!bInManager) s_TrackWindow.parent.pDestoryFunc = &vDialogExit;
  }
  if (!bInManager) NG_vOpenDialogMode(&T_NAV_GROUP_vSternixSettingsRender, MODE_STERNIX_SETTINGS);
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataSternix(POPUP_EDIT_WINDOW* w) {
  STERNIX_INFO* info = static_cast<STERNIX_INFO*>(w->pData);
  if (info == nullptr) return TRUE;
  NG_vTrimName(info->SternixHeader.sName, sizeof info->SternixHeader.sName, s_acName);
  info->u8SternixVisible = s_u8Visible;
  info->u8SternixStyle = s_u8Style;
  info->u8SternixColor = s_u8Color;
  return TRUE;
}

void T_NAV_GROUP_vSaveSternix(void* pData, U32 u32Id) {
  const STERNIX_INFO* info = static_cast<const STERNIX_INFO*>(pData);
  if (info == nullptr) return;
  NG_LOCK lock;
  const U16 index = u16SternixIndex((U16)u32Id);
  if (index != NG_NONE) {
    char acName[13] = "";
    memcpy(acName, info->SternixHeader.sName, 12);
    T_NAV_vRenameSternix(index, acName);
    T_NAV_vSetSternixVisibility(index, info->u8SternixVisible ? TRUE : FALSE);
    T_NAV_bSetSternixStyle(index, info->u8SternixStyle);
    T_NAV_bSetSternixColor(index, info->u8SternixColor);
    if (const STERNIX* s = T_NAV_pGetSternix(index)) T_NAV_NVRAM_vSaveSternix(s, index, FALSE);
    if (!info->u8SternixVisible && T_NAV_nCursorSternix() == index) T_NAV_vUpdateCursorSternix(NG_NONE);
  }
  const U16 cur = g_NG.s_u16CurrentGroupID;
  if (NG_bIsGroup(cur) || NG_bIsRoute(cur)) (void)T_NAV_GROUP_bEnterDirectory(cur, NG_u16HighlightedId());
}

void T_NAV_GROUP_vEditSternixStyleChange(POPUP_EDIT_WINDOW* w) {
  if (w != nullptr && w->pEditFields != nullptr) w->pEditFields[3].bInactive = FALSE;
}

// ------------------------------------------------------------ drawing without the browsing screen
static void vDrawPopups(BITMAP* b) {
  if (b == nullptr) return;
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  if (s.s_InputState == STATE_SLEEP) return;
  POPUP_ALARMWINDOW* pNote = s.s_pPopupAlarmWindow;
  if (pNote != nullptr && pNote->parent.bActive && pNote->parent.pDrawFunc != nullptr) {
    pNote->parent.pDrawFunc(&pNote->parent, b);
  }
  POPUP_WINDOW* pPopup = s.s_pPopupWindow;
  if (pPopup != nullptr && pPopup->bActive && pPopup->pDrawFunc != nullptr) pPopup->pDrawFunc(pPopup, b);
}

void T_NAV_GROUP_vSternixSettingsRender(BITMAP* b, const WINDOW_SPECIFICATION*) { vDrawPopups(b); }
void T_NAV_GROUP_vSternixInfoSettingsRender(BITMAP* b, const WINDOW_SPECIFICATION*) { vDrawPopups(b); }

// ------------------------------------------------------------ recording on the autopilot
void T_NAV_GROUP_vNewSternix(BOOLEAN) { KEELAR_vRecord(TRUE); }
void T_NAV_GROUP_vStopSternixRecording(BOOLEAN) { KEELAR_vRecord(FALSE); }
