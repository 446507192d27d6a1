// Radar: installs the subsystem's task entries and the radar calls of the
// subsystems below.
#pragma once

void RADAR_vInstall(void);
