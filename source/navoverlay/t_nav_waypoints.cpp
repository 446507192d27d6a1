// Point items on a chart or radar pane: waypoints with their icons,
// decluttered forms, cut names and casting rings, the waypoint under the
// cursor, the target rings, the trolling grid and the proximity flags.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "source/common/u_convert.h"
#include "data/icons.h"
#include "data/nav_icons.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_circle.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_icon.h"
#include "source/nav/t_nav_route.h"
#include "source/navedit/t_nav_edit.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_overlay_priv.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/t_info.h"

using namespace navov;

namespace {

constexpr U8 MOB_ICON = 30;

const ICON* pWaypointIcon(U16 id, const WAYPOINT* w) {
  // An icon number past the large table falls back to icon 0; local waypoints take the large
  // icons, others the remote ones.
  const U8 n = w->u8Icon < NAV_ICONS_LARGE ? w->u8Icon : 0;
  return T_NAV_TWR_bIsLocalWaypoint(id) ? g_NAV_Icons_Large[n] : g_NAV_Icons_Remote[n];
}

// Colour-table entry of a waypoint's status on a chart pane; 0 for a
// status that is not drawn.
U32 u32StatusColour(const WAYPOINT* w, BOOLEAN bRadar) {
  const U8 s = w->u8Status();
  // Only statuses 1 to 3 are drawn; a radar pane uses entry 35 for all of them, and a chart pane
  // uses 102 for status 2 and 101 for 1 and 3.
  if (s < 1 || s > 3) return 0;
  if (bRadar) return 35;
  return s == 2 ? 102 : 101;
}

// The spacing of rings and grid: the scale bar's step in Mercator metres at
// the pane's latitude.
S32 nStepMM(const NAV_VIEW_INFO* p, const SCALE_BAR_LENGTHS** ppEntry) {
  // The scale is clamped to 8 to 25 before the scale bar table is read, so every pane gets an
  // entry.
  S32 scale = p->nChartScale < 8 ? 8 : (p->nChartScale > 25 ? 25 : p->nChartScale);
  *ppEntry = NAVOVERLAY_pGetScaleBarLengths(scale);
  const U32 s = U_NAV_u16ScalingMMPerKm(p->ptCenterMM.y);
  // The per-km factor at the centre latitude times the step length, shifted down 10 bits; for
  // example factor 1024 and 500 m give 500. Widened to 64 bits so the product does not overflow.
  return (S32)(((U64)s * (*ppEntry)->nMeters) >> 10);
}

// One label of a ring or of the grid: the box in entry 100, the text in
// entry 33 one pixel right and up from it.
void vStepLabel(NAV_VIEW_INFO* p, POINT at, const SCALE_BAR_LENGTHS* e, int i) {
  const char* n = i == 1 ? e->sNumber : (i == 2 ? e->sNumber2 : e->sNumber3);
  char text[32];
  snprintf(text, sizeof text, "%s%s", n, e->sUnits);
  const U32 w = G_STRING_u32GetWidth(pFont11(), text);
  // Centres the box on the point horizontally; the box starts 3 pixels above the point and is 16
  // pixels high.
  const POINT box{at.x - (S32)w / 2 + 1, at.y - 3};
  G_BOX_vDrawFilled(p->pBitmap, colEntry(100), box, w + 1, 16);
  POINT t{box.x + 1, box.y + 1};
  G_STRING_vPut(p->pBitmap, colEntry(33), &t, pFont11(), text);
}

}  // namespace

// ------------------------------------------------------------ label
void NAV_OVERLAY_vCutLabel(const char* sText, const FONT_DEF* f, S64 s64Room, char* sOut, U32 u32Size) {
  // A zero size leaves sOut untouched; any other call gets at least an empty string.
  if (u32Size == 0) return;
  sOut[0] = 0;
  if (sText == nullptr || f == nullptr) return;
  if ((S64)G_STRING_u32GetWidth(f, sText) <= s64Room) {
    snprintf(sOut, u32Size, "%s", sText);
    return;
  }
  const S64 dotsW = G_STRING_u32GetWidth(f, "...");
  // When even "..." does not fit, the label is left empty.
  if (dotsW > s64Room) return;
  const S64 room = s64Room - dotsW;
  S64 sum = 0;
  U32 k = 0;
  while (sText[k] != 0) {
    const S64 c = G_FONTS_u32GetWidth(f, (U8)sText[k]);
    // Characters are kept while their running width stays strictly below the room left after the
    // dots. With room 40, dots 9 and letters 7 wide: 7, 14, 21, 28 fit, 35 reaches 31, so four
    // letters and "..." are written.
    if (sum + c >= room) break;
    sum += c;
    ++k;
  }
  snprintf(sOut, u32Size, "%.*s...", (int)k, sText);
}

