// The chart view's photo read through the image toolkit: a 2048 x 2048
// photo drawn into a 1280 x 1280 16-bit image (the scale choice takes half
// scale and the 128-pixel cache), from a JPEG 2000 file in 256-pixel tiles
// and from a TPG of 256-pixel tiles, with the caches empty (every tile
// decoded) and warm (every tile found). Beside them: the reference JPEG
// 2000 library decoding the same file at half size followed by a plain
// copy into the image, and libjpeg decoding the TPG's tile streams at half
// size as djpeg -scale 1/2 does.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <openjpeg.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/libjpeg_tiles.h"
#include "source/imagery/iit_tiles.h"
#include "source/imagery/iit_toolkit.h"
#include "source/imagery/lw_glue.h"
#include "tests/support/temp_root.h"
#include "tools/tpggen/tpg_writer.h"

namespace {

constexpr int N = 2048, D = 1280, LOAD_BYTES = 3145728;

struct Photos {
  const std::string root = temp_root::MakeHostRoot("photo_read_bench");
  std::vector<std::vector<uint8_t>> tiles;  // the TPG's tile streams
  std::vector<uint8_t> load = std::vector<uint8_t>(LOAD_BYTES);
  std::vector<uint8_t> memory[3] = {std::vector<uint8_t>((size_t)TileCacheBytes(256, 64)),
                                    std::vector<uint8_t>((size_t)TileCacheBytes(128, 128)),
                                    std::vector<uint8_t>((size_t)TileCacheBytes(64, 256))};
  bool ok = false;
  Photos() {
    std::vector<uint8_t> px((size_t)N * N * 3);
    for (int y = 0; y < N; y++)
      for (int x = 0; x < N; x++) {
        uint8_t* p = &px[((size_t)y * N + x) * 3];
        p[0] = (uint8_t)(x * 3 + y), p[1] = (uint8_t)(y * 5 - x), p[2] = (uint8_t)((x ^ y) * 7);
      }
    tpggen::Options o;
    o.tile = 256;
    const std::vector<uint8_t> tpg = tpggen::Write(px.data(), N, N, o, &tiles);
    std::ofstream(root + "/photo.tpg", std::ios::binary).write((const char*)tpg.data(), (std::streamsize)tpg.size());
    {
      std::ofstream f(root + "/photo.ppm", std::ios::binary);
      f << "P6\n" << N << " " << N << "\n255\n";
      f.write((const char*)px.data(), (std::streamsize)px.size());
    }
    const std::string cmd = "opj_compress -i " + root + "/photo.ppm -o " + root + "/photo.jp2 -t 256,256 -r 20" +
                            " >/dev/null 2>&1";
    ok = std::system(cmd.c_str()) == 0;
    void* blocks[3] = {memory[0].data(), memory[1].data(), memory[2].data()};
    const int sizes[3] = {256, 128, 64}, counts[3] = {64, 128, 256};
    ok = ok && iitInitToolkit(load.data(), LOAD_BYTES, 3, sizes, counts, blocks) == 0;
  }
  ~Photos() {
    iitShutdown();
  }
};

Photos& Files() {
  static Photos p;
  return p;
}

void ChartRead(benchmark::State& state, const char* path, bool warm) {
  Photos& p = Files();
  if (!p.ok) state.SkipWithError("photos not made");
  std::vector<U16> px((size_t)D * D);
  ItlImage image{(U8*)px.data(), D, D, 2, (unsigned)(px.size() * 2)};
  const ItlRect src{0, 0, N, N}, dst{0, 0, D, D};
  (void)iitReadImage(path, &image, &src, &dst);
  const long before = IitTileDecodes();
  for (auto _ : state) {
    if (!warm) (void)iitEmptyCache(128);
    if (iitReadImage(path, &image, &src, &dst) != 0) state.SkipWithError("not read");
    benchmark::DoNotOptimize(px.data());
  }
  state.counters["tiles_decoded"] = (double)(IitTileDecodes() - before) / (double)state.iterations() + 1e-9;
  state.SetItemsProcessed(state.iterations() * D * D);
}
void BM_ChartReadJp2Cold(benchmark::State& state) { ChartRead(state, "/photo.jp2", false); }
void BM_ChartReadJp2Warm(benchmark::State& state) { ChartRead(state, "/photo.jp2", true); }
void BM_ChartReadTpgCold(benchmark::State& state) { ChartRead(state, "/photo.tpg", false); }
void BM_ChartReadTpgWarm(benchmark::State& state) { ChartRead(state, "/photo.tpg", true); }
BENCHMARK(BM_ChartReadJp2Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartReadJp2Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartReadTpgCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartReadTpgWarm)->Unit(benchmark::kMillisecond);

// The warm read as it was before a JPEG 2000 file was read only for a tile
// to decode: the file read whole into the load buffer and its decoder
// started on every read, then the same read of cached tiles.
void BM_Baseline_Jp2WarmWithTheFileReadWhole(benchmark::State& state) {
  Photos& p = Files();
  if (!p.ok) state.SkipWithError("photos not made");
  std::vector<U16> px((size_t)D * D);
  ItlImage image{(U8*)px.data(), D, D, 2, (unsigned)(px.size() * 2)};
  const ItlRect src{0, 0, N, N}, dst{0, 0, D, D};
  (void)iitReadImage("/photo.jp2", &image, &src, &dst);
  for (auto _ : state) {
    LwImageInfo info{};
    if (LwMemOpen("/photo.jp2") != 1 || LwGetInfo(&info) != 1) state.SkipWithError("not loaded");
    LwMemClose();
    if (iitReadImage("/photo.jp2", &image, &src, &dst) != 0) state.SkipWithError("not read");
    benchmark::DoNotOptimize(px.data());
  }
  state.SetItemsProcessed(state.iterations() * D * D);
}
BENCHMARK(BM_Baseline_Jp2WarmWithTheFileReadWhole)->Unit(benchmark::kMillisecond);

// What a read of cached tiles costs beside them: the file's description
// from its headers now, against the file read whole into the load buffer
// and described, as every read did before.
void BM_Jp2DescribedFromItsHeaders(benchmark::State& state) {
  Photos& p = Files();
  if (!p.ok) state.SkipWithError("photos not made");
  for (auto _ : state) {
    LwImageInfo info{};
    if (LwReadInfo("/photo.jp2", &info) != 1) state.SkipWithError("not described");
    benchmark::DoNotOptimize(info.width);
  }
}
void BM_Baseline_Jp2ReadWholeAndDescribed(benchmark::State& state) {
  Photos& p = Files();
  if (!p.ok) state.SkipWithError("photos not made");
  for (auto _ : state) {
    LwImageInfo info{};
    if (LwMemOpen("/photo.jp2") != 1 || LwGetInfo(&info) != 1) state.SkipWithError("not described");
    LwMemClose();
    benchmark::DoNotOptimize(info.width);
  }
  state.counters["file_bytes"] = (double)std::ifstream(p.root + "/photo.jp2", std::ios::binary | std::ios::ate).tellg();
}
BENCHMARK(BM_Jp2DescribedFromItsHeaders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_Jp2ReadWholeAndDescribed)->Unit(benchmark::kMicrosecond);

// The reference library at half size (as opj_decompress -r 1), then a
// plain nearest copy into the image.
void BM_ReferenceJp2HalfAndCopy(benchmark::State& state) {
  Photos& p = Files();
  if (!p.ok) state.SkipWithError("photos not made");
  const std::string file = p.root + "/photo.jp2";
  std::vector<U16> px((size_t)D * D);
  ItlImage image{(U8*)px.data(), D, D, 2, (unsigned)(px.size() * 2)};
  std::vector<U8> rgb;
  for (auto _ : state) {
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    params.cp_reduce = 1;
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_setup_decoder(codec, &params);
    opj_stream_t* stream = opj_stream_create_default_file_stream(file.c_str(), OPJ_TRUE);
    opj_image_t* im = nullptr;
    if (opj_read_header(stream, codec, &im) && opj_decode(codec, stream, im) && opj_end_decompress(codec, stream) &&
        im->numcomps >= 3) {
      const int w = (int)im->comps[0].w, h = (int)im->comps[0].h;
      rgb.resize((size_t)w * h * 3);
      for (size_t i = 0; i < (size_t)w * h; i++)
        for (int c = 0; c < 3; c++) rgb[i * 3 + c] = (U8)im->comps[c].data[i];
      const ItlImage half{rgb.data(), w, h, 3, (unsigned)rgb.size()};
      (void)itlCopyImage(&half, &image, nullptr, nullptr, ITL_NEAREST);
    } else {
      state.SkipWithError("reference decode failed");
    }
    opj_image_destroy(im);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    benchmark::DoNotOptimize(px.data());
  }
  state.SetItemsProcessed(state.iterations() * D * D);
}
BENCHMARK(BM_ReferenceJp2HalfAndCopy)->Unit(benchmark::kMillisecond);

// libjpeg decoding every tile stream of the TPG at half size (djpeg -dct
// fast -scale 1/2), without assembling them.
void BM_DjpegTilesHalf(benchmark::State& state) {
  Photos& p = Files();
  std::vector<U8> row(256 * 3);
  for (auto _ : state) {
    for (const std::vector<uint8_t>& s : p.tiles) DecodeJpegTileLines(s, 2, row);
    benchmark::DoNotOptimize(row.data());
  }
  state.SetItemsProcessed(state.iterations() * D * D);
}
BENCHMARK(BM_DjpegTilesHalf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
