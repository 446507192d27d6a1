// The items of the highway view in perspective: saved and current tracks
// (dots that shrink toward the horizon, or lines), AIS vessels standing on
// their positions with their MMSI above, recorded autopilot tracks with
// their pins, the own boat as a wire model of constant size, and the target
// rings and trolling grid of a waypoint.
#include <cmath>

#include <cstdio>

#include "data/icons.h"
#include "source/chart/t_chart_highway.h"
#include "source/chart/u_chart_generic.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/navcalc/nv_calc.h"
#include "source/chart3d/t_chart_3d_view.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_highway_priv.h"
#include "source/navstore/t_nav_twr.h"
#include "source/serial/ais_targets.h"

using namespace navov;
using namespace hwy;

namespace {

// The dots of the current and of saved tracks, from the bottom of the view
// to the horizon.
constexpr S32 TRACK_DOTS = 11;
// Saved by the track renderer's breadcrumb style for the current track; the index k comes from the
// dot's projected row against the pane's vertical centre offset, so one table entry covers one
// eleventh of that span.
const ICON* const s_pCurrentTrackpointIcons[TRACK_DOTS] = {&Wpt_Temp1, &Wpt_Temp2, &Wpt_Temp3, &Wpt_Temp4,
                                                           &Wpt_Temp5, &Wpt_Temp6, &Wpt_Temp7, &Wpt_Temp8,
                                                           &Wpt_Temp9, &Wpt_Temp10, &Wpt_Temp11};
// The same eleven steps for saved tracks, picked by the same row index as the current track's
// dots.
const ICON* const s_pSavedTrackpointIcons[TRACK_DOTS] = {&Wpt_Save1, &Wpt_Save2, &Wpt_Save3, &Wpt_Save4,
                                                         &Wpt_Save5, &Wpt_Save6, &Wpt_Save7, &Wpt_Save8,
                                                         &Wpt_Save9, &Wpt_Save10, &Wpt_Save11};

// The AIS vessels by family (as NAV_OVERLAY_u32AisFamily) and colouring
// (normal, not heard, dangerous).
const ICON* const s_pAisPerspectiveIcons[8][3] = {
    {&dredge_boat_birds_eye, &dredge_boat_birds_eye_grey, &dredge_boat_birds_eye_red},
    {&cargo_boat_birds_eye, &cargo_boat_birds_eye_grey, &cargo_boat_birds_eye_red},
    {&passenger_boat_birds_eye, &passenger_boat_birds_eye_grey, &passenger_boat_birds_eye_red},
    {&tug_boat_birds_eye, &tug_boat_birds_eye_grey, &tug_boat_birds_eye_red},
    {&law_boat_birds_eye, &law_boat_birds_eye_grey, &law_boat_birds_eye_red},
    {&tow_boat_birds_eye, &tow_boat_birds_eye_grey, &tow_boat_birds_eye_red},
    {&sail_boat_birds_eye, &sail_boat_birds_eye_grey, &sail_boat_birds_eye_red},
    {&unknown_boat_birds_eye, &unknown_boat_birds_eye_grey, &unknown_boat_birds_eye_red},
};

// Palette entries for the target rings and trolling grid, the flat boat and the premium boat; the
// custom colour number is handed to T_CHART_vSetPremiumHighwayViewCustomColor before the premium
// boat is drawn.
constexpr S32 PALETTE_RINGS = 23, PALETTE_BOAT = 22, PALETTE_BOAT_3D = 31;
constexpr U32 CUSTOM_COLOUR_BOAT = 3;

// An icon standing on a projected point.
void vStand(BITMAP* bm, const ICON* icon, POINT P) {
  // The icon is centred on P.x: for a width of 15 the left edge goes 7 pixels left of P, so column
  // 7 lies over the point.
  const S32 w = (S32)G_ICON_u32GetWidth(icon);
  G_ICON_vPut(bm, icon, POINT{P.x - ((w - 1) >> 1), P.y});
}

// The track colour that stays visible on the palette.
U32 u32TrackColour(U32 c) {
  // Three colour indices are swapped on particular SPAL palettes (for example 15 becomes 0 on
  // palette 1, and 12 or 0 become 15 on palettes 2 and 3); every other colour is returned
  // unchanged.
  const U32 pal = u32Fetch(FCID("SPAL"), 0);
  if (c == 15 && pal == 1) return 0;
  if (c == 12 && pal == 2) return 15;
  if (c == 0 && pal == 3) return 15;
  return c;
}

// ------------------------------------------------------------ the boat model
struct Vertex {
  // x and y are model units on deck with +y toward the bow, z the height; pen 0 starts a new
  // stroke, 1 joins the vertex to the one before, passed to Pen::vAdd the same way the track loop
  // passes whether a point continues its line.
  S32 x, y, z, pen;
};
// Each section begins with a pen-0 vertex so that it is not joined to the previous section;
// coordinates are multiplied by 8 when drawn.
constexpr Vertex kBoat[] = {
    // Deck outline.
    {0, 48, 4, 0}, {8, 40, 4, 1}, {12, 32, 4, 1}, {14, 24, 4, 1}, {16, 8, 4, 1}, {14, -48, 4, 1}, {14, -46, 0, 1},
    {14, -48, 4, 0}, {8, -48, 4, 1}, {4, -44, 4, 1}, {-4, -44, 4, 1}, {-8, -48, 4, 1}, {-14, -48, 4, 1},
    {-14, -46, 0, 1},
    {-14, -48, 4, 0}, {-16, 8, 4, 1}, {-14, 24, 4, 1}, {-12, 32, 4, 1}, {-8, 40, 4, 1}, {0, 48, 4, 1},
    {0, 44, 0, 1}, {8, 38, 0, 1}, {12, 30, 0, 1}, {14, 24, 0, 1}, {16, 8, 0, 1}, {14, -46, 0, 1}, {8, -46, 0, 1},
    {4, -44, 0, 1}, {-4, -44, 0, 1}, {-8, -46, 0, 1}, {-14, -46, 0, 1}, {-16, 8, 0, 1}, {-14, 24, 0, 1},
    {-12, 30, 0, 1}, {-8, 38, 0, 1}, {0, 44, 0, 1},
    // Windscreen.
    {14, 6, 4, 0}, {12, -36, 4, 1}, {-12, -36, 4, 1}, {-14, 6, 4, 1}, {-13, 9, 4, 1}, {-12, 11, 4, 1},
    {-11, 12, 4, 1}, {-10, 13, 4, 1}, {-6, 14, 4, 1}, {6, 14, 4, 1}, {10, 13, 4, 1}, {11, 12, 4, 1},
    {12, 11, 4, 1}, {13, 9, 4, 1}, {14, 6, 4, 1}, {12, 7, 7, 1}, {8, 8, 8, 1}, {-8, 8, 8, 1}, {-12, 7, 7, 1},
    {-14, 6, 4, 1},
    // Motor.
    {-2, -49, 0, 0}, {-2, -50, 6, 1}, {2, -50, 6, 1}, {3, -46, 6, 1}, {-3, -46, 6, 1}, {-2, -50, 6, 1},
    {2, -50, 6, 0}, {2, -49, 0, 1}, {-2, -49, 0, 1}, {-3, -46, 0, 1}, {3, -46, 0, 1}, {2, -49, 0, 1},
    {3, -46, 6, 0}, {3, -46, 0, 1},
    {-3, -46, 6, 0}, {-3, -46, 0, 1},
    // A dot at the reference point.
    {0, 0, 0, 0}, {0, 0, 0, 1},
};
// Adding or removing vertices means updating this count too.
static_assert(sizeof kBoat / sizeof kBoat[0] == 74, "the boat model has 74 vertices");

// A point of a ring of radius r around c (64-bit products; past 15 bits
// the radius is cut to 15 significant bits first).
POINT ptRing(POINT c, S64 r, S32 deg) {
  // The sine and cosine carry 16 fraction bits, so for radii below 0x8000 the product is shifted
  // right by 16.
  const S64 s = U_NAV_nIntSin(deg), k = U_NAV_nIntCos(deg);
  if (r < 0x8000) return ptSat((S64)c.x + ((r * s) >> 16), (S64)c.y + ((r * k) >> 16));
  // For larger radii l is the radius's bit position and rr keeps its top 15 bits; the total shift
  // stays 16 bits: r = 0x100000 gives l = 20, rr = r >> 6 = 0x4000, then rr * s >> 10 equals r * s
  // >> 16.
  const S32 l = s32Log2((U64)r);
  const S64 rr = r >> (l - 14);
  return ptSat((S64)c.x + ((rr * s) >> (30 - l)), (S64)c.y + ((rr * k) >> (30 - l)));
}

// A waypoint the rings or the grid stand on.
const WAYPOINT* pKeyWaypoint(const char (&k)[5]) {
  // The key holds a waypoint id; a missing key, 0xFFFF or anything above it gives no waypoint, and
  // so does a waypoint whose status is 0.
  U32 id = 0xFFFF;
  if (!H_DATABASE_bFetchU32(FCID(k), &id) || id == 0xFFFF || id > 0xFFFF) return nullptr;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint((U16)id);
  return w != nullptr && w->u8Status() != 0 ? w : nullptr;
}

}  // namespace

