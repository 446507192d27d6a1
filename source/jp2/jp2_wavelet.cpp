// Wavelet synthesis.
#include "source/jp2/jp2_wavelet.h"

#include <string.h>

// The float path rounds once per operation: no fused multiply-add.
#pragma STDC FP_CONTRACT OFF

#include "source/jp2/jp2_bandbuf.h"
#include "source/jp2/jp2_structure.h"

namespace {

// The arithmetic of each path: lifting step s (1 to 4; the 5-3 filter has
// two) of x with its neighbours a and b, and the halving of a lone
// high-pass sample.
struct Rev16 {
  using T = S16;
  static constexpr int steps = 2;
  template <int s>
  static T Lift(T x, T a, T b) {
    const S32 sum = (S32)a + b;
    return (T)(s == 1 ? x - ((sum + 2) >> 2) : x + (sum >> 1));
  }
  static T Half(T v) { return (T)(v >> 1); }
};

struct Rev32 {
  using T = S32;
  static constexpr int steps = 2;
  template <int s>
  static T Lift(T x, T a, T b) {
    const S64 sum = (S64)a + b;
    return (T)(U32)(U64)(s == 1 ? x - ((sum + 2) >> 2) : x + (sum >> 1));
  }
  static T Half(T v) { return v >> 1; }
};

// 16-bit fixed point: the coefficients times 65536, the product formed
// wide and the result kept to 16 bits.
struct Fix16 {
  using T = S16;
  static constexpr int steps = 4;
  template <int s>
  static T Lift(T x, T a, T b) {
    // Only bits 16 to 31 of the product reach the 16-bit result, and
    // those the product's low 32 bits hold: it is formed modulo 2^32.
    constexpr S32 C[5] = {0, 29066, 57862, -3472, -103949};
    const U32 product = (U32)((S32)a + b) * (U32)C[s] + 32768u;
    return (T)(U16)((U32)(S32)x - (product >> 16));
  }
  static T Half(T v) { return (T)(v >> 1); }
};

// Single precision, one rounding per operation.
struct Float32 {
  using T = float;
  static constexpr int steps = 4;
  template <int s>
  static T Lift(T x, T a, T b) {
    constexpr float M[5] = {0, -0.443506867f, -0.882911086f, 0.0529801175f, 1.58613431f};
    const float sum = a + b;
    const float product = sum * M[s];
    return x + product;
  }
  static T Half(T v) { return v * 0.5f; }
};

// Lifting step s over a whole half-row: x[k] with its neighbours n[k] and
// n[k + 1]; the halves lie apart, so the loop runs over plain arrays.
template <class P, int s>
void LiftHalf(typename P::T* __restrict x, const typename P::T* __restrict n, U32 count) {
  for (U32 k = 0; k < count; k++) x[k] = P::template Lift<s>(x[k], n[k], n[k + 1]);
}

// A half-row's extension samples: the symmetric extension mirrors the
// columns -1 and width onto 1 and width - 2, which lie in the same half
// (its first and last sample) whenever the half is the one they belong to.
template <typename T>
void Extend(T* half, U32 count) {
  half[-1] = half[0];
  half[count] = half[count - 1];
}

// One row from its low and high halves. The halves are lifted apart in
// `scratch` (two runs of width + 4 samples): the sample at column 2k + q
// is low[k] and the one at 2k + 1 - q is high[k], so a low sample's
// neighbours are high[k + q - 1] and high[k + q], a high sample's
// low[k - q] and low[k + 1 - q]. Odd steps change the low half, even
// steps the high half; the row is interleaved at the end.
template <class P>
void Horizontal(U32 q, U32 w, const typename P::T* low, const typename P::T* high, typename P::T* out,
                typename P::T* scratch) {
  using T = typename P::T;
  if (w == 0) return;
  if (w == 1) {
    // A lone sample: kept at an even column, halved at an odd one.
    out[0] = q ? (high ? P::Half(high[0]) : T(0)) : (low ? low[0] : T(0));
    out[-1] = out[1] = out[0];
    return;
  }
  const U32 nL = q ? w / 2 : (w + 1) / 2, nH = w - nL;
  T* L = scratch + 1;
  T* H = scratch + w + 5;
  if (low)
    memcpy(L, low, nL * sizeof(T));
  else
    memset(L, 0, nL * sizeof(T));
  if (high)
    memcpy(H, high, nH * sizeof(T));
  else
    memset(H, 0, nH * sizeof(T));
  Extend(H, nH);
  LiftHalf<P, 1>(L, H + q - 1, nL);
  Extend(L, nL);
  LiftHalf<P, 2>(H, L - q, nH);
  if constexpr (P::steps == 4) {
    Extend(H, nH);
    LiftHalf<P, 3>(L, H + q - 1, nL);
    Extend(L, nL);
    LiftHalf<P, 4>(H, L - q, nH);
  }
  T* evenOut = out + q;
  T* oddOut = out + 1 - q;
  for (U32 k = 0; k < nL; k++) evenOut[2 * k] = L[k];
  for (U32 k = 0; k < nH; k++) oddOut[2 * k] = H[k];
  out[-1] = out[1];
  out[w] = out[w - 2];
}

template <class P>
struct Synthesis {
  using T = typename P::T;
  JP2_Wavelet_Decomp* wd;

