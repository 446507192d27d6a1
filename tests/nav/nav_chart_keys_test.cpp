// The navigation's chart keys and go-to, the confirmation queue and the
// navigation data commands, driven as the navigation task runs them: keys
// through T_NAV_vHandleKeys, answers through the queue, the settings read
// back from the database and the requests that reach the menu, the alarm
// and the SD-card mailboxes.
#include <stdio.h>

#include <atomic>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "source/common/mmc_types.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_view.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_cursor_wp.h"
#include "source/nav/t_nav_goto.h"
#include "source/nav/t_nav_gps.h"
#include "source/nav/t_nav_keys.h"
#include "source/nav/t_nav_keelar.h"
#include "source/nav/t_nav_mark.h"
#include "source/nav/t_nav_mob.h"
#include "source/nav/t_nav_sternix_cursor.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/history/history_int.h"
#include "source/lakechart/cl_card.h"
#include "source/startup/startup_upcalls.h"
#include "source/ui/t_menu.h"
#include "source/ui/ui_install.h"
#include "source/ui/ui_upcalls.h"
#include "tests/nav/nav_test_env.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"

using namespace navtest;

namespace {

const bool s_bUi = (GRAPHICS_vInstall(), UI_vInstall(), true);
// Stand-ins of the menu and SD-card tasks: mailboxes nobody serves.
constexpr MBOX MENU_STANDIN = M_MENU;
constexpr MBOX MMC_STANDIN = M_MMC;

// Builds a zero-initialised key-change message; the defaults give one KEY_DOWN event whose cursor
// direction only matters for the cursor key. Tests that call a handler other than
// T_NAV_vHandleKeys use it directly.
MSG_KEY_CHANGE Key(U32 mask, CURSOR_POSITION dir = CURSOR_UP, U32 count = 1, KEY_STATE state = KEY_DOWN) {
  MSG_KEY_CHANGE k{};
  k.Header.Cmd = CMD_ID_KEY_CHANGE;
  k.key = mask;
  k.state = state;
  k.count = count;
  k.cursor = dir;
  return k;
}
// Hands the message to T_NAV_vHandleKeys on the caller's stack and synchronously, so each test can
// read the database and the clicks as soon as the call returns.
void Press(U32 mask, CURSOR_POSITION dir = CURSOR_UP, U32 count = 1, KEY_STATE state = KEY_DOWN) {
  MSG_KEY_CHANGE k = Key(mask, dir, count, state);
  T_NAV_vHandleKeys(&k);
}
// "good", "bad", "good+bad" or "" for the clicks since the last call.
std::string Clicks() {
  // Both semaphores are read before DrainClicks so one call reports a good and a bad click
  // together; the drain makes the next call see only newer clicks.
  const bool good = Clicked(SEMA_KEYCLICK_GOOD), bad = Clicked(SEMA_KEYCLICK_BAD);
  DrainClicks();
  // A good click alone gives "good"; a good and a bad click give "good+bad"; a bad click alone
  // gives "bad"; no click gives the empty string.
  return std::string(good ? "good" : "") + (good && bad ? "+" : "") + (bad ? "bad" : "");
}
// Writes with P_NORMAL priority, an unknown data type and no timeout; the tests use it for
// settings and for live keys alike.
void SetS32(const char* key, S32 v) {
  H_DATABASE_bUpdateEverythingS32(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
// Picks the view (CVEW) and the split pane (CVAS) that later key presses act on; the full window
// is the default.
void View(LAYER_ID v, SPLIT_WINDOW_TYPE s = SPLIT_FULL_WINDOW) {
  SetS32("CVEW", v);
  SetS32("CVAS", s);
}
// Frees every waiting message until the receive returns null, so a later read sees only the
// requests made after this call.
void Drain(MBOX m) {
  while (void* p = L_MBOX_Receive(m)) H_MEMORY_vFree(p);
}
// The entries of the info menus activated since the last call.
std::vector<int> InfoMenus() {
  // Every message is taken and freed, and only the info-menu activations are kept, so other menu
  // requests in the same mailbox are lost.
  std::vector<int> out;
  while (void* p = L_MBOX_Receive(MENU_STANDIN)) {
    const auto* g = (const GENERIC_MESSAGE*)p;
    // Keeps the number of active entries that each activation asks for, which is what the go-to
    // and info tests compare.
    if (g->Cmd == CMD_ID_ACTIVATE_INFO_MENU) out.push_back(((const MSG_ACTIVATE_INFO_MENU*)p)->u8numActiveMenus);
    H_MEMORY_vFree(p);
  }
  return out;
}

// RhumbSolve -i: azimuth and distance (metres) from a to b.
bool Rhumb(POSITION a, POSITION b, double* azi, double* s) {
  // Four numbers with twelve decimals and the fixed text fit well within 256 bytes.
  char cmd[256];
  // Sends the two positions to RhumbSolve's inverse mode with precision 9 through the shell; the
  // tool writes the azimuth and the distance on one line.
  snprintf(cmd, sizeof cmd, "echo %.12f %.12f %.12f %.12f | RhumbSolve -i -p 9", a.lat, a.lon, b.lat, b.lon);
  // If the shell cannot be started the function reports failure, and the caller ASSERTs on it.
  FILE* f = popen(cmd, "r");
  if (f == nullptr) return false;
  // Succeeds only when both numbers are parsed; a missing tool leaves the output empty and gives
  // false.
  const bool ok = fscanf(f, "%lf %lf", azi, s) == 2;
  // The pipe is closed whether or not parsing worked, so no child process is left behind.
  pclose(f);
  return ok;
}

// The boat off the south coast of England, heading north, chart view in
// focus at 1 pixel per Mercator metre.
class ChartKeys : public NavFixture {
 protected:
  // The boat's Mercator position, set in SetUp; the tests place waypoints, cursors and tracks at
  // offsets from it.
  POINT boat{};
  // Some tests call SetUp again for each table case so that every case starts from the same
  // fixture state.
  void SetUp() override {
    (void)s_bUi;
    NavFixture::SetUp();
    // Empties the confirmation queue; a question left by an earlier test would otherwise consume
    // the keys of this one.
    T_NAV_CONF_vReset(0);
    // Clears the man-overboard waypoint, because GoToRefusals shows that a set one refuses every
    // go-to.
    T_NAV_vSetMOBWaypoint(NAV_NONE_ID);
    // Passing nullptr puts each hook back to its default; tests that install their own hooks
    // restore them in the same way.
    U_CHART_GENERIC_bIsChartCardOpen_Install(nullptr);
    T_NAV_WEATHER_bIsMyWeatherCursorView_Install(nullptr);
    T_NAV_vDeleteAllTracksWaypointsRoutes_Install(nullptr);
    // The overlays' answers for the full chart and bird's-eye views.
    T_NAV_bIsMyChartCursorView_Install(+[](LAYER_ID eView, SPLIT_WINDOW_TYPE) -> BOOLEAN {
      // UNKNOWN_VIEW asks about the current view. Only the chart view counts as the chart cursor's
      // view here, and only the bird's-eye view in the next hook.
      return (eView == UNKNOWN_VIEW ? U_VIEW_eCurrentView() : eView) == CHART_VIEW_PRIORITY ? TRUE : FALSE;
    });
    T_NAV_bIsMyBirdsEyeCursorView_Install(+[](LAYER_ID eView, SPLIT_WINDOW_TYPE) -> BOOLEAN {
      return (eView == UNKNOWN_VIEW ? U_VIEW_eCurrentView() : eView) == BIRDS_EYE_VIEW_PRIORITY ? TRUE : FALSE;
    });
    // Points TMNU at the menu mailbox, so the info, floating-menu and tab requests arrive where
    // InfoMenus, FloatingMenus and the tab replays read them.
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), MENU_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    // 50.68° N, 1.05° W, turned into the Mercator metres that the cursor and waypoint keys use.
    boat = Mercator(50.68, -1.05);
    // A fix at the boat with speed 2 and heading 0, so the boat heads north.
    Fix(boat, 2.0f, 0.0f);
    View(CHART_VIEW_PRIORITY);
    // ICPM is 1048576 divided by the metres per pixel: this value gives one pixel a metre, and
    // 1048576 / 100 gives 100 m a pixel.
    SetS32("ICPM", 1048576);
    SetBool("ICAC", FALSE);
    SetFloat("ICHH", 0.0f);
    SetU32("SCOR", 0);
    // Resets the repeat counter of a cursor resting on a waypoint, so the held-cursor test starts
    // from the first repeat.
    s_nSnapCount = 0;
    // Requests left from earlier tests are dropped here, so only messages caused by this test are
    // counted.
    Drain(MENU_STANDIN);
    Drain(MMC_STANDIN);
    DrainClicks();
  }
  // Turns the cursor on at the given point with heading 0. ICLT takes the y (northing) and ICLN
  // the x (easting).
  void Cursor(POINT at) {
    SetBool("ICAC", TRUE);
    SetS32("ICLT", at.y);
    SetS32("ICLN", at.x);
    SetFloat("ICHD", 0.0f);
  }
  // Reads the cursor back in the same x/y order that Cursor writes it.
  POINT CursorAt() { return POINT{S32Key("ICLN"), S32Key("ICLT")}; }
};

// ------------------------------------------------------------ zoom

TEST_F(ChartKeys, ZoomStepsWithinTheLimitsOfEachPane) {
  // One zoom press per case: the zoom key of the pane (`key`) starts at `from` and must end at
  // `to`, with the click expected.
  struct CASE {
    const char* name;
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
    bool weather, card;
    const char* key;
    S32 from;
    U32 mask;
    S32 to;
    const char* click;
  } cases[] = {
      {"chart in to 8", CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, false, false, "SNCS", 9, KEY_MASK_ZOOM_IN, 8, "good"},
      {"chart at 8", CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, false, false, "SNCS", 8, KEY_MASK_ZOOM_IN, 8, "bad"},
      {"card at 9", CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, false, true, "SNCS", 9, KEY_MASK_ZOOM_IN, 9, "bad"},
      {"chart out to 25", CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, false, false, "SNCS", 24, KEY_MASK_ZOOM_OUT, 25,
       "good"},
      {"chart at 25", CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, false, false, "SNCS", 25, KEY_MASK_ZOOM_OUT, 25, "bad"},
      {"left pane", CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, false, false, "SNCL", 12, KEY_MASK_ZOOM_IN, 11,
       "good"},
      {"bird's eye", BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, false, false, "SNBS", 12, KEY_MASK_ZOOM_OUT, 13,
       "good"},
      {"weather at 13", SATWX_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true, false, "SNCW", 13, KEY_MASK_ZOOM_IN, 13, "bad"},
      {"weather at 23", SATWX_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true, false, "SNCW", 23, KEY_MASK_ZOOM_OUT, 23, "bad"},
      {"weather out", SATWX_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true, false, "SNCW", 22, KEY_MASK_ZOOM_OUT, 23, "good"},
  };
  // The view, the card hook and the weather hook are set for every case, so nothing carries over
  // from the case before.
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    View(c.view, c.split);
    // The unary plus turns the captureless lambda into a function pointer, so both branches of the
    // ?: share one type with nullptr.
    U_CHART_GENERIC_bIsChartCardOpen_Install(c.card ? +[]() -> BOOLEAN { return TRUE; } : nullptr);
    T_NAV_WEATHER_bIsMyWeatherCursorView_Install(
        c.weather ? +[](LAYER_ID, SPLIT_WINDOW_TYPE) -> BOOLEAN { return TRUE; } : nullptr);
    SetS32(c.key, c.from);
    // Down, then up: the step happens on release, as the next test shows when the update has
    // already taken the press as a held zoom.
    Press(c.mask, CURSOR_UP, 1, KEY_DOWN);
    Press(c.mask, CURSOR_UP, 1, KEY_UP);
    // The cases fix the limits: the chart zooms within 8..25, an open card stops zooming in at 9,
    // and weather stays within 13..23; at a limit the value stays and the click is bad.
    EXPECT_EQ(S32Key(c.key), c.to);
    EXPECT_EQ(Clicks(), c.click);
  }
}

TEST_F(ChartKeys, AZoomHeldUntilTheUpdateTookItStepsNothingOnRelease) {
  SetS32("SNCS", 12);
  Press(KEY_MASK_ZOOM_IN, CURSOR_UP, 1, KEY_DOWN);
  s_u32ZoomKeyDownTime = 0;  // taken by the one-second update as a held zoom
  Press(KEY_MASK_ZOOM_IN, CURSOR_UP, 1, KEY_UP);
  // The release after a held zoom neither steps nor clicks, and it clears the held flag KZHD.
  EXPECT_EQ(S32Key("SNCS"), 12);
  EXPECT_EQ(Clicks(), "");
  EXPECT_FALSE(BoolKey("KZHD"));
}

// ------------------------------------------------------------ cursor

TEST_F(ChartKeys, TheCursorStopsAtThePolesAndWrapsAtTheDateLine) {
  SetS32("ICPM", 1048576 / 100);  // 100 m a pixel
  // At 100 m a pixel, a step north from this northing would pass the limit, so the cursor stops at
  // 15433198 and the click is bad.
  Cursor(POINT{0, 15433150});
  Press(KEY_MASK_CURSOR, CURSOR_NORTH);
  EXPECT_EQ(S32Key("ICLT"), 15433198);
  EXPECT_EQ(Clicks(), "bad");
  Cursor(POINT{20038290, 0});
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  // A 100 m step east from 20038290 gives 20038390, past the date line; subtracting the full width
  // 40076600 puts the cursor at −20038210, and the click is good.
  EXPECT_EQ(S32Key("ICLN"), 20038390 - 40076600);
  EXPECT_EQ(Clicks(), "good");
  // A successful move also writes ICTD and ICND.
  EXPECT_TRUE(Has("ICTD") && Has("ICND"));
}

TEST_F(ChartKeys, WithoutAPaneScaleTheCursorIsRefused) {
  // Both a zero scale and a negative scale refuse the step with a bad click and leave the cursor
  // where it was.
  for (S32 scale : {0, -5}) {
    SetS32("ICPM", scale);
    Cursor(boat);
    Press(KEY_MASK_CURSOR, CURSOR_NORTH);
    EXPECT_EQ(Clicks(), "bad");
    EXPECT_EQ(S32Key("ICLT"), boat.y);
  }
  // With the scale key missing altogether, the cursor is refused in the same way.
  H_DATABASE_vDeleteEntry(FCID("ICPM"));
  Press(KEY_MASK_CURSOR, CURSOR_NORTH);
  EXPECT_EQ(Clicks(), "bad");
}

TEST_F(ChartKeys, AHeldCursorRestsOnAWaypointForFourRepeatsAndIgnoresASecondOneWithinSixPixels) {
  // 1 pixel a metre: the snap box is 10 m long. A at 8 m north, B 4 m beyond.
  const U16 a = AddWaypoint("A", POINT{boat.x, boat.y + 8});
  // At 12 m north, B lies 4 m beyond A: inside the 6-pixel window after a snap.
  const U16 b = AddWaypoint("B", POINT{boat.x, boat.y + 12});
  Cursor(boat);
  // The first press finds A inside the 10 m snap box, moves the cursor onto A's northing and makes
  // A the cursor waypoint.
  Press(KEY_MASK_CURSOR, CURSOR_NORTH, 1);
  EXPECT_EQ(S32Key("ICLT"), boat.y + 8);
  EXPECT_EQ(U32Key("ICWP"), a);
  // Repeat counts 2 to 5 leave the cursor on A: four repeats of rest.
  for (U32 count = 2; count <= 5; ++count) {
    Press(KEY_MASK_CURSOR, CURSOR_NORTH, count);
    EXPECT_EQ(S32Key("ICLT"), boat.y + 8) << count;
  }
  // The fifth repeat moves on; B lies within 6 pixels of the snap: a free
  // step of one pixel and no cursor waypoint.
  Press(KEY_MASK_CURSOR, CURSOR_NORTH, 6);
  // The fifth repeat (count 6) moves on by a single pixel, 8 + 1 = 9, and does not snap to B.
  EXPECT_EQ(S32Key("ICLT"), boat.y + 9);
  EXPECT_EQ(U32Key("ICWP"), NAV_NONE_ID);
  (void)b;
}

TEST_F(ChartKeys, InTheBirdsEyeViewEastTurnsTheCursorThreeDegrees) {
  View(BIRDS_EYE_VIEW_PRIORITY);
  // The bird's-eye view reads its own scale, IBPM, not ICPM.
  SetS32("IBPM", 1048576);
  Fix(boat, 2.0f, 90.0f);
  // East turns the cursor heading by 3 degrees from the boat's 90 to 93 and switches the cursor
  // on; its position stays at the boat.
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_NEAR(FloatKey("ICHD"), 93.0f, 1e-4);
  EXPECT_EQ(CursorAt().x, boat.x);
  EXPECT_EQ(CursorAt().y, boat.y);
  EXPECT_TRUE(BoolKey("ICAC"));
  // North steps 8 m (8388608 / IBPM) along the new heading.
  Press(KEY_MASK_CURSOR, CURSOR_NORTH, 2);
  // At heading 93 the 8 m step points almost due east: about 7.99 m east and 0.42 m south, so both
  // checks allow one metre.
  EXPECT_NEAR(CursorAt().x - boat.x, 8, 1);
  EXPECT_NEAR(boat.y - CursorAt().y, 0, 1);
}

TEST_F(ChartKeys, WithoutABirdsEyeScaleTheBirdsEyeCursorIsRefused) {
  View(BIRDS_EYE_VIEW_PRIORITY);
  struct CASE {
    const char* name;
    bool present;
    S32 scale;
  } cases[] = {{"zero", true, 0}, {"negative", true, -5}, {"missing", false, 0}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.present) {
      SetS32("IBPM", c.scale);
    } else {
      H_DATABASE_vDeleteEntry(FCID("IBPM"));
    }
    // With a zero, negative or missing IBPM, the key is refused and the cursor stays off.
    Press(KEY_MASK_CURSOR, CURSOR_NORTH);
    EXPECT_EQ(Clicks(), "bad");
    EXPECT_FALSE(BoolKey("ICAC")) << "the cursor stays off";
  }
}

