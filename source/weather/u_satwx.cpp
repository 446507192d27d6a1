// The weather grid's tables and conversions.
#include "source/weather/u_satwx.h"

#include <math.h>

#include <initializer_list>

namespace {

// Rank of each current type, indexed by type. Each rank from 0 to 14 appears once, so no two
// current types tie, and the no-data types 7 and 8 hold the two lowest ranks, 1 and 0.
const U8 s_aWeatherCurrentSeverity[SATWX_CURRENT_TYPES] = {2, 3, 5, 6, 9, 11, 12, 1, 0, 4, 7, 8, 10, 13, 14};
const COLOR s_aWeatherCurrentColor[SATWX_CURRENT_TYPES] = {0xFBFF, 0xA7FF, 0x1B94, 0x6467, 0xEF21,
                                                            0xF559, 0x5A8C, 0x781F, 0x781F, 0x459B,
                                                            0x1F48, 0x32A3, 0xF800, 0xE81C, 0x8C11};
// Forecast ranks equal the type number, so a higher forecast type is the more severe one.
const U8 s_aWeatherForecastSeverity[SATWX_FORECAST_TYPES] = {0, 1, 2, 3};
const COLOR s_aWeatherForecastColor[SATWX_FORECAST_TYPES] = {0xFBFF, 0x1F48, 0xF559, 0x8C11};

// A type inside its table: past the end reads as no data.
U8 InTable(U8 u8Weather, SATWX_DATA_SELECTION eSelection) {
  // Current types past 14 become SATWX_TYPE_NO_DATA and forecast types past 3 become 0, so every
  // index the callers build stays inside its table.
  if (eSelection == SATWX_CURRENT_DATA) return u8Weather < SATWX_CURRENT_TYPES ? u8Weather : SATWX_TYPE_NO_DATA;
  return u8Weather < SATWX_FORECAST_TYPES ? u8Weather : 0;
}

}  // namespace

// Offsets step by 2 degrees, which is one tile at resolution 16 (span 32 / 16). The table holds
// the boat's tile, the 8 around it, rings of 16 and 24 tiles, and 28 tiles in four columns of 7,
// from lat -6 to 6.
const SATWX_TILE_OFFSET s_sDataBlockOffsets[SATWX_RING_TILES] = {
    {0, 0},
    // the eight around the boat's tile
    {2, -2}, {0, -2}, {-2, -2}, {2, 0}, {-2, 0}, {2, 2}, {0, 2}, {-2, 2},
    // the ring 4 degrees out
    {4, -4}, {2, -4}, {0, -4}, {-2, -4}, {-4, -4}, {4, -2}, {-4, -2}, {4, 0}, {-4, 0}, {4, 2}, {-4, 2}, {4, 4},
    {2, 4}, {0, 4}, {-2, 4}, {-4, 4},
    // the ring 6 degrees out
    {6, -6}, {4, -6}, {2, -6}, {0, -6}, {-2, -6}, {-4, -6}, {-6, -6}, {6, -4}, {-6, -4}, {6, -2}, {-6, -2},
    {6, 0}, {-6, 0}, {6, 2}, {-6, 2}, {6, 4}, {-6, 4}, {6, 6}, {4, 6}, {2, 6}, {0, 6}, {-2, 6}, {-4, 6}, {-6, 6},
    // the columns 8 and 10 degrees west and east
    {6, -8}, {4, -8}, {2, -8}, {0, -8}, {-2, -8}, {-4, -8}, {-6, -8},
    {6, 8}, {4, 8}, {2, 8}, {0, 8}, {-2, 8}, {-4, 8}, {-6, 8},
    {6, -10}, {4, -10}, {2, -10}, {0, -10}, {-2, -10}, {-4, -10}, {-6, -10},
    {6, 10}, {4, 10}, {2, 10}, {0, 10}, {-2, 10}, {-4, 10}, {-6, 10},
};

// Indexes the chosen palette with the clamped type and widens the COLOR entry to U32.
U32 U_SATWX_u32GetWeatherColor(U8 u8Weather, SATWX_DATA_SELECTION eSelection) {
  return U_SATWX_pGetWeatherPalette(eSelection)[InTable(u8Weather, eSelection)];
}

const COLOR* U_SATWX_pGetWeatherPalette(SATWX_DATA_SELECTION eSelection) {
  return eSelection == SATWX_CURRENT_DATA ? s_aWeatherCurrentColor : s_aWeatherForecastColor;
}

U8 U_SATWX_u8GetWeatherSeverity(U8 u8Weather, SATWX_DATA_SELECTION eSelection) {
  const U8* severity = eSelection == SATWX_CURRENT_DATA ? s_aWeatherCurrentSeverity : s_aWeatherForecastSeverity;
  return severity[InTable(u8Weather, eSelection)];
}

