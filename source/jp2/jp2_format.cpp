// Output line formatting.
#include "source/jp2/jp2_format.h"

#include <math.h>
#include <string.h>

#include "source/jp2/jp2_bandbuf.h"
#include "source/jp2/jp2_scale.h"
#include "source/jp2/jp2_structure.h"

namespace {

// A signed component's precision byte holds 256 less its depth.
bool Signed(U8 p) { return p > 128; }
U32 Depth(U8 p) { return Signed(p) ? 256u - p : p; }

// The working line of slot i, as 32-bit integers or floats.
S32* Work(JP2_Decomp* d, U32 i) { return d->work[i]; }

// Copies a line of the component's path into a working line, widened.
void Widen(const void* line, S32* out, U32 n, int reversible, int wide) {
  if (line == nullptr) {
    memset(out, 0, (size_t)n * 4);
  } else if (!wide) {
    const S16* s = (const S16*)line;
    for (U32 x = 0; x < n; x++) out[x] = s[x];
  } else {
    (void)reversible;
    memcpy(out, line, (size_t)n * 4);  // integers or floats alike
  }
}

// The inverse colour transform of three widened lines, in place.
void InverseTransform(S32* a, S32* b, S32* c, U32 n, int reversible, int wide) {
  if (reversible) {
    for (U32 x = 0; x < n; x++) {
      const S64 g = (S64)a[x] - (((S64)b[x] + c[x]) >> 2);
      a[x] = (S32)(c[x] + g), c[x] = (S32)(b[x] + g), b[x] = (S32)g;
    }
  } else if (!wide) {
    // 16.16 fixed point, kept to 16 bits.
    for (U32 x = 0; x < n; x++) {
      const S64 y = a[x], cb = b[x], cr = c[x];
      a[x] = (S16)(S32)(y + ((cr * 91881 + 32768) >> 16));
      b[x] = (S16)(S32)(y + ((cb * -22553 + cr * -46802 + 32768) >> 16));
      c[x] = (S16)(S32)(y + ((cb * 116130 + 32768) >> 16));
    }
  } else {
    for (U32 x = 0; x < n; x++) {
      float y, cb, cr;
      memcpy(&y, &a[x], 4), memcpy(&cb, &b[x], 4), memcpy(&cr, &c[x], 4);
      const float r = (float)(y + 1.402 * cr), g = (float)(y - 0.34413 * cb - 0.71414 * cr);
      const float bl = (float)(y + 1.772 * cb);
      memcpy(&a[x], &r, 4), memcpy(&b[x], &g, 4), memcpy(&c[x], &bl, 4);
    }
  }
}

// Stage 2: the line's values (clipped) reduced, enlarged or as they are,
// packed and written at their place.
int Output(JP2_Decomp* d, U32 t, U32 c, S32* values, U32 n) {
  JP2_Image* im = d->image;
  JP2_Component& k = im->tiles[t].comps[c];
  JP2_Scale& s = d->scale;
  const U8 p = im->precision[c];
  const int msbFirst = d->byteOrder != 0;
  const U32 f = s.reduceInForce, e = s.noScaling || s.reduce > 1 ? 1 : s.enlarge;
  const U32 line = k.linesFormatted++;
  if (e > 1) {
    // The first line is only kept; each later one makes e lines between
    // it and the one before; the extra call repeats the last.
    S32* previous = s.lineStore[c];
    if (line == 0) {
      memcpy(previous, values, (size_t)n * 4);
      return 0;
    }
    JP2_Scale_Upwards(previous, values, s.workLine, n, e);
    const U32 y0 = (k.y0 + line - 1) * e - s.originY[c], x0 = k.x0 * e - s.originX[c];
    int err = 0;
    for (U32 i = 0; i < e && err == 0; i++) {
      JP2_Format_Pack(s.workLine + (size_t)i * n * e, s.outLine, n * e, p, msbFirst);
      err = JP2_Clip_and_Write_Decomp_Array(d, s.outLine, n * e, y0 + i, x0, c);
    }
    memcpy(previous, values, (size_t)n * 4);
    return err;
  }
  const U32 r = k.reduceRest > 1 ? k.reduceRest : 1;
  const U32 top = JP2_Ceil_Div(k.y0, f), left = JP2_Ceil_Div(k.x0, f);
  if (r == 1) {
    JP2_Format_Pack(values, s.outLine, n, p, msbFirst);
    const U32 y = top + k.linesWritten++ - s.originY[c];
    return JP2_Clip_and_Write_Decomp_Array(d, s.outLine, n, y, left - s.originX[c], c);
  }
  // Gathered in groups of r lines, then one reduced line of the output
  // width (samples taken, not averaged, for palette indices).
  const U32 slot = line % r;
  memcpy(s.lineStore[c] + (size_t)slot * n, values, (size_t)n * 4);
  const U32 count = k.decodedHeight;
  if (slot + 1 < r && line + 1 < count) return 0;
  const U32 m = JP2_Ceil_Div(k.x1, f) - left;
  JP2_Scale_Downwards(s.lineStore[c], s.workLine, n, slot + 1, m, r, d->palette != nullptr);
  JP2_Format_Pack(s.workLine, s.outLine, m, p, msbFirst);
  const U32 y = top + k.linesWritten++ - s.originY[c];
  return JP2_Clip_and_Write_Decomp_Array(d, s.outLine, m, y, left - s.originX[c], c);
}

// Formats a widened line of component c: stage 1 then stage 2.
int SingleLine(JP2_Decomp* d, U32 t, U32 c, S32* line, U32 n) {
  const JP2_Component& k = d->image->tiles[t].comps[c];
  JP2_Format_Level_Shift(line, line, n, k.transform == 1, k.wideSamples != 0, d->image->precision[c], k.guardBits);
  return Output(d, t, c, line, n);
}

}  // namespace

