// The weather view's legend bars (current weather along the whole bottom,
// forecast at the right) and the signal-strength label in its corner.
#include <string.h>

#include "data/icons.h"
#include "source/accessory/acc_db.h"
#include "source/accessory/acc_text.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/lsvc/lsvc.h"
#include "source/ui/t_info.h"
#include "source/weather/t_satwx_local.h"

namespace satwx {
// When set, and the view is not in POS mode, T_SATWX_vSetLegend registers a legend layer, and the
// signal label moves down by LEGEND_HEIGHT to sit below the legend bar.
std::atomic<bool> s_bDisplayLegend{true};
}  // namespace satwx

using namespace satwx;

namespace {

ACC_TEXT_RECORD(SWX_Rain, "Rain");
ACC_TEXT_RECORD(SWX_Mix, "Mix");
ACC_TEXT_RECORD(SWX_Snow, "Snow");
ACC_TEXT_RECORD(SWX_Fog, "Fog");
ACC_TEXT_RECORD(SWX_Clouds, "Clouds");
ACC_TEXT_RECORD(SWX_Alert, "Alert");
ACC_TEXT_RECORD(SWX_No_Data, "No Data");

// Its 3-pixel top strip, 20-pixel white interior and 3-pixel bottom strip, drawn by vDrawBar, add
// up to this height.
constexpr COLOR ALERT_OUTLINE = 0x98C3;
constexpr COLOR CROSS_HATCH = 0x0007;
constexpr S32 LEGEND_HEIGHT = 26;
constexpr U32 SIGNAL_ALPHA = 0x8C8C56;
constexpr size_t LOOP_TIME_CHARS = 9;

enum SAMPLE : U8 { SAMPLE_SQUARES, SAMPLE_ALERT, SAMPLE_CROSS_HATCH };

// One legend item: an outlined sample box, what goes inside it, then its text. u8Types counts the
// au8Types used by SAMPLE_SQUARES. The box width fits the squares: three 12-pixel squares with
// 1-pixel borders and gaps give 1+12+1+12+1+12+1 = 40, two give 27, one gives 14.
struct ENTRY {
  U32 u32BoxWidth;
  SAMPLE eSample;
  U8 au8Types[3];
  U8 u8Types;
  DB_TEXT_RECORD text;
  S32 s32TextDy;    // above the pen's y
  S32 s32TextFrom;  // the text's x from the box's left edge (0: after the squares)
};

// vDrawBar draws a separator before entries 3 and 5, giving three groups: Rain to Snow, Fog and
// Clouds, then Alert and No Data. No Data's 18 puts its text at box.x+18, the same x the computed
// default gives for a one-square box.
const ENTRY s_aCurrent[] = {
    {40, SAMPLE_SQUARES, {10, 4, 12}, 3, SWX_Rain, 1, 0},
    {27, SAMPLE_SQUARES, {5, 13}, 2, SWX_Mix, 1, 0},
    {27, SAMPLE_SQUARES, {6, 14}, 2, SWX_Snow, 1, 0},
    {27, SAMPLE_SQUARES, {3, 11}, 2, SWX_Fog, 0, 0},
    {40, SAMPLE_SQUARES, {1, 9, 2}, 3, SWX_Clouds, 0, 0},
    {14, SAMPLE_ALERT, {}, 1, SWX_Alert, 0, 0},
    {14, SAMPLE_CROSS_HATCH, {}, 1, SWX_No_Data, 0, 18},
};
// Each entry has one square, coloured by the forecast product.
const ENTRY s_aForecast[] = {
    {14, SAMPLE_SQUARES, {1}, 1, SWX_Rain, 1, 0},
    {14, SAMPLE_SQUARES, {2}, 1, SWX_Mix, 1, 0},
    {14, SAMPLE_SQUARES, {3}, 1, SWX_Snow, 1, 0},
};

// The legend's top edge follows the info layer's second instrumentation origin in the full-window
// split.
S32 s32LegendY0(void) { return (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW); }

// One entry at the pen; the pen left 20 pixels after its text.
void vDrawEntry(BITMAP* pBitmap, const ENTRY& e, SATWX_DATA_SELECTION eProduct, POINT* pPen, S32 y0,
                const FONT_DEF* pFont) {
  // The box is always 14 pixels high. Squares start 1 pixel inside its top-left corner.
  const POINT box = *pPen;
  G_BOX_vDraw(pBitmap, colTable(COL_BLACK), box, e.u32BoxWidth, 14);
  POINT pen{box.x + 1, box.y + 1};
  switch (e.eSample) {
    case SAMPLE_SQUARES:
      for (U8 i = 0; i < e.u8Types; ++i) {
        G_BOX_vDrawFilled(pBitmap, (COLOR)U_SATWX_u32GetWeatherColor(e.au8Types[i], eProduct), pen, 12, 12);
        // A 1-pixel black gap follows each square but the last. pen.x advances 13 only between
        // squares, so it ends at the last square's left edge.
        if (i + 1 < e.u8Types) {
          G_BOX_vDrawFilled(pBitmap, colTable(COL_BLACK), POINT{pen.x + 12, pen.y}, 1, 12);
          pen.x += 13;
        }
      }
      break;
    case SAMPLE_ALERT:
      G_BOX_vDraw(pBitmap, ALERT_OUTLINE, pen, 12, 12);
      break;
    case SAMPLE_CROSS_HATCH:
      // The hatch routine takes the box's own corner and fills pixels x+1 to x+12, inside the
      // outline.
      T_SATWX_vDrawLegendCrossHatch(pBitmap, box.x, box.y);
      break;
  }
  // With the default offset, the text starts 4 pixels past the box's right edge. For three
  // squares, pen.x is box.x+27, so the text is at box.x+44, beside a 40-wide box.
  POINT text{e.s32TextFrom != 0 ? box.x + e.s32TextFrom : pen.x + 17, y0 + 6 + e.s32TextDy};
  if (pFont != nullptr) G_STRING_vPut(pBitmap, colTable(COL_BLACK), &text, pFont, ACC_pcText(e.text));
  *pPen = POINT{text.x + 20, y0 + 6};
}

void vDrawBar(BITMAP* pBitmap, S32 x0, S32 W, const ENTRY* pEntries, size_t n, SATWX_DATA_SELECTION eProduct,
              bool bSeparators) {
  if (pBitmap == nullptr) return;
  const S32 y0 = s32LegendY0();
  const COLOR black = colTable(COL_BLACK);
  G_BOX_vDrawFilled(pBitmap, black, POINT{x0, y0}, (U32)W, 3);
  G_BOX_vDrawFilled(pBitmap, black, POINT{x0, y0 + 23}, (U32)W, 3);
  G_BOX_vDrawFilled(pBitmap, black, POINT{x0, y0}, 3, LEGEND_HEIGHT);
  // The right strip is fixed at 797. Both bars end at x 800: 0+800 for the current bar and 544+256
  // for the forecast bar.
  G_BOX_vDrawFilled(pBitmap, black, POINT{797, y0}, 3, LEGEND_HEIGHT);
  G_BOX_vDrawFilled(pBitmap, colTable(COL_WHITE), POINT{x0 + 3, y0 + 3}, (U32)(W - 6), 20);
  // If the font is null, vDrawEntry skips the text but still moves the pen.
  const FONT_DEF* font = std_11x14_font_def_ptr.load();
  POINT pen{x0 + 23, y0 + 6};
  for (size_t i = 0; i < n; ++i) {
    if (bSeparators && (i == 3 || i == 5)) {
      // Separators sit at fixed x positions, and the pen restarts 20 pixels past each one.
      const S32 x = i == 3 ? 330 : 561;
      G_BOX_vDrawFilled(pBitmap, colTable(COL_DARK_GREY), POINT{x, y0 + 3}, 1, 23);
      pen = POINT{x + 20, y0 + 6};
    }
    vDrawEntry(pBitmap, pEntries[i], eProduct, &pen, y0, font);
  }
}

}  // namespace

