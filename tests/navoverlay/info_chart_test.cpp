// Threading test: also runs under ThreadSanitizer.
// The info window's chart fillers: the sites of the port-services tables
// near the cursor (ports with their telephone and services, tide and
// current stations with the day's events and the graph, a name found in two
// tables listed once, a site beyond the radius left out), the object
// descriptions (a text listed once, the lake's description taking the
// land's line in place), and the port-services guide's entries read from
// their attributes.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "source/imagery/iit_toolkit.h"
#include "source/chart/t_chart_image.h"
#include "source/navcalc/nv_calc.h"
#include "source/platform/platform.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_info.h"
#include "source/navoverlay/t_nav_info_chart.h"
#include "source/navoverlay/t_nav_info_priv.h"
#include "source/navoverlay/t_nav_info_weather.h"
#include "tests/chartsvc/port_table_env.h"
#include "tests/navoverlay/overlay_rig.h"

namespace {

// ------------------------------------------------------------ port services
// The sites of chart 3 and chart 9 on generated databases; the second table
// of chart 3 holds the same sites (the telephone of its port).
using porttable::SiteAt;
// Each table is owned here while the global arrays hold only raw pointers to it, so a pointer in
// g_pPortPagesTable or g_pPortPagesTable2 stays valid only until the next SetSites replaces its
// owner.
std::unique_ptr<BPTABLE> g_table[2], g_second;
// Builds new tables from the two site lists and publishes their pointers for charts 3 and 9. An
// empty list gives a null table, so SetSites({}, {}) empties all three entries; SetUp and TearDown
// call it that way to start and end each test without port tables.
void SetSites(const std::vector<SiteAt>& chart3, const std::vector<SiteAt>& chart9) {
  // The counter is shared by every call, so each generated table gets a file name not used before
  // in the run (info_chart0.zv2, info_chart1.zv2, ...).
  static int files = 0;
  auto table = [](const std::vector<SiteAt>& sites) {
    return sites.empty() ? nullptr : porttable::Table(sites, "info_chart" + std::to_string(files++) + ".zv2");
  };
  g_table[0] = table(chart3);
  g_table[1] = table(chart9);
  // Built from the same chart-3 list, so every chart-3 site is found in both of that chart's
  // tables.
  g_second = table(chart3);
  g_pPortPagesTable[3] = g_table[0].get();
  g_pPortPagesTable[9] = g_table[1].get();
  g_pPortPagesTable2[3] = g_second.get();
}

// The kind code of a town.
constexpr uint16_t kTown = 2;

// Mercator metres of a point dx, dy metres from the cursor.
constexpr POINT kCursor{-117220, 6532084};
// Offsets are added in Mercator metres, so Near(300, 0) lies 300 m east of the cursor. The sites
// cases keep stations within a few hundred metres and put one at 9000 m, beyond the one nautical
// mile (1852 m) passed to vAddSites.
POINT Near(S32 dx, S32 dy) { return POINT{kCursor.x + dx, kCursor.y + dy}; }

class InfoChart : public OverlayRig {
 protected:
  // Fixes every setting the expected strings depend on: language 0, metres, knots, true headings,
  // zero time zone, no daylight saving and the clock at a known moment. This keeps tide and
  // current times such as 06:03 the same on every run.
  void SetUp() override {
    OverlayRig::SetUp();
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
    SetU("YUDP", U_METRES);
    SetU("SUSP", U_KNOTS);
    SetU("SUHD", U_DEG_TRUE);
    SetS("SLTZ", 0);
    SetU("SDST", 0);
    SetU("SITF", 4);
    SetU("SIDF", 1);
    SetU("IDTM", 1749880800);  // 2025-06-14 06:00 UTC
    SetSites({}, {});
  }
  void TearDown() override {
    // The window is reset before SetSites frees the tables, because the window's state can hold a
    // table pointer (s_Info.pPortPagesTable).
    NAVOVERLAY_INFO_vReset(0);
    SetSites({}, {});
    OverlayRig::TearDown();
  }
  // The window's lines, each as "<indent>|text".
  static std::vector<std::string> Lines() {
    // Pairs each line with the indent at the same index. For example, indent 1 and "TEL: +44 1234
    // 567" give "1|TEL: +44 1234 567".
    const NAV_INFO_SNAPSHOT s = T_NAV_INFO_Snapshot();
    std::vector<std::string> out;
    for (size_t i = 0; i < s.lines.size(); ++i) out.push_back(std::to_string(s.indents[i]) + "|" + s.lines[i]);
    return out;
  }
  // The lines without the site's position lines.
  static std::vector<std::string> LinesWithoutPositions() {
    // Drops only indent-1 lines beginning "Latitude: " or "Longitude: " (rfind at 0 tests a
    // prefix). The cases can then compare the site and service lines without the formatted
    // coordinates.
    std::vector<std::string> out;
    for (const std::string& l : Lines())
      if (l.rfind("1|Latitude: ", 0) != 0 && l.rfind("1|Longitude: ", 0) != 0) out.push_back(l);
    return out;
  }
};

// ------------------------------------------------------------ sites
TEST_F(InfoChart, SitesNearTheCursor) {
  const SiteAt port{porttable::kPort, Near(300, 0), "Example Bay", true};
  const SiteAt tide{porttable::kTide, Near(0, 400), "Bay Pier"};
  const SiteAt tide2{porttable::kTide, Near(-500, 0), "Outer Mole"};
  const SiteAt current{porttable::kCurrent, Near(0, -450), "Narrows"};
  const SiteAt far{kTown, Near(9000, 0), "Farton"};
  const SiteAt town{kTown, Near(100, 100), "Lymport"};
  // A site with an empty name; the sixth case expects it to produce no line.
  const SiteAt nameless{porttable::kPointOfInterest, Near(50, 50), ""};
  struct CASE {
    const char* what;
    std::vector<SiteAt> chart3, chart9;
    U32 heading;  // SUHD
    float variation;
    std::vector<std::string> lines;  // without the position lines
    bool graph;
  } cases[] = {
      {"a port with its telephone and services",
       {port},
       {},
       U_DEG_TRUE,
       0,
       // The principal services, the latest first (the pilot book with two
       // files twice), and the sub-services of the services group.
       {"0|PORT: Example Bay", "1|TEL: +44 1234 567", "1|Photos", "1|Pilot book", "1|Pilot book", "1|Guide",
        "1|Services", "2|Water", "2|Fuel"},
       false},
      {"a tide station of the generator: its day (three events) without the empty slots, and the graph",
       {tide},
       {},
       U_DEG_TRUE,
       0,
       {"0|TIDE STATION: Bay Pier", "1|High Tide: 06:03 3.45m", "1|Low Tide: 12:03 0.73m", "1|High Tide: 18:14 3.68m"},
       true},
      {"a current station flooding to 45 and ebbing to 225 degrees: a slack shows its time only",
       {current},
       {},
       U_DEG_TRUE,
       0,
       {"0|CURRENT STATION: Narrows", "1|Slack Before Flood:", "2|02:37", "1|Max Flood:", "2|05:42 1.31kts 045\xBAt",
        "1|Slack Before Ebb:", "2|08:47", "1|Max Ebb:", "2|11:52 1.29kts 225\xBAt", "1|Slack Before Flood:",
        "2|14:57", "1|Max Flood:", "2|18:02 1.27kts 045\xBAt", "1|Slack Before Ebb:", "2|21:08"},
       true},
      {"with magnetic headings and a variation of 15 the window turns 45 to 30, once",
       {current},
       {},
       U_DEG_MAGNETIC,
       15,
       {"0|CURRENT STATION: Narrows", "1|Slack Before Flood:", "2|02:37", "1|Max Flood:", "2|05:42 1.31kts 030\xBAm",
        "1|Slack Before Ebb:", "2|08:47", "1|Max Ebb:", "2|11:52 1.29kts 210\xBAm", "1|Slack Before Flood:",
        "2|14:57", "1|Max Flood:", "2|18:02 1.27kts 030\xBAm", "1|Slack Before Ebb:", "2|21:08"},
       true},
      {"a name found in a second table is listed once; the rest of that table is skipped",
       {town},
       {town, tide},
       U_DEG_TRUE,
       0,
       {"0|TOWN: Lymport"},
       false},
      {"nearest first; a site beyond the radius ends the table; a nameless site is skipped",
       {far, nameless, town},
       {},
       U_DEG_TRUE,
       0,
       {"0|TOWN: Lymport"},
       false},
      {"two stations: both listed, one graph",
       {tide, tide2},
       {},
       U_DEG_TRUE,
       0,
       {"0|TIDE STATION: Bay Pier", "1|High Tide: 06:03 3.45m", "1|Low Tide: 12:03 0.73m", "1|High Tide: 18:14 3.68m",
        "0|TIDE STATION: Outer Mole", "1|High Tide: 06:03 3.45m", "1|Low Tide: 12:03 0.73m", "1|High Tide: 18:14 3.68m"},
       true},
      {"a tide station and then a current station: the tide query's site filter does not end the walk",
       {tide, current},
       {},
       U_DEG_TRUE,
       0,
       {"0|TIDE STATION: Bay Pier", "1|High Tide: 06:03 3.45m", "1|Low Tide: 12:03 0.73m", "1|High Tide: 18:14 3.68m", "0|CURRENT STATION: Narrows",
        "1|Slack Before Flood:", "2|02:37", "1|Max Flood:", "2|05:42 1.31kts 045\xBAt", "1|Slack Before Ebb:", "2|08:47",
        "1|Max Ebb:", "2|11:52 1.29kts 225\xBAt", "1|Slack Before Flood:", "2|14:57", "1|Max Flood:",
        "2|18:02 1.27kts 045\xBAt", "1|Slack Before Ebb:", "2|21:08"},
       true},
  };
  // Each case rebuilds the tables and writes SUHD and IMGV. It then opens the window, adds the
  // sites within one nautical mile of the cursor and compares lines and graph flag. Finally it
  // closes the window, so the next case starts from an empty one.
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    SetSites(c.chart3, c.chart9);
    SetU("SUHD", c.heading);
    H_DATABASE_bUpdateValueFloat(FCID("IMGV"), c.variation, P_NORMAL);
    // vAddSites adds nothing to a closed window, as the third test shows, so the window is opened
    // first.
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    navinfo::vAddSites(kCursor, 1.0);  // one nautical mile
    EXPECT_EQ(LinesWithoutPositions(), c.lines);
    EXPECT_EQ(T_NAV_INFO_Snapshot().bGraphPresent, c.graph);
    NAVOVERLAY_INFO_vReset(0);
  }
}

