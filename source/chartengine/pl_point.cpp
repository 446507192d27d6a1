// Point layers: an icon and a text for every feature, spot soundings as
// numbers, annotations as placed labels; navaids and lights go through the
// navaid groups.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "source/chartengine/gf_text.h"
#include "source/chartengine/pl_present.h"

namespace {

enum : SINT {
  MORFAC = 94,
  PILBOP = 100,
  RCTLPT = 116,
  SBDARE = 126,
  SLCONS = 131,
  WEDKLP = 158,
  WRECKS = 159,
  ANNOTA = 201,
  POIWRK = 213,
  PSGIIO = 214,
  PANPHO = 215
};
enum : SINT {
  CATCTR = 19,
  CATSLC = 62,
  CATWRK = 70,
  COMCHA = 74,
  NATSUR = 108,
  OBJNAM = 109,
  ORIENT = 110,
  TRAFIC = 136,
  WATLEV = 151,
  DSPCNT = 164,
  SUBCAT = 199,
  CATSER = 204
};

// PointDrawData: the icon of Icon_Table_Point by layer id, or none.
SINT defaultIcon(SINT id) {
  // Called with the layer code masked by 0xFC, so codes 72 to 75 all give icon 10. Ids not listed
  // give -1, which means no icon.
  switch (id) {
    case 12: return 0;
    case 20: return 2;
    case 60: return 20;
    case 68: return 22;
    case 72: return 10;
    case 80: return 18;
    case 96: return 32;
    case 112: return 10;
    case 132: return 10;
    case 144: return 49;
    case 152: return 10;
    case 160: return 8;
    case 164: return 10;
    case 168: return 19;
    case 172: return 12;
    default: return -1;
  }
}

// Wraps the attribute reads for one feature. The field a holds the last value read, and err keeps
// the last hard error so callers can go on and return it at the end. Not-present, not-found and
// unknown-storage count as no value, not as errors.
struct Attr {
  const MAPCONTEXT2* mc;
  FEATURECONTEXT2* fc;
  U32 err = PL_OK;
  ATTRIBUTEINFO2 a{};
  bool get(SINT code) {
    const U32 st = ch2_GetSpecificAttribute(mc, fc, &a, code);
    if (CH2_bIsError(st) && st != CH2_ATTRIBUTE_NOT_PRESENT && st != CH2_ATTRIBUTE_NOT_FOUND &&
        st != CH2_UNKNOWN_STORAGE) {
      err = st;
      return false;
    }
    return st == CH2_OK;
  }
  // Both helpers return -1 when the attribute is missing, failed or of another type. first also
  // returns -1 for an empty list.
  SINT enumValue(SINT code) { return get(code) && a.ucAttributeType == 1 ? a.uAttributeValue.ucEnum : -1; }
  SINT first(SINT code) {
    return get(code) && a.ucAttributeType == 2 && a.uAttributeValue.sList.iNoInList > 0
               ? a.uAttributeValue.sList.ucAttributeListValue[0]
               : -1;
  }
};

void setIcon(PL_POINT_SYMBOL* s, UCHAR type, SINT ndx) {
  // A negative ndx clears the bitmap to PL_NO_ICON with a zero pivot, so callers pass -1 to mean
  // no icon.
  if (ndx < 0) {
    s->bitmap = GBITMAPINFO{PL_NO_ICON, PL_NO_ICON, 1, 1};
    s->pivot = PIXELPOS{0, 0};
    return;
  }
  s->bitmap = GBITMAPINFO{type, (UCHAR)ndx, 1, 1};
  s->pivot = pl_IconPivot(type, (UCHAR)ndx);
}

// The resource text of a text attribute, zero-terminated, cut to fit.
void resourceText(Attr& r, const RESOURCECONTEXT2* rc, SINT code, char* out) {
  out[0] = 0;
  if (rc == nullptr || !r.get(code)) return;
  // room goes in as the buffer size and comes back as the length written. A failed lookup sets it
  // to 0, so the text ends up empty.
  UINT16 room = PL_TEXT_MAX;
  if (ch2_GetResourceText(r.a.uAttributeValue.ulResourceId, rc, out, &room) != CH2_OK) room = 0;
  // The terminator index is capped at PL_TEXT_MAX, so out needs PL_TEXT_MAX + 1 bytes.
  out[room < PL_TEXT_MAX ? room : PL_TEXT_MAX] = 0;
}

// 1 large set, 0 small set, or the error status of the view range.
U32 rangeSet(const MAPCONTEXT2* mc, bool* large) {
  FLOAT range = 0;
  const U32 st = ctk2r_GetViewRange(mc, &range);
  // On failure large is left unchanged and the status is returned.
  if (st != CH2_OK) return st;
  *large = range <= 0.5;
  return PL_OK;
}

// Radians to degrees, truncated toward zero; 1.0 gives 57.
SINT wholeDegrees(DOUBLE radians) { return (SINT)(radians * 57.29577951308); }

// Display settings decoded from DSPCNT for the current zoom. When decoded stays false,
// drawAnnotation uses zero offsets and prints no text.
struct Annotation {
  bool decoded = false;
  SINT justification = 0, noText = 0, size = 0, ox = 0, oy = 0;
};

}  // namespace

