// The radar view's readout boxes (see t_radar_readout.h). Drawn on the view
// task from settings keys; the grey-line flag is set from the info module.
#include "source/radar/t_radar_readout.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <atomic>

#include "data/fonts.h"
#include "data/icons.h"
#include "source/graphics/g_icon.h"
#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/core/h_database.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_view.h"
#include "source/radar/radar_types.h"
#include "source/radar/t_radar.h"
#include "source/radar/t_radar_cursor.h"
#include "source/radar/t_radar_view.h"
#include "source/ui/t_info.h"

namespace {

RADAR_TEXT_RECORD(Gain, "Gain");
RADAR_TEXT_RECORD(Ring, "Ring");
RADAR_TEXT_RECORD(Radar, "Radar");
RADAR_TEXT_RECORD(VRM, "VRM");
RADAR_TEXT_RECORD(EBL, "EBL");
RADAR_TEXT_RECORD(Up, "Up");

// The least width of any box; each computed width is raised to at least this.
constexpr U32 MIN_WIDTH = 133;
constexpr U32 UNDER_HEIGHT = 49;
// Indexed by the box's READOUT_BOX_POSITION in vFrame.
constexpr COLOR BOX_COLOUR[2] = {0x6E7E, 0x6418};
// SRRO codes: 2 shows "N", 3 shows "C", any other value "H".
constexpr U32 ORIENTATION_NORTH_UP = 2;
constexpr U32 ORIENTATION_COURSE_UP = 3;

// Set and cleared through T_RADAR_vSetShowTopGrayBorder and T_RADAR_vClearShowTopGrayBorder, read
// on each draw.
std::atomic<bool> s_bShowTopGrayBorder{false};

const FONT_DEF* pFont(void) { return &tessix_11x14_font_def; }
U32 u32Width(const char* text) { return G_STRING_u32GetWidth(pFont(), text); }
const char* pcText(DB_TEXT_RECORD t) { return t[nCurrentLanguage()]; }
const char* pcUnits(void) { return H_DATABASE_pcUnitsString(U_NAUT_MILES_M, (U32)nCurrentLanguage()); }
COLOR col(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }

// A range that cannot be fetched reads as 0.
F32 fRange(void) {
  F32 v = 0.0f;
  return H_DATABASE_bFetchFloat(FCID("CRRG"), &v) ? v : 0.0f;
}

void vPut(BITMAP* b, S32 x, S32 y, const char* text) {
  POINT at{x, y};
  G_STRING_vPut(b, col(INFO_COLOR_ALWAYS_BLACK), &at, pFont(), text);
}
// The number and its units ending at x + w - 7.
void vPutRight(BITMAP* b, S32 right, S32 y, const char* number, const char* units) {
  // With right 200, units 20 wide and number 30 wide, the units start at 180 and the number at
  // 150.
  const S32 unitsAt = right - (S32)u32Width(units);
  vPut(b, unitsAt, y, units);
  vPut(b, unitsAt - (S32)u32Width(number), y, number);
}

// The frame and body of one box; bUnder: the 49-pixel box at the bottom of a
// column, else the 45-pixel box stacked on it.
void vFrame(BITMAP* b, POINT p, U32 w, bool bUnder, bool bGrey, READOUT_BOX_POSITION e) {
  // Side outlines are 1 pixel with 3-pixel bars inside them. The under box adds an outline and bar
  // at y, and its body starts 4 rows later. With bGrey the edge at y + h - 1 gets no outline or
  // bar; the body runs 45 rows instead of 41, and a 2-row grey strip, 6 pixels in from each side,
  // is drawn near that edge.
  const COLOR outline = col(35), bar = col(32), grey = col(33);
  const S32 x = p.x, y = p.y;
  const U32 h = bUnder ? UNDER_HEIGHT : 45;
  const S32 top = y + (S32)h - 1;
  G_BOX_vDrawFilled(b, outline, POINT{x, y}, 1, h);
  G_BOX_vDrawFilled(b, outline, POINT{x + (S32)w - 1, y}, 1, h);
  G_BOX_vDrawFilled(b, bar, POINT{x + 1, y}, 3, h);
  G_BOX_vDrawFilled(b, bar, POINT{x + (S32)w - 4, y}, 3, h);
  if (bUnder) {
    G_BOX_vDrawFilled(b, outline, POINT{x, y}, w, 1);
    G_BOX_vDrawFilled(b, bar, POINT{x + 1, y + 1}, w - 2, 3);
  }
  if (!bGrey) {
    G_BOX_vDrawFilled(b, outline, POINT{x, top}, w, 1);
    G_BOX_vDrawFilled(b, bar, POINT{x + 1, top - 3}, w - 2, 3);
  }
  const S32 bodyY = bUnder ? y + 4 : y;
  const U32 bodyH = bGrey ? 45 : 41;
  G_BOX_vDrawFilled(b, BOX_COLOUR[e], POINT{x + 4, bodyY}, w - 8, bodyH);
  if (bGrey) G_BOX_vDrawFilled(b, grey, POINT{x + 6, y + (bUnder ? 47 : 43)}, w - 12, 2);
}

void vContents(BITMAP* b, POINT p, U32 w, bool bUnder, FOURCHARID fcid) {
  const FONT_DEF* f = pFont();
  const S32 core = (S32)G_FONTS_u32GetCoreHeight(f);
  // Text rows sit 4 pixels further in on the under box, matching the 4 rows its extra outline and
  // bar take.
  const S32 lower = p.y + (bUnder ? 7 : 3);
  const S32 upper = p.y + (bUnder ? 42 : 38) - core;
  const S32 x = p.x + 7;
  // The 4-pixel outline and bar plus 3 pixels of space on each side.
  const S32 right = p.x + (S32)w - 7;
  const U32 language = (U32)nCurrentLanguage();
  char number[32];
  auto label = [&](S32 y, DB_TEXT_RECORD t, const char* suffix) {
    T_INFO_vDrawText(b, x, y, t, f, language);
    vPut(b, x + (S32)u32Width(pcText(t)), y, suffix);
  };
  if (fcid == FCID("CRGN")) {
    U32 gain = 0;
    (void)H_DATABASE_bFetchU32(fcid, &gain);
    snprintf(number, sizeof number, " %u", (unsigned)gain);
    label(lower, Gain, ":");
    vPut(b, x + (S32)u32Width(pcText(Gain)) + (S32)u32Width(":"), lower, number);
    U32 orientation = 1;
    (void)H_DATABASE_bFetchU32(FCID("SRRO"), &orientation);
    const char* letter = orientation == ORIENTATION_NORTH_UP ? "N" : orientation == ORIENTATION_COURSE_UP ? "C" : "H";
    vPut(b, x, upper, letter);
    T_INFO_vDrawText(b, x + (S32)u32Width(letter) + 5, upper, Up, f, language);
  } else if (fcid == FCID("CRRG")) {
    label(lower, Ring, ":");
    RADAR_READOUT_vFormatRing(RADAR_READOUT_fRingInterval(), number, sizeof number);
    vPutRight(b, right, lower, number, pcUnits());
    label(upper, Radar, ":");
    RADAR_READOUT_vFormatRange(fRange(), number, sizeof number);
    vPutRight(b, right, upper, number, pcUnits());
  } else {
    // Any fcid other than CRGN, CRRG and CRV2 draws slot 0's VRM and EBL.
    const U32 i = fcid == FCID("CRV2") ? 1 : 0;
    const char* digit = i == 0 ? "1" : "2";
    T_INFO_vDrawText(b, x, lower, VRM, f, language);
    vPut(b, x + (S32)u32Width(pcText(VRM)), lower, digit);
    vPut(b, x + (S32)u32Width(pcText(VRM)) + (S32)u32Width(digit), lower, ":");
    RADAR_READOUT_vFormatVrm(RADAR_CURSOR_fVrm(i), number, sizeof number);
    vPutRight(b, right, lower, number, pcUnits());
    T_INFO_vDrawText(b, x, upper, EBL, f, language);
    vPut(b, x + (S32)u32Width(pcText(EBL)), upper, digit);
    vPut(b, x + (S32)u32Width(pcText(EBL)) + (S32)u32Width(digit), upper, ":");
    RADAR_READOUT_vFormatEbl(RADAR_CURSOR_fEbl(i), number, sizeof number);
    // The line's mark at the right, centred on the line; the value ends at it.
    const ICON& mark = i == 0 ? EBL1_Icon : EBL2_Icon;
    // The mark is right-aligned and centred on the text's core height; the bearing then ends where
    // the mark starts, with no units.
    G_ICON_vPut(b, &mark, POINT{right - mark.nWidth, upper + core / 2 - mark.nHeight / 2});
    vPutRight(b, right - mark.nWidth, upper, number, "");
  }
}

void vBox(BITMAP* b, POINT p, bool bUnder, bool bGrey, FOURCHARID fcid, U32 w, READOUT_BOX_POSITION e) {
  vFrame(b, p, w, bUnder, bGrey, e);
  vContents(b, p, w, bUnder, fcid);
}

bool bWhole(F32 v) { return v == floorf(v); }

}  // namespace

