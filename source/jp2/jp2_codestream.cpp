// The marker segments of the main header and the tile-part headers.
#include "source/jp2/jp2_codestream.h"

#include <string.h>

#include "source/jp2/jp2_driver.h"

namespace {

// Where a segment's body lies and whose it is.
struct Segment {
  JP2_Decomp* d;
  U32 pos;  // first byte after the length field
  U32 len;  // Lxxx
  bool tilePart;
  U32 tile;
  JP2_Cache* cache() const { return d->cache; }
  JP2_Image* image() const { return d->image; }
};

// A read past the data is a stream cut short; any other failure (no memory
// for the cache's block) is passed on as it is.
int ReadError(int err) { return err == 0 ? 0 : err == JP2_ERR_SHORT_FIELD ? JP2_ERR_READ : err; }

// Only Byte sends its result through ReadError, so a short read becomes JP2_ERR_READ there; Short
// and Long return the cache's own code unchanged.
int Byte(const Segment& s, U32 off, U8* v) { return ReadError(JP2_Cache_Read_UChar(s.cache(), s.pos + off, v)); }
int Short(const Segment& s, U32 off, U16* v) { return JP2_Cache_Read_UShort(s.cache(), s.pos + off, v); }
int Long(const Segment& s, U32 off, U32* v) { return JP2_Cache_Read_ULong(s.cache(), s.pos + off, v); }

// Component index of COC, QCC: one byte below 257 components, else two.
int ComponentIndex(const Segment& s, U32 off, U32* c, U32* width) {
  *width = s.image()->Csiz < 257 ? 1 : 2;
  int err;
  if (*width == 1) {
    U8 v;
    err = Byte(s, off, &v);
    *c = v;
  } else {
    U16 v;
    err = Short(s, off, &v);
    *c = v;
  }
  // The read error is checked first, so an index from a failed read is never range-checked. For
  // example, with Csiz 3 the index must be 0 to 2, and a byte of 3 gives JP2_ERR_MALFORMED.
  if (err != 0) return err;
  return *c < s.image()->Csiz ? 0 : JP2_ERR_MALFORMED;
}

// The tiles a segment applies to.
void TileRange(const Segment& s, U32* first, U32* end) {
  // A main-header segment covers all numTiles tiles, which exist only once SIZ has been read. A
  // tile-part segment covers its own tile alone, so the half-open range [first, end) then has one
  // member.
  if (s.tilePart)
    *first = s.tile, *end = s.tile + 1;
  else
    *first = 0, *end = s.image()->numTiles;
}

int ReadSIZ(const Segment& s) {
  JP2_Image* im = s.image();
  if (im->tiles != nullptr) return JP2_ERR_MALFORMED;  // a second SIZ
  // 41 is the smallest valid Lsiz: 38 fixed bytes plus one three-byte component entry.
  if (s.len < 41) return JP2_ERR_MALFORMED;
  U32 v[8];
  // Rsiz goes straight into the image, the eight 32-bit sizes land in v at offsets 2 to 30, and
  // Csiz is at 34. The loop stops at the first failed read.
  int err = Short(s, 0, &im->Rsiz);
  for (int i = 0; i < 8 && err == 0; i++) err = Long(s, 2 + 4 * i, &v[i]);
  U16 csiz = 0;
  if (err == 0) err = Short(s, 34, &csiz);
  if (err != 0) return err;
  // The count is compared with the fixed maximum before the length is checked, so an oversized
  // count reports JP2_ERR_COMPONENTS rather than malformed.
  if (csiz > JP2_MAX_COMPONENTS) return JP2_ERR_COMPONENTS;
  // Each component adds three bytes. For example, 3 components need Lsiz 38 + 9 = 47.
  if (s.len != 38 + 3u * csiz) return JP2_ERR_MALFORMED;
  // The per-component arrays were sized by the count found beforehand.
  if (csiz == 0 || csiz > im->componentsAllocated) return JP2_ERR_MALFORMED;
  // The sizes are stored before the grid test below. When that test refuses them, tiles stays
  // null.
  im->Xsiz = v[0], im->Ysiz = v[1], im->XOsiz = v[2], im->YOsiz = v[3];
  im->XTsiz = v[4], im->YTsiz = v[5], im->XTOsiz = v[6], im->YTOsiz = v[7];
  im->Csiz = csiz;
  // The grid: tiles of some size, the image inside them and not empty.
  if (im->XTsiz == 0 || im->YTsiz == 0 || im->XOsiz >= im->Xsiz || im->YOsiz >= im->Ysiz || im->XTOsiz > im->XOsiz ||
      im->YTOsiz > im->YOsiz || (U64)im->XTOsiz + im->XTsiz <= im->XOsiz || (U64)im->YTOsiz + im->YTsiz <= im->YOsiz)
    return JP2_ERR_MALFORMED;
  for (U32 c = 0; c < csiz; c++) {
    U8 ssiz, dx, dy;
    // Component c's entry starts at 36 + 3c: Ssiz, then XRsiz, then YRsiz.
    err = Byte(s, 36 + 3 * c, &ssiz);
    if (err == 0) err = Byte(s, 37 + 3 * c, &dx);
    if (err == 0) err = Byte(s, 38 + 3 * c, &dy);
    if (err != 0) return err;
    // Zero subsampling is refused because later code divides by XRsiz and YRsiz, as the ceiling
    // divisions in SetReduce do.
    if (dx == 0 || dy == 0) return JP2_ERR_MALFORMED;
    // The low seven bits hold the depth minus one, so 0 means 1 bit and 0x7F means 128 bits.
    const U32 depth = (ssiz & 0x7Fu) + 1;
    // A set top bit stores 256 − depth instead of the depth. For example, Ssiz 0x87 gives depth 8
    // and precision 248, while an unsigned depth stays as it is.
    im->precision[c] = (U8)(ssiz & 0x80 ? 256 - depth : depth);
    im->XRsiz[c] = dx, im->YRsiz[c] = dy;
  }
  // The tile count across is ceil((Xsiz − XTOsiz) / XTsiz), worked in 64 bits. For example, Xsiz
  // 1000, XTOsiz 0 and XTsiz 256 give (1000 + 255) / 256 = 4.
  const U64 across = ((U64)im->Xsiz - im->XTOsiz + im->XTsiz - 1) / im->XTsiz;
  const U64 down = ((U64)im->Ysiz - im->YTOsiz + im->YTsiz - 1) / im->YTsiz;
  // The product is compared in 64 bits before it is narrowed, so a huge grid cannot wrap below
  // JP2_MAX_TILES.
  if (across * down > JP2_MAX_TILES) return JP2_ERR_MALFORMED;
  im->tilesAcross = (U32)across, im->tilesDown = (U32)down, im->numTiles = (U32)(across * down);
  // Once tiles is non-null, a second SIZ is refused and the other main-header segments are
  // accepted.
  err = JP2_Tile_Array_New(&im->tiles, s.d->mem, im);
  for (U32 t = 0; t < im->numTiles && err == 0; t++)
    err = JP2_Component_Array_New(&im->tiles[t].comps, s.d->mem, im, t);
  return err;
}

// The coding style fields shared by COD and COC, from off.
struct Style {
  // These are the raw values of the segment; xcb and ycb are still the stored exponents, before
  // ApplyStyle adds 2.
  U8 levels, xcb, ycb, style, transform;
  // One entry per resolution: levels + 1 of them are filled.
  U8 precincts[JP2_MAX_LEVELS + 1];
};

// fixedLen is Lxxx without any precinct bytes: 12 for COD and 8 + the index width for COC.
int ReadStyle(const Segment& s, U32 off, bool hasPrecincts, U32 fixedLen, Style* st) {
  int err = Byte(s, off, &st->levels);
  if (err == 0) err = Byte(s, off + 1, &st->xcb);
  if (err == 0) err = Byte(s, off + 2, &st->ycb);
  if (err == 0) err = Byte(s, off + 3, &st->style);
  if (err == 0) err = Byte(s, off + 4, &st->transform);
  if (err != 0) return err;
  // Precinct sizes add one byte per resolution. For example, a COD with 5 levels and precinct
  // sizes needs Lcod 12 + 6 = 18.
  if (s.len != fixedLen + (hasPrecincts ? st->levels + 1u : 0u)) return JP2_ERR_MALFORMED;
  // At most 32 levels; code-blocks of 4 to 1024 samples a side, 4096 in all.
  if (st->levels > JP2_MAX_LEVELS || st->xcb > 8 || st->ycb > 8 || st->xcb + st->ycb > 8) return JP2_ERR_MALFORMED;
  // Without precinct bytes, each resolution gets 0xFF, which GetPrecinct reads back as 15 in both
  // nibbles.
  for (U32 r = 0; r <= st->levels; r++) {
    st->precincts[r] = 0xFF;
    // Precinct byte r sits at off + 5 + r, right after the five fixed fields.
    if (hasPrecincts && (err = Byte(s, off + 5 + r, &st->precincts[r])) != 0) return err;
  }
  return 0;
}

void ApplyStyle(JP2_Image* im, JP2_Component& k, const Style& st, U8 level) {
  // codSource holds the precedence level of the segment applied last. A lower level never replaces
  // a higher one, while an equal level does, so a later segment of the same kind wins.
  if (k.codSource > level) return;
  k.codSource = level;
  k.levels = k.levelsToDecode = st.levels;
  // The stored exponents get 2 added. For example, xcb 4 becomes 6, which TileProp reports as
  // blocks 64 samples wide.
  k.xcb = (U8)(st.xcb + 2), k.ycb = (U8)(st.ycb + 2);
  // The bits of the code-block style byte, from bit 0 up, are split into one flag each.
  k.styleBypass = st.style & 1, k.styleReset = st.style >> 1 & 1, k.styleTermAll = st.style >> 2 & 1;
  k.styleCausal = st.style >> 3 & 1, k.stylePredictable = st.style >> 4 & 1, k.styleSegmark = st.style >> 5 & 1;
  k.transform = st.transform;
  memcpy(k.precincts, st.precincts, sizeof k.precincts);
  // maxLevels holds the deepest decomposition seen in any tile or component; it only ever grows.
  if (st.levels > im->maxLevels) im->maxLevels = st.levels;
}

int ReadCOD(const Segment& s) {
  // 12 is the smallest Lcod: the length field, Scod, the four SGcod bytes and five SPcod bytes.
  if (s.len < 12) return JP2_ERR_MALFORMED;
  U8 scod;
  U32 sg;
  int err = Byte(s, 0, &scod);
  // SGcod is read as one 32-bit value: the progression order is in the top byte, the layer count
  // in the middle two bytes and the component-transform flag in the low byte.
  if (err == 0) err = Long(s, 1, &sg);
  if (err != 0) return err;
  Style st;
  // Bit 0 of Scod says whether precinct sizes follow.
  if ((err = ReadStyle(s, 5, scod & 1, 12, &st)) != 0) return err;
  const U8 order = (U8)(sg >> 24);
  // Only orders 0 to 4 are accepted.
  if (order > 4) return JP2_ERR_MALFORMED;
  JP2_Image* im = s.image();
  const U8 level = s.tilePart ? JP2_SRC_TILE_COD : JP2_SRC_MAIN_COD;
  U32 t0, t1;
  TileRange(s, &t0, &t1);
  for (U32 t = t0; t < t1; t++) {
    JP2_Tile& tile = im->tiles[t];
    // The tile-wide fields use the same precedence test as components, so a main-header COD never
    // replaces a tile-part COD.
    if (tile.codSource <= level) {
      tile.codSource = level;
      tile.order = order, tile.layers = (U16)(sg >> 8), tile.mct = (U8)sg;
      tile.sop = scod >> 1 & 1, tile.eph = scod >> 2 & 1;
    }
    // The COD style is offered to every component; ApplyStyle keeps any that were set from a
    // source of higher precedence.
    for (U32 c = 0; c < im->Csiz; c++) ApplyStyle(im, tile.comps[c], st, level);
  }
  return 0;
}

int ReadCOC(const Segment& s) {
  // The index width fixes the COC's fixed length: 8 + 1 below 257 components, otherwise 8 + 2.
  const U32 cw = s.image()->Csiz < 257 ? 1 : 2;
  if (s.len < 8 + cw) return JP2_ERR_MALFORMED;
  U32 comp, w;
  U8 scoc;
  int err = ComponentIndex(s, 0, &comp, &w);
  // Scoc follows the component index, at offset w.
  if (err == 0) err = Byte(s, w, &scoc);
  Style st;
  if (err == 0) err = ReadStyle(s, w + 1, scoc & 1, 8 + w, &st);
  if (err != 0) return err;
  JP2_Image* im = s.image();
  U32 t0, t1;
  TileRange(s, &t0, &t1);
  // Only the named component is touched in each tile of the range.
  for (U32 t = t0; t < t1; t++)
    ApplyStyle(im, im->tiles[t].comps[comp], st, s.tilePart ? JP2_SRC_TILE_COC : JP2_SRC_MAIN_COC);
  return 0;
}

// The quantisation values from off: the style byte, then `count` values.
int ReadQuant(const Segment& s, U32 off, U32 comp, bool all, U8 level) {
  U8 sq;
  int err = Byte(s, off, &sq);
  if (err != 0) return err;
  // body is Lqcx minus its 2 length bytes, the index bytes before off, and the Sqcx byte itself.
  // For QCD, off is 0, so body is Lqcd − 3.
  const U32 style = sq & 0x1F, body = s.len - 3 - off;  // bytes after the style byte
  U32 count;
  // Style 0 stores one byte per band. Style 1 stores a single 16-bit value. Style 2 stores two
  // bytes per band, so the body is 6·levels + 2 bytes. For example, a style 2 body of 32 bytes
  // gives count 16, which is 3·5 + 1 bands.
  if (style == 0 && body % 3 == 1)
    count = body;
  else if (style == 1 && body == 2)
    count = 1;
  else if (style == 2 && body % 6 == 2)
    count = body / 2;
  else
    return JP2_ERR_MALFORMED;
  // The count is bounded before the fixed-size arrays below are filled.
  if (count > (U32)JP2_MAX_BANDS) return JP2_ERR_MALFORMED;
  U32 exps[JP2_MAX_BANDS], mants[JP2_MAX_BANDS];
  for (U32 i = 0; i < count; i++) {
    if (style == 0) {
      U8 v;
      if ((err = Byte(s, off + 1 + i, &v)) != 0) return err;
      // Style 0 keeps only the top five bits of each byte, as the exponent, and the mantissa is
      // set to 1.
      exps[i] = v >> 3, mants[i] = 1;
    } else {
      U16 v;
      if ((err = Short(s, off + 1 + 2 * i, &v)) != 0) return err;
      // Each 16-bit value splits into a 5-bit exponent and an 11-bit mantissa.
      exps[i] = v >> 11, mants[i] = v & 0x7FF;
    }
  }
  JP2_Image* im = s.image();
  U32 t0, t1;
  TileRange(s, &t0, &t1);
  for (U32 t = t0; t < t1; t++)
    for (U32 c = all ? 0 : comp; c < (all ? im->Csiz : comp + 1); c++) {
      JP2_Component& k = im->tiles[t].comps[c];
      // qcdSource follows the same rule as codSource: an equal or higher level replaces the
      // values, a lower one is skipped.
      if (k.qcdSource > level) continue;
      k.qcdSource = level;
      // The guard bits are the top three bits of Sqcx.
      k.quantStyle = (U8)style, k.guardBits = sq >> 5;
      // Only count entries are copied; any entries past them keep their earlier values.
      memcpy(k.exponent, exps, count * 4), memcpy(k.mantissa, mants, count * 4);
    }
  return 0;
}

int ReadQCD(const Segment& s) {
  // 4 is the length field, Sqcd and at least one value byte.
  if (s.len < 4) return JP2_ERR_MALFORMED;
  return ReadQuant(s, 0, 0, true, s.tilePart ? JP2_SRC_TILE_COD : JP2_SRC_MAIN_COD);
}

int ReadQCC(const Segment& s) {
  // The upper bound of 199 fits a two-byte index, Sqcc and 97 two-byte values, which is 3·32 + 1
  // bands.
  if (s.len < 5 || s.len > 199) return JP2_ERR_MALFORMED;
  U32 comp, w;
  const int err = ComponentIndex(s, 0, &comp, &w);
  if (err != 0) return err;
  // The values start after the component index, at offset w.
  return ReadQuant(s, w, comp, false, s.tilePart ? JP2_SRC_TILE_COC : JP2_SRC_MAIN_COC);
}

int ReadRGN(const Segment& s) {
  // Lrgn 5 means a one-byte index and Lrgn 6 a two-byte index. Here the width follows the length,
  // not Csiz.
  if (s.len != 5 && s.len != 6) return JP2_ERR_MALFORMED;
  U32 comp;
  U8 style, shift;
  int err;
  if (s.len == 5) {
    U8 v;
    err = Byte(s, 0, &v);
    comp = v;
  } else {
    U16 v;
    err = Short(s, 0, &v);
    comp = v;
  }
  // Srgn and SPrgn follow the index, and w is its width of 1 or 2.
  const U32 w = s.len - 4;
  if (err == 0) err = Byte(s, w, &style);
  if (err == 0) err = Byte(s, w + 1, &shift);
  if (err != 0) return err;
  if (comp >= s.image()->Csiz) return JP2_ERR_MALFORMED;
  // Any style other than 0 reports unsupported.
  if (style != 0) return JP2_ERR_UNSUPPORTED;
  U32 t0, t1;
  TileRange(s, &t0, &t1);
  // The shift simply overwrites any earlier RGN value; no precedence level is kept.
  for (U32 t = t0; t < t1; t++) s.image()->tiles[t].comps[comp].roiShift = shift;
  return 0;
}

int ReadPOC(const Segment& s) {
  if (s.len < 2) return JP2_ERR_MALFORMED;
  JP2_Image* im = s.image();
  const bool wide = im->Csiz >= 257;
  // Each entry is 7 bytes with one-byte component fields and 9 bytes with two-byte ones. Bytes
  // that do not fill a whole entry are ignored. For example, Lpoc 16 in the narrow form gives (16
  // − 2) / 7 = 2 entries.
  const U32 size = wide ? 9 : 7, count = (s.len - 2) / size;
  if (count == 0) return 0;
  // All entries are read into a temporary array first, so no tile changes when a read or check
  // fails.
  JP2_Progression* read = (JP2_Progression*)JP2_Memory_Alloc(s.d->mem, (long)(count * sizeof(JP2_Progression)));
  if (read == nullptr) return JP2_ERR_NO_MEMORY;
  int err = 0;
  for (U32 i = 0; i < count && err == 0; i++) {
    const U32 o = i * size;
    JP2_Progression& p = read[i];
    U16 v16 = 0;
    U8 v8 = 0;
    err = Byte(s, o, &p.resStart);
    if (err == 0) err = wide ? Short(s, o + 1, &p.compStart) : (Byte(s, o + 1, &v8), p.compStart = v8, 0);
    const U32 n = o + (wide ? 3 : 2);
    if (err == 0) err = Short(s, n, &p.layerEnd);
    if (err == 0) err = Byte(s, n + 2, &p.resEnd);
    if (err == 0) err = wide ? Short(s, n + 3, &v16) : (Byte(s, n + 3, &v8), v16 = v8, 0);
    p.compEnd = v16;
    if (err == 0) err = Byte(s, n + (wide ? 5 : 4), &p.order);
    // The start component must name an existing component.
    if (err == 0 && p.compStart >= im->Csiz) err = JP2_ERR_MALFORMED;
  }
  U32 t0, t1;
  TileRange(s, &t0, &t1);
  for (U32 t = t0; t < t1 && err == 0; t++) {
    JP2_Tile& tile = im->tiles[t];
    // Each POC segment makes a new list for every tile in range, count entries longer than the
    // tile's current list.
    const U32 total = tile.changeCount + count;
    JP2_Progression* list = (JP2_Progression*)JP2_Memory_Alloc(s.d->mem, (long)(total * sizeof(JP2_Progression)));
    if (list == nullptr) {
      err = JP2_ERR_NO_MEMORY;
      break;
    }
    // The tile's own entries first, in the order read; the main header's after.
    const U32 at = s.tilePart ? tile.changesFromTile : tile.changeCount;
    if (at > 0) memcpy(list, tile.changes, at * sizeof *list);
    memcpy(list + at, read, count * sizeof *list);
    if (tile.changeCount > at) memcpy(list + at + count, tile.changes + at, (tile.changeCount - at) * sizeof *list);
    // The old list is freed only after its entries are copied into the new one.
    if (tile.changes != nullptr) (void)JP2_Memory_Free(s.d->mem, (void**)&tile.changes);
    tile.changes = list, tile.changeCount = tile.changeCapacity = total;
    if (s.tilePart) tile.changesFromTile += count;
  }
  (void)JP2_Memory_Free(s.d->mem, (void**)&read);
  return err;
}

// Stores segment z of a packed header table, growing it as needed.
int AddPacked(JP2_Memory* mem, JP2_Packed_Headers* table, U32 z, U32 pos, U32 len) {
  // Zppm/Zppt index the table, so segments may arrive in any order. The table grows to z + 1
  // entries, and slots not yet seen stay at length 0.
  if (z >= table->count) {
    const U32 n = z + 1;
    U32* positions = (U32*)JP2_Memory_Alloc(mem, (long)(n * 4));
    U32* lengths = (U32*)JP2_Memory_Alloc(mem, (long)(n * 4));
    if (positions == nullptr || lengths == nullptr) {
      if (positions != nullptr) (void)JP2_Memory_Free(mem, (void**)&positions);
      if (lengths != nullptr) (void)JP2_Memory_Free(mem, (void**)&lengths);
      return JP2_ERR_NO_MEMORY;
    }
    // The zero fill gives each gap position 0 and length 0, which SkipEmpty passes over.
    memset(positions, 0, n * 4), memset(lengths, 0, n * 4);
    if (table->count > 0) {
      memcpy(positions, table->positions, table->count * 4);
      memcpy(lengths, table->lengths, table->count * 4);
      (void)JP2_Memory_Free(mem, (void**)&table->positions);
      (void)JP2_Memory_Free(mem, (void**)&table->lengths);
    }
    table->positions = positions, table->lengths = lengths, table->count = n;
  }
  // A repeated z overwrites the earlier segment's position and length.
  table->positions[z] = pos, table->lengths[z] = len;
  return 0;
}

int ReadPPM(const Segment& s) {
  // 7 is the length field, Zppm and at least one 4-byte Nppm.
  if (s.len < 7) return JP2_ERR_MALFORMED;
  U8 z;
  const int err = Byte(s, 0, &z);
  if (err != 0) return err;
  // The stored data starts after Zppm; its length is Lppm minus the length field and Zppm.
  return AddPacked(s.d->mem, &s.image()->ppm, z, s.pos + 1, s.len - 3);
}

int ReadPPT(const Segment& s) {
  // 4 is the length field, Zppt and at least one header byte.
  if (s.len < 4) return JP2_ERR_MALFORMED;
  U8 z;
  const int err = Byte(s, 0, &z);
  if (err != 0) return err;
  return AddPacked(s.d->mem, &s.image()->tiles[s.tile].ppt, z, s.pos + 1, s.len - 3);
}

int ReadCOM(const Segment& s, U32 markerPos) {
  if (s.len < 4) return JP2_ERR_MALFORMED;
  U16 rcom;
  int err = Short(s, 0, &rcom);
  if (err != 0) return err;
  // Registration values above 1 are refused.
  if (rcom > 1) return JP2_ERR_MALFORMED;
  // Every comment byte must be there.
  U8 chunk[256];
  // The comment bytes go through a throwaway buffer only to show that the source holds them. For
  // example, Lcom 600 leaves 596 bytes after Rcom, read as 256, 256 and 84.
  for (U32 off = 2; off < s.len - 2;) {
    const U32 want = s.len - 2 - off < sizeof chunk ? s.len - 2 - off : (U32)sizeof chunk;
    U32 got = 0;
    err = JP2_Cache_Read(s.cache(), s.pos + off, want, &got, chunk);
    if (err != 0) return err;
    // A short read means the stream ends inside the comment.
    if (got < want) return JP2_ERR_READ;
    off += want;
  }
  // Only main-header comments are recorded: the marker's position and Lcom + 2 (marker plus
  // segment), which GetCOM_Data relies on.
  if (!s.tilePart) return JP2_File_Meta_Data_Add(s.d, &s.d->meta[JP2_META_COM], markerPos, s.len + 2, nullptr);
  return 0;
}

// The segments both headers read: 1 when the marker is one of them.
int ReadShared(const Segment& s, U16 marker, U32 pos, int* err) {
  // Each reader's code goes back through *err, while the return value only says whether the marker
  // was handled.
  switch (marker) {
    case JP2_COD:
      *err = ReadCOD(s);
      return 1;
    case JP2_COC:
      *err = ReadCOC(s);
      return 1;
    case JP2_QCD:
      *err = ReadQCD(s);
      return 1;
    case JP2_QCC:
      *err = ReadQCC(s);
      return 1;
    case JP2_RGN:
      *err = ReadRGN(s);
      return 1;
    case JP2_POC:
      *err = ReadPOC(s);
      return 1;
    case JP2_COM:
      *err = ReadCOM(s, pos);
      return 1;
    default:
      return 0;
  }
}

// Markers from 0xFF30 to 0xFF3F are treated as having no length field.
bool NoLength(U16 marker) { return marker >= 0xFF30 && marker <= 0xFF3F; }

// Marker at *pos and its segment; *pos moves to the next marker. Returns
// 1 for a segment, 2 for a marker without one.
int NextSegment(JP2_Cache* cache, U32* pos, U16* marker, U32* len) {
  // *pos is only read here; the caller moves it with Advance.
  int err = JP2_Cache_Read_UShort(cache, *pos, marker);
  if (err != 0) return err;
  // These markers return without a length being read. SOT included: both header readers stop at it
  // or refuse it.
  if (NoLength(*marker) || *marker == JP2_SOT || *marker == JP2_SOD || *marker == JP2_SOC || *marker == JP2_EOC) {
    *len = 0;
    return 2;
  }
  U16 l;
  if ((err = JP2_Cache_Read_UShort(cache, *pos + 2, &l)) != 0) return err;
  // A length below 2 cannot cover its own field.
  if (l < 2) return JP2_ERR_MALFORMED;
  *len = l;
  return 1;
}

// Step past the segment of a marker at pos: the next marker's position.
int Advance(U32 pos, U16 marker, U32 len, U32* next) {
  // For example, a marker at 100 with Lxxx 12 gives 100 + 2 + 12 = 114, while a marker without a
  // length steps 2.
  const U64 n = (U64)pos + 2 + (NoLength(marker) ? 0 : len);
  // The sum is worked in 64 bits, so a step past 32-bit positions is refused instead of wrapping.
  if (n > 0xFFFFFFFFu) return JP2_ERR_MALFORMED;
  *next = (U32)n;
  return 0;
}

// The end of segment z of a packed table.
U32 SegmentEnd(const JP2_Packed_Headers& t, U32 z) { return t.positions[z] + t.lengths[z]; }

// Moves (z, pos) on to a later segment with data when pos is at its end.
void SkipEmpty(const JP2_Packed_Headers& t, U32* z, U32* pos) {
  // The walk moves only when pos has reached the segment's end and a later segment exists. The
  // inner loop skips zero-length segments but stops at the last one, so z stays below count.
  while (*pos >= SegmentEnd(t, *z) && *z + 1 < t.count) {
    U32 n = *z + 1;
    while (n + 1 < t.count && t.lengths[n] == 0) n++;
    *z = n, *pos = t.positions[n];
  }
}

int PacketPositions(JP2_Decomp* d, JP2_Tile& tile, U32 body, U32 next) {
  JP2_Image* im = d->image;
  if (im->ppm.count > 0) {
    // On the image's first tile-part, the shared PPM cursor starts at the first byte of segment 0.
    if (!im->ppmSet) im->ppmSegment = 0, im->ppmPos = im->ppm.positions[0], im->ppmSet = 1;
    // Nppm lies in the next segment with data (index order, not arrival order).
    SkipEmpty(im->ppm, &im->ppmSegment, &im->ppmPos);
    U32 nppm;
    // Nppm is the number of packet-header bytes that belong to this tile-part.
    const int err = JP2_Cache_Read_ULong(d->cache, im->ppmPos, &nppm);
    if (err != 0) return err;
    // The headers start after the 4-byte Nppm, possibly in the next segment with data.
    U32 z = im->ppmSegment, pos = im->ppmPos + 4;
    SkipEmpty(im->ppm, &z, &pos);
    tile.headerPos = pos, tile.ppmSegment = z, tile.bodyPos = body;
    // The cursor moves past this tile-part's headers to the next Nppm,
    // where the packet walk of this tile-part stops.
    U32 left = nppm;
    // The loop uses up whole segment remainders while Nppm covers them. For example, with 3 bytes
    // left in segment 0 and Nppm 10, it moves to segment 1 with 7 bytes left.
    while (z + 1 < im->ppm.count && left >= SegmentEnd(im->ppm, z) - pos) {
      left -= SegmentEnd(im->ppm, z) - pos;
      z++, pos = im->ppm.positions[z];
    }
    const U64 stop = (U64)pos + left, end = SegmentEnd(im->ppm, z);
    // The stop is held at the segment's end when Nppm reaches past the last segment.
    im->ppmSegment = z, im->ppmPos = (U32)(stop < end ? stop : end);
    tile.ppmStopSegment = im->ppmSegment, tile.ppmStopPos = im->ppmPos;
    // When the headers lie in one segment, headerEnd is the stop; otherwise it is the end of the
    // first segment.
    tile.headerEnd = tile.ppmSegment == tile.ppmStopSegment ? tile.ppmStopPos : SegmentEnd(im->ppm, tile.ppmSegment);
  } else if (tile.ppt.count > 0) {
    U32 z = tile.pptSegment, pos = tile.headerPos;
    // A tile's first tile-part starts at PPT segment 0. Later tile-parts resume from the stored
    // pptSegment and headerPos.
    if (tile.tilePartsRead == 0) z = 0, pos = tile.ppt.positions[0];
    SkipEmpty(tile.ppt, &z, &pos);
    tile.pptSegment = z;
    // Headers read from PPT end at the end of the current segment.
    tile.headerPos = pos, tile.headerEnd = SegmentEnd(tile.ppt, z), tile.bodyPos = body;
  } else {
    // Without packed headers, headers and bodies both start after SOD. headerEnd is the next
    // tile-part's position, or 0 when this one runs to the end.
    tile.headerPos = tile.bodyPos = body, tile.headerEnd = next;
  }
  // This count also starts the PPT walk at segment 0 and blocks coding-style segments in later
  // tile-parts.
  tile.tilePartsRead++;
  return 0;
}

}  // namespace

