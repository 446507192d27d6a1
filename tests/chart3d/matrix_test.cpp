// The 3D scene's fixed-point matrices: sine table, perspective, view
// matrix, products and the two matrix stacks.
#include "source/chart3d/xj_display.h"
#include "source/chart3d/xj_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

// SinTab holds sines scaled so 16384 is 1.0, with index 1024 a quarter turn; index 341 is about 30
// degrees, so 8192 (0.5), and 512 is 45 degrees, so 11594 (about 0.7077). The entry at 1024
// repeats 1023's peak.
TEST(SceneTrig, TableAndQuadrants) {
  EXPECT_EQ(SinTab[0], 0);
  EXPECT_EQ(SinTab[341], 8192);
  EXPECT_EQ(SinTab[512], 11594);
  EXPECT_EQ(SinTab[1023], 16384);
  EXPECT_EQ(SinTab[1024], 16384);
  struct {
    S32 angle, sin, cos;
  } const cases[] = {
      {0, 0, 0x40000000},         {0x8000, 11594 << 16, 11594 << 16}, {0x10000, 0x40000000, 0},
      {0x40000, 0, 0x40000000},   {-0x10000, -0x40000000, 0},         {0x20000, 0, -0x40000000},
      {0x30000, -0x40000000, 0},
  };
  // xjMatrix_Trig takes angles where 0x10000 is a quarter turn and 0x40000 a whole one, and
  // returns sine and cosine with 0x40000000 as 1.0. The table value 11594 at 0x8000 comes back
  // shifted up 16 bits; a negative angle negates the sine.
  for (const auto& c : cases) {
    TrigRec t;
    xjMatrix_Trig(c.angle, &t);
    EXPECT_EQ(t.sin, c.sin) << std::hex << c.angle;
    EXPECT_EQ(t.cos, c.cos) << std::hex << c.angle;
  }
}

// Entries are 16.16 fixed point. With a 35-degree field, cot(17.5 degrees) is 3.1716, giving
// 207853; divided by the 4/3 aspect it is 2.379, giving 155890. Entry [3][2] is -0.1, the near
// plane (-6553), and entry [2][3] carries z into w.
TEST(SceneMatrix, FieldOfViewOfTheChartView) {
  xjMatrix m;
  xjMatrix_SetFOV(&m, 35.0f, 4.0f / 3.0f, 0.1f, 10000.0f);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      S64 expected = 0;
      if (c == 0 && r == 0) expected = 155890;
      if (c == 1 && r == 1) expected = 207853;
      if (c == 2 && r == 2) expected = 65536;
      if (c == 3 && r == 2) expected = -6553;
      if (c == 2 && r == 3) expected = 65536;
      EXPECT_EQ(m.m[c][r], expected) << c << "," << r;
    }
}

// With zero angles and a zero centre the view matrix is the identity. A quarter-turn yaw swaps x
// and z, and the centre (1, 0, 0) moves the translation to (0, 0, 1): the translation is the
// rotation applied to the centre.
TEST(SceneMatrix, ViewMatrixIdentityAndQuarterTurn) {
  const S32 origin[3] = {0, 0, 0};
  xjMatrix m, id;
  xjMatrix_Set(&m, 0, 0, 0, origin);
  xjMatrix_Identity(&id);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_EQ(m.m[c][r], id.m[c][r]) << c << "," << r;
  const S32 one[3] = {0x10000, 0, 0};
  xjMatrix_Set(&m, 0x10000, 0, 0, one);
  EXPECT_EQ(m.m[0][0], 0);
  EXPECT_EQ(m.m[2][0], -0x10000);
  EXPECT_EQ(m.m[0][2], 0x10000);
  EXPECT_EQ(m.m[3][0], 0);
  EXPECT_EQ(m.m[3][1], 0);
  EXPECT_EQ(m.m[3][2], 0x10000);
}

