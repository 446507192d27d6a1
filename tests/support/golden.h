// Golden-picture checks: compares a 565 picture with tests/golden/<name>.png.
//
// On a mismatch (or a missing golden) the test fails with the number and
// first position of differing pixels, and the actual picture is written to
// golden-actual/<name>.png beside the test program, with a map of the
// differences as golden-actual/<name>.diff.png (differing pixels magenta over
// a dimmed copy of the golden).
//
// With TESSIX_UPDATE_GOLDEN=1 in the environment the golden is (re)written
// from the actual picture instead and the check passes.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "source/base/types.h"
#include "source/platform/host/host_png.h"

// The check itself; source_dir is the root of the source tree.
::testing::AssertionResult GoldenMatches(const char* source_dir, const U16* pixels, int width, int height,
                                         int stride_pixels, const char* name);

// How far a picture drawn by a software rasteriser may stray from its
// golden: a pixel differs when one of its channels, widened to 8 bits,
// differs by more than channel; at most fraction of all pixels may differ.
// The default is the exact check.
struct GOLDEN_TOLERANCE {
  int channel = 0;
  double fraction = 0.0;
};
::testing::AssertionResult GoldenMatchesWithin(const char* source_dir, const U16* pixels, int width, int height,
                                               int stride_pixels, const char* name, const GOLDEN_TOLERANCE& tolerance);

#ifdef TESSIX_SOURCE_DIR
// pixels: width x height, rows stride_pixels apart, the first row the top of
// the picture. name may hold folders ("display/cls").
inline void ExpectMatchesGolden(const U16* pixels, int width, int height, int stride_pixels, const char* name) {
  EXPECT_TRUE(GoldenMatches(TESSIX_SOURCE_DIR, pixels, width, height, stride_pixels, name)) << "golden " << name;
}

inline void ExpectMatchesGoldenWithin(const U16* pixels, int width, int height, int stride_pixels, const char* name,
                                      const GOLDEN_TOLERANCE& tolerance) {
  EXPECT_TRUE(GoldenMatchesWithin(TESSIX_SOURCE_DIR, pixels, width, height, stride_pixels, name, tolerance))
      << "golden " << name;
}

// A golden read whole, for a test that waits for the running unit's screen
// to show it: its pixels, or empty (with a failure added) when the file is
// missing or not width x height.
inline std::vector<U16> TEST_ReadGolden(const char* name, int width, int height) {
  std::vector<U16> px;
  int w = 0, h = 0;
  std::string error;
  const std::string path = std::string(TESSIX_SOURCE_DIR "/tests/golden/") + name + ".png";
  if (!HOST_bReadPng565(path.c_str(), &px, &w, &h, &error)) {
    ADD_FAILURE() << path << ": " << error;
    return {};
  }
  if (w != width || h != height) {
    ADD_FAILURE() << path << " is " << w << " x " << h << ", not " << width << " x " << height;
    return {};
  }
  return px;
}
#endif

// TESSIX_UPDATE_GOLDEN=1: goldens are being written, not compared.
inline bool TEST_bUpdatingGoldens() {
  const char* update = getenv("TESSIX_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}
