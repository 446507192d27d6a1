// What the unit-link driver needs of the navigation-data sharing task: the
// alarm that tells the user about the link, and the notices it posts to the
// sharing task's mailbox 44.
#pragma once

#include "source/base/types.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/startup/t_gateway.h"

// Raises the text as the link's alarm (GATEWAY_UI_ALARM); the text is
// copied.
void T_GATEWAY_NAV_vSetGatewayAlarm(const char* pcText);
// The sharing task's feedback message to the user (a run that failed, a
// share refused): silent, replacing the one before; the text is copied
// (at most 256 characters). Installed as T_GATEWAY_NAV_vSetGatewayFeedbackMsg.
void GWNAV_vSetGatewayFeedbackMsg(const char* pcText);
// An alarm of the link was raised since the start (its screens show it).
BOOLEAN T_GATEWAY_NAV_bUIMsgActive(void);
// Posts a copy of the body under the data id to mailbox 44.
void T_GATEWAY_NAV_vPostAttention(GATEWAY_DATA_IDS id, const U8* pu8Body, U32 u32Bytes);
