// Area and line symbols: the symbolisation tables by layer id, refined by
// the feature's object class and attributes.
#include <cmath>
#include <cstring>

#include "source/chartengine/pl_present.h"

namespace {

// Sets PL_RGB so the drawing code reads the value as a direct RGB565 colour and not as a palette
// number.
constexpr WL_COLOR rgb(U32 c) { return PL_RGB | c; }

// One AreaDrawData row. style is a PL_DRAW_* value, border indexes kBorderData and fill indexes
// kAreaData, and either index is -1 when the layer has none.
struct AreaRow {
  SINT style, border, fill;
};
struct BorderRow {
  WL_COLOR colour;
  UCHAR type, width;
};
struct LineRow {
  WL_COLOR colour;
  UCHAR type;
};

// Fill rows named by AreaRow::fill. A row is copied whole into a symbol, so its colour and its
// pattern type and index always stay together.
const AREA_DATA kAreaData[17] = {
    {13, 5, 0},           {0, 1, 99},  {7, 1, 99},  {15, 1, 99}, {13, 1, 0}, {13, 1, 0}, {15, 1, 99},
    {3, 1, 99},           {8, 1, 0},   {13, 1, 99}, {13, 1, 0},  {8, 1, 99}, {8, 1, 99}, {8, 1, 99},
    {rgb(0x9F20), 1, 99}, {12, 1, 99}, {15, 1, 99},
};
// Border rows named by AreaRow::border. They are added through addBorder, which always sets mode
// 0.
const BorderRow kBorderData[20] = {
    {13, 0, 1}, {10, 4, 1}, {9, 255, 1}, {0, 4, 1},  {9, 4, 1}, {0, 2, 1}, {0, 2, 1}, {0, 4, 1}, {0, 4, 1},  {9, 4, 1},
    {0, 2, 1},  {13, 4, 1}, {13, 4, 1},  {13, 0, 1}, {0, 4, 1}, {0, 4, 1}, {9, 4, 1}, {0, 4, 1}, {13, 4, 1}, {0, 0, 1},
};

// AreaDrawData by layer id / 4; rows not listed draw nothing.
AreaRow areaRow(SINT index) {
  // Multiplying the index back by four makes all layer codes with the same index share one row.
  // For example, code 38 gives index 9 and so case 36: style 4 with fill kAreaData[3] and no
  // border.
  switch (index * 4) {
    case 8: return {3, 0, -1};
    case 12: return {2, 1, 0};
    case 20: return {4, -1, 1};
    case 24: return {3, 2, -1};
    case 32: return {4, -1, 2};
    case 36: return {4, -1, 3};
    case 40: return {4, -1, 4};
    case 44: return {4, -1, 5};
    case 48: return {3, 3, -1};
    case 56: return {2, 19, 6};
    case 60: return {4, -1, 7};
    case 64: return {4, -1, 8};
    case 68: return {4, -1, 9};
    case 72: return {4, -1, 10};
    case 80: return {3, 4, -1};
    case 84: return {3, 5, -1};
    case 92: return {3, 6, -1};
    case 96: return {3, 7, -1};
    case 100: return {3, 8, -1};
    case 104: return {4, -1, 11};
    case 116: return {3, 9, -1};
    case 124: return {3, 10, -1};
    case 128: return {3, 11, -1};
    case 132: return {4, -1, 12};
    case 136: return {4, -1, 13};
    case 144: return {3, 12, -1};
    case 148: return {3, 13, -1};
    case 156: return {2, 14, 16};
    case 160: return {3, 15, -1};
    case 164: return {4, -1, 14};
    case 168: return {3, 16, -1};
    case 172: return {4, -1, 15};
    case 176: return {3, 17, -1};
    case 180: return {3, 18, -1};
    // Style 1 is PL_DRAW_NOTHING. The two -1 indexes keep plt_GetAreaLayerColor and
    // pl_ProcessAreaData from reading the tables.
    default: return {1, -1, -1};
  }
}

// LineDrawData by layer id / 4; style 8 is not drawn as lines.
LineRow lineRow(SINT index) {
  switch (index * 4) {
    case 8: return {13, 0};
    case 12: return {10, 0};
    case 20: return {0, 0};
    case 24: return {9, 4};
    case 28: return {9, 0};
    case 32: return {8, 0};
    case 36: return {8, 0};
    case 40: return {13, 0};
    case 44: return {13, 3};
    case 48: return {9, 4};
    case 56: return {6, 0};
    case 60: return {0, 0};
    case 64: return {8, 0};
    case 68: return {13, 0};
    case 72: return {13, 0};
    case 80: return {9, 0};
    case 84: return {0, 2};
    case 88: return {0, 0};
    case 92: return {0, 2};
    case 96: return {0, 0};
    case 100: return {0, 4};
    case 104: return {8, 0};
    case 108: return {0, 254};
    case 112: return {7, 0};
    case 116: return {9, 0};
    case 120: return {0, 0};
    case 124: return {0, 2};
    case 128: return {13, 0};
    case 132: return {8, 0};
    case 136: return {8, 0};
    case 144: return {13, 0};
    case 148: return {13, 0};
    case 152: return {0, 0};
    case 156: return {0, 4};
    case 160: return {0, 0};
    case 164: return {2, 0};
    case 168: return {9, 0};
    case 172: return {12, 0};
    case 176: return {0, 4};
    // Layers that are not listed get type 8, which pl_ProcessLineData treats as no line.
    default: return {0, 8};
  }
}

// Object classes.
enum : SINT {
  BRIDGE = 17,
  BUAARE = 18,
  CBLOHD = 25,
  CBLSUB = 26,
  CONVYR = 30,
  DAMCON = 39,
  DEPARE = 41,
  DEPCNT = 42,
  DRGARE = 46,
  FSHFAC = 59,
  ICEARE = 67,
  LAKARE = 70,
  LNDRGN = 77,
  NAVLNE = 95,
  OBSTRN = 96,
  PIPOHD = 103,
  PONTON = 105,
  RAPIDS = 114,
  RECTRC = 119,
  RESARE = 120,
  RIVERS = 122,
  SBDARE = 126,
  SLCONS = 131,
  SPLARE = 137,
  TSEZNE = 146,
  VEGATN = 155,
  ADMARE = 3,
  ROAEDG = 208
};
// Attributes.
enum : SINT {
  CATACH = 7,
  CATBUA = 10,
  CATFIF = 24,
  CATICE = 32,
  CATLND = 37,
  CATMPA = 40,
  CATOBS = 42,
  CATREA = 52,
  CATTRK = 65,
  CATVEG = 67,
  INFORM = 98,
  JRSDTN = 99,
  NATSUR = 108,
  RESTRN = 120,
  STATUS = 131,
  VALDCO = 138,
  CATROA = 158
};

// An attribute read: 1 read, 0 missing, or an error status through *err.
struct Reader {
  const MAPCONTEXT2* mc;
  FEATURECONTEXT2* fc;
  // err is assigned only when a read fails and is never reset by a later good read, so callers can
  // check it once after a run of reads.
  U32 err = PL_OK;
  // Every get overwrites a, so any value taken from it must be used before the next read.
  ATTRIBUTEINFO2 a{};
  bool get(SINT code) {
    const U32 st = ch2_GetSpecificAttribute(mc, fc, &a, code);
    // A missing attribute or unknown storage returns false with no error. Any other error status
    // is stored in err and also returns false.
    if (CH2_bIsError(st) && st != CH2_ATTRIBUTE_NOT_FOUND && st != CH2_UNKNOWN_STORAGE) {
      err = st;
      return false;
    }
    return st == CH2_OK;
  }
  // The first values of a list attribute (at most 15).
  SINT list(SINT code, const UCHAR** values) {
    // Only list-typed attributes (type 2) count. Any other type yields zero values, just like a
    // missing attribute.
    if (!get(code) || a.ucAttributeType != 2) return 0;
    *values = a.uAttributeValue.sList.ucAttributeListValue;
    // The count is clamped at PL_LIST_VALUES, so a list of 20 values reports 15.
    return a.uAttributeValue.sList.iNoInList < PL_LIST_VALUES ? a.uAttributeValue.sList.iNoInList : PL_LIST_VALUES;
  }
  SINT first(SINT code) {
    const UCHAR* v = nullptr;
    // Returns -1 when the list is missing, empty or not a list. No UCHAR value can be -1, so the
    // result is never ambiguous.
    return list(code, &v) > 0 ? v[0] : -1;
  }
  // Returns -1 unless the attribute is present and has enum type 1.
  SINT enumValue(SINT code) { return get(code) && a.ucAttributeType == 1 ? a.uAttributeValue.ucEnum : -1; }
};

void addFill(AREA_LAYER_DATA* s, WL_COLOR colour, UCHAR type, UCHAR index) {
  // The symbol holds ten fills: later ones are not added.
  if (s->NumOfAreas >= PL_MAX_FILLS) return;
  s->AreaData[s->NumOfAreas++] = AREA_DATA{colour, type, index};
}
// Borders are capped at PL_MAX_LINES in the same way, and their mode is always 0.
void addBorder(AREA_LAYER_DATA* s, WL_COLOR colour, UCHAR type, UCHAR width) {
  if (s->NumOfLines >= PL_MAX_LINES) return;
  s->BorderData[s->NumOfLines++] = LINE_DATA{colour, type, width, 0};
}
void addLine(LINE_LAYER_DATA* s, WL_COLOR colour, UCHAR type, UCHAR width) {
  if (s->NumOfLines >= PL_MAX_LINES) return;
  s->LineData[s->NumOfLines++] = LINE_DATA{colour, type, width, 0};
}

// Each RESTRN value that has a pattern appends one type-5 fill; value 7 uses palette 9 and the
// others use palette 13. Other values are skipped, and the ten-fill cap still applies.
void restrictionFills(Reader& r, AREA_LAYER_DATA* s) {
  const UCHAR* v = nullptr;
  const SINT n = r.list(RESTRN, &v);
  for (SINT i = 0; i < n; i++) switch (v[i]) {
      case 1: addFill(s, 13, 5, 3); break;
      case 3: addFill(s, 13, 5, 6); break;
      case 7: addFill(s, 9, 5, 5); break;
      case 11: addFill(s, 13, 5, 4); break;
      default: break;
    }
}

// For each list value, pattern returns a pattern index or -1 to skip it. Each index appends a
// palette-13, type-5 fill.
template <class F>
void listFills(Reader& r, SINT code, AREA_LAYER_DATA* s, F&& pattern) {
  const UCHAR* v = nullptr;
  const SINT n = r.list(code, &v);
  for (SINT i = 0; i < n; i++) {
    const SINT p = pattern(v[i]);
    if (p >= 0) addFill(s, 13, 5, (UCHAR)p);
  }
}

// Empties the fills and borders but leaves DrawStyle as it is; pl_ProcessAreaData recomputes
// DrawStyle at the end.
void clearSymbol(AREA_LAYER_DATA* s) {
  s->NumOfAreas = 0;
  s->NumOfLines = 0;
}

// A list of one value v, or two values a and b in either order.
bool isPair(const UCHAR* v, SINT n, SINT a, SINT b) {
  return n == 2 && ((v[0] == a && v[1] == b) || (v[0] == b && v[1] == a));
}

// Only some CATLND lists replace the table symbol; all others leave it unchanged. start clears the
// symbol and lays down a solid (type 0) base fill.
void landRegion(Reader& r, AREA_LAYER_DATA* s) {
  const UCHAR* v = nullptr;
  const SINT n = r.list(CATLND, &v);
  if (n == 0) return;
  const SINT c = v[0];
  auto start = [&](WL_COLOR base) {
    clearSymbol(s);
    addFill(s, base, 0, 0);
  };
  // Value 2 or 12 alone, or both together in either order, give the same symbol. Any other list of
  // two or more values returns before the single-value cases are tried.
  if ((n == 1 && (c == 2 || c == 12)) || isPair(v, n, 2, 12)) {
    start(rgb(0x07FF)), addFill(s, rgb(0x8430), 5, 13), addFill(s, rgb(0x001F), 5, 14);
  } else if (n != 1) {
    return;
  } else if (c == 8) {
    start(rgb(0x07FF)), addFill(s, rgb(0x8400), 5, 15), addFill(s, rgb(0x8410), 5, 16), addFill(s, rgb(0x001F), 5, 17);
  } else if (c == 9) {
    // With CATLND 9, only CATVEG 74 or 75 change the symbol; any other CATVEG keeps the table
    // symbol.
    const SINT veg = r.first(CATVEG);
    if (veg == 74)
      start(rgb(0xD7EE)), addFill(s, rgb(0x0C66), 5, 21), addFill(s, rgb(0xEFE6), 5, 22),
          addFill(s, rgb(0x8400), 5, 23);
    else if (veg == 75)
      start(rgb(0xEFB8)), addFill(s, rgb(0x8198), 5, 24), addFill(s, rgb(0xAD02), 5, 25);
  } else if (c == 18) {
    start(rgb(0xC618)), addFill(s, 0, 5, 19), addFill(s, 15, 5, 20);
  } else if (c == 20) {
    start(rgb(0xDEE0)), addFill(s, rgb(0x8400), 5, 18);
  } else if (c == 21) {
    start(15), addFill(s, rgb(0xCE79), 4, 2);
  } else if (c == 11) {
    // Value 11 leaves no fill at all, only a border of width 5.
    clearSymbol(s);
    addBorder(s, rgb(0x2380), 0, 5);
  }
}

// Lists of more than two values are ignored. one matches a single value against singles, or a
// two-value list against the pair a, b in either order; an a of -1 accepts no pair.
void vegetation(Reader& r, AREA_LAYER_DATA* s) {
  const UCHAR* v = nullptr;
  const SINT n = r.list(CATVEG, &v);
  if (n == 0 || n > 2) return;
  auto one = [&](std::initializer_list<SINT> singles, SINT a, SINT b) {
    if (n == 1) {
      for (SINT x : singles)
        if (v[0] == x) return true;
      return false;
    }
    return a >= 0 && isPair(v, n, a, b);
  };
  auto start = [&](WL_COLOR base) {
    clearSymbol(s);
    addFill(s, base, 0, 0);
  };
  // The cases are tested in order and the first match wins. For example, the single value 6 or the
  // pair 4, 20 gives the second symbol. The pair 4, 6 matches none and keeps the table symbol.
  if (one({1, 2}, 1, 2))
    start(rgb(0xA7EE));
  else if (one({4, 6, 20}, 4, 20))
    start(rgb(0xD7EE)), addFill(s, rgb(0x4E80), 5, 26), addFill(s, rgb(0x8400), 5, 27);
  else if (one({5, 14, 15}, 5, 15))
    start(rgb(0x65C0)), addFill(s, rgb(0x0400), 5, 28), addFill(s, rgb(0x8400), 5, 29);
  else if (one({7, 21}, 7, 21))
    start(15), addFill(s, rgb(0x6DC8), 4, 0);
  else if (one({10}, -1, -1))
    start(rgb(0xEF70)), addFill(s, rgb(0x7C10), 5, 30), addFill(s, rgb(0xEC70), 5, 31);
  else if (one({11}, -1, -1))
    start(rgb(0x07FF)), addFill(s, rgb(0x8400), 5, 32), addFill(s, rgb(0x001F), 5, 33);
  else if (one({12}, -1, -1))
    start(rgb(0x2380));
}

// The two global switches set by pl_CreekBedsOn and pl_NatureOfSeabedOn decide the result. three
// replaces all fills with three type-1 fills and removes every border.
void seabed(Reader& r, AREA_LAYER_DATA* s) {
  const bool creek = pl_AreCreekBedsOn(), nature = pl_IsNatureOfSeabedOn();
  const SINT v = r.first(NATSUR);
  auto three = [&](WL_COLOR a, WL_COLOR b, WL_COLOR c) {
    s->NumOfAreas = 0;
    addFill(s, a, 1, 9), addFill(s, b, 1, 10), addFill(s, c, 1, 11);
    s->NumOfLines = 0;
  };
  auto nothing = [&] { clearSymbol(s); };
  if (!creek && !nature) return nothing();
  // NATSUR 6 or 98 depend only on the creek-bed switch. Every other value needs the
  // nature-of-seabed switch.
  if (v == 6 || v == 98) return creek ? three(11, 9, 15) : nothing();
  if (!nature) return nothing();
  if (v == 1) return three(11, 10, 15);
  if (v == 4) return three(11, 11, 15);
  if (v == 9) return three(11, rgb(0x8400), 15);
  // Other values: the table border only.
  s->NumOfAreas = 0;
}

// The text of a text-resource attribute compared with the wanted words,
// within the count the resource text returned.
bool textIs(Reader& r, const RESOURCECONTEXT2* rc, SINT code, const char* upper, const char* lower) {
  // Returns false for a null resource context, a missing attribute or a read error; a read error
  // is also left in r.err.
  if (rc == nullptr || !r.get(code)) return false;
  char text[64];
  // room goes in as the buffer size and comes back as the length of the text. That length must
  // equal the wanted words exactly, so a longer text that only begins with them does not match.
  UINT16 room = sizeof text;
  if (ch2_GetResourceText(r.a.uAttributeValue.ulResourceId, rc, text, &room) != CH2_OK) return false;
  const size_t n = std::strlen(upper);
  if (room != n) return false;
  return std::memcmp(text, upper, n) == 0 || std::memcmp(text, lower, n) == 0;
}

// Colours the first fill by comparing the depth range with the safety contour. keep leaves the
// table fill untouched. A failed unit conversion returns its status before the symbol is changed.
U32 depthColouring(const PL_AREA_CONTEXT* ac, AREA_LAYER_DATA* s) {
  const SLONG lower = ac->slLimitLower, upper = ac->slLimitUpper;
  constexpr SLONG kUnbounded = 0x7FFFFFFD;
  WL_COLOR colour;
  bool keep = false;
  // An upper limit at or below zero takes palette 2 whatever the safety contour is. A safety
  // contour of 0 keeps the table colour.
  if (upper <= 0) {
    colour = 2;
  } else if (ac->ucSafetyContour == 0) {
    keep = true;
  } else {
    SLONG safety = ac->ucSafetyContour;
    const U32 st = pl_ConvertDepthValue(&safety, ac->ucUnitOfMeasure, ac->DepthUnit);
    if (st != PL_OK) return st;
    // Example: a converted safety value of 5 gives S = 50. Limits 20..100 take colour 14, limits
    // 60..100 keep the table fill, and limits 0..100 or 20..40 take colour 6.
    const SLONG S = safety * 10;
    if (lower > kUnbounded)
      colour = 6;
    else if (lower >= S)
      keep = true;
    else if (lower == 0 || upper > kUnbounded || upper < S)
      colour = 6;
    else
      colour = 14;
  }
  // The new colour overwrites slot 0, so any fills after it stay. When the symbol has no fill, the
  // colour is added instead.
  if (!keep) {
    if (s->NumOfAreas == 0)
      addFill(s, colour, 1, 99);
    else
      s->AreaData[0] = AREA_DATA{colour, 1, 99};
  }
  return PL_OK;
}

}  // namespace

