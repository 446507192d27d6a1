// Port queries against the generated database: by name, pages of the
// name list, by service, by main port, by area and by distance.
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "source/chartsvc/bp_query.h"
#include "source/navcalc/nv_calc.h"
#include "source/chartsvc/bp_site.h"
#include "source/chartsvc/bp_table.h"
#include "tests/chartsvc/port_db_fixture.h"
#include "tools/chartcard/port_card.h"

using chartcard::PortCard;
using chartcard::PortDb;

namespace {

using namespace portdb;

struct Queries : PortDbTest {
  std::unique_ptr<BUFFER> b = std::make_unique<BUFFER>();
  void SetUp() override { Load(PortCard::Db(kX0, kY0)); }
  void Filter(SITE_QUALIFIER q, SITE_TYPE type = ALL_SITES) {
    ASSERT_TRUE(BP_bSucceeded(Query([&] { return bp_SetSiteFilters(t.get(), q, type, nullptr); })));
  }
  std::vector<S32> Codes() const { return std::vector<S32>(b->Buff, b->Buff + b->Count); }
};

TEST_F(Queries, ByName) {
  struct Case {
    const char* name;
    SITE_QUALIFIER q;
    SITE_TYPE type;
    S32 mode;
    U32 status;
    std::vector<S32> codes;
  };
  const std::string longName(51, 'a');
  const Case cases[] = {
      {"harb", PORT, ALL_SITES, 0, BP_SUCCESS, {Code(PortCard::kMainPort), Code(PortCard::kSecondary)}},
      {"HARBOUR MA", PORT, ALL_SITES, 0, BP_SUCCESS, {Code(PortCard::kMainPort), Code(PortCard::kSecondary)}},
      {"blue", GENERIC_SITE, ALL_SITES, 0, BP_SUCCESS, {Code(PortCard::kLake)}},  // the range's first record
      {"blue", PORT, ALL_SITES, 0, BP_FILTERED, {}},
      {"zz", GENERIC_SITE, ALL_SITES, 0, BP_NO_NAME, {}},
      {longName.c_str(), GENERIC_SITE, ALL_SITES, 0, BP_NO_NAME, {}},
      // Mode 1: only the first match, which fails the main/secondary filter.
      {"harbour", PORT, SECONDARY_SITES, 1, BP_FILTERED, {}},
      {"harbour", PORT, SECONDARY_SITES, 0, BP_SUCCESS, {Code(PortCard::kSecondary)}},
      {"", TIDE_STATION, ALL_SITES, 0, BP_SUCCESS, {Code(PortCard::kTideStation)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Filter(c.q, c.type);
    BP_RANGE range{};
    EXPECT_EQ(c.status, Query([&] { return bp_GetPortCodesByName(t.get(), c.name, c.mode, &range, 1, b.get(), 10); }));
    EXPECT_EQ(c.codes, Codes());
  }
  // One at a time: the range continues after a full buffer.
  Filter(PORT);
  BP_RANGE range{};
  EXPECT_EQ(BP_CONTINUE, Query([&] { return bp_GetPortCodesByName(t.get(), "harb", 0, &range, 1, b.get(), 1); }));
  EXPECT_EQ(std::vector<S32>{Code(PortCard::kMainPort)}, Codes());
  EXPECT_EQ(BP_CONTINUE, Query([&] { return bp_GetPortCodesByName(t.get(), "harb", 0, &range, 0, b.get(), 1); }));
  EXPECT_EQ(std::vector<S32>{Code(PortCard::kSecondary)}, Codes());
  // The rest of the range holds no such name.
  EXPECT_EQ(BP_NO_NAME, Query([&] { return bp_GetPortCodesByName(t.get(), "harb", 0, &range, 0, b.get(), 1); }));
}

TEST_F(Queries, ByNameWithoutRegardToCase) {
  PortDb db;
  db.languages = {{1, "English", {"x"}}};
  for (const char* name : {"Aa", "AB one", "Ab two", "ab three", "Ac", "B"}) {
    PortDb::Site s;
    s.name = name;
    db.sites.push_back(s);
  }
  Load(db);
  Filter(GENERIC_SITE);
  BP_RANGE range{};
  // Name order: Aa, AB one, ab three, Ab two, Ac, B. The search lands on
  // "Ab two", steps back only over names with exactly its first two bytes,
  // and collects from there while names match without regard to case.
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortCodesByName(t.get(), "ab", 0, &range, 1, b.get(), 10); }));
  EXPECT_EQ(std::vector<S32>{3}, Codes());
}