void RADAR_READOUT_vFormatRange(F32 v, char* pc, size_t n) {
  const char* format = v == 0.125f ? "%.3f" : (v == 0.25f || v == 0.75f) ? "%.2f" : (v == 0.5f || v == 1.5f) ? "%.1f"
                                                                                                            : "%.0f";
  snprintf(pc, n, format, (double)v);
}
void RADAR_READOUT_vFormatRing(F32 v, char* pc, size_t n) {
  // At or below 0.125, 0 included, three decimals are used ("0.000"); other values that are not
  // whole also get three, so 0.375 gives "0.375".
  const char* format = v <= 0.125f                  ? "%.3f"
                       : (v == 0.25f || v == 0.75f) ? "%.2f"
                       : (v == 0.5f || v == 1.5f)   ? "%.1f"
                       : bWhole(v)                  ? "%.0f"
                                                    : "%.3f";
  // Halves round up (0.0625 is "0.063").
  snprintf(pc, n, format, (double)v + 5e-7);
}
// Up to 10 three decimals ("2.500"), above that a whole number ("12").
void RADAR_READOUT_vFormatVrm(F32 v, char* pc, size_t n) { snprintf(pc, n, v <= 10.0f ? "%.3f" : "%.0f", (double)v); }
void RADAR_READOUT_vFormatEbl(F32 v, char* pc, size_t n) {
  // Adding 360 first brings bearings from -360 upward into 0 to 360, so -30 shows as 330.
  F32 e = fmodf(v + 360.0f, 360.0f);
  // Above 359.5 the whole-number format would print "360", so such values show as 0.
  if (e > 359.5f) e = 0.0f;
  snprintf(pc, n, "%.0f\xBA", (double)e);
}

