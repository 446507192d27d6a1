/*
 * Holds the table of NMEA 2000 data items this display knows, and turns a raw item value into the
 * value and unit text shown for it. CNMEA2kData, reached through pGetInstance, keys one
 * CNMEA2kDataInfo per data id from the row table in vInitiaze, and keys a value converter and, for
 * all types but percent, a unit-text writer by data type. bGetValue runs the converter for the
 * item's type, which may record in the shared m_CurrentUnit the unit it produced; the distance
 * text writer reads that record, so a value must be converted before its unit text is asked for.
 * Unit changes reach the items through vHandleUnitChanged, while the pressure, volume, heading,
 * time and date code reads its settings from the database on each call.
 */
#include "source/nmea2k/nmea2kdata.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "source/core/h_database.h"
#include "source/common/u_convert.h"
#include "source/graphics/g_gauge_range.h"
#include "source/lsvc/lsvc.h"
#include "source/nmea2k/datamgr.h"
#include "source/nmea2k/n2k_texts.h"

namespace {

// Item titles.
N2K_TEXT(Temp, "Temp");
N2K_TEXT(Mid_Fuel_0, "Fuel 1");
N2K_TEXT(Mid_Fuel_1, "Fuel 2");
N2K_TEXT(Mid_AWS, "AWS");
N2K_TEXT(Mid_AWA, "AWA");
N2K_TEXT(STW, "STW");
N2K_TEXT(SOG, "SOG");
N2K_TEXT(NMEA2K_DEPTH, "NMEA2K Depth");
N2K_TEXT(COG, "COG");
N2K_TEXT(Mid_Hdg, "Hdg");
N2K_TEXT(Mid_Trim_Tab_P_Abb, "TT (P)");
N2K_TEXT(Mid_Trim_Tab_Star_P_Abb, "TT (S)");
N2K_TEXT(ENGINE1_HOURS, "Eng. Hrs. 1");
N2K_TEXT(ENGINE2_HOURS, "Eng. Hrs. 2");
N2K_TEXT(NMEA2K_POS, "Pos");
N2K_TEXT(Mid_ROT, "ROT");
N2K_TEXT(Pitch, "Pitch");
N2K_TEXT(Roll, "Roll");
N2K_TEXT(Mid_Alt, "Alt");
N2K_TEXT(Mid_Temp_Air_Abb, "Air");
N2K_TEXT(Mid_Barometer_Abb, "Baro.");
N2K_TEXT(Mid_Humidity_Abb, "Hum.");
N2K_TEXT(Mid_TWS, "TWS");
N2K_TEXT(Mid_TWA, "TWA");
N2K_TEXT(Mid_Ground_Wind_Abb, "Wind(G)");
N2K_TEXT(Mid_Tach_0, "Tach 1");
N2K_TEXT(Mid_Tach_1, "Tach 2");
N2K_TEXT(Mid_Fuel_Rate_1, "Fuel Rate 1");
N2K_TEXT(Mid_Fuel_Rate_2, "Fuel Rate 2");
N2K_TEXT(Mid_Oil_P_0, "Oil P 1");
N2K_TEXT(Mid_Oil_P_1, "Oil P 2");
N2K_TEXT(Mid_Temp_Oil_0_Abb, "Oil 1");
N2K_TEXT(Mid_Temp_Oil_1_Abb, "Oil 2");
N2K_TEXT(Mid_Coolant_P_0_Abb, "CP 1");
N2K_TEXT(Mid_Coolant_P_1_Abb, "CP 2");
N2K_TEXT(Mid_Boost0, "Boost 1");
N2K_TEXT(Mid_Boost1, "Boost 2");
N2K_TEXT(Mid_Temp_Eng_0_Abb, "Temp E1");
N2K_TEXT(Mid_Temp_Eng_1_Abb, "Temp E2");
N2K_TEXT(Mid_Trim_Eng_0_Abb, "Trim E1");
N2K_TEXT(Mid_Trim_Eng_1_Abb, "Trim E2");
N2K_TEXT(Time, "Time");
N2K_TEXT(Date, "Date");
N2K_TEXT(Mid_UTC, "UTC");

// Unit texts; 0xBA is the code page's degree sign.
N2K_TEXT(Degrees_C, "\xba" "C");
N2K_TEXT(Degrees_F, "\xba" "F");
N2K_TEXT(Percent, "%");
N2K_TEXT(kph_LC, "kph");
N2K_TEXT(kts_LC, "kts");
N2K_TEXT(mph_LC, "mph");
N2K_TEXT(Mid_Degree_R, "\xba" "R");
N2K_TEXT(Mid_Degree_T, "\xba" "T");
N2K_TEXT(Mid_Degree_M, "\xba" "M");
N2K_TEXT(Mid_Degree_sec, "\xba" "/sec");
N2K_TEXT(Degrees, "\xba");
N2K_TEXT(m, "m");
N2K_TEXT(ft, "ft");
N2K_TEXT(Fathoms, "Fathoms");
N2K_TEXT(mi, "mi");
N2K_TEXT(km, "km");
N2K_TEXT(nm, "nm");
N2K_TEXT(Mid_mBar, "mBar");
N2K_TEXT(InHg, "In.Hg");
N2K_TEXT(PSI, "PSI");
N2K_TEXT(Pressure_hPa, "hPa");
N2K_TEXT(Mid_kpa, "kpa");
N2K_TEXT(RPM, "RPM ");
N2K_TEXT(Mid_L_hr, "L/hr");
N2K_TEXT(L, "L");
N2K_TEXT(Mid_kml, "Km/L");
N2K_TEXT(Mid_lhr, "L/hr");
N2K_TEXT(Volume_Gallons, "U.S. Gallons");
N2K_TEXT(Mid_mpg, "mpg");
N2K_TEXT(Mid_galhr, "Gal/hr");
N2K_TEXT(Min_Sec, "min:sec");
N2K_TEXT(Hour_Min, "hr:min");
N2K_TEXT(Trip_Time, "d:hr:min");
N2K_TEXT(Mid_24_hr, "24 hr");
N2K_TEXT(Mid_AM_PM, "AM/PM");
N2K_TEXT(Mid_mm_dd_yy, "MM/DD/YY");
N2K_TEXT(mm_dd_yy, "mm/dd/yy");
N2K_TEXT(dd_mm_yy, "dd.mm.yy");
N2K_TEXT(yy_mm_dd, "yy.mm.dd");

// The view masks: levels, speeds, temperatures, pressures, rates, trims;
// angles and headings; depth, position, times and the like.
constexpr U64 kLevels = 0x7FFFDFBFF3FULL;
constexpr U64 kAngles = 0x7FFFAC59FC0ULL;
constexpr U64 kReadouts = 0x7FFF8C19F00ULL;
// One past the last unit type: vHandleTimeFuncV gives a clock item this unit when no clock time is
// held, so it matches no real unit.
constexpr U32 kNoUnit = (U32)NUMBER_OF_UNIT_TYPES;

// Packs the first four characters of a setting key into a database id; the key must have at least
// four characters.
FOURCHARID fcid(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

// Copies the record's text for the current language, cut to N2K_ITEM_TEXT bytes including the
// terminator; a null record leaves the output as it was, so a caller that needs an empty text must
// clear it first.
void vPut(char* pOut, DB_TEXT_RECORD text) {
  if (text == nullptr) return;
  snprintf(pOut, N2K_ITEM_TEXT, "%s", text[nCurrentLanguage()]);
}
// The same bound, for a text that is one string in every language.
void vPutPlain(char* pOut, const char* text) { snprintf(pOut, N2K_ITEM_TEXT, "%s", text); }

// A unit setting, or the fallback when it cannot be read.
U32 u32Setting(const char* key, U32 fallback) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  // Both the fetch and its valid flag must hold; otherwise the caller's fallback is returned,
  // which is the item's own unit, U_DEG_TRUE, or for the time and date formats 0xFFFFFFFF, which
  // no format branch tests.
  return H_DATABASE_bFetchU32(fcid(key), &value, &valid) && valid ? value : fallback;
}

// Inclusive at both ends, so both named ids belong to the range.
bool bInRange(U32 id, DATA_ID first, DATA_ID last) { return id >= (U32)first && id <= (U32)last; }
bool bClock(U32 id) { return id == (U32)DI_CURRENT_LOCAL_TIME || id == (U32)DI_UTC_TIME; }
bool bImperialPressure(U32 unit) { return unit == (U32)U_PSI || unit == (U32)U_INCHESHG; }

// The held clock time, or 0 when it cannot be read; the time code treats 0 as having no clock.
U32 u32ClockTime() {
  U32 idtm = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FCID("IDTM"), &idtm, &valid) && valid ? idtm : 0;
}

