// The limits of the navigation alarms on a chart or radar pane: the drift
// ring around the place the anchor was set, the arrival ring around the leg's
// destination (or the end of the recorded track the autopilot plays back)
// and the off-course corridor along the leg.
#include <climits>

#include "source/graphics/g_bitmap.h"
#include "source/nav/t_nav_route.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_overlay_priv.h"
#include "source/navstore/t_nav_twr.h"

using namespace navov;

namespace {

// The autopilot's drawing colour and the palette entry of the limits.
constexpr U32 KEELAR_LIMIT_COLOUR = 16;
constexpr S32 PALETTE_LIMITS = 20;
constexpr U32 AUTO_MODE_STERNIX_REVERSE = 1, AUTO_MODE_STERNIX_FORWARD = 2;

struct Pane {
  NAV_VIEW_INFO* p;
  BOOLEAN bRadar;
  S64 box;  // half-width of the screen box, Mercator metres (radar: metres)
  S64 s;    // Mercator metres per 1024 metres at the pane centre
};

struct P64 {
  S64 x, y;
};

bool bInBox(const Pane& pn, P64 a) { return a.x >= -pn.box && a.x <= pn.box && a.y >= -pn.box && a.y <= pn.box; }

POINT ptPixel(const Pane& pn, P64 a) {
  POINT q{(S32)a.x, (S32)a.y};
  vToPixel(pn.p, &q, pn.bRadar);
  return q;
}

// A limit of r metres in Mercator metres at the pane centre's latitude.
S64 s64Radius(const Pane& pn, F32 r) { return pn.s * (S64)r / 1024; }

P64 ptAround(P64 c, S64 R, S32 deg) {
  return P64{c.x + ((R * U_NAV_nIntSin(deg)) >> 16), c.y + ((R * U_NAV_nIntCos(deg)) >> 16)};
}

// The arc from one bearing to another (inclusive) in 5-degree steps; a
// point outside the box breaks it into separate arcs.
void vArc(const Pane& pn, P64 c, S64 R, S32 from, S32 to) {
  GR_CONTEXT* gc = &pn.p->GrContext;
  bool bPrevIn = false;
  for (S32 a = from; a <= to; a += 5) {
    const P64 pt = ptAround(c, R, a);
    if (!bInBox(pn, pt)) {
      bPrevIn = false;
      continue;
    }
    const POINT q = ptPixel(pn, pt);
    if (bPrevIn) vPenLine(gc, q.x, q.y);
    else vPenMove(gc, q.x, q.y);
    bPrevIn = true;
  }
}

void vRing(const Pane& pn, P64 c, S64 R) { vArc(pn, c, R, 0, 360); }

// A side of the corridor, clipped to the box; drawn when both clipped ends
// lie within it.
void vSide(const Pane& pn, P64 a, P64 b) {
  auto fits = [](P64 v) { return v.x >= INT_MIN && v.x <= INT_MAX && v.y >= INT_MIN && v.y <= INT_MAX; };
  if (!fits(a) || !fits(b)) return;
  POINT s{(S32)a.x, (S32)a.y}, e{(S32)b.x, (S32)b.y};
  U_NAV_vClipLineToBox(&s, &e, (S32)-pn.box, (S32)pn.box);
  if (!bInBox(pn, P64{s.x, s.y}) || !bInBox(pn, P64{e.x, e.y})) return;
  const POINT qs = ptPixel(pn, P64{s.x, s.y}), qe = ptPixel(pn, P64{e.x, e.y});
  vPenMove(&pn.p->GrContext, qs.x, qs.y);
  vPenLine(&pn.p->GrContext, qe.x, qe.y);
}

P64 ptRel(const NAV_VIEW_INFO* p, POINT mm) {
  const POINT r = ptRelative(p, mm);
  return P64{r.x, r.y};
}

const WAYPOINT* pRouteWaypoint(U32 u32Index) {
  if (u32Index >= s_CurrentRoute.nCount() || u32Index >= NAV_ROUTE_POINTS) return nullptr;
  return T_NAV_TWR_pGetWaypoint(s_CurrentRoute.anWaypoint[u32Index]);
}

bool bFetchF(const char (&k)[5], F32* pf) { return H_DATABASE_bFetchFloat(FCID(k), pf) != FALSE; }

}  // namespace

