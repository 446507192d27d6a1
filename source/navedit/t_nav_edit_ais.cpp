// The AIS dialogs: the collision limits (CPA in nautical miles, TCPA in
// minutes and seconds) and the list of received targets, from which the
// chart cursor is sent to a target.
//
// Mutex order: RES_NAV_EDIT (10) before RES_AIS_DATA (68), everywhere.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/history/history_upcalls.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_datum.h"
#include "source/navedit/t_nav_edit_priv.h"
#include "source/serial/ais_reader.h"
#include "source/serial/ais_targets.h"
#include "source/ui/t_info.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu_controls.h"

using namespace navedit;

namespace {

NAV_LOCAL_TEXT(CPA_Limits, "CPA Limits");
NAV_LOCAL_TEXT(CPA, "CPA");
NAV_LOCAL_TEXT(TCPA, "TCPA");
NAV_LOCAL_TEXT(MMSI, "MMSI");
NAV_LOCAL_TEXT(IMO, "IMO");
NAV_LOCAL_TEXT(Last_Message, "Last Message");
NAV_LOCAL_TEXT(Speed, "Speed");
NAV_LOCAL_TEXT(Registration, "Registration");

// Focus of the limits dialog in screen order, from the CPA row down to Save. Each value state is
// its row's state plus one, which vAisLimitsLeft and the EXIT key rely on when they step back by
// subtracting 1.
enum AIS_EDIT_STATE : U32 {
  AIS_EDIT_NONE = 0,
  AIS_EDIT_CPA = 1,
  AIS_EDIT_CPA_VALUE = 2,
  AIS_EDIT_TCPA = 3,
  AIS_EDIT_TCPA_VALUE = 4,
  AIS_EDIT_SAVE = 5,
};

// What the edit texts can hold: 99.99 NM and 99 minutes 59 seconds.
constexpr F32 kMaxCPA = 99.99f;
// 99 minutes 59 seconds, counted in seconds: 5999.
constexpr U32 kMaxTCPA = 99 * 60 + 59;

// State of the limits dialog. sCPA and sTCPA are the digit texts being edited ("03.50NM",
// "01:05"), and nPosition is the index of the digit under the cursor in the focused text. fCPA and
// nTCPA are the values the texts were built from. The dirty flags mark which text a digit step
// changed, so saving writes only that one.
struct AIS_EDIT {
  AIS_EDIT_STATE eState;
  S32 nPosition;
  U32 nLang;
  char sCPA[8];
  char sTCPA[6];
  F32 fCPA;
  U32 nTCPA;
  BOOLEAN bCPADirty;
  BOOLEAN bTCPADirty;
};
// State of the target list. nSelIndex is the selected target's index and nStartIndex the index
// shown on the top row of the nine. nMMSI is the selected target's MMSI, 0 when none is being
// followed.
struct AIS_LIST {
  S32 nSelIndex;
  ULONG nMMSI;
  U32 nLang;
  S32 nStartIndex;
};

AIS_EDIT s_AisEdit{};
AIS_LIST s_AisList{};

bool bDigit(char c) { return c >= '0' && c <= '9'; }

// The text the arrows edit: sCPA in AIS_EDIT_CPA_VALUE, sTCPA in every other state. Callers reach
// it only while a value is being edited.
char* pcEditText(void) { return s_AisEdit.eState == AIS_EDIT_CPA_VALUE ? s_AisEdit.sCPA : s_AisEdit.sTCPA; }

// The edit texts: blanks among the first five characters become zeros.
void vBuildTexts(void) {
  AIS_EDIT& a = s_AisEdit;
  // Example: fCPA 3.5 gives " 3.50NM" (7 characters plus the terminator fill the 8 bytes) and
  // nTCPA 65 gives " 1: 5". The loop turns these into "03.50NM" and "01:05", so every editable
  // place holds a digit.
  snprintf(a.sCPA, sizeof a.sCPA, "%5.2fNM", (double)a.fCPA);
  snprintf(a.sTCPA, sizeof a.sTCPA, "%2d:%2d", (int)(a.nTCPA / 60), (int)(a.nTCPA % 60));
  for (int i = 0; i < 5; ++i) {
    if (a.sCPA[i] == ' ') a.sCPA[i] = '0';
    if (a.sTCPA[i] == ' ') a.sTCPA[i] = '0';
  }
}

// Moves the cursor to the next digit on the right, skipping '.', ':' and "NM". Past the last digit
// the focus leaves the value for the next row: CPA's value goes to the TCPA row, TCPA's value to
// Save. In "03.50NM", from index 1 it lands on 3; from index 4 it leaves.
void T_NAV_vAisLimitsRight(void) {
  AIS_EDIT& a = s_AisEdit;
  const char* s = pcEditText();
  for (S32 i = a.nPosition + 1; s[i] != '\0'; ++i) {
    if (bDigit(s[i])) {
      a.nPosition = i;
      return;
    }
  }
  a.nPosition = 0;
  a.eState = a.eState == AIS_EDIT_CPA_VALUE ? AIS_EDIT_TCPA : AIS_EDIT_SAVE;
}

// Mirror of the move right: past the first digit the state drops by one, from a value back to its
// own row.
void vAisLimitsLeft(void) {
  AIS_EDIT& a = s_AisEdit;
  const char* s = pcEditText();
  for (S32 i = a.nPosition - 1; i >= 0; --i) {
    if (bDigit(s[i])) {
      a.nPosition = i;
      return;
    }
  }
  a.nPosition = 0;
  a.eState = (AIS_EDIT_STATE)(a.eState - 1);
}

// Turns the digit under the cursor up or down, wrapping with no carry: '9' up gives '0' and the
// digit on its left stays as it was. The dirty flag of the edited text is set on every step.
void vAisLimitsStep(bool bUp) {
  AIS_EDIT& a = s_AisEdit;
  char& c = pcEditText()[a.nPosition];
  if (!bDigit(c)) return;
  c = bUp ? (c == '9' ? '0' : (char)(c + 1)) : (c == '0' ? '9' : (char)(c - 1));
  if (a.eState == AIS_EDIT_CPA_VALUE) a.bCPADirty = TRUE;
  else a.bTCPADirty = TRUE;
}

// Opens the confirmation; its two answers call the save or the cancel below.
void vAskSave(void) {
  T_NAV_CONF_vSetup(pcText(NAV_EDIT_txtSave_Changes, s_AisEdit.nLang), &T_NAV_vAisLimitsSave, &T_NAV_vAisLimitsCancel);
}

// One labelled value row. The label is highlighted when its row has the focus and the value box is
// filled while its value is being edited. The text is then drawn with the cursor box at nPosition,
// or plain in the 16 font otherwise.
void vDrawValueRow(BITMAP* pBitmap, DB_TEXT_RECORD pLabel, S32 y, S32 boxY, S32 textY, const char* pcValue,
                   bool bLabel, bool bEditing, S32 nPosition) {
  const AIS_EDIT& a = s_AisEdit;
  vDrawLabel(pBitmap, pLabel, a.nLang, y, bLabel);
  if (bEditing) G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{348, boxY + 1}, 230, 25, 3);
  G_BOX_vDrawRounded(pBitmap, col(130), POINT{348, boxY}, 230, 27, 3);
  if (bEditing) {
    vDrawEditText(pBitmap, pcValue, 353, textY, nPosition);
    return;
  }
  POINT at{353, textY};
  G_STRING_vPut(pBitmap, col(131), &at, pFont16(), pcValue);
}

