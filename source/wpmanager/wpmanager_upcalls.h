// Calls of the waypoint manager into later subsystems: the unit-link
// accessory and the trolling-motor autopilot link. Each default does the
// least its callers need (source/lsvc/l_upcall.h) until the subsystem installs its
// own: no gateway, not participating, sends recorded nowhere and arrays freed.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/lsvc/l_upcall.h"
#include "source/navoverlay/navoverlay_upcalls.h"
// The route and waypoint bulk shares, whether the link accessory was found
// and the single-send switch are the unit link's own.
#include "source/unitlink/u_conjunx.h"
#include "source/unitlink/t_gateway.h"
#include "source/unitlink/u_gateway_nav.h"


