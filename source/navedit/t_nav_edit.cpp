// The frame of the navigation edit dialogs: which dialog is open, opening
// and closing, the render and key dispatchers, and the drawing and text
// helpers the dialogs (and the overlays, the info window and the name
// editors) share.
#include "source/navedit/t_nav_edit.h"

#include <stdio.h>
#include <string.h>

#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_line.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navcalc/u_nav.h"
#include "source/navedit/t_nav_edit_priv.h"
#include "source/ui/t_info.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_menu_controls.h"

// There is one entry per language so pcText can pick by language, and all entries hold the same
// string. Its order is the cycle a name position steps through: after '+' comes 'A'.
const char* const NAV_EDIT_txtAlphabet[NUMBER_OF_LANGUAGES] = {
#define NAV_EDIT_ALPHABET_EN "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -/+"
    NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN,
    NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN,
    NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN,
    NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN,
    NAV_EDIT_ALPHABET_EN, NAV_EDIT_ALPHABET_EN,
#undef NAV_EDIT_ALPHABET_EN
};

namespace {
NAV_LOCAL_TEXT(Created, "Created");
NAV_LOCAL_TEXT(Save, "Save");
}  // namespace

namespace navedit {

// The open dialog, or NAV_EDIT_NONE when none is open; the render and key dispatchers and the
// snapshot read it under RES_NAV_EDIT.
NAV_EDIT_STATE s_eNavEditState = NAV_EDIT_NONE;
DB_TEXT_RECORD s_pNavEditTitle = nullptr;
BOOLEAN s_bLakeListMode = FALSE;
U16 s_au16SortedIndexes[NAV_EDIT_LIST_CAPACITY];
U32 s_aRerservedBuffer2[2 * NAV_EDIT_LIST_CAPACITY + 1];

// NAV_EDIT_vResetState releases exactly what is registered here: every key but the cursor, the
// cursor keys with repeat, and the draw layer. The state is set before the layer is registered, so
// a draw on the layer dispatches to this dialog.
void vOpen(NAV_EDIT_STATE eState, DB_TEXT_RECORD pTitle, DRAW_FUNCTION* pfnDraw) {
  s_pNavEditTitle = pTitle;
  s_eNavEditState = eState;
  (void)U_KEYBOARD_bRegisterKeys(M_NAV, NAV_EDIT_KEYS_NOT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                 REGISTER_DIALOG_BOX);
  (void)U_KEYBOARD_bRegisterKeys(M_NAV, NAV_EDIT_KEYS_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  (void)U_VIEW_bRegisterLayer(pfnDraw, NAV_EDIT_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  log_me("NAV EDIT: dialog %u open", (unsigned)eState);
}

void vClick(bool bGood) { (void)L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Acts only on the exit key: it closes the dialog with a good click and returns true, so the
// caller counts the key as used. Any other key returns false with nothing changed.
bool bCloseOnExit(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg->key != KEY_MASK_EXIT) return false;
  NAV_EDIT_vResetState();
  vClick(true);
  return true;
}

// Without a confirmation text, pYes runs at once with no click. Otherwise the question opens in
// the current language with pYes and pNo as its answers, and only then clicks.
void vConfirmOrSelect(DB_TEXT_RECORD pConfirmation, MENU_ACTION_FUNC pYes, MENU_ACTION_FUNC pNo) {
  if (pConfirmation == nullptr) {
    pYes();
    return;
  }
  T_NAV_CONF_vSetup(pcText(pConfirmation, u32Language()), pYes, pNo);
  vClick(true);
}

NAV_LOCAL_TEXT(NAV_EDIT_txtName, "Name");
NAV_LOCAL_TEXT(NAV_EDIT_txtSave_Changes, "Save Changes?");

void vMoveClick(const MSG_KEY_CHANGE* pMsg) {
  // Clicks only for a count of 0 or 1, so a key whose message count has risen past 1 moves
  // silently.
  if (pMsg->count <= 1) vClick(true);
}

// Moves up one row unless already at nLowest, scrolling the top with it: position 5, top 5 becomes
// 4 and 4. Returns false with nothing changed at nLowest.
bool bListUp(S32* pnPosition, S32* pnTop, S32 nLowest) {
  if (*pnPosition <= nLowest) return false;
  --*pnPosition;
  if (*pnPosition < *pnTop) *pnTop = *pnPosition;
  return true;
}

// Stops at the last row and on an empty list. Scrolls one row when the position passes the last
// visible row: with 6 rows, top 0, position 5 becomes 6 and top becomes 1.
bool bListDown(S32* pnPosition, S32* pnTop, S32 nCount, S32 nRows) {
  if (*pnPosition + 1 >= nCount) return false;
  ++*pnPosition;
  if (*pnPosition > *pnTop + nRows - 1) ++*pnTop;
  return true;
}

// A move clicks good, once per press; a blocked move clicks bad.
void vListMoveClick(const MSG_KEY_CHANGE* pMsg, bool bMoved) {
  if (bMoved) vMoveClick(pMsg);
  else vClick(false);
}

COLOR col(U32 u32Entry) { return gCOLOR_pcolColorTable[u32Entry]; }
const FONT_DEF* pFont16(void) { return std_16x17_font_def_ptr.load(); }
const FONT_DEF* pFont11(void) { return std_11x14_font_def_ptr.load(); }

// An out-of-range language falls back to 0, so indexing a table of NUMBER_OF_LANGUAGES entries
// with it stays in range.
U32 u32Language(void) {
  const int n = nCurrentLanguage();
  return n >= 0 && n < NUMBER_OF_LANGUAGES ? (U32)n : 0;
}

// Never returns null: a language past the table or a missing entry falls back to entry 0, and a
// missing entry 0 or a null record gives an empty string.
const char* pcText(DB_TEXT_RECORD pText, U32 nLang) {
  if (pText == nullptr) return "";
  const char* s = pText[nLang < NUMBER_OF_LANGUAGES ? nLang : 0];
  if (s == nullptr) s = pText[0];
  return s != nullptr ? s : "";
}

U32 u32PositionFormat(void) {
  U32 u = F_DD_MM_MMM;
  // A failed fetch of SIPF leaves the default, whatever the fetch wrote into u.
  if (!H_DATABASE_bFetchU32(FCID("SIPF"), &u)) u = F_DD_MM_MMM;
  return u;
}

// Draws the backdrop, the title box, two outlines one pixel apart and a fill two pixels in. With
// hFrame 100, the outlines are 100 and 98 high and the fill is 96 high, starting at yFrame + 2.
void vDrawEditBox(BITMAP* pBitmap, DB_TEXT_RECORD pTitle, U32 nLang, S32 y, S32 h, S32 yFrame, S32 hFrame) {
  G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{209, y}, 382, (U32)h, 6);
  T_NAV_vDrawTitleBox(pBitmap, pTitle, nLang);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{210, yFrame}, 380, (U32)hFrame, 5);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{211, yFrame + 1}, 378, (U32)(hFrame - 2), 3);
  G_BOX_vDrawRoundedFilled(pBitmap, col(129), POINT{212, yFrame + 2}, 376, (U32)(hFrame - 4), 3);
}