// ------------------------------------------------------------ converters
// Each converts one value of its data type from the internal unit (°C,
// km/h, m, km, kPa or hPa, litres, fraction, degrees true) and notes the
// unit it was given in.

// Temperatures, speeds and depths: one factor (and offset) a unit, and the
// unit's text. Any other unit shows 0 and no text.
struct LINEAR_UNIT {
  DATA_TYPE type;
  UNIT_TYPE unit;
  float factor, offset;
  DB_TEXT_RECORD text;
};
// Internal units are °C, km/h and m, each with factor 1; a shown value is internal × factor +
// offset, so 20 °C reads 20 × 1.8 + 32 = 68 °F.
const LINEAR_UNIT kLinearUnits[] = {
    {D_TEMPERATURE, U_CELSIUS, 1.0f, 0.0f, Degrees_C},  {D_TEMPERATURE, U_FAHRENHEIT, 1.8f, 32.0f, Degrees_F},
    {D_SPEED, U_KPH, 1.0f, 0.0f, kph_LC},               {D_SPEED, U_KNOTS, 0.5399568f, 0.0f, kts_LC},
    {D_SPEED, U_MPH, 0.62150407f, 0.0f, mph_LC},        {D_DEPTH, U_METRES, 1.0f, 0.0f, m},
    {D_DEPTH, U_FEET, 3.2808332f, 0.0f, ft},            {D_DEPTH, U_FATHOMS, 0.54680663f, 0.0f, Fathoms},
};
// The first row whose data type and unit both match the item's, or null.
const LINEAR_UNIT* pLinearUnit(const CNMEA2kDataInfo* item) {
  for (const LINEAR_UNIT& u : kLinearUnits)
    if (u.type == item->m_DataType && (U32)u.unit == item->m_UnitType) return &u;
  return nullptr;
}

