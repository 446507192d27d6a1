// Two heads taking part in the sharing through the unit-link accessory (as
// in program_unitlink_share_test), head A driven through its waypoint
// manager as a person does: what the manager's bulk lock and share and its
// deletion do on A reaches head B's store; man overboard on A is B's too;
// a waypoint marked on A is listed in B's manager. Head B's store is read
// from its files (the flash folder's waypoint records); the steps wait for
// it.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../support/acc_bus_run.h"
#include "../support/program_run.h"
#include "source/common/view_types.h"
#include "tests/support/golden.h"
#include "tests/support/key_walk.h"
#include "tests/support/link_heads.h"
#include "tests/support/link_store.h"
#include "tests/support/screen_shot.h"
#include "tests/support/still_gps.h"
#include "tests/support/trace_line.h"

namespace {

using linkstore::SharedWaypoints;

// A head stopped while a key is still on its way: the write fails instead
// of ending the test.
const bool s_bNoSigpipe = (signal(SIGPIPE, SIG_IGN), true);

constexpr const char* kTakingPart = "GATEWAY NAV: connection mode 1, taking part";
constexpr const char* kItem = kManagerItem;
constexpr const char* kSettled = "GATEWAY NAV: other head's run settled";
constexpr const char* kFix = "NMEA: position source 6 alive";

// The summary of the n-th bulk run closed once the other head's tracked run
// that follows it is over here too (EXIT during it asks whether to cancel
// the synchronisation): EXIT to the synchronisation view, EXIT again to the
// view before.
void CloseSummary(CKeyWalk& walk, size_t n) {
  walk.Until([n](const std::string& out) { return Occurrences(out, kSettled) >= n; }, "the other head's run settled")
      .Key(DD_SLOT_EXIT, "GATEWAY NAV: sharing screen: synchronisation")
      .Key(DD_SLOT_EXIT, "GATEWAY NAV: sharing screen closed");
}

// From the first row of the listed group: the options bar, its menu, "Select
// All and. . ." and in it the leaf named, whose run is answered by done.
// The bulk run it starts takes the manager's place with the synchronisation
// view, which ends on the run's summary.
void SelectAllAnd(CKeyWalk& walk, const std::string& leaf, const std::string& done) {
  walk.Press(DD_SLOT_CURSOR_NORTH)
      .Key(DD_SLOT_CURSOR_EAST, std::string(kItem) + "New\"")
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kItem, "Select All and")
      .Key(DD_SLOT_CURSOR_EAST, std::string(kItem) + "Delete\"")
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kItem, leaf + "\"")
      .Key(DD_SLOT_CURSOR_EAST, done);
}

