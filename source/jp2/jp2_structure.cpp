// Resolution, precinct and band structures of a tile.
#include "source/jp2/jp2_structure.h"

#include <string.h>

namespace {

// Rounds v / 2^n up: CeilShift(5, 1) is 3; from n = 32 on, any nonzero v gives 1 and zero gives 0.
// FloorShift gives 0 there instead of an undefined shift.
U32 CeilShift(U32 v, U32 n) { return n >= 32 ? (v != 0) : (U32)(((U64)v + (1ull << n) - 1) >> n); }
U32 FloorShift(U32 v, U32 n) { return n >= 32 ? 0 : v >> n; }

// Zero-filled memory from the decoder's allocator, or null for a request of zero bytes, one above
// 0x7FFFFFF0 (the allocator takes a long) or a failed allocation. The structures built below rely
// on the zero fill for their null pointers and zero counts.
void* Cleared(JP2_Memory* mem, U64 bytes) {
  if (bytes == 0 || bytes > 0x7FFFFFF0u) return nullptr;
  void* p = JP2_Memory_Alloc(mem, (long)bytes);
  if (p != nullptr) memset(p, 0, (size_t)bytes);
  return p;
}

// Fills resolution r of one tile-component from the component's bounds, its precinct byte (low
// nibble ppx, high nibble ppy) and its sampling; it allocates nothing and fails only on a zero
// precinct exponent above resolution 0.
int ResolutionGeometry(JP2_Resolution& res, const JP2_Component& k, const JP2_Image* im, U32 c, U32 r) {
  const U32 nl = k.levels;
  res.ppx = k.precincts[r] & 15, res.ppy = k.precincts[r] >> 4;
  if (r > 0 && (res.ppx == 0 || res.ppy == 0)) return JP2_ERR_MALFORMED;  // no room for a code-block
  const U32 down = nl - r;
  res.x0 = CeilShift(k.x0, down), res.x1 = CeilShift(k.x1, down);
  res.y0 = CeilShift(k.y0, down), res.y1 = CeilShift(k.y1, down);
  // Precincts lie on a grid anchored at 0. For x0 = 3, x1 = 20, ppx = 3, that is ceil(20/8) -
  // floor(3/8) = 3 columns; an empty resolution has none.
  res.across = res.x1 > res.x0 ? CeilShift(res.x1, res.ppx) - FloorShift(res.x0, res.ppx) : 0;
  res.down = res.y1 > res.y0 ? CeilShift(res.y1, res.ppy) - FloorShift(res.y0, res.ppy) : 0;
  // Above resolution 0 a precinct's subbands are half its size, so the code-block exponent is
  // capped one lower there.
  const U32 px = r == 0 ? res.ppx : res.ppx - 1, py = r == 0 ? res.ppy : res.ppy - 1;
  res.xcb = k.xcb < px ? k.xcb : px, res.ycb = k.ycb < py ? k.ycb : py;
  // A precinct's extent on the reference grid, capped at 2^31.
  const U64 pw = (U64)im->XRsiz[c] << (res.ppx + down), ph = (U64)im->YRsiz[c] << (res.ppy + down);
  res.precinctWidth = pw > 0x80000000u ? 0x80000000u : (U32)pw;
  res.precinctHeight = ph > 0x80000000u ? 0x80000000u : (U32)ph;
  res.bands = r == 0 ? 1 : 3;
  // n is the decomposition level of this resolution's bands. Band b takes its x offset from bit 0
  // and its y offset from bit 1, and its bounds are ceil((v - offset) / 2^n). With x0 = 5, n = 1,
  // HL: (5 + 1 - 1) >> 1 = 2.
  const U32 n = r == 0 ? nl : nl - r + 1;
  for (U32 b = 0; b < 4; b++) {
    const U64 xo = n == 0 ? 0 : (U64)(b & 1) << (n - 1), yo = n == 0 ? 0 : (U64)(b >> 1) << (n - 1);
    auto band = [n](U32 v, U64 o) { return (U32)(((U64)v + (1ull << n) - 1 - o) >> n); };
    // Never negative: the offset is below 2^n.
    res.bandX0[b] = band(k.x0, xo), res.bandX1[b] = band(k.x1, xo);
    res.bandY0[b] = band(k.y0, yo), res.bandY1[b] = band(k.y1, yo);
  }
  return 0;
}

// Clips precinct p to each band of resolution r, counts its code-blocks and makes their per-block
// arrays, bit-plane counts and block arrays. It returns at the first failure, leaving what was
// made in p.
int BuildBands(JP2_Memory* mem, const JP2_Component& k, const JP2_Resolution& res, U32 r, JP2_Precinct& p, U32 layers) {
  p.bands = (JP2_Band*)Cleared(mem, (U64)res.bands * sizeof(JP2_Band));
  if (p.bands == nullptr) return JP2_ERR_NO_MEMORY;
  U64 total = 0;
  for (U32 i = 0; i < res.bands; i++) {
    JP2_Band& band = p.bands[i];
    // Resolution 0 uses LL (index 0); higher resolutions use HL, LH and HH (indices 1 to 3). Their
    // coordinates are half the resolution's, hence the shifts.
    const U32 b = r == 0 ? 0 : i + 1;
    const U32 px0 = r == 0 ? p.x0 : p.x0 >> 1, px1 = r == 0 ? p.x1 : p.x1 >> 1;
    const U32 py0 = r == 0 ? p.y0 : p.y0 >> 1, py1 = r == 0 ? p.y1 : p.y1 >> 1;
    auto clamp = [](U32 v, U32 lo, U32 hi) { return v < lo ? lo : v > hi ? hi : v; };
    band.x0 = clamp(px0, res.bandX0[b], res.bandX1[b]), band.x1 = clamp(px1, res.bandX0[b], res.bandX1[b]);
    band.y0 = clamp(py0, res.bandY0[b], res.bandY1[b]), band.y1 = clamp(py1, res.bandY0[b], res.bandY1[b]);
    if (band.x0 < band.x1 && band.y0 < band.y1) {
      band.gridX = band.x0 >> res.xcb << res.xcb, band.gridY = band.y0 >> res.ycb << res.ycb;
      // Code-blocks from the grid line at or below x0 to the first grid line at or above x1. For
      // x0 = 5, x1 = 20, xcb = 2: gridX = 4, the end is 20, and (20 - 4) >> 2 gives 4 blocks.
      band.across = (U32)(((((U64)(band.x1 - 1) >> res.xcb) + 1) << res.xcb) - band.gridX) >> res.xcb;
      band.down = (U32)(((((U64)(band.y1 - 1) >> res.ycb) + 1) << res.ycb) - band.gridY) >> res.ycb;
      total += (U64)band.across * band.down;
    }
  }
  if (total > 0) {
    // One allocation of four U32 per code-block, cut into the four per-block arrays of every band
    // in turn. The first band's inclusion pointer is its start, and the release below frees
    // through it.
    U32* values = (U32*)Cleared(mem, total * 16);
    if (values == nullptr) return JP2_ERR_NO_MEMORY;
    for (U32 i = 0; i < res.bands; i++) {
      JP2_Band& band = p.bands[i];
      const U32 n = band.across * band.down;
      band.inclusion = values, band.zeroPlanes = values + n;
      band.firstLayer = values + 2 * (size_t)n, band.codedPlanes = values + 3 * (size_t)n;
      values += 4 * (size_t)n;
    }
  }
  for (U32 i = 0; i < res.bands; i++) {
    JP2_Band& band = p.bands[i];
    band.mb = (S32)k.guardBits + JP2_Band_Exponent(k, r, i) - 1;
    const S32 planes = band.mb + k.roiShift;
    // For guard bits 2 and exponent 9, mb is 10; with no ROI shift, 3 × 10 - 2 = 28 passes.
    band.maxPasses = planes > 0 ? 3 * planes - 2 : 0;
  }
  for (U32 i = 0; i < res.bands; i++) {
    JP2_Band& band = p.bands[i];
    // Bands clipped away keep the zero counts from Cleared and get no block array.
    if (band.across * band.down == 0) continue;
    const JP2_Block_Grid g{band.across, band.down, band.x0, band.y0, band.x1, band.y1, band.gridX, band.gridY};
    const int err = JP2_Block_Array_New(&band.blocks, mem, &k, &g, layers, 1u << res.xcb, 1u << res.ycb);
    if (err != 0) return err;
  }
  return 0;
}

}  // namespace

