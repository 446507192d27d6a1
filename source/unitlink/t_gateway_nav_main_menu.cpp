// The link's items in the "Conjunx" sub menu of the Accessories tab (the
// driver puts the sub menu into the tab while the link is found).
#include "source/unitlink/t_gateway_nav_main_menu.h"

#include "source/accessory/acc_db.h"
#include "source/accessory/acc_text.h"
#include "source/lsvc/lsvc.h"
#include "source/startup/t_gateway.h"
#include "source/ui/u_menu.h"
#include "source/unitlink/t_gateway_nav.h"
#include "source/unitlink/t_gateway_nav_local.h"
#include "source/unitlink/t_gateway_nav_menus.h"
#include "source/unitlink/t_gateway_nav_screens.h"
#include "source/unitlink/t_gateway_nav_sync.h"
#include "source/unitlink/t_gateway_nav_task.h"
#include "source/unitlink/t_gateway_state.h"

using namespace gwnav;

namespace {

ACC_TEXT_RECORD(s_txtConjunxStatus, "Conjunx Status");
ACC_TEXT_RECORD(s_txtEraseConjunx, "Erase Conjunx");
ACC_TEXT_RECORD(s_txtStartParticipating, "Start Participating");
ACC_TEXT_RECORD(s_txtStopParticipating, "Stop Participating");

void vPostChoice(U8 u8Start) { U_GATEWAY_vPostDataTo(M_GATEWAY_NAV, GW_ND_Participation_Choice, &u8Start, 1); }

void vItem(MENU_NAME name, MENU_PRIORITY priority, MENU_ACTION_FUNC action) {
  (void)U_MENU_bRegisterSubMenuActionMenu(name, gateway::s_txtConjunx, nullptr, priority, action, FALSE, M_BASIC);
}

}  // namespace

void T_GATEWAY_NAV_vSetupMenuItems(BOOLEAN bParticipating) {
  (void)U_MENU_bRegisterSubMenu(gateway::s_txtConjunx, NO_PRIORITY, nullptr, M_BASIC);
  vItem(s_txtConjunxStatus, MENU_PRIORITY_1, &T_GATEWAY_NAV_vConjunxStatus);
  vItem(s_txtEraseConjunx, MENU_PRIORITY_2, &T_GATEWAY_NAV_vEraseConjunx);
  if (bParticipating) {
    (void)U_MENU_bUnregisterSubMenuItem(gateway::s_txtConjunx, s_txtStartParticipating);
    vItem(s_txtStopParticipating, MENU_PRIORITY_3, &T_GATEWAY_NAV_vStopParticipating);
  } else {
    (void)U_MENU_bUnregisterSubMenuItem(gateway::s_txtConjunx, s_txtStopParticipating);
    vItem(s_txtStartParticipating, MENU_PRIORITY_3, &T_GATEWAY_NAV_vStartParticipating);
  }
}

void T_GATEWAY_NAV_vRemoveMenuItems(void) {
  for (MENU_NAME item : {s_txtConjunxStatus, s_txtEraseConjunx, s_txtStartParticipating, s_txtStopParticipating})
    (void)U_MENU_bUnregisterSubMenuItem(gateway::s_txtConjunx, item);
}

void T_GATEWAY_NAV_vEraseConjunx(void) {
  // The driver's word that the link is found (this runs on the menu task).
  if (ACC_u32Fetch(FCID("NLUF"), 0) == 0) {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  T_GATEWAY_NAV_vStartSyncView(FALSE, GWNAVDATA_CONFIRM_1);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_GATEWAY_NAV_vStartParticipating(void) { vPostChoice(1); }
void T_GATEWAY_NAV_vStopParticipating(void) { vPostChoice(0); }

void T_GATEWAY_NAV_vParticipationChoice(BOOLEAN bStart) {
  if (!bStart) {
    log_me("GATEWAY NAV: participation stopped from the menu");
    T_GATEWAY_NAV_vSelIgnoreParticipation();
    return;
  }
  // A run or a comparison under way (a second "Start Participating" while
  // the first one's comparison runs) is not started again.
  if (!s_bGatewayFound || s_bRemoteSyncInProgress || T_GATEWAY_NAV_bRunUnderWay()) {
    log_me("GATEWAY NAV: participation cannot start now");
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  log_me("GATEWAY NAV: participation started from the menu");
  T_GATEWAY_NAV_vCountHeadFigures(nullptr);
  T_GATEWAY_NAV_vStartHashCompare();
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
