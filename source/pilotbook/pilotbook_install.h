// The pilot-book task: installs its task entry.
#pragma once

void PILOTBOOK_vInstall(void);
