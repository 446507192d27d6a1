// The display task's power-key menu and its "Video Out" item.
//
// The key handling runs in the display task; the draw callback runs in the
// view task and reads the menu state. Every piece of that state is a single
// atomic word, and the draw callback builds its row parameters in locals,
// so the two threads never share a structure.
#include "source/ui/t_display_menu.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "data/icons.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_backlight.h"
#include "source/core/h_database.h"
#include "source/core/model.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/g_line.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_dialog.h"
#include "source/ui/u_menu.h"
#include "source/ui/u_menu_controls.h"
#include "source/ui/ui_upcalls.h"

namespace {

// The display task's mailbox. Both the menu's key registrations and its database notifications
// arrive here.
constexpr MBOX DISPLAY_MBOX = M_DISPLAY;
// Pixel height of each shown row. The box is rows × 62 + 12 pixels high.
constexpr S32 ROW_HEIGHT = 62;
// Prop speed moves in 0.5 steps from 0 to 10, which gives 21 positions.
constexpr F32 PROP_STEP = 0.5f;
constexpr F32 PROP_MAX = 10.0f;

// Fills all 22 language entries with the same English string.
#define PKM_TEXT(name, text)                                                                     \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
PKM_TEXT(s_txtProp, "Prop");
PKM_TEXT(s_txtPropSpeed, "Prop Speed");
PKM_TEXT(s_txtStow, "Stow Altovar");
PKM_TEXT(s_txtDeploy, "Deploy Altovar");
PKM_TEXT(s_txtPause, "Pause Altovar");
PKM_TEXT(s_txtSonar, "Sonar");
PKM_TEXT(s_txtLocalSonar, "Local Sonar");
PKM_TEXT(s_txtLight, "Light");
PKM_TEXT(s_txtBackground, "Background");
PKM_TEXT(s_txtOff, "Off");
PKM_TEXT(s_txtOn, "On");
PKM_TEXT(s_txtWhite, "White");
PKM_TEXT(s_txtBlue, "Blue");
PKM_TEXT(s_txtBlack, "Black");
PKM_TEXT(s_txtDim, "Dim");
PKM_TEXT(s_txtMinThrust, "0");
PKM_TEXT(s_txtMaxThrust, "10");
PKM_TEXT(s_txtHint, "Press and hold POWER to turn unit Off");
PKM_TEXT(s_txtVideoOut, "Video Out");
PKM_TEXT(s_txtNtsc, "NTSC");
PKM_TEXT(s_txtNtscJ, "NTSC-J");
PKM_TEXT(s_txtPal, "PAL");
PKM_TEXT(s_txtPalM, "PAL-M");

// Uses the language stored in SLNG. A missing key or an out-of-range value falls back to entry 0.
const char* pcText(DB_TEXT_RECORD record) {
  U32 language = 0;
  if (!H_DATABASE_bFetchU32(FCID("SLNG"), &language) || language >= (U32)NUMBER_OF_LANGUAGES) language = 0;
  return record[language];
}

// ------------------------------------------------------------ state
std::atomic<bool> s_bPropEnabled{false};
// Copies of IPPL and IPMS, kept current by T_DISPLAY_MENU_vNewData so that the draw callback never
// reads the database for visibility.
std::atomic<bool> s_bPropLockedOut{false};
std::atomic<U32> s_u32MotorState{NG_UNKNOWN};
// Row index of the highlight. Key handling writes it in the display task, and drawing reads it in
// the view task.
std::atomic<S32> s_eHighlighted{PwrMnu_Sonar_Control};
std::atomic<bool> s_bMenuDisplayed{false};
// Set by any backlight step while the menu is open. If it is still false at closing, the backlight
// saved at opening is restored.
bool s_bBacklightChanged = false;  // display task only

// Video-out choices, built at CMD_ID_RUN_SYSTEM: at most six.
DB_TEXT_RECORD s_apVideoChoices[6];
// Parallel to s_apVideoChoices: a choice's entry here is the value SVOM stores when that choice is
// picked.
U32 s_au32VideoValues[6];

bool bPropActive(void) { return s_bPropEnabled.load() && !s_bPropLockedOut.load(); }

// False when the fetch fails, when the value is flagged invalid, or when it is 0, so a missing key
// counts as false.
bool bFetchTrue(FOURCHARID key) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(key, &v, &valid) && valid && v != 0;
}