// Follows the selected target when targets before it come or go.
void vFollowSelection(void) {
  // Example: the target selected at 5 with page start 2 is now at 3 after two targets before it
  // went. Start becomes 0 and selection 3, keeping it on the same screen row. If the MMSI is no
  // longer found, nothing moves.
  AIS_LIST& l = s_AisList;
  if (l.nMMSI == 0) return;
  const S32 at = T_NMEA_s32GetAisIndex((U32)l.nMMSI);
  if (at < 0 || at == l.nSelIndex) return;
  l.nStartIndex = std::max<S32>(l.nStartIndex + (at - l.nSelIndex), 0);
  l.nSelIndex = at;
}

// Keeps the MMSI of the target at nSelIndex so later renders can follow it; when no target is
// there, nMMSI keeps its old value.
void vSelectMMSI(void) {
  ais_DeviceInfo* p = nullptr;
  if (T_NMEA_bScanAisPoints(s_AisList.nSelIndex, &p)) s_AisList.nMMSI = p->aisInfo.MMSI;
}

// A target's name (split in two lines from 10 characters on), MMSI, IMO
// and speed as the list shows them; "" where the target has none.
struct TARGET_TEXTS {
  // The name holds at most 20 characters. acFirst and acSecond are filled only for names of 10 or
  // more characters; otherwise both stay empty.
  char acName[21];
  char acFirst[16];
  char acSecond[16];
  char acMMSI[24];
  char acIMO[24];
  char acSpeed[24];
};

