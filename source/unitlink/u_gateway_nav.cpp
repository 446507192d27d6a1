#include "source/unitlink/u_gateway_nav.h"

#include <stdlib.h>

#include "source/lsvc/lsvc.h"

namespace {

unsigned nChanged(U32 u32Size, const U8* pu8List) {
  unsigned n = 0;
  for (U32 i = 0; pu8List != nullptr && i < u32Size; ++i) n += pu8List[i] != 0 ? 1u : 0u;
  return n;
}

}  // namespace

L_UPCALL_DEFINE(void, T_GATEWAY_NAV_vSetGatewayFeedbackMsg, (const char* pcMessage), (pcMessage)) {
  log_me("UNITLINK: feedback \"%s\"", pcMessage != nullptr ? pcMessage : "");
}
L_UPCALL_DEFINE(void, T_GATEWAY_NAV_vStartBulkRouteShare, (U32 u32Size, U8* pu8Routes), (u32Size, pu8Routes)) {
  log_me("UNITLINK: no link, %u route change(s) not shared", nChanged(u32Size, pu8Routes));
  free(pu8Routes);
}
L_UPCALL_DEFINE(void, T_GATEWAY_NAV_vStartBulkWayptShare, (U32 u32Size, U8* pu8Waypoints), (u32Size, pu8Waypoints)) {
  log_me("UNITLINK: no link, %u waypoint change(s) not shared", nChanged(u32Size, pu8Waypoints));
  free(pu8Waypoints);
}
