// The track dialogs: the current track's appearance, the defaults of new
// saved tracks, editing one saved track, and picking a saved track.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_line.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navedit/t_nav_edit_priv.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/u_menu_controls.h"

using namespace navedit;

namespace {

NAV_LOCAL_TEXT(Current_Track, "Current Track");
NAV_LOCAL_TEXT(Default_Track, "Default Track");
NAV_LOCAL_TEXT(Visibility, "Visibility");
NAV_LOCAL_TEXT(Style, "Style");
NAV_LOCAL_TEXT(Color, "Color");
NAV_LOCAL_TEXT(Hidden, "Hidden");
NAV_LOCAL_TEXT(Visible, "Visible");
NAV_LOCAL_TEXT(Color_By_Depth, "Color By Depth");
NAV_LOCAL_TEXT(Trackpoints, "Trackpoints");

// The states come in pairs: each row's focus state is followed directly by the state for editing
// its value. bTrackKeys relies on this when it steps back from a value to its row by subtracting
// one.
enum TRK_EDIT_STATE : U32 {
  TRK_EDIT_NONE = 0,
  TRK_EDIT_NAME = 1,
  TRK_EDIT_NAME_VALUE = 2,
  TRK_EDIT_VISIBILITY = 3,
  TRK_EDIT_VISIBILITY_VALUE = 4,
  TRK_EDIT_STYLE = 5,
  TRK_EDIT_STYLE_VALUE = 6,
  TRK_EDIT_COLOR = 7,
  TRK_EDIT_COLOR_VALUE = 8,
  TRK_EDIT_SAVE = 9,
};
// Styles run from 0 to 4. Setup clamps any stored value above 4 down to 4. Styles 1 to 3 are line
// styles that take a colour.
constexpr U32 TRACK_STYLE_BREADCRUMBS = 0, TRACK_STYLE_COLOR_BY_DEPTH = 4;
// Colour settings 0 to 15 pick a palette colour directly. Setting 16, which only the defaults
// dialog can reach, means a random colour is chosen.
constexpr U32 kRandomColour = 16;
// This is the last index the name cursor can reach. vNameRight writes a terminator at the position
// plus one, so at 18 that terminator lands in sName[19], the last byte of the buffer.
constexpr S32 kNameLast = 18;

// All three edit dialogs share this state. The per-field dirty flags make each save write only
// what changed; bDirty makes Exit ask for confirmation. Only the defaults dialog uses
// u32ColorSetting.
struct TRK_EDIT {
  TRK_EDIT_STATE eState;
  S32 nPosition;
  U32 nIndex;
  char sName[20];
  U16 u16Count;
  U32 u32DateTime;
  U32 nLang;
  void (*pSave)(U32);
  void (*pCancel)(U32);
  BOOLEAN bDirty;
  BOOLEAN bVisible;
  U32 u32Style;
  U32 u32ActualColor;
  U32 u32ColorSetting;
  BOOLEAN bVisibleDirty;
  BOOLEAN bColorDirty;
  BOOLEAN bStyleDirty;
  BOOLEAN bUseRandomColor;
};
// au16SortedIndexes holds up to 50 track slots. nTop is the first of the nine visible rows and
// nPosition is the selected row; both index into that array.
struct TRK_SEL {
  S32 nPosition;
  S32 nTop;
  U16 au16SortedIndexes[50];
  U32 nCount;
  U32 nLang;
  void (*pSelect)(U16);
  DB_TEXT_RECORD pConfirmation;
};

// There is one instance of each for the whole program. The setup and close functions change them
// while holding RES_NAV_EDIT.
TRK_EDIT s_TrkEdit{};
TRK_SEL s_TrkSel{};

// Style 0 (breadcrumbs) and style 4 (colour by depth) have no Color row.
bool bColoured(U32 u32Style) { return u32Style >= 1 && u32Style <= 3; }

// This resets only the per-open flags, callbacks and language. Each setup sets the focus,
// visibility, style and colours itself after calling this.
void vClear(void) {
  s_TrkEdit.nPosition = 0;
  s_TrkEdit.pSave = s_TrkEdit.pCancel = nullptr;
  s_TrkEdit.bDirty = s_TrkEdit.bVisibleDirty = s_TrkEdit.bColorDirty = s_TrkEdit.bStyleDirty = FALSE;
  s_TrkEdit.bUseRandomColor = FALSE;
  s_TrkEdit.nLang = u32Language();
}

// If the fetch fails, *p is left unchanged, so the caller's earlier value serves as the default.
void vFetchU32(FOURCHARID key, U32* p) {
  U32 u = 0;
  if (H_DATABASE_bFetchU32(key, &u)) *p = u;
}

// ------------------------------------------------------------ steppers
void vStep(bool bOk, BOOLEAN* pbDirty) {
  // A refused step only plays the failure click and marks nothing dirty.
  if (!bOk) {
    vClick(false);
    return;
  }
  s_TrkEdit.bDirty = TRUE;
  *pbDirty = TRUE;
  vClick(true);
}

// Resetting the position means the name cursor starts at the first character each time it is
// entered.
void vTo(TRK_EDIT_STATE e) {
  s_TrkEdit.eState = e;
  s_TrkEdit.nPosition = 0;
}

// The row after Visibility, Style and Color going down, and before Save
// going up.
TRK_EDIT_STATE eAfterVisibility(void) {
  // A hidden current track shows no Style or Color rows, so Save follows Visibility directly. The
  // other dialogs always show Style.
  return s_TrkEdit.bVisible || s_eNavEditState != NAV_EDIT_CURRENT_TRACK_APPEARANCE ? TRK_EDIT_STYLE : TRK_EDIT_SAVE;
}
TRK_EDIT_STATE eAfterStyle(void) { return bColoured(s_TrkEdit.u32Style) ? TRK_EDIT_COLOR : TRK_EDIT_SAVE; }
TRK_EDIT_STATE eBeforeSave(void) {
  if (s_eNavEditState == NAV_EDIT_CURRENT_TRACK_APPEARANCE && !s_TrkEdit.bVisible) return TRK_EDIT_VISIBILITY;
  return bColoured(s_TrkEdit.u32Style) ? TRK_EDIT_COLOR : TRK_EDIT_STYLE;
}

// Stepping up from the random setting 16 lands on colour 15 and turns random off. Below that,
// setting and colour move together, for example 5 to 4. At 0 the step is refused.
void vDefaultsColourUp(void) {
  TRK_EDIT& t = s_TrkEdit;
  if (t.u32ColorSetting == 0) {
    vClick(false);
    return;
  }
  t.u32ActualColor = t.u32ColorSetting - 1;
  t.u32ColorSetting = t.u32ActualColor;
  t.bUseRandomColor = FALSE;
  vStep(true, &t.bColorDirty);
}

// The step is refused at the random setting. Stepping down from 15 to 16 turns random on and shows
// a colour from rand() % 15, which is 0 to 14. That colour is the one saved to SNDC.
void vDefaultsColourDown(void) {
  TRK_EDIT& t = s_TrkEdit;
  if (t.u32ColorSetting >= kRandomColour || t.bUseRandomColor) {
    vClick(false);
    return;
  }
  ++t.u32ColorSetting;
  if (t.u32ColorSetting == kRandomColour) {
    t.bUseRandomColor = TRUE;
    t.u32ActualColor = (U32)(rand() % 15);
  } else {
    t.u32ActualColor = t.u32ColorSetting;
  }
  vStep(true, &t.bColorDirty);
}

// With unsaved changes, a confirmation dialog opens with pSave for yes and T_NAV_vETCancel for no.
// Without changes, the dialog closes at once and T_NAV_vETCancel plays the click.
void vAskOrCancel(MENU_ACTION_FUNC pSave) {
  if (s_TrkEdit.bDirty) {
    T_NAV_CONF_vSetup(pcText(NAV_EDIT_txtSave_Changes, s_TrkEdit.nLang), pSave, &T_NAV_vETCancel);
    vClick(true);
    return;
  }
  T_NAV_vETCancel();
}

// NAV_EDIT_TRACK and any unlisted state both map to T_NAV_vETSave.
MENU_ACTION_FUNC pfSave(void) {
  switch (s_eNavEditState) {
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE: return &T_NAV_vECTSave;
    case NAV_EDIT_TRACK_DEFAULT: return &T_NAV_vEDTSave;
    default: return &T_NAV_vETSave;
  }
}

// The name being edited: E moves on (a NUL becomes a blank), W takes back
// a trailing blank and moves back.
void vNameRight(void) {
  // Moving past the last position moves focus on to the Visibility row. Moving onto the terminator
  // extends the name with a blank: for "AB" at position 1, moving right turns sName[2] into ' '
  // and sets sName[3] to '\0', giving "AB ".
  TRK_EDIT& t = s_TrkEdit;
  if (t.nPosition + 1 > kNameLast) {
    vTo(TRK_EDIT_VISIBILITY);
    return;
  }
  ++t.nPosition;
  if (t.sName[t.nPosition] == '\0') {
    t.sName[t.nPosition] = ' ';
    t.sName[t.nPosition + 1] = '\0';
  }
}
void vNameLeft(void) {
  TRK_EDIT& t = s_TrkEdit;
  // A trailing blank added by vNameRight is removed when the cursor leaves it, so untouched blanks
  // do not stay at the end of the name.
  if (t.sName[t.nPosition] == ' ' && t.sName[t.nPosition + 1] == '\0') t.sName[t.nPosition] = '\0';
  if (t.nPosition == 0) {
    vTo(TRK_EDIT_NAME);
    return;
  }
  --t.nPosition;
}
void vNameStep(bool bNext) {
  TRK_EDIT& t = s_TrkEdit;
  // When the cursor sits on the terminator, as with an empty name at position 0, the stepped
  // character becomes the new last character and a fresh terminator is written after it.
  char& c = t.sName[t.nPosition];
  const bool bEnd = c == '\0';
  c = bNext ? T_NAV_cNextCharInAlphabet(t.nLang, c) : T_NAV_cPrevCharInAlphabet(t.nLang, c);
  if (bEnd) t.sName[t.nPosition + 1] = '\0';
  t.bDirty = TRUE;
}

// The cursor keys of the three edit dialogs.
void vTrackCursor(const MSG_KEY_CHANGE* pMsg) {
  // When neither bDefaults nor bEdit is set, the dialog is the current-track appearance one.
  TRK_EDIT& t = s_TrkEdit;
  const NAV_EDIT_STATE s = s_eNavEditState;
  const bool bDefaults = s == NAV_EDIT_TRACK_DEFAULT, bEdit = s == NAV_EDIT_TRACK;
  const CURSOR_POSITION c = pMsg->cursor;
  const bool N = c == CURSOR_NORTH, E = c == CURSOR_EAST, S = c == CURSOR_SOUTH, W = c == CURSOR_WEST;
  // Only the four compass directions are handled; any other cursor value returns without a click.
  if (!N && !E && !S && !W) return;
  bool bGood = true;
  switch (t.eState) {
    case TRK_EDIT_NAME:
      if (E) vTo(TRK_EDIT_NAME_VALUE);
      else if (S) vTo(TRK_EDIT_VISIBILITY);
      break;
    case TRK_EDIT_NAME_VALUE:
      if (N || S) vNameStep(N);
      else if (E) vNameRight();
      else vNameLeft();
      // While a key is held and repeating (count above 1), the name edit happens without a click.
      if (pMsg->count > 1) return;
      break;
    case TRK_EDIT_VISIBILITY:
      // Only the edit dialog has a Name row above Visibility. In the current-track dialog, North
      // or West plays the failure click.
      if (bEdit && (N || W)) vTo(TRK_EDIT_NAME);
      else if (!bEdit && !bDefaults && (N || W)) bGood = false;
      else if (E) vTo(TRK_EDIT_VISIBILITY_VALUE);
      else if (S) vTo(eAfterVisibility());
      break;
    case TRK_EDIT_VISIBILITY_VALUE:
      if (N) {
        // North means Hidden. vStep judges the old value first, so pressing North when the track
        // is already hidden gives a failure click and marks nothing dirty.
        vStep(t.bVisible != FALSE, &t.bVisibleDirty);
        if (t.bVisible) t.bVisible = FALSE;
        return;
      }
      if (S) {
        const bool bOk = !t.bVisible;
        t.bVisible = TRUE;
        vStep(bOk, &t.bVisibleDirty);
        return;
      }
      // East from a value moves focus on to the next row; West returns to this row's label.
      if (E) vTo(eAfterVisibility());
      else vTo(TRK_EDIT_VISIBILITY);
      break;
    case TRK_EDIT_STYLE:
      if (N || W) vTo(TRK_EDIT_VISIBILITY);
      else if (E) vTo(TRK_EDIT_STYLE_VALUE);
      else vTo(eAfterStyle());
      break;
    case TRK_EDIT_STYLE_VALUE:
      if (N) {
        // North lowers the style down to 0 and South raises it up to 4. Going from 3 to 4, for
        // example, removes the Color row because style 4 is not coloured.
        const bool bOk = t.u32Style > 0;
        if (bOk) --t.u32Style;
        vStep(bOk, &t.bStyleDirty);
        return;
      }
      if (S) {
        const bool bOk = t.u32Style <= 3;
        if (bOk) ++t.u32Style;
        vStep(bOk, &t.bStyleDirty);
        return;
      }
      if (E) vTo(eAfterStyle());
      else vTo(TRK_EDIT_STYLE);
      break;
    case TRK_EDIT_COLOR:
      if (N || W) vTo(TRK_EDIT_STYLE);
      else if (E) vTo(TRK_EDIT_COLOR_VALUE);
      else vTo(TRK_EDIT_SAVE);
      break;
    case TRK_EDIT_COLOR_VALUE:
      if (N || S) {
        // The defaults dialog steps the setting, which includes the random option. The other
        // dialogs step the actual colour directly between 0 and 15.
        if (bDefaults) {
          if (N) vDefaultsColourUp();
          else vDefaultsColourDown();
        } else if (N) {
          const bool bOk = t.u32ActualColor > 0;
          if (bOk) {
            --t.u32ActualColor;
            t.bUseRandomColor = FALSE;
          }
          vStep(bOk, &t.bColorDirty);
        } else {
          // The test allows at most 14 before incrementing, so the highest colour reached is 15.
          const bool bOk = t.u32ActualColor <= 14;
          if (bOk) ++t.u32ActualColor;
          vStep(bOk, &t.bColorDirty);
        }
        return;
      }
      if (E) vTo(TRK_EDIT_SAVE);
      else vTo(TRK_EDIT_COLOR);
      break;
    case TRK_EDIT_SAVE:
      if (N || W) {
        vTo(eBeforeSave());
      } else if (E) {
        // The save function plays its own click, so this returns early to avoid a second one.
        pfSave()();
        return;
      } else if (!bDefaults && !bEdit) {
        // South on Save gives a failure click only in the current-track dialog. In the other two
        // dialogs it plays the normal click and focus stays on Save.
        bGood = false;
      }
      break;
    default: break;
  }
  vClick(bGood);
}

// ------------------------------------------------------------ drawing
void vDrawFrame(BITMAP* pBitmap, S32 y, S32 h, DB_TEXT_RECORD pTitle) {
  // The inner area is inset by one pixel on each side of the frame.
  vDrawEditBox(pBitmap, pTitle, s_TrkEdit.nLang, y, h, y + 1, h - 2);
}

void vDrawValueBox(BITMAP* pBitmap, S32 y, U32 w, bool bEditing) {
  // The filled highlight appears only while the value is being edited. The outline is drawn one
  // pixel outside it either way.
  if (bEditing) G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{352, y - 4}, w - 2, 25, 3);
  G_BOX_vDrawRounded(pBitmap, col(130), POINT{352, y - 5}, w, 27, 3);
}

