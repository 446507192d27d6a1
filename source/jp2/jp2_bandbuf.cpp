// Band buffers and dequantisation steps.
#include "source/jp2/jp2_bandbuf.h"

#include <math.h>
#include <string.h>

#include "source/jp2/jp2_ebcot.h"

namespace {

constexpr float K = 1.2301741f;

// The gain of a band of the irreversible path, by the resolution's shape.
float BandGain(U32 b, U32 width, U32 height) {
  const bool wide = width >= 2, high = height >= 2;
  if (wide && high) return b == 2 ? 1 / (K * K) : 1;
  if (wide) return b == 1 ? K : 1 / K;
  if (high) return b == 0 ? K : 1 / K;
  return 1;
}

// A fixed-point step, held within 32 bits (the largest steps a stream can
// declare with the most levels' gain would not fit).
S32 ToFixed(double v) { return v >= 2147483647.0 ? 2147483647 : v <= 0 ? 0 : (S32)v; }

const JP2_Resolution& Resolution_Of(const JP2_Band_Buffer* bb) {
  return bb->image->tiles[bb->tile].comps[bb->comp].resolutions[bb->res];
}

// Decodes the block row holding line y into the store.
int DecodeRow(JP2_Band_Buffer* bb, JP2_Decomp* d, U32 y) {
  JP2_Image* im = bb->image;
  JP2_Tile& tile = im->tiles[bb->tile];
  JP2_Component& k = tile.comps[bb->comp];
  JP2_Resolution& res = k.resolutions[bb->res];
  const U32 ycb = res.ycb;
  const U64 top = (U64)(y >> ycb) << ycb, bottom = top + (1ull << ycb);
  bb->rowTop = (U32)(top > bb->y0 ? top : bb->y0);
  bb->rowBottom = (U32)(bottom < bb->y1 ? bottom : bb->y1);
  const size_t sample = bb->wide ? 4 : 2;
  // Columns no block of the window fills are zeros, never stale.
  memset(bb->first, 0, (size_t)bb->stride * sample * (bb->rowBottom - bb->rowTop));
  const U32 bandIndex = bb->res == 0 ? 0 : bb->band;
  for (U32 p = 0; p < res.across * res.down; p++) {
    JP2_Precinct& pr = res.precincts[p];
    if (pr.bands == nullptr) continue;
    JP2_Band& band = pr.bands[bandIndex];
    JP2_Block_Array* a = band.blocks;
    if (a == nullptr || band.y1 <= bb->rowTop || band.y0 >= bb->rowBottom) continue;
    band.gainStep = band.step * bb->gain;
    band.gainFixedStep = ToFixed((double)band.fixedStep * bb->gain + 0.5);
    for (U32 i = 0; i < a->count; i++) {
      U32 x, by, w, h;
      JP2_Block_Array_Get_Position(a, i, &x, &by, &w, &h);
      if (w == 0 || h == 0 || by != bb->rowTop) continue;
      if (!(bb->left < x + w && x < bb->right && bb->top < by + h && by < bb->bottom)) continue;
      if (JP2_Block_Array_Get_Passes_Read(a, i) == 0) continue;  // zeros
      const int err = JP2_EBCOT_Decode_Block(im, &k, &band, i, bb->zc, tile.layers, d->mem, d->cache);
      if (err != 0) return err;
      JP2_EBCOT_Take_Block(im, w, h, bb->first + (size_t)(x - bb->x0) * sample, bb->stride, bb->wide);
    }
  }
  return 0;
}

}  // namespace

