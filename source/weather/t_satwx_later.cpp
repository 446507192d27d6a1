// The weather view task's screens that are not there yet: info texts,
// legends, the signal label and the receiver information and diagnostic
// screens. Each is an empty function until its screen exists.
#include "source/weather/t_satwx_local.h"

void T_SATWX_vDisplayRetrievingDataMsg(BOOLEAN) {}
void T_SATWX_vSetLegend(void) {}
void T_SATWX_vDrawSignalStrengthandLabel(BITMAP*, const WINDOW_SPECIFICATION*) {}
void T_SATWX_vRadioID(void) {}
void T_SATWX_vDiagnostics(void) {}
SWXD_ACTION T_SATWX_pDiagnosticAction(U32) { return nullptr; }
SWXD_DIAGNOSTIC_INFO T_SATWX_eDiagnosticNextState(U32) { return SWXD_NONE; }
