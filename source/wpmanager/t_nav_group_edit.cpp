// The generic edit window of the manager's dialogs: a table of fields, one
// draw operation, one key handler and one stepping rule. Text is entered
// with the cursor key: left and right move along the characters, up and
// down step the character under the cursor through the candidate set its
// mask letter names. Windows, tables and buffers are statics of the
// dialogs; nothing here allocates.
#include <stdio.h>
#include <string.h>

#include "source/navedit/t_nav_edit.h"
#include "source/common/language.h"
#include "data/nav_icons.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/g_line.h"
#include "source/graphics/u_fonts.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/t_info.h"
#include "source/ui/ui_upcalls.h"
#include "source/wpmanager/t_nav_group_priv.h"

// Only while this flag is set does the Mark key save and close the window; it is cleared only once
// that save succeeds.
BOOLEAN s_bMarkFlag = FALSE;
// Changed only by a value step while s_SearchbyFlag is 4, and kept within 0..8: an up step lowers
// it and a down step raises it.
S16 s_s16SearchByIconCategorySelection = 0;
S32 s_SearchbyFlag = 0;
// On Exit, only the first of these flags found set is cleared, checked in the order group,
// waypoint, route; a group or waypoint flag also writes its count below back to the database.
BOOLEAN s_bNewGroupCreated = FALSE, s_bNewWaypointCreated = FALSE, s_bNewRouteCreated = FALSE;
S32 s_s32OldGroupCount2Name = 0, s_s32OldWaypointCount2Name = 0;

