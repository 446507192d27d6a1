// Export of marked items: the ids the card task fetches (taken at "Yes",
// in marking order, once), and the lists the autopilot receives (taken over
// as the request posted to the autopilot link's mailbox).
#include <stdlib.h>

#include "source/autopilot/t_keelar_multi.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/wpmanager/t_wpm_multi.h"
#include "tests/wpmanager/wpm_fixture.h"

using namespace wpm;

namespace {

struct AUTOPILOT_RECORD {
  int sends = 0;
  std::vector<U16> waypoints, sternixs;
};
AUTOPILOT_RECORD s_autopilot;

// The export requests posted to the autopilot link (mailbox 70) so far.
AUTOPILOT_RECORD& Autopilot() {
  while (void* p = L_MBOX_Receive(M_KEELAR)) {
    auto* m = static_cast<KEELAR_DATA_MSG*>(p);
    if (m->msg.Cmd == CMD_ID_KEELAR && m->eKeelarCmd == KL_CMD_PRESET_DATA && m->pMsgData != nullptr) {
      auto* d = static_cast<KL_MULTIPOINT_DATA*>(m->pMsgData);
      ++s_autopilot.sends;
      s_autopilot.waypoints.assign(d->paWayptList, d->paWayptList + d->nWayptCount);
      s_autopilot.sternixs.assign(d->paSternixList, d->paSternixList + d->nSternixCount);
      KEELAR_vFreeMultiPointData(d);
    }
    H_MEMORY_vDumpMail(p);
  }
  return s_autopilot;
}

class Export : public Manager {
 protected:
  void SetUp() override {
    Manager::SetUp();
    s_autopilot = AUTOPILOT_RECORD{};
    (void)Autopilot();
    s_autopilot = AUTOPILOT_RECORD{};
    for (int i = 0; i < 5; ++i) ids.push_back(Waypoint(("W" + std::to_string(i)).c_str(), 10 * i, 10, root));
    NAV_GROUP_vSetup();
    DrainClicks();
  }
  void TearDown() override {
    (void)Autopilot();
    Manager::TearDown();
  }
  void Mark(U16 id) {
    const U16 n = g_NG.s_u16SelectedCount;
    g_NG.s_u16SelectedIDs[n] = id;
    g_NG.s_u16SelectedIDParents[n] = root;
    g_NG.s_u16SelectedIDGrandparents[n] = NAV_NONE_ID;
    g_NG.s_u16SelectedCount = (U16)(n + 1);
  }
  void Confirm() {
    g_NG.s_InputState = STATE_OPTIONS_MENU;
    g_NG.s_u16HighlightIndex = NAV_NONE_ID;
    ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  }
  std::vector<U16> Fetch() {
    std::vector<U8> list(6002, 0xEE);
    T_NAV_GROUP_vExportSelectedDataItems(list.data());
    U16 n = 0;
    memcpy(&n, list.data(), 2);
    std::vector<U16> v(n);
    if (n != 0) memcpy(v.data(), list.data() + 2, 2u * n);
    return v;
  }
  std::vector<U16> ids;
};

TEST_F(Export, TheCardTaskFetchesTheIdsTakenAtYesOnceAndALaterSelectionChangesNothing) {
  T_NAV_GROUP_vSelectMultipleAndExport(FALSE);
  for (int i : {3, 0, 4, 1, 2}) Mark(ids[i]);
  Confirm();
  // "No" keeps the marks; confirming again asks again.
  T_NAV_GROUP_vNavConfNo();
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_MULTI_SELECT);
  EXPECT_EQ(g_NG.s_u16SelectedCount, 5);
  EXPECT_TRUE(Fetch().empty()) << "nothing pending before Yes";
  Confirm();
  T_NAV_GROUP_vNavConfYes();
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
  // A new multi-select before the card task fetches.
  T_NAV_GROUP_vSelectMultipleAndExport(FALSE);
  Mark(ids[1]);
  EXPECT_EQ(Fetch(), (std::vector<U16>{ids[3], ids[0], ids[4], ids[1], ids[2]}));
  EXPECT_TRUE(Fetch().empty());
}

TEST_F(Export, TheAutopilotGetsWaypointIdsAndNothingWhenTheListsMissTheCounters) {
  T_NAV_GROUP_vSelectMultipleAndExportToKeelar(FALSE);
  // Nothing marked: two empty lists.
  Confirm();
  T_NAV_GROUP_vNavConfYes();
  EXPECT_EQ(Autopilot().sends, 1);
  EXPECT_TRUE(Autopilot().waypoints.empty());
  EXPECT_TRUE(Autopilot().sternixs.empty());
  // Two waypoints marked as the marking counts them.
  T_NAV_GROUP_vSelectMultipleAndExportToKeelar(FALSE);
  for (int i : {2, 0}) {
    for (U16 k = 0; k < g_NG.s_u16ListCount; ++k) {
      if (g_NG.s_u16ListIDs[k] != ids[i]) continue;
      g_NG.s_u16FirstShowItemIndexInList = k;
      NG_vFillPage();
      g_NG.s_u16HighlightIndex = 0;
    }
    NG_vMultiSelectMark(ids[i]);
  }
  EXPECT_EQ(g_NG.s_nWaypointsSelected, 2);
  Confirm();
  T_NAV_GROUP_vNavConfYes();
  EXPECT_EQ(Autopilot().sends, 2);
  EXPECT_EQ(Autopilot().waypoints, (std::vector<U16>{ids[2], ids[0]}));
  // A counter that disagrees with the list: nothing sent, bad click.
  T_NAV_GROUP_vSelectMultipleAndExportToKeelar(FALSE);
  Mark(ids[1]);
  Confirm();
  DrainClicks();
  T_NAV_GROUP_vNavConfYes();
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(Autopilot().sends, 2);
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_BROWSE);
}

}  // namespace
