// The chart objects' sentences: language tables, units and attribute
// lookups; the store; rule selection; single-object and master/slave rules;
// the language-independent phrases and the per-language builders.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "source/chartengine/ch2_s57_tables.h"
#include "source/chartsvc/xp_phrases.h"
#include "tests/chartsvc/xp_fixture.h"

namespace {

using xp_test::Built;
using xp_test::Descr;
using xp_test::L1;
using xp_test::Sentence;

// Object-class and attribute codes share one enum, and some numbers repeat across the two kinds
// (TOPMAR and VALSOU are both 143; BOYCAR and CATCAM both 11; RESARE and RESTRN both 120). Each
// name is only passed where its own kind of code is expected: obj() takes a class, and e(), f(),
// list() and text() take an attribute.
enum : UINT {
  BOYLAT = 14, BOYCAR = 11, BCNLAT = 7, LIGHTS = 71, FOGSIG = 56, TOPMAR = 143, WRECKS = 159, DEPARE = 41,
  UWTROC = 154, BRIDGE = 17, RESARE = 120, PSGIIO = 214, POIWRK = 213, MORFAC = 94,
  COLOUR = 72, LITCHR = 101, SIGPER = 128, VALNMR = 142, BOYSHP = 2, TOPSHP = 135, CATCAM = 11, CATFOG = 26,
  WATLEV = 151, VALSOU = 143, CATWRK = 70, DRVAL1 = 82, DRVAL2 = 83, DUNITS = 84, RESTRN = 120, CATREA = 52,
  TELNUM = 221, VERCLR = 146, HORCLR = 92, MARSYS = 103, CATMOR = 39,
};
// Language numbers as xp_Init, Built and Sentence take them; LanguageSelection expects any other
// value (0, 7, 10) to read as English.
constexpr U32 EN = 0, FR = 1, ES = 2, DE = 3, IT = 4;

// The Parts' lateral buoy: red and green, can-shaped, named, with a white
// and red flashing light of 5 s and 10 miles and a red cone topmark.
Descr LateralBuoyWithLightAndTopmark() {
  Descr d;
  // Expected to print as "red-green" for colours {3, 4} and "can, i.e. cylindrical shape" for
  // BOYSHP 2; name() gives "Withy" in English and a translated name in the other languages.
  d.obj(BOYLAT).list(COLOUR, {3, 4}).e(BOYSHP, 2).name();
  d.obj(LIGHTS).e(LITCHR, 2).list(COLOUR, {1, 3}).f(SIGPER, 5).f(VALNMR, 10);
  d.obj(TOPMAR).list(COLOUR, {3}).e(TOPSHP, 1);
  // The arguments line up with the master relation GroupsOfMastersAndSlaves checks: two slaves,
  // light present, no fog signal, topmark present.
  d.master(2, true, false, true);
  return d;
}

// ------------------------------------------------------------ language tables, units, attributes
TEST(DescriptionTables, LanguageSelection) {
  // Slot 20 alone gives the light's class word, so the cases show the language choice with nothing
  // else in the text.
  const struct {
    U32 language;
    const char* light;
  } cases[] = {{0, "light"}, {7, "light"}, {10, "light"}, {1, "feu"}, {2, "luz"}, {3, "Feuer"}, {4, "luce"}};
  for (const auto& c : cases) EXPECT_EQ(Built(20, Descr().obj(LIGHTS).d, c.language), c.light) << c.language;
}

TEST(DescriptionTables, EnumerationTexts) {
  const struct {
    U32 language;
    SINT attribute, value;
    std::string text;
  } cases[] = {{EN, COLOUR, 254, "Data not available"},
               {EN, COLOUR, 255, "Unknown"},
               {EN, COLOUR, 0, ""},
               {EN, COLOUR, 3, "Red"},
               {EN, WATLEV, 5, "Awash"},
               {EN, 9999, 1, ""},
               {FR, COLOUR, 254, L1("Données non disponibles")},
               {DE, COLOUR, 255, "Unbekannt"},
               {IT, COLOUR, 3, "Rosso"},
               {ES, WATLEV, 5, "A flor de agua"},
               {7, WATLEV, 5, "Awash"},
               {FR, COLOUR, 0, ""}};
  // The language is state set by xp_Init, so each case sets its own; English is set again after
  // the loop so the tests that follow start from it.
  for (const auto& c : cases) {
    (void)xp_Init(c.language, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(xp_ch2_GetAttributeEnumText(c.attribute, c.value), c.text) << c.language << " " << c.value;
  }
  (void)xp_Init(EN, nullptr, nullptr, nullptr, 1);
}

// Traced cases: 10 in unit 2 read in depth unit 2 gives 10 x 3.2808 = 32.81 ft; 1 in unit 4 gives
// 6 ft; 2 in unit 3 read in metres gives 0.61; 1 in unit 2 read in depth unit 3 gives 1 / 1.8288 =
// 0.55 fms. Depth unit 9 gives "0" with no label, unit 7 keeps its value as NM, and unit 13 has no
// label.
TEST(DescriptionTables, UnitConversion) {
  const struct {
    double value;
    UCHAR unit;
    U32 depthUnit;
    const char *number, *label;
  } cases[] = {
      {10, 2, 2, "32.81", "ft"}, {1, 4, 2, "6", "ft"},  {10, 2, 1, "10", "m"},   {2, 3, 1, "0.61", "m"},
      {10, 2, 9, "0", ""},       {7, 7, 1, "7", "NM"},  {7, 13, 1, "7", ""},     {1, 2, 3, "0.55", "fms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The DRVAL1 entry comes right after the object entry, so it is entry 1, the index given to
    // xp_ConvertUnits.
    const Descr d = Descr().obj(DEPARE).f(DRVAL1, c.value, c.unit);
    (void)xp_Init(EN, nullptr, nullptr, nullptr, c.depthUnit);
    char number[XP_TEXT_SIZE], label[XP_TEXT_SIZE];
    EXPECT_EQ(xp_ConvertUnits(&d.d, 1, number, label), XP_OK);
    EXPECT_STREQ(number, c.number);
    EXPECT_STREQ(label, c.label);
  }
}

// Only the first character changes: the lower-case form of "LIGHT" is "lIGHT", and a first byte
// outside A to Z (0xE9) is left as it is in both directions.
TEST(DescriptionTables, CaseAndLines) {
  const struct {
    const char *in, *lower, *upper;
  } cases[] = {{"Lighthouse", "lighthouse", "Lighthouse"}, {"LIGHT", "lIGHT", "LIGHT"}, {"buoy", "buoy", "Buoy"},
               {"\xe9t\xe9", "\xe9t\xe9", "\xe9t\xe9"}, {"", "", ""}};
  for (const auto& c : cases) {
    char a[32], b[32];
    strcpy(a, c.in), strcpy(b, c.in);
    xp_MakeStringLowerCase(a), xp_FormatTextString(b);
    EXPECT_STREQ(a, c.lower);
    EXPECT_STREQ(b, c.upper);
  }
  char line[64];
  // With a label and indent 2 the line is three blanks, the label, a colon and the value; without
  // a label it is the value alone; a text that does not fit the given 20 bytes gives an empty
  // line, not a cut one.
  xp_FormatLineString("Colour", "red", 2, line, sizeof line);
  EXPECT_STREQ(line, "   Colour: red");
  xp_FormatLineString(nullptr, "red", 0, line, sizeof line);
  EXPECT_STREQ(line, "red");
  xp_FormatLineString("Colour", "a text far too long for its line", 2, line, 20);
  EXPECT_STREQ(line, "");
}

TEST(DescriptionTables, AttributeSearch) {
  // The buoy lacks SIGPER: the search stops at the light's object entry.
  const Descr d = Descr().obj(BOYLAT).list(COLOUR, {3}).obj(LIGHTS).f(SIGPER, 5);
  // Entries of d: 0 the BOYLAT object, 1 COLOUR, 2 the LIGHTS object, 3 SIGPER; the found search
  // reports index 3, the SIGPER entry.
  SINT index = 0, found = 0;
  xp_search_attrib_code(BOYLAT, SIGPER, &d.d, &index, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(index, 1);
  xp_search_attrib_code(LIGHTS, SIGPER, &d.d, &index, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(index, 3);
  // An attribute entry whose code equals the class is taken as that object.
  const Descr odd = Descr().obj(BOYLAT).e(LIGHTS, 1).f(SIGPER, 4);
  // The entry after BOYLAT is an attribute coded 71, the LIGHTS class code, so the search for
  // LIGHTS starts there and finds the SIGPER after it.
  xp_search_attrib_code(LIGHTS, SIGPER, &odd.d, &index, &found);
  EXPECT_EQ(found, 1);
  const Descr empty;
  xp_search_attrib_code(LIGHTS, SIGPER, &empty.d, &index, &found);
  // A descriptor with no entries gives index -1.
  EXPECT_EQ(index, -1);
}

// Card values that would index past a table give an empty text.
TEST(DescriptionTables, IndicesOutsideTheTablesGiveNoText) {
  (void)xp_Init(EN, nullptr, nullptr, nullptr, 1);
  // 143 lies inside the extended encoding table and names VALSOU; 0 and 229 lie outside it, and
  // each later call passes an index past the end of its own table.
  EXPECT_STREQ(xp_GetExtendS57AttributeEncodingText(229), "");
  EXPECT_STREQ(xp_GetExtendS57AttributeEncodingText(0), "");
  EXPECT_STREQ(xp_GetExtendS57AttributeEncodingText(143), "Value of sounding");
  EXPECT_STREQ(xp_GetLangSystemTextResourcesString(1513), "");
  EXPECT_STREQ(xp_GetLangSystemTextResourcesString(0), "");
  EXPECT_STREQ(xp_GetLangString(199), "");
  EXPECT_STREQ(xp_GetsPlUnitLabel(13), "");
  EXPECT_STREQ(xp_ch2_GetS57CodeTextShortDescription(199), "");
  EXPECT_STREQ(xp_ch2_GetResourceTextSystem(1686), "");
  // Colours 0 and 14 have no words; TOPSHP 40 points at row 204.
  EXPECT_EQ(Built(1, Descr().obj(BOYLAT).list(COLOUR, {14, 3}).d, EN), "-red lateral buoy");
  EXPECT_EQ(Built(10, Descr().obj(TOPMAR).list(COLOUR, {3}).e(TOPSHP, 40).d, EN), "red topmark.");
  // A period beyond any light's has no number.
  EXPECT_EQ(Built(17, Descr().obj(LIGHTS).e(LITCHR, 2).f(SIGPER, -1.9e84).d, EN), "flashing light with a period of  seconds");
}

// The English value texts the rules print are the S-57 catalogue's meanings.
TEST(DescriptionTables, EnumerationTextsAreTheCataloguesMeanings) {
  std::ifstream attributes("/usr/share/gdal/s57attributes.csv"), values("/usr/share/gdal/s57expectedinput.csv");
  // The CSV files come from GDAL's S-57 data; without them the test is skipped rather than failed.
  if (!attributes || !values) GTEST_SKIP() << "gdal-data is not installed (tools/install-deps.sh)";
  std::map<int, std::string> acronymOfCode;
  std::string line;
  // The first line of each file is its header row and is read off before the loop.
  std::getline(attributes, line);
  while (std::getline(attributes, line)) {
    // Code,Attribute,Acronym,...: the name may be quoted with commas.
    const int code = std::stoi(line);
    std::string rest = line.substr(line.find(',') + 1);
    // A quoted name may hold commas, so the text is first moved past the closing quote; the next
    // comma then comes just before the acronym.
    if (rest[0] == '"') rest = rest.substr(rest.find('"', 1) + 1);
    rest = rest.substr(rest.find(',') + 1);
    acronymOfCode[code] = rest.substr(0, rest.find(','));
  }
  const std::vector<std::string> used = {"COLOUR", "BOYSHP", "BCNSHP", "CATCAM", "CATFOG", "TOPSHP", "LITCHR",
                                         "WATLEV", "CATWRK", "CATOBS", "RESTRN", "CATREA", "DUNITS", "CATMOR",
                                         "CATLMK", "FUNCTN", "NATSUR", "CATACH"};
  std::map<std::string, SINT> engineCode;
  // emplace keeps the first row for an acronym the engine table lists twice.
  for (const CH2_ATTRIBUTE_ROW& r : sglAttributeEncodingTable) engineCode.emplace(r.acronym, r.code);
  (void)xp_Init(EN, nullptr, nullptr, nullptr, 1);
  int compared = 0;
  std::getline(values, line);
  // Each row is the attribute code, the value's id and its meaning, which may be quoted.
  while (std::getline(values, line)) {
    std::stringstream s(line);
    std::string code, id, meaning;
    std::getline(s, code, ','), std::getline(s, id, ','), std::getline(s, meaning);
    if (meaning.size() > 1 && meaning.front() == '"') meaning = meaning.substr(1, meaning.size() - 2);
    // operator[] adds an empty acronym for a code the attribute file lacks; that acronym is not in
    // used, so the row is skipped.
    const std::string acronym = acronymOfCode[std::stoi(code)];
    if (std::find(used.begin(), used.end(), acronym) == used.end()) continue;
    // at() throws for a used acronym missing from the engine table, which fails the test.
    std::string text = xp_ch2_GetAttributeEnumText(engineCode.at(acronym), std::stoi(id));
    // The first letter's case is left out of the comparison on both sides; only the rest of the
    // text must match.
    if (!text.empty()) text[0] = (char)tolower((unsigned char)text[0]);
    if (!meaning.empty()) meaning[0] = (char)tolower((unsigned char)meaning[0]);
    EXPECT_EQ(text, meaning) << acronym << " " << id;
    ++compared;
  }
  // Over 200 rows must have been compared, so an unreadable or changed file layout cannot pass
  // with nothing checked.
  EXPECT_GT(compared, 200);
}

// ------------------------------------------------------------ the store
struct Feature {
  // The S-57 class code of the feature record; group is its group flag, which decides whether it
  // joins the master's description.
  UCHAR code;
  bool group;
};

// Loads features without attributes as one search finds them.
void Load(XP_OBJSLIST_CONTEXT& list, const std::vector<Feature>& features) {
  (void)xp_reset_objectinfo_list(&list);
  for (const Feature& f : features) {
    // The feature context is cleared each time so no attribute or flag of the feature before
    // carries over.
    list.sFeatureCtx = FEATURECONTEXT2{};
    list.sFeatureCtx.sFeatureRecordInfo.ucS57Type = f.code;
    list.sFeatureCtx.sFeatureRecordInfo.bGroupFlag = f.group;
    EXPECT_EQ(xp_load_object_info(nullptr, &list, 1), XP_OK);
  }
}

TEST(DescriptionStore, GroupsOfMastersAndSlaves) {
  // The list has static storage; Load resets it at the start of each case, so no case sees
  // another's features.
  static XP_OBJSLIST_CONTEXT list;
  struct Case {
    const char* what;
    std::vector<Feature> features;
    SINT descriptions;
    std::vector<SINT> entries;
    XP_MASTER_RELATION_INFO first;
    UCHAR valid, inGroup;
  } cases[] = {
      {"a buoy with light and topmark", {{14, true}, {71, true}, {143, false}}, 1, {3}, {1, 2, 1, 0, 1}, 1, 2},
      {"a master then a wreck", {{14, true}, {154, false}}, 2, {1, 1}, {1, 0, 0, 0, 0}, 1, 1},
      {"two lights", {{14, true}, {71, true}, {71, false}}, 1, {2}, {1, 1, 1, 0, 0}, 0, 2},
      {"a master alone", {{7, false}, {71, false}}, 2, {1, 1}, {1, 0, 0, 0, 0}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(list, c.features);
    // iMaxLines counts descriptions here; in each sObjDescr it counts that description's entries.
    ASSERT_EQ(list.sObjsInfo.iMaxLines, c.descriptions);
    for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(list.sObjsInfo.sObjDescr[i].iMaxLines, c.entries[i]);
    const XP_MASTER_RELATION_INFO& m = list.sObjsInfo.sObjDescr[0].sMasterRelationInfo;
    EXPECT_EQ(std::vector<int>({m.isMaster, m.ucNoofSlaves, m.isLightPresent, m.isFogSignalPresent,
                                m.isTopMarkPresent}),
              std::vector<int>({c.first.isMaster, c.first.ucNoofSlaves, c.first.isLightPresent,
                                c.first.isFogSignalPresent, c.first.isTopMarkPresent}));
    EXPECT_EQ(list.sObjsInfo.sPointLayerData[0].isValidGroup, c.valid);
    EXPECT_EQ(list.sObjsInfo.sPointLayerData[0].ucNoOfObjectsInGroup, c.inGroup);
  }
}

TEST(DescriptionStore, The101stFeatureIsIgnored) {
  static XP_OBJSLIST_CONTEXT list;
  // Every one of the 101 loads is expected to return XP_OK inside Load; the store only stops
  // counting at XP_MAX_DESCRIPTIONS.
  Load(list, std::vector<Feature>(101, Feature{154, false}));
  EXPECT_EQ(list.sObjsInfo.iMaxLines, XP_MAX_DESCRIPTIONS);
}

TEST(DescriptionStore, AttributesKeptAndCut) {
  XP_OBJ_DESCR d{};
  const XP_OBJECT_VALUE none{};
  // Stores the WRECKS object as entry 0, so the attributes loaded next go to entries 1 and up.
  ASSERT_EQ(xp_store_attributes(&d, 0, WRECKS, &none), XP_OK);
  ATTRIBUTEINFO2 a{};
  // A list of 20 colours and a text of 20 characters keep 15.
  a.usAttributeCode = COLOUR, a.ucAttributeType = 2, a.uAttributeValue.sList.iNoInList = 20;
  for (int i = 0; i < 20; ++i) a.uAttributeValue.sList.ucAttributeListValue[i] = (UCHAR)(1 + i % 13);
  EXPECT_EQ(xp_load_attributes(&d, &a, XP_OK), XP_OK);
  // The 20 colours are cut to 15 with no error.
  EXPECT_EQ(d.unObjValue[1].unAttributeValue.sList.iNoInList, 15);
  a = ATTRIBUTEINFO2{};
  // Attribute 116 of type 7 is a text; its 20 characters are cut to the first 15.
  a.usAttributeCode = 116, a.ucAttributeType = 7, a.uAttributeValue.sString.iNoOfCharsInString = 20;
  memcpy(a.uAttributeValue.sString.cString, "ABCDEFGHIJKLMNOPQRST", 20);
  EXPECT_EQ(xp_load_attributes(&d, &a, XP_OK), XP_OK);
  EXPECT_EQ(d.unObjValue[2].unAttributeValue.sString.iNoOfCharsInString, 15);
  EXPECT_EQ(std::string(d.unObjValue[2].unAttributeValue.sString.cString, 15), "ABCDEFGHIJKLMNO");
  // A list claiming the integer's largest count fills the description and
  // keeps nothing.
  a = ATTRIBUTEINFO2{};
  a.usAttributeCode = COLOUR, a.ucAttributeType = 2, a.uAttributeValue.sList.iNoInList = 0x7FFFFFFF;
  // A count this large makes the store report XP_FULL while keeping none of it: the object entry
  // and the two attributes, 3 entries, stay.
  EXPECT_EQ(xp_load_attributes(&d, &a, XP_OK), XP_FULL);
  EXPECT_EQ(d.iMaxLines, 3);
  // MARSYS 11 is not kept; a float takes its unit into the entry's type.
  a = ATTRIBUTEINFO2{};
  a.usAttributeCode = MARSYS, a.ucAttributeType = 1, a.uAttributeValue.ucEnum = 11;
  // The call returns XP_OK while the entry count stays 3, so MARSYS 11 is dropped quietly.
  EXPECT_EQ(xp_load_attributes(&d, &a, XP_OK), XP_OK);
  EXPECT_EQ(d.iMaxLines, 3);
  a.usAttributeCode = VALSOU, a.ucAttributeType = 4, a.uAttributeValue.fFloat = 3.5, a.ucUnitOfMeasure = 3;
  EXPECT_EQ(xp_load_attributes(&d, &a, XP_OK), XP_OK);
  // The float is entry 3; its type byte packs the unit into the high nibble: 1 + 16 x 3 = 49.
  EXPECT_EQ(d.ucObjType[3], 1 + 16 * 3);
  // 120 attributes: the description is full at 100 entries.
  a = ATTRIBUTEINFO2{};
  a.usAttributeCode = WATLEV, a.ucAttributeType = 1, a.uAttributeValue.ucEnum = 3;
  U32 last = XP_OK;
  // The loop stops at the first status other than XP_OK, which comes once the description holds
  // XP_MAX_ENTRIES entries.
  for (int i = 0; i < 120 && last == XP_OK; ++i) last = xp_load_attributes(&d, &a, XP_OK);
  EXPECT_EQ(last, XP_FULL);
  EXPECT_EQ(d.iMaxLines, XP_MAX_ENTRIES);
}

// ------------------------------------------------------------ rule selection
TEST(DescriptionRules, SelectionAndEnding) {
  const struct {
    const char* what;
    Descr d;
    std::string text;
  } cases[] = {
      {"a lateral buoy alone", Descr().obj(BOYLAT).list(COLOUR, {3}), "Red lateral buoy."},
      {"the buoy with its light", Descr().obj(BOYLAT).list(COLOUR, {3}).obj(LIGHTS).master(1, true, false, false),
       "Red lateral buoy having light."},
      {"a topmark alone", Descr().obj(TOPMAR).list(COLOUR, {3}).e(TOPSHP, 1), "Red topmark; shape: cone, point up.."},
      {"a cardinal buoy without CATCAM", Descr().obj(BOYCAR).name(), "Buoy, cardinal \"Withy\"."},
      {"a cardinal buoy", Descr().obj(BOYCAR).e(CATCAM, 1).name(), "North cardinal buoy \"Withy\"."},
      {"a meta object", Descr().obj(81), "."},
      {"a class without a rule of its own", Descr().obj(70).name(), "Lake \"Withy\"."},
  };
  // A cardinal buoy without CATCAM falls back to the class's own name, "Buoy, cardinal", and a
  // class with no rule (70) gets the class name and the object name.
  for (const auto& c : cases) EXPECT_EQ(Sentence(c.d.d), c.text) << c.what;
}

TEST(DescriptionRules, AnUnmatchedSlaveCombinationLeavesTheText) {
  // A master with a light and a POIWRK slave matches no master/slave rule.
  const Descr d = Descr().obj(BOYLAT).list(COLOUR, {3}).obj(LIGHTS).obj(POIWRK).master(2, true, false, false);
  (void)xp_Init(EN, nullptr, nullptr, nullptr, 1);
  char text[XP_TEXT_SIZE] = "as it was";
  BOOL abbreviated = TRUE;
  // The text is expected to come back with only its first letter raised, and the call still
  // returns XP_OK.
  EXPECT_EQ(xp_GetNaturalLanguageString(&d.d, text, &abbreviated), XP_OK);
  EXPECT_STREQ(text, "As it was");
}

// ------------------------------------------------------------ single-object rules
TEST(DescriptionRules, Lights) {
  // litchr 0 leaves LITCHR out and a period or range of 0 leaves SIGPER or VALNMR out; with
  // withColours a COLOUR list is added even when it is empty.
  auto light = [](int litchr, std::vector<UCHAR> colours, bool withColours, double period, double range) {
    Descr d;
    d.obj(LIGHTS);
    if (litchr) d.e(LITCHR, (UCHAR)litchr);
    if (withColours) {
      XP_OBJECT_VALUE v{};
      v.ucAttributeType = 2;
      v.unAttributeValue.sList.iNoInList = (SINT)colours.size();
      for (size_t i = 0; i < colours.size(); ++i) v.unAttributeValue.sList.ucAttributeListValue[i] = colours[i];
      d.add(1, COLOUR, v);
    }
    if (period > 0) d.f(SIGPER, period);
    if (range > 0) d.f(VALNMR, range);
    return d;
  };
  const struct {
    Descr d;
    const char* text;
  } cases[] = {
      {light(0, {}, false, 5, 10), "Light."},
      {light(1, {}, false, 5, 10), "Fixed light."},
      {light(1, {}, true, 0, 10), "Light."},
      {light(1, {1}, true, 0, 10), "White fixed light with a range of 10 miles."},
      {light(1, {1}, true, 5, 0), "White fixed light."},
      {light(2, {}, false, 5, 0), "Flashing light with a period of 5 seconds."},
      {light(2, {}, false, 0, 0), "Flashing light."},
      {light(2, {1, 3}, true, 5, 10), "White-red flashing light with a period of 5 seconds and a range of 10 miles."},
      {light(2, {1, 3}, true, 2.5, 0), "White-red flashing light with a period of 2.5 seconds."},
      {light(2, {1, 3}, true, 0, 10), "White-red flashing light with a range of 10 miles."},
      {light(2, {1, 3}, true, 0, 0), "White-red flashing light."},
      {light(2, {}, true, 5, 10), "Light."},
  };
  // Without LITCHR, or with an empty COLOUR list, only "Light." is expected; a period of 2.5 keeps
  // its decimal while 5 prints as a whole number.
  for (const auto& c : cases) EXPECT_EQ(Sentence(c.d.d), c.text);
}

// Traced conversions: 3.5 m read in feet is 3.5 x 3.2808 = 11.48 ft, and DRVAL2 5 m is 16.40 ft
// while "metres", from DUNITS 1, stays; a bridge without VERCLR gets no parentheses even with
// HORCLR present.
TEST(DescriptionRules, OtherObjects) {
  const struct {
    const char* what;
    Descr d;
    U32 depthUnit;
    std::string text;
  } cases[] = {
      {"a fog signal without category", Descr().obj(FOGSIG), 1, "Fog signal."},
      {"a siren", Descr().obj(FOGSIG).e(CATFOG, 3), 1, "A siren as fog signal."},
      {"a bridge without VERCLR", Descr().obj(BRIDGE).f(HORCLR, 20, 2), 1, "Bridge."},
      {"a bridge", Descr().obj(BRIDGE).f(VERCLR, 12, 2).f(HORCLR, 20, 2), 1,
       "Bridge (Vertical clearance:12 m, Horizontal clearance:20 m)."},
      {"a restricted area", Descr().obj(RESARE).list(RESTRN, {1}).list(CATREA, {9}), 1,
       "Restricted area (anchoring prohibited, military area)."},
      {"a guide site with a telephone number only", Descr().obj(PSGIIO).text(TELNUM, "0123 4567"), 1,
       "0123 4567 - ."},
      {"rocks awash", Descr().obj(UWTROC).e(WATLEV, 5), 1, "Rocks (awash)."},
      {"rocks always dry", Descr().obj(UWTROC).e(WATLEV, 2), 1, "Rocks."},
      {"a wreck", Descr().obj(WRECKS).e(CATWRK, 2).f(VALSOU, 3.5, 2).e(WATLEV, 3).name(), 1,
       "Wreck \"Withy\" (dangerous wreck, Value of sounding:3.50 m, always under water/submerged)."},
      {"a wreck in feet", Descr().obj(WRECKS).e(CATWRK, 2).f(VALSOU, 3.5, 2).e(WATLEV, 3), 2,
       "Wreck (dangerous wreck, Value of sounding:11.48 ft, always under water/submerged)."},
      {"a depth area", Descr().obj(DEPARE).f(DRVAL1, 0, 2).f(DRVAL2, 5, 2).e(DUNITS, 1), 1,
       "Depth area (0-5 metres m)."},
      {"a depth area in feet", Descr().obj(DEPARE).f(DRVAL1, 0, 2).f(DRVAL2, 5, 2).e(DUNITS, 1), 2,
       "Depth area (0-16.40 metres ft)."},
      {"a dolphin", Descr().obj(MORFAC).e(CATMOR, 1).name(), 1, "Dolphin \"Withy\"."},
  };
  for (const auto& c : cases) EXPECT_EQ(Sentence(c.d.d, EN, c.depthUnit), c.text) << c.what;
}

// Each language names the class, the attributes and their values in its own
// words (the chart texts 0 to 8 too: the name "Withy" is system text 5).
// The first letter of a value is made lower case only from A to Z.
TEST(DescriptionRules, ClassesAndValuesInTheUnitsLanguage) {
  const Descr wreck = Descr().obj(WRECKS).e(CATWRK, 2).f(VALSOU, 3.5, 2).e(WATLEV, 3).name();
  const Descr area = Descr().obj(RESARE).list(RESTRN, {1}).list(CATREA, {9});
  const struct {
    const char* what;
    // A reference, bound to wreck or area, both of which outlive the array.
    const Descr& d;
    U32 language;
    std::string text;
  } cases[] = {
      {"a French wreck", wreck, FR,
       L1("Épave \"Perche en bois souple\" (Épave dangereuse, Valeur de la sonde:3.50 m, toujours "
          "submergé).")},
      {"a German wreck", wreck, DE,
       L1("Wrack \"Pricke\" (gefährliches Wrack, Lotungswert:3.50 m, immer unter Wasser/überflutet).")},
      {"an Italian wreck", wreck, IT,
       "Relitto \"Frasca\" (relitto pericoloso, Valore dello scandaglio:3.50 m, sempre sommerso)."},
      {"a Spanish wreck", wreck, ES,
       "Naufragio \"Percha de ramas\" (naufragio peligroso, Valor de la sonda:3.50 m, siempre bajo el "
       "agua/sumergido)."},
      {"a French restricted area", area, FR, L1("Zone réglementée (mouillage interdit, zone militaire).")},
      {"a German restricted area", area, DE, L1("Beschränkungsgebiet (ankern verboten, militärisches Gebiet).")},
      {"an Italian restricted area", area, IT, "Zona regolamentata (ancoraggio vietato, zona militare)."},
      {"a Spanish restricted area", area, ES, "Zona restringida (fondeo prohibido, zona militar)."},
      {"language 7 reads English", wreck, 7,
       "Wreck \"Withy\" (dangerous wreck, Value of sounding:3.50 m, always under water/submerged)."},
  };
  for (const auto& c : cases) EXPECT_EQ(Sentence(c.d.d, c.language), c.text) << c.what;
}

// ------------------------------------------------------------ master/slave rules
TEST(DescriptionRules, MastersWithSlaves) {
  const Descr buoy = LateralBuoyWithLightAndTopmark();
  const struct {
    const char* what;
    Descr d;
    U32 language;
    std::string text;
  } cases[] = {
      {"rule 02", buoy, EN,
       "Red-green lateral buoy (can, i.e. cylindrical shape) \"Withy\" having white-red flashing light with a period "
       "of 5 seconds and a range of 10 miles. Red topmark; shape: cone, point up."},
      {"rule 02 in French", buoy, FR,
       L1("Bouée latérale (forme: cylindrique) rouge-verte \"Perche en bois souple\" ayant un feu à éclats blanc-rouge avec une "
          "période de 5 secondes et une portée de 10 milles. Voyant rouge; forme: cône, pointe en haut.")},
      {"rule 02 in German", buoy, DE,
       L1("Rote-grüne Lateralboje (Form: zylindrisch) \"Pricke\" mit weissem-rotem Blitzfeuer alle 5 Sekunden "
          "sichtbar auf 10 Meilen. Rotes Toppzeichen;Spitzform: Spitze nach oben.")},
      {"rule 02 in Italian", buoy, IT,
       "Boa laterale (forma cilindrica) rossa-verde \"Frasca\" con luce lampeggiante bianca-rossa di periodo 5 "
       "secondi e portata 10 miglia. Miraglio rosso; forma: cono con punta verso l'alto."},
      {"rule 02 in Spanish", buoy, ES,
       "Boya lateral (forma: cil\xedndrica) roja-verde \"Percha de ramas\" habiente una luz de destellos blanca-roja con "
       "periodo de 5 segundos y alcance de 10 millas. Marca de tope roja; forma: cono con punta hacia arriba."},
      {"rule 07", Descr().obj(BCNLAT).list(COLOUR, {4}).obj(TOPMAR).list(COLOUR, {4}).e(TOPSHP, 1).master(1, false, false, true),
       EN, "Green lateral beacon. Green topmark; shape: cone, point up."},
      {"rule 04 in German",
       Descr().obj(BOYLAT).list(COLOUR, {3}).obj(LIGHTS).e(LITCHR, 2).obj(FOGSIG).e(CATFOG, 3).master(2, true, true, false),
       DE, "Rote Lateralboje mit Blitzfeuer  mit einer Sirene als Nebelsignal."},  // slot 18 ends in a blank
      {"rule 09", Descr().obj(BOYLAT).list(COLOUR, {3}).obj(POIWRK).name().master(1, false, false, false), EN,
       "Red lateral buoy. Wreck (point of interest) \"Withy\""},
      {"rule 08", Descr().obj(BOYLAT).list(COLOUR, {3}).master(0, false, false, false), EN, "Red lateral buoy."},
  };
  // Rule 09 is expected to end without a final period; rule 08, a master with no slaves, gives the
  // single-object sentence.
  for (const auto& c : cases) EXPECT_EQ(Sentence(c.d.d, c.language), c.text) << c.what;
}

// ------------------------------------------------------------ language-independent phrases
TEST(DescriptionPhrases, NamesValuesAndParentheses) {
  using namespace xp;
  (void)xp_Init(EN, nullptr, nullptr, nullptr, 1);
  // NAME holds its text in a fixed array; snprintf cuts a longer string to fit it.
  auto name = [](const std::string& s) {
    NAME n;
    n.present = true;
    snprintf(n.text, sizeof n.text, "%s", s.c_str());
    return n;
  };
  const Descr d = Descr().obj(RESARE).list(RESTRN, {1}).list(CATREA, {9}).obj(MORFAC).e(CATMOR, 1);
  // valueOf picks the value of an attribute within the given class's object, so RESTRN and CATREA
  // come from the RESARE part and CATMOR from MORFAC.
  const VALUE restriction = valueOf(RESARE, RESTRN, &d.d), category = valueOf(RESARE, CATREA, &d.d);
  const VALUE dolphin = valueOf(MORFAC, CATMOR, &d.d), none{};
  char out[XP_TEXT_SIZE];
  struct Case {
    const char* what;
    std::string text;
  };
  std::vector<Case> got;
  // Each line calls the phrase builder into out, then copies out into got under its case name,
  // before out is written again.
  xp_lang_idependent_phrase09(WRECKS, name("X"), out), got.push_back({"9", out});
  // A name that already carries its quotes is not quoted again, and no blank is put before it.
  xp_lang_idependent_phrase09(WRECKS, name("\"X\""), out), got.push_back({"9 quoted", out});
  xp_lang_idependent_phrase05(RESARE, name("X"), none, out), got.push_back({"5 without a value", out});
  // An empty NAME and an empty first value leave only the second value in the parentheses.
  xp_lang_idependent_phrase06(RESARE, NAME{}, none, category, out), got.push_back({"6 second only", out});
  xp_lang_idependent_phrase06(RESARE, NAME{}, restriction, category, out), got.push_back({"6 both", out});
  xp_lang_idependent_phrase04(MORFAC, name("X"), dolphin, out), got.push_back({"4", out});
  xp_lang_idependent_phrase10(MORFAC, dolphin, name("X"), none, out), got.push_back({"10", out});
  const Descr rocks = Descr().obj(UWTROC).e(WATLEV, 2);
  xp_lang_idependent_phrase11(&rocks.d, out), got.push_back({"11 always dry", out});
  const std::vector<std::string> want = {"Wreck \"X\"",
                                         "Wreck\"X\"",
                                         "Restricted area \"X\"",
                                         "Restricted area (military area)",
                                         "Restricted area (anchoring prohibited, military area)",
                                         "dolphin \"X\"",
                                         "dolphin \"X\"",
                                         "Rocks"};
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].text, want[i]) << got[i].what;
  // A name of 1021 characters: the text, closing quote included, has 1021.
  xp_lang_idependent_phrase09(WRECKS, name(std::string(1021, 'n')), out);
  EXPECT_EQ(strlen(out), 1021u);
  EXPECT_EQ(out[1020], '"');
}

// ------------------------------------------------------------ per-language builders
TEST(DescriptionBuilders, Slots) {
  // Built builds a single slot of the language's builder; slot numbers belong to each language's
  // own builder, so the same number gives different parts in different languages.
  const Descr light = Descr().obj(LIGHTS).e(LITCHR, 2).list(COLOUR, {1, 3}).f(SIGPER, 2.5);
  const struct {
    const char* what;
    SINT slot;
    Descr d;
    U32 language;
    std::string text;
  } cases[] = {
      {"German slot 6", 6, light, DE, "weissem-rotem Blitzfeuer"},
      {"German slot 18", 18, light, DE, "Blitzfeuer "},
      {"a period of 2.5 s", 4, light, EN, "white-red flashing light with a period of 2.5 seconds"},
      {"a period of 4 s", 17, Descr().obj(LIGHTS).e(LITCHR, 2).f(SIGPER, 4), EN,
       "flashing light with a period of 4 seconds"},
      {"the French lateral buoy", 1, Descr().obj(BOYLAT).list(COLOUR, {3, 4}).e(BOYSHP, 2).name(), FR,
       L1("bouée latérale (forme: cylindrique) rouge-verte \"Perche en bois souple\"")},
      {"Italian slot 14", 14, Descr(), IT, "con"},
      {"TOPSHP 33", 10, Descr().obj(TOPMAR).list(COLOUR, {3}).e(TOPSHP, 33), EN, "red topmarkOther Info."},
      {"German slot 3", 3, Descr().obj(LIGHTS).e(LITCHR, 2).list(COLOUR, {1, 3}).f(SIGPER, 5).f(VALNMR, 10), DE,
       "weissem-rotem Blitzfeuer alle 5 Sekunden sichtbar auf 10 Meilen"},
  };
  // "TOPSHP 33" shows a slot's text followed by its own "Other Info." with no blank between them.
  for (const auto& c : cases) EXPECT_EQ(Built(c.slot, c.d.d, c.language), c.text) << c.what;
}

}  // namespace
