// The Waypoint Settings dialog (default icon of new waypoints, SWDI, and
// whether the mark key first asks for the icon, STOS) and the New Waypoint
// Icon dialog the mark key opens. Both are shown without the browsing
// screen: the manager takes the keys and its layer for them alone.
#include "source/wpmanager/t_wpm_multi.h"
#include "source/wpmanager/t_wpm_waypoint_settings.h"

#include <string.h>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/u_view.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_mark.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/ui/t_keyboard.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_edit_waypoint.h"
#include "source/wpmanager/t_wpm_icons.h"

// Module copy of SWDI, read when a dialog opens and written on save.
U8 s_u8DefaultWaypointIcon = 0;
// Module copy of STOS, set when the settings dialog opens and again on save.
BOOLEAN s_bTurnOnSelectionForMark = FALSE;

namespace {

NAV_LOCAL_TEXT(Waypoint_Settings, "Waypoint Settings");
NAV_LOCAL_TEXT(New_Waypoint_Icon, "New Waypoint Icon");
NAV_LOCAL_TEXT(Default_waypoint_icon, "Default waypoint icon");
NAV_LOCAL_TEXT(tDefault, "Default");
NAV_LOCAL_TEXT(tSelect, "Select");
NAV_LOCAL_TEXT(tIconCategory, "Icon Category");
NAV_LOCAL_TEXT(tIcon, "Icon");
NAV_LOCAL_TEXT(tSave, "Save");

// Index 0 is Default and 1 is Select. s_acSelect[0] holds that index, which reaches
// s_au8Settings[1].
const DB_TEXT_RECORD s_StringListDefaultSelect[2] = {tDefault, tSelect};

// The mark position taken when New Waypoint Icon opens, used by its save and zeroed after.
POINT posSavedBeforeMark = {0, 0};
// Save buffer of the settings dialog: [0] is the icon and [1] the Default/Select index.
U8 s_au8Settings[2];
U8 s_u8Icon;
// Each holds one byte: an index into its field's display list, not a character.
char s_acCategory[2], s_acIcon[2], s_acSelect[2];
EDIT_FIELD s_Fields[5];
POPUP_EDIT_WINDOW s_Window;

EDIT_FIELD Field(DB_TEXT_RECORD name, GROUP_MGR_EDIT_TYPE type, char* value, const char* mask, S16 pct) {
  EDIT_FIELD f = {};
  f.name = name;
  f.highlight = -1;
  f.type = type;
  // The save button has no value, so its length is 0. Every other field holds a one-byte index.
  f.string_len = type == EDIT_TYPE_SAVE ? 0 : 1;
  f.value_string = value;
  f.candidate_mask = mask;
  f.left_part_percent = pct;
  return f;
}

// The category and icon fields shared by the three dialogs. The icon starts at SWDI's position in
// the 72-entry default array, and the category at index 0.
void vCategoryAndIcon(S16 pct) {
  s_Fields[0] = Field(tIconCategory, EDIT_TYPE_STRING_LIST, s_acCategory, "L", pct);
  s_Fields[0].pHookDataFunc = &T_NAV_GROUP_vEditIconCategoryChange;
  s_Fields[0].pDisplayList = s_StringListIconCategory;
  s_Fields[0].nDisplayList = NG_ICON_CATEGORIES;
  s_Fields[1] = Field(tIcon, EDIT_TYPE_ICON_ARRAY, s_acIcon, "A", pct);
  s_Fields[1].pDisplayList = ICONCATEGORY_DEFAULT_ARRAY;
  s_Fields[1].nDisplayList = 72;
  s_acCategory[0] = 0;
  s_acIcon[0] = (char)NG_u8IndexInList(ICONCATEGORY_DEFAULT_ARRAY, 72, s_u8DefaultWaypointIcon);
}

// SWDI into the module copy; an unset key is written as 0.
bool bLoadDefaultIcon(void) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("SWDI"), &v, &valid) && valid) {
    s_u8DefaultWaypointIcon = (U8)v;
    return true;
  }
  // On failure 0 is written back and false returned, so the settings dialog resets STOS as well.
  s_u8DefaultWaypointIcon = 0;
  (void)H_DATABASE_bUpdateValueU32(FCID("SWDI"), 0, P_NORMAL);
  return false;
}

// s_acIcon[0] is mapped through the icon field's display list as it stands at the call. Index 5
// gives the sixth U16 entry narrowed to a U8. No list, or an index past nDisplayList, gives 0.
U8 u8ChosenIcon(void) {
  const EDIT_FIELD& f = s_Fields[1];
  const U8 v = (U8)s_acIcon[0];
  if (f.pDisplayList == nullptr || v >= f.nDisplayList) return 0;
  return (U8)static_cast<const U16*>(f.pDisplayList)[v];
}

}  // namespace