// Scales the value by the matched row, shows 0 for an unmatched unit, and records the item's unit
// for the id; an unknown id leaves both value and record untouched.
void vHandleLinearFuncV(CNMEA2kData* p, U32 id, float* v) {
  const CNMEA2kDataInfo* item = p->pItem(id);
  if (item == nullptr) return;
  const LINEAR_UNIT* u = pLinearUnit(item);
  *v = u != nullptr ? *v * u->factor + u->offset : 0.0f;
  CNMEA2kData::m_CurrentUnit[id] = item->m_UnitType;
}

// Distances: each unit's factor from km, and the unit shown below its
// short limit (under 1000 ft for the mile units that fall back to feet,
// under 1 km for the ones that fall back to metres).
struct DISTANCE_UNIT {
  UNIT_TYPE unit;
  float factor;
  UNIT_TYPE shortUnit;
  DB_TEXT_RECORD text;
};
// Factors from km: 2 km in statute miles is 2 × 0.621 = 1.242 mi. Feet and metres have no row;
// their factors are in vHandleDistanceFuncV.
const DISTANCE_UNIT kDistanceUnits[] = {
    {U_STAT_MILES, 0.621f, U_FEET, mi},
    {U_KM, 1.0f, U_METRES, km},
    {U_NAUT_MILES_FT, 0.539f, U_FEET, nm},
    {U_NAUT_MILES_M, 0.539f, U_METRES, nm},
};

// Records the item's unit first, then overwrites the record with the short unit when the value
// falls below the limit.
void vHandleDistanceFuncV(CNMEA2kData* p, U32 id, float* v) {
  CNMEA2kDataInfo* item = p->pItem(id);
  if (item == nullptr) return;
  U32& current = CNMEA2kData::m_CurrentUnit[id];
  current = item->m_UnitType;
  for (const DISTANCE_UNIT& u : kDistanceUnits) {
    if ((U32)u.unit != item->m_UnitType) continue;
    const bool feet = u.shortUnit == U_FEET;
    // Below 1000 ft means v × 3.2808333 < 1, about v < 0.3048 km: 0.2 km in statute miles gives
    // 0.656 < 1, so it becomes 0.2 × 3280.8333 ≈ 656 ft; for a metre unit 0.5 km becomes 500 m.
    if (feet ? *v * 3.2808333f < 1.0f : *v < 1.0f) {
      *v *= feet ? 3280.8333f : 1000.0f;
      current = u.shortUnit;
    } else {
      *v *= u.factor;
    }
    // Only the first matching row is used; a unit found in no row falls through to a shown 0, and
    // the record keeps the item's unit.
    return;
  }
  *v = 0.0f;
}

// The SUPN setting, falling back to the item's unit, chooses between two branches. Barometric
// pressure is held in hPa and scaled by 0.02953 (1013 hPa ≈ 29.9); the others are held in kPa and
// scaled by 0.145 (200 kPa = 29). Both imperial branches record U_PSI, and the text comes from
// vHandlePresureFuncU, which reads the setting again.
void vHandlePresureFuncV(CNMEA2kData* p, U32 id, float* v) {
  CNMEA2kDataInfo* item = p->pItem(id);
  if (item == nullptr) return;
  const bool baro = id == (U32)DI_BAROMETRIC_PRESSURE;
  // The unit text names inches of mercury or PSI for these two settings
  // only; the value follows the text.
  if (bImperialPressure(u32Setting("SUPN", item->m_UnitType))) {
    *v *= baro ? 0.02953f : 0.145f;
    CNMEA2kData::m_CurrentUnit[id] = U_PSI;
  } else {
    CNMEA2kData::m_CurrentUnit[id] = baro ? U_HECTOPASCALS : U_KPA;
  }
}

// The SUFR setting, falling back to the item's unit, is recorded as the unit whatever it is. Only
// US gallons scales, and only for capacity (litres × 0.2642), economy (km/L × 2.352, so 10 km/L ≈
// 23.5 mpg) and the gallon-rate ids, each range inclusive; any other id or unit keeps the internal
// value.
void vHandleVolumeFuncV(CNMEA2kData* p, U32 id, float* v) {
  CNMEA2kDataInfo* item = p->pItem(id);
  if (item == nullptr) return;
  const U32 unit = u32Setting("SUFR", item->m_UnitType);
  if (unit == (U32)U_USGALLONS) {
    if (id == (U32)DI_TOTAL_FUEL_CAPACITY) *v *= 0.26420078f;
    else if (bInRange(id, DI_FUEL_ECONOMY_MPG, DI_FUEL_ECONOMY_MPG3)) *v *= 2.352f;
    else if (bInRange(id, DI_FUEL_RATE_GAL_PER_HR, DI_FUEL_RATE_GAL_PER_HR3)) *v *= 0.264f;
  }
  CNMEA2kData::m_CurrentUnit[id] = unit;
}

// Leaves the value alone. For a clock id it first rewrites the item's own unit, to U_NONE when a
// clock time is held and to kNoUnit otherwise, then records the item's unit for any time id.
void vHandleTimeFuncV(CNMEA2kData* p, U32 id, float* v) {
  (void)v;
  CNMEA2kDataInfo* item = p->pItem(id);
  if (item == nullptr) return;
  if (bClock(id)) item->m_UnitType = u32ClockTime() != 0 ? (U32)U_NONE : kNoUnit;
  CNMEA2kData::m_CurrentUnit[id] = item->m_UnitType;
}

// Registered for the date and long-time types, whose value passes through unchanged.
void vHandleNothingFuncV(CNMEA2kData* p, U32 id, float* v) {
  (void)p;
  (void)id;
  (void)v;
}

