// Real receivers' captures (the shared peers' gpsd folder: each log with a
// second decoder's report of it, one JSON report after the sentence that
// completed it) fed byte by byte through the receive path of port 0. Each
// time the other decoder reports a fix or a sky view, what the unit holds
// is compared with it field by field: position (within 0.4 m), fix state,
// satellites seen and used, altitude, speed, course and time. Where this
// unit reads a sentence otherwise by design, the table names the field and
// why; every other field must agree at every report.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/serial/t_nmea.h"
#include "tests/support/db_test_env.h"
#include "tests/support/gpsd_captures.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

const std::string kFolder = capturetest::Folder();

enum Field { POSITION, FIX, SEEN, USED, ALTITUDE, SPEED, COURSE, TIME, FIELDS };
const char* const kFieldNames[FIELDS] = {"position", "fix", "seen", "used", "altitude", "speed", "course", "time"};

// The readings of this unit that differ from the other decoder by design.
struct Difference {
  Field field;
  const char* why;
};
struct Capture {
  const char* log;
  std::vector<Difference> differences;
};

// Readings shared by every receiver.
const Difference kSpeedAveraged = {SPEED, "speed of the external port: the mean of 10 RMC, published every second RMC"};
const Difference kTimeFromRmc = {TIME, "time only from a valid RMC (the other decoder takes GGA and ZDA time too)"};
const Difference kCourseHeld = {COURSE, "course held while the averaged speed (diluted at start) is below 0.09 m/s"};

// Readings of single receivers.
const Difference kFixFromGsa = {FIX, "the dimension the receiver's GSA states (2D), not 3D from a GGA altitude"};
const Difference kLastPositionKept = {POSITION, "a position lost stays until its 4 s time-out"};
const Difference kGllNotRead = {POSITION, "GLL not read: its position (152504.50) is not taken"};
const Difference kGllFix = {FIX, "GLL not read: no fix from it"};
const Difference kSignalsOnce = {SEEN, "a satellite counted once, not once per signal"};
const Difference kSignalsUsedOnce = {USED, "a satellite in use counted once, not once per signal"};
const Difference kSkyMidCycle = {SEEN, "a sky report between the constellations' cycles: the last QZSS cycle is shown"};

const Capture kCaptures[] = {
    {"motorola-t805.log", {kSpeedAveraged, kCourseHeld, kTimeFromRmc, kLastPositionKept}},
    {"mtk-3329.log", {kSpeedAveraged, kFixFromGsa}},
    {"tomtom-mkII.log", {kSpeedAveraged, kFixFromGsa}},
    {"bt451.log", {kSpeedAveraged, kTimeFromRmc, kGllNotRead, kGllFix}},
    {"gr8013-w.log", {kSpeedAveraged}},
    {"hab-gpspi.log", {kSpeedAveraged}},
    {"rx210.log", {kSpeedAveraged}},
    {"sl869.log", {kSpeedAveraged, kFixFromGsa, kSkyMidCycle}},
    {"skytraq-dgps.log", {kSpeedAveraged}},
    {"ublox-8.log", {kSpeedAveraged}},
    {"ublox-zed-f9p-nmea.log", {kSpeedAveraged, kSignalsOnce, kSignalsUsedOnce}},
};

bool Number(const std::string& json, const std::string& key, double* value) {
  const size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return false;
  const char* start = json.c_str() + at + key.size() + 3;
  char* end = nullptr;
  *value = strtod(start, &end);
  return end != start;
}

std::string Text(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\":\"");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 4;
  return json.substr(from, json.find('"', from) - from);
}

template <typename T>
bool Fetch(const char* key, T* value);
template <>
bool Fetch(const char* key, F32* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), value, &valid) && valid;
}
template <>
bool Fetch(const char* key, U32* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), value, &valid) && valid;
}

class NmeaCapture : public ::testing::TestWithParam<Capture> {
 protected:
  static void SetUpTestSuite() { capturetest::vStartNormalOperation(); }
};