// ------------------------------------------------------------ tracks
void T_NAV_vRenderPerspectiveTrack(const TRACK* pTrack, NAV_VIEW_INFO* p, BOOLEAN bCurrentTrack, U32 u32Style,
                                   U32 u32Color) {
  // The current track is hidden only when SCTV is present and FALSE; a missing key leaves it
  // visible. Nothing is drawn in POS mode.
  if (pTrack == nullptr || p == nullptr || p->pBitmap == nullptr) return;
  if (bCurrentTrack) {
    BOOLEAN bVisible = TRUE;
    if (H_DATABASE_bFetchBoolean(FCID("SCTV"), &bVisible) && !bVisible) return;
  }
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  const U32 c = u32TrackColour(u32Color);
  const Geo g = geoOf(p);
  GR_CONTEXT* gc = &p->GrContext;
  U16 it = 0, depth = 0;
  POINT mm{};
  if (u32Style == TRACK_STYLE_BREADCRUMBS) {
    // Breadcrumbs: each visible point is projected, and one within 3 pixels of the last kept point
    // on both axes is skipped; last starts far off screen so the first visible point always
    // counts.
    const ICON* const* icons = bCurrentTrack ? s_pCurrentTrackpointIcons : s_pSavedTrackpointIcons;
    const S32 cy = p->CenterOffset.y;
    POINT last{-1000, -1000};
    for (TRACKPOINT_TYPE t; (t = U_NAV_eScanTrack(pTrack, &it, &mm, &depth)) != TRACKPOINT_INVALID;) {
      const POINT rel = ptRelative(p, mm);
      if (!bVisible(g, rel)) continue;
      const POINT P = ptProject(g, rel);
      const S32 dx = P.x - last.x, dy = P.y - last.y;
      if (dx >= -3 && dx <= 3 && dy >= -3 && dy <= 3) continue;
      // Only normal points get a dot, but other kinds still become the reference for the 3-pixel
      // spacing test.
      if (t == TRACKPOINT_NORMAL) {
        // Worked example: with cy = 240, a point at P.y = 120 gives k = 120 * 11 / 240 = 5; rows
        // at or past cy clamp to 10, and rows below 0 clamp to 0.
        S32 k = cy != 0 ? (S32)((S64)P.y * TRACK_DOTS / cy) : 0;
        if (k < 0) k = 0;
        if (k > TRACK_DOTS - 1) k = TRACK_DOTS - 1;
        G_ICON_vPut(p->pBitmap, icons[k], POINT{P.x - 1, P.y - 1});
      }
      last = P;
    }
    return;
  }
  // A line needs at least two points on a saved track, one on the current track.
  const U32 n = pTrack->sHeader.u16Count;
  if (n < (bCurrentTrack ? 1u : 2u)) return;
  vTool(gc, STD_PEN, 1);
  vSetPalette(gc, (S32)c);
  // The dashed pattern is restarted at its first entry so each track begins its dashes the same
  // way; vToolReset turns it off again at the end.
  if (u32Style == TRACK_STYLE_SHORT_DASHED_LINE) {
    gr_SetPatternType(gc, PATTERN_DASHED);
    gr_SetPatternIndex(gc, 0);
    gr_ResetPattern(gc);
    gr_SetPatternStatus(gc, 1);
  }
  if (u32Style == TRACK_STYLE_WIDE_LINE || u32Style == TRACK_STYLE_COLOR_BY_DEPTH) vTool(gc, BRUSH, 2);
  const bool bDepth = u32Style == TRACK_STYLE_COLOR_BY_DEPTH;
  // Depth colouring reads the SNTN range and the palette once, before the scan, not per point.
  const U32 range = bDepth ? u32Fetch(FCID("SNTN"), 0) : 0, pal = bDepth ? u32Fetch(FCID("SPAL"), 0) : 0;
  Pen pen{p, g};
  TRACKPOINT_TYPE prevType = TRACKPOINT_INVALID;
  // A segment is joined only when both this point and the one before are normal, so any other
  // point kind breaks the line.
  for (TRACKPOINT_TYPE t; (t = U_NAV_eScanTrack(pTrack, &it, &mm, &depth)) != TRACKPOINT_INVALID;) {
    // The depth colour goes into this context only: the chart views draw
    // their own tracks at the same time.
    if (bDepth) vSetRaw(gc, NAV_OVERLAY_colDepthColour(depth, range, pal));
    pen.vAdd(ptRelative(p, mm), t == TRACKPOINT_NORMAL && prevType == TRACKPOINT_NORMAL);
    prevType = t;
  }
  vToolReset(gc);
}

