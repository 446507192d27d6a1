// The defaults of the navigation task's upward calls.
#include "source/nav/nav_upcalls.h"

#include "source/graphics/graphics_upcalls.h"

// Each default here stands in until the owning subsystem installs its own. A U16 sender answers 0,
// meaning nothing was sent over the unit link.
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendStopNavigation, (void), ()) { return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendSkipWaypoint, (void), ()) { return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendCurrentRoute, (const ROUTE* pRoute, BOOLEAN bReverse), (pRoute, bReverse)) {
  (void)pRoute;
  (void)bReverse;
  return 0;
}
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendTravelRoute, (U16 u16Index, BOOLEAN bReverse), (u16Index, bReverse)) {
  // The comma expression discards both parameters and yields 0, the same as separate casts
  // followed by a return.
  return (void)u16Index, (void)bReverse, 0;
}
L_UPCALL_DEFINE(void, U_KEELAR_vFollowRouteFromPt, (U32 u32Index, U32 u32StartAt, BOOLEAN bReverse),
                (u32Index, u32StartAt, bReverse)) {
  (void)u32Index, (void)u32StartAt, (void)bReverse;
}
L_UPCALL_DEFINE(void, U_KEELAR_vReverseRoute, (void), ()) {}
L_UPCALL_DEFINE(BOOLEAN, U_NAV_KEELAR_bIsWaypointCloseForKeelarNav, (U32 u32Index), (u32Index)) {
  // FALSE for every index: no waypoint counts as within the autopilot's reach.
  return (void)u32Index, FALSE;
}
L_UPCALL_DEFINE(void, U_KEELAR_vGotoWaypoint, (U32 u32Index, BOOLEAN bHold), (u32Index, bHold)) {
  (void)u32Index, (void)bHold;
}
L_UPCALL_DEFINE(BOOLEAN, U_CHART_GENERIC_bIsFolderOnCard, (U32 u32Count, U32 u32Slot, U32 u32Index),
                (u32Count, u32Slot, u32Index)) {
  // FALSE for every count, slot and index, so no user-chart folder is found on any card.
  return (void)u32Count, (void)u32Slot, (void)u32Index, FALSE;
}
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendMOBStart, (U16 u16Index), (u16Index)) { return (void)u16Index, 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendMOBCancel, (void), ()) { return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendTargetWaypoint, (U16 u16Index), (u16Index)) { return (void)u16Index, 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendGridWaypoint, (U16 u16Index), (u16Index)) { return (void)u16Index, 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendTargetCancel, (void), ()) { return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendGridCancel, (void), ()) { return 0; }
// Reports that no waypoint manager window is open.
L_UPCALL_DEFINE(BOOLEAN, T_NAV_GROUP_vWindowExist, (void), ()) { return FALSE; }
L_UPCALL_DEFINE(void, T_NAV_GROUP_vSetCurrentHighlight, (U16 u16Item), (u16Item)) { (void)u16Item; }
L_UPCALL_DEFINE(void, T_NAV_GROUP_vSetWaypointVisible, (U16 u16Item), (u16Item)) { (void)u16Item; }
L_UPCALL_DEFINE(void, T_NAV_EDIT_vResetState, (void), ()) {}
// Signals the bad-click semaphore, so opening the missing manager gives the error click instead of
// nothing; the signal's result is ignored.
L_UPCALL_DEFINE(void, T_NAV_GROUP_vSetup, (void), ()) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
L_UPCALL_DEFINE(void, T_NAV_GROUP_vHandleNewData, (const MESSAGE_NEW_DATA* pMsg), (pMsg)) { (void)pMsg; }
// FALSE tells the caller that the route editor did not open, for any route number.
L_UPCALL_DEFINE(BOOLEAN, T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup, (U16 u16Route), (u16Route)) {
  return (void)u16Route, FALSE;
}

L_UPCALL_DEFINE(void, U_KEELAR_vSendCommandOneParam, (U32 u32Command, U32 u32Param), (u32Command, u32Param)) {
  (void)u32Command;
  (void)u32Param;
}
L_UPCALL_DEFINE(void, U_KEELAR_vSkipNextRoutePt, (void), ()) {}
// The three point getters leave *pPoint exactly as the caller filled it, so callers must not rely
// on it changing.
L_UPCALL_DEFINE(void, T_KEELAR_vGetSternixCurrentPt, (POINT* pPoint), (pPoint)) { (void)pPoint; }
L_UPCALL_DEFINE(void, T_KEELAR_vGetSternixTargetPt, (POINT* pPoint), (pPoint)) { (void)pPoint; }
L_UPCALL_DEFINE(void, T_KEELAR_vGetSternixOriginPt, (POINT* pPoint), (pPoint)) { (void)pPoint; }
L_UPCALL_DEFINE(U32, T_KEELAR_u32GetKeelarBearingDeg, (void), ()) { return 0; }
L_UPCALL_DEFINE(U32, T_KEELAR_u32GetKeelarRemainDistFt, (void), ()) { return 0; }