// Takes the keys for the dialog box and registers the settings renderer as the main layer. The
// manager mode then routes input to the dialog.
void NG_vOpenDialogMode(void) {
  NG_STATE& s = g_NG;
  (void)U_KEYBOARD_bRegisterKeys(M_NAV, 0xFFEF, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  (void)U_KEYBOARD_bRegisterKeys(M_NAV, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  (void)U_VIEW_bRegisterLayer(&T_NAV_GROUP_vWaypointSettingsRender, NAV_GROUP_MAIN_LAYER, USED_BY_ALL, 0, 0, TRUE,
                              nullptr, nullptr, nullptr);
  s.s_InputState = STATE_ITEM_LIST;
  s.s_GroupMgrMode = MODE_WAYPOINTSETTINGS;
  NG_vClick(TRUE);
}

namespace {

void vExitDialog(POPUP_WINDOW*) { T_NAV_GROUP_vExitDialog(); }

// New Waypoint Icon closes by its button, the exit key or the mark key:
// the mark key's saving stops with it in every case.
void vExitIconDialog(POPUP_WINDOW*) {
  s_bMarkFlag = FALSE;
  T_NAV_GROUP_vExitDialog();
}

}  // namespace

// Draws the alarm note first and the popup after it, so the popup lies on top. Nothing is drawn
// while asleep or for inactive windows.
void T_NAV_GROUP_vWaypointSettingsRender(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  if (s.s_InputState == STATE_SLEEP) return;
  POPUP_ALARMWINDOW* note = s.s_pPopupAlarmWindow;
  if (note != nullptr && note->parent.bActive && note->parent.pDrawFunc != nullptr) {
    note->parent.pDrawFunc(&note->parent, pBitmap);
  }
  POPUP_WINDOW* w = s.s_pPopupWindow;
  if (w != nullptr && w->bActive && w->pDrawFunc != nullptr) w->pDrawFunc(w, pBitmap);
}

// The braces end the lock before NG_vRedraw runs.
void NAV_GROUP_vWaypointSettings_Setup(void) {
  {
    NG_LOCK lock;
    NG_vOpenDialogMode();
    T_NAV_GROUP_vEditWaypointSettingsDiag();
  }
  NG_vRedraw();
}

void T_NAV_GROUP_vEditWaypointSettingsDiag(void) {
  NG_LOCK lock;
  // An unset SWDI resets STOS to FALSE as well.
  if (!bLoadDefaultIcon()) {
    (void)H_DATABASE_bUpdateValueBoolean(FCID("STOS"), FALSE, P_NORMAL);
  }
  vCategoryAndIcon(-1);
  BOOLEAN b = FALSE;
  // An unfetchable STOS counts as FALSE and is written back as FALSE.
  if (!H_DATABASE_bFetchBoolean(FCID("STOS"), &b)) {
    b = FALSE;
    (void)H_DATABASE_bUpdateValueBoolean(FCID("STOS"), FALSE, P_NORMAL);
  }
  s_bTurnOnSelectionForMark = b ? TRUE : FALSE;
  s_Fields[1].name = Default_waypoint_icon;
  s_acSelect[0] = s_bTurnOnSelectionForMark ? 1 : 0;
  s_Fields[2] = Field(New_Waypoint_Icon, EDIT_TYPE_STRING_LIST, s_acSelect, "L", -1);
  s_Fields[2].pDisplayList = s_StringListDefaultSelect;
  s_Fields[2].nDisplayList = 2;
  s_Fields[3] = Field(tSave, EDIT_TYPE_SAVE, nullptr, nullptr, 0);
  s_Fields[4] = EDIT_FIELD{};
  s_Window = POPUP_EDIT_WINDOW{};
  s_Window.parent.pKeyHandleFunc = &T_NAV_GROUP_bEditWaypointSettingsWindowHandleKeys;
  NG_vOpenEditWindow(&s_Window, Waypoint_Settings, s_Fields, 4, &T_NAV_GROUP_vUpdateEditWaypointSettings,
                     &T_NAV_GROUP_vSaveWaypointSettings, s_au8Settings, NG_NONE);
  s_Window.parent.pDestoryFunc = &vExitDialog;
  s_Window.bOutside = TRUE;
  const S32 h = NG_nFontHeight();
  // The height grows with the font. At font height 20 it is 4*20+114 = 194, and anchor y is
  // (495-194)/2+105 = 255, centring the window in a 495-pixel band starting at 105.
  s_Window.parent.nHeight = 4 * h + 114;
  s_Window.parent.ptAnchor.y = (PIXEL)((495 - s_Window.parent.nHeight) / 2 + 105);
  log_me("NAV_GROUP: waypoint settings open, icon %u, %s", (unsigned)s_u8DefaultWaypointIcon,
         s_bTurnOnSelectionForMark ? "select" : "default");
}

// Runs as the window's update function. It copies the chosen icon and the Select index into
// s_au8Settings, the buffer handed to the save function.
BOOLEAN T_NAV_GROUP_vUpdateEditWaypointSettings(POPUP_EDIT_WINDOW*) {
  s_au8Settings[0] = u8ChosenIcon();
  s_au8Settings[1] = (U8)s_acSelect[0];
  return TRUE;
}

void T_NAV_GROUP_vSaveWaypointSettings(void* pData, U32) {
  // A null pData falls back to s_au8Settings. Both values go to the module copies and to the
  // database.
  const U8* p = pData != nullptr ? static_cast<const U8*>(pData) : s_au8Settings;
  s_u8DefaultWaypointIcon = p[0];
  s_bTurnOnSelectionForMark = p[1] != 0 ? TRUE : FALSE;
  (void)H_DATABASE_bUpdateValueU32(FCID("SWDI"), s_u8DefaultWaypointIcon, P_NORMAL);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("STOS"), s_bTurnOnSelectionForMark, P_NORMAL);
  T_NAV_vActivateUpdateHideStatus();
  NG_vClick(TRUE);
  log_me("NAV_GROUP: waypoint settings saved, icon %u, %s", (unsigned)s_u8DefaultWaypointIcon,
         s_bTurnOnSelectionForMark ? "select" : "default");
}

void NAV_GROUP_vSelectWaypointIconForMark(void) {
  {
    NG_LOCK lock;
    posSavedBeforeMark = POINT{0, 0};
    // Without a position from before the mark, the dialog does not open and the click sounds as
    // failed.
    if (!T_NAV_vGetPosBeforeMark(&posSavedBeforeMark)) return NG_vClick(FALSE);
    NG_vOpenDialogMode();
    (void)bLoadDefaultIcon();
    vCategoryAndIcon(60);
    s_Fields[2] = Field(tSave, EDIT_TYPE_SAVE, nullptr, nullptr, 0);
    s_Fields[3] = EDIT_FIELD{};
    s_Window = POPUP_EDIT_WINDOW{};
    NG_vOpenEditWindow(&s_Window, New_Waypoint_Icon, s_Fields, 4, &T_NAV_GROUP_vUpdateEditWaypointIcon,
                       &T_NAV_GROUP_vSaveWaypointIcon, &s_u8Icon, NG_NONE);
    s_Window.parent.pDestoryFunc = &vExitIconDialog;
    // Nine pixels taller than the opener makes it, recentred by the same formula as the settings
    // dialog.
    s_Window.parent.nHeight += 9;
    s_Window.parent.ptAnchor.y = (PIXEL)((495 - s_Window.parent.nHeight) / 2 + 105);
    // Stays TRUE while the dialog is open. vExitIconDialog clears it on every close.
    s_bMarkFlag = TRUE;
    log_me("NAV_GROUP: new waypoint icon open");
  }
  NG_vRedraw();
}

BOOLEAN T_NAV_GROUP_vUpdateEditWaypointIcon(POPUP_EDIT_WINDOW*) {
  s_u8Icon = u8ChosenIcon();
  return TRUE;
}

void T_NAV_GROUP_vSaveWaypointIcon(void* pData, U32) {
  // Marks at the position saved when the dialog opened, with the chosen icon, then clears that
  // position.
  const U8 icon = pData != nullptr ? *static_cast<const U8*>(pData) : s_u8Icon;
  POINT at = posSavedBeforeMark;
  T_NAV_vHandleNamedMarkWithoutUpdatingPos(nullptr, icon, &at, nullptr);
  posSavedBeforeMark = POINT{0, 0};
  NG_vClick(TRUE);
  log_me("NAV_GROUP: marked with icon %u", (unsigned)icon);
}

// Cancel goes back to multi-select in icon mode, with T_NAV_GROUP_vSetWaypointIconForSelectedItems
// as the done function. Finishing the marking again therefore reopens this dialog.
void T_NAV_GROUP_vCancelWaypointIconForMultiSelect(U32) {
  NG_LOCK lock;
  g_NG.s_GroupMultiSelectMode = GROUP_MULTI_SELECT_SETWAYPOINTICON;
  g_NG.s_FuncPtr_MultiSelectDone = &T_NAV_GROUP_vSetWaypointIconForSelectedItems;
}

void NG_vOpenWaypointIconForMultiSelect(void (*pSave)(void* pData, U32 u32Index)) {
  NG_LOCK lock;
  vCategoryAndIcon(60);
  // Unlike the mark dialog, the icon starts at index 0 of the default array rather than at SWDI.
  s_acIcon[0] = 0;
  s_Fields[2] = Field(tSave, EDIT_TYPE_SAVE, nullptr, nullptr, 0);
  s_Fields[3] = EDIT_FIELD{};
  s_Window = POPUP_EDIT_WINDOW{};
  NG_vOpenEditWindow(&s_Window, New_Waypoint_Icon, s_Fields, 4, &T_NAV_GROUP_vUpdateEditWaypointIcon, pSave, &s_u8Icon,
                     NG_NONE);
  s_Window.pCancelFunc = &T_NAV_GROUP_vCancelWaypointIconForMultiSelect;
  s_Window.bDirty = FALSE;
  s_Window.parent.nHeight += 9;
  s_Window.parent.ptAnchor.y = (PIXEL)((495 - s_Window.parent.nHeight) / 2 + 105);
  (void)T_NAV_GROUP_vUpdateEditWaypointIcon(&s_Window);
  log_me("NAV_GROUP: icon of the marked waypoints open");
}
