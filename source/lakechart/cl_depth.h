// Depth and elevation at a point of the lake charts, read from the depth
// codes of the tile palettes.
#pragma once

#include "source/base/types.h"

struct ImageTile;

// The depth text of a tile pixel (x from the west, y from the south edge):
// 0 none (outside the tile, an area marker, a code outside the depth
// table), 1 no depth ("-999") or a band, 2 a contour; entry gets the
// pixel's palette entry.
int GetTileElevAtPoint(S32 x, S32 y, const ImageTile* tile, U8 entry[4], char* text, int size);
// The resolution of a depth query: among the grids that have tiles, the
// one nearest 1 metre per pixel (a tie goes to the finer), its metres per
// pixel and that rounded to whole metres as the half-size of the square
// searched around the position.
void ClDepthQueryResolution(double* scale, S32* halfSize);
