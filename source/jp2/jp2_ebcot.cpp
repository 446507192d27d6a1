// Code-block coding passes and the MQ decoder.
#include "source/jp2/jp2_ebcot.h"

#include <string.h>

namespace {

// Qe, the next states after an MPS and an LPS, and the MPS switch.
constexpr U16 QE[47] = {0x5601, 0x3401, 0x1801, 0x0AC1, 0x0521, 0x0221, 0x5601, 0x5401, 0x4801, 0x3801, 0x3001, 0x2401,
                        0x1C01, 0x1601, 0x5601, 0x5401, 0x5101, 0x4801, 0x3801, 0x3401, 0x3001, 0x2801, 0x2401, 0x2201,
                        0x1C01, 0x1801, 0x1601, 0x1401, 0x1201, 0x1101, 0x0AC1, 0x09C1, 0x08A1, 0x0521, 0x0441, 0x02A1,
                        0x0221, 0x0141, 0x0111, 0x0085, 0x0049, 0x0025, 0x0015, 0x0009, 0x0005, 0x0001, 0x5601};
constexpr U8 NMPS[47] = {1,  2,  3,  4,  5,  38, 7,  8,  9,  10, 11, 12, 13, 29, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                         25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 45, 46};
constexpr U8 NLPS[47] = {1,  6,  9,  12, 29, 33, 6,  14, 14, 14, 17, 18, 20, 21, 14, 14, 15, 16, 17, 18, 19, 19, 20, 21,
                         22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 46};
constexpr U8 SWITCH[47] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Flags of a sample.
enum : U32 {
  F_NEIGHBOURS = 0xFF,
  F_VISITED = 0x100,
  F_SIGNIFICANT = 0x200,
  F_REFINED = 0x400,
  F_OUTSIDE = 0x800,
  F_V_POS = 0x1000,
  F_V_NEG = 0x2000,
  F_H_POS = 0x4000,
  F_H_NEG = 0x8000,
};

enum { CX_RUN = 0, CX_REFINE_FIRST = 15, CX_REFINE_NEIGHBOURS = 16, CX_REFINE_LATER = 17, CX_UNIFORM = 18 };

// The MQ decoder of one code-block (Annex C), over the block's bytes: a
// segment runs from its start below its end, and past the end the decoder
// reads as after a marker.
struct Mq {
  const U8* data;
  U32 pos, end;
  U32 a, c, ct;
  const JP2_MQ_State* cx[JP2_MQ_CONTEXTS];

  U32 Byte(U32 i) const { return i < end ? data[i] : 0xFF; }
  void ByteIn() {
    if (Byte(pos) == 0xFF) {
      if (Byte(pos + 1) > 0x8F) {
        c += 0xFF00, ct = 8;  // a marker: stay on it, ones follow
      } else {
        pos++, c += Byte(pos) << 9, ct = 7;
      }
    } else {
      pos++, c += Byte(pos) << 8, ct = 8;
    }
  }
  void Init(U32 start, U32 stop) {
    pos = start, end = stop;
    c = Byte(pos) << 16;
    ByteIn();
    c <<= 7, ct -= 7, a = 0x8000;
  }
  // Shifts A and C left until A is at least 0x8000 again, as many bits
  // at once as the byte in C holds.
  void Renorm() {
    U32 n = (U32)__builtin_clz(a) - 16;
    while (n > 0) {
      if (ct == 0) ByteIn();
      const U32 k = n < ct ? n : ct;
      a <<= k, c <<= k, ct -= k, n -= k;
    }
  }
  // The lower part of the interval, Qe long, is the LPS's; the conditional
  // exchange swaps the two when the MPS's part has become the smaller.
  U32 Decode(int n) {
    const JP2_MQ_State*& s = cx[n];
    const U32 qe = s->qe >> 16;
    U32 d;
    a -= qe;
    if ((c >> 16) < qe) {
      if (a < qe) {
        d = s->mps, s = s->nmps;
      } else {
        d = 1 - s->mps, s = s->nlps;
      }
      a = qe;
    } else {
      c -= qe << 16;
      if (a & 0x8000) return s->mps;
      if (a < qe) {
        d = 1 - s->mps, s = s->nlps;
      } else {
        d = s->mps, s = s->nmps;
      }
    }
    Renorm();
    return d;
  }
  void Reset(const JP2_MQ_State* table) {
    for (int i = 0; i < JP2_MQ_CONTEXTS; i++) cx[i] = &table[0];
    cx[CX_RUN] = &table[2 * 3], cx[1] = &table[2 * 4], cx[CX_UNIFORM] = &table[2 * 46];
  }
};

// Raw bits of the bypass style: most significant first; after 0xFF a byte
// below 0x90 gives 7 bits, a marker is not entered.
struct Raw {
  const U8* data;
  U32 pos, end, ct, byte;
  U32 Byte(U32 i) const { return i < end ? data[i] : 0xFF; }
  void Init(U32 start, U32 stop) { pos = start, end = stop, ct = 8, byte = Byte(pos); }
  U32 Bit() {
    if (ct == 0) {
      if (byte == 0xFF) {
        if (Byte(pos + 1) >= 0x90) {
          ct = 8;  // stays on the marker: ones
        } else {
          byte = Byte(++pos), ct = 7;
        }
      } else {
        byte = Byte(++pos), ct = 8;
      }
    }
    return byte >> --ct & 1;
  }
};

// One block being decoded. A sample is reached through its flags word:
// its value follows it, the sample below it 2 words on (within a stripe),
// the next column 8 words on and the next stripe `stride` words on.
struct Block {
  U32 w, h, stride;
  U32* s;  // the state array
  const U8* zc;
  const U32* sign;
  bool causal;
  U32 one, half, oneHalf;  // 2^p, 2^(p-1) and their sum for bit-plane p

