// The trolling-motor autopilot link: installs its task entry and the
// requests and checks the lower subsystems call through their upward calls.
#pragma once

void AUTOPILOT_vInstall(void);
