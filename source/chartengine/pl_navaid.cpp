// Navaids and lights: the features of one navaid group are collected as
// they are read, each gets its icon from its attributes, and when the
// group ends the sectors of its sectored lights are drawn.
#include <cmath>

#include "source/chartengine/gr_raster.h"
#include "source/chartengine/pl_present.h"

namespace {

enum : SINT {
  BCNCAR = 5,
  BCNISD = 6,
  BCNLAT = 7,
  BCNSAW = 8,
  BCNSPP = 9,
  BOYCAR = 11,
  BOYINB = 12,
  BOYISD = 13,
  BOYLAT = 14,
  BOYSAW = 15,
  BOYSPP = 16,
  DAYMAR = 40,
  FOGSIG = 56,
  LIGHTS = 71,
  LITFLT = 72,
  LITVES = 73,
  RADLNE = 109,
  RADRFL = 110,
  RADSTA = 112,
  RDOSTA = 118,
  RETRFL = 121,
  RTPBCN = 124,
  TOPMAR = 143
};
enum : SINT {
  BCNSHP = 1,
  BOYSHP = 2,
  CATCAM = 11,
  CATLIT = 35,
  CATRAS = 51,
  COLOUR = 72,
  LITVIS = 102,
  MARSYS = 103,
  SECTR1 = 122,
  SECTR2 = 123,
  TOPSHP = 135,
  VALNMR = 142
};
enum : ULONG { WHITE = 1, BLACK = 2, RED = 3, GREEN = 4, YELLOW = 6, GREY = 7, BROWN = 8, ORANGE = 11 };
constexpr SINT kFloatingCarrier = 16;

GBITMAPID icon(UCHAR type, SINT ndx, PIXELPOS* pivot) {
  if (ndx < 0) {
    *pivot = PIXELPOS{0, 0};
    return GBITMAPID{PL_NO_ICON, PL_NO_ICON, 1, 1};
  }
  *pivot = pl_IconPivot(type, (UCHAR)ndx);
  return GBITMAPID{type, (UCHAR)ndx, 1, 1};
}

// 1 large set, 0 small set, -1 no view range.
SINT largeSet(const MAPCONTEXT2* mc) {
  // A view range of 0.5 or less picks the large set, so 0.4 gives 1 and 2.0 gives 0. Any failed
  // range read becomes -1, and the callers then return no icon at all.
  FLOAT range = 0;
  if (ctk2r_GetViewRange(mc, &range) != CH2_OK) return -1;
  return range <= 0.5 ? 1 : 0;
}

// A list attribute into up to 15 entries; the count read, 0 when absent.
U32 readList(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, SINT code, ULONG* out, SINT* count) {
  ATTRIBUTEINFO2 a{};
  const U32 st = ch2_GetSpecificAttribute(mc, fc, &a, code);
  // The count is zeroed before the read, so an absent or failed attribute reports 0. In that case
  // out is left untouched and keeps the 255 defaults written by the clear functions.
  if (count) *count = 0;
  // A not-found attribute is treated like an absent one and returns PL_OK. Other error statuses
  // are passed back to the caller.
  if (st != CH2_OK) return CH2_bIsError(st) && st != CH2_ATTRIBUTE_NOT_FOUND ? st : PL_OK;
  if (a.ucAttributeType != 2) return PL_OK;
  // The count is capped at PL_LIST_VALUES, so out must hold that many entries. A longer list
  // copies only its first PL_LIST_VALUES values.
  const SINT n =
      a.uAttributeValue.sList.iNoInList < PL_LIST_VALUES ? a.uAttributeValue.sList.iNoInList : PL_LIST_VALUES;
  for (SINT i = 0; i < n; i++) out[i] = a.uAttributeValue.sList.ucAttributeListValue[i];
  if (count) *count = n;
  return PL_OK;
}

// Reads an enumerated (type 1) attribute into out. When the attribute is missing or of another
// type, out keeps its prior value, which is 255 after a group clear. Not-present and not-found
// count as success; other error statuses are returned.
U32 readEnum(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, SINT code, ULONG* out) {
  ATTRIBUTEINFO2 a{};
  const U32 st = ch2_GetSpecificAttribute(mc, fc, &a, code);
  if (st == CH2_OK && a.ucAttributeType == 1) *out = a.uAttributeValue.ucEnum;
  return CH2_bIsError(st) && st != CH2_ATTRIBUTE_NOT_PRESENT && st != CH2_ATTRIBUTE_NOT_FOUND ? st : PL_OK;
}

// A sector limit: the value, present without a value, or absent.
U32 readSector(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, SINT code, FLOAT* out, BOOL* present) {
  ATTRIBUTEINFO2 a{};
  const U32 st = ch2_GetSpecificAttribute(mc, fc, &a, code);
  // SECTR1 and SECTR2 share one present flag, so either limit marks the sector present. This
  // function never resets the flag to FALSE. A value-below-unknown status leaves out at the -1 set
  // by the clear, which pl_DrawLightSectors draws as a full circle.
  if (st == CH2_OK) {
    *out = a.uAttributeValue.fFloat;
    *present = TRUE;
  } else if (st == CH2_VALUE_BELOW_UNKNOWN) {
    *present = TRUE;
  } else if (CH2_bIsError(st) && st != CH2_ATTRIBUTE_NOT_PRESENT && st != CH2_ATTRIBUTE_NOT_FOUND) {
    return st;
  }
  return PL_OK;
}

// Only these five buoy codes count as floating. BOYCAR is not among them.
bool isFloating(SINT obj) { return obj == BOYINB || obj == BOYISD || obj == BOYLAT || obj == BOYSAW || obj == BOYSPP; }

// The lateral colour pattern: 1 red, 2 green, 0 neither.
SINT lateral(const NAVAID_DATA* e) {
  // Only exact sequences of one to three colours match. {RED, GREEN, RED} gives 1, while {RED,
  // RED} or any four colours give 0.
  const SINT n = e->iNoInList;
  const ULONG* c = e->ulColour;
  if ((n == 1 && c[0] == RED) || (n == 2 && c[0] == RED && c[1] == GREEN) ||
      (n == 3 && c[0] == RED && c[1] == GREEN && c[2] == RED))
    return 1;
  if ((n == 1 && c[0] == GREEN) || (n == 2 && c[0] == GREEN && c[1] == RED) ||
      (n == 3 && c[0] == GREEN && c[1] == RED && c[2] == GREEN))
    return 2;
  return 0;
}

// Whether bearing a lies strictly inside the sector from s to e (clockwise).
bool inside(FLOAT a, FLOAT s, FLOAT e) {
  // The span is measured clockwise and wraps past 360. For s=350 and e=10 the span is 20, and a=5
  // gives d=15, which is inside. The test is strict, so a bearing equal to either limit is
  // outside.
  FLOAT span = e - s;
  if (span < 0) span += 360;
  FLOAT d = std::fmod(a - s, 360.0);
  if (d < 0) d += 360;
  return d > 0 && d < span;
}
// Clockwise width of a sector; a sector from 300 to 60 gives 120.
FLOAT span(const SECTOR_DATA& s) {
  FLOAT v = s.fSectr2 - s.fSectr1;
  return v < 0 ? v + 360 : v;
}
// Two sectors overlap when a limit of either one lies strictly inside the other. Sectors that only
// share an edge, and identical sectors, do not overlap.
bool overlap(const SECTOR_DATA& a, const SECTOR_DATA& b) {
  return inside(a.fSectr1, b.fSectr1, b.fSectr2) || inside(a.fSectr2, b.fSectr1, b.fSectr2) ||
         inside(b.fSectr1, a.fSectr1, a.fSectr2) || inside(b.fSectr2, a.fSectr1, a.fSectr2);
}

// Turns the degree values of the sector limits into the radian angles that gr_DrawArc takes
// alongside M_PI and the rotation.
constexpr DOUBLE kDegree = 0.017453292522222223;

}  // namespace