  T* Row(JP2_Wavelet_Level& lv, U32 slot) const { return (T*)lv.rows + (size_t)slot * lv.stride + 2; }
  T* Zeros(JP2_Wavelet_Level& lv) const { return Row(lv, JP2_WAVELET_RING); }

  const T* BandLine(JP2_Resolution* res, U32 band) const {
    void* line = nullptr;
    JP2_Band_Buffer* bb = (JP2_Band_Buffer*)res->bandBuffers[band];
    const int err = bb != nullptr ? JP2_Band_Buffer_Get_Next_Line(bb, wd->decomp, &line) : 0;
    if (err != 0 && wd->error == 0) wd->error = err;
    return (const T*)line;
  }

  // Row j of level i: its low-pass row from the level below and HL, or its
  // high-pass row from LH and HH, synthesised horizontally into the ring.
  void Fetch(U32 i, U32 j) {
    JP2_Wavelet_Level& lv = wd->level[i];
    T* out = Row(lv, j % JP2_WAVELET_RING);
    const T *a, *b;
    if (((lv.size.y0Odd + j) & 1) == 0) {
      a = i + 1 < wd->levels ? Next(i + 1) : BandLine(wd->level[wd->levels].resolution, 0);
      b = BandLine(lv.resolution, 0);
    } else {
      a = BandLine(lv.resolution, 1);
      b = BandLine(lv.resolution, 2);
    }
    Horizontal<P>(lv.size.x0Odd, lv.size.width, a, b, out, Row(lv, JP2_WAVELET_RING + 1) - 2);
  }

  // Whether lifting step s may run on row n: its own row has had step
  // s - 2 (or has arrived) and both neighbours step s - 1 (or have arrived).
  bool Ready(const JP2_Wavelet_Level& lv, int s, U32 n) const {
    const U32 h = lv.size.height;
    const U32 up = n > 0 ? n - 1 : n + 1, down = n + 1 < h ? n + 1 : n - 1;
    const U32 far = up > down ? up : down;
    if (far >= lv.arrived || n >= lv.arrived) return false;
    if (s >= 3 && lv.next[s - 2] <= n) return false;
    if (s >= 2 && (lv.next[s - 1] <= up || lv.next[s - 1] <= down)) return false;
    return true;
  }

  void Lift(JP2_Wavelet_Level& lv, int s, U32 n) {
    const U32 h = lv.size.height, w = lv.size.width;
    const U32 up = n > 0 ? n - 1 : n + 1, down = n + 1 < h ? n + 1 : n - 1;
    T* x = Row(lv, n % JP2_WAVELET_RING);
    const T* a = Row(lv, up % JP2_WAVELET_RING);
    const T* b = Row(lv, down % JP2_WAVELET_RING);
    switch (s) {
      case 1:
        LiftRow<1>(x, a, b, w);
        break;
      case 2:
        LiftRow<2>(x, a, b, w);
        break;
      case 3:
        LiftRow<3>(x, a, b, w);
        break;
      default:
        LiftRow<4>(x, a, b, w);
        break;
    }
  }
  template <int s>
  static void LiftRow(T* __restrict x, const T* __restrict a, const T* __restrict b, U32 w) {
    if constexpr (s <= P::steps)
      for (U32 k = 0; k < w; k++) x[k] = P::template Lift<s>(x[k], a[k], b[k]);
  }

  bool Final(const JP2_Wavelet_Level& lv, U32 n) const {
    const bool even = ((lv.size.y0Odd + n) & 1) == 0;
    return lv.next[even ? P::steps - 1 : P::steps] > n;
  }

  // The next row of level i, or null.
  const T* Next(U32 i) {
    JP2_Wavelet_Level& lv = wd->level[i];
    const U32 h = lv.size.height, w = lv.size.width;
    if (w == 0 || lv.delivered >= h) return nullptr;
    const U32 n = lv.delivered;
    if (h == 1) {
      // A lone row: kept at an even row, halved at an odd one.
      Fetch(i, 0);
      lv.arrived = 1, lv.delivered = 1;
      T* row = Row(lv, 0);
      if (lv.size.y0Odd)
        for (U32 k = 0; k < w; k++) row[k] = P::Half(row[k]);
      return row;
    }
    while (!Final(lv, n)) {
      bool moved = false;
      for (int s = 1; s <= P::steps; s++)
        while (lv.next[s] < h && Ready(lv, s, lv.next[s])) {
          Lift(lv, s, lv.next[s]);
          lv.next[s] += 2;
          moved = true;
        }
      if (moved) continue;
      if (lv.arrived >= h) return Zeros(lv);  // cannot happen: every step can run at the end
      Fetch(i, lv.arrived++);
    }
    lv.delivered++;
    return Row(lv, n % JP2_WAVELET_RING);
  }
};

template <class P>
void* NextOf(JP2_Wavelet_Decomp* wd) {
  Synthesis<P> s{wd};
  if (wd->start == wd->levels) return (void*)s.BandLine(wd->level[wd->levels].resolution, 0);
  return (void*)s.Next(wd->start);
}

}  // namespace