// The texts are zeroed first, so any validity flag that is not set leaves its text "". A
// 13-character name "ABCDEFGHIJKLM" splits into "ABCDEFGH-" and "IJKLM"; only characters 8 to 15
// reach the second line. The MMSI is printed in every case.
void vTargetTexts(const aisTargetINFO& t, TARGET_TEXTS* pT) {
  *pT = TARGET_TEXTS{};
  if (t.validityFlag[NAME_FLAG_INDEX]) {
    snprintf(pT->acName, sizeof pT->acName, "%.20s", (const char*)t.Name);
    if (strlen(pT->acName) >= 10) {
      snprintf(pT->acFirst, sizeof pT->acFirst, "%.8s-", pT->acName);
      snprintf(pT->acSecond, sizeof pT->acSecond, "%.8s", pT->acName + 8);
    }
  }
  snprintf(pT->acMMSI, sizeof pT->acMMSI, "%lu", (unsigned long)t.MMSI);
  if (t.validityFlag[IMO_FLAG_INDEX]) snprintf(pT->acIMO, sizeof pT->acIMO, "%lu", (unsigned long)t.IMO);
  if (t.validityFlag[SOG_FLAG_INDEX]) snprintf(pT->acSpeed, sizeof pT->acSpeed, "%.2f", t.Sog);
}

void vDrawTargetRow(BITMAP* pBitmap, const ais_DeviceInfo& d, S32 y) {
  const aisTargetINFO& t = d.aisInfo;
  const FONT_DEF* f = pFont11();
  const COLOR c = col(131);
  auto put = [&](S32 x, S32 yy, const char* s) {
    POINT at{x, yy};
    G_STRING_vPut(pBitmap, c, &at, f, s);
  };
  TARGET_TEXTS texts;
  vTargetTexts(t, &texts);
  // An unsplit name goes on the row's own line. A split name puts its first half 14 above the line
  // and its second half 14 below, since y counts upward in this list (the header sits at H - 24,
  // above the rows).
  if (texts.acFirst[0] == '\0') {
    put(8, y, texts.acName);
  } else {
    put(8, y + 14, texts.acFirst);
    put(8, y - 14, texts.acSecond);
  }
  put(120, y, texts.acMMSI);
  put(247, y, texts.acIMO);
  char acTime[INFO_STRING_SIZE] = "";
  // The last-message column formats ReceiveLastTime into acTime, and the same buffer is reused for
  // TCPA next.
  T_INFO_vFormatTime((U32)d.ReceiveLastTime, TRUE, TRUE, acTime, nullptr, nullptr);
  put(374, y, acTime);
  put(501, y, texts.acSpeed);
  // TCPA in minutes becomes seconds: 2.5 gives 150. Zero, negative values and 4e9 seconds or more
  // show as 0, which keeps the cast inside U32.
  const double seconds = t.TCPA > 0 ? t.TCPA * 60.0 : 0.0;
  T_INFO_vFormatTime(seconds < 4.0e9 ? (U32)seconds : 0, FALSE, FALSE, acTime, nullptr, nullptr);
  put(593, y, acTime);
  // Registration is looked up from the MMSI; a null answer draws an empty cell.
  const char* reg = GetRegInfoFromMMSI((S32)t.MMSI);
  put(665, y, reg != nullptr ? reg : "");
}

}  // namespace

