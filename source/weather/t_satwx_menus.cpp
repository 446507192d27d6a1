// The weather settings and their defaults, the "SWX Weather" entry of the
// "Accessories" tab with its sub menu, and the weather selectors of the
// quick menus of the weather view and of the weather side of the split view.
#include "source/accessory/acc_text.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/startup/t_startup.h"
#include "source/ui/u_menu.h"
#include "source/weather/t_satwx_local.h"

namespace satwx {
// These four names have external linkage in satwx for the other weather files; the rest below are
// local to this file.
ACC_TEXT_RECORD(s_txtSwxWeather, "SWX Weather");
ACC_TEXT_RECORD(s_txtSwxWeatherView, "SWX Weather View");
ACC_TEXT_RECORD(s_txtForecastWeather, "Forecast Weather");
ACC_TEXT_RECORD(s_txtCurrentWeather, "Current Weather");
}  // namespace satwx

using namespace satwx;

namespace {

ACC_TEXT_RECORD(s_txtChartSwxWeatherView, "Chart/SWX Weather View");
ACC_TEXT_RECORD(s_txtLegend, "Legend");
ACC_TEXT_RECORD(s_txtAlertRadius, "Alert Radius");
ACC_TEXT_RECORD(s_txtSwxInfo, "SWX Info");
ACC_TEXT_RECORD(s_txtSwxDiagnostic, "SWX Diagnostic");
ACC_TEXT_RECORD(s_txtWeatherDisplay, "Weather Display");
ACC_TEXT_RECORD(s_txtWeatherDetailLevel, "Weather Detail Level");
ACC_TEXT_RECORD(s_txtLoopPlayback, "Loop Playback");
ACC_TEXT_RECORD(s_txtOff, "Off");
ACC_TEXT_RECORD(s_txtOn, "On");
ACC_TEXT_RECORD(s_txtAllWeather, "All Weather");
ACC_TEXT_RECORD(s_txtColorGridOnly, "Color Grid Only");
ACC_TEXT_RECORD(s_txtWeatherIconsOnly, "Weather Icons Only");

// The single entry passed as both name lists of the Accessories entry, with a count of 1.
const DB_TEXT_RECORD aSatWxMenuNames[] = {s_txtSwxWeather};
const DB_TEXT_RECORD aSatWxOffOnChoices[] = {s_txtOff, s_txtOn};
// Shared by the off/on selectors and the Weather Display selector, where Forecast Weather stores 0
// and Current Weather 1 in SWLC.
const U32 aSatWxOffOnValues[] = {0, 1};
const DB_TEXT_RECORD aSatWxChoices[] = {s_txtForecastWeather, s_txtCurrentWeather};
const DB_TEXT_RECORD aSatWxDetailChoices[] = {s_txtAllWeather, s_txtColorGridOnly, s_txtWeatherIconsOnly};
// Stored in SWLD: 0 All Weather, 1 Color Grid Only, 2 Weather Icons Only.
const U32 aSatWxDetailValues[] = {0, 1, 2};

// A layer and window side that gets the weather quick-menu selectors.
struct SATWX_VIEW_SIDE {
  LAYER_ID view;
  SPLIT_WINDOW_TYPE side;
};
// The full-window weather view and the right window of the split chart and weather view.
constexpr SATWX_VIEW_SIDE AllSatWxViews[] = {{SATWX_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                             {CHART_PLUS_SATWX_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW}};

// One row per distance unit; the menu task's lists end with a U_NONE row.
const MENU_LIMITS AlertRadiusLimits[] = {{U_STAT_MILES, 60.0f, 180.0f, 5.0f},
                                         {U_NAUT_MILES_FT, 52.0f, 156.0f, 4.0f},
                                         {U_NAUT_MILES_M, 52.0f, 156.0f, 4.0f},
                                         {U_NONE, 60.0f, 180.0f, 5.0f}};

// Equal to the statute-mile minimum of the Alert Radius slider.
constexpr F64 DEFAULT_ALERT_RADIUS_STATUTE_MILES = 60.0;

}  // namespace

// Writes every weather setting at one priority: P_NORMAL when bSetFactoryDefaults is set,
// P_DEFAULT_SETTING otherwise. The defaults give Current Weather (SWLC 1), All Weather (SWLD 0),
// legend on (SWLL 1) and loop playback off (SWLP 0).
void T_SATWX_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
  const U32 p = bSetFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SF05"), FALSE, p);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SVWL"), TRUE, p, D_UNKNOWN, s_txtSwxWeatherView, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SVCW"), TRUE, p, D_UNKNOWN, s_txtChartSwxWeatherView,
                                            DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SZCW"), 40, p, D_UNKNOWN, s_txtChartSwxWeatherView, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SWLC"), 1, p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  // The radius is stored converted into the internal D_DISTANCE unit, so the slider can show it in
  // whichever unit row of AlertRadiusLimits applies.
  const F32 fAlertRadiusMeters =
      (F32)dConvertToInternal(DEFAULT_ALERT_RADIUS_STATUTE_MILES, D_DISTANCE, U_STAT_MILES);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("SWLA"), fAlertRadiusMeters, p, D_DISTANCE, nullptr,
                                          DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SWLD"), 0, p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SWLL"), 1, p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SWLP"), 0, p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// With bEnable set, registers the sub menu, its Accessories entry, its four items and the
