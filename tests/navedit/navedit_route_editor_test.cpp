// The route editor driven through the key dispatcher: its moves with and
// without the unit link, appending, the waypoint menu, deleting, the
// questions on leaving, saving into the store (and a store that refuses),
// and the editor as drawn with both lists and the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_ui_text.h"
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

NAV_LOCAL_TEXT(Edit_Route, "Edit Route");

// The editor's focus.
enum : U32 { NAME = 1, NAME_VALUE, WPTS, ALL, RTE, MENU_UP, MENU_DOWN, MENU_DEL, SAVE, SHARE, SHARE_VALUE };

int g_saved = -1, g_cancelled = -1;

class NavEditRouteEditor : public naveditkeys::NavEditFixture {
 protected:
  void SetUp() override {
    NavEditFixture::SetUp();
    SetBool("SNLF", FALSE);
    SetU32("SNWS", NAV_WPT_SORT_BY_NAME_VALUE);
    g_saved = g_cancelled = -1;
    for (int i = 0; i < 12; ++i) {
      char name[8];
      snprintf(name, sizeof name, "W%02d", i);
      ids.push_back(AddWaypoint(name, Mercator(50.0 + i / 100.0, -1.0)));
    }
    DrainClicks();
  }
  void TearDown() override {
    T_NAV_CONF_vReset(P_NORMAL);
    NAV_EDIT_vResetState();
  }
  static constexpr U32 NAV_WPT_SORT_BY_NAME_VALUE = 0;
  std::vector<U16> ids;  // by name: W00, W01, ...

  static NAV_EDIT_SNAPSHOT S() { return T_NAV_EDIT_Snapshot(); }
  U16 SavedRoute(const char* name, size_t n) {
    ROUTE r{};
    r.vSetCount((U32)n);
    for (size_t i = 0; i < n; ++i) r.anWaypoint[i] = ids[i];
    snprintf(r.sName, sizeof r.sName, "%s", name);
    r.u32DateTime = 0x5B000000u;
    const U16 slot = T_NAV_nAddRoute(&r);
    EXPECT_NE(slot, 0xFFFF);
    return slot;
  }
  static void Open(U32 slot) {
    T_NAV_EDIT_vEditRouteSetup(slot, [](U32 i) { g_saved = (int)i; }, [](U32 i) { g_cancelled = (int)i; },
                               Edit_Route);
  }
  std::vector<U16> Ids(std::initializer_list<int> which) const {
    std::vector<U16> out;
    for (int i : which) out.push_back(ids[(size_t)i]);
    return out;
  }
  static std::vector<U16> InRoute() {
    const NAV_EDIT_SNAPSHOT s = S();
    return std::vector<U16>(s.marks.begin(), s.marks.end());
  }
};

TEST_F(NavEditRouteEditor, MovesWithAndWithoutTheSharedRow) {
  const U16 slot = SavedRoute("R", 2);
  const struct {
    bool bLink;
    const char* keys;
    U32 focus;
  } cases[] = {
      {false, "S", WPTS},     {false, "SS", SAVE},   {false, "SSN", WPTS},  {false, "SSW", WPTS},
      {true, "SS", SHARE},    {true, "SSS", SAVE},   {true, "SSSN", SHARE}, {true, "SSN", WPTS},
      {true, "SSE", SHARE_VALUE}, {true, "SSEE", SAVE}, {true, "SSEW", SHARE}, {false, "SW", NAME},
      {false, "SE", RTE},     {false, "SEW", ALL},   {false, "SEWW", WPTS}, {false, "E", NAME_VALUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.bLink ? "link " : "no link ") + c.keys);
    SetBool("SNLF", c.bLink ? TRUE : FALSE);
    NAV_EDIT_vResetState();
    Open(slot);
    EXPECT_EQ(Press(c.keys), std::string(strlen(c.keys), 'g'));
    EXPECT_EQ(S().eFocus, c.focus);
  }
  // EXIT on the Shared value leaves the focus there.
  SetBool("SNLF", TRUE);
  NAV_EDIT_vResetState();
  Open(slot);
  EXPECT_EQ(Press("SSEN"), "gggg");
  EXPECT_TRUE(S().bTooMany);  // not shared
  EXPECT_EQ(Press("X"), "g");
  EXPECT_EQ(S().eFocus, SHARE_VALUE);
}

TEST_F(NavEditRouteEditor, AppendingFromAnEmptyRoute) {
  Open(5);  // an empty slot: a new route
  EXPECT_EQ(Press("SE"), "gg");
  EXPECT_EQ(S().eFocus, ALL);
  EXPECT_EQ(Press("E"), "g");  // W00 appended
  EXPECT_EQ(S().eFocus, RTE);
  EXPECT_EQ(InRoute(), Ids({0}));
  EXPECT_EQ(Press("WE"), "gb");  // the same waypoint twice in a row
  // Nine more, alternating: the tenth scrolls the route list.
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(Press(i % 2 ? "SE" : "NE"), "gg");
    EXPECT_EQ(Press("W"), "g");
  }
  EXPECT_EQ(InRoute().size(), 10u);
  EXPECT_EQ(S().nSelIndex, 9);
  EXPECT_EQ(S().nStartIndex, 1);
}

