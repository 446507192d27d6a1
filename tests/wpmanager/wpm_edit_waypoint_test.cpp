// The waypoint dialogs, the default waypoint names, Waypoint Settings and
// the icon choice of the mark key: each driven through its edit window (the
// fields' buffers, the window's validation and save operations, the keys)
// against a store built through its own operations.
#include <algorithm>
#include <string>

#include "source/navcalc/u_nav.h"
#include "source/wpmanager/t_wpm_edit_waypoint.h"
#include "source/wpmanager/t_wpm_icons.h"
#include "source/wpmanager/t_wpm_waypoint_settings.h"
#include "tests/wpmanager/wpm_fixture.h"

using namespace wpm;

namespace {

enum { NAME, CATEGORY, ICON, SHARED, VISIBLE, LAT, LON, SAVE };

class EditWaypoint : public Manager {
 protected:
  void SetUp() override {
    Manager::SetUp();
    Boat(2000000, 5000000);
    // The store links only items with a creation time.
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 0x60000000u, P_NORMAL);
  }
  static void Boat(S32 x, S32 y) {
    H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), y, P_EXTERNAL_GPS, D_POSITION_LAT_MM, nullptr, 4);
    H_DATABASE_bUpdateEverythingS32(FCID("ILON"), x, P_EXTERNAL_GPS, D_POSITION_LON_MM, nullptr, 4);
  }
  static POPUP_EDIT_WINDOW* W() { return reinterpret_cast<POPUP_EDIT_WINDOW*>(g_NG.s_pPopupWindow); }
  static EDIT_FIELD& F(int row) { return W()->pEditFields[row]; }
  // The name buffers hold 12 bytes, the position texts 33.
  static void SetText(int row, const char* text) {
    const size_t size = row == LAT || row == LON ? NAV_POSITION_TEXT_SIZE : 12;
    memset(F(row).value_string, 0, size);
    strncpy(F(row).value_string, text, size - 1);
  }
  static S32 Swid() {
    S32 v = -1;
    return H_DATABASE_bFetchS32(FCID("SWID"), &v) ? v : -1;
  }
  // Validation then saving, as the framework commits a dialog.
  static bool Commit() {
    if (!W()->pUpdateDataFunc(W())) return false;
    W()->pSaveFunc(W()->pData, W()->u32Index);
    W()->parent.bActive = FALSE;
    return true;
  }
  void Highlight(U16 id) { ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(g_NG.s_u16CurrentGroupID, id)); }
};

TEST_F(EditWaypoint, CreateProposesTheNextNameAndExitTakesItBack) {
  H_DATABASE_bUpdateValueS32(FCID("SWID"), 41, P_NORMAL);
  NAV_GROUP_vSetup();
  T_NAV_GROUP_vNewWaypoint();
  ASSERT_TRUE(W() != nullptr && W()->parent.bActive);
  EXPECT_STREQ(F(NAME).value_string, "WP042");
  EXPECT_EQ(Swid(), 42);
  ASSERT_TRUE(Press(KEY_MASK_EXIT));
  EXPECT_FALSE(W()->parent.bActive);
  EXPECT_EQ(Swid(), 41);
}

TEST_F(EditWaypoint, AVeryLargeCounterGivesABoundedName) {
  H_DATABASE_bUpdateValueS32(FCID("SWID"), 2147483000, P_NORMAL);
  const char* name = NAV_GROUP_pGetDefaultWaypointName();
  ASSERT_NE(name, nullptr);
  EXPECT_LT(strlen(name), 12u);
  EXPECT_EQ(std::string(name).substr(0, 2), "WP");
}

TEST_F(EditWaypoint, NamesAreTrimmedAndBlanksRefused) {
  const struct {
    const char* typed;
    bool accepted;
    const char* stored;
  } cases[] = {{"AB   ", true, "AB"}, {"A B ", true, "A B"}, {"   ", false, ""}, {" ", false, ""}};
  NAV_GROUP_vSetup();
  const int before = T_NAV_TWR_s16GetWaypointsUsed(0);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    T_NAV_GROUP_vNewWaypoint();
    SetText(NAME, c.typed);
    ASSERT_EQ(W()->pUpdateDataFunc(W()) != FALSE, c.accepted);
    if (!c.accepted) continue;
    W()->pSaveFunc(W()->pData, W()->u32Index);
    ++n;
    char ac[24];
    ASSERT_TRUE(NG_bItemName(NG_u16HighlightedId(), ac, sizeof ac));
    EXPECT_STREQ(ac, c.stored);
  }
  EXPECT_EQ(T_NAV_TWR_s16GetWaypointsUsed(0), before + n) << "refused names add nothing";
}

