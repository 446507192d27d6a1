// The highway (bird's-eye) perspective view.
#include "source/chart/t_chart_highway.h"

#include <math.h>
#include <string.h>

#include "source/chartengine/ch2_feature.h"
#include "source/chartengine/gf_text.h"
#include "source/chartengine/gr_fill.h"
#include "source/chartengine/gr_raster.h"
#include "source/chartengine/pl_present.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/chart_upcalls.h"
#include "source/chart/t_chart_callbacks.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_view.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/g_box.h"
#include "source/graphics/t_view.h"
#include "source/graphics/u_poly.h"
#include "source/nav/nav_upcalls.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_datum.h"
#include "source/navcalc/u_nav.h"

// Half-widths, measured from the centre column, of the gap the bird's-eye sky leaves open on each
// of its stepped rows, one entry per row going upward; the values fall, so the gap narrows with
// height.
const U32 au32SkyStepX_BirdsEye[HIGHWAY_SKY_STEPS_BIRDS_EYE] = {394, 380, 360, 338, 312, 298,
                                                                 272, 240, 209, 172, 120, 59};
// The premium render's sky step half-widths, used in the same way as the bird's-eye table but
// starting at a lower row.
const U32 au32SkyStepX_Premium[HIGHWAY_SKY_STEPS_PREMIUM] = {387, 380, 370, 364, 354, 344, 330, 320, 310,
                                                              300, 290, 280, 272, 265, 250, 240, 222, 207,
                                                              192, 175, 162, 140, 110, 85,  50};
// Eight colours for the custom colour entry when SPAL is neither 2 nor 3, including when SPAL
// can't be read; T_CHART_vSetPremiumHighwayViewCustomColor picks one by index.
const COLOR acPremiumCustomPaletteWhiteBackground[8] = {0x0000, 0x0000, 0x0000, 0xE000,
                                                        0xC5F7, 0xFFAB, 0xFFFF, 0x0000};
// The custom colour entries used when SPAL is 2.
const COLOR acPremiumCustomPaletteBlackBackground[8] = {0xDEBA, 0xDEBA, 0xDEBA, 0xFFFF,
                                                        0xFFF5, 0xFFAB, 0x0000, 0xFFFF};
// The custom colour entries used when SPAL is 3.
const COLOR acPremiumCustomPaletteBlueBackground[8] = {0xDEBA, 0xDEBA, 0xDEBA, 0xFFFF,
                                                       0xFFF5, 0xFFAB, 0x0000, 0xFFFF};

