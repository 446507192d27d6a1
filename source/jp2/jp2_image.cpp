// The image record, the tile and tile-component tables, the TLM table and
// the code-block context tables.
#include "source/jp2/jp2_image.h"

#include <string.h>

#include <initializer_list>

#include "source/jp2/jp2_structure.h"

namespace {

// Allocates count zeroed elements of T; the byte count is passed as a long.
template <typename T>
int AllocArray(JP2_Memory* mem, T** out, size_t count) {
  *out = (T*)JP2_Memory_Alloc(mem, (long)(count * sizeof(T)));
  if (*out == nullptr) return JP2_ERR_NO_MEMORY;
  memset((void*)*out, 0, count * sizeof(T));
  return 0;
}

template <typename T>
int FreeIf(JP2_Memory* mem, T** p) {
  // Lets callers free fields that were never allocated, as in a partly built image.
  if (*p == nullptr) return 0;
  return JP2_Memory_Free(mem, (void**)p);
}

// Frees the tables, the per-component arrays and the other image-owned buffers; it stops at the
// first failure and leaves the rest in place.
int FreeExtraBuffers(JP2_Image* im, JP2_Memory* mem) {
  int err = 0;
  for (void** p : {(void**)&im->sigLL, (void**)&im->sigHL, (void**)&im->sigHH, (void**)&im->signCtx,
                   (void**)&im->precision, (void**)&im->XRsiz, (void**)&im->YRsiz, (void**)&im->region,
                   (void**)&im->gridRegion, (void**)&im->ppm.positions, (void**)&im->ppm.lengths,
                   (void**)&im->mqStates, (void**)&im->blockState, (void**)&im->blockData})
    if (err == 0) err = FreeIf(mem, p);
  return err;
}

// The three zero-coding tables are indexed by an 8-bit neighbour pattern, hence 256 entries; the
// sign table by two 2-bit codes, hence 16; the rest take one entry per component. On failure the
// arrays already made stay for the caller to free.
int AllocExtraBuffers(JP2_Image* im, JP2_Memory* mem, int n) {
  int err = AllocArray(mem, &im->sigLL, 256);
  if (err == 0) err = AllocArray(mem, &im->sigHL, 256);
  if (err == 0) err = AllocArray(mem, &im->sigHH, 256);
  if (err == 0) err = AllocArray(mem, &im->signCtx, 16);
  if (err == 0) err = AllocArray(mem, &im->precision, (size_t)n);
  if (err == 0) err = AllocArray(mem, &im->XRsiz, (size_t)n);
  if (err == 0) err = AllocArray(mem, &im->YRsiz, (size_t)n);
  if (err == 0) err = AllocArray(mem, &im->region, (size_t)n);
  if (err == 0) err = AllocArray(mem, &im->gridRegion, (size_t)n);
  return err;
}

}  // namespace

int JP2_Image_New(JP2_Image** out, JP2_Memory* mem, int components) {
  *out = nullptr;
  // Rejects a component count below 1 or above 16384.
  if (components < 1 || components > JP2_MAX_COMPONENTS) return JP2_ERR_COMPONENTS;
  JP2_Image* im = (JP2_Image*)JP2_Memory_Alloc(mem, (long)sizeof(JP2_Image));
  if (im == nullptr) return JP2_ERR_NO_MEMORY;
  memset(im, 0, sizeof *im);
  im->isJP2 = 1;
  im->Csiz = im->componentsAllocated = (U16)components;
  // Until the SIZ values arrive, the image counts as one tile.
  im->tilesAcross = im->tilesDown = im->numTiles = 1;
  int err = AllocExtraBuffers(im, mem, components);
  if (err == 0) {
    _JP2_Image_Generate_Band_Context_Tables(im);
    _JP2_Image_Generate_Sign_Context_Tables(im);
    err = JP2_TLM_Marker_Array_New(&im->tlm, mem);
  }
  // im was zeroed, so FreeIf skips every buffer the failed step never reached.
  if (err != 0) {
    (void)FreeExtraBuffers(im, mem);
    (void)JP2_Memory_Free(mem, (void**)&im);
    return err;
  }
  *out = im;
  return 0;
}

