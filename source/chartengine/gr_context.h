// The chart engine's drawing context and drawing state: one GR_CONTEXT
// describes a 16-bit pixel buffer (two pixels a 32-bit word, even x in the
// low half, rows of (width + 1) / 2 words) and carries the raster operation,
// colour, pen, clip rectangle, brush, line and fill pattern, font, bitmap and
// text direction. Callers give logical coordinates (y upward from the bottom
// row); the context keeps buffer rows (row = ph - 1 - y).
//
// The registries (font rack, patterns, bitmaps) and the palette pointer are
// process-wide. They are filled at start-up and an entry may be replaced
// later (a task adds its own entries when it starts) while other tasks draw:
// every entry is an atomic record guarded by the registry's mutex for
// writers; readers take a copy of the whole entry under the same mutex, so a
// drawing sees either the old or the new entry, never half of each. The
// palette pointer is an atomic and its colours are read entry by entry
// through G_COLOR_Load, since the palettes change while views draw.
#pragma once

#include "source/common/g_types.h"
#include "source/base/types.h"
#include "source/graphics/gr_polyfill.h"
#include "source/navcalc/u_nav.h"

typedef U32 ERRORCODE;
typedef U32 GL_COLOUR;
typedef U8 UCHAR;
typedef double DOUBLE;
typedef S32 SLONG;

// Status words beyond those of the filler.
constexpr ERRORCODE GR_STATUS_CLIPPED = 0x10000401u;      // something lay outside the clip rectangle
constexpr ERRORCODE GR_STATUS_XOR_WITH_BRUSH = 0x10000404u;
constexpr ERRORCODE GR_STATUS_BRUSH_WITH_XOR = 0x10000405u;
constexpr ERRORCODE GR_ERROR_FONT_NUMBER = 1028u;
constexpr ERRORCODE GR_ERROR_PIXEL_SIZE = 1049u;
constexpr ERRORCODE GR_ERROR_OUT_OF_RANGE = 1053u;  // direction, kind or number beyond its table

// Raster operations.
constexpr UCHAR GR_MODE_COPY = 0;
constexpr UCHAR GR_MODE_AND = 8;
constexpr UCHAR GR_MODE_OR = 16;
constexpr UCHAR GR_MODE_XOR = 24;

enum GCSTATUS : S32 { GC_VIRTUAL = 0, GC_PHYSICAL = 1 };
enum DRAWING_TOOL : S32 { STD_PEN = 0, BRUSH = 1 };

constexpr SINT GR_FONTS = 70;
constexpr SINT GR_PATTERNS = 50;
constexpr SINT GR_BITMAPS = 100;
// The chart palette: 48 colours from entry 148 of the colour table.
constexpr SINT GR_PALETTE_ENTRIES = 48;
constexpr SINT GR_PALETTE_FIRST = 148;

struct PIXELPOS {
  SINT px;
  SINT py;
};

struct FONT;

struct FONTATTRIB {
  SINT Ftyp;
  const FONT* Fptr;
  UCHAR fntdir;
  UCHAR zx;
  UCHAR zy;
  UCHAR dimension;
  SINT dotflag;
};

struct BITMAPATTRIB {
  UCHAR type;
  UCHAR index;
  const UCHAR* ptr;
  UCHAR bmpdir;
  UCHAR zx;
  UCHAR zy;
  GL_COLOUR transpcolour;
};

struct PATTERNATTRIB {
  U32 status;
  UCHAR type;
  UCHAR index;
  const UCHAR* ptr;
  UCHAR curbyte;
  UCHAR curbit;
  UCHAR zx;
  UCHAR zy;
  UCHAR zycounter;
  UCHAR zxcounter;
  // Copies of the entry's sizes, taken with ptr when the pattern is chosen.
  SINT bytes;
  SINT width;
  SINT height;
};

struct GR_CONTEXT {
  VSCREENPTR vsptr;
  SINT npix;
  UINT32 nbytes;
  PIXELPOS cp;
  UCHAR mode;
  GL_COLOUR colour;
  PIXELDIM pixdim;
  SCREENDIM scrdim;
  PIXELPOS cliporig;
  PIXELPOS cliplim;
  FONTATTRIB fntattrib;
  BITMAPATTRIB bmpattrib;
  PATTERNATTRIB ptrnattrib;
  GCSTATUS status;
  SINT transpflag;
  SINT PixelSize;
  DRAWING_TOOL DrTool;
  SINT PrintDir;
};
typedef GR_CONTEXT* GRCONTEXTPTR;

