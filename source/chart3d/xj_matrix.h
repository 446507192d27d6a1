// 16.16 fixed-point matrices and the sine table of the 3D scene. Angles are
// in 1/262144 turn (0x10000 is 90 degrees); only the low 18 bits count.
#pragma once

#include "source/chart3d/xj_types.h"

constexpr S32 XJ_SINTAB_ENTRIES = 1025;
// A quarter sine wave, 1.0 = 16384; entries 1023 and 1024 are both 16384.
extern const S16* const SinTab;

void xjMatrix_Identity(xjMatrix* m);
// m0 = m1 x m2 (m2 applies first); m0 must be neither operand.
void xjMatrix_Multiply(xjMatrix* m0, const xjMatrix* m1, const xjMatrix* m2);
void xjMatrix_Translatex(xjMatrix* m, S32 x, S32 y, S32 z);
void xjMatrix_SetFOV(xjMatrix* m, F32 fov, F32 aspect, F32 zn, F32 zf);
void xjMatrix_ToFloat(F32* dst, const xjMatrix* m);
void xjMatrix_ToFix(S32* dst, const xjMatrix* m);
void xjMatrix_Trig(S32 angle, TrigRec* t);
// Turn by yaw about the vertical axis, tilt by pitch, after moving by the
// 16.16 position center (the negated eye). roll is not used.
void xjMatrix_Set(xjMatrix* mat, S32 yaw, S32 pitch, S32 roll, const S32* center);