// TRAFIC 3 maps the orientation to icons 1 to 16 in 22.5-degree steps, so 45 gives 3. TRAFIC 4
// folds the orientation into 0–180 and starts at 17, so 20 and 200 both give 17. Orientations
// outside 0–360 give no icon, and any other TRAFIC gives 0. A missing orientation counts as 0.
UCHAR pl_TrackRouteIcon(SINT trafic, BOOL hasOrient, FLOAT orient) {
  const FLOAT o = hasOrient ? orient : 0;
  if (trafic == 3) {
    if (o < 0 || o >= 360) return PL_NO_ICON;
    return (UCHAR)(1 + (SINT)(o / 22.5));
  }
  if (trafic == 4) {
    if (o < 0 || o >= 360) return PL_NO_ICON;
    return (UCHAR)(17 + (SINT)(std::fmod(o, 180.0) / 22.5));
  }
  return 0;
}

// The orientation is made relative to the whole-degree view rotation, adding 360 first when the
// rotation exceeds 180, and brought into 0–360. Results under 22.5 give 0; others round to the
// nearest 22.5 step modulo 16. For example, orientation 10 with rotation 30 gives 340, then 15.
UCHAR pl_PanoramicIcon(BOOL hasOrient, FLOAT orient, DOUBLE rotation) {
  if (!hasOrient) return 0;
  const SINT r = wholeDegrees(rotation);
  FLOAT e = orient;
  if (r > 180) e += 360;
  e -= r;
  if (e < 0) e = 360 - std::fabs(e);
  if (e > 360) e = std::fmod(e, 360.0);
  if (e == 360 || e < 22.5) return 0;
  return (UCHAR)(((SINT)((e + 11.25) * 0.044444444444444446)) % 16);
}

UCHAR pl_PortServiceIcon(SINT c) {
  // Many categories share an icon. Unlisted values, including the -1 Attr gives for a missing
  // value, return PL_NO_ICON.
  switch (c) {
    case 1:
    case 2: return 14;
    case 3:
    case 22:
    case 26:
    case 44: return 1;
    case 4:
    case 5: return 27;
    case 6: return 26;
    case 7:
    case 18: return 22;
    case 12: return 21;
    case 14: return 0;
    case 15:
    case 16:
    case 17: return 17;
    case 19:
    case 20: return 25;
    case 21: return 11;
    case 23:
    case 24: return 24;
    case 25: return 10;
    case 27:
    case 28:
    case 29:
    case 30: return 3;
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 53: return 8;
    case 31: return 16;
    case 32: return 5;
    case 33: return 18;
    case 34:
    case 35: return 4;
    case 36: return 2;
    case 37:
    case 38: return 6;
    case 39: return 7;
    case 40:
    case 41: return 23;
    case 42: return 13;
    case 43: return 12;
    case 45:
    case 46:
    case 47: return 15;
    case 48: return 19;
    case 49: return 28;
    case 50:
    case 52: return 20;
    case 51: return 9;
    default: return PL_NO_ICON;
  }
}