// Which rows the prop and motor copies allow. Paused shows both Stow and Deploy. Deploying,
// stowing and error show only Pause. Prop Speed is also hidden when IPCA is true. Sonar, Light and
// Background depend only on their index being in range.
bool bVisible(S32 row) {
  const U32 motor = s_u32MotorState.load();
  switch (row) {
    case PwrMnu_Prop_Control:
      return bPropActive();
    case PwrMnu_Prop_Thrust:
      return bPropActive() && !bFetchTrue(FCID("IPCA"));
    case PwrMnu_Motor_Stow:
      return motor == NG_DEPLOYED || motor == NG_PAUSED;
    case PwrMnu_Motor_Deploy:
      return motor == NG_STOWED || motor == NG_PAUSED;
    case PwrMnu_Motor_Pause:
      return motor == NG_DEPLOYING || motor == NG_STOWING || motor == NG_ERROR;
    default:
      return row >= PwrMnu_Sonar_Control && row < PwrMnu_Last_Item;
  }
}

// The motor row that fits a state; -1 for the states without one.
S32 s32MotorRow(U32 motor) {
  // Paused maps to Stow, although Deploy is also shown in that state.
  switch (motor) {
    case NG_DEPLOYING:
    case NG_STOWING:
    case NG_ERROR:
      return PwrMnu_Motor_Pause;
    case NG_DEPLOYED:
    case NG_PAUSED:
      return PwrMnu_Motor_Stow;
    case NG_STOWED:
      return PwrMnu_Motor_Deploy;
    default:
      return -1;
  }
}

// Lowest-numbered visible row. It is used as the wrap-around target of s32RowBelow.
S32 s32FirstVisible(void) {
  for (S32 row = 0; row < PwrMnu_Last_Item; ++row) {
    if (bVisible(row)) return row;
  }
  return PwrMnu_Sonar_Control;
}

// ------------------------------------------------------------ rows' values
// A selection row: its key, choices and values.
struct SELECTION_ROW {
  FOURCHARID key;
  // Parallel arrays of count entries: choice i shows choices[i] and stores values[i].
  const DB_TEXT_RECORD* choices;
  const U32* values;
  U32 count;
};
const DB_TEXT_RECORD s_apOffOn[] = {s_txtOff, s_txtOn};
const U32 s_au32OffOn[] = {0, 1};
const DB_TEXT_RECORD s_apPalettes[] = {s_txtWhite, s_txtBlue, s_txtBlack};
const U32 s_au32Palettes[] = {1, 2, 3};
const SELECTION_ROW s_propRow = {FCID("IPRP"), s_apOffOn, s_au32OffOn, 2};
const SELECTION_ROW s_sonarRow = {FCID("SSEN"), s_apOffOn, s_au32OffOn, 2};
const SELECTION_ROW s_paletteRow = {FCID("SPAL"), s_apPalettes, s_au32Palettes, 3};

// Only these three rows are selection rows. A null result sends bEast, bWest, vValueText and the
// draw code to their other branches.
const SELECTION_ROW* pSelectionRow(S32 row) {
  switch (row) {
    case PwrMnu_Prop_Control:
      return &s_propRow;
    case PwrMnu_Sonar_Control:
      return &s_sonarRow;
    case PwrMnu_Contrast_Adj:
      return &s_paletteRow;
    default:
      return nullptr;
  }
}

// Index of the row's current choice. A stored sonar value of 2 or more
// counts as on, a prop value of 2 or more as off.
U32 u32CurrentChoice(const SELECTION_ROW& row) {
  // A failed fetch leaves 0. A value not in the list also gives index 0: a stored palette of 2
  // gives index 1 (Blue), while 7 gives 0 (White).
  U32 value = 0;
  (void)H_DATABASE_bFetchU32(row.key, &value);
  if (row.key == FCID("SSEN") && value >= 2) value = 1;
  if (row.key == FCID("IPRP") && value >= 2) value = 0;
  for (U32 i = 0; i < row.count; ++i) {
    if (row.values[i] == value) return i;
  }
  return 0;
}

// Returns 0 when the key cannot be read.
F32 fPropSpeed(void) {
  F32 speed = 0.0f;
  (void)H_DATABASE_bFetchFloat(FCID("IPPT"), &speed);
  return speed;
}

