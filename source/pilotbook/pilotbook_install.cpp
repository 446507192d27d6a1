/*
 * Installs PILOTBOOK_vTask as the task entry through T_HTML_vMain_Install.
 */
#include "source/pilotbook/pilotbook_install.h"

#include "source/lsvc/lsvc_upcalls.h"
#include "source/pilotbook/t_html.h"

void PILOTBOOK_vInstall(void) { T_HTML_vMain_Install(&PILOTBOOK_vTask); }