void NAV_OVERLAY_vWaypointLabel(const char* sName, BOOLEAN bDeclutterOn, BOOLEAN bDecluttered, S32 s32LabelWidth,
                                U32 u32IconWidth, char* sOut, U32 u32Size) {
  if (u32Size == 0) return;
  sOut[0] = 0;
  char name[12] = {};
  // At most the first 11 characters of the 12 of the record.
  for (int i = 0; i < 11 && sName[i] != 0; ++i) name[i] = sName[i];
  // With decluttering on, a decluttered waypoint gets no label at all.
  if (bDeclutterOn && bDecluttered) return;
  // A width below 1 means no neighbour limits the label, so the whole name is kept.
  if (!bDeclutterOn || s32LabelWidth < 1) {
    snprintf(sOut, u32Size, "%s", name);
    return;
  }
  // The room is measured from the icon's start, so the icon width is taken off before cutting.
  NAV_OVERLAY_vCutLabel(name, pFont11(), (S64)s32LabelWidth - u32IconWidth, sOut, u32Size);
}

// ------------------------------------------------------------ labels of the pass
namespace {
// A rectangle in pixels: x, y of its lower-left corner, with rows of letters running upward by h.
struct LabelBox {
  S32 x, y, w, h;
};
// Written and read with the navigation-data mutex 9 held, as every
// overlay pass holds it.
std::vector<LabelBox> s_labels;
// The bitmap the stored boxes belong to; a call with another bitmap starts a fresh list, which is
// how each pass begins empty.
const BITMAP* s_pLabelBitmap = nullptr;

// The rows of a label's letters: from its baseline up by the core height.
LabelBox tLetters(POINT a, S32 w, const FONT_DEF* f) {
  // The letter band starts at the anchor plus the font's descender and is as tall as the core
  // height, so two labels conflict only where their letters share rows.
  return LabelBox{a.x, a.y + (S32)G_FONTS_u32GetDescenderHeight(f), w, (S32)G_FONTS_u32GetCoreHeight(f)};
}
}  // namespace

void navov::vLabelsReset(const BITMAP* pBitmap) {
  s_labels.clear();
  s_pLabelBitmap = pBitmap;
}

// Returns the distance from the anchor to the nearest earlier label that shares rows and reaches
// east of the anchor, or -1 when there is none. A label that already covers the anchor's x gives
// 0.
S32 navov::s32LabelRoom(const BITMAP* pBitmap, POINT anchor, const FONT_DEF* f) {
  if (pBitmap != s_pLabelBitmap) vLabelsReset(pBitmap);
  const LabelBox a = tLetters(anchor, 0, f);
  const S32 h = a.h;
  S32 room = -1;
  for (const LabelBox& b : s_labels) {
    // A box whose rows do not overlap the anchor's band cannot block this label.
    if (a.y + h <= b.y || b.y + b.h <= a.y) continue;  // other rows
    if (b.x + b.w <= a.x) continue;                     // west of the anchor
    const S32 r = b.x > a.x ? b.x - a.x : 0;
    if (room < 0 || r < room) room = r;
  }
  return room;
}

void navov::vLabelDrawn(const BITMAP* pBitmap, POINT anchor, S32 w, const FONT_DEF* f) {
  if (pBitmap != s_pLabelBitmap) vLabelsReset(pBitmap);
  const LabelBox b = tLetters(anchor, w, f);
  // Empty boxes are not kept, so a zero-width label never blocks another.
  if (b.w > 0 && b.h > 0) s_labels.push_back(b);
}

