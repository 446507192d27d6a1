// What the packet headers say about the code-blocks of one band of one
// precinct: Lblock, passes, codeword segment lengths, and per layer the new
// passes, the length and the position of each block's contribution. Kept
// as parallel per-block arrays, block-major.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_image.h"
#include "source/jp2/jp2_memory.h"

// The code-block grid of a band inside a precinct.
struct JP2_Block_Grid {
  U32 across, down;
  U32 x0, y0, x1, y1;    // the band-in-precinct rectangle, x1 and y1 exclusive
  U32 originX, originY;  // the nominal position of the first block column and row
};

struct JP2_Block_Array {
  JP2_Block_Grid grid;
  U32 blockWidth, blockHeight;
  U32 segments;  // S: 60 with termination on each pass, 40 with bypass, else 1
  U32 layers;
  U32 count;
  U8* lblock;
  U8* passesRead;
  U32* segmentLengths;  // block * S + segment
  U8* newPasses;        // block * layers + layer
  U32* codeLengths;
  U32* codePositions;
};

int JP2_Block_Array_New(JP2_Block_Array** out, JP2_Memory* mem, const JP2_Component* comp, const JP2_Block_Grid* grid,
                        U32 layers, U32 blockWidth, U32 blockHeight);
int JP2_Block_Array_Delete(JP2_Block_Array** array, JP2_Memory* mem);
int JP2_Block_Array_Reset(JP2_Block_Array* a);
// The block's rectangle in band coordinates, clamped into the precinct's
// part of the band (width or height may be 0).
int JP2_Block_Array_Get_Position(const JP2_Block_Array* a, U32 block, U32* x, U32* y, U32* width, U32* height);

inline int JP2_Block_Array_Add_Segment_Length(JP2_Block_Array* a, U32 b, U32 s, U32 n) {
  a->segmentLengths[b * a->segments + s] += n;
  return 0;
}
inline U32* JP2_Block_Array_Get_Segment_Length_Array(JP2_Block_Array* a, U32 b) {
  return a->segmentLengths + (size_t)b * a->segments;
}
inline int JP2_Block_Array_Set_Code_Passes(JP2_Block_Array* a, U32 b, U32 l, U32 p) {
  a->newPasses[b * a->layers + l] = (U8)p;
  return 0;
}
inline U32 JP2_Block_Array_Get_Code_Passes(const JP2_Block_Array* a, U32 b, U32 l) {
  return a->newPasses[b * a->layers + l];
}
inline int JP2_Block_Array_Add_Code_Length(JP2_Block_Array* a, U32 b, U32 l, U32 n) {
  a->codeLengths[b * a->layers + l] += n;
  return 0;
}
inline int JP2_Block_Array_Set_Code_Length(JP2_Block_Array* a, U32 b, U32 l, U32 n) {
  a->codeLengths[b * a->layers + l] = n;
  return 0;
}
inline U32 JP2_Block_Array_Get_Code_Length(const JP2_Block_Array* a, U32 b, U32 l) {
  return a->codeLengths[b * a->layers + l];
}
inline int JP2_Block_Array_Set_Code_Position(JP2_Block_Array* a, U32 b, U32 l, U32 pos) {
  a->codePositions[b * a->layers + l] = pos;
  return 0;
}
inline U32 JP2_Block_Array_Get_Code_Position(const JP2_Block_Array* a, U32 b, U32 l) {
  return a->codePositions[b * a->layers + l];
}
inline int JP2_Block_Array_Increment_LBlock(JP2_Block_Array* a, U32 b) {
  a->lblock[b]++;
  return 0;
}
inline int JP2_Block_Array_Reset_LBlock(JP2_Block_Array* a, U32 b) {
  a->lblock[b] = 3;
  return 0;
}
inline U32 JP2_Block_Array_Get_LBlock(const JP2_Block_Array* a, U32 b) { return a->lblock[b]; }
inline int JP2_Block_Array_Add_Passes_Read(JP2_Block_Array* a, U32 b, U32 n) {
  a->passesRead[b] = (U8)(a->passesRead[b] + n);
  return 0;
}
inline U32 JP2_Block_Array_Get_Passes_Read(const JP2_Block_Array* a, U32 b) { return a->passesRead[b]; }
