// Text in the engine's bitmap fonts and 4-bit bitmaps. The fonts and the
// bitmap tables are constant data; the rack and the bitmap registry are read
// through their guarded copies (gr_context.h). Character codes beyond a
// font's LastChar and bitmap numbers beyond an entry's table draw nothing.
#include "source/chartengine/gf_text.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "source/chartengine/gr_raster.h"
#include "data/chart_fonts.h"

namespace {

// The descriptors of the three built-in fonts. The rack keeps pointers to them, so they must
// outlive every context that selects them; as statics they live for the whole process.
FONT s_builtin[3];

// Assembles the entry-th little-endian 32-bit offset byte by byte, so the body needs no alignment.
// Entry 2 reads bytes 8 to 11.
U32 u32Offset(const UCHAR* body, SINT entry) {
  const UCHAR* p = body + 4 * entry;
  return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24);
}

// The name is cut to 19 characters in a zeroed 20-byte field, so it stays terminated. RowSize
// rounds the width up to whole bytes, and BlockSize adds the advance byte. For 9x15 this gives
// RowSize 2 and BlockSize 1 + 15 * 2 = 31; for 6x9 it gives 1 and 10. Codes 0 to 255 all have
// table entries.
SINT iInitFont(FONT* font, const char* name, const UCHAR* body, SINT w, SINT h, SINT descender) {
  if (font == nullptr) return 1;
  std::memset(font->FontDescr, 0, sizeof(font->FontDescr));
  std::strncpy(reinterpret_cast<char*>(font->FontDescr), name, 19);
  font->TablePtr = body;
  font->PixWidth = w;
  font->PixHeight = h;
  font->RowSize = (w + 7) / 8;
  font->BlockSize = 1 + h * font->RowSize;
  font->FirstChar = 0;
  font->LastChar = 255;
  font->Descender = descender;
  return 0;
}

// The glyph block of a character; null when the font has none for it.
const UCHAR* pGlyph(const FONT* f, UCHAR ch) {
  // The looked-up offset counts from the start of the body, not from the glyph area.
  if (f == nullptr || f->TablePtr == nullptr || ch > f->LastChar) return nullptr;
  return f->TablePtr + u32Offset(f->TablePtr, (UCHAR)(ch - f->FirstChar));
}

// Writes the pixel in the colour given, clipped; FALSE when outside.
bool bPut(GR_CONTEXT* gc, SINT x, SINT row, GL_COLOUR colour) {
  if (!gr_InClip(gc, x, row)) return false;
  const GL_COLOUR saved = gc->colour;
  gc->colour = colour;
  gf_PutPixel(gc, x, row);
  gc->colour = saved;
  return true;
}

// Draws the glyph; place(c, r, i, j, &x, &row) gives each pixel.
template <typename Place>
ERRORCODE eGlyph(GR_CONTEXT* gc, const FONT* f, const UCHAR* block, SINT zx, SINT zy, Place place) {
  // The advance byte is capped at the font width, so a larger stored value cannot make a row read
  // beyond its RowSize bytes.
  const SINT w = std::min<SINT>(block[0], f->PixWidth);
  // A clear bit is skipped when the context is transparent; otherwise it is painted in palette
  // entry 0.
  const GL_COLOUR background = gr_PaletteColour(0);
  bool clipped = false;
  for (SINT r = 0; r < f->PixHeight; ++r) {
    const UCHAR* bits = block + 1 + r * f->RowSize;
    for (SINT c = 0; c < w; ++c) {
      const bool on = (bits[c / 8] >> (c % 8)) & 1;
      if (!on && gc->transpflag != 0) continue;
      const GL_COLOUR colour = on ? gc->colour : background;
      // Each source pixel becomes a zx by zy block of buffer pixels. The place callback maps the
      // pixel and the block offset to buffer coordinates.
      for (SINT i = 0; i < zx; ++i)
        for (SINT j = 0; j < zy; ++j) {
          SINT x, row;
          place(c, r, i, j, &x, &row);
          // Clipping does not stop the glyph: the rest is still drawn and only the result reports
          // it.
          if (!bPut(gc, x, row, colour)) clipped = true;
        }
    }
  }
  return clipped ? GR_STATUS_CLIPPED : GR_STATUS_SUCCESS;
}

// Adds one half and truncates toward zero. 3.46 gives 3 and 3.5 gives 4, but -2.7 gives -2.
SINT iRound(double v) { return (SINT)(0.5 + v); }
// The tangent of an angle given in degrees.
double dTan(double degrees) { return std::tan(degrees * 0.017453292519944003); }

}  // namespace

