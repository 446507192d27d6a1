// Lines in Mercator metres on a chart or radar pane: the clipped polyline,
// the route being navigated, saved routes with their names, routes in a
// preview, tracks in their styles and the items chosen in a dialog.
#include <atomic>
#include <cstring>

#include "source/chartengine/gf_text.h"
#include "source/lsvc/lsvc.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/chart/u_chart_generic.h"
#include "source/nav/t_nav_mob.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_track.h"
#include "source/navedit/t_nav_edit.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_overlay_priv.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/t_info.h"

using namespace navov;

namespace {

std::atomic<const NAV_PEN_SINK*> s_pSink{nullptr};

// Dashed: four pixels on, four off.
const UCHAR kDashed[2] = {0x0F, 0x0F};
// The track dots, one 3 x 3 picture a chart colour 0 to 15 (4-bit codes,
// two pixels a byte, rows of two bytes): a square for the current track,
// a cross for saved tracks.
UCHAR s_aCurrentDots[16][6];
UCHAR s_aSavedDots[16][6];

bool bBeyondSameEdge(POINT a, POINT b, S32 L) {
  return (a.x < -L && b.x < -L) || (a.x > L && b.x > L) || (a.y < -L && b.y < -L) || (a.y > L && b.y > L);
}

void vLineBetween(NAV_VIEW_INFO* p, POINT a, POINT b, BOOLEAN bRadar) {
  vToPixel(p, &a, bRadar);
  vToPixel(p, &b, bRadar);
  vPenMove(&p->GrContext, a.x, a.y);
  vPenLine(&p->GrContext, b.x, b.y);
}

// A clipped segment of relative points; drawn when both clipped ends lie in
// the box.
void vClippedSegment(NAV_VIEW_INFO* p, POINT a, POINT b, S32 L, BOOLEAN bRadar) {
  U_NAV_vClipLineToBox(&a, &b, -L, L);
  if (bInside(a, L) && bInside(b, L)) vLineBetween(p, a, b, bRadar);
}

bool bWaypointPoint(U16 id, POINT* pt) {
  const WAYPOINT* w = id != 0xFFFF ? T_NAV_TWR_pGetWaypoint(id) : nullptr;
  if (w == nullptr) return false;
  *pt = w->pt;
  return true;
}

}  // namespace

namespace navov {

void vPenMove(GR_CONTEXT* gc, S32 x, S32 y) {
  const NAV_PEN_SINK* s = s_pSink.load(std::memory_order_acquire);
  if (s != nullptr) s->pfMove(gc, x, y);
  else gr_SetAbsPenPos(gc, x, y);
}
void vPenLine(GR_CONTEXT* gc, S32 x, S32 y) {
  const NAV_PEN_SINK* s = s_pSink.load(std::memory_order_acquire);
  if (s != nullptr) s->pfLine(gc, x, y);
  else gr_DrawAbsLine(gc, x, y);
}

void vInstallPatternsAndDots(void) {
  gr_InitPattern(kDashed, PATTERN_DASHED, 16, 1, 2);
  for (UCHAR c = 0; c < 16; ++c) {
    const UCHAR both = (UCHAR)(c << 4 | c);
    // Code 15 would be transparent only with transparency on; the dots
    // are printed without it.
    for (int r = 0; r < 3; ++r) {
      s_aCurrentDots[c][2 * r] = both;
      s_aCurrentDots[c][2 * r + 1] = (UCHAR)(c << 4);
    }
  }
  // The saved tracks' dot: a cross (its corners code 15, left out by the
  // transparency the printing switches on for it).
  for (UCHAR c = 0; c < 16; ++c) {
    const UCHAR rows[3][2] = {{(UCHAR)(0xF0 | c), 0xF0}, {(UCHAR)(c << 4 | c), (UCHAR)(c << 4)}, {(UCHAR)(0xF0 | c), 0xF0}};
    std::memcpy(s_aSavedDots[c], rows, 6);
  }
  gr_InitBitmap(nullptr, &s_aCurrentDots[0][0], BITMAP_CURRENT_TRACK_DOT, 3, 3, 6, 16);
  gr_InitBitmap(nullptr, &s_aSavedDots[0][0], BITMAP_SAVED_TRACK_DOT, 3, 3, 6, 16);
}

}  // namespace navov

void NAV_OVERLAY_vSetPenSink(const NAV_PEN_SINK* pSink) { s_pSink.store(pSink, std::memory_order_release); }

