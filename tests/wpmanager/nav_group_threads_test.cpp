// Threading test
// The manager's state record is shared by three tasks: keys arrive on the
// navigation task while the view task draws and a link task refreshes the
// listing after data came in. Every entry point holds mutex 9 around its
// changes, so the drawing never meets a half-changed record.
#include <atomic>
#include <thread>

#include "source/graphics/u_fonts.h"
#include "tests/support/graphics_canvas.h"
#include "tests/wpmanager/wpm_fixture.h"

using namespace wpm;

namespace {

class Threads : public Manager {};

TEST_F(Threads, KeysDrawingAndRefreshesFromALinkTaskRunTogether) {
  U_FONTS_vSelectFontSet(0);
  const U16 lake = Group("Lake", root);
  for (int i = 0; i < 14; ++i) (void)Waypoint(("W" + std::to_string(i)).c_str(), 100 * i, 20 * i, root);
  for (int i = 0; i < 4; ++i) (void)Waypoint(("L" + std::to_string(i)).c_str(), 10 * i, 10 * i, lake);
  NAV_GROUP_vSetup();

  std::atomic<bool> stop{false};
  std::atomic<int> draws{0}, refreshes{0};
  std::thread view([&] {
    Canvas canvas(800, 600);
    WINDOW_SPECIFICATION spec{};
    while (!stop.load()) {
      T_NAV_GROUP_vRender(canvas.bmp(), &spec);
      draws.fetch_add(1);
    }
  });
  std::thread link([&] {
    while (!stop.load()) {
      NAV_GROUP_vRefreshDirectory();
      refreshes.fetch_add(1);
    }
  });
  const CURSOR_POSITION walk[] = {CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_EAST, CURSOR_EAST, CURSOR_SOUTH,
                                  CURSOR_WEST,  CURSOR_NORTH, CURSOR_NORTH, CURSOR_NORTH, CURSOR_SOUTH};
  for (int round = 0; round < 60; ++round) {
    for (CURSOR_POSITION d : walk) (void)Press(KEY_MASK_CURSOR, d);
    (void)Press(KEY_MASK_EXIT);  // closes an open menu, or focuses the bar
    (void)Press(KEY_MASK_CURSOR, CURSOR_SOUTH);
    DrainClicks();
  }
  while (draws.load() < 5 || refreshes.load() < 5) std::this_thread::yield();
  stop.store(true);
  view.join();
  link.join();
  EXPECT_NE(g_NG.s_InputState, STATE_SLEEP);
  EXPECT_LE(g_NG.s_u16ShowItemsCount, g_NG.s_u16MaxShowItems);
}

}  // namespace
