// Chart files for the engine's tests: images written into the internal
// flash folder of a host root of the test program's own and opened
// through the block cache.
#pragma once

#include <filesystem>
#include <string>

#include "source/chartcache/u_chart_cache.h"
#include "tests/support/temp_root.h"
#include "tools/chartcard/card_image.h"

namespace chart_test {

inline const std::string& Root() {
  static const std::string r = [] {
    std::string d = temp_root::MakeHostRoot("chartengine_test");
    std::filesystem::create_directories(d + "/usr/tessix");
    return d;
  }();
  return r;
}

// Opens the image as an internal chart file; the chart id.
inline SINT Open(const chartcard::CardImage& image, const std::string& name = "t.zv2") {
  image.Save(Root() + "/usr/tessix/" + name);
  return (SINT)U_CHART_CACHE_u32OpenChartFile(DEVICE_FLASHNAND, ("/usr/tessix/" + name).c_str(), CHART_FILETYPE_ZV2);
}

// Runs work at a recovery point; false when a chart read failed.
template <class F>
bool Read(F&& work) {
  return U_CHART_CACHE_bRecoveryPoint(std::forward<F>(work)) != 0;
}

}  // namespace chart_test
