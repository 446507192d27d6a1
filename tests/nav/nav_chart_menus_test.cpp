// The base-layer and overlay lists of the user-chart folders on a card, the
// chart detail selector, and the items that follow what exists: cursor-to,
// lake list and AIS.
#include <set>
#include <string>
#include <vector>

#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_chart_menus.h"
#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_cursor_wp.h"
#include "source/nav/t_nav_menu_items.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/ui/t_menu.h"
#include "tests/nav/nav_test_env.h"

namespace {

// Folder indices the installed card stub reports as present; each case in BaseAndOverlayLists
// replaces it before building the lists.
std::set<U32> s_folders;
// Ignores its first two arguments and answers TRUE only when the index is in s_folders.
BOOLEAN bOnCard(U32, U32, U32 index) {
  return s_folders.count(index) != 0 ? TRUE : FALSE;
}

// One list entry, compared on both label and value so a reordered or renumbered list fails.
struct Choice {
  std::string text;
  U32 value;
  bool operator==(const Choice &o) const {
    return text == o.text && value == o.value;
  }
};
// Reads the first l.u32Count entries, taking only apText[i][0] as the label, in list order.
std::vector<Choice> Choices(const NAV_CHART_LIST &l) {
  std::vector<Choice> v;
  for (U32 i = 0; i < l.u32Count; ++i)
    v.push_back({l.apText[i][0], l.au32Value[i]});
  return v;
}

// In the expected data, folders 26 and 62 yield base values one above the folder index (27, 63)
// but overlay values equal to it (26, 62). Folder 1 adds three base entries (38, 37, 2) but only
// one overlay entry (1).
TEST(ChartMenus, BaseAndOverlayLists) {
  U_CHART_GENERIC_bIsFolderOnCard_Install(&bOnCard);
  struct Case {
    std::set<U32> folders;
    std::vector<Choice> base, overlay;
  } cases[] = {
      {{0}, {{"Default", 1}}, {{"Off", 0}}},
      {{0, 1},
       {{"Default", 1},
        {"Satellite + Contour", 38},
        {"Satellite-Land", 37},
        {"Satellite-Only", 2}},
       {{"Off", 0}, {"Satellite-Only", 1}}},
      {{0, 26, 37, 38, 62}, // 37 and 38 are never folders
       {{"Default", 1}, {"Topographic Map", 27}, {"AER2020", 63}},
       {{"Off", 0}, {"Topographic Map", 26}, {"AER2020", 62}}},
  };
  for (const Case &c : cases) {
    // Must be set before building, because both builders query the stub.
    s_folders = c.folders;
    NAV_CHART_LIST base, overlay;
    T_NAV_vBuildBaseList(1, 0, &base);
    T_NAV_vBuildOverlayList(1, 0, &overlay);
    EXPECT_EQ(Choices(base), c.base);
    EXPECT_EQ(Choices(overlay), c.overlay);
  }
  U_CHART_GENERIC_bIsFolderOnCard_Install(nullptr);
}

using namespace navtest;

// The mailbox the menu messages are read from; SetUp publishes it under TMNU so the registration
// code posts there.
constexpr MBOX MENU_STANDIN = M_MENU;

bool s_bCustomNeeded = false;
std::vector<bool> s_customMenu;
BOOLEAN CustomNeeded(void) { return s_bCustomNeeded ? TRUE : FALSE; }
// Records every BOOLEAN passed to the custom-layer menu setup, in call order.
void CustomMenu(BOOLEAN b) { s_customMenu.push_back(b != FALSE); }
int s_nLakes = 0;
BOOLEAN s_bLakeListOpens = false;
int Lakes(void) { return s_nLakes; }
BOOLEAN LakeList(void (*)(U32), DB_TEXT_RECORD, DB_TEXT_RECORD) {
  return s_bLakeListOpens;
}
// Always gives the point (1000000, 5000000) at scale 11, the values LakeListAndTheCursorAtALake
// checks against.
void LakePoint(U32, POINT *p, S32 *scale) {
  *p = POINT{1000000, 5000000};
  *scale = 11;
}

class MenuItems : public NavFixture {
protected:
  // Clears the cursor-to registration and every sternix slot, then discards pending menu changes,
  // so each test sees only the changes it causes.
  void SetUp() override {
    NavFixture::SetUp();
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), MENU_STANDIN, P_NORMAL,
                                    D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    T_CHART_LAYER_bIsCustomNeeded_Install(&CustomNeeded);
    T_CHART_LAYER_vSetupCustomChartLayerMenu_Install(&CustomMenu);
    U_CHART_GENERIC_nLakeListGetNumberOfRecords_Install(&Lakes);
    T_NAV_EDIT_bSelectLakeListSetup_Install(&LakeList);
    T_NAV_vCopyLakeListPoint_Install(&LakePoint);
    T_NAV_vUnregister_CursorTo_Waypoint_Menu();
    for (U32 i = 0; i < NAV_STERNIXS; ++i)
      (void)T_NAV_bDeleteSternix(i, TRUE);
    s_customMenu.clear();
    MenuChanges();
  }
  void TearDown() override {
    T_CHART_LAYER_bIsCustomNeeded_Install(nullptr);
    T_CHART_LAYER_vSetupCustomChartLayerMenu_Install(nullptr);
    U_CHART_GENERIC_nLakeListGetNumberOfRecords_Install(nullptr);
    T_NAV_EDIT_bSelectLakeListSetup_Install(nullptr);
    T_NAV_vCopyLakeListPoint_Install(nullptr);
  }
};

