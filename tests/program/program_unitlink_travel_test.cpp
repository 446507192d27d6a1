// Two heads taking part in the sharing through the unit-link accessory (as
// in program_unitlink_manager_test), head A driven through its keys as a
// person does, in one walk: three marks and a route of them made in A's
// manager reach B; the route travelled in reverse on A is travelled in
// reverse on B over B's own copies of its points (none is copied as a
// temporary waypoint); "Skip Next Waypoint" and "Cancel Navigation" in A's
// quick-access menu skip and stop B's navigation; "Target", "Grid" and
// "Go To" on a waypoint in A's manager reach B's navigation; the "Trolling
// Grid Rotation" turned to 45 on A is taken by B (SNGA 45) and not sent
// back. Each command is taken once on B; B writes no command to the link.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../support/acc_bus_run.h"
#include "../support/program_run.h"
#include "tests/support/key_walk.h"
#include "tests/support/link_heads.h"
#include "tests/support/link_heads.h"
#include "tests/support/link_store.h"
#include "tests/support/trace_line.h"

namespace {

// A head stopped while a key is still on its way: the write fails instead
// of ending the test.
const bool s_bNoSigpipe = (signal(SIGPIPE, SIG_IGN), true);

constexpr const char* kTakingPart = "GATEWAY NAV: connection mode 1, taking part";

std::string Item(const std::string& name) { return std::string(kManagerItem) + name + "\""; }

// The leaf named in the item menu of the manager's second row (the first
// waypoint, after the route), whose action closes the manager.
void FirstWaypointDoes(CKeyWalk& walk, const std::string& leaf, std::vector<U16>* shot) {
  TEST_vOpenManager(walk);
  walk.Screen(shot, {}, 2, "screen before key")
      .Press(DD_SLOT_CURSOR_SOUTH)
      .Screen(shot, {}, 2, "screen after key")
      .Key(DD_SLOT_CURSOR_EAST, Item("Edit"))
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kManagerItem, leaf + "\"")
      .Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: manager closed");
}

// The note an action shows (a box that takes the next key) closed with
// EXIT, or gone by itself.
void CloseNote(CKeyWalk& walk, const std::string& note) {
  const std::string shown = "alarm: showing \"" + note + "\"";
  walk.Until(shown).Key(
      DD_SLOT_EXIT,
      [note](const std::string& out, size_t mark) {
        return out.find("\"" + note + "\" (kind 25) answered by a key", mark) != std::string::npos ||
               out.find("alarm: cleared \"" + note + "\"") != std::string::npos;
      },
      "note closed");
}

// The quick-access menu's row named, pressed and its confirmation pressed
// (shown on the screen); answered by answer. The menu stays open.
void QuickMenu(CKeyWalk& walk, const std::string& row, CKeyWalk::ANSWER answer, std::vector<U16>* shot) {
  walk.Key(DD_SLOT_MENU, "menu: open menu kind 2")
      .Row(row)
      .Press(DD_SLOT_CURSOR_EAST)
      .Screen(shot, {}, 2, "confirmation of " + row)
      .Key(DD_SLOT_CURSOR_EAST, std::move(answer), row);
}
// EXIT until no menu is open.
void CloseMenu(CKeyWalk& walk) {
  walk.Key(
      DD_SLOT_EXIT,
      [](const std::string& out, size_t) { return TEST_sLastAfter(out, "menu: open menu kind ", 0) == "0"; },
      "menu closed");
}

