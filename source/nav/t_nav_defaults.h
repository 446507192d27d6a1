// The default values of the navigation and chart settings that the
// navigation task owns, written at start (saved values win) and on a
// factory reset (they overwrite the user's values).
#pragma once

#include "source/base/types.h"

// FALSE: every default at P_DEFAULT_SETTING; TRUE (factory reset): at
// P_NORMAL. Runs on the navigation task.
void T_NAV_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);