namespace {

// Lays out band b of resolution r of component c of tile t in bb (cleared
// before): its window and the size of its line store, set in bb->storeBytes
// (0 for an empty band, above 0x7FFFFFF0 for one no block can hold).
void Lay_Out(JP2_Band_Buffer* bb, JP2_Image* im, U32 t, U32 c, U32 r, U32 b, float gain) {
  bb->image = im, bb->tile = t, bb->comp = c, bb->res = r, bb->band = b, bb->refs = 1;
  const JP2_Component& k = im->tiles[t].comps[c];
  const JP2_Resolution& res = k.resolutions[r];
  bb->gain = gain;
  if (k.transform == 0 && r > 0) bb->gain *= BandGain(b, res.x1 - res.x0, res.y1 - res.y0);
  // LL and LH share a table; HL and HH have their own.
  bb->zc = r == 0 || b == 1 ? im->sigLL : b == 0 ? im->sigHL : im->sigHH;
  bb->wide = k.wideSamples;
  const U32 slot = r == 0 ? 0 : b + 1;
  bb->x0 = res.bandX0[slot], bb->x1 = res.bandX1[slot], bb->y0 = res.bandY0[slot], bb->y1 = res.bandY1[slot];
  // The window: the part of the band the image's region needs, with 5
  // samples to spare for the filters; the whole band without a region.
  bb->left = 0, bb->top = 0, bb->right = 0xFFFFFFFFu, bb->bottom = 0xFFFFFFFFu;
  if (im->rx1 > im->rx0 && im->ry1 > im->ry0) {
    const U32 s = r == 0 ? k.levels : k.levels - r + 1u;
    const U32 dx = im->XRsiz[c], dy = im->YRsiz[c];
    auto at = [s](U32 v, U32 d) { return s >= 32 ? 0u : JP2_Ceil_Div(v, d) >> s; };
    const U32 x0 = at(im->rx0, dx), x1 = at(im->rx1, dx), y0 = at(im->ry0, dy), y1 = at(im->ry1, dy);
    bb->left = x0 > 5 ? x0 - 5 : 0, bb->top = y0 > 5 ? y0 - 5 : 0;
    bb->right = x1 + 5, bb->bottom = y1 + 5;
  }
  bb->next = bb->y0;
  if (bb->x1 > bb->x0 && bb->y1 > bb->y0) {
    const U32 w = bb->x1 - bb->x0, bw = 1u << res.xcb, bh = 1u << res.ycb;
    bb->maxWidth = w < bw ? w : bw;
    bb->maxHeight = ((bb->y1 - bb->y0 < bh ? bb->y1 - bb->y0 : bh) + 3) & ~3u;
    bb->across = (U32)(((U64)bb->x1 - 1) / bw - bb->x0 / bw + 1);
    bb->stride = bb->across * bb->maxWidth + (bb->wide ? 10 : 20);
    const size_t sample = bb->wide ? 4 : 2;
    bb->storeBytes = ((U64)bb->stride * bb->maxHeight + 2) * sample;
  }
}

// Gives bb its line store: the one at shared, else a block of its own.
int Take_Store(JP2_Band_Buffer* bb, JP2_Memory* mem, U8* shared) {
  if (bb->storeBytes == 0) return 0;
  if (shared != nullptr) {
    bb->store = shared;
  } else {
    bb->store = bb->storeBytes > 0x7FFFFFF0u ? nullptr : (U8*)JP2_Memory_Alloc(mem, (long)bb->storeBytes);
    if (bb->store == nullptr) return JP2_ERR_NO_MEMORY;
    bb->ownsStore = 1;
  }
  const JP2_Resolution& res = Resolution_Of(bb);
  const int err = JP2_EBCOT_Prepare(bb->image, mem, 1u << res.xcb, 1u << res.ycb);
  if (err != 0) return err;
  memset(bb->store, 0, (size_t)bb->storeBytes);
  bb->first = bb->store + (bb->wide ? 4 : 2);
  return 0;
}

int New_Buffer(JP2_Band_Buffer** out, JP2_Memory* mem, JP2_Image* im, U32 t, U32 c, U32 r, U32 b, float gain,
               U8* shared) {
  *out = nullptr;
  JP2_Band_Buffer* bb = (JP2_Band_Buffer*)JP2_Memory_Alloc(mem, (long)sizeof(JP2_Band_Buffer));
  if (bb == nullptr) return JP2_ERR_NO_MEMORY;
  memset(bb, 0, sizeof *bb);
  Lay_Out(bb, im, t, c, r, b, gain);
  const int err = Take_Store(bb, mem, shared);
  if (err != 0) {
    (void)JP2_Band_Buffer_Delete(&bb, mem);
    return err;
  }
  *out = bb;
  return 0;
}

}  // namespace

int JP2_Band_Buffer_New(JP2_Band_Buffer** out, JP2_Memory* mem, JP2_Image* im, U32 t, U32 c, U32 r, U32 b,
                        float gain) {
  return New_Buffer(out, mem, im, t, c, r, b, gain, nullptr);
}

int JP2_Band_Buffer_Delete(JP2_Band_Buffer** buffer, JP2_Memory* mem) {
  JP2_Band_Buffer* bb = *buffer;
  if (bb == nullptr) return 0;
  *buffer = nullptr;
  if (--bb->refs > 0) return 0;
  if (bb->store != nullptr && bb->ownsStore) {
    const int err = JP2_Memory_Free(mem, (void**)&bb->store);
    if (err != 0) return err;
  }
  return JP2_Memory_Free(mem, (void**)&bb);
}

int JP2_Band_Buffer_Add_Ref(JP2_Band_Buffer* bb) {
  bb->refs++;
  return 0;
}

U32 JP2_Band_Buffer_Get_Max_Block_Width(const JP2_Band_Buffer* bb) { return bb->maxWidth; }
U32 JP2_Band_Buffer_Get_Max_Block_Height(const JP2_Band_Buffer* bb) { return bb->maxHeight; }

int JP2_Band_Buffer_Get_Next_Line(JP2_Band_Buffer* bb, JP2_Decomp* d, void** line) {
  *line = nullptr;
  if (bb->store == nullptr) return 0;
  const U32 y = bb->next;
  if (y >= bb->y1) return 0;
  bb->next++;
  if (y < bb->top || y >= bb->bottom) return 0;
  if (y < bb->rowTop || y >= bb->rowBottom) {
    const int err = DecodeRow(bb, d, y);
    if (err != 0) return err;
  }
  *line = bb->first + (size_t)(y - bb->rowTop) * bb->stride * (bb->wide ? 4 : 2);
  return 0;
}

