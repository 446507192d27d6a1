// The TPG decoder.
//
// A file is checked whole when it is opened: a tile size the read buffer
// cannot take, a built-in shared header of a length other than 10, negative
// counts, offsets or lengths, a tile whose data and the shared header
// exceed the read buffer, and tables larger than the memory service gives
// are refused; every decoded tile is checked against the buffer it lands in.
#include "source/imagery/tpglib.h"

#include <string.h>

#include "source/imagery/jpeg_glue.h"
#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"

// Used as the shared leading bytes when the header gives offset 0 and length 10.
const U8 TPG_BUILTIN_HEADER[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46};

namespace {

// The single decoder state; TpgOpen, TpgGetInfo, TpgDecompress, TpgClose and TpgCurrent all act on
// it.
TpgDecomp s_Decomp;

bool bSeekRead(FILE* f, S64 offset, void* data, size_t size) {
  // A negative offset is refused before the cast to long.
  if (offset < 0 || fseek(f, (long)offset, SEEK_SET) != 0) return false;
  return fread(data, 1, size, f) == size;
}

void* pvAllocate(S64 size) {
  // A size of zero or less gets no block, and callers report that as no memory.
  if (size <= 0) return nullptr;
  return H_MEMORY_pvMallocNoWait((size_t)size);
}

void vFree(void** pp) {
  if (*pp == nullptr) return;
  H_MEMORY_vFree(*pp);
  *pp = nullptr;
}

// The read buffer's size: at T = 565 it is 565 x 565 x 3 = 957675 bytes.
S64 s64BufferSize(const TpgDecomp* d) { return (S64)d->tileSize * d->tileSize * 3; }

// Reads the tile table and checks each record.
int nReadTable(TpgDecomp* d, int tableOffset) {
  // This cannot overflow: Tpg_Decompress_Start keeps across x down below 0x7fffffff / 24.
  const S64 tiles = (S64)d->tilesAcross * d->tilesDown;
  U8* raw = static_cast<U8*>(pvAllocate(tiles * TPG_RECORD_SIZE));
  if (raw == nullptr) return IIT_ERR_NO_MEMORY;
  if (!bSeekRead(d->file, tableOffset, raw, (size_t)(tiles * TPG_RECORD_SIZE))) {
    H_MEMORY_vFree(raw);
    return IIT_ERR_SEEK;
  }
  const U8* cursor = raw;
  int result = 0;
  // Every record is parsed even after a bad one, and any bad one refuses the whole table.
  for (S64 i = 0; i < tiles; i++) {
    TpgTile& t = d->tiles[i];
    t.left = iitReadLong(&cursor);
    t.top = iitReadLong(&cursor);
    t.width = iitReadLong(&cursor);
    t.height = iitReadLong(&cursor);
    t.dataOffset = iitReadLong(&cursor);
    t.dataLength = iitReadLong(&cursor);
    // The shared header and the tile's data must fit the read buffer together, because nDecodeTile
    // copies both there.
    if (t.dataLength < 0 || t.dataOffset < 0 || t.width < 0 || t.height < 0 ||
        (S64)d->headerLength + t.dataLength > s64BufferSize(d))
      result = IIT_ERR_NOT_TPG;
  }
  H_MEMORY_vFree(raw);
  return result;
}

// Decodes one tile at 1/scale into room bytes of pixels; *pnWidth and
// *pnHeight get the size decoded (untouched for a tile without data).
int nDecodeTile(TpgDecomp* d, int col, int row, U8* pixels, S64 room, int scale, int* hasData, int* pnWidth,
                int* pnHeight) {
  if (col < 0 || row < 0 || col >= d->tilesAcross || row >= d->tilesDown) return IIT_ERR_BAD_ARGUMENT;
  const TpgTile& t = d->tiles[col + row * d->tilesAcross];
  if (t.dataLength == 0) {
    if (hasData != nullptr) *hasData = 0;
    return 0;
  }
  // The shared bytes go first and the tile's own bytes straight after, forming one complete JPEG
  // stream.
  if (d->headerLength > 0) memcpy(d->buffer, d->header, (size_t)d->headerLength);
  if (!bSeekRead(d->file, t.dataOffset, d->buffer + d->headerLength, (size_t)t.dataLength)) return IIT_ERR_SEEK;
  JpegDesc desc{};
  desc.components = 3;
  desc.input = d->buffer;
  desc.inputSize = d->headerLength + t.dataLength;
  desc.output = pixels;
  // The full-size tile is checked against the read buffer's size, the
  // decoded one against the room it lands in.
  desc.outputSize = (int)s64BufferSize(d);
  // hasData is set before decoding, so it reads 1 even when the decode then fails.
  if (hasData != nullptr) *hasData = 1;
  // A scale below 1 is treated as 1; the library's 1 maps to status 0.
  return TJpegDecompressScaleSize(&desc, 1, scale > 1 ? scale : 1, room, pnWidth, pnHeight) == 1 ? 0 : IIT_ERR_JPEG;
}

}  // namespace

