// Accessory bus, speed, temperature, barometer and downriggers: installs the
// subsystem's task entries.
#pragma once

void ACCESSORY_vInstall(void);
