// The waypoint edit dialog: one saved waypoint's name, latitude, longitude,
// icon and (with the unit link) share mark, edited in place with the four
// cursor directions. Its moves are two tables by state and direction: the
// step functions, and the next states, which the unit link's presence and
// the edited waypoint's status patch.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "data/nav_icons.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_datum.h"
#include "source/navcalc/u_nav.h"
#include "source/navedit/t_nav_edit_priv.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/t_info.h"
#include "source/ui/u_menu_controls.h"
#include "source/unitlink/u_gateway_nav.h"

using namespace navedit;

namespace {

NAV_LOCAL_TEXT(Latitude, "Latitude");
NAV_LOCAL_TEXT(Longitude, "Longitude");
NAV_LOCAL_TEXT(Icon, "Icon");
NAV_LOCAL_TEXT(Shared, "Shared");
NAV_LOCAL_TEXT(Yes, "Yes");
NAV_LOCAL_TEXT(No, "No");
NAV_LOCAL_TEXT(Depth, "Depth");
NAV_LOCAL_TEXT(Invalid_Longitude, "Invalid Longitude");
NAV_LOCAL_TEXT(SaveText, "Save");

// States come in pairs: each odd value is a focused row and the value after it edits that row's
// value, so `vTextRow` tests `eRow + 1` and Exit from a value state goes back with `eState - 1`.
enum WPT_EDIT_STATE : U32 {
  WPT_EDIT_NONE = 0,
  WPT_EDIT_NAME = 1,
  WPT_EDIT_NAME_VALUE = 2,
  WPT_EDIT_LAT = 3,
  WPT_EDIT_LAT_VALUE = 4,
  WPT_EDIT_LON = 5,
  WPT_EDIT_LON_VALUE = 6,
  WPT_EDIT_ICON = 7,
  WPT_EDIT_ICON_VALUE = 8,
  WPT_EDIT_SHARE = 9,
  WPT_EDIT_SHARE_VALUE = 10,
  WPT_EDIT_SAVE = 11,
  WPT_EDIT_STATE_COUNT = 12,
};

constexpr U8 kStatusNoPosition = 3;  // a waypoint whose position and icon are not edited
constexpr S32 kNameLast = 10;        // the last of the name's 11 characters
// The icon steps wrap within 0..kIconLast and jump over kIconNeverOffered in both directions.
constexpr U8 kIconLast = 71, kIconNeverOffered = 30;

// The dialog's working copy. Only `bSave` writes it back to the store, and the stored waypoint
// stays untouched until then.
struct WPT_EDIT {
  WPT_EDIT_STATE eState;
  // Character index into `sName`, `sLat` or `sLon` while a value state is active. `vTo` resets it
  // to 0 on every state change.
  S32 nPosition;
  U32 nIndex;
  WAYPOINT Waypoint;
  // Room for any text the position formatter writes.
  char sLat[NAV_POSITION_TEXT_SIZE];
  char sLon[NAV_POSITION_TEXT_SIZE];
  NAV_FORMAT_ENUM ePosFormat;
  U32 nLang;
  // Called with `nIndex` after a save or a cancel. Either may be null, and each call site checks
  // for that.
  void (*pSave)(U32);
  void (*pCancel)(U32);
  // `bLatDirty` and `bLonDirty` decide whether `bSave` parses the position texts and which
  // coordinate it replaces. `bDirty` decides whether Exit asks to save.
  BOOLEAN bLatDirty, bLonDirty, bDirty;
};
// The single shared record. The public entry points take `RES_NAV_EDIT` around their reads and
// writes of it.
WPT_EDIT s_WptEdit{};

using STEP = BOOLEAN (*)(void);

// ------------------------------------------------------------ name steps
BOOLEAN bNameStep(bool bNext) {
  // When the cursor sits on the terminator, the character stepped from `'\0'` becomes a new last
  // character and a terminator is written after it. Example: name "AB" at position 2 sets
  // `sName[2]` to the next character and `sName[3]` to `'\0'`. With `nPosition` at most
  // `kNameLast`, the highest index written is `kNameLast + 1`, the same index setup writes.
  WPT_EDIT& e = s_WptEdit;
  char& c = e.Waypoint.sName[e.nPosition];
  const bool bEnd = c == '\0';
  c = bNext ? T_NAV_cNextCharInAlphabet(e.nLang, c) : T_NAV_cPrevCharInAlphabet(e.nLang, c);
  if (bEnd) e.Waypoint.sName[e.nPosition + 1] = '\0';
  e.bDirty = TRUE;
  return TRUE;
}
BOOLEAN bNameUp(void) { return bNameStep(true); }
BOOLEAN bNameDown(void) { return bNameStep(false); }
// Every trailing blank of the name removed (a name of blanks becomes empty).
void vTrimName(void) {
  char* s = s_WptEdit.Waypoint.sName;
  // `strnlen` bounded at 11 keeps the scan inside the name even without a terminator. The loop
  // stops at the first non-blank from the end.
  for (S32 i = (S32)strnlen(s, kNameLast + 1) - 1; i >= 0 && s[i] == ' '; --i) s[i] = '\0';
}
void vTo(WPT_EDIT_STATE eState) {
  s_WptEdit.eState = eState;
  s_WptEdit.nPosition = 0;
}
bool bNoPosition(void) { return s_WptEdit.Waypoint.u8Status() == kStatusNoPosition; }

// Before the last character the cursor moves right. If the next character is the terminator, the
// name first grows by a blank, so the cursor always rests on a character. Example: "AB" at
// position 1 becomes "AB " with the cursor at 2.
BOOLEAN bNameRight(void) {
  WPT_EDIT& e = s_WptEdit;
  char* s = e.Waypoint.sName;
  if (e.nPosition < kNameLast) {
    if (s[e.nPosition + 1] == '\0') {
      s[e.nPosition + 1] = ' ';
      s[e.nPosition + 2] = '\0';
    }
    ++e.nPosition;
    return TRUE;
  }
  // Leaving from the 11th character: a trailing blank is trimmed, otherwise a terminator at index
  // 11 caps the name at 11 characters. Focus then moves to the Latitude row, or to Save for a
  // waypoint without a position.
  if (s[kNameLast] == ' ') {
    vTrimName();
  } else {
    s[kNameLast + 1] = '\0';
  }
  vTo(bNoPosition() ? WPT_EDIT_SAVE : WPT_EDIT_LAT);
  return TRUE;
}
BOOLEAN bNameLeft(void) {
  WPT_EDIT& e = s_WptEdit;
  char* s = e.Waypoint.sName;
  // A blank added by moving right at the end is dropped again when the cursor moves left off it.
  // So "AB " with the cursor at 2 returns to "AB".
  if (s[e.nPosition] == ' ' && s[e.nPosition + 1] == '\0') s[e.nPosition] = '\0';
  if (e.nPosition == 0) {
    vTo(WPT_EDIT_NAME);
  } else {
    --e.nPosition;
  }
  return TRUE;
}

// ------------------------------------------------------------ position steps
bool bDigit(char c) { return c >= '0' && c <= '9'; }

// The highest value of the digit at i: its role follows the character
// before it (a blank: the leading degrees digit; a degree or minute mark:
// tens of minutes or seconds).
char cTop(const char* s, S32 i, bool bLat) {
  // Example: the digit after the blank is limited to 7 in a latitude and 1 in a longitude. A digit
  // right after the degree sign or the minute mark is limited to 5, and every other digit to 9.
  const char before = i > 0 ? s[i - 1] : '\0';
  if (before == ' ') return bLat ? '7' : '1';
  if (before == NAV_DEGREE_SIGN || before == '\'') return '5';
  return '9';
}

// A hemisphere letter swaps with its opposite. A digit cycles within 0..top: up from top gives
// `'0'`, and down from `'0'`, or from a digit above top, gives top. Any other character, such as
// the sign, a blank or a point, is left as it is and nothing is marked dirty.
BOOLEAN bPositionStep(char* s, bool bLat, bool bUp) {
  WPT_EDIT& e = s_WptEdit;
  char& c = s[e.nPosition];
  // The first characters of the current language's N/S texts (latitude) or W/E texts (longitude)
  // are the two letters the step toggles between.
  const char a = (bLat ? Direction_N : Direction_W)[e.nLang][0];
  const char b = (bLat ? Direction_S : Direction_E)[e.nLang][0];
  if (c == a) {
    c = b;
  } else if (c == b) {
    c = a;
  } else if (bDigit(c)) {
    const char top = cTop(s, e.nPosition, bLat);
    if (bUp) {
      c = c >= top ? '0' : (char)(c + 1);
    } else {
      c = c == '0' || c > top ? top : (char)(c - 1);
    }
  } else {
    return TRUE;
  }
  e.bDirty = TRUE;
  (bLat ? e.bLatDirty : e.bLonDirty) = TRUE;
  return TRUE;
}

// TRUE when the longitude may be left: unchanged, or it reads as a value
// within 180 degrees either way; otherwise the error is shown.
bool bLongitudeOk(void) {
  WPT_EDIT& e = s_WptEdit;
  if (!e.bLonDirty) return true;
  double d = 0.0;
  // Only the longitude is parsed and range-checked when its row is left. An unchanged text is
  // accepted without parsing.
  if (U_NAV_bParsePosition(D_POSITION_LON, e.sLon, &d, e.ePosFormat, e.nLang) && d >= -180.0 && d <= 180.0) {
    return true;
  }
  T_NAV_vSetNavUIError(Invalid_Longitude);
  return false;
}

// Skips marks and blanks to the next digit. Past the last digit, a latitude moves to the Longitude
// row. A longitude must pass `bLongitudeOk` first; otherwise FALSE leaves the cursor where it was
// and the caller plays the failure click.
BOOLEAN bPositionRight(char* s, bool bLat) {
  WPT_EDIT& e = s_WptEdit;
  S32 i = e.nPosition + 1;
  while (s[i] != '\0' && !bDigit(s[i])) ++i;
  if (s[i] != '\0') {
    e.nPosition = i;
    return TRUE;
  }
  if (bLat) {
    vTo(WPT_EDIT_LON);
    return TRUE;
  }
  if (!bLongitudeOk()) return FALSE;
  vTo(WPT_EDIT_ICON);
  return TRUE;
}
// Walks back to the previous digit, or stops at position 0, which is the first character (the
// hemisphere letter for formatted text). From position 0 the row is left, and a longitude must
// pass its check first.
BOOLEAN bPositionLeft(char* s, bool bLat) {
  WPT_EDIT& e = s_WptEdit;
  if (e.nPosition == 0) {
    if (!bLat && !bLongitudeOk()) return FALSE;
    vTo(bLat ? WPT_EDIT_LAT : WPT_EDIT_LON);
    return TRUE;
  }
  S32 i = e.nPosition - 1;
  while (i > 0 && !bDigit(s[i])) --i;
  e.nPosition = i;
  return TRUE;
}

BOOLEAN bLatUp(void) { return bPositionStep(s_WptEdit.sLat, true, true); }
BOOLEAN bLatDown(void) { return bPositionStep(s_WptEdit.sLat, true, false); }
BOOLEAN bLatRight(void) { return bPositionRight(s_WptEdit.sLat, true); }
BOOLEAN bLatLeft(void) { return bPositionLeft(s_WptEdit.sLat, true); }
BOOLEAN bLonUp(void) { return bPositionStep(s_WptEdit.sLon, false, true); }
BOOLEAN bLonDown(void) { return bPositionStep(s_WptEdit.sLon, false, false); }
BOOLEAN bLonRight(void) { return bPositionRight(s_WptEdit.sLon, false); }
BOOLEAN bLonLeft(void) { return bPositionLeft(s_WptEdit.sLon, false); }

// ------------------------------------------------------------ icon and share
BOOLEAN bIconUp(void) {
  U8& i = s_WptEdit.Waypoint.u8Icon;
  // Up lowers the index: 0 wraps to 71, and 31 goes to 29. Down is the mirror: 71 or more wraps to
  // 0, and 29 goes to 31.
  i = i == 0 ? kIconLast : i == kIconNeverOffered + 1 ? kIconNeverOffered - 1 : (U8)(i - 1);
  s_WptEdit.bDirty = TRUE;
  return TRUE;
}
BOOLEAN bIconDown(void) {
  U8& i = s_WptEdit.Waypoint.u8Icon;
  i = i >= kIconLast ? 0 : i == kIconNeverOffered - 1 ? kIconNeverOffered + 1 : (U8)(i + 1);
  s_WptEdit.bDirty = TRUE;
  return TRUE;
}
BOOLEAN bToggleShare(void) {
  WPT_EDIT& e = s_WptEdit;
  // A waypoint in a shared route cannot change its share mark. The feedback message is sent
  // instead, and FALSE makes the caller play the failure click.
  const BOOLEAN bInShared = T_NAV_TWR_bIsWaypointInSharedRoute((U16)e.nIndex);
  if (bInShared) {
    T_GATEWAY_NAV_vSetGatewayFeedbackMsg(pcText(NAV_EDIT_txtWaypoint_in_shared_route, e.nLang));
    return FALSE;
  }
  e.Waypoint.vSetWpNotShared(!e.Waypoint.bWpNotShared());
  e.bDirty = TRUE;
  return TRUE;
}

// Saves the working copy: the position only when both texts read.
BOOLEAN bSave(void);

// ------------------------------------------------------------ the tables
constexpr WPT_EDIT_STATE N_ = WPT_EDIT_NONE, NM = WPT_EDIT_NAME, NV = WPT_EDIT_NAME_VALUE, LA = WPT_EDIT_LAT,
                         LAV = WPT_EDIT_LAT_VALUE, LO = WPT_EDIT_LON, LOV = WPT_EDIT_LON_VALUE, IC = WPT_EDIT_ICON,
                         ICV = WPT_EDIT_ICON_VALUE, SH = WPT_EDIT_SHARE, SHV = WPT_EDIT_SHARE_VALUE,
                         SV = WPT_EDIT_SAVE;

// Columns: up, right, down, left.
const STEP s_apAction[WPT_EDIT_STATE_COUNT][4] = {
    {},
    {},
    {&bNameUp, &bNameRight, &bNameDown, &bNameLeft},
    {},
    {&bLatUp, &bLatRight, &bLatDown, &bLatLeft},
    {},
    {&bLonUp, &bLonRight, &bLonDown, &bLonLeft},
    {},
    {&bIconUp, nullptr, &bIconDown, nullptr},
    {},
    {&bToggleShare, nullptr, &bToggleShare, nullptr},
    {nullptr, &bSave, nullptr, nullptr},
};

// The layout without the Share row.
const WPT_EDIT_STATE kNextWithoutShare[WPT_EDIT_STATE_COUNT][4] = {
    {N_, N_, N_, N_},    {NM, NV, LA, NM},    {N_, N_, N_, N_}, {NM, LAV, LO, NM},
    {N_, N_, N_, N_},    {LA, LOV, IC, LA},   {N_, N_, N_, N_}, {LO, ICV, SV, LO},
    {N_, SV, N_, IC},    {IC, SHV, SV, IC},   {N_, SV, N_, SH}, {IC, N_, SV, IC},
};
// The one writable next-state table.
WPT_EDIT_STATE s_aeNextState[WPT_EDIT_STATE_COUNT][4] = {
    {N_, N_, N_, N_},    {NM, NV, LA, NM},    {N_, N_, N_, N_}, {NM, LAV, LO, NM},
    {N_, N_, N_, N_},    {LA, LOV, IC, LA},   {N_, N_, N_, N_}, {LO, ICV, SV, LO},
    {N_, SV, N_, IC},    {IC, SHV, SV, IC},   {N_, SV, N_, SH}, {IC, N_, SV, IC},
};

// Overwrites one row of the writable next-state table. Both callers hold `RES_NAV_EDIT`.
void vRow(WPT_EDIT_STATE eRow, WPT_EDIT_STATE up, WPT_EDIT_STATE right, WPT_EDIT_STATE down,
          WPT_EDIT_STATE left) {
  WPT_EDIT_STATE* r = s_aeNextState[eRow];
  r[0] = up, r[1] = right, r[2] = down, r[3] = left;
}

// A failed fetch counts as no unit link, the same as a stored FALSE.
bool bLinkFound(void) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SNLF"), &b) && b;
}

