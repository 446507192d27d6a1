// The tile ring around the boat: slot assignment when the boat moves, the
// one fetch at a time of a 2-degree tile in 64 part reads, and the choice of
// the next slot to fetch.
#include <math.h>
#include <string.h>

#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/weather/t_satwx_data.h"
#include "source/weather/t_satwx_data_ring.h"

namespace {

// The live ring: slot i holds the tile at offset s_sDataBlockOffsets[i] from the reference corner.
// Its contents are written under the RES_SATWX_DATA lock.
DATA_TILE s_aSatWxData[SATWX_RING_TILES];
// Snapshots of the whole live ring, one per loop frame, filled only by
// T_SATWX_DATA_vCaptureLoopPlaybackData.
DATA_TILE s_aSatWxLoopPlaybackData[SATWX_LOOP_FRAMES][SATWX_RING_TILES];
// The single fetch in hand: its target slot, request values, part counter and retry count. While
// busy is set, no other fetch may start.
READ_BLOCK_CONTROL s_sReadBlockControl;
// The number of the fetch in hand, carried in the private2 of its tile
// request and part reads: a reply of an earlier fetch (cut off when the
// unit was lost and found again) is not stored in this one's slot.
U32 s_u32FetchNumber = 0;

// The service area of the receiver's tiles.
constexpr int MIN_LAT = 0, MAX_LAT = 75, MIN_LON = -132, MAX_LON = -60;

void Lock() { (void)L_MUTEX_LockWait(RES_SATWX_DATA); }
void Unlock() { (void)L_MUTEX_Unlock(RES_SATWX_DATA); }

// A slot with resolution 0 lies outside the service area, so it is never due even if bUpdate is
// set.
bool Due(const DATA_TILE& t) { return t.flags.bUpdate && t.u8Resolution != 0; }

// Starts the first due slot from index `first` on, circularly over all 77.
void StartNextFrom(U32 first) {
  if (first >= SATWX_RING_TILES) first = 0;
  for (U32 n = 0; n < SATWX_RING_TILES; ++n) {
    // The modulo wraps the scan, so from first = 75 it visits slots 75, 76, 0, 1 and so on.
    DATA_TILE& t = s_aSatWxData[(first + n) % SATWX_RING_TILES];
    Lock();
    const bool due = Due(t);
    Unlock();
    // Only the first due slot is tried. If a fetch is already busy, the start fails and nothing
    // else is tried until the next call.
    if (due) {
      (void)T_SATWX_DATA_bStartReadDataBlock(&t);
      return;
    }
  }
}

void StartLowestDue() { StartNextFrom(0); }

// Reads part zero with its retry count reset, once the tile request has been answered.
void ReadPartZero(const MSG_SEND_2_ACCESSORY*, U32) { T_SATWX_DATA_vRequestTileData(1); }

}  // namespace

DATA_TILE* T_SATWX_DATA_pRing(void) { return s_aSatWxData; }
DATA_TILE* T_SATWX_DATA_pLoopFrame(U32 u32Frame) {
  // An out-of-range frame index falls back to the live ring instead of returning null.
  return u32Frame < SATWX_LOOP_FRAMES ? s_aSatWxLoopPlaybackData[u32Frame] : s_aSatWxData;
}
const READ_BLOCK_CONTROL* T_SATWX_DATA_pReadBlockControl(void) { return &s_sReadBlockControl; }

void T_SATWX_DATA_vResetRing(void) {
  Lock();
  memset(s_aSatWxData, 0, sizeof s_aSatWxData);
  // Setting bAbort makes a part reply still queued for the old contents abandon rather than store.
  for (DATA_TILE& t : s_aSatWxData) t.flags.bAbort = 1;
  s_sReadBlockControl = READ_BLOCK_CONTROL{};
  ++s_u32FetchNumber;
  Unlock();
}