TEST_F(Queries, ByNameOnAWalk) {
  PortDb db;
  db.languages = {{1, "English", {"x"}}};
  // Codes 1 to 6; name order Anchor 6, Bay four 5, Bay one 2, Bay three 4,
  // Bay two 3, Cape 1 (indices 0 to 5).
  for (const char* name : {"Cape", "Bay one", "Bay two", "Bay three", "Bay four", "Anchor"}) {
    PortDb::Site s;
    s.name = name;
    db.sites.push_back(s);
  }
  Load(db);
  WALKINFOTABLE w{};
  ASSERT_TRUE(BP_bSucceeded(Query([&] { return bp_SetSiteFilters(t.get(), GENERIC_SITE, ALL_SITES, &w); })));
  struct Step {
    const char* name;
    S32 direction, capacity;
    U32 status;
    std::vector<S32> codes;
    S32 prev, next;  // the walk afterwards
  };
  const Step steps[] = {
      {"bay", 0, 2, BP_CONTINUE, {5, 2}, 0, 3},      // restart forwards
      {"bay", 2, 2, BP_CONTINUE, {4, 3}, 2, 5},      // continue forwards
      {"bay", 2, 2, BP_NO_NAME, {}, 4, 5},           // only Cape is left
      {"bay", 1, 2, BP_CONTINUE, {4, 3}, 2, 0},      // restart backwards from the run's end
      {"bay", 3, 2, BP_CONTINUE, {5, 2}, 0, 3},      // continue backwards
      {"bay", 3, 2, BP_NO_NAME, {}, 0, 1},           // only Anchor is left
      {"CAPE", 4, 5, BP_SUCCESS, {1}, 0, 0},         // whole index; no name after it: the first
      {"", 1, 3, BP_CONTINUE, {4, 3, 1}, 2, 0},      // every name, from the last
      {"b", 0, 10, BP_SUCCESS, {5, 2, 4, 3}, 0, 5},  // the whole run at once
      {"bay", 0, 10, BP_SUCCESS, {5}, 0, 2},         // mode 1 below: the first match only
  };
  for (size_t i = 0; i < std::size(steps); i++) {
    const Step& c = steps[i];
    SCOPED_TRACE(i);
    const S32 mode = i + 1 == std::size(steps) ? 1 : 0;
    EXPECT_EQ(c.status, Query([&] {
                return bp_GetSiteCodesByName(t.get(), c.name, mode, &w, c.direction, b.get(), c.capacity);
              }));
    EXPECT_EQ(c.codes, Codes());
    EXPECT_EQ(c.prev, w.PrevIdx);
    EXPECT_EQ(c.next, w.NextIdx);
  }
  // Names that fail the kind filter (the sites are ports) are examined but
  // not stored.
  ASSERT_TRUE(BP_bSucceeded(Query([&] { return bp_SetSiteFilters(t.get(), TIDE_STATION, ALL_SITES, &w); })));
  EXPECT_EQ(BP_FILTERED, Query([&] { return bp_GetSiteCodesByName(t.get(), "bay", 0, &w, 1, b.get(), 5); }));
  EXPECT_EQ(0, b->Count);
  // Too long a name reads nothing.
  EXPECT_EQ(BP_NO_NAME, Query([&] {
              return bp_GetSiteCodesByName(t.get(), std::string(51, 'b').c_str(), 0, &w, 0, b.get(), 5);
            }));
}

