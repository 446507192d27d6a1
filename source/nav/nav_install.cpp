// Installs the navigation task's functions into the upward calls of the
// subsystems below it.
#include "source/nav/nav_install.h"

void NAV_vInstall(void) {}