// The table as the waypoint being edited and the unit link want it.
void vPatchForWaypoint(void) {
  WPT_EDIT_STATE(*t)[4] = s_aeNextState;
  const bool bLink = bLinkFound();
  if (!bNoPosition()) {
    t[WPT_EDIT_NAME][2] = WPT_EDIT_LAT;
    if (bLink) {
      t[WPT_EDIT_SAVE][0] = t[WPT_EDIT_SAVE][3] = WPT_EDIT_SHARE;
      t[WPT_EDIT_SHARE][0] = t[WPT_EDIT_SHARE][3] = WPT_EDIT_ICON;
    } else {
      t[WPT_EDIT_SAVE][0] = t[WPT_EDIT_SAVE][3] = WPT_EDIT_ICON;
    }
    return;
  }
  if (bLink) {
    t[WPT_EDIT_NAME][2] = WPT_EDIT_SHARE;
    t[WPT_EDIT_SHARE][0] = t[WPT_EDIT_SHARE][3] = WPT_EDIT_NAME;
  } else {
    t[WPT_EDIT_NAME][2] = WPT_EDIT_SAVE;
    t[WPT_EDIT_SAVE][0] = t[WPT_EDIT_SAVE][3] = WPT_EDIT_NAME;
  }
}

// ------------------------------------------------------------ saving and cancelling
BOOLEAN bSave(void) {
  // Copies taken first. The index, the callback and the original waypoint stay available for the
  // log and the callback, whatever `NAV_EDIT_vResetState` does to the shared record.
  const WPT_EDIT e = s_WptEdit;
  WAYPOINT w = e.Waypoint;
  if (e.bLatDirty || e.bLonDirty) {
    POSITION p{0.0, 0.0};
    // Both texts must parse before either coordinate changes. Then only the edited one is
    // replaced, and only if the metre conversion is usable. The datum step reverses the
    // WGS84-to-datum conversion done at setup.
    if (U_NAV_bParsePosition(D_POSITION_LAT, e.sLat, &p.lat, e.ePosFormat, e.nLang) &&
        U_NAV_bParsePosition(D_POSITION_LON, e.sLon, &p.lon, e.ePosFormat, e.nLang)) {
      U32 datum = 0;
      if (H_DATABASE_bFetchU32(FCID("SDTM"), &datum) && datum < NO_MORE_DATUMS)
        Datum_2_WGS84((DATUM_PLANE)datum, p.lat, p.lon, &p.lat, &p.lon);
      POINT pt{0, 0};
      if (NV_bUsable(nv_DegrToMeter(&p, &pt))) {
        if (e.bLatDirty) w.pt.y = pt.y;
        if (e.bLonDirty) w.pt.x = pt.x;
      }
    } else {
      log_me("NAV EDIT: waypoint position text unreadable, position kept");
    }
  }
  (void)U_CONJUNX_u16SendWayPointEdit((U16)e.nIndex, &w);
  T_NAV_vSaveWaypoint((U16)e.nIndex, &w, FALSE, FALSE);
  (void)U_CONJUNX_u16SendStorageUpdate();
  NAV_EDIT_vResetState();
  log_me("NAV EDIT: waypoint %04x saved as \"%.11s\", y %d (was %d)", (unsigned)e.nIndex, w.sName, (int)w.pt.y,
         (int)e.Waypoint.pt.y);
  if (e.pSave != nullptr) e.pSave(e.nIndex);
  return TRUE;
}

