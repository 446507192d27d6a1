// A card of 121 track files loaded into an empty store (the store keeps
// 50, the note says the others were skipped) against the baseline of
// reading the same 121 files whole. The counter stall_ms is the longest
// stretch in which the import kept the navigation task from serving its
// mail and its one-second update.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_data_import.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"

namespace {

constexpr int kTracks = 121;
constexpr const char* kCard = "/usr/tessix/card0/TESSIX";

// A current-version track file: two points, the step leading to the last.
std::vector<U8> vTrackFile(int n) {
  // An 8-byte head and a 131072-byte body, all zero except the bytes set below; t points at the
  // body.
  std::vector<U8> f(8 + 131072, 0);
  // Byte 5 cycles through 0 to 49 with n; the other head bytes are the same in every file.
  f[0] = 1, f[1] = 3, f[5] = (U8)(n % 50);
  // Writes v most significant byte first at offset o of the whole file, not of t: be32(12,
  // 0x01020304) puts 01 02 03 04 into t[4..7].
  auto be32 = [&](size_t o, S32 v) {
    for (int k = 0; k < 4; ++k) f[o + k] = (U8)((U32)v >> (24 - 8 * k));
  };
  U8* t = f.data() + 8;
  t[1] = 2;
  be32(8 + 4, 0x5C000000 + n);
  be32(8 + 8, 10 * n), be32(8 + 12, 10);
  be32(8 + 16, 10 * n + 10), be32(8 + 20, 20);
  // The names TRK000 to TRK120, with their terminator, fit well inside the 20 bytes allowed.
  snprintf((char*)t + 40, 20, "TRK%03d", n);
  t[61] = 10, t[63] = 10;
  return f;
}

struct Card {
  std::string base;
  std::vector<std::string> files;
  Card() {
    char pattern[] = "/tmp/tessix-navimport-XXXXXX";
    base = mkdtemp(pattern);
    setenv("TESSIX_HOST_ROOT", base.c_str(), 1);
    std::filesystem::create_directories(base + "/usr/tessix");
    // The card folder is made at the host path PLATFORM_sResolvePath gives for kCard, and only
    // after TESSIX_HOST_ROOT has been set above.
    std::filesystem::create_directories(PLATFORM_sResolvePath(kCard));
    for (int n = 0; n < kTracks; ++n) {
      char name[16];
      snprintf(name, sizeof name, "/%03d.ZT", n);
      files.push_back(PLATFORM_sResolvePath(kCard) + name);
      const std::vector<U8> f = vTrackFile(n);
      std::ofstream(files.back(), std::ios::binary).write((const char*)f.data(), (std::streamsize)f.size());
    }
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    NAVSTORE_vInstall();
    NAV_DATA_vSetImportPauses(FALSE);
  }
  ~Card() {
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  }
};

Card& TheCard() {
  // Built on the first call from either benchmark and shared by both; its destructor removes the
  // whole temporary tree when the program ends.
  static Card card;
  return card;
}

using Clock = std::chrono::steady_clock;
Clock::time_point s_last;
double s_stallMs = 0;
// Keeps the longest gap between two calls: calls at 0, 30 and 75 ms leave s_stallMs at 45. It is
// handed to the hook installer below and also called once after the import returns, so the stretch
// after the last call counts too.
void vServed() {
  const Clock::time_point now = Clock::now();
  s_stallMs = std::max(s_stallMs, std::chrono::duration<double, std::milli>(now - s_last).count());
  s_last = now;
}

void BM_ImportTracksFromCard(benchmark::State& state) {
  TheCard();
  T_NAV_vServeDuringImport_Install(&vServed);
  double worst = 0;
  for (auto _ : state) {
    // Erasing and re-creating the store stays out of the timing, so each run imports into an empty
    // store.
    state.PauseTiming();
    NAV_NVRAM_vErase();
    NAV_NVRAM_vInit();
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_vInitTracksWaypointsRoutes();
    L_MUTEX_Unlock(RES_NAV_DATA);
    state.ResumeTiming();
    // Reset after timing resumes, so the first gap runs from the start of this import and not from
    // the set-up.
    s_stallMs = 0;
    s_last = Clock::now();
    NAV_DATA_vImportFolder(0, kCard);
    vServed();
    worst = std::max(worst, s_stallMs);
    // A run that ends with any count other than 50 tracks stops the benchmark, with the import's
    // own note as its error.
    if (NAV_DATA_pGetImportResult()->nTracks != 50) state.SkipWithError(NAV_DATA_pGetImportResult()->acNote);
  }
  T_NAV_vServeDuringImport_Install(nullptr);
  state.counters["stall_ms"] = worst;
  state.SetItemsProcessed((int64_t)state.iterations() * kTracks);
}

void BM_ReadTrackFilesBaseline(benchmark::State& state) {
  const Card& card = TheCard();
  std::vector<char> bytes(8 + 131072);
  for (auto _ : state) {
    for (const std::string& path : card.files) {
      FILE* f = fopen(path.c_str(), "rb");
      const size_t n = f != nullptr ? fread(bytes.data(), 1, bytes.size(), f) : 0;
      if (f != nullptr) fclose(f);
      benchmark::DoNotOptimize(bytes.data());
      if (n != bytes.size()) state.SkipWithError("short read");
    }
  }
  state.SetItemsProcessed((int64_t)state.iterations() * kTracks);
}

}  // namespace

BENCHMARK(BM_ImportTracksFromCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTrackFilesBaseline)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
