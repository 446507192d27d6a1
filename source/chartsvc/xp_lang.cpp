// The description language, its text tables, the chart texts, units and the
// attribute lookups the rules share.
#include <cmath>
#include <cstdio>
#include <string>

#include "source/chartengine/ch2_s57_tables.h"
#include "source/chartengine/ut_util.h"
#include "source/chartsvc/xp_priv.h"
#include "source/chartsvc/xp_tables.h"

namespace {

// Current phrase table, read by xp_GetLangString; English until xp_SetLanguage or xp_SetLngTable
// replaces it.
const char* const* s_pPhraseTable = xp_EnglishTable;
const char* const* s_pAttributeTable = xp_EnglishAttributeTable;
// Left null so the English system texts are only assembled when first needed;
// xp_GetLangSystemTextResourcesString fills it if a lookup comes before any language is set.
const char* const* s_pSystemTable = nullptr;  // set on first use
// The contexts from xp_Init are kept by pointer, so each must stay valid while descriptions are
// made; xp_GetResourceText uses s_pPsgResources for O_PSGIIO, s_pPanphoResources for O_PANPHO and
// this one for any other object.
RESOURCECONTEXT2* s_pResources = nullptr;
RESOURCECONTEXT2* s_pPsgResources = nullptr;
RESOURCECONTEXT2* s_pPanphoResources = nullptr;
// Wanted depth unit for xp_ConvertUnits: 1, 2 and 3 select the labels at 2, 3 and 4 of
// sPlUnitLabel (m, ft, fms); any other value blanks depth values.
U32 s_u32DepthUnit = 1;

// Indexed by the high nibble of an entry's type byte; indices 2 to 4 are the depth units
// xp_ConvertUnits recasts.
const char* const sPlUnitLabel[13] = {"", "'", "m", "ft", "fms", "\xb0", "", "NM", "kt", "t", "s", "mm", "Hz"};

// The English system texts: the chart engine's first, then the descriptions'.
const char* const* pEnglishSystemTexts() {
  // Filled once by the initialiser of s_bFilled, which C++ runs a single time even when first
  // calls race; entries past the engine's count come from the extension table, shifted down by 95.
  static const char* s_apTexts[XP_SYSTEM_TEXTS];
  static const bool s_bFilled = [] {
    for (S32 i = 0; i < XP_SYSTEM_TEXTS; ++i)
      s_apTexts[i] = i < cglSystemTextResourcesEnglishCount ? cglSystemTextResourcesEnglish[i]
                                                            : xp_EnglishSystemTextResourcesExtension[i - 95];
    return true;
  }();
  (void)s_bFilled;
  return s_apTexts;
}

// Layer of each object code.
struct LAYER_ROW {
  // Each row maps an inclusive range of object codes to one layer.
  UCHAR layer;
  UCHAR first, last;
};
// The first row whose range holds the code wins, e.g. code 84 lies in 81 to 90 and gives layer 76.
const LAYER_ROW s_aLayers[] = {
    {8, 3, 3},       {8, 31, 32},     {8, 38, 38},     {8, 51, 51},     {8, 64, 64},     {8, 139, 139},
    {8, 142, 142},   {12, 1, 2},      {12, 137, 137},  {16, 201, 201},  {20, 202, 202},  {24, 24, 26},
    {24, 30, 30},    {28, 35, 35},    {32, 4, 4},      {32, 17, 18},    {32, 108, 108},  {32, 125, 125},
    {32, 151, 151},  {36, 41, 42},    {36, 46, 46},    {40, 204, 204},  {44, 53, 53},    {48, 59, 61},
    {48, 92, 92},    {52, 20, 21},    {52, 203, 203},  {56, 70, 70},    {60, 29, 29},    {60, 74, 74},
    {60, 132, 133},  {64, 19, 19},    {64, 57, 57},    {64, 76, 76},    {64, 107, 107},  {64, 128, 128},
    {68, 78, 78},    {68, 91, 91},    {72, 206, 206},  {76, 81, 90},    {76, 212, 212},  {80, 93, 93},
    {84, 126, 126},  {84, 135, 135},  {84, 138, 138},  {84, 158, 158},  {88, 5, 9},      {88, 11, 16},
    {88, 40, 40},    {88, 56, 56},    {88, 71, 73},    {88, 109, 112},  {88, 118, 118},  {88, 121, 121},
    {88, 124, 124},  {88, 143, 143},  {88, 205, 205},  {92, 96, 96},    {96, 97, 99},    {100, 102, 104},
    {104, 10, 10},   {104, 23, 23},   {104, 33, 33},   {104, 45, 45},   {104, 47, 47},   {104, 50, 50},
    {104, 54, 54},   {104, 58, 58},   {104, 63, 63},   {104, 65, 66},   {104, 80, 80},   {104, 94, 94},
    {104, 101, 101}, {104, 105, 105}, {108, 113, 113}, {112, 75, 75},   {116, 120, 120}, {116, 207, 207},
    {120, 208, 208}, {124, 154, 154}, {128, 27, 28},   {128, 100, 100}, {128, 123, 123}, {128, 129, 130},
    {128, 134, 134}, {132, 209, 209}, {136, 131, 131}, {140, 136, 136}, {144, 37, 37},   {144, 144, 144},
    {144, 157, 157}, {148, 34, 34},   {148, 48, 49},   {148, 52, 52},   {148, 69, 69},   {148, 95, 95},
    {148, 106, 106}, {148, 115, 117}, {148, 119, 119}, {148, 140, 140}, {148, 145, 150}, {148, 152, 152},
    {148, 210, 210}, {152, 211, 211}, {156, 153, 153}, {160, 36, 36},   {160, 55, 55},   {160, 67, 67},
    {160, 77, 77},   {160, 79, 79},   {160, 127, 127}, {164, 155, 155}, {168, 44, 44},   {168, 68, 68},
    {172, 22, 22},   {172, 39, 39},   {172, 43, 43},   {172, 62, 62},   {172, 114, 114}, {172, 122, 122},
    {172, 156, 156}, {176, 159, 159}, {176, 213, 213}, {180, 141, 141}, {184, 215, 215}, {188, 214, 214},
};

// n runs from 1 to count; a null table, an index outside that range or a null entry gives an empty
// text instead of null, so results can be printed or concatenated directly.
const char* pcIndexed(const char* const* table, SINT n, SINT count) {
  if (table == nullptr || n < 1 || n > count || table[n - 1] == nullptr) return "";
  return table[n - 1];
}

}  // namespace

