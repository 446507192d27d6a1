// The weather readout boxes the readout rows draw (current weather and the
// 30-minute forecast near the boat, from the area summary keys IX..) and
// the "Retrieving Data" message shown while a new zoom level is fetched.
#include "data/icons.h"
#include "source/accessory/acc_text.h"
#include "source/core/h_database.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/ui/t_info.h"
#include "source/ui/u_dialog.h"
#include "source/ui/ui_upcalls.h"
#include "source/weather/t_satwx_local.h"

using namespace satwx;

namespace {

ACC_TEXT_RECORD(SWX_Current, "Current");
ACC_TEXT_RECORD(SWX_Forecast, "Forecast");
ACC_TEXT_RECORD(SWX_Retrieving_Data, "Retrieving Data");

constexpr S32 BOX_WIDTH = 158;
constexpr S32 BOX_HEIGHT = 101;
constexpr U32 COL_RADAR_TEXT = 35;

// Indexed by IXCC, the current weather type (7 and 8 have no data).
const ICON* const s_aSatWx_CurrentWeatherIcon[] = {
    &SWXro_Clear_icon,  &SWXro_CloudyP_icon, &SWXro_ClearMostly_icon, &SWXro_Fog_icon,    &SWXro_RainM_icon,
    &SWXro_IceRain_icon, &SWXro_Snow_icon,   &SWXro_NoData_icon,      &SWXro_NoData_icon, &SWXro_CloudyM_icon,
    &SWXro_RainL_icon,  &SWXro_FogH_icon,    &SWXro_RainH_icon,       &SWXro_IceRainH_icon, &SWXro_SnowH_icon,
};
const ICON* const s_aSatWx_CurrentVisibilityIcon[] = {&SWXro_VisClear_icon, &SWXro_VisPatchy_icon,
                                                      &SWXro_VisMarginal_icon, &SWXro_VisPoor_icon};
const ICON* const s_aSatWx_CurrentWindsInfoBoxIcon[] = {&SWXro_WindC_icon, &SWXro_WindM_icon, &SWXro_WindD_icon};
const ICON* const s_aSatWx_30MinuteForecastIcon[] = {&SWXroF_Dry_icon, &SWXroF_Rain_icon, &SWXroF_Mix_icon,
                                                     &SWXroF_Snow_icon};

template <size_t N>
const ICON* pEntry(const ICON* const (&table)[N], U32 u32Index, const ICON* pOutside) {
  return u32Index < N ? table[u32Index] : pOutside;
}

U32 u32Key(FOURCHARID key) {
  U32 u32 = 0;
  return H_DATABASE_bFetchU32(key, &u32) ? u32 : 0;
}

bool bFlag(FOURCHARID key) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(key, &b) && b;
}

void vIcon(BITMAP* pBitmap, const ICON* pIcon, S32 x, S32 y) {
  if (pIcon != nullptr) G_ICON_vPut(pBitmap, pIcon, POINT{(PIXEL)x, (PIXEL)y});
}

// The box's label in the small standard font, its top 107 pixels above y.
void vLabel(BITMAP* pBitmap, const char* pText, U32 u32Colour, S32 x, S32 y) {
  const FONT_DEF* pFont = std_11x14_font_def_ptr.load();
  POINT at{(PIXEL)x, (PIXEL)(y + 107 - (S32)G_FONTS_u32GetHeight(pFont))};
  G_STRING_vPut(pBitmap, colTable(u32Colour), &at, pFont, pText);
}

}  // namespace

void T_SATWX_vRenderSatWxCurrentInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  const S32 x = ppt->x, y = ppt->y;
  // A weather type past the table shows as no data; a visibility or wind
  // level past its table shows no icon.
  const ICON* pWeather = pEntry(s_aSatWx_CurrentWeatherIcon, u32Key(FCID("IXCC")), &SWXro_NoData_icon);
  const ICON* pVisibility = pEntry(s_aSatWx_CurrentVisibilityIcon, u32Key(FCID("IXCV")), nullptr);
  const ICON* pWind = pEntry(s_aSatWx_CurrentWindsInfoBoxIcon, u32Key(FCID("IXCW")), nullptr);
  T_INFO_vDrawInfoBar(pBitmap, BOX_WIDTH, BOX_HEIGHT, x, y, IBS_SEMITRANSPARENT_WHITE_BAR);
  vLabel(pBitmap, SWX_Current[u32Language()], COL_BLACK, x + 5, y);
  // Every visibility picture has the same size.
  const ICON* pSized = &SWXro_VisClear_icon;
  const S32 c = x + (BOX_WIDTH - (S32)G_ICON_u32GetWidth(pSized)) / 2;
  const S32 hv = (S32)G_ICON_u32GetHeight(pSized);
  vIcon(pBitmap, pVisibility, c + 5, y);
  vIcon(pBitmap, pWeather, c + 5, y + hv);
  vIcon(pBitmap, pWind, c + (S32)G_ICON_u32GetWidth(pWeather) / 2 + 5, y + hv);
  if (bFlag(FCID("IXCL"))) vIcon(pBitmap, &SWXro_Lightning_icon, c + 10, y + hv + 6);
}

void T_SATWX_vRenderSatWxForecastInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  const S32 x = ppt->x, y = ppt->y;
  const bool bRadar = T_RADAR_bIsMyRadarInfoView() != FALSE;
  const ICON* pStorm = bFlag(FCID("IXFS")) ? &SWXroF_Storm15_icon : nullptr;
  // A forecast type past the table shows as dry.
  const ICON* p30 = pEntry(s_aSatWx_30MinuteForecastIcon, u32Key(FCID("IXFW")), &SWXroF_Dry_icon);
  T_INFO_vDrawInfoBar(pBitmap, BOX_WIDTH, BOX_HEIGHT, x, y,
                      bRadar ? IBS_ALWAYS_BLACK_BAR : IBS_SEMITRANSPARENT_WHITE_BAR);
  vLabel(pBitmap, SWX_Forecast[u32Language()], bRadar ? COL_RADAR_TEXT : COL_BLACK, x + 8, y);
  const S32 w = (S32)G_ICON_u32GetWidth(p30), hi = (S32)G_ICON_u32GetHeight(p30);
  // The icons' column: twice the margin, not the box's centre.
  const S32 c = x + 2 * ((BOX_WIDTH - w) / 2);
  if (pStorm != nullptr) {
    vIcon(pBitmap, pStorm, c - (S32)G_ICON_u32GetWidth(pStorm) / 2, y);
    vIcon(pBitmap, p30, c - w / 2, y + (S32)G_ICON_u32GetHeight(pStorm));
  } else {
    const S32 h = (S32)G_FONTS_u32GetHeight(std_11x14_font_def_ptr.load());
    vIcon(pBitmap, p30, c - w / 2, y + (98 - h) / 2 - hi / 2);
  }
}

void T_SATWX_vDisplayRetrievingDataMsg(BOOLEAN bOn) {
  // The information layer is shared with the receiver's screens: the message
  // neither covers one that is up nor takes it away when it goes.
  if (bOn && s_bInfoScreenShown.load()) return;
  const bool shown = s_bDisplayRetrieveDataMsg.exchange(false);
  if (bOn || shown) log_me("SATWX: retrieving data %s", bOn ? "shown" : "removed");
  s_bSavedBitmapValid = false;
  if (bOn || shown) (void)U_VIEW_bUnRegisterLayer(SATWX_INFO_LAYER);
  if (bOn) {
    (void)U_VIEW_bRegisterLayer(&T_SATWX_vDrawRetrievingData, SATWX_INFO_LAYER, SATWX_VIEW_PRIORITY, 0, 0, TRUE,
                                nullptr, nullptr, nullptr);
    (void)U_VIEW_bRegisterLayer(&T_SATWX_vDrawRetrievingData, SATWX_INFO_LAYER, CHART_PLUS_SATWX_VIEW_PRIORITY, 0, 0,
                                TRUE, nullptr, nullptr, nullptr);
    s_bDisplayRetrieveDataMsg = true;
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_SATWX_vDrawRetrievingData(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  U_DIALOG_vDrawDialog(pBitmap, SWX_Retrieving_Data[u32Language()], std_16x17_font_def_ptr.load(), 0, 400, nullptr,
                       nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}
