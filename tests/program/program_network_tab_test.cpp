// The Network tab in the running unit, as a person uses it: MENU, east to
// the Network tab, "Network Source Setup" opens the source table on its
// Status tab (scrolled down and back), east to the 2D tab and down to this
// unit's own entry; EXIT twice closes it. Then "Unit Name": into the
// characters, the first one stepped up, EXIT asks "Save Changes?" and
// the right cursor saves. Each screen is compared with its golden picture.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "../support/golden.h"
#include "../support/gps_relay.h"
#include "../support/key_walk.h"
#include "../support/own_address.h"
#include "../support/program_run.h"
#include "../support/screen_shot.h"
#include "../support/seed_store.h"
#include "../support/serial_far_end.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/base/types.h"
#include "source/common/view_types.h"

namespace fs = std::filesystem;

namespace {

// A rectangle of the screen given with y growing upward, as the unit
// draws: x0..x1, y0..y1 inclusive; its rows from the top.
std::vector<U16> Area(const std::vector<U16>& px, int x0, int y0, int x1, int y1) {
  if (px.size() != 800u * 600u) return {};
  return screenshot::Crop(px, x0, 599 - y1, x1 - x0 + 1, y1 - y0 + 1);
}

// The source table inside its rounded panel, from its title down to the
// table's bottom (its lowest rows, where the scroll marks hang, show the
// view beside the marks).
std::vector<U16> Table(const std::vector<U16>& px) { return Area(px, 83, 121, 716, 598); }
// The unit name editor's panel and title bar, inside their rounded corners.
std::vector<U16> NameEditor(const std::vector<U16>& px) { return Area(px, 13, 403, 646, 531); }
// The middle of a source dialog's box, inside its frame.
std::vector<U16> DialogBox(const std::vector<U16>& px) { return Area(px, 262, 253, 537, 347); }
// A source dialog's box of any width, inside its frame: its sides found on
// a row of the box's fill below the answers.
std::vector<U16> SizedDialogBox(const std::vector<U16>& px) {
  if (px.size() != 800u * 600u) return {};
  const size_t row = (size_t)(599 - 254) * 800;
  const U16 fill = px[row + 400];
  int left = 400, right = 400;
  while (left > 0 && px[row + left - 1] == fill) --left;
  while (right < 799 && px[row + right + 1] == fill) ++right;
  return Area(px, left, 253, right, 347);
}
// Screens showing a source dialog: each dialog box against its golden
// picture.
void ExpectDialogsMatch(const std::vector<std::pair<const std::vector<U16>*, const char*>>& shots) {
  for (const auto& [px, name] : shots) {
    const std::vector<U16> box = SizedDialogBox(*px);
    ASSERT_FALSE(box.empty()) << name;
    const int w = (int)(box.size() / 95);
    ExpectMatchesGolden(box.data(), w, 95, w, name);
  }
}
// The middle of the "Save Changes?" box, inside its frame.
std::vector<U16> ConfirmBox(const std::vector<U16>& px) { return Area(px, 300, 253, 500, 347); }

// The panel's fill (colour entry 64) inside the title frame at both ends:
// the table is drawn.
bool bTableShown(const std::vector<U16>& px) {
  if (px.size() != 800u * 600u) return false;
  auto at = [&](int x, int y) { return px[(size_t)(599 - y) * 800 + x]; };
  return at(90, 580) == at(710, 580) && at(90, 590) == at(710, 590) && at(90, 580) == at(710, 590);
}

// Two units on their own addresses meeting on A's service-location port.
void TwoUnits(CProgram& a, const OWN_ADDRESS& own_a, CProgram& b, const OWN_ADDRESS& own_b) {
  for (auto [p, address] : {std::pair<CProgram*, std::string>{&a, own_a.address}, {&b, own_b.address}}) {
    p->SetEnv("TESSIX_UNIT_ADDRESS", address);
    p->SetEnv("TESSIX_SLP_PORT", own_a.slp_port);
    p->SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(address));
    p->SetEnv("TESSIX_SLP_GROUP", "127.255.255.255");
    p->SetEnv("TESSIX_SYSTEM_STATUS", "0");
  }
}

