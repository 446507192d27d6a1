// The defaults of the navigation task's upward calls.
#include "source/nav/nav_upcalls.h"

L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendStopNavigation, (void), ()) { return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendSkipWaypoint, (void), ()) { return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendCurrentRoute, (const ROUTE* pRoute, BOOLEAN bReverse), (pRoute, bReverse)) {
  (void)pRoute;
  (void)bReverse;
  return 0;
}

L_UPCALL_DEFINE(void, U_KEELAR_vSendCommandOneParam, (U32 u32Command, U32 u32Param), (u32Command, u32Param)) {
  (void)u32Command;
  (void)u32Param;
}
L_UPCALL_DEFINE(void, U_KEELAR_vSkipNextRoutePt, (void), ()) {}
L_UPCALL_DEFINE(void, T_KEELAR_vGetSternixCurrentPt, (POINT* pPoint), (pPoint)) { (void)pPoint; }
L_UPCALL_DEFINE(void, T_KEELAR_vGetSternixTargetPt, (POINT* pPoint), (pPoint)) { (void)pPoint; }
L_UPCALL_DEFINE(void, T_KEELAR_vGetSternixOriginPt, (POINT* pPoint), (pPoint)) { (void)pPoint; }
L_UPCALL_DEFINE(U32, T_KEELAR_u32GetKeelarBearingDeg, (void), ()) { return 0; }
L_UPCALL_DEFINE(U32, T_KEELAR_u32GetKeelarRemainDistFt, (void), ()) { return 0; }

#include "lsvc/lsvc.h"