// Returns 0 (shown as Dim) when the key cannot be read.
S32 s32Backlight(void) {
  S32 level = 0;
  (void)H_DATABASE_bFetchS32(FCID("CBAK"), &level);
  return level;
}

// The value text a row shows.
void vValueText(S32 row, char* out, size_t size) {
  // Rows without a value, such as the motor rows, get an empty string. Speeds show as "0", "3.5"
  // or "10". Backlight level 0 shows as Dim, and 7 shows as " 7" because %2d pads to two
  // characters.
  out[0] = '\0';
  if (const SELECTION_ROW* sel = pSelectionRow(row)) {
    snprintf(out, size, "%s", pcText(sel->choices[u32CurrentChoice(*sel)]));
  } else if (row == PwrMnu_Prop_Thrust) {
    const F32 speed = fPropSpeed();
    if (speed <= 0.0f) {
      snprintf(out, size, "%s", pcText(s_txtMinThrust));
    } else if (speed >= PROP_MAX) {
      snprintf(out, size, "%s", pcText(s_txtMaxThrust));
    } else {
      snprintf(out, size, "%.1f", (double)speed);
    }
  } else if (row == PwrMnu_Backlight_Adj) {
    const S32 level = s32Backlight();
    if (level == 0) {
      snprintf(out, size, "%s", pcText(s_txtDim));
    } else {
      snprintf(out, size, "%2d", (int)level);
    }
  }
}

// ------------------------------------------------------------ opening and closing
void vSignal(SEMA sema) { L_SEMA_Signal(sema); }

// Claims the keys for the menu while it is open, then adds the draw layer. The displayed flag is
// what routes later keys to the open-menu handling in T_DISPLAY_MENU_vKey.
void vOpenMenu(void) {
  (void)U_KEYBOARD_bRegisterKeys(DISPLAY_MBOX, 0xFFEEu, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_CONTRAST);
  (void)U_KEYBOARD_bRegisterKeys(DISPLAY_MBOX, KEY_MASK_CURSOR, KEY_DOWN, TRUE, FALSE, CURSOR_4, REGISTER_CONTRAST);
  (void)U_VIEW_bRegisterLayer(&T_DISPLAY_vDrawLayer, CONTRAST_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                              nullptr);
  s_bMenuDisplayed.store(true);
  vSignal(SEMA_VIEW_UPDATE);
  log_me("display: power-key menu open");
}

// Undoes vOpenMenu: releases the keys and removes the layer.
void vCloseMenu(void) {
  (void)U_KEYBOARD_bUnregisterKeys(DISPLAY_MBOX, 0xFFFEu);
  (void)U_VIEW_bUnRegisterLayer(CONTRAST_LAYER);
  s_bMenuDisplayed.store(false);
  vSignal(SEMA_VIEW_UPDATE);
  log_me("display: power-key menu closed");
}

// ------------------------------------------------------------ cursor moves
S32 s32RowAbove(S32 row) {
  for (S32 r = row - 1; r >= 0; --r) {
    if (bVisible(r)) return r;
  }
  return PwrMnu_Contrast_Adj;
}

// Moves to the nearest visible row with a higher index. From the highest visible row it wraps to
// s32FirstVisible.
S32 s32RowBelow(S32 row) {
  for (S32 r = row + 1; r < PwrMnu_Last_Item; ++r) {
    if (bVisible(r)) return r;
  }
  return s32FirstVisible();
}

// TRUE when the choice moved.
bool bStepChoice(const SELECTION_ROW& row, S32 step) {
  // Selections stop at their ends instead of wrapping. Black (index 2 of 3) stepped east returns
  // false, which gives the bad click.
  const U32 current = u32CurrentChoice(row);
  if (step > 0 && current + 1 >= row.count) return false;
  if (step < 0 && current == 0) return false;
  const U32 next = step > 0 ? current + 1 : current - 1;
  // Stores the choice's value, not its index.
  H_DATABASE_bUpdateValueU32(row.key, row.values[next], P_NORMAL);
  return true;
}

// Snaps the speed to the nearest 0.5 step before stepping. For example, 3.3 gives roundf(6.6) = 7,
// plus 1 is 8, which is 4.0. At 10, a step east computes 10.5, clamps it back to 10 and still
// reports a change.
bool bStepPropSpeed(S32 step) {
  const F32 n = roundf(fPropSpeed() / PROP_STEP) + (F32)step;
  F32 speed = n * PROP_STEP;
  if (speed > PROP_MAX) speed = PROP_MAX;
  if (speed < 0.0f) speed = 0.0f;
  H_DATABASE_bUpdateValueFloat(FCID("IPPT"), speed, P_NORMAL);
  return true;
}