void T_SATWX_vDrawLegendCrossHatch(BITMAP* pBitmap, S32 x, S32 y) {
  G_BOUNDS b{};
  if (pBitmap == nullptr || !G_BUFFERS_bBufferBounds(pBitmap, &b)) return;
  const S32 rows = (S32)G_BUFFERS_u32BufferRows(pBitmap);
  for (S32 py = y + 1; py <= y + 12; ++py) {
    // The row index counts from the other end of the screen from py. Points outside the buffer's
    // bounds or rows are skipped, not clipped.
    const S32 row = pBitmap->pixels_high_full_screen - 1 - py;
    if (py < b.s32Bottom || py > b.s32Top || row < 0 || row >= rows) continue;
    for (S32 px = x + 1; px <= x + 12; ++px) {
      if (px < b.s32Left || px > b.s32Right || ((px ^ py) & 7) != 0) continue;
      G_PIXEL_vPutDirect(pBitmap, px, row, CROSS_HATCH);
    }
  }
}

void T_SATWX_vDrawCurrentLegend(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  vDrawBar(pBitmap, 0, 800, s_aCurrent, sizeof s_aCurrent / sizeof s_aCurrent[0], SATWX_CURRENT_DATA, true);
}

void T_SATWX_vDrawForecastLegend(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  vDrawBar(pBitmap, 544, 256, s_aForecast, sizeof s_aForecast / sizeof s_aForecast[0], SATWX_FORECAST_DATA, false);
}