TEST_F(InfoChart, ASiteGetsItsPositionAndTheGraphItsStation) {
  SetSites({{porttable::kTide, Near(0, 400), "Bay Pier"}}, {});
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  navinfo::vAddSites(kCursor, 1.0);
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1].substr(0, 12), "1|Latitude: ");
  EXPECT_EQ(lines[2].substr(0, 13), "1|Longitude: ");
  // The guard is held to the end of the test body, so s_Info is read under the info lock.
  navinfo::InfoLockGuard lock;
  EXPECT_EQ(navinfo::s_Info.pPortPagesTable, g_table[0].get());
  EXPECT_EQ(navinfo::s_Info.nSiteCode, 1);
  EXPECT_TRUE(navinfo::s_Info.bGraphIsTideStation);
  EXPECT_EQ(navinfo::s_Info.nGraphDate, 1749880800);
}

TEST_F(InfoChart, AClosedWindowStopsTheSitesAndAFullOneTheServices) {
  SetSites({{porttable::kPort, Near(300, 0), "Example Bay", true}}, {});
  // A closed window leaves the snapshot without lines.
  navinfo::vAddSites(kCursor, 1.0);  // closed: nothing asked, nothing added
  EXPECT_TRUE(T_NAV_INFO_Snapshot().lines.empty());
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  // Fills the window to four lines short of NAV_INFO_MAX_LINES before asking for the port's
  // services. The window must then end at exactly NAV_INFO_MAX_LINES, with no line past the limit.
  for (U32 i = 0; i < NAV_INFO_MAX_LINES - 4; ++i) T_NAV_INFO_bAddLine(const_cast<char*>("x"), FALSE, 0);
  EXPECT_EQ(T_NAV_INFO_eGetPortServices(g_table[0].get(), g_second.get(), 1), 0x1000811Fu);
  EXPECT_EQ(T_NAV_INFO_Snapshot().lines.size(), NAV_INFO_MAX_LINES);
}