// A fraction becomes a percentage capped at 100: 0.42 gives 42 and 1.5 gives 100. No unit is
// recorded.
void vHandlePercentFuncV(CNMEA2kData* p, U32 id, float* v) {
  if (p->pItem(id) == nullptr) return;
  *v = *v > 1.0f ? 100.0f : *v * 100.0f;
}

// Corrects only with magnetic reference in SUHD and a finite value: the IMGV variation, 0 when
// unreadable and ignored outside ±360, is subtracted and the result wrapped into 0–360. For
// example, 10° with 15° variation gives −5, fmod keeps −5, and adding 360 gives 355. The reference
// is recorded even when no correction ran.
void vHandleHeadingFuncV(CNMEA2kData* p, U32 id, float* v) {
  if (p->pItem(id) == nullptr) return;
  const U32 reference = u32Setting("SUHD", U_DEG_TRUE);
  if (reference == (U32)U_DEG_MAGNETIC && isfinite(*v)) {
    float variation = 0.0f;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchFloat(FCID("IMGV"), &variation, &valid) || !valid) variation = 0.0f;
    double h = *v;
    if (variation >= -360.0f && variation <= 360.0f) h -= variation;
    // One step for any size of value.
    h = fmod(h, 360.0);
    if (h < 0.0) h += 360.0;
    // A result above 359.9 reads as 0, so 359.95 shows as 0 rather than rounding up to 360.
    if (h > 359.9) h = 0.0;
    *v = (float)h;
  }
  CNMEA2kData::m_CurrentUnit[id] = reference;
}

// ------------------------------------------------------------ unit texts

void vHandleLinearFuncU(CNMEA2kData* p, U32 id, char* out) {
  // Writes nothing for an unmatched unit, leaving the output as the caller had it.
  const LINEAR_UNIT* u = pLinearUnit(p->pItem(id));
  if (u != nullptr) vPut(out, u->text);
}

// The distance row for a unit; feet and metres have none.
const DISTANCE_UNIT* pDistanceUnit(U32 unit) {
  for (const DISTANCE_UNIT& u : kDistanceUnits)
    if ((U32)u.unit == unit) return &u;
  return nullptr;
}

// Reads the unit the last value conversion recorded, so a value turned into feet or metres gets ft
// or m. A recorded unit that is neither of those nor a table unit gives way to the item's unit,
// and a unit still not found shows m.
void vHandleDistanceFuncU(CNMEA2kData* p, U32 id, char* out) {
  U32 unit = CNMEA2kData::m_CurrentUnit[id];
  if (unit != (U32)U_FEET && unit != (U32)U_METRES && pDistanceUnit(unit) == nullptr) unit = p->pItem(id)->m_UnitType;
  const DISTANCE_UNIT* u = pDistanceUnit(unit);
  vPut(out, u != nullptr ? u->text : unit == (U32)U_FEET ? ft : m);
}

// Chooses the text from the setting at call time, not from the recorded unit, so it matches the
// value vHandlePresureFuncV gives under the same setting.
void vHandlePresureFuncU(CNMEA2kData* p, U32 id, char* out) {
  const bool baro = id == (U32)DI_BAROMETRIC_PRESSURE;
  if (bImperialPressure(u32Setting("SUPN", p->pItem(id)->m_UnitType))) vPut(out, baro ? InHg : PSI);
  else vPut(out, baro ? Pressure_hPa : Mid_kpa);
}

// Clears the text for any unit but litres or US gallons. For those two the text follows the id
// group; an id in none of the three groups only logs and leaves the text untouched.
void vHandleVolumeFuncU(CNMEA2kData* p, U32 id, char* out) {
  const U32 unit = u32Setting("SUFR", p->pItem(id)->m_UnitType);
  if (unit != (U32)U_LITRES && unit != (U32)U_USGALLONS) {
    out[0] = '\0';
    return;
  }
  const bool litres = unit == (U32)U_LITRES;
  if (id == (U32)DI_TOTAL_FUEL_CAPACITY) vPut(out, litres ? L : Volume_Gallons);
  else if (bInRange(id, DI_FUEL_ECONOMY_MPG, DI_FUEL_ECONOMY_MPG3)) vPut(out, litres ? Mid_kml : Mid_mpg);
  else if (bInRange(id, DI_FUEL_RATE_GAL_PER_HR, DI_FUEL_RATE_GAL_PER_HR3)) vPut(out, litres ? Mid_lhr : Mid_galhr);
  else log_me(" Other units");
}