void vDrawVisibilityRow(BITMAP* pBitmap, S32 y) {
  const TRK_EDIT& t = s_TrkEdit;
  vDrawLabel(pBitmap, Visibility, t.nLang, y, t.eState == TRK_EDIT_VISIBILITY);
  // The box is sized to the wider of the two words plus padding, so its width does not change when
  // the value toggles.
  const U32 w = std::max(G_STRING_u32GetWidth(pFont16(), pcText(Hidden, t.nLang)),
                         G_STRING_u32GetWidth(pFont16(), pcText(Visible, t.nLang))) +
                21;
  vDrawValueBox(pBitmap, y, w, t.eState == TRK_EDIT_VISIBILITY_VALUE);
  POINT at{357, y};
  G_STRING_vPut(pBitmap, col(131), &at, pFont16(), pcText(t.bVisible ? Visible : Hidden, t.nLang));
}

void vDrawStyleRow(BITMAP* pBitmap, S32 y) {
  const TRK_EDIT& t = s_TrkEdit;
  vDrawLabel(pBitmap, Style, t.nLang, y, t.eState == TRK_EDIT_STYLE);
  vDrawValueBox(pBitmap, y, 232, t.eState == TRK_EDIT_STYLE_VALUE);
  const S32 x = 352, ly = y - 5 + 12;
  const COLOR c = col(131);
  switch (t.u32Style) {
    case TRACK_STYLE_BREADCRUMBS:
      // Breadcrumbs are drawn as 3×3 dots every 13 pixels. Style 1 below is drawn as 4-pixel
      // dashes every 8 pixels, with the last dash clipped at x + 228.
      for (S32 px = x + 4; px <= x + 225; px += 13) G_BOX_vDrawFilled(pBitmap, c, POINT{px, ly - 1}, 3, 3);
      break;
    case 1:
      for (S32 px = x + 4; px < x + 228; px += 8) G_LINE_vDraw(pBitmap, c, POINT{px, ly}, POINT{std::min(px + 3, x + 228), ly});
      break;
    case 2: G_LINE_vDraw(pBitmap, c, POINT{x + 4, ly}, POINT{x + 228, ly}); break;
    case 3:
      G_LINE_vDraw(pBitmap, c, POINT{x + 4, ly}, POINT{x + 228, ly});
      G_LINE_vDraw(pBitmap, c, POINT{x + 4, ly + 1}, POINT{x + 228, ly + 1});
      break;
    // This case covers style 4 and any higher value; setup clamps to 4.
    default: {
      POINT at{357, y};
      G_STRING_vPut(pBitmap, col(131), &at, pFont16(), pcText(Color_By_Depth, t.nLang));
      break;
    }
  }
}

