// The screen tile of the weather data task and its pixel queries.
#include "source/weather/t_satwx_data.h"

#include <string.h>

#include "source/lsvc/lsvc.h"

namespace {

// The single tile every query below reads; cells are indexed [x][y].
SCREEN_TILE s_SatWxTile;

// One read of a pixel under mutex 69.
template <typename F>
auto ReadPixel(S32 nX, S32 nY, F read) {
  (void)L_MUTEX_LockWait(RES_SATWX_DATA);
  auto value = read(s_SatWxTile.aDetail[nX][nY]);
  (void)L_MUTEX_Unlock(RES_SATWX_DATA);
  return value;
}

}  // namespace

BOOLEAN T_SATWX_DATA_bGetPixelLightning(S32 nX, S32 nY) {
  // Converts the cell's bool flag to TRUE or FALSE.
  return ReadPixel(nX, nY, [](const DATA_DETAIL& d) { return d.bLightning ? TRUE : FALSE; });
}
BOOLEAN T_SATWX_DATA_bGetPixelHailNow(S32 nX, S32 nY) {
  return ReadPixel(nX, nY, [](const DATA_DETAIL& d) { return d.bHailNow ? TRUE : FALSE; });
}
BOOLEAN T_SATWX_DATA_bGetPixelHail(S32 nX, S32 nY) {
  return ReadPixel(nX, nY, [](const DATA_DETAIL& d) { return d.bHail ? TRUE : FALSE; });
}
BOOLEAN T_SATWX_DATA_bGetPixelShear(S32 nX, S32 nY) {
  return ReadPixel(nX, nY, [](const DATA_DETAIL& d) { return d.bShear ? TRUE : FALSE; });
}
BOOLEAN T_SATWX_DATA_bGetPixelShearNow(S32 nX, S32 nY) {
  return ReadPixel(nX, nY, [](const DATA_DETAIL& d) { return d.bShearNow ? TRUE : FALSE; });
}
BOOLEAN T_SATWX_DATA_bGetPixelStorm(S32 nX, S32 nY) {
  return ReadPixel(nX, nY, [](const DATA_DETAIL& d) { return d.bStorm ? TRUE : FALSE; });
}
U8 T_SATWX_DATA_u8GetPixelWind(S32 nX, S32 nY) {
  return ReadPixel(nX, nY, [](const DATA_DETAIL& d) { return d.u8Wind; });
}

void T_SATWX_DATA_vGetPixelWeatherArray(S32 nX, S32 nY, U8* pu8WeatherArray, SATWX_DATA_SELECTION eSelection) {
  // Any selection other than SATWX_CURRENT_DATA copies the forecast count. The caller's buffer
  // must hold that many bytes.
  const size_t n = eSelection == SATWX_CURRENT_DATA ? SATWX_CURRENT_TYPES : SATWX_FORECAST_TYPES;
  (void)L_MUTEX_LockWait(RES_SATWX_DATA);
  memcpy(pu8WeatherArray, s_SatWxTile.aDetail[nX][nY].au8Weather, n);
  (void)L_MUTEX_Unlock(RES_SATWX_DATA);
}

void T_SATWX_DATA_vReadOverlayTileHeader(SATWX_DATA_HEADER* pHeader) {
  (void)L_MUTEX_LockWait(RES_SATWX_DATA);
  *pHeader = s_SatWxTile.header;
  (void)L_MUTEX_Unlock(RES_SATWX_DATA);
}

// Returned without locking; whoever writes through it must hold RES_SATWX_DATA.
SCREEN_TILE* T_SATWX_DATA_pScreenTile(void) { return &s_SatWxTile; }

void T_SATWX_DATA_vClearScreenTile(void) {
  (void)L_MUTEX_LockWait(RES_SATWX_DATA);
  // The zeroing and the no-data marks happen under one lock, so no reader sees a cell with all
  // counts zero.
  memset(&s_SatWxTile, 0, sizeof s_SatWxTile);
  for (auto& column : s_SatWxTile.aDetail) {
    // Each cell ends with a single count of the no-data type and zero for every other type.
    for (DATA_DETAIL& d : column) d.au8Weather[SATWX_TYPE_NO_DATA] = 1;
  }
  (void)L_MUTEX_Unlock(RES_SATWX_DATA);
}