int iitReadLong(const U8** cursor) {
  const U8* p = *cursor;
  *cursor += 4;
  // Bytes 34 12 00 00 give 0x1234; a last byte of 0x80 or more gives a negative value.
  return (int)((U32)p[0] | (U32)p[1] << 8 | (U32)p[2] << 16 | (U32)p[3] << 24);
}

TpgDecomp* TpgCurrent(void) { return &s_Decomp; }

int Tpg_Decompress_Start(TpgDecomp* d) {
  U8 head[TPG_HEADER_SIZE];
  if (!bSeekRead(d->file, 0, head, sizeof head)) return IIT_ERR_SEEK;
  // Word i of v is read from byte 8 + 4i: T at 8, width at 20, height at 24, across at 28, down at
  // 32, table at 36, header offset at 40, header length at 44, metadata offset at 48.
  const U8* cursor = head + 8;
  int v[11];
  for (int& x : v) x = iitReadLong(&cursor);
  // The magic must begin "TPG" and compare not below "TPG100a0".
  if (memcmp(head, "TPG", 3) != 0 || memcmp(head, "TPG100a0", 8) < 0) return IIT_ERR_NOT_TPG;
  const int tileSize = v[0], width = v[3], height = v[4], across = v[5], down = v[6];
  const int tableOffset = v[7], headerOffset = v[8], headerLength = v[9];
  if (tileSize < 1 || tileSize > TPG_MAX_TILE_SIZE || width < 1 || height < 1 || across < 1 || down < 1 ||
      tableOffset < 0 || headerOffset < 0 || headerLength < 0 || (headerOffset == 0 && headerLength != 0 && headerLength != 10) ||
      (S64)headerLength > (S64)tileSize * tileSize * 3 || (S64)across * down > 0x7fffffff / TPG_RECORD_SIZE)
    return IIT_ERR_NOT_TPG;
  d->width = width;
  d->height = height;
  d->tileSize = tileSize;
  d->tilesAcross = across;
  d->tilesDown = down;
  d->headerLength = headerLength;
  int result = 0;
  // With offset 0 the check above holds the length to 10, the built-in header's size.
  if (headerLength != 0) {
    d->header = static_cast<U8*>(pvAllocate(headerLength));
    if (d->header == nullptr) result = IIT_ERR_NO_MEMORY;
    else if (headerOffset == 0) memcpy(d->header, TPG_BUILTIN_HEADER, sizeof TPG_BUILTIN_HEADER);
    else if (!bSeekRead(d->file, headerOffset, d->header, (size_t)headerLength)) result = IIT_ERR_SEEK;
  }
  if (result == 0) {
    d->tiles = static_cast<TpgTile*>(pvAllocate((S64)across * down * (S64)sizeof(TpgTile)));
    d->buffer = static_cast<U8*>(pvAllocate(s64BufferSize(d)));
    if (d->tiles == nullptr || d->buffer == nullptr) result = IIT_ERR_NO_MEMORY;
  }
  if (result == 0) result = nReadTable(d, tableOffset);
  // Partial allocations are freed on any failure; the file stays open for the caller.
  if (result != 0) Tpg_Decompress_End(d);
  return result;
}

