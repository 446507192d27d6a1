// Screen tiles: the weather of one 128 x 128 piece of chart, sampled from
// the ring or a loop frame at 1/16 degree, its icons thinned, handed to the
// view task with an acknowledged response.
#include <math.h>
#include <stdlib.h>

#include <atomic>

#include "data/icons.h"
#include "source/base/cmd_id.h"
#include "source/lsvc/lsvc.h"
#include "source/navcalc/u_nav.h"
#include "source/weather/t_satwx_data.h"
#include "source/weather/t_satwx_data_ring.h"

namespace {

// Sample cells per degree. The view task sets it through the resolution check and the data task
// reads it, hence atomic. Zero means unset and falls back to SATWX_RESOLUTION.
std::atomic<U8> s_u8DataResolution{0};

// Overlay requests that came before the chart's scale: the last one of each
// data source (loop frames 0 to 2, the live ring), data task only.
MSG_SATWX_OVERLAY_DATA_REQUEST s_aHeldRequest[SATWX_LOOP_FRAMES + 1];
// One flag per held request. The last entry is the live ring, and any source from
// SATWX_LOOP_FRAMES up is held there. A newer request replaces the held one.
bool s_abHeld[SATWX_LOOP_FRAMES + 1] = {};

struct ICON_SIZE {
  U8 u8Height = 0, u8Width = 0;
};
// Zero until T_SATWX_DATA_vMeasureIcons runs. With a zero size, the thinning loops only visit the
// anchor pixel, which they skip, so nothing is thinned.
ICON_SIZE s_sWindIcon, s_sLightningIcon, s_sHailNowIcon, s_sHailIcon, s_sStormIcon;

ICON_SIZE Size(const ICON& icon) { return ICON_SIZE{(U8)icon.nHeight, (U8)icon.nWidth}; }

// Moves an east-west difference by one world width into -NV_MAX_X..NV_MAX_X. A tile across the
// date line then gets a small offset instead of nearly a whole world.
S32 WrapEast(S32 dx) {
  if (dx > NV_MAX_X) dx -= NV_WORLD_WIDTH;
  if (dx < -NV_MAX_X) dx += NV_WORLD_WIDTH;
  return dx;
}

// Negative gives 0 and above 127 gives 128, so an end may lie one past the last pixel: -5 gives 0,
// 127 gives 127, 200 gives 128.
int Clamp128(S32 v) { return v < 0 ? 0 : v > 127 ? 128 : (int)v; }

// Clears only the flag of the given type. Wind is cleared by setting its strength to 0.
void ClearFlag(DATA_DETAIL& d, SATWX_ICON_TYPE e) {
  switch (e) {
    case SWX_ICON_TYPE_LIGHTNING: d.bLightning = FALSE; break;
    case SWX_ICON_TYPE_WIND: d.u8Wind = 0; break;
    case SWX_ICON_TYPE_HAIL: d.bHail = FALSE; break;
    case SWX_ICON_TYPE_HAIL_NOW: d.bHailNow = FALSE; break;
    case SWX_ICON_TYPE_SHEAR: d.bShear = FALSE; break;
    case SWX_ICON_TYPE_SHEAR_NOW: d.bShearNow = FALSE; break;
    case SWX_ICON_TYPE_STORM: d.bStorm = FALSE; break;
  }
}

// Validity is read under the data mutex, which is released across the send and taken again to
// clear bUpdate. The const_cast is needed because the flag is cleared in place through the const
// source pointer.
void SendNewDataOfAreaOfInterest(const DATA_TILE* pSource) {
  for (int i = 0; i < SATWX_AREA_OF_INTEREST_TILES; ++i) {
    DATA_TILE* t = const_cast<DATA_TILE*>(&pSource[i]);
    (void)L_MUTEX_LockWait(RES_SATWX_DATA);
    const bool valid = t->u8Resolution != 0 && t->flags.bValid;
    (void)L_MUTEX_Unlock(RES_SATWX_DATA);
    if (!valid) continue;
    T_SATWX_DATA_vSendNewData(t);
    (void)L_MUTEX_LockWait(RES_SATWX_DATA);
    t->flags.bUpdate = 0;
    (void)L_MUTEX_Unlock(RES_SATWX_DATA);
  }
}

}  // namespace