// One pattern entry: count patterns of the same size from table on.
struct GR_PATTERNINFO {
  const UCHAR* table;
  SINT width;
  SINT height;
  SINT bytes;  // per pattern
};

// One bitmap entry: count bitmaps from table on.
struct GR_BITMAPINFO {
  const UCHAR* table;
  SINT width;
  SINT height;
  SINT bytes;     // per bitmap
  SINT rowbytes;  // bytes / height
  SINT count;
};

// ---------------------------------------------------------------- context
ERRORCODE gr_InitGC(GR_CONTEXT* gc, SINT width, SINT height, VSCREENPTR buffer);
ERRORCODE gr_SetVideoGraphMode(GR_CONTEXT* gc);
ERRORCODE gr_ResetVideoGraphMode(GR_CONTEXT* gc);
ERRORCODE gr_SetGMode(GR_CONTEXT* gc, UCHAR mode);
ERRORCODE gr_SetDrawingTool(GR_CONTEXT* gc, DRAWING_TOOL tool);
ERRORCODE gr_SetPixelSize(GR_CONTEXT* gc, SINT size);
// A palette number (0 to 47) or, with bit 31 set, a direct RGB565 colour in
// the low 16 bits. A palette number beyond the chart palette is refused
// (GR_ERROR_OUT_OF_RANGE, colour unchanged).
ERRORCODE gr_SetColor(GR_CONTEXT* gc, S32 colour);
GL_COLOUR gr_GetColor(const GR_CONTEXT* gc);
// The chart palette shared by every context; entries read through
// G_COLOR_Load. null: no palette (palette numbers are refused).
ERRORCODE gr_SetColorPalette(const COLOR* palette);
ERRORCODE gr_SetPaletteEntry(void);
const COLOR* gr_GetColorPalette(void);
// Palette entry n (0 when there is no palette or n is beyond it).
COLOR gr_PaletteColour(SINT n);
ERRORCODE gr_SetTranspAttr(GR_CONTEXT* gc, SINT flag, GL_COLOUR colourCode);
ERRORCODE gr_SetClipArea(GR_CONTEXT* gc, SINT x, SINT y, SINT width, SINT height);
ERRORCODE gr_SetAbsPenPos(GR_CONTEXT* gc, SINT x, SINT y);
ERRORCODE gr_SetRelPenPos(GR_CONTEXT* gc, SINT dx, SINT dy);
ERRORCODE gr_GetLogicPosition(const GR_CONTEXT* gc, PIXELPOS* out);
ERRORCODE gr_SetPrintingDirection(GR_CONTEXT* gc, U32 angle);

// ---------------------------------------------------------------- fonts
ERRORCODE gr_AddFont(const FONT* font, U32 number);
ERRORCODE gr_SetFontType(GR_CONTEXT* gc, U32 number);
ERRORCODE gr_SetFontZoom(GR_CONTEXT* gc, UCHAR zx, UCHAR zy);
ERRORCODE gr_SetFontDirection(GR_CONTEXT* gc, UCHAR direction);
// The rack's font (null when empty or beyond the rack).
const FONT* gr_GetFont(SINT number);
// 0 for an empty rack slot or a number beyond the rack.
SINT gr_GetFontWidth(SINT number);
SINT gr_GetFontHeight(SINT number);
SINT gr_GetFontDescender(SINT number);

// ---------------------------------------------------------------- patterns
// A type beyond the registry is refused (GR_ERROR_OUT_OF_RANGE).
ERRORCODE gr_InitPattern(const UCHAR* table, SINT type, SINT width, SINT height, SINT bytes);
// A copy of the entry; FALSE (and an empty entry) beyond the registry.
BOOLEAN gr_GetPatternInfo(SINT type, GR_PATTERNINFO* out);
ERRORCODE gr_SetPatternType(GR_CONTEXT* gc, SINT type);
ERRORCODE gr_SetPatternIndex(GR_CONTEXT* gc, SINT index);
ERRORCODE gr_SetPatternStatus(GR_CONTEXT* gc, U32 on);
ERRORCODE gr_SetPatternZoom(GR_CONTEXT* gc, UCHAR zx, UCHAR zy);
ERRORCODE gr_ResetPattern(GR_CONTEXT* gc);