int JP2_Codestream_Read_Main_Header(JP2_Decomp* d, U32* start) {
  JP2_Cache* cache = d->cache;
  const U32 p = *start;
  d->codestreamStart = p;
  U16 soc = 0, siz = 0;
  // The stream must open with SOC and then SIZ; a failed read here is also reported as malformed.
  if (JP2_Cache_Read_UShort(cache, p, &soc) != 0 || JP2_Cache_Read_UShort(cache, p + 2, &siz) != 0 || soc != JP2_SOC ||
      siz != JP2_SIZ)
    return JP2_ERR_MALFORMED;
  bool cod = false, qcd = false;
  // Scanning starts at the SIZ marker (p + 2), so SOC is not treated as a segment.
  U32 pos = p + 2;
  for (;;) {
    U16 marker;
    U32 len;
    int kind = NextSegment(cache, &pos, &marker, &len);
    if (kind < 0) return kind;
    // The first SOT ends the main header, and its position goes back through *start.
    if (marker == JP2_SOT) break;
    // The body starts after the marker and the length field, at pos + 4.
    const Segment s{d, pos + 4, len, false, 0};
    d->lastMarkerPos = pos, d->lastMarkerLen = len;
    // Every segment with a length must follow SIZ, because the readers index tiles and components.
    if (marker != JP2_SIZ && !NoLength(marker) && d->image->tiles == nullptr) return JP2_ERR_MALFORMED;
    int err = 0;
    if (ReadShared(s, marker, pos, &err)) {
      // The return value at the end requires both COD and QCD.
      cod = cod || marker == JP2_COD, qcd = qcd || marker == JP2_QCD;
    } else if (marker == JP2_SIZ) {
      err = ReadSIZ(s);
    } else if (marker == JP2_TLM) {
      err = JP2_TLM_Marker_Array_Read_and_Add_Marker(d->image->tlm, cache, s.pos, len, d->image->numTiles);
    } else if (marker == JP2_PPM) {
      err = ReadPPM(s);
    } else if (marker == JP2_SOC || marker == JP2_PLT || marker == JP2_PPT || marker == JP2_SOP || marker == JP2_SOD ||
               marker == JP2_EOC) {
      return JP2_ERR_MALFORMED;
    }
    if (err != 0) return err;
    if ((err = Advance(pos, marker, len, &pos)) != 0) return err;
  }
  d->firstTilePart = *start = pos;
  d->anyMct = 0;
  // anyMct is set when any tile's COD turns on the component transform; Decompress_Start chooses
  // the raw colour space from it.
  for (U32 t = 0; t < d->image->numTiles; t++)
    if (d->image->tiles[t].mct != 0) d->anyMct = 1;
  JP2_Decomp_Save_Restart_Positions(d);
  // A missing COD or QCD is reported only after the header has been read and the restart positions
  // saved.
  return cod && qcd ? 0 : JP2_ERR_MALFORMED;
}

