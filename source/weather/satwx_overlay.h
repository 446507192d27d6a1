// The messages between the weather data task (mailbox 48) and the weather
// view task (mailbox 47): new tiles, the overlay requests and the screen
// tile that answers them, point and nearest-weather answers and warnings.
// Both tasks run in this program, so the records travel as they are.
#pragma once

#include "source/base/types.h"
#include "source/common/g_types.h"
#include "source/lsvc/lsvc.h"
#include "source/navcalc/nv_calc.h"
#include "source/weather/u_satwx.h"

// Overlay tiles a request names at most.
constexpr int SATWX_OVERLAY_TILES = 48;
// u32DataSource of a new-data answer: the live ring.
constexpr U32 SATWX_SOURCE_LIVE = 3;
// u32NewDataIdx of a screen tile built over every ring slot.
constexpr U32 SATWX_ALL_SLOTS = SATWX_RING_TILES;

// CMD_ID_SATWX_OVERLAY_NEW_DATA (101), data task to view task, no
// acknowledgement: a slot holds a complete tile.
struct MSG_SATWX_OVERLAY_NEW_DATA {
  GENERIC_MESSAGE header;
  U8 u8Resolution;
  POINT ptULMM;  // the tile's north-west corner, Mercator metres
  POINT ptLRMM;  // its south-east corner
  U32 u32DataIdx;  // the slot, 0 to 76
};

// CMD_ID_SATWX_OVERLAY_DATA_REQUEST (103), view task to data task.
struct MSG_SATWX_OVERLAY_DATA_REQUEST {
  GENERIC_MESSAGE header;
  SATWX_DATA_SELECTION eSelection;
  U32 u32DataIdx;  // not read by the data task
  POSITION posStart, posEnd;  // not read by the data task
  U8 u8Resolution;  // not read by the data task
  U32 u32DataSource;  // 0 to 2: that loop frame; any other: the live ring
  U8 u8NumberOfTiles;  // at most 48
  S32 s32PixelsPerMM;  // pixels per Mercator metre x 2^20
  POINT ptULMM[SATWX_OVERLAY_TILES];
  POINT ptLRMM[SATWX_OVERLAY_TILES];
  U8 aTileIdx[SATWX_OVERLAY_TILES];
};

// CMD_ID_SATWX_OVERLAY_NEW_DATA_REQUEST (102), view task to data task: the
// overlay tiles to redraw from the one slot u32DataIdx.
struct MSG_SATWX_OVERLAY_NEW_DATA_REQUEST {
  GENERIC_MESSAGE header;
  U8 u8Resolution;  // not read by the data task
  POINT ptULMM[SATWX_OVERLAY_TILES];
  POINT ptLRMM[SATWX_OVERLAY_TILES];
  U8 au8TileIdx[SATWX_OVERLAY_TILES];
  U8 u8NumberOfTiles;
  U32 u32DataIdx;
  S32 s32PixelsPerMM;
  SATWX_DATA_SELECTION eSelection;
};

// CMD_ID_SATWX_OVERLAY_TILE_RESPONSE (107), data task to view task, sent
// with acknowledgement on SEMA_SATWX_1: the screen tile (read through the
// pixel queries and T_SATWX_DATA_vReadOverlayTileHeader, whose corners are
// the request's own) is complete; the data task builds the next one only
// after the acknowledgement.
struct MSG_SATWX_OVERLAY_TILE_RESPONSE {
  GENERIC_MESSAGE header;
  U8 u8TileIdx;
  U32 u32DataSource;  // as requested; 3 for a new-data request
  SATWX_DATA_SELECTION eSelection;
  U8 u8Resolution;
  POINT ptNewDataStart;  // smallest pixel x and y touched, 0 to 128
  POINT ptNewDataEnd;    // largest pixel x and y touched plus one, 0 to 128
};

enum SATWX_DATA_ACTION_SELECTION : U32 {
  ACTION_NONE = 0,
  ACTION_INFOBOX_CONDITIONS = 1,
  ACTION_INFO_MENU_NEAREST_CITY = 2,
  ACTION_INFO_MENU_NEAREST_LIGHTNING = 3,
  ACTION_INFO_MENU_NEAREST_STORM = 4,
  ACTION_INFO_MENU_NEAREST_WEATHER = 5,
  ACTION_INFO_CITY_INFO = 6,
  ACTION_INFO_GRID_INFO = 7,
};

enum SATWX_INFO_MENU_SELECTION : U32 {
  INFO_MENU_NEAREST_CITY = 0,
  INFO_MENU_NEAREST_LIGHTNING = 1,
  INFO_MENU_NEAREST_STORM = 2,
  INFO_MENU_NEAREST_WEATHER = 3,
};

// CMD_ID_SATWX_INFO_RESPONSE (100): the weather at a place or grid point,
// posted to mailbox 48 and forwarded from there to 47.
struct MSG_SATWX_INFO_RESPONSE {
  GENERIC_MESSAGE header;
  SATWX_DATA_ACTION_SELECTION eAction;
  POSITION pos;
  BOOLEAN bValidData;
  U16 u16CurrentData;
  U16 u16AdvisoryData;
  U16 u16CityPlaceID;  // 511 for a grid point
};

// CMD_ID_SATWX_INFO_MENU_RESPONSE (97): a nearest search's answer.
struct MSG_SATWX_INFO_MENU_RESPONSE {
  GENERIC_MESSAGE header;
  BOOLEAN bResultFound;
  POSITION posWeatherLocation;
};

// CMD_ID_SATWX_WARNING_ALERT (105): a new advisory within the alert radius.
struct MSG_SATWX_WARNING_ALERT {
  GENERIC_MESSAGE header;
  U8 u8AlertType;
};

// One entry of the alert list: the north-west corner of the advisory's cell
// and its code (-1 free).
struct WEATHER_ALERT_DATA {
  POINT ptMM;
  S8 s8AlertType;
};