// One unit with a transducer on its own address, known by one identity
// whatever the address (the unit's default name is drawn), its screens
// written to the folder returned.
std::string OneUnit(CProgram& program) {
  const OWN_ADDRESS own = TEST_OwnAddress();
  program.SetEnv("TESSIX_UNIT_ADDRESS", own.address);
  program.SetEnv("TESSIX_SLP_PORT", own.slp_port);
  program.SetEnv("TESSIX_FACTORY_ID", "300,1,70000");
  program.SetEnv("TESSIX_SYSTEM_STATUS", "0");
  const std::string screens = program.HostRoot() + "/../screen";
  fs::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  return screens;
}

TEST(ProgramNetworkTab, SourceTableAndUnitNameEditor) {
  CProgram program;
  const std::string screens = OneUnit(program);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n");
  const std::string fifo = TEST_sKeypadPipe(program);
  // With a transducer the start-up options preselect normal operation: south
  // to the simulator.
  CStartToView start(fifo, {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT},
                     CHART_VIEW_PRIORITY);
  CKeyWalk walk(fifo, screens);
  std::vector<U16> status, scrolled, entry, editing, confirm;
  walk.Until("ETHERNET: Network tab registered")
      .MainMenu()
      .Tab("Network")
      .Row("Network Source Setup")
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: open: table tab 9 entry -1 top 0")
      .Screen(&status, bTableShown)
      .Key(DD_SLOT_CURSOR_SOUTH, "ETHERNET: key: table tab 9 entry -1 top 1")
      .Screen(&scrolled, bTableShown)
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: key: table tab 0 entry -1")
      .Key(DD_SLOT_CURSOR_SOUTH, "ETHERNET: key: table tab 0 entry 0")
      .Screen(&entry, bTableShown)
      .Key(DD_SLOT_EXIT, "ETHERNET: key: table tab 0 entry -1")
      .Key(DD_SLOT_EXIT, "ETHERNET: key: no menu")
      .Row("Unit Name")
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: open: unit name \"000300010000\" state 1")
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: key: unit name \"000300010000\" state 2 position 0")
      .Key(DD_SLOT_CURSOR_NORTH, "ETHERNET: key: unit name \"100300010000\" state 2 position 0 changed")
      .Screen(&editing)
      .Key(DD_SLOT_EXIT, "state 3 position 0 changed confirm")
      .Screen(&confirm)
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: unit name saved \"100300010000\"");
  bool done = false;
  RESULT r = program.Run({"quit_sec", "150"}, 170000, 0,
                         TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now); },
                                        walk, &done));
  ASSERT_TRUE(done) << sDescribe(r) << "\n" << start.sStage() << "; " << walk.sStage();
  const struct {
    std::vector<U16> px;
    int w, h;
    const char* name;
  } shots[] = {
      {Table(status), 634, 478, "network/status_tab_down_mark"},
      {Table(scrolled), 634, 478, "network/status_tab_scrolled"},
      {Table(entry), 634, 478, "network/2d_tab_entry"},
      {NameEditor(editing), 634, 129, "network/unit_name_editing"},
      {ConfirmBox(confirm), 201, 95, "network/unit_name_save_changes"},
  };
  for (const auto& s : shots) {
    ASSERT_EQ(s.px.size(), (size_t)s.w * s.h) << s.name;
    ExpectMatchesGolden(s.px.data(), s.w, s.h, s.w, s.name);
  }
  EXPECT_FALSE(r.err.find("Sanitizer") != std::string::npos) << r.err.substr(0, 4000);
}