namespace xp {

// Phrase builders of the current language, switched together with the tables by xp_SetLanguage;
// English until then.
const PHRASE_BUILDER* g_pfPhraseConstr = Eng_PhraseConstr;

void vNumber(double value, const char* format, char* out) {
  out[0] = '\0';
  // Whole values inside the 32-bit signed range print with no decimals, e.g. 3.0 gives "3"; out
  // must hold at least 16 bytes.
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 2147483648.0) {
    snprintf(out, 16, "%ld", (long)value);
    return;
  }
  // Whole numbers are printed above. No fractional card quantity comes near
  // a thousand million: such a value, or none at all, has no text.
  if (!std::isfinite(value) || std::fabs(value) >= 1e9) return;
  // Other values go through format, e.g. 2.5 with "% 4.2f" gives " 2.50"; a failed or empty format
  // leaves out empty.
  char buffer[1024] = "";
  if (ut_sprintf(buffer, format, value) > 0) vCopy(out, buffer);
}

// entry is written even on a miss, so callers read it only when this returns true.
bool bFind(UINT code, UINT attribute, const XP_OBJ_DESCR* descr, SINT* entry) {
  SINT found = 0;
  xp_search_attrib_code(code, attribute, descr, entry, &found);
  return found != 0;
}

// The OBJNAM value is a resource index, resolved in the resource set the object code selects; with
// no OBJNAM the name is empty and the result false.
bool bName(UINT code, const XP_OBJ_DESCR* descr, char* name) {
  name[0] = '\0';
  SINT entry = 0;
  if (!bFind(code, A_OBJNAM, descr, &entry)) return false;
  xp_GetResourceText(code, descr->unObjValue[entry].unAttributeValue.ulUnsignedInteger, name);
  return true;
}

}  // namespace xp

