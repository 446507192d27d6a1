// Chart view decorations and look-ahead offset.
#include "source/chart/t_chart_decor.h"

#include <math.h>
#include <string.h>

#include "source/chartengine/gr_context.h"
#include "source/chartsvc/bp_site.h"
#include "source/chartengine/gf_text.h"
#include "source/chartengine/gr_raster.h"
#include "source/common/language.h"
#include "source/chart/chart_upcalls.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_view.h"
#include "source/chart/u_chart_generic.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_line.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/navcalc/u_nav.h"
#include "source/ui/ui_upcalls.h"

namespace {

// Reads slot i of the global colour table; the slots used in this file are fixed palette indices.
COLOR colEntry(U32 i) { return G_COLOR_Load(gCOLOR_pcolColorTable + i); }

constexpr double kPi = 3.14159265358979323846;
// Converts degrees to radians before tan; for example dTanDeg(45) is about 1.
double dTanDeg(double d) { return tan(d * kPi / 180.0); }

// Brings an x difference back into the half-world range by adding or removing one world width, so
// points on either side of the date line come out close together. The input must lie within one
// world width of that range.
S64 s64WrapX(S64 d) {
  if (d > CHART_HALF_WORLD_MM) d -= CHART_WORLD_WIDTH_MM;
  else if (d < -CHART_HALF_WORLD_MM) d += CHART_WORLD_WIDTH_MM;
  return d;
}

// The vessel-offset factors of the window (0, 0 below the speed limit).
void vGetVesselOffsetFactor(const NAV_VIEW_INFO* pNVI, F32 fSnos, F32 fSog, BOOLEAN bLeftPane, S32* pFX, S32* pFY) {
  // The full factors are a third of the window width and a third of the height less 105 pixels; an
  // 800 x 600 window gives FX 266 and FY 165.
  const S32 FX = pNVI->nWindowWidth / 3, FY = (pNVI->nWindowHeight - 105) / 3;
  // At or above the fSnos threshold the full factors always apply.
  if (fSog >= fSnos) {
    *pFX = FX, *pFY = FY;
    return;
  }
  // Below the threshold, the stored offsets of the pane tell whether an offset is already in use;
  // a failed fetch leaves them 0.
  F32 fX = 0.0f, fY = 0.0f;
  (void)H_DATABASE_bFetchFloat(bLeftPane ? FCID("OSXL") : FCID("OSXS"), &fX);
  (void)H_DATABASE_bFetchFloat(bLeftPane ? FCID("OSYL") : FCID("OSYS"), &fY);
  const bool bApplied = fX != 0.0f || fY != 0.0f;
  // Once an offset is in use, it stays on while the speed is only a little below the threshold, so
  // small dips do not switch it off. With fSnos 5.0 and fSog 4.8, 0.2 times the constant is about
  // 0.45, which is below 1, so the factors are kept. Otherwise both factors are 0.
  if (bApplied && ((double)fSnos - (double)fSog) * 2.2369362920544025 < 1.0) {
    *pFX = FX, *pFY = FY;
  } else {
    *pFX = *pFY = 0;
  }
}

}  // namespace

