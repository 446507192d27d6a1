// The source registry. Each type's records are kept in arrival order, the
// null source first: a record's position is its source index in value keys
// and menus and never changes while the registry lives.
#include "source/nmea2k/nmea2ksource.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/nmea2k/datamgr.h"
#include "source/nmea2k/datasource.h"
#include "source/nmea2k/gui.h"
#include "source/nmea2k/nmea2k_upcalls.h"
#include "source/nmea2k/t_ethbcast.h"
#include "source/startup/t_alarm.h"

// Copied, bounded, into position 0 of each list of types 0-10 by vAddNullSource; a received text
// equal to it in its first 64 bytes matches that record instead of adding one.
const char N2K_NULL_SOURCE_TEXT[] = "VQZ\nNone";

namespace {

// Stamp of an instance that has not been heard while selected; the lost-source check never reports
// such a record, and selecting it does not restamp it.
constexpr U32 kNever = 0xFFFFFFFFu;

// acInfo has one byte more than a wire text, so it is always zero-terminated; au32Stamp[k] is the
// tick at which instance k+1 was last heard while selected.
struct RECORD {
  char acInfo[N2K_SOURCE_TEXT + 1];
  U8 u8Selected;  // bit 0 instance 1, bit 1 instance 2
  U32 au32Stamp[2];
};

// u32Count records are in use, the null source counted; u8Instances is 2 only for engine and tank,
// which lets their next device after the first take instance 2.
struct TYPE_LIST {
  RECORD aRecords[N2K_MAX_SOURCES_PER_TYPE];
  U32 u32Count;
  U8 u8Instances;
};

// Indexed by E_SOURCE_TYPE and read or written only under RES_NMEASRC_MGR; the atomics below are
// read without that lock.
TYPE_LIST s_aSources[e_NMEA2kSourceMAX];
std::atomic<bool> s_bInited{false};
std::atomic<bool> s_bSourceValid{false};
std::atomic<bool> s_bGatewayConnected{false};
// Both ticks are compared by unsigned subtraction, so a wrap of the free-running timer still gives
// the right age.
std::atomic<U32> s_u32HeartBeatTick{0};
std::atomic<U32> s_u32DataTick{0};
// Present flags of the lost-source check: 0-10 instance 1 of each type, 11
// engine instance 2, 12 the other types' instance 2.
std::atomic<bool> s_abPresent[15];
char s_acSelectedGPS[N2K_SOURCE_TEXT + 1];  // under RES_NMEASRC_MGR
std::atomic<bool> s_bGPSChosen{false};
// Counts refusals by a full list; only the 1st, 1001st, 2001st and so on are logged.
std::atomic<U32> s_u32FullTraces{0};

// All id lists end with 0 and bInList stops there, so 0 can never be a member.
const U32 kGPSIds[] = {DI_SPEED_OVER_GROUND_GPS_SPEED, DI_COURSE_OVER_GROUND_TRUE, DI_COURSE_OVER_GROUND_MAGNETIC,
                       DI_POSITION_1, DI_POSITION_2, DI_ALTITUDE, DI_GPS_FIX_TYPE,
                       DI_HORIZONTAL_DILUTION_OF_PRECISION, DI_CURRENT_LOCAL_TIME, DI_CURRENT_LOCAL_DATE,
                       DI_UTC_TIME, 0};
const U32 kEngineIds[] = {DI_ENGINE0_RPM, DI_ENGINE0_OIL_PRESSURE, DI_ENGINE0_OIL_TEMPERATURE,
                          DI_COOLANT_TEMPERATURE, DI_COOLANT_PRESSURE, DI_BOOST_PRESSURE, DI_ENGINE0_TEMPERATURE,
                          DI_ENGINE_TRIM_ANGLE, DI_FUEL_RATE_GAL_PER_HR, DI_ENGINE_HOURS, DI_ENGINE_HOURS1,
                          DI_CHECK_ENGINE, DI_ENGINE_OVER_TEMPERATORE, DI_ENGINE_LOW_OIL_PRESSURE,
                          DI_ENGINE_LOW_OIL_LEVEL, DI_ENGINE_LOW_FUEL_PRESSURE, DI_ENGIEN_LOW_SYSTEM_VOLTAGE,
                          DI_ENGIEN_LOW_COOLANT_LEVEL, DI_ENGINE_WATER_FLOW, DI_ENGINE_WATER_IN_FUEL,
                          DI_ENGINE_CHARGE_INDICATOR, DI_ENGINE_PREHEAT_INDICATOR, DI_ENGINE_BOOST_PRESSURE,
                          DI_ENGINE_REV_LIMIT_EXCEEDED, DI_ENGINE_EGR_SYSTEM_ALARM,
                          DI_ENGINE_THROTTLE_POSITION_SENSOR, DI_ENGIEN_EMERGENCY_STOP_MODE,
                          DI_ENGIEN_WARNING_LEVEL_1, DI_ENGIEN_WARNING_LEVEL_2, DI_ENGIEN_POWER_REDUCTION,
                          DI_ENGIEN_MAINTENANCE_NEEDED, DI_ENGIEN_COMMUNICATION_ERROR,
                          DI_SUB_OR_SECONDARY_THROTTLE, DI_NEUTRAL_START_PROTECT, DI_ENGIEN_SHUTTING_DOWN, 0};
const U32 kTankIds[] = {DI_TANK_FUEL0_LEVEL, DI_TOTAL_FUEL_LEVEL, DI_TOTAL_FUEL_CAPACITY, DI_OIL_TANK_LEVEL, 0};
const U32 kSpeedIds[] = {DI_SPEED_THROUGH_WATER, 0};
const U32 kDepthIds[] = {DI_DEPTH, DI_DEPTH_BELOW_TRANSDUCER, 0};
const U32 kAttitudeIds[] = {DI_PITCH, DI_ROLL, 0};
const U32 kHeadingIds[] = {DI_HEADING_TRUE, DI_HEADING_MAGNETIC, DI_RATE_OF_TURN, 0};
const U32 kTempAirIds[] = {DI_AIR_TEMPERATURE_OUTSIDE, DI_DEW_POINT, 0};
const U32 kTempWaterIds[] = {DI_SEA_TEMPERATURE, 0};
const U32 kHumidityIds[] = {DI_HUMIDITY_OUTSIDE, 0};
const U32 kPressureIds[] = {DI_BAROMETRIC_PRESSURE, 0};
const U32 kWindIds[] = {DI_APPARENT_WIND_SPEED, DI_APPARENT_WIND_ANGLE, DI_TRUE_WIND_SPEED, DI_TRUE_WIND_ANGLE,
                        DI_GROUND_WIND_DIRECTION, 0};
// Instance-2 lists; only their first entry is read by the lost-source check.
const U32 kEngineIds1[] = {DI_ENGINE1_RPM, DI_ENGINE1_OIL_PRESSURE, DI_ENGINE1_OIL_TEMPERATURE,
                           DI_COOLANT_TEMPERATURE1, DI_COOLANT_PRESSURE1, DI_BOOST_PRESSURE1,
                           DI_ENGINE1_TEMPERATURE, DI_ENGINE_TRIM_ANGLE1, DI_FUEL_RATE_GAL_PER_HR1,
                           DI_ENGINE_HOURS1, 0};
const U32 kTankIds1[] = {DI_TANK_FUEL1_LEVEL, DI_TOTAL_FUEL_LEVEL, DI_TOTAL_FUEL_CAPACITY, DI_OIL_TANK_LEVEL1, 0};

// The lost-source lists by type (instance 1).
const U32* const kTypeLists[e_NMEA2kSourceMAX] = {
    kEngineIds, kTankIds,     kSpeedIds,    kDepthIds,   kAttitudeIds, kHeadingIds, kTempAirIds,
    kTempWaterIds, kHumidityIds, kPressureIds, kWindIds, kGPSIds, nullptr};

// Second-instance data ids: each stands for (id - 1, instance 2). The
// two-engine lamp reads engine 2's check-engine status through
// DI_ENGINE_OVER_TEMPERATORE.
const U32 kForInstance2[] = {DI_ENGINE1_OIL_PRESSURE, DI_ENGINE1_OIL_TEMPERATURE, DI_ENGINE1_RPM,
                             DI_ENGINE_HOURS1, DI_COOLANT_TEMPERATURE1, DI_COOLANT_PRESSURE1,
                             DI_BOOST_PRESSURE1, DI_ENGINE1_TEMPERATURE, DI_TRANSMISSION_GEAR1,
                             DI_TRANSMISSION_OIL_PRESSURE1, DI_TRANSMISSION_OIL_TEMPERATURE1,
                             DI_ENGINE_TRIM_ANGLE1, DI_ENGINE_LOAD_PERCENT1, DI_VOLTAGE_AT_THE_ENGINE1,
                             DI_TANK_FUEL1_LEVEL, DI_FUEL_ECONOMY_MPG1, DI_FUEL_PRESSURE1,
                             DI_FUEL_RATE_GAL_PER_HR1, DI_OIL_TANK_LEVEL1, DI_ENGINE_OVER_TEMPERATORE};

// A null list, as kTypeLists gives for the satellite type, matches nothing.
bool bInList(const U32* list, U32 id) {
  for (; list != nullptr && *list != 0; ++list)
    if (*list == id) return true;
  return false;
}

// Example: engine instance 2 gives 11, tank instance 2 gives 12, depth instance 1 gives 3.
U32 u32PresentSlot(E_SOURCE_TYPE eType, U8 u8Instance) {
  if (u8Instance == 2) return eType == e_NMEA2kSourceEngine ? 11 : 12;
  return (U32)eType;
}

// Bounded copy of a wire text into a zero-terminated, zero-padded buffer.
void vBoundedCopy(const char* pcText, char acOut[N2K_SOURCE_TEXT + 1]) {
  // The whole buffer is zeroed first, so the bytes after the text are 0; the 64-byte comparisons
  // elsewhere depend on that.
  memset(acOut, 0, N2K_SOURCE_TEXT + 1);
  // strnlen stops at 64, so an unterminated 64-byte wire text is copied whole and byte 64 stays 0.
  if (pcText != nullptr) memcpy(acOut, pcText, strnlen(pcText, N2K_SOURCE_TEXT));
}

// Writes SNID = 1 when the data-present flag turns on, then writes it again if the stored value is
// missing, invalid or 0; every saved source passes through here.
void vRaiseDataPresent() {
  if (!s_bSourceValid.exchange(true)) (void)H_DATABASE_bUpdateValueU32(FCID("SNID"), 1, P_NORMAL);
  U32 snid = 0;
  BOOLEAN valid = FALSE;
  const BOOLEAN present = H_DATABASE_bFetchU32(FCID("SNID"), &snid, &valid);
  if (!present || !valid || snid == 0) (void)H_DATABASE_bUpdateValueU32(FCID("SNID"), 1, P_NORMAL);
}

// Position 0 is selected for no instance and has both stamps at kNever, so it never counts as
// lost.
void vAddNullSource(TYPE_LIST& list) {
  RECORD& r = list.aRecords[0];
  r = RECORD{};
  vBoundedCopy(N2K_NULL_SOURCE_TEXT, r.acInfo);
  r.au32Stamp[0] = r.au32Stamp[1] = kNever;
  list.u32Count = 1;
}

}  // namespace