// What differs at one report, "" when nothing does.
struct Compared {
  std::string mismatch[FIELDS];
  int checked[FIELDS] = {};
};

void vCompareFix(const std::string& tpv, bool lastRmcValid, Compared* c) {
  double mode = 0;
  if (!Number(tpv, "mode", &mode)) return;
  auto note = [&](Field f, const std::string& what) {
    ++c->checked[f];
    if (!what.empty() && c->mismatch[f].empty()) c->mismatch[f] = what + " at " + tpv;
  };
  // The fix as the diagnostic view shows it; "Unknown" is a fix whose
  // dimension no GSA told.
  const std::string fix = T_NMEA_pFixType()[0];
  const int unitMode = fix == "2D Fix" ? 2 : fix == "3D Fix" || fix == "Enhanced" ? 3 : fix == "Unknown" ? 0 : 1;
  note(FIX, unitMode == (int)mode || (unitMode == 0 && mode >= 2) ? "" : fix);
  // The position as the unit holds it in degrees (double; the float keys
  // are coarser than 0.4 m far from the prime meridian).
  double lat = 0, lon = 0;
  void* record = nullptr;
  BOOLEAN valid = FALSE;
  const bool held = H_DATABASE_bFetchVoidPointer(FCID("IPOS"), &record, &valid) && valid && record != nullptr;
  const double ulat = held ? static_cast<const double*>(record)[0] : 0;
  const double ulon = held ? static_cast<const double*>(record)[1] : 0;
  if (Number(tpv, "lat", &lat) && Number(tpv, "lon", &lon) && mode >= 2) {
    const double north = (ulat - lat) * 111320.0, east = (ulon - lon) * 111320.0 * cos(lat * M_PI / 180);
    note(POSITION, !held ? "no position" : hypot(north, east) <= 0.4 ? "" : "off by " + std::to_string(hypot(north, east)) + " m");
  } else if (mode < 2) {
    note(POSITION, held ? "a position without a fix" : "");
  }
  double alt = 0;
  F32 ualt = 0;
  if (mode == 3 && (Number(tpv, "altMSL", &alt) || Number(tpv, "alt", &alt))) {
    const bool have = Fetch("IALT", &ualt);
    const double metres = have ? dConvertFromInternal(ualt, D_DEPTH, U_METRES) : NAN;
    note(ALTITUDE, have && fabs(metres - alt) < 0.06 ? "" : "altitude " + std::to_string(metres));
  }
  double speed = 0;
  F32 usog = 0;
  if (Number(tpv, "speed", &speed) && mode >= 2) {
    const bool have = Fetch("ISOG", &usog);
    note(SPEED, have && fabs(usog - speed) < 0.01 ? "" : "speed " + std::to_string(have ? usog : NAN));
  }
  double track = 0;
  F32 uhdg = 0;
  if (Number(tpv, "track", &track) && mode >= 2) {
    const bool have = Fetch("IHDG", &uhdg);
    const double d = fabs(fmod(uhdg - track + 540.0, 360.0) - 180.0);
    note(COURSE, have && d < 0.01 ? "" : "course " + std::to_string(have ? uhdg : NAN));
  }
  const std::string when = Text(tpv, "time");
  if (!when.empty() && lastRmcValid) {
    struct tm t{};
    if (strptime(when.c_str(), "%Y-%m-%dT%H:%M:%S", &t) != nullptr) {
      U32 udtm = 0;
      const bool have = Fetch("IDTM", &udtm);
      // The time of day from the last valid RMC (whole seconds; the other
      // decoder's reports carry the fraction and move the dates of old
      // logs past its week roll-overs).
      const long d = ((long)udtm - (long)timegm(&t)) % 86400;
      const long off = d > 43200 ? d - 86400 : d < -43200 ? d + 86400 : d;
      note(TIME, have && off >= -1 && off <= 0 ? "" : "time " + std::to_string(udtm));
    }
  }
}

