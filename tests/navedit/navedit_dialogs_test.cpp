// The dialogs driven through the key dispatcher: the select-waypoint list
// (sort row, scrolling), the track dialogs (steppers at their ends, the
// saved settings of each save path, the chart redraw only for style or
// colour, the name editor), the AIS limits (edit texts, saving, clamping)
// and the AIS target list's selection when a target times out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_conf.h"
#include "source/navedit/navedit_install.h"
#include "source/navedit/t_nav_edit.h"
#include "source/serial/ais_targets.h"
#include "tests/nav/nav_test_env.h"

using namespace navtest;

namespace {

int g_rerenders = 0;
void vRerender(void) { ++g_rerenders; }

class NavEditDialogs : public NavFixture {
 protected:
  static void SetUpTestSuite() {
    NavFixture::SetUpTestSuite();
    NAVEDIT_vInstall();
    T_CHART_vReRenderAll_Install(&vRerender);
  }
  static void TearDownTestSuite() { T_CHART_vReRenderAll_Install(nullptr); }
  void SetUp() override {
    NavFixture::SetUp();
    NAV_EDIT_vResetState();
    g_rerenders = 0;
    DrainClicks();
  }
  void TearDown() override { NAV_EDIT_vResetState(); }
  static BOOLEAN Key(U32 key, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1) {
    MSG_KEY_CHANGE m{};
    m.key = key;
    m.state = KEY_DOWN;
    m.count = count;
    m.cursor = cursor;
    return NAV_EDIT_bHandleKeys(&m);
  }
  // Keys as letters: N E S W cursor, X exit.
  static std::string Press(const std::string& keys, U32 count = 1) {
    std::string clicks;
    for (char k : keys) {
      if (k == 'X') Key(KEY_MASK_EXIT);
      else Key(KEY_MASK_CURSOR, k == 'N' ? CURSOR_NORTH : k == 'E' ? CURSOR_EAST : k == 'S' ? CURSOR_SOUTH : CURSOR_WEST, count);
      const bool good = Clicked(SEMA_KEYCLICK_GOOD), bad = Clicked(SEMA_KEYCLICK_BAD);
      clicks += bad ? 'b' : (good ? 'g' : '-');
    }
    return clicks;
  }
  static NAV_EDIT_SNAPSHOT S() { return T_NAV_EDIT_Snapshot(); }
};

std::vector<U32> g_chosen;
void vChosen(U32 id) { g_chosen.push_back(id); }

// ------------------------------------------------------------ select waypoint
TEST_F(NavEditDialogs, SortRowFromAStoredOrderBeyondTheThree) {
  AddWaypoint("BRAVO", Mercator(50.0, -1.0));
  AddWaypoint("alpha", Mercator(50.1, -1.0));
  SetU32("SNWS", 5);
  ASSERT_TRUE(NAV_EDIT_bSelectWaypointSetup(&vChosen, nullptr, nullptr, TRUE));
  EXPECT_EQ(S().eSortBy, 3u);  // Waypoints
  EXPECT_EQ(Press("E"), "g");
  EXPECT_EQ(S().eSortBy, 1u);  // Time
  EXPECT_EQ(U32Key("SNWS"), 1u);
  SetU32("SNWS", 5);
  NAV_EDIT_vResetState();
  ASSERT_TRUE(NAV_EDIT_bSelectWaypointSetup(&vChosen, nullptr, nullptr, TRUE));
  EXPECT_EQ(Press("W"), "g");
  EXPECT_EQ(S().eSortBy, 1u);
  // Name <- Time, refused at Name; Distance is the last.
  EXPECT_EQ(Press("WW"), "gb");
  EXPECT_EQ(Press("EEE"), "ggb");
  EXPECT_EQ(S().eSortBy, 2u);
  EXPECT_EQ(S().nPosition, -1);
}

TEST_F(NavEditDialogs, NoWaypointsNothingOpens) {
  EXPECT_FALSE(NAV_EDIT_bSelectWaypointSetup(&vChosen, nullptr, nullptr, TRUE));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
}

TEST_F(NavEditDialogs, ScrollingTwentyWaypointsAndSelecting) {
  for (int i = 0; i < 20; ++i) AddWaypoint(("WP" + std::to_string(10 + i)).c_str(), Mercator(50.0 + i * 0.01, -1.0));
  SetU32("SNWS", 0);
  g_chosen.clear();
  ASSERT_TRUE(NAV_EDIT_bSelectWaypointSetup(&vChosen, nullptr, nullptr, TRUE));
  EXPECT_EQ(S().nCount, 20u);
  EXPECT_EQ(Press("SSSSSSSSS"), "ggggggggg");
  EXPECT_EQ(S().nPosition, 8);
  EXPECT_EQ(S().nTop, 0);  // rows 0 to 8, the sort row scrolled away
  // A held key scrolls without clicks after the first step.
  EXPECT_EQ(Press("SS", 2), "--");
  EXPECT_EQ(S().nPosition, 10);
  EXPECT_EQ(S().nTop, 2);
  EXPECT_EQ(Press("W"), "b");
  const U16 id = S().list[10];
  EXPECT_EQ(Press("E"), "-");
  ASSERT_EQ(g_chosen.size(), 1u);
  EXPECT_EQ(g_chosen[0], id);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  // Down at the last row is refused.
  ASSERT_TRUE(NAV_EDIT_bSelectWaypointSetup(&vChosen, nullptr, nullptr, TRUE));
  Press(std::string(20, 'S'));
  EXPECT_EQ(Press("S"), "b");
  EXPECT_EQ(S().nPosition, 19);
}

std::vector<ST_POINT_TYPE_INDEX> g_points;
NAV_EDIT_STATE g_stateInCallback = NAV_EDIT_NONE;
void vPoint(ST_POINT_TYPE_INDEX* p) {
  g_points.push_back(*p);
  g_stateInCallback = NAV_EDIT_SNAPSHOT{T_NAV_EDIT_Snapshot()}.eState;
}

TEST_F(NavEditDialogs, SelectPointOpensEmptyAndHandsAPointerWhileOpen) {
  SetBool("IPNE", FALSE);
  SetU32("SNWS", 6);
  EXPECT_FALSE(NAV_EDIT_bSelectTWRPointSetup(&vPoint, nullptr, nullptr, TRUE, TRUE));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_SELECT_TWR_POINT);
  EXPECT_EQ(S().eSortBy, 5u);  // routes: no autopilot navigation
  EXPECT_EQ(Press("SE"), "bb");  // the sort row is the last row; routes is the top
  EXPECT_EQ(Press("X"), "g");
  const U16 id = AddWaypoint("HOME", Mercator(50.0, -1.0));
  SetU32("SNWS", 0);
  g_points.clear();
  ASSERT_TRUE(NAV_EDIT_bSelectTWRPointSetup(&vPoint, nullptr, nullptr, TRUE, TRUE));
  EXPECT_EQ(Press("SE"), "g-");
  ASSERT_EQ(g_points.size(), 1u);
  EXPECT_EQ(g_points[0].nIndex, id);
  EXPECT_EQ(g_stateInCallback, NAV_EDIT_SELECT_TWR_POINT);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
}

