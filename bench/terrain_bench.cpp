// Terrain meshes: RefineTileMesh_Fix of a 129-grid tile at the 3D task's
// screen error (3 pixels, 12384 vertices at most), its blocks in the cache,
// beside the baseline of a plain full-grid mesh of the same tile: every
// cell's two triangles from the 129 x 129 heights, with the same vertex
// conversion and texture coordinates.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "source/terrain/damlib.h"
#include "tools/terraingen/terrain_folder.h"

namespace {

struct Scene {
  std::vector<U8> load = std::vector<U8>(1 << 20), memory = std::vector<U8>(4096 * 512);
  std::string dir = "/tmp/tessix-terrain-bench-" + std::to_string(getpid());
  Scene() {
    tilegen::Options o;
    o.gridSize = 129;
    o.blocks = tilegen::Blocks::Zlib;
    terraingen::SaveDatasetFolder(dir, "BENCH.DDS", terraingen::OneTileDataset("BENCH", 1024, 129), {o});
    InitDamLib((S32)load.size(), load.data(), 512, 4096, memory.data());
    OpenDataset((dir + "/BENCH.DDS").c_str());
    LoadTile(0);
    // The 3D task's view: from beyond the south-west corner, looking
    // north-east and down, 3 pixels of screen error.
    SetVerticalExageration(2.0f);
    SetScreenError(3.0f);
    SetFieldOfViewParams(60, 45, 800);
    SetCameraPos(-100, -100, 150);
    SetCameraViewDirection(1, 1, -0.5f);
  }
  ~Scene() {
    ShutDownDamLib();
    std::filesystem::remove_all(dir);
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

void BM_RefineTileMeshFix(benchmark::State& state) {
  TheScene();
  std::vector<DF_Point3d> v(12384);
  std::vector<S32> tex(2 * 12384);
  S32 n = 0;
  for (auto _ : state) {
    BeginNewRefinement();
    n = RefineTileMesh_Fix(0, v.data(), nullptr, tex.data(), (S32)v.size());
    benchmark::DoNotOptimize(v.data());
  }
  state.counters["vertices"] = n;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RefineTileMeshFix);

// Baseline: the full grid, 128 x 128 cells of two triangles.
void BM_FullGridMesh(benchmark::State& state) {
  const int g = 129;
  std::vector<S32> z((size_t)g * g);
  for (int y = 0; y < g; y++)
    for (int x = 0; x < g; x++) z[(size_t)y * g + x] = tilegen::Fix(tilegen::Height(x, y));
  std::vector<DF_Point3d> v((size_t)(g - 1) * (g - 1) * 6);
  std::vector<S32> tex(2 * v.size());
  const S32 step = 64, e = 16;
  for (auto _ : state) {
    size_t k = 0;
    for (int y = 0; y + 1 < g; y++)
      for (int x = 0; x + 1 < g; x++) {
        const int c[6][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}, {x, y + 1}, {x + 1, y}};
        for (const auto& p : c) {
          v[k].x = step * p[0];
          v[k].y = step * p[1];
          v[k].z = z[(size_t)p[1] * g + p[0]] * e >> 3;
          tex[2 * k] = std::min((p[0] * 8) << 6, 0xFFFF);
          tex[2 * k + 1] = 0x10000 - std::min((p[1] * 8) << 6, 0xFFFF);
          k++;
        }
      }
    benchmark::DoNotOptimize(v.data());
  }
  state.counters["vertices"] = (double)v.size();
  state.SetItemsProcessed(state.iterations() * (int64_t)v.size());
}
BENCHMARK(BM_FullGridMesh);

}  // namespace

BENCHMARK_MAIN();