#include "source/lsvc/lsvc.h"

// Contour following sends nothing; the count and text are never read, so a null point array is
// accepted.
L_UPCALL_DEFINE(void, U_KEELAR_vFollowContour, (const FTC_POINT* p, int n, const char* t), (p, n, t)) {
  (void)p, (void)n, (void)t;
}
L_UPCALL_DEFINE(void, U_KEELAR_vExtendFTContour, (const FTC_POINT* p, int n), (p, n)) { (void)p, (void)n; }
L_UPCALL_DEFINE(void, U_KEELAR_vStopGoto, (void), ()) {}
L_UPCALL_DEFINE(void, U_KEELAR_vAdjustAutoPilot, (U32 u32Heading), (u32Heading)) { (void)u32Heading; }
// Unlike the point getters, this one writes 0 to the index, and only when the pointer is not null.
L_UPCALL_DEFINE(void, T_KEELAR_vGetSternixTargetIndex, (U32* pu32Index), (pu32Index)) {
  if (pu32Index != nullptr) *pu32Index = 0;
}
L_UPCALL_DEFINE(void, U_KEELAR_vDeleteSternix, (const STERNIX* p), (p)) { (void)p; }
L_UPCALL_DEFINE(void, U_KEELAR_vFollowSternix, (U32 u32Slot, BOOLEAN bStart), (u32Slot, bStart)) {
  (void)u32Slot, (void)bStart;
}
// FALSE for every slot, so no recorded track counts as within a quarter mile.
L_UPCALL_DEFINE(BOOLEAN, U_NAV_KEELAR_bIsSternixCloseForKeelarNav, (U32 u32Slot), (u32Slot)) {
  (void)u32Slot;
  return FALSE;
}
L_UPCALL_DEFINE(void, T_NAV_GROUP_vEditSelectedSternix_Setup, (U32 u32Slot, U32 u32Mode), (u32Slot, u32Mode)) {
  // Leaves a trace naming the slot and mode in place of opening the track editor.
  log_me("NAV: no editor for recorded track %u (mode %u)", (unsigned)u32Slot, (unsigned)u32Mode);
}
L_UPCALL_DEFINE(void*, LIMNORAKeelarRequestTrack,
                (void* h, int nKind, double dLon, double dLat, double d1, double d2, float fOffset, int nSteps, int n3,
                 int n4),
                (h, nKind, dLon, dLat, d1, d2, fOffset, nSteps, n3, n4)) {
  (void)h, (void)nKind, (void)dLon, (void)dLat, (void)d1, (void)d2, (void)fOffset, (void)nSteps, (void)n3, (void)n4;
  // A null handle plus a trace line; there is no path to pass on to GetFTCTrack.
  log_me("NAV: no lake-chart contour tracing");
  return nullptr;
}
// Answers an empty path: the count becomes 0 when a count pointer is given, and the array is null,
// so a loop over the count runs zero times.
L_UPCALL_DEFINE(FTC_POINT*, GetFTCTrack, (void* h, int* pn), (h, pn)) {
  (void)h;
  if (pn != nullptr) *pn = 0;
  return nullptr;
}
// Same rule as GetFTCTrack: count 0 and a null array.
L_UPCALL_DEFINE(int*, GetFTCTrackDepths, (void* h, int* pn), (h, pn)) {
  (void)h;
  if (pn != nullptr) *pn = 0;
  return nullptr;
}
L_UPCALL_DEFINE(void, LIMNORAKeelarClear, (void* h), (h)) { (void)h; }
L_UPCALL_DEFINE(void, LIMNORAKeelarEnableSelectedContourHighlight, (void* h, FTC_RGBQUAD c, int n), (h, c, n)) {
  (void)h, (void)c, (void)n;
}
L_UPCALL_DEFINE(void, LIMNORAKeelarEnableSelectionImage, (void* h, const FTC_RGBQUAD* c, int a, int b), (h, c, a, b)) {
  (void)h, (void)c, (void)a, (void)b;
}
L_UPCALL_DEFINE(void, T_CHART_vSetKeelarPath, (const char* pcPath), (pcPath)) { (void)pcPath; }
L_UPCALL_DEFINE(void, T_CHART_vReRenderAll, (void), ()) {}

