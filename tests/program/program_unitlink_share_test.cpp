// Two heads taking part in the sharing through the unit-link accessory: the
// bus simulator serves port 1 of head A (which has the accessory
// reprogrammed) and of head B, and keeps the connection mode 1 (taking part)
// for both. Once both start-ups are complete, the mark key on head A stores
// a shared waypoint; A writes it into the link's window, the link raises
// B's attention, and B reads it and stores it.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "../support/acc_bus_run.h"
#include "../support/golden.h"
#include "../support/key_walk.h"
#include "../support/program_run.h"
#include "../support/screen_shot.h"
#include "../support/start_keys.h"
#include "tests/support/link_heads.h"
#include "tests/support/trace_line.h"
#include "source/common/nav_types.h"
#include "tests/support/wpm_store.h"

namespace {

// A head stopped while a key is still on its way: the write fails instead
// of ending the test.
const bool s_bNoSigpipe = (signal(SIGPIPE, SIG_IGN), true);

constexpr const char* kTakingPart = "GATEWAY NAV: connection mode 1, taking part";
constexpr const char* kStored = "of the other head stored";

// A sharing menu is up: its box stands at the top on the mid grey that
// fills the view.
bool bMenuUp(const std::vector<U16>& px) { return px[300 * 800 + 100] == 0x8410 && px[30 * 800 + 400] == 0xFFFF; }

// A part of a screen a walk took, and its golden.
struct CROP {
  const std::vector<U16>* shot;
  int x, y, w, h;
  const char* golden;
};
// Each screen taken, its part against its golden.
void ExpectCropsMatch(std::initializer_list<CROP> crops) {
  for (const CROP& c : crops) {
    SCOPED_TRACE(c.golden);
    ASSERT_FALSE(c.shot->empty());
    ExpectMatchesGolden(screenshot::Crop(*c.shot, c.x, c.y, c.w, c.h).data(), c.w, c.h, c.w, c.golden);
  }
}

TEST(ProgramUnitLinkShare, AWaypointMarkedOnOneHeadIsStoredOnTheOther) {
  LINK_HEADS heads;
  CProgram& a = heads.a;
  const std::string &cwdA = heads.cwdA, &log = heads.log;
  CAccBusSim sim(cwdA, heads.sLinkArgs());
  std::atomic<bool> bReadyB{false}, bStoredB{false};
  const auto watchB = [&](const std::string& out) {
    if (TEST_bHas(out, kTakingPart)) bReadyB = true;
    if (TEST_bHas(out, kStored)) bStoredB = true;
  };
  bool marked = false;
  const std::string fifoA = TEST_sKeypadPipe(a);
  heads.RunBoth(watchB, [&](const std::string& out) {
    // The simulator joins both ports once head B has listed its own.
    if (!heads.bKeepModes(sim, 1, 1)) return true;
    if (!bReadyB || !TEST_bHas(out, kTakingPart)) return true;
    if (!marked) marked = TEST_bPressKey(fifoA, DD_SLOT_MARK, 1) && TEST_bPressKey(fifoA, DD_SLOT_MARK, 0);
    return !bStoredB;
  });
  const RESULT &ra = heads.ra, &rb = heads.rb;
  sim.Quit();
  const std::string requests = sReadFile(log);
  EXPECT_TRUE(TEST_bHas(ra.out, kTakingPart)) << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(rb.out, kTakingPart)) << sDescribe(rb);
  EXPECT_TRUE(TEST_bHas(requests, "A: unit 3 write 369+17")) << requests;
  EXPECT_TRUE(TEST_bHas(requests, "link head A: waypoint added, 1 held")) << requests;
  EXPECT_TRUE(TEST_bHas(requests, "B: unit 3 read 369+20")) << requests;
  EXPECT_TRUE(TEST_bHas(rb.out, kStored)) << sDescribe(rb);
  EXPECT_FALSE(TEST_bHas(ra.out, kStored)) << "the waypoint came back to head A";
}