void vDrawColorRow(BITMAP* pBitmap, S32 y, bool bStrip) {
  const TRK_EDIT& t = s_TrkEdit;
  vDrawLabel(pBitmap, Color, t.nLang, y, t.eState == TRK_EDIT_COLOR);
  vDrawValueBox(pBitmap, y, 232, t.eState == TRK_EDIT_COLOR_VALUE);
  G_BOX_vDraw(pBitmap, col(130), POINT{356, y - 1}, 224, 19);
  if (bStrip) {
    S32 x = 357;
    // The strip is shown while random is selected. It has 16 swatches for palette entries 163 down
    // to 148; 14 are 14 pixels wide and 2 are 13, so 196 + 26 = 222 pixels, the same width as the
    // solid fill below.
    for (U32 i = 0; i < 16; ++i) {
      const U32 w = i < 14 ? 14 : 13;
      G_BOX_vDrawFilled(pBitmap, col(163 - i), POINT{x, y}, w, 17);
      x += (S32)w;
    }
    return;
  }
  // Masking with 15 keeps the palette index between 148 and 163.
  G_BOX_vDrawFilled(pBitmap, col(148 + (t.u32ActualColor & 15)), POINT{357, y}, 222, 17);
}

void vDrawNameRow(BITMAP* pBitmap, S32 y) {
  const TRK_EDIT& t = s_TrkEdit;
  vDrawLabel(pBitmap, NAV_EDIT_txtName, t.nLang, y, t.eState == TRK_EDIT_NAME);
  // Only the label uses y. The name box is drawn at fixed coordinates, which suit the y of 357
  // that vTrackRender passes.
  if (t.eState == TRK_EDIT_NAME_VALUE) {
    G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{311, 353}, 273, 25, 3);
    G_BOX_vDrawRounded(pBitmap, col(130), POINT{310, 352}, 275, 27, 3);
    vDrawEditText(pBitmap, t.sName, 315, 357, t.nPosition);
    return;
  }
  G_BOX_vDrawRounded(pBitmap, col(130), POINT{310, 352}, 275, 27, 3);
  POINT at{315, 357};
  G_STRING_vPut(pBitmap, col(131), &at, pFont16(), t.sName);
}