// A marks a shared waypoint, which B stores. In A's manager, "Select All
// and. . ." / "Lock" makes A's copy locked and deletes the shared one from
// the link and from B (a bulk delete, taken on B in a tracked run);
// "Share" then shares it again and B stores it again (a bulk share); the
// item menu's "Delete" / "Selected", confirmed, deletes it on A and on B.
TEST(ProgramUnitLinkManager, LockShareAndDeleteInTheManagerReachTheOtherHead) {
  LINK_HEADS heads;
  heads.KeepStores();
  CProgram &a = heads.a, &b = heads.b;
  CAccBusSim sim(heads.cwdA, heads.sLinkArgs());
  std::atomic<bool> bReadyB{false};
  std::atomic<size_t> nTrackedB{0};
  const auto watchB = [&](const std::string& out) {
    if (TEST_bHas(out, kTakingPart)) bReadyB = true;
    nTrackedB = Occurrences(out, "GATEWAY NAV: run of kind 4 complete");
  };
  const std::string rootB = b.HostRoot();
  // B's store holds n shared waypoints, once B's tracked runs number at
  // least runs; what it holds then goes to *held.
  const auto heldOnB = [&](size_t n, size_t runs, std::multiset<std::string>* held) {
    return [&, n, runs, held](const std::string&) {
      if (nTrackedB < runs) return false;
      *held = SharedWaypoints(rootB);
      return held->size() == n;
    };
  };
  std::multiset<std::string> marked, afterLock, afterShare, afterDelete;
  const std::string fifoA = TEST_sKeypadPipe(a);
  CKeyWalk walk(fifoA);
  walk.Until([&](const std::string& out) { return bReadyB && TEST_bHas(out, kTakingPart); }, "both taking part")
      .Press(DD_SLOT_MARK)
      .Until(heldOnB(1, 0, &marked), "the marked waypoint on B");
  TEST_vOpenManager(walk);
  SelectAllAnd(walk, "Lock", "NAV_GROUP: everything in the root locked");
  walk.Until(heldOnB(0, 1, &afterLock), "the shared waypoint gone from B");
  CloseSummary(walk, 1);
  TEST_vOpenManager(walk);
  SelectAllAnd(walk, "Share", "NAV_GROUP: everything in the root shared");
  walk.Until(heldOnB(1, 2, &afterShare), "the waypoint shared again on B");
  CloseSummary(walk, 2);
  TEST_vOpenManager(walk);
  walk
      // The first row's item menu: "Delete", "Selected", and "Yes".
      .Key(DD_SLOT_CURSOR_EAST, std::string(kItem) + "Edit\"")
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kItem, "Delete\"")
      .Key(DD_SLOT_CURSOR_EAST, std::string(kItem) + "Selected\"")
      .Key(DD_SLOT_CURSOR_EAST, "NAV: question \"Delete Waypoint?\"")
      .Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: waypoint ")
      .Until(heldOnB(0, 2, &afterDelete), "the deleted waypoint gone from B");
  const bool walked = heads.bRunWalkOnA(sim, walk, watchB);
  const RESULT &ra = heads.ra, &rb = heads.rb;
  sim.Quit();
  const std::string requests = sReadFile(heads.log);
  ASSERT_TRUE(walked) << walk.sStage() << "; " << TEST_sLinesWith(ra.out, {"GATEWAY NAV", "NAV_GROUP", "NAV:"}) << "----\n"
                      << TEST_sLinesWith(rb.out, {"GATEWAY NAV", "NAV_GROUP", "NAV:"});
  EXPECT_EQ(marked.size(), 1u);
  EXPECT_TRUE(afterLock.empty());
  EXPECT_EQ(afterShare, marked) << "the same waypoint shared again";
  EXPECT_TRUE(afterDelete.empty());
  EXPECT_TRUE(TEST_bHas(ra.out, "GATEWAY NAV: bulk delete handed over")) << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(ra.out, "GATEWAY NAV: run of kind 7 complete")) << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(ra.out, "GATEWAY NAV: bulk share of ")) << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(ra.out, "GATEWAY NAV: run of kind 6 complete")) << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(requests, "link head A: tracked run asked of the other head")) << requests;
  EXPECT_TRUE(TEST_bHas(rb.out, "deleted by the other head")) << sDescribe(rb);
  EXPECT_FALSE(TEST_bHas(ra.out, "of the other head stored")) << "a waypoint came back to head A";
}

// Man overboard on A (GO TO held): B reads A's man-overboard waypoint,
// stores it as such and starts its own man-overboard navigation to it.
TEST(ProgramUnitLinkManager, ManOverboardOnOneHeadShowsItsPointOnTheOther) {
  LINK_HEADS heads;
  heads.KeepStores();
  CProgram &a = heads.a, &b = heads.b;
  CAccBusSim sim(heads.cwdA, heads.sLinkArgs());
  std::atomic<bool> bReadyB{false}, bReadB{false};
  const auto watchB = [&](const std::string& out) {
    if (TEST_bHas(out, kTakingPart)) bReadyB = true;
    if (TEST_bHas(out, "GATEWAY NAV: navigation waypoint \"MOB")) bReadB = true;
  };
  const std::string fifoA = TEST_sKeypadPipe(a);
  enum { JOIN, HOLD, RELEASE, READ } phase = JOIN;
  std::string mobA;
  heads.RunBoth(watchB, [&](const std::string& out) {
    switch (phase) {
      case JOIN:
        if (!heads.bKeepModes(sim, 1, 1) || !bReadyB || !TEST_bHas(out, kTakingPart)) return true;
        if (TEST_bPressKey(fifoA, DD_SLOT_GOTO, 1)) phase = HOLD;
        return true;
      case HOLD:
        mobA = TEST_sLastAfter(out, "NAV: man overboard at waypoint ");
        if (mobA.empty()) return true;
        phase = RELEASE;
        return true;
      case RELEASE:
        if (TEST_bPressKey(fifoA, DD_SLOT_GOTO, 0)) phase = READ;
        return true;
      case READ:
        return !(bReadB && !SharedWaypoints(b.HostRoot(), 3).empty());
    }
    return true;
  });
  const RESULT &ra = heads.ra, &rb = heads.rb;
  sim.Quit();
  ASSERT_EQ(phase, READ) << sDescribe(ra);
  EXPECT_TRUE(bReadB) << sDescribe(rb);
  // A's waypoint by name ("MOB..." in quotes after its index) in B's store.
  const size_t quote = mobA.find('"');
  ASSERT_NE(quote, std::string::npos) << mobA;
  const std::string name = mobA.substr(quote + 1, mobA.rfind('"') - quote - 1);
  EXPECT_EQ(SharedWaypoints(b.HostRoot(), 3), std::multiset<std::string>{name});
  EXPECT_TRUE(TEST_bHas(rb.out, "GATEWAY NAV: navigation waypoint \"" + name + "\" of the other head")) << sDescribe(rb);
}

}  // namespace