// Head B meets the link with its connection mode open (as the link keeps it
// for a head that never chose): after the comparison its setup menu takes
// the view's place with its four choices, the first highlighted; the cursor
// moves the highlight; EXIT stops participating and gives the keys and the
// view back, so that the main menu opens again.
TEST(ProgramUnitLinkShare, AnOpenHeadIsAskedHowToTakePart) {
  LINK_HEADS heads;
  const std::string screens = heads.sScreensOfB();
  CAccBusSim sim(heads.cwdA, heads.sLinkArgs());
  std::vector<U16> first, moved;
  const std::string fifoB = TEST_sKeypadPipe(heads.b);
  CKeyWalk walk(fifoB, screens);
  walk.Until("GATEWAY NAV: setup menu of 4 lines")
      .Screen(&first, bMenuUp)
      .Key(DD_SLOT_CURSOR_SOUTH, "GATEWAY NAV: menu line 2 \"Send shared data once\"")
      .Key(DD_SLOT_CURSOR_SOUTH, "GATEWAY NAV: menu line 3 \"Receive shared data once\"")
      .Screen(&moved, bMenuUp)
      .Key(DD_SLOT_EXIT, "GATEWAY NAV: connection mode 4")
      .Until("GATEWAY NAV: sharing screen closed")
      .MainMenu();
  // A takes part; B's mode stays open.
  heads.RunWalkOnB(walk, fifoB, [&](const std::string&) { (void)heads.bKeepModes(sim, 1, 0); });
  const RESULT& rb = heads.rb;
  const bool walked = heads.walked;
  sim.Quit();
  ASSERT_TRUE(walked) << walk.sStage() << "; " << sDescribe(rb);
  EXPECT_TRUE(TEST_bHas(rb.out, "GATEWAY NAV: hash comparison")) << sDescribe(rb);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(moved.empty());
  // The menu's part of the screen: header, description and lines.
  ExpectMatchesGolden(screenshot::Crop(first, 200, 10, 400, 290).data(), 400, 290, 400, "unitlink/program_setup_menu");
  ExpectMatchesGolden(screenshot::Crop(moved, 200, 10, 400, 290).data(), 400, 290, 400,
                      "unitlink/program_setup_menu_third_line");
}

// The link's items in head B's "Conjunx" sub menu (Accessories), walked
// with keys: "Conjunx Status" lays the status screen over the view until
// EXIT, "Erase Conjunx" asks first and "No" leaves the link alone, "Start
// Participating" compares the data and asks how to take part, and EXIT
// there leaves B out of the sharing again. Neither head shares at first.
TEST(ProgramUnitLinkShare, TheConjunxItemsOfTheMainMenu) {
  LINK_HEADS heads;
  const std::string screens = heads.sScreensOfB();
  CAccBusSim sim(heads.cwdA, heads.sLinkArgs());
  // The screens' light bodies where the view underneath is dark.
  const auto panelUp = [](const std::vector<U16>& px) { return px[340 * 800 + 214] == 0xFFFF; };
  const auto questionUp = [](const std::vector<U16>& px) { return px[315 * 800 + 400] == 0xFFFF; };
  std::vector<U16> status, erase;
  const std::string fifoB = TEST_sKeypadPipe(heads.b);
  CKeyWalk walk(fifoB, screens);
  walk.Until("GATEWAY NAV: start-up complete")
      .MainMenu()
      .Tab("Accessories")
      .Row("Conjunx")
      .Key(DD_SLOT_CURSOR_EAST, "menu: sub menu Conjunx open")
      .Row("Conjunx Status")
      .Key(DD_SLOT_CURSOR_EAST, "GATEWAY NAV: sharing screen: status")
      .Screen(&status, panelUp, 1)
      .Key(DD_SLOT_EXIT, "GATEWAY NAV: sharing screen closed")
      .Row("Erase Conjunx")
      .Key(DD_SLOT_CURSOR_EAST, "GATEWAY NAV: sharing screen: erase confirmation")
      .Screen(&erase, questionUp, 1)
      .Key(DD_SLOT_CURSOR_WEST, "GATEWAY NAV: sharing screen closed")
      .Row("Start Participating")
      .Key(DD_SLOT_CURSOR_EAST, "GATEWAY NAV: setup menu of")
      .Key(DD_SLOT_EXIT, "GATEWAY NAV: connection mode 4");
  heads.RunWalkOnB(walk, fifoB, [&](const std::string&) { (void)heads.bKeepModes(sim, 4, 4); });
  const RESULT& rb = heads.rb;
  const bool walked = heads.walked;
  sim.Quit();
  ASSERT_TRUE(walked) << walk.sStage() << "; " << sDescribe(rb);
  EXPECT_FALSE(TEST_bHas(rb.out, "the link erased by the user")) << "\"No\" erased the link";
  EXPECT_TRUE(TEST_bHas(rb.out, "GATEWAY NAV: participation started from the menu")) << sDescribe(rb);
  ASSERT_FALSE(status.empty());
  ASSERT_FALSE(erase.empty());
  // The status screen's title box (the dialogs') and its two boxes (the
  // view shows between them), one above the other; the question's box.
  // Each is cut inside its frame, clear of the rounded corners.
  std::vector<U16> boxes = screenshot::Crop(status, 209, 147, 380, 36);
  for (const auto& [top, height] : {std::pair{221, 84}, std::pair{325, 196}}) {
    const std::vector<U16> box = screenshot::Crop(status, 209, top, 380, height);
    boxes.insert(boxes.end(), box.begin(), box.end());
  }
  ExpectMatchesGolden(boxes.data(), 380, 316, 380, "unitlink/program_status_screen");
  ExpectMatchesGolden(screenshot::Crop(erase, 302, 245, 195, 111).data(), 195, 111, 195,
                      "unitlink/program_erase_question");
}