void T_SATWX_DATA_vInitInfoBoxData(void) {
  S32 x = 0, y = 0;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y) || !H_DATABASE_bFetchS32(FCID("ILON"), &x)) return;
  const POINT boat{x, y};
  POSITION pos{};
  if (!NV_bUsable(nv_MeterToDegr(&boat, &pos))) {
    log_me("SATWX: boat position out of range; ring not assigned");
    return;
  }
  // trunc rounds toward zero. Boat at 42.3, -71.4 gives refLat trunc(43.3) = 43 and refLon
  // trunc(-72.4) = -72.
  const int refLat = (int)trunc(pos.lat + 1), refLon = (int)trunc(pos.lon - 1);
  bool changed = false;
  for (U32 i = 0; i < SATWX_RING_TILES; ++i) {
    DATA_TILE& t = s_aSatWxData[i];
    const int lat = refLat + s_sDataBlockOffsets[i].s8Lat, lon = refLon + s_sDataBlockOffsets[i].s8Lon;
    // A slot outside the service area keeps its position but gets resolution 0, which excludes it
    // from Due and from T_SATWX_DATA_vAgeRing.
    if (lon > MAX_LON || lon < MIN_LON || lat < MIN_LAT || lat > MAX_LAT) {
      Lock();
      t.flags.bUpdate = 0;
      t.flags.bValid = 0;
      t.flags.bAbort = 1;
      t.u16Index = (U16)i;
      t.posStart = POSITION{(double)lat, (double)lon};
      t.u8Resolution = 0;
      Unlock();
    } else if (t.posStart.lat != lat || t.posStart.lon != lon) {
      if (!changed) log_me("SATWX: ring assigned around (%d, %d)", refLat, refLon);
      changed = true;
      T_SATWX_DATA_vResetAreaOfInterest();
      Lock();
      t.flags.bUpdate = 1;
      t.flags.bAbort = 1;
      t.flags.bValid = 0;
      t.u16Index = (U16)i;
      t.posStart = POSITION{(double)lat, (double)lon};
      t.u8Resolution = SATWX_RESOLUTION;
      Unlock();
      (void)T_SATWX_DATA_bStartReadDataBlock(&t);
    }
  }
}

BOOLEAN T_SATWX_DATA_bStartReadDataBlock(DATA_TILE* pTile) {
  Lock();
  if (s_sReadBlockControl.busy) {
    Unlock();
    return FALSE;
  }
  READ_BLOCK_CONTROL& c = s_sReadBlockControl;
  c.psStorePointer = pTile;
  c.busy = TRUE;
  c.s16Lat = (S16)trunc(pTile->posStart.lat);
  c.s16Long = (S16)trunc(pTile->posStart.lon);
  c.u32Retries = 0;
  c.u16ReadSequence = 0;
  // Resolution 4, for instance, gives code 32 / 4 = 8. A resolution of 0 sends code 0 instead of
  // dividing by zero.
  c.u16ResolutionCode = (U16)(pTile->u8Resolution != 0 ? 32 / pTile->u8Resolution : 0);
  pTile->flags.bUpdate = 0;
  pTile->flags.bAbort = 0;
  // The fetch start time is what T_SATWX_DATA_vAgeRing compares against SATWX_REFRESH_MS.
  pTile->u32Timestamp = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  // A new number makes replies still outstanding from any earlier fetch mismatch in
  // T_SATWX_DATA_vHandleTileReply.
  ++s_u32FetchNumber;
  Unlock();
  log_me("SATWX: fetching slot %u (%d, %d)", (unsigned)pTile->u16Index, (int)c.s16Lat, (int)c.s16Long);
  T_SATWX_DATA_vRequestLoadWeatherDataBlock(0);
  return TRUE;
}

void T_SATWX_DATA_vRequestLoadWeatherDataBlock(U32) {
  // Longitude goes before latitude, and negative values are sent as their 16-bit two's complement.
  const U16 values[3] = {(U16)s_sReadBlockControl.s16Long, (U16)s_sReadBlockControl.s16Lat,
                         s_sReadBlockControl.u16ResolutionCode};
  T_SATWX_DATA_vWriteRegisters(SATWX_REG_TILE_REQUEST, values, 3, SATWX_TAG_TILE_REQUEST, s_u32FetchNumber);
}

