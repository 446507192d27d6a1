/*
 * Keeps 8-bit palette images whose pixels run row by row from the bottom row up, and offers three
 * ways to fill them. TransparentStretchXJBits clips a source and a destination rectangle against
 * each other, mirrors them to bottom-up rows and hands the work to ShrinkCopyBitmap or
 * ExpandCopyBitmap, which send every copied colour through one ClPaletteMap made for that call.
 * BmRotateCopy samples an image along a turned grid into a caller's buffer, and BmLoad fills an
 * image from an uncompressed 8-bit bitmap file. BmCreate and BmLoad call BmDestroy first, so an
 * image must be set up by BmInit before its first use.
 */
#include "source/lakechart/cl_bitmap.h"

#include <cstdio>
#include <cstring>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_fixed.h"
#include "source/lakechart/cl_instance.h"
#include "source/lakechart/cl_palette.h"

// Zeroes the palette too and leaves pixels null, so BmDestroy and BmIsValid see an empty image.
void BmInit(BmImage* image) { std::memset(image, 0, sizeof *image); }

CL_BOOL BmIsValid(const BmImage* image) { return image != nullptr && image->pixels != nullptr; }

// The palette is left as it was; only the pixel block is released.
void BmDestroy(BmImage* image) {
  if (image->pixels != nullptr) cl_free(image->pixels);
  image->pixels = nullptr;
  image->width = image->height = 0;
}

// The palette is set even when the size is refused, so a failed call still leaves a cleared or
// copied palette. The product is taken in 64 bits so large sizes do not wrap before the
// allocation.
CL_BOOL BmCreate(BmImage* image, S32 width, S32 height, const ClPalette* palette) {
  BmDestroy(image);
  if (palette != nullptr) {
    PaletteCopy(&image->palette, palette);
  } else {
    PaletteClear(&image->palette);
  }
  if (width <= 0 || height <= 0) return 0;
  image->pixels = (U8*)cl_malloc_checked((S64)width * height);
  if (image->pixels == nullptr) return 0;
  image->width = width;
  image->height = height;
  return 1;
}

void BmClear(BmImage* image, U8 index) {
  if (BmIsValid(image)) std::memset(image->pixels, index, (size_t)image->width * image->height);
}

// ---------------------------------------------------------------- stretch
namespace {

// Per-call state shared by the two copy loops: destination, source rows of sourceWidth bytes, the
// source palette (blue, green, red, reserved per entry), the transparency key and the palette map
// that PaletteColorIndexGet works with.
struct Copy {
  BmImage* image;
  const U8* pixels;
  S32 sourceWidth;
  const U8 (*palette)[4];
  int paletteSize;
  bool transparent;
  const U8* key;
  ClPaletteMap map;
};

// Packs a source entry with red in the low byte, then green, then blue, so {10, 20, 30, 0} gives
// 0x0A141E; indices beyond paletteSize read as 0.
U32 ColourOf(const Copy& c, U8 index) {
  if (index >= c.paletteSize) return 0;
  const U8* e = c.palette[index];
  return e[2] | e[1] << 8 | (U32)e[0] << 16;
}

// A pixel is skipped when its entry matches the key in all three bytes; indices beyond paletteSize
// are never transparent.
bool IsKey(const Copy& c, U8 index) {
  if (!c.transparent || index >= c.paletteSize) return false;
  const U8* e = c.palette[index];
  return e[0] == c.key[0] && e[1] == c.key[1] && e[2] == c.key[2];
}

}  // namespace

// Enlarging (sx and sy at most 256): each destination pixel takes the source pixel (col * sx) >> 8
// across and (r * sy) >> 8 down, so sx = 128 repeats each source column twice. Transparent pixels
// keep the destination byte.
static void ExpandCopyBitmap(Copy& c, S32 x0, S32 y0, S32 X0, S32 Y0, S32 X1, S32 Y1, S32 sx, S32 sy) {
  for (S32 r = 0; r < Y1 - Y0; r++) {
    const U8* src = c.pixels + (size_t)(y0 + ((r * sy) >> 8)) * c.sourceWidth + x0;
    U8* dst = c.image->pixels + (size_t)(Y0 + r) * c.image->width + X0;
    for (S32 col = 0; col < X1 - X0; col++) {
      const U8 s = src[(col * sx) >> 8];
      if (IsKey(c, s)) continue;
      PaletteColorIndexGet(c.image, &c.map, ColourOf(c, s), s, &dst[col]);
    }
  }
}