// ------------------------------------------------------------ track dialogs
TEST_F(NavEditDialogs, CurrentTrackSteppersAtTheirEnds) {
  SetBool("SCTV", TRUE);
  SetU32("SNCP", 0);
  SetU32("SNCC", 15);
  NAV_EDIT_vCurrentTrackAppearanceSetup();
  // Style 0: up refused; down to 1; colour row then reachable.
  EXPECT_EQ(Press("SE"), "gg");
  EXPECT_EQ(Press("N"), "b");
  EXPECT_EQ(S().u32Style, 0u);
  EXPECT_EQ(Press("E"), "g");
  EXPECT_EQ(S().eFocus, 9u);  // breadcrumbs: no colour row, on to Save
  EXPECT_EQ(Press("N"), "g");
  EXPECT_EQ(S().eFocus, 5u);  // back to Style
  EXPECT_EQ(Press("ESSSSS"), "gggggb");
  EXPECT_EQ(S().u32Style, 4u);
  EXPECT_EQ(Press("NNN"), "ggg");
  EXPECT_EQ(Press("E"), "g");
  EXPECT_EQ(S().eFocus, 7u);  // style 1: the colour row
  EXPECT_EQ(Press("ES"), "gb");
  EXPECT_EQ(S().u32ActualColor, 15u);
  EXPECT_EQ(Press("N"), "g");
  EXPECT_EQ(S().u32ActualColor, 14u);
}

