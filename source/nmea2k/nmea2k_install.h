// Sets up the NMEA 2000 subsystem: installs its functions into the upward
// calls of the subsystems below it (the view task's set-up, run start,
// settings changes and tick; the menus' source check; the broadcast task).
#pragma once

void NMEA2K_vInstall(void);
