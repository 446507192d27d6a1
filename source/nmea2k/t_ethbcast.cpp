/*
 * Feeds NMEA 2000 values into the source registry, either from UDP datagrams on N2K_UDP_PORT or
 * from a built-in simulator, chosen once by the CCST state in T_ETHBCAST_vTask. Accepted datagrams
 * first go to the gateway check, and everything else is stored under its source text through
 * NMEA2kSource_bSaveSource and NMEA2kSource_bUpdateData. A table of discovered GPS units, guarded
 * by s_gpsLock, ages units out, picks the one to follow, and keeps its position in atomics for
 * T_ETHBCAST_bFetctNMEA2kPosition. The simulator replays kRows as values bouncing between bounds
 * on every tick.
 */
#include "source/nmea2k/t_ethbcast.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "source/core/t_gmsg.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/netif/netif.h"
#include "source/nmea2k/datamgr.h"
#include "source/nmea2k/n2k_packet.h"
#include "source/nmea2k/nmea2k_upcalls.h"
#include "source/nmea2k/nmea2ksource.h"
#include "source/nmea2k/u_nmea_adaptor.h"

namespace {

// One discovered GPS. Its name is compared over all N2K_PACKET_TEXT bytes and u32LastUpdate is in
// free-running system ticks.
struct GPS_INFOMATION {
  char name[N2K_PACKET_TEXT];
  U32 u32serial;
  U8 u8slot;
  U32 u32LastUpdate;
  bool bAvail;
};

// The GPS table; the network task, the intake and the NMEA task reach it.
std::mutex s_gpsLock;
// Only the first s_u8GPSNum entries are live.
GPS_INFOMATION s_GPSinfo[N2K_MAX_GPS];
U8 s_u8GPSNum = 0;
// Index into s_GPSinfo, or N2K_NO_GPS. The name copy below lets bFollowedGpsIs match datagrams by
// source text.
U8 s_u8SelectedGPS = N2K_NO_GPS;
char s_pSelectedGPSName[N2K_PACKET_TEXT];

// The followed GPS's position. West of Greenwich, as the simulated GPS.
constexpr double kStartLat = 26.3041;
constexpr double kStartLon = -78.47445;
// Written by the intake or the simulator and read by the position fetch without taking s_gpsLock,
// hence atomic.
std::atomic<double> s_dLat{kStartLat};
std::atomic<double> s_dLon{kStartLon};

// One counter per N2K_CHECK value, indexed directly by the check result.
std::atomic<U32> s_au32Drops[6];
// Set once from the environment by T_ETHBCAST_vTask.
bool s_bTrace = false;

// Wraps around, so callers compare ticks only by unsigned differences.
U32 u32Now() { return H_TICK_u32ReadFreeRunningTimerInSystemTicks(); }

const char* pcReason(N2K_CHECK e) {
  switch (e) {
    case N2K_BAD_FRAME: return "length or tags";
    case N2K_SHORT: return "shorter than an item";
    case N2K_BAD_CRC: return "CRC";
    case N2K_OTHER_FORM: return "version or length field";
    case N2K_BAD_DATA_ID: return "data id";
    default: return "accepted";
  }
}

void vTraceDrop(N2K_CHECK e, size_t length) {
  const U32 n = ++s_au32Drops[e];
  // The first of each kind, then every hundredth: a flood stays readable.
  if (n == 1 || n % 100 == 0)
    log_me("ETHBCAST: datagram of %u bytes dropped (%s), %u so far", (unsigned)length, pcReason(e), (unsigned)n);
}

// Compares the full fixed width rather than up to a terminator, so trailing bytes must match too.
// T_ETHBCAST_vAddGPSinfo zero-fills them.
bool bSameName(const char* a, const char* b) { return memcmp(a, b, N2K_PACKET_TEXT) == 0; }

bool bFollowedGpsIs(const char* pcText) {
  std::lock_guard<std::mutex> lock(s_gpsLock);
  // False whenever no unit is followed, because N2K_NO_GPS is not below the count.
  return s_u8SelectedGPS < s_u8GPSNum && bSameName(s_pSelectedGPSName, pcText);
}

// Both the source registry's GPS choice for DI_POSITION_1 and the adaptor's NMEA 2000 GPS setting
// must hold.
bool bSgppCondition(const char* pcName) {
  return NMEA2kSource_bIsSelectedNMEA2kGPS(DI_POSITION_1, pcName) && U_NMEA_Adaptor_bNMEA2kGPSSelected();
}

// Presence of the discovered GPS units, on a position datagram.
void vUpdatePresence(const char* pcText) {
  // Changes are collected under the lock and acted on after it is released. T_ETHBCAST_vSwtichGPS
  // takes the same non-recursive mutex, so calling it with the lock held would deadlock.
  struct CHANGE {
    char name[N2K_PACKET_TEXT];
    U8 slot;
    bool connected;
  };
  // Each unit can appear at most once in each of the two loops, which bounds the array at twice
  // the table size.
  CHANGE changes[N2K_MAX_GPS * 2];
  U32 n = 0;
  const U32 now = u32Now();
  {
    std::lock_guard<std::mutex> lock(s_gpsLock);
    for (U32 i = 0; i < s_u8GPSNum; ++i) {
      GPS_INFOMATION& g = s_GPSinfo[i];
      if (!bSameName(g.name, pcText)) continue;
      // Every table entry with the sender's name is refreshed, and only those that were
      // unavailable produce a connect change.
      g.u32LastUpdate = now;
      if (!g.bAvail) {
        g.bAvail = true;
        memcpy(changes[n].name, g.name, N2K_PACKET_TEXT);
        changes[n].slot = g.u8slot;
        changes[n++].connected = true;
      }
    }
    for (U32 i = 0; i < s_u8GPSNum; ++i) {
      GPS_INFOMATION& g = s_GPSinfo[i];
      // The unsigned difference survives wraparound; last 0xFFFFFF00 and now 100 give 356. Units
      // silent for more than 5000 ticks are marked lost. Entries refreshed just above have a
      // difference of 0 and stay available.
      if (!g.bAvail || now - g.u32LastUpdate <= 5000) continue;
      g.bAvail = false;
      memcpy(changes[n].name, g.name, N2K_PACKET_TEXT);
      changes[n].slot = g.u8slot;
      changes[n++].connected = false;
    }
  }
  for (U32 i = 0; i < n; ++i) {
    // The slot's connect or loss is reported first, then SGPP is set to 10 or 13 when it is the
    // selected GPS, and the followed unit is re-chosen after each change.
    T_ETHERNET_vHandleNMEA2kNetSourceStatus(changes[i].connected ? TRUE : FALSE, changes[i].slot);
    if (bSgppCondition(changes[i].name))
      (void)H_DATABASE_bUpdateValueU32(FCID("SGPP"), changes[i].connected ? 10 : 13, P_NORMAL);
    T_ETHBCAST_vSwtichGPS();
  }
}

// When tracing, also shows id+1, but only if the registry maps id+1 to instance 2 of this id.
// Values equal to N2K_INVALID_VALUE are not printed.
void vTraceStore(U32 id, U32 index, U8 instances) {
  if (!s_bTrace) return;
  log_me("NMEA2K: stored id %u source %u instances %u", (unsigned)id, (unsigned)index, (unsigned)instances);
  // What the views read for the id, and for its second instance.
  for (U32 asked : {id, id + 1}) {
    U32 base = 0;
    const U32 instance = NMEA2kSource_u32Instance(asked, &base);
    if (asked != id && (instance != 2 || base != id)) continue;
    DB_DATA_TYPE v;
    const BOOLEAN have = DataMgr_bGetData(asked, &v, nullptr);
    if (have && v.u32Val != N2K_INVALID_VALUE)
      log_me("NMEA2K: shows id %u value %.4f raw %u", (unsigned)asked, (double)v.fVal, (unsigned)v.u32Val);
  }
}

// The source must be registered first to get its table index and instance count. A refused source
// drops the value.
void vStore(U32 id, U8 dataType, U32 value, const char* text) {
  U32 index = 0xFFFFFFFFu;
  U8 instances = 0;
  if (!NMEA2kSource_bSaveSource((DATA_ID)id, text, &index, &instances)) return;
  (void)NMEA2kSource_bUpdateData(index, instances, (DATA_ID)id, dataType, value);
  vTraceStore(id, index, instances);
}

// ------------------------------------------------------------ simulator
struct SIM_ROW {
  DATA_ID dataid;
  float step, start, end;
  DATA_TYPE datatype;
  // The model, instance and serial form the row's source text, so rows differing only in instance
  // or serial become distinct sources.
  const char* model;  // null: the source-less "Simulation Data"
  U32 instance;
  const char* serial;
  U16 interval;
};

// Serial texts appended to the simulated source texts.
constexpr const char* S0 = "1011020060";
constexpr const char* S6 = "1011020066";
constexpr const char* S7 = "1011020067";
constexpr DATA_TYPE F = D_FLOAT;
constexpr DATA_TYPE U = D_UNSIGNED32;

// The first and last rows are sentinels that the tick loop never stores: row 0 has step 0 and the
// last row is excluded by the loop bound.
const SIM_ROW kRows[] = {
    {DI_NULL, 0, 0, 0, F, nullptr, 0, nullptr, 10},
    {DI_SPEED_THROUGH_WATER, 1, 10, 30, F, "SPD2000", 0, S0, 10},
    {DI_SPEED_OVER_GROUND_AVERAGE, 0, 0, 0, F, "SPD2000", 0, S0, 10},
    {DI_SPEED_OVER_GROUND_MAX, 0, 0, 0, F, "SPD2000", 0, S0, 10},
    {DI_SPEED_THROUGH_WATER_AVERAGE, 0, 0, 0, F, "SPD2000", 0, S0, 10},
    {DI_SPEED_THROUGH_WATER_MAX, 0, 0, 0, F, "SPD2000", 0, S0, 10},
    {DI_SPEED_MADE_GOOD, 1, 5, 15, F, "SPD2000", 0, S0, 10},
    {DI_DEPTH, 1, 0, 30, F, "DEP2000", 0, S0, 10},
    {DI_DEPTH2, 1, 5, 25, F, "DEP2000", 0, S0, 10},
    {DI_DEPTH1_MIN, 0, 0, 0, F, "DEP2000", 0, S0, 10},
    {DI_DEPTH1_MAX, 0, 0, 0, F, "DEP2000", 0, S0, 10},
    {DI_DEPTH_BELOW_TRANSDUCER, 1, 2, 28, F, "DEP2000", 0, S0, 10},
    {DI_ENGINE0_RPM, 10, 0, 3000, F, "ENG2000", 0, S7, 10},
    {DI_ENGINE0_RPM, 5, 3001, 4000, F, "ENG2000", 1, S7, 10},
    {DI_ENGINE0_RPM, 10, 500, 2500, F, "ENG2000", 0, S0, 10},
    {DI_ENGINE0_RPM, 5, 1000, 2000, F, "ENG2000", 1, S0, 10},
    {DI_ENGINE0_OIL_PRESSURE, 1, 60, 65, U, "ENG2000", 0, S7, 10},
    {DI_ENGINE0_OIL_PRESSURE, 1, 55, 62, U, "ENG2000", 1, S7, 10},
    {DI_ENGINE0_OIL_PRESSURE, 1, 40, 50, U, "ENG2000", 0, S0, 10},
    {DI_ENGINE0_OIL_PRESSURE, 1, 45, 52, U, "ENG2000", 1, S0, 10},
    {DI_ENGINE0_OIL_TEMPERATURE, 1, 80, 110, F, "ENG2000", 0, S7, 10},
    {DI_ENGINE0_OIL_TEMPERATURE, 1, 85, 115, F, "ENG2000", 1, S7, 10},
    {DI_ENGINE0_OIL_TEMPERATURE, 1, 90, 120, F, "ENG2000", 0, S0, 10},
    {DI_ENGINE0_OIL_TEMPERATURE, 1, 95, 125, F, "ENG2000", 1, S0, 10},
    {DI_ENGINE0_TEMPERATURE, 1, 70, 95, F, "ENG2000", 0, S7, 10},
    {DI_ENGINE0_TEMPERATURE, 1, 72, 97, F, "ENG2000", 1, S7, 10},
    {DI_ENGINE0_TEMPERATURE, 1, 74, 99, F, "ENG2000", 0, S0, 10},
    {DI_ENGINE0_TEMPERATURE, 1, 76, 101, F, "ENG2000", 1, S0, 10},
    {DI_ENGINE_HOURS, 1, 223, 999, U, "ENG2000", 0, S7, 600},
    {DI_COOLANT_TEMPERATURE, 1, 60, 90, F, "ENG2000", 0, S7, 10},
    {DI_COOLANT_PRESSURE, 1, 90, 110, F, "ENG2000", 0, S7, 10},
    {DI_BOOST_PRESSURE, 1, 20, 60, F, "ENG2000", 0, S7, 10},
    {DI_TRANSMISSION_GEAR, 0, 0, 0, U, "ENG2000", 0, S7, 10},
    {DI_TRANSMISSION_OIL_PRESSURE, 1, 100, 120, F, "ENG2000", 0, S7, 10},
    {DI_TRANSMISSION_OIL_TEMPERATURE, 1, 50, 70, F, "ENG2000", 0, S7, 10},
    {DI_ENGINE_TRIM_ANGLE, 0.05f, 0, 1, F, "ENG2000", 0, S7, 10},
    {DI_ENGINE_LOAD_PERCENT, 0.05f, 0.2f, 0.9f, F, "ENG2000", 0, S7, 10},
    {DI_VOLTAGE_AT_THE_ENGINE, 0.1f, 12, 14.4f, F, "ENG2000", 0, S7, 10},
    {DI_TANK_FUEL0_LEVEL, 0.05f, 0, 0.25f, F, "TAN2000", 0, S6, 10},
    {DI_TANK_FUEL0_LEVEL, 0.05f, 0.3f, 0.6f, F, "TAN2000", 1, S6, 10},
    {DI_TANK_FUEL0_LEVEL, 0.05f, 0.5f, 0.9f, F, "TAN3000", 0, S6, 10},
    {DI_TANK_FUEL0_LEVEL, 0.05f, 0.1f, 0.4f, F, "TAN3000", 1, S6, 10},
    {DI_OIL_TANK_LEVEL, 0.05f, 0.4f, 0.8f, F, "TAN2000", 0, S6, 10},
    {DI_OIL_TANK_LEVEL, 0.05f, 0.2f, 0.6f, F, "TAN3000", 0, S6, 10},
    {DI_TOTAL_FUEL_LEVEL, 0.05f, 0.3f, 0.7f, F, "TAN2000", 0, S6, 10},
    {DI_TOTAL_FUEL_CAPACITY, 0, 0, 0, F, "TAN2000", 0, S6, 10},
    {DI_FUEL_ECONOMY_MPG, 0.1f, 1, 3, F, "TAN2000", 0, S6, 10},
    {DI_FUEL_PRESSURE, 1, 30, 40, F, "TAN2000", 0, S6, 10},
    {DI_FUEL_RATE_GAL_PER_HR, 1, 20, 60, F, "ENG2000", 0, S7, 10},
    {DI_TRIP_FUEL_USED, 1, 0, 500, F, "TAN2000", 0, S6, 10},
    {DI_DISTANCE_TO_EMPTY, 1, 10, 100, F, "TAN2000", 0, S6, 10},
    {DI_TIME_TO_EMPTY, 60, 600, 7200, U, "TAN2000", 0, S6, 10},
    {DI_HEADING_TRUE, 1, 269, 264, F, "VES2000", 0, S0, 10},
    {DI_HEADING_MAGNETIC, 1, 260, 270, F, "VES2000", 0, S0, 10},
    {DI_TRIM_TABS_POSITION, 0.05f, 0, 1, F, "VES2000", 0, S0, 10},
    {DI_RATE_OF_TURN, 1, -10, 10, F, "VES2000", 0, S0, 10},
    {DI_PITCH, 1, 5, -5, F, "VES2000", 0, S0, 10},
    {DI_ROLL, 1, -5, 5, F, "VES2000", 0, S0, 10},
    {DI_TIMER, 0, 0, 0, U, "GPS2000", 0, S0, 10},
    {DI_CURRENT_LOCAL_TIME, 1, 14400, 79800, U, "GPS2000", 0, S0, 10},
    {DI_CURRENT_LOCAL_DATE, 1, 1293580800.0f, 1327135232.0f, U, "GPS2000", 0, S0, 10},
    {DI_UTC_TIME, 1, 14400, 79800, U, "GPS2000", 0, S0, 10},
    {DI_TRIP_ELAPSED_TIME, 1, 0, 86400, U, "GPS2000", 0, S0, 10},
    {DI_GPS_ODOMETER_LOG, 0, 0, 0, F, "GPS2000", 0, S0, 10},
    {DI_ALTITUDE, 1, 0, 20, F, "GPS2000", 0, S0, 10},
    {DI_COURSE_OVER_GROUND_MAGNETIC, 1, 80, 100, F, "GPS2000", 0, S0, 10},
    {DI_POSITION_1, 1, 26.30124f, 78.47445f, D_POSITION_LAT, "GPS2000", 0, S0, 10},
    {DI_COURSE_OVER_GROUND_TRUE, 1, 85, 105, F, "GPS2000", 0, S0, 10},
    {DI_SPEED_OVER_GROUND_GPS_SPEED, 1, 10, 30, F, "GPS2000", 0, S0, 10},
    {DI_SEA_TEMPERATURE, 0.5f, 15, 25, F, "ENV2000", 0, S0, 10},
    {DI_AIR_TEMPERATURE_OUTSIDE, 0.5f, 20, 30, F, "ENV2000", 0, S0, 10},
    {DI_WIND_CHILL_TRUE, 0.5f, 15, 25, F, "ENV2000", 0, S0, 10},
    {DI_HEAT_INDEX, 0.5f, 25, 35, F, "ENV2000", 0, S0, 10},
    {DI_BAROMETRIC_PRESSURE, 1, 990, 1000, F, "ENV2000", 0, S0, 10},
    {DI_DEW_POINT, 0.5f, 10, 18, F, "ENV2000", 0, S0, 10},
    {DI_HUMIDITY_OUTSIDE, 0.01f, 0.65f, 0.75f, F, "ENV2000", 0, S0, 10},
    {DI_APPARENT_WIND_SPEED, 1, 5, 30, F, "WIN2000", 0, S0, 10},
    {DI_APPARENT_WIND_ANGLE, 5, 0, 360, F, "WIN2000", 0, S0, 10},
    {DI_TRUE_WIND_SPEED, 1, 5, 25, F, "WIN2000", 0, S0, 10},
    {DI_TRUE_WIND_ANGLE, 5, 0, 360, F, "WIN2000", 0, S0, 10},
    {DI_CLOSE_HAULED_WIND, 1, 30, 45, F, "WIN2000", 0, S0, 10},
    {DI_GROUND_WIND_DIRECTION, 5, 0, 360, F, "WIN2000", 0, S0, 10},
    {DI_BEAUFORT_SCALE, 0, 0, 0, U, "WIN2000", 0, S0, 10},
    {DI_CARDINAL_WIND_DIRECTION, 0, 0, 0, U, "WIN2000", 0, S0, 10},
    {DI_MINIMUM_APPARENT_WIND_ANGLE, 0, 0, 0, F, "WIN2000", 0, S0, 10},
    {DI_MAXIMUM_APPARENT_WIND_ANGLE, 0, 0, 0, F, "WIN2000", 0, S0, 10},
    {DI_MINIMUM_APPARENT_WIND_SPEED, 0, 0, 0, F, "WIN2000", 0, S0, 10},
    {DI_MAXIMUM_APPARENT_WIND_SPEED, 0, 0, 0, F, "WIN2000", 0, S0, 10},
    {DI_MINIMUM_TRUE_WIND_SPEED, 0, 0, 0, F, "WIN2000", 0, S0, 10},
    {DI_MAXIMUM_TRUE_WIND_SPEED, 0, 0, 0, F, "WIN2000", 0, S0, 10},
    {DI_OPPOSITE_TACK_HEADING, 1, 180, 200, F, "WIN2000", 0, S0, 10},
    {DI_VELOCITY_MADE_GOOD_WIND, 0.5f, 2, 8, F, "WIN2000", 0, S0, 10},
    {DI_CURSOR, 0, 0, 0, U, nullptr, 0, nullptr, 10},
    {DI_DSC, 0, 0, 0, U, nullptr, 0, nullptr, 10},
    {DI_CHECK_ENGINE, 1, 0, 1, U, "ENG2000", 0, S7, 300},
    {DI_CHECK_ENGINE, 1, 0, 1, U, "ENG2000", 0, S0, 300},
    {DI_ENGINE_OVER_TEMPERATORE, 1, 0, 1, U, "ENG2000", 1, S7, 400},
    {DI_ENGINE_LOW_OIL_PRESSURE, 1, 0, 1, U, "ENG2000", 0, S0, 500},
    {DI_ENGINE_LOW_OIL_LEVEL, 1, 0, 1, U, "ENG2000", 1, S0, 550},
    {DI_ENGINE_LOW_FUEL_PRESSURE, 1, 0, 1, U, "ENG2000", 0, S7, 600},
    {DI_ENGIEN_LOW_SYSTEM_VOLTAGE, 1, 0, 1, U, "ENG2000", 1, S7, 700},
    {DI_ENGIEN_LOW_COOLANT_LEVEL, 1, 0, 1, U, "ENG2000", 0, S0, 650},
    {DI_ENGINE_WATER_FLOW, 1, 0, 1, U, "ENG2000", 1, S0, 750},
    {DI_ENGINE_CHARGE_INDICATOR, 1, 0, 1, U, "ENG2000", 0, S7, 800},
    {DI_MAX, 0, 0, 0, U, nullptr, 0, nullptr, 10},
};
constexpr U32 kSimRows = sizeof kRows / sizeof kRows[0];
static_assert(kSimRows == 105, "the simulator plays 105 rows");

// Running value and direction of one row. text has one extra byte so the snprintf result is always
// terminated.
struct SIM_STATE {
  float value, min, max;
  int direction;
  char text[N2K_PACKET_TEXT + 1];
};
SIM_STATE s_sim[kSimRows];
// s_bSimFilled defers setup to the first tick. s_bSimGpsSelected makes the GPS selection happen
// once. sim_counter counts ticks.
bool s_bSimFilled = false;
bool s_bSimGpsSelected = false;
U32 sim_counter = 0;

// Row 0 is skipped here and in the tick because its step is 0. min and max are ordered, so heading
// start 269 and end 264 give min 264 and max 269.
void vSimFill() {
  for (U32 n = 1; n < kSimRows; ++n) {
    const SIM_ROW& r = kRows[n];
    SIM_STATE& s = s_sim[n];
    s.value = r.start;
    s.direction = 1;
    s.min = r.start < r.end ? r.start : r.end;
    s.max = r.start < r.end ? r.end : r.start;
    if (r.model != nullptr)
      snprintf(s.text, sizeof s.text, "SIMUDATA\nVQZ,%s,Instance %u\n%s", r.model, (unsigned)r.instance, r.serial);
    else
      snprintf(s.text, sizeof s.text, "SIMUDATA\nSimulation Data");
  }
  // The simulated GPS restarts at its own starting point. The tick reads these atomics rather than
  // the DI_POSITION_1 row's value.
  s_dLat = 26.30124;
  s_dLon = -78.47445;
  s_bSimFilled = true;
}

// Reinterprets the 32 bits without converting them; memcpy keeps this defined behaviour.
float fAsFloat(U32 bits) {
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}
U32 u32Bits(float f) {
  U32 bits;
  memcpy(&bits, &f, sizeof bits);
  return bits;
}

// ------------------------------------------------------------ network intake
int nOpenSocket() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return -1;
  const int on = 1;
  (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  U32 local = 0;
  // Bound on the unit's own address: units that share a machine each hear
  // their own gateway.
  if (!GMSG_bUnitAddress(&local)) local = htonl(INADDR_ANY);
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_port = htons(N2K_UDP_PORT);
  sa.sin_addr.s_addr = local;
  if (bind(fd, (const sockaddr*)&sa, sizeof sa) != 0) log_me("ETHBCAST: bind to port %u failed", (unsigned)N2K_UDP_PORT);
  return fd;
}

// Waits for an interface address, then opens the socket and reads until poll or recv fails. It
// then closes the socket, pauses and starts over from the address wait. A socket that failed to
// open takes the same path at once.
void vRunNetwork() {
  for (;;) {
    while (!T_ETHERNET_bIsAddressReady()) L_CLOCK_Sleep(500);
    L_CLOCK_Sleep(500);
    const int fd = nOpenSocket();
    U8 buffer[N2K_MAX_DATAGRAM];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      const int ready = fd >= 0 ? poll(&p, 1, 1000) : -1;
      // A one-second poll timeout just polls again.
      if (ready == 0) continue;
      // A longer datagram is cut to the buffer size. A zero-length one still reaches the handler,
      // which rejects it through the check.
      const ssize_t got = ready > 0 ? recv(fd, buffer, sizeof buffer, 0) : -1;
      if (got < 0) {
        log_me("wrong packet got:%d\r\n", (int)got);
        break;
      }
      (void)T_ETHBCAST_bHandleDatagram(buffer, (size_t)got);
    }
    if (fd >= 0) close(fd);
    L_CLOCK_Sleep(500);
  }
}

