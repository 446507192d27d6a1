// The radar cursor and the EBL/VRM marks: the pixel scale of the radar
// view, the cursor moved by the cursor key in a radar view (its position,
// distance and bearing published like the chart cursor's, snapping to a
// waypoint near it with the navigation overlay on) and the electronic
// bearing line and variable range marker made at the cursor by the INFO
// key. The keys run on the radar task; the draw callback hands its window
// over on the view task.
#pragma once

#include "source/base/types.h"
#include "source/common/key_types.h"
#include "source/common/view_types.h"

// "None" for an EBL (degrees) or a VRM (nautical miles).
constexpr F32 RADAR_NO_MARK = 999.0f;

// Screen pixels per Mercator metre at the boat's latitude for the range in
// CRRG (read into the view's range): the range spans 240 pixels. 0 when the
// two latitudes give no difference in metres.
F32 T_RADAR_fCalcPixelsPerMM(void);
// The view's pixel scale recomputed (SRRI, task start, views set up).
void RADAR_CURSOR_vUpdateScale(void);
F32 RADAR_CURSOR_fPixelsPerMM(void);

// The window the radar was last drawn in (the draw callback's clip
// rectangle); the cursor is centred and kept in it.
void RADAR_CURSOR_vSetWindow(const WINDOW_LOCATION& window);

// Moves the cursor (bCursorMove) by one pixel for a single press, six for
// a repeat, or recomputes its position from where it stands on the screen;
// activates it first (at the boat) when it is not up.
void T_RADAR_vHandleCursor(CURSOR_POSITION eCursor, S32 nCount, BOOLEAN bCursorMove);
// INFO in the plain radar view: a new EBL/VRM in the first free slot at the
// cursor's bearing (relative to the heading) and distance.
void T_RADAR_vHandleCheck(void);

// EBL/VRM slots 0 and 1: what the view holds (the keys CRE1/CRV1,
// CRE2/CRV2 read again after the defaults are written).
void RADAR_CURSOR_vLoadMarks(void);
F32 RADAR_CURSOR_fEbl(U32 u32Slot);
F32 RADAR_CURSOR_fVrm(U32 u32Slot);
// A slot's marks as an edit holds them (the keys are written when it ends).
void RADAR_CURSOR_vSetMark(U32 u32Slot, F32 fEbl, F32 fVrm);
