// The navigation layer of a chart pane: what is drawn, in which order and
// under which locks; the view predicates; the proximity pass; the
// orientation label and the outline of the bird's-eye view.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/chart_upcalls.h"
#include "source/graphics/u_view.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_track.h"
#include "source/navcalc/nv_calc.h"
#include "source/chart3d/t_chart_3d_view.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_overlay_priv.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"

using namespace navov;

namespace {

constexpr U32 PROX_FLAGS = 10;

// The proximity candidates of the pass (guarded by mutex 9 while filled).
S16 s_ProxTable[NAV_PROX_TABLE_SIZE];
U32 s_u32WPPCount = 0;
// What the last pass drew, for the tests and the trace.
std::mutex s_drawnLock;
POINT s_aDrawn[PROX_FLAGS];
U32 s_u32Drawn = 0;

// Called under RES_NAV_DATA at the start of every overlay pass. Filling every byte with 0xFF makes
// each unfilled S16 slot read -1, and zeroing the count drops the previous pass's candidates.
void vProximityReset(void) {
  std::memset(s_ProxTable, 0xFF, sizeof s_ProxTable);
  s_u32WPPCount = 0;
}

// Rhumb-line distance in metres; FALSE beyond the projection's range (the
// distance is then unknown).
bool bDistance(POINT from, POINT to, F32* pfMetres) {
  double bearing = 0.0, nm = 0.0;
  POSITION a{}, b{};
  // Each of the three navcalc calls must return 0x80000000u; any other value returns false and
  // leaves *pfMetres untouched, which is why the caller preloads FLT_MAX.
  if (nv_RouteAngle(&from, &to, &bearing) != 0x80000000u) return false;
  if (nv_MeterToDegr(&from, &a) != 0x80000000u || nv_MeterToDegr(&to, &b) != 0x80000000u) return false;
  if (nv_CalcDistance(&a, &b, bearing, &nm) != 0x80000000u) return false;
  *pfMetres = (F32)dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
  return true;
}

// Clears the drawn record first, so a pass with no candidates reports zero drawn. The candidates
// are sorted by distance to the pane centre when the cursor is active, else by distance to the
// boat, and only the first PROX_FLAGS are kept.
void vProximityFlags(NAV_VIEW_INFO* p, BOOLEAN bCursor) {
  {
    std::lock_guard<std::mutex> g(s_drawnLock);
    s_u32Drawn = 0;
  }
  if (s_u32WPPCount == 0) return;
  // If the allocation fails, no flags are drawn and the candidate count keeps its unsorted value.
  WP_NODE* nodes = static_cast<WP_NODE*>(std::malloc(sizeof(WP_NODE) * s_u32WPPCount));
  if (nodes == nullptr) return;
  U32 n = 0;
  for (U32 i = 0; i < s_u32WPPCount; ++i) {
    // The table stores ids as S16 and they are cast back to U16 here. Ids that resolve to no
    // waypoint are skipped, so n can end below s_u32WPPCount.
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint((U16)s_ProxTable[i]);
    if (w == nullptr) continue;
    WP_NODE& node = nodes[n++];
    node.ptWyptMM = w->pt;
    // Beyond the projection's range the distance is unknown: such a
    // waypoint sorts last and gets no flag.
    node.fDistToBoat = FLT_MAX;
    node.fDistToCenter = FLT_MAX;
    bDistance(p->ptBoatMM, w->pt, &node.fDistToBoat);
    bDistance(p->ptCenterMM, w->pt, &node.fDistToCenter);
  }
  std::qsort(nodes, n, sizeof(WP_NODE), bCursor ? T_NAV_iProximitySortCenter : T_NAV_iProximitySortBoat);
  // For example, 25 resolved candidates leave 10. The count then reports 10 even if some of them
  // carry FLT_MAX and get no flag.
  if (n > PROX_FLAGS) n = PROX_FLAGS;
  s_u32WPPCount = n;
  // Unsigned countdown, so entry 0 of the sorted array is drawn last, on top. With n = 0 the body
  // never runs.
  for (U32 k = n; k-- > 0;) {
    const F32 d = bCursor ? nodes[k].fDistToCenter : nodes[k].fDistToBoat;
    // A waypoint whose distance is unknown is neither drawn nor recorded, so s_u32Drawn can end
    // below s_u32WPPCount.
    if (d == FLT_MAX) continue;
    POINT q = ptRelative(p, nodes[k].ptWyptMM);
    U_NAV_vConvertMMToPixel(&q, &p->RotContext, &p->CenterOffset, p->nPixelsPerMMM);
    T_NAV_vDrawProximityFlag(p, &q, d);
    // The lock is taken per flag, so a reader sees a whole prefix of the record. s_u32Drawn cannot
    // pass PROX_FLAGS because n was cut to it above.
    std::lock_guard<std::mutex> g(s_drawnLock);
    s_aDrawn[s_u32Drawn++] = nodes[k].ptWyptMM;
  }
  std::free(nodes);
}

// ------------------------------------------------------------ 3D outline
NAV_VIEW_INFO NVI_3D;
// NVI_3D and Display_3D are file-level state that Outline::project reads. vRender3DViewOutline
// must fill them before any projection.
xjDisplay Display_3D;

// Maps a point in metres, relative to the 3D view's centre, to a pixel of that view. It rotates by
// heading, then applies either the premium 3D projection or the highway projection.
struct Outline {
  bool premium;
  GP_ROTCONTEXT heading;  // identity, or -heading for the textured view
  POINT project(POINT pt) const {
    POINT r{};
    U_NAV_vRotatePoint(&heading, &pt, &r);
    if (premium) {
      T_CHART_3D_vProjectPoint(&r, 0, &NVI_3D.ptOffsetCenterMM, &NVI_3D.ptDataOrigin, &Display_3D);
    } else {
      U_NAV_vConvertMMToHighwayViewPixel(&r, 0, &NVI_3D.RotContext, &NVI_3D.CenterOffset, NVI_3D.nPixelsPerMMM,
                                         NVI_3D.nEyeOffsetMM);
    }
    return r;
  }
};

// Outlines on this pane the ground seen by the bird's-eye pane. Bisection finds the lower-right
// corner in metres and the angle where the horizon circle leaves the right edge. A polygon of
// those points and a horizon arc is then turned back by -heading and shifted to the 3D centre
// relative to this pane.
void vRender3DViewOutline(NAV_VIEW_INFO* p) {
  // The pixel column both searches below drive the projected x towards.
  const S32 ibcr = s32Fetch(FCID("IBCR"), 0);
  NVI_3D.bPremiumRender = bFetchBool(FCID("IBP3"));
  F64 heading = 0.0;
  if (!NVI_3D.bPremiumRender) {
    NVI_3D.CenterOffset = POINT{s32Fetch(FCID("IBCX"), 0), s32Fetch(FCID("IBCY"), 0)};
    NVI_3D.nEyeOffsetMM = s32Fetch(FCID("IBEO"), 0);
    NVI_3D.nPixelsPerMMM = s32Fetch(FCID("IBPM"), 0);
    gr_ResetRotationContext(&NVI_3D.RotContext);
    // The horizon radius is four eye offsets: an eye offset of 500 gives 2000.
    NVI_3D.nHorizonMM = 4 * NVI_3D.nEyeOffsetMM;
    if (NAVOVERLAY_bIsMyBirdsEyeCursorView(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, U_VIEW_eCurrentSplit()) &&
        bFetchBool(FCID("ICAC"))) {
      NVI_3D.ptCenterMM = POINT{s32Fetch(FCID("ICLN"), 0), s32Fetch(FCID("ICLT"), 0)};
      F32 h = 0.0f;
      H_DATABASE_bFetchFloat(FCID("ICHD"), &h);
      heading = h;
    } else {
      NVI_3D.ptCenterMM = p->ptBoatMM;
      heading = p->fBoatHeading;
    }
  } else {
    // Without a copy of the 3D task's view, nothing is drawn.
    if (!T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(&NVI_3D, &Display_3D)) return;
    // Right after a change of view or split the frame on screen may still
    // be one made for another pane (the whole screen of the bird's-eye
    // view, or another split): its ground area is not this pane's, and
    // the bird's-eye pane shows its loading screen until the 3D task has
    // made a frame in the new size.
    if (NVI_3D.nWindowWidth != T_CHART_3D_s32PaneClip(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, nullptr, nullptr)) return;
    NVI_3D.bPremiumRender = TRUE;
    heading = NVI_3D.fHeading;
  }
  // A zero eye offset would start the corner bisection with step 0, and a zero horizon radius
  // would collapse the arc.
  if (NVI_3D.nEyeOffsetMM <= 0 || NVI_3D.nHorizonMM <= 0) return;
  const POINT c3 = ptRelative(p, NVI_3D.ptCenterMM);
  // Only the premium path turns the point by -heading before projecting; the highway projection
  // gets it unturned.
  Outline o{NVI_3D.bPremiumRender != FALSE, {}};
  gr_ResetRotationContext(&o.heading);
  if (o.premium) gr_SetRotationAngle(&o.heading, -heading);

  // Lower-right corner: where the pane's right clip meets its bottom row.
  S32 M = NVI_3D.nEyeOffsetMM / 2, x = M, y = -M;
  // Starts at (M, -M) with M half the eye offset and halves the step each round. x moves towards
  // projected x == ibcr and y towards projected y == 0. The loop stops on an exact hit or when the
  // step reaches 0. For an eye offset of 800 the steps run 200, 100, 50, 25, 12, 6, 3, 1, which is
  // at most 9 projections.
  for (;;) {
    const POINT q = o.project(POINT{x, y});
    M /= 2;
    if (q.x != ibcr) x += q.x < ibcr ? M : -M;
    if (q.y != 0) y += q.y < 0 ? M : -M;
    if ((q.x == ibcr && q.y == 0) || M <= 0) break;
  }
  // The angle at which the horizon leaves the pane on the right.
  const S64 H = NVI_3D.nHorizonMM;
  // A point on the circle of radius H at angle deg: sin gives x and cos gives y, so 0 is straight
  // ahead on +y. The +32768 rounds before the 16 fraction bits are dropped.
  auto horizon = [&](S32 deg) {
    return POINT{(S32)((H * U_NAV_nIntSin(deg) + 32768) >> 16), (S32)((H * U_NAV_nIntCos(deg) + 32768) >> 16)};
  };
  // Looks for the angle whose horizon point projects onto ibcr. It tries 32, then jumps to 48 or
  // 16, then steps by 8, 4, 2 and 1, so the result lies between 1 and 63.
  S32 a = 32;
  if (o.project(horizon(a)).x != ibcr) {
    a = o.project(horizon(a)).x < ibcr ? 48 : 16;
    for (S32 step = 8; step >= 1; step /= 2) {
      const S32 px = o.project(horizon(a)).x;
      if (px == ibcr) break;
      a += px < ibcr ? step : -step;
    }
  }
  // Inner arc points fall on multiples of 8 within ±a. For a = 37, k = 4 gives 32 down to -32 (9
  // points), so n ends at 14. With a = 63 the cap n < 18 lets n reach 20 exactly.
  const S32 k = a / 8;
  POINT poly[20];
  S32 n = 0;
  // The polygon starts and ends on (-x, y), the corner mirrored across the view's axis, so it
  // closes.
  poly[n++] = POINT{-x, y};
  poly[n++] = POINT{x, y};
  poly[n++] = horizon(a);
  for (S32 d = 8 * k; d >= -8 * k && n < 18; d -= 8) poly[n++] = horizon(d);
  poly[n++] = horizon(-a);
  poly[n++] = POINT{-x, y};
  // Every mode turns the outline by -heading. x is then wrapped by nWrapX, and y is summed in 64
  // bits and truncated.
  GP_ROTCONTEXT back{};
  gr_ResetRotationContext(&back);
  gr_SetRotationAngle(&back, -heading);
  for (S32 i = 0; i < n; ++i) {
    POINT r{};
    U_NAV_vRotatePoint(&back, &poly[i], &r);
    poly[i] = POINT{nWrapX((S64)r.x + c3.x), (S32)((S64)r.y + c3.y)};
  }
  GR_CONTEXT* gc = &p->GrContext;
  // Fills with brush 2 on palette 32, then puts the standard pen back for the next renderer.
  vSetPalette(gc, 32);
  vTool(gc, BRUSH, 2);
  T_NAV_vRenderPolyLineMM(poly, n, p, FALSE);
  vTool(gc, STD_PEN, 1);
}

}  // namespace