SINT fnt_INIT_Zavidodas06x09(FONT* font) { return iInitFont(font, "Zavidodas06x09", kChartFont06x09, 6, 9, 2); }
SINT fnt_INIT_Zavidodas06x11(FONT* font) { return iInitFont(font, "Zavidodas06x11", kChartFont06x11, 6, 11, 2); }
SINT fnt_INIT_Zavidodas09x15(FONT* font) { return iInitFont(font, "Zavidodas09x15", kChartFont09x15, 9, 15, 3); }

// Slot i of the rack gets built-in font i. A later gr_AddFont to slots 0 to 2 replaces them for
// contexts that select the font afterwards.
void gr_InstallBuiltinFonts(void) {
  fnt_INIT_Zavidodas06x09(&s_builtin[0]);
  fnt_INIT_Zavidodas06x11(&s_builtin[1]);
  fnt_INIT_Zavidodas09x15(&s_builtin[2]);
  for (U32 i = 0; i < 3; ++i) gr_AddFont(&s_builtin[i], i);
}

ERRORCODE gf_PrintFastChar(GR_CONTEXT* gc, UCHAR ch) {
  const FONT* f = gc->fntattrib.Fptr;
  const UCHAR* block = pGlyph(f, ch);
  // With no glyph, the pen stays where it is.
  if (block == nullptr) return GR_STATUS_CLIPPED;
  // Glyph row r lands at buffer row - r, because glyph rows are stored bottom first while buffer
  // rows grow downward.
  const SINT x = gc->cp.px, row = gc->cp.py;
  const ERRORCODE e = eGlyph(gc, f, block, 1, 1, [&](SINT c, SINT r, SINT, SINT, SINT* px, SINT* pr) {
    *px = x + c;
    *pr = row - r;
  });
  gc->cp.px += std::min<SINT>(block[0], f->PixWidth);
  return e;
}

// Computes the pen step for text printed along angle a (in degrees) for a cell of zx * width by zy
// * height pixels. A and B are the angles of the cell diagonal from the horizontal and from the
// vertical. Below the diagonal the step is a full cell width, above it a full cell height, and the
// other part comes from the tangent. For example, a 6x9 cell at zoom 1 and a = 30 gives A of about
// 56.3, dx = 6 and dy = round(6 * tan 30 = 3.46) = 3, with dy upward.
void gf_ComputeNewCurPosInHorMode(SINT a, SINT width, SINT height, SINT zx, SINT zy, SINT* dx, SINT* dy) {
  const double W = (double)zx * width, H = (double)zy * height;
  const double A = std::atan(H / W) * 57.29577951308, B = std::atan(W / H) * 57.29577951308;
  if (a >= 0 && a < A) {
    *dx = (SINT)W;
    *dy = iRound(W * dTan(a));
  } else if (a >= A && a < 90) {
    *dx = iRound(H / dTan(a));
    *dy = (SINT)H;
  } else if (a == 90) {
    *dx = 0;
    *dy = (SINT)H;
  } else if (a > 90 && a < 90 + B) {
    *dx = -iRound(H * dTan(a - 90));
    *dy = (SINT)H;
  } else if (a >= 90 + B && a < 180) {
    *dx = -(SINT)W;
    *dy = iRound(-W * dTan(a - 180));
  } else if (a >= 180 && a < 180 + A) {
    *dx = -(SINT)W;
    *dy = -iRound(W * dTan(a));
  } else if (a >= 180 + A && a < 270) {
    *dx = -iRound(H / dTan(a));
    *dy = -(SINT)H;
  } else if (a == 270) {
    *dx = 0;
    *dy = -(SINT)H;
  } else if (a > 270 && a < 270 + B) {
    *dx = iRound(-H * dTan(90 - a));
    *dy = -(SINT)H;
  } else {
    *dx = (SINT)W;
    *dy = -iRound(W * dTan(180 - a));
  }
}

