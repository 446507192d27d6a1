// The history task (installed as T_N_HISTORY_vMain) and the services it
// offers the sonar views.
#pragma once

#include "source/base/types.h"

void T_N_HISTORY_vTask(void);
// Enables the views and menus of the selected transducers and redraws.
void T_N_HISTORY_vUpdateAllViews(void);
// The low byte of the imaging transducer type (the last of YST2 and YST3
// that changed).
U8 T_N_HISTORY_u8CurrentSITransducer(void);
void T_N_HISTORY_vTriggerAllTotalScreenUpdate(void);