// Shrinking (sx over 256) walks the source instead and rounds each pixel to a destination
// position; dx = 65536 / sx is destination pixels per source pixel in 1/256, so sx = 512 gives dx
// = 128 and source columns 0, 1, 2, 3 land on 0, 1, 1, 2.
static void ShrinkCopyBitmap(Copy& c, S32 x0, S32 y0, S32 x1, S32 y1, S32 X0, S32 Y0, S32 X1, S32 Y1, S32 sx,
                             S32 sy) {
  const S32 dx = 65536 / sx, dy = 65536 / sy;
  // k is the share of a destination pixel that one source pixel covers, in 1/256: dx = dy = 128
  // gives 64, a quarter.
  const S32 k = (dx * dy) >> 8;
  S32 lastRow = -1;
  for (S32 r = 0; r < y1 - y0; r++) {
    const S32 R = (128 + r * dy) >> 8;
    // Stops once rounding would place a row beyond the clipped destination.
    if (R >= Y1 - Y0) break;
    // The first source row to reach a destination row writes it outright; later rows reaching the
    // same row must compete with what is stored.
    const bool first = R != lastRow;
    lastRow = R;
    const U8* src = c.pixels + (size_t)(y0 + r) * c.sourceWidth + x0;
    U8* dst = c.image->pixels + (size_t)(Y0 + R) * c.image->width + X0;
    for (S32 col = 0; col < x1 - x0; col++) {
      const S32 C = (128 + col * dx) >> 8;
      if (C >= X1 - X0) break;
      const U8 s = src[col];
      if (IsKey(c, s)) continue;
      const U32 colour = ColourOf(c, s);
      if (!first) {
        const ClColor& old = c.image->palette.colors[dst[C]];
        const int nr = colour & 0xFF, ng = (colour >> 8) & 0xFF, nb = (colour >> 16) & 0xFF;
        // The new colour scaled by k is compared with the new colour and with the stored one, and
        // the new colour wins only when strictly nearer; with k = 64 a red of 200 scales to 50.
        const int dr = ((nr * k) >> 8) & 0xFF, dg = ((ng * k) >> 8) & 0xFF, db = ((nb * k) >> 8) & 0xFF;
        const int toNew = (dr - nr) * (dr - nr) + (dg - ng) * (dg - ng) + (db - nb) * (db - nb);
        const int toOld = (dr - old.ucRed) * (dr - old.ucRed) + (dg - old.ucGreen) * (dg - old.ucGreen) +
                          (db - old.ucBlue) * (db - old.ucBlue);
        if (!(toNew < toOld)) continue;
      }
      PaletteColorIndexGet(c.image, &c.map, colour, s, &dst[C]);
    }
  }
}