L_UPCALL_DEFINE(void, T_NAV_GROUP_vCheckWaypointInVisibleGroup, (void), ()) {}
L_UPCALL_DEFINE(void, T_NAV_vHandleUpdateNAVUITimer, (void), ()) {}
// The priority is ignored; with no manager there is nothing to close at any priority.
L_UPCALL_DEFINE(void, T_NAV_GROUP_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
L_UPCALL_DEFINE(void, T_NAV_EDIT_vUpdateWyptStateTable, (void), ()) {}
// Both track dialogs only leave a trace line naming the missing dialog.
L_UPCALL_DEFINE(void, T_NAV_EDIT_vCurrentTrackAppearanceSetup, (void), ()) {
  log_me("NAV: no current-track appearance dialog");
}
L_UPCALL_DEFINE(void, T_NAV_EDIT_vTrackDefaultsSetup, (void), ()) { log_me("NAV: no track defaults dialog"); }
L_UPCALL_DEFINE(void, T_NAV_EDIT_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
L_UPCALL_DEFINE(void, T_NAV_INFO_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
// Bad click: there is no snapshot to view.
L_UPCALL_DEFINE(void, T_NAV_vViewSnapshot, (void), ()) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
L_UPCALL_DEFINE(BOOLEAN, T_NAV_bIsSnapshotPreviewShown, (void), ()) { return FALSE; }
L_UPCALL_DEFINE(void, T_NAV_GROUP_vWaypointSettings_Setup, (void), ()) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
// With no icon choice to offer, the mark is made at once through T_NAV_vHandleMark, the slot
// NAV_vInstall fills with NAV_MARK_vHandleMark, so the request still marks with the default icon.
L_UPCALL_DEFINE(void, T_NAV_GROUP_vSelectWaypointIconForMark, (void), ()) {
  log_me("NAV: no icon choice, marked with the default icon");
  T_NAV_vHandleMark();
}

#include "source/common/db_types.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/u_fonts.h"
#include "source/navcalc/u_nav.h"
#include "source/ui/t_info.h"

// Filling the pane and publishing its scale are independent steps, so a null bitmap or window
// still lets ICPM be updated.
L_UPCALL_DEFINE(void, T_CHART_vDrawChartView, (BITMAP * pBitmap, const WINDOW_SPECIFICATION* pWindowSpec),
                (pBitmap, pWindowSpec)) {
  // The pane shows the chart background only.
  if (pBitmap != nullptr && pWindowSpec != nullptr) {
    const WINDOW_LOCATION& w = pWindowSpec->drawWindow;
    // The clip box is inclusive and its y axis grows upward, so top must be at least bottom; an
    // inverted box draws nothing. For left 0, right 479, bottom 0 and top 271, the fill is 480 by
    // 272 pixels from corner (0, 0).
    if (w.s32ClipRight >= w.s32ClipLeft && w.s32ClipTop >= w.s32ClipBottom) {
      G_BOX_vDrawFilled(pBitmap, G_COLOR_Load(gCOLOR_pcolColorTable + 100),
                        POINT{(PIXEL)w.s32ClipLeft, (PIXEL)w.s32ClipBottom}, (U32)(w.s32ClipRight - w.s32ClipLeft + 1),
                        (U32)(w.s32ClipTop - w.s32ClipBottom + 1));
    }
  }
  S32 s32Scale = 0;
  // SNCS must be fetched and lie in 2..31. That keeps the shift below between 1 and 30, so the
  // result is a positive S32; outside that range nothing is published.
  if (!H_DATABASE_bFetchS32(FCID("SNCS"), &s32Scale) || s32Scale < 2 || s32Scale > 31) return;
  // Example: SNCS 20 gives 1 << 12 = 4096; each step up in SNCS halves the value.
  const S32 s32PixelsPerMMM = (S32)((U32)1 << (32 - s32Scale));
  S32 s32Old = 0;
  // Writes ICPM only when it is missing or differs, so redraws at an unchanged scale skip the
  // database update.
  if (H_DATABASE_bFetchS32(FCID("ICPM"), &s32Old) && s32Old == s32PixelsPerMMM) return;
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ICPM"), s32PixelsPerMMM, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
L_UPCALL_DEFINE(void, T_CHART_vCallRegisterChartSelectMenuItem, (void), ()) {}
L_UPCALL_DEFINE(void, T_CHART_vChartDeclutterHandleZoom, (void), ()) {}
// FALSE: no chart card counts as open.
L_UPCALL_DEFINE(BOOLEAN, U_CHART_GENERIC_bIsChartCardOpen, (void), ()) { return FALSE; }
L_UPCALL_DEFINE(void, T_CHART_INFO_vHandlePortInfoMenu, (POINT * pPointMM, POSITION* pPosition),
                (pPointMM, pPosition)) {
  (void)pPointMM;
  (void)pPosition;
  // A trace stands in for the chart-info menu; the point and position are ignored.
  log_me("NAV: no chart info at the cursor");
}
// 0 is an empty bit mask: no depth chart folders on any card.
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

// The view checks answer FALSE for every view and split, so no pane is taken for the bird's-eye,
// weather or chart-plus-chart-left view.
L_UPCALL_DEFINE(BOOLEAN, T_NAV_bIsMyBirdsEyeCursorView, (LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit),
                (eView, eSplit)) {
  (void)eView;
  (void)eSplit;
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, T_NAV_WEATHER_bIsMyWeatherCursorView, (LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit),
                (eView, eSplit)) {
  (void)eView;
  (void)eSplit;
  return FALSE;
}
L_UPCALL_DEFINE(void, T_NAV_WEATHER_vHandleSatWxInfo, (void), ()) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
// The three key handlers answer FALSE, so the key counts as not taken.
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
// Defines one default per readout name. It ignores direction and language, does nothing on a null
// bitmap or anchor, and otherwise draws the background bar at the anchor with the fixed size and
// style given, leaving the anchor unchanged.
#define NAV_INFO_BOX_DEFINE(name)                                                                               \
  L_UPCALL_DEFINE(void, name, (BITMAP * pBitmap, POINT * pAnchor, VIB_DIRECTION eDirection, U32 u32Language),  \
                  (pBitmap, pAnchor, eDirection, u32Language)) {                                                \
    (void)eDirection;                                                                                           \
    (void)u32Language;                                                                                          \
    if (pBitmap == nullptr || pAnchor == nullptr) return;                                                       \
    T_INFO_vDrawInfoBar(pBitmap, 158, 101, pAnchor->x, pAnchor->y, IBS_SEMITRANSPARENT_WHITE_BAR);              \
  }
// Expanding the header's list gives every listed readout box this same body; a name added to the
// list gets a default too.
NAV_INFO_BOX_UPCALLS(NAV_INFO_BOX_DEFINE)
#undef NAV_INFO_BOX_DEFINE

L_UPCALL_DEFINE(BOOLEAN, T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup, (U16 u16Index), (u16Index)) {
  // The index is traced as four hex digits; then the bad click and FALSE report that no edit
  // window opened.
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
  // FALSE reports that no list opened, and the action is never called.
  log_me("NAV: no point list to choose from");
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
  // As with the point list, the action is not called.
  log_me("NAV: no waypoint list to choose from");
  return FALSE;
}

L_UPCALL_DEFINE(void, U_KEELAR_vDeleteWaypoint, (const WAYPOINT* pWaypoint), (pWaypoint)) { (void)pWaypoint; }
L_UPCALL_DEFINE(BOOLEAN, U_NAV_KEELAR_bIsSternixNavActive, (void), ()) { return FALSE; }
// Computes the boat-to-cursor distance itself rather than asking an autopilot, so this default
// gives a real answer.
L_UPCALL_DEFINE(BOOLEAN, U_NAV_KEELAR_bIsCursorPointCloseForKeelarNav, (void), ()) {
  S32 lat = 0, lon = 0, clt = 0, cln = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  // Short-circuit order: each boat coordinate must be fetched and flagged valid before the next
  // fetch runs. The cursor keys carry no validity flag. Any failure answers FALSE.
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat) || !bLat || !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon) ||
      !bLon || !H_DATABASE_bFetchS32(FCID("ICLT"), &clt) || !H_DATABASE_bFetchS32(FCID("ICLN"), &cln)) {
    return FALSE;
  }
  // POINT holds x then y, so longitude comes first for both boat and cursor.
  const POINT boat{lon, lat}, cursor{cln, clt};
  POLAR polar{0.0, 0.0};
  // A failed range calculation answers FALSE rather than guessing a distance.
  if (nv_CalcRngBrg(&boat, &cursor, 0.0, &polar) != NV_SUCCESS) return FALSE;
  // The range in nautical miles is converted to the internal distance unit and compared with
  // 402.336, which is 1609.344 / 4, a quarter statute mile in metres; the bound is inclusive.
  return dConvertToInternal(polar.Range, D_DISTANCE, U_NAUT_MILES) <= 402.336 ? TRUE : FALSE;
}
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendAddToTravelRoute, (U16 u16Index), (u16Index)) {
  (void)u16Index;
  return 0;
}

