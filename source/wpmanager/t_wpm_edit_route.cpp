// Route dialogs (Edit Route, New Route, Save as Route), the route edit modes
// (adding and removing points, reordering them) and the keys of the route
// and group edit modes. Dialogs edit a copy; the store changes only in a
// save operation after its validation.
#include <stdio.h>
#include <string.h>

#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/u_view.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_network.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/ui_upcalls.h"
#include "source/wpmanager/t_nav_group.h"
#include "source/wpmanager/t_wpm_edit.h"

namespace {

NAV_LOCAL_TEXT(Edit_Route, "Edit Route");
NAV_LOCAL_TEXT(New_Route, "New Route");
NAV_LOCAL_TEXT(Save_As_Route, "Save as Route");
NAV_LOCAL_TEXT(Plan_Route, "Plan Route");
NAV_LOCAL_TEXT(No_Routes, "No more routes can be saved. Out of route memory.");
NAV_LOCAL_TEXT(Select_items_and_save, "Select items and save");
NAV_LOCAL_TEXT(Then_select, "then select");
NAV_LOCAL_TEXT(Save, "Save");
NAV_LOCAL_TEXT(Options, "Options");
NAV_LOCAL_TEXT(Route_Edit_Recoder_Note, "Up/Down to move waypoint, right arrow to place");
NAV_LOCAL_TEXT(Fix_Required, "GPS Fix required for this operation");
NAV_LOCAL_TEXT(Must_specify_new_name, "You must specify a new name");
NAV_LOCAL_TEXT(In_Use, "The selected data is in use and cannot be edited");
NAV_LOCAL_TEXT(Name, "Name");
NAV_LOCAL_TEXT(Shared, "Shared");
NAV_LOCAL_TEXT(Visible, "Visible");
NAV_LOCAL_TEXT(Waypoint_Word, "Waypoint");
NAV_LOCAL_TEXT(Added_To_Route, "added to route");
NAV_LOCAL_TEXT(Last_Added, "was the last added, please select a different waypoint");

void vGood(void) { NG_vClick(TRUE); }
void vBad(void) { NG_vClick(FALSE); }

// The dialog's copy and its value buffers.
ROUTE s_RouteCopy;
char s_acName[20];
U8 s_u8Shared = 1;
U8 s_u8Visible = 1;
const char* s_apcFooter[2] = {nullptr, nullptr};
char s_acFooter[64];
const char kMask19[] = "CCCCCCCCCCCCCCCCCCC";

EDIT_FIELD s_EditRouteFields[] = {
    {Name, -1, EDIT_TYPE_CHAR, 19, s_acName, kMask19, 21, FALSE, nullptr, nullptr, 0, FALSE},
    {Shared, -1, EDIT_TYPE_ICON_VAR, 1, reinterpret_cast<char*>(&s_u8Shared), "V", 21, FALSE, nullptr,
     s_IconListShareLockIcons, 2, FALSE},
    {Visible, -1, EDIT_TYPE_ICON_VAR, 1, reinterpret_cast<char*>(&s_u8Visible), "V", 21, FALSE, nullptr,
     s_IconListShowHideIcons, 2, FALSE},
    {Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 21, FALSE, nullptr, nullptr, 0, FALSE},
    {nullptr, -1, EDIT_TYPE_INVALID, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
};
EDIT_FIELD s_SaveAsRouteFields[] = {
    {Name, -1, EDIT_TYPE_CHAR, 19, s_acName, kMask19, 21, FALSE, nullptr, nullptr, 0, FALSE},
    {Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 21, FALSE, nullptr, nullptr, 0, FALSE},
    {nullptr, -1, EDIT_TYPE_INVALID, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
};
POPUP_EDIT_WINDOW s_RouteWindow;

void vSetName(const char* pcName, size_t nMax) {
  memset(s_acName, 0, sizeof s_acName);
  const size_t n = strnlen(pcName, nMax) < 19 ? strnlen(pcName, nMax) : 19;
  memcpy(s_acName, pcName, n);
}

void vFooter(U32 u32DateTime) {
  snprintf(s_acFooter, sizeof s_acFooter, "%s", T_NAV_GROUP_sGetCreateTimeText(u32DateTime));
  s_apcFooter[0] = s_acFooter;
  s_apcFooter[1] = nullptr;
}

bool bInUse(U16 id) {
  const U32 index = NG_bIsRoute(id) ? NG_u16RouteIndex(id) : NG_NONE;
  if (!T_NAV_bIsRouteActive(index)) return false;
  T_NAV_vSetNavUINote(In_Use, nullptr, FALSE);
  vBad();
  return true;
}

void vOpenRouteWindow(const char* const* pTitle, EDIT_FIELD* pFields, S32 nRows, BOOLEAN (*pUpdate)(POPUP_EDIT_WINDOW*),
                      void (*pSave)(void*, U32), U16 u16Index) {
  s_RouteWindow.parent.pKeyHandleFunc = nullptr;
  s_RouteWindow.parent.pDestoryFunc = nullptr;
  s_RouteWindow.pCancelFunc = nullptr;
  s_RouteWindow.bOutside = FALSE;
  NG_vOpenEditWindow(&s_RouteWindow, pTitle, pFields, nRows, pUpdate, pSave, &s_RouteCopy, u16Index);
  s_RouteWindow.parent.ppStrFooter = pTitle == Save_As_Route ? nullptr : s_apcFooter;
}

// "Edit Route: <name>, then select Save" and "Save <name>".
void vEditTexts(const ROUTE* r) {
  NG_STATE& s = g_NG;
  const int lang = nCurrentLanguage();
  char acName[21];
  memcpy(acName, r->sName, 20);
  acName[20] = '\0';
  snprintf(s.s_strLowSelectionBarText, sizeof s.s_strLowSelectionBarText, "%s %s", Save[lang], acName);
  snprintf(s.s_strInstructionText, sizeof s.s_strInstructionText, "%s: %s, %s %s", Edit_Route[lang], acName,
           Then_select[lang], Save[lang]);
}

}  // namespace

const ICON* s_IconListShareLockIcons[2] = {nullptr, nullptr};
const ICON* s_IconListShowHideIcons[2] = {nullptr, nullptr};

// ------------------------------------------------------------ helpers shared by the dialogs
void NG_vShareDefault(BOOLEAN* pbDisabled, U8* pu8Shared) {
  const NG_ICONS& icons = NG_Icons();
  s_IconListShareLockIcons[0] = icons.lock;
  s_IconListShareLockIcons[1] = icons.check;
  s_IconListShowHideIcons[0] = icons.notVisible;
  s_IconListShowHideIcons[1] = icons.visible;
  const U16 cur = g_NG.s_u16CurrentGroupID;
  U8 shared = 1;
  if (const GROUP_HEADER* h = NG_pHeader(cur)) {
    shared = h->bWpNotShared() ? 0 : 1;
  } else if (const ROUTE* r = NG_pRoute(cur)) {
    shared = r->bRtNotShared() ? 0 : 1;
  }
  if (pu8Shared != nullptr) *pu8Shared = shared;
  if (pbDisabled != nullptr) *pbDisabled = cur == T_NAV_GROUP_DATA_nGetRootGroup() ? FALSE : TRUE;
}

void NG_vTrimName(char* pcRecord, size_t nMax, const char* pcField) {
  memset(pcRecord, 0, nMax);
  const size_t n = strnlen(pcField, nMax);
  memcpy(pcRecord, pcField, n);
  for (size_t i = n; i > 1 && pcRecord[i - 1] == ' '; --i) pcRecord[i - 1] = '\0';
}

void NG_vOpenDialogMode(void (*pRender)(BITMAP*, const WINDOW_SPECIFICATION*), GROUP_MGR_MODE eMode) {
  (void)U_KEYBOARD_bRegisterKeys(M_NAV, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  (void)U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  (void)U_VIEW_bRegisterLayer(pRender, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  {
    NG_LOCK lock;
    g_NG.s_InputState = STATE_ITEM_LIST;
    g_NG.s_GroupMgrMode = eMode;
  }
  vGood();
}

// ------------------------------------------------------------ default route name
char* NAV_GROUP_pGetDefaultRouteName(void) {
  static char s_acDefault[24];
  NG_LOCK lock;
  const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
  if (slot == NG_NONE) return nullptr;
  snprintf(s_acDefault, sizeof s_acDefault, "RT%03u", (unsigned)(slot + 1) % 1000u);
  return s_acDefault;
}

// ------------------------------------------------------------ Edit Route
void T_NAV_GROUP_vEditRoute(BOOLEAN) {
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  if (bInUse(row)) return;
  memset(s_acName, 0, sizeof s_acName);
  if (const ROUTE* r = NG_pRoute(row)) {
    vSetName(r->sName, 20);
    NG_vShareDefault(&s_EditRouteFields[1].bDisabled, nullptr);
    s_u8Shared = r->bRtNotShared() ? 0 : 1;
    s_u8Visible = r->bHide() ? 0 : 1;
    s_RouteCopy = *r;
    vFooter(r->u32DateTime);
  }
  s_EditRouteFields[3].name = Save;
  vOpenRouteWindow(Edit_Route, s_EditRouteFields, 6, &T_NAV_GROUP_bUpdateEditDataRoute, &T_NAV_GROUP_vSaveRouteHeader,
                   row);
  vGood();
}

BOOLEAN NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U16 u16RouteIndex) {
  log_me("[%d]%s: route index to edit = %d", __LINE__, "T_NAV_GROUP_vEditSpecifiedRoute_Setup", (int)u16RouteIndex);
  log_me("[%d]%s: big index = %d", __LINE__, "T_NAV_GROUP_vEditSpecifiedRoute_Setup", (int)(u16RouteIndex | 0x8800));
  {
    NG_LOCK lock;
    memset(s_acName, 0, sizeof s_acName);
    const U16 id = (U16)(u16RouteIndex | 0x8800);
    if (u16RouteIndex < NAV_ROUTES) {
      if (const ROUTE* r = NG_pRoute(id)) {
        vSetName(r->sName, 20);
        NG_vShareDefault(&s_EditRouteFields[1].bDisabled, nullptr);
        s_u8Shared = r->bRtNotShared() ? 0 : 1;
        s_u8Visible = r->bHide() ? 0 : 1;
        s_RouteCopy = *r;
        vFooter(r->u32DateTime);
      }
    }
    g_NG.s_u16CurrentGroupID = NG_NONE;
    s_EditRouteFields[3].name = Save;
    vOpenRouteWindow(Edit_Route, s_EditRouteFields, 6, &T_NAV_GROUP_bUpdateEditDataRoute,
                     &T_NAV_GROUP_vSaveRouteHeader, id);
    s_RouteWindow.parent.pDestoryFunc = [](POPUP_WINDOW*) { T_NAV_GROUP_vExitDialog(); };
  }
  NG_vOpenDialogMode(&T_NAV_GROUP_vSternixSettingsRender, MODE_WAYPOINTSETTINGS);
  return TRUE;
}

// ------------------------------------------------------------ New Route
void T_NAV_GROUP_vNewRoute(BOOLEAN) {
  S32 lat = 0, lon = 0;
  BOOLEAN vLat = FALSE, vLon = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &vLat) || !vLat || !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &vLon) ||
      !vLon) {
    T_NAV_vSetNavUIError(Fix_Required);
    return vBad();
  }
  NG_LOCK lock;
  memset(&s_RouteCopy, 0, sizeof s_RouteCopy);
  memset(s_acName, 0, sizeof s_acName);
  const char* name = T_NAV_GROUP_pGetDefaultRouteName();
  if (name == nullptr) {
    T_NAV_vSetNavUIError(No_Routes);
    return vBad();
  }
  vSetName(name, 20);
  if (!NG_bIsGroup(g_NG.s_u16CurrentGroupID)) return;
  NG_vShareDefault(&s_EditRouteFields[1].bDisabled, &s_u8Shared);
  s_u8Visible = 1;
  U32 now = 0;
  (void)H_DATABASE_bFetchU32(FCID("IDTM"), &now);
  s_RouteCopy.u32DateTime = now;
  vFooter(now);
  s_bNewRouteCreated = TRUE;
  s_EditRouteFields[3].name = Plan_Route;
  vOpenRouteWindow(New_Route, s_EditRouteFields, 6, &T_NAV_GROUP_bUpdateEditDataRoute, &T_NAV_GROUP_vSaveRouteHeader,
                   NG_NONE);
  vGood();
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataRoute(POPUP_EDIT_WINDOW* w) {
  ROUTE* r = static_cast<ROUTE*>(w->pData);
  if (r == nullptr) return TRUE;
  NG_vTrimName(r->sName, sizeof r->sName, s_acName);
  r->vSetRtNotShared(s_u8Shared == 0 ? TRUE : FALSE);
  r->vSetHide(s_u8Visible == 0 ? TRUE : FALSE);
  return TRUE;
}

void T_NAV_GROUP_vSaveRouteHeader(void* pData, U32 u32Id) {
  ROUTE* copy = static_cast<ROUTE*>(pData);
  if (copy == nullptr) return;
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 id = (U16)u32Id;
  const size_t nLen = strnlen(copy->sName, sizeof copy->sName);
  if (nLen > 0 && copy->sName[nLen - 1] == ' ') {
    s.s_InputState = STATE_ITEM_LIST;
    NAV_GROUP_vRefreshDirectory();
    s_bNewRouteCreated = FALSE;
    return;
  }
  if (id == NG_NONE) {
    s_bNewRouteCreated = FALSE;
    ROUTE r;
    memset(&r, 0, sizeof r);
    r.u32CountBits = copy->u32CountBits;
    r.u32DateTime = copy->u32DateTime;
    memcpy(r.sName, copy->sName, sizeof r.sName);
    memcpy(r.anWaypoint, copy->anWaypoint, sizeof r.anWaypoint);
    T_NAV_vActivateUpdateHideStatus();
    const U16 index = T_NAV_nAddRoute(&r);
    const U16 newId = index == NG_NONE ? NG_NONE : (U16)(index | 0x8800);
    if (!NG_bIsRoute(newId)) return;
    (void)T_NAV_GROUP_DATA_bAddLink(s.s_u16CurrentGroupID, newId);
    s.s_u16NewAddedItemParentGroupID = s.s_u16CurrentGroupID;
    s.s_u16RouteIndexBackupForDelete = newId;
    (void)T_NAV_GROUP_bEnterDirectory(s.s_u16CurrentGroupID, newId);
    const int lang = nCurrentLanguage();
    char acName[21];
    memcpy(acName, r.sName, 20);
    acName[20] = '\0';
    snprintf(s.s_strInstructionText, sizeof s.s_strInstructionText, "%s", Select_items_and_save[lang]);
    snprintf(s.s_strLowSelectionBarText, sizeof s.s_strLowSelectionBarText, "%s %s", Save[lang], acName);
    s.s_u16CurrentEditGroupID = newId;
    s.s_GroupMgrMode = MODE_EDIT_ROUTE;
    s.s_InputState = STATE_ITEM_LIST;
    log_me("NAV_GROUP: new route %s (%04x), pick its waypoints", acName, (unsigned)newId);
    return;
  }
  const ROUTE* stored = NG_pRoute(id);
  if (stored == nullptr) return;
  ROUTE r = *stored;
  memset(r.sName, 0, sizeof r.sName);
  memcpy(r.sName, copy->sName, strnlen(copy->sName, sizeof copy->sName));
  U16 result = id;
  if (r.bRtNotShared() == copy->bRtNotShared()) {
    const BOOLEAN bNotShared = stored->bRtNotShared();
    r.u32CountBits = copy->u32CountBits;
    r.vSetRtNotShared(bNotShared);
    memcpy(r.anWaypoint, copy->anWaypoint, sizeof r.anWaypoint);
    (void)T_NAV_bSaveRoute(NG_u16RouteIndex(id), &r, FALSE);
  } else {
    // The other share side: a copy there takes the old route's place in
    // the listed directory.
    r.vSetRtNotShared(copy->bRtNotShared());
    r.vSetHide(copy->bHide());
    const U16 moved = T_NAV_GROUP_u16CopyRouteContent(&r);
    if (NG_bIsRoute(moved) && T_NAV_GROUP_DATA_bAddLink(s.s_u16CurrentGroupID, moved)) {
      (void)T_NAV_GROUP_DATA_bRemoveLink(s.s_u16CurrentGroupID, id);
    }
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
    if (NG_bIsRoute(moved)) result = moved;
    log_me("NAV_GROUP: route %04x copied to the other side as %04x", (unsigned)id, (unsigned)moved);
  }
  s.s_RouteBackupForEdit = *copy;
  s.s_u16RouteIndexBackupForEdit = result;
  (void)T_NAV_GROUP_bEnterDirectory(s.s_u16CurrentGroupID, result);
  T_NAV_GROUP_vSwitchToBrowseMode();
  s.s_u16CurrentEditGroupID = result;
  s.s_InputState = STATE_ITEM_LIST;
  char acName[21] = "";
  memcpy(acName, r.sName, 20);
  log_me("NAV_GROUP: route header %s saved", acName);
}

// ------------------------------------------------------------ Save as Route
void T_NAV_GROUP_vSaveAsRoute(BOOLEAN) {
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  memset(s_acName, 0, sizeof s_acName);
  memset(&s_RouteCopy, 0, sizeof s_RouteCopy);
  if (const ROUTE* r = NG_pRoute(row)) vSetName(r->sName, 20);
  vOpenRouteWindow(Save_As_Route, s_SaveAsRouteFields, 3, &T_NAV_GROUP_bUpdateSaveAsDataRoute,
                   &T_NAV_GROUP_vSaveAsRouteHeader, row);
  s_RouteWindow.parent.nHeight = (NG_nFontHeight() + 15) * 3;
  s_RouteWindow.parent.ptAnchor.y = (PIXEL)((495 - s_RouteWindow.parent.nHeight) / 2 + 105);
  vGood();
}

BOOLEAN T_NAV_GROUP_bUpdateSaveAsDataRoute(POPUP_EDIT_WINDOW* w) {
  ROUTE* r = static_cast<ROUTE*>(w->pData);
  if (r == nullptr) return TRUE;
  NG_vTrimName(r->sName, sizeof r->sName, s_acName);
  const ROUTE* src = NG_pRoute(w->u32Index);
  if (src == nullptr) return TRUE;
  if (strncmp(src->sName, r->sName, sizeof r->sName) == 0) {
    T_NAV_vSetNavUIError(Must_specify_new_name);
    return FALSE;
  }
  r->u32CountBits = src->u32CountBits;
  r->u32DateTime = src->u32DateTime;
  memcpy(r->anWaypoint, src->anWaypoint, sizeof r->anWaypoint);
  return TRUE;
}

void T_NAV_GROUP_vSaveAsRouteHeader(void* pData, U32 u32SourceId) {
  (void)u32SourceId;
  ROUTE* copy = static_cast<ROUTE*>(pData);
  if (copy == nullptr) return;
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.u32CountBits = copy->u32CountBits;
  r.u32DateTime = copy->u32DateTime;
  memcpy(r.sName, copy->sName, strnlen(copy->sName, sizeof copy->sName));
  memcpy(r.anWaypoint, copy->anWaypoint, sizeof r.anWaypoint);
  T_NAV_vActivateUpdateHideStatus();
  const U16 index = T_NAV_nAddRoute(&r);
  const U16 newId = index == NG_NONE ? NG_NONE : (U16)(index | 0x8800);
  if (!NG_bIsRoute(newId)) return;
  (void)T_NAV_GROUP_DATA_bAddLink(s.s_u16CurrentGroupID, newId);
  (void)T_NAV_bSaveRoute(NG_u16RouteIndex(newId), &r, FALSE);
  s.s_RouteBackupForEdit = *copy;
  s.s_u16RouteIndexBackupForEdit = newId;
  (void)T_NAV_GROUP_bEnterDirectory(s.s_u16CurrentGroupID, newId);
}

// ------------------------------------------------------------ Add/Remove and Reorder
void T_NAV_GROUP_vAddRemoveRoute(BOOLEAN) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 row = NG_u16HighlightedId();
  if (bInUse(row)) return;
  const ROUTE* r = NG_pRoute(row);
  if (r == nullptr) return;
  vEditTexts(r);
  s.s_GroupMgrMode = MODE_EDIT_ROUTE;
  s.s_u16CurrentEditGroupID = row;
  s.s_RouteBackupForEdit = *r;
  s.s_u16RouteIndexBackupForEdit = row;
}