// ------------------------------------------------------------ waypoint
void T_NAV_vRenderWaypoint(S32 s32Id, const WAYPOINT* w, NAV_VIEW_INFO* p, S32 s32Declutter, BOOLEAN bRadar,
                           BOOLEAN bCheckDuplicateWaypoint) {
  // The id must fit the 16-bit waypoint index used below.
  if (w == nullptr || s32Id < 0 || s32Id > 0xFFFF) return;
  const U16 id = (U16)s32Id;
  const U32 colourEntry = u32StatusColour(w, bRadar);
  if (colourEntry == 0) return;
  const S32 L = nScreenBox(p, bRadar);
  if (L <= 0) return;
  POINT q = ptRelative(p, w->pt);
  // A waypoint on or outside the screen box edge is skipped entirely, label and rings included.
  if (!bStrictInside(q, L)) return;
  const BOOLEAN bDeclutterOn = T_INFO_bFCIDNonZero(FCID("SNWD"));
  // Only callers that ask for it skip duplicates; the cursor waypoint makes the same check
  // separately.
  if (bCheckDuplicateWaypoint && T_NAV_TWR_bIsDuplicateWaypoint(id)) return;
  // A declutter width of -1 marks a waypoint hidden by decluttering; the MOB icon is never swapped
  // for the small declutter form.
  const bool bDecluttered = s32Declutter == -1;
  const bool bLocal = T_NAV_TWR_bIsLocalWaypoint(id) != FALSE;
  const ICON* pIcon;
  if (bDeclutterOn && w->u8Icon != MOB_ICON && bDecluttered)
    pIcon = bLocal ? &Waypoint_dctr_icon : &Waypoint_dctr_remote_icon;
  else
    pIcon = pWaypointIcon(id, w);
  const ROUTE* pCurrent = &s_CurrentRoute;
  // The first waypoint of the current route always shows the start icon, whatever its own icon or
  // declutter state.
  if (pCurrent->nCount() > 0 && pCurrent->anWaypoint[0] == id) pIcon = &WaypointStart_icon;

  vToPixel(p, &q, bRadar);
  const S32 iw = (S32)G_ICON_u32GetWidth(pIcon), ih = (S32)G_ICON_u32GetHeight(pIcon);
  const POINT corner{q.x - iw / 2 + 1, q.y - ih / 2};
  G_ICON_vPut(p->pBitmap, pIcon, corner);
  POINT centre{corner.x + iw / 2, corner.y + ih / 2};
  // Casting rings are drawn only on a chart pane and only for waypoints that are not decluttered.
  if (!bRadar && !bDecluttered) T_NAV_vDrawCastingRings(p, &centre);

  if (bFetchBool(FCID("SNWP"))) {
    F32 speed = 0.0f;
    H_DATABASE_bFetchFloat(FCID("ISPD"), &speed);
    // Waypoints are queued for proximity flags only when SNWP is on, the scale is 16 or below and
    // the speed is at most 15.
    if (p->nChartScale <= 16 && speed <= 15.0f) vProximityAppend(s32Id);
  }

  S32 width;
  if (bRadar) width = (S32)((F32)s32Declutter * p->fPixelsPerMM);
  else width = (S32)(((S64)s32Declutter * p->nPixelsPerMMM + 0x80000) >> 20);
  // With decluttering on, the label also ends before a label of any kind
  // drawn earlier in the pass (another waypoint's, a route's name).
  const POINT at{q.x + iw / 2 + 1, q.y - 7};
  if (bDeclutterOn) {
    const S32 room = s32LabelRoom(p->pBitmap, at, pFont11());
    // The room is measured from the label anchor, while vWaypointLabel takes the icon width off
    // again, so the icon width is added here to end the label exactly at the neighbour.
    if (room >= 0 && (width < 1 || width > room + iw)) width = room + iw;
  }
  char label[16];
  NAV_OVERLAY_vWaypointLabel(w->sName, bDeclutterOn, bDecluttered ? TRUE : FALSE, width, (U32)iw, label,
                             sizeof label);
  if (label[0] == 0) return;
  // On a radar pane the cursor waypoint's label is left to the cursor waypoint drawing.
  if (bRadar && (U32)s32Fetch(FCID("ICWP"), 0xFFFF) == id) return;
  T_NAV_EDIT_vRenderWyptRteTrkName(p->pBitmap, colEntry(colourEntry), at, pFont11(), label);
  // Records the label just drawn, so later labels in the same pass stop before it.
  vLabelDrawn(p->pBitmap, at, (S32)T_NAV_EDIT_u32GetWidthWaypointName(pFont11(), label), pFont11());
}