void vDrawTrackInfo(BITMAP* pBitmap) {
  const TRK_EDIT& t = s_TrkEdit;
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{210, 18}, 380, 76, 5);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{211, 19}, 378, 74, 3);
  char acLine[40];
  // The first line shows the trackpoint count followed by the localised word, for example "120
  // Trackpoints".
  snprintf(acLine, sizeof acLine, "%d %s", (int)t.u16Count, pcText(Trackpoints, t.nLang));
  POINT at{226, 62};
  G_STRING_vPut(pBitmap, col(131), &at, pFont16(), acLine);
  vDrawCreatedLine(pBitmap, t.nLang, t.u32DateTime, 226, 32);
}

}  // namespace

namespace navedit {

// y values fall as rows go down the dialog, following the cursor order Name, Visibility, Style,
// Color, Save. A hidden current track gets a shorter frame with only Visibility and Save.
void vTrackRender(BITMAP* pBitmap) {
  const TRK_EDIT& t = s_TrkEdit;
  switch (s_eNavEditState) {
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
      if (!t.bVisible) {
        vDrawFrame(pBitmap, 314, 100, s_pNavEditTitle);
        vDrawVisibilityRow(pBitmap, 377);
        vDrawSave(pBitmap, t.nLang, 339, t.eState == TRK_EDIT_SAVE);
        return;
      }
      vDrawFrame(pBitmap, 216, 198, s_pNavEditTitle);
      vDrawVisibilityRow(pBitmap, 374);
      vDrawStyleRow(pBitmap, 336);
      if (bColoured(t.u32Style)) vDrawColorRow(pBitmap, 298, false);
      vDrawSave(pBitmap, t.nLang, 241, t.eState == TRK_EDIT_SAVE);
      return;
    case NAV_EDIT_TRACK_DEFAULT:
      vDrawFrame(pBitmap, 151, 262, s_pNavEditTitle);
      vDrawVisibilityRow(pBitmap, 357);
      vDrawStyleRow(pBitmap, 297);
      if (bColoured(t.u32Style)) vDrawColorRow(pBitmap, 237, t.bUseRandomColor != FALSE);
      vDrawSave(pBitmap, t.nLang, 177, t.eState == TRK_EDIT_SAVE);
      return;
    case NAV_EDIT_TRACK:
      vDrawEditBox(pBitmap, s_pNavEditTitle, t.nLang, 17, 396, 92, 320);
      vDrawNameRow(pBitmap, 357);
      vDrawVisibilityRow(pBitmap, 297);
      vDrawStyleRow(pBitmap, 237);
      if (bColoured(t.u32Style)) vDrawColorRow(pBitmap, 177, false);
      vDrawSave(pBitmap, t.nLang, 117, t.eState == TRK_EDIT_SAVE);
      vDrawTrackInfo(pBitmap);
      return;
    default: return;
  }
}

BOOLEAN bTrackKeys(MSG_KEY_CHANGE* pMsg) {
  TRK_EDIT& t = s_TrkEdit;
  // Exit in a value state returns focus to that row's label, one enum step back. Exit anywhere
  // else either asks to save or closes the dialog.
  if (pMsg->key == KEY_MASK_EXIT) {
    switch (t.eState) {
      case TRK_EDIT_NAME_VALUE:
      case TRK_EDIT_VISIBILITY_VALUE:
      case TRK_EDIT_STYLE_VALUE:
      case TRK_EDIT_COLOR_VALUE:
        vTo((TRK_EDIT_STATE)(t.eState - 1));
        vClick(true);
        break;
      default: vAskOrCancel(pfSave()); break;
    }
    return TRUE;
  }
  // FALSE means the key is left for the caller to handle.
  if (pMsg->key != KEY_MASK_CURSOR) return FALSE;
  vTrackCursor(pMsg);
  return TRUE;
}

void vSelectTrackRender(BITMAP* pBitmap) {
  const TRK_SEL& d = s_TrkSel;
  T_NAV_vDrawTitleBox(pBitmap, s_pNavEditTitle, d.nLang);
  G_BOX_vDrawRounded(pBitmap, col(128), POINT{263, 109}, 274, 296, 4);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{264, 110}, 272, 294, 4);
  G_BOX_vDrawRounded(pBitmap, col(131), POINT{265, 111}, 270, 292, 2);
  G_BOX_vDrawRoundedFilled(pBitmap, col(129), POINT{266, 112}, 268, 290, 2);
  // The tab shows there is more above when the list is scrolled, and more below when rows remain
  // past the nine shown.
  T_NAV_vDrawScrollTab(pBitmap, POINT{535, 110}, d.nTop != 0 ? TRUE : FALSE,
                       d.nTop + 9 < (S32)d.nCount ? TRUE : FALSE);
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  // RES_NAV_DATA is held while track headers are read. A missing header leaves its row without a
  // name, but the selection highlight is still drawn.
  for (S32 i = 0; i < 9 && d.nTop + i < (S32)d.nCount; ++i) {
    const S32 row = d.nTop + i, y = 372 - 32 * i;
    if (row == d.nPosition) {
      G_BOX_vDrawRounded(pBitmap, col(130), POINT{270, y - 3}, 260, 23, 2);
      G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{271, y - 2}, 258, 21, 2);
      U_MENU_vDrawArrowRight(pBitmap, POINT{512, y}, 17, col(131));
    }
    const TRACK_HEADER* h = T_NAV_pGetTrackHeader(d.au16SortedIndexes[row]);
    if (h == nullptr) continue;
    char acName[21];
    // The copy is bounded to 20 characters and acName is always terminated.
    snprintf(acName, sizeof acName, "%.20s", h->sName);
    T_NAV_EDIT_vRenderWyptRteTrkName(pBitmap, col(131), POINT{276, y}, pFont16(), acName);
  }
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
}

