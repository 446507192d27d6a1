// The service-discovery task of the unit network (see t_unitnet.cpp).
#pragma once

#include "source/base/types.h"

// Task entry (installed as T_SLP_CLIENT_vMain), mailbox 55.
void T_SLP_CLIENT_vTask(void);
// One service of this unit at its address and the service's port; only
// while the network is up. TRUE when registered.
BOOLEAN T_SLP_CLIENT_register(U32 u32Service, const char* pcInstance, const char* pcAttributes);
void T_SLP_CLIENT_deregister(U32 u32Service, const char* pcInstance);
// This unit's navigation service (sharing on).
void T_SLP_CLIENT_bRegisterNavigationService(void);
