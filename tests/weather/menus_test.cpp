// The weather settings and menus as the menu task holds them: the "SWX
// Weather" entry of the "Accessories" tab and its sub menu, the selectors
// of the two quick menus, the alert radius slider in the distance unit, the
// items gone again with the receiver, and the defaults against a factory
// reset.
#include <string>
#include <vector>

#include "source/startup/t_startup.h"
#include "source/ui/ui_install.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/navoverlay/t_nav_info_weather.h"
#include "source/ui/t_menu.h"
#include "source/weather/t_satwx.h"
#include "tests/ui/menu_test_env.h"

// Runs GRAPHICS_vInstall and UI_vInstall once when the file's statics are set up, before any test,
// through the comma operator; the bool only forces that evaluation.
static const bool s_bInstalled = (GRAPHICS_vInstall(), UI_vInstall(), true);

namespace {

using menutest::Sync;
using menutest::Title;

// One menu entry reduced to its title text, priority and user level, compared field by field so
// whole menus can be checked with one EXPECT_EQ.
struct ITEM {
  std::string name;
  S32 priority;
  MENU_USER_LEVEL level;
  bool operator==(const ITEM&) const = default;
};
// Prints an ITEM so a failing comparison shows its fields rather than bytes.
std::ostream& operator<<(std::ostream& o, const ITEM& i) {
  return o << "{" << i.name << ", " << i.priority << ", " << (int)i.level << "}";
}

// Follows pNextMenu from first until null, keeping the list order; a null first gives an empty
// list.
std::vector<ITEM> Items(const MENU_ITEM* first) {
  std::vector<ITEM> out;
  for (const MENU_ITEM* p = first; p != nullptr; p = p->pNextMenu) {
    out.push_back({Title(p->pMenuTitle), (S32)p->priority, p->activeLevel});
  }
  return out;
}

// Reads s_mainMenuTabs under RES_MENU and matches the tab by title text, not by pointer; untitled
// tabs are skipped, and with no match the list is empty.
std::vector<ITEM> TabItems(DB_TEXT_RECORD tab) {
  L_MUTEX_LockWait(RES_MENU);
  std::vector<ITEM> out;
  for (const MENU_TAB& t : s_mainMenuTabs) {
    if (t.pTabTitle != nullptr && Title(t.pTabTitle) == Title(tab)) out = Items(t.pFirstItem);
  }
  L_MUTEX_Unlock(RES_MENU);
  return out;
}

// Only registered sub menus count; *registered is only ever set to true on a match, so the caller
// must start it at false.
std::vector<ITEM> SubItems(const std::string& name, bool* registered = nullptr) {
  L_MUTEX_LockWait(RES_MENU);
  std::vector<ITEM> out;
  for (const SUB_MENU& s : s_subMenus) {
    if (s.menuRegistered && Title(s.pSubMenuName) == name) {
      out = Items(s.pFirstItem);
      if (registered != nullptr) *registered = true;
    }
  }
  L_MUTEX_Unlock(RES_MENU);
  return out;
}

// The quick menu of a view side; *exists tells whether it is registered.
std::vector<ITEM> HotItems(LAYER_ID view, SPLIT_WINDOW_TYPE side, bool* exists) {
  L_MUTEX_LockWait(RES_MENU);
  std::vector<ITEM> out;
  *exists = false;
  // A quick menu is identified by both the view and the split side; the same view on another side
  // is a different menu.
  for (const HOT_MENU& h : s_hotMenus) {
    if (h.view == view && h.type == side) {
      *exists = true;
      out = Items(h.pFirstItem);
    }
  }
  L_MUTEX_Unlock(RES_MENU);
  return out;
}

// The menu task and the Accessories tab are set up once for the suite; TearDown withdraws the
// weather items after every test so the next one starts without them.
class WeatherMenus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    menutest::StartMenuTask();
    (void)U_MENU_bRegisterTab(g_STARTUP_txtAccessoriesTab, ACCESSORY_TAB_PRIORITY, nullptr, M_BASIC);
    Sync();
  }
  void TearDown() override {
    T_SATWX_vSetupMenuItems(FALSE);
    Sync();
  }
};