TEST_F(NavEditRouteEditor, AFullRouteTakesNoMore) {
  ROUTE r{};
  r.vSetCount(NAV_ROUTE_POINTS);
  for (U32 i = 0; i < NAV_ROUTE_POINTS; ++i) r.anWaypoint[i] = ids[i % 2];
  strcpy(r.sName, "FULL");
  const U16 slot = T_NAV_nAddRoute(&r);
  ASSERT_NE(slot, 0xFFFF);
  Open(slot);
  EXPECT_EQ(Press("SEWSSSE"), "ggggggb");
  EXPECT_EQ(InRoute().size(), (size_t)NAV_ROUTE_POINTS);
}

TEST_F(NavEditRouteEditor, TheWaypointMenu) {
  Open(SavedRoute("R", 3));
  EXPECT_EQ(Press("SEE"), "ggg");  // the first waypoint's menu: no Up
  EXPECT_EQ(S().eFocus, MENU_DOWN);
  EXPECT_EQ(Press("N"), "b");
  EXPECT_EQ(Press("WSE"), "ggg");  // the second's menu starts on Up
  EXPECT_EQ(S().eFocus, MENU_UP);
  EXPECT_EQ(Press("E"), "g");  // moved up: now first, the focus on Down
  EXPECT_EQ(InRoute(), Ids({1, 0, 2}));
  EXPECT_EQ(S().nSelIndex, 0);
  EXPECT_EQ(S().eFocus, MENU_DOWN);
  EXPECT_EQ(Press("EE"), "gg");  // down twice: last, the focus on Up
  EXPECT_EQ(InRoute(), Ids({0, 2, 1}));
  EXPECT_EQ(S().eFocus, MENU_UP);
  EXPECT_EQ(Press("SS"), "gb");  // to Delete (no Down for the last); nothing below
  EXPECT_EQ(S().eFocus, MENU_DEL);
  EXPECT_EQ(Press("E"), "g");  // the last deleted: the selection follows
  EXPECT_EQ(InRoute(), Ids({0, 2}));
  EXPECT_EQ(S().nSelIndex, 1);
  EXPECT_EQ(Press("EE"), "gg");
  EXPECT_EQ(InRoute(), Ids({}));  // the only one deleted: back to all waypoints
  EXPECT_EQ(S().eFocus, ALL);
  EXPECT_EQ(Press("X"), "g");
  EXPECT_EQ(S().eFocus, WPTS);
}

TEST_F(NavEditRouteEditor, LeavingAndSaving) {
  const U16 slot = SavedRoute("R", 1);
  Open(slot);
  EXPECT_EQ(Press("X"), "g");  // no change: left at once
  EXPECT_EQ(S().eState, NAV_EDIT_NONE);
  EXPECT_EQ(g_cancelled, slot);
  // One waypoint after a change: saving refused, leaving asks to discard.
  Open(slot);
  EXPECT_EQ(Press("ENXSSE"), "gggggb");
  EXPECT_EQ(S().eState, NAV_EDIT_ROUTE);
  EXPECT_EQ(Press("X"), "g");
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  T_NAV_CONF_vReset(P_NORMAL);
  // Two waypoints: "Save Changes?", its yes stores.
  EXPECT_EQ(Press("NEWSE"), "ggggg");  // W01 appended
  EXPECT_EQ(Press("X" "X"), "gg");
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1);
  T_NAV_vERSave();
  EXPECT_EQ(S().eState, NAV_EDIT_NONE);
  EXPECT_EQ(g_saved, slot);
  const ROUTE* r = T_NAV_pGetRoute(slot);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->nCount(), 2u);
  EXPECT_EQ(r->anWaypoint[1], ids[1]);
  EXPECT_EQ(r->sName[0], 'S');  // R stepped to the next character
}

TEST_F(NavEditRouteEditor, AStoreThatRefusesKeepsTheEditorOpen) {
  Open(0xFFFF);
  EXPECT_EQ(Press("SEEWSE"), "gggggg");  // W00 and W01
  EXPECT_EQ(InRoute(), Ids({0, 1}));
  EXPECT_EQ(Press("XSE"), "ggb");  // Save: refused
  EXPECT_EQ(S().eState, NAV_EDIT_ROUTE);
  EXPECT_EQ(InRoute(), Ids({0, 1}));
  EXPECT_EQ(g_saved, -1);
}

TEST_F(NavEditRouteEditor, Picture) {
  SetBool("SNLF", TRUE);
  Open(SavedRoute("COAST RUN", 4));
  Press("SESE");  // the second waypoint's menu
  Canvas canvas(800, 600, 0x001F);
  T_NAV_EDIT_vRender(canvas.bmp(), nullptr);
  ExpectMatchesGolden(canvas.pixels.data(), 800, 600, canvas.pitch, "navedit/route_editor_menu");
}

}  // namespace
