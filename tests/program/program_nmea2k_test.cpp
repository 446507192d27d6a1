// The gateway stand-in sends its script to the running unit's port 60000 in
// the normal state; the unit's NMEA 2000 trace (TESSIX_TRACE_NMEA2K) tells
// how each value was filed and what the views read back.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../support/golden.h"
#include "../support/key_walk.h"
#include "../support/own_address.h"
#include "../support/program_run.h"
#include "../support/screen_shot.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "../support/unit_session.h"
#include "source/common/db_types.h"
#include "source/common/view_types.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT};

// The gateway stand-in sending its script to address for the seconds given,
// every malformed-th datagram broken (0: none).
// A script other than the gateway's own when given.
pid_t StartGateway(const std::string& address, int seconds = 25, int malformed = 7, const std::string& script = "") {
  const std::string tool = std::filesystem::path(TESSIX_BINARY).parent_path().string() + "/tools/n2k_gateway";
  std::vector<std::string> args = {tool, "--to", address, "--seconds", std::to_string(seconds), "--rate", "300",
                                   "--quiet"};
  if (malformed > 0) args.insert(args.end() - 1, {"--malformed", std::to_string(malformed)});
  if (!script.empty()) args.insert(args.end() - 1, {"--script", script});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// A unit on an address of its own with a transducer (its start-up options
// then offer normal operation first).
struct UNIT {
  CProgram program;
  const OWN_ADDRESS own = TEST_OwnAddress();
  sonartest::Standin standin{program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n"};
  UNIT() {
    program.SetEnv("TESSIX_UNIT_ADDRESS", own.address);
    program.SetEnv("TESSIX_SLP_PORT", own.slp_port);
  }
};

TEST(ProgramNmea2k, GatewayValuesAreFiledBySourceAndInstance) {
  UNIT unit;
  CProgram& program = unit.program;
  const OWN_ADDRESS& own = unit.own;
  program.SetEnv("TESSIX_TRACE_NMEA2K", "1");
  CStartKeys start(kStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(TEST_sKeypadPipe(program));
  pid_t gateway = -1;
  // What must have been said before the run is over.
  const std::vector<std::string> wanted = {
      "ETHBCAST: NMEA 2000 intake on port 60000",
      // Three engines: the first two heard take instances 1 and 2, the third none.
      "NMEA2K: stored id 42 source 1 instances 1", "NMEA2K: stored id 42 source 2 instances 2",
      "NMEA2K: stored id 42 source 3 instances 0",
      // The second engine's speed is read through the second-instance id.
      "NMEA2K: shows id 42 value 1500.0000", "NMEA2K: shows id 43 value 2500.0000",
      // A sounder that reports two instances is one depth source.
      "NMEA2K: stored id 8 source 1 instances 1",
      // Malformed datagrams are dropped and said so.
      "dropped (length or tags)", "dropped (CRC)", "dropped (data id)", "dropped (version or length field)"};
  bool done = false;
  RESULT r = program.Run({"quit_sec", "80"}, 100000, 0, [&](pid_t pid, const std::string& out) {
    if (!start.bStep(out, llRealMs(), press)) return true;
    if (gateway < 0 && Has(out, "ETHBCAST: NMEA 2000 intake on port")) gateway = StartGateway(own.address);
    for (const std::string& w : wanted)
      if (!Has(out, w)) return true;
    done = true;
    kill(pid, SIGINT);
    return false;
  });
  if (gateway > 0) {
    kill(gateway, SIGTERM);
    waitpid(gateway, nullptr, 0);
  }
  ASSERT_GT(gateway, 0) << sDescribe(r);
  EXPECT_TRUE(done) << sDescribe(r);
  for (const std::string& w : wanted) EXPECT_TRUE(Has(r.out, w)) << w;
  EXPECT_FALSE(Has(r.out, "NMEA2K: stored id 8 source 2")) << "a second depth source";
  EXPECT_FALSE(Has(r.out, "NMEA2K: stored id 333")) << "the heartbeat was filed";
}

// A person with the gateway on the boat: in the main menu's Accessories
// tab, NMEA2K Gateway, NMEA2K Sources, Engine 1 lists the script's three
// engines after "None"; ticking the second makes Engine 1 read that engine.
// Then Setup, Units - NMEA2K Pressure: the pressures follow the new unit.
TEST(ProgramNmea2k, MenusChooseTheEngineAndThePressureUnit) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Prepare());
  const OWN_ADDRESS own = TEST_OwnAddress();
  unit.SetEnv("TESSIX_UNIT_ADDRESS", own.address);
  unit.SetEnv("TESSIX_SLP_PORT", own.slp_port);
  unit.SetEnv("TESSIX_TRACE_NMEA2K", "1");
  // With a transducer the start-up options offer normal operation first.
  sonartest::Standin standin(unit.Folder() + "/root/dev/sonar0", unit.Folder() + "/standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n");
  ASSERT_TRUE(unit.Start(TESSIX_BINARY, {"quit_sec", "300"}));
  ASSERT_TRUE(unit.StartSimulator(60000)) << unit.Output();
  ASSERT_TRUE(unit.WaitForLine("ETHBCAST: NMEA 2000 intake on port", 60000)) << unit.Output();
  const pid_t gateway = StartGateway(own.address, 240, 0);
  ASSERT_GT(gateway, 0);
  struct STOP {
    pid_t pid;
    ~STOP() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } stop{gateway};
  ASSERT_TRUE(unit.WaitForLine("NMEA2K: stored id 42 source 3 instances 0", 60000)) << unit.Output();
  // MENU until the main menu is open (the view's quick-access menu first).
  for (int tries = 0;; ++tries) {
    ASSERT_LT(tries, 3) << unit.Output();
    const std::string opened = unit.PressFor(DD_SLOT_MENU, "menu: open menu kind ");
    ASSERT_FALSE(opened.empty()) << unit.Output();
    if (opened == "menu: open menu kind 3") break;
  }
  // East along the tabs, then south along the rows, to the one named.
  auto toTab = [&](const std::string& tab) {
    for (int i = 0; i < 12; ++i)
      if (unit.PressFor(DD_SLOT_CURSOR_EAST, "menu: tab ") == "menu: tab " + tab) return true;
    return false;
  };
  // (Past the last row the cursor goes to the tab bar.)
  auto toRow = [&](const std::string& row) {
    for (int i = 0; i < 30; ++i)
      if (unit.PressFor(DD_SLOT_CURSOR_SOUTH, "MENUTASK menu: ") == "MENUTASK menu: row " + row) return true;
    return false;
  };
  ASSERT_TRUE(toTab("Accessories")) << unit.Output();
  ASSERT_TRUE(toRow("NMEA2K Gateway")) << unit.Output();
  std::string opened = unit.PressFor(DD_SLOT_CURSOR_EAST, "menu: sub menu ");
  ASSERT_EQ(opened.rfind("menu: sub menu NMEA2K Sources open at row ", 0), 0u) << unit.Output();
  if (opened != "menu: sub menu NMEA2K Sources open at row Engine 1") ASSERT_TRUE(toRow("Engine 1")) << unit.Output();
  // "None", then the three engines; the first heard is ticked (Engine 1
  // reads its 1500).
  const std::string engines[3] = {"VQZ,ENG2000,Instance 0, SN2011020001", "VQZ,ENG2000,Instance 1, SN2011020002",
                                  "VQZ,ENG2000,Instance 2, SN2011020003"};
  ASSERT_EQ(unit.PressFor(DD_SLOT_CURSOR_EAST, "menu: sub menu "), "menu: sub menu Engine 1 open at row None")
      << unit.Output();
  for (const std::string& engine : engines)
    EXPECT_EQ(unit.PressFor(DD_SLOT_CURSOR_SOUTH, "menu: row "), "menu: row " + engine) << unit.Output();
  EXPECT_EQ(unit.PressFor(DD_SLOT_CURSOR_NORTH, "menu: row "), "menu: row " + engines[1]) << unit.Output();
  // Ticking the second engine: Engine 1 reads 2500 from now on.
  EXPECT_FALSE(unit.PressFor(DD_SLOT_CURSOR_EAST, "NMEA2K: shows id 42 value 2500.0000").empty()) << unit.Output();

  // EXIT out of the menus (back to no menu, kind 0), and in again.
  for (int tries = 0;; ++tries) {
    ASSERT_LT(tries, 6) << unit.Output();
    if (unit.PressFor(DD_SLOT_EXIT, "menu: open menu kind ") == "menu: open menu kind 0") break;
  }
  for (int tries = 0;; ++tries) {
    ASSERT_LT(tries, 3) << unit.Output();
    const std::string again = unit.PressFor(DD_SLOT_MENU, "menu: open menu kind ");
    ASSERT_FALSE(again.empty()) << unit.Output();
    if (again == "menu: open menu kind 3") break;
  }
  ASSERT_TRUE(toTab("Setup")) << unit.Output();
  ASSERT_TRUE(toRow("Units - NMEA2K Pressure")) << unit.Output();
  // kPa to PSI: the engines' oil pressure (id 71, 300 to 320 kPa in the
  // script) is shown in PSI.
  const std::string changed = unit.PressFor(DD_SLOT_CURSOR_EAST, "NMEA2K: units of data type ");
  ASSERT_FALSE(changed.empty()) << unit.Output();
  EXPECT_EQ(changed.substr(changed.find(" now ")), " now " + std::to_string(U_PSI)) << changed;
  ASSERT_TRUE(unit.WaitForLine("NMEA2K: id 71 shows ", 60000)) << unit.Output();
  const std::string out = unit.Output();
  const size_t at = out.find("NMEA2K: id 71 shows ", out.rfind(changed));
  ASSERT_NE(at, std::string::npos) << out;
  const std::string shown = out.substr(at, out.find('\n', at) - at);
  const double psi = atof(shown.c_str() + strlen("NMEA2K: id 71 shows "));
  EXPECT_GE(psi, 300 * 0.145037) << shown;
  EXPECT_LE(psi, 320 * 0.145038) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 4), " PSI") << shown;
}

