// Threading test
// The registries are replaced while other tasks draw (a task adds its own
// entries when it starts): a drawing sees an old or a new entry whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "source/chartengine/gf_text.h"
#include "source/chartengine/gr_raster.h"
#include "tests/chartengine/engine_canvas.h"

namespace {

TEST(ChartRegistryThreads, EntriesReplacedWhileAnotherTaskDraws) {
  gr_InstallBuiltinFonts();
  static const UCHAR patternA[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  static const UCHAR patternB[8] = {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
  static const UCHAR bitmapA[4] = {0x11, 0x11, 0x11, 0x11};
  static const UCHAR bitmapB[8] = {0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22};
  gr_InitPattern(patternA, 49, 8, 8, 8);
  gr_InitBitmap(nullptr, bitmapA, 12, 4, 2, 4, 1);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; !stop.load(); ++i) {
      gr_InitPattern(i % 2 ? patternA : patternB, 49, 8, 8, 8);
      if (i % 2)
        gr_InitBitmap(nullptr, bitmapA, 12, 4, 2, 4, 1);
      else
        gr_InitBitmap(nullptr, bitmapB, 12, 4, 4, 8, 1);
      gr_AddFont(gr_GetFont(i % 3), 20);
      gr_SetColorPalette(TestPalette());
    }
  });
  EngineCanvas c(64, 64);
  for (int i = 0; i < 2000; ++i) {
    gr_SetPatternType(c.ctx(), 49);
    gr_SetPatternStatus(c.ctx(), 1);
    gr_SetAbsPenPos(c.ctx(), 0, i % 64);
    gr_DrawAbsLine(c.ctx(), 63, (i * 7) % 64);
    gr_SetPatternStatus(c.ctx(), 0);
    gr_SetAbsPenPos(c.ctx(), i % 60, 10);
    ASSERT_GE(gr_PrintBitmapWithType(c.ctx(), 12, 0), 0x10000000u);
    gr_SetFontType(c.ctx(), 20);
    gr_SetAbsPenPos(c.ctx(), 2, 40);
    gr_PrintString(c.ctx(), "12");
    Colour(c.ctx(), kRed);
  }
  stop = true;
  writer.join();
  // Every bitmap pixel drawn came from one whole entry: codes 1 or 2 only.
  for (int row = 0; row < 64; ++row)
    for (int x = 0; x < 64; ++x) {
      const U16 p = c.px(x, row);
      EXPECT_TRUE(p == 0 || p == 0xFFFF || p == 0xF800) << x << "," << row << " " << p;
    }
}

}  // namespace
