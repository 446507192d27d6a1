// Installs the navigation task's functions into the upward calls of the
// subsystems below it.
#pragma once

void NAV_vInstall(void);
