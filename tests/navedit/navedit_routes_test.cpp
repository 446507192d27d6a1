// The route selection and route information dialogs driven through the key
// dispatcher: the direction row and the chosen route, the leg bearings and
// lengths against the reference rhumb-line solver, magnetic bearings,
// legs left out when a waypoint is gone or beyond 80 degrees, scrolling,
// and the dialogs as drawn.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navcalc/nv_calc.h"
#include "source/navedit/navedit_install.h"
#include "source/navedit/t_nav_edit.h"
#include "source/navstore/t_nav_twr.h"
#include "tests/nav/nav_test_env.h"
#include "tests/navedit/navedit_keys.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"

using namespace navtest;
using naveditkeys::Press;

namespace {

NAV_LOCAL_TEXT(Select_Route, "Select Route");
NAV_LOCAL_TEXT(Route_Info, "Route Info");
NAV_LOCAL_TEXT(Follow_Route, "Follow Route?");

// The selection callback is a capture-less lambda, so it reports through these globals; SetUp puts
// them back to -1 and FALSE so a test can tell that nothing was chosen.
int g_chosen = -1;
BOOLEAN g_reverse = FALSE;

class NavEditRoutes : public naveditkeys::NavEditFixture {
 protected:
  void SetUp() override {
    NavEditFixture::SetUp();
    // Headings start in true degrees and distances in nautical miles; the magnetic test switches
    // the heading unit itself.
    SetU32("SUHD", U_DEG_TRUE);
    SetU32("SUDS", U_NAUT_MILES);
    g_chosen = -1;
    g_reverse = FALSE;
    DrainClicks();
  }
  void TearDown() override {
    T_NAV_CONF_vReset(P_NORMAL);
    NAV_EDIT_vResetState();
  }
  static NAV_EDIT_SNAPSHOT S() { return T_NAV_EDIT_Snapshot(); }
  static U16 Wpt(const char* name, double lat, double lon) {
    const U16 id = AddWaypoint(name, Mercator(lat, lon));
    T_NAV_TWR_pGetWaypoint(id)->u32DateTime = 0x5A000000u;
    return id;
  }
  // Copies the ids in order into a new route, cuts the name to fit sName, and adds it to the
  // store; a refused add (0xFFFF) fails the test but the slot is still returned.
  static U16 Route(const char* name, const std::vector<U16>& ids) {
    ROUTE r{};
    r.vSetCount((U32)ids.size());
    for (size_t i = 0; i < ids.size(); ++i) r.anWaypoint[i] = ids[i];
    snprintf(r.sName, sizeof r.sName, "%s", name);
    r.u32DateTime = 0x5B000000u;
    const U16 slot = T_NAV_nAddRoute(&r);
    EXPECT_NE(slot, 0xFFFF);
    return slot;
  }
  // Returns false when the setup opens nothing, as with an empty store; a null confirmation text
  // is passed through unchanged.
  static bool OpenSelect(bool bDirection, DB_TEXT_RECORD pConfirmation = nullptr) {
    return T_NAV_EDIT_bSelectRouteSetup(bDirection ? TRUE : FALSE,
                                        [](U16 slot, BOOLEAN bReverse) {
                                          g_chosen = slot;
                                          g_reverse = bReverse;
                                        },
                                        pConfirmation, Select_Route) != FALSE;
  }
};

TEST_F(NavEditRoutes, SelectRouteWithTheDirectionRow) {
  EXPECT_FALSE(OpenSelect(true));  // no route: nothing opens
  EXPECT_EQ(S().eState, NAV_EDIT_NONE);
  const U16 a = Wpt("A", 50.0, -1.0), b = Wpt("B", 50.1, -1.0);
  const U16 beta = Route("BETA", {a, b}), alpha = Route("ALPHA", {b, a});
  ASSERT_TRUE(OpenSelect(true));
  EXPECT_EQ(S().eState, NAV_EDIT_SELECT_ROUTE);
  // Listed by name, so ALPHA comes first though it was added second.
  EXPECT_EQ(S().list, (std::vector<U16>{alpha, beta}));  // by name
  // With the direction row the dialog opens on it (-1); without it, it opens on the first route
  // (0).
  EXPECT_EQ(S().nPosition, -1);
  EXPECT_FALSE(S().bDirty);  // Forward
  // The first East turns Forward into Reverse; the second has nowhere to go and gets the bad
  // click.
  EXPECT_EQ(Press("EE"), "gb");
  EXPECT_TRUE(S().bDirty);  // Reverse
  EXPECT_EQ(Press("WWN"), "gbb");
  EXPECT_FALSE(S().bDirty);
  // East to Reverse, South onto ALPHA and BETA, a third South refused past the last route, then
  // North back to ALPHA.
  EXPECT_EQ(Press("ESSSN"), "gggbg");  // Reverse, down to BETA and back to ALPHA
  EXPECT_EQ(Press("E"), "-");          // chosen at once; the caller clicks
  EXPECT_EQ(S().eState, NAV_EDIT_NONE);
  EXPECT_EQ(g_chosen, alpha);
  EXPECT_TRUE(g_reverse);
}

TEST_F(NavEditRoutes, SelectRouteWithoutDirectionAsksFirst) {
  const U16 a = Wpt("A", 50.0, -1.0), b = Wpt("B", 50.1, -1.0);
  const U16 only = Route("ONLY", {a, b});
  ASSERT_TRUE(OpenSelect(false, Follow_Route));
  EXPECT_EQ(S().nPosition, 0);
  EXPECT_EQ(Press("NSW"), "bbb");
  EXPECT_EQ(Press("E"), "g");  // the question
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  T_NAV_vSRCancel();
  EXPECT_EQ(S().eState, NAV_EDIT_NONE);
  EXPECT_EQ(g_chosen, -1);
  ASSERT_TRUE(OpenSelect(false, Follow_Route));
  Press("E");
  T_NAV_vSRSelect();
  EXPECT_EQ(g_chosen, only);
  EXPECT_FALSE(g_reverse);
}

// The reference solver's (azimuth, distance in metres) of a rhumb line.
bool Rhumb(POSITION from, POSITION to, double* pAzimuth, double* pMetres) {
  char cmd[160];
  // Runs the external RhumbSolve tool in inverse mode with nine decimals; it must be on the path,
  // and a launch failure, a non-zero exit or fewer than two numbers read makes this return false.
  snprintf(cmd, sizeof cmd, "echo '%.9f %.9f %.9f %.9f' | RhumbSolve -i -p 9", from.lat, from.lon, to.lat, to.lon);
  FILE* f = popen(cmd, "r");
  if (f == nullptr) return false;
  double area = 0.0;
  const int n = fscanf(f, "%lf %lf %lf", pAzimuth, pMetres, &area);
  return pclose(f) == 0 && n >= 2;
}

TEST_F(NavEditRoutes, LegsAgainstTheReferenceRhumbLines) {
  // Includes a pair in the southern hemisphere and a pair across the 180 degree meridian (179.5 to
  // -179.6).
  const std::vector<std::pair<double, double>> at = {
      {50.0, -1.0}, {50.5, -0.5}, {49.2, 2.3}, {-33.9, 151.2}, {-33.8, 151.3}, {10.0, 179.5}, {10.2, -179.6}};
  std::vector<U16> ids;
  for (size_t i = 0; i < at.size(); ++i)
    ids.push_back(Wpt(("P" + std::to_string(i)).c_str(), at[i].first, at[i].second));
  T_NAV_EDIT_vRouteInfoSetup(Route("WORLD", ids), Route_Info);
  const NAV_EDIT_SNAPSHOT s = S();
  ASSERT_EQ(s.eState, NAV_EDIT_ROUTE_INFO);
  ASSERT_EQ(s.legBearings.size(), at.size() - 1);
  for (size_t i = 0; i + 1 < at.size(); ++i) {
    SCOPED_TRACE(i);
    // From the positions the store holds (whole Mercator metres).
    const POSITION a = Degrees(T_NAV_TWR_pGetWaypoint(ids[i])->pt);
    const POSITION b = Degrees(T_NAV_TWR_pGetWaypoint(ids[i + 1])->pt);
    double azimuth = 0.0, metres = 0.0;
    ASSERT_TRUE(Rhumb(a, b, &azimuth, &metres));
    // The solver's azimuth can be negative, so it is moved into 0 to 360 to match the dialog's
    // bearings.
    if (azimuth < 0) azimuth += 360.0;
    EXPECT_NEAR(s.legBearings[i], azimuth, 0.01);
    // Distances may differ by half a percent plus one metre.
    EXPECT_NEAR(s.legDistances[i], metres, metres * 0.005 + 1.0);
  }
}

TEST_F(NavEditRoutes, MagneticBearingsAndMissingLegs) {
  // A true bearing of 5 degrees shown magnetic with a variation of 10.
  const U16 a = Wpt("A", 50.0, -1.0);
  // B lies one minute of arc from A on a bearing of 5 degrees true: cos 5 over 60 degrees north,
  // and sin 5 over 60 east divided by cos 50 to turn that distance into longitude.
  const U16 b = Wpt("B", 50.0 + cos(5.0 * M_PI / 180.0) / 60.0,
                    -1.0 + sin(5.0 * M_PI / 180.0) / 60.0 / cos(50.0 * M_PI / 180.0));
  const U16 gone = Wpt("GONE", 50.2, -1.0), c = Wpt("C", 50.3, -1.0);
  const U16 polar = Wpt("POLAR", 79.9, -1.0);
  // The stored y is forced to the route limit after the waypoint is added, putting it beyond 80
  // degrees.
  T_NAV_TWR_pGetWaypoint(polar)->pt.y = NV_MAX_Y_ROUTE;  // beyond 80 degrees
  const U16 slot = Route("MIXED", {a, b, gone, c, polar});
  // Freed only after the route is stored, so the route still names it.
  T_NAV_TWR_pGetWaypoint(gone)->vSetStatus(WP_STATUS_FREE);
  SetU32("SUHD", U_DEG_MAGNETIC);
  SetFloat("IMGV", 10.0f);
  T_NAV_EDIT_vRouteInfoSetup(slot, Route_Info);
  const NAV_EDIT_SNAPSHOT s = S();
  // Five waypoints give four legs even when some of them are not shown.
  ASSERT_EQ(s.legBearings.size(), 4u);
  // 5 true minus a variation of 10 is -5, shown as 355.
  EXPECT_NEAR(s.legBearings[0], 355.0, 0.05);
  // The legs to and from the waypoint that is gone, and the leg beyond 80
  // degrees of latitude, are not shown.
  EXPECT_TRUE(isnan(s.legBearings[1]) && isnan(s.legDistances[1]));
  EXPECT_TRUE(isnan(s.legBearings[2]) && isnan(s.legDistances[2]));
  EXPECT_TRUE(isnan(s.legBearings[3]) && isnan(s.legDistances[3]));
  NAV_EDIT_vResetState();
  // A route of one waypoint has no leg.
  T_NAV_EDIT_vRouteInfoSetup(Route("ONE", {a}), Route_Info);
  EXPECT_TRUE(S().legBearings.empty());
}

TEST_F(NavEditRoutes, TenWaypointsScrollTwice) {
  std::vector<U16> ids;
  for (int i = 0; i < 10; ++i) ids.push_back(Wpt(("W" + std::to_string(i)).c_str(), 50.0 + i / 100.0, -1.0));
  T_NAV_EDIT_vRouteInfoSetup(Route("TEN", ids), Route_Info);
  // The dialog opens with nothing scrolled (-1).
  EXPECT_EQ(S().nTop, -1);
  EXPECT_EQ(Press("NEW"), "bbb");
  // Two moves down scroll the ten-row list; a third is refused, leaving the top at 1.
  EXPECT_EQ(Press("SSS"), "ggb");
  EXPECT_EQ(S().nTop, 1);
  EXPECT_EQ(Press("NN"), "gg");
  EXPECT_EQ(Press("X"), "g");
  EXPECT_EQ(S().eState, NAV_EDIT_NONE);
}

TEST_F(NavEditRoutes, Pictures) {
  std::vector<U16> ids;
  for (int i = 0; i < 10; ++i) ids.push_back(Wpt(("WP" + std::to_string(i)).c_str(), 50.0 + i / 20.0, -1.0 + i / 30.0));
  // Freed before the route is built, so the route still holds its id.
  T_NAV_TWR_pGetWaypoint(ids[4])->vSetStatus(WP_STATUS_FREE);  // its legs are not shown
  const U16 slot = Route("COAST", ids);
  // A second route, so the selection dialog has two rows.
  Route("BAY", {ids[0], ids[1]});
  SetBool("CCNC", FALSE);
  const struct {
    const char* golden;
    int dialog;  // 0 select with direction, 1 route information
    const char* keys;
  } cases[] = {
      {"navedit/select_route_direction", 0, "E"},
      {"navedit/select_route_selected", 0, "SS"},
      {"navedit/route_info", 1, ""},
      {"navedit/route_info_scrolled", 1, "SS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    // Each case starts from a closed editor, so no earlier dialog's selection carries over.
    NAV_EDIT_vResetState();
    if (c.dialog == 0) {
      ASSERT_TRUE(OpenSelect(true));
    } else {
      T_NAV_EDIT_vRouteInfoSetup(slot, Route_Info);
    }
    Press(c.keys);
    // The 800 by 600 canvas is filled with 0x001F before drawing, and every pixel is then compared
    // with the named golden picture.
    Canvas canvas(800, 600, 0x001F);
    T_NAV_EDIT_vRender(canvas.bmp(), nullptr);
    ExpectMatchesGolden(canvas.pixels.data(), 800, 600, canvas.pitch, c.golden);
  }
}

}  // namespace
