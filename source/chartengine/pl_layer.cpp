// The presentation's start-up, layer switching and dispatch, the area and
// line layers, the chart-detail group filter, depth conversion, placement
// of coordinates in the rotated image and the drawing state.
#include <cmath>

#include "source/chartengine/gr_raster.h"
#include "source/chartengine/pl_present.h"
#include "data/chart_symbols.h"
#include "source/graphics/u_poly.h"

namespace {

// Module flags of the seabed areas: single words, written by the chart
// layer code and read during renders.
volatile BOOL s_creekBeds = TRUE;
// Together with the TRUE above, this is the state that plt_SetLayerOnOff restores when it switches
// everything on (mode 2 or a missing list). The pl_ setters and getters further down write and
// read these flags directly.
volatile BOOL s_natureOfSeabed = FALSE;

// S-57 object classes by the engine's object type codes.
enum : SINT {
  // These values are compared with fc->sFeatureRecordInfo.ucS57Type. pltr_DrawAreaLayer tests the
  // literal 46 instead of DRGARE, so the two must stay equal.
  ACHARE = 1,
  ADMARE = 3,
  BRIDGE = 17,
  CANALS = 22,
  CBLSUB = 26,
  COALNE = 29,
  DEPCNT = 42,
  DRGARE = 46,
  FAIRWY = 52,
  FLODOC = 54,
  HULKES = 66,
  MARCUL = 92,
  NAVLNE = 95,
  OBSTRN = 96,
  PONTON = 105,
  PYLONS = 108,
  RCRTCL = 115,
  RIVERS = 122,
  UWTROC = 154,
  WRECKS = 159
};
// These are attribute codes for ch2_GetSpecificAttribute, not object classes.
constexpr SINT RESTRN = 120, VALDCO = 138, VALSOU = 143;

// Only a status of exactly CH2_OK counts as found. Any other status, error or not, returns false,
// and the contents of a must not be read then.
bool attribute(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, SINT code, ATTRIBUTEINFO2* a) {
  const U32 st = ch2_GetSpecificAttribute(mc, fc, a, code);
  return st == CH2_OK;
}

// The whole degrees of a rotation (truncated).
SINT wholeDegrees(const GP_ROTCONTEXT* rot) { return rot == nullptr ? 0 : (SINT)(rot->AngleRad * 57.29577951308); }

// Below the header's maximum overview scaling, features are filtered by view only; at or above it,
// also by zoom. For example, iScaling equal to iMaxOvz gets both flags.
SINT featureFlags(const MAPCONTEXT2* mc) {
  return mc->sMapZoom.iScaling < mc->sMapHeader.sEnvLim.iMaxOvz ? CH2_FILTER_VIEW : CH2_FILTER_VIEW | CH2_FILTER_ZOOM;
}

// With no checkpoint callback the render never stops. A nonzero return from the callback makes the
// caller return PL_STOPPED.
bool stop(PLTK_WINDOWINFO* wi) { return wi->pCheckpointFunction != nullptr && wi->pCheckpointFunction(wi) != 0; }

}  // namespace

// ---------------------------------------------------------------- start-up

