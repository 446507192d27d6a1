// The navigation layer over the weather view and the weather view
// predicates (see t_nav_radar_overlay.h).
#include "data/icons.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/u_view.h"
#include "source/navcalc/nv_calc.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_overlay_priv.h"
#include "source/navoverlay/t_nav_radar_overlay.h"

using namespace navov;

namespace {

// Half the width of the weather pane's box in Mercator metres is 800
// pixels at the weather scale (pixels per metre, 20 fraction bits).
constexpr U32 WEATHER_BOX_PIXELS_2P20 = 838860800u;

void vResolve(LAYER_ID* v, SPLIT_WINDOW_TYPE* s) {
  if (*v == UNKNOWN_VIEW) *v = U_VIEW_eCurrentView();
  if (s != nullptr && *s == UNKNOWN_SPLIT) *s = U_VIEW_eCurrentSplit();
}

}  // namespace

void NAVOVERLAY_WEATHER_vRenderCities(NAV_VIEW_INFO* p) {
  if (p == nullptr || p->pBitmap == nullptr) return;
  S32 iwpm = 0;
  // The weather view has not published its scale yet: no city can be placed.
  if (!H_DATABASE_bFetchS32(FCID("IWPM"), &iwpm) || iwpm <= 0) return;
  const S32 box = (S32)(WEATHER_BOX_PIXELS_2P20 / (U32)iwpm);
  const S32 w = (S32)G_ICON_u32GetWidth(&SWX_city_icon), h = (S32)G_ICON_u32GetHeight(&SWX_city_icon);
  for (U32 city = 0; city < NAV_WEATHER_CITIES; ++city) {
    POSITION where{};
    if (!T_SATWX_DATA_bGetCityLocation(city, &where)) break;
    POINT mm{};
    // A position the projection cannot take (beyond its latitudes) has no marker.
    if (!NV_bUsable(nv_DegrToMeter(&where, &mm))) continue;
    POINT at = ptRelative(p, mm);
    if (!bStrictInside(at, box)) continue;
    U_NAV_vConvertMMToPixel(&at, &p->RotContext, &p->CenterOffset, iwpm);
    G_ICON_vPut(p->pBitmap, &SWX_city_icon, POINT{at.x - (w >> 1), at.y - (h >> 1)});
  }
}

void NAVOVERLAY_WEATHER_vRenderWeatherNavOverlay(NAV_VIEW_INFO* p) {
  if (p == nullptr || p->pBitmap == nullptr) return;
  T_NAV_vRenderBoat(p);
  NAVOVERLAY_WEATHER_vRenderCities(p);
}

BOOLEAN NAVOVERLAY_WEATHER_bIsMyWeatherCursorView(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  vResolve(&v, &s);
  return v == SATWX_VIEW_PRIORITY || (v == CHART_PLUS_SATWX_VIEW_PRIORITY && s == SPLIT_RIGHT_WINDOW);
}

BOOLEAN T_NAV_WEATHER_bIsMyWeatherView(LAYER_ID v) {
  vResolve(&v, nullptr);
  return v == SATWX_VIEW_PRIORITY ||
         (v == CHART_PLUS_SATWX_VIEW_PRIORITY && U_VIEW_eCurrentSplit() == SPLIT_RIGHT_WINDOW);
}
