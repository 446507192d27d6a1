// The navigation-data stream: its producers and its consumer.
#include "source/navstore/t_nav_data_stream.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "source/lsvc/lsvc.h"
#include "source/navstore/t_nav_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_record_check.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_network.h"
#include "source/navstore/t_nav_wipe.h"
#include "source/platform/platform.h"
#include "source/core/ls_sync.h"

namespace {

// FILTER_ALL also streams group header and group body waypoints; FILTER_NO_GROUP leaves them out,
// and for the waypoints it does send it turns any icon above 30 into 0 and clears the hide flag.
enum FILTER { FILTER_ALL, FILTER_NO_GROUP };

// The producer state is shared by all three fill entry points, so only one outgoing stream can run
// at a time. Its phases run tracks, waypoints, routes, then FBS_DONE.
FILL_BUFFER_STATE s_eFillBufferState = FBS_DONE;
// Next slot to examine within the current phase; it is reset to 0 on every phase change.
S32 s_nFillIndex = 0;
// Holds one record, sized for the largest kind (a track file). It is non-null exactly while a
// stream holds RES_NAV_DATA, from init until abort.
U8* s_pu8FillBuffer = nullptr;
// Bytes of the current record already copied out, against its whole length; a record may be spread
// over several segments.
S32 s_nFillBufferPosition = 0;
S32 s_nFillBufferLength = 0;

// Version is always 3. Tracks get size 0, which s32RecordLength on the receiving side reads as a
// whole track file. The header is in host order until T_NAV_DATA_vHostToBigEndian converts the
// whole record.
void vPutHeader(U8 u8Type, U16 u16Size, U16 u16Index) {
  const NAV_DATA_STRUCTURE_HEADER h{u8Type, 3, u16Size, u16Index, 0};
  memcpy(s_pu8FillBuffer, &h, sizeof h);
}

// Builds the next record of the current phase into the record buffer;
// false when the phase has none left (the phase has then moved on).
bool bBuildNext(NAV_DATA_SPACE* pSpace, FILTER eFilter) {
  // When a phase has nothing left, the call moves the state on and returns false once. u32Fill
  // then simply loops into the next phase.
  switch (s_eFillBufferState) {
    case FBS_TRACKS:
      while (s_nFillIndex < (S32)NAV_TRACKS) {
        const S32 n = s_nFillIndex++;
        const TRACK_HEADER* h = T_NAV_pGetTrackHeader((U16)n);
        // Absent or empty track headers are skipped, and so is a track that cannot be loaded from
        // flash.
        if (h == nullptr || h->u16Count == 0) continue;
        TRACK* t = T_NAV_NVRAM_pLoadTrack(n);
        if (t == nullptr) continue;
        vPutHeader(NAV_DATA_TRACK, 0, (U16)n);
        memcpy(s_pu8FillBuffer + 8, t, sizeof(TRACK));
        // The track has already been copied into the record buffer, so t is not touched after the
        // release.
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
        // A null space means the live store; otherwise the selection or import data space is read.
        const WAYPOINT* w = pSpace != nullptr ? T_NAV_pGetWaypointEX(pSpace, n) : T_NAV_TWR_pGetWaypoint(n);
        if (w == nullptr) continue;
        const U8 st = w->u8Status();
        const bool bGroup = st == WP_STATUS_GROUP_HEADER || st == WP_STATUS_GROUP_BODY;
        // Only permanent and MOB slots, plus group slots under FILTER_ALL, go out. Free slots and
        // every other status are skipped.
        if (!(st == WP_STATUS_PERMANENT || st == WP_STATUS_MOB || (bGroup && eFilter == FILTER_ALL))) continue;
        vPutHeader(NAV_DATA_WAYPOINT, NAV_DATA_WAYPOINT_SIZE, n);
        // A copy is filtered, so the icon and hide changes never reach the store.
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
        // A route counts as empty only with no points and a zero date-time, the same test vCommit
        // uses on arrival.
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

// Fills one segment of NAV_DATA_SEGMENT bytes. A record with L bytes left and only k bytes of room
// puts k bytes now and the other L − k at the start of the next call. The return is below a full
// segment only for the last data, and 0 only when nothing was left; that call also frees the
// buffer and drops the lock.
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
    // Clearing the length before building means a phase change (false, nothing built) leaves
    // nothing to copy, and the loop just tries again.
    s_nFillBufferPosition = s_nFillBufferLength = 0;
    (void)bBuildNext(pSpace, eFilter);
  }
  // A partly filled last segment is returned as it is; the release happens on the following call,
  // which finds nothing.
  if (u32Filled > 0) return u32Filled;
  T_NAV_DATA_vFillBufferAbort();
  return 0;
}

}  // namespace

// The lock taken here is held across all fill calls until T_NAV_DATA_vFillBufferAbort. If a stream
// is already running, this second lock is given back so exactly one remains, and the stream
// restarts from the tracks.
void T_NAV_DATA_vFillBufferInit(void) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  if (s_pu8FillBuffer == nullptr) s_pu8FillBuffer = (U8*)H_MEMORY_pvMalloc(NAV_DATA_TRACK_FILE_SIZE);
  else L_MUTEX_Unlock(RES_NAV_DATA);  // a stream left running keeps its one lock
  s_eFillBufferState = FBS_TRACKS;
  s_nFillIndex = 0;
  s_nFillBufferPosition = s_nFillBufferLength = 0;
}