void T_NAV_GROUP_vRouteEditReorder(BOOLEAN) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 id = s.s_u16CurrentGroupID;
  if (bInUse(id)) return;
  s.s_u16CurrentEditGroupID = id;
  const ROUTE* r = NG_pRoute(id);
  if (r == nullptr || r->nCount() >= 2) {
    // Reordering from browsing changes the stored record at once: it is
    // restored from this copy when the edit is discarded.
    if (r != nullptr && s.s_GroupMgrMode == MODE_BROWSE) {
      s.s_RouteBackupForEdit = *r;
      s.s_u16RouteIndexBackupForEdit = id;
    }
    snprintf(s.s_strInstructionText, sizeof s.s_strInstructionText, "%s",
             Route_Edit_Recoder_Note[nCurrentLanguage()]);
    s.s_GroupMgrMode = MODE_REORDER_WAYPOINT_IN_ROUTE;
    return;
  }
  vGood();
}

void T_NAV_GROUP_vRouteEditChangeWaypointOrder(S32 i, BOOLEAN bUp) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 id = s.s_u16CurrentGroupID;
  const ROUTE* stored = NG_pRoute(id);
  if (stored == nullptr || stored->nCount() < 2) return;
  ROUTE* r = T_NAV_pGetRoute(NG_u16RouteIndex(id));
  const S32 n = (S32)(r->nCount() < NAV_ROUTE_POINTS ? r->nCount() : NAV_ROUTE_POINTS);
  S32 a = -1;
  if (bUp && i >= 1 && i < n) a = i - 1;
  if (!bUp && i >= 0 && i < n - 1) a = i;
  if (a >= 0) {
    const U16 t = r->anWaypoint[a];
    r->anWaypoint[a] = r->anWaypoint[a + 1];
    r->anWaypoint[a + 1] = t;
  }
  const U16 first = s.s_u16FirstShowItemIndexInList, hi = s.s_u16HighlightIndex;
  (void)T_NAV_GROUP_bEnterRoute(id, NG_NONE);
  s.s_u16FirstShowItemIndexInList = first;
  s.s_u16HighlightIndex = hi;
  NG_vFillPage();
}

