// Shared geometry and settings helpers of the overlay renderers.
#pragma once

#include "source/chartengine/gr_context.h"
#include "source/chartengine/gr_raster.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/u_fonts.h"
#include "source/navcalc/u_nav.h"
#include "source/navoverlay/t_nav_overlay.h"

namespace navov {

// The longitude difference wrapped into -20038300 ... 20038300.
inline S32 nWrapX(S64 dx) {
  if (dx > CHART_HALF_WORLD_MM) dx -= CHART_WORLD_WIDTH_MM;
  else if (dx < -CHART_HALF_WORLD_MM) dx += CHART_WORLD_WIDTH_MM;
  return (S32)dx;
}
// A Mercator point relative to the pane centre.
inline POINT ptRelative(const NAV_VIEW_INFO* p, POINT mm) {
  return POINT{nWrapX((S64)mm.x - p->ptCenterMM.x), (S32)((S64)mm.y - p->ptCenterMM.y)};
}
// Half-width of the screen box in Mercator metres (radar: metres); 0 when
// the pane's scale cannot give one (nothing is then drawn).
inline S32 nScreenBox(const NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  if (bRadar) return p->fPixelsPerMM > 0.0f ? (S32)(800.0f / p->fPixelsPerMM) : 0;
  return p->nPixelsPerMMM > 0 ? (S32)(838860800 / p->nPixelsPerMMM) : 0;
}
inline S32 nBitmapBox(const NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  const S32 n = p->pBitmap != nullptr ? (p->pBitmap->pixels_wide > p->pBitmap->pixels_high ? p->pBitmap->pixels_wide
                                                                                            : p->pBitmap->pixels_high)
                                      : 800;
  if (bRadar) return p->fPixelsPerMM > 0.0f ? (S32)((F32)n / p->fPixelsPerMM) : 0;
  if (p->nPixelsPerMMM <= 0) return 0;
  const S64 v = ((S64)n << 20) / p->nPixelsPerMMM;
  return v > 0x7FFFFFFF ? 0x7FFFFFFF : (S32)v;
}
inline bool bStrictInside(POINT a, S32 L) { return a.x > -L && a.x < L && a.y > -L && a.y < L; }
inline bool bInside(POINT a, S32 L) { return a.x >= -L && a.x <= L && a.y >= -L && a.y <= L; }
// A relative point to its pane pixel.
inline void vToPixel(const NAV_VIEW_INFO* p, POINT* pt, BOOLEAN bRadar) {
  if (bRadar) U_NAV_vConvertMMToRadarPixel(pt, &p->RotContext, &p->CenterOffset, p->fPixelsPerMM);
  else U_NAV_vConvertMMToPixel(pt, &p->RotContext, &p->CenterOffset, p->nPixelsPerMMM);
}

// Pen moves and lines through the test seam.
void vPenMove(GR_CONTEXT* gc, S32 x, S32 y);
void vPenLine(GR_CONTEXT* gc, S32 x, S32 y);
inline void vSetPalette(GR_CONTEXT* gc, S32 n) { gr_SetColor(gc, n); }
inline void vSetRaw(GR_CONTEXT* gc, COLOR c) { gr_SetColor(gc, (S32)(0x80000000u | c)); }
inline void vTool(GR_CONTEXT* gc, DRAWING_TOOL t, S32 size) {
  gr_SetDrawingTool(gc, t);
  gr_SetPixelSize(gc, size);
}
inline void vToolReset(GR_CONTEXT* gc) {
  gr_SetPatternStatus(gc, 0);
  vTool(gc, STD_PEN, 1);
}

// Settings reads; a missing key gives the default.
inline BOOLEAN bFetchBool(FOURCHARID k, BOOLEAN bDefault = FALSE) {
  BOOLEAN b = bDefault;
  return H_DATABASE_bFetchBoolean(k, &b) ? b : bDefault;
}
inline U32 u32Fetch(FOURCHARID k, U32 u32Default) {
  U32 v = u32Default;
  return H_DATABASE_bFetchU32(k, &v) ? v : u32Default;
}
inline S32 s32Fetch(FOURCHARID k, S32 s32Default) {
  S32 v = s32Default;
  return H_DATABASE_bFetchS32(k, &v) ? v : s32Default;
}
inline COLOR colEntry(U32 n) { return gCOLOR_pcolColorTable[n]; }
inline const FONT_DEF* pFont11(void) { return std_11x14_font_def_ptr.load(); }
inline const FONT_DEF* pFont16(void) { return std_16x17_font_def_ptr.load(); }

// Dashed line pattern (table 49) and the track dots (bitmaps 4 and 5).
constexpr SINT PATTERN_DASHED = 49;
constexpr SINT BITMAP_CURRENT_TRACK_DOT = 4;
constexpr SINT BITMAP_SAVED_TRACK_DOT = 5;
void vInstallPatternsAndDots(void);

// The later renderers (alarm rings, autopilot tracks, snapshots, AIS).
void vRenderAlarmLimits(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void vRenderSternixLayer(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar = FALSE);
void vRenderCursorSternix(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void vRenderAisTargets(NAV_VIEW_INFO* pNVI);
void vSnapshotHandOver(NAV_VIEW_INFO* pNVI);

// The proximity table of the running pass.
void vProximityAppend(S32 s32Id);

// The labels drawn in the running pass, of every kind (waypoints, the man-
// overboard waypoint, route names), so that with decluttering on a label is
// cut short before an earlier one instead of running over it. A pass starts
// with vLabelsReset; a label placed on another bitmap starts one too.
void vLabelsReset(const BITMAP* pBitmap);
// The room in pixels from the anchor eastward before the first label
// already drawn whose letters share rows with a label in that font there
// (the rows between its baseline and the top of its capitals); -1 when
// nothing stands in the way, 0 when the anchor lies on a label.
S32 s32LabelRoom(const BITMAP* pBitmap, POINT anchor, const FONT_DEF* pFont);
void vLabelDrawn(const BITMAP* pBitmap, POINT anchor, S32 s32Width, const FONT_DEF* pFont);

}  // namespace navov