// An iIndex of -1 means the group is empty, so the next feature goes into slot 0. An object type
// of 255 never counts as floating.
void pl_ClearNavaidGroupData(NAVAID_GROUPDATA* g) {
  for (SINT i = 0; i < PL_GROUP_ENTRIES; i++) {
    g->ucObjtype[i] = 255;
    NAVAID_DATA& d = g->sNavaidData[i];
    for (ULONG& c : d.ulColour) c = 255;
    d.ulCatras = d.ulTopshp = d.ulMarsys = d.ulBoyshp = d.ulBcnshp = d.ulCatcam = 255;
    d.iNoInList = 0;
  }
  g->bIsFloating = FALSE;
  g->iIndex = -1;
}

void pl_ClearLightGroupData(LIGHT_GROUPDATA* g) {
  for (SINT i = 0; i < PL_GROUP_ENTRIES; i++) {
    LIGHT_DATA& d = g->sLightData[i];
    for (SINT k = 0; k < PL_LIST_VALUES; k++) d.ulColour[k] = d.ulCatlit[k] = d.ulLitvis[k] = 255;
    // The -1 limits with the flag off are the defaults that readSector and pl_DrawLightSectors
    // rely on when a limit is missing.
    g->sSectorData[i] = SECTOR_DATA{-1, -1, FALSE};
  }
  g->iIndex = -1;
}