// The GPS list and the range 202-332 are checked first, then 161-177 as wind, then the lists of
// types 0-9 in type order, so the first list holding the id wins.
E_SOURCE_TYPE NMEA2kSource_eGetSourceType(U32 dataId) {
  if (bInList(kGPSIds, dataId) || (dataId >= 202 && dataId <= 332)) return e_NMEA2kSourceGPS;
  if (dataId >= 161 && dataId <= 177) return e_NMEA2kSourceWind;
  for (U32 t = 0; t < e_NMEA2kSourceWind; ++t)
    if (bInList(kTypeLists[t], dataId)) return (E_SOURCE_TYPE)t;
  return e_NMEA2kSourceMAX;
}

// Example for a non-engine, non-GPS type: "D,M,2\nS" becomes "D,M\nS"; with no newline after the
// second comma, the text is cut there, giving "D,M".
void NMEA2kSource_vReduceText(E_SOURCE_TYPE eType, const char* pcText, char acOut[N2K_SOURCE_TEXT + 1]) {
  vBoundedCopy(pcText, acOut);
  if (eType == e_NMEA2kSourceEngine || eType == e_NMEA2kSourceTank || eType == e_NMEA2kSourceGPS) return;
  char* first = strchr(acOut, ',');
  char* second = first != nullptr ? strchr(first + 1, ',') : nullptr;
  if (second == nullptr) return;
  char* end = strchr(second, '\n');
  const size_t tail = end != nullptr ? strlen(end) : 0;
  if (end != nullptr) memmove(second, end, tail);
  // The bytes from the end of the shortened text to the end of the 65-byte buffer are zeroed, so
  // the result compares the same as a bounded copy.
  memset(second + tail, 0, (size_t)(acOut + N2K_SOURCE_TEXT + 1 - (second + tail)));
}