namespace navedit {

// Draws the limits dialog: the frame, the CPA row at 362, the TCPA row at 306 and Save at 250.
// Each row's highlight is derived from the one AIS_EDIT state.
void vAisLimitsRender(BITMAP* pBitmap) {
  const AIS_EDIT& a = s_AisEdit;
  vDrawEditBox(pBitmap, s_pNavEditTitle, a.nLang, 216, 198, 217, 196);
  vDrawValueRow(pBitmap, CPA, 362, 357, 362, a.sCPA, a.eState == AIS_EDIT_CPA, a.eState == AIS_EDIT_CPA_VALUE,
                a.nPosition);
  vDrawValueRow(pBitmap, TCPA, 306, 301, 305, a.sTCPA, a.eState == AIS_EDIT_TCPA, a.eState == AIS_EDIT_TCPA_VALUE,
                a.nPosition);
  vDrawSave(pBitmap, a.nLang, 250, a.eState == AIS_EDIT_SAVE);
}

// Keys of the limits dialog. EXIT backs out one level: from a value to its row, else to the save
// question when either value was stepped, else it closes with nothing saved. Keys other than EXIT
// and the cursor return FALSE for the caller to handle.
BOOLEAN bAisLimitsKeys(MSG_KEY_CHANGE* pMsg) {
  AIS_EDIT& a = s_AisEdit;
  if (pMsg->key == KEY_MASK_EXIT) {
    if (a.eState == AIS_EDIT_CPA_VALUE || a.eState == AIS_EDIT_TCPA_VALUE) {
      a.eState = (AIS_EDIT_STATE)(a.eState - 1);
      a.nPosition = 0;
      vClick(true);
    } else if (a.bCPADirty || a.bTCPADirty) {
      vAskSave();
      vClick(true);
    } else {
      NAV_EDIT_vResetState();
      vClick(true);
    }
    return TRUE;
  }
  if (pMsg->key != KEY_MASK_CURSOR) return FALSE;
  // Row states move the focus and value states edit. On the CPA row, NORTH and WEST change nothing
  // but still give the good click.
  const CURSOR_POSITION c = pMsg->cursor;
  switch (a.eState) {
    case AIS_EDIT_CPA:
      if (c == CURSOR_EAST) {
        a.eState = AIS_EDIT_CPA_VALUE;
        a.nPosition = 0;
      } else if (c == CURSOR_SOUTH) {
        a.eState = AIS_EDIT_TCPA;
      }
      vClick(true);
      break;
    case AIS_EDIT_TCPA:
      if (c == CURSOR_NORTH || c == CURSOR_WEST) {
        a.eState = AIS_EDIT_CPA;
      } else if (c == CURSOR_EAST) {
        a.eState = AIS_EDIT_TCPA_VALUE;
        a.nPosition = 0;
      } else if (c == CURSOR_SOUTH) {
        a.eState = AIS_EDIT_SAVE;
      }
      vClick(true);
      break;
    case AIS_EDIT_CPA_VALUE:
    case AIS_EDIT_TCPA_VALUE:
      // NORTH steps the digit up and SOUTH steps it down; EAST and WEST move between digits, and
      // past either end onto a row.
      if (c == CURSOR_NORTH || c == CURSOR_SOUTH) vAisLimitsStep(c == CURSOR_NORTH);
      else if (c == CURSOR_EAST) T_NAV_vAisLimitsRight();
      else if (c == CURSOR_WEST) vAisLimitsLeft();
      // While a key repeats (count above 1), the step makes no click.
      if (pMsg->count <= 1) vClick(true);
      break;
    case AIS_EDIT_SAVE:
      if (c == CURSOR_NORTH || c == CURSOR_WEST) {
        a.eState = AIS_EDIT_TCPA;
        vClick(true);
      } else if (c == CURSOR_EAST) {
        // Save asks for confirmation even when nothing was changed; the save itself writes only
        // the dirty values.
        vAskSave();
        vClick(true);
      } else if (c == CURSOR_SOUTH) {
        // Save is the last row, so SOUTH gives the bad click.
        vClick(false);
      }
      break;
    default: break;
  }
  return TRUE;
}

// Keys of the target list, called under RES_NAV_EDIT. RES_AIS_DATA is taken after it, keeping the
// file's lock order, while the target table is read.
BOOLEAN bAisListKeys(MSG_KEY_CHANGE* pMsg) {
  AIS_LIST& l = s_AisList;
  if (bCloseOnExit(pMsg)) return TRUE;
  // Any key other than EXIT and the cursor is consumed with the bad click.
  if (pMsg->key != KEY_MASK_CURSOR) {
    vClick(false);
    return TRUE;
  }
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  switch (pMsg->cursor) {
    case CURSOR_NORTH:
      // Already on the first target, so nothing moves.
      if (l.nSelIndex <= 0) {
        vClick(false);
        break;
      }
      --l.nSelIndex;
      // The page scrolls up by one when the selection leaves its top row.
      if (l.nSelIndex < l.nStartIndex) l.nStartIndex = l.nSelIndex;
      vSelectMMSI();
      vClick(true);
      break;
    case CURSOR_SOUTH:
      // Past the last target nothing moves. The page of nine rows scrolls down once the selection
      // goes below its bottom row, start + 8: with start 0, selecting 9 makes start 1.
      if (l.nSelIndex + 1 >= (S32)T_NMEA_u32GetAisNumOfTargets()) {
        vClick(false);
        break;
      }
      ++l.nSelIndex;
      if (l.nSelIndex > l.nStartIndex + 8) ++l.nStartIndex;
      vSelectMMSI();
      vClick(true);
      break;
    case CURSOR_EAST: {
      // EAST closes the dialog and the menus before sending the cursor to the selected target.
      // When no target sits at that index, nothing is sent but the click is still good.
      NAV_EDIT_vResetState();
      T_MENU_vRemoveMenus();
      ais_DeviceInfo* p = nullptr;
      if (T_NMEA_bScanAisPoints(l.nSelIndex, &p)) NAV_EDIT_vCursorToAisPoint(p);
      vClick(true);
      break;
    }
    case CURSOR_WEST: vClick(false); break;
    default: break;
  }
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
  return TRUE;
}

// Copies the open AIS dialog's state into the snapshot; in any other state pSnap is left
// untouched. The text copies take each field's full size, terminator included.
void vSnapshotAis(NAV_EDIT_SNAPSHOT* pSnap) {
  if (s_eNavEditState == NAV_EDIT_AIS_CPA_LIMIT) {
    pSnap->eFocus = s_AisEdit.eState;
    pSnap->nCharPosition = s_AisEdit.nPosition;
    memcpy(pSnap->sText1, s_AisEdit.sCPA, sizeof s_AisEdit.sCPA);
    memcpy(pSnap->sText2, s_AisEdit.sTCPA, sizeof s_AisEdit.sTCPA);
  } else if (s_eNavEditState == NAV_AIS_LIST) {
    pSnap->nSelIndex = s_AisList.nSelIndex;
    pSnap->nStartIndex = s_AisList.nStartIndex;
    pSnap->nMMSI = s_AisList.nMMSI;
  }
}

}  // namespace navedit

