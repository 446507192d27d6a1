// The autopilot's quick items follow its state: after each change the menu
// requests sent are applied by the menu task's own registration code, and
// the quick lists of the views are read from its tables. (A test program
// of its own: the registration leaves the link connected.)
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "source/autopilot/t_keelar.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_quickvo.h"
#include "source/autopilot/t_keelar_route.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/t_menu_int.h"
#include "tests/autopilot/keelar_test_env.h"
#include "tests/nav/nav_test_env.h"

namespace {

using namespace navtest;
using Names = std::set<std::string>;

Names Titles(const MENU_ITEM* p) {
  Names out;
  for (; p != nullptr; p = p->pNextMenu) {
    const std::string t = p->pMenuTitle != nullptr && p->pMenuTitle[0] != nullptr ? p->pMenuTitle[0] : "";
    if (kKeelarQuickItems.count(t) != 0) out.insert(t);
  }
  return out;
}

// The menu task takes the requests sent so far.
void ApplyMenuRequests() {
  L_MUTEX_LockWait(RES_MENU);
  while (void* p = L_MBOX_Receive(M_MENU)) {
    (void)T_MENU_bHandleRegistration(static_cast<const GENERIC_MESSAGE*>(p));
    H_MEMORY_vDumpMail(p);
  }
  L_MUTEX_Unlock(RES_MENU);
}

// The quick list of a view (and split side): its own items and those of
// every view.
Names QuickList(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  L_MUTEX_LockWait(RES_MENU);
  Names out;
  for (const HOT_MENU& h : s_hotMenus)
    if (h.view == view && h.type == split) out = Titles(h.pFirstItem);
  const Names all = Titles(s_savedHotMenuItems.pFirstItem);
  out.insert(all.begin(), all.end());
  L_MUTEX_Unlock(RES_MENU);
  return out;
}

// The quick items of every view alone.
Names EveryView() {
  L_MUTEX_LockWait(RES_MENU);
  const Names out = Titles(s_savedHotMenuItems.pFirstItem);
  L_MUTEX_Unlock(RES_MENU);
  return out;
}

// The items of the sub-menu "Keelar", each with its choice values (none
// for a slider).
std::map<std::string, std::vector<U32>> KeelarSubMenu() {
  L_MUTEX_LockWait(RES_MENU);
  std::map<std::string, std::vector<U32>> out;
  for (const SUB_MENU& m : s_subMenus) {
    if (!m.menuRegistered || m.pSubMenuName == nullptr || std::string(m.pSubMenuName[0]) != "Keelar") continue;
    for (const MENU_ITEM* p = m.pFirstItem; p != nullptr; p = p->pNextMenu) {
      std::vector<U32>& values = out[p->pMenuTitle[0]];
      if (p->control != M_SELECTION_BOX) continue;
      for (U32 i = 0; i < p->parameters.selector.numberSelections; ++i)
        values.push_back(p->parameters.selector.pSelectionValueArray[i]);
    }
  }
  L_MUTEX_Unlock(RES_MENU);
  return out;
}

// A hold the autopilot starts at a spot of 93 W (flags 0x200: it pauses a
// navigation).
void Hold(const char* name, U8 kind, double lat, U32 flags) {
  GMSG_KELR_U_WAYPOINT g{};
  for (size_t i = 0; name[i] != '\0' && i < 12; ++i) g.uName[i] = (UCHAR16)name[i];
  g.u8icon = 5;
  g.u8status = kind;
  g.s32coordX = -93 * 6000000;
  g.s32coordY = (S32)(lat * 6000000.0);
  g.u32commFlags = flags;
  GMSG_INFO info{};
  info.pStructMsg = &g;
  (void)T_KEELAR_bGmsgStartStayvo(M_KEELAR, &info, nullptr, nullptr);
}

class KeelarQuickvo : public NavFixture {
 protected:
  void SetUp() override {
    NavFixture::SetUp();
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    L_MUTEX_LockWait(RES_MENU);
    T_MENU_vInitModel();
    L_MUTEX_Unlock(RES_MENU);
  }
  void TearDown() override {
    for (MBOX m : {M_NAV, M_KEELAR, M_MENU})
      while (void* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), 0, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    NavFixture::TearDown();
  }
};

// The state table of the quick items, step by step from the connection:
// the chart view's list, the same in the left side of the radar and chart
// view, and the items of every view; then the sub-menu "Keelar" with and
// without navigation by the autopilot allowed.
TEST_F(KeelarQuickvo, TheQuickItemsFollowTheAutopilotsState) {
  const Names idle = {"Stayvo At Vessel", "Retravo", "AutoPilot", "Mark Stayvo"};
  const auto with = [](Names a, const Names& add, const Names& drop = {}) {
    a.insert(add.begin(), add.end());
    for (const std::string& d : drop) a.erase(d);
    return a;
  };
  struct STEP {
    const char* name;
    void (*act)();
    Names shown;
    Names everyView;
  } steps[] = {
      {"connected, navigation allowed", [] { KEELAR_TEST_vRegister(); }, idle, {}},
      {"a hold at a spot stored for it", [] { Hold("SPOT", WP_STATUS_TEMPORARY, 45.01, 0); },
       with(idle, {"Save Stayvo", "Cancel Keelar Navigation"}, {"Stayvo At Vessel"}), {"Cancel Keelar Navigation"}},
      {"\"Save Stayvo\" picked: the link task keeps the waypoint", [] {
         const U16 held = T_KEELAR_u16GetStayvoIndex();
         T_KEELAR_vSaveStayvo();
         // The menu task only hands it over.
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(held)->u8Status(), WP_STATUS_TEMPORARY);
         KEELAR_TEST_vServeRequests();
         EXPECT_EQ(T_NAV_TWR_pGetWaypoint(held)->u8Status(), WP_STATUS_PERMANENT);
       },
       with(idle, {"Cancel Keelar Navigation"}, {"Stayvo At Vessel"}), {"Cancel Keelar Navigation"}},
      {"the hold's end", [] { KEELAR_vStatusChange(KEELAR_STATUS_STAYVO_CANCEL, 0); }, idle, {}},
      {"a hold pausing a navigation", [] { Hold("PAUSE", WP_STATUS_TEMPORARY, 45.02, 0x200); },
       with(idle, {"Resume Navigation"}, {"Stayvo At Vessel"}), {}},
      {"the pause's end", [] { KEELAR_vStatusChange(KEELAR_STATUS_STAYVO_RESUME, 0); }, idle, {}},
      {"going to a waypoint", [] { KEELAR_vStatusChange(KEELAR_STATUS_GOWAYPT, 1); },
       with(idle, {"Cancel Keelar Navigation"}), {"Cancel Keelar Navigation"}},
      {"the go-to cancelled", [] { KEELAR_vStatusChange(KEELAR_STATUS_GOWAYPT_CANCEL, 0); }, idle, {}},
      {"following a recorded track", [] { KEELAR_vStatusChange(KEELAR_STATUS_STERNIX_TO_END, 0); },
       with(idle, {"Reverse Navigation", "Cancel Keelar Navigation"}), {"Cancel Keelar Navigation"}},
      {"the track cancelled", [] { KEELAR_vStatusChange(KEELAR_STATUS_STERNIX_CANCEL, 0); }, idle, {}},
      {"heading autopilot on", [] { KEELAR_vStatusChange(KEELAR_STATUS_AUTOPILOT, 91); },
       with(idle, {"Cancel AutoPilot", "AutoPilot Adjust"}, {"AutoPilot"}), {}},
      {"heading autopilot off", [] { KEELAR_vStatusChange(KEELAR_STATUS_AUTOPILOT, 0); }, idle, {}},
      {"the heading autopilot ends a go-to", [] {
         KEELAR_vStatusChange(KEELAR_STATUS_GOWAYPT, 1);
         KEELAR_vStatusChange(KEELAR_STATUS_AUTOPILOT, 91);
       }, with(idle, {"Cancel AutoPilot", "AutoPilot Adjust"}, {"AutoPilot"}), {}},
      {"heading autopilot off after it", [] { KEELAR_vStatusChange(KEELAR_STATUS_AUTOPILOT, 0); }, idle, {}},
      {"following a contour this unit sent", [] {
         const POINT points[2] = {{-93000000, 45000000}, {-93000100, 45000100}};
         STERNIX* block = KEELAR_pNewContourBlock(points, 2, "12");
         T_KEELAR_vStartFollowContourData(block);
         H_MEMORY_vFree(block);
         KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR, 0);
       }, with(idle, {"Contour Offset", "Reverse Navigation", "Cancel Keelar Navigation"}, {"Retravo"}),
       {"Cancel Keelar Navigation"}},
      {"the contour's end, the current track recorded", [] {
         SetU32("CTRE", 1);
         KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR_CANCEL, 0);
       }, idle, {}},
      {"following a contour the autopilot started", [] { KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR, 0); },
       with(idle, {"Reverse Navigation", "Cancel Keelar Navigation"}), {"Cancel Keelar Navigation"}},
      {"that contour's end", [] { KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR_CANCEL, 0); }, idle, {}},
      {"recording", [] { KEELAR_vStatusChange(KEELAR_STATUS_RECORDING, 1); },
       with(idle, {"Stop Recording Sternix"}), {"Stop Recording Sternix"}},
      {"recording ended", [] { KEELAR_vStatusChange(KEELAR_STATUS_RECORDING, 0); }, idle, {}},
      {"a hold again", [] { Hold("AGAIN", WP_STATUS_TEMPORARY, 45.03, 0); },
       with(idle, {"Save Stayvo", "Cancel Keelar Navigation"}, {"Stayvo At Vessel"}), {"Cancel Keelar Navigation"}},
      {"command lockout: not allowed", [] { KEELAR_vStatusChange(KEELAR_STATUS_COMMAND_LOCKOUT, 1); },
       {"Mark Stayvo"}, {}},
      {"allowed again during the hold: the rebuild", [] { KEELAR_vStatusChange(KEELAR_STATUS_COMMAND_LOCKOUT, 0); },
       idle, {}},
      {"heading autopilot on, then a lockout and its end", [] {
         KEELAR_vStatusChange(KEELAR_STATUS_AUTOPILOT, 91);
         KEELAR_vStatusChange(KEELAR_STATUS_PROP_LOCKOUT, 1);
         KEELAR_vStatusChange(KEELAR_STATUS_PROP_LOCKOUT, 0);
       }, idle, {}},
  };
  for (const STEP& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    ApplyMenuRequests();
    EXPECT_EQ(QuickList(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW), s.shown);
    EXPECT_EQ(QuickList(RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW), s.shown);
    EXPECT_EQ(EveryView(), s.everyView);
  }

  // The sub-menu "Keelar": the settings while the autopilot may navigate
  // ("Arrival Mode" from 1), only the switch of autopilot navigation and
  // the automatic upload while it may not.
  const std::vector<U32> offOn{0, 1};
  const std::map<std::string, std::vector<U32>> notAllowed = {{"Keelar Navigation", offOn},
                                                              {"Auto upload Data", offOn}};
  std::map<std::string, std::vector<U32>> allowed = notAllowed;
  allowed.insert({{"Keelar Pre-Arrival Alarm", {}},
                  {"Keelar Off Course Alarm", {}},
                  {"AutoPilot Mode", offOn},
                  {"Prop Auto On", offOn},
                  {"AutoPilot Heading Line", offOn},
                  {"Arrival Mode", {1, 2, 3}},
                  {"Retravo Distance", {}}});
  ASSERT_TRUE(KEELAR_bNavAllowed());
  EXPECT_EQ(KeelarSubMenu(), allowed);
  KEELAR_vStatusChange(KEELAR_STATUS_COMMAND_LOCKOUT, 1);
  ApplyMenuRequests();
  EXPECT_EQ(KeelarSubMenu(), notAllowed);
  KEELAR_vStatusChange(KEELAR_STATUS_COMMAND_LOCKOUT, 0);
  ApplyMenuRequests();
  EXPECT_EQ(KeelarSubMenu(), allowed);
}

}  // namespace