TEST_F(EditWaypoint, PositionLimitsAreTestedWhenTheDialogCommits) {
  H_DATABASE_bUpdateValueU32(FCID("SIPF"), F_DD_MM_SS, P_NORMAL);
  NAV_GROUP_vSetup();
  T_NAV_GROUP_vNewWaypoint();
  EXPECT_STREQ(F(LAT).candidate_mask, "S 79 59 99 ");
  EXPECT_STREQ(F(LON).candidate_mask, "W 199 59 99 ");
  const struct {
    double lat, lon;
    bool accepted;
  } cases[] = {{80.0, 10.0, true}, {80.0 + 1.0 / 3600.0, 10.0, false}, {-80.0, 180.0, true},
               {10.0, 180.0 + 1.0 / 3600.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon));
    char lat[NAV_POSITION_TEXT_SIZE] = "", lon[NAV_POSITION_TEXT_SIZE] = "";
    U_NAV_vFormatPosition(D_POSITION_LAT, c.lat, lat, F_DD_MM_SS, 0, IPS_SPACE);
    U_NAV_vFormatPosition(D_POSITION_LON, c.lon, lon, F_DD_MM_SS, 0, IPS_SPACE);
    SetText(LAT, lat);
    SetText(LON, lon);
    EXPECT_EQ(W()->pUpdateDataFunc(W()) != FALSE, c.accepted);
  }
}

TEST_F(EditWaypoint, CategoryFishThenTheSecondIconIsStoredAsItsNumber) {
  NAV_GROUP_vSetup();
  T_NAV_GROUP_vNewWaypoint();
  SetText(NAME, "Catch");
  F(CATEGORY).value_string[0] = 2;
  F(CATEGORY).pHookDataFunc(W());
  EXPECT_EQ(static_cast<const U16*>(F(ICON).pDisplayList)[0], FISH1_ICON);
  F(ICON).value_string[0] = 1;
  ASSERT_TRUE(Commit());
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(NG_u16HighlightedId());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->u8Icon, BASS_ICON);
  EXPECT_STREQ(w->sName, "Catch");
  // Back to All: the list starts at icon 0 again.
  T_NAV_GROUP_vNewWaypoint();
  F(CATEGORY).value_string[0] = 0;
  F(CATEGORY).pHookDataFunc(W());
  EXPECT_EQ(static_cast<const U16*>(F(ICON).pDisplayList)[0], WAYPOINT1_ICON);
  EXPECT_EQ(F(ICON).nDisplayList, 72);
}

TEST_F(EditWaypoint, StepThroughTheKeysRenameKeepsTheSlotAndSharingMovesIt) {
  const U16 id = Waypoint("Dock", 300, 400, root);
  NAV_GROUP_vSetup();
  Highlight(id);
  T_NAV_GROUP_vEditWaypoint();
  ASSERT_TRUE(W()->parent.bActive);
  EXPECT_STREQ(F(NAME).value_string, "Dock");
  // East into the name, north steps D to E, west out, south to Save.
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_NORTH));
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  EXPECT_EQ(F(SAVE).highlight, 0);
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_FALSE(W()->parent.bActive);
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(id)->sName, "Eock");
  EXPECT_EQ(NG_u16HighlightedId(), id);
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(id)->pt.x, 300) << "an unchanged position text keeps the stored position";

  // Locked instead of shared: a new waypoint in the other part of the
  // table replaces the old one in the listing.
  T_NAV_GROUP_vEditWaypoint();
  EXPECT_FALSE(F(SHARED).bDisabled) << "Shared can be chosen in the root group";
  F(SHARED).value_string[0] = (char)(F(SHARED).value_string[0] == 0 ? 1 : 0);
  ASSERT_TRUE(Commit());
  const U16 moved = NG_u16HighlightedId();
  EXPECT_NE(moved, id);
  const std::vector<U16> l = Listed();
  EXPECT_EQ(std::count(l.begin(), l.end(), id), 0);
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(moved)->sName, "Eock");
}

TEST_F(EditWaypoint, AManOverboardWaypointKeepsPositionIconAndVisibility) {
  const U16 id = Waypoint("MOB", 500, 500, root, WP_STATUS_MOB);
  WAYPOINT w = *T_NAV_TWR_pGetWaypoint(id);
  w.u8Icon = MOB_ICON;
  T_NAV_vSaveWaypoint(id, &w, FALSE, FALSE);
  NAV_GROUP_vSetup();
  Highlight(id);
  T_NAV_GROUP_vEditWaypoint();
  for (int r : {CATEGORY, ICON, VISIBLE, LAT, LON}) EXPECT_TRUE(F(r).bDisabled) << r;
  for (int r : {NAME, SHARED}) EXPECT_FALSE(F(r).bDisabled) << r;
  EXPECT_EQ(F(ICON).nDisplayList, 1);
  SetText(NAME, "Overboard");
  ASSERT_TRUE(Commit());
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(id)->sName, "Overboard");
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(id)->u8Icon, MOB_ICON);
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(id)->u8Status(), WP_STATUS_MOB);
}