namespace {

constexpr S32 SCREEN_W = G_SCREEN_WIDTH, SCREEN_H = G_SCREEN_HEIGHT;
// The row that CenterOffset.y always gets, in bitmap rows counted upward.
constexpr S32 CENTRE_Y = 590;
// Indexes into gCOLOR_pcolColorTable: the window background, the sky band, the fill for a window
// with nothing to show, and the entry that T_CHART_vSetPremiumHighwayViewCustomColor overwrites.
constexpr S32 ENTRY_WATER = 96, ENTRY_SKY = 97, ENTRY_EMPTY = 100, ENTRY_CUSTOM = 179;
// Returned by both render functions when U_CHART_CACHE_bRecoveryPoint reports that the read did
// not complete.
constexpr ERRORCODE READ_FAILED = 0x80000000u;
// Only read by the static_assert on NavaidWork.
constexpr U32 NAVAID_WORK_BYTES = 9168;
// 3D clip planes.
constexpr U32 PLANE_RIGHT = 8, PLANE_LEFT = 4, PLANE_NEAR = 18, PLANE_FAR = 0;

// The last completed highway draw and its saved window.
NAV_VIEW_INFO s_NVI;
// s_NVI is valid only once this is true; it is set after the first full redraw in
// T_CHART_vDrawHighwayView.
bool s_bHaveNVI = false;
// The previous draw's CenterOffset.x. It starts at -1, which no clamped centre at or above zero
// can equal.
S32 s_nCenterOffsetX = -1;
// The layer of the previous highway draw. A change of layer invalidates the saved bitmap.
LAYER_ID s_eView = (LAYER_ID)-1;
// A full-screen pixel store that s_SavedBitmap is built over on every draw; it holds the last
// rendered window without the compass and overlay.
COLOR s_SavedBuffer[SCREEN_W * SCREEN_H];
BITMAP s_SavedBitmap;
// Written by T_CHART_vCalculateHighwayParameters before it calls
// T_CHART_nCalculateHighwayPixelsPerMMM, which shifts it by the scale. Calling them in the other
// order would use the previous view's value.
S32 s_nMultiplier = 13;

// The bird's-eye polygon fill and its scan mask.
GL_POLYFILL s_PolyFill_BirdsEye;
// One bit per pixel, with each row rounded up to whole 32-bit words. For example, 800 columns give
// 25 words per row.
U32 s_VSMem_BirdsEye[((SCREEN_W + 31) / 32) * SCREEN_H];

// Any status below 0x10000000 counts as an error here; statuses at or above it pass.
bool bIsError(U32 st) { return st < 0x10000000u; }

// Brings an x difference back into one world width. For example, half a world plus 10 mm becomes
// 10 mm minus half a world, so points across the date line come out close together.
S64 s64WrapX(S64 d) {
  if (d > CHART_HALF_WORLD_MM) d -= CHART_WORLD_WIDTH_MM;
  else if (d < -CHART_HALF_WORLD_MM) d += CHART_WORLD_WIDTH_MM;
  return d;
}

// Only x is wrapped, because y does not cross a seam. The S64 subtraction avoids overflow before
// the wrap.
POINT ptRelative(const POINT& mm, const POINT& centre) {
  return POINT{(S32)s64WrapX((S64)mm.x - centre.x), (S32)((S64)mm.y - centre.y)};
}

// The four visibility tests of a view-relative point (unrotated offsets).
struct Classified {
  // Each flag is true when the point lies on the inner side of that plane.
  bool right, left, near, far;
  bool Visible() const { return right && left && near && far; }
};

// Premium views ask the 3D module about each plane. Bird's-eye views rotate the point by the
// heading and test it against lines through the eye offset E.
Classified classify(const NAV_VIEW_INFO* v, const POINT& rel) {
  Classified c{};
  if (v->bPremiumRender) {
    c.right = T_CHART_3D_bIn3DView(&rel, PLANE_RIGHT, v) != FALSE;
    c.left = T_CHART_3D_bIn3DView(&rel, PLANE_LEFT, v) != FALSE;
    c.near = T_CHART_3D_bIn3DView(&rel, PLANE_NEAR, v) != FALSE;
    c.far = T_CHART_3D_bIn3DView(&rel, PLANE_FAR, v) != FALSE;
    return c;
  }
  POINT r;
  U_NAV_vRotatePoint(&v->RotContext, &rel, &r);
  const S64 E = v->nEyeOffsetMM;
  // Right and left are sloped edges where |2x| may exceed E by y. Near keeps y above -E/2. Far
  // keeps the unrotated distance within 4E.
  c.right = 2 * (S64)r.x - r.y <= E;
  c.left = 2 * (S64)r.x + r.y >= -E;
  c.near = 2 * (S64)r.y >= -E;
  // 4E is capped at the S32 maximum because the distance test takes an S32.
  c.far = U_NAV_bDistanceLessThanOrEqual(rel, (S32)(4 * E > 0x7FFFFFFF ? 0x7FFFFFFF : 4 * E)) != FALSE;
  return c;
}

// Converts a view-relative point in millimetres to a window pixel, using the 3D projection or the
// rotated highway mapping to match classify.
POINT ptProject(const NAV_VIEW_INFO* v, POINT rel) {
  if (v->bPremiumRender) {
    T_CHART_3D_vProjectPoint(&rel, 0, &v->ptOffsetCenterMM, &v->ptDataOrigin, nullptr);
    return rel;
  }
  U_NAV_vConvertMMToHighwayViewPixel(&rel, 0, &v->RotContext, &v->CenterOffset, v->nPixelsPerMMM, v->nEyeOffsetMM);
  return rel;
}

// Trims segment a-b in place to the visible part. It returns false when nothing of the segment is
// left.
bool bClip(const NAV_VIEW_INFO* v, POINT* a, POINT* b) {
  if (v->bPremiumRender) return T_CHART_3D_bClipLineTo3DView(a, b, &v->RotContext, v) != FALSE;
  return U_NAV_bClipLineToHighwayView(a, b, &v->RotContext, v->nEyeOffsetMM) != FALSE;
}

// Draws one pixel-space segment in the colour already set on the view's graphics context.
void vLine(NAV_VIEW_INFO* v, const POINT& a, const POINT& b) {
  gr_SmartDrawLine(&v->GrContext, 1, a.x, a.y, b.x, b.y);
}

// A perspective polyline through view-relative points, drawn vertex by
// vertex with its state kept between calls (pieces of one feature).
struct Polyline {
  // The view that classify, bClip and projection use; it must be set at construction.
  NAV_VIEW_INFO* v;
  // False until the first vertex, and set back to false to start a new run without joining it to
  // the last point, as hidden vector pieces do.
  bool bHave = false;
  POINT prevRel{};
  Classified prevClass{};
  void Add(const POINT& rel) {
    const Classified c = classify(v, rel);
    // A segment is drawn only from the second vertex on.
    if (bHave) {
      const bool bothVisible = prevClass.Visible() && c.Visible();
      if (bothVisible) {
        vLine(v, ptProject(v, prevRel), ptProject(v, rel));
      } else {
        // Segments wholly outside one of the right, left or near planes are dropped without
        // clipping. So are segments inside both side planes with both ends beyond the far limit.
        const bool skip = (!prevClass.right && !c.right) || (!prevClass.left && !c.left) ||
                          (!prevClass.near && !c.near) ||
                          (prevClass.right && c.right && prevClass.left && c.left && !prevClass.far && !c.far);
        if (!skip) {
          POINT a = prevRel, b = rel;
          if (bClip(v, &a, &b)) vLine(v, ptProject(v, a), ptProject(v, b));
        }
      }
    }
    // The unclipped vertex is kept, so the next segment starts from the true point and not from a
    // clipped end.
    prevRel = rel;
    prevClass = c;
    bHave = true;
  }
};

// The eye offset and a coordinate multiplier used by the area fill. Finer views scale millimetre
// coordinates up by 16 so small offsets keep precision through the integer clips.
struct PerspectiveScale {
  S64 E;
  S64 k;  // 16 when the view's scale is above 0x40000 (coordinates x 16)
};
// For example, with multiplier 13 at scale 17, 13<<15 = 425984 is above 0x40000, so k = 16. At
// scale 18, 212992 is not, so k = 1.
PerspectiveScale scaleOf(const NAV_VIEW_INFO* v) {
  return v->nPixelsPerMMM > 0x40000 ? PerspectiveScale{(S64)v->nEyeOffsetMM * 16, 16}
                                    : PerspectiveScale{(S64)v->nEyeOffsetMM, 1};
}

// Saturates to a symmetric range of ±0x7FFFFFFF, so -0x80000000 is never produced.
S32 s32Sat(S64 v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF ? -0x7FFFFFFF : (S32)v; }

// One piece of an area outline into the bird's-eye fill.
U32 u32AddAreaPiece(MAPCONTEXT2* pMap, NAV_VIEW_INFO* v, const MAPDATA2& piece) {
  // The steps are: vertices to view-relative millimetres times k, clip to a box of ±5E, rotate by
  // the heading, clip to the perspective box, project to pixels, then pass the result to the
  // shared polygon fill.
  const PerspectiveScale s = scaleOf(v);
  POINT pts[VERTEX_LIST_MAX];
  S32 n = 0;
  // Vertices come in x,y pairs, so an odd trailing value is ignored. At most half of pts is
  // filled, which leaves room for vertices the two clips add.
  for (int i = 0; i + 1 < piece.iCount && n < VERTEX_LIST_MAX / 2; i += 2) {
    const POINT relPix{piece.iBuf[i], piece.iBuf[i + 1]};
    POINT mm;
    T_CHART_vConvertRelPixelToMM(pMap, &relPix, &mm);
    const POINT rel = ptRelative(mm, v->ptOffsetCenterMM);
    pts[n++] = POINT{s32Sat((S64)rel.x * s.k), s32Sat((S64)rel.y * s.k)};
  }
  // A piece with fewer than two points adds nothing, and it still reports success so the caller
  // goes on to the next piece.
  if (n < 2) return GR_STATUS_SUCCESS;
  const S32 e5 = s32Sat(5 * s.E);
  n = U_POLY_nClip(-e5, e5, e5, -e5, pts, n);
  if (n < 2) return GR_STATUS_SUCCESS;
  for (S32 i = 0; i < n; i++) {
    POINT r;
    U_NAV_vRotatePoint(&v->RotContext, &pts[i], &r);
    pts[i] = r;
  }
  // After rotation the piece is clipped to a box bounded by ±2E, by 5E and by -E/2, all in the
  // same scaled units.
  n = U_POLY_nClip(s32Sat(-2 * s.E), s32Sat(2 * s.E), e5, s32Sat(-s.E / 2), pts, n);
  if (n < 2) return GR_STATUS_SUCCESS;
  // Dividing pixels-per-unit by k, and passing the scaled eye offset, undoes the earlier
  // multiplication by k. The projection then matches an unscaled view.
  const S32 pixels = (S32)(v->nPixelsPerMMM / s.k);
  for (S32 i = 0; i < n; i++)
    U_NAV_vConvertMMToHighwayViewPixel(&pts[i], 0, nullptr, &v->CenterOffset, pixels, s32Sat(s.E));
  return U_POLY_eClipSegment(&s_PolyFill_BirdsEye, pts, n);
}

// Polls the view task so a long polygon fill or draw can stop early when the view update is
// cancelled.
SINT nCancelled(void) { return T_VIEW_bViewUpdateCancelled() ? 1 : 0; }

// The point feature's position relative to the view centre.
POINT ptFeatureRel(MAPCONTEXT2* pMap, const FEATURECONTEXT2& fc, const NAV_VIEW_INFO* v) {
  // A point feature's position comes from its view coordinates in the map's relative pixels, which
  // are then turned into millimetres.
  const POINT relPix{fc.sFeatureRecordInfo.lxViewCoordinates, fc.sFeatureRecordInfo.lyViewCoordinates};
  POINT mm;
  T_CHART_vConvertRelPixelToMM(pMap, &relPix, &mm);
  return ptRelative(mm, v->ptOffsetCenterMM);
}

// The inclusive rectangle (x0, y0)-(x1, y1) filled, y upward.
void vFillRect(BITMAP* b, COLOR colour, S32 x0, S32 y0, S32 x1, S32 y1) {
  // Empty or inverted rectangles draw nothing. The sizes are inclusive, so x0 == x1 fills a
  // one-pixel column.
  if (x1 < x0 || y1 < y0) return;
  G_BOX_vDrawFilled(b, colour, POINT{(PIXEL)x0, (PIXEL)y0}, (U32)(x1 - x0 + 1), (U32)(y1 - y0 + 1));
}

// Copies the page's bitmap header and narrows both clip sets to the window, so every draw through
// pOut stays inside it.
void vWindowBitmap(BITMAP* pOut, const BITMAP* pPage, const WINDOW_LOCATION& w) {
  *pOut = *pPage;
  pOut->s32ClipLeft = pOut->s32ClipLeft_full_screen = w.s32ClipLeft;
  pOut->s32ClipRight = pOut->s32ClipRight_full_screen = w.s32ClipRight;
  pOut->s32ClipTop = pOut->s32ClipTop_full_screen = w.s32ClipTop;
  pOut->s32ClipBottom = pOut->s32ClipBottom_full_screen = w.s32ClipBottom;
}

// Fills the whole inclusive window with one colour table entry.
void vFillWindow(BITMAP* pBitmap, const WINDOW_LOCATION& w, S32 entry) {
  vFillRect(pBitmap, G_COLOR_Load(gCOLOR_pcolColorTable + entry), w.s32ClipLeft, w.s32ClipBottom,
                    w.s32ClipRight, w.s32ClipTop);
}

// Points the graphics context at the view's bitmap and clips it to the window. It also sets fixed
// defaults (no pattern, 1x font and bitmap zoom, direction 0, opaque) that the navaid drawing
// restores after each symbol.
void vInitGC(NAV_VIEW_INFO* v, const WINDOW_LOCATION& w) {
  GR_CONTEXT* gc = &v->GrContext;
  gr_InitGC(gc, v->pBitmap->pixels_wide, v->pBitmap->pixels_high, v->pBitmap->pBuffer);
  gr_SetClipArea(gc, w.s32ClipLeft, w.s32ClipBottom, w.s32ClipRight - w.s32ClipLeft + 1,
                 w.s32ClipTop - w.s32ClipBottom + 1);
  gr_SetPatternStatus(gc, 0);
  gr_SetFontZoom(gc, 1, 1);
  gr_SetBitmapZoom(gc, 1, 1);
  gr_SetPrintingDirection(gc, 0);
  gr_SetTranspAttr(gc, 0, 15);
}

// Gives FALSE both when the key can't be fetched and when it holds zero.
BOOLEAN bFetchTrue(FOURCHARID key) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(key, &v) && v != 0 ? TRUE : FALSE;
}