TEST_F(WeatherMenus, RegisteredWithTheReceiverAndGoneWithIt) {
  T_SATWX_vSetupMenuItems(TRUE);
  Sync();
  EXPECT_EQ((std::vector<ITEM>{{"SWX Weather", MENU_SATWX_LINK, M_BASIC}}), TabItems(g_STARTUP_txtAccessoriesTab));
  // The diagnostic entry alone needs M_ADVANCED; the rest show at M_BASIC.
  EXPECT_EQ((std::vector<ITEM>{{"Legend", MENU_PRIORITY_0, M_BASIC},
                               {"Alert Radius", MENU_PRIORITY_1, M_BASIC},
                               {"SWX Info", MENU_PRIORITY_3, M_BASIC},
                               {"SWX Diagnostic", MENU_PRIORITY_4, M_ADVANCED}}),
            SubItems("SWX Weather"));
  const std::vector<ITEM> quick = {{"Weather Display", MENU_SATWX_DISPLAY, M_BASIC},
                                   {"Weather Detail Level", MENU_SATWX_DETAIL, M_BASIC},
                                   {"Loop Playback", MENU_SATWX_PLAYBACK, M_BASIC}};
  bool exists = false;
  // The full weather view and the right side of the chart-plus-weather split get the same three
  // selectors.
  EXPECT_EQ(quick, HotItems(SATWX_VIEW_PRIORITY, SPLIT_FULL_WINDOW, &exists));
  EXPECT_TRUE(exists);
  EXPECT_EQ(quick, HotItems(CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, &exists));
  EXPECT_TRUE(exists);

  // After withdrawal the tab and sub menu are empty, but the quick menus are still found, just
  // without items.
  T_SATWX_vSetupMenuItems(FALSE);
  Sync();
  EXPECT_EQ(std::vector<ITEM>{}, TabItems(g_STARTUP_txtAccessoriesTab));
  EXPECT_EQ(std::vector<ITEM>{}, SubItems("SWX Weather"));
  // The quick menus stay, empty of weather items.
  EXPECT_EQ(std::vector<ITEM>{}, HotItems(SATWX_VIEW_PRIORITY, SPLIT_FULL_WINDOW, &exists));
  EXPECT_TRUE(exists);
  EXPECT_EQ(std::vector<ITEM>{}, HotItems(CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, &exists));
  EXPECT_TRUE(exists);
}

TEST_F(WeatherMenus, AlertRadiusSliderInTheDistanceUnit) {
  // The factory defaults are applied first so the slider shows the default radius in every unit.
  T_SATWX_vSetDefaults(TRUE);
  T_SATWX_vSetupMenuItems(TRUE);
  Sync();
  struct {
    UNIT_TYPE unit;
    double min, max, step;
    const char* shown;  // the default radius, 60 statute miles
  } const cases[] = {
      {U_STAT_MILES, 60, 180, 5, "60sm"},
      {U_NAUT_MILES_FT, 52, 156, 4, "52nm"},
      {U_NAUT_MILES_M, 52, 156, 4, "52nm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((int)c.unit);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("SUDS"), c.unit, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    L_MUTEX_LockWait(RES_MENU);
    MENU_ITEM* slider = nullptr;
    for (SUB_MENU& s : s_subMenus) {
      if (!s.menuRegistered || Title(s.pSubMenuName) != "SWX Weather") continue;
      for (MENU_ITEM* p = s.pFirstItem; p != nullptr; p = p->pNextMenu) {
        if (Title(p->pMenuTitle) == "Alert Radius") slider = p;
      }
    }
    ASSERT_NE(nullptr, slider);
    // The display strings are refreshed and the slider's fields copied while RES_MENU is still
    // held, so the menu task cannot change them between reads. Example: 60 sm is 96560.64 m, about
    // 52.1 nm, shown as "52nm"; 180 sm gives 156 nm and a 5 sm step gives 4 nm.
    T_MENU_vUpdateDisplayStrings(slider, TRUE);
    const M_SLIDER_PARAMETERS sp = slider->parameters.slider;
    const UNIT_TYPE shown = slider->units;
    const std::string value = slider->value_string;
    L_MUTEX_Unlock(RES_MENU);
    EXPECT_EQ(c.unit, shown);
    EXPECT_FLOAT_EQ((float)c.min, sp.minValue.fVal);
    EXPECT_FLOAT_EQ((float)c.max, sp.maxValue.fVal);
    EXPECT_FLOAT_EQ((float)c.step, sp.stepValue.fVal);
    EXPECT_EQ(c.shown, value);
  }
}

// ------------------------------------------------------------ defaults
TEST(WeatherDefaults, StartUpLosesToSavedValuesAFactoryResetWins) {
  // This test has no fixture, so it starts the database and the unit conversion itself.
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  struct {
    FOURCHARID key;
    U32 user;
    U32 factory;
  } const keys[] = {{FCID("SWLC"), 0, 1}, {FCID("SWLD"), 2, 0}, {FCID("SWLL"), 0, 1}, {FCID("SWLP"), 1, 0}};
  // The user's values, restored from the files before the defaults.
  for (const auto& k : keys) {
    (void)H_DATABASE_bUpdateEverythingU32(k.key, k.user, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  }
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("SWLA"), 250000.0f, P_NORMAL, D_DISTANCE, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SVWL"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SZCW"), 55, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  // Start-up defaults keep every value already stored.
  T_SATWX_vSetDefaults(FALSE);
  for (const auto& k : keys) {
    U32 v = 99;
    EXPECT_TRUE(H_DATABASE_bFetchU32(k.key, &v));
    // The key is printed as its four characters so a failure names the setting.
    EXPECT_EQ(k.user, v) << std::string((const char*)&k.key, 4) << " at start-up";
  }
  F32 radius = 0;
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID("SWLA"), &radius));
  EXPECT_FLOAT_EQ(250000.0f, radius);

  // A factory reset overwrites the stored values: the radius becomes 60 statute miles in metres
  // (60 × 1609.344 = 96560.64), SVWL becomes TRUE and SZCW becomes 40.
  T_SATWX_vSetDefaults(TRUE);
  for (const auto& k : keys) {
    U32 v = 99;
    EXPECT_TRUE(H_DATABASE_bFetchU32(k.key, &v));
    EXPECT_EQ(k.factory, v) << std::string((const char*)&k.key, 4) << " after a factory reset";
  }
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID("SWLA"), &radius));
  EXPECT_NEAR(60 * 1609.344, radius, 1.0);
  BOOLEAN b = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("SVWL"), &b));
  EXPECT_TRUE(b);
  S32 split = 0;
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("SZCW"), &split));
  EXPECT_EQ(40, split);
}