void Tpg_Decompress_End(TpgDecomp* d) {
  vFree(reinterpret_cast<void**>(&d->tiles));
  vFree(reinterpret_cast<void**>(&d->buffer));
  vFree(reinterpret_cast<void**>(&d->header));
}

int Tpg_DecodeTile(TpgDecomp* d, int col, int row, U8* pixels, int scale, int* hasData) {
  if (d->file == nullptr || d->tiles == nullptr) return IIT_ERR_NOT_STARTED;
  // The caller's pixels must hold a full-size tile, the read buffer's size.
  return nDecodeTile(d, col, row, pixels, s64BufferSize(d), scale, hasData, nullptr, nullptr);
}

int Tpg_DecodeRegion(TpgDecomp* d, const ItlRect* region, ItlImage* out, int scale, int* hasData) {
  if (d->file == nullptr || d->tiles == nullptr) return IIT_ERR_NOT_STARTED;
  // out must be exactly region / scale: a 1000 x 600 region at scale 4 needs a 250 x 150 image.
  if (region == nullptr || out == nullptr || out->data == nullptr || out->depth != 3 || scale < 1 ||
      out->width < 1 || out->height < 1 || (S64)region->width != (S64)scale * out->width ||
      (S64)region->height != (S64)scale * out->height)
    return IIT_ERR_BAD_ARGUMENT;
  const int T = d->tileSize;
  // Right and bottom edges are formed in 64 bits so that left + width cannot overflow int.
  const S64 right = (S64)region->left + region->width - 1, bottom = (S64)region->top + region->height - 1;
  // The region must lie on the grid: a tile outside it has no record.
  if (region->left < 0 || region->top < 0 || right / T >= d->tilesAcross || bottom / T >= d->tilesDown)
    return IIT_ERR_BAD_ARGUMENT;
  const int c0 = region->left / T, c1 = (int)(right / T), r0 = region->top / T, r1 = (int)(bottom / T);
  int dummy = 0;
  // A local target lets the code below write hasData unconditionally.
  if (hasData == nullptr) hasData = &dummy;
  const S64 outRoom = (S64)out->width * out->height * 3;
  // A region of exactly one tile, aligned to the grid, is decoded straight into out with no copy.
  if (c0 == c1 && r0 == r1 && region->width == T && region->height == T)
    return nDecodeTile(d, c0, r0, out->data, outRoom, scale, hasData, nullptr, nullptr);
  // Room for the largest tile the library decodes at this scale (it rounds
  // the size up, and at scales between the powers of two it decodes
  // larger than 1/scale).
  const int denominator = JpegScaleDenominator(1, scale);
  // Rounded up: T = 565 with denominator 8 gives 71.
  const int side = (T + denominator - 1) / denominator;
  ItlImage tile{};
  // itlAllocateImage gives 0 on failure.
  if (itlAllocateImage(&tile, side, side, 3, 0) == 0) return IIT_ERR_NO_MEMORY;
  *hasData = 0;
  for (int r = r0; r <= r1; r++) {
    for (int c = c0; c <= c1; c++) {
      int tileHasData = 0, w = 0, h = 0;
      const int st = nDecodeTile(d, c, r, tile.data, tile.imageSize, scale, &tileHasData, &w, &h);
      if (st != 0) {
        itlDeallocateImage(&tile);
        return st;
      }
      // A tile without data leaves its part of out untouched.
      if (tileHasData == 0) continue;
      *hasData = 1;
      // The size the library decoded, not the record's divided by scale.
      tile.width = w;
      tile.height = h;
      const TpgTile& rec = d->tiles[c + r * d->tilesAcross];
      // The tile's place comes from its grid position and its size from its record.
      const ItlRect tileRect{c * T, r * T, rec.width, rec.height};
      ItlRect isect;
      if (itlRectIntersect(&tileRect, region, &isect) == 0) continue;
      // Both rectangles are in scaled pixels. At scale 2, a tile at 512 and an overlap starting at
      // 600 give src left 300 - 256 = 44; with the region's left at 400, dst left is 300 - 200 =
      // 100.
      ItlRect src{isect.left / scale - tileRect.left / scale, isect.top / scale - tileRect.top / scale,
                  isect.width / scale, isect.height / scale};
      ItlRect dst{isect.left / scale - region->left / scale, isect.top / scale - region->top / scale,
                  isect.width / scale, isect.height / scale};
      (void)itlCopyImage_24to24(&tile, out, &src, &dst);
    }
  }
  itlDeallocateImage(&tile);
  return 0;
}

