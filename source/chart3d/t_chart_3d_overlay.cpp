/*
 * Places overlay items into the 3D terrain view using the current xjDisplay's matrices.
 * T_CHART_3D_vCalculateClipFactors projects two screen rows of a heading-0 copy of the view onto
 * the ground to get a trapezoid and a horizon distance. It caches them in file statics until the
 * window width or eye offset changes. T_CHART_3D_bClipLineTo3DViewRoutine clips segments against
 * that trapezoid capped by a peak at the horizon. The other routines turn view-relative points
 * into dataset coordinates and hand them to the display's clip, projection and line-drawing steps.
 */
#include "source/chart3d/t_chart_3d_overlay.h"

#include "source/chart3d/t_chart_3d_view.h"
#include "source/chart3d/xj_display.h"
#include "source/chart3d/xj_display_raster.h"
#include "source/navcalc/u_nav.h"

#include <algorithm>

namespace {

// Screen rows sampled for the horizon edge and the near edge of the ground trapezoid; BOTTOM_ROW
// is the last row of a 600-row frame.
constexpr S32 HORIZON_ROW = 99;
constexpr S32 BOTTOM_ROW = 599;
// cos 30 degrees scaled by 1024, used for the shoulders of the clip peak.
constexpr S32 COS30_1024 = 887;

bool s_bFactorsKnown = false;
S32 s_nLastWidth = 0, s_nLastEye = 0;

// Dataset coordinates of a view-relative point.
POINT ptDataset(const POINT& rel, const POINT& centre, const POINT& origin) {
  // The view-relative x plus the centre is wrapped, then the origin is subtracted and wrapped
  // again; y is only shifted, with S64 sums against intermediate overflow.
  const S32 x = T_CHART_3D_s32WrapX((S64)rel.x + centre.x);
  return POINT{T_CHART_3D_s32WrapX((S64)x - origin.x), (S32)((S64)rel.y + centre.y - origin.y)};
}

POINT ptAlong(const POINT& p0, const POINT& p1, S64 t) {
  // t is a 16.16 fraction of the segment: p0 = (0,0), p1 = (1000,200), t = 0x8000 gives (500,100).
  return POINT{(S32)(p0.x + ((((S64)p1.x - p0.x) * t) >> 16)), (S32)(p0.y + ((((S64)p1.y - p0.y) * t) >> 16))};
}

}  // namespace

void T_CHART_3D_vForgetClipFactors(void) { s_bFactorsKnown = false; }

void T_CHART_3D_vCalculateClipFactors(NAV_VIEW_INFO* pNVI) {
  xjDisplay* d = g_CurDisplay;
  if (pNVI == nullptr || d == nullptr) return;
  if (s_bFactorsKnown && pNVI->nWindowWidth == s_nLastWidth && pNVI->nEyeOffsetMM == s_nLastEye) return;
  // The cache is marked before the push. The nested T_CHART_3D_vUpdate3DView and
  // T_CHART_3D_pPop3DView both call back into this function, and they return at once whenever
  // their view has the same width and eye offset.
  s_bFactorsKnown = true;
  s_nLastWidth = pNVI->nWindowWidth;
  s_nLastEye = pNVI->nEyeOffsetMM;
  // A north-up copy; its own update leaves the GPU's matrix and vertex
  // origin alone, which belong to the view being drawn.
  const BOOLEAN gpuMatrix = d->UpdateOpenGlMatrix;
  d->UpdateOpenGlMatrix = FALSE;
  NAV_VIEW_INFO* q = T_CHART_3D_pPush3DView();
  q->fHeading = 0.0f;
  T_CHART_3D_vUpdate3DView(q);
  const S32 dx = T_CHART_3D_s32WrapX((S64)q->ptOffsetCenterMM.x - q->ptDataOrigin.x);
  const S32 dy = (S32)((S64)q->ptOffsetCenterMM.y - q->ptDataOrigin.y);
  // Coordinates go to the display at 256 units per dataset unit, the same scale used in
  // T_CHART_3D_bIn3DViewRoutine; the >>8 below converts back.
  const S32 x0 = (S32)((S64)dx * 256);
  const S32 right = q->nWindowWidth - 1;
  S32 zH = 0, zB = 0, xLH = 0, xRH = 0, xLB = 0, xRB = 0;
  // Each row gives a ground depth (zH, zB), and the left and right pixel columns at that depth
  // give the trapezoid's corners. All six values are then made relative to the view centre.
  xjDisplay_CalcZ(d, HORIZON_ROW, x0, 0, &zH);
  xjDisplay_CalcX(d, 0, &xLH, 0, zH);
  xjDisplay_CalcX(d, right, &xRH, 0, zH);
  xjDisplay_CalcZ(d, BOTTOM_ROW, x0, 0, &zB);
  xjDisplay_CalcX(d, 0, &xLB, 0, zB);
  xjDisplay_CalcX(d, right, &xRB, 0, zB);
  NAV_VIEW_INFO* top = T_CHART_3D_pPop3DView();
  d->UpdateOpenGlMatrix = gpuMatrix;
  top->nHorizonMM = (zH >> 8) - dy;
  top->nClipBottom = (zB >> 8) - dy;
  top->nClipLeftHorizon = (xLH >> 8) - dx;
  top->nClipRightHorizon = (xRH >> 8) - dx;
  top->nClipLeftBottom = (xLB >> 8) - dx;
  top->nClipRightBottom = (xRB >> 8) - dx;
  // The pop can return a view other than pNVI when pNVI is not the stack top; the results are then
  // copied so pNVI always receives them.
  if (top != pNVI) {
    pNVI->nHorizonMM = top->nHorizonMM;
    pNVI->nClipBottom = top->nClipBottom;
    pNVI->nClipLeftHorizon = top->nClipLeftHorizon;
    pNVI->nClipRightHorizon = top->nClipRightHorizon;
    pNVI->nClipLeftBottom = top->nClipLeftBottom;
    pNVI->nClipRightBottom = top->nClipRightBottom;
  }
}

