// The temperature task (see t_temp.h). Eight slots: the unit's two
// thermistors, the other head's two sensors and the four network
// temperatures. Everything runs on the task's own thread except the few
// operations other tasks call, which read single flags or post messages.
#include "source/accessory/t_temp.h"

#include <math.h>
#include <string.h>

#include <array>

#include "source/accessory/acc_db.h"
#include "source/accessory/acc_text.h"
#include "source/accessory/t_temp_net.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/core/model.h"
#include "source/lsvc/lsvc.h"
#include "source/startup/t_alarm.h"
#include "source/startup/t_gateway.h"
#include "source/ui/t_info.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"

namespace {

// Menu, alarm and readout names; alarm messages take their text through ACC_pcText, while menus
// and database entries take the records themselves.
ACC_TEXT_RECORD(s_txtTemperature, "Temperature");
ACC_TEXT_RECORD(s_txtAuxTemperature, "Aux. Temperature");
ACC_TEXT_RECORD(s_txtRemoteTemp, "Remote Temp");
ACC_TEXT_RECORD(s_txtRemoteAuxTemp, "Remote Aux Temp");
ACC_TEXT_RECORD(s_txtTemp1, "Temp.1");
ACC_TEXT_RECORD(s_txtTemp2, "Temp.2");
ACC_TEXT_RECORD(s_txtTemp3, "Temp.3");
ACC_TEXT_RECORD(s_txtTemp4, "Temp.4");
ACC_TEXT_RECORD(s_txtTempAlarm, "Temp. Alarm");
ACC_TEXT_RECORD(s_txtAuxTempAlarm, "Aux. Temp. Alarm");
ACC_TEXT_RECORD(s_txtRemoteTempAlarm, "Remote Temp Alarm");
ACC_TEXT_RECORD(s_txtRemoteAuxTempAlarm, "Remote Aux Temp Alarm");
ACC_TEXT_RECORD(s_txtTemp1Alarm, "Temp1 Alarm");
ACC_TEXT_RECORD(s_txtTemp2Alarm, "Temp2 Alarm");
ACC_TEXT_RECORD(s_txtTemp3Alarm, "Temp3 Alarm");
ACC_TEXT_RECORD(s_txtTemp4Alarm, "Temp4 Alarm");
ACC_TEXT_RECORD(s_txtTempOffset, "Temp. Offset");
ACC_TEXT_RECORD(s_txtAuxTempOffset, "Aux. Temp. Offset");
ACC_TEXT_RECORD(s_txtUnitsTemp, "Units - Temp");
ACC_TEXT_RECORD(s_txtOff, "Off");
ACC_TEXT_RECORD(Degrees, "\xBA");
ACC_TEXT_RECORD(Degrees_C, "\xBA"
                           "C");
ACC_TEXT_RECORD(Degrees_F, "\xBA"
                           "F");

// Alarm slider ranges per unit, in steps of one degree: 32 to 120 in Fahrenheit, 0 to 50 in
// Celsius; s_txtOff is passed as the slider's off label.
const MENU_LIMITS s_alarmLimits[] = {
    {U_FAHRENHEIT, 32.0f, 120.0f, 1.0f}, {U_CELSIUS, 0.0f, 50.0f, 1.0f}, {U_NONE, 0.0f, 0.0f, 0.0f}};
// The offset slider has one range for both units: -10 to +10 in steps of 0.5, in whichever unit is
// shown.
const MENU_LIMITS s_offsetLimits[] = {{U_NONE, -10.0f, 10.0f, 0.5f}};
// Parallel to s_au32Units: entry n of the unit selector shows s_apUnits[n] and stores
// s_au32Units[n].
const DB_TEXT_RECORD s_apUnits[] = {Degrees_C, Degrees_F};
const U32 s_au32Units[] = {U_CELSIUS, U_FAHRENHEIT};

// An alarm setting below this disables the alarm, so a stored 0 means off.
constexpr F32 ALARM_OFF_BELOW = 0.1f;
// A reading counts only if strictly inside these limits (-20 and 80 themselves are rejected),
// outside point of sale.
constexpr F32 LOW_LIMIT = -20.0f, HIGH_LIMIT = 80.0f;
constexpr F32 CELSIUS_STEP = 0.5f;
constexpr F32 FAHRENHEIT_STEP = 0.2777778f;  // half a Fahrenheit degree
constexpr F32 TO_FAHRENHEIT = 1.8000001f, TO_CELSIUS = 0.5555556f;
// For this long after T_TEMP_vStart no alarm is checked; the delay is measured in vNewData as mail
// arrives.
constexpr U32 START_DELAY_MS = 5000;
// Lowest published database timeouts, in seconds, for local and network slots; see
// u32PublishedTimeOut.
constexpr U32 LOCAL_MIN_TIMEOUT_S = 1, NETWORK_MIN_TIMEOUT_S = 15;
// Marks a network or local source as not set, in u32NetworkSource, u32LocalSource and the SNTn
// fetch defaults.
constexpr U32 NO_SOURCE = 0xFFFFFFFFu;
// The simulated reading repeats after this many steps; T_TEMP_u32SimulatedRaw falls over the first
// 240 positions and rises over the next 240.
constexpr U32 SIM_PERIOD = 480;
constexpr S32 INFO_BOX_TEMP = 1, INFO_BOX_TEMP_POS = 2;

// ------------------------------------------------------------ thermistor table
// The curve runs straight between these readings and falls with the index;
// indices below 67 hold the ceiling, the last one the no-probe value.
struct ROW {
  U32 index;
  F32 celsius;
};
constexpr ROW s_aRows[] = {
    {66, 99.9f},    {67, 99.89f},   {100, 85.37f},  {117, 79.82f},  {150, 71.11f},  {200, 61.05f},
    {273, 49.98f},  {300, 46.54f},  {350, 40.75f},  {400, 35.51f},  {450, 30.65f},  {500, 26.04f},
    {512, 24.95f},  {550, 21.56f},  {600, 17.14f},  {650, 12.69f},  {680, 9.96f},   {700, 8.1f},
    {750, 3.24f},   {782, -0.07f},  {800, -2.04f},  {850, -8.05f},  {900, -15.34f}, {926, -20.03f},
    {950, -25.3f},  {1000, -44.19f}, {1022, -83.96f},
};

// Interpolates each pair of rows into every index between them, e.g. index 525 lies 13/38 of the
// way from 512 (24.95) to 550 (21.56), giving about 23.79 C. Each row's own index gets its exact
// value, so the shared ends of adjacent segments agree.
std::array<F32, 1024> aBuildTable() {
  std::array<F32, 1024> t{};
  for (U32 i = 0; i <= 66; ++i) t[i] = 99.9f;
  for (size_t r = 0; r + 1 < sizeof s_aRows / sizeof s_aRows[0]; ++r) {
    const ROW a = s_aRows[r], b = s_aRows[r + 1];
    for (U32 i = a.index; i <= b.index; ++i) {
      t[i] = i == b.index ? b.celsius
                          : a.celsius + (b.celsius - a.celsius) * (F32)(i - a.index) / (F32)(b.index - a.index);
    }
  }
  // Set after the loop, since the last row stops at 1022 and the loop never reaches 1023.
  t[1023] = -65.0f;
  return t;
}
// Built once at static initialisation, so conversion is a single array lookup.
const std::array<F32, 1024> s_afTable = aBuildTable();

// ------------------------------------------------------------ slots
struct TEMP_SENSOR_CONTROL {
  // The slot's own index, compared with u32PrimarySlot and logged.
  U32 u32Source;
  BOOLEAN bSensorFound;
  BOOLEAN bMenusUp;
  BOOLEAN bAlarmEnabled;
  // Set to the slot index in vFillSlots; it chooses the alarm kind in vSetTemperatureAlarm and
  // vClearTemperatureAlarm.
  U8 u8SensorType;
  // The last raw ADC value converted for this slot, real or simulated.
  U32 u32RawCounts;
  UNIT_TYPE eUnits;
  // Database key this slot's reading is published under.
  FOURCHARID fcidInfoItem;
  FOURCHARID fcidAlarmItem;
  // Offset key this slot follows; 0 for remote slots and for network slots without a local source.
  FOURCHARID fcidCalibrationItem;
  F32 fTemperature;
  F32 fAlarmSetpoint;
  F32 fCalibration;
  F32 fAlarmHysteresis;
  F32 fAlarmWindow;
  // Name given with the published reading; the paddle-wheel slot's changes to the aux name when a
  // second local sensor arrives.
  DB_TEXT_RECORD pString;
  // Timeout attribute of the ADC key (local) or 0 (network); u32PublishedTimeOut derives the
  // published timeout from it.
  U32 u32AdcTimeOut;
  // Position in the simulated cycle at point of sale, 0 to SIM_PERIOD - 1.
  U16 u16SimPosition;
  TEMP_ALARM_STATE eTempAlarmState;
  // The SNTn value last applied, or NO_SOURCE.
  U32 u32NetworkSource;
  // SENSOR_TRANSDUCER or SENSOR_PADDLEWHEEL when the network source is this unit's own sensor,
  // else NO_SOURCE; vReading forwards local readings to slots that name it.
  U32 u32LocalSource;
  // TRUE for SENSOR_TEMP1..SENSOR_TEMP4; these never set up local menus and get longer minimum
  // timeouts.
  BOOLEAN bNetworkSensor;
};

TEMP_SENSOR_CONTROL s_aSlots[NUMBER_OF_SENSORS];
bool s_bPointOfSale = false;
// Turns true once in vNewData after START_DELAY_MS and gates every alarm check.
bool s_bStartDelayComplete = false;
U32 s_u32StartMs = 0;
// Mirrors SFEF: when true, the four network temperatures replace the local readouts and no slot is
// primary.
bool s_bNetworkFound = false;
// How many network slots currently have menus, 0 to 4.
U32 s_u32NetworkTempCount = 0;
U32 s_u32LocalMenus = 0;  // local sensors whose menus are up (0-2)
// Set by CMD_ID_SHUTDOWN; afterwards T_TEMP_vHandleMessage no longer dispatches mail.
bool s_bShutdown = false;

// Network slots: slider, menu, readout entry and its name.
struct NETWORK_MENU {
  DB_TEXT_RECORD pAlarm;
  MENU_PRIORITY eMenu;
  FOURCHARID fcidEntry;
};
// Indexed by slot - SENSOR_TEMP1.
const NETWORK_MENU s_aNetworkMenus[4] = {
    {s_txtTemp1Alarm, MENU_TEMPERATURE_ALARM, FCID("BTMP")},
    {s_txtTemp2Alarm, MENU_AUX_TEMPERATURE_ALARM, FCID("BTMX")},
    {s_txtTemp3Alarm, MENU_REMOTE_TEMPERATURE_ALARM, FCID("BRTP")},
    {s_txtTemp4Alarm, MENU_REMOTE_AUX_TEMPERATURE_ALARM, FCID("BRTX")},
};



void vGateway(GATEWAY_DATA_IDS id) { U_GATEWAY_vPostFlag(id); }

void vTemperatureAlarmCancelled(void) { vGateway(GW_TP_Cancel_Temp_Alarm); }
void vAuxTemperatureAlarmCancelled(void) { vGateway(GW_TP_Cancel_Aux_Temp_Alarm); }
void vRemoteTemperatureAlarmCancelled(void) { vGateway(GW_TP_Cancel_Remote_Temp_Alarm); }
void vRemoteAuxTemperatureAlarmCancelled(void) { vGateway(GW_TP_Cancel_Remote_Aux_Temp_Alarm); }

// Chosen in order: network slot 1 when the network is found, else the transducer if found, else
// the paddle wheel if found, else the transducer.
U32 u32PrimarySlot(void) {
  if (s_bNetworkFound) return SENSOR_TEMP1;
  if (s_aSlots[SENSOR_TRANSDUCER].bSensorFound) return SENSOR_TRANSDUCER;
  if (s_aSlots[SENSOR_PADDLEWHEEL].bSensorFound) return SENSOR_PADDLEWHEEL;
  return SENSOR_TRANSDUCER;
}
// Always false while the network is found, since no local slot is then primary.
bool bPrimary(const TEMP_SENSOR_CONTROL& s) { return !s_bNetworkFound && s.u32Source == u32PrimarySlot(); }

// ------------------------------------------------------------ alarms
void vSetTemperatureAlarm(const TEMP_SENSOR_CONTROL& s) {
  struct KIND {
    ALARM_PRIORITY eKind;
    DB_TEXT_RECORD pText;
    ALARM_CALLBACK* pCancel;
  };
  static const KIND s_aKinds[NUMBER_OF_SENSORS] = {
      {WATER_TEMPERATURE_ALARM, nullptr, nullptr},  // not primary: nothing is raised
      {AUX_WATER_TEMPERATURE_ALARM, s_txtAuxTempAlarm, &vAuxTemperatureAlarmCancelled},
      {REMOTE_WATER_TEMPERATURE_ALARM, s_txtRemoteTempAlarm, &vRemoteTemperatureAlarmCancelled},
      {REMOTE_AUX_WATER_TEMPERATURE_ALARM, s_txtRemoteAuxTempAlarm, &vRemoteAuxTemperatureAlarmCancelled},
      {WATER_TEMPERATURE_ALARM, s_txtTemp1Alarm, nullptr},
      {AUX_WATER_TEMPERATURE_ALARM, s_txtTemp2Alarm, nullptr},
      {REMOTE_WATER_TEMPERATURE_ALARM, s_txtTemp3Alarm, nullptr},
      {REMOTE_AUX_WATER_TEMPERATURE_ALARM, s_txtTemp4Alarm, nullptr},
  };
  // The modulo keeps a bad type inside the table.
  KIND k = s_aKinds[s.u8SensorType % NUMBER_OF_SENSORS];
  // The primary local sensor always raises the plain temperature alarm, whichever slot it is.
  if (bPrimary(s)) k = {WATER_TEMPERATURE_ALARM, s_txtTempAlarm, &vTemperatureAlarmCancelled};
  // A null text means this slot raises nothing; per the table, that is the transducer when it is
  // not primary.
  if (k.pText == nullptr) return;
  ALARM_SET_MESSAGE a;
  memset(&a, 0, sizeof a);
  a.Priority = k.eKind;
  a.pMessageString = ACC_pcText(k.pText);
  a.InitialToneID = TONE_GENERAL_ALERT;
  a.ReminderToneID = TONE_USE_CUSTOM;
  a.pFunctionAlarmCancel = k.pCancel;
  log_me("TEMP: alarm of slot %u at %.2f C (setting %.2f C)", (unsigned)s.u32Source, (double)s.fTemperature,
         (double)s.fAlarmSetpoint);
  (void)U_ALARM_bSet(&a);
}

// The kind is chosen as for raising; a slot that raises nothing (the
// transducer's while the network temperatures stand in) clears nothing
// either, so that it never ends another sensor's alarm.
void vClearTemperatureAlarm(const TEMP_SENSOR_CONTROL& s) {
  ALARM_PRIORITY kind;
  if (bPrimary(s)) {
    kind = WATER_TEMPERATURE_ALARM;
  } else {
    switch (s.u8SensorType) {
      case 0:
        return;
      case 2:
      case 6:
        kind = REMOTE_WATER_TEMPERATURE_ALARM;
        break;
      case 3:
      case 7:
        kind = REMOTE_AUX_WATER_TEMPERATURE_ALARM;
        break;
      case 4:
        kind = WATER_TEMPERATURE_ALARM;
        break;
      default:
        kind = AUX_WATER_TEMPERATURE_ALARM;
        break;
    }
  }
  (void)U_ALARM_bClear(kind);
}

// T_TEMP_eAlarmStep decides both the next state and whether to raise; the state is stored even
// when nothing is raised.
void vCheckForTemperatureAlarm(TEMP_SENSOR_CONTROL& s) {
  BOOLEAN raise = FALSE;
  s.eTempAlarmState =
      T_TEMP_eAlarmStep(s.eTempAlarmState, s.fTemperature, s.fAlarmSetpoint, s.fAlarmWindow, s.fAlarmHysteresis, &raise);
  if (raise) vSetTemperatureAlarm(s);
}

// The state goes back to INITIAL_STATE so that the next check picks its direction against the new
// setting.
void vSetAlarmSetting(TEMP_SENSOR_CONTROL& s, F32 fSetting) {
  s.eTempAlarmState = INITIAL_STATE;
  s.fAlarmSetpoint = fSetting;
  // Any setting of 0.1 or more enables the alarm; below that disables it and clears an alarm
  // already raised for this slot.
  if (fSetting >= ALARM_OFF_BELOW) {
    s.bAlarmEnabled = TRUE;
  } else {
    s.bAlarmEnabled = FALSE;
    vClearTemperatureAlarm(s);
  }
}

void vSetWindow(TEMP_SENSOR_CONTROL& s) {
  const F32 step = s.eUnits == U_FAHRENHEIT ? FAHRENHEIT_STEP : CELSIUS_STEP;
  s.fAlarmWindow = step;
  s.fAlarmHysteresis = step;
}

void vReadUnits(TEMP_SENSOR_CONTROL& s) {
  // With no stored value, the default follows the model: Fahrenheit for domestic, Celsius
  // otherwise.
  s.eUnits = (UNIT_TYPE)ACC_u32Fetch(FCID("SUTE"), MODEL_bDomesticModel() ? U_FAHRENHEIT : U_CELSIUS);
  vSetWindow(s);
}

// The offset is stored in the display unit and is scaled, not shifted, to Celsius: an offset of 2
// in Fahrenheit adds 2 x 0.5556 = 1.11 C to the table value.
F32 fConvert(const TEMP_SENSOR_CONTROL& s, U32 raw) {
  const F32 offset = s.eUnits == U_FAHRENHEIT ? s.fCalibration * TO_CELSIUS : s.fCalibration;
  return T_TEMP_fRawToCelsius(raw) + offset;
}

// ------------------------------------------------------------ menus
void vRegisterAlarmSlider(DB_TEXT_RECORD pName, MENU_PRIORITY eMenu, FOURCHARID key) {
  (void)U_MENU_bRegisterMainSliderMenu(pName, g_MENU_txtAlarmsTab, eMenu, key, s_alarmLimits, s_txtOff, nullptr,
                                       nullptr, M_BASIC);
}
void vRegisterOffsetSlider(DB_TEXT_RECORD pName, FOURCHARID key) {
  (void)U_MENU_bRegisterMainSliderMenu(pName, g_MENU_txtSetupTab, MENU_TEMP_OFFSET, key, s_offsetLimits, nullptr,
                                       nullptr, Degrees, M_ADVANCED);
}
void vEntry(FOURCHARID entry, FOURCHARID key, DB_TEXT_RECORD pText) {
  (void)H_DATABASE_bUpdateEverythingU32(entry, key, P_NORMAL, D_FCID, pText, DB_NO_TIMEOUT);
}

// Network slots return without setting bMenusUp. The first local sensor found gets the plain
// temperature menus, whichever slot it is; the second switches the paddle-wheel slot to the aux
// keys. A third call returns without counting.
void vInitializeMenus(TEMP_SENSOR_CONTROL& s) {
  if (s.bNetworkSensor) return;
  s.bMenusUp = TRUE;
  if (s_u32LocalMenus == 0) {
    for (U32 n = SENSOR_TEMP1; n <= SENSOR_TEMP4; ++n) {
      // Network slots that take their offset from this sensor's key pick up its current value.
      if (s_aSlots[n].fcidCalibrationItem == s.fcidCalibrationItem) s_aSlots[n].fCalibration = s.fCalibration;
    }
    vRegisterOffsetSlider(s_txtTempOffset, FCID("SCAT"));
    vRegisterAlarmSlider(s_txtTempAlarm, MENU_TEMPERATURE_ALARM, FCID("SATM"));
    vEntry(FCID("BTMP"), FCID("ITMP"), s_txtTemperature);
    (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    BOOLEAN placed = FALSE;
    BOOLEAN granted = FALSE;
    // At point of sale the readout is placed each time; otherwise only while SFTM is unreadable or
    // false. SFTM is set once placement is granted, so later starts do not place it again.
    if (s_bPointOfSale) {
      granted = U_INFO_bDisplayInInfoBox(FCID("BTMP"), INFO_BOX_TEMP_POS);
    } else if (!H_DATABASE_bFetchBoolean(FCID("SFTM"), &placed) || !placed) {
      granted = U_INFO_bDisplayInInfoBox(FCID("BTMP"), INFO_BOX_TEMP);
    }
    if (granted) (void)H_DATABASE_bUpdateValueBoolean(FCID("SFTM"), TRUE, P_NORMAL);
  } else if (s_u32LocalMenus == 1) {
    // The paddle-wheel slot always becomes the aux sensor here, even when it arrived first and the
    // transducer is the one now calling.
    TEMP_SENSOR_CONTROL& aux = s_aSlots[SENSOR_PADDLEWHEEL];
    aux.pString = s_txtAuxTemperature;
    aux.fcidCalibrationItem = FCID("SCAX");
    // Fetched before the network slots copy it, so they take the stored aux offset.
    aux.fCalibration = ACC_fFetch(FCID("SCAX"), 0.0f);
    (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SCAX"), M_WTEMP, TRUE, FALSE, FALSE);
    for (U32 n = SENSOR_TEMP1; n <= SENSOR_TEMP4; ++n) {
      if (s_aSlots[n].fcidCalibrationItem == FCID("SCAX")) s_aSlots[n].fCalibration = aux.fCalibration;
    }
    aux.fcidAlarmItem = FCID("SATX");
    // The aux slot now follows SATX; vAlarmSettingChanged stops giving it SATM changes because
    // fcidAlarmItem no longer matches.
    vSetAlarmSetting(aux, ACC_fFetch(FCID("SATX"), 0.0f));
    (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SATX"), M_WTEMP, TRUE, FALSE, FALSE);
    vRegisterOffsetSlider(s_txtAuxTempOffset, FCID("SCAX"));
    vRegisterAlarmSlider(s_txtAuxTempAlarm, MENU_AUX_TEMPERATURE_ALARM, FCID("SATX"));
    vEntry(FCID("BTMX"), FCID("ITMS"), s_txtAuxTemperature);
    (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  } else {
    return;
  }
  ++s_u32LocalMenus;
}

// ------------------------------------------------------------ publication
U32 u32PublishedTimeOut(const TEMP_SENSOR_CONTROL& s) {
  // No timeout, or one too large to double without overflow, publishes with no timeout.
  if (s.u32AdcTimeOut == DB_NO_TIMEOUT || s.u32AdcTimeOut > DB_NO_TIMEOUT / 2) return DB_NO_TIMEOUT;
  const U32 least = s.bNetworkSensor ? NETWORK_MIN_TIMEOUT_S : LOCAL_MIN_TIMEOUT_S;
  // Example: a network slot's timeout of 0 doubles to 0, then is raised to 15 s; a local timeout
  // of 3 gives 6.
  const U32 t = 2 * s.u32AdcTimeOut;
  return t < least ? least : t;
}

void vMarkFound(TEMP_SENSOR_CONTROL& s) {
  if (!s.bNetworkSensor) log_me("TEMP: sensor %u found at %.2f C", (unsigned)s.u32Source, (double)s.fTemperature);
  s.bSensorFound = TRUE;
  // IFTS and IFTA are reset to FALSE by vSetDefaultSettings and set here when the transducer or
  // paddle wheel is first found.
  if (s.u32Source == SENSOR_TRANSDUCER) (void)H_DATABASE_bUpdateValueBoolean(FCID("IFTS"), TRUE, P_NORMAL);
  if (s.u32Source == SENSOR_PADDLEWHEEL) (void)H_DATABASE_bUpdateValueBoolean(FCID("IFTA"), TRUE, P_NORMAL);
}

// Publishing a reading: in normal operation only within the range, the
// sensor then marked found; at point of sale any value, the menus set up.
void vUpdateDatabase(TEMP_SENSOR_CONTROL& s, F32 t, bool bPointOfSale) {
  if (!bPointOfSale) {
    // Not a number fails every comparison: it is no reading either.
    if (!(t > LOW_LIMIT && t < HIGH_LIMIT)) return;
  }
  s.fTemperature = t;
  // Only the first reading that passes sets up menus and marks the slot found; at point of sale
  // vMarkFound is skipped, so the slot is never marked found.
  if (!s.bMenusUp) {
    if (!bPointOfSale) vMarkFound(s);
    vInitializeMenus(s);
    // The gateway's online flag is posted only for local sensors while no network temperatures are
    // in use.
    if (!bPointOfSale && !s_bNetworkFound && !s.bNetworkSensor) {
      vGateway(bPrimary(s) ? GW_TP_Sensor_OnOffLine : GW_TP_Aux_Sensor_OnOffLine);
    }
  }
  const U32 timeOut = u32PublishedTimeOut(s);
  (void)H_DATABASE_bUpdateEverythingFloat(s.fcidInfoItem, t, P_NORMAL, D_TEMPERATURE, s.pString, timeOut);
  // ITMP carries the main temperature: the primary local sensor's reading, or network slot 1's.
  if (bPrimary(s) || (s_bNetworkFound && s.u32Source == SENSOR_TEMP1)) {
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("ITMP"), t, P_NORMAL, D_TEMPERATURE, s_txtTemperature, timeOut);
  }
  // No alarm is checked before the start delay ends or while the slot's alarm is off.
  if (s_bStartDelayComplete && s.bAlarmEnabled) vCheckForTemperatureAlarm(s);
}
void vUpdateDatabaseNormal(TEMP_SENSOR_CONTROL& s, F32 t) { vUpdateDatabase(s, t, false); }
void vUpdateDatabasePOS(TEMP_SENSOR_CONTROL& s, F32 t) { vUpdateDatabase(s, t, true); }
void vPublish(TEMP_SENSOR_CONTROL& s, F32 t) {
  if (s_bPointOfSale) {
    vUpdateDatabasePOS(s, t);
  } else {
    vUpdateDatabaseNormal(s, t);
  }
}

// At point of sale the message's value and validity are ignored and a simulated reading is used.
// Otherwise an invalid message is dropped and only the low 16 bits of the value are kept.
void vReading(U32 slot, const MESSAGE_NEW_DATA* m) {
  TEMP_SENSOR_CONTROL& s = s_aSlots[slot];
  U32 raw;
  if (s_bPointOfSale) {
    raw = T_TEMP_u32SimulatedRaw(s.u16SimPosition);
    s.u16SimPosition = (U16)((s.u16SimPosition + 1) % SIM_PERIOD);
  } else {
    if (!m->bValid) return;
    raw = m->dbValue.u32Val & 0xFFFFu;
  }
  s.u32RawCounts = raw;
  const F32 t = fConvert(s, raw);
  // Without the network the local reading is published under its own key.
  if (!s_bNetworkFound) {
    vPublish(s, t);
    return;
  }
  if (!s_bPointOfSale && !(t > LOW_LIMIT && t < HIGH_LIMIT)) return;
  // Not published here, but the sensor is there: it is offered to the
  // network and can be chosen for a network temperature.
  s.fTemperature = t;
  if (!s_bPointOfSale && !s.bSensorFound) vMarkFound(s);
  (void)T_TEMP_bSendToNetworkDestinations(slot);
  // Each network slot fed by this local sensor converts the same raw count with its own offset and
  // units.
  for (U32 n = SENSOR_TEMP1; n <= SENSOR_TEMP4; ++n) {
    TEMP_SENSOR_CONTROL& net = s_aSlots[n];
    if (net.u32LocalSource != slot) continue;
    net.u32RawCounts = raw;
    vPublish(net, fConvert(net, raw));
  }
}

// ------------------------------------------------------------ settings
void vSetDefaultSettings(bool bForce) {
  // Forced writes use P_NORMAL, otherwise P_DEFAULT_SETTING.
  const U32 priority = bForce ? P_NORMAL : P_DEFAULT_SETTING;
  const bool domestic = MODEL_bDomesticModel() != FALSE;
  // On domestic models only Fahrenheit is accepted for SUTE.
  if (domestic) {
    static const U32 s_au32Domestic[] = {U_FAHRENHEIT};
    H_DATABASE_vCheckForValidUnits(FCID("SUTE"), s_au32Domestic, 1, U_FAHRENHEIT);
  }
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SUTE"), domestic ? U_FAHRENHEIT : U_CELSIUS, priority, D_UNITS,
                                        nullptr, DB_NO_TIMEOUT);
  for (FOURCHARID key : {FCID("SFTM"), FCID("IFTS"), FCID("IFTA")}) {
    (void)H_DATABASE_bUpdateEverythingBoolean(key, FALSE, priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  }
  // The alarm names depend on whether the network was found at the time of the call.
  const bool n = s_bNetworkFound;
  struct SETTING {
    FOURCHARID key;
    DATA_TYPE type;
    DB_TEXT_RECORD text;
  };
  const SETTING settings[] = {
      {FCID("SATX"), D_TEMPERATURE, n ? s_txtTemp2Alarm : s_txtAuxTempAlarm},
      {FCID("SCAX"), D_FLOAT, nullptr},
      {FCID("SATM"), D_TEMPERATURE, n ? s_txtTemp1Alarm : s_txtTempAlarm},
      {FCID("SCAT"), D_FLOAT, nullptr},
      {FCID("SRTM"), D_TEMPERATURE, n ? s_txtTemp3Alarm : s_txtRemoteTempAlarm},
      {FCID("SRTX"), D_TEMPERATURE, n ? s_txtTemp4Alarm : s_txtRemoteAuxTempAlarm},
  };
  // All four alarm settings and both offsets are reset to 0, which means alarm off and no offset.
  for (const SETTING& s : settings) {
    (void)H_DATABASE_bUpdateEverythingFloat(s.key, 0.0f, priority, s.type, s.text, DB_NO_TIMEOUT);
  }
}

void vUnitsChanged(UNIT_TYPE eNew) {
  TEMP_SENSOR_CONTROL& water = s_aSlots[SENSOR_TRANSDUCER];
  TEMP_SENSOR_CONTROL& aux = s_aSlots[SENSOR_PADDLEWHEEL];
  // The aux slot's units are taken as the current units; nothing is converted unless they change
  // from Celsius or Fahrenheit to something different.
  const UNIT_TYPE old = aux.eUnits;
  if (eNew != old && (old == U_CELSIUS || old == U_FAHRENHEIT)) {
    F32 offsets[2] = {water.fCalibration, aux.fCalibration};
    for (F32& o : offsets) {
      // Celsius to Fahrenheit: 3 becomes 5.4; 6 becomes 10.8, which is clamped to the offset
      // slider's limit of 10. The other direction only scales: 9 becomes 5.0.
      if (old == U_CELSIUS) {
        o *= TO_FAHRENHEIT;
        o = o > 10.0f ? 10.0f : o < -10.0f ? -10.0f : o;
      } else {
        o *= TO_CELSIUS;
      }
    }
    water.fCalibration = offsets[0];
    aux.fCalibration = offsets[1];
    // Only the four local and remote slots take the new unit here; network slots are updated below
    // only while the network is found.
    for (U32 n = SENSOR_TRANSDUCER; n <= SENSOR_REMOTE_PADDLEWHEEL; ++n) s_aSlots[n].eUnits = eNew;
    (void)H_DATABASE_bUpdateValueFloat(FCID("SCAX"), aux.fCalibration, P_NORMAL);
    (void)H_DATABASE_bUpdateValueFloat(FCID("SCAT"), water.fCalibration, P_NORMAL);
    if (s_bNetworkFound) {
      for (U32 n = SENSOR_TEMP1; n <= SENSOR_TEMP4; ++n) {
        TEMP_SENSOR_CONTROL& net = s_aSlots[n];
        // Network slots take the converted offset of the local sensor they follow, or 0 when they
        // follow none.
        net.fCalibration = net.fcidCalibrationItem == FCID("SCAT")   ? water.fCalibration
                           : net.fcidCalibrationItem == FCID("SCAX") ? aux.fCalibration
                                                                     : 0.0f;
        net.eUnits = eNew;
      }
    }
  }
  // Every slot's window is derived again from its own current units.
  for (TEMP_SENSOR_CONTROL& s : s_aSlots) vSetWindow(s);
}

// ------------------------------------------------------------ network slots
void T_TEMP_vSetNetworkSource(U32 slot, U32 value) {
  // Ignored while the network is not found, or when the slot is not a network slot; NO_SOURCE is
  // stored and nothing else changes.
  if (!s_bNetworkFound || slot < SENSOR_TEMP1 || slot > SENSOR_TEMP4) return;
  TEMP_SENSOR_CONTROL& s = s_aSlots[slot];
  s.u32NetworkSource = value;
  if (value == NO_SOURCE) return;
  U32 smac = 0;
  BOOLEAN valid = FALSE;
  U32 local = NO_SOURCE;
  // A source is local when its low 25 bits equal this unit's SMAC low 24 bits: bit 24 clear
  // selects the transducer, set selects the paddle wheel. With SMAC low bits 0x123456, 0x0123456
  // selects the transducer and 0x1123456 the paddle wheel.
  if (H_DATABASE_bFetchU32(FCID("SMAC"), &smac, &valid) && valid) {
    const U32 me = smac & 0xFFFFFFu;
    if ((value & 0x1FFFFFFu) == me) local = SENSOR_TRANSDUCER;
    if ((value & 0x1FFFFFFu) == (me | 0x1000000u)) local = SENSOR_PADDLEWHEEL;
  }
  s.eTempAlarmState = INITIAL_STATE;
  // A local source gives the slot its offset key, offset and simulation position; any other source
  // runs with no offset.
  if (local != NO_SOURCE) {
    const TEMP_SENSOR_CONTROL& l = s_aSlots[local];
    s.fcidCalibrationItem = l.fcidCalibrationItem;
    s.u16SimPosition = l.u16SimPosition;
    s.fCalibration = l.fCalibration;
    s.u32LocalSource = local;
  } else {
    s.fcidCalibrationItem = 0;
    s.u16SimPosition = 0;
    s.u32LocalSource = NO_SOURCE;
    s.fCalibration = 0.0f;
  }
  vSetAlarmSetting(s, ACC_fFetch(s.fcidAlarmItem, 0.0f));
  vReadUnits(s);
}

// After the network menus are removed, the local temperature alarm returns when either local
// sensor has been found, and the aux alarm only when both have.
void vRegisterLocalAlarms(void) {
  const bool water = s_aSlots[SENSOR_TRANSDUCER].bSensorFound, aux = s_aSlots[SENSOR_PADDLEWHEEL].bSensorFound;
  if (water || aux) {
    vRegisterAlarmSlider(s_txtTempAlarm, MENU_TEMPERATURE_ALARM, FCID("SATM"));
    vEntry(FCID("BTMP"), FCID("ITMP"), s_txtTemperature);
  }
  if (water && aux) {
    vRegisterAlarmSlider(s_txtAuxTempAlarm, MENU_AUX_TEMPERATURE_ALARM, FCID("SATX"));
    vEntry(FCID("BTMX"), FCID("ITMS"), s_txtAuxTemperature);
  }
}

// ------------------------------------------------------------ mail
void vSlotSetting(U32 slot, F32 value) { vSetAlarmSetting(s_aSlots[slot], value); }

// A changed alarm setting: the slots that use the key take it.
void vAlarmSettingChanged(FOURCHARID key, F32 f) {
  log_me("TEMP: alarm setting %c%c%c%c %.2f", (char)key, (char)(key >> 8), (char)(key >> 16), (char)(key >> 24),
         (double)f);
  // SATM applies to network slot 1 and the transducer, and to the paddle wheel while it has not
  // been switched to SATX.
  if (key == FCID("SATM")) {
    vSlotSetting(SENSOR_TEMP1, f);
    if (s_aSlots[SENSOR_PADDLEWHEEL].fcidAlarmItem == FCID("SATM")) vSlotSetting(SENSOR_PADDLEWHEEL, f);
    vSlotSetting(SENSOR_TRANSDUCER, f);
  } else if (key == FCID("SATX")) {
    vSlotSetting(SENSOR_TEMP2, f);
    if (s_aSlots[SENSOR_PADDLEWHEEL].fcidAlarmItem == FCID("SATX")) vSlotSetting(SENSOR_PADDLEWHEEL, f);
  } else if (key == FCID("SRTM")) {
    vSlotSetting(SENSOR_TEMP3, f);
    vSlotSetting(SENSOR_REMOTE_TRANSDUCER, f);
  } else {
    vSlotSetting(SENSOR_TEMP4, f);
    vSlotSetting(SENSOR_REMOTE_PADDLEWHEEL, f);
  }
}

void vNewData(const MESSAGE_NEW_DATA* m) {
  // The unsigned difference still gives the elapsed time when the millisecond clock wraps.
  if (!s_bStartDelayComplete && lm_gettime(nullptr) - s_u32StartMs > START_DELAY_MS) s_bStartDelayComplete = true;
  const FOURCHARID key = m->FourCharId;
  const F32 f = m->dbValue.fVal;
  if (key == FCID("AD02")) {
    vReading(SENSOR_TRANSDUCER, m);
  } else if (key == FCID("AD00")) {
    vReading(SENSOR_PADDLEWHEEL, m);
  } else if (key == FCID("IRTP") || key == FCID("IRTS")) {
    // Remote temperatures arrive already converted; they are stored and checked for alarms but not
    // republished, and are ignored while the network is found.
    if (s_bNetworkFound || !m->bValid) return;
    TEMP_SENSOR_CONTROL& s = s_aSlots[key == FCID("IRTP") ? SENSOR_REMOTE_TRANSDUCER : SENSOR_REMOTE_PADDLEWHEEL];
    s.fTemperature = f;
    if (s_bStartDelayComplete && s.bAlarmEnabled) vCheckForTemperatureAlarm(s);
  } else if (key == FCID("SATM") || key == FCID("SATX") || key == FCID("SRTM") || key == FCID("SRTX")) {
    vAlarmSettingChanged(key, f);
  } else if (key == FCID("SCAT") || key == FCID("SCAX")) {
    for (TEMP_SENSOR_CONTROL& s : s_aSlots) {
      // Every slot that follows the changed offset key takes the new value, network slots
      // included.
      if (s.fcidCalibrationItem == key) s.fCalibration = f;
    }
  } else if (key == FCID("SUTE")) {
    if (m->bValid) vUnitsChanged((UNIT_TYPE)m->dbValue.u32Val);
  } else if (key == FCID("CCST")) {
    // Entering point of sale forces the default settings at normal priority.
    s_bPointOfSale = m->dbValue.u32Val == STATE_POINT_OF_SALE;
    if (s_bPointOfSale) vSetDefaultSettings(true);
  } else if (key == FCID("SFEF")) {
    s_bNetworkFound = m->dbValue.u32Val != 0;
    // Any change of SFEF tears down and rebuilds the network menus with a count of 0.
    T_TEMP_vUpdateNetworkTempMenus(0, TRUE);
  } else if (key == FCID("ITMC")) {
    // A count of 0 tears everything down; otherwise only the difference is applied.
    T_TEMP_vUpdateNetworkTempMenus(m->dbValue.u32Val, m->dbValue.u32Val == 0 ? TRUE : FALSE);
  } else if (key == FCID("IERD")) {
    T_TEMP_SetupNetworkInterface();
  } else if (key == FCID("SNT1") || key == FCID("SNT2") || key == FCID("SNT3") || key == FCID("SNT4")) {
    // The key's last letter (its top byte) numbers the slot.
    T_TEMP_vSetNetworkSource(SENSOR_TEMP1 + (U32)(((key >> 24) & 0xFF) - '1'), m->dbValue.u32Val);
  }
}

// Checks the operating state once, then registers for its later changes, which vNewData handles.
void vRunSystem(void) {
  U32 state = 0;
  if (H_DATABASE_bFetchU32(FCID("CCST"), &state)) {
    s_bPointOfSale = state == STATE_POINT_OF_SALE;
    if (s_bPointOfSale) vSetDefaultSettings(true);
  }
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_WTEMP, TRUE, FALSE, FALSE);
}

// ------------------------------------------------------------ start-up
void vFillSlots(void) {
  struct INIT {
    FOURCHARID value, alarm, offset;
    DB_TEXT_RECORD name;
    U16 sim;
  };
  // Indexed by slot. Transducer and paddle wheel both start on SATM and SCAT; vInitializeMenus
  // moves the paddle wheel to the aux keys. Network slots have no offset key until a source is
  // set.
  const INIT init[NUMBER_OF_SENSORS] = {
      {FCID("ITMT"), FCID("SATM"), FCID("SCAT"), s_txtTemperature, 34},
      {FCID("ITMS"), FCID("SATM"), FCID("SCAT"), s_txtTemperature, 0},
      {FCID("IRTP"), FCID("SRTM"), 0, s_txtTemperature, 0},
      {FCID("IRTS"), FCID("SRTX"), 0, s_txtTemperature, 0},
      {FCID("ITMT"), FCID("SATM"), 0, s_txtTemp1, 34},
      {FCID("ITMS"), FCID("SATX"), 0, s_txtTemp2, 34},
      {FCID("IRTP"), FCID("SRTM"), 0, s_txtTemp3, 34},
      {FCID("IRTS"), FCID("SRTX"), 0, s_txtTemp4, 34},
  };
  for (U32 i = 0; i < NUMBER_OF_SENSORS; ++i) {
    TEMP_SENSOR_CONTROL& s = s_aSlots[i];
    // Zeroed first so every field not set below starts as 0 or FALSE, including bSensorFound and
    // bMenusUp.
    memset(&s, 0, sizeof s);
    s.u32Source = i;
    s.u8SensorType = (U8)i;
    s.eUnits = U_CELSIUS;
    s.fcidInfoItem = init[i].value;
    s.fcidAlarmItem = init[i].alarm;
    s.fcidCalibrationItem = init[i].offset;
    s.pString = init[i].name;
    s.u16SimPosition = init[i].sim;
    s.eTempAlarmState = INITIAL_STATE;
    s.u32NetworkSource = NO_SOURCE;
    s.u32LocalSource = NO_SOURCE;
    s.bNetworkSensor = i >= SENSOR_TEMP1 ? TRUE : FALSE;
    // A network slot's key lapses when its server stops sending.
    s.u32AdcTimeOut = i >= SENSOR_TEMP1 ? 0 : DB_NO_TIMEOUT;
    vSetWindow(s);
  }
  // Reset with the slots so the next local sensor found again gets the plain temperature menus.
  s_u32LocalMenus = 0;
}

// Waits until the key holds a value; its mail stays in the mailbox.
void vWaitForKey(FOURCHARID key, U32 u32SleepMs, U32* pValue, DB_ATTRIBUTES* pAttributes, BOOLEAN* pbValid) {
  // The task is deactivated while it sleeps between polls.
  while (!H_DATABASE_bFetchU32(key, pValue, pbValid, pAttributes)) {
    L_TASK_Deactivate();
    L_CLOCK_Sleep(u32SleepMs);
    L_TASK_Activate();
  }
}

void vStartLocal(U32 slot, FOURCHARID adc) {
  TEMP_SENSOR_CONTROL& s = s_aSlots[slot];
  U32 raw = 0;
  BOOLEAN valid = FALSE;
  DB_ATTRIBUTES attributes{};
  // Blocks until the ADC key exists, polling every 10 ms; its timeout attribute is kept for
  // publishing.
  vWaitForKey(adc, 10, &raw, &attributes, &valid);
  s.u32AdcTimeOut = attributes.u32TimeOut;
  // The first reading is converted with the offset and units as saved.
  s.fCalibration = ACC_fFetch(s.fcidCalibrationItem, 0.0f);
  vReadUnits(s);
  if (valid) {
    MESSAGE_NEW_DATA m{};
    m.FourCharId = adc;
    m.dbValue.u32Val = raw;
    m.bValid = TRUE;
    // The first value goes through the same path as later mail; no alarm can be raised yet, since
    // the start delay has not ended.
    vReading(slot, &m);
  }
  (void)H_DATABASE_bRegisterForDataWithConditions(adc, M_WTEMP, TRUE, TRUE, TRUE);
  // The alarm setting is read after that first reading, so a point-of-sale start still has the
  // stored setting afterwards.
  s.fAlarmSetpoint = ACC_fFetch(s.fcidAlarmItem, 0.0f);
  s.bAlarmEnabled = s.fAlarmSetpoint >= ALARM_OFF_BELOW ? TRUE : FALSE;
  // Only the transducer registers for SATM and SCAT; the paddle wheel receives them through the
  // same registration.
  if (slot == SENSOR_TRANSDUCER) {
    (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SATM"), M_WTEMP, TRUE, FALSE, FALSE);
    (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SCAT"), M_WTEMP, TRUE, FALSE, FALSE);
  }
  s.fCalibration = ACC_fFetch(s.fcidCalibrationItem, 0.0f);
  vReadUnits(s);
}

}  // namespace

// ------------------------------------------------------------ public
F32 T_TEMP_fRawToCelsius(U32 u32Raw) { return s_afTable[(u32Raw & 0xFFFFu) >> 6]; }

// From 41600 at position 0, falling to 35200 at 240 and rising back towards 41600 by 480. Indices
// 650 and 550 give about 12.7 C and 21.6 C, so the simulation swings between these.
U32 T_TEMP_u32SimulatedRaw(U16 p) {
  if (p < 240) return 41600u - (U32)p * 6400u / 240u;
  return 35200u + (U32)(p - 240) * 6400u / 240u;
}

// With setting 30 and window and hysteresis 0.5: from below, an alarm is raised at 29.5 or more.
// It re-arms when the reading falls to 29 or less; above 31 it switches to watching for a drop.
// From above, an alarm is raised below 30.5.
TEMP_ALARM_STATE T_TEMP_eAlarmStep(TEMP_ALARM_STATE e, F32 t, F32 s, F32 w, F32 h, BOOLEAN* pbRaise) {
  *pbRaise = FALSE;
  switch (e) {
    case INITIAL_STATE:
      // The first step only picks a direction and never raises.
      return s < t ? WAITING_TO_DROP_BELOW_SP : WAITING_TO_EXCEED_SP;
    case WAITING_TO_EXCEED_SP:
      if (t >= s - w) {
        *pbRaise = TRUE;
        return WAITING_TO_EXCEED_SP_PLUS_HYST;
      }
      return e;
    case WAITING_TO_DROP_BELOW_SP:
      if (t < s + w) {
        *pbRaise = TRUE;
        return WAITING_TO_DROP_BELOW_SP_LESS_HYST;
      }
      return e;
    case WAITING_TO_EXCEED_SP_PLUS_HYST:
      if (t > s + (w + h)) return WAITING_TO_DROP_BELOW_SP;
      if (t <= s - (w + h)) return WAITING_TO_EXCEED_SP;
      return e;
    case WAITING_TO_DROP_BELOW_SP_LESS_HYST:
      if (t >= s + (w + h)) return WAITING_TO_DROP_BELOW_SP;
      if (t < s - (w + h)) return WAITING_TO_EXCEED_SP;
      return e;
  }
  // Reached only for a value outside the enum, which restarts the cycle.
  return INITIAL_STATE;
}

BOOLEAN T_TEMP_bIsSensorPresent(int nIndex) {
  // Out-of-range indices report no sensor instead of reading past the array.
  if (nIndex < 0 || nIndex >= (int)NUMBER_OF_SENSORS) return FALSE;
  return s_aSlots[nIndex].bSensorFound;
}

// The remote alarm slider and readout follow the remote sensor's presence; the info boxes are told
// to redraw either way.
void T_TEMP_vRemoteTempSensorFound(BOOLEAN bOnLine) {
  if (bOnLine) {
    vRegisterAlarmSlider(s_txtRemoteTempAlarm, MENU_REMOTE_TEMPERATURE_ALARM, FCID("SRTM"));
    vEntry(FCID("BRTP"), FCID("IRTP"), s_txtRemoteTemp);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(s_txtRemoteTempAlarm, g_MENU_txtAlarmsTab);
    H_DATABASE_vDeleteEntry(FCID("BRTP"));
  }
  (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

void T_TEMP_vRemoteAuxTempSensorFound(BOOLEAN bOnLine) {
  if (bOnLine) {
    vRegisterAlarmSlider(s_txtRemoteAuxTempAlarm, MENU_REMOTE_AUX_TEMPERATURE_ALARM, FCID("SRTX"));
    vEntry(FCID("BRTX"), FCID("IRTS"), s_txtRemoteAuxTemp);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(s_txtRemoteAuxTempAlarm, g_MENU_txtAlarmsTab);
    H_DATABASE_vDeleteEntry(FCID("BRTX"));
  }
  (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

// Each remote cancel clears through vClearTemperatureAlarm, so it clears only the kind that slot
// would have raised.
void T_TEMP_vRemotelyCancelledTempAlarm(void) { vClearTemperatureAlarm(s_aSlots[SENSOR_TRANSDUCER]); }
void T_TEMP_vRemotelyCancelledAuxTempAlarm(void) { vClearTemperatureAlarm(s_aSlots[SENSOR_PADDLEWHEEL]); }
void T_TEMP_vRemotelyCancelledRemoteTempAlarm(void) { vClearTemperatureAlarm(s_aSlots[SENSOR_REMOTE_TRANSDUCER]); }
void T_TEMP_vRemotelyCancelledRemoteAuxTempAlarm(void) {
  vClearTemperatureAlarm(s_aSlots[SENSOR_REMOTE_PADDLEWHEEL]);
}

// A count above four shows the four there are.
void T_TEMP_vUpdateNetworkTempMenus(U32 u32Count, BOOLEAN bReinitialise) {
  const U32 n = u32Count > 4 ? 4 : u32Count;
  // A rebuild, or any drop in the count, removes all four network menus and readouts and restores
  // the local alarms. It then re-applies each slot's saved SNTn source. The count starts again
  // from 0.
  if (bReinitialise || n < s_u32NetworkTempCount) {
    for (U32 i = 0; i < 4; ++i) {
      TEMP_SENSOR_CONTROL& s = s_aSlots[SENSOR_TEMP1 + i];
      s.bSensorFound = FALSE;
      (void)U_MENU_bUnregisterMainMenuItem(s_aNetworkMenus[i].pAlarm, g_MENU_txtAlarmsTab);
      s.bMenusUp = FALSE;
      H_DATABASE_vDeleteEntry(s_aNetworkMenus[i].fcidEntry);
    }
    (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    vRegisterLocalAlarms();
    s_u32NetworkTempCount = 0;
    static const FOURCHARID s_aSources[4] = {FCID("SNT1"), FCID("SNT2"), FCID("SNT3"), FCID("SNT4")};
    for (U32 i = 0; i < 4; ++i)
      T_TEMP_vSetNetworkSource(SENSOR_TEMP1 + i, ACC_u32Fetch(s_aSources[i], NO_SOURCE));
  }
  // New network slots are added only past those already up: going from 2 to 3 adds slot 3, while
  // dropping from 3 to 1 rebuilds and then adds slot 1.
  if (s_bNetworkFound && n > s_u32NetworkTempCount) {
    for (U32 slot = SENSOR_TEMP1 + s_u32NetworkTempCount; slot <= SENSOR_TEMP1 + n - 1; ++slot) {
      (void)U_MENU_bUnregisterMainMenuItem(s_txtTempAlarm, g_MENU_txtAlarmsTab);
      (void)U_MENU_bUnregisterMainMenuItem(s_txtAuxTempAlarm, g_MENU_txtAlarmsTab);
      TEMP_SENSOR_CONTROL& s = s_aSlots[slot];
      // A slot already showing its menus is skipped, so its alarm setting is not reset.
      if (s.bMenusUp) continue;
      s.bMenusUp = TRUE;
      const NETWORK_MENU& menu = s_aNetworkMenus[slot - SENSOR_TEMP1];
      // The alarm setting is read again and the slot is registered for its key, so later changes
      // reach it through vAlarmSettingChanged.
      vSetAlarmSetting(s, ACC_fFetch(s.fcidAlarmItem, 0.0f));
      (void)H_DATABASE_bRegisterForDataWithConditions(s.fcidAlarmItem, M_WTEMP, TRUE, FALSE, FALSE);
      vRegisterAlarmSlider(menu.pAlarm, menu.eMenu, s.fcidAlarmItem);
      vEntry(menu.fcidEntry, s.fcidInfoItem, s.pString);
      (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
    }
  }
  s_u32NetworkTempCount = n;
}

// A value that is not a number passes no range test by itself in the
// point-of-sale state: it is dropped here.
void T_TEMP_vNetworkReading(U32 u32Slot, F32 fCelsius) {
  // Values for non-network slots, infinities and not-a-number are dropped.
  if (u32Slot < SENSOR_TEMP1 || u32Slot > SENSOR_TEMP4 || !isfinite(fCelsius)) return;
  TEMP_SENSOR_CONTROL& s = s_aSlots[u32Slot];
  if (!s.bSensorFound && fCelsius > LOW_LIMIT && fCelsius < HIGH_LIMIT)
    log_me("TEMP: network sensor %u found at %.2f C", (unsigned)(u32Slot - SENSOR_TEMP1 + 1), (double)fCelsius);
  // The slot is marked found even when the reading is out of range; the range test in vPublish
  // then decides whether it is published.
  s.bSensorFound = TRUE;
  vPublish(s, fCelsius);
}

// The modulo keeps any index inside the array.
F32 T_TEMP_fSlotTemperature(U32 u32Slot) { return s_aSlots[u32Slot % NUMBER_OF_SENSORS].fTemperature; }
TEMP_ALARM_STATE T_TEMP_eSlotAlarmState(U32 u32Slot) {
  return s_aSlots[u32Slot % NUMBER_OF_SENSORS].eTempAlarmState;
}

void T_TEMP_vStart(void) {
  s_u32StartMs = lm_gettime(nullptr);
  s_bStartDelayComplete = false;
  s_bShutdown = false;
  s_bPointOfSale = false;
  s_u32NetworkTempCount = 0;
  // A true result from registering the mailbox key is treated as fatal.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TTEM"), M_WTEMP, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Water Temperature Task Maibox");
  }
  // Slots are filled before any step below reads them.
  vFillSlots();
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SFEF"), M_WTEMP, TRUE, FALSE, FALSE);
  // The network state is read before defaults are written, so the alarm names in
  // vSetDefaultSettings match it.
  s_bNetworkFound = ACC_u32Fetch(FCID("SFEF"), 0) != 0;
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("ITMC"), M_WTEMP, TRUE, FALSE, FALSE);
  const U32 count = ACC_u32Fetch(FCID("ITMC"), 0);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("IERD"), M_WTEMP, TRUE, FALSE, FALSE);
  T_TEMP_SetupNetworkInterface();
  vSetDefaultSettings(false);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SUTE"), M_WTEMP, TRUE, TRUE, TRUE);
  // Each local start blocks until its ADC key exists.
  vStartLocal(SENSOR_TRANSDUCER, FCID("AD02"));
  vStartLocal(SENSOR_PADDLEWHEEL, FCID("AD00"));
  for (U32 slot : {(U32)SENSOR_REMOTE_TRANSDUCER, (U32)SENSOR_REMOTE_PADDLEWHEEL}) {
    TEMP_SENSOR_CONTROL& s = s_aSlots[slot];
    s.fAlarmSetpoint = ACC_fFetch(s.fcidAlarmItem, 0.0f);
    (void)H_DATABASE_bRegisterForDataWithConditions(s.fcidAlarmItem, M_WTEMP, TRUE, FALSE, FALSE);
    // Remote slots start from the stored readings and settings; their later values arrive as mail.
    s.fTemperature = ACC_fFetch(s.fcidInfoItem, 0.0f);
    (void)H_DATABASE_bRegisterForDataWithConditions(s.fcidInfoItem, M_WTEMP, TRUE, FALSE, FALSE);
    vReadUnits(s);
  }
  for (U32 slot = SENSOR_TEMP1; slot <= SENSOR_TEMP4; ++slot) {
    TEMP_SENSOR_CONTROL& s = s_aSlots[slot];
    s.fAlarmSetpoint = ACC_fFetch(s.fcidAlarmItem, 0.0f);
    s.bAlarmEnabled = s.fAlarmSetpoint >= ALARM_OFF_BELOW ? TRUE : FALSE;
    (void)H_DATABASE_bRegisterForDataWithConditions(s.fcidAlarmItem, M_WTEMP, TRUE, FALSE, FALSE);
    vReadUnits(s);
  }
  for (FOURCHARID key : {FCID("SNT1"), FCID("SNT2"), FCID("SNT3"), FCID("SNT4")}) {
    (void)H_DATABASE_bRegisterForDataWithConditions(key, M_WTEMP, TRUE, FALSE, FALSE);
  }
  // All network menus are first cleared; only a non-zero saved count then adds any.
  T_TEMP_vUpdateNetworkTempMenus(0, TRUE);
  if (count != 0) T_TEMP_vUpdateNetworkTempMenus(count, FALSE);
  // Domestic models get no units selector, since they accept Fahrenheit only.
  if (!MODEL_bDomesticModel()) {
    (void)U_MENU_bRegisterMainSelectorMenu(s_txtUnitsTemp, g_MENU_txtSetupTab, MENU_UNITS_TEMP, FCID("SUTE"), 2,
                                           s_apUnits, s_au32Units, M_BASIC);
  }
  U32 alarm = 0;
  // Start-up completes only once TALR exists, polled every 1 ms with the task deactivated; only
  // then is SEMA_TEMP_INIT signalled.
  while (!H_DATABASE_bFetchU32(FCID("TALR"), &alarm)) {
    L_TASK_Deactivate();
    L_CLOCK_Sleep(1);
    L_TASK_Activate();
  }
  log_me("TEMP: started, water %.2f C, aux %.2f C", (double)s_aSlots[0].fTemperature,
         (double)s_aSlots[1].fTemperature);
  (void)L_SEMA_Signal(SEMA_TEMP_INIT);
}

void T_TEMP_vHandleMessage(void* pMsg) {
  const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(pMsg);
  // Network mail is offered first; mail it takes returns here without being dumped by this
  // function.
  if (!s_bShutdown && T_TEMP_bHandleNetworkMail(pMsg)) return;
  if (!s_bShutdown) {
    switch (g->Cmd) {
      case CMD_ID_NEW_DATA:
        vNewData(static_cast<const MESSAGE_NEW_DATA*>(pMsg));
        break;
      case CMD_ID_RESET_POS:
        vSetDefaultSettings(true);
        break;
      case CMD_ID_RUN_SYSTEM:
        vRunSystem();
        break;
      // Unregisters everything and stops dispatching; later mail is only released.
      case CMD_ID_SHUTDOWN:
        T_TEMP_vUnregisterAll();
        s_bShutdown = true;
        break;
      default:
        break;
    }
  } else if (g->Cmd == CMD_ID_GMSG_RECEIVE) {
    // After shutdown a received message is not handled, but its network
    // message and the reading hold still go back.
    (void)U_GMSG_bSkipReceive((MSG_GMSG_RECEIVE*)pMsg);
  }
  // Every message that reaches this point is released exactly once here, whether handled, ignored
  // or arriving after shutdown.
  H_MEMORY_vDumpMail(pMsg);
}

void T_TEMP_vTask(void) {
  T_TEMP_vStart();
  for (;;) {
    (void)L_SEMA_Wait(SEMA_MBOX_WTEMP);
    while (void* pMsg = L_MBOX_Receive(M_WTEMP)) T_TEMP_vHandleMessage(pMsg);
  }
}
