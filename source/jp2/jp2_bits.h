// The packet-header bit reader over the codestream cache, and the tag
// trees of a band's inclusion and zero bit-plane information.
//
// The reader honours the bit stuffing of packet headers: after a byte 0xFF
// a byte below 0x80 gives only its 7 low bits, and a byte of 0x80 or more is
// a marker, which reads as 255 (so does the end of the source). Callers
// that test a bit for being non-zero take 255 as 1, those that compare it
// with 1 as 0.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_cache.h"
#include "source/jp2/jp2_memory.h"

struct JP2_Read_Bits {
  JP2_Cache* cache;
  U32 pos;
  U8 bit;  // the bit of the current byte read next, 7 the most significant
  U8 byte;
  U8 ended;  // a read found the end of the data (set until the next position)
};

int JP2_Read_Bits_New(JP2_Read_Bits** out, JP2_Memory* mem, JP2_Cache* cache);
int JP2_Read_Bits_Delete(JP2_Read_Bits** reader, JP2_Memory* mem);
int JP2_Read_Bits_Set_Position(JP2_Read_Bits* r, U32 pos);
U32 JP2_Read_Bits_Get_Position(const JP2_Read_Bits* r);
// 0 or 1, or 255 at a marker or the end of the source.
int JP2_Read_Bits_Get_Next_Bit(JP2_Read_Bits* r);
int JP2_Read_Bits_Byte_Align(JP2_Read_Bits* r);
int JP2_Read_Bits_Skip_Optional_SOP_Marker(JP2_Read_Bits* r);
int JP2_Read_Bits_Skip_EPH_Marker(JP2_Read_Bits* r);

enum { JP2_TAG_ZERO_PLANES = 1, JP2_TAG_INCLUSION = 3 };

struct JP2_Tag_Level {
  U32 width, height, count;
};

struct JP2_Tag_Tree {
  U32 width, height;
  U32* leaves;  // the band's array: every decoded leaf value
  U32 levels;
  S32* nodes;  // level 0 first, up to the root, and one spare
  JP2_Tag_Level* levelTable;
  U32 nodeCapacity, levelCapacity;
  U32 layer;
};

U32 JP2_Tag_Num_Levels(U32 width, U32 height);
U32 JP2_Tag_Calc_Sum_Elements(U32 width, U32 height, U32 levels);
// Sizes the tree over a width x height leaf grid (keeping what is already
// allocated when it is large enough) and fills its nodes: 0 for an
// inclusion tree, −1 for a zero bit-plane tree. −1 when out of memory.
int JP2_Tag_Init_Tree(JP2_Tag_Tree* tree, JP2_Memory* mem, U32* leaves, U32 width, U32 height, U32 layer, int mode);
// Decodes one leaf of an inclusion tree up to the threshold (the layer).
int JP2_Tag_Rec_Read_Part_Tree(JP2_Tag_Tree* tree, U32 level, U32 column, U32 row, U32 offset, S32 threshold,
                               JP2_Read_Bits* r);
// Decodes one leaf of a zero bit-plane tree completely.
int JP2_Tag_Rec_Read_Tree(JP2_Tag_Tree* tree, U32 level, U32 column, U32 row, U32 offset, JP2_Read_Bits* r);
int JP2_Tag_Free_Tree(JP2_Tag_Tree* tree, JP2_Memory* mem);
