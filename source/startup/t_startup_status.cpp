// The system status page (see t_startup_status.h). The keys are handled on
// the start-up task; the page is drawn on the view task from the database.
// Logical y grows upward.
#include "source/startup/t_startup_status.h"

#include <stdio.h>
#include <string.h>

#include <atomic>

#include "source/common/view_types.h"
#include "data/fonts.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/core/version.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/netif/netif.h"
#include "source/startup/startup_upcalls.h"
#include "source/startup/t_startup.h"
#include "source/startup/t_startup_edit.h"
#include "source/ui/t_keyboard.h"

namespace {

// The views the view key cycles through, in order; numSequence indexes this array and CVEW
// receives the chosen entry.
const LAYER_ID layerSequence[3] = {DIAGNOSTIC_SELF_TEST, DIAGNOSTIC_ACCESSORY_CATALOG, DIAGNOSTIC_GPS_CARTOGRAPHY};
int numSequence = 0;
BOOLEAN viewKeyDown = FALSE;
// How many presses of STARTUP_STATUS_ACCESS_CODE have matched so far, 0 to 5; VIEW, EXIT and MENU
// reset it.
U32 u32SuperUserCount = 0;

// Pause on the start-up task between switching super-user and sounding its confirming tone.
constexpr U32 CONFIRM_DELAY_MS = 500;

void vClick(BOOLEAN bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// TRUE only when the IPFI fetch succeeds and marks the value valid; the value itself is not looked
// at.
BOOLEAN bPositionFixKnown(void) {
  U32 fix = 0;
  BOOLEAN bValid = FALSE;
  return (H_DATABASE_bFetchU32(FCID("IPFI"), &fix, &bValid) && bValid) ? TRUE : FALSE;
}

// Steps the diagnostic view forward (+1) or back (-1); the position view
// only while a position fix is known.
void vStep(int direction) {
  // Adding 3 keeps the left side non-negative for a step back, since % of a negative number is
  // negative in C++: from 0, (0 + 3 - 1) % 3 is 2.
  numSequence = (numSequence + 3 + direction) % 3;
  // Only one entry is conditional, so one more step in the same direction always lands on a view
  // that can be shown: forward from 1 goes to 2 and then to 0, back from 0 goes to 2 and then to
  // 1.
  if (layerSequence[numSequence] == DIAGNOSTIC_GPS_CARTOGRAPHY && !bPositionFixKnown()) {
    numSequence = (numSequence + 3 + direction) % 3;
  }
  (void)H_DATABASE_bUpdateValueU32(FCID("CVEW"), (U32)layerSequence[numSequence], P_NORMAL);
  log_me("STARTUP: status page view %d", (int)layerSequence[numSequence]);
  vClick(TRUE);
}

// The first five presses must follow STARTUP_STATUS_ACCESS_CODE; a wrong one resets the count to 0
// without counting itself, so WEST, EAST, WEST, WEST leaves 0, not 1. Every code press gets the
// bad click, so progress is not signalled. Once at 5, NORTH turns super-user on and SOUTH turns it
// off, and the count stays at 5, so further NORTH or SOUTH presses switch again until another key
// resets it.
void vSuperUser(CURSOR_POSITION direction) {
  if (u32SuperUserCount < 5) {
    u32SuperUserCount = direction == STARTUP_STATUS_ACCESS_CODE[u32SuperUserCount] ? u32SuperUserCount + 1 : 0;
    vClick(FALSE);
    return;
  }
  if (direction != STARTUP_STATUS_SUPER_USER_ON && direction != STARTUP_STATUS_SUPER_USER_OFF) {
    u32SuperUserCount = 0;
    vClick(FALSE);
    return;
  }
  const BOOLEAN bOn = direction == STARTUP_STATUS_SUPER_USER_ON ? TRUE : FALSE;
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SMSU"), bOn, P_NORMAL);
  (void)L_SEMA_Signal(SEMA_NVRAM_UPDATE);
  log_me("STARTUP: super-user %s", bOn ? "on" : "off");
  // The sleep holds the start-up task, and so its key handling, for the delay; then the large tone
  // confirms on and the small one off.
  L_CLOCK_Sleep(CONFIRM_DELAY_MS);
  (void)L_SEMA_Signal(bOn ? SEMA_FISH_ALARM_LARGE : SEMA_FISH_ALARM_SMALL);
}

// ------------------------------------------------------------ drawing

COLOR colour(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }

void vText(BITMAP* b, U32 c, const FONT_DEF* f, S32 x, S32 y, const char* text) {
  POINT at = {(PIXEL)x, (PIXEL)y};
  G_STRING_vPut(b, colour(c), &at, f, text);
}

S32 s32Width(const FONT_DEF* f, const char* text) { return (S32)G_STRING_u32GetWidth(f, text); }

// Centred over the span [x, x + width).
void vCentred(BITMAP* b, U32 c, const FONT_DEF* f, S32 x, S32 width, S32 y, const char* text) {
  // With a width of 384, a 100-pixel text starts at x + 142.
  vText(b, c, f, x + (width - s32Width(f, text)) / 2, y, text);
}

void vBox(BITMAP* b, S32 x, S32 y, U32 width, U32 height) {
  G_BOX_vDrawRoundedFilled(b, colour(196), POINT{(PIXEL)x, (PIXEL)y}, width, height, 6);
}

// A value in the big font with its unit in the small one on the value's
// baseline, together centred in the 48-pixel box at (x, y).
void vValueWithUnit(BITMAP* b, S32 x, S32 width, S32 y, const char* value, const char* unit) {
  const FONT_DEF* big = f25x44_font_def_ptr;
  const FONT_DEF* small = std_11x14_font_def_ptr.load();
  // The value and unit are centred as one run: a 100-pixel value with a 20-pixel unit in 384
  // pixels starts 132 pixels in, with the unit right after it.
  const S32 total = s32Width(big, value) + s32Width(small, unit);
  // The figures' ink is the core of the font, from the baseline up.
  const S32 baseline = y + (48 - (S32)G_FONTS_u32GetCoreHeight(big)) / 2;
  const S32 left = x + (width - total) / 2;
  vText(b, 199, big, left, baseline, value);
  vText(b, 199, small, left + s32Width(big, value), baseline, unit);
}

BOOLEAN bFetchSet(FOURCHARID key, U32* pValue) {
  // A fetched 0xFFFFFFFF counts as not set, the same as a failed fetch.
  return (H_DATABASE_bFetchU32(key, pValue) && *pValue != 0xFFFFFFFFu) ? TRUE : FALSE;
}

}  // namespace

// The handler checks each message's state, since a KEY_CHANGE registration delivers releases as
// well as presses.
void T_STARTUP_STATUS_vRegisterKeys(void) {
  (void)U_KEYBOARD_bRegisterKeys(M_STARTUP, 0xFBFE, KEY_CHANGE, FALSE, FALSE, CURSOR_4, REGISTER_SYSTEM_STATUS);
}

void T_STARTUP_STATUS_vEnter(void) {
  // Each entry starts on the first view, matching the CVEW write below, with no code presses
  // counted.
  numSequence = 0;
  viewKeyDown = FALSE;
  u32SuperUserCount = 0;
  T_STARTUP_STATUS_vRegisterKeys();
  (void)H_DATABASE_bUpdateValueU32(FCID("CVEW"), (U32)DIAGNOSTIC_SELF_TEST, P_NORMAL);
}

void T_STARTUP_STATUS_vHandleKey(const MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr) return;
  const BOOLEAN bDown = pKey->state == KEY_DOWN ? TRUE : FALSE;
  switch (pKey->key) {
    case KEY_MASK_VIEW:
      u32SuperUserCount = 0;
      if (bDown) {
        viewKeyDown = TRUE;
        vStep(+1);
      } else {
        viewKeyDown = FALSE;
      }
      break;
    case KEY_MASK_EXIT:
      u32SuperUserCount = 0;
      if (bDown) vStep(-1);
      viewKeyDown = FALSE;
      break;
    case KEY_MASK_MENU:
      u32SuperUserCount = 0;
      if (bDown && !T_STARTUP_EDIT_bActive()) {
        // The editor takes the keys of the page while it is open; its own
        // click answers the press.
        (void)U_KEYBOARD_bUnregisterKeys(M_STARTUP, 0xFFFE);
        T_STARTUP_EDIT_vIPAddressSetup();
      }
      break;
    // Cursor keys act on presses only and do not reset the code count, which is what lets the code
    // be entered.
    case KEY_MASK_CURSOR:
      if (bDown) {
        vSuperUser(pKey->cursor);
        viewKeyDown = FALSE;
      }
      break;
    default:
      // Any other key press gets the bad click and changes nothing.
      if (bDown) vClick(FALSE);
      break;
  }
}