// The hail sizes are also used for shear, and the hail-now sizes for shear-now, when icons are
// thinned.
void T_SATWX_DATA_vMeasureIcons(void) {
  s_sWindIcon = Size(SWXov_WindD_icon);
  s_sLightningIcon = Size(SWXov_Lightning_icon);
  s_sHailNowIcon = Size(SWXov_Storm5_icon);
  s_sHailIcon = Size(SWXov_Storm15_icon);
  s_sStormIcon = Size(SWXov_Storm20_icon);
}

// The corners are ignored. The fixed resolution is recorded for the sampling and returned.
U8 T_SATWX_DATA_u8CheckResolution(const POINT*, const POINT*) {
  s_u8DataResolution = SATWX_RESOLUTION;
  return SATWX_RESOLUTION;
}

void T_SATWX_DATA_vSetDataResolution(U8 u8Resolution) { s_u8DataResolution = u8Resolution; }

// Clears the type's flag in a box reaching u8IconWidth pixels right and u8IconHeight up and down,
// keeping the anchor. For width 3 and height 2 at (10,10), that is x 10..13 and y 8..12 without
// (10,10). Columns left of nX are untouched. The caller scans x upward, so the first icon keeps
// its place.
void T_SATWX_DATA_vPostProcessIcons(int nX, int nY, U8 u8IconHeight, U8 u8IconWidth, SATWX_ICON_TYPE eType) {
  SCREEN_TILE* s = T_SATWX_DATA_pScreenTile();
  for (int i = 0; i <= u8IconWidth; ++i) {
    const int x = nX + i;
    if (x > 127) continue;
    for (int j = 0; j <= u8IconHeight; ++j) {
      if (i == 0 && j == 0) continue;
      if (nY + j <= 127) ClearFlag(s->aDetail[x][nY + j], eType);
      if (nY - j >= 0) ClearFlag(s->aDetail[x][nY - j], eType);
    }
  }
}