// A person on the gauge view with the gateway on the boat: MENU, Setup,
// Select Readouts lists the view's readouts; INFO on Readout 1 (the air
// temperature) opens its category, Environment, and checking Barometric
// Pressure makes the readout show it.
TEST(ProgramNmea2k, ReadoutMenuChoosesWhatASlotShows) {
  UNIT unit;
  CProgram& program = unit.program;
  const OWN_ADDRESS& own = unit.own;
  const std::string fifo = TEST_sKeypadPipe(program);
  pid_t gateway = -1;
  // The views of the gateway's data join the VIEW round once it is heard.
  CStartToView start(fifo, kStartKeys, NMEA2K_GAGUE_VIEW);
  CKeyWalk walk(fifo);
  walk.MainMenu()
      .Tab("Setup")
      .Row("Select Readouts")
      .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu Select Readouts open at row Readout 1")
      .Key(DD_SLOT_INFO, "menu: sub menu Environment open at row ")
      .Row("Barometric Pressure")
      .Key(DD_SLOT_INFO, "NMEA2K: view 68 readout 1 shows id 158");
  bool done = false;
  RESULT r = program.Run({"quit_sec", "200"}, 220000, 0,
                         TEST_WalkAfter(
                             [&](const std::string& out, long long now) {
                               if (gateway < 0 && Has(out, "ETHBCAST: NMEA 2000 intake on port"))
                                 gateway = StartGateway(own.address, 200, 0);
                               return start.bStep(out, now);
                             },
                             walk, &done));
  if (gateway > 0) {
    kill(gateway, SIGTERM);
    waitpid(gateway, nullptr, 0);
  }
  ASSERT_TRUE(done) << start.sStage() << "; " << walk.sStage() << "; " << sDescribe(r);
}