namespace navov {

// Ids beyond NAV_PROX_TABLE_SIZE (3000) candidates are dropped without notice. Each id is stored
// narrowed to S16.
void vProximityAppend(S32 s32Id) {
  if (s_u32WPPCount < NAV_PROX_TABLE_SIZE) s_ProxTable[s_u32WPPCount++] = (S16)s32Id;
}

}  // namespace navov

// Between the store filling the table and the flag pass this is the raw candidate count; after the
// pass it is the kept count.
U32 NAV_OVERLAY_u32ProximityCount(void) { return s_u32WPPCount; }

// pptMM must have room for u32Max points. The return value is how many were copied.
U32 NAV_OVERLAY_u32ProximityDrawn(POINT* pptMM, U32 u32Max) {
  std::lock_guard<std::mutex> g(s_drawnLock);
  const U32 n = s_u32Drawn < u32Max ? s_u32Drawn : u32Max;
  for (U32 i = 0; i < n; ++i) pptMM[i] = s_aDrawn[i];
  return n;
}

// ------------------------------------------------------------ the overlay
void NAVOVERLAY_vDrawChartOverlay(NAV_VIEW_INFO* p, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane) {
  // A pane without a chart scale (a radar pane) has nothing to draw here.
  if (p == nullptr || p->pBitmap == nullptr || p->nPixelsPerMMM <= 0) return;
  // Read before the locks; it chooses whether flags measure from the pane centre or from the boat.
  const BOOLEAN bCursor = bFetchBool(FCID("ICAC"));
  // RES_NAV_DATA is held from here until after the cursor waypoint, so the candidates, labels,
  // track, routes and waypoints all read the store under it. The boat and north arrow are drawn
  // after it is released.
  L_MUTEX_LockWait(RES_NAV_DATA);
  vProximityReset();
  vLabelsReset(p->pBitmap);

  // The AIS mutex nests inside the navigation mutex: navigation first, then AIS.
  L_MUTEX_LockWait(RES_AIS_DATA);
  if (bFetchBool(FCID("SAIS"))) vRenderAisTargets(p);
  L_MUTEX_Unlock(RES_AIS_DATA);

  T_NAV_vRenderWaypointTarget(p, FALSE);
  T_NAV_vRenderWaypointGrid(p, FALSE);
  if (U_VIEW_eCurrentView() == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && bFetchBool(FCID("SPVO")))
    vRender3DViewOutline(p);
  vRenderAlarmLimits(p, FALSE);

  T_NAV_vRenderTrack(NAV_TRACK_pCurrentTrack(), p, TRUE, u32Fetch(FCID("SNCP"), 3), u32Fetch(FCID("SNCC"), 7), FALSE);

  const S32* pDeclutter = T_NAV_TWR_pGetDeclutterWaypointTable(bLeftPane);
  const U32 ipsl = u32Fetch(FCID("IPSL"), 0xFFFF);

  // A route in slot CCRT is left out of this loop; -1 matches no slot.
  const S32 ccrt = s32Fetch(FCID("CCRT"), -1);
  for (U16 slot = 0; slot < NAV_ROUTES; ++slot) {
    const ROUTE* r = T_NAV_pGetRoute(slot);
    if (r != nullptr && r->nCount() != 0 && !r->bHide() && slot != ccrt) T_NAV_vRenderSavedRoute(r, p, FALSE, FALSE);
  }
  // The last route starting at waypoint ICWP is drawn after the other routes with its highlight
  // on, so it lies over them; 0xFFFF means none.
  const U32 icwp = u32Fetch(FCID("ICWP"), 0xFFFF);
  if (icwp != 0xFFFF) {
    const S32 slot = T_NAV_TWR_s32GetIndexOfLastRouteStartingAt((U16)icwp);
    const ROUTE* r = slot >= 0 ? T_NAV_pGetRoute((U16)slot) : nullptr;
    if (r != nullptr && r->nCount() != 0 && !r->bHide()) T_NAV_vRenderSavedRoute(r, p, FALSE, TRUE);
  }

  T_NAV_vRenderRoute(&s_CurrentRoute, p, FALSE);

  U16 id = 0xFFFF;
  WAYPOINT* w = nullptr;
  while (T_NAV_bScanWaypoints(&id, &w, FALSE)) {
    // Waypoint IPSL is skipped here and drawn after the other waypoints, so it lies on top.
    if (w == nullptr || w->bHide() || id == ipsl) continue;
    const U8 status = w->u8Status();
    // Only statuses 1 to 3 are drawn. Status 2 bypasses both group checks.
    if (status < 1 || status > 3) continue;
    BOOLEAN bCheck = TRUE;
    if (status != 2) {
      if (T_NAV_TWR_bIsLocalWaypoint(id) && !T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(id)) continue;
      if (T_NAV_TWR_bIsDuplicateWaypoint(id)) {
        const U32 dup = T_NAV_TWR_nGetDuplicateWaypointIndex(id);
        const WAYPOINT* d = dup != 0xFFFF ? T_NAV_TWR_pGetWaypoint((U16)dup) : nullptr;
        // A duplicate's check is turned off only when its twin exists, is not status 2 and is in
        // no visible group.
        if (d != nullptr && d->u8Status() != 2 && !T_NAV_GROUP_DATA_bIsInAnyVisibleGroup((U16)dup)) bCheck = FALSE;
      }
    }
    // Ids at or above NAV_WAYPOINT_IDS, or a missing table, get declutter 0.
    T_NAV_vRenderWaypoint(id, w, p, pDeclutter != nullptr && id < NAV_WAYPOINT_IDS ? pDeclutter[id] : 0, FALSE,
                          bCheck);
  }

  if (bFetchBool(FCID("SIUF"))) vRenderSternixLayer(p);

  if (ipsl != 0xFFFF) {
    const WAYPOINT* hold = T_NAV_TWR_pGetWaypoint((U16)ipsl);
    if (hold != nullptr)
      T_NAV_vRenderWaypoint((S32)ipsl, hold, p,
                            pDeclutter != nullptr && ipsl < NAV_WAYPOINT_IDS ? pDeclutter[ipsl] : 0, FALSE, FALSE);
  }

  // Flags come after every waypoint so they sit on top. They stay under RES_NAV_DATA because the
  // candidates come from the store.
  vProximityFlags(p, bCursor);

  if (bRenderCursorWaypoint) {
    vRenderCursorSternix(p, FALSE);
    T_NAV_vRenderCursorWaypoint(p, FALSE);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);

  T_NAV_vRenderBoat(p);
  if (bFetchBool(FCID("SNUP"))) {
    T_NAV_vRenderNupArrow(p);
    T_NAV_vRenderOrientationText(p);
  }
  if (bRenderCursorWaypoint) vSnapshotHandOver(p);
}

