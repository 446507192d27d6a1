/*
 * Builds a quarter-wave sine table once and does 16.16 matrix arithmetic on it. nSin folds any
 * angle into that quarter by symmetry and returns 2.30 values; xjMatrix_Trig and xjMatrix_Set turn
 * these into a yaw-then-pitch view matrix. Products of two entries are shifted right by 16 to stay
 * 16.16, and the float and 32-bit exports read the 16 entries in storage order.
 */
#include "source/chart3d/xj_matrix.h"

#include <cmath>

namespace {

// floor(16384 x sin(i x 90 / 1023 degrees)); the small allowance keeps the
// values that are whole numbers (entry 341: sin 30 = 0.5) from falling one
// short through the rounding of sin.
struct SinTable {
  S16 v[XJ_SINTAB_ENTRIES];
  SinTable() {
    for (int i = 0; i < 1024; ++i) {
      v[i] = (S16)std::floor(16384.0 * std::sin(i * (M_PI / 2.0) / 1023.0) + 1e-9);
    }
    v[1024] = 16384;
  }
};

const SinTable& table() {
  static const SinTable t;
  return t;
}

S32 nSin(S32 angle) {
  const S16* tab = table().v;
  // A full turn is 0x40000: bits 16 and 17 pick the quadrant and s >> 6 maps a quarter onto
  // entries 0 to 1024, e.g. 0x10000 takes case 1, index 0x400 = 1024, giving 16384 << 16 = 1 <<
  // 30.
  const S32 s = angle & 0x3FFFF;
  switch (s >> 16) {
    case 0:
      return (S32)tab[s >> 6] << 16;
    case 1:
      return (S32)tab[(0x20000 - s) >> 6] << 16;
    case 2:
      return -((S32)tab[(s - 0x20000) >> 6] << 16);
    default:
      return -((S32)tab[(0x40000 - s) >> 6] << 16);
  }
}

S64 llFix(F32 f) { return (S64)(f * 65536.0f); }

}  // namespace

const S16* const SinTab = table().v;

void xjMatrix_Identity(xjMatrix* m) {
  *m = xjMatrix{};
  m->m[0][0] = m->m[1][1] = m->m[2][2] = m->m[3][3] = 0x10000;
}

void xjMatrix_Multiply(xjMatrix* m0, const xjMatrix* m1, const xjMatrix* m2) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      S64 sum = 0;
      for (int k = 0; k < 4; ++k) sum += m2->m[c][k] * m1->m[k][r];
      // Each product of two 16.16 entries has 32 fraction bits; shifting the 64-bit sum returns it
      // to 16.16, rounding toward minus infinity.
      m0->m[c][r] = sum >> 16;
    }
  }
}

void xjMatrix_Translatex(xjMatrix* m, S32 x, S32 y, S32 z) {
  m->m[3][0] += x;
  m->m[3][1] += y;
  m->m[3][2] += z;
}

void xjMatrix_SetFOV(xjMatrix* m, F32 fov, F32 aspect, F32 zn, F32 zf) {
  const F32 h = (F32)(1.0 / std::tan((double)fov * 0.008726647));
  const F32 q = zf / (zf - zn);
  *m = xjMatrix{};
  m->m[0][0] = llFix(h / aspect);
  m->m[1][1] = llFix(h);
  m->m[2][2] = llFix(q);
  m->m[3][2] = llFix(-zn * q);
  // w takes z; with zn 1 and zf 101, q is 1.01, so z 1 maps to 0 and z 101 to 101 before the
  // divide by w, 0 and 1 after it.
  m->m[2][3] = 0x10000;
}

void xjMatrix_ToFloat(F32* dst, const xjMatrix* m) {
  const S64* e = &m->m[0][0];
  for (int i = 0; i < 16; ++i) dst[i] = (F32)e[i] * (1.0f / 65536.0f);
}

void xjMatrix_ToFix(S32* dst, const xjMatrix* m) {
  const S64* e = &m->m[0][0];
  for (int i = 0; i < 16; ++i) dst[i] = (S32)(U32)(U64)e[i];
}

void xjMatrix_Trig(S32 angle, TrigRec* t) {
  t->sin = nSin(angle);
  // The cosine is the sine a quarter turn (0x10000) later.
  t->cos = nSin((S32)((U32)angle + 0x10000u));
}

void xjMatrix_Set(xjMatrix* mat, S32 yaw, S32 pitch, S32 roll, const S32* center) {
  (void)roll;
  TrigRec ty, tp;
  xjMatrix_Trig(yaw, &ty);
  xjMatrix_Trig(pitch, &tp);
  const S64 cy = ty.cos >> 14, sy = ty.sin >> 14;
  const S64 cp = tp.cos >> 14, sp = tp.sin >> 14;
  const S64 c0 = center[0], c1 = center[1], c2 = center[2];
  S64(&m)[4][4] = mat->m;
  m[0][0] = cy;
  m[1][0] = 0;
  m[2][0] = -sy;
  const S64 t = (c0 * sy + c2 * cy) >> 16;
  m[3][0] = (c0 * cy - c2 * sy) >> 16;
  m[0][3] = m[1][3] = m[2][3] = 0;
  m[3][3] = 0x10000;
  m[0][1] = (sy * sp) >> 16;
  m[0][2] = (sy * cp) >> 16;
  m[1][1] = cp;
  m[1][2] = -sp;
  m[2][1] = (cy * sp) >> 16;
  m[2][2] = (cy * cp) >> 16;
  m[3][1] = (c1 * cp + t * sp) >> 16;
  m[3][2] = (t * cp - c1 * sp) >> 16;
}