// East steps values up. On a motor row it sends that row's command, which is the only way a motor
// row acts. The backlight counts as changed even if the step fails.
bool bEast(S32 row) {
  if (const SELECTION_ROW* sel = pSelectionRow(row)) return bStepChoice(*sel, +1);
  switch (row) {
    case PwrMnu_Prop_Thrust:
      return bStepPropSpeed(+1);
    case PwrMnu_Motor_Stow:
      U_KEELAR_vStowMotor();
      return true;
    case PwrMnu_Motor_Deploy:
      U_KEELAR_vDeployMotor();
      return true;
    case PwrMnu_Motor_Pause:
      U_KEELAR_vPauseMotor();
      return true;
    case PwrMnu_Backlight_Adj:
      s_bBacklightChanged = true;
      return H_BACKLIGHT_bChange(+1) != FALSE;
    default:
      return false;
  }
}

// West steps values down. Motor rows have no west action, so west on them gives the bad click.
bool bWest(S32 row) {
  if (const SELECTION_ROW* sel = pSelectionRow(row)) return bStepChoice(*sel, -1);
  switch (row) {
    case PwrMnu_Prop_Thrust:
      return bStepPropSpeed(-1);
    case PwrMnu_Backlight_Adj:
      s_bBacklightChanged = true;
      return H_BACKLIGHT_bChange(-1) != FALSE;
    default:
      return false;
  }
}

// North and south always count as a change (good click and redraw), even when wrapping lands on
// the same row. East and west report whether their step took effect.
void vCursor(CURSOR_POSITION direction) {
  const S32 row = s_eHighlighted.load();
  bool changed = false;
  switch (direction) {
    case CURSOR_NORTH:
      s_eHighlighted.store(s32RowAbove(row));
      changed = true;
      break;
    case CURSOR_SOUTH:
      s_eHighlighted.store(s32RowBelow(row));
      changed = true;
      break;
    case CURSOR_EAST:
      changed = bEast(row);
      break;
    case CURSOR_WEST:
      changed = bWest(row);
      break;
    default:
      break;
  }
  if (changed) {
    vSignal(SEMA_KEYCLICK_GOOD);
    vSignal(SEMA_VIEW_UPDATE);
  } else {
    vSignal(SEMA_KEYCLICK_BAD);
  }
}

// ------------------------------------------------------------ drawing
COLOR colEntry(U32 i) { return gCOLOR_pcolColorTable[i]; }

// Rows without an icon put their label 10 pixels from the row's left edge.
const ICON* pRowIcon(S32 row) {
  switch (row) {
    case PwrMnu_Prop_Thrust:
      return &PropSpeed_icon;
    case PwrMnu_Sonar_Control:
      return &SonarTab_icon;
    case PwrMnu_Backlight_Adj:
      return &Light_icon;
    case PwrMnu_Contrast_Adj:
      return &BackgroundColor_icon;
    default:
      // The prop and motor rows have no icon of their own on this unit.
      return nullptr;
  }
}

// Indexed by row number, in the order Prop, Prop Speed, Stow, Deploy, Pause, Sonar, Light,
// Background. The row must be below PwrMnu_Last_Item.
DB_TEXT_RECORD pRowLabel(S32 row) {
  static const DB_TEXT_RECORD labels[PwrMnu_Last_Item] = {s_txtProp,  s_txtPropSpeed, s_txtStow,  s_txtDeploy,
                                                          s_txtPause, s_txtSonar,     s_txtLight, s_txtBackground};
  return labels[row];
}

U32 u32IconWidth(const ICON* icon) { return icon != nullptr ? G_ICON_u32GetWidth(icon) : 0; }

U32 u32Max(U32 a, U32 b) { return a > b ? a : b; }

// Takes the position by value and passes G_STRING_vPut a pointer to a local copy.
void vPut(BITMAP* bmp, COLOR colour, S32 x, S32 y, const FONT_DEF* font, const char* text) {
  POINT at{x, y};
  G_STRING_vPut(bmp, colour, &at, font, text);
}

}  // namespace