// Two units: A serves its 2D sonar, which B takes (TESSIX_SONAR_SOURCES).
// On A a person renames the unit (Network tab, "Unit Name", the first
// character stepped up, saved through "Save Changes?"); B's 2D entry of A
// takes the new name at its next search. Then A is stopped (Ctrl-C): B
// shows the lost-source dialog, which offers to turn the 2D sonar off, and
// the left cursor answers no.
TEST(ProgramNetworkTab, ARenamedUnitIsListedByItsNewNameAndItsLossIsReported) {
  const OWN_ADDRESS own_a = TEST_OwnAddress(), own_b = TEST_OwnAddress();
  const std::string a_id = TEST_UnitId(own_a.address);
  CProgram a, b;
  TwoUnits(a, own_a, b, own_b);
  b.SetEnv("TESSIX_SONAR_SOURCES", "2d=" + own_a.address);
  const std::string screens = b.HostRoot() + "/../screen";
  fs::create_directories(screens);
  b.SetEnv("TESSIX_SCREEN_DIR", screens);
  sonartest::Standin standin(a.HostRoot() + "/dev/sonar0", a.HostRoot() + "/../standin",
                             "depth 9\npace 0.25\npresent yes\n");
  // A: the name editor walked once B has taken A's 2D; stopped once B
  // lists the new name.
  std::atomic<bool> taken{false}, renamed{false};
  std::string newName;
  std::mutex nameLock;
  const std::string fifoA = TEST_sKeypadPipe(a);
  CStartToView startA(fifoA, {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT},
                      CHART_VIEW_PRIORITY);
  CKeyWalk walkA(fifoA);
  walkA.Until([&](const std::string&) { return taken.load(); }, "B takes A's 2D")
      .MainMenu()
      .Tab("Network")
      .Row("Unit Name")
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: open: unit name")
      .Key(DD_SLOT_CURSOR_EAST, "state 2 position 0")
      .Key(DD_SLOT_CURSOR_NORTH, "state 2 position 0 changed")
      .Key(DD_SLOT_EXIT, "changed confirm")
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: unit name saved")
      .Then([&](const std::string& out) {
        std::lock_guard<std::mutex> hold(nameLock);
        newName = TEST_sLastAfter(out, "ETHERNET: unit name saved ");
      })
      .Until([&](const std::string&) { return renamed.load(); }, "B lists the new name");
  bool doneA = false;
  RESULT ra;
  std::thread ta([&] {
    ra = a.Run({"quit_sec", "200"}, 220000, 0,
               TEST_WalkAfter([&](const std::string& out, long long now) { return startA.bStep(out, now); }, walkA,
                              &doneA));
  });
  // B: its trace followed, then the dialog walked.
  const std::string fifoB = TEST_sKeypadPipe(b);
  CStartToView startB(fifoB, {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT}, CHART_VIEW_PRIORITY);
  CKeyWalk walkB(fifoB, screens);
  std::vector<U16> dialog;
  walkB.Until("slp client: sonar 2D chosen from unit " + a_id)
      .Then([&](const std::string&) { taken = true; })
      .Until(
          [&](const std::string& out) {
            std::lock_guard<std::mutex> hold(nameLock);
            return !newName.empty() &&
                   out.find("ETHERNET: tab 0 source " + a_id + " named " + newName) != std::string::npos;
          },
          "A's new name in B's 2D list")
      .Then([&](const std::string&) { renamed = true; })
      .Until("ETHERNET: source dialog 10 shown, unit " + a_id + ": \"2D Sonar Source lost.\" \"Turn Off\"")
      .Screen(&dialog)
      .Key(DD_SLOT_CURSOR_WEST, "ETHERNET: source dialog 10 answered no");
  bool doneB = false;
  const RESULT rb = b.Run({"quit_sec", "200"}, 220000, 0,
                          TEST_WalkAfter([&](const std::string& out, long long now) { return startB.bStep(out, now); },
                                         walkB, &doneB));
  ta.join();
  ASSERT_TRUE(doneA) << sDescribe(ra) << "\n" << startA.sStage() << "; " << walkA.sStage();
  ASSERT_TRUE(doneB) << sDescribe(rb) << "\n" << startB.sStage() << "; " << walkB.sStage();
  const std::vector<U16> box = DialogBox(dialog);
  ASSERT_EQ(box.size(), 276u * 95u);
  ExpectMatchesGolden(box.data(), 276, 95, 276, "network/lost_2d_turn_off");
}