void T_SATWX_DATA_vProcessOverlayTileData(POINT ptTileULMM, POINT ptTileLRMM, S32 s32PixelsPerMM, U8 u8TileIdx,
                                          SATWX_DATA_SELECTION eSelection, U8, U32 u32DataSource, U32 u32NewDataIdx) {
  // The limit below divides by the scale: a request without one is dropped.
  if (s32PixelsPerMM <= 0) {
    log_me("SATWX: screen tile asked at scale %d; ignored", (int)s32PixelsPerMM);
    return;
  }
  // The step is degrees per sample: a resolution of 16 gives 0.0625.
  const U8 r = s_u8DataResolution.load() != 0 ? s_u8DataResolution.load() : SATWX_RESOLUTION;
  const double step = 1.0 / r;
  POSITION ul{}, lr{};
  if (!NV_bUsable(nv_MeterToDegr(&ptTileULMM, &ul)) || !NV_bUsable(nv_MeterToDegr(&ptTileLRMM, &lr))) {
    log_me("SATWX: screen tile corners out of range; ignored");
    return;
  }
  // A zero-height or zero-width tile is widened by one step so at least one sample is taken. A
  // latitude of 40 for both corners makes the lower one 39.9375.
  if (ul.lat == lr.lat) lr.lat -= step;
  if (ul.lon == lr.lon) lr.lon += step;

  SCREEN_TILE* s = T_SATWX_DATA_pScreenTile();
  // The tile stays marked invalid until the response is sent, so an unsent tile reads as not
  // ready.
  T_SATWX_DATA_vClearScreenTile();
  s->header.ptULMM = ptTileULMM;
  s->header.ptLRMM = ptTileLRMM;
  s->header.s32PixelsPerMM = s32PixelsPerMM;
  s->header.bValid = FALSE;

  // Cap on corner offsets in mm before they are converted to pixels. At 1024 pixels per mm it is
  // (1024 + 1) * 128 = 131200.
  const S32 limit = ((1 << 20) / s32PixelsPerMM + 1) * 128;
  const DATA_TILE* slots = T_SATWX_DATA_pLoopFrame(u32DataSource);
  // All ring slots by default, or one slot for new data. Any other index returns with the tile
  // cleared and nothing sent.
  U32 first = 0, end = SATWX_RING_TILES;
  if (u32NewDataIdx < SATWX_RING_TILES) {
    first = u32NewDataIdx;
    end = u32NewDataIdx + 1;
  } else if (u32NewDataIdx != SATWX_ALL_SLOTS) {
    return;
  }
  const POINT centre{0, 127};
  bool found = false;
  U8 u8Resolution = SATWX_RESOLUTION;
  S32 minX = 128, minY = 128, maxX = -1, maxY = -1;
  // Whole steps from the north-west corner, so that no sum of steps drifts.
  for (int ci = 0; ul.lon + ci * step < lr.lon; ++ci) {
    const double lon = ul.lon + ci * step;
    for (int ri = 0; ul.lat - ri * step > lr.lat; ++ri) {
      const double lat = ul.lat - ri * step;
      const POSITION pos{lat, lon};
      (void)L_MUTEX_LockWait(RES_SATWX_DATA);
      const DATA_TILE* t = nullptr;
      // The first slot holding the position wins.
      for (U32 k = first; k < end && t == nullptr; ++k) {
        if (U_SATWX_bTileHoldsPosition(&slots[k], pos)) t = &slots[k];
      }
      if (t == nullptr) {
        (void)L_MUTEX_Unlock(RES_SATWX_DATA);
        continue;
      }
      found = true;
      u8Resolution = t->u8Resolution;
      int column = 0, row = 0;
      U_SATWX_vCellOfPosition(t, pos, &column, &row);
      const WEATHER_DATA cell = t->aData[column][row];

      POINT nw{}, se{};
      // The cell's far corner, one step south and east, gives the pixel extent of the sample.
      const POSITION sePos{lat - step, lon + step};
      (void)nv_DegrToMeter(&pos, &nw);
      (void)nv_DegrToMeter(&sePos, &se);
      POINT p0{WrapEast(nw.x - ptTileULMM.x), nw.y - ptTileULMM.y};
      U_NAV_vConvertMMToPixelNoRotation(&p0, &centre, s32PixelsPerMM);
      S32 ex = WrapEast(se.x - ptTileULMM.x);
      // The unsigned compare also turns a negative offset into the limit.
      if ((U32)ex > (U32)limit) ex = limit;
      const S32 ny = se.y - ptTileULMM.y;
      // The south offset is taken by magnitude, capped at the limit and negated before conversion.
      POINT p1{ex, -(abs(ny) < limit ? abs(ny) : limit)};
      U_NAV_vConvertMMToPixelNoRotation(&p1, &centre, s32PixelsPerMM);

      // Current data goes through the type helper. Forecast data takes its forecast bits.
      const U8 type = eSelection == SATWX_CURRENT_DATA
                          ? U_SATWX_u8CurrentType(cell.u16CurrentData)
                          : (U8)((cell.u16AdvisoryData & SATWX_ADV_FORECAST_MASK) >> SATWX_ADV_FORECAST_SHIFT);
      // Each sample adds one vote for its type to the pixels of x from p0.x to below p1.x and of y
      // above p1.y up to p0.y, clipped to the tile. A U8 count wraps past 255.
      for (S32 x = p0.x < 0 ? 0 : p0.x; x < p1.x && x <= 127; ++x) {
        for (S32 y = p1.y + 1 < 0 ? 0 : p1.y + 1; y <= p0.y && y <= 127; ++y) ++s->aDetail[x][y].au8Weather[type];
      }
      // Icon flags are set only on the pixel at the cell's centre, and only when that pixel is
      // inside the tile.
      const S32 cx = p0.x + (p1.x - p0.x) / 2, cy = p0.y - (p0.y - p1.y) / 2;
      if (cx >= 0 && cx <= 127 && cy >= 0 && cy <= 127) {
        DATA_DETAIL& d = s->aDetail[cx][cy];
        if (eSelection == SATWX_CURRENT_DATA) {
          if (cell.u16CurrentData & SATWX_CUR_LIGHTNING) d.bLightning = TRUE;
          if (cell.u16CurrentData & SATWX_CUR_HAIL_NOW) d.bHailNow = TRUE;
          if (cell.u16CurrentData & SATWX_CUR_HAIL) d.bHail = TRUE;
          if (cell.u16CurrentData & SATWX_CUR_SHEAR_NOW) d.bShearNow = TRUE;
          if (cell.u16CurrentData & SATWX_CUR_SHEAR) d.bShear = TRUE;
          const U8 wind = (U8)(cell.u16AdvisoryData & SATWX_ADV_WIND_MASK);
          // A pixel keeps the strongest wind of the cells centred on it.
          if (wind > d.u8Wind) d.u8Wind = wind;
        } else if (cell.u16AdvisoryData & SATWX_ADV_STORM) {
          d.bStorm = TRUE;
        }
      }
      // The bounding box covers every found cell, including parts outside the tile. The clamp is
      // applied only when the response is built.
      if (p0.x < minX) minX = p0.x;
      if (p1.y + 1 < minY) minY = p1.y + 1;
      if (p1.x > maxX) maxX = p1.x;
      if (p0.y + 1 > maxY) maxY = p0.y + 1;
      (void)L_MUTEX_Unlock(RES_SATWX_DATA);
    }
  }
  // With no cell found, no response is sent and the cleared tile stays invalid.
  if (!found) return;

  // Thinning runs after all samples, so each icon sees the final flags.
  for (int x = 0; x < SATWX_SCREEN_TILE_PIXELS; ++x) {
    for (int y = 0; y < SATWX_SCREEN_TILE_PIXELS; ++y) {
      const DATA_DETAIL& d = s->aDetail[x][y];
      if (d.bLightning)
        T_SATWX_DATA_vPostProcessIcons(x, y, s_sLightningIcon.u8Height, s_sLightningIcon.u8Width,
                                       SWX_ICON_TYPE_LIGHTNING);
      if (d.bHail) T_SATWX_DATA_vPostProcessIcons(x, y, s_sHailIcon.u8Height, s_sHailIcon.u8Width, SWX_ICON_TYPE_HAIL);
      if (d.bHailNow)
        T_SATWX_DATA_vPostProcessIcons(x, y, s_sHailNowIcon.u8Height, s_sHailNowIcon.u8Width,
                                       SWX_ICON_TYPE_HAIL_NOW);
      if (d.bShear)
        T_SATWX_DATA_vPostProcessIcons(x, y, s_sHailIcon.u8Height, s_sHailIcon.u8Width, SWX_ICON_TYPE_SHEAR);
      if (d.bShearNow)
        T_SATWX_DATA_vPostProcessIcons(x, y, s_sHailNowIcon.u8Height, s_sHailNowIcon.u8Width,
                                       SWX_ICON_TYPE_SHEAR_NOW);
      if (d.u8Wind != 0)
        T_SATWX_DATA_vPostProcessIcons(x, y, s_sWindIcon.u8Height, s_sWindIcon.u8Width, SWX_ICON_TYPE_WIND);
      if (d.bStorm)
        T_SATWX_DATA_vPostProcessIcons(x, y, s_sStormIcon.u8Height, s_sStormIcon.u8Width, SWX_ICON_TYPE_STORM);
    }
  }

  s->header.bValid = TRUE;
  auto* m = static_cast<MSG_SATWX_OVERLAY_TILE_RESPONSE*>(
      H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_OVERLAY_TILE_RESPONSE)));
  m->header.Cmd = CMD_ID_SATWX_OVERLAY_TILE_RESPONSE;
  m->u8TileIdx = u8TileIdx;
  m->u32DataSource = u32DataSource;
  m->eSelection = eSelection;
  m->u8Resolution = u8Resolution;
  m->ptNewDataStart = POINT{Clamp128(minX), Clamp128(minY)};
  m->ptNewDataEnd = POINT{Clamp128(maxX), Clamp128(maxY)};
  // The view task reads the screen tile until it acknowledges.
  (void)L_MBOX_SendWait(M_SATWX, m, P_NORMAL, SEMA_SATWX_1);
  // The message is freed as soon as the acknowledgement returns, so the view must not keep the
  // pointer.
  H_MEMORY_vFree(m);
}