TEST_F(ChartKeys, MarkMarksAtOnceOrOffersTheIconChoiceFirst) {
  // Static, because the installed hook must be a captureless lambda and so can only reach a
  // variable with static storage.
  static int s_nChoices = 0;
  s_nChoices = 0;
  T_NAV_GROUP_vSelectWaypointIconForMark_Install(+[]() { ++s_nChoices; });
  struct CASE {
    const char* name;
    BOOLEAN stos;
    bool marked;
    int choices;
  } cases[] = {{"at once", FALSE, true, 0}, {"icon first", TRUE, false, 1}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    s_nChoices = 0;
    // Clears the marked flag left by the case before, so the check after the press shows this
    // press set it.
    T_NAV_vOnMarkedWaypoint(FALSE);
    SetBool("STOS", c.stos);
    POINT at = boat;
    // Deletes any waypoint already at the boat, so the check after the press can only find one
    // that this press created.
    const U16 before = T_NAV_nFindWaypointAtPosition(&at, FALSE);
    if (before != NAV_NONE_ID) T_NAV_vDeleteSelectedWaypoint(before);
    Press(KEY_MASK_MARK);
    EXPECT_TRUE(T_NAV_bOnMarkedWaypoint());
    // With STOS off the mark is saved at once; with STOS on only the icon choice is offered, and
    // no waypoint exists yet.
    EXPECT_EQ(T_NAV_nFindWaypointAtPosition(&at, FALSE) != NAV_NONE_ID, c.marked);
    EXPECT_EQ(s_nChoices, c.choices);
  }
  // The hook and STOS are put back so that later tests mark at once.
  T_NAV_GROUP_vSelectWaypointIconForMark_Install(nullptr);
  SetBool("STOS", FALSE);
}

