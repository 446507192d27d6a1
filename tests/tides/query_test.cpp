// The tide and current queries on a generated card: the date boundary, the
// step and the sample counts, a day's events against the double-precision
// harmonic sum, the magnetic variation of current directions (a slack's
// direction untouched), the data kinds each method takes, the statuses of a
// port without data, and the by-name queries.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "source/chartsvc/bp_service.h"
#include "source/tides/tc_ba_tide.h"
#include "source/tides/tc_query.h"
#include "source/tides/tc_station_load.h"
#include "source/tides/tc_sun_moon.h"
#include "tests/tides/card_station.h"

namespace {

using chartcard::PortCard;
using chartcard::TideStations;
using tidetest::library_time;

// Port codes of the sites.
enum : S32 {
  kNoData = 1,     // a tide station without data
  kSanFrancisco,   // the real tide station
  kBaltimore,      // the real current station
  kAdmiraltyFixed, // kind 0x80
  kAdmiraltySeasonal,  // kind 0x90
  kCurrent90,      // a current station of kind 0x90
  kDryMeter,       // a current station without current data
  kTurningPoint,   // a current flooding to 355 and ebbing to 5 degrees
  kSecondaryByTime,  // Admiralty secondary ports of kAdmiraltyFixed
  kSecondarySpring,
  kStream,         // an Admiralty tidal stream on kAdmiraltyFixed
};

struct Queries : tidetest::CardStation {
  void SetUp() override {
    const auto port = PortCard::TideTable();
    std::vector<TideStations::Station> tides = {tidegen::CardStation(Tide().record), port[2], port[3]};
    std::vector<TideStations::Station> currents = {
        tidegen::CardStation(Current().record),
        {0x90, TideStations::HarmonicCurrent(0, 45.0f, 225.0f, 0.0f, {{1.1f, 100.0f}})},
        {0x00, TideStations::HarmonicCurrent(0, 355.0f, 5.0f, 0.0f, {{1.1f, 100.0f}, {0.3f, 140.0f}})}};
    // The card's secondary ports and stream, referring to the fixed
    // standard port (station 1 here).
    for (size_t i : {port.size() - 2, port.size() - 1}) {
      tides.push_back(port[i]);
      tides.back().refStation = 1;
    }
    // A stream flooding to 45 and ebbing to 225 degrees, slack at -3 and +3
    // hours of high water, its maxima at -6/+6 (ebb) and 0 (flood).
    std::vector<TideStations::Row> rows;
    for (int h = -6; h <= 6; h++) {
      const float rate = 1.2f * std::fabs(std::cos(h * 3.14159265f / 6.0f));
      rows.push_back({(int8_t)h, (int16_t)(h > -3 && h < 3 ? 45 : 225), rate, 0, rate / 2});
    }
    currents.push_back({0x20, TideStations::AdmiraltyCurrent(0, rows), 13, 1});
    chartcard::PortDb db = TideStations::Db(tides, currents);
    auto site = [&](const char* name, uint16_t kind, std::vector<chartcard::PortDb::Entry> services) {
      chartcard::PortDb::Site s;
      s.name = name;
      s.kind = kind;
      s.services = services;
      db.sites.push_back(s);
    };
    const auto ref = [](int i) { return TideStations::Reference(i); };
    site("San Francisco", 17, {{5, ref(0)}});
    site("Baltimore", 25, {{6, ref(0)}});
    site("Admiralty Fixed", 17, {{5, ref(1)}});
    site("Admiralty Seasonal", 17, {{5, ref(2)}});
    site("Current Ninety", 25, {{6, ref(1)}});
    site("Dry Meter", 25, {});
    site("Turning Point", 25, {{6, ref(2)}});
    site("Secondary By Time", 17, {{5, ref(3)}});
    site("Secondary Spring", 17, {{5, ref(4)}});
    site("Admiralty Stream", 25, {{6, ref(3)}});
    Load(db);
    // The user at the real stations' own clock: the engine's time is the
    // user's clock less 2000.
    t->HarmonicInfoTable.LocalTimeOffset = Tide().harmonic.timeBase;
  }
};

UT_DATETIME At(UT_DATE date, UT_TIME time) { return UT_DATETIME{date, time}; }

TEST_F(Queries, StatusesOfDatesStepsKindsAndMissingData) {
  const UT_DATE early = 310100, first = 10200;
  struct CASE {
    const char* what;
    std::function<ERRORCODE(BPTABLE*)> query;
    ERRORCODE status;
  } cases[] = {
      {"tides 31 January 2000", [&](BPTABLE* b) { TIDE o[100]; return tc_GetTidesByPortCode(b, kSanFrancisco, At(early, 0), 25, 5, o); }, 0x1001001Eu},
      {"tide 31 January 2000", [&](BPTABLE* b) { TIDE o; return tc_GetTideByPortCode(b, kSanFrancisco, At(early, 120000), &o); }, 0x1001001Eu},
      {"day's tides 31 January 2000", [&](BPTABLE* b) { DAILY_TIDES d; return tc_DailyTidesByPortCode(b, kSanFrancisco, early, &d); }, 0x1001001Eu},
      {"currents 31 January 2000", [&](BPTABLE* b) { CURRENT o[100]; return tc_GetCurrentsByPortCode(b, kBaltimore, At(early, 0), 25, 5, o); }, 0x1001001Eu},
      {"current 31 January 2000", [&](BPTABLE* b) { CURRENT o; return tc_GetCurrentByPortCode(b, kBaltimore, At(early, 0), &o); }, 0x1001001Eu},
      {"day's currents 31 January 2000", [&](BPTABLE* b) { DAILY_CURRENTS d; return tc_DailyCurrentsByPortCode(b, kBaltimore, early, &d); }, 0x1001001Eu},
      {"tides 1 February 2000", [&](BPTABLE* b) { TIDE o[100]; return tc_GetTidesByPortCode(b, kSanFrancisco, At(first, 0), 25, 5, o); }, TC_OK},
      {"day's currents 1 February 2000", [&](BPTABLE* b) { DAILY_CURRENTS d; return tc_DailyCurrentsByPortCode(b, kBaltimore, first, &d); }, TC_OK},
      {"a date that is none", [&](BPTABLE* b) { DAILY_TIDES d; return tc_DailyTidesByPortCode(b, kSanFrancisco, 320125, &d); }, TC_ERR_DATE},
      {"step 0 before the early date", [&](BPTABLE* b) { TIDE o[1]; return tc_GetTidesByPortCode(b, kSanFrancisco, At(early, 0), 25, 0, o); }, 0x00010024u},
      {"current step 0", [&](BPTABLE* b) { CURRENT o[1]; return tc_GetCurrentsByPortCode(b, kBaltimore, At(first, 0), 25, 0x10000, o); }, 0x00010024u},
      {"kind 0x90 as a tide: the Admiralty method", [&](BPTABLE* b) { DAILY_TIDES d; return tc_DailyTidesByPortCode(b, kAdmiraltySeasonal, 150625, &d); }, TC_OK},
      {"kind 0x90 as a current", [&](BPTABLE* b) { CURRENT o[100]; return tc_GetCurrentsByPortCode(b, kCurrent90, At(150625, 0), 25, 5, o); }, 0x0001001Fu},
      {"no current data: the day", [&](BPTABLE* b) { DAILY_CURRENTS d; return tc_DailyCurrentsByPortCode(b, kDryMeter, 150625, &d); }, 0x00010011u},
      {"no current data: the curve", [&](BPTABLE* b) { CURRENT o[100]; return tc_GetCurrentsByPortCode(b, kDryMeter, At(150625, 0), 25, 5, o); }, 0x10010017u},
      {"no tide data", [&](BPTABLE* b) { DAILY_TIDES d; return tc_DailyTidesByPortCode(b, kNoData, 150625, &d); }, 0x10010017u},
      {"a tide station asked for currents", [&](BPTABLE* b) { DAILY_CURRENTS d; return tc_DailyCurrentsByPortCode(b, kSanFrancisco, 150625, &d); }, 0x10010012u},
  };
  for (const CASE& c : cases) {
    EXPECT_EQ(c.status, Query([&] { return c.query(t.get()); })) << c.what;
  }
  // A zero step writes nothing; a failed day keeps its no-event kinds.
  TIDE untouched[2] = {{99, -1, 7.0}, {99, -1, 7.0}};
  ASSERT_EQ(0x00010024u, Query([&] { return tc_GetTidesByPortCode(t.get(), kSanFrancisco, At(first, 0), 25, 0, untouched); }));
  EXPECT_EQ(99, untouched[0].Type);
  DAILY_CURRENTS day{};
  ASSERT_EQ(0x00010011u, Query([&] { return tc_DailyCurrentsByPortCode(t.get(), kDryMeter, 150625, &day); }));
  for (const CURRENT& e : day.Curr) EXPECT_EQ(8, e.Type);
  DAILY_TIDES tides{};
  ASSERT_EQ(0x1001001Eu, Query([&] { return tc_DailyTidesByPortCode(t.get(), kSanFrancisco, early, &tides); }));
  for (const TIDE& e : tides.Tide) EXPECT_EQ(TC_NO_TIDE_EVENT, e.Type);
}

TEST_F(Queries, TableCountsAndHeightsAreTheHarmonicSum) {
  const struct {
    S32 hours;
    U32 step;
    U32 count;
  } cases[] = {{25, 5, 100}, {24, 7, 68}, {1, 1, 20}};
  const UT_DATE date = 140625;  // 14 June 2025
  const UT_TIME start = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hours << " hours step " << c.step);
    std::vector<TIDE> out(c.count + 1, TIDE{99, -1, 0});
    ASSERT_EQ(TC_OK, Query([&] { return tc_GetTidesByPortCode(t.get(), kSanFrancisco, At(date, start), c.hours, c.step, out.data()); }));
    EXPECT_EQ(99, out[c.count].Type) << "written past the count";
    for (U32 k = 0; k < c.count; k++) {
      const U32 at = library_time(2025, 6, 14) + k * c.step * 180;
      EXPECT_NEAR(Tide().height(at), out[k].Intensity * 1000, 30) << k;
      EXPECT_EQ(ut_secstotimeofs((S32)(k * c.step * 180)), out[k].Time) << k;
    }
  }
}