void T_NAV_vRenderCursorWaypoint(NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  const S32 id = s32Fetch(FCID("ICWP"), 0xFFFF);
  // 0xFFFF, the default, means no waypoint is under the cursor.
  if ((U32)id == 0xFFFF || id < 0) return;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint((U16)id);
  if (w == nullptr) return;
  // The colour comes from the chart rules even on a radar pane; radar draws in entry 35 below
  // anyway.
  const U32 colourEntry = u32StatusColour(w, FALSE);
  if (colourEntry == 0) return;
  const S32 L = nScreenBox(p, bRadar);
  if (L <= 0) return;
  POINT q = ptRelative(p, w->pt);
  if (!bStrictInside(q, L)) return;
  if (T_NAV_TWR_bIsDuplicateWaypoint((U16)id)) return;
  const ICON* pIcon = pWaypointIcon((U16)id, w);
  vToPixel(p, &q, bRadar);
  const S32 iw = (S32)G_ICON_u32GetWidth(pIcon), ih = (S32)G_ICON_u32GetHeight(pIcon);
  const POINT corner{q.x - iw / 2 + 1, q.y - ih / 2};
  G_ICON_vPut(p->pBitmap, pIcon, corner);
  char name[12] = {};
  for (int i = 0; i < 11 && w->sName[i] != 0; ++i) name[i] = w->sName[i];
  const POINT anchor{q.x + iw / 2 + 2, q.y - 8};
  if (bRadar) {
    // On radar the name goes straight over the pane, without a box or casting rings.
    T_NAV_EDIT_vRenderWyptRteTrkName(p->pBitmap, colEntry(35), anchor, pFont16(), name);
    return;
  }
  POINT centre{corner.x + iw / 2, corner.y + ih / 2};
  T_NAV_vDrawCastingRings(p, &centre);
  const U32 tw = T_NAV_EDIT_u32GetWidthWaypointName(pFont16(), name);
  G_BOX_vDrawFilled(p->pBitmap, colEntry(100), anchor, tw + 1, 19);
  T_NAV_EDIT_vRenderWyptRteTrkName(p->pBitmap, colEntry(colourEntry), anchor, pFont16(), name);
}

// ------------------------------------------------------------ casting rings
U32 NAV_OVERLAY_u32CastingRingDiameter(const NAV_VIEW_INFO* p) {
  // Casting rings show only at scale 12 or below and with a positive pixel scale.
  if (p->nChartScale > 12 || p->nPixelsPerMMM <= 0) return 0;
  F32 r = 0.0f;
  // SNCR holds the ring radius; a missing, zero, negative or NaN value draws nothing.
  if (!H_DATABASE_bFetchFloat(FCID("SNCR"), &r) || !(r > 0.0f)) return 0;
  const SCALE_BAR_LENGTHS* e = NAVOVERLAY_pGetScaleBarLengths(p->nChartScale < 8 ? 8 : p->nChartScale);
  const U32 s = U_NAV_u16ScalingMMPerKm(p->ptCenterMM.y);
  const U32 m = e->nMeters;
  const U32 mmPerM = (U32)(m * s) >> 10;
  // Twice the radius, times the pixels per map unit (20 fraction bits) and the map units per
  // metre, with 0.5 added so the cast rounds.
  const double d = (double)r * 2.0 * (double)p->nPixelsPerMMM / 1048576.0 * (double)mmPerM / (double)m + 0.5;
  // A diameter under one pixel or too large for 32 bits gives 0, which callers take as no rings.
  return d >= 1.0 && d < 4.0e9 ? (U32)d : 0;
}

void T_NAV_vDrawCastingRings(NAV_VIEW_INFO* p, const POINT* pCentre) {
  const U32 d = NAV_OVERLAY_u32CastingRingDiameter(p);
  if (d == 0) return;
  G_CIRCLE_vDraw(p->pBitmap, colEntry(39), *pCentre, d);
  // Two circles one pixel apart make the ring two pixels thick.
  G_CIRCLE_vDraw(p->pBitmap, colEntry(39), *pCentre, d + 1);
}

