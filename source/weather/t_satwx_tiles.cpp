// The weather view's 48 overlay tiles: the border area around the view
// centre, the requests for their data, and the data task's answers turned
// into a weather byte and an icon byte per pixel.
#include <string.h>

#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/nav_upcalls.h"
#include "source/weather/t_satwx_data.h"
#include "source/weather/t_satwx_local.h"

namespace satwx {

// Guards the live tiles, the loop frames, the borders and the playback counters. It is recursive
// because T_SATWX_bInitWeatherData holds it while calling T_SATWX_bSetMapBorders and
// T_SATWX_vUpdateAllPixelTiles, which lock it again.
std::recursive_mutex s_mtxOverlay;
// The live tiles, COLUMNS x ROWS: tile n covers column n / ROWS and row n % ROWS, so tile 13 is
// column 2, row 1.
SATWX_OVERLAY_TILE s_aSatWxOverlayTiles[SATWX_OVERLAY_TILES];
// Kept unwrapped, with upper above lower; users wrap x and clamp y when they need map coordinates.
S32 s_s32WeatherMapLeftBorder = 0, s_s32WeatherMapUpperBorder = 0, s_s32WeatherMapRightBorder = 0,
    s_s32WeatherMapLowerBorder = 0;
// Until set, T_SATWX_bSetMapBorders always lays out fresh borders.
bool s_bWeatherMapBordersInited = false;
// Read without the lock by the loop redraw and the new-data handler, hence atomic.
std::atomic<S32> s_s32WeatherChartPixelsPerMM{0};
// The scale a zoom waits for; the first tile answer at this scale removes the Retrieving Data
// message and resets it to 0.
std::atomic<S32> s_s32ZoomPixelsPerMM{0};
std::atomic<bool> s_bDisplayCurrentData{true};
std::atomic<U32> s_nDetailLevel{0};
std::atomic<bool> s_bWeatherLoopPlayback{false};
// Cleared by every change to tiles or playback so the next draw rebuilds the picture.
std::atomic<bool> s_bSavedBitmapValid{false};
std::atomic<bool> s_bDisplayRetrieveDataMsg{false};
std::atomic<bool> s_bInfoScreenShown{false};
std::atomic<bool> s_bPOS_mode{false};

// Sources below SATWX_LOOP_FRAMES pick a loop frame; any other value, such as the 3 used here,
// picks the live tiles.
SATWX_OVERLAY_TILE* pTiles(U32 u32Source) {
  return u32Source < SATWX_LOOP_FRAMES ? s_aLoopPlaybackImage[u32Source] : s_aSatWxOverlayTiles;
}

SATWX_DATA_SELECTION eSelection(void) {
  return s_bDisplayCurrentData.load() ? SATWX_CURRENT_DATA : SATWX_FORECAST_DATA;
}

// On a successful send the mailbox owns pMsg; on failure it is freed here, so callers never touch
// it afterwards.
void vSendToData(void* pMsg) {
  if (L_MBOX_Send(M_SATWX_DATA, pMsg, 3, 0) != lsSUCCESS) H_MEMORY_vFree(pMsg);
}

}  // namespace satwx

using namespace satwx;

namespace {

// x beyond plus or minus MERCATOR_HALF_X is brought back by MERCATOR_X; y is held within plus or
// minus MERCATOR_MAX_Y.
constexpr S32 MERCATOR_HALF_X = 20038300;
constexpr S32 MERCATOR_X = 40076600;
constexpr S32 MERCATOR_MAX_Y = 15433198;
// T_SATWX_s32MMPerPixel divides this by the scale, so any scale above it gives no overlay.
constexpr S32 ONE_METRE_A_PIXEL = 1 << 20;
// Eight columns by six rows of 128-pixel tiles make the 1024 x 768 pixel area that the borders
// span.
constexpr int COLUMNS = 8;
constexpr int ROWS = 6;

// Hands the wrapped and clamped border corners to the data side's resolution check; its result is
// not used.
void vPassArea(void) {
  const POINT ul{T_SATWX_s32WrapX(s_s32WeatherMapLeftBorder), T_SATWX_s32ClampY(s_s32WeatherMapUpperBorder)};
  const POINT lr{T_SATWX_s32WrapX(s_s32WeatherMapRightBorder), T_SATWX_s32ClampY(s_s32WeatherMapLowerBorder)};
  (void)T_SATWX_DATA_u8CheckResolution(&ul, &lr);
}

// Smallest whole number of tiles covering the distance d (d > 0).
S32 s32Tiles(S64 d, S64 t) { return (S32)((d + t - 1) / t); }

}  // namespace