ERRORCODE gf_PrintChar(GR_CONTEXT* gc, UCHAR ch) {
  const FONT* f = gc->fntattrib.Fptr;
  const UCHAR* block = pGlyph(f, ch);
  if (block == nullptr) return GR_STATUS_CLIPPED;
  // A zoom of 0 is treated as 1.
  const SINT zx = gc->fntattrib.zx == 0 ? 1 : gc->fntattrib.zx, zy = gc->fntattrib.zy == 0 ? 1 : gc->fntattrib.zy;
  const SINT w = std::min<SINT>(block[0], f->PixWidth);
  const SINT x = gc->cp.px, row = gc->cp.py;
  const UCHAR dir = gc->fntattrib.fntdir;
  ERRORCODE e;
  switch (dir) {
    // In direction 2, glyph columns run up the buffer and glyph rows run leftward; the pen moves
    // up by the zoomed advance.
    case 2:
      e = eGlyph(gc, f, block, zx, zy, [&](SINT c, SINT r, SINT i, SINT j, SINT* px, SINT* pr) {
        *px = x - r * zy - j;
        *pr = row - c * zx - i;
      });
      gc->cp.py -= zx * w;
      break;
    // Direction 3 is the mirror of direction 2: columns run down and rows run rightward, and the
    // pen moves down.
    case 3:
      e = eGlyph(gc, f, block, zx, zy, [&](SINT c, SINT r, SINT i, SINT j, SINT* px, SINT* pr) {
        *px = x + r * zy + j;
        *pr = row + c * zx + i;
      });
      gc->cp.py += zx * w;
      break;
    default:
      e = eGlyph(gc, f, block, zx, zy, [&](SINT c, SINT r, SINT i, SINT j, SINT* px, SINT* pr) {
        *px = x + c * zx + i;
        *pr = row - r * zy - j;
      });
      // Direction 1 keeps the upright glyph but steps one zoomed line down. Any direction other
      // than 1, 2 or 3 is drawn as direction 0.
      if (dir == 1) {
        gc->cp.py += zy * f->PixHeight;
      } else if (gc->PrintDir == 0) {
        gc->cp.px += zx * w;
      } else {
        SINT dx, dy;
        // dy is logical (upward), so it is subtracted from the buffer row.
        gf_ComputeNewCurPosInHorMode(gc->PrintDir, w, f->PixHeight, zx, zy, &dx, &dy);
        gc->cp.px += dx;
        gc->cp.py -= dy;
      }
      break;
  }
  return e;
}

ERRORCODE gr_PrintString(GR_CONTEXT* gc, const char* text) {
  const size_t n = std::strlen(text);
  // An empty text succeeds even when no font is chosen.
  if (n == 0) return GR_STATUS_SUCCESS;
  if (gc->fntattrib.Fptr == nullptr) return GR_ERROR_FONT_NUMBER;
  const auto* s = reinterpret_cast<const UCHAR*>(text);
  ERRORCODE e = GR_STATUS_SUCCESS;
  const FONTATTRIB& fa = gc->fntattrib;
  // Upright, unzoomed, left-to-right text takes the single-pixel path.
  if (fa.fntdir == 0 && fa.zx == 1 && fa.zy == 1 && gc->PrintDir == 0) {
    for (size_t i = 0; i < n; ++i)
      if ((e = gf_PrintFastChar(gc, s[i])) < 0x10000000u) break;
  } else if (fa.fntdir == 0 && gc->PrintDir >= 90 && gc->PrintDir <= 269) {
    // For upright glyphs along directions 90 to 269, the characters are printed from last to
    // first.
    for (size_t i = n; i-- > 0;)
      if ((e = gf_PrintChar(gc, s[i])) < 0x10000000u) break;
  } else {
    for (size_t i = 0; i < n; ++i)
      if ((e = gf_PrintChar(gc, s[i])) < 0x10000000u) break;
  }
  return e;
}

// Sums the advance bytes of the glyphs and multiplies by the horizontal zoom. Kind 'S' or 's' is a
// terminated string; kind 'L' or 'l' has its length in the first byte, so "\x03abc" counts three
// characters. Codes without a glyph add nothing, and any other kind returns -1.
S32 gf_GetPStrLen(const GR_CONTEXT* gc, const FONT* font, const char* text, char kind) {
  const auto* s = reinterpret_cast<const UCHAR*>(text);
  size_t n;
  if (kind == 'S' || kind == 's') {
    n = std::strlen(text);
  } else if (kind == 'L' || kind == 'l') {
    n = s[0];
    ++s;
  } else {
    return -1;
  }
  S32 sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const UCHAR* block = pGlyph(font, s[i]);
    if (block != nullptr) sum += block[0];
  }
  return sum * gc->fntattrib.zx;
}

S32 gr_GetPStrLen(const GR_CONTEXT* gc, const char* text, char kind) {
  return gf_GetPStrLen(gc, gc->fntattrib.Fptr, text, kind);
}