// A person holds VIEW: the view-select menu opens with the groups of the
// views the unit has (its sonar views, then the System group); the held key
// does not step the view under it. System, Snapshot and Recording View
// switches to that view and closes the menus.
TEST(ProgramNmea2k, HeldViewKeyOpensTheViewSelectMenu) {
  UNIT unit;
  CProgram& program = unit.program;
  const std::string fifo = TEST_sKeypadPipe(program);
  CStartKeys start(kStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  CKeyWalk walk(fifo);
  size_t held = 0, chosen = 0;
  walk.Then([&](const std::string& out) {
        held = out.size();
        EXPECT_TRUE(TEST_bPressKey(fifo, DD_SLOT_VIEW, 1));
      })
      .Until("keyboard: view key held, view-selection menu")
      .Then([&](const std::string&) { EXPECT_TRUE(TEST_bPressKey(fifo, DD_SLOT_VIEW, 0)); })
      .Until("menu: open menu kind 2")
      .Row("System")
      .Key(DD_SLOT_CURSOR_EAST, "menu: open menu kind 4")
      .Row("Snapshot and Recording View")
      .Key(DD_SLOT_CURSOR_EAST, "VIEWSELECT: view 71 chosen")
      .Then([&](const std::string& out) { chosen = out.rfind("VIEWSELECT: view 71 chosen"); })
      .Until([&](const std::string& out) { return out.find("menu: open menu kind 0", chosen) != std::string::npos; },
             "the menus closed");
  bool done = false;
  RESULT r = program.Run({"quit_sec", "150"}, 170000, 0,
                         TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now, press); },
                                        walk, &done));
  ASSERT_TRUE(done) << start.sStage() << "; " << walk.sStage() << "; " << sDescribe(r);
  // Neither the held key nor its release stepped the view under the menu.
  const std::string during = r.out.substr(held, chosen - held);
  EXPECT_EQ(during.find("VIEWKEY: view "), std::string::npos) << during;
}

