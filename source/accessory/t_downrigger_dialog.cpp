// The downrigger setup dialog as drawn over every view ("Edit Downrigger"):
// the tab row, the links page, a downrigger or link page of settings, the
// read-only "All" page and the save prompt; and the value texts of the
// settings. The drawing holds the lock while it reads the records.
#include <stdio.h>
#include <string.h>

#include "data/icons.h"
#include "source/accessory/acc_db.h"
#include "source/accessory/acc_text.h"
#include "source/accessory/t_downrigger_state.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/g_line.h"
#include "source/graphics/u_fonts.h"
#include "source/ui/u_menu_controls.h"

namespace downrigger {
namespace {

ACC_TEXT_RECORD(s_txtEditDownrigger, "Edit Downrigger");
ACC_TEXT_RECORD(s_txtSave, "Save");
ACC_TEXT_RECORD(s_txtManual, "Manual");
ACC_TEXT_RECORD(s_txtCycle, "Cycle");
ACC_TEXT_RECORD(s_txtBottomTrack, "Bottom Track");
ACC_TEXT_RECORD(s_txtConfirm, "Confirm:");
ACC_TEXT_RECORD(s_txtSaveChanges, "Save Changes?");
ACC_TEXT_RECORD(s_txtYes, "Yes");
ACC_TEXT_RECORD(s_txtNo, "No");
ACC_TEXT_RECORD(s_txtSec, "sec");
ACC_TEXT_RECORD(s_txtVolts, "V");
ACC_TEXT_RECORD(s_txtAllReel, "Reel");
ACC_TEXT_RECORD(s_txtAllMode, "Mode");
ACC_TEXT_RECORD(s_txtAllDepth, "Depth");
ACC_TEXT_RECORD(s_txtAllPIC, "PIC");
ACC_TEXT_RECORD(s_txtAllPark, "Park");
ACC_TEXT_RECORD(s_txtAllSpdUp, "Spd Up");
ACC_TEXT_RECORD(s_txtAllSpdDn, "Spd Dn");
ACC_TEXT_RECORD(s_txtAllUpper, "Upper");
ACC_TEXT_RECORD(s_txtAllLower, "Lower");
ACC_TEXT_RECORD(s_txtAllCycTime, "Cyc Time");
ACC_TEXT_RECORD(s_txtAllOffset, "Offset");
ACC_TEXT_RECORD(s_txtAllWave, "Wave");
ACC_TEXT_RECORD(s_txtAllMaxDepth, "Max Depth");

// Indices into gCOLOR_pcolColorTable, looked up through entry(); the dialog draws only in these
// colours.
constexpr U32 BOX_FILL = 64, PANEL_FILL = 65, FRAME = 67, TEXT = 68, PROMPT_FILL = 71, STRIPE = 35;
// Dialog geometry in pixels. Every layout below treats y as growing upward: a box's POINT is its
// lower-left corner, "top" values are the highest row, and successive rows are placed by
// subtracting.
constexpr U32 DIALOG_W = 542, DIALOG_H = 391, INNER_W = 540, PANEL_H = 340, TITLE_H = 40, TAB_H = 36;
constexpr S32 ROW_STEP = 30, VALUE_H = 28;

COLOR entry(U32 i) { return gCOLOR_pcolColorTable[i]; }
// Either font pointer may be null; s32Width and vText then yield 0 or draw nothing, so layout
// still completes without text.
const FONT_DEF* pSmall(void) { return std_11x14_font_def_ptr.load(); }
const FONT_DEF* pLarge(void) { return std_16x17_font_def_ptr.load(); }
S32 s32Width(const FONT_DEF* f, const char* t) { return f == nullptr ? 0 : (S32)G_STRING_u32GetWidth(f, t); }
void vText(BITMAP* b, U32 colour, const FONT_DEF* f, S32 x, S32 y, const char* t) {
  if (f == nullptr) return;
  POINT p{(PIXEL)x, (PIXEL)y};
  G_STRING_vPut(b, entry(colour), &p, f, t);
}
// Two rounded frames, the inner one inset by one pixel on every side. The inner one is skipped
// unless both sizes exceed 2, because w - 2 and h - 2 are unsigned.
void vDoubleFrame(BITMAP* b, S32 x, S32 y, U32 w, U32 h) {
  G_BOX_vDrawRounded(b, entry(FRAME), POINT{(PIXEL)x, (PIXEL)y}, w, h, 3);
  if (w > 2 && h > 2) G_BOX_vDrawRounded(b, entry(FRAME), POINT{(PIXEL)(x + 1), (PIXEL)(y + 1)}, w - 2, h - 2, 3);
}
// A value box: filled when it has the focus.
void vValueBox(BITMAP* b, S32 x, S32 y, S32 w, bool focus, const char* text) {
  // The focused box is filled in the frame colour and its text drawn in the panel colour, which
  // inverts it. The text is centred horizontally and raised 8 pixels inside the 28-pixel box.
  if (focus) G_BOX_vDrawRoundedFilled(b, entry(FRAME), POINT{(PIXEL)x, (PIXEL)y}, (U32)w, VALUE_H, 3);
  vDoubleFrame(b, x, y, (U32)w, VALUE_H);
  const FONT_DEF* f = pSmall();
  vText(b, focus ? PANEL_FILL : TEXT, f, x + (w - s32Width(f, text)) / 2, y + 8, text);
}

const char* pcModeName(U32 mode) {
  switch (mode) {
    case DL_MODE_MANUAL:
      return ACC_pcText(s_txtManual);
    case DL_MODE_CYCLE:
      return ACC_pcText(s_txtCycle);
    case DL_MODE_BOTTOM_TRACK:
      return ACC_pcText(s_txtBottomTrack);
    default:
      // Off or any unknown mode yields an empty name.
      return "";
  }
}

// The value of a settings row from the tab's working copy and floats.
F32 fRowValue(const DL_MENU_TAB& t, DL_EDIT_STATE s) {
  const DOWNRIGGER_CONTROL& w = t.dlTempSettings;
  // Depth-like rows come from the tab's display floats. Cycle time, PIC and both speeds come from
  // the integer fields of the working copy.
  switch (s) {
    case EDIT_MANUAL_DEPTH:
      return t.fManualDepth;
    case EDIT_OFFSET:
      return t.fOffset;
    case EDIT_WAVE:
      return t.fWave;
    case EDIT_MAX_BOTTOM:
      return t.fMaxBottom;
    case EDIT_UPPER_LIMIT:
      return t.fUpperLimit;
    case EDIT_LOWER_LIMIT:
      return t.fLowerLimit;
    case EDIT_CYCLE_TIME:
      return (F32)w.u32CycleTimeSeconds;
    case EDIT_PIC:
      return (F32)w.u32PosIonCtrlVoltsX10;
    case EDIT_SPEED_UP:
      return (F32)w.u32SpeedUp;
    case EDIT_SPEED_DOWN:
      return (F32)w.u32SpeedDown;
    case EDIT_PARK:
      return t.fParkDepth;
    case EDIT_REEL:
      return t.fReel;
    default:
      return 0.0f;
  }
}

// Lays out at least two tabs even when fewer exist, and never more than DR_MENU_TABS. The first
// and last tabs fit their names plus 12 pixels, and the middle tabs share what is left of INNER_W.
// Example: 5 tabs with end widths 60 and 50 give middle tabs of (540 - 60 - 50) / 3 = 143 pixels.
void vTabs(BITMAP* b, S32 x0, S32 top) {
  const DL_MENU_CTRL& c = s_DLMenuCtrl;
  const FONT_DEF* f = pSmall();
  const U32 tabs = c.u8NumTabs < 2 ? 2 : c.u8NumTabs;
  const S32 firstW = s32Width(f, s_aMenuTabs[0].tabName) + 12;
  const S32 lastW = s32Width(f, s_aMenuTabs[tabs - 1].tabName) + 12;
  const S32 middle = tabs > 2 ? ((S32)INNER_W - firstW - lastW) / (S32)(tabs - 2) : 0;
  S32 x = x0;
  for (U32 t = 0; t < tabs && t < DR_MENU_TABS; ++t) {
    const S32 w = t == 0 ? firstW : t + 1 == tabs ? lastW : middle;
    const bool active = t == c.u8activeMenuTab;
    const S32 y = top - TAB_H;
    if (active) G_BOX_vDrawRoundedFilled(b, entry(FRAME), POINT{(PIXEL)x, (PIXEL)y}, (U32)w, TAB_H, 3);
    vDoubleFrame(b, x, y, (U32)w, TAB_H);
    const DL_MENU_TAB& tab = s_aMenuTabs[t];
    // A tab for a link of two or more downriggers shows each of its first u8NumLinks name
    // characters in its own 18-pixel cell. The row of cells is centred in the tab.
    if (tab.u8NumLinks >= 2) {
      // One small box per member of a link.
      const S32 cell = 18;
      S32 cx = x + (w - cell * tab.u8NumLinks) / 2;
      for (U32 m = 0; m < tab.u8NumLinks; ++m, cx += cell) {
        char one[2] = {tab.tabName[m], 0};
        G_BOX_vDraw(b, entry(active ? PANEL_FILL : FRAME), POINT{(PIXEL)cx, (PIXEL)(y + 9)}, cell - 2, 18);
        vText(b, active ? PANEL_FILL : TEXT, f, cx + 4, y + 12, one);
      }
    } else {
      vText(b, active ? PANEL_FILL : TEXT, f, x + (w - s32Width(f, tab.tabName)) / 2, y + 12, tab.tabName);
    }
    // While focus is below the tab row, a 2-pixel strip in the panel colour paints over the active
    // tab's bottom frame line.
    if (active && c.eState != TAB_SELECT) {
      G_BOX_vDrawFilled(b, entry(PANEL_FILL), POINT{(PIXEL)(x + 2), (PIXEL)(y - 1)}, (U32)(w - 4), 2);
    }
    // Tabs are placed side by side with no gap, starting at x0.
    x += w;
  }
}

// The Save button is centred on cx and is 40 pixels wider than its text. The arrow is drawn 4
// pixels past its right edge, and only when the button has the focus.
void vSaveButton(BITMAP* b, S32 cx, S32 y, bool focus) {
  const FONT_DEF* f = pSmall();
  const char* t = ACC_pcText(s_txtSave);
  const S32 w = s32Width(f, t) + 40;
  vValueBox(b, cx - w / 2, y, w, focus, t);
  if (focus) U_MENU_vDrawArrowRight(b, POINT{(PIXEL)(cx + w / 2 + 4), (PIXEL)(y + 6)}, 16, entry(FRAME));
}

// Shows six downrigger columns, each 60 pixels wide after a 110-pixel name column, with numbered
// headers. Below them are the three link rows, 50 pixels apart. The focus fields u8MenuVertPos and
// u8MenuHorizPos are 1-based, while l and k here are 0-based.
void vLinksPage(BITMAP* b, S32 x0, S32 top) {
  const DL_MENU_CTRL& c = s_DLMenuCtrl;
  const FONT_DEF* f = pSmall();
  const S32 nameW = 110, col = 60, head = top - 30;
  for (U32 k = 0; k < DR_MAX_DOWNRIGGERS; ++k) {
    const S32 x = x0 + nameW + (S32)k * col;
    if (k % 2 == 0) {
      // The stripe on every other column runs from 160 pixels below the header to 20 above it,
      // covering the header and all three link rows.
      G_BOX_vDrawFilledAlpha(b, entry(STRIPE), POINT{(PIXEL)x, (PIXEL)(head - 3 * 50 - 10)}, (U32)col, 3 * 50 + 30, 128);
    }
    char n[4];
    snprintf(n, sizeof n, "%u", (unsigned)(k + 1));
    vText(b, TEXT, f, x + (col - s32Width(f, n)) / 2, head, n);
  }
  for (U32 l = 0; l < DR_LINKS; ++l) {
    const S32 y = head - 50 * (S32)(l + 1);
    const bool rowFocus = c.u8MenuVertPos == l + 1;
    const char* name = ACC_pcText(s_eLinks[l].pLinkName);
    // Only in LINK_SELECT does the focused row's name get a filled box and arrow. In the other
    // states it is plain text.
    if (rowFocus && c.eState == LINK_SELECT) {
      vValueBox(b, x0 + 6, y - 8, nameW - 12, true, name);
      U_MENU_vDrawArrowRight(b, POINT{(PIXEL)(x0 + nameW - 4), (PIXEL)(y - 2)}, 16, entry(FRAME));
    } else {
      vText(b, TEXT, f, x0 + 12, y, name);
    }
    for (U32 k = 0; k < DR_MAX_DOWNRIGGERS; ++k) {
      const S32 x = x0 + nameW + (S32)k * col + (col - 20) / 2;
      const DL_LINK_STATUS s = s_eLinks[l].eLinkStatus[k];
      if (s == IN_LINK) {
        G_ICON_vPut(b, &downrigger_check_icon, POINT{(PIXEL)x, (PIXEL)(y - 4)});
      } else if (s == NOT_IN_LINK) {
        G_ICON_vPut(b, &downrigger_empty_icon, POINT{(PIXEL)x, (PIXEL)(y - 4)});
      }
      // In LINK_EDIT the focused cell gets a double square 26 and 28 pixels wide around its
      // 20-pixel icon.
      if (rowFocus && c.eState == LINK_EDIT && c.u8MenuHorizPos == k + 1) {
        G_BOX_vDraw(b, entry(FRAME), POINT{(PIXEL)(x - 3), (PIXEL)(y - 7)}, 26, 26);
        G_BOX_vDraw(b, entry(FRAME), POINT{(PIXEL)(x - 4), (PIXEL)(y - 8)}, 28, 28);
      }
    }
  }
  // The panel's bottom edge is at top - PANEL_H + 24, so the button sits 6 pixels above it.
  vSaveButton(b, x0 + (S32)INNER_W / 2, top - (S32)PANEL_H + 30, c.eState == LINK_SAVE);
}

void vSettingsPage(BITMAP* b, S32 x0, S32 top) {
  const DL_MENU_CTRL& c = s_DLMenuCtrl;
  // An out-of-range active tab index falls back to tab 0 rather than reading past s_aMenuTabs.
  const DL_MENU_TAB& t = s_aMenuTabs[c.u8activeMenuTab < DR_MENU_TABS ? c.u8activeMenuTab : 0];
  const FONT_DEF* f = pSmall();
  const S32 valueX = x0 + 270;
  S32 y = top - 36;
  // Only rows marked bvalid are drawn, in table order, each ROW_STEP lower than the last. Skipped
  // rows leave no gap. Labels are right-aligned to end 10 pixels left of the value column.
  for (const DL_TAB_SETTINGS& row : s_aTabSettings) {
    if (!row.bvalid) continue;
    const char* name = ACC_pcText(row.pSettingName);
    vText(b, TEXT, f, valueX - 10 - s32Width(f, name), y + 8, name);
    char text[32];
    S32 w;
    if (row.eCurState == EDIT_MODE) {
      snprintf(text, sizeof text, "%s", pcModeName(t.dlTempSettings.u32Mode));
      // The mode box is always as wide as "Bottom Track" plus 16, so it keeps its size when the
      // mode changes.
      w = s32Width(f, ACC_pcText(s_txtBottomTrack)) + 16;
    } else {
      // The width returned is that of the widest text the setting can take, so a value box does
      // not resize while the value is stepped.
      w = T_DOWNRIGGER_s32FormatValueString(fRowValue(t, row.eCurState), text, row.eCurState, TRUE) + 16;
    }
    vValueBox(b, valueX, y, w, c.eState == row.eCurState, text);
    y -= ROW_STEP;
  }
  vSaveButton(b, x0 + (S32)INNER_W / 2, top - (S32)PANEL_H + 30, c.eState == SAVE_SETTINGS);
}

// A read-only grid of 13 setting rows and one column per reported downrigger. The columns are (540
// - 100) / 6 = 73 pixels wide and the rows 22 pixels apart. The records are read directly, not the
// tabs' working copies.
void vAllPage(BITMAP* b, S32 x0, S32 top) {
  const FONT_DEF* f = pSmall();
  const DB_TEXT_RECORD rows[] = {s_txtAllReel,  s_txtAllMode,  s_txtAllDepth,   s_txtAllPIC,    s_txtAllPark,
                                 s_txtAllSpdUp, s_txtAllSpdDn, s_txtAllUpper,   s_txtAllLower,  s_txtAllCycTime,
                                 s_txtAllOffset, s_txtAllWave, s_txtAllMaxDepth};
  const S32 nameW = 100, col = ((S32)INNER_W - nameW) / (S32)DR_MAX_DOWNRIGGERS, step = 22;
  const S32 head = top - 24;
  const U32 count = s_u8NumDownRiggers;
  const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
  for (U32 k = 0; k < DR_MAX_DOWNRIGGERS; ++k) {
    const S32 x = x0 + nameW + (S32)k * col;
    if (k % 2 == 0) {
      // The stripe reaches from 4 pixels below the last row up to about one row above the header,
      // for 14 rows of height.
      G_BOX_vDrawFilledAlpha(b, entry(STRIPE), POINT{(PIXEL)x, (PIXEL)(head - 13 * step - 4)}, (U32)col,
                             (U32)(14 * step), 128);
    }
    char n[4];
    snprintf(n, sizeof n, "%u", (unsigned)(k + 1));
    vText(b, TEXT, f, x + (col - s32Width(f, n)) / 2, head, n);
  }
  for (U32 r = 0; r < 13; ++r) {
    const S32 y = head - step * (S32)(r + 1);
    vText(b, TEXT, f, x0 + 8, y, ACC_pcText(rows[r]));
    for (U32 k = 0; k < count && k < DR_MAX_DOWNRIGGERS; ++k) {
      const DOWNRIGGER_CONTROL& d = s_aDownrigger[k];
      // Quarter-feet become whole feet by integer division before unit conversion, so 37 (9.25 ft)
      // is shown from 9 ft.
      auto depth = [unit](U32 q) { return (F32)dGenericConvert((F64)(q / 4), U_FEET, unit); };
      // "---" stays in any cell whose setting does not belong to the record's mode, for example
      // Upper on a manual downrigger.
      char text[32] = "---";
      const bool cycle = d.u32Mode == DL_MODE_CYCLE, bottom = d.u32Mode == DL_MODE_BOTTOM_TRACK;
      switch (r) {
        case 0: T_DOWNRIGGER_s32FormatValueString(depth(d.u32Reel), text, EDIT_REEL, FALSE); break;
        case 1: snprintf(text, sizeof text, "%s", d.u32Mode == DL_MODE_MANUAL ? "M" : cycle ? "C" : bottom ? "B" : "-"); break;
        case 2: if (d.u32Mode == DL_MODE_MANUAL) T_DOWNRIGGER_s32FormatValueString(depth(d.u32ManualDepth), text, EDIT_MANUAL_DEPTH, FALSE); break;
        case 3: T_DOWNRIGGER_s32FormatValueString((F32)d.u32PosIonCtrlVoltsX10, text, EDIT_PIC, FALSE); break;
        case 4: T_DOWNRIGGER_s32FormatValueString(depth(d.u32ParkDepth), text, EDIT_PARK, FALSE); break;
        case 5: T_DOWNRIGGER_s32FormatValueString((F32)d.u32SpeedUp, text, EDIT_SPEED_UP, FALSE); break;
        case 6: T_DOWNRIGGER_s32FormatValueString((F32)d.u32SpeedDown, text, EDIT_SPEED_DOWN, FALSE); break;
        case 7: if (cycle) T_DOWNRIGGER_s32FormatValueString(depth(d.u32UpperLimit), text, EDIT_UPPER_LIMIT, FALSE); break;
        case 8: if (cycle) T_DOWNRIGGER_s32FormatValueString(depth(d.u32LowerLimit), text, EDIT_LOWER_LIMIT, FALSE); break;
        case 9: if (cycle) T_DOWNRIGGER_s32FormatValueString((F32)d.u32CycleTimeSeconds, text, EDIT_CYCLE_TIME, FALSE); break;
        case 10: if (bottom) T_DOWNRIGGER_s32FormatValueString(depth(d.u32Offset), text, EDIT_OFFSET, FALSE); break;
        case 11: if (bottom) T_DOWNRIGGER_s32FormatValueString(depth(d.u32Wave), text, EDIT_WAVE, FALSE); break;
        // Row 12, labelled "Max Depth", shows the record's u32MaxBottom.
        default: if (bottom) T_DOWNRIGGER_s32FormatValueString(depth(d.u32MaxBottom), text, EDIT_MAX_BOTTOM, FALSE); break;
      }
      const S32 x = x0 + nameW + (S32)k * col;
      vText(b, TEXT, f, x + (col - s32Width(f, text)) / 2, y, text);
    }
  }
}

}  // namespace
}  // namespace downrigger