// ------------------------------------------------------------ a pane by its geometry
namespace {
// The pane's rectangle within the bitmap's clip; FALSE when nothing is left.
bool bPaneRect(const BITMAP* b, const NAVOVERLAY_PANE* pane, WINDOW_LOCATION* r) {
  *r = WINDOW_LOCATION{b->s32ClipLeft, b->s32ClipTop, b->s32ClipRight, b->s32ClipBottom};
  // An all-zero window means the bitmap's clip alone. Since y runs upward, the intersection takes
  // the larger bottom and the smaller top. For example, clip 0..639 by 0..479 with a window at
  // left 320 gives the right half, 320..639.
  const WINDOW_LOCATION& w = pane->window;
  if (w.s32ClipLeft != 0 || w.s32ClipRight != 0 || w.s32ClipTop != 0 || w.s32ClipBottom != 0) {
    r->s32ClipLeft = std::max(r->s32ClipLeft, w.s32ClipLeft);
    r->s32ClipRight = std::min(r->s32ClipRight, w.s32ClipRight);
    r->s32ClipBottom = std::max(r->s32ClipBottom, w.s32ClipBottom);
    r->s32ClipTop = std::min(r->s32ClipTop, w.s32ClipTop);
  }
  // Empty when the sides have crossed, for example left 400 and right 399.
  return r->s32ClipLeft <= r->s32ClipRight && r->s32ClipBottom <= r->s32ClipTop;
}
}  // namespace

