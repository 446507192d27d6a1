// Notifications of the network connection layer.
#include "source/common/u_netmsg.h"

// vConnectSucceeded returns nothing; the others answer TRUE for success and failure alike, so a
// caller cannot tell these events apart by the result.
void U_NETMSG_vConnectSucceeded(const GMSG_ADDRESS* pAddress) { (void)pAddress; }
BOOLEAN U_NETMSG_bConnectFailed(const GMSG_ADDRESS* pAddress) {
  (void)pAddress;
  return TRUE;
}
BOOLEAN U_NETMSG_bSendDataSucceeded(const GMSG_ADDRESS* pAddress) {
  (void)pAddress;
  return TRUE;
}
BOOLEAN U_NETMSG_bSendDataFailed(const GMSG_ADDRESS* pAddress) {
  (void)pAddress;
  return TRUE;
}
BOOLEAN U_NETMSG_bConnectionLost(const GMSG_ADDRESS* pAddress) {
  (void)pAddress;
  return TRUE;
}
