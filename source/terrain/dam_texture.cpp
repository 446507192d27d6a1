/*
 * Reads a tile's texture streams from its file into the shared load buffer and decodes them into
 * caller-supplied pixel arrays. Coding 2 goes through the TJpeg calls; coding 1 goes through
 * JP2_Decompress, whose read and write callbacks are bound to module-level input and output
 * descriptors. The composite stages both grey streams and their decoded planes in that same
 * buffer. Jp2_DecodeImage must precede Jp2_GetImage, and because the handle and descriptors are
 * globals, only one JPEG 2000 decode can be in progress.
 */
#include "source/terrain/dam_texture.h"

#include <string.h>
#include <zlib.h>

#include "source/imagery/jpeg_glue.h"
#include "source/jp2/jp2_decoder.h"
#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"
#include "source/terrain/dataset_mgr.h"
#include "source/terrain/dam_tile.h"
#include "source/terrain/dam_block_cache.h"

// 256 RGB triples, indexed in the composite by 255 minus the height byte, so height 255 takes the
// first triple. It is not filled in this file.
U8 gHeightColorMap[768];

namespace {

struct J2kInput {
  U32 length;
  const U8* data;
};
// Writes are bounded by width, height and components. The pixels are interleaved, components per
// pixel.
struct J2kOutput {
  U8* data;
  S32 width, height, components;  // of the image written
};

// At most one decoder is live; it is started by Jp2_DecodeImage and ended by vEndJ2k.
JP2_Decomp_Handle gJ2kDecompHandle = nullptr;
J2kInput gJ2kDecompInput;
J2kOutput gJ2kDecompOutput;

// A size of zero or less yields null; the second argument is ignored.
void* J2k_Malloc(long size, long) { return size > 0 ? H_MEMORY_pvMallocNoWait((size_t)size) : nullptr; }
int J2k_Free(void* block, long) {
  H_MEMORY_vFree(block);
  return 0;
}

// A read that starts at or past the end returns 0. A read that runs past the end zero-fills all of
// dst and copies what remains: length 100, pos 90, count 20 returns 10, with dst[10..19] zero.
long J2k_Decomp_Read(U8* dst, U32 upos, U32 ucount, long param) {
  const J2kInput* in = reinterpret_cast<const J2kInput*>(param);
  const long pos = (long)upos, count = (long)ucount;
  if (count <= 0 || (U64)pos >= in->length) return 0;
  if ((U64)pos + (U64)count <= in->length) {
    memcpy(dst, in->data + pos, (size_t)count);
    return count;
  }
  const long left = (long)in->length - pos;
  memset(dst, 0, (size_t)count);
  memcpy(dst, in->data + pos, (size_t)left);
  return left;
}

// Never writes outside the image it was given.
int J2k_Decomp_Write(const U8* samples, U16 comp, U32 row, U32 col, U32 count, long param) {
  J2kOutput* o = reinterpret_cast<J2kOutput*>(param);
  // Samples for a component, row or column outside the descriptor are dropped, yet 0 is still
  // returned.
  if ((S32)comp >= o->components || row >= (U32)o->height || col >= (U32)o->width) return 0;
  // Clips to the rest of the row: width 64, col 60, count 10 keeps 4 samples.
  if (count > (U32)o->width - col) count = (U32)o->width - col;
  U8* d = o->data + ((size_t)row * (size_t)o->width + col) * (size_t)o->components + comp;
  for (U32 i = 0; i < count; i++) d[(size_t)i * (size_t)o->components] = samples[i];
  return 0;
}

// Ending happens only when a handle exists; the handle is cleared either way.
void vEndJ2k() {
  if (gJ2kDecompHandle != nullptr) (void)JP2_Decompress_End(gJ2kDecompHandle);
  gJ2kDecompHandle = nullptr;
}

// The path and base offset come from the dataset manager. On failure *f is null.
bool bOpen(DamTile* t, FILE** f, U32* base) {
  char path[DAM_PATH_CHARS];
  *f = DatasetMgr_GetTileFileInfo(t->index, path, base) ? PLATFORM_pFileOpen(path, "rb") : nullptr;
  return *f != nullptr;
}

// Seeks to an absolute offset and fails on a short read.
bool bRead(FILE* f, U64 at, U8* to, U32 n) {
  return fseeko(f, (off_t)at, SEEK_SET) == 0 && fread(to, 1, n, f) == n;
}

// Decodes one stream of the load buffer into size x size pixels of
// `components` bytes.
bool bDecode(const DamStream& s, const U8* stream, U8* out, S32 size, S32 components) {
  // Any coding other than 2 or 1 fails.
  if (s.coding == 2) {
    JpegDesc d{};
    d.width = size;
    d.height = size;
    d.components = components;
    d.input = stream;
    d.inputSize = (int)s.length;
    d.output = out;
    int w = 0, h = 0;
    // The header is read into a copy so that d keeps the target size. The stream must be square,
    // match components and be at most 8 times the target: size 256 accepts up to 2048.
    JpegDesc probe = d;
    if (!TJpegGetInfo(&probe) || probe.width != probe.height || probe.components != components ||
        probe.width > size * 8)
      return false;
    // The decoder asks for room for the stream's full size; every row it
    // writes is checked against the texture's own room.
    d.outputSize = probe.width * probe.height * components;
    // The room is the texture: a stream that does not scale to it exactly is refused.
    if (!TJpegDecompressScaleSize(&d, size, probe.width, (S64)size * size * components, &w, &h)) return false;
    return w == size && h == size;
  }
  if (s.coding == 1) {
    S32 w = 0, h = 0, c = 0;
    if (!Jp2_DecodeImage(stream, (S32)s.length, &w, &h, &c)) return false;
    // The width must be a multiple of size and the factor a power of two: 1024 to 256 passes with
    // factor 4, while 768 to 256 (factor 3) fails. These failures end the decoder that
    // Jp2_DecodeImage left running.
    if (w != h || c != components || size <= 0 || w % size != 0) {
      vEndJ2k();
      return false;
    }
    const S32 factor = w == size ? 1 : w / size;
    if ((factor & (factor - 1)) != 0) {
      vEndJ2k();
      return false;
    }
    return Jp2_GetImage(out, factor, size, size, components) != 0;
  }
  return false;
}

// Needs a pixel buffer, a present stream, matching bytes per pixel and a width of 1 to 8192. The
// stream must fit the load buffer, and the file is closed before decoding.
S32 nReadOne(DamTile* t, const DamStream& s, DamTexture* tex, S32 components) {
  if (t == nullptr || tex == nullptr || tex->image == nullptr || s.coding == 0 || tex->bytesPerPixel != components)
    return 0;
  if (tex->width == 0 || tex->width > 8192) return 0;
  FILE* f;
  U32 base;
  if (!bOpen(t, &f, &base)) return 0;
  if (DamLoadBuffer_Ptr() == nullptr || s.length > (U32)DamLoadBuffer_Size() || !bRead(f, (U64)base + s.offset, DamLoadBuffer_Ptr(), s.length)) {
    fclose(f);
    return 0;
  }
  fclose(f);
  return bDecode(s, DamLoadBuffer_Ptr(), tex->image, (S32)tex->width, components) ? 1 : 0;
}

}  // namespace