void NAVOVERLAY_vFillViewInfo(NAV_VIEW_INFO* p, BITMAP* pBitmap, const NAVOVERLAY_PANE* pPane) {
  *p = NAV_VIEW_INFO{};
  p->pBitmap = pBitmap;
  gr_InitGC(&p->GrContext, (SINT)pBitmap->__u32PixelWidthOfBuffer, pBitmap->pixels_high_full_screen,
            reinterpret_cast<VSCREENPTR>(pBitmap->pBuffer));
  p->GrContext.pixdim.pw = pBitmap->pixels_wide;
  WINDOW_LOCATION r{};
  // An empty pane falls back to left 0, top -1, right -1, bottom 0, which gives width and height 0
  // below.
  if (!bPaneRect(pBitmap, pPane, &r)) r = WINDOW_LOCATION{0, -1, -1, 0};
  // The clip area is given by its lower-left corner and inclusive width and height.
  gr_SetClipArea(&p->GrContext, r.s32ClipLeft, r.s32ClipBottom, r.s32ClipRight - r.s32ClipLeft + 1,
                 r.s32ClipTop - r.s32ClipBottom + 1);
  S32 lat = 0, lon = 0;
  // A failed fetch leaves 0.
  H_DATABASE_bFetchS32(FCID("ILAT"), &lat);
  H_DATABASE_bFetchS32(FCID("ILON"), &lon);
  F32 cog = 0.0f;
  H_DATABASE_bFetchFloat(FCID("IHDG"), &cog);
  p->ptBoatMM = POINT{lon, lat};
  p->fBoatHeading = cog;
  p->ptCenterMM = pPane->ptCenterMM;
  p->CenterOffset = pPane->CenterOffset;
  // fHeading holds the chart rotation; the boat's heading is in fBoatHeading.
  p->fHeading = (F32)pPane->nChartRotation;
  p->nChartRotation = pPane->nChartRotation;
  gr_ResetRotationContext(&p->RotContext);
  if (pPane->nChartRotation != 0) gr_SetRotationAngle(&p->RotContext, pPane->nChartRotation);
  p->nWindowWidth = r.s32ClipRight - r.s32ClipLeft + 1;
  p->nWindowHeight = r.s32ClipTop - r.s32ClipBottom + 1;
  p->nChartScale = pPane->nChartScale;
  p->nPixelsPerMMM = pPane->nPixelsPerMMM;
  p->bCursorActive = pPane->bCursorActive;
}

