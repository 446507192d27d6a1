// Installs the 3D chart view's functions into the upward calls of the
// subsystems below it.
#pragma once

void CHART3D_vInstall(void);