  // The flags of the first sample of the first stripe.
  U32* Origin() const { return s + (size_t)(w + 3) * 8; }

  // Sample f in row r of its stripe becomes significant: its value and
  // its neighbours' flags.
  void BecomeSignificant(U32* f, U32 r, U32 negative) {
    f[0] |= F_SIGNIFICANT | F_VISITED;
    f[1] = (negative << 31) | oneHalf;
    U32* up = r > 0 ? f - 2 : f - stride + 6;
    U32* down = r < 3 ? f + 2 : f + stride - 6;
    const U32 v = negative ? F_V_NEG : F_V_POS, hz = negative ? F_H_NEG : F_H_POS;
    if (!(causal && r == 0)) up[-8] |= 0x80, up[8] |= 0x20, up[0] |= 0x40 | v;
    f[-8] |= 0x10 | hz, f[8] |= 0x08 | hz;
    down[-8] |= 0x04, down[8] |= 0x01, down[0] |= 0x02 | v;
  }
  U32 SignMq(Mq& mq, U32 f) {
    const U32 entry = sign[(f >> 12) & 15];
    return mq.Decode((int)(entry & 0x7FFFFFFF)) ^ (entry >> 31);
  }

  // Samples in scan order (stripes, columns, the rows of a column) as
  // their flags word and row; columns whose four flags are clear are
  // passed over.
  template <typename F>
  void Scan(F&& fn) {
    U32* p = Origin();
    for (U32 y0 = 0; y0 < h; y0 += 4, p += stride) {
      const U32 rows = h - y0 < 4 ? h - y0 : 4;
      U32* c = p;
      for (U32 x = 0; x < w; x++, c += 8) {
        if ((c[0] | c[2] | c[4] | c[6]) == 0) continue;
        for (U32 r = 0; r < rows; r++) fn(c + 2 * r, r);
      }
    }
  }