// Every day of a month: the day's events are the turns of the sum that fall
// on the date (three on some days), the other slots reading no event.
TEST_F(Queries, DaysEventsAreTheTurnsOfTheSum) {
  int threeEventDays = 0;
  for (int d = 1; d <= 31; d++) {
    SCOPED_TRACE(testing::Message() << "January " << d);
    DAILY_TIDES day{};
    ASSERT_EQ(TC_OK, Query([&] { return tc_DailyTidesByPortCode(t.get(), kSanFrancisco, (UT_DATE)(d * 10000 + 125), &day); }));
    int filled = 0;
    for (const TIDE& e : day.Tide) filled += e.Type != 6;
    if (filled == 3) threeEventDays++;
    std::vector<std::pair<U32, U32>> turns;  // type, seconds of the day
    const U32 midnight = library_time(2025, 1, d);
    U32 type = 0, at = midnight - 7200;
    turns.clear();
    for (;;) {
      Tide().next_extreme(at, &type, &at);
      if (at >= midnight + 86400) break;
      if (at + 600 >= midnight) turns.push_back({type, at - midnight});
      at += 600;
    }
    // A turn within minutes of midnight may fall either side of it.
    if (!turns.empty() && (turns.front().second > 86400 - 600 || turns.front().second < 600 ||
                           turns.back().second > 86400 - 600))
      continue;
    // A day with a shallow turn of the mixed tide (the sum within 10 cm for
    // an hour on one side) is left to the engine's own tests: the
    // fixed-point search places such turns less sharply.
    bool shallow = false;
    for (const auto& turn : turns) {
      const U32 at = midnight + turn.second;
      const double h = Tide().height(at);
      shallow |= std::fabs(Tide().height(at - 3600) - h) < 100 || std::fabs(Tide().height(at + 3600) - h) < 100;
    }
    if (shallow) continue;

    // The slots of events found on a neighbouring day read no event.
    std::vector<TIDE> events;
    for (const TIDE& e : day.Tide)
      if (e.Type != 6) events.push_back(e);
    ASSERT_EQ(turns.size(), events.size());
    for (size_t k = 0; k < events.size(); k++) {
      EXPECT_EQ(turns[k].first, events[k].Type) << k;
      EXPECT_NEAR((double)turns[k].second, ut_timeofstosecs(events[k].Time), 300) << k;
      EXPECT_NEAR(Tide().height(midnight + turns[k].second), events[k].Intensity * 1000, 40) << k;
    }
  }
  EXPECT_GT(threeEventDays, 0);
}

