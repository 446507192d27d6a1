// The waypoint dialogs. Each edits a copy of the record in the edit window
// of the manager; the store changes only in the save operation, after the
// validation accepted the fields. Position texts are edited in the format
// the unit shows (SIPF) with English hemisphere letters; the latitude and
// longitude limits are tested when the dialog commits.
#include "source/wpmanager/t_wpm_edit_waypoint.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_nav.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/ui_upcalls.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_icons.h"
#include "source/wpmanager/t_wpm_waypoint_settings.h"
#include "source/wpmanager/wpmanager_upcalls.h"

// ------------------------------------------------------------ icon categories
const U16 ICONCATEGORY_DEFAULT_ARRAY[72] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
    24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71};
const U16 ICONCATEGORY_MOB_ARRAY[1] = {MOB_ICON};
const U16 ICONCATEGORY_ICE_ARRAY[5] = {ICE_ICON, CRACK_IN_ICE_ICON, GOOD_ICE_HOLE_ICON, BAD_ICE_HOLE_ICON,
                                       THIN_ICE_ICON};

namespace {
const U16 kEnvironment[16] = {DUCK1_ICON,      TIMBER_ICON,   WEED1_ICON,  WRECK1_ICON, STUMP_ICON,  DROP_OFF_ICON,
                              REEF_ICON_ICON,  GOOD_CATCH_ICON, SAND_BAR_ICON, ROCKS1_ICON, GRAVEL_ICON, SAND_ICON,
                              TURKEY_ICON,     GROUSE_ICON,   MUD_ICON,    GRASS_ICON};
const U16 kFish[9] = {FISH1_ICON,   BASS_ICON,     PANFISH_ICON,  TROUT_ICON,  STRIPER_ICON,
                      REDFISH_ICON, SAILFISH_ICON, MACKERAL_ICON, LOBSTER_ICON};
const U16 kRecreation[7] = {CAMP1_ICON,     RESTAURANT1_ICON, PLAYGROUND_ICON, BEACH_ICON,
                            WATER_SKI_ICON, SWIM_AREA_ICON,   PICNIC_ICON};
const U16 kNavigation[17] = {ANCHOR1_ICON,     AIRPORT1_ICON, BOATRAMP1_ICON, BRIDGE_ICON_ICON,       BUOY1_ICON,
                             HOME1_ICON,       MOOR1_ICON,    PIER1_ICON,     SLIP1_ICON,             COAST_GUARD_ICON,
                             CAR_ICON,         DAM_ICON,      INFORMATION_ICON, BEACON_ICON,          WAYPOINT_SNAPSHOT_ICON,
                             WAYPOINT_RECORDING_ICON, KEELAR_STAYVO_ICON_TYPE};
const U16 kSupplies[5] = {BEVERAGE1_ICON, GAS1_ICON, PHONE1_ICON, SHOWER_ICON, WATER_ICON};
const U16 kAlerts[6] = {DANGER1_ICON, ROCKS1_ICON, NO_ANCHOR_ICON, NO_HORN_ICON, MOB_ICON, RESTRICTED_AREA_ICON};
const U16 kGeometry[7] = {WAYPOINT1_ICON, CIRCLE_ICON, CROSS1_ICON, FINE_CROSS_ICON, DIAMOND_ICON, FLAG_ICON, PATTERN_ICON};

NAV_LOCAL_TEXT(tAll, "All");
NAV_LOCAL_TEXT(tEnvironment, "Environment");
NAV_LOCAL_TEXT(tFish, "Fish");
NAV_LOCAL_TEXT(tRecreation, "Recreation");
NAV_LOCAL_TEXT(tNavigation, "Navigation");
NAV_LOCAL_TEXT(tSupplies, "Supplies");
NAV_LOCAL_TEXT(tAlerts, "Alerts");
NAV_LOCAL_TEXT(tGeometry, "Geometry");
}  // namespace

const DB_TEXT_RECORD s_StringListIconCategory[NG_ICON_CATEGORIES] = {tAll,       tEnvironment, tFish,   tRecreation,
                                                                     tNavigation, tSupplies,   tAlerts, tGeometry};

