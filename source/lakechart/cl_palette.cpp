/*
 * Keeps 256-entry palettes, maps source indices into a growing image palette, and rewrites a
 * tile's palette of codes into display colours. ConvertQuorvaneColors checks each entry in a fixed
 * order: the overlay flag, the two marker classes, depth codes decoded by ClDepthCode and looked
 * up in SymDep, and last the plain colours that become the key colour while an overlay is drawn.
 * Depth entries go through DepthColor and ColorOfDepth, which read the render settings and the
 * overlay state set by the setters at the end. GetLeastUsedPaletteEntry picks two spare indices
 * for a tile.
 */
#include "source/lakechart/cl_palette.h"

#include <cstring>

#include "source/lakechart/cl_bitmap.h"
#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_tiles.h"

// DepthFactor 4 is the factor at which ColorOfDepth uses a depth unscaled.
S32 DepthOffset, DepthFactor = 4, ShowHazardAreas, HazardDepth;
const void* g_bRenderingOverlay;
int g_eLayerType;

// Same compares all four bytes, so an input class matches only when its reserved byte also
// matches.
const U8 StandardResColorIn[4] = {240, 240, 0, 0};
const U8 ProvastoColorIn[4] = {251, 128, 0, 0};
const U8 HighlightDepthColor[4] = {0, 243, 8, 0};
const U8 ContourLineColor[4] = {0, 0, 0, 0};
const U8 KeyColor[4] = {255, 0, 255, 0};
const U8 WaterColor[4] = {255, 180, 180, 0};

// ---------------------------------------------------------------- palettes
void PaletteClear(ClPalette* p) { std::memset(p, 0, sizeof *p); }

void PaletteCopy(ClPalette* d, const ClPalette* s) { std::memcpy(d, s, sizeof *d); }

// Returns the first entry with the same red, green and blue, so a colour is never stored twice;
// otherwise it appends. It fails only when all 256 entries are taken. Example: 0xFF8040 gives red
// 0x40, green 0x80, blue 0xFF.
bool PaletteColorAdd(ClPalette* p, U32 colour, int* index) {
  const U8 r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  for (int i = 0; i < p->nColorCount; i++) {
    const ClColor& c = p->colors[i];
    if (c.ucRed == r && c.ucGreen == g && c.ucBlue == b) {
      *index = i;
      return true;
    }
  }
  if (p->nColorCount >= 256) return false;
  p->colors[p->nColorCount] = ClColor{r, g, b};
  *index = p->nColorCount++;
  return true;
}

// Quad entries are blue, green, red, reserved. n is clamped to 0..256 and becomes the palette's
// count, dropping any older entries past it.
void PaletteCopyFromRgbQuad(ClPalette* p, const U8 (*e)[4], int n) {
  if (n > 256) n = 256;
  if (n < 0) n = 0;
  for (int i = 0; i < n; i++) p->colors[i] = ClColor{e[i][2], e[i][1], e[i][0]};
  p->nColorCount = n;
}

// At most the palette's count is written; entries of e past it stay as they were.
void PaletteCopyToRgbQuad(U8 (*e)[4], int n, const ClPalette* p) {
  if (n > p->nColorCount) n = p->nColorCount;
  for (int i = 0; i < n; i++) {
    e[i][0] = p->colors[i].ucBlue;
    e[i][1] = p->colors[i].ucGreen;
    e[i][2] = p->colors[i].ucRed;
    e[i][3] = 0;
  }
}

// Only the known bits are cleared; index values count only once their bit is set.
void PaletteMapInit(ClPaletteMap* map) { std::memset(map->known, 0, sizeof map->known); }

// Caches the destination index of each source index (its low 8 bits) in bit source&7 of byte
// source>>3; source 13 is byte 1, bit 5. After the first call, a source index reuses its cached
// index even if the colour differs. On a full palette it returns false and caches nothing.
bool PaletteColorIndexGet(BmImage* image, ClPaletteMap* map, U32 colour, int source, U8* pixel) {
  source &= 0xFF;
  if (map->known[source >> 3] & (1 << (source & 7))) {
    *pixel = map->index[source];
    return true;
  }
  int index;
  if (!PaletteColorAdd(&image->palette, colour, &index)) return false;
  map->index[source] = (U8)index;
  map->known[source >> 3] |= (U8)(1 << (source & 7));
  *pixel = (U8)index;
  return true;
}