using namespace xp;

// A function-local static exists from first use, before any guard locks it; it is recursive
// because xp_Init holds it while calling xp_SetLanguage, which locks it again on the same thread.
std::recursive_mutex& xp_Mutex() {
  static std::recursive_mutex s_Mutex;
  return s_Mutex;
}

// ------------------------------------------------------------ language
U32 xp_Init(U32 language, RESOURCECONTEXT2* resources, RESOURCECONTEXT2* psgResources,
            RESOURCECONTEXT2* panphoResources, U32 depthUnit) {
  XP_DESCRIPTION_GUARD guard;
  s_pResources = resources;
  s_pPsgResources = psgResources;
  s_pPanphoResources = panphoResources;
  s_u32DepthUnit = depthUnit;
  return xp_SetLanguage(language);
}

U32 xp_SetLanguage(U32 language) {
  XP_DESCRIPTION_GUARD guard;
  struct LANGUAGE {
    const char* const* phrases;
    const char* const* attributes;
    const char* const* systemTexts;
    const PHRASE_BUILDER* builders;
  };
  // Built on the first call only; its English row calls pEnglishSystemTexts, so the English system
  // texts are filled by then.
  static const LANGUAGE s_aLanguages[5] = {
      {xp_EnglishTable, xp_EnglishAttributeTable, pEnglishSystemTexts(), Eng_PhraseConstr},
      {xp_FrenchTable, xp_FrenchAttributeTable, xp_FrenchSystemTextResourcesTable, Fre_PhraseConstr},
      {xp_SpanishTable, xp_SpanishAttributeTable, xp_SpanishSystemTextResourcesTable, Spa_PhraseConstr},
      {xp_GermanTable, xp_GermanAttributeTable, xp_GermanSystemTextResourcesTable, Ger_PhraseConstr},
      {xp_ItalianTable, xp_ItalianAttributeTable, xp_ItalianSystemTextResourcesTable, Ita_PhraseConstr},
  };
  // 1 French, 2 Spanish, 3 German, 4 Italian; anything else English.
  const LANGUAGE& l = s_aLanguages[language >= 1 && language <= 4 ? language : 0];
  // All four selections change together under the lock, so a description made under a guard sees
  // one language's tables and builders.
  s_pPhraseTable = l.phrases;
  s_pAttributeTable = l.attributes;
  s_pSystemTable = l.systemTexts;
  g_pfPhraseConstr = l.builders;
  return XP_OK;
}

// Replaces only the phrase table and takes no lock; the attribute and system tables and the
// builders stay as the last language set them.
U32 xp_SetLngTable(const char* const* table) {
  s_pPhraseTable = table;
  return XP_OK;
}
U32 xp_SetLngAttributeTable(const char* const* table) {
  s_pAttributeTable = table;
  return XP_OK;
}
U32 xp_SetLngSystemTextResourcesTable(const char* const* table) {
  s_pSystemTable = table;
  return XP_OK;
}

const char* xp_GetLangString(SINT n) { return pcIndexed(s_pPhraseTable, n, XP_PHRASE_ROWS); }
// Entry c + 1 holds attribute code c's name, so the table is one row longer than the count of
// names.
const char* xp_GetLangAttributeString(SINT n) { return pcIndexed(s_pAttributeTable, n, XP_ATTRIBUTE_NAMES + 1); }
const char* xp_GetLangSystemTextResourcesString(SINT n) {
  if (s_pSystemTable == nullptr) s_pSystemTable = pEnglishSystemTexts();
  return pcIndexed(s_pSystemTable, n, XP_SYSTEM_TEXTS);
}
const char* xp_GetLangSystemTextResourcesTerminatedString(SINT n) { return xp_GetLangSystemTextResourcesString(n); }

// ------------------------------------------------------------ chart and S-57 texts
const char* xp_ch2_GetResourceTextSystem(SINT index) {
  // The index goes through xp_SystemTextResourcesLL to a 1-based entry of the current system
  // table; an index outside that map gives an empty text.
  if (index < 0 || index >= XP_SYSTEM_TEXT_INDICES) return "";
  return xp_GetLangSystemTextResourcesString(xp_SystemTextResourcesLL[index]);
}

