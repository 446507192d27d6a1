// The own boat on a chart pane: its symbol by heading and scale, the course
// projection line in its styles, the compass and autopilot heading lines,
// the link to the chart cursor; the north-arrow box; the scale-bar tables.
#include <atomic>
#include <cmath>
#include <cstdio>

#include "data/icons.h"
#include "data/nav_icons.h"
#include "source/chart/t_chart_orient.h"
#include "source/chart/u_chart_generic.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/graphics/g_line.h"
#include "source/graphics/u_view.h"
#include "source/navcalc/nv_calc.h"
#include "source/navoverlay/t_nav_overlay_priv.h"

using namespace navov;

namespace {

std::atomic<bool> s_bDisplayAPNewHeadingLine{false};

// Statute miles between the COG/SOG marks by chart scale.
const float s_cfDistanceTable[26] = {0,          0,          0,          0,          0,          0,
                                     0,          0,          0.0028409091f, 0.0056818184f, 0.0113636367f,
                                     0.0303030312f, 0.0625f,  0.1371212155f, 0.2935605943f, 0.5f,
                                     1,          2,          4,          8,          15,         30,
                                     60,         130,        215,        500};

// a × sin and a × cos of whole degrees, rounded.
S32 nSinMul(S64 a, S32 deg) { return (S32)((a * U_NAV_nIntSin(deg) + 32768) >> 16); }
S32 nCosMul(S64 a, S32 deg) { return (S32)((a * U_NAV_nIntCos(deg) + 32768) >> 16); }
POINT ptAlong(POINT from, S64 len, S32 deg) { return POINT{from.x + nSinMul(len, deg), from.y + nCosMul(len, deg)}; }

// A heading relative to the chart's rotation.
F64 dRelative(const NAV_VIEW_INFO* p, F64 h) {
  if (p->nChartRotation != 0) h = std::fmod(h - p->nChartRotation + 360.0, 360.0);
  return h;
}
S32 nRoundDeg(F64 h) { return (S32)std::lround(h); }

S32 nLineLength(const NAV_VIEW_INFO* p) {
  const S32 h = p->nWindowHeight * 9 / 10;
  return h < p->nWindowWidth ? h : p->nWindowWidth;
}

void vSegment(GR_CONTEXT* gc, POINT a, POINT b) {
  vPenMove(gc, a.x, a.y);
  vPenLine(gc, b.x, b.y);
}

// Whether the segment can enter the pane's bitmap (both ends outside need
// a crossing of one of its edges).
bool bSegmentMeetsBitmap(const BITMAP* b, POINT p0, POINT p1) {
  POINT a = p0, c = p1;
  const S32 w = b->pixels_wide, h = b->pixels_high;
  if ((a.x < 0 && c.x < 0) || (a.y < 0 && c.y < 0) || (a.x >= w && c.x >= w) || (a.y >= h && c.y >= h)) return false;
  // Move a into the box along the segment (screen coordinates are small).
  const S32 lim = w > h ? w : h;
  U_NAV_vClipLineToBox(&a, &c, -1, lim);
  return a.x >= 0 && a.x < w && a.y >= 0 && a.y < h ? true : (c.x >= 0 && c.x < w && c.y >= 0 && c.y < h);
}

void vCogSog(NAV_VIEW_INFO* p, POINT boat, POINT bow, F64 heading, F32 sog) {
  GR_CONTEXT* gc = &p->GrContext;
  const S32 scale = p->nChartScale < 0 ? 0 : (p->nChartScale > 25 ? 25 : p->nChartScale);
  const double s = s_cfDistanceTable[scale];
  if (s <= 0.0) return;
  U32 suds = 0;
  BOOLEAN valid = FALSE;
  const bool have = H_DATABASE_bFetchU32(FCID("SUDS"), &suds, &valid) && valid;
  const char* unit = "Unknown";
  double factor = 1.0;
  const bool small = s < 0.5;
  switch (have ? suds : 0xFFFFFFFFu) {
    case 2: unit = small ? "ft" : "sm", factor = small ? 5280.0 : 1.0; break;
    case 3:
    case 32: unit = small ? "ft" : "nm", factor = small ? 5280.0 : 0.8689763; break;
    case 4: unit = small ? "m" : "km", factor = small ? 1609.3472 : 1.6093472; break;
    case 33: unit = small ? "m" : "nm", factor = small ? 1609.3472 : 0.8689763; break;
    default: break;
  }
  const F64 trueHeading = p->fBoatHeading;
  const double t = (trueHeading - 90.0) * M_PI / 180.0 - p->RotContext.AngleRad;
  const double st = std::sin(t), ct = std::cos(t);
  const S32 a = nRoundDeg(heading);
  const COLOR tick = colEntry(32), text = colEntry(37);
  const U32 scor = u32Fetch(FCID("SCOR"), 0);
  const bool labelsBeside = scor != 0 || trueHeading <= 90.0 || trueHeading >= 270.0;
  for (int i = 0; i <= 4; ++i) {
    const double N = i * s;
    POINT mark = bow;
    if (i >= 1) {
      POINT mm{};
      nv_PolarToGeographic(p->ptBoatMM, POLAR{N * 0.86897624190065, trueHeading}, &mm);
      mark = ptRelative(p, mm);
      vToPixel(p, &mark, FALSE);
      if (i == 1) {
        const double d = std::hypot((double)(mark.x - boat.x), (double)(mark.y - boat.y));
        const POINT end = ptAlong(boat, (S64)(4.0 * d), a);
        if (!bSegmentMeetsBitmap(p->pBitmap, bow, end)) return;
        vTool(gc, BRUSH, 2);
        vSetPalette(gc, 0);
        vSegment(gc, bow, end);
        vSegment(gc, bow, end);
        vToolReset(gc);
      }
      const POINT t0{(S32)std::lround(mark.x - 18 * st), (S32)std::lround(mark.y - 18 * ct)};
      const POINT t1{(S32)std::lround(mark.x + 18 * st), (S32)std::lround(mark.y + 18 * ct)};
      G_LINE_vDraw(p->pBitmap, tick, t0, t1);
      G_LINE_vDraw(p->pBitmap, tick, POINT{t0.x, t0.y - 1}, POINT{t1.x, t1.y + 1});
    }
    char tt[16], dt[16];
    if (i == 0) {
      snprintf(tt, sizeof tt, "min");
      snprintf(dt, sizeof dt, "%s", unit);
    } else {
      const double minutes = sog > 0.0f ? N * 5280.0 * 0.3048 / sog / 60.0 : 0.0;
      if (minutes < 1400.0) snprintf(tt, sizeof tt, "%.1f", minutes);
      else snprintf(tt, sizeof tt, ">1 Day");
      const double dist = factor * N;
      snprintf(dt, sizeof dt, dist < 10.0 ? "%.1f" : "%.0f", dist);
    }
    const S32 dw = (S32)G_STRING_u32GetWidth(pFont11(), dt);
    POINT ta{}, da{};
    if (labelsBeside) {
      ta = POINT{(S32)std::lround(mark.x - 18 * st) + 2, (S32)std::lround(mark.y - 18 * ct) - 8};
      da = POINT{(S32)std::lround(mark.x + 18 * st) - 2 - dw, (S32)std::lround(mark.y + 18 * ct) - 6};
    } else {
      ta = POINT{(S32)std::lround(mark.x + 18 * st), (S32)std::lround(mark.y + 18 * ct) - 7};
      da = POINT{(S32)std::lround(mark.x - 18 * st) - 2 - dw, (S32)std::lround(mark.y - 18 * ct) - 7};
    }
    G_STRING_vPut(p->pBitmap, text, &ta, pFont11(), tt);
    G_STRING_vPut(p->pBitmap, text, &da, pFont11(), dt);
  }
}

}  // namespace