// This works because every id in kForInstance2 is one above its instance-1 id; pu32BaseId is
// written on both paths.
U32 NMEA2kSource_u32Instance(U32 dataId, U32* pu32BaseId) {
  for (U32 id : kForInstance2) {
    if (id == dataId) {
      *pu32BaseId = dataId - 1;
      return 2;
    }
  }
  *pu32BaseId = dataId;
  return 1;
}

// Types 0-10 start with the null source, so their first device lands at position 1; GPS and
// satellite start empty.
BOOLEAN NMEA2kSource_bSetUp(void) {
  L_MUTEX_LockWait(RES_NMEASRC_MGR);
  for (U32 t = 0; t < e_NMEA2kSourceMAX; ++t) {
    s_aSources[t].u32Count = 0;
    s_aSources[t].u8Instances = (t == e_NMEA2kSourceEngine || t == e_NMEA2kSourceTank) ? 2 : 0;
    if (t <= e_NMEA2kSourceWind) vAddNullSource(s_aSources[t]);
  }
  memset(s_acSelectedGPS, 0, sizeof s_acSelectedGPS);
  s_bGPSChosen = false;
  // All present flags start true, so each instance can report a loss once before it is heard
  // again.
  for (auto& p : s_abPresent) p = true;
  // Set last, under the lock: bSaveSource refuses every text until then.
  s_bInited = true;
  L_MUTEX_Unlock(RES_NMEASRC_MGR);
  // DataMgr_bInit runs after the lock is released, and its result is the function's result.
  return DataMgr_bInit();
}