void NAVOVERLAY_vDrawChartPane(BITMAP* pBitmap, const NAVOVERLAY_PANE* pPane) {
  if (pBitmap == nullptr || pPane == nullptr) return;
  WINDOW_LOCATION r{};
  // Nothing is drawn when the pane misses the bitmap's clip.
  if (!bPaneRect(pBitmap, pPane, &r)) return;
  // The drawing library clips to the bitmap's rectangle: the pane's, for
  // the time of the pass.
  const PIXEL left = pBitmap->s32ClipLeft, right = pBitmap->s32ClipRight, bottom = pBitmap->s32ClipBottom,
              top = pBitmap->s32ClipTop;
  // The bitmap's clip is narrowed to the pane and restored at the end. No return lies between, so
  // every path puts it back.
  pBitmap->s32ClipLeft = r.s32ClipLeft;
  pBitmap->s32ClipRight = r.s32ClipRight;
  pBitmap->s32ClipBottom = r.s32ClipBottom;
  pBitmap->s32ClipTop = r.s32ClipTop;
  NAV_VIEW_INFO nvi;
  NAVOVERLAY_vFillViewInfo(&nvi, pBitmap, pPane);
  // Saved tracks go first so the overlay lies over them.
  if (pPane->bSavedTracks) NAVOVERLAY_vRenderSavedTracks(&nvi, FALSE);
  NAVOVERLAY_vDrawChartOverlay(&nvi, pPane->bRenderCursorWaypoint, pPane->bLeftPane);
  pBitmap->s32ClipLeft = left;
  pBitmap->s32ClipRight = right;
  pBitmap->s32ClipBottom = bottom;
  pBitmap->s32ClipTop = top;
}