void vCompareSky(const std::string& sky, Compared* c) {
  if (sky.find("\"satellites\":[") == std::string::npos) return;
  int seen = 0, used = 0;
  for (size_t at = 0; (at = sky.find("\"PRN\":", at)) != std::string::npos; ++at) ++seen;
  for (size_t at = 0; (at = sky.find("\"used\":true", at)) != std::string::npos; ++at) ++used;
  int useen = 0, uused = 0;
  for (int slot = 0; slot < 20; ++slot) {
    U32 v = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(T_NMEA_fcidSatelliteKey(slot), &v, &valid) || !valid || v == 0) continue;
    ++useen;
    uused += (v & 0x80000000u) != 0;
  }
  // At most 20 satellites are published; those in use first.
  const int wantSeen = seen < 20 ? seen : 20, wantUsed = used < 20 ? used : 20;
  ++c->checked[SEEN];
  ++c->checked[USED];
  if (useen != wantSeen && c->mismatch[SEEN].empty()) c->mismatch[SEEN] = "seen " + std::to_string(useen) + " at " + sky.substr(0, 80) + " seen " + std::to_string(seen);
  if (uused != wantUsed && c->mismatch[USED].empty()) c->mismatch[USED] = "used " + std::to_string(uused) + " of " + std::to_string(used);
}

TEST_P(NmeaCapture, AgreesWithTheOtherDecoderField_by_field) {
  const Capture& capture = GetParam();
  std::ifstream in(kFolder + capture.log + ".chk");
  ASSERT_TRUE(in.good()) << kFolder << capture.log << ".chk";
  for (const char* key : {"IPOS", "ILAT", "ILON", "ILTD", "ILND", "IPFI", "ISAN", "IHDP", "IEPE", "IALT", "ISOG", "IHDG",
                          "IDTM", "ITME", "IGSM", "CGPS", "GPSC"}) {
    H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]));
  }
  for (int slot = 0; slot < 20; ++slot) H_DATABASE_vDeleteEntry(T_NMEA_fcidSatelliteKey(slot));
  // The connection state the settings give a receiver.
  (void)H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 6, P_DEFAULT_SETTING, D_UNITS, nullptr, DB_NO_TIMEOUT);
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  ASSERT_NE(port, nullptr);
  Compared c;
  bool lastRmcValid = false;
  int reports = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A TXT line asks for a restart of the receiver (the answer would wait
    // for a serial task that is not running here).
    const bool text = line.size() > 6 && line.compare(3, 3, "TXT") == 0;
    if ((line.rfind("$", 0) == 0 || line.rfind("!", 0) == 0) && !text) {
      for (char ch : line + "\r\n") T_NMEA_vReceiveEntry(port, (U8)ch);
      if (line.size() > 7 && line.compare(3, 3, "RMC") == 0) lastRmcValid = line.find(",A,") != std::string::npos;
    } else if (line.rfind("{\"class\":\"TPV\"", 0) == 0) {
      // From the second epoch on: in the first one each decoder has only
      // the part of the epoch it has read.
      if (++reports > 2) vCompareFix(line, lastRmcValid, &c);
    } else if (line.rfind("{\"class\":\"SKY\"", 0) == 0 && reports > 2) {
      vCompareSky(line, &c);
    }
  }
  EXPECT_GT(reports, 0);
  for (int f = 0; f < FIELDS; ++f) {
    const char* why = nullptr;
    for (const Difference& d : capture.differences) {
      if (d.field == f) why = d.why;
    }
    if (why != nullptr) continue;
    EXPECT_EQ(c.mismatch[f], "") << capture.log << ": " << kFieldNames[f] << " (" << c.checked[f] << " reports)";
  }
}

INSTANTIATE_TEST_SUITE_P(Receivers, NmeaCapture, ::testing::ValuesIn(kCaptures),
                         [](const auto& info) { return capturetest::TestName(info.param.log); });

}  // namespace