// A single correction, so x must lie within one MERCATOR_X of the range.
S32 T_SATWX_s32WrapX(S32 x) {
  if (x > MERCATOR_HALF_X) return x - MERCATOR_X;
  if (x < -MERCATOR_HALF_X) return x + MERCATOR_X;
  return x;
}

S32 T_SATWX_s32ClampY(S32 y) {
  if (y > MERCATOR_MAX_Y) return MERCATOR_MAX_Y;
  if (y < -MERCATOR_MAX_Y) return -MERCATOR_MAX_Y;
  return y;
}

// Returns 0 for a scale that is not positive or is above ONE_METRE_A_PIXEL, which callers take as
// no overlay; a scale of 4096 gives 1048576 / 4096 = 256.
S32 T_SATWX_s32MMPerPixel(S32 s32PixelsPerMM) {
  if (s32PixelsPerMM <= 0 || s32PixelsPerMM > ONE_METRE_A_PIXEL) return 0;
  return ONE_METRE_A_PIXEL / s32PixelsPerMM;
}

S32 T_SATWX_s32WeatherChartPixelsPerMM(void) { return s_s32WeatherChartPixelsPerMM.load(); }

void T_SATWX_vCopyCrossHatch(SATWX_OVERLAY_TILE* pTile) {
  memset(pTile->aWeather, 0, sizeof pTile->aWeather);
  memset(pTile->aIcons, 0, sizeof pTile->aIcons);
  for (int x = 0; x < SATWX_OVERLAY_TILE_PIXELS; ++x) {
    for (int y = 0; y < SATWX_OVERLAY_TILE_PIXELS; ++y) {
      if (((x ^ y) & 7) == 0) pTile->aWeather[x][y] = SATWX_TYPE_NO_DATA;
    }
  }
}

// Returns FALSE without change for a non-positive scale. A first call or bInitBorders lays out
// 1024 x 768 pixels round the centre; otherwise the borders shift by whole tiles until a screen
// s32Width pixels wide and 600 high fits inside. Returns TRUE when the borders were laid out or
// moved.
BOOLEAN T_SATWX_bSetMapBorders(POINT ptCenterMM, S32 s32Width, S32 s32MMPerPixel, BOOLEAN bInitBorders) {
  if (s32MMPerPixel <= 0) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
  const S64 m = s32MMPerPixel;
  // One tile's width in map units.
  const S64 t = 128 * m;
  if (bInitBorders || !s_bWeatherMapBordersInited) {
    s_s32WeatherMapUpperBorder = (S32)(ptCenterMM.y + 384 * m);
    s_s32WeatherMapLeftBorder = (S32)(ptCenterMM.x - 512 * m);
    s_s32WeatherMapRightBorder = (S32)(s_s32WeatherMapLeftBorder + 1024 * m);
    s_s32WeatherMapLowerBorder = (S32)(s_s32WeatherMapUpperBorder - 768 * m);
    s_bWeatherMapBordersInited = true;
    return TRUE;
  }
  bool bAcross = false;
  const S64 screenLeft = ptCenterMM.x - (s32Width * m) / 2;
  if (screenLeft < s_s32WeatherMapLeftBorder) {
    // With 1000 per pixel a tile is 128000; a screen edge 300000 past the border needs 3 tiles, a
    // shift of 384000.
    const S64 shift = s32Tiles(s_s32WeatherMapLeftBorder - screenLeft, t) * t;
    s_s32WeatherMapLeftBorder = (S32)(s_s32WeatherMapLeftBorder - shift);
    s_s32WeatherMapRightBorder = (S32)(s_s32WeatherMapRightBorder - shift);
    bAcross = true;
  } else {
    const S64 screenRight = screenLeft + s32Width * m;
    if (screenRight > s_s32WeatherMapRightBorder) {
      const S64 shift = s32Tiles(screenRight - s_s32WeatherMapRightBorder, t) * t;
      s_s32WeatherMapLeftBorder = (S32)(s_s32WeatherMapLeftBorder + shift);
      s_s32WeatherMapRightBorder = (S32)(s_s32WeatherMapRightBorder + shift);
      bAcross = true;
    }
  }
  // The screen is taken as 600 pixels high about the centre.
  const S64 screenTop = ptCenterMM.y + 300 * m;
  if (screenTop > s_s32WeatherMapUpperBorder) {
    const S64 shift = s32Tiles(screenTop - s_s32WeatherMapUpperBorder, t) * t;
    s_s32WeatherMapUpperBorder = (S32)(s_s32WeatherMapUpperBorder + shift);
    s_s32WeatherMapLowerBorder = (S32)(s_s32WeatherMapLowerBorder + shift);
    // A vertical move returns at once: because 600 is less than the 768 the borders span, top and
    // bottom cannot both be outside, and any horizontal shift above is already stored.
    return TRUE;
  }
  const S64 screenBottom = screenTop - 600 * m;
  if (screenBottom < s_s32WeatherMapLowerBorder) {
    const S64 shift = s32Tiles(s_s32WeatherMapLowerBorder - screenBottom, t) * t;
    s_s32WeatherMapUpperBorder = (S32)(s_s32WeatherMapUpperBorder - shift);
    s_s32WeatherMapLowerBorder = (S32)(s_s32WeatherMapLowerBorder - shift);
    return TRUE;
  }
  return bAcross ? TRUE : FALSE;
}