#include "source/core/h_database.h"

L_UPCALL_DEFINE(BOOLEAN, U_NAV_KEELAR_bIsKeelarConnectedBefore, (void), ()) {
  BOOLEAN b = FALSE;
  // b is read only after a successful fetch, so a missing SIUF answers FALSE just as a stored
  // FALSE does.
  return H_DATABASE_bFetchBoolean(FCID("SIUF"), &b) && b ? TRUE : FALSE;
}
// With no lake chart open there are zero lakes, and the lake-list set-up below cannot open a list.
L_UPCALL_DEFINE(int, U_CHART_GENERIC_nLakeListGetNumberOfRecords, (void), ()) { return 0; }
L_UPCALL_DEFINE(BOOLEAN, T_NAV_EDIT_bSelectLakeListSetup,
                (void (*pfAction)(U32), DB_TEXT_RECORD pConfirm, DB_TEXT_RECORD pTitle), (pfAction, pConfirm, pTitle)) {
  return (void)pfAction, (void)pConfirm, (void)pTitle, FALSE;
}
L_UPCALL_DEFINE(void, T_NAV_vCopyLakeListPoint, (U32 u32Index, POINT* pPoint, S32* ps32Scale),
                (u32Index, pPoint, ps32Scale)) {
  (void)u32Index, (void)pPoint;
  // Only the scale is written (0); the point keeps whatever the caller put in it.
  if (ps32Scale != nullptr) *ps32Scale = 0;
}
L_UPCALL_DEFINE(BOOLEAN, T_NAV_bIsMyChartPlusChartLeftView, (LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit),
                (eView, eSplit)) {
  (void)eView;
  (void)eSplit;
  return FALSE;
}
// A trace line stands in for the AIS limits dialog; the target list answers FALSE.
L_UPCALL_DEFINE(void, T_NAV_EDIT_vAisLimitsSetUp, (void), ()) { log_me("NAV: no AIS limits dialog"); }
L_UPCALL_DEFINE(BOOLEAN, T_NAV_vAisTargetListSetup, (void), ()) { return FALSE; }
L_UPCALL_DEFINE(void, T_NAV_EDIT_vResetWyptStateTable, (void), ()) {}
L_UPCALL_DEFINE(void, U_KEELAR_vUpdateContourStr, (const char* pcLabel), (pcLabel)) { (void)pcLabel; }
L_UPCALL_DEFINE(void, U_KEELAR_vOffsetFTContour, (const POINT* pPoints, U32 u32Count), (pPoints, u32Count)) {
  (void)pPoints, (void)u32Count;
}
// Reports zero usable paths and leaves the caller's path array untouched.
L_UPCALL_DEFINE(int, T_CHART_nGetFTCPaths, (char (*pacPaths)[8]), (pacPaths)) { return (void)pacPaths, 0; }
L_UPCALL_DEFINE(void*, U_CHART_GENERIC_vLIMNORAPilotInit,
                (double dLatitude, double dLongitude, int nMaxTrackPoints, double dTrackPointSpacing,
                 char* pcPickText, int* pnPickDepth, int* pnAzimuthFromStart, int* pnDeeperFlag, int* pnUserPicked),
                (dLatitude, dLongitude, nMaxTrackPoints, dTrackPointSpacing, pcPickText, pnPickDepth,
                 pnAzimuthFromStart, pnDeeperFlag, pnUserPicked)) {
  (void)dLatitude, (void)dLongitude, (void)nMaxTrackPoints, (void)dTrackPointSpacing, (void)pcPickText;
  (void)pnPickDepth, (void)pnAzimuthFromStart, (void)pnDeeperFlag, (void)pnUserPicked;
  // A null contour and none of the pick results written: nothing was picked.
  return nullptr;
}
L_UPCALL_DEFINE(void, T_NAV_GROUP_vSelectedSternixInfo, (U32 u32Slot, BOOLEAN bFromMenu), (u32Slot, bFromMenu)) {
  (void)bFromMenu;
  // A trace naming the slot stands in for the track's info window, whatever bFromMenu says.
  log_me("NAV: no info window for recorded track %u", (unsigned)u32Slot);
}
L_UPCALL_DEFINE(void, U_KEELAR_vFollowRoute, (U32 u32Index, BOOLEAN bToStart), (u32Index, bToStart)) {
  (void)u32Index, (void)bToStart;
}
