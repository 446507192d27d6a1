// Routes shared between two heads through the unit-link accessory (as in
// program_unitlink_share_test), head A driven through its waypoint manager
// as a person does, in one run of both heads: three waypoints marked on A
// reach B, and one renamed through "Edit" is renamed there; a route planned
// from the others ("New", "New Route", "Plan Route", the points picked,
// "Save"), renamed ("Edit", the name stepped), given one more point
// ("Add/Remove") and deleted on A after one of its points was taken out of
// the list is followed in B's store, read back from its files after each
// step. The manager's list and dialogs trace where their cursor stands,
// which the walk follows.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../support/acc_bus_run.h"
#include "../support/program_run.h"
#include "tests/support/key_walk.h"
#include "tests/support/link_heads.h"
#include "tests/support/link_store.h"
#include "tests/support/trace_line.h"

namespace {

using linkstore::ROUTE_FILE;

// A head stopped while a key is still on its way: the write fails instead
// of ending the test.
const bool s_bNoSigpipe = (signal(SIGPIPE, SIG_IGN), true);

constexpr const char* kTakingPart = "GATEWAY NAV: connection mode 1, taking part";
constexpr const char* kStarted = "GATEWAY NAV: start-up complete";
constexpr const char* kItem = kManagerItem;

constexpr const char* kField = "NAV_GROUP: field \"";
constexpr const char* kBar = "NAV_GROUP: options bar";
constexpr const char* kRow = "NAV_GROUP: row \"";
constexpr const char* kPlace = "NAV_GROUP: ";

std::string Item(const std::string& name) { return std::string(kItem) + name + "\""; }


// To the row of this head's own item named (the list also shows the other
// head's waypoints, which the network shares): down one row (from a bar
// into the list), up to the options bar, then down row by row.
void ToItem(CKeyWalk& walk, const std::string& name) {
  walk.KeyTo(DD_SLOT_CURSOR_SOUTH, kPlace, "row ")
      .KeyTo(DD_SLOT_CURSOR_NORTH, kPlace, "options bar")
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kRow, name + "\" (" + (name.rfind("RT", 0) == 0 || name.rfind("ST", 0) == 0 ? "8" : "0"));
}

// In an edit window on its "Name" field: the name's first letter one step
// up, then "Save", answered by saved.
void FirstLetterUpAndSave(CKeyWalk& walk, const std::string& saved) {
  walk.Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: field \"Name\" at 1")
      .Key(DD_SLOT_CURSOR_NORTH, "NAV_GROUP: field \"Name\" at 1")
      .Key(DD_SLOT_CURSOR_WEST, "NAV_GROUP: field \"Name\" at 0")
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kField, "Save\"")
      .Key(DD_SLOT_CURSOR_EAST, saved);
}

