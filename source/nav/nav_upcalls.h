// Calls of the navigation task into later subsystems: the chart view, the
// navigation overlays, the lake charts, the navigation dialogs, the unit
// network and the trolling-motor autopilot link. Each default does the
// least its callers need (lsvc/l_upcall.h) until the subsystem installs its
// own.
#pragma once

#include "common/nav_types.h"
#include "common/types.h"
#include "lsvc/l_upcall.h"
