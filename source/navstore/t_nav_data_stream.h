// The navigation store as one stream of big-endian records (a header and
// its record each) cut into 1024-byte segments: the PC connection sends it
// and the SD-card export writes it from its waypoint phase on as DATA.QWR.
// Recorded autopilot tracks never travel in it.
//
// Threads: a stream holds RES_NAV_DATA from its start call to the fill
// call that returns 0 (or T_NAV_DATA_vFillBufferAbort), so every call of
// one stream runs on the same task. One producer exists at a time.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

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

// ------------------------------------------------------------ consumer
//
// A stream taken back keeps the store as it is until the stream has ended
// cleanly: waypoint slots and routes are gathered in a data space and
// tracks in temporary files; at T_NAV_DATA_vSaveBufferFree after a clean
// end the store is wiped, filled with what arrived and loaded again (counts,
// hashes, share and lock bookkeeping, group tree). A stream that breaks off
// inside a record, or one given up with T_NAV_DATA_vSaveBufferAbort, leaves
// the old store untouched. A header of size 1 to 7 ends the stream; a
// record whose size does not fit its kind is dropped.
//
// Threads: RES_NAV_DATA is held from the init to the free or abort; all
// calls of one stream run on the same task.

// Starts taking a stream.
void T_NAV_DATA_vSaveBufferInit(void);
// Takes one 1024-byte segment (a count of 0 does nothing).
void T_NAV_DATA_vSaveBufferSegment(U32 u32Count, const U8* pu8Segment);
// Ends taking the stream; replaces the store by what arrived when the stream
// ended cleanly and at least one record was taken. TRUE when it did.
BOOLEAN T_NAV_DATA_vSaveBufferFree(void);
// Gives the stream up: the store stays as it was.
void T_NAV_DATA_vSaveBufferAbort(void);
// Counts of the records gathered by the running stream (for traces and tests).
U32 NAV_DATA_u32SaveBufferRecords(void);
// Records of the stream refused as impossible (off the chart, temporary,
// counts beyond their tables, a track's steps leading elsewhere).
U32 NAV_DATA_u32SaveBufferRefused(void);
