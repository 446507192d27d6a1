// INFO in the weather view (the navigation task's key handling, installed
// as T_NAV_WEATHER_vHandleSatWxInfo): with the cursor active the info window
// opens for weather and the weather task is asked for the weather within 10
// pixels of the cursor (it answers through T_NAV_INFO_vFillWeather); the
// bad click when the cursor's position is not known. Without the cursor the
// "Weather Info" menu of the nearest lightning, storm, strong weather and
// city opens.
#pragma once

void NAVOVERLAY_WEATHER_vHandleSatWxInfo(void);