int TransparentStretchXJBits(BmImage* image, S32 X0, S32 Y0, S32 dw, S32 dh, S32 x0, S32 y0, S32 sw, S32 sh,
                             const U8* pixels, S32 sourceHeight, S32 sourceWidth, int paletteSize,
                             const U8 (*palette)[4], bool transparent, const U8* key) {
  if (!BmIsValid(image) || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || pixels == nullptr) return 0;
  if (sourceWidth <= 0 || sourceHeight <= 0) return 0;
  const S32 W = image->width, H = image->height;
  if (X0 > W || Y0 > H || X0 + dw < 0 || Y0 + dh < 0) return 0;
  if (x0 > sourceWidth || y0 > sourceHeight || x0 + sw < 0 || y0 + sh < 0) return 0;
  // Scale in 1/256 source pixels per destination pixel: sw = 100 onto dw = 50 gives 512. Scales
  // outside 1 to 1 << 20 are refused.
  const S64 sxl = (S64)sw * 256 / dw, syl = (S64)sh * 256 / dh;
  if (sxl <= 0 || syl <= 0 || sxl > 1 << 20 || syl > 1 << 20) return 0;
  const S32 sx = (S32)sxl, sy = (S32)syl;
  S32 x1 = x0 + sw, y1 = y0 + sh, X1 = X0 + dw, Y1 = Y0 + dh;
  // Source overhang becomes destination pixels through 65536 / sx: x0 = -10 with sx = 512 moves X0
  // right by 5.
  if (x0 < 0) {
    X0 += (S32)((-(S64)x0 * 65536 / sx) >> 8);
    x0 = 0;
  }
  if (x1 > sourceWidth) {
    X1 -= (S32)(((S64)(x1 - sourceWidth) * 65536 / sx) >> 8);
    x1 = sourceWidth;
  }
  if (y0 < 0) {
    Y0 += (S32)((-(S64)y0 * 65536 / sy) >> 8);
    y0 = 0;
  }
  if (y1 > sourceHeight) {
    Y1 -= (S32)(((S64)(y1 - sourceHeight) * 65536 / sy) >> 8);
    y1 = sourceHeight;
  }
  // Destination overhang goes the other way: X0 = -4 with sx = 512 moves x0 right by 8 source
  // pixels.
  if (X0 < 0) {
    x0 += (S32)(((S64)sx * -X0) >> 8);
    X0 = 0;
  }
  if (X1 > W) {
    x1 -= (S32)(((S64)sx * (X1 - W)) >> 8);
    X1 = W;
  }
  if (Y0 < 0) {
    y0 += (S32)(((S64)sy * -Y0) >> 8);
    Y0 = 0;
  }
  if (Y1 > H) {
    y1 -= (S32)(((S64)sy * (Y1 - H)) >> 8);
    Y1 = H;
  }
  if (x0 >= x1 || y0 >= y1 || X0 >= X1 || Y0 >= Y1) return 0;
  // Rounding in the conversions can still leave an edge outside either bitmap, so both rectangles
  // are checked again.
  if (x0 < 0 || y0 < 0 || x1 > sourceWidth || y1 > sourceHeight || X0 < 0 || Y0 < 0 || X1 > W || Y1 > H) return 0;
  // Bottom-up rows.
  const S32 fy0 = sourceHeight - y1, fy1 = sourceHeight - y0;
  // Rectangles arrive with y down but both bitmaps keep row 0 at the bottom, so rows are mirrored:
  // source height 256 with y0 = 0, y1 = 64 gives rows 192 to 256.
  const S32 FY0 = H - Y1, FY1 = H - Y0;
  Copy c{image, pixels, sourceWidth, palette, paletteSize, transparent, key, {}};
  PaletteMapInit(&c.map);
  if (sx > 256) {
    ShrinkCopyBitmap(c, x0, fy0, x1, fy1, X0, FY0, X1, FY1, sx, sy);
  } else {
    // The expansion must not read past the source rectangle.
    S32 rows = FY1 - FY0, cols = X1 - X0;
    while (rows > 0 && fy0 + (((rows - 1) * sy) >> 8) >= fy1) rows--;
    while (cols > 0 && x0 + (((cols - 1) * sx) >> 8) >= x1) cols--;
    // The loops above drop trailing rows and columns whose sample would fall at or past the source
    // edge: fy0 = 0, fy1 = 3, sy = 128 cuts 8 rows to 6.
    ExpandCopyBitmap(c, x0, fy0, X0, FY0, X0 + cols, FY0 + rows, sx, sy);
  }
  // The result is 0 on every path, whether or not pixels were copied.
  return 0;
}

// Opaque variant that draws into the instance's own image.
int StretchXJBits(ClInstanceHandle instance, S32 dx, S32 dy, S32 dw, S32 dh, S32 sx, S32 sy, S32 sw, S32 sh,
                  const U8* pixels, S32 sourceHeight, S32 sourceWidth, int paletteSize, const U8 (*palette)[4]) {
  return TransparentStretchXJBits(&instance->image, dx, dy, dw, dh, sx, sy, sw, sh, pixels, sourceHeight,
                                  sourceWidth, paletteSize, palette, false, nullptr);
}

