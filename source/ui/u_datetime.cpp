/*
 * A modal dialog that lets the user edit the system clock. All of its state lives in s_dialog,
 * guarded by s_mutex. U_DATETIME_vDateTimeSetup fills the fields from local time, opens the dialog
 * and registers its draw layer and keys. U_DATETIME_bHandleKeys then sends exit and cursor keys to
 * North, South, East and West, which move focus between the Time row, the Date row, the Save
 * button and the six fields, or step a field's value. Save checks the fields and sets the clock.
 * U_DATETIME_vDrawDateTimeMenu draws from the same state under the same lock, so a frame never
 * shows half-updated fields.
 */
#include "source/ui/u_datetime.h"

#include <time.h>

#include <cstdio>
#include <mutex>

#include "data/fonts.h"
#include "data/icons.h"
#include "source/lsvc/l_tables.h"
#include "source/lsvc/lsvc.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/u_view.h"
#include "source/platform/platform.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_menu_controls.h"

namespace {

// Key codes compared against MSG_KEY_CHANGE::key in U_DATETIME_bHandleKeys.
constexpr U32 KEY_EXIT = 8;
constexpr U32 KEY_CURSOR = 16;
// Every bit of a 16-bit key mask except KEY_CURSOR (0xFFFF minus 0x10), so the cursor key can be
// registered separately with its own options.
constexpr U32 ALL_BUT_CURSOR = 0xFFEF;
// Years are stored as offsets from 2000, so the editable range is 2000 to 2038.
constexpr U32 MAX_YEAR = 38;

// Colour-table entries.
constexpr U32 COLOR_PANEL = 129;
constexpr U32 COLOR_FRAME = 67;
constexpr U32 COLOR_FOCUS = 64;
constexpr U32 COLOR_TEXT = 68;
constexpr U32 COLOR_QUESTION = 71;

// Panel and rows (logical coordinates, y upward).
constexpr S32 PANEL_X = 160, PANEL_Y = 239, PANEL_W = 480, PANEL_H = 227;
constexpr S32 BUTTON_H = 29, FIELD_H = 52;
constexpr S32 ROW_BUTTON_X = 176, ROW_BUTTON_W = 112;
constexpr S32 FIELDS_X = 304;   // left edge of the first field's slot
constexpr S32 FIELD_SLOT = 96;  // a field and its caption, with the separator between slots
constexpr S32 TIME_FIELDS_Y = 374, DATE_FIELDS_Y = 292;
constexpr S32 SAVE_X = 536, SAVE_Y = 246, SAVE_W = 88;

// Guards s_dialog. The key handler, setup, the state getter, the field setter and the draw layer
// all take it.
std::mutex s_mutex;
// The dialog starts closed, so keys and drawing are ignored until setup runs.
DATE_TIME_DIALOG s_dialog{FALSE, EDIT_TIME, FALSE, FALSE, 0, 0, 0, 1, 1, 0, DATETIME_NOT_SAVED};

COLOR Colour(U32 entry) { return gCOLOR_pcolColorTable[entry]; }

void Good() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void Bad() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

bool LeapYear(U32 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Returns 0 for a month outside 1..12, so any day fails the range check in FieldsToTime. Example:
// month 2 of 2024 gives 29.
U32 DaysInMonth(U32 month, U32 year) {
  static const U32 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// Closes: the layer and both key registrations go (the caller holds s_mutex).
void Close() {
  s_dialog.bOpen = FALSE;
  s_dialog.bConfirm = FALSE;
  U_VIEW_bUnRegisterLayer(DATETIME_MENU_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_SYSTIME_EDIT, ALL_BUT_CURSOR);
  U_KEYBOARD_bUnregisterKeys(M_SYSTIME_EDIT, KEY_CURSOR);
}

// The fields as seconds since 1970, after checking they name a real date.
bool FieldsToTime(U32* seconds) {
  // The stored year is an offset, so 24 means 2024.
  const U32 year = 2000 + s_dialog.u32Year;
  // Day 31 passes Step and U_DATETIME_bSetFields for every month, so impossible dates such as 31
  // February are caught only here.
  if (s_dialog.u32Day < 1 || s_dialog.u32Day > DaysInMonth(s_dialog.u32Month, year)) return false;
  if (s_dialog.u32Hours > 23 || s_dialog.u32Minutes > 59 || s_dialog.u32Seconds > 59) return false;
  struct tm tm = {};
  tm.tm_sec = (int)s_dialog.u32Seconds;
  tm.tm_min = (int)s_dialog.u32Minutes;
  tm.tm_hour = (int)s_dialog.u32Hours;
  tm.tm_mday = (int)s_dialog.u32Day;
  tm.tm_mon = (int)s_dialog.u32Month - 1;
  tm.tm_year = (int)year - 1900;
  tm.tm_isdst = -1;
  // With tm_isdst set to -1, mktime decides daylight saving itself and writes back normalised
  // fields, which the next test compares.
  const time_t t = mktime(&tm);
  // mktime moves a time that does not exist locally (a skipped hour): the
  // clock is only set to the time the user sees.
  if (t == (time_t)-1 || t < 0 || (long long)t > 0xFFFFFFFFll || tm.tm_mday != (int)s_dialog.u32Day ||
      tm.tm_mon != (int)s_dialog.u32Month - 1 || tm.tm_hour != (int)s_dialog.u32Hours) {
    // Also rejects results that do not fit the U32 seconds passed to the clock command.
    return false;
  }
  *seconds = (U32)t;
  return true;
}

void Save() {
  // Saving without any stepped field only sounds the bad click and leaves the dialog open.
  if (!s_dialog.bDateTimeChanged) {
    s_dialog.eLastSave = DATETIME_NO_CHANGE;
    Bad();
    return;
  }
  // The question is cleared before validation, so a failed save returns to the panel, where the
  // error text under the Save button is drawn.
  s_dialog.bConfirm = FALSE;
  U32 seconds = 0;
  if (!FieldsToTime(&seconds)) {
    s_dialog.eLastSave = DATETIME_INVALID_DATE;
    log_me("date and time: %04u-%02u-%02u is not a date, clock not changed", 2000 + s_dialog.u32Year,
           s_dialog.u32Month, s_dialog.u32Day);
    Bad();
    return;
  }
  if (!L_UTILS_bSetSysDateNow(seconds)) {
    s_dialog.eLastSave = DATETIME_CLOCK_FAILED;
    log_me("date and time: the clock command failed, clock not changed");
    Bad();
    return;
  }
  s_dialog.eLastSave = DATETIME_CLOCK_SET;
  s_dialog.bDateTimeChanged = FALSE;
  // Focus goes back to the Time row, ready for the next time the dialog opens.
  s_dialog.eMenuState = EDIT_TIME;
  Good();
  Close();
}

// Returns the focused field with its inclusive bounds. It returns null for the row and Save
// states, which have no value. Day is bounded by 31 whatever the month.
U32* Field(DATE_TIME_MENU_STATE e, U32* max, U32* min) {
  *min = 0;
  switch (e) {
    case EDIT_HOURS: *max = 23; return &s_dialog.u32Hours;
    case EDIT_MINUTES: *max = 59; return &s_dialog.u32Minutes;
    case EDIT_SECONDS: *max = 59; return &s_dialog.u32Seconds;
    case EDIT_MONTH: *min = 1; *max = 12; return &s_dialog.u32Month;
    case EDIT_DAY: *min = 1; *max = 31; return &s_dialog.u32Day;
    case EDIT_YEAR: *max = MAX_YEAR; return &s_dialog.u32Year;
    default: return nullptr;
  }
}

void Step(int delta) {
  U32 max = 0, min = 0;
  U32* f = Field(s_dialog.eMenuState, &max, &min);
  if (f == nullptr) return;
  // Wraps at both ends and pulls an out-of-range value back into range. Example: hours 23 stepped
  // up becomes 0, and day 1 stepped down becomes 31.
  if (delta > 0) *f = (*f >= max || *f < min) ? min : *f + 1;
  else *f = (*f <= min || *f > max) ? max : *f - 1;
  // Any step marks the fields changed and clears the last save result, which removes the error
  // text from the panel.
  s_dialog.bDateTimeChanged = TRUE;
  s_dialog.eLastSave = DATETIME_NOT_SAVED;
}

// On a row or the Save button, up moves focus. Inside a field, up increments the value. Up from
// the Time row is refused.
void North() {
  switch (s_dialog.eMenuState) {
    case EDIT_SAVE: s_dialog.eMenuState = EDIT_DATE; Good(); break;
    case EDIT_DATE: s_dialog.eMenuState = EDIT_TIME; Good(); break;
    case EDIT_TIME: Bad(); break;
    default: Step(+1); Good(); break;
  }
}

void South() {
  switch (s_dialog.eMenuState) {
    case EDIT_DATE: s_dialog.eMenuState = EDIT_SAVE; Good(); break;
    case EDIT_TIME: s_dialog.eMenuState = EDIT_DATE; Good(); break;
    case EDIT_SAVE: Bad(); break;
    default: Step(-1); Good(); break;
  }
}

void East() {
  // While the question is shown, right means yes. Right on Save saves directly, with no question.
  if (s_dialog.bConfirm || s_dialog.eMenuState == EDIT_SAVE) {
    Save();
    return;
  }
  // Indexed by the current state's enum value, so the entry order must match the
  // DATE_TIME_MENU_STATE declaration. Right enters a row's first field or moves to the next field.
  static const DATE_TIME_MENU_STATE kNext[] = {EDIT_SAVE,    EDIT_MONTH, EDIT_HOURS, EDIT_MINUTES, EDIT_SECONDS,
                                               EDIT_DATE,    EDIT_DAY,   EDIT_YEAR,  EDIT_SAVE};
  s_dialog.eMenuState = kNext[s_dialog.eMenuState];
  Good();
}

void West() {
  // While the question is shown, left means no: the edits are dropped and the dialog closes
  // without touching the clock.
  if (s_dialog.bConfirm) {
    s_dialog.bConfirm = FALSE;
    s_dialog.bDateTimeChanged = FALSE;
    Good();
    Close();
    return;
  }
  switch (s_dialog.eMenuState) {
    case EDIT_HOURS: s_dialog.eMenuState = EDIT_TIME; break;
    case EDIT_MINUTES: s_dialog.eMenuState = EDIT_HOURS; break;
    case EDIT_SECONDS: s_dialog.eMenuState = EDIT_MINUTES; break;
    case EDIT_MONTH: s_dialog.eMenuState = EDIT_DATE; break;
    case EDIT_DAY: s_dialog.eMenuState = EDIT_MONTH; break;
    case EDIT_YEAR: s_dialog.eMenuState = EDIT_DAY; break;
    // Left on a row or on Save has nowhere to go.
    default: Bad(); return;
  }
  Good();
}

// ------------------------------------------------------------ drawing
void Text(BITMAP* b, const FONT_DEF* font, S32 x, S32 y, const char* text) {
  POINT at{x, y};
  G_STRING_vPut(b, Colour(COLOR_TEXT), &at, font, text);
}

void CentredText(BITMAP* b, const FONT_DEF* font, S32 centreX, S32 y, const char* text) {
  // Subtracts half the measured string width so the text's midpoint lands on centreX.
  Text(b, font, centreX - (S32)G_STRING_u32GetWidth(font, text) / 2, y, text);
}

// A box framed in the frame colour, filled with the focus colour when
// focused; text centred in it.
void Button(BITMAP* b, S32 x, S32 y, S32 w, S32 h, bool focused, const FONT_DEF* font, const char* text) {
  if (focused) G_BOX_vDrawFilled(b, Colour(COLOR_FOCUS), POINT{x, y}, (U32)w, (U32)h);
  G_BOX_vDraw(b, Colour(COLOR_FRAME), POINT{x, y}, (U32)w, (U32)h);
  // Offsets the text by half the spare height plus the font's descender, so the glyphs sit
  // vertically centred in the box.
  const S32 textY = y + (h - (S32)G_FONTS_u32GetHeight(font)) / 2 + (S32)G_FONTS_u32GetDescenderHeight(font);
  CentredText(b, font, x + w / 2, textY, text);
}

void Row(BITMAP* b, S32 fieldsY, const char* label, bool rowFocused, const U32 values[3],
         const DATE_TIME_MENU_STATE states[3], const char* separator, const char* const captions[3]) {
  const FONT_DEF* big = &f21x38_font_def;
  const FONT_DEF* small = &tessix_11x14_font_def;
  const FONT_DEF* label_font = &tessix_16x17_font_def;
  // Centres the row's label button against the taller value fields.
  const S32 buttonY = fieldsY + (FIELD_H - BUTTON_H) / 2;
  Button(b, ROW_BUTTON_X, buttonY, ROW_BUTTON_W, BUTTON_H, rowFocused, label_font, label);
  if (rowFocused) U_MENU_vDrawArrowRight(b, POINT{ROW_BUTTON_X + ROW_BUTTON_W - 14, buttonY + 6}, 17, Colour(COLOR_TEXT));
  // The box fits two digits plus 10 pixels of padding, matching the "%02u" text below.
  const S32 fieldW = (S32)G_STRING_u32GetWidth(big, "00") + 10;
  for (int i = 0; i < 3; i++) {
    // Slot centres are 352, 448 and 544. The separators are drawn on the slot edges between them,
    // at 400 and 496.
    const S32 centre = FIELDS_X + FIELD_SLOT * i + FIELD_SLOT / 2;
    char text[8];
    // Taking % 100 keeps the text to at most two digits, well inside the 8-byte buffer.
    snprintf(text, sizeof text, "%02u", values[i] % 100);
    Button(b, centre - fieldW / 2, fieldsY, fieldW, FIELD_H, s_dialog.eMenuState == states[i], big, text);
    CentredText(b, small, centre, fieldsY - 15, captions[i]);
    if (i < 2) {
      CentredText(b, big, FIELDS_X + FIELD_SLOT * (i + 1),
                  fieldsY + (FIELD_H - (S32)G_FONTS_u32GetHeight(big)) / 2 + (S32)G_FONTS_u32GetDescenderHeight(big),
                  separator);
    }
  }
}

// Draws the confirmation box over the panel at fixed coordinates. The arrows match the keys West()
// and East() handle while bConfirm is set.
void Question(BITMAP* b) {
  const S32 w = 300, h = 120, x = 250, y = 290;
  G_BOX_vDrawFilled(b, Colour(COLOR_QUESTION), POINT{x, y}, w, h);
  G_BOX_vDraw(b, Colour(COLOR_FRAME), POINT{x, y}, w, h);
  G_BOX_vDraw(b, Colour(COLOR_FRAME), POINT{x + 1, y + 1}, w - 2, h - 2);
  G_ICON_vPut(b, &confirm_icon, POINT{x + 16, y + h - 48});
  Text(b, &tessix_16x17_font_def, x + 60, y + h - 32, "Confirm:");
  Text(b, &tessix_16x17_font_def, x + 60, y + h - 58, "Save Changes?");
  U_MENU_vDrawArrowLeft(b, POINT{x + 24, y + 14}, 17, Colour(COLOR_TEXT));
  Text(b, &tessix_16x17_font_def, x + 34, y + 18, "No");
  Text(b, &tessix_16x17_font_def, x + w - 34 - (S32)G_STRING_u32GetWidth(&tessix_16x17_font_def, "Yes"), y + 18,
       "Yes");
  U_MENU_vDrawArrowRight(b, POINT{x + w - 30, y + 14}, 17, Colour(COLOR_TEXT));
}

}  // namespace

// Must run before any key reaches U_DATETIME_bHandleKeys, because bOpen gates that handler and the
// draw layer.
void U_DATETIME_vDateTimeSetup(void) {
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    const time_t now = PLATFORM_tTime(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    const int year = tm.tm_year + 1900;
    // A clock outside the editable range would not fit the year field, so the fields fall back to
    // 2000-01-01 00:00:00.
    if (year >= 2000 && year <= (int)(2000 + MAX_YEAR)) {
      s_dialog.u32Hours = (U32)tm.tm_hour;
      s_dialog.u32Minutes = (U32)tm.tm_min;
      s_dialog.u32Seconds = (U32)tm.tm_sec;
      s_dialog.u32Month = (U32)tm.tm_mon + 1;
      s_dialog.u32Day = (U32)tm.tm_mday;
      s_dialog.u32Year = (U32)(year - 2000);
    } else {
      s_dialog.u32Hours = s_dialog.u32Minutes = s_dialog.u32Seconds = 0;
      s_dialog.u32Month = s_dialog.u32Day = 1;
      s_dialog.u32Year = 0;
    }
    s_dialog.bOpen = TRUE;
    s_dialog.bConfirm = FALSE;
    s_dialog.bDateTimeChanged = FALSE;
    s_dialog.eMenuState = EDIT_TIME;
    s_dialog.eLastSave = DATETIME_NOT_SAVED;
  }
  // Registration happens after the lock is released. Both key registrations are undone in Close().
  U_VIEW_bRegisterLayer(&U_DATETIME_vDrawDateTimeMenu, DATETIME_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  T_KEYBOARD_bRegisterKeys(M_SYSTIME_EDIT, ALL_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                           REGISTER_DIALOG_BOX);
  T_KEYBOARD_bRegisterKeys(M_SYSTIME_EDIT, KEY_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// While the dialog is open, it consumes every key, even ones it rejects, and returns TRUE. When
// closed, it passes the key on with FALSE.
BOOLEAN U_DATETIME_bHandleKeys(const MSG_KEY_CHANGE* pMessage) {
  if (pMessage == nullptr) return FALSE;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_dialog.bOpen) return FALSE;
    // Exit closes at once when nothing changed. With changes, it first raises the question, and a
    // second exit while the question is shown is refused.
    if (pMessage->key == KEY_EXIT) {
      if (s_dialog.bConfirm) {
        Bad();
      } else if (s_dialog.bDateTimeChanged) {
        s_dialog.bConfirm = TRUE;
        Good();
      } else {
        Close();
      }
    } else if (pMessage->key == KEY_CURSOR) {
      switch (pMessage->cursor) {
        case CURSOR_NORTH: North(); break;
        case CURSOR_SOUTH: South(); break;
        case CURSOR_EAST: East(); break;
        case CURSOR_WEST: West(); break;
        default: Bad(); break;
      }
    } else {
      Bad();
    }
  }
  // Requests a redraw after every handled key, with the lock already released.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TRUE;
}

// Returns a copy taken under the lock, so the caller sees one consistent snapshot.
DATE_TIME_DIALOG U_DATETIME_stState(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_dialog;
}

// Checks each field only against its own range, so a date that does not exist is still accepted.
// It does not set bDateTimeChanged, so a later Save reports no change unless a key has also
// stepped a field.
BOOLEAN U_DATETIME_bSetFields(U32 u32Hours, U32 u32Minutes, U32 u32Seconds, U32 u32Month, U32 u32Day, U32 u32Year) {
  if (u32Hours > 23 || u32Minutes > 59 || u32Seconds > 59 || u32Month < 1 || u32Month > 12 || u32Day < 1 ||
      u32Day > 31 || u32Year > MAX_YEAR) {
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(s_mutex);
  s_dialog.u32Hours = u32Hours;
  s_dialog.u32Minutes = u32Minutes;
  s_dialog.u32Seconds = u32Seconds;
  s_dialog.u32Month = u32Month;
  s_dialog.u32Day = u32Day;
  s_dialog.u32Year = u32Year;
  return TRUE;
}

void U_DATETIME_vDrawDateTimeMenu(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  std::lock_guard<std::mutex> lock(s_mutex);
  // Draws nothing while closed, even though the layer may still be registered.
  if (!s_dialog.bOpen) return;
  G_BOX_vDrawRoundedFilled(pBitmap, Colour(COLOR_PANEL), POINT{PANEL_X, PANEL_Y}, PANEL_W, PANEL_H, 2);
  G_BOX_vDrawRounded(pBitmap, Colour(COLOR_FRAME), POINT{PANEL_X, PANEL_Y}, PANEL_W, PANEL_H, 2);
  G_BOX_vDrawRounded(pBitmap, Colour(COLOR_FRAME), POINT{PANEL_X + 1, PANEL_Y + 1}, PANEL_W - 2, PANEL_H - 2, 2);
  CentredText(pBitmap, &tessix_16x17_font_def, PANEL_X + PANEL_W / 2, PANEL_Y + PANEL_H - 28, "Enter Time and Date");

  const U32 time[3] = {s_dialog.u32Hours, s_dialog.u32Minutes, s_dialog.u32Seconds};
  const DATE_TIME_MENU_STATE timeStates[3] = {EDIT_HOURS, EDIT_MINUTES, EDIT_SECONDS};
  static const char* const kTimeCaptions[3] = {"Hours", "Minutes", "Seconds"};
  Row(pBitmap, TIME_FIELDS_Y, "Time", s_dialog.eMenuState == EDIT_TIME, time, timeStates, ":", kTimeCaptions);
  const U32 date[3] = {s_dialog.u32Month, s_dialog.u32Day, s_dialog.u32Year};
  const DATE_TIME_MENU_STATE dateStates[3] = {EDIT_MONTH, EDIT_DAY, EDIT_YEAR};
  static const char* const kDateCaptions[3] = {"Month", "Day", "Year"};
  Row(pBitmap, DATE_FIELDS_Y, "Date", s_dialog.eMenuState == EDIT_DATE, date, dateStates, "/", kDateCaptions);

  Button(pBitmap, SAVE_X, SAVE_Y, SAVE_W, BUTTON_H, s_dialog.eMenuState == EDIT_SAVE, &tessix_16x17_font_def, "Save");
  // Only the invalid-date and clock-failure results show text. The no-change result shows nothing.
  if (s_dialog.eLastSave == DATETIME_INVALID_DATE) {
    Text(pBitmap, &tessix_11x14_font_def, ROW_BUTTON_X, SAVE_Y + 8, "No such date: clock not changed");
  } else if (s_dialog.eLastSave == DATETIME_CLOCK_FAILED) {
    Text(pBitmap, &tessix_11x14_font_def, ROW_BUTTON_X, SAVE_Y + 8, "Clock not changed");
  }
  // Drawn last so that it covers the panel.
  if (s_dialog.bConfirm) Question(pBitmap);
}
