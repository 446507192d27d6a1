#pragma once
// Installs the waypoint manager's functions as the upward calls of the
// menus, the navigation task and the navigation store.
void WPMANAGER_vInstall(void);