// Returns early in POS mode, without a bitmap, or when the scale has no scale-bar entry. The bar
// is vertical and centred on nYPosition, with its label at the same height.
void T_CHART_vRenderChartScale(NAV_VIEW_INFO* pNVI, S32 nX, S32 nYPosition, const FONT_DEF* pFont) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || U_CHART_GENERIC_bIsPOSMode()) return;
  const SCALE_BAR_LENGTHS* pSBL = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  if (pSBL == nullptr) return;
  const U8 u8Alpha = T_INFO_u8ConvertAlphaVector(0x008C8C56u);
  // k is the millimetre-per-kilometre scaling at the view's latitude, so the bar length follows
  // the Mercator stretch.
  const U32 k = U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y);
  // Q is the bar length in pixels in 20-bit fixed point. The metre length is scaled by the pixel
  // density with a rounded shift of 10, then by k, and half a unit is added so the next shift
  // rounds.
  const U32 Q = (((U32)pNVI->nPixelsPerMMM * (U32)pSBL->nMeters + 512u) >> 10) * k + (1u << 19);
  const S32 L = (S32)(Q >> 20);
  // Q >> 21 is about half the length, so the bar runs from d to d + L - 1 with its middle at
  // nYPosition.
  const S32 d = nYPosition - (S32)(Q >> 21);
  BITMAP* b = pNVI->pBitmap;
  const COLOR back = colEntry(128), c104 = colEntry(104), c105 = colEntry(105);
  // The U32 height cast is only reached when L + 2 is positive, so a zero or negative length draws
  // no backing strip.
  if (L + 2 > 0) G_BOX_vDrawFilledAlpha(b, back, POINT{nX - 1, d - 1}, 4, (U32)(L + 2), u8Alpha);
  // Small backing squares sit behind the top and bottom ticks.
  G_BOX_vDrawFilledAlpha(b, back, POINT{nX + 3, d - 1}, 4, 4, u8Alpha);
  G_BOX_vDrawFilledAlpha(b, back, POINT{nX + 3, d + L - 3}, 4, 4, u8Alpha);
  // Paired lines in colours 104 and 105 give the bar and each tick a two-tone edge: the shaft is
  // two pixels wide, and each end has a two-line tick reaching five pixels right.
  G_LINE_vDraw(b, c104, POINT{nX, d + 1}, POINT{nX, d + L - 2});
  G_LINE_vDraw(b, c105, POINT{nX + 1, d + 1}, POINT{nX + 1, d + L - 2});
  G_LINE_vDraw(b, c104, POINT{nX + 1, d}, POINT{nX + 5, d});
  G_LINE_vDraw(b, c105, POINT{nX + 1, d + 1}, POINT{nX + 5, d + 1});
  G_LINE_vDraw(b, c105, POINT{nX + 1, d + L - 2}, POINT{nX + 5, d + L - 2});
  G_LINE_vDraw(b, c104, POINT{nX + 1, d + L - 1}, POINT{nX + 5, d + L - 1});
  if (pFont == nullptr) return;
  char acLabel[20];
  // A null number or unit part prints as empty; snprintf truncates the label to 19 characters.
  snprintf(acLabel, sizeof acLabel, "%s%s", pSBL->sNumber != nullptr ? pSBL->sNumber : "",
           pSBL->sUnits != nullptr ? pSBL->sUnits : "");
  const S32 h = (S32)G_FONTS_u32GetCoreHeight(pFont);
  // The label is centred vertically on the bar by half the core height.
  const S32 y = nYPosition - h / 2;
  const U32 w = G_STRING_u32GetWidth(pFont, acLabel);
  // The backing box is as wide as the label and one pixel taller above and below.
  G_BOX_vDrawFilledAlpha(b, back, POINT{nX + 2, y - 1}, w, (U32)(h + 2), u8Alpha);
  POINT at{nX + 3, y};
  G_STRING_vPut(b, c104, &at, pFont, acLabel);
}

// Stacks up to three strings, right-aligned, down from the top of the bitmap. A null string is
// skipped without leaving a gap, and the call does nothing when all three are null.
void T_CHART_vDrawUpperRightStrings(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec, S32 nWindowWidth,
                                    DB_TEXT_RECORD pString1, DB_TEXT_RECORD pString2, DB_TEXT_RECORD pString3) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  if (pString1 == nullptr && pString2 == nullptr && pString3 == nullptr) return;
  const FONT_DEF* pFont = std_11x14_font_def_ptr.load();
  if (pFont == nullptr) return;
  // Each row is the font height less its ascender, plus one pixel of spacing.
  const S32 nHeight = (S32)G_FONTS_u32GetHeight(pFont) - (S32)G_FONTS_u32GetAscenderHeight(pFont);
  const S32 nDescender = (S32)G_FONTS_u32GetDescenderHeight(pFont);
  // y grows upward here, so the rows are placed below nTop by subtracting from it.
  S32 nTop = pBitmap->pixels_high;
  BOOLEAN bCursor = FALSE, bValid = FALSE;
  // When the cursor is active (ICAC true and valid) and this pane is the chart or history cursor
  // view, the stack starts 49 pixels lower.
  if (H_DATABASE_bFetchBoolean(FCID("ICAC"), &bCursor, &bValid) && bValid && bCursor &&
      (T_NAV_bIsMyChartCursorView(psWindowSpec->currentLayer, psWindowSpec->activeWindow) ||
       T_N_HISTORY_bIsMyCursorView(psWindowSpec->currentLayer, psWindowSpec->activeWindow)))
    nTop -= 49;
  S32 n = 0;
  for (DB_TEXT_RECORD s : {pString1, pString2, pString3}) {
    if (s == nullptr) continue;
    n++;
    // The text is picked by the current language index.
    const char* pc = s[nCurrentLanguage()];
    const S32 w = (S32)G_STRING_u32GetWidth(pFont, pc);
    // The right edge is the window's last column. For example, a 400-wide window with ClipLeft 400
    // and a 60-pixel string gives x 739, and the 61-wide box ends at column 799.
    const POINT corner{nWindowWidth - 1 + psWindowSpec->drawWindow.s32ClipLeft - w, nTop - n * (nHeight + 1)};
    G_BOX_vDrawFilled(pBitmap, colEntry(100), corner, (U32)(w + 1), (U32)(nHeight + 1));
    // The text is raised by the descender so it sits inside the box, which is filled with colour
    // 100; the text uses colour 103.
    POINT at{corner.x + 1, corner.y + nDescender};
    G_STRING_vPut(pBitmap, colEntry(103), &at, pFont, pc);
  }
}

