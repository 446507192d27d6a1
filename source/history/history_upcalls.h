// Upward calls of the sonar history: the calls it makes into later
// subsystems (navigation). Each has a default with the least behaviour its
// callers need (source/lsvc/l_upcall.h).
#pragma once

#include "source/common/g_types.h"
#include "source/base/types.h"
#include "source/lsvc/l_upcall.h"

// ------------------------------------------------------------ navigation
// Publishes the bearing (ICBH, degrees true) and distance (ICBD) from the
// boat to the cursor, both given in Mercator metres. Default: no
// navigation, nothing published.
L_UPCALL_DECLARE(void, T_NAV_vUpdateCursorDistAndBearing, (const POINT* pptBoatMM, const POINT* pptCursorMM))