// A boat whose every value stands still: two engines (3500 and 2000 rpm),
// half a tank, depth, speeds, wind, environment, attitude, course, the
// time 13:05 and 18:05 UTC on 2009-03-05; no position (its boxes show
// "---").
const char kSteadyBoat[] =
    "source eng1 ENG2000 0 2011020001\n"
    "source eng2 ENG2000 1 2011020002\n"
    "source tank1 TAN2000 0 2011020011\n"
    "source sounder DEP2000 0 2011020021\n"
    "source wind WIN2000 0 2011020031\n"
    "source env ENV2000 0 2011020041\n"
    "source compass VES2000 0 2011020051\n"
    "source gps GPS2000 0 2011020061\n"
    "value eng1 42 F 3500 3500 0\n"
    "value eng1 95 F 85 85 0\n"
    "value eng2 42 F 2000 2000 0\n"
    "value eng2 95 F 70 70 0\n"
    "value tank1 47 F 0.5 0.5 0\n"
    "value sounder 8 F 20.5 20.5 0\n"
    "value sounder 1 F 4.2 4.2 0\n"
    "value wind 161 F 12 12 0\n"
    "value wind 162 F 30 30 0\n"
    "value wind 163 F 10 10 0\n"
    "value wind 164 F 40 40 0\n"
    "value env 154 F 18.5 18.5 0\n"
    "value env 155 F 21.5 21.5 0\n"
    "value env 158 F 1013.7 1013.7 0\n"
    "value env 160 F 0.55 0.55 0\n"
    "value compass 125 F 90 90 0\n"
    "value compass 132 F 2 2 0\n"
    "value compass 133 F -3 -3 0\n"
    "value gps 2 F 6.5 6.5 0\n"
    "value gps 123 F 45 45 0\n"
    "value gps 146 F 47100 47100 0\n"
    "value gps 147 F 1236211200 1236211200 0\n"
    "value gps 149 F 65100 65100 0\n";

// A person with the gateway on the boat steps with VIEW through the gauge,
// data, two-engine and one-engine views: each shows the gateway's values
// as its golden picture has them (the screen taken once it stands still).
TEST(ProgramNmea2k, TheViewsShowTheGatewaysValues) {
  UNIT unit;
  CProgram& program = unit.program;
  const OWN_ADDRESS& own = unit.own;
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string script = program.HostRoot() + "/../steady.script";
  std::ofstream(script) << kSteadyBoat;
  const std::string fifo = TEST_sKeypadPipe(program);
  const struct {
    LAYER_ID view;
    const char* golden;
  } kViews[] = {{NMEA2K_GAGUE_VIEW, "nmea2k/program_gauge_view"},
                {NMEA2K_DATA_VIEW, "nmea2k/program_data_view"},
                {NMEA2K_ENGINE_VIEW, "nmea2k/program_engine_view"},
                {NMEA2K_ONEENGINE_VIEW, "nmea2k/program_one_engine_view"}};
  constexpr size_t kCount = sizeof kViews / sizeof kViews[0];
  std::vector<U16> shots[kCount];
  CStartKeys start(kStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  pid_t gateway = -1;
  size_t at = 0;
  std::unique_ptr<CViewSteps> steps;
  std::vector<U16> last;
  long long lastRead = 0;
  RESULT r = program.Run({"quit_sec", "280"}, 300000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, press)) return true;
    if (gateway < 0 && Has(out, "ETHBCAST: NMEA 2000 intake on port"))
      gateway = StartGateway(own.address, 280, 0, script);
    if (gateway < 0) return true;
    if (!steps) steps = std::make_unique<CViewSteps>(fifo, kViews[at].view);
    if (!steps->bStep(out, now)) return true;
    // The view is up: its screen once two reads half a second apart agree,
    // a second after the view came at the earliest.
    if (now - steps->llAt() < 1000 || now - lastRead < 500) return true;
    lastRead = now;
    std::vector<U16> px = screenshot::ReadOnce(screens);
    if (px.empty() || px != last) {
      last = std::move(px);
      return true;
    }
    shots[at] = std::move(px);
    last.clear();
    steps.reset();
    if (++at < kCount) return true;
    kill(pid, SIGINT);
    return false;
  });
  if (gateway > 0) {
    kill(gateway, SIGTERM);
    waitpid(gateway, nullptr, 0);
  }
  ASSERT_EQ(at, kCount) << start.sStage() << "; " << sDescribe(r);
  for (size_t i = 0; i < kCount; ++i) ExpectMatchesGolden(shots[i].data(), 800, 600, 800, kViews[i].golden);
}

}  // namespace