// ------------------------------------------------------------ AIS
void T_NAV_vRenderPerspectiveAis(ais_DeviceInfo* t, NAV_VIEW_INFO* p) {
  if (t == nullptr || p == nullptr || p->pBitmap == nullptr) return;
  const aisTargetINFO& info = t->aisInfo;
  const POSITION pos{info.Latitude, info.Longitude};
  POINT mm{};
  // The vessel is drawn only when the conversion returns exactly 0x80000000; any other result
  // leaves the target out.
  if (nv_DegrToMeter(&pos, &mm) != 0x80000000u) return;
  const POINT rel = ptRelative(p, mm);
  const Geo g = geoOf(p);
  if (!bVisible(g, rel)) return;
  // Row by the family of the ship type, column by colouring (normal, not heard, dangerous).
  const ICON* icon = s_pAisPerspectiveIcons[NAV_OVERLAY_u32AisFamily(info.ShipType)][NAV_OVERLAY_u32AisColouring(t)];
  const POINT P = ptProject(g, rel);
  vStand(p->pBitmap, icon, P);
  // The MMSI always stands above the vessel here, whatever the chart's
  // label setting and zoom level.
  char text[16];
  std::snprintf(text, sizeof text, "%ld", (long)info.MMSI);
  const S32 tw = (S32)G_STRING_u32GetWidth(pFont11(), text);
  // The text is centred on the vessel's column and placed one pixel beyond the icon's height from
  // its standing point, so it sits above the icon.
  POINT at{P.x + 1 - tw / 2, P.y + (S32)G_ICON_u32GetHeight(icon) + 1};
  G_STRING_vPut(p->pBitmap, colEntry(101), &at, pFont11(), text);
}