// ------------------------------------------------------------ limits
void NAV_EDIT_vAisLimitsSetUp(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  // The dialog always opens with focus on the CPA row, with both texts clean, in the current
  // language.
  AIS_EDIT& a = s_AisEdit;
  a.eState = AIS_EDIT_CPA;
  a.nPosition = 0;
  a.nLang = u32Language();
  a.bCPADirty = a.bTCPADirty = FALSE;
  F32 f = 0;
  U32 u = 0;
  // A value that cannot be fetched starts at 0.
  a.fCPA = H_DATABASE_bFetchFloat(FCID("SCPA"), &f) ? f : 0.0f;
  a.nTCPA = H_DATABASE_bFetchU32(FCID("STCP"), &u) ? u : 0;
  // The texts hold two digits before the point and two minute digits: a
  // stored value beyond them is shown (and kept, unless edited) clamped.
  if (!(a.fCPA >= 0.0f)) a.fCPA = 0.0f;
  if (a.fCPA > kMaxCPA) a.fCPA = kMaxCPA;
  if (a.nTCPA > kMaxTCPA) a.nTCPA = kMaxTCPA;
  // The texts are built only after clamping, so each fits its buffer: 99.99 gives "99.99NM" and
  // 5999 seconds gives "99:59".
  vBuildTexts();
  vOpen(NAV_EDIT_AIS_CPA_LIMIT, CPA_Limits);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}

