// The code-block decoder: a block's bytes fetched where its packet headers
// located them, its coding passes (significance propagation, magnitude
// refinement, cleanup) run with the MQ arithmetic decoder or, in the bypass
// style, raw bits, and its coefficients dequantised in place.
//
// The coefficients land in the image's code-block state array: stripes of
// 4 rows with a border stripe above and below and a border column on each
// side; every column entry of a stripe holds its 4 samples top to bottom as
// a flags word and a value word (sign in bit 31, magnitude below).
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_cache.h"
#include "source/jp2/jp2_image.h"
#include "source/jp2/jp2_structure.h"

// One entry of the MQ state table: entry 2s + m for state s, MPS m.
struct JP2_MQ_State {
  U32 mps;
  U32 qe;  // Qe shifted left by 16
  const JP2_MQ_State* nmps;
  const JP2_MQ_State* nlps;
};

constexpr int JP2_MQ_CONTEXTS = 19;

int JP2_MQ_Build_States_Look_Up_Table(JP2_MQ_State* table);

// Sizes the image's state array for blocks up to width x height and builds
// its MQ state table once. −1 when out of memory.
int JP2_EBCOT_Prepare(JP2_Image* image, JP2_Memory* mem, U32 width, U32 height);

// The words of one sample of a block of width w in the state array: the
// flags at the index, the value after it.
inline size_t JP2_EBCOT_Sample(U32 w, U32 x, U32 y) {
  return ((((size_t)(y >> 2) + 1) * (w + 2) + x + 1) * 4 + (y & 3)) * 2;
}

// Decodes block b of the band and dequantises it in place. −1 when the
// block's bytes cannot be held, or the cache's error; a stream cut short
// inside the block's bytes is none (its passes decode as far as they go).
int JP2_EBCOT_Decode_Block(JP2_Image* image, const JP2_Component* comp, JP2_Band* band, U32 b, const U8* zcTable,
                           U32 layers, JP2_Memory* mem, JP2_Cache* cache);

// Hands out the block of w x h the last decode left in the state array:
// its values to h lines of w samples (`stride` samples apart, 32-bit or
// 16-bit by `wide`), and leaves the array clear for the next block. Zeros
// when the array does not hold that block (it could not be decoded).
void JP2_EBCOT_Take_Block(JP2_Image* image, U32 w, U32 h, void* first, size_t stride, int wide);

// Dequantises a decoded block in place (the value words of its w x h
// samples): reversible to the signed integers, irreversible scaled by the
// band's step.
int JP2_Dequant_Block(const JP2_Band* band, U32 w, U32 h, U32* state, int irreversible, U32 roiShift, int fixedPoint,
                      int midPoint);