F32 RADAR_READOUT_fRingInterval(void) {
  U32 index = 0;
  (void)H_DATABASE_bFetchU32(FCID("SRRI"), &index);
  BOOLEAN rings = TRUE;
  (void)H_DATABASE_bFetchBoolean(FCID("SRRR"), &rings);
  if (!rings) return 0.0f;
  // SRRI is clamped to 16 before indexing. A range of 6 with 3 rings gives an interval of 2. With
  // SRRR off it returns 0, which drops the ring box.
  return fRange() / (F32)s_au8NumberOfRangeRings[std::min<U32>(index, 16)];
}

void T_RADAR_vSetShowTopGrayBorder(void) { s_bShowTopGrayBorder = true; }
void T_RADAR_vClearShowTopGrayBorder(void) { s_bShowTopGrayBorder = false; }

U32 T_RADAR_vComputeRadarRangeWidth(void) {
  char number[32];
  RADAR_READOUT_vFormatRange(fRange(), number, sizeof number);
  // Label, colon, number and units plus 18 pixels, at least MIN_WIDTH.
  return std::max(MIN_WIDTH, u32Width(pcText(Radar)) + u32Width(":") + 18 + u32Width(number) + u32Width(pcUnits()));
}
U32 T_RADAR_vComputeRingIntervalWidth(void) {
  char number[32];
  RADAR_READOUT_vFormatRing(RADAR_READOUT_fRingInterval(), number, sizeof number);
  return std::max(MIN_WIDTH, u32Width(pcText(Ring)) + u32Width(":") + 18 + u32Width(number) + u32Width(pcUnits()));
}
U32 T_RADAR_vComputeVRMWidth(U32 i) {
  char number[32];
  RADAR_READOUT_vFormatVrm(RADAR_CURSOR_fVrm(i > 0 ? 1 : 0), number, sizeof number);
  // Only the VRM line is measured; the EBL line below it shares this width.
  return std::max(MIN_WIDTH, u32Width(pcText(VRM)) + 18 + u32Width(i > 0 ? "2" : "1") + u32Width(":") +
                                 u32Width(number) + u32Width(pcUnits()));
}

