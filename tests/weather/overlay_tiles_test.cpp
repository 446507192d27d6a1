// The weather view's overlay tiles, driven through the view task's mail in
// the test's thread: the border area's shifts, the 48 tiles laid out and
// requested, stray tiles moved to the far side, the data task's answers
// (fed by the test into the screen tile, as the data task leaves them)
// turned into weather and icon bytes, stale and out-of-range answers, and
// the scale changes the task follows.
#include "tests/weather/view_rig.h"

namespace {

using namespace weather_rig;

void Post(void* m) { T_SATWX_vHandleMessage(m); }

// Every request waiting for the data task, oldest first.
std::vector<MSG_SATWX_OVERLAY_DATA_REQUEST> Requests() {
  std::vector<MSG_SATWX_OVERLAY_DATA_REQUEST> out;
  while (void* m = L_MBOX_Receive(M_SATWX_DATA)) {
    const auto* g = static_cast<const GENERIC_MESSAGE*>(m);
    if (g->Cmd == CMD_ID_SATWX_OVERLAY_DATA_REQUEST) out.push_back(*static_cast<MSG_SATWX_OVERLAY_DATA_REQUEST*>(m));
    H_MEMORY_vFree(m);
  }
  return out;
}

bool IsCrossHatch(const SATWX_OVERLAY_TILE& t) {
  for (int x = 0; x < 128; ++x) {
    for (int y = 0; y < 128; ++y) {
      if (t.aWeather[x][y] != ((((x ^ y) & 7) == 0) ? 7 : 0) || t.aIcons[x][y] != 0) return false;
    }
  }
  return true;
}

using OverlayTiles = WeatherView;

TEST_F(OverlayTiles, BordersShiftByWholeTiles) {
  // Borders set around (0, 0) at 1000 m a pixel: left -512000, right
  // 512000, upper 384000, lower -384000; one tile is 128000 m.
  struct {
    const char* what;
    POINT centre;
    BOOLEAN changed;
    S32 left, upper;
  } const cases[] = {
      {"inside", {0, 0}, FALSE, -512000, 384000},
      {"inside at the east edge", {112000, 84000}, FALSE, -512000, 384000},
      {"one tile east", {112001, 0}, TRUE, -384000, 384000},
      {"one tile west", {-112001, 0}, TRUE, -640000, 384000},
      {"three tiles east", {400000, 0}, TRUE, -128000, 384000},
      {"one tile north", {0, 84001}, TRUE, -512000, 512000},
      {"two tiles south", {0, -300000}, TRUE, -512000, 128000},
      {"both axes", {300000, 200000}, TRUE, -256000, 512000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(T_SATWX_bSetMapBorders({0, 0}, 800, 1000, TRUE));
    EXPECT_EQ(c.changed, T_SATWX_bSetMapBorders(c.centre, 800, 1000, FALSE));
    S32 l, u, r, d;
    T_SATWX_vReadBorders(&l, &u, &r, &d);
    EXPECT_EQ(c.left, l);
    EXPECT_EQ(c.upper, u);
    EXPECT_EQ(1024000, r - l);
    EXPECT_EQ(768000, u - d);
  }
}

TEST_F(OverlayTiles, ScaleBeyondAMetreAPixelDrawsNoOverlay) {
  struct {
    S32 scale;
    S32 mmPerPixel;
  } const cases[] = {{1 << 20, 1}, {(1 << 20) + 1, 0}, {1 << 24, 0}, {0, 0}, {-5, 0}, {SCALE_1000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(c.mmPerPixel, T_SATWX_s32MMPerPixel(c.scale));
  }
  // IWPM missing at zoom 8 gives 2^24: no requests, no division.
  (void)H_DATABASE_bUpdateEverythingS32(FCID("IWPM"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  H_DATABASE_vDeleteEntry(FCID("IWPM"));
  SetS32("SNCW", 8);
  EXPECT_FALSE(T_SATWX_bInitWeatherData());
  EXPECT_TRUE(Requests().empty());
  EXPECT_FALSE(T_SATWX_bSetMapBorders({0, 0}, 800, 0, TRUE));
}

TEST_F(OverlayTiles, InitLaysOutFortyEightCrossHatchedTilesColumnByColumn) {
  NewData("IWPM", SCALE_1000);
  const auto reqs = Requests();
  ASSERT_EQ(1u, reqs.size());
  const auto& r = reqs[0];
  EXPECT_EQ(48, r.u8NumberOfTiles);
  EXPECT_EQ(3u, r.u32DataSource);
  EXPECT_EQ(SCALE_1000, r.s32PixelsPerMM);
  EXPECT_EQ(SATWX_CURRENT_DATA, r.eSelection);
  S32 l, u, rt, d;
  T_SATWX_vReadBorders(&l, &u, &rt, &d);
  EXPECT_EQ(-9000000 - 512 * 1000, l);
  EXPECT_EQ(3000000 + 384 * 1000, u);
  for (int c = 0; c < 8; ++c) {
    for (int row = 0; row < 6; ++row) {
      const int n = c * 6 + row;
      SCOPED_TRACE(n);
      EXPECT_EQ(n, r.aTileIdx[n]);
      EXPECT_EQ(l + c * 128000, r.ptULMM[n].x);
      EXPECT_EQ(u - row * 128000, r.ptULMM[n].y);
      EXPECT_EQ(l + c * 128000 + 128000, r.ptLRMM[n].x);
      EXPECT_EQ(u - row * 128000 - 128000, r.ptLRMM[n].y);
      const SATWX_OVERLAY_TILE t = Tile((U8)n);
      EXPECT_TRUE(t.Header.bValid);
      EXPECT_TRUE(IsCrossHatch(t));
    }
  }
  // The same scale again triggers nothing.
  NewData("IWPM", SCALE_1000);
  EXPECT_TRUE(Requests().empty());
  // Another scale lays the tiles out anew.
  SetS32("IWPM", SCALE_1000 * 2);
  NewData("IWPM", SCALE_1000 * 2);
  const auto again = Requests();
  ASSERT_EQ(1u, again.size());
  EXPECT_EQ(SCALE_1000 * 2, again[0].s32PixelsPerMM);
}

TEST_F(OverlayTiles, TileXWrapsAtTheDateLineWhileBordersDoNot) {
  SetS32("ILON", 20038300 - 100000, D_POSITION_LON_MM);
  NewData("IWPM", SCALE_1000);
  const auto reqs = Requests();
  ASSERT_EQ(1u, reqs.size());
  S32 l, u, r, d;
  T_SATWX_vReadBorders(&l, &u, &r, &d);
  EXPECT_GT(r, 20038300);  // the border is not wrapped
  bool wrapped = false;
  for (int n = 0; n < 48; ++n) {
    EXPECT_LE(reqs[0].ptULMM[n].x, 20038300);
    EXPECT_GE(reqs[0].ptULMM[n].x, -20038300);
    if (reqs[0].ptLRMM[n].x < 0) wrapped = true;
  }
  EXPECT_TRUE(wrapped);
}

TEST_F(OverlayTiles, StrayTileMovesToTheFarSideAndIsRequested) {
  NewData("IWPM", SCALE_1000);
  (void)Requests();
  // The view moves one tile east: column 0 falls outside the west border.
  S32 l0, u0, r0, d0;
  T_SATWX_vReadBorders(&l0, &u0, &r0, &d0);
  ASSERT_TRUE(T_SATWX_bSetMapBorders({-9000000 + 128000, 3000000}, 800, 1000, FALSE));
  const SATWX_OVERLAY_TILE before = Tile(2);
  T_SATWX_vUpdateTileData(2, 1000, SCALE_1000);
  const SATWX_OVERLAY_TILE after = Tile(2);
  EXPECT_EQ(before.Header.ptULMM.x + 1024000, after.Header.ptULMM.x);
  EXPECT_EQ(after.Header.ptULMM.x + 128000, after.Header.ptLRMM.x);
  EXPECT_EQ(before.Header.ptULMM.y, after.Header.ptULMM.y);
  EXPECT_TRUE(IsCrossHatch(after));
  const auto reqs = Requests();
  ASSERT_EQ(1u, reqs.size());
  EXPECT_EQ(1, reqs[0].u8NumberOfTiles);
  EXPECT_EQ(2, reqs[0].aTileIdx[0]);
  EXPECT_EQ(after.Header.ptULMM.x, reqs[0].ptULMM[0].x);
  // A tile inside the borders stays where it is, unrequested.
  T_SATWX_vUpdateTileData(8, 1000, SCALE_1000);
  EXPECT_EQ(Tile(8).Header.ptULMM.x, l0 + 128000);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(OverlayTiles, AnswersFillTheirRectangle) {
  NewData("IWPM", SCALE_1000);
  (void)Requests();
  const SATWX_DATA_HEADER h = Tile(5).Header;
  // Current data: type 3, lightning and wind 2 in x 10-19, y 0-127.
  FillScreenTile(h, 3, true, 2);
  Answer(5, SATWX_CURRENT_DATA, {10, 0}, {20, 128});
  SATWX_OVERLAY_TILE t = Tile(5);
  EXPECT_EQ(3, t.aWeather[10][1]);
  EXPECT_EQ(0x01 | 2 << 5, t.aIcons[19][127]);
  EXPECT_EQ(7, t.aWeather[9][9]);  // outside the rectangle: the cross-hatch stays
  EXPECT_EQ(0, t.aIcons[20][0]);
  // A current answer whose winner is "no data" keeps the weather byte but
  // rewrites the icon byte.
  FillScreenTile(h, 7, false, 1);
  Answer(5, SATWX_CURRENT_DATA, {10, 0}, {20, 128});
  t = Tile(5);
  EXPECT_EQ(3, t.aWeather[10][1]);
  EXPECT_EQ(1 << 5, t.aIcons[10][1]);
  // Forecast: the weather byte always, the icon byte only the storm.
  FillScreenTile(h, 2, true, 1, true);
  Answer(5, SATWX_FORECAST_DATA, {0, 0}, {4, 4});
  t = Tile(5);
  EXPECT_EQ(2, t.aWeather[0][0]);
  EXPECT_EQ(1, t.aIcons[3][3]);
}

TEST_F(OverlayTiles, StaleAndOutOfRangeAnswersAreDropped) {
  NewData("IWPM", SCALE_1000);
  (void)Requests();
  SATWX_DATA_HEADER h = Tile(0).Header;
  struct {
    const char* what;
    U8 tile;
    S32 dx;
  } const cases[] = {{"corners of another place", 0, 128000}, {"tile above 47", 48, 0}, {"tile 255", 255, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SATWX_DATA_HEADER moved = h;
    moved.ptULMM.x += c.dx;
    moved.ptLRMM.x += c.dx;
    FillScreenTile(moved, 4, true, 0);
    Answer(c.tile, SATWX_CURRENT_DATA);
    for (U8 n = 0; n < 48; ++n) ASSERT_TRUE(IsCrossHatch(Tile(n))) << int(n);
  }
}

TEST_F(OverlayTiles, PixelWinnerByCountThenStrictlyHigherSeverity) {
  NewData("IWPM", SCALE_1000);
  (void)Requests();
  // Severity ranks of the current types, read from the table.
  auto sev = [](U8 t) { return U_SATWX_u8GetWeatherSeverity(t, SATWX_CURRENT_DATA); };
  U8 low = 1, high = 2;
  for (U8 a = 1; a < 15; ++a) {
    for (U8 b = a + 1; b < 15; ++b) {
      if (a != 7 && b != 7 && sev(a) != sev(b)) {
        low = sev(a) < sev(b) ? a : b;
        high = sev(a) < sev(b) ? b : a;
      }
    }
  }
  struct {
    const char* what;
    std::vector<std::pair<U8, U8>> counts;  // type, count
    U8 winner;
  } const cases[] = {
      {"no counts", {}, 0},
      {"larger count wins", {{high, 1}, {low, 2}}, low},
      {"equal counts, higher severity", {{low, 2}, {high, 2}}, high},
      {"equal counts, lower severity later", {{high, 2}, {low, 2}}, high},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    T_SATWX_DATA_vClearScreenTile();
    DATA_DETAIL& d = T_SATWX_DATA_pScreenTile()->aDetail[0][0];
    d = DATA_DETAIL{};
    for (auto [type, count] : c.counts) d.au8Weather[type] = count;
    EXPECT_EQ(c.winner, T_SATWX_u8GetPixelWeather(0, 0, SATWX_CURRENT_DATA));
  }
}

TEST_F(OverlayTiles, NewDataAsksForTheTilesItTouches) {
  NewData("IWPM", SCALE_1000);
  (void)Requests();
  const SATWX_DATA_HEADER h = Tile(7).Header;  // column 1, row 1
  auto* m = static_cast<MSG_SATWX_OVERLAY_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_OVERLAY_NEW_DATA)));
  m->header.Cmd = CMD_ID_SATWX_OVERLAY_NEW_DATA;
  m->u8Resolution = 16;
  m->u32DataIdx = 9;
  // A rectangle that only touches tile 7's south-east corner.
  m->ptULMM = {h.ptLRMM.x, h.ptLRMM.y};
  m->ptLRMM = {h.ptLRMM.x + 10, h.ptLRMM.y - 10};
  Post(m);
  std::vector<int> tiles;
  while (void* r = L_MBOX_Receive(M_SATWX_DATA)) {
    const auto* q = static_cast<const MSG_SATWX_OVERLAY_NEW_DATA_REQUEST*>(r);
    EXPECT_EQ(CMD_ID_SATWX_OVERLAY_NEW_DATA_REQUEST, q->header.Cmd);
    EXPECT_EQ(9u, q->u32DataIdx);
    for (int k = 0; k < q->u8NumberOfTiles; ++k) tiles.push_back(q->au8TileIdx[k]);
    H_MEMORY_vFree(r);
  }
  EXPECT_EQ((std::vector<int>{7, 8, 13, 14}), tiles);
}

}  // namespace