// ------------------------------------------------------------ object descriptions
// A description of one object of a class without attributes.
void AddObject(XP_OBJSLIST_CONTEXT& list, UINT code) {
  // Takes the next free description slot by post-incrementing the list's iMaxLines, so
  // descriptions keep the call order. The object's own iMaxLines is zeroed before
  // xp_store_attributes writes its class code with an empty value.
  XP_OBJ_DESCR& d = list.sObjsInfo.sObjDescr[list.sObjsInfo.iMaxLines++];
  const XP_OBJECT_VALUE none{};
  d.iMaxLines = 0;
  // An ASSERT failure here returns only from AddObject, not from the calling test, which goes on
  // with the object missing.
  ASSERT_EQ(xp_store_attributes(&d, 0, (XP_OBJECT_CODE)code, &none), XP_OK);
}

TEST_F(InfoChart, ObjectDescriptions) {
  (void)xp_Init(0, nullptr, nullptr, nullptr, 1);
  struct CASE {
    const char* what;
    std::vector<std::string> before;
    std::vector<UINT> objects;
    std::vector<std::string> lines;
  } cases[] = {
      {"each text once", {}, {14, 7, 14}, {"Buoy, lateral.", "Beacon, lateral."}},
      {"a text already in the window is not added again", {"Beacon, lateral."}, {7}, {"Beacon, lateral."}},
      {"the lake takes the land's line in place", {}, {74, 14, 70}, {"Lake.", "Buoy, lateral."}},
      {"a lake without a land before it is an object as any other", {}, {70, 74}, {"Lake.", "Land area."}},
  };
  // Static storage, cleared with memset before each case so no description of a previous case
  // remains.
  static XP_OBJSLIST_CONTEXT list;
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    // Lines put in the window before conversion; a text already listed this way is not added
    // again.
    for (const std::string& l : c.before) T_NAV_INFO_bAddLine(const_cast<char*>(l.c_str()), FALSE, 0);
    memset(&list, 0, sizeof list);
    for (UINT code : c.objects) AddObject(list, code);
    // Worked case three: codes 74, 14, 70 first add the land's line, then the buoy's. The lake's
    // text then takes index 0 in place of the land's, giving "Lake.", "Buoy, lateral.". With the
    // lake first (70, 74), both are added in order.
    T_NAV_INFO_vConvertObjectList(&list);
    EXPECT_EQ(T_NAV_INFO_Snapshot().lines, c.lines);
    NAVOVERLAY_INFO_vReset(0);
  }
}