// The readout boxes are offered to the readout rows under BWLC and BWLF,
// named, while the receiver is there, and withdrawn (null) when it goes.
TEST_F(WeatherMenus, ReadoutBoxesOfferedWithTheReceiver) {
  // The pointer starts at 1 and 1 is returned when the fetch fails, so a missing key is told apart
  // from a stored null.
  auto renderer = [](FOURCHARID key) {
    void* p = reinterpret_cast<void*>(1);
    return H_DATABASE_bFetchVoidPointer(key, &p) ? p : reinterpret_cast<void*>(1);
  };
  // The key's data type and name as the readout row's chooser lists it.
  auto named = [](FOURCHARID key) -> std::string {
    DB_DATA_TYPE value{};
    DB_ATTRIBUTES a{};
    // Gives an empty name when the fetch fails or the key has no text, and otherwise the first of
    // its names.
    if (!H_DATABASE_bFetch(key, &value, nullptr, &a) || a.ppcText == nullptr) return "";
    return std::string(a.DataType == D_POINTER ? "pointer " : "other ") + a.ppcText[0];
  };
  T_SATWX_vUnitFound(TRUE);
  Sync();
  EXPECT_EQ(reinterpret_cast<void*>(&T_SATWX_vRenderSatWxCurrentInfoBox), renderer(FCID("BWLC")));
  EXPECT_EQ(reinterpret_cast<void*>(&T_SATWX_vRenderSatWxForecastInfoBox), renderer(FCID("BWLF")));
  EXPECT_EQ("pointer Current Weather", named(FCID("BWLC")));
  EXPECT_EQ("pointer Forecast Weather", named(FCID("BWLF")));
  T_SATWX_vUnitFound(FALSE);
  Sync();
  // Once the receiver goes, both keys still exist but hold null.
  EXPECT_EQ(nullptr, renderer(FCID("BWLC")));
  EXPECT_EQ(nullptr, renderer(FCID("BWLF")));
}

// INFO without the cursor in the weather view opens the info menu the weather
// task registered with the receiver, all four searches listed.
TEST_F(WeatherMenus, InfoWithoutTheCursorOpensTheWeatherInfoMenu) {
  T_SATWX_vUnitFound(TRUE);
  Sync();
  // Called with no cursor key stored, so the handler sees the cursor as off.
  NAVOVERLAY_WEATHER_vHandleSatWxInfo();  // no cursor key: the cursor is off
  Sync();
  const menutest::Open open = menutest::Snapshot();
  EXPECT_EQ(INFO_MENU, open.kind);
  EXPECT_EQ((std::vector<std::string>{"Nearest Lightning", "Nearest Hail/Storm Potential", "Nearest Strong Weather",
                                      "Nearest City"}),
            open.rows);
  // The open menu is removed and the receiver withdrawn so later tests start with no menu open and
  // no weather items.
  T_MENU_vRemoveMenus();
  T_SATWX_vUnitFound(FALSE);
  Sync();
}

}  // namespace