// Trip elapsed time always shows d:hr:min. Other non-clock ids show by their unit (seconds as
// min:sec, minutes as hr:min, any other unit leaves the text untouched). Clock ids show AM/PM when
// no clock time is held.
void vHandleTimeFuncU(CNMEA2kData* p, U32 id, char* out) {
  if (id == (U32)DI_TRIP_ELAPSED_TIME) {
    vPut(out, Trip_Time);
    return;
  }
  if (!bClock(id)) {
    const U32 unit = p->pItem(id)->m_UnitType;
    if (unit == (U32)U_SECONDS) vPut(out, Min_Sec);
    else if (unit == (U32)U_MINUTES) vPut(out, Hour_Min);
    return;
  }
  const U32 idtm = u32ClockTime();
  if (idtm == 0) {
    vPut(out, Mid_AM_PM);
    return;
  }
  // Local time adds the zone, counted in minutes, and one hour for daylight saving, but only when
  // both settings read; UTC takes the clock time as it is.
  S64 t = idtm;
  S32 zone = 0;
  U32 dst = 0;
  if (id == (U32)DI_CURRENT_LOCAL_TIME && H_DATABASE_bFetchS32(FCID("SLTZ"), &zone) &&
      H_DATABASE_bFetchU32(FCID("SDST"), &dst))
    t += (S64)zone * 60 + (dst != 0 ? 3600 : 0);
  // Wraps into one day even after a negative shift: −3600 gives (−3600 + 86400) % 86400 = 82800,
  // i.e. 23:00.
  t = ((t % 86400) + 86400) % 86400;
  // Format 3 shows AM or PM from the seconds of the day (0–43199 is AM) and format 4 shows 24 hr;
  // any other format, or an unreadable setting, leaves the text untouched.
  const U32 format = u32Setting("SITF", 0xFFFFFFFFu);
  if (format == 3) vPutPlain(out, t <= 43199 ? "AM" : "PM");
  else if (format == 4) vPut(out, Mid_24_hr);
}

// Formats 0, 1 and 2 of the SIDF setting map to their texts; anything else, including an
// unreadable setting, leaves the text untouched.
void vHandleDateFuncU(CNMEA2kData* p, U32 id, char* out) {
  (void)p;
  (void)id;
  const U32 format = u32Setting("SIDF", 0xFFFFFFFFu);
  if (format == 0) vPut(out, mm_dd_yy);
  else if (format == 1) vPut(out, dd_mm_yy);
  else if (format == 2) vPut(out, yy_mm_dd);
}

// The text follows the SUHD reference, as the value converter does, defaulting to true.
void vHandleHeadingFuncU(CNMEA2kData* p, U32 id, char* out) {
  (void)p;
  (void)id;
  vPut(out, u32Setting("SUHD", U_DEG_TRUE) == (U32)U_DEG_MAGNETIC ? Mid_Degree_M : Mid_Degree_T);
}

}  // namespace

