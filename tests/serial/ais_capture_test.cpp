// Real AIS stations' captures (the shared peers' gpsd folder: each log with
// a second decoder's raw report of it, one JSON report after the sentence
// that completed a message) fed byte by byte through the receive path of
// port 0, as a receiver wired to it would deliver them. After each report of
// a message type this unit decodes, the target of that MMSI in the pool is
// compared with the report field by field (tests/support/ais_gpsdecode.h:
// MMSI, type, navigation status, rate of turn, speed, accuracy, position,
// course, heading, second, IMO, call sign, name, ship type, dimensions, ETA,
// draught, destination, altitude; each through its raw value, and each
// validity flag through the raw value that marks "not available"). Reports
// of the message types this unit does not read must leave the pool alone.
// Where this unit reads a message otherwise by design, the table names it
// and says why; every other report must agree.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "source/core/h_database.h"
#include "source/serial/ais_targets.h"
#include "source/serial/t_nmea.h"
#include "tests/support/ais_gpsdecode.h"
#include "tests/support/db_test_env.h"
#include "tests/support/gpsd_captures.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

const std::string kFolder = capturetest::Folder();

// The message types the pool takes (the others only pass through).
const std::set<int> kDecoded = {1, 2, 3, 5, 9, 18, 19, 24};

// Message types the unit does not read, and why it need not.
struct Unread {
  int type;
  const char* why;
};
const Unread kUnread[] = {
    {4, "base station report: a shore station, no vessel to show"},
    {6, "addressed binary message: application data for one station"},
    {7, "binary acknowledge"},
    {8, "binary broadcast: application data (weather, area notices)"},
    {17, "GNSS broadcast: differential corrections for receivers"},
    {20, "data link management: slot reservations of base stations"},
    {21, "aid-to-navigation report: buoys and beacons are charted, not tracked as targets"},
    {23, "group assignment command"},
    {27, "long-range position report for satellite reception"},
};

// A report of a decoded type that this unit takes otherwise by design: the
// MMSI and type of the report, and why.
struct Difference {
  long mmsi;
  int type;
  const char* why;
};
struct Capture {
  const char* log;
  std::vector<Difference> differences;
};

const Capture kCaptures[] = {
    {"ais_unpack_sixbit.log", {}},
    {"ais-nmea-type6-fid55.log",
     {{258812000, 1, "a transponder's own report (VDO): the own ship is not a target"},
      {272120400, 5, "a call sign of blanks: given (and shown empty), the other decoder leaves it out"},
      {265611350, 24, "the name of a part A that is not in this log: the other decoder knew it before"}}},
};

const char* pcUnreadWhy(int type) {
  for (const Unread& u : kUnread) {
    if (u.type == type) return u.why;
  }
  return nullptr;
}

const aisTargetINFO* pTarget(long mmsi) {
  const AISPOOL* pool = T_NMEA_pAisPool();
  for (UINT s = 0; s < pool->NumOfTargets; ++s) {
    if ((long)pool->TargetStruct[s].aisInfo.MMSI == mmsi) return &pool->TargetStruct[s].aisInfo;
  }
  return nullptr;
}

class AisCapture : public ::testing::TestWithParam<Capture> {
 protected:
  static void SetUpTestSuite() { capturetest::vStartNormalOperation(); }
};

TEST_P(AisCapture, AgreesWithTheOtherDecoderField_by_field) {
  const Capture& capture = GetParam();
  std::ifstream in(kFolder + capture.log + ".chk");
  ASSERT_TRUE(in.good()) << kFolder << capture.log << ".chk";
  // AIS shown: the targets are decoded into the pool.
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SAIS"), TRUE, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  T_NMEA_vAisInitPool();
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  ASSERT_NE(port, nullptr);
  std::map<int, int> compared, passed;
  std::vector<std::string> mismatches;
  std::string sentences;  // of the message being reported
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("!", 0) == 0) {
      // A fragment numbered 1 starts the sentences of a message.
      if (line.size() > 10 && line[9] != '1') {
        sentences += line + "\n";
      } else {
        sentences = line + "\n";
      }
      for (char ch : line + "\r\n") T_NMEA_vReceiveEntry(port, (U8)ch);
      continue;
    }
    if (line.rfind("{\"class\":\"AIS\"", 0) != 0) continue;
    const int type = (int)aistest::Num(line, "type");
    const long mmsi = aistest::Num(line, "mmsi");
    const aisTargetINFO* t = pTarget(mmsi);
    if (kDecoded.count(type) == 0) {
      ASSERT_NE(pcUnreadWhy(type), nullptr) << "a message type neither decoded nor listed: " << line;
      ++compared[type];
      if (t == nullptr || t->LastMsg != type) ++passed[type];
      else mismatches.push_back("type " + std::to_string(type) + " taken: " + line);
      continue;
    }
    const char* why = nullptr;
    for (const Difference& d : capture.differences) {
      if (d.mmsi == mmsi && d.type == type) why = d.why;
    }
    ++compared[type];
    const aistest::Expect e{type, 0, (int)mmsi};
    const std::string diff = t == nullptr ? " no target" : aistest::Compare(*t, line, e);
    if (diff.empty()) {
      ++passed[type];
      EXPECT_EQ(why, nullptr) << "agrees although the table says it differs: " << line;
    } else if (why == nullptr) {
      mismatches.push_back(diff + "\n  " + sentences + "  " + line);
    }
  }
  EXPECT_FALSE(compared.empty());
  for (const std::string& m : mismatches) ADD_FAILURE() << capture.log << ":" << m;
  for (const auto& [type, n] : compared) {
    const char* unread = pcUnreadWhy(type);
    printf("%s type %2d: %3d reports, %3d agree%s%s\n", capture.log, type, n, passed[type], unread ? "; not read: " : "",
           unread ? unread : "");
  }
}

INSTANTIATE_TEST_SUITE_P(Stations, AisCapture, ::testing::ValuesIn(kCaptures),
                         [](const auto& info) { return capturetest::TestName(info.param.log); });

}  // namespace
