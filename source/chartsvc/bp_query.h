// Port queries: sites by name, pages of the alphabetical list, sites by
// service, secondary ports of a main port, sites in an area and the sites
// closest to a position. Each fills a BUFFER with port codes (never more
// than the capacity, nor than the buffer holds), applies the context's
// site filters, and most continue where they stopped when called again
// after 0x10010010.
#pragma once

#include "source/chartsvc/bp_types.h"

// A position inside the name index or the geographic index between calls:
// two file addresses.
struct BP_RANGE {
  U32 Start;
  U32 End;
};

// The distance queries keep their results in a list of this many.
constexpr S32 BP_MAX_DISTANCE_RESULTS = 50;

// Names beginning with the text (without regard to case), in name order;
// mode 1 examines only the first matching name.
U32 bp_GetPortCodesByName(BPTABLE* pTable, const char* pcName, S32 s32Mode, BP_RANGE* pRange, S32 s32NewSearch,
                          BUFFER* pBuffer, S32 s32Capacity);
// The same search tied to a walk (the context's own when walk is null):
// direction 0 restarts forwards, 1 backwards, 2 continues forwards from
// NextIdx, 3 backwards from PrevIdx, 4 and above search forwards over the
// whole index without moving the walk first; afterwards the walk stands
// where the search stopped.
U32 bp_GetSiteCodesByName(BPTABLE* pTable, const char* pcName, S32 s32Mode, WALKINFOTABLE* pWalk, S32 s32Direction,
                          BUFFER* pBuffer, S32 s32Capacity);
// One page of the alphabetical list of passing sites: directions 0 and 2
// forwards, 1 and 3 backwards (0 and 1 from the ends).
U32 bp_GetSiteCodesByNameIdx(BPTABLE* pTable, S32 s32Direction, BUFFER* pBuffer, S32 s32Capacity);
// The same restricted to the sites that offer the item (kind 1) or group.
U32 bp_GetAllPortCodesByService(BPTABLE* pTable, S32 s32Direction, S32 s32Kind, S32 s32Code, BUFFER* pBuffer,
                                S32 s32Capacity);
// The sites whose main port is mainCode, in name order.
U32 bp_GetSecondaryPortCodesByMainPortCode(BPTABLE* pTable, S32 s32MainCode, BP_RANGE* pRange, S32 s32NewSearch,
                                           BUFFER* pBuffer, S32 s32Capacity);
// The sites in the area {x0 west, y0 south, x1 east, y1 north}.
U32 bp_GetPortCodesByArea(BPTABLE* pTable, S32* ps32Area, S32 s32NewSearch, BP_RANGE* pRange, BUFFER* pBuffer,
                          S32 s32Capacity);
// The nearest passing sites, by rhumb-line distance in nautical miles or
// (Smart) by planar Mercator distance, nearest first; the by-service ones
// among the sites that offer the item (kind 1) or group.
U32 bp_GetClosestPortCodes(BPTABLE* pTable, S32 x, S32 y, BUFFER* pBuffer, S32 s32Capacity);
U32 bp_SmartGetClosestPortCodes(BPTABLE* pTable, S32 x, S32 y, BUFFER* pBuffer, S32 s32Capacity);
U32 bp_GetPortCodesByService(BPTABLE* pTable, S32 x, S32 y, S32 s32Kind, S32 s32Code, BUFFER* pBuffer,
                             S32 s32Capacity);
U32 bp_SmartGetPortCodesByService(BPTABLE* pTable, S32 x, S32 y, S32 s32Kind, S32 s32Code, BUFFER* pBuffer,
                                  S32 s32Capacity);
// Success when some site passing the kind filter offers the service.
U32 bp_CheckSitesForService(BPTABLE* pTable, S32 s32Kind, S32 s32Code);
// The rhumb-line distance in nautical miles between two Mercator points.
U32 bp_LinearDistance(const POINT* pA, const POINT* pB, double* pDistance);
