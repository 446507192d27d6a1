// A chart image of 1024 x 768 rendered from a presentation card: the card
// opened through the block cache, its map and English texts loaded, the
// map context set to the card's identity view, the presentation's icons,
// patterns and fonts installed, a chart palette of the tests' own.
#pragma once

#include <memory>
#include <vector>

#include "source/chartengine/ch2_record.h"
#include "source/chartengine/chartengine_install.h"
#include "source/chartengine/gf_text.h"
#include "source/chartengine/pl_present.h"
#include "tests/chartengine/chart_file_env.h"
#include "tests/chartengine/engine_canvas.h"
#include "tools/chartcard/present_card.h"

namespace present_test {

// A day chart palette: 0 ink, 2 drying, 3 land, 6 shallow, 8 grey lines,
// 9 red, 10 green, 11 light yellow, 12 river blue, 13 magenta, 14
// straddling blue, 15 white (deep water), 4 orange, 5 yellow, 7 the icons'
// transparent entry.
inline const COLOR* ChartPalette() {
  static COLOR p[GR_PALETTE_ENTRIES] = {0x0000, 0x4208, 0x9DA8, 0xF6F1, 0xFC60, 0xFFE0, 0x9EDF, 0xF81F,
                                        0x8410, 0xE8E4, 0x0560, 0xFFB0, 0x039F, 0xB817, 0xCF3F, 0xFFFF};
  return p;
}

struct Options {
  double degrees = 0;
  bool detailed = true;  // chart detail All, else Basic
  UCHAR safety = 10;     // metres
  SINT zoomLevel = 9;
  double range = 0.25;  // at most 0.5: the large icons
  PL_TOGGLE sectors = PL_TOGGLE_ON;
  PL_DEPTHUNIT unit = PL_METERS;
};

// The groups of chart detail Basic.
inline const UCHAR* BasicGroups() {
  static const UCHAR g[] = {0, 1, 2, 4, 5, 7, 10, 13, 15, 19, 27, 28, 29, 0xFF};
  return g;
}

class Render {
 public:
  static constexpr int W = chartcard::PresentCard::kWidth, H = chartcard::PresentCard::kHeight;
  EngineCanvas canvas{W, H, 0xFFFF};
  MAPCONTEXT2 mc{};
  std::unique_ptr<RESOURCECONTEXT2> rc = std::make_unique<RESOURCECONTEXT2>();
  PLTK_WINDOWINFO wi{};
  PLT_CONSTDBASE cd{};
  GP_ROTCONTEXT rot{};
  POINT centre{W / 2, H / 2};
  POINT centrePixel{W / 2, H / 2};
  SINT chart = -1;

  static GL_POLYFILL* Filler() {
    static auto fill = std::make_unique<GL_POLYFILL>();
    static std::vector<U32> mask((size_t)((W + 31) / 32) * H), inverse((size_t)((W + 31) / 32) * H);
    gr_PolyFillInit(fill.get(), W, H, mask.data());
    fill->inversefillmask = inverse.data();
    gr_PolyFillClearInverseMask(fill.get());
    return fill.get();
  }

  explicit Render(const chartcard::CardImage& image, const Options& o = Options{}) {
    CHARTENGINE_vInstall();
    gr_InstallBuiltinFonts();
    EXPECT_EQ(PL_OK, pl_InstallPatternsAndBitmaps());
    gr_SetColorPalette(ChartPalette());
    static int n = 0;
    chart = chart_test::Open(image, "present" + std::to_string(n++) + ".zv2");
    EXPECT_TRUE(chart_test::Read([&] {
      *rc = RESOURCECONTEXT2{};
      UINT32 count = 0;
      ch2_LoadLanguageDirectory(chart, rc.get(), &count);
      ch2_SetLanguage("EN", rc.get());
      ch2_LoadTextResourceTable(rc.get());
      static MAPHEADER2 headers[2];
      MAPDIRECTORY2 dir{0, 2, headers};
      ch2_ClearMapDirectory(&dir);
      const CHARTCONFIG2 cfg{chart, 1, 0};
      SINT maps = 0;
      EXPECT_EQ(CH2_OK, ch2_LoadMapDirectory(&cfg, &dir, &maps));
      mc.sRecordContext.sChartContext.ChartId = chart;
      ch2_SetMapHeader(&mc, &headers[0]);
    }));
    mc.sMapView.sLeftBottomInMM = {0, 0};
    mc.sMapView.sRightTopInMM = {W - 1, H - 1};
    mc.sMapView.fRange = o.range;
    mc.sVideoSize = {W, H};
    mc.sChartView.iZoomLevel = o.zoomLevel;
    gr_ResetRotationContext(&rot);
    gr_SetRotationAngle(&rot, o.degrees);
    pltr_InitWL(&wi, canvas.ctx(), &rot, &centre, &centrePixel);
    if (o.detailed) {
      plt_SetLayerOnOff(&wi, &mc, 2, nullptr, nullptr);
    } else {
      const UCHAR* groups[] = {BasicGroups(), nullptr};
      static UCHAR all[255];
      for (int i = 0; i < 254; i++) all[i] = (UCHAR)(i + 1);
      const UCHAR* layers[] = {all, nullptr};
      plt_SetLayerOnOff(&wi, &mc, 1, groups, layers);
    }
    cd.DepthUnit = o.unit;
    cd.ucDepthContour = 255;
    cd.ucSafetyContour = o.safety;
    cd.pRotateInfo = &rot;
    cd.pPolyFillDescr = Filler();
    cd.LightSectorsOn = o.sectors;
    cd.PresentationType = PL_TOGGLE_US;
    cd.PortogueseSeabedAreaOn = PL_TOGGLE_ON;
    cd.DispMode = PL_DISPMODE_DAY;
    cd.ChartDetail = o.detailed ? PL_DETAILED : PL_USER;
  }
  ~Render() { U_CHART_CACHE_vCloseAllChartFiles(); }

  // Draws every layer; the status that ended the walk.
  U32 DrawAll() {
    U32 st = 0;
    EXPECT_TRUE(chart_test::Read([&] {
      PL_DRAW_FLAGS flags{};
      for (SINT first = 1, guard = 0; guard < 1000; first = 0, guard++) {
        st = pltr_DrawLayer(&wi, &mc, rc.get(), &cd, first, &flags);
        if (st != PL_OK) break;
      }
    }));
    return st;
  }
};

}  // namespace present_test
