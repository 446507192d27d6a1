// The producer of the navigation-data stream.
#include "source/navstore/t_nav_data_stream.h"

#include <string.h>

#include <algorithm>

#include "lsvc/lsvc.h"
#include "source/navstore/t_nav_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"

namespace {

enum FILTER { FILTER_ALL, FILTER_NO_GROUP };

FILL_BUFFER_STATE s_eFillBufferState = FBS_DONE;
S32 s_nFillIndex = 0;
U8* s_pu8FillBuffer = nullptr;
S32 s_nFillBufferPosition = 0;
S32 s_nFillBufferLength = 0;

void vPutHeader(U8 u8Type, U16 u16Size, U16 u16Index) {
  const NAV_DATA_STRUCTURE_HEADER h{u8Type, 3, u16Size, u16Index, 0};
  memcpy(s_pu8FillBuffer, &h, sizeof h);
}

// Builds the next record of the current phase into the record buffer;
// false when the phase has none left (the phase has then moved on).
bool bBuildNext(NAV_DATA_SPACE* pSpace, FILTER eFilter) {
  switch (s_eFillBufferState) {
    case FBS_TRACKS:
      while (s_nFillIndex < (S32)NAV_TRACKS) {
        const S32 n = s_nFillIndex++;
        const TRACK_HEADER* h = T_NAV_pGetTrackHeader((U16)n);
        if (h == nullptr || h->u16Count == 0) continue;
        TRACK* t = T_NAV_NVRAM_pLoadTrack(n);
        if (t == nullptr) continue;
        vPutHeader(NAV_DATA_TRACK, 0, (U16)n);
        memcpy(s_pu8FillBuffer + 8, t, sizeof(TRACK));
        T_NAV_NVRAM_vReleaseTrack();
        T_NAV_DATA_vHostToBigEndian(s_pu8FillBuffer);
        s_nFillBufferLength = (S32)NAV_DATA_TRACK_FILE_SIZE;
        return true;
      }
      s_eFillBufferState = FBS_WAYPOINTS, s_nFillIndex = 0;
      return false;
    case FBS_WAYPOINTS:
      while (s_nFillIndex < (S32)NAV_WAYPOINTS) {
        const U16 n = (U16)s_nFillIndex++;
        const WAYPOINT* w = pSpace != nullptr ? T_NAV_pGetWaypointEX(pSpace, n) : T_NAV_TWR_pGetWaypoint(n);
        if (w == nullptr) continue;
        const U8 st = w->u8Status();
        const bool bGroup = st == WP_STATUS_GROUP_HEADER || st == WP_STATUS_GROUP_BODY;
        if (!(st == WP_STATUS_PERMANENT || st == WP_STATUS_MOB || (bGroup && eFilter == FILTER_ALL))) continue;
        vPutHeader(NAV_DATA_WAYPOINT, NAV_DATA_WAYPOINT_SIZE, n);
        WAYPOINT c = *w;
        if (eFilter == FILTER_NO_GROUP) {
          if (c.u8Icon > 30) c.u8Icon = 0;
          c.vSetHide(FALSE);
        }
        memcpy(s_pu8FillBuffer + 8, &c, sizeof c);
        T_NAV_DATA_vHostToBigEndian(s_pu8FillBuffer);
        s_nFillBufferLength = NAV_DATA_WAYPOINT_SIZE;
        return true;
      }
      s_eFillBufferState = FBS_ROUTES, s_nFillIndex = 0;
      return false;
    case FBS_ROUTES:
      while (s_nFillIndex < (S32)NAV_ROUTES) {
        const U16 n = (U16)s_nFillIndex++;
        const ROUTE* r = pSpace != nullptr ? T_NAV_pGetRouteEX(pSpace, n) : T_NAV_pGetRoute(n);
        if (r == nullptr || (r->nCount() == 0 && r->u32DateTime == 0)) continue;
        vPutHeader(NAV_DATA_ROUTE, NAV_DATA_ROUTE_SIZE, n);
        memcpy(s_pu8FillBuffer + 8, r, sizeof(ROUTE));
        T_NAV_DATA_vHostToBigEndian(s_pu8FillBuffer);
        s_nFillBufferLength = NAV_DATA_ROUTE_SIZE;
        return true;
      }
      s_eFillBufferState = FBS_DONE, s_nFillIndex = 0;
      return false;
    default:
      s_eFillBufferState = FBS_DONE;
      return false;
  }
}

U32 u32Fill(NAV_DATA_SPACE* pSpace, FILTER eFilter, U8* pu8Segment) {
  U32 u32Filled = 0;
  for (;;) {
    if (s_pu8FillBuffer != nullptr && s_nFillBufferPosition < s_nFillBufferLength) {
      const U32 n = std::min<U32>((U32)(s_nFillBufferLength - s_nFillBufferPosition), NAV_DATA_SEGMENT - u32Filled);
      memcpy(pu8Segment + u32Filled, s_pu8FillBuffer + s_nFillBufferPosition, n);
      s_nFillBufferPosition += (S32)n, u32Filled += n;
      if (u32Filled == NAV_DATA_SEGMENT) return u32Filled;
    }
    if (s_eFillBufferState == FBS_DONE || s_pu8FillBuffer == nullptr) break;
    s_nFillBufferPosition = s_nFillBufferLength = 0;
    (void)bBuildNext(pSpace, eFilter);
  }
  if (u32Filled > 0) return u32Filled;
  T_NAV_DATA_vFillBufferAbort();
  return 0;
}

}  // namespace

void T_NAV_DATA_vFillBufferInit(void) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  if (s_pu8FillBuffer == nullptr) s_pu8FillBuffer = (U8*)H_MEMORY_pvMalloc(NAV_DATA_TRACK_FILE_SIZE);
  else L_MUTEX_Unlock(RES_NAV_DATA);  // a stream left running keeps its one lock
  s_eFillBufferState = FBS_TRACKS;
  s_nFillIndex = 0;
  s_nFillBufferPosition = s_nFillBufferLength = 0;
}

void T_NAV_DATA_vSetFillBufferState(FILL_BUFFER_STATE eState) {
  s_eFillBufferState = eState;
  s_nFillIndex = 0;
}

U32 T_NAV_DATA_u32FillBufferSegment(U8* pu8Segment, void*) { return u32Fill(nullptr, FILTER_ALL, pu8Segment); }
U32 T_NAV_DATA_u32FillNoGroupBufferSegment(U8* pu8Segment) { return u32Fill(nullptr, FILTER_NO_GROUP, pu8Segment); }
U32 T_NAV_DATA_u32FillSelectedBufferSegment(NAV_DATA_SPACE* pSpace, U8* pu8Segment) {
  return u32Fill(pSpace, FILTER_ALL, pu8Segment);
}

void T_NAV_DATA_vFillBufferAbort(void) {
  if (s_pu8FillBuffer == nullptr) return;
  H_MEMORY_vFree(s_pu8FillBuffer);
  s_pu8FillBuffer = nullptr;
  s_eFillBufferState = FBS_DONE;
  s_nFillBufferPosition = s_nFillBufferLength = 0;
  L_MUTEX_Unlock(RES_NAV_DATA);
}