// Any earlier decoder is ended first. The read callback gets the input descriptor's address as its
// parameter. On success the decoder stays live for Jp2_GetImage.
S32 Jp2_DecodeImage(const U8* stream, S32 length, S32* width, S32* height, S32* components) {
  vEndJ2k();
  if (stream == nullptr || length <= 0) return 0;
  gJ2kDecompInput = J2kInput{(U32)length, stream};
  if (JP2_Decompress_Start(&gJ2kDecompHandle, J2k_Malloc, 0, J2k_Free, 0, J2k_Decomp_Read, (long)&gJ2kDecompInput) != 0) {
    vEndJ2k();
    return 0;
  }
  long c = 0, h = 0, w = 0;
  if (JP2_Decompress_GetProp(gJ2kDecompHandle, 3, &c, 0, 0) != 0 || JP2_Decompress_GetProp(gJ2kDecompHandle, 2, &h, 0, 0) != 0 ||
      JP2_Decompress_GetProp(gJ2kDecompHandle, 1, &w, 0, 0) != 0) {
    vEndJ2k();
    return 0;
  }
  gJ2kDecompOutput = J2kOutput{nullptr, (S32)w, (S32)h, (S32)c};
  *width = (S32)w;
  *height = (S32)h;
  if (components != nullptr) *components = (S32)c;
  return 1;
}

// The output descriptor is pointed at dst with the requested size. Property 23 is set only when
// factor is not 1, and the first nonzero status skips the remaining steps. The decoder is ended
// whatever the outcome, so each Jp2_DecodeImage allows one Jp2_GetImage.
S32 Jp2_GetImage(U8* dst, S32 factor, S32 outWidth, S32 outHeight, S32 components) {
  if (gJ2kDecompHandle == nullptr) return 0;
  gJ2kDecompOutput = J2kOutput{dst, outWidth, outHeight, components};
  int st = 0;
  if (factor != 1) st = JP2_Decompress_SetProp(gJ2kDecompHandle, 23, factor);
  if (st == 0) st = JP2_Decompress_SetProp(gJ2kDecompHandle, 51, (long)&gJ2kDecompOutput);
  if (st == 0) st = JP2_Decompress_SetProp(gJ2kDecompHandle, 50, (long)&J2k_Decomp_Write);
  if (st == 0) st = JP2_Decompress_Image(gJ2kDecompHandle);
  vEndJ2k();
  return st == 0 ? 1 : 0;
}

// *dstLen is the capacity going in and the bytes written coming out. The zlib status is returned,
// 0 meaning success.
S32 Zipper_DecodeData(const U8* src, U32 srcLen, U8* dst, U32* dstLen) {
  uLongf n = *dstLen;
  const int z = uncompress(dst, &n, src, srcLen);
  *dstLen = (U32)n;
  return z;
}

