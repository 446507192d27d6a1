// The engine's bitmap fonts, text and 4-bit bitmaps.
//
// Font body: 256 little-endian 32-bit offsets (entry (code - FirstChar) mod
// 256, read byte by byte), 0xFFFFFFFF at 1024, glyph blocks from 1028 (the
// first blank): one advance byte, then PixHeight rows of RowSize bytes,
// bottom row first, bit c mod 8 of byte c / 8 the column c. The pen is the
// glyph cell's bottom-left pixel.
//
// Bitmaps: rows of bytes, bottom row first, pixel c the high nibble of byte
// c / 2 for even c, the low nibble for odd c; a nibble n is drawn in chart
// palette entry n.
#pragma once

#include "source/chartengine/gr_context.h"

struct FONT {
  UCHAR FontDescr[20];
  const UCHAR* TablePtr;
  SINT PixWidth;
  SINT PixHeight;
  SINT BlockSize;
  SINT RowSize;
  UCHAR FirstChar;
  UCHAR LastChar;
  SINT Descender;
};

// The three built-in fonts (rack numbers 0, 1 and 2). 1 for a null
// descriptor, else 0.
SINT fnt_INIT_Zavidodas06x09(FONT* font);
SINT fnt_INIT_Zavidodas06x11(FONT* font);
SINT fnt_INIT_Zavidodas09x15(FONT* font);
// Fills the three descriptors (static) and puts them into rack slots 0-2.
void gr_InstallBuiltinFonts(void);

ERRORCODE gr_PrintString(GR_CONTEXT* gc, const char* text);
ERRORCODE gf_PrintFastChar(GR_CONTEXT* gc, UCHAR ch);
ERRORCODE gf_PrintChar(GR_CONTEXT* gc, UCHAR ch);
void gf_ComputeNewCurPosInHorMode(SINT angle, SINT width, SINT height, SINT zx, SINT zy, SINT* dx, SINT* dy);
S32 gr_GetPStrLen(const GR_CONTEXT* gc, const char* text, char kind);
S32 gf_GetPStrLen(const GR_CONTEXT* gc, const FONT* font, const char* text, char kind);
ERRORCODE gr_StringPixelDim(const GR_CONTEXT* gc, const char* text, PIXELDIM* size);

ERRORCODE gr_PrintBitmapWithType(GR_CONTEXT* gc, SINT entry, SINT number);
ERRORCODE gf_PrintFastBitmap(GR_CONTEXT* gc, SINT number);
ERRORCODE gf_PrintBitmap(GR_CONTEXT* gc, SINT number);
