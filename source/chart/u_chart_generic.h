// The lake-chart wrapper: the only way into the lake-chart library. One
// instance on one card folder, its private heap and bitmap lent from the
// chart image memory, the render into a chart image in display colours,
// the chart folders of each card and the point-of-sale picture. Every entry
// point takes the lake-chart mutex 71 (re-pointing takes the render mutex
// 104).
#pragma once

#include "source/chart/chart_types.h"

enum DEPTHORA_PATH_TYPE : U32 { DEPTHORA_BASE = 0, DEPTHORA_SAT = 1, DEPTHORA_SAT_LAND = 37, DEPTHORA_SAT_CONTOUR = 38 };
constexpr U32 MAX_DEPTHORA_DIR = 63;
enum U_CHART_GENERIC_CHART_SOURCE_MODE : U32 { CSM_NORMAL = 0, CSM_LIMNORA = 1 };

void U_CHART_GENERIC_vChartCardOpen(U32 u32Device, U32 u32Folder, S32 nWidth, S32 nHeight);
void U_CHART_GENERIC_vChartCardOpen_LimnoraDualMMCPath(U32 u32Device, U32 u32Folder, S32 nWidth, S32 nHeight);
void U_CHART_GENERIC_vChartCardClose(void);
BOOLEAN CHART_GENERIC_bIsChartCardOpen(void);
BOOLEAN U_CHART_GENERIC_bIsChartCardValid(U32 u32Device, U32 u32Folder);
const char* U_CHART_GENERIC_pcChartCardName(U32 u32Device);

U32 U_CHART_GENERIC_vScanDepthoraFolders(U32 u32Device);
BOOLEAN CHART_GENERIC_bIsFolderOnCard(U32 u32Count, U32 u32Device, U32 u32Folder);
void U_CHART_GENERIC_vGetFolderPathID(U32 u32Folder, char* pcOut);
void U_CHART_GENERIC_vGetCurrentPathName(char* pcOut);
void U_CHART_GENERIC_vGetDeviceAndFolderPath(const char* pcPath, U32* pu32Device, U32* pu32Folder);

ERRORCODE U_CHART_GENERIC_vRenderChart(NAV_VIEW_INFO* pView);
BOOL U_CHART_GENERIC_bAbortCallBack_Limnora(void);
double U_CHART_GENERIC_fScaleAdjustment(const NAV_VIEW_INFO* pView);

// The texts of the open lake chart near a position, piece by piece, for
// the cursor info window: the depth of the nearest contour, then the
// objects around it. Begin is FALSE without a lake chart; Next gives null
// at the end; End must follow every Begin that gave TRUE. One enumeration
// at a time.
BOOLEAN U_CHART_GENERIC_bEnumChartInfoBegin(double dLatitude, double dLongitude);
const char* U_CHART_GENERIC_pcEnumChartInfoNext(void);
void U_CHART_GENERIC_pcEnumChartInfoEnd(void);

// Contour following: the depth contour picked at a position, with the
// pick's results; null without a lake chart or a contour there. Installed
// over the navigation's U_CHART_GENERIC_vLIMNORAPilotInit.
void* U_CHART_GENERIC_vLimnoraPilotInit(double dLatitude, double dLongitude, int nMaxTrackPoints,
                                        double dTrackPointSpacing, char* pcPickText, int* pnPickDepth,
                                        int* pnAzimuthFromStart, int* pnDeeperFlag, int* pnUserPicked);
// Installs the wrapper's contour-follow calls (the pick above, the track
// requests, their points and depths, clearing, the highlight and the
// selection image) over the navigation's upward calls.
void LAKECHART_vInstall(void);

// The lake list of the open lake chart; without one 0, FALSE, null or the
// empty text. Texts live in static buffers until the next call.
int CHART_GENERIC_nLakeListGetNumberOfRecords(void);
BOOLEAN U_CHART_GENERIC_bLakeListIsRecordValid(U32 u32Index);
const char* U_CHART_GENERIC_pcLakeListGetName(U32 u32Index);
double U_CHART_GENERIC_fLakeListGetLatitude(U32 u32Index);
double U_CHART_GENERIC_fLakeListGetLongitude(U32 u32Index);
BOOLEAN U_CHART_GENERIC_bLakeListIsHiDef(U32 u32Index);
const char* U_CHART_GENERIC_pcLakeListGetHiDefCode(void);
const char* U_CHART_GENERIC_pcLakeListGetInfo1(U32 u32Index);
const char* U_CHART_GENERIC_pcLakeListGetInfo2(U32 u32Index);
// The chart scale that shows the whole lake in 800 x 600 pixels.
S32 U_CHART_GENERIC_fLakeListGetChartScale(U32 u32Index);

// Point-of-sale chart mode (IPCG); installed over U_CHART_GENERIC_vSetPOSMode.
void U_CHART_GENERIC_vSetPOSModeLimnora(BOOLEAN bOn);
BOOLEAN U_CHART_GENERIC_bIsPOSMode(void);