void NAV_OVERLAY_vShowAPNewHeading(BOOLEAN bShow) { s_bDisplayAPNewHeadingLine.store(bShow != FALSE); }

U32 NAV_OVERLAY_u32BoatSector(F64 dHeading) { return (U32)std::floor(std::fmod(dHeading + 365.0, 360.0) * 0.1); }

U32 NAV_OVERLAY_u32BoatSizeGroup(S32 nChartScale) { return nChartScale > 21 ? 0u : (nChartScale >= 14 ? 1u : 2u); }

void T_NAV_vRenderHeadingLine(NAV_VIEW_INFO* p, U32 nAPHeading, POINT ptBoat, S32 nBowSpaceLength,
                              U32 u32KLColorIndex) {
  GR_CONTEXT* gc = &p->GrContext;
  const S32 a = nRoundDeg(dRelative(p, (F64)nAPHeading));
  const S64 L = nLineLength(p);
  vSetRaw(gc, COLOR_vGetKeelarColorDef(u32KLColorIndex));
  vTool(gc, BRUSH, 2);
  vSegment(gc, ptAlong(ptBoat, nBowSpaceLength, a), ptAlong(ptBoat, L * 30 / 12, a));
  vToolReset(gc);
}

void T_NAV_vRenderBoat(NAV_VIEW_INFO* p) {
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  const S32 L = nScreenBox(p, FALSE);
  if (L <= 0) return;
  GR_CONTEXT* gc = &p->GrContext;
  POINT rel = ptRelative(p, p->ptBoatMM);
  if (!bStrictInside(rel, L)) {
    if (p->bCursorActive) {
      POINT a{0, 0};
      U_NAV_vClipLineToBox(&a, &rel, -L, L);
      vToPixel(p, &a, FALSE);
      vToPixel(p, &rel, FALSE);
      vSetPalette(gc, 21);
      vSegment(gc, a, rel);
    }
    return;
  }
  POINT boat = rel;
  vToPixel(p, &boat, FALSE);
  if (p->bCursorActive) {
    vSetPalette(gc, 21);
    vSegment(gc, boat, p->CenterOffset);
  }
  F32 sog = 0.0f, compass = 0.0f;
  H_DATABASE_bFetchFloat(FCID("ISOG"), &sog);
  const U32 gpsc = u32Fetch(FCID("GPSC"), 0);
  BOOLEAN compassValid = FALSE;
  H_DATABASE_bFetchFloat(FCID("IHDC"), &compass, &compassValid);
  const BOOLEAN snhl = bFetchBool(FCID("SNHL"));
  const S32 H = (S32)G_ICON_u32GetHeight(&boat_icon_stationary);

  if (sog < 0.25f && gpsc != 5) {
    const S32 w = (S32)G_ICON_u32GetWidth(&boat_icon_stationary);
    G_ICON_vPut(p->pBitmap, &boat_icon_stationary, POINT{boat.x - w / 2 - 1, boat.y - H / 2});
  } else {
    const F64 h = dRelative(p, gpsc == 5 ? (F64)compass : (F64)p->fBoatHeading);
    const U32 sector = NAV_OVERLAY_u32BoatSector(h);
    const ICON* pIcon = g_NAV_BoatIcons[NAV_OVERLAY_u32BoatSizeGroup(p->nChartScale)][sector % 9];
    const S32 w = (S32)G_ICON_u32GetWidth(pIcon), ih = (S32)G_ICON_u32GetHeight(pIcon);
    static const S32 kTurn[4] = {G_ICON_ROTATE_0, G_ICON_ROTATE_90, G_ICON_ROTATE_180, G_ICON_ROTATE_270};
    POINT at = boat;
    switch (sector / 9) {
      case 0: at.x += 1 - w / 2, at.y += -(ih / 2); break;
      case 1: at.x += -(ih / 2), at.y += w / 2 - 1; break;
      case 2: at.x += w / 2 - 1, at.y += ih / 2; break;
      default: at.x += ih / 2 - 1, at.y += -(w / 2); break;
    }
    G_ICON_vPutRotated(p->pBitmap, pIcon, at, (U32)kTurn[(sector / 9) & 3]);

    const S32 a = nRoundDeg(h);
    const POINT bow = ptAlong(boat, H, a);
    const S64 Ln = nLineLength(p);
    if (sog >= 0.25f) {
      switch (u32Fetch(FCID("SCCP"), 1)) {
        case 2:
          vTool(gc, BRUSH, 2);
          vSetPalette(gc, 0);
          vSegment(gc, bow, ptAlong(boat, Ln * 30 / 12, a));
          vToolReset(gc);
          break;
        case 1: {
          const POINT T = ptAlong(boat, Ln / 4, a);
          const POINT tip = ptAlong(boat, Ln / 3, a);
          const POINT r = ptAlong(T, Ln / 48, a + 45), l = ptAlong(T, Ln / 48, a - 45);
          const POINT path[6] = {bow, T, r, tip, l, T};
          for (int pass = 0; pass < 2; ++pass) {
            if (pass == 0) vTool(gc, BRUSH, 2), vSetPalette(gc, 7);
            else vTool(gc, STD_PEN, 2), vSetPalette(gc, 0);
            vPenMove(gc, path[0].x, path[0].y);
            for (int k = 1; k < 6; ++k) vPenLine(gc, path[k].x, path[k].y);
          }
          vToolReset(gc);
          break;
        }
        case 3: vCogSog(p, boat, bow, h, sog); break;
        default: break;
      }
    }
    if (snhl && gpsc == 5) {
      const S32 c = nRoundDeg(dRelative(p, compass));
      const S64 d = (S64)std::lround(std::hypot(800.0 - boat.x, 600.0 - boat.y));
      const POINT end = ptAlong(bow, d, c);
      G_LINE_vDraw(p->pBitmap, (COLOR)0x9192, bow, end);
      G_LINE_vDraw(p->pBitmap, (COLOR)0x9192, POINT{bow.x, bow.y - 1}, POINT{end.x, end.y - 1});
    }
  }
  // Autopilot heading lines.
  const U32 sihl = u32Fetch(FCID("SIHL"), 0), ipah = u32Fetch(FCID("IPAH"), 0);
  const bool newHeading = s_bDisplayAPNewHeadingLine.load();
  if (ipah != 0 && (sihl != 0 || newHeading)) {
    F32 brg = 0.0f;
    H_DATABASE_bFetchFloat(FCID("IBRG"), &brg);
    const U32 hdg = (U32)(brg < 0.0f ? 0.0f : brg);
    if (newHeading) {
      T_NAV_vRenderHeadingLine(p, hdg, boat, H, 8);
      T_NAV_vRenderHeadingLine(p, u32Fetch(FCID("IPAO"), 0), boat, H, 20);
    } else {
      T_NAV_vRenderHeadingLine(p, hdg, boat, H, 20);
    }
  }
}

