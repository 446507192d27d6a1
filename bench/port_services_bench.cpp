// The closest-site query of the port services (capacity 5, rhumb-line
// distances) over a generated database of 5,000 sites read through the
// block cache, beside a plain scan of the same positions held in memory
// that keeps the five nearest by the same distance.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "source/chartcache/u_chart_cache.h"
#include "source/chartsvc/bp_query.h"
#include "source/chartsvc/bp_site.h"
#include "tests/chartsvc/port_table_env.h"
#include "tests/support/temp_root.h"

namespace {

// Builds one shared set of data, once per process: 5,000 sites scattered up to 60,000 units on
// each axis around a fixed point, and 64 query positions. It then times the closest-site query
// against a linear scan over the same positions. TheData holds the site positions, the queries and
// the opened table, and both benchmarks read it. Before timing, the query benchmark runs one query
// at the fixed point and skips the run if that query fails or returns fewer than five sites.
constexpr int kSites = 5000, kWanted = 5;
constexpr S32 kX0 = -117220, kY0 = 6532084, kSpread = 60000;

struct Data {
  std::vector<POINT> sites;
  std::vector<POINT> queries;
  std::unique_ptr<BPTABLE> table;
};

const Data& TheData() {
  static const Data data = [] {
    Data d;
    temp_root::MakeHostRoot("port_services_bench");
    // The fixed seed gives the same sites and queries on every run, so both benchmarks see
    // identical input.
    std::mt19937 rng(7);
    std::uniform_int_distribution<S32> off(-kSpread, kSpread);
    std::vector<porttable::SiteAt> sites;
    // The names are static so the c_str pointers stored in each SiteAt outlive the lambda. The
    // reserve stops push_back from reallocating, which would move these short strings and
    // invalidate the earlier pointers.
    static std::vector<std::string> names;
    names.reserve(kSites);
    for (int i = 0; i < kSites; i++) {
      const POINT at{kX0 + off(rng), kY0 + off(rng)};
      d.sites.push_back(at);
      names.push_back("Site " + std::to_string(10000 + i));
      sites.push_back({porttable::kPort, at, names.back().c_str()});
    }
    for (int i = 0; i < 64; i++) d.queries.push_back({kX0 + off(rng), kY0 + off(rng)});
    d.table = porttable::Table(sites, "bench_ports.zv2");
    return d;
  }();
  return data;
}

void BM_ClosestPortCodes(benchmark::State& state) {
  const Data& d = TheData();
  // A null table means the generated database could not be read.
  if (d.table == nullptr) {
    state.SkipWithError("the generated database could not be read");
    return;
  }
  BPTABLE* t = d.table.get();
  BUFFER buffer{};
  U32 first = 0;
  (void)U_CHART_CACHE_bRecoveryPoint([&] {
    (void)bp_SetSiteFilters(t, GENERIC_SITE, ALL_SITES, nullptr);
    first = bp_GetClosestPortCodes(t, kX0, kY0, &buffer, kWanted);
  });
  if (first != BP_SUCCESS || buffer.Count != kWanted) {
    state.SkipWithError("the query found no five sites");
    return;
  }
  size_t q = 0;
  for (auto _ : state) {
    // The 64 queries are used in turn, wrapping with the modulo.
    const POINT& at = d.queries[q++ % d.queries.size()];
    U32 status = 0;
    (void)U_CHART_CACHE_bRecoveryPoint([&] { status = bp_GetClosestPortCodes(t, at.x, at.y, &buffer, kWanted); });
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(buffer.Buff[0]);
  }
  // Each query weighs all 5,000 sites, so the rate counts sites per second.
  state.SetItemsProcessed(state.iterations() * kSites);
}
BENCHMARK(BM_ClosestPortCodes)->Unit(benchmark::kMillisecond);

// Baseline: the same positions in an array, the same rhumb distance, the
// five nearest kept in order.
void BM_Baseline_PlainScanInMemory(benchmark::State& state) {
  const Data& d = TheData();
  size_t q = 0;
  for (auto _ : state) {
    const POINT& at = d.queries[q++ % d.queries.size()];
    double best[kWanted];
    int code[kWanted] = {};
    for (double& b : best) b = 10800.0;
    for (int i = 0; i < kSites; i++) {
      double dist = 0;
      if (!BP_bSucceeded(bp_LinearDistance(&at, &d.sites[(size_t)i], &dist))) continue;
      int slot = 0;
      while (slot < kWanted && best[slot] <= dist) slot++;
      if (slot == kWanted) continue;
      for (int j = kWanted - 1; j > slot; j--) best[j] = best[j - 1], code[j] = code[j - 1];
      // Site codes are stored as i + 1, so 0 marks a slot never filled.
      best[slot] = dist, code[slot] = i + 1;
    }
    benchmark::DoNotOptimize(code[0]);
  }
  state.SetItemsProcessed(state.iterations() * kSites);
}
BENCHMARK(BM_Baseline_PlainScanInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