U32 pl_InstallPatternsAndBitmaps(void) {
  // Each row is handed to gr_InitBitmap unchanged.
  struct Icons {
    const U8* table;
    SINT type, width, height, bytes, count;
  };
  // The tables are installed in this order. The first error is returned at once, and the tables
  // after it stay uninstalled.
  const Icons icons[] = {
      {Icon_Table_Lights, PL_ICON_LIGHTS, 18, 18, 216, Icon_Table_Lights_Count},
      {Icon_Table_Small_Lights, PL_ICON_SMALL_LIGHTS, 21, 33, 396, Icon_Table_Small_Lights_Count},
      {Icon_Table_Navaids, PL_ICON_NAVAIDS, 32, 28, 448, Icon_Table_Navaids_Count},
      {Icon_Table_Point, PL_ICON_POINT, 29, 33, 528, Icon_Table_Point_Count},
      {Icon_Table_SmallWRO, PL_ICON_SMALLWRO, 14, 12, 96, Icon_Table_SmallWRO_Count},
      {Icon_Table_SMNavaids, PL_ICON_SMNAVAIDS, 24, 15, 180, Icon_Table_SMNavaids_Count},
      {Icon_Table_TrackRoute, PL_ICON_TRACKROUTE, 30, 29, 464, Icon_Table_TrackRoute_Count},
      {Icon_Table_WRO, PL_ICON_WRO, 28, 21, 336, Icon_Table_WRO_Count},
      {Icon_Table_Panoromic, PL_ICON_PANORAMIC, 23, 23, 276, Icon_Table_Panoromic_Count},
      {Icon_Table_PSGII, PL_ICON_PSGII, 20, 20, 240, Icon_Table_PSGII_Count},
  };
  for (const Icons& i : icons) {
    const U32 st = gr_InitBitmap(nullptr, i.table, i.type, i.width, i.height, i.bytes, i.count);
    if (CH2_bIsError(st)) return st;
  }
  struct Patterns {
    const U8* table;
    SINT type, width, height, bytes;
  };
  const Patterns patterns[] = {
      {PL_Pattern_Table8x8, 0, 8, 8, 8},
      {PL_Pattern_Table16x16, 1, 16, 16, 32},
      {PL_Pattern_Table64x64, 3, 64, 64, 512},
      {PL_Pattern_Table104x104, 4, 104, 104, 1352},
      {PL_Pattern_Table105x105, 5, 105, 105, 1470},
  };
  // Same early return as for the icons: a failing pattern leaves the later ones uninstalled.
  for (const Patterns& p : patterns) {
    const U32 st = gr_InitPattern(p.table, p.type, p.width, p.height, p.bytes);
    if (CH2_bIsError(st)) return st;
  }
  return PL_OK;
}

// A pivot table holds two bytes per icon, x then y. For example, ndx 3 reads table[6] and
// table[7]. An unknown type, or an index at or beyond that type's icon count, yields {0, 0}.
PIXELPOS pl_IconPivot(UCHAR type, UCHAR ndx) {
  const U8* table = nullptr;
  SINT count = 0;
  switch (type) {
    case PL_ICON_NAVAIDS: table = Pivot_Table_Navaids, count = Icon_Table_Navaids_Count; break;
    case PL_ICON_POINT: table = Pivot_Table_Point, count = Icon_Table_Point_Count; break;
    case PL_ICON_SMALLWRO: table = Pivot_Table_SmallWRO, count = Icon_Table_SmallWRO_Count; break;
    case PL_ICON_LIGHTS: table = Pivot_Table_Lights, count = Icon_Table_Lights_Count; break;
    case PL_ICON_WRO: table = Pivot_Table_WRO, count = Icon_Table_WRO_Count; break;
    case PL_ICON_TRACKROUTE: table = Pivot_Table_TrackRoute, count = Icon_Table_TrackRoute_Count; break;
    case PL_ICON_SMNAVAIDS: table = Pivot_Table_SMNavaids, count = Icon_Table_SMNavaids_Count; break;
    case PL_ICON_SMALL_LIGHTS: table = Pivot_Table_Small_Lights, count = Icon_Table_Small_Lights_Count; break;
    case PL_ICON_PANORAMIC: table = Pivot_Table_Panoromic, count = Icon_Table_Panoromic_Count; break;
    case PL_ICON_PSGII: table = Pivot_Table_PSGII, count = Icon_Table_PSGII_Count; break;
    default: break;
  }
  if (table == nullptr || ndx >= count) return PIXELPOS{0, 0};
  return PIXELPOS{table[2 * ndx], table[2 * ndx + 1]};
}

// ---------------------------------------------------------------- window info and switches

U32 pltr_InitWL(PLTK_WINDOWINFO* wi, GR_CONTEXT* gc, GP_ROTCONTEXT* rot, POINT* centreRel, POINT* centrePixel) {
  *wi = PLTK_WINDOWINFO{};
  // Only the pointers are stored. Whatever they point to must outlive every use of wi.
  wi->ptrGC = gc;
  wi->ptrRotContext = rot;
  wi->ptrCenterRel = centreRel;
  wi->ptrCenterPixel = centrePixel;
  return PL_OK;
}