namespace {

// A waypoint marked on A is listed in B's waypoint manager, opened by keys
// on B once B has stored it: the manager's list pane (golden; the preview
// and the details beside it follow the clock). Both heads lie still, each
// on its own receiver, B a little north of A: B's chart view, once the
// manager is closed, shows A's waypoint south of B's boat (golden). Then
// B's manager again: "Select All and. . ." / "Delete All Shared Data",
// confirmed, empties the link and deletes the shared waypoint on both
// heads.
TEST(ProgramUnitLinkManager, AWaypointMarkedOnAShowsOnBUntilBDeletesAllShared) {
  LINK_HEADS heads;
  heads.KeepStores();
  const std::string screens = heads.sScreensOfB();
  CAccBusSim sim(heads.cwdA, heads.sLinkArgs());
  StillGps gpsA(heads.cwdA, "5040.800,N", "00103.180,W");
  StillGps gpsB(heads.cwdB, "5040.900,N", "00103.180,W");
  std::atomic<bool> bReadyA{false};
  const std::string fifoA = TEST_sKeypadPipe(heads.a), fifoB = TEST_sKeypadPipe(heads.b);
  CKeyWalk walk(fifoB, screens);
  std::vector<U16> list;
  walk.Until(kTakingPart).Until([&](const std::string&) { return bReadyA.load(); }, "A taking part")
      .Then([&](const std::string&) {
        (void)(TEST_bPressKey(fifoA, DD_SLOT_MARK, 1) && TEST_bPressKey(fifoA, DD_SLOT_MARK, 0));
      })
      .Until("GATEWAY NAV: waypoint \"WP001\" of the other head stored");
  TEST_vOpenManager(walk);
  walk.Screen(&list, {}, 3);
  // The list, then the options bar; EXIT there closes the manager. VIEW to
  // the chart view; its chart part (the readout row below it follows the
  // clock) once two screens in a row show it alike.
  std::vector<U16> chart, before;
  const auto settled = [&before](const std::vector<U16>& px) {
    const std::vector<U16> part = screenshot::Crop(px, 0, 0, 800, 480);
    const bool same = part == before;
    before = part;
    return same;
  };
  walk.Press(DD_SLOT_EXIT)
      .Key(DD_SLOT_EXIT, "NAV_GROUP: manager closed")
      .Until(kFix)
      .KeyTo(DD_SLOT_VIEW, "VIEWKEY: view ", std::to_string(CHART_VIEW_PRIORITY))
      .Screen(&chart, settled, 1);
  TEST_vOpenManager(walk);
  SelectAllAnd(walk, "Delete All Shared Data",
               "NAV: question \"Delete All Shared Waypoints from this control head, the Conjunx");
  std::multiset<std::string> sharedA, sharedB;
  walk.Key(DD_SLOT_CURSOR_EAST, "GATEWAY NAV: all shared data deleted here, on the link and the other head")
      .Until(
          [&](const std::string&) {
            sharedA = SharedWaypoints(heads.a.HostRoot());
            sharedB = SharedWaypoints(heads.b.HostRoot());
            return sharedA.empty() && sharedB.empty();
          },
          "the shared waypoint gone from A and B");
  // Both in normal operation, on their receivers; A marks once it has a fix.
  heads.RunWalkOnB(
      walk, fifoB,
      [&](const std::string& out) {
        if (heads.bKeepModes(sim, 1, 1) && TEST_bHas(out, kTakingPart) && TEST_bHas(out, kFix)) bReadyA = true;
      },
      240, kAccBusNormalStartKeys);
  sim.Quit();
  ASSERT_TRUE(heads.walked) << walk.sStage() << "; "
                            << TEST_sLinesWith(heads.rb.out, {"GATEWAY NAV", "NAV_GROUP", "VIEWKEY", "NMEA"}) << "----\n"
                            << TEST_sLinesWith(heads.ra.out, {"GATEWAY NAV", "NAV_GROUP"});
  // The link empties both its lists on B's command; A deletes its own.
  const std::string requests = sReadFile(heads.log);
  EXPECT_TRUE(TEST_bHas(requests, "link head B: all shared data deleted")) << requests;
  EXPECT_TRUE(TEST_bHas(heads.ra.out, "GATEWAY NAV: all shared waypoints and routes deleted by the other head"))
      << sDescribe(heads.ra);
  ASSERT_EQ(list.size(), 800u * 600u);
  ExpectMatchesGolden(screenshot::Crop(list, 0, 95, 400, 368).data(), 400, 368, 400,
                      "unitlink/program_b_manager_lists_a_mark");
  ASSERT_EQ(chart.size(), 800u * 600u);
  ExpectMatchesGolden(screenshot::Crop(chart, 0, 0, 800, 480).data(), 800, 480, 800,
                      "unitlink/program_b_chart_shows_a_mark");
}

}  // namespace