void T_NAV_GROUP_vRouteEditDelete(BOOLEAN) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 id = s.s_u16CurrentGroupID;
  const U16 row = NG_u16HighlightedId();
  if (!NG_bIsRoute(id) || row == NG_NONE) return vBad();
  const U16 pos = (U16)(s.s_u16FirstShowItemIndexInList + s.s_u16HighlightIndex);
  const U16 first = s.s_u16FirstShowItemIndexInList;
  (void)T_NAV_GROUP_DATA_bRouteRemoveLink(id, row);
  (void)T_NAV_GROUP_bEnterRoute(id, NG_NONE);
  // The row that takes the removed point's place keeps the highlight (the
  // last one when the last point went).
  if (s.s_u16ListCount == 0) return;
  const U16 at = pos < s.s_u16ListCount ? pos : (U16)(s.s_u16ListCount - 1);
  s.s_u16FirstShowItemIndexInList = first <= at ? first : at;
  s.s_u16HighlightIndex = (U16)(at - s.s_u16FirstShowItemIndexInList);
  if (s.s_u16HighlightIndex >= s.s_u16MaxShowItems) {
    s.s_u16FirstShowItemIndexInList = (U16)(at - (s.s_u16MaxShowItems - 1));
    s.s_u16HighlightIndex = (U16)(s.s_u16MaxShowItems - 1);
  }
  NG_vFillPage();
}

