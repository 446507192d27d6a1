// The weather grid: type tables, the most-severe choice, place locations,
// grid columns and rows, tile edges, boundary snapping, the ring's offsets
// and the screen tile's pixel queries.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "source/weather/t_satwx_data.h"
#include "source/weather/u_satwx.h"

namespace {

// One row of the most-severe table: each listed type gets a count of 1, and the type
// U_SATWX_u8ProcessWeatherBlock returns must equal expected.
struct SEVERE_CASE {
  const char* what;
  SATWX_DATA_SELECTION selection;
  std::vector<int> types;  // types with a count
  U8 expected;
};

TEST(WeatherGrid, MostSevereTypeOfADetail) {
  const SEVERE_CASE cases[] = {
      {"only the initial no-data count", SATWX_CURRENT_DATA, {7}, 7},
      {"clear beats the second no-data type", SATWX_CURRENT_DATA, {0, 8}, 0},
      {"moderate rain over light rain", SATWX_CURRENT_DATA, {4, 10}, 4},
      {"no counts at all", SATWX_CURRENT_DATA, {}, 0},
      {"heavy snow over everything", SATWX_CURRENT_DATA, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 14},
      {"forecast snow over rain", SATWX_FORECAST_DATA, {1, 3}, 3},
      {"forecast: counts past the fourth type are not read", SATWX_FORECAST_DATA, {1, 12}, 1},
  };
  for (const auto& c : cases) {
    // Sized for the current types even in forecast cases, so the forecast rows show that only a
    // prefix of the counts is read.
    U8 counts[SATWX_CURRENT_TYPES] = {};
    for (int t : c.types) counts[t] = 1;
    EXPECT_EQ(c.expected, U_SATWX_u8ProcessWeatherBlock(counts, c.selection)) << c.what;
  }
}

TEST(WeatherGrid, TypeTablesAndTheTypeWithoutARow) {
  // Current severities are a permutation of 0-14.
  std::set<int> ranks;
  // Fifteen distinct severities between 0 and 14 in the set mean each current type has its own
  // rank.
  for (U8 t = 0; t < SATWX_CURRENT_TYPES; ++t) ranks.insert(U_SATWX_u8GetWeatherSeverity(t, SATWX_CURRENT_DATA));
  EXPECT_EQ(15u, ranks.size());
  EXPECT_EQ(0, *ranks.begin());
  EXPECT_EQ(14, *ranks.rbegin());
  EXPECT_EQ(0xF800u, U_SATWX_u32GetWeatherColor(12, SATWX_CURRENT_DATA));
  EXPECT_EQ(0x8C11u, U_SATWX_u32GetWeatherColor(3, SATWX_FORECAST_DATA));
  EXPECT_EQ(U_SATWX_pGetWeatherPalette(SATWX_CURRENT_DATA)[10], U_SATWX_u32GetWeatherColor(10, SATWX_CURRENT_DATA));
  // Type bits of 15 are no data; nothing is read past the tables.
  EXPECT_EQ(7, U_SATWX_u8CurrentType(0x0F00));
  // Both cases fit a type taken from bits 8-11: 0x0F00 has 15 there, which maps to 7, and 0x2C3F
  // has 0xC, giving 12, with the other bits ignored.
  EXPECT_EQ(12, U_SATWX_u8CurrentType(0x2C3F));
  EXPECT_EQ(U_SATWX_u32GetWeatherColor(7, SATWX_CURRENT_DATA), U_SATWX_u32GetWeatherColor(15, SATWX_CURRENT_DATA));
  EXPECT_EQ(1, U_SATWX_u8GetWeatherSeverity(15, SATWX_CURRENT_DATA));
  EXPECT_EQ(0, U_SATWX_u8GetWeatherSeverity(9, SATWX_FORECAST_DATA));
}

TEST(WeatherGrid, PlaceLocations) {
  struct {
    U8 bytes[3];
    double lat, lon;
  } const cases[] = {
      {{0x5A, 0x00, 0x21}, 40.0, -90.0},
      {{0x5A, 0xFF, 0xE1}, 73.0 - 33.0 - 31.0 / 32.0, -90.0 + 31.0 / 32.0},
      {{0x80, 0x00, 0x00}, 73.0, -180.0},  // bit 7 of byte 0 is not the location's
  };
  for (const auto& c : cases) {
    POSITION p{};
    // All-zero location bits give the grid origin, 73N 180W, the same origin the column and row
    // cases below count from.
    U_SATWX_vConvertLocation(c.bytes, &p);
    EXPECT_DOUBLE_EQ(c.lat, p.lat);
    EXPECT_DOUBLE_EQ(c.lon, p.lon);
  }
}

TEST(WeatherGrid, ColumnsAndRows) {
  struct {
    POSITION pos;
    S16 column, columnSub, row, rowSub;
  } const cases[] = {
      {{40.5, -90.25}, 89, 12, 32, 8},
      {{73.0, -180.0}, 0, 0, 0, 0},
      {{24.75, -80.0625}, 99, 15, 48, 4},
  };
  for (const auto& c : cases) {
    // Outputs start at -1 so a value the call never writes fails the check.
    S16 column = -1, columnSub = -1, row = -1, rowSub = -1;
    // With 16 subdivisions, {40.5, -90.25} gives row 32 and rowSub 8 (73 - 40.5 = 32.5, and 0.5 ×
    // 16 = 8), and column 89 and columnSub 12 (-90.25 + 180 = 89.75, and 0.75 × 16 = 12).
    U_SATWX_vConvertPositionToColumnRow(c.pos, &column, &columnSub, &row, &rowSub, 16);
    EXPECT_EQ(c.column, column) << c.pos.lat << " " << c.pos.lon;
    EXPECT_EQ(c.columnSub, columnSub);
    EXPECT_EQ(c.row, row);
    EXPECT_EQ(c.rowSub, rowSub);
  }
}

TEST(WeatherGrid, TileEdgesAndCells) {
  DATA_TILE tile{};
  tile.u8Resolution = SATWX_RESOLUTION;
  tile.posStart = {42.0, -92.0};
  tile.flags.bValid = 1;
  DATA_TILE below = tile;
  below.posStart = {40.0, -92.0};
  DATA_TILE east = tile;
  east.posStart = {42.0, -90.0};
  struct {
    POSITION pos;
    const DATA_TILE* owner;
  } const cases[] = {
      {{42.0, -91.0}, &tile},   // north edge
      {{40.0, -91.0}, &below},  // south edge: the tile below
      {{41.0, -92.0}, &tile},   // west edge
      {{41.0, -90.0}, &east},   // east edge: the neighbour
  };
  for (const auto& c : cases) {
    // Every position is tried on all three tiles, so a shared edge must belong to exactly one of
    // them: its tile's north or west edge, or its neighbour's.
    for (const DATA_TILE* t : {&tile, &below, &east}) {
      EXPECT_EQ(t == c.owner, U_SATWX_bTileHoldsPosition(t, c.pos) != FALSE) << c.pos.lat << " " << c.pos.lon;
    }
  }
  int column = -1, row = -1;
  // The results fit 16 cells a degree: 1.75 degrees east of -92 gives 28, and 1.5 degrees south of
  // 42 gives 24.
  U_SATWX_vCellOfPosition(&tile, {40.5, -90.25}, &column, &row);
  EXPECT_EQ(28, column);
  EXPECT_EQ(24, row);
  // A tile marked invalid, or one with resolution 0, holds no position, and the empty tile also
  // spans 0.
  DATA_TILE invalid = tile;
  invalid.flags.bValid = 0;
  EXPECT_FALSE(U_SATWX_bTileHoldsPosition(&invalid, {41.0, -91.0}));
  DATA_TILE empty = tile;
  empty.u8Resolution = 0;
  EXPECT_FALSE(U_SATWX_bTileHoldsPosition(&empty, {41.0, -91.0}));
  EXPECT_EQ(0, U_SATWX_nTileSpan(&empty));
}

TEST(WeatherGrid, BoundarySnapping) {
  POSITION ul{41.3, -91.2}, lr{39.5, -87.9};
  // Each corner moves to the north-west corner of the two-degree tile that holds it: 39.5 goes up
  // to 40, and -87.9 goes west to -88.
  U_SATWX_vSetWeatherDataBoundary(SATWX_RESOLUTION, &ul, &lr);
  EXPECT_DOUBLE_EQ(42.0, ul.lat);
  EXPECT_DOUBLE_EQ(-92.0, ul.lon);
  EXPECT_DOUBLE_EQ(40.0, lr.lat);
  EXPECT_DOUBLE_EQ(-88.0, lr.lon);
  POSITION a{41.3, -91.2}, b{41.3, -91.2};
  U_SATWX_vSetWeatherDataBoundary(0, &a, &b);  // no grid: left alone
  EXPECT_DOUBLE_EQ(41.3, a.lat);
}

TEST(WeatherGrid, RingCoversTheTilesAroundTheBoatOnce) {
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < SATWX_RING_TILES; ++i) {
    const auto& o = s_sDataBlockOffsets[i];
    // Offsets step in whole tiles of two degrees; the first SATWX_AREA_OF_INTEREST_TILES stay
    // within one tile of the boat.
    EXPECT_EQ(0, o.s8Lat % 2);
    EXPECT_EQ(0, o.s8Lon % 2);
    EXPECT_LE(abs(o.s8Lat), 6);
    EXPECT_LE(abs(o.s8Lon), 10);
    if (i < SATWX_AREA_OF_INTEREST_TILES) {
      EXPECT_LE(abs(o.s8Lat), 2) << i;
      EXPECT_LE(abs(o.s8Lon), 2) << i;
    }
    seen.insert({o.s8Lat, o.s8Lon});
  }
  // Even latitudes from -6 to 6 and even longitudes from -10 to 10 make 7 × 11 = 77 pairs, so 77
  // distinct entries means every tile of that box appears.
  EXPECT_EQ(77u, seen.size());
  EXPECT_EQ(0, s_sDataBlockOffsets[0].s8Lat);
  EXPECT_EQ(-10, s_sDataBlockOffsets[63].s8Lon);
  EXPECT_EQ(-6, s_sDataBlockOffsets[76].s8Lat);
}

