// The navigation user interface built once a position source exists: the
// quick menus of the chart views, the Nav and Chart tabs, the navigation
// items of the Setup and Alarms tabs, the readout definitions, the chart
// views with their readout overlays, the MARK and GO TO keys and the
// one-second update timer. Runs on the navigation task, again on every
// detection: the items are renewed, the tabs and the timer made once.
#pragma once

#include "source/base/types.h"

void T_NAV_vHandleGPSDetected(void);
// "Continuous Navigation Mode" in the Nav tab: registered (bRemove FALSE)
// or removed (it gives way while the autopilot may navigate).
void T_NAV_vRegisterContinuousNavMode(BOOLEAN bRemove);
// Starts the one-second update timer once; TRUE when this call started it.
// Also started at the diagnostic state's run, where the notes (the
// autopilot's connection notes on the status pages) are timed without a
// position source.
BOOLEAN T_NAV_bStartUpdateTimer(void);
// The one-second timer itself, started at the task's start: until the
// update starts it times only the notes, which would otherwise stay for
// good in a run without a GPS.
void T_NAV_vStartNoteTimer(void);
BOOLEAN T_NAV_bUpdateStarted(void);
// Adds or removes the chart-plus-2D view.
void T_NAV_vEnableSonar2DDisplays(BOOLEAN bEnable);
// Adds or removes the chart-plus-down-looking-imaging view.
void T_NAV_vEnableSonarAdvancedDisplays(BOOLEAN bEnable, U32 u32Transducer);