// Head B joins the link with its mode open while head A takes part. Once
// B's setup menu is up, A marks a waypoint (the link holds it, its
// sequence number moves on; B, not taking part yet, does not take it as a
// single change); "Fully participate" on B then finds the
// network changed and asks which data to keep: the synchronisation menu,
// the confirmation "Keep Data on this Unit" asks first ("No" goes back),
// and "Merge Both Sets of Data", whose run ends on B's summary. B asks A
// for a tracked run; both heads end with the same shared figures.
TEST(ProgramUnitLinkShare, AJoiningHeadMergesItsDataWithTheLinks) {
  LINK_HEADS heads;
  CProgram &a = heads.a, &b = heads.b;
  const std::string& log = heads.log;
  const std::string screens = heads.sScreensOfB();
  CAccBusSim sim(heads.cwdA, heads.sLinkArgs());
  // Grey where the view was, the screen's white box at its middle.
  const auto summaryUp = [](const std::vector<U16>& px) { return px[300 * 800 + 100] == 0x8410 && px[300 * 800 + 400] == 0xFFFF; };
  // The synchronisation menu's table below it (the setup menu has none).
  const auto syncUp = [](const std::vector<U16>& px) { return bMenuUp(px) && px[300 * 800 + 400] == 0xFFFF; };
  // The question's black frame across the menu's last line.
  const auto confirmUp = [](const std::vector<U16>& px) { return px[234 * 800 + 300] == 0x0000; };
  // The status table's shared waypoints of both heads drawn alike: the
  // other head's figures are read from the link just after its run settles.
  const auto sameShared = [](const std::vector<U16>& px) {
    for (int y = 380; y < 412; ++y)
      for (int k = 1; k <= 60; ++k)
        if (px[y * 800 + 490 - k] != px[y * 800 + 580 - k]) return false;
    return true;
  };
  std::vector<U16> syncMenu, confirm, summary;
  std::atomic<bool> bMarkA{false}, bTrackedA{false};
  const std::string fifoB = TEST_sKeypadPipe(b);
  CKeyWalk walk(fifoB, screens);
  walk.Until("GATEWAY NAV: setup menu of 4 lines")
      .Then([&](const std::string&) { bMarkA = true; })
      // B, its mode still open, leaves A's waypoint on the link.
      .Until("GATEWAY NAV: the other head's changes 0x0001 not taken")
      .Key(DD_SLOT_CURSOR_EAST, "GATEWAY NAV: synchronisation menu of 4 lines")
      .Screen(&syncMenu, syncUp, 1)
      .Key(DD_SLOT_CURSOR_SOUTH, "GATEWAY NAV: menu line 2 \"Keep Data on this Unit\"")
      .Key(DD_SLOT_CURSOR_EAST, "GATEWAY NAV: sharing screen: overwrite network confirmation")
      .Screen(&confirm, confirmUp, 1)
      .Key(DD_SLOT_CURSOR_WEST, "GATEWAY NAV: sharing screen: synchronisation menu")
      .Key(DD_SLOT_CURSOR_NORTH, "GATEWAY NAV: menu line 1 \"Merge Both Sets of Data\"")
      .Key(DD_SLOT_CURSOR_EAST, "GATEWAY NAV: run of kind 3 complete")
      // The summary once the other head's tracked run is over here too (no
      // run under way: no moving bar above it).
      .Until("GATEWAY NAV: other head's run settled")
      .Screen(&summary, [&](const std::vector<U16>& px) { return summaryUp(px) && sameShared(px); }, 1)
      .Key(DD_SLOT_EXIT, "GATEWAY NAV: sharing screen: synchronisation")
      .Key(DD_SLOT_EXIT, "GATEWAY NAV: sharing screen closed");
  bool marked = false;
  const std::string fifoA = TEST_sKeypadPipe(a);
  heads.RunWalkOnB(walk, fifoB, [&](const std::string& out) {
    // A takes part; B's mode stays open.
    (void)heads.bKeepModes(sim, 1, 0);
    if (TEST_bHas(out, "GATEWAY NAV: run of kind 4 complete")) bTrackedA = true;
    if (bMarkA && !marked && TEST_bHas(out, kTakingPart))
      marked = TEST_bPressKey(fifoA, DD_SLOT_MARK, 1) && TEST_bPressKey(fifoA, DD_SLOT_MARK, 0);
  });
  const RESULT &ra = heads.ra, &rb = heads.rb;
  const bool walked = heads.walked;
  sim.Quit();
  const std::string requests = sReadFile(log);
  ASSERT_TRUE(walked) << walk.sStage() << "; " << sDescribe(rb);
  EXPECT_TRUE(bTrackedA) << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(requests, "link head A: waypoint added, 1 held")) << requests;
  EXPECT_TRUE(TEST_bHas(requests, "link head B: tracked run asked of the other head")) << requests;
  // The figures each head last wrote: the same shared waypoints and routes.
  const std::string figuresA = TEST_sLastAfter(requests, "link head A: figures ");
  const std::string figuresB = TEST_sLastAfter(requests, "link head B: figures ");
  EXPECT_FALSE(figuresA.empty()) << requests;
  EXPECT_EQ(figuresA.substr(0, figuresA.find(", 0 locked")), figuresB.substr(0, figuresB.find(", 0 locked")));
  EXPECT_EQ(figuresA.rfind("1 shared waypoints", 0), 0u) << figuresA;
  ExpectCropsMatch({{&syncMenu, 200, 10, 400, 400, "unitlink/program_sync_menu"},
                    {&confirm, 100, 150, 600, 300, "unitlink/program_keep_unit_question"},
                    {&summary, 200, 150, 400, 300, "unitlink/program_merge_summary"}});
}

