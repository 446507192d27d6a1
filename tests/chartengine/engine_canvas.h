// A drawing context over a buffer of its own for the engine's tests, a
// small palette, and the golden check of the buffer.
#pragma once

#include <cstring>
#include <vector>

#include "source/chartengine/gr_context.h"
#include "tests/support/golden.h"

// Palette numbers of the tests' palette (RGB565).
enum : S32 { kBlack = 0, kWhite = 1, kRed = 2, kGreen = 3, kBlue = 4, kYellow = 5, kGrey = 6, kCyan = 7 };

inline const COLOR* TestPalette() {
  static COLOR palette[GR_PALETTE_ENTRIES] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0xFFE0, 0x8410, 0x07FF,
                                              0xF81F, 0xFD20, 0x4208, 0xC618, 0x8000, 0x0400, 0x0010, 0x8400};
  return palette;
}

struct EngineCanvas {
  std::vector<U32> words;
  GR_CONTEXT gc{};
  int width, height;

  EngineCanvas(int w, int h, COLOR background = 0x0000) : width(w), height(h) {
    words.assign((size_t)((w + 1) / 2) * h, (U32)background | ((U32)background << 16));
    gr_SetColorPalette(TestPalette());
    gr_InitGC(&gc, w, h, words.data());
    gr_SetPatternStatus(&gc, 0);
  }
  GR_CONTEXT* operator->() { return &gc; }
  GR_CONTEXT* ctx() { return &gc; }

  U16 px(int x, int row) const {
    const U32 w = words[(size_t)(x / 2) + (size_t)row * ((width + 1) / 2)];
    return (U16)((x & 1) ? (w >> 16) : (w & 0xFFFF));
  }
  // Logical (x, y), y upward.
  U16 at(int x, int y) const { return px(x, height - 1 - y); }

  std::vector<U16> Pixels() const {
    std::vector<U16> out((size_t)width * height);
    for (int r = 0; r < height; ++r)
      for (int x = 0; x < width; ++x) out[(size_t)r * width + x] = px(x, r);
    return out;
  }
  // Columns of a buffer row that are not the background.
  std::vector<int> RowColumns(int row, COLOR background = 0) const {
    std::vector<int> out;
    for (int x = 0; x < width; ++x)
      if (px(x, row) != background) out.push_back(x);
    return out;
  }
  int Count(COLOR background = 0) const {
    int n = 0;
    for (int r = 0; r < height; ++r)
      for (int x = 0; x < width; ++x) n += px(x, r) != background;
    return n;
  }
  void ExpectGolden(const char* name) const {
    const std::vector<U16> p = Pixels();
    ExpectMatchesGolden(p.data(), width, height, width, name);
  }
};

// Sets a palette colour, failing the test when refused.
inline void Colour(GR_CONTEXT* gc, S32 n) { ASSERT_EQ(GR_STATUS_SUCCESS, gr_SetColor(gc, n)); }