namespace {

NAV_LOCAL_TEXT(Save_Changes, "Save Changes?");
NAV_LOCAL_TEXT(Yes, "Yes");
NAV_LOCAL_TEXT(No, "No");
NAV_LOCAL_TEXT(Color_By_Depth, "Color By Depth");
NAV_LOCAL_TEXT(Created, "Created");
NAV_LOCAL_TEXT(Delete_Default_Group, "The default group will be deleted and reset to Home.");

// Candidate sets for the character masks; a step wraps around inside its set. This set starts with
// a space, so a digit position can also be left blank.
const char* const kDigits00 = " 0123456789";
const char* const kDigits01 = "01";
const char* const kDigits03 = "0123";
const char* const kDigits05 = "012345";
const char* const kDigits07 = "01234567";
const char* const kDigits09 = "0123456789";
const char* const kNS = "NS";
const char* const kEW = "EW";

void vGood(void) { NG_vClick(TRUE); }
void vBad(void) { NG_vClick(FALSE); }

// Static, disabled and inactive rows can never take the cursor, whether on opening or when moving
// between rows.
bool bSelectable(const EDIT_FIELD& f) { return f.type != EDIT_TYPE_STATIC && !f.bDisabled && !f.bInactive; }

// A field's highlight is -1 when the cursor is elsewhere, 0 on its name, and k >= 1 on character
// or value k-1. The current field is the first entry with highlight >= 0, scanning up to the entry
// whose name is null; with none it returns nullptr and leaves *pnIndex unchanged.
EDIT_FIELD* pCurrent(POPUP_EDIT_WINDOW* w, int* pnIndex) {
  for (int i = 0; w->pEditFields != nullptr && w->pEditFields[i].name != nullptr; ++i) {
    if (w->pEditFields[i].highlight >= 0) {
      *pnIndex = i;
      return &w->pEditFields[i];
    }
  }
  return nullptr;
}

// Commit: the dialog's validation under mutex 9; FALSE refuses.
bool bCommit(POPUP_EDIT_WINDOW* w) {
  // With no validation callback every commit is accepted.
  if (w->pUpdateDataFunc == nullptr) return true;
  NG_LOCK lock;
  return w->pUpdateDataFunc(w) != FALSE;
}

// Moves to the nearest selectable field above (d = -1) or below (d = +1).
bool bMoveField(POPUP_EDIT_WINDOW* w, int from, int d) {
  // The scan stops at index -1 or at the table's terminator. On success the old field's highlight
  // becomes -1 and the new one lands on its name (0); on failure nothing changes.
  for (int i = from + d; i >= 0 && w->pEditFields[i].name != nullptr; i += d) {
    if (!bSelectable(w->pEditFields[i])) continue;
    w->pEditFields[from].highlight = -1;
    w->pEditFields[i].highlight = 0;
    return true;
  }
  return false;
}

// The destroy callback runs under the lock before the window is marked inactive, so the window is
// still active while it runs.
void vClose(POPUP_EDIT_WINDOW* w) {
  if (w->parent.pDestoryFunc != nullptr) {
    NG_LOCK lock;
    w->parent.pDestoryFunc(&w->parent);
  }
  w->parent.bActive = FALSE;
}

// When validation refuses, *pbSaved stays false and the window stays open. Without a save callback
// the window closes with no validation at all.
void vSaveAndClose(POPUP_EDIT_WINDOW* w, bool* pbSaved) {
  *pbSaved = false;
  if (w->pSaveFunc != nullptr) {
    if (!bCommit(w)) return vBad();
    NG_LOCK lock;
    w->pSaveFunc(w->pData, w->u32Index);
  }
  vClose(w);
  *pbSaved = true;
  vGood();
}

void vStep(POPUP_EDIT_WINDOW* w, EDIT_FIELD* f, bool bForward) {
  // Callers reach this only with highlight >= 1, so pos is the 0-based character under the cursor.
  const int pos = f->highlight - 1;
  if (f->value_string == nullptr || f->candidate_mask == nullptr) return vBad();
  // The mask letter for this position is used; if the mask's terminator sits at pos, its first
  // letter is used instead.
  const U8 mask = (U8)(f->candidate_mask[pos] != '\0' ? f->candidate_mask[pos] : f->candidate_mask[0]);
  f->value_string[pos] = (char)T_NAV_GROUP_cEditWindowStepValue(f, (U8)f->value_string[pos], mask, bForward);
  w->bDirty = TRUE;
  // The hook runs after every step, once the new value is in place and the window is marked dirty.
  if (f->pHookDataFunc != nullptr) f->pHookDataFunc(w);
  if (s_SearchbyFlag == 4) {
    if (bForward && s_s16SearchByIconCategorySelection > 0) --s_s16SearchByIconCategorySelection;
    if (!bForward && s_s16SearchByIconCategorySelection < 8) ++s_s16SearchByIconCategorySelection;
  }
  vGood();
}

// On the Save row, right saves and closes instead of moving. Otherwise the scan starts at p =
// highlight, the position just after the cursor, because highlight is 1-based.
void vRight(POPUP_EDIT_WINDOW* w, EDIT_FIELD* f, int index) {
  if (f->type == EDIT_TYPE_SAVE) {
    bool saved = false;
    return vSaveAndClose(w, &saved);
  }
  const char* mask = f->candidate_mask != nullptr ? f->candidate_mask : "";
  const size_t nMask = strlen(mask);
  for (int p = f->highlight; p < (int)f->string_len; ++p) {
    // Positions past the end of the mask repeat its last letter, and an empty mask counts as a
    // space. An empty mask therefore skips every position and goes straight to commit.
    const char letter = (size_t)p < nMask ? mask[p] : (nMask > 0 ? mask[nMask - 1] : ' ');
    // Positions whose mask letter is a space are fixed separators the cursor jumps over. For
    // example, with a space at index 2, highlight 2 moves to 4.
    if (letter == ' ') continue;
    // A 'C' position at the end of the text grows the text by one space and a new terminator. The
    // buffer therefore needs string_len+1 bytes.
    if (letter == 'C' && f->value_string != nullptr && f->value_string[p] == '\0') {
      f->value_string[p] = ' ';
      f->value_string[p + 1] = '\0';
    }
    f->highlight = (S16)(p + 1);
    return vGood();
  }
  // Past the last position: commit, then the next field.
  if (!bCommit(w)) return vBad();
  f->highlight = 0;
  if (bMoveField(w, index, +1)) return vGood();
  vBad();
}

void vLeft(POPUP_EDIT_WINDOW* w, EDIT_FIELD* f, int index) {
  // On the name, left moves to the nearest selectable row above.
  if (f->highlight == 0) {
    if (bMoveField(w, index, -1)) vGood();
    else vBad();
    return vBad();
  }
  // Leaving the first character returns to the name, but only after validation accepts.
  if (f->highlight == 1) {
    if (!bCommit(w)) return vBad();
    f->highlight = 0;
    return vGood();
  }
  const char* mask = f->candidate_mask != nullptr ? f->candidate_mask : "";
  // The scan starts at highlight-2, the character before the cursor, and skips space positions
  // inside the mask's length. For example, highlight 4 with a space at index 2 lands on highlight
  // 2.
  for (int p = f->highlight - 2; p >= 0; --p) {
    if ((size_t)p < strlen(mask) && mask[p] == ' ') continue;
    f->highlight = (S16)(p + 1);
    return vGood();
  }
  // If only separators lie before the cursor, it moves to the first character with a bad click.
  f->highlight = 1;
  vBad();
}

// The numbers passed as colours throughout are indices into the colour table, not colour values.
COLOR C(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }
POINT P(S32 x, S32 y) { return POINT{(PIXEL)x, (PIXEL)y}; }

// A two-pixel frame drawn twice, then a fill inset by 2 on each side. Boxes too small to hold the
// inset are skipped.
void vPanel(BITMAP* b, S32 x, S32 y, S32 w, S32 h, U32 frame, U32 fill) {
  if (w <= 4 || h <= 4) return;
  G_BOX_vDrawRounded(b, C(frame), P(x, y), (U32)w, (U32)h, 3);
  G_BOX_vDrawRounded(b, C(frame), P(x + 1, y + 1), (U32)(w - 2), (U32)(h - 2), 3);
  G_BOX_vDrawRoundedFilled(b, C(fill), P(x + 2, y + 2), (U32)(w - 4), (U32)(h - 4), 3);
}

void vFieldBox(BITMAP* b, S32 x, S32 y, S32 w, S32 h, U32 frame, U32 fill) {
  if (w <= 2 || h <= 2) return;
  G_BOX_vDrawRounded(b, C(frame), P(x, y), (U32)w, (U32)h, 3);
  G_BOX_vDrawRoundedFilled(b, C(fill), P(x + 1, y + 1), (U32)(w - 2), (U32)(h - 2), 3);
}

void vText(BITMAP* b, U32 colour, S32 x, S32 y, const FONT_DEF* f, const char* t) {
  POINT at = P(x, y);
  G_STRING_vPut(b, C(colour), &at, f, t);
}

// The icon is centred in a side×side square: for example side 20 and a 16-pixel icon place it 2
// pixels in.
void vIconCentred(BITMAP* b, const ICON* icon, S32 x, S32 y, S32 side) {
  if (icon == nullptr) return;
  G_ICON_vPut(b, icon, P(x + (side - (S32)G_ICON_u32GetWidth(icon)) / 2, y + (side - (S32)G_ICON_u32GetHeight(icon)) / 2));
}

void vValue(BITMAP* b, const FONT_DEF* f, const POPUP_EDIT_WINDOW* w, const EDIT_FIELD& fld, S32 yb, S32 yt, S32 h) {
  const int lang = nCurrentLanguage();
  const S32 X = w->parent.ptAnchor.x, W = w->parent.nWidth;
  // The value column starts at pct percent of the width, with 0 meaning 40. For example, W=480
  // gives x = X+192 and wide = 480*60/100-12 = 276. A value of -1 right-aligns icon and list
  // values.
  const S32 pct = fld.left_part_percent == 0 ? 40 : fld.left_part_percent;
  S32 x = X + W * pct / 100;
  const bool bIn = fld.highlight >= 1;
  // A disabled field not being edited gets the dimmer frame 33.
  const U32 frame = bIn ? 130 : (fld.bDisabled ? 33 : 130);
  const U32 fill = bIn ? 35 : 129;
  const S32 wide = W * (100 - pct) / 100 - 12;
  // Every type except character text keeps its value in byte 0 of value_string.
  const U8 v = fld.value_string != nullptr ? (U8)fld.value_string[0] : 0;
  const S32 sq = h + 6;
  switch (fld.type) {
    case EDIT_TYPE_CHAR: {
      vFieldBox(b, x, yb, wide, h + 6, frame, fill);
      S32 cx = x + 6;
      // Drawing stops at the terminator or at string_len. The character under the cursor, index
      // highlight-1, gets its own box and 6 extra pixels, 3 before the glyph and 3 after it.
      for (int i = 0; fld.value_string != nullptr && i < (int)fld.string_len && fld.value_string[i] != '\0'; ++i) {
        const U8 ch = (U8)fld.value_string[i];
        const S32 cw = (S32)G_FONTS_u32GetWidth(f, ch);
        const char one[2] = {(char)ch, '\0'};
        if (i == fld.highlight - 1) {
          G_BOX_vDrawRounded(b, C(130), P(cx, yt - 6), (U32)(cw + 3), (U32)h, 2);
          G_BOX_vDrawRoundedFilled(b, C(35), P(cx + 1, yt - 5), (U32)(cw + 1), (U32)(h - 2), 2);
          vText(b, 131, cx + 3, yt, f, one);
          cx += cw + 6;
        } else {
          vText(b, 131, cx, yt, f, one);
          cx += cw;
        }
      }
      break;
    }
    case EDIT_TYPE_YESNO:
    case EDIT_TYPE_STATIC: {
      // The box is as wide as the longer of Yes and No plus 12, so it does not resize when
      // toggled. Any nonzero value shows Yes.
      const S32 wy = (S32)G_STRING_u32GetWidth(f, Yes[lang]), wn = (S32)G_STRING_u32GetWidth(f, No[lang]);
      const S32 bw = (wy > wn ? wy : wn) + 12;
      const bool bStatic = fld.type == EDIT_TYPE_STATIC;
      vFieldBox(b, x, yb, bw, h + 6, frame, bStatic ? 129 : fill);
      const char* t = v != 0 ? Yes[lang] : No[lang];
      vText(b, bStatic || fld.bDisabled ? 33 : 32, x + (bw - (S32)G_STRING_u32GetWidth(f, t)) / 2, yb + 9, f, t);
      break;
    }
    case EDIT_TYPE_ICON:
      vFieldBox(b, x, yb, sq, sq, frame, fill);
      // A value outside the large-icon table leaves the box empty.
      if (v < NAV_ICONS_LARGE) vIconCentred(b, g_NAV_Icons_Large[v], x, yb, sq);
      break;
    case EDIT_TYPE_ICON_ARRAY:
    case EDIT_TYPE_ICON_VAR: {
      // Right-aligned: the square ends 18-h+sq = 24 pixels before the window's right edge.
      if (fld.left_part_percent == -1) x = X + W - 18 - h;
      vFieldBox(b, x, yb, sq, sq, frame, fill);
      if (fld.pDisplayList == nullptr || v >= fld.nDisplayList) break;
      if (fld.type == EDIT_TYPE_ICON_ARRAY) {
        // An icon array holds U16 ids into the large-icon table, while the variable kind holds
        // ICON pointers directly. In both, a value at or past nDisplayList leaves the box empty.
        const U16 icon = static_cast<const U16*>(fld.pDisplayList)[v];
        if (icon < NAV_ICONS_LARGE) vIconCentred(b, g_NAV_Icons_Large[icon], x, yb, sq);
      } else {
        vIconCentred(b, static_cast<const ICON* const*>(fld.pDisplayList)[v], x, yb, sq);
      }
      break;
    }
    case EDIT_TYPE_STRING_LIST: {
      // Unlike the icon kinds, no box at all is drawn when the list is missing or the value is out
      // of range, because the box width comes from the text.
      if (fld.pDisplayList == nullptr || v >= fld.nDisplayList) break;
      const char* t = static_cast<const DB_TEXT_RECORD*>(fld.pDisplayList)[v][lang];
      const S32 bw = (S32)G_STRING_u32GetWidth(f, t) + 12;
      if (fld.left_part_percent == -1) x = X + W - 12 - bw;
      vFieldBox(b, x, yb, bw, h + 6, frame, fill);
      vText(b, 32, x + 6, yb + 9, f, t);
      break;
    }
    case EDIT_TYPE_COLOR:
    case EDIT_TYPE_STERNIXCOLOR: {
      vFieldBox(b, x, yb, wide, h + 6, frame, fill);
      G_BOX_vDraw(b, C(130), P(x + 4, yb + 4), (U32)(wide - 8), (U32)(h - 2));
      // A plain colour uses table entries 148..163, matching the 0x0F wrap in the step rule.
      const COLOR c = fld.type == EDIT_TYPE_COLOR ? C(148 + (v & 0x0F)) : COLOR_vGetKeelarColorDef(v);
      G_BOX_vDrawFilled(b, c, P(x + 5, yb + 5), (U32)(wide - 10), (U32)(h - 4));
      break;
    }
    case EDIT_TYPE_STERNIXSTYLE:
    case EDIT_TYPE_TRACKSTYLE: {
      vFieldBox(b, x, yb, wide, h + 6, frame, fill);
      // x2 works out to x+wide-5, so the sample line ends 5 pixels inside the box, as x1 does at
      // the start.
      const S32 my = yb + (h + 6) / 2, x1 = x + 5, x2 = x - 17 + W * (100 - pct) / 100;
      const bool bSternix = fld.type == EDIT_TYPE_STERNIXSTYLE;
      // Track style 4 shows text. Style 0 is dots of 3×3 every 13 pixels, 1 is dashes of 4 pixels
      // every 8, 2 is a single line and 3 a double line. The other style has only 0 (single) and 1
      // (double).
      if (!bSternix && v == 4) {
        vText(b, 131, x + 5, yb + 9, f, Color_By_Depth[lang]);
      } else if (!bSternix && v == 0) {
        for (S32 px = x1; px + 3 <= x2; px += 13) G_BOX_vDrawFilled(b, C(0), P(px, my - 1), 3, 3);
      } else if (!bSternix && v == 1) {
        for (S32 px = x1; px < x2; px += 8) G_LINE_vDraw(b, C(0), P(px, my), P(px + 4 < x2 ? px + 4 : x2, my));
      } else if ((bSternix && v <= 1) || (!bSternix && (v == 2 || v == 3))) {
        const bool bThick = bSternix ? v == 1 : v == 3;
        G_LINE_vDraw(b, C(0), P(x1, my), P(x2, my));
        if (bThick) G_LINE_vDraw(b, C(0), P(x1, my + 1), P(x2, my + 1));
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

// The mask picks the rule. List kinds wrap over nDisplayList, treated as 1 when it is 0 so the
// result is always 0; for example, with n=3, old 0 and a backward step, (0+3-1)%3 = 2. Yes/No
// toggles whatever the direction, icons wrap over 0..71, colours over 0..15 through the mask, and
// the other colour over 0..16.
U8 T_NAV_GROUP_cEditWindowStepValue(const EDIT_FIELD* pField, U8 old, U8 mask, BOOLEAN bForward) {
  const int d = bForward ? 1 : -1;
  switch (mask) {
    case EDIT_TYPE_ICON_ARRAY:
    case EDIT_TYPE_STRING_LIST:
    case EDIT_TYPE_ICON_VAR: {
      const int n = pField != nullptr && pField->nDisplayList > 0 ? pField->nDisplayList : 1;
      return (U8)((old + n + d) % n);
    }
    case EDIT_TYPE_YESNO: return old == 0 ? 1 : 0;
    case EDIT_TYPE_ICON: return (U8)((old + 72 + d) % 72);
    case EDIT_TYPE_COLOR: return (U8)((old + d) & 0x0F);
    case EDIT_TYPE_STERNIXSTYLE: return (U8)((old + d) & 0x01);
    case EDIT_TYPE_STERNIXCOLOR: return (U8)((old + 17 + d) % 17);
    case EDIT_TYPE_TRACKSTYLE: return (U8)((old + 5 + d) % 5);
    default: break;
  }
  // Character masks step through a set, and free text uses the current language's alphabet.
  const char* alphabet = NAV_EDIT_txtAlphabet[nCurrentLanguage()];
  const char* set = nullptr;
  switch (mask) {
    case EDIT_TYPE_00: set = kDigits00; break;
    case EDIT_TYPE_01: set = kDigits01; break;
    case EDIT_TYPE_03: set = kDigits03; break;
    case EDIT_TYPE_05: set = kDigits05; break;
    case EDIT_TYPE_07: set = kDigits07; break;
    case EDIT_TYPE_09: set = kDigits09; break;
    case EDIT_TYPE_NS: set = kNS; break;
    case EDIT_TYPE_EW: set = kEW; break;
    case EDIT_TYPE_CHAR:
      set = alphabet;
      // An empty text position counts as a space, so stepping starts from the space if the
      // alphabet contains one.
      if (old == '\0') old = ' ';
      break;
    // An unknown mask yields 255.
    default: return 255;
  }
  const size_t n = strlen(set);
  const char* at = old != '\0' ? strchr(set, (char)old) : nullptr;
  // For every character mask, a character not found in the set becomes the alphabet's first
  // character, not the set's.
  if (at == nullptr || n == 0) return (U8)alphabet[0];
  const size_t i = (size_t)(at - set);
  // A forward step adds 1 and a backward step adds n-1, both modulo n. For example, set "0123"
  // with old '0' and a backward step gives (0+4+3)%4 = 3, which is '3'.
  return (U8)set[(i + n + (size_t)(bForward ? 1 : n - 1)) % n];
}

// The field the cursor stands on after a key, and where in it (0 on its
// name, from 1 on a character or value), for whoever follows the keys.
void vTraceField(POPUP_EDIT_WINDOW* w) {
  // Nothing is logged once the window has closed, for example after Right on the Save row.
  if (!w->parent.bActive) return;
  int index = 0;
  const EDIT_FIELD* f = pCurrent(w, &index);
  if (f == nullptr || f->name == nullptr) return;
  log_me("NAV_GROUP: field \"%s\" at %d", f->name[nCurrentLanguage()], (int)f->highlight);
}

// Every key is reported as handled, even when it does nothing.
S32 T_NAV_GROUP_bEditWindowHandleKeys(POPUP_WINDOW* pWindow, MSG_KEY_CHANGE* pMsg) {
  POPUP_EDIT_WINDOW* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(pWindow);
  if (w == nullptr || pMsg == nullptr) return TRUE;
  int index = 0;
  EDIT_FIELD* f = pCurrent(w, &index);
  switch (pMsg->key) {
    case KEY_MASK_CURSOR:
      if (f == nullptr) return vBad(), TRUE;
      switch (pMsg->cursor) {
        // Up and down step the value while the cursor is inside it, and move between rows while it
        // is on a name. Rows with a lower index are drawn higher, so north means index-1.
        case CURSOR_NORTH:
          if (f->highlight >= 1) vStep(w, f, true);
          else if (bMoveField(w, index, -1)) vGood();
          else vBad();
          break;
        case CURSOR_SOUTH:
          if (f->highlight >= 1) vStep(w, f, false);
          else if (bMoveField(w, index, +1)) vGood();
          else vBad();
          break;
        case CURSOR_EAST: vRight(w, f, index); break;
        case CURSOR_WEST: vLeft(w, f, index); break;
        default: break;
      }
      vTraceField(w);
      return TRUE;
    case KEY_MASK_EXIT: {
      // Unsaved changes open the confirmation. Its Yes and No dispatch to the stored save or
      // cancel functions, which then act on g_NG.s_pPopupWindow.
      if (w->bDirty) {
        NG_LOCK lock;
        g_NG.s_FuncPtr_NavConf_Yes = &T_NAV_GROUP_vEditWindowSaveAndExit;
        g_NG.s_FuncPtr_NavConf_No = &T_NAV_GROUP_vEditWindowCancelAndExit;
        T_NAV_CONF_vSetup(Save_Changes[nCurrentLanguage()], &T_NAV_GROUP_vNavConfYes, &T_NAV_GROUP_vNavConfNo);
      } else {
        if (w->pCancelFunc != nullptr) w->pCancelFunc(w->u32Index);
        vClose(w);
      }
      // This bookkeeping runs at once, before any confirmation is answered, and whatever the
      // answer is.
      if (s_bNewGroupCreated) {
        s_bNewGroupCreated = FALSE;
        (void)H_DATABASE_bUpdateEverythingS32(FCID("SGID"), s_s32OldGroupCount2Name, 2, D_UNKNOWN, nullptr,
                                               DB_NO_TIMEOUT);
      } else if (s_bNewWaypointCreated) {
        s_bNewWaypointCreated = FALSE;
        (void)H_DATABASE_bUpdateEverythingS32(FCID("SWID"), s_s32OldWaypointCount2Name, 2, D_UNKNOWN, nullptr,
                                               DB_NO_TIMEOUT);
      } else if (s_bNewRouteCreated) {
        s_bNewRouteCreated = FALSE;
      }
      vGood();
      return TRUE;
    }
    case KEY_MASK_MARK:
      // Without the flag, Mark is ignored with no click. The flag stays set if validation refuses.
      if (s_bMarkFlag) {
        bool saved = false;
        vSaveAndClose(w, &saved);
        if (saved) s_bMarkFlag = FALSE;
      }
      return TRUE;
    default:
      vBad();
      return TRUE;
  }
}

S32 T_NAV_GROUP_bEditWaypointSettingsWindowHandleKeys(POPUP_WINDOW* pWindow, MSG_KEY_CHANGE* pMsg) {
  (void)T_NAV_GROUP_bEditWindowHandleKeys(pWindow, pMsg);
  return TRUE;
}

// Unlike the Right-on-Save path, validation runs here even without a save callback. The whole
// sequence runs under one lock, and a refusal leaves the window open and still dirty.
void T_NAV_GROUP_vEditWindowSaveAndExit(void) {
  NG_LOCK lock;
  POPUP_EDIT_WINDOW* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(g_NG.s_pPopupWindow);
  if (w == nullptr) return vGood();
  if (w->pUpdateDataFunc != nullptr && !w->pUpdateDataFunc(w)) return vBad();
  if (w->pSaveFunc != nullptr) w->pSaveFunc(w->pData, w->u32Index);
  if (w->parent.pDestoryFunc != nullptr) w->parent.pDestoryFunc(&w->parent);
  w->parent.bActive = FALSE;
  vGood();
}

// The cancel callback runs before the destroy callback, and the window is closed without
// validation.
void T_NAV_GROUP_vEditWindowCancelAndExit(void) {
  NG_LOCK lock;
  POPUP_EDIT_WINDOW* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(g_NG.s_pPopupWindow);
  if (w == nullptr) return vGood();
  if (w->pCancelFunc != nullptr) w->pCancelFunc(w->u32Index);
  if (w->parent.pDestoryFunc != nullptr) w->parent.pDestoryFunc(&w->parent);
  w->parent.bActive = FALSE;
  vGood();
}

void T_NAV_GROUP_vEditWindowDraw(POPUP_WINDOW* pWindow, BITMAP* b) {
  POPUP_EDIT_WINDOW* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(pWindow);
  const FONT_DEF* f = std_11x14_font_def_ptr.load();
  const FONT_DEF* big = std_16x17_font_def_ptr.load();
  if (w == nullptr || b == nullptr || f == nullptr) return;
  const int lang = nCurrentLanguage();
  const S32 X = w->parent.ptAnchor.x, Y = w->parent.ptAnchor.y, W = w->parent.nWidth, H = w->parent.nHeight;
  // Y grows upward: the footer sits at Y and the title bar at the top, at Y+H. When bOutside is
  // set, the title bar grows by E; for example h=14 gives E=25 and a bar 46 pixels high.
  const S32 h = (S32)f->u32Height, E = w->bOutside ? 39 - h : 0;
  // 1. title bar
  const S32 tb = Y + H - 7 - h - E;
  vPanel(b, X, tb, W, E + h + 7, 32, 35);
  if (w->parent.strTitle != nullptr && big != nullptr) {
    const char* t = w->parent.strTitle[lang];
    vText(b, 32, X + (W - (S32)G_STRING_u32GetWidth(big, t)) / 2, tb + 7 + E / 2, big, t);
  }
  // 2. footer
  S32 n = 0;
  if (w->parent.ppStrFooter != nullptr) {
    while (n < 8 && w->parent.ppStrFooter[n] != nullptr) ++n;
  }
  if (n > 0) {
    vPanel(b, X, Y, W, (h + 6) * n + 1, 32, 35);
    const S32 x0 = X + (W - (S32)G_STRING_u32GetWidth(f, w->parent.ppStrFooter[0])) / 2;
    for (S32 i = 0; i < n; ++i) vText(b, 32, x0, Y + 9 + i * (h + 6), f, w->parent.ppStrFooter[i]);
  }
  // 3. field area
  vPanel(b, X, Y + (h + 6) * n, W, H - (h + 6) * (n + 1) - E, 32, 129);
  // 4-7. rows
  S32 r = 0;
  // Inactive rows take no slot, so later rows move up. Row r's box bottom is at
  // Y+H-h-6-E-(h+15)·r, one (h+15) pitch per row.
  for (int i = 0; w->pEditFields != nullptr && w->pEditFields[i].name != nullptr; ++i) {
    const EDIT_FIELD& fld = w->pEditFields[i];
    if (fld.bInactive) continue;
    ++r;
    const S32 yb = Y + H - h - 6 - E - (h + 15) * r, yt = Y + H - h + 3 - E - (h + 15) * r;
    const char* label = fld.name[lang];
    const S32 lw = (S32)G_STRING_u32GetWidth(f, label);
    // The Save row is a button. While the cursor is on it, h/4 vertical strokes narrowing to a tip
    // at tx draw a right-pointing arrow.
    if (fld.type == EDIT_TYPE_SAVE) {
      const S32 bw = lw + (h + 6) / 2 + 6;
      vFieldBox(b, X + 6, yb, bw, h + 6, 130, fld.highlight == 0 ? 35 : 129);
      if (fld.highlight == 0) {
        const S32 tx = X + 6 + bw - 6, my = yb + (h + 6) / 2;
        for (S32 k = 0; k < h / 4; ++k) G_LINE_vDraw(b, C(32), P(tx - k, my - 2 * k), P(tx - k, my + 2 * k));
      }
      vText(b, 32, X + 12, yt, f, label);
      continue;
    }
    // The name box is drawn only while the cursor is on the name.
    if (fld.highlight == 0) vFieldBox(b, X + 6, yb, lw + 12, h + 6, 130, 35);
    vText(b, fld.bDisabled ? 33 : 32, X + 12, yt, f, label);
    vValue(b, f, w, fld, yb, yt, h);
  }
}

void NG_vOpenEditWindow(POPUP_EDIT_WINDOW* w, const char* const* pTitle, EDIT_FIELD* pFields, S32 nRows,
                        BOOLEAN (*pUpdate)(POPUP_EDIT_WINDOW*), void (*pSave)(void*, U32), void* pData, U16 u16Index) {
  NG_LOCK lock;
  bool first = true;
  // Every highlight is reset, and the first selectable row takes the cursor on its name.
  for (int i = 0; pFields != nullptr && pFields[i].name != nullptr; ++i) {
    pFields[i].highlight = -1;
    if (first && bSelectable(pFields[i])) {
      pFields[i].highlight = 0;
      first = false;
    }
  }
  w->parent.strTitle = pTitle;
  w->parent.pDrawFunc = &T_NAV_GROUP_vEditWindowDraw;
  // A key handler already set by the dialog is kept, such as the waypoint-settings wrapper.
  if (w->parent.pKeyHandleFunc == nullptr) w->parent.pKeyHandleFunc = &T_NAV_GROUP_bEditWindowHandleKeys;
  w->parent.pData = nullptr;
  w->pEditFields = pFields;
  w->pUpdateDataFunc = pUpdate;
  w->pSaveFunc = pSave;
  w->pData = pData;
  w->u32Index = u16Index;
  w->bDirty = FALSE;
  const S32 h = NG_nFontHeight();
  w->parent.nWidth = 480;
  // For example, h=14 and nRows=6 give a height of 29·6-9 = 165 and an anchor y of (495-165)/2+105
  // = 270, vertically centred in a 495-pixel band starting at 105.
  w->parent.nHeight = (h + 15) * nRows - 9;
  w->parent.ptAnchor = P(160, (495 - w->parent.nHeight) / 2 + 105);
  w->parent.bActive = TRUE;
  // Registering the window here is what lets the confirmation handlers find it.
  g_NG.s_pPopupWindow = &w->parent;
  log_me("NAV_GROUP: window \"%s\" open", pTitle != nullptr ? pTitle[nCurrentLanguage()] : "");
  vTraceField(w);
}

const char* T_NAV_GROUP_sGetCreateTimeText(U32 u32DateTime) {
  // The result lives in one static buffer, so each call overwrites the previous text; snprintf
  // truncates it to 63 characters.
  static char s_acText[64];
  char acTime[INFO_STRING_SIZE] = "", acDate[INFO_STRING_SIZE] = "";
  T_INFO_vFormatTime(u32DateTime, TRUE, TRUE, acTime, acDate, nullptr);
  snprintf(s_acText, sizeof s_acText, "%s: %s %s", Created[nCurrentLanguage()], acTime, acDate);
  return s_acText;
}

void T_NAV_GROUP_vDiscardChangesConfirm(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  // In route modes, the backed-up route is saved back over its index. A route created during the
  // edit is unlinked from its parent group and deleted.
  if (s.s_GroupMgrMode == MODE_EDIT_ROUTE || s.s_GroupMgrMode == MODE_REORDER_WAYPOINT_IN_ROUTE) {
    if (NG_bIsRoute(s.s_u16RouteIndexBackupForEdit)) {
      (void)T_NAV_bSaveRoute(NG_u16RouteIndex(s.s_u16RouteIndexBackupForEdit), &s.s_RouteBackupForEdit, FALSE);
    }
    const U16 created = s.s_u16RouteIndexBackupForDelete;
    if (NG_bIsRoute(created)) {
      if (s.s_u16NewAddedItemParentGroupID != NG_NONE) {
        (void)T_NAV_GROUP_DATA_bRemoveLink(s.s_u16NewAddedItemParentGroupID, created);
      }
      (void)T_NAV_bDeleteRoute(NG_u16RouteIndex(created), FALSE);
    }
    s.s_InputState = STATE_ITEM_LIST;
    // If the deleted route was the open directory, its parent group is entered instead.
    if (NG_bIsRoute(created) && created == s.s_u16CurrentGroupID) {
      (void)T_NAV_GROUP_bEnterDirectory(s.s_u16NewAddedItemParentGroupID, NG_NONE);
    } else {
      (void)T_NAV_GROUP_bEnterDirectory(s.s_u16CurrentGroupID, NG_u16HighlightedId());
    }
    s.s_u16RouteIndexBackupForEdit = s.s_u16RouteIndexBackupForDelete = s.s_u16NewAddedItemParentGroupID = NG_NONE;
    T_NAV_GROUP_vSwitchToBrowseMode();
  } else if (s.s_GroupMgrMode == MODE_EDIT_GROUP) {
    // The undo list is replayed newest first. An entry with the top bit set re-adds the link whose
    // low 16 bits name the item; any other entry removes that link again.
    while (s.s_u32GroupEditUndoListCount > 0) {
      const U32 e = s.s_GroupEditUndoList[--s.s_u32GroupEditUndoListCount];
      if ((e & 0x80000000u) != 0) {
        (void)T_NAV_GROUP_DATA_bAddLink(s.s_u16CurrentEditGroupID, (U16)e);
      } else {
        (void)T_NAV_GROUP_DATA_bRemoveLink(s.s_u16CurrentEditGroupID, (U16)e);
      }
    }
    const U16 created = s.s_u16GroupIndexBackupForDelete;
    if (const GROUP_HEADER* h = NG_pHeader(created)) {
      // Deleting the default group makes the root the default, stores the root in the database,
      // and shows a note.
      if (created == T_NAV_GROUP_DATA_nGetDefaultGroup()) {
        T_NAV_vSetNavUINoteWithTimeout(Delete_Default_Group, nullptr, 2, FALSE);
        const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
        (void)T_NAV_GROUP_DATA_bSetDefaultGroup(root);
        (void)H_DATABASE_bUpdateEverythingS32(FCID("SNDG"), (S32)root, 2, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
      }
      const U16 parent = h->u16ParentIndex;
      if (parent != NG_NONE) (void)T_NAV_GROUP_DATA_bRemoveLink(parent, created);
      T_NAV_GROUP_vSwitchToBrowseMode();
      s.s_InputState = STATE_ITEM_LIST;
      (void)T_NAV_GROUP_bEnterDirectory(created == s.s_u16CurrentGroupID ? parent : s.s_u16CurrentGroupID, NG_NONE);
      T_NAV_vActivateUpdateHideStatus();
      s.s_u16GroupIndexBackupForDelete = NG_NONE;
    }
    (void)T_NAV_GROUP_bEnterDirectory(s.s_u16CurrentGroupID, NG_u16HighlightedId());
    T_NAV_GROUP_vSwitchToBrowseMode();
  }
}