U32 ConvertSpotSoundings(FLOAT value, SINT cardUnit, SINT displayUnit, SINT* whole, SINT* tenths, SINT* flags) {
  const bool drying = value < 0;
  FLOAT v = std::fabs(value);
  // Each source unit 1 or 2 and each display unit 1 or 2 applies its own factor. Unit 0 gets no
  // factor on either side.
  if (cardUnit != displayUnit) {
    if (cardUnit == 1)
      v *= 0.3048000000012192;
    else if (cardUnit == 2)
      v *= 1.8280867578532185;
    if (displayUnit == 1)
      v *= 3.280839895;
    else if (displayUnit == 2)
      v *= 0.54701999;
  }
  // Values beyond the counter are held at its top.
  const FLOAT scaled = v * 1000 + 0.5;
  // The value is rounded to thousandths, then split into whole and truncated tenths. For example,
  // 12.37 becomes 12370, giving whole 12 and tenths 3; 12.39 also gives tenths 3.
  const U32 m = scaled >= 4294967295.0 ? 0xFFFFFFFFu : (U32)scaled;
  *whole = (SINT)(m / 1000);
  *tenths = (SINT)((m % 1000) / 100);
  const FLOAT limit = displayUnit == 1 ? 98.42519685 : displayUnit == 2 ? 16.4105997 : 30.0;
  *flags = (drying ? 2 : 0) | ((*tenths == 0 || v > limit) ? 1 : 0);
  return PL_OK;
}

U32 PrintSpotSoundings(PLTK_WINDOWINFO* wi, SINT x, SINT y, BOOL drying, SINT whole, SINT tenths) {
  GR_CONTEXT* gc = wi->ptrGC;
  const SINT fw = gr_GetFontWidth(1), h = gr_GetFontHeight(1), d = gr_GetFontDescender(1);
  char text[16];
  std::snprintf(text, sizeof text, "%d", whole);
  const SINT n = (SINT)std::strlen(text);
  // The number is centred on x, widened by one character when a tenths digit follows; tenths below
  // 0 means no digit. With whole 12 and fw 6, tx is x-9 with a digit and x-6 without.
  const SINT tx = tenths < 0 ? x - (n * fw) / 2 : x - (fw + n * fw) / 2;
  const SINT ty = y - (h - d) / 2;
  gr_SetFontType(gc, 1);
  gr_SetAbsPenPos(gc, tx, ty);
  U32 st = gr_PrintString(gc, text);
  if (CH2_bIsError(st)) return st;
  if (drying) {
    // The drying underscore is printed at the number's start, one pixel higher.
    gr_SetAbsPenPos(gc, tx, ty - 1);
    st = gr_PrintString(gc, "_");
    if (CH2_bIsError(st)) return st;
  }
  if (tenths >= 0) {
    // Only the last decimal digit of tenths is printed. It uses font 0, right after the number and
    // two pixels higher.
    char t[4] = {(char)('0' + tenths % 10), 0};
    gr_SetFontType(gc, 0);
    gr_SetAbsPenPos(gc, tx + n * fw, ty - 2);
    st = gr_PrintString(gc, t);
    if (CH2_bIsError(st)) return st;
  }
  return PL_OK;
}

U32 plr_PrintText(PLTK_WINDOWINFO* wi, const char* text, SINT font, const POINT* pixel) {
  GR_CONTEXT* gc = wi->ptrGC;
  gr_SetAbsPenPos(gc, pixel->x, pixel->y);
  gr_SetFontType(gc, font);
  const U32 st = gr_PrintString(gc, text);
  // Non-error statuses from the print are returned as PL_OK.
  return CH2_bIsError(st) ? st : PL_OK;
}