void T_SATWX_DATA_vRequestTileData(U32 u32RestartRetries) {
  if (u32RestartRetries != 0) s_sReadBlockControl.u32Retries = 0;
  // Part s starts 32 registers after part s−1. Part 2, for example, reads from 8192 + 32 × 2 =
  // 8256.
  T_SATWX_DATA_vReadRegisters(
      (U16)(SATWX_REG_TILE_PART + SATWX_PART_REGISTERS * s_sReadBlockControl.u16ReadSequence),
      SATWX_PART_REGISTERS, SATWX_TAG_TILE_PART, s_u32FetchNumber);
}

void T_SATWX_DATA_vProcessBlockData(const MSG_SEND_2_ACCESSORY* pMsg, U32) {
  READ_BLOCK_CONTROL& c = s_sReadBlockControl;
  DATA_TILE* t = c.psStorePointer;
  const U32 s = c.u16ReadSequence;
  Lock();
  // bAbort was set by a reassignment or reset after this fetch began. The part is discarded and
  // the scan resumes at the same slot, which the reassignment marked due again.
  if (t->flags.bAbort) {
    c.busy = FALSE;
    Unlock();
    log_me("SATWX: fetch of slot %u abandoned", (unsigned)t->u16Index);
    StartNextFrom(t->u16Index);
    return;
  }
  // Each 32-register part carries 16 cells, with the current word first and the advisory word
  // second. Cell k = 16s + j fills row-major, so part 3, entry 5 is cell 53.
  for (U32 j = 0; j < 16; ++j) {
    const U32 k = 16 * s + j;
    WEATHER_DATA& cell = t->aData[k / SATWX_TILE_CELLS][k % SATWX_TILE_CELLS];
    cell.u16CurrentData = U_ACCESSORY_vExtractRegister(pMsg->pu8Receive, (int)(2 * j));
    cell.u16AdvisoryData = U_ACCESSORY_vExtractRegister(pMsg->pu8Receive, (int)(2 * j + 1));
  }
  // The no-data word in the first cell of part zero ends the fetch early. bUpdate stays set so the
  // slot is tried again later, and the scan moves on to the next slot.
  if (s == 0 && t->aData[0][0].u16CurrentData == SATWX_NO_DATA_WORD) {
    c.busy = FALSE;
    t->flags.bUpdate = 1;
    t->flags.bValid = 0;
    Unlock();
    log_me("SATWX: no data for slot %u", (unsigned)t->u16Index);
    StartNextFrom(t->u16Index + 1u);
    return;
  }
  c.u16ReadSequence = (U16)(s + 1);
  if (c.u16ReadSequence < SATWX_TILE_PARTS) {
    Unlock();
    // Each new part gets a fresh retry allowance.
    T_SATWX_DATA_vRequestTileData(1);
    return;
  }
  // The flags share their word with those written under the lock, and the
  // readers take it: the slot becomes valid with its last part, under it.
  t->flags.bValid = 1;
  Unlock();
  log_me("SATWX: slot %u fetched, %d parts", (unsigned)t->u16Index, SATWX_TILE_PARTS);
  // Only the first SATWX_AREA_OF_INTEREST_TILES slots take part in the area-of-interest pass.
  if (t->u16Index < SATWX_AREA_OF_INTEREST_TILES) T_SATWX_DATA_vAreaOfInterest(t->u16Index);
  T_SATWX_DATA_vSendNewData(t);
  Lock();
  t->flags.bUpdate = 0;
  Unlock();
  c.busy = FALSE;
  // Moving on from the next index spreads fetches around the ring instead of always restarting at
  // slot 0.
  StartNextFrom(t->u16Index + 1u);
}

