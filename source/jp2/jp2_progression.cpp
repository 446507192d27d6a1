// Progression orders and packet decoding.
#include "source/jp2/jp2_progression.h"

#include "source/jp2/jp2_codestream.h"

namespace {

// Saturating add, so byte positions and counts stick at 0xFFFFFFFF instead of wrapping to small
// values.
U32 AddCapped(U32 a, U32 b) { return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b; }

// A bit of the header: a marker or the end of the source reads as 1.
U32 Bit(JP2_Read_Bits* r) { return JP2_Read_Bits_Get_Next_Bit(r) != 0 ? 1 : 0; }

// Bits arrive most significant first: the bits 1, 0, 1 give 5.
U32 Bits(JP2_Read_Bits* r, U32 n) {
  U32 v = 0;
  while (n-- > 0) v = v << 1 | Bit(r);
  return v;
}

// FloorLog2(5) is 2; both 0 and 1 give 0.
U32 FloorLog2(U32 v) {
  U32 n = 0;
  while (v >>= 1) n++;
  return n;
}

// The number of new coding passes (the codewords of B.10.6).
U32 ReadPassCount(JP2_Read_Bits* r) {
  // The codewords run 0 for one pass, 10 for two, 11 and two bits for 3 to 5, then 1111 and five
  // bits for 6 to 36, and 1111 11111 and seven bits for 37 to 164.
  if (!Bit(r)) return 1;
  if (!Bit(r)) return 2;
  const U32 two = Bits(r, 2);
  if (two < 3) return 3 + two;
  const U32 five = Bits(r, 5);
  if (five < 31) return 6 + five;
  return 37 + Bits(r, 7);
}

// The codeword segment of pass p and the first pass after that segment.
void SegmentOf(U32 p, bool termAll, bool bypass, U32* segment, U32* end) {
  // When every pass is terminated, each pass is its own segment and ends at the next pass.
  if (termAll) {
    *segment = p, *end = p + 1;
  } else if (bypass) {
    // In bypass mode the first ten passes share segment 0. After them, p 10 maps to segment 1
    // ending at 12, p 12 to segment 2 ending at 13, and p 13 to segment 3 ending at 15.
    if (p < 10) {
      *segment = 0, *end = 10;
    } else {
      // Per bit-plane a raw segment (significance, refinement) and an
      // arithmetic one (cleanup).
      const U32 k = (p - 10) / 3, phase = (p - 10) % 3;
      *segment = 1 + 2 * k + (phase == 2 ? 1 : 0);
      *end = 10 + 3 * k + (phase == 2 ? 3 : 2);
    }
  } else {
    *segment = 0, *end = 0xFFFFFFFFu;
  }
}

// The passes, Lblock and segment lengths of one included block.
int ReadBlock(JP2_Band& band, U32 b, U32 layer, bool termAll, bool bypass, JP2_Read_Bits* r) {
  JP2_Block_Array* a = band.blocks;
  const U32 passes = ReadPassCount(r);
  // The pass count is stored for this layer before Lblock is read, since the segment lengths below
  // depend on it.
  JP2_Block_Array_Set_Code_Passes(a, b, layer, passes);
  // Each 1 bit raises Lblock by one until a 0 bit arrives; Lblock may reach 32 and no further, as
  // the length fields must fit 32 bits.
  while (Bit(r)) {
    JP2_Block_Array_Increment_LBlock(a, b);
    if (JP2_Block_Array_Get_LBlock(a, b) > 32) return JP2_ERR_MALFORMED;
  }
  // Passes are numbered from those earlier layers already read, so a segment begun in an earlier
  // layer continues here.
  const U32 first = JP2_Block_Array_Get_Passes_Read(a, b), last = first + passes;
  if (last > 255 || (S32)last > band.maxPasses) return JP2_ERR_MALFORMED;
  // A layer's passes may span several segments, and each segment part carries its own length
  // field.
  for (U32 p = first; p < last;) {
    U32 segment, end;
    SegmentOf(p, termAll, bypass, &segment, &end);
    if (segment >= a->segments) return JP2_ERR_MALFORMED;
    // n is the number of this layer's passes that fall in the current segment.
    const U32 n = (end < last ? end : last) - p;
    // The length field has Lblock + floor(log2 n) bits: Lblock 3 with 5 passes reads a 5-bit
    // length.
    const U32 width = JP2_Block_Array_Get_LBlock(a, b) + FloorLog2(n);
    if (width > 32) return JP2_ERR_MALFORMED;
    const U32 length = Bits(r, width);
    // The length is added both to the segment's total and to this layer's code length, from which
    // _JP2_Prog_Decomp_Packet lays out the body positions.
    JP2_Block_Array_Add_Segment_Length(a, b, segment, length);
    JP2_Block_Array_Add_Code_Length(a, b, layer, length);
    JP2_Block_Array_Add_Passes_Read(a, b, n);
    p += n;
  }
  return 0;
}

int ReadBand(JP2_Band& band, U32 layer, bool termAll, bool bypass, JP2_Read_Bits* r) {
  JP2_Block_Array* a = band.blocks;
  for (U32 b = 0; b < a->count; b++) {
    // Blocks are in raster order, so col and row address the band's tag trees.
    const U32 col = b % band.across, row = b / band.across;
    bool included;
    // 0xFFFFFFFF marks a block already included in an earlier layer, so a single bit says whether
    // it contributes again. Otherwise the inclusion tree is read up to this layer, and the same
    // marker afterwards means the block is first included now.
    if (band.inclusion[b] == 0xFFFFFFFFu) {
      included = Bit(r) != 0;
    } else {
      JP2_Tag_Rec_Read_Part_Tree(&band.inclusionTree, 0, col, row, 0, (S32)layer, r);
      included = band.inclusion[b] == 0xFFFFFFFFu;
      if (included) {
        band.firstLayer[b] = layer;
        // Only on first inclusion is the zero bit-plane count read. For example, mb 9 with 2 zero
        // planes leaves 7 coded planes, and a negative difference gives 0.
        JP2_Tag_Rec_Read_Tree(&band.zeroTree, 0, col, row, 0, r);
        const S32 planes = band.mb - (S32)band.zeroPlanes[b];
        band.codedPlanes[b] = planes > 0 ? (U32)planes : 0;
      }
    }
    if (!included) continue;
    const int err = ReadBlock(band, b, layer, termAll, bypass, r);
    if (err != 0) return err;
  }
  return 0;
}

// The end of the tile-part's data, before a packet: 1 to stop.
int DataEnded(JP2_Decomp* d, const JP2_Tile& tile) {
  // A nonzero headerEnd bounds a packed header segment, and the data ends when the header position
  // reaches it. Otherwise the data ends only at an EOC marker at the body position; a failed read
  // does not count as an end.
  if (tile.headerEnd != 0) return tile.headerPos >= tile.headerEnd;
  U16 marker = 0;
  return JP2_Cache_Read_UShort(d->cache, tile.bodyPos, &marker) == 0 && marker == JP2_EOC;
}

enum { GO_ON = 0, STOP = 1 };

// One packet of the walk: GO_ON, STOP at the end of the data, or an error.
int Visit(JP2_Decomp* d, JP2_Tile& tile, U32 t, U32 layer, U32 c, U32 r, U32 precinct) {
  if (DataEnded(d, tile)) return STOP;
  // The packet's coordinates go into the tile record, which is where _JP2_Prog_Decomp_Packet looks
  // them up.
  tile.layer = (U16)layer, tile.comp = (U16)c, tile.res = (U8)r, tile.precinct = precinct;
  const int err = _JP2_Prog_Decomp_Packet(d, tile.comps[c].resolutions[r].bands, &tile.codeBytes, t);
  // Any nonnegative result from the packet reader counts as GO_ON.
  return err < 0 ? err : GO_ON;
}

U32 PrecinctCount(const JP2_Resolution& res) { return res.across * res.down; }

// The layer-outer orders.
int LayerOuter(JP2_Decomp* d, int* finished, U32 t, bool resolutionFirst) {
  *finished = 0;
  JP2_Tile& tile = d->image->tiles[t];
  // LRCP runs layers outside resolutions and RLCP the reverse; the layer loop always starts at 0,
  // while the resolution loop starts at resStart.
  const U32 outerEnd = resolutionFirst ? tile.resEnd : tile.layerEnd;
  const U32 innerEnd = resolutionFirst ? tile.layerEnd : tile.resEnd;
  for (U32 i = resolutionFirst ? tile.resStart : 0; i < outerEnd; i++)
    for (U32 j = resolutionFirst ? 0 : tile.resStart; j < innerEnd; j++) {
      const U32 r = resolutionFirst ? i : j, layer = resolutionFirst ? j : i;
      for (U32 c = tile.compStart; c < tile.compEnd; c++) {
        // A component with fewer decomposition levels has no resolution r and is passed over.
        if (r > tile.comps[c].levels) continue;
        const U32 n = PrecinctCount(tile.comps[c].resolutions[r]);
        for (U32 p = 0; p < n; p++) {
          const int v = Visit(d, tile, t, layer, c, r, p);
          // STOP ends the walk without an error but leaves *finished at 0, so the tile can be
          // taken up again by the next tile-part.
          if (v != GO_ON) return v == STOP ? 0 : v;
        }
      }
    }
  *finished = 1;
  return 0;
}

// The precinct steps of component c at resolution r on the reference
// grid: XRsiz 2^(PPx+NL-r) and YRsiz 2^(PPy+NL-r).
void Steps(const JP2_Image* im, const JP2_Component& k, U32 c, U32 r, U64* sx, U64* sy) {
  // Example: XRsiz 1, PPx 15, NL 5 and r 5 give a step of 2^15 on the reference grid.
  const JP2_Resolution& res = k.resolutions[r];
  *sx = (U64)im->XRsiz[c] << (res.ppx + k.levels - r);
  *sy = (U64)im->YRsiz[c] << (res.ppy + k.levels - r);
}

// State shared by every AtPosition call of one walk. left counts the precincts not yet read, and
// nextX and nextY collect the smallest coordinate any (c, r) needs next, which the loops jump to.
struct PositionWalk {
  JP2_Decomp* d;
  JP2_Tile* tile;
  U32 t;
  U32 left;  // precincts still to visit
  U64 nextX, nextY;
};

// Whether (c, r) begins a precinct at (x, y) (B.12.1.3), and if so reads
// every layer of it. The coordinates the walk visits next are the nearest
// multiples of the steps ahead.
int AtPosition(PositionWalk& w, U32 c, U32 r, U64 x, U64 y) {
  JP2_Tile& tile = *w.tile;
  const JP2_Component& k = tile.comps[c];
  if (r > k.levels) return GO_ON;
  JP2_Resolution& res = k.resolutions[r];
  if (PrecinctCount(res) == 0) return GO_ON;
  U64 sx, sy;
  Steps(w.d->image, k, c, r, &sx, &sy);
  // These are the next multiples strictly beyond the position: x 0 with step 64 gives 64, and x 64
  // gives 128.
  const U64 nx = (x / sx + 1) * sx, ny = (y / sy + 1) * sy;
  if (nx < w.nextX) w.nextX = nx;
  if (ny < w.nextY) w.nextY = ny;
  // A position starts a precinct when it is a multiple of the step, or when it is the tile's top
  // (or left) edge and the resolution's origin is not aligned to its precinct size, so that the
  // partial first precinct begins there.
  const bool atY = y % sy == 0 || (y == tile.y0 && (res.y0 & ((1u << res.ppy) - 1)) != 0);
  const bool atX = x % sx == 0 || (x == tile.x0 && (res.x0 & ((1u << res.ppx) - 1)) != 0);
  if (!atY || !atX) return GO_ON;
  // precinctCounter persists in the resolution record and numbers precincts in the order their
  // starts are met; numbers beyond the count are ignored.
  const U32 p = res.precinctCounter++;
  if (p >= PrecinctCount(res)) return GO_ON;
  // All layers of this precinct are read before the walk moves on, which is what the
  // position-driven orders require.
  for (U32 layer = 0; layer < tile.layerEnd; layer++) {
    const int v = Visit(w.d, tile, w.t, layer, c, r, p);
    if (v != GO_ON) return v;
  }
  // The loops stop as soon as left reaches 0, without scanning the rest of the tile.
  if (w.left > 0) w.left--;
  return GO_ON;
}

U32 CountPrecincts(const JP2_Tile& tile, U32 c0, U32 c1, U32 r0, U32 r1) {
  U64 n = 0;
  for (U32 c = c0; c < c1; c++)
    for (U32 r = r0; r < r1 && r <= tile.comps[c].levels; r++) n += PrecinctCount(tile.comps[c].resolutions[r]);
  // The 64-bit sum is capped at 0xFFFFFFFF.
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : (U32)n;
}

// The position-driven orders. The outer index (a resolution for RPCL, a
// component for CPRL, none for PCRL) runs around the positions; at each
// position the components in the bounds and, inside them, the resolutions
// are tried, which is each order's nesting once its outer index is fixed.
int PositionDriven(JP2_Decomp* d, int* finished, U32 t, int order) {
  *finished = 0;
  JP2_Tile& tile = d->image->tiles[t];
  const U32 outer0 = order == JP2_ORDER_RPCL ? tile.resStart : order == JP2_ORDER_CPRL ? tile.compStart : 0;
  // PCRL has no outer index, so its outer loop runs once over 0..1.
  const U32 outer1 = order == JP2_ORDER_RPCL ? tile.resEnd : order == JP2_ORDER_CPRL ? tile.compEnd : 1;
  for (U32 o = outer0; o < outer1; o++) {
    U32 c0 = tile.compStart, c1 = tile.compEnd, r0 = tile.resStart, r1 = tile.resEnd;
    if (order == JP2_ORDER_RPCL) r0 = o, r1 = o + 1;
    if (order == JP2_ORDER_CPRL) c0 = o, c1 = o + 1;
    // The precinct count covers only the bounds narrowed for this outer index, so each outer pass
    // ends when its own precincts are done.
    PositionWalk w{d, &tile, t, CountPrecincts(tile, c0, c1, r0, r1), 0, 0};
    // Starting nextY at its maximum each row means the row loop ends when no (c, r) found a
    // further row; the x loop does the same with nextX.
    for (U64 y = tile.y0; w.left > 0 && y < tile.y1; y = w.nextY) {
      w.nextY = ~0ull;
      for (U64 x = tile.x0; w.left > 0 && x < tile.x1; x = w.nextX) {
        w.nextX = ~0ull;
        for (U32 c = c0; c < c1; c++)
          for (U32 r = r0; r < r1; r++) {
            const int v = AtPosition(w, c, r, x, y);
            if (v != GO_ON) return v == STOP ? 0 : v;
          }
      }
    }
  }
  *finished = 1;
  return 0;
}

}  // namespace