// groups and layers are arrays of lists, each array ended by nullptr. A group list ends at 0xFF,
// and group numbers of PL_GROUPS or more are ignored. A layer list ends at 0, so layer code 0
// cannot be switched on here.
U32 plt_SetLayerOnOff(PLTK_WINDOWINFO* wi, MAPCONTEXT2* mc, SINT mode, const UCHAR* const* groups,
                      const UCHAR* const* layers) {
  if (mode == 2 || groups == nullptr || layers == nullptr) {
    for (BOOL& g : wi->pltGroupOn) g = TRUE;
    s_creekBeds = TRUE;
    s_natureOfSeabed = FALSE;
    return ch2_SetAllLayersOn(mc);
  }
  // All groups are cleared first, so afterwards only the listed groups are on.
  for (BOOL& g : wi->pltGroupOn) g = FALSE;
  for (const UCHAR* const* list = groups; *list != nullptr; list++)
    for (const UCHAR* g = *list; *g != 0xFF; g++)
      if (*g < PL_GROUPS) wi->pltGroupOn[*g] = TRUE;
  // On the first failing ch2_SetLayerOn, the layers listed before it stay on and all later ones
  // stay off.
  U32 st = ch2_SetAllLayersOff(mc);
  if (CH2_bIsError(st)) return st;
  for (const UCHAR* const* list = layers; *list != nullptr; list++)
    for (const UCHAR* l = *list; *l != 0; l++) {
      st = ch2_SetLayerOn(mc, *l);
      if (CH2_bIsError(st)) return st;
    }
  return PL_OK;
}

void pl_CreekBedsOn(BOOL on) { s_creekBeds = on; }
void pl_NatureOfSeabedOn(BOOL on) { s_natureOfSeabed = on; }
BOOL pl_AreCreekBedsOn(void) { return s_creekBeds; }
BOOL pl_IsNatureOfSeabedOn(void) { return s_natureOfSeabed; }

// ---------------------------------------------------------------- group filter

SINT pl_UserChartDetailGroup(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, UCHAR code) {
  // This is the feature's object class. code is the layer code, so groups depend on both.
  const SINT obj = fc->sFeatureRecordInfo.ucS57Type;
  ATTRIBUTEINFO2 a{};
  // The result is a group index into pltGroupOn. -1 means always drawn and -2 means never drawn
  // (see pl_ProcessUserChartDetail).
  switch (code) {
    case 9:
    case 10: return obj == ADMARE ? 18 : 20;
    case 12:
    case 13:
    case 14:
      // Anchorage areas whose RESTRN list (attribute type 2) contains the value 1 go to group 14.
      // All others under these codes go to 13.
      if (obj == ACHARE && attribute(mc, fc, RESTRN, &a) && a.ucAttributeType == 2) {
        // The count is capped at PL_LIST_VALUES so the loop stays inside ucAttributeListValue.
        const SINT n =
            a.uAttributeValue.sList.iNoInList < PL_LIST_VALUES ? a.uAttributeValue.sList.iNoInList : PL_LIST_VALUES;
        for (SINT i = 0; i < n; i++)
          if (a.uAttributeValue.sList.ucAttributeListValue[i] == 1) return 14;
      }
      return 13;
    case 20:
    case 22: return 11;
    case 25:
    case 26: return obj == CBLSUB ? 20 : 6;
    case 32:
    case 33:
    case 34: return obj == PYLONS || obj == BRIDGE ? 6 : 20;
    case 37:
    case 38:
      if (obj == DEPCNT) {
        // A depth contour without VALDCO is never drawn. A VALDCO of exactly 0 falls in group 4,
        // and any other value is always drawn.
        if (!attribute(mc, fc, VALDCO, &a)) return -2;
        return a.uAttributeValue.fFloat == 0 ? 4 : -1;
      }
      return -1;
    case 16:
    case 136:
    case 137:
    case 138: return -1;
    case 60:
    case 61:
    case 62: return obj == COALNE ? 5 : -1;
    case 80:
    case 82: return 17;
    case 84:
    case 85:
    case 86: return 19;
    case 88:
    case 89:
    case 90: return 7;
    case 100:
    case 101:
    case 102: return 6;
    case 113: return -2;
    case 117:
    case 118:
    case 157:
    case 158:
    case 168:
    case 170: return 15;
    case 140: return 0;
    case 148:
    case 149:
    case 150:
      if (obj == FAIRWY) return 3;
      if (obj == NAVLNE) return 20;
      if (obj == RCRTCL) return 10;
      return 9;
    case 181:
    case 182: return 3;
    case 173:
    case 174: return obj == RIVERS || obj == CANALS ? 2 : 20;
    case 96:
    case 97:
    case 98:
    case 144:
    case 145:
    case 146: return 1;
    default: break;
  }
  // Codes not listed above come here. Floating docks, hulks and pontoons are always drawn.
  if (obj == FLODOC || obj == HULKES || obj == PONTON) return -1;
  if (obj == MARCUL || obj == OBSTRN || obj == UWTROC || obj == WRECKS) {
    // Without a sounding the danger counts as isolated.
    if (!attribute(mc, fc, VALSOU, &a)) return 1;
    // For example, a VALSOU of 50 gives group 1, while 50.5 gives group 20.
    return a.uAttributeValue.fFloat <= 50 ? 1 : 20;
  }
  return 20;
}