// ------------------------------------------------------------ interface
BOOLEAN T_DISPLAY_bPowerKeyMenuDisplayed(void) { return s_bMenuDisplayed.load() ? TRUE : FALSE; }
// Atomic read, so the view task and other tasks can query it.
POWER_KEY_MENU_ITEMS T_DISPLAY_eHighlightedRow(void) { return (POWER_KEY_MENU_ITEMS)s_eHighlighted.load(); }

void T_DISPLAY_MENU_vRunSystem(void) {
  // n counts the filled entries, and Off with value 0 is always first. International model 1 gets
  // Off, NTSC, PAL and PAL-M, so n = 4. A domestic-only model gets Off and NTSC, so n = 2.
  U32 n = 0;
  s_apVideoChoices[n] = s_txtOff;
  s_au32VideoValues[n++] = 0;
  if (MODEL_bDomesticModel() || MODEL_bInternationalModel1() || MODEL_bInternationalModel2() ||
      MODEL_bInternationalModel4()) {
    s_apVideoChoices[n] = s_txtNtsc;
    s_au32VideoValues[n++] = 1;
  }
  if (MODEL_bInternationalModel3()) {
    s_apVideoChoices[n] = s_txtNtscJ;
    s_au32VideoValues[n++] = 2;
  }
  if (MODEL_bInternationalModel1() || MODEL_bInternationalModel2() || MODEL_bInternationalModel4()) {
    s_apVideoChoices[n] = s_txtPal;
    s_au32VideoValues[n++] = 3;
  }
  if (MODEL_bInternationalModel1() || MODEL_bInternationalModel2()) {
    s_apVideoChoices[n] = s_txtPalM;
    s_au32VideoValues[n++] = 4;
  }
  // The display task is the first to hear of the run: the Setup tab may not
  // be there yet, and an item for a missing tab is dropped. The tab's owner
  // registers it again with its icon.
  if (!U_MENU_bRegisterTab(g_MENU_txtSetupTab, SETUP_TAB_PRIORITY, nullptr, M_BASIC) ||
      !U_MENU_bRegisterMainSelectorMenu(s_txtVideoOut, g_MENU_txtSetupTab, MENU_VIDEO_OUT, FCID("SVOM"), n,
                                        s_apVideoChoices, s_au32VideoValues, M_ADVANCED)) {
    // A failed registration only costs the Video Out item. The power-key menu does not depend on
    // it.
    log_me("display: Video Out item not registered");
  }
  // The autopilot keys the menu shows, defaulted when they hold nothing.
  const DB_ATTRIBUTES attributes = {D_UNKNOWN, nullptr, DB_NO_TIMEOUT};
  DB_DATA_TYPE value;
  BOOLEAN valid = FALSE;
  F32 speed = 0.0f;
  // IPPT is defaulted to 0 only when it cannot be read or is flagged invalid.
  if (!H_DATABASE_bFetchFloat(FCID("IPPT"), &speed, &valid) || !valid) {
    value.fVal = 0.0f;
    H_DATABASE_vReadOrSetDefault(FCID("IPPT"), &value, P_NORMAL, &attributes);
  }
  // Each key is defaulted to 0 if empty, copied into the atomic state, and registered for
  // notification. From then on T_DISPLAY_MENU_vNewData keeps the copies current.
  for (FOURCHARID key : {FCID("IPNE"), FCID("IPPL"), FCID("IPMS")}) {
    value.u32Val = 0;
    H_DATABASE_vReadOrSetDefault(key, &value, P_NORMAL, &attributes);
    if (key == FCID("IPNE")) s_bPropEnabled.store(value.u32Val != 0);
    if (key == FCID("IPPL")) s_bPropLockedOut.store(value.u32Val != 0);
    if (key == FCID("IPMS")) s_u32MotorState.store(value.u32Val);
    H_DATABASE_bRegisterForDataWithConditions(key, DISPLAY_MBOX, TRUE, FALSE, FALSE);
  }
}

