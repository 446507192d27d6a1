// The base-layer and overlay lists of the user-chart folders on a card.
#include <set>
#include <string>
#include <vector>

#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_chart_menus.h"
#include "tests/nav/nav_test_env.h"

namespace {

std::set<U32> s_folders;
BOOLEAN bOnCard(U32, U32, U32 index) {
  return s_folders.count(index) != 0 ? TRUE : FALSE;
}

struct Choice {
  std::string text;
  U32 value;
  bool operator==(const Choice &o) const {
    return text == o.text && value == o.value;
  }
};
std::vector<Choice> Choices(const NAV_CHART_LIST &l) {
  std::vector<Choice> v;
  for (U32 i = 0; i < l.u32Count; ++i)
    v.push_back({l.apText[i][0], l.au32Value[i]});
  return v;
}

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
    s_folders = c.folders;
    NAV_CHART_LIST base, overlay;
    T_NAV_vBuildBaseList(1, 0, &base);
    T_NAV_vBuildOverlayList(1, 0, &overlay);
    EXPECT_EQ(Choices(base), c.base);
    EXPECT_EQ(Choices(overlay), c.overlay);
  }
  U_CHART_GENERIC_bIsFolderOnCard_Install(nullptr);
}

} // namespace