U32 xp_ch2_GetResourceText(UINT32 index, const RESOURCECONTEXT2* resources, char* text, UINT16* length) {
  // Indices 0 to 8 come from the system texts, not the chart resources: at most *length - 1
  // characters are copied and terminated, and *length becomes the count, e.g. a *length of 4 and a
  // 6-character text give 3 characters.
  if (index <= 8) {
    const char* s = xp_ch2_GetResourceTextSystem((SINT)index);
    UINT16 n = 0;
    while (n + 1 < *length && s[n] != '\0') {
      text[n] = s[n];
      ++n;
    }
    if (*length > 0) text[n] = '\0';
    *length = n;
    // The copy is already terminated above, so a caller that adds its own terminator only on XP_OK
    // still receives the text.
    return CH2_TEXT_ID_TOO_LOW;
  }
  // With no context, *length is zeroed and text is not touched.
  if (resources == nullptr) {
    *length = 0;
    return CH2_TEXT_NOT_FOUND;
  }
  return ch2_GetResourceText(index, resources, text, length);
}

void xp_GetResourceText(UINT objectCode, UINT32 index, char* text) {
  text[0] = '\0';
  const RESOURCECONTEXT2* rc = objectCode == O_PSGIIO   ? s_pPsgResources
                               : objectCode == O_PANPHO ? s_pPanphoResources
                                                        : s_pResources;
  // Room for XP_TEXT_SIZE - 1 characters; on XP_OK the terminator goes at the returned length,
  // clamped to the buffer.
  UINT16 length = XP_TEXT_SIZE - 1;
  const U32 st = xp_ch2_GetResourceText(index, rc, text, &length);
  if (st == XP_OK) text[length < XP_TEXT_SIZE - 1 ? length : XP_TEXT_SIZE - 1] = '\0';
}

const char* xp_ch2_GetAttributeEnumText(SINT attributeCode, SINT value) {
  // Only the first of the 259 rows with this code is used. Only letters E and L with a nonzero
  // base have texts: 254 gives system text 2, above 254 text 3, below 1 nothing, and value v gives
  // base + v - 1, e.g. base 400 and value 3 give 402.
  for (SINT row = 0; row < 259; ++row) {
    const CH2_ATTRIBUTE_ROW& r = sglAttributeEncodingTable[row];
    if (r.code != (UINT16)attributeCode) continue;
    const SINT base = xp_AttributeTextBase[row];
    if ((r.letter != 'E' && r.letter != 'L') || base == 0) return "";
    if (value == 254) return xp_GetLangSystemTextResourcesString(2);
    if (value > 254) return xp_GetLangSystemTextResourcesString(3);
    if (value < 1) return "";
    return xp_ch2_GetResourceTextSystem(base + value - 1);
  }
  return "";
}

const char* xp_ch2_GetS57CodeTextShortDescription(SINT code) {
  if (code < 0 || code > 255) return "";
  // Two texts per code, short then detailed: codes below 200 start at 1332, later codes at 1252,
  // e.g. code 10 gives 1352 and 1353, code 201 gives 1654 and 1655.
  return xp_ch2_GetResourceTextSystem(code < 200 ? 1332 + 2 * code : 1252 + 2 * code);
}
const char* xp_ch2_GetS57CodeTextDetailedDescription(SINT code) {
  if (code < 0 || code > 255) return "";
  return xp_ch2_GetResourceTextSystem(code < 200 ? 1333 + 2 * code : 1253 + 2 * code);
}
const char* xp_GetExtendS57AttributeEncodingText(SINT attributeCode) {
  // Entry c + 1 holds code c's name; none beyond the names held.
  if (attributeCode < 1 || attributeCode > XP_ATTRIBUTE_NAMES) return "";
  return xp_GetLangAttributeString(attributeCode + 1);
}

