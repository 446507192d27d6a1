// The navigation layer of the highway view: the perspective geometry, the
// alarm circles, the route with its skipped legs, tracks, waypoint pins,
// AIS targets and the followed autopilot track in their fixed order, and
// the compass posts along the far edge.
#include <climits>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "source/common/language.h"
#include "data/icons.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/chart_upcalls.h"
#include "source/chart/u_chart_generic.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_track.h"
#include "source/navedit/t_nav_edit.h"
#include "source/chart3d/t_chart_3d_view.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_highway_priv.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/serial/ais_targets.h"

using namespace navov;

// ------------------------------------------------------------ geometry
namespace hwy {

namespace {
// The 3D view's planes.
constexpr U32 MASK_RIGHT = 8, MASK_LEFT = 4, MASK_NEAR = 18, MASK_HORIZON = 0, MASK_ALL = 127;
}  // namespace

// In the 3D view each flag is one call to the engine with one plane mask. In the flat view the
// offset is first turned by the view's rotation and then tested against the wedge. Right is 2x - y
// <= E and left is 2x + y >= -E, so the half-width is E/2 at the centre and grows with y. Near is
// y >= -E/2, and far is a radius of 4E around the centre. Example: E = 1000 and r = (600, 100)
// give 1100 > 1000, so right is false.
Vis visOf(const Geo& g, POINT rel) {
  Vis c{};
  if (g.premium) {
    c.right = T_CHART_3D_bIn3DView(&rel, MASK_RIGHT, g.v) != FALSE;
    c.left = T_CHART_3D_bIn3DView(&rel, MASK_LEFT, g.v) != FALSE;
    c.near = T_CHART_3D_bIn3DView(&rel, MASK_NEAR, g.v) != FALSE;
    c.far = T_CHART_3D_bIn3DView(&rel, MASK_HORIZON, g.v) != FALSE;
    return c;
  }
  POINT r{};
  U_NAV_vRotatePoint(&g.v->RotContext, &rel, &r);
  const S64 E = g.E;
  // The S64 casts keep 2x from overflowing for offsets near the S32 limits.
  c.right = 2 * (S64)r.x - r.y <= E;
  c.left = 2 * (S64)r.x + r.y >= -E;
  c.near = 2 * (S64)r.y >= -E;
  // The far test uses the unrotated offset, since a distance does not depend on the turn, and 4E
  // is clamped to S32.
  c.far = U_NAV_bDistanceLessThanOrEqual(rel, s32Sat(4 * E)) != FALSE;
  return c;
}

// The 3D engine checks every plane in one call; the flat view needs all four flags of visOf.
bool bVisible(const Geo& g, POINT rel) {
  if (g.premium) return T_CHART_3D_bIn3DView(&rel, MASK_ALL, g.v) != FALSE;
  return visOf(g, rel).all();
}

// rel is a copy that the engine or U_NAV converts in place to bitmap pixels, lifted by
// s32Altitude; the caller's point stays untouched.
POINT ptProject(const Geo& g, POINT rel, S32 s32Altitude) {
  if (g.premium) {
    T_CHART_3D_vProjectPoint(&rel, s32Altitude, &g.v->ptOffsetCenterMM, &g.v->ptDataOrigin, nullptr);
    return rel;
  }
  U_NAV_vConvertMMToHighwayViewPixel(&rel, s32Altitude, &g.v->RotContext, &g.v->CenterOffset, g.scale, s32Sat(g.E));
  return rel;
}

// Both ends are moved in place onto the view's boundary; false means no part of the segment
// remains.
bool bClip(const Geo& g, POINT* a, POINT* b) {
  if (g.premium) return T_CHART_3D_bClipLineTo3DView(a, b, &g.v->RotContext, g.v) != FALSE;
  return U_NAV_bClipLineToHighwayView(a, b, &g.v->RotContext, s32Sat(g.E)) != FALSE;
}

namespace {
// The altitude at a point of the segment a-b (a clipped end), by the
// longer axis.
S32 s32AltitudeAt(POINT a, S32 altA, POINT b, S32 altB, POINT at) {
  // Equal altitudes need no interpolation. Otherwise the axis with the larger change is used, so a
  // nearly vertical segment does not divide by a tiny dx.
  if (altA == altB) return altA;
  const S64 dx = (S64)b.x - a.x, dy = (S64)b.y - a.y;
  const bool xAxis = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const S64 len = xAxis ? dx : dy, off = xAxis ? (S64)at.x - a.x : (S64)at.y - a.y;
  // len is zero only when a and b coincide, and that case would divide by zero.
  if (len == 0) return altA;
  // Example: a = (0,0) at altitude 0, b = (100,20) at altitude 50, at = (40,8). The x axis is
  // used, len is 100 and off is 40, which gives 0 + 50*40/100 = 20.
  return (S32)(altA + (altB - altA) * off / len);
}
}  // namespace

// Keeps prev, prevAlt, pv and have between calls, so each call draws the segment from the previous
// point to this one. A first point, or a call with bJoin false, only moves the pen, and only when
// the point is visible.
void Pen::vAdd(POINT rel, bool bJoin, S32 alt) {
  const Vis c = visOf(g, rel);
  GR_CONTEXT* gc = &p->GrContext;
  if (!have || !bJoin) {
    if (c.all()) {
      const POINT q = ptProject(g, rel, alt);
      vPenMove(gc, q.x, q.y);
    }
  } else if (pv.all() && c.all()) {
    const POINT q = ptProject(g, rel, alt);
    vPenLine(gc, q.x, q.y);
  } else if ((!pv.right && !c.right) || (!pv.left && !c.left) || (!pv.near && !c.near) ||
             (pv.right && c.right && pv.left && c.left && !pv.far && !c.far)) {
    // Both ends beyond the same edge: nothing of it shows.
  } else {
    // Clipping works on copies, and each clipped end gets its altitude by interpolating along the
    // unclipped segment.
    POINT a = prev, b = rel;
    if (bClip(g, &a, &b)) {
      const POINT qa = ptProject(g, a, s32AltitudeAt(prev, prevAlt, rel, alt, a));
      const POINT qb = ptProject(g, b, s32AltitudeAt(prev, prevAlt, rel, alt, b));
      vPenMove(gc, qa.x, qa.y);
      vPenLine(gc, qb.x, qb.y);
    } else if (c.all()) {
      const POINT q = ptProject(g, rel, alt);
      vPenMove(gc, q.x, q.y);
    }
  }
  // The state is updated even for invisible points, so the next segment is clipped from this
  // point.
  prev = rel;
  prevAlt = alt;
  pv = c;
  have = true;
}

// The eye offset is multiplied by 2^s and the scale divided by 2^s, which keeps the view geometry
// proportional at 2^s finer units. Example: s = 2 turns E = 1000 into 4000 and scale 512 into 128.
// A shift of zero or less leaves geoOf's values unchanged.
Fine::Fine(NAV_VIEW_INFO* p, S32 s32Shift) : g(geoOf(p)) {
  if (s32Shift <= 0) return;
  s = s32Shift;
  g.E = g.E * ((S64)1 << s);
  g.scale = (S32)(g.scale / ((S32)1 << s));
  // The 3D view gets a pushed copy with the enlarged eye offset. If the push gives null, g keeps
  // the original view.
  if (g.premium) {
    NAV_VIEW_INFO* q = T_CHART_3D_pPush3DView();
    if (q != nullptr) {
      q->nEyeOffsetMM = s32Sat(g.E);
      T_CHART_3D_vUpdate3DView(q);
      g.v = q;
      pushed = true;
    }
  }
}
// Pops only what the constructor pushed, so a Fine must live exactly as long as the drawing that
// uses its g.
Fine::~Fine() {
  if (pushed) T_CHART_3D_pPop3DView();
}

// Below 0x10000 pixels per unit no shift is used. Otherwise the shift is s32Log2 of that value
// minus 15, capped by 14 minus s32Log2 of the radius, so larger circles get less refinement.
// Example: logs of 20 and 10 give min(5, 4) = 4. A negative result makes Fine do nothing.
S32 s32CircleShift(const NAV_VIEW_INFO* p, S64 r) {
  if (p->nPixelsPerMMM < 0x10000) return 0;
  S32 s = s32Log2((U64)p->nPixelsPerMMM) - 15;
  if (r > 0) {
    const S32 t = 14 - s32Log2((U64)r);
    if (t < s) s = t;
  }
  return s;
}

// Points are taken every 5 degrees from 'from' up to and including 'to', and each one is tested on
// its own rather than clipped. An invisible point breaks the line, so the next visible point
// starts a new stroke.
void vArc(NAV_VIEW_INFO* p, const Geo& g, POINT c, S64 r, S32 from, S32 to) {
  GR_CONTEXT* gc = &p->GrContext;
  bool bPrev = false;
  for (S32 a = from; a <= to; a += 5) {
    const POINT pt = ptAround(c, r, a);
    if (!bVisible(g, pt)) {
      bPrev = false;
      continue;
    }
    const POINT q = ptProject(g, pt);
    if (bPrev) vPenLine(gc, q.x, q.y);
    else vPenMove(gc, q.x, q.y);
    bPrev = true;
  }
}

}  // namespace hwy