void JP2_Wavelet_Synthesis_Horizontal(int reversible, int wide, U32 q, U32 width, const void* low, const void* high,
                                      void* out, void* scratch) {
  if (reversible && wide)
    Horizontal<Rev32>(q, width, (const S32*)low, (const S32*)high, (S32*)out, (S32*)scratch);
  else if (reversible)
    Horizontal<Rev16>(q, width, (const S16*)low, (const S16*)high, (S16*)out, (S16*)scratch);
  else if (wide)
    Horizontal<Float32>(q, width, (const float*)low, (const float*)high, (float*)out, (float*)scratch);
  else
    Horizontal<Fix16>(q, width, (const S16*)low, (const S16*)high, (S16*)out, (S16*)scratch);
}

int JP2_Wavelet_Decomp_New(JP2_Wavelet_Decomp** out, JP2_Memory* mem, JP2_Decomp* d, U32 t, U32 c) {
  JP2_Wavelet_Decomp* wd = (JP2_Wavelet_Decomp*)JP2_Memory_Alloc(mem, (long)sizeof(JP2_Wavelet_Decomp));
  *out = wd;
  if (wd == nullptr) return JP2_ERR_NO_MEMORY;
  memset(wd, 0, sizeof *wd);
  wd->decomp = d, wd->tile = t, wd->comp = c;
  JP2_Component& k = d->image->tiles[t].comps[c];
  wd->levels = k.levels;
  wd->start = k.levels - (k.levelsToDecode < k.levels ? k.levelsToDecode : k.levels);
  wd->wide = k.wideSamples != 0;
  wd->reversible = k.transform == 1;
  const U32 n = wd->levels + 1;
  wd->level = (JP2_Wavelet_Level*)JP2_Memory_Alloc(mem, (long)(sizeof(JP2_Wavelet_Level) * n));
  if (wd->level == nullptr) return JP2_ERR_NO_MEMORY;
  memset(wd->level, 0, sizeof(JP2_Wavelet_Level) * n);
  JP2_Level_Size sizes[JP2_MAX_LEVELS + 1];
  JP2_Common_Calc_Widths_Heights(k.width, k.height, k.x0, k.y0, (int)wd->levels, sizes);
  const size_t sample = wd->wide ? 4 : 2;
  for (U32 i = 0; i < n; i++) {
    JP2_Wavelet_Level& lv = wd->level[i];
    lv.size = sizes[i];
    lv.resolution = &k.resolutions[wd->levels - i];
    for (int s = 1; s <= 4; s++) lv.next[s] = (s & 1) ? lv.size.y0Odd : 1 - lv.size.y0Odd;
    if (i < wd->start || i == wd->levels || lv.size.width == 0) continue;
    lv.stride = (lv.size.width + 4 + 3) & ~3u;
    // The ring, a row of zeros and two rows of scratch for the halves.
    const U64 bytes = (U64)lv.stride * (JP2_WAVELET_RING + 3) * sample;
    lv.rows = bytes > 0x7FFFFFF0u ? nullptr : (U8*)JP2_Memory_Alloc(mem, (long)bytes);
    if (lv.rows == nullptr) return JP2_ERR_NO_MEMORY;
    memset(lv.rows, 0, (size_t)bytes);
  }
  return 0;
}

int JP2_Wavelet_Decomp_Delete(JP2_Wavelet_Decomp** wavelet, JP2_Memory* mem) {
  JP2_Wavelet_Decomp* wd = *wavelet;
  if (wd == nullptr) return 0;
  *wavelet = nullptr;
  if (wd->level != nullptr) {
    for (U32 i = 0; i <= wd->levels; i++)
      if (wd->level[i].rows != nullptr) {
        const int err = JP2_Memory_Free(mem, (void**)&wd->level[i].rows);
        if (err != 0) return err;
      }
    const int err = JP2_Memory_Free(mem, (void**)&wd->level);
    if (err != 0) return err;
  }
  return JP2_Memory_Free(mem, (void**)&wd);
}

U32 JP2_Wavelet_Decomp_Get_Line_Count(const JP2_Wavelet_Decomp* wd) { return wd->level[wd->start].size.height; }
U32 JP2_Wavelet_Decomp_Get_Width(const JP2_Wavelet_Decomp* wd) { return wd->level[wd->start].size.width; }

int JP2_Wavelet_Decomp_Next_Line(JP2_Wavelet_Decomp* wd, void** line) {
  if (wd->delivered >= JP2_Wavelet_Decomp_Get_Line_Count(wd)) return 0;
  if (wd->reversible)
    *line = wd->wide ? NextOf<Rev32>(wd) : NextOf<Rev16>(wd);
  else
    *line = wd->wide ? NextOf<Float32>(wd) : NextOf<Fix16>(wd);
  wd->delivered++;
  return wd->error;
}