NG_ICON_LIST NG_tIconCategory(U8 c) {
  switch (c) {
    case 1: return {kEnvironment, 16};
    case 2: return {kFish, 9};
    case 3: return {kRecreation, 7};
    case 4: return {kNavigation, 17};
    case 5: return {kSupplies, 5};
    case 6: return {kAlerts, 6};
    case 7: return {kGeometry, 7};
    default: return {ICONCATEGORY_DEFAULT_ARRAY, 72};
  }
}

U8 NG_u8CategoryOfIcon(U16 icon) {
  for (U8 c = 1; c < NG_ICON_CATEGORIES; ++c) {
    const NG_ICON_LIST l = NG_tIconCategory(c);
    for (U16 i = 0; i < l.nCount; ++i) {
      if (l.pu16Icons[i] == icon) return c;
    }
  }
  return 0;
}

U8 NG_u8IndexInList(const U16* list, U16 n, U16 icon) {
  for (U16 i = 0; list != nullptr && i < n; ++i) {
    if (list[i] == icon) return (U8)i;
  }
  return 0;
}

void T_NAV_GROUP_vEditIconCategoryChange(POPUP_EDIT_WINDOW* w) {
  if (w == nullptr || w->pEditFields == nullptr) return;
  for (int i = 0; w->pEditFields[i].name != nullptr && w->pEditFields[i + 1].name != nullptr; ++i) {
    EDIT_FIELD& list = w->pEditFields[i];
    EDIT_FIELD& icons = w->pEditFields[i + 1];
    if (list.type != EDIT_TYPE_STRING_LIST || icons.type != EDIT_TYPE_ICON_ARRAY) continue;
    const U8 c = list.value_string != nullptr ? (U8)list.value_string[0] : 0xFF;
    if (c >= NG_ICON_CATEGORIES) return;
    const NG_ICON_LIST l = NG_tIconCategory(c);
    icons.pDisplayList = l.pu16Icons;
    icons.nDisplayList = l.nCount;
    if (icons.value_string != nullptr) icons.value_string[0] = 0;
    return;
  }
}

// ------------------------------------------------------------ default names
char* NAV_GROUP_pGetDefaultWaypointName(void) {
  return const_cast<char*>(T_NAV_TWR_pcNextDefaultWaypointName(&s_s32OldWaypointCount2Name));
}

char* T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE(void) {
  static char s_acName[12];
  snprintf(s_acName, sizeof s_acName, "%s", NAV_GROUP_pGetDefaultWaypointName());
  return s_acName;
}

U16 NAV_GROUP_u16FindWaypoint(const WAYPOINT* p) {
  if (p == nullptr) return NG_NONE;
  for (U16 slot = 0; slot < NAV_WAYPOINTS; ++slot) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(slot);
    if (w == nullptr) continue;
    const U8 st = w->u8Status();
    if (st != WP_STATUS_PERMANENT && st != WP_STATUS_MOB) continue;
    if (w->bWpNotShared() != p->bWpNotShared() || st != p->u8Status() || w->u8Icon != p->u8Icon ||
        w->u16Depth != p->u16Depth || w->u32DateTime != p->u32DateTime || w->pt.x != p->pt.x || w->pt.y != p->pt.y ||
        memcmp(w->sName, p->sName, sizeof w->sName) != 0) {
      continue;
    }
    return slot;
  }
  return NG_NONE;
}

void NG_vTrimName(char* pc, size_t size) {
  if (pc == nullptr || size == 0) return;
  pc[size - 1] = '\0';
  size_t n = strlen(pc);
  while (n > 1 && pc[n - 1] == ' ') pc[--n] = '\0';
}