int _JP2_Prog_Decomp_Packet(JP2_Decomp* d, U32 bands, U32* count, U32 t) {
  JP2_Image* im = d->image;
  JP2_Tile& tile = im->tiles[t];
  const JP2_Component& k = tile.comps[tile.comp];
  JP2_Precinct& p = k.resolutions[tile.res].precincts[tile.precinct];
  const U32 layer = tile.layer;
  // A packet already read in an earlier tile-part is skipped without moving any position.
  if (JP2_Precinct_Array_Get_Processed(&p, layer)) return 0;
  p.headerPositions[layer] = tile.headerPos;
  JP2_Read_Bits* r = d->bits;
  int err = JP2_Read_Bits_Set_Position(r, tile.headerPos);
  if (err != 0) return err;
  err = JP2_Packet_Decode_Header(&p, d->mem, bands, layer, k.styleTermAll, k.styleBypass, tile.sop, tile.eph,
                                 tile.layers, r);
  // A header whose bits ran past the end of the data was cut short, not
  // malformed: what it read past the end was no part of it.
  if (err != 0) return r->ended ? JP2_ERR_READ : err;
  JP2_Precinct_Array_Set_Processed(&p, layer);
  tile.packets++;
  // The header position moves past the header bytes just decoded.
  tile.headerPos = JP2_Read_Bits_Get_Position(r);
  // With PPM or PPT, headers live apart from the packet bodies, so the body position advances on
  // its own.
  const bool packed = im->ppm.count > 0 || tile.ppt.count > 0;
  if (!packed) {
    tile.bodyPos = tile.headerPos;
  } else if (tile.sop) {
    U16 marker = 0;
    // With packed headers, an SOP marker sits in the body, and its marker, length and sequence
    // number take 6 bytes.
    if (JP2_Cache_Read_UShort(d->cache, tile.bodyPos, &marker) == 0 && marker == JP2_SOP)
      tile.bodyPos = AddCapped(tile.bodyPos, 6);
  }
  // Bodies follow band, then block order. With lengths 10, 0 and 7 from bodyPos 100, the blocks
  // start at 100, 110 and 110, and bodyPos ends at 117.
  if (p.bands != nullptr)
    for (U32 b = 0; b < bands; b++) {
      JP2_Block_Array* a = p.bands[b].blocks;
      if (a == nullptr) continue;
      for (U32 i = 0; i < a->count; i++) {
        const U32 length = JP2_Block_Array_Get_Code_Length(a, i, layer);
        JP2_Block_Array_Set_Code_Position(a, i, layer, tile.bodyPos);
        tile.bodyPos = AddCapped(tile.bodyPos, length);
        *count = AddCapped(*count, length);
      }
    }
  if (!packed) {
    // Without packed headers the next header follows the last body byte.
    tile.headerPos = tile.bodyPos;
  } else if (im->ppm.count > 0) {
    const JP2_Packed_Headers& h = im->ppm;
    // The walk moves to the next PPM segment only once the current one's bytes are used up and it
    // is not the stop segment; the stop segment's end is ppmStopPos instead of its full length.
    if (tile.ppmSegment + 1 < h.count && h.positions[tile.ppmSegment] + h.lengths[tile.ppmSegment] <= tile.headerPos &&
        tile.ppmSegment != tile.ppmStopSegment) {
      tile.ppmSegment++;
      tile.headerPos = h.positions[tile.ppmSegment];
      tile.headerEnd = tile.ppmSegment == tile.ppmStopSegment ? tile.ppmStopPos
                                                              : h.positions[tile.ppmSegment] + h.lengths[tile.ppmSegment];
    }
  } else {
    const JP2_Packed_Headers& h = tile.ppt;
    // PPT segments advance the same way, with no stop segment.
    if (tile.pptSegment + 1 < h.count && h.positions[tile.pptSegment] + h.lengths[tile.pptSegment] <= tile.headerPos) {
      tile.pptSegment++;
      tile.headerPos = h.positions[tile.pptSegment];
      tile.headerEnd = h.positions[tile.pptSegment] + h.lengths[tile.pptSegment];
    }
  }
  return 0;
}

