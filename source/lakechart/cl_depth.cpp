// Depth texts of tile pixels, read from the depth codes of the tile palette.
#include "source/lakechart/cl_depth.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_palette.h"
#include "source/lakechart/cl_tiles.h"

// Returns 0 when there is no text (point outside the tile, a resolution colour or an unknown
// code), 2 for a single depth, and 1 for a depth range or "-999"; entry receives the pixel's
// palette entry whenever the point lies inside the tile.
int GetTileElevAtPoint(S32 x, S32 y, const ImageTile* tile, U8 entry[4], char* text, int size) {
  if (size > 0) text[0] = '\0';
  if (tile == nullptr || x < 0 || y < 0 || x >= tile->width || y >= tile->height) return 0;
  const U8* e = tile->palette[tile->pixels[(size_t)y * tile->width + x]];
  std::memcpy(entry, e, 4);
  if (std::memcmp(e, StandardResColorIn, 4) == 0 || std::memcmp(e, ProvastoColorIn, 4) == 0) return 0;
  // Entries with a first byte of 254 or 255 are depth codes, unless both other bytes are 255.
  const bool codeLike = e[0] >= 254 && !(e[1] == 255 && e[2] == 255);
  if (!codeLike) {
    std::snprintf(text, size, "-999");
    return 1;
  }
  const int code = ClDepthCode(e);
  if (code < 0) return 0;
  const char* mark = !Dbug ? "" : e[0] == 254 ? "(SR)" : "(" CL_HIDEF_MARK ")";
  S32 first = SymDep[code - minsym][0] + DepthOffset, second = SymDep[code - minsym][1];
  if (first < 0) first = 0;
  // A second value of 0 marks a single depth, so that value takes no offset.
  if (second == 0) {
    std::snprintf(text, size, "%i feet %s", (int)first, mark);
    return 2;
  }
  second += DepthOffset;
  if (second < 0) second = 0;
  if (first == second) {
    std::snprintf(text, size, "%i feet %s", (int)first, mark);
  } else {
    std::snprintf(text, size, "%i to %i feet %s", (int)first, (int)second, mark);
  }
  return 1;
}

void ClDepthQueryResolution(double* scale, S32* halfSize) {
  S32 coarse = 0;
  for (S32 i = 0; i < NumGrids; i++) {
    if (!GridDefsValid[i]) continue;
    const double m = GridDefs[i].metresPerPixel;
    if (m > 1) {
      coarse = i;
      continue;
    }
    if (i == 0) {
      *scale = 1;
      *halfSize = 1;
      return;
    }
    // Of the fine grid and the last coarse grid, keeps whichever lies nearer to one metre,
    // favouring the fine grid on a tie: with m 0.5 and mc 2, 0.5 is not above 1, so the scale is
    // 0.5 and halfSize rounds to 1.
    const double mc = GridDefs[coarse].metresPerPixel;
    *scale = 1 - m > mc - 1 ? mc : m;
    *halfSize = (S32)std::lround(*scale);
    return;
  }
  *scale = NumGrids > 0 ? GridDefs[coarse].metresPerPixel : 1;
  *halfSize = (S32)std::lround(*scale);
}
