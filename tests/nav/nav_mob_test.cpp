// Man overboard and the target/grid marks: the stored "MOB" waypoint, the
// navigation back to it, the "Cancel MOB Navigation" action, go-to refused
// meanwhile, the cancel, a full store, and the target and grid keys with
// their clicks.
#include <string>
#include <vector>

#include "data/icons.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_goto.h"
#include "source/nav/t_nav_mob.h"
#include "source/nav/t_nav_target.h"
#include "source/nav/t_nav_text.h"
#include "tests/nav/nav_test_env.h"

using namespace navtest;

namespace {

// 14 March 2026 15:30 local at UTC-5 with daylight saving: 19:30 UTC.
constexpr U32 MARCH_14_1930_UTC = 1773516600u;

// Every Mob test starts with no man-overboard, target or grid waypoint, SLTZ at -300 with SDST on,
// 12.345 m of depth and a fix at 45N 93W making 3 at 90 degrees; with that zone and daylight
// saving, 19:30 UTC reads as 15:30 local.
class Mob : public NavFixture {
protected:
  void SetUp() override {
    NavFixture::SetUp();
    T_NAV_vSetMOBWaypoint(NAV_NONE_ID);
    SetU32("ITWP", NAV_NONE_ID);
    SetU32("IGWP", NAV_NONE_ID);
    H_DATABASE_bUpdateEverythingS32(FCID("SLTZ"), -300, P_NORMAL, D_UNKNOWN,
                                    nullptr, DB_NO_TIMEOUT);
    SetBool("SDST", TRUE);
    SetFloat("IDEP", 12.345f);
    Fix(Mercator(45.0, -93.0), 3.0f, 90.0f);
  }
};

// A go-to and a grid centre are set first, so the start can be seen to replace the one and cancel
// the other.
TEST_F(Mob, StartStoresTheWaypointAndNavigatesBackToIt) {
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), MARCH_14_1930_UTC, P_NORMAL,
                                  D_DATETIME, nullptr, DB_NO_TIMEOUT);
  const U16 dest = AddWaypoint("FAR", Mercator(45.1, -93.1));
  ASSERT_TRUE(T_NAV_bStartCurrentRouteWithWaypt(dest));
  const U16 grid = AddWaypoint("GRID", Mercator(45.2, -93.2));
  T_NAV_vGridWaypoint(grid);
  // Clears the setup's clicks so the check after the start sees only the start's own.
  DrainClicks();

  T_NAV_vStartMOB();
  const U16 mob = T_NAV_u16MOBWaypoint();
  ASSERT_NE(mob, NAV_NONE_ID);
  const WAYPOINT *w = T_NAV_TWR_pGetWaypoint(mob);
  ASSERT_NE(w, nullptr);
  // MOB followed by the local month, day, hour and minute: 03141530 for 15:30 on 14 March.
  EXPECT_STREQ(w->sName, "MOB03141530");
  EXPECT_EQ(w->u8Status(), WP_STATUS_MOB);
  EXPECT_EQ(w->u8Icon, 30);
  // Depth is stored in hundredths: 12.345 m becomes 1235.
  EXPECT_EQ(w->u16Depth, 1235);
  EXPECT_EQ(w->pt.x, Mercator(45.0, -93.0).x);
  EXPECT_EQ(U32Key("ITWP"), mob);
  EXPECT_EQ(U32Key("IGWP"), NAV_NONE_ID) << "the grid centre is cancelled";
  EXPECT_FALSE(Clicked(SEMA_KEYCLICK_GOOD))
      << "no click when a grid was cancelled";
  // The route back has two entries, both the MOB waypoint, so origin and destination are the same
  // record.
  EXPECT_EQ(U32Key("INIP"), 1u);
  EXPECT_EQ(U32Key("IOWP"), mob);
  EXPECT_EQ(U32Key("IDWP"), mob);
  EXPECT_EQ(s_CurrentRoute.nCount(), 2u);
  EXPECT_EQ(s_CurrentRoute.anWaypoint[0], mob);
  EXPECT_EQ(s_CurrentRoute.anWaypoint[1], mob);
  // MOBX and MOBY publish the mark in degrees, latitude then longitude.
  EXPECT_NEAR(FloatKey("MOBX"), 45.0, 1e-4);
  EXPECT_NEAR(FloatKey("MOBY"), -93.0, 1e-4);
  EXPECT_EQ(T_NAV_ALARM_pcLastNote(), std::string("MOB navigation started"));
  EXPECT_TRUE(T_NAV_bIsMOBInProgress());

  // The cancel ends navigation and the target but keeps the waypoint, with the good click.
  T_NAV_vCancelMOB();
  EXPECT_EQ(T_NAV_u16MOBWaypoint(), NAV_NONE_ID);
  EXPECT_FALSE(T_NAV_bIsMOBInProgress());
  EXPECT_EQ(U32Key("INIP"), 0u);
  EXPECT_EQ(U32Key("ITWP"), NAV_NONE_ID);
  EXPECT_EQ(Status(mob), WP_STATUS_MOB)
      << "the waypoint stays after the cancel";
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_GOOD));
}

