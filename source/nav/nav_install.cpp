// Installs the navigation task's functions into the upward calls of the
// subsystems below it.
#include "source/nav/nav_install.h"

#include "lsvc/lsvc_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/ui/ui_upcalls.h"

void NAV_vInstall(void) {
  T_NAV_vMain_Install(&T_NAV_vTask);
  T_NAV_bGPSDetected_Install(&T_NAV_bGPSDetectedFlag);
}
