// The barometer driver (see t_barometer.h). The history, the recent window,
// the half-step flag and the graph middle change only under RES_BAROMETER,
// whoever changes them (this task, the unit-link task's load operations, the
// menu task's Clear History), since the view task draws from them.
#include "source/accessory/t_barometer.h"

#include <math.h>
#include <string.h>

#include <atomic>

#include "data/fonts.h"
#include "data/icons.h"
#include "source/accessory/acc_db.h"
#include "source/accessory/acc_text.h"
#include "source/accessory/t_acc.h"
#include "source/accessory/t_acc_comm.h"
#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/core/model.h"
#include "source/lsvc/lsvc.h"
#include "source/common/menu_types.h"
#include "source/startup/t_alarm.h"
#include "source/startup/t_startup.h"
#include "source/startup/t_gateway.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/ui/t_info.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

namespace {

ACC_TEXT_RECORD(s_txtBarovista, "Barovista");
ACC_TEXT_RECORD(s_txtBarovistaView, "Barovista View");
ACC_TEXT_RECORD(s_txtPressureIncreasing, "Pressure Increasing");
ACC_TEXT_RECORD(s_txtPressureDecreasing, "Pressure Decreasing");
ACC_TEXT_RECORD(s_txtBatteryLow, "Barometer Battery Low");
ACC_TEXT_RECORD(s_txtUnitsPressure, "Units - Pressure");
ACC_TEXT_RECORD(s_txtUnitsAltitude, "Units - Altitude");
ACC_TEXT_RECORD(s_txtAltitude, "Altitude");
ACC_TEXT_RECORD(s_txtClearHistory, "Clear History");
ACC_TEXT_RECORD(s_txtPressureAlarm, "Pressure Alarm");
ACC_TEXT_RECORD(s_txtLowBatteryAlarm, "Low Battery Alarm");
ACC_TEXT_RECORD(s_txtTrending, "Trending");
ACC_TEXT_RECORD(s_txtPressureOffset, "Pressure Offset");
ACC_TEXT_RECORD(s_txtMillibars, "Millibars");
ACC_TEXT_RECORD(s_txtInchesHg, "Inches Hg");
ACC_TEXT_RECORD(s_txtMmHg, "mmHg");
ACC_TEXT_RECORD(s_txtMeters, "Meters");
ACC_TEXT_RECORD(s_txtFeet, "Feet");
ACC_TEXT_RECORD(s_txtOff, "Off");
ACC_TEXT_RECORD(s_txtOn, "On");
ACC_TEXT_RECORD(s_txtAccessoryRequired, "Optional Accessory Required to Support This View");

// One row per unit plus a U_NONE row, with the same shape as the pressure tables below; the
// altitude slider of the menu takes its numbers from here.
const MENU_LIMITS aAltitudeOffsetLimits[] = {
    {U_FEET, 0.0f, 15000.0f, 100.0f}, {U_METRES, 0.0f, 5000.0f, 20.0f}, {U_NONE, 0.0f, 5000.0f, 20.0f}};
const MENU_LIMITS aPressureAlertLimits[] = {{U_MILLIBAR, 0.0f, 5.0f, 1.0f},
                                            {U_INCHESHG, 0.0f, 1.0f, 0.1f},
                                            {U_MMHG, 0.0f, 4.0f, 0.5f},
                                            {U_NONE, 0.0f, 5.0f, 1.0f}};
const MENU_LIMITS aPressureOffsetLimits[] = {{U_MILLIBAR, -10.0f, 10.0f, 1.0f},
                                             {U_INCHESHG, -0.5f, 0.5f, 0.1f},
                                             {U_MMHG, -7.5f, 7.5f, 0.5f},
                                             {U_NONE, -10.0f, 10.0f, 1.0f}};
// The text tables and the value tables run in parallel: the selector stores the value at the index
// of the chosen text. A domestic model passes a count of 2, so only Millibars and Inches Hg are
// offered.
const DB_TEXT_RECORD s_apPressureUnits[] = {s_txtMillibars, s_txtInchesHg, s_txtMmHg};
const U32 s_au32PressureUnits[] = {U_MILLIBAR, U_INCHESHG, U_MMHG};
const DB_TEXT_RECORD s_apAltitudeUnits[] = {s_txtMeters, s_txtFeet};
const U32 s_au32AltitudeUnits[] = {U_METRES, U_FEET};
const DB_TEXT_RECORD s_apOffOn[] = {s_txtOff, s_txtOn};
const U32 s_au32OffOn[] = {0, 1};
// Once-per-run guards for the menu and the view registrations. T_BAROMETER_vResetState leaves them
// set, so registration is never repeated.
bool s_bMenusUp = false;
bool s_bViewUp = false;

// Window values (hPa, a history entry divided by ten) at or below this end the trend walk in
// vEvaluate. An unfilled window of zeros therefore yields no steps.
constexpr F32 VALID_ABOVE_HPA = 800.0f;
// The same bound in the tenths used by history entries. A loaded history whose newest entry is
// below it counts as a bad load.
constexpr S32 VALID_FROM_TENTHS = 8000;
// The count is raised before the compare, so bad loads 1 to 4 are read again and the fifth is
// accepted.
constexpr U32 BAD_LOADS_ACCEPTED = 5;
// Failures 0, 1 and 2 each retry, so a request is sent at most four times before it is logged as
// failed.
constexpr U32 RETRIES = 3;
// Delay of the first sample after a self test: countdown × COUNTDOWN_UNIT_MS + this. A countdown
// of 3 gives 3 × 16000 + 20000 = 68000 ms.
constexpr U32 FIRST_SAMPLE_EXTRA_MS = 20000;
constexpr U32 COUNTDOWN_UNIT_MS = 16000;
constexpr U32 INFO_BOX_BAROMETER = 1;
// Readings of the point-of-sale demo, in tenths like the history. Index 0 becomes history entry 1,
// and vSimulationStep walks the table backwards from there.
constexpr U32 SIMULATED = 24;
const S32 s_aSimulatedDataArray[SIMULATED] = {10251, 10250, 10253, 10251, 10242, 10235, 10228, 10217,
                                              10206, 10195, 10185, 10186, 10189, 10192, 10194, 10201,
                                              10210, 10222, 10231, 10242, 10254, 10263, 10252, 10250};

// Guarded by RES_BAROMETER.
S32 s_aTrendHistoryArray[BARO_HISTORY_ENTRIES];
// The trend window in hPa, newest at index 0, as fed by vShiftWindow and vInitWindow and read by
// vEvaluate.
F32 s_aCurrentTrendArray[BARO_WINDOW];
// Half-step flag: each new sample flips it, and vGraphBars starts its every-other-entry pick from
// it, so the plotted bars keep their phase as the history moves by one.
U16 s_dataOffset = 0;
// Midpoint of the graph in tenths, written by vGraphBars and copied out by
// T_BAROMETER_vReadHistory.
S32 s_graph_y_Midpoint = 0;
U32 s_u32AlarmMailbox = 0;  // the alarm task's mailbox (TALR), read once at start

// Atomics, so the view task can read the trend, the weather and the icons without taking
// RES_BAROMETER.
std::atomic<U32> s_eTrend{BARO_TREND_UP};
std::atomic<U32> s_eWeather{BARO_WEATHER_SUN};
// The trend arrow and the weather picture as they stand: large for the view,
// small for the readout box.
std::atomic<const ICON*> pCurrentTrendingIcon{&LrgUpArrow_icon};
std::atomic<const ICON*> pCurrentTrendingIconSmall{&Uparrow_icon};
std::atomic<const ICON*> pCurrentWeatherIcon{&Sun_icon};
std::atomic<const ICON*> pCurrentWeatherIconSmall{&SmSun_icon};

// Any value other than DOWN or LEVEL shows the up arrows. The icons are stored after the trend, so
// a reader may briefly see a new trend with old icons.
void vSetTrend(BARO_TREND eTrend) {
  s_eTrend = eTrend;
  switch (eTrend) {
    case BARO_TREND_DOWN:
      pCurrentTrendingIcon = &LrgDArrow_icon;
      pCurrentTrendingIconSmall = &DArrow_icon;
      break;
    case BARO_TREND_LEVEL:
      pCurrentTrendingIcon = &LrgHorArrow_icon;
      pCurrentTrendingIconSmall = &Horarrow_icon;
      break;
    default:
      pCurrentTrendingIcon = &LrgUpArrow_icon;
      pCurrentTrendingIconSmall = &Uparrow_icon;
      break;
  }
}

// As with the trend, anything not listed shows the sun.
void vSetWeather(BARO_WEATHER eWeather) {
  s_eWeather = eWeather;
  switch (eWeather) {
    case BARO_WEATHER_RAIN:
      pCurrentWeatherIcon = &ClRain_icon;
      pCurrentWeatherIconSmall = &SmClRain_icon;
      break;
    case BARO_WEATHER_CLOUD:
      pCurrentWeatherIcon = &Cl_icon;
      pCurrentWeatherIconSmall = &Smcloud_icon;
      break;
    case BARO_WEATHER_SUN_CLOUD:
      pCurrentWeatherIcon = &SunCl_icon;
      pCurrentWeatherIconSmall = &SmSunCl_icon;
      break;
    default:
      pCurrentWeatherIcon = &Sun_icon;
      pCurrentWeatherIconSmall = &SmSun_icon;
      break;
  }
}

// Task state.
std::atomic<bool> sb_unitFound{false};
// Set while a barometer answers on this head's own bus (the unit-found message).
std::atomic<bool> sb_accessoryUnit{false};
// Set while the barometer is reported through the gateway instead. While a local unit is present,
// T_BAROMETER_vGatewayUnitFound changes nothing.
std::atomic<bool> sb_gatewayUnit{false};
// Whether NLUF has been seen true. Until then on/off-line reports wait for the NLUF notification
// handled in vNewData.
bool sb_gwReady = false;
// Set by CMD_ID_RUN_SYSTEM. Before it, self-test replies only ask again, and unit-found messages
// do not start the unit.
bool s_bRunSystemFlag = false;
std::atomic<bool> s_bPOS_mode{false};
// Latches so that each pressure alarm is raised once per episode and cleared only when the steps
// fall back under the limit.
bool bPresUpAlarmActive = false;
bool bPresDwnAlarmActive = false;
// The first evaluation also publishes the BBAR readout and offers it to the info box, then clears
// this.
bool s_FirstValueFlag = true;
std::atomic<U8> su8_SelfTestResult{0};
U32 s_nBadTrendCount = 0;
U8 s_u8FailureCount = 0;
TIMER_INFO* s_pclkblk = nullptr;
// Index into s_aSimulatedDataArray of the reading shown last in point-of-sale mode.
U32 simPtr = 0;

// Scoped hold on RES_BAROMETER. Helpers named ...Locked, and the history helpers below, expect the
// caller to hold it and never take it themselves.
class BARO_LOCK {
 public:
  BARO_LOCK() { (void)L_MUTEX_LockWait(RES_BAROMETER); }
  ~BARO_LOCK() { (void)L_MUTEX_Unlock(RES_BAROMETER); }
  BARO_LOCK(const BARO_LOCK&) = delete;
  BARO_LOCK& operator=(const BARO_LOCK&) = delete;
};


// ------------------------------------------------------------ unit link
void vSendGateway(GATEWAY_DATA_IDS id, const U8* pu8Body, U32 u32Bytes) { U_GATEWAY_vPostData(id, pu8Body, u32Bytes); }
// True only when the barometer is on this head's bus and not reported through the gateway. Only
// such a head pushes its configuration and trend.
bool bLocalOnly(void) { return sb_accessoryUnit && !sb_gatewayUnit; }
void vSendOnOffLine(bool bOnLine) {
  const U8 b = bOnLine ? 1 : 0;
  vSendGateway(GW_BP_Unit_OnOffLine, &b, 1);
}
// The body is sized for a full history, so u32Count must not exceed BARO_HISTORY_ENTRIES. Each
// entry takes four bytes.
void vSendEntries(GATEWAY_DATA_IDS id, const S32* ps32Entries, U32 u32Count) {
  U8 body[4 * BARO_HISTORY_ENTRIES];
  T_BAROMETER_vEncodeEntries(body, ps32Entries, u32Count);
  vSendGateway(id, body, 4 * u32Count);
}

// ------------------------------------------------------------ alarms
void vRaise(ALARM_PRIORITY eKind, DB_TEXT_RECORD pText, TONE_SEQUENCE eInitial) {
  // Zeroed first so that every field not set below goes out as zero.
  ALARM_SET_MESSAGE a;
  memset(&a, 0, sizeof a);
  a.Priority = eKind;
  a.pMessageString = ACC_pcText(pText);
  a.InitialToneID = eInitial;
  a.ReminderToneID = TONE_USE_CUSTOM;
  (void)U_ALARM_bSet(&a);
}

// ------------------------------------------------------------ requests
MBOX mboxLink(void) { return U_ACCESSORY_mboxFetchAccessoryTaskMailbox(); }

// The self test reads two registers from BARO_REG_COUNTDOWN (countdown, then control). Sample and
// history reads both fetch the whole history block. The tag comes back in private1 of the reply.
void vRead(BARO_REQUEST_TAG eTag) {
  if (eTag == BARO_TAG_SELF_TEST) {
    U_ACCESSORY_vSendReceiveMessage(eTag, 2, mboxLink(), M_BAROMETER, BARO_REG_COUNTDOWN, 2, BARO_ADDRESS);
  } else {
    U_ACCESSORY_vSendReceiveMessage(eTag, 25, mboxLink(), M_BAROMETER, BARO_REG_HISTORY, BARO_HISTORY_REGISTERS,
                                    BARO_ADDRESS);
  }
}

// A write keeps its register and value in the second private word, so that
// a failed write can be sent again whatever the reply left in the buffer.
void vWrite(U16 u16Register, U16 u16Value) {
  // Bytes 2 and 3 carry the register, high byte first; the value goes into register slot 0.
  U8* buffer = U_ACCESSORY_pu8GetTxMessageBuffer(1, BARO_ADDRESS);
  buffer[2] = (U8)(u16Register >> 8);
  buffer[3] = (U8)u16Register;
  U_ACCESSORY_vInsertRegister(buffer, 0, u16Value);
  // Register in the high half and value in the low half of the private word. Register 0x0012 with
  // value 1 gives 0x00120001, which vRetry splits back.
  U_ACCESSORY_vSendTransmitMessage(buffer, BARO_TAG_WRITE, (U32)u16Register << 16 | u16Value, mboxLink(),
                                   M_BAROMETER);
}
// Trending is taken as on when SBTS cannot be read.
void vWriteControl(void) { vWrite(BARO_REG_CONTROL, ACC_bFetch(FCID("SBTS"), true) ? BARO_CONTROL_TRENDING : BARO_CONTROL_PLAIN); }

void vStopTimer(void) {
  // Clearing the pointer lets vStartTimer and T_BAROMETER_vResetState call this again with no
  // effect.
  if (s_pclkblk == nullptr) return;
  (void)L_TIMER_Stop(s_pclkblk);
  (void)L_TIMER_Release(s_pclkblk);
  s_pclkblk = nullptr;
}
void vStartTimer(U32 u32FirstMs, U32 u32PeriodMs) {
  // Any running timer is released first, so at most one timer drives SEMA_TIMER_BAROMETER.
  vStopTimer();
  s_pclkblk = L_TIMER_Allocate();
  // With no timer, no samples or simulation steps follow until the next start.
  if (s_pclkblk == nullptr) {
    log_me("BAROMETER: no timer");
    return;
  }
  (void)L_TIMER_Start(s_pclkblk, u32FirstMs, u32PeriodMs, SEMA_TIMER_BAROMETER);
}

// ------------------------------------------------------------ history (caller holds the lock)
void vShiftWindow(S32 s32Entry0) {
  // Moves every value one place older, dropping the oldest, and puts the new entry in hPa at index
  // 0.
  for (U32 i = BARO_WINDOW - 1; i > 0; --i) s_aCurrentTrendArray[i] = s_aCurrentTrendArray[i - 1];
  s_aCurrentTrendArray[0] = (F32)s32Entry0 / 10.0f;
}
// Seeds the window from entries 1 to 4, mixing readings with the means of neighbours. Entries
// 10250, 10240, 10230, 10220 give 1025.0, 1024.5, 1024.0, 1023.5, 1022.5.
void vInitWindow(void) {
  const S32* e = s_aTrendHistoryArray;
  s_aCurrentTrendArray[0] = (F32)e[1] / 10.0f;
  s_aCurrentTrendArray[1] = (F32)(e[1] + e[2]) / 20.0f;
  s_aCurrentTrendArray[2] = (F32)e[2] / 10.0f;
  s_aCurrentTrendArray[3] = (F32)(e[2] + e[3]) / 20.0f;
  s_aCurrentTrendArray[4] = (F32)(e[3] + e[4]) / 20.0f;
}
void vLoadCurrentTrendLocked(void) {
  // Entry 0 mirrors the newest reading, the midpoint restarts there and the half-step flag returns
  // to 0, so the graph and the window start over from the loaded history.
  s_aTrendHistoryArray[0] = s_aTrendHistoryArray[1];
  s_graph_y_Midpoint = s_aTrendHistoryArray[1];
  s_dataOffset = 0;
  vInitWindow();
}

// ------------------------------------------------------------ publication
void vEvaluate(const F32* w) {
  // Settings missing from the database count as zero altitude and zero offset.
  const F64 altitude = ACC_fFetch(FCID("SBAO"), 0.0f);
  const F64 offset = ACC_fFetch(FCID("SBPO"), 0.0f);
  // Reading at sea level: offset + newest × exp(altitude / 8500). An altitude of 0 and an offset
  // of 0 turn 1013.2 into 1013.2; an SBAO of 850 multiplies by exp(0.1), about 1.105.
  const F32 ibar = (F32)(offset + (F64)w[0] * exp(altitude / 8500.0));
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IBAR"), ibar, P_NORMAL, D_PRESSURE, nullptr, DB_NO_TIMEOUT);

  // Each step is newer minus older, so positive means rising. The walk stops at the fourth step or
  // at the first value not above VALID_ABOVE_HPA. A limit of 0 turns the alarm check off.
  const F32 limit = ACC_fFetch(FCID("SBPA"), 0.0f);
  U32 i = 1;
  F32 sum = 0.0f, previous = w[0];
  bool exceeded = false;
  while (i <= 4 && w[i] > VALID_ABOVE_HPA) {
    const F32 d = previous - w[i];
    if (limit > 0.0f && fabsf(d) > limit / 4.0f) exceeded = true;
    sum += d;
    previous = w[i];
    ++i;
  }
  // For a window of 1015, 1014, 1013, 1012, 1011 and a limit of 2: each step is 1 (more than 2 /
  // 4), so exceeded is set, the sum is 4 and the mean is 1, which raises the rising alarm.
  const F32 mean = i == 1 ? 0.0f : sum / (F32)(i - 1);
  // A mean of exactly zero with a large step goes to the falling branch.
  if (exceeded && mean > 0.0f) {
    if (!bPresUpAlarmActive) vRaise(ATMOSPHERIC_PRESSURE_RISING_ALARM, s_txtPressureIncreasing, TONE_GENERAL_ALERT);
    bPresUpAlarmActive = true;
  } else if (exceeded) {
    if (!bPresDwnAlarmActive) {
      vRaise(ATMOSPHERIC_PRESSURE_FALLING_ALARM, s_txtPressureDecreasing, TONE_GENERAL_ALERT);
    }
    bPresDwnAlarmActive = true;
  } else {
    // Clearing happens only here, when no step exceeds the limit.
    if (bPresUpAlarmActive) (void)U_ALARM_bClear(ATMOSPHERIC_PRESSURE_RISING_ALARM);
    if (bPresDwnAlarmActive) (void)U_ALARM_bClear(ATMOSPHERIC_PRESSURE_FALLING_ALARM);
    bPresUpAlarmActive = bPresDwnAlarmActive = false;
  }
  // A mean above 0.125 hPa per step shows up, below −0.125 shows down, and anything else shows
  // level; the example above shows up.
  vSetTrend(mean > 0.125f ? BARO_TREND_UP : mean < -0.125f ? BARO_TREND_DOWN : BARO_TREND_LEVEL);
  BARO_WEATHER weather;
  // A total fall of more than 0.5 hPa across the walked steps means rain whatever the level.
  // Otherwise the corrected reading picks the band, so 1015 gives sun and cloud.
  if (sum < -0.5f || ibar < 1002.0f) {
    weather = BARO_WEATHER_RAIN;
  } else if (ibar < 1009.0f) {
    weather = BARO_WEATHER_CLOUD;
  } else if (ibar < 1016.0f) {
    weather = BARO_WEATHER_SUN_CLOUD;
  } else {
    weather = BARO_WEATHER_SUN;
  }
  vSetWeather(weather);

  // The readout pointer is published only once a real value exists, so the info box never draws it
  // empty.
  if (s_FirstValueFlag) {
    (void)H_DATABASE_bUpdateEverythingVoidPointer(FCID("BBAR"),
                                                  reinterpret_cast<void*>(&IBRF_vRenderBarometerInfoBox), P_NORMAL,
                                                  D_POINTER, s_txtBarovista, DB_NO_TIMEOUT);
    (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    log_me("BAROMETER: readout offered");
    BOOLEAN offered = FALSE;
    // Offered when in point-of-sale mode, or when SF01 is missing or false. SF01 is set only if
    // the info box took the readout, so a later run does not offer it again.
    if (s_bPOS_mode || !H_DATABASE_bFetchBoolean(FCID("SF01"), &offered) || !offered) {
      if (U_INFO_bDisplayInInfoBox(FCID("BBAR"), INFO_BOX_BAROMETER)) {
        (void)H_DATABASE_bUpdateValueBoolean(FCID("SF01"), TRUE, P_NORMAL);
      }
    }
    s_FirstValueFlag = false;
  }
}

// Evaluates a copy of the window taken by a caller that holds the lock.
void vUpdateDatabaseLocked(void) {
  // vEvaluate reads only this copy, so it works on a consistent window. Here it still runs under
  // the caller's lock, including its database and alarm calls.
  F32 w[BARO_WINDOW];
  memcpy(w, s_aCurrentTrendArray, sizeof w);
  vEvaluate(w);
}

// ------------------------------------------------------------ settings
void vSetDefaults(U32 u32Priority, bool bForce) {
  // Without bForce each key gets its default only through H_DATABASE_vReadOrSetDefault with these
  // attributes. With bForce (CMD_ID_RESET_POS) each key is overwritten by the update matching its
  // kind.
  const bool domestic = MODEL_bDomesticModel() != FALSE;
  enum KIND { WORD, FLAG, REAL };
  struct DEFAULT {
    FOURCHARID key;
    KIND kind;
    DB_DATA_TYPE value;
    DATA_TYPE type;
    DB_TEXT_RECORD text;
  };
  // DB_DATA_TYPE is filled through u32Val or fVal, and the loop reads back the same member that
  // kind wrote.
  auto word = [](U32 v) {
    DB_DATA_TYPE d{};
    d.u32Val = v;
    return d;
  };
  auto real = [](F32 v) {
    DB_DATA_TYPE d{};
    d.fVal = v;
    return d;
  };
  const DEFAULT defaults[] = {
      {FCID("SUPR"), WORD, word(domestic ? (U32)U_INCHESHG : (U32)U_MMHG), D_UNITS, nullptr},
      {FCID("SUAT"), WORD, word(domestic ? (U32)U_FEET : (U32)U_METRES), D_UNITS, nullptr},
      {FCID("SBVA"), FLAG, word(TRUE), D_UNKNOWN, nullptr},
      {FCID("SBTS"), FLAG, word(TRUE), D_UNKNOWN, nullptr},
      {FCID("SF01"), FLAG, word(FALSE), D_UNKNOWN, nullptr},
      {FCID("SVWS"), FLAG, word(TRUE), D_UNKNOWN, s_txtBarovistaView},
      {FCID("SBAO"), REAL, real(0.0f), D_ALTITUDE, nullptr},
      {FCID("SBPA"), REAL, real(0.0f), D_PRESSURE, nullptr},
      {FCID("SBPO"), REAL, real(0.0f), D_PRESSURE, nullptr},
  };
  for (const DEFAULT& d : defaults) {
    if (!bForce) {
      DB_DATA_TYPE v = d.value;
      DB_ATTRIBUTES a{};
      a.DataType = d.type;
      a.ppcText = d.text;
      a.u32TimeOut = DB_NO_TIMEOUT;
      H_DATABASE_vReadOrSetDefault(d.key, &v, u32Priority, &a);
    } else if (d.kind == REAL) {
      (void)H_DATABASE_bUpdateEverythingFloat(d.key, d.value.fVal, u32Priority, d.type, d.text, DB_NO_TIMEOUT);
    } else if (d.kind == FLAG) {
      (void)H_DATABASE_bUpdateEverythingBoolean(d.key, d.value.u32Val != 0 ? TRUE : FALSE, u32Priority, d.type,
                                                d.text, DB_NO_TIMEOUT);
    } else {
      (void)H_DATABASE_bUpdateEverythingU32(d.key, d.value.u32Val, u32Priority, d.type, d.text, DB_NO_TIMEOUT);
    }
  }
}

// ------------------------------------------------------------ menus
// The "Barovista" sub menu on the "Accessories" tab, once per run.
void T_BAROMETER_vSetupMenuItems(void) {
  // s_bMenusUp is set first, so even failed registrations are not tried again.
  if (s_bMenusUp) return;
  s_bMenusUp = true;
  const bool domestic = MODEL_bDomesticModel() != FALSE;
  static const DB_TEXT_RECORD s_apList[] = {s_txtBarovista};
  const DB_TEXT_RECORD* list = s_apList;
  (void)U_MENU_bRegisterSubMenu(s_txtBarovista, NO_PRIORITY, nullptr, M_BASIC);
  (void)U_MENU_bRegisterMainSubMenu(s_txtBarovista, g_STARTUP_txtAccessoriesTab, MENU_BAROMETER, list, list, nullptr,
                                    1, M_BASIC);
  (void)U_MENU_bRegisterSubMenuSelectorMenu(s_txtUnitsPressure, s_txtBarovista, nullptr, MENU_PRIORITY_0, FCID("SUPR"),
                                            domestic ? 2 : 3, s_apPressureUnits, s_au32PressureUnits, M_BASIC);
  // Domestic models get no altitude unit selector, so SUAT keeps its default of feet.
  if (!domestic) {
    (void)U_MENU_bRegisterSubMenuSelectorMenu(s_txtUnitsAltitude, s_txtBarovista, nullptr, MENU_PRIORITY_1,
                                              FCID("SUAT"), 2, s_apAltitudeUnits, s_au32AltitudeUnits, M_BASIC);
  }
  (void)U_MENU_bRegisterSubMenuSliderMenu(s_txtAltitude, s_txtBarovista, nullptr, MENU_PRIORITY_2, FCID("SBAO"),
                                          aAltitudeOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
  (void)U_MENU_bRegisterSubMenuActionMenu(s_txtClearHistory, s_txtBarovista, nullptr, MENU_PRIORITY_3,
                                          &T_BAROMETER_vClearHistorySel, TRUE, M_BASIC);
  (void)U_MENU_bRegisterSubMenuProgBarMenu(s_txtPressureAlarm, s_txtBarovista, nullptr, MENU_PRIORITY_4, FCID("SBPA"),
                                           aPressureAlertLimits, s_txtOff, nullptr, nullptr, M_BASIC);
  (void)U_MENU_bRegisterSubMenuSelectorMenu(s_txtLowBatteryAlarm, s_txtBarovista, nullptr, MENU_PRIORITY_5,
                                            FCID("SBVA"), 2, s_apOffOn, s_au32OffOn, M_BASIC);
  (void)U_MENU_bRegisterSubMenuSelectorMenu(s_txtTrending, s_txtBarovista, nullptr, MENU_PRIORITY_6, FCID("SBTS"), 2,
                                            s_apOffOn, s_au32OffOn, M_BASIC);
  (void)U_MENU_bRegisterSubMenuSliderMenu(s_txtPressureOffset, s_txtBarovista, nullptr, MENU_PRIORITY_7, FCID("SBPO"),
                                          aPressureOffsetLimits, nullptr, nullptr, nullptr, M_ADVANCED);
}

// The view in the VIEW key's round (its control key SVWS) and its quick
// menu, once per run.
void vRegisterView(void) {
  // s_bViewUp is set first; the view and its express menu are registered at most once per run.
  if (s_bViewUp) return;
  s_bViewUp = true;
  (void)U_VIEW_bRegisterLayer(&T_BAROMETER_vDrawBarometerView, ACCESSORY_01_VIEW_PRIORITY, USED_BY_NONE, 0,
                              FCID("SVWS"), TRUE, nullptr, nullptr, s_txtAccessoryRequired);
  (void)U_MENU_bRegisterExpressMenu(ACCESSORY_01_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
}

// ------------------------------------------------------------ unit found
void T_BAROMETER_vUnitFound(bool bFound) {
  if (bFound) {
    sb_unitFound = true;
    // Each new unit starts with a fresh count of bad history loads.
    s_nBadTrendCount = 0;
    // Point-of-sale mode skips the defaults; vEnterPointOfSale has already switched the view on.
    if (!s_bPOS_mode) vSetDefaults(P_NORMAL, false);
    vRegisterView();
    T_BAROMETER_vSetupMenuItems();
    log_me("BAROMETER: unit found (%s)", sb_gatewayUnit ? "other head" : "local");
    return;
  }
  sb_unitFound = false;
  // Once the unit is lost, no more sample reads are sent.
  vStopTimer();
  F32 last = 0.0f;
  // The last reading is republished with a timeout of 1 instead of DB_NO_TIMEOUT. Nothing is
  // published if IBAR was never set.
  if (H_DATABASE_bFetchFloat(FCID("IBAR"), &last)) {
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("IBAR"), last, P_NORMAL, D_PRESSURE, nullptr, 1);
  }
  log_me("BAROMETER: unit lost");
}

void vSelfTestReply(const U8* pu8Reply) {
  // Before the system runs, the self test is asked again, and the reply is neither parsed nor used
  // to start the timer.
  if (!s_bRunSystemFlag) {
    vRead(BARO_TAG_SELF_TEST);
    return;
  }
  const U16 countdown = U_ACCESSORY_vExtractRegister(pu8Reply, 0);
  const U16 control = U_ACCESSORY_vExtractRegister(pu8Reply, 1);
  // The self-test result is the high byte of the control register. It is kept for the
  // configuration sync and checked for the battery alarm.
  const U8 selfTest = (U8)(control >> 8);
  su8_SelfTestResult = selfTest;
  T_BAROMETER_vCheckBarometerAlarms(selfTest);
  // With bit 0x80 of the control word set, the unit's history is read. Otherwise it is cleared
  // here and on the unit.
  if ((control & 0x80) != 0) {
    vRead(BARO_TAG_HISTORY);
  } else {
    T_BAROMETER_vClearHistory();
  }
  // The control write goes out after the history request, and the sample timer starts only after
  // both.
  vWriteControl();
  const U32 first = (U32)countdown * COUNTDOWN_UNIT_MS + FIRST_SAMPLE_EXTRA_MS;
  vStartTimer(first, BARO_SAMPLE_PERIOD_MS);
  log_me("BAROMETER: self-test 0x%02X, first sample in %u ms", selfTest, (unsigned)first);
  // Only a head with the unit on its own bus reports through the gateway. With NLUF not yet true,
  // it waits for the NLUF notice and reports from vNewData.
  if (!sb_gatewayUnit) {
    vSendGateway(GW_BP_SelfTest_Data, &selfTest, 1);
    BOOLEAN ready = FALSE;
    sb_gwReady = H_DATABASE_bFetchBoolean(FCID("NLUF"), &ready) && ready;
    if (sb_gwReady) {
      vSendOnOffLine(true);
    } else {
      (void)H_DATABASE_bRegisterForDataWithConditions(FCID("NLUF"), M_BAROMETER, TRUE, FALSE, FALSE);
    }
  }
}

// A sample read returns the whole history, newest first; entry 0 becomes its first register.
void vSampleReply(const U8* pu8Reply) {
  S32 values[BARO_HISTORY_REGISTERS];
  for (U32 i = 0; i < BARO_HISTORY_REGISTERS; ++i) values[i] = U_ACCESSORY_vExtractRegister(pu8Reply, (int)i);
  S32 copy[BARO_HISTORY_ENTRIES];
  {
    BARO_LOCK lock;
    // A reply identical to the stored history adds nothing and returns; the lock is released as it
    // goes out of scope.
    if (memcmp(values, &s_aTrendHistoryArray[1], sizeof values) == 0) return;
    // The newest value is placed at 0 and the registers at 1 onward, and entry 25 keeps the entry
    // that falls off the end.
    s_aTrendHistoryArray[25] = s_aTrendHistoryArray[24];
    s_aTrendHistoryArray[0] = values[0];
    memcpy(&s_aTrendHistoryArray[1], values, sizeof values);
    s_dataOffset ^= 1;
    vShiftWindow(s_aTrendHistoryArray[0]);
    vUpdateDatabaseLocked();
    // The copy lets the gateway send happen after the lock is released.
    memcpy(copy, s_aTrendHistoryArray, sizeof copy);
  }
  log_me("BAROMETER: sample %d", (int)copy[0]);
  if (!sb_gatewayUnit) vSendEntries(GW_BP_Sample_Data, copy, BARO_HISTORY_ENTRIES);
}

// Replaces the history wholesale and rebuilds the window through vLoadCurrentTrendLocked before it
// is judged.
void vHistoryReply(const U8* pu8Reply) {
  S32 copy[BARO_HISTORY_ENTRIES];
  {
    BARO_LOCK lock;
    for (U32 i = 0; i < BARO_HISTORY_REGISTERS; ++i) {
      s_aTrendHistoryArray[1 + i] = U_ACCESSORY_vExtractRegister(pu8Reply, (int)i);
    }
    vLoadCurrentTrendLocked();
    // A newest entry under VALID_FROM_TENTHS is read again; the fifth such load in a row is
    // accepted with entry 0 forced to VALID_FROM_TENTHS.
    if (s_aTrendHistoryArray[1] < VALID_FROM_TENTHS) {
      if (++s_nBadTrendCount < BAD_LOADS_ACCEPTED) {
        log_me("BAROMETER: history starts at %d, read again", (int)s_aTrendHistoryArray[1]);
      } else {
        s_nBadTrendCount = 0;
        s_aTrendHistoryArray[0] = VALID_FROM_TENTHS;
        vUpdateDatabaseLocked();
      }
    } else {
      s_nBadTrendCount = 0;
      vUpdateDatabaseLocked();
    }
    memcpy(copy, s_aTrendHistoryArray, sizeof copy);
  }
  // The one-second wait and the re-read happen outside the lock, so the view task can still draw
  // meanwhile; this task blocks for that second.
  if (s_nBadTrendCount != 0) {
    L_CLOCK_Sleep(1000);
    vRead(BARO_TAG_HISTORY);
    return;
  }
  log_me("BAROMETER: history loaded, newest %d", (int)copy[1]);
  if (!sb_gatewayUnit) vSendEntries(GW_BP_Trend_Data, &copy[1], BARO_HISTORY_ENTRIES - 1);
}

void vRetry(MSG_SEND_2_ACCESSORY* m) {
  // The tag and the packed word are read before the message is freed, because vWrite and vRead
  // build new messages.
  const U32 tag = m->private1, word = m->private2;
  H_MEMORY_vFree(m->pu8Receive);
  if (m->pu8Transmit != m->pu8Receive) H_MEMORY_vFree(m->pu8Transmit);
  H_MEMORY_vFree(m);
  if (tag == BARO_TAG_WRITE) {
    vWrite((U16)(word >> 16), (U16)word);
  } else if (tag >= BARO_TAG_SELF_TEST && tag <= BARO_TAG_HISTORY) {
    vRead((BARO_REQUEST_TAG)tag);
  }
}

// A read's reply carries exactly the registers asked for; a shorter one
// would leave the request's bytes to be taken as readings.
bool bWhole(const MSG_SEND_2_ACCESSORY* m) {
  // Writes are accepted on transport status alone.
  if (m->private1 == BARO_TAG_WRITE) return true;
  const U32 registers = m->private1 == BARO_TAG_SELF_TEST ? 2 : BARO_HISTORY_REGISTERS;
  // The self test needs at least 3 + 2 × 2 = 7 bytes with byte 2 equal to 4; a history read needs
  // byte 2 equal to twice BARO_HISTORY_REGISTERS.
  return m->u32RxCount >= 3 + 2 * registers && m->pu8Receive[2] == 2 * registers;
}

void vReply(MSG_SEND_2_ACCESSORY* m) {
  if (!U_ACCESSORY_bTransmitGood(m) || !bWhole(m)) {
    // One counter serves all requests and is reset only by a good reply, so once four failures are
    // counted, later failures go straight to the log.
    if (s_u8FailureCount++ < RETRIES) {
      vRetry(m);
      return;
    }
    log_me("BAROMETER: request %u failed (%d)", (unsigned)m->private1, (int)m->error);
  } else {
    // The handlers read pu8Receive before the frees below and may queue new requests.
    s_u8FailureCount = 0;
    switch (m->private1) {
      case BARO_TAG_SELF_TEST:
        vSelfTestReply(m->pu8Receive);
        break;
      case BARO_TAG_SAMPLE:
        vSampleReply(m->pu8Receive);
        break;
      case BARO_TAG_HISTORY:
        vHistoryReply(m->pu8Receive);
        break;
      default:
        break;
    }
  }
  // Transmit and receive may share one buffer, so the transmit buffer is freed only when it is a
  // separate one.
  H_MEMORY_vFree(m->pu8Receive);
  if (m->pu8Transmit != m->pu8Receive) H_MEMORY_vFree(m->pu8Transmit);
  H_MEMORY_vFree(m);
}

// ------------------------------------------------------------ point of sale
void vFillSimulation(void) {
  // Loads the demo table as history entries 1 to 24 and builds the window from it, as a real
  // history load would.
  BARO_LOCK lock;
  for (U32 i = 0; i < SIMULATED; ++i) s_aTrendHistoryArray[1 + i] = s_aSimulatedDataArray[i];
  // Entry 25 continues the table's cycle: the reading that would have left
  // the history before the first one shown.
  s_aTrendHistoryArray[25] = s_aSimulatedDataArray[0];
  vLoadCurrentTrendLocked();
  vUpdateDatabaseLocked();
}

void vSimulationStep(void) {
  BARO_LOCK lock;
  // Moves backwards through the table with wrap-around: after 0 comes 23, then 22. Each step adds
  // the reading that sits just before the table's start, so the cycle continues without a jump.
  simPtr = simPtr == 0 ? SIMULATED - 1 : simPtr - 1;
  // Every entry moves one place older before the new reading goes in at 0. The half-step flag is
  // not flipped here, unlike in vSampleReply.
  for (U32 k = BARO_HISTORY_ENTRIES - 1; k >= 1; --k) s_aTrendHistoryArray[k] = s_aTrendHistoryArray[k - 1];
  s_aTrendHistoryArray[0] = s_aSimulatedDataArray[simPtr];
  vShiftWindow(s_aTrendHistoryArray[0]);
  vUpdateDatabaseLocked();
}

void vEnterPointOfSale(void) {
  // The mode flag is set first, so that vUnitFound skips the defaults and vEvaluate offers the
  // readout.
  s_bPOS_mode = true;
  vStopTimer();
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SVWS"), TRUE, P_NORMAL, D_UNKNOWN, s_txtBarovistaView,
                                            DB_NO_TIMEOUT);
  T_BAROMETER_vUnitFound(true);
  vFillSimulation();
  simPtr = 0;
  // The first demo step comes one full period after entry.
  vStartTimer(BARO_SAMPLE_PERIOD_MS, BARO_SAMPLE_PERIOD_MS);
}

void vUnitFoundMessage(const MSG_UNIT_FOUND* m) {
  // A unit that appears before the system runs is only remembered; CMD_ID_RUN_SYSTEM starts it
  // later.
  if (m->state) {
    sb_accessoryUnit = true;
    if (s_bRunSystemFlag) {
      T_BAROMETER_vUnitFound(true);
      vRead(BARO_TAG_SELF_TEST);
    }
    return;
  }
  sb_accessoryUnit = false;
  T_BAROMETER_vUnitFound(false);
  BOOLEAN ready = FALSE;
  // The off-line report goes out now if NLUF is already true; otherwise it is sent once NLUF is
  // reported.
  if (H_DATABASE_bFetchBoolean(FCID("NLUF"), &ready) && ready) {
    vSendOnOffLine(false);
  } else {
    (void)H_DATABASE_bRegisterForDataWithConditions(FCID("NLUF"), M_BAROMETER, TRUE, FALSE, FALSE);
  }
}

void vNewData(const MESSAGE_NEW_DATA* m) {
  switch (m->FourCharId) {
    // Without a barometer there is no pressure to correct: evaluating the
    // empty window would publish 0 hPa as a reading and offer the readout
    // before its first value.
    case FCID("SBAO"):
    case FCID("SBPO"):
      // A new altitude or offset re-corrects the reading from the current window.
      if (sb_unitFound) T_BAROMETER_vUpdateDatabase();
      break;
    case FCID("SBTS"):
      // A new trending setting is written to the unit only when the unit is on this head's bus.
      if (sb_accessoryUnit) vWrite(BARO_REG_CONTROL, (m->dbValue.u32Val != 0) ? BARO_CONTROL_TRENDING : BARO_CONTROL_PLAIN);
      break;
    case FCID("SPAL"):
      T_BAROMETER_vLoadPalette(m->dbValue.u32Val);
      break;
    case FCID("NLUF"):
      // The first NLUF notice sends the current on/off state, then readiness follows the reported
      // value.
      if (sb_gwReady) break;
      vSendOnOffLine(sb_accessoryUnit);
      sb_gwReady = (m->dbValue.u32Val != 0) != FALSE;
      break;
    default:
      break;
  }
}

}  // namespace

// ------------------------------------------------------------ public
void T_BAROMETER_vEncodeConfiguration(U8* o, U16 supr, U16 suat, F32 sbao, F32 sbpo, F32 sbpa, BOOLEAN sbva,
                                      BOOLEAN sbts, U8 selfTest) {
  // Writes 22 bytes, high byte first: SUPR, SUAT, then the raw float bits of SBAO, SBPO and SBPA,
  // then SBVA, SBTS and the self-test result as 16-bit words.
  auto put16 = [&o](U16 v) {
    *o++ = (U8)(v >> 8);
    *o++ = (U8)v;
  };
  auto putF = [&o](F32 f) {
    U32 w;
    memcpy(&w, &f, 4);
    for (int s = 24; s >= 0; s -= 8) *o++ = (U8)(w >> s);
  };
  put16(supr);
  put16(suat);
  putF(sbao);
  putF(sbpo);
  putF(sbpa);
  put16(sbva ? 1 : 0);
  put16(sbts ? 1 : 0);
  put16(selfTest);
}

void T_BAROMETER_vEncodeEntries(U8* o, const S32* e, U32 n) {
  for (U32 i = 0; i < n; ++i) {
    const U32 w = (U32)e[i];
    // Entries go low byte first, unlike the configuration: 10250 (0x280A) becomes 0A 28 00 00.
    for (int s = 0; s < 32; s += 8) *o++ = (U8)(w >> s);
  }
}

void T_BAROMETER_vGatewayUnitFound(BOOLEAN bOnLine) {
  const bool on = bOnLine != FALSE;
  // Ignored while a local unit is present, and when the state is unchanged; this keeps duplicate
  // reports out of the inventory.
  if (sb_accessoryUnit || on == sb_gatewayUnit) return;
  // The flag is set before vUnitFound, so its log names the other head.
  sb_gatewayUnit = on;
  T_BAROMETER_vUnitFound(on);
  T_ACC_vAddGatewayAccessory(bOnLine, "BAROVISTA", 1);
}

void T_BAROMETER_vLoadSampleData(const U16* p) {
  BARO_LOCK lock;
  // Every entry, entry 0 included, is taken from the 16-bit table. The window, the flag and the
  // midpoint are left as they are.
  for (U32 i = 0; i < BARO_HISTORY_ENTRIES; ++i) s_aTrendHistoryArray[i] = p[i];
}

void T_BAROMETER_vLoadTrendData(const U16* p) {
  BARO_LOCK lock;
  for (U32 i = 0; i < BARO_HISTORY_REGISTERS; ++i) s_aTrendHistoryArray[1 + i] = p[i];
  // Entry 0 mirrors the newest loaded entry, as in vLoadCurrentTrendLocked.
  s_aTrendHistoryArray[0] = s_aTrendHistoryArray[1];
}

void T_BAROMETER_vLoadCurrentTrend(void) {
  BARO_LOCK lock;
  vLoadCurrentTrendLocked();
}

void T_BAROMETER_vTrendNextSample(void) {
  BARO_LOCK lock;
  // Pushes entry 0 into the window and re-evaluates with the lock held.
  vShiftWindow(s_aTrendHistoryArray[0]);
  vUpdateDatabaseLocked();
}

void T_BAROMETER_vUpdateDatabase(void) {
  F32 w[BARO_WINDOW];
  {
    // Only the copy is taken under the lock; the evaluation with its database and alarm calls runs
    // after it is released.
    BARO_LOCK lock;
    memcpy(w, s_aCurrentTrendArray, sizeof w);
  }
  vEvaluate(w);
}

void T_BAROMETER_vCheckBarometerAlarms(U8 u8SelfTest) {
  // The battery alarm is on by default when SBVA cannot be read, and it is raised on every
  // self-test reply that shows the bit.
  if ((u8SelfTest & BARO_SELF_TEST_BATTERY_LOW) != 0 && ACC_bFetch(FCID("SBVA"), true)) {
    vRaise(BAROMETER_BATTERY_LOW_ALARM, s_txtBatteryLow, TONE_USE_CUSTOM);
  }
}

void T_BAROMETER_vClearHistory(void) {
  {
    BARO_LOCK lock;
    // Entry 0 is kept, so the latest reading and the graph's last bar stay.
    for (U32 i = 1; i < BARO_HISTORY_ENTRIES; ++i) s_aTrendHistoryArray[i] = 0;
  }
  if (!sb_accessoryUnit) return;
  // Zero is written to each history register after the first; the history is then read back to
  // reload the window.
  for (U16 r = BARO_REG_HISTORY + 1; r < BARO_REG_HISTORY + BARO_HISTORY_REGISTERS; ++r) vWrite(r, 0);
  vRead(BARO_TAG_HISTORY);
}

void T_BAROMETER_vClearHistorySel(void) {
  // A head that only sees the barometer through the gateway asks the other head to clear, sending
  // a big-endian 16-bit 1.
  if (sb_gatewayUnit && !sb_accessoryUnit) {
    const U8 body[2] = {1, 0};  // u16 1
    vSendGateway(GW_BP_Clear_History, body, sizeof body);
  }
  if (sb_accessoryUnit) T_BAROMETER_vClearHistory();
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_BAROMETER_vSyncConfig2Conjunx(void) {
  // Only a head with a local unit and no gateway unit sends; missing settings fall back to the
  // same defaults as vSetDefaults.
  if (!bLocalOnly()) return;
  U8 body[BARO_CONFIGURATION_BYTES];
  const bool domestic = MODEL_bDomesticModel() != FALSE;
  T_BAROMETER_vEncodeConfiguration(body, (U16)ACC_u32Fetch(FCID("SUPR"), domestic ? U_INCHESHG : U_MMHG),
                                   (U16)ACC_u32Fetch(FCID("SUAT"), domestic ? U_FEET : U_METRES),
                                   ACC_fFetch(FCID("SBAO"), 0.0f), ACC_fFetch(FCID("SBPO"), 0.0f), ACC_fFetch(FCID("SBPA"), 0.0f),
                                   ACC_bFetch(FCID("SBVA"), true) ? TRUE : FALSE, ACC_bFetch(FCID("SBTS"), true) ? TRUE : FALSE,
                                   su8_SelfTestResult);
  vSendGateway(GW_BP_Configuration, body, sizeof body);
}

void T_BAROMETER_vSyncTrend2Conjunx(void) {
  if (!bLocalOnly()) return;
  S32 copy[BARO_HISTORY_ENTRIES];
  {
    BARO_LOCK lock;
    memcpy(copy, s_aTrendHistoryArray, sizeof copy);
  }
  vSendEntries(GW_BP_Trend_Data, &copy[1], BARO_HISTORY_ENTRIES - 1);
}

void T_BAROMETER_vReadHistory(BARO_HISTORY* h) {
  BARO_LOCK lock;
  // One consistent snapshot of history, window, flag and midpoint for the view task.
  memcpy(h->as32Entries, s_aTrendHistoryArray, sizeof h->as32Entries);
  memcpy(h->afWindow, s_aCurrentTrendArray, sizeof h->afWindow);
  h->u16HalfStep = s_dataOffset;
  h->s32Midpoint = s_graph_y_Midpoint;
}

void T_BAROMETER_vGraphBars(S32* bars) {
  BARO_LOCK lock;
  const S32* e = s_aTrendHistoryArray;
  // Bars take every other entry starting at the half-step flag; entry 0 is counted for the range
  // even when it is not positive.
  const U32 h = s_dataOffset & 1;
  S32 low = e[0], high = e[0];
  for (U32 i = 0; i < BARO_GRAPH_BARS; ++i) {
    const S32 v = e[h + 2 * i];
    if (v <= 0) continue;
    if (v < low) low = v;
    if (v > high) high = v;
  }
  // Integer midpoint of the positive range: low 10200 and high 10260 give 10230.
  s_graph_y_Midpoint = high - (high - low) / 2;
  for (U32 k = 0; k + 1 < BARO_GRAPH_BARS; ++k) {
    // Bars run oldest first. Each is centred on 50 around the midpoint, so 10250 gives 70, and a
    // missing or zero entry gives 0.
    const S32 v = e[h + 24 - 2 * k];
    bars[k] = v > 0 ? v - s_graph_y_Midpoint + 50 : 0;
  }
  // The last bar is always entry 0, the newest reading.
  bars[BARO_GRAPH_BARS - 1] = e[0] - s_graph_y_Midpoint + 50;
}

BARO_TREND T_BAROMETER_eTrend(void) { return (BARO_TREND)s_eTrend.load(); }
BARO_WEATHER T_BAROMETER_eWeather(void) { return (BARO_WEATHER)s_eWeather.load(); }
const ICON* T_BAROMETER_pTrendingIcon(BOOLEAN bLarge) {
  return bLarge ? pCurrentTrendingIcon.load() : pCurrentTrendingIconSmall.load();
}
const ICON* T_BAROMETER_pWeatherIcon(BOOLEAN bLarge) {
  return bLarge ? pCurrentWeatherIcon.load() : pCurrentWeatherIconSmall.load();
}
BOOLEAN T_BAROMETER_bUnitFound(void) { return sb_unitFound ? TRUE : FALSE; }

void T_BAROMETER_vResetState(void) {
  {
    BARO_LOCK lock;
    memset(s_aTrendHistoryArray, 0, sizeof s_aTrendHistoryArray);
    memset(s_aCurrentTrendArray, 0, sizeof s_aCurrentTrendArray);
    s_dataOffset = 0;
    s_graph_y_Midpoint = 0;
  }
  vSetTrend(BARO_TREND_UP);
  vSetWeather(BARO_WEATHER_SUN);
  sb_unitFound = sb_accessoryUnit = sb_gatewayUnit = false;
  sb_gwReady = s_bRunSystemFlag = false;
  s_bPOS_mode = false;
  bPresUpAlarmActive = bPresDwnAlarmActive = false;
  s_FirstValueFlag = true;
  su8_SelfTestResult = 0;
  s_nBadTrendCount = 0;
  s_u8FailureCount = 0;
  simPtr = 0;
  vStopTimer();
}

void T_BAROMETER_vStart(void) {
  // A true return from either registration is treated as fatal.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TX01"), M_BAROMETER, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Barometer Task Maibox");
  }
  if (H_DATABASE_bUpdateEverythingU32(FCID("XX01"), M_BAROMETER, P_NORMAL, D_MAILBOX, s_txtBarovista,
                                      DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Barometer Accessory");
  }
  // Waits, a millisecond at a time, until the alarm task has published TALR.
  while (!H_DATABASE_bFetchU32(FCID("TALR"), &s_u32AlarmMailbox)) {
    L_TASK_Deactivate();
    L_CLOCK_Sleep(1);
    L_TASK_Activate();
  }
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SPAL"), M_BAROMETER, TRUE, FALSE, FALSE);
  // The palette is loaded before the first draw; palette 1 is used when SPAL is missing.
  T_BAROMETER_vLoadPalette(ACC_u32Fetch(FCID("SPAL"), 1));
  // State is reset before the setting keys are registered, so notices arrive only after a clean
  // start.
  T_BAROMETER_vResetState();
  for (FOURCHARID key : {FCID("SBTS"), FCID("SBAO"), FCID("SBPO")}) {
    (void)H_DATABASE_bRegisterForDataWithConditions(key, M_BAROMETER, TRUE, FALSE, FALSE);
  }
}

void T_BAROMETER_vTimerExpired(void) {
  // In point-of-sale mode each tick is a demo step; otherwise it reads a sample from the unit.
  if (s_bPOS_mode) {
    vSimulationStep();
  } else {
    vRead(BARO_TAG_SAMPLE);
  }
}

void T_BAROMETER_vHandleMessage(void* pMsg) {
  const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (g->Cmd) {
    case CMD_ID_SEND_2_ACCESSORY:
      // vReply frees this message and its buffers itself, so it returns before the dump.
      vReply(static_cast<MSG_SEND_2_ACCESSORY*>(pMsg));
      return;
    case CMD_ID_NEW_DATA:
      vNewData(static_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      vSetDefaults(P_NORMAL, true);
      break;
    case CMD_ID_RUN_SYSTEM:
      s_bRunSystemFlag = true;
      // Point-of-sale mode takes precedence over a unit already found; otherwise a unit seen
      // before this message is started now.
      if (ACC_u32Fetch(FCID("CCST"), 0) == STATE_POINT_OF_SALE) {
        vEnterPointOfSale();
      } else if (sb_accessoryUnit) {
        T_BAROMETER_vUnitFound(true);
        vRead(BARO_TAG_SELF_TEST);
      }
      break;
    case CMD_ID_UNIT_FOUND:
      vUnitFoundMessage(static_cast<const MSG_UNIT_FOUND*>(pMsg));
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMsg);
}

void IBRF_vRenderBarometerInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang) {
  (void)eDirection;
  if (pBitmap == nullptr || ppt == nullptr) return;
  F32 value = 0.0f;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID("IBAR"), &value, &valid)) return;
  // An invalid reading is drawn only in the blink-on phase, so it flashes.
  if (!valid && !T_INFO_bBlinkState()) return;
  T_INFO_vDrawInfoBar(pBitmap, 158, 101, ppt->x, ppt->y,
                      T_RADAR_bIsMyRadarInfoView() ? IBS_ALWAYS_BLACK_BAR : IBS_SEMITRANSPARENT_WHITE_BAR);
  T_BAROMETER_vPutBoxIcons(pBitmap, ppt->x, ppt->y, 101);
  (void)T_INFO_nDrawDigitsInfoBox(pBitmap, 158, 101, ppt->x, ppt->y, FCID("IBAR"), f18x32_font_def_ptr,
                                  std_9x13_font_def_ptr.load(), f15x21_font_def_ptr, DONT_FORCE, IBS_NONE,
                                  INSTRUMENTATION_JUSTIFY_RIGHT, nLang);
}

void T_BAROMETER_vTask(void) {
  T_BAROMETER_vStart();
  static const SEMA s_waitList[] = {SEMA_MBOX_BAR, SEMA_TIMER_BAROMETER, 0};
  for (;;) {
    const S32 fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired == SEMA_TIMER_BAROMETER) {
      T_BAROMETER_vTimerExpired();
    } else if (fired == SEMA_MBOX_BAR) {
      while (void* pMsg = L_MBOX_Receive(M_BAROMETER)) T_BAROMETER_vHandleMessage(pMsg);
    } else {
      // Any other return is logged, then the task pauses a second before waiting again.
      log_me("BAROMETER: cannot wait on its semaphores (%d)", (int)fired);
      L_CLOCK_Sleep(1000);
    }
  }
}
