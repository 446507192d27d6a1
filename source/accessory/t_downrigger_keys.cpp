// The downrigger task's keys: direct control of the selected downrigger
// from the view's cursor key, and the setup dialog that holds every key
// while it is open (links tab, one tab per link or single downrigger, the
// save prompt). Also the edit steps of a setting with their limits and the
// save of a tab's edits. All of it runs in the downrigger task under the
// lock, like the draw callbacks that read the same records.
#include <stdio.h>
#include <string.h>

#include "source/accessory/acc_db.h"
#include "source/accessory/acc_text.h"
#include "source/accessory/t_downrigger_state.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/graphics/u_view.h"
#include "source/startup/t_gateway.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/t_menu.h"

namespace downrigger {
namespace {

ACC_TEXT_RECORD(s_txtMode, "Mode");
ACC_TEXT_RECORD(s_txtDepth, "Depth");
ACC_TEXT_RECORD(s_txtUpperLimit, "Upper Limit");
ACC_TEXT_RECORD(s_txtLowerLimit, "Lower Limit");
ACC_TEXT_RECORD(s_txtCycTime, "Cyc Time");
ACC_TEXT_RECORD(s_txtOffset, "Offset");
ACC_TEXT_RECORD(s_txtWave, "Wave");
ACC_TEXT_RECORD(s_txtMaxDepth, "Max Depth");
ACC_TEXT_RECORD(s_txtPIC, "PIC");
ACC_TEXT_RECORD(s_txtSpdUp, "Spd Up");
ACC_TEXT_RECORD(s_txtSpdDn, "Spd Dn");
ACC_TEXT_RECORD(s_txtPark, "Park");
ACC_TEXT_RECORD(s_txtReel, "Reel");
ACC_TEXT_RECORD(s_txtLinks, "Links");

// Mask of the dialog's non-cursor keys. It is registered when setup opens and unregistered,
// together with KEY_MASK_CURSOR, when setup closes or the view changes away from the downrigger
// views.
constexpr U32 ALL_BUT_CURSOR = 0xFFEF;
// Period of the direct-control timer. Each raise or lower key restarts it, so it measures the
// quiet time since the last key rather than the time since control began.
constexpr U32 DIRECT_CONTROL_MS = 1000;
// Vertical positions of the links tab: 0 is the tab bar, 1 to DR_LINKS are link rows, and this
// value is the save row that a south key clamps to.
constexpr U8 LINK_ROWS_END = 4;  // the save row of the links tab
// In the chart-plus-downrigger view, a CVAS side equal to this value drops the view's cursor key;
// any other side takes it.
constexpr S32 CHART_SIDE_ACTIVE = 3;
// Bounds of the SNCS value used by vZoom. Zooming in is refused at 8 or below, so 8 is the lowest
// value reached. Zooming out is refused only above 24, so 25 can be reached.
constexpr S32 SCALE_FINEST = 8, SCALE_COARSEST = 24;

// Task-only.
TIMER_INFO* s_pTimeoutTimer = nullptr;
// Set whenever this task registers the view's cursor key. It is cleared on every path that
// unregisters it.
bool s_bViewCursor = false;

// Cycle-mode row layout. Each row holds its text, a valid flag, its own state, the state a south
// key moves to and the state a north key moves to, chaining TAB_SELECT, Mode, ..., Reel,
// SAVE_SETTINGS. vResetKeys copies it back, and T_DOWNRIGGER_vUpdateTabSettings rewrites rows 1 to
// 3 per mode.
const DL_TAB_SETTINGS s_aInitialRows[DR_TAB_SETTINGS] = {
    {s_txtMode, TRUE, EDIT_MODE, EDIT_UPPER_LIMIT, TAB_SELECT},
    {s_txtUpperLimit, TRUE, EDIT_UPPER_LIMIT, EDIT_LOWER_LIMIT, EDIT_MODE},
    {s_txtLowerLimit, TRUE, EDIT_LOWER_LIMIT, EDIT_CYCLE_TIME, EDIT_UPPER_LIMIT},
    {s_txtCycTime, TRUE, EDIT_CYCLE_TIME, EDIT_PIC, EDIT_LOWER_LIMIT},
    {s_txtPIC, TRUE, EDIT_PIC, EDIT_SPEED_UP, EDIT_CYCLE_TIME},
    {s_txtSpdUp, TRUE, EDIT_SPEED_UP, EDIT_SPEED_DOWN, EDIT_PIC},
    {s_txtSpdDn, TRUE, EDIT_SPEED_DOWN, EDIT_PARK, EDIT_SPEED_UP},
    {s_txtPark, TRUE, EDIT_PARK, EDIT_REEL, EDIT_SPEED_DOWN},
    {s_txtReel, TRUE, EDIT_REEL, SAVE_SETTINGS, EDIT_PARK},
};

// Every key handler ends in one click: the good semaphore for an accepted key, the bad one for a
// refused key.
void vClick(bool bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Edit step from the key's count, so a held key speeds up. Counts below 10 step by 1, counts below
// 50 by 5, and larger counts by 10; for example, count 12 gives 5.
U32 u32Step(U32 u32Count) { return u32Count < 10 ? 1 : u32Count < 50 ? 5 : 10; }

// ------------------------------------------------------------ key registrations
void vTakeViewCursor(void) {
  (void)T_KEYBOARD_bRegisterKeys(M_DOWNRIGGER, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_VIEW);
  s_bViewCursor = true;
}
// Only the cursor key is released here; keys under ALL_BUT_CURSOR stay registered.
void vDropViewCursor(void) {
  (void)U_KEYBOARD_bUnregisterKeys(M_DOWNRIGGER, KEY_MASK_CURSOR);
  s_bViewCursor = false;
}
S32 s32Fetch(FOURCHARID key) {
  // Starts at -1 so that a failed fetch reads as -1 instead of an unset value.
  S32 v = -1;
  return H_DATABASE_bFetchS32(key, &v) ? v : -1;
}
// The view's cursor key as the current view and split side want it.
void vViewCursorFor(S32 view, S32 side) {
  // The downrigger view always takes the cursor key. The chart-plus-downrigger view takes it
  // unless the active side is CHART_SIDE_ACTIVE, where it is dropped. Any other view leaves the
  // registration as it is.
  if (view == DOWNRIGGER_VIEW_PRIORITY || (view == CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY && side != CHART_SIDE_ACTIVE)) {
    vTakeViewCursor();
  } else if (view == CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY) {
    vDropViewCursor();
  }
}

// ------------------------------------------------------------ rows
void vRow(U32 r, DB_TEXT_RECORD name, DL_EDIT_STATE cur, DL_EDIT_STATE next, DL_EDIT_STATE prev) {
  // Overwrites the whole row, so a row hidden earlier becomes valid again.
  s_aTabSettings[r] = DL_TAB_SETTINGS{name, TRUE, cur, next, prev};
}
void vHiddenRow(U32 r) {
  s_aTabSettings[r].bvalid = FALSE;
  // With all three states set to NO_STATE, s32RowOf never finds this row for a real edit state.
  // The neighbouring rows' links are set to pass over it.
  s_aTabSettings[r].eCurState = s_aTabSettings[r].eNextState = s_aTabSettings[r].ePrevState = NO_STATE;
}
// The row whose own state is eState, or -1.
S32 s32RowOf(DL_EDIT_STATE eState) {
  // Linear scan; the first row whose own state matches wins. It returns -1 when the state is not
  // laid out for the current mode, for example EDIT_OFFSET while the mode is cycle.
  for (U32 r = 0; r < DR_TAB_SETTINGS; ++r) {
    if (s_aTabSettings[r].eCurState == eState) return (S32)r;
  }
  return -1;
}

// ------------------------------------------------------------ edit steps
UNIT_TYPE eDepthUnit(void) { return H_DATABASE_CurrentUnits(D_DEPTH); }
// Depths are stored in feet (quarter feet in the records), while tab edits are kept in the unit
// currently shown for D_DEPTH.
F32 fFromFeet(F32 feet) { return (F32)dGenericConvert(feet, U_FEET, eDepthUnit()); }
F32 fToFeet(F32 shown) { return (F32)dGenericConvert(shown, eDepthUnit(), U_FEET); }
// Any unit other than metres or fathoms counts as feet when the minimum upper and lower limits are
// chosen.
bool bFeet(void) { return eDepthUnit() != U_METRES && eDepthUnit() != U_FATHOMS; }

// Adds the step while the result stays below max, otherwise clamps to max. It returns false only
// when the value is already at max or above. For example, 97 with step 5 and max 100 gives 100,
// and the next press returns false.
bool bFloatUp(F32* v, U32 step, F32 max) {
  if (*v + (F32)step < max) {
    *v += (F32)step;
  } else if (*v < max) {
    *v = max;
  } else {
    return false;
  }
  return true;
}
bool bFloatDown(F32* v, U32 step, F32 min) {
  // The difference is cut to a whole number before the compare. For example, 6 with step 5 and min
  // 3 gives 1, which is not above 3, so the value clamps to 3; a further press returns false.
  if (min < (F32)(S16)(S32)(*v - (F32)step)) {
    *v -= (F32)step;
  } else if (*v > min) {
    *v = min;
  } else {
    return false;
  }
  return true;
}
bool bIntUp(U32* v, U32 step, U32 max) {
  // Same clamping as bFloatUp, but it can land exactly on max by stepping. For example, 995 with
  // step 10 and max 999 clamps to 999.
  if (*v + step <= max) {
    *v += step;
  } else if (*v < max) {
    *v = max;
  } else {
    return false;
  }
  return true;
}
bool bIntDown(U32* v, U32 step, U32 min) {
  // Comparing against min + step keeps the unsigned value from being subtracted below zero. For
  // example, 7 with step 5 and min 5 fails the first test and clamps to 5.
  if (*v >= min + step) {
    *v -= step;
  } else if (*v > min) {
    *v = min;
  } else {
    return false;
  }
  return true;
}

// The tab's deepest setting (its first member's maximum depth, whole feet)
// in the shown unit.
void vRefreshMax(DL_MENU_TAB& t) {
  // u32MaxDepth is in quarter feet, and the integer division drops the remainder before
  // conversion; for example, 402 becomes 100 feet. A tab with no first member keeps its old fMax.
  if (t.pDownrigger[0] != nullptr) t.fMax = fFromFeet((F32)(t.pDownrigger[0]->u32MaxDepth / 4));
}
void vSetMaxDepth(DL_MENU_TAB& t, F32 feet) {
  t.fMax = fFromFeet(feet);
  // Rounds to the nearest quarter foot and writes the same value to every member of the tab and to
  // its temporary settings. For example, a 190 ft reach gives 760.
  const U32 q = (U32)(feet * 4.0f + 0.5f);
  for (U32 i = 0; i < t.u8NumLinks && i < DR_MAX_DOWNRIGGERS; ++i) {
    if (t.pDownrigger[i] != nullptr) t.pDownrigger[i]->u32MaxDepth = q;
  }
  t.dlTempSettings.u32MaxDepth = q;
}

// Steps one setting of a settings tab (tab 0 is the links tab) and reports whether it moved.
// Integer settings change the tab's temporary record; depth-like settings change the tab's float
// copies in the shown unit, which T_DOWNRIGGER_vSaveSettings later stores. fMax is refreshed
// first, so a unit change takes effect on the next key.
bool bStep(bool up, U32 step, U8 u8Tab, DL_EDIT_STATE eState) {
  if (u8Tab == 0 || u8Tab >= DR_MENU_TABS) return false;
  DL_MENU_TAB& t = s_aMenuTabs[u8Tab];
  if (t.pDownrigger[0] == nullptr) return false;
  DOWNRIGGER_CONTROL& w = t.dlTempSettings;
  vRefreshMax(t);
  const F32 zero = 0.0f;
  bool changed = false;
  switch (eState) {
    case EDIT_MODE:
      // Mode always moves by 1, whatever the key count. When the edited tab is the one on screen,
      // the rows are laid out again for the new mode.
      changed = up ? bIntUp(&w.u32Mode, 1, DL_MODE_BOTTOM_TRACK) : bIntDown(&w.u32Mode, 1, DL_MODE_MANUAL);
      if (changed && u8Tab == s_DLMenuCtrl.u8activeMenuTab) T_DOWNRIGGER_vUpdateTabSettings();
      break;
    case EDIT_MANUAL_DEPTH:
      changed = up ? bFloatUp(&t.fManualDepth, step, t.fMax) : bFloatDown(&t.fManualDepth, step, zero);
      break;
    case EDIT_OFFSET: {
      const F32 most = fFromFeet(1000.0f);
      // The offset is capped by the smaller of the tab's maximum depth and 1000 ft, converted to
      // the shown unit.
      changed = up ? bFloatUp(&t.fOffset, step, t.fMax < most ? t.fMax : most) : bFloatDown(&t.fOffset, step, zero);
      break;
    }
    case EDIT_WAVE:
      changed = up ? bFloatUp(&t.fWave, step, fFromFeet(20.0f)) : bFloatDown(&t.fWave, step, zero);
      break;
    case EDIT_MAX_BOTTOM:
      changed = up ? bFloatUp(&t.fMaxBottom, step, t.fMax) : bFloatDown(&t.fMaxBottom, step, zero);
      break;
    case EDIT_UPPER_LIMIT:
      changed = up ? bFloatUp(&t.fUpperLimit, step, t.fMax)
                   : bFloatDown(&t.fUpperLimit, step, bFeet() ? 3.0f : 1.0f);
      break;
    case EDIT_LOWER_LIMIT:
      changed = up ? bFloatUp(&t.fLowerLimit, step, t.fMax)
                   : bFloatDown(&t.fLowerLimit, step, bFeet() ? 4.0f : 2.0f);
      break;
    case EDIT_CYCLE_TIME:
      // Cycle time runs from 5 to 999; the positive ion control setting runs from 2 to 12 in the
      // field's tenths.
      changed = up ? bIntUp(&w.u32CycleTimeSeconds, step, 999) : bIntDown(&w.u32CycleTimeSeconds, step, 5);
      break;
    case EDIT_PIC:
      changed = up ? bIntUp(&w.u32PosIonCtrlVoltsX10, step, 12) : bIntDown(&w.u32PosIonCtrlVoltsX10, step, 2);
      break;
    case EDIT_SPEED_UP:
      // Speeds move by 1 between DL_SPEED_SLOW and DL_SPEED_HIGH, ignoring the step.
      changed = up ? bIntUp(&w.u32SpeedUp, 1, DL_SPEED_HIGH) : bIntDown(&w.u32SpeedUp, 1, DL_SPEED_SLOW);
      break;
    case EDIT_SPEED_DOWN:
      changed = up ? bIntUp(&w.u32SpeedDown, 1, DL_SPEED_HIGH) : bIntDown(&w.u32SpeedDown, 1, DL_SPEED_SLOW);
      break;
    case EDIT_PARK:
      changed = up ? bFloatUp(&t.fParkDepth, step, fFromFeet(50.0f)) : bFloatDown(&t.fParkDepth, step, zero);
      break;
    case EDIT_REEL: {
      changed = up ? bFloatUp(&t.fReel, step, fFromFeet(800.0f)) : bFloatDown(&t.fReel, step, fFromFeet(100.0f));
      // Reach is 95% of the reel length in feet. For example, a 200 ft reel gives a 190 ft reach.
      // Raising the reel lifts the tab's maximum depth to the reach. Lowering it pulls the maximum
      // bottom depth and the maximum depth down to the reach. These adjustments run even when the
      // reel value did not change.
      const F32 reach = fToFeet(t.fReel) * 95.0f * 0.01f;
      if (up) {
        if (reach > fToFeet(t.fMax)) vSetMaxDepth(t, reach);
      } else {
        if (fToFeet(t.fMaxBottom) > reach) t.fMaxBottom = fFromFeet(reach);
        if (fToFeet(t.fMax) > reach) vSetMaxDepth(t, reach);
      }
      break;
    }
    default:
      return false;
  }
  // The cycle keeps its upper limit above its lower limit.
  if (t.fUpperLimit >= t.fLowerLimit) {
    if (up) {
      t.fLowerLimit = t.fUpperLimit + 1.0f;
    } else {
      t.fUpperLimit = t.fLowerLimit - 1.0f;
    }
  }
  return changed;
}

// Toggles a link cell; false for a cell that cannot be chosen.
bool bToggleLink(U32 row, U32 cell) {
  // Indices are 0-based here; the dialog passes its 1-based positions minus one.
  if (row >= DR_LINKS || cell >= DR_MAX_DOWNRIGGERS) return false;
  const U32 valid = s_DLMenuCtrl.u8ValidNumLinks;
  const DL_LINK_STATUS now = s_eLinks[row].eLinkStatus[cell];
  // Only IN_LINK and NOT_IN_LINK cells can change; a DISABLED cell is refused with a log line.
  if (now != IN_LINK && now != NOT_IN_LINK) {
    log_me("DOWNRIGGER: link %c has no place for downrigger %u", (char)('A' + row), (unsigned)(cell + 1));
    return false;
  }
  for (U32 o = 0; o < valid && o < DR_LINKS; ++o) {
    if (o == row) continue;
    // Joining a link disables the same downrigger's cell in every other valid link row, so it can
    // sit in one link at most. Leaving makes those cells selectable again.
    s_eLinks[o].eLinkStatus[cell] = now == IN_LINK ? NOT_IN_LINK : DISABLED;
  }
  s_eLinks[row].eLinkStatus[cell] = now == IN_LINK ? NOT_IN_LINK : IN_LINK;
  return true;
}

// ------------------------------------------------------------ dialog
void vSaveLinks(void) {
  // Builds s_aSavedLinks from the link grid. Slot l+1 collects the bits of the members of link row
  // l, and each downrigger's u8LinkNo becomes its 1-based link or 0. The tabs are then rebuilt,
  // and a local bus gets a config send for all downriggers.
  DL_MENU_CTRL& c = s_DLMenuCtrl;
  const U32 count = s_u8NumDownRiggers;
  c.bSaveSettings = FALSE;
  memset(s_aSavedLinks, 0, sizeof s_aSavedLinks);
  // Link numbers are cleared first, so a downrigger found in no row ends with 0.
  for (U32 k = 0; k < count; ++k) s_aDownrigger[k].u8LinkNo = 0;
  U8 joined = 0;
  for (U32 l = 0; l < c.u8ValidNumLinks && l < DR_LINKS; ++l) {
    for (U32 k = 0; k < count; ++k) {
      if (s_eLinks[l].eLinkStatus[k] != IN_LINK) continue;
      s_aDownrigger[k].u8LinkNo = (U8)(l + 1);
      s_aSavedLinks[l + 1] |= u8LinkBit(k);
    }
    joined |= s_aSavedLinks[l + 1];
  }
  // Slot 0 gets every bit of 0x3F that no link row claimed.
  s_aSavedLinks[0] = (U8)(0x3F ^ joined);
  T_DOWNRIGGER_vUpdateTabs(FALSE);
  if (bLocalBus()) {
    // Every downrigger is marked changed and pending sync, because a link change can affect any of
    // them.
    for (U32 k = 0; k < count; ++k) s_aDownrigger[k].bConfigChanged = s_aDownrigger[k].bSyncPending = TRUE;
    vAddPending(DR_PEND_CONFIG);
  }
  // The selection returns to the first downrigger and the dialog cursor to the top.
  s_u8ActiveDownrigger = 0;
  c.u8MenuVertPos = c.u8MenuHorizPos = 0;
  log_me("DOWNRIGGER: links saved %02X %02X %02X %02X", s_aSavedLinks[0], s_aSavedLinks[1], s_aSavedLinks[2],
         s_aSavedLinks[3]);
}

// Discards a tab's unsaved edits: its temporary settings are reloaded, then the rows are laid out
// again for the reloaded mode.
void vReloadTab(U8 u8Tab) {
  T_DOWNRIGGER_vRefreshTempSettings(u8Tab);
  T_DOWNRIGGER_vUpdateTabSettings();
}

bool bSettingsTab(void) {
  const DL_MENU_CTRL& c = s_DLMenuCtrl;
  // Tabs 1 through u8NumTabs − 2 hold settings. For example, with u8NumTabs 5, tabs 1 to 3
  // qualify, while tab 0 (links) and tab 4 do not.
  return c.u8activeMenuTab != 0 && c.u8activeMenuTab + 1 < c.u8NumTabs;
}

// Backs out one level: the tab bar closes the dialog; a settings tab row returns to the tab bar; a
// link cell returns to its row; a link row returns to the tab bar. Returning to the tab bar raises
// the save prompt when edits are unsaved.
void vExitKey(void) {
  DL_MENU_CTRL& c = s_DLMenuCtrl;
  if (c.eState == TAB_SELECT) {
    c.u8activeMenuTab = 1;
    vCloseSetup();
    log_me("DOWNRIGGER: setup closed");
  } else if (c.u8activeMenuTab != 0) {
    c.eState = TAB_SELECT;
    c.bConfirmActive = c.bSaveSettings;
  } else if (c.u8MenuHorizPos != 0) {
    c.u8MenuHorizPos = 0;
    c.eState = LINK_SELECT;
  } else {
    c.u8MenuVertPos = 0;
    c.eState = TAB_SELECT;
    c.bConfirmActive = c.bSaveSettings;
  }
  vClick(true);
}

// East saves the current tab, or the links when tab 0 is current. West discards the edits by
// reloading the tab or rebuilding the link table. Any other direction is refused. West clicks only
// on the first press, so a held key does not repeat the click.
void vPromptKey(CURSOR_POSITION dir, U32 count) {
  DL_MENU_CTRL& c = s_DLMenuCtrl;
  if (dir == CURSOR_EAST) {
    c.bSaveSettings = c.bConfirmActive = FALSE;
    if (c.u8activeMenuTab != 0) {
      T_DOWNRIGGER_vSaveSettings(c.u8activeMenuTab);
    } else {
      vSaveLinks();
    }
    vClick(true);
  } else if (dir == CURSOR_WEST) {
    c.bSaveSettings = c.bConfirmActive = FALSE;
    if (c.u8activeMenuTab != 0) {
      vReloadTab(c.u8activeMenuTab);
    } else {
      vRebuildLinkTable();
    }
    if (count == 1) vClick(true);
  } else {
    vClick(false);
  }
}

// The next cell of the link row that can be chosen, from cell (1-based,
// exclusive) in direction d; 0 when none.
U8 u8NextCell(U8 row, S32 cell, S32 d) {
  for (S32 k = cell + d; k >= 1 && k <= (S32)DR_MAX_DOWNRIGGERS; k += d) {
    if (s_eLinks[row - 1].eLinkStatus[k - 1] != DISABLED) return (U8)k;
  }
  return 0;
}

void vChangeValue(bool up, U32 count) {
  DL_MENU_CTRL& c = s_DLMenuCtrl;
  // East increases and west decreases, through the public wrappers, with the accelerated step.
  const BOOLEAN ok = up ? T_DOWNRIGGER_bIncrementCtrlSetting(u32Step(count), c.u8activeMenuTab, c.eState)
                        : T_DOWNRIGGER_bDecrementCtrlSetting(u32Step(count), c.u8activeMenuTab, c.eState);
  if (!ok) {
    vClick(false);
  } else if (count == 1) {
    c.bSaveSettings = TRUE;
    vClick(true);
  }
}

// Moves the setup dialog for one cursor key. An open save prompt takes the key first; otherwise
// the current state decides the move.
void vDialogCursor(CURSOR_POSITION dir, U32 count) {
  DL_MENU_CTRL& c = s_DLMenuCtrl;
  if (c.bConfirmActive) {
    vPromptKey(dir, count);
    return;
  }
  const bool north = dir == CURSOR_NORTH, south = dir == CURSOR_SOUTH, east = dir == CURSOR_EAST;
  bool good = true;
  switch (c.eState) {
    case TAB_SELECT:
      if (north) {
        good = false;
      } else if (south) {
        if (c.u8activeMenuTab == 0) {
          vRebuildLinkTable();
          c.u8MenuVertPos = 1;
          c.eState = LINK_SELECT;
        } else if (bSettingsTab()) {
          c.eState = EDIT_MODE;
        } else {
          good = false;
        }
      } else {
        // East and west wrap around the tabs. For example, with u8NumTabs 5, east from tab 4 goes
        // to 0 and west from 0 goes to 4. A settings tab is reloaded from its records on arrival.
        const U8 last = (U8)(c.u8NumTabs - 1);
        if (east) {
          c.u8activeMenuTab = c.u8activeMenuTab >= last ? 0 : (U8)(c.u8activeMenuTab + 1);
        } else {
          c.u8activeMenuTab = c.u8activeMenuTab == 0 ? last : (U8)(c.u8activeMenuTab - 1);
        }
        if (bSettingsTab()) vReloadTab(c.u8activeMenuTab);
      }
      break;
    case LINK_SELECT:
      if (north) {
        // North from row 1 reaches position 0, which is the tab bar, and raises the save prompt if
        // links were changed.
        if (c.u8MenuVertPos == 0) {
          good = false;
        } else if (--c.u8MenuVertPos == 0) {
          c.eState = TAB_SELECT;
          c.bConfirmActive = c.bSaveSettings;
        }
      } else if (south) {
        if (++c.u8MenuVertPos >= LINK_ROWS_END) {
          c.u8MenuVertPos = LINK_ROWS_END;
          c.eState = LINK_SAVE;
        }
      } else if (east && c.u8MenuVertPos >= 1 && c.u8MenuVertPos <= DR_LINKS) {
        const U8 cell = u8NextCell(c.u8MenuVertPos, 0, 1);
        if (cell == 0) {
          good = false;
        } else {
          c.u8MenuHorizPos = cell;
          c.eState = LINK_EDIT;
        }
      } else {
        good = false;
      }
      break;
    case LINK_EDIT:
      if (north || south) {
        // North and south both toggle the cell; a successful toggle marks the links as unsaved.
        good = bToggleLink((U32)c.u8MenuVertPos - 1, (U32)c.u8MenuHorizPos - 1);
        if (good) c.bSaveSettings = TRUE;
      } else if (east) {
        const U8 cell = u8NextCell(c.u8MenuVertPos, c.u8MenuHorizPos, 1);
        if (cell == 0) {
          good = false;
        } else {
          c.u8MenuHorizPos = cell;
        }
      } else {
        // West moves to the previous selectable cell. From cell 1, or when none is left, the
        // position becomes 0 and control returns to row selection.
        const U8 cell = c.u8MenuHorizPos <= 1 ? 0 : u8NextCell(c.u8MenuVertPos, c.u8MenuHorizPos, -1);
        c.u8MenuHorizPos = cell;
        if (cell == 0) c.eState = LINK_SELECT;
      }
      break;
    case LINK_SAVE:
      if (north) {
        c.eState = LINK_SELECT;
        // Leaving the save row goes back to the last link row, one above LINK_ROWS_END.
        --c.u8MenuVertPos;
      } else if (east) {
        // vSaveLinks also resets the cursor positions to 0, matching the tab bar.
        vSaveLinks();
        c.eState = TAB_SELECT;
      } else {
        good = false;
      }
      break;
    case SAVE_SETTINGS:
      if (north) {
        // North from the save row goes back to Reel, the last row in every layout.
        c.eState = EDIT_REEL;
      } else if (east) {
        c.bSaveSettings = FALSE;
        T_DOWNRIGGER_vSaveSettings(c.u8activeMenuTab);
        c.eState = TAB_SELECT;
      } else {
        good = false;
      }
      break;
    default:
      // Only states between EDIT_MODE and EDIT_REEL are edit rows; anything else is refused.
      if (c.eState < EDIT_MODE || c.eState > EDIT_REEL) {
        good = false;
      } else if (north || south) {
        const S32 row = s32RowOf(c.eState);
        if (row < 0) {
          // The rows were laid out anew for another mode meanwhile.
          c.eState = TAB_SELECT;
        } else {
          // The previous state of Mode is TAB_SELECT, so north from Mode leaves the tab. Unsaved
          // edits raise the prompt there.
          if (north && c.eState == EDIT_MODE) c.bConfirmActive = c.bSaveSettings;
          c.eState = north ? s_aTabSettings[row].ePrevState : s_aTabSettings[row].eNextState;
        }
      } else {
        // vChangeValue clicks for itself, so this returns before the common click.
        vChangeValue(east, count);
        return;
      }
      break;
  }
  vClick(good);
}

// ------------------------------------------------------------ direct control
void vReleaseTimeout(void) {
  // The pointer is cleared after release, so a second call does nothing and the next start
  // allocates a new timer.
  if (s_pTimeoutTimer == nullptr) return;
  (void)L_TIMER_Stop(s_pTimeoutTimer);
  (void)L_TIMER_Release(s_pTimeoutTimer);
  s_pTimeoutTimer = nullptr;
}
void vStartTimeout(void) {
  // The timer is allocated once and reused on each restart. Without a timer, direct control
  // commits only on a select key or when setup opens.
  if (s_pTimeoutTimer == nullptr) s_pTimeoutTimer = L_TIMER_Allocate();
  if (s_pTimeoutTimer == nullptr) {
    log_me("DOWNRIGGER: no timer for the direct control");
    return;
  }
  (void)L_TIMER_Start(s_pTimeoutTimer, DIRECT_CONTROL_MS, 0, SEMA_TIMEOUT_DR);
}

// The edits of direct control go to the downrigger's tab.
void vCommitDirectControl(void) {
  // Does nothing outside direct control. Otherwise it saves the selected downrigger's tab,
  // clamping an out-of-range index to 0, and ends direct control.
  if (s_DLMenuCtrl.eState != CTRL_DOWNRIGGER) return;
  const U8 n = s_u8ActiveDownrigger < DR_MAX_DOWNRIGGERS ? s_u8ActiveDownrigger : 0;
  T_DOWNRIGGER_vSaveSettings(s_aDownrigger[n].u8TabNo);
  s_DLMenuCtrl.eState = NO_STATE;
  log_me("DOWNRIGGER: direct control of downrigger %u saved", (unsigned)(n + 1));
}

// The first north or south key starts direct control, but only for an active downrigger. It loads
// the tab's temporary settings, starts the timer and, in cycle mode, records each link member's
// cycle offset. Later keys only restart the timer.
void vRaiseOrLower(bool north, U32 count) {
  const U8 n = s_u8ActiveDownrigger;
  if (n >= s_u8NumDownRiggers) {
    vClick(false);
    return;
  }
  DOWNRIGGER_CONTROL& d = s_aDownrigger[n];
  const U8 tab = d.u8TabNo;
  if (s_DLMenuCtrl.eState == NO_STATE) {
    if (!d.bDownriggerActive) {
      vClick(false);
      return;
    }
    s_DLMenuCtrl.eState = CTRL_DOWNRIGGER;
    T_DOWNRIGGER_vRefreshTempSettings(tab);
    vStartTimeout();
    if (d.u32Mode == DL_MODE_CYCLE) {
      const U8 link = d.u8LinkNo;
      for (U32 k = 0; k < s_u8NumDownRiggers; ++k) {
        const bool member = k == n || (link != 0 && link <= DR_LINKS && (s_aSavedLinks[link] & u8LinkBit(k)) != 0);
        // Offset is the current depth minus the upper limit, both in quarter feet. For example, a
        // depth of 200 with an upper limit of 160 gives 40.
        if (member) s_aDownrigger[k].s16CycleOffset = (S32)s_aDownrigger[k].u32CurrentDepthFtX4 - (S32)d.u32UpperLimit;
      }
    }
  } else if (s_DLMenuCtrl.eState == CTRL_DOWNRIGGER) {
    vStartTimeout();
  }
  // A downrigger that became inactive during direct control ends the key without a click.
  if (!d.bDownriggerActive) return;
  const U32 step = u32Step(count);
  bool ok = false;
  switch (d.u32Mode) {
    case DL_MODE_CYCLE:
      // In cycle mode the leading limit moves first, so the guard in bStep does not push the other
      // limit and the window keeps its width. For example, upper 20 and lower 21 moved north by 5
      // give 15 and 16. The second step runs only if the first succeeded, and its result is
      // ignored.
      if (north) {
        ok = T_DOWNRIGGER_bDecrementCtrlSetting(step, tab, EDIT_UPPER_LIMIT);
        if (ok) (void)T_DOWNRIGGER_bDecrementCtrlSetting(step, tab, EDIT_LOWER_LIMIT);
      } else {
        ok = T_DOWNRIGGER_bIncrementCtrlSetting(step, tab, EDIT_LOWER_LIMIT);
        if (ok) (void)T_DOWNRIGGER_bIncrementCtrlSetting(step, tab, EDIT_UPPER_LIMIT);
      }
      break;
    case DL_MODE_BOTTOM_TRACK:
      // North increases the offset in bottom-track mode but decreases the depth in manual mode.
      ok = north ? T_DOWNRIGGER_bIncrementCtrlSetting(step, tab, EDIT_OFFSET)
                 : T_DOWNRIGGER_bDecrementCtrlSetting(step, tab, EDIT_OFFSET);
      break;
    case DL_MODE_MANUAL:
      ok = north ? T_DOWNRIGGER_bDecrementCtrlSetting(step, tab, EDIT_MANUAL_DEPTH)
                 : T_DOWNRIGGER_bIncrementCtrlSetting(step, tab, EDIT_MANUAL_DEPTH);
      break;
    default:
      break;
  }
  // Only the first press clicks when the key is accepted; a refusal clicks on every press.
  if (!ok) {
    vClick(false);
  } else if (count == 1) {
    vClick(true);
  }
}

// A later member of its link: a lower-numbered downrigger shares it.
bool bLaterMember(U32 k) {
  const U8 link = s_aDownrigger[k].u8LinkNo;
  if (link == 0 || link > DR_LINKS) return false;
  const U8 bit = u8LinkBit(k);
  // True when the saved link has a member bit above this downrigger's own bit, within 0x3F. For
  // example, bit 0x04 tests 0x38. A link number of 0 or one out of range gives false.
  return (s_aSavedLinks[link] & 0x3F & (U8) ~(2 * bit - 1)) != 0;
}

void vSelect(bool east) {
  const U32 count = s_u8NumDownRiggers;
  if (count == 0) {
    vClick(false);
    return;
  }
  // Direct control on the current downrigger is committed, and its timer released, before the
  // selection moves.
  vReleaseTimeout();
  const bool saved = s_DLMenuCtrl.eState == CTRL_DOWNRIGGER;
  vCommitDirectControl();
  const U32 from = s_u8ActiveDownrigger < count ? s_u8ActiveDownrigger : 0;
  U32 k = from;
  // Skips later link members, so each link is selected through one downrigger. The loop stops
  // after a full circle. For example, with count 3, east from 2 goes to 0. The click is bad only
  // when nothing was committed and the selection did not move.
  do {
    k = east ? (k + 1) % count : (k + count - 1) % count;
  } while (bLaterMember(k) && k != from);
  s_u8ActiveDownrigger = (U8)k;
  vClick(saved || k != from);
}

void vZoom(bool in) {
  S32 scale = 0;
  // Zoom works only in the chart-plus-downrigger view; zooming in lowers SNCS by 1 and zooming out
  // raises it.
  if (s32Fetch(FCID("CVEW")) != CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY || !H_DATABASE_bFetchS32(FCID("SNCS"), &scale) ||
      (in && scale <= SCALE_FINEST) || (!in && scale > SCALE_COARSEST)) {
    vClick(false);
    return;
  }
  (void)H_DATABASE_bUpdateValueS32(FCID("SNCS"), in ? scale - 1 : scale + 1, P_NORMAL);
  vClick(true);
}

bool bDiagonal(CURSOR_POSITION dir) {
  // Any direction other than the four main ones counts as diagonal, and the key handler ignores
  // it.
  return dir != CURSOR_NORTH && dir != CURSOR_EAST && dir != CURSOR_SOUTH && dir != CURSOR_WEST;
}

}  // namespace

void vCloseSetup(void) {
  DL_MENU_CTRL& c = s_DLMenuCtrl;
  const bool open = c.bMenuActive;
  // The fields are reset even when the dialog was not open; a call in that case stops here.
  c.bSaveSettings = c.bMenuActive = c.bConfirmActive = FALSE;
  c.u8MenuVertPos = c.u8MenuHorizPos = 0;
  c.eState = NO_STATE;
  if (!open) return;
  (void)U_KEYBOARD_bUnregisterKeys(M_DOWNRIGGER, ALL_BUT_CURSOR);
  (void)U_KEYBOARD_bUnregisterKeys(M_DOWNRIGGER, KEY_MASK_CURSOR);
  (void)U_VIEW_bUnRegisterLayer(DOWNRIGGER_EDIT_LAYER);
  (void)U_VIEW_bUnRegisterLayer(CHART_PLUS_DOWNRIGGER_EDIT_LAYER);
  // The dialog's keys went with every key of the mailbox: the view's cursor
  // key is taken again where the view has it.
  s_bViewCursor = false;
  // A failed fetch gives -1 to vViewCursorFor.
  vViewCursorFor(s32Fetch(FCID("CVEW")), s32Fetch(FCID("CVAS")));
}

void vViewChanged(S32 s32View) {
  // The downrigger views decide the cursor key by their split side. Any other view loses all of
  // this mailbox's keys.
  if (s32View == DOWNRIGGER_VIEW_PRIORITY || s32View == CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY) {
    vViewCursorFor(s32View, s32Fetch(FCID("CVAS")));
    return;
  }
  (void)U_KEYBOARD_bUnregisterKeys(M_DOWNRIGGER, ALL_BUT_CURSOR);
  (void)U_KEYBOARD_bUnregisterKeys(M_DOWNRIGGER, KEY_MASK_CURSOR);
  s_bViewCursor = false;
  vNoDownriggersSeen();
}

void vSplitSideChanged(S32 s32Side) {
  // A split change matters only in the chart-plus-downrigger view.
  if (s32Fetch(FCID("CVEW")) == CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY) {
    vViewCursorFor(CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, s32Side);
  }
}

void vResetKeys(void) {
  vReleaseTimeout();
  s_bViewCursor = false;
  // The row layout goes back to the cycle-mode table.
  memcpy(s_aTabSettings, s_aInitialRows, sizeof s_aTabSettings);
}

}  // namespace downrigger

using namespace downrigger;

// Lays out rows 1 to 3 for the mode of the active tab's temporary settings and links row 0's next
// and row 4's previous state around them; rows 4 to 8 keep their states otherwise. An out-of-range
// tab reads tab 0, and an unknown mode leaves the table untouched.
void T_DOWNRIGGER_vUpdateTabSettings(void) {
  const U8 tab = s_DLMenuCtrl.u8activeMenuTab < DR_MENU_TABS ? s_DLMenuCtrl.u8activeMenuTab : 0;
  switch (s_aMenuTabs[tab].dlTempSettings.u32Mode) {
    case DL_MODE_MANUAL:
      s_aTabSettings[0].eNextState = EDIT_MANUAL_DEPTH;
      // Manual mode shows a single Depth row and hides rows 2 and 3, so the order is Mode, Depth,
      // PIC.
      vRow(1, s_txtDepth, EDIT_MANUAL_DEPTH, EDIT_PIC, EDIT_MODE);
      vHiddenRow(2);
      vHiddenRow(3);
      s_aTabSettings[4].ePrevState = EDIT_MANUAL_DEPTH;
      break;
    case DL_MODE_CYCLE:
      s_aTabSettings[0].eNextState = EDIT_UPPER_LIMIT;
      vRow(1, s_txtUpperLimit, EDIT_UPPER_LIMIT, EDIT_LOWER_LIMIT, EDIT_MODE);
      vRow(2, s_txtLowerLimit, EDIT_LOWER_LIMIT, EDIT_CYCLE_TIME, EDIT_UPPER_LIMIT);
      vRow(3, s_txtCycTime, EDIT_CYCLE_TIME, EDIT_PIC, EDIT_LOWER_LIMIT);
      s_aTabSettings[4].ePrevState = EDIT_CYCLE_TIME;
      break;
    case DL_MODE_BOTTOM_TRACK:
      s_aTabSettings[0].eNextState = EDIT_OFFSET;
      vRow(1, s_txtOffset, EDIT_OFFSET, EDIT_WAVE, EDIT_MODE);
      vRow(2, s_txtWave, EDIT_WAVE, EDIT_MAX_BOTTOM, EDIT_OFFSET);
      vRow(3, s_txtMaxDepth, EDIT_MAX_BOTTOM, EDIT_PIC, EDIT_WAVE);
      s_aTabSettings[4].ePrevState = EDIT_MAX_BOTTOM;
      break;
    default:
      return;
  }
  s_aTabSettings[0].ePrevState = TAB_SELECT;
}

BOOLEAN T_DOWNRIGGER_bIncrementCtrlSetting(U32 u32Step, U8 u8Tab, DL_EDIT_STATE eState) {
  // Public form of bStep, used by both the dialog and direct control; the result is turned into
  // BOOLEAN.
  return bStep(true, u32Step, u8Tab, eState) ? TRUE : FALSE;
}
BOOLEAN T_DOWNRIGGER_bDecrementCtrlSetting(U32 u32Step, U8 u8Tab, DL_EDIT_STATE eState) {
  return bStep(false, u32Step, u8Tab, eState) ? TRUE : FALSE;
}

// Takes the lock itself; the dialog code in this file calls bToggleLink directly. The result is
// discarded.
void T_DOWNRIGGER_vUpdateLinks(U8 u8Row, U8 u8Cell) {
  DR_LOCK lock;
  (void)bToggleLink(u8Row, u8Cell);
}

// The cursor positions are reset even when the tab is refused. A tab without members, or tab 0,
// saves nothing.
void T_DOWNRIGGER_vSaveSettings(U8 u8Tab) {
  DR_LOCK lock;
  s_DLMenuCtrl.u8MenuVertPos = s_DLMenuCtrl.u8MenuHorizPos = 0;
  if (u8Tab == 0 || u8Tab >= DR_MENU_TABS) return;
  DL_MENU_TAB& t = s_aMenuTabs[u8Tab];
  if (t.u8NumLinks == 0 || t.pDownrigger[0] == nullptr) return;
  DOWNRIGGER_CONTROL& w = t.dlTempSettings;
  auto quarterFeet = [](F32 shown) {
    const F32 feet = fToFeet(shown);
    // Rounds to whole feet and then scales to quarter feet. For example, 12.6 ft gives 13 × 4 =
    // 52; zero or negative values give 0.
    return feet > 0.0f ? (U32)(feet + 0.5f) * 4 : 0u;
  };
  w.u32UpperLimit = quarterFeet(t.fUpperLimit);
  w.u32LowerLimit = quarterFeet(t.fLowerLimit);
  w.u32ParkDepth = quarterFeet(t.fParkDepth);
  w.u32Reel = quarterFeet(t.fReel);
  w.u32ManualDepth = quarterFeet(t.fManualDepth);
  w.u32Offset = quarterFeet(t.fOffset);
  w.u32Wave = quarterFeet(t.fWave);
  w.u32MaxBottom = quarterFeet(t.fMaxBottom);
  // The same temporary settings are copied into every member, from the last to the first. Each is
  // stored and marked for sync.
  for (S32 i = (S32)t.u8NumLinks - 1; i >= 0; --i) {
    DOWNRIGGER_CONTROL* d = i < (S32)DR_MAX_DOWNRIGGERS ? t.pDownrigger[i] : nullptr;
    if (d == nullptr) continue;
    vCopySettings(*d, w);
    vSaveKeys(d->u8DrNo, P_NORMAL);
    d->bSyncPending = d->bConfigChanged = TRUE;
  }
  if (bLocalBus()) vAddPending(DR_PEND_CONFIG);
  if (s_bGwReady) {
    const U8 zero = 0;
    // A one-byte zero payload is sent with the sync request when the gateway is ready.
    vSendGateway(GW_DL_SyncConfig, &zero, 1);
  }
  log_me("DOWNRIGGER: tab %s saved", t.tabName);
}

void T_DOWNRIGGER_vDirectControlTimeout(void) {
  // The timer fired, so it is released and any direct control still running is saved.
  DR_LOCK lock;
  vReleaseTimeout();
  vCommitDirectControl();
}

void T_DOWNRIGGER_vEditDownriggerSetup(void) {
  {
    DR_LOCK lock;
    // Direct control in progress is saved before the dialog takes the keys.
    vReleaseTimeout();
    vCommitDirectControl();
    (void)T_KEYBOARD_bRegisterKeys(M_DOWNRIGGER, ALL_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                   REGISTER_DIALOG_BOX);
    (void)T_KEYBOARD_bRegisterKeys(M_DOWNRIGGER, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
    (void)U_VIEW_bRegisterLayer(&T_DOWNRIGGER_vDrawEditDownrigger, DOWNRIGGER_EDIT_LAYER, USED_BY_ALL, 0, 0, TRUE,
                                nullptr, nullptr, nullptr);
    DL_MENU_CTRL& c = s_DLMenuCtrl;
    c.bMenuActive = TRUE;
    // One link row for each two downriggers, rounding down; for example, 5 downriggers give 2
    // rows. The tabs are the links tab, one per downrigger, and one more.
    c.u8ValidNumLinks = (U8)(s_u8NumDownRiggers / 2);
    c.u8activeMenuTab = 1;
    c.eState = TAB_SELECT;
    c.u8NumTabs = (U8)(s_u8NumDownRiggers + 2);
    c.u8MenuVertPos = c.u8MenuHorizPos = 0;
    c.bConfirmActive = c.bSaveSettings = FALSE;
    c.u8MaxVerticalPos = LINK_ROWS_END;
    vRebuildLinkTable();
    T_DOWNRIGGER_vUpdateTabs(FALSE);
    T_DOWNRIGGER_vUpdateTabSettings();
    // Tab 0 is cleared after the tabs are built and gets only its name.
    DL_MENU_TAB& links = s_aMenuTabs[0];
    memset(&links, 0, sizeof links);
    snprintf(links.tabName, sizeof links.tabName, "%s", ACC_pcText(s_txtLinks));
    log_me("DOWNRIGGER: setup open, %u tabs", (unsigned)c.u8NumTabs);
    vClick(true);
  }
  // The menu the dialog was picked from does not stay open behind it.
  T_MENU_vRemoveMenus();
}

void T_DOWNRIGGER_vHandleKeys(const MSG_KEY_CHANGE* pKey) {
  // Zoom keys act on key-down at any time. Exit acts only while the dialog is open; otherwise,
  // like other non-cursor keys, it clicks bad. Cursor keys act on key-down and only in the four
  // main directions.
  if (pKey == nullptr) return;
  DR_LOCK lock;
  const bool down = pKey->state == KEY_DOWN;
  const bool dialog = s_DLMenuCtrl.bMenuActive != FALSE;
  if (pKey->key == KEY_MASK_ZOOM_IN || pKey->key == KEY_MASK_ZOOM_OUT) {
    if (down) vZoom(pKey->key == KEY_MASK_ZOOM_IN);
    return;
  }
  if (pKey->key == KEY_MASK_EXIT && dialog) {
    if (down) vExitKey();
    return;
  }
  if (pKey->key != KEY_MASK_CURSOR) {
    if (down) vClick(false);
    return;
  }
  if (!down || bDiagonal(pKey->cursor)) return;
  if (dialog) {
    vDialogCursor(pKey->cursor, pKey->count);
  } else if (pKey->cursor == CURSOR_NORTH || pKey->cursor == CURSOR_SOUTH) {
    vRaiseOrLower(pKey->cursor == CURSOR_NORTH, pKey->count);
  } else {
    vSelect(pKey->cursor == CURSOR_EAST);
  }
}

// Copies the dialog state under the lock for the draw code; any pointer may be null to skip that
// part.
void T_DOWNRIGGER_vReadMenu(DL_MENU_CTRL* pCtrl, DL_LINK_CTRL* pLinks, DL_TAB_SETTINGS* pRows) {
  DR_LOCK lock;
  if (pCtrl != nullptr) *pCtrl = s_DLMenuCtrl;
  if (pLinks != nullptr) memcpy(pLinks, s_eLinks, sizeof s_eLinks);
  if (pRows != nullptr) memcpy(pRows, s_aTabSettings, sizeof s_aTabSettings);
}

// 0-based index of the selected downrigger, read without the lock.
U8 T_DOWNRIGGER_u8ActiveDownrigger(void) { return s_u8ActiveDownrigger; }