TEST_F(ChartKeys, ExitHidesTheCursor) {
  Cursor(boat);
  // The first EXIT hides the active cursor with a good click; the second finds nothing to hide and
  // clicks bad.
  Press(KEY_MASK_EXIT);
  EXPECT_FALSE(BoolKey("ICAC"));
  EXPECT_EQ(Clicks(), "good");
  Press(KEY_MASK_EXIT);
  EXPECT_EQ(Clicks(), "bad");
}

// ------------------------------------------------------------ go-to

TEST_F(ChartKeys, GoToTheCursorStartsALegToATemporaryWaypointWithRhumbLineBearingAndDistance) {
  const POSITION from = Degrees(boat);
  for (double azi : {30.0, 200.0}) {
    SCOPED_TRACE(azi);
    // 2500 m in degrees of latitude, at 1852 m a nautical mile and 60 nautical miles a degree.
    const double r = 2500.0 / 1852.0 / 60.0;
    // The east part is divided by cos(latitude) because a degree of longitude shrinks towards the
    // poles.
    const POSITION to{from.lat + r * cos(azi * M_PI / 180.0),
                      from.lon + r * sin(azi * M_PI / 180.0) / cos(from.lat * M_PI / 180.0)};
    const POINT cursor = Mercator(to.lat, to.lon);
    POINT at = cursor;
    // The cursor jumps to the point; this writes the bearing ICBH and the distance ICBD from the
    // boat.
    T_NAV_vMoveCursorToWaypoint(&at);
    double rAzi = 0, rDist = 0;
    ASSERT_TRUE(Rhumb(from, Degrees(cursor), &rAzi, &rDist));
    // RhumbSolve can give a negative azimuth, for example −160 for 200°, which is brought into
    // 0..360 to compare with ICBH.
    if (rAzi < 0) rAzi += 360.0;
    EXPECT_NEAR(FloatKey("ICBH"), rAzi, 0.05);
    // The distance may differ by 0.6 %, that is 15 m on 2500 m.
    EXPECT_NEAR(FloatKey("ICBD"), rDist, rDist * 0.006);
  }
  // The loop left the cursor at the 200° point; GO TO now starts the leg to it.
  DrainClicks();
  Press(KEY_MASK_GOTO);
  EXPECT_EQ(Clicks(), "good");
  EXPECT_NE(U32Key("INIP"), 0u);
  // The cursor waypoint becomes the temporary go-to target and also the destination IDWP.
  const U16 target = (U16)U32Key("ICWP");
  EXPECT_EQ(Status(target), WP_STATUS_TEMPORARY);
  EXPECT_EQ(U32Key("IDWP"), target);
}

TEST_F(ChartKeys, GoToRefusals) {
  // Man overboard comes first, before the fix.
  T_NAV_vSetMOBWaypoint(5);
  // Any id other than NAV_NONE_ID counts as an active man overboard.
  Press(KEY_MASK_GOTO);
  EXPECT_EQ(Clicks(), "bad");
  T_NAV_vSetMOBWaypoint(NAV_NONE_ID);
  // An inactive cursor opens the point list: an empty store says so; with a
  // waypoint the list, not built here, refuses once.
  Press(KEY_MASK_GOTO);
  // The cursor is off and the store is empty, so the point list has nothing to show.
  EXPECT_EQ(Clicks(), "bad");
  const U16 w = AddWaypoint("W", POINT{boat.x + 500, boat.y});
  Press(KEY_MASK_GOTO);
  EXPECT_EQ(Clicks(), "bad");
  // None of the refusals started navigation.
  EXPECT_EQ(U32Key("INIP"), 0u);
  // The last waypoint go-to that fails (no fix) clicks once, badly.
  SetU32("CLWC", w);
  // Deleting ILAT takes away the fix, so going to the last waypoint CLWC fails.
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  T_NAV_vGoToLastWaypoint();
  EXPECT_EQ(Clicks(), "bad");
}