TEST(WeatherGrid, ScreenTilePixelQueries) {
  T_SATWX_DATA_vClearScreenTile();
  U8 counts[SATWX_CURRENT_TYPES];
  // A cleared pixel holds a single count, for type 7, so it processes to 7.
  T_SATWX_DATA_vGetPixelWeatherArray(127, 0, counts, SATWX_CURRENT_DATA);
  for (int t = 0; t < SATWX_CURRENT_TYPES; ++t) EXPECT_EQ(t == 7 ? 1 : 0, counts[t]);
  EXPECT_EQ(7, U_SATWX_u8ProcessWeatherBlock(counts, SATWX_CURRENT_DATA));

  DATA_DETAIL& d = T_SATWX_DATA_pScreenTile()->aDetail[3][120];
  d.bLightning = d.bHail = d.bStorm = TRUE;
  d.u8Wind = 2;
  d.au8Weather[1] = 4;
  d.au8Weather[14] = 9;
  T_SATWX_DATA_pScreenTile()->header.bValid = TRUE;
  T_SATWX_DATA_pScreenTile()->header.s32PixelsPerMM = 1234;
  EXPECT_TRUE(T_SATWX_DATA_bGetPixelLightning(3, 120));
  EXPECT_TRUE(T_SATWX_DATA_bGetPixelHail(3, 120));
  EXPECT_TRUE(T_SATWX_DATA_bGetPixelStorm(3, 120));
  EXPECT_FALSE(T_SATWX_DATA_bGetPixelHailNow(3, 120));
  EXPECT_FALSE(T_SATWX_DATA_bGetPixelShear(3, 120));
  EXPECT_FALSE(T_SATWX_DATA_bGetPixelShearNow(3, 120));
  // The swapped coordinates find nothing, so the first argument indexes aDetail's first dimension.
  EXPECT_FALSE(T_SATWX_DATA_bGetPixelLightning(120, 3));
  EXPECT_EQ(2, T_SATWX_DATA_u8GetPixelWind(3, 120));
  U8 forecast[SATWX_CURRENT_TYPES];
  memset(forecast, 0xEE, sizeof forecast);
  T_SATWX_DATA_vGetPixelWeatherArray(3, 120, forecast, SATWX_FORECAST_DATA);
  EXPECT_EQ(4, forecast[1]);
  // The 0xEE fill marks the bytes the forecast copy leaves untouched.
  EXPECT_EQ(0xEE, forecast[4]);  // only four counts copied
  SATWX_DATA_HEADER h{};
  // The header written through the pointer reads back here, with its valid flag and pixel scale.
  T_SATWX_DATA_vReadOverlayTileHeader(&h);
  EXPECT_TRUE(h.bValid);
  EXPECT_EQ(1234, h.s32PixelsPerMM);
  T_SATWX_DATA_vClearScreenTile();
  EXPECT_FALSE(T_SATWX_DATA_bGetPixelLightning(3, 120));
}

}  // namespace