int Tpg_GetTileRect(TpgDecomp* d, int col, int row, ItlRect* rect) {
  // Without a table or out of range this is an argument error; Tpg_TileContainsData gives 0
  // instead.
  if (d->tiles == nullptr || col < 0 || row < 0 || col >= d->tilesAcross || row >= d->tilesDown)
    return IIT_ERR_BAD_ARGUMENT;
  const TpgTile& t = d->tiles[col + row * d->tilesAcross];
  *rect = ItlRect{t.left, t.top, t.width, t.height};
  return 0;
}

int Tpg_TileContainsData(TpgDecomp* d, int col, int row) {
  if (d->tiles == nullptr || col < 0 || row < 0 || col >= d->tilesAcross || row >= d->tilesDown) return 0;
  return d->tiles[col + row * d->tilesAcross].dataLength != 0 ? 1 : 0;
}

// Reads only the header, neither checking the magic nor starting a decoder.
int Tpg_GetImageInfo(const char* path, int* width, int* height, int* tileSize) {
  FILE* f = path != nullptr ? PLATFORM_pFileOpen(path, "rb") : nullptr;
  if (f == nullptr) return IIT_ERR_FILE;
  U8 head[TPG_HEADER_SIZE];
  const bool bRead = fread(head, 1, sizeof head, f) == sizeof head;
  fclose(f);
  if (!bRead) return IIT_ERR_SEEK;
  const U8* cursor = head + 8;
  *tileSize = iitReadLong(&cursor);
  cursor = head + 20;
  *width = iitReadLong(&cursor);
  *height = iitReadLong(&cursor);
  return 0;
}

// Any open file is closed first and the state reset, so no buffers or file carry over.
int TpgOpen(const char* path) {
  (void)TpgClose();
  s_Decomp = TpgDecomp{};
  s_Decomp.file = path != nullptr ? PLATFORM_pFileOpen(path, "rb") : nullptr;
  if (s_Decomp.file == nullptr) {
    log_me("TPG: cannot open %s", path != nullptr ? path : "(null)");
    return 0;
  }
  const int st = Tpg_Decompress_Start(&s_Decomp);
  if (st != 0) {
    log_me("TPG: %s refused (%d)", path, st);
    // Start has already freed its buffers on failure, so only the file remains to close.
    fclose(s_Decomp.file);
    s_Decomp.file = nullptr;
    return 0;
  }
  return 1;
}

int TpgGetInfo(TpgInfo* info) {
  if (s_Decomp.file == nullptr || s_Decomp.tiles == nullptr || info == nullptr) return 0;
  *info = TpgInfo{s_Decomp.width, s_Decomp.height, 3, s_Decomp.tileSize, s_Decomp.tilesAcross, s_Decomp.tilesDown};
  return 1;
}

int TpgDecompress(ItlImage* out, const ItlRect* region, int scale, int* hasData) {
  const int st = Tpg_DecodeRegion(&s_Decomp, region, out, scale, hasData);
  // A call with no decoder started fails without a log line.
  if (st != 0 && st != IIT_ERR_NOT_STARTED) log_me("TPG: region not decoded (%d)", st);
  return st == 0 ? 1 : 0;
}

int TpgClose(void) {
  // Buffers are freed even when no file is open; the result is fclose's, or 0 when nothing was
  // open.
  Tpg_Decompress_End(&s_Decomp);
  if (s_Decomp.file == nullptr) return 0;
  const int r = fclose(s_Decomp.file);
  s_Decomp.file = nullptr;
  return r;
}