// The chosen map of the perspective: two levels coarser than the view.
bool bChooseMap(NAV_VIEW_INFO* v, MAPCONTEXT2* pMap) {
  // The perspective reads a map two scale steps coarser than the view. A copy of the centre is
  // passed, so the view's own centre is not changed.
  POINT centre = v->ptOffsetCenterMM;
  const ERRORCODE e = T_CHART_eChooseView(CHART_FILETYPE_ZV2, v->nChartScale - 2, &centre, pMap, &v->ptCenterRel, 8,
                                          nullptr, nullptr, FALSE);
  // A map without a resolution on either axis is treated as unusable, just like a failed choice.
  return e == CHART_OK && pMap->sMapHeader.slResolutionX != 0 && pMap->sMapHeader.slResolutionY != 0;
}

}  // namespace

// ------------------------------------------------------------ parameters

S32 T_CHART_nCalculateHighwayEyeOffsetMM(S32 nChartScale) {
  // Doubles for each scale step from 6 up. For example, scale 16 gives 1<<10 = 1024 mm. Scales
  // below 6 or above 36 give 0.
  const S32 s = nChartScale - 6;
  return (s < 0 || s > 30) ? 0 : (S32)(1u << s);
}

// Halves for each scale step, from the multiplier shifted by 32 - scale. For example, scale 20
// with multiplier 13 gives 13<<12 = 53248. Scale 1 saturates at 0x7FFFFFFF, and scales above 32
// give 0.
S32 T_CHART_nCalculateHighwayPixelsPerMMM(S32 nChartScale) {
  const S32 s = 32 - nChartScale;
  if (s < 0 || s > 31) return 0;
  const S64 v = (S64)s_nMultiplier << s;
  return v > 0x7FFFFFFF ? 0x7FFFFFFF : (S32)v;
}