// Two units with transducers, each serving its 2D sonar. On A a person
// opens "Network Source Setup", goes east to the 2D tab and chooses B's
// entry (the second: the entries sort by name, A's first); A registers
// with B and is connected. Then B is stopped (Ctrl-C): A shows the
// lost-source dialog, which offers A's own sonar ("Switch to Local?"); the
// left cursor declines, so B stays chosen. A stopped (Ctrl-C saves its
// settings) and started again alone restores B's entry and, when no unit
// has offered it by the peer check, shows the not-found dialog with the
// same offer; the right cursor takes A's own sonar.
TEST(ProgramNetworkTab, ASourceChosenInTheTableAndLostOffersTheUnitsOwn) {
  const OWN_ADDRESS own_a = TEST_OwnAddress(), own_b = TEST_OwnAddress();
  const std::string b_id = TEST_UnitId(own_b.address);
  CProgram a, b;
  TwoUnits(a, own_a, b, own_b);
  const std::string screens = a.HostRoot() + "/../screen";
  fs::create_directories(screens);
  a.SetEnv("TESSIX_SCREEN_DIR", screens);
  sonartest::Standin standinA(a.HostRoot() + "/dev/sonar0", a.HostRoot() + "/../standin",
                              "depth 12\npace 0.25\npresent yes\nseed 5\n");
  sonartest::Standin standinB(b.HostRoot() + "/dev/sonar0", b.HostRoot() + "/../standin",
                              "depth 9\npace 0.25\npresent yes\n");
  const std::vector<int> kStart = {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT,
                                   DD_SLOT_EXIT};
  // B: stopped once A has taken its 2D.
  std::atomic<bool> chosen{false};
  RESULT rb;
  std::thread tb([&] {
    rb = b.Run({"quit_sec", "200"}, 220000, 0, TEST_StartKeysThen(b, [&](pid_t pid, const std::string&) {
      if (!chosen.load()) return true;
      kill(pid, SIGINT);
      return false;
    }, kStart));
  });
  const std::string fifo = TEST_sKeypadPipe(a);
  CStartToView start(fifo, kStart, CHART_VIEW_PRIORITY);
  CKeyWalk walk(fifo, screens);
  std::vector<U16> dialog;
  walk.Until("slp client: (service=sonar2DStream) of " + b_id + " listed")
      .MainMenu()
      .Tab("Network")
      .Row("Network Source Setup")
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: open: table tab 9 entry -1 top 0")
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: key: table tab 0 entry -1")
      .Key(DD_SLOT_CURSOR_SOUTH, "ETHERNET: key: table tab 0 entry 0")
      .Key(DD_SLOT_CURSOR_SOUTH, "ETHERNET: key: table tab 0 entry 1")
      .Key(DD_SLOT_CURSOR_EAST, "slp client: SN2D register with " + b_id)
      .Key(DD_SLOT_EXIT, "ETHERNET: key: table tab 0 entry -1")
      .Key(DD_SLOT_EXIT, "ETHERNET: key: no menu")
      .Until(" source " + b_id + " connected")
      .Then([&](const std::string&) { chosen = true; })
      .Until("ETHERNET: source dialog 10 shown, unit " + b_id + ": \"2D Sonar Source lost.\" \"Switch to Local?\"")
      .Screen(&dialog)
      .Key(DD_SLOT_CURSOR_WEST, "ETHERNET: source dialog 10 answered no");
  bool done = false;
  const RESULT ra = a.Run({"quit_sec", "200"}, 220000, 0,
                          TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now); },
                                         walk, &done));
  chosen = true;
  tb.join();
  ASSERT_TRUE(done) << sDescribe(ra) << "\n" << start.sStage() << "; " << walk.sStage() << "\nB: " << sDescribe(rb);

  // A alone: its restart keys (the start menu's second option) again.
  CStartToView restart(fifo, kStart, CHART_VIEW_PRIORITY);
  CKeyWalk again(fifo, screens);
  std::vector<U16> notFound;
  again.Until("ETHERNET: tab 0 restores " + b_id)
      .Until("ETHERNET: source dialog 1 shown, unit FFFFFF: \"2D Sonar Source not found.\" \"Switch to Local?\"")
      .Screen(&notFound)
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: source dialog 1 answered yes");
  bool doneAgain = false;
  const RESULT second = a.Run(
      {"quit_sec", "200"}, 220000, 0,
      TEST_WalkAfter([&](const std::string& out, long long now) { return restart.bStep(out, now); }, again,
                     &doneAgain));
  ASSERT_TRUE(doneAgain) << sDescribe(second) << "\n" << restart.sStage() << "; " << again.sStage();
  ExpectDialogsMatch({{&dialog, "network/program_lost_2d_switch_to_local"},
                      {&notFound, "network/program_not_found_2d_switch_to_local"}});
}