// au8Weather holds one count per type: 15 for current, 4 for forecast. Type 0 is the starting
// result, so an empty block and a block holding only type 0 both give 0. A later type replaces the
// result only with a strictly higher rank. Example: current counts nonzero at types 2 (rank 5) and
// 9 (rank 4) give 2.
U8 U_SATWX_u8ProcessWeatherBlock(const U8* au8Weather, SATWX_DATA_SELECTION eSelection) {
  const bool current = eSelection == SATWX_CURRENT_DATA;
  const U8* severity = current ? s_aWeatherCurrentSeverity : s_aWeatherForecastSeverity;
  const int n = current ? SATWX_CURRENT_TYPES : SATWX_FORECAST_TYPES;
  U8 result = 0;
  U8 best = au8Weather[0] != 0 ? severity[0] : 0;
  for (int t = 1; t < n; ++t) {
    if (au8Weather[t] != 0 && severity[t] > best) {
      result = (U8)t;
      best = severity[t];
    }
  }
  return result;
}

U8 U_SATWX_u8CurrentType(U16 u16CurrentData) {
  return InTable((U8)((u16CurrentData & SATWX_CUR_TYPE_MASK) >> SATWX_CUR_TYPE_SHIFT), SATWX_CURRENT_DATA);
}

void U_SATWX_vConvertLocation(const U8* CityInfo, POSITION* Location) {
  // Fraction of a latitude degree in 1/32, built from the top three bits of byte 1 and the top two
  // bits of byte 2. Example {0x64, 0x30, 0x85}: fraction (1 << 2) | 2 = 6, so lat = 73 - 5 - 6/32
  // = 67.8125 and lon = 100 - 180 + 16/32 = -79.5.
  const int fraction = ((CityInfo[1] >> 5) << 2) | (CityInfo[2] >> 6);
  Location->lat = 73.0 - (double)(CityInfo[2] & 0x3F) - (double)fraction / 32.0;
  // Seven bits of whole degrees from 180 W plus five bits of 1/32, so the longitude runs from -180
  // up to -52.03125.
  Location->lon = (double)(CityInfo[0] & 0x7F) - 180.0 + (double)(CityInfo[1] & 0x1F) / 32.0;
}

void U_SATWX_vConvertPositionToColumnRow(POSITION pos, S16* s16Column, S16* s16ColumnSub, S16* s16Row, S16* s16RowSub,
                                         S16 s16Resolution) {
  // At 0 and west of it, the column counts whole degrees from 180 W. Example at resolution 16, lon
  // -80.25: column trunc(99.75) = 99 and sub trunc(16 * 0.75) = 12. Rows count down from 73 N: lat
  // 40.5 gives row 32, sub 8.
  if (pos.lon > 0) {
    *s16Column = (S16)trunc(pos.lon - 180.0);
    *s16ColumnSub = (S16)trunc(s16Resolution * (pos.lon - *s16Column - 180.0));
  } else {
    *s16Column = (S16)trunc(pos.lon + 180.0);
    *s16ColumnSub = (S16)trunc(s16Resolution * (pos.lon + 180.0 - *s16Column));
  }
  *s16Row = (S16)trunc(73.0 - pos.lat);
  *s16RowSub = (S16)trunc(s16Resolution * (73.0 - pos.lat - *s16Row));
}

void U_SATWX_vSetWeatherDataBoundary(U8 u8Resolution, POSITION* posUL, POSITION* posLR) {
  if (u8Resolution == 0) return;
  // The span is 32 / 16 = 2 at full resolution. Resolutions above 32 give 0 and leave the corners
  // as they are.
  const int span = SATWX_TILE_CELLS / u8Resolution;
  if (span == 0) return;
  for (POSITION* p : {posUL, posLR}) {
    // Each corner moves one span west and north, then truncates toward zero to a multiple of the
    // span. Example with span 2: lon -80.5 gives trunc(-82.5 / 2) = -41, so lon -82; lat 40.5
    // gives trunc(42.5 / 2) = 21, so lat 42.
    p->lon = span * trunc((p->lon - span) / span);
    p->lat = span * trunc((p->lat + span) / span);
  }
}

int U_SATWX_nTileSpan(const DATA_TILE* pTile) {
  return pTile->u8Resolution == 0 ? 0 : SATWX_TILE_CELLS / pTile->u8Resolution;
}

BOOLEAN U_SATWX_bTileHoldsPosition(const DATA_TILE* pTile, POSITION pos) {
  const int span = U_SATWX_nTileSpan(pTile);
  if (!pTile->flags.bValid || span == 0) return FALSE;
  return pTile->posStart.lon <= pos.lon && pos.lon < pTile->posStart.lon + span &&
         pTile->posStart.lat - span < pos.lat && pos.lat <= pTile->posStart.lat;
}

void U_SATWX_vCellOfPosition(const DATA_TILE* pTile, POSITION pos, int* pnColumn, int* pnRow) {
  // fabs relies on the position being held by the tile. Example: tile at (42, -82), resolution 16,
  // position (40.5, -80.25) gives column trunc(1.75 * 16) = 28 and row trunc(1.5 * 16) = 24, that
  // is aData[28][24].
  int column = (int)trunc(fabs(pos.lon - pTile->posStart.lon) * pTile->u8Resolution);
  int row = (int)trunc((pTile->posStart.lat - pos.lat) * pTile->u8Resolution);
  // A position just inside the south or east edge may round onto the edge.
  *pnColumn = column < 0 ? 0 : column >= SATWX_TILE_CELLS ? SATWX_TILE_CELLS - 1 : column;
  *pnRow = row < 0 ? 0 : row >= SATWX_TILE_CELLS ? SATWX_TILE_CELLS - 1 : row;
}