void T_STARTUP_vDrawSelfTestView(BITMAP* b, const WINDOW_SPECIFICATION*) {
  if (b == nullptr) return;
  const FONT_DEF* label = std_16x17_font_def_ptr.load();
  const FONT_DEF* small = std_11x14_font_def_ptr.load();
  const FONT_DEF* mid = f18x32_font_def_ptr;
  const FONT_DEF* big = f25x44_font_def_ptr;
  // With the bitmap or any font missing, nothing at all is drawn.
  if (label == nullptr || small == nullptr || mid == nullptr || big == nullptr) return;
  const S32 H = (S32)G_FONTS_u32GetHeight(label);
  const S32 L = (S32)G_FONTS_u32GetHeight(small);
  const S32 top = b->s32ClipTop + 1;  // 600 on the unit's screen

  // Background, title bar and frame.
  G_BMP_vSet(b, colour(196));
  G_BOX_vDrawFilled(b, colour(199), POINT{0, (PIXEL)(top - 43)}, 800, 43);
  vCentred(b, 196, label, 0, 800, top - 43 + 8, "SYSTEM STATUS");
  // The frame runs from y 105 up to 52 below the top; with y growing upward, each row is a value
  // box with its label just above it, and the next row starts above that label, so the address row
  // is the lowest and the self test the highest.
  const S32 frameTop = top - 52;
  G_BOX_vDrawRounded(b, colour(198), POINT{0, 105}, 800, (U32)(frameTop - 105), 6);
  G_BOX_vDrawRoundedFilled(b, colour(197), POINT{1, 106}, 798, (U32)(frameTop - 107), 6);

  // Address row.
  char address[IPA_TEXT] = "-----";
  // A dynamic address is read from the interface and stays "-----" if that read fails; a fixed one
  // is formatted from SIPA.
  if (T_ETHERNET_bIsDynamic()) {
    char current[IPA_TEXT];
    if (T_ETHERNET_vGetIPAddress(current)) snprintf(address, sizeof address, "%s", current);
  } else {
    T_STARTUP_EDIT_vFormatAddress(FCID("SIPA"), address);
  }
  char mac[18];
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  vBox(b, 6, 108, 384, 48);
  vBox(b, 410, 108, 384, 48);
  vCentred(b, 199, mid, 6, 384, 116, address);
  vCentred(b, 199, mid, 410, 384, 116, mac);
  S32 labelY = 160;
  vCentred(b, 199, label, 6, 384, labelY, "IP ADDRESS");
  vCentred(b, 199, label, 410, 384, labelY, "MAC ADDRESS");

  // Supply voltage and operating time.
  S32 boxY = labelY + H - 6;
  vBox(b, 7, boxY, 384, 48);
  vBox(b, 410, boxY, 384, 48);
  F32 volts = 0.0f;
  char text[64];
  if (H_DATABASE_bFetchFloat(FCID("IVLT"), &volts)) {
    snprintf(text, sizeof text, "%4.1f", (double)volts);
  } else {
    snprintf(text, sizeof text, "--.-");
  }
  vValueWithUnit(b, 7, 384, boxY, text, "V");
  U32 age = 0;
  // SAGE is divided by 3600 for the hours shown, and a failed fetch counts as 0: 7200 shows as "
  // 2", since %4d pads to four places.
  if (!H_DATABASE_bFetchU32(FCID("SAGE"), &age)) age = 0;
  snprintf(text, sizeof text, "%4d", (int)(age / 3600));
  vValueWithUnit(b, 410, 384, boxY, text, "hrs");
  labelY = boxY + 52;
  vCentred(b, 199, label, 0, 400, labelY, "VOLTAGE");
  vCentred(b, 199, label, 400, 400, labelY, "TOTAL TIME");

  // Software version.
  boxY = labelY + H - 6;
  vBox(b, 6, boxY, 788, 48);
  const VERSION_INFO* version = VERSION_pversion_infoGetCurrentVersion();
  vValueWithUnit(b, 0, 800, boxY, version != nullptr ? version->version : "-----", "");
  labelY = boxY + 48;
  vCentred(b, 199, label, 0, 800, labelY, "SOFTWARE VERSION");

  // Serial numbers.
  boxY = labelY + H - 6;
  vBox(b, 6, boxY, 384, 48);
  vBox(b, 410, boxY, 384, 48);
  U32 d = 0, i = 0, n = 0;
  char unit[40] = "-----", board[40] = "-----";
  // The unit number is built only when SEDU is set; an unset SEIU or SENU counts as 0. With d 12,
  // i 3 and n 45 it reads 12030045.
  if (bFetchSet(FCID("SEDU"), &d)) {
    if (!bFetchSet(FCID("SEIU"), &i)) i = 0;
    if (!bFetchSet(FCID("SENU"), &n)) n = 0;
    snprintf(unit, sizeof unit, "%d%02d%04d", (int)d, (int)i, (int)n);
  }
  if (bFetchSet(FCID("SEDB"), &d)) {
    if (!bFetchSet(FCID("SEIB"), &i)) i = 0;
    if (!bFetchSet(FCID("SETB"), &n)) n = 0;
    // The board number puts the parts in another order: i 3, d 12 and n 45 give 03000120045.
    snprintf(board, sizeof board, "%02d%05d%04d", (int)i, (int)d, (int)n);
  }
  vText(b, 199, mid, (384 - s32Width(mid, unit)) / 2, boxY + 10, unit);
  vText(b, 199, mid, 394 + (384 - s32Width(mid, board)) / 2, boxY + 10, board);
  labelY = boxY + 52;
  vCentred(b, 199, label, 6, 384, labelY, "S/N");
  vCentred(b, 199, label, 410, 384, labelY, "PCB S/N");

  // Self test.
  const S32 areaBottom = labelY + L;
  const S32 areaTop = frameTop - (H + 12 + L);
  // The self-test box fills the gap between the serial-number labels and the self-test texts, and
  // is skipped when there is no gap.
  if (areaTop > areaBottom) vBox(b, 6, areaBottom, 788, (U32)(areaTop - areaBottom));
  const S32 titleY = frameTop - H;
  vCentred(b, 199, label, 0, 800, titleY, "Self Test");
  vCentred(b, 199, small, 0, 800, titleY - L - 12, "PASSED");
}
