// The weather-info menu's searches: each selection reaches the data task's
// search only with a valid boat position; without one the menu stops at
// "GPS Fix required for this operation". Every search the data task runs
// answers in the view task's mailbox, found or not.
#include "tests/weather/view_rig.h"

namespace {

using namespace weather_rig;

// The search answers waiting in mailbox 47, taken out.
int Answers() {
  int n = 0;
  while (void* p = L_MBOX_Receive(M_SATWX)) {
    if (static_cast<GENERIC_MESSAGE*>(p)->Cmd == CMD_ID_SATWX_INFO_MENU_RESPONSE) ++n;
    H_MEMORY_vFree(p);
  }
  return n;
}

void Select(SATWX_INFO_MENU_SELECTION e) {
  auto* m = static_cast<MSG_SATWX_INFO_MENU*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_INFO_MENU)));
  m->header.Cmd = CMD_ID_SATWX_INFO_MENU;
  m->selection = e;
  T_SATWX_vHandleMessage(m);
}

using WeatherInfoMenu = WeatherView;

TEST_F(WeatherInfoMenu, SearchesOnlyFromAValidPosition) {
  struct {
    const char* what;
    bool position;
    SATWX_INFO_MENU_SELECTION selection;
    int answers;
  } const cases[] = {
      {"city", true, INFO_MENU_NEAREST_CITY, 1},
      {"lightning", true, INFO_MENU_NEAREST_LIGHTNING, 1},
      {"strong weather", true, INFO_MENU_NEAREST_WEATHER, 1},
      {"beyond the list", true, (SATWX_INFO_MENU_SELECTION)4, 0},
      {"city without a fix", false, INFO_MENU_NEAREST_CITY, 0},
      {"storm without a fix", false, INFO_MENU_NEAREST_STORM, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    (void)Answers();
    if (c.position) {
      SetS32("ILAT", BOAT_Y, D_POSITION_LAT_MM);
    } else {
      H_DATABASE_vDeleteEntry(FCID("ILAT"));
    }
    Select(c.selection);
    EXPECT_EQ(c.answers, Answers());
  }
}

}  // namespace
