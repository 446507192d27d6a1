// Installs the navigation overlays' functions into the upward calls of the
// subsystems below them, and the overlay's line pattern and track dots into
// the chart engine.
#pragma once

void NAVOVERLAY_vInstall(void);