// ------------------------------------------------------------ keys of the edit modes
namespace {

// A waypoint of the list appended to the edited route.
void vAddToRoute(U16 row) {
  NG_STATE& s = g_NG;
  const U16 id = s.s_u16CurrentEditGroupID;
  const ROUTE* r = NG_pRoute(id);
  const WAYPOINT* w = NG_bIsWaypoint(row) ? T_NAV_TWR_pGetWaypoint(row) : nullptr;
  if (w == nullptr || w->u8Status() == WP_STATUS_MOB || r == nullptr || r->nCount() >= NAV_ROUTE_POINTS) {
    return vBad();
  }
  (void)T_NAV_bStoreOldRoute(NG_u16RouteIndex(id));
  const U16 local = T_NAV_TWR_u16CopyLocal(row);
  const BOOLEAN bAdded = local != NG_NONE && T_NAV_GROUP_DATA_bRouteAddLink(id, local);
  static char s_acNote[128];
  const int lang = nCurrentLanguage();
  char acWp[13] = "", acRt[21] = "";
  (void)NG_bItemName(row, acWp, sizeof acWp);
  (void)NG_bItemName(id, acRt, sizeof acRt);
  if (bAdded) {
    snprintf(s_acNote, sizeof s_acNote, "%s %s %s %s", Waypoint_Word[lang], acWp, Added_To_Route[lang], acRt);
  } else {
    snprintf(s_acNote, sizeof s_acNote, "%s %s %s ", Waypoint_Word[lang], acWp, Last_Added[lang]);
  }
  NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_acNote, 2);
  if (bAdded) log_me("NAV_GROUP: waypoint %s added to route %s", acWp, acRt);
  NG_vClick(bAdded);
}

}  // namespace

