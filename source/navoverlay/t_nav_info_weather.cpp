// The weather view's INFO (see t_nav_info_weather.h).
#include "source/navoverlay/t_nav_info_weather.h"

#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navcalc/nv_calc.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_info.h"
#include "source/ui/u_menu.h"

namespace {

// The Mercator metres of 10 pixels at the weather view's scale (IWPM).
constexpr S32 TEN_PIXELS = 10485760;

}  // namespace

// An unreadable ICAC counts as no cursor and opens the four-entry menu.
void NAVOVERLAY_WEATHER_vHandleSatWxInfo(void) {
  BOOLEAN bCursor = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor) || !bCursor) {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    static const DB_TEXT_RECORD s_aItems[] = {g_NAVOVERLAY_txtNearestLightning, g_NAVOVERLAY_txtNearestStorm,
                                              g_NAVOVERLAY_txtNearestWeather, g_NAVOVERLAY_txtNearestCity};
    U_MENU_ActivateInfoMenu(g_NAVOVERLAY_txtWeatherInfo, s_aItems, 4);
    return;
  }
  S32 x = 0, y = 0;
  F32 lat = 0, lon = 0;
  BOOLEAN bX = FALSE, bY = FALSE, bLat = FALSE, bLon = FALSE;
  S32 scale = 0;
  // Each cursor value must be fetched and flagged valid; any missing one gives the bad click and
  // no window.
  if (!H_DATABASE_bFetchS32(FCID("ICLN"), &x, &bX) || !bX || !H_DATABASE_bFetchS32(FCID("ICLT"), &y, &bY) || !bY ||
      !H_DATABASE_bFetchFloat(FCID("ICTD"), &lat, &bLat) || !bLat ||
      !H_DATABASE_bFetchFloat(FCID("ICND"), &lon, &bLon) || !bLon) {
    log_me("NAV WEATHER: no cursor position for the weather info");
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // A scale that cannot be read searches no farther than the point itself.
  const S32 distance = H_DATABASE_bFetchS32(FCID("IWPM"), &scale) && scale > 0 ? TEN_PIXELS / scale : 0;
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  // The window is opened before the request so the weather answer finds it active.
  NAVOVERLAY_INFO_vSetup(FALSE, FALSE);
  const POINT at{x, y};
  const POSITION where{(double)lat, (double)lon};
  T_SATWX_vRequestInfo(&at, &where, distance);
}