// ------------------------------------------------------------ drawing
constexpr S32 kNameY = 351, kLatY = 306, kLonY = 261, kIconY = 216, kShareY = 171, kSaveY = 126;

// A waypoint in a shared route always reads "Yes", whatever its own not-shared flag says.
bool bShowsNo(void) {
  const WPT_EDIT& e = s_WptEdit;
  const BOOLEAN bInShared = T_NAV_TWR_bIsWaypointInSharedRoute((U16)e.nIndex);
  return !bInShared && e.Waypoint.bWpNotShared();
}

// The label is highlighted while its row has focus. In the value state, a filled box and the
// editable text with its cursor replace the plain value. `bBox` draws the outline; the caller
// passes false for position rows of a waypoint without a position.
void vTextRow(BITMAP* pBitmap, DB_TEXT_RECORD pLabel, WPT_EDIT_STATE eRow, const char* pcValue, S32 y, bool bBox) {
  const WPT_EDIT& e = s_WptEdit;
  vDrawLabel(pBitmap, pLabel, e.nLang, y, e.eState == eRow);
  const bool bEditing = e.eState == eRow + 1;
  if (bEditing) G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{352, y - 4}, 232, 25, 3);
  if (bBox) G_BOX_vDrawRounded(pBitmap, col(130), POINT{352, y - 5}, 232, 27, 3);
  if (bEditing) {
    vDrawEditText(pBitmap, pcValue, 360, y, e.nPosition);
    return;
  }
  POINT at{360, y};
  G_STRING_vPut(pBitmap, col(131), &at, pFont16(), pcValue);
}

