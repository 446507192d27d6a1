// The copy library beside pixman on the same images and transforms: a
// 24-bit photo region reduced into the 16-bit chart bitmap (nearest and
// bilinear), and the chart view's turn of a 1280 x 1280 16-bit photo into
// the 1024 x 768 bitmap (nearest). The TPG decoder beside libjpeg decoding
// the same tile streams one after the other, as djpeg does.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <pixman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/libjpeg_tiles.h"
#include "source/imagery/itl_image.h"
#include "source/imagery/tpglib.h"
#include "tools/tpggen/tpg_writer.h"

namespace {

std::vector<U8> Photo24(int w, int h) {
  std::vector<U8> px((size_t)w * h * 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      U8* p = &px[((size_t)y * w + x) * 3];
      p[0] = (U8)(x * 3 + y), p[1] = (U8)(y * 5 - x), p[2] = (U8)((x ^ y) * 7);
    }
  return px;
}

// 2048 x 1536 RGB into 1024 x 768 RGB 5-6-5.
constexpr int SW = 2048, SH = 1536, DW = 1024, DH = 768;

void CopyReduce(benchmark::State& state, int method) {
  itlInit();
  std::vector<U8> src = Photo24(SW, SH);
  std::vector<U16> dst((size_t)DW * DH);
  const ItlImage s{src.data(), SW, SH, 3, (unsigned)src.size()};
  ItlImage d{reinterpret_cast<U8*>(dst.data()), DW, DH, 2, (unsigned)(dst.size() * 2)};
  for (auto _ : state) {
    itlCopyImage(&s, &d, nullptr, nullptr, method);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * DW * DH);
}
void BM_ItlCopy24to16Nearest(benchmark::State& state) { CopyReduce(state, ITL_NEAREST); }
void BM_ItlCopy24to16Bilinear(benchmark::State& state) { CopyReduce(state, ITL_BILINEAR); }
BENCHMARK(BM_ItlCopy24to16Nearest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItlCopy24to16Bilinear)->Unit(benchmark::kMillisecond);

// pixman draws the source through the transform t (destination to source)
// into the 16-bit destination, once per iteration.
void PixmanDraw(benchmark::State& state, pixman_format_code_t format, int w, int h, int stride, void* src,
                const pixman_transform_t& t, pixman_filter_t filter) {
  std::vector<U16> dst((size_t)DW * DH);
  pixman_image_t* s = pixman_image_create_bits(format, w, h, static_cast<uint32_t*>(src), stride);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_r5g6b5, DW, DH, reinterpret_cast<uint32_t*>(dst.data()), DW * 2);
  pixman_image_set_transform(s, &t);
  pixman_image_set_filter(s, filter, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, DW, DH);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * DW * DH);
}

void PixmanReduce(benchmark::State& state, pixman_filter_t filter) {
  std::vector<U8> src = Photo24(SW, SH);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
  // Bytes R, G, B in memory: pixman's b8g8r8 (a little-endian 24-bit word).
  PixmanDraw(state, PIXMAN_b8g8r8, SW, SH, SW * 3, src.data(), t, filter);
}
void BM_PixmanReduceNearest(benchmark::State& state) { PixmanReduce(state, PIXMAN_FILTER_NEAREST); }
void BM_PixmanReduceBilinear(benchmark::State& state) { PixmanReduce(state, PIXMAN_FILTER_BILINEAR); }
BENCHMARK(BM_PixmanReduceNearest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanReduceBilinear)->Unit(benchmark::kMillisecond);

// The chart view's turn: 1280 x 1280 about (640, 640) into 1024 x 768 about
// (512, 384), 30 degrees, 16 bits, nearest.
constexpr int RS = 1280;
std::vector<U16> Photo16() {
  std::vector<U16> px((size_t)RS * RS);
  for (int y = 0; y < RS; y++)
    for (int x = 0; x < RS; x++) px[(size_t)y * RS + x] = (U16)(x * 31 + y * 2048);
  return px;
}

void BM_ItlRotate16Nearest(benchmark::State& state) {
  std::vector<U16> src = Photo16(), dst((size_t)DW * DH);
  const ItlImage s{reinterpret_cast<U8*>(src.data()), RS, RS, 2, (unsigned)(src.size() * 2)};
  ItlImage d{reinterpret_cast<U8*>(dst.data()), DW, DH, 2, (unsigned)(dst.size() * 2)};
  for (auto _ : state) {
    itlRotateImage(&s, &d, RS / 2, RS / 2, DW / 2, DH / 2, 30.0f, ITL_NEAREST);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * DW * DH);
}
BENCHMARK(BM_ItlRotate16Nearest)->Unit(benchmark::kMillisecond);

void BM_PixmanRotate16Nearest(benchmark::State& state) {
  std::vector<U16> src = Photo16();
  // Destination to source: move the destination centre to the origin,
  // turn, move to the source centre.
  pixman_transform_t t;
  pixman_transform_init_translate(&t, pixman_int_to_fixed(-DW / 2), pixman_int_to_fixed(-DH / 2));
  const double a = 30.0 * M_PI / 180.0;
  pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(a)), pixman_double_to_fixed(std::sin(a)));
  pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(RS / 2), pixman_int_to_fixed(RS / 2));
  PixmanDraw(state, PIXMAN_r5g6b5, RS, RS, RS * 2, src.data(), t, PIXMAN_FILTER_NEAREST);
}
BENCHMARK(BM_PixmanRotate16Nearest)->Unit(benchmark::kMillisecond);

// A 512 x 512 region of a 1024 x 1024 TPG of 256-pixel tiles, shifted so
// that it touches nine tiles.
struct TpgFile {
  std::string path = "/tmp/imagery_bench." + std::to_string(getpid()) + ".tpg";
  std::vector<std::vector<uint8_t>> streams;
  TpgFile() {
    const std::vector<U8> px = Photo24(1024, 1024);
    tpggen::Options o;
    o.tile = 256;
    const std::vector<uint8_t> file = tpggen::Write(px.data(), 1024, 1024, o, &streams);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  ~TpgFile() { std::remove(path.c_str()); }
};
const ItlRect kRegion{128, 128, 512, 512};

void BM_TpgRegion(benchmark::State& state) {
  itlInit();
  TpgFile file;
  TpgDecomp d{};
  d.file = std::fopen(file.path.c_str(), "rb");
  if (Tpg_Decompress_Start(&d) != 0) state.SkipWithError("TPG not opened");
  std::vector<U8> px(512 * 512 * 3);
  ItlImage out{px.data(), 512, 512, 3, (unsigned)px.size()};
  int hasData = 0;
  for (auto _ : state) {
    if (Tpg_DecodeRegion(&d, &kRegion, &out, 1, &hasData) != 0) state.SkipWithError("region not decoded");
    benchmark::DoNotOptimize(px.data());
  }
  Tpg_Decompress_End(&d);
  std::fclose(d.file);
  state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_TpgRegion)->Unit(benchmark::kMillisecond);

// The nine touched tiles decoded whole by libjpeg with djpeg's settings
// (-dct fast), without assembling them.
void BM_LibjpegTilesAsDjpeg(benchmark::State& state) {
  TpgFile file;
  std::vector<U8> row(256 * 3);
  for (auto _ : state) {
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++) {
        DecodeJpegTileLines(file.streams[(size_t)(r * 4 + c)], 1, row);
      }
    benchmark::DoNotOptimize(row.data());
  }
  state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_LibjpegTilesAsDjpeg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
