// INFO in the weather view (the navigation task's key handling, installed
// as T_NAV_WEATHER_vHandleSatWxInfo): with the cursor active the info window
// opens for weather and the weather task is asked for the weather within 10
// pixels of the cursor (it answers through T_NAV_INFO_vFillWeather); the
// bad click when the cursor's position is not known. Without the cursor the
// "Weather Info" menu of the nearest lightning, storm, strong weather and
// city opens.
#pragma once

#include "source/nav/t_nav_ui_text.h"

// The "Weather Info" menu's title and entries. The menu task knows a menu
// and its items by these very records, so the weather task registers the
// menu with them and the INFO key opens it with them.
inline NAV_LOCAL_TEXT(g_NAVOVERLAY_txtWeatherInfo, "Weather Info");
inline NAV_LOCAL_TEXT(g_NAVOVERLAY_txtNearestLightning, "Nearest Lightning");
inline NAV_LOCAL_TEXT(g_NAVOVERLAY_txtNearestStorm, "Nearest Hail/Storm Potential");
inline NAV_LOCAL_TEXT(g_NAVOVERLAY_txtNearestWeather, "Nearest Strong Weather");
inline NAV_LOCAL_TEXT(g_NAVOVERLAY_txtNearestCity, "Nearest City");

void NAVOVERLAY_WEATHER_vHandleSatWxInfo(void);
