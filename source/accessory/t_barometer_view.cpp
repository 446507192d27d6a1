// The barometer view: the pressure history as a bar graph of the last
// twelve hours, the sea-level pressure, the weather picture and the trend
// arrow; and the bar palette it draws with. The view task calls the draw;
// the bar lengths are taken under the barometer lock, the icons and IBAR
// are read without it.
#include <stdio.h>

#include "data/fonts.h"
#include "data/icons.h"
#include "source/accessory/acc_db.h"
#include "source/accessory/acc_text.h"
#include "source/accessory/t_barometer.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/g_line.h"
#include "source/graphics/u_fonts.h"
#include "source/ui/t_info.h"
#include "source/ui/u_menu_controls.h"

namespace {

ACC_TEXT_RECORD(s_txtCaption, "Barovista");
ACC_TEXT_RECORD(s_txtHistory, "History");
ACC_TEXT_RECORD(s_txtHrs, "hrs");

// The graph's 13 bar lengths, oldest first, in tenths of a hectopascal
// above its floor: recomputed at every draw (view task).
S32 s_aGraphBarLen[BARO_GRAPH_BARS];

// Entries 136-143: panel inside, panel frame and tab, (unused), bar body and
// guide dots, a bar's top block, history label, hour numbers and arrow, axes.
const COLOR acBarPaletteBlueBackground[BARO_PALETTE_ENTRIES] = {0x2815, 0xB5B4, 0xFFFF, 0xB5B4,
                                                               0x07E0, 0x0000, 0x0028, 0xB5B4};
const COLOR acBarPaletteBlackBackground[BARO_PALETTE_ENTRIES] = {0x0000, 0xB5B4, 0xFFFF, 0xB5B4,
                                                                0x025F, 0x0000, 0x0028, 0xB5B4};
const COLOR acBarPaletteWhiteBackground[BARO_PALETTE_ENTRIES] = {0xFFFF, 0xB5B4, 0xFFFF, 0xB5B4,
                                                                0x025F, 0x0000, 0x0000, 0x025F};

constexpr U32 PANEL_INSIDE = 136, PANEL_FRAME = 137, BAR_BODY = 139, BAR_TOP = 140, LABEL = 141, HOURS = 142,
              AXIS = 143, BACKGROUND = 128, CAPTION = 131;

// Layout (logical y upward, 800 x 600).
constexpr S32 SCREEN_W = 800;
constexpr S32 STRIP_H = 105;
constexpr S32 PANEL_BOTTOM = 112, PANEL_TOP = 452, PANEL_RADIUS = 6;
constexpr S32 FLOOR_Y = 172;
constexpr S32 COLUMN_X = 85, COLUMN_STEP = 55, BLOCK_W = 40, BLOCK_H = 11, ROW_STEP = 12, ROWS = 19;
constexpr S32 AXIS_X = 70, AXIS_Y = 150;
constexpr S32 HOURS_RIGHT = 125, HOURS_STEP = 110, HOURS_Y = 128;
constexpr S32 READOUT_Y = 495, READOUT_H = 105;
// The large weather pictures leave their left 40 columns clear, where the
// readout's right end runs under them.
constexpr S32 WEATHER_CLEAR = 40;

COLOR entry(U32 i) { return gCOLOR_pcolColorTable[i]; }

const ICON* pWeather(bool bLarge) { return T_BAROMETER_pWeatherIcon(bLarge ? TRUE : FALSE); }
const ICON* pTrend(bool bLarge) { return T_BAROMETER_pTrendingIcon(bLarge ? TRUE : FALSE); }

void vText(BITMAP* b, U32 colour, const FONT_DEF* font, S32 x, S32 y, const char* text) {
  POINT p{(PIXEL)x, (PIXEL)y};
  G_STRING_vPut(b, entry(colour), &p, font, text);
}

void vDoubleLine(BITMAP* b, POINT from, POINT to, bool bHorizontal) {
  G_LINE_vDraw(b, entry(AXIS), from, to);
  if (bHorizontal) {
    G_LINE_vDraw(b, entry(AXIS), POINT{from.x, (PIXEL)(from.y - 1)}, POINT{to.x, (PIXEL)(to.y - 1)});
  } else {
    G_LINE_vDraw(b, entry(AXIS), POINT{(PIXEL)(from.x + 1), from.y}, POINT{(PIXEL)(to.x + 1), to.y});
  }
}

void vPanel(BITMAP* b, U32 lang) {
  G_BOX_vDrawRoundedFilled(b, entry(PANEL_FRAME), POINT{0, PANEL_BOTTOM}, SCREEN_W, PANEL_TOP - PANEL_BOTTOM,
                           PANEL_RADIUS);
  G_BOX_vDrawRoundedFilled(b, entry(PANEL_INSIDE), POINT{7, PANEL_BOTTOM + 7}, 786, PANEL_TOP - PANEL_BOTTOM - 14,
                           PANEL_RADIUS);
  const FONT_DEF* small = std_11x14_font_def_ptr.load();
  if (small == nullptr) return;
  char label[64];
  snprintf(label, sizeof label, "%s(%s)", s_txtHistory[lang], s_txtHrs[lang]);
  const S32 w = (S32)G_STRING_u32GetWidth(small, label) + 20;
  G_BOX_vDrawRoundedFilled(b, entry(PANEL_FRAME), POINT{20, PANEL_TOP - 8}, (U32)w, 30, PANEL_RADIUS);
  vText(b, LABEL, small, 30, PANEL_TOP + 3, label);
}

void vAxes(BITMAP* b) {
  const S32 right = SCREEN_W - 23, top = FLOOR_Y + ROWS * ROW_STEP + 10;
  vDoubleLine(b, POINT{AXIS_X, AXIS_Y}, POINT{(PIXEL)right, AXIS_Y}, true);
  vDoubleLine(b, POINT{AXIS_X, AXIS_Y}, POINT{AXIS_X, (PIXEL)top}, false);
  // Short end strokes across each axis.
  vDoubleLine(b, POINT{AXIS_X - 6, (PIXEL)top}, POINT{AXIS_X + 8, (PIXEL)top}, true);
  vDoubleLine(b, POINT{AXIS_X, AXIS_Y - 8}, POINT{AXIS_X, AXIS_Y + 6}, false);
  U_MENU_vDrawArrowRight(b, POINT{(PIXEL)right, AXIS_Y - 17}, 33, entry(PANEL_INSIDE));
  U_MENU_vDrawArrowRight(b, POINT{(PIXEL)right, AXIS_Y - 16}, 31, entry(HOURS));
}

void vHours(BITMAP* b) {
  const FONT_DEF* small = std_11x14_font_def_ptr.load();
  if (small == nullptr) return;
  for (S32 k = 0; k < 7; ++k) {
    char text[8];
    snprintf(text, sizeof text, "%d", (int)(2 * k - 12));
    const S32 x = HOURS_RIGHT + k * HOURS_STEP - (S32)G_STRING_u32GetWidth(small, text);
    vText(b, HOURS, small, x, HOURS_Y, text);
  }
}

// One column: body blocks below the bar's count, its top block at the count,
// a guide dot beside each row above it (none in the oldest column).
void vColumn(BITMAP* b, U32 k, S32 bar) {
  const S32 x = COLUMN_X + (S32)k * COLUMN_STEP;
  const S32 count = bar / 5;
  for (S32 j = 1; j <= ROWS; ++j) {
    const S32 y = FLOOR_Y + (j - 1) * ROW_STEP;
    if (j < count) {
      G_BOX_vDrawFilled(b, entry(BAR_BODY), POINT{(PIXEL)x, (PIXEL)y}, BLOCK_W, BLOCK_H);
    } else if (j == count) {
      G_BOX_vDrawFilled(b, entry(BAR_TOP), POINT{(PIXEL)x, (PIXEL)y}, BLOCK_W, BLOCK_H);
    } else if (k != 0) {
      G_BOX_vDrawFilled(b, entry(BAR_BODY), POINT{(PIXEL)(x - 8), (PIXEL)(y + BLOCK_H / 2 - 1)}, 3, 3);
    }
  }
}

// The pressure readout first: its right end runs under the weather picture,
// the trend arrow under the picture's drawing.
void vWeatherAndReadout(BITMAP* b, U32 lang) {
  const ICON* weather = pWeather(true);
  const ICON* trend = pTrend(true);
  const S32 ww = (S32)G_ICON_u32GetWidth(weather), wh = (S32)G_ICON_u32GetHeight(weather);
  const FONT_DEF* units = std_16x17_font_def_ptr.load();
  if (units != nullptr) {
    const S32 w = T_INFO_nMeasureInfoBox(0, FCID("IBAR"), &f25x44_font_def, units, IBS_WHITE_BAR, lang);
    if (w > 0) {
      (void)T_INFO_nDrawInfoBox(b, w, READOUT_H, 840 - ww - w, READOUT_Y, FCID("IBAR"), &f25x44_font_def, units,
                                IBS_WHITE_BAR, INSTRUMENTATION_JUSTIFY_RIGHT, lang);
    }
  }
  const S32 top = b->s32ClipTop + 1;
  const S32 wx = SCREEN_W - ww;
  G_ICON_vPut(b, weather, POINT{(PIXEL)wx, (PIXEL)(top - wh)});
  const S32 tw = (S32)G_ICON_u32GetWidth(trend), th = (S32)G_ICON_u32GetHeight(trend);
  S32 tx = wx + WEATHER_CLEAR + (ww - WEATHER_CLEAR - tw) / 2;
  if (tx + tw > SCREEN_W) tx = SCREEN_W - tw;
  G_ICON_vPut(b, trend, POINT{(PIXEL)tx, (PIXEL)(top - wh - th)});
}

}  // namespace

