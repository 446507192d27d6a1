// Bitmap fonts of the lake charts: the card's list "fonts.txt" names one
// font file per height ("%ld ,%s" lines), each file a table of glyph
// headers {code, offset, width, height} and one byte per pixel glyph images
// (bottom row first, 0 ink). One height is loaded at a time; texts are
// measured, centred and drawn into the 8-bit chart image, turned by any
// angle, with a one-pixel halo.
#pragma once

#include "source/base/types.h"
#include "source/lakechart/cl_bitmap.h"
#include "source/lakechart/cl_chart.h"

constexpr int CL_FONT_NAME = 128;
constexpr int CL_GLYPH_SLOTS = 98;  // slot 1: the default glyph; 2..97: characters 32..127

struct ClFontEntry {
  S32 height;
  char file[CL_FONT_NAME];
};

struct ClGlyph {
  S32 code;  // 0: an empty slot
  S32 offset, width, height;
};

struct TextImages {
  ClFontEntry* fonts;
  S32 fontCount;
  U8 currentHeight;
  U8* glyphData;
  S32 glyphBytes;
  ClGlyph glyphs[CL_GLYPH_SLOTS];
};

// The most font entries a list may hold.
constexpr S32 CL_MAX_FONTS = 64;

// Reads the card folder's "fonts.txt" and loads the font of the height.
ClError TextImagesInit(TextImages* images, const char* cardFolder, S32 height);
ClError TextChangeFontSize(TextImages* images, const char* cardFolder, S32 height);
CL_BOOL TextImagesAreValid(const TextImages* images);
void TextImagesDestroy(TextImages* images);
// Draws text (length characters, newlines between lines) centred on (or,
// not centred, starting at) x, y (y from the top of the bitmap), turned by
// angle whole degrees counter-clockwise; colours red + 256 green + 65536
// blue, halo 0 for none.
void TextRender(TextImages* images, BmImage* bitmap, const char* text, int length, bool centred, S32 x, S32 y,
                S32 angle, S32 height, U32 colour, U32 halo);
void DrawText(const TextImages* images, S32 originX, S32 originRow, BmImage* bitmap, S32 startX, S32 startRow,
              S32 angle, const char* text, int length, U8 index);
