// View choice and map rendering: the map that best shows a point at a
// zoom level, the detailed render of a chart image and the fast render of
// land and lake outlines in slices of at most 100 ms.
#pragma once

#include "source/chartengine/ch2_text.h"
#include "source/chart/chart_types.h"
#include "source/chartcache/u_chart_cache.h"

constexpr ERRORCODE CHART_OK = 0x80000000u;
constexpr ERRORCODE CHART_NO_CHART = 0x10008108u;
constexpr ERRORCODE CHART_STOPPED = 0x8100u;
// A map whose header gives no usable minimum field has no best level and
// is never chosen.
constexpr S32 CHART_NO_BEST_LEVEL = -0x7FFFFFFF;

// The best zoom level of a map: log2 of its minimum field in range units,
// rounded, plus its overzoom limit plus 15; CHART_NO_BEST_LEVEL for a
// field that is not a positive finite number.
S32 T_CHART_nBestLevel(const MAPHEADER2* pHeader);

ERRORCODE T_CHART_eChooseView(CHART_FILETYPE eType, S32 nZoom, POINT* pCenter, MAPCONTEXT2* pMap, POINT* pRelOut,
                              S32 nOverzoom, S32* pnSuitability, BOOLEAN* pbCovered, BOOLEAN bChartView);
ERRORCODE T_CHART_eRenderDetailedMap(MAPCONTEXT2* pMap, RESOURCECONTEXT2* pResource, NAV_VIEW_INFO* pView,
                                     BOOLEAN bChartView);
ERRORCODE T_CHART_eRenderFastMap(MAPCONTEXT2* pMap, RESOURCECONTEXT2* pResource, NAV_VIEW_INFO* pView,
                                 BOOLEAN bContinue);
BOOL T_CHART_bCheckpointDetailed(void);
BOOL T_CHART_bAbortDetailedRender(void);
// Renders stopped at a checkpoint since the start (a stop asked and taken).
U32 T_CHART_u32StopsTaken(void);
void T_CHART_vRequestAbortDetailedRender(void);
BOOLEAN T_CHART_bRendering(void);
void T_CHART_vSetRendering(BOOLEAN bOn);
// The lake chart is open: the selection filter does not apply.
void T_CHART_vSetLakeChartOpen(BOOLEAN bOpen);
BOOLEAN T_CHART_bLakeChartOpen(void);
