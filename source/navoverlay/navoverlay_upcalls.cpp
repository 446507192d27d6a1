// Defaults of the overlays' upward calls (navoverlay_upcalls.h).
#include "source/navoverlay/navoverlay_upcalls.h"

#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_line.h"
#include "source/graphics/u_fonts.h"

L_UPCALL_DEFINE(void, T_KEELAR_vGetSternixEndPt, (POINT * pPoint), (pPoint)) { (void)pPoint; }

L_UPCALL_DEFINE(BOOLEAN, T_NAV_GROUP_bCheckWaypointIsInVisibleGroup, (U16 u16Id), (u16Id)) {
  (void)u16Id;
  return TRUE;
}

// ------------------------------------------------------------ chart object descriptions
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "source/chartengine/ch2_feature.h"
#include "source/chartengine/ch2_text.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/t_chart_image.h"
#include "source/navoverlay/t_nav_info.h"
#include "source/platform/platform.h"

// ------------------------------------------------------------ weather
L_UPCALL_DEFINE(void, T_SATWX_vRequestInfo, (const POINT* pPointMM, const POSITION* pPosition, S32 s32Distance),
                (pPointMM, pPosition, s32Distance)) {
  (void)pPointMM, (void)pPosition, (void)s32Distance;
  static SWX_WEATHER_FORMAT_STRUCT s_None{};
  T_NAV_INFO_vFillWeather(&s_None, nullptr);
}
L_UPCALL_DEFINE(BOOLEAN, T_SATWX_DATA_bGetCityLocation, (U32 u32City, POSITION* pPosition), (u32City, pPosition)) {
  (void)u32City, (void)pPosition;
  return FALSE;
}

