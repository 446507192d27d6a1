/*
 * Watches a fixed set of NMEA 2000 data items and raises or clears one alarm per threshold
 * setting. On each OnTick the single CAlarm instance reads every watched item from CDataSource and
 * skips invalid ones. It hands each remaining item to vCheckNMEA2KAlarms, which walks the table
 * for the rows on that item, gets each row's threshold from the database through bThreshold,
 * brings value and threshold to one scale and compares them. Each row keeps its own activated
 * flag, so an alarm is raised once on crossing and cleared once on crossing back, with vSet
 * sending the set or clear request. The instance is built on the first pGetInstance and lives
 * until vReleaseAlarmInstance.
 */
#include "source/nmea2k/alarm.h"

#include <math.h>
#include <string.h>

#include "source/common/language.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/nmea2k/datamgr.h"
#include "source/nmea2k/datasource.h"

namespace {

// The items watched, in the order a tick reads them.
const DATA_ID kWatched[] = {DI_DEPTH,
                            DI_SEA_TEMPERATURE,
                            DI_AIR_TEMPERATURE_OUTSIDE,
                            DI_TOTAL_FUEL_LEVEL,
                            DI_CHECK_ENGINE,
                            DI_ENGINE_OVER_TEMPERATORE,
                            DI_ENGINE_LOW_OIL_PRESSURE,
                            DI_ENGINE_LOW_OIL_LEVEL,
                            DI_ENGINE_LOW_FUEL_PRESSURE,
                            DI_ENGIEN_LOW_SYSTEM_VOLTAGE,
                            DI_ENGIEN_LOW_COOLANT_LEVEL,
                            DI_ENGINE_WATER_FLOW,
                            DI_ENGINE_CHARGE_INDICATOR};

// The air-temperature "off" setting of -41 (internal unit) read in degrees
// Celsius lies in this band.
constexpr float kAirOffLow = -40.555569f, kAirOffHigh = -40.555546f;

// Packs the first four characters of a key literal; every key passed here has exactly four.
constexpr FOURCHARID Key(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

// Kinds the database and the value store keep as whole numbers; every
// other kind is kept as a float.
bool bWholeNumber(U32 u32Type) {
  return u32Type == (U32)D_UNSIGNED32 || u32Type == (U32)D_SIGNED32 || u32Type == (U32)D_UNITS ||
         u32Type == (U32)D_UNKNOWN;
}

// A float made a whole number: clamped first, not-finite values give 0.
U32 u32Whole(float f) {
  // Non-finite, zero and negative values all give 0; positive ones truncate, e.g. 2.7 gives 2.
  if (!isfinite(f) || f <= 0.0f) return 0;
  // 4294967040 is the largest float below 2^32. Values at or above it clamp to 0xFFFFFF00 instead
  // of converting out of range.
  return f >= 4294967040.0f ? 0xFFFFFF00u : (U32)f;
}

CAlarm* s_pInstance = nullptr;

}  // namespace

// Each row gives priority, watched item, comparison, threshold key, unit key, minimum threshold
// and activated flag. A unit key of 0 means no unit conversion. With a unit, the minimum is also
// the raw value that turns the alarm off. Rows that share an item are checked independently.
CAlarm::CAlarm()
    : m_Alarms{
          {SHALLOW_WATER_DEPTH2_ALARM, DI_DEPTH, LOWER, Key("SDA1"), Key("SUDP"), 0.0f, FALSE},
          {DEEP_WATER_DEPTH2_ALARM, DI_DEPTH, GREATER, Key("SDA2"), Key("SUDP"), 0.0f, FALSE},
          {SEA_TEMPERATURE_HIGH_ALARM, DI_SEA_TEMPERATURE, GREATER, Key("SWTP"), Key("SUTE"), 0.0f, FALSE},
          {AIR_TEMPERATURE_HIGH_ALARM, DI_AIR_TEMPERATURE_OUTSIDE, GREATER, Key("SATP"), Key("SUTE"), -41.0f, FALSE},
          {SEA_TEMPERATURE_LOW_ALARM, DI_SEA_TEMPERATURE, LOWER, Key("SWTP"), Key("SUTE"), 0.0f, FALSE},
          {AIR_TEMPERATURE_LOW_ALARM, DI_AIR_TEMPERATURE_OUTSIDE, LOWER, Key("SATP"), Key("SUTE"), -41.0f, FALSE},
          {TOTAL_FUEL_ALARM, DI_TOTAL_FUEL_LEVEL, LOWER, Key("SAI1"), 0, 0.1f, FALSE},
          {CHECK_ENGINE_ALARM, DI_CHECK_ENGINE, EQUALER, Key("SAI2"), 0, 0.1f, FALSE},
          {ENGINE_OVER_TEMP_ALARM, DI_ENGINE_OVER_TEMPERATORE, EQUALER, Key("SAI4"), 0, 0.0f, FALSE},
          {ENGINE_LOW_OIL_PRESSURE_ALARM, DI_ENGINE_LOW_OIL_PRESSURE, EQUALER, Key("SAI5"), 0, 0.0f, FALSE},
          {ENGINE_LOW_OIL_VALUE_ALARM, DI_ENGINE_LOW_OIL_LEVEL, EQUALER, Key("SAI6"), 0, 0.0f, FALSE},
          {ENGINE_LOW_FUEL_PRESSURE_ALARM, DI_ENGINE_LOW_FUEL_PRESSURE, EQUALER, Key("SAI7"), 0, 0.0f, FALSE},
          {ENGINE_LOW_SYSTEM_VOLTAGE_ALARM, DI_ENGIEN_LOW_SYSTEM_VOLTAGE, EQUALER, Key("SAI8"), 0, 0.0f, FALSE},
          {ENGINE_LOW_COOLANT_LEVEL_ALARM, DI_ENGIEN_LOW_COOLANT_LEVEL, EQUALER, Key("SAI9"), 0, 0.0f, FALSE},
          {ENGINE_WATER_FLOW_ALARM, DI_ENGINE_WATER_FLOW, EQUALER, Key("SAIA"), 0, 0.0f, FALSE},
          {ENGINE_CHARGE_INDICATOR_ALARM, DI_ENGINE_CHARGE_INDICATOR, EQUALER, Key("SAIC"), 0, 0.0f, FALSE},
      } {}

CAlarm* CAlarm::pGetInstance() {
  // Built on the first call; later calls return the same object.
  if (s_pInstance == nullptr) s_pInstance = new CAlarm();
  return s_pInstance;
}

void CAlarm::vReleaseAlarmInstance() {
  delete s_pInstance;
  // Reset so that a later pGetInstance builds a fresh table with every activated flag FALSE.
  s_pInstance = nullptr;
}

void CAlarm::OnTick() {
  for (DATA_ID id : kWatched) {
    // Read in kWatched order. An item reading N2K_INVALID_VALUE is skipped, so its alarms keep
    // their current state instead of clearing.
    const DB_DATA_TYPE value = CDataSource::GetData1(id);
    if (value.u32Val != N2K_INVALID_VALUE) vCheckNMEA2KAlarms(id, value, DataMgr_u32DataType((U32)id));
  }
}

BOOLEAN CAlarm::bThreshold(const PROPERTY& p, float* pfThreshold, U32* pu32Unit, DATA_TYPE* peType) {
  DB_DATA_TYPE raw;
  BOOLEAN valid = FALSE;
  DB_ATTRIBUTES attributes;
  memset(&attributes, 0, sizeof attributes);
  // A failed fetch or an invalid setting counts as off, and the caller clears the alarm.
  if (!H_DATABASE_bFetch(p.threshold, &raw, &valid, &attributes) || !valid) return FALSE;
  *peType = attributes.DataType;
  if (p.unit == 0) {
    // An on/off setting holding more than 1 is put right; this tick still
    // compares with what it held.
    if (p.comparer == EQUALER && raw.u32Val > 1)
      (void)H_DATABASE_bUpdateValueBoolean(p.threshold, FALSE, P_NORMAL);
    *pfThreshold = bWholeNumber((U32)attributes.DataType) ? (float)raw.u32Val : raw.fVal;
    // An on/off setting of 0 is off.
    if (p.comparer == EQUALER && u32Whole(*pfThreshold) == 0) return FALSE;
  } else {
    const float t = raw.fVal;
    // A raw threshold within 0.00001 of the minimum means off; e.g. the air-temperature rows stop
    // at a raw -41.
    if (!isfinite(t) || (p.minValue > t - 0.00001f && p.minValue < t + 0.00001f)) return FALSE;
    U32 unit = 0;
    // When the unit setting cannot be read, the item's internal unit is used.
    if (!H_DATABASE_bFetchU32(p.unit, &unit)) unit = (U32)U_CONVERT_eInternalUnit(attributes.DataType);
    *pu32Unit = unit;
    *pfThreshold = (float)dConvertFromInternal(t, attributes.DataType, (UNIT_TYPE)unit);
    // The band is tested only in Celsius, the unit whose converted off value it brackets.
    if (p.dataId == DI_AIR_TEMPERATURE_OUTSIDE && unit == (U32)U_CELSIUS && *pfThreshold > kAirOffLow &&
        *pfThreshold < kAirOffHigh)
      return FALSE;
  }
  // A threshold below the minimum counts as none: a fuel setting of 0.05 against the 0.1 minimum
  // turns that alarm off.
  return *pfThreshold < p.minValue ? FALSE : TRUE;
}

void CAlarm::vCheckNMEA2KAlarms(DATA_ID id, DB_DATA_TYPE value, U32 u32StoredType) {
  for (PROPERTY& p : m_Alarms) {
    if (p.dataId != id) continue;
    float t = 0.0f;
    U32 unit = 0;
    DATA_TYPE type = D_UNKNOWN;
    // Each alarm follows its own threshold alone: one that is off clears
    // its alarm and leaves the others on the same item to their own.
    if (!bThreshold(p, &t, &unit, &type)) {
      // Only a raised alarm is cleared, so repeated ticks with the setting off send no further
      // clear requests.
      if (p.activated) vSet(p, FALSE);
      continue;
    }
    float v = 0.0f;
    if (p.unit != 0) {
      // Converted with the type and unit that bThreshold returned for the threshold.
      v = (float)dConvertFromInternal(value.fVal, type, (UNIT_TYPE)unit);
    } else if (bWholeNumber(u32StoredType)) {
      v = (float)value.u32Val;
    } else {
      // A level sent as a float is a fraction of full, as the views show
      // the percent items; an on/off status sent as a float is its number.
      v = p.comparer == EQUALER ? value.fVal : (value.fVal > 1.0f ? 100.0f : value.fVal * 100.0f);
    }
    // A non-finite value changes no state.
    if (!isfinite(v)) continue;
    switch (p.comparer) {
      case LOWER:
        // Both comparisons are strict: a value exactly at the threshold neither raises nor clears,
        // so the state holds.
        if (!p.activated && v < t) vSet(p, TRUE);
        else if (p.activated && v > t) vSet(p, FALSE);
        break;
      case GREATER:
        if (!p.activated && v > t) vSet(p, TRUE);
        else if (p.activated && v < t) vSet(p, FALSE);
        break;
      case EQUALER: {
        // Both sides are truncated: a status of 1.0 matches a setting of 1, and a float status of
        // 0.9 reads as 0.
        const bool equal = u32Whole(v) == u32Whole(t);
        if (!p.activated && equal) vSet(p, TRUE);
        else if (p.activated && !equal) vSet(p, FALSE);
        break;
      }
    }
  }
}

void CAlarm::vSet(PROPERTY& p, BOOLEAN bRaise) {
  // The flag changes before the request is sent, so bRaised shows the new state whatever the
  // request returns.
  p.activated = bRaise;
  // The text is looked up by the threshold key, so rows sharing a key, such as the sea-temperature
  // high and low rows, share a text.
  if (bRaise) vAddAlarm(p.priority, T_ALARM_pN2kAlarmText(p.threshold));
  else vClearAlarm(p.priority);
}

BOOLEAN CAlarm::bRaised(ALARM_PRIORITY ePriority) const {
  // Returns the flag of the first row with that priority, or FALSE when no row has it.
  for (const PROPERTY& p : m_Alarms)
    if (p.priority == ePriority) return p.activated;
  return FALSE;
}

void CAlarm::vAddAlarm(ALARM_PRIORITY ePriority, DB_TEXT_RECORD pText) {
  ALARM_SET_MESSAGE m;
  memset(&m, 0, sizeof m);
  m.header.Cmd = CMD_ID_SET_ALARM;
  m.Priority = ePriority;
  // Takes the current language's text from the record; a null record sends no text.
  m.pMessageString = pText != nullptr ? pText[nCurrentLanguage()] : nullptr;
  m.InitialToneID = TONE_GENERAL_ALERT;
  m.ReminderToneID = TONE_USE_CUSTOM;
  (void)U_ALARM_bSet(&m);
}

void CAlarm::vClearAlarm(ALARM_PRIORITY ePriority) { (void)U_ALARM_bClear(ePriority); }