// The sentences are Latin-1 and the window draws the unit's code page, which
// has no ";": a topmark's shape row ("; shape: ...") reads with a comma, the
// French accents keep their own bytes.
TEST_F(InfoChart, DescriptionsAreShownInTheUnitsCodePage) {
  struct CASE {
    const char* what;
    U32 language;  // the unit's language (SLNG) and the description's
    U32 description;
    U8 shape;  // TOPSHP
    std::vector<std::string> lines;  // the sentence wrapped to the window
  } cases[] = {
      {"English", 0, 0, 5, {"Red topmark, shape: cylinder ", "(can).."}},
      {"French", 4, 1, 1, {"Voyant rouge, forme: c\xF4ne, ", "pointe en haut.."}},
  };
  static XP_OBJSLIST_CONTEXT list;
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    // The unit's language is set before xp_Init receives the description language, and both before
    // conversion, so the sentence is built and recoded for this case.
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), c.language, P_NORMAL);
    (void)xp_Init(c.description, nullptr, nullptr, nullptr, 1);
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    memset(&list, 0, sizeof list);
    // One object of class 143 with two attributes. Code 135 is stored as an enum (the TOPSHP shape
    // of the case), and code 72 as a list holding the single value 3.
    AddObject(list, 143);
    XP_OBJ_DESCR& d = list.sObjsInfo.sObjDescr[0];
    XP_OBJECT_VALUE shape{}, colour{};
    // The attribute type matches the union member filled: 1 with ucEnum, 2 with sList.
    shape.ucAttributeType = 1;
    shape.unAttributeValue.ucEnum = c.shape;
    colour.ucAttributeType = 2;
    colour.unAttributeValue.sList.iNoInList = 1;
    colour.unAttributeValue.sList.ucAttributeListValue[0] = 3;
    ASSERT_EQ(xp_store_attributes(&d, 1, 135, &shape), XP_OK);
    ASSERT_EQ(xp_store_attributes(&d, 1, 72, &colour), XP_OK);
    T_NAV_INFO_vConvertObjectList(&list);
    EXPECT_EQ(T_NAV_INFO_Snapshot().lines, c.lines);
    NAVOVERLAY_INFO_vReset(0);
  }
  // Puts the language back to SetUp's value, since the loop leaves it at the last case's.
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
}