// Outlines every map of the ZV2 charts chosen by the settings, as patterned lines through the
// engine graphics context. There is nothing to draw when a chart card is open, when SCMB is
// missing or 0, or when the view has no pixel density.
void T_CHART_vRenderMapBorders(MAPDIRECTORY2* const* pMapDirectory, NAV_VIEW_INFO* pNVI) {
  if (pMapDirectory == nullptr || pNVI == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  if (CHART_GENERIC_bIsChartCardOpen()) return;
  U32 u32Scmb = 0;
  if (!H_DATABASE_bFetchU32(FCID("SCMB"), &u32Scmb) || u32Scmb == 0) return;
  U32 u32Select = 0;
  (void)H_DATABASE_bFetchU32(FCID("SCSL"), &u32Select);
  const S32 nW = pNVI->pBitmap != nullptr ? pNVI->pBitmap->pixels_wide : CHART_IMAGE_WIDTH;
  const S32 nH = pNVI->pBitmap != nullptr ? pNVI->pBitmap->pixels_high : CHART_IMAGE_HEIGHT;
  // lim is the larger bitmap side converted to millimetres; with 800 pixels and a density of 65536
  // it is 800 << 20 / 65536 = 12800 mm. Edges are clipped to plus or minus lim around the centre.
  const S64 lim = ((S64)(nW > nH ? nW : nH) << 20) / pNVI->nPixelsPerMMM;
  GR_CONTEXT* gc = &pNVI->GrContext;
  (void)gr_SetColor(gc, 24);
  (void)gr_SetPatternType(gc, 49);
  (void)gr_SetPatternIndex(gc, 0);
  (void)gr_SetPatternStatus(gc, 1);
  // Colour 24 and pattern 49 are set with the pattern turned on. The pattern is turned off again
  // after the loop, so later drawing on this context is unpatterned.
  const CHART_TABLES& t = T_CHART_Tables();
  const POINT& c = pNVI->ptOffsetCenterMM;
  // The loop stops at both the table count and CHART_MAX_CHARTS, and ids outside the tables are
  // skipped.
  for (S32 i = 0; i < t.nNumCharts && i < CHART_MAX_CHARTS; i++) {
    const MAPDIRECTORY2* dir = pMapDirectory[i];
    const S32 id = t.aChartList[i].iChartId;
    if (dir == nullptr || id < 0 || id >= CHART_MAX_CHARTS) continue;
    if (U_CHART_CACHE_eGetChartFileType(id) != CHART_FILETYPE_ZV2) continue;
    const U32 sel = t.eChartSelectFileType[id];
    // A specific SCSL value keeps only charts of that selection type; CHART_SELECT_AUTO keeps all
    // types except the two angler packs.
    if (u32Select != CHART_SELECT_AUTO ? sel != u32Select
                                       : (sel == CHART_SELECT_BOTTOMANGLERPACK || sel == CHART_SELECT_TOPANGLERPACK))
      continue;
    const bool bRemovable = t.bChartDeviceIsRemovable[id] != FALSE;
    // SCMB 2 shows every chart, SCMB 1 only charts on removable devices, and any other value shows
    // none.
    if (!(u32Scmb == 2 || (u32Scmb == 1 && bRemovable))) continue;
    for (S32 j = 0; j < dir->iNumOfMaps && j < dir->iMaxMaps; j++) {
      const MAPHEADER2& h = dir->sMapHeader[j];
      // Map edges are taken relative to the offset centre, with x wrapped so maps across the date
      // line sit next to the view.
      const S64 L = s64WrapX((S64)h.slLeftInMercatorMeters - c.x), R = s64WrapX((S64)h.slRightInMercatorMeters - c.x);
      const S64 B = (S64)h.slBottomInMercatorMeters - c.y, T = (S64)h.slTopInMercatorMeters - c.y;
      (void)gr_ResetPattern(gc);
      // Each segment is clipped to the plus or minus lim square in millimetres before the pixel
      // conversion, which also applies the view rotation. This keeps far-off corners from reaching
      // the line drawer.
      auto edge = [&](S64 x1, S64 y1, S64 x2, S64 y2) {
        POINT a{(S32)x1, (S32)y1}, b{(S32)x2, (S32)y2};
        U_NAV_vClipLineToBox(&a, &b, (S32)-lim, (S32)lim);
        U_NAV_vConvertMMToPixel(&a, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
        U_NAV_vConvertMMToPixel(&b, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
        (void)gr_SetAbsPenPos(gc, a.x, a.y);
        (void)gr_DrawAbsLine(gc, b.x, b.y);
      };
      // Top and bottom edges need the wrapped L below R and the x span touching the box; a map
      // whose wrapped left lies past its right gets only its vertical edges.
      const bool bHorizontal = L < R && R >= -lim && L <= lim;
      const bool bVertical = T >= -lim && B <= lim;
      // Each edge is drawn only when its fixed coordinate lies within plus or minus lim, going
      // top, right, bottom, left; each edge sets its own pen position.
      if (-lim <= T && T <= lim && bHorizontal) edge(L, T, R, T);
      if (-lim <= R && R <= lim && bVertical) edge(R, T, R, B);
      if (-lim <= B && B <= lim && bHorizontal) edge(R, B, L, B);
      if (-lim <= L && L <= lim && bVertical) edge(L, B, L, T);
    }
  }
  (void)gr_SetPatternStatus(gc, 0);
}

// Draws port, tide and current icons for the sites in the port page tables. It draws nothing and
// returns CHART_OK when the scale is above 18 or the pixel density is not positive.
ERRORCODE T_CHART_eRenderPortPageInfo(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->nPixelsPerMMM <= 0 || pNVI->nChartScale > 18) return CHART_OK;
  // The site kinds drawn, their engine bitmaps (installed by the navigation
  // task), the pivot and the scale from which the icon is left out.
  struct Icon {
    U32 u32Qualifier;
    SINT nBitmap, nPivot, nBelowScale;
  };
  // Scales above 18 already return, so tide and current icons are drawn at every scale that gets
  // this far, and ports only below 16.
  static const Icon kIcons[] = {{TIDE_STATION, 11, 10, 19}, {CURRENT_STATION, 12, 10, 19}, {PORT, 10, 13, 16}};
  // lim is 1024 pixels in millimetres; at a density of 65536 it is 16384 mm. Sites beyond it on
  // either axis are skipped.
  const S64 lim = ((S64)1 << 30) / pNVI->nPixelsPerMMM;
  const POINT& c = pNVI->ptOffsetCenterMM;
  GR_CONTEXT* gc = &pNVI->GrContext;
  // Sites are read from the cards: a card taken out ends the drawing.
  const BOOLEAN bRead = U_CHART_CACHE_bRecoveryPoint([&] {
    for (S32 id = 0; id < CHART_MAX_CHARTS; id++) {
      BPTABLE* table = g_pPortPagesTable[id];
      S32 nSites = 0;
      // The generic-site filter is set before counting. A table whose filter or count call fails
      // is skipped.
      if (table == nullptr || !BP_bSucceeded(bp_SetSiteFilters(table, GENERIC_SITE, ALL_SITES, nullptr)) ||
          !BP_bSucceeded(bp_GetPortsNumber(table, &nSites)))
        continue;
      // Site codes run from 1 to nSites inclusive.
      for (S32 code = 1; code <= nSites; code++) {
        SITE_QUALIFIER eQualifier = VOID_QUALIFIER;
        if (!BP_bSucceeded(bp_GetSiteQualifier(table, code, &eQualifier))) continue;
        const Icon* icon = nullptr;
        // The last matching entry wins; a qualifier not in the table draws nothing.
        for (const Icon& i : kIcons)
          if (i.u32Qualifier == (U32)eQualifier) icon = &i;
        if (icon == nullptr || pNVI->nChartScale >= icon->nBelowScale) continue;
        POINT at{0, 0};
        if (!BP_bSucceeded(bp_GetPortCoord(table, code, &at))) continue;
        const S64 dx = s64WrapX((S64)at.x - c.x), dy = (S64)at.y - c.y;
        if (dx <= -lim || dx >= lim || dy <= -lim || dy >= lim) continue;
        POINT px{(S32)dx, (S32)dy};
        U_NAV_vConvertMMToPixel(&px, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
        (void)gr_SetAbsPenPos(gc, px.x - icon->nPivot, px.y - icon->nPivot);
        (void)gr_PrintBitmapWithType(gc, icon->nBitmap, 0);
      }
    }
  });
  // CHART_STOPPED is returned only when the recovery point reports that the read was cut short.
  if (!bRead) {
    log_me("CHART: port services not present");
    return CHART_STOPPED;
  }
  return CHART_OK;
}

// Stores the pane's offset in millimetres under the left or main keys; vGetVesselOffsetFactor
// reads the same keys to tell whether an offset is in use.
void T_CHART_vUpdateVesselOffset(F32 fXOffset, F32 fYOffset, BOOLEAN bLeftPane) {
  (void)H_DATABASE_bUpdateEverythingFloat(bLeftPane ? FCID("OSXL") : FCID("OSXS"), fXOffset, P_NORMAL, D_UNKNOWN,
                                          nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(bLeftPane ? FCID("OSYL") : FCID("OSYS"), fYOffset, P_NORMAL, D_UNKNOWN,
                                          nullptr, DB_NO_TIMEOUT);
}

// Returns FALSE in course-up. Otherwise it gives the angle to use: C is the last angle used (-380
// when none), P is the previous heading, and N is how many times in a row C has been kept. C is
// kept while both P and C stay within 15 degrees of the heading. Otherwise the current heading is
// used and N is reset to 0.
BOOLEAN T_CHART_bGetVesselOffsetAngle(BOOLEAN bCourseUp, F32 fBoatHeading, BOOLEAN bLeftPane,
                                      F32* pfVesselOffsetAngle) {
  if (bCourseUp) return FALSE;
  F32 C = -380.0f, P = 0.0f;
  S32 N = 0;
  (void)H_DATABASE_bFetchFloat(bLeftPane ? FCID("OLLC") : FCID("OMLC"), &C);
  (void)H_DATABASE_bFetchFloat(bLeftPane ? FCID("OLPC") : FCID("OMPC"), &P);
  (void)H_DATABASE_bFetchS32(bLeftPane ? FCID("OLCC") : FCID("OMCC"), &N);
  const FOURCHARID kCount = bLeftPane ? FCID("OLCC") : FCID("OMCC");
  // Gives the smallest angle between two whole-degree headings; 350 and 10 give 340, folded to 20.
  auto fold = [](S32 a, S32 b) {
    S32 d = abs(a - b) % 360;
    return d > 180 ? 360 - d : d;
  };
  auto restart = [&] {
    *pfVesselOffsetAngle = fBoatHeading;
    (void)H_DATABASE_bUpdateEverythingS32(kCount, 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    return TRUE;
  };
  // A C at or below -360 means no angle is stored, so the count restarts.
  if (C <= -360.0f) return restart();
  // Headings are truncated to whole degrees before the comparison.
  const S32 nDiffP = fold((S32)P, (S32)fBoatHeading), nDiffC = fold((S32)C, (S32)fBoatHeading);
  if (nDiffP < 15 && nDiffC < 15) {
    N++;
    (void)H_DATABASE_bUpdateEverythingS32(kCount, N, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    // Past 9999 in a row, C is kept only when it equals the heading exactly. For example, C 90, P
    // 92 and heading 95 give differences 5 and 3, so N goes up and 90 is returned.
    if (N <= 9999 || nDiffC == 0) {
      *pfVesselOffsetAngle = C;
      return TRUE;
    }
  }
  return restart();
}

// Heading 0 with rotation 0 gives 90, which is +y; heading 90 gives 0. The loops keep a value of
// exactly 360 as 360.
F32 T_CHART_fGetVesselHeadingOnChart(S32 nChartRotation, F32 fBoatHeading) {
  F32 a = (F32)nChartRotation - fBoatHeading + 90.0f;
  while (a > 360.0f) a -= 360.0f;
  while (a < 0.0f) a += 360.0f;
  return a;
}

// Finds where the ray at angle a from the window centre meets the rectangle of half sizes FX and
// FY. Angles within D of the x axis hit the side edges through FX times tan, and the rest hit the
// top or bottom edges through FY. With D about 36.87: a 0 gives (FX, 0), a 45 gives (FY, FY), and
// a 90 gives (0, FY).
void T_CHART_vVesselOffsetOnRectangle(double a, double D, double FX, double FY, double* pox, double* poy) {
  double ox, oy;
  if (a <= D) ox = FX, oy = FX * dTanDeg(a);
  else if (a < 90.0) ox = FY * dTanDeg(90.0 - a), oy = FY;
  else if (a <= 180.0 - D) ox = -FY * dTanDeg(a - 90.0), oy = FY;
  else if (a <= 180.0) ox = -FX, oy = FX * dTanDeg(180.0 - a);
  else if (a <= 180.0 + D) ox = -FX, oy = -FX * dTanDeg(a - 180.0);
  else if (a <= 270.0) ox = -FY * dTanDeg(270.0 - a), oy = -FY;
  else if (a <= 360.0 - D) ox = FY * dTanDeg(a - 270.0), oy = -FY;
  else ox = FX, oy = -FX * dTanDeg(360.0 - a);
  *pox = ox, *poy = oy;
}

// Both outputs are zeroed first. FALSE is returned unless SVOS, SNOS and ISOG are fetched valid
// and SVOS is 1; with FALSE, the caller clears the stored offset.
BOOLEAN T_CHART_bGetVesselOffsetMMDistance(const NAV_VIEW_INFO* pNVI, S32 nPixelsPerMMM, F32* pfOffsetMMX,
                                           F32* pfOffsetMMY, BOOLEAN bLeftPane) {
  *pfOffsetMMX = *pfOffsetMMY = 0.0f;
  if (pNVI == nullptr || pNVI->nWindowWidth <= 0 || pNVI->nWindowHeight <= 0 || nPixelsPerMMM <= 0) return FALSE;
  U32 u32Svos = 0;
  F32 fSnos = 0.0f, fSog = 0.0f;
  BOOLEAN b1 = FALSE, b2 = FALSE, b3 = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SVOS"), &u32Svos, &b1) || !b1 || !H_DATABASE_bFetchFloat(FCID("SNOS"), &fSnos, &b2) ||
      !b2 || !H_DATABASE_bFetchFloat(FCID("ISOG"), &fSog, &b3) || !b3 || u32Svos != 1)
    return FALSE;
  S32 FX = 0, FY = 0;
  vGetVesselOffsetFactor(pNVI, fSnos, fSog, bLeftPane, &FX, &FY);
  const double a = T_CHART_fGetVesselHeadingOnChart(pNVI->nChartRotation, pNVI->fBoatHeading);
  // D is the window's diagonal angle; 800 x 600 gives about 36.87 degrees.
  const double D = atan((double)pNVI->nWindowHeight / (double)pNVI->nWindowWidth) * 180.0 / kPi;
  double ox = 0.0, oy = 0.0;
  T_CHART_vVesselOffsetOnRectangle(a, D, FX, FY, &ox, &oy);
  // The window offset is rotated by the chart rotation into chart axes. m is millimetres per
  // pixel: a density of 65536 gives 16.
  const double th = pNVI->nChartRotation * kPi / 180.0;
  const double m = 1048576.0 / (double)nPixelsPerMMM;
  *pfOffsetMMX = (F32)((ox * cos(th) + oy * sin(th)) * m);
  *pfOffsetMMY = (F32)((oy * cos(th) - ox * sin(th)) * m);
  return TRUE;
}
