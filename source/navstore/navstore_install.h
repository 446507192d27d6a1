// Sets up the navigation data store: installs the functions that the
// subsystems below call upward into it (waypoint look-up and add, route
// copy, the flash folders); the navigation task loads the store when it
// starts.
#pragma once

void NAVSTORE_vInstall(void);
