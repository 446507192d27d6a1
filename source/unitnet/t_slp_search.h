// The service-discovery task's search of the network: one service type a
// call, and after the last type the global service directory is replaced by
// what the cycle found (or kept when it found nothing at all).
#pragma once

#include "source/base/types.h"
#include "source/core/u_service.h"

void T_SLP_CLIENT_vUpdateServicesFSM(SLPHandle hHandle);
// The network went down: a cycle under way is dropped.
void T_SLP_CLIENT_vResetServicesFSM(void);