BOOLEAN bSelectTrackKeys(MSG_KEY_CHANGE* pMsg) {
  TRK_SEL& d = s_TrkSel;
  if (bCloseOnExit(pMsg)) return TRUE;
  if (pMsg->key != KEY_MASK_CURSOR) return FALSE;
  switch (pMsg->cursor) {
    case CURSOR_NORTH: vListMoveClick(pMsg, bListUp(&d.nPosition, &d.nTop, 0)); break;
    // South moves within the nCount tracks, showing nine rows at a time.
    case CURSOR_SOUTH: vListMoveClick(pMsg, bListDown(&d.nPosition, &d.nTop, (S32)d.nCount, 9)); break;
    // East hands off to vConfirmOrSelect, with T_NAV_vSTSelect as the select action and
    // T_NAV_vSTCancel as the cancel action.
    case CURSOR_EAST: vConfirmOrSelect(d.pConfirmation, &T_NAV_vSTSelect, &T_NAV_vSTCancel); break;
    case CURSOR_WEST: vClick(false); break;
    default: break;
  }
  return TRUE;
}

void vSnapshotTrack(NAV_EDIT_SNAPSHOT* pSnap) {
  switch (s_eNavEditState) {
    case NAV_EDIT_SELECT_TRACK:
      pSnap->nPosition = s_TrkSel.nPosition;
      pSnap->nTop = s_TrkSel.nTop;
      pSnap->nCount = s_TrkSel.nCount;
      // Only the nCount valid indexes are copied into the snapshot list.
      pSnap->list.assign(s_TrkSel.au16SortedIndexes, s_TrkSel.au16SortedIndexes + s_TrkSel.nCount);
      break;
    case NAV_EDIT_CURRENT_TRACK_APPEARANCE:
    case NAV_EDIT_TRACK:
    case NAV_EDIT_TRACK_DEFAULT:
      pSnap->eFocus = s_TrkEdit.eState;
      pSnap->nCharPosition = s_TrkEdit.nPosition;
      pSnap->bVisible = s_TrkEdit.bVisible;
      pSnap->u32Style = s_TrkEdit.u32Style;
      pSnap->u32ActualColor = s_TrkEdit.u32ActualColor;
      pSnap->u32ColorSetting = s_TrkEdit.u32ColorSetting;
      pSnap->bUseRandomColor = s_TrkEdit.bUseRandomColor;
      memcpy(pSnap->sText1, s_TrkEdit.sName, sizeof pSnap->sText1);
      break;
    default: break;
  }
}

}  // namespace navedit