// Gives the raw, unwrapped borders.
void T_SATWX_vReadBorders(S32* ps32Left, S32* ps32Upper, S32* ps32Right, S32* ps32Lower) {
  std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
  *ps32Left = s_s32WeatherMapLeftBorder;
  *ps32Upper = s_s32WeatherMapUpperBorder;
  *ps32Right = s_s32WeatherMapRightBorder;
  *ps32Lower = s_s32WeatherMapLowerBorder;
}

// The index is taken modulo SATWX_OVERLAY_TILES, so any value reads some tile.
void T_SATWX_vReadTile(U32 u32Source, U8 u8TileIdx, SATWX_OVERLAY_TILE* pTile) {
  std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
  *pTile = pTiles(u32Source)[u8TileIdx % SATWX_OVERLAY_TILES];
}

// Fails on a zoom below 8 or without a boat position. A valid IWPM scale is used as is; otherwise
// the scale is 2 to the power 32 - zoom and is stored as the chart scale: zoom 20 gives 4096,
// while zoom 8 gives 2^24, above ONE_METRE_A_PIXEL, so no overlay.
BOOLEAN T_SATWX_bInitWeatherData(void) {
  S32 zoom = 0;
  if (!H_DATABASE_bFetchS32(FCID("SNCW"), &zoom) || zoom < 8) return FALSE;
  POINT boat{};
  if (!H_DATABASE_bFetchS32(FCID("ILON"), &boat.x) || !H_DATABASE_bFetchS32(FCID("ILAT"), &boat.y)) return FALSE;
  S32 scale = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("IWPM"), &scale, &bValid) || !bValid) {
    const int shift = 32 - zoom;
    scale = shift >= 32 || shift < 0 ? 0 : (S32)(1ull << shift);
    s_s32WeatherChartPixelsPerMM = scale;
  }
  POINT centre = boat;
  BOOLEAN bActive = FALSE;
  POINT cursor{};
  // The centre moves to the cursor only when the view check passes, ICAC is set and both cursor
  // coordinates are read.
  if (T_NAV_WEATHER_bIsMyWeatherCursorView((LAYER_ID)-3, (SPLIT_WINDOW_TYPE)-3) &&
      H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive) && bActive && H_DATABASE_bFetchS32(FCID("ICLN"), &cursor.x) &&
      H_DATABASE_bFetchS32(FCID("ICLT"), &cursor.y)) {
    centre = cursor;
  }
  S32 offY = 0, offX = 0;
  // The offsets apply only when both are read and at least one is non-zero; each sum is taken in
  // 64 bits before wrapping or clamping.
  if (H_DATABASE_bFetchS32(FCID("SCOT"), &offY) && H_DATABASE_bFetchS32(FCID("SCON"), &offX) &&
      (offY != 0 || offX != 0)) {
    centre.x = T_SATWX_s32WrapX((S32)((S64)centre.x + offX));
    centre.y = T_SATWX_s32ClampY((S32)((S64)centre.y + offY));
  }
  const S32 mmPerPixel = T_SATWX_s32MMPerPixel(scale);
  if (mmPerPixel == 0) {
    // No overlay at a scale finer than a metre a pixel: the chart alone.
    log_me("SATWX: no weather overlay at scale %d", (int)scale);
    s_bSavedBitmapValid = false;
    return FALSE;
  }
  // The borders and the tile requests are made under one hold of the lock, with the borders laid
  // out afresh for an 800-pixel screen.
  std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
  (void)T_SATWX_bSetMapBorders(centre, 800, mmPerPixel, TRUE);
  // Source 3 selects the live tiles.
  T_SATWX_vUpdateAllPixelTiles(3, scale);
  return TRUE;
}