// The source table's temperature tab in the running unit: east from the
// Status tab past the sonar tabs to "Temp.1", which lists the unit's own
// auxiliary probe and transducer thermistor, the transducer's chosen.
TEST(ProgramNetworkTab, TheTemperatureTabListsTheUnitsOwnSensors) {
  CProgram program;
  const std::string screens = OneUnit(program);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\nwater_temp 32768\naux_temp 26624\n");
  const std::string fifo = TEST_sKeypadPipe(program);
  CStartToView start(fifo, {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT},
                     CHART_VIEW_PRIORITY);
  CKeyWalk walk(fifo, screens);
  std::vector<U16> temperatures;
  walk.Until(
          [](const std::string& out) {
            return out.find("TEMP: sensor 0 found") != std::string::npos &&
                   out.find("TEMP: sensor 1 found") != std::string::npos;
          },
          "both sensors found")
      .MainMenu()
      .Tab("Network")
      .Row("Network Source Setup")
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: open: table tab 9 entry -1 top 0")
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: key: table tab 0 entry -1")
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: key: table tab 1 entry -1")
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: key: table tab 4 entry -1")
      .Screen(&temperatures, bTableShown);
  bool done = false;
  RESULT r = program.Run({"quit_sec", "150"}, 170000, 0,
                         TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now); },
                                        walk, &done));
  ASSERT_TRUE(done) << sDescribe(r) << "\n" << start.sStage() << "; " << walk.sStage();
  const std::vector<U16> table = Table(temperatures);
  ASSERT_EQ(table.size(), 634u * 478u);
  ExpectMatchesGolden(table.data(), 634, 478, 634, "network/program_temperature_tab");
}