// ------------------------------------------------------------ values and units
void xp_getstring_from_attrib_value(UINT objectCode, UINT attributeCode, const XP_OBJECT_VALUE* value, char* text) {
  text[0] = '\0';
  const XP_ATTRIB_VALUE& v = value->unAttributeValue;
  // Type 2 shows only the first list item, type 4 prints through vNumber, types 5 and 6 a signed
  // integer, type 7 at most 15 stored characters with the count clamped to 0..15, type 8 a
  // resource text; any other type leaves text empty.
  switch (value->ucAttributeType) {
    case 1: vCopy(text, xp_ch2_GetAttributeEnumText((SINT)attributeCode, v.ucEnum)); break;
    case 2:
      if (v.sList.iNoInList > 0) vCopy(text, xp_ch2_GetAttributeEnumText((SINT)attributeCode, v.sList.ucAttributeListValue[0]));
      break;
    case 4: vNumber(v.fFloat, "% 4.2f", text); break;
    case 5:
    case 6: snprintf(text, 16, "%ld", (long)v.slSignedInteger); break;
    case 7: {
      const SINT n = v.sString.iNoOfCharsInString < 0 ? 0 : v.sString.iNoOfCharsInString > 15 ? 15 : v.sString.iNoOfCharsInString;
      vCatN(text, v.sString.cString, (size_t)n);
      break;
    }
    case 8: xp_GetResourceText(objectCode, v.ulUnsignedInteger, text); break;
    default: break;
  }
  // Only the first character is lowered, so the value can follow other words in a sentence;
  // O_PSGIIO texts keep their case.
  if (objectCode != O_PSGIIO) (void)xp_MakeStringLowerCase(text);
}

// Factors are float constants widened to double, so results carry float rounding; 10 m gives about
// 32.8084 ft, printed as " 32.81".
double xp_ConvertMetertoFeet(double v) { return v * (double)3.28084f; }
double xp_ConvertMetertoFathoms(double v) { return v * (double)0.54702f; }
double xp_ConvertFeetToMeter(double v) { return v * (double)0.3048f; }
double xp_ConvertFeetToFathoms(double v) { return v * (double)0.16667f; }
double xp_ConvertFathomsToMeters(double v) { return v * (double)1.8288f; }
double xp_ConvertFathomsToFeet(double v) { return v * 6.0; }
const char* xp_GetsPlUnitLabel(SINT unit) { return unit >= 0 && unit <= 12 ? sPlUnitLabel[unit] : ""; }

U32 xp_ConvertUnits(const XP_OBJ_DESCR* descr, SINT entry, char* number, char* unit) {
  double value = 0.0;
  SINT u = 0;
  // An entry out of range, or one not of float type, counts as 0; the unit is the high nibble of
  // the entry's type byte.
  if (entry >= 0 && entry < XP_MAX_ENTRIES) {
    if (descr->unObjValue[entry].ucAttributeType == 4) value = descr->unObjValue[entry].unAttributeValue.fFloat;
    u = descr->ucObjType[entry] >> 4;
  }
  const char* label = xp_GetsPlUnitLabel(u);
  // Depth units are recast into s_u32DepthUnit, row the stored unit, column the wanted one, null
  // where they match: a stored 10 in unit 2 (m) with depth unit 2 (ft) goes through
  // xp_ConvertMetertoFeet to " 32.81" with label "ft". Other units keep their value and label.
  if (u >= 2 && u <= 4) {
    const U32 d = s_u32DepthUnit;
    static double (*const convert[3][3])(double) = {
        {nullptr, xp_ConvertMetertoFeet, xp_ConvertMetertoFathoms},
        {xp_ConvertFeetToMeter, nullptr, xp_ConvertFeetToFathoms},
        {xp_ConvertFathomsToMeters, xp_ConvertFathomsToFeet, nullptr}};
    if (d >= 1 && d <= 3) {
      if (convert[u - 2][d - 1] != nullptr) value = convert[u - 2][d - 1](value);
      label = sPlUnitLabel[d + 1];
    } else {
      // An unknown depth unit prints "0" with no label.
      value = 0.0;
      label = "";
    }
  }
  // Always XP_OK; an entry out of range yields "0" and an empty unit, which phrases 03 and 07 use
  // for an absent measure.
  vNumber(value, "% 4.2f", number);
  vCopy(unit, label);
  return XP_OK;
}