// Without a timer it falls back to sleeping between ticks. It never returns.
void vRunSimulator() {
  TIMER_INFO* timer = L_TIMER_Allocate();
  if (timer != nullptr) (void)L_TIMER_Start(timer, 100, 100, SEMA_SIMULATION_TIMER);
  for (;;) {
    if (timer != nullptr)
      (void)L_SEMA_Wait(SEMA_SIMULATION_TIMER);
    else
      L_CLOCK_Sleep(100);
    T_ETHBCAST_vSimulatorTick();
  }
}

}  // namespace

// A row advances only on ticks divisible by its interval. Past a bound it is clamped and turns
// back: heading at 269 moving up gives 270, which is clamped to 269 with direction -1. Rows with
// step 0 and the last row are skipped.
void T_ETHBCAST_vSimulatorTick(void) {
  if (!s_bSimFilled) vSimFill();
  ++sim_counter;
  for (U32 n = 0; n + 1 < kSimRows; ++n) {
    const SIM_ROW& r = kRows[n];
    SIM_STATE& s = s_sim[n];
    if (r.step == 0) continue;
    if (sim_counter % r.interval == 0) {
      s.value += r.step * (float)s.direction;
      if (s.value > s.max) {
        s.value = s.max;
        s.direction = -1;
      } else if (s.value < s.min) {
        s.value = s.min;
        s.direction = 1;
      }
    }
    // Unsigned rows send the truncated integer value and other rows send the float's bits. The
    // position row sends the latitude atomic instead of its own value.
    U32 bits = r.datatype == D_UNSIGNED32 ? (U32)s.value : u32Bits(s.value);
    if (r.dataid == DI_POSITION_1) bits = u32Bits((float)s_dLat.load());
    U32 index = 0xFFFFFFFFu;
    U8 instances = 0;
    if (!NMEA2kSource_bSaveSource(r.dataid, s.text, &index, &instances)) continue;
    // The first stored GPS speed selects this simulated source as the GPS. The source is then
    // saved again so index and instances reflect the registry after the selection.
    if (r.dataid == DI_SPEED_OVER_GROUND_GPS_SPEED && !s_bSimGpsSelected) {
      s_bSimGpsSelected = true;
      NMEA2kSource_vSelectNMEA2kGPS(s.text, FALSE);
      (void)NMEA2kSource_bSaveSource(r.dataid, s.text, &index, &instances);
    }
    (void)NMEA2kSource_bUpdateData(index, instances, r.dataid, r.datatype, bits);
    // Data present, as for the gateway's values: otherwise the presence
    // flag set by the registry ages out on the view tick and comes back
    // with the next value, and the views flicker in and out of the round.
    (void)NMEA2kSource_bDataRefresh(u32Now() | 1u);
    vTraceStore(r.dataid, index, instances);
    // The simulated GPS reports its longitude beside its latitude.
    if (r.dataid == DI_POSITION_1) {
      (void)NMEA2kSource_bSaveSource(DI_POSITION_2, s.text, &index, &instances);
      (void)NMEA2kSource_bUpdateData(index, instances, DI_POSITION_2, D_POSITION_LAT,
                                     u32Bits((float)s_dLon.load()));
    }
  }
}