// The null sources go too and s_bInited stays true, so the next device of a type registers at
// position 0 and, unless it is a GPS, starts unselected.
void NMEA2kSource_vRemoveAllSouceList(void) {
  L_MUTEX_LockWait(RES_NMEASRC_MGR);
  for (TYPE_LIST& list : s_aSources) list.u32Count = 0;
  L_MUTEX_Unlock(RES_NMEASRC_MGR);
}

BOOLEAN NMEA2kSource_bSaveSource(DATA_ID dataId, const char* pcText, U32* pu32Index, U8* pu8Instances) {
  if (!s_bInited) {
    printf("Fatal error not init \n");
    return FALSE;
  }
  if (pcText == nullptr) {
    printf("Fatal error pSourceInfo is NULL \n");
    return FALSE;
  }
  // Raised before the type check, so even a value with an unknown data id marks data as present.
  vRaiseDataPresent();
  const E_SOURCE_TYPE eType = NMEA2kSource_eGetSourceType((U32)dataId);
  if (eType == e_NMEA2kSourceMAX) return FALSE;
  char text[N2K_SOURCE_TEXT + 1];
  NMEA2kSource_vReduceText(eType, pcText, text);
  const U32 now = H_TICK_u32ReadFreeRunningTimerInSystemTicks();
  L_MUTEX_LockWait(RES_NMEASRC_MGR);
  TYPE_LIST& list = s_aSources[eType];
  for (U32 i = 0; i < list.u32Count; ++i) {
    RECORD& r = list.aRecords[i];
    // Both texts are zero-padded to 64 bytes, so strncmp compares the whole field.
    if (strncmp(r.acInfo, text, N2K_SOURCE_TEXT) != 0) continue;
    // A known sender refreshes only the stamps of the instances it is selected for; an unselected
    // record keeps its old stamps.
    for (U32 k = 0; k < 2; ++k)
      if (r.u8Selected & (1u << k)) r.au32Stamp[k] = now;
    *pu32Index = i;
    *pu8Instances = r.u8Selected;
    L_MUTEX_Unlock(RES_NMEASRC_MGR);
    return TRUE;
  }
  if (list.u32Count >= N2K_MAX_SOURCES_PER_TYPE) {
    L_MUTEX_Unlock(RES_NMEASRC_MGR);
    if (s_u32FullTraces++ % 1000 == 0) {
      log_me("NMEA2K: source list of type %u full (%u sources), \"%.20s\" not registered", (unsigned)eType,
             (unsigned)N2K_MAX_SOURCES_PER_TYPE, text);
    }
    return FALSE;
  }
  const U32 before = list.u32Count;
  RECORD& r = list.aRecords[before];
  r = RECORD{};
  memcpy(r.acInfo, text, sizeof r.acInfo);
  r.au32Stamp[0] = r.au32Stamp[1] = kNever;
  // Auto-selection: a new record at position 1, or a GPS at position 0, gets instance 1; position
  // 2 of an engine or tank list gets instance 2; all others start unselected. Example: engine
  // [null, A, B, C] gives A mask 1, B mask 2, C mask 0.
  if (before == 1 || (eType == e_NMEA2kSourceGPS && before == 0)) r.u8Selected = 1;
  if (before == 2 && list.u8Instances == 2) r.u8Selected = 2;
  for (U32 k = 0; k < 2; ++k)
    if (r.u8Selected & (1u << k)) r.au32Stamp[k] = now;
  list.u32Count = before + 1;
  bool newGPS = false;
  if (eType == e_NMEA2kSourceGPS) {
    newGPS = true;
    // Only the first GPS registered becomes the chosen GPS; a later one does not replace it.
    if (!s_bGPSChosen) {
      memcpy(s_acSelectedGPS, text, sizeof s_acSelectedGPS);
      s_bGPSChosen = true;
    }
  }
  *pu32Index = before;
  *pu8Instances = r.u8Selected;
  L_MUTEX_Unlock(RES_NMEASRC_MGR);
  log_me("NMEA2K: new source of type %u at %u: \"%.64s\"", (unsigned)eType, (unsigned)before, text);
  // Runs after the unlock: unless the CSIM flag is fetched as true, the GPS is added as an
  // Ethernet source at its list position and the GPS switch is triggered.
  if (newGPS) {
    BOOLEAN sim = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID("CSIM"), &sim) || !sim) {
      T_ETHERNET_vAddNetSource(text, 255, (U32)dataId, before, before, GPS_SOURCE, TRUE);
      T_ETHBCAST_vSwtichGPS();
    }
  }
  return TRUE;
}