void T_NAV_vRenderAlarmLimits(NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  if (p == nullptr || p->pBitmap == nullptr) return;
  const S32 box = nScreenBox(p, bRadar);
  if (box <= 0) return;
  const Pane pn{p, bRadar, box, (S64)U_NAV_u16ScalingMMPerKm(p->ptCenterMM.y)};
  GR_CONTEXT* gc = &p->GrContext;

  // 1. The drift ring.
  F32 drift = 0.0f;
  S32 lat = 0, lon = 0;
  if (bFetchF("CNDA", &drift) && drift > 0.0f && H_DATABASE_bFetchS32(FCID("IDLT"), &lat) &&
      H_DATABASE_bFetchS32(FCID("IDLN"), &lon)) {
    vSetPalette(gc, PALETTE_LIMITS);
    vTool(gc, BRUSH, 2);
    vRing(pn, ptRel(p, POINT{lon, lat}), s64Radius(pn, drift));
    vTool(gc, STD_PEN, 1);
  }

  // 2. Whose limits: the autopilot's while it navigates, else the unit's.
  BOOLEAN bAuto = FALSE;
  const bool bAutoNav = H_DATABASE_bFetchBoolean(FCID("IPNO"), &bAuto) && bAuto;
  const U32 inip = u32Fetch(FCID("INIP"), 0);
  bool bSternix = false, bArrival = true, bLimits = false;
  F32 offCourse = 0.0f, arrival = 0.0f;
  if (bAutoNav) {
    const U32 mode = u32Fetch(FCID("IPMD"), 0);
    bSternix = mode == AUTO_MODE_STERNIX_REVERSE || mode == AUTO_MODE_STERNIX_FORWARD;
    bArrival = bSternix || s_CurrentRoute.nCount() == inip + 1;
    bLimits = bFetchF("SIOC", &offCourse) && bFetchF("SIAA", &arrival);
  } else {
    bLimits = bFetchF("SNAO", &offCourse) && bFetchF("SNAA", &arrival);
  }

  // 3. The navigation rings, not while a man overboard is navigated.
  if (T_NAV_u16MOBWaypoint() != 0xFFFF || !bLimits || (inip == 0 && !bSternix)) return;
  vSetPalette(gc, PALETTE_LIMITS);
  vTool(gc, BRUSH, 2);
  const bool bContinuous = bFetchBool(FCID("CCNC"));

  // 4. The arrival ring.
  const WAYPOINT* dest = pRouteWaypoint(inip);
  if (bArrival && !bContinuous && arrival != 0.0f) {
    bool bCentre = false;
    POINT centre{};
    if (bSternix) {
      centre = POINT{INT_MIN, INT_MIN};
      T_KEELAR_vGetSternixEndPt(&centre);
      bCentre = centre.x != INT_MIN || centre.y != INT_MIN;
    } else if (dest != nullptr) {
      centre = dest->pt;
      bCentre = true;
    }
    if (bCentre) {
      if (bAutoNav) vSetRaw(gc, COLOR_vGetKeelarColorDef(KEELAR_LIMIT_COLOUR));
      vRing(pn, ptRel(p, centre), s64Radius(pn, arrival));
      if (bAutoNav) vSetPalette(gc, PALETTE_LIMITS);
    }
  }

  // 5. The off-course corridor along the leg.
  if (offCourse != 0.0f && !bContinuous && !bAutoNav && dest != nullptr && inip >= 1) {
    bool bOrigin = true;
    POINT origin{};
    if (s_bRecalculate) {
      origin = s_ptRecalculateOrigin;
    } else {
      const WAYPOINT* o = pRouteWaypoint(inip - 1);
      bOrigin = o != nullptr;
      if (o != nullptr) origin = o->pt;
    }
    if (bOrigin) {
      const S64 R = s64Radius(pn, offCourse);
      F32 trk = 0.0f;
      H_DATABASE_bFetchFloat(FCID("ITRK"), &trk);
      const S32 T = (S32)trk;
      const P64 O = ptRel(p, origin), D = ptRel(p, dest->pt);
      vArc(pn, D, R, T - 90, T + 90);
      vArc(pn, O, R, T + 90, T + 270);
      for (S32 a : {T - 90, T + 90}) vSide(pn, ptAround(O, R, a), ptAround(D, R, a));
    }
  }

  // 6.
  vTool(gc, STD_PEN, 1);
}

namespace navov {
void vRenderAlarmLimits(NAV_VIEW_INFO* p, BOOLEAN bRadar) { T_NAV_vRenderAlarmLimits(p, bRadar); }
}  // namespace navov