void vDrawLabel(BITMAP* pBitmap, DB_TEXT_RECORD pText, U32 nLang, S32 y, bool bFocus) {
  const char* s = pcText(pText, nLang);
  const U32 w = G_STRING_u32GetWidth(pFont16(), s);
  // The focus box is sized from the text width: it starts at x 215, is w + 9 wide, and surrounds
  // text placed at x 220.
  if (bFocus) {
    G_BOX_vDrawRounded(pBitmap, col(130), POINT{215, y - 5}, w + 9, 27, 3);
    G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{216, y - 4}, w + 7, 25, 3);
  }
  POINT at{220, y};
  G_STRING_vPut(pBitmap, col(131), &at, pFont16(), s);
}

void vDrawSave(BITMAP* pBitmap, U32 nLang, S32 y, bool bFocus) {
  const char* s = pcText(Save, nLang);
  const U32 w = G_STRING_u32GetWidth(pFont16(), s);
  // The fill goes before the outline so the outline stays on top; only a focused button gets the
  // fill and the arrow to the right of its text.
  if (bFocus) G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{215, y - 4}, w + 18, 25, 3);
  G_BOX_vDrawRounded(pBitmap, col(130), POINT{215, y - 5}, w + 20, 27, 3);
  POINT at{220, y};
  G_STRING_vPut(pBitmap, col(131), &at, pFont16(), s);
  if (bFocus) U_MENU_vDrawArrowRight(pBitmap, POINT{(PIXEL)(w + 221), y}, 17, col(131));
}

