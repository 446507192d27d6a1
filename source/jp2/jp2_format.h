// Output line formatting: each reconstructed line of a tile-component
// taken from the wavelet synthesis (or its only band), the inverse colour
// transform applied across the first three components, the level shift
// removed with rounding and clipping, the reduction or enlargement left to
// do, and the samples packed into 1, 2 or 4 bytes in the chosen byte order
// for the line writer.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_decomp.h"
#include "source/jp2/jp2_wavelet.h"

constexpr int JP2_ERR_LINE_STOPPED = -51;

constexpr int JP2_ERR_MCT_PRECISION = -12;
constexpr int JP2_ERR_MCT_SAMPLING = -15;

// The size of the working lines (the main memory) once the main header is
// read: 0, or −6, −12, −15 when the colour transform cannot apply to the
// first three components, −1 when too large.
int JP2_Format_Decomp_Get_Main_Requirements(const JP2_Decomp* d, U32* size);
// Places the working lines in the zeroed main memory block, which the
// formatter then owns; the bytes it takes into *used.
int JP2_Format_Decomp_Set_Main_Memory(JP2_Decomp* d, void* block, U32* used);
// Both: the main memory sized, allocated, zeroed and placed; 0 or the
// error of sizing or allocating it.
int JP2_Format_Allocate_Main_Memory(JP2_Decomp* d);
// Releases the main memory.
int JP2_Format_Free(JP2_Decomp* d);
// Whether tile t's first three components go through the inverse colour
// transform.
bool JP2_Format_Colour_Transform(const JP2_Decomp* d, U32 t);
// Formats the next line of component c of tile t (the output channel index
// already set): 0, −51 when the line callback stops, or the error of a
// stage below.
int JP2_Format_Decomp(JP2_Wavelet_Decomp* wavelet, JP2_Decomp* d, U32 t, U32 c);

// Level shift, rounding and clipping of n samples of a component of
// precision byte p with g guard bits, by its path, into 32-bit values.
void JP2_Format_Level_Shift(const void* in, S32* out, U32 n, int reversible, int wide, U8 p, U32 g);
// Packs n values of precision byte p into 1, 2 or 4 bytes each, most
// significant byte first when msbFirst.
void JP2_Format_Pack(const S32* in, U8* out, U32 n, U8 p, int msbFirst);