void JP2_Format_Level_Shift(const void* in, S32* out, U32 n, int reversible, int wide, U8 p, U32 g) {
  const S32 depth = (S32)Depth(p);
  const S64 shift = Signed(p) || depth < 1 || depth > 32 ? 0 : (S64)1 << (depth - 1);
  // The range every value is clipped to (none from 32 bits on).
  const bool clip = depth < 32;
  const S64 low = !clip ? INT32_MIN : Signed(p) ? -((S64)1 << (depth - 1)) : 0;
  const S64 high = !clip ? INT32_MAX : Signed(p) ? ((S64)1 << (depth - 1)) - 1 : ((S64)1 << depth) - 1;
  const auto within = [low, high](S64 v) { return (S32)(v < low ? low : v > high ? high : v); };
  if (reversible) {
    const S32* s = (const S32*)in;
    for (U32 x = 0; x < n; x++) out[x] = within(s[x] + shift);
    return;
  }
  if (!wide) {
    const S32 F = 13 - (S32)g - depth;
    const S32* s = (const S32*)in;
    if (F >= 1) {
      const S64 add = (shift << F) + ((S64)1 << (F - 1));
      for (U32 x = 0; x < n; x++) out[x] = within(((S64)s[x] + add) >> F);
    } else {
      const S64 times = (S64)1 << (-F < 40 ? -F : 40);
      for (U32 x = 0; x < n; x++) out[x] = within((S64)s[x] * times + shift);
    }
    return;
  }
  // Scaling by a power of two is exact in double precision.
  const S32 F = 32 - (S32)g - depth;
  const double scale = ldexp(1.0, -F), add = (double)shift + (F >= 1 ? 0.5 : 0.0);
  const float* s = (const float*)in;
  for (U32 x = 0; x < n; x++) {
    double v = (double)s[x] * scale + add;
    v = v != v ? 0 : v < -4e18 ? -4e18 : v > 4e18 ? 4e18 : v;  // no undefined conversion
    out[x] = within((S64)v);
  }
}

void JP2_Format_Pack(const S32* in, U8* out, U32 n, U8 p, int msbFirst) {
  const U32 size = JP2_Packed_Size(p);
  if (size == 1) {
    for (U32 x = 0; x < n; x++) out[x] = (U8)in[x];
    return;
  }
  for (U32 x = 0; x < n; x++) {
    const U32 v = (U32)in[x];
    U8* o = out + (size_t)x * size;
    if (size == 1) {
      o[0] = (U8)v;
    } else if (size == 2) {
      o[msbFirst ? 0 : 1] = (U8)(v >> 8), o[msbFirst ? 1 : 0] = (U8)v;
    } else {
      for (U32 b = 0; b < 4; b++) o[msbFirst ? b : 3 - b] = (U8)(v >> (24 - 8 * b));
    }
  }
}