TEST_F(ChartKeys, TheGoToMenuListsThePointAndItsRoutes) {
  const U16 w = AddWaypoint("W", POINT{boat.x + 500, boat.y});
  const U16 other = AddWaypoint("O", POINT{boat.x + 900, boat.y});
  // Each route has two points, w then other. Every call adds a new route, so the go-to menu of w
  // counts more routes.
  auto route = [&](const char* name) {
    ROUTE r;
    memset(&r, 0, sizeof r);
    strncpy(r.sName, name, sizeof r.sName);
    r.u32CountBits = 2;
    r.anWaypoint[0] = w;
    r.anWaypoint[1] = other;
    return (S32)T_NAV_u16RouteAdd(&r);
  };
  const S32 r0 = route("R0");
  Cursor(POINT{boat.x + 500, boat.y});
  T_NAV_vUpdateCursorWaypoint(w);
  Drain(MENU_STANDIN);
  // No current route (−1), then r0 current, then two more routes through w: the three presses
  // activate menus with 5, 3 and 4 entries.
  SetS32("CCRT", -1);
  Press(KEY_MASK_GOTO);
  SetS32("CCRT", r0);
  Press(KEY_MASK_GOTO);
  (void)route("R1");
  (void)route("R2");
  Press(KEY_MASK_GOTO);
  EXPECT_EQ(InfoMenus(), (std::vector<int>{5, 3, 4}));
  // Opening the go-to menu does not start navigation by itself.
  EXPECT_EQ(U32Key("INIP"), 0u);
}

// The floating menus activated since the last call.
std::vector<std::string> FloatingMenus() {
  std::vector<std::string> out;
  while (void* p = L_MBOX_Receive(MENU_STANDIN)) {
    const auto* g = (const GENERIC_MESSAGE*)p;
    // Keeps only the first name text of each floating menu activation; all messages are freed.
    if (g->Cmd == CMD_ID_ACTIVATE_FLOATING_MENU) out.push_back(((const MSG_ACTIVATE_FLOATING_MENU*)p)->pFloatingMenuName[0]);
    H_MEMORY_vFree(p);
  }
  return out;
}

// The hooks installed below read these variables, which each table case sets before pressing.
bool s_bTrackInReach = false;
int s_nPaths = 0;
void* s_pPick = nullptr;
std::string s_sPicked;
BOOLEAN TrackInReach(U32) { return s_bTrackInReach ? TRUE : FALSE; }
// Fills s_nPaths names of up to 8 bytes, "LK0", "LK1" and so on; the contour case expects the
// first one.
int Paths(char (*p)[8]) {
  for (int i = 0; i < s_nPaths; ++i) snprintf(p[i], 8, "LK%d", i);
  return s_nPaths;
}
void SetPath(const char* p) { s_sPicked = p; }
// Writes the depth text into a buffer of assumed 32 bytes and returns s_pPick, where null means no
// contour was picked.
void* Pick(double, double, int, double, char* text, int* depth, int*, int*, int*) {
  snprintf(text, 32, "12 ft");
  *depth = 12;
  return s_pPick;
}
// Does nothing, so the non-null pick pointer of a case is never freed or followed.
void Release(void*) {}