int JP2_Packet_Decode_Header(JP2_Precinct* p, JP2_Memory* mem, U32 bands, U32 layer, int termAll, int bypass, int sop,
                             int eph, U32 layers, JP2_Read_Bits* r) {
  // An empty precinct reads nothing, not even an SOP or EPH marker.
  if (p->empty) return 0;
  int err = sop ? JP2_Read_Bits_Skip_Optional_SOP_Marker(r) : 0;
  if (err != 0) return err;
  for (U32 b = 0; b < bands; b++) {
    JP2_Band& band = p->bands[b];
    if (band.blocks == nullptr) continue;
    // Layer 0 builds fresh tag trees, resets the blocks' state and clears each block's inclusion
    // and first layer.
    if (layer == 0) {
      err = JP2_Tag_Init_Tree(&band.inclusionTree, mem, band.inclusion, band.across, band.down, layer,
                              JP2_TAG_INCLUSION);
      if (err == 0)
        err = JP2_Tag_Init_Tree(&band.zeroTree, mem, band.zeroPlanes, band.across, band.down, layer,
                                JP2_TAG_ZERO_PLANES);
      if (err == 0) err = JP2_Block_Array_Reset(band.blocks);
      if (err != 0) return err;
      for (U32 i = 0; i < band.blocks->count; i++) band.inclusion[i] = 0, band.firstLayer[i] = 0;
    } else if (band.inclusionTree.nodes == nullptr || band.zeroTree.nodes == nullptr) {
      return JP2_ERR_MALFORMED;  // a layer without the layers before it
    }
  }
  // The first header bit is the zero-length flag: 0 means an empty packet with no band data.
  if (Bit(r)) {
    for (U32 b = 0; b < bands; b++) {
      JP2_Band& band = p->bands[b];
      if (band.blocks == nullptr) continue;
      err = ReadBand(band, layer, termAll != 0, bypass != 0, r);
      // Only the failing band's block state is reset; bands already read keep what they got.
      if (err != 0) {
        (void)JP2_Block_Array_Reset(band.blocks);
        return err;
      }
    }
  }
  // After the last layer the trees are freed, so a header for a later layer fails the malformed
  // check above.
  if (layer + 1 == layers)
    for (U32 b = 0; b < bands; b++) {
      JP2_Band& band = p->bands[b];
      if (band.blocks == nullptr) continue;
      err = JP2_Tag_Free_Tree(&band.inclusionTree, mem);
      if (err == 0) err = JP2_Tag_Free_Tree(&band.zeroTree, mem);
      if (err != 0) return err;
    }
  // The header ends on a byte boundary, and an EPH marker, if any, follows it.
  if ((err = JP2_Read_Bits_Byte_Align(r)) != 0) return err;
  return eph ? JP2_Read_Bits_Skip_EPH_Marker(r) : 0;
}