// ------------------------------------------------------------ polyline
void T_NAV_vRenderPolyLineMM(const POINT* pPoints, S32 nCount, NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  if (pPoints == nullptr || nCount <= 0) return;
  const S32 L = nScreenBox(p, bRadar);
  if (L <= 0) return;
  GR_CONTEXT* gc = &p->GrContext;
  bool lastVisible = bStrictInside(pPoints[0], L);
  if (lastVisible) {
    POINT q = pPoints[0];
    vToPixel(p, &q, bRadar);
    vPenMove(gc, q.x, q.y);
  }
  for (S32 i = 1; i < nCount; ++i) {
    const POINT last = pPoints[i - 1], self = pPoints[i];
    if (!lastVisible && bBeyondSameEdge(last, self, L)) continue;
    if (lastVisible && bStrictInside(self, L)) {
      POINT q = self;
      vToPixel(p, &q, bRadar);
      vPenLine(gc, q.x, q.y);
      continue;
    }
    POINT a = last, b = self;
    U_NAV_vClipLineToBox(&a, &b, -L, L);
    lastVisible = b.x == self.x && b.y == self.y;
    if (bInside(a, L) && bInside(b, L)) vLineBetween(p, a, b, bRadar);
  }
}

// ------------------------------------------------------------ the route being navigated
void T_NAV_vRenderRoute(const ROUTE* pRoute, NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  if (pRoute == nullptr || pRoute->nCount() == 0) return;
  const S32 L = nScreenBox(p, bRadar);
  if (L <= 0) return;
  GR_CONTEXT* gc = &p->GrContext;
  const BOOLEAN bKeelar = bFetchBool(FCID("IPNE"));
  const U32 n = pRoute->nCount() > NAV_ROUTE_POINTS ? NAV_ROUTE_POINTS : pRoute->nCount();
  POINT ptFinal{};
  const bool bFinal = bWaypointPoint(pRoute->anWaypoint[n - 1], &ptFinal);

  if (!NAV_MOB_bIsMOBInProgress() && bFetchBool(FCID("CCNC"))) {
    if (bFinal) {
      vTool(gc, BRUSH, 1);
      vSetPalette(gc, 20);
      vClippedSegment(p, ptRelative(p, p->ptBoatMM), ptRelative(p, ptFinal), L, bRadar);
      vToolReset(gc);
    }
  } else {
    // Legs of the saved route that the route travelled leaves out.
    const ROUTE* pSaved = s_pCurrentRoute;
    vTool(gc, BRUSH, 2);
    vSetPalette(gc, 7);
    if (pSaved != nullptr && pSaved->nCount() > 0) {
      const U32 m = pSaved->nCount() > NAV_ROUTE_POINTS ? NAV_ROUTE_POINTS : pSaved->nCount();
      bool skipped[NAV_ROUTE_POINTS] = {};
      for (U32 i = 0; i < m; ++i) {
        skipped[i] = true;
        for (U32 j = 0; j < n; ++j)
          if (pRoute->anWaypoint[j] == pSaved->anWaypoint[i]) skipped[i] = false;
      }
      POINT a{}, b{};
      if (skipped[0] && bWaypointPoint(pRoute->anWaypoint[0], &a) && bWaypointPoint(pSaved->anWaypoint[0], &b))
        vClippedSegment(p, ptRelative(p, a), ptRelative(p, b), L, bRadar);
      for (U32 i = 1; i < m; ++i)
        if ((skipped[i - 1] || skipped[i]) && bWaypointPoint(pSaved->anWaypoint[i - 1], &a) &&
            bWaypointPoint(pSaved->anWaypoint[i], &b))
          vClippedSegment(p, ptRelative(p, a), ptRelative(p, b), L, bRadar);
    }
    // The navigation task's point list, copied and made relative.
    S32 used = s_nRoutePointUsed, target = s_nRoutePointTarget;
    if (used > (S32)NAV_ROUTE_POINT_LIST) used = (S32)NAV_ROUTE_POINT_LIST;
    if (used < 0) used = 0;
    POINT rel[NAV_ROUTE_POINT_LIST];
    for (S32 i = 0; i < used; ++i) rel[i] = ptRelative(p, s_ptRoutePoint[i]);
    if (target >= used) target = used - 1;
    if (target >= 1) {
      // Travelled: points 1 to the target.
      T_NAV_vRenderPolyLineMM(&rel[1], target, p, bRadar);
      // The active leg.
      if (bKeelar) vSetRaw(gc, COLOR_vGetKeelarColorDef(19));
      else vSetPalette(gc, 10);
      if (s_bStartedRouteInMiddle) {
        const S32 inip = s32Fetch(FCID("INIP"), 0);
        if (inip > 0 && inip < used) vClippedSegment(p, rel[0], rel[inip], L, bRadar);
      } else {
        vClippedSegment(p, rel[target - 1], rel[target], L, bRadar);
      }
      // Ahead.
      vSetPalette(gc, 21);
      T_NAV_vRenderPolyLineMM(&rel[target], used - target, p, bRadar);
    }
    vToolReset(gc);
  }
  // The link from the final waypoint to the cursor.
  if (p->bCursorActive && bFinal) {
    POINT a = ptRelative(p, ptFinal), b{0, 0};
    U_NAV_vClipLineToBox(&a, &b, -L, L);
    if (bInside(a, L)) {
      vToPixel(p, &a, bRadar);
      gr_SetPatternType(gc, PATTERN_DASHED);
      gr_SetPatternIndex(gc, 0);
      gr_SetPatternStatus(gc, 1);
      vSetPalette(gc, 21);
      vPenMove(gc, a.x, a.y);
      vPenLine(gc, p->CenterOffset.x, p->CenterOffset.y);
      gr_SetPatternStatus(gc, 0);
    }
  }
}