// Go-to over a recorded track of the autopilot (the cursor track) and over
// a depth contour of a lake chart, by autopilot state: the track's menu or
// a refusal, the contour menu, or a go-to at the cursor position.
TEST_F(ChartKeys, GoToOverARecordedTrackOrADepthContour) {
  // The chart, the lake chart and the autopilot come in through these hooks, and all five are
  // reset to nullptr at the end of the test.
  U_NAV_KEELAR_bIsSternixCloseForKeelarNav_Install(&TrackInReach);
  T_CHART_nGetFTCPaths_Install(&Paths);
  T_CHART_vSetKeelarPath_Install(&SetPath);
  U_CHART_GENERIC_vLIMNORAPilotInit_Install(&Pick);
  LIMNORAKeelarClear_Install(&Release);
  // Deletes every stored track so the track added next lands at index 0.
  for (U32 i = 0; i < NAV_STERNIXS; ++i) (void)T_NAV_bDeleteSternix(i, TRUE);
  STERNIX t;
  memset(&t, 0, sizeof t);
  t.tHeader.nCount = 2;
  t.tHeader.u32DateTime = 1;
  strncpy(t.tHeader.sName, "SX0001", sizeof t.tHeader.sName);
  t.aTrackPoints[0] = POINT{boat.x + 100, boat.y};
  t.aTrackPoints[1] = POINT{boat.x + 300, boat.y};
  // Two points, 100 m and 300 m east; each case places the cursor 200 m east, between them.
  ASSERT_EQ(T_NAV_u16SternixAdd(&t), 0);
  // ipuf, ipne and contours are written to IPUF, IPNE and SCCL; track sets ICIT to index 0, and
  // card sets isFTCChip.
  struct CASE {
    const char* name;
    bool ipuf, ipne, track, inReach, contours, card;
    int paths;
    bool picks;
    const char* click;
    std::vector<std::string> menus;
    const char* note;  // the last note, "" for none expected
    bool navigating;   // a leg to the cursor was started (autopilot off)
    bool pickHeld;
  } cases[] = {
      {"track, autopilot navigation off", true, false, true, false, false, false, 0, false, "bad", {},
       "Autopilot navigation is off: the Sternix cannot be followed", false, false},
      {"track in reach", true, true, true, true, false, false, 0, false, "good", {"Navigate Sternix"}, "", false,
       false},
      {"track out of reach", true, true, true, false, false, false, 0, false, "bad", {},
       "The point is too far away for autopilot navigation", false, false},
      {"track but no autopilot connected", false, false, true, false, false, false, 0, false, "good", {}, "", true,
       false},
      {"contour picked on the first path", false, true, false, false, true, true, 2, true, "good", {"Go To"}, "",
       false, true},
      {"no card supports contours", false, true, false, false, true, false, 2, true, "good", {}, "", false, false},
      {"contours hidden", false, false, false, false, false, true, 1, true, "good", {}, "", true, false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp restores the fixture for each case; the track store is then emptied again so the track
    // is re-added at index 0.
    SetUp();
    for (U32 i = 0; i < NAV_STERNIXS; ++i) (void)T_NAV_bDeleteSternix(i, TRUE);
    ASSERT_EQ(T_NAV_u16SternixAdd(&t), 0);
    // Clears the pick held from the case before, so pickHeld shows only this case's contour.
    T_NAV_KEELAR_vInit();
    SetBool("IPUF", c.ipuf ? TRUE : FALSE);
    SetBool("IPNE", c.ipne ? TRUE : FALSE);
    SetBool("SCCL", c.contours ? TRUE : FALSE);
    s_bTrackInReach = c.inReach;
    s_nPaths = c.paths;
    // Any non-null pointer marks a contour as picked; the release hook ignores it.
    s_pPick = c.picks ? (void*)0x4242 : nullptr;
    isFTCChip = c.card ? 1 : 0;
    Cursor(POINT{boat.x + 200, boat.y});
    // With no cursor waypoint, GO TO looks at the cursor track and the contours instead.
    SetU32("ICWP", NAV_NONE_ID);
    SetU32("ICIT", c.track ? 0 : NAV_NONE_ID);
    Drain(MENU_STANDIN);
    // Clears the earlier note and the sent alarms, so the note checked below comes from this
    // press.
    T_NAV_vClearNavUIError();
    Alarms(true);
    Press(KEY_MASK_GOTO);
    EXPECT_EQ(Clicks(), c.click);
    EXPECT_EQ(FloatingMenus(), c.menus);
    if (*c.note) EXPECT_EQ(T_NAV_ALARM_pcLastNote(), std::string(c.note));
    EXPECT_EQ(U32Key("INIP") != 0, c.navigating);
    // The pick is kept only when a contour was found on a card that supports contours, and it
    // names the first path.
    EXPECT_EQ(T_NAV_KEELAR_pPick()->s_pContourAddr != nullptr, c.pickHeld);
    if (c.pickHeld) EXPECT_EQ(std::string(T_NAV_KEELAR_pPick()->sDepthoraKeelarPath), "LK0");
    if (c.track && c.inReach) EXPECT_EQ(U32Key("ICIT"), 0u);
    // Leaving the cursor forgets the cursor track.
    T_NAV_vMakeCursorInactive();
    EXPECT_EQ(U32Key("ICIT"), (U32)NAV_NONE_ID);
    // Ends any leg started by the case, so the next case starts without navigation.
    T_NAV_vEndNavigation(FALSE, nullptr);
  }
  isFTCChip = 0;
  T_CHART_vSetKeelarPath_Install(nullptr);
  U_NAV_KEELAR_bIsSternixCloseForKeelarNav_Install(nullptr);
  T_CHART_nGetFTCPaths_Install(nullptr);
  U_CHART_GENERIC_vLIMNORAPilotInit_Install(nullptr);
  LIMNORAKeelarClear_Install(nullptr);
}

int s_nFollowed = -1;  // 1 towards the start, 0 towards the end
// Records which end the autopilot was told to follow; −1 means it was not called.
void FollowTrack(U32, BOOLEAN bStart) { s_nFollowed = bStart ? 1 : 0; }

// A point chosen from the go-to list, by autopilot state: waypoints,
// either end of a route, either end of a recorded track.
TEST_F(ChartKeys, GoToAListedPoint) {
  U_NAV_KEELAR_bIsSternixCloseForKeelarNav_Install(&TrackInReach);
  U_KEELAR_vFollowSternix_Install(&FollowTrack);
  struct CASE {
    const char* name;
    bool ipne;
    U32 type, routeEnd, trackEnd;
    bool inReach;
    const char* click;
    bool navigating;
    int reverse;   // the route travelled backwards (towards B first): 1, forwards: 0, none: -1
    int followed;  // the autopilot follows the track to its start (1) or end (0)
  } cases[] = {
      {"waypoint", false, POINT_TYPE_WAYPOINT, 0, 0, false, "good", true, -1, -1},
      {"route by its end", false, POINT_TYPE_ROUTE, 2, 0, false, "good", true, 0, -1},
      {"route by its start", false, POINT_TYPE_ROUTE, 1, 0, false, "good", true, 1, -1},
      {"recorded track, autopilot navigation off", false, POINT_TYPE_STERNIX, 0, 1, true, "bad", false, -1, -1},
      {"waypoint beyond the autopilot's reach", true, POINT_TYPE_WAYPOINT, 0, 0, false, "bad", false, -1, -1},
      {"recorded track by its end", true, POINT_TYPE_STERNIX, 0, 2, true, "good", false, -1, 0},
      {"recorded track beyond reach", true, POINT_TYPE_STERNIX, 0, 1, false, "bad", false, -1, -1},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture, and new copies of the route and the track for each case.
    SetUp();
    for (U32 i = 0; i < NAV_STERNIXS; ++i) (void)T_NAV_bDeleteSternix(i, TRUE);
    const U16 a = AddWaypoint("A", POINT{boat.x + 500, boat.y});
    const U16 b = AddWaypoint("B", POINT{boat.x + 900, boat.y});
    ROUTE r;
    memset(&r, 0, sizeof r);
    strncpy(r.sName, "R", sizeof r.sName);
    // The route is A then B; going by its start (routeEnd 1) travels it backwards towards B first.
    r.vSetCount(2);
    r.anWaypoint[0] = a;
    r.anWaypoint[1] = b;
    const U16 route = T_NAV_u16RouteAdd(&r);
    STERNIX t;
    memset(&t, 0, sizeof t);
    t.tHeader.nCount = 2;
    t.tHeader.u32DateTime = 1;
    t.aTrackPoints[0] = POINT{boat.x + 100, boat.y};
    t.aTrackPoints[1] = POINT{boat.x + 300, boat.y};
    const U16 track = T_NAV_u16SternixAdd(&t);
    SetBool("IPNE", c.ipne ? TRUE : FALSE);
    s_bTrackInReach = c.inReach;
    s_nFollowed = -1;
    DrainClicks();
    ST_POINT_TYPE_INDEX p{};
    p.nType = c.type;
    // The index follows the point type: waypoint A, the route or the track.
    p.nIndex = c.type == POINT_TYPE_WAYPOINT ? a : c.type == POINT_TYPE_ROUTE ? route : track;
    // According to the case names, 1 picks the start and 2 the end, for routes and for tracks.
    p.nRouteStartEnd = c.routeEnd;
    p.nSternixStartEnd = c.trackEnd;
    T_NAV_vGoToPoint(&p);
    EXPECT_EQ(Clicks(), c.click);
    EXPECT_EQ(U32Key("INIP") != 0, c.navigating);
    if (c.reverse >= 0) {
      EXPECT_EQ(S32Key("CCRT"), (S32)route);
      EXPECT_EQ(U32Key("IDWP"), c.reverse == 1 ? b : a) << "first leg towards the far end travelled from";
    }
    // Only a track go-to in reach with navigation enabled calls the follow hook; an end of 2 gives
    // 0.
    EXPECT_EQ(s_nFollowed, c.followed);
    // Ends the leg or the route so the next case's INIP check starts from zero.
    T_NAV_vEndNavigation(FALSE, nullptr);
  }
  U_NAV_KEELAR_bIsSternixCloseForKeelarNav_Install(nullptr);
  U_KEELAR_vFollowSternix_Install(nullptr);
}

TEST_F(ChartKeys, AWaypointOfTheCurrentGoToCannotBeDeleted) {
  const U16 w = AddWaypoint("W", POINT{boat.x + 800, boat.y});
  // w becomes the target of the current go-to.
  T_NAV_vGoToWaypoint(w);
  DrainClicks();
  // Deleting the target is refused with a bad click, and w stays permanent.
  T_NAV_vDeleteSelectedWaypoint(w);
  EXPECT_EQ(Clicks(), "bad");
  EXPECT_EQ(Status(w), WP_STATUS_PERMANENT);
  // A waypoint that no go-to uses is deleted with a good click.
  const U16 free = AddWaypoint("F", POINT{boat.x - 800, boat.y});
  T_NAV_vDeleteSelectedWaypoint(free);
  EXPECT_EQ(Clicks(), "good");
  EXPECT_NE(Status(free), WP_STATUS_PERMANENT);
}

// ------------------------------------------------------------ snapshot preview

// The thumbnail layer removals asked of the view task (TVUE: a stand-in).
int ThumbnailLayerRemovals() {
  int n = 0;
  // Reads the view mailbox until it is empty, freeing every message and counting only removals of
  // the thumbnail layer.
  while (void* p = L_MBOX_Receive(M_VIEW)) {
    const auto* g = (const GENERIC_MESSAGE*)p;
    if (g->Cmd == CMD_ID_UNREGISTER_LAYER && ((const MSG_UNREGISTER_LAYER*)p)->layer == SNAPSHOT_THUMBNAIL_LAYER) ++n;
    H_MEMORY_vFree(p);
  }
  return n;
}

// A snapshot taken at `at`, as the card task's preview buffer holds it.
struct Snapshot {
  THUMBNAIL_DATA_FILE data{};
  THUMBNAIL_HEADER_TYPE thumb{};
  // The preview holds a pointer into this object, so the Snapshot must outlive every test step
  // that leaves s_pSnapshotThumbnailPreview pointing at it.
  explicit Snapshot(POINT at) {
    data.Header.WaypointValid = 1;
    data.Header.Image_Waypoint.pt = at;
    thumb.eType = THUMBNAIL_IMAGE_TYPE;
    // The thumbnail header points at the file data that holds the snapshot's waypoint position.
    thumb.snapshot = &data;
  }
};

TEST_F(ChartKeys, TheSnapshotPreviewStaysAtItsSpotAndGoesWithTheCursorWaypoint) {
  // TVUE directs the layer removals to M_VIEW, where ThumbnailLayerRemovals reads them.
  SetU32("TVUE", M_VIEW);
  const POINT spot{boat.x + 500, boat.y + 500};
  Snapshot shot(spot);
  const U16 a = AddWaypoint("A", spot);
  const U16 b = AddWaypoint("B", spot);
  const U16 c = AddWaypoint("C", POINT{boat.x - 500, boat.y});
  T_NAV_vUpdateCursorWaypoint(a);  // no card: no snapshot anywhere
  EXPECT_EQ(s_pSnapshotThumbnailPreview, nullptr);
  EXPECT_FALSE(s_bRegisterThumbnailLayer);
  (void)ThumbnailLayerRemovals();
  // Shown at A; B lies on the same spot: kept.
  s_pSnapshotThumbnailPreview = &shot.thumb;
  // B lies exactly on the snapshot's spot, so the preview and its layer stay.
  T_NAV_vUpdateCursorWaypoint(b);
  EXPECT_EQ(s_pSnapshotThumbnailPreview, &shot.thumb);
  EXPECT_EQ(ThumbnailLayerRemovals(), 0);
  // C lies elsewhere: the thumbnail goes, and C has no snapshot.
  T_NAV_vUpdateCursorWaypoint(c);
  // C lies elsewhere: the preview is dropped and one removal is sent.
  EXPECT_EQ(s_pSnapshotThumbnailPreview, nullptr);
  EXPECT_EQ(ThumbnailLayerRemovals(), 1);
  // No cursor waypoint: gone, also before the overlay registered it.
  s_pSnapshotThumbnailPreview = &shot.thumb;
  // Marks the layer as waiting for registration, which the update below must also cancel.
  s_bRegisterThumbnailLayer = TRUE;
  T_NAV_vUpdateCursorWaypoint(NAV_NONE_ID);
  EXPECT_EQ(s_pSnapshotThumbnailPreview, nullptr);
  EXPECT_FALSE(s_bRegisterThumbnailLayer);
  EXPECT_EQ(ThumbnailLayerRemovals(), 1);
  // A second update with nothing shown sends no further removal.
  T_NAV_vUpdateCursorWaypoint(NAV_NONE_ID);
  EXPECT_EQ(ThumbnailLayerRemovals(), 0) << "nothing shown, nothing removed";
  // Removes TVUE so later tests do not send to M_VIEW.
  H_DATABASE_vDeleteEntry(FCID("TVUE"));
}

TEST_F(ChartKeys, InfoOverASnapshotOffersItsViewAndTheFullSnapshotTakesEveryKey) {
  Snapshot shot(boat);
  s_pSnapshotThumbnailPreview = &shot.thumb;
  Press(KEY_MASK_INFO);
  // Over a snapshot the info menu has two entries; without one, the boat's chart info has three.
  EXPECT_EQ(InfoMenus(), std::vector<int>{2}) << "Chart Info and View Snapshot";
  EXPECT_EQ(Clicks(), "good");
  s_pSnapshotThumbnailPreview = nullptr;
  Press(KEY_MASK_INFO);
  EXPECT_EQ(InfoMenus(), std::vector<int>{3}) << "the chart info of the boat";
  (void)Clicks();

  // Static, because the captureless hooks below must reach them.
  static bool s_bShown = false;
  static int s_nClosed = 0;
  s_bShown = true;
  s_nClosed = 0;
  T_NAV_bIsSnapshotPreviewShown_Install(+[]() -> BOOLEAN { return s_bShown ? TRUE : FALSE; });
  T_NAV_vUnRegisterSnapshotPreviewLayer_Install(+[]() {
    ++s_nClosed;
    s_bShown = false;
  });
  Cursor(boat);
  struct CASE {
    const char* name;
    U32 key;
  } refused[] = {{"cursor", KEY_MASK_CURSOR}, {"GO TO", KEY_MASK_GOTO}, {"INFO", KEY_MASK_INFO}};
  for (const CASE& c : refused) {
    SCOPED_TRACE(c.name);
    // The direction only affects the cursor key; GO TO and INFO ignore it.
    Press(c.key, CURSOR_NORTH);
    EXPECT_EQ(Clicks(), "bad");
    EXPECT_EQ(CursorAt().y, boat.y);
    // Nothing started navigation while the full snapshot was shown.
    EXPECT_EQ(U32Key("INIP", 0), 0u);
    EXPECT_TRUE(InfoMenus().empty());
  }
  // The first EXIT calls the close hook once and leaves the cursor on; the second hides the
  // cursor.
  Press(KEY_MASK_EXIT);
  EXPECT_EQ(s_nClosed, 1);
  EXPECT_EQ(Clicks(), "good");
  EXPECT_TRUE(BoolKey("ICAC")) << "EXIT closed the snapshot only";
  Press(KEY_MASK_EXIT);
  EXPECT_FALSE(BoolKey("ICAC"));
  T_NAV_bIsSnapshotPreviewShown_Install(nullptr);
  T_NAV_vUnRegisterSnapshotPreviewLayer_Install(nullptr);
}

// ------------------------------------------------------------ GPS detected

TEST_F(ChartKeys, EveryDetectionRenewsTheItemsButTheTabsComeOnceAndTheReadoutsAreDefined) {
  auto tabs = [] {
    int n = 0;
    while (void* p = L_MBOX_Receive(MENU_STANDIN)) {
      // Adds one for each tab registration, freeing every message.
      n += ((const GENERIC_MESSAGE*)p)->Cmd == CMD_ID_REGISTER_MENU_TAB;
      H_MEMORY_vFree(p);
    }
    return n;
  };
  T_NAV_vHandleGPSDetected();
  const int first = tabs();
  T_NAV_vHandleGPSDetected();
  EXPECT_EQ(tabs(), 0);
  // The two tabs arrive only at the first detection; a second detection registers none.
  EXPECT_EQ(first, 2);  // "Nav" and "Chart"
  EXPECT_TRUE(T_NAV_bGPSDetectedFlag());
  // The readout definitions: the key shown, or the box that draws itself.
  DB_ATTRIBUTES a{};
  U32 v = 0;
  // BHDG holds the key to show (IHDG) with the D_FCID type; QBRG also holds a text, and BTTG holds
  // none.
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("BHDG"), &v, nullptr, &a));
  EXPECT_EQ(v, FCID("IHDG"));
  EXPECT_EQ(a.DataType, D_FCID);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("QBRG"), &v, nullptr, &a));
  EXPECT_EQ(v, FCID("IBRG"));
  ASSERT_NE(a.ppcText, nullptr);
  EXPECT_STREQ(a.ppcText[0], "Bearing");
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("BTTG"), &v, nullptr, &a));
  EXPECT_EQ(a.ppcText, nullptr) << "written again without a text";
  void* draw = nullptr;
  // BPOS holds the drawing function of the position box as a pointer.
  ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(FCID("BPOS"), &draw, nullptr, &a));
  EXPECT_EQ(a.DataType, D_POINTER);
  EXPECT_EQ(draw, reinterpret_cast<void*>(&IBRF_vRenderPositionInfoBox));
  // The time-to-go readout starts at −1.
  EXPECT_EQ(S32Key("ITTG"), -1);
}