// Draws one character at a time so the character at nPosition gets a cursor box as wide as its
// glyph plus 5, with 3 pixels added on either side of the glyph. A position outside the text draws
// no box.
void vDrawEditText(BITMAP* pBitmap, const char* pcText, S32 x, S32 y, S32 nPosition) {
  POINT at{x, y};
  for (S32 i = 0; pcText[i] != '\0'; ++i) {
    const char c[2] = {pcText[i], '\0'};
    if (i == nPosition) {
      const U32 g = G_STRING_u32GetWidth(pFont16(), c);
      G_BOX_vDraw(pBitmap, col(130), POINT{at.x, y - 3}, g + 5, 23);
      at.x += 3;
      G_STRING_vPut(pBitmap, col(131), &at, pFont16(), c);
      at.x += 3;
      continue;
    }
    G_STRING_vPut(pBitmap, col(131), &at, pFont16(), c);
  }
}

void vDrawCreatedLine(BITMAP* pBitmap, U32 nLang, U32 u32DateTime, S32 x, S32 y) {
  char acTime[INFO_STRING_SIZE] = "", acDate[INFO_STRING_SIZE] = "";
  char acLine[40];
  T_INFO_vFormatTime(u32DateTime, TRUE, TRUE, acTime, acDate, nullptr);
  // snprintf keeps acLine terminated, cutting a longer text at 39 characters.
  snprintf(acLine, sizeof acLine, "%s: %s ", pcText(Created, nLang), acTime);
  // If the line and the date together are wider than 348 pixels, the time is formatted again with
  // the first flag FALSE, and the trailing space is dropped.
  if (G_STRING_u32GetWidth(pFont16(), acLine) + G_STRING_u32GetWidth(pFont16(), acDate) > 348) {
    T_INFO_vFormatTime(u32DateTime, FALSE, TRUE, acTime, acDate, nullptr);
    snprintf(acLine, sizeof acLine, "%s: %s", pcText(Created, nLang), acTime);
  }
  POINT at{x, y};
  G_STRING_vPut(pBitmap, col(131), &at, pFont16(), acLine);
  // The date is right-aligned to end at x 574.
  POINT date{(PIXEL)(574 - (S32)G_STRING_u32GetWidth(pFont16(), acDate)), y};
  G_STRING_vPut(pBitmap, col(131), &date, pFont16(), acDate);
}

}  // namespace navedit

using namespace navedit;

NAV_EDIT_STATE T_NAV_EDIT_eState(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  const NAV_EDIT_STATE e = s_eNavEditState;
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  return e;
}

void NAV_EDIT_vResetState(void) {
  // Returns early when no dialog is open, so the keys and layer are released only once and a
  // second close does nothing.
  if (s_eNavEditState == NAV_EDIT_NONE) return;
  s_eNavEditState = NAV_EDIT_NONE;
  // Exactly the registrations the opening made: every key but the cursor,
  // and the cursor. (Releasing 0xFFFE would leave POWER with this task.)
  (void)U_KEYBOARD_bUnregisterKeys(M_NAV, NAV_EDIT_KEYS_NOT_CURSOR);
  (void)U_KEYBOARD_bUnregisterKeys(M_NAV, NAV_EDIT_KEYS_CURSOR);
  (void)U_VIEW_bUnRegisterLayer(NAV_EDIT_LAYER);
  log_me("NAV EDIT: dialog closed");
}

// Closing the dialog and writing SNWS happen under one hold of RES_NAV_EDIT.
void NAV_EDIT_vReset(U32 u32Priority) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  NAV_EDIT_vResetState();
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SNWS"), 0, u32Priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}