namespace {

// Fills an annotation's symbol. The text is OBJNAM. ANNOTA gets an icon chosen by SUBCAT only for
// category 208 and none otherwise. Other objects get point icon 10. Reading goes on past hard
// errors, and the last one is returned.
U32 annotationSymbol(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, const RESOURCECONTEXT2* rc, UINT32 category,
                     PL_POINT_SYMBOL* s, Annotation* an) {
  Attr r{mc, fc};
  resourceText(r, rc, OBJNAM, s->text);
  const SINT obj = fc->sFeatureRecordInfo.ucS57Type;
  const SINT sub = r.enumValue(SUBCAT);
  if (obj == ANNOTA) {
    SINT ndx = -1;
    if (category == 208) ndx = sub == 1 ? 40 : sub == 2 ? 39 : sub == 3 ? 35 : sub == 5 ? 6 : -1;
    setIcon(s, PL_ICON_POINT, ndx);
  } else {
    setIcon(s, PL_ICON_POINT, 10);
  }
  if (r.get(DSPCNT) && r.a.ucAttributeType == 9) {
    const SINT scaling = mc->sChartView.iScaling;
    // The entry is picked by how far the current zoom is below the feature's maximum, shifted by a
    // negative scaling. With max 5, scaling 0 and zoom 3, entry 2 is used. Indexes outside the
    // stored entries leave an undecoded.
    const SINT index = fc->sFeatureRecordInfo.cMaxZoomLevel + (scaling < 0 ? scaling : 0) - mc->sChartView.iZoomLevel;
    if (index >= 0 && index < r.a.uAttributeValue.sDisplayControl.iNoInDisplayControl) {
      SINT dir, align, flag, top, size, rot, ox, oy;
      ch2_DecodeAttributeDisplayControl(&r.a.uAttributeValue.sDisplayControl.sForZoomLevel[index], &dir, &align, &flag,
                                        &top, &size, &rot, &ox, &oy);
      an->decoded = true;
      an->justification = align;
      an->noText = flag;
      an->size = size;
      an->ox = ox;
      an->oy = oy;
    }
  }
  return r.err;
}

U32 drawAnnotation(PLTK_WINDOWINFO* wi, const PL_POINT_SYMBOL* s, const Annotation& an, const POINT& p) {
  GR_CONTEXT* gc = wi->ptrGC;
  const SINT len = (SINT)std::strlen(s->text);
  const SINT ox = an.decoded ? an.ox : 0, oy = an.decoded ? an.oy : 0;
  if (s->bitmap.ndx != PL_NO_ICON) {
    // The icon moves left by its pivot plus 9 and right by 3 pixels per text character, so longer
    // names push it right.
    gr_SetAbsPenPos(gc, p.x + ox - (s->pivot.px + 9 - 3 * len), p.y + oy - s->pivot.py);
    const U32 st = gr_PrintBitmapWithType(gc, s->bitmap.type, s->bitmap.ndx);
    if (CH2_bIsError(st)) return st;
  }
  // The text uses colour 15 only beside icon index 40, else colour 0, and the colour is set back
  // to 0 afterwards.
  gr_SetColor(gc, s->bitmap.ndx == 40 ? 15 : 0);
  U32 st = PL_OK;
  if (an.decoded && !an.noText && len > 0) {
    const SINT font = an.size == 1 ? 2 : 1;
    const SINT w = len * gr_GetFontWidth(font), h = gr_GetFontHeight(font), d = gr_GetFontDescender(font);
    const SINT ax = p.x + ox, ay = p.y + oy;
    SINT j = an.justification;
    // Justification 12 and above falls back to 6. j % 3 chooses start, centre or end at the
    // anchor. Each row of three chooses the vertical offset: the full height, the centred ascent,
    // none, or the descender. For example, j=4 with w=60 sets x to ax-30.
    if (j >= 12) j = 6;
    const SINT x = (j % 3 == 0) ? ax : (j % 3 == 1) ? ax - w / 2 : ax - w;
    const SINT y = j <= 2 ? ay - h : j <= 5 ? ay - d - (h - d) / 2 : j <= 8 ? ay : ay - d;
    const POINT at{x, y};
    st = plr_PrintText(wi, s->text, font, &at);
  }
  gr_SetColor(gc, 0);
  return st;
}

}  // namespace