// Lays all 48 tiles of the source out afresh from the left and upper borders, sets each to the
// cross hatch and sends one request for all of them. Tile n = c * ROWS + r spans west from left +
// c * t, one tile eastward, and south from upper - r * t by one tile.
void T_SATWX_vUpdateAllPixelTiles(U32 u32DataSourceIdx, S32 s32PixelsPerMM) {
  const S32 mmPerPixel = T_SATWX_s32MMPerPixel(s32PixelsPerMM);
  if (mmPerPixel == 0) return;
  const S64 t = 128 * (S64)mmPerPixel;
  std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
  SATWX_OVERLAY_TILE* tiles = pTiles(u32DataSourceIdx);
  s_bSavedBitmapValid = false;
  vPassArea();
  auto* req = static_cast<MSG_SATWX_OVERLAY_DATA_REQUEST*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_OVERLAY_DATA_REQUEST)));
  req->header.Cmd = CMD_ID_SATWX_OVERLAY_DATA_REQUEST;
  const S32 left = T_SATWX_s32WrapX(s_s32WeatherMapLeftBorder);
  const S32 upper = T_SATWX_s32ClampY(s_s32WeatherMapUpperBorder);
  for (int c = 0; c < COLUMNS; ++c) {
    for (int r = 0; r < ROWS; ++r) {
      const int n = c * ROWS + r;
      SATWX_OVERLAY_TILE& tile = tiles[n];
      const S32 west = T_SATWX_s32WrapX((S32)(left + c * t));
      const S32 east = T_SATWX_s32WrapX((S32)(left + c * t + t));
      const S32 north = T_SATWX_s32ClampY((S32)(upper - r * t));
      const S32 south = T_SATWX_s32ClampY((S32)(north - t));
      // The tile shows the hatch until its answer arrives.
      memset(&tile, 0, sizeof tile);
      tile.Header.ptULMM = {west, north};
      tile.Header.ptLRMM = {east, south};
      tile.Header.s32PixelsPerMM = s32PixelsPerMM;
      T_SATWX_vCopyCrossHatch(&tile);
      tile.Header.bValid = TRUE;
      req->ptULMM[n] = tile.Header.ptULMM;
      req->ptLRMM[n] = tile.Header.ptLRMM;
      req->aTileIdx[n] = (U8)n;
    }
  }
  req->u8NumberOfTiles = SATWX_OVERLAY_TILES;
  req->u32DataSource = u32DataSourceIdx;
  req->s32PixelsPerMM = s32PixelsPerMM;
  req->eSelection = eSelection();
  vSendToData(req);
}

// Moves a live tile that has left the border area to the other side of it and asks for its data.
// The move is by the border span, so with 1000 per pixel a tile whose west edge is 128000 left of
// the left border lands 128000 left of the right border, in the last column. A tile still inside
// sends nothing.
void T_SATWX_vUpdateTileData(U8 u8TileIdx, S32 s32MMPerPixel, S32 s32PixelsPerMM) {
  if (s32MMPerPixel <= 0 || u8TileIdx >= SATWX_OVERLAY_TILES) return;
  std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
  SATWX_OVERLAY_TILE& tile = s_aSatWxOverlayTiles[u8TileIdx];
  SATWX_DATA_HEADER& h = tile.Header;
  const S64 t = 128 * (S64)s32MMPerPixel;
  bool bMoved = false;
  S64 west = h.ptULMM.x, north = h.ptULMM.y;
  S64 east = h.ptLRMM.x, south = h.ptLRMM.y;
  if (west < s_s32WeatherMapLeftBorder) {
    west += (S64)s_s32WeatherMapRightBorder - s_s32WeatherMapLeftBorder;
    east = west + t;
    bMoved = true;
  } else if (west > s_s32WeatherMapRightBorder) {
    west += (S64)s_s32WeatherMapLeftBorder - s_s32WeatherMapRightBorder;
    east = west + t;
    bMoved = true;
  }
  if (north > s_s32WeatherMapUpperBorder) {
    north += (S64)s_s32WeatherMapLowerBorder - s_s32WeatherMapUpperBorder;
    south = north - t;
    bMoved = true;
  } else if (north < s_s32WeatherMapLowerBorder) {
    north += (S64)s_s32WeatherMapUpperBorder - s_s32WeatherMapLowerBorder;
    south = north - t;
    bMoved = true;
  }
  if (!bMoved) return;
  h.ptULMM = {T_SATWX_s32WrapX((S32)west), T_SATWX_s32ClampY((S32)north)};
  h.ptLRMM = {T_SATWX_s32WrapX((S32)east), T_SATWX_s32ClampY((S32)south)};
  h.bValid = FALSE;
  T_SATWX_vCopyCrossHatch(&tile);
  h.s32PixelsPerMM = s32PixelsPerMM;
  h.bValid = TRUE;
  s_bSavedBitmapValid = false;
  auto* req = static_cast<MSG_SATWX_OVERLAY_DATA_REQUEST*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_OVERLAY_DATA_REQUEST)));
  req->header.Cmd = CMD_ID_SATWX_OVERLAY_DATA_REQUEST;
  req->u8NumberOfTiles = 1;
  req->ptULMM[0] = h.ptULMM;
  req->ptLRMM[0] = h.ptLRMM;
  req->aTileIdx[0] = u8TileIdx;
  // Always the live tiles.
  req->u32DataSource = 3;
  req->s32PixelsPerMM = s32PixelsPerMM;
  req->eSelection = eSelection();
  vSendToData(req);
}