// A null buffer counts as a bad frame. Any rejected datagram is counted and returns FALSE.
BOOLEAN T_ETHBCAST_bHandleDatagram(const U8* pu8Data, size_t length) {
  N2K_ITEM item;
  const N2K_CHECK check = pu8Data != nullptr ? N2K_eCheck(pu8Data, length, &item) : N2K_BAD_FRAME;
  if (check != N2K_ACCEPTED) {
    vTraceDrop(check, length);
    return FALSE;
  }
  // Messages the gateway check consumes are reported as handled without being stored.
  if (NMEA2kSource_bCheckNMEA2KGateway((DATA_ID)item.u32DataId, item.u32Value, item.acSourceInfo)) return TRUE;
  if (item.u32DataId == (U32)DI_MAX || item.u32DataId == (U32)DI_NULL) {
    // Id 333 that is no heartbeat, and id 0, index no per-value table.
    vTraceDrop(N2K_BAD_DATA_ID, length);
    return FALSE;
  }
  vStore(item.u32DataId, item.u8DataType, item.u32Value, item.acSourceInfo);
  // Only the followed GPS updates the shared position and goes through the NMEA adaptor. Other
  // units' positions are stored but not followed.
  if (bFollowedGpsIs(item.acSourceInfo)) {
    if (item.u32DataId == DI_POSITION_1) s_dLat = (double)fAsFloat(item.u32Value);
    if (item.u32DataId == DI_POSITION_2) s_dLon = (double)fAsFloat(item.u32Value);
    DB_DATA_TYPE value;
    value.u32Val = item.u32Value;
    U_NMEA_Adaptor_vDataAdapt(FALSE, item.u32DataId, 0, &value);
  }
  (void)NMEA2kSource_bDataRefresh(u32Now() | 1u);
  // Presence ageing runs only when a position arrives, so units are marked lost only while some
  // unit still sends positions.
  if (item.u32DataId == DI_POSITION_1) vUpdatePresence(item.acSourceInfo);
  return TRUE;
}

