// Region, scaling and line writing.
#include "source/jp2/jp2_scale.h"

#include <string.h>

namespace {

U32 Min(U32 a, U32 b) { return a < b ? a : b; }
U32 CeilDiv64(U64 a, U64 b) { return (U32)((a + b - 1) / b); }

bool Reducing(const JP2_Scale& s) { return !s.noScaling && s.reduce > 1; }
// noScaling overrides both factors, and a factor of 1 counts as no scaling.
bool Enlarging(const JP2_Scale& s) { return !s.noScaling && s.enlarge > 1; }

}  // namespace

// Size in output samples of component c. Reducing with XOsiz 0, Xsiz 1001, XRsiz 1 and reduce 4
// gives a width of ceil(1001/4) - 0 = 251; enlarging multiplies the unscaled size by e.
void JP2_Scale_Output_Size(const JP2_Decomp* d, U32 c, U32* width, U32* height) {
  const JP2_Image* im = d->image;
  const U32 dx = im->XRsiz[c], dy = im->YRsiz[c];
  const U32 x0 = JP2_Ceil_Div(im->XOsiz, dx), x1 = JP2_Ceil_Div(im->Xsiz, dx);
  const U32 y0 = JP2_Ceil_Div(im->YOsiz, dy), y1 = JP2_Ceil_Div(im->Ysiz, dy);
  const JP2_Scale& s = d->scale;
  if (Reducing(s)) {
    *width = JP2_Ceil_Div(x1, s.reduce) - JP2_Ceil_Div(x0, s.reduce);
    *height = JP2_Ceil_Div(y1, s.reduce) - JP2_Ceil_Div(y0, s.reduce);
  } else {
    const U32 e = Enlarging(s) ? s.enlarge : 1;
    *width = (x1 - x0) * e, *height = (y1 - y0) * e;
  }
}

int JP2_Partial_Decoding_Calculate_Regions(JP2_Decomp* d, U32 x0, U32 x1, U32 y0, U32 y1) {
  JP2_Image* im = d->image;
  const JP2_Scale& s = d->scale;
  U32 W = 0, H = 0;
  JP2_Scale_Output_Size(d, 0, &W, &H);
  // The request is in channel 0's output samples and is clamped to its output size first.
  x0 = Min(x0, W), x1 = Min(x1, W), y0 = Min(y0, H), y1 = Min(y1, H);
  im->region[0][0] = x0, im->region[0][1] = x1, im->region[0][2] = y0, im->region[0][3] = y1;
  // Channel 0's request on the reference grid (times e when enlarging).
  const U64 f = Reducing(s) ? s.reduce : 1, e = Enlarging(s) ? s.enlarge : 1;
  const U64 sx = im->XRsiz[0] * f, sy = im->YRsiz[0] * f;
  const U64 ox = CeilDiv64(e * im->XOsiz, sx), oy = CeilDiv64(e * im->YOsiz, sy);
  // Example: XRsiz 1, reduce 2, XOsiz 3 and x0 5 give sx 2 and ox ceil(3/2) = 2, so X0 = 2 * (2 +
  // 5) = 14.
  const U64 X0 = sx * (ox + x0), X1 = sx * (ox + x1), Y0 = sy * (oy + y0), Y1 = sy * (oy + y1);
  auto clamp = [](U64 v, U32 lo, U32 hi) { return (U32)(v < lo ? lo : v > hi ? hi : v); };
  // Starts are floored and ends ceiled when dividing out e, then clamped to the image area.
  im->rx0 = clamp(X0 / e, im->XOsiz, im->Xsiz), im->rx1 = clamp((X1 + e - 1) / e, im->XOsiz, im->Xsiz);
  im->ry0 = clamp(Y0 / e, im->YOsiz, im->Ysiz), im->ry1 = clamp((Y1 + e - 1) / e, im->YOsiz, im->Ysiz);
  for (U32 c = 1; c < im->Csiz; c++) {
    U32 Wc = 0, Hc = 0;
    JP2_Scale_Output_Size(d, c, &Wc, &Hc);
    const U64 dx = im->XRsiz[c] * f, dy = im->YRsiz[c] * f;
    const U64 cx = CeilDiv64(e * im->XOsiz, dx), cy = CeilDiv64(e * im->YOsiz, dy);
    auto at = [](U64 v, U64 div, U64 origin, U32 limit) {
      const U64 q = (v + div - 1) / div;
      // For every other channel, a reference coordinate becomes ceil(v / div) less that channel's
      // own origin, kept within 0 and its output size.
      return (U32)Min(limit, (U32)(q > origin ? Min((U32)(q - origin), 0xFFFFFFFFu) : 0));
    };
    im->region[c][0] = at(X0, dx, cx, Wc), im->region[c][1] = at(X1, dx, cx, Wc);
    im->region[c][2] = at(Y0, dy, cy, Hc), im->region[c][3] = at(Y1, dy, cy, Hc);
  }
  return 0;
}

