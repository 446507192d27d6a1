// The station-level tide and current operations on real stations loaded
// from card bytes: a moment, a table and a day in the user's clock against
// the double-precision harmonic sum, and the statuses of missing
// corrections, bad dates and unsupported kinds.
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "source/tides/tc_noaa_station.h"
#include "tests/tides/card_station.h"

namespace {

using tidetest::CardStation;
using tidetest::library_time;

constexpr S32 kHour = 3600;

// Packs a calendar date as day, month and two-digit year, so {2019, 7, 4} gives 4 * 10000 + 7 *
// 100 + 19 = 40719; the century is dropped and must be implied by the callee.
struct Date {
  int year, month, day;
  UT_DATE Packed() const { return (UT_DATE)(day * 10000 + month * 100 + year % 100); }
};

// The caller's clock seconds of a local date and time of day.
S64 Clock(const Date& d, UT_TIME tod) {
  // Adds 946684800, the seconds from 1970 to 2000, to library_time's day and the time of day's
  // seconds, putting the result on the same 1970 epoch that Engine and Caller subtract back out.
  return (S64)library_time(d.year, d.month, d.day) + 946684800 + ut_timeofstosecs((UT_TIMEOFS)tod);
}

// Each test loads the record it uses through LoadTide or LoadCurrent before calling the engine,
// since those set the user's offset on the shared table t and initialise the record.
struct StationLevel : CardStation {
  TC_NOAA_TIDE_RECORD tide;
  TC_NOAA_CURRENT_RECORD current;

  // The user's offset is written to the table before the record is initialised and loaded. An
  // ASSERT failing here returns only from this helper, not from the test.
  void LoadTide(S32 lto) {
    t->HarmonicInfoTable.LocalTimeOffset = lto;
    U32 kind = 0, size = 0, word = 0, value = 0;
    // The size and kind reported for service 5, reference 12 are handed straight to the loader;
    // word and value are not used.
    ASSERT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortServiceDataInfo(t.get(), 5, 12, &kind, &size, &word, &value); }));
    tc_InitGlobalsStruct(&tide, 0, t.get());
    ASSERT_EQ(TC_OK, Query([&] { return tc_NOAATideDataLoad(&tide, 5, 12, 0, &size, &kind); }));
  }
  void LoadCurrent(S32 lto) {
    t->HarmonicInfoTable.LocalTimeOffset = lto;
    U32 kind = 0, size = 0, word = 0, value = 0;
    ASSERT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortServiceDataInfo(t.get(), 6, 12, &kind, &size, &word, &value); }));
    tc_InitGlobalsStruct(&current, 0, t.get());
    ASSERT_EQ(TC_OK, Query([&] { return tc_NOAACurrentDataLoad(&current, 6, 12, 0, 0, &size, &kind); }));
  }
  // The engine time (the station's clock since 2000) of the user's clock
  // time c: UTC is c less the user's offset, the station's clock UTC plus
  // its time base.
  U32 Engine(S64 c, S32 timeBase) const {
    // With offset 0 and time base 0 this is c - 946684800, i.e. library_time plus the time of day.
    // A user offset of 10 hours subtracts another 36000 s. The U32 cast wraps any negative result.
    return (U32)(c - t->HarmonicInfoTable.LocalTimeOffset + timeBase - 946684800);
  }
  // Exact inverse of Engine for the same time base, so Caller(Engine(c, b), b) == c whenever no
  // wrap occurred.
  S64 Caller(U32 e, S32 timeBase) const {
    return (S64)e + 946684800 + t->HarmonicInfoTable.LocalTimeOffset - timeBase;
  }
  // Secondary tide corrections: time differences in minutes, height
  // differences in millimetres, NaN for missing; the engine's record is
  // filled from them as the loader does.
  struct Corrections {
    double hwTime, hwRatio, hwHeight, lwTime, lwRatio, lwHeight;
  };
  void SetCorrections(const Corrections& c) {
    // NaN stands for a missing correction; the float field gets tc_MissingValue() rather than the
    // NaN itself.
    auto put = [](FLOAT* slot, double v) { *slot = std::isnan(v) ? tc_MissingValue() : v; };
    put(&tide.hwTimeDiff, c.hwTime);
    put(&tide.hwRatio, c.hwRatio);
    put(&tide.hwHeightDiff, c.hwHeight);
    put(&tide.lwTimeDiff, c.lwTime);
    put(&tide.lwRatio, c.lwRatio);
    put(&tide.lwHeightDiff, c.lwHeight);
    TC_SECONDARY_TIDE& s = tide.secondary;
    s.pReference = &tide.harmonic;
    // Minutes become seconds for the fixed-point record: a 30-minute difference gives 1800.
    s.hwTimeDiff = (S32)(c.hwTime * 60);
    s.hwRatio = tc_ToFixed(c.hwRatio);
    s.hwHeightDiff = (S16)c.hwHeight;
    s.lwTimeDiff = (S32)(c.lwTime * 60);
    s.lwRatio = tc_ToFixed(c.lwRatio);
    s.lwHeightDiff = (S16)c.lwHeight;
    // The secondary takes the reference's time base and zone difference, so its event times share
    // the reference's clock.
    s.timeBase = tide.stationTimeBase;
    s.timeZoneDiff = tide.harmonic.timeZoneDiff;
  }
};

