// The radar view's drawing and its marks: the picture copied from the radar
// data task, drawn 1:1 and unrotated around the antenna, the range rings and
// the bearing scale (pre-drawn once per view, window, range and switch), the
// heading line, the blanked sector, the cursor line, the AIS targets and the
// navigation layer, and the two EBL/VRM. It also runs the three editing
// modes that take the keys while they run (heading-line adjustment, sector
// blanking, EBL/VRM editing) with their overlay layer (321).
//
// The draw callbacks run on the view task, the keys on the radar task, the
// menu actions on the menu task: the shared values are atomics and the
// picture is kept under a lock of its own.
#pragma once

#include "source/base/types.h"
#include "source/common/g_types.h"
#include "source/common/key_types.h"
#include "source/common/view_types.h"

// Ranges (nautical miles) and rings per range index.
constexpr U32 RADAR_PALETTES = 4;
constexpr U32 RADAR_PALETTE_LEVELS = 9;
extern const COLOR s_aRadarColorPalette[RADAR_PALETTES][RADAR_PALETTE_LEVELS];
extern const U8 s_au8NumberOfRangeRings[17];

// The colour of a picture level in a palette. Levels 9 to 15 (the sweeps'
// 4-bit samples) take the level-8 colour; a palette outside 1 to 3 is 1.
COLOR RADAR_VIEW_colLevel(U32 u32Palette, U8 u8Level);

// The picture from the radar data task (radar task, on CRDR). FALSE when
// the copy failed: the previous picture stays.
BOOLEAN RADAR_VIEW_bCopyImage(void);
// Range index (SRRI) and switches changed: the pre-drawn layer is redone at
// the next drawing.
void RADAR_VIEW_vSettingsChanged(void);

// Draw callback of view 65 and the right side of view 66.
void T_RADAR_vDrawView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
// Rings and bearing scale into the pre-drawn bitmap (once it exists).
void T_RADAR_vPreDrawView(void);
// The heading line and the compass rose around the view's centre.
void T_RADAR_vDrawBearingScale(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
// Draw callback of layer 321 while a mode runs.
void T_RADAR_vDrawRadarOverlayLayer(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_RADAR_vDrawOverlayCursorActionBox(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
// The sector fill: every pixel 2 to 240 pixels from the centre whose
// 1/1024-turn segment lies in the sector, blended with white.
void T_RADAR_vFillArc(BITMAP* pBitmap, POINT centre, U32 u32Start, U32 u32End, S32 s32Direction, U8 u8Alpha);
// The 1/1024-turn segment of an offset from the centre (y up), clockwise
// from straight up.
U32 RADAR_VIEW_u32Segment(S32 dx, S32 dy);

// Menu actions (menu task): the modes and the EBL/VRM slots.
void T_RADAR_vHandleEblVrm1(void);
void T_RADAR_vHandleEblVrm2(void);
void T_RADAR_vHandleEditEblVrm1(void);
void T_RADAR_vHandleEditEblVrm2(void);
void T_RADAR_vHandleEditEblVrm(void);
void T_RADAR_vHandleDeleteEblVrm1(void);
void T_RADAR_vHandleDeleteEblVrm2(void);
void T_RADAR_vHandleDeleteEblVrm(void);
void T_RADAR_vHandleAdjustHeadingLine(void);
void T_RADAR_vHandleSectorBlanking(void);
void T_RADAR_vHandleClearSectorBlanking(void);

// A key while a mode runs (radar task): TRUE when the mode took it.
BOOLEAN RADAR_VIEW_bHandleModeKey(const MSG_KEY_CHANGE* pKey);
// TRUE while one of the three modes runs.
BOOLEAN RADAR_VIEW_bModeRunning(void);
// The EBL/VRM slot being edited (1 or 2), 0 none.
U32 RADAR_VIEW_u32EditedSlot(void);
// Heading-line adjustment and sector ends in 1/1024 turn as the modes hold them.
U32 RADAR_VIEW_u32HeadingLineAdjustment(void);
void RADAR_VIEW_vSector(U32* pu32Start, U32* pu32End, S32* ps32Direction);

// A step of the heading line or a sector end: wraps to 0 .. 1023.
U32 RADAR_VIEW_u32Wrap(S32 s32Value);