GBITMAPID pl_ProcessNavaidBitmaps(const MAPCONTEXT2* mc, SINT obj, const NAVAID_DATA* e, PIXELPOS* pivot,
                                  PL_PRESENTATION) {
  const SINT large = largeSet(mc);
  // Without a view range, every navaid gets no icon.
  if (large < 0) return icon(PL_NO_ICON, -1, pivot);
  const UCHAR set = large ? PL_ICON_NAVAIDS : PL_ICON_SMNAVAIDS;
  const SINT n = e->iNoInList;
  const ULONG c1 = e->ulColour[0], c2 = e->ulColour[1], c3 = e->ulColour[2];
  // both draws from the set chosen by the view range, while big always uses the large navaid set.
  auto both = [&](SINT ndx) { return icon(set, ndx, pivot); };
  auto big = [&](SINT ndx) { return icon(PL_ICON_NAVAIDS, ndx, pivot); };
  switch (obj) {
    case BCNCAR: return both(4);
    case BCNISD: return both(n == 3 && c1 == BLACK && c2 == RED && c3 == BLACK ? 13 : 4);
    case BCNLAT: {
      const SINT pattern = lateral(e);
      // base is the fallback when no marking system applies: 1 for a red pattern, 2 for green, and
      // 4 for no colours or more than three. Any other mix of one to three colours gives -1, no
      // icon; for example a single YELLOW gives -1.
      const SINT base = pattern == 1 ? 1 : pattern == 2 ? 2 : (n > 3 || n == 0) ? 4 : -1;
      // With MARSYS 1 or 2 and a lateral pattern, each system has its own pair of icons, so MARSYS
      // 2 with pattern 1 gives 21. Other MARSYS 1 or 2 beacons still use the large set with base.
      if (e->ulMarsys == 1 && pattern != 0) return big(pattern == 1 ? 19 : 22);
      if (e->ulMarsys == 2 && pattern != 0) return big(pattern == 1 ? 21 : 20);
      if (e->ulMarsys == 1 || e->ulMarsys == 2) return big(base);
      return both(base);
    }
    // Needs at least two colours, with white and red first in either order.
    case BCNSAW: return both(n >= 2 && ((c1 == WHITE && c2 == RED) || (c1 == RED && c2 == WHITE)) ? 14 : 4);
    case BCNSPP:
      if (n != 1) return both(4);
      return both(c1 == YELLOW ? 3 : c1 == GREY ? 6 : (c1 == BROWN || c1 == ORANGE) ? 5 : 4);
    // The index depends on the set as well as the object: 81 in the large set and 77 in the small
    // one.
    case BOYCAR: return both(large ? 81 : 77);
    case BOYINB: return big(n == 1 && c1 == RED ? 142 : n == 1 && c1 == GREEN ? 143 : 141);
    case BOYISD: return big(147);
    case BOYLAT: {
      if (n == 1 && c1 == RED) return big(142);
      if (n == 2 && c1 == RED && c2 == GREEN) return big(149);
      if (n == 3 && c1 == RED && c2 == GREEN && c3 == RED) return big(145);
      if (n == 1 && c1 == GREEN) return big(143);
      if (n == 2 && c1 == GREEN && c2 == RED) return big(150);
      if (n == 3 && c1 == GREEN && c2 == RED && c3 == GREEN) return big(146);
      return big(141);
    }
    case BOYSAW: return big(148);
    case BOYSPP: return big(n == 1 && c1 == YELLOW ? 144 : n >= 2 && c1 == RED && c2 == GREEN ? 149 : 141);
    case DAYMAR: return big(e->ulTopshp == 24 ? 154 : e->ulTopshp == 25 ? 155 : 153);
    case FOGSIG: return big(156);
    case LITFLT: return both(large ? 157 : 138);
    case LITVES: return both(large ? 158 : 139);
    case RADLNE: return icon(PL_NO_ICON, -1, pivot);
    case RADRFL: return big(159);
    // CATRAS 1 and 2 use navaid icons. Any other value, including the cleared 255, falls back to
    // point icon 10.
    case RADSTA:
      if (e->ulCatras == 1) return big(151);
      if (e->ulCatras == 2) return big(160);
      return icon(PL_ICON_POINT, 10, pivot);
    case RDOSTA: return big(160);
    case RETRFL: return big(162);
    case RTPBCN: return big(161);
    case TOPMAR:
      // Only these five top shapes have icons; any other shape gives none.
      switch (e->ulTopshp) {
        case 4: return both(large ? 170 : 147);
        case 10: return both(large ? 168 : 145);
        case 11: return both(large ? 167 : 144);
        case 13: return both(large ? 165 : 142);
        case 14: return both(large ? 166 : 143);
        default: return icon(PL_NO_ICON, -1, pivot);
      }
    default: return icon(PL_ICON_POINT, 17, pivot);
  }
}