// Sets the eye offset, screen centre and pixel scale of a highway view from its chart scale. It
// then publishes them under the IB* database keys, along with the right clip edge.
void T_CHART_vCalculateHighwayParameters(NAV_VIEW_INFO* pNVI, S32 s32ClipLeft, S32 s32ClipRight, LAYER_ID eView) {
  const S32 n = pNVI->nChartScale;
  pNVI->nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(n);
  // The bird's-eye view is centred on the screen. Other views are centred in their clip range,
  // with the left edge clamped at 0. For example, left 100 and right 799 give 100 + 349 = 449.
  if (eView == BIRDS_EYE_VIEW_PRIORITY) {
    pNVI->CenterOffset.x = SCREEN_W / 2;
  } else {
    const S32 L = s32ClipLeft > 0 ? s32ClipLeft : 0;
    pNVI->CenterOffset.x = L + (s32ClipRight - L) / 2;
  }
  pNVI->CenterOffset.y = CENTRE_Y;
  // Reset for every view, so the instrument view's value does not carry over to another view.
  s_nMultiplier = 13;
  // The instrument view uses 8 when INIP is valid and nonzero, and 10 otherwise.
  if (eView == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY) {
    U32 inip = 0;
    BOOLEAN bValid = FALSE;
    s_nMultiplier = (H_DATABASE_bFetchU32(FCID("INIP"), &inip, &bValid) && bValid && inip != 0) ? 8 : 10;
  }
  // This must come after s_nMultiplier is set, because T_CHART_nCalculateHighwayPixelsPerMMM reads
  // it.
  pNVI->nPixelsPerMMM = T_CHART_nCalculateHighwayPixelsPerMMM(n);
  // Write failures are ignored, because the keys are only published copies of the parameters.
  auto put = [](FOURCHARID key, S32 value) {
    (void)H_DATABASE_bUpdateEverythingS32(key, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  };
  put(FCID("IBCX"), pNVI->CenterOffset.x);
  put(FCID("IBCY"), pNVI->CenterOffset.y);
  put(FCID("IBEO"), pNVI->nEyeOffsetMM);
  put(FCID("IBPM"), pNVI->nPixelsPerMMM);
  put(FCID("IBCR"), s32ClipRight);
}

// Replaces the custom colour entry of the shared colour table with the colour at this index in the
// SPAL palette. Indexes above 7 leave it unchanged.
void T_CHART_vSetPremiumHighwayViewCustomColor(U32 u32ColorIndex) {
  if (u32ColorIndex > 7) return;
  U32 palette = 1;
  // A failed fetch falls back to 1, so the first palette is used.
  if (!H_DATABASE_bFetchU32(FCID("SPAL"), &palette)) palette = 1;
  const COLOR* table = palette == 2   ? acPremiumCustomPaletteBlackBackground
                       : palette == 3 ? acPremiumCustomPaletteBlueBackground
                                      : acPremiumCustomPaletteWhiteBackground;
  gCOLOR_pcolColorTable[ENTRY_CUSTOM] = table[u32ColorIndex];
}

// ------------------------------------------------------------ limits

namespace {

// An interval that only ever narrows: Lower raises lo and Upper lowers hi.
struct Range {
  S64 lo, hi;
  void Lower(S64 v) {
    if (v > lo) lo = v;
  }
  void Upper(S64 v) {
    if (v < hi) hi = v;
  }
};

// The bound a·t ≥ b (or ≤ with bUpper) on t: lower when a > 0 for ≥.
void vBound(Range* r, S64 a, S64 b, bool bGreaterEqual) {
  // A zero coefficient gives no bound on t, so the range is left unchanged.
  if (a == 0) return;
  // Solving a·t against b: when a > 0, a·t ≥ b gives t ≥ b/a, and a negative a turns that into an
  // upper bound. The quotient is an integer division.
  const S64 q = b / a;
  if ((a > 0) == bGreaterEqual) r->Lower(q);
  else r->Upper(q);
}

// Always writes the saturated ends, even for an empty range.
BOOLEAN bFinish(const Range& r, S32* pnMin, S32* pnMax) {
  *pnMin = s32Sat(r.lo);
  *pnMax = s32Sat(r.hi);
  // Only a range with lo strictly below hi counts as visible, so a single point, or the {0, 0}
  // used when outside the circle, gives FALSE.
  return r.lo < r.hi ? TRUE : FALSE;
}

}  // namespace

// The y interval of the vertical line at x that lies within 4E of the centre and inside the right,
// left and near planes of a view rotated by the integer sine and cosine.
BOOLEAN T_CHART_bPerspectiveLimitsY(S32 nX, S32* pnMinY, S32* pnMaxY, const GP_ROTCONTEXT* pRot, S32 nEyeOffsetMM) {
  const S64 C = pRot->IntCosAngle, S = pRot->IntSinAngle, E = nEyeOffsetMM, x = nX;
  const double r2 = (double)(4 * E) * (double)(4 * E) - (double)x * (double)x;
  // For |x| > 4E the line misses the circle. For example, with E = 1024 and x = 5000, r2 is
  // negative.
  if (r2 < 0) return bFinish(Range{0, 0}, pnMinY, pnMaxY);
  // With E = 1024 and x = 0, r = 4096, so the search starts from ±4096 before the planes narrow
  // it.
  const S64 r = (S64)sqrt(r2);
  Range range{-r, r};
  // right: y(2S + C) >= x(2C - S) - 1024E
  vBound(&range, 2 * S + C, (2 * C - S) * x - 1024 * E, true);
  // left: y(2S - C) <= x(2C + S) + 1024E
  vBound(&range, 2 * S - C, x * (2 * C + S) + 1024 * E, false);
  // near: y·C >= -(x·S + 512E)
  vBound(&range, C, -(x * S + 512 * E), true);
  return bFinish(range, pnMinY, pnMaxY);
}

// The horizontal counterpart: the x interval of the line at y, bounded by the same circle and
// planes.
BOOLEAN T_CHART_bPerspectiveLimitsX(S32 nY, S32* pnMinX, S32* pnMaxX, const GP_ROTCONTEXT* pRot, S32 nEyeOffsetMM) {
  const S64 C = pRot->IntCosAngle, S = pRot->IntSinAngle, E = nEyeOffsetMM, y = nY;
  const double r2 = (double)(4 * E) * (double)(4 * E) - (double)y * (double)y;
  if (r2 < 0) return bFinish(Range{0, 0}, pnMinX, pnMaxX);
  const S64 r = (S64)sqrt(r2);
  Range range{-r, r};
  // right: x(2C - S) <= y(2S + C) + 1024E
  vBound(&range, 2 * C - S, y * (2 * S + C) + 1024 * E, false);
  // left: x(2C + S) >= y(2S - C) - 1024E
  vBound(&range, 2 * C + S, y * (2 * S - C) - 1024 * E, true);
  // near: x·S >= -(y·C + 512E)
  vBound(&range, S, -(y * C + 512 * E), true);
  return bFinish(range, pnMinX, pnMaxX);
}

// ------------------------------------------------------------ grid and sky

void T_CHART_vRenderPerspectiveLatLonLines(NAV_VIEW_INFO* pNVI) {
  // A spacing of zero or less, or a premium render, draws no grid.
  const double a = T_CHART_dLatLonSpacing(pNVI->nChartScale, FALSE);
  if (a <= 0.0 || pNVI->bPremiumRender) return;
  POSITION centre{};
  // A centre that can't be turned into a position leaves the grid undrawn.
  if (!NV_bUsable(nv_MeterToDegr(&pNVI->ptCenterMM, &centre))) return;
  U32 u32Datum = DATUM_WGS_84;
  // A missing or out-of-range SDTM falls back to WGS 84.
  if (!H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum) || u32Datum >= NO_MORE_DATUMS) u32Datum = DATUM_WGS_84;
  const DATUM_PLANE datum = (DATUM_PLANE)u32Datum;
  double lat = 0, lon = 0;
  WGS84_2_Datum(centre.lat, centre.lon, &lat, &lon, datum);
  // Starts eight spacings below the centre's grid line. For example, spacing 0.5 and lat 41.3 give
  // 41.0 - 4.0 = 37.0. For -41.3, fmod keeps the sign: -41.0 - 4.0 = -45.0.
  const double lat0 = lat - fmod(lat, a) - 8 * a, lon0 = lon - fmod(lon, a) - 8 * a;
  const S32 E = pNVI->nEyeOffsetMM;
  // Seventeen lines of each kind cover ±8 spacings. Lines that miss the visible region are skipped
  // by the limit tests.
  for (int k = 0; k <= 16; k++) {
    const double dLat = lat0 + k * a, dLon = lon0 + k * a;
    POSITION wgs{};
    Datum_2_WGS84(datum, dLat, dLon, &wgs.lat, &wgs.lon);
    POINT p{0, 0};
    if (!NV_bUsable(nv_DegrToMeter(&wgs, &p))) continue;
    S32 lo = 0, hi = 0;
    // A latitude line has one y relative to the centre. Its visible x span is worked out before
    // projecting.
    const S32 y = s32Sat((S64)p.y - pNVI->ptCenterMM.y);
    if (T_CHART_bPerspectiveLimitsX(y, &lo, &hi, &pNVI->RotContext, E)) {
      gr_SetColor(&pNVI->GrContext, T_CHART_LatLonLineColor(dLat));
      vLine(pNVI, ptProject(pNVI, POINT{lo, y}), ptProject(pNVI, POINT{hi, y}));
    }
    // A meridian's x is wrapped across the date line, unlike the latitude line's y.
    const S32 x = (S32)s64WrapX((S64)p.x - pNVI->ptCenterMM.x);
    if (T_CHART_bPerspectiveLimitsY(x, &lo, &hi, &pNVI->RotContext, E)) {
      gr_SetColor(&pNVI->GrContext, T_CHART_LatLonLineColor(dLon));
      vLine(pNVI, ptProject(pNVI, POINT{x, lo}), ptProject(pNVI, POINT{x, hi}));
    }
  }
}

