// Band buffers and dequantisation steps: one subband of one tile-component
// served as coefficient lines, top to bottom. The code-blocks of a block
// row are decoded when its first line is asked for, and only those that
// meet the decoding window (the band, or the part a region needs, with 5
// samples to spare for the filters); the row lives in a line store of one
// block row.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_decomp.h"
#include "source/jp2/jp2_structure.h"

struct JP2_Band_Buffer {
  JP2_Image* image;
  U32 tile, comp, res, band;  // band 0 is LL at resolution 0, else HL, LH, HH
  float gain;
  const U8* zc;  // the zero coding table of the band's orientation
  U32 wide;      // 32-bit samples, else 16-bit
  U32 maxWidth, maxHeight, across, stride;
  U32 x0, y0, x1, y1;                // the band, band coordinates
  U32 left, right, top, bottom;      // the decoding window
  U32 next;                          // the next line to deliver
  U32 rowTop, rowBottom;             // the block row in the store (empty: equal)
  U8* store;                         // the line store, one spare sample ahead
  U8* first;                         // its first line
  U64 storeBytes;                    // the line store's size
  U32 ownsStore;                     // a block of its own, else a part of the component's
  S32 refs;
};

// The band buffer of band b of resolution r of component c of tile t;
// gain is the resolution's gain of the irreversible path.
int JP2_Band_Buffer_New(JP2_Band_Buffer** out, JP2_Memory* mem, JP2_Image* image, U32 t, U32 c, U32 r, U32 b,
                        float gain);
int JP2_Band_Buffer_Delete(JP2_Band_Buffer** buffer, JP2_Memory* mem);
int JP2_Band_Buffer_Add_Ref(JP2_Band_Buffer* buffer);
U32 JP2_Band_Buffer_Get_Max_Block_Width(const JP2_Band_Buffer* buffer);
U32 JP2_Band_Buffer_Get_Max_Block_Height(const JP2_Band_Buffer* buffer);
// The next line's first sample (16 or 32 bits each), or null for a line
// outside the band or the window.
int JP2_Band_Buffer_Get_Next_Line(JP2_Band_Buffer* buffer, JP2_Decomp* d, void** line);

// The dequantisation steps of every band of every precinct of tile t.
int JP2_Dequant_Calculate_Step_Sizes(JP2_Image* image, U32 t);

// The band buffers of every decoded resolution of every component of tile
// t, each with its gain; −1 when out of memory (those made stay attached
// to the tile for JP2_Tile_Free_Band_Buffers).
int JP2_Tile_Allocate_Band_Buffers(JP2_Tile* tiles, JP2_Memory* mem, JP2_Image* image, U32 t);
int JP2_Tile_Free_Band_Buffers(JP2_Tile* tiles, JP2_Memory* mem, JP2_Image* image, U32 t);
