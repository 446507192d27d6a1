#pragma once

// Installs the unit link's functions over the upward calls of the
// subsystems below it: the unit-link driver's task, the navigation changes
// told to the sharing task, and the stand-in that takes them until the
// sharing task is built.
void UNITLINK_vInstall(void);

// The stand-in's task body (the sharing task's mailboxes 43 and 44).
void UNITLINK_vSharingStandIn(void);