// Updates the copies and moves the highlight off rows the change hides. For example, with the
// highlight on a prop row and IPPL turning on while the motor is stowed, it moves to Deploy. Keys
// other than the three return without a redraw.
void T_DISPLAY_MENU_vNewData(const MESSAGE_NEW_DATA* pMsg) {
  const FOURCHARID key = pMsg->FourCharId;
  const U32 value = pMsg->dbValue.u32Val;
  const S32 row = s_eHighlighted.load();
  if (key == FCID("IPNE")) {
    s_bPropEnabled.store(value != 0);
    if (row == PwrMnu_Prop_Control || row == PwrMnu_Prop_Thrust) s_eHighlighted.store(PwrMnu_Motor_Stow);
  } else if (key == FCID("IPPL")) {
    s_bPropLockedOut.store(value != 0);
    if (value != 0 && (row == PwrMnu_Prop_Control || row == PwrMnu_Prop_Thrust)) {
      const S32 motorRow = s32MotorRow(s_u32MotorState.load());
      s_eHighlighted.store(motorRow >= 0 ? motorRow : PwrMnu_Motor_Stow);
    }
  } else if (key == FCID("IPMS")) {
    s_u32MotorState.store(value);
    // Only states up to NG_ERROR move the highlight, and only when it already sits on a motor row.
    if (row >= PwrMnu_Motor_Stow && row <= PwrMnu_Motor_Pause && value <= NG_ERROR) {
      const S32 motorRow = s32MotorRow(value);
      if (motorRow >= 0) s_eHighlighted.store(motorRow);
    }
  } else {
    return;
  }
  // A highlight left on a row that is no longer shown moves to one that is.
  if (!bVisible(s_eHighlighted.load())) s_eHighlighted.store(s32RowBelow(s_eHighlighted.load()));
  // Redraws only while the menu is shown. Otherwise the state is simply ready for the next
  // opening.
  if (s_bMenuDisplayed.load()) vSignal(SEMA_VIEW_UPDATE);
}

// Only when open, so the keys and layer are never unregistered twice.
void T_DISPLAY_MENU_vClose(void) {
  if (s_bMenuDisplayed.load()) vCloseMenu();
}

// Any key message while the menu is closed opens it. The backlight is saved first, and the
// highlight goes to Prop, else to the motor state's row, else to Sonar. The menu opens only after
// SQCD, the first-start set-up, is true, although the highlight is set either way.
void T_DISPLAY_MENU_vKey(const MSG_KEY_CHANGE* pMsg) {
  if (!s_bMenuDisplayed.load()) {
    vSignal(SEMA_KEYCLICK_GOOD);
    H_BACKLIGHT_vSave();
    if (bPropActive()) {
      s_eHighlighted.store(PwrMnu_Prop_Control);
    } else {
      const S32 motorRow = s32MotorRow(s_u32MotorState.load());
      s_eHighlighted.store(motorRow >= 0 ? motorRow : PwrMnu_Sonar_Control);
    }
    if (bFetchTrue(FCID("SQCD"))) {
      vOpenMenu();
    } else {
      log_me("display: power key, no menu before the first-start set-up is done");
    }
    s_bBacklightChanged = false;
    return;
  }
  // Closing restores the backlight saved at opening unless the user stepped it in the menu.
  if (pMsg->key == KEY_MASK_POWER || pMsg->key == KEY_MASK_EXIT) {
    vSignal(SEMA_KEYCLICK_GOOD);
    vCloseMenu();
    if (!s_bBacklightChanged) H_BACKLIGHT_vRestore();
    return;
  }
  if (pMsg->key == KEY_MASK_CURSOR) {
    vCursor(pMsg->cursor);
    return;
  }
  // Keys other than power, exit and the cursor only give the bad click.
  vSignal(SEMA_KEYCLICK_BAD);
}