// The "Cancel MOB Navigation" requests that reached the menu task since the
// last call: "+" for a registration, "-" for a removal.
struct CancelMOBRequest {
  char op;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
  const ICON *icon;
  MENU_PRIORITY priority;
  MENU_USER_LEVEL level;
  MENU_ACTION_FUNC action;
  BOOLEAN confirm;
};
// Drains the M_MENU mailbox until it is empty, keeping only messages for the Cancel_MOB item; the
// name is matched by pointer, not by text.
std::vector<CancelMOBRequest> CancelMOBRequests() {
  std::vector<CancelMOBRequest> out;
  while (void *p = L_MBOX_Receive(M_MENU)) {
    const auto *g = (const GENERIC_MESSAGE *)p;
    // The generic header's Cmd picks the message type the rest is read as.
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const auto *m = (const MSG_ADD_MENU_ITEM *)p;
      const MENU_DESCRIPTOR &d = m->descriptor;
      if (d.pMenuName == Cancel_MOB)
        out.push_back({'+', m->view, m->splitType, m->pMenuIcon,
                       d.menuPriority, d.menuUserLevel,
                       d.parameters.action.pt2Function,
                       d.parameters.action.confirm});
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
      const auto *m = (const MSG_REMOVE_MENU *)p;
      if (m->pMenuName == Cancel_MOB)
        out.push_back({'-', m->view, m->splitType, nullptr, (MENU_PRIORITY)0,
                       M_BASIC, nullptr, FALSE});
    }
    // Every received message is freed, matched or not.
    H_MEMORY_vFree(p);
  }
  return out;
}

TEST_F(Mob, CancelIsOfferedAndGoToRefusedWhileItRuns) {
  // TMNU names the mailbox the navigation code sends menu requests to; pointing it at M_MENU lets
  // the test read them.
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX,
                                  nullptr, DB_NO_TIMEOUT);
  // Drops requests left from earlier so the count below covers only this start.
  CancelMOBRequests();
  T_NAV_vStartMOB();
  ASSERT_TRUE(T_NAV_bIsMOBInProgress());
  std::vector<CancelMOBRequest> got = CancelMOBRequests();
  ASSERT_EQ(got.size(), 1u) << "one registration for every view";
  const CancelMOBRequest &r = got[0];
  EXPECT_EQ(r.op, '+');
  EXPECT_EQ(r.view, (LAYER_ID)USED_BY_ALL);
  EXPECT_EQ(r.split, SPLIT_FULL_WINDOW);
  EXPECT_EQ(r.icon, &MOB_cancel_icon);
  EXPECT_EQ(r.priority, (MENU_PRIORITY)0);
  EXPECT_EQ(r.level, M_BASIC);
  EXPECT_EQ(r.action, &T_NAV_vCancelMOB);
  EXPECT_TRUE(r.confirm) << "cancelling asks first";

  // Every way to a go-to is refused with the note and the bad click, and
  // the navigation back to the man overboard goes on.
  const U16 mob = T_NAV_u16MOBWaypoint();
  const U16 other = AddWaypoint("OTHER", Mercator(45.1, -93.1));
  // A cursor waypoint other than the MOB gives both go-to actions a target to refuse.
  SetU32("ICWP", other);
  struct GoTo {
    const char *what;
    void (*fn)(void);
  } ways[] = {{"GO TO key", &T_NAV_vHandleGoTo},
              {"Select Point to Go To", &T_NAV_vSelectPointToGoTo}};
  for (const GoTo &w : ways) {
    SCOPED_TRACE(w.what);
    // Replaces the last note with a placeholder, so the note checked below must come from this
    // attempt.
    T_NAV_ALARM_vSetNavUIRawNoteWithTimeout("-", 1);
    DrainClicks();
    w.fn();
    EXPECT_STREQ(T_NAV_ALARM_pcLastNote(), "MOB navigation is in progress");
    EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
    EXPECT_FALSE(Clicked(SEMA_KEYCLICK_GOOD));
    // Destination and route position stay as the MOB start left them.
    EXPECT_EQ(U32Key("IDWP"), mob);
    EXPECT_EQ(U32Key("INIP"), 1u);
  }

  // The cancel sends one removal matching the registration made at the start.
  T_NAV_vCancelMOB();
  got = CancelMOBRequests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, '-');
  EXPECT_EQ(got[0].view, (LAYER_ID)USED_BY_ALL);
  EXPECT_EQ(got[0].split, SPLIT_FULL_WINDOW);
  EXPECT_FALSE(T_NAV_bIsMOBInProgress());
}