void T_NAV_EDIT_vRender(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  if (pBitmap == nullptr) return;
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  // Runs on the view task, and the lock keeps the state and the dialog records from changing
  // mid-draw. The three track states share one renderer, and a state with no case draws nothing.
  switch (s_eNavEditState) {
    case NAV_EDIT_SELECT_TRACK: vSelectTrackRender(pBitmap); break;
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
    case NAV_EDIT_TRACK:
    case NAV_EDIT_TRACK_DEFAULT: vTrackRender(pBitmap); break;
    case NAV_EDIT_SELECT_WAYPOINT: vSelectWaypointRender(pBitmap); break;
    case NAV_EDIT_WAYPOINT: vEditWaypointRender(pBitmap); break;
    case NAV_EDIT_SHARE_WAYPOINTS: vShareWaypointsRender(pBitmap); break;
    case NAV_EDIT_SELECT_ROUTE: vSelectRouteRender(pBitmap); break;
    case NAV_EDIT_ROUTE_INFO: vRouteInfoRender(pBitmap); break;
    case NAV_EDIT_ROUTE: vEditRouteRender(pBitmap); break;
    case NAV_EDIT_SHARE_ROUTES: vShareRoutesRender(pBitmap); break;
    case NAV_EDIT_AIS_CPA_LIMIT: vAisLimitsRender(pBitmap); break;
    case NAV_EDIT_SELECT_TWR_POINT: vSelectTWRPointRender(pBitmap); break;
    default: break;
  }
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}

BOOLEAN NAV_EDIT_bHandleKeys(MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return FALSE;
  // The test hook is tried before the lock is taken, and a key it takes goes no further.
  if (bOpenByTestHook(pMsg)) return TRUE;
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  BOOLEAN bDone = FALSE;
  // Copied before dispatch because a handler may close or change the dialog; the log names the
  // dialog that took the key.
  const NAV_EDIT_STATE eState = s_eNavEditState;
  switch (eState) {
    case NAV_EDIT_SELECT_TRACK: bDone = bSelectTrackKeys(pMsg); break;
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
    case NAV_EDIT_TRACK:
    case NAV_EDIT_TRACK_DEFAULT: bDone = bTrackKeys(pMsg); break;
    case NAV_EDIT_SELECT_WAYPOINT: bDone = bSelectWaypointKeys(pMsg); break;
    case NAV_EDIT_WAYPOINT: bDone = bEditWaypointKeys(pMsg); break;
    case NAV_EDIT_SHARE_WAYPOINTS: bDone = bShareWaypointsKeys(pMsg); break;
    case NAV_EDIT_SELECT_ROUTE: bDone = bSelectRouteKeys(pMsg); break;
    case NAV_EDIT_ROUTE_INFO: bDone = bRouteInfoKeys(pMsg); break;
    case NAV_EDIT_ROUTE: bDone = bEditRouteKeys(pMsg); break;
    case NAV_EDIT_SHARE_ROUTES: bDone = bShareRoutesKeys(pMsg); break;
    case NAV_EDIT_AIS_CPA_LIMIT: bDone = bAisLimitsKeys(pMsg); break;
    case NAV_AIS_LIST: bDone = bAisListKeys(pMsg); break;
    case NAV_EDIT_SELECT_TWR_POINT: bDone = bSelectTwrPointKeys(pMsg); break;
    default: break;
  }
  if (bDone) {
    // Traced after the key has acted, so that whoever drives the dialog
    // knows the next picture shows it.
    if (pMsg->state == KEY_DOWN) log_me("NAV EDIT: dialog %u took key 0x%04X", (unsigned)eState, (unsigned)pMsg->key);
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
  }
  // The handler may have closed the dialog: read the state again.
  const U32 kViewKeys = KEY_MASK_GOTO | KEY_MASK_INFO | KEY_MASK_MARK | KEY_MASK_ZOOM_IN | KEY_MASK_ZOOM_OUT;
  // While a dialog is still open, a key made only of view keys is swallowed with a bad click.
  // ZOOM_IN alone is held here, but ZOOM_IN with any other key bit is passed on.
  if (s_eNavEditState != NAV_EDIT_NONE && (pMsg->key & kViewKeys) != 0 && (pMsg->key & ~kViewKeys) == 0) {
    vClick(false);
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return TRUE;
  }
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  return FALSE;
}

void T_NAV_vSWCancel(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  NAV_EDIT_vResetState();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  vClick(true);
}