TEST_F(Queries, NamePages) {
  Filter(GENERIC_SITE);
  auto page = [&](S32 direction) {
    EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetSiteCodesByNameIdx(t.get(), direction, b.get(), 5); }));
    return Codes();
  };
  // Name order of the sites' codes.
  const std::vector<S32> order = {5, 7, 14, 15, 1, 2, 8, 3, 4, 11, 10, 9, 6, 12, 13};
  const std::vector<S32> first(order.begin(), order.begin() + 5), middle(order.begin() + 5, order.begin() + 10),
      last(order.begin() + 10, order.end());
  EXPECT_EQ(first, page(0));
  EXPECT_EQ(middle, page(2));
  EXPECT_EQ(last, page(2));
  EXPECT_EQ(first, page(2));  // past the end: from the start again
  EXPECT_EQ(last, page(1));
  EXPECT_EQ(middle, page(3));
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetSiteCodesByNameIdx(t.get(), 4, b.get(), 5); }));
  EXPECT_EQ(0, b->Count);
  // Pages of the sites offering water (the main port only).
  EXPECT_EQ(BP_SUCCESS, Query([&] {
              return bp_GetAllPortCodesByService(t.get(), 0, BP_KIND_ITEM, PortCard::kItemWater, b.get(), 5);
            }));
  EXPECT_EQ(std::vector<S32>{Code(PortCard::kMainPort)}, Codes());
}

TEST_F(Queries, ClosestSites) {
  struct Case {
    const char* what;
    S32 x, y;
    bool planar;
    S32 capacity;
    std::vector<S32> codes;
  };
  const S32 dle = Code(PortCard::kDateLineEast), dlw = Code(PortCard::kDateLineWest);
  const Case cases[] = {
      // Equal distances keep geographic order: the west twin first.
      {"twins, planar", kX0, kY0 + 300, true, 4,
       {Code(PortCard::kMainPort), Code(PortCard::kSecondary), Code(PortCard::kWestTwin), Code(PortCard::kEastTwin)}},
      {"twins, rhumb", kX0, kY0 + 300, false, 2, {Code(PortCard::kMainPort), Code(PortCard::kSecondary)}},
      {"west of the date line, planar", 20036000, kY0, true, 2, {dlw, dle}},
      {"east of the date line, planar", -20036500, kY0, true, 2, {dle, dlw}},
      {"west of the date line, rhumb", 20036000, kY0, false, 2, {dlw, dle}},
      {"east of the date line, rhumb", -20036500, kY0, false, 2, {dle, dlw}},
      {"capacity 0", kX0, kY0, true, 0, {}},
      {"capacity above the list", kX0, kY0, true, 80, {1, 2, 12, 13, 14, 15}},
  };
  Filter(PORT);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const U32 s = Query([&] {
      return c.planar ? bp_SmartGetClosestPortCodes(t.get(), c.x, c.y, b.get(), c.capacity)
                      : bp_GetClosestPortCodes(t.get(), c.x, c.y, b.get(), c.capacity);
    });
    EXPECT_EQ(c.codes.empty() ? BP_NO_SITE : BP_SUCCESS, s);
    if (c.capacity > 6) {
      std::vector<S32> got = Codes();
      std::sort(got.begin(), got.end());
      EXPECT_EQ(c.codes, got);
    } else {
      EXPECT_EQ(c.codes, Codes());
    }
  }
  // By service: water only at the main port; tides at no port.
  EXPECT_EQ(BP_SUCCESS, Query([&] {
              return bp_GetPortCodesByService(t.get(), kX0, kY0, BP_KIND_ITEM, PortCard::kItemWater, b.get(), 5);
            }));
  EXPECT_EQ(std::vector<S32>{Code(PortCard::kMainPort)}, Codes());
  EXPECT_EQ(BP_NO_SITE, Query([&] { return bp_CheckSitesForService(t.get(), BP_KIND_ITEM, PortCard::kItemTides); }));
  Filter(GENERIC_SITE);
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_CheckSitesForService(t.get(), BP_KIND_ITEM, PortCard::kItemTides); }));
  EXPECT_EQ(BP_SUCCESS, Query([&] {
              return bp_SmartGetPortCodesByService(t.get(), kX0, kY0, BP_KIND_GROUP, 2, b.get(), 5);
            }));
  EXPECT_EQ(std::vector<S32>{Code(PortCard::kMainPort)}, Codes());
}

