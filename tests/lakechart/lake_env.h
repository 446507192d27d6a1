// Lake-chart tests: a host root of the test program's own with a card
// folder written by the card generator, and a private heap lent for the
// length of one test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "source/lakechart/cl_chart.h"
#include "source/lakechart/cl_heap.h"
#include "tests/support/temp_root.h"
#include "tools/lakecard/lake_card.h"

namespace lake_test {

inline const std::string& Root() {
  static const std::string r = [] {
    std::string d = temp_root::MakeHostRoot("lakechart_test");
    return d;
  }();
  return r;
}

// Writes the card as unit folder /<name>/Limnora/; the card path "/<name>/".
inline std::string WriteCard(const lakecard::Card& card, const std::string& name) {
  std::filesystem::remove_all(Root() + "/" + name);
  card.Write(Root() + "/" + name + "/Limnora");
  return "/" + name + "/";
}

inline void WriteFile(const std::string& unitPath, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(Root() + unitPath).parent_path());
  std::ofstream(Root() + unitPath, std::ios::binary) << bytes;
}

// A render of the card around the lake.
struct Render {
  std::vector<U8> pixels;
  ClBitmap bitmap;
  ClRenderChartParams params;
  Render(int w, int h) : pixels((size_t)w * h, 0xEE), bitmap{w, h, nullptr}, params{} {
    bitmap.pData = pixels.data();
    params.dblLatitude = 46.5;
    params.dblLongitude = -93.5;
    params.dblScale = 6;
    params.bIsNorthUp = 1;
    params.iWantDepthColors = 4;
    params.iSeamless = 1;
  }
  ClError Run(ClInstanceHandle in, ClAbortCallback abort = nullptr, long data = 0) {
    ClRenderChartParams p = params;
    ClError e = ClRenderChart(in, &p, &bitmap, abort, data);
    corrected = p.dblScale;
    return e;
  }
  double corrected = 0;
  // The picture in 565, top row first.
  std::vector<U16> Rgb565(ClInstanceHandle in) const {
    ClPalette* pal;
    ClGetChartPalette(in, &pal);
    std::vector<U16> out(pixels.size());
    for (int y = 0; y < bitmap.iHeight; y++)
      for (int x = 0; x < bitmap.iWidth; x++) {
        const ClColor& c = pal->colors[pixels[(size_t)(bitmap.iHeight - 1 - y) * bitmap.iWidth + x]];
        out[(size_t)y * bitmap.iWidth + x] = (U16)((c.ucRed >> 3) << 11 | (c.ucGreen >> 2) << 5 | c.ucBlue >> 3);
      }
    return out;
  }
};

// A heap lent for the test's length.
class LakeTest : public ::testing::Test {
 protected:
  explicit LakeTest(size_t bytes = 8 << 20) : heap_(bytes) {}
  void SetUp() override {
    Root();
    void* old;
    ClReleaseHeap(&old);
    ASSERT_TRUE(ClSetHeap(heap_.data(), (U32)heap_.size()));
  }
  void TearDown() override {
    void* old;
    ClReleaseHeap(&old);
  }
  std::vector<U8> heap_;
};

}  // namespace lake_test
