// The JPEG 2000 decoder's interface.
#include "source/jp2/jp2_decoder.h"

#include <string.h>

#include "source/jp2/jp2_codestream.h"
#include "source/jp2/jp2_driver.h"
#include "source/jp2/jp2_file.h"
#include "source/jp2/jp2_format.h"
#include "source/jp2/jp2_icc.h"
#include "source/jp2/jp2_scale.h"

namespace {

// Zero and negatives fail. v & (v − 1) clears the lowest set bit, so it is 0 only when one bit is
// set. For example, 8 & 7 = 0, while 6 & 5 = 4.
bool PowerOfTwo(long v) { return v >= 1 && (v & (v - 1)) == 0; }

// The codestream component behind output channel i, or −7.
int MapChannel(const JP2_Decomp* d, U32 i, U32* c) {
  const U32 csiz = d->image->Csiz;
  U32 k = i;
  // With a channel map, output channel i goes through it, and a negative entry names no component.
  // Without one, the channel is the component number; both paths end in the range check.
  if (d->channelMap != nullptr) {
    if (i >= d->outputCount || d->channelMap[i] < 0) return JP2_ERR_COMPONENT_INDEX;
    k = (U32)d->channelMap[i];
  }
  if (k >= csiz) return JP2_ERR_COMPONENT_INDEX;
  *c = k;
  return 0;
}

// How GetProp uses its tile and component arguments.
enum Use { PLAIN, MAPPED, TILE_MAPPED };

// The width, height and precision ids take a channel. The two id ranges take a tile as well.
Use UseOf(int id) {
  if (id == JP2_PROP_WIDTH || id == JP2_PROP_HEIGHT || id == JP2_PROP_PRECISION || id == JP2_PROP_NO_PRECISION)
    return MAPPED;
  if ((id >= JP2_PROP_SOP_EPH && id <= JP2_PROP_LAYERS) || (id >= JP2_PROP_GUARD_BITS && id <= JP2_PROP_BLOCK_STYLE))
    return TILE_MAPPED;
  return PLAIN;
}

// Only ids that UseOf marks TILE_MAPPED arrive here, so every id not listed falls to the
// block-style default.
int TileProp(const JP2_Tile& tile, const JP2_Component& k, int id, long* value) {
  switch (id) {
    case JP2_PROP_SOP_EPH:
      *value = (tile.sop ? 1 : 0) | (tile.eph ? 2 : 0);
      return 0;
    case JP2_PROP_ORDER:
      *value = tile.order;
      return 0;
    case JP2_PROP_LAYERS:
      *value = tile.layers;
      return 0;
    case JP2_PROP_GUARD_BITS:
      *value = k.guardBits;
      return 0;
    case JP2_PROP_REVERSIBLE:
      *value = k.transform == 1;
      return 0;
    case JP2_PROP_LEVELS:
      *value = k.levels;
      return 0;
    case JP2_PROP_BLOCK_WIDTH:
      *value = 1L << k.xcb;
      return 0;
    case JP2_PROP_BLOCK_HEIGHT:
      *value = 1L << k.ycb;
      return 0;
    default:  // JP2_PROP_BLOCK_STYLE
      *value = (k.styleBypass ? 1 : 0) | (k.styleReset ? 2 : 0) | (k.styleTermAll ? 4 : 0) | (k.styleCausal ? 8 : 0) |
               (k.stylePredictable ? 16 : 0) | (k.styleSegmark ? 32 : 0);
      return 0;
  }
}

// The colour space code the caller sees: one higher with a palette.
long ReportedSpace(const JP2_Decomp* d) { return (long)d->colour.space + (d->palette != nullptr ? 1 : 0); }

int SetReduce(JP2_Decomp* d, long f) {
  // A factor of 0 would divide by zero: refused like any other bad value.
  if (!PowerOfTwo(f)) return JP2_ERR_VALUE;
  JP2_Image* im = d->image;
  const U32 r = (U32)f;
  for (U32 c = 0; c < im->Csiz; c++) {
    // These are component c's image edges on its own grid: ceil(XOsiz / XRsiz) to ceil(Xsiz /
    // XRsiz).
    const U32 x0 = JP2_Ceil_Div(im->XOsiz, im->XRsiz[c]), x1 = JP2_Ceil_Div(im->Xsiz, im->XRsiz[c]);
    const U32 y0 = JP2_Ceil_Div(im->YOsiz, im->YRsiz[c]), y1 = JP2_Ceil_Div(im->Ysiz, im->YRsiz[c]);
    // For example, x0 0, x1 1001 and r 4 give 251 − 0 = 251 columns.
    const U32 w = JP2_Ceil_Div(x1, r) - JP2_Ceil_Div(x0, r), h = JP2_Ceil_Div(y1, r) - JP2_Ceil_Div(y0, r);
    if (w == 0 || h == 0) return JP2_ERR_SCALE;
    // The tiles of the first row and column must add up to the same sizes.
    U64 across = 0, down = 0;
    // The first row is tiles 0 to tilesAcross − 1.
    for (U32 t = 0; t < im->tilesAcross; t++) {
      const JP2_Component& k = im->tiles[t].comps[c];
      across += JP2_Ceil_Div(k.x1, r) - JP2_Ceil_Div(k.x0, r);
    }
    // The first column is every tilesAcross-th tile.
    for (U32 t = 0; t < im->numTiles; t += im->tilesAcross) {
      const JP2_Component& k = im->tiles[t].comps[c];
      down += JP2_Ceil_Div(k.y1, r) - JP2_Ceil_Div(k.y0, r);
    }
    // Nothing is changed when they do not: the sizes in force stay.
    if (across != w || down != h) return JP2_ERR_INTERNAL;
  }
  // The output sizes are written only after every component has passed.
  for (U32 t = 0; t < im->numTiles; t++)
    for (U32 c = 0; c < im->Csiz; c++) {
      JP2_Component& k = im->tiles[t].comps[c];
      k.outWidth = JP2_Ceil_Div(k.x1, r) - JP2_Ceil_Div(k.x0, r);
      k.outHeight = JP2_Ceil_Div(k.y1, r) - JP2_Ceil_Div(k.y0, r);
    }
  // Reduction and enlargement exclude each other: setting one resets the other to 1.
  d->scale.noScaling = r == 1, d->scale.reduce = r, d->scale.enlarge = 1;
  return 0;
}

int SetEnlarge(JP2_Decomp* d, long f) {
  // The size test comes before the power-of-two test, so 64 gives a scale error and 3 a value
  // error.
  if (f > 32) return JP2_ERR_SCALE;
  if (!PowerOfTwo(f)) return JP2_ERR_VALUE;
  JP2_Image* im = d->image;
  for (U32 t = 0; t < im->numTiles; t++)
    for (U32 c = 0; c < im->Csiz; c++) {
      JP2_Component& k = im->tiles[t].comps[c];
      k.outWidth = k.width * (U32)f, k.outHeight = k.height * (U32)f;
    }
  d->scale.noScaling = f == 1, d->scale.reduce = 1, d->scale.enlarge = (U32)f;
  return 0;
}

// N * 10^E / D rounded to nearest; a result beyond 32 bits is held at the
// largest value.
U32 Resolution(U32 n, U32 dv, int e) {
  U64 num = n, div = dv;
  // The scaling is worked in 64 bits and stops once past 32 bits, so it cannot overflow.
  for (; e > 0 && num <= 0xFFFFFFFFu; e--) num *= 10;
  for (; e < 0 && div <= 0xFFFFFFFFu; e++) div *= 10;
  if (num > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  if (div > 0xFFFFFFFFu) return 0;
  // Adding div / 2 rounds halves up. For example, 7 / 2 gives (7 + 1) / 2 = 4.
  const U64 q = (num + div / 2) / div;
  return q > 0xFFFFFFFFu ? 0xFFFFFFFFu : (U32)q;
}

U32 InUnit(U32 n, U32 dv, int e, int unit) {
  // Unit 0 scales by 254 × 10^−4, turning per-metre values into per-inch ones. For example, 2835
  // with E 0 gives (720090 + 5000) / 10000 = 72.
  if (unit == 0) return Resolution(n * 254u, dv, e - 4);
  const U64 perMetre = Resolution(n, dv, e);
  if (unit == 2) return (U32)perMetre;
  // Unit 2 returns the value as stored; unit 1 returns it times 100, held at the largest value.
  return perMetre * 100 > 0xFFFFFFFFu ? 0xFFFFFFFFu : (U32)(perMetre * 100);
}

}  // namespace

int JP2_Decompress_Start(JP2_Decomp_Handle* handle, JP2_Alloc_Func alloc, long allocParam, JP2_Free_Func release,
                         long releaseParam, JP2_Read_Func read, long readParam) {
  // The handle is cleared first, so every failure leaves it null.
  if (handle == nullptr) return JP2_ERR_NULL_POINTER;
  *handle = nullptr;
  if (read == nullptr) return JP2_ERR_NO_READ_CALLBACK;
  if (alloc == nullptr) alloc = JP2_Memory_Default_Malloc, allocParam = 0;
  if (release == nullptr) release = JP2_Memory_Default_Free, releaseParam = 0;
  JP2_Memory* mem = nullptr;
  JP2_Read_Data* source = nullptr;
  JP2_Cache* cache = nullptr;
  JP2_Decomp* d = nullptr;
  int err = JP2_Memory_New(&mem, alloc, allocParam, release, releaseParam);
  if (err != 0) return err;
  // The read data, the memory cache with JP2_CACHE_BLOCK blocks and the handle are created in that
  // order, stopping at the first failure.
  if ((err = JP2_Read_Data_New(&source, mem, read, readParam)) == 0 &&
      (err = JP2_Cache_New(&cache, mem, source, JP2_CACHE_MEMORY, JP2_CACHE_BLOCK)) == 0)
    err = JP2_Decomp_New(&d, cache, source, mem);
  if (err != 0) {
    (void)JP2_Cache_Delete(&cache);
    (void)JP2_Read_Data_Delete(&source, mem);
    (void)JP2_Memory_Delete(&mem);
    return err;
  }
  U32 start = 0;
  // The file boxes are read up to the codestream box, which gives its start.
  err = JP2_Decomp_Read_To_Codestream_Box(d, &start);
  if (err == 0) err = JP2_Codestream_Read_Main_Header(d, &start);
  // A raw codestream gets space 20 when any tile uses the component transform, and 10 otherwise.
  if (err == 0 && !d->image->isJP2) d->colour.space = d->anyMct ? 20 : 10;
  if (err == 0) err = JP2_File_Build_Component_Map(d);
  // The formatter's working lines, sized by the nominal tile width, serve
  // every decode of this handle. The restart positions were taken as the
  // main header ended.
  if (err == 0) err = JP2_Format_Allocate_Main_Memory(d);
  // Once the handle exists, End releases everything, including the cache, source and memory.
  if (err != 0) {
    (void)JP2_Decompress_End(d);
    return err;
  }
  *handle = d;
  return 0;
}

int JP2_Decompress_GetProp(JP2_Decomp_Handle d, int id, long* value, int tile, U16 comp) {
  int err = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (err != 0) return err;
  if (value == nullptr) return JP2_ERR_NULL_POINTER;
  *value = 0;
  const JP2_Image* im = d->image;
  const Use use = UseOf(id);
  U32 c = 0;
  // The channel is mapped before the tile is checked, so a bad channel is reported first.
  if (use != PLAIN && (err = MapChannel(d, comp, &c)) != 0) return err;
  if (use == TILE_MAPPED && (tile < 0 || (U32)tile >= im->numTiles)) return JP2_ERR_TILE_INDEX;
  if (use == TILE_MAPPED) {
    if (im->tiles == nullptr || im->tiles[tile].comps == nullptr) return JP2_ERR_BAD_HANDLE;
    return TileProp(im->tiles[tile], im->tiles[tile].comps[c], id, value);
  }
  switch (id) {
    case JP2_PROP_WIDTH:
    case JP2_PROP_HEIGHT: {
      U32 w = 0, h = 0;
      JP2_Scale_Output_Size(d, c, &w, &h);
      *value = id == JP2_PROP_WIDTH ? w : h;
      return 0;
    }
    case JP2_PROP_COMPONENTS:
      *value = im->Csiz;
      return 0;
    case JP2_PROP_PRECISION:
      *value = im->precision[c];
      return 0;
    case JP2_PROP_NO_PRECISION:
      *value = im->precision[c] == 0;
      return 0;
    case JP2_PROP_TILE_WIDTH:
      *value = im->XTsiz;
      return 0;
    case JP2_PROP_TILE_HEIGHT:
      *value = im->YTsiz;
      return 0;
    case JP2_PROP_TILES:
      *value = im->numTiles;
      return 0;
    case JP2_PROP_IS_JP2:
      *value = im->isJP2;
      return 0;
    case JP2_PROP_XSIZ:
      *value = im->Xsiz;
      return 0;
    case JP2_PROP_YSIZ:
      *value = im->Ysiz;
      return 0;
    case JP2_PROP_XOSIZ:
      *value = im->XOsiz;
      return 0;
    case JP2_PROP_YOSIZ:
      *value = im->YOsiz;
      return 0;
    case JP2_PROP_XTOSIZ:
      *value = im->XTOsiz;
      return 0;
    case JP2_PROP_YTOSIZ:
      *value = im->YTOsiz;
      return 0;
    case JP2_PROP_WIDE:
      *value = d->wideProcessing;
      return 0;
    case JP2_PROP_COLOUR_SPACE:
      *value = ReportedSpace(d);
      return 0;
    case JP2_PROP_BYTE_ORDER:
      *value = d->byteOrder;
      return 0;
    case JP2_PROP_WRITE:
      *value = (long)d->write;
      return 0;
    case JP2_PROP_WRITE_PARAM:
      *value = d->writeParam;
      return 0;
    case JP2_PROP_LINE_CALLBACK:
      *value = (long)d->lineCallback;
      return 0;
    case JP2_PROP_LINE_PARAM:
      *value = d->lineParam;
      return 0;
    // These ids are known but report not supported.
    case 40:
    case 41:
    case 42:
    case 43:
    case 63:
    case 64:
    case 65:
      return JP2_ERR_NOT_SUPPORTED;
    default:  // 23, 24, 25, 76 and unknown ids
      return JP2_ERR_UNKNOWN_PROPERTY;
  }
}

int JP2_Decompress_SetProp(JP2_Decomp_Handle d, int id, long value) {
  const int err = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (err != 0) return err;
  switch (id) {
    case JP2_PROP_WIDE:
      d->wideProcessing = value != 0;
      return 0;
    case JP2_PROP_COLOUR_SPACE:
      // The colour space cannot be changed: the current code is accepted, and other valid codes
      // report a colour-space error.
      if (value != 10 && value != 20 && value != 30 && value != 40 && value != 50 && value != 60) return JP2_ERR_VALUE;
      return (U32)value == d->colour.space ? 0 : JP2_ERR_COLOUR_SPACE;
    case JP2_PROP_BYTE_ORDER:
      if (value != 0 && value != 1) return JP2_ERR_VALUE;
      d->byteOrder = (U32)value;
      return 0;
    case JP2_PROP_REDUCE:
      return SetReduce(d, value);
    case JP2_PROP_ENLARGE:
      return SetEnlarge(d, value);
    case JP2_PROP_CACHE_STYLE: {
      // Any non-zero value selects the memory cache. A change of style empties the cache first.
      const int style = value == 0 ? JP2_CACHE_DIRECT : JP2_CACHE_MEMORY;
      if (style != d->cache->style) (void)JP2_Cache_Empty(d->cache), d->cache->style = style;
      return 0;
    }
    case JP2_PROP_WRITE:
      d->write = (JP2_Write_Callback)value;
      return 0;
    case JP2_PROP_WRITE_PARAM:
      d->writeParam = value;
      return 0;
    case JP2_PROP_LINE_CALLBACK:
      d->lineCallback = (int (*)(long, U32, U32))value;
      return 0;
    case JP2_PROP_LINE_PARAM:
      d->lineParam = value;
      return 0;
    case 40:
    case 41:
    case 42:
    case 43:
    case 65:
      return JP2_ERR_NOT_SUPPORTED;
    case JP2_PROP_TILES:
    case 63:
    case 64:
      return JP2_ERR_UNKNOWN_PROPERTY;
    default:
      // Ids in these ranges that have no setter report read-only.
      if ((id >= 1 && id <= 15) || (id >= 60 && id <= 62) || (id >= 70 && id <= 76)) return JP2_ERR_READ_ONLY;
      return JP2_ERR_UNKNOWN_PROPERTY;
  }
}

int JP2_Decompress_Region(JP2_Decomp_Handle d, U32 x0, U32 x1, U32 y0, U32 y1) {
  const int err = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (err != 0) return err;
  return JP2_Decomp_Decode_Region(d, x0, x1, y0, y1);
}

int JP2_Decompress_Image(JP2_Decomp_Handle d) { return JP2_Decompress_Region(d, 0, 0, 0, 0); }

int JP2_Decompress_End(JP2_Decomp_Handle d) {
  int err = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (err != 0) return err;
  // The fields are copied out before Decomp_Delete frees the handle. The memory object goes last
  // because the source and cache were created from it, and the first failing delete stops the
  // chain.
  JP2_Memory* mem = d->mem;
  JP2_Cache* cache = d->cache;
  JP2_Read_Data* source = d->source;
  if ((err = JP2_Decomp_Delete(&d)) != 0) return err;
  if ((err = JP2_Cache_Delete(&cache)) != 0) return err;
  if ((err = JP2_Read_Data_Delete(&source, mem)) != 0) return err;
  return JP2_Memory_Delete(&mem);
}

int JP2_Decompress_GetPalette(JP2_Decomp_Handle d, JP2_Palette** palette) {
  const int err = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (err != 0) return err;
  if (palette == nullptr) return JP2_ERR_NULL_POINTER;
  *palette = d->palette;
  return 0;
}

int JP2_Decompress_GetChannelDefs(JP2_Decomp_Handle d, U32 (**entries)[2], U32* count) {
  const int err = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (err != 0) return err;
  if (entries == nullptr || count == nullptr) return JP2_ERR_NULL_POINTER;
  *entries = d->channelDefs, *count = d->outputCount;
  return 0;
}

int JP2_Decompress_GetColorSpec(JP2_Decomp_Handle d, U32* count, U32 (**entries)[3]) {
  int err = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (err != 0) return err;
  if (count == nullptr || entries == nullptr) return JP2_ERR_NULL_POINTER;
  *count = 0, *entries = nullptr;
  // Each call frees the array from the previous call, so a pointer returned earlier is no longer
  // valid.
  if (d->cspecEntries != nullptr && (err = JP2_Memory_Free(d->mem, (void**)&d->cspecEntries)) != 0) return err;
  const JP2_CSpec_List& l = d->cspec;
  if (l.count == 0) return 0;
  d->cspecEntries = (U32(*)[3])JP2_Memory_Alloc(d->mem, (long)(l.count * sizeof(U32[3])));
  if (d->cspecEntries == nullptr) return JP2_ERR_NO_MEMORY;
  for (U32 i = 0; i < l.count; i++) {
    // The codes get 1 added when there is a palette, as ReportedSpace does.
    d->cspecEntries[i][0] = l.codes[i] + (d->palette != nullptr ? 1 : 0);
    d->cspecEntries[i][1] = (U32)l.precedences[i], d->cspecEntries[i][2] = l.approximations[i];
  }
  *count = l.count, *entries = d->cspecEntries;
  return 0;
}

int JP2_Decompress_SetColorSpec(JP2_Decomp_Handle d, U32 index) {
  const int err = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (err != 0) return err;
  return JP2_File_CSpec_Set(d, &d->cspec, index);
}

int JP2_Decompress_No_Colour_Transform(JP2_Decomp_Handle d) {
  const int err = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (err != 0) return err;
  d->noColourTransform = 1;
  return 0;
}

int JP2_Decompress_GetResolution(JP2_Decomp_Handle d, U32* vertical, U32* horizontal, JP2_Resolution_Box* record,
                                 int kind, int unit) {
  const int err = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (err != 0) return err;
  if (vertical == nullptr || horizontal == nullptr) return JP2_ERR_NULL_POINTER;
  *vertical = *horizontal = 0;
  if (kind != 0 && kind != 1) return JP2_ERR_RESOLUTION_KIND;
  if (unit < 0 || unit > 2) return JP2_ERR_RESOLUTION_UNIT;
  const JP2_Resolution_Box& r = kind == 0 ? d->colour.capture : d->colour.display;
  if (record != nullptr) *record = r;
  // A zero denominator leaves both values 0 and still returns success; record has already been
  // filled.
  if (r.vd == 0 || r.hd == 0) return 0;
  *vertical = InUnit(r.vn, r.vd, r.ve, unit), *horizontal = InUnit(r.hn, r.hd, r.he, unit);
  return 0;
}

int JP2_Decompress_GetPrecinct(JP2_Decomp_Handle d, U32* ppx, U32* ppy, int tile, U16 comp, int resolution) {
  const int err = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (err != 0) return err;
  if (ppx == nullptr || ppy == nullptr) return JP2_ERR_NULL_POINTER;
  *ppx = *ppy = 0;
  const JP2_Image* im = d->image;
  // comp is a codestream component here and does not go through the channel map.
  if (comp >= im->Csiz) return JP2_ERR_COMPONENT_INDEX;
  if (tile < 0 || (U32)tile >= im->numTiles) return JP2_ERR_TILE_INDEX;
  if (im->tiles == nullptr || im->tiles[tile].comps == nullptr) return JP2_ERR_BAD_HANDLE;
  const JP2_Component& k = im->tiles[tile].comps[comp];
  if (resolution < 0 || resolution > k.levels) return JP2_ERR_RESOLUTION;
  *ppx = k.precincts[resolution] & 15u, *ppy = k.precincts[resolution] >> 4;
  return 0;
}

int JP2_Decompress_GetICC(JP2_Decomp_Handle d, U8** profile, U32* length) {
  int err = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (err != 0) return err;
  if (profile == nullptr || length == nullptr) return JP2_ERR_NULL_POINTER;
  *profile = nullptr, *length = 0;
  // Only colour space 40 with a profile is accepted.
  if (d->colour.space != 40 || d->colour.profile == nullptr) return JP2_ERR_COLOUR_SPACE;
  // The caller gets a fresh copy on each call, and the previous copy is freed.
  if (d->iccCopy != nullptr && (err = JP2_Memory_Free(d->mem, (void**)&d->iccCopy)) != 0) return err;
  d->iccCopy = (U8*)JP2_Memory_Alloc(d->mem, (long)d->colour.profileLength);
  if (d->iccCopy == nullptr) return JP2_ERR_NO_MEMORY;
  memcpy(d->iccCopy, d->colour.profile, d->colour.profileLength);
  *profile = d->iccCopy, *length = d->colour.profileLength;
  return 0;
}

int JP2_Decompress_GetLAB(JP2_Decomp_Handle d, U32* parameters) {
  const int err = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (err != 0) return err;
  if (parameters == nullptr) return JP2_ERR_NULL_POINTER;
  // The seven values are zeroed before the space test, so they read as zero on failure.
  memset(parameters, 0, 7 * sizeof(U32));
  if (d->colour.space != 60) return JP2_ERR_COLOUR_SPACE;
  memcpy(parameters, d->colour.lab, 7 * sizeof(U32));
  return 0;
}

int JP2_General_CheckICC(const U8* profile, U32 length, U32* supported, U32* restricted, U32* channels) {
  if (supported == nullptr || restricted == nullptr || channels == nullptr) return JP2_ERR_NULL_POINTER;
  *supported = 0;
  JP2_ICC_Header h;
  const int err = JP2_ICC_Check(&h, profile, length, restricted, channels);
  if (err != 0) return err;
  const U32 space = h.colourSpace;
  *supported = *restricted != 0 || space == 0x52474220u || space == 0x59436272u || space == 0x47524159u;
  return 0;
}

namespace {

// The UUID that marks IPTC boxes among the UUID boxes.
const U8 IPTC_ID[16] = {0x33, 0xC7, 0xA4, 0xD2, 0xB8, 0x1D, 0x47, 0x23, 0xA0, 0xBA, 0xF1, 0xA3, 0xE0, 0x97, 0xAD, 0x38};

// The handle checked and the boxes behind the codestream read (comments
// need no boxes).
int Ready(JP2_Decomp* d, bool boxes) {
  const int err = JP2_Decomp_Check_Handle_and_Timeout(d);
  // The box read runs only when the handle checks out and boxes are asked for.
  if (err != 0 || !boxes) return err;
  return JP2_File_Read_Additional_Boxes(d);
}

int Count(JP2_Decomp* d, int kind, U32* count, bool boxes = true) {
  // *count is zeroed before the handle check.
  if (count != nullptr) *count = 0;
  const int err = Ready(d, boxes);
  if (err != 0) return err;
  if (count == nullptr) return JP2_ERR_NULL_POINTER;
  *count = d->meta[kind].count;
  return 0;
}

// The scratch buffer at least n bytes long.
int Scratch(JP2_Decomp* d, U64 n) {
  // Requests above 0xFFFFFFF0 are refused before the value is narrowed to 32 bits.
  if (n > 0xFFFFFFF0u) return JP2_ERR_NO_MEMORY;
  // The buffer is reused while it is big enough and never shrinks.
  if (n <= d->scratchSize && d->scratch != nullptr) return 0;
  if (d->scratch != nullptr) {
    const int err = JP2_Memory_Free(d->mem, (void**)&d->scratch);
    if (err != 0) return err;
  }
  // The size is zeroed before allocating, so a failure leaves size 0 and scratch null.
  d->scratchSize = 0;
  // A zero request still gets 1 byte, so scratch is non-null after success.
  d->scratch = (U8*)JP2_Memory_Alloc(d->mem, (long)(n == 0 ? 1 : n));
  if (d->scratch == nullptr) return JP2_ERR_NO_MEMORY;
  d->scratchSize = (U32)(n == 0 ? 1 : n);
  return 0;
}

// Reads count bytes from pos into the scratch buffer: 0, or 10 when fewer
// could be read.
int ReadInto(JP2_Decomp* d, U32 pos, U64 count, U32* got) {
  *got = 0;
  int err = Scratch(d, count);
  if (err != 0) return err;
  // The narrowing is safe from wrapping because Scratch refuses counts above 32 bits.
  if (count > 0 && (err = JP2_Cache_Read(d->cache, pos, (U32)count, got, d->scratch)) != 0) return err;
  return *got < count ? JP2_WARN_META_SHORT : 0;
}

// The contents of box index of a list, skip bytes on.
int BoxData(JP2_Decomp* d, int kind, U32 index, U32 skip, U8** data, U32* length) {
  if (data != nullptr) *data = nullptr;
  if (length != nullptr) *length = 0;
  int err = Ready(d, true);
  if (err != 0) return err;
  if (data == nullptr || length == nullptr) return JP2_ERR_NULL_POINTER;
  const JP2_Meta_List& l = d->meta[kind];
  if (index >= l.count) return JP2_ERR_META_INDEX;
  // The contents start 8 bytes past the recorded position, after the box's length and type fields.
  const U64 start = (U64)l.positions[index] + 8;
  U64 size;
  if (l.lengths[index] == 0) {
    // To the end of the source, however far that is.
    const U32 known = JP2_Cache_Get_Size(d->cache);
    // The size starts at the cache's known size and grows by 512 each time a byte there can be
    // read. For example, known 1000 and start 100 give 900, and the first probe is at byte 1000.
    size = known > start ? known - start : 512;
    U8 b;
    while (start + size <= 0xFFFFFFFFu && JP2_Cache_Read_UChar(d->cache, (U32)(start + size), &b) == 0) size += 512;
  } else {
    // The recorded length includes the 8-byte header.
    size = l.lengths[index] >= 8 ? l.lengths[index] - 8u : 0;
  }
  size = size > skip ? size - skip : 0;
  if (start + skip > 0xFFFFFFFFu) return JP2_ERR_READ;
  U32 got = 0;
  err = ReadInto(d, (U32)(start + skip), size, &got);
  // Only negative codes stop here; the short-read warning 10 passes through.
  if (err < 0) return err;
  *data = d->scratch, *length = got;
  // A box that runs to the end announced no length: whatever the source
  // holds is all of it, never short.
  return l.lengths[index] == 0 ? 0 : err;
}

// The index of the n-th IPTC box among the UUID boxes, or the count.
U32 IptcBox(const JP2_Meta_List& l, U32 n) {
  // n counts down at each match, so the result is the index of the n-th IPTC box counting from 0.
  // For example, with matches at 2 and 5, n 1 gives 5.
  for (U32 i = 0; i < l.count; i++)
    if (memcmp(l.ids[i], IPTC_ID, 16) == 0 && n-- == 0) return i;
  return l.count;
}

}  // namespace

int JP2_Decompress_GetUUID_Num(JP2_Decomp_Handle d, U32* count) { return Count(d, JP2_META_UUID, count); }

int JP2_Decompress_GetUUID_Id(JP2_Decomp_Handle d, U32 index, U8* id) {
  const int err = Ready(d, true);
  if (err != 0) return err;
  if (id == nullptr) return JP2_ERR_NULL_POINTER;
  // The id is zeroed before the index check.
  memset(id, 0, 16);
  if (index >= d->meta[JP2_META_UUID].count) return JP2_ERR_META_INDEX;
  memcpy(id, d->meta[JP2_META_UUID].ids[index], 16);
  return 0;
}

int JP2_Decompress_GetUUID_Data(JP2_Decomp_Handle d, U32 index, U8** data, U32* length) {
  // UUID contents skip the 16-byte identifier.
  return BoxData(d, JP2_META_UUID, index, 16, data, length);
}

int JP2_Decompress_GetUUID_Info_Num(JP2_Decomp_Handle d, U32* count) { return Count(d, JP2_META_UINF, count); }

int JP2_Decompress_GetUUID_Info_Data(JP2_Decomp_Handle d, U32 index, U8** ids, U16* idCount, U8** url, U32* urlLength) {
  if (ids != nullptr) *ids = nullptr;
  if (idCount != nullptr) *idCount = 0;
  if (url != nullptr) *url = nullptr;
  if (urlLength != nullptr) *urlLength = 0;
  // With an output pointer missing, a failing handle check reports bad handle before the
  // null-pointer error.
  if (ids == nullptr || idCount == nullptr || url == nullptr || urlLength == nullptr)
    return Ready(d, false) != 0 ? JP2_ERR_BAD_HANDLE : JP2_ERR_NULL_POINTER;
  U8* data = nullptr;
  U32 length = 0;
  const int err = BoxData(d, JP2_META_UINF, index, 0, &data, &length);
  if (err < 0) return err;
  // The list box (its header, the count, the identifiers), then the URL
  // box's header, version and flags: the list must fit the contents.
  if (length < 10) return JP2_ERR_READ;
  // n is read high byte first from bytes 8 and 9, after the list box header.
  const U16 n = (U16)(data[8] << 8 | data[9]);
  // The URL starts at 22 + 16n: 10 bytes to the identifiers, 16 per identifier, then 12 bytes of
  // URL box header, version and flags.
  const U64 urlStart = 22 + 16 * (U64)n;
  if (urlStart > length) return JP2_ERR_READ;
  *ids = data + 10, *idCount = n;
  *url = data + urlStart, *urlLength = length - (U32)urlStart;
  return err;
}

int JP2_Decompress_GetIP_Num(JP2_Decomp_Handle d, U32* count) { return Count(d, JP2_META_IPR, count); }

int JP2_Decompress_GetIP_Data(JP2_Decomp_Handle d, U32 index, U8** data, U32* length) {
  return BoxData(d, JP2_META_IPR, index, 0, data, length);
}

int JP2_Decompress_GetXML_Num(JP2_Decomp_Handle d, U32* count) { return Count(d, JP2_META_XML, count); }

int JP2_Decompress_GetXML_Data(JP2_Decomp_Handle d, U32 index, U8** data, U32* length) {
  return BoxData(d, JP2_META_XML, index, 0, data, length);
}

int JP2_Decompress_GetCOM_Num(JP2_Decomp_Handle d, U32* count) { return Count(d, JP2_META_COM, count, false); }

int JP2_Decompress_GetCOM_Data(JP2_Decomp_Handle d, U32 index, U16* registration, U8** data, U32* length) {
  if (registration != nullptr) *registration = 0;
  if (data != nullptr) *data = nullptr;
  if (length != nullptr) *length = 0;
  int err = Ready(d, false);
  if (err != 0) return err;
  if (registration == nullptr || data == nullptr || length == nullptr) return JP2_ERR_NULL_POINTER;
  const JP2_Meta_List& l = d->meta[JP2_META_COM];
  if (index >= l.count) return JP2_ERR_META_INDEX;
  // Recorded: the marker's position and the marker with its segment.
  const U32 pos = l.positions[index];
  // Rcom sits 4 bytes past the recorded marker position, after the marker and Lcom.
  if ((err = JP2_Cache_Read_UShort(d->cache, pos + 4, registration)) != 0) return err;
  U32 got = 0;
  // The recorded length is Lcom + 2, so the comment bytes are that length minus 6, read from pos +
  // 6.
  err = ReadInto(d, pos + 6, l.lengths[index] > 6 ? l.lengths[index] - 6u : 0, &got);
  if (err < 0) return err;
  *data = d->scratch, *length = got;
  return err;
}

int JP2_Decompress_GetIPTC_Num(JP2_Decomp_Handle d, U32* count) {
  if (count != nullptr) *count = 0;
  const int err = Ready(d, true);
  if (err != 0) return err;
  if (count == nullptr) return JP2_ERR_NULL_POINTER;
  const JP2_Meta_List& l = d->meta[JP2_META_UUID];
  // Only UUID boxes whose identifier matches IPTC_ID are counted.
  for (U32 i = 0; i < l.count; i++) *count += memcmp(l.ids[i], IPTC_ID, 16) == 0;
  return 0;
}

int JP2_Decompress_GetIPTC_Data(JP2_Decomp_Handle d, U32 index, U8** data, U32* length) {
  if (data != nullptr) *data = nullptr;
  if (length != nullptr) *length = 0;
  const int err = Ready(d, true);
  if (err != 0) return err;
  // The IPTC index becomes a UUID index, and the data is read as that UUID box, past its 16-byte
  // identifier.
  const U32 box = IptcBox(d->meta[JP2_META_UUID], index);
  if (box == d->meta[JP2_META_UUID].count) return JP2_ERR_META_INDEX;
  return JP2_Decompress_GetUUID_Data(d, box, data, length);
}