// The Chart tab follows the chart open at each detection, whatever was open
// before: after a switch it holds what a first detection with that chart
// gives (items are told apart by their text record, as the menu does).
TEST_F(ChartKeys, TheChartTabFollowsTheOpenChartWhateverWasOpenBefore) {
  using TAB = std::map<DB_TEXT_RECORD, std::string>;
  // Applies the register and unregister messages for the Chart tab to the map, keyed by text
  // record; all messages are freed.
  auto replay = [](TAB* tab) {
    while (void* p = L_MBOX_Receive(MENU_STANDIN)) {
      const GENERIC_MESSAGE* g = (const GENERIC_MESSAGE*)p;
      if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
        const MSG_ADD_MENU_ITEM* m = (const MSG_ADD_MENU_ITEM*)p;
        // Tabs are matched by the address of the tab text, not by comparing strings.
        if (m->pTabName == g_MENU_txtChartTab) (*tab)[m->descriptor.pMenuName] = m->descriptor.pMenuName[0];
      } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
        const MSG_REMOVE_MENU* m = (const MSG_REMOVE_MENU*)p;
        if (m->pTabName == g_MENU_txtChartTab) tab->erase(m->pMenuName);
      }
      H_MEMORY_vFree(p);
    }
  };
  auto texts = [](const TAB& tab) {
    std::set<std::string> out;
    for (const auto& [record, text] : tab) out.insert(text);
    return out;
  };
  // Sets the chart flag IPCS, runs a detection and replays its menu changes into tab.
  auto detect = [&](U32 ipcs, TAB* tab) {
    SetU32("IPCS", ipcs);
    T_NAV_vHandleGPSDetected();
    replay(tab);
  };
  Drain(MENU_STANDIN);
  TAB lakeOnly, otherOnly;
  // One detection with IPCS 1 and one with IPCS 0, each into an empty map, give the reference
  // items of each chart.
  detect(1, &lakeOnly);
  detect(0, &otherOnly);
  for (const char* item : {"Shaded Depth", "Map Borders", "Spot Soundings", "Set Map Offset", "Clear Map Offset"}) {
    EXPECT_EQ(texts(lakeOnly).count(item), 0u) << item;
  }
  // With IPCS 1 the tab lacks the five map items and has Contour Lines.
  EXPECT_EQ(texts(lakeOnly).count("Contour Lines"), 1u);
  for (U32 first : {0u, 1u}) {
    SCOPED_TRACE(first == 1 ? "lake chart, then another" : "another chart, then the lake chart");
    TAB tab;
    detect(first, &tab);
    // The second detection, with the other chart, runs on the tab the first one built.
    detect(1 - first, &tab);
    // The result must equal a first detection with the second chart, whichever chart came first.
    EXPECT_EQ(texts(tab), texts(first == 1 ? otherOnly : lakeOnly));
  }
}

