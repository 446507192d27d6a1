// Water temperature: what the unit network asks of this unit's own
// temperature sensors.
#pragma once

#include "source/base/types.h"

// TRUE when this unit's temperature sensor (0 the transducer's, 1 the
// auxiliary) has been found: the found flags the temperature task keeps
// in IFTS and IFTA; FALSE for any other sensor and while a flag is unset.
BOOLEAN T_TEMP_bIsSensorPresent(int index);