BOOLEAN NMEA2kSource_bUpdateData(U32 u32Index, U8 u8Instances, DATA_ID dataId, U32 dataType, U32 u32Value) {
  (void)dataType;
  if (u8Instances == 0) return FALSE;
  if (!N2K_bIsValueId((U32)dataId)) return FALSE;
  DB_DATA_TYPE value;
  value.u32Val = u32Value;
  const bool offset = GUI_bDataAdjustOffset(dataId) != FALSE;
  const bool heading = dataId == DI_HEADING_TRUE || dataId == DI_HEADING_MAGNETIC;
  // The raw bits are read as a float, and the offset is added in double; a non-finite sum, such as
  // from a NaN input, stores nothing.
  if (offset || heading) {
    double v = (double)value.fVal;
    if (offset) v += (double)CDataSource::fGetOffset(dataId);
    if (!isfinite(v)) return FALSE;
    if (heading) {
      // Headings are brought into [0, 360) and values above 359.9 go to 0. Examples: -10 gives
      // 350, 725 gives 5, 359.95 gives 0.
      v = fmod(v, 360.0);
      if (v < 0) v += 360.0;
      if (v > 359.9) v = 0;
    }
    value.fVal = (float)v;
  }
  BOOLEAN ok = TRUE;
  // k is both the instance number and its mask bit. Mask 3 stores the value twice, under instance
  // 1 and instance 2 at the same source position; a failed store does not stop the other.
  for (U32 k = 1; k <= 2; ++k) {
    if ((u8Instances & k) == 0) continue;
    if (!DataMgr_bSaveData(N2K_u32ValueKey((U32)dataId, k, u32Index), dataType, &value)) ok = FALSE;
  }
  return ok;
}

