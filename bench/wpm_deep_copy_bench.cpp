// The waypoint manager's deep copy of a locked group of 1000 waypoints to
// the shared side (a new group header, 1000 converted waypoints added and
// linked) beside the baseline: the store's own add and link of the same
// 1000 shared waypoints into a new group. The copies are unlinked and
// collected between iterations, outside the timing.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "source/wpmanager/t_wpm_edit.h"

namespace {

constexpr int kItems = 1000;

struct Store {
  std::string base;
  U16 root = NAV_NONE_ID, locked = NAV_NONE_ID;
  std::vector<WAYPOINT> records;
  Store() {
    char pattern[] = "/tmp/tessix-wpmcopy-XXXXXX";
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
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    locked = NewGroup("Locked", TRUE);
    for (int i = 0; i < kItems; ++i) {
      WAYPOINT w{};
      w.vSetStatus(WP_STATUS_PERMANENT);
      w.vSetWpNotShared(TRUE);
      w.u8Icon = (U8)(i % 72);
      w.u32DateTime = 0x5A000000u + (U32)i;
      w.pt.x = i * 40;
      w.pt.y = i * 30;
      snprintf(w.sName, sizeof w.sName, "WP%04d", i);
      const U16 id = T_NAV_TWR_nAddWaypoint(&w, TRUE);
      if (id == NAV_NONE_ID || !T_NAV_GROUP_DATA_bAddLink(locked, id)) fprintf(stderr, "waypoint %d not filed\n", i);
      w.vSetWpNotShared(FALSE);
      records.push_back(w);
    }
  }
  U16 NewGroup(const char* name, BOOLEAN bLocked) {
    GROUP_HEADER h{};
    h.vSetStatus(WP_STATUS_GROUP_HEADER);
    h.vSetWpNotShared(bLocked);
    h.u16ParentIndex = root;
    h.u16FirstBodyIndex = NAV_NONE_ID;
    snprintf(h.sName, sizeof h.sName, "%s", name);
    const U16 g = T_NAV_GROUP_DATA_nNewGroup(&h);
    (void)T_NAV_GROUP_DATA_bAddLink(root, g);
    return g;
  }
  // The copy unlinked and collected.
  void Drop(U16 g) {
    (void)T_NAV_GROUP_DATA_bRemoveLink(root, g);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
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

void BM_DeepCopyOfALockedGroupToShared(benchmark::State& state) {
  Store& st = TheStore();
  for (auto _ : state) {
    const U16 copy = T_NAV_GROUP_u16CopySelectedGroupContent(st.locked, st.root, FALSE);
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    st.Drop(copy);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_DeepCopyOfALockedGroupToShared)->Unit(benchmark::kMillisecond);

// Baseline: the store adds the same shared records and links them into a
// new shared group.
void BM_BaselineStoreAddAndLink(benchmark::State& state) {
  Store& st = TheStore();
  for (auto _ : state) {
    const U16 g = st.NewGroup("Shared", FALSE);
    for (const WAYPOINT& w : st.records) {
      const U16 id = T_NAV_TWR_nAddWaypoint(&w, FALSE);
      benchmark::DoNotOptimize(T_NAV_GROUP_DATA_bAddLink(g, id));
    }
    state.PauseTiming();
    st.Drop(g);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BaselineStoreAddAndLink)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