// Icon indices at or past `NAV_ICONS_LARGE`, or a null table entry, draw only the label and boxes.
void vIconRow(BITMAP* pBitmap) {
  const WPT_EDIT& e = s_WptEdit;
  vDrawLabel(pBitmap, Icon, e.nLang, kIconY, e.eState == WPT_EDIT_ICON);
  if (e.eState == WPT_EDIT_ICON_VALUE) G_BOX_vDrawRoundedFilled(pBitmap, col(100), POINT{353, 212}, 34, 34, 3);
  if (!bNoPosition()) G_BOX_vDrawRounded(pBitmap, col(130), POINT{352, 211}, 36, 36, 3);
  const ICON* pIcon = e.Waypoint.u8Icon < NAV_ICONS_LARGE ? g_NAV_Icons_Large[e.Waypoint.u8Icon] : nullptr;
  if (pIcon == nullptr) return;
  // Centres the icon in a 35-pixel square: (175 - 5·w)/10 is (35 - w)/2 truncated. Example: width
  // 24 gives 55/10 = 5.
  G_ICON_vPut(pBitmap, pIcon,
              POINT{(PIXEL)(353 + (175 - 5 * pIcon->nWidth) / 10), (PIXEL)(212 + (175 - 5 * pIcon->nHeight) / 10)});
}