// A user at UTC, at the station's own clock (UTC−8) and ten hours east of
// UTC (18 hours from the station: beyond 16 bits of seconds).
const S32 kOffsets[] = {0, -8 * kHour, 10 * kHour};

// Every date is checked under all three user offsets. 03:14:08 on 19 January 2038 sits at the
// signed 32-bit limit of seconds since 1970.
TEST_F(StationLevel, TideAtAMomentIsTheHarmonicSum) {
  const struct {
    Date date;
    UT_TIME time;
  } cases[] = {{{2003, 6, 15}, 123000}, {{2010, 1, 1}, 0},        {{2024, 2, 29}, 234500}, {{2037, 11, 30}, 61500},
               {{2038, 1, 19}, 31408},   {{2050, 12, 31}, 120000}};
  for (S32 lto : kOffsets) {
    LoadTide(lto);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "offset " << lto << " date " << c.date.Packed() << " time " << c.time);
      TIDE out{};
      ASSERT_EQ(TC_OK, tc_NOAATide(&tide, 1, c.date.Packed(), c.time, &out));
      const double want = Tide().height(Engine(Clock(c.date, c.time), tide.harmonic.timeBase));
      // Intensity is in metres and the sum in millimetres; 30 mm is the allowed fixed-point error.
      EXPECT_NEAR(want, out.Intensity * 1000, 30) << "millimetres";
      // Type 2 marks a height of zero or above and type 3 a negative one.
      EXPECT_EQ(out.Intensity >= 0 ? 2 : 3, out.Type);
      EXPECT_EQ((UT_TIMEOFS)c.time, out.Time);
    }
  }
}

// Steps are in 180-second units. 24 hours at step 5 is 86400 / 900 = 96 samples, at step 7 86400 /
// 1260 truncates to 68, 75 hours at step 5 gives 300, and 1 hour at step 1 gives 20.
TEST_F(StationLevel, TideTableCountsStepsAndChunks) {
  const struct {
    S32 hours;
    U16 step;
    U32 count;
  } cases[] = {{24, 5, 96}, {24, 7, 68}, {75, 5, 300}, {1, 1, 20}};
  LoadTide(10 * kHour);
  const Date day{2019, 7, 4};
  const UT_TIME start = 223000;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hours << " hours step " << c.step);
    // One extra slot with Type 99 detects any write beyond the expected count.
    std::vector<TIDE> out(c.count + 1, TIDE{99, -1, 0});
    ASSERT_EQ(TC_OK, tc_NOAATides(&tide, 1, day.Packed(), start, c.hours, c.step, out.data()));
    EXPECT_EQ(99, out[c.count].Type) << "written past the count";
    for (U32 k = 0; k < c.count; k++) {
      const S32 offset = (S32)(k * c.step * 180);
      // Starting at 22:30, the table runs past midnight, so the expected time is rebuilt from the
      // start's seconds plus the offset.
      EXPECT_EQ(ut_secstotimeofs(ut_timeofstosecs(start) + offset), out[k].Time) << k;
      const double want = Tide().height(Engine(Clock(day, start) + offset, tide.harmonic.timeBase));
      EXPECT_NEAR(want, out[k].Intensity * 1000, 30) << k;
      EXPECT_EQ(out[k].Intensity >= 0 ? 2 : 3, out[k].Type) << k;
    }
  }
}

// The sum's extremes from engine time t, each search 3 hours after the one
// before.
std::vector<std::pair<U32, U32>> SumExtremes(const tidetest::Station& s, U32 t, int n) {
  // Each search restarts 10800 s after the extreme just found, so the same extreme is never
  // returned twice.
  std::vector<std::pair<U32, U32>> out;
  for (int k = 0; k < n; k++) {
    U32 type, time;
    s.next_extreme(t, &type, &time);
    out.push_back({type, time});
    t = time + 10800;
  }
  return out;
}