// Parses back only the texts the arrows changed. "03.50NM" reads as 3.5 because sscanf stops at
// 'N', and "01:05" is read as minutes 01 and seconds 05, giving 65 seconds. Each digit wraps on
// its own, so the seconds text can reach 99 and is added as it stands: "01:75" gives 135.
void T_NAV_vAisLimitsSave(void) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  AIS_EDIT& a = s_AisEdit;
  if (a.bCPADirty) {
    float f = 0;
    if (sscanf(a.sCPA, "%f", &f) == 1) {
      a.fCPA = f;
      (void)H_DATABASE_bUpdateValueFloat(FCID("SCPA"), a.fCPA, P_NORMAL);
    }
  }
  if (a.bTCPADirty) {
    char acMin[3] = {a.sTCPA[0], a.sTCPA[1], '\0'}, acSec[3] = {a.sTCPA[3], a.sTCPA[4], '\0'};
    int m = 0, s = 0;
    if (sscanf(acMin, "%d", &m) == 1 && sscanf(acSec, "%d", &s) == 1) {
      a.nTCPA = (U32)(m * 60 + s);
      (void)H_DATABASE_bUpdateValueU32(FCID("STCP"), a.nTCPA, P_NORMAL);
    }
  }
  // The dialog closes under the lock; the click comes after the unlock.
  NAV_EDIT_vResetState();
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  vClick(true);
}

// Cancelling the save question goes to T_NAV_vSWCancel.
void T_NAV_vAisLimitsCancel(void) { T_NAV_vSWCancel(); }

// ------------------------------------------------------------ target list
BOOLEAN NAV_EDIT_vAisTargetListSetup(void) {
  // Opens only when SAIS reads TRUE and at least one target exists; otherwise it returns FALSE
  // with nothing opened.
  BOOLEAN bAis = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("SAIS"), &bAis) || !bAis) return FALSE;
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  ais_DeviceInfo* p = nullptr;
  // The first target's MMSI is read under RES_AIS_DATA, which here is always locked inside
  // RES_NAV_EDIT.
  const bool bAny = T_NMEA_bScanAisPoints(0, &p);
  const ULONG mmsi = bAny ? p->aisInfo.MMSI : 0;
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
  if (!bAny) {
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    return FALSE;
  }
  // What the list shows of each target, in its order, traced once.
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  // Logs every target with the same texts the list draws, scanning indexes from 0 until the scan
  // fails.
  for (int i = 0; T_NMEA_bScanAisPoints(i, &p); ++i) {
    TARGET_TEXTS texts;
    vTargetTexts(p->aisInfo, &texts);
    log_me("NAV EDIT: target %u MMSI %s name \"%s\" IMO %s speed %s", (unsigned)i, texts.acMMSI, texts.acName,
           texts.acIMO, texts.acSpeed);
  }
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
  // The list opens on the first target, follows its MMSI, and draws through its own render
  // function instead of T_NAV_EDIT_vRender.
  s_AisList.nSelIndex = s_AisList.nStartIndex = 0;
  s_AisList.nMMSI = mmsi;
  s_AisList.nLang = u32Language();
  vOpen(NAV_AIS_LIST, nullptr, &T_NAV_vAisRenderTargetList);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
  return TRUE;
}