TEST_F(InfoChart, AWrappedTextCountsAsListed) {
  // The address is longer than a window line, so adding it wraps it into at least two lines.
  // bIsListed matches the whole text across those lines, but neither its first part alone nor a
  // longer text.
  const std::string address = "Harbour office, 12 Quay Street, Northern Basin, Port of Example Bay";
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  T_NAV_INFO_bAddLine(const_cast<char*>(address.c_str()), FALSE, 0);
  ASSERT_GE(T_NAV_INFO_Snapshot().lines.size(), 2u);
  EXPECT_TRUE(T_NAV_INFO_bIsListed(address.c_str()));
  EXPECT_FALSE(T_NAV_INFO_bIsListed("Harbour office, 12 Quay Street"));
  EXPECT_FALSE(T_NAV_INFO_bIsListed((address + " and more").c_str()));
}

// ------------------------------------------------------------ guide entries
struct VALUE {
  // 'X' makes the reader fail. 'A' and any letter other than E, L, T or X take the string path as
  // 'S' does.
  char storage;  // how the test writes it: E enum, L list, S string, T resource
  std::vector<int> numbers;
  std::string text;
};

TEST_F(InfoChart, GuideEntries) {
  struct CASE {
    const char* what;
    std::map<U16, VALUE> values;
    std::map<U32, std::string> resources;
    bool read;
    std::vector<std::string> lines;  // by line type, empty lines left out
  } cases[] = {
      {"a full entry: service, sub-services, name, address, numbers, website",
       {{204, {'E', {254}, ""}},
        {205, {'L', {254, 255}, ""}},
        {109, {'T', {7}, ""}},
        {223, {'T', {8}, ""}},
        {224, {'T', {9}, ""}},
        {226, {'T', {10}, ""}},
        {202, {'A', {}, "SO41 9AA"}},
        {106, {'A', {}, "GB"}},
        {221, {'S', {}, "01590 555 0101"}},
        {212, {'S', {}, "0800 555 0101"}},
        {211, {'S', {}, "01590 555 0102"}},
        {210, {'S', {}, "office@example.org"}},
        {222, {'S', {}, "www.example.org"}}},
       {{7, "Quay & Marina Office"}, {8, "1 Quay Street"}, {9, "Lymport"}, {10, "Hampshire"}},
       true,
       {"-*-", "--*, *--", "Quay and Marina Office", "1 Quay Street", "Lymport, Hampshire SO41 9AA", "GB",
        "tel: 01590 555 0101", "toll-free: 0800 555 0101", "fax: 01590 555 0102", "email: office@example.org",
        "http://www.example.org"}},
      {"without a website the other lines stay",
       {{109, {'T', {7}, ""}}, {221, {'S', {}, "555"}}},
       {{7, "Pier & Slip"}},
       true,
       {"Pier and Slip", "tel: 555"}},
      {"an unreadable attribute drops the entry", {{109, {'X', {}, ""}}}, {}, false, {}},
      {"a resource that cannot be read leaves its row's prefix and postfix only",
       {{224, {'T', {99}, ""}}, {106, {'A', {}, "GB"}}},
       {},
       true,
       {", ", "GB"}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    navinfo::GUIDE_ENTRY entry;
    // bReadGuideEntry takes an attribute reader called by code and a resource reader called by id.
    // Both fill their output and return 0x80000000 on success. The expected lines show '&' in a
    // resource text read back as "and".
    const bool ok = navinfo::bReadGuideEntry(
        [&](U16 code, ATTRIBUTEINFO2* a) -> U32 {
          const auto it = c.values.find(code);
          // A missing attribute does not fail the entry: the second case has only two attributes
          // and is still read. 'X' instead returns 1, and the third case expects the whole entry
          // dropped.
          if (it == c.values.end()) return 0x10008102u;  // no value
          const VALUE& v = it->second;
          a->usAttributeCode = code;
          switch (v.storage) {
            case 'E': a->uAttributeValue.ucEnum = (UCHAR)v.numbers[0]; break;
            case 'L':
              a->uAttributeValue.sList.iNoInList = (SINT)v.numbers.size();
              for (size_t i = 0; i < v.numbers.size(); ++i)
                a->uAttributeValue.sList.ucAttributeListValue[i] = (UCHAR)v.numbers[i];
              break;
            case 'T': a->uAttributeValue.ulResourceId = (ULONG)v.numbers[0]; break;
            case 'X': return 0x00000001u;  // the feature could not be read
            default:
              a->uAttributeValue.sString.iNoOfCharsInString = (SINT)v.text.size();
              // The text is copied without a terminator; its length travels in iNoOfCharsInString.
              memcpy(a->uAttributeValue.sString.cString, v.text.data(), v.text.size());
          }
          return 0x80000000u;
        },
        [&](U32 id, char* text, U16* room) -> U32 {
          const auto it = c.resources.find(id);
          // An unknown id fails the read. In the fourth case, id 99 leaves its row as only the ",
          // " between fields, next to the "GB" row.
          if (it == c.resources.end()) return 0x10008103u;
          const size_t n = std::min<size_t>(*room, it->second.size());
          memcpy(text, it->second.data(), n);
          *room = (U16)n;
          return 0x80000000u;
        },
        &entry);
    EXPECT_EQ(ok, c.read);
    // A failed read leaves the entry unchecked; its lines are not compared.
    if (!ok) continue;
    std::vector<std::string> lines;
    // Empty lines are dropped, so only the order of the non-empty lines is compared.
    for (const std::string& l : entry.lines)
      if (!l.empty()) lines.push_back(l);
    // The enumerated texts are the chart engine's: only their frame is
    // checked.
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& want = c.lines[i];
      // "-*-" matches any line longer than two characters framed by '-'. "--*, *--" matches a line
      // starting and ending with "--" and holding ", " between, as the service and sub-service
      // lines do.
      if (want == "-*-") {
        EXPECT_TRUE(lines[i].size() > 2 && lines[i].front() == '-' && lines[i].back() == '-') << lines[i];
      } else if (want == "--*, *--") {
        EXPECT_TRUE(lines[i].rfind("--", 0) == 0 && lines[i].find(", ") != std::string::npos &&
                    lines[i].substr(lines[i].size() - 2) == "--")
            << lines[i];
      } else {
        EXPECT_EQ(lines[i], want);
      }
    }
  }
}

