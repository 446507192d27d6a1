// The heading sensor on the external GPS port: its menus and data keys once
// it is identified, the hard-iron calibration as two menu actions, and the
// client operations that ask the NMEA task to send a sensor command.
#include <string.h>

#include "source/base/cmd_id.h"
#include "source/common/menu_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/serial/t_nmea.h"
#include "source/serial/t_uart.h"
#include "source/startup/t_startup.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"

namespace {

constexpr PRIORITY COMPASS_MESSAGE_PRIORITY = 3;
constexpr int COMPASS_HDG_RATE_HZ = 5;
constexpr U32 COMPASS_MODE_SWITCH_MS = 10;
constexpr U32 COMPASS_STOP_SETTLE_MS = 500;
constexpr U32 COMPASS_ANSWER_TICKS = 10;

#define COMPASS_TEXT(name, text)                                                                 \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
COMPASS_TEXT(s_txtHeadingOffset, "Heading Offset");
COMPASS_TEXT(s_txtHeadingLine, "Heading Line");
COMPASS_TEXT(s_txtOff, "Off");
COMPASS_TEXT(s_txtOn, "On");
COMPASS_TEXT(s_txtHdgFrequency, "/HDG Frequency (Hz)");
COMPASS_TEXT(s_txtCalibrationStart, "Compass Calibration Start");
COMPASS_TEXT(s_txtCalibrationStop, "Compass Calibration Stop");
COMPASS_TEXT(Pitch, "Pitch");
COMPASS_TEXT(Roll, "Roll");
COMPASS_TEXT(Heading, "Heading");
const DB_TEXT_RECORD s_apOffOn[] = {s_txtOff, s_txtOn};
const U32 s_au32OffOn[] = {0, 1};
const MENU_LIMITS s_offsetLimits = {U_NONE, -30.0f, 30.0f, 1.0f};
const MENU_LIMITS s_rateLimits = {U_NONE, 1.0f, 10.0f, 1.0f};

// Builds a zeroed heap message for the NMEA task's mailbox. The baud command carries an unclamped
// U32 field, and every other command carries an S8 field. The message is freed here only when the
// send fails; a message that is sent is not freed here.
void vPost(CMD_ID eCmd, S32 s32Value) {
  if (eCmd == CMD_ID_COMPASS_BAUD_RATE) {
    auto* m = static_cast<COMPASS_BAUD_MSG*>(H_MEMORY_pvMalloc(sizeof(COMPASS_BAUD_MSG)));
    memset(m, 0, sizeof *m);
    m->Header.Cmd = eCmd;
    m->u32Baud = (U32)s32Value;
    if (L_MBOX_Send(M_NMEA, m, COMPASS_MESSAGE_PRIORITY, 0) != lsSUCCESS) H_MEMORY_vFree(m);
    return;
  }
  auto* m = static_cast<COMPASS_S8_MSG*>(H_MEMORY_pvMalloc(sizeof(COMPASS_S8_MSG)));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = eCmd;
  // Values past the S8 range would wrap into valid ones: those are refused
  // by the NMEA task's range check once clamped out of range.
  m->s8Value = (S8)(s32Value < -128 ? -128 : s32Value > 127 ? 127 : s32Value);
  if (L_MBOX_Send(M_NMEA, m, COMPASS_MESSAGE_PRIORITY, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

// Formats one sensor command into a 40-byte buffer, so longer output is truncated by snprintf. The
// command is handed straight to T_NMEA_s32SendCommand from the calling task rather than through
// the mailbox, and its result is ignored.
void vSend(const char* pcFormat, int nValue) {
  char text[40];
  snprintf(text, sizeof text, pcFormat, nValue);
  (void)T_NMEA_s32SendCommand(text);
}

// The start and stop items both register under MENU_COMPASS_CALIBRATION on the accessories tab, in
// advanced mode.
void vCalibrationItem(MENU_NAME pName, MENU_ACTION_FUNC pAction) {
  (void)U_MENU_bRegisterMainActionMenu(pName, g_STARTUP_txtAccessoriesTab, MENU_COMPASS_CALIBRATION, pAction, FALSE,
                                       M_ADVANCED);
}

}  // namespace

void T_NMEA_vRunCompassTest(COMPASS_TEST eTest) { vPost(CMD_ID_COMPASS_TEST_CMD, (S32)eTest); }

// Only HDG and PNR have rate commands. Any other type is logged and nothing is posted.
void T_NMEA_vSetCompassMsgRate(COMPASS_MSG_TYPE eMsg, S32 rateInHz) {
  if (eMsg == HDG_MSG) {
    vPost(CMD_ID_COMPASS_HDG_RATE, rateInHz);
  } else if (eMsg == PNR_MSG) {
    vPost(CMD_ID_COMPASS_PNR_RATE, rateInHz);
  } else {
    log_me("COMPASS: no rate command for message type %d", (int)eMsg);
  }
}

void T_NMEA_vSetCompassBaudRate(U32 baud) { vPost(CMD_ID_COMPASS_BAUD_RATE, (S32)baud); }

void T_NMEA_vSetCompassMode(COMPASS_MODE eMode) { vPost(CMD_ID_COMPASS_MODE_CMD, (S32)eMode); }

// Registers the heading menus, then sends the sensor the heading rate, then adds the super-user
// items. After that it writes the three data keys and signals the info box to update.
void T_NMEA_vSetupCompassMenus(void) {
  (void)U_MENU_bRegisterMainSliderMenu(s_txtHeadingOffset, g_MENU_txtNavTab, MENU_HEADING_OFFSET, FCID("SCHO"),
                                       &s_offsetLimits, nullptr, nullptr, nullptr, M_ADVANCED);
  (void)U_MENU_bRegisterMainSelectorMenu(s_txtHeadingLine, g_MENU_txtNavTab, MENU_HEADING_LINE, FCID("SNHL"), 2,
                                         s_apOffOn, s_au32OffOn, M_ADVANCED);
  vSend("$PVRQ153,%d*XX", COMPASS_HDG_RATE_HZ);
  BOOLEAN bSuperUser = FALSE;
  BOOLEAN bValid = FALSE;
  // If the flag can't be fetched or is false, there is no rate slider, no calibration item, and
  // CHDR is left unset.
  if (H_DATABASE_bFetchBoolean(FCID("SMSU"), &bSuperUser, &bValid) && bSuperUser) {
    (void)H_DATABASE_bUpdateEverythingS32(FCID("CHDR"), COMPASS_HDG_RATE_HZ, 2, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bRegisterForDataWithConditions(FCID("CHDR"), M_NMEA, TRUE, FALSE, FALSE);
    (void)U_MENU_bRegisterMainSliderMenu(s_txtHdgFrequency, g_MENU_txtSetupTab, NO_PRIORITY, FCID("CHDR"),
                                         &s_rateLimits, nullptr, nullptr, nullptr, M_BASIC);
    // Only the start item is registered here. The stop item appears only after the start action
    // has run.
    vCalibrationItem(s_txtCalibrationStart, &T_NMEA_vCompassCalibrationStart);
  }
  (void)H_DATABASE_bUpdateEverythingU32(FCID("BPTH"), FCID("IPTH"), 2, D_FCID, Pitch, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("BROL"), FCID("IROL"), 2, D_FCID, Roll, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("BHDI"), FCID("IHDC"), 2, D_FCID, Heading, DB_NO_TIMEOUT);
  (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

void T_NMEA_vCompassCalibrationStart(void) {
  vSend("$PVRQ150,%1d*XX", COMPASS_TEST_MODE);
  // Leaves COMPASS_MODE_SWITCH_MS between the mode command and the hard-iron command.
  L_CLOCK_Sleep(COMPASS_MODE_SWITCH_MS);
  vSend("$PVRQ151,%d*XX", TEST_RUN_HARD_IRON_CAL);
  (void)U_MENU_bUnregisterMainMenuItem(s_txtCalibrationStart, g_STARTUP_txtAccessoriesTab);
  vCalibrationItem(s_txtCalibrationStop, &T_NMEA_vCompassCalibrationStop);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NMEA_vCompassCalibrationStop(void) {
  vSend("$PVRQ151,%d*XX", TEST_STOP_HARD_IRON_CAL);
  // Waits COMPASS_STOP_SETTLE_MS after the stop command before the first normal-mode ask.
  L_CLOCK_Sleep(COMPASS_STOP_SETTLE_MS);
  // Normal mode is asked for until the sensor sends anything; a sensor that
  // stays silent is given up after COMPASS_STOP_TRIES asks, so the menu task
  // never hangs on it.
  const NMEA_PORT_INFO* ext = T_NMEA_pPortInfo(ID_EXTERNAL_GPS);
  // rx is 0 when the port or its serial info is missing. In that case each ask only sleeps,
  // bAnswered stays FALSE, every try is used and the failure is logged.
  const QUEUE rx = ext != nullptr && ext->pSerialInfo != nullptr ? ext->pSerialInfo->RxDataQueue : 0;
  BOOLEAN bAnswered = FALSE;
  for (int i = 0; i < COMPASS_STOP_TRIES && !bAnswered; ++i) {
    vSend("$PVRQ150,%1d*XX", COMPASS_NORMAL_MODE);
    U16 entry = 0;
    if (rx != 0) {
      // Any entry arriving within COMPASS_ANSWER_TICKS counts as an answer; the entry taken is not
      // examined.
      bAnswered = L_QUEUE_GetWaitTicks(rx, &entry, COMPASS_ANSWER_TICKS) == lsSUCCESS ? TRUE : FALSE;
    } else {
      L_CLOCK_Sleep(COMPASS_ANSWER_TICKS);
    }
  }
  if (!bAnswered) log_me("COMPASS: no answer to normal mode after %d asks", COMPASS_STOP_TRIES);
  (void)U_MENU_bUnregisterMainMenuItem(s_txtCalibrationStop, g_STARTUP_txtAccessoriesTab);
  // The start item comes back whether or not the sensor answered.
  vCalibrationItem(s_txtCalibrationStart, &T_NMEA_vCompassCalibrationStart);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
