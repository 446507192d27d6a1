// The large waypoint icons, one per icon number (0 to 71; 28 recording, 29
// snapshot, 30 man overboard), drawn by the chart overlays and the menus
// and measured by the store's declutter.
#pragma once

#include "source/common/g_types.h"
#include "source/common/nav_types.h"

extern const ICON* const g_NAV_Icons_Large[NAV_ICONS_LARGE];
// The same icons for the waypoints of other units (drawn in blue).
extern const ICON* const g_NAV_Icons_Remote[NAV_ICONS_LARGE];
// The boat symbols of the chart overlay: nine headings (0, 10, ... 80
// degrees) in three size groups (small, medium, large), by group.
extern const ICON* const g_NAV_BoatIcons[3][9];
// The AIS target symbols by family (dredge, cargo, passenger, tug, law,
// tow, sail, unknown), colouring (normal, not heard, dangerous) and heading
// (0, 10, ... 80 degrees), all 34 x 33.
extern const ICON* const g_NAV_AisIcons[8][3][9];
