#pragma once
// Installs the waypoint manager's functions as the upward calls of the
// menus, the navigation task and the navigation store.
void WPMANAGER_vInstall(void);
// The program's stand-in for the autopilot link (t_keelar_standin.h): its
// task reads mailbox 70, and the requests the manager and the store make of
// the autopilot are posted there. Unit tests keep the defaults or install
// recorders of their own.
void WPMANAGER_vInstallAutopilotStandIn(void);