void vShareRow(BITMAP* pBitmap) {
  const WPT_EDIT& e = s_WptEdit;
  vDrawLabel(pBitmap, Shared, e.nLang, kShareY, e.eState == WPT_EDIT_SHARE);
  // The box is 8 pixels wider than the wider of the Save and No texts.
  const U32 w = std::max(G_STRING_u32GetWidth(pFont16(), pcText(SaveText, e.nLang)),
                         G_STRING_u32GetWidth(pFont16(), pcText(No, e.nLang))) +
                8;
  if (e.eState == WPT_EDIT_SHARE_VALUE) G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{352, 167}, w, 25, 3);
  G_BOX_vDrawRounded(pBitmap, col(130), POINT{352, 166}, w, 27, 3);
  POINT at{356, kShareY};
  G_STRING_vPut(pBitmap, col(131), &at, pFont16(), pcText(bShowsNo() ? No : Yes, e.nLang));
}

void vInfoBox(BITMAP* pBitmap) {
  const WPT_EDIT& e = s_WptEdit;
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{210, 24}, 380, 76, 5);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{211, 25}, 378, 74, 3);
  vDrawCreatedLine(pBitmap, e.nLang, e.Waypoint.u32DateTime, 226, 38);
  // The depth line is drawn only for a nonzero depth. The stored value is divided by 100, so 1250
  // shows as 12.5 in the current depth unit, and a null unit string is left out.
  if (e.Waypoint.u16Depth == 0) return;
  char acDepth[INFO_STRING_SIZE] = "";
  const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
  T_INFO_vFormatDepth(e.Waypoint.u16Depth / 100.0, unit, acDepth, FALSE);
  const char* pcUnit = H_DATABASE_pcUnitsString(unit, e.nLang);
  char acLine[64];
  snprintf(acLine, sizeof acLine, "%s: %s%s", pcText(Depth, e.nLang), acDepth, pcUnit != nullptr ? pcUnit : "");
  POINT at{226, 68};
  G_STRING_vPut(pBitmap, col(131), &at, pFont16(), acLine);
}

}  // namespace

