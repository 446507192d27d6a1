// Defaults of the chart view's upward calls.
#include "source/chart/chart_upcalls.h"

L_UPCALL_DEFINE(BOOLEAN, T_CHART_3D_bClipLineTo3DView,
                (POINT * pA, POINT* pB, const GP_ROTCONTEXT* pRot, const NAV_VIEW_INFO* pView),
                (pA, pB, pRot, pView)) {
  (void)pA, (void)pB, (void)pRot, (void)pView;
  return FALSE;
}
L_UPCALL_DEFINE(BOOLEAN, T_CHART_3D_bIn3DView, (const POINT* pPoint, U32 u32Mask, const NAV_VIEW_INFO* pView),
                (pPoint, u32Mask, pView)) {
  (void)pPoint, (void)u32Mask, (void)pView;
  return FALSE;
}
L_UPCALL_DEFINE(void, T_CHART_3D_vGetTilesInCurrentDataset, (BOX_BOUNDS * *ppBounds, S32* pnCount),
                (ppBounds, pnCount)) {
  (void)ppBounds;
  if (pnCount != nullptr) *pnCount = 0;
}
L_UPCALL_DEFINE(void, T_CHART_3D_vProjectPoint,
                (POINT * pPoint, S32 nAltitude, const POINT* pOffsetCentre, const POINT* pDataOrigin, void* pDisplay),
                (pPoint, nAltitude, pOffsetCentre, pDataOrigin, pDisplay)) {
  (void)pPoint, (void)nAltitude, (void)pOffsetCentre, (void)pDataOrigin, (void)pDisplay;
}
L_UPCALL_DEFINE(U32, xp_Init,
                (U32 u32Language, RESOURCECONTEXT2* pChart, RESOURCECONTEXT2* pPsg, RESOURCECONTEXT2* pPanorama,
                 U32 u32DepthUnit),
                (u32Language, pChart, pPsg, pPanorama, u32DepthUnit)) {
  (void)u32Language, (void)pChart, (void)pPsg, (void)pPanorama, (void)u32DepthUnit;
  return 0x80000000u;
}