// ------------------------------------------------------------ opening
void NAV_EDIT_vCurrentTrackAppearanceSetup(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  // vClear runs first because it resets nLang and the dirty flags that this open relies on.
  vClear();
  TRK_EDIT& t = s_TrkEdit;
  t.eState = TRK_EDIT_VISIBILITY;
  BOOLEAN b = TRUE;
  // If SCTV is missing, the current track counts as visible.
  t.bVisible = H_DATABASE_bFetchBoolean(FCID("SCTV"), &b) ? (b ? TRUE : FALSE) : TRUE;
  vFetchU32(FCID("SNCP"), &t.u32Style);
  vFetchU32(FCID("SNCC"), &t.u32ActualColor);
  // Clamping keeps the style within 0 to 4 and the colour within 0 to 15, the ranges that drawing
  // and stepping assume.
  t.u32Style = std::min<U32>(t.u32Style, TRACK_STYLE_COLOR_BY_DEPTH);
  t.u32ActualColor &= 15;
  vOpen(NAV_EDIT_CURRENT_TRACK_APPEARANCE, Current_Track);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}

void NAV_EDIT_vTrackDefaultsSetup(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  vClear();
  TRK_EDIT& t = s_TrkEdit;
  t.eState = TRK_EDIT_VISIBILITY;
  // Visibility is stored as all-ones or zero, the same form T_NAV_vEDTSave writes. The all-ones
  // start value makes a missing SNDV read as visible.
  U32 u = 0xFFFFFFFF;
  vFetchU32(FCID("SNDV"), &u);
  t.bVisible = u != 0 ? TRUE : FALSE;
  vFetchU32(FCID("SNDS"), &t.u32Style);
  vFetchU32(FCID("SNRC"), &t.u32ColorSetting);
  vFetchU32(FCID("SNDC"), &t.u32ActualColor);
  t.u32Style = std::min<U32>(t.u32Style, TRACK_STYLE_COLOR_BY_DEPTH);
  t.u32ColorSetting = std::min<U32>(t.u32ColorSetting, kRandomColour);
  t.u32ActualColor &= 15;
  // The random flag is derived from the setting, so a stored setting of 16 reopens with random
  // selected.
  t.bUseRandomColor = t.u32ColorSetting == kRandomColour ? TRUE : FALSE;
  vOpen(NAV_EDIT_TRACK_DEFAULT, Default_Track);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}

