// Installs the navigation edit dialogs into the upward calls of the
// navigation task, the chart and the serial library.
#pragma once

void NAVEDIT_vInstall(void);
