// Port records: sites by port code, the site filters and the name walk,
// and the texts and icons of items and groups, from the generated
// database.
#include <memory>
#include <string>

#include "source/chartsvc/bp_site.h"
#include "source/chartsvc/bp_table.h"
#include "tests/chartsvc/port_db_fixture.h"
#include "tools/chartcard/port_card.h"

using chartcard::CardImage;
using chartcard::PortCard;
using chartcard::PortDb;

namespace {

using namespace portdb;

struct Sites : PortDbTest {
  // The sites tests load the same database as the guide tests and set SiteQual themselves where a
  // filter matters.
  void SetUp() override { Load(PortCard::Db(kX0, kY0), 1); }
};

// Each kind is read once under the generic qualifier, where it passes. It is then read under
// another kind's qualifier, where the same reader returns BP_FILTERED.
TEST_F(Sites, KindsUnderBothKindReaders) {
  struct Case {
    int site;
    SITE_QUALIFIER qualifier;
  };
  const Case cases[] = {{PortCard::kMainPort, PORT},           {PortCard::kPointOfInterest, POINT_OF_INTEREST},
                        {PortCard::kTown, TOWN},               {PortCard::kLake, LAKE_POND},
                        {PortCard::kTideStation, TIDE_STATION}, {PortCard::kCurrentStation, CURRENT_STATION},
                        {PortCard::kHut, HUT},                 {PortCard::kStartingPoint, STARTING_POINT},
                        {PortCard::kResort, RESORT},           {PortCard::kPark, PARK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    t->SiteQual = GENERIC_SITE;
    SITE_QUALIFIER q = VOID_QUALIFIER;
    EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetSiteQualifier(t.get(), Code(c.site), &q); }));
    EXPECT_EQ(c.qualifier, q);
    // TIDE_STATION is chosen for the port and PORT for every other site, so the qualifier always
    // differs from the site's own kind.
    t->SiteQual = c.qualifier == PORT ? TIDE_STATION : PORT;
    EXPECT_EQ(BP_FILTERED, Query([&] { return bp_GetSiteQualifier(t.get(), Code(c.site), &q); }));
  }
  // The lake under the point-of-interest filter: the flag reader rejects
  // it, the qualifier reader still names it.
  t->SiteQual = POINT_OF_INTEREST;
  U32 flags = 0;
  SITE_QUALIFIER q = VOID_QUALIFIER;
  EXPECT_EQ(BP_FILTERED, Query([&] { return bp_GetPortFlag(t.get(), Code(PortCard::kLake), &flags); }));
  // The flag word is written even though the call reports BP_FILTERED.
  EXPECT_EQ((9u << 5) | 8u, flags);
  EXPECT_EQ(BP_FILTERED, Query([&] { return bp_GetSiteQualifier(t.get(), Code(PortCard::kLake), &q); }));
  // The qualifier reader writes the site's kind even when the site is filtered.
  EXPECT_EQ(LAKE_POND, q);
  // Only ports, points of interest and towns are filtered by the flags.
  t->SiteQual = TIDE_STATION;
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortFlag(t.get(), Code(PortCard::kLake), &flags); }));
}

TEST_F(Sites, OneSiteReaders) {
  t->SiteQual = PORT;
  char name[64];
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortName(t.get(), Code(PortCard::kMainPort), name, 64); }));
  EXPECT_STREQ("Harbour Main", name);
  // Cut to the length, always terminated.
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortName(t.get(), Code(PortCard::kMainPort), name, 5); }));
  // A length of 5 leaves room for four characters and the terminator.
  EXPECT_STREQ("Harb", name);
  POINT p{};
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortCoord(t.get(), Code(PortCard::kMainPort), &p); }));
  EXPECT_EQ(kX0 + 400, p.x);
  EXPECT_EQ(kY0 + 300, p.y);
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortIconCoord(t.get(), Code(PortCard::kMainPort), &p); }));
  // The icon position is its own stored point: here it is (+12, -7) from the site position read
  // just above.
  EXPECT_EQ(kX0 + 412, p.x);
  EXPECT_EQ(kY0 + 293, p.y);
  // A filtered site still gives its position.
  EXPECT_EQ(BP_FILTERED, Query([&] { return bp_GetPortCoord(t.get(), Code(PortCard::kTown), &p); }));
  EXPECT_EQ(kX0 + 3000, p.x);
  EXPECT_EQ(kY0 - 2000, p.y);
  S32 n = 0;
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortNumItems(t.get(), Code(PortCard::kMainPort), &n); }));
  // Seven matches the main port's tree: diesel, water, petrol, the guide, two pilot-book pages and
  // the photos.
  EXPECT_EQ(7, n);
  // Main and secondary: the main port's own output stays untouched.
  S32 main = -5;
  EXPECT_EQ(BP_NO_MAIN_PORT, Query([&] { return bp_GetMainPort(t.get(), Code(PortCard::kMainPort), &main); }));
  // On BP_NO_MAIN_PORT the output is not written, so -5 survives.
  EXPECT_EQ(-5, main);
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetMainPort(t.get(), Code(PortCard::kSecondary), &main); }));
  EXPECT_EQ(Code(PortCard::kMainPort), main);
  double range = 0;
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetMaxSiteRange(t.get(), &range, 1); }));
  EXPECT_EQ(16.0, range);  // the lake, 2^(8 - 4)
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetMaxIconsRange(t.get(), &range); }));
  EXPECT_EQ(4.0, range);  // ports only
}