using namespace downrigger;

// Writes up to 32 bytes into pcText, so the caller's buffer must hold at least that much. The unit
// text is empty when bUnits is FALSE or the database gives none. For states without a format,
// pcText is left empty and 0 is returned.
S32 T_DOWNRIGGER_s32FormatValueString(F32 fValue, char* pcText, DL_EDIT_STATE eState, BOOLEAN bUnits) {
  const char* unit = bUnits ? H_DATABASE_pcUnitsString(H_DATABASE_CurrentUnits(D_DEPTH), nCurrentLanguage()) : "";
  if (unit == nullptr) unit = "";
  const FONT_DEF* f = pSmall();
  // Rounds half away from zero for the signed settings. For example, -3.5 gives -4, where the
  // (int)(v + 0.5f) used for the other settings would give -3.
  auto halfAway = [](F32 v) { return (int)(v < 0.0f ? v - 0.5f : v + 0.5f); };
  char widest[32] = "";
  pcText[0] = 0;
  switch (eState) {
    case EDIT_MANUAL_DEPTH:
    case EDIT_MAX_BOTTOM:
    case EDIT_UPPER_LIMIT:
    case EDIT_LOWER_LIMIT:
    case EDIT_REEL:
      snprintf(pcText, 32, "%d%s", (int)(fValue + 0.5f), unit);
      snprintf(widest, sizeof widest, "800%s", unit);
      break;
    case EDIT_OFFSET:
      snprintf(pcText, 32, "%d%s", halfAway(fValue), unit);
      snprintf(widest, sizeof widest, "-400%s", unit);
      break;
    case EDIT_WAVE:
      snprintf(pcText, 32, "%d%s", halfAway(fValue), unit);
      snprintf(widest, sizeof widest, "-80%s", unit);
      break;
    case EDIT_CYCLE_TIME:
      // Cycle time is truncated, not rounded: 29.9 is shown as 29. Without units, the "sec"
      // argument is passed but not used by the format.
      snprintf(pcText, 32, bUnits ? "%d%s" : "%d", (int)fValue, ACC_pcText(s_txtSec));
      snprintf(widest, sizeof widest, bUnits ? "999%s" : "999", ACC_pcText(s_txtSec));
      break;
    case EDIT_PIC:
      // PIC is held in tenths of a volt and first rounded to whole tenths. For example, 11.6
      // becomes 12 and is shown as "1.2" followed by the volts text.
      snprintf(pcText, 32, "%.1f%s", (double)((F32)(int)(fValue + 0.5f) / 10.0f), ACC_pcText(s_txtVolts));
      snprintf(widest, sizeof widest, "1.2%s", ACC_pcText(s_txtVolts));
      break;
    case EDIT_SPEED_UP:
    case EDIT_SPEED_DOWN:
      snprintf(pcText, 32, "%d", (int)(fValue + 0.5f));
      snprintf(widest, sizeof widest, "10");
      break;
    case EDIT_PARK: {
      const int v = (int)(fValue + 0.5f);
      // A nonzero park depth is shown with a leading minus, so 15 becomes "-15" plus the unit.
      // Zero is shown unsigned.
      snprintf(pcText, 32, v == 0 ? "%d%s" : "-%d%s", v, unit);
      snprintf(widest, sizeof widest, "-50%s", unit);
      break;
    }
    default:
      return 0;
  }
  return s32Width(f, widest);
}

