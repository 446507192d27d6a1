// The map context of one view of one map: zoom, view rectangle, the
// conversions between Mercator metres, absolute pixels (the map's finest
// grid), relative pixels (the view's screen pixels) and chart grid units,
// and the range functions that choose a chart scale.
#pragma once

#include "source/chartengine/ch2_types.h"
#include "source/navcalc/nv_calc.h"

// Filled by ch2_CalcMapZoom, and read by the view, chart-view and pixel functions.
struct MAPZOOM2 {
  SINT iScaling;
  // 256 times 2^iMaxOvz.
  SLONG slMsize;
  // View size in absolute pixels: screen size times fEle.
  SLONG slGCSizeX;
  SLONG slGCSizeY;
  FLOAT fMmPixX;
  FLOAT fMmPixY;
  // 2^iScaling; 1.0 after ch2_ClearMapZoom.
  FLOAT fEle;
  FLOAT fCve;
  FLOAT fCvf;
  FLOAT fCvd;
};

// Filled by ch2_CalcMapView. POINT fields are in absolute pixels, except the InMM fields, which
// are Mercator metres.
struct MAPVIEW2 {
  // Clamped so the view stays within the map's resolution, except when it is larger than the map.
  POINT sPointScreenOrg;
  // Inset from the view edge by the margin times fEle. These corners bound the point and segment
  // tests.
  POINT sPointLeftBottom;
  POINT sPointRightTop;
  POINT sPointMiddle;
  POINT sLeftBottomInMM;
  POINT sRightTopInMM;
  FLOAT fRange;
  // After ch2_CalcMapView this holds 60 times the coordinates, floored to multiples of fGridStep.
  POSITION sGridMiddle;
  FLOAT fGridStep;
  FLOAT fGridKlat;
};

// The view in chart units: absolute pixels shifted right by iMaxOvz.
struct CHARTVIEW2 {
  SINT iZoomLevel;
  SINT iScaling;
  UINT32 ulViewOrigX;
  UINT32 ulViewOrigY;
  UINT32 ulViewSizeX;
  UINT32 ulViewSizeY;
};

struct VIDEOMEMORYSIZE2 {
  SINT iWidth;
  SINT iHeight;
};

// Update in order: header, then ch2_CalcMapZoom, then ch2_CalcMapView, then ch2_CalcChartView.
// Each step reads fields the one before it wrote.
struct MAPCONTEXT2 {
  RECORDCONTEXT2 sRecordContext;
  MAPHEADER2 sMapHeader;
  MAPZOOM2 sMapZoom;
  MAPVIEW2 sMapView;
  CHARTVIEW2 sChartView;
  UINT16 usNumberOfLayers;
  UINT16 usCurrentLayerNumber;
  UINT32 ulAddrOfTheNextMapLayerRec;
  UINT32 ulLayerOnOffFlags[8];
  SINT slDepthValuesList[4];
  VIDEOMEMORYSIZE2 sVideoSize;
};

U32 ch2_GetMapHeader(const MAPCONTEXT2* mc, MAPHEADER2* out);
U32 ch2_SetMapHeader(MAPCONTEXT2* mc, const MAPHEADER2* in);
U32 ch2_ClearMapHeader(MAPCONTEXT2* mc);
U32 ch2_GetMapView(const MAPCONTEXT2* mc, MAPVIEW2* out);
U32 ch2_SetMapView(MAPCONTEXT2* mc, const MAPVIEW2* in);
U32 ch2_GetMapZoom(const MAPCONTEXT2* mc, MAPZOOM2* out);
U32 ch2_SetMapZoom(MAPCONTEXT2* mc, const MAPZOOM2* in);
U32 ch2_ClearMapView(MAPCONTEXT2* mc);
U32 ch2_ClearMapZoom(MAPCONTEXT2* mc);
U32 ch2_ClearChartView(MAPCONTEXT2* mc);

U32 ch2_CalcMapZoom(MAPCONTEXT2* mc, SINT scaling, SINT width, SINT height);
U32 ch2_SetScreenSize(MAPCONTEXT2* mc, SINT width, SINT height);
// centre is in absolute pixels; margin is in screen pixels.
U32 ch2_CalcMapView(MAPCONTEXT2* mc, POINT centre, SINT margin, BOOL* notClamped);
U32 ch2_CalcChartView(MAPCONTEXT2* mc);
U32 ch2_CalcScale(const MAPCONTEXT2* mc, double range, SINT* scaling);
U32 ch2_CalcRatio(double a, SINT b, FLOAT* out);
U32 ch2_CalcField(SLONG bottom, SLONG top, SINT a, SINT b, FLOAT* out);
FLOAT ch2_RoundGridStep(double x);
// Returns CH2_NO_MAP while iMapId is -1, as ch2_ClearMapHeader leaves it.
U32 ctk2r_GetViewRange(const MAPCONTEXT2* mc, FLOAT* out);

U32 ch2_MeterToPixel(const MAPCONTEXT2* mc, const POINT* in, POINT* out);
U32 ch2_PixelToMeter(const MAPCONTEXT2* mc, const POINT* in, POINT* out);
U32 ch2_AbsolutePixels(const MAPCONTEXT2* mc, const POINT* in, POINT* out);
U32 ch2_RelativePixels(const MAPCONTEXT2* mc, const POINT* in, POINT* out);
U32 ch2_GeographicToPixel(const MAPCONTEXT2* mc, const DMS_POSITION* in, POINT* out);
U32 ch2_DegrToPixel(const MAPCONTEXT2* mc, const POSITION* in, POINT* out);
U32 ch2_PixelToGeographic(const MAPCONTEXT2* mc, const POINT* in, DMS_POSITION* out);
U32 ch2_PixelToDegr(const MAPCONTEXT2* mc, const POINT* in, POSITION* out);
U32 ch2_IsPointInsideView(const MAPCONTEXT2* mc, const POINT* p, SINT margin, BOOL* inside);
U32 ch2_IsSegmentOutsideView(const MAPCONTEXT2* mc, const POINT* a, const POINT* b, SINT margin, BOOL* outside);
U32 ch2_ViewIntersection(const MAPCONTEXT2* mc, double slope, double intercept, POINT* first, POINT* second);

U32 ch2_RoundToMileFrac(double value, double step, FLOAT* out);
U32 ch2_RoundRange(double x, FLOAT* out);
// When inMetres is non-zero, a and b are metres and mc is not read.
U32 ch2_LinearDistance(const MAPCONTEXT2* mc, const POINT* a, const POINT* b, SINT inMetres, FLOAT* out);
U32 ch2_AutoRange(SLONG x1, SLONG y1, SLONG x2, SLONG y2, double minRange, SINT viewSize, FLOAT* out);