// Navigation ended by other means (playback, the end of a route) leaves man
// overboard active and its action offered: the cancel takes the action away
// all the same, without an autopilot.
TEST_F(Mob, CancelAfterTheNavigationEndedRemovesTheAction) {
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX,
                                  nullptr, DB_NO_TIMEOUT);
  // IPNE is false, as in the position-hold test where the same setting means no autopilot.
  SetBool("IPNE", FALSE);
  struct Case {
    const char *what;
    void (*end)(void);
  } cases[] = {
      {"navigation ended (playback)", [] { T_NAV_vStopNavigating(FALSE, nullptr); }},
      {"cancelled on the linked unit", &T_NAV_vStopMOB},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    T_NAV_vStartMOB();
    // Either ending leaves man overboard active, with its menu action still registered.
    c.end();
    ASSERT_EQ(U32Key("INIP"), 0u);
    // Drops the registration from the start so only the cancel's request remains.
    CancelMOBRequests();
    T_NAV_vCancelMOB();
    const std::vector<CancelMOBRequest> got = CancelMOBRequests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].op, '-');
    EXPECT_FALSE(T_NAV_bIsMOBInProgress());
  }
}

TEST_F(Mob, NameAndStartTimeFollowTheClock) {
  struct Case {
    U32 idtm;
    BOOLEAN valid;
    const char *name;
  } cases[] = {{MARCH_14_1930_UTC, TRUE, "MOB03141530"},
               {MARCH_14_1930_UTC + 60, FALSE, "MOB"}};
  for (const Case &c : cases) {
    if (c.valid) {
      H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), c.idtm, P_NORMAL,
                                      D_DATETIME, nullptr, DB_NO_TIMEOUT);
    } else {
      // Re-initialising the database leaves IDTM without a value, so the name falls back to plain
      // MOB; this case's idtm goes unused.
      H_DATABASE_vInit(); // no clock at all
    }
    // Room for MOB, eight digits and the terminator, with one byte spare.
    char name[13] = {};
    T_NAV_vCreateMOBName(name, sizeof name);
    EXPECT_STREQ(name, c.name);
  }
}

// A record marked on the linked unit carries its own time, 1999000, earlier than the local clock
// of 2000000.
TEST_F(Mob, StartFromTheLinkedUnitCountsFromItsMark) {
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), 2000000, P_NORMAL, D_DATETIME,
                                  nullptr, DB_NO_TIMEOUT);
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.vSetStatus(WP_STATUS_MOB);
  w.pt = Mercator(45.0, -93.0);
  strncpy(w.sName, "MOB", sizeof w.sName);
  w.u32DateTime = 1999000; // marked on the other unit before the clock here
  const U16 id = T_NAV_TWR_nAddWaypoint(&w, FALSE);
  ASSERT_NE(id, NAV_NONE_ID);
  ASSERT_EQ(T_NAV_TWR_pGetWaypoint(id)->u32DateTime, 1999000u);
  // Initiating with an existing id navigates to that record, and both the origin time and the
  // start time come from the record rather than the clock.
  T_NAV_vInitiateMOB(id);
  EXPECT_EQ(T_NAV_u16MOBWaypoint(), id);
  EXPECT_EQ(U32Key("INIP"), 1u);
  EXPECT_EQ(s_u32TimeOWT, 1999000u);
  EXPECT_EQ(s_u32NavStartTime, 1999000u);
  EXPECT_EQ(s_fDistTraveled, -1.0f);
  // Stopping from the linked unit clears both the MOB waypoint and the target.
  T_NAV_vStopMOB();
  EXPECT_EQ(T_NAV_u16MOBWaypoint(), NAV_NONE_ID);
  EXPECT_EQ(U32Key("ITWP"), NAV_NONE_ID);
}