// The prompt is as wide as the largest of three widths: yes and no plus 68, three icon widths plus
// "Confirm:", or the question; then 17 pixels are added. It is 102 pixels high and centred on the
// bitmap. The icon and "Confirm:" sit above a rule 40 pixels below the top. The question is in the
// middle, with No and a left arrow at the lower left and Yes and a right arrow at the lower right.
void T_DOWNRIGGER_vDrawConfirmMenu(BITMAP* pBitmap) {
  const FONT_DEF* f = pLarge();
  if (pBitmap == nullptr || f == nullptr) return;
  const char* yes = ACC_pcText(s_txtYes);
  const char* no = ACC_pcText(s_txtNo);
  const char* confirm = ACC_pcText(s_txtConfirm);
  const char* question = ACC_pcText(s_txtSaveChanges);
  S32 w = s32Width(f, yes) + s32Width(f, no) + 68;
  const S32 iconW = confirm_icon.nWidth;
  if (3 * iconW + s32Width(f, confirm) > w) w = 3 * iconW + s32Width(f, confirm);
  if (s32Width(f, question) > w) w = s32Width(f, question);
  w += 17;
  const S32 h = 102;
  const S32 x = (pBitmap->pixels_wide - w) / 2, y = (pBitmap->pixels_high - h) / 2;
  G_BOX_vDrawRoundedFilled(pBitmap, entry(PROMPT_FILL), POINT{(PIXEL)x, (PIXEL)y}, (U32)w, (U32)h, 3);
  vDoubleFrame(pBitmap, x, y, (U32)w, (U32)h);
  G_ICON_vPut(pBitmap, &confirm_icon, POINT{(PIXEL)(x + 8), (PIXEL)(y + h - 36)});
  vText(pBitmap, TEXT, f, x + 8 + iconW + 8, y + h - 28, confirm);
  G_LINE_vDraw(pBitmap, entry(FRAME), POINT{(PIXEL)(x + 4), (PIXEL)(y + h - 40)},
               POINT{(PIXEL)(x + w - 5), (PIXEL)(y + h - 40)});
  vText(pBitmap, TEXT, f, x + (w - s32Width(f, question)) / 2, y + 36, question);
  U_MENU_vDrawArrowLeft(pBitmap, POINT{(PIXEL)(x + 8), (PIXEL)(y + 8)}, 16, entry(TEXT));
  vText(pBitmap, TEXT, f, x + 22, y + 8, no);
  const S32 yesX = x + w - 22 - s32Width(f, yes);
  vText(pBitmap, TEXT, f, yesX, y + 8, yes);
  U_MENU_vDrawArrowRight(pBitmap, POINT{(PIXEL)(x + w - 16), (PIXEL)(y + 8)}, 16, entry(TEXT));
}

