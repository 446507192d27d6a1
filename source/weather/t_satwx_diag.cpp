// The receiver's screens: "SWX Diagnostic", its 30 lines of reception and
// version values over two pages with the clear-memory and debug commands,
// and "SWX Info", the radio ID and the service's state.
#include <atomic>
#include <stdio.h>
#include <string.h>

#include "data/icons.h"
#include "source/accessory/acc_db.h"
#include "source/accessory/acc_text.h"
#include "source/base/cmd_id.h"
#include "source/core/version.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/navedit/t_nav_edit.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/u_menu.h"
#include "source/ui/u_menu_controls.h"
#include "source/weather/t_satwx_local.h"

using namespace satwx;

namespace {

// Screen titles and the connection texts chosen by T_SATWX_pcConnectionText.
ACC_TEXT_RECORD(SatWx_Diagnostic, "SWX Diagnostic");
ACC_TEXT_RECORD(SatWx_RadioID, "SWX Info");
ACC_TEXT_RECORD(SatWx_Authorized, "RorOzerude Authorized");
ACC_TEXT_RECORD(SatWx_Activation_Required, "Activation Required");
ACC_TEXT_RECORD(SatWx_Authorization_Required, "Authorization Required");
ACC_TEXT_RECORD(SatWx_Status_Unknown, "Status Unknown");
ACC_TEXT_RECORD(SWX_Signal_Strength, "Signal Strength:");
ACC_TEXT_RECORD(SWX_Tuner_Status, "Tuner Status:");
ACC_TEXT_RECORD(SWX_Lock_Status, "Lock Status:");
ACC_TEXT_RECORD(SWX_C_N_Values, "C/N Values:");
ACC_TEXT_RECORD(SWX_Ber, "BER:");
ACC_TEXT_RECORD(SWX_RS_Errors, "RS Errors %:");
ACC_TEXT_RECORD(SWX_NCO, "NCO:");
ACC_TEXT_RECORD(SWX_AGC, "AGC:");
ACC_TEXT_RECORD(SWX_Sync, "SYNC:");
ACC_TEXT_RECORD(SWX_Aud, "AUD:");
ACC_TEXT_RECORD(SWX_SDEC, "SDEC:");
ACC_TEXT_RECORD(SWX_SWXSTK, "SWXSTK VERSION:");
ACC_TEXT_RECORD(SWX_CBMSTK, "CBMSTK VERSION:");
ACC_TEXT_RECORD(SWX_SW_Version, "SW MODULE VERSION:");
ACC_TEXT_RECORD(SWX_HW_Version, "HW VERSION:");
ACC_TEXT_RECORD(SWX_MMI_Version, "MMI VERSION:");
ACC_TEXT_RECORD(SWX_Clear_NVM, "CLEAR NVM");
ACC_TEXT_RECORD(SWX_Debug, "DEBUG");
ACC_TEXT_RECORD(On, "On");
ACC_TEXT_RECORD(Off, "Off");
// Indexed by signal strength 0 to 4 through T_SATWX_pcSignalStrength.
ACC_TEXT_RECORD(SWX_Sig_None, "None");
ACC_TEXT_RECORD(SWX_Sig_Very_Weak, "Very Weak");
ACC_TEXT_RECORD(SWX_Sig_Weak, "Weak");
ACC_TEXT_RECORD(SWX_Sig_Marginal, "Marginal");
ACC_TEXT_RECORD(SWX_Sig_Good, "Good");

// Indexed by lock value: 0 gives 'U', 1 gives 'L', and T_SATWX_cLockLetter returns '?' above that.
const char s_aLockStatus[] = {'U', 'L'};
// Indexed by antenna status: 0 'U', 1 'D', 2 to 6 a blank, 7 'S', and 8 and above '?'.
const char s_aSatAntStatus[] = {'U', 'D', ' ', ' ', ' ', ' ', ' ', 'S'};
const DB_TEXT_RECORD s_aSignalStrength[] = {SWX_Sig_None, SWX_Sig_Very_Weak, SWX_Sig_Weak, SWX_Sig_Marginal,
                                            SWX_Sig_Good};
// Six icons for signal 0 to 5; larger values get the last one.
const ICON* const s_aSWXSignalStrengthIcon[] = {&SWX_Sig0, &SWX_Sig1, &SWX_Sig2, &SWX_Sig3, &SWX_Sig4, &SWX_Sig5};

// The two actions bound in the key table below, on the east key of the clear-memory item and on
// both side keys of the debug item.
constexpr SWXD_ACTION CLR = &T_SATWX_bConfirmClearNVM;
constexpr SWXD_ACTION DBG = &T_SATWX_bToggleDebug;

// The key tables, four entries a item: north, east, south, west.
const SWXD_ACTION s_apAction[SWXD_INFO_COUNT * 4] = {
    nullptr, nullptr, nullptr, nullptr,  // 0
    nullptr, nullptr, nullptr, nullptr,  // 1
    nullptr, nullptr, nullptr, nullptr,  // 2
    nullptr, nullptr, nullptr, nullptr,  // 3
    nullptr, nullptr, nullptr, nullptr,  // 4
    nullptr, nullptr, nullptr, nullptr,  // 5
    nullptr, nullptr, nullptr, nullptr,  // 6
    nullptr, nullptr, nullptr, nullptr,  // 7
    nullptr, nullptr, nullptr, nullptr,  // 8
    nullptr, nullptr, nullptr, nullptr,  // 9
    nullptr, nullptr, nullptr, nullptr,  // 10
    nullptr, nullptr, nullptr, nullptr,  // 11
    nullptr, nullptr, nullptr, nullptr,  // 12
    nullptr, nullptr, nullptr, nullptr,  // 13
    nullptr, nullptr, nullptr, nullptr,  // 14
    nullptr, nullptr, nullptr, nullptr,  // 15
    nullptr, nullptr, nullptr, nullptr,  // 16
    nullptr, CLR,     nullptr, nullptr,  // 17 clear memory
    nullptr, DBG,     nullptr, DBG,      // 18 debug
};

// Expands to one item's four next states: north and south go to the given numbers cast to the
// enum, while east and west stay on the item. The lock-status row, for example, gives 2,
// SWXD_LOCK_STATUS, 4, SWXD_LOCK_STATUS.
#define SWXD_ROW(item, north, south) (SWXD_DIAGNOSTIC_INFO) north, item, (SWXD_DIAGNOSTIC_INFO) south, item
// Indexed the same way as s_apAction, four entries per item; the first row is SWXD_NONE in every
// direction.
const SWXD_DIAGNOSTIC_INFO s_aeNextState[SWXD_INFO_COUNT * 4] = {
    SWXD_NONE,           SWXD_NONE,           SWXD_NONE,        SWXD_NONE,
    SWXD_ROW(SWXD_SIGNAL_STRENGTH, 1, 2),
    SWXD_ROW(SWXD_TUNER_STATUS, 1, 3),
    SWXD_ROW(SWXD_LOCK_STATUS, 2, 4),
    SWXD_ROW(SWXD_CN, 3, 5),
    SWXD_ROW(SWXD_BER, 4, 6),
    SWXD_ROW(SWXD_RS_ERRORS, 5, 7),
    SWXD_ROW(SWXD_NCO, 6, 8),
    SWXD_ROW(SWXD_AGC, 7, 9),
    SWXD_ROW(SWXD_SYNC, 8, 10),
    SWXD_ROW(SWXD_AUD, 9, 11),
    SWXD_ROW(SWXD_SDEC_VER, 10, 12),
    SWXD_ROW(SWXD_SWXSTK_VER, 11, 13),
    SWXD_ROW(SWXD_CBMSTK_VER, 12, 14),
    SWXD_ROW(SWXD_SW_VER, 13, 15),
    SWXD_ROW(SWXD_HW_VER, 14, 16),
    SWXD_ROW(SWXD_MMI_VER, 15, 17),
    SWXD_ROW(SWXD_CLEAR_NVM, 16, 18),
    SWXD_ROW(SWXD_DEBUG_VALUE, 17, 18),
};
#undef SWXD_ROW

// Colour-table index of both radio ID texts.
constexpr U32 COL_TEXT = 32;


// Formats into the line's value buffer; snprintf cuts the text at the buffer size and terminates
// it.
template <typename... A>
void vValue(SWXD_LINE* p, const char* fmt, A... a) {
  snprintf(p->acValue, sizeof p->acValue, fmt, a...);
}

// Every line's item and label; the value lines have none.
struct LINE_DEF {
  // The item the line belongs to. Value lines repeat their item, but the highlight is drawn only
  // on labelled lines.
  SWXD_DIAGNOSTIC_INFO eItem;
  // Null on value-only lines, which the draw function prints alone without a highlight.
  DB_TEXT_RECORD label;
};
const LINE_DEF s_aLines[SWXD_LINES] = {
    {SWXD_SIGNAL_STRENGTH, SWX_Signal_Strength},
    {SWXD_TUNER_STATUS, SWX_Tuner_Status},
    {SWXD_LOCK_STATUS, SWX_Lock_Status},
    {SWXD_CN, SWX_C_N_Values},
    {SWXD_CN, nullptr},
    {SWXD_CN, nullptr},
    {SWXD_BER, SWX_Ber},
    {SWXD_RS_ERRORS, SWX_RS_Errors},
    {SWXD_RS_ERRORS, nullptr},
    {SWXD_NCO, SWX_NCO},
    {SWXD_NCO, nullptr},
    {SWXD_NCO, nullptr},
    {SWXD_NCO, nullptr},
    {SWXD_AGC, SWX_AGC},
    {SWXD_SYNC, SWX_Sync},
    {SWXD_AUD, SWX_Aud},
    {SWXD_SDEC_VER, SWX_SDEC},
    {SWXD_SDEC_VER, nullptr},
    {SWXD_SWXSTK_VER, SWX_SWXSTK},
    {SWXD_SWXSTK_VER, nullptr},
    {SWXD_CBMSTK_VER, SWX_CBMSTK},
    {SWXD_CBMSTK_VER, nullptr},
    {SWXD_SW_VER, SWX_SW_Version},
    {SWXD_SW_VER, nullptr},
    {SWXD_HW_VER, SWX_HW_Version},
    {SWXD_HW_VER, nullptr},
    {SWXD_MMI_VER, SWX_MMI_Version},
    {SWXD_MMI_VER, nullptr},
    {SWXD_CLEAR_NVM, SWX_Clear_NVM},
    {SWXD_DEBUG_VALUE, SWX_Debug},
};

// Quarter steps: a raw 37 gives 9.25.
double dCN(U8 u8) { return u8 * 0.25; }
// The raw value is read as signed and multiplied by 370: 0xFFFF gives -370, 100 gives 37000.
int nSatNCO(U16 u16) { return (S16)u16 * 370; }
// Signed raw value times 5.78, cut toward zero: 10 gives 57, -3 gives -17.
int nTerrNCO(U16 u16) { return (int)((F32)(S16)u16 * 5.78f); }

// Prints four bytes in stored order, which the version readers fill as version, month, day, year.
void vVersion(SWXD_LINE* p, const char* fmt, const U8* v) { vValue(p, fmt, v[0], v[1], v[2], v[3]); }

// Whether the screen up took the cursor keys as well.
std::atomic<bool> s_bInfoCursorKeys{false};

// The keys other than the cursor keys are always taken; the cursor keys are taken only when
// bCursor is true, which the diagnostics screen passes and the radio ID screen does not.
void vRegisterKeys(bool bCursor) {
  (void)U_KEYBOARD_bRegisterKeys(M_SATWX, SATWX_KEYS_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  s_bInfoCursorKeys = bCursor;
  if (bCursor) {
    (void)U_KEYBOARD_bRegisterKeys(M_SATWX, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  }
}

// The focus highlight: a dark-grey outline and a white box one pixel inside.
void vHighlight(BITMAP* pBitmap, S32 x, S32 y, S32 w) {
  // For a label 100 wide at x 245, the outline spans 112 pixels from 245 and 24 rows from y-5, and
  // the fill spans 110 pixels from 246.
  G_BOX_vDrawRounded(pBitmap, colTable(COL_DARK_GREY), POINT{x, y - 5}, (U32)(w + 12), 24, 3);
  G_BOX_vDrawRoundedFilled(pBitmap, colTable(COL_WHITE), POINT{x + 1, y - 4}, (U32)(w + 10), 22, 3);
}

}  // namespace

// ------------------------------------------------------------ values

char T_SATWX_cLockLetter(U8 u8Lock) { return u8Lock < sizeof s_aLockStatus ? s_aLockStatus[u8Lock] : '?'; }

// Values beyond the table give '?'.
char T_SATWX_cAntennaLetter(U8 u8Antenna) {
  return u8Antenna < sizeof s_aSatAntStatus ? s_aSatAntStatus[u8Antenna] : '?';
}

// Values 0 to 4 give their text; anything larger gives "?".
const char* T_SATWX_pcSignalStrength(U16 u16Signal) {
  constexpr size_t n = sizeof s_aSignalStrength / sizeof s_aSignalStrength[0];
  return u16Signal < n ? ACC_pcText(s_aSignalStrength[u16Signal]) : "?";
}

// Clamps rather than rejects: a value of 9 gets the last icon, SWX_Sig5.
const ICON* T_SATWX_pSignalStrengthIcon(U16 u16Signal) {
  constexpr size_t n = sizeof s_aSWXSignalStrengthIcon / sizeof s_aSWXSignalStrengthIcon[0];
  return s_aSWXSignalStrengthIcon[u16Signal < n ? u16Signal : n - 1];
}

// Each nibble is weighted as a decimal digit, and the lowest one is the tenths: 0x1234 gives
// 123.4.
F32 T_SATWX_fBCD(U16 w) {
  const int d3 = w >> 12, d2 = (w >> 8) & 15, d1 = (w >> 4) & 15, d0 = w & 15;
  return (F32)(d3 * 100 + d2 * 10 + d1) + (F32)d0 * 0.1f;
}

// Only connected and the two activation or authorization states have their own text; every other
// state reads as unknown.
const char* T_SATWX_pcConnectionText(CONNECTION_STATUS eStatus) {
  switch (eStatus) {
    case CONNECTION_STATUS_CONNECTED:
      return ACC_pcText(SatWx_Authorized);
    case CONNECTION_STATUS_ACTIVATION_REQUIRED:
      return ACC_pcText(SatWx_Activation_Required);
    case CONNECTION_STATUS_AUTHORIZATION_REQUIRED:
      return ACC_pcText(SatWx_Authorization_Required);
    default:
      return ACC_pcText(SatWx_Status_Unknown);
  }
}

void T_SATWX_vRadioIDText(const char* pcHwid, char* pcText) {
  // Eight characters with no terminator of their own: the ninth byte ends
  // them.
  memcpy(pcText, pcHwid, 8);
  // pcText must hold nine bytes.
  pcText[8] = '\0';
}

// Zeroes the values first, so any reader that writes nothing leaves zeros. Each reader takes the
// status lock on its own, so two values may come from different updates of the record.
void T_SATWX_vReadDiagnostics(SWXD_VALUES* v) {
  *v = SWXD_VALUES{};
  T_SATWX_DATA_vReadSWXStatus_SignalStrength(&v->u16SignalStrength);
  T_SATWX_DATA_vReadSWXStatus_TunerStatus(v->au8Tuner);
  T_SATWX_DATA_vReadSWXStatus_LockStatus(v->au8Lock);
  T_SATWX_DATA_vReadSWXStatus_CNValues(1, v->au8CN1);
  T_SATWX_DATA_vReadSWXStatus_CNValues(2, v->au8CN2);
  T_SATWX_DATA_vReadSWXStatus_BER(v->au16BER);
  T_SATWX_DATA_vReadSWXStatus_RSErrors(v->au16RS);
  T_SATWX_DATA_vReadSWXStatus_NCO(1, v->au16NCO1);
  T_SATWX_DATA_vReadSWXStatus_NCO(2, v->au16NCO2);
  T_SATWX_DATA_vReadSWXStatus_NCO(3, v->au16NCOTerr);
  T_SATWX_DATA_vReadSWXStatus_AGC(v->au8AGC);
  T_SATWX_DATA_vReadSWXStatus_Sync(&v->u8Sync);
  T_SATWX_DATA_vReadSWXStatus_AUD(&v->u8Aud);
  T_SATWX_DATA_vReadSWXStatus_SDEC(v->au8SDEC);
  T_SATWX_DATA_vReadSWXStatus_SwxStk(v->au8SwxStk);
  T_SATWX_DATA_vReadSWXStatus_CBMStk(v->au8CBMStk);
  T_SATWX_DATA_vReadSWXStatus_SWModVersion(v->au8SWMod);
  T_SATWX_DATA_vReadSWXStatus_HWVersion(&v->u8HW);
  T_SATWX_DATA_vReadSWXStatus_DebugMode(&v->u8Debug);
  // The running software's version text, cut to the buffer.
  snprintf(v->acVersion, sizeof v->acVersion, "%s", VERSION_pversion_infoGetCurrentVersion()->version);
  v->u16SoftwareVersionx1000 = T_SATWX_u16FetchSoftwareVersionx1000();
}

void T_SATWX_vFormatDiagnosticsLine(const SWXD_VALUES* v, U8 u8Line, SWXD_LINE* p) {
  p->acValue[0] = '\0';
  // An out-of-range index gives no item, no label and an empty value; lines with no case below
  // also keep the empty value.
  if (u8Line >= SWXD_LINES) {
    p->eItem = SWXD_NONE;
    p->pcLabel = nullptr;
    return;
  }
  p->eItem = s_aLines[u8Line].eItem;
  p->pcLabel = s_aLines[u8Line].label != nullptr ? ACC_pcText(s_aLines[u8Line].label) : nullptr;
  switch (u8Line) {
    case 0:
      vValue(p, "%s", T_SATWX_pcSignalStrength(v->u16SignalStrength));
      break;
    case 1:
      vValue(p, "%c, %c, x%02x", T_SATWX_cLockLetter(v->au8Tuner[0]), T_SATWX_cAntennaLetter(v->au8Tuner[1]),
             v->au8Tuner[2]);
      break;
    case 2: {
      char c[6];
      for (int i = 0; i < 6; ++i) c[i] = T_SATWX_cLockLetter(v->au8Lock[i]);
      vValue(p, "%c%c, %c%c, %c%c", c[0], c[1], c[2], c[3], c[4], c[5]);
      break;
    }
    case 4:
      // Raw 37 and 40 print as C/N A: 9.25 10.00.
      vValue(p, "C/N A: %02.2f %02.2f", dCN(v->au8CN1[0]), dCN(v->au8CN1[1]));
      break;
    case 5:
      vValue(p, "C/N B: %02.2f %02.2f", dCN(v->au8CN2[0]), dCN(v->au8CN2[1]));
      break;
    case 6:
      // BCD words: 0x0123 prints as 12.3.
      vValue(p, "%3.1f   %3.1f   %3.1f", (double)T_SATWX_fBCD(v->au16BER[0]), (double)T_SATWX_fBCD(v->au16BER[1]),
             (double)T_SATWX_fBCD(v->au16BER[2]));
      break;
    case 8:
      vValue(p, "W:%3.1f   S:%3.1f   T:%3.1f", (double)T_SATWX_fBCD(v->au16RS[0]), (double)T_SATWX_fBCD(v->au16RS[1]),
             (double)T_SATWX_fBCD(v->au16RS[2]));
      break;
    case 10:
      // Raw 2 and 0xFFFE print as 740 and -740 Hz.
      vValue(p, "S1  HZ: %5d   %5d", nSatNCO(v->au16NCO1[0]), nSatNCO(v->au16NCO1[1]));
      break;
    case 11:
      vValue(p, "S2  HZ: %5d   %5d", nSatNCO(v->au16NCO2[0]), nSatNCO(v->au16NCO2[1]));
      break;
    case 12:
      vValue(p, "T   HZ: %5d   %5d", nTerrNCO(v->au16NCOTerr[0]), nTerrNCO(v->au16NCOTerr[1]));
      break;
    case 13:
      // Each AGC byte is read as signed, so 0xF0 prints as -16.
      vValue(p, "%d  %d", (int)(S8)v->au8AGC[0], (int)(S8)v->au8AGC[1]);
      break;
    case 14:
      vValue(p, "%d", (int)v->u8Sync);
      break;
    case 15:
      vValue(p, "x%02x", v->u8Aud);
      break;
    case 17:
      vVersion(p, "x%02x  %02x/%02x/%02x", v->au8SDEC);
      break;
    case 19:
      vVersion(p, "x%02x  %02x/%02x/%02x", v->au8SwxStk);
      break;
    case 21:
      vVersion(p, "%02x  %02x/%02x/%02x", v->au8CBMStk);
      break;
    case 23:
      vVersion(p, "x%02x  %02x/%02x/%02x", v->au8SWMod);
      break;
    case 25:
      vValue(p, "x%02x", v->u8HW);
      break;
    case 27:
      // Up to 19 characters of the version text, then the receiver version divided by 1000: 1020
      // prints as 1.020.
      vValue(p, "%.19s / %5.3f", v->acVersion, v->u16SoftwareVersionx1000 * 0.001);
      break;
    case 29:
      vValue(p, "%s", ACC_pcText(v->u8Debug != 0 ? On : Off));
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------ keys

SWXD_ACTION T_SATWX_pDiagnosticAction(U32 u32Entry) {
  // Entries outside the table have no action.
  return u32Entry < sizeof s_apAction / sizeof s_apAction[0] ? s_apAction[u32Entry] : nullptr;
}

SWXD_DIAGNOSTIC_INFO T_SATWX_eDiagnosticNextState(U32 u32Entry) {
  // Entries outside the table lead to SWXD_NONE.
  return u32Entry < sizeof s_aeNextState / sizeof s_aeNextState[0] ? s_aeNextState[u32Entry] : SWXD_NONE;
}

// Asks for the opposite of the stored debug value through the data task's mailbox; the stored
// value changes only when a later poll reports it. If the send fails, the message is freed and
// FALSE is returned.
BOOLEAN T_SATWX_bToggleDebug(void) {
  U8 u8Debug = 0;
  T_SATWX_DATA_vReadSWXStatus_DebugMode(&u8Debug);
  auto* m = static_cast<MSG_SATWX_DEBUG*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_DEBUG)));
  m->header.Cmd = CMD_ID_SATWX_DIAGNOSTIC_DEBUG;
  m->bDebugMode = u8Debug == 0 ? TRUE : FALSE;
  log_me("SATWX: debug mode %d asked", (int)m->bDebugMode);
  if (L_MBOX_Send(M_SATWX_DATA, m, 3, 0) != lsSUCCESS) {
    log_me("SATWX: debug mode not sent");
    H_MEMORY_vFree(m);
    return FALSE;
  }
  return TRUE;
}

// ------------------------------------------------------------ screens

void T_SATWX_vReleaseInfoKeys(void) {
  // The exchange clears the flag, so a second release unregisters only the keys other than the
  // cursor keys.
  const bool bCursor = s_bInfoCursorKeys.exchange(false);
  (void)U_KEYBOARD_bUnregisterKeys(M_SATWX, bCursor ? SATWX_KEYS_BUT_CURSOR | KEY_MASK_CURSOR : SATWX_KEYS_BUT_CURSOR);
}

namespace {

// A receiver screen takes the information layer from a "Retrieving Data"
// and holds it until EXIT.
void vTakeInfoLayer(void) {
  if (s_bDisplayRetrieveDataMsg.load()) T_SATWX_vDisplayRetrievingDataMsg(FALSE);
  s_bInfoScreenShown = true;
}

}  // namespace

// Opens with the focus on signal strength and takes the cursor keys, so the focus can move; the
// keys are registered before the layer.
void T_SATWX_vDiagnostics(void) {
  U_MENU_vClearMenus();
  vTakeInfoLayer();
  T_SATWX_vSetDiagnosticInfo(SWXD_SIGNAL_STRENGTH, 0);
  vRegisterKeys(true);
  (void)U_VIEW_bRegisterLayer(&T_SATWX_vDrawDiagnostics, SATWX_INFO_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                              nullptr);
  log_me("SATWX: diagnostics shown");
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// The info screen takes no cursor keys, since it has no focus to move.
void T_SATWX_vRadioID(void) {
  U_MENU_vClearMenus();
  vTakeInfoLayer();
  vRegisterKeys(false);
  (void)U_VIEW_bRegisterLayer(&T_SATWX_vDrawRadioID, SATWX_INFO_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                              nullptr);
  log_me("SATWX: receiver information shown");
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_SATWX_vDrawDiagnostics(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  const FONT_DEF* big = std_16x17_font_def_ptr.load();
  const FONT_DEF* small = std_11x14_font_def_ptr.load();
  if (pBitmap == nullptr || big == nullptr || small == nullptr) return;
  const S32 W = pBitmap->pixels_wide;
  const COLOR black = colTable(COL_BLACK), white = colTable(COL_WHITE);
  G_BOX_vDrawRoundedFilled(pBitmap, white, POINT{239, 119}, 322, 392, 8);

  const char* title = ACC_pcText(SatWx_Diagnostic);
  const S32 t = (S32)G_STRING_u32GetWidth(big, title);
  // The title box is 239 wider than the title and centred. If that does not fit, it spans the full
  // width W, and a title wider than W gets a box as wide as the title at a negative x. Example:
  // with W 800 and a title 200 wide, the box is 439 wide at x 180.
  S32 B = t + 239, x = (W - B) / 2;
  if (!(t + 238 < W)) {
    B = W;
    x = 0;
    if (W < t) {
      B = t;
      x = (W - t) / 2;
    }
  }
  G_BOX_vDrawRoundedFilled(pBitmap, white, POINT{x, 514}, (U32)B, 50, 6);
  G_BOX_vDrawRounded(pBitmap, black, POINT{x + 1, 515}, (U32)(B - 2), 48, 4);
  POINT at{(W - t) / 2, 530};
  G_STRING_vPut(pBitmap, black, &at, big, title);

  G_BOX_vDrawRounded(pBitmap, black, POINT{240, 120}, 320, 390, 6);
  G_BOX_vDrawRounded(pBitmap, black, POINT{241, 121}, 318, 388, 4);
  G_BOX_vDrawRoundedFilled(pBitmap, colTable(COL_LIGHT_GREY), POINT{242, 122}, 316, 386, 2);
  SATWX_WARNING_STATE state;
  T_SATWX_vReadWarningState(&state);
  const U8 top = state.u8TopLine;
  // The first flag is true on the page whose top line is SWXD_LINES_PER_PAGE, the second on the
  // page whose top line is 0.
  T_NAV_vDrawScrollTab(pBitmap, POINT{559, 120}, top == SWXD_LINES_PER_PAGE ? TRUE : FALSE, top == 0 ? TRUE : FALSE);

  SWXD_VALUES values;
  T_SATWX_vReadDiagnostics(&values);
  const SWXD_DIAGNOSTIC_INFO focus = state.eDiagnosticInfo;
  for (S32 r = 0; r < SWXD_LINES_PER_PAGE; ++r) {
    const S32 L = top + r;
    if (L >= SWXD_LINES) break;
    // Row 0 is at y 477, and each later row is 25 less, down to 127 at row 14.
    const S32 y = (14 - r) * 25 + 127;
    SWXD_LINE line;
    T_SATWX_vFormatDiagnosticsLine(&values, (U8)L, &line);
    // Value-only lines start at x 250 in the small font and never take the highlight.
    if (line.pcLabel == nullptr) {
      POINT v{250, y};
      G_STRING_vPut(pBitmap, black, &v, small, line.acValue);
      continue;
    }
    const S32 lw = (S32)G_STRING_u32GetWidth(big, line.pcLabel);
    if (L == 29) {
      // The debug line: the value between two arrows, the highlight on it.
      const S32 a = 250 + lw + 10;
      const S32 vw = (S32)G_STRING_u32GetWidth(small, line.acValue);
      if (focus == SWXD_DEBUG_VALUE) vHighlight(pBitmap, a + 5, y, vw);
      POINT l{250, y};
      G_STRING_vPut(pBitmap, black, &l, big, line.pcLabel);
      U_MENU_vDrawArrowLeft(pBitmap, POINT{a, y}, 14, black);
      POINT v{a + 10, y};
      G_STRING_vPut(pBitmap, black, &v, small, line.acValue);
      U_MENU_vDrawArrowRight(pBitmap, POINT{a + 20 + vw, y}, 14, black);
      continue;
    }
    // The clear-memory line shows an arrow instead of a value, and its highlight is 7 wider to
    // cover the arrow.
    const bool bArrow = L == 28;
    if (focus == line.eItem) vHighlight(pBitmap, 245, y, lw + (bArrow ? 7 : 0));
    POINT l{250, y};
    G_STRING_vPut(pBitmap, black, &l, big, line.pcLabel);
    if (bArrow) {
      U_MENU_vDrawArrowRight(pBitmap, POINT{250 + lw + 5, y}, 14, black);
    } else if (line.acValue[0] != '\0') {
      POINT v{250 + lw + 20, y};
      G_STRING_vPut(pBitmap, black, &v, small, line.acValue);
    }
  }
}

void T_SATWX_vDrawRadioID(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  const FONT_DEF* big = std_16x17_font_def_ptr.load();
  const FONT_DEF* small = std_11x14_font_def_ptr.load();
  if (pBitmap == nullptr || big == nullptr || small == nullptr) return;
  // Starts as eight spaces before the reader copies the stored id over it.
  char hwid[8];
  memset(hwid, ' ', sizeof hwid);
  T_SATWX_DATA_vReadSWXStatus_HWid(hwid);
  char id[9];
  T_SATWX_vRadioIDText(hwid, id);
  const char* status = T_SATWX_pcConnectionText(T_SATWX_DATA_eFetchConnectionStatus());
  T_SATWX_vDrawTitleBox(pBitmap, ACC_pcText(SatWx_RadioID));
  const S32 a = (S32)G_STRING_u32GetWidth(big, id), b = (S32)G_STRING_u32GetWidth(small, status);
  const S32 m = a > b ? a : b;
  const S32 h = (S32)(G_STRING_u32GetHeight(big) + G_STRING_u32GetHeight(small));
  // The box is 80 wider than the wider text and 20 taller than both lines together, centred across
  // 800 pixels, with y0 at 364 minus its height. With texts 200 and 150 wide and heights adding to
  // 31: P 280, Q 51, x0 260, y0 313.
  const S32 P = m + 80, Q = h + 20;
  const S32 x0 = (800 - P) / 2, y0 = 364 - Q;
  G_BOX_vDrawRounded(pBitmap, colTable(COL_WHITE), POINT{x0 - 1, y0 - 1}, (U32)(P + 2), (U32)(Q + 2), 4);
  G_BOX_vDrawRounded(pBitmap, colTable(COL_BLACK), POINT{x0, y0}, (U32)P, (U32)Q, 4);
  G_BOX_vDrawRounded(pBitmap, colTable(COL_BLACK), POINT{x0 + 1, y0 + 1}, (U32)(P - 2), (U32)(Q - 2), 2);
  G_BOX_vDrawRoundedFilled(pBitmap, colTable(COL_LIGHT_GREY), POINT{x0 + 2, y0 + 2}, (U32)(P - 4), (U32)(Q - 4), 2);
  // The id is drawn at three fifths of the box height and the status at one fifth; with Q 51,
  // these offsets are 30 and 10.
  POINT i{x0 + (P - a) / 2, y0 + 3 * Q / 5};
  G_STRING_vPut(pBitmap, colTable(COL_TEXT), &i, big, id);
  POINT s{x0 + (P - b) / 2, y0 + Q / 5};
  G_STRING_vPut(pBitmap, colTable(COL_TEXT), &s, small, status);
}