// A group of -1 passes whatever the switches say. -2, or any index outside 0..PL_GROUPS-1, is
// rejected. Every other group follows the switch set by plt_SetLayerOnOff.
BOOL pl_ProcessUserChartDetail(const PLTK_WINDOWINFO* wi, const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, UCHAR code) {
  const SINT g = pl_UserChartDetailGroup(mc, fc, code);
  if (g == -1) return TRUE;
  if (g < 0 || g >= PL_GROUPS) return FALSE;
  return wi->pltGroupOn[g];
}

// ---------------------------------------------------------------- depth conversion

U32 pl_ConvertDepthValue(SLONG* value, SINT cardUnit, SINT displayUnit) {
  // The factors are fixed point with 1024 as one. Rows are display units 1..3 and columns are card
  // units 2..4. For example, display 1 and card 3 give 3359, so 100 becomes 100*3359/1024 = 328.
  static const S32 factor[3][3] = {{1024, 3359, 560}, {312, 1024, 170}, {1871, 6141, 1024}};
  if (displayUnit < 1 || displayUnit > 3 || cardUnit < 2 || cardUnit > 4) return PL_BAD_UNITS;
  const S32 f = factor[displayUnit - 1][cardUnit - 2];
  // The product is formed in 64 bits so that large depths do not overflow before the division. The
  // division truncates toward zero, so -100 with factor 3359 gives -328.
  if (f != 1024) *value = (SLONG)((S64)*value * f / 1024);
  return PL_OK;
}

// ---------------------------------------------------------------- placement

U32 plr_RotateVectorialData(const PLTK_WINDOWINFO* wi, const GP_ROTCONTEXT* rot, SINT* points, SINT count,
                            BOOL rotate) {
  // Each point is moved from the chart-relative centre c to the pixel centre p, and is turned
  // about c on the way when rotation applies.
  const POINT c = *wi->ptrCenterRel, p = *wi->ptrCenterPixel;
  const SINT deg = wholeDegrees(rot);
  // The angle is whole degrees truncated. For example, 0.9 degrees counts as 0, and with equal
  // centres the points are left untouched.
  if (deg == 0 && c.x == p.x && c.y == p.y) return PL_OK;
  // The angle is taken from rot, but the turn itself uses wi->ptrRotContext. Both must be set for
  // a rotation to happen.
  const bool turn = deg != 0 && rotate && wi->ptrRotContext != nullptr;
  // points holds x,y pairs. With an odd count, the last value is left as it is.
  for (SINT i = 0; i + 1 < count; i += 2) {
    SINT dx = points[i] - c.x, dy = points[i + 1] - c.y;
    if (turn) gr_RotatePoint(wi->ptrRotContext, dx, dy, &dx, &dy);
    points[i] = dx + p.x;
    points[i + 1] = dy + p.y;
  }
  return PL_OK;
}