// Fills the sky band over the view, row by row upward. The stepped rows leave a gap around the
// centre column that narrows from the table's widths, and every row above the last step is filled
// solid to the top.
void T_CHART_vDrawHighwaySky(NAV_VIEW_INFO* pNVI) {
  BITMAP* b = pNVI->pBitmap;
  const bool bPremium = pNVI->bPremiumRender != FALSE;
  // The premium band starts 20 rows lower, and its step table is longer.
  const S32 start = bPremium ? 475 : 495;
  const S32 steps = bPremium ? HIGHWAY_SKY_STEPS_PREMIUM : HIGHWAY_SKY_STEPS_BIRDS_EYE;
  const U32* table = bPremium ? au32SkyStepX_Premium : au32SkyStepX_BirdsEye;
  const COLOR sky = G_COLOR_Load(gCOLOR_pcolColorTable + ENTRY_SKY);
  const S32 left = b->s32ClipLeft, right = b->s32ClipRight, c = pNVI->CenterOffset.x;
  S32 y = start;
  for (S32 i = 0; i < steps; i++, y++) {
    const S32 w = (S32)table[i];
    // The part left of the gap runs up to c - w, and only when that column is on the screen and
    // not left of the clip. For example, c = 400 and w = 394 fill columns up to 6.
    if (c - w >= 0 && c - w >= left) vFillRect(b, sky, left, y, c - w, y);
    // The part right of the gap starts at c + w - 1, or at the clip's left edge if that is further
    // right.
    if (c + w - 1 <= right) vFillRect(b, sky, c + w - 1 > left ? c + w - 1 : left, y, right, y);
  }
  // y now points one row past the last step, and the rest of the band is filled up to row SCREEN_H
  // - 1.
  if (y <= SCREEN_H - 1) vFillRect(b, sky, left, y, right, SCREEN_H - 1);
}

// ------------------------------------------------------------ land, lines, navaids

