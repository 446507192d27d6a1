/*
 * Loads bitmap fonts from a card folder and draws text with them into an 8-bit chart image.
 * TextImagesInit zeroes the TextImages, reads fonts.txt through ParseList into a heap array of
 * height and file entries, then calls TextChangeFontSize. That function loads the file matching
 * the height into glyph slots plus a copy of its image bytes. Any failure in Init releases
 * everything through TextImagesDestroy. TextRender measures the text, takes palette indexes for
 * its colours and calls DrawText once per halo offset and once for the text, each pass rotating
 * every ink pixel about the anchor.
 */
#include "source/lakechart/cl_font.h"

#include <cstdlib>
#include <cstring>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_fixed.h"
#include "source/lakechart/cl_heap.h"
#include "source/lakechart/cl_palette.h"

namespace {

// Little-endian 32-bit read: bytes 10 00 00 00 give 16.
S32 S32At(const U8* b) { return (S32)(b[0] | b[1] << 8 | b[2] << 16 | (U32)b[3] << 24); }

void FreeGlyphs(TextImages* t) {
  if (t->glyphData != nullptr) cl_free(t->glyphData);
  t->glyphData = nullptr;
  t->glyphBytes = 0;
  t->currentHeight = 0;
}

// The glyph of a character, null when its slot is empty.
const ClGlyph* GlyphOf(const TextImages* t, unsigned char c) {
  // Characters 32..127 take slots 2..97 ('A', 65, takes slot 35); every other byte falls back to
  // slot 1, the default glyph, so slot 0 is never read.
  const int slot = c < 32 || c > 127 ? 1 : c - 30;
  return t->glyphs[slot].code != 0 ? &t->glyphs[slot] : nullptr;
}

// Parses the list into t->fonts; a ClError.
ClError ParseList(TextImages* t, const char* text, long length) {
  // Each line is height, comma, file name, with optional spaces, a height of 1..255 and a name
  // ending at the first space, tab or carriage return: "12 , small.fnt" gives height 12 and file
  // small.fnt. One malformed line fails the whole list, leaving t->fonts allocated for the caller
  // to destroy.
  if (length == 0) return clError_FontFileEmpty;
  t->fonts = (ClFontEntry*)cl_malloc_checked((S64)CL_MAX_FONTS * sizeof(ClFontEntry));
  if (t->fonts == nullptr) return clError_MemAlloc;
  t->fontCount = 0;
  long at = 0;
  while (at < length) {
    long end = at;
    while (end < length && text[end] != '\n') end++;
    char line[256];
    // Lines longer than 255 characters are cut, not rejected.
    const long n = end - at < (long)sizeof line - 1 ? end - at : (long)sizeof line - 1;
    std::memcpy(line, text + at, n);
    line[n] = '\0';
    at = end + 1;
    char* p = line;
    while (*p == ' ' || *p == '\t' || *p == '\r') p++;
    if (*p == '\0') continue;  // a blank line
    char* rest;
    const long height = std::strtol(p, &rest, 10);
    while (*rest == ' ') rest++;
    if (rest == p || *rest != ',' || height < 1 || height > 255) return clError_FontFileInvalid;
    rest++;
    while (*rest == ' ') rest++;
    size_t name = std::strcspn(rest, " \t\r");
    if (name == 0 || name >= CL_FONT_NAME) return clError_FontFileInvalid;
    // Entries past CL_MAX_FONTS end the parse without an error; the first 64 are kept.
    if (t->fontCount >= CL_MAX_FONTS) break;
    ClFontEntry& e = t->fonts[t->fontCount++];
    e.height = (S32)height;
    std::memcpy(e.file, rest, name);
    e.file[name] = '\0';
  }
  return t->fontCount > 0 ? clError_Success : clError_FontFileEmpty;
}

// Clips to the bitmap, so rotated or halo pixels that fall off the edge are dropped.
void SetPixel(BmImage* b, S32 x, S32 row, U8 index) {
  if (x >= 0 && row >= 0 && x < b->width && row < b->height) b->pixels[(size_t)row * b->width + x] = index;
}

}  // namespace

ClError TextImagesInit(TextImages* t, const char* folder, S32 height) {
  // Zeroing first lets TextImagesDestroy run after any failure below, since it skips null
  // pointers.
  std::memset(t, 0, sizeof *t);
  char name[CL_PATH_SIZE + 32];
  std::snprintf(name, sizeof name, "%sfonts.txt", folder);
  FILE* f = db_fopen(name, "rb");
  if (f == nullptr) return clError_FontFileIo;
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  // A list over 65536 bytes, or one whose size cannot be read, is an I/O error.
  if (length < 0 || length > 65536 || std::fseek(f, 0, SEEK_SET) != 0) {
    db_fclose(f);
    return clError_FontFileIo;
  }
  // An empty file allocates nothing and reaches ParseList with length 0, which reports the list
  // empty.
  char* text = length > 0 ? (char*)cl_malloc_checked(length) : nullptr;
  if (length > 0 && text == nullptr) {
    db_fclose(f);
    return clError_TextMemAlloc;
  }
  const bool read = length == 0 || (long)std::fread(text, 1, length, f) == length;
  db_fclose(f);
  ClError e = read ? ParseList(t, text, length) : clError_FontFileIo;
  if (text != nullptr) cl_free(text);
  if (e == clError_Success) e = TextChangeFontSize(t, folder, height);
  if (e != clError_Success) TextImagesDestroy(t);
  return e;
}