GBITMAPID pl_ProcessLightBitmaps(const MAPCONTEXT2* mc, SINT carrier, const LIGHT_DATA* e, PIXELPOS* pivot,
                                 PL_PRESENTATION, SINT) {
  const SINT large = largeSet(mc);
  if (large < 0) return icon(PL_NO_ICON, -1, pivot);
  const ULONG c = e->ulColour[0], k = e->ulCatlit[0];
  // Categories 8, 11 and 9 use fixed icons, and their pivots overwrite the one that icon() looked
  // up.
  if (k == 8 || k == 11) {
    GBITMAPID id = icon(PL_ICON_LIGHTS, 0, pivot);
    *pivot = PIXELPOS{5, 11};
    return id;
  }
  if (k == 9) {
    GBITMAPID id = icon(PL_ICON_LIGHTS, 9, pivot);
    *pivot = PIXELPOS{8, 12};
    return id;
  }
  // Lights on floating carriers always use the large lights set: green 12, yellow 13, red 11, and
  // any other colour 10.
  if (carrier == kFloatingCarrier)
    return icon(PL_ICON_LIGHTS, c == GREEN ? 12 : c == YELLOW ? 13 : c == RED ? 11 : 10, pivot);
  const UCHAR set = large ? PL_ICON_LIGHTS : PL_ICON_SMALL_LIGHTS;
  // The small set is the large order shifted down by one, so red is index 2 when large and 1 when
  // small.
  const SINT ndx = c == GREEN ? 3 : c == YELLOW ? 4 : c == RED ? 2 : 1;
  return icon(set, large ? ndx : ndx - 1, pivot);
}

// Draws a line along angle from start to start+length pixels away from (x, y). For example, angle
// 0, start 5 and length 140 draw from x+5 to x+145. Patterning is switched off after every call,
// whether or not it was switched on.
U32 plr_DrawOrientedBeam(GR_CONTEXT* gc, SINT x, SINT y, WL_COLOR colour, SINT length, SINT start, DOUBLE angle,
                         BOOL pattern, SINT patternIndex) {
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);
  gr_SetColor(gc, (S32)colour);
  if (pattern) {
    gr_SetPatternType(gc, 0);
    gr_SetPatternIndex(gc, patternIndex);
    gr_SetPatternStatus(gc, 1);
  }
  const DOUBLE cs = std::cos(angle), sn = std::sin(angle);
  gr_SetAbsPenPos(gc, x + (SINT)std::lround(start * cs), y + (SINT)std::lround(start * sn));
  const U32 st = gr_DrawRelLine(gc, (SINT)std::lround(length * cs), (SINT)std::lround(length * sn));
  gr_SetPatternStatus(gc, 0);
  return CH2_bIsError(st) ? st : PL_OK;
}

