// The AIS dialogs in the running unit. An AIS log (the vessels of the AIS
// replay test: messages 1, 2, 3, 5, 9, 18, 19 and 24, random values
// including the not-available ones) is played by gpsfake into serial port
// 2's pseudo-terminal of a unit in normal operation with the AIS display
// on. Accessories tab, "AIS", "Target List": the list shows every vessel,
// and its MMSI, name, IMO and speed equal gpsdecode's decode of the same
// log; then "CPA Limits" while its CPA is being edited. Both are compared
// with their golden pictures.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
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
#include "tests/support/golden.h"
#include "tests/support/key_walk.h"

namespace {

constexpr int kVessels = 3;  // each sending as four targets: twelve

// What the list shows of a target.
struct ROW {
  std::string name, imo, speed;
};

// The rows the list traced when it opened, by MMSI.
std::map<std::string, ROW> ListedTargets(const std::string& out) {
  std::map<std::string, ROW> rows;
  for (size_t at = 0; (at = out.find("NAV EDIT: target ", at)) != std::string::npos; ++at) {
    const std::string line = out.substr(at, out.find_first_of("\r\n", at) - at);
    auto between = [&](const std::string& from, const std::string& to) {
      const size_t a = line.find(from);
      if (a == std::string::npos) return std::string("?");
      const size_t b = line.find(to, a + from.size());
      return line.substr(a + from.size(), (b == std::string::npos ? line.size() : b) - a - from.size());
    };
    rows[between(" MMSI ", " ")] = {aistest::RStrip(between(" name \"", "\" IMO ")), between(" IMO ", " speed"),
                                    between(" speed ", "\n")};
  }
  return rows;
}

// The same from gpsdecode's reports in the log's order: a target's latest
// name (message 5, 19 or 24 part A), IMO (message 5) and speed (tenths of a
// knot, whole knots in message 9); not-available values show nothing.
std::map<std::string, ROW> DecodedTargets(const std::vector<std::string>& decoded) {
  std::map<std::string, ROW> rows;
  for (const std::string& j : decoded) {
    ROW& row = rows[aistest::Json(j, "mmsi")];
    const long type = aistest::Num(j, "type");
    if (aistest::Json(j, "speed") != "<none>") {
      const long v = aistest::Num(j, "speed");
      char text[32] = "";
      if (v != 1023) snprintf(text, sizeof text, "%.2f", type == 9 ? (double)v : v / 10.0);
      row.speed = text;
    }
    if (aistest::Json(j, "shipname") != "<none>")
      row.name = aistest::RStrip(aistest::Json(j, "shipname")).substr(0, 20);
    if (type == 5) row.imo = aistest::Num(j, "imo") >= 1 ? aistest::Json(j, "imo") : "";
  }
  return rows;
}

// The list's rows of a screen whose rows run from the top, with the
// columns that follow the clock (the time since each target's last
// message and its time to the closest point) blanked.
std::vector<U16> TargetList(std::vector<U16> px) {
  if (px.size() != 800u * 600u) return {};
  for (int y = 0; y < 600; ++y)
    for (int x = 367; x < 494; ++x) px[(size_t)y * 800 + x] = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 586; x < 658; ++x) px[(size_t)y * 800 + x] = 0;
  return screenshot::Crop(px, 0, 0, 800, 496);
}

TEST(ProgramNavEditAis, TargetListEqualsGpsdecodeAndLimitsEdit) {
  CProgram program;
  const std::string cwd = program.HostRoot() + "/../cwd";
  // Quick setup done, AIS display on.
  SeedStore(cwd, {{"NVER", 0xFFFFFFF8u}, {"SQCD", 1}, {"SAIS", 1}});
  program.SetEnv("TESSIX_TRACE_AIS", "1");
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npresent yes\nseed 5\nbattery 275\n");
  const std::string fifo = TEST_sKeypadPipe(program);

  const aistest::Log log = aistest::MakeLog(kVessels);
  const std::string file = program.HostRoot() + "/../ais.log";
  ASSERT_TRUE(aistest::WriteLog(log, file));
  const std::vector<std::string> decoded = aistest::GpsDecodeFile(file);
  ASSERT_EQ(decoded.size(), log.expect.size()) << "gpsdecode (gpsd-clients) missing or a message lost";
  size_t messages = 0;
  for (const auto& c : log.completes) messages += c.size();

  std::unique_ptr<CGpsRelay> relay;
  CStartKeys start({DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT});
  const CStartKeys::PRESS startPress = TEST_PressInto(fifo);
  CKeyWalk walk(fifo, screens);
  std::vector<U16> list, limits;
  const std::string took = "NAV EDIT: dialog 12 took key";
  walk.Until(
          [&](const std::string& out) {
            if (out.find("NMEA: running in system state 3") == std::string::npos) return false;
            const std::string pty = TEST_sSerialPty(cwd, 2);
            if (pty.empty()) return false;
            relay = std::make_unique<CGpsRelay>(file, pty, 0.02);
            return true;
          },
          "port 2 in normal operation")
      .Until(
          [&](const std::string& out) {
            size_t lines = 0;
            for (size_t at = 0; (at = out.find(" static data: ", at)) != std::string::npos; ++at) ++lines;
            return lines >= messages;
          },
          "every message in the target pool")
      .MainMenu()
      .Tab("Accessories")
      .Row("AIS")
      .Key(DD_SLOT_CURSOR_EAST, "menu: open menu kind")
      .Row("Target List")
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog 13 open")
      .Screen(&list)
      .Key(DD_SLOT_EXIT, "NAV EDIT: dialog closed")
      .MainMenu()
      .Tab("Accessories")
      .Row("AIS")
      .Key(DD_SLOT_CURSOR_EAST, "menu: open menu kind")
      .Row("CPA Limits")
      .Key(DD_SLOT_CURSOR_EAST, "NAV EDIT: dialog 12 open")
      .Key(DD_SLOT_CURSOR_EAST, took)  // the CPA's first digit
      .Key(DD_SLOT_CURSOR_NORTH, took)
      .Key(DD_SLOT_CURSOR_EAST, took)  // its second digit
      .Screen(&limits);
  bool done = false;
  RESULT r = program.Run(
      {"quit_sec", "150"}, 170000, 0,
      TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now, startPress); }, walk,
                     &done));
  relay.reset();
  ASSERT_TRUE(done) << start.sStage() << "; " << walk.sStage() << "\n" << sDescribe(r);
  const std::map<std::string, ROW> listed = ListedTargets(r.out), expected = DecodedTargets(decoded);
  ASSERT_EQ(listed.size(), expected.size()) << sDescribe(r);
  for (const auto& [mmsi, row] : expected) {
    const auto it = listed.find(mmsi);
    ASSERT_NE(it, listed.end()) << "MMSI " << mmsi << " not in the list";
    EXPECT_EQ(it->second.name, row.name) << "MMSI " << mmsi;
    EXPECT_EQ(it->second.imo, row.imo) << "MMSI " << mmsi;
    EXPECT_EQ(it->second.speed, row.speed) << "MMSI " << mmsi;
  }
  const std::vector<U16> shown = TargetList(list);
  ASSERT_EQ(shown.size(), 800u * 496u);
  ExpectMatchesGolden(shown.data(), 800, 496, 800, "navedit/program_ais_target_list");
  ASSERT_EQ(limits.size(), 800u * 600u);
  // The dialog's box with its title (x 208 to 591, y 140 to 384 from the top).
  ExpectMatchesGolden(limits.data() + 140 * 800 + 208, 384, 245, 800, "navedit/program_ais_limits_editing");
}

}  // namespace
