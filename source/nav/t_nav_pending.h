// The navigation operations that the task calls and that are not yet
// built out, each with the least behaviour its callers need: the reactions
// the autopilot's offset contour.
#pragma once

#include "common/db_types.h"
#include "common/key_types.h"
#include "common/menu_types.h"
#include "common/nav_types.h"
#include "common/types.h"
#include "source/core/t_gmsg.h"
#include "source/nav/t_nav.h"

// The autopilot contour to offset is held (the countdown then sends it).
BOOLEAN T_NAV_KEELAR_bHoldsOffsetContour(void);
void T_NAV_KEELAR_vSendOffsetContour(void);