TEST_F(Sites, CodesOutsideTheTableAreRefused) {
  t->SiteQual = GENERIC_SITE;
  char name[8] = "keep";
  POINT p{1, 2};
  // Valid codes run from 1 to 15, one per name in the walk list. These values lie below or above
  // that range, and each reader refuses them.
  for (S32 code : {0, -1, 16, 100000}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(BP_ERR_OUT_OF_TABLE, Query([&] { return bp_GetPortName(t.get(), code, name, 8); }));
    EXPECT_EQ(BP_ERR_OUT_OF_TABLE, Query([&] { return bp_GetPortCoord(t.get(), code, &p); }));
    U32 offset = 0;
    EXPECT_EQ(BP_ERR_OUT_OF_TABLE, Query([&] { return bp_GetPortHeaderPos(t.get(), code, &offset); }));
  }
  // Refused codes leave every output untouched.
  EXPECT_STREQ("keep", name);
  EXPECT_EQ(1, p.x);
  // A length of 0 writes nothing.
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortName(t.get(), 1, name, 0); }));
  // A length of 0 gives success yet writes not even a terminator.
  EXPECT_STREQ("keep", name);
}

TEST_F(Sites, FiltersAndWalk) {
  struct Case {
    const char* what;
    SITE_QUALIFIER qualifier;
    SITE_TYPE type;
    WALKINFOTABLE walk;  // expected
  };
  // Name order: Blue Lake 0, Current Meter 1, Date Line East 2, Date Line
  // West 3, Harbour Main 4, Harbour Marina 5, Hut 6, Lighthouse Point 7,
  // Oldtown 8, Park 9, Resort 10, Starting Point 11, Tide Gauge 12,
  // Twin East 13, Twin West 14.
  const Case cases[] = {
      {"ports", PORT, ALL_SITES, {2, 14, 14, 2}},
      {"main ports", PORT, PRIMARY_SITES, {2, 14, 14, 2}},
      {"secondary ports", PORT, SECONDARY_SITES, {5, 5, 5, 5}},
      {"only the first name passes", LAKE_POND, ALL_SITES, {0, 0, 0, 0}},
      {"none passes", PORT, VOID_SITES, {0, 0, 0, 0}},
      {"every kind", GENERIC_SITE, ALL_SITES, {0, 14, 14, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filling all four fields with 7 shows that bp_SetSiteFilters overwrites each of them. Where
    // names pass, a fresh walk has PrevIdx on the last passing name and NextIdx on the first.
    WALKINFOTABLE w{7, 7, 7, 7};
    EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_SetSiteFilters(t.get(), c.qualifier, c.type, &w); }));
    EXPECT_EQ(c.walk.FirstIdx, w.FirstIdx);
    EXPECT_EQ(c.walk.LastIdx, w.LastIdx);
    EXPECT_EQ(c.walk.PrevIdx, w.PrevIdx);
    EXPECT_EQ(c.walk.NextIdx, w.NextIdx);
  }
  S32 count = 0;
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_SetSiteFilters(t.get(), PORT, ALL_SITES, nullptr); }));
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortsNumber(t.get(), &count); }));
  // The six ports sit at name indices 2, 3, 4, 5, 13 and 14.
  EXPECT_EQ(6, count);
  // This call resets the walk stored in WalkNameInd to the new qualifier: FirstIdx becomes 12,
  // Tide Gauge.
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_SetFilterQualifier(t.get(), TIDE_STATION); }));
  EXPECT_EQ(12, t->WalkNameInd.FirstIdx);
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortsNumber(t.get(), &count); }));
  EXPECT_EQ(1, count);
}

