// The weather view task's screens that are not there yet: keys and alert
// banners, info texts, defaults and menus, legends and the signal label.
// Each is an empty function until its screen exists.
#include "source/weather/t_satwx_local.h"

void T_SATWX_vHandleKeys(void*) {}
void T_SATWX_vHandleWarningAlertBanner(U8) {}
void T_SATWX_vHandleAlertMessage(void) {}
void T_SATWX_vHandleInfoResponse(void*) {}
void T_SATWX_vDisplayRetrievingDataMsg(BOOLEAN) {}
void T_SATWX_vSetDefaults(BOOLEAN) {}
void T_SATWX_vSetupMenuItems(BOOLEAN) {}
void T_SATWX_vSetLegend(void) {}
void T_SATWX_vDrawSignalStrengthandLabel(BITMAP*, const WINDOW_SPECIFICATION*) {}
