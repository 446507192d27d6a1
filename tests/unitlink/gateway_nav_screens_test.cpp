// The sharing screens as the view task draws them: the setup menu in its
// three forms, the synchronisation menu with its change marks, the
// confirmations, the status screen and the summary of a finished run, each
// compared with its golden picture; the summary's lines and their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/core/h_database.h"
#include "source/core/model.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/ui/ui_install.h"
#include "source/unitlink/t_gateway_nav_menus.h"
#include "source/unitlink/t_gateway_nav_screens.h"
#include "source/unitlink/t_gateway_nav_task.h"
#include "source/unitlink/unitlink_upcalls.h"
#include "tests/support/acc_mail.h"
#include "tests/support/db_test_env.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();
const bool s_bInstalled = (GRAPHICS_vInstall(), UI_vInstall(), true);

// The figures every picture shows: this head is unit 1 and takes part, the
// other head does not.
void Figures() {
  CONJUNX_STATUS& s = gwnav::s_ConjunxStatus;
  s = {};
  s.ConjunxWyptFull = 12;
  s.ConjunxWyptEmpty = 2938;
  s.ConjunxRteFull = 3;
  s.ConjunxRteEmpty = 47;
  s.u1WyptShared = 9;
  s.u1RteShared = 2;
  s.u1WyptLocked = 4;
  s.u1RteLocked = 1;
  s.u1Participating = TRUE;
  s.u1Model = MODEL_DEFAULT;
  s.u2WyptShared = 12;
  s.u2RteShared = 3;
  s.u2WyptLocked = 0;
  s.u2RteLocked = 5;
  s.u2Participating = FALSE;
  s.u2Model = MODEL_DOMESTIC;
  gwnav::s_bPrimaryUnit = TRUE;
  gwnav::s_bLocalSyncInProgress = gwnav::s_bRemoteSyncInProgress = FALSE;
}

void Shoot(const char* golden) {
  Canvas canvas(800, 600, 0x0000);
  WINDOW_SPECIFICATION w{};
  w.drawWindow = {0, 599, 799, 0};
  // As the sharing task does after each of its messages.
  T_GATEWAY_NAV_vPublishScreenFigures();
  T_GATEWAY_NAV_vDrawSyncView(canvas.bmp(), &w);
  ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, golden);
}

TEST(GatewayNavScreens, EachScreenAsDrawn) {
  struct CASE {
    const char* golden;
    void (*show)();
  };
  const CASE cases[] = {
      {"unitlink/setup_menu_full",
       [] {
         gwnav::s_eMenuMode = GATEWAY_FULLY_PARTICIPATE;
         T_GATEWAY_NAV_vStartSetupMenu();
       }},
      {"unitlink/setup_menu_send_once",
       [] {
         gwnav::s_eMenuMode = GATEWAY_SEND_ONCE;
         T_GATEWAY_NAV_vStartSetupMenu();
       }},
      {"unitlink/setup_menu_receive_once",
       [] {
         gwnav::s_eMenuMode = GATEWAY_RECV_ONCE;
         T_GATEWAY_NAV_vStartSetupMenu();
       }},
      {"unitlink/sync_menu_both_changed",
       [] {
         T_GATEWAY_NAV_vSetupSyncMenu();
         gwnav::s_bUnitChanged = gwnav::s_bNetworkChanged = TRUE;
         gwnav::s_CurMenuCtrl.nCurPos = 1;
       }},
      {"unitlink/sync_menu_network_changed",
       [] {
         T_GATEWAY_NAV_vSetupSyncMenu();
         gwnav::s_bUnitChanged = FALSE;
         gwnav::s_bNetworkChanged = TRUE;
       }},
      {"unitlink/confirm_overwrite_network",
       [] {
         T_GATEWAY_NAV_vSetupSyncMenu();
         T_GATEWAY_NAV_vSetViewState(GWNAVDATA_OVERWRITE_NETWORK);
       }},
      {"unitlink/confirm_overwrite_unit",
       [] {
         T_GATEWAY_NAV_vSetupSyncMenu();
         T_GATEWAY_NAV_vSetViewState(GWNAVDATA_OVERWRITE_UNIT);
       }},
      {"unitlink/confirm_cancel_sync",
       [] {
         gwnav::s_bLocalSyncInProgress = TRUE;
         T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_CONFIRM_3);
       }},
      {"unitlink/status_screen", [] { T_GATEWAY_NAV_vConjunxStatus(); }},
      {"unitlink/summary",
       [] {
         gwnav::s_ptSyncResults = T_GATEWAY_NAV_pNewSyncResults();
         CONJUNX_SYNC_RESULTS& r = *gwnav::s_ptSyncResults;
         r.bLocallyInitiated = TRUE;
         r.bUnitChanged = TRUE;
         r.u16UnitWayptAdds = 2;
         r.u16UnitWayptLocks = 1;
         r.u16UnitRouteAdds = 1;
         r.bConjunxChanged = FALSE;
         T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_COMPLETE);
       }},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.golden);
    Figures();
    gwnav::s_bUnitChanged = gwnav::s_bNetworkChanged = FALSE;
    c.show();
    Shoot(c.golden);
    T_GATEWAY_NAV_vRemoveNavDataView();
    EXPECT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_NO_VIEW);
    T_GATEWAY_NAV_vFreeSyncResults(gwnav::s_ptSyncResults);
    gwnav::s_ptSyncResults = nullptr;
  }
}

