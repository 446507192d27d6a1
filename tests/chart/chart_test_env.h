// Shared by the chart view's tests: a private installation and host root,
// card folders in the slots and the internal flash, and map directories
// built in memory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "source/chartengine/gr_context.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_view.h"
#include "source/core/h_database.h"
#include "tests/support/db_test_env.h"
#include "tools/chartcard/card_image.h"

namespace charttest {

inline dbtest::TempInstall& s_install = dbtest::Install();

inline FOURCHARID K(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }
inline void SetU32(const char* key, U32 v) {
  H_DATABASE_bUpdateEverythingU32(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
inline void SetBool(const char* key, BOOLEAN v) {
  H_DATABASE_bUpdateEverythingBoolean(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
inline U32 U32Key(const char* key, U32 dflt = 0xDEADBEEF) {
  U32 v = dflt;
  return H_DATABASE_bFetchU32(K(key), &v) ? v : dflt;
}

inline std::string Root() { return s_install.base + "/root"; }
// The unit folder of a slot ("/mnt/mmcN") and of the internal charts.
inline std::string SlotFolder(int slot) { return Root() + "/mnt/mmc" + std::to_string(slot); }
inline std::string FlashCharts() { return Root() + "/usr/tessix/ZAVIDODA/CHARTS"; }

inline void ClearCards() {
  std::error_code ec;
  std::filesystem::remove_all(SlotFolder(0), ec);
  std::filesystem::remove_all(SlotFolder(1), ec);
  std::filesystem::remove_all(FlashCharts(), ec);
  SetBool("CSD0", FALSE);
  SetBool("CSD1", FALSE);
}

// A chart file of one map per header given, each map header record
// pointed at by the map directory (record 4).
inline chartcard::CardImage ChartFile(const std::vector<chartcard::MapHeaderFields>& maps) {
  using namespace chartcard;
  CardImage img;
  const uint32_t dirAt = img.Record(4, [&] {
    Bytes b;
    for (size_t i = 0; i < maps.size(); i++) b.u32(0);
    return b;
  }());
  for (size_t i = 0; i < maps.size(); i++) {
    const uint32_t at = img.Here();
    img.Record(17, maps[i].body());
    img.Patch32(dirAt + (uint32_t)(4 * i), at);
  }
  img.Link(CardImage::kEnd);
  return img;
}

inline void WriteFile(const std::string& path, const chartcard::CardImage& img) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_TRUE(img.Save(path));
}
inline void WriteEmpty(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path).close();
}

}  // namespace charttest
