/*
 * Fills the cos and sin tables once, even when called from several threads at the same time: 512
 * steps per turn, with values times 64 and rounded.
 */
#include "source/terrain/dam_angle.h"

#include <atomic>
#include <cmath>
#include <mutex>

S32 cosTable[DAM_ANGLE_STEPS];
S32 sinTable[DAM_ANGLE_STEPS];

void InitCosSinTables(void) {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < DAM_ANGLE_STEPS; ++i) {
      // Step 64 is an eighth of a turn: 64 x 0.7071 = 45.25, which rounds to 45.
      const double a = i * 2.0 * M_PI / DAM_ANGLE_STEPS;
      // Rounded to nearest, halves away from zero.
      cosTable[i] = (S32)std::lround(std::cos(a) * 64.0);
      sinTable[i] = (S32)std::lround(std::sin(a) * 64.0);
    }
  });
}
