// The waypoint manager's list orders and name search over a full store
// (2700 waypoints linked in the root, with the root's body slots the whole
// table). Sorting 3150 listed items (the waypoints, some of them twice;
// names, times, icons and boat distances read from the store) in each
// order is set beside the baseline std::sort of the same 3150 keys already
// taken; the name search walks the group tree from the root beside a plain
// scan of the waypoint table for the same text.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_search.h"
#include "source/wpmanager/t_wpm_sort.h"

namespace {

struct Store {
  std::string base;
  std::vector<U16> ids;
  Store() {
    char pattern[] = "/tmp/tessix-wpmbench-XXXXXX";
    base = mkdtemp(pattern);
    setenv("TESSIX_HOST_ROOT", base.c_str(), 1);
    std::filesystem::create_directories(base + "/usr/tessix");
    NAVSTORE_vInstall();
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 0x60000000u, P_NORMAL);
    NAV_NVRAM_vErase();
    NAV_NVRAM_vInit();
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_vInitTracksWaypointsRoutes();
    L_MUTEX_Unlock(RES_NAV_DATA);
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    static const char* const kWords[] = {"Anchor", "Bank", "Cove", "dock", "Eddy", "ferry", "Stan", "reef"};
    for (U16 i = 0; i < 2700; ++i) {
      WAYPOINT w{};
      w.vSetStatus(WP_STATUS_PERMANENT);
      w.u8Icon = (U8)(i * 7 % 72);
      w.u32DateTime = 0x5A000000u + (U32)(i * 7919 % 3000);
      w.pt.x = (S32)(i * 977 % 5000) * 40;
      w.pt.y = (S32)(i * 331 % 5000) * 40;
      snprintf(w.sName, sizeof w.sName, "%s%u", kWords[i % 8], (unsigned)(i * 37 % 2700));
      const U16 id = T_NAV_TWR_nAddWaypoint(&w, TRUE);
      if (id == NAV_NONE_ID) continue;
      if (!T_NAV_GROUP_DATA_bAddLink(root, id)) fprintf(stderr, "waypoint %u not linked\n", (unsigned)i);
      ids.push_back(id);
    }
    // 3150 entries: the waypoints and the first ones again.
    for (size_t i = 0; ids.size() < NG_LIST_MAX; ++i) ids.push_back(ids[i]);
  }
  ~Store() {
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  }
};

Store& TheStore() {
  static Store s;
  return s;
}

void BM_ManagerSort(benchmark::State& state) {
  Store& st = TheStore();
  const S32 order = (S32)state.range(0);
  for (auto _ : state) {
    std::copy(st.ids.begin(), st.ids.end(), g_NG.s_u16ListIDs);
    g_NG.s_u16ListCount = (U16)st.ids.size();
    T_NAV_GROUP_vSortByOrder(order);
    benchmark::DoNotOptimize(g_NG.s_u16ListIDs[0]);
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)st.ids.size());
}
BENCHMARK(BM_ManagerSort)->DenseRange(SORTBY_ATOZ, SORTBY_ICON)->Unit(benchmark::kMicrosecond);

// Baseline: std::sort of the same entries with the keys taken beforehand.
void BM_BaselineStdSortOfTakenKeys(benchmark::State& state) {
  Store& st = TheStore();
  const S32 order = (S32)state.range(0);
  std::vector<CMP_DATA> keys;
  for (U16 id : st.ids) keys.push_back(NG_tSortEntry(id, order == SORTBY_DISTANCE));
  for (auto _ : state) {
    std::vector<CMP_DATA> v = keys;
    std::sort(v.begin(), v.end(), [order](const CMP_DATA& a, const CMP_DATA& b) { return NG_bSortsBefore(order, a, b); });
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)st.ids.size());
}
BENCHMARK(BM_BaselineStdSortOfTakenKeys)->DenseRange(SORTBY_ATOZ, SORTBY_ICON)->Unit(benchmark::kMicrosecond);

void BM_ManagerNameSearch(benchmark::State& state) {
  TheStore();
  SEARCHBYMODE c{};
  snprintf(c.sName, sizeof c.sName, "%s", "an");
  for (auto _ : state) {
    T_NAV_GROUP_vSearchData(&c, SEARCHBY_NAME);
    benchmark::DoNotOptimize(g_NG.s_u16ListCount);
  }
}
BENCHMARK(BM_ManagerNameSearch)->Unit(benchmark::kMicrosecond);

// Baseline: a plain scan of the waypoint table with the C library's
// case-insensitive substring search.
void BM_BaselineTableScan(benchmark::State& state) {
  TheStore();
  for (auto _ : state) {
    U32 n = 0;
    for (U16 slot = 0; slot < NAV_WAYPOINTS; ++slot) {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(slot);
      if (w == nullptr || w->u8Status() != WP_STATUS_PERMANENT) continue;
      char name[13] = {};
      memcpy(name, w->sName, 12);
      if (strcasestr(name, "an") != nullptr) ++n;
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_BaselineTableScan)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