// Appends without checking for duplicates. A new unit starts available with the current tick. A
// name of full width is stored without a terminator, and a null name stays all zeros.
void T_ETHBCAST_vAddGPSinfo(const char* pcName, U32 u32Serial, U8 u8Slot) {
  std::lock_guard<std::mutex> lock(s_gpsLock);
  if (s_u8GPSNum >= N2K_MAX_GPS) {
    log_me("ETHBCAST: GPS table full (%u), serial %u not added", (unsigned)N2K_MAX_GPS, (unsigned)u32Serial);
    return;
  }
  GPS_INFOMATION& g = s_GPSinfo[s_u8GPSNum++];
  memset(g.name, 0, sizeof g.name);
  if (pcName != nullptr) memcpy(g.name, pcName, strnlen(pcName, sizeof g.name));
  g.u32serial = u32Serial;
  g.u8slot = u8Slot;
  g.bAvail = true;
  g.u32LastUpdate = u32Now();
}

// Works on a copy so the selection calls run without the lock. The first available unit passing
// bSgppCondition wins. Otherwise the available unit with the highest serial wins, and ties keep
// the earlier one: serials 500, 900 and 700 pick index 1.
void T_ETHBCAST_vSwtichGPS(void) {
  GPS_INFOMATION table[N2K_MAX_GPS];
  U8 count = 0, followed = N2K_NO_GPS;
  {
    std::lock_guard<std::mutex> lock(s_gpsLock);
    count = s_u8GPSNum;
    followed = s_u8SelectedGPS;
    memcpy(table, s_GPSinfo, sizeof table);
  }
  if (count == 0) return;
  U8 candidate = N2K_NO_GPS;
  for (U8 i = 0; i < count; ++i) {
    if (!table[i].bAvail) continue;
    if (bSgppCondition(table[i].name)) {
      candidate = i;
      break;
    }
    if (candidate == N2K_NO_GPS || table[i].u32serial > table[candidate].u32serial) candidate = i;
  }
  // Re-selecting the unit already followed does nothing, and so does a table with no available
  // unit.
  if (candidate == N2K_NO_GPS || candidate == followed) return;
  {
    std::lock_guard<std::mutex> lock(s_gpsLock);
    s_u8SelectedGPS = candidate;
    memcpy(s_pSelectedGPSName, table[candidate].name, N2K_PACKET_TEXT);
  }
  // The extra zero byte terminates the copy for NMEA2kSource_vSelectNMEA2kGPS.
  char name[N2K_PACKET_TEXT + 1] = {};
  memcpy(name, table[candidate].name, N2K_PACKET_TEXT);
  NMEA2kSource_vSelectNMEA2kGPS(name, FALSE);
}

