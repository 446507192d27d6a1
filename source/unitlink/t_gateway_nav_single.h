// The other head's single changes, read from the link's change windows and
// applied to this head's store and navigation, on the sharing task. Each
// applier ends by writing its attention bit back to register 70.
#pragma once

#include "source/accessory/t_acc_comm.h"
#include "source/base/types.h"

// The reply of a change window (codes 30 to 36, 42 to 44), read whole.
void T_GATEWAY_NAV_vApplyChange(const MSG_SEND_2_ACCESSORY* pReply);
// The route read of the task complete (codes 37 to 41).
void T_GATEWAY_NAV_vApplyRoute(U32 u32Code);
// A change window or command that could not be read: the change is given
// up here and its attention bit left set, so it is read again.
void T_GATEWAY_NAV_vWaypointRequestFailed(U32 u32Unused);
void T_GATEWAY_NAV_vRouteRequestFailed(U32 u32Unused);
// One poll of register 70 during the other head's run (code 16).
void T_GATEWAY_NAV_vProcessNDSyncAttn(const MSG_SEND_2_ACCESSORY* pReply);