// The Nav tab's item of the side-imaging navigation, offered with a
// side-imaging transducer, under the system's own text.
TEST_F(ChartKeys, SideImagingNavigationItemHasItsOwnText) {
  // The old value is saved and stored back before the expectation, so later tests see it
  // unchanged.
  const U32 before = s_db_TransducerSelectArray[1].load();
  s_db_TransducerSelectArray[1].store(5);
  Drain(MENU_STANDIN);
  T_NAV_vHandleGPSDetected();
  std::string text;
  while (void* p = L_MBOX_Receive(MENU_STANDIN)) {
    const GENERIC_MESSAGE* g = (const GENERIC_MESSAGE*)p;
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const MSG_ADD_MENU_ITEM* m = (const MSG_ADD_MENU_ITEM*)p;
      // The item is found by its menu priority, and its first name text is kept.
      if (m->descriptor.menuPriority == MENU_SI_NAVIGATION) text = m->descriptor.pMenuName[0];
    }
    H_MEMORY_vFree(p);
  }
  s_db_TransducerSelectArray[1].store(before);
  EXPECT_EQ(text, "SI Navigation");
}

// ------------------------------------------------------------ confirmation queue

int s_nYes = 0, s_nNo = 0;
// Questions are removed by address, so the tests pass these same pointers to setup and to removal.
const char* const s_pcQ1 = "First question";
const char* const s_pcQ2 = "Second question";
const char* const s_pcSave = "Save the route?";

TEST_F(ChartKeys, QuestionsAreAnsweredInTheOrderQueued) {
  s_nYes = s_nNo = 0;
  // Two questions queue up; only the first has a "No" action.
  T_NAV_CONF_vSetup(s_pcQ1, [] { ++s_nYes; }, [] { ++s_nNo; });
  T_NAV_CONF_vSetup(s_pcQ2, [] { s_nYes += 10; }, nullptr);
  EXPECT_EQ(T_NAV_CONF_nQueued(), 2);
  // While questions are queued, cursor north and south-east are refused.
  for (CURSOR_POSITION d : {CURSOR_NORTH, CURSOR_SOUTH_EAST}) {
    Press(KEY_MASK_CURSOR, d);
    EXPECT_EQ(Clicks(), "bad");
  }
  for (U32 mask : {KEY_MASK_GOTO, KEY_MASK_INFO, KEY_MASK_MARK}) {
    Press(mask);
    EXPECT_EQ(Clicks(), "bad");
  }
  // None of the refused keys removed a question.
  EXPECT_EQ(T_NAV_CONF_nQueued(), 2);
  MSG_KEY_CHANGE zoom = Key(KEY_MASK_ZOOM_IN);
  // Zoom is not taken by the queue, so it would go on to the chart.
  EXPECT_FALSE(T_NAV_CONF_bHandleKeys(&zoom));
  // EXIT answers "No" to the first question queued.
  Press(KEY_MASK_EXIT);
  EXPECT_EQ(s_nNo, 1);
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  // Cursor east answers "Yes" to the second question, which adds 10.
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(s_nYes, 10);
  EXPECT_EQ(T_NAV_CONF_nQueued(), 0);
  // An answer without an action only removes the question.
  T_NAV_CONF_vSetup(s_pcQ1, nullptr, nullptr);
  DrainClicks();
  // Cursor west answers as well; with no action it only removes the question, with a good click.
  Press(KEY_MASK_CURSOR, CURSOR_WEST);
  EXPECT_EQ(Clicks(), "good");
  EXPECT_EQ(T_NAV_CONF_nQueued(), 0);
}

TEST_F(ChartKeys, AnAnswerThatRemovesQuestionsKeepsTheOthers) {
  // Ending navigation removes every save prompt: the "No" of the first one
  // must neither meet itself nor drop the question behind.
  T_NAV_CONF_vSetup(s_pcSave, nullptr, [] { T_NAV_CONF_vRemoveAllMatching(s_pcSave); });
  // A second save prompt, then Q1: EXIT answers the first prompt, whose "No" removes both prompts
  // and must leave Q1.
  T_NAV_CONF_vSetup(s_pcSave, nullptr, nullptr);
  T_NAV_CONF_vSetup(s_pcQ1, [] { s_nYes = 99; }, nullptr);
  Press(KEY_MASK_EXIT);
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  s_nYes = 0;
  // Q1 is still answered after the removal inside the answer.
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(s_nYes, 99);
}

TEST_F(ChartKeys, RemovingAStatementTakesEveryCopyWherever) {
  T_NAV_CONF_vSetup(s_pcQ1, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) T_NAV_CONF_vSetup(s_pcQ2, nullptr, nullptr);
  // All three copies of Q2 go, and Q1 stays.
  T_NAV_CONF_vRemoveAllMatching(s_pcQ2);
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  // By address, not by text.
  const std::string copy = s_pcQ1;
  // Equal text at another address removes nothing.
  T_NAV_CONF_vRemoveAllMatching(copy.c_str());
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  T_NAV_CONF_vRemoveAllMatching(s_pcQ1);
  EXPECT_EQ(T_NAV_CONF_nQueued(), 0);
}

TEST_F(ChartKeys, AQuestionWithoutMemoryIsDroppedWithTheBadClick) {
  static int s_nAnswers = 0;
  s_nAnswers = 0;
  std::vector<std::pair<MAP, void*>> taken;
  // Allocates from every memory map until each one fails, so the queue cannot get memory.
  for (MAP m = 1; m <= dnmaps; ++m) {
    while (void* b = L_MEM_Allocate(m)) taken.push_back({m, b});
  }
  T_NAV_CONF_vSetup(s_pcQ1, [] { ++s_nAnswers; }, nullptr);
  // The count is taken before the memory is given back.
  const int queued = T_NAV_CONF_nQueued();
  // Every block is freed back to its own map.
  for (auto& [m, b] : taken) EXPECT_EQ(L_MEM_Free(m, b), lsSUCCESS);
  EXPECT_EQ(queued, 0);
  EXPECT_EQ(Clicks(), "bad");
  // Memory back: the next question is queued and answered as ever.
  T_NAV_CONF_vSetup(s_pcQ1, [] { ++s_nAnswers; }, nullptr);
  // Once memory is back, queueing works again.
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(s_nAnswers, 1);
  EXPECT_EQ(T_NAV_CONF_nQueued(), 0);
}