int JP2_Partial_Decoding_Valid_Region(JP2_Decomp* d, U32 x0, U32 x1, U32 y0, U32 y1) {
  JP2_Image* im = d->image;
  const U32 keep[4] = {im->rx0, im->rx1, im->ry0, im->ry1};
  (void)JP2_Partial_Decoding_Calculate_Regions(d, x0, x1, y0, y1);
  for (U32 c = 0; c < im->Csiz; c++)
    if (im->region[c][0] >= im->region[c][1] || im->region[c][2] >= im->region[c][3]) {
      // Only the reference-grid bounds are restored; the per-channel region table keeps the values
      // just computed.
      im->rx0 = keep[0], im->rx1 = keep[1], im->ry0 = keep[2], im->ry1 = keep[3];
      return JP2_ERR_EMPTY_REGION;
    }
  return 0;
}

int JP2_Partial_Decoding_Init(JP2_Decomp* d, U32 t) {
  JP2_Image* im = d->image;
  JP2_Tile& tile = im->tiles[t];
  const JP2_Scale& s = d->scale;
  const U32 f = Reducing(s) ? s.reduce : 1;
  U32 k = 0;
  while (k < 31 && (1u << k) < f) k++;
  for (U32 c = 0; c < im->Csiz; c++) {
    JP2_Component& tc = tile.comps[c];
    const U32 NL = tc.levels;
    // Full sizes and nothing left to do, unless a reduction says otherwise:
    // a decode after a reduced one starts from the whole picture.
    tc.levelsToDecode = NL, tc.levelSkip = 1, tc.reduceRest = f;
    tc.decodedWidth = tc.width, tc.decodedHeight = tc.height;
    // No reduction, no levels or a palette keep the full sizes set above.
    if (f == 1 || NL == 0 || d->palette != nullptr) continue;
    tc.levelsToDecode = NL > k ? NL - k : 0;
    const U32 dl = Min(k, NL), g = 1u << dl;
    tc.levelSkip = 1u << (NL - tc.levelsToDecode);
    tc.decodedWidth = JP2_Ceil_Div(tc.x1, g) - JP2_Ceil_Div(tc.x0, g);
    tc.decodedHeight = JP2_Ceil_Div(tc.y1, g) - JP2_Ceil_Div(tc.y0, g);
    // With NL 5 and f 4: 3 levels decoded, g 4, levelSkip 4, reduceRest 1. With NL 1 and f 4: 0
    // levels, g 2, levelSkip 2, reduceRest 2 left for the line scaler.
    tc.reduceRest = f / g;
  }
  // Half-open overlap test of the tile against the reference-grid region.
  tile.inRegion = tile.x0 < im->rx1 && im->rx0 < tile.x1 && tile.y0 < im->ry1 && im->ry0 < tile.y1;
  return 0;
}

int JP2_Scale_Init_Structure(JP2_Decomp* d) {
  JP2_Image* im = d->image;
  JP2_Scale& s = d->scale;
  (void)JP2_Scale_Free_Structure(d);
  const U32 f = Reducing(s) ? s.reduce : 1, e = Enlarging(s) ? s.enlarge : 1;
  s.reduceInForce = f;
  U8 most = 0;
  // The widest precision sizes the packed output line for every component.
  for (U32 c = 0; c < im->Csiz; c++) most = im->precision[c] > most ? im->precision[c] : most;
  const U64 T = im->XTsiz, C = im->Csiz;
  // Every part on an 8-byte boundary: the pointers need it here.
  auto round4 = [](U64 v) { return (v + 7) & ~(U64)7; };
  const U64 outBytes = round4(T * e * JP2_Packed_Size(most));
  const U64 pointers = round4(C * sizeof(S32*));
  const U64 perComponent = round4((f == 1 ? T : T * f) * 4);
  const U64 work = round4(f == 1 ? (U64)e * T * e * 4 : (U64)JP2_Ceil_Div((U32)T, f) * 4);
  const U64 origins = round4(C * 4) * 2;
  const U64 total = outBytes + pointers + C * perComponent + work + origins;
  // Totals above 0x7FFFFFF0 are refused before the cast to long.
  U8* block = total > 0x7FFFFFF0u ? nullptr : (U8*)JP2_Memory_Alloc(d->mem, (long)total);
  if (block == nullptr) return JP2_ERR_NO_MEMORY;
  memset(block, 0, (size_t)total);
  s.block = block;
  s.outLine = block;
  s.lineStore = (S32**)(block + outBytes);
  U8* at = block + outBytes + pointers;
  // The block holds, in order, the output line, the pointer table, one line per component, the
  // work line, originX and originY.
  for (U32 c = 0; c < C; c++, at += perComponent) s.lineStore[c] = (S32*)at;
  s.workLine = (S32*)at;
  at += work;
  s.originX = (U32*)at;
  s.originY = (U32*)(at + round4(C * 4));
  // The output origins, recomputed on every decode from tile 0.
  for (U32 c = 0; c < C; c++) {
    const JP2_Component& tc = im->tiles[0].comps[c];
    if (f == 1)
      s.originX[c] = tc.x0 * e, s.originY[c] = tc.y0 * e;
    else
      s.originX[c] = JP2_Ceil_Div(tc.x0, f), s.originY[c] = JP2_Ceil_Div(tc.y0, f);
  }
  return 0;
}

