// The division of a tile below each tile-component: resolution levels,
// their precincts, the subbands of each precinct and the code-blocks of
// each subband, with the per-layer bookkeeping of the packet decoder. Made
// when a tile's first tile-part is read, released when the tile is done.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_bits.h"
#include "source/jp2/jp2_block.h"
#include "source/jp2/jp2_image.h"

struct JP2_Band {
  U32 across, down;
  U32* inclusion;  // tag tree leaves, one per code-block
  U32* zeroPlanes;
  U32* firstLayer;   // per code-block: the layer that first included it
  U32* codedPlanes;  // per code-block: Mb less its zero bit-planes
  S32 mb;            // magnitude bit-planes of the band (guard bits + exponent - 1)
  S32 maxPasses;     // the most passes a block can have: 3 (Mb + ROI shift) - 2
  // The dequantisation step, in floating point and with 28 fraction bits,
  // and both scaled by the gain of the wavelet path.
  float step, gainStep;
  S32 fixedStep, gainFixedStep;
  JP2_Block_Array* blocks;  // null without code-blocks
  U32 x0, y0, x1, y1;       // band-in-precinct bounds, band coordinates
  U32 gridX, gridY;         // x0, y0 rounded down to the code-block grid
  JP2_Tag_Tree inclusionTree, zeroTree;
};

struct JP2_Precinct {
  U32 x0, y0, x1, y1;  // resolution coordinates, not clipped
  U32 empty;
  JP2_Band* bands;
  U32* headerPositions;  // per layer
  U32* processed;        // per layer
};

struct JP2_Resolution {
  U32 ppx, ppy;
  U32 across, down;                   // precincts
  U32 xcb, ycb;                       // code-block exponents at this level
  U32 precinctWidth, precinctHeight;  // on the reference grid
  U32 x0, y0, x1, y1;
  U32 bandX0[4], bandY0[4], bandX1[4], bandY1[4];  // LL, HL, LH, HH
  U32 bands;
  U32 precinctCounter;  // the position-driven orders' next precinct
  void* bandBuffers[3];
  JP2_Precinct* precincts;
  U32* layerBlock;  // the per-layer arrays of all precincts
};

// The exponent of band b (HL, LH, HH; 0 at resolution 0) of resolution r:
// its own, or with derived quantisation the LL band's less one per level
// above the lowest resolution.
inline S32 JP2_Band_Exponent(const JP2_Component& k, U32 r, U32 b) {
  if (k.quantStyle == 1) return (S32)k.exponent[0] + 1 - (S32)(r == 0 ? 1 : r);
  return (S32)k.exponent[r == 0 ? 0 : 3 * (r - 1) + 1 + b];
}

int JP2_Tile_Allocate_Resolution_to_Block_Arrays(JP2_Tile* tiles, JP2_Memory* mem, const JP2_Image* image, U32 t);
int JP2_Tile_Free_Resolution_to_Block_Arrays(JP2_Tile* tiles, JP2_Memory* mem, const JP2_Image* image, U32 t);
int JP2_Component_Allocate_Resolution_to_Block_Arrays(JP2_Component* comps, JP2_Memory* mem, const JP2_Image* image,
                                                      U32 t, U32 c);
int JP2_Component_Free_Resolution_to_Block_Arrays(JP2_Component* comps, JP2_Memory* mem, const JP2_Image* image, U32 t,
                                                  U32 c);
U32 JP2_Precinct_Array_Get_Processed(const JP2_Precinct* p, U32 layer);
void JP2_Precinct_Array_Set_Processed(JP2_Precinct* p, U32 layer);
U32 JP2_Precinct_Array_Approx_Packet_Header_Size(const JP2_Precinct* p);