// Holds one row per item the display offers, passed to vInitiaze, which keys the rows by data id,
// so a repeated id keeps its later row. A row's name and unit records are what bGetName returns
// and what bGetUnit falls back to when no writer serves the row's type.
const DATA_SOURCE_PROPERTY sNema2KDataProperty[N2K_ITEM_ROWS] = {
    {DI_SEA_TEMPERATURE, D_TEMPERATURE, Temp, Degrees_C, 140, -40, 10, 3, U_CELSIUS, U_CELSIUS, kLevels},
    {DI_TANK_FUEL0_LEVEL, D_PERCENT, Mid_Fuel_0, Percent, 100, 0, 5, 1, U_NONE, U_NONE, kLevels},
    {DI_TANK_FUEL1_LEVEL, D_PERCENT, Mid_Fuel_1, Percent, 100, 0, 5, 1, U_NONE, U_NONE, kLevels},
    {DI_APPARENT_WIND_SPEED, D_SPEED, Mid_AWS, kph_LC, 160, 0, 9, 3, U_KPH, U_MPS, kLevels},
    {DI_APPARENT_WIND_ANGLE, D_ELEVATION_ANGLE, Mid_AWA, Mid_Degree_R, 360, 0, 7, 3, U_DEG_GEOMETRIC,
     U_DEG_GEOMETRIC, kAngles},
    {DI_SPEED_THROUGH_WATER, D_SPEED, STW, kph_LC, 200, 0, 11, 2, U_KPH, U_MPS, kLevels},
    {DI_SPEED_OVER_GROUND_GPS_SPEED, D_SPEED, SOG, kph_LC, 200, 0, 11, 2, U_KPH, U_MPS, kLevels},
    {DI_DEPTH, D_DEPTH, NMEA2K_DEPTH, m, 0, 0, 0, 0, U_METRES, U_METRES, kReadouts},
    {DI_COURSE_OVER_GROUND_TRUE, D_HEADING, COG, Mid_Degree_T, 360, 0, 7, 5, U_DEG_TRUE, U_DEG_TRUE, kAngles},
    {DI_HEADING_TRUE, D_HEADING, Mid_Hdg, Mid_Degree_T, 360, 0, 7, 5, U_DEG_TRUE, U_DEG_TRUE, kAngles},
    {DI_HEADING_MAGNETIC, D_HEADING, Mid_Hdg, Mid_Degree_M, 360, 0, 7, 5, U_DEG_TRUE, U_DEG_TRUE, kAngles},
    {DI_TRIM_TABS_POSITION, D_PERCENT, Mid_Trim_Tab_P_Abb, Percent, 100, 0, 11, 2, U_NONE, U_NONE, kLevels},
    {DI_TRIM_STARBOARD_TABS_POSITION, D_PERCENT, Mid_Trim_Tab_Star_P_Abb, Percent, 100, 0, 11, 2, U_NONE, U_NONE,
     kLevels},
    {DI_ENGINE_HOURS, D_TIME, ENGINE1_HOURS, nullptr, 0, 0, 0, 0, U_MINUTES, U_MINUTES, kReadouts},
    {DI_ENGINE_HOURS1, D_TIME, ENGINE2_HOURS, nullptr, 0, 0, 0, 0, U_MINUTES, U_MINUTES, kReadouts},
    {DI_POSITION_1, D_POSITION_LAT, NMEA2K_POS, nullptr, 0, 0, 0, 0, U_LATLON, U_LATLON, kReadouts},
    {DI_RATE_OF_TURN, D_ELEVATION_ANGLE, Mid_ROT, Mid_Degree_sec, 0, 0, 0, 0, U_NONE, U_NONE, kReadouts},
    {DI_PITCH, D_ELEVATION_ANGLE, Pitch, Degrees, 40, -40, 7, 5, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, kAngles},
    {DI_ROLL, D_ELEVATION_ANGLE, Roll, Degrees, 40, -40, 7, 5, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC, kAngles},
    {DI_ALTITUDE, D_DEPTH, Mid_Alt, m, 360, 0, 7, 5, U_METRES, U_METRES, kReadouts},
    {DI_AIR_TEMPERATURE_OUTSIDE, D_TEMPERATURE, Mid_Temp_Air_Abb, Degrees_C, 140, -40, 10, 3, U_CELSIUS, U_CELSIUS,
     kLevels},
    {DI_BAROMETRIC_PRESSURE, D_PRESSURE, Mid_Barometer_Abb, Mid_mBar, 1050, 950, 6, 8, U_HECTOPASCALS, U_INCHESHG,
     kLevels},
    {DI_HUMIDITY_OUTSIDE, D_PERCENT, Mid_Humidity_Abb, Percent, 100, 0, 11, 2, U_NONE, U_NONE, kReadouts},
    {DI_TRUE_WIND_SPEED, D_SPEED, Mid_TWS, kph_LC, 160, 0, 9, 3, U_KPH, U_MPS, kLevels},
    {DI_TRUE_WIND_ANGLE, D_ELEVATION_ANGLE, Mid_TWA, Mid_Degree_R, 360, 0, 9, 3, U_DEG_GEOMETRIC, U_DEG_GEOMETRIC,
     kAngles},
    {DI_GROUND_WIND_DIRECTION, D_HEADING, Mid_Ground_Wind_Abb, Mid_Degree_T, 360, 0, 7, 5, U_DEG_GEOMETRIC,
     U_DEG_GEOMETRIC, kAngles},
    {DI_ENGINE0_RPM, D_UNKNOWN, Mid_Tach_0, RPM, 7000, 0, 7, 2, U_NONE, U_NONE, kLevels},
    {DI_ENGINE1_RPM, D_UNKNOWN, Mid_Tach_1, RPM, 7000, 0, 7, 2, U_NONE, U_NONE, kLevels},
    {DI_FUEL_RATE_GAL_PER_HR, D_VOLUME, Mid_Fuel_Rate_1, Mid_L_hr, 800, 0, 9, 4, U_USGALLONS, U_LITRES, kLevels},
    {DI_FUEL_RATE_GAL_PER_HR1, D_VOLUME, Mid_Fuel_Rate_2, Mid_L_hr, 800, 0, 9, 4, U_USGALLONS, U_LITRES, kLevels},
    {DI_ENGINE0_OIL_PRESSURE, D_PRESSURE, Mid_Oil_P_0, Mid_kpa, 400, 0, 9, 4, U_KPA, U_PSI, kLevels},
    {DI_ENGINE1_OIL_PRESSURE, D_PRESSURE, Mid_Oil_P_1, Mid_kpa, 400, 0, 9, 4, U_KPA, U_PSI, kLevels},
    {DI_ENGINE0_OIL_TEMPERATURE, D_TEMPERATURE, Mid_Temp_Oil_0_Abb, Degrees_C, 300, 100, 6, 3, U_CELSIUS, U_CELSIUS,
     kLevels},
    {DI_ENGINE1_OIL_TEMPERATURE, D_TEMPERATURE, Mid_Temp_Oil_1_Abb, Degrees_C, 300, 100, 6, 3, U_CELSIUS, U_CELSIUS,
     kLevels},
    {DI_COOLANT_PRESSURE, D_PRESSURE, Mid_Coolant_P_0_Abb, Mid_kpa, 200, 0, 11, 3, U_KPA, U_PSI, kLevels},
    {DI_COOLANT_PRESSURE1, D_PRESSURE, Mid_Coolant_P_1_Abb, Mid_kpa, 200, 0, 11, 3, U_KPA, U_PSI, kLevels},
    {DI_BOOST_PRESSURE, D_PRESSURE, Mid_Boost0, Mid_kpa, 200, 0, 11, 3, U_KPA, U_PSI, kLevels},
    {DI_BOOST_PRESSURE1, D_PRESSURE, Mid_Boost1, Mid_kpa, 200, 0, 11, 3, U_KPA, U_PSI, kLevels},
    {DI_ENGINE0_TEMPERATURE, D_TEMPERATURE, Mid_Temp_Eng_0_Abb, Degrees_C, 300, 100, 11, 3, U_CELSIUS, U_CELSIUS,
     kLevels},
    {DI_ENGINE1_TEMPERATURE, D_TEMPERATURE, Mid_Temp_Eng_1_Abb, Degrees_C, 300, 100, 11, 3, U_CELSIUS, U_CELSIUS,
     kLevels},
    {DI_ENGINE_TRIM_ANGLE, D_PERCENT, Mid_Trim_Eng_0_Abb, Percent, 100, 0, 11, 4, U_NONE, U_NONE, kLevels},
    {DI_ENGINE_TRIM_ANGLE1, D_PERCENT, Mid_Trim_Eng_1_Abb, Percent, 100, 0, 11, 4, U_NONE, U_NONE, kLevels},
    {DI_CURRENT_LOCAL_TIME, D_TIME, Time, Mid_AM_PM, 0, 0, 0, 0, U_NONE, NUMBER_OF_UNIT_TYPES, kReadouts},
    {DI_CURRENT_LOCAL_DATE, D_DATETIME, Date, Mid_mm_dd_yy, 0, 0, 0, 0, U_NONE, NUMBER_OF_UNIT_TYPES, kReadouts},
    {DI_UTC_TIME, D_TIME, Mid_UTC, Mid_AM_PM, 0, 0, 0, 0, U_NONE, NUMBER_OF_UNIT_TYPES, kReadouts},
};