void T_BAROMETER_vLoadPalette(U32 u32Palette) {
  const COLOR* p = u32Palette == 2   ? acBarPaletteBlueBackground
                   : u32Palette == 3 ? acBarPaletteBlackBackground
                                     : acBarPaletteWhiteBackground;
  COLOR_vSetColorTableSection(BARO_PALETTE_FIRST, BARO_PALETTE_ENTRIES, p);
}

void T_BAROMETER_vDrawBarometerView(BITMAP* b, const WINDOW_SPECIFICATION* pWindowSpec) {
  if (b == nullptr) return;
  U32 lang = ACC_u32Fetch(FCID("SLNG"), 0);
  if (lang >= (U32)NUMBER_OF_LANGUAGES) lang = 0;
  G_BMP_vSet(b, entry(BACKGROUND));
  const FONT_DEF* caption = std_16x17_font_def_ptr.load();
  const S32 top = b->s32ClipTop + 1;
  if (caption != nullptr) {
    const S32 w = (S32)G_STRING_u32GetWidth(caption, s_txtCaption[lang]);
    vText(b, CAPTION, caption, (SCREEN_W - w) / 2, top - 30, s_txtCaption[lang]);
  }
  vPanel(b, lang);
  vAxes(b);
  vHours(b);
  T_BAROMETER_vGraphBars(s_aGraphBarLen);
  for (U32 k = 0; k < BARO_GRAPH_BARS; ++k) vColumn(b, k, s_aGraphBarLen[k]);

  G_BOX_vDrawFilled(b, entry(BACKGROUND), POINT{0, 0}, SCREEN_W, STRIP_H);
  if (pWindowSpec != nullptr) T_INFO_vDrawInfoLayer_Instrumentation_SonarView(b, pWindowSpec);
  vWeatherAndReadout(b, lang);
}

void T_BAROMETER_vPutBoxIcons(BITMAP* b, S32 x, S32 y, S32 height) {
  const ICON* weather = pWeather(false);
  const ICON* trend = pTrend(false);
  const S32 ww = (S32)G_ICON_u32GetWidth(weather), wh = (S32)G_ICON_u32GetHeight(weather);
  const S32 tw = (S32)G_ICON_u32GetWidth(trend);
  G_ICON_vPut(b, weather, POINT{(PIXEL)(x + 4), (PIXEL)(y + height - 4 - wh)});
  const S32 shift = ww > tw ? (ww - tw) / 2 : 0;
  G_ICON_vPut(b, trend, POINT{(PIXEL)(x + 4 + shift), (PIXEL)(y + 4)});
}