// ------------------------------------------------------------ saved routes
void T_NAV_vRenderSavedRoute(const ROUTE* pRoute, NAV_VIEW_INFO* p, BOOLEAN bRadar, BOOLEAN bHighlightedRoute) {
  if (pRoute == nullptr || pRoute->nCount() == 0) return;
  const S32 Lb = nBitmapBox(p, bRadar), L = nScreenBox(p, bRadar);
  if (L <= 0) return;
  const U32 n = pRoute->nCount() > NAV_ROUTE_POINTS ? NAV_ROUTE_POINTS : pRoute->nCount();
  POINT rel[NAV_ROUTE_POINTS];
  U32 k = 0;
  S32 minX = 0x7FFFFFFF, minY = 0x7FFFFFFF, maxX = -0x7FFFFFFF, maxY = -0x7FFFFFFF;
  for (U32 i = 0; i < n; ++i) {
    POINT mm{};
    if (!bWaypointPoint(pRoute->anWaypoint[i], &mm)) continue;
    rel[k] = ptRelative(p, mm);
    minX = rel[k].x < minX ? rel[k].x : minX;
    minY = rel[k].y < minY ? rel[k].y : minY;
    maxX = rel[k].x > maxX ? rel[k].x : maxX;
    maxY = rel[k].y > maxY ? rel[k].y : maxY;
    ++k;
  }
  if (k == 0 || minX > Lb || minY > Lb || maxX < -Lb || maxY < -Lb) return;
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  GR_CONTEXT* gc = &p->GrContext;
  if (bHighlightedRoute) vSetRaw(gc, colEntry(40));
  else vSetRaw(gc, 8);
  vTool(gc, BRUSH, 2);
  T_NAV_vRenderPolyLineMM(rel, (S32)k, p, bRadar);
  vToolReset(gc);

  // The name at the first waypoint.
  const U16 first = pRoute->anWaypoint[0];
  POINT anchor{};
  if (!bWaypointPoint(first, &anchor)) return;
  anchor = ptRelative(p, anchor);
  if (!bStrictInside(anchor, L)) return;
  vToPixel(p, &anchor, bRadar);
  char acName[21] = {};
  if (!T_NAV_TWR_bGetNameOfLastRouteStartingAt(first, acName)) return;
  acName[20] = 0;
  anchor.x += 16;
  anchor.y -= 37;
  if (bRadar) {
    // The radar names a route only while a waypoint is under the cursor.
    if ((U32)s32Fetch(FCID("ICWP"), 0xFFFF) != 0xFFFF)
      T_NAV_EDIT_vRenderWyptRteTrkName(p->pBitmap, colEntry(35), anchor, pFont11(), acName);
    return;
  }
  if ((U32)s32Fetch(FCID("ICWP"), 0xFFFF) == first) {
    const U32 w = T_NAV_EDIT_u32GetWidthWaypointName(pFont16(), acName);
    G_BOX_vDrawFilled(p->pBitmap, colEntry(100), anchor, w + 1, 19);
    T_NAV_EDIT_vRenderWyptRteTrkName(p->pBitmap, colEntry(101), anchor, pFont16(), acName);
    vLabelDrawn(p->pBitmap, anchor, (S32)w + 1, pFont16());
    return;
  }
  // With decluttering on, a route's name is a label like a waypoint's: it
  // ends before a label drawn earlier in the pass, cut with "...".
  if (T_INFO_bFCIDNonZero(FCID("SNWD"))) {
    const S32 room = s32LabelRoom(p->pBitmap, anchor, pFont11());
    if (room >= 0) {
      char acCut[sizeof acName];
      NAV_OVERLAY_vCutLabel(acName, pFont11(), room, acCut, sizeof acCut);
      memcpy(acName, acCut, sizeof acName);
    }
  }
  if (acName[0] == 0) return;
  T_NAV_EDIT_vRenderWyptRteTrkName(p->pBitmap, colEntry(101), anchor, pFont11(), acName);
  vLabelDrawn(p->pBitmap, anchor, (S32)T_NAV_EDIT_u32GetWidthWaypointName(pFont11(), acName), pFont11());
}