// ------------------------------------------------------------ weather
// The weather task's stand-in: the request recorded and answered at once.
struct REQUEST {
  // Reset before each case; count tells whether the handler was called at all.
  int count = 0;
  POINT at{};
  POSITION where{};
  S32 distance = 0;
} g_request;
// Installed as the request handler: it records its arguments and fills two lines right away. The
// window's lines are therefore in place before NAVOVERLAY_WEATHER_vHandleSatWxInfo returns.
void vAnswer(const POINT* at, const POSITION* where, S32 distance) {
  ++g_request.count;
  g_request.at = *at;
  g_request.where = *where;
  g_request.distance = distance;
  // Static, so the structure handed to T_NAV_INFO_vFillWeather remains valid after vAnswer
  // returns.
  static SWX_WEATHER_FORMAT_STRUCT w{};
  w.u32LineCount = 2;
  snprintf(w.sWeatherInfo[0], 44, "Wind: 12 kts NW");
  snprintf(w.sWeatherInfo[1], 44, "Forecast-Day 1");
  T_NAV_INFO_vFillWeather(&w, nullptr);
}
// Waits zero ticks, so it polls without blocking. The case loop calls it before the handler to
// clear clicks left from earlier work.
bool Signalled(SEMA s) { return L_SEMA_WaitTicks(s, 0) == lsSUCCESS; }

