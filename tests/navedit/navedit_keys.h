// Keys into the navigation edit dialogs for their tests, and their fixture: letters N E S W
// for the cursor directions and X for EXIT, each pressed once through the
// key dispatcher, which must take it; the answer of each is its click, g
// (good), b (bad) or - (none).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "source/graphics/g_bitmap.h"
#include "source/navedit/navedit_install.h"
#include "source/navedit/t_nav_edit.h"
#include "tests/nav/nav_test_env.h"

namespace naveditkeys {

inline std::string Press(const std::string& keys) {
  std::string clicks;
  for (char k : keys) {
    MSG_KEY_CHANGE m{};
    m.key = k == 'X' ? KEY_MASK_EXIT : KEY_MASK_CURSOR;
    m.state = KEY_DOWN;
    m.count = 1;
    m.cursor = k == 'N' ? CURSOR_NORTH : k == 'E' ? CURSOR_EAST : k == 'S' ? CURSOR_SOUTH : CURSOR_WEST;
    EXPECT_TRUE(NAV_EDIT_bHandleKeys(&m));
    const bool good = navtest::Clicked(SEMA_KEYCLICK_GOOD), bad = navtest::Clicked(SEMA_KEYCLICK_BAD);
    clicks += bad ? 'b' : (good ? 'g' : '-');
  }
  return clicks;
}

// The dialogs' tests: the dialogs installed once, their state and the
// colour table fresh for every test.
class NavEditFixture : public navtest::NavFixture {
 protected:
  static void SetUpTestSuite() {
    NavFixture::SetUpTestSuite();
    NAVEDIT_vInstall();
  }
  void SetUp() override {
    NavFixture::SetUp();
    NAV_EDIT_vResetState();
    COLOR_vResetColorTable();
  }
};

}  // namespace naveditkeys