// ------------------------------------------------------------ drawing helpers
void T_NAV_vDrawTitleBoxString(BITMAP* pBitmap, const char* pcTitle) {
  // For a bitmap of width B, a text at least B - 38 wide drops to the smaller font and is drawn 2
  // pixels lower.
  if (pBitmap == nullptr || pcTitle == nullptr) return;
  const S32 B = pBitmap->pixels_wide;
  const FONT_DEF* pFont = pFont16();
  S32 W = (S32)G_STRING_u32GetWidth(pFont, pcTitle);
  S32 textY = 426;
  if (W >= B - 38) {
    pFont = pFont11();
    W = (S32)G_STRING_u32GetWidth(pFont, pcTitle);
    textY = 428;
  }
  // The box is 384 wide, widened to W + 39 once W passes 344, and centred: B 800 and W 400 give a
  // box 439 wide at x 180. A text too wide even so makes the box fill the bitmap, or overhang both
  // sides equally on a bitmap under 384.
  S32 x = 0, w = 384;
  if (W + 38 < B) {
    if (W > 344) w = W + 39;
    x = (B - w) / 2;
  } else if (B >= 384) {
    w = B;
  } else {
    x = (B - 384) / 2;
  }
  G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{x, 410}, (U32)w, 50, 6);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{x + 1, 411}, (U32)(w - 2), 48, 5);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{x + 2, 412}, (U32)(w - 4), 46, 3);
  POINT text{(B - W) / 2, textY};
  G_STRING_vPut(pBitmap, col(131), &text, pFont, pcTitle);
}

void T_NAV_vDrawTitleBox(BITMAP* pBitmap, DB_TEXT_RECORD pTitle, U32 u32Language) {
  if (pTitle == nullptr) return;
  T_NAV_vDrawTitleBoxString(pBitmap, pcText(pTitle, u32Language));
}

void T_NAV_vDrawScrollTab(BITMAP* pBitmap, POINT anchor, BOOLEAN bUp, BOOLEAN bDown) {
  if (pBitmap == nullptr || (!bUp && !bDown)) return;
  const S32 x = anchor.x, y = anchor.y;
  auto line = [&](U32 c, S32 x0, S32 y0, S32 x1, S32 y1) { G_LINE_vDraw(pBitmap, col(c), POINT{x0, y0}, POINT{x1, y1}); };
  // The outer outline, open at the top where the tab meets the frame.
  line(128, x - 70, y + 2, x - 70, y - 12);
  line(128, x - 69, y - 13, x - 68, y - 13);
  line(128, x - 67, y - 14, x - 2, y - 14);
  line(128, x - 1, y - 13, x, y - 13);
  line(128, x + 1, y - 12, x + 1, y + 2);
  // The inner outline.
  line(131, x - 69, y + 2, x - 69, y - 12);
  line(131, x - 68, y + 2, x - 68, y - 12);
  line(131, x - 67, y - 13, x - 2, y - 13);
  line(131, x - 67, y - 12, x - 2, y - 12);
  line(131, x - 1, y + 2, x - 1, y - 12);
  line(131, x, y + 2, x, y - 12);
  line(131, x - 67, y - 11, x - 67, y - 11);
  line(131, x - 2, y - 11, x - 2, y - 11);
  // The fill covers the inside, then one line in the fill colour closes the row between the two
  // inner corner dots.
  G_BOX_vDrawFilled(pBitmap, col(129), POINT{x - 67, y - 10}, 66, 11);
  line(129, x - 66, y - 11, x - 3, y - 11);
  // Each arrow has 8 rows, 30 pixels wide and narrowing by 4 per row to 2. The up arrow sits on
  // the left, drawn from y - 9 downward; the down arrow sits on the right, drawn from y - 2
  // upward.
  for (S32 l = x - 65, r = x - 36, yy = y - 9; bUp && l <= r; l += 2, r -= 2, ++yy) line(130, l, yy, r, yy);
  for (S32 l = x - 33, r = x - 4, yy = y - 2; bDown && l <= r; l += 2, r -= 2, --yy) line(130, l, yy, r, yy);
}