int JP2_Format_Decomp_Get_Main_Requirements(const JP2_Decomp* d, U32* size) {
  *size = 0;
  const JP2_Image* im = d->image;
  if (d->anyMct) {
    if (im->Csiz < 3) return JP2_ERR_COMPONENTS;
    if (im->precision[1] != im->precision[0] || im->precision[2] != im->precision[0]) return JP2_ERR_MCT_PRECISION;
    for (U32 c = 1; c < 3; c++)
      if (im->XRsiz[c] != im->XRsiz[0] || im->YRsiz[c] != im->YRsiz[0]) return JP2_ERR_MCT_SAMPLING;
  }
  // The tile grid's origin was checked with the image size.
  // One working line, and three more for the colour transform; a tile's
  // own coding style may ask for the transform, so every image of three
  // components or more has them.
  const U64 line = ((U64)im->XTsiz + 3) * 4;
  const U64 total = line * (im->Csiz >= 3 ? 4 : 1);
  if (total > 0x7FFFFFF0u) return JP2_ERR_NO_MEMORY;
  *size = (U32)total;
  return 0;
}

int JP2_Format_Decomp_Set_Main_Memory(JP2_Decomp* d, void* block, U32* used) {
  const U32 line = (d->image->XTsiz + 3) * 4;
  const U32 lines = d->image->Csiz >= 3 ? 4 : 1;
  d->formatBlock = block;
  for (U32 i = 0; i < 4; i++) d->work[i] = (S32*)((U8*)block + (size_t)(i < lines ? i : 0) * line);
  *used = line * lines;
  return 0;
}

int JP2_Format_Allocate_Main_Memory(JP2_Decomp* d) {
  U32 size = 0, used = 0;
  int err = JP2_Format_Decomp_Get_Main_Requirements(d, &size);
  if (err != 0) return err;
  void* block = JP2_Memory_Alloc(d->mem, (long)size);
  if (block == nullptr) return JP2_ERR_NO_MEMORY;
  memset(block, 0, size);
  return JP2_Format_Decomp_Set_Main_Memory(d, block, &used);
}

int JP2_Format_Free(JP2_Decomp* d) {
  if (d->formatBlock == nullptr) return 0;
  for (S32*& w : d->work) w = nullptr;
  return JP2_Memory_Free(d->mem, &d->formatBlock);
}

bool JP2_Format_Colour_Transform(const JP2_Decomp* d, U32 t) {
  const JP2_Image* im = d->image;
  return !d->noColourTransform && im->tiles[t].mct && im->Csiz >= 3;
}

int JP2_Format_Decomp(JP2_Wavelet_Decomp* wavelet, JP2_Decomp* d, U32 t, U32 c) {
  if (d->lineCallback != nullptr && d->lineCallback(d->lineParam, t, c) != 0) return JP2_ERR_LINE_STOPPED;
  JP2_Image* im = d->image;
  const JP2_Component& k = im->tiles[t].comps[c];
  if (k.linesFormatted > 0 && k.linesFormatted >= JP2_Wavelet_Decomp_Get_Line_Count(wavelet)) {
    // The extra call of an enlargement repeats the last line; past the
    // end there is nothing else to do.
    const JP2_Scale& s = d->scale;
    if (s.noScaling || s.reduce > 1 || s.enlarge <= 1) return 0;
    return Output(d, t, c, s.lineStore[c], JP2_Wavelet_Decomp_Get_Width(wavelet));
  }
  void* line = nullptr;
  const int err = JP2_Wavelet_Decomp_Next_Line(wavelet, &line);
  if (err != 0) return err;
  const U32 n = JP2_Wavelet_Decomp_Get_Width(wavelet);
  const bool transform = JP2_Format_Colour_Transform(d, t);
  if (c > 2 || !transform) {
    Widen(line, Work(d, 3), n, k.transform == 1, k.wideSamples != 0);
    return SingleLine(d, t, c, Work(d, 3), n);
  }
  Widen(line, Work(d, c), n, k.transform == 1, k.wideSamples != 0);
  d->workWidth[c] = n;
  if (c < 2) return 0;
  const JP2_Component& k0 = im->tiles[t].comps[0];
  U32 w = d->workWidth[0];
  for (U32 i = 1; i < 3; i++) w = d->workWidth[i] < w ? d->workWidth[i] : w;
  InverseTransform(Work(d, 0), Work(d, 1), Work(d, 2), w, k0.transform == 1, k0.wideSamples != 0);
  for (U32 i = 0; i < 3; i++) {
    d->outputIndex = i;
    const int e = SingleLine(d, t, i, Work(d, i), d->workWidth[i]);
    if (e != 0) return e;
  }
  return 0;
}
