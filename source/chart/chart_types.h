// The records that travel between the chart task, the views and every
// navigation renderer: the view context, one rendered chart image, the
// panes' saved-bitmap state, and the chart-source selection values.
#pragma once

#include "source/chartengine/ch2_view.h"
#include "source/chartengine/gr_context.h"
#include "source/common/g_types.h"
#include "source/base/types.h"
#include "source/navcalc/u_nav.h"

constexpr S32 CHART_IMAGE_WIDTH = 1024;
constexpr S32 CHART_IMAGE_HEIGHT = 768;
constexpr U32 CHART_IMAGE_SLOT_BYTES = (U32)CHART_IMAGE_WIDTH * CHART_IMAGE_HEIGHT * 2;  // 1,572,864
constexpr S32 CHART_IMAGES = 24;
constexpr S32 CHART_MAX_CHARTS = 472;
// Mercator metres: x wraps at ±20038300 on a world 40076600 wide; y is
// clamped to ±15433198.
constexpr S32 CHART_WORLD_WIDTH_MM = 40076600;
constexpr S32 CHART_HALF_WORLD_MM = 20038300;
constexpr S32 CHART_MAX_Y_MM = 15433198;

typedef struct tag_NAV_VIEW_INFO {
  BITMAP* pBitmap;
  GR_CONTEXT GrContext;
  POINT ptBoatMM;
  F32 fBoatHeading;
  POINT ptCenterMM;
  POINT CenterOffset;
  POINT ptOffsetCenterMM;
  POINT ptCenterRel;
  F32 fHeading;
  S32 nChartRotation;
  GP_ROTCONTEXT RotContext;
  S32 nWindowWidth, nWindowHeight;
  S32 nChartScale;
  S32 nPixelsPerMMM;
  S32 nEyeOffsetMM;
  S32 nHorizonMM;
  POINT ptDataOrigin;
  S32 nNumTiles;
  S32 nClipBottom, nClipLeftBottom, nClipRightBottom, nClipLeftHorizon, nClipRightHorizon;
  U32 u32VerticalExaggeration;
  S32 nCenterTile;
  S32 nWaterHeightFixed;
  BOOLEAN bPremiumRender;
  BOOLEAN bCursorActive;
  F32 fPixelsPerMM;
} NAV_VIEW_INFO;

typedef struct chart_image_tag {
  chart_image_tag* pOlder;
  chart_image_tag* pNewer;
  S32 nChartRotation;
  S32 nChartScale;
  BITMAP* pBitmap;
  S32 nPixelsPerMMM;
  POINT ptCenterRel;
  GP_ROTCONTEXT RotContext;
  MAPCONTEXT2 MapContext;
  S32 nSuitability;
  BOOLEAN bRenderComplete;
  // Its render ended on an error of the chart itself (not a stop): drawing
  // the same view again would meet it again.
  BOOLEAN bRenderFailed;
  BOOLEAN bChartView;
  char PathID[8];
  U8 DepthoraTransparency;
  U8 Chart_Type;
} CHART_IMAGE;

enum CHART_TYPE : U32 { CHART_TYPE_MAIN = 0, CHART_TYPE_LEFT = 1, CHART_TYPE_WEATHER = 2, CHART_TYPE_POPUP = 3 };

enum RENDERING_STATE : U32 {
  SBS_NONE = 0,
  SBS_FAST_IN_PROGRESS = 1,
  SBS_FAST_COMPLETE = 2,
  SBS_PARTIAL_PLUS_FAST_IN_PROGRESS = 3,
  SBS_PARTIAL_PLUS_FAST_COMPLETE = 4,
  SBS_COMPLETE = 5
};

typedef struct bitmap_state_tag {
  BOOLEAN bInvalidateSavedBitmap;
  RENDERING_STATE eSavedBitmapState;
  BOOLEAN bBitmapUpdateAvailable;
} CHART_BITMAP_STATE;

enum GPS_STATE : U32 { GPS_STATE_NONE = 0, GPS_STATE_NO_RECEIVER = 1, GPS_STATE_NO_FIX = 2, GPS_STATE_FIX = 3 };

enum CHART_SELECT_FILE_TYPE : U32 {
  CHART_SELECT_AUTO = 0,
  CHART_SELECT_INVALID = 0,
  CHART_SELECT_INTERNAL = 1,
  CHART_SELECT_BOTTOMCHART = 2,
  CHART_SELECT_BOTTOMANGLERPACK = 3,
  CHART_SELECT_TOPCHART = 4,
  CHART_SELECT_TOPANGLERPACK = 5,
  MAX_CHART_SELECTIONS = 6
};

// Bounds of a 3D terrain tile, Mercator metres.
struct BOX_BOUNDS {
  S32 s32South, s32West, s32North, s32East;
};

// One scale bar of the chart panes: its label (the number, the numbers of
// the bars of two and three lengths, the unit) and its length in metres.
struct SCALE_BAR_LENGTHS {
  const char* sNumber;
  const char* sNumber2;
  const char* sNumber3;
  const char* sUnits;
  U32 nMeters;
};