namespace navedit {

// The Share row is drawn only while the link flag is set, the same test `vPatchForWaypoint` uses
// for the table.
void vEditWaypointRender(BITMAP* pBitmap) {
  const WPT_EDIT& e = s_WptEdit;
  vDrawEditBox(pBitmap, s_pNavEditTitle, e.nLang, 23, 394, 96, 320);
  vTextRow(pBitmap, NAV_EDIT_txtName, WPT_EDIT_NAME, e.Waypoint.sName, kNameY, true);
  vTextRow(pBitmap, Latitude, WPT_EDIT_LAT, e.sLat, kLatY, !bNoPosition());
  vTextRow(pBitmap, Longitude, WPT_EDIT_LON, e.sLon, kLonY, !bNoPosition());
  vIconRow(pBitmap);
  if (bLinkFound()) vShareRow(pBitmap);
  vDrawSave(pBitmap, e.nLang, kSaveY, e.eState == WPT_EDIT_SAVE);
  vInfoBox(pBitmap);
}

BOOLEAN bEditWaypointKeys(MSG_KEY_CHANGE* pMsg) {
  WPT_EDIT& e = s_WptEdit;
  // Exit on a focused row closes the dialog. With changes, it hands off to the confirmation, whose
  // answers are `T_NAV_vEWSave` and `T_NAV_vEWCancel`. Exit in a value state returns to its row:
  // the name is trimmed first, and a longitude that fails its check keeps editing with the failure
  // click.
  if (pMsg->key == KEY_MASK_EXIT) {
    switch (e.eState) {
      case WPT_EDIT_NAME:
      case WPT_EDIT_LAT:
      case WPT_EDIT_LON:
      case WPT_EDIT_ICON:
      case WPT_EDIT_SHARE:
      case WPT_EDIT_SAVE:
        if (e.bDirty) {
          T_NAV_CONF_vSetup(pcText(NAV_EDIT_txtSave_Changes, e.nLang), &T_NAV_vEWSave, &T_NAV_vEWCancel);
          vClick(true);
        } else {
          NAV_EDIT_vResetState();
          if (e.pCancel != nullptr) e.pCancel(e.nIndex);
          vClick(true);
        }
        return TRUE;
      case WPT_EDIT_NAME_VALUE:
        vTrimName();
        vTo(WPT_EDIT_NAME);
        vClick(true);
        return TRUE;
      case WPT_EDIT_LAT_VALUE:
      case WPT_EDIT_ICON_VALUE:
      case WPT_EDIT_SHARE_VALUE:
        vTo((WPT_EDIT_STATE)(e.eState - 1));
        vClick(true);
        return TRUE;
      case WPT_EDIT_LON_VALUE:
        if (!bLongitudeOk()) {
          vClick(false);
          return TRUE;
        }
        vTo(WPT_EDIT_LON);
        vClick(true);
        return TRUE;
      default:
        return bCloseOnExit(pMsg) ? TRUE : FALSE;
    }
  }
  if (pMsg->key != KEY_MASK_CURSOR) return FALSE;
  // The table is patched before each lookup, so a change of waypoint status or link flag takes
  // effect on the next key.
  vPatchForWaypoint();
  int column = -1;
  switch (pMsg->cursor) {
    case CURSOR_NORTH: column = 0; break;
    case CURSOR_EAST: column = 1; break;
    case CURSOR_SOUTH: column = 2; break;
    case CURSOR_WEST: column = 3; break;
    // Other cursor values are consumed without any effect.
    default: return TRUE;
  }
  // Guards both tables against a state outside their rows.
  if (e.eState >= WPT_EDIT_STATE_COUNT) return TRUE;
  if (const STEP step = s_apAction[e.eState][column]) {
    const BOOLEAN bOk = step();
    if (!bOk) {
      vClick(false);
    } else if (pMsg->count <= 1) {
      vClick(true);
    }
    return TRUE;
  }
  const WPT_EDIT_STATE next = s_aeNextState[e.eState][column];
  // `WPT_EDIT_NONE` means that direction does not move from this state. The key is still consumed.
  if (next != WPT_EDIT_NONE) {
    vTo(next);
    vClick(true);
  }
  return TRUE;
}

void vSnapshotWaypoint(NAV_EDIT_SNAPSHOT* pSnap) {
  const WPT_EDIT& e = s_WptEdit;
  pSnap->eFocus = e.eState;
  pSnap->nCharPosition = e.nPosition;
  pSnap->waypoint = e.Waypoint;
  // `snprintf` cuts the copies to the snapshot's sizes and always terminates them.
  snprintf(pSnap->sLat, sizeof pSnap->sLat, "%s", e.sLat);
  snprintf(pSnap->sLon, sizeof pSnap->sLon, "%s", e.sLon);
}

}  // namespace navedit

