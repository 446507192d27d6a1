// The radar data task: sweeps that reach it as local messages are queued,
// and twice a second, while a radar view is shown, unpacked into the raw
// rows (one per 1/1024 turn) and built into the 1024 x 1024 radar picture,
// which the radar view copies when CRDR changes. It blanks the sector the
// antenna does not transmit in, clears the picture when the radar leaves
// operation, and records the sweep messages while CRRD is 1.
#pragma once

#include "source/base/types.h"
#include "source/radar/radar_types.h"

constexpr U32 RADAR_ROWS = 1024;
constexpr U32 RADAR_ROW_SAMPLES = 512;
constexpr U32 RADAR_PICTURE = 1024;

// One level 0..15 an element; [511][511] is the antenna, the first index
// the screen column, the second the row; sweep 0 runs toward growing rows.
struct RADAR_IMAGE_DATA_STRUCT {
  U8 u8ImageLayout[RADAR_PICTURE][RADAR_PICTURE];
};

// The picture built from raw rows (element j of row p: sample j of the
// sweep at position p), recomputed whole; elements outside the disc, the
// 3 x 3 around the centre and every element with an index 1023 are left as
// they are.
void RADAR_vBuildPicture(const U8 au8Raw[RADAR_ROWS][RADAR_ROW_SAMPLES], RADAR_IMAGE_DATA_STRUCT* pImage);
// The cotangent table of the picture: entry n the nearest whole number to
// 65536 / tan(2 pi n / 4096), entry 0 2^31.
extern const float* const fpTangentTable4096;

// The task body (mailbox 60, "TRDD") and its steps, open so that a test can
// be the task's thread.
void T_RADAR_DATA_vTask(void);
void T_RADAR_DATA_vInit(void);
void T_RADAR_DATA_vHandleSema(S32 s32Fired);
// The level of one sample of a raw row as the last tick left it.
U8 T_RADAR_DATA_u8RawLevel(U32 u32Row, U32 u32Sample);
// Copies the picture under the picture's lock; TRUE.
BOOLEAN T_RADAR_DATA_bCopyRadarData(RADAR_IMAGE_DATA_STRUCT* pDestination);
