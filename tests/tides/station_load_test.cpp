// Station data loading: tide and current stations of a generated
// port-services database (tables 13 and 14) in every layout, read through
// the port-services calls into the station records and the table's
// constituent arrays.
#include <string.h>

#include <memory>
#include <vector>

#include "source/chartsvc/bp_service.h"
#include "source/tides/tc_ba_current.h"
#include "source/tides/tc_ba_tide.h"
#include "source/tides/tc_station_load.h"
#include "source/tides/tc_sun_moon.h"
#include "tests/chartsvc/port_db_fixture.h"
#include "tools/chartcard/port_card.h"
#include "tools/chartcard/tide_stations.h"

using chartcard::TideStations;
using Station = chartcard::TideStations::Station;
using Pair = chartcard::TideStations::Pair;

namespace {

constexpr S32 kTideItem = 5, kCurrentItem = 6;
constexpr float kMissing = TideStations::kMissing;

// Compares the eight bytes of a FLOAT with all 0xFF, the pattern the loaders leave where a source
// constant is missing. Read as a double this pattern is a NaN, which compares unequal even to
// itself, so a byte comparison is needed.
bool Missing(const FLOAT& v) {
  static const U8 ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return memcmp(&v, ones, 8) == 0;
}

// Positions without a constituent: the table's placeholders and those past it.
bool Placeholder(int i) { return i >= TC_CONSTITUENTS || constituent_table[i].P <= 1; }
// Counts the positions below TC_CONSTITUENTS that hold a constituent. This is the number of pairs
// a loader keeps when every position except the placeholders has a non-zero amplitude.
int Constituents() {
  int n = 0;
  for (int i = 0; i < TC_CONSTITUENTS; i++) n += Placeholder(i) ? 0 : 1;
  return n;
}

// Builds n amplitude/phase pairs, each with phase 10. Positions without a constituent get
// amplitude 0, so a loader skips them; every other position gets the given amplitude.
std::vector<Pair> Pairs(int n, float amplitude = 0.5f) {
  std::vector<Pair> p;
  for (int i = 0; i < n; i++) p.push_back({Placeholder(i) ? 0.0f : amplitude, 10.0f});
  return p;
}

// Each helper in this fixture follows the same steps: clear a record, point it at the loaded table
// t, ask the port service for the station's info, then run the matching loader inside Query.
struct StationLoad : portdb::PortDbTest {
  // The local time offset is written into t after Load. Every timeZoneDiff checked below is
  // derived from it.
  void Use(const std::vector<Station>& tides, const std::vector<Station>& currents, S32 lto = 0) {
    Load(TideStations::Db(tides, currents));
    t->HarmonicInfoTable.LocalTimeOffset = lto;
  }
  // The station's kind, size and its reference's table and data reference.
  struct Info {
    // Filled by bp_GetPortServiceDataInfo. All four stay zero if the query fails, which the EXPECT
    // records without stopping the test.
    U32 kind = 0, size = 0, refItem = 0, refReference = 0;
  };
  // Returns the station's kind and block size, and for a secondary station the table item and data
  // reference of its reference station. The loaders take these as inputs.
  Info InfoOf(S32 item, int station) {
    Info i;
    EXPECT_EQ(BP_SUCCESS, Query([&] {
                return bp_GetPortServiceDataInfo(t.get(), item, TideStations::Reference(station), &i.kind, &i.size,
                                                 &i.refItem, &i.refReference);
              }));
    return i;
  }
  // The record is zeroed first so nothing from an earlier load survives. Size and kind are passed
  // by pointer, and the Admiralty current test below shows a loader rewriting kind through it.
  ERRORCODE Tide(int station, TC_NOAA_TIDE_RECORD* r) {
    *r = {};
    r->pTable = t.get();
    Info i = InfoOf(kTideItem, station);
    return Query([&] {
      return tc_NOAATideDataLoad(r, kTideItem, TideStations::Reference(station), i.refReference, &i.size, &i.kind);
    });
  }
  // Unlike the tide loader, the current loader also takes the reference's table item.
  ERRORCODE Current(int station, TC_NOAA_CURRENT_RECORD* r) {
    *r = {};
    r->pTable = t.get();
    Info i = InfoOf(kCurrentItem, station);
    return Query([&] {
      return tc_NOAACurrentDataLoad(r, kCurrentItem, TideStations::Reference(station), i.refItem, i.refReference,
                                    &i.size, &i.kind);
    });
  }
  // Same steps into a TC_BA_TIDE_RECORD, used for both standard and secondary Admiralty ports.
  ERRORCODE Admiralty(int station, TC_BA_TIDE_RECORD* r) {
    *r = {};
    r->pTable = t.get();
    Info i = InfoOf(kTideItem, station);
    return Query([&] {
      return tc_BATideDataLoad(r, kTideItem, TideStations::Reference(station), i.refReference, &i.size, &i.kind);
    });
  }
  // The table's two component arrays. A tide's or a current's first harmonic.pComponents points at
  // A; a rotary current's second record points at B.
  const tide_component* A() const { return t->HarmonicInfoTable.MHC.HarmonicComponentA; }
  const tide_component* B() const { return t->HarmonicInfoTable.MHC.HarmonicComponentB; }
};

// ------------------------------------------------------------ harmonic tides
TEST_F(StationLoad, HarmonicTideCounts) {
  struct Case {
    const char* what;
    std::vector<Pair> pairs;
    ERRORCODE status;
    S32 kept;
  };
  // Position 133 gets a non-zero amplitude while the rest stay as Pairs built them. The case
  // expects the whole station to be refused, not the pair dropped.
  std::vector<Pair> at133 = Pairs(134);
  at133[133].amplitude = 0.1f;
  // The same test at position 65, which this case treats as a placeholder.
  std::vector<Pair> placeholder = Pairs(70);
  placeholder[65].amplitude = 0.1f;
  const Case cases[] = {
      {"150 pairs (a placeholder and those past the table zero)", Pairs(150), TC_OK, Constituents()},
      {"151 pairs", Pairs(151), TC_ERR_CONSTITUENTS, 0},
      {"a pair at position 133", at133, TC_ERR_CONSTITUENTS, 0},
      {"a pair on a placeholder", placeholder, TC_ERR_CONSTITUENTS, 0},
  };
  // With 150 pairs only the non-placeholder positions are kept, so count equals Constituents(),
  // yet num_cst still records all 150. One pair more, or any non-zero amplitude where no
  // constituent exists, gives TC_ERR_CONSTITUENTS.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use({{0x00, TideStations::HarmonicTide(0, 1.0f, c.pairs)}}, {});
    TC_NOAA_TIDE_RECORD r;
    ASSERT_EQ(c.status, Tide(0, &r));
    if (c.status == TC_OK) {
      EXPECT_EQ(c.kept, r.harmonic.count);
      EXPECT_EQ(150, t->HarmonicInfoTable.num_cst);
    }
  }
  // A block shorter than its fixed fields holds no pairs at all.
  Use({{0x00, std::vector<uint8_t>(20, 0)}}, {});
  TC_NOAA_TIDE_RECORD r;
  EXPECT_EQ(TC_ERR_CONSTITUENTS, Tide(0, &r));
  // Missing constants: a datum, an amplitude, a phase (the phase of a zero
  // amplitude is not needed).
  const float datumB = 0.1f;
  // Four tide stations, one each with a missing datum, a missing amplitude, a missing phase on a
  // non-zero amplitude, and a missing phase on a zero amplitude. The current's second record has a
  // missing amplitude.
  Use({{0x00, TideStations::HarmonicTide(0, kMissing, {{1, 1}})},
       {0x00, TideStations::HarmonicTide(0, 1, {{1, 1}, {kMissing, 1}})},
       {0x00, TideStations::HarmonicTide(0, 1, {{1, kMissing}})},
       {0x00, TideStations::HarmonicTide(0, 1, {{0, kMissing}, {1, 1}})}},
      {{0x08, TideStations::HarmonicCurrent(0, 0, 180, 0, {{1, 1}}, &datumB, {{kMissing, 1}})}});
  // Stations 0 to 2 are refused. Station 3 loads because its missing phase belongs to a
  // zero-amplitude pair.
  for (int i = 0; i < 3; i++) EXPECT_EQ(TC_ERR_NO_DATA, Tide(i, &r)) << i;
  EXPECT_EQ(TC_OK, Tide(3, &r));
  TC_NOAA_CURRENT_RECORD c;
  // A missing amplitude in the B record refuses the whole current.
  EXPECT_EQ(TC_ERR_NO_DATA, Current(0, &c));
}