void T_NAV_vRenderRouteForPopupWindow(const ROUTE* pRoute, NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  if (pRoute == nullptr || pRoute->nCount() == 0) return;
  const U32 n = pRoute->nCount() > NAV_ROUTE_POINTS ? NAV_ROUTE_POINTS : pRoute->nCount();
  POINT rel[NAV_ROUTE_POINTS];
  U32 k = 0;
  for (U32 i = 0; i < n; ++i) {
    POINT mm{};
    if (bWaypointPoint(pRoute->anWaypoint[i], &mm)) rel[k++] = ptRelative(p, mm);
  }
  GR_CONTEXT* gc = &p->GrContext;
  vSetPalette(gc, 21);
  vTool(gc, BRUSH, 2);
  T_NAV_vRenderPolyLineMM(rel, (S32)k, p, bRadar);
  vToolReset(gc);
}

// ------------------------------------------------------------ tracks
COLOR NAV_OVERLAY_colDepthColour(U32 u32DepthCm, U32 u32RangeMetres, U32 u32Palette) {
  const U32 D = u32RangeMetres * 100u;
  if (u32DepthCm > D) return u32Palette == 1 ? (COLOR)0x0000 : (COLOR)0xFFE0;
  if (D == 0) return (COLOR)0x07E0;
  const U32 g = (U32)((F32)u32DepthCm * 255.0f / (F32)D);
  const U32 F = 255u - g;
  return (COLOR)((F & 0xF800u) + ((F * 8u) & 0x07E0u));
}

void T_NAV_vRenderTrack(const TRACK* pTrack, NAV_VIEW_INFO* p, BOOLEAN bCurrentTrack, U32 u32Style, U32 u32Color,
                        BOOLEAN bRadar) {
  if (pTrack == nullptr) return;
  if (bCurrentTrack) {
    BOOLEAN bVisible = TRUE;
    if (H_DATABASE_bFetchBoolean(FCID("SCTV"), &bVisible) && !bVisible) return;
  }
  const U32 pal = u32Fetch(FCID("SPAL"), 0);
  if (u32Color == 15 && pal == 1) u32Color = 0;
  else if (u32Color == 12 && pal == 2) u32Color = 15;
  else if (u32Color == 0 && pal == 3) u32Color = 15;
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  const S32 L = nBitmapBox(p, bRadar);
  if (L <= 0) return;
  GR_CONTEXT* gc = &p->GrContext;
  const bool crumbs = u32Style == TRACK_STYLE_BREADCRUMBS;
  if (!crumbs) {
    vTool(gc, STD_PEN, 1);
    vSetPalette(gc, (S32)u32Color);
    if (u32Style == TRACK_STYLE_SHORT_DASHED_LINE) {
      gr_SetPatternType(gc, PATTERN_DASHED);
      gr_SetPatternIndex(gc, 0);
      gr_SetPatternStatus(gc, 1);
    }
    if (u32Style == TRACK_STYLE_WIDE_LINE || u32Style == TRACK_STYLE_COLOR_BY_DEPTH) vTool(gc, BRUSH, 2);
  }
  const U32 range = u32Style == TRACK_STYLE_COLOR_BY_DEPTH ? u32Fetch(FCID("SNTN"), 0) : 0;
  bool lastVisible = false;
  TRACKPOINT_TYPE lastType = TRACKPOINT_INVALID;
  POINT lastDot{-1000, -1000};
  U16 it = 0, depth = 0;
  POINT mm{};
  for (TRACKPOINT_TYPE t; (t = U_NAV_eScanTrack(pTrack, &it, &mm, &depth)) != TRACKPOINT_INVALID;) {
    POINT q = ptRelative(p, mm);
    if (!bStrictInside(q, L)) {
      lastVisible = false;
      continue;
    }
    vToPixel(p, &q, bRadar);
    if (crumbs) {
      if (q.x - lastDot.x <= 3 && lastDot.x - q.x <= 3 && q.y - lastDot.y <= 3 && lastDot.y - q.y <= 3) continue;
      vPenMove(gc, q.x - 1, q.y - 1);
      if (t == TRACKPOINT_NORMAL) {
        // The context's pen is where the dot goes, also under a test sink.
        gr_SetAbsPenPos(gc, q.x - 1, q.y - 1);
        // Colour 15 itself cannot be left out: its cross becomes a square.
        gr_SetTranspAttr(gc, bCurrentTrack || (u32Color & 15u) == 15u ? 0 : 1, 15);
        gr_PrintBitmapWithType(gc, bCurrentTrack ? BITMAP_CURRENT_TRACK_DOT : BITMAP_SAVED_TRACK_DOT,
                               (SINT)(u32Color & 15u));
        gr_SetTranspAttr(gc, 0, 15);
      }
      lastDot = q;
      continue;
    }
    if (lastVisible && t == TRACKPOINT_NORMAL) {
      // The depth colour goes into this context only: other panes and the
      // chart task's background render draw at the same time.
      if (u32Style == TRACK_STYLE_COLOR_BY_DEPTH) vSetRaw(gc, NAV_OVERLAY_colDepthColour(depth, range, pal));
      vPenLine(gc, q.x, q.y);
    } else {
      vPenMove(gc, q.x, q.y);
    }
    lastVisible = t == TRACKPOINT_NORMAL;
    lastType = t;
  }
  // The current track runs on to the boat.
  if (bCurrentTrack && !crumbs && lastVisible && !T_NAV_KEELAR_bIsFTCNavOn()) {
    POINT b = ptRelative(p, p->ptBoatMM);
    if (bStrictInside(b, L)) {
      vToPixel(p, &b, bRadar);
      if (lastType == TRACKPOINT_NORMAL) vPenLine(gc, b.x, b.y);
      else vPenMove(gc, b.x, b.y);
    }
  }
  vToolReset(gc);
}

