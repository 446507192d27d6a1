// The trolling-motor autopilot link with the autopilot simulator
// (tools/keelar-sim.py) on loopback: the simulator finds the unit by
// service discovery, registers, is initialised and authenticated, and
// reports its status; the unit shows "Keelar Connected", answers its
// reports, takes a screenshot onto the card, passes the power-key menu's
// thrust and stow to it, and shows "Keelar Disconnected" once it falls
// silent. Everything the simulator receives is in its log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "source/common/view_types.h"
#include "source/core/dd_key.h"
#include "source/platform/host/host_png.h"
#include "tests/support/golden.h"
#include "tests/support/keelar_sim.h"
#include "tests/support/key_walk.h"
#include "tests/support/own_address.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_shot.h"
#include "tests/support/slp_probe.h"
#include "tests/support/sonar_standin.h"
#include "tests/support/start_keys.h"
#include "tests/support/sd_card.h"
#include "tests/support/unit_session.h"

namespace fs = std::filesystem;

namespace {

TEST(ProgramAutopilot, ConnectsAfterMotorInitialisationTakesMenuRequestsAndIsLostWhenSilent) {
  CUnitSession unit;
  const STARTED started = StartUnit(unit);
  CAutopilot sim(unit.Folder() + "/autopilot.log", started.address, "2.2");
  ASSERT_TRUE(unit.WaitForLine("alarm: showing \"Keelar Connected\"", kAnswerMs)) << sim.Log();
  ASSERT_TRUE(SimLogged(unit, sim, "received COMMAND 36 1 0")) << sim.Log();
  const std::string log = sim.Log();
  // Discovery, registration, motor initialisation, authentication and the
  // navigation synchronisation, in this order.
  size_t at = 0;
  const std::vector<std::string> steps = {
       "discovered service:Keelar.strelmon://" + started.address.address + ":50944",
        std::string("attributes (SupportsAltovar=true)"), std::string("received REGISTER_ACK 0x0202"),
        std::string("received SWUPDATE 0 R 0xFFFF"), std::string("received SWUPDATE 0 C 0xFFFF"),
        std::string("received MOTOR_INIT 0x0000"), std::string("authenticated"),
        std::string("received COMMAND 36 1 0")};
  for (const std::string& step : steps) {
    const size_t next = log.find(step, at);
    ASSERT_NE(next, std::string::npos) << "missing or out of order: " << step << "\n" << log;
    at = next;
  }
  // The start-up configuration of the first connection ever: 17 settings,
  // the retrace distance x 1000; the synchronisation follows its answer.
  const std::string config = After(log, "received STARTUP_CONFIG ");
  EXPECT_EQ(config.rfind("17: SWID=", 0), 0u) << log;
  EXPECT_NE(config.find(" SIID=1 SIAA="), std::string::npos) << config;
  EXPECT_NE(config.find(" SLNG="), std::string::npos) << config;
  EXPECT_NE(config.find(" SIBT=160934"), std::string::npos) << config;  // 528 feet in metres x 1000
  EXPECT_LT(log.find("received STARTUP_CONFIG"), log.find("received COMMAND 36 1 0")) << log;

  // The service reply and attribute reply the unit sends, read by tshark's
  // service-location dissector.
  {
    CSlpProbe probe(TEST_OwnAddress().address, (unsigned)std::stoul(started.address.slp_port));
    const std::string url = "service:Keelar.strelmon://" + started.address.address + ":50944";
    const std::vector<std::string> urls = probe.Urls(started.address.address, "service:Keelar.strelmon");
    ASSERT_EQ(urls, std::vector<std::string>{url});
    EXPECT_EQ(probe.Attributes(started.address.address, url), "(SupportsAltovar=true)");
    const std::string decoded = probe.Decoded();
    if (!decoded.empty()) {
      EXPECT_EQ(decoded.find("Malformed"), std::string::npos) << decoded;
      EXPECT_NE(decoded.find("Service Reply"), std::string::npos) << decoded;
      EXPECT_NE(decoded.find("URL: " + url), std::string::npos) << decoded;
      EXPECT_NE(decoded.find("(SupportsAltovar=true)"), std::string::npos) << decoded;
    } else {
      ADD_FAILURE() << "tshark not installed";
    }
  }
  // Its status reports are answered with the unit's depth and no
  // temperature.
  ASSERT_TRUE(SimLogged(unit, sim, "received STATUS_ACK 0x807F0")) << sim.Log();

  // A reported thrust of 3.0 is taken, not sent back; the thrust row of the
  // power-key menu raises it to 3.5, which goes out doubled; the stow row
  // stows the motor.
  ASSERT_TRUE(sim.Say("prop 1") && sim.Say("thrust 6"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: thrust 3.0 reported", kAnswerMs));
  ASSERT_NE(unit.PressFor(DD_SLOT_POWER, "display: power-key menu open"), "");
  ASSERT_TRUE(PressKey(unit, DD_SLOT_CURSOR_SOUTH) && PressKey(unit, DD_SLOT_CURSOR_EAST));
  ASSERT_TRUE(SimLogged(unit, sim, "received COMMAND 41 7 0")) << sim.Log();
  ASSERT_TRUE(PressKey(unit, DD_SLOT_CURSOR_SOUTH) && PressKey(unit, DD_SLOT_CURSOR_EAST));
  ASSERT_TRUE(SimLogged(unit, sim, "received COMMAND 56 0 0")) << sim.Log();
  EXPECT_EQ(sim.Log().find("received COMMAND 41 6"), std::string::npos) << "a reported thrust came back";
  EXPECT_EQ(sim.Log().find("received COMMAND 24"), std::string::npos) << "a reported propeller came back";

  // Silent, it is lost: "Keelar Disconnected".
  ASSERT_TRUE(sim.Say("silence"));
  ASSERT_TRUE(unit.WaitForLine("alarm: showing \"Keelar Disconnected\"", 2 * kAnswerMs)) << sim.Log();

  // A later connection: the eight travelling settings only.
  CAutopilot again(unit.Folder() + "/again.log", started.address, "2.1");
  ASSERT_TRUE(SimLogged(unit, again, "received COMMAND 36 1 0")) << again.Log();
  const std::string later = After(again.Log(), "received STARTUP_CONFIG ");
  EXPECT_EQ(later.rfind("8: SWID=", 0), 0u) << again.Log();
  EXPECT_NE(later.find(" SIID=1 SATO=1 SIAA="), std::string::npos) << later;
  EXPECT_NE(later.find(" SIBT=160934"), std::string::npos) << later;
}

TEST(ProgramAutopilot, ConnectsAtRegistrationAndKeepsWholeScreenshotsOnly) {
  CUnitSession unit;
  const STARTED started = StartUnit(unit);
  CAutopilot sim(unit.Folder() + "/autopilot.log", started.address, "2.1");
  ASSERT_TRUE(unit.WaitForLine("alarm: showing \"Keelar Connected\"", kAnswerMs)) << sim.Log();
  ASSERT_TRUE(SimLogged(unit, sim, "authenticated")) << sim.Log();
  EXPECT_EQ(sim.Log().find("MOTOR_INIT"), std::string::npos) << "2.1 has no motor initialisation";

  // In order on one connection: a length beyond a screen image (its buffer
  // would wrap), an image ended after its first chunk, one with its chunks
  // out of order; then a whole one, the only file on the card.
  for (const char* line : {"screenshot 4294965248 0-1000", "screenshot 2000 0-1000", "screenshot 2000 1000-2000 0-1000",
                           "screenshot 2000 0-1000 1000-2000"}) {
    ASSERT_TRUE(sim.Say(line));
  }
  ASSERT_TRUE(unit.WaitForLine("KEELAR: screenshot of 4294965248 bytes refused", kAnswerMs));
  const fs::path file = fs::path(started.card) / "KEELAR" / "S00001.PNG";
  const U64 end = CUnitSession::Now() + (U64)kAnswerMs * 1000000ull;
  while (!(fs::exists(file) && fs::file_size(file) == 2000) && CUnitSession::Now() < end) {
    (void)unit.WaitForLine("\x01", 20);
  }
  std::string listing;
  for (const auto& e : fs::recursive_directory_iterator(started.card)) listing += e.path().string() + "\n";
  ASSERT_TRUE(fs::exists(file)) << listing << sim.Log();
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 2000u);
  for (size_t i = 0; i < bytes.size(); i += 97) EXPECT_EQ((U8)bytes[i], (U8)((i * 7) & 0xFF)) << i;
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(fs::path(started.card) / "KEELAR")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
}

// The autopilot's controller updated from a card: the simulator reports
// controller version 1.000, the card holds a controller image of version
// 1.500, so the unit asks the autopilot to have the controller fetch it;
// the simulator connects to port 50945, asks for its image, sends a WAIT
// among its answers and refuses the end (NAK): the unit shows "Software
// Download Failed", compared with its golden picture, and asks for the
// versions again.
TEST(ProgramAutopilot, ANewerControllerImageIsSentAndARefusedEndIsReported) {
  CUnitSession unit;
  const size_t size = 512 * 20 + 33;
  // The card goes in once the unit runs: a first start's defaults forget
  // the images found before them.
  STARTED started{TEST_OwnAddress(), ""};
  unit.SetEnv("TESSIX_UNIT_ADDRESS", started.address.address);
  unit.SetEnv("TESSIX_SLP_PORT", started.address.slp_port);
  ASSERT_TRUE(unit.Prepare());
  started.card = unit.Folder() + "/card";
  fs::create_directories(started.card);
  {
    std::string b(size, '\0');
    for (size_t i = 0; i < size; ++i) b[i] = (char)(i * 31 + 5);
    const char id[] = {'X', 'Y', 'Z', 'Z', 'Y', (char)(346 & 0xFF), (char)(346 >> 8), 0, 0};
    b.replace(16, sizeof id, id, sizeof id);
    const char ver[] = {'@', 'V', '@', 'e', '@', 'r', '@', 0, (char)(1500 & 0xFF), (char)(1500 >> 8), 0, 0};
    b.replace(64, sizeof ver, ver, sizeof ver);
    std::ofstream(started.card + "/KLC1500.BIN", std::ios::binary) << b;
  }
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  ASSERT_TRUE(unit.StartSimulator());
  TEST_vInsertCard(unit.Folder() + "/root", started.card);
  CAutopilot sim(unit.Folder() + "/autopilot.log", started.address, "2.2",
                 {"--controller-version", "1000", "--update-end", "nak", "--update-wait"});
  auto trace = [&] {
    const std::string out = unit.Output();
    return sim.Log() + out.substr(out.size() > 20000 ? out.size() - 20000 : 0);
  };
  ASSERT_TRUE(unit.WaitForLine("ETHUPDATE: updating Keelar Controller to 1500", 2 * kAnswerMs)) << trace();
  ASSERT_TRUE(unit.WaitForLine("ETHUPDATE: Keelar Controller not updated", 2 * kAnswerMs)) << sim.Log();
  // The box, once two screens were written after the failure. The
  // autopilot's "Keelar Connected" note stands at the same place for its
  // seven seconds and may still be shown then: the box shows once it goes.
  const std::string screens = unit.Folder() + "/screen";
  std::vector<U16> box;
  fs::file_time_type seen{};
  const U64 shotEnd = CUnitSession::Now() + (U64)kAnswerMs * 1000000ull;
  for (int written = 0; CUnitSession::Now() < shotEnd;) {
    (void)unit.WaitForLine("\x01", 20);
    std::error_code ec;
    const auto t = fs::last_write_time(screens + "/screen.png", ec);
    if (ec || t == seen) continue;
    seen = t;
    const std::vector<U16> px = screenshot::ReadOnce(screens);
    if (px.empty()) continue;
    box = screenshot::Crop(px, 140, 599 - 364, 520, 27);
    if (++written >= 2 && GoldenMatches(TESSIX_SOURCE_DIR, box.data(), 520, 27, 520, "network/accessory_update_failed"))
      break;
  }
  ASSERT_EQ(box.size(), 520u * 27u);
  ExpectMatchesGolden(box.data(), 520, 27, 520, "network/accessory_update_failed");
  // The steps in order, then the versions asked for again.
  const std::vector<std::string> steps = {
      "received SWUPDATE 1 C 0xC701", "update: connected", "update: WAIT sent",
      "update: image of " + std::to_string(size) + " bytes for C, version 1500", "update: end answered nak",
      "received SWUPDATE 0 C 0xFFFF"};
  const U64 end = CUnitSession::Now() + (U64)kAnswerMs * 1000000ull;
  size_t at = 0, step = 0;
  while (step < steps.size() && CUnitSession::Now() < end) {
    const size_t next = sim.Log().find(steps[step], at);
    if (next == std::string::npos) {
      (void)unit.WaitForLine("\x01", 20);
      continue;
    }
    at = next;
    ++step;
  }
  EXPECT_EQ(step, steps.size()) << "missing or out of order: " << steps[std::min(step, steps.size() - 1)] << "\n"
                                << sim.Log();
}

// Recorded tracks from the autopilot: a 352-point track is stored (its
// points hash as python3-crcmod's CRC-32/MPEG-2 of the words sent), the
// same points again are not stored twice, the track comes back by its index
// within a metre or so of what was sent, an index beyond the table has no
// track (type 0xFF), a track claiming an odd count of point words is
// refused; the autopilot's announcements of a track it follows and of its
// recordings; a delete by the autopilot removes the track with its group
// links.
TEST(ProgramAutopilot, RecordedTracksAreStoredSentBackAndDeleted) {
  CUnitSession unit;
  const STARTED started = StartUnit(unit);
  CAutopilot sim(unit.Folder() + "/autopilot.log", started.address, "2.1");
  ASSERT_TRUE(Authenticated(unit, sim));

  ASSERT_TRUE(sim.Say("store-track LAKE 352"));
  ASSERT_TRUE(SimLogged(unit, sim, "received STORE_STERNIX_ACK flags 1 type 0 name LAKE points 0")) << sim.Log();
  const std::string sent = After(sim.Log(), "sent track LAKE 352 points hash ");
  ASSERT_TRUE(unit.WaitForLine("KEELAR: recorded track \"LAKE\" of 352 points, points hash " + sent, kAnswerMs))
      << sim.Log() << unit.Output();
  const std::string slot = After(unit.Output(), "points hash " + sent + ", stored in slot ");
  ASSERT_FALSE(slot.empty());

  ASSERT_TRUE(sim.Say("store-track AGAIN 352"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: recorded track \"AGAIN\" already stored", kAnswerMs)) << sim.Log();

  ASSERT_TRUE(sim.Say("get-track " + slot) && sim.Say("get-track 60"));
  ASSERT_TRUE(SimLogged(unit, sim, "received STERNIX_DATA flags 0 type 255 name  points 0")) << sim.Log();
  const std::string back = After(sim.Log(), "received STERNIX_DATA flags 7 type 0 name LAKE points 352 hash ");
  ASSERT_FALSE(back.empty()) << sim.Log();
  const std::string within = After(sim.Log(), "points within ");
  ASSERT_FALSE(within.empty()) << sim.Log();
  EXPECT_LE(std::stoi(within.substr(0, within.find(' '))), 120) << "a metre is about 60 to 80 units";

  // Listed by a query about its first point, not by one a degree away.
  ASSERT_TRUE(sim.Say("query-tracks 100 46") && sim.Say("query-tracks 100 45"));
  ASSERT_TRUE(SimLogged(unit, sim, "received STERNIX_LIST 0 \n")) << sim.Log();
  ASSERT_TRUE(SimLogged(unit, sim, "received STERNIX_LIST 1 LAKE@" + slot + "/")) << sim.Log();

  ASSERT_TRUE(sim.Say("store-track ODD 3 5"));
  ASSERT_TRUE(SimLogged(unit, sim, "received STORE_STERNIX_ACK flags 2 type 0 name ODD")) << sim.Log();

  // The autopilot follows the track toward its start; the same record
  // re-announced (bit 14) while it follows is refused; after a cancel, a
  // record with bits 12 and 14 is the recording under way, not a
  // navigation; a recording started on the autopilot is acknowledged.
  ASSERT_TRUE(sim.Say("follow-track LAKE 352 1"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: the autopilot follows \"LAKE\" toward its start", kAnswerMs)) << sim.Log();
  ASSERT_TRUE(SimLogged(unit, sim, "received FOLLOW_STERNIX_ACK flags 1 type 0 name LAKE points 0")) << sim.Log();
  ASSERT_TRUE(sim.Say("follow-track LAKE 352 0x4000"));
  ASSERT_TRUE(SimLogged(unit, sim, "received FOLLOW_STERNIX_ACK flags 2 type 0 name LAKE")) << sim.Log();
  ASSERT_TRUE(sim.Say("status-change 9 0") && sim.Say("follow-track REC 5 0x5000"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: recording \"REC\" under way, 5 points", kAnswerMs)) << sim.Log();
  ASSERT_TRUE(sim.Say("status-change 21 0") && sim.Say("start-recording NEW"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: the autopilot records \"NEW\"", kAnswerMs)) << sim.Log();
  ASSERT_TRUE(sim.Say("status-change 21 0"));

  ASSERT_TRUE(sim.Say("delete-track LAKE 352"));
  ASSERT_TRUE(SimLogged(unit, sim, "received DELETE_STERNIX_ACK flags 1 type 0 name LAKE points 352")) << sim.Log();
  const unsigned index = (unsigned)std::stoul(slot);
  char item[64];
  snprintf(item, sizeof item, "KEELAR: recorded track %u deleted, item 0x%04X", index, (index & 0x31FF) | 0x4C00);
  EXPECT_TRUE(unit.WaitForLine(item, kAnswerMs)) << unit.Output();
}

// The autopilot holds position: at a waypoint it brings (stored as it
// comes; a temporary one stays after the hold; a hold that pauses a
// navigation shows it paused), at a permanent waypoint of
// the unit (shown with the position-hold icon for the hold, its own icon
// back after), and at a temporary one of the unit (made permanent for the
// hold, deleted after). A hold announced again during a hold is answered
// and changes nothing. A go-to a hold spot, the hold's waypoint kept, and
// the lockouts' changes of whether the unit may steer.
TEST(ProgramAutopilot, PositionHoldMarksItsWaypointAndTidiesUpAfter) {
  CUnitSession unit;
  const STARTED started = StartUnit(unit);
  CAutopilot sim(unit.Folder() + "/autopilot.log", started.address, "2.1");
  ASSERT_TRUE(Authenticated(unit, sim));

  // A waypoint stored for a hold that pauses a navigation.
  ASSERT_TRUE(sim.Say("hold HERE 2 5 45.01 0x200"));
  ASSERT_TRUE(SimLogged(unit, sim, "received START_SV_ACK HERE result 1")) << sim.Log();
  ASSERT_TRUE(unit.WaitForLine("KEELAR: position hold at \"HERE\", waypoint ", kAnswerMs)) << unit.Output();
  const std::string here = After(unit.Output(), "position hold at \"HERE\", waypoint ").substr(0, 6);
  EXPECT_NE(unit.Output().find("waypoint " + here + " kind 2 icon 5, stored for the hold"), std::string::npos)
      << unit.Output();
  EXPECT_TRUE(unit.WaitForLine("KEELAR: navigation paused by the position hold", kAnswerMs)) << unit.Output();
  ASSERT_TRUE(sim.Say("hold AGAIN 2 5 45.03 0x4000"));
  ASSERT_TRUE(SimLogged(unit, sim, "received START_SV_ACK AGAIN result 1")) << sim.Log();
  ASSERT_TRUE(sim.Say("status-change 6 0"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: position hold at waypoint " + here + " ended", kAnswerMs)) << unit.Output();
  EXPECT_EQ(unit.Output().find("\"AGAIN\""), std::string::npos) << unit.Output();

  // A permanent waypoint with icon 3, then a hold at it.
  ASSERT_TRUE(sim.Say("hold MARK 1 3 45.02") && sim.Say("status-change 6 0"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: position hold at \"MARK\", waypoint ", kAnswerMs)) << unit.Output();
  const std::string mark = After(unit.Output(), "position hold at \"MARK\", waypoint ").substr(0, 6);
  ASSERT_TRUE(unit.WaitForLine("KEELAR: position hold at waypoint " + mark + " ended", kAnswerMs));
  ASSERT_TRUE(sim.Say("hold OTHER 1 9 45.02"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: position hold at \"MARK\", waypoint " + mark + " kind 1 icon 71", kAnswerMs))
      << unit.Output();
  ASSERT_TRUE(sim.Say("status-change 6 0"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: waypoint " + mark + " has icon 3 again", kAnswerMs)) << unit.Output();

  // The temporary waypoint left by the first hold.
  ASSERT_TRUE(sim.Say("hold THERE 1 9 45.01"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: position hold at \"HERE\", waypoint " + here + " kind 1 icon 71", kAnswerMs))
      << unit.Output();
  ASSERT_TRUE(sim.Say("status-change 6 0"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: waypoint " + here + " of the hold deleted", kAnswerMs)) << unit.Output();
  EXPECT_EQ(unit.Output().find("KEELAR: waypoint " + here + " has icon"), std::string::npos) << unit.Output();

  // A go-to a hold spot (a temporary waypoint stored for it), the hold on
  // arrival, its waypoint kept by the autopilot's save: not deleted after.
  ASSERT_TRUE(sim.Say("go-hold SPOT 1 9 45.04"));
  ASSERT_TRUE(SimLogged(unit, sim, "received GOTO_SV_ACK SPOT result 1")) << sim.Log();
  ASSERT_TRUE(unit.WaitForLine("KEELAR: going to a position hold at waypoint ", kAnswerMs)) << unit.Output();
  const std::string spot = After(unit.Output(), "going to a position hold at waypoint ").substr(0, 6);
  EXPECT_NE(unit.Output().find("waypoint " + spot + ", stored for it"), std::string::npos) << unit.Output();
  ASSERT_TRUE(sim.Say("hold SPOT 1 9 45.04"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: position hold at \"SPOT\", waypoint " + spot + " kind 1 icon 71", kAnswerMs))
      << unit.Output();
  ASSERT_TRUE(sim.Say("status-change 5 0"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: waypoint " + spot + " of the position hold kept", kAnswerMs)) << unit.Output();
  ASSERT_TRUE(sim.Say("status-change 6 0"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: waypoint " + spot + " has icon 9 again", kAnswerMs)) << unit.Output();
  // (The slot may have held the first hold's waypoint, deleted before.)
  const size_t kept = unit.Output().find("KEELAR: waypoint " + spot + " of the position hold kept");
  EXPECT_EQ(unit.Output().find("KEELAR: waypoint " + spot + " of the hold deleted", kept), std::string::npos)
      << unit.Output();

  // Navigation by the autopilot not allowed in a lockout, allowed after:
  // each change told to the autopilot (none at the connection, which is
  // the start-up exchange).
  EXPECT_EQ(sim.Log().find("received CONFIG_ITEM IPNE"), std::string::npos) << sim.Log();
  ASSERT_TRUE(sim.Say("status-change 34 1"));
  ASSERT_TRUE(SimLogged(unit, sim, "received CONFIG_ITEM IPNE 0")) << sim.Log();
  ASSERT_TRUE(sim.Say("status-change 34 0"));
  ASSERT_TRUE(SimLogged(unit, sim, "received CONFIG_ITEM IPNE 1")) << sim.Log();
}

// A part of the screen (x, top row, width, height) and its golden picture.
struct PART {
  int x, top, width, height;
  const char* golden;
  std::vector<U16> Of(const std::vector<U16>& screen) const {
    return screenshot::Crop(screen, x, top, width, height);
  }
  std::vector<U16> Golden() const {
    std::vector<U16> px;
    int w = 0, h = 0;
    std::string error;
    (void)HOST_bReadPng565((std::string(TESSIX_SOURCE_DIR) + "/tests/golden/" + golden + ".png").c_str(), &px, &w,
                           &h, &error);
    return px;
  }
};

// The system status page of a unit with an autopilot connected: the
// connection note over the self test against its golden picture; VIEW from
// the self test to the accessory inventory, which lists the autopilot
// CONNECTED with the controller version it reported (1.234), its upper
// lines against their golden picture; the note goes after its five seconds
// there too (the diagnostic state has no position source).
TEST(ProgramAutopilot, SystemStatusListsTheConnectedAutopilotWithItsVersion) {
  CUnitSession unit;
  const OWN_ADDRESS address = TEST_OwnAddress();
  unit.SetEnv("TESSIX_UNIT_ADDRESS", address.address);
  unit.SetEnv("TESSIX_SLP_PORT", address.slp_port);
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  ASSERT_TRUE(unit.StartWithKeys({DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST}));
  ASSERT_TRUE(unit.WaitForLine("STARTUP: run system: state 7", kAnswerMs));
  CAutopilot sim(unit.Folder() + "/autopilot.log", address, "2.1");
  ASSERT_TRUE(unit.WaitForLine("alarm: showing \"Keelar Connected\"", kAnswerMs)) << sim.Log();
  // Read until the screen shows a part (the version reaches the list with
  // the next redraw); the screen last read.
  auto shows = [&](const PART& p) {
    const std::vector<U16> want = p.Golden();
    std::vector<U16> shown;
    const U64 end = CUnitSession::Now() + (U64)kAnswerMs * 1000000ull;
    while (CUnitSession::Now() < end) {
      std::vector<U16> px = screenshot::ReadOnce(unit.Folder() + "/screen");
      if (!px.empty()) shown = std::move(px);
      if (!shown.empty() && p.Of(shown) == want) break;
      (void)unit.WaitForLine("\x01", 200);
    }
    return shown;
  };
  auto expectShown = [](const PART& p, const std::vector<U16>& shown) {
    ASSERT_EQ(shown.size(), (size_t)screenshot::WIDTH * screenshot::HEIGHT);
    const std::vector<U16> part = p.Of(shown);
    ExpectMatchesGolden(part.data(), p.width, p.height, p.width, p.golden);
  };

  // The box of the note "Keelar Connected" inside its outline.
  const PART note{140, 232, 520, 32, "autopilot/keelar_connected_note"};
  expectShown(note, shows(note));

  // The title, the heading and the lines down to the gateway's.
  ASSERT_TRUE(unit.WaitForLine("KEELAR: authenticated", kAnswerMs)) << sim.Log();
  ASSERT_TRUE(sim.Say("version C 1234"));
  ASSERT_TRUE(SimLogged(unit, sim, "did version C 1234")) << sim.Log();
  ASSERT_NE(unit.PressFor(DD_SLOT_VIEW, "STARTUP: status page view 152"), "");
  const PART list{0, 0, 800, 215, "accessory/inventory_running_unit"};
  expectShown(list, shows(list));

  // The note is cleared and the screen drawn again without it.
  ASSERT_TRUE(unit.WaitForLine("alarm: cleared \"Keelar Connected\"", kAnswerMs)) << unit.Output();
  const std::vector<U16> noteBox = note.Golden();
  bool gone = false;
  const U64 end = CUnitSession::Now() + (U64)kAnswerMs * 1000000ull;
  while (!gone && CUnitSession::Now() < end) {
    const std::vector<U16> px = screenshot::ReadOnce(unit.Folder() + "/screen");
    gone = !px.empty() && note.Of(px) != noteBox;
    if (!gone) (void)unit.WaitForLine("\x01", 200);
  }
  EXPECT_TRUE(gone) << "the note still shows";
}

// Normal operation with a transducer and no GPS: the notes are timed all
// the same, so "Keelar Connected" goes after its five seconds (the
// one-second timer used to wait for a GPS that never came, and the note
// stayed).
TEST(ProgramAutopilot, NotesGoAfterTheirTimeInNormalOperationWithoutAGps) {
  CProgram program;
  const OWN_ADDRESS address = TEST_OwnAddress();
  program.SetEnv("TESSIX_UNIT_ADDRESS", address.address);
  program.SetEnv("TESSIX_SLP_PORT", address.slp_port);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npresent yes\nseed 5\nbattery 275\n");
  std::unique_ptr<CAutopilot> sim;
  const std::string log = program.HostRoot() + "/../autopilot.log";
  bool cleared = false;
  const RESULT r = program.Run(
      {"quit_sec", "90"}, 100000, 0, TEST_StartKeysThen(program, [&](pid_t pid, const std::string& out) {
        if (out.find("STARTUP: run system: state 3") == std::string::npos) return true;
        if (!sim) sim = std::make_unique<CAutopilot>(log, address, "2.1");
        if (out.find("alarm: cleared \"Keelar Connected\"") == std::string::npos) return true;
        cleared = true;
        kill(pid, SIGTERM);
        return false;
      }));
  EXPECT_TRUE(cleared) << sDescribe(r) << (sim ? sim->Log() : std::string());
  EXPECT_NE(r.out.find("alarm: showing \"Keelar Connected\""), std::string::npos);
  EXPECT_EQ(r.out.find("NAV: GPS detected"), std::string::npos) << "no GPS in this run";
}

// The program's unit on an address of its own; the address.
OWN_ADDRESS OnOwnAddress(CProgram& program) {
  const OWN_ADDRESS address = TEST_OwnAddress();
  program.SetEnv("TESSIX_UNIT_ADDRESS", address.address);
  program.SetEnv("TESSIX_SLP_PORT", address.slp_port);
  return address;
}

// A recording of the unit's own through the menus: an autopilot that cannot
// record (command lockout) is connected; "Record Sternix" in the
// Accessories tab starts the recording ST0002 on the unit (SIID starts at
// 1), "Stop Recording Sternix" takes its place and asks "Save Current
// Sternix?"; the right key answers yes and the track is stored with SIID
// counted on.
TEST(ProgramAutopilot, ARecordingOfTheUnitsOwnThroughTheMenus) {
  CProgram program;
  const OWN_ADDRESS address = OnOwnAddress(program);
  const std::string fifo = TEST_sKeypadPipe(program);
  CStartKeys start(TEST_kFirstStartKeys);
  const CStartKeys::PRESS press = TEST_PressInto(fifo);
  std::unique_ptr<CAutopilot> sim;
  const std::string log = program.HostRoot() + "/../autopilot.log";
  CKeyWalk walk(fifo);
  walk.Until("NAV: GPS detected")
      .Then([&](const std::string&) { sim = std::make_unique<CAutopilot>(log, address, "2.1"); })
      .Until("KEELAR: authenticated")
      .Then([&](const std::string&) { (void)sim->Say("status-change 34 1"); })
      .Until("KEELAR: navigation by the autopilot not allowed")
      .MainMenu()
      .Tab("Accessories")
      .Row("Record Sternix")
      .Key(DD_SLOT_CURSOR_EAST, "KEELAR: recording ST0002 on the unit")
      .Row("Stop Recording Sternix")
      .Press(DD_SLOT_CURSOR_EAST)
      .Key(DD_SLOT_CURSOR_EAST, "KEELAR: recording \"ST0002\" of ");
  bool done = false;
  const RESULT r = program.Run(
      {"quit_sec", "150"}, 170000, 0,
      TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now, press); }, walk,
                     &done));
  ASSERT_TRUE(done) << sDescribe(r) << "\n" << walk.sStage() << (sim ? sim->Log() : std::string());
  const std::string saved = TEST_sLastAfter(r.out, "KEELAR: recording \"ST0002\" of ");
  EXPECT_NE(saved.find("SIID 2"), std::string::npos) << saved;
  EXPECT_EQ(r.out.find("received COMMAND 13"), std::string::npos);
  EXPECT_EQ(sim->Log().find("received COMMAND 13"), std::string::npos) << "not asked of the autopilot";
}

// The unit's go-to and delete of a waypoint reach the autopilot: in the
// chart view with an autopilot connected that allows navigation, MARK
// stores WP001; the quick menu's "Waypoint" list, "Go To", sends it to be
// gone to (request 1: the simulator receives GOTO_WAYPOINT WP001 with the
// flags of a go-to from the unit), then "Delete", confirmed, deletes it
// here and on the autopilot (request 31: DELETE_WAYPOINT WP001).
TEST(ProgramAutopilot, GoToAndDeleteOfAWaypointReachTheAutopilot) {
  CProgram program;
  const OWN_ADDRESS address = OnOwnAddress(program);
  const std::string fifo = TEST_sKeypadPipe(program);
  CStartToView start(fifo, TEST_kFirstStartKeys, CHART_VIEW_PRIORITY);
  std::unique_ptr<CAutopilot> sim;
  const std::string log = program.HostRoot() + "/../autopilot.log";
  auto simLogged = [&](const std::string& text) {
    return [&sim, text](const std::string&) { return sim && sim->Log().find(text) != std::string::npos; };
  };
  CKeyWalk walk(fifo);
  walk.Until("NAV: GPS detected")
      .Then([&](const std::string&) { sim = std::make_unique<CAutopilot>(log, address, "2.1"); })
      .Until("KEELAR: navigation by the autopilot allowed")
      .Until("alarm: cleared \"Keelar Connected\"")
      .Key(DD_SLOT_MARK, "alarm: showing \"Waypoint WP001 Created\"")
      .Key(DD_SLOT_EXIT, "\"Waypoint WP001 Created\" (kind 25) answered by a key")
      .Key(DD_SLOT_MENU, "menu: open menu kind 2")
      .Row("Waypoint")
      .Key(DD_SLOT_CURSOR_EAST, "menu: Waypoint list open")
      .KeyTo(DD_SLOT_CURSOR_SOUTH, "menu: Waypoint list choice ", "2")
      .Key(DD_SLOT_CURSOR_EAST, "KEELAR: go-to waypoint ")
      .Until(simLogged("received GOTO_WAYPOINT WP001 flags 0x8000"), "the go-to at the autopilot")
      .KeyTo(DD_SLOT_CURSOR_NORTH, "menu: Waypoint list choice ", "1")
      .Press(DD_SLOT_CURSOR_EAST)
      .Key(DD_SLOT_CURSOR_EAST, "KEELAR: delete of waypoint \"WP001\" sent")
      .Until(simLogged("received DELETE_WAYPOINT WP001"), "the delete at the autopilot");
  bool done = false;
  const RESULT r = program.Run({"quit_sec", "200"}, 220000, 0,
                               TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now); },
                                              walk, &done));
  // The menu's, the link's and the notes' lines, for a failure.
  std::string shown;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (line.find("menu:") != std::string::npos || line.find("KEELAR:") != std::string::npos ||
        line.find("alarm:") != std::string::npos || line.find("key") != std::string::npos)
      shown += line + "\n";
  ASSERT_TRUE(done) << shown << "\n" << walk.sStage() << (sim ? sim->Log() : std::string());
  EXPECT_NE(TEST_sLastAfter(r.out, "KEELAR: go-to waypoint ").find("sent, flags 0x8000"), std::string::npos) << r.out;
}

}  // namespace