// ---------------------------------------------------------------- depths
namespace {

void Set(U8 out[4], const U8 c[4]) { std::memcpy(out, c, 4); }

bool Same(const U8 a[4], const U8 b[4]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3]; }

// The colour's low byte, which ColorOfDepth always sets to 255, lands in out[0], the blue slot.
void Shade(S32 depth, U8 out[4]) {
  U32 c = ColorOfDepth(depth);
  out[0] = c & 0xFF;
  out[1] = (c >> 8) & 0xFF;
  out[2] = (c >> 16) & 0xFF;
  out[3] = 0;
}

bool OverlayKeyed() { return g_bRenderingOverlay != nullptr && g_eLayerType == 2; }

}  // namespace

// An entry is a depth code when its first byte is 254 or 255 and the other two are not both 255.
// Example: {255, 128, 5} gives 256*128 + 5 - 32768 = 5, kept only within minsym..maxsym.
int ClDepthCode(const U8 e[4]) {
  if (e[0] < 254 || (e[1] == 255 && e[2] == 255)) return -1;
  const int code = 256 * e[1] + e[2] - 32768;
  return code >= minsym && code <= maxsym ? code : -1;
}

// f of 3 or less multiplies the depth by 5-f, 4 keeps it, higher divides by f-3. The result is
// truncated to even and capped at 127. Example: f 4, depth 37 gives 36 and v 183, so blue 255 with
// green and red 183.
U32 ColorOfDepth(S32 d) {
  S32 f = DepthFactor;
  S64 s;
  if (f <= 3) {
    s = (S64)d * (5 - f);
  } else if (f == 4) {
    s = d;
  } else {
    s = d / (f - 3);
  }
  S64 e = s / 2 * 2;
  if (e >= 128) e = 127;
  const U8 v = (U8)((255 - 2 * e) & 0xFF);
  return 255u | (U32)v << 8 | (U32)v << 16;
}

// The separate exact-match case is needed because with range 0 the overlap test needs lo <
// highlight < hi and can never hold for lo == hi == highlight. Example: lo 10, hi 14, highlight
// 12, range 1 overlaps. Both highlight results return before the key-colour override; the shaded
// and water colours do not.
void DepthColor(S32 lo, S32 hi, S32 highlight, S32 range, S32 on, U8 out[4]) {
  // The sum is taken in 64 bits so two large depths cannot overflow.
  const S32 mean = (S32)(((S64)lo + hi) / 2);
  if (on && highlight == 0) {
    Shade(mean, out);
  } else if (on && range == 0 && lo == highlight && hi == highlight) {
    Set(out, HighlightDepthColor);
    return;
  } else if (!on && (range == 0 || highlight == 0)) {
    Set(out, WaterColor);
  } else if ((S64)lo < (S64)highlight + range && (S64)hi > (S64)highlight - range) {
    Set(out, HighlightDepthColor);
    return;
  } else if (on) {
    Shade(mean, out);
  } else {
    Set(out, WaterColor);
  }
  if (OverlayKeyed()) Set(out, KeyColor);
}

