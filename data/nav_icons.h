// The large waypoint icons, one per icon number (0 to 71; 28 recording, 29
// snapshot, 30 man overboard), drawn by the chart overlays and the menus
// and measured by the store's declutter.
#pragma once

#include "common/g_types.h"
#include "common/nav_types.h"

extern const ICON* const g_NAV_Icons_Large[NAV_ICONS_LARGE];