void NAVOVERLAY_vRenderSavedTracks(NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  const S32 L = nScreenBox(p, bRadar);
  if (L <= 0) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  S32 it = -1;
  TRACK_HEADER* pHeader = nullptr;
  while (T_NAV_bScanVisibleTracks(p->ptCenterMM, L, &it, &pHeader)) {
    const TRACK* pTrack = T_NAV_NVRAM_pLoadTrack(it);
    if (pTrack == nullptr) continue;
    T_NAV_vRenderTrack(pTrack, p, FALSE, T_NAV_nGetTrackStyle((U32)it), T_NAV_nGetTrackColor((U32)it), bRadar);
    T_NAV_NVRAM_vReleaseTrack();
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// ------------------------------------------------------------ chosen items on a preview
void NAVOVERLAY_vDrawChartTwrSelected(NAV_VIEW_INFO* p, const U16* pu16Ids) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  vLabelsReset(p != nullptr ? p->pBitmap : nullptr);
  T_NAV_vRenderBoat(p);
  for (; pu16Ids != nullptr && *pu16Ids != 0xFFFF; ++pu16Ids) {
    const U16 id = *pu16Ids;
    if ((id & 0xC000) == 0 && (id & 0x0FFF) <= 2999) {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
      // The id itself serves as the label width of the preview.
      if (w != nullptr) T_NAV_vRenderWaypoint(id, w, p, id, FALSE, FALSE);
      continue;
    }
    if (NAV_bIsRouteId(id)) {
      // The slot is bits 0-10; bits 12-13 of the id never reach the table.
      const ROUTE* r = T_NAV_pGetRoute(NAV_u16RouteIndex(id));
      if (r != nullptr) {
        T_NAV_vRenderRouteForPopupWindow(r, p, FALSE);
      }
    } else if (NAV_bIsTrackId(id, T_NAV_GROUP_DATA_u16Getu7UnitID())) {
      const U32 slot = NAV_u16TrackIndex(id);
      const TRACK* t = T_NAV_NVRAM_pLoadTrack((S32)slot);
      if (t != nullptr) {
        T_NAV_vRenderTrack(t, p, FALSE, T_NAV_nGetTrackStyle(slot), T_NAV_nGetTrackColor(slot), FALSE);
        T_NAV_NVRAM_vReleaseTrack();
      }
    }
    if (NAV_bIsSternixId(id)) {
      // Also an id that failed the route and track tests.
      STERNIX* s = T_NAV_pGetSternix(NAV_u16SternixIndex(id));
      if (s != nullptr && s->tHeader.nCount != 0) T_NAV_vRenderSternix(s, p, FALSE, TRUE, TRUE, FALSE);
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}