BOOLEAN NMEA2kSource_bCheckNMEA2KGateway(DATA_ID dataId, U32 u32Value, const char* pcText) {
  (void)pcText;
  if (dataId != DI_MAX || u32Value != N2K_HEARTBEAT_MARK) return FALSE;
  s_bGatewayConnected = true;
  s_u32HeartBeatTick = H_TICK_u32ReadFreeRunningTimerInSystemTicks();
  return TRUE;
}

// Example: last data at tick 1000, a check at 6500 gives an age of 5500 > 5000, so data is no
// longer valid; the gateway is dropped only if its heartbeat is stale too.
BOOLEAN NMEA2kSource_bDataRefresh(U32 u32Tick) {
  if (u32Tick != 0) {
    s_bSourceValid = true;
    s_u32DataTick = u32Tick;
    return TRUE;
  }
  const U32 now = H_TICK_u32ReadFreeRunningTimerInSystemTicks();
  if (now - s_u32DataTick > 5000) {
    s_bSourceValid = false;
    if (now - s_u32HeartBeatTick > 5000) s_bGatewayConnected = false;
  }
  return TRUE;
}

BOOLEAN NMEA2kSource_bIsSourceValid(void) { return s_bSourceValid ? TRUE : FALSE; }
BOOLEAN NMEA2kSource_bIsNMEA2kGatewayConnected(void) { return s_bGatewayConnected ? TRUE : FALSE; }

U32 NMEA2kSource_u32GetEngineCount(void) {
  L_MUTEX_LockWait(RES_NMEASRC_MGR);
  const U32 n = s_aSources[e_NMEA2kSourceEngine].u32Count;
  L_MUTEX_Unlock(RES_NMEASRC_MGR);
  // The null source is not counted; an emptied list gives 0.
  return n > 0 ? n - 1 : 0;
}

U32 NMEA2kSource_u32GetSourceCount(E_SOURCE_TYPE eType) {
  if (eType >= e_NMEA2kSourceMAX) return 0;
  L_MUTEX_LockWait(RES_NMEASRC_MGR);
  const U32 n = s_aSources[eType].u32Count;
  L_MUTEX_Unlock(RES_NMEASRC_MGR);
  return n;
}

U32 NMEA2kSource_u32GetSourceInfo(E_SOURCE_TYPE eType, U8 u8Instance, char (*pacTexts)[N2K_SOURCE_TEXT],
                                  U32 u32Max) {
  if (eType >= e_NMEA2kSourceMAX || u8Instance < 1 || u8Instance > 2) return 255;
  U32 selected = 255;
  L_MUTEX_LockWait(RES_NMEASRC_MGR);
  const TYPE_LIST& list = s_aSources[eType];
  // Copies each text's 64 bytes, without the terminator, into the first u32Max slots; the result
  // is the last position that has the instance bit.
  for (U32 i = 0; i < list.u32Count; ++i) {
    if (pacTexts != nullptr && i < u32Max) memcpy(pacTexts[i], list.aRecords[i].acInfo, N2K_SOURCE_TEXT);
    if (list.aRecords[i].u8Selected & u8Instance) selected = i;
  }
  L_MUTEX_Unlock(RES_NMEASRC_MGR);
  return selected;
}

U32 NMEA2kSource_u32GetSourceIndex(E_SOURCE_TYPE eType, U8 u8Instance) {
  if (eType >= e_NMEA2kSourceMAX || u8Instance < 1 || u8Instance > 2) return 0;
  L_MUTEX_LockWait(RES_NMEASRC_MGR);
  const TYPE_LIST& list = s_aSources[eType];
  // Unlike GetSourceInfo, no match gives the list's count and bad arguments give 0.
  U32 found = list.u32Count;
  for (U32 i = 0; i < list.u32Count; ++i) {
    if (list.aRecords[i].u8Selected & u8Instance) {
      found = i;
      break;
    }
  }
  L_MUTEX_Unlock(RES_NMEASRC_MGR);
  return found;
}

