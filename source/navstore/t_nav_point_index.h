// One entry of the point lists of the selection dialogs: a waypoint, a
// route (as a whole, its start or its end) or a recorded autopilot track
// (its start or its end).
#pragma once

#include "source/base/types.h"

enum ST_POINT_TYPE : U32 {
  POINT_TYPE_WAYPOINT = 0,
  POINT_TYPE_STERNIX = 1,
  POINT_TYPE_ROUTE = 2,
};

struct ST_POINT_TYPE_INDEX {
  U32 nIndex : 16;          // waypoint id, route index or recorded-track index
  U32 nReserved : 10;
  U32 nRouteStartEnd : 2;   // 0 the whole route, 1 its start, 2 its end
  U32 nSternixStartEnd : 2; // 0, 1 start, 2 end
  U32 : 2;
  U32 nType : 4;            // ST_POINT_TYPE
  U32 : 28;
};
static_assert(sizeof(ST_POINT_TYPE_INDEX) == 8, "two 32-bit words");