TEST_F(InfoChart, WeatherInfoAsksTheWeatherTaskAtTheCursor) {
  struct CASE {
    const char* what;
    bool cursor;
    bool position;  // ICTD valid
    S32 scale;      // IWPM
    bool answered;  // by the stand-in, else the default
    bool good, bad, open;
    std::vector<std::string> lines;
    int requests;
    S32 distance;
  } cases[] = {
      {"the cursor's weather, 10 pixels around it", true, true, 4096, true, true, false, true,
       {"Wind: 12 kts NW", "Forecast-Day 1"}, 1, 2560},
      {"without a weather task the window stays empty", true, true, 4096, false, true, false, true, {}, 0, 0},
      {"a cursor without its position: the bad click", true, false, 4096, true, false, true, false, {}, 0, 0},
      {"without the cursor: the menu of the nearest weather", false, true, 4096, true, true, false, false, {}, 0, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    g_request = REQUEST{};
    // A null handler means no weather task: the second case expects no request and an open window
    // without lines.
    T_SATWX_vRequestInfo_Install(c.answered ? &vAnswer : nullptr);
    Set("ICAC", c.cursor);
    // The cursor is written both as Mercator x, y and as degrees; the request must carry the x, y
    // and the 50.68 latitude.
    H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), -117220, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), 6532084, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), 50.68f, P_NORMAL, D_POSITION_LAT, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), -1.05f, P_NORMAL, D_POSITION_LON, nullptr, DB_NO_TIMEOUT);
    // Removing ICTD leaves the cursor without a position. The third case expects the bad click, no
    // request and a closed window.
    if (!c.position) H_DATABASE_vDeleteEntry(FCID("ICTD"));
    SetS("IWPM", c.scale);
    (void)Signalled(SEMA_KEYCLICK_GOOD), (void)Signalled(SEMA_KEYCLICK_BAD);
    NAVOVERLAY_WEATHER_vHandleSatWxInfo();
    EXPECT_EQ(Signalled(SEMA_KEYCLICK_GOOD), c.good);
    EXPECT_EQ(Signalled(SEMA_KEYCLICK_BAD), c.bad);
    const NAV_INFO_SNAPSHOT s = T_NAV_INFO_Snapshot();
    EXPECT_EQ(s.bActive, c.open);
    if (c.open) {
      EXPECT_TRUE(s.bWeatherActive);
      EXPECT_FALSE(s.bRetrievingData);
      EXPECT_EQ(s.lines, c.lines);
    }
    EXPECT_EQ(g_request.count, c.requests);
    if (c.requests > 0) {
      // 2560 is the distance expected for IWPM 4096 and the 10 pixels named in the first case.
      EXPECT_EQ(g_request.distance, c.distance);
      EXPECT_EQ(g_request.at.x, -117220);
      EXPECT_EQ(g_request.at.y, 6532084);
      EXPECT_NEAR(g_request.where.lat, 50.68, 1e-5);
    }
    NAVOVERLAY_INFO_vReset(0);
  }
  // Uninstalls the handler so later tests run without one.
  T_SATWX_vRequestInfo_Install(nullptr);
}

// ------------------------------------------------------------ pilot-book pages
TEST_F(InfoChart, PilotBookPaths) {
  // The path is an 18-character prefix followed by the file with '\\' turned into '/'. With a
  // 127-byte buffer, a 108-character file gives 126 characters plus the terminator and fits. At
  // 109 characters the call returns false and the path is not checked.
  struct CASE {
    std::string file;
    bool fits;
    std::string path;
  } cases[] = {
      {"Solent\\Lymington.htm", true, "zavidoda/charts/pbSolent/Lymington.htm"},
      {"", true, "zavidoda/charts/pb"},
      {std::string(108, 'a'), true, "zavidoda/charts/pb" + std::string(108, 'a')},
      {std::string(109, 'a'), false, ""},
      {std::string(126, 'b'), false, ""},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.file);
    // Sized so the 108- and 109-character cases sit exactly at the limit.
    char path[127];
    EXPECT_EQ(navinfo::bPilotBookPath(c.file.c_str(), path, sizeof path), c.fits);
    if (c.fits) EXPECT_EQ(std::string(path), c.path);
  }
}

