// The defaults of the navigation task's upward calls.
#include "source/nav/nav_upcalls.h"

L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendStopNavigation, (void), ()) { return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendSkipWaypoint, (void), ()) { return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendCurrentRoute, (const ROUTE* pRoute, BOOLEAN bReverse), (pRoute, bReverse)) {
  (void)pRoute;
  (void)bReverse;
  return 0;
}
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendTravelRoute, (U16 u16Index, BOOLEAN bReverse), (u16Index, bReverse)) {
  return (void)u16Index, (void)bReverse, 0;
}
L_UPCALL_DEFINE(void, U_KEELAR_vFollowRouteFromPt, (U32 u32Index, U32 u32StartAt, BOOLEAN bReverse),
                (u32Index, u32StartAt, bReverse)) {
  (void)u32Index, (void)u32StartAt, (void)bReverse;
}
L_UPCALL_DEFINE(void, U_KEELAR_vReverseRoute, (void), ()) {}
L_UPCALL_DEFINE(BOOLEAN, U_NAV_KEELAR_bIsWaypointCloseForKeelarNav, (U32 u32Index), (u32Index)) {
  return (void)u32Index, FALSE;
}
L_UPCALL_DEFINE(void, U_KEELAR_vGotoWaypoint, (U32 u32Index, BOOLEAN bHold), (u32Index, bHold)) {
  (void)u32Index, (void)bHold;
}
L_UPCALL_DEFINE(BOOLEAN, U_CHART_GENERIC_bIsFolderOnCard, (U32 u32Count, U32 u32Slot, U32 u32Index),
                (u32Count, u32Slot, u32Index)) {
  return (void)u32Count, (void)u32Slot, (void)u32Index, FALSE;
}
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendMOBStart, (U16 u16Index), (u16Index)) { return (void)u16Index, 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendMOBCancel, (void), ()) { return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendTargetWaypoint, (U16 u16Index), (u16Index)) { return (void)u16Index, 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendGridWaypoint, (U16 u16Index), (u16Index)) { return (void)u16Index, 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendTargetCancel, (void), ()) { return 0; }
L_UPCALL_DEFINE(U16, U_CONJUNX_u16SendGridCancel, (void), ()) { return 0; }
L_UPCALL_DEFINE(BOOLEAN, T_NAV_GROUP_vWindowExist, (void), ()) { return FALSE; }
L_UPCALL_DEFINE(void, T_NAV_GROUP_vSetCurrentHighlight, (U16 u16Item), (u16Item)) { (void)u16Item; }
L_UPCALL_DEFINE(void, T_NAV_GROUP_vSetWaypointVisible, (U16 u16Item), (u16Item)) { (void)u16Item; }
L_UPCALL_DEFINE(void, T_NAV_EDIT_vResetState, (void), ()) {}
L_UPCALL_DEFINE(BOOLEAN, T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup, (U16 u16Route), (u16Route)) {
  return (void)u16Route, FALSE;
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

L_UPCALL_DEFINE(void, U_KEELAR_vFollowContour, (const FTC_POINT* p, int n, const char* t), (p, n, t)) {
  (void)p, (void)n, (void)t;
}
L_UPCALL_DEFINE(void, U_KEELAR_vExtendFTContour, (const FTC_POINT* p, int n), (p, n)) { (void)p, (void)n; }
L_UPCALL_DEFINE(void, U_KEELAR_vStopGoto, (void), ()) {}
L_UPCALL_DEFINE(void, U_KEELAR_vAdjustAutoPilot, (U32 u32Heading), (u32Heading)) { (void)u32Heading; }
L_UPCALL_DEFINE(void, T_KEELAR_vGetSternixTargetIndex, (U32* pu32Index), (pu32Index)) {
  if (pu32Index != nullptr) *pu32Index = 0;
}
L_UPCALL_DEFINE(void, U_KEELAR_vDeleteSternix, (const STERNIX* p), (p)) { (void)p; }
L_UPCALL_DEFINE(void, U_KEELAR_vFollowSternix, (U32 u32Slot, BOOLEAN bStart), (u32Slot, bStart)) {
  (void)u32Slot, (void)bStart;
}
L_UPCALL_DEFINE(BOOLEAN, U_NAV_KEELAR_bIsSternixCloseForKeelarNav, (U32 u32Slot), (u32Slot)) {
  (void)u32Slot;
  return FALSE;
}
L_UPCALL_DEFINE(void, T_NAV_GROUP_vEditSelectedSternix_Setup, (U32 u32Slot, U32 u32Mode), (u32Slot, u32Mode)) {
  log_me("NAV: no editor for recorded track %u (mode %u)", (unsigned)u32Slot, (unsigned)u32Mode);
}
L_UPCALL_DEFINE(void*, LIMNORAKeelarRequestTrack,
                (void* h, int nKind, double dLon, double dLat, double d1, double d2, float fOffset, int nSteps, int n3,
                 int n4),
                (h, nKind, dLon, dLat, d1, d2, fOffset, nSteps, n3, n4)) {
  (void)h, (void)nKind, (void)dLon, (void)dLat, (void)d1, (void)d2, (void)fOffset, (void)nSteps, (void)n3, (void)n4;
  log_me("NAV: no lake-chart contour tracing");
  return nullptr;
}
L_UPCALL_DEFINE(FTC_POINT*, GetFTCTrack, (void* h, int* pn), (h, pn)) {
  (void)h;
  if (pn != nullptr) *pn = 0;
  return nullptr;
}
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
L_UPCALL_DEFINE(void, T_NAV_GROUP_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
L_UPCALL_DEFINE(void, T_NAV_EDIT_vUpdateWyptStateTable, (void), ()) {}
L_UPCALL_DEFINE(void, T_NAV_EDIT_vCurrentTrackAppearanceSetup, (void), ()) {
  log_me("NAV: no current-track appearance dialog");
}
L_UPCALL_DEFINE(void, T_NAV_EDIT_vTrackDefaultsSetup, (void), ()) { log_me("NAV: no track defaults dialog"); }
L_UPCALL_DEFINE(void, T_NAV_EDIT_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
L_UPCALL_DEFINE(void, T_NAV_INFO_vReset, (U32 u32Priority), (u32Priority)) { (void)u32Priority; }
L_UPCALL_DEFINE(void, T_NAV_vViewSnapshot, (void), ()) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