TEST_F(Mob, FullStoreLeavesManOverboardInactive) {
  // Adds MOB records until the store refuses one; the assertion bounds the loop at NAV_WAYPOINTS
  // additions.
  for (U16 i = 0;; ++i) {
    char name[12];
    snprintf(name, sizeof name, "F%u", (unsigned)i);
    // Man-overboard records fill the margin ordinary ones leave free.
    if (AddWaypoint(name, Mercator(40.0 + i * 0.001, -90.0), WP_STATUS_MOB) ==
        NAV_NONE_ID)
      break;
    ASSERT_LT(i, NAV_WAYPOINTS);
  }
  // With no room left the start stores nothing and leaves target and navigation inactive.
  T_NAV_vStartMOB();
  EXPECT_EQ(T_NAV_u16MOBWaypoint(), NAV_NONE_ID);
  EXPECT_EQ(U32Key("ITWP"), NAV_NONE_ID);
  EXPECT_EQ(U32Key("INIP"), 0u);
}

// The target tests reuse the Mob fixture's setup.
class Target : public Mob {};

TEST_F(Target, SettingOneCancelsTheOtherAndNothingIsRefused) {
  const U16 a = AddWaypoint("A", Mercator(45.1, -93.0));
  const U16 b = AddWaypoint("B", Mercator(45.2, -93.0));
  // Each step calls fn with index and checks both keys and clicks: a target clears the grid and a
  // grid the target; no waypoint or the free slot 2999 is refused with the bad click and changes
  // neither key; only the first step gives the good click.
  struct Step {
    void (*fn)(U32);
    U32 index;
    U32 itwp, igwp;
    SEMA click; // 0: none
  } steps[] = {
      {&T_NAV_vTargetWaypoint, a, a, NAV_NONE_ID, SEMA_KEYCLICK_GOOD},
      {&T_NAV_vGridWaypoint, b, NAV_NONE_ID, b, (SEMA)0},
      {&T_NAV_vAddWaypointTarget, NAV_NONE_ID, NAV_NONE_ID, b,
       SEMA_KEYCLICK_BAD}, // no waypoint: refused
      {&T_NAV_vTargetWaypoint, 2999, NAV_NONE_ID, b,
       SEMA_KEYCLICK_BAD}, // a free slot
      {&T_NAV_vAddWaypointTarget, a, a, NAV_NONE_ID, (SEMA)0},
      {&T_NAV_vGridWaypoint, a, NAV_NONE_ID, a, (SEMA)0},
  };
  int n = 0;
  for (const Step &s : steps) {
    SCOPED_TRACE("step " + std::to_string(n++));
    DrainClicks();
    s.fn(s.index);
    EXPECT_EQ(U32Key("ITWP"), s.itwp);
    EXPECT_EQ(U32Key("IGWP"), s.igwp);
    const bool good = Clicked(SEMA_KEYCLICK_GOOD),
               bad = Clicked(SEMA_KEYCLICK_BAD);
    EXPECT_EQ(good, s.click == SEMA_KEYCLICK_GOOD);
    EXPECT_EQ(bad, s.click == SEMA_KEYCLICK_BAD);
  }
  // Removing the grid clears IGWP with the good click.
  T_NAV_vRemoveGrid();
  EXPECT_EQ(U32Key("IGWP"), NAV_NONE_ID);
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_GOOD));
}

BOOLEAN bClose(U32) { return TRUE; }

TEST_F(Target, PositionHoldOnlyWithinTheAutopilotsReach) {
  const U16 a = AddWaypoint("A", Mercator(45.001, -93.0));
  SetU32("ICWP", a);
  SetBool("IPNE", FALSE);
  DrainClicks();
  T_NAV_vStayvoCursorWaypoint(); // no autopilot: never within reach
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(U32Key("INIP"), 0u);
  // The stub is removed right after the call so no other test sees it.
  U_NAV_KEELAR_bIsWaypointCloseForKeelarNav_Install(&bClose);
  T_NAV_vStayvoCursorWaypoint();
  U_NAV_KEELAR_bIsWaypointCloseForKeelarNav_Install(nullptr);
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(U32Key("INIP"), 1u);
  EXPECT_EQ(U32Key("IDWP"), a);
}

} // namespace
