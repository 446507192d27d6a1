// The waypoint edit dialog driven through the key dispatcher: its moves
// with and without the unit link and for a waypoint without a position,
// the name, latitude, longitude and icon steppers at their ends, the share
// mark of a waypoint in a shared route, the store round trip of edited
// positions in each format and map datum, and the dialog as drawn.
#include <gtest/gtest.h>

#include <string>

#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navcalc/u_nav.h"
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

NAV_LOCAL_TEXT(Edit_Waypoint, "Edit Waypoint");

// The dialog's states: rows odd, their values even.
enum : U32 { NAME = 1, NAME_VALUE, LAT, LAT_VALUE, LON, LON_VALUE, ICON, ICON_VALUE, SHARE, SHARE_VALUE, SAVE };

int g_saved = -1, g_cancelled = -1;

class NavEditWaypoint : public naveditkeys::NavEditFixture {
 protected:
  void SetUp() override {
    NavEditFixture::SetUp();
    NAV_EDIT_vResetWyptStateTable();
    g_saved = g_cancelled = -1;
    DrainClicks();
  }
  void TearDown() override {
    T_NAV_CONF_vReset(P_NORMAL);
    NAV_EDIT_vResetState();
    NAV_EDIT_vResetWyptStateTable();
  }
  // The unit link found (SNLF) as the navigation task tells the dialog.
  static void Link(bool bFound) {
    SetBool("SNLF", bFound ? TRUE : FALSE);
    if (bFound) NAV_EDIT_vUpdateWyptStateTable();
    else NAV_EDIT_vResetWyptStateTable();
  }
  static void Open(U16 id) {
    T_NAV_EDIT_vEditWaypointSetup(id, [](U32 i) { g_saved = (int)i; }, [](U32 i) { g_cancelled = (int)i; },
                                  Edit_Waypoint);
  }
  static NAV_EDIT_SNAPSHOT S() { return T_NAV_EDIT_Snapshot(); }
  static U16 Waypoint(const char* name, double lat, double lon, U8 status = WP_STATUS_PERMANENT, U8 icon = 0) {
    const U16 id = AddWaypoint(name, Mercator(lat, lon), status);
    T_NAV_TWR_pGetWaypoint(id)->u8Icon = icon;
    return id;
  }
};

TEST_F(NavEditWaypoint, MovesWithAndWithoutTheShareRow) {
  const struct {
    bool bLink;
    U8 status;
    const char* keys;
    U32 focus;
  } cases[] = {
      {false, WP_STATUS_PERMANENT, "SSSS", SAVE},   {false, WP_STATUS_PERMANENT, "SSSSN", ICON},
      {false, WP_STATUS_PERMANENT, "SSSSW", ICON},  {true, WP_STATUS_PERMANENT, "SSSS", SHARE},
      {true, WP_STATUS_PERMANENT, "SSSSS", SAVE},   {true, WP_STATUS_PERMANENT, "SSSSSN", SHARE},
      {true, WP_STATUS_PERMANENT, "SSSSEE", SAVE},  {false, 3, "S", SAVE},
      {false, 3, "SN", NAME},                       {true, 3, "S", SHARE},
      {true, 3, "SN", NAME},                        {true, 3, "SS", SAVE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bLink ? "link " : "no link ") + "status " + std::to_string(c.status) + " " + c.keys);
    Link(c.bLink);
    NAV_EDIT_vResetState();
    Open(Waypoint("DOCK", 50.0, -1.0, c.status));
    EXPECT_EQ(Press(c.keys), std::string(strlen(c.keys), 'g'));
    EXPECT_EQ(S().eFocus, c.focus);
  }
  // The one table, written back: without the link the Share row is gone again.
  Link(false);
  EXPECT_EQ(T_NAV_EDIT_u32WyptNextState(ICON, 2), SAVE);
  EXPECT_EQ(T_NAV_EDIT_u32WyptNextState(ICON_VALUE, 1), SAVE);
}