// Rewrites the entries in place; layer type 3 is left untouched.
bool ConvertQuorvaneColors(int count, U8 (*pal)[4]) {
  if (g_eLayerType == 3) return true;
  if (count > 256) count = 256;
  const bool overlay = g_bRenderingOverlay != nullptr;
  for (int i = 0; i < count; i++) {
    U8* e = pal[i];
    // Checked first, so an entry flagged 1 in its reserved byte is never read as a depth code.
    if (overlay && e[3] == 1) {
      Set(e, KeyColor);
      continue;
    }
    if (Same(e, StandardResColorIn)) {
      Set(e, StandardResColor);
      continue;
    }
    if (Same(e, ProvastoColorIn)) {
      Set(e, OverlayKeyed() ? KeyColor : ProvastoColor);
      continue;
    }
    const int code = ClDepthCode(e);
    if (code >= 0) {
      const S32 first = SymDep[code - minsym][0], second = SymDep[code - minsym][1];
      // A non-zero second value makes the code a band from first to second; zero makes it a single
      // level.
      if (second != 0) {
        const S32 lo = first + DepthOffset, hi = second + DepthOffset;
        if (lo < 0 || hi < 0) {
          Set(e, OverlayKeyed() ? KeyColor : DepthOffsetColor);
        } else if (ShowHazardAreas && (lo < HazardDepth || hi < HazardDepth)) {
          Set(e, HazardDepthColor);
        } else {
          DepthColor(lo, hi, HighlightDepth, HighlightDepthRange, ShowDepthColors, e);
        }
      } else {
        const S32 l = first + DepthOffset;
        if (ShowContourLines) {
          if (l == HighlightDepth && HighlightDepthRange == 0) {
            Set(e, HighlightDepthColor);
          } else if (l < 0) {
            Set(e, DepthOffsetColor);
          } else if (ShowContourLines > 1 && l % (ShowContourLines - 1) != 0) {
            DepthColor(l, l, HighlightDepth, HighlightDepthRange, ShowDepthColors, e);
          } else {
            Set(e, ContourLineColor);
          }
        } else if (l < 0) {
          Set(e, OverlayKeyed() ? KeyColor : DepthOffsetColor);
        } else if (ShowHazardAreas && l < HazardDepth) {
          Set(e, HazardDepthColor);
        } else {
          DepthColor(l, l, HighlightDepth, HighlightDepthRange, ShowDepthColors, e);
        }
      }
      continue;
    }
    // In an overlay on layer types 1 and 2, white entries and entries whose first byte is below
    // 254 become the key colour. The one exception is {82, 124, 255}.
    if ((g_eLayerType == 1 || g_eLayerType == 2) && overlay) {
      const bool white = e[0] >= 254 && e[1] == 255 && e[2] == 255;
      const bool plain = e[0] < 254 && !(e[0] == 82 && e[1] == 124 && e[2] == 255);
      if (white || plain) Set(e, KeyColor);
    }
  }
  return true;
}

// When index 255 is unused and the highest used index is below 254, the two indices just after it
// become spares. Example: highest 99 gives spares 100 and 101 and count 102. Otherwise the two
// least-used indices are taken, ties going to the lower index, and the count is 256.
void GetLeastUsedPaletteEntry(ImageTile* tile) {
  U32 counts[256] = {};
  const S64 n = (S64)tile->width * tile->height;
  for (S64 i = 0; i < n; i++) counts[tile->pixels[i]]++;
  int highest = -1;
  for (int i = 0; i < 256; i++)
    if (counts[i] != 0) highest = i;
  if (counts[255] == 0 && highest >= 0 && highest < 254) {
    tile->spare1 = highest + 1;
    tile->spare2 = highest + 2;
    tile->paletteCount = highest + 3;
    return;
  }
  int least = 0;
  for (int i = 1; i < 256; i++)
    if (counts[i] < counts[least]) least = i;
  int second = least == 0 ? 1 : 0;
  for (int i = 0; i < 256; i++)
    if (i != least && counts[i] < counts[second]) second = i;
  tile->spare1 = least;
  tile->spare2 = second;
  tile->paletteCount = 256;
}

int GetPaletteIndexForColor(U32 colour, const ImageTile* tile) {
  for (int i = 0; i < tile->paletteCount && i < 256; i++) {
    const U8* e = tile->palette[i];
    // Colours are red in their low byte, and e[2] is the red slot of a blue-green-red entry; the
    // first match below paletteCount wins.
    if ((U32)(e[2] | e[1] << 8 | e[0] << 16) == (colour & 0xFFFFFF)) return i;
  }
  return -1;
}

void SetOverlayInProgressLimnora(const void* overlay) { g_bRenderingOverlay = overlay; }

void ClSetLayerType(int layerType) { g_eLayerType = layerType; }

CL_BOOL IsDepthoraMetric(void) { return isMetricEncoded != 0; }