ERRORCODE T_CHART_eRenderPerspectiveLand(MAPCONTEXT2* pMap, NAV_VIEW_INFO* pNVI) {
  // Draws the area layers as filled polygons and the point layers as pixels. It returns the first
  // error seen, or READ_FAILED when the cache reports a failed read.
  ERRORCODE result = CH2_OK;
  // The work runs inside a cache recovery point. Each return from the lambda ends the whole
  // render, and result keeps any error found up to then.
  const BOOLEAN bRead = U_CHART_CACHE_bRecoveryPoint([&] {
    // A less strict feature filter is used when the map's scaling is below its maximum overzoom,
    // and filter 3 at or above it.
    const SINT filter = pMap->sMapZoom.iScaling < pMap->sMapHeader.sEnvLim.iMaxOvz ? 1 : 3;
    // The fill and its scan mask are shared statics, so it is started again for each render.
    ERRORCODE st = gr_PolyFillInit(&s_PolyFill_BirdsEye, SCREEN_W, SCREEN_H, s_VSMem_BirdsEye);
    if (bIsError(st)) {
      result = st;
      return;
    }
    // These layers are switched on in addition to any already on, and every layer that is on is
    // drawn by type.
    ch2_SetLayerOn(pMap, 62);
    ch2_SetLayerOn(pMap, 60);
    ch2_SetLayerOn(pMap, 58);
    GR_CONTEXT* gc = &pNVI->GrContext;
    gr_SetColor(gc, 26);
    LAYERCONTEXT2 lc{};
    // Index 1 asks for the first layer and 0 for the next one. Any status other than CH2_OK ends
    // the render.
    for (UINT32 index = 1;; index = 0) {
      st = ch2_GetLayer(pMap, &lc, index);
      if (st != CH2_OK) {
        if (bIsError(st)) result = st;
        return;
      }
      const UCHAR code = lc.sLayerInformation.ucLayerCode;
      if (!ch2_IsLayerOn(pMap, code)) continue;
      // The low two bits of the layer code pick the drawing. Type 2 is filled, type 0 is drawn as
      // a pixel, and any other type is read and skipped.
      const U32 type = code & 3u;
      FEATURECONTEXT2 fc{};
      for (;;) {
        st = ch2_GetFeature(pMap, &lc, &fc, filter);
        if (st != CH2_OK) {
          if (bIsError(st)) {
            result = st;
            return;
          }
          break;
        }
        // Each area feature is one polygon fill. It is started, fed all of its vector pieces,
        // processed, and then drawn.
        if (type == 2) {
          st = gr_PolyFillStart(&s_PolyFill_BirdsEye, &s_PolyFill_BirdsEye.polyctx.scrbox, 1);
          if (bIsError(st)) {
            result = st;
            return;
          }
          VECTORCONTEXT2 vc{};
          // The guard stops the piece loop after 100000 reads even if the end of the record is
          // never reached.
          for (int guard = 0; guard < 100000; guard++) {
            MAPDATA2 out{};
            const U32 vs = ch2_GetVector(pMap, &lc, &fc, &vc, &out);
            if (bIsError(vs)) {
              result = vs;
              return;
            }
            const U32 as = u32AddAreaPiece(pMap, pNVI, out);
            if (bIsError(as)) {
              result = as;
              return;
            }
            // A feature ends at the end of its record, or at an empty piece that came with CH2_OK.
            if (lc.usCurrentState == LAYERSTATE_ENDOF_RECORD2 || (vs == CH2_OK && out.iCount == 0)) break;
          }
          // Processing polls nCancelled. A cancel ends the render without setting an error.
          st = gr_PolyFillProcess(&s_PolyFill_BirdsEye, nCancelled);
          if (bIsError(st)) {
            if (st != GR_STATUS_CANCELLED) result = st;
            return;
          }
          // Only a fully processed fill is drawn; other non-error statuses skip the draw.
          if (st == GR_STATUS_SUCCESS) {
            // Layer 58 fills with entry 25, and every other area layer with 26.
            st = gr_PolyFillDraw(&s_PolyFill_BirdsEye, gc, code == 58 ? 25 : 26, nCancelled);
            if (bIsError(st)) {
              if (st != GR_STATUS_CANCELLED) result = st;
              return;
            }
          }
        } else if (type == 0) {
          // A point feature is drawn only when all four plane tests pass.
          const POINT rel = ptFeatureRel(pMap, fc, pNVI);
          if (classify(pNVI, rel).Visible()) {
            const POINT p = ptProject(pNVI, rel);
            gr_SetPixel(gc, p.x, p.y);
          }
        }
      }
    }
  });
  // The result is replaced by READ_FAILED when the recovery point reports a failed read, whatever
  // errors were recorded.
  return bRead ? result : READ_FAILED;
}

namespace {

// The navaid work buffer of one render: a navaid group and a light group.
struct NavaidWork {
  // The navaid and light group data that pl_DrawNavaids carries from one call to the next during a
  // render; it is allocated per render.
  NAVAID_GROUPDATA navaids;
  LIGHT_GROUPDATA lights;
};
// Only bounds the structure's size; the buffer itself is allocated with sizeof(NavaidWork).
static_assert(sizeof(NavaidWork) <= NAVAID_WORK_BYTES + 4096, "work buffer about the navaid groups' size");

}  // namespace