int JP2_Image_Delete(JP2_Image** image, JP2_Memory* mem) {
  JP2_Image* im = *image;
  if (im == nullptr) return 0;
  // The tiles go first, since deleting them reads numTiles and the component counts from the
  // image.
  int err = JP2_Tile_Array_Delete(&im->tiles, mem, im);
  if (err == 0) err = FreeExtraBuffers(im, mem);
  if (err == 0) err = JP2_TLM_Marker_Array_Delete(&im->tlm);
  if (err == 0) err = JP2_Memory_Free(mem, (void**)image);
  return err;
}

int _JP2_Image_Generate_Band_Context_Tables(JP2_Image* im) {
  for (int i = 0; i < 256; i++) {
    // Horizontal neighbours are bits 3 and 4 of i, vertical ones bits 1 and 6, and diagonal ones
    // bits 0, 2, 5 and 7.
    const int h = (i >> 3 & 1) + (i >> 4 & 1);
    const int v = (i >> 1 & 1) + (i >> 6 & 1);
    const int d = (i & 1) + (i >> 2 & 1) + (i >> 5 & 1) + (i >> 7 & 1);
    // Table D.1 for the LL and LH bands; HL exchanges H and V.
    auto llLabel = [d](int hh, int vv) {
      if (hh == 2) return 9;
      if (hh == 1) return vv >= 1 ? 8 : d >= 1 ? 7 : 6;
      if (vv == 2) return 5;
      if (vv == 1) return 4;
      return d >= 2 ? 3 : d == 1 ? 2 : 1;
    };
    im->sigLL[i] = (U8)llLabel(h, v);
    // For i = 0x18, h = 2 gives sigLL 9, while sigHL swaps the sums and gets v = 2, hence 5.
    im->sigHL[i] = (U8)llLabel(v, h);
    const int hv = h + v;
    int hh;
    // HH bands are labelled by diagonals first; e.g. i = 0x21 has d = 2 and h + v = 0, hence 7.
    if (d >= 3)
      hh = 9;
    else if (d == 2)
      hh = hv >= 1 ? 8 : 7;
    else if (d == 1)
      hh = hv >= 2 ? 6 : hv == 1 ? 5 : 4;
    else
      hh = hv >= 2 ? 3 : hv == 1 ? 2 : 1;
    im->sigHH[i] = (U8)hh;
  }
  return 0;
}

int _JP2_Image_Generate_Sign_Context_Tables(JP2_Image* im) {
  // A 2-bit neighbour code of 1 adds +1 and 2 adds −1; codes 0 and 3 add nothing.
  auto contribution = [](int code) { return code == 1 ? 1 : code == 2 ? -1 : 0; };
  for (int i = 0; i < 16; i++) {
    const int v = contribution(i & 3), h = contribution(i >> 2 & 3);
    // Table D.3: the context label and the XOR bit.
    int label, x;
    if (h == 1)
      label = v == 1 ? 13 : v == 0 ? 12 : 11, x = 0;
    else if (h == 0)
      label = v == 0 ? 9 : 10, x = v == -1;
    else
      label = v == -1 ? 13 : v == 0 ? 12 : 11, x = 1;
    // The label is stored one higher, with the XOR bit in bit 31; e.g. i = 9 gives v = +1 and h =
    // −1, so label 11 and XOR 1, stored as 12 | 1 << 31.
    im->signCtx[i] = (U32)(label + 1) | (U32)x << 31;
  }
  return 0;
}

void _JP2_Tile_Array_Initialise(JP2_Tile* tiles, const JP2_Image* im) {
  for (U32 t = 0; t < im->numTiles; t++) {
    // Tiles are numbered row by row, so p is the column and q the row.
    const U32 p = t % im->tilesAcross, q = t / im->tilesAcross;
    JP2_Tile& tile = tiles[t];
    // Computed in 64 bits, so an offset plus many tile widths cannot wrap before being clamped to
    // the image area; e.g. XTOsiz 0, XTsiz 512, XOsiz 100, Xsiz 1000 and p = 1 give x0 512 and x1
    // 1000.
    const U64 tx0 = (U64)im->XTOsiz + (U64)p * im->XTsiz, ty0 = (U64)im->YTOsiz + (U64)q * im->YTsiz;
    tile.x0 = (U32)(tx0 > im->XOsiz ? tx0 : im->XOsiz);
    tile.y0 = (U32)(ty0 > im->YOsiz ? ty0 : im->YOsiz);
    tile.x1 = (U32)(tx0 + im->XTsiz < im->Xsiz ? tx0 + im->XTsiz : im->Xsiz);
    tile.y1 = (U32)(ty0 + im->YTsiz < im->Ysiz ? ty0 + im->YTsiz : im->Ysiz);
  }
}