// ------------------------------------------------------------ view predicates
namespace {
// The split is resolved only when one is passed.
void vResolve(LAYER_ID* v, SPLIT_WINDOW_TYPE* s) {
  if (*v == UNKNOWN_VIEW) *v = U_VIEW_eCurrentView();
  if (s != nullptr && *s == UNKNOWN_SPLIT) *s = U_VIEW_eCurrentSplit();
}
// Compares the view as S32 against raw view ids.
bool bIn(LAYER_ID v, std::initializer_list<S32> list) {
  for (S32 x : list)
    if (x == (S32)v) return true;
  return false;
}
}  // namespace

BOOLEAN T_NAV_bIsMyChartPlusChartView(LAYER_ID v) {
  vResolve(&v, nullptr);
  return v == CHART_PLUS_CHART_VIEW_PRIORITY;
}
BOOLEAN NAVOVERLAY_bIsMyBirdsEyeView(LAYER_ID v) {
  vResolve(&v, nullptr);
  return bIn(v, {23, 25});
}
BOOLEAN NAVOVERLAY_bIsMyChartView(LAYER_ID v) {
  vResolve(&v, nullptr);
  return bIn(v, {25, 26, 28, 29, 33, 35, 66, 104, 105, 106});
}
BOOLEAN NAVOVERLAY_bIsMyChartPlusChartLeftView(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  vResolve(&v, &s);
  return v == CHART_PLUS_CHART_VIEW_PRIORITY && s == SPLIT_LEFT_WINDOW;
}
BOOLEAN NAVOVERLAY_bIsMyBirdsEyeCursorView(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  vResolve(&v, &s);
  // View 23 matches on either side; 25 matches only in the left split.
  return v == 23 || (v == 25 && s == SPLIT_LEFT_WINDOW);
}
BOOLEAN T_NAV_bIsMyChartMainView(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  vResolve(&v, &s);
  // View 28 matches on either side; the other ids match only on the split side they are listed
  // with.
  return v == 28 || (bIn(v, {25, 26, 33, 35, 104}) && s == SPLIT_RIGHT_WINDOW) ||
         (bIn(v, {29, 66, 106}) && s == SPLIT_LEFT_WINDOW);
}
BOOLEAN NAVOVERLAY_bIsMyChartCursorView(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  vResolve(&v, &s);
  return bIn(v, {26, 28, 105, 106}) || (bIn(v, {25, 33, 35, 104}) && s == SPLIT_RIGHT_WINDOW) ||
         (bIn(v, {29, 66}) && s == SPLIT_LEFT_WINDOW);
}
BOOLEAN T_NAV_bIsMyView(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  vResolve(&v, &s);
  return bIn(v, {23, 25, 26, 28, 105, 106}) || (bIn(v, {33, 35, 104}) && s == SPLIT_RIGHT_WINDOW) ||
         (bIn(v, {29, 66}) && s == SPLIT_LEFT_WINDOW);
}
