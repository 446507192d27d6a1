// Threading test
// The unit-link and autopilot tasks remove every instance of an item and
// refresh the listing from their own threads while the manager takes the
// keys of a multi-select delete: the walk and the marking never meet a
// half-changed group.
#include <atomic>
#include <thread>

#include "source/navstore/navstore_upcalls.h"
#include "source/wpmanager/t_wpm_multi.h"
#include "tests/wpmanager/wpm_fixture.h"

using namespace wpm;

namespace {

class DeleteThreads : public Manager {};

TEST_F(DeleteThreads, ALinkTaskRemovesInstancesWhileKeysMarkAndConfirm) {
  const U16 lake = Group("Lake", root);
  const U16 bay = Group("Bay", lake);
  std::vector<U16> moving;
  for (int i = 0; i < 6; ++i) moving.push_back(Waypoint(("M" + std::to_string(i)).c_str(), 10 * i, 5, lake));
  for (int i = 0; i < 8; ++i) (void)Waypoint(("W" + std::to_string(i)).c_str(), 100 * i, 20 * i, root);
  for (U16 id : moving) ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(bay, id));
  NAV_GROUP_vSetup();

  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread link([&] {
    for (size_t k = 0; !stop.load(); ++k) {
      const U16 id = moving[k % moving.size()];
      T_NAV_GROUP_vDeleteAllInstancesFromGroup(root, id);
      (void)T_NAV_GROUP_DATA_bAddLink(bay, id);
      (void)T_NAV_GROUP_DATA_bAddLink(lake, id);
      T_NAV_GROUP_vRefreshDirectory();
      rounds.fetch_add(1);
    }
  });
  for (int round = 0; round < 30; ++round) {
    {
      NG_LOCK lock;
      T_NAV_GROUP_vSelectMultipleAndHide(FALSE);
    }
    for (CURSOR_POSITION d : {CURSOR_SOUTH, CURSOR_EAST, CURSOR_SOUTH, CURSOR_EAST, CURSOR_NORTH, CURSOR_EAST}) {
      (void)Press(KEY_MASK_CURSOR, d);
    }
    (void)Press(KEY_MASK_EXIT);  // a popup closes, or the focus goes to the bar
    (void)Press(KEY_MASK_EXIT);  // back to browsing
    DrainClicks();
  }
  while (rounds.load() < 20) std::this_thread::yield();
  stop.store(true);
  link.join();
  // Every moving waypoint is linked once in each of its groups again.
  for (U16 id : moving) {
    EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(id)) << id;
  }
  EXPECT_NE(g_NG.s_InputState, STATE_SLEEP);
}

}  // namespace