void xp_search_attrib_code(UINT objectCode, UINT attributeCode, const XP_OBJ_DESCR* descr, SINT* index, SINT* found) {
  // The count is clamped to 0..XP_MAX_ENTRIES; on a miss index holds n - 1 if the object is
  // absent, else the last entry scanned, so it means something only with found set.
  const SINT n = descr->iMaxLines < 0 ? 0 : descr->iMaxLines > XP_MAX_ENTRIES ? XP_MAX_ENTRIES : descr->iMaxLines;
  *found = 0;
  *index = n - 1;
  SINT i = 0;
  // The first entry with the object's code, an attribute entry too.
  while (i < n && descr->uiObjCode[i] != objectCode) ++i;
  if (i == n) return;
  *index = i;
  // Attribute entries follow their object and have a nonzero low nibble; the scan stops at the
  // next object. E.g. entries LIGHTS, COLOUR, LITCHR, then another object: searching LITCHR ends
  // at entry 2 with found set.
  for (SINT j = i + 1; j < n && (descr->ucObjType[j] & 0x0F) != 0; ++j) {
    *index = j;
    if (descr->uiObjCode[j] == attributeCode) {
      *found = 1;
      return;
    }
  }
}

void xp_get_light_attrib_values(ULONG* litchr, SINT* litchrFound, XP_ATTRIB_VALUE* colour, SINT* colourFound,
                                double* sigper, SINT* sigperFound, double* valnmr, SINT* valnmrFound,
                                const XP_OBJ_DESCR* descr) {
  // e is reused for each search; a missing attribute gets flag 0 and value 0, except colour, which
  // keeps what the caller had.
  SINT e = 0;
  *litchrFound = bFind(O_LIGHTS, A_LITCHR, descr, &e);
  *litchr = *litchrFound ? descr->unObjValue[e].unAttributeValue.ulUnsignedInteger : 0;
  *colourFound = bFind(O_LIGHTS, A_COLOUR, descr, &e);
  if (*colourFound) *colour = descr->unObjValue[e].unAttributeValue;
  *sigperFound = bFind(O_LIGHTS, A_SIGPER, descr, &e);
  *sigper = *sigperFound ? descr->unObjValue[e].unAttributeValue.fFloat : 0.0;
  *valnmrFound = bFind(O_LIGHTS, A_VALNMR, descr, &e);
  *valnmr = *valnmrFound ? descr->unObjValue[e].unAttributeValue.fFloat : 0.0;
}

SINT xp_GetLayerCodeFromS57Code(SINT code) {
  for (const LAYER_ROW& r : s_aLayers)
    if (code >= r.first && code <= r.last) return r.layer;
  // No row covers the code, e.g. code 0.
  return 255;
}

// ------------------------------------------------------------ text formatting
U32 xp_FormatTextString(char* text) {
  // Only a first character from a to z is raised; an empty text is unchanged.
  if (text[0] >= 'a' && text[0] <= 'z') text[0] = (char)(text[0] - 'a' + 'A');
  return XP_OK;
}
U32 xp_MakeStringLowerCase(char* text) {
  if (text[0] >= 'A' && text[0] <= 'Z') text[0] = (char)(text[0] - 'A' + 'a');
  return XP_OK;
}
void xp_FormatLineString(const char* label, const char* text, SINT indent, char* line, SINT length) {
  if (length <= 0) return;
  line[0] = '\0';
  // Unless indent plus text plus 3 is below length, the line stays empty; the label is not counted
  // there, so the copy below cuts at length - 1. E.g. indent 2, label "Depth", text "5 m" and
  // length 20 give "   Depth: 5 m"; a negative indent adds no spaces.
  if (!((S32)indent + (S32)strlen(text) + 3 < length)) return;
  std::string s(indent > 0 ? (size_t)indent : 0, ' ');
  if (label != nullptr) s += std::string(" ") + label + ": ";
  s += text;
  if ((SINT)s.size() > length - 1) s.resize((size_t)length - 1);
  memcpy(line, s.c_str(), s.size() + 1);
}