int JP2_Scale_Free_Structure(JP2_Decomp* d) {
  JP2_Scale& s = d->scale;
  if (s.block == nullptr) return 0;
  s.outLine = nullptr, s.lineStore = nullptr, s.workLine = nullptr, s.originX = s.originY = nullptr;
  // JP2_Memory_Free clears s.block, so a second call returns 0 at once.
  return JP2_Memory_Free(d->mem, &s.block);
}

int JP2_Scale_Downwards(const S32* lines, S32* out, U32 n, U32 L, U32 m, U32, int nearest) {
  if (m == 0 || L == 0) return 0;
  if (n <= 1) {
    U32 v = (U32)lines[0];
    // With one sample per line, the L samples down the column are averaged as a running mean: 4
    // then 8 gives (1 * 4 + 8) / 2 = 6.
    for (U32 k = 1; k < L; k++) v = (k * v + (U32)lines[(size_t)k * n]) / (k + 1);
    out[0] = (S32)v;
    return 0;
  }
  if (nearest) {
    // Sample i goes to output i * m / n, and later samples overwrite earlier ones: with n 4 and m
    // 2, out[0] gets sample 1 and out[1] gets sample 3.
    for (U32 i = 0; i < n; i++) out[(U64)i * m / n] = lines[i];
    return 0;
  }
  for (U32 k = 0; k < L; k++) {
    const S32* line = lines + (size_t)k * n;
    U32 i = 0;
    for (U32 o = 0; o < m && i < n; o++) {
      U32 sum = 0, count = 0;
      // Output o averages the inputs with i * m / n equal to o. Across lines, out[o] holds the
      // running mean of the earlier lines, weighted k to 1 against the new one.
      for (; i < n && (U64)i * m / n == o; i++) sum += (U32)line[i], count++;
      const U32 mean = count ? sum / count : 0;
      out[o] = (S32)((mean + k * (U32)out[o]) / (k + 1));
    }
  }
  return 0;
}

int JP2_Scale_Upwards(const S32* a, const S32* b, S32* out, U32 n, U32 e) {
  if (n == 0 || e == 0) return 0;
  for (U32 i = 0; i < e; i++) {
    S32* o = out + (size_t)i * n * e;
    // Row i of the e output rows lies i/e of the way from row a to row b: with a[x] 0, b[x] 8 and
    // e 2, the rows get 0 and 4.
    auto v = [&](U32 x) { return (S32)(a[x] + (S64)i * ((S64)b[x] - a[x]) / (S64)e); };
    for (U32 x = 0; x + 1 < n; x++) {
      const S64 v0 = v(x), v1 = v(x + 1);
      for (U32 k = 0; k < e; k++) o[(size_t)x * e + k] = (S32)(v0 + (S64)k * (v1 - v0) / (S64)e);
    }
    const S32 last = v(n - 1);
    // The last input sample has no right neighbour, so its e outputs repeat it; each output row
    // has n * e samples.
    for (U32 k = 0; k < e; k++) o[(size_t)(n - 1) * e + k] = last;
  }
  return 0;
}

int JP2_Clip_and_Write_Decomp_Array(JP2_Decomp* d, const U8* samples, U32 count, U32 y, U32 x, U32 c) {
  const U32* r = d->image->region[c];
  const U32 rx0 = r[0], rx1 = r[1], ry0 = r[2], ry1 = r[3];
  // A line outside the channel's region rows or columns writes nothing and returns 0.
  if (y < ry0 || y >= ry1 || x >= rx1 || (U64)x + count <= rx0) return 0;
  if (x < rx0) {
    // Leading samples left of the region are skipped by their packed size at this channel's
    // precision.
    samples += (size_t)(rx0 - x) * JP2_Packed_Size(d->image->precision[c]);
    count -= rx0 - x;
    x = rx0;
  }
  if ((U64)x + count > rx1) count = rx1 - x;
  // Without a write callback the clipped line is dropped silently.
  if (d->write == nullptr) return 0;
  // Coordinates are passed relative to the region's top-left corner.
  return d->write(samples, (U16)d->outputIndex, y - ry0, x - rx0, count, d->writeParam);
}