U32 RADAR_u32DrawReadoutInfoBox(BITMAP* b, S32 x, S32 y) {
  if (b == nullptr) return 0;
  U32 gain = 0;
  BOOLEAN valid = FALSE;
  // The gain box needs both a fetch that succeeds and the valid flag.
  const bool bGain = H_DATABASE_bFetchU32(FCID("CRGN"), &gain, &valid) && valid;
  const bool bRing = RADAR_READOUT_fRingInterval() != 0.0f;
  // Each slot's VRM/EBL box is shown while its VRM is not RADAR_NO_MARK.
  const bool bEbl1 = RADAR_CURSOR_fVrm(0) != RADAR_NO_MARK;
  const bool bEbl2 = RADAR_CURSOR_fVrm(1) != RADAR_NO_MARK;
  // The gain box takes the VRM box's width, so the left column has one width.
  const U32 leftWidth = bEbl1 ? T_RADAR_vComputeVRMWidth(0) : MIN_WIDTH;
  U32 rightWidth = MIN_WIDTH;
  if (bRing && bEbl2) {
    rightWidth = std::max({T_RADAR_vComputeRadarRangeWidth(), T_RADAR_vComputeRingIntervalWidth(),
                           T_RADAR_vComputeVRMWidth(1)});
  } else if (bRing) {
    rightWidth = std::max(T_RADAR_vComputeRadarRangeWidth(), T_RADAR_vComputeRingIntervalWidth());
  } else if (bEbl2) {
    rightWidth = T_RADAR_vComputeVRMWidth(1);
  }
  // y of -1 asks for the info layer's own origin, that of the right side when the chart and radar
  // view's right window is current, else the full window's.
  if (y == -1) {
    const SPLIT_WINDOW_TYPE side = U_VIEW_eCurrentView() == (LAYER_ID)RADAR_CHART_VIEW &&
                                           U_VIEW_eCurrentSplit() == SPLIT_RIGHT_WINDOW
                                       ? SPLIT_RIGHT_WINDOW
                                       : SPLIT_FULL_WINDOW;
    y = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(side);
  }
  const bool grey = s_bShowTopGrayBorder;
  U32 height = 0;
  // When stacked, the under box always draws its grey strip and the box on it follows
  // s_bShowTopGrayBorder. The returned height covers the left column only: 94, 49 or 0.
  if (bGain && bEbl1) {
    vBox(b, POINT{x, y}, true, true, FCID("CRGN"), leftWidth, LEFT_READOUTBOX);
    vBox(b, POINT{x, y + 49}, false, grey, FCID("CRV1"), leftWidth, LEFT_READOUTBOX);
    height = 94;
  } else if (bGain) {
    vBox(b, POINT{x, y}, true, grey, FCID("CRGN"), leftWidth, LEFT_READOUTBOX);
    height = 49;
  } else if (bEbl1) {
    vBox(b, POINT{x, y}, true, grey, FCID("CRV1"), leftWidth, LEFT_READOUTBOX);
    height = 49;
  }
  // The right column ends at G_SCREEN_WIDTH; with a 140-pixel width it starts at G_SCREEN_WIDTH -
  // 140. Its boxes never use s_bShowTopGrayBorder, and its height is not in the returned value.
  const S32 rx = G_SCREEN_WIDTH - (S32)rightWidth;
  if (bRing && bEbl2) {
    vBox(b, POINT{rx, y}, true, true, FCID("CRRG"), rightWidth, RIGHT_READOUTBOX);
    vBox(b, POINT{rx, y + 49}, false, false, FCID("CRV2"), rightWidth, RIGHT_READOUTBOX);
  } else if (bRing) {
    vBox(b, POINT{rx, y}, true, false, FCID("CRRG"), rightWidth, RIGHT_READOUTBOX);
  } else if (bEbl2) {
    vBox(b, POINT{rx, y}, true, false, FCID("CRV2"), rightWidth, RIGHT_READOUTBOX);
  }
  return height;
}