// Directions turned by the table's variation: flood 355 and ebb 5 with +10
// and -10 degrees; a current below 0.1 knot keeps direction 0.
TEST_F(Queries, CurrentDirectionsTakeTheVariationAndSlackWaterKeepsNone) {
  const struct {
    double variation, flood, ebb;
  } cases[] = {{0, 355, 5}, {10, 5, 15}, {-10, 345, 355}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "variation " << c.variation);
    ASSERT_EQ(TC_OK, tc_SetMagneticVariation(t.get(), c.variation));
    CURRENT out[480];
    // 24 hours every 3 minutes: slack water passes at least once.
    ASSERT_EQ(TC_OK, Query([&] { return tc_GetCurrentsByPortCode(t.get(), kTurningPoint, At(140625, 0), 24, 1, out); }));
    int slow = 0;
    for (const CURRENT& s : out) {
      EXPECT_GE(s.Intensity, 0);
      if (s.Intensity < 0.1) {
        slow++;
        EXPECT_EQ(0.0, s.Direction);
      } else {
        EXPECT_NEAR(s.Type == 4 ? c.flood : c.ebb, s.Direction, 0.02) << (int)s.Type;
      }
    }
    EXPECT_GT(slow, 0);
    DAILY_CURRENTS day{};
    ASSERT_EQ(TC_OK, Query([&] { return tc_DailyCurrentsByPortCode(t.get(), kTurningPoint, 140625, &day); }));
    int maxima = 0;
    for (const CURRENT& e : day.Curr) {
      if (e.Type == 0 || e.Type == 1) {
        maxima++;
        EXPECT_NEAR(e.Type == 0 ? c.flood : c.ebb, e.Direction, 0.02);
        EXPECT_GT(e.Intensity, 0);
      } else if (e.Type == 2 || e.Type == 3) {
        EXPECT_EQ(0.0, e.Direction);
      }
    }
    EXPECT_GE(maxima, 3);
    // One moment: the speed keeps its sign.
    CURRENT one{};
    ASSERT_EQ(TC_OK, Query([&] { return tc_GetCurrentByPortCode(t.get(), kTurningPoint, At(140625, 60000), &one); }));
    EXPECT_NE(8, one.Type);
    if (std::fabs(one.Intensity) >= 0.1) EXPECT_NEAR(one.Intensity < 0 ? c.ebb : c.flood, one.Direction, 0.02);
  }
}