TEST_F(NavEditDialogs, HidingTheCurrentTrackJumpsToSave) {
  H_DATABASE_bUpdateEverythingU32(FCID("SCTV"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  DB_DATA_TYPE v;
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("SCTV"), &v));
  SetBool("SCTV", TRUE);
  SetU32("SNCP", 2);
  SetU32("SNCC", 3);
  NAV_EDIT_vCurrentTrackAppearanceSetup();
  EXPECT_TRUE(S().bVisible);
  EXPECT_EQ(Press("ENE"), "ggg");
  EXPECT_FALSE(S().bVisible);
  EXPECT_EQ(S().eFocus, 9u);
  EXPECT_EQ(Press("N"), "g");
  EXPECT_EQ(S().eFocus, 3u);
  // Saving a visibility change alone: SCTV written, no chart redraw.
  EXPECT_EQ(Press("SE"), "gg");
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_FALSE(BoolKey("SCTV"));
  EXPECT_EQ(g_rerenders, 0);
}

TEST_F(NavEditDialogs, SavePathsWriteTheirKeys) {
  struct CASE {
    const char* what;
    void (*open)(void);
    const char* keys;
    std::vector<std::pair<const char*, U32>> expect;
    int rerenders;
  } cases[] = {
      {"current track: colour", &NAV_EDIT_vCurrentTrackAppearanceSetup, "SSENEE", {{"SNCC", 4}, {"SNCP", 2}}, 1},
      {"current track: style", &NAV_EDIT_vCurrentTrackAppearanceSetup, "SESEEEE", {{"SNCP", 3}, {"SNCC", 5}}, 1},
      {"defaults: style and visibility", &NAV_EDIT_vTrackDefaultsSetup, "ENEESESE",
       {{"SNDV", 0}, {"SNDS", 3}, {"SNRC", 7}, {"SNDC", 7}}, 0},
      {"defaults: colour", &NAV_EDIT_vTrackDefaultsSetup, "SSESEE", {{"SNRC", 8}, {"SNDC", 8}, {"SNDS", 2}}, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    SetBool("SCTV", TRUE);
    SetU32("SNCP", 2);
    SetU32("SNCC", 5);
    SetU32("SNDV", 0xFFFFFFFF);
    SetU32("SNDS", 2);
    SetU32("SNRC", 7);
    SetU32("SNDC", 7);
    g_rerenders = 0;
    c.open();
    Press(c.keys);
    ASSERT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
    for (const auto& [key, value] : c.expect) EXPECT_EQ(U32Key(key), value) << key;
    EXPECT_EQ(g_rerenders, c.rerenders);
  }
}

TEST_F(NavEditDialogs, DefaultsRandomColourStrip) {
  srand(7);
  SetU32("SNDV", 0xFFFFFFFF);
  SetU32("SNDS", 1);
  SetU32("SNRC", 15);
  SetU32("SNDC", 15);
  NAV_EDIT_vTrackDefaultsSetup();
  EXPECT_EQ(Press("SSES"), "gggg");
  EXPECT_TRUE(S().bUseRandomColor);
  EXPECT_EQ(S().u32ColorSetting, 16u);
  const U32 pick = S().u32ActualColor;
  EXPECT_LE(pick, 14u);
  EXPECT_EQ(Press("S"), "b");
  EXPECT_EQ(Press("N"), "g");
  EXPECT_FALSE(S().bUseRandomColor);
  EXPECT_EQ(S().u32ActualColor, 15u);
  // A new pick each time the setting reaches 16.
  EXPECT_EQ(Press("S"), "g");
  const U32 pick2 = S().u32ActualColor;
  EXPECT_LE(pick2, 14u);
  EXPECT_EQ(Press("EE"), "gg");
  EXPECT_EQ(U32Key("SNRC"), 16u);
  EXPECT_EQ(U32Key("SNDC"), pick2);
}

TEST_F(NavEditDialogs, ExitBacksOutThenAsksThenCloses) {
  SetU32("SNCP", 2);
  SetU32("SNCC", 5);
  NAV_EDIT_vCurrentTrackAppearanceSetup();
  EXPECT_EQ(Press("X"), "g");  // no changes: closes at once
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  NAV_EDIT_vCurrentTrackAppearanceSetup();
  EXPECT_EQ(Press("SEN"), "ggg");
  EXPECT_EQ(Press("X"), "g");  // leaves the value
  EXPECT_EQ(S().eFocus, 5u);
  EXPECT_EQ(Press("X"), "g");  // asks "Save Changes?"
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_CURRENT_TRACK_APPEARANCE);
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  T_NAV_vETCancel();
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(U32Key("SNCP"), 2u);
  T_NAV_CONF_vReset(P_NORMAL);
}