TEST_F(StationLoad, HarmonicTideValues) {
  struct Case {
    const char* what;
    U16 kind;
    float datum;
    S16 meanLevel;
    std::vector<Pair> pairs;
    std::vector<tide_component> components;
  };
  // Amplitudes are converted to thousandths of a metre and truncated, e.g. 1.0 ft × 304.8 = 304.8
  // gives 304, and 0.5 m gives 500. Phases count 65536 per turn: 90° gives 0x4000, 180° gives
  // 0x8000, 359.99° gives 65534 (0xFFFE). The mean level is 10 ft → 3048 and 1.25 m → 1250. The
  // index is the pair's position, so after the skipped zero pair the indices are 1 and 2.
  const Case cases[] = {
      {"feet", 0x01, 10.0f, 3048, {{1.0f, 90.0f}}, {{0x4000, 304, 0}}},
      {"metres, a zero pair skipped", 0x00, 1.25f, 1250, {{0, 1}, {0.5f, 180.0f}, {0.25f, 359.99f}},
       {{0x8000, 500, 1}, {0xFFFE, 250, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Meridian 600 minutes east; the user at UTC−5.
    Use({{c.kind, TideStations::HarmonicTide(600, c.datum, c.pairs, {1, kMissing, 3, 4})}}, {}, -18000);
    TC_NOAA_TIDE_RECORD r;
    ASSERT_EQ(TC_OK, Tide(0, &r));
    EXPECT_EQ(c.meanLevel, r.harmonic.meanLevel);
    ASSERT_EQ((S32)c.components.size(), r.harmonic.count);
    // pComponents points into the table's array A itself.
    EXPECT_EQ(A(), r.harmonic.pComponents);
    for (size_t i = 0; i < c.components.size(); i++) {
      EXPECT_EQ(c.components[i].phase, A()[i].phase);
      EXPECT_EQ(c.components[i].amplitude, A()[i].amplitude);
      EXPECT_EQ(c.components[i].index, A()[i].index);
    }
    // The 600-minute meridian gives a time base of 36000 s. timeZoneDiff is the user offset minus
    // that base: −18000 − 36000 = −54000.
    EXPECT_EQ(36000, r.harmonic.timeBase);
    EXPECT_EQ(36000, r.stationTimeBase);
    // Fifteen hours: past 16 bits of seconds.
    EXPECT_EQ(-54000, r.harmonic.timeZoneDiff);
    EXPECT_EQ(-54000, r.localOffset);
    // levels[1] was given as missing and keeps the missing pattern. levels[0] = 1 is converted to
    // thousandths of a metre: 304.8 for feet, 1000 for metres.
    EXPECT_TRUE(Missing(r.levels[1]));
    EXPECT_DOUBLE_EQ(c.kind == 1 ? 304.8 : 1000.0, r.levels[0]);
  }
}

TEST_F(StationLoad, SecondaryTide) {
  // Station 0 is a harmonic reference in feet with meridian −300 minutes, and station 1 is its
  // secondary. Station 3 references station 2, which is an Admiralty port.
  const std::vector<Station> tides = {
      {0x01, TideStations::HarmonicTide(-300, 2.0f, {{1.0f, 0.0f}})},
      {0x00, TideStations::SecondaryTide(60, 12.5f, 1.5f, 0.5f, -30.0f, kMissing, kMissing), 13, 0},
      {0x80, TideStations::AdmiraltyFixed(0, {1, 2, 3, 4}, std::vector<float>(13, 1.0f))},
      {0x00, TideStations::SecondaryTide(0, 1, 1, 1, 1, 1, 1), 13, 2},
  };
  Use(tides, {}, 3600);
  TC_NOAA_TIDE_RECORD r;
  // Time differences go from minutes to seconds (12.5 → 750, −30 → −1800). Ratios become 16.16
  // fixed point (1.5 → 0x18000). The reference is loaded into r.harmonic, which
  // secondary.pReference points at.
  ASSERT_EQ(TC_OK, Tide(1, &r));
  EXPECT_EQ(&r.harmonic, r.secondary.pReference);
  EXPECT_EQ(750, r.secondary.hwTimeDiff);
  EXPECT_EQ(-1800, r.secondary.lwTimeDiff);
  EXPECT_EQ(0x18000, r.secondary.hwRatio);
  EXPECT_EQ(0, r.secondary.lwRatio);  // missing: left alone
  EXPECT_TRUE(Missing(r.lwRatio));
  EXPECT_TRUE(Missing(r.lwHeightDiff));
  // The reference is in feet: the difference too.
  EXPECT_EQ(152, r.secondary.hwHeightDiff);
  // 0.5 ft × 304.8 = 152.4 is kept whole in the double field and truncated to 152 in the integer
  // field.
  EXPECT_DOUBLE_EQ(0.5 * 304.8, r.hwHeightDiff);
  // The station's 60-minute meridian gives 3600 s and the reference's −300 gives −18000. Each
  // timeZoneDiff is LocalTimeOffset minus its own base: 0 for the secondary, and 3600 + 18000 =
  // 21600 for the reference.
  EXPECT_EQ(3600, r.stationTimeBase);
  EXPECT_EQ(-18000, r.referenceTimeBase);
  EXPECT_EQ(0, r.secondary.timeZoneDiff);
  EXPECT_EQ(21600, r.harmonic.timeZoneDiff);
  // The reference datum, 2.0 ft × 304.8 = 609.6, is truncated to 609.
  EXPECT_EQ(609, r.harmonic.meanLevel);
  // A reference that is no harmonic station.
  EXPECT_EQ(TC_ERR_REFERENCE, Tide(3, &r));
}

// ------------------------------------------------------------ harmonic currents
TEST_F(StationLoad, Currents) {
  const float datumB = 0.25f;
  // The kinds are as the cases below name them: 0x02 squared speeds, 0x08 rotary about north, 0x04
  // rotary about the flood. Stations 3 and 4 are secondaries of stations 0 and 1.
  const std::vector<Station> currents = {
      {0x02, TideStations::HarmonicCurrent(0, 3.5f, 183.5f, 0.1f, {{1.5f, 90.0f}, {0, 0}, {2.0f, 0.0f}})},
      {0x08, TideStations::HarmonicCurrent(60, 10.0f, kMissing, 0.0f, {{1.0f, 0.0f}, {0.5f, 0.0f}}, &datumB,
                                           {{0.0f, 0.0f}, {0.75f, 180.0f}})},
      {0x04, TideStations::HarmonicCurrent(60, 10.0f, 190.0f, 0.0f, {{1.0f, 0.0f}}, &datumB, {{0.5f, 0.0f}})},
      {0x00, TideStations::SecondaryCurrent(0, {1, 2, 3, kMissing}, 0.5f, 2.0f), 14, 0},
      {0x00, TideStations::SecondaryCurrent(0, {1, 2, 3, 4}, 1, 1, true, 45.0f, kMissing), 14, 1},
  };
  Use({}, currents);
  struct Case {
    const char* what;
    int station;
    U32 sqrtFlag;
    S16 meanLevel;
    std::vector<U16> amplitudes, indices, amplitudesB;
    U16 flood, ebb, axis;
  };
  // Speeds and levels are stored in hundredths (1.5 → 150, 0.1 → 10, 0.25 → 250). Directions are
  // stored in arc minutes (3.5° → 210, 183.5° → 11010, 190° → 11400), and a missing direction
  // becomes 0. Station 0's zero pair is skipped, so its indices are 0 and 2.
  const Case cases[] = {
      {"squared speeds", 0, 1, 10, {150, 200}, {0, 2}, {}, 210, 11010, 0},
      {"rotary about north", 1, 0, 0, {1000, 500}, {0, 1}, {750}, 600, 0, 0},
      {"rotary about the flood", 2, 0, 0, {1000}, {0}, {500}, 600, 11400, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TC_NOAA_CURRENT_RECORD r;
    ASSERT_EQ(TC_OK, Current(c.station, &r));
    EXPECT_EQ(c.sqrtFlag, r.a.sqrtFlag);
    EXPECT_EQ(c.meanLevel, r.a.harmonic.meanLevel);
    ASSERT_EQ((S32)c.amplitudes.size(), r.a.harmonic.count);
    for (size_t i = 0; i < c.amplitudes.size(); i++) {
      EXPECT_EQ(c.amplitudes[i], A()[i].amplitude);
      EXPECT_EQ(c.indices[i], A()[i].index);
    }
    EXPECT_EQ(c.flood, r.a.floodDirection);
    EXPECT_EQ(c.ebb, r.a.ebbDirection);
    // Only the rotary stations fill the B record, link both records through r.rotary and set
    // secondary.pRotaryReference. The axis is 0 for rotary about north and equals the flood
    // direction (600) for rotary about the flood.
    if (c.amplitudesB.empty()) continue;
    EXPECT_EQ(250, r.b.harmonic.meanLevel);
    ASSERT_EQ((S32)c.amplitudesB.size(), r.b.harmonic.count);
    EXPECT_EQ(B(), r.b.harmonic.pComponents);
    EXPECT_EQ(c.amplitudesB[0], B()[0].amplitude);
    EXPECT_EQ(&r.a, r.rotary.pA);
    EXPECT_EQ(&r.b, r.rotary.pB);
    EXPECT_EQ(c.axis, r.rotary.axisDirection);
    EXPECT_EQ(&r.rotary, r.secondary.pRotaryReference);
  }
  // Secondary stations: a 28-byte block has no directions, a 64-byte one has.
  TC_NOAA_CURRENT_RECORD r;
  // Station 3's times of 1, 2 and 3 minutes become 60, 120 and 180 s; the missing fourth is 0,
  // with the float field holding the missing pattern. Ratios 0.5 and 2.0 become 0x8000 and
  // 0x20000. Its reference, station 0, loads into r.a with the squared-speed flag.
  ASSERT_EQ(TC_OK, Current(3, &r));
  EXPECT_EQ(60, r.secondary.slackFloodTimeDiff);
  EXPECT_EQ(120, r.secondary.floodTimeDiff);
  EXPECT_EQ(180, r.secondary.slackEbbTimeDiff);
  EXPECT_EQ(0, r.secondary.ebbTimeDiff);
  EXPECT_TRUE(Missing(r.ebbTimeDiff));
  EXPECT_EQ(0x8000, r.secondary.floodRatio);
  EXPECT_EQ(0x20000, r.secondary.ebbRatio);
  EXPECT_EQ(0, r.secondary.floodDirection);
  EXPECT_EQ(0, r.secondary.ebbDirection);
  EXPECT_EQ(&r.a, r.secondary.pReference);
  EXPECT_EQ(1u, r.a.sqrtFlag);
  // Station 4 references the rotary station 1. Its flood of 45° becomes 2700, and the reference's
  // 60-minute meridian gives referenceTimeBase 3600 while the station's own base is 0.
  ASSERT_EQ(TC_OK, Current(4, &r));
  EXPECT_EQ(2700, r.secondary.floodDirection);
  EXPECT_EQ(0, r.secondary.ebbDirection);
  EXPECT_EQ(&r.rotary, r.secondary.pRotaryReference);
  EXPECT_EQ(3600, r.referenceTimeBase);
  EXPECT_EQ(0, r.stationTimeBase);
}

// ------------------------------------------------------------ Admiralty
TEST_F(StationLoad, AdmiraltyFixed) {
  // The constants are numbered 1 to 13 so that each can be found again in its field. The order is
  // the mean level, then phase and amplitude for each of six constituents; the eleventh constant,
  // amplitude 5, is made missing.
  std::vector<float> constants(13);
  for (int i = 0; i < 13; i++) constants[i] = (float)(i + 1);
  constants[10] = kMissing;  // amplitude 5
  std::vector<float> withSeasonal = constants;
  const std::vector<float> seasonal(12, 0.125f);
  // Station 0, in feet, carries one seasonal value; station 1 carries twelve monthly values.
  Use({{0x81, TideStations::AdmiraltyFixed(60, {10, 8, 3, 1}, constants, {0.5f})},  // 88 bytes
       {0x80, TideStations::AdmiraltyFixed(60, {10, 8, 3, 1}, constants, seasonal)}},
      {});
  struct Case {
    int station;
    U16 monthly;
    double seasonal, level;
  };
  // Only the levels are converted from feet (10 × 0.3048); the constants read back unconverted in
  // both kinds. One seasonal value leaves monthly at 0 and seasonal[11] at 0, while twelve values
  // set TC_BA_MONTHLY_SEASONAL.
  for (const Case& c : {Case{0, 0, 0.0, 10 * 0.3048}, Case{1, TC_BA_MONTHLY_SEASONAL, 0.125, 10.0}}) {
    SCOPED_TRACE(c.station);
    TC_BA_TIDE_RECORD r;
    ASSERT_EQ(TC_OK, Admiralty(c.station, &r));
    EXPECT_EQ(c.monthly, r.monthly);
    EXPECT_DOUBLE_EQ(c.seasonal, r.seasonal[11]);
    EXPECT_NEAR(c.level, r.levels[0], 1e-6);
    EXPECT_EQ(3600, r.timeBase);
    EXPECT_EQ(1.0, r.meanLevel[0]);
    EXPECT_EQ(2.0, r.phase[0][0]);
    EXPECT_EQ(9.0, r.amplitude[0][3]);
    EXPECT_EQ(10.0, r.phase5[0]);
    // Unlike the other fields, a missing amplitude 5 reads back as 0 rather than the missing
    // pattern.
    EXPECT_EQ(0.0, r.amplitude5[0]);  // missing: 0
    EXPECT_EQ(13.0, r.amplitude6[0]);
  }
}

TEST_F(StationLoad, AdmiraltySeasonalCounts) {
  // Builds 14 single-value lists of 1.0 and replaces parameter k, counted from 1, with the given
  // values. The fourteenth list is the seasonal change.
  auto params = [](int k, std::vector<float> values) {
    std::vector<std::vector<float>> p(14, std::vector<float>{1.0f});
    p[k - 1] = values;
    return p;
  };
  std::vector<float> twelve(12);
  for (int m = 0; m < 12; m++) twelve[m] = (float)m;
  std::vector<std::vector<float>> noSeasonal = params(1, {1.0f});
  noSeasonal.pop_back();
  struct Case {
    const char* what;
    std::vector<std::vector<float>> parameters;
    ERRORCODE status;
    U16 monthly;
  };
  // These counts load: one value; twelve values, one per month, which set that parameter's monthly
  // bit; ten mean levels by days from springs; or none, which leaves the field missing. Eleven
  // mean levels or thirteen phase-5 values give TC_ERR_NO_DATA.
  const Case cases[] = {
      {"mean level once", params(1, {2.0f}), TC_OK, 0},
      {"amplitude 1 monthly", params(3, twelve), TC_OK, tc_ba_parameter_bit(3)},
      {"mean level ten times", params(1, std::vector<float>(10, 1.0f)), TC_OK, TC_BA_MONTHLY_MEAN_LEVEL},
      {"no seasonal change", noSeasonal, TC_OK, 0},
      {"phase 6 never", params(12, {}), TC_OK, 0},
      {"mean level eleven times", params(1, std::vector<float>(11, 1.0f)), TC_ERR_NO_DATA, 0},
      {"phase 5 thirteen times", params(10, std::vector<float>(13, 1.0f)), TC_ERR_NO_DATA, 0},
  };
  // A block larger than the station buffer is refused, not read past it.
  std::vector<uint8_t> large = TideStations::AdmiraltySeasonal(0, {4, 3, 2, 1}, params(1, {2.0f}));
  // The block is padded to one byte past BP_UC_BUFFER_SIZE.
  large.resize(BP_UC_BUFFER_SIZE + 1);
  Use({{0x90, large}}, {});
  TC_BA_TIDE_RECORD big;
  EXPECT_EQ(TC_ERR_CONSTITUENTS, Admiralty(0, &big));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use({{0x90, TideStations::AdmiraltySeasonal(0, {4, 3, 2, 1}, c.parameters)}}, {});
    TC_BA_TIDE_RECORD r;
    ASSERT_EQ(c.status, Admiralty(0, &r));
    if (c.status != TC_OK) continue;
    EXPECT_EQ(c.monthly, r.monthly);
    // Amplitude 1's twelve values, 0 to 11, land in amplitude[m][0] for month index m.
    if (c.monthly == tc_ba_parameter_bit(3))
      for (int m = 0; m < 12; m++) EXPECT_EQ((double)m, r.amplitude[m][0]);
    // Without a fourteenth list the seasonal change reads 0.
    if (c.parameters.size() == 13) EXPECT_EQ(0.0, r.seasonal[0]);
    // An empty phase-6 list leaves every month of phase6 at the missing pattern.
    if (c.parameters[11].empty()) {
      EXPECT_TRUE(Missing(r.phase6[0]));
      EXPECT_TRUE(Missing(r.phase6[11]));
    }
  }
}

TEST_F(StationLoad, AdmiraltySecondaryAndCurrent) {
  std::vector<TideStations::Row> rows;
  // Thirteen rows for hours −6 to 6, with first direction 10 × (h + 6), so row 12 holds 120.
  // badRows makes row 4's second rate missing.
  for (int h = -6; h <= 6; h++) rows.push_back({(int8_t)h, (int16_t)(10 * (h + 6)), 1.5f, 0, 0.5f});
  std::vector<TideStations::Row> badRows = rows;
  badRows[4].secondRate = kMissing;
  // Station 0 is a standard port in feet with a −60-minute meridian, and station 1 is its
  // secondary. Station 3 is a secondary of station 2, which is a harmonic tide.
  const std::vector<Station> tides = {
      {0x91, TideStations::AdmiraltySeasonal(-60, {4, 3, 2, 1}, std::vector<std::vector<float>>(14, {1.0f}))},
      {0x90, TideStations::AdmiraltySecondary(0, {60, 5, 120, -5, 180, 10, 240, kMissing}, {1, 2, 3, 4}), 13, 0},
      {0x00, TideStations::HarmonicTide(0, 1.0f, {{1, 1}})},
      {0x90, TideStations::AdmiraltySecondary(0, std::vector<float>(8, 1), std::vector<float>(4, 1)), 13, 2},
  };
  const std::vector<Station> currents = {
      {0x20, TideStations::AdmiraltyCurrent(-120, rows), 13, 0},
      {0x20, TideStations::AdmiraltyCurrent(0, badRows)},
  };
  Use(tides, currents);
  TC_BA_TIDE_RECORD r;
  // The secondary's eight values alternate a time and a difference: 60 gives times[0] = 3600 s, −5
  // gives timeDiffs[1] = −300 s, and the missing fourth difference stays missing. timeBase is the
  // standard port's −3600.
  ASSERT_EQ(TC_OK, Admiralty(1, &r));
  EXPECT_EQ(0x90u, r.stationKind);
  EXPECT_EQ(0x91u, r.referenceKind);
  EXPECT_EQ(3600.0, r.times[0]);
  EXPECT_EQ(-300.0, r.timeDiffs[1]);
  EXPECT_TRUE(Missing(r.timeDiffs[3]));
  EXPECT_NEAR(4 * 0.3048, r.heightDiffs[3], 1e-6);  // the standard port is in feet
  EXPECT_EQ(-3600, r.timeBase);
  EXPECT_EQ(0.0, r.secondarySeasonal[0]);
  EXPECT_EQ(TC_ERR_REFERENCE, Admiralty(3, &r));

  // The current with its standard port, and the common tide data.
  auto current = std::make_unique<TC_BA_CURRENT_RECORD>();
  // Each load clears both records and points the current at the table. r receives the standard
  // port the current references, so its timeBase is station 0's −3600.
  auto load = [&](int station) {
    *current = {};
    current->pTable = t.get();
    r = {};
    Info i = InfoOf(kCurrentItem, station);
    return Query([&] {
      return tc_BACurrentDataLoad(&r, current.get(), kCurrentItem, TideStations::Reference(station), i.refItem,
                                  i.refReference, &i.size, &i.kind);
    });
  };
  ASSERT_EQ(TC_OK, load(0));
  // The offset stays in minutes, and the rows hold their hours and values as given.
  EXPECT_EQ(-120, current->timeOffset);
  EXPECT_EQ(-6.0, current->rows[0].hour);
  EXPECT_EQ(120.0, current->rows[12].firstDirection);
  EXPECT_EQ(0.5, current->rows[12].secondRate);
  EXPECT_EQ(-3600, r.timeBase);  // the standard port loaded
  // Loading the current also fills the table's common tide data, checked through first_year,
  // num_epochs and max_cst.
  EXPECT_EQ(2000, t->HarmonicInfoTable.first_year);
  EXPECT_EQ(52, t->HarmonicInfoTable.num_epochs);
  EXPECT_EQ(133, t->HarmonicInfoTable.max_cst);
  // Station 1, whose row 4 lacks its second rate, is refused.
  EXPECT_EQ(TC_ERR_NO_DATA, load(1));
}

// The generated card the unit reads holds stations of every layout; each
// loads as a query loads it.
TEST_F(StationLoad, TheGeneratedCardsStations) {
  Load(chartcard::PortCard::Db(portdb::kX0, portdb::kY0));
  for (int i = 0; i < (int)chartcard::PortCard::TideTable().size(); i++) {
    SCOPED_TRACE(i);
    // The method bits of each tide station's kind pick the harmonic loader or the Admiralty
    // loader.
    const U32 method = InfoOf(kTideItem, i).kind & TC_KIND_METHOD;
    TC_NOAA_TIDE_RECORD r;
    TC_BA_TIDE_RECORD a;
    EXPECT_EQ(TC_OK, method == TC_METHOD_HARMONIC ? Tide(i, &r) : Admiralty(i, &a));
  }
  for (int i = 0; i < (int)chartcard::PortCard::CurrentTable().size(); i++) {
    SCOPED_TRACE(i);
    Info info = InfoOf(kCurrentItem, i);
    if ((info.kind & TC_KIND_METHOD) == TC_METHOD_HARMONIC) {
      TC_NOAA_CURRENT_RECORD r;
      EXPECT_EQ(TC_OK, Current(i, &r));
      continue;
    }
    // An Admiralty current loads into both a tide record for its standard port and the current
    // record. info.kind is rewritten through its pointer, which is why 0x80 is checked below.
    TC_BA_TIDE_RECORD tide{};
    TC_BA_CURRENT_RECORD current{};
    current.pTable = t.get();
    EXPECT_EQ(TC_OK, Query([&] {
                return tc_BACurrentDataLoad(&tide, &current, kCurrentItem, TideStations::Reference(i), info.refItem,
                                            info.refReference, &info.size, &info.kind);
              }));
    EXPECT_EQ(0x80u, info.kind);  // its standard port's
    // Its rates vary by the hour: the stream answers a day.
    DAILY_CURRENTS day{};
    ASSERT_EQ(TC_OK, Query([&] { return tc_BADailyCurrents(&tide, &current, 150625, &day); }));
    int events = 0;
    for (const CURRENT& e : day.Curr) events += e.Type != TC_NO_CURRENT_EVENT;
    // At least four slots of the day must hold an event other than TC_NO_CURRENT_EVENT.
    EXPECT_GE(events, 4);
  }
}

// The generated card's Admiralty secondary ports convert a standard high
// and low water as worked by hand: standard levels 4.4, 3.4, 1.4, 0.5 m and
// a seasonal change of 0.01 m every month.
TEST_F(StationLoad, TheGeneratedCardsSecondaryPortsConvertEvents) {
  Load(chartcard::PortCard::Db(portdb::kX0, portdb::kY0));
  // The cases take the last two tide stations as the card's Admiralty secondaries.
  const int stations = (int)chartcard::PortCard::TideTable().size();
  struct {
    const char* name;
    int station;
    TIDE standard, secondary;
  } cases[] = {
      // 03:00, halfway between 00:00 and 06:00: 20 minutes; 4.0 + 0.2 +
      // 0.1 × 0.6 − 0.01.
      {"time of day, high water", stations - 2, {0, 30000, 4.0}, {0, 32000, 4.25}},
      // 09:00: halfway from 06:00 (−20) to 12:00 (−10): −15 minutes; 1.0 +
      // 0.1 / 0.9 × 0.5 − 0.01.
      {"time of day, low water", stations - 2, {1, 90000, 1.0}, {1, 84500, 1.0 + 0.05 / 0.9 - 0.01}},
      // 20 minutes; 4.0 − 0.1 + 0.4 / 3.9 × 3.5 − 0.01 + 0.05.
      {"spring only, high water", stations - 1, {0, 100000, 4.0}, {0, 102000, 3.9 + 0.4 / 3.9 * 3.5 + 0.04}},
      // −10 minutes; 1.0 − 0.1 + 0.4 / 3.9 × 0.5 − 0.01 + 0.05.
      {"spring only, low water", stations - 1, {1, 50000, 1.0}, {1, 45000, 0.9 + 0.4 / 3.9 * 0.5 + 0.04}},
  };
  // Each standard event is a high water (type 0) or low water (type 1), with its time written as
  // hhmmss and a height. tc_SetBASecHeight and then tc_GetBABigSec convert it in place into the
  // secondary's event, keeping its type.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TC_BA_TIDE_RECORD r;
    ASSERT_EQ(TC_OK, Admiralty(c.station, &r));
    TIDE e = c.standard;
    EXPECT_EQ(TC_OK, tc_SetBASecHeight(&r, &e));
    EXPECT_EQ(TC_OK, tc_GetBABigSec(&r, 150326, &e));
    EXPECT_EQ(e.Type, c.secondary.Type);
    EXPECT_EQ(e.Time, c.secondary.Time);
    EXPECT_NEAR(e.Intensity, c.secondary.Intensity, 1e-6);
  }
}

}  // namespace

namespace {

// ------------------------------------------------------------ records and day parameters
TEST(StationRecords, InitClearsTheCorrections) {
  auto table = std::make_unique<BPTABLE>();
  TC_NOAA_TIDE_RECORD tide;
  // Filling with 0x5A first means every zero checked below was written by tc_InitGlobalsStruct.
  memset(&tide, 0x5A, sizeof tide);
  // The call returns the record it was given and attaches the table. The second argument is 1 for
  // the tide record and 0 for the current record.
  EXPECT_EQ(&tide, tc_InitGlobalsStruct(&tide, 1, table.get()));
  EXPECT_EQ(table.get(), tide.pTable);
  EXPECT_EQ(0, tide.localOffset);
  for (FLOAT v : {tide.hwTimeDiff, tide.lwTimeDiff, tide.hwRatio, tide.lwRatio, tide.hwHeightDiff, tide.lwHeightDiff})
    EXPECT_EQ(0.0, v);
  TC_NOAA_CURRENT_RECORD current;
  memset(&current, 0x5A, sizeof current);
  EXPECT_EQ(&current, tc_InitGlobalsStruct(&current, 0, table.get()));
  EXPECT_EQ(0, current.localOffset);
  for (FLOAT v : {current.floodTimeDiff, current.ebbTimeDiff, current.floodRatio, current.ebbRatio,
                  current.floodOffset, current.ebbOffset})
    EXPECT_EQ(0.0, v);
}

TEST(StationRecords, DayParameters) {
  auto table = std::make_unique<BPTABLE>();
  // With the user's offset of 36000 s and the port's timeBase of −3600, timeZoneDiff is 36000 +
  // 3600 = 39600.
  table->HarmonicInfoTable.LocalTimeOffset = 36000;
  // A standard port with single values: mean level 2.5, phases 0/90/180/270°, amplitudes 0.1 to
  // 0.4, constituent 5 at 180° with 0.05, and constituent 6 at zero.
  auto port = [&] {
    TC_BA_TIDE_RECORD r{};
    r.pTable = table.get();
    r.timeBase = -3600;
    r.meanLevel[0] = 2.5;
    for (int j = 0; j < 4; j++) {
      r.phase[0][j] = 90.0 * j;
      r.amplitude[0][j] = 0.1 * (j + 1);
    }
    r.phase5[0] = 180.0;
    r.amplitude5[0] = 0.05;
    r.phase6[0] = tc_MissingValue();  // amplitude 6 is 0: its phase is not read
    r.seasonal[0] = -0.01;
    return r;
  };
  struct Case {
    const char* what;
    void (*change)(TC_BA_TIDE_RECORD*);
    ERRORCODE status;
    S16 amplitude0, seasonal;
  };
  // Values are expected in thousandths: 0.1 → 100 and −0.01 → −10. The monthly cases read index 6
  // because the date's month field is 07, giving 0.7 → 700 and 0.02 → 20.
  const Case cases[] = {
      {"single values", [](TC_BA_TIDE_RECORD*) {}, TC_OK, 100, -10},
      {"amplitude 1 monthly, phase 1 single",
       [](TC_BA_TIDE_RECORD* r) {
         r->monthly |= tc_ba_parameter_bit(3);
         r->amplitude[6][0] = 0.7;  // July
       },
       TC_OK, 700, -10},
      {"seasonal change monthly",
       [](TC_BA_TIDE_RECORD* r) {
         r->monthly |= TC_BA_MONTHLY_SEASONAL;
         r->seasonal[6] = 0.02;
       },
       TC_OK, 100, 20},
      {"seasonal change missing", [](TC_BA_TIDE_RECORD* r) { r->seasonal[0] = tc_MissingValue(); }, TC_ERR_NO_DATA,
       0, 0},
      {"a phase missing", [](TC_BA_TIDE_RECORD* r) { r->phase[0][2] = tc_MissingValue(); }, TC_ERR_NO_DATA, 0, 0},
      {"mean level by days from springs, the day's level missing",
       [](TC_BA_TIDE_RECORD* r) {
         r->monthly |= TC_BA_MONTHLY_MEAN_LEVEL;
         for (int k = 1; k < 10; k++) r->meanLevel[k] = tc_MissingValue();
       },
       TC_ERR_NO_DATA, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TC_BA_TIDE_RECORD r = port();
    c.change(&r);
    TC_BA_DAY_PARAMS day{};
    ASSERT_EQ(c.status, tc_GetTideParamByDate(&r, 140726, 120000, &day));
    // pDayParams, timeBase and timeZoneDiff are set even when the call fails, so the remaining
    // values are compared only on success.
    EXPECT_EQ(&day, r.pDayParams);
    EXPECT_EQ(-3600, day.timeBase);
    EXPECT_EQ(39600, day.timeZoneDiff);
    if (c.status != TC_OK) continue;
    EXPECT_EQ(2500, day.meanLevel);
    EXPECT_EQ(c.amplitude0, day.constituents[0].amplitude);
    EXPECT_EQ(c.seasonal, day.seasonal);
    // Phases map 90° to 0x4000 and 180° to 0x8000. Constituent 6, with amplitude 0, gets phase 0
    // even though its phase is missing.
    EXPECT_EQ(0u, day.constituents[0].phase);
    EXPECT_EQ(0x4000u, day.constituents[1].phase);
    EXPECT_EQ(0x8000u, day.constituents[4].phase);
    EXPECT_EQ(50, day.constituents[4].amplitude);
    EXPECT_EQ(0, day.constituents[5].amplitude);
    EXPECT_EQ(0u, day.constituents[5].phase);
  }
  // A date without a month.
  TC_BA_TIDE_RECORD r = port();
  TC_BA_DAY_PARAMS day{};
  // The month field of 20261314 is 13.
  EXPECT_EQ(TC_ERR_DATE, tc_GetTideParamByDate(&r, 20261314, 0, &day));
}

}  // namespace

// The mean level by days from springs: the previous and the next new or
// full moon (a quarter passed for the phase beyond it), the days to each
// shifted by the table's first value, the nearer picking levels 2 to 9,
// eight days or more the table's second. The moon of February 2000 (UTC):
// new 5th 13:03, first quarter 12th 23:21, full 19th 16:27, last quarter
// 27th 03:53, new 6 March 05:17.
TEST(AdmiraltyMeanLevel, ByDaysFromSprings) {
  // Day d picks levels[d + 2]: day 5 gives 1.7, day 1 gives 1.3, and day 3 gives 1.5.
  FLOAT levels[10] = {1, 0.5, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9};
  const struct {
    S32 timeBase;
    UT_DATE date;
    UT_TIME time;
    double level;
  } cases[] = {
      {0, 240200, 120000, 1.7},   // 4.8 days after full (−4 − 1), 10.7 before new (11 + 1): 5
      {0, 200200, 0, 1.3},        // 0.3 days after full: 0 − 1 gives 1
      {0, 130200, 0, 0.5},        // 7.5 days after new, 6.7 before full: 8 both
      {3600, 200200, 10000, 1.3}, // the same instant in a clock an hour ahead
      {0, 180200, 0, 1.5},        // 1.7 days before full: 2 + 1 = 3, 12.5 after new
  };
  for (const auto& c : cases) {
    FLOAT level = 0;
    ASSERT_EQ(TC_OK, tc_BA_Mean_Level(c.timeBase, c.date, c.time, levels, &level)) << c.date;
    EXPECT_DOUBLE_EQ(c.level, level) << c.date;
  }
  FLOAT level = 0;
  // TC_ERR_EARLY_DATE for 310100; TC_ERR_DATE for 300200, a day its month lacks.
  EXPECT_EQ(TC_ERR_EARLY_DATE, tc_BA_Mean_Level(0, 310100, 0, levels, &level));
  EXPECT_EQ(TC_ERR_DATE, tc_BA_Mean_Level(0, 300200, 0, levels, &level));
  // Making levels[7] missing refuses the first case, whose day 5 selects it.
  levels[7] = tc_MissingValue();
  EXPECT_EQ(TC_ERR_NO_DATA, tc_BA_Mean_Level(0, 240200, 120000, levels, &level));
  // After the moon table's last quarter (January 2051): no phase, no level.
  EXPECT_EQ(TC_NO_MOON_PHASE, tc_BA_Mean_Level(0, 10651, 0, levels, &level));
}

TEST(AdmiraltyMeanLevel, DayCounts) {
  const struct {
    UT_DATE d1;
    UT_TIME t1;
    UT_DATE d2;
    UT_TIME t2;
    S32 days;
  } cases[] = {{20200, 0, 10200, 0, 1},       {10200, 0, 20200, 0, -1},       {10200, 120000, 10200, 0, 1},
               {10200, 0, 10200, 120000, 0},  {200138, 0, 190138, 120000, 1}, {10150, 0, 10149, 0, 365}};
  // ddays gives d1 minus d2 in whole days, with half a day rounding up. Noon against midnight
  // gives 1, midnight against noon gives 0, a month end is crossed the same way, and 10150 against
  // 10149 gives 365.
  for (const auto& c : cases) {
    S32 days = 99;
    ASSERT_EQ(TC_OK, ddays(0, c.d1, c.t1, c.d2, c.t2, &days));
    EXPECT_EQ(c.days, days) << c.d1 << " " << c.d2;
  }
  U32 date = 10338, time = 123000;
  // Going back two days from 10338 at 12:30 crosses the month end to 270238, leaving the time
  // unchanged.
  ASSERT_EQ(TC_OK, subtract_days(3600, &date, &time, 2));
  EXPECT_EQ(270238u, date);
  EXPECT_EQ(123000u, time);
  S32 days = 0;
  EXPECT_EQ(TC_ERR_DATE, ddays(0, 300200, 0, 10200, 0, &days));
}