TEST_F(Queries, AdmiraltyStandardPortsAnswerEveryTideQuery) {
  for (S32 code : {kAdmiraltyFixed, kAdmiraltySeasonal}) {
    SCOPED_TRACE(code);
    DAILY_TIDES day{};
    ASSERT_EQ(TC_OK, Query([&] { return tc_DailyTidesByPortCode(t.get(), code, 150625, &day); }));
    int events = 0;
    for (const TIDE& e : day.Tide) events += e.Type == 0 || e.Type == 1;
    EXPECT_GE(events, 3);
    TIDE curve[100];
    ASSERT_EQ(TC_OK, Query([&] { return tc_GetTidesByPortCode(t.get(), code, At(150625, 0), 25, 5, curve); }));
    // The curve passes through the day's events.
    for (const TIDE& e : day.Tide) {
      if (e.Type > 1) continue;
      const int k = (int)std::lround(ut_timeofstosecs(e.Time) / 900.0);
      EXPECT_NEAR(e.Intensity, curve[k].Intensity, 0.1) << k;
    }
    TIDE one{};
    ASSERT_EQ(TC_OK, Query([&] { return tc_GetTideByPortCode(t.get(), code, At(150625, 0), &one); }));
    EXPECT_NEAR(curve[0].Intensity, one.Intensity, 0.01);
  }
}