TEST_F(StationLevel, DailyTidesAreTheSumsExtremesCorrected) {
  const double NaN = std::nan("");
  // hw and lw: time difference (minutes), ratio, height difference (mm).
  const struct {
    const char* name;
    S32 primary;
    StationLevel::Corrections c;
    bool lowsMissing;
  } cases[] = {
      {"primary", 1, {0, 1, 0, 0, 1, 0}, false},
      {"secondary, equal corrections", 0, {30, 1, 100, 30, 1, 100}, false},
      {"low-water ratio missing: high waters corrected one by one", 0, {30, 1.5, 100, 30, NaN, 100}, true},
  };
  // Past the board's 32-bit seconds too (19 January 2038).
  const Date days[] = {{2002, 3, 10}, {2016, 9, 21}, {2036, 12, 31}, {2038, 1, 19}, {2049, 7, 4}};
  for (S32 lto : kOffsets) {
    LoadTide(lto);
    for (const auto& c : cases) {
      SetCorrections(c.c);
      for (const Date& d : days) {
        SCOPED_TRACE(testing::Message() << c.name << ", offset " << lto << ", date " << d.Packed());
        DAILY_TIDES out{};
        ASSERT_EQ(TC_OK, tc_NOAADailyTides(&tide, c.primary, d.Packed(), &out));
        // Every secondary case has equal high- and low-water time differences, so one shift in
        // seconds moves all its events.
        const S32 shift = c.primary ? 0 : (S32)(c.c.hwTime * 60);
        const S64 midnight = Clock(d, 0);
        // The harmonic secondary path asks for secondary times after its
        // start; the simple path starts the reference there.
        const bool harmonic = !c.primary && !c.lowsMissing;
        // The reference search begins 15 minutes before the user's midnight moved back by the
        // shift. The harmonic secondary path asks for secondary times, so it is moved back once
        // more.
        const U32 from = Engine(midnight - 900 - shift, tide.harmonic.timeBase) - (harmonic ? shift : 0);
        const auto want = SumExtremes(Tide(), from, 5);
        for (int k = 0; k < 5; k++) {
          const auto [type, time] = want[(size_t)k];
          const S64 at = Caller(time + shift, tide.harmonic.timeBase);
          SCOPED_TRACE(k);
          // Events within 3 minutes of either midnight may land on either day and are not
          // compared.
          if (at < midnight + 180 || at > midnight + 86400 - 180) continue;  // either side of midnight
          // With the low-water ratio missing, low waters are expected in their slots as no event
          // while high waters are still checked.
          if (c.lowsMissing && type == TC_LOW_WATER) {
            EXPECT_EQ(TC_NO_TIDE_EVENT, out.Tide[k].Type);
            continue;
          }
          EXPECT_EQ(type, out.Tide[k].Type);
          EXPECT_NEAR((double)(at - midnight), ut_timeofstosecs(out.Tide[k].Time), 240) << "seconds";
          // Only the high-water ratio and difference are applied. The low-water values are equal
          // in the case where lows are compared, and absent where they are skipped.
          const double ratio = c.primary ? 1 : c.c.hwRatio, dh = c.primary ? 0 : c.c.hwHeight;
          EXPECT_NEAR(ratio * Tide().height(time) + dh, out.Tide[k].Intensity * 1000, 40) << "millimetres";
          // Times are whole minutes, so the seconds digits of the packed time are zero.
          EXPECT_EQ(0, out.Tide[k].Time % 100) << "whole minutes";
        }
        // Any of the five slots whose sum extreme falls well outside the day must read no event.
        for (int k = 0; k < 5; k++) {
          const S64 at = Caller(want[(size_t)k].second + shift, tide.harmonic.timeBase);
          if (at >= midnight + 86400 + 180 || at < midnight - 180) {
            EXPECT_EQ(TC_NO_TIDE_EVENT, out.Tide[k].Type) << k;
          }
        }
      }
    }
  }
}

