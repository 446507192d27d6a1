// The pass that draws on the turned lake-chart picture what must stay
// upright and readable: contour depth labels, symbols, chart texts, lake and
// city names and road shields, with names competing for room on the
// screen.
#pragma once

#include "source/base/types.h"
#include "source/lakechart/cl_bitmap.h"
#include "source/lakechart/cl_chart.h"
#include "source/lakechart/cl_font.h"
#include "source/lakechart/cl_tiles.h"

struct ClChartInstance;

// What one pass draws into: the caller's bitmap with a copy of the chart's
// palette, the picture's centre and turn, the symbol bitmap last loaded and
// the errors met.
struct ClLabelContext {
  ClChartInstance* instance;
  BmImage target;
  S32 centreE, centreN;
  S32 rotation;
  char symbolFile[128];
  BmImage symbol;
  ClError textError, bitmapError;
  TextImages* text;
};

struct NameOnScreen {
  S32 west, south, east, north;
  S32 priority;
  S32 height;
  U32 colour, halo;
  S32 shield;
  char text[68];
};

extern NameOnScreen* NamesOnScreenBuffer;
extern S32 nNamesOnScreen, MaxNamesOnScreen;
extern S32 MinDistBetweenShields;

CL_BOOL LIMNORAPostRotationProcessing(ClLabelContext* context, S32 width, S32 height, S32 centreX, S32 centreY,
                                      double metresPerPixel, S32 lakeLevelOffset, S32 highlightLakes,
                                      S32 depthColors, S32 contourLines, S32 highlightDepth, S32 highlightRange,
                                      S32 showSafetyDepths, S32 safetyDepth, ClAbortCallback abort, long data);
// One contour depth label at a world point.
void DisplayTextChar(ClLabelContext* context, const char* text, int length, S32 x, S32 y, S32 angle, S32 size,
                     bool unfiltered);
// Offers a name for the screen; true when it was added as a new entry.
bool RoomForNameOnScreen(const char* text, int length, S32 shield, S32 priority, S32 height, U32 colour, U32 halo,
                         const ClBounds& rectangle);
void XJDisplayTextChar(ClLabelContext* context, const char* text, int length, S32 x, S32 y, S32 angle, S32 height,
                       U32 colour, U32 halo);
void XJDisplayBitmap(ClLabelContext* context, const char* file, S32 percent, S32 x, S32 y);
