// The lake-chart library: renders raster lake charts from a card folder
// into an 8-bit indexed bitmap with its palette and answers questions about
// the card (its name, its lake list, the nearest chart scale). Every block
// comes from the private heap the caller lends (cl_heap.h); one instance
// is open at a time; the caller serialises the calls.
#pragma once

#include "source/base/types.h"
#include "source/lakechart/cl_heap.h"

typedef struct ClChartInstance* ClInstanceHandle;
typedef void* ClEnumTextHandle;

struct ClColor {
  U8 ucRed, ucGreen, ucBlue;
};
struct ClPalette {
  int nColorCount;
  ClColor colors[256];
};
// Row 0 is the southern, bottom row.
struct ClBitmap {
  int iWidth, iHeight;
  U8* pData;
};

struct ClRenderChartParams {
  double dblLatitude;
  double dblLongitude;
  double dblScale;  // metres per output pixel; a render rewrites it UTM-corrected
  CL_BOOL bIsNorthUp;
  int iHeadingRotation;
  int iLakeLevelOffset;
  int iHighLightLimnoraLakes;
  int iSeamless;
  int iWantDepthColors;
  int iWantContourLines;
  int iHighlightDepth;
  int iHighlightDepthRange;
  CL_BOOL bShowSafetyDepths;
  int iSafetyDepth;
};

enum ClError {
  clError_Success = 0,
  clError_InvalidLatLon = 1,
  clError_ChartMemAlloc = 2,
  clError_ChartDbAccess = 3,
  clError_ChartFileIo = 4,
  clError_IconMemAlloc = 5,
  clError_TextMemAlloc = 6,
  clError_FontFileIo = 7,
  clError_FontFileMissing = 8,
  clError_FontFileEmpty = 9,
  clError_FontFileInvalid = 10,
  clError_FileIo = 11,
  clError_MemAlloc = 12,
  clError_ChartRenderAbort = 13,
};

// True asks the render to stop; polled between tiles.
typedef CL_BOOL (*ClAbortCallback)(ClInstanceHandle handle, long data);

// Null on failure; a null path stands for the empty path.
ClInstanceHandle ClCreateInstance(const char* cardPath);
// Re-opens the instance on another card path. False when that fails: the
// instance is then gone and the handle must be dropped.
CL_BOOL ClCreatePath(ClInstanceHandle handle, const char* cardPath);
void ClDestroyInstance(ClInstanceHandle handle);
ClError ClGetChartPalette(ClInstanceHandle handle, ClPalette** palette);
// params->dblScale is rewritten with the UTM-corrected scale.
ClError ClRenderChart(ClInstanceHandle handle, ClRenderChartParams* params, const ClBitmap* out,
                      ClAbortCallback abort, long data);
CL_BOOL ClCalcPixelCoord(ClInstanceHandle handle, const ClRenderChartParams* params, const ClBitmap* out,
                         double latitude, double longitude, int* x, int* y);
double ClAdjustToClosestScale(double metresPerPixel);
CL_BOOL ClChartCardName(const char* cardPath, char* text, int len);

int ClLakeListGetNumberOfRecords(ClInstanceHandle handle);
CL_BOOL ClLakeListIsRecordValid(ClInstanceHandle handle, int index);
const char* ClLakeListGetLakeName(ClInstanceHandle handle, int index);
const char* ClLakeListGetCountyName(ClInstanceHandle handle, int index);
double ClLakeListGetLatitude(ClInstanceHandle handle, int index);
double ClLakeListGetLongitude(ClInstanceHandle handle, int index);
double ClLakeListGetWidthInMeters(ClInstanceHandle handle, int index);
double ClLakeListGetHeightInMeters(ClInstanceHandle handle, int index);
double ClLakeListGetAcres(ClInstanceHandle handle, int index);
int ClLakeListIsHiDef(ClInstanceHandle handle, int index);
const char* ClLakeListGetType(ClInstanceHandle handle, int index);
const char* ClLakeListGetHiDefCode(void);

// Contour following: picks the depth contour nearest the position (view
// scale in metres per pixel; the pick radius is twice it) and returns its
// contour-follow state with the pick's depth text, depth, direction angles,
// deeper and picked sides; null when no contour is located. The state
// belongs to the contour-follow calls.
void* ClLIMNORAPilotInit(ClInstanceHandle handle, double latitude, double longitude, double viewScale,
                         int maxTrackPoints, double trackPointSpacing, char* pickText, int* pnPickDepth,
                         int* pnAzimuthFromStart, int* pnDeeperFlag, int* pnUserPicked);

// A position in the card's zone and hemisphere, truncated to whole metres;
// 0 on success.
int GeoToBitmapCoord(double latitude, double longitude, int utmZone, int* easting, int* northing);

// Chart-task settings of the depth colours: an overlay in progress (null:
// the lake chart is drawn alone) and the layer type of the map option.
void SetOverlayInProgressLimnora(const void* overlay);
void ClSetLayerType(int layerType);
// The card's depths are metric.
CL_BOOL IsDepthoraMetric(void);
