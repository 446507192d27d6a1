// The weather-info menu's searches: each selection reaches the data task's
// search only with a valid boat position; without one the menu stops at
// "GPS Fix required for this operation". The test stands in for the data
// task's searches.
#include "tests/weather/view_rig.h"

namespace {

using namespace weather_rig;

int g_cities = 0;
std::vector<U32> g_weather;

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
    int cities;
    std::vector<U32> weather;
  } const cases[] = {
      {"city", true, INFO_MENU_NEAREST_CITY, 1, {}},
      {"lightning", true, INFO_MENU_NEAREST_LIGHTNING, 0, {1}},
      {"strong weather", true, INFO_MENU_NEAREST_WEATHER, 0, {3}},
      {"beyond the list", true, (SATWX_INFO_MENU_SELECTION)4, 0, {}},
      {"city without a fix", false, INFO_MENU_NEAREST_CITY, 0, {}},
      {"storm without a fix", false, INFO_MENU_NEAREST_STORM, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_cities = 0;
    g_weather.clear();
    if (c.position) {
      SetS32("ILAT", BOAT_Y, D_POSITION_LAT_MM);
    } else {
      H_DATABASE_vDeleteEntry(FCID("ILAT"));
    }
    Select(c.selection);
    EXPECT_EQ(c.cities, g_cities);
    EXPECT_EQ(c.weather, g_weather);
  }
}

}  // namespace

// The data task's searches, as this test sees them.
void T_SATWX_DATA_vLocateNearestCity(POSITION, POINT, POSITION*) { ++g_cities; }
void T_SATWX_DATA_vLocateNearestWeather(SATWX_INFO_MENU_SELECTION e) { g_weather.push_back(e); }