// The lock is taken before bMenuActive is checked and is held for the whole drawing, so the
// records and tabs are read in one consistent state. Nothing is drawn while the dialog is closed.
void T_DOWNRIGGER_vDrawEditDownrigger(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  DR_LOCK lock;
  const DL_MENU_CTRL& c = s_DLMenuCtrl;
  if (!c.bMenuActive) return;
  // The dialog is centred on the bitmap whatever the view's window.
  const S32 x = (pBitmap->pixels_wide - (S32)DIALOG_W) / 2, y = (pBitmap->pixels_high - (S32)DIALOG_H) / 2;
  G_BOX_vDrawRoundedFilled(pBitmap, entry(BOX_FILL), POINT{(PIXEL)x, (PIXEL)y}, DIALOG_W, DIALOG_H, 3);
  const S32 inX = x + 1, top = y + (S32)DIALOG_H - 1;
  vDoubleFrame(pBitmap, inX, top - (S32)TITLE_H, INNER_W, TITLE_H);
  const FONT_DEF* large = pLarge();
  const char* title = ACC_pcText(s_txtEditDownrigger);
  vText(pBitmap, TEXT, large, (pBitmap->pixels_wide - s32Width(large, title)) / 2, top - 28, title);
  const S32 tabTop = top - (S32)TITLE_H - 2;
  const S32 panelTop = tabTop - TAB_H;
  // The panel body is drawn from panelTop down to 24 pixels above PANEL_H below it, 316 pixels in
  // all.
  G_BOX_vDrawRoundedFilled(pBitmap, entry(PANEL_FILL), POINT{(PIXEL)inX, (PIXEL)(panelTop - (S32)PANEL_H + 24)},
                           INNER_W, PANEL_H - 24, 3);
  vDoubleFrame(pBitmap, inX, panelTop - (S32)PANEL_H + 24, INNER_W, PANEL_H - 24);
  vTabs(pBitmap, inX, tabTop);
  // Tab 0 is the links page, and the last tab (index + 1 >= u8NumTabs) is the "All" page. Every
  // other tab shows the settings of its downrigger or link.
  if (c.u8activeMenuTab == 0) {
    vLinksPage(pBitmap, inX, panelTop);
  } else if (c.u8activeMenuTab + 1 >= c.u8NumTabs) {
    vAllPage(pBitmap, inX, panelTop);
  } else {
    vSettingsPage(pBitmap, inX, panelTop);
  }
  // The save prompt is drawn last so that it lies over the page beneath it.
  if (c.bConfirmActive) T_DOWNRIGGER_vDrawConfirmMenu(pBitmap);
}