BOOLEAN NMEA2kSource_bSetSelectedSource(E_SOURCE_TYPE eType, U8 u8Instance, U32 u32Position) {
  // Types up to the satellite type are accepted; position 0 (the null source) may be chosen.
  if (eType >= e_NMEA2kSourceSatellite + 1 || u8Instance < 1 || u8Instance > 2) return FALSE;
  const U32 now = H_TICK_u32ReadFreeRunningTimerInSystemTicks();
  L_MUTEX_LockWait(RES_NMEASRC_MGR);
  TYPE_LIST& list = s_aSources[eType];
  if (u32Position >= list.u32Count) {
    L_MUTEX_Unlock(RES_NMEASRC_MGR);
    return FALSE;
  }
  for (U32 i = 0; i < list.u32Count; ++i) {
    RECORD& r = list.aRecords[i];
    if (i == u32Position) {
      // The instance bit moves to one record only. A newly selected record that was already
      // stamped is stamped now, giving it a fresh grace period before the loss check.
      if (!(r.u8Selected & u8Instance) && r.au32Stamp[u8Instance - 1] != kNever) r.au32Stamp[u8Instance - 1] = now;
      r.u8Selected |= u8Instance;
    } else {
      r.u8Selected &= (U8)~u8Instance;
    }
  }
  L_MUTEX_Unlock(RES_NMEASRC_MGR);
  return TRUE;
}

BOOLEAN NMEA2kSource_bGetCurSelectedSource(DATA_ID dataId, U32* pu32Index) {
  U32 base = 0;
  const U32 instance = NMEA2kSource_u32Instance((U32)dataId, &base);
  const E_SOURCE_TYPE eType = NMEA2kSource_eGetSourceType(base);
  if (eType == e_NMEA2kSourceMAX) return FALSE;
  BOOLEAN found = FALSE;
  L_MUTEX_LockWait(RES_NMEASRC_MGR);
  const TYPE_LIST& list = s_aSources[eType];
  // The list must hold more than the null source (for GPS and satellite, at least one record); the
  // match found may still be position 0.
  const U32 first = eType == e_NMEA2kSourceGPS || eType == e_NMEA2kSourceSatellite ? 0 : 1;
  if (list.u32Count > first) {
    for (U32 i = 0; i < list.u32Count; ++i) {
      if (list.aRecords[i].u8Selected & instance) {
        *pu32Index = i;
        found = TRUE;
        break;
      }
    }
  }
  L_MUTEX_Unlock(RES_NMEASRC_MGR);
  return found;
}