// ------------------------------------------------------------ north arrow
namespace {
POINT ptNupBox(const NAV_VIEW_INFO* p) {
  const LAYER_ID view = U_VIEW_eCurrentView();
  const S32 w = (S32)G_ICON_u32GetWidth(&NupBox);
  const bool side = view == RADAR_PLUS_CHART_VIEW_PRIORITY || view == CHART_PLUS_SATWX_VIEW_PRIORITY;
  const S32 x = side ? p->nWindowWidth - w - 10 : 790 - w;
  const S32 extra = view == CHART_PLUS_SATWX_VIEW_PRIORITY ? 26 : 0;
  const S32 clip = p->pBitmap->s32ClipBottom;
  const S32 y = clip != 0 ? clip + 25 + (extra ? 51 : 0) : (extra ? 152 : 126);
  return POINT{x, y};
}
}  // namespace

void T_NAV_vRenderNupArrow(NAV_VIEW_INFO* p) {
  const POINT box = ptNupBox(p);
  const S32 w = (S32)G_ICON_u32GetWidth(&NupBox), h = (S32)G_ICON_u32GetHeight(&NupBox);
  const S32 aw = (S32)G_ICON_u32GetWidth(&NupArrow), ah = (S32)G_ICON_u32GetHeight(&NupArrow);
  G_ICON_vPut(p->pBitmap, &NupBox, box);
  const S32 dh = h > ah ? h - ah : ah - h;
  // The arrow's centre: 4 pixels in from the box's right end, level with
  // the box's middle.
  const POINT at{box.x + w - aw / 2 - 4, box.y + h + dh / 2 - ah / 2 + 1};
  // Turned as the chart is, by the pane's cursor or the boat.
  const double angle = T_CHART_s32GetChartOrientationAngle(p->bCursorActive) * M_PI / 180.0;
  G_ICON_vPutRotatedAngle(p->pBitmap, &NupArrow, at, POINT{aw / 2, ah / 2}, angle);
}