// ------------------------------------------------------------ recorded autopilot tracks
void T_NAV_vRenderPerspectiveSternixIcon(NAV_VIEW_INFO* p, S32 x, S32 y, const ICON* pIcon) {
  if (p == nullptr || pIcon == nullptr) return;
  // x and y are Mercator coordinates, made relative to the pane centre like every other item here.
  const POINT rel = ptRelative(p, POINT{x, y});
  const Geo g = geoOf(p);
  if (!bVisible(g, rel)) return;
  vStand(p->pBitmap, pIcon, ptProject(g, rel));
}

void T_NAV_vRenderPerspectiveSternix(const STERNIX* s, NAV_VIEW_INFO* p, S32 first, S32 last, U32 u32Color,
                                     U32 u32Style, BOOLEAN bStartMark, BOOLEAN bEndMark) {
  // An empty record or one with no date is not drawn; the point count is capped at the record's
  // capacity, and first and last are clamped into that range.
  if (s == nullptr || p == nullptr || p->pBitmap == nullptr) return;
  if (s->tHeader.nCount == 0 || s->tHeader.u32DateTime == 0) return;
  const S32 n = (S32)(s->tHeader.nCount < NAV_STERNIX_POINTS ? s->tHeader.nCount : NAV_STERNIX_POINTS);
  GR_CONTEXT* gc = &p->GrContext;
  vToolReset(gc);
  vSetRaw(gc, COLOR_vGetKeelarColorDef(u32Color));
  if (u32Style == 1) vTool(gc, BRUSH, 2);
  if (first < 0) first = 0;
  if (last > n - 1) last = n - 1;
  Pen pen{p, geoOf(p)};
  for (S32 i = first; i <= last; ++i) pen.vAdd(ptRelative(p, s->aTrackPoints[i]));
  const bool bBlack = u32Fetch(FCID("SPAL"), 0) == 1;
  // The pins mark the record's first and last stored points whatever range first..last was drawn;
  // SPAL 1 selects the plain pins, any other palette the white ones.
  if (bStartMark)
    T_NAV_vRenderPerspectiveSternixIcon(p, s->aTrackPoints[0].x, s->aTrackPoints[0].y,
                                        bBlack ? &Wpt_pin_start_icon : &Wpt_pin_start_wht_icon);
  if (bEndMark)
    T_NAV_vRenderPerspectiveSternixIcon(p, s->aTrackPoints[n - 1].x, s->aTrackPoints[n - 1].y,
                                        bBlack ? &Wpt_pin_end_icon : &Wpt_pin_end_wht_icon);
  vToolReset(gc);
}