// Lets the caller skip phases, for example starting at FBS_WAYPOINTS so no tracks are sent.
void T_NAV_DATA_vSetFillBufferState(FILL_BUFFER_STATE eState) {
  s_eFillBufferState = eState;
  s_nFillIndex = 0;
}

U32 T_NAV_DATA_u32FillBufferSegment(U8* pu8Segment, void*) { return u32Fill(nullptr, FILTER_ALL, pu8Segment); }
U32 T_NAV_DATA_u32FillNoGroupBufferSegment(U8* pu8Segment) { return u32Fill(nullptr, FILTER_NO_GROUP, pu8Segment); }
U32 T_NAV_DATA_u32FillSelectedBufferSegment(NAV_DATA_SPACE* pSpace, U8* pu8Segment) {
  return u32Fill(pSpace, FILTER_ALL, pu8Segment);
}

// Acts only while the buffer exists, so a second call does not unlock the mutex a second time.
void T_NAV_DATA_vFillBufferAbort(void) {
  if (s_pu8FillBuffer == nullptr) return;
  H_MEMORY_vFree(s_pu8FillBuffer);
  s_pu8FillBuffer = nullptr;
  s_eFillBufferState = FBS_DONE;
  s_nFillBufferPosition = s_nFillBufferLength = 0;
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// ------------------------------------------------------------ consumer

namespace {

// Streamed tracks wait here, one file per track index, until the commit. The directory is removed
// at init and at release.
constexpr const char* STREAM_DIR = "/usr/tessix/stream";

// Gathers one record at a time, up to a track file's size.
U8* s_pu8SaveBuffer = nullptr;
S32 s_nSaveBufferPosition = 0;
S32 s_nSaveBufferExpecting = 0;  // bytes still missing; -1 a header of fewer than 4 bytes
bool s_bSaveEnded = false;       // an end header was met
bool s_bSaveRunning = false;
U32 s_u32SaveRecords = 0;
U32 s_u32SaveRefused = 0;  // records that could not be stored as they are
WAYPOINT* s_pSaveWaypoints = nullptr;  // 3000 slots gathered
ROUTE* s_pSaveRoutes = nullptr;        // 50 routes gathered
// Marks which track indexes have a temporary file to be read back in vCommit.
bool s_abSaveTrack[NAV_TRACKS];

// Index 7, for example, gives "/usr/tessix/stream/007.trk".
void vTrackPath(U16 u16Index, char* pcOut, size_t n) { snprintf(pcOut, n, "%s/%03u.trk", STREAM_DIR, (unsigned)u16Index); }

// The whole length of the record starting with these header bytes: 0 ends
// the stream (a zero size other than a current track's, a size too small
// for a header, or XMODEM's block padding).
S32 s32RecordLength(const U8* b) {
  // A stream taken over XMODEM arrives in whole blocks, the last one filled
  // up with the protocol's padding byte 26: no record kind starts so.
  if (b[0] == 26 && b[1] == 26 && b[2] == 26 && b[3] == 26) {
    log_me("NAV_DATA: block padding ends the stream");
    return 0;
  }
  // The size is big-endian in bytes 2 and 3: bytes 0x01 0x00 give 256. It counts the whole record,
  // header included.
  const U16 u16Size = (U16)(b[2] << 8 | b[3]);
  // Only a version-3 track header may carry size 0, matching what vPutHeader writes for tracks.
  if (u16Size == 0) return b[0] == NAV_DATA_TRACK && b[1] == 3 ? (S32)NAV_DATA_TRACK_FILE_SIZE : 0;
  if (u16Size < NAV_DATA_HEADER_SIZE) {
    log_me("NAV_DATA: stream header of size %u ends the stream", (unsigned)u16Size);
    return 0;
  }
  return u16Size;
}

// The size a record of this kind and version must have.
S32 s32ExpectedLength(U8 u8Type, U8 u8Version) {
  switch (u8Type) {
    case NAV_DATA_TRACK:
      return u8Version == 3 ? (S32)NAV_DATA_TRACK_FILE_SIZE
             : u8Version == 2 ? (S32)NAV_DATA_TRACK_V2_SIZE
                               : (S32)(NAV_DATA_HEADER_SIZE + sizeof(TRACK_V1));
    case NAV_DATA_WAYPOINT: return u8Version <= 3 ? NAV_DATA_WAYPOINT_SIZE : -1;
    case NAV_DATA_ROUTE:
      return u8Version == 3 ? NAV_DATA_ROUTE_SIZE
             : u8Version < 3 ? (S32)(NAV_DATA_HEADER_SIZE + sizeof(ROUTE_V1))
                             : -1;
    default: return -1;
  }
}

// One whole record in the gathering buffer: kept in the data space or, for
// a track, in its temporary file.
void vGather(S32 s32Length) {
  U8* b = s_pu8SaveBuffer;
  NAV_DATA_STRUCTURE_HEADER* h = (NAV_DATA_STRUCTURE_HEADER*)b;
  const U8 type = b[0], version = b[1];
  // A record with the wrong length is logged and dropped, and it counts neither as taken nor as
  // refused.
  if (s32ExpectedLength(type, version) != s32Length) {
    log_me("NAV_DATA: stream record of kind %u version %u and %d bytes dropped", (unsigned)type, (unsigned)version,
           (int)s32Length);
    return;
  }
  // Converts the header and body to host order in place, so h reads correctly from here on.
  T_NAV_DATA_vBigEndianToHost(h, b + NAV_DATA_HEADER_SIZE);
  const U16 index = h->u16Index;
  // A null reason from a fault check means the item is acceptable.
  auto bRefused = [&](const char* pcWhy) {
    if (pcWhy == nullptr) return false;
    ++s_u32SaveRefused;
    log_me("NAV_DATA: stream record of kind %u for %u refused: %s", (unsigned)h->u8Type, (unsigned)index, pcWhy);
    return true;
  };
  if (h->u8Type == 0) {
    ++s_u32SaveRefused;
    return;
  }
  // An index outside the tables falls to the last branch, where it is only logged.
  if (h->u8Type == NAV_DATA_WAYPOINT && index < NAV_WAYPOINTS) {
    WAYPOINT w;
    memset(&w, 0, sizeof w);
    (void)T_NAV_DATA_nConvertRecord(nullptr, &w, b);
    // A free-status waypoint is kept without any check.
    if (w.u8Status() != WP_STATUS_FREE && bRefused(NAV_pcWaypointSlotFault(&w, FALSE))) return;
    s_pSaveWaypoints[index] = w;
  } else if (h->u8Type == NAV_DATA_ROUTE && index < NAV_ROUTES) {
    ROUTE r;
    memset(&r, 0, sizeof r);
    (void)T_NAV_DATA_nConvertRecord(nullptr, &r, b);
    if (bRefused(NAV_pcRouteFault(&r))) return;
    s_pSaveRoutes[index] = r;
  } else if (h->u8Type == NAV_DATA_TRACK && index < NAV_TRACKS) {
    // Each track goes to its own file rather than staying in memory. If the allocation fails, the
    // record is dropped without being counted.
    TRACK* t = (TRACK*)H_MEMORY_pvMalloc(sizeof(TRACK));
    if (t == nullptr) return;
    memset(t, 0, sizeof *t);
    (void)T_NAV_DATA_nConvertRecord(nullptr, t, b);
    if (bRefused(NAV_pcTrackFault(t))) {
      H_MEMORY_vFree(t);
      return;
    }
    char acPath[64];
    vTrackPath(index, acPath, sizeof acPath);
    FILE* f = PLATFORM_pFileOpen(acPath, "wb");
    bool bOk = f != nullptr && fwrite(t, 1, sizeof *t, f) == sizeof *t;
    // A failed fclose also counts, since buffered writes can fail there.
    if (f != nullptr && fclose(f) != 0) bOk = false;
    H_MEMORY_vFree(t);
    if (!bOk) {
      log_me("NAV_DATA: streamed track %u not kept", (unsigned)index);
      return;
    }
    s_abSaveTrack[index] = true;
  } else {
    log_me("NAV_DATA: stream record of kind %u for %u ignored", (unsigned)h->u8Type, (unsigned)index);
    return;
  }
  // Only records actually kept are counted.
  ++s_u32SaveRecords;
}

// Once ended, T_NAV_DATA_vSaveBufferSegment ignores the rest of this segment and every later one.
void vEndGathering() {
  s_nSaveBufferExpecting = 0;
  s_nSaveBufferPosition = 0;
  s_bSaveEnded = true;
}

// Gives back everything init took, including its RES_NAV_DATA lock, and clears the multi-waypoint
// flag. The counters are left as they are.
void vReleaseConsumer() {
  for (void* p : {(void*)s_pu8SaveBuffer, (void*)s_pSaveWaypoints, (void*)s_pSaveRoutes})
    if (p != nullptr) H_MEMORY_vFree(p);
  s_pu8SaveBuffer = nullptr;
  s_pSaveWaypoints = nullptr;
  s_pSaveRoutes = nullptr;
  T_NAV_NVRAM_vRemoveDir(STREAM_DIR);
  s_bSaveRunning = false;
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// The store becomes what arrived: wiped, the records written to flash, and
// everything loaded again.
void vCommit() {
  // The wipe comes first. NAV_NVRAM_vInit then recreates the folders the stored items are written
  // to.
  NAV_STORE_vDeleteAllTracksWaypointsRoutes(TRUE);
  NAV_NVRAM_vInit();  // the folders the streamed items are written to
  // The wipe's fresh root gives way to the streamed tree (or to a new one
  // over a flat stream, built when the store is loaded).
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const U8 st = T_NAV_TWR_pGetWaypoint(s)->u8Status();
    if (st == WP_STATUS_GROUP_HEADER || st == WP_STATUS_GROUP_BODY || st == WP_STATUS_GROUP_TAKEN)
      T_NAV_vDeleteGpWpSlot(s);
  }
  // Waypoints keep the slot indexes they were streamed with. Routes follow, then tracks read back
  // from their files through one shared buffer.
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s)
    if (s_pSaveWaypoints[s].u8Status() != WP_STATUS_FREE) NAV_TWR_vStoreStreamedItem(NAV_DATA_WAYPOINT, s, &s_pSaveWaypoints[s]);
  for (U16 r = 0; r < NAV_ROUTES; ++r)
    if (s_pSaveRoutes[r].nCount() != 0 || s_pSaveRoutes[r].u32DateTime != 0)
      NAV_TWR_vStoreStreamedItem(NAV_DATA_ROUTE, r, &s_pSaveRoutes[r]);
  TRACK* t = (TRACK*)H_MEMORY_pvMalloc(sizeof(TRACK));
  for (U16 i = 0; i < NAV_TRACKS && t != nullptr; ++i) {
    if (!s_abSaveTrack[i]) continue;
    char acPath[64];
    vTrackPath(i, acPath, sizeof acPath);
    FILE* f = PLATFORM_pFileOpen(acPath, "rb");
    // A missing file or a short read skips that track.
    if (f == nullptr) continue;
    if (fread(t, 1, sizeof *t, f) == sizeof *t) NAV_TWR_vStoreStreamedItem(NAV_DATA_TRACK, i, t);
    (void)fclose(f);
  }
  if (t != nullptr) H_MEMORY_vFree(t);
  // Reloads tracks, waypoints and routes from what was just written.
  T_NAV_vInitTracksWaypointsRoutes();
}

}  // namespace

