// The least of the navigation operations not yet built out (see
// t_nav_pending.h).
#include "source/nav/t_nav_pending.h"

#include <string.h>

#include "lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_keys.h"
#include "source/nav/t_nav_points.h"
#include "source/navstore/t_nav_twr.h"
#include "source/startup/startup_upcalls.h"

BOOLEAN T_NAV_KEELAR_bHoldsOffsetContour(void) { return FALSE; }
void T_NAV_KEELAR_vSendOffsetContour(void) {}

BOOLEAN T_NAV_NETWORK_bInit(void (*pfnWaypointCallback)(U16 u16Id, U16 u16Count)) {
  (void)pfnWaypointCallback;
  return TRUE;
}
void T_NAV_vUnregisterForAllNetworkData(void) {}
void T_NAV_vHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* pMsg) {
  log_me("NAV: navigation data of %08x not requested: no data service", pMsg != nullptr ? (unsigned)pMsg->ip : 0u);
}
BOOLEAN T_NAV_bHandleStatus(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2) {
  (void)mbox;
  (void)pInfo;
  (void)pvParam1;
  (void)pvParam2;
  return TRUE;
}