// ------------------------------------------------------------ closing while filling
// The window closed (as EXIT does on the navigation task) before the
// chart-info task converts: nothing is added.
TEST_F(InfoChart, AClosedWindowTakesNoDescriptions) {
  (void)xp_Init(0, nullptr, nullptr, nullptr, 1);
  static XP_OBJSLIST_CONTEXT list;
  memset(&list, 0, sizeof list);
  // Fills every description slot; the window is then opened and reset before conversion, so the
  // conversion finds it closed and adds none of them.
  for (SINT i = 0; i < XP_MAX_DESCRIPTIONS; ++i) AddObject(list, (UINT)(1 + i));
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  NAVOVERLAY_INFO_vReset(0);
  T_NAV_INFO_vConvertObjectList(&list);
  EXPECT_FALSE(T_NAV_INFO_Snapshot().bActive);
  EXPECT_TRUE(T_NAV_INFO_Snapshot().lines.empty());
}

// ------------------------------------------------------------ panoramic photos
// A JPEG of w x h pixels: the left half red, the right half blue.
bool WriteJpeg(const std::string& path, int w, int h) {
  // Returns false only when the file cannot be opened. Errors inside libjpeg go to its standard
  // error manager.
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = (JDIMENSION)w;
  c.image_height = (JDIMENSION)h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  // Green stays 0 from the vector's zero fill. For w 400, columns 0 to 199 are red and 200 to 399
  // blue. Every row is the same, so the one buffer is written h times.
  std::vector<JSAMPLE> row((size_t)w * 3);
  for (int x = 0; x < w; ++x) {
    row[(size_t)x * 3] = x < w / 2 ? 255 : 0;
    row[(size_t)x * 3 + 2] = x < w / 2 ? 0 : 255;
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
  return true;
}

TEST_F(InfoChart, APhotoIsDecodedOverTheWholeScreenOnlyInPhotoMode) {
  // A 3 MiB buffer (3 x 1024 x 1024), static so it lives for the rest of the run after
  // iitInitToolkit receives it.
  static std::vector<U8> loadBuffer(3145728);
  ASSERT_EQ(0, iitInitToolkit(loadBuffer.data(), (int)loadBuffer.size(), 0, nullptr, nullptr, nullptr));
  // The JPEG is written at the resolved host path, while vDecodePhoto gets the unit's
  // "/usr/tessix/" path and must resolve it itself.
  const std::string path = PLATFORM_sResolvePath("/usr/tessix") + "/0042_pier.jpg";
  ASSERT_TRUE(WriteJpeg(path, 400, 150));
  struct CASE {
    const char* what;
    bool open, photo;
    const char* file;
    bool present;
  } cases[] = {
      {"a photo window takes the photo, scaled to the screen", true, true, "0042_pier.jpg", true},
      {"a text window takes none", true, false, "0042_pier.jpg", false},
      {"a closed window takes none", false, true, "0042_pier.jpg", false},
      {"a file that is not a photo is not shown", true, true, "missing.jpg", false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.open) NAVOVERLAY_INFO_vSetup(c.photo, TRUE);
    // The unit's path, as the card's folder is listed.
    navinfo::vDecodePhoto((std::string("/usr/tessix/") + c.file).c_str());
    navinfo::InfoLockGuard lock;
    EXPECT_EQ(navinfo::s_Info.bPhotoPresent != FALSE, c.present);
    if (c.present) {
      const BITMAP* b = navinfo::s_Info.pPhotoBitmap;
      ASSERT_NE(b, nullptr);
      const COLOR* px = G_BITMAP_pPixels(b);
      const U32 pitch = b->__u32PixelWidthOfBuffer;
      // Red on the left, blue on the right, from the top row to the bottom.
      for (U32 row : {0u, 300u, 599u}) {
        EXPECT_EQ(px[row * pitch + 100] & 0xF800, 0xF800) << row;
        EXPECT_EQ(px[row * pitch + 700] & 0x001F, 0x001F) << row;
        EXPECT_EQ(px[row * pitch + 700] & 0xF800, 0) << row;
      }
      // The window keeps the name exactly as passed in, the unit's path rather than the resolved
      // one.
      EXPECT_STREQ(navinfo::s_Info.pPhotoName, (std::string("/usr/tessix/") + c.file).c_str());
    }
  }
}

}  // namespace