// The lock taken here is held until free or abort. Allocation failures are tolerated: later
// segments are then ignored, and free reports the stream as not clean.
void T_NAV_DATA_vSaveBufferInit(void) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  if (s_bSaveRunning) {
    // A stream left running is replaced; it keeps its one lock.
    L_MUTEX_Unlock(RES_NAV_DATA);
    for (void* p : {(void*)s_pu8SaveBuffer, (void*)s_pSaveWaypoints, (void*)s_pSaveRoutes})
      if (p != nullptr) H_MEMORY_vFree(p);
  }
  s_bSaveRunning = true;
  s_pu8SaveBuffer = (U8*)H_MEMORY_pvMalloc(NAV_DATA_TRACK_FILE_SIZE);
  s_pSaveWaypoints = (WAYPOINT*)H_MEMORY_pvMalloc(sizeof(WAYPOINT) * NAV_WAYPOINTS);
  s_pSaveRoutes = (ROUTE*)H_MEMORY_pvMalloc(sizeof(ROUTE) * NAV_ROUTES);
  if (s_pSaveWaypoints != nullptr) memset(s_pSaveWaypoints, 0, sizeof(WAYPOINT) * NAV_WAYPOINTS);
  if (s_pSaveRoutes != nullptr) memset(s_pSaveRoutes, 0, sizeof(ROUTE) * NAV_ROUTES);
  memset(s_abSaveTrack, 0, sizeof s_abSaveTrack);
  s_nSaveBufferExpecting = 0;
  s_nSaveBufferPosition = 0;
  s_bSaveEnded = false;
  s_u32SaveRecords = 0;
  s_u32SaveRefused = 0;
  T_NAV_NVRAM_vRemoveDir(STREAM_DIR);
  (void)PLATFORM_bMakeDirs(PLATFORM_sResolvePath(STREAM_DIR).c_str());
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
}