// ---------------------------------------------------------------- turn
void BmRotateCopy(const BmImage* image, S32 cx, S32 cy, S32 rotation, U8* dst, S32 width, S32 height) {
  if (!BmIsValid(image) || dst == nullptr || width <= 0 || height <= 0) return;
  // The angle is negated before the lookup; the shifts by 8 treat FxCos and FxSin as having 8
  // fraction bits, and positions run in 1/256 pixel.
  const int theta = -FxAngleOfDegrees(rotation);
  const S64 c = FxCos(theta), s = FxSin(theta);
  const S64 hw = (S64)(width / 2) * -256, hh = (S64)(height / 2) * -256;
  // Start corner is the centre moved back by half the size along the turned axes; x stays in 1/256
  // but is snapped to a whole pixel, y is kept in whole pixels and scaled up again per row.
  const S64 x0 = ((S64)cx * 256 + ((hw * c) >> 8) - ((hh * s) >> 8) + 128) & ~(S64)255;
  const S64 y0 = ((S64)cy * 256 + ((hw * s) >> 8) + ((hh * c) >> 8) + 128) >> 8;
  const S64 W = image->width, H = image->height;
  for (S32 i = 0; i < height; i++) {
    // Each destination row moves the start by (-s, c) and each column by (c, s); samples round to
    // the nearest source pixel, and those outside the image leave the destination byte as it was.
    S64 x = x0 - i * s;
    S64 y = y0 * 256 + i * c;
    U8* out = dst + (size_t)i * width;
    for (S32 j = 0; j < width; j++, x += c, y += s) {
      const S64 col = (x + 128) >> 8, row = (y + 128) >> 8;
      if (col >= 0 && col < W && row >= 0 && row < H) out[j] = image->pixels[row * W + col];
    }
  }
}

// ---------------------------------------------------------------- files
namespace {

U32 U32At(const U8* b) { return b[0] | b[1] << 8 | b[2] << 16 | (U32)b[3] << 24; }

}  // namespace

// Reads the 54-byte file and info header, the colour table straight after it, then the rows from
// the pixel data offset. Rows are stored in file order, which for a positive height is already
// bottom-up; a negative height marks top-down rows, swapped afterwards. Any failure frees the
// pixels and returns clError_FileIo, or clError_MemAlloc when BmCreate fails.
ClError BmLoad(BmImage* image, const char* path) {
  FILE* f = db_fopen(path, "rb");
  if (f == nullptr) return clError_FileIo;
  U8 head[54];
  U8 quads[256][4];
  ClError result = clError_FileIo;
  BmDestroy(image);
  PaletteClear(&image->palette);
  do {
    if (std::fread(head, 1, 54, f) != 54) break;
    // Little-endian fields: pixel data offset at 10, width 18, height 22, bits per pixel 28,
    // compression 30, colours used 46.
    const U32 offset = U32At(head + 10);
    const S32 width = (S32)U32At(head + 18), height = (S32)U32At(head + 22);
    const U16 bits = (U16)(head[28] | head[29] << 8);
    const U32 compression = U32At(head + 30), used = U32At(head + 46);
    // Only uncompressed 8-bit pictures of a sane size with at most 256
    // colours.
    if (bits != 8 || compression != 0 || used > 256 || width <= 0 || height == 0 || height == INT32_MIN) break;
    // INT32_MIN was refused above because negating it overflows; the 8192 limit keeps the pixel
    // block at most 64 MiB.
    const S32 rows = height < 0 ? -height : height;
    if (width > 8192 || rows > 8192) break;
    if (!BmCreate(image, width, rows, nullptr)) {
      result = clError_MemAlloc;
      break;
    }
    // A count of 0 in the header means a full table of 256.
    const int n = used == 0 ? 256 : (int)used;
    if (std::fread(quads, 4, n, f) != (size_t)n) break;
    PaletteCopyFromRgbQuad(&image->palette, quads, n);
    if (std::fseek(f, offset, SEEK_SET) != 0) break;
    // File rows are padded to 4 bytes: width 13 has stride 16, so 3 bytes are skipped after each
    // row.
    const S32 stride = (width + 3) & ~3;
    bool ok = true;
    for (S32 r = 0; r < rows && ok; r++) {
      U8* row = image->pixels + (size_t)r * width;
      ok = std::fread(row, 1, width, f) == (size_t)width && (stride == width || std::fseek(f, stride - width, SEEK_CUR) == 0);
    }
    if (!ok) break;
    if (height < 0) {
      for (S32 r = 0; r < rows / 2; r++) {
        U8* a = image->pixels + (size_t)r * width;
        U8* b = image->pixels + (size_t)(rows - 1 - r) * width;
        for (S32 x = 0; x < width; x++) {
          const U8 t = a[x];
          a[x] = b[x];
          b[x] = t;
        }
      }
    }
    result = clError_Success;
  } while (false);
  std::fclose(f);
  if (result != clError_Success) BmDestroy(image);
  return result;
}