// Both conversions flatten [column][row] into index column*4+row, so f[14] is m[3][2]. ToFloat
// divides the full 64-bit value by 65536: -2^40 becomes -2^24. ToFix keeps only the low 32 bits:
// 0x123456789 gives 0x23456789, and -2^40 gives 0.
TEST(SceneMatrix, ForTheGpuAndAsWords) {
  xjMatrix m{};
  m.m[0][0] = 0x18000;               // 1.5
  m.m[0][1] = -0x4000;               // -0.25
  m.m[3][2] = (S64)0x123456789LL;    // beyond 32 bits: the low word
  m.m[3][3] = -((S64)1 << 40);
  F32 f[16];
  S32 w[16];
  xjMatrix_ToFloat(f, &m);
  xjMatrix_ToFix(w, &m);
  EXPECT_EQ(f[0], 1.5f);
  EXPECT_EQ(f[1], -0.25f);
  EXPECT_EQ(f[14], (F32)0x123456789LL / 65536.0f);
  EXPECT_EQ(f[15], -16777216.0f);
  EXPECT_EQ(w[0], 0x18000);
  EXPECT_EQ(w[1], -0x4000);
  EXPECT_EQ(w[14], 0x23456789);
  EXPECT_EQ(w[15], 0);
}

// Plain double-precision 4 x 4 arithmetic, [column][row] as the scene.
struct Dm {
  double m[4][4];
};
// The product is a*b in column-major form: o[c][r] sums a's row r times b's column c.
Dm Mul(const Dm& a, const Dm& b) {
  Dm o{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) o.m[c][r] += a.m[k][r] * b.m[c][k];
  return o;
}
Dm ToD(const xjMatrix& x) {
  Dm d;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) d.m[c][r] = (double)x.m[c][r] / 65536.0;
  return d;
}
// Allows two 16.16 units of rounding per entry and stops at the first miss.
void ExpectNear(const xjMatrix& got, const Dm& want) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) ASSERT_NEAR((double)got.m[c][r] / 65536.0, want.m[c][r], 2.0 / 65536.0) << c << "," << r;
}

// The fixed seed makes the 500 random cases the same on every run. Entries lie within +-4.0 and
// angles within +-1 turn.
TEST(SceneMatrix, ProductAndViewMatrixAgainstDoubles) {
  std::mt19937 rng(2026);
  std::uniform_int_distribution<S64> entry(-4 * 65536, 4 * 65536);
  std::uniform_int_distribution<S32> angle(-0x40000, 0x40000);
  std::uniform_int_distribution<S32> position(-1000 * 65536, 1000 * 65536);
  for (int i = 0; i < 500; ++i) {
    xjMatrix a, b, p;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) {
        a.m[c][r] = entry(rng);
        b.m[c][r] = entry(rng);
      }
    xjMatrix_Multiply(&p, &a, &b);
    ExpectNear(p, Mul(ToD(a), ToD(b)));

    // R = Rx(pitch) Ry(yaw) with the table's sines, translation R c.
    const S32 yaw = angle(rng), pitch = angle(rng);
    const S32 center[3] = {position(rng), position(rng), position(rng)};
    xjMatrix v;
    xjMatrix_Set(&v, yaw, pitch, 0, center);
    TrigRec ty, tp;
    xjMatrix_Trig(yaw, &ty);
    xjMatrix_Trig(pitch, &tp);
    // Shifting right by 14 turns Trig's 2.30 values into 16.16, so the reference matrix uses the
    // same rounded sines as xjMatrix_Set.
    const double cy = (ty.cos >> 14) / 65536.0, sy = (ty.sin >> 14) / 65536.0;
    const double cp = (tp.cos >> 14) / 65536.0, sp = (tp.sin >> 14) / 65536.0;
    const Dm ry = {{{cy, 0, sy, 0}, {0, 1, 0, 0}, {-sy, 0, cy, 0}, {0, 0, 0, 1}}};
    const Dm rx = {{{1, 0, 0, 0}, {0, cp, -sp, 0}, {0, sp, cp, 0}, {0, 0, 0, 1}}};
    Dm want = Mul(rx, ry);
    const double c[3] = {center[0] / 65536.0, center[1] / 65536.0, center[2] / 65536.0};
    // The translation column is R times the centre, not minus it, matching the quarter-turn case
    // above.
    for (int r = 0; r < 3; ++r) want.m[3][r] = want.m[0][r] * c[0] + want.m[1][r] * c[1] + want.m[2][r] * c[2];
    ExpectNear(v, want);
  }
}