TEST(ProgramUnitLinkRoutes, ARouteMadeChangedAndDeletedOnOneHeadFollowsOnTheOther) {
  LINK_HEADS heads;
  heads.KeepStores();
  CAccBusSim sim(heads.cwdA, heads.sLinkArgs());
  std::atomic<bool> bReadyB{false};
  const auto watchB = [&](const std::string& out) {
    if (TEST_bHas(out, kTakingPart) && TEST_bHas(out, kStarted)) bReadyB = true;
  };
  const std::string rootA = heads.a.HostRoot(), rootB = heads.b.HostRoot();
  // B's store holds n shared waypoints.
  const auto sharedOnB = [&](size_t n) {
    return [&, n](const std::string&) { return linkstore::SharedWaypoints(rootB).size() == n; };
  };
  // B's routes read as want; what B holds goes to *held at each look.
  const auto routesOnB = [&](std::vector<ROUTE_FILE> want, std::vector<ROUTE_FILE>* held) {
    return [&, want, held](const std::string&) {
      *held = linkstore::Routes(rootB);
      return *held == want;
    };
  };
  const ROUTE_FILE made{true, "RT001", {"WP001", "WP002"}};
  const ROUTE_FILE renamed{true, "ST001", {"WP001", "WP002"}};
  const ROUTE_FILE longer{true, "ST001", {"WP001", "WP002", "XP003"}};
  std::vector<ROUTE_FILE> pickedB, madeB, renamedB, longerB, goneB;
  std::multiset<std::string> sharedA, sharedB, editedB;

  CKeyWalk walk(TEST_sKeypadPipe(heads.a));
  // Both start-ups through (a waypoint stored during A's would have A ask
  // how to bring the data into step).
  walk.Until([&](const std::string& out) { return bReadyB && TEST_bHas(out, kStarted); }, "both taking part");
  // Each mark's "Created" message answered with EXIT before the next.
  for (size_t n = 1; n <= 3; ++n) {
    const std::string created = "\"Waypoint WP00" + std::to_string(n) + " Created\"";
    // The later ones at the chart cursor, moved off the one before.
    if (n > 1) walk.Press(DD_SLOT_CURSOR_NORTH).Press(DD_SLOT_CURSOR_NORTH);
    walk.Key(DD_SLOT_MARK, "alarm: showing " + created)
        .Key(DD_SLOT_EXIT, "alarm: " + created + " (kind 25) answered by a key")
        .Until(sharedOnB(n), "marked waypoint on B");
  }
  TEST_vOpenManager(walk);
  // WP003's item menu, "Edit": the name's first letter one step up, "Save":
  // renamed on B too.
  ToItem(walk, "WP003");
  walk.Key(DD_SLOT_CURSOR_EAST, Item("Edit"))
      .Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: edit waypoint WP003");
  FirstLetterUpAndSave(walk, "NAV_GROUP: waypoint XP003 saved");
  walk.Until(
      [&](const std::string&) {
        editedB = linkstore::SharedWaypoints(rootB);
        return editedB == std::multiset<std::string>{"WP001", "WP002", "XP003"};
      },
      "the renamed waypoint on B");
  walk
      // Options bar, "New", "New Route": its window (name, shared,
      // visible), "Plan Route" makes RT001 and lists the root to pick from,
      // the new route highlighted last.
      .KeyTo(DD_SLOT_CURSOR_NORTH, kPlace, "options bar")
      .Key(DD_SLOT_CURSOR_EAST, Item("New"))
      .Key(DD_SLOT_CURSOR_EAST, Item("New Group"))
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kItem, "New Route\"")
      .Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: window \"New Route\" open")
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kField, "Plan Route\"")
      .Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: new route RT001 ");
  ToItem(walk, "WP001");
  // Each pick changes the route on the link; the link keeps only the last
  // change of a kind for the other head to read, so B reads the first
  // before the second is made.
  walk.Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: waypoint WP001 added to route RT001")
      .Until(routesOnB({ROUTE_FILE{true, "RT001", {"WP001"}}}, &pickedB), "the first point on B");
  ToItem(walk, "WP002");
  walk.Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: waypoint WP002 added to route RT001")
      // "Save" on the bar.
      .Key(DD_SLOT_EXIT, kBar)
      .Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: route RT001 saved, 2 points")
      .Until(routesOnB({made}, &madeB), "the route on B");
  // The route: its item menu, "Edit"; the name's first
  // letter one step up, and "Save".
  ToItem(walk, "RT001");
  walk.Key(DD_SLOT_CURSOR_EAST, Item("Open"))
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kItem, "Edit\"")
      .Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: window \"Edit Route\" open");
  FirstLetterUpAndSave(walk, "NAV_GROUP: route header ST001 saved");
  walk.Until(routesOnB({renamed}, &renamedB), "the new name on B");
  // The route's item menu again, "Add/Remove": XP003 appended, "Save".
  ToItem(walk, "ST001");
  walk.Key(DD_SLOT_CURSOR_EAST, Item("Open"))
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kItem, "Add/Remove\"")
      .Press(DD_SLOT_CURSOR_EAST);
  ToItem(walk, "XP003");
  walk.Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: waypoint XP003 added to route ST001")
      .Key(DD_SLOT_EXIT, kBar)
      .Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: route ST001 saved, 3 points")
      .Until(routesOnB({longer}, &longerB), "the longer route on B");
  // WP001's item menu, "Delete", "Selected", "Yes": out of the list, kept
  // by the route (nothing goes to the link).
  ToItem(walk, "WP001");
  walk.Key(DD_SLOT_CURSOR_EAST, Item("Edit"))
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kItem, "Delete\"")
      .Key(DD_SLOT_CURSOR_EAST, Item("Selected"))
      .Key(DD_SLOT_CURSOR_EAST, "NAV: question \"Delete Waypoint?\"")
      .Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: waypoint ");
  // The route's item menu, "Delete", "Selected", "Yes": the route and WP001
  // (in no list now) go together, and B follows both: no route is left
  // there, and both heads hold the same shared waypoints afterwards.
  ToItem(walk, "ST001");
  walk.Key(DD_SLOT_CURSOR_EAST, Item("Open"))
      .KeyTo(DD_SLOT_CURSOR_SOUTH, kItem, "Delete\"")
      .Key(DD_SLOT_CURSOR_EAST, Item("Selected"))
      .Key(DD_SLOT_CURSOR_EAST, "NAV: question \"Delete Route?\"")
      .Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: 8800 deleted")
      .Until(
          [&](const std::string& out) {
            if (!routesOnB({}, &goneB)(out)) return false;
            sharedA = linkstore::SharedWaypoints(rootA);
            sharedB = linkstore::SharedWaypoints(rootB);
            return sharedA == sharedB;
          },
          "the route gone from B, the same waypoints on both");
  const bool walked = heads.bRunWalkOnA(sim, walk, watchB);
  const RESULT &ra = heads.ra, &rb = heads.rb;
  sim.Quit();
  const std::string requests = sReadFile(heads.log);
  ASSERT_TRUE(walked) << walk.sStage() << "; B holds " << linkstore::sDescribe(linkstore::Routes(rootB))
                      << "; A holds " << linkstore::sDescribe(linkstore::Routes(rootA)) << "; " << sDescribe(ra)
                      << sDescribe(rb);
  EXPECT_TRUE(goneB.empty());
  // The planned route reached B as one route changed point by point.
  EXPECT_EQ(Occurrences(rb.out, "of the other head stored"), 4u) << "three waypoints and one route";
  EXPECT_TRUE(TEST_bHas(rb.out, "GATEWAY NAV: route \"ST001\" of the other head edited")) << sDescribe(rb);
  EXPECT_TRUE(TEST_bHas(rb.out, "GATEWAY NAV: route \"ST001\" of the other head modified")) << sDescribe(rb);
  EXPECT_TRUE(TEST_bHas(rb.out, "GATEWAY NAV: route \"ST001\" deleted by the other head")) << sDescribe(rb);
  EXPECT_TRUE(TEST_bHas(requests, "link head A: route message sequence at 496")) << requests;
  EXPECT_FALSE(TEST_bHas(ra.out, "of the other head stored")) << "something came back to head A";
  // WP001 went with the route.
  EXPECT_EQ(sharedA, (std::multiset<std::string>{"WP002", "XP003"}));
  EXPECT_TRUE(TEST_bHas(rb.out, "GATEWAY NAV: waypoint \"XP003\" of the other head edited")) << sDescribe(rb);
}

}  // namespace
