// Rendering the lake chart into the instance's internal image: the grid
// for the scale, every sub-file that meets the picture, each tile's palette
// turned into display colours and stretched into place, coarser grids where
// the best one leaves the picture uncovered.
#include <cmath>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_contour.h"
#include "source/lakechart/cl_instance.h"
#include "source/lakechart/cl_palette.h"
#include "source/lakechart/cl_tiles.h"

// Set by each render to whether contour lines are shown and the scale is at most
// MAX_CONTOURTEXT_SCALE.
S32 DisplayContourText;
// The picture's pixel count, which the coverage of a render is measured against.
S32 PixelsPerScreen;

namespace {

// The tile buffer is cleared on the first render and whenever rendering switches between having a
// contour state and having none. This keeps tiles made in one case from being reused in the other.
const void* previousContourState;
bool firstRender = true;

// The number of pixels of the span at..at+extent that lie in 0..limit. Example: at -10, extent 50,
// limit 40 gives 40; at 30 gives 10; at -60 gives 0.
S32 Visible(S32 at, S32 extent, S32 limit) {
  S32 n;
  if (at < 0) {
    n = at + extent;
  } else if (at + extent > limit) {
    n = limit - at;
  } else {
    n = extent;
  }
  if (n > limit) n = limit;
  return n < 0 ? 0 : n;
}

void SetBounds(S32 width, S32 height, S32 e, S32 n, double scale) {
  // Half the picture in metres plus a one-metre margin; 640 pixels at 2.5 m/px gives a half width
  // of 800.
  const S32 hw = (S32)(width * 0.5 * scale), hh = (S32)(height * 0.5 * scale);
  XJImageBounds = ClBounds{e - 1 - hw, n - 1 - hh, e + 1 + hw, n + 1 + hh};
}

}  // namespace

// Draws one grid: every sub-file letter whose bounds meet the picture is walked tile by tile.
// covered restarts at 0 and grows by each tile's visible area, so it reports only this grid's
// coverage.
CL_BOOL LimnoraToQuorvaneImage2(ClInstanceHandle instance, S32 width, S32 height, S32 centreE, S32 centreN,
                                double scale, S32 grid, S32, S32 depthColors, S32 contourLines, S32 highlightDepth,
                                S32 highlightRange, S32* covered, void* contourState, ClAbortCallback abort,
                                long data, S32* failed) {
  *covered = 0;
  SetBounds(width, height, centreE, centreN, scale);
  if (firstRender || (contourState != nullptr) != (previousContourState != nullptr)) ClClearImageTileBuffer();
  firstRender = false;
  previousContourState = contourState;
  for (char letter = 'A'; letter <= MaxSubFileID; letter++) {
    char probe = letter;
    if (!ImageBoundsInFileBounds(grid, &probe, &XJImageBounds)) continue;
    ClTileWalk walk;
    if (!GetLIMNORAImageInit(width, height, centreE, centreN, scale, grid, letter, depthColors, contourLines,
                             highlightDepth, highlightRange, &walk))
      continue;
    while (ImageTile* tile = GetLIMNORAImageTile(&walk, grid, contourState, failed)) {
      // Tile entries are codes until converted, so this must come before stretching.
      ConvertQuorvaneColors(256, tile->palette);
      *covered += Visible(tile->imageY, tile->imageH, ImageHeight) * Visible(tile->imageX, tile->imageW, ImageWidth);
      if (instance != nullptr)
        StretchXJBits(instance, tile->imageX, tile->imageY, tile->imageW, tile->imageH, 0, 0, tile->width,
                      tile->height, tile->pixels, tile->height, tile->width, 256, tile->palette);
      ClFreeTile(tile);
      // An abort closes the walk and empties both buffers before returning 0; later letters are
      // not drawn.
      if (abort != nullptr && abort(instance, data)) {
        ClCloseTileWalk(&walk);
        ClEmptyReadBuffer();
        ClClearImageTileBuffer();
        return 0;
      }
    }
    ClCloseTileWalk(&walk);
  }
  return 1;
}

// Sets the depth-colour globals used by the palette conversion before any tile is drawn.
// DepthFactor is at least 1.
CL_BOOL LimnoraToQuorvaneImage(ClInstanceHandle instance, S32 width, S32 height, S32 centreE, S32 centreN,
                               double* scale, S32 lakeLevelOffset, S32, S32, S32 rotation, S32 depthColors,
                               S32 contourLines, S32 highlightDepth, S32 highlightRange, S32 safetyOn,
                               S32 safetyDepth, ClAbortCallback abort, long data, S32* failed) {
  DepthOffset = lakeLevelOffset;
  DepthFactor = depthColors > 1 ? depthColors : 1;
  if (lakeLevelOffset == -1 && AllowDbug != 0) Dbug = true;
  ShowHazardAreas = safetyOn;
  HazardDepth = safetyDepth;
  // Between MAX_CONTOURLINE_SCALE and twice it, the contour setting becomes 5; above twice it,
  // contour lines are off.
  if (contourLines && *scale > MAX_CONTOURLINE_SCALE) contourLines = *scale > 2.0 * MAX_CONTOURLINE_SCALE ? 0 : 5;
  DisplayContourText = contourLines && *scale <= MAX_CONTOURTEXT_SCALE;
  S32 grid = 0;
  // The first grid from index 1 with metresPerPixel at most the scale is used, else the last; grid
  // 0 is used only when there are fewer than two grids.
  if (NumGrids >= 2) {
    grid = NumGrids - 1;
    for (S32 i = 1; i < NumGrids; i++)
      if (GridDefs[i].metresPerPixel <= *scale) {
        grid = i;
        break;
      }
  }
  ClMakeGridCurrent(grid);
  PixelsPerScreen = width * height;
  S32 covered = 0;
  // The contour picked for following is painted into the tiles.
  KeelarState* drawing = ClKeelarDrawingState();
  CL_BOOL result = LimnoraToQuorvaneImage2(instance, width, height, centreE, centreN, *scale, grid, rotation,
                                           depthColors, contourLines, highlightDepth, highlightRange, &covered,
                                           drawing, abort, data, failed);
  // While the last pass left pixels uncovered, the next lower grid is drawn, stopping at grid 6.
  // Example: a start at 9 tries 8, 7 and 6.
  while (result && covered < PixelsPerScreen && grid - 1 > 5) {
    grid--;
    result = LimnoraToQuorvaneImage2(instance, width, height, centreE, centreN, *scale, grid, rotation, depthColors,
                                     contourLines, highlightDepth, highlightRange, &covered, drawing, abort, data,
                                     failed);
  }
  return result;
}
