// Features decoded per second from a dense synthetic map, through the block
// cache and the engine's feature reader (every feature, its attributes and
// its polylines in view pixels), beside the baseline of reading the same
// file's bytes with pread in 16 KiB blocks and summing them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "source/chartengine/ch2_feature.h"
#include "tools/chartcard/card_image.h"

namespace {

using chartcard::Bytes;
using chartcard::CardImage;

// Half point records and half line records, alternating by index parity.
constexpr int kFeatures = 20000;

struct DenseMap {
  std::string root, path;
  uint32_t layers = 0;
  SINT id = -1;

  DenseMap() {
    char pattern[] = "/tmp/tessix-chartbench-XXXXXX";
    root = mkdtemp(pattern);
    std::filesystem::create_directories(root + "/usr/tessix");
    // Set before the chart is opened: the path later passed to the open is the saved file's path
    // with root left off.
    setenv("TESSIX_HOST_ROOT", root.c_str(), 1);
    CardImage img;
    // Coordinate records of 40 moves each, shared by the lines.
    std::vector<uint32_t> coords;
    // 64 shared coordinate records, each a start pair, 40 one-byte moves and a closing zero byte,
    // 45 bytes of body.
    for (int i = 0; i < 64; i++) {
      Bytes c;
      c.u16(1000 + i * 13).u16(2000 + i * 7);
      for (int k = 0; k < 40; k++) c.u8((uint8_t)(0x11 + (k % 5) * 0x10 + (i % 3)));
      c.u8(0);
      coords.push_back(img.Record(20, c));
    }
    // Features start at this address, which the layer record points to as its chain.
    const uint32_t chain = img.Here();
    for (int i = 0; i < kFeatures; i++) {
      // Even indices become type 40 point records, odd ones type 32 line records naming two
      // coordinate records, the first with its top bit set; i = 63 takes coords[63] and coords[0].
      if (i % 2 == 0) {
        Bytes p;
        p.u8(7).u8(0x0F).u8(5).u32((uint32_t)i).u8(1).s32(i * 3).s32(i * 2);
        img.Record(40, p);
      } else {
        Bytes l;
        l.u16(0).u16(0).u16(4000).u16(4000).u8(29).u8(0x0F).u8(4).u32((uint32_t)i).u8(2);
        l.u32(coords[i % 64] | 0x80000000u).u32(coords[(i + 1) % 64]);
        img.Record(32, l);
      }
    }
    img.Record(0, Bytes());
    // Address of the layer record, which the benchmark sets as the map's first layer.
    layers = img.Here();
    img.Record(18, chartcard::LayerBody(88, 0, chain, 0, 0, {{7, 0xC0000000u, 0}, {29, 0x80000000u, 0}}));
    img.Record(0, Bytes());
    path = root + "/usr/tessix/dense.zv2";
    img.Save(path);
    id = (SINT)U_CHART_CACHE_u32OpenChartFile(DEVICE_FLASHNAND, "/usr/tessix/dense.zv2", CHART_FILETYPE_ZV2);
  }
  // Chart files are closed before their directory is removed.
  ~DenseMap() {
    U_CHART_CACHE_vCloseAllChartFiles();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

DenseMap& Map() {
  static DenseMap m;
  return m;
}

void BM_FeaturesDecoded(benchmark::State& state) {
  DenseMap& d = Map();
  MAPCONTEXT2 mc{};
  // A map context filled by hand around the one layer, not read from a chart header.
  mc.sRecordContext.sChartContext.ChartId = d.id;
  mc.sMapHeader.ulAddrOfTheFirstMapLayerRec = d.layers;
  mc.sMapHeader.slRightInMercatorMeters = mc.sMapHeader.slTopInMercatorMeters = 65536;
  mc.sMapHeader.slResolutionX = mc.sMapHeader.slResolutionY = 65536;
  mc.sMapView.sRightTopInMM = {65536, 65536};
  mc.sVideoSize = {4096, 4096};
  mc.sChartView.iScaling = 1;
  int64_t features = 0, points = 0;
  for (auto _ : state) {
    // The whole read runs inside the recovery point; a false return marks the run as failed.
    const BOOLEAN ok = U_CHART_CACHE_bRecoveryPoint([&] {
      LAYERCONTEXT2 lc{};
      ch2_GetLayer(&mc, &lc, 1);
      FEATURECONTEXT2 fc{};
      while (ch2_GetFeature(&mc, &lc, &fc, 0) == CH2_OK) {
        features++;
        ATTRIBUTEINFO2 a{};
        // first is 1 only on the first attribute call for each feature.
        for (SINT first = 1; ch2_GetAttribute(&mc, &fc, &a, first) == CH2_OK; first = 0) benchmark::DoNotOptimize(a);
        // Only line records, type 32, carry polylines; point features are counted and skipped
        // here.
        if (fc.usRecordTypeOfFeature != 32) continue;
        VECTORCONTEXT2 vc{};
        // A polyline may come out over several calls, so the loop repeats while the layer state
        // reports a full or returned buffer.
        do {
          MAPDATA2 out{};
          ch2_GetVector(&mc, &lc, &fc, &vc, &out);
          // iCount counts coordinates, two per point.
          points += out.iCount / 2;
          benchmark::DoNotOptimize(out.iBuf[0]);
        } while (lc.usCurrentState == LAYERSTATE_BUFFER_FULL2 || lc.usCurrentState == LAYERSTATE_BUFFER_RETURNED2);
      }
    });
    if (!ok) state.SkipWithError("chart read failed");
  }
  // features totals all iterations, so the rate is 20000 features a pass over the elapsed time.
  state.counters["features_per_s"] = benchmark::Counter((double)features, benchmark::Counter::kIsRate);
  // The guard avoids dividing by zero when no feature was read.
  state.counters["points_per_feature"] = (double)points / (double)(features ? features : 1);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)std::filesystem::file_size(d.path));
}
BENCHMARK(BM_FeaturesDecoded)->Unit(benchmark::kMillisecond);

// Baseline: the same file's bytes read with pread and summed.
void BM_PreadSameBytes(benchmark::State& state) {
  DenseMap& d = Map();
  const int fd = open(d.path.c_str(), O_RDONLY);
  std::vector<unsigned char> buf(16384);
  int64_t bytes = 0;
  for (auto _ : state) {
    uint64_t sum = 0;
    off_t at = 0;
    // Reads from offset 0 in 16 KiB blocks until pread returns 0 at end of file or -1 on error.
    for (ssize_t n; (n = pread(fd, buf.data(), buf.size(), at)) > 0; at += n) {
      for (ssize_t i = 0; i < n; i++) sum += buf[(size_t)i];
      bytes += n;
    }
    benchmark::DoNotOptimize(sum);
  }
  close(fd);
  // bytes already totals every pass, so it is not multiplied by iterations.
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PreadSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