TEST_F(NavEditWaypoint, NameEnds) {
  const struct {
    const char* name;
    U8 status;
    const char* keys;
    const char* after;
    U32 focus;
  } cases[] = {
      {"ABCDEFGHIJK", WP_STATUS_PERMANENT, "EEEEEEEEEEEE", "ABCDEFGHIJK", LAT},  // right at position 10
      {"ABC", WP_STATUS_PERMANENT, "EEEEEEEEEEEE", "ABC", LAT},                  // blanks trimmed
      {"ABC", 3, "EEEEEEEEEEEE", "ABC", SAVE},                                    // no position rows
      {"   ", WP_STATUS_PERMANENT, "EX", "", NAME},                               // a name of blanks
      {"ABC", WP_STATUS_PERMANENT, "EEEW", "ABC", NAME_VALUE},                    // a blank taken back
      {"ABC", WP_STATUS_PERMANENT, "EN", "BBC", NAME_VALUE},
      {"ABC", WP_STATUS_PERMANENT, "EWE", "ABC", NAME_VALUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.keys);
    NAV_EDIT_vResetState();
    Open(Waypoint(c.name, 50.0, -1.0, c.status));
    Press(c.keys);
    EXPECT_STREQ(S().waypoint.sName, c.after);
    EXPECT_EQ(S().eFocus, c.focus);
  }
}

TEST_F(NavEditWaypoint, PositionDigitsWrapByTheirPlace) {
  SetU32("SIPF", F_DD_MM_MMM);
  const struct {
    double lat, lon;
    const char* keys;  // from the Name row
    int at;            // the character stepped
    char before, after;
  } cases[] = {
      {70.5, -1.0, "SEEN", 2, '7', '0'},      // latitude tens of degrees: 7 up
      {0.5, -1.0, "SEES", 2, '0', '7'},       //   0 down
      {50.0, -1.0, "SEEEES", 5, '0', '5'},    // latitude tens of minutes: 0 down
      {50.0, -1.0, "SEEEEN", 5, '0', '1'},
      {50.0, -150.0, "SSEEN", 2, '1', '0'},   // longitude hundreds: 1 up
      {50.0, -1.0, "SSEES", 2, '0', '1'},     //   0 down
      {50.0, -1.0, "SENN", 0, 'N', 'N'},      // hemisphere, twice
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    NAV_EDIT_vResetState();
    Open(Waypoint("P", c.lat, c.lon));
    const bool bLon = std::string(c.keys).rfind("SS", 0) == 0;
    const std::string before = bLon ? S().sLon : S().sLat;
    ASSERT_GT(before.size(), (size_t)c.at);
    EXPECT_EQ(before[c.at], c.before) << before;
    Press(c.keys);
    const std::string after = bLon ? S().sLon : S().sLat;
    EXPECT_EQ(after[c.at], c.after) << after;
    EXPECT_EQ(S().nCharPosition, c.at);
  }
}

TEST_F(NavEditWaypoint, ALongitudeBeyond180CannotBeLeft) {
  SetU32("SIPF", F_DD_MM_MMM);
  Open(Waypoint("FAR", 50.0, 100.0));
  ASSERT_EQ(std::string(S().sLon).substr(0, 5), "E 100");
  Press("SSEEES");  // the tens of degrees from 0 down to 9: 190
  ASSERT_EQ(std::string(S().sLon).substr(0, 5), "E 190");
  EXPECT_EQ(Press("X"), "b");
  EXPECT_EQ(S().eFocus, LON_VALUE);
  EXPECT_EQ(Press("WW"), "gg");  // to the hemisphere letter
  EXPECT_EQ(Press("W"), "b");
  EXPECT_EQ(S().eFocus, LON_VALUE);
  const std::string right = Press("EEEEEEEEE");
  EXPECT_EQ(right.back(), 'b') << right;
  EXPECT_EQ(S().eFocus, LON_VALUE);
  // Back to 100 (left from the last digit to the tens of degrees): right
  // past the last digit reaches the Icon row.
  Press("WWWWWWN");
  ASSERT_EQ(std::string(S().sLon).substr(0, 5), "E 100");
  EXPECT_EQ(Press("EEEEEEE"), "ggggggg");  // six digits on, then off the end
  EXPECT_EQ(S().eFocus, ICON);
}

TEST_F(NavEditWaypoint, IconsSkipTheOneNeverOffered) {
  const struct {
    U8 icon;
    char key;
    U8 after;
  } cases[] = {{29, 'S', 31}, {31, 'N', 29}, {0, 'N', 71}, {71, 'S', 0}, {5, 'S', 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.icon) + c.key);
    NAV_EDIT_vResetState();
    Open(Waypoint("I", 50.0, -1.0, WP_STATUS_PERMANENT, c.icon));
    Press(std::string("SSSE") + c.key);
    EXPECT_EQ(S().waypoint.u8Icon, c.after);
  }
}