U32 plr_RotatePointOnChartArea(const PLTK_WINDOWINFO* wi, const POINT* in, BOOL rotate, POINT* out) {
  SINT xy[2] = {in->x, in->y};
  // The window's own rotation context is passed as rot. The status is not checked, since the call
  // returns PL_OK on every path.
  plr_RotateVectorialData(wi, wi->ptrRotContext, xy, 2, rotate);
  *out = POINT{xy[0], xy[1]};
  return PL_OK;
}

// ---------------------------------------------------------------- drawing state

U32 plu_PrepareWLForDrawing(GR_CONTEXT* gc, UCHAR mode, SINT width, WL_COLOR colour, UCHAR type, UCHAR index) {
  // A width of 1 or less, including 0 or a negative value, gives the standard pen of size 1. Wider
  // lines use the brush sized to width.
  gr_SetGMode(gc, mode);
  if (width <= 1) {
    gr_SetDrawingTool(gc, STD_PEN);
    gr_SetPixelSize(gc, 1);
  } else {
    gr_SetDrawingTool(gc, BRUSH);
    gr_SetPixelSize(gc, width);
  }
  gr_SetColor(gc, (S32)colour);
  // The pattern is off for index 99 whatever the type, and off when type and index are both 0. For
  // example, type 0 with index 3 turns it on.
  const bool on = index != 99 && (type != 0 || index != 0);
  if (on) {
    gr_SetPatternType(gc, type);
    gr_SetPatternIndex(gc, index);
  }
  // The status is always written, so a pattern from an earlier style never carries over.
  gr_SetPatternStatus(gc, on ? 1 : 0);
  return PL_OK;
}

U32 plr_PrepareWLForDrawingLines(const LINE_DATA* line, GR_CONTEXT* gc) {
  // Line patterns always use type 0 with LineType as the index. So LineType 0 or 99 draws a plain
  // line.
  return plu_PrepareWLForDrawing(gc, line->Mode, line->PixelSize, line->LineColor, 0, line->LineType);
}

U32 plu_ResetWL(GR_CONTEXT* gc) {
  // This undoes plu_PrepareWLForDrawing except for the colour, which is left as it was.
  gr_SetGMode(gc, GR_MODE_COPY);
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);
  gr_SetPatternStatus(gc, 0);
  return PL_OK;
}

// buffer[0] is the number of ints that follow, so buffer[0]=6 gives 3 points and 2 segments. A
// line leaves out its end pixel, so joints are drawn once and the polyline's last point is not
// drawn.
U32 plur_DrawLineBuffer(GR_CONTEXT* gc, const SINT* buffer) {
  const SINT n = buffer[0] / 2;
  U32 result = PL_OK;
  for (SINT i = 0; i + 1 < n; i++) {
    gr_SetAbsPenPos(gc, buffer[1 + 2 * i], buffer[2 + 2 * i]);
    const U32 st = gr_DrawAbsLine(gc, buffer[3 + 2 * i], buffer[4 + 2 * i]);
    if (CH2_bIsError(st)) {
      result = st;
      break;
    }
  }
  // The pattern is switched off even after an error, so the next draw starts unpatterned.
  gr_SetPatternStatus(gc, 0);
  return result;
}

GR_CONTEXT* plur_GetChartAreaGC(const PLTK_WINDOWINFO* wi) { return wi->ptrGC; }

// ---------------------------------------------------------------- layer dispatch