// The setup menu's forms hold the lines of their choices, in order.
TEST(GatewayNavScreens, SetupMenuForms) {
  struct CASE {
    GATEWAY_MENU_MODE mode;
    std::vector<std::string> lines;
  };
  const CASE cases[] = {
      {GATEWAY_FULLY_PARTICIPATE,
       {"Fully participate in the network", "Send shared data once", "Receive shared data once",
        "Ignore Conjunx Network"}},
      {GATEWAY_SEND_ONCE, {"Fully participate in the network", "Send shared data once", "Ignore Conjunx Network"}},
      {GATEWAY_RECV_ONCE,
       {"Fully participate in the network", "Receive shared data once", "Ignore Conjunx Network"}},
  };
  for (const CASE& c : cases) {
    gwnav::s_eMenuMode = c.mode;
    T_GATEWAY_NAV_vStartSetupMenu();
    std::vector<std::string> got;
    for (int i = 0; i < gwnav::s_CurMenuCtrl.numItems; ++i) got.emplace_back(gwnav::s_CurMenuCtrl.pMenuItem[i]->pString);
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(gwnav::s_CurMenuCtrl.nCurPos, 0);
    EXPECT_EQ(T_GATEWAY_NAV_eViewState(), GWNAVDATA_SETUP_MENU);
    T_GATEWAY_NAV_vRemoveNavDataView();
  }
}

// The summary's lines: the counts that are not 0 in their order, the two
// "No Change" lines when nothing changed, the link's only on the head that
// started the run.
TEST(GatewayNavScreens, SummaryLines) {
  struct CASE {
    const char* name;
    CONJUNX_SYNC_RESULTS r;
    BOOLEAN local;
    std::vector<std::string> lines;
  };
  CONJUNX_SYNC_RESULTS nothing{};
  CONJUNX_SYNC_RESULTS all{};
  all.bUnitChanged = all.bConjunxChanged = TRUE;
  all.u16UnitWayptShares = 1;
  all.u16UnitWayptLocks = 2;
  all.u16UnitWayptAdds = 3;
  all.u16UnitWayptDels = 4;
  all.u16ConjunxWayptAdds = 5;
  all.u16ConjunxWayptDels = 6;
  all.u16UnitRouteShares = 7;
  all.u16UnitRouteLocks = 8;
  all.u16UnitRouteAdds = 9;
  all.u16UnitRouteDels = 10;
  all.u16ConjunxRouteAdds = 11;
  all.u16ConjunxRouteDels = 2950;
  CONJUNX_SYNC_RESULTS some{};
  some.bUnitChanged = TRUE;
  some.u16UnitRouteAdds = 1;
  const CASE cases[] = {
      {"nothing, started here", nothing, TRUE, {"No Change in Unit Data", "No Change in Conjunx Data"}},
      {"nothing, started there", nothing, FALSE, {"No Change in Unit Data"}},
      {"one route",
       some,
       TRUE,
       {"   1 Routes added to Unit", "No Change in Conjunx Data"}},
      {"every count",
       all,
       TRUE,
       {"   1 Waypoints Shared", "   2 Waypoints Locked", "   3 Waypoints added to Unit",
        "   4 Waypoints removed from Unit", "   5 Waypoints added to Conjunx", "   6 Waypoints removed from Conjunx",
        "   7 Routes Shared", "   8 Routes Locked", "   9 Routes added to Unit", "  10 Routes removed from Unit",
        "  11 Routes added to Conjunx", "2950 Routes removed from Conjunx"}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(T_GATEWAY_NAV_vSummaryLines(&c.r, c.local), c.lines);
  }
  EXPECT_TRUE(T_GATEWAY_NAV_vSummaryLines(nullptr, TRUE).empty());
}

// What the sharing task's tick changes is on the screens at the end of that
// tick: the other head's run settled by a tick shows as over at once, not
// only after the next tick (half a second later). This thread stands in for
// the sharing task; its title box is noted instead of drawn.
std::string s_title;
void vNoteTitle(BITMAP*, const char* pcTitle) { s_title = pcTitle; }
std::string Title() {
  Canvas canvas(800, 600, 0x0000);
  WINDOW_SPECIFICATION w{};
  w.drawWindow = {0, 599, 799, 0};
  s_title.clear();
  T_GATEWAY_NAV_vDrawSyncView(canvas.bmp(), &w);
  return s_title;
}
TEST(GatewayNavScreens, ATicksChangeIsShownAfterThatTick) {
  Figures();
  T_GATEWAY_NAV_vDrawTitleBox_Install(&vNoteTitle);
  // The other head's run ended three ticks ago: this tick settles it.
  gwnav::s_bGatewayFound = gwnav::s_bStartupComplete = TRUE;
  gwnav::s_bIsParticipating = FALSE;
  gwnav::s_bRemoteSyncInProgress = gwnav::s_bSyncCompletionPending = TRUE;
  gwnav::s_u16SyncTimer = 5;
  T_GATEWAY_NAV_vPublishScreenFigures();
  T_GATEWAY_NAV_vStartSyncView(FALSE, GWNAVDATA_STATUS_VIEW);
  EXPECT_EQ(Title(), "Remote Sync In Progress");
  T_GATEWAY_NAV_vHandleTimer();
  ASSERT_FALSE(gwnav::s_bRemoteSyncInProgress);
  EXPECT_EQ(Title(), "Conjunx Status");
  T_GATEWAY_NAV_vRemoveNavDataView();
  T_GATEWAY_NAV_vDrawTitleBox_Install(nullptr);
  // The link's figures the settling asked for.
  TEST_vDrainAccessoryMail(M_GATEWAY_NAV);
  gwnav::s_bGatewayFound = gwnav::s_bStartupComplete = FALSE;
}

}  // namespace