// ------------------------------------------------------------ the boat
POINT NAV_HIGHWAY_ptToZoom18(POINT d, S32 z) {
  // Signed offsets: divided or multiplied, never shifted.
  if (z > 18) {
    // Each zoom step above 18 halves the offset: z = 20 turns (1000, -6) into (250, -1), where a
    // shift would give -2. More than 40 steps collapses the offset to the origin.
    const S64 k = z - 18 > 40 ? 0 : (S64)1 << (z - 18);
    return k == 0 ? POINT{0, 0} : POINT{(S32)(d.x / k), (S32)(d.y / k)};
  }
  if (z < 18) {
    // Below 18 each step doubles the offset, at most 32 steps, saturating instead of wrapping.
    const S64 k = (S64)1 << (18 - z > 32 ? 32 : 18 - z);
    return ptSat((S64)d.x * k, (S64)d.y * k);
  }
  return d;
}

void T_NAV_vRenderPerspectiveBoat(NAV_VIEW_INFO* p) {
  // The boat is skipped when the pane or its bitmap is missing and in POS mode.
  if (p == nullptr || p->pBitmap == nullptr || U_CHART_GENERIC_bIsPOSMode()) return;
  POINT d = ptRelative(p, p->ptBoatMM);
  if (p->bPremiumRender) {
    if (!T_CHART_3D_bIn3DView(&d, 0, p)) return;
  } else {
    // Flat view: drawn only with a positive eye offset and the boat within four eye offsets of the
    // pane centre.
    if (p->nEyeOffsetMM <= 0 || !U_NAV_bDistanceLessThanOrEqual(d, s32Sat(4 * (S64)p->nEyeOffsetMM))) return;
  }
  // The model is always drawn with zoom 18's eye offset and scale, after moving the boat offset
  // into zoom-18 units, so it keeps one size at every zoom.
  const S32 E18 = T_CHART_nCalculateHighwayEyeOffsetMM(18), S18 = T_CHART_nCalculateHighwayPixelsPerMMM(18);
  d = NAV_HIGHWAY_ptToZoom18(d, p->nChartScale);
  // The heading is rounded to whole degrees; a NaN or infinite heading draws the boat pointing at
  // 0.
  const S32 b = std::isfinite(p->fBoatHeading) ? (S32)std::lround(std::fmod(p->fBoatHeading, 360.0f)) : 0;
  // Sine and cosine are pre-multiplied by the model scale 8. At heading 0 the bow vertex (0, 48)
  // lands (0 + 8*48*65536 + 0x8000) >> 16 = 384 units ahead; at heading 90 the same vertex goes
  // 384 units along +x.
  const S64 s8 = 8 * (S64)U_NAV_nIntSin(b), c8 = 8 * (S64)U_NAV_nIntCos(b);
  GR_CONTEXT* gc = &p->GrContext;
  Geo g{p, E18, S18, p->bPremiumRender != FALSE};
  bool pushed = false;
  if (g.premium) {
    // The premium model needs a 3D view set to zoom 18's eye offset; if none can be pushed it is
    // drawn through the pane itself, and only a pushed view is popped.
    NAV_VIEW_INFO* q = T_CHART_3D_pPush3DView();
    if (q != nullptr) {
      q->nEyeOffsetMM = E18;
      T_CHART_3D_vUpdate3DView(q);
      g.v = q;
      pushed = true;
    }
    T_CHART_vSetPremiumHighwayViewCustomColor(CUSTOM_COLOUR_BOAT);
    vTool(gc, BRUSH, 1);
    vSetPalette(gc, PALETTE_BOAT_3D);
  } else {
    vTool(gc, BRUSH, 2);
    vSetPalette(gc, PALETTE_BOAT);
  }
  Pen pen{p, g};
  for (const Vertex& v : kBoat) {
    // Adding 0x8000 before the 16-bit shift rounds to nearest rather than toward minus infinity.
    const POINT at{s32Sat((S64)d.x + ((c8 * v.x + s8 * v.y + 0x8000) >> 16)),
                   s32Sat((S64)d.y + ((c8 * v.y - s8 * v.x + 0x8000) >> 16))};
    pen.vAdd(at, v.pen != 0, 8 * v.z);
  }
  if (pushed) T_CHART_3D_pPop3DView();
  vTool(gc, STD_PEN, 1);
}