int JP2_Tile_Array_New(JP2_Tile** out, JP2_Memory* mem, const JP2_Image* im) {
  const int err = AllocArray(mem, out, im->numTiles);
  if (err == 0) _JP2_Tile_Array_Initialise(*out, im);
  return err;
}

int JP2_Tile_Array_Delete(JP2_Tile** tiles, JP2_Memory* mem, const JP2_Image* im) {
  if (*tiles == nullptr) return 0;
  for (U32 t = 0; t < im->numTiles; t++) {
    JP2_Tile& tile = (*tiles)[t];
    // A tile without components never had resolution structures, so only the component array and
    // the lists remain to free.
    int err = tile.comps != nullptr ? JP2_Tile_Free_Resolution_to_Block_Arrays(*tiles, mem, im, t) : 0;
    if (err == 0) err = JP2_Component_Array_Delete(&tile.comps, mem);
    if (err == 0) err = FreeIf(mem, &tile.changes);
    if (err == 0) err = FreeIf(mem, &tile.ppt.positions);
    if (err == 0) err = FreeIf(mem, &tile.ppt.lengths);
    if (err != 0) return err;
  }
  return JP2_Memory_Free(mem, (void**)tiles);
}

void _JP2_Component_Array_Initialise(JP2_Component* comps, const JP2_Image* im, U32 t) {
  const JP2_Tile& tile = im->tiles[t];
  for (U32 c = 0; c < im->Csiz; c++) {
    JP2_Component& k = comps[c];
    const U32 dx = im->XRsiz[c], dy = im->YRsiz[c];
    // Bounds on the component's own sampled grid, by rounding up; e.g. tile x0 5, x1 20 and XRsiz
    // 2 give 3 and 10, width 7.
    k.x0 = JP2_Ceil_Div(tile.x0, dx), k.x1 = JP2_Ceil_Div(tile.x1, dx);
    k.y0 = JP2_Ceil_Div(tile.y0, dy), k.y1 = JP2_Ceil_Div(tile.y1, dy);
    k.width = k.x1 - k.x0, k.height = k.y1 - k.y0;
    k.outWidth = k.decodedWidth = k.width;
    k.outHeight = k.decodedHeight = k.height;
    k.wideSamples = 1;
    k.simd = (U32)JP2_Common_SIMD_Support();
    // A reduceRest of 1 sends the formatter's output down its unreduced path.
    k.levelSkip = k.reduceRest = 1;
  }
}

int JP2_Component_Array_New(JP2_Component** out, JP2_Memory* mem, const JP2_Image* im, U32 t) {
  // Needs the tile table and the subsampling factors already set, since the bounds are derived
  // from them.
  const int err = AllocArray(mem, out, im->Csiz);
  if (err == 0) _JP2_Component_Array_Initialise(*out, im, t);
  return err;
}

int JP2_Component_Array_Delete(JP2_Component** comps, JP2_Memory* mem) { return FreeIf(mem, comps); }

int JP2_TLM_Marker_Array_New(JP2_TLM_Marker_Array** out, JP2_Memory* mem) {
  const int err = AllocArray(mem, out, 1);
  // The record keeps its allocator, so deleting it needs no memory argument.
  if (err == 0) (*out)->mem = mem;
  return err;
}

int JP2_TLM_Marker_Array_Delete(JP2_TLM_Marker_Array** tlm) {
  if (*tlm == nullptr) return 0;
  JP2_Memory* mem = (*tlm)->mem;
  // Every one of the 256 slots is visited; FreeIf skips the tables of unused ones.
  for (JP2_TLM_Slot& s : (*tlm)->slots) {
    int err = FreeIf(mem, &s.tiles);
    if (err == 0) err = FreeIf(mem, &s.lengths);
    if (err != 0) return err;
  }
  return JP2_Memory_Free(mem, (void**)tlm);
}

// slotCount is the number of TLM slots in use, not the number of entries.
U32 JP2_TLM_Marker_Array_Get_Num_Markers(const JP2_TLM_Marker_Array* tlm) { return tlm->slotCount; }
