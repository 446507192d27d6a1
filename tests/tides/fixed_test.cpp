// The tide library's 16.16 fixed point: the pinned cases of each operation,
// then each operation against double precision over random arguments.
#include "source/tides/tc_fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// One pinned case: a label streamed on failure, the value computed as the table is built, and the
// exact value wanted.
struct Case {
  const char* what;
  fixed got;
  fixed want;
};

TEST(TideFixed, PinnedCases) {
  // Both lambdas write through these shared outputs and return one of them; each case's value is
  // taken as the array is built, so the order of the polar cases does not matter.
  fixed angle = 0, length = 0;
  auto polarAngle = [&](fixed x, fixed y) {
    cartesian_to_polar(x, y, &angle, &length);
    return angle;
  };
  auto polarLength = [&](fixed x, fixed y) {
    cartesian_to_polar(x, y, &angle, &length);
    return length;
  };
  // Halves round away from zero (1.5 to 2, −0.5 to −1), angles are in turns (0x4000 is a quarter),
  // the polar cases use raw units so (3,4) gives a length of 5 units, and values past the format
  // saturate at its two ends.
  const Case cases[] = {
      {"round 1.5", round_fixed_to_int(0x18000), 2},
      {"round 1.49998", round_fixed_to_int(0x17FFF), 1},
      {"round -1.5", round_fixed_to_int(-0x18000), -2},
      {"round -0.5", round_fixed_to_int(-0x8000), -1},
      {"round -0.49998", round_fixed_to_int(-0x7FFF), 0},
      {"scale 7/2", fixed_scale(7, 2), 4},
      {"scale -7/2", fixed_scale(-7, 2), -4},
      {"multiply 1*1", fixed_multiply(0x10000, 0x10000), 0x10000},
      {"multiply 1.5*-2", fixed_multiply(0x18000, -0x20000), -0x30000},
      {"multiply 0*-2", fixed_multiply(0, -0x20000), 0},
      {"long ratio 1/3", fixed_long_ratio(1, 3), 0x5555},
      {"long ratio 2/3", fixed_long_ratio(2, 3), 0xAAAB},
      {"divide 1/3", fixed_divide(0x10000, 0x30000), 0x5555},
      {"divide -7/2", fixed_divide(-0x70000, 0x20000), -0x38000},
      {"sin quarter", fixed_positive_sin(0x4000), 0x10000},
      {"sin half", fixed_positive_sin(0x8000), 0},
      {"sin three quarters", fixed_positive_sin(0xC000), -0x10000},
      {"sin of a turn and a quarter", fixed_positive_sin(0x14000), 0x10000},
      {"cos 0", fixed_positive_cos(0), 0x10000},
      {"root 4", fixed_square_root(0x40000), 0x20000},
      {"root 1", fixed_square_root(0x10000), 0x10000},
      {"root 0", fixed_square_root(0), 0},
      {"root 1/4", fixed_square_root(0x4000), 0x8000},
      {"root 100", fixed_square_root(100 << 16), 10 << 16},
      {"polar (1,0) angle", polarAngle(1, 0), 0},
      {"polar (1,0) length", polarLength(1, 0), 1},
      {"polar (0,1) angle", polarAngle(0, 1), 0x4000},
      {"polar (-1,0) angle", polarAngle(-1, 0), 0x8000},
      {"polar (0,-1) angle", polarAngle(0, -1), 0xC000},
      {"polar (3,4) length", polarLength(3, 4), 5},
      {"polar (0,0) length", polarLength(0, 0), 0},
      {"to fixed -0.5", tc_ToFixed(-0.5), -0x8000},
      {"to fixed 1/3", tc_ToFixed(1.0 / 3.0), 0x5555},
      {"int to fixed -3", int_to_fixed(-3), -0x30000},
      {"to fixed beyond the format", tc_ToFixed(1e6), 0x7FFFFFFF},
      {"to fixed below the format", tc_ToFixed(-1e6), (fixed)0x80000000u},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Zero counts as positive: it shares a sign with 5 but not with −5.
TEST(TideFixed, SignTests) {
  EXPECT_EQ(fixed_same_sign(-1, -5), 1);
  EXPECT_EQ(fixed_same_sign(0, 5), 1);
  EXPECT_EQ(fixed_same_sign(0, -5), 0);
  EXPECT_EQ(int_same_sign(-1, 1), 0);
}

// 16.16 to double: 0x18000 gives 1.5.
double f(fixed a) { return a / 65536.0; }

// Each operation over random arguments within the format, against double
// precision: the largest error in units of 1/65536.
TEST(TideFixed, AgainstDoublePrecision) {
  // A fixed seed makes the 200000 draws repeatable, so a failure reproduces.
  std::mt19937 rng(99);
  // Factors within ±100 keep each product within ±10000, inside the format; pos times two unit
  // draws leans the square roots towards small arguments.
  std::uniform_real_distribution<double> mag(-100.0, 100.0), unit(0.0, 1.0), pos(0.0, 30000.0);
  double worst[6] = {};
  for (int n = 0; n < 200000; ++n) {
    double x = mag(rng), y = mag(rng);
    fixed a = tc_ToFixed(x), b = tc_ToFixed(y);
    // Measured against the product of the already rounded inputs, so only the operation's own
    // error counts, in units of 1/65536.
    worst[0] = std::max(worst[0], std::fabs(f(fixed_multiply(a, b)) - f(a) * f(b)) * 65536);
    // Only quotients below 30000 in magnitude, which the format can hold, and never by zero.
    if (std::fabs(f(a)) < std::fabs(f(b)) * 30000 && b != 0)
      worst[1] = std::max(worst[1], std::fabs(f(fixed_divide(a, b)) - f(a) / f(b)) * 65536);
    double turn = unit(rng);
    fixed t = tc_ToFixed(turn);
    // The fixed sine and cosine take turns, so f(t) is scaled by 2π for the library functions.
    worst[2] = std::max(worst[2], std::fabs(f(fixed_positive_sin(t)) - std::sin(2 * M_PI * f(t))) * 65536);
    worst[2] = std::max(worst[2], std::fabs(f(fixed_positive_cos(t)) - std::cos(2 * M_PI * f(t))) * 65536);
    fixed r = tc_ToFixed(unit(rng));
    // fixed_reduced_atan answers in turns for arguments in [0, 1]; fixed_distance(r) is compared
    // with √(1 + r²).
    worst[3] = std::max(worst[3], std::fabs(f(fixed_reduced_atan(r)) - std::atan(f(r)) / (2 * M_PI)) * 65536);
    worst[3] = std::max(worst[3], std::fabs(f(fixed_distance(r)) - std::sqrt(1 + f(r) * f(r))) * 65536);
    fixed s = tc_ToFixed(pos(rng) * unit(rng) * unit(rng));
    double root = std::sqrt(f(s));
    // Absolute error for roots below 1, relative above: for s = 10000 the root 100 may be off by
    // 200 units.
    worst[4] = std::max(worst[4], std::fabs(f(fixed_square_root(s)) - root) * 65536 / std::max(1.0, root));
    fixed angle, length;
    cartesian_to_polar(a, b, &angle, &length);
    // atan2 gives (−½, ½] turns; adding a turn to the negatives brings it to [0, 1) for the
    // comparison.
    double want = std::atan2(f(b), f(a)) / (2 * M_PI);
    if (want < 0) want += 1;
    double da = std::fabs(f(angle) - want);
    // Across the wrap: 0.9999 against 0.0001 differs by 0.0002, not 0.9998.
    worst[5] = std::max(worst[5], std::min(da, 1 - da) * 65536);
    double len = std::hypot(f(a), f(b));
    worst[5] = std::max(worst[5], std::fabs(f(length) - len) * 65536 / std::max(1.0, len));
  }
  // The multiply drops the product of the two low bytes: up to one unit
  // more than the rounding.
  EXPECT_LE(worst[0], 1.5) << "multiply";
  EXPECT_LE(worst[1], 1.0) << "divide";
  // 512 steps a turn: the chord's error and two roundings.
  EXPECT_LE(worst[2], 2.5) << "sine and cosine";
  EXPECT_LE(worst[3], 2.0) << "arctangent and length factor";
  EXPECT_LE(worst[4], 2.0) << "square root (relative above 1)";
  EXPECT_LE(worst[5], 3.0) << "polar angle and length (relative above 1)";
}

}  // namespace
