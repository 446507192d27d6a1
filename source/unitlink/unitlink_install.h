#pragma once

// Installs the unit link's functions over the upward calls of the
// subsystems below it: the unit-link driver's task, the navigation-data
// sharing task with its answers, and the navigation changes told to it.
void UNITLINK_vInstall(void);
