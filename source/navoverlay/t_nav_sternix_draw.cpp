// Recorded autopilot tracks on the chart: each visible track with its start
// and end marks and name, the track under the cursor, the preview of a track
// being moved or copied with its offset arrow, and the track the autopilot
// follows: a regular one joined from a waypoint, a traced contour, or one
// being recorded. Drawn only on a unit that has met an autopilot (SIUF),
// with the navigation-data mutex 9 held.
#include <cmath>
#include <mutex>
#include <vector>

#include "data/icons.h"
#include "source/chart/u_chart_generic.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_keelar.h"
#include "source/nav/t_nav_sternix_cursor.h"
#include "source/nav/t_nav_text.h"
#include "source/navedit/t_nav_edit.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_overlay_priv.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"

using namespace navov;

namespace {

// The autopilot colour of the way onto a followed track.
constexpr U32 KEELAR_COURSE_COLOUR = 19;

// ------------------------------------------------------------ offset arrows
// 73 arrows of 264 x 264, entry k pointing (k - 36) x 5 degrees clockwise
// from up, made at first use (4-bit pixels of the icon palette, 15
// transparent) and kept.
constexpr S32 ARROW_SIZE = 264;
constexpr U8 ARROW_CLEAR = 0xF, ARROW_OUTLINE = 0x0 /* black */, ARROW_FILL = 0x6 /* orange */;

struct Arrow {
  std::vector<U8> bits;
  U8 key = ARROW_CLEAR;
  ICON icon{};
};
std::mutex s_arrowLock;
Arrow s_aArrows[NAV_OFFSET_ARROWS];

bool bInPolygon(const double (*poly)[2], int n, double x, double y) {
  bool in = false;
  // The usual ray-crossing test: each edge that straddles row y and crosses it right of x flips
  // the result, and j trails i by one vertex so the last edge closes the shape.
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const double xi = poly[i][0], yi = poly[i][1], xj = poly[j][0], yj = poly[j][1];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

void vMakeArrow(Arrow* a, S32 degrees) {
  // A shaft from near the centre and a head at the far end, pointing up,
  // turned clockwise on the screen (rows run downward here).
  static const double kShape[7][2] = {{-9, 20}, {9, 20}, {9, -70}, {30, -70}, {0, -125}, {-30, -70}, {-9, -70}};
  // The turn uses x' = x cos t - y sin t and y' = x sin t + y cos t. With rows running down, 90
  // degrees takes the tip at (0, -125) to (125, 0), to the right of centre.
  const double t = degrees * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
  double poly[7][2];
  for (int i = 0; i < 7; ++i) {
    poly[i][0] = ARROW_SIZE / 2.0 + kShape[i][0] * c - kShape[i][1] * s;
    poly[i][1] = ARROW_SIZE / 2.0 + kShape[i][0] * s + kShape[i][1] * c;
  }
  // The tip reaches 132 + 125 = 257 of 264 pixels, so every angle fits the bitmap without
  // clipping.
  std::vector<U8> px((size_t)ARROW_SIZE * ARROW_SIZE, ARROW_CLEAR);
  // Each pixel is tested at its centre, the +0.5, against the turned outline with the even-odd
  // rule of bInPolygon.
  auto in = [&](int x, int y) { return bInPolygon(poly, 7, x + 0.5, y + 0.5); };
  for (int y = 0; y < ARROW_SIZE; ++y)
    for (int x = 0; x < ARROW_SIZE; ++x) {
      if (!in(x, y)) continue;
      // An inside pixel on the bitmap border or next to an outside pixel in any of the four
      // directions becomes outline, giving a one-pixel black border.
      const bool edge = x == 0 || y == 0 || x == ARROW_SIZE - 1 || y == ARROW_SIZE - 1 || !in(x - 1, y) ||
                        !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
      px[(size_t)y * ARROW_SIZE + x] = edge ? ARROW_OUTLINE : ARROW_FILL;
    }
  a->bits.assign(px.size() / 2, 0);
  // Packs two 4-bit pixels into each byte, the even-indexed pixel in the high nibble: 69696 pixels
  // become 34848 bytes.
  for (size_t i = 0; i < px.size(); i += 2) a->bits[i / 2] = (U8)(px[i] << 4 | px[i + 1]);
  // The icon points into bits and key, so the Arrow must stay where it is for as long as the icon
  // is used; the static array keeps it in place.
  a->icon = ICON{a->bits.data(), &a->key, ARROW_SIZE, ARROW_SIZE, ICON_TRANSPARENT_COLOR};
}

// ------------------------------------------------------------ helpers
bool bMeetsBox(const NAV_VIEW_INFO* p, const STERNIX_HEADER& h, BOOLEAN bRadar) {
  // nBitmapBox gives the half-size, around the pane centre, of the area a track may touch; zero or
  // less means there is no pane to draw on, so the track counts as not shown.
  const S32 L = nBitmapBox(p, bRadar);
  if (L <= 0) return false;
  // Both corners are made relative to the pane centre, so the test below is an overlap test
  // against the square from -L to L on each axis. For example, with L = 500, a box from x 600 to
  // 900 lies wholly east and fails.
  const POINT ll = ptRelative(p, h.ptLowerLeft), ur = ptRelative(p, h.ptUpperRight);
  // A box that the wrap split at the date line counts as meeting the pane.
  if (ur.x < ll.x) return true;
  return !(ur.x < -L || ll.x > L || ur.y < -L || ll.y > L);
}

// Clamps the stored point count to the array size, so the indexes n - 1 used by every caller stay
// inside aTrackPoints. A null track counts as empty, which lets callers test one value for both
// cases.
U32 u32Count(const STERNIX* s) {
  if (s == nullptr) return 0;
  return s->tHeader.nCount < NAV_STERNIX_POINTS ? s->tHeader.nCount : NAV_STERNIX_POINTS;
}

// A segment between two Mercator points, clipped to the screen box.
void vSegmentMM(NAV_VIEW_INFO* p, POINT a, POINT b, BOOLEAN bRadar) {
  const POINT pts[2] = {ptRelative(p, a), ptRelative(p, b)};
  T_NAV_vRenderPolyLineMM(pts, 2, p, bRadar);
}

// The points first ... last of a track as one polyline.
void vPart(NAV_VIEW_INFO* p, const STERNIX* s, U32 first, U32 last, BOOLEAN bRadar) {
  // Static to keep a full track's points off the stack; it is reused by each call, so its contents
  // only last until the next vPart.
  static POINT s_aRel[NAV_STERNIX_POINTS];
  U32 n = 0;
  // Both bounds are checked, so a last index past the array ends the copy early instead of reading
  // beyond it.
  for (U32 i = first; i <= last && i < NAV_STERNIX_POINTS; ++i) s_aRel[n++] = ptRelative(p, s->aTrackPoints[i]);
  T_NAV_vRenderPolyLineMM(s_aRel, (S32)n, p, bRadar);
}

void vMarker(NAV_VIEW_INFO* p, const ICON* icon, POINT mm, BOOLEAN bRadar) {
  T_NAV_vRenderSternixIcon(p, icon, &mm, bRadar);
}

// Entry 35 on a radar pane, 101 on a chart pane; the same entries as a waypoint name.
U32 u32NameColour(BOOLEAN bRadar) { return bRadar ? 35 : 101; }

// Whether a marker on the point is drawn (strictly inside the screen box).
bool bOnPane(const NAV_VIEW_INFO* p, POINT mm, BOOLEAN bRadar) {
  // Uses the screen box, which is stricter than the bitmap box of bMeetsBox, so a line may show
  // while its end marker is left out.
  const S32 L = nScreenBox(p, bRadar);
  return L > 0 && bStrictInside(ptRelative(p, mm), L);
}

}  // namespace

// ------------------------------------------------------------ one track
void T_NAV_vRenderSternixIcon(NAV_VIEW_INFO* p, const ICON* icon, POINT* pPoint, BOOLEAN bRadar) {
  if (p == nullptr || icon == nullptr || pPoint == nullptr) return;
  const S32 L = nScreenBox(p, bRadar);
  POINT q = ptRelative(p, *pPoint);
  // A point on or outside the box edge is not drawn, and *pPoint is then left in chart
  // coordinates.
  if (L <= 0 || !bStrictInside(q, L)) return;
  vToPixel(p, &q, bRadar);
  *pPoint = q;
  const S32 w = (S32)G_ICON_u32GetWidth(icon), h = (S32)G_ICON_u32GetHeight(icon);
  // The icon is centred on the point, one pixel right of the exact centre for even widths.
  G_ICON_vPut(p->pBitmap, icon, POINT{q.x - w / 2 + 1, q.y - h / 2});
}

void T_NAV_vRenderSternix(STERNIX* s, NAV_VIEW_INFO* p, BOOLEAN bRadar, BOOLEAN bShowStart, BOOLEAN bShowEnd,
                          BOOLEAN bUseMoveCopyStyle) {
  const U32 n = u32Count(s);
  if (n == 0 || p == nullptr || p->pBitmap == nullptr) return;
  // The displayed flag is cleared for a track off the pane and set otherwise, even in POS mode,
  // which returns before anything is drawn.
  if (!bMeetsBox(p, s->tHeader, bRadar)) {
    s->tHeader.u32DisplayedOnChart = 0;
    return;
  }
  s->tHeader.u32DisplayedOnChart = 1;
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  GR_CONTEXT* gc = &p->GrContext;
  // Resets the tool first, so pen and pattern left by an earlier item in the pass do not leak into
  // this track.
  vToolReset(gc);
  vSetRaw(gc, COLOR_vGetKeelarColorDef(s->tHeader.u32Color));
  const STERNIX* preview = T_NAV_pMoveCopySternix();
  // A stored track is dashed only while a move or copy preview exists and the caller marked it as
  // the one being moved; otherwise style 1 is drawn with a 2-wide brush.
  if (bUseMoveCopyStyle && u32Count(preview) != 0) {
    gr_SetPatternType(gc, PATTERN_DASHED);
    gr_SetPatternIndex(gc, 0);
    gr_SetPatternStatus(gc, 1);
  } else if (s->tHeader.u32Style == 1) {
    vTool(gc, BRUSH, 2);
  }
  vPart(p, s, 0, n - 1, bRadar);
  // Reset right after the line, so the dashed or wide tool does not reach the icons and name.
  vToolReset(gc);
  if (bShowStart) {
    POINT at = s->aTrackPoints[0];
    if (bOnPane(p, at, bRadar)) {
      T_NAV_vRenderSternixIcon(p, &sternixStart_icon, &at, bRadar);
      // Names hold up to 12 characters that need not end in a zero; copying into 13 zeroed bytes
      // always leaves a terminated string.
      char name[13] = {};
      for (int i = 0; i < 12 && s->tHeader.sName[i] != 0; ++i) name[i] = s->tHeader.sName[i];
      const S32 w = (S32)G_ICON_u32GetWidth(&sternixStart_icon), h = (S32)G_ICON_u32GetHeight(&sternixStart_icon);
      // After the icon call, at holds the icon's pixel position, so the name starts one pixel
      // right of the icon and sits 7 pixels above the icon's middle.
      T_NAV_EDIT_vRenderWyptRteTrkName(p->pBitmap, colEntry(u32NameColour(bRadar)), POINT{at.x + w + 1, at.y + h / 2 - 7},
                                       pFont11(), name);
    }
  }
  if (bShowEnd) vMarker(p, &sternixEnd_icon, s->aTrackPoints[n - 1], bRadar);
}

// ------------------------------------------------------------ under the cursor
void T_NAV_vRenderCurosrSternix(NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  // ICIT holds the slot of the track under the cursor; 0xFFFF, also the default when nothing is
  // stored, means none.
  const U32 icit = u32Fetch(FCID("ICIT"), 0xFFFF);
  if (icit == 0xFFFF) return;
  STERNIX* s = T_NAV_pGetSternix(icit);
  if (u32Count(s) == 0) return;
  POINT at = s->aTrackPoints[0];
  if (!bOnPane(p, at, bRadar)) return;
  T_NAV_vRenderSternixIcon(p, &sternixStart_icon, &at, bRadar);
  char name[13] = {};
  for (int i = 0; i < 12 && s->tHeader.sName[i] != 0; ++i) name[i] = s->tHeader.sName[i];
  const S32 w = (S32)G_ICON_u32GetWidth(&sternixStart_icon), h = (S32)G_ICON_u32GetHeight(&sternixStart_icon);
  const POINT anchor{at.x + w + 1, at.y + h / 2 - 8};
  // A filled box in entry 100, 19 pixels high and one pixel wider than the name, goes behind the
  // larger font so the name reads over the chart.
  G_BOX_vDrawFilled(p->pBitmap, colEntry(100), anchor, T_NAV_EDIT_u32GetWidthWaypointName(pFont16(), name) + 1, 19);
  T_NAV_EDIT_vRenderWyptRteTrkName(p->pBitmap, colEntry(u32NameColour(bRadar)), anchor, pFont16(), name);
}

// ------------------------------------------------------------ the offset arrow
U32 NAV_OVERLAY_u32OffsetArrowEntry(F32 fDegrees) {
  // NaN gives the upright arrow, entry 36.
  if (std::isnan(fDegrees)) return 36;
  // Truncated toward zero: above 180 from 181 on, below -180 from -181.
  if (fDegrees >= 181.0f) return NAV_OFFSET_ARROWS - 1;
  if (fDegrees <= -181.0f) return 0;
  // The cast truncates toward zero, and so does the division: 47.9 gives 47 and entry 36 + 9 = 45,
  // drawn at 45 degrees; -7.5 gives -7 and entry 35, drawn at -5 degrees; 180.9 gives entry 72.
  const S32 d = (S32)fDegrees;
  return (U32)(36 + d / 5);
}

const ICON* NAV_OVERLAY_pOffsetArrow(U32 u32Entry) {
  if (u32Entry >= NAV_OFFSET_ARROWS) return nullptr;
  // The lock covers the first-use build and the check before it, so two callers never build the
  // same entry at once.
  std::lock_guard<std::mutex> g(s_arrowLock);
  Arrow& a = s_aArrows[u32Entry];
  // An empty pixel buffer marks an entry not built yet; once built, it is kept, and the returned
  // pointer stays valid.
  if (a.bits.empty()) vMakeArrow(&a, ((S32)u32Entry - 36) * 5);
  return &a.icon;
}

void T_NAV_vRenderMoveCopySternixOffsetArrow(NAV_VIEW_INFO* p, BOOLEAN) {
  F32 ipid = 0.0f;
  // IPID is the offset angle of the preview; with no value stored the arrow points up.
  if (!H_DATABASE_bFetchFloat(FCID("IPID"), &ipid)) ipid = 0.0f;
  const ICON* icon = NAV_OVERLAY_pOffsetArrow(NAV_OVERLAY_u32OffsetArrowEntry(ipid));
  const S32 w = (S32)G_ICON_u32GetWidth(icon), h = (S32)G_ICON_u32GetHeight(icon);
  // The arrow is centred on the pane's centre point, not on either track.
  G_ICON_vPut(p->pBitmap, icon, POINT{p->CenterOffset.x - (w / 2 - 1), p->CenterOffset.y - h / 2});
}

// ------------------------------------------------------------ the followed track
void T_NAV_vRenderRouteToSternix(NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  ST_NAV_STERNIX_DATA* d = T_NAV_pSternixData();
  STERNIX* s = d != nullptr ? d->pSternix : nullptr;
  const U32 n = u32Count(s);
  if (n == 0 || U_CHART_GENERIC_bIsPOSMode()) return;
  // The whole track is drawn first in its own colour; the way onto it and the followed part are
  // then drawn over it in colour 19 with a 2-wide brush.
  T_NAV_vRenderSternix(s, p, bRadar, TRUE, TRUE, FALSE);
  GR_CONTEXT* gc = &p->GrContext;
  vTool(gc, BRUSH, 2);
  vSetRaw(gc, COLOR_vGetKeelarColorDef(KEELAR_COURSE_COLOUR));
  // The closest track point is clamped to the last point, so a stale index from a longer track
  // still addresses a stored point.
  const U32 closest = d->u32ClosestTP < n ? d->u32ClosestTP : n - 1;
  const WAYPOINT* w = d->u16wpt != 0xFFFF ? T_NAV_TWR_pGetWaypoint(d->u16wpt) : nullptr;
  if (w != nullptr) vSegmentMM(p, w->pt, s->aTrackPoints[closest], bRadar);
  // Going toward the start, the followed part runs from point 0 to the closest point; otherwise it
  // runs from the closest point to the end.
  if (d->bToStart) vPart(p, s, 0, closest, bRadar);
  else vPart(p, s, closest, n - 1, bRadar);
  // The pen is set back before the markers so they are not drawn with the wide brush.
  vTool(gc, STD_PEN, 1);
  vMarker(p, &sternixStart_icon, s->aTrackPoints[0], bRadar);
  vMarker(p, &sternixEnd_icon, s->aTrackPoints[n - 1], bRadar);
}

void T_NAV_KEELAR_vRenderFTCSternix(NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  ST_NAV_STERNIX_DATA* d = T_NAV_pSternixData();
  STERNIX* s = d != nullptr ? d->pSternix : nullptr;
  const U32 n = u32Count(s);
  if (n == 0) return;
  // The line from the boat's position at the segment start to the closest point is drawn only with
  // a valid boat position; the contour itself is drawn afterwards without marks.
  if (d->bValidBoatPos) {
    GR_CONTEXT* gc = &p->GrContext;
    vTool(gc, BRUSH, 2);
    vSetRaw(gc, COLOR_vGetKeelarColorDef(KEELAR_COURSE_COLOUR));
    const U32 closest = d->u32ClosestTP < n ? d->u32ClosestTP : n - 1;
    vSegmentMM(p, d->ptBoatAtFTCSegStart, s->aTrackPoints[closest], bRadar);
    vTool(gc, STD_PEN, 1);
  }
  T_NAV_vRenderSternix(s, p, bRadar, FALSE, FALSE, FALSE);
}

void T_NAV_KEELAR_vRenderRecordingSternix(NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  ST_NAV_STERNIX_DATA* d = T_NAV_pSternixData();
  STERNIX* s = d != nullptr ? d->pSternix : nullptr;
  const U32 n = u32Count(s);
  if (n == 0) return;
  S32 lat = 0, lon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  // A fix needs both fetches to succeed and both validity flags to be set; a missing latitude
  // skips the longitude fetch.
  const bool bFix = H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat) && bLat &&
                    H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon) && bLon;
  if (bFix) {
    GR_CONTEXT* gc = &p->GrContext;
    vTool(gc, BRUSH, 2);
    vSetRaw(gc, COLOR_vGetKeelarColorDef(s->tHeader.u32Color));
    // Joins the last recorded point to the current fix, with longitude as x and latitude as y, in
    // the track's colour.
    vSegmentMM(p, s->aTrackPoints[n - 1], POINT{lon, lat}, bRadar);
    vTool(gc, STD_PEN, 1);
  } else {
    // Posted on each pass without a fix; the alarm task keeps one.
    T_NAV_vSetNavUIError(Fix_Required);
  }
  // Only the start mark is shown, since a track being recorded has no end yet.
  T_NAV_vRenderSternix(s, p, bRadar, TRUE, FALSE, FALSE);
}

