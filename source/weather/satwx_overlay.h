// The overlay's records shared by the two weather tasks: the view task's
// 128 x 128-pixel overlay tile, the data task's note of new data, the view
// task's two requests for overlay data and the data task's answer for one
// tile. Messages are in-process mail: native layout.
#pragma once

#include "source/base/types.h"
#include "source/common/g_types.h"
#include "source/lsvc/lsvc.h"
#include "source/weather/u_satwx.h"

constexpr int SATWX_OVERLAY_TILE_PIXELS = 128;
constexpr int SATWX_OVERLAY_TILES = 48;

typedef U8 SATWX_WEATHER_ROW[SATWX_OVERLAY_TILE_PIXELS];
typedef U8 SATWX_ICON_ROW[SATWX_OVERLAY_TILE_PIXELS];

// aWeather and aIcons are indexed [x][y]: x from the tile's west edge, y
// from its south edge.
struct SATWX_OVERLAY_TILE {
  SATWX_DATA_HEADER Header;
  SATWX_WEATHER_ROW aWeather[SATWX_OVERLAY_TILE_PIXELS];
  SATWX_ICON_ROW aIcons[SATWX_OVERLAY_TILE_PIXELS];
};

// Data task -> view task (mailbox 47): a ring slot holds new data.
struct MSG_SATWX_OVERLAY_NEW_DATA {
  GENERIC_MESSAGE header;  // CMD_ID_SATWX_OVERLAY_NEW_DATA
  U8 u8Resolution;
  POINT ptULMM;
  POINT ptLRMM;
  U32 u32DataIdx;
};

// View task -> data task (mailbox 48): overlay data for these tiles.
struct MSG_SATWX_OVERLAY_DATA_REQUEST {
  GENERIC_MESSAGE header;  // CMD_ID_SATWX_OVERLAY_DATA_REQUEST
  SATWX_DATA_SELECTION eSelection;
  U32 u32DataIdx;
  POSITION posStart;
  POSITION posEnd;
  U8 u8Resolution;
  U32 u32DataSource;  // 0-2 a loop-playback frame, otherwise the live ring
  U8 u8NumberOfTiles;
  S32 s32PixelsPerMM;
  POINT ptULMM[SATWX_OVERLAY_TILES];
  POINT ptLRMM[SATWX_OVERLAY_TILES];
  U8 aTileIdx[SATWX_OVERLAY_TILES];
};

// View task -> data task (mailbox 48): the new data of one ring slot drawn
// into these tiles.
struct MSG_SATWX_OVERLAY_NEW_DATA_REQUEST {
  GENERIC_MESSAGE header;  // CMD_ID_SATWX_OVERLAY_NEW_DATA_REQUEST
  U8 u8Resolution;
  POINT ptULMM[SATWX_OVERLAY_TILES];
  POINT ptLRMM[SATWX_OVERLAY_TILES];
  U8 au8TileIdx[SATWX_OVERLAY_TILES];
  U8 u8NumberOfTiles;
  U32 u32DataIdx;
  S32 s32PixelsPerMM;
  SATWX_DATA_SELECTION eSelection;
};

// Data task -> view task (mailbox 47, acknowledged on SEMA_SATWX_1): the
// screen tile now holds data for this overlay tile; the rectangle is in
// tile pixels, its end excluded.
struct MSG_SATWX_OVERLAY_TILE_RESPONSE {
  GENERIC_MESSAGE header;  // CMD_ID_SATWX_OVERLAY_TILE_RESPONSE
  U8 u8TileIdx;
  U32 u32DataSource;
  SATWX_DATA_SELECTION eSelection;
  U8 u8Resolution;
  POINT ptNewDataStart;
  POINT ptNewDataEnd;
};
