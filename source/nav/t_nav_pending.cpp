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
U16 s_u16MOBWaypoint = NAV_NONE_ID;
TIMER_INFO* s_pUpdateTimer = nullptr;
}  // namespace

void T_NAV_vHandleNewData(MESSAGE_NEW_DATA* pMsg) { (void)pMsg; }
void T_NAV_vHandleKeys(MSG_KEY_CHANGE* pMsg) { (void)pMsg; }
void T_NAV_vHandleInfo(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

U16 T_NAV_u16MOBWaypoint(void) { return s_u16MOBWaypoint; }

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
void T_NAV_vSetMOBWaypoint(U16 u16Id) { s_u16MOBWaypoint = u16Id; }
void T_NAV_vStartMOB(void) { log_me("NAV: man overboard not available"); }

void T_NAV_vHandleGPSDetected(void) {
  T_NAV_vSetGPSDetected(TRUE);
  if (s_pUpdateTimer != nullptr) return;
  s_pUpdateTimer = L_TIMER_Allocate();
  if (s_pUpdateTimer != nullptr) (void)L_TIMER_Start(s_pUpdateTimer, 1000, 1000, SEMA_TIMER_NAV);
  log_me("NAV: GPS detected, one-second update started");
}

void T_NAV_CONF_vReset(U32 u32Priority) { (void)u32Priority; }


void T_NAV_vGoToRouteSlot(U32 u32Slot, U32 u32Choice) {
  log_me("NAV: route slot %u choice %u not available", (unsigned)u32Slot, (unsigned)u32Choice);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
void T_NAV_vWipeNav(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

BOOLEAN T_NAV_KEELAR_bHoldsOffsetContour(void) { return FALSE; }
void T_NAV_KEELAR_vSendOffsetContour(void) {}