// The unit each id's last value conversion produced, shared by all instances. It is zeroed before
// the first instance is made and read by the distance text writer.
U32 CNMEA2kData::m_CurrentUnit[DI_MAX];

// Copies a row. m_UnitType starts as the row's unit and is later overwritten by vHandleUnitChanged
// and, for clock ids, by vHandleTimeFuncV.
CNMEA2kDataInfo::CNMEA2kDataInfo(const DATA_SOURCE_PROPERTY* p)
    : m_DataId(p->DataId),
      m_DataType(p->DataType),
      m_pName(p->pName),
      m_pUnit(p->pUnit),
      m_s32DefaultMax(p->s32DefaultMax),
      m_s32DefaultMin(p->s32DefaultMin),
      m_u32MajorMark(p->u32MajorMark),
      m_u32MinorMark(p->u32MinorMark),
      m_UnitType((U32)p->UnitType),
      m_fRatio((float)p->fRatio),
      m_u64TemplateViewMask(p->u64CVardaTemplateViewMask) {}

// Deletes each item the map holds; the map's own destructor then frees its nodes.
CNMEA2kData::~CNMEA2kData() {
  for (auto& node : m_DataMap) delete node.second;
}

// The lambda runs once, on the first call, under C++ static-initialisation rules, clearing
// m_CurrentUnit before the instance is made.
CNMEA2kData* CNMEA2kData::pGetInstance() {
  static CNMEA2kData* s_pInstance = [] {
    memset(m_CurrentUnit, 0, sizeof m_CurrentUnit);
    return new CNMEA2kData();
  }();
  return s_pInstance;
}

// Builds or rebuilds the item map from a table: a null table adds nothing, an id at or above
// DI_MAX is skipped, and a repeated id deletes and replaces the earlier item. It then registers
// the converters by data type; calling it again registers the same ones again.
void CNMEA2kData::vInitiaze(const DATA_SOURCE_PROPERTY* pTable, U32 u32Rows) {
  for (U32 i = 0; pTable != nullptr && i < u32Rows; ++i) {
    CNMEA2kDataInfo** slot = m_DataMap.pInsert((unsigned)pTable[i].DataId);
    if (slot == nullptr) continue;
    delete *slot;
    *slot = new CNMEA2kDataInfo(&pTable[i]);
  }
  const struct {
    DATA_TYPE type;
    VALUE_FUNC value;
    UNIT_FUNC unit;
  } converters[] = {
      {D_TEMPERATURE, &vHandleLinearFuncV, &vHandleLinearFuncU},
      {D_DEPTH, &vHandleLinearFuncV, &vHandleLinearFuncU},
      {D_SPEED, &vHandleLinearFuncV, &vHandleLinearFuncU},
      {D_DISTANCE, &vHandleDistanceFuncV, &vHandleDistanceFuncU},
      {D_PRESSURE, &vHandlePresureFuncV, &vHandlePresureFuncU},
      {D_VOLUME, &vHandleVolumeFuncV, &vHandleVolumeFuncU},
      {D_TIME, &vHandleTimeFuncV, &vHandleTimeFuncU},
      {D_DATETIME, &vHandleNothingFuncV, &vHandleDateFuncU},
      {D_LONG_TIME, &vHandleNothingFuncV, &vHandleTimeFuncU},
      {D_PERCENT, &vHandlePercentFuncV, nullptr},
      {D_HEADING, &vHandleHeadingFuncV, &vHandleHeadingFuncU},
  };
  // Percent registers no text writer, so bGetUnit falls back to the row's text for it. Types with
  // no entry at all, such as the angle, position and RPM rows, get no converter.
  for (const auto& c : converters) {
    *m_pUnitFuncV.pInsert((unsigned)c.type) = c.value;
    if (c.unit != nullptr) *m_pUnitFuncU.pInsert((unsigned)c.type) = c.unit;
  }
}

// Null for an id outside the map or one that was never initialised.
CNMEA2kDataInfo* CNMEA2kData::pItem(U32 dataId) const {
  CNMEA2kDataInfo* const* slot = m_DataMap.pFind(dataId);
  return slot != nullptr ? *slot : nullptr;
}

BOOLEAN CNMEA2kData::bGetName(U32 dataId, char* pOut) const {
  const CNMEA2kDataInfo* item = pItem(dataId);
  if (item == nullptr || pOut == nullptr) return FALSE;
  vPut(pOut, item->m_pName);
  return TRUE;
}