U32 pltr_DrawLayer(PLTK_WINDOWINFO* wi, MAPCONTEXT2* mc, const RESOURCECONTEXT2* rc, const PLT_CONSTDBASE* cd,
                   SINT first, PL_DRAW_FLAGS* flags) {
  // The layer cursor persists across calls on a thread. A call with first == 1 resets it and
  // starts the layer walk again. Later calls continue from it, so the calls of one walk must stay
  // on one thread.
  static thread_local LAYERCONTEXT2 lc;
  flags->bRequiredRedraw = FALSE;
  if (first == 1) lc = LAYERCONTEXT2{};
  const U32 st = ch2_GetLayer(mc, &lc, first == 1 ? 1u : 0u);
  if (CH2_bIsError(st)) return st;
  // A status that is neither an error nor CH2_OK ends the walk. It is reported as
  // CH2_NO_MORE_LAYERS with a redraw requested.
  if (st != CH2_OK) {
    flags->bRequiredRedraw = TRUE;
    return CH2_NO_MORE_LAYERS;
  }
  const UCHAR code = lc.sLayerInformation.ucLayerCode;
  // The low two bits select the layer type and the rest the layer id. For example, code 54 gives
  // type 2 and id 52, which is skipped.
  const UCHAR type = code & 3;
  const SINT id = code & 0xFC;
  // Skipped layers still record their type, but they never request a redraw.
  if (id == 52 || id == 76 || !ch2_IsLayerOn(mc, code)) {
    flags->ucLayerType = type;
    return PL_OK;
  }
  if (wi->LayerCodeCallback != nullptr) wi->LayerCodeCallback(wi, code, type);
  // A redraw is requested whenever the layer type differs from that of the layer before.
  if (type != flags->ucLayerType) {
    flags->ucLayerType = type;
    flags->bRequiredRedraw = TRUE;
  }
  switch (type) {
    case 0: return pltr_DrawPointLayer(wi, cd, mc, rc, &lc);
    case 1: return pltr_DrawLineLayer(wi, mc, &lc, cd);
    case 2: return pltr_DrawAreaLayer(wi, mc, rc, &lc, cd, &flags->bDrgAreaFound);
    default: return PL_OK;
  }
}

// ---------------------------------------------------------------- area layers

namespace {

// The vectors of the feature, placed in the image, one by one.
template <class F>
U32 forEachVector(PLTK_WINDOWINFO* wi, MAPCONTEXT2* mc, LAYERCONTEXT2* lc, FEATURECONTEXT2* fc,
                  const PLT_CONSTDBASE* cd, SINT minInts, F&& each) {
  // This buffer is shared by every call on the thread. Its contents are valid only inside each
  // callback.
  static thread_local MAPDATA2 buffer;
  VECTORCONTEXT2 vc{};
  lc->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  for (SINT n = 1;; n++) {
    buffer.iCount = 0;
    const U32 st = ch2_GetVector(mc, lc, fc, &vc, &buffer);
    if (CH2_bIsError(st)) return st;
    // The count is capped at 128 ints, which is 64 points.
    if (buffer.iCount > 128) buffer.iCount = 128;
    // With minInts 1, a buffer needs at least one full point before it is placed and handed on.
    if (buffer.iCount > minInts) {
      plr_RotateVectorialData(wi, cd->pRotateInfo, buffer.iBuf, buffer.iCount, TRUE);
      const U32 r = each(buffer, vc, st);
      if (r != PL_OK) return r;
    }
    // The checkpoint is asked every 64 vectors, so that long features can still be stopped.
    if (n % 64 == 0 && stop(wi)) return PL_STOPPED;
    if (lc->usCurrentState == LAYERSTATE_ENDOF_RECORD2) break;
    // The loop ends at the record's end, or on a plain CH2_OK with nothing read.
    if (st == CH2_OK && buffer.iCount == 0) break;
  }
  return PL_OK;
}

// Each style redraws the whole buffer in turn. plur_DrawLineBuffer reads the first int as the
// count and the coordinates after it, hence the address of iCount is passed.
U32 drawLines(GR_CONTEXT* gc, const MAPDATA2& buffer, const LINE_DATA* lines, SINT count) {
  for (SINT i = 0; i < count; i++) {
    plr_PrepareWLForDrawingLines(&lines[i], gc);
    const U32 st = plur_DrawLineBuffer(gc, &buffer.iCount);
    // The reset comes before the error check, so the context is restored even when a line fails.
    plu_ResetWL(gc);
    if (CH2_bIsError(st)) return st;
  }
  return PL_OK;
}

}  // namespace