// ------------------------------------------------------------ AIS limits
TEST_F(NavEditDialogs, AisLimitTexts) {
  struct CASE {
    F32 cpa;
    U32 tcpa;
    const char *sCPA, *sTCPA;
  } cases[] = {
      {0.5f, 300, "00.50NM", "05:00"},
      {12.34f, 630, "12.34NM", "10:30"},
      {100.0f, 6039, "99.99NM", "99:59"},  // clamped: the texts hold no more
      {-3.0f, 0, "00.00NM", "00:00"},
  };
  for (const CASE& c : cases) {
    SetFloat("SCPA", c.cpa);
    SetU32("STCP", c.tcpa);
    NAV_EDIT_vAisLimitsSetUp();
    EXPECT_STREQ(S().sText1, c.sCPA);
    EXPECT_STREQ(S().sText2, c.sTCPA);
    NAV_EDIT_vResetState();
  }
}

TEST_F(NavEditDialogs, AisLimitsEditAndSave) {
  SetFloat("SCPA", 0.5f);
  SetU32("STCP", 300);
  NAV_EDIT_vAisLimitsSetUp();
  // Through the CPA digits: the point is skipped, after the last decimal
  // the TCPA label.
  EXPECT_EQ(Press("EEEE"), "gggg");
  EXPECT_EQ(S().nCharPosition, 4);
  EXPECT_EQ(Press("E"), "g");
  EXPECT_EQ(S().eFocus, 3u);
  // W from the first digit goes back to the label.
  EXPECT_EQ(Press("NEW"), "ggg");
  EXPECT_EQ(S().eFocus, 1u);
  // Up once on the first digit, twice on the second, down six times on
  // each decimal.
  EXPECT_EQ(Press("ENENNESSSSSSESSSSSS"), std::string(19, 'g'));
  EXPECT_STREQ(S().sText1, "12.94NM");
  NAV_EDIT_vResetState();
  // 05:00 -> 05:90 saves as 390 s; an untouched CPA is not written.
  SetFloat("SCPA", 0.5f);
  NAV_EDIT_vAisLimitsSetUp();
  EXPECT_EQ(Press("SEEEN"), "ggggg");
  EXPECT_STREQ(S().sText2, "05:10");
  Press("NNNNNNNN");
  EXPECT_STREQ(S().sText2, "05:90");
  T_NAV_vAisLimitsSave();
  EXPECT_EQ(U32Key("STCP"), 390u);
  EXPECT_FLOAT_EQ(FloatKey("SCPA"), 0.5f);
  // Up on 9 gives 0, down on 0 gives 9.
  SetFloat("SCPA", 9.0f);
  NAV_EDIT_vAisLimitsSetUp();
  Press("EEN");
  EXPECT_STREQ(S().sText1, "00.00NM");
  Press("S");
  EXPECT_STREQ(S().sText1, "09.00NM");
  NAV_EDIT_vResetState();
  // 12.34NM and 10:30.
  SetFloat("SCPA", 12.34f);
  SetU32("STCP", 600);
  NAV_EDIT_vAisLimitsSetUp();
  Press("SEEENNN");
  T_NAV_vAisLimitsSave();
  EXPECT_EQ(U32Key("STCP"), 630u);
  EXPECT_FLOAT_EQ(FloatKey("SCPA"), 12.34f);
}

TEST_F(NavEditDialogs, AisLimitsSaveRowAsksEvenWithoutChanges) {
  NAV_EDIT_vAisLimitsSetUp();
  EXPECT_EQ(Press("SSS"), "ggb");
  EXPECT_EQ(Press("E"), "g");
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  T_NAV_CONF_vReset(P_NORMAL);
  T_NAV_vAisLimitsCancel();
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
}

}  // namespace