TEST_F(StationLevel, CurrentAtAMomentTableAndDay) {
  LoadCurrent(10 * kHour);
  const Date day{2012, 5, 17};
  // One moment and a table of an hour every three minutes.
  std::vector<CURRENT> table(21, CURRENT{99, 0, 0, 0});
  // 100000 is 10:00:00, the same start as the 10 * kHour used for the single moments below.
  ASSERT_EQ(TC_OK, tc_NOAACurrents(&current, 0, 0, day.Packed(), 100000, 1, 1, table.data()));
  EXPECT_EQ(99, table[20].Type);
  for (U32 k = 0; k < 20; k++) {
    SCOPED_TRACE(k);
    CURRENT one{};
    const UT_TIME tod = (UT_TIME)ut_secstotimeofs(10 * kHour + (S32)k * 180);
    ASSERT_EQ(TC_OK, tc_NOAACurrent(&current, 1, day.Packed(), tod, &one));
    EXPECT_EQ((UT_TIMEOFS)tod, table[k].Time);
    const double want = Current().height(Engine(Clock(day, tod), current.a.harmonic.timeBase));
    for (const CURRENT* c : {&one, &table[k]}) {
      EXPECT_NEAR(want, c->Intensity * 1000, 20) << "thousandths of a knot";
      // Type 5 marks a negative (ebb) speed and type 4 any other.
      EXPECT_EQ(c->Intensity < 0 ? 5 : 4, c->Type);
      // Below 0.1 knot the direction is 0. Otherwise it is the ebb or flood direction by sign,
      // divided by 60.
      const double dir = std::fabs(c->Intensity) < 0.1 ? 0
                         : c->Intensity < 0            ? current.a.ebbDirection / 60.0
                                                       : current.a.floodDirection / 60.0;
      EXPECT_DOUBLE_EQ(dir, c->Direction);
    }
  }
  // The day's maxima and slacks.
  DAILY_CURRENTS daily{};
  ASSERT_EQ(TC_OK, tc_NOAADailyCurrents(&current, 0, 0, day.Packed(), &daily));
  const S64 midnight = Clock(day, 0);
  // Starting 15 minutes before midnight, each following search begins an hour after the last event
  // found.
  U32 from = Engine(midnight - 900, current.a.harmonic.timeBase);
  int found = 0;
  for (int k = 0; k < 11; k++) {
    U32 type, time;
    Current().next_current_event(from, &type, &time);
    from = time + 3600;
    const S64 at = Caller(time, current.a.harmonic.timeBase);
    SCOPED_TRACE(k);
    // Events within 5 minutes of either midnight are skipped, but at least six must still be
    // compared.
    if (at < midnight + 300 || at > midnight + 86400 - 300) continue;
    ++found;
    EXPECT_EQ(type, daily.Curr[k].Type);
    EXPECT_NEAR((double)(at - midnight), ut_timeofstosecs(daily.Curr[k].Time), 300) << "seconds";
    EXPECT_NEAR(Current().height(time), daily.Curr[k].Intensity * 1000, 30);
  }
  EXPECT_GE(found, 6);
}

