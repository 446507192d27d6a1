// The least of the navigation operations not yet built out (see
// t_nav_pending.h).
#include "source/nav/t_nav_pending.h"

#include <string.h>

#include "lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_points.h"
#include "source/navstore/t_nav_twr.h"
#include "source/startup/startup_upcalls.h"

namespace {
TIMER_INFO* s_pUpdateTimer = nullptr;
}  // namespace

void T_NAV_vHandleKeys(MSG_KEY_CHANGE* pMsg) { (void)pMsg; }
void T_NAV_vHandleInfo(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// The confirmation queue keeps only the last question asked: nothing draws
// or answers it yet.
namespace {
const char* s_pcHeldQuestion = nullptr;
}
void T_NAV_CONF_vSetup(const char* pStatement, MENU_ACTION_FUNC pYes, MENU_ACTION_FUNC pNo) {
  (void)pYes;
  (void)pNo;
  s_pcHeldQuestion = pStatement;
  log_me("NAV: question \"%s\" held", pStatement != nullptr ? pStatement : "");
}
void T_NAV_CONF_vRemoveAllMatching(const char* pStatement) {
  if (s_pcHeldQuestion == pStatement) s_pcHeldQuestion = nullptr;
}

void T_NAV_vHandleGPSDetected(void) {
  T_NAV_vSetGPSDetected(TRUE);
  if (s_pUpdateTimer != nullptr) return;
  s_pUpdateTimer = L_TIMER_Allocate();
  if (s_pUpdateTimer != nullptr) (void)L_TIMER_Start(s_pUpdateTimer, 1000, 1000, SEMA_TIMER_NAV);
  log_me("NAV: GPS detected, one-second update started");
}

void T_NAV_CONF_vReset(U32 u32Priority) { (void)u32Priority; }


void T_NAV_vWipeNav(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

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
