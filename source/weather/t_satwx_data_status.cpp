// The receiver's status record: the poll reply once a second (connection
// state, signal, alert state, data age and the attention word), the confirm
// blocks it announces, the receiver alert key SWXA, the alarms of the alert
// state, the data-age warning and the readers of the diagnostics screens.
#include <string.h>

#include "source/accessory/acc_db.h"
#include "source/accessory/acc_text.h"
#include "source/common/view_types.h"
#include "source/accessory/u_accessory.h"
#include "source/core/h_database.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/startup/t_alarm.h"
#include "source/ui/u_dialog.h"
#include "source/weather/t_satwx_data.h"

namespace {

// Alarm texts raised by vRaiseAlarm for the four alert states it handles; s_txtDataAge is the
// format of the data-age dialog and is filled with the age in minutes.
ACC_TEXT_RECORD(s_txtCheckAntenna, "Check Weather Antenna");
ACC_TEXT_RECORD(s_txtHardwareFailure, "CHECK WEATHER ANTENNA");
ACC_TEXT_RECORD(s_txtClearSuccess, "QX SW7 NVM Clear Successful");
ACC_TEXT_RECORD(s_txtClearFailure, "QX SW7 NVM Clear Failed");
ACC_TEXT_RECORD(s_txtDataAge, "Weather data is more than %d minutes old");

// Counted in calls of T_SATWX_DATA_vDataAgeTick, which the task makes once per poll-timer expiry,
// so a warning stays up for five timer ticks after it is started or the view changes.
constexpr int DATA_AGE_TICKS = 5;
// A warning starts at each nonzero multiple of this reported by the poll (15, 30, 45 and so on),
// and the dialog draws nothing for an age below it.
constexpr U16 DATA_AGE_STEP_MINUTES = 15;

// The shared receiver record. Poll and confirm handlers write it and the diagnostics readers read
// it, and every access in this file goes through Locked, so a reader never sees a block half
// written.
SWX_STATUS s_sSWXStatus;

// Change detection of the poll handling.
U16 s_u16LastConnection = CONNECTION_STATUS_UNKNOWN;
// These start as unknown connection, no alert and age zero, so a first poll that reports these
// same values publishes no SWXA and raises no alarm.
U16 s_u16LastAlert = ALERT_NO_ALERT;
// Only a change of the age is checked for a step, so an age that stays at 15 over many polls
// starts the warning once.
U16 s_u16LastDataAge = 0;

// The data-age warning: poll ticks left, and whether its layers are there.
int s_nDataAgeTimeRemaining = 0;
// True while both data-age layers are registered; the show and hide helpers test it, so repeated
// calls register or unregister each layer only once.
bool s_bDataAgeLayers = false;
// In point-of-sale mode no warning is started, and the tick count is held at zero.
bool s_bPointOfSale = false;

// Runs f on the record while the RES_SATWX_STATUS mutex is held. The results of the lock and
// unlock calls are discarded.
template <typename F>
void Locked(F f) {
  (void)L_MUTEX_LockWait(RES_SATWX_STATUS);
  f(s_sSWXStatus);
  (void)L_MUTEX_Unlock(RES_SATWX_STATUS);
}


// Maps the connection state to the value published under SWXA: four loading-like states give
// SWXALERT_LOADING, three unavailable states give SWXALERT_CH_UNAVAILABLE, the activation and
// authorization states give SWXALERT_CH_UNAUTHORIZED, and any state not listed here, connected
// included, gives SWXALERT_NONE.
U32 u32Alert(U16 u16Connection) {
  switch (u16Connection) {
    case CONNECTION_STATUS_LOADING:
    case CONNECTION_STATUS_EXTRACTION_IN_PROGRESS:
    case CONNECTION_STATUS_MID_UNDETECTED:
    case CONNECTION_STATUS_BAD_LOCATION:
      return SWXALERT_LOADING;
    case CONNECTION_STATUS_NO_SIGNAL:
      return SWXALERT_SIGNAL;
    case CONNECTION_STATUS_HARDWARE_ERROR:
      return SWXALERT_CHECK_ANTENNA;
    case CONNECTION_STATUS_SERVICE_OFF_AIR:
    case CONNECTION_STATUS_SERVICE_UNAVAILABLE:
    case CONNECTION_STATUS_TYPE_UNAVAILABLE:
      return SWXALERT_CH_UNAVAILABLE;
    case CONNECTION_STATUS_ACTIVATION_REQUIRED:
    case CONNECTION_STATUS_AUTHORIZATION_REQUIRED:
      return SWXALERT_CH_UNAUTHORIZED;
    default:
      return SWXALERT_NONE;
  }
}

// Raises an alarm with the general-alert tone for four alert states. Any other state returns
// before a message is built, so a change back to no alert raises nothing and clears nothing.
void vRaiseAlarm(U16 u16Alert) {
  ALARM_PRIORITY kind;
  DB_TEXT_RECORD text;
  switch (u16Alert) {
    case ALERT_CHECK_ANTENNA:
      kind = WEATHER_LINK_ALARM_CHECK_ANTENNA;
      text = s_txtCheckAntenna;
      break;
    case ALERT_HARDWARE_FAILURE:
      kind = WEATHER_LINK_ALARM_HARDWARE_FAILURE;
      text = s_txtHardwareFailure;
      break;
    case ALERT_NVN_CLEAR_SUCCESS:
      kind = WEATHER_LINK_ALARM_NVN_CLEAR_SUCCESS;
      text = s_txtClearSuccess;
      break;
    case ALERT_NVN_CLEAR_FAILURE:
      kind = WEATHER_LINK_ALARM_NVN_CLEAR_FAILURE;
      text = s_txtClearFailure;
      break;
    default:
      return;
  }
  // Fields not set below stay zero; the text pointer refers to the text record's own string.
  ALARM_SET_MESSAGE m{};
  m.header.Cmd = CMD_ID_SET_ALARM;
  m.Priority = kind;
  m.pMessageString = ACC_pcText(text);
  m.InitialToneID = TONE_GENERAL_ALERT;
  log_me("SATWX: alert state %u, alarm %d \"%s\"", (unsigned)u16Alert, (int)kind, m.pMessageString);
  (void)U_ALARM_bSet(&m);
}

// Registers the one draw function on two layers: the message layer at SATWX_VIEW_PRIORITY and the
// split message layer at CHART_PLUS_SATWX_VIEW_PRIORITY. The flag is set first, so a second call
// does nothing.
void vShowDataAgeLayers(void) {
  if (s_bDataAgeLayers) return;
  s_bDataAgeLayers = true;
  (void)U_VIEW_bRegisterLayer(&T_SATWX_DATA_vDrawDataAge, SATWX_DATA_MESSAGE_LAYER, SATWX_VIEW_PRIORITY, 0, 0, TRUE,
                              nullptr, nullptr, nullptr);
  (void)U_VIEW_bRegisterLayer(&T_SATWX_DATA_vDrawDataAge, SATWX_DATA_SPLIT_MESSAGE_LAYER,
                              CHART_PLUS_SATWX_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

// Unregisters both layers only if they were registered, and clears the flag first, so a repeated
// hide does nothing.
void vHideDataAgeLayers(void) {
  if (!s_bDataAgeLayers) return;
  s_bDataAgeLayers = false;
  (void)U_VIEW_bUnRegisterLayer(SATWX_DATA_MESSAGE_LAYER);
  (void)U_VIEW_bUnRegisterLayer(SATWX_DATA_SPLIT_MESSAGE_LAYER);
}

// Restarts the five-tick count even when the layers are already up, so a new age step lengthens a
// warning that is still running.
void vStartDataAgeWarning(void) {
  if (s_bPointOfSale) {
    s_nDataAgeTimeRemaining = 0;
    return;
  }
  s_nDataAgeTimeRemaining = DATA_AGE_TICKS;
  vShowDataAgeLayers();
}

// Joins two bytes with the first one high: 0x12 and 0x34 give 0x1234.
U16 u16Pair(U8 msb, U8 lsb) { return (U16)(msb << 8 | lsb); }

}  // namespace

// ------------------------------------------------------------ poll and confirms

void T_SATWX_DATA_vProcessPoll(const MSG_SEND_2_ACCESSORY* pMsg, U32) {
  SATWX_POLL_BLOCK poll;
  // A block that does not read leaves the record and the change trackers untouched.
  if (!T_SATWX_DATA_bReadPollBlock(pMsg, &poll)) return;
  // The record is updated first, under the lock, so anything the requests, SWXA or alarm below
  // trigger reads the new values.
  Locked([&](SWX_STATUS& s) {
    s.u32ConnectionStatusTimestamp = H_TICK_u32ReadFreeRunningTimer();
    s.eConnectionStatus = (CONNECTION_STATUS)poll.u16ConnectionStatus;
    s.u16SignalStrength = poll.u16SignalStrength;
    s.u8DiaDebugEnableCfm = poll.u8DebugEnable;
    s.eAlertStatus = (ALERT_MESSAGES)poll.u16AlertStatus;
    s.u16DataAgeInMinutes = poll.u16DataAge;
  });
  const U16 attention = poll.u16Attention;
  // Nothing is requested unless the pending bit is set. After that, each set bit sends its own
  // request, task retries are zeroed once for the whole batch, and the same attention word is
  // passed back to clear the flags.
  if ((attention & SATWX_ATTN_PENDING) != 0) {
    if (attention & SATWX_ATTN_POWERUP) T_SATWX_DATA_vRequestPowerUpConfirm(0);
    if (attention & SATWX_ATTN_SIGNAL) T_SATWX_DATA_vRequestEnhancedSignalQuality(0);
    if (attention & SATWX_ATTN_SW_VERSION) T_SATWX_DATA_vRequestSoftwareVersionInfo(0);
    if (attention & SATWX_ATTN_HW_VERSION) T_SATWX_DATA_vRequestHardwareVersionInfo(0);
    if (attention & SATWX_ATTN_MODULE_VERSION) T_SATWX_DATA_vRequestSoftwareModuleVersionInfo(0);
    T_SATWX_DATA_vZeroTaskRetries();
    T_SATWX_DATA_vClearAttentionFlag(attention);
  }
  // SWXA is updated only on a change of connection state. The tracker is set before the update, so
  // a failed database update is not retried on the next poll.
  if (poll.u16ConnectionStatus != s_u16LastConnection) {
    s_u16LastConnection = poll.u16ConnectionStatus;
    const U32 alert = u32Alert(poll.u16ConnectionStatus);
    log_me("SATWX: connection state %u, SWXA %u", (unsigned)poll.u16ConnectionStatus, (unsigned)alert);
    (void)H_DATABASE_bUpdateValueU32(FCID("SWXA"), alert, P_NORMAL);
  }
  // A change into a state that vRaiseAlarm ignores still moves the tracker, so check-antenna, no
  // alert, then check-antenna again raises the alarm twice.
  if (poll.u16AlertStatus != s_u16LastAlert) {
    vRaiseAlarm(poll.u16AlertStatus);
    s_u16LastAlert = poll.u16AlertStatus;
  }
  if (poll.u16DataAge != s_u16LastDataAge) {
    s_u16LastDataAge = poll.u16DataAge;
    // Example: ages 14, 15, 15, 16, 30 start the warning at the first 15 and at 30. The repeated
    // 15 is no change, and 16 is not a multiple of 15.
    if (poll.u16DataAge != 0 && poll.u16DataAge % DATA_AGE_STEP_MINUTES == 0) {
      log_me("SATWX: weather data %u minutes old", (unsigned)poll.u16DataAge);
      vStartDataAgeWarning();
    }
  }
}

// The read fills two bytes per register; only sizeof sPwrUpCfm bytes of them are copied into the
// record.
void T_SATWX_DATA_vProcessPowerUpConfirm(const MSG_SEND_2_ACCESSORY* pMsg, U32) {
  U8 bytes[2 * SATWX_POWERUP_REGISTERS];
  if (!T_SATWX_DATA_bReadByteBlock(pMsg, SATWX_POWERUP_REGISTERS, bytes)) return;
  Locked([&](SWX_STATUS& s) { memcpy(&s.sPwrUpCfm, bytes, sizeof s.sPwrUpCfm); });
}

void T_SATWX_DATA_vProcessEnhancedSignalQuality(const MSG_SEND_2_ACCESSORY* pMsg, U32) {
  U16 age = 0;
  CBM_ENHANCED_SIGNAL_QUALITY signal;
  // The block carries its own age; the local timestamp records when it arrived here.
  if (!T_SATWX_DATA_bReadSignalBlock(pMsg, &age, &signal)) return;
  Locked([&](SWX_STATUS& s) {
    s.sEnhSigQual = signal;
    s.u16EnhSigQualAge = age;
    s.u32EnhSigQualTimestamp = H_TICK_u32ReadFreeRunningTimer();
  });
}

// Works like the power-up confirm: two bytes a register are read, and as many as the record field
// holds are copied.
void T_SATWX_DATA_vProcessSoftwareVersion(const MSG_SEND_2_ACCESSORY* pMsg, U32) {
  U8 bytes[2 * SATWX_SW_VERSION_REGISTERS];
  if (!T_SATWX_DATA_bReadByteBlock(pMsg, SATWX_SW_VERSION_REGISTERS, bytes)) return;
  Locked([&](SWX_STATUS& s) { memcpy(&s.sDiaSWVersionCfm, bytes, sizeof s.sDiaSWVersionCfm); });
}

void T_SATWX_DATA_vProcessHardwareVersion(const MSG_SEND_2_ACCESSORY* pMsg, U32) {
  U8 bytes[2 * SATWX_HW_VERSION_REGISTERS];
  if (!T_SATWX_DATA_bReadByteBlock(pMsg, SATWX_HW_VERSION_REGISTERS, bytes)) return;
  Locked([&](SWX_STATUS& s) { memcpy(&s.sDiaHWVersionCfm, bytes, sizeof s.sDiaHWVersionCfm); });
}

void T_SATWX_DATA_vProcessSoftwareModuleVersion(const MSG_SEND_2_ACCESSORY* pMsg, U32) {
  U8 bytes[2 * SATWX_MODULE_VERSION_REGISTERS];
  if (!T_SATWX_DATA_bReadByteBlock(pMsg, SATWX_MODULE_VERSION_REGISTERS, bytes)) return;
  Locked([&](SWX_STATUS& s) { memcpy(&s.sDiaSWModuleCfm, bytes, sizeof s.sDiaSWModuleCfm); });
}

// ------------------------------------------------------------ the record

void T_SATWX_DATA_vResetStatus(void) {
  // Zeroes the whole record, then puts the change trackers, the tick count and both mode flags
  // back to their start values.
  Locked([](SWX_STATUS& s) { memset(&s, 0, sizeof s); });
  s_u16LastConnection = CONNECTION_STATUS_UNKNOWN;
  s_u16LastAlert = ALERT_NO_ALERT;
  s_u16LastDataAge = 0;
  s_nDataAgeTimeRemaining = 0;
  s_bDataAgeLayers = false;
  s_bPointOfSale = false;
}

// Copies the whole record under one lock, so the caller gets a consistent snapshot.
void T_SATWX_DATA_vReadSWXStatus(SWX_STATUS* pStatus) {
  Locked([&](SWX_STATUS& s) { *pStatus = s; });
}

CONNECTION_STATUS T_SATWX_DATA_eFetchConnectionStatus(void) {
  CONNECTION_STATUS e{};
  Locked([&](SWX_STATUS& s) { e = s.eConnectionStatus; });
  return e;
}

void T_SATWX_DATA_vReadSWXStatus_SignalStrength(U16* pu16) {
  Locked([&](SWX_STATUS& s) { pu16[0] = s.u16SignalStrength; });
}

// Writes three bytes in this order: tuner lock, antenna status, tuner status.
void T_SATWX_DATA_vReadSWXStatus_TunerStatus(U8* pu8) {
  Locked([&](SWX_STATUS& s) {
    const CBM_ENHANCED_SIGNAL_QUALITY& q = s.sEnhSigQual;
    pu8[0] = q.tuner_lock_status;
    pu8[1] = q.sat_terr_ant_status;
    pu8[2] = q.tuner_status;
  });
}

// Writes six bytes: satellite 1 QPSK and TDM, satellite 2 QPSK and TDM, then terrestrial MCM and
// TDM, so pu8 must hold six.
void T_SATWX_DATA_vReadSWXStatus_LockStatus(U8* pu8) {
  Locked([&](SWX_STATUS& s) {
    const CBM_ENHANCED_SIGNAL_QUALITY& q = s.sEnhSigQual;
    const U8 values[] = {q.sat1_qpsk_status_1, q.sat1_tdm_status_1, q.sat2_qpsk_status_1,
                         q.sat2_tdm_status_1,  q.terr_mcm_status_1, q.terr_tdm_status_1};
    memcpy(pu8, values, sizeof values);
  });
}

// Only 1 or 2 selects a pair, each pair giving satellite 1 then satellite 2; any other u8Sat
// leaves pu8 as it was.
void T_SATWX_DATA_vReadSWXStatus_CNValues(U8 u8Sat, U8* pu8) {
  Locked([&](SWX_STATUS& s) {
    const CBM_ENHANCED_SIGNAL_QUALITY& q = s.sEnhSigQual;
    if (u8Sat == 1) {
      pu8[0] = q.sat1_cn_1;
      pu8[1] = q.sat2_cn_1;
    } else if (u8Sat == 2) {
      pu8[0] = q.sat1_cn_2;
      pu8[1] = q.sat2_cn_2;
    }
  });
}

// Three 16-bit values, each built from its high and low bytes: satellite 1, satellite 2,
// terrestrial.
void T_SATWX_DATA_vReadSWXStatus_BER(U16* pu16) {
  Locked([&](SWX_STATUS& s) {
    const CBM_ENHANCED_SIGNAL_QUALITY& q = s.sEnhSigQual;
    pu16[0] = u16Pair(q.sat1_ber_msb, q.sat1_ber_lsb);
    pu16[1] = u16Pair(q.sat2_ber_msb, q.sat2_ber_lsb);
    pu16[2] = u16Pair(q.terr_ber_msb, q.terr_ber_lsb);
  });
}

// Word, satellite-symbol and terrestrial-symbol averages, in that order, built the same way as the
// BER values.
void T_SATWX_DATA_vReadSWXStatus_RSErrors(U16* pu16) {
  Locked([&](SWX_STATUS& s) {
    const CBM_ENHANCED_SIGNAL_QUALITY& q = s.sEnhSigQual;
    pu16[0] = u16Pair(q.rs_word_avg_msb, q.rs_word_avg_lsb);
    pu16[1] = u16Pair(q.rs_sat_symbol_avg_msb, q.rs_sat_symbol_avg_lsb);
    pu16[2] = u16Pair(q.rs_ter_symbol_avg_msb, q.rs_ter_symbol_avg_lsb);
  });
}

// 1, 2 and 3 select satellite 1, satellite 2 and the MCM pair; any other value writes nothing.
void T_SATWX_DATA_vReadSWXStatus_NCO(U8 u8Sat, U16* pu16) {
  Locked([&](SWX_STATUS& s) {
    const CBM_ENHANCED_SIGNAL_QUALITY& q = s.sEnhSigQual;
    switch (u8Sat) {
      case 1:
        pu16[0] = u16Pair(q.sat1_nco_status_1_msb, q.sat1_nco_status_1_lsb);
        pu16[1] = u16Pair(q.sat1_nco_status_2_msb, q.sat1_nco_status_2_lsb);
        break;
      case 2:
        pu16[0] = u16Pair(q.sat2_nco_status_1_msb, q.sat2_nco_status_1_lsb);
        pu16[1] = u16Pair(q.sat2_nco_status_2_msb, q.sat2_nco_status_2_lsb);
        break;
      case 3:
        pu16[0] = u16Pair(q.mcm_nco_status_1_msb, q.mcm_nco_status_1_lsb);
        pu16[1] = u16Pair(q.mcm_nco_status_2_msb, q.mcm_nco_status_2_lsb);
        break;
      default:
        break;
    }
  });
}

void T_SATWX_DATA_vReadSWXStatus_AGC(U8* pu8) {
  Locked([&](SWX_STATUS& s) {
    pu8[0] = s.sEnhSigQual.agc_1;
    pu8[1] = s.sEnhSigQual.agc_2;
  });
}

void T_SATWX_DATA_vReadSWXStatus_Sync(U8* pu8) {
  Locked([&](SWX_STATUS& s) { pu8[0] = s.sEnhSigQual.sync_status; });
}

void T_SATWX_DATA_vReadSWXStatus_AUD(U8* pu8) {
  Locked([&](SWX_STATUS& s) { pu8[0] = s.sEnhSigQual.audio_dec_status; });
}

// Four bytes each, in the order version, month, day, year; the diagnostics formatter prints them
// in that same order.
void T_SATWX_DATA_vReadSWXStatus_SDEC(U8* pu8) {
  Locked([&](SWX_STATUS& s) {
    const CBM_DIAGNOSTIC_CONFIRM_SWVERSION_DATA& v = s.sDiaSWVersionCfm;
    const U8 values[] = {v.DSP_version, v.DSP_month, v.DSP_day, v.DSP_year};
    memcpy(pu8, values, sizeof values);
  });
}

void T_SATWX_DATA_vReadSWXStatus_SwxStk(U8* pu8) {
  Locked([&](SWX_STATUS& s) {
    const CBM_DIAGNOSTIC_CONFIRM_SWVERSION_DATA& v = s.sDiaSWVersionCfm;
    const U8 values[] = {v.swxstack_version, v.swxstack_month, v.swxstack_day, v.swxstack_year};
    memcpy(pu8, values, sizeof values);
  });
}

void T_SATWX_DATA_vReadSWXStatus_CBMStk(U8* pu8) {
  Locked([&](SWX_STATUS& s) {
    const CBM_DIAGNOSTIC_CONFIRM_SWVERSION_DATA& v = s.sDiaSWVersionCfm;
    const U8 values[] = {v.cbmstack_version, v.cbmstack_month, v.cbmstack_day, v.cbmstack_year};
    memcpy(pu8, values, sizeof values);
  });
}

void T_SATWX_DATA_vReadSWXStatus_SWModVersion(U8* pu8) {
  Locked([&](SWX_STATUS& s) {
    const CBM_DIAGNOSTIC_CONFIRM_SWMODULEVERSION_DATA& v = s.sDiaSWModuleCfm;
    const U8 values[] = {v.swmodule_version, v.swmodule_month, v.swmodule_day, v.swmodule_year};
    memcpy(pu8, values, sizeof values);
  });
}

void T_SATWX_DATA_vReadSWXStatus_HWVersion(U8* pu8) {
  Locked([&](SWX_STATUS& s) { pu8[0] = s.sDiaHWVersionCfm.hardware_specific; });
}

void T_SATWX_DATA_vReadSWXStatus_DebugMode(U8* pu8) {
  Locked([&](SWX_STATUS& s) { *pu8 = s.u8DiaDebugEnableCfm; });
}

// Copies the id up to its first zero or the field's size and zero-fills the rest of a caller
// buffer of that same size, so an id that fills the field has no terminator.
void T_SATWX_DATA_vReadSWXStatus_HWid(char* pcHwid) {
  Locked([&](SWX_STATUS& s) {
    const U8* id = s.sPwrUpCfm.hwid;
    const size_t n = strnlen(reinterpret_cast<const char*>(id), sizeof s.sPwrUpCfm.hwid);
    memset(pcHwid, 0, sizeof s.sPwrUpCfm.hwid);
    memcpy(pcHwid, id, n);
  });
}

// ------------------------------------------------------------ data-age warning

void T_SATWX_DATA_vSetPointOfSale(BOOLEAN bPointOfSale) { s_bPointOfSale = bPointOfSale != FALSE; }

// At zero a tick does nothing. Otherwise it counts down and hides the layers when the count
// reaches zero: after a start sets 5, the fifth tick hides them.
void T_SATWX_DATA_vDataAgeTick(void) {
  if (s_nDataAgeTimeRemaining == 0) return;
  if (--s_nDataAgeTimeRemaining == 0 && !s_bPointOfSale) vHideDataAgeLayers();
}

// A change to either weather view restarts the five ticks and shows the layers; any other view
// stops the count and hides them at once.
void T_SATWX_DATA_vDataAgeViewChanged(S32 s32View) {
  if (s_bPointOfSale) {
    s_nDataAgeTimeRemaining = 0;
    return;
  }
  if (s32View == SATWX_VIEW_PRIORITY || s32View == CHART_PLUS_SATWX_VIEW_PRIORITY) {
    s_nDataAgeTimeRemaining = DATA_AGE_TICKS;
    vShowDataAgeLayers();
  } else {
    s_nDataAgeTimeRemaining = 0;
    vHideDataAgeLayers();
  }
}

void T_SATWX_DATA_vReceiverLost(void) {
  // The ticks that would end the warning stop with the receiver: end it now,
  // and the age no longer stands.
  s_nDataAgeTimeRemaining = 0;
  vHideDataAgeLayers();
  // A zero age also makes the draw function draw nothing, because it needs at least 15.
  Locked([](SWX_STATUS& s) { s.u16DataAgeInMinutes = 0; });
}

int T_SATWX_DATA_nDataAgeTimeRemaining(void) { return s_nDataAgeTimeRemaining; }
BOOLEAN T_SATWX_DATA_bDataAgeShown(void) { return s_bDataAgeLayers ? TRUE : FALSE; }

// Reads the age under the lock and draws with no lock held. An age below 15, or a missing bitmap
// or font, draws nothing; an age of 30 is drawn as more than 30 minutes old.
void T_SATWX_DATA_vDrawDataAge(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  U16 age = 0;
  Locked([&](SWX_STATUS& s) { age = s.u16DataAgeInMinutes; });
  if (age < DATA_AGE_STEP_MINUTES || pBitmap == nullptr) return;
  const FONT_DEF* font = std_16x17_font_def_ptr.load();
  if (font == nullptr) return;
  // Enough for the format with any U16 age, at most five digits; snprintf cuts anything longer.
  char text[96];
  snprintf(text, sizeof text, ACC_pcText(s_txtDataAge), (int)age);
  U_DIALOG_vDrawDialog(pBitmap, text, font, 0, 750, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}