TEST_F(StationLevel, Statuses) {
  LoadTide(0);
  LoadCurrent(0);
  const double NaN = std::nan("");
  // With one correction missing, each call with the primary flag 0 must fail with TC_ERR_NO_DATA.
  SetCorrections({30, 1, 100, 30, NaN, 100});  // one tide correction missing
  current.floodRatio = tc_MissingValue();       // one current correction missing
  // The packed dates are 15 June 2010, 30 February 2010 (no such day) and 31 December 99, taken as
  // before 2000.
  const UT_DATE good = 150610, bad = 300210, before2000 = 311299;
  TIDE tides[20];
  CURRENT currents[20];
  DAILY_TIDES dt;
  DAILY_CURRENTS dc;
  const struct {
    const char* name;
    std::function<ERRORCODE()> call;
    ERRORCODE want;
  } cases[] = {
      {"tide, secondary missing a correction", [&] { return tc_NOAATide(&tide, 0, good, 0, tides); }, TC_ERR_NO_DATA},
      {"tides, secondary missing a correction", [&] { return tc_NOAATides(&tide, 0, good, 0, 1, 1, tides); },
       TC_ERR_NO_DATA},
      {"current, secondary missing a correction", [&] { return tc_NOAACurrent(&current, 0, good, 0, currents); },
       TC_ERR_NO_DATA},
      {"currents, secondary missing a correction",
       [&] { return tc_NOAACurrents(&current, 7, 0, good, 0, 1, 1, currents); }, TC_ERR_NO_DATA},
      {"tide, 30 February", [&] { return tc_NOAATide(&tide, 1, bad, 0, tides); }, TC_ERR_DATE},
      {"tides, 30 February", [&] { return tc_NOAATides(&tide, 1, bad, 0, 1, 1, tides); }, TC_ERR_DATE},
      {"daily tides, 30 February", [&] { return tc_NOAADailyTides(&tide, 1, bad, &dt); }, TC_ERR_DATE},
      {"current, 30 February", [&] { return tc_NOAACurrent(&current, 1, bad, 0, currents); }, TC_ERR_DATE},
      {"currents, 30 February", [&] { return tc_NOAACurrents(&current, 0, 0, bad, 0, 1, 1, currents); },
       TC_ERR_DATE},
      {"daily currents, 30 February", [&] { return tc_NOAADailyCurrents(&current, 0, 0, bad, &dc); }, TC_ERR_DATE},
      {"tide before 2000", [&] { return tc_NOAATide(&tide, 1, before2000, 0, tides); }, TC_ERR_DATE},
      {"daily tides before 2000", [&] { return tc_NOAADailyTides(&tide, 1, before2000, &dt); }, TC_ERR_DATE},
      {"daily currents before 2000", [&] { return tc_NOAADailyCurrents(&current, 0, 0, before2000, &dc); },
       TC_ERR_DATE},
      {"tide after the tables' years", [&] { return tc_NOAATide(&tide, 1, 10152, 0, tides); }, TC_ERR_TIME_RANGE},
      {"daily tides after the tables' years", [&] { return tc_NOAADailyTides(&tide, 1, 10160, &dt); },
       TC_ERR_TIME_RANGE},
      {"tides, step 0", [&] { return tc_NOAATides(&tide, 1, good, 0, 1, 0, tides); }, TC_ERR_TIME_RANGE},
      {"currents, step 0", [&] { return tc_NOAACurrents(&current, 0, 0, good, 0, 1, 0, currents); },
       TC_ERR_TIME_RANGE},
      {"currents, kind 4 without 8", [&] { return tc_NOAACurrents(&current, 0, 4, good, 0, 1, 1, currents); },
       TC_ERR_UNSUPPORTED},
      {"tides, 0 hours", [&] { return tc_NOAATides(&tide, 1, good, 0, 0, 5, tides); }, TC_OK},
  };
  // All cases share the records loaded above; no case changes them, so the order of the cases does
  // not matter.
  for (const auto& c : cases) EXPECT_EQ(c.want, c.call()) << c.name;
}

// A secondary current station missing its flood corrections: the
// reference's maxima flood are dropped (type 8), the rest corrected.
TEST_F(StationLevel, DailyCurrentsCorrectedOneByOne) {
  LoadCurrent(0);
  DAILY_CURRENTS reference{}, corrected{};
  const Date day{2008, 8, 8};
  // The reference day is taken first, while the flood and ebb corrections are still as loaded.
  ASSERT_EQ(TC_OK, tc_NOAADailyCurrents(&current, 0, 0, day.Packed(), &reference));
  current.floodTimeDiff = tc_MissingValue();
  current.floodRatio = tc_MissingValue();
  current.ebbTimeDiff = 0;
  current.ebbRatio = 2;
  current.firstSlackTimeDiff = current.secondSlackTimeDiff = 0;
  current.secondaryEbbDirection = 123;
  ASSERT_EQ(TC_OK, tc_NOAADailyCurrents(&current, 9, 0, day.Packed(), &corrected));
  // Indexed by event type; the types counted here are the ones below TC_NO_CURRENT_EVENT.
  int seen[4] = {};
  for (int k = 0; k < 11; k++) {
    const CURRENT &r = reference.Curr[k], &c = corrected.Curr[k];
    SCOPED_TRACE(k);
    if (r.Type == TC_NO_CURRENT_EVENT) continue;
    ++seen[r.Type];
    switch (r.Type) {
      // With the flood time difference and ratio missing, every reference flood maximum comes out
      // as no event.
      case TC_MAX_FLOOD: EXPECT_EQ(TC_NO_CURRENT_EVENT, c.Type); break;
      case TC_MAX_EBB:
        EXPECT_EQ(r.Time, c.Time);
        // A zero time difference keeps each ebb's time, and ratio 2 doubles its speed. The
        // direction is the secondary ebb direction, 123.
        EXPECT_DOUBLE_EQ(2 * r.Intensity, c.Intensity);
        EXPECT_EQ(123.0, c.Direction);
        break;
      default:
        EXPECT_EQ(r.Time, c.Time);
        // Slacks keep their times and carry direction -1.
        EXPECT_EQ(-1.0, c.Direction);
    }
  }
  // Both maxima kinds must have occurred, or the flood and ebb checks above would never have run.
  EXPECT_GT(seen[TC_MAX_FLOOD], 0);
  EXPECT_GT(seen[TC_MAX_EBB], 0);
}

}  // namespace
