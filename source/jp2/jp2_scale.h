// Region, scaling and line writing: a decode request (a rectangle in the
// output samples of channel 0, the image reduced or enlarged by a power of
// two) turned into each component's rectangle, the rectangle on the
// reference grid, the tiles that meet it and the levels each
// tile-component decodes; the reduction or enlargement left to do on
// decoded lines; and the clipping of each line to the rectangle before
// the caller's write callback.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_decomp.h"

constexpr int JP2_ERR_EMPTY_REGION = -67;

// Component c's output size after the factor in force.
void JP2_Scale_Output_Size(const JP2_Decomp* d, U32 c, U32* width, U32* height);

// Each component's region of the request [x0, x1) x [y0, y1) in channel
// 0's output samples, and the image's on the reference grid. Always 0.
int JP2_Partial_Decoding_Calculate_Regions(JP2_Decomp* d, U32 x0, U32 x1, U32 y0, U32 y1);
// The same, −67 when the region is empty for some component.
int JP2_Partial_Decoding_Valid_Region(JP2_Decomp* d, U32 x0, U32 x1, U32 y0, U32 y1);
// Tile t's levels to decode, decoded sizes and remaining factor per
// component, and whether it meets the region.
int JP2_Partial_Decoding_Init(JP2_Decomp* d, U32 t);

// The decode's scaling memory (−1 when it cannot be had), and its release.
int JP2_Scale_Init_Structure(JP2_Decomp* d);
int JP2_Scale_Free_Structure(JP2_Decomp* d);
// One line of m samples from L gathered lines of n (one after another):
// group means averaged over the lines, or with nearest set (palette
// indices) the last sample of each group of the first line.
int JP2_Scale_Downwards(const S32* lines, S32* out, U32 n, U32 L, U32 m, U32 factor, int nearest);
// e lines of n·e samples between line a and line b, interpolated.
int JP2_Scale_Upwards(const S32* a, const S32* b, S32* out, U32 n, U32 e);

// Writes the part of a line of count packed samples of component c,
// starting at (x, y) in its output samples, that lies in its region:
// the write callback's result, or 0 when nothing of it lies there.
int JP2_Clip_and_Write_Decomp_Array(JP2_Decomp* d, const U8* samples, U32 count, U32 y, U32 x, U32 c);
// Bytes per packed sample of a component of precision byte p (a signed
// component's byte is 256 less its depth).
inline U32 JP2_Packed_Size(U8 p) {
  const U32 depth = p > 128 ? 256u - p : p;
  return depth <= 8 ? 1 : depth <= 16 ? 2 : 4;
}