void T_NAV_vRenderOrientationText(NAV_VIEW_INFO* p) {
  const LAYER_ID view = U_VIEW_eCurrentView();
  const S32 w = (S32)G_ICON_u32GetWidth(&NupBox), h = (S32)G_ICON_u32GetHeight(&NupBox);
  const S32 clip = p->pBitmap->s32ClipBottom;
  const bool wx = view == CHART_PLUS_SATWX_VIEW_PRIORITY;
  S32 base = clip == 0 ? 126 : clip + 25;
  S32 x = 796 - w;
  if (view == RADAR_PLUS_CHART_VIEW_PRIORITY || wx) {
    x = p->nWindowWidth - w - 4;
    base = clip != 0 ? clip + 25 + (wx ? 51 : 0) : (wx ? 152 : 126);
  }
  const char* text = nullptr;
  switch (u32Fetch(FCID("SCOR"), 0)) {
    case 0: text = "N-up"; break;
    case 1: {
      F32 c = 0.0f;
      BOOLEAN valid = FALSE;
      text = H_DATABASE_bFetchFloat(FCID("IHDC"), &c, &valid) && valid ? "H-up" : "COG";
      break;
    }
    case 2: text = "C-up"; break;
    default: return;
  }
  POINT at{x, base + h / 2 - 6};
  G_STRING_vPut(p->pBitmap, colEntry(u32Fetch(FCID("SPAL"), 0) == 2 ? 40 : 32), &at, pFont11(), text);
}

