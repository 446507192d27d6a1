// AIS targets on the chart and the radar: a ship symbol by family, turned to
// the course over ground and coloured by state (normal, not heard for 660 s,
// dangerous), the course line to where the target will be after STCL
// seconds, the MMSI label, and for a dangerous target the red lines of the
// target and of the own boat to their places at the closest approach.
#include <cmath>
#include <cstdio>

#include "source/common/u_convert.h"
#include "data/icons.h"
#include "data/nav_icons.h"
#include "source/lsvc/lsvc.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/navcalc/nv_calc.h"
#include "source/navoverlay/t_nav_overlay_priv.h"
#include "source/serial/ais_targets.h"

using namespace navov;

namespace {

constexpr U32 AIS_FAMILY_UNKNOWN = 7;
enum AisColouring : U32 { AIS_NORMAL = 0, AIS_NOT_HEARD = 1, AIS_DANGEROUS = 2 };
// Seconds without a message after which a target is drawn grey.
constexpr U32 AIS_NOT_HEARD_S = 660;
// Metres a second per knot, and metres a minute per knot.
constexpr double MPS_PER_KNOT = 0.5144444444444445;
constexpr double M_PER_MIN_PER_KNOT = 30.866666666666667;
// Beyond this many metres a vector is longer than any screen box.
constexpr double AIS_LONGEST_RUN_M = 1e12;

bool bIn(U32 v, U32 lo, U32 hi) { return v >= lo && v <= hi; }

// The run in metres of a speed over a time, truncated; -1 when it is no
// number or too long to hold (the caller then takes the longest line).
S64 s64Run(double dMetres) {
  if (!(dMetres > -AIS_LONGEST_RUN_M && dMetres < AIS_LONGEST_RUN_M)) return -1;
  return (S64)std::trunc(dMetres);
}

POINT ptVector(S64 L, S32 deg) {
  return POINT{(S32)((L * U_NAV_nIntSin(deg) + 0x8000) >> 16), (S32)((L * U_NAV_nIntCos(deg) + 0x8000) >> 16)};
}

void vLine(GR_CONTEXT* gc, POINT a, POINT b, S32 palette) {
  vToolReset(gc);
  vSetPalette(gc, palette);
  vPenMove(gc, a.x, a.y);
  vPenLine(gc, b.x, b.y);
}

void vPutCentred(BITMAP* bm, const ICON* icon, POINT at) {
  const S32 w = (S32)G_ICON_u32GetWidth(icon), h = (S32)G_ICON_u32GetHeight(icon);
  G_ICON_vPut(bm, icon, POINT{at.x - w / 2, at.y - h / 2});
}

// A closest-approach line from a point along a whole-degree bearing,
// clipped to the 0 ... 1600 box, with the cross at its end.
void vCpaLine(NAV_VIEW_INFO* p, POINT from, S64 L, S32 deg) {
  const POINT v = ptVector(L, deg);
  POINT a = from, b{from.x + v.x, from.y + v.y};
  U_NAV_vClipLineToBox(&a, &b, 0, 1600);
  vLine(&p->GrContext, a, b, 9);
  vPutCentred(p->pBitmap, &red_x_icon, b);
}

// Offset of a Mercator point from the pane centre, wrapped at the date
// line; FALSE when it lies on or beyond the clip range.
bool bOffset(const NAV_VIEW_INFO* p, POINT mm, S32 R, POINT* pOut) {
  *pOut = ptRelative(p, mm);
  return bStrictInside(*pOut, R);
}

}  // namespace

U32 NAV_OVERLAY_u32AisFamily(U32 t) {
  if (bIn(t, 20, 29) || t == 33 || t == 34 || t == 38 || t == 39 || bIn(t, 54, 59)) return 0;
  if (bIn(t, 40, 49) || t == 53 || bIn(t, 70, 89)) return 1;
  if (t == 30 || t == 37 || bIn(t, 60, 69)) return 2;
  if (t == 50 || t == 52) return 3;
  if (t == 35 || t == 55) return 4;
  if (t == 31 || t == 32) return 5;
  if (t == 36) return 6;
  return AIS_FAMILY_UNKNOWN;
}