// ------------------------------------------------------------ target rings
void T_NAV_vRenderWaypointTarget(NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  const S32 id = s32Fetch(FCID("ITWP"), 0xFFFF);
  if ((U32)id == 0xFFFF || id < 0) return;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint((U16)id);
  if (w == nullptr || w->u8Status() < 1 || w->u8Status() > 3) return;
  const SCALE_BAR_LENGTHS* e = nullptr;
  // Three rings at one, two and three scale steps around the target waypoint.
  S64 R = nStepMM(p, &e);
  POINT c = ptRelative(p, w->pt);
  const S64 L = nScreenBox(p, bRadar);
  if (L <= 0 || R <= 0) return;
  // Ring points are computed in 64 bits; the pixel conversion divides
  // scales above 65536 itself, so no product leaves 32 bits there.
  GR_CONTEXT* gc = &p->GrContext;
  vSetPalette(gc, 23);
  vTool(gc, BRUSH, 2);
  for (int i = 1; i <= 3; ++i) {
    const S64 radius = R * i;
    bool any = false, lastIn = false;
    // Points every 5 degrees, 0 through 360, so the last point closes the ring; a point outside
    // the box ends the run, and the next inside point starts a new stroke with a pen move.
    for (int a = 0; a <= 360; a += 5) {
      // The integer sine and cosine carry 16 fraction bits; adding 32768 rounds the shift.
      const S64 x = c.x + ((radius * U_NAV_nIntSin(a) + 32768) >> 16);
      const S64 y = c.y + ((radius * U_NAV_nIntCos(a) + 32768) >> 16);
      if (x < -L || x > L || y < -L || y > L) {
        lastIn = false;
        continue;
      }
      POINT q{(S32)x, (S32)y};
      vToPixel(p, &q, bRadar);
      if (lastIn) vPenLine(gc, q.x, q.y);
      else vPenMove(gc, q.x, q.y);
      lastIn = any = true;
    }
    if (!any) continue;
    // The label at the ring's bottom, when that lies near the bitmap.
    POINT pc = c;
    vToPixel(p, &pc, bRadar);
    // The radius goes to pixels the same way as a point, by float scale on radar and by 20-bit
    // fixed point on a chart.
    const S64 rpx = bRadar ? (S64)((F32)radius * p->fPixelsPerMM) : (radius * (S64)p->nPixelsPerMMM + 0x80000) >> 20;
    pc.y = (S32)(pc.y - rpx);
    const BITMAP* b = p->pBitmap;
    // A label is drawn only when its point lies within 32 pixels of the bitmap, so a ring seen
    // only in part may show no number.
    if (pc.x >= -32 && pc.x < b->pixels_wide + 32 && pc.y >= -32 && pc.y < b->pixels_high + 32)
      vStepLabel(p, pc, e, i);
  }
  vToolReset(gc);
}