U32 pltr_DrawAreaLayer(PLTK_WINDOWINFO* wi, MAPCONTEXT2* mc, const RESOURCECONTEXT2* rc, LAYERCONTEXT2* lc,
                       const PLT_CONSTDBASE* cd, BOOL* dredgedAreaFound) {
  const UCHAR code = lc->sLayerInformation.ucLayerCode;
  // A layer drawn as nothing is skipped without reading any of its features.
  if (plt_GetAreaDrawStyle(code) == PL_DRAW_NOTHING) return PL_OK;
  const SINT flags = featureFlags(mc);
  *dredgedAreaFound = FALSE;
  GR_CONTEXT* gc = wi->ptrGC;
  GL_POLYFILL* fill = cd->pPolyFillDescr;
  PL_AREA_CONTEXT ac{code,
                     lc->sLayerInformation.slLimitLower,
                     lc->sLayerInformation.slLimitUpper,
                     lc->ucUnitOfMeasure,
                     cd->ucSafetyContour,
                     cd->DepthUnit,
                     cd->DispMode,
                     cd->PortogueseSeabedAreaOn,
                     rc};
  static thread_local AREA_LAYER_DATA sym;
  static thread_local FEATURECONTEXT2 fc;
  // sym and fc persist per thread, and fc is cleared at the start of each layer.
  fc = FEATURECONTEXT2{};
  lc->usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
  for (;;) {
    U32 st = ch2_GetFeature(mc, lc, &fc, flags);
    if (st == CH2_END_OF_LAYER) return PL_OK;
    if (CH2_bIsError(st)) return st;
    // Any status that is neither CH2_OK nor an error ends the layer without an error.
    if (st != CH2_OK) return PL_OK;
    // For areas the detail filter runs before the symbology is worked out. Line layers run it
    // after.
    if (cd->ChartDetail != PL_DETAILED && !pl_ProcessUserChartDetail(wi, mc, &fc, code)) continue;
    st = pl_ProcessAreaData(mc, &fc, &ac, &sym);
    if (CH2_bIsError(st)) return st;
    if (sym.DrawStyle == PL_DRAW_NOTHING) continue;
    bool fillIt = sym.DrawStyle == PL_DRAW_FILL_BORDER || sym.DrawStyle == PL_DRAW_FILL;
    bool border = sym.DrawStyle == PL_DRAW_FILL_BORDER || sym.DrawStyle == PL_DRAW_BORDER;
    // Dredged areas are never bordered. If their style is border only, nothing is drawn at all.
    if (fc.sFeatureRecordInfo.ucS57Type == 46 /* DRGARE */) {
      *dredgedAreaFound = TRUE;
      if (sym.DrawStyle == PL_DRAW_BORDER) continue;
      fillIt = true;
      border = false;
    }
    if (fillIt && fill != nullptr && sym.NumOfAreas > 0) {
      st = gr_PolyFillStart(fill, &fill->polyctx.scrbox, 1);
      if (CH2_bIsError(st)) return st;
      // A ring comes in pieces and buffers of at most 64 points: it is
      // clipped as one outline, so that where it runs outside the image
      // between two buffers the image's edge still closes it.
      U_POLY_RING_CLIP ring;
      U_POLY_vRingClipStart(&ring, fill);
      // A ring is closed when a buffer arrives with neither continuation status. For example, 150
      // points come as 64, 64 and 22, and only the last buffer ends the ring.
      st = forEachVector(wi, mc, lc, &fc, cd, 1, [&](MAPDATA2& b, VECTORCONTEXT2&, U32 got) {
        U32 r = U_POLY_eRingClipAdd(&ring, (const POINT*)b.iBuf, b.iCount / 2);
        if (!CH2_bIsError(r) && got != CH2_BUFFER_FULL && got != CH2_PIECE_CONTINUES) r = U_POLY_eRingClipEnd(&ring);
        return CH2_bIsError(r) ? r : PL_OK;
      });
      if (st == PL_OK) {
        // This closes whatever ring the last buffer left open, for instance after the record ended
        // early.
        const U32 r = U_POLY_eRingClipEnd(&ring);
        if (CH2_bIsError(r)) st = r;
      }
      if (st != PL_OK) return st;
      // Only GR_STATUS_SUCCESS leads to drawing. Any other non-error status leaves this area
      // unfilled.
      st = gr_PolyFillProcess(fill, nullptr);
      if (CH2_bIsError(st)) return st;
      bool drawn = false;
      if (st == GR_STATUS_SUCCESS) {
        // Every fill, capped at PL_MAX_FILLS, paints the same prepared polygon with its own colour
        // and pattern.
        for (SINT i = 0; i < sym.NumOfAreas && i < PL_MAX_FILLS; i++) {
          const AREA_DATA& a = sym.AreaData[i];
          plu_PrepareWLForDrawing(gc, 0, 1, a.AreaColor, a.AreaPttrnType, a.AreaPttrnNdx);
          st = gr_PolyFillDraw(fill, gc, (S32)a.AreaColor, nullptr);
          plu_ResetWL(gc);
          if (CH2_bIsError(st)) return st;
          drawn = true;
        }
      }
      // The polygon joins the inverse mask only when at least one fill was actually drawn.
      if (drawn) gr_PolyFillAddToInverseMask(fill);
    }
    if (border && sym.NumOfLines > 0) {
      // The vectors are read a second time from the feature's start for the border. Hidden lines
      // are skipped here.
      st = forEachVector(wi, mc, lc, &fc, cd, 1, [&](MAPDATA2& b, VECTORCONTEXT2& vc, U32) {
        if (vc.bIsHiddenLine) return PL_OK;
        return drawLines(gc, b, sym.BorderData, sym.NumOfLines < PL_MAX_LINES ? sym.NumOfLines : PL_MAX_LINES);
      });
      if (st != PL_OK) return st;
    }
    // Between features the checkpoint is asked every time.
    if (stop(wi)) return PL_STOPPED;
  }
}