// Only the low byte of the code picks the row, through plu_GetIndex.
SINT plt_GetAreaDrawStyle(SINT code) { return areaRow(plu_GetIndex(code)).style; }
UCHAR plt_GetLineStyle(SINT code) { return lineRow(plu_GetIndex(code)).type; }

// Returns 0 when the row has no fill. For example, code 60 gives row {4, -1, 7} and so palette 3
// from kAreaData[7].
WL_COLOR plt_GetAreaLayerColor(SINT code) {
  const AreaRow r = areaRow(plu_GetIndex(code));
  return r.fill >= 0 ? kAreaData[r.fill].AreaColor : 0;
}

// The symbol starts from the table row of the layer index. The switch below is keyed on the full
// layer code, not the index, and refines the symbol by object class and attributes. *s is reset
// first, so its earlier contents never leak into the result.
U32 pl_ProcessAreaData(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, const PL_AREA_CONTEXT* ac, AREA_LAYER_DATA* s) {
  const UCHAR code = ac->ucLayerCode;
  const AreaRow row = areaRow(plu_GetIndex(code));
  *s = AREA_LAYER_DATA{};
  if (row.border >= 0)
    addBorder(s, kBorderData[row.border].colour, kBorderData[row.border].type, kBorderData[row.border].width);
  // The table fill is copied directly; the symbol is still empty here, so no cap check is needed.
  if (row.fill >= 0) s->AreaData[s->NumOfAreas++] = kAreaData[row.fill];
  const SINT obj = fc->sFeatureRecordInfo.ucS57Type;
  Reader r{mc, fc};
  // land is the fill colour of layer 60 (palette 3). It is reused for bridges and pontoons here,
  // and for pontoon and shoreline-construction lines.
  const WL_COLOR land = plt_GetAreaLayerColor(60);
  switch (code) {
    case 10:
      if (obj == ADMARE && r.enumValue(JRSDTN) == 2) {
        clearSymbol(s);
        addBorder(s, 0, 254, 1);
      }
      break;
    // SPLARE replaces the table fill. Other objects keep the table fill and add restriction and
    // CATACH patterns after it.
    case 14:
      if (obj == SPLARE) {
        s->NumOfAreas = 0;
        addFill(s, 13, 5, 10);
        restrictionFills(r, s);
      } else {
        restrictionFills(r, s);
        listFills(r, CATACH, s, [](SINT v) { return v == 1 ? 0 : v == 4 ? 7 : v == 5 ? 1 : v == 6 ? 2 : -1; });
      }
      break;
    case 34:
      if (obj == BRIDGE) {
        clearSymbol(s);
        addBorder(s, 0, 0, 1);
        addFill(s, land, 1, 99);
      } else if (obj == BUAARE && r.enumValue(CATBUA) == 11) {
        clearSymbol(s);
        addFill(s, 10, 1, 99);
      }
      break;
    // Code 38's table fill is palette 15 (kAreaData[3]). depthColouring overwrites it unless keep
    // is set. A kept palette-15 fill is removed below, which leaves only the border.
    case 38:
      if (obj == DRGARE) {
        s->NumOfLines = 0;
        addBorder(s, 0, 4, 1);
      }
      {
        const U32 st = depthColouring(ac, s);
        if (st != PL_OK) return st;
      }
      break;
    case 50:
      if (obj == FSHFAC && r.enumValue(CATFIF) == 2) {
        clearSymbol(s);
        addBorder(s, 0, 4, 1);
        addFill(s, 0, 3, 0);
      }
      break;
    case 58:
    // Code 58 handles only LAKARE and RIVERS; code 174 also handles RAPIDS and DAMCON.
    case 174:
      if (obj == LAKARE || obj == RIVERS) {
        if (r.first(STATUS) == 5) {
          clearSymbol(s);
          addFill(s, rgb(0x001F), 1, 99);
          addFill(s, 15, 5, 12);
        }
      } else if (code == 174 && obj == RAPIDS) {
        clearSymbol(s);
        addFill(s, rgb(0x001F), 1, 99);
        addFill(s, 0, 5, 12);
      } else if (code == 174 && obj == DAMCON) {
        clearSymbol(s);
        addBorder(s, 0, 0, 1);
        addFill(s, 8, 1, 99);
      }
      break;
    case 62:
      if (obj == LNDRGN) landRegion(r, s);
      break;
    case 82:
      // Code 82's row has no table fill, so only the restriction and CATMPA patterns are filled.
      // An area with neither draws its border only.
      s->NumOfAreas = 0;
      restrictionFills(r, s);
      listFills(r, CATMPA, s, [](SINT v) { return v == 3 ? 11 : v == 4 ? 7 : v == 5 ? 8 : -1; });
      break;
    case 86:
      // Both PL_TOGGLE_ON and PL_TOGGLE_AUTO let the seabed symbol through.
      if (obj == SBDARE && ac->SeabedAreaOn != PL_TOGGLE_OFF) seabed(r, s);
      break;
    case 94:
      if (obj == OBSTRN && r.enumValue(CATOBS) == 6) {
        SINT pattern = -1;
        // Both spellings are accepted. Only CATOBS 6 with one of these two texts changes the
        // symbol; any other text keeps the table symbol.
        if (textIs(r, ac->pResources, INFORM, "SUBMERGED TIMBER", "submerged timber"))
          pattern = 2;
        else if (textIs(r, ac->pResources, INFORM, "FLOODED TIMBER", "flooded timber"))
          pattern = 1;
        if (pattern >= 0) {
          clearSymbol(s);
          addBorder(s, 0, 2, 1);
          addFill(s, 0, 3, (UCHAR)pattern);
        }
      }
      break;
    case 106:
      // Recolours every fill to land and keeps each fill's pattern.
      if (obj == PONTON)
        for (SINT i = 0; i < s->NumOfAreas; i++) s->AreaData[i].AreaColor = land;
      break;
    case 118:
      if (obj == RESARE) {
        restrictionFills(r, s);
        listFills(r, CATREA, s, [](SINT v) {
          switch (v) {
            case 4:
            case 5:
            case 6:
            case 7:
            case 22:
            case 23: return 9;
            case 14: return 8;
            case 9: return 7;
            default: return -1;
          }
        });
      }
      break;
    case 150:
      if (obj == TSEZNE) {
        clearSymbol(s);
        addFill(s, 13, 1, 5);
      }
      break;
    case 158: {
      // Removes every palette-15 fill for all object classes on this layer and keeps the other
      // fills in their order.
      SINT k = 0;
      for (SINT i = 0; i < s->NumOfAreas; i++)
        if (s->AreaData[i].AreaColor != 15) s->AreaData[k++] = s->AreaData[i];
      s->NumOfAreas = (UCHAR)k;
      break;
    }
    case 162:
      if (obj == ICEARE && r.enumValue(CATICE) == 5) {
        clearSymbol(s);
        addFill(s, 15, 1, 99);
        addFill(s, rgb(0x155F), 4, 1);
      }
      break;
    case 166:
      if (obj == VEGATN) vegetation(r, s);
      break;
    default: break;
  }
  // A failed read returns its status even though the switch may already have changed *s. Otherwise
  // the palette-15 filter and the draw style follow.
  if (r.err != PL_OK) return r.err;
  // A kept fill of palette 15 is dropped: deep water is not filled.
  if (code == 38) {
    SINT k = 0;
    for (SINT i = 0; i < s->NumOfAreas; i++)
      if (s->AreaData[i].AreaColor != 15) s->AreaData[k++] = s->AreaData[i];
    s->NumOfAreas = (UCHAR)k;
  }
  // DrawStyle comes from the final counts; for example, borders with no fill give PL_DRAW_BORDER.
  if (s->NumOfLines > 0)
    s->DrawStyle = s->NumOfAreas > 0 ? PL_DRAW_FILL_BORDER : PL_DRAW_BORDER;
  else
    s->DrawStyle = s->NumOfAreas > 0 ? PL_DRAW_FILL : PL_DRAW_NOTHING;
  return PL_OK;
}