int JP2_Codestream_Read_Tile_Header(JP2_Decomp* d, U32* next, U32 p, U32* tileOut) {
  JP2_Cache* cache = d->cache;
  JP2_Image* im = d->image;
  U16 sot = 0, lsot = 0, isot = 0;
  U32 psot = 0;
  U8 tp, tn;
  int err = JP2_Cache_Read_UShort(cache, p, &sot);
  if (err != 0) return err;
  if (sot != JP2_SOT) return JP2_ERR_MALFORMED;
  if ((err = JP2_Cache_Read_UShort(cache, p + 2, &lsot)) != 0) return err;
  // Lsot is always 10.
  if (lsot != 10) return JP2_ERR_MALFORMED;
  if ((err = JP2_Cache_Read_UShort(cache, p + 4, &isot)) != 0) return err;
  // Isot must name an existing tile.
  if (isot >= im->numTiles || im->tiles == nullptr) return JP2_ERR_MALFORMED;
  if ((err = JP2_Cache_Read_ULong(cache, p + 6, &psot)) != 0) return err;
  if ((err = ReadError(JP2_Cache_Read_UChar(cache, p + 10, &tp))) != 0 ||
      (err = ReadError(JP2_Cache_Read_UChar(cache, p + 11, &tn))) != 0)
    return err;
  // Psot 0 means the tile-part runs to the end. Otherwise it must cover at least the 12-byte SOT
  // segment and the 2-byte SOD, and end within 32-bit positions.
  if (psot != 0 && (psot < 14 || (U64)p + psot > 0xFFFFFFFFu)) return JP2_ERR_MALFORMED;
  *next = psot == 0 ? 0 : p + psot;
  *tileOut = isot;
  JP2_Tile& tile = im->tiles[isot];
  // Segments start after the 12-byte SOT segment.
  U32 pos = p + 12;
  for (;;) {
    U16 marker;
    U32 len;
    const int kind = NextSegment(cache, &pos, &marker, &len);
    if (kind < 0) return kind;
    // The data after SOD starts 2 bytes past the marker.
    if (marker == JP2_SOD) return PacketPositions(d, tile, pos + 2, *next);
    const Segment s{d, pos + 4, len, true, isot};
    // Coding style, quantisation and ROI belong to the tile's first
    // tile-part: the tile's structures are made from them.
    if (tile.tilePartsRead > 0 &&
        (marker == JP2_COD || marker == JP2_COC || marker == JP2_QCD || marker == JP2_QCC || marker == JP2_RGN))
      return JP2_ERR_MALFORMED;
    err = 0;
    // Markers not handled here are skipped by their length.
    if (!ReadShared(s, marker, pos, &err)) {
      if (marker == JP2_PPT) {
        err = ReadPPT(s);
      } else if (marker == JP2_SOC || marker == JP2_SIZ || marker == JP2_TLM || marker == JP2_PLM ||
                 marker == JP2_PPM || marker == JP2_SOT || marker == JP2_SOP || marker == JP2_EOC) {
        return JP2_ERR_MALFORMED;
      }
    }
    if (err != 0) return err;
    if ((err = Advance(pos, marker, len, &pos)) != 0) return err;
    if (*next != 0 && pos >= *next) return JP2_ERR_MALFORMED;  // the header runs past its tile-part
  }
}