void T_DISPLAY_vDrawLayer(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  if (pBitmap == nullptr) return;
  const FONT_DEF* font = std_16x17_font_def_ptr.load();
  const FONT_DEF* hintFont = std_11x14_font_def_ptr.load();
  if (font == nullptr || hintFont == nullptr) return;

  // Shown rows, which set the box height and the slot each row gets.
  S32 rows = 0;
  for (S32 r = 0; r < PwrMnu_Last_Item; ++r) rows += bVisible(r) ? 1 : 0;

  // Width: the widest of the values, labels with their icons and the
  // controls. The prop and motor labels count too, so that a long
  // translation stays inside the box.
  U32 valueWidth = G_STRING_u32GetWidth(font, "10") + 4;
  // Value column width: the widest of "10" and the selection texts, plus 4 pixels.
  for (DB_TEXT_RECORD t : {s_txtWhite, s_txtBlue, s_txtBlack, s_txtOn, s_txtOff}) {
    valueWidth = u32Max(valueWidth, G_STRING_u32GetWidth(font, pcText(t)) + 4);
  }
  // At least 224 pixels wide.
  U32 w = 224;
  w = u32Max(w, 2 * G_STRING_u32GetWidth(font, pcText(s_txtOff)) + 156);
  // The Light and Background labels both measured against the background icon's width, plus 14.
  const U32 t = u32IconWidth(&BackgroundColor_icon) +
                u32Max(G_STRING_u32GetWidth(font, pcText(s_txtLight)), G_STRING_u32GetWidth(font, pcText(s_txtBackground))) +
                14;
  w = u32Max(w, t);
  w = u32Max(w, u32IconWidth(&SonarTab_icon) + u32Max(t, G_STRING_u32GetWidth(font, pcText(s_txtLocalSonar))) + 14);
  w = u32Max(w, valueWidth + 12);
  // Label + 6 + 4 + value column + 8 for each shown prop or motor row.
  for (S32 r = PwrMnu_Prop_Control; r <= PwrMnu_Motor_Pause; ++r) {
    if (bVisible(r)) w = u32Max(w, G_STRING_u32GetWidth(font, pcText(pRowLabel(r))) + 6 + 4 + valueWidth + 8);
  }

  const S32 W = pBitmap->pixels_wide_full_screen;
  const S32 H = pBitmap->pixels_high_full_screen;
  S32 x0;
  U32 outerWidth, innerWidth;
  // A box that fits is centred with 8 pixels to spare on each side: W = 800 and w = 300 give x0 =
  // (800 − 300 − 16) / 2 = 242. A box that does not fit is narrowed to W − 16 and starts at x0 =
  // 0.
  if ((S32)w <= W - 16) {
    x0 = (W - (S32)w - 16) / 2;
    outerWidth = w + 10;
    innerWidth = w + 8;
  } else {
    w = (U32)(W - 16);
    x0 = 0;
    outerWidth = (U32)W - 6;
    innerWidth = (U32)W - 8;
  }
  // The box is rows × 62 + 12 high, so its bottom edge lies 6 pixels above the screen's bottom.
  // With 4 rows, y0 = H − 266.
  const S32 y0 = H - rows * ROW_HEIGHT - 18;
  G_BOX_vDrawRoundedFilled(pBitmap, colEntry(64), POINT{x0, y0}, outerWidth, (U32)(rows * ROW_HEIGHT + 12), 6);
  G_BOX_vDrawRoundedFilled(pBitmap, colEntry(67), POINT{x0 + 1, y0 + 1}, innerWidth, (U32)(rows * ROW_HEIGHT + 10),
                           6);

  const S32 highlighted = s_eHighlighted.load();
  // Left offset that centres a 148-pixel control in the row. w is at least 224, so this is never
  // negative.
  const S32 controlX = (S32)(w - 148) / 2;
  // 152 pixels unless the value column needs more.
  const U32 selectorWidth = valueWidth < 148 ? 152 : valueWidth + 4;
  // k counts down, so the lowest-numbered shown row takes the bottom slot and the highest-numbered
  // one takes the top.
  S32 k = rows;
  for (S32 row = 0; row < PwrMnu_Last_Item; ++row) {
    if (!bVisible(row)) continue;
    k -= 1;
    const S32 x = x0 + 5;
    // The Light and Background rows sit one pixel higher than the others.
    const bool lower = row == PwrMnu_Backlight_Adj || row == PwrMnu_Contrast_Adj;
    const S32 y = y0 + (lower ? 7 : 8) + ROW_HEIGHT * k;
    const bool hl = row == highlighted;
    // The highlighted row gets the darker fill with a single top line. Other rows get a top and a
    // bottom edge line.
    if (hl) {
      G_BOX_vDrawRoundedFilled(pBitmap, colEntry(64), POINT{x, y}, w, ROW_HEIGHT, 4);
      G_LINE_vDraw(pBitmap, colEntry(65), POINT{x + 1, y}, POINT{x + (S32)w - 5, y});
    } else {
      G_BOX_vDrawRoundedFilled(pBitmap, colEntry(65), POINT{x, y}, w, ROW_HEIGHT, 4);
      G_LINE_vDraw(pBitmap, colEntry(66), POINT{x + 1, y}, POINT{x + (S32)w - 5, y});
      G_LINE_vDraw(pBitmap, colEntry(64), POINT{x + 1, y + ROW_HEIGHT - 1}, POINT{x + (S32)w - 5, y + ROW_HEIGHT - 1});
    }
    const COLOR labelColour = colEntry(hl ? 68 : 69);
    const ICON* icon = pRowIcon(row);
    // The icon stands in the middle of its row's height: at the label's
    // height a 32-pixel icon would reach into the row above.
    if (icon != nullptr) G_ICON_vPut(pBitmap, icon, POINT{x + 4, y + (ROW_HEIGHT - (S32)G_ICON_u32GetHeight(icon)) / 2});
    // The Light label is one pixel lower than the others.
    const S32 labelY = y + (row == PwrMnu_Backlight_Adj ? 37 : 36);
    vPut(pBitmap, labelColour, x + 4 + (S32)u32IconWidth(icon) + 6, labelY, font, pcText(pRowLabel(row)));

    // snprintf truncates any value text longer than 31 characters.
    char value[32];
    vValueText(row, value, sizeof value);
    // Right-aligns the value text 4 pixels inside the row's right edge.
    const S32 valueX = x + (S32)w - (S32)G_STRING_u32GetWidth(font, value) - 4;
    // Rows that are not highlighted show only their value text at the top right. Motor rows show
    // none.
    if (!hl) {
      if (row < PwrMnu_Motor_Stow || row > PwrMnu_Motor_Pause) vPut(pBitmap, colEntry(69), valueX, y + 6, font, value);
      continue;
    }
    const POINT control{x + controlX, y + 6};
    // The selection box shows the current choice. East and west step it through bStepChoice.
    if (const SELECTION_ROW* sel = pSelectionRow(row)) {
      M_SELECTION_BOX_PARAMETERS p;
      memset(&p, 0, sizeof p);
      p.FourCharId = sel->key;
      p.pSelectionList = sel->choices;
      p.pSelectionValueArray = sel->values;
      p.CurSelection = (U8)u32CurrentChoice(*sel);
      p.numberSelections = sel->count;
      U_MENU_vDrawControlSelectionBox(pBitmap, control, p.CurSelection, &p, selectorWidth, 24, colEntry(65));
    } else if (row == PwrMnu_Prop_Thrust) {
      static const MENU_LIMITS limits = {U_NONE, 0.0f, PROP_MAX, PROP_STEP};
      M_SLIDER_PARAMETERS p;
      memset(&p, 0, sizeof p);
      p.FourCharId = FCID("IPPT");
      p.minValue.fVal = 0.0f;
      p.maxValue.fVal = PROP_MAX;
      p.stepValue.fVal = PROP_STEP;
      p.pCtrlTextLeft = s_txtMinThrust;
      p.pCtrlTextRight = s_txtMaxThrust;
      p.pLimits = &limits;
      p.u8precision = 1;
      DB_DATA_TYPE v;
      v.fVal = fPropSpeed();
      U_MENU_vDrawControlSlider(pBitmap, control, v, &p, DF_FLOAT, selectorWidth, 24);
      vPut(pBitmap, colEntry(68), valueX, y + 36, font, value);
    } else if (row == PwrMnu_Backlight_Adj) {
      static const MENU_LIMITS limits = {U_NONE, 0.0f, (F32)DISPLAY_BACKLIGHT_MAX, 1.0f};
      M_PROGRESS_BAR_PARAMETERS p;
      memset(&p, 0, sizeof p);
      p.FourCharId = FCID("CBAK");
      p.minValue.u32Val = 0;
      p.maxValue.u32Val = DISPLAY_BACKLIGHT_MAX;
      p.stepValue.u32Val = 1;
      p.pLimits = &limits;
      DB_DATA_TYPE v;
      v.u32Val = (U32)s32Backlight();
      U_MENU_vDrawControlProgressBar(pBitmap, control, v, &p, DF_UNSIGNED32, 148, 24);
      vPut(pBitmap, colEntry(68), valueX, y + 37, font, value);
    } else {
      const S32 arrowX = x + controlX + (valueWidth < 148 ? 156 : (S32)valueWidth + 8);
      U_MENU_vDrawArrowRight(pBitmap, POINT{arrowX, y + 6}, 24, colEntry(67));
    }
  }

  (void)U_DIALOG_u32DrawMessageBlock(pBitmap, pcText(s_txtHint), hintFont, 0, JUSTIFICATION_CENTER,
                                     JUSTIFICATION_BOTTOM, POINT{0, 0}, (U16)W, colEntry(64), colEntry(68));
}