// ------------------------------------------------------------ target rings and grid
void T_NAV_vRenderPerspectiveWaypointTarget(NAV_VIEW_INFO* p) {
  if (p == nullptr || p->pBitmap == nullptr) return;
  // ITWP names the waypoint the rings surround.
  const WAYPOINT* w = pKeyWaypoint("ITWP");
  if (w == nullptr) return;
  const SCALE_BAR_LENGTHS* e = NAVOVERLAY_pGetScaleBarLengths(p->nChartScale - 2);
  // Ring spacing: the scale bar length two zoom levels below the pane's, in metres, times the
  // centre latitude's scaling in millimetres per km, divided by 1024; the premium view halves it,
  // and a zero spacing draws nothing.
  U32 u = (U32)(((U64)U_NAV_u16ScalingMMPerKm(p->ptCenterMM.y) * e->nMeters) >> 10);
  if (p->bPremiumRender) u /= 2;
  if (u == 0) return;
  // At fine scales the geometry is worked with s extra bits: nPixelsPerMMM = 0x40000 gives 18 - 15
  // = 3; below 0x10000 s is 0.
  const S32 s = p->nPixelsPerMMM >= 0x10000 ? s32Log2((U64)p->nPixelsPerMMM) - 15 : 0;
  Fine f(p, s);
  const POINT c = f.ptUp(ptRelative(p, w->pt));
  GR_CONTEXT* gc = &p->GrContext;
  vSetPalette(gc, PALETTE_RINGS);
  vTool(gc, BRUSH, 2);
  // Three rings at one, two and three spacings.
  for (S64 ring = 1; ring <= 3; ++ring) {
    const S64 r = f.s64Up((S64)u * ring);
    // Angles are normalised into 0..359 so that the look-back to a - 4 works at a = 0 (giving
    // 356).
    auto at = [&](S32 deg) { return ptRing(c, r, ((deg % 360) + 360) % 360); };
    bool bPrev = false;
    // Points every 5 degrees; both 0 and 360 are visited, so a fully visible ring closes.
    for (S32 a = 0; a <= 360; a += 5) {
      const POINT pt = at(a);
      const bool bVis = bVisible(f.g, pt);
      // Entering the view: the single degrees before a are tried so the arc starts as close to the
      // edge as they allow; if none is visible the stroke starts at a itself.
      if (bVis && !bPrev) {
        // Entering the view: the arc starts at the first visible degree
        // of the four before.
        bool bStarted = false;
        for (S32 k = a - 4; k < a && !bStarted; ++k) {
          const POINT q = at(k);
          if (!bVisible(f.g, q)) continue;
          const POINT Q = ptProject(f.g, q);
          vPenMove(gc, Q.x, Q.y);
          bStarted = true;
        }
        const POINT P = ptProject(f.g, pt);
        if (bStarted) vPenLine(gc, P.x, P.y);
        else vPenMove(gc, P.x, P.y);
      } else if (bVis) {
        const POINT P = ptProject(f.g, pt);
        vPenLine(gc, P.x, P.y);
      } else if (bPrev) {
        // Leaving it: the visible degrees after the last point extend it.
        for (S32 k = a - 4; k < a; ++k) {
          const POINT q = at(k);
          if (!bVisible(f.g, q)) break;
          const POINT Q = ptProject(f.g, q);
          vPenLine(gc, Q.x, Q.y);
        }
      }
      bPrev = bVis;
    }
  }
  vTool(gc, STD_PEN, 1);
}