// Walks the lights up to iIndex and draws only the sector-present ones. It stops at the first
// drawing error and returns it, so later sectors are not drawn.
U32 pl_DrawLightSectors(GR_CONTEXT* gc, const LIGHT_GROUPDATA* lights, SINT x, SINT y, DOUBLE rotation) {
  U32 result = PL_OK;
  for (SINT i = 0; i <= lights->iIndex && i < PL_GROUP_ENTRIES; i++) {
    const SECTOR_DATA& s = lights->sSectorData[i];
    if (!s.bIsSectorPresent) continue;
    const LIGHT_DATA& l = lights->sLightData[i];
    const ULONG vis = l.ulLitvis[0], c = l.ulColour[0];
    // Visibility 3, 7 or 8 selects one fixed line style. Other lights are coloured by their first
    // colour: white and yellow share 11, red is 9, green is 10, and anything else is 13.
    if (vis == 3 || vis == 7 || vis == 8) {
      plu_PrepareWLForDrawing(gc, 0, 1, 8, 0, 2);
    } else {
      const WL_COLOR colour = (c == WHITE || c == YELLOW) ? 11 : c == RED ? 9 : c == GREEN ? 10 : 13;
      plu_PrepareWLForDrawing(gc, 0, 2, colour, 0, 99);
    }
    gr_SetAbsPenPos(gc, x, y);
    U32 st;
    // Equal limits or a missing (-1) limit draw a full circle of radius 30 as two half arcs. The
    // pen is moved back to the centre before each half.
    if (s.fSectr1 == s.fSectr2 || s.fSectr1 == -1 || s.fSectr2 == -1) {
      st = gr_DrawArc(gc, 0, 0, 0, M_PI, 30);
      gr_SetAbsPenPos(gc, x, y);
      if (!CH2_bIsError(st)) st = gr_DrawArc(gc, 0, 0, M_PI, 2 * M_PI, 30);
    } else {
      // The radius becomes 90 when a strictly wider sector of the group overlaps this one. A 10–40
      // sector under a 0–180 sector is drawn at 90, while the 0–180 sector stays at 60.
      SINT radius = 60;
      for (SINT j = 0; j <= lights->iIndex && j < PL_GROUP_ENTRIES; j++) {
        const SECTOR_DATA& o = lights->sSectorData[j];
        if (j == i || !o.bIsSectorPresent || o.fSectr1 == -1 || o.fSectr2 == -1 || o.fSectr1 == o.fSectr2) continue;
        if (span(o) > span(s) && overlap(s, o)) radius = 90;
      }
      // Each limit becomes -90 minus its bearing, turned into radians, plus the rotation. The arc
      // runs from the SECTR2 angle a1 to the SECTR1 angle a2.
      const DOUBLE a1 = rotation + (-90 - s.fSectr2) * kDegree, a2 = rotation + (-90 - s.fSectr1) * kDegree;
      st = gr_DrawArc(gc, 0, 0, a1, a2, radius);
      // The style is reset before the two limit beams so they draw in colour 8 with pattern 4
      // rather than in the sector's style.
      plu_ResetWL(gc);
      if (!CH2_bIsError(st)) st = plr_DrawOrientedBeam(gc, x, y, 8, 140, 5, a1, TRUE, 4);
      if (!CH2_bIsError(st)) st = plr_DrawOrientedBeam(gc, x, y, 8, 140, 5, a2, TRUE, 4);
    }
    // The reset runs for each drawn light, including on error, so the line style does not carry
    // into the next light.
    plu_ResetWL(gc);
    if (CH2_bIsError(st)) {
      result = st;
      break;
    }
  }
  return result;
}