// ------------------------------------------------------------ the dialogs
namespace {

NAV_LOCAL_TEXT(tName, "Name");
NAV_LOCAL_TEXT(tIconCategory, "Icon Category");
NAV_LOCAL_TEXT(tIcon, "Icon");
NAV_LOCAL_TEXT(tShared, "Shared");
NAV_LOCAL_TEXT(tVisible, "Visible");
NAV_LOCAL_TEXT(tLatitude, "Latitude");
NAV_LOCAL_TEXT(tLongitude, "Longitude");
NAV_LOCAL_TEXT(tSave, "Save");
NAV_LOCAL_TEXT(Edit_Waypoint, "Edit Waypoint");
NAV_LOCAL_TEXT(Create_New_Waypoint, "Create New Waypoint");
NAV_LOCAL_TEXT(Save_As_Waypoint, "Save as Waypoint");
NAV_LOCAL_TEXT(Edit_Canceled_By_Nav, "The selected data is in use and cannot be edited");
NAV_LOCAL_TEXT(Fix_Required, "GPS Fix required for this operation");
NAV_LOCAL_TEXT(No_Waypoints, "No more waypoints can be saved. Out of waypoint memory.");
NAV_LOCAL_TEXT(Invalid_Longitude, "Invalid Longitude");
NAV_LOCAL_TEXT(Must_specify_new_name, "You must specify a new name");

char s_strOriginWpLat[32], s_strOriginWpLon[32];

// The value buffers of the dialogs (one dialog is open at a time).
char s_acName[12];
char s_acCategory[2], s_acIcon[2], s_acShared[2], s_acVisible[2];
char s_acLat[NAV_POSITION_TEXT_SIZE], s_acLon[NAV_POSITION_TEXT_SIZE];
char s_acLatMask[16] = "S 79 59 999 ", s_acLonMask[16] = "W 199 59 999 ";
NAV_FORMAT_ENUM s_eFormat = F_DD_MM_MMM;
WAYPOINT s_Copy;
const char* s_apFooter[2] = {nullptr, nullptr};
char s_acFooter[64];
const ICON* s_IconListShareLock[2];
const ICON* s_IconListShowHide[2];

enum { ROW_NAME, ROW_CATEGORY, ROW_ICON, ROW_SHARED, ROW_VISIBLE, ROW_LAT, ROW_LON, ROW_SAVE, ROW_END };

EDIT_FIELD Field(DB_TEXT_RECORD name, GROUP_MGR_EDIT_TYPE type, U16 len, char* value, const char* mask) {
  EDIT_FIELD f = {};
  f.name = name;
  f.highlight = -1;
  f.type = type;
  f.string_len = len;
  f.value_string = value;
  f.candidate_mask = mask;
  return f;
}

EDIT_FIELD s_Fields[ROW_END + 1];
EDIT_FIELD s_SaveAsFields[3];
POPUP_EDIT_WINDOW s_Window;

void vBuildFields(void) {
  const NG_ICONS& icons = NG_Icons();
  s_IconListShareLock[0] = icons.lock;
  s_IconListShareLock[1] = icons.check;
  s_IconListShowHide[0] = icons.notVisible;
  s_IconListShowHide[1] = icons.visible;
  s_Fields[ROW_NAME] = Field(tName, EDIT_TYPE_CHAR, 11, s_acName, "CCCCCCCCCCC");
  s_Fields[ROW_CATEGORY] = Field(tIconCategory, EDIT_TYPE_STRING_LIST, 1, s_acCategory, "L");
  s_Fields[ROW_CATEGORY].pHookDataFunc = &T_NAV_GROUP_vEditIconCategoryChange;
  s_Fields[ROW_CATEGORY].pDisplayList = s_StringListIconCategory;
  s_Fields[ROW_CATEGORY].nDisplayList = NG_ICON_CATEGORIES;
  s_Fields[ROW_ICON] = Field(tIcon, EDIT_TYPE_ICON_ARRAY, 1, s_acIcon, "A");
  s_Fields[ROW_ICON].pDisplayList = ICONCATEGORY_DEFAULT_ARRAY;
  s_Fields[ROW_ICON].nDisplayList = 72;
  s_Fields[ROW_SHARED] = Field(tShared, EDIT_TYPE_ICON_VAR, 1, s_acShared, "V");
  s_Fields[ROW_SHARED].pDisplayList = s_IconListShareLock;
  s_Fields[ROW_SHARED].nDisplayList = 2;
  s_Fields[ROW_VISIBLE] = Field(tVisible, EDIT_TYPE_ICON_VAR, 1, s_acVisible, "V");
  s_Fields[ROW_VISIBLE].pDisplayList = s_IconListShowHide;
  s_Fields[ROW_VISIBLE].nDisplayList = 2;
  s_Fields[ROW_LAT] = Field(tLatitude, EDIT_TYPE_CHAR, (U16)strlen(s_acLat), s_acLat, s_acLatMask);
  s_Fields[ROW_LON] = Field(tLongitude, EDIT_TYPE_CHAR, (U16)strlen(s_acLon), s_acLon, s_acLonMask);
  s_Fields[ROW_SAVE] = Field(tSave, EDIT_TYPE_SAVE, 0, nullptr, nullptr);
  s_Fields[ROW_END] = EDIT_FIELD{};
}

// The masks by the position format; another format keeps the last ones.
void vSetMasks(void) {
  U32 f = 0;
  if (!H_DATABASE_bFetchU32(FCID("SIPF"), &f)) return;
  switch (f) {
    case F_DD_DDDDD:
      snprintf(s_acLatMask, sizeof s_acLatMask, "%s", "S 79 99999 ");
      snprintf(s_acLonMask, sizeof s_acLonMask, "%s", "W 199 99999 ");
      break;
    case F_DD_MM_MMM:
      snprintf(s_acLatMask, sizeof s_acLatMask, "%s", "S 79 59 999 ");
      snprintf(s_acLonMask, sizeof s_acLonMask, "%s", "W 199 59 999 ");
      break;
    case F_DD_MM_SS:
      snprintf(s_acLatMask, sizeof s_acLatMask, "%s", "S 79 59 99 ");
      snprintf(s_acLonMask, sizeof s_acLonMask, "%s", "W 199 59 99 ");
      break;
    default:
      return;
  }
  s_eFormat = (NAV_FORMAT_ENUM)f;
}

void vFormat(const POINT& pt) {
  POSITION p = {};
  (void)nv_MeterToDegr(&pt, &p);
  memset(s_acLat, 0, sizeof s_acLat);
  memset(s_acLon, 0, sizeof s_acLon);
  U_NAV_vFormatPosition(D_POSITION_LAT, p.lat, s_acLat, s_eFormat, 0, IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, p.lon, s_acLon, s_eFormat, 0, IPS_SPACE);
}

// Shared follows the listed directory; it can be chosen only in the root.
void vShareProperty(BOOLEAN* pbDisabled, U8* pu8Shared) {
  const U16 cur = g_NG.s_u16CurrentGroupID;
  BOOLEAN shared = TRUE;
  if (const GROUP_HEADER* h = NG_pHeader(cur)) shared = !h->bWpNotShared();
  else if (const ROUTE* r = NG_pRoute(cur)) shared = !r->bRtNotShared();
  *pu8Shared = shared ? 1 : 0;
  *pbDisabled = cur == T_NAV_GROUP_DATA_nGetRootGroup() ? FALSE : TRUE;
}

bool bIsStoredWaypoint(const WAYPOINT* w) {
  return w != nullptr && w->u8Status() != WP_STATUS_FREE && w->u8Status() < WP_STATUS_GROUP_HEADER;
}

void vBad(void) { NG_vClick(FALSE); }

void vCopyName(char* pcOut, const char* pcName) {
  memset(pcOut, 0, 12);
  memcpy(pcOut, pcName, strnlen(pcName, 11));
}

// Opens the edit window for one waypoint id (or none); the caller checked
// the route in use.
void vOpenEdit(U16 id) {
  vSetMasks();
  memset(s_acName, 0, sizeof s_acName);
  memset(&s_Copy, 0, sizeof s_Copy);
  memset(s_acLat, 0, sizeof s_acLat);
  memset(s_acLon, 0, sizeof s_acLon);
  vBuildFields();
  s_apFooter[0] = nullptr;
  const WAYPOINT* w = NG_bIsWaypoint(id) ? T_NAV_TWR_pGetWaypoint(id) : nullptr;
  if (bIsStoredWaypoint(w)) {
    s_Copy.pt = w->pt;
    s_Copy.u8Bits = (U8)(w->u8Bits & WP_STATUS_MASK);
    memcpy(s_acName, w->sName, 11);
    s_acCategory[0] = 0;
    s_acIcon[0] = (char)NG_u8IndexInList(ICONCATEGORY_DEFAULT_ARRAY, 72, w->u8Icon);
    if (w->u8Icon == MOB_ICON) {
      s_acIcon[0] = 0;
      s_Fields[ROW_ICON].pDisplayList = ICONCATEGORY_MOB_ARRAY;
      s_Fields[ROW_ICON].nDisplayList = 1;
    }
    U8 shared = 0;
    vShareProperty(&s_Fields[ROW_SHARED].bDisabled, &shared);
    s_acShared[0] = w->bWpNotShared() ? 0 : 1;
    s_acVisible[0] = w->bHide() ? 0 : 1;
    vFormat(w->pt);
    memset(s_strOriginWpLat, 0, sizeof s_strOriginWpLat);
    memset(s_strOriginWpLon, 0, sizeof s_strOriginWpLon);
    snprintf(s_strOriginWpLat, sizeof s_strOriginWpLat, "%s", s_acLat);
    snprintf(s_strOriginWpLon, sizeof s_strOriginWpLon, "%s", s_acLon);
    s_Fields[ROW_LAT].string_len = (U16)strlen(s_acLat);
    s_Fields[ROW_LON].string_len = (U16)strlen(s_acLon);
    const bool bMob = w->u8Status() == WP_STATUS_MOB;
    for (int r : {ROW_CATEGORY, ROW_ICON, ROW_VISIBLE, ROW_LAT, ROW_LON}) s_Fields[r].bDisabled = bMob ? TRUE : FALSE;
    snprintf(s_acFooter, sizeof s_acFooter, "%s", T_NAV_GROUP_sGetCreateTimeText(w->u32DateTime));
    s_apFooter[0] = s_acFooter;
  }
  s_Window = POPUP_EDIT_WINDOW{};
  NG_vOpenEditWindow(&s_Window, Edit_Waypoint, s_Fields, 10, &T_NAV_GROUP_vUpdateEditDataWaypoint,
                     &T_NAV_GROUP_vSaveWaypoint, &s_Copy, id);
  s_Window.parent.ppStrFooter = s_apFooter;
  log_me("NAV_GROUP: edit waypoint %s", s_acName);
}

// The record a new waypoint is added with, from the copy.
WAYPOINT tNewRecord(const WAYPOINT& c) {
  WAYPOINT n = {};
  n.vSetStatus(c.u8Status() == WP_STATUS_MOB ? WP_STATUS_MOB : WP_STATUS_PERMANENT);
  n.vSetHide(c.bHide());
  n.vSetWpNotShared(c.bWpNotShared());
  n.u8Icon = c.u8Icon;
  n.u16Depth = c.u16Depth;
  n.u32DateTime = c.u32DateTime;
  n.pt = c.pt;
  memcpy(n.sName, c.sName, sizeof n.sName);
  return n;
}

U16 u16AddWaypoint(const WAYPOINT& rec) {
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
  const U16 id = T_NAV_TWR_nAddWaypoint(&rec, FALSE);
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
  return id;
}

void vReenter(U16 highlight) {
  NG_STATE& s = g_NG;
  (void)T_NAV_GROUP_bEnterDirectory(s.s_u16CurrentGroupID, highlight);
  if (s.s_GroupMgrMode != MODE_INVALID) s.s_InputState = STATE_ITEM_LIST;
}

// The name field into the copy; FALSE for a name of blanks only.
bool bTakeName(void) {
  memset(s_Copy.sName, 0, sizeof s_Copy.sName);
  char acName[12];
  memcpy(acName, s_acName, sizeof acName);
  acName[11] = '\0';
  NG_vTrimName(acName, sizeof acName);
  memcpy(s_acName, acName, sizeof acName);
  if (strcmp(acName, " ") == 0 || acName[0] == '\0') return false;
  memcpy(s_Copy.sName, acName, strnlen(acName, sizeof s_Copy.sName));
  return true;
}

}  // namespace

