// The wireless remote's request that ends the unit: it asks the keyboard
// task through its mailbox (key TKBD).
#pragma once

#include "common/types.h"

// The wireless remote's power button: asks the keyboard task to power down.
void T_BTREMOTE_vPowerOff(void);