// ------------------------------------------------------------ trolling grid
void T_NAV_vRenderWaypointGrid(NAV_VIEW_INFO* p, BOOLEAN bRadar) {
  const S32 id = s32Fetch(FCID("IGWP"), 0xFFFF);
  if ((U32)id == 0xFFFF || id < 0) return;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint((U16)id);
  if (w == nullptr || w->u8Status() < 1 || w->u8Status() > 3) return;
  F32 angle = 0.0f;
  // SNGA holds the grid angle; with none stored, no grid is drawn.
  if (!H_DATABASE_bFetchFloat(FCID("SNGA"), &angle)) return;
  const SCALE_BAR_LENGTHS* e = nullptr;
  const S32 S = nStepMM(p, &e);
  const S32 L = nScreenBox(p, bRadar);
  if (L <= 0 || S <= 0) return;
  const POINT c = ptRelative(p, w->pt);
  GP_ROTCONTEXT rot{};
  gr_ResetRotationContext(&rot);
  gr_SetRotationAngle(&rot, angle);
  GR_CONTEXT* gc = &p->GrContext;
  vSetPalette(gc, 23);
  vTool(gc, BRUSH, 2);
  auto place = [&](POINT a) {
    POINT r{};
    U_NAV_vRotatePoint(&rot, &a, &r);
    // Each grid point is turned by the grid angle about the waypoint, then moved onto it, with x
    // wrapped across the date line.
    return POINT{nWrapX((S64)r.x + c.x), (S32)((S64)r.y + c.y)};
  };
  // Seven horizontal and seven vertical lines from -3 to +3 steps make a six-by-six grid centred
  // on the waypoint.
  for (int k = 3; k >= -3; --k) {
    const S32 f = k * S;
    const POINT lines[2][2] = {{{-3 * S, f}, {3 * S, f}}, {{f, -3 * S}, {f, 3 * S}}};
    for (const auto& l : lines) {
      POINT a = place(l[0]), b = place(l[1]);
      U_NAV_vClipLineToBox(&a, &b, -L, L);
      // After clipping, a line whose ends are still outside the box lies wholly off the pane and
      // is skipped.
      if (!bInside(a, L) || !bInside(b, L)) continue;
      vToPixel(p, &a, bRadar);
      vToPixel(p, &b, bRadar);
      vPenMove(gc, a.x, a.y);
      vPenLine(gc, b.x, b.y);
    }
  }
  vToolReset(gc);
  for (int i = 1; i <= 3; ++i) {
    // Labels go at one, two and three steps along the turned up axis, each skipped when outside
    // the box.
    POINT a = place(POINT{0, -i * S});
    if (!bInside(a, L)) continue;
    vToPixel(p, &a, bRadar);
    vStepLabel(p, a, e, i);
  }
}

// ------------------------------------------------------------ proximity flags
void NAV_OVERLAY_vProximityText(F32 fDistance, U32 u32Units, char* sOut, U32 u32Size) {
  // Each unit code gives a short form with no decimals below a threshold, and a two-decimal form
  // above it; unknown codes use kilometres.
  const double d = fDistance;
  switch (u32Units) {
    case 2:
      if (d * 3.2808333290409095 < 1000.0) snprintf(sOut, u32Size, "%3.0fft", dConvertFromInternal(d, D_DISTANCE, U_FEET));
      else snprintf(sOut, u32Size, "%.2fsm", dConvertFromInternal(d, D_DISTANCE, U_STAT_MILES));
      break;
    case 32:
      if (d * 3.775515267229085 < 1000.0) snprintf(sOut, u32Size, "%3.0fft", dConvertFromInternal(d, D_DISTANCE, U_FEET));
      else snprintf(sOut, u32Size, "%.2fnm", dConvertFromInternal(d, D_DISTANCE, U_NAUT_MILES));
      break;
    case 33:
      if (d < 1000.0) snprintf(sOut, u32Size, "%3.0fm", dConvertFromInternal(d, D_DISTANCE, U_METRES));
      else snprintf(sOut, u32Size, "%.2fnm", dConvertFromInternal(d, D_DISTANCE, U_NAUT_MILES));
      break;
    case 4:
      if (d < 1000.0) snprintf(sOut, u32Size, "%3.0fm", dConvertFromInternal(d, D_DISTANCE, U_METRES));
      else snprintf(sOut, u32Size, "%.2fkm", dConvertFromInternal(d, D_DISTANCE, U_KM));
      break;
    default:
      snprintf(sOut, u32Size, "%.2fkm", dConvertFromInternal(d, D_DISTANCE, U_KM));
      break;
  }
}