void T_NAV_EDIT_vEditTrackSetup(U32 nIndex, void (*pSave)(U32), void (*pCancel)(U32), DB_TEXT_RECORD pTitle) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  vClear();
  TRK_EDIT& t = s_TrkEdit;
  // Focus starts on Name here; the other two dialogs start on Visibility.
  t.eState = TRK_EDIT_NAME;
  t.nIndex = nIndex;
  t.pSave = pSave;
  t.pCancel = pCancel;
  // The buffer is zeroed before the copy, and the last byte is forced to NUL afterwards, so the
  // name is terminated whatever length is copied.
  memset(t.sName, 0, sizeof t.sName);
  t.u16Count = 0;
  t.u32DateTime = 0;
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vCopyTrackInfo(nIndex, t.sName, sizeof t.sName, &t.u16Count, &t.u32DateTime);
  t.sName[sizeof t.sName - 1] = '\0';
  t.bVisible = T_NAV_bGetTrackVisibility(nIndex);
  t.u32Style = std::min<U32>(T_NAV_nGetTrackStyle(nIndex), TRACK_STYLE_COLOR_BY_DEPTH);
  t.u32ActualColor = T_NAV_nGetTrackColor(nIndex) & 15;
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
  vOpen(NAV_EDIT_TRACK, pTitle);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}

