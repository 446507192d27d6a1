// The chart image pool: 24 images of 1024 x 768 in one static block, kept
// as a most-recently-used list under mutex 21; the lookup that finds the
// best image for a view, the suitability test, the allocator that lends the
// top of the image memory to the chart set-up, the per-chart tables and the
// small functions the views share.
#pragma once

#include "source/chartengine/ch2_text.h"
#include "source/common/view_types.h"
#include "source/chart/chart_types.h"
#include "source/chartcache/u_chart_cache.h"

// ------------------------------------------------------------ pool and images
CHART_IMAGE* T_CHART_pGetChartImage(const POINT* pCenterMM, S32 nRotation, S32 nScale, POINT* pPointOut,
                                    BOOLEAN* pbCovered, BOOLEAN bChartView, BOOLEAN bHasOffset, const char* pcPath,
                                    U8 u8Transparency, U8 u8Pane);
BOOLEAN T_CHART_bRenderingAvailable(NAV_VIEW_INFO* pView, S32 nClipLeft, S32 nClipBottom, BOOLEAN* pbOverzoom,
                                    BOOLEAN* pbCovered, BOOLEAN* pbComplete, BOOLEAN bChartView, BOOLEAN bHasOffset,
                                    U32 u32Pane);
BOOLEAN T_CHART_bIsChartImageSuitable(NAV_VIEW_INFO* pView, CHART_IMAGE* pNew, const CHART_IMAGE* pExisting,
                                      S32 nOverzoom, S32 nSuitability, BOOLEAN bCovered, BOOLEAN bChartView,
                                      BOOLEAN bExistingCovers);
void T_CHART_vReturnUnusedChartImage(CHART_IMAGE* pImage);
// A render of the image ended on an error of the chart itself: the image
// stands for its view at the scale, incomplete and failed, so that the
// view is not drawn again and again; what no layer of this render reached
// (the whole image when its scale was never set) shows the background.
void T_CHART_vSettleFailedImage(CHART_IMAGE* pImage, S32 nScale);
void T_CHART_vInvalidateChartImages(void);
// Takes the least recently used image (an unused one first) for a render:
// newest, scale 7, rotation -5, incomplete. Null while no image exists.
CHART_IMAGE* T_CHART_pTakeChartImage(void);
// Lends bytes from the top of the image memory (rounded up to the
// platform's alignment). Null, with a trace line, when the request does not
// fit: the caller gives up what it was loading and keeps what it has.
void* T_CHART_pvMalloc(U32 u32Bytes);
// The mark back at the top and the image count back at 24.
void T_CHART_vResetImageMemory(void);
// The start of the image memory, lent whole to the internal-flash update
// while the chart task is stopped.
void* T_CHART_pvImageMemory(void);
S32 T_CHART_nChartImageCount(void);
CHART_IMAGE* T_CHART_pImage(S32 nIndex);
// Marks every saved picture stale and drops the images (installed as the
// navigation's T_CHART_vReRenderAll).
void CHART_IMAGE_vReRenderAll(void);
BOOLEAN T_CHART_bTakeDropAllImages(void);
void T_CHART_vEnableChartInPopupWindow(BOOLEAN bEnable);
BOOLEAN T_CHART_bChartInPopupWindow(void);
void T_CHART_vCopyBitmap(BITMAP* pDestination, const BITMAP* pSource, const WINDOW_LOCATION* pWindow);
// The panes' saved-bitmap states: main, left, weather.
CHART_BITMAP_STATE* T_CHART_pBitmapState(CHART_TYPE ePane);

// Window borders: pixels from the view's centre to the window's edges.
void T_CHART_vSetBorders(S32 nLeft, S32 nRight, S32 nBottom, S32 nTop);
struct CHART_BORDERS {
  S32 nLeft, nRight, nBottom, nTop;
};
CHART_BORDERS T_CHART_Borders(void);

// ------------------------------------------------------------ map context and chart tables
void T_CHART_vInitializeMapContext(MAPCONTEXT2* pMap, S32 nWidth, S32 nHeight);
BOOLEAN T_CHART_bGetCurrentMapContext(CHART_FILETYPE eType, const POINT* pCenter, MAPCONTEXT2* pMap,
                                      RESOURCECONTEXT2** ppResource);
BOOLEAN T_CHART_bGetResourceContext(RESOURCECONTEXT2** ppResource, S32 nChartId);
BOOLEAN T_CHART_bGetMapDirectory(MAPDIRECTORY2** ppDirectory, S32 nChartId);
BOOLEAN T_CHART_bChartsAreLoaded(void);
void T_CHART_vSetChartsAreLoaded(BOOLEAN bLoaded);

// Map-relative pixel of a Mercator point in the map context's view, and back.
void T_CHART_vConvertMMtoRelPixel(const MAPCONTEXT2* pMap, const POINT* pMM, POINT* pRel);
void T_CHART_vConvertRelPixelToMM(const MAPCONTEXT2* pMap, const POINT* pRel, POINT* pMM);

// ------------------------------------------------------------ view functions
BOOLEAN T_CHART_bCheckErrorConditions(S32* pnBoatY, S32* pnBoatX, F32* pfHeading);
GPS_STATE T_CHART_eGpsState(void);

// The per-chart tables, filled by the chart set-up. Entries by chart-list
// position: resource contexts, map directories, best scales. By chart id:
// removable flags and select types.
struct CHART_TABLES {
  RESOURCECONTEXT2* pResourceContext[CHART_MAX_CHARTS];
  MAPDIRECTORY2* pMapDirectory[CHART_MAX_CHARTS];
  S32* pnBestChartScale[CHART_MAX_CHARTS];
  BOOLEAN bChartDeviceIsRemovable[CHART_MAX_CHARTS];
  CHART_SELECT_FILE_TYPE eChartSelectFileType[CHART_MAX_CHARTS];
  CHARTCONFIG2 aChartList[CHART_MAX_CHARTS];
  S32 nNumCharts;
};
CHART_TABLES& T_CHART_Tables(void);
// The port-services tables by chart id: the one inside the chart file and
// the one of its port-services companion file; none where the chart has
// none. Set up with the charts, in the image memory.
struct BPTABLE;
extern BPTABLE* g_pPortPagesTable[CHART_MAX_CHARTS];
extern BPTABLE* g_pPortPagesTable2[CHART_MAX_CHARTS];
// Clears the five per-chart tables, both port-services tables and the
// count.
void T_CHART_vClearTables(void);