void T_SATWX_DATA_vRequestWeatherDataOverlay(const MSG_SATWX_OVERLAY_DATA_REQUEST* pRequest) {
  // A request of zero tiles is neither held nor answered.
  if (pRequest->u8NumberOfTiles == 0) return;
  if (T_SATWX_DATA_s32PixelsPerMM() == 0) {
    // The view lays its tiles out as cross-hatch when it sends this, and may
    // not ask again when the chart's scale comes (it may equal the one the
    // view assumed): kept and answered then, or the tiles would wait for the
    // ring's next round.
    const U32 k = pRequest->u32DataSource < (U32)SATWX_LOOP_FRAMES ? pRequest->u32DataSource : (U32)SATWX_LOOP_FRAMES;
    s_aHeldRequest[k] = *pRequest;
    s_abHeld[k] = true;
    log_me("SATWX: overlay request of source %u held until the chart's scale is known", (unsigned)k);
    return;
  }
  const DATA_TILE* source = T_SATWX_DATA_pLoopFrame(pRequest->u32DataSource);
  // The area-of-interest tiles are sent before the screen tiles.
  SendNewDataOfAreaOfInterest(source);
  const int n = pRequest->u8NumberOfTiles < SATWX_OVERLAY_TILES ? pRequest->u8NumberOfTiles : SATWX_OVERLAY_TILES;
  for (int j = 0; j < n; ++j) {
    // The chart's scale only decides whether to hold the request. Each tile is drawn at the
    // request's own scale.
    T_SATWX_DATA_vProcessOverlayTileData(pRequest->ptULMM[j], pRequest->ptLRMM[j], pRequest->s32PixelsPerMM,
                                               pRequest->aTileIdx[j], pRequest->eSelection, pRequest->u8Resolution,
                                               pRequest->u32DataSource, SATWX_ALL_SLOTS);
  }
}