// Three units. A ("BOW") has a transducer, both thermistors and a GPS
// receiver on its serial port 0 (a log played into the port); C ("STERN")
// has a transducer and both thermistors; B has neither (it runs the
// simulator) and takes A's 2D sonar (TESSIX_SONAR_SOURCES). On B a person
// opens "Network Source Setup", goes east to "Temp.1" and chooses A's
// transducer thermistor (A's entries come first, its auxiliary probe at
// their head): B registers with A and takes A's 24.95 C into its Temp.1.
// East again to the GPS tab, which lists A's external receiver with its
// fix, the one network GPS, which B has taken by itself: the right cursor
// un-chooses it and chooses it again. Then A is stopped (Ctrl-C): B's 2D
// dialog offers the one other unit left ("Switch to STERN?", not B's own
// entry, passed over without a transducer), and yes takes C's sonar; the
// Temp.1 dialog, with C's two thermistors left, asks "Switch to a
// different source?", and no keeps it quiet.
TEST(ProgramNetworkTab, ThreeUnitsGpsAndTemperatureChosenByKeysAndTheLostSourcesOffered) {
  const OWN_ADDRESS own_a = TEST_OwnAddress(), own_b = TEST_OwnAddress(), own_c = TEST_OwnAddress();
  const std::string a_id = TEST_UnitId(own_a.address), c_id = TEST_UnitId(own_c.address);
  CProgram a, b, c;
  TwoUnits(a, own_a, b, own_b);
  TwoUnits(c, own_c, b, own_b);
  c.SetEnv("TESSIX_SLP_PORT", own_a.slp_port);
  b.SetEnv("TESSIX_SLP_PORT", own_a.slp_port);
  b.SetEnv("TESSIX_SONAR_SOURCES", "2d=" + own_a.address);
  // Each unit has passed its production test (SITP), so that the network,
  // once found, counts as found for good (SFEF) and the temperatures are
  // shared. A is named "BOW", C "STERN" (saved: "STER" and "N" in the name
  // keys, high byte first).
  SeedStore(a.HostRoot() + "/../cwd",
            {{"NVER", 0xFFFFFFF8u}, {"SITP", 1}, {"SSET", 1}, {"SUN0", 0x424F5700u}, {"SUN1", 0}, {"SUN2", 0}});
  SeedStore(c.HostRoot() + "/../cwd", {{"NVER", 0xFFFFFFF8u}, {"SITP", 1}, {"SSET", 1}, {"SUN0", 0x53544552u},
                                       {"SUN1", 0x4E000000u}, {"SUN2", 0}});
  SeedStore(b.HostRoot() + "/../cwd", {{"NVER", 0xFFFFFFF8u}, {"SITP", 1}});
  const std::string screens = b.HostRoot() + "/../screen";
  fs::create_directories(screens);
  b.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string kProbes = "pace 0.25\npresent yes\nwater_temp 32768\naux_temp 26624\n";
  sonartest::Standin standinA(a.HostRoot() + "/dev/sonar0", a.HostRoot() + "/../standin", "depth 9\n" + kProbes);
  sonartest::Standin standinC(c.HostRoot() + "/dev/sonar0", c.HostRoot() + "/../standin", "depth 14\n" + kProbes);
  const std::string log = a.HostRoot() + "/../gps.log";
  TEST_vWriteNorthboundGpsLog(log);
  // A: its receiver's log played once its NMEA task holds port 0; stopped
  // once B has chosen what it serves.
  std::atomic<bool> stopA{false}, over{false};
  std::unique_ptr<CGpsRelay> relay;
  RESULT ra, rc;
  std::thread ta([&] {
    ra = a.Run({"quit_sec", "280"}, 300000, 0, TEST_StartKeysThen(a, [&](pid_t pid, const std::string& out) {
      if (!relay && out.find("NMEA: running in system state 3") != std::string::npos &&
          out.find("UART: port 0 taken over by task 19") != std::string::npos)
        relay = std::make_unique<CGpsRelay>(log, TEST_sSerialPty(a.HostRoot() + "/../cwd", 0), 0.25);
      if (!stopA.load() && !over.load()) return true;
      kill(pid, SIGINT);
      return false;
    }));
  });
  std::thread tc([&] {
    rc = c.Run({"quit_sec", "280"}, 300000, 0, TEST_StartKeysThen(c, [&](pid_t pid, const std::string&) {
      if (!over.load()) return true;
      kill(pid, SIGINT);
      return false;
    }));
  });
  const std::string fifo = TEST_sKeypadPipe(b);
  CStartToView start(fifo, {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT}, CHART_VIEW_PRIORITY);
  CKeyWalk walk(fifo, screens);
  const std::vector<std::string> kListed = {
      "slp client: sonar 2D chosen from unit " + a_id,
      "ETHERNET: tab 0 source " + c_id + " listed",
      "ETHERNET: tab 4 source " + a_id + " listed \"Transducer\"",
      "ETHERNET: tab 4 source " + a_id + " listed \"Aux. Temperature\"",
      "ETHERNET: tab 4 source " + c_id + " listed \"Transducer\"",
      "ETHERNET: tab 4 source " + c_id + " listed \"Aux. Temperature\"",
      "ETHERNET: tab 8 source " + a_id, "ETHERNET: SNGP source " + a_id + " connected"};
  std::vector<U16> tempTab, gpsTab, named, different;
  walk.Until(
          [&](const std::string& out) {
            for (const std::string& line : kListed)
              if (out.find(line) == std::string::npos) return false;
            return true;
          },
          "A's and C's sources listed")
      .MainMenu()
      .Tab("Network")
      .Row("Network Source Setup")
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: open: table tab 9 entry -1 top 0")
      .KeyTo(DD_SLOT_CURSOR_EAST, "ETHERNET: key: table tab ", "4 ")
      .Key(DD_SLOT_CURSOR_SOUTH, "ETHERNET: key: table tab 4 entry 0")
      .Key(DD_SLOT_CURSOR_SOUTH, "ETHERNET: key: table tab 4 entry 1")
      .Key(DD_SLOT_CURSOR_EAST, "[4]T_ETHERNET_vSaveNetSource: Updating ")
      .Until("T_TEMP_bRegisterForNetworkData: dest address")
      .Screen(&tempTab, bTableShown)
      .Until("TEMP: network sensor 1 found at 24.95 C")
      .Key(DD_SLOT_EXIT, "ETHERNET: key: table tab 4 entry -1")
      .KeyTo(DD_SLOT_CURSOR_EAST, "ETHERNET: key: table tab ", "8 ")
      .Until(
          [&](const std::string& out) {
            const std::string entry = "ETHERNET: tab 8 source " + a_id;
            const size_t listed = out.rfind(entry + " listed "), now = out.rfind(entry + " now ");
            const size_t at = listed == std::string::npos ? now : now == std::string::npos ? listed : std::max(listed, now);
            return at != std::string::npos && out.compare(out.find('"', at), 12, "\"Ext.\" \"Fix\"") == 0;
          },
          "A's receiver listed with its fix")
      .Key(DD_SLOT_CURSOR_SOUTH, "ETHERNET: key: table tab 8 entry 0")
      .Key(DD_SLOT_CURSOR_EAST, "slp client: SNGP UNSELECTED")
      .Key(DD_SLOT_CURSOR_EAST, "slp client: SNGP register with " + a_id)
      .Screen(&gpsTab, bTableShown)
      .Key(DD_SLOT_EXIT, "ETHERNET: key: table tab 8 entry -1")
      .Key(DD_SLOT_EXIT, "ETHERNET: key: no menu")
      .Then([&](const std::string&) { stopA = true; })
      .Until("ETHERNET: source dialog 10 shown, unit " + a_id + ": \"2D Sonar Source lost.\" \"Switch to STERN?\"")
      .Screen(&named)
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: source dialog 10 answered yes")
      .Until("slp client: SN2D register with " + c_id)
      .Until("ETHERNET: source dialog 15 shown, unit " + a_id +
             ": \"TEMP1 Source lost.\" \"Switch to a different source?\"")
      .Screen(&different)
      .Key(DD_SLOT_CURSOR_WEST, "ETHERNET: source dialog 15 answered no");
  bool done = false;
  const RESULT rb = b.Run({"quit_sec", "280"}, 300000, 0,
                          TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now); },
                                         walk, &done));
  over = true;
  ta.join();
  tc.join();
  ASSERT_TRUE(done) << sDescribe(rb) << "\n" << start.sStage() << "; " << walk.sStage() << "\nA: " << sDescribe(ra)
                    << "\nC: " << sDescribe(rc);
  const struct {
    std::vector<U16> px;
    const char* name;
  } tables[] = {{Table(tempTab), "network/program_temp1_tab_chosen_peer"},
                {Table(gpsTab), "network/program_gps_tab_external_fix"}};
  for (const auto& t : tables) {
    ASSERT_EQ(t.px.size(), 634u * 478u) << t.name;
    ExpectMatchesGolden(t.px.data(), 634, 478, 634, t.name);
  }
  ExpectDialogsMatch({{&named, "network/program_lost_2d_switch_to_named"},
                      {&different, "network/program_lost_temp1_switch_to_different"}});
}