BOOLEAN T_CHART_3D_bClipLineTo3DViewRoutine(POINT* ppt0, POINT* ppt1, const GP_ROTCONTEXT* pRotContext,
                                            const NAV_VIEW_INFO* pNVI) {
  if (ppt0 == nullptr || ppt1 == nullptr || pRotContext == nullptr || pNVI == nullptr) return FALSE;
  POINT r0{}, r1{};
  // The tests use the rotated ends, but the clipped ends are interpolated on the unrotated
  // originals: rotation keeps fractions along a segment, so the same t fits both.
  U_NAV_vRotatePoint(pRotContext, ppt0, &r0);
  U_NAV_vRotatePoint(pRotContext, ppt1, &r1);
  const S32 H = pNVI->nHorizonMM;
  // The far boundary is two chords, not a flat line: (-H/2, H·cos30), (0, H) and (H/2, H·cos30)
  // all lie at distance H, so the cap follows the horizon circle.
  const POINT capLeft{-H / 2, (S32)((S64)COS30_1024 * H / 1024)}, capTop{0, H};
  const POINT capRight{H / 2, capLeft.y};
  const POINT lb{pNVI->nClipLeftBottom, pNVI->nClipBottom}, rb{pNVI->nClipRightBottom, pNVI->nClipBottom};
  const POINT lh{pNVI->nClipLeftHorizon, H}, rh{pNVI->nClipRightHorizon, H};
  struct Edge {
    POINT a, b;
    bool entersWhenNegative;  // else it enters when the cross product is positive
  } const edges[5] = {{rb, rh, true}, {lb, lh, false}, {lb, rb, true}, {capLeft, capTop, false}, {capTop, capRight, false}};
  // enter and exit are 16.16 fractions of the segment, starting as the whole segment from 0 to
  // 0x10000.
  S32 enter = 0, exit = 0x10000;
  for (const Edge& e : edges) {
    S32 c = 0;
    const S32 t = U_NAV_s32LineSegmentIntersection(r0, r1, e.a, e.b, &c);
    // 0x7FFFFFFF from the intersection helper means this edge is not crossed and leaves the
    // interval as it is.
    if (t == 0x7FFFFFFF) continue;
    const bool enters = e.entersWhenNegative ? c < 0 : c > 0;
    if (enters) enter = std::max(enter, t);
    else exit = std::min(exit, t);
    // An empty interval means the segment leaves before it enters, so nothing of it is visible.
    if (enter >= exit) return FALSE;
  }
  const POINT p0 = *ppt0, p1 = *ppt1;
  // Each end moves one 1/65536 step past its crossing toward the visible part; p0 stays as it was
  // when no edge was entered.
  if (enter != 0) *ppt0 = ptAlong(p0, p1, (S64)enter + 1);
  *ppt1 = ptAlong(p0, p1, exit == 0x10000 ? 0x10000 : (S64)exit - 1);
  return TRUE;
}