// An ipcs of 1 only removes the selector and passes false. With a custom level needed, the
// selector comes back with n=5 whatever SCDL holds, and true is passed only when SCDL is 4.
TEST_F(MenuItems, ChartDetailLevelByChartSource) {
  struct Case {
    const char *what;
    S32 ipcs; // -1: no source published
    bool custom;
    S32 scdl;
    std::set<std::string> menus;
    std::vector<bool> customMenu;
  } cases[] = {
      {"lake chart open", 1, true, 4, {"-Chart Detail Level"}, {false}},
      {"custom level needed and chosen", 0, true, 4,
       {"-Chart Detail Level", "+Chart Detail Level n=5"}, {true}},
      {"custom level needed, another chosen", -1, true, 2,
       {"-Chart Detail Level", "+Chart Detail Level n=5"}, {false}},
      {"no custom level", 0, false, 4,
       {"-Chart Detail Level", "+Chart Detail Level n=4"}, {false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Deleted on every case so a -1 case really has no source, rather than the previous case's
    // value.
    H_DATABASE_vDeleteEntry(FCID("IPCS"));
    if (c.ipcs >= 0)
      SetU32("IPCS", (U32)c.ipcs);
    SetU32("SCDL", (U32)c.scdl);
    s_bCustomNeeded = c.custom;
    s_customMenu.clear();
    T_NAV_vRegisterChartDetailMenuItem();
    EXPECT_EQ(MenuChanges(), c.menus);
    EXPECT_EQ(s_customMenu, c.customMenu);
  }
}

// The selector lands in the Chart tab the set-up registered: items are
// found by the identity of the tab's text record.
TEST_F(MenuItems, ChartTabItemsNameTheRegisteredTab) {
  s_bCustomNeeded = false;
  SetU32("IPCS", 0);
  T_NAV_vRegisterChartDetailMenuItem();
  int found = 0;
  // Reads the mailbox directly instead of through MenuChanges, to compare the tab-name pointer
  // itself.
  while (void *p = L_MBOX_Receive(MENU_STANDIN)) {
    const auto *g = (const GENERIC_MESSAGE *)p;
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      EXPECT_EQ(((const MSG_ADD_MENU_ITEM *)p)->pTabName,
                (DB_TEXT_RECORD)g_MENU_txtChartTab);
      ++found;
    }
    // Every received message is freed, not only the register messages.
    H_MEMORY_vFree(p);
  }
  EXPECT_EQ(found, 1);
}

// The cursor-to item is there exactly while there is something to move
// to; its label follows IPNE when it is first registered.
TEST_F(MenuItems, CursorToFollowsWhatExists) {
  // Static because the steps are captureless lambdas used as plain function pointers.
  static U16 s_w, s_v;
  // Steps run in order on shared state. A second waypoint changes nothing because the item already
  // exists. After the deletions, only the autopilot step brings it back, with the label "Cursor
  // To".
  struct Step {
    const char *what;
    void (*change)(void);
    std::set<std::string> menus;
  } steps[] = {
      {"empty store", [] {}, {}},
      {"a waypoint saved",
       [] { s_w = AddWaypoint("W", Mercator(45.0, -93.0)); },
       {"+Cursor To Waypoint x10"}},
      {"another waypoint", [] { s_v = AddWaypoint("V", Mercator(45.1, -93.0)); },
       {}},
      {"all deleted",
       [] {
         (void)T_NAV_bDeleteWaypoint(s_w, FALSE);
         (void)T_NAV_bDeleteWaypoint(s_v, FALSE);
       },
       {"-Cursor To Waypoint x10"}},
      {"a recorded track, no autopilot ever connected",
       [] {
         // A zeroed record with one point and a nonzero time is enough to count as a recorded
         // track here.
         STERNIX t;
         memset(&t, 0, sizeof t);
         t.tHeader.nCount = 1;
         t.tHeader.u32DateTime = 1;
         (void)T_NAV_u16SternixAdd(&t);
       },
       {}},
      {"an autopilot connected before, its navigation on",
       [] {
         SetBool("SIUF", TRUE);
         SetBool("IPNE", TRUE);
       },
       {"+Cursor To x10"}},
  };
  for (const Step &st : steps) {
    SCOPED_TRACE(st.what);
    st.change();
    // Discards changes caused by the step itself, so only the update call's changes are compared.
    MenuChanges();
    T_NAV_vUpdateCursorToWaypointMenuRegistration();
    EXPECT_EQ(MenuChanges(), st.menus);
  }
  EXPECT_TRUE(T_NAV_bCursorToWaypointMenuCreated());
}

// Deleting the last waypoint from its quick menu takes the cursor-to item
// away at once.
TEST_F(MenuItems, DeletingTheLastWaypointRemovesCursorTo) {
  const U16 w = AddWaypoint("W", Mercator(45.0, -93.0));
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  EXPECT_EQ(MenuChanges(), (std::set<std::string>{"+Cursor To Waypoint x10"}));
  T_NAV_vDeleteSelectedWaypoint(w);
  // The deletion path itself reports a good click and drops the item, with no separate update
  // call.
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(MenuChanges(), (std::set<std::string>{"-Cursor To Waypoint x10"}));
  EXPECT_FALSE(T_NAV_bCursorToWaypointMenuCreated());
}

TEST_F(MenuItems, LakeListAndTheCursorAtALake) {
  s_nLakes = 0;
  T_NAV_vRegisterLakeList();
  EXPECT_EQ(MenuChanges(), (std::set<std::string>{"-Lake List"}));
  s_nLakes = 3;
  T_NAV_vRegisterLakeList();
  EXPECT_EQ(MenuChanges(), (std::set<std::string>{"+Lake List"}));

  // When the lake list cannot open, the call gives a bad click and an alarm mentioning "Lake List
  // Empty".
  s_bLakeListOpens = FALSE;
  T_NAV_vSelectLakeListToCursorTo();
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  bool shown = false;
  for (const std::string &a : Alarms(true))
    shown = shown || a.find("Lake List Empty") != std::string::npos;
  EXPECT_TRUE(shown);

  // The cursor lands on the lake minus the map offset, at the lake's scale.
  Fix(Mercator(45.0, -93.0), 0.0f, 90.0f);
  SetBool("ICAC", FALSE);
  H_DATABASE_bUpdateEverythingS32(FCID("SCON"), 300, P_NORMAL, D_UNKNOWN,
                                  nullptr, DB_NO_TIMEOUT);
  H_DATABASE_bUpdateEverythingS32(FCID("SCOT"), -200, P_NORMAL, D_UNKNOWN,
                                  nullptr, DB_NO_TIMEOUT);
  DrainClicks();
  T_NAV_vCursorToLakeList(0);
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_GOOD));
  EXPECT_TRUE(BoolKey("ICAC"));
  // SCON 300 is subtracted from the lake's 1000000, giving 999700. SCOT -200 is subtracted from
  // 5000000, giving 5000200.
  EXPECT_EQ(S32Key("ICLN"), 1000000 - 300);
  EXPECT_EQ(S32Key("ICLT"), 5000000 + 200);
  EXPECT_EQ(S32Key("SNCS"), 11);
  EXPECT_EQ(FloatKey("ICHD"), 90.0f);
  // Deactivates the cursor so its state does not carry into later tests.
  T_NAV_vMakeCursorInactive();
}

TEST_F(MenuItems, TheAisSubMenuComesWithTheFirstAisData) {
  // One call registers the AIS submenu and all five of its items together.
  NAV_vSetupAISMenuItems();
  EXPECT_EQ(MenuChanges(),
            (std::set<std::string>{"+AIS", "+Tracking Target n=2",
                                   "+CPA Limits", "+Target List",
                                   "+Target Course Line",
                                   "+MMSI Label n=2"}));
  EXPECT_TRUE(T_NAV_bAISMenusRegistered());
}

} // namespace
