// The layer-code callbacks of a detailed chart render: a chain that puts
// the aerial photos, the fill of the pixels no area covered, the
// latitude/longitude grid and the release of the half-made image at their
// depth in the drawing order; and the 2D latitude/longitude grid itself.
//
// The detailed render owns the chain: before its first layer it names the
// image, view info, chart polygon filler and overlay style
// (T_CHART_vSetLayerCallbackRender) and installs the first link into its
// window info (T_CHART_vInstallLayerCallbacks); the presentation calls the
// installed link before each layer; after the last layer the render calls
// T_CHART_vFinishLayerCallbacks, which calls the chain with layer code 92
// until it is empty.
#pragma once

#include "source/chartengine/pl_present.h"
#include "source/chart/chart_types.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_datum.h"

enum PREMIUM_OVERLAY_STYLE : U32 {
  PREMIUM_OVERLAY_HIDDEN = 0,
  PREMIUM_OVERLAY_LAND = 1,
  PREMIUM_OVERLAY_LAND_AND_WATER = 2
};

// Grid spacing in degrees by chart scale 8 to 25 (index scale - 8): without
// cartography (also the perspective grid's) and over a chart.
constexpr S32 CHART_GRID_SCALES = 18;
extern const double dLatLonLineSpacing[CHART_GRID_SCALES];
extern const double dLatLonLineSpacingCartography[CHART_GRID_SCALES];
// The spacing for a chart scale; 0 for a scale outside 8 to 25 (no grid).
double T_CHART_dLatLonSpacing(S32 nChartScale, BOOLEAN bHasCartography);

// The engine colour of a grid line at the given degrees: 16 on a whole
// degree, 17 on a whole minute, else 18 (within half an arc-second).
S32 T_CHART_LatLonLineColor(double dDegrees);

// ------------------------------------------------------------ the chain
void T_CHART_vSetLayerCallbackRender(CHART_IMAGE* pImage, NAV_VIEW_INFO* pNVI, GL_POLYFILL* pPolyFill,
                                     PREMIUM_OVERLAY_STYLE eStyle);
// The first link: the photos when the style shows them and SPOT (60 when
// missing) is below 100, else the grid.
void T_CHART_vInstallLayerCallbacks(PLTK_WINDOWINFO* pWindowInfo);
// After the last layer: layer code 92 until the chain is empty.
void T_CHART_vFinishLayerCallbacks(PLTK_WINDOWINFO* pWindowInfo);

void T_CHART_vLayerCodeCallbackDrawAerialPhotos(PLTK_WINDOWINFO* pWindowInfo, UCHAR ucCode, UCHAR ucType);
void T_CHART_vLayerCodeCallbackFillUnfilledAreas(PLTK_WINDOWINFO* pWindowInfo, UCHAR ucCode, UCHAR ucType);
void T_CHART_vLayerCodeCallbackLatLonLines(PLTK_WINDOWINFO* pWindowInfo, UCHAR ucCode, UCHAR ucType);
void T_CHART_vLayerCodeCallbackHidden(PLTK_WINDOWINFO* pWindowInfo, UCHAR ucCode, UCHAR ucType);

// ------------------------------------------------------------ aerial photos
// The range of the photo search's retry k (1 to 6): f/2, f*2, f/4, f*4,
// f/8, f*8.
double T_CHART_dPhotoRetryRange(double fRange, S32 nTry);
// Lays the photo picture over the chart image inside the image's clip
// edges: SPOT 0 pastes the photo, else each RGB565 channel becomes
// (photo * (256 - a) + chart * a) >> 8 with a = SPOT * 255 / 100.
void T_CHART_vBlendPhotos(BITMAP* pChart, const COLOR* pPhoto, U32 u32Spot);
// The photo step for an image (its map context and view info): searches,
// decodes and lays the photos; TRUE when photos were found.
BOOLEAN T_CHART_bDrawAerialPhotos(CHART_IMAGE* pImage, NAV_VIEW_INFO* pNVI);

// ------------------------------------------------------------ 2D grid
void T_CHART_vRenderLatLonLines(NAV_VIEW_INFO* pNVI, BOOLEAN bHasCartography);
BOOLEAN T_CHART_bRenderLatLonPair(NAV_VIEW_INFO* pNVI, POSITION posStep, S32 nLimitsMM, DATUM_PLANE Datum);