// Builds resolutions 0 to levels of component c of tile t, with their precincts and bands. Layers
// come from the tile's header, so they must be read before this call.
int JP2_Component_Allocate_Resolution_to_Block_Arrays(JP2_Component* comps, JP2_Memory* mem, const JP2_Image* im, U32 t,
                                                      U32 c) {
  JP2_Component& k = comps[c];
  const U32 layers = im->tiles[t].layers;
  k.resolutions = (JP2_Resolution*)Cleared(mem, (U64)(k.levels + 1) * sizeof(JP2_Resolution));
  if (k.resolutions == nullptr) return JP2_ERR_NO_MEMORY;
  for (U32 r = 0; r <= k.levels; r++) {
    JP2_Resolution& res = k.resolutions[r];
    int err = ResolutionGeometry(res, k, im, c, r);
    if (err != 0) return err;
    const U64 count = (U64)res.across * res.down;
    if (count == 0) continue;  // an empty table: nothing to decode
    res.precincts = (JP2_Precinct*)Cleared(mem, count * sizeof(JP2_Precinct));
    if (res.precincts == nullptr) return JP2_ERR_NO_MEMORY;
    if (layers > 0) {
      // Two U32 per precinct and layer: header positions, then processed flags.
      res.layerBlock = (U32*)Cleared(mem, count * layers * 8);
      if (res.layerBlock == nullptr) return JP2_ERR_NO_MEMORY;
    }
    const U32 gx = FloorShift(res.x0, res.ppx), gy = FloorShift(res.y0, res.ppy);
    for (U32 j = 0; j < res.down; j++)
      for (U32 i = 0; i < res.across; i++) {
        JP2_Precinct& p = res.precincts[j * res.across + i];
        // Precinct bounds are unclipped grid cells; a precinct is empty when its cell misses the
        // resolution's rectangle, and it then has no bands.
        const U64 x0 = (U64)(gx + i) << res.ppx, y0 = (U64)(gy + j) << res.ppy;
        const U64 x1 = x0 + (1ull << res.ppx), y1 = y0 + (1ull << res.ppy);
        auto cap = [](U64 v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : (U32)v; };
        p.x0 = cap(x0), p.y0 = cap(y0), p.x1 = cap(x1), p.y1 = cap(y1);
        const bool inside = (x0 > res.x0 ? x0 : res.x0) < (x1 < res.x1 ? x1 : res.x1) &&
                            (y0 > res.y0 ? y0 : res.y0) < (y1 < res.y1 ? y1 : res.y1);
        p.empty = inside ? 0 : 1;
        if (layers > 0) {
          // Precinct k's two arrays start at 2 × k × layers in layerBlock.
          const size_t n = (size_t)(j * res.across + i) * layers * 2;
          p.headerPositions = res.layerBlock + n, p.processed = res.layerBlock + n + layers;
        }
        if (p.empty) continue;  // no code-blocks
        if ((err = BuildBands(mem, k, res, r, p, layers)) != 0) return err;
      }
  }
  return 0;
}

