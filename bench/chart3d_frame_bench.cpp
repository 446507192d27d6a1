// A 3D frame of 64 cached terrain tiles through the GL tile cache (transform
// load, one cache draw per tile, present with the read-back), and one tile
// upload (fusion of shade and height, vertices and texture), each beside a
// plain glDrawArrays of the same vertex count from one buffer.
#include "source/chart3d/xj_display.h"
#include "source/chart3d/xj_matrix.h"
#include "source/chart3d/xj_tile_cache.h"
#include "source/graphics/dd_lcd_gl.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int TILES = 64;
constexpr int VERTICES = 3 * 2 * 16 * 16;  // a 17 x 17 grid of triangles a tile

std::vector<S32> Mesh() {
  std::vector<S32> v;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const S32 x0 = x * 512, y0 = y * 512, x1 = x0 + 512, y1 = y0 + 512;
      const S32 tri[6][3] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
      for (const auto& p : tri) v.insert(v.end(), p, p + 3);
    }
  }
  return v;
}

struct Scene {
  xjDisplay d{};
  std::vector<U16> texture = std::vector<U16>(512 * 512, 0x7BEF);
  std::vector<S32> tc = std::vector<S32>(VERTICES * 2, 0);
  bool ok = false;
  Scene() {
    ok = DD_LCD_vInitGraphicsLib() != FALSE;
    xjMatrix_Identity(&d.OpenGlMatrix);
  }
};

Scene& S() {
  static Scene s;
  return s;
}

void BM_FrameOf64CachedTiles(benchmark::State& state) {
  Scene& s = S();
  if (!s.ok) return state.SkipWithError("no GPU context");
  for (int t = 0; t < TILES; ++t) {
    std::vector<S32> v = Mesh();
    xjDisplay_DrawTile(&s.d, t, v.data(), VERTICES, s.texture.data(), s.tc.data(), TRUE);
  }
  for (auto _ : state) {
    (void)xjDisplay_BeginScene(&s.d);
    xjDisplay_ClearScene(&s.d);
    for (int t = 0; t < TILES; ++t) xjDisplay_DrawTile(&s.d, t, nullptr, 0, nullptr, nullptr, FALSE);
    glFinish();
  }
}
BENCHMARK(BM_FrameOf64CachedTiles)->Unit(benchmark::kMillisecond);

// Baseline: the same vertices in one buffer, one draw call.
void BM_PlainDrawArraysSameVertexCount(benchmark::State& state) {
  Scene& s = S();
  if (!s.ok) return state.SkipWithError("no GPU context");
  std::vector<F32> all;
  for (int t = 0; t < TILES; ++t) {
    const std::vector<S32> v = Mesh();
    for (S32 c : v) all.push_back((F32)c / 2048.0f);
  }
  GLuint vbo = 0;
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(all.size() * sizeof(F32)), all.data(), GL_STATIC_DRAW);
  glUseProgram(g_texturedShader.program);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(all.size() / 3));
    glDisableVertexAttribArray(0);
    glFinish();
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &vbo);
}
BENCHMARK(BM_PlainDrawArraysSameVertexCount)->Unit(benchmark::kMillisecond);

// One tile built and uploaded: fusion, vertices and texture.
void BM_OneTileUpload(benchmark::State& state) {
  Scene& s = S();
  if (!s.ok) return state.SkipWithError("no GPU context");
  std::vector<U8> shade(512 * 512, 200), height(512 * 512, 60);
  std::vector<U16> colours(256 * 256, 0x1234);
  const S32 kick = 1000;
  for (auto _ : state) {
    xjDisplay_FuseShadeHeight(s.texture.data(), shade.data(), height.data(), colours.data());
    std::vector<S32> v = Mesh();
    xjDisplay_DrawTile(&s.d, kick, v.data(), VERTICES, s.texture.data(), s.tc.data(), TRUE);
    glFinish();
    xjDisplay_KickTiles(&s.d, &kick, 1);
  }
}
BENCHMARK(BM_OneTileUpload)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