U32 NAV_OVERLAY_u32AisColouring(const ais_DeviceInfo* t) {
  if (t->bAisAlarmActive != 0) return AIS_DANGEROUS;
  U32 now = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &now, &bValid) && bValid && now - (U32)t->ReceiveLastTime >= AIS_NOT_HEARD_S)
    return AIS_NOT_HEARD;
  return AIS_NORMAL;
}

U32 NAV_OVERLAY_u32AisSector(F64 c) {
  const F64 d = std::fmod(c + 365.0, 360.0);
  if (!(d >= 0.0)) return 0;
  const U32 n = (U32)(d * 0.1);
  return n > 35 ? 35 : n;
}

S32 NAV_OVERLAY_s32AisVectorLength(const NAV_VIEW_INFO* p, S64 m, S32 R, BOOLEAN bRadar) {
  const S64 twoR = 2 * (S64)R;
  if (m < 0) return (S32)twoR;
  const S64 K = U_NAV_u16ScalingMMPerKm(p->ptCenterMM.y);
  S64 L = 0;
  if (bRadar) {
    // The radar carries its scale as a float: the same stretch, in its
    // pixels per metre.
    const double d = (double)m * (double)K / 1024.0 * (double)p->fPixelsPerMM;
    L = d < (double)twoR ? (S64)std::llround(d) : twoR + 1;
  } else {
    // 64 bits: at small scales a long run times the scale passes 32 bits.
    L = ((((m * p->nPixelsPerMMM + 512) >> 10) * K) + 0x80000) >> 20;
  }
  if (L > twoR || L < 0) L = twoR;
  return (S32)L;
}