// A registered writer wins and reports TRUE even when it writes nothing. Otherwise the row's fixed
// text is used, and an item with none gets an empty text and FALSE.
BOOLEAN CNMEA2kData::bGetUnit(U32 dataId, char* pOut) {
  const CNMEA2kDataInfo* item = pItem(dataId);
  if (item == nullptr || pOut == nullptr) return FALSE;
  UNIT_FUNC* writer = m_pUnitFuncU.pFind((unsigned)item->m_DataType);
  if (writer != nullptr && *writer != nullptr) {
    (*writer)(this, dataId, pOut);
    return TRUE;
  }
  if (item->m_pUnit == nullptr) {
    pOut[0] = '\0';
    return FALSE;
  }
  vPut(pOut, item->m_pUnit);
  return TRUE;
}

// Each getter fails on an unknown id or a null output; otherwise it casts one stored field into
// the output.
#define N2K_GETTER(function, type, field)                    \
  BOOLEAN CNMEA2kData::function(U32 dataId, type* pOut) const { \
    const CNMEA2kDataInfo* item = pItem(dataId);             \
    if (item == nullptr || pOut == nullptr) return FALSE;    \
    *pOut = (type)item->field;                               \
    return TRUE;                                             \
  }
N2K_GETTER(bGetMax, S32, m_s32DefaultMax)
N2K_GETTER(bGetMin, S32, m_s32DefaultMin)
N2K_GETTER(bGetMajorMarkNum, U32, m_u32MajorMark)
N2K_GETTER(bGetMinorMarkNum, U32, m_u32MinorMark)
N2K_GETTER(bGetDataType, U32, m_DataType)
N2K_GETTER(bGetViewMaskValue, U64, m_u64TemplateViewMask)
#undef N2K_GETTER

namespace {
struct VIEW_SLOTS {
  U32 view, mask, shift;
};
// bGetViewMask and bGetViewShift look up these same rows by view; a view not listed returns FALSE
// and leaves the output unset.
constexpr VIEW_SLOTS kViewSlots[4] = {{67, 0xFFFF, 27}, {68, 0x1FFF, 0}, {69, 0x7F, 13}, {70, 0x7F, 20}};
}  // namespace

BOOLEAN CNMEA2kData::bGetViewMask(U32 view, U32* pMask) {
  for (const VIEW_SLOTS& v : kViewSlots)
    if (v.view == view) {
      if (pMask != nullptr) *pMask = v.mask;
      return TRUE;
    }
  return FALSE;
}

BOOLEAN CNMEA2kData::bGetViewShift(U32 view, U32* pShift) {
  for (const VIEW_SLOTS& v : kViewSlots)
    if (v.view == view) {
      if (pShift != nullptr) *pShift = v.shift;
      return TRUE;
    }
  return FALSE;
}

// Converts in place. With a converter for the type, that converter runs. Otherwise the generic
// conversion runs only when the unit is nonzero and differs from the truncated m_fRatio, and any
// other case leaves the value as given. An unknown id or null pointer returns FALSE; a known id
// returns TRUE.
BOOLEAN CNMEA2kData::bGetValue(U32 dataId, float* pValue) {
  CNMEA2kDataInfo* item = pItem(dataId);
  if (item == nullptr || pValue == nullptr) return FALSE;
  VALUE_FUNC* converter = m_pUnitFuncV.pFind((unsigned)item->m_DataType);
  if (converter != nullptr && *converter != nullptr) {
    (*converter)(this, dataId, pValue);
  } else if (item->m_UnitType != 0 && item->m_UnitType != (U32)item->m_fRatio) {
    *pValue = (float)dConvertFromInternal(*pValue, item->m_DataType, (UNIT_TYPE)item->m_UnitType);
  }
  return TRUE;
}

// Rejects the invalid marker before anything else, then converts the fVal member in place.
BOOLEAN CNMEA2kData::bGetValue(U32 dataId, DB_DATA_TYPE* pData) {
  if (pData == nullptr || pData->u32Val == N2K_INVALID_VALUE) return FALSE;
  if (pItem(dataId) == nullptr) {
    log_me("======Error in BOOLEAN CNMEA2kData::bGetValue(U32 u32Value, DB_DATA_TYPE* pData)=========");
    return FALSE;
  }
  return bGetValue(dataId, &pData->fVal);
}

BOOLEAN CNMEA2kData::bGetValue(U32 dataId, DB_DATA_TYPE& raw, float* pValue) {
  if (raw.u32Val == N2K_INVALID_VALUE || pValue == nullptr) return FALSE;
  // The raw word holds float bits; memcpy reinterprets them without breaking the type-aliasing
  // rules.
  memcpy(pValue, &raw.u32Val, sizeof *pValue);
  if (!bGetValue(dataId, pValue)) {
    log_me("====Time out ==Error in BOOLEAN CNMEA2kData::bGetValue(U32 u32Value, DB_DATA_TYPE& DataType,float* "
           "pFloat)=========");
    return FALSE;
  }
  return TRUE;
}

// Gives every item of the data type the new unit and, when bGetRange yields bounds for that unit,
// its minimum and maximum; otherwise the earlier bounds stay. Items of other types are untouched.
void CNMEA2kData::vHandleUnitChanged(U32 dataType, U32 unitType) {
  for (auto& node : m_DataMap) {
    CNMEA2kDataInfo* item = node.second;
    if (item == nullptr || (U32)item->m_DataType != dataType) continue;
    item->m_UnitType = unitType;
    S32 lo = 0, hi = 0;
    if (bGetRange(item->m_DataId, (int)unitType, &lo, &hi)) {
      item->m_s32DefaultMin = lo;
      item->m_s32DefaultMax = hi;
    }
  }
}
