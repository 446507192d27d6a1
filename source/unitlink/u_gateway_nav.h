// The unit link's feedback to the user about navigation data it shares
// with the linked head.
#pragma once

// Tells the user why a sharing change was refused. Until the link's own
// message box is here, the text goes to the trace.
void T_GATEWAY_NAV_vSetGatewayFeedbackMsg(const char* pcMessage);