void T_NAV_vDrawProximityFlag(NAV_VIEW_INFO* p, const POINT* pAnchor, F32 fDistance) {
  char text[32];
  NAV_OVERLAY_vProximityText(fDistance, (U32)H_DATABASE_CurrentUnits(D_DISTANCE), text, sizeof text);
  const S32 w = (S32)G_ICON_u32GetWidth(&PBox_R), h = (S32)G_ICON_u32GetHeight(&PBox_R);
  const S32 wE = (S32)G_ICON_u32GetWidth(&PBox_End_R), hE = (S32)G_ICON_u32GetHeight(&PBox_End_R);
  const S32 mw = (S32)G_ICON_u32GetWidth(&PBox_Middle);
  const S32 t = (S32)G_STRING_u32GetWidth(pFont11(), text);
  // Middle pieces fill the text width past 15 pixels, rounded up: a 40-pixel text with 10-pixel
  // pieces needs 3.
  const S32 n = t > 15 ? (t - 15 + mw - 1) / mw : 0;
  const S32 flagW = w + wE + t - 15;
  const BITMAP* b = p->pBitmap;
  S32 left = b->s32ClipLeft, right = b->s32ClipRight, bottom = b->s32ClipBottom, top = b->s32ClipTop;
  // With ICAC set, the top limit is lowered to 551.
  if (bFetchBool(FCID("ICAC")) && top > 551) top = 551;
  const S32 x = pAnchor->x, y = pAnchor->y;
  // The flag turns left when it would pass the right clip edge and turns down when it would pass
  // the top.
  const bool flipLeft = x + flagW > right, flipBottom = y + h > top;
  const COLOR textColour = colEntry(u32Fetch(FCID("SPAL"), 0) == 2 ? 40 : 32);
  BITMAP* bm = p->pBitmap;
  POINT txt{};
  if (!flipLeft && !flipBottom) {
    // In every placement, a flag that still leaves the clip area is not drawn at all, text
    // included.
    if (y < bottom || y + h > top || x < left || x + h > right) return;
    G_ICON_vPut(bm, &PBox_R, POINT{x, y});
    POINT at{x + w - 1, y + h - hE};
    for (S32 i = 0; i < n; ++i, at.x += mw) G_ICON_vPut(bm, &PBox_Middle, at);
    G_ICON_vPut(bm, &PBox_End_R, at);
    txt = POINT{x + w - 9, y + h - hE + 13};
  } else if (flipLeft && !flipBottom) {
    const S32 xl = x - w + 2;
    if (y < bottom || y + h > top || xl - flagW < left || xl > right) return;
    G_ICON_vPut(bm, &PBox_L, POINT{xl, y});
    const POINT x0{xl - (t - 15) - wE, y + h - hE};
    G_ICON_vPut(bm, &PBox_End_L, x0);
    POINT at{x0.x + wE, x0.y};
    for (S32 i = 0; i < n; ++i, at.x += mw) G_ICON_vPut(bm, &PBox_Middle, at);
    txt = POINT{x0.x + wE - 5, x0.y + 13};
  } else if (!flipLeft && flipBottom) {
    const S32 xb = x + w;
    if (y - h < bottom || y > top || xb < left || xb + h > right) return;
    // The bottom placements draw the left or right cap turned by 180 degrees about the anchor.
    G_ICON_vPutRotatedAngle(bm, &PBox_L, POINT{xb, y}, POINT{xb, y}, M_PI);
    POINT at{xb + 1, y - h + 1};
    for (S32 i = 0; i < n; ++i, at.x += mw) G_ICON_vPut(bm, &PBox_Middle, at);
    G_ICON_vPut(bm, &PBox_End_R, at);
    txt = POINT{xb - 6, y - h + 15};
  } else {
    if (y - h < bottom || y > top || x - flagW < left || x > right) return;
    G_ICON_vPutRotatedAngle(bm, &PBox_R, POINT{x, y}, POINT{x, y}, M_PI);
    const POINT x0{x - w - wE - (t - 15) + 1, y - h + 1};
    G_ICON_vPut(bm, &PBox_End_L, x0);
    POINT at{x0.x + wE, x0.y};
    for (S32 i = 0; i < n; ++i, at.x += mw) G_ICON_vPut(bm, &PBox_Middle, at);
    txt = POINT{x0.x + wE - 3, x0.y + 11};
  }
  G_STRING_vPut(bm, textColour, &txt, pFont11(), text);
}

int T_NAV_iProximitySortCenter(const void* a, const void* b) {
  // Ascending order by distance to the pane centre for qsort; equal values, and any compare with
  // NaN, give 0.
  const F32 x = static_cast<const WP_NODE*>(a)->fDistToCenter, y = static_cast<const WP_NODE*>(b)->fDistToCenter;
  return x > y ? 1 : (x < y ? -1 : 0);
}
int T_NAV_iProximitySortBoat(const void* a, const void* b) {
  // The same ascending order, by distance to the boat.
  const F32 x = static_cast<const WP_NODE*>(a)->fDistToBoat, y = static_cast<const WP_NODE*>(b)->fDistToBoat;
  return x > y ? 1 : (x < y ? -1 : 0);
}
