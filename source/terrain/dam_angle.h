// Angle tables of the terrain engine: angles in 1/512 turn, cos and sin
// times 64.
#pragma once

#include "source/base/types.h"

constexpr int DAM_ANGLE_STEPS = 512;
extern S32 cosTable[DAM_ANGLE_STEPS];
extern S32 sinTable[DAM_ANGLE_STEPS];

// Fills both tables once; later calls return at once.
void InitCosSinTables(void);