// Releases in reverse order of building: each band's blocks and tag trees, the shared per-block
// arrays, the bands, the precincts and layer arrays, and then the resolutions. It stops at the
// first error, and what was already freed stays freed.
int JP2_Component_Free_Resolution_to_Block_Arrays(JP2_Component* comps, JP2_Memory* mem, const JP2_Image*, U32, U32 c) {
  JP2_Component& k = comps[c];
  if (k.resolutions == nullptr) return 0;
  for (U32 r = 0; r <= k.levels; r++) {
    JP2_Resolution& res = k.resolutions[r];
    if (res.precincts != nullptr) {
      for (U32 i = 0; i < res.across * res.down; i++) {
        JP2_Precinct& p = res.precincts[i];
        if (p.bands == nullptr) continue;
        U32* values = nullptr;
        for (U32 b = 0; b < res.bands; b++) {
          JP2_Band& band = p.bands[b];
          int err = JP2_Block_Array_Delete(&band.blocks, mem);
          if (err == 0) err = JP2_Tag_Free_Tree(&band.inclusionTree, mem);
          if (err == 0) err = JP2_Tag_Free_Tree(&band.zeroTree, mem);
          if (err != 0) return err;
          // The first band's inclusion pointer is the start of the shared allocation.
          if (values == nullptr) values = band.inclusion;
        }
        if (values != nullptr) (void)JP2_Memory_Free(mem, (void**)&values);
        const int err = JP2_Memory_Free(mem, (void**)&p.bands);
        if (err != 0) return err;
      }
      const int err = JP2_Memory_Free(mem, (void**)&res.precincts);
      if (err != 0) return err;
    }
    if (res.layerBlock != nullptr) {
      const int err = JP2_Memory_Free(mem, (void**)&res.layerBlock);
      if (err != 0) return err;
    }
  }
  return JP2_Memory_Free(mem, (void**)&k.resolutions);
}

int JP2_Tile_Allocate_Resolution_to_Block_Arrays(JP2_Tile* tiles, JP2_Memory* mem, const JP2_Image* im, U32 t) {
  // Releases any structures left from before, then builds every component. The flag is set only
  // when all of them succeed.
  int err = JP2_Tile_Free_Resolution_to_Block_Arrays(tiles, mem, im, t);
  for (U32 c = 0; c < im->Csiz && err == 0; c++)
    err = JP2_Component_Allocate_Resolution_to_Block_Arrays(tiles[t].comps, mem, im, t, c);
  if (err == 0) tiles[t].structures = 1;
  return err;
}

int JP2_Tile_Free_Resolution_to_Block_Arrays(JP2_Tile* tiles, JP2_Memory* mem, const JP2_Image* im, U32 t) {
  for (U32 c = 0; c < im->Csiz; c++) {
    const int err = JP2_Component_Free_Resolution_to_Block_Arrays(tiles[t].comps, mem, im, t, c);
    if (err != 0) return err;
  }
  // Cleared only when every component's release succeeded.
  tiles[t].structures = 0;
  return 0;
}

// layer must be below the tile's layer count; with no layers processed is null.
U32 JP2_Precinct_Array_Get_Processed(const JP2_Precinct* p, U32 layer) { return p->processed[layer]; }

void JP2_Precinct_Array_Set_Processed(JP2_Precinct* p, U32 layer) { p->processed[layer] = 1; }

// Twice the code-block count of the first band, and never below 10, which is also the result for
// an empty precinct without bands.
U32 JP2_Precinct_Array_Approx_Packet_Header_Size(const JP2_Precinct* p) {
  const U32 n = p->bands == nullptr ? 0 : 2 * p->bands[0].across * p->bands[0].down;
  return n < 10 ? 10 : n;
}