ERRORCODE gr_StringPixelDim(const GR_CONTEXT* gc, const char* text, PIXELDIM* size) {
  // Only unrotated, left-to-right text is measured; any other direction is refused.
  if (gc->fntattrib.fntdir != 0 || gc->PrintDir != 0) return GR_ERROR_OUT_OF_RANGE;
  const FONT* f = gc->fntattrib.Fptr;
  if (f == nullptr) return GR_ERROR_FONT_NUMBER;
  size->pw = gf_GetPStrLen(gc, f, text, 'S');
  size->ph = gc->fntattrib.zy * f->PixHeight;
  return GR_STATUS_SUCCESS;
}

// ---------------------------------------------------------------- bitmaps
namespace {

// Draws the given bitmap of the context's current entry at the pen, without moving the pen. An
// unknown entry, an empty table, or a number below 0, at or beyond count, or above 255 (it is kept
// in a byte) draws nothing and returns GR_STATUS_CLIPPED.
ERRORCODE ePrintBitmap(GR_CONTEXT* gc, SINT number, bool fast) {
  GR_BITMAPINFO info;
  if (!gr_GetBitmapInfo(gc->bmpattrib.type, &info) || info.table == nullptr || number < 0 || number >= info.count ||
      number > 255)
    return GR_STATUS_CLIPPED;
  const UCHAR* data = info.table + (size_t)number * info.bytes;
  // The index and address are recorded in the context before drawing, even if every pixel is then
  // clipped.
  gc->bmpattrib.index = (UCHAR)number;
  gc->bmpattrib.ptr = data;
  // The fast path ignores zoom and direction.
  const SINT zx = fast ? 1 : (gc->bmpattrib.zx == 0 ? 1 : gc->bmpattrib.zx);
  const SINT zy = fast ? 1 : (gc->bmpattrib.zy == 0 ? 1 : gc->bmpattrib.zy);
  const UCHAR dir = fast ? 0 : gc->bmpattrib.bmpdir;
  const SINT x = gc->cp.px, row = gc->cp.py;
  bool clipped = false;
  // The width is capped to the nibbles one row holds. With rowbytes 4, at most 8 columns are drawn
  // even if width is 10.
  const SINT width = std::min(info.width, info.rowbytes * 2);
  for (SINT r = 0; r < info.height; ++r) {
    const UCHAR* line = data + (size_t)r * info.rowbytes;
    for (SINT c = 0; c < width; ++c) {
      const UCHAR code = (c % 2 == 0) ? (line[c / 2] >> 4) : (line[c / 2] & 0x0F);
      // Transparency compares the raw nibble with transpcolour, before the palette lookup.
      if (gc->transpflag != 0 && code == gc->bmpattrib.transpcolour) continue;
      const GL_COLOUR colour = gr_PaletteColour(code);
      for (SINT i = 0; i < zx; ++i)
        for (SINT j = 0; j < zy; ++j) {
          SINT px, pr;
          // Direction 1 runs columns down the buffer and rows rightward. Direction 2 runs columns
          // leftward and rows downward. Direction 3 runs columns up and rows leftward. Any other
          // direction is drawn upright.
          switch (dir) {
            case 1: px = x + r * zy + j, pr = row + c * zx + i; break;
            case 2: px = x - c * zx - i, pr = row + r * zy + j; break;
            case 3: px = x - r * zy - j, pr = row - c * zx - i; break;
            default: px = x + c * zx + i, pr = row - r * zy - j; break;
          }
          if (!bPut(gc, px, pr, colour)) clipped = true;
        }
    }
  }
  return clipped ? GR_STATUS_CLIPPED : GR_STATUS_SUCCESS;
}

}  // namespace

ERRORCODE gf_PrintFastBitmap(GR_CONTEXT* gc, SINT number) { return ePrintBitmap(gc, number, true); }
ERRORCODE gf_PrintBitmap(GR_CONTEXT* gc, SINT number) { return ePrintBitmap(gc, number, false); }

ERRORCODE gr_PrintBitmapWithType(GR_CONTEXT* gc, SINT entry, SINT number) {
  // The entry is checked before it is stored in the byte-wide type field.
  if (entry < 0 || entry >= GR_BITMAPS) return GR_ERROR_OUT_OF_RANGE;
  gc->bmpattrib.type = (UCHAR)entry;
  gc->bmpattrib.index = 0;
  const BITMAPATTRIB& b = gc->bmpattrib;
  // Zoom 0 and zoom 1 both draw single pixels on the full path, so both take the fast path here.
  if (b.bmpdir == 0 && b.zx <= 1 && b.zy <= 1) return gf_PrintFastBitmap(gc, number);
  return gf_PrintBitmap(gc, number);
}
