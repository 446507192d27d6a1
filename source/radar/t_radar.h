// The radar view task's calls that the other radar tasks and lower
// subsystems make on their own threads: switching transmission on and off
// (written as the keys the radar server acts on) and the standby notice.
#pragma once

#include "source/base/types.h"

// CRXM TRUE.
void RADAR_vToggleStartTransmission(void);
// CRXM and CRXT FALSE.
void RADAR_vToggleStopTransmission(void);
// CRXT TRUE: the server starts timed transmission.
void RADAR_vToggleTimedTransmission(void);
// Shows or hides the standby notice of timed transmission.
void RADAR_vLoadStandbyMessageLayer(BOOLEAN bShow);