TEST_F(ChartKeys, TheQuestionBoxWithAndWithoutTitleAndCutAtTenLines) {
  // Thirty numbered lines of text, more than the box shows, so the rendering must stop at ten
  // lines.
  static const std::string s_long = [] {
    std::string s;
    for (int i = 0; i < 30; ++i) s += "Waypoints routes and tracks line " + std::to_string(i) + " ";
    return s;
  }();
  struct CASE {
    const char* golden;
    bool bTitle;
    const char* statement;
  } cases[] = {
      {"nav/conf_title", true, "Delete All Saved Tracks, Waypoints and Routes"},
      {"nav/conf_no_title", false, "Delete All Saved Tracks, Waypoints and Routes"},
      {"nav/conf_ten_lines", true, s_long.c_str()},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.golden);
    // Each case starts from an empty queue, so only its own box is drawn.
    T_NAV_CONF_vReset(0);
    if (c.bTitle) {
      T_NAV_CONF_vSetup(c.statement, nullptr, nullptr);
    } else {
      // ShowOptions draws the box without a title, with "No" and "Yes" as the answers.
      T_NAV_CONF_vShowOptions(nullptr, nullptr, c.statement, "No", "Yes", nullptr, nullptr);
    }
    // A black screen-sized canvas, compared pixel by pixel with the stored golden image.
    Canvas canvas(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, 0x0000);
    T_NAV_CONF_vRender(canvas.bmp(), nullptr);
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, c.golden);
  }
  T_NAV_CONF_vReset(0);
}

// ------------------------------------------------------------ data commands

TEST_F(ChartKeys, DeleteAllIsRefusedWhileAGoToRunsAndRestartsTheNamesOnlyOnYes) {
  // Non-default counters, so it can be seen whether the deletion reset them.
  SetS32("SWID", 7);
  SetS32("SGID", 4);
  const U16 w = AddWaypoint("W", POINT{boat.x + 800, boat.y});
  T_NAV_vGoToWaypoint(w);
  DrainClicks();
  Alarms(true);
  // During a go-to, deleting everything is refused with a bad click and a note, no question is
  // queued, and SWID keeps its value.
  T_NAV_vDeleteAllNavData();
  EXPECT_EQ(Clicks(), "bad");
  EXPECT_EQ(T_NAV_CONF_nQueued(), 0);
  const auto notes = Alarms(true);
  ASSERT_FALSE(notes.empty());
  EXPECT_NE(notes.back().find("cannot be deleted"), std::string::npos) << notes.back();
  EXPECT_EQ(S32Key("SWID"), 7);
  // Not navigating: "No" keeps the counters, "Yes" wipes behind the notice.
  T_NAV_vEndNavigationOnly();
  T_NAV_vDeleteAllNavData();
  // EXIT answers "No", and both counters keep their values.
  Press(KEY_MASK_EXIT);
  EXPECT_EQ(S32Key("SWID"), 7);
  EXPECT_EQ(S32Key("SGID"), 4);
  static bool s_bWipedBehindNotice = false;
  // Records whether the busy notice is shown while the wipe runs.
  T_NAV_vDeleteAllTracksWaypointsRoutes_Install(+[](BOOLEAN) { s_bWipedBehindNotice = T_NAV_bIsBusyNotice(); });
  T_NAV_vDeleteAllNavData();
  // Yes wipes behind the notice, removes the notice afterwards and restarts SWID at 0 and SGID at
  // 1.
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_TRUE(s_bWipedBehindNotice);
  EXPECT_FALSE(T_NAV_bIsBusyNotice());
  EXPECT_EQ(S32Key("SWID"), 0);
  EXPECT_EQ(S32Key("SGID"), 1);
}

TEST_F(ChartKeys, TwoExportRequestsExportOnceAndNoCardTaskIsABadClick) {
  H_DATABASE_bUpdateEverythingU32(FCID("TMMC"), MMC_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  // Each request queues a question, so two stand in the queue.
  T_NAV_vExportAllNavData();
  T_NAV_vExportAllNavData();
  EXPECT_EQ(T_NAV_CONF_nQueued(), 2);
  DrainClicks();
  // One "Yes" empties the queue, and only one export message reaches the card task.
  Press(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(T_NAV_CONF_nQueued(), 0);
  EXPECT_EQ(Clicks(), "good");
  int exports = 0;
  while (void* p = L_MBOX_Receive(MMC_STANDIN)) {
    exports += ((GENERIC_MESSAGE*)p)->Cmd == CMD_ID_EXPORT_NAV_DATA;
    H_MEMORY_vFree(p);
  }
  EXPECT_EQ(exports, 1);
  // Without TMMC there is no card task to ask, so the export clicks bad.
  H_DATABASE_vDeleteEntry(FCID("TMMC"));
  T_NAV_vDoExportAllNavData();
  EXPECT_EQ(Clicks(), "bad");
}

TEST_F(ChartKeys, MapOffset) {
  struct CASE {
    const char* name;
    bool bCursor, bFix;
    POINT boat, cursor;
    S32 scot, scon;
    const char* click;
  } cases[] = {
      {"no cursor", false, true, {1000, 2000}, {1500, 3000}, 0, 0, "bad"},
      {"no fix", true, false, {1000, 2000}, {1500, 3000}, 0, 0, "bad"},
      {"north east", true, true, {1000, 2000}, {1500, 3000}, 1000, 500, "good"},
      {"date line", true, true, {20038000, 0}, {-20038000, 0}, 0, 600, "good"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    // The offsets are reset before each case, so a refusal shows as 0 and 0.
    SetS32("SCOT", 0);
    SetS32("SCON", 0);
    if (c.bFix) {
      Fix(c.boat, 0.0f, 0.0f);
    } else {
      H_DATABASE_vDeleteEntry(FCID("ILAT"));
    }
    if (c.bCursor) {
      Cursor(c.cursor);
    } else {
      SetBool("ICAC", FALSE);
    }
    T_NAV_vSetMapOffset();
    EXPECT_EQ(S32Key("SCOT"), c.scot);
    // The date-line case: a naive difference of −40076000 wraps by the full width 40076600 to 600.
    EXPECT_EQ(S32Key("SCON"), c.scon);
    EXPECT_EQ(Clicks(), c.click);
    // A set offset also switches the cursor off.
    if (c.scot != 0 || c.scon != 0) EXPECT_FALSE(BoolKey("ICAC"));
  }
  // An active cursor without a position is refused, the unit runs on.
  Fix(boat, 0.0f, 0.0f);
  SetBool("ICAC", TRUE);
  // With the cursor active but its latitude missing, the offset is refused with a bad click.
  H_DATABASE_vDeleteEntry(FCID("ICLT"));
  T_NAV_vSetMapOffset();
  EXPECT_EQ(Clicks(), "bad");
  // Clearing needs neither the cursor nor a fix.
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  // Clearing works without a fix or a cursor.
  T_NAV_vClearMapOffset();
  EXPECT_EQ(S32Key("SCON"), 0);
  EXPECT_EQ(Clicks(), "good");
}

TEST_F(ChartKeys, FormatEndsTheProgramWithStatusFiveAndEmptyNavigationFolders) {
  // The threadsafe style starts the test binary again for the child, so the child does not inherit
  // a half-run fixture from forked threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  (void)AddWaypoint("W", POINT{boat.x + 800, boat.y});
  // The wipe ends the process with exit status 5.
  EXPECT_EXIT(T_NAV_bWipeFlash(), ::testing::ExitedWithCode(5), "");
  for (const char* dir : {"wpts", "routes", "tracks", "cr_track", "sternixs"}) {
    // Resolved through the platform root, the folders are checked in the parent process after the
    // child has wiped them.
    const std::string path = PLATFORM_sResolvePath((std::string("/usr/tessix/") + dir).c_str());
    // Each navigation folder must still exist and be empty.
    ASSERT_TRUE(std::filesystem::is_directory(path)) << path;
    EXPECT_TRUE(std::filesystem::is_empty(path)) << path;
  }
}

}  // namespace
