// The lake-chart instance record and the library's internal entry points
// shared by its modules.
#pragma once

#include "source/base/types.h"
#include "source/lakechart/cl_bitmap.h"
#include "source/lakechart/cl_chart.h"

struct LakeListRecord {
  char* name;
  char* county;
  double latitude, longitude;
  S32 widthMetres, heightMetres, acres;
  S32 hiDef;
};

struct ClChartInstance {
  char path[128];
  BmImage image;
  S32 originEasting, originNorthing;
  S32 utmZone;
  S32 renderValid;
  double scale;
  ClRenderChartParams lastParams;
  U32 drawingGeneration;  // of the contour drawing state the render painted
  S32 lakeListLoaded;
  S32 lakeCount;
  char* lakeListText;
  LakeListRecord* lakeRecords;
};

// Renders the chart centred on (centreE, centreN) into the instance's
// internal image; false when the abort callback stopped it. failed is set
// when a tile could not be read or decoded.
CL_BOOL LimnoraToQuorvaneImage(ClInstanceHandle instance, S32 width, S32 height, S32 centreE, S32 centreN,
                               double* scale, S32 lakeLevelOffset, S32 highlightLakes, S32 seamless, S32 rotation,
                               S32 depthColors, S32 contourLines, S32 highlightDepth, S32 highlightRange,
                               S32 safetyOn, S32 safetyDepth, ClAbortCallback abort, long data, S32* failed);
CL_BOOL LimnoraToQuorvaneImage2(ClInstanceHandle instance, S32 width, S32 height, S32 centreE, S32 centreN,
                                double scale, S32 grid, S32 rotation, S32 depthColors, S32 contourLines,
                                S32 highlightDepth, S32 highlightRange, S32* covered, void* contourState,
                                ClAbortCallback abort, long data, S32* failed);
extern S32 DisplayContourText;
extern S32 PixelsPerScreen;

bool ClLakeListLoad(ClChartInstance* instance);
double AdjustToClosestScale(double metresPerPixel);