ClError TextChangeFontSize(TextImages* t, const char* folder, S32 height) {
  // Asking again for the loaded height costs nothing; any other request discards the current
  // glyphs first, so a failed change leaves no font loaded and TextImagesAreValid false.
  if (t->glyphData != nullptr && height == t->currentHeight) return clError_Success;
  FreeGlyphs(t);
  const ClFontEntry* entry = nullptr;
  // The first list entry with the height wins.
  for (S32 i = 0; i < t->fontCount && entry == nullptr; i++)
    if (t->fonts[i].height == height) entry = &t->fonts[i];
  if (entry == nullptr || height < 1 || height > 255) return clError_FontFileMissing;
  char name[CL_PATH_SIZE];
  if (std::snprintf(name, sizeof name, "%s%s", folder, entry->file) >= (int)sizeof name) return clError_FontFileMissing;
  FILE* f = db_fopen(name, "rb");
  if (f == nullptr) return clError_FontFileIo;
  U8 word[4];
  long fileSize = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) fileSize = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(word, 1, 4, f) != 4) {
    db_fclose(f);
    return clError_FontFileIo;
  }
  // The file opens with a word giving the byte count that follows; it must be at least 4 and fit
  // in the file after that word. Inside, a glyph count n precedes n 16-byte headers, then the
  // image bytes.
  const S32 size = S32At(word);
  if (size < 4 || (long)size > fileSize - 4) {
    db_fclose(f);
    return size < 4 ? clError_FontFileInvalid : clError_FontFileIo;
  }
  U8* file = (U8*)cl_malloc_checked(size);
  if (file == nullptr) {
    db_fclose(f);
    return clError_TextMemAlloc;
  }
  const bool read = (S32)std::fread(file, 1, size, f) == size;
  db_fclose(f);
  const S32 n = read ? S32At(file) : -1;
  ClError e = clError_Success;
  if (!read) {
    e = clError_FontFileIo;
  } else if (n < 0 || (S64)n * 16 > size - 4) {
    e = clError_FontFileInvalid;
  }
  const S32 images = e == clError_Success ? size - 4 - 16 * n : 0;
  if (e == clError_Success) {
    std::memset(t->glyphs, 0, sizeof t->glyphs);
    for (S32 i = 0; i < n; i++) {
      const U8* h = file + 4 + 16 * i;
      // Stored offsets count from the file's start, past the size word, the count word and the
      // headers (8 + 16n bytes), so they are made relative to the image bytes: with n = 2, a
      // stored 40 becomes 0.
      const S32 code = S32At(h), offset = S32At(h + 4) - 16 * n - 8, w = S32At(h + 8), gh = S32At(h + 12);
      // Glyphs outside the image data make the whole font invalid.
      if (offset < 0 || w < 0 || gh < 0 || w > 1024 || gh > 1024 || (S64)offset + (S64)w * gh > images) {
        e = clError_FontFileInvalid;
        break;
      }
      // A code outside 32..127 lands in slot 1, a later one replacing an earlier; code 0 is stored
      // as -1 so GlyphOf does not take the slot for empty.
      const int slot = code >= 32 && code <= 127 ? code - 30 : 1;
      t->glyphs[slot] = ClGlyph{code != 0 ? code : -1, offset, w, gh};
    }
  }
  if (e == clError_Success) {
    // At least one byte, so a font whose images are all empty still counts as loaded.
    t->glyphData = (U8*)cl_malloc_checked(images > 0 ? images : 1);
    if (t->glyphData == nullptr) {
      e = clError_TextMemAlloc;
    } else {
      if (images > 0) std::memcpy(t->glyphData, file + 4 + 16 * n, images);
      t->glyphBytes = images;
      // The earlier 1..255 check makes the U8 store exact.
      t->currentHeight = (U8)height;
    }
  }
  cl_free(file);
  // On failure no half-filled slot table is left behind.
  if (e != clError_Success) std::memset(t->glyphs, 0, sizeof t->glyphs);
  return e;
}

CL_BOOL TextImagesAreValid(const TextImages* t) { return t != nullptr && t->glyphData != nullptr; }

void TextImagesDestroy(TextImages* t) {
  if (t == nullptr) return;
  FreeGlyphs(t);
  if (t->fonts != nullptr) cl_free(t->fonts);
  t->fonts = nullptr;
  t->fontCount = 0;
}

