/*
 * Default body of the feedback upcall: traces the message, printing an empty string in place of a
 * null pointer.
 */
#include "source/unitlink/u_gateway_nav.h"

#include "source/lsvc/lsvc.h"

L_UPCALL_DEFINE(void, T_GATEWAY_NAV_vSetGatewayFeedbackMsg, (const char* pcMessage), (pcMessage)) {
  log_me("UNITLINK: feedback \"%s\"", pcMessage != nullptr ? pcMessage : "");
}