void T_NAV_vRenderAIS(ais_DeviceInfo* t, NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  if (t == nullptr || p == nullptr || p->pBitmap == nullptr) return;
  // 1. The clip range.
  S32 R = 0;
  if (bRadar) {
    if (!(p->fPixelsPerMM > 0.0f)) return;
    R = (S32)(800.0f / p->fPixelsPerMM);
  } else {
    if (p->nPixelsPerMMM <= 0) return;
    R = 0x32000000 / p->nPixelsPerMMM;
  }
  const aisTargetINFO& info = t->aisInfo;

  // 2. State, family and colouring.
  const U32 colouring = NAV_OVERLAY_u32AisColouring(t);
  const bool bDangerous = colouring == AIS_DANGEROUS;
  const ICON* const* icons = g_NAV_AisIcons[NAV_OVERLAY_u32AisFamily(info.ShipType)][colouring];

  // 3. Position.
  const POSITION pos{info.Latitude, info.Longitude};
  POINT mm{};
  if (nv_DegrToMeter(&pos, &mm) != 0x80000000u) return;
  POINT P{};
  if (!bOffset(p, mm, R, &P)) return;
  vToPixel(p, &P, bRadar);

  // 4. The own speed in knots.
  F32 fSog = 0.0f;
  H_DATABASE_bFetchFloat(FCID("ISOG"), &fSog);
  const F32 fOwnKnots = (F32)dConvertFromInternal(fSog, D_SPEED, U_KNOTS);

  BITMAP* bm = p->pBitmap;
  GR_CONTEXT* gc = &p->GrContext;
  const ICON* put = icons[0];
  if (info.validityFlag[COG_FLAG_INDEX]) {
    // 5. The symbol turned to the course, rounded to 10 degrees.
    const F64 c = p->nChartRotation == 0 ? info.Cog : std::fmod(360.0 + info.Cog - p->nChartRotation, 360.0);
    const U32 n = NAV_OVERLAY_u32AisSector(c);
    const U32 turns = n / 9;
    put = icons[n % 9];
    const S32 w = (S32)G_ICON_u32GetWidth(put), h = (S32)G_ICON_u32GetHeight(put);
    POINT anchor{};
    switch (turns) {
      case 0: anchor = POINT{P.x + 1 - w / 2, P.y - h / 2}; break;
      case 1: anchor = POINT{P.x - h / 2, P.y + w / 2 - 1}; break;
      case 2: anchor = POINT{P.x + w / 2 - 1, P.y + h / 2}; break;
      default: anchor = POINT{P.x + h / 2 - 1, P.y - w / 2}; break;
    }
    G_ICON_vPutRotated(bm, put, anchor, turns);

    const S32 a = (S32)std::lround(c) % 360;
    // The course line: where the target is after STCL seconds.
    const S32 stcl = s32Fetch(FCID("STCL"), 0);
    S32 L = 0;
    if (stcl != 0) L = NAV_OVERLAY_s32AisVectorLength(p, s64Run(MPS_PER_KNOT * info.Sog * stcl), R, bRadar);
    const POINT v = ptVector(L, a);
    POINT s = P, e{P.x + v.x, P.y + v.y};
    U_NAV_vClipLineToBox(&s, &e, -800, 800);
    vLine(gc, P, e, 0);
    const S32 cw = (S32)G_ICON_u32GetWidth(&AIS_circle), ch = (S32)G_ICON_u32GetHeight(&AIS_circle);
    G_ICON_vPut(bm, &AIS_circle, POINT{e.x - cw / 2, e.y - ch / 2});

    // The target's run to the closest approach.
    if (bDangerous) {
      const S32 Lc = info.TCPA > 0.0
                         ? NAV_OVERLAY_s32AisVectorLength(p, s64Run(info.TCPA * info.Sog * M_PER_MIN_PER_KNOT), R, bRadar)
                         : 0;
      vCpaLine(p, P, Lc, a);
    }
  } else {
    // 6. No course: the upright symbol, no lines of its own.
    const S32 w = (S32)G_ICON_u32GetWidth(put), h = (S32)G_ICON_u32GetHeight(put);
    G_ICON_vPut(bm, put, POINT{P.x - 1 - w / 2, P.y - h / 2});
  }

  // 7. The own boat's run to the closest approach.
  if (bDangerous) {
    POINT B{};
    if (bOffset(p, p->ptBoatMM, R, &B)) {
      vToPixel(p, &B, bRadar);
      const F64 hd = p->nChartRotation == 0 ? p->fBoatHeading
                                            : std::fmod(p->fBoatHeading - p->nChartRotation + 360.0, 360.0);
      const S32 deg = (S32)std::lround(hd) % 360;
      S32 L = 0;
      if (info.TCPA > 0.0)
        L = NAV_OVERLAY_s32AisVectorLength(p, s64Run(info.TCPA * M_PER_MIN_PER_KNOT * fOwnKnots), R, bRadar);
      if (fOwnKnots < 0.25f) L = 0;
      vCpaLine(p, B, L, deg);
    }
  }

  // 8. The MMSI label, up to zoom level 17.
  BOOLEAN bLabel = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SLBL"), &bLabel) && bLabel && p->nChartScale <= 17) {
    char text[16];
    snprintf(text, sizeof text, "%ld", (long)info.MMSI);
    POINT at{P.x + 1 + (S32)G_ICON_u32GetWidth(put) / 2, P.y - 7};
    G_STRING_vPut(bm, colEntry(101), &at, pFont11(), text);
  }
}

void T_NAV_vDrawRadarAisOverlay(NAV_VIEW_INFO* p) {
  const BOOLEAN bShow = bFetchBool(FCID("SAIS"));
  L_MUTEX_LockWait(RES_AIS_DATA);
  if (bShow) {
    ais_DeviceInfo* t = nullptr;
    for (int i = 0; T_NMEA_bScanAisPoints(i, &t); ++i) T_NAV_vRenderAIS(t, p, TRUE);
  }
  L_MUTEX_Unlock(RES_AIS_DATA);
}

namespace navov {

// The chart overlay's AIS pass; its caller holds RES_NAV_DATA and then
// RES_AIS_DATA.
void vRenderAisTargets(NAV_VIEW_INFO* p) {
  ais_DeviceInfo* t = nullptr;
  for (int i = 0; T_NMEA_bScanAisPoints(i, &t); ++i) T_NAV_vRenderAIS(t, p, FALSE);
}

}  // namespace navov
