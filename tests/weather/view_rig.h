// The weather view task's rig for the tests of its overlay and drawing: a
// fresh database with the boat, the weather chart's zoom and scale, the task
// started in the test's thread, and the data task's mailbox drained.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include "source/base/cmd_id.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/navcalc/nv_calc.h"
#include "source/weather/t_satwx.h"
#include "source/weather/t_satwx_data.h"
#include "source/weather/t_satwx_data_ring.h"
#include "tests/support/acc_mail.h"

namespace weather_rig {

constexpr S32 SCALE_1000 = (1 << 20) / 1000;  // 1000 m a pixel
constexpr S32 BOAT_X = -9000000, BOAT_Y = 3000000;

inline void SetS32(const char (&key)[5], S32 v, DATA_TYPE t = D_UNKNOWN) {
  (void)H_DATABASE_bUpdateEverythingS32(FCID(key), v, P_NORMAL, t, nullptr, DB_NO_TIMEOUT);
}

inline void NewData(const char (&key)[5], S32 value) {
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = FCID(key);
  m->dbValue.s32Val = value;
  m->bValid = TRUE;
  T_SATWX_vHandleMessage(m);
}

// The answer for one tile, as the data task sends it after filling its
// screen tile.
inline void Answer(U8 tile, SATWX_DATA_SELECTION sel, POINT start = {0, 0}, POINT end = {128, 128}, U32 source = 3) {
  auto* m = static_cast<MSG_SATWX_OVERLAY_TILE_RESPONSE*>(
      H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_OVERLAY_TILE_RESPONSE)));
  m->header.Cmd = CMD_ID_SATWX_OVERLAY_TILE_RESPONSE;
  m->u8TileIdx = tile;
  m->u32DataSource = source;
  m->eSelection = sel;
  m->u8Resolution = 16;
  m->ptNewDataStart = start;
  m->ptNewDataEnd = end;
  T_SATWX_vHandleMessage(m);
}

// The screen tile as the data task leaves it for one overlay tile: every
// pixel one count of `type`, the icon flags given.
inline void FillScreenTile(const SATWX_DATA_HEADER& h, U8 type, bool lightning, U8 wind, bool storm = false) {
  T_SATWX_DATA_vClearScreenTile();
  SCREEN_TILE* s = T_SATWX_DATA_pScreenTile();
  s->header = h;
  for (auto& col : s->aDetail) {
    for (DATA_DETAIL& d : col) {
      d = DATA_DETAIL{};
      d.au8Weather[type] = 1;
      d.bLightning = lightning ? TRUE : FALSE;
      d.u8Wind = wind;
      d.bStorm = storm ? TRUE : FALSE;
    }
  }
}

inline SATWX_OVERLAY_TILE Tile(U8 n, U32 source = 3) {
  static SATWX_OVERLAY_TILE t;
  T_SATWX_vReadTile(source, n, &t);
  return t;
}

// The boat at 40.3 N, 91.3 W and the data task's ring slot 0, its tile at
// (41, -92), valid and clear everywhere with no advisory: the caller puts
// its advisories into the tile returned.
inline DATA_TILE& BoatTileOfClearWeather() {
  const POSITION boat{40.3, -91.3};
  POINT mm{};
  (void)nv_DegrToMeter(&boat, &mm);
  SetS32("ILAT", mm.y, D_POSITION_LAT_MM);
  SetS32("ILON", mm.x, D_POSITION_LON_MM);
  DATA_TILE& t = T_SATWX_DATA_pRing()[0];
  memset(&t, 0, sizeof t);
  t.u8Resolution = 16;
  t.posStart = POSITION{41.0, -92.0};
  t.flags.bValid = 1;
  for (auto& col : t.aData)
    for (WEATHER_DATA& w : col) w = WEATHER_DATA{0x0000, 0x8000};
  return t;
}

class WeatherView : public ::testing::Test {
 protected:
  void SetUp() override {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    TEST_vDrainAccessoryMail(M_SATWX_DATA);
    SetS32("SNCW", 12);
    SetS32("ILAT", BOAT_Y, D_POSITION_LAT_MM);
    SetS32("ILON", BOAT_X, D_POSITION_LON_MM);
    SetS32("SCOT", 0);
    SetS32("SCON", 0);
    SetS32("IWPM", SCALE_1000);
    T_SATWX_vInit();
    TEST_vDrainAccessoryMail(M_SATWX_DATA);
  }
  void TearDown() override { TEST_vDrainAccessoryMail(M_SATWX_DATA); }
};

}  // namespace weather_rig