TEST_F(EditWaypoint, SaveAsNeedsANewName) {
  const U16 id = Waypoint("Reef", 700, 800, root);
  NAV_GROUP_vSetup();
  Highlight(id);
  T_NAV_GROUP_vSaveAsWaypoint();
  EXPECT_STREQ(F(0).value_string, "Reef");
  EXPECT_FALSE(W()->pUpdateDataFunc(W()));
  SetText(0, "Reef2");
  ASSERT_TRUE(Commit());
  const U16 copy = NG_u16HighlightedId();
  EXPECT_NE(copy, id);
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(copy)->pt.x, 700);
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(copy)->sName, "Reef2");
}

TEST_F(EditWaypoint, FindingAnEqualWaypointIgnoresHidingButNotStatus) {
  const U16 id = Waypoint("Twin", 900, 900, root);
  WAYPOINT probe = *T_NAV_TWR_pGetWaypoint(id);
  probe.vSetHide(TRUE);
  EXPECT_EQ(NAV_GROUP_u16FindWaypoint(&probe), id);
  probe.vSetStatus(WP_STATUS_TEMPORARY);
  EXPECT_EQ(NAV_GROUP_u16FindWaypoint(&probe), NAV_NONE_ID);
  probe = *T_NAV_TWR_pGetWaypoint(id);
  probe.sName[0] = 'X';
  EXPECT_EQ(NAV_GROUP_u16FindWaypoint(&probe), NAV_NONE_ID);
}

TEST_F(EditWaypoint, TheNavigationTasksEditOpensWithoutTheBrowsingScreenAndClosesIt) {
  const U16 id = Waypoint("Cursored", 1000, 1000, root);
  ASSERT_TRUE(NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(id));
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_WAYPOINTSETTINGS);
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, NAV_NONE_ID);
  EXPECT_STREQ(F(NAME).value_string, "Cursored");
  SetText(NAME, "Renamed");
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(id)->sName, "Renamed");
  EXPECT_EQ(g_NG.s_InputState, STATE_SLEEP);
}

// ------------------------------------------------------------ settings and the mark key
TEST_F(EditWaypoint, WaypointSettingsWriteTheDefaultsAndStoreTheIconNumber) {
  NAV_GROUP_vWaypointSettings_Setup();
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_WAYPOINTSETTINGS);
  U32 swdi = 99;
  BOOLEAN stos = TRUE;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SWDI"), &swdi));
  EXPECT_EQ(swdi, 0u);
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("STOS"), &stos));
  EXPECT_FALSE(stos);
  F(0).value_string[0] = 2;  // Fish
  F(0).pHookDataFunc(W());
  F(1).value_string[0] = 1;  // its second icon
  F(2).value_string[0] = 1;  // "Select"
  ASSERT_TRUE(Commit());
  T_NAV_GROUP_vExitDialog();
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SWDI"), &swdi));
  EXPECT_EQ(swdi, (U32)BASS_ICON);
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("STOS"), &stos));
  EXPECT_TRUE(stos);
  EXPECT_EQ(g_NG.s_InputState, STATE_SLEEP);
}

TEST_F(EditWaypoint, TheMarkKeysIconDialogStopsSavingOnceClosed) {
  const struct {
    const char* what;
    U32 key;
    CURSOR_POSITION dir;
  } closes[] = {{"exit key", KEY_MASK_EXIT, CURSOR_UP}, {"its button", KEY_MASK_CURSOR, CURSOR_EAST}};
  for (const auto& c : closes) {
    SCOPED_TRACE(c.what);
    NAV_GROUP_vSelectWaypointIconForMark();
    ASSERT_TRUE(W()->parent.bActive);
    EXPECT_TRUE(s_bMarkFlag);
    EXPECT_EQ(W()->pEditFields[0].left_part_percent, 60);
    if (c.key == KEY_MASK_CURSOR) {
      ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
      ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_SOUTH));
    }
    ASSERT_TRUE(Press(c.key, c.dir));
    EXPECT_FALSE(W()->parent.bActive);
    EXPECT_FALSE(s_bMarkFlag) << "a later mark key must not save an unrelated dialog";
    EXPECT_EQ(g_NG.s_InputState, STATE_SLEEP);
  }
  // Without a position for the mark nothing opens.
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  g_NG.s_pPopupWindow = nullptr;
  NAV_GROUP_vSelectWaypointIconForMark();
  EXPECT_EQ(g_NG.s_pPopupWindow, nullptr);
}

}  // namespace