// Holds `RES_NAV_EDIT` for the whole setup and `RES_NAV_DATA` only around the copy from the store.
// The record is reset first, so a missing waypoint leaves a zeroed working copy, and all dirty
// flags start false.
void T_NAV_EDIT_vEditWaypointSetup(U32 nIndex, void (*pSave)(U32), void (*pCancel)(U32), DB_TEXT_RECORD pTitle) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  WPT_EDIT& e = s_WptEdit;
  e = WPT_EDIT{};
  e.eState = WPT_EDIT_NAME;
  e.nIndex = nIndex;
  U32 u = 0;
  // A missing or out-of-range stored format falls back to `F_DD_MM_MMM`.
  e.ePosFormat = H_DATABASE_bFetchU32(FCID("SIPF"), &u) && u >= F_DD_DDDDD && u <= F_DD_MM_SS ? (NAV_FORMAT_ENUM)u
                                                                                              : F_DD_MM_MMM;
  e.nLang = u32Language();
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  if (const WAYPOINT* w = T_NAV_TWR_pGetWaypoint((U16)nIndex)) e.Waypoint = *w;
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
  // Caps the name at 11 characters. The name steps rely on this terminator.
  e.Waypoint.sName[kNameLast + 1] = '\0';
  POSITION p{0.0, 0.0};
  (void)nv_MeterToDegr(&e.Waypoint.pt, &p);
  U32 datum = 0;
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &datum) && datum < NO_MORE_DATUMS)
    WGS84_2_Datum(p.lat, p.lon, &p.lat, &p.lon, (DATUM_PLANE)datum);
  U_NAV_vFormatPosition(D_POSITION_LAT, p.lat, e.sLat, e.ePosFormat, e.nLang, IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, p.lon, e.sLon, e.ePosFormat, e.nLang, IPS_SPACE);
  e.pSave = pSave;
  e.pCancel = pCancel;
  vOpen(NAV_EDIT_WAYPOINT, pTitle);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}