BOOLEAN NMEA2kSource_bIsSourceLost(E_SOURCE_TYPE eType, U8 u8Instance, U32 u32Now) {
  if (eType >= e_NMEA2kSourceMAX || u8Instance < 1 || u8Instance > 2) return FALSE;
  U32 stamp = kNever;
  U32 index = 0;
  bool have = false;
  L_MUTEX_LockWait(RES_NMEASRC_MGR);
  const TYPE_LIST& list = s_aSources[eType];
  for (U32 i = 0; i < list.u32Count; ++i) {
    if (list.aRecords[i].u8Selected & u8Instance) {
      stamp = list.aRecords[i].au32Stamp[u8Instance - 1];
      index = i;
      have = true;
      break;
    }
  }
  L_MUTEX_Unlock(RES_NMEASRC_MGR);
  // Nothing is reported without a selected record, without a real stamp, or when the stamp is not
  // earlier than u32Now.
  if (!have || stamp == 0 || stamp == kNever || (S32)(u32Now - stamp) <= 0) return FALSE;
  const U32 silence = u32Now - stamp;
  std::atomic<bool>& present = s_abPresent[u32PresentSlot(eType, u8Instance)];
  // Heard within 60000 ticks: a source marked absent is marked present again, and its alarm is
  // cleared only if it was heard within the last 10000 ticks. Alarm for instance 1 is
  // DATASOURCE_ALARM_ENGINE plus the type number; for instance 2 it is the engine-2 or tank-2
  // alarm.
  if (silence <= 60000) {
    if (!present) {
      if (silence <= 10000) {
        const ALARM_PRIORITY alarm = u8Instance == 1 ? (ALARM_PRIORITY)((U32)DATASOURCE_ALARM_ENGINE + (U32)eType)
                                     : eType == e_NMEA2kSourceEngine ? DATASOURCE_ALARM_ENGINE2
                                                                      : DATASOURCE_ALARM_TANK2;
        (void)U_ALARM_bClear(alarm);
      }
      present = true;
    }
    return FALSE;
  }
  // A loss is reported once; after that, calls return FALSE until the source comes back.
  if (!present) return FALSE;
  const U32* list2 = u8Instance == 2 ? (eType == e_NMEA2kSourceEngine ? kEngineIds1 : kTankIds1) : kTypeLists[eType];
  if (list2 == nullptr) {
    printf("pDataIDArray is NULL !!!\n");
    return FALSE;
  }
  // The first value of an instance-2 list is read as its data id asks.
  DB_DATA_TYPE value;
  value.u32Val = N2K_INVALID_VALUE;
  // If the fetch fails, value keeps the invalid marker, so the source is treated as lost. Example:
  // stamp 1000 and u32Now 70000 give a silence of 69000, so the first value of its list is
  // checked.
  if (!DataMgr_bGetByKey(N2K_u32ValueKey(list2[0], 1, index), &value, nullptr)) printf("Invalid DataId !!!! \n");
  if (value.u32Val != N2K_INVALID_VALUE) return FALSE;
  present = false;
  return TRUE;
}

void NMEA2kSource_vSelectNMEA2kGPS(const char* pcText, BOOLEAN bSave) {
  char text[N2K_SOURCE_TEXT + 1];
  vBoundedCopy(pcText, text);
  const U32 now = H_TICK_u32ReadFreeRunningTimerInSystemTicks();
  L_MUTEX_LockWait(RES_NMEASRC_MGR);
  TYPE_LIST& list = s_aSources[e_NMEA2kSourceGPS];
  U32 target = list.u32Count;
  // No break, so among equal texts the last position is chosen; only the instance 1 bit is moved.
  for (U32 i = 0; i < list.u32Count; ++i)
    if (memcmp(list.aRecords[i].acInfo, text, N2K_SOURCE_TEXT) == 0) target = i;
  if (target == list.u32Count) {
    L_MUTEX_Unlock(RES_NMEASRC_MGR);
    printf("Didn't find NMEA2k GPS!\n");
    return;
  }
  for (U32 i = 0; i < list.u32Count; ++i) {
    RECORD& r = list.aRecords[i];
    if (i == target) {
      if (!(r.u8Selected & 1) && r.au32Stamp[0] != kNever) r.au32Stamp[0] = now;
      r.u8Selected |= 1;
    } else {
      r.u8Selected &= (U8)~1u;
    }
  }
  if (bSave) {
    memcpy(s_acSelectedGPS, text, sizeof s_acSelectedGPS);
    // With bSave, the text becomes the chosen GPS that bIsSelectedNMEA2kGPS compares against.
    s_bGPSChosen = s_acSelectedGPS[0] != '\0';
  }
  L_MUTEX_Unlock(RES_NMEASRC_MGR);
}

BOOLEAN NMEA2kSource_bIsSelectedNMEA2kGPS(DATA_ID dataId, const char* pcText) {
  if (NMEA2kSource_eGetSourceType((U32)dataId) != e_NMEA2kSourceGPS) return FALSE;
  char text[N2K_SOURCE_TEXT + 1];
  vBoundedCopy(pcText, text);
  L_MUTEX_LockWait(RES_NMEASRC_MGR);
  // Compares with the saved chosen text, not with the selection bits of the GPS list.
  const bool same = s_bGPSChosen && memcmp(s_acSelectedGPS, text, N2K_SOURCE_TEXT) == 0;
  L_MUTEX_Unlock(RES_NMEASRC_MGR);
  return same ? TRUE : FALSE;
}

BOOLEAN NMEA2kSource_bGPSAvailable(void) { return s_bGPSChosen ? TRUE : FALSE; }