U32 plr_ProcessPointLayer(PLTK_WINDOWINFO* wi, const PLT_CONSTDBASE* cd, MAPCONTEXT2* mc, const RESOURCECONTEXT2* rc,
                          FEATURECONTEXT2* fc, UCHAR code, SINT, PL_POINT_SYMBOL* s, LIGHT_GROUPDATA* lights,
                          NAVAID_GROUPDATA* navaids, UINT32 category, const POINT* pixel) {
  // The symbol is reset first, so branches that set nothing leave no icon and no text. Codes 16
  // and 88 return their own status; the others return Attr's last hard error, keeping whatever
  // icon was already chosen.
  setIcon(s, PL_ICON_POINT, -1);
  s->text[0] = 0;
  const SINT obj = fc->sFeatureRecordInfo.ucS57Type;
  Attr r{mc, fc};
  bool large = true;
  switch (code) {
    case 16: {
      Annotation an;
      return annotationSymbol(mc, fc, rc, category, s, &an);
    }
    // Icon 8 is used whenever CATCTR is present, whatever its value.
    case 28: setIcon(s, PL_ICON_POINT, r.get(CATCTR) ? 8 : -1); break;
    case 32: setIcon(s, PL_ICON_POINT, 9); break;
    case 48: setIcon(s, PL_ICON_POINT, 16); break;
    case 64: setIcon(s, PL_ICON_POINT, 21); break;
    case 84: {
      // A first NATSUR value gives a table text for SBDARE, empty for values 19 and up, or icon 37
      // for other objects. Without NATSUR, only WEDKLP gets a text.
      const SINT v = r.first(NATSUR);
      if (v >= 0) {
        if (obj == SBDARE) {
          static const char* const kText[19] = {"", "M", "Cy", "Si", "S",  "St", "G", "P",  "Cb", "R",
                                                "", "R", "",   "",   "Co", "",   "",  "Sh", "R"};
          std::snprintf(s->text, sizeof s->text, "%s", v < 19 ? kText[v] : "");
        } else {
          setIcon(s, PL_ICON_POINT, 37);
        }
      } else if (obj == WEDKLP) {
        std::snprintf(s->text, sizeof s->text, "Wd");
      }
      break;
    }
    case 88: {
      // Rotation and pixel default to 0. A null window passes a null context, so pl_DrawNavaids
      // skips the sector drawing.
      const DOUBLE rot = cd->pRotateInfo != nullptr ? cd->pRotateInfo->AngleRad : 0;
      const SINT x = pixel != nullptr ? pixel->x : 0, y = pixel != nullptr ? pixel->y : 0;
      return pl_DrawNavaids(mc, fc, wi != nullptr ? wi->ptrGC : nullptr, &s->bitmap, &s->pivot, x, y, rot, rc,
                            cd->LightSectorsOn, cd->PresentationType, navaids, lights, 0);
    }
    case 92: {
      const U32 st = rangeSet(mc, &large);
      if (st != PL_OK) return st;
      setIcon(s, large ? PL_ICON_WRO : PL_ICON_SMALLWRO, 0);
      break;
    }
    case 104: setIcon(s, PL_ICON_POINT, obj == MORFAC ? 26 : 10); break;
    case 124: {
      const U32 st = rangeSet(mc, &large);
      if (st != PL_OK) return st;
      const SINT w = r.enumValue(WATLEV);
      // WATLEV 3 to 5 give offsets 0 to 2. Any other level gives -1, which still selects index 2
      // in the large set or 1 in the small one.
      const SINT k = w == 3 ? 0 : w == 4 ? 1 : w == 5 ? 2 : -1;
      setIcon(s, large ? PL_ICON_WRO : PL_ICON_SMALLWRO, large ? 3 + k : 2 + k);
      break;
    }
    case 128: setIcon(s, PL_ICON_POINT, obj == PILBOP ? 33 : 38); break;
    case 136:
      if (obj == SLCONS)
        setIcon(s, PL_ICON_POINT, r.enumValue(CATSLC) == 12 ? 34 : -1);
      else
        setIcon(s, PL_ICON_POINT, 27);
      break;
    case 148: {
      resourceText(r, rc, COMCHA, s->text);
      const bool hasOrient = r.get(ORIENT);
      const FLOAT o = hasOrient ? r.a.uAttributeValue.fFloat : 0;
      const SINT trafic = r.enumValue(TRAFIC);
      if (obj == RCTLPT) {
        const UCHAR ndx = pl_TrackRouteIcon(trafic, hasOrient, o);
        setIcon(s, PL_ICON_TRACKROUTE, ndx == PL_NO_ICON ? -1 : ndx);
      } else {
        setIcon(s, PL_ICON_TRACKROUTE, 25);
        // A non-RCTLPT feature with neither ORIENT nor TRAFIC gets a fixed pivot instead of the
        // table's.
        if (!hasOrient && trafic < 0) s->pivot = PIXELPOS{7, 19};
      }
      break;
    }
    case 176:
      if (obj == WRECKS) {
        const U32 st = rangeSet(mc, &large);
        if (st != PL_OK) return st;
        const SINT c = r.enumValue(CATWRK);
        // CATWRK 2 and 5 shift the index by 1 and 2. Other values, including a missing one, use
        // the base of 6 when large or 5 when small.
        const SINT k = c == 2 ? 1 : c == 5 ? 2 : 0;
        setIcon(s, large ? PL_ICON_WRO : PL_ICON_SMALLWRO, (large ? 6 : 5) + k);
      } else if (obj == POIWRK) {
        setIcon(s, PL_ICON_WRO, 6);
        s->pivot = PIXELPOS{9, 14};
      }
      break;
    case 184:
      if (obj == PANPHO) {
        const bool hasOrient = r.get(ORIENT);
        const DOUBLE rot = cd->pRotateInfo != nullptr ? cd->pRotateInfo->AngleRad : 0;
        setIcon(s, PL_ICON_PANORAMIC, pl_PanoramicIcon(hasOrient, hasOrient ? r.a.uAttributeValue.fFloat : 0, rot));
      }
      break;
    case 188:
      if (obj == PSGIIO) {
        const UCHAR ndx = pl_PortServiceIcon(r.enumValue(CATSER));
        setIcon(s, PL_ICON_PSGII, ndx == PL_NO_ICON ? -1 : ndx);
      }
      break;
    // The low two bits of the code are masked off before the table lookup.
    default: setIcon(s, PL_ICON_POINT, defaultIcon(code & 0xFC)); break;
  }
  return r.err;
}