// ------------------------------------------------------------ scale bars
namespace {
#define SB(a, b, c, u, m) {a, b, c, u, m}
const SCALE_BAR_LENGTHS ScaleBarSM[18] = {
    SB("10", "20", "30", "ft", 3),       SB("20", "40", "60", "ft", 6),         SB("50", "100", "150", "ft", 15),
    SB("100", "200", "300", "ft", 30),   SB("200", "400", "600", "ft", 61),     SB("500", "1000", "1500", "ft", 152),
    SB("1000", "2000", "3000", "ft", 305), SB("0.25", "0.5", "0.75", "sm", 402), SB("0.5", "1", "1.5", "sm", 805),
    SB("1", "2", "3", "sm", 1609),       SB("2", "4", "6", "sm", 3219),         SB("5", "10", "15", "sm", 8047),
    SB("10", "20", "30", "sm", 16093),   SB("20", "40", "60", "sm", 32187),     SB("50", "100", "150", "sm", 80467),
    SB("100", "200", "300", "sm", 160934), SB("150", "300", "450", "sm", 241402), SB("250", "500", "750", "sm", 402336)};
const SCALE_BAR_LENGTHS ScaleBarNM_FT[18] = {
    SB("10", "20", "30", "ft", 3),       SB("20", "40", "60", "ft", 6),         SB("50", "100", "150", "ft", 15),
    SB("100", "200", "300", "ft", 30),   SB("200", "400", "600", "ft", 61),     SB("500", "1000", "1500", "ft", 152),
    SB("1000", "2000", "3000", "ft", 305), SB("0.25", "0.5", "0.75", "nm", 463), SB("0.5", "1", "1.5", "nm", 926),
    SB("1", "2", "3", "nm", 1852),       SB("2", "4", "6", "nm", 3704),         SB("5", "10", "15", "nm", 9260),
    SB("10", "20", "30", "nm", 18520),   SB("15", "30", "45", "nm", 27780),     SB("25", "50", "75", "nm", 46300),
    SB("50", "100", "150", "nm", 92600), SB("100", "200", "300", "nm", 185200), SB("250", "500", "750", "nm", 463000)};
const SCALE_BAR_LENGTHS ScaleBarNM_M[18] = {
    SB("5", "10", "15", "m", 5),         SB("10", "20", "30", "m", 10),         SB("15", "30", "45", "m", 15),
    SB("25", "50", "75", "m", 25),       SB("50", "100", "150", "m", 50),       SB("100", "200", "300", "m", 100),
    SB("250", "500", "750", "m", 250),   SB("0.25", "0.5", "0.75", "nm", 463),  SB("0.5", "1", "1.5", "nm", 926),
    SB("1", "2", "3", "nm", 1852),       SB("2", "4", "6", "nm", 3704),         SB("5", "10", "15", "nm", 9260),
    SB("10", "20", "30", "nm", 18520),   SB("15", "30", "45", "nm", 27780),     SB("25", "50", "75", "nm", 46300),
    SB("50", "100", "150", "nm", 92600), SB("100", "200", "300", "nm", 185200), SB("250", "500", "750", "nm", 463000)};
const SCALE_BAR_LENGTHS ScaleBarKM[18] = {
    SB("5", "10", "15", "m", 5),         SB("10", "20", "30", "m", 10),         SB("15", "30", "45", "m", 15),
    SB("25", "50", "75", "m", 25),       SB("50", "100", "150", "m", 50),       SB("100", "200", "300", "m", 100),
    SB("250", "500", "750", "m", 250),   SB("500", "1000", "1500", "m", 500),   SB("1", "2", "3", "km", 1000),
    SB("2", "4", "6", "km", 2000),       SB("5", "10", "15", "km", 5000),       SB("10", "20", "30", "km", 10000),
    SB("15", "30", "45", "km", 15000),   SB("25", "50", "75", "km", 25000),     SB("50", "100", "150", "km", 50000),
    SB("100", "200", "300", "km", 100000), SB("250", "500", "750", "km", 250000), SB("500", "1000", "1500", "km", 500000)};
#undef SB
}  // namespace

const SCALE_BAR_LENGTHS* NAVOVERLAY_pGetScaleBarLengths(S32 nChartScale) {
  // Callers pass 8 to 25; anything else is held to the nearer end.
  const S32 i = nChartScale < 8 ? 0 : (nChartScale > 25 ? 17 : nChartScale - 8);
  switch (H_DATABASE_CurrentUnits(D_DISTANCE)) {
    case U_NAUT_MILES_FT: return &ScaleBarNM_FT[i];
    case U_NAUT_MILES_M: return &ScaleBarNM_M[i];
    case U_KM: return &ScaleBarKM[i];
    default: return &ScaleBarSM[i];
  }
}