TEST_F(Queries, AreasAndSecondaryPorts) {
  struct Case {
    const char* what;
    S32 area[4];
    U32 status;
    std::vector<S32> codes;
  };
  const Case cases[] = {
      {"round the centre", {kX0 - 1000, kY0 - 1000, kX0 + 1000, kY0 + 1000}, BP_SUCCESS,
       {Code(PortCard::kMainPort), Code(PortCard::kSecondary)}},
      {"no longitude", {kX0 + 8000, kY0 - 1000, kX0 + 9000, kY0 + 1000}, BP_NONE_IN_LONGITUDES, {}},
      {"longitudes but no latitude", {kX0 + 2900, kY0 + 5000, kX0 + 3100, kY0 + 6000}, BP_NONE_IN_AREA, {}},
  };
  Filter(GENERIC_SITE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    S32 area[4] = {c.area[0], c.area[1], c.area[2], c.area[3]};
    BP_RANGE range{};
    EXPECT_EQ(c.status, Query([&] { return bp_GetPortCodesByArea(t.get(), area, 1, &range, b.get(), 10); }));
    EXPECT_EQ(c.codes, Codes());
  }
  BP_RANGE range{};
  EXPECT_EQ(BP_SUCCESS, Query([&] {
              return bp_GetSecondaryPortCodesByMainPortCode(t.get(), Code(PortCard::kMainPort), &range, 1, b.get(), 5);
            }));
  EXPECT_EQ(std::vector<S32>{Code(PortCard::kSecondary)}, Codes());
  EXPECT_EQ(BP_NO_SITE, Query([&] {
              return bp_GetSecondaryPortCodesByMainPortCode(t.get(), Code(PortCard::kTown), &range, 1, b.get(), 5);
            }));
}

}  // namespace

namespace {

// The rhumb-line distance (nautical miles) of each pair by GeographicLib's
// RhumbSolve (WGS84), read from one run of it; empty when it cannot run.
std::vector<double> RhumbSolve(const std::vector<std::pair<POSITION, POSITION>>& pairs) {
  const std::string in = ::testing::TempDir() + "rhumb_pairs.txt";
  {
    FILE* f = fopen(in.c_str(), "w");
    if (f == nullptr) return {};
    for (const auto& [a, b] : pairs) fprintf(f, "%.12f %.12f %.12f %.12f\n", a.lat, a.lon, b.lat, b.lon);
    fclose(f);
  }
  FILE* p = popen(("RhumbSolve -i -p 6 < " + in + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return {};
  std::vector<double> out;
  // Each answer: azimuth, distance in metres, area.
  double azimuth = 0, metres = 0, area = 0;
  while (fscanf(p, "%lf %lf %lf", &azimuth, &metres, &area) == 3) out.push_back(metres / 1852.0);
  pclose(p);
  return out;
}

}  // namespace

// The rhumb distances the closest-site queries sort by, against RhumbSolve
// -i for pairs across the date line both ways, along it and off the
// equator.
TEST(RhumbDistances, AgreeWithRhumbSolve) {
  const POINT pairs[][2] = {
      {{20036000, 6532084}, {-20037000, 6532084}},   // across the line eastwards
      {{-20036500, 6532084}, {20037000, 6533084}},   // across the line westwards
      {{20000000, -4000000}, {-19900000, -3000000}}, // southern waters, across
      {{-19990000, 1000000}, {19995000, -1200000}},  // across the equator and the line
      {{-117220, 6532084}, {-110000, 6540000}},      // near the start, not across
      {{20030000, 12000000}, {-20030000, 11000000}}, // far north, across
  };
  std::vector<std::pair<POSITION, POSITION>> degrees;
  std::vector<double> ours;
  for (const auto& pair : pairs) {
    POSITION a{}, b{};
    ASSERT_EQ(NV_SUCCESS, nv_MeterToDegr(&pair[0], &a));
    ASSERT_EQ(NV_SUCCESS, nv_MeterToDegr(&pair[1], &b));
    degrees.push_back({a, b});
    double d = 0;
    ASSERT_TRUE(BP_bSucceeded(bp_LinearDistance(&pair[0], &pair[1], &d)));
    ours.push_back(d);
  }
  const std::vector<double> reference = RhumbSolve(degrees);
  ASSERT_EQ(ours.size(), reference.size()) << "RhumbSolve (Debian geographiclib-tools) did not answer";
  // The navigation maths works on the sphere, the reference on the
  // ellipsoid: within 0.6 %; the long way round the world would be
  // thousands of miles off.
  for (size_t i = 0; i < ours.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(reference[i], ours[i], 0.006 * reference[i] + 0.01);
  }
}
