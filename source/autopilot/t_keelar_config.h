// The autopilot link's settings keys: created with their defaults at the
// task's start (a saved value survives), and the defaults written again.
//
// Threads: the autopilot link task.
#pragma once

#include "source/base/types.h"

// Creates the link's settings and live keys that are not there yet.
void T_KEELAR_vCreateConfigKeys(void);
// The settings' defaults at the priority given: SIAA and SIOC 50 feet,
// SIAP off, SIBT 528 feet, SICT the current date-time.
void T_KEELAR_vSetConfigDefaults(U32 u32Priority);