// The member pointer lets one loop check the model-view and projection stacks alike. Each stack
// takes 14 pushes; a 15th push, or a pop at depth 0, leaves the depth unchanged and sets that
// stack's error code.
TEST(SceneStacks, PushPopLimitsAndErrors) {
  auto d = std::make_unique<xjDisplay>();
  *d = xjDisplay{};
  struct {
    S32 mode;
    S32 xjDisplay::*ptr;
    U32 overflow, underflow;
  } const stacks[] = {{XJ_MODELVIEW, &xjDisplay::MVStackPtr, XJ_ERR_MVStackOverflow, XJ_ERR_MVStackUnderflow},
                      {XJ_PROJECTION, &xjDisplay::ProjStackPtr, XJ_ERR_ProjStackOverflow, XJ_ERR_ProjStackUnderflow}};
  for (const auto& s : stacks) {
    d->Error = 0;
    xjDisplay_MatrixMode(d.get(), s.mode);
    xjDisplay_LoadIdentity(d.get());
    xjDisplay_Translatex(d.get(), 0x30000, -0x20000, 0x10000);
    for (int i = 0; i < 14; ++i) xjDisplay_PushMatrix(d.get());
    EXPECT_EQ((*d).*s.ptr, 14);
    EXPECT_EQ(d->Error, 0);
    xjDisplay_PushMatrix(d.get());  // the 15th push is refused
    EXPECT_EQ((*d).*s.ptr, 14);
    EXPECT_EQ((U32)d->Error, s.overflow);
    for (int i = 0; i < 14; ++i) xjDisplay_PopMatrix(d.get());
    EXPECT_EQ((*d).*s.ptr, 0);
    xjDisplay_PopMatrix(d.get());
    EXPECT_EQ((*d).*s.ptr, 0);
    EXPECT_EQ((U32)d->Error, s.underflow);
    // After all the pops, LoadIdentity replaces the earlier 3-unit x translation at slot 0.
    xjDisplay_LoadIdentity(d.get());
    const xjMatrix& top = s.mode == XJ_MODELVIEW ? d->ModelView[0] : d->Projection[0];
    EXPECT_EQ(top.m[3][0], 0);
  }
  // The texture mode has no stack: nothing happens, no error.
  d->Error = 0;
  xjDisplay_MatrixMode(d.get(), XJ_TEXTURE);
  xjDisplay_PushMatrix(d.get());
  xjDisplay_PopMatrix(d.get());
  EXPECT_EQ(d->Error, 0);
}

TEST(SceneStacks, TranslationOnIdentityAndCombinedTransform) {
  auto d = std::make_unique<xjDisplay>();
  *d = xjDisplay{};
  xjDisplay_MatrixMode(d.get(), XJ_MODELVIEW);
  xjDisplay_LoadIdentity(d.get());
  xjDisplay_Translatex(d.get(), 0x30000, -0x20000, 0x18000);
  xjMatrix want;
  xjMatrix_Identity(&want);
  want.m[3][0] = 0x30000;
  want.m[3][1] = -0x20000;
  want.m[3][2] = 0x18000;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_EQ(d->ModelView[0].m[c][r], want.m[c][r]) << c << "," << r;
  xjDisplay_MatrixMode(d.get(), XJ_PROJECTION);
  xjDisplay_LoadIdentity(d.get());
  xjDisplay_Perspective(d.get(), 35.0f, 4.0f / 3.0f, 0.1f, 10000.0f);
  xjDisplay_CombineMatrices(d.get());
  // Projection x translation: the translated origin lands at
  // (155890 x 3, 207853 x -2, ...) before the divide.
  EXPECT_EQ(d->Combine.m[3][0], (155890LL * 0x30000) >> 16);
  EXPECT_EQ(d->Combine.m[3][1], (207853LL * -0x20000) >> 16);
  // The perspective's [2][3] entry copies z, 1.5 (0x18000), into w, the divisor that later gives
  // depth.
  EXPECT_EQ(d->Combine.m[3][3], 0x18000);
}

}  // namespace