TEST_F(Sites, ItemsAndGroups) {
  struct Case {
    S32 kind, code;
    U32 status;
    const char* text;
    U16 icon;
  };
  ASSERT_EQ(BP_SUCCESS, Query([&] { return bp_SetGrphMode(t.get(), 1); }));
  const Case cases[] = {
      {BP_KIND_ITEM, PortCard::kItemDiesel, BP_SUCCESS, "Diesel", 104},
      {BP_KIND_ITEM, PortCard::kItemTides, BP_SUCCESS, "Tides", 108},
      {BP_KIND_GROUP, 3, BP_SUCCESS, "Diesel kinds", 103},
      {BP_KIND_GROUP, 4, BP_CODE_OUTSIDE, "", 0},
      {BP_KIND_ITEM, 0, BP_CODE_OUTSIDE, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    char text[32] = "";
    EXPECT_EQ(c.status, Query([&] { return bp_GetToken(t.get(), c.kind, c.code, text, 32); }));
    EXPECT_STREQ(c.text, text);
    auto icon = std::make_unique<BP_ICON>();
    EXPECT_EQ(c.status, Query([&] { return bp_GetIcon(t.get(), c.kind, c.code, icon.get()); }));
    // The icon is compared only when the call succeeded.
    if (c.status == BP_SUCCESS) EXPECT_EQ(c.icon, icon->Code);
  }
  ASSERT_EQ(BP_SUCCESS, Query([&] { return bp_SetLanguage(t.get(), 2); }));
  char text[32];
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetToken(t.get(), BP_KIND_ITEM, PortCard::kItemDiesel, text, 32); }));
  // Once the language changes, bp_GetToken returns the other language's text for the same item.
  EXPECT_STREQ("Gasolio", text);

  // The support checks take a site header address, not a site code.
  const U32 header = t->SiteDataTab.BeginOfTabAddr + 12;  // the main port
  S32 yes = 0;
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_PortSupportItem(t.get(), header, PortCard::kItemWater, &yes); }));
  EXPECT_EQ(1, yes);
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_PortSupportItem(t.get(), header, PortCard::kItemTides, &yes); }));
  EXPECT_EQ(0, yes);
  // Only an item's direct parent counts: diesel is in group 3, not 2.
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_PortSupportGroup(t.get(), header, 3, &yes); }));
  EXPECT_EQ(1, yes);
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_PortSupportGroup(t.get(), header, 2, &yes); }));
  // Group 2 is also a direct parent, of petrol, so it too reports support.
  EXPECT_EQ(1, yes);  // petrol
}

TEST_F(Sites, CorruptRecordsGiveATraceLine) {
  PortDb db = PortCard::Db(kX0, kY0);
  // Resizing the main port's services gives this corrupt database its own image, which the next
  // steps open and patch.
  db.sites[0].services.resize(2);
  CardImage image = db.InChart(kBase);
  const SINT id = chart_test::Open(image, "corrupt.zv2");
  ASSERT_TRUE(chart_test::Read([&] {
    bp_ResetBPTable(t.get());
    // The table is reset and the port pages set before the first read of the table addresses.
    bp_SetPortPagesStatus(t.get(), 2, kBase);
    bp_ReadBPTableAddr(t.get(), id);
  }));
  // The main port's data offset and its name offset pointed far away.
  const U32 header = t->SiteDataTab.BeginOfTabAddr + 12;
  image.Patch32(header, 0x00FFFFF0);
  image.Patch32(header + 12 + 8, 0x7FFFFFFF);
  const SINT bad = chart_test::Open(image, "corrupt2.zv2");
  // Only the addresses are read again from the patched image, without a reset, so the earlier
  // settings stay in force.
  ASSERT_TRUE(chart_test::Read([&] { bp_ReadBPTableAddr(t.get(), bad); }));
  t->SiteQual = GENERIC_SITE;
  // Stdout is captured because each refused read prints a trace line.
  testing::internal::CaptureStdout();
  char name[16];
  S32 n = 0;
  // Code 1's item count and code 2's name each run into a patched offset. Both reads are refused,
  // and each prints the trace line matched below.
  EXPECT_EQ(BP_ERR_OUT_OF_TABLE, Query([&] { return bp_GetPortNumItems(t.get(), 1, &n); }));
  EXPECT_EQ(BP_ERR_OUT_OF_TABLE, Query([&] { return bp_GetPortName(t.get(), 2, name, 16); }));
  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, trace.find("data block outside its table")) << trace;
  EXPECT_NE(std::string::npos, trace.find("name record outside its table")) << trace;
}

}  // namespace