// Both layers are removed first, so a second call swaps the draw function without registering
// twice. The view update is signalled even when no legend is registered, so the removal shows.
void T_SATWX_vSetLegend(void) {
  (void)U_VIEW_bUnRegisterLayer(SATWX_LEGEND_LAYER);
  (void)U_VIEW_bUnRegisterLayer(CHART_PLUS_SATWX_LEGEND_LAYER);
  if (s_bDisplayLegend.load() && !s_bPOS_mode.load()) {
    DRAW_FUNCTION* draw = s_bDisplayCurrentData.load() ? &T_SATWX_vDrawCurrentLegend : &T_SATWX_vDrawForecastLegend;
    (void)U_VIEW_bRegisterLayer(draw, SATWX_LEGEND_LAYER, SATWX_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr,
                                nullptr);
    (void)U_VIEW_bRegisterLayer(draw, CHART_PLUS_SATWX_LEGEND_LAYER, CHART_PLUS_SATWX_VIEW_PRIORITY, 0, 0, TRUE,
                                nullptr, nullptr, nullptr);
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ------------------------------------------------------------ signal label

void T_SATWX_vDrawSignalStrengthandLabel(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  const FONT_DEF* font = std_11x14_font_def_ptr.load();
  if (pBitmap == nullptr || font == nullptr) return;
  U16 signal = 0;
  T_SATWX_DATA_vReadSWXStatus_SignalStrength(&signal);
  const ICON* icon = T_SATWX_pSignalStrengthIcon(signal);
  const char* label = ACC_pcText(s_bDisplayCurrentData.load() ? s_txtCurrentWeather : s_txtForecastWeather);
  const S32 iconW = (S32)G_ICON_u32GetWidth(icon), iconH = (S32)G_ICON_u32GetHeight(icon);
  S32 y = s32LegendY0();
  if (s_bDisplayLegend.load()) y += LEGEND_HEIGHT;
  // The label bar is right-aligned to x 800. Its width is the label, plus the icon, plus 4 pixels.
  const S32 S = (S32)G_STRING_u32GetWidth(font, label) + iconW + 4;
  const S32 x = 800 - S;
  const COLOR black = colTable(COL_BLACK);
  T_INFO_vSetAlpha(SIGNAL_ALPHA);
  T_INFO_vDrawInfoBar(pBitmap, S, iconH + 3, x, y, IBS_SEMITRANSPARENT_WHITE_BAR);
  G_ICON_vPut(pBitmap, icon, POINT{x + 1, y + 1});
  POINT at{x + 1 + iconW, y + 1};
  G_STRING_vPut(pBitmap, black, &at, font, label);

  U32 stamp = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
    // The timestamp shows only while playback runs, during its first three loops (count 0 to 2),
    // and with the frame index in range. Otherwise the label alone stays drawn.
    if (!s_bWeatherLoopPlayback.load() || s_nPlaybackLoopCount > 2 || s_nPlaybackLoopIdx >= SATWX_LOOP_FRAMES) return;
    stamp = s_au32LoopPlaybackImageTimestamp[s_nPlaybackLoopIdx];
  }
  // A zero timestamp means the frame has no time to show.
  if (stamp == 0) return;
  char time[INFO_STRING_SIZE] = {};
  T_INFO_vFormatTimeAscii(stamp, FALSE, FALSE, time, nullptr, nullptr);
  time[LOOP_TIME_CHARS] = '\0';
  const S32 w = (S32)G_STRING_u32GetWidth(font, time);
  // The time bar ends at 790 - S, leaving a 10-pixel gap before the label bar, which starts at 800
  // - S.
  POINT t{790 - S - w, y};
  T_INFO_vSetAlpha(SIGNAL_ALPHA);
  T_INFO_vDrawInfoBar(pBitmap, w, 14, t.x, t.y, IBS_SEMITRANSPARENT_WHITE_BAR);
  G_STRING_vPut(pBitmap, black, &t, font, time);
}
