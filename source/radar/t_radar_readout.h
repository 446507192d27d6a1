// The radar view's readout boxes: gain and orientation, range and ring
// interval, and the two EBL/VRM, in a left and a right column over the info
// band, and the number formats they use.
#pragma once

#include <stddef.h>

#include "source/base/types.h"
#include "source/common/g_types.h"

enum READOUT_BOX_POSITION : U32 { LEFT_READOUTBOX = 0, RIGHT_READOUTBOX = 1 };

// Draws the columns (s32YPos -1: on the info band of the radar's side);
// returns the height of the left column: 0, 49 or 94.
U32 RADAR_u32DrawReadoutInfoBox(BITMAP* pBitmap, S32 s32XPos, S32 s32YPos);
// The info module's waypoint bar carries the readouts: the grey top line.
void T_RADAR_vSetShowTopGrayBorder(void);
void T_RADAR_vClearShowTopGrayBorder(void);

// Box widths (at least 133).
U32 T_RADAR_vComputeRadarRangeWidth(void);
U32 T_RADAR_vComputeRingIntervalWidth(void);
U32 T_RADAR_vComputeVRMWidth(U32 u32Index);

// The texts of the values.
void RADAR_READOUT_vFormatRange(F32 fRange, char* pc, size_t n);
void RADAR_READOUT_vFormatRing(F32 fInterval, char* pc, size_t n);
void RADAR_READOUT_vFormatVrm(F32 fVrm, char* pc, size_t n);
// Ends with the unit font's degree sign (0xBA).
void RADAR_READOUT_vFormatEbl(F32 fEbl, char* pc, size_t n);
// The ring interval of the current range and range index (0 when rings
// are off).
F32 RADAR_READOUT_fRingInterval(void);