BOOLEAN T_NAV_GROUP_vUpdateEditDataWaypoint(POPUP_EDIT_WINDOW* w) {
  if (w == nullptr) return FALSE;
  if (!bTakeName()) return FALSE;
  const EDIT_FIELD& icon = s_Fields[ROW_ICON];
  const U8 v = (U8)s_acIcon[0];
  if (icon.pDisplayList != nullptr && v < icon.nDisplayList) {
    s_Copy.u8Icon = (U8)static_cast<const U16*>(icon.pDisplayList)[v];
  }
  s_Copy.vSetWpNotShared(s_acShared[0] == 0 ? TRUE : FALSE);
  s_Copy.vSetHide(s_acVisible[0] == 0 ? TRUE : FALSE);
  if (w->u32Index != NG_NONE && strcmp(s_acLat, s_strOriginWpLat) == 0 && strcmp(s_acLon, s_strOriginWpLon) == 0) {
    return TRUE;
  }
  POSITION p = {};
  if (!U_NAV_bParsePosition(D_POSITION_LAT, s_acLat, &p.lat, s_eFormat, 0) || p.lat < -80.0 || p.lat > 80.0) {
    return FALSE;
  }
  if (!U_NAV_bParsePosition(D_POSITION_LON, s_acLon, &p.lon, s_eFormat, 0) || p.lon < -180.0 || p.lon > 180.0) {
    T_NAV_vSetNavUIError(Invalid_Longitude);
    return FALSE;
  }
  POINT pt = {0, 0};
  if (!NV_bUsable(nv_DegrToMeter(&p, &pt))) return FALSE;
  s_Copy.pt = pt;
  return TRUE;
}