S32 Zipper_EncodeData(const U8* src, U32 srcLen, U8* dst, U32* dstLen, S32 level) {
  uLongf n = *dstLen;
  const int z = compress2(dst, &n, src, srcLen, level);
  *dstLen = (U32)n;
  return z;
}

// Kinds 1 and 3 both read the height-map stream's size. Kind 3 needs both the height map and the
// shading; otherwise info stays zeroed. The result is 1 even when the texture is absent.
S32 DamTile_GetTextureInfo(DamTile* t, S32 kind, DamTextureInfo* info) {
  if (kind < 0 || kind > 3 || t == nullptr || info == nullptr) return 0;
  *info = DamTextureInfo{};
  const DamStream* s = kind == 0 ? &t->rgb : kind == 2 ? &t->shade : &t->hmap;
  const bool present = kind == 3 ? (t->hmap.coding != 0 && t->shade.coding != 0) : s->coding != 0;
  if (present) *info = DamTextureInfo{s->size, s->size, kind == 1 || kind == 2 ? 1 : 3, 1};
  return 1;
}

S32 DamTile_ReadTexture(DamTile* t, S32 kind, DamTexture* tex) {
  switch (kind) {
    case 0: return DamTile_ReadRGBTexture(t, tex);
    case 1: return DamTile_ReadHeightMap(t, tex);
    case 2: return DamTile_ReadShading(t, tex);
    case 3: return DamTile_ReadCompositeTexture(t, tex);
    default: return 0;
  }
}

S32 DamTile_ReadRGBTexture(DamTile* t, DamTexture* tex) { return t != nullptr ? nReadOne(t, t->rgb, tex, 3) : 0; }
S32 DamTile_ReadHeightMap(DamTile* t, DamTexture* tex) { return t != nullptr ? nReadOne(t, t->hmap, tex, 1) : 0; }
S32 DamTile_ReadShading(DamTile* t, DamTexture* tex) { return t != nullptr ? nReadOne(t, t->shade, tex, 1) : 0; }

S32 DamTile_ReadCompositeTexture(DamTile* t, DamTexture* tex) {
  if (t == nullptr || tex == nullptr || tex->image == nullptr || tex->bytesPerPixel != 3) return 0;
  if (t->hmap.coding == 0 || t->shade.coding == 0 || tex->width == 0 || tex->width > 8192) return 0;
  const U64 s = tex->width, plane = s * s;
  FILE* f;
  U32 base;
  if (!bOpen(t, &f, &base)) return 0;
  // The two compressed streams lie back to back at the buffer's start, followed by the decoded
  // height and shading planes. Width 256 needs both lengths plus 131072 bytes.
  const U64 need = (U64)t->hmap.length + t->shade.length + 2 * plane;
  if (DamLoadBuffer_Ptr() == nullptr || need > (U64)DamLoadBuffer_Size() ||
      !bRead(f, (U64)base + t->hmap.offset, DamLoadBuffer_Ptr(), t->hmap.length) ||
      !bRead(f, (U64)base + t->shade.offset, DamLoadBuffer_Ptr() + t->hmap.length, t->shade.length)) {
    fclose(f);
    return 0;
  }
  fclose(f);
  U8* h = DamLoadBuffer_Ptr() + t->hmap.length + t->shade.length;
  U8* g = h + plane;
  if (!bDecode(t->hmap, DamLoadBuffer_Ptr(), h, (S32)s, 1) || !bDecode(t->shade, DamLoadBuffer_Ptr() + t->hmap.length, g, (S32)s, 1))
    return 0;
  for (U64 i = 0; i < plane; i++) {
    // Each channel is rounded colour*(g+1)/256. Colour 200 with g 255 gives 400, then 200; with g
    // 0 it gives 1.
    const U8* colour = &gHeightColorMap[3 * (255 - h[i])];
    for (int c = 0; c < 3; c++) tex->image[3 * i + c] = (U8)((((colour[c] * (g[i] + 1)) >> 7) + 1) >> 1);
  }
  return 1;
}

// Needs a tile with a validity map, 1 to 3 bytes per pixel, and a square request of gridSize-1
// pixels per side. The map is loaded on first use and kept. Bits are row-major, most significant
// first, and each one fills the pixel's bytes with 0xFF or 0.
S32 DamTile_GetValidityMap(DamTile* t, DamTexture* req) {
  if (t == nullptr || req == nullptr || req->image == nullptr || t->validOffset == 0) return 0;
  if (req->bytesPerPixel < 1 || req->bytesPerPixel > 3) return 0;
  if ((S32)req->width != t->gridSize - 1 || req->height != req->width) return 0;
  if (t->validity == nullptr && DamTile_LoadValidityMap(t) != 0) return 0;
  const S32 w = t->gridSize - 1;
  for (S32 y = 0; y < w; y++)
    for (S32 x = 0; x < w; x++) {
      const S32 bit = x + y * w;
      const U8 v = ((t->validity[bit >> 3] >> (7 - (bit & 7))) & 1) ? 0xFF : 0;
      memset(req->image + (size_t)bit * req->bytesPerPixel, v, req->bytesPerPixel);
    }
  return 1;
}
