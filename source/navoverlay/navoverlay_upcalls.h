// Calls of the navigation overlays into later subsystems: the waypoint
// manager's group visibility,
// the photo toolkit's image size, the pilot-book pages and the
// weather task's information at a point and its cities' positions. Each default does the least its
// callers need (source/lsvc/l_upcall.h) until the subsystem installs its own.
#pragma once

#include "source/common/db_types.h"
#include "source/common/g_types.h"
#include "source/base/types.h"
#include "source/lsvc/l_upcall.h"
#include "source/chartengine/ch2_search.h"
#include "source/chartengine/ch2_view.h"
#include "source/chartengine/ut_util.h"
#include "source/chart/chart_types.h"
#include "source/chart/chart_upcalls.h"
#include "source/chartsvc/bp_types.h"

// ------------------------------------------------------------ trolling-motor autopilot link
// The end point of the recorded track being played back (Mercator metres).
// Default: no autopilot, the point left as is.
L_UPCALL_DECLARE(void, T_KEELAR_vGetSternixEndPt, (POINT * pPoint))

// ------------------------------------------------------------ waypoint manager
// Whether a waypoint lies in a visible group. Default: TRUE (every
// waypoint is shown).
L_UPCALL_DECLARE(BOOLEAN, T_NAV_GROUP_bCheckWaypointIsInVisibleGroup, (U16 u16Id))


// ------------------------------------------------------------ weather
// Asks the weather task for the weather at the point (Mercator metres and
// degrees) within the search distance (Mercator metres); the answer comes
// through T_NAV_INFO_vFillWeather. Default: no weather task, the window is
// answered at once with no weather text.
L_UPCALL_DECLARE(void, T_SATWX_vRequestInfo, (const POINT* pPointMM, const POSITION* pPosition, S32 s32Distance))
// The position (degrees) of the weather city of an index, 0 upward; FALSE
// when the index has none. Default: no weather data, no city.
L_UPCALL_DECLARE(BOOLEAN, T_SATWX_DATA_bGetCityLocation, (U32 u32City, POSITION* pPosition))
