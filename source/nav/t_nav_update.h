// The one-second navigation update: from the boat position and the current
// route it publishes bearing, distance and time to go, cross-track error,
// closing speed, course and speed made good and the times, decides arrival,
// passing, off-course and drift for the navigation alarms, steps the
// simulated boat and the current track, walks the AIS targets and refreshes
// the cursor's bearing and distance.
//
// Threads: the navigation task only, on its SEMA_TIMER_NAV tick.
#pragma once

#include "source/base/types.h"

// One tick.
void T_NAV_vHandleUpdateTimer(void);

// Tick in milliseconds at which the zoom key went down, 0 = none (written by
// the navigation keys); after 1800 ms the tick publishes KZHD TRUE.
extern U32 s_u32ZoomKeyDownTime;

// The steps of other modules that the tick runs, defined by those modules:
// the simulated boat (in the simulation and point-of-sale states, before
// anything else is read) and the current track. Each has an empty default
// here that the module's own definition replaces at link time.
void T_NAV_vSimulationStep(void);
void T_NAV_vCurrentTrackStep(void);