// Renders the target list. pWindowSpec is unused, and a null bitmap or an already closed dialog
// draws nothing.
void T_NAV_vAisRenderTargetList(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  if (pBitmap == nullptr) return;
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  if (s_eNavEditState != NAV_AIS_LIST) {
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    return;
  }
  AIS_LIST& l = s_AisList;
  const S32 H = pBitmap->pixels_high;
  G_BOX_vDrawRoundedFilled(pBitmap, col(129), POINT{0, 104}, 799, (U32)(H - 105), 6);
  G_BOX_vDrawRounded(pBitmap, col(130), POINT{0, 104}, 800, (U32)(H - 105), 3);
  const FONT_DEF* f = pFont11();
  const S32 hy = H - 24;
  T_INFO_vDrawText(pBitmap, 8, hy, NAV_EDIT_txtName, f, l.nLang);
  T_INFO_vDrawText(pBitmap, 115, hy, MMSI, f, l.nLang);
  T_INFO_vDrawText(pBitmap, 242, hy, IMO, f, l.nLang);
  const S32 lw = (S32)G_STRING_u32GetWidth(f, pcText(Last_Message, l.nLang));
  // The Last Message header starts at 369 when it fits the 127-wide column, else it ends at 496: a
  // width of 150 starts it at 346.
  T_INFO_vDrawText(pBitmap, lw > 127 ? 496 - lw : 369, hy, Last_Message, f, l.nLang);
  T_INFO_vDrawText(pBitmap, 506, hy, Speed, f, l.nLang);
  T_INFO_vDrawText(pBitmap, 588, hy, TCPA, f, l.nLang);
  T_INFO_vDrawText(pBitmap, 660, hy, Registration, f, l.nLang);
  // The x position and width of the seven column cells, left to right.
  static const S32 kCellX[] = {1, 113, 240, 367, 494, 586, 658};
  static const U32 kCellW[] = {112, 127, 127, 127, 92, 72, 142};
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  // Before drawing, the selection follows its MMSI, so rows are placed by the target table as it
  // stands under RES_AIS_DATA.
  vFollowSelection();
  const S32 nTargets = (S32)T_NMEA_u32GetAisNumOfTargets();
  for (S32 r = 0; r < 9; ++r) {
    const S32 bottom = H - 87 - 51 * r;
    const bool bSel = l.nSelIndex - l.nStartIndex == r;
    for (int c = 0; c < 7; ++c) {
      if (bSel) G_BOX_vDrawRoundedFilled(pBitmap, col(128), POINT{kCellX[c], bottom + 1}, kCellW[c], 49, 3);
      G_BOX_vDrawRounded(pBitmap, col(130), POINT{kCellX[c], bottom}, kCellW[c], 51, 3);
    }
    if (bSel) U_MENU_vDrawArrowRight(pBitmap, POINT{786, bottom}, 17, col(131));
    ais_DeviceInfo* p = nullptr;
    // Rows beyond the last target keep empty cells.
    if (T_NMEA_bScanAisPoints(l.nStartIndex + r, &p)) vDrawTargetRow(pBitmap, *p, H - 71 - 51 * r);
  }
  // The more-tab shows an arrow for each way the selection can still move, and is drawn only when
  // at least one can.
  const BOOLEAN bUp = l.nSelIndex > 0 ? TRUE : FALSE;
  const BOOLEAN bDown = l.nSelIndex + 1 < nTargets ? TRUE : FALSE;
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
  if (bUp || bDown) T_NAV_vDrawMoreDownTab(pBitmap, POINT{741, H - 515}, bUp, bDown);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}