BOOLEAN T_NAV_EDIT_bSelectTrackSetup(void (*pSelect)(U16), DB_TEXT_RECORD pConfirmation, DB_TEXT_RECORD pTitle) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  TRK_SEL& d = s_TrkSel;
  U32 n = 0;
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vGetTracks(&n, d.au16SortedIndexes);
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
  // The count is capped at 50, the length of au16SortedIndexes. With no tracks, nothing opens and
  // FALSE is returned.
  d.nCount = std::min<U32>(n, 50);
  if (d.nCount == 0) {
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    return FALSE;
  }
  d.nPosition = d.nTop = 0;
  d.nLang = u32Language();
  d.pSelect = pSelect;
  d.pConfirmation = pConfirmation;
  vOpen(NAV_EDIT_SELECT_TRACK, pTitle);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  return TRUE;
}

// ------------------------------------------------------------ closing
void T_NAV_vSTSelect(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  // Nothing happens if the select dialog is not open or the position is outside the list.
  if (s_eNavEditState != NAV_EDIT_SELECT_TRACK || s_TrkSel.nPosition < 0 ||
      s_TrkSel.nPosition >= (S32)s_TrkSel.nCount) {
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    return;
  }
  // The slot and callback are read before NAV_EDIT_vResetState. The callback runs after
  // RES_NAV_EDIT is released, so a callback that takes that lock, as the setup functions do, does
  // not run while it is held.
  const U16 slot = s_TrkSel.au16SortedIndexes[s_TrkSel.nPosition];
  void (*pSelect)(U16) = s_TrkSel.pSelect;
  NAV_EDIT_vResetState();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  if (pSelect != nullptr) pSelect(slot);
  else vClick(true);
}

void T_NAV_vSTCancel(void) { T_NAV_vSWCancel(); }

void T_NAV_vETCancel(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  const bool bOpen = s_eNavEditState != NAV_EDIT_NONE;
  NAV_EDIT_vResetState();
  void (*pCancel)(U32) = s_TrkEdit.pCancel;
  const U32 slot = s_TrkEdit.nIndex;
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  // Only T_NAV_EDIT_vEditTrackSetup sets pCancel; vClear sets it to null for the other two
  // dialogs. The callback runs only if a dialog was actually open.
  if (bOpen && pCancel != nullptr) pCancel(slot);
  vClick(true);
}

void T_NAV_vECTSave(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  // The state is copied before NAV_EDIT_vResetState, so the values written below are the edited
  // ones.
  const TRK_EDIT t = s_TrkEdit;
  if (t.bStyleDirty) (void)H_DATABASE_bUpdateValueU32(FCID("SNCP"), t.u32Style, P_NORMAL);
  if (t.bColorDirty) (void)H_DATABASE_bUpdateValueU32(FCID("SNCC"), t.u32ActualColor, P_NORMAL);
  if (t.bVisibleDirty) (void)H_DATABASE_bUpdateValueBoolean(FCID("SCTV"), t.bVisible, P_NORMAL);
  NAV_EDIT_vResetState();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  vClick(true);
  // The chart is redrawn only when style or colour changed; a visibility change alone does not
  // trigger it.
  if (t.bStyleDirty || t.bColorDirty) T_CHART_vReRenderAll();
}

void T_NAV_vEDTSave(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  const TRK_EDIT t = s_TrkEdit;
  if (t.bVisibleDirty) (void)H_DATABASE_bUpdateValueU32(FCID("SNDV"), t.bVisible ? 0xFFFFFFFFu : 0u, P_NORMAL);
  if (t.bStyleDirty) (void)H_DATABASE_bUpdateValueU32(FCID("SNDS"), t.u32Style, P_NORMAL);
  // Both values are saved together so the random setting and the colour shown with it stay
  // consistent.
  if (t.bColorDirty) {
    (void)H_DATABASE_bUpdateValueU32(FCID("SNRC"), t.u32ColorSetting, P_NORMAL);
    (void)H_DATABASE_bUpdateValueU32(FCID("SNDC"), t.u32ActualColor, P_NORMAL);
  }
  NAV_EDIT_vResetState();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  vClick(true);
}

void T_NAV_vETSave(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  const TRK_EDIT t = s_TrkEdit;
  // The name is written every time, unlike the other fields, which are written only when their
  // dirty flag is set.
  T_NAV_vRenameTrack(t.nIndex, t.sName);
  if (t.bVisibleDirty) T_NAV_vSetTrackVisibility(t.nIndex, t.bVisible);
  if (t.bStyleDirty) T_NAV_bSetTrackStyle(t.nIndex, t.u32Style);
  if (t.bColorDirty) T_NAV_bSetTrackColor(t.nIndex, t.u32ActualColor);
  NAV_EDIT_vResetState();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  // The caller's save callback runs after RES_NAV_EDIT is released.
  if (t.pSave != nullptr) t.pSave(t.nIndex);
  vClick(true);
  if (t.bVisibleDirty || t.bStyleDirty || t.bColorDirty) T_CHART_vReRenderAll();
}

