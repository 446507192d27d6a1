// Reads what a bitmap font wrote on a screen shot: every run of columns
// holding the ink colour is one character, matched exactly against the
// glyphs of the fonts the screen may use. Characters that match no glyph
// read as '?'. For the readout boxes, whose values change with the boat
// and cannot be compared as a fixed picture.
#pragma once

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "source/common/g_types.h"

namespace screendigits {

struct Pattern {
  int w = 0, h = 0;
  std::vector<char> ink;  // w x h, rows from the top
  bool operator==(const Pattern&) const = default;
};

// The part of a w x h grid holding ink, cut to its bounding box.
template <typename INK>
Pattern Trimmed(int w, int h, INK bInk) {
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (bInk(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  Pattern p;
  if (right < 0) return p;
  p.w = right - left + 1;
  p.h = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) p.ink.push_back(bInk(x, y) ? 1 : 0);
  return p;
}

inline Pattern Glyph(const FONT_DEF* font, char c) {
  const CHAR_DESC* g = font->pCharTable != nullptr ? font->pCharTable[(U8)c] : nullptr;
  if (g == nullptr || g->pBuffer == nullptr) return {};
  const int bytesPerRow = ((int)g->u32Width + 7) / 8;
  return Trimmed((int)g->u32Width, (int)font->u32Height, [&](int x, int y) {
    return (g->pBuffer[y * bytesPerRow + x / 8] & (0x80 >> (x & 7))) != 0;
  });
}

// The characters of `chars` in the fonts, read left to right from the w x h
// area at (x0, y0) of an 800 x 600 shot (rows from the top). Glyphs may
// touch: at each column holding ink the largest glyph whose ink box,
// placed there, equals the shot pixel for pixel is taken.
inline std::string Read(const std::vector<U16>& px, int x0, int y0, int w, int h, U16 ink,
                        std::initializer_list<const FONT_DEF*> fonts, const char* chars = "0123456789.-") {
  constexpr int WIDTH = 800, HEIGHT = 600;
  if (px.size() != (size_t)WIDTH * HEIGHT || x0 < 0 || y0 < 0 || x0 + w > WIDTH || y0 + h > HEIGHT) return "";
  auto bInk = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < WIDTH && y < HEIGHT && px[(size_t)y * WIDTH + x] == ink;
  };
  struct GLYPH {
    char c;
    Pattern p;
    int top;  // the first ink row of the first column
  };
  std::vector<GLYPH> glyphs;
  for (const FONT_DEF* f : fonts)
    for (const char* c = chars; *c != '\0'; ++c) {
      GLYPH g{*c, Glyph(f, *c), 0};
      if (g.p.w == 0) continue;
      while (!g.p.ink[(size_t)g.top * g.p.w]) ++g.top;
      glyphs.push_back(g);
    }
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const GLYPH& a, const GLYPH& b) { return a.p.w * a.p.h > b.p.w * b.p.h; });
  auto firstInk = [&](int x) {
    for (int y = y0; y < y0 + h; ++y)
      if (bInk(x, y)) return y;
    return -1;
  };
  auto bPlaced = [&](const GLYPH& g, int x, int top) {
    for (int y = 0; y < g.p.h; ++y)
      for (int cx = 0; cx < g.p.w; ++cx)
        if (bInk(x + cx, top + y) != (g.p.ink[(size_t)y * g.p.w + cx] != 0)) return false;
    return true;
  };
  std::string out;
  for (int x = x0; x < x0 + w;) {
    const int top = firstInk(x);
    if (top < 0) {
      ++x;
      continue;
    }
    const GLYPH* found = nullptr;
    for (const GLYPH& g : glyphs) {
      if (bPlaced(g, x, top - g.top)) {
        found = &g;
        break;
      }
    }
    if (found != nullptr) {
      out += found->c;
      x += found->p.w;
      continue;
    }
    out += '?';
    while (x < x0 + w && firstInk(x) >= 0) ++x;
  }
  return out;
}

// The number in the w x h area at (x0, y0) written in ink in one of the
// fonts; NAN when it shows none. The text read, units and labels as '?',
// goes to *pText.
inline double Number(const std::vector<U16>& px, int x0, int y0, int w, int h, U16 ink,
                     std::initializer_list<const FONT_DEF*> fonts, std::string* pText) {
  *pText = Read(px, x0, y0, w, h, ink, fonts);
  const size_t begin = pText->find_first_of("0123456789-.");
  if (begin == std::string::npos) return NAN;
  const std::string number = pText->substr(begin, pText->find_first_not_of("0123456789.-", begin) - begin);
  if (number.find_first_of("0123456789") == std::string::npos) return NAN;
  return atof(number.c_str());
}

}  // namespace screendigits