L_UPCALL_DEFINE(void, T_NAV_GROUP_vCheckWaypointInVisibleGroup, (void), ()) {}
L_UPCALL_DEFINE(void, T_NAV_vHandleUpdateNAVUITimer, (void), ()) {}
L_UPCALL_DEFINE(void, T_NAV_GROUP_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
L_UPCALL_DEFINE(void, T_NAV_EDIT_vUpdateWyptStateTable, (void), ()) {}
L_UPCALL_DEFINE(void, T_NAV_EDIT_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
L_UPCALL_DEFINE(void, T_NAV_INFO_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
L_UPCALL_DEFINE(void, T_NAV_vViewSnapshot, (void), ()) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

#include "common/db_types.h"
#include "common/u_convert.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/u_fonts.h"
#include "source/navcalc/u_nav.h"
#include "source/ui/t_info.h"

L_UPCALL_DEFINE(void, T_CHART_vReRenderAll, (void), ()) {}
L_UPCALL_DEFINE(void, T_CHART_vDrawChartView, (BITMAP * pBitmap, const WINDOW_SPECIFICATION* pWindowSpec),
                (pBitmap, pWindowSpec)) {
  // The pane shows the chart background only.
  if (pBitmap != nullptr && pWindowSpec != nullptr) {
    const WINDOW_LOCATION& w = pWindowSpec->drawWindow;
    if (w.s32ClipRight >= w.s32ClipLeft && w.s32ClipTop >= w.s32ClipBottom) {
      G_BOX_vDrawFilled(pBitmap, G_COLOR_Load(gCOLOR_pcolColorTable + 100),
                        POINT{(PIXEL)w.s32ClipLeft, (PIXEL)w.s32ClipBottom}, (U32)(w.s32ClipRight - w.s32ClipLeft + 1),
                        (U32)(w.s32ClipTop - w.s32ClipBottom + 1));
    }
  }
  S32 s32Scale = 0;
  if (!H_DATABASE_bFetchS32(FCID("SNCS"), &s32Scale) || s32Scale < 2 || s32Scale > 31) return;
  const S32 s32PixelsPerMMM = (S32)((U32)1 << (32 - s32Scale));
  S32 s32Old = 0;
  if (H_DATABASE_bFetchS32(FCID("ICPM"), &s32Old) && s32Old == s32PixelsPerMMM) return;
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ICPM"), s32PixelsPerMMM, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
L_UPCALL_DEFINE(void, T_CHART_vChartDeclutter, (void), ()) {
  log_me("NAV: no chart to declutter");
  (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
L_UPCALL_DEFINE(void, T_CHART_vCallRegisterChartSelectMenuItem, (void), ()) {}
L_UPCALL_DEFINE(void, T_CHART_vChartDeclutterHandleZoom, (void), ()) {}
L_UPCALL_DEFINE(BOOLEAN, U_CHART_GENERIC_bIsChartCardOpen, (void), ()) { return FALSE; }
L_UPCALL_DEFINE(void, T_CHART_INFO_vHandlePortInfoMenu, (POINT * pPointMM, POSITION* pPosition),
                (pPointMM, pPosition)) {
  (void)pPointMM;
  (void)pPosition;
  log_me("NAV: no chart info at the cursor");
}
L_UPCALL_DEFINE(U32, T_CHART_vGetDepthoraMask, (U32 u32Slot), (u32Slot)) {
  (void)u32Slot;
  return 0;
}
L_UPCALL_DEFINE(BOOLEAN, T_CHART_LAYER_bIsCustomNeeded, (void), ()) { return FALSE; }
L_UPCALL_DEFINE(void, T_CHART_LAYER_vSetupCustomChartLayerMenu, (BOOLEAN bAdd), (bAdd)) { (void)bAdd; }
L_UPCALL_DEFINE(void, T_CHART_INFO_vAddNearestTargetVessel, (void), ()) {}
L_UPCALL_DEFINE(void, T_CHART_3D_vDrawPremium, (BITMAP * pBitmap, const WINDOW_SPECIFICATION* pWindowSpec),
                (pBitmap, pWindowSpec)) {
  (void)pBitmap;
  (void)pWindowSpec;
}

L_UPCALL_DEFINE(void, T_RADAR_vSetAisConnected, (BOOLEAN bConnected), (bConnected)) { (void)bConnected; }

L_UPCALL_DEFINE(BOOLEAN, T_NAV_bIsMyBirdsEyeCursorView, (LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit),
                (eView, eSplit)) {
  return eView == BIRDS_EYE_VIEW_PRIORITY ||
                 (eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && eSplit == SPLIT_LEFT_WINDOW)
             ? TRUE
             : FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, T_NAV_WEATHER_bIsMyWeatherCursorView, (LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit),
                (eView, eSplit)) {
  (void)eView;
  (void)eSplit;
  return FALSE;
}
L_UPCALL_DEFINE(void, T_NAV_WEATHER_vHandleSatWxInfo, (void), ()) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
L_UPCALL_DEFINE(BOOLEAN, T_NAV_INFO_bHandleKeys, (MSG_KEY_CHANGE * pMsg), (pMsg)) {
  (void)pMsg;
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, T_NAV_GROUP_bHandleKeys, (MSG_KEY_CHANGE * pMsg), (pMsg)) {
  (void)pMsg;
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, T_NAV_EDIT_bHandleKeys, (MSG_KEY_CHANGE * pMsg), (pMsg)) {
  (void)pMsg;
  return FALSE;
}
#define NAV_INFO_BOX_DEFINE(name)                                                                           \
  L_UPCALL_DEFINE(void, name, (BITMAP * pBitmap, POINT anchor, S32 s32Flags, U32 u32Language),              \
                  (pBitmap, anchor, s32Flags, u32Language)) {                                               \
    (void)s32Flags;                                                                                         \
    (void)u32Language;                                                                                      \
    if (pBitmap == nullptr) return;                                                                         \
    T_INFO_vDrawInfoBar(pBitmap, 158, 101, anchor.x, anchor.y, IBS_SEMITRANSPARENT_WHITE_BAR);              \
  }
NAV_INFO_BOX_UPCALLS(NAV_INFO_BOX_DEFINE)
L_UPCALL_DEFINE(void, IBRF_vRenderPositionInfoBox, (BITMAP * pBitmap, POINT anchor, S32 s32Flags, U32 u32Language),
                (pBitmap, anchor, s32Flags, u32Language)) {
  (void)s32Flags;
  const FONT_DEF* pFont = std_11x14_font_def_ptr.load();
  F32 lat = 0.0f, lon = 0.0f;
  if (pBitmap == nullptr || pFont == nullptr || !H_DATABASE_bFetchFloat(FCID("ILTD"), &lat) ||
      !H_DATABASE_bFetchFloat(FCID("ILND"), &lon)) {
    return;
  }
  T_INFO_vDrawInfoBar(pBitmap, 158, 101, anchor.x, anchor.y, IBS_SEMITRANSPARENT_WHITE_BAR);
  U32 format = F_DD_MM_MMM;
  (void)H_DATABASE_bFetchU32(FCID("SIPF"), &format);
  const COLOR ink = G_COLOR_Load(gCOLOR_pcolColorTable + 131);
  const struct {
    DATA_TYPE type;
    F32 value;
    S32 y;
  } lines[2] = {{D_POSITION_LAT, lat, anchor.y + 54}, {D_POSITION_LON, lon, anchor.y + 46 - (S32)pFont->u32Height}};
  for (const auto& l : lines) {
    char text[NAV_POSITION_TEXT_SIZE];
    U_NAV_vFormatPosition(l.type, l.value, text, (NAV_FORMAT_ENUM)format, u32Language, IPS_SPACE);
    POINT at{(PIXEL)(anchor.x + (158 - (S32)G_STRING_u32GetWidth(pFont, text)) / 2), (PIXEL)l.y};
    G_STRING_vPut(pBitmap, ink, &at, pFont, text);
  }
}
#undef NAV_INFO_BOX_DEFINE

L_UPCALL_DEFINE(BOOLEAN, T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup, (U16 u16Index), (u16Index)) {
  log_me("NAV: no waypoint manager to edit waypoint %04x", (unsigned)u16Index);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, T_NAV_EDIT_bSelectTWRPointSetup,
                (void (*pfAction)(ST_POINT_TYPE_INDEX*), DB_TEXT_RECORD pConfirm, DB_TEXT_RECORD pTitle,
                 BOOLEAN bDisplayNetworkedpoints, BOOLEAN bIncludeSternixStartEnd),
                (pfAction, pConfirm, pTitle, bDisplayNetworkedpoints, bIncludeSternixStartEnd)) {
  (void)pfAction;
  (void)pConfirm;
  (void)pTitle;
  (void)bDisplayNetworkedpoints;
  (void)bIncludeSternixStartEnd;
  log_me("NAV: no point list to choose from");
  (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, T_NAV_EDIT_bSelectWaypointSetup,
                (void (*pfAction)(U32), DB_TEXT_RECORD pConfirm, DB_TEXT_RECORD pTitle,
                 BOOLEAN bDisplayNetworkedWaypoints),
                (pfAction, pConfirm, pTitle, bDisplayNetworkedWaypoints)) {
  (void)pfAction;
  (void)pConfirm;
  (void)pTitle;
  (void)bDisplayNetworkedWaypoints;
  log_me("NAV: no waypoint list to choose from");
  return FALSE;
}

L_UPCALL_DEFINE(void, U_KEELAR_vGotoWaypoint, (U32 u32Index, BOOLEAN bHold), (u32Index, bHold)) {
  (void)u32Index;
  (void)bHold;
}
L_UPCALL_DEFINE(void, U_KEELAR_vDeleteWaypoint, (const WAYPOINT* pWaypoint), (pWaypoint)) { (void)pWaypoint; }
L_UPCALL_DEFINE(BOOLEAN, U_NAV_KEELAR_bIsSternixNavActive, (void), ()) { return FALSE; }
L_UPCALL_DEFINE(BOOLEAN, U_NAV_KEELAR_bIsCursorPointCloseForKeelarNav, (void), ()) {
  S32 lat = 0, lon = 0, clt = 0, cln = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat) || !bLat || !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon) ||
      !bLon || !H_DATABASE_bFetchS32(FCID("ICLT"), &clt) || !H_DATABASE_bFetchS32(FCID("ICLN"), &cln)) {
    return FALSE;
  }
  const POINT boat{lon, lat}, cursor{cln, clt};
  POLAR polar{0.0, 0.0};
  if (nv_CalcRngBrg(&boat, &cursor, 0.0, &polar) != NV_SUCCESS) return FALSE;
  return dConvertToInternal(polar.Range, D_DISTANCE, U_NAUT_MILES) <= 402.336 ? TRUE : FALSE;
}
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendAddToTravelRoute, (U16 u16Index), (u16Index)) {
  (void)u16Index;
  return 0;
}
