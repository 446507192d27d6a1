// The tide engines on a real station of Debian's xtide-data: a 100-point
// tide curve and one day of high and low waters in the library's fixed
// point, beside the same work done by a plain double-precision harmonic sum
// of the same constituents (libtcd's yearly constants) as the baseline.
// An Admiralty standard port's curve and day of high and low waters (a
// search on the height itself) beside the harmonic station's as baseline;
// beside that standard port's day (the station-level daily tides, the
// baseline), a secondary port's day (the same search and the conversion of
// each event) and a tidal stream's day (three days of the standard port's
// high waters, the moon phases and the hourly rows).
// The window's two queries on the same station written on a generated card,
// the station read from the card through the block cache on every call as
// the queries do: the day's high and low waters and the 25-hour curve every
// 15 minutes, beside the double-precision sum's curve and day of turns.
// The day's sunrise and sunset and moonrise and moonset beside libnova's
// rising, transit and setting of the sun and the moon (its full theories)
// as their baseline.
#include <benchmark/benchmark.h>
#include <libnova/lunar.h>
#include <libnova/solar.h>

#include "source/tides/tc_ba_current.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/tides/tc_ba_tide.h"
#include "source/tides/tc_query.h"
#include "source/tides/tc_noaa_tide.h"
#include "source/tides/tc_sun_moon.h"
#include "tests/tides/ba_port.h"
#include "tests/chartsvc/port_table_env.h"
#include "tests/support/temp_root.h"
#include "tests/tides/tide_station.h"
#include "tools/tidegen/tcd_station.h"

namespace {

const tidetest::Station& TheStation() {
  static tidetest::Station s;
  static const bool loaded = s.load("San Francisco, San Francisco Bay, California");
  if (!loaded) std::abort();
  return s;
}

const U32 kDay = tidetest::library_time(2026, 12, 13);

void BM_TideCurve100Points(benchmark::State& state) {
  const tidetest::Station& s = TheStation();
  S32 heights[100];
  for (auto _ : state) {
    compute_primary_tide_array(&s.harmonic, kDay, 864, 100, heights);
    benchmark::DoNotOptimize(heights);
  }
}
BENCHMARK(BM_TideCurve100Points);

void BM_TideCurve100PointsDoubleBaseline(benchmark::State& state) {
  const tidetest::Station& s = TheStation();
  double heights[100];
  for (auto _ : state) {
    for (int k = 0; k < 100; ++k) heights[k] = s.height(kDay + 864 * k);
    benchmark::DoNotOptimize(heights);
  }
}
BENCHMARK(BM_TideCurve100PointsDoubleBaseline);

void BM_TideDayOfExtremes(benchmark::State& state) {
  const tidetest::Station& s = TheStation();
  fixed ratios[TC_MAX_CONSTITUENTS];
  for (auto _ : state) {
    U32 t = kDay - 900;
    for (int k = 0; k < 5; ++k) {
      EXTREME_RECORD r = search_next_tide_extreme(&s.harmonic, t, ratios);
      benchmark::DoNotOptimize(r);
      t = r.primaryTime + TC_TIDE_BRACKET;
    }
  }
}
BENCHMARK(BM_TideDayOfExtremes);

// The baseline finds the same five events by minute steps and bisection on
// the sum's rate.
void BM_TideDayOfExtremesDoubleBaseline(benchmark::State& state) {
  const tidetest::Station& s = TheStation();
  for (auto _ : state) {
    U32 t = kDay - 900;
    for (int k = 0; k < 5; ++k) {
      U32 type, time;
      s.next_extreme(t, &type, &time);
      double h = s.height(time);
      benchmark::DoNotOptimize(h);
      t = time + TC_TIDE_BRACKET;
    }
  }
}
BENCHMARK(BM_TideDayOfExtremesDoubleBaseline);

// A port of real shape: M2 2.2 m, S2 0.71 m, K1 and O1 under 0.1 m, the
// shallow-water terms of a distorted tide.
TC_BA_DAY_PARAMS AdmiraltyPort() {
  TC_BA_DAY_PARAMS d{};
  d.meanLevel = 3700;
  d.seasonal = 20;
  const double phase[6] = {305, 350, 15, 190, 80, 210};
  const S16 amplitude[6] = {2200, 710, 80, 60, 20, 4};
  for (int c = 0; c < 6; c++) d.constituents[c] = {(U32)tc_ToFixed(phase[c] / 360.0), amplitude[c]};
  return d;
}

void BM_BaTideCurve100Points(benchmark::State& state) {
  const TC_BA_DAY_PARAMS d = AdmiraltyPort();
  S32 heights[100];
  for (auto _ : state) {
    ba_compute_primary_tide_array(&d, kDay, 864, 100, heights);
    benchmark::DoNotOptimize(heights);
  }
}
BENCHMARK(BM_BaTideCurve100Points);

void BM_BaTideDayOfExtremes(benchmark::State& state) {
  const TC_BA_DAY_PARAMS d = AdmiraltyPort();
  for (auto _ : state) {
    U32 t = kDay - 7200;
    for (int k = 0; k < 5; ++k) {
      const TC_EVENT e = ba_next_primary_tide(&d, t);
      S32 h = 0;
      ba_compute_primary_tide(&d, e.time, &h);
      benchmark::DoNotOptimize(h);
      t = e.time + TC_TIDE_BRACKET;
    }
  }
}
BENCHMARK(BM_BaTideDayOfExtremes);

// 13 December 2026 at the port of the tests (single constants).
void BM_BaDailyTides(benchmark::State& state, bool standard) {
  tidetest::BaPort port;
  if (!standard) port.Secondary(1200, -600, {0.3, 0.2, 0.1, 0.0});
  for (auto _ : state) {
    if (port.Load(131226) != TC_OK) std::abort();
    DAILY_TIDES daily;
    benchmark::DoNotOptimize(tc_BADailyTides(&port.record, standard, 131226, &daily));
    benchmark::DoNotOptimize(daily);
  }
}
BENCHMARK_CAPTURE(BM_BaDailyTides, StandardPort, true);
BENCHMARK_CAPTURE(BM_BaDailyTides, SecondaryPort, false);

void BM_BaDailyCurrents(benchmark::State& state) {
  tidetest::BaPort port;
  TC_BA_CURRENT_RECORD stream{};
  const double rates[13] = {0.1, 0.8, 1.5, 1.8, 1.5, 0.8, 0.1, 0.9, 1.6, 2.0, 1.6, 0.9, 0.2};
  for (int k = 0; k < 13; k++) stream.rows[k] = {(double)(k - 6), k < 6 ? 45.0 : 225.0, rates[k], 0.0, rates[k] / 2};
  for (auto _ : state) {
    DAILY_CURRENTS daily;
    benchmark::DoNotOptimize(tc_BADailyCurrents(&port.record, &stream, 131226, &daily));
    benchmark::DoNotOptimize(daily);
  }
}
BENCHMARK(BM_BaDailyCurrents);
// The station on a card: port code 2, at the station's own clock.
BPTABLE* TheCardTable() {
  static const std::unique_ptr<BPTABLE> table = [] {
    temp_root::MakeHostRoot("tides_bench");
    chartcard::PortDb db = chartcard::TideStations::Db({tidegen::CardStation(TheStation().record)}, {});
    chartcard::PortDb::Site site;
    site.name = "San Francisco";
    site.kind = porttable::kTide;
    site.services = {{5, chartcard::TideStations::Reference(0)}};
    db.sites.push_back(site);
    auto t = porttable::Table(porttable::OpenFile(db, "tides_bench.zv2"));
    if (t != nullptr) t->HarmonicInfoTable.LocalTimeOffset = TheStation().harmonic.timeBase;
    return t;
  }();
  return table.get();
}

constexpr UT_DATE kQueryDate = 131226;  // 13 December 2026

void BM_QueryDailyTidesWithCardReads(benchmark::State& state) {
  BPTABLE* t = TheCardTable();
  DAILY_TIDES day{};
  ERRORCODE s = 0;
  for (auto _ : state) {
    (void)U_CHART_CACHE_bRecoveryPoint([&] { s = tc_DailyTidesByPortCode(t, 2, kQueryDate, &day); });
    benchmark::DoNotOptimize(day);
  }
  if (s != TC_OK) state.SkipWithError("the day's tides failed");
}
BENCHMARK(BM_QueryDailyTidesWithCardReads);

void BM_Query25HourCurveWithCardReads(benchmark::State& state) {
  BPTABLE* t = TheCardTable();
  TIDE curve[100];
  ERRORCODE s = 0;
  for (auto _ : state) {
    (void)U_CHART_CACHE_bRecoveryPoint(
        [&] { s = tc_GetTidesByPortCode(t, 2, UT_DATETIME{kQueryDate, 0}, 25, 5, curve); });
    benchmark::DoNotOptimize(curve);
  }
  if (s != TC_OK) state.SkipWithError("the curve failed");
}
BENCHMARK(BM_Query25HourCurveWithCardReads);

// The same day and curve from the double-precision sum: 100 heights and
// the day's turns searched to the second.
void BM_QueryDayAndCurveDoubleSumBaseline(benchmark::State& state) {
  const tidetest::Station& st = TheStation();
  double heights[100];
  for (auto _ : state) {
    for (int k = 0; k < 100; ++k) heights[k] = st.height(kDay + 900 * k);
    U32 type = 0, at = kDay - 900;
    for (int k = 0; k < 5 && at < kDay + 86400; ++k) {
      st.next_extreme(at, &type, &at);
      at += 600;
    }
    benchmark::DoNotOptimize(heights);
    benchmark::DoNotOptimize(at);
  }
}
BENCHMARK(BM_QueryDayAndCurveDoubleSumBaseline);

}  // namespace