void T_NAV_vDrawMoreDownTab(BITMAP* pBitmap, POINT anchor, BOOLEAN bUp, BOOLEAN bDown) {
  // Unlike the scroll tab, this frame is drawn even when there is no arrow.
  if (pBitmap == nullptr) return;
  const S32 x = anchor.x, y = anchor.y;
  G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{x - 1, y - 1}, 61, 17, 3);
  G_LINE_vDraw(pBitmap, col(128), POINT{x + 59, y + 14}, POINT{x + 59, y + 14});
  G_BOX_vDrawRoundedFilled(pBitmap, col(131), POINT{x, y}, 59, 19, 3);
  G_BOX_vDrawRoundedFilled(pBitmap, col(129), POINT{x + 2, y + 2}, 55, 15, 2);
  // Each arrow has six rows, 23 pixels wide and narrowing by 4 to 3: up on the left, down on the
  // right.
  for (S32 i = 0; i < 6; ++i) {
    if (bUp) G_LINE_vDraw(pBitmap, col(130), POINT{x + 5 + 2 * i, y + 5 + i}, POINT{x + 27 - 2 * i, y + 5 + i});
    if (bDown) G_LINE_vDraw(pBitmap, col(130), POINT{x + 31 + 2 * i, y + 10 - i}, POINT{x + 53 - 2 * i, y + 10 - i});
  }
}

void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pBitmap, COLOR colour, POINT anchor, const FONT_DEF* pFont,
                                      const char* sName) {
  if (pBitmap == nullptr || pFont == nullptr || sName == nullptr) return;
  G_STRING_vPut(pBitmap, colour, &anchor, pFont, sName);
}

U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const char* sName) {
  if (pFont == nullptr || sName == nullptr) return 0;
  return G_STRING_u32GetWidth(pFont, sName);
}

// ------------------------------------------------------------ text helpers
namespace {
const char* pcAlphabet(U32 nLang) { return pcText(NAV_EDIT_txtAlphabet, nLang); }
}  // namespace

// Steps forward, wrapping from the last character to the first: 'Z' gives 'a' and '+' gives 'A'. A
// character outside the alphabet, or '\0', which strchr would match at the terminator, also gives
// the first; an empty alphabet returns cThis.
char T_NAV_cNextCharInAlphabet(U32 nLang, char cThis) {
  const char* a = pcAlphabet(nLang);
  const size_t n = strlen(a);
  if (n == 0) return cThis;
  const char* at = cThis != '\0' ? strchr(a, cThis) : nullptr;
  if (at == nullptr || at[1] == '\0') return a[0];
  return at[1];
}

char T_NAV_cPrevCharInAlphabet(U32 nLang, char cThis) {
  const char* a = pcAlphabet(nLang);
  const size_t n = strlen(a);
  if (n == 0) return cThis;
  const char* at = cThis != '\0' ? strchr(a, cThis) : nullptr;
  // The backward mirror: 'A', or a character not in the alphabet, gives the last character, '+'.
  if (at == nullptr || at == a) return a[n - 1];
  return at[-1];
}

// Folds only ASCII A to Z, compares as unsigned, and returns just -1, 0 or 1. "ab" against "ABC"
// gives -1 because the terminator sorts first.
int T_NAV_EDIT_nStrcmpIgnoreCase(const char* pA, const char* pB) {
  const unsigned char* a = (const unsigned char*)pA;
  const unsigned char* b = (const unsigned char*)pB;
  for (;; ++a, ++b) {
    unsigned ca = *a, cb = *b;
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb) return ca > cb ? 1 : -1;
    if (ca == '\0') return 0;
  }
}

// Zero-initialised, so parts not filled stay empty. The select, track, AIS and route parts are
// always filled; the waypoint, share and route-editing parts are filled only in their own state,
// all under one hold of RES_NAV_EDIT.
NAV_EDIT_SNAPSHOT T_NAV_EDIT_Snapshot(void) {
  NAV_EDIT_SNAPSHOT s{};
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  s.eState = s_eNavEditState;
  s.bLakeListMode = s_bLakeListMode;
  vSnapshotSelect(&s);
  vSnapshotTrack(&s);
  vSnapshotAis(&s);
  if (s.eState == NAV_EDIT_WAYPOINT) vSnapshotWaypoint(&s);
  if (s.eState == NAV_EDIT_SHARE_WAYPOINTS) vSnapshotShareWaypoints(&s);
  vSnapshotRoute(&s);
  if (s.eState == NAV_EDIT_ROUTE) vSnapshotRouteEdit(&s);
  if (s.eState == NAV_EDIT_SHARE_ROUTES) vSnapshotShareRoutes(&s);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  return s;
}