TEST_F(NavEditWaypoint, TheShareMarkOfAWaypointInASharedRouteStays) {
  Link(true);
  const U16 inRoute = Waypoint("A", 50.0, -1.0), alone = Waypoint("B", 50.1, -1.0);
  ROUTE r{};
  r.vSetCount(2);
  r.anWaypoint[0] = inRoute;
  r.anWaypoint[1] = Waypoint("C", 50.2, -1.0);
  strcpy(r.sName, "SHARED");
  ASSERT_NE(T_NAV_nAddRoute(&r), 0xFFFF);
  Open(inRoute);
  EXPECT_EQ(Press("SSSSEN"), "gggggb");
  EXPECT_FALSE(S().waypoint.bWpNotShared());
  NAV_EDIT_vResetState();
  Open(alone);
  EXPECT_EQ(Press("SSSSEN"), "gggggg");
  EXPECT_TRUE(S().waypoint.bWpNotShared());
  EXPECT_EQ(Press("EE"), "gg");  // Save
  EXPECT_TRUE(T_NAV_TWR_pGetWaypoint(alone)->bWpNotShared());
  EXPECT_EQ(g_saved, alone);
}

// A digit of each text stepped and saved: the stored position, read back
// into the dialog, shows the texts as typed, in each format and under a
// map datum other than WGS 84.
TEST_F(NavEditWaypoint, EditedPositionsReadBackAsTyped) {
  for (U32 format : {F_DD_DDDDD, F_DD_MM_MMM, F_DD_MM_SS}) {
    for (U32 datum : {0u, 20u}) {
      SCOPED_TRACE("format " + std::to_string(format) + " datum " + std::to_string(datum));
      SetU32("SIPF", format);
      SetU32("SDTM", datum);
      NAV_EDIT_vResetState();
      const U16 id = Waypoint("RT", 50.25, -1.25);
      Open(id);
      Press("SEEEN");  // the latitude's degrees units up
      Press("WWW");    // back to the Latitude row
      Press("SEEEN");  // the longitude's degrees tens up
      const std::string lat = S().sLat, lon = S().sLon;
      EXPECT_EQ(Press("XSSE"), "gggg");  // off the value, down to Save, saved
      EXPECT_EQ(g_saved, id);
      Open(id);
      EXPECT_EQ(S().sLat, lat);
      EXPECT_EQ(S().sLon, lon);
      NAV_EDIT_vResetState();
    }
  }
}

TEST_F(NavEditWaypoint, ExitWithoutChangesCancelsAtOnce) {
  const U16 id = Waypoint("Q", 50.0, -1.0);
  Open(id);
  EXPECT_EQ(Press("X"), "g");
  EXPECT_EQ(S().eState, NAV_EDIT_NONE);
  EXPECT_EQ(g_cancelled, id);
  Open(id);
  Press("ENX");
  Press("X");  // asks; no closes without storing
  EXPECT_EQ(S().eState, NAV_EDIT_WAYPOINT);
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  T_NAV_vEWCancel();
  EXPECT_EQ(S().eState, NAV_EDIT_NONE);
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(id)->sName, "Q");
}

TEST_F(NavEditWaypoint, Pictures) {
  const struct {
    const char* golden;
    bool bLink;
    U8 status;
    U16 depth;
    const char* keys;
  } cases[] = {
      {"navedit/waypoint_edit_share", true, WP_STATUS_PERMANENT, 0, "SSSS"},
      {"navedit/waypoint_edit_status3", false, 3, 0, ""},
      {"navedit/waypoint_edit_latitude", false, WP_STATUS_PERMANENT, 0, "SEEE"},
      {"navedit/waypoint_edit_icon_depth", false, WP_STATUS_PERMANENT, 1234, "SSSEN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    Link(c.bLink);
    NAV_EDIT_vResetState();
    const U16 id = Waypoint("HARBOR", 50.5, -1.05, c.status, 12);
    T_NAV_TWR_pGetWaypoint(id)->u16Depth = c.depth;
    T_NAV_TWR_pGetWaypoint(id)->u32DateTime = 0x5A000000u;
    Open(id);
    Press(c.keys);
    Canvas canvas(800, 600, 0x001F);
    T_NAV_EDIT_vRender(canvas.bmp(), nullptr);
    ExpectMatchesGolden(canvas.pixels.data(), 800, 600, canvas.pitch, c.golden);
  }
}

}  // namespace