// Head A loses the link (the simulator unplugs it from A's bus) while both
// heads take part: its sharing task resets and gives the view back; the
// link plugged in again, A's start-up runs again and takes part as the
// link keeps it, and a waypoint marked on A then reaches B as before.
TEST(ProgramUnitLinkShare, ALinkLostAndFoundAgainSharesAgain) {
  LINK_HEADS heads;
  CProgram& a = heads.a;
  CAccBusSim sim(heads.cwdA, heads.sLinkArgs());
  std::atomic<bool> bReadyB{false}, bStoredB{false};
  const auto watchB = [&](const std::string& out) {
    if (TEST_bHas(out, kTakingPart)) bReadyB = true;
    if (TEST_bHas(out, kStored)) bStoredB = true;
  };
  enum { JOIN, UNPLUG, LOST, FOUND, MARKED } phase = JOIN;
  size_t lostAt = 0;
  const std::string fifoA = TEST_sKeypadPipe(a);
  heads.RunBoth(watchB, [&](const std::string& out) {
    switch (phase) {
      case JOIN:
        if (heads.bKeepModes(sim, 1, 1)) phase = UNPLUG;
        return true;
      case UNPLUG:
        if (!bReadyB || !TEST_bHas(out, kTakingPart)) return true;
        sim.Command("unplug 3");
        phase = LOST;
        return true;
      case LOST:
        lostAt = out.find("GATEWAY NAV: link lost");
        if (lostAt == std::string::npos) return true;
        sim.Command("plug 3");
        phase = FOUND;
        return true;
      case FOUND:
        if (out.find(kTakingPart, lostAt) == std::string::npos) return true;
        if (TEST_bPressKey(fifoA, DD_SLOT_MARK, 1) && TEST_bPressKey(fifoA, DD_SLOT_MARK, 0)) phase = MARKED;
        return true;
      case MARKED:
        return !bStoredB;
    }
    return true;
  });
  const RESULT &ra = heads.ra, &rb = heads.rb;
  sim.Quit();
  ASSERT_EQ(phase, MARKED) << sDescribe(ra);
  ASSERT_NE(lostAt, std::string::npos);
  const std::string after = ra.out.substr(lostAt);
  EXPECT_TRUE(TEST_bHas(after, "GATEWAY NAV: link found")) << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(after, "GATEWAY NAV: start-up complete")) << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(rb.out, kStored)) << sDescribe(rb);
}

