// The navigation store as one stream of big-endian records (a header and
// its record each) cut into 1024-byte segments: the PC connection sends it
// and the SD-card export writes it from its waypoint phase on as DATA.QWR.
// Recorded autopilot tracks never travel in it.
//
// Threads: a stream holds RES_NAV_DATA from its start call to the fill
// call that returns 0 (or T_NAV_DATA_vFillBufferAbort), so every call of
// one stream runs on the same task. One producer exists at a time.
#pragma once

#include "common/nav_types.h"
#include "common/types.h"

enum FILL_BUFFER_STATE { FBS_DONE = 0, FBS_TRACKS = 1, FBS_WAYPOINTS = 2, FBS_ROUTES = 3, FBS_STERNIXS = 4 };
constexpr U32 NAV_DATA_SEGMENT = 1024;

// Starts a stream at FBS_TRACKS and takes RES_NAV_DATA.
void T_NAV_DATA_vFillBufferInit(void);
void T_NAV_DATA_vSetFillBufferState(FILL_BUFFER_STATE eState);
// Fills the next segment: 1024 while the stream lasts, fewer for its last
// part, 0 when nothing is left (the stream is then over and the lock
// released).
U32 T_NAV_DATA_u32FillBufferSegment(U8* pu8Segment, void* pvUnused);
// Without group slots; an icon above 30 becomes 0 and bHide is cleared in
// the record written.
U32 T_NAV_DATA_u32FillNoGroupBufferSegment(U8* pu8Segment);
U32 T_NAV_DATA_u32FillSelectedBufferSegment(NAV_DATA_SPACE* pSpace, U8* pu8Segment);
// Ends a stream its caller gives up: frees the record buffer and releases
// the stream's lock.
void T_NAV_DATA_vFillBufferAbort(void);
