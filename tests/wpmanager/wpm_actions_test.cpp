// Navigation started from the manager: the waypoint actions and the
// autopilot's recorded-track navigation close the manager (cursor to and
// the autopilot also switch to the chart view); a route travel during a
// man-overboard navigation is refused with its note and keeps it open.
#include "source/common/view_types.h"
#include "source/nav/nav_upcalls.h"
#include "source/ui/ui_upcalls.h"
#include "source/wpmanager/t_wpm_multi.h"
#include "tests/wpmanager/wpm_fixture.h"

using namespace wpm;

namespace {

std::vector<std::pair<U32, BOOLEAN>> s_follows;
bool s_mob = false;
void vFollow(U32 slot, BOOLEAN start) { s_follows.push_back({slot, start}); }
BOOLEAN bMob(void) { return s_mob ? TRUE : FALSE; }

class Actions : public Manager {
 protected:
  void SetUp() override {
    Manager::SetUp();
    s_follows.clear();
    s_mob = false;
    U_KEELAR_vFollowSternix_Install(&vFollow);
    T_NAV_bIsMOBInProgress_Install(&bMob);
    w = Waypoint("W", 100, 100, root);
    r = Route("R", {w}, root);
    NAV_GROUP_vSetup();
    DrainClicks();
  }
  void TearDown() override {
    U_KEELAR_vFollowSternix_Install(nullptr);
    T_NAV_bIsMOBInProgress_Install(nullptr);
    Manager::TearDown();
  }
  // The row shown first and highlighted.
  void Row(U16 id) {
    g_NG.s_u16ShowItemIDs[0] = id;
    g_NG.s_u16ShowItemsCount = 1;
    g_NG.s_u16HighlightIndex = 0;
    ASSERT_EQ(NG_u16HighlightedId(), id);
  }
  S32 View() {
    S32 v = -1;
    (void)H_DATABASE_bFetchS32(FCID("CVEW"), &v);
    return v;
  }
  U16 w = NAV_NONE_ID, r = NAV_NONE_ID;
};

TEST_F(Actions, WaypointActionsCloseTheManagerAndCursorToShowsTheChart) {
  (void)H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  Row(w);
  T_NAV_GROUP_vWaypointTarget(FALSE);
  EXPECT_EQ(g_NG.s_InputState, STATE_SLEEP);
  EXPECT_EQ(View(), 3) << "target leaves the view";
  NAV_GROUP_vSetup();
  Row(w);
  T_NAV_GROUP_vWaypointCursorTo(FALSE);
  EXPECT_EQ(g_NG.s_InputState, STATE_SLEEP);
  EXPECT_EQ(View(), CHART_VIEW_PRIORITY);
  // A row of another kind: nothing happens.
  NAV_GROUP_vSetup();
  Row(r);
  T_NAV_GROUP_vWaypointGoTo(FALSE);
  EXPECT_NE(g_NG.s_InputState, STATE_SLEEP);
}

TEST_F(Actions, TheAutopilotFollowsTheRecordedTrackByItsIndex) {
  (void)H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  Row(0x4C03);
  T_NAV_GROUP_vNavToSternixEnd(FALSE);
  EXPECT_EQ(g_NG.s_InputState, STATE_SLEEP);
  NAV_GROUP_vSetup();
  Row(0x4C05);
  T_NAV_GROUP_vNavToSternixStart(FALSE);
  EXPECT_EQ(s_follows, (std::vector<std::pair<U32, BOOLEAN>>{{3, FALSE}, {5, TRUE}}));
  EXPECT_EQ(View(), CHART_VIEW_PRIORITY);
}

TEST_F(Actions, TravelDuringManOverboardIsRefusedAndTheManagerStaysOpen) {
  s_mob = true;
  Row(r);
  DrainClicks();
  T_NAV_GROUP_vTravelRouteReverse(FALSE);
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_NE(g_NG.s_InputState, STATE_SLEEP);
}

}  // namespace