void T_NAV_GROUP_vSaveWaypoint(void* pData, U32 u32Index) {
  NG_LOCK lock;
  const WAYPOINT copy = pData != nullptr ? *static_cast<const WAYPOINT*>(pData) : s_Copy;
  const U16 id = (U16)u32Index;
  memset(s_strOriginWpLat, 0, sizeof s_strOriginWpLat);
  memset(s_strOriginWpLon, 0, sizeof s_strOriginWpLon);
  NG_STATE& s = g_NG;
  U16 saved = NG_NONE;
  if (id == NG_NONE) {
    s_bNewWaypointCreated = FALSE;
    saved = u16AddWaypoint(tNewRecord(copy));
    if (saved == NG_NONE) {
      log_me("NAV_GROUP: waypoint store full, nothing saved");
      return;
    }
    if (!T_NAV_GROUP_DATA_bAddLink(s.s_u16CurrentGroupID, saved)) {
      log_me("NAV_GROUP: waypoint %04x not linked into %04x", (unsigned)saved, (unsigned)s.s_u16CurrentGroupID);
    }
  } else {
    const WAYPOINT* stored = T_NAV_TWR_pGetWaypoint(id);
    if (!bIsStoredWaypoint(stored)) return;
    WAYPOINT c = copy;
    c.u16Depth = stored->u16Depth;
    c.u32DateTime = stored->u32DateTime;
    if (c.bWpNotShared() == stored->bWpNotShared()) {
      WAYPOINT n = *stored;
      n.vSetHide(c.bHide());
      n.vSetWpNotShared(c.bWpNotShared());
      n.u8Icon = c.u8Icon;
      n.pt = c.pt;
      memcpy(n.sName, c.sName, sizeof n.sName);
      if (!T_GATEWAY_bLocalSupportGroupNavData() && !n.bWpNotShared()) (void)U_CONJUNX_u16SendWayPointEdit(id, &n);
      T_NAV_vSaveWaypoint(id, &n, FALSE, FALSE);
      saved = id;
    } else {
      c.vSetStatus(stored->u8Status());
      const U16 added = u16AddWaypoint(tNewRecord(c));
      saved = id;
      if (added != NG_NONE && T_NAV_GROUP_DATA_bAddLink(s.s_u16CurrentGroupID, added)) {
        (void)T_NAV_GROUP_DATA_bRemoveLink(s.s_u16CurrentGroupID, id);
        saved = added;
      }
      T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
    }
  }
  char acName[13] = {};
  memcpy(acName, copy.sName, 12);
  log_me("NAV_GROUP: waypoint %s saved", acName);
  vReenter(saved);
  T_NAV_vActivateUpdateHideStatus();
}