// The first box of the readout row along the bottom of the 800 x 600 screen,
// with the rule above it: once drawn, the rule runs in the text colour over
// the box's width (the row's second to fourth lines; the last column is the
// background beside the next box's separator) and the digits below are in
// that colour.
constexpr int kScreenWidth = 800, kRowTop = 495, kRowHeight = 105, kBoxWidth = 158;
bool bFirstBoxDrawn(const std::vector<U16>& px) {
  if (px.size() < (size_t)kScreenWidth * (kRowTop + kRowHeight)) return false;
  const U16 rule = px[(size_t)(kRowTop + 1) * kScreenWidth];
  for (int y = kRowTop + 1; y < kRowTop + 4; ++y) {
    for (int x = 0; x < kBoxWidth - 1; ++x) {
      if (px[(size_t)y * kScreenWidth + x] != rule) return false;
    }
  }
  size_t digits = 0;
  for (int y = kRowTop + 4; y < kRowTop + kRowHeight; ++y) {
    for (int x = 0; x < kBoxWidth; ++x) digits += px[(size_t)y * kScreenWidth + x] == rule;
  }
  return digits > 200;
}

// Two units: A with a transducer whose water sensor reads 24.95 C and an
// auxiliary probe, B without sensors of its own. On B a person chooses A's
// water temperature for Temp.1 in the source table, sets the first readout
// of "Select Readouts" (the row the chart view shows while not navigating)
// to "Temp.1" in the Setup tab, and the box shows A's 25.0 C (compared with
// its golden picture); then "Temp1 Alarm" on at its lowest setting. A's
// water then turns cold (a scenario line): B raises the alarm on the
// temperature it takes from A.
TEST(ProgramNetworkTab, APeersWaterTemperatureIsTemp1WithItsReadoutAndAlarm) {
  const OWN_ADDRESS own_a = TEST_OwnAddress(), own_b = TEST_OwnAddress();
  const std::string a_id = TEST_UnitId(own_a.address);
  CProgram a, b;
  TwoUnits(a, own_a, b, own_b);
  // Both have passed their production test: the network, once found,
  // counts as found for good and the temperatures are shared.
  SeedStore(a.HostRoot() + "/../cwd", {{"NVER", 0xFFFFFFF8u}, {"SITP", 1}});
  SeedStore(b.HostRoot() + "/../cwd", {{"NVER", 0xFFFFFFF8u}, {"SITP", 1}});
  const std::string screens = b.HostRoot() + "/../screen";
  fs::create_directories(screens);
  b.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string kA = "depth 9\npace 0.25\npresent yes\naux_temp 26624\n";
  sonartest::Standin standinA(a.HostRoot() + "/dev/sonar0", a.HostRoot() + "/../standin", kA + "water_temp 32768\n");
  std::atomic<bool> over{false};
  RESULT ra;
  std::thread ta([&] {
    ra = a.Run({"quit_sec", "250"}, 270000, 0, TEST_StartKeysThen(a, [&](pid_t pid, const std::string&) {
      if (!over.load()) return true;
      kill(pid, SIGINT);
      return false;
    }));
  });
  const std::string fifo = TEST_sKeypadPipe(b);
  CStartToView start(fifo, {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT}, CHART_VIEW_PRIORITY);
  CKeyWalk walk(fifo, screens);
  std::vector<U16> box;
  walk.Until(
          [&](const std::string& out) {
            return out.find("ETHERNET: tab 4 source " + a_id + " listed \"Transducer\"") != std::string::npos &&
                   out.find("ETHERNET: tab 4 source " + a_id + " listed \"Aux. Temperature\"") != std::string::npos;
          },
          "A's sensors listed")
      .MainMenu()
      .Tab("Network")
      .Row("Network Source Setup")
      .Key(DD_SLOT_CURSOR_EAST, "ETHERNET: open: table tab 9 entry -1 top 0")
      .KeyTo(DD_SLOT_CURSOR_EAST, "ETHERNET: key: table tab ", "4 ")
      .Key(DD_SLOT_CURSOR_SOUTH, "ETHERNET: key: table tab 4 entry 0")
      .Key(DD_SLOT_CURSOR_SOUTH, "ETHERNET: key: table tab 4 entry 1")
      .Key(DD_SLOT_CURSOR_EAST, "[4]T_ETHERNET_vSaveNetSource: Updating ")
      .Until("TEMP: network sensor 1 found at 24.95 C")
      .Key(DD_SLOT_EXIT, "ETHERNET: key: table tab 4 entry -1")
      .Key(DD_SLOT_EXIT, "ETHERNET: key: no menu")
      .MainMenu()
      .Tab("Setup")
      // Not navigating, the chart view's row shows "Select Readouts" (the
      // navigation set only while a route or go-to runs).
      .Row("Select Readouts")
      .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu Select Readouts open at row Readout 1")
      .KeyTo(DD_SLOT_CURSOR_EAST, "menu: Readout 1 now ", "\"Temp.1\"")
      .Key(DD_SLOT_EXIT, "menu: open menu kind 3")
      .KeyTo(DD_SLOT_EXIT, "menu: open menu kind ", "0")
      .Screen(&box, bFirstBoxDrawn, 3, "the first readout box")
      .MainMenu()
      .Tab("Alarms")
      .Row("Temp1 Alarm")
      .Key(DD_SLOT_CURSOR_EAST, "TEMP: alarm setting SATM ")
      .KeyTo(DD_SLOT_EXIT, "menu: open menu kind ", "0")
      .Then([&](const std::string&) { standinA.Rewrite(kA + "water_temp 54400\n"); })
      .Until("TEMP: alarm of slot 4 at -8.05 C")
      .Until("alarm: showing \"Temp1 Alarm\"");
  bool done = false;
  const RESULT rb = b.Run({"quit_sec", "250"}, 270000, 0,
                          TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now); },
                                         walk, &done));
  over = true;
  ta.join();
  ASSERT_TRUE(done) << sDescribe(rb) << "\n" << start.sStage() << "; " << walk.sStage() << "\nA: " << sDescribe(ra);
  ExpectMatchesGolden(box.data() + (size_t)kRowTop * kScreenWidth, kBoxWidth, kRowHeight, kScreenWidth,
                      "network/peer_temp1_readout");
}

}  // namespace
