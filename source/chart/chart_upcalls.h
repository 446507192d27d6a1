// Calls of the chart view into later subsystems: the 3D chart view and the
// chart object descriptions. Each default does the least its callers need
// (lsvc/l_upcall.h) until the subsystem installs its own.
#pragma once

#include "chartengine/ch2_text.h"
#include "lsvc/l_upcall.h"
#include "source/chart/chart_types.h"

// ------------------------------------------------------------ 3D chart view
// Default: no 3D view; nothing is visible in it, nothing clipped to it.
L_UPCALL_DECLARE(BOOLEAN, T_CHART_3D_bClipLineTo3DView,
                 (POINT * pA, POINT* pB, const GP_ROTCONTEXT* pRot, const NAV_VIEW_INFO* pView))
L_UPCALL_DECLARE(BOOLEAN, T_CHART_3D_bIn3DView, (const POINT* pPoint, U32 u32Mask, const NAV_VIEW_INFO* pView))
// Default: no dataset; the pointer is left untouched and the count is 0.
L_UPCALL_DECLARE(void, T_CHART_3D_vGetTilesInCurrentDataset, (BOX_BOUNDS * *ppBounds, S32* pnCount))
// Default: the point is left as it is.
L_UPCALL_DECLARE(void, T_CHART_3D_vProjectPoint,
                 (POINT * pPoint, S32 nAltitude, const POINT* pOffsetCentre, const POINT* pDataOrigin,
                  void* pDisplay))

// ------------------------------------------------------------ chart object descriptions
// Selects the language and depth unit of the object descriptions that
// follow. Default: no descriptions; 0x80000000.
L_UPCALL_DECLARE(U32, xp_Init,
                 (U32 u32Language, RESOURCECONTEXT2* pChart, RESOURCECONTEXT2* pPsg, RESOURCECONTEXT2* pPanorama,
                  U32 u32DepthUnit))