BOOLEAN T_NAV_GROUP_vUpdateSaveAsDataWaypoint(POPUP_EDIT_WINDOW* w) {
  if (w == nullptr) return FALSE;
  if (!bTakeName()) return FALSE;
  const WAYPOINT* src = T_NAV_TWR_pGetWaypoint(w->u32Index);
  if (!bIsStoredWaypoint(src)) return FALSE;
  if (strncmp(s_Copy.sName, src->sName, sizeof src->sName) == 0) {
    T_NAV_vSetNavUIError(Must_specify_new_name);
    return FALSE;
  }
  s_Copy.vSetStatus(src->u8Status() == WP_STATUS_MOB ? WP_STATUS_MOB : WP_STATUS_PERMANENT);
  s_Copy.vSetHide(src->bHide());
  s_Copy.vSetWpNotShared(src->bWpNotShared());
  s_Copy.u8Icon = src->u8Icon;
  s_Copy.u16Depth = src->u16Depth;
  s_Copy.u32DateTime = src->u32DateTime;
  s_Copy.pt = src->pt;
  return TRUE;
}

void T_NAV_GROUP_vWaypointSaveAs(void* pData, U32 u32Index) {
  NG_LOCK lock;
  const WAYPOINT* src = T_NAV_TWR_pGetWaypoint((U16)u32Index);
  if (!bIsStoredWaypoint(src) || pData == nullptr) return;
  WAYPOINT rec = *src;
  memcpy(rec.sName, static_cast<const WAYPOINT*>(pData)->sName, sizeof rec.sName);
  const U16 added = u16AddWaypoint(rec);
  if (added == NG_NONE) return;
  (void)T_NAV_GROUP_DATA_bAddLink(g_NG.s_u16CurrentGroupID, added);
  vReenter(added);
}