int JP2_Dequant_Calculate_Step_Sizes(JP2_Image* im, U32 t) {
  JP2_Tile& tile = im->tiles[t];
  for (U32 c = 0; c < im->Csiz; c++) {
    JP2_Component& k = tile.comps[c];
    if (k.resolutions == nullptr) continue;
    for (U32 r = 0; r <= k.levels; r++) {
      const JP2_Resolution& res = k.resolutions[r];
      for (U32 b = 0; b < res.bands; b++) {
        const U32 i = r == 0 ? 0 : 3 * (r - 1) + 1 + b;
        if (k.quantStyle == 1 && i > 0) {
          const S32 e = JP2_Band_Exponent(k, r, b);
          k.exponent[i] = e > 0 ? (U32)e : 0, k.mantissa[i] = k.mantissa[0];
        }
        float step = 1.0f;
        if (k.quantStyle != 0) {
          const int gb = r == 0 ? 0 : b < 2 ? 1 : 2;
          step = (1.0f + (float)k.mantissa[i] / 2048.0f) * ldexpf(1.0f, gb - (int)k.guardBits - (int)k.exponent[i]);
        }
        const S32 fixed = k.quantStyle == 0 ? (1 << 28) : ToFixed(ldexp((double)step, 28));
        for (U32 p = 0; p < res.across * res.down; p++) {
          JP2_Precinct& pr = res.precincts[p];
          if (pr.bands == nullptr) continue;
          JP2_Band& band = pr.bands[b];
          band.step = step, band.fixedStep = fixed;
        }
      }
    }
  }
  return 0;
}

// The line stores of a tile-component's band buffers share one block where
// the memory service has one of their whole size: a large untiled image
// then takes one block per component instead of one per band (the service
// has only a few blocks of each large size). Without such a block each band
// has a block of its own.
int JP2_Tile_Allocate_Band_Buffers(JP2_Tile* tiles, JP2_Memory* mem, JP2_Image* im, U32 t) {
  JP2_Tile& tile = tiles[t];
  for (U32 c = 0; c < im->Csiz; c++) {
    JP2_Component& k = tile.comps[c];
    if (k.resolutions == nullptr) continue;
    const U32 top = k.levelsToDecode < k.levels ? k.levelsToDecode : k.levels;
    U64 total = 0;
    for (U32 r = 0; r <= top; r++)
      for (U32 b = 0; b < (r == 0 ? 1u : 3u); b++) {
        JP2_Band_Buffer probe;
        memset(&probe, 0, sizeof probe);
        Lay_Out(&probe, im, t, c, r, b, 1.0f);
        size_t n = probe.storeBytes > 0x7FFFFFF0u ? 0x7FFFFFF0u : (size_t)probe.storeBytes;
        JP2_Memory_Align(&n);
        total += n;
      }
    if (k.bandStore != nullptr) (void)JP2_Memory_Free(mem, &k.bandStore);
    if (total > 0 && total <= 0x7FFFFFF0u) k.bandStore = JP2_Memory_Alloc(mem, (long)total);
    U8* shared = (U8*)k.bandStore;
    // The gain of the irreversible path grows by K in each dimension a
    // level synthesises with more than one sample.
    float g = 1.0f;
    for (U32 r = top + 1; r-- > 0;) {
      JP2_Resolution& res = k.resolutions[r];
      for (U32 b = 0; b < (r == 0 ? 1u : 3u); b++) {
        JP2_Band_Buffer* bb = nullptr;
        const int err = New_Buffer(&bb, mem, im, t, c, r, b, g, shared);
        if (err != 0) return err;
        res.bandBuffers[b] = bb;
        if (shared != nullptr) {
          size_t n = (size_t)bb->storeBytes;
          JP2_Memory_Align(&n);
          shared += n;
        }
      }
      if (res.x1 - res.x0 > 1) g *= K;
      if (res.y1 - res.y0 > 1) g *= K;
    }
  }
  return 0;
}

int JP2_Tile_Free_Band_Buffers(JP2_Tile* tiles, JP2_Memory* mem, JP2_Image* im, U32 t) {
  JP2_Tile& tile = tiles[t];
  int result = 0;
  for (U32 c = 0; c < im->Csiz; c++) {
    JP2_Component& k = tile.comps[c];
    if (k.resolutions != nullptr)
      for (U32 r = 0; r <= k.levels; r++)
        for (void*& slot : k.resolutions[r].bandBuffers) {
          JP2_Band_Buffer* bb = (JP2_Band_Buffer*)slot;
          slot = nullptr;
          const int err = JP2_Band_Buffer_Delete(&bb, mem);
          if (err != 0 && result == 0) result = err;
        }
    if (k.bandStore != nullptr) {
      const int err = JP2_Memory_Free(mem, &k.bandStore);
      if (err != 0 && result == 0) result = err;
    }
  }
  return result;
}