ERRORCODE T_CHART_eRenderPerspectiveLandLineAndNavaids(MAPCONTEXT2* pMap, NAV_VIEW_INFO* pNVI, BOOLEAN bLandLine,
                                                       BOOLEAN bNavaids) {
  // Draws line, area outline and point layers, with the land-line layers and the navaid layer each
  // switched on or off by its flag. It has the same error and READ_FAILED rules as the land
  // render.
  ERRORCODE result = CH2_OK;
  NavaidWork* work = nullptr;
  // If the work buffer can't be allocated, navaids are turned off for this render instead of
  // failing it.
  if (bNavaids) {
    work = static_cast<NavaidWork*>(H_MEMORY_pvMalloc(sizeof(NavaidWork)));
    if (work == nullptr) bNavaids = FALSE;
    else {
      pl_ClearNavaidGroupData(&work->navaids);
      pl_ClearLightGroupData(&work->lights);
    }
  }
  const BOOLEAN bRead = U_CHART_CACHE_bRecoveryPoint([&] {
    // The land-line layers are set explicitly both ways, so a layer left on by an earlier render
    // is switched off here when bLandLine is FALSE.
    for (SINT code : {61, 60, 58}) {
      if (bLandLine) ch2_SetLayerOn(pMap, code);
      else ch2_SetLayerOff(pMap, code);
    }
    if (bNavaids) ch2_SetLayerOn(pMap, 88);
    else ch2_SetLayerOff(pMap, 88);
    GR_CONTEXT* gc = &pNVI->GrContext;
    LAYERCONTEXT2 lc{};
    // The layer walk works as in the land render: index 1 first, then 0 for the next layer.
    for (UINT32 index = 1;; index = 0) {
      U32 st = ch2_GetLayer(pMap, &lc, index);
      if (st != CH2_OK) {
        if (bIsError(st)) result = st;
        return;
      }
      const UCHAR code = lc.sLayerInformation.ucLayerCode;
      if (!ch2_IsLayerOn(pMap, code)) continue;
      const U32 type = code & 3u;
      gr_SetColor(gc, 27);
      FEATURECONTEXT2 fc{};
      for (;;) {
        st = ch2_GetFeature(pMap, &lc, &fc, 1);
        if (st != CH2_OK) {
          if (bIsError(st)) {
            result = st;
            return;
          }
          break;
        }
        // Point features outside the view are skipped before any drawing.
        if (type == 0) {
          const POINT rel = ptFeatureRel(pMap, fc, pNVI);
          if (!classify(pNVI, rel).Visible()) continue;
          const POINT p = ptProject(pNVI, rel);
          // Navaid features are drawn as symbols from pl_DrawNavaids. Other points, and navaids
          // when there is no work buffer, are drawn as single pixels.
          if (code == 88 && work != nullptr) {
            GBITMAPINFO symbol{};
            PIXELPOS pivot{};
            st = pl_DrawNavaids(pMap, &fc, gc, &symbol, &pivot, p.x, p.y, 0.0, nullptr, PL_TOGGLE_OFF, PL_TOGGLE_US,
                                &work->navaids, &work->lights, 1);
            if (bIsError(st)) {
              result = st;
              return;
            }
            // A feature without an icon draws nothing.
            if (symbol.type == PL_NO_ICON || symbol.ndx == PL_NO_ICON) continue;
            gr_SetPatternStatus(gc, 0);
            gr_SetBitmapZoom(gc, symbol.zx, symbol.zy);
            gr_SetBitmapDirection(gc, 0);
            gr_SetTranspAttr(gc, 1, 7);
            // The pen is placed so the symbol's pivot falls on the projected point.
            gr_SetAbsPenPos(gc, p.x - pivot.px, p.y - pivot.py);
            (void)gr_PrintBitmapWithType(gc, symbol.type, symbol.ndx);
            // Opacity and colour 27 are restored, so the next pixel feature draws as before the
            // symbol.
            gr_SetTranspAttr(gc, 0, 15);
            gr_SetColor(gc, 27);
          } else {
            gr_SetPixel(gc, p.x, p.y);
          }
        } else if (type == 1 || type == 2) {
          // Lines and area outlines are drawn as one polyline per feature. It is joined across
          // pieces but not across hidden pieces.
          VECTORCONTEXT2 vc{};
          Polyline line{pNVI};
          for (int guard = 0; guard < 100000; guard++) {
            MAPDATA2 out{};
            const U32 vs = ch2_GetVector(pMap, &lc, &fc, &vc, &out);
            if (bIsError(vs)) {
              result = vs;
              return;
            }
            // A hidden piece breaks the line, so no segment joins its neighbours.
            if (vc.bIsHiddenLine) {
              line.bHave = false;
            } else {
              for (int i = 0; i + 1 < out.iCount; i += 2) {
                const POINT relPix{out.iBuf[i], out.iBuf[i + 1]};
                POINT mm;
                T_CHART_vConvertRelPixelToMM(pMap, &relPix, &mm);
                line.Add(ptRelative(mm, pNVI->ptOffsetCenterMM));
              }
            }
            // The end test is the same as the area loop's.
            if (lc.usCurrentState == LAYERSTATE_ENDOF_RECORD2 || (vs == CH2_OK && out.iCount == 0)) break;
          }
        }
      }
    }
  });
  // The buffer is freed after the recovery point has returned, whether the read completed or not.
  if (work != nullptr) H_MEMORY_vFree(work);
  return bRead ? result : READ_FAILED;
}

// ------------------------------------------------------------ tiles

void T_CHART_vDrawPremiumIndicators(NAV_VIEW_INFO* pNVI) {
  // A copy: the 3D task may change the dataset while the outlines are drawn.
  static BOX_BOUNDS tiles[16384];
  // The array is static because of its size, and each call refills it from the 3D task's current
  // dataset.
  S32 count = 0;
  // No more than 16384 tiles are copied.
  T_CHART_3D_vGetTilesInCurrentDataset(tiles, 16384, &count);
  T_CHART_vSetPremiumHighwayViewCustomColor(4);
  gr_SetColor(&pNVI->GrContext, 31);
  // The colour is set even when there are no tiles to outline.
  if (count <= 0) return;
  for (S32 i = 0; i < count; i++) {
    const BOX_BOUNDS& t = tiles[i];
    // The first corner is repeated, so the polyline closes the tile's outline.
    const POINT corners[5] = {{t.s32West, t.s32South},
                              {t.s32East, t.s32South},
                              {t.s32East, t.s32North},
                              {t.s32West, t.s32North},
                              {t.s32West, t.s32South}};
    // A new polyline for each tile, so outlines are never joined from one tile to the next.
    Polyline line{pNVI};
    for (const POINT& c : corners) line.Add(ptRelative(c, pNVI->ptOffsetCenterMM));
  }
}

// ------------------------------------------------------------ the views