TEST_F(Queries, ByNameIsTheFirstStationOfThatKindByName) {
  DAILY_TIDES byCode{}, byName{};
  ASSERT_EQ(TC_OK, Query([&] { return tc_DailyTidesByPortCode(t.get(), kSanFrancisco, 150625, &byCode); }));
  ASSERT_EQ(TC_OK, Query([&] { return tc_DailyTidesByPortName(t.get(), "san fr", 150625, &byName); }));
  for (int k = 0; k < 5; k++) {
    EXPECT_EQ(byCode.Tide[k].Type, byName.Tide[k].Type);
    EXPECT_EQ(byCode.Tide[k].Time, byName.Tide[k].Time);
  }
  // "Baltimore" is a current station: no tide station of that name.
  EXPECT_NE(TC_OK, Query([&] { return tc_DailyTidesByPortName(t.get(), "Baltimore", 150625, &byName); }));
  DAILY_CURRENTS currents{};
  EXPECT_EQ(TC_OK, Query([&] { return tc_DailyCurrentsByPortName(t.get(), "Baltimore", 150625, &currents); }));
  S32 offset = 0;
  EXPECT_EQ(TC_OK, Query([&] { return tc_GetTimeMeridian(t.get(), kBaltimore, 1, &offset); }));
  EXPECT_EQ(t->HarmonicInfoTable.LocalTimeOffset, offset);
}

// The engine's direct answers for a secondary port of the card: the port
// and its standard port loaded as the loader leaves them.
struct DirectPort {
  TC_BA_TIDE_RECORD record{};
  TC_BA_DAY_PARAMS day{};
};

TEST_F(Queries, AdmiraltySecondaryPortsAreTheirStandardPortConverted) {
  // Standard event time of day -> minutes between two reference times 6
  // hours apart, repeating every 12 hours.
  const auto byTime = [](double first, double second) {
    return [=](S32 standard) {
      const double x = (double)(((standard % 43200) + 43200) % 43200) / 21600.0;
      return 60.0 * (x <= 1 ? first + (second - first) * x : second + (first - second) * (x - 1));
    };
  };
  struct CASE {
    S32 code;
    int station;  // its place in table 13
    std::function<double(S32)> highShift, lowShift;  // seconds
    std::function<double(bool, double)> height;      // of the standard height
  } cases[] = {
      // Time differences by time of day; all four height differences,
      // the standard port's seasonal change (0.01 m) out.
      {kSecondaryByTime, 3, byTime(10, 30), byTime(-10, -20),
       [](bool high, double h) {
         return (high ? h + 0.2 + 0.1 / 1.0 * (h - 3.4) : h + 0.0 + 0.1 / 0.9 * (h - 0.5)) - 0.01;
       }},
      // +20 and -10 minutes; one spring line through (4.4, 0.3) and
      // (0.5, -0.1) for both kinds, its own seasonal change (0.05 m) in.
      {kSecondarySpring, 4, [](S32) { return 1200.0; }, [](S32) { return -600.0; },
       [](bool, double h) { return h - 0.1 + 0.4 / 3.9 * (h - 0.5) - 0.01 + 0.05; }},
  };
  const UT_DATE date = 150625;
  DAILY_TIDES standard{};
  ASSERT_EQ(TC_OK, Query([&] { return tc_DailyTidesByPortCode(t.get(), kAdmiraltyFixed, date, &standard); }));
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.code);
    DAILY_TIDES day{};
    ASSERT_EQ(TC_OK, Query([&] { return tc_DailyTidesByPortCode(t.get(), c.code, date, &day); }));
    TIDE curve[100];
    ASSERT_EQ(TC_OK, Query([&] { return tc_GetTidesByPortCode(t.get(), c.code, At(date, 0), 25, 5, curve); }));
    TIDE one{};
    ASSERT_EQ(TC_OK, Query([&] { return tc_GetTideByPortCode(t.get(), c.code, At(date, 63000), &one); }));

    // The engine called directly on the port loaded from the card.
    auto direct = std::make_unique<DirectPort>();
    direct->record.pTable = t.get();
    DAILY_TIDES engineDay{};
    TIDE engineCurve[100], engineOne{};
    ASSERT_EQ(TC_OK, Query([&] {
                U32 kind = 0, size = 0, refItem = 0, refReference = 0;
                const U32 reference = TideStations::Reference(c.station);
                U32 s = bp_GetPortServiceDataInfo(t.get(), 5, reference, &kind, &size, &refItem, &refReference);
                if (s >> 28 != 8) return s;
                kind &= 0xFFFF;
                s = tc_BATideDataLoad(&direct->record, 5, reference, refReference, &size, &kind);
                if (s == TC_OK) s = tc_GetTideParamByDate(&direct->record, date, 0, &direct->day);
                if (s == TC_OK) s = tc_BADailyTides(&direct->record, 0, date, &engineDay);
                if (s == TC_OK) s = tc_BASecondaryTides(&direct->record, date, 0, 25, 5, engineCurve);
                if (s == TC_OK) s = tc_BASecondaryTide(&direct->record, date, 63000, &engineOne);
                return s;
              }));
    for (int k = 0; k < 5; k++) {
      EXPECT_EQ(engineDay.Tide[k].Type, day.Tide[k].Type) << k;
      EXPECT_EQ(engineDay.Tide[k].Time, day.Tide[k].Time) << k;
      EXPECT_DOUBLE_EQ(engineDay.Tide[k].Intensity, day.Tide[k].Intensity) << k;
    }
    for (int k = 0; k < 100; k++) {
      EXPECT_EQ(engineCurve[k].Time, curve[k].Time) << k;
      EXPECT_DOUBLE_EQ(engineCurve[k].Intensity, curve[k].Intensity) << k;
    }
    EXPECT_DOUBLE_EQ(engineOne.Intensity, one.Intensity);
    EXPECT_NEAR(curve[26].Intensity, one.Intensity, 0.002);  // 06:30

    // Each of the port's events is a standard event of the day moved by
    // its time difference, its height by the height differences.
    int matched = 0;
    for (const TIDE& e : day.Tide) {
      if (e.Type > TC_LOW_WATER) continue;
      const bool high = e.Type == TC_HIGH_WATER;
      for (const TIDE& s : standard.Tide) {
        if (s.Type != e.Type) continue;
        const S32 at = ut_timeofstosecs(s.Time);
        const double shift = high ? c.highShift(at) : c.lowShift(at);
        if (std::fabs(ut_timeofstosecs(e.Time) - (at + shift)) > 1.0) continue;
        matched++;
        EXPECT_NEAR(c.height(high, s.Intensity), e.Intensity, 0.003) << at;
      }
    }
    EXPECT_GE(matched, 3);
  }
}

}  // namespace