TEST(ProgramUnitLinkTravel, NavigationCommandsOfOneHeadAreFollowedByTheOther) {
  LINK_HEADS heads;
  heads.KeepStores();
  CProgram &a = heads.a, &b = heads.b;
  const std::string screensA = a.HostRoot() + "/../screen";
  std::filesystem::create_directories(screensA);
  a.SetEnv("TESSIX_SCREEN_DIR", screensA);
  // The cursor's steps are traced ("NAV: cursor moved at").
  a.SetEnv("TESSIX_TRACE_FRAMES", "1");
  CAccBusSim sim(heads.cwdA, heads.sLinkArgs());
  // B's trace so far, for A's walk to wait on.
  std::mutex mutex;
  std::string traceB;
  const auto watchB = [&](const std::string& out) {
    std::lock_guard<std::mutex> lock(mutex);
    traceB = out;
  };
  const auto seenOnB = [&](const std::string& text, size_t n = 1) {
    return [&, text, n](const std::string&) {
      std::lock_guard<std::mutex> lock(mutex);
      return Occurrences(traceB, text) >= n;
    };
  };
  const auto answeredOnB = [&](const std::string& text) {
    // The count before the key is taken when the key's step starts.
    return [&, text, before = (size_t)-1](const std::string&, size_t) mutable {
      std::lock_guard<std::mutex> lock(mutex);
      const size_t now = Occurrences(traceB, text);
      if (before == (size_t)-1) before = now;
      return now > before;
    };
  };
  const std::string rootB = b.HostRoot();
  std::multiset<std::string> sharedB;
  const std::string fifoA = TEST_sKeypadPipe(a);
  CKeyWalk walk(fifoA, screensA);
  std::vector<U16> shot;
  // A key whose answer is only on the screen (the manager's rows, the
  // route window's fields): each goes once the screen has been drawn again
  // and waits for it to be drawn after it.
  const auto pressSeen = [&](int slot) {
    walk.Screen(&shot, {}, 2, "screen before key").Press(slot).Screen(&shot, {}, 2, "screen after key");
  };

  walk.Until(seenOnB(kTakingPart), "B taking part").Until(kTakingPart);
  // Three marks, each stored on B; the box each mark shows is closed. The
  // first is at the boat, the others at the chart's cursor moved twenty
  // steps south each time (behind the boat, which heads north).
  for (size_t k = 1; k <= 3; ++k) {
    if (k > 1) walk.Keys(DD_SLOT_CURSOR_SOUTH, 20, "NAV: cursor moved at");
    walk.Key(DD_SLOT_MARK, "alarm: showing \"Waypoint WP00" + std::to_string(k) + " Created\"")
        .Key(DD_SLOT_EXIT, "\" (kind 25) answered by a key")
        .Until(seenOnB("\" of the other head stored", k), "mark on B");
  }
  // EXIT takes the cursor away.
  walk.Then([&](const std::string&) { sharedB = linkstore::SharedWaypoints(rootB); }).Press(DD_SLOT_EXIT);
  // The manager's options, "New", "New Route": its window's "Plan Route".
  TEST_vOpenManager(walk);
  walk.Press(DD_SLOT_CURSOR_NORTH)
      .Key(DD_SLOT_CURSOR_EAST, Item("New"))
      .Key(DD_SLOT_CURSOR_EAST, Item("New Group"))
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kManagerItem, "New Route\"");
  pressSeen(DD_SLOT_CURSOR_EAST);
  for (int i = 0; i < 3; ++i) pressSeen(DD_SLOT_CURSOR_SOUTH);
  walk.Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: new route RT001").Screen(&shot, {}, 2, "the listing back");
  // The listing goes by name, the new route first. The route is written to
  // the link as made and at each point picked, and B takes each; the
  // listing is then drawn again from its first row: down to each waypoint
  // in turn.
  for (size_t i = 0; i < 3; ++i) {
    walk.Until(seenOnB("GATEWAY NAV: route \"RT001\" of the other head ", i + 1), "B's route");
    for (size_t k = 0; k <= i; ++k) pressSeen(DD_SLOT_CURSOR_SOUTH);
    walk.Key(DD_SLOT_CURSOR_EAST, " added to route RT001");
  }
  // "Save" on the lower bar; B stores the route.
  pressSeen(DD_SLOT_EXIT);
  walk.Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: route RT001 saved, 3 points")
      .Until(seenOnB("GATEWAY NAV: route \"RT001\" of the other head ", 4), "the route on B");
  // The route's row (the first), "Travel", "Reverse".
  pressSeen(DD_SLOT_CURSOR_SOUTH);
  walk.Key(DD_SLOT_CURSOR_EAST, Item("Open"))
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kManagerItem, "Travel\"")
      .Key(DD_SLOT_CURSOR_EAST, Item("Forward"))
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kManagerItem, "Reverse\"")
      .Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: manager closed")
      .Until(seenOnB("GATEWAY NAV: route \"RT001\" travelled by the other head in reverse"), "reverse travel on B")
      .Until(seenOnB("reverse 1, initial backwards"), "B travelling");
  CloseNote(walk, "Navigation begun along route RT001 in reverse");
  QuickMenu(walk, "Skip Next Waypoint", answeredOnB("GATEWAY NAV: navigation command 5 of the other head"), &shot);
  CloseMenu(walk);
  // "Cancel Navigation" asks whether to save the route travelled: no.
  QuickMenu(
      walk, "Cancel Navigation",
      [](const std::string& out, size_t mark) { return out.find("NAV: question \"", mark) != std::string::npos; },
      &shot);
  // The stop goes to B as the question is asked.
  walk.Key(DD_SLOT_CURSOR_WEST, "NAV: navigation ended, ")
      .Until(seenOnB("GATEWAY NAV: navigation command 4 of the other head"), "stop on B")
      .Until(seenOnB("NAV: navigation ended, "), "B's navigation ended");
  CloseMenu(walk);
  FirstWaypointDoes(walk, "Target", &shot);
  walk.Until(seenOnB("of the other head (reply code 33)"), "target on B");
  FirstWaypointDoes(walk, "Grid", &shot);
  walk.Until(seenOnB("of the other head (reply code 34)"), "grid on B");
  // The grid turned to 45 degrees, a degree a key.
  walk.MainMenu().Tab("Nav").Row("Trolling Grid Rotation");
  for (int i = 0; i < 45; ++i) walk.Press(DD_SLOT_CURSOR_EAST);
  walk.Until(seenOnB("GATEWAY NAV: grid rotated to 45 by the other head"), "rotation on B");
  // Last, as its arrival near the boat raises an alarm that takes a key.
  FirstWaypointDoes(walk, "Go To", &shot);
  walk.Until(seenOnB("of the other head (reply code 35)"), "go to on B");

  const bool walked = heads.bRunWalkOnA(sim, walk, watchB, 270);
  const RESULT &ra = heads.ra, &rb = heads.rb;
  sim.Quit();
  const std::string requests = sReadFile(heads.log);
  ASSERT_TRUE(walked) << walk.sStage() << "; " << sDescribe(ra) << sDescribe(rb);
  EXPECT_EQ(sharedB.size(), 3u);
  // B travels and goes to its own copies of the points: none is copied
  // as a temporary waypoint for the travel.
  EXPECT_FALSE(TEST_bHas(rb.out, "added for the travel")) << sDescribe(rb);
  EXPECT_EQ(linkstore::SharedWaypoints(rootB, 1), sharedB) << "B's shared waypoints changed";
  EXPECT_TRUE(TEST_bHas(rb.out, "NAV: start from waypoint 0 in list, middle -1, reverse action 0, reverse 1"))
      << sDescribe(rb);
  // Each command taken once on B, none sent back to A.
  EXPECT_EQ(Occurrences(rb.out, "GATEWAY NAV: navigation command 5 of the other head"), 1u);
  EXPECT_EQ(Occurrences(rb.out, "GATEWAY NAV: navigation command 4 of the other head"), 1u);
  for (const char* once : {"of the other head (reply code 33)", "of the other head (reply code 34)",
                           "of the other head (reply code 35)", "GATEWAY NAV: grid rotated to 45 by the other head"})
    EXPECT_EQ(Occurrences(rb.out, once), 1u) << once;
  for (const char* back : {"GATEWAY NAV: grid rotated to", "GATEWAY NAV: navigation command",
                           "GATEWAY NAV: navigation waypoint", "travelled by the other head"})
    EXPECT_FALSE(TEST_bHas(ra.out, back)) << back;
  EXPECT_FALSE(TEST_bHas(requests, "B: unit 3 write 368")) << "B wrote a navigation command";
  EXPECT_TRUE(TEST_bHas(requests, "A: unit 3 write 368+1")) << requests;
}

}  // namespace