// ---------------------------------------------------------------- bitmaps
// count: the number of bitmaps of the table; numbers at or beyond it print
// nothing. An entry beyond the registry is refused.
ERRORCODE gr_InitBitmap(GR_CONTEXT* gc, const UCHAR* table, SINT entry, SINT width, SINT height, SINT bytes,
                        SINT count);
BOOLEAN gr_GetBitmapInfo(SINT entry, GR_BITMAPINFO* out);
ERRORCODE gr_SetBitmapZoom(GR_CONTEXT* gc, UCHAR zx, UCHAR zy);
ERRORCODE gr_SetBitmapDirection(GR_CONTEXT* gc, UCHAR direction);

// ---------------------------------------------------------------- rotation
ERRORCODE gr_SetRotationAngle(GP_ROTCONTEXT* rc, DOUBLE degrees);
ERRORCODE gr_StepRotationAngle(GP_ROTCONTEXT* rc, DOUBLE step);
ERRORCODE gr_ResetRotationContext(GP_ROTCONTEXT* rc);
ERRORCODE gr_SetCenterOfRotation(GP_ROTCONTEXT* rc, SINT x, SINT y);
ERRORCODE gr_SetRotationAreaSource(GP_ROTCONTEXT* rc, GR_CONTEXT* gc);
ERRORCODE gr_SetRotationAreaDim(GP_ROTCONTEXT* rc, SINT width, SINT height);
ERRORCODE gr_SetRotationAreaSrcOrg(GP_ROTCONTEXT* rc, SINT x, SINT y);
ERRORCODE gr_SetRotationAreaDestOrg(GP_ROTCONTEXT* rc, SINT x, SINT y);
ERRORCODE gr_RotatePoint(const GP_ROTCONTEXT* rc, SINT x, SINT y, SINT* outX, SINT* outY);
ERRORCODE gr_PutStraightPoint(const GP_ROTCONTEXT* rc, SINT x, SINT y, SINT* outX, SINT* outY);
// The rotation rounding: v / 1024, half away from zero.
SINT gr_RoundRotation(S64 v);

// ---------------------------------------------------------------- pixels
inline bool gr_InClip(const GR_CONTEXT* gc, SINT x, SINT row) {
  return x >= gc->cliporig.px && x <= gc->cliplim.px && row >= gc->cliporig.py && row <= gc->cliplim.py;
}
// One pixel by the raster operation (the other half of the word untouched).
inline void gf_SetBit(U32* word, SINT shift, GL_COLOUR colour, UCHAR mode) {
  const U32 mask = 0xFFFFu << shift;
  const U32 c = ((colour & 0xFFFFu) << shift);
  switch (mode) {
    case GR_MODE_COPY: *word = (*word & ~mask) | c; break;
    case GR_MODE_AND: *word &= c | ~mask; break;
    case GR_MODE_OR: *word |= c; break;
    case GR_MODE_XOR: *word ^= c; break;
    default: break;
  }
}
// The pixels of one buffer word chosen by mask (0xFFFF for the left one,
// 0xFFFF0000 for the right one) through the raster operation, each as
// gf_SetBit writes it; c2 is the colour in both halves.
inline void gf_SetMasked(U32* word, U32 mask, U32 c2, UCHAR mode) {
  switch (mode) {
    case GR_MODE_COPY: *word = (*word & ~mask) | (c2 & mask); break;
    case GR_MODE_AND: *word &= c2 | ~mask; break;
    case GR_MODE_OR: *word |= c2 & mask; break;
    case GR_MODE_XOR: *word ^= c2 & mask; break;
    default: break;
  }
}
inline void gf_PutPixel(GR_CONTEXT* gc, SINT x, SINT row) {
  gf_SetBit(gc->vsptr + (x >> 1) + row * gc->scrdim.rowsize, (x & 1) ? 16 : 0, gc->colour, gc->mode);
}
inline U16 gf_GetPixel(const GR_CONTEXT* gc, SINT x, SINT row) {
  const U32 w = gc->vsptr[(x >> 1) + row * gc->scrdim.rowsize];
  return (U16)((x & 1) ? (w >> 16) : (w & 0xFFFF));
}