int JP2_Prog_Decomp_LRCP(JP2_Decomp* d, int* finished, U32 t) { return LayerOuter(d, finished, t, false); }
int JP2_Prog_Decomp_RLCP(JP2_Decomp* d, int* finished, U32 t) { return LayerOuter(d, finished, t, true); }
int JP2_Prog_Decomp_RPCL(JP2_Decomp* d, int* finished, U32 t) { return PositionDriven(d, finished, t, JP2_ORDER_RPCL); }
int JP2_Prog_Decomp_PCRL(JP2_Decomp* d, int* finished, U32 t) { return PositionDriven(d, finished, t, JP2_ORDER_PCRL); }
int JP2_Prog_Decomp_CPRL(JP2_Decomp* d, int* finished, U32 t) { return PositionDriven(d, finished, t, JP2_ORDER_CPRL); }

int JP2_Prog_Decomp(JP2_Decomp* d, int order, int* finished, U32 t) {
  switch (order) {
    case JP2_ORDER_LRCP:
      return JP2_Prog_Decomp_LRCP(d, finished, t);
    case JP2_ORDER_RLCP:
      return JP2_Prog_Decomp_RLCP(d, finished, t);
    case JP2_ORDER_RPCL:
      return JP2_Prog_Decomp_RPCL(d, finished, t);
    case JP2_ORDER_PCRL:
      return JP2_Prog_Decomp_PCRL(d, finished, t);
    case JP2_ORDER_CPRL:
      return JP2_Prog_Decomp_CPRL(d, finished, t);
    default:
      *finished = 0;
      return JP2_ERR_MALFORMED;
  }
}