using namespace hwy;

// A null view counts as not visible.
BOOLEAN NAV_HIGHWAY_bVisible(const NAV_VIEW_INFO* p, POINT ptOffset) {
  return p != nullptr && bVisible(geoOf(p), ptOffset) ? TRUE : FALSE;
}

// The brush is set before the Pen is made; a fresh Pen has no previous point, so the first offset
// only moves.
void T_NAV_vRenderPerspectivePolyLineMM(const POINT* pPoints, S32 nCount, NAV_VIEW_INFO* p) {
  if (pPoints == nullptr || p == nullptr || nCount < 2) return;
  vTool(&p->GrContext, BRUSH, 2);
  Pen pen{p, geoOf(p)};
  for (S32 i = 0; i < nCount; ++i) pen.vAdd(pPoints[i]);
}

// ------------------------------------------------------------ alarm circles
namespace {

constexpr S32 PALETTE_LIMITS = 20, PALETTE_TRAVELLED = 7, PALETTE_LEG = 10, PALETTE_AHEAD = 21;
constexpr U32 KEELAR_ARRIVAL = 16, KEELAR_LEG = 19;
// The IPMD values for which the arrival centre is taken from T_KEELAR_vGetSternixEndPt.
constexpr U32 AUTO_MODE_STERNIX_REVERSE = 1, AUTO_MODE_STERNIX_FORWARD = 2;

// A distance in metres as Mercator metres at the view centre's latitude.
S64 s64Radius(const NAV_VIEW_INFO* p, F32 fMetres) {
  // The test rejects zero, negative and NaN values (the comparison is false for NaN). It also
  // rejects values past 2e9, which would not fit the S32 cast. Example: 1852 m and a scaling of
  // 2048 give 1852*2048/1024 = 3704.
  if (!(fMetres > 0.0f) || fMetres > 2e9f) return 0;
  return (S64)(S32)fMetres * (S64)U_NAV_u16ScalingMMPerKm(p->ptCenterMM.y) / 1024;
}

// The caller sets the colour; the pen goes back to STD_PEN 1 after the arc.
void vCircle(NAV_VIEW_INFO* p, POINT c, S64 r) {
  if (r <= 0) return;
  Fine f(p, s32CircleShift(p, r));
  vTool(&p->GrContext, BRUSH, 2);
  vArc(p, f.g, f.ptUp(c), f.s64Up(r), 0, 360);
  vTool(&p->GrContext, STD_PEN, 1);
}

const WAYPOINT* pRouteWaypoint(U32 u32Index) {
  // Checks both the route's count and the array size before indexing anWaypoint.
  if (u32Index >= s_CurrentRoute.nCount() || u32Index >= NAV_ROUTE_POINTS) return nullptr;
  return T_NAV_TWR_pGetWaypoint(s_CurrentRoute.anWaypoint[u32Index]);
}

// The key is four characters plus the terminator.
bool bFetchF(const char (&k)[5], F32* pf) { return H_DATABASE_bFetchFloat(FCID(k), pf) != FALSE; }

// A segment of offsets, clipped to the view, drawn when a piece is left.
void vClippedLine(NAV_VIEW_INFO* p, const Geo& g, POINT a, POINT b) {
  // Both ends are projected at the default altitude, with no interpolation.
  if (!bClip(g, &a, &b)) return;
  const POINT qa = ptProject(g, a), qb = ptProject(g, b);
  vPenMove(&p->GrContext, qa.x, qa.y);
  vPenLine(&p->GrContext, qb.x, qb.y);
}

// The drift ring is drawn by itself before any of the return tests below, so it appears even when
// the route limits do not.
void vAlarmCircles(NAV_VIEW_INFO* p) {
  GR_CONTEXT* gc = &p->GrContext;
  // The drift ring.
  F32 drift = 0.0f;
  S32 lat = 0, lon = 0;
  if (bFetchF("CNDA", &drift) && drift > 0.0f && H_DATABASE_bFetchS32(FCID("IDLT"), &lat) &&
      H_DATABASE_bFetchS32(FCID("IDLN"), &lon)) {
    vSetPalette(gc, PALETTE_LIMITS);
    vCircle(p, ptRelative(p, POINT{lon, lat}), s64Radius(p, drift));
  }

  // Whose limits and whether the arrival ring is the autopilot's.
  BOOLEAN bAuto = FALSE;
  const bool bAutoNav = H_DATABASE_bFetchBoolean(FCID("IPNO"), &bAuto) && bAuto;
  const U32 inip = u32Fetch(FCID("INIP"), 0);
  bool bSternixEnd = false, bArrivalAllowed = true, bKeelarColour = false, bLimits = false;
  F32 offCourse = 0.0f, arrival = 0.0f;
  if (bAutoNav) {
    const U32 mode = u32Fetch(FCID("IPMD"), 0);
    if (mode == AUTO_MODE_STERNIX_REVERSE || mode == AUTO_MODE_STERNIX_FORWARD) {
      bSternixEnd = true;
      bKeelarColour = true;
    } else if (inip != 0) {
      // With a route index set, the arrival ring only appears when inip is the route's last index,
      // and only then does it take the autopilot colour.
      bArrivalAllowed = s_CurrentRoute.nCount() == inip + 1;
      bKeelarColour = bArrivalAllowed;
    }
    bLimits = bFetchF("SIOC", &offCourse) && bFetchF("SIAA", &arrival);
  } else {
    bLimits = bFetchF("SNAO", &offCourse) && bFetchF("SNAA", &arrival);
  }
  // Returns when either limit is missing, when T_NAV_u16MOBWaypoint gives anything other than
  // 0xFFFF, or when there is no index and no recorded-track end.
  if (!bLimits || T_NAV_u16MOBWaypoint() != 0xFFFF || (inip == 0 && !bSternixEnd)) return;
  if (bFetchBool(FCID("CCNC"))) return;

  // The arrival ring and the outline share one precision.
  const S64 rArrival = s64Radius(p, arrival), rOff = s64Radius(p, offCourse);
  const WAYPOINT* dest = pRouteWaypoint(inip);
  bool bArrivalCentre = false;
  POINT arrivalCentre{};
  if (arrival != 0.0f && bArrivalAllowed) {
    if (bSternixEnd) {
      // INT_MIN in both coordinates is preset, so a call that leaves it untouched means there is
      // no centre.
      arrivalCentre = POINT{INT_MIN, INT_MIN};
      T_KEELAR_vGetSternixEndPt(&arrivalCentre);
      bArrivalCentre = arrivalCentre.x != INT_MIN || arrivalCentre.y != INT_MIN;
    } else if (dest != nullptr) {
      arrivalCentre = dest->pt;
      bArrivalCentre = true;
    }
  }
  bool bOutline = false;
  POINT origin{};
  if (offCourse != 0.0f && dest != nullptr) {
    // A recalculation origin takes the place of the previous route waypoint as the outline's
    // start.
    if (s_bRecalculate) {
      origin = s_ptRecalculateOrigin;
      bOutline = true;
    } else if (inip >= 1) {
      const WAYPOINT* o = pRouteWaypoint(inip - 1);
      if (o != nullptr) {
        origin = o->pt;
        bOutline = true;
      }
    }
  }
  if (!bArrivalCentre && !bOutline) return;
  // The shift comes from the larger of the radii that will be drawn, so both fit the same Fine.
  S64 rMax = 0;
  if (bArrivalCentre) rMax = rArrival;
  if (bOutline && rOff > rMax) rMax = rOff;
  Fine f(p, s32CircleShift(p, rMax));
  vSetPalette(gc, PALETTE_LIMITS);
  vTool(gc, BRUSH, 2);
  if (bArrivalCentre && rArrival > 0) {
    // The autopilot's colour stays for the outline that follows.
    if (bKeelarColour) vSetRaw(gc, COLOR_vGetKeelarColorDef(KEELAR_ARRIVAL));
    vArc(p, f.g, f.ptUp(ptRelative(p, arrivalCentre)), f.s64Up(rArrival), 0, 360);
  }
  if (bOutline && rOff > 0) {
    // Drawn on every leg, also under autopilot navigation (the chart's
    // corridor is not drawn then).
    F32 trk = 0.0f;
    H_DATABASE_bFetchFloat(FCID("ITRK"), &trk);
    // A NaN or infinite track is treated as 0 degrees.
    const S32 T = std::isfinite(trk) ? (S32)trk : 0;
    const POINT O = f.ptUp(ptRelative(p, origin)), D = f.ptUp(ptRelative(p, dest->pt));
    const S64 R = f.s64Up(rOff);
    // The outline is a half circle about D from T-90 to T+90, the opposite half about O, and two
    // straight sides joining their ends at T-90 and T+90.
    vArc(p, f.g, D, R, T - 90, T + 90);
    vArc(p, f.g, O, R, T + 90, T + 270);
    for (S32 a : {T - 90, T + 90}) vClippedLine(p, f.g, ptAround(O, R, a), ptAround(D, R, a));
  }
  vTool(gc, STD_PEN, 1);
}

// ------------------------------------------------------------ the route
void vRoute(NAV_VIEW_INFO* p) {
  // Layers in order: skipped legs first, then the travelled part, the active leg and the part
  // ahead, each drawn over the one before.
  const U32 count = s_CurrentRoute.nCount();
  if (count == 0) return;
  GR_CONTEXT* gc = &p->GrContext;
  const BOOLEAN bAutopilot = bFetchBool(FCID("IPNE"));
  const bool bMob = T_NAV_u16MOBWaypoint() != 0xFFFF;
  // The CCNC branch applies only when there is no MOB waypoint; otherwise the full route below is
  // drawn.
  if (!bMob && bFetchBool(FCID("CCNC"))) {
    // Past the final destination: only the way from the boat to it.
    const WAYPOINT* last = pRouteWaypoint(count - 1);
    if (last == nullptr) return;
    vSetPalette(gc, PALETTE_LIMITS);
    vTool(gc, BRUSH, 1);
    vClippedLine(p, geoOf(p), ptRelative(p, p->ptBoatMM), ptRelative(p, last->pt));
    vTool(gc, STD_PEN, 1);
    return;
  }
  if (s_pCurrentRoute != nullptr) T_NAV_vRenderPerspectiveSkipedLeg(s_pCurrentRoute, p);
  // n and t are clamped so that 0 <= t <= n <= NAV_ROUTE_POINT_LIST. Example: n = 5 and t = 2 draw
  // travelled pts[0..1], the leg pts[1]-pts[2] and ahead pts[2..4]. With t = 0 only the part ahead
  // is drawn; with t = n the part ahead has no points and draws nothing.
  S32 n = s_nRoutePointUsed;
  if (n > (S32)NAV_ROUTE_POINT_LIST) n = (S32)NAV_ROUTE_POINT_LIST;
  if (n < 0) n = 0;
  S32 t = s_nRoutePointTarget;
  if (t < 0) t = 0;
  if (t > n) t = n;
  POINT pts[NAV_ROUTE_POINT_LIST];
  // Only the first n entries are set; the polylines below never read past n.
  for (S32 i = 0; i < n; ++i) pts[i] = ptRelative(p, s_ptRoutePoint[i]);
  vSetPalette(gc, PALETTE_TRAVELLED);
  T_NAV_vRenderPerspectivePolyLineMM(pts, t, p);
  if (t >= 1 && t < n) {
    if (bAutopilot) vSetRaw(gc, COLOR_vGetKeelarColorDef(KEELAR_LEG));
    else vSetPalette(gc, PALETTE_LEG);
    T_NAV_vRenderPerspectivePolyLineMM(&pts[t - 1], 2, p);
  }
  vSetPalette(gc, PALETTE_AHEAD);
  T_NAV_vRenderPerspectivePolyLineMM(&pts[t], n - t, p);
  vTool(gc, STD_PEN, 1);
}

// ------------------------------------------------------------ tracks
void vTracks(NAV_VIEW_INFO* p) {
  // The scan radius is the horizon in 3D and 4E otherwise, the same as visOf's far test.
  const S32 clip = p->bPremiumRender ? p->nHorizonMM : s32Sat(4 * (S64)p->nEyeOffsetMM);
  S32 it = -1;
  TRACK_HEADER* pHeader = nullptr;
  while (T_NAV_bScanVisibleTracks(p->ptCenterMM, clip, &it, &pHeader)) {
    // Each loaded track is released right after drawing. A null load skips the release and goes on
    // scanning.
    const TRACK* pTrack = T_NAV_NVRAM_pLoadTrack(it);
    if (pTrack == nullptr) continue;
    T_NAV_vRenderPerspectiveTrack(pTrack, p, FALSE, T_NAV_nGetTrackStyle((U32)it), T_NAV_nGetTrackColor((U32)it));
    T_NAV_NVRAM_vReleaseTrack();
  }
  // The current track is drawn last, with its own style and colour settings.
  T_NAV_vRenderPerspectiveTrack(NAV_TRACK_pCurrentTrack(), p, TRUE, u32Fetch(FCID("SNCP"), 0),
                                u32Fetch(FCID("SNCC"), 0));
}

// ------------------------------------------------------------ waypoints
constexpr U32 NAME_CHARACTERS = 11;

// A hidden waypoint is drawn only when temporary (status 2). A shown, non-temporary local waypoint
// is skipped unless its group is visible. After that, only statuses 1 to 3 pass.
void vWaypoints(NAV_VIEW_INFO* p) {
  const Geo g = geoOf(p);
  U32 pal = 0;
  const bool bBlack = H_DATABASE_bFetchU32(FCID("SPAL"), &pal) && pal == 1;
  const ICON* pin = bBlack ? &Wpt_pin_blk_icon : &Wpt_pin_icon;
  const S32 pw = (S32)G_ICON_u32GetWidth(pin), ph = (S32)G_ICON_u32GetHeight(pin);
  U16 id = 0xFFFF;
  WAYPOINT* w = nullptr;
  while (T_NAV_bScanWaypoints(&id, &w, FALSE)) {
    if (w == nullptr) continue;
    const U8 status = w->u8Status();
    const bool bTemporary = status == 2;
    if (w->bHide()) {
      if (!bTemporary) continue;
    } else if (!bTemporary && T_NAV_TWR_bIsLocalWaypoint(id) && !T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(id)) {
      continue;
    }
    if (status < 1 || status > 3) continue;
    const POINT rel = ptRelative(p, w->pt);
    if (!bVisible(g, rel)) continue;
    const POINT P = ptProject(g, rel);
    // The pin is centred on the point by (pw-1)>>1; for example, a width of 9 moves it 4 pixels
    // left.
    G_ICON_vPut(p->pBitmap, pin, POINT{P.x - ((pw - 1) >> 1), P.y});
    char name[NAME_CHARACTERS + 1];
    // sName is copied as a fixed 11 characters and terminated here, so a full-length name still
    // ends properly.
    std::memcpy(name, w->sName, NAME_CHARACTERS);
    name[NAME_CHARACTERS] = 0;
    const S32 tw = (S32)T_NAV_EDIT_u32GetWidthWaypointName(pFont11(), name);
    // The label is centred on the pin by its measured width and offset by the pin's height plus
    // one; temporary and other waypoints use different colour entries.
    T_NAV_EDIT_vRenderWyptRteTrkName(p->pBitmap, colEntry(bTemporary ? 99 : 98), POINT{P.x + 1 - tw / 2, P.y + ph + 1},
                                     pFont11(), name);
  }
}

// ------------------------------------------------------------ the followed recorded track
void vFollowedSternix(NAV_VIEW_INFO* p) {
  // Nothing is drawn for a missing or empty track, and that check runs before the lock. There is
  // no return inside the switch, so the unlock at the end is always reached.
  ST_NAV_STERNIX_DATA* d = T_NAV_pSternixData();
  if (d == nullptr || d->pSternix == nullptr || d->pSternix->tHeader.nCount == 0) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  const STERNIX* s = d->pSternix;
  // The stored count is clamped to the array size before it is used as the last index.
  const S32 n = (S32)(s->tHeader.nCount < NAV_STERNIX_POINTS ? s->tHeader.nCount : NAV_STERNIX_POINTS);
  switch (d->eSternixType) {
    case STERNIX_TYPE_FTC:
      T_NAV_vRenderPerspectiveSternix(s, p, 0, n - 1, s->tHeader.u32Color, s->tHeader.u32Style, FALSE, FALSE);
      break;
    case STERNIX_TYPE_RECORDING:
      T_NAV_vRenderPerspectiveSternix(s, p, 0, n - 1, s->tHeader.u32Color, s->tHeader.u32Style, TRUE, FALSE);
      break;
    case STERNIX_TYPE_REGULAR:
      // This branch needs a waypoint and a closest point other than 0xFFFF, and not POS mode. It
      // draws the whole track with both marks, a line from the waypoint to the closest point, then
      // the part still to follow in the leg colour.
      if (d->u16wpt != 0xFFFF && d->u32ClosestTP != 0xFFFF && !U_CHART_GENERIC_bIsPOSMode()) {
        T_NAV_vRenderPerspectiveSternix(s, p, 0, n - 1, s->tHeader.u32Color, s->tHeader.u32Style, TRUE, TRUE);
        // A closest index past the clamped count is moved to the last point; for example, 60 with
        // n = 50 becomes 49.
        const S32 closest = d->u32ClosestTP < (U32)n ? (S32)d->u32ClosestTP : n - 1;
        const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(d->u16wpt);
        if (w != nullptr) {
          const POINT way[2] = {ptRelative(p, w->pt), ptRelative(p, s->aTrackPoints[closest])};
          vSetRaw(&p->GrContext, COLOR_vGetKeelarColorDef(KEELAR_LEG));
          T_NAV_vRenderPerspectivePolyLineMM(way, 2, p);
          vTool(&p->GrContext, STD_PEN, 1);
        }
        if (d->bToStart) T_NAV_vRenderPerspectiveSternix(s, p, 0, closest, KEELAR_LEG, 1, TRUE, TRUE);
        else T_NAV_vRenderPerspectiveSternix(s, p, closest, n - 1, KEELAR_LEG, 1, TRUE, TRUE);
      }
      break;
    default: break;
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

}  // namespace

// ------------------------------------------------------------ skipped legs
void T_NAV_vRenderPerspectiveSkipedLeg(const ROUTE* R, NAV_VIEW_INFO* p) {
  // A point of R is skipped when its waypoint id is not in the current route. A leg is drawn when
  // either end is skipped and both waypoints exist. Example: R = A B C D against the current A C D
  // draws A-B and B-C. The search is n times cur comparisons.
  if (R == nullptr || p == nullptr) return;
  U32 n = R->nCount();
  if (n > NAV_ROUTE_POINTS) n = NAV_ROUTE_POINTS;
  if (n == 0) return;
  U32 cur = s_CurrentRoute.nCount();
  if (cur > NAV_ROUTE_POINTS) cur = NAV_ROUTE_POINTS;
  bool skipped[NAV_ROUTE_POINTS];
  bool exists[NAV_ROUTE_POINTS];
  POINT pts[NAV_ROUTE_POINTS];
  for (U32 i = 0; i < n; ++i) {
    bool found = false;
    for (U32 k = 0; k < cur && !found; ++k) found = s_CurrentRoute.anWaypoint[k] == R->anWaypoint[i];
    skipped[i] = !found;
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(R->anWaypoint[i]);
    exists[i] = w != nullptr;
    pts[i] = w != nullptr ? ptRelative(p, w->pt) : POINT{0, 0};
  }
  GR_CONTEXT* gc = &p->GrContext;
  vSetPalette(gc, PALETTE_TRAVELLED);
  // A skipped first point is joined to the current route's first waypoint.
  if (skipped[0] && exists[0]) {
    const WAYPOINT* first = pRouteWaypoint(0);
    if (first != nullptr) {
      const POINT leg[2] = {ptRelative(p, first->pt), pts[0]};
      T_NAV_vRenderPerspectivePolyLineMM(leg, 2, p);
    }
  }
  for (U32 i = 1; i < n; ++i) {
    if ((skipped[i - 1] || skipped[i]) && exists[i - 1] && exists[i]) T_NAV_vRenderPerspectivePolyLineMM(&pts[i - 1], 2, p);
  }
}

// ------------------------------------------------------------ the layer
void NAVOVERLAY_vDrawHighwayOverlay(NAV_VIEW_INFO* p) {
  // Guards against a missing bitmap, and in the flat view against a zero or negative eye offset or
  // scale.
  if (p == nullptr || p->pBitmap == nullptr) return;
  if (!p->bPremiumRender && (p->nEyeOffsetMM <= 0 || p->nPixelsPerMMM <= 0)) return;
  // Items are drawn in a fixed order, each over the ones before. The AIS lock is taken inside the
  // navigation lock, and the boat is drawn after unlocking.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vRenderPerspectiveWaypointTarget(p);
  T_NAV_vRenderPerspectiveWaypointGrid(p);
  vAlarmCircles(p);
  vRoute(p);
  vTracks(p);
  vWaypoints(p);
  if (bFetchBool(FCID("SAIS"))) {
    L_MUTEX_LockWait(RES_AIS_DATA);
    ais_DeviceInfo* t = nullptr;
    for (int i = 0; T_NMEA_bScanAisPoints(i, &t); ++i) T_NAV_vRenderPerspectiveAis(t, p);
    L_MUTEX_Unlock(RES_AIS_DATA);
  }
  vFollowedSternix(p);
  L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_vRenderPerspectiveBoat(p);
}

// ------------------------------------------------------------ compass
S32 NAV_HIGHWAY_s32FirstCompassMark(S32 h, S32 v) {
  // h - v cut toward zero to a multiple of 5, then 40 degrees back.
  const S32 a = ((h - v) / 5) * 5 + 320;
  // Example: h = 100 and v = 0 give 100 + 320 = 420, so 60. A negative difference works too: h = 0
  // and v = 355 give -355 + 320 = -35, so 325.
  return ((a % 360) + 360) % 360;
}

S64 NAV_HIGHWAY_s64CompassDistance(S32 s32Factor, S32 nChartScale) {
  // 4 x factor x 2^(zoom - 22): below zoom 22 a division, not a shift by a
  // negative count.
  const S64 f = (S64)s32Factor * 4;
  // The limits of 30 and -40 keep the shift count within range and return 0 beyond them. Example:
  // a factor of 0x10000 at zoom 20 gives 262144 / 4 = 65536.
  const S32 k = nChartScale - 22;
  if (k >= 0) return k > 30 ? 0 : f * ((S64)1 << k);
  return k < -40 ? 0 : f / ((S64)1 << -k);
}

void NAVOVERLAY_vDrawHighwayCompass(NAV_VIEW_INFO* p) {
  if (p == nullptr || p->pBitmap == nullptr) return;
  if (!p->bPremiumRender && (p->nEyeOffsetMM <= 0 || p->nPixelsPerMMM <= 0)) return;
  S32 v = 0;
  U32 suhd = 0;
  F32 imgv = 0.0f;
  // A variation is used only when SUHD is 31 and IMGV is finite and within ±360; otherwise v stays
  // 0.
  if (H_DATABASE_bFetchU32(FCID("SUHD"), &suhd) && suhd == 31 && H_DATABASE_bFetchFloat(FCID("IMGV"), &imgv) &&
      std::isfinite(imgv) && imgv > -360.0f && imgv < 360.0f)
    v = (S32)std::lround(imgv);
  // fmod keeps the heading's sign, so -30 stays -30; the first-mark calculation handles negative
  // values.
  const S32 h = std::isfinite(p->fHeading) ? (S32)std::lround(std::fmod(p->fHeading, 360.0f)) : 0;
  const S32 a0 = NAV_HIGHWAY_s32FirstCompassMark(h, v);
  const Geo g = geoOf(p);
  const U32 lang = (U32)nCurrentLanguage() < NUMBER_OF_LANGUAGES ? (U32)nCurrentLanguage() : 0;
  // 17 posts spaced 5 degrees apart span 80 degrees from a0. The label value is a, and the post
  // stands in direction a + v.
  for (S32 k = 0; k < 17; ++k) {
    const S32 a = (a0 + 5 * k) % 360;
    const S32 dir = a + v;
    POINT pt{};
    if (p->bPremiumRender) {
      pt = ptAround(POINT{0, 0}, p->nHorizonMM, dir);
    } else {
      pt = ptSat(NAV_HIGHWAY_s64CompassDistance(U_NAV_nIntSin(dir), p->nChartScale),
                 NAV_HIGHWAY_s64CompassDistance(U_NAV_nIntCos(dir), p->nChartScale));
    }
    const Vis c = visOf(g, pt);
    // Only the side planes are checked, because the posts lie on the far edge by design.
    if (!c.right || !c.left) continue;
    const POINT P = ptProject(g, pt);
    // Every 15 degrees a post gets the large icon and a label: a direction name at 0, 90, 180 and
    // 270, otherwise three digits, so 45 becomes "045". snprintf truncates anything longer than 7
    // characters.
    const bool bMajor = a % 15 == 0;
    G_ICON_vPut(p->pBitmap, bMajor ? &PostLrg_icon : &PostSm_icon, POINT{P.x - 1, P.y});
    if (!bMajor) continue;
    char text[8];
    switch (a) {
      case 0: std::snprintf(text, sizeof text, "%s", Direction_N[lang]); break;
      case 90: std::snprintf(text, sizeof text, "%s", Direction_E[lang]); break;
      case 180: std::snprintf(text, sizeof text, "%s", Direction_S[lang]); break;
      case 270: std::snprintf(text, sizeof text, "%s", Direction_W[lang]); break;
      default: std::snprintf(text, sizeof text, "%03d", (int)a); break;
    }
    const S32 w = (S32)G_STRING_u32GetWidth(pFont11(), text);
    POINT at{P.x + 1 - w / 2, P.y + 18 + 1};
    G_STRING_vPut(p->pBitmap, colEntry(32), &at, pFont11(), text);
  }
}
