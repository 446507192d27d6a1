// The weather grid: cells of 1/16 degree as the receiver sends them, the
// 2-degree data tiles of the data task's ring, the per-pixel details of a
// screen tile, and the tables of weather types (severity rank and colour).
// The table lookups read constant tables and take no lock.
#pragma once

#include "source/base/types.h"
#include "source/common/g_types.h"
#include "source/navcalc/nv_calc.h"

// The weather of one grid cell: two words, held in native order.
struct WEATHER_DATA {
  U16 u16CurrentData;
  U16 u16AdvisoryData;
};

// Bits of u16CurrentData.
constexpr U16 SATWX_CUR_SHEAR_NOW = 1u << 0;
constexpr U16 SATWX_CUR_SHEAR = 1u << 1;
constexpr U16 SATWX_CUR_HAIL_NOW = 1u << 2;
constexpr U16 SATWX_CUR_HAIL = 1u << 3;
constexpr U16 SATWX_CUR_ROADS_CLOSED = 1u << 4;
constexpr U16 SATWX_CUR_LIGHTNING = 1u << 13;
constexpr int SATWX_CUR_TYPE_SHIFT = 8;
constexpr U16 SATWX_CUR_TYPE_MASK = 0x0F00;
// Bits of u16AdvisoryData.
constexpr U16 SATWX_ADV_WIND_MASK = 0x0003;
constexpr int SATWX_ADV_FORECAST_SHIFT = 2;
constexpr U16 SATWX_ADV_FORECAST_MASK = 0x000C;
constexpr int SATWX_ADV_VISIBILITY_SHIFT = 4;
constexpr U16 SATWX_ADV_VISIBILITY_MASK = 0x0030;
constexpr U16 SATWX_ADV_STORM = 1u << 6;
constexpr int SATWX_ADV_CODE_SHIFT = 8;
constexpr U8 SATWX_ADV_CODE_NONE = 0x80;
// A first cell whose current word is this: the receiver has no data for the tile.
constexpr U16 SATWX_NO_DATA_WORD = 0x8000;

enum SATWX_DATA_SELECTION : U32 {
  SATWX_CURRENT_DATA = 0,
  SATWX_FORECAST_DATA = 1,
};

constexpr int SATWX_CURRENT_TYPES = 15;
constexpr int SATWX_FORECAST_TYPES = 4;
// Current types 7 and 8 are both "no data"; 7 is the one a pixel starts with.
constexpr U8 SATWX_TYPE_NO_DATA = 7;

// Tiles of 32 x 32 cells; 16 cells a degree.
constexpr int SATWX_TILE_CELLS = 32;
constexpr U8 SATWX_RESOLUTION = 16;
constexpr int SATWX_RING_TILES = 77;
constexpr int SATWX_AREA_OF_INTEREST_TILES = 9;
constexpr int SATWX_LOOP_FRAMES = 3;

struct DATA_TILE_FLAGS {
  U8 bUpdate : 1;
  U8 bAbort : 1;
  U8 bValid : 1;
};

struct DATA_TILE {
  U8 u8Resolution;   // cells a degree; 0: the slot holds no tile
  POSITION posStart;  // north-west corner: lat the north edge, lon the west edge
  WEATHER_DATA aData[SATWX_TILE_CELLS][SATWX_TILE_CELLS];  // [column][row]
  U16 u16Index;
  U32 u32Timestamp;  // milliseconds when its last fetch started
  DATA_TILE_FLAGS flags;
};

struct DATA_DETAIL {
  U8 au8Weather[SATWX_CURRENT_TYPES];
  BOOLEAN bLightning;
  BOOLEAN bHailNow;
  BOOLEAN bHail;
  BOOLEAN bShear;
  BOOLEAN bShearNow;
  U8 u8Wind;
  BOOLEAN bStorm;
};

struct SATWX_DATA_HEADER {
  POINT ptULMM;
  POINT ptLRMM;
  S32 s32PixelsPerMM;
  BOOLEAN bValid;
};

constexpr int SATWX_SCREEN_TILE_PIXELS = 128;

struct SCREEN_TILE {
  SATWX_DATA_HEADER header;
  DATA_DETAIL aDetail[SATWX_SCREEN_TILE_PIXELS][SATWX_SCREEN_TILE_PIXELS];  // [x][y], y 127 north
};

enum SATWX_ICON_TYPE : U32 {
  SWX_ICON_TYPE_LIGHTNING = 0,
  SWX_ICON_TYPE_WIND = 1,
  SWX_ICON_TYPE_HAIL = 2,
  SWX_ICON_TYPE_HAIL_NOW = 3,
  SWX_ICON_TYPE_SHEAR = 4,
  SWX_ICON_TYPE_SHEAR_NOW = 5,
  SWX_ICON_TYPE_STORM = 6,
};

// The ring's tile offsets in degrees from the boat's reference corner,
// spiralling out from the boat; slots 0-8 are the area of interest.
struct SATWX_TILE_OFFSET {
  S8 s8Lat;
  S8 s8Lon;
};
extern const SATWX_TILE_OFFSET s_sDataBlockOffsets[SATWX_RING_TILES];

// Colour, palette and severity of a type: the current tables for
// SATWX_CURRENT_DATA, the forecast ones otherwise. A type past the table
// (current 15, the one value of the type bits without a meaning) is read as
// no data: type 7 for current, 0 for forecast.
U32 U_SATWX_u32GetWeatherColor(U8 u8Weather, SATWX_DATA_SELECTION eSelection);
const COLOR* U_SATWX_pGetWeatherPalette(SATWX_DATA_SELECTION eSelection);
U8 U_SATWX_u8GetWeatherSeverity(U8 u8Weather, SATWX_DATA_SELECTION eSelection);
// The most severe type whose count is not zero (0 when none is).
U8 U_SATWX_u8ProcessWeatherBlock(const U8* au8Weather, SATWX_DATA_SELECTION eSelection);
// The current type of a cell word, 0-14; type bits of 15 give 7 (no data).
U8 U_SATWX_u8CurrentType(U16 u16CurrentData);

// The position in the first three bytes of a place record.
void U_SATWX_vConvertLocation(const U8* CityInfo, POSITION* Location);
// Grid column and row of a position (from 180 W and 73 N), and where it lies
// in its cell in 1/s16Resolution.
void U_SATWX_vConvertPositionToColumnRow(POSITION pos, S16* s16Column, S16* s16ColumnSub, S16* s16Row, S16* s16RowSub,
                                         S16 s16Resolution);
// Snaps both corners in place to the tile grid of a resolution.
void U_SATWX_vSetWeatherDataBoundary(U8 u8Resolution, POSITION* posUL, POSITION* posLR);

// A tile's span in whole degrees (0 for a slot without a tile).
int U_SATWX_nTileSpan(const DATA_TILE* pTile);
// TRUE when the valid tile holds the position: its north and west edges
// belong to it, its south and east edges to the neighbours.
BOOLEAN U_SATWX_bTileHoldsPosition(const DATA_TILE* pTile, POSITION pos);
// The cell of a held position.
void U_SATWX_vCellOfPosition(const DATA_TILE* pTile, POSITION pos, int* pnColumn, int* pnRow);