  void SignificanceMq(Mq& mq) {
    Scan([&](U32* f, U32 r) {
      if ((*f & (F_SIGNIFICANT | F_OUTSIDE)) != 0 || (*f & F_NEIGHBOURS) == 0) return;
      if (mq.Decode(zc[*f & 0xFF]))
        BecomeSignificant(f, r, SignMq(mq, *f));
      else
        *f |= F_VISITED;
    });
  }
  void SignificanceRaw(Raw& raw) {
    Scan([&](U32* f, U32 r) {
      if ((*f & (F_SIGNIFICANT | F_OUTSIDE)) != 0 || (*f & F_NEIGHBOURS) == 0) return;
      if (raw.Bit())
        BecomeSignificant(f, r, raw.Bit());
      else
        *f |= F_VISITED;
    });
  }
  void Refine(U32* f, U32 d) {
    f[1] = (f[1] ^ ((1 - d) * one)) | half;
    f[0] |= F_REFINED;
  }
  void RefinementMq(Mq& mq) {
    Scan([&](U32* f, U32) {
      if ((*f & (F_SIGNIFICANT | F_VISITED)) != F_SIGNIFICANT) return;
      const int cx = (*f & F_REFINED) ? CX_REFINE_LATER : (*f & F_NEIGHBOURS) ? CX_REFINE_NEIGHBOURS : CX_REFINE_FIRST;
      Refine(f, mq.Decode(cx));
    });
  }
  void RefinementRaw(Raw& raw) {
    Scan([&](U32* f, U32) {
      if ((*f & (F_SIGNIFICANT | F_VISITED)) != F_SIGNIFICANT) return;
      Refine(f, raw.Bit());
    });
  }
  // The cleanup pass codes what the pass before it left, and clears the
  // visited marks as it goes.
  void Cleanup(Mq& mq) {
    U32* p = Origin();
    for (U32 y0 = 0; y0 < h; y0 += 4, p += stride) {
      const U32 rows = h - y0 < 4 ? h - y0 : 4;
      U32* c = p;
      for (U32 x = 0; x < w; x++, c += 8) {
        U32 r = 0;
        // A full column of samples with nothing around them: run-length.
        if (rows == 4 && ((c[0] | c[2] | c[4] | c[6]) & 0x8FF) == 0) {
          if (!mq.Decode(CX_RUN)) continue;
          r = mq.Decode(CX_UNIFORM) << 1;
          r |= mq.Decode(CX_UNIFORM);
          U32* f = c + 2 * r;
          BecomeSignificant(f, r, SignMq(mq, *f));
          *f &= ~F_VISITED;
          r++;
        }
        for (; r < rows; r++) {
          U32* f = c + 2 * r;
          if ((*f & (F_SIGNIFICANT | F_OUTSIDE | F_VISITED)) != 0) {
            *f &= ~F_VISITED;
            continue;
          }
          if (mq.Decode(zc[*f & 0xFF])) {
            BecomeSignificant(f, r, SignMq(mq, *f));
            *f &= ~F_VISITED;
          }
        }
      }
    }
  }
};

// The words of the state array a block of w x h uses: its stripes and a
// stripe above and below, its columns and one either side.
U64 BlockWords(U32 w, U32 h) { return ((U64)(h + 3) / 4 + 2) * (w + 2) * 8; }

// Calls fn on the value word of every sample of a w x h block, in the
// order the words lie.
template <typename F>
void ForEachValue(U32 w, U32 h, U32* state, F&& fn) {
  for (U32 y0 = 0; y0 < h; y0 += 4) {
    const U32 rows = h - y0 < 4 ? h - y0 : 4;
    U32* c = state + JP2_EBCOT_Sample(w, 0, y0) + 1;
    for (U32 x = 0; x < w; x++, c += 8)
      for (U32 r = 0; r < rows; r++) fn(c[2 * r]);
  }
}

}  // namespace

int JP2_MQ_Build_States_Look_Up_Table(JP2_MQ_State* table) {
  for (int st = 0; st < 47; st++)
    for (U32 m = 0; m < 2; m++) {
      JP2_MQ_State& e = table[2 * st + m];
      e.mps = m, e.qe = (U32)QE[st] << 16;
      e.nmps = &table[2 * NMPS[st] + m];
      e.nlps = &table[2 * NLPS[st] + (SWITCH[st] ? 1 - m : m)];
    }
  return 0;
}

int JP2_EBCOT_Prepare(JP2_Image* im, JP2_Memory* mem, U32 width, U32 height) {
  if (im->mqStates == nullptr) {
    im->mqStates = JP2_Memory_Alloc(mem, (long)(94 * sizeof(JP2_MQ_State)));
    if (im->mqStates == nullptr) return JP2_ERR_NO_MEMORY;
    JP2_MQ_Build_States_Look_Up_Table((JP2_MQ_State*)im->mqStates);
  }
  const U64 words = BlockWords(width, height);
  if (im->blockState != nullptr && words <= im->blockStateWords) return 0;
  if (words > 0x7FFFFFF0u / 4) return JP2_ERR_NO_MEMORY;
  if (im->blockState != nullptr) (void)JP2_Memory_Free(mem, (void**)&im->blockState);
  im->blockStateWords = im->blockStateUsed = im->blockStateW = im->blockStateH = 0;
  im->blockState = (U32*)JP2_Memory_Alloc(mem, (long)(words * 4));
  if (im->blockState == nullptr) return JP2_ERR_NO_MEMORY;
  im->blockStateWords = im->blockStateUsed = (U32)words;  // cleared before its first block
  return 0;
}

