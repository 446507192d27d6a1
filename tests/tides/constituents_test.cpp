// The harmonic machinery: phases of periods, speed ratios, the fastest
// constituent, the astronomical data vector (its first table entries and
// libtcd's yearly node factors) and the range of the tables.
#include "source/tides/tc_constituents.h"

#include <gtest/gtest.h>
#include <tcd.h>

#include <cmath>
#include <ctime>

namespace {

// Library seconds of a UTC date.
U32 library_time(int year, int month, int day, int hour = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  return (U32)(timegm(&tm) - 946684800);
}

TEST(TideConstituents, PeriodFractions) {
  struct {
    U32 index, t;
    fixed want;
  } cases[] = {
      {1, 43200, 0},           // S2: a whole period
      {1, 21600, 0x8000},      // S2: half of one
      {1, 0, 0},               //
      {9, 86400 + 21600, 0x4000},  // S1: a quarter beyond a day
      {0, 0xFFFFFFFFu, fixed_long_ratio((U32)(((U64)0xFFFFFFFFu << 12) % 183149217u), 183149217u)},
  };
  for (const auto& c : cases) {
    const CONSTITUENT& T = constituent_table[c.index];
    EXPECT_EQ(period_fraction(c.t, T.P, T.s), c.want) << "constituent " << c.index << " at " << c.t;
  }
  EXPECT_EQ(compute_angle(1, 0x1000, 21600), 0x9000);
}

TEST(TideConstituents, RatiosAndFastestConstituent) {
  tide_component m2k1[] = {{0, 1000, 0}, {0, 500, 2}};
  TC_HARMONIC_STATION station{0, 2, m2k1, 0, 0};
  fixed ratios[2];
  compute_component_ratios(&station, 0, ratios);
  EXPECT_EQ(ratios[0], 0x10000);
  EXPECT_EQ(ratios[1], 0x84D9);
  EXPECT_EQ(search_min_period(&station), 0u);

  struct {
    std::vector<U16> indices;
    U32 want;
  } cases[] = {
      {{3}, 3},                 // one constituent
      {{3, 0, 2}, 0},           // M2 among diurnals
      {{0, 1, 30}, 30},         // M4 (60°/h) beats the semidiurnals
      {{76, 51}, 51},           // equal numerator and shift: the later wins
      {{51, 76}, 76},           //
      {{9, 1}, 1},              // S1 (shift 10) against S2 (shift 12)
      {{132, 31}, 132},         // 175.9°/h beats 90°/h
  };
  for (const auto& c : cases) {
    std::vector<tide_component> comps;
    for (U16 i : c.indices) comps.push_back({0, 100, i});
    TC_HARMONIC_STATION s{0, (S32)comps.size(), comps.data(), 0, 0};
    EXPECT_EQ(search_min_period(&s), c.want) << c.indices.size() << " constituents from " << c.indices[0];
  }
  EXPECT_EQ(min_period_index(0, 1), 1u);  // S2 is faster than M2
}

// The first entries of the sampled tables, to the precision the record of
// their values gives.
TEST(TideConstituents, TableFirstEntries) {
  struct {
    const S32* table;
    const char* name;
    double want;
  } cases[] = {
      {f73_table, "f73", 1.07414},   {f75_table, "f75", 0.90782},     {f76_table, "f76", 0.92387},
      {f77_table, "f77", 0.71671},   {f78_table, "f78", 1.02171},     {f79_table, "f79", 0.81319},
      {f149_table, "f149", 1.03275}, {f227_table, "f227", 0.94350},   {f235_table, "f235", 0.85518},
      {xi_table, "xi", 0.03059},     {ni_table, "ni", 0.03300},       {minus_ni_1_table, "-ni'", 0.97803},
      {ni_2_table, "2ni''", 0.04211}, {f206_table, "f206", 0.98152},  {f215_table, "f215", 1.19753},
      {minus_ni_q_table, "M1 angle", 0.92380}, {xi_ni_r_table, "L2 angle", 0.97910},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.table[0] / 65536.0, c.want, 0.0015) << c.name;
}

TEST(TideConstituents, DataVectorAtTheEpoch) {
  fixed v[TC_VECTOR_SIZE];
  ASSERT_EQ(compute_global_tide_data(v, 0), TC_OK);
  EXPECT_EQ(v[0], 0x10000);
  EXPECT_EQ(v[6], f78_table[0]);
  EXPECT_EQ(v[24], fixed_square(f78_table[0]));
  EXPECT_EQ(v[43], 0);
  // M2's nodal angle 2ξ − 2ν (two cycles added).
  EXPECT_EQ(v[56], 2 * 0x10000 + 2 * xi_table[0] - 2 * ni_table[0]);
  // M2 alone at t = 0: amplitude × f(M2) × cos(phase constant + u − κ).
  tide_component m2[] = {{tc_ToFixed(0.25), 1000, 0}};
  TC_HARMONIC_STATION station{50, 1, m2, 0, 0};
  CONSTITUENT_PAIR pairs[1];
  set_tide_data(&station, v, pairs);
  double angle = (24847 + (v[56] - tc_ToFixed(0.25))) / 65536.0 * 2 * M_PI;
  double want = 50 + 1000 * (f78_table[0] / 65536.0) * std::cos(angle);
  EXPECT_NEAR(tc_ToFLOAT(sum_components(&station, pairs, 0)), want, 0.05);
}

// Beyond the tables the vector is refused, not read past their end.
TEST(TideConstituents, TimesBeyondTheTables) {
  fixed v[TC_VECTOR_SIZE] = {};
  struct {
    U32 t;
    ERRORCODE want;
  } cases[] = {{TC_TABLE_END - 1, TC_OK}, {TC_TABLE_END, TC_ERR_TIME_RANGE}, {0xFFFFFFFFu, TC_ERR_TIME_RANGE}};
  for (const auto& c : cases) EXPECT_EQ(compute_global_tide_data(v, c.t), c.want) << c.t;
}

// The node factors at the middle of each year against libtcd's yearly
// factors, for the constituents whose definitions agree.
TEST(TideConstituents, NodeFactorsAgainstLibtcd) {
  ASSERT_TRUE(open_tide_db((NV_CHAR*)"/usr/share/xtide/harmonics-dwf-20191229-free.tcd"));
  DB_HEADER_PUBLIC db = get_tide_db_header();
  struct {
    const char* name;
    U32 index;
  } names[] = {{"M2", 0}, {"S2", 1}, {"K1", 2}, {"O1", 3}, {"K2", 14}, {"J1", 22}, {"OO1", 27},
               {"M3", 24}, {"L2", 15}, {"N2", 12}, {"Q1", 10}, {"M4", 19}, {"MK3", 34}, {"2N2", 16}};
  for (int year = 2000; year <= 2050; ++year) {
    fixed v[TC_VECTOR_SIZE];
    ASSERT_EQ(compute_global_tide_data(v, library_time(year, 7, 2)), TC_OK);
    for (const auto& n : names) {
      NV_INT32 c = find_constituent((NV_CHAR*)n.name);
      ASSERT_GE(c, 0) << n.name;
      double want = get_node_factor(c, year - db.start_year);
      double got = v[constituent_table[n.index].nodeFactorEntry] / 65536.0;
      EXPECT_NEAR(got, want, 0.001) << n.name << " " << year;
    }
  }
  close_tide_db();
}

}  // namespace
