// Fixed-point trigonometry of the lake-chart library: angles are radians x
// 256 (a full turn is about 1608), sines and cosines come out x 256.
#pragma once

#include "source/base/types.h"

int FxSin(int angle);
int FxCos(int angle);
// Square root with 8 fractional bits in and out (lowest 4 bits always 0).
U32 FxSqrt(U32 x);
// Whole degrees to a fixed-point angle, as the rotations compute it.
inline int FxAngleOfDegrees(int degrees) { return ((degrees * 256) / 180 * 804) >> 8; }
