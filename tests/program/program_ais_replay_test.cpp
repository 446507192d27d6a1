// An AIS log replayed into the running unit against gpsdecode's decode of the
// same file: the log (messages 1, 2, 3, 5 in two sentences, 9, 18, 19 and 24
// parts A and B, random values including the not-available ones) is played
// by gpsfake, its daemon's raw sentences relayed into serial port 2's
// pseudo-terminal, of a unit started with the sonar stand-in into normal
// operation (MENU, cursor east, EXIT) with the quick setup done and the AIS
// display on. With TESSIX_TRACE_AIS=1 the unit traces what its target pool
// holds of the vessel after each message; each of these must equal
// gpsdecode -u's report of that message field by field, through the raw
// equivalents of the pool's values.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/gps_relay.h"
#include "../support/program_run.h"
#include "../support/seed_store.h"
#include "../support/serial_far_end.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "tests/support/ais_gpsdecode.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT};
constexpr int kVessels = 8;

// The trace lines of the pool after each message: the motion line and the
// static-data line of the same vessel that follows it.
struct Traced {
  std::string motion;
  std::string statics;
};

std::vector<Traced> TracedTargets(const std::string& out) {
  std::vector<Traced> traced;
  std::vector<bool> paired;
  size_t at = 0;
  while ((at = out.find("AIS: ", at)) != std::string::npos) {
    const size_t end = out.find_first_of("\r\n", at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at += 5;
    const size_t colon = line.find(": ", 5);
    if (colon == std::string::npos) continue;
    const std::string mmsi = line.substr(5, line.find(' ', 5) - 5);
    if (line.find(" after message ") != std::string::npos) {
      traced.push_back({line, ""});
      paired.push_back(false);
    } else if (line.compare(5 + mmsi.size(), 14, " static data: ") == 0) {
      for (size_t i = 0; i < traced.size(); ++i) {
        if (!paired[i] && traced[i].motion.compare(5, mmsi.size() + 1, mmsi + " ") == 0) {
          traced[i].statics = line;
          paired[i] = true;
          break;
        }
      }
    }
  }
  return traced;
}

// The value of "key value" among the '|'-separated fields after ": ".
std::string Field(const std::string& line, const std::string& key) {
  size_t at = line.find(": ", 5);
  if (at == std::string::npos) return "";
  at += 2;
  while (at <= line.size()) {
    size_t end = line.find('|', at);
    if (end == std::string::npos) end = line.size();
    const std::string field = line.substr(at, end - at);
    if (field.compare(0, key.size() + 1, key + " ") == 0) return field.substr(key.size() + 1);
    at = end + 1;
  }
  return "";
}

// The pool's target as traced, "-" leaving a value invalid.
aisTargetINFO Parse(const Traced& t) {
  aisTargetINFO info;
  memset(&info, 0, sizeof info);
  info.MMSI = strtoul(t.motion.c_str() + 5, nullptr, 10);
  info.validityFlag[MMSI_FLAG_INDEX] = TRUE;
  info.LastMsg = (UCHAR)atoi(t.motion.c_str() + t.motion.find(" after message ") + 15);
  auto value = [&](const std::string& line, const char* key, enValFlagIndex flag) -> std::string {
    const std::string v = Field(line, key);
    info.validityFlag[flag] = v != "-" && !v.empty() ? TRUE : FALSE;
    return info.validityFlag[flag] ? v : "";
  };
  auto text = [&](const std::string& v, UCHAR* to, size_t size) {
    if (v.size() >= 2) snprintf((char*)to, size, "%s", v.substr(1, v.size() - 2).c_str());
  };
  std::string v = value(t.motion, "status", NAVSTATUS_FLAG_INDEX);
  info.NavStatus = (enNavStatus)atoi(v.c_str());
  v = value(t.motion, "turn", ROT_FLAG_INDEX);
  info.Rot.Value = atof(v.c_str());
  info.Rot.Right = v.find("right") != std::string::npos ? TRUE : FALSE;
  info.Sog = atof(value(t.motion, "speed", SOG_FLAG_INDEX).c_str());
  info.PosAccuracy = (enPosAccuracy)atoi(value(t.motion, "accuracy", POSACC_FLAG_INDEX).c_str());
  (void)sscanf(value(t.motion, "position", SHIPPOS_FLAG_INDEX).c_str(), "%lf %lf", &info.Latitude, &info.Longitude);
  info.Cog = atof(value(t.motion, "course", COG_FLAG_INDEX).c_str());
  info.TrueHeading = (UINT)atoi(value(t.motion, "heading", TRUEHEAD_FLAG_INDEX).c_str());
  info.TimeStamp_UTCsec = (UCHAR)atoi(value(t.motion, "second", UTCSEC_FLAG_INDEX).c_str());
  info.Altitude = (UINT)atoi(value(t.motion, "altitude", ALTITUDE_FLAG_INDEX).c_str());
  text(value(t.statics, "name", NAME_FLAG_INDEX), info.Name, sizeof info.Name);
  info.ShipType = (UCHAR)atoi(value(t.statics, "ship type", SHIPTYPE_FLAG_INDEX).c_str());
  (void)sscanf(value(t.statics, "dimensions", SHIPDIM_FLAG_INDEX).c_str(), "%u %u %u %u",
               &info.ShipDimension.DimBow_A, &info.ShipDimension.DimStern_B, &info.ShipDimension.DimPort_C,
               &info.ShipDimension.DimStarboard_D);
  info.IMO = strtoul(value(t.statics, "IMO", IMO_FLAG_INDEX).c_str(), nullptr, 10);
  text(value(t.statics, "call sign", CALLSIGN_FLAG_INDEX), info.CallSign, sizeof info.CallSign);
  (void)sscanf(value(t.statics, "ETA", ETA_FLAG_INDEX).c_str(), "%u %u", &info.Eta.Date, &info.Eta.Time);
  text(value(t.statics, "destination", DEST_FLAG_INDEX), info.Destination, sizeof info.Destination);
  info.Draught = atof(value(t.statics, "draught", DRAUGHT_FLAG_INDEX).c_str());
  return info;
}

TEST(ProgramAisReplay, TargetPoolEqualsGpsdecodeFieldByField) {
  CProgram program;
  const std::string cwd = program.HostRoot() + "/../cwd";
  // Quick setup done, AIS display on.
  SeedStore(cwd, {{"NVER", 0xFFFFFFF8u}, {"SQCD", 1}, {"SAIS", 1}});
  program.SetEnv("TESSIX_TRACE_AIS", "1");
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npresent yes\nseed 5\nbattery 275\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);

  const aistest::Log log = aistest::MakeLog(kVessels);
  const std::string file = program.HostRoot() + "/../ais.log";
  ASSERT_TRUE(aistest::WriteLog(log, file));
  const std::vector<std::string> decoded = aistest::GpsDecodeFile(file);
  ASSERT_EQ(decoded.size(), log.expect.size()) << "gpsdecode (gpsd-clients) missing or a message lost";
  // Per message in the log's order: its report in gpsdecode's list, or
  // SIZE_MAX for a part A that gpsdecode reports with its part B.
  std::vector<size_t> messages;
  for (const auto& c : log.completes) messages.insert(messages.end(), c.begin(), c.end());

  std::unique_ptr<CGpsRelay> relay;
  CStartKeys start(kStartKeys);
  const CStartKeys::PRESS startPress = TEST_PressInto(fifo);
  RESULT r = program.Run({"quit_sec", "90"}, 100000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, startPress)) return true;
    if (out.find("NMEA: running in system state 3") == std::string::npos) return true;
    if (relay == nullptr) {
      const std::string pty = TEST_sSerialPty(cwd, 2);
      if (pty.empty()) return true;
      relay = std::make_unique<CGpsRelay>(file, pty, 0.02);
    }
    size_t lines = 0;
    for (size_t at = 0; (at = out.find(" static data: ", at)) != std::string::npos; ++at) ++lines;
    if (lines >= messages.size()) {
      kill(pid, SIGTERM);
      return false;
    }
    return true;
  });
  relay.reset();
  EXPECT_EQ(r.signal, 0) << sDescribe(r);  // switched off by the test, not crashed
  ASSERT_NE(r.out.find("NMEA: running in system state 3"), std::string::npos) << sDescribe(r);
  EXPECT_EQ(r.out.find("AIS: sentence rejected"), std::string::npos) << sDescribe(r);
  const std::vector<Traced> traced = TracedTargets(r.out);
  ASSERT_EQ(traced.size(), messages.size()) << sDescribe(r);
  size_t compared = 0;
  for (size_t i = 0; i < traced.size(); ++i) {
    ASSERT_FALSE(traced[i].statics.empty()) << traced[i].motion;
    if (messages[i] == SIZE_MAX) continue;
    const aistest::Expect& e = log.expect[messages[i]];
    const std::string& j = decoded[messages[i]];
    const aisTargetINFO target = Parse(traced[i]);
    ASSERT_EQ((long)target.MMSI, aistest::Num(j, "mmsi")) << traced[i].motion << "\n" << j;
    EXPECT_EQ(aistest::Compare(target, j, e), "") << traced[i].motion << "\n" << traced[i].statics << "\n" << j;
    ++compared;
  }
  EXPECT_EQ(compared, log.expect.size());
}

}  // namespace