int JP2_EBCOT_Decode_Block(JP2_Image* im, const JP2_Component* comp, JP2_Band* band, U32 b, const U8* zcTable,
                           U32 layers, JP2_Memory* mem, JP2_Cache* cache) {
  JP2_Block_Array* a = band->blocks;
  U32 x0, y0, w, h;
  JP2_Block_Array_Get_Position(a, b, &x0, &y0, &w, &h);
  if (w == 0 || h == 0) return 0;
  const U64 words = BlockWords(w, h);
  U32* state = im->blockState;
  if (state == nullptr) return 0;
  // Clear what the block before left (a block taken out is left clear).
  if (im->blockStateUsed > 0) memset(state, 0, (size_t)im->blockStateUsed * 4);
  im->blockStateUsed = 0, im->blockStateW = im->blockStateH = 0;
  if (words > im->blockStateWords || im->mqStates == nullptr) return 0;
  im->blockStateUsed = (U32)words, im->blockStateW = w, im->blockStateH = h;
  Block k{w, h, (w + 2) * 8, state, zcTable, im->signCtx, comp->styleCausal != 0, 0, 0, 0};
  // The border columns and the rows below the block are outside: the
  // stripes above and below, the first and last column of every stripe,
  // and the rows of the last stripe past the block's height.
  const U32 stripes = (h + 3) / 4;
  auto outside = [&](U32 st, U32 x, U32 r) { state[(((size_t)st * (w + 2) + x) * 4 + r) * 2] = F_OUTSIDE; };
  for (U32 st = 0; st < stripes + 2; st += stripes + 1)
    for (U32 x = 0; x < w + 2; x++)
      for (U32 r = 0; r < 4; r++) outside(st, x, r);
  for (U32 st = 1; st <= stripes; st++)
    for (U32 r = 0; r < 4; r++) outside(st, 0, r), outside(st, w + 1, r);
  for (U32 r = h - (stripes - 1) * 4; r < 4; r++)
    for (U32 x = 1; x <= w; x++) outside(stripes, x, r);
  const U32 passes = JP2_Block_Array_Get_Passes_Read(a, b);
  const S32 top = (S32)comp->roiShift + (S32)band->codedPlanes[b] - 1;
  if (top < 0 || passes == 0 || top > 30) return JP2_Dequant_Block(band, w, h, state, 0, 0, 0, 0);
  // The block's bytes, all layers in order.
  U64 total = 0;
  for (U32 l = 0; l < layers; l++) total += JP2_Block_Array_Get_Code_Length(a, b, l);
  if (total > 0x7FFFFFF0u) total = 0;
  // A block whose bytes cannot be held fails the decode (-1): as zeros its
  // part of the picture would be lost without a word. A short read is a
  // cut stream, whose passes decode as far as their bytes go.
  // The bytes go to the image's one buffer, grown as blocks need.
  if (total > im->blockDataBytes) {
    if (im->blockData != nullptr) (void)JP2_Memory_Free(mem, (void**)&im->blockData);
    im->blockDataBytes = 0;
    im->blockData = (U8*)JP2_Memory_Alloc(mem, (long)total);
    if (im->blockData != nullptr) im->blockDataBytes = (U32)total;
  }
  if (total > 0 && im->blockData == nullptr) return JP2_ERR_NO_MEMORY;
  U8* data = total > 0 ? im->blockData : nullptr;
  if (data == nullptr) return JP2_Dequant_Block(band, w, h, state, 0, 0, 0, 0);
  U32 have = 0;
  for (U32 l = 0; l < layers; l++) {
    const U32 len = JP2_Block_Array_Get_Code_Length(a, b, l);
    if (len == 0) continue;
    U32 got = 0;
    const int err = JP2_Cache_Read(cache, JP2_Block_Array_Get_Code_Position(a, b, l), len, &got, data + have);
    if (err != 0) return err;
    have += got;
    if (got < len) break;
  }
  const JP2_MQ_State* table = (const JP2_MQ_State*)im->mqStates;
  const U32* segments = JP2_Block_Array_Get_Segment_Length_Array(a, b);
  Mq mq{};
  Raw raw{};
  mq.data = raw.data = data;
  mq.Reset(table);
  U32 segment = 0, at = 0;
  S64 left = have;
  // Starts the next codeword segment: false when its bytes are not there.
  auto next = [&](bool isRaw) {
    const U32 len = segment < a->segments ? segments[segment++] : 0;
    const S64 before = left;
    left -= len;
    const U32 stop = (U32)(at + (len < before ? len : (before > 0 ? before : 0)));
    if (isRaw)
      raw.Init(at, stop);
    else
      mq.Init(at, stop);
    at = stop;
    return before >= 0;
  };
  const bool bypass = comp->styleBypass, termAll = comp->styleTermAll;
  if (!bypass && !termAll) next(false);
  int plane = top;
  k.one = 1u << plane, k.half = plane > 0 ? 1u << (plane - 1) : 0, k.oneHalf = k.one | k.half;
  int lastPlane = top;
  for (U32 n = 0; n < passes && left >= 0; n++) {
    const int kind = n == 0 ? 2 : (int)((n - 1) % 3);  // 0 significance, 1 refinement, 2 cleanup
    if (n > 0 && kind == 0) {
      if (plane == 0) break;  // more passes than the block's bit-planes
      plane--;
      k.one = 1u << plane, k.half = plane > 0 ? 1u << (plane - 1) : 0, k.oneHalf = k.one | k.half;
    }
    bool isRaw = false;
    if (bypass && n >= 10) isRaw = kind != 2;
    bool starts;
    if (termAll)
      starts = true;
    else if (bypass)
      starts = n == 0 || (n >= 10 && kind != 1);
    else
      starts = false;
    if (starts && !next(isRaw)) break;
    if (kind == 0) {
      if (isRaw)
        k.SignificanceRaw(raw);
      else
        k.SignificanceMq(mq);
    } else if (kind == 1) {
      if (isRaw)
        k.RefinementRaw(raw);
      else
        k.RefinementMq(mq);
    } else {
      k.Cleanup(mq);
      if (comp->styleSegmark)
        for (int i = 0; i < 4; i++) (void)mq.Decode(CX_UNIFORM);
    }
    lastPlane = plane;
    if (comp->styleReset) mq.Reset(table);
  }
  return JP2_Dequant_Block(band, w, h, state, comp->transform == 0, comp->roiShift, !comp->wideSamples,
                           lastPlane == 0);
}