// 45 north 5 east, 13 December 2026 at UTC+1: the day's two events of the
// sun or the moon, and libnova's rising, transit and setting of the same.
using DayEvents = ERRORCODE (*)(S32, UT_DATE, double, double, UT_TIMEOFS*, UT_TIMEOFS*);
void BM_RiseAndSet(benchmark::State& state, DayEvents events) {
  for (auto _ : state) {
    UT_TIMEOFS rise = 0, set = 0;
    benchmark::DoNotOptimize(events(3600, 131226, 45.0, 5.0, &rise, &set));
    benchmark::DoNotOptimize(rise + set);
  }
}
BENCHMARK_CAPTURE(BM_RiseAndSet, Sun, tc_GetSunriseSunset);
BENCHMARK_CAPTURE(BM_RiseAndSet, Moon, tc_GetMoonriseMoonset);

int SolarRst(double jd, ln_lnlat_posn* observer, ln_rst_time* rst) {
  return ln_get_solar_rst_horizon(jd, observer, -0.83, rst);
}
void BM_RiseAndSetLibnovaBaseline(benchmark::State& state, int (*rst)(double, ln_lnlat_posn*, ln_rst_time*)) {
  ln_lnlat_posn observer{5.0, 45.0};
  for (auto _ : state) {
    ln_rst_time out{};
    benchmark::DoNotOptimize(rst(2461387.5 - 1.0 / 24, &observer, &out));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK_CAPTURE(BM_RiseAndSetLibnovaBaseline, Sun, SolarRst);
BENCHMARK_CAPTURE(BM_RiseAndSetLibnovaBaseline, Moon, ln_get_lunar_rst);

BENCHMARK_MAIN();