// Called when the target at s32Index with MMSI u32MMSI goes. It acts only when the list is open
// and that target was the selected one.
void NAV_EDIT_vDeleteTargetListIndex(U32 u32MMSI, S32 s32Index) {
  (void)L_MUTEX_LockWait(RES_NAV_EDIT);
  AIS_LIST& l = s_AisList;
  if (s_eNavEditState != NAV_AIS_LIST || (ULONG)u32MMSI != l.nMMSI) {
    (void)L_MUTEX_Unlock(RES_NAV_EDIT);
    return;
  }
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  const S32 last = (S32)T_NMEA_u32GetAisNumOfTargets() - 1;
  S32 look = s32Index;
  // If the deleted index is now past the end, or is 0, the MMSI is cleared and the index before is
  // tried; otherwise the target now at the same index, the one after, is selected. Example:
  // selected 3 of 7 goes, 6 remain, and index 3 is selected; had it been 6, index 5 would be.
  if (s32Index > last || s32Index == 0) {
    l.nMMSI = 0;
    look = s32Index - 1;
  }
  ais_DeviceInfo* p = nullptr;
  // When nothing is found at look, the selection index stays. In the cleared case nMMSI stays 0,
  // so vFollowSelection stops following.
  if (T_NMEA_bScanAisPoints(look, &p)) {
    l.nSelIndex = look;
    l.nMMSI = p->aisInfo.MMSI;
    // Keeps the new selection on the page when it moved above the top row.
    if (l.nSelIndex < l.nStartIndex) l.nStartIndex = l.nSelIndex;
  }
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
  (void)L_MUTEX_Unlock(RES_NAV_EDIT);
}

// Moves the chart cursor onto a target. It needs the boat's ILAT and ILON, both valid, and a
// readable IHDG; IHDC, when readable, replaces the heading written to ICHD. Without these, without
// a valid target position, or when the conversion fails, the click is bad and no cursor position
// is written.
void NAV_EDIT_vCursorToAisPoint(ais_DeviceInfo* pTarget) {
  S32 lat = 0, lon = 0;
  F32 heading = 0;
  BOOLEAN v1 = FALSE, v2 = FALSE, v3 = FALSE;
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  if (pTarget == nullptr || !H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &v1) || !v1 ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &v2) || !v2 || !H_DATABASE_bFetchFloat(FCID("IHDG"), &heading, &v3)) {
    (void)L_MUTEX_Unlock(RES_AIS_DATA);
    vClick(false);
    return;
  }
  F32 hdc = 0;
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &hdc)) heading = hdc;
  BOOLEAN bActive = FALSE;
  // The cursor is made active when ICAC is not TRUE or cannot be read.
  if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive) || !bActive) T_NAV_vMakeCursorActive();
  if (!pTarget->aisInfo.validityFlag[SHIPPOS_FLAG_INDEX]) {
    (void)L_MUTEX_Unlock(RES_AIS_DATA);
    vClick(false);
    return;
  }
  // The target position is copied out while RES_AIS_DATA is held; everything after this uses only
  // the copy.
  POSITION pos{pTarget->aisInfo.Latitude, pTarget->aisInfo.Longitude};
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
  POINT mm{0, 0};
  // The conversion into mm must be usable before anything is written.
  if (!NV_bUsable(nv_DegrToMeter(&pos, &mm))) {
    vClick(false);
    return;
  }
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), mm.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), mm.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICHD"), heading, P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);
  U32 datum = 0;
  // ICTD and ICND get the position in the chart datum SDTM when that setting reads a known datum,
  // otherwise in WGS84 as received.
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &datum) && datum < NO_MORE_DATUMS)
    WGS84_2_Datum(pos.lat, pos.lon, &pos.lat, &pos.lon, (DATUM_PLANE)datum);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), (F32)pos.lat, P_NORMAL, D_POSITION_LAT, nullptr,
                                          DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), (F32)pos.lon, P_NORMAL, D_POSITION_LON, nullptr,
                                          DB_NO_TIMEOUT);
  // The boat point is (lon, lat), x then y, matching mm, for the cursor's distance and bearing.
  const POINT boat{lon, lat};
  T_NAV_vUpdateCursorDistAndBearing(&boat, &mm);
  vClick(true);
}