void T_SATWX_DATA_vRequestTileFailure(U32) {
  log_me("SATWX: fetch of slot %u failed",
         (unsigned)(s_sReadBlockControl.psStorePointer != nullptr ? s_sReadBlockControl.psStorePointer->u16Index : 0));
  // After a failure the scan restarts at slot 0, so the failed slot is not retried ahead of
  // lower-numbered due slots.
  s_sReadBlockControl.busy = FALSE;
  StartLowestDue();
}

void T_SATWX_DATA_vHandleTileReply(MSG_SEND_2_ACCESSORY* pMsg) {
  // The reply is freed here only when dropped. Otherwise it is passed on to
  // T_SATWX_DATA_bHandleResponse.
  if (!s_sReadBlockControl.busy || pMsg->private2 != s_u32FetchNumber) {
    log_me("SATWX: reply of tag %u belongs to an ended fetch; dropped", (unsigned)pMsg->private1);
    U_ACCESSORY_vFreeReply(pMsg);
    return;
  }
  // The tile-request write is answered with ReadPartZero, and each part read with
  // T_SATWX_DATA_vProcessBlockData. Both share one retry counter and one failure handler.
  if (pMsg->private1 == SATWX_TAG_TILE_REQUEST) {
    (void)T_SATWX_DATA_bHandleResponse(pMsg, 0, T_SATWX_DATA_vRequestLoadWeatherDataBlock, 0,
                                       &s_sReadBlockControl.u32Retries, ReadPartZero, 0,
                                       T_SATWX_DATA_vRequestTileFailure, 0);
  } else {
    (void)T_SATWX_DATA_bHandleResponse(pMsg, SATWX_PART_REGISTERS, T_SATWX_DATA_vRequestTileData, 0,
                                       &s_sReadBlockControl.u32Retries, T_SATWX_DATA_vProcessBlockData, 0,
                                       T_SATWX_DATA_vRequestTileFailure, 0);
  }
}

void T_SATWX_DATA_vAgeRing(void) {
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  DATA_TILE* candidate = nullptr;
  Lock();
  for (DATA_TILE& t : s_aSatWxData) {
    if (t.u8Resolution == 0) continue;
    if (t.flags.bUpdate) {
      candidate = &t;
    } else if (now - t.u32Timestamp > SATWX_REFRESH_MS) {
      t.flags.bUpdate = 1;
      candidate = &t;
    }
  }
  Unlock();
  // The candidate is the last due slot in ring order. The start is refused if a fetch is busy.
  if (candidate != nullptr) (void)T_SATWX_DATA_bStartReadDataBlock(candidate);
}

void T_SATWX_DATA_vSendNewData(const DATA_TILE* pTile) {
  auto* m = static_cast<MSG_SATWX_OVERLAY_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_OVERLAY_NEW_DATA)));
  m->header.Cmd = CMD_ID_SATWX_OVERLAY_NEW_DATA;
  m->u8Resolution = pTile->u8Resolution;
  const int span = U_SATWX_nTileSpan(pTile);
  // The tile spans south and east of its corner. Corner (43, -72) with span 2 gives a lower right
  // of (41, -70).
  const POSITION nw = pTile->posStart, se{pTile->posStart.lat - span, pTile->posStart.lon + span};
  (void)nv_DegrToMeter(&nw, &m->ptULMM);
  (void)nv_DegrToMeter(&se, &m->ptLRMM);
  m->u32DataIdx = pTile->u16Index;
  // Once the send succeeds, the message is left to the mailbox's receiver. It is freed here only
  // on failure.
  if (L_MBOX_Send(M_SATWX, m, P_NORMAL, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void T_SATWX_DATA_vCaptureLoopPlaybackData(U32 u32DataCaptureIdx) {
  // An out-of-range frame index captures nothing.
  if (u32DataCaptureIdx >= SATWX_LOOP_FRAMES) return;
  Lock();
  memcpy(s_aSatWxLoopPlaybackData[u32DataCaptureIdx], s_aSatWxData, sizeof s_aSatWxData);
  Unlock();
}