void T_NAV_vRenderPerspectiveWaypointGrid(NAV_VIEW_INFO* p) {
  if (p == nullptr || p->pBitmap == nullptr) return;
  // IGWP names the waypoint the grid is centred on.
  const WAYPOINT* w = pKeyWaypoint("IGWP");
  if (w == nullptr) return;
  F32 angle = 0.0f;
  // Without a stored SNGA angle no grid is drawn.
  if (!H_DATABASE_bFetchFloat(FCID("SNGA"), &angle)) return;
  const SCALE_BAR_LENGTHS* e = NAVOVERLAY_pGetScaleBarLengths(p->nChartScale);
  // Grid spacing uses the pane's own zoom level, unlike the rings, and is not halved in the
  // premium view.
  const S64 u = (S64)(((U64)U_NAV_u16ScalingMMPerKm(p->ptCenterMM.y) * e->nMeters) >> 10);
  GP_ROTCONTEXT rot{};
  gr_ResetRotationContext(&rot);
  gr_SetRotationAngle(&rot, angle);
  const POINT c = ptRelative(p, w->pt);
  const Geo g = geoOf(p);
  GR_CONTEXT* gc = &p->GrContext;
  vSetPalette(gc, PALETTE_RINGS);
  vTool(gc, BRUSH, 2);
  // Grid points are rotated by the SNGA angle around the waypoint, then moved onto it.
  auto place = [&](S64 x, S64 y) {
    const POINT a = ptSat(x, y);
    POINT r{};
    U_NAV_vRotatePoint(&rot, &a, &r);
    return ptSat((S64)r.x + c.x, (S64)r.y + c.y);
  };
  auto line = [&](POINT a, POINT b) {
    // Each line is clipped to the visible region first; a line wholly outside is skipped.
    if (!bClip(g, &a, &b)) return;
    const POINT qa = ptProject(g, a), qb = ptProject(g, b);
    vPenMove(gc, qa.x, qa.y);
    vPenLine(gc, qb.x, qb.y);
  };
  // Seven lines each way at -3..3 spacings, each six spacings long, forming a 6 by 6 grid of cells
  // centred on the waypoint.
  for (S64 k = 3; k >= -3; --k) {
    line(place(-3 * u, k * u), place(3 * u, k * u));
    line(place(k * u, -3 * u), place(k * u, 3 * u));
  }
}