// u32Count only needs to be nonzero; each call walks a whole NAV_DATA_SEGMENT. Leftovers of a
// record or header are kept between calls in the gathering buffer.
void T_NAV_DATA_vSaveBufferSegment(U32 u32Count, const U8* pu8Segment) {
  if (u32Count == 0 || pu8Segment == nullptr || !s_bSaveRunning || s_bSaveEnded) return;
  if (s_pu8SaveBuffer == nullptr || s_pSaveWaypoints == nullptr || s_pSaveRoutes == nullptr) return;
  const S32 SEG = (S32)NAV_DATA_SEGMENT;
  S32 p = 0;
  while (p < SEG) {
    // Continues a record begun in an earlier segment, taking no more than it still needs.
    if (s_nSaveBufferExpecting > 0) {
      const S32 n = std::min(SEG - p, s_nSaveBufferExpecting);
      memcpy(s_pu8SaveBuffer + s_nSaveBufferPosition, pu8Segment + p, (size_t)n);
      s_nSaveBufferPosition += n, p += n, s_nSaveBufferExpecting -= n;
      if (s_nSaveBufferExpecting == 0) {
        vGather(s_nSaveBufferPosition);
        s_nSaveBufferPosition = 0;
      }
      continue;
    }
    // Completes the whole header, not just its first 4 bytes, before the length is read.
    if (s_nSaveBufferExpecting < 0) {
      // The rest of a header cut after fewer than 4 bytes.
      const S32 n = (S32)NAV_DATA_HEADER_SIZE - s_nSaveBufferPosition;
      memcpy(s_pu8SaveBuffer + s_nSaveBufferPosition, pu8Segment + p, (size_t)n);
      p += n;
      s_nSaveBufferPosition = (S32)NAV_DATA_HEADER_SIZE;
      const S32 T = s32RecordLength(s_pu8SaveBuffer);
      if (T == 0) {
        vEndGathering();
        return;
      }
      s_nSaveBufferExpecting = T - (S32)NAV_DATA_HEADER_SIZE;
      if (s_nSaveBufferExpecting == 0) {
        vGather(s_nSaveBufferPosition);
        s_nSaveBufferPosition = 0;
      }
      continue;
    }
    // The size field cannot be read from fewer than 4 bytes. With 3 bytes left, for example, they
    // are kept at position 3 and the next segment supplies the rest of the header.
    if (SEG - p < 4) {
      memcpy(s_pu8SaveBuffer, pu8Segment + p, (size_t)(SEG - p));
      s_nSaveBufferPosition = SEG - p;
      s_nSaveBufferExpecting = -1;
      return;
    }
    const S32 T = s32RecordLength(pu8Segment + p);
    if (T == 0) {
      vEndGathering();
      return;
    }
    // A record longer than the rest of the segment is copied as far as it fits, and the remainder
    // is expected next time.
    const S32 n = std::min(T, SEG - p);
    memcpy(s_pu8SaveBuffer, pu8Segment + p, (size_t)n);
    s_nSaveBufferPosition = n, p += n, s_nSaveBufferExpecting = T - n;
    if (s_nSaveBufferExpecting == 0) {
      vGather(s_nSaveBufferPosition);
      s_nSaveBufferPosition = 0;
    }
  }
}