// Asks again for every live tile that overlaps the new data's area; nothing is sent at a scale
// with no overlay or when no tile overlaps.
void T_SATWX_vHandleOverlayNewData(const MSG_SATWX_OVERLAY_NEW_DATA* pMessage) {
  if (T_SATWX_s32MMPerPixel(s_s32WeatherChartPixelsPerMM.load()) == 0) return;
  auto* req = static_cast<MSG_SATWX_OVERLAY_NEW_DATA_REQUEST*>(
      H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_OVERLAY_NEW_DATA_REQUEST)));
  req->header.Cmd = CMD_ID_SATWX_OVERLAY_NEW_DATA_REQUEST;
  req->u32DataIdx = pMessage->u32DataIdx;
  req->u8Resolution = pMessage->u8Resolution;
  req->s32PixelsPerMM = s_s32WeatherChartPixelsPerMM.load();
  req->eSelection = eSelection();
  {
    std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
    for (int n = 0; n < SATWX_OVERLAY_TILES; ++n) {
      const SATWX_DATA_HEADER& h = s_aSatWxOverlayTiles[n].Header;
      // Edges that touch count as overlap; y grows northwards, so the upper-left y is the larger.
      if (pMessage->ptULMM.x <= h.ptLRMM.x && h.ptLRMM.y <= pMessage->ptULMM.y && h.ptULMM.x <= pMessage->ptLRMM.x &&
          pMessage->ptLRMM.y <= h.ptULMM.y) {
        // The count starts at 0 from the zeroed allocation.
        const U8 k = req->u8NumberOfTiles++;
        req->ptULMM[k] = h.ptULMM;
        req->ptLRMM[k] = h.ptLRMM;
        req->au8TileIdx[k] = (U8)n;
      }
    }
  }
  if (req->u8NumberOfTiles == 0) {
    H_MEMORY_vFree(req);
    return;
  }
  vSendToData(req);
}

// Picks the type with the most counts at the pixel; a tie goes to the higher severity, then to the
// lower type, and no counts gives 0. Types 2 and 4 with 5 counts each and severities 2 and 4 give
// 4.
U8 T_SATWX_u8GetPixelWeather(S32 x, S32 y, SATWX_DATA_SELECTION eSel) {
  U8 counts[SATWX_CURRENT_TYPES] = {};
  T_SATWX_DATA_vGetPixelWeatherArray(x, y, counts, eSel);
  const int types = eSel == SATWX_CURRENT_DATA ? SATWX_CURRENT_TYPES : SATWX_FORECAST_TYPES;
  int winner = -1;
  U8 winnerSeverity = 0;
  for (int type = 0; type < types; ++type) {
    if (counts[type] == 0) continue;
    const U8 severity = U_SATWX_u8GetWeatherSeverity((U8)type, eSel);
    if (winner < 0 || counts[type] > counts[winner] || (counts[type] == counts[winner] && severity > winnerSeverity)) {
      winner = type;
      winnerSeverity = severity;
    }
  }
  return winner < 0 ? 0 : (U8)winner;
}