void DrawText(const TextImages* t, S32 originX, S32 originRow, BmImage* b, S32 startX, S32 startRow, S32 angle,
              const char* text, int length, U8 index) {
  // Degrees to radians x 256 (804 / 256 is about pi): 90 gives 23040 / 180 = 128, x 804 = 102912,
  // / 256 = 402.
  const int a = ((angle * 256) / 180 * 804) / 256;
  const S32 c = FxCos(a), s = FxSin(a);
  S32 row = startRow;
  int i = 0;
  while (i < length) {
    // Rows count from the bottom of the image. Each line is first measured for its tallest glyph,
    // and the row drops by that height, so the line's glyphs sit from that row upward and the
    // first line's top is at startRow.
    int end = i;
    S32 lineHeight = 0;
    while (end < length && text[end] != '\n') {
      const ClGlyph* g = GlyphOf(t, (unsigned char)text[end]);
      if (g != nullptr && g->height > lineHeight) lineHeight = g->height;
      end++;
    }
    row -= lineHeight;
    S32 x = startX;
    for (; i < end; i++) {
      const ClGlyph* g = GlyphOf(t, (unsigned char)text[i]);
      if (g == nullptr) continue;
      const U8* image = t->glyphData + g->offset;
      for (S32 gy = 0; gy < g->height; gy++)
        for (S32 gx = 0; gx < g->width; gx++) {
          // In glyph images 0 is ink; any other byte is background and leaves the bitmap
          // unchanged.
          if (image[(size_t)gy * g->width + gx] != 0) continue;
          if (angle == 0) {
            SetPixel(b, x + gx, row + gy, index);
            continue;
          }
          // Rotates the pixel about the origin with 8 fractional bits, the 128 placing it at the
          // pixel centre. At 90 degrees, with c near 0 and s near 256, a pixel one column right of
          // the origin lands about one row above it.
          const S64 j = x + gx - originX, k = row + gy - originRow;
          const S64 X = (S64)originX * 256 + 128 + j * c - k * s;
          const S64 R = (S64)originRow * 256 + 128 + j * s + k * c;
          const S32 px = (S32)(X >> 8), pr = (S32)(R >> 8);
          // A fraction past one half also inks the neighbour on that side, widening rotated
          // strokes by up to one pixel right and up.
          const bool right = (X & 255) >= 128, up = (R & 255) >= 128;
          SetPixel(b, px, pr, index);
          if (right) SetPixel(b, px + 1, pr, index);
          if (up) SetPixel(b, px, pr + 1, index);
          if (right && up) SetPixel(b, px + 1, pr + 1, index);
        }
      x += g->width;
    }
    // Steps over the newline.
    i = end + 1;
  }
}

void TextRender(TextImages* t, BmImage* b, const char* text, int length, bool centred, S32 x, S32 y, S32 angle,
                S32, U32 colour, U32 halo) {
  // The height argument is not used; the loaded font's height applies.
  if (!TextImagesAreValid(t) || b == nullptr || b->pixels == nullptr || text == nullptr || length <= 0) return;
  int index;
  // If the palette takes no new colour, index 0 is drawn.
  if (!PaletteColorAdd(&b->palette, colour, &index)) index = 0;
  S32 total = 0, widest = 0, lineWidth = 0, lineHeight = 0;
  // The extra pass at i == length closes the last line. The block's width is its widest line; its
  // height is the sum of each line's tallest glyph.
  for (int i = 0; i <= length; i++) {
    if (i == length || text[i] == '\n') {
      total += lineHeight;
      if (lineWidth > widest) widest = lineWidth;
      lineWidth = lineHeight = 0;
      continue;
    }
    const ClGlyph* g = GlyphOf(t, (unsigned char)text[i]);
    if (g == nullptr) continue;
    lineWidth += g->width;
    if (g->height > lineHeight) lineHeight = g->height;
  }
  const S32 startX = centred ? x - (widest >> 1) : x;
  // The block is centred vertically on y whether or not it is centred horizontally. In a 100-row
  // image with y = 30 and two 12-row lines, startRow is 70 + 12 = 82, and the lines fill rows
  // 70..81 and 58..69.
  const S32 startRow = (b->height - y) + (total >> 1);
  const S32 originRow = b->height - y;
  if (halo != 0) {
    int h;
    if (!PaletteColorAdd(&b->palette, halo, &h)) h = 0;
    // The halo is the text drawn four times, one pixel right, left, up and down, with the rotation
    // origin moved alike; the text drawn last covers its middle.
    const S32 offsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& o : offsets)
      DrawText(t, x + o[0], originRow + o[1], b, startX + o[0], startRow + o[1], angle, text, length, (U8)h);
  }
  DrawText(t, x, originRow, b, startX, startRow, angle, text, length, (U8)index);
}