// quick-menu selectors; otherwise removes those items and the entry. The sub menu items get
// priorities 0, 1, 3 and 4, and only the diagnostic is M_ADVANCED.
void T_SATWX_vSetupMenuItems(BOOLEAN bEnable) {
  if (bEnable) {
    (void)U_MENU_bRegisterSubMenu(s_txtSwxWeather, NO_PRIORITY, nullptr, M_BASIC);
    (void)U_MENU_bRegisterMainSubMenu(s_txtSwxWeather, g_STARTUP_txtAccessoriesTab, MENU_SATWX_LINK,
                                      aSatWxMenuNames, aSatWxMenuNames, nullptr, 1, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSelectorMenu(s_txtLegend, s_txtSwxWeather, nullptr, MENU_PRIORITY_0, FCID("SWLL"), 2,
                                              aSatWxOffOnChoices, aSatWxOffOnValues, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSliderMenu(s_txtAlertRadius, s_txtSwxWeather, nullptr, MENU_PRIORITY_1,
                                            FCID("SWLA"), AlertRadiusLimits, nullptr, nullptr, nullptr, M_BASIC);
    (void)U_MENU_bRegisterSubMenuActionMenu(s_txtSwxInfo, s_txtSwxWeather, nullptr, MENU_PRIORITY_3,
                                            &T_SATWX_vRadioID, FALSE, M_BASIC);
    (void)U_MENU_bRegisterSubMenuActionMenu(s_txtSwxDiagnostic, s_txtSwxWeather, nullptr, MENU_PRIORITY_4,
                                            &T_SATWX_vDiagnostics, FALSE, M_ADVANCED);
    // Each view side gets an express menu and three selectors: display over SWLC with 2 choices,
    // detail over SWLD with 3, playback over SWLP with 2.
    for (const SATWX_VIEW_SIDE& v : AllSatWxViews) {
      (void)U_MENU_bRegisterExpressMenu(v.view, v.side);
      (void)U_MENU_bRegisterHotSelectorMenu(s_txtWeatherDisplay, nullptr, MENU_SATWX_DISPLAY, FCID("SWLC"), 2,
                                            aSatWxChoices, aSatWxOffOnValues, M_BASIC, v.view, v.side);
      (void)U_MENU_bRegisterHotSelectorMenu(s_txtWeatherDetailLevel, nullptr, MENU_SATWX_DETAIL, FCID("SWLD"), 3,
                                            aSatWxDetailChoices, aSatWxDetailValues, M_BASIC, v.view, v.side);
      (void)U_MENU_bRegisterHotSelectorMenu(s_txtLoopPlayback, nullptr, MENU_SATWX_PLAYBACK, FCID("SWLP"), 2,
                                            aSatWxOffOnChoices, aSatWxOffOnValues, M_BASIC, v.view, v.side);
    }
    // Stops the enable path before the removal code below.
    return;
  }
  // The four sub menu items registered above go before the Accessories entry itself is removed.
  for (DB_TEXT_RECORD item : {s_txtLegend, s_txtAlertRadius, s_txtSwxInfo, s_txtSwxDiagnostic}) {
    (void)U_MENU_bUnregisterSubMenuItem(s_txtSwxWeather, item);
  }
  (void)U_MENU_bUnregisterMainMenuItem(s_txtSwxWeather, g_STARTUP_txtAccessoriesTab);
  // The quick menus themselves stay, empty of weather items.
  for (const SATWX_VIEW_SIDE& v : AllSatWxViews) {
    // Removed for each view side, matching the three selectors registered per side.
    for (DB_TEXT_RECORD item : {s_txtWeatherDisplay, s_txtWeatherDetailLevel, s_txtLoopPlayback}) {
      (void)U_MENU_bUnregisterHotMenuItem(item, v.view, v.side);
    }
  }
}