// Returns TRUE only when the store was replaced. Clean means the buffers exist and the stream
// either met an end header or stopped on a record boundary. Both the empty case and the broken-off
// case keep the store.
BOOLEAN T_NAV_DATA_vSaveBufferFree(void) {
  if (!s_bSaveRunning) return FALSE;
  const bool bClean = s_pu8SaveBuffer != nullptr && s_pSaveWaypoints != nullptr && s_pSaveRoutes != nullptr &&
                      (s_bSaveEnded || (s_nSaveBufferExpecting == 0 && s_nSaveBufferPosition == 0));
  if (bClean && s_u32SaveRecords == 0) {
    // The store is replaced only by something: a stream of which nothing
    // could be taken leaves it as it was.
    log_me("NAV_DATA: nothing taken from the stream (%u records refused), the store is kept",
           (unsigned)s_u32SaveRefused);
    vReleaseConsumer();
    return FALSE;
  }
  if (bClean) {
    log_me("NAV_DATA: stream of %u records taken, %u refused", (unsigned)s_u32SaveRecords, (unsigned)s_u32SaveRefused);
    vCommit();
  } else {
    log_me("NAV_DATA: stream broke off inside a record, the store is kept");
  }
  vReleaseConsumer();
  return bClean ? TRUE : FALSE;
}

// Never commits: the gathered records and track files are discarded.
void T_NAV_DATA_vSaveBufferAbort(void) {
  if (!s_bSaveRunning) return;
  log_me("NAV_DATA: stream given up, the store is kept");
  vReleaseConsumer();
}

// Both counts survive the release and are reset only by the next init.
U32 NAV_DATA_u32SaveBufferRecords(void) { return s_u32SaveRecords; }
U32 NAV_DATA_u32SaveBufferRefused(void) { return s_u32SaveRefused; }