BOOLEAN T_CHART_3D_bIn3DViewRoutine(const POINT* ppt, U32 u32ClipMask, const NAV_VIEW_INFO* pNVI) {
  if (ppt == nullptr || pNVI == nullptr) return FALSE;
  // Mask 0 skips the display: only the point's distance from the view centre against the horizon
  // distance counts.
  if (u32ClipMask == 0) return U_NAV_bDistanceLessThanOrEqual(*ppt, pNVI->nHorizonMM);
  xjDisplay* d = g_CurDisplay;
  if (d == nullptr) return FALSE;
  const POINT p = ptDataset(*ppt, pNVI->ptOffsetCenterMM, pNVI->ptDataOrigin);
  // The point is tested at altitude 0 against the planes selected in the mask.
  if (!xjDisplay_ClipCheck(d, (S32)((S64)p.x * 256), (S32)((S64)p.y * 256), 0, u32ClipMask)) return FALSE;
  // With every plane selected, the horizon distance is applied as well, matching the cap of the
  // segment clipper.
  if ((u32ClipMask & XJ_CLIP_ALL) == XJ_CLIP_ALL) return U_NAV_bDistanceLessThanOrEqual(*ppt, pNVI->nHorizonMM);
  return TRUE;
}

void T_CHART_3D_vProjectPointRoutine(POINT* ppt, S32 nAltitude, const POINT* pptCenter, const POINT* pptOrigin,
                                     void* pDisplay) {
  // A null pDisplay selects g_CurDisplay.
  xjDisplay* d = pDisplay != nullptr ? (xjDisplay*)pDisplay : g_CurDisplay;
  if (ppt == nullptr || pptCenter == nullptr || pptOrigin == nullptr || d == nullptr) return;
  const POINT p = ptDataset(*ppt, *pptCenter, *pptOrigin);
  S32 sx = 0, sy = 0;
  // When the display does not project the point, ppt keeps its input value and the caller gets no
  // signal.
  if (!xjDisplay_ProjectPoint(d, (S32)((S64)p.x * 256), (S32)((S64)p.y * 256), (S32)((S64)nAltitude * 256), &sx,
                              &sy))
    return;
  *ppt = POINT{sx, 599 - sy};
}

BOOLEAN T_CHART_3D_bDrawClippedLine(const POINT* ppt1, S32 nAlt1, const POINT* ppt2, S32 nAlt2,
                                    const NAV_VIEW_INFO* pNVI) {
  xjDisplay* d = g_CurDisplay;
  if (d == nullptr || ppt1 == nullptr || ppt2 == nullptr || pNVI == nullptr) return FALSE;
  const POINT a = ptDataset(*ppt1, pNVI->ptOffsetCenterMM, pNVI->ptDataOrigin);
  const POINT b = ptDataset(*ppt2, pNVI->ptOffsetCenterMM, pNVI->ptDataOrigin);
  static S32 s_Vertices[6];
  // The vertex step reads a texture-coordinate pair for every vertex.
  static S32 s_TexCoords[4];
  // Coordinates and altitudes are scaled by 8 here, not by the 256 used for clipping and
  // projection.
  const S32 v[6] = {a.x * 8, a.y * 8, nAlt1 * 8, b.x * 8, b.y * 8, nAlt2 * 8};
  std::copy(v, v + 6, s_Vertices);
  xjDisplay_VertexPointer(d, 3, 5, 12, s_Vertices);
  xjDisplay_TexCoordPointer(d, 2, 5, 8, s_TexCoords);
  // Full mode is set only for the vertex step; afterwards the mode is flat again, whatever it was
  // before.
  d->RenderMode = xjRM_FULL;
  const BOOLEAN visible = xjDisplay_ProcessVertices(d, 0, 2);
  d->RenderMode = xjRM_FLAT;
  if (!visible) return FALSE;
  // Index list for a single segment from vertex 0 to vertex 1.
  static const S32 strip[2] = {0, 1};
  xjDisplay_DrawLineStrip(d, 1, strip);
  return TRUE;
}

void T_CHART_3D_vSetColor(COLOR nColor) {
  if (g_CurDisplay != nullptr) g_CurDisplay->CurColor = nColor;
}