// Old entries are not erased; a count of 0 makes them unreachable, and later additions overwrite
// them.
void T_ETHBCAST_vRestoreDefault(void) {
  std::lock_guard<std::mutex> lock(s_gpsLock);
  s_u8GPSNum = 0;
  s_u8SelectedGPS = N2K_NO_GPS;
  memset(s_pSelectedGPSName, 0, sizeof s_pSelectedGPSName);
}

U8 T_ETHBCAST_u8FollowedGPS(void) {
  std::lock_guard<std::mutex> lock(s_gpsLock);
  return s_u8SelectedGPS;
}

U8 T_ETHBCAST_u8GPSCount(void) {
  std::lock_guard<std::mutex> lock(s_gpsLock);
  return s_u8GPSNum;
}

// Before any followed GPS reports, the values are the start constants or the simulator's start.
BOOLEAN T_ETHBCAST_bFetctNMEA2kPosition(double* pdLat, double* pdLon) {
  if (!NMEA2kSource_bGPSAvailable() || pdLat == nullptr || pdLon == nullptr) return FALSE;
  *pdLat = s_dLat;
  *pdLon = s_dLon;
  return TRUE;
}

// Tracing is on only when the variable is exactly "1". The task polls CCST until one of the four
// run states appears.
void T_ETHBCAST_vTask(void) {
  const char* trace = getenv("TESSIX_TRACE_NMEA2K");
  s_bTrace = trace != nullptr && strcmp(trace, "1") == 0;
  S32 state = 0;
  for (;;) {
    if (H_DATABASE_bFetchS32(FCID("CCST"), &state) &&
        (state == STATE_NORMAL_RUN || state == STATE_UPDATING_CODE || state == STATE_SIMULATION ||
         state == STATE_POINT_OF_SALE))
      break;
    L_CLOCK_Sleep(500);
  }
  // vRunSimulator never returns, so the lines below run only for the normal and code-update
  // states.
  if (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) {
    (void)H_DATABASE_bUpdateValueBoolean(FCID("CSIM"), TRUE, P_NORMAL);
    log_me("ETHBCAST: NMEA 2000 data simulator");
    vRunSimulator();
  }
  (void)H_DATABASE_bUpdateValueBoolean(FCID("CSIM"), FALSE, P_NORMAL);
  log_me("ETHBCAST: NMEA 2000 intake on port %u", (unsigned)N2K_UDP_PORT);
  vRunNetwork();
}