void T_NAV_GROUP_vEditWaypoint(void) {
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  const ROUTE* pCurrent = T_NAV_pGetCurrentRoute();
  if (pCurrent != nullptr && T_NAV_bWaypointUsedInRoute(NG_bIsWaypoint(row) ? row : NG_NONE, pCurrent)) {
    T_NAV_vSetNavUINote(Edit_Canceled_By_Nav, nullptr, FALSE);
    return vBad();
  }
  vOpenEdit(row);
}

BOOLEAN NG_bOpenEditWaypointFor(U16 id) {
  {
    NG_LOCK lock;
    const ROUTE* pCurrent = T_NAV_pGetCurrentRoute();
    if (pCurrent != nullptr && T_NAV_bWaypointUsedInRoute(id, pCurrent)) {
      T_NAV_vSetNavUINote(Edit_Canceled_By_Nav, nullptr, FALSE);
      vBad();
      return FALSE;
    }
    NG_vOpenDialogMode();
    g_NG.s_u16CurrentGroupID = NG_NONE;
    vOpenEdit(id);
    // Leaving the window closes the manager again.
    s_Window.parent.pDestoryFunc = [](POPUP_WINDOW*) { T_NAV_GROUP_vExitDialog(); };
  }
  NG_vRedraw();
  return TRUE;
}

