// The navigation store's start-up scan of 3000 waypoint files (one small
// file per item) against the baseline of reading the same bytes from one
// file, the price of a store that survives a kill at any moment.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "source/common/nav_types.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/platform/platform.h"

namespace {

struct Root {
  std::string base;
  Root() {
    char pattern[] = "/tmp/tessix-navbench-XXXXXX";
    base = mkdtemp(pattern);
    setenv("TESSIX_HOST_ROOT", base.c_str(), 1);
    std::filesystem::create_directories(base + "/usr/tessix");
    NAV_NVRAM_vInit();
    WAYPOINT w{};
    w.vSetStatus(WP_STATUS_PERMANENT);
    // One WAYPOINT is reused for every slot and only its x and name change, so slot s gets x = s
    // and a name such as WP007 or WP2999.
    for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
      w.pt.x = s;
      snprintf(w.sName, sizeof w.sName, "WP%03u", (unsigned)s);
      T_NAV_NVRAM_vSaveWaypoint(&w, s, TRUE);
    }
    // The baseline: the same 3000 headers and records in one file.
    FILE* one = fopen((base + "/one.bin").c_str(), "wb");
    std::vector<char> bytes;
    for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
      // Each slot's file is named by its number and only its first 36 bytes are copied. A missing
      // or shorter file adds nothing, so one.bin then falls short and the baseline reports a short
      // read.
      FILE* f = fopen((PLATFORM_sResolvePath(NAV_DIR_WAYPOINTS) + "/" + std::to_string(s)).c_str(), "rb");
      char b[36];
      if (f != nullptr && fread(b, 1, sizeof b, f) == sizeof b) fwrite(b, 1, sizeof b, one);
      if (f != nullptr) fclose(f);
    }
    fclose(one);
  }
  ~Root() {
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  }
};

Root& TheRoot() {
  static Root root;
  return root;
}

void BM_ScanWaypointFiles(benchmark::State& state) {
  TheRoot();
  // Static storage keeps this large table off the stack and reuses it across runs.
  static WAYPOINT table[NAV_WAYPOINTS];
  for (auto _ : state) {
    // Reset on each run; the scan reports its count through this variable, and any count other
    // than NAV_WAYPOINTS stops the benchmark.
    S32 max = 0;
    T_NAV_NVRAM_vScanData(table, NAV_DIR_WAYPOINTS, &max);
    benchmark::DoNotOptimize(max);
    if (max != NAV_WAYPOINTS) state.SkipWithError("not every waypoint loaded");
  }
  state.SetItemsProcessed((int64_t)state.iterations() * NAV_WAYPOINTS);
}

void BM_ReadOneFileBaseline(benchmark::State& state) {
  const std::string path = TheRoot().base + "/one.bin";
  // Sized to exactly what Root wrote when every waypoint file gave its 36 bytes.
  std::vector<char> bytes(NAV_WAYPOINTS * 36);
  for (auto _ : state) {
    FILE* f = fopen(path.c_str(), "rb");
    const size_t n = f != nullptr ? fread(bytes.data(), 1, bytes.size(), f) : 0;
    if (f != nullptr) fclose(f);
    benchmark::DoNotOptimize(bytes.data());
    if (n != bytes.size()) state.SkipWithError("short read");
  }
  // Counts waypoints, not bytes, so the items per second compare directly with the scan.
  state.SetItemsProcessed((int64_t)state.iterations() * NAV_WAYPOINTS);
}

}  // namespace

BENCHMARK(BM_ScanWaypointFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOneFileBaseline)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