// Called for each feature of a navaid group. Lights are appended to lights and other objects to
// navaids, and each gets its icon at once. When the group flag is clear the group is complete:
// sectors are drawn if gc is given, and both groups are cleared even if drawing failed.
U32 pl_DrawNavaids(MAPCONTEXT2* mc, FEATURECONTEXT2* fc, GR_CONTEXT* gc, GBITMAPINFO* symbol, PIXELPOS* pivot, SINT x,
                   SINT y, DOUBLE rotation, const RESOURCECONTEXT2*, PL_TOGGLE lightSectors,
                   PL_PRESENTATION presentation, NAVAID_GROUPDATA* navaids, LIGHT_GROUPDATA* lights, SINT perspective) {
  const SINT obj = fc->sFeatureRecordInfo.ucS57Type;
  *symbol = GBITMAPINFO{PL_NO_ICON, PL_NO_ICON, 1, 1};
  *pivot = PIXELPOS{0, 0};
  if (obj != LIGHTS) {
    const SINT n = navaids->iIndex + 1;
    // A full group returns PL_GROUP_FULL without storing the feature or clearing the group.
    if (n >= PL_GROUP_ENTRIES) return PL_GROUP_FULL;
    NAVAID_DATA& e = navaids->sNavaidData[n];
    navaids->ucObjtype[n] = (UCHAR)obj;
    U32 st = readList(mc, fc, COLOUR, e.ulColour, &e.iNoInList);
    if (st == PL_OK) st = readEnum(mc, fc, CATRAS, &e.ulCatras);
    if (st == PL_OK) st = readEnum(mc, fc, TOPSHP, &e.ulTopshp);
    if (st == PL_OK) st = readEnum(mc, fc, MARSYS, &e.ulMarsys);
    if (st == PL_OK) st = readEnum(mc, fc, BOYSHP, &e.ulBoyshp);
    if (st == PL_OK) st = readEnum(mc, fc, BCNSHP, &e.ulBcnshp);
    if (st == PL_OK) st = readEnum(mc, fc, CATCAM, &e.ulCatcam);
    if (st != PL_OK) return st;
    // iIndex advances only after every read succeeded, so a failed read does not add the feature
    // and the next feature reuses the slot.
    navaids->iIndex = n;
    // bIsFloating stays set for the rest of the group and is reset only by
    // pl_ClearNavaidGroupData.
    if (isFloating(obj)) navaids->bIsFloating = TRUE;
    *symbol = pl_ProcessNavaidBitmaps(mc, obj, &e, pivot, presentation);
  } else {
    const SINT n = lights->iIndex + 1;
    if (n >= PL_GROUP_ENTRIES) return PL_GROUP_FULL;
    LIGHT_DATA& l = lights->sLightData[n];
    SECTOR_DATA& s = lights->sSectorData[n];
    U32 st = readList(mc, fc, COLOUR, l.ulColour, nullptr);
    if (st == PL_OK) st = readList(mc, fc, CATLIT, l.ulCatlit, nullptr);
    if (st == PL_OK) st = readList(mc, fc, LITVIS, l.ulLitvis, nullptr);
    if (st != PL_OK) return st;
    ATTRIBUTEINFO2 a{};
    const U32 range = ch2_GetSpecificAttribute(mc, fc, &a, VALNMR);
    // A missing or failed range read stores 0 and is not treated as an error.
    l.fValnmr = range == CH2_OK ? a.uAttributeValue.fFloat : 0;
    // When sectors are off, the slot keeps its cleared -1 limits and is not present, so the light
    // gets a colour icon and no sector.
    if (lightSectors == PL_TOGGLE_ON) {
      st = readSector(mc, fc, SECTR1, &s.fSectr1, &s.bIsSectorPresent);
      if (st == PL_OK) st = readSector(mc, fc, SECTR2, &s.fSectr2, &s.bIsSectorPresent);
      if (st != PL_OK) return st;
    }
    lights->iIndex = n;
    if (s.bIsSectorPresent) {
      *symbol = icon(PL_ICON_POINT, 52, pivot);
    } else {
      bool floating = false;
      // Only navaids already stored in this group are scanned, so a light read before its buoy is
      // not drawn as floating.
      for (SINT i = 0; i <= navaids->iIndex && i < PL_GROUP_ENTRIES; i++) floating |= isFloating(navaids->ucObjtype[i]);
      *symbol = pl_ProcessLightBitmaps(mc, floating ? kFloatingCarrier : LIGHTS, &l, pivot, presentation, perspective);
    }
  }
  if (!fc->sFeatureRecordInfo.bGroupFlag) {
    const U32 st = gc != nullptr ? pl_DrawLightSectors(gc, lights, x, y, rotation) : PL_OK;
    pl_ClearNavaidGroupData(navaids);
    pl_ClearLightGroupData(lights);
    if (CH2_bIsError(st)) return st;
  }
  return PL_OK;
}