void T_NAV_GROUP_vNewWaypoint(void) {
  NG_LOCK lock;
  memset(s_acName, 0, sizeof s_acName);
  memset(&s_Copy, 0, sizeof s_Copy);
  S32 lat = 0, lon = 0;
  BOOLEAN vLat = FALSE, vLon = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &vLat) || !vLat || !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &vLon) ||
      !vLon) {
    log_me("NAV_GROUP: no new waypoint without a boat position");
    T_NAV_vSetNavUIError(Fix_Required);
    return vBad();
  }
  if (!T_NAV_vRoomForWptOrGroup(FALSE)) {
    log_me("NAV_GROUP: no free waypoint slot");
    T_NAV_vSetNavUIError(No_Waypoints);
    return vBad();
  }
  vSetMasks();
  vBuildFields();
  vFormat(POINT{(PIXEL)lon, (PIXEL)lat});
  s_Fields[ROW_LAT].string_len = (U16)strlen(s_acLat);
  s_Fields[ROW_LON].string_len = (U16)strlen(s_acLon);
  memset(s_strOriginWpLat, 0, sizeof s_strOriginWpLat);
  memset(s_strOriginWpLon, 0, sizeof s_strOriginWpLon);
  if (const char* name = NAV_GROUP_pGetDefaultWaypointName()) vCopyName(s_acName, name);
  U32 now = 0;
  BOOLEAN v = FALSE;
  s_Copy.u32DateTime = H_DATABASE_bFetchU32(FCID("IDTM"), &now, &v) && v ? now : 0;
  snprintf(s_acFooter, sizeof s_acFooter, "%s", T_NAV_GROUP_sGetCreateTimeText(s_Copy.u32DateTime));
  s_apFooter[0] = s_acFooter;
  U32 swdi = 0;
  v = FALSE;
  const U16 icon = H_DATABASE_bFetchU32(FCID("SWDI"), &swdi, &v) && v ? (U16)swdi : 0;
  s_acCategory[0] = 0;
  s_acIcon[0] = (char)NG_u8IndexInList(ICONCATEGORY_DEFAULT_ARRAY, 72, icon);
  U8 shared = 1;
  vShareProperty(&s_Fields[ROW_SHARED].bDisabled, &shared);
  s_acShared[0] = (char)shared;
  s_acVisible[0] = 1;
  s_bNewWaypointCreated = TRUE;
  s_Window = POPUP_EDIT_WINDOW{};
  NG_vOpenEditWindow(&s_Window, Create_New_Waypoint, s_Fields, 10, &T_NAV_GROUP_vUpdateEditDataWaypoint,
                     &T_NAV_GROUP_vSaveWaypoint, &s_Copy, NG_NONE);
  s_Window.parent.ppStrFooter = s_apFooter;
  log_me("NAV_GROUP: new waypoint %s", s_acName);
}

void T_NAV_GROUP_vSaveAsWaypoint(void) {
  NG_LOCK lock;
  const U16 row = NG_u16HighlightedId();
  memset(s_acName, 0, sizeof s_acName);
  memset(&s_Copy, 0, sizeof s_Copy);
  const WAYPOINT* w = NG_bIsWaypoint(row) ? T_NAV_TWR_pGetWaypoint(row) : nullptr;
  if (bIsStoredWaypoint(w)) memcpy(s_acName, w->sName, 11);
  s_SaveAsFields[0] = Field(tName, EDIT_TYPE_CHAR, 11, s_acName, "CCCCCCCCCCC");
  s_SaveAsFields[1] = Field(tSave, EDIT_TYPE_SAVE, 0, nullptr, nullptr);
  s_SaveAsFields[2] = EDIT_FIELD{};
  s_Window = POPUP_EDIT_WINDOW{};
  NG_vOpenEditWindow(&s_Window, Save_As_Waypoint, s_SaveAsFields, 3, &T_NAV_GROUP_vUpdateSaveAsDataWaypoint,
                     &T_NAV_GROUP_vWaypointSaveAs, &s_Copy, row);
  // Three rows of h + 15 without the usual 9 pixels off.
  s_Window.parent.nHeight += 9;
  s_Window.parent.ptAnchor.y = (PIXEL)((495 - s_Window.parent.nHeight) / 2 + 105);
}

void NG_vEditWaypointLeaf(BOOLEAN) { T_NAV_GROUP_vEditWaypoint(); }
void NG_vNewWaypointLeaf(BOOLEAN) { T_NAV_GROUP_vNewWaypoint(); }
void NG_vSaveAsWaypointLeaf(BOOLEAN) { T_NAV_GROUP_vSaveAsWaypoint(); }