int JP2_TLM_Marker_Array_Read_and_Add_Marker(JP2_TLM_Marker_Array* tlm, JP2_Cache* cache, U32 pos, U32 length,
                                             U32 /*numTiles*/) {
  // 6 is the length field, Ztlm, Stlm and at least one 2-byte entry.
  if (length < 6) return JP2_ERR_MALFORMED;
  U8 z, stlm;
  int err;
  if ((err = ReadError(JP2_Cache_Read_UChar(cache, pos, &z))) != 0 ||
      (err = ReadError(JP2_Cache_Read_UChar(cache, pos + 1, &stlm))) != 0)
    return err;
  // Ztlm picks the slot, and a Ztlm already seen is refused.
  JP2_TLM_Slot& slot = tlm->slots[z];
  if (slot.tiles != nullptr) return JP2_ERR_MALFORMED;
  // ST (bits 4 and 5) gives the width of Ttlm as 0, 1 or 2 bytes; SP (bit 6) gives Ptlm 2 or 4
  // bytes.
  const U32 st = stlm >> 4 & 3, sp = stlm >> 6 & 1;
  if (st == 3) return JP2_ERR_MALFORMED;
  // For example, ST 1 and SP 1 give 5-byte entries, so Ltlm 24 holds (24 − 4) / 5 = 4 entries.
  const U32 size = st + 2 + 2 * sp, count = (length - 4) / size;
  if (count == 0) return 0;
  slot.tiles = (U16*)JP2_Memory_Alloc(tlm->mem, (long)(count * 2));
  slot.lengths = (U32*)JP2_Memory_Alloc(tlm->mem, (long)(count * 4));
  err = slot.tiles != nullptr && slot.lengths != nullptr ? 0 : JP2_ERR_NO_MEMORY;
  for (U32 i = 0; i < count && err == 0; i++) {
    const U32 e = pos + 2 + i * size;
    U8 b = 0;
    U16 s16 = 0;
    U32 s32 = 0;
    if (st == 0)
      slot.tiles[i] = (U16)(tlm->entriesRead + i);  // numbered on from the last segment
    else if (st == 1)
      err = JP2_Cache_Read_UChar(cache, e, &b), slot.tiles[i] = b;
    else
      err = JP2_Cache_Read_UShort(cache, e, &s16), slot.tiles[i] = s16;
    if (err != 0) break;
    // Ptlm follows the tile index, at e + st.
    if (sp == 0)
      err = JP2_Cache_Read_UShort(cache, e + st, &s16), slot.lengths[i] = s16;
    else
      err = JP2_Cache_Read_ULong(cache, e + st, &s32), slot.lengths[i] = s32;
  }
  // Both arrays are freed on failure, so the slot still reads as unfilled.
  if (err != 0) {
    if (slot.tiles != nullptr) (void)JP2_Memory_Free(tlm->mem, (void**)&slot.tiles);
    if (slot.lengths != nullptr) (void)JP2_Memory_Free(tlm->mem, (void**)&slot.lengths);
    return ReadError(err);
  }
  slot.count = count;
  // The implicit numbering runs on across segments only through ST 0 segments.
  if (st == 0) tlm->entriesRead += count;
  // slotCount is one past the highest Ztlm seen.
  if (z + 1u > tlm->slotCount) tlm->slotCount = z + 1u;
  return 0;
}