// Reads each feature of one layer until the end. It filters by chart detail, rotates the position
// into window pixels, and then prints a sounding, an annotation or the symbol from
// plr_ProcessPointLayer. Any status other than PL_OK ends the layer early with that status.
U32 pltr_DrawPointLayer(PLTK_WINDOWINFO* wi, const PLT_CONSTDBASE* cd, MAPCONTEXT2* mc, const RESOURCECONTEXT2* rc,
                        LAYERCONTEXT2* lc) {
  GR_CONTEXT* gc = wi->ptrGC;
  const UCHAR code = lc->sLayerInformation.ucLayerCode;
  if (code == 140 || code == 16 || code == 84) gr_SetColor(gc, 0);
  gr_SetGMode(gc, GR_MODE_COPY);
  gr_SetTranspAttr(gc, 1, 7);
  static thread_local NAVAID_GROUPDATA navaids;
  static thread_local LIGHT_GROUPDATA lights;
  static thread_local PL_POINT_SYMBOL symbol;
  static thread_local FEATURECONTEXT2 fc;
  // The per-thread groups are cleared at each layer start, so a group left open by the previous
  // layer does not carry over.
  pl_ClearNavaidGroupData(&navaids);
  pl_ClearLightGroupData(&lights);
  fc = FEATURECONTEXT2{};
  // Zoom filtering is added only once the scaling reaches the header's iMaxOvz.
  const SINT flags =
      mc->sMapZoom.iScaling < mc->sMapHeader.sEnvLim.iMaxOvz ? CH2_FILTER_VIEW : CH2_FILTER_VIEW | CH2_FILTER_ZOOM;
  const UINT32 category = lc->sLayerInformation.ulAddressOfSpatialDataRecordOrCategoryOfAnnotation;
  lc->usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
  for (SINT n = 1;; n++) {
    U32 st = ch2_GetFeature(mc, lc, &fc, flags);
    if (st == CH2_END_OF_LAYER) return PL_OK;
    if (CH2_bIsError(st)) return st;
    // Any other status that is not an error also ends the layer as a success.
    if (st != CH2_OK) return PL_OK;
    bool draw = true;
    // On non-detailed charts pl_ProcessUserChartDetail decides. In detailed mode only soundings
    // (code 140) are gated, by the first pltGroupOn switch.
    if (cd->ChartDetail != PL_DETAILED)
      draw = pl_ProcessUserChartDetail(wi, mc, &fc, code);
    else if (code == 140)
      draw = wi->pltGroupOn[0];
    if (draw) {
      const POINT view{fc.sFeatureRecordInfo.lxViewCoordinates, fc.sFeatureRecordInfo.lyViewCoordinates};
      POINT p;
      plr_RotatePointOnChartArea(wi, &view, TRUE, &p);
      if (code == 140) {
        gr_SetColor(gc, 0);
        gr_SetGMode(gc, GR_MODE_COPY);
        const SINT unit = lc->ucUnitOfMeasure;
        // Layer units 3 and 4 become converter units 1 and 2, and feet and fathoms become display
        // units 1 and 2. Everything else becomes 0, so equal codes skip the conversion.
        const SINT card = unit == 3 ? 1 : unit == 4 ? 2 : 0;
        const SINT shown = cd->DepthUnit == PL_FEET ? 1 : cd->DepthUnit == PL_FATHOMS ? 2 : 0;
        SINT whole, tenths, f;
        ConvertSpotSoundings(fc.sFeatureRecordInfo.fValue, card, shown, &whole, &tenths, &f);
        // When the no-tenths flag is set, -1 is passed so that only the integer is printed.
        st = PrintSpotSoundings(wi, p.x, p.y, (f & 2) != 0, whole, (f & 1) ? -1 : tenths);
        gr_SetColor(gc, 0);
        gr_SetGMode(gc, GR_MODE_COPY);
        if (st != PL_OK) return st;
      } else if (code == 16) {
        Annotation an;
        st = annotationSymbol(mc, &fc, rc, category, &symbol, &an);
        if (st != PL_OK) return st;
        st = drawAnnotation(wi, &symbol, an, p);
        if (st != PL_OK) return st;
      } else {
        st = plr_ProcessPointLayer(wi, cd, mc, rc, &fc, code, 0, &symbol, &lights, &navaids, category, &p);
        if (st != PL_OK) return st;
        if (symbol.bitmap.ndx != PL_NO_ICON) {
          // The icon is placed so its pivot sits on the feature point. The text is printed at the
          // point itself with font 1.
          gr_SetAbsPenPos(gc, p.x - symbol.pivot.px, p.y - symbol.pivot.py);
          st = gr_PrintBitmapWithType(gc, symbol.bitmap.type, symbol.bitmap.ndx);
          if (CH2_bIsError(st)) return st;
        }
        if (symbol.text[0] != 0) {
          st = plr_PrintText(wi, symbol.text, 1, &p);
          if (st != PL_OK) return st;
        }
      }
    }
    // On every 64th feature the checkpoint callback may stop drawing with PL_STOPPED. The count
    // includes features skipped by the detail filter.
    if (n % 64 == 0 && wi->pCheckpointFunction != nullptr && wi->pCheckpointFunction(wi) != 0) return PL_STOPPED;
  }
}
