// The autopilot's menu items (t_keelar_quickvo.h).
#include "source/autopilot/t_keelar_quickvo.h"

#include "source/autopilot/t_keelar_sternix.h"
#include "source/common/menu_types.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/startup/t_startup.h"
#include "source/ui/u_menu.h"

NAV_LOCAL_TEXT(g_KEELAR_txtRecordSternix, "Record Sternix");
NAV_LOCAL_TEXT(g_KEELAR_txtStopRecordSternix, "Stop Recording Sternix");

void T_KEELAR_vRegister_Record_Menu(BOOLEAN bRemove, BOOLEAN bStartNotStop) {
  if (bRemove) {
    (void)U_MENU_bUnregisterMainMenuItem(g_KEELAR_txtRecordSternix, g_STARTUP_txtAccessoriesTab);
    (void)U_MENU_bUnregisterMainMenuItem(g_KEELAR_txtStopRecordSternix, g_STARTUP_txtAccessoriesTab);
  } else if (bStartNotStop) {
    (void)U_MENU_bUnregisterMainMenuItem(g_KEELAR_txtStopRecordSternix, g_STARTUP_txtAccessoriesTab);
    (void)U_MENU_bRegisterMainActionMenu(g_KEELAR_txtRecordSternix, g_STARTUP_txtAccessoriesTab, MENU_KEELAR_RECORD,
                                         &T_KEELAR_vStartRecord, FALSE, M_BASIC);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(g_KEELAR_txtRecordSternix, g_STARTUP_txtAccessoriesTab);
    (void)U_MENU_bRegisterMainActionMenu(g_KEELAR_txtStopRecordSternix, g_STARTUP_txtAccessoriesTab,
                                         MENU_KEELAR_STOP_RECORD, &T_KEELAR_vStopRecord, FALSE, M_BASIC);
  }
}
