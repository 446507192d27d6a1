// The service-discovery stand-in task of the unit network (see
// t_unitnet.cpp).
#pragma once

#include "source/base/types.h"

// A unit's identifier: the low 24 bits of its address (octets b.c.d).
U32 UNITNET_u32UnitId(U32 u32Address);
// Mailbox 55: announces, chooses, traces notices, checks server monitors.
void T_SLP_CLIENT_vStandin(void);
