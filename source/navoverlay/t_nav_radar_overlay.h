// The navigation layer over the radar picture and over the weather view.
// The radar view calls its layer after drawing the radar picture; the
// weather view's chart pane calls its layer through the chart's upward call
// T_NAV_WEATHER_vRenderWeatherNavOverlay, where NAVOVERLAY_vInstall puts
// NAVOVERLAY_WEATHER_vRenderWeatherNavOverlay.
#pragma once

#include "source/base/types.h"
#include "source/common/view_types.h"
#include "source/chart/chart_types.h"

// The radar pane's navigation layer: target rings, trolling grid, alarm
// rings, the current route and track, every used waypoint (hidden ones
// too) and, once an autopilot has been connected (SIUF), its recorded
// tracks and the position-hold waypoint; the cursor's track and waypoint
// when bRenderCursorWaypoint. Everything in the radar's projection
// (fPixelsPerMM); no saved routes, AIS targets, proximity flags, boat or
// north arrow. Holds the navigation-data mutex (9) throughout.
void T_NAV_vDrawRadarOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);

// The weather pane's navigation layer: the boat and the markers of the
// weather cities (at most the first 155 of the weather task's table) that
// lie strictly inside the pane's box at the weather scale IWPM.
void NAVOVERLAY_WEATHER_vRenderWeatherNavOverlay(NAV_VIEW_INFO* pNVI);
// The weather cities' markers alone (the second step of the layer).
void NAVOVERLAY_WEATHER_vRenderCities(NAV_VIEW_INFO* pNVI);
// How many cities the weather layer looks at, at most.
constexpr U32 NAV_WEATHER_CITIES = 155;

// TRUE for the weather view (105) in any split and for the weather side
// (split 3) of chart + weather (106). UNKNOWN_VIEW and UNKNOWN_SPLIT stand
// for the current view and split. Installed as
// T_NAV_WEATHER_bIsMyWeatherCursorView.
BOOLEAN NAVOVERLAY_WEATHER_bIsMyWeatherCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// TRUE for the weather view (105), and for chart + weather (106) while the
// active split is the weather side (3).
BOOLEAN T_NAV_WEATHER_bIsMyWeatherView(LAYER_ID eView);