TEST_F(Queries, AdmiraltyStreamsGiveTheDaysSlacksAndMaxima) {
  DAILY_CURRENTS day{};
  ASSERT_EQ(TC_OK, Query([&] { return tc_DailyCurrentsByPortCode(t.get(), kStream, 150625, &day); }));
  int slacks = 0, maxima = 0;
  for (const CURRENT& e : day.Curr) {
    if (e.Type == TC_NO_CURRENT_EVENT) continue;
    if (std::fabs(e.Intensity) < 0.05) {
      slacks++;
    } else {
      maxima++;
      // The stream's rows: flood to 45, ebb to 225 degrees at the spring
      // rate 1.2 and the neap rate 0.6 knots.
      EXPECT_GE(e.Intensity, 0.55);
      EXPECT_LE(e.Intensity, 1.25);
    }
  }
  EXPECT_GE(slacks, 2);
  EXPECT_GE(maxima, 2);
  CURRENT curve[200];
  ASSERT_EQ(TC_OK, Query([&] { return tc_GetCurrentsByPortCode(t.get(), kStream, At(150625, 0), 24, 20, curve); }));
  for (int k = 0; k < 24; k++) {
    EXPECT_LE(std::fabs(curve[k].Intensity), 1.25) << k;
    EXPECT_GE(curve[k].Intensity, 0.0) << k;  // tables give absolute rates
  }
  CURRENT one{};
  ASSERT_EQ(TC_OK, Query([&] { return tc_GetCurrentByPortCode(t.get(), kStream, At(150625, 0), &one); }));
  EXPECT_NEAR(curve[0].Intensity, std::fabs(one.Intensity), 0.05);
}
