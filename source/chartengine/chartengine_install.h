// Sets up the vector chart engine: installs the functions the lower
// subsystems call upward into it.
#pragma once

void CHARTENGINE_vInstall(void);
