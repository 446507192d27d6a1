// The connection start-up of the sharing task once the link is found:
// which unit of the link this head is, the figures exchanged, the other
// head's identification and status, and this head's connection mode, which
// decides whether it takes part in the sharing.
#pragma once

#include "source/accessory/t_acc_comm.h"
#include "source/base/types.h"
#include "source/unitlink/t_gateway.h"

// Reads register 0 (reply code 2): the start-up's first request.
void T_GATEWAY_NAV_vStartupConnection(void);
// The status block (48 on, 18 registers) and the other head's
// identification (32 on, 13 registers), read with the reply code given,
// which is also the request's parameter.
void T_GATEWAY_NAV_vRequestConnectStatus(U32 u32Code);
void T_GATEWAY_NAV_vRequestIdentification(U32 u32Code);
// Replies of the start-up's codes (2, 3, 4, 6): handled and freed, TRUE;
// any other code FALSE and left alone.
BOOLEAN T_GATEWAY_NAV_bHandleStartupReply(MSG_SEND_2_ACCESSORY* pMsg);
// This head's mode: CNLC, participation, this head's participation field.
void T_GATEWAY_NAV_vUpdateConnectionMode(CONJUNX_CONNECTION_MODE eMode);
// The end of the start-up (also once the other head's run met at start-up
// has ended).
void T_GATEWAY_NAV_vStartupConjunxConnection(void);
// The change test: sets s_bUnitChanged when this head changed (SGNC) and
// s_bNetworkChanged when the link did (its sequence number against SGSQ)
// since they last agreed; either asks for a synchronisation.
void T_GATEWAY_NAV_vTestSyncMenuStart(void);