// ------------------------------------------------------------ the chart pass
namespace navov {

void vRenderSternixLayer(NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  // The slot being moved or copied is drawn in the dashed style while its preview exists.
  const U32 moving = T_NAV_u32MoveCopySternixId();
  for (U32 slot = 0; slot < NAV_STERNIXS; ++slot) {
    STERNIX* s = T_NAV_pGetSternix(slot);
    if (u32Count(s) != 0 && T_NAV_bGetSternixVisibility(slot))
      T_NAV_vRenderSternix(s, p, bRadar, TRUE, TRUE, slot == moving ? TRUE : FALSE);
  }
  STERNIX* preview = T_NAV_pMoveCopySternix();
  // The preview and its arrow follow the stored tracks, so they are drawn on top of them.
  if (u32Count(preview) != 0 && preview->tHeader.u32Visible != 0) {
    T_NAV_vRenderSternix(preview, p, bRadar, TRUE, TRUE, FALSE);
    T_NAV_vRenderMoveCopySternixOffsetArrow(p, bRadar);
  }
  L_MUTEX_LockWait(RES_NAV_DATA);
  ST_NAV_STERNIX_DATA* d = T_NAV_pSternixData();
  if (d != nullptr && u32Count(d->pSternix) != 0) {
    // The followed track is drawn after all stored tracks so it lies above them; a regular track
    // is drawn here only when it is joined from a waypoint.
    switch (d->eSternixType) {
      case STERNIX_TYPE_FTC: T_NAV_KEELAR_vRenderFTCSternix(p, bRadar); break;
      case STERNIX_TYPE_RECORDING: T_NAV_KEELAR_vRenderRecordingSternix(p, bRadar); break;
      case STERNIX_TYPE_REGULAR:
        if (d->u16wpt != 0xFFFF) T_NAV_vRenderRouteToSternix(p, bRadar);
        break;
      default: break;
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  STERNIX* contour = T_NAV_KEELAR_pContourSternix();
  // The traced contour is drawn last, plain, without start or end marks.
  if (contour != nullptr && contour->tHeader.u32Visible != 0) T_NAV_vRenderSternix(contour, p, bRadar, FALSE, FALSE, FALSE);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void vRenderCursorSternix(NAV_VIEW_INFO* p, BOOLEAN bRadar) { T_NAV_vRenderCurosrSternix(p, bRadar); }

}  // namespace navov