void NG_vReorderPlaced(void) {
  NG_STATE& s = g_NG;
  if (const ROUTE* r = NG_pRoute(s.s_u16CurrentGroupID)) vEditTexts(r);
}

void NG_vEditModeListEast(U16 row) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  switch (s.s_GroupMgrMode) {
    case MODE_EDIT_ROUTE:
      if (NG_bIsGroup(row) || NG_bIsRoute(row)) {
        T_NAV_GROUP_vOpenDirectory();
        return vGood();
      }
      if (NG_bIsWaypoint(row) && s.s_u16CurrentGroupID == s.s_u16CurrentEditGroupID) {
        return NG_vOpenItemMenu(NG_MENU_ROUTE_EDIT_REORDER);
      }
      if (NG_bIsWaypoint(row)) return vAddToRoute(row);
      return vBad();
    case MODE_REORDER_WAYPOINT_IN_ROUTE:
      if (NG_bIsRoute(s.s_u16CurrentGroupID)) {
        NG_vReorderPlaced();
        s.s_GroupMgrMode = MODE_EDIT_ROUTE;
      }
      return vGood();
    case MODE_EDIT_GROUP:
      return NG_vEditGroupListEast(row);
    default:
      return;
  }
}

void NG_vEditModeBarEast(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  if (s.s_GroupMgrMode == MODE_EDIT_GROUP) {
    T_NAV_GROUP_vSwitchToBrowseMode();
    s.s_u16GroupIndexBackupForDelete = NG_NONE;
    return vGood();
  }
  const U16 id = s.s_u16CurrentEditGroupID;
  if (const ROUTE* r = NG_pRoute(id)) {
    ROUTE copy = *r;
    (void)T_NAV_bSaveRoute(NG_u16RouteIndex(id), &copy, FALSE);
    char acName[21] = "";
    memcpy(acName, copy.sName, 20);
    log_me("NAV_GROUP: route %s saved, %u points", acName, (unsigned)copy.nCount());
  }
  T_NAV_GROUP_vSwitchToBrowseMode();
  s.s_u16RouteIndexBackupForEdit = s.s_u16RouteIndexBackupForDelete = s.s_u16NewAddedItemParentGroupID = NG_NONE;
  vGood();
}

void NG_vReorderListEntered(void) {
  NG_STATE& s = g_NG;
  snprintf(s.s_strInstructionText, sizeof s.s_strInstructionText, "%s", Route_Edit_Recoder_Note[nCurrentLanguage()]);
  snprintf(s.s_strLowSelectionBarText, sizeof s.s_strLowSelectionBarText, "%s", Options[nCurrentLanguage()]);
}
