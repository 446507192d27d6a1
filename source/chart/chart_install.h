// Installs the chart view's functions into the upward calls of the
// subsystems below it.
#pragma once

void CHART_vInstall(void);