// Does nothing while the scale is still 0. Each flag is cleared before its request is replayed
// from a local copy.
void T_SATWX_DATA_vAnswerHeldRequests(void) {
  if (T_SATWX_DATA_s32PixelsPerMM() == 0) return;
  for (U32 k = 0; k <= (U32)SATWX_LOOP_FRAMES; ++k) {
    if (!s_abHeld[k]) continue;
    s_abHeld[k] = false;
    log_me("SATWX: held overlay request of source %u answered", (unsigned)k);
    const MSG_SATWX_OVERLAY_DATA_REQUEST request = s_aHeldRequest[k];
    T_SATWX_DATA_vRequestWeatherDataOverlay(&request);
  }
}

void T_SATWX_DATA_vDropHeldRequests(void) {
  // Only the flags are cleared. The stored requests are left as they are but are never replayed.
  for (bool& b : s_abHeld) b = false;
}

void T_SATWX_DATA_vRequestNewDataOverlay(const MSG_SATWX_OVERLAY_NEW_DATA_REQUEST* pRequest) {
  const int n = pRequest->u8NumberOfTiles < SATWX_OVERLAY_TILES ? pRequest->u8NumberOfTiles : SATWX_OVERLAY_TILES;
  // A new-data request always samples the live ring, one slot at a time. A slot outside the ring
  // is logged and dropped.
  if (pRequest->u32DataIdx >= SATWX_RING_TILES) {
    log_me("SATWX: new-data request for slot %u; ignored", (unsigned)pRequest->u32DataIdx);
    return;
  }
  for (int i = 0; i < n; ++i) {
    T_SATWX_DATA_vProcessOverlayTileData(pRequest->ptULMM[i], pRequest->ptLRMM[i], pRequest->s32PixelsPerMM,
                                               pRequest->au8TileIdx[i], pRequest->eSelection, pRequest->u8Resolution,
                                               SATWX_SOURCE_LIVE, pRequest->u32DataIdx);
  }
}