// Lines are chosen by object class first; only unlisted classes fall back to the layer table.
U32 pl_ProcessLineData(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, const PL_LINE_CONTEXT* lc, LINE_LAYER_DATA* s) {
  *s = LINE_LAYER_DATA{};
  const SINT obj = fc->sFeatureRecordInfo.ucS57Type;
  Reader r{mc, fc};
  switch (obj) {
    case CBLOHD:
    case CONVYR: addLine(s, 9, 0, 1); break;
    case CBLSUB: addLine(s, 9, 255, 1); break;
    case DEPARE:
    case DEPCNT:
      // A depth line with no VALDCO gets no line at all.
      if (r.get(VALDCO)) {
        const FLOAT value = r.a.uAttributeValue.fFloat;
        bool hidden = false;
        if (lc->ucDepthContour != 255) {
          SLONG limit = lc->ucDepthContour;
          const U32 st = pl_ConvertDepthValue(&limit, r.a.ucUnitOfMeasure, lc->DepthUnit);
          if (st != PL_OK) return st;
          // A converted limit of 255 never hides a line. Example: with a contour of 10 that
          // converts to 10, VALDCO 20.4 rounds to 20 and the line is hidden, while 9.6 rounds to
          // 10 and is drawn.
          hidden = limit != 255 && limit < std::lround(value);
        }
        if (!hidden) addLine(s, 8, 0, 1);
      }
      break;
    case NAVLNE: addLine(s, 0, 3, 1); break;
    case PIPOHD: addLine(s, 0, 0, 1); break;
    case PONTON:
    case SLCONS: addLine(s, plt_GetAreaLayerColor(60), 0, 1); break;
    case RECTRC: {
      const SINT cat = r.enumValue(CATTRK);
      // An error from this read returns at once. A missing CATTRK (-1) draws type 1, like every
      // value other than 1.
      if (r.err != PL_OK) return r.err;
      addLine(s, 0, cat == 1 ? 0 : 1, 1);
      break;
    }
    case RIVERS:
      if (r.first(STATUS) == 5) addLine(s, 12, 4, 1);
      break;
    case ROAEDG: {
      const SINT cat = r.enumValue(CATROA);
      switch (cat) {
        case 1: addLine(s, 4, 0, 4), addLine(s, 15, 0, 2); break;
        case 2: addLine(s, 9, 0, 3), addLine(s, 11, 0, 2); break;
        case 3:
        case 4: addLine(s, 0, 0, 2), addLine(s, 9, 0, 1); break;
        case 5:
        case 6: addLine(s, 0, 0, 2), addLine(s, 15, 0, 1); break;
        default: addLine(s, 0, 0, 1); break;
      }
      // Above zoom level 9 only the first line is kept, and it is widened to 2 pixels.
      if (mc->sChartView.iZoomLevel > 9) {
        s->NumOfLines = 1;
        s->LineData[0].PixelSize = 2;
      }
      break;
    }
    default: {
      const LineRow row = lineRow(plu_GetIndex(lc->ucLayerCode));
      // Type 8 means no line. Otherwise the colour and type come from the row, with width 1.
      if (row.type != 8) addLine(s, row.colour, row.type, 1);
      break;
    }
  }
  // Returns PL_OK unless a read failed; lines already added remain in *s even then.
  return r.err;
}