// Head B's store is full of routes (no room for one of the link's) and
// holds a shared waypoint: its setup menu offers only to send its data
// once, besides taking part fully and ignoring the network. "Send shared
// data once" starts the run; EXIT during it asks whether to cancel, and
// Yes ends the run as failed with its message: B no longer takes part.
TEST(ProgramUnitLinkShare, AHeadWithNoRoomSendsOnceAndCancelsTheRun) {
  LINK_HEADS heads;
  const std::string store = heads.b.HostRoot() + "/usr/tessix";
  wpmstore::Write(store + "/wpts/10", wpmstore::File(2, 10, wpmstore::Waypoint("Dock", 1, 40000, 30000)));
  for (U16 r = 0; r < NAV_ROUTES; ++r) {
    const std::string name = "Run" + std::to_string(r);
    wpmstore::Write(store + "/routes/" + std::to_string(r), wpmstore::File(3, r, wpmstore::Route(name.c_str(), {10})));
  }
  const std::string screens = heads.sScreensOfB();
  CAccBusSim sim(heads.cwdA, heads.sLinkArgs());
  // The question's black frame left of the tables; the message's white
  // box on the grey left of them.
  const auto questionUp = [](const std::vector<U16>& px) { return px[300 * 800 + 178] == 0x0000; };
  const auto messageUp = [](const std::vector<U16>& px) { return px[249 * 800 + 150] == 0xFFFF; };
  std::vector<U16> sendMenu, question, failed;
  const std::string fifoB = TEST_sKeypadPipe(heads.b);
  CKeyWalk walk(fifoB, screens);
  walk.Until("GATEWAY NAV: setup menu of 3 lines")
      .Screen(&sendMenu, bMenuUp)
      .Key(DD_SLOT_CURSOR_SOUTH, "GATEWAY NAV: menu line 2 \"Send shared data once\"")
      // The chosen line gives the screen to the run at once: EXIT then asks
      // the run's question, even before the exchange's first replies.
      .Key(DD_SLOT_CURSOR_EAST, "GATEWAY NAV: sharing screen: synchronisation")
      .Key(DD_SLOT_EXIT, "GATEWAY NAV: sharing screen: cancel confirmation")
      .Screen(&question, questionUp, 1)
      .Key(DD_SLOT_CURSOR_EAST, "GATEWAY NAV: Conjunx Sync Failed--Participation Cancelled")
      .Until("GATEWAY NAV: connection mode 4")
      .Screen(&failed, messageUp, 1);
  heads.RunWalkOnB(walk, fifoB, [&](const std::string&) { (void)heads.bKeepModes(sim, 1, 0); });
  const RESULT& rb = heads.rb;
  const bool walked = heads.walked;
  sim.Quit();
  ASSERT_TRUE(walked) << walk.sStage() << "; " << TEST_sLinesWith(rb.out, {"GATEWAY NAV", "NAV_GROUP"});
  EXPECT_TRUE(TEST_bHas(rb.out, "GATEWAY NAV: run cancelled by the user")) << sDescribe(rb);
  EXPECT_FALSE(TEST_bHas(rb.out.substr(rb.out.rfind("GATEWAY NAV: connection mode")), ", taking part")) << sDescribe(rb);
  // The menu's part of the screen; the question's box; the message's box.
  ExpectCropsMatch({{&sendMenu, 200, 10, 400, 290, "unitlink/program_setup_menu_send_once"},
                    {&question, 176, 245, 446, 111, "unitlink/program_cancel_question"},
                    {&failed, 133, 230, 533, 36, "unitlink/program_run_cancelled"}});
}

}  // namespace