// ---------------------------------------------------------------- line layers

U32 pltr_DrawLineLayer(PLTK_WINDOWINFO* wi, MAPCONTEXT2* mc, LAYERCONTEXT2* lc, const PLT_CONSTDBASE* cd) {
  const UCHAR code = lc->sLayerInformation.ucLayerCode;
  // A layer whose line style is 8 is skipped entirely.
  if (plt_GetLineStyle(code) == 8) return PL_OK;
  const SINT flags = featureFlags(mc);
  GR_CONTEXT* gc = wi->ptrGC;
  const PL_LINE_CONTEXT ctx{code, cd->ucDepthContour, cd->DepthUnit, cd->DispMode};
  static thread_local LINE_LAYER_DATA sym;
  static thread_local FEATURECONTEXT2 fc;
  fc = FEATURECONTEXT2{};
  lc->usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
  for (;;) {
    U32 st = ch2_GetFeature(mc, lc, &fc, flags);
    if (st == CH2_END_OF_LAYER) return PL_OK;
    if (CH2_bIsError(st)) return st;
    if (st != CH2_OK) return PL_OK;
    st = pl_ProcessLineData(mc, &fc, &ctx, &sym);
    if (CH2_bIsError(st)) return st;
    // The detail filter runs after pl_ProcessLineData here, so the line symbology is worked out
    // even for features that are filtered out.
    if (cd->ChartDetail != PL_DETAILED && !pl_ProcessUserChartDetail(wi, mc, &fc, code)) continue;
    if (sym.NumOfLines == 0) continue;
    // Unlike area borders, hidden lines are not checked here, so every vector is drawn.
    st = forEachVector(wi, mc, lc, &fc, cd, 1, [&](MAPDATA2& b, VECTORCONTEXT2&, U32) {
      return drawLines(gc, b, sym.LineData, sym.NumOfLines < PL_MAX_LINES ? sym.NumOfLines : PL_MAX_LINES);
    });
    if (st != PL_OK) return st;
  }
}