// Puts the Share row between Icon and Save: Icon-down and Icon-value-right lead to Share, and Save
// up/left lead back to it.
void NAV_EDIT_vUpdateWyptStateTable(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  vRow(WPT_EDIT_ICON, WPT_EDIT_LON, WPT_EDIT_ICON_VALUE, WPT_EDIT_SHARE, WPT_EDIT_LON);
  vRow(WPT_EDIT_ICON_VALUE, WPT_EDIT_NONE, WPT_EDIT_SHARE, WPT_EDIT_NONE, WPT_EDIT_ICON);
  vRow(WPT_EDIT_SAVE, WPT_EDIT_SHARE, WPT_EDIT_NONE, WPT_EDIT_SAVE, WPT_EDIT_SHARE);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}

// Restores only the Icon, Icon value and Save rows from `kNextWithoutShare`.
void NAV_EDIT_vResetWyptStateTable(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  for (WPT_EDIT_STATE r : {WPT_EDIT_ICON, WPT_EDIT_ICON_VALUE, WPT_EDIT_SAVE})
    memcpy(s_aeNextState[r], kNextWithoutShare[r], sizeof s_aeNextState[r]);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}

U32 T_NAV_EDIT_u32WyptNextState(U32 u32State, U32 u32Column) {
  // Out-of-range arguments return `WPT_EDIT_NONE` without taking the lock.
  if (u32State >= WPT_EDIT_STATE_COUNT || u32Column >= 4) return WPT_EDIT_NONE;
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  const U32 n = s_aeNextState[u32State][u32Column];
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  return n;
}

// The confirmation's answers run on the navigation task outside the
// dialog's lock: they take it, as the view task may be drawing the record.
void T_NAV_vEWSave(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  // The answer can arrive after the dialog has closed or switched, so it saves only while the
  // waypoint dialog is still open.
  const bool bOpen = s_eNavEditState == NAV_EDIT_WAYPOINT;
  if (bOpen) (void)bSave();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  vClick(true);
}

void T_NAV_vEWCancel(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  const bool bOpen = s_eNavEditState == NAV_EDIT_WAYPOINT;
  // The callback and index are read under the lock before the reset, and the callback runs only
  // after the lock is released.
  void (*pCancel)(U32) = s_WptEdit.pCancel;
  const U32 id = s_WptEdit.nIndex;
  if (bOpen) NAV_EDIT_vResetState();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  if (bOpen && pCancel != nullptr) pCancel(id);
  vClick(true);
}