int JP2_Dequant_Block(const JP2_Band* band, U32 w, U32 h, U32* state, int irreversible, U32 roi, int fixedPoint,
                      int midPoint) {
  ForEachValue(w, h, state, [&](U32& v) {
    const U32 negative = v >> 31;
    U32 m = v & 0x7FFFFFFF;
    if (!irreversible) {
      if (roi > 0 && roi < 31 && m >= (1u << roi)) m >>= roi;
      v = negative ? (U32) - (S32)m : m;
      return;
    }
    if (m == 0) {
      v = 0;
      return;
    }
    // Annex H: a coefficient belongs to the region when its magnitude
    // reaches 2^s; its value is then shifted down with the half bit,
    // which sits below its lowest bit-plane once shifted.
    U64 u = 2 * (U64)m + (U32)midPoint;
    if (roi > 0 && roi < 31 && m >= (1u << roi)) u >>= roi;
    if (fixedPoint) {
      const S64 q = (S64)(u * (U64)(U32)band->gainFixedStep) >> 16;
      v = (U32)(negative ? -q : q);
    } else {
      // 32 - G - P fraction bits: the step carries 2^-(G + P).
      const float f = (float)u * (band->gainStep * 2147483648.0f);
      const float r = negative ? -f : f;
      memcpy(&v, &r, 4);
    }
  });
  return 0;
}

void JP2_EBCOT_Take_Block(JP2_Image* im, U32 w, U32 h, void* first, size_t stride, int wide) {
  const size_t sample = wide ? 4 : 2;
  U32* state = im->blockState;
  if (state == nullptr || w == 0 || h == 0 || im->blockStateW != w || im->blockStateH != h) {
    for (U32 y = 0; y < h; y++) memset((U8*)first + (size_t)y * stride * sample, 0, (size_t)w * sample);
    return;
  }
  // Stripe by stripe, column by column: the values go out to their four
  // lines and the column's words are cleared behind them.
  const U32 stripes = (h + 3) / 4;
  const size_t stripeWords = (size_t)(w + 2) * 8;
  memset(state, 0, stripeWords * 4);
  for (U32 st = 0; st < stripes; st++) {
    U32* c = state + (st + 1) * stripeWords;
    const U32 rows = h - st * 4 < 4 ? h - st * 4 : 4;
    memset(c, 0, 32);
    c += 8;
    for (U32 r = 0; r < rows; r++) {
      const U32* v = c + 2 * r + 1;
      U8* line = (U8*)first + ((size_t)st * 4 + r) * stride * sample;
      if (wide) {
        S32* out = (S32*)(void*)line;
        for (U32 x = 0; x < w; x++) out[x] = (S32)v[8 * x];
      } else {
        S16* out = (S16*)(void*)line;
        for (U32 x = 0; x < w; x++) out[x] = (S16)v[8 * x];
      }
    }
    memset(c, 0, (size_t)(w + 1) * 32);
  }
  memset(state + (stripes + 1) * stripeWords, 0, stripeWords * 4);
  im->blockStateUsed = 0, im->blockStateW = im->blockStateH = 0;
}