void T_CHART_vDrawHighwayView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec) {
  // Builds the bird's-eye view for the window. It reuses the saved render when nothing that shapes
  // it has changed, and otherwise draws the water, chart or grid, and sky. It then saves that
  // render and draws the compass and overlay on top.
  if (pBitmap == nullptr || pWindowSpec == nullptr) return;
  const WINDOW_LOCATION& w = pWindowSpec->drawWindow;
  S32 snbs = 0, boatY = 0, boatX = 0;
  F32 heading = 0;
  // With a popup preview open, no SNBS scale, or a failed boat check, the window only gets the
  // empty fill.
  if (T_CHART_bChartInPopupWindow() || !H_DATABASE_bFetchS32(FCID("SNBS"), &snbs) ||
      !T_CHART_bCheckErrorConditions(&boatY, &boatX, &heading)) {
    vFillWindow(pBitmap, w, ENTRY_EMPTY);
    return;
  }
  F32 hdc = 0;
  // IHDC, when present, replaces the heading from the error check.
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &hdc)) heading = hdc;

  BITMAP window;
  // All drawing goes through a copy of the header clipped to the window.
  vWindowBitmap(&window, pBitmap, w);
  NAV_VIEW_INFO v{};
  v.pBitmap = &window;
  v.bPremiumRender = FALSE;
  v.ptBoatMM = POINT{boatX, boatY};
  v.fBoatHeading = heading;
  // The view is centred on the boat unless the cursor of this window's view is active and all of
  // its keys can be read.
  v.ptCenterMM = v.ptBoatMM;
  v.fHeading = heading;
  BOOLEAN bActive = FALSE;
  S32 clt = 0, cln = 0;
  F32 chd = 0;
  if (T_NAV_bIsMyBirdsEyeCursorView(pWindowSpec->currentLayer, pWindowSpec->activeWindow) &&
      H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive) && bActive && H_DATABASE_bFetchS32(FCID("ICLT"), &clt) &&
      H_DATABASE_bFetchS32(FCID("ICLN"), &cln) && H_DATABASE_bFetchFloat(FCID("ICHD"), &chd)) {
    v.ptCenterMM = POINT{cln, clt};
    v.fHeading = chd;
    v.bCursorActive = TRUE;
  }
  // SCON and SCOT shift the drawn centre only. Missing keys count as zero.
  S32 scon = 0, scot = 0;
  if (!H_DATABASE_bFetchS32(FCID("SCON"), &scon)) scon = 0;
  if (!H_DATABASE_bFetchS32(FCID("SCOT"), &scot)) scot = 0;
  // y is clamped to the chart's limits, while x is wrapped across the date line.
  S64 oy = (S64)v.ptCenterMM.y + scot;
  if (oy > CHART_MAX_Y_MM) oy = CHART_MAX_Y_MM;
  if (oy < -CHART_MAX_Y_MM) oy = -CHART_MAX_Y_MM;
  v.ptOffsetCenterMM = POINT{(S32)s64WrapX((S64)v.ptCenterMM.x + scon), (S32)oy};
  v.nChartScale = snbs;
  v.nWindowWidth = w.s32ClipRight - w.s32ClipLeft + 1;
  v.nWindowHeight = w.s32ClipTop - w.s32ClipBottom + 1;

  gr_ResetRotationContext(&v.RotContext);
  gr_SetRotationAngle(&v.RotContext, v.fHeading);
  vInitGC(&v, w);
  T_CHART_vCalculateHighwayParameters(&v, w.s32ClipLeft, w.s32ClipRight, pWindowSpec->currentLayer);

  // The new centre is stored before the comparison, so the next call compares against this one.
  const S32 nOldCenterX = s_nCenterOffsetX;
  s_nCenterOffsetX = v.CenterOffset.x;
  CHART_BITMAP_STATE* state = T_CHART_pBitmapState(CHART_TYPE_MAIN);
  // A change of layer forces a full redraw.
  if (pWindowSpec->currentLayer != s_eView) {
    s_eView = pWindowSpec->currentLayer;
    state->bInvalidateSavedBitmap = TRUE;
  }
  // The header is rebuilt over the same static buffer on every call.
  G_BUFFERS_pCreateBitmap(SCREEN_W, SCREEN_H, &s_SavedBitmap, s_SavedBuffer);
  // Reuse needs a previous draw with the same screen centre, scale, centre position and heading,
  // and no invalidation.
  const bool bReuse = s_bHaveNVI && nOldCenterX == v.CenterOffset.x && !state->bInvalidateSavedBitmap &&
                      v.nChartScale == s_NVI.nChartScale && v.ptCenterMM.x == s_NVI.ptCenterMM.x &&
                      v.ptCenterMM.y == s_NVI.ptCenterMM.y && v.fHeading == s_NVI.fHeading;
  // An invalidation is used once. The saved state is reset, so the next unchanged draw can reuse
  // this render.
  if (state->bInvalidateSavedBitmap) {
    state->eSavedBitmapState = SBS_NONE;
    state->bInvalidateSavedBitmap = FALSE;
  }
  // Only the chart part is copied back; the reference position is carried over from the saved
  // draw.
  if (bReuse) {
    T_CHART_vCopyBitmap(&window, &s_SavedBitmap, &w);
    v.ptCenterRel = s_NVI.ptCenterRel;
  } else {
    vFillWindow(&window, w, ENTRY_WATER);
    bool bGridOnly = true;
    // A scale beyond the grid tables (a key written by the PC tool) draws
    // neither chart nor grid.
    if (T_CHART_bChartsAreLoaded() && v.nChartScale > 7 && v.nChartScale <= 25 && !pWindowSpec->bExpedited) {
      // Charts are drawn only for scales 8 to 25 when they are loaded and the draw is not
      // expedited.
      static MAPCONTEXT2 s_Map;
      // The map context is static and set up again before each use.
      T_CHART_vInitializeMapContext(&s_Map, 2048, 1536);
      // When no usable map can be chosen, the view falls back to the grid alone.
      if (bChooseMap(&v, &s_Map)) {
        (void)T_CHART_eRenderPerspectiveLand(&s_Map, &v);
        T_CHART_vRenderPerspectiveLatLonLines(&v);
        (void)T_CHART_eRenderPerspectiveLandLineAndNavaids(&s_Map, &v, TRUE, bFetchTrue(FCID("SCSN")));
        bGridOnly = false;
      }
    }
    // The grid is drawn either way: above, after the land; here, alone.
    if (bGridOnly) T_CHART_vRenderPerspectiveLatLonLines(&v);
    // The sky is drawn last, so it covers any land or grid that reaches its rows.
    T_CHART_vDrawHighwaySky(&v);
    // The saved copy holds the window without the compass, overlay and tile outlines, which are
    // drawn again on every call.
    T_CHART_vCopyBitmap(&s_SavedBitmap, &window, &w);
    s_NVI = v;
    s_bHaveNVI = true;
  }
  T_NAV_vDrawHighwayCompass(&v);
  T_NAV_vDrawHighwayOverlay(&v);
  // SCMB adds the outlines of the 3D dataset's tiles.
  if (bFetchTrue(FCID("SCMB"))) T_CHART_vDrawPremiumIndicators(&v);
}

// Draws the grid, sky, compass and overlay over an existing premium render in the bitmap's clip
// rectangle. With SCSN it also draws the navaids of the map two scale steps coarser, without land
// lines.
void T_CHART_vDrawPremiumHighwayViewOverlay(NAV_VIEW_INFO* pNVI, LAYER_ID eView) {
  (void)eView;
  // Nothing is drawn without a view or a bitmap.
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  const BITMAP* b = pNVI->pBitmap;
  // The window is rebuilt from the bitmap's own clip edges.
  const WINDOW_LOCATION w{b->s32ClipLeft, b->s32ClipTop, b->s32ClipRight, b->s32ClipBottom};
  vInitGC(pNVI, w);
  T_CHART_vRenderPerspectiveLatLonLines(pNVI);
  T_CHART_vDrawHighwaySky(pNVI);
  T_NAV_vDrawHighwayCompass(pNVI);
  T_NAV_vDrawHighwayOverlay(pNVI);
  if (bFetchTrue(FCID("SCSN"))) {
    static MAPCONTEXT2 s_Map;
    T_CHART_vInitializeMapContext(&s_Map, 2048, 1536);
    // All layers are switched off first, so only the navaid layer that the render turns on gets
    // drawn.
    ch2_SetAllLayersOff(&s_Map);
    if (bChooseMap(pNVI, &s_Map)) (void)T_CHART_eRenderPerspectiveLandLineAndNavaids(&s_Map, pNVI, FALSE, TRUE);
  }
}
