// The weather view task's screens that are not there yet: keys and alert
// banners, info texts, defaults and menus, the title box and the
// confirmations. Each is an empty function until its screen exists.
#include "source/weather/t_satwx_local.h"

void T_SATWX_vHandleKeys(void*) {}
void T_SATWX_vHandleWarningAlertBanner(U8) {}
void T_SATWX_vHandleAlertMessage(void) {}
void T_SATWX_vHandleInfoResponse(void*) {}
void T_SATWX_vDisplayRetrievingDataMsg(BOOLEAN) {}
void T_SATWX_vSetDefaults(BOOLEAN) {}
void T_SATWX_vSetupMenuItems(BOOLEAN) {}
void T_SATWX_vDrawTitleBox(BITMAP*, const char*) {}
BOOLEAN T_SATWX_bConfirmClearNVM(void) { return FALSE; }