// Drops a tile index out of range, and an answer whose tile no longer matches the data side's tile
// header.
void T_SATWX_vHandleOverlayResponse(const MSG_SATWX_OVERLAY_TILE_RESPONSE* pMessage) {
  if (pMessage->u8TileIdx >= SATWX_OVERLAY_TILES) {
    log_me("SATWX: answer for tile %u disposed of (only 0-47 exist)", (unsigned)pMessage->u8TileIdx);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
  SATWX_OVERLAY_TILE& tile = pTiles(pMessage->u32DataSource)[pMessage->u8TileIdx];
  SATWX_DATA_HEADER screen{};
  T_SATWX_DATA_vReadOverlayTileHeader(&screen);
  if (screen.ptULMM.x != tile.Header.ptULMM.x || screen.ptULMM.y != tile.Header.ptULMM.y ||
      screen.ptLRMM.x != tile.Header.ptLRMM.x || screen.ptLRMM.y != tile.Header.ptLRMM.y) {
    return;  // the tile has moved on since it was asked for
  }
  // A tile not yet valid gets the hatch before the new pixels go in.
  if (!tile.Header.bValid) T_SATWX_vCopyCrossHatch(&tile);
  // Pixel bounds are held to 0..SATWX_OVERLAY_TILE_PIXELS, the end being exclusive.
  auto clampPixel = [](S32 v) { return v < 0 ? 0 : v > SATWX_OVERLAY_TILE_PIXELS ? SATWX_OVERLAY_TILE_PIXELS : v; };
  const S32 x0 = clampPixel(pMessage->ptNewDataStart.x), x1 = clampPixel(pMessage->ptNewDataEnd.x);
  const S32 y0 = clampPixel(pMessage->ptNewDataStart.y), y1 = clampPixel(pMessage->ptNewDataEnd.y);
  if (pMessage->eSelection == SATWX_CURRENT_DATA) {
    for (S32 x = x0; x < x1; ++x) {
      for (S32 y = y0; y < y1; ++y) {
        const U8 w = T_SATWX_u8GetPixelWeather(x, y, SATWX_CURRENT_DATA);
        // No data leaves the earlier pixel, hatch or weather, in place.
        if (w != SATWX_TYPE_NO_DATA) tile.aWeather[x][y] = w;
        U8 icon = 0;
        // Icon bits: 0 lightning, 1 hail, 2 shear, 3 hail now, 4 shear now, and bits 5 to 7 the
        // wind level.
        if (T_SATWX_DATA_bGetPixelLightning(x, y)) icon |= 1u << 0;
        if (T_SATWX_DATA_bGetPixelHailNow(x, y)) icon |= 1u << 3;
        if (T_SATWX_DATA_bGetPixelHail(x, y)) icon |= 1u << 1;
        if (T_SATWX_DATA_bGetPixelShearNow(x, y)) icon |= 1u << 4;
        if (T_SATWX_DATA_bGetPixelShear(x, y)) icon |= 1u << 2;
        const U8 wind = T_SATWX_DATA_u8GetPixelWind(x, y);
        if (wind != 0) icon |= (U8)(wind << 5);
        tile.aIcons[x][y] = icon;
      }
    }
  } else if (pMessage->eSelection == SATWX_FORECAST_DATA) {
    for (S32 x = x0; x < x1; ++x) {
      for (S32 y = y0; y < y1; ++y) {
        // Forecast pixels are always overwritten, and storm is the only icon bit set.
        tile.aIcons[x][y] = 0;
        tile.aWeather[x][y] = T_SATWX_u8GetPixelWeather(x, y, SATWX_FORECAST_DATA);
        if (T_SATWX_DATA_bGetPixelStorm(x, y)) tile.aIcons[x][y] |= 1u;
      }
    }
  }
  tile.Header.bValid = TRUE;
  // The first answer at the scale a zoom waits for removes the message; resetting the scale stops
  // later answers from doing it again.
  if (s_bDisplayRetrieveDataMsg.load() && screen.s32PixelsPerMM == s_s32ZoomPixelsPerMM.load()) {
    log_me("SATWX: tile %u answered at the new scale %d", (unsigned)pMessage->u8TileIdx, (int)screen.s32PixelsPerMM);
    T_SATWX_vDisplayRetrievingDataMsg(FALSE);
    s_s32ZoomPixelsPerMM = 0;
  }
  s_bSavedBitmapValid = false;
}
