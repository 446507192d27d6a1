// Contour following on the lake charts: locating the depth contour nearest
// a picked point in the finest depth layer, walking it pixel by pixel
// through the decoded depth tiles in both directions, and turning a walk
// into an offset, evenly spaced track with depths for the autopilot. Also
// paints the selection image and the followed contour into tiles as a
// render decodes them.
//
// A contour-follow state lives in the private heap; every request makes a
// new one and leaves the one it was given as it was. At most one state is
// the drawing state that renders paint.
#pragma once

#include "source/base/types.h"
#include "source/lakechart/cl_geometry.h"
#include "source/lakechart/cl_heap.h"
#include "source/lakechart/cl_tiles.h"

// A track point: longitude and latitude in millionths of a degree.
struct ClTrackPoint {
  S32 x, y;
};
struct ClRgb {
  U8 red, green, blue, unused;
};

// The first eight pixels of a direction, replayed by a trace.
struct ClFirstSteps {
  S32 x[8], y[8];
  S32 cell[8];
  U8 index[8];
  S32 count;
};

struct KeelarState {
  S32 command;  // 1 locate, 2 selection image, 3 trace, 4 highlight, 5 extend, 6 reverse, 7/8 restart
  ClPoint current;
  S32 pickRadius;
  ClRgb colour1, colour2;
  S32 lineWidth;
  S32 dashed;
  S32 itemCapacity;
  S32 (*items)[2];  // world points in 64ths of a metre
  S32 direction;    // 1 or 2
  double spacing;
  double offset;
  S32 offsetMargin;
  S32 option;
  S32 highlightOn;
  S32 maxPoints;
  S32 trackCount;
  ClTrackPoint* track;
  S32* depths;
  S32* offsetDepths;
  S32 locating;
  char pickText[32];
  S32 closed;
  S32 angle[2];
  S32 deeperSide[2];
  S32 pickSide[2];
  S32 itemCount;
  ClPoint start;
  ClPoint restart;
  ClPoint reference;
  U8 contourColour[3];  // red, green, blue
  ClPoint directionPoint[2];
  ClPoint* traced;
  S32 tracedCount;
  ClPoint* offsetPoints;
  S32 offsetCount;
  S32 layer;
  S32 startCell, startX, startY;
  ClFirstSteps first[2];
  S32 direction2Start;
  S32 farPoint[2];
  // Kept beside the record: the picked point and whether a trace ran.
  ClPoint picked;
  S32 farSet;
  S32 hasTrace;
};

// Most points a track may ask for, and most steps one direction of a walk
// takes, whatever the card holds.
constexpr S32 CL_MAX_TRACK_POINTS = 4096;
constexpr S32 CL_MAX_WALK_STEPS = 1 << 18;
constexpr S32 CL_KEELAR_ITEMS = 1024;

// Locates the contour nearest (easting, northing) within twice the view
// scale; null when none lies there, its depth plus the lake-level offset is
// negative, or memory is short. Outputs as the picker shows them.
KeelarState* LIMNORAKeelarInit(S32 easting, S32 northing, double viewScale, S32 maxTrackPoints, double spacing,
                               char* pickText, S32* depth, S32 angles[2], S32 deeperSides[2], S32 pickSides[2]);
// A new state holding the track of the request (kinds 1 to 7), or null;
// the given state is left as it was. Position in degrees (kinds 6 and 7).
KeelarState* LIMNORAKeelarRequestTrack(KeelarState* state, S32 kind, double latitude, double longitude, double offset,
                                       S32 offsetMargin, S32 option, S32 wantDepths);
CL_BOOL LIMNORAKeelarEnableSelectionImage(KeelarState* state, ClRgb colour1, ClRgb colour2, S32 lineWidth,
                                          S32 dashed);
void LIMNORAKeelarEnableSelectedContourHighlight(KeelarState* state, ClRgb colour, S32 lineWidth);
const ClTrackPoint* GetFTCTrack(const KeelarState* state, S32* count);
// Depth of each track point in tenths with the lake-level offset, at least
// 0; null without depths.
const S32* GetFTCTrackDepths(KeelarState* state, S32* count);
S32 IsFTCTrackContinuous(const KeelarState* state);
void LIMNORAKeelarClear(KeelarState* state);
KeelarState* CloneKeelar(const KeelarState* state);
// The state that renders paint, null for none; a counter that changes with
// every change of it or of its look.
KeelarState* ClKeelarDrawingState(void);
U32 ClKeelarDrawingGeneration(void);
// The instance goes with its heap: no drawing state, no buffered tiles.
void ClKeelarForgetAll(void);

// Carries out the state's command at the layer scale; TRUE when it ran.
CL_BOOL ProcessKeelarCommand(KeelarState* state, double renderScale);

// The walk (tiles through the five-slot buffer when a state is given).
bool GetNextDepthPixel(S32* x, S32* y, ImageTile** tile, KeelarState* state, S32 step, bool crossTiles, S32* index);
bool GoToNextPoint(S32 x, S32 y, S32* cx, S32* cy, ImageTile** tile, KeelarState* state, bool crossTiles,
                   S32* index);
void SetSurroundingPixels(S32 x, S32 y, ImageTile* tile, KeelarState* state, bool ring2, S32 marker, S32 index);
bool GetAdjoiningTile(S32* x, S32* y, ImageTile** tile, KeelarState* state);
// The tile's palette entry of the state's contour colour; -1 for none.
S32 ClContourIndex(const ImageTile* tile, const KeelarState* state);
// Paints the drawing state's contour into a freshly decoded tile.
void ProcessKeelarCrossingPoints(KeelarState* state, ImageTile* tile);
