// Fuzzer of the tide and current engines: arbitrary station records (up to
// 24 constituents of the table, amplitudes, phases, mean levels, time
// bases, secondary corrections, directions) and one bounded engine call at
// an arbitrary time, or one station-level day of tides at an arbitrary
// date and user offset; an Admiralty port's arbitrary day parameters
// through its height, its next high or low water and the events about an
// arbitrary date and time; an Admiralty port's arbitrary constants,
// secondary differences and stream rows through the secondary-port and
// stream operations at an arbitrary date; and the tide and current
// queries on a generated card's stations (harmonic, Admiralty standard and
// secondary ports, an Admiralty stream) at arbitrary dates, times, hours,
// steps and user offsets. Every search ends and reads nothing outside its
// tables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "source/chartsvc/bp_table.h"
#include "source/tides/tc_ba_current.h"
#include "source/tides/tc_ba_tide.h"
#include "source/tides/tc_noaa_station.h"
#include "source/tides/tc_query.h"
#include "tests/fuzz/chart_card_fuzz.h"
#include "tools/chartcard/port_card.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  template <class T>
  T get() {
    T v{};
    size_t k = n < sizeof(T) ? n : sizeof(T);
    std::memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
  }
};

void station(Reader& r, tide_component* c, TC_CURRENT_STATION* s) {
  S32 count = r.get<U8>() % 25;
  for (S32 k = 0; k < count; ++k) {
    U16 index = r.get<U8>() % TC_CONSTITUENTS;
    if (constituent_table[index].P <= 1) index = 0;  // placeholders are refused when loaded
    c[k] = {r.get<S32>(), r.get<U16>(), index};
  }
  // Meridians within a day either way.
  S32 timeBase = r.get<S16>() * 4;
  *s = {{r.get<S16>(), count, c, timeBase, 0}, (U16)(r.get<U16>() % 21600), (U16)(r.get<U16>() % 21600),
        (U32)(r.get<U8>() & 1)};
}

// A loaded Admiralty port of single constants (levels within ±32 m) and a
// secondary port's differences, each possibly missing.
void admiralty(Reader& r, TC_BA_TIDE_RECORD* p, BPTABLE* table) {
  *p = {};
  p->pTable = table;
  auto value = [&](double scale) {
    const S16 v = r.get<S16>();
    return v == -32768 ? tc_MissingValue() : v / scale;
  };
  p->meanLevel[0] = r.get<S16>() / 1000.0;
  for (int k = 0; k < 4; k++) {
    p->amplitude[0][k] = r.get<U16>() % 10000 / 1000.0;
    p->phase[0][k] = r.get<U16>() % 360;
  }
  p->amplitude5[0] = r.get<U8>() / 100.0;
  p->phase5[0] = r.get<U16>() % 360;
  p->amplitude6[0] = r.get<U8>() / 100.0;
  p->phase6[0] = r.get<U16>() % 360;
  p->seasonal[0] = r.get<S8>() / 100.0;
  p->timeBase = r.get<S16>() % 1440 * 60;
  table->HarmonicInfoTable.LocalTimeOffset = r.get<S16>() % 1440 * 60;
  p->stationKind = r.get<U8>();
  for (int k = 0; k < 4; k++) {
    p->levels[k] = value(1000.0);
    p->times[k] = value(1.0);
    p->timeDiffs[k] = value(1.0);
    p->heightDiffs[k] = value(1000.0);
  }
  for (FLOAT& v : p->secondarySeasonal) v = value(1000.0);
}

void stream(Reader& r, TC_BA_CURRENT_RECORD* c) {
  c->timeOffset = r.get<S16>() % 1440;
  for (auto& row : c->rows)
    row = {0, (double)(r.get<S16>() % 720), r.get<U16>() / 1000.0, 0, r.get<U16>() / 1000.0};
}

// A date of 2000 to 2050 and a time of day.
U32 date(Reader& r) { return (r.get<U8>() % 28 + 1) * 10000 + (r.get<U8>() % 12 + 1) * 100 + r.get<U8>() % 51; }
U32 timeOfDay(Reader& r) { return r.get<U8>() % 24 * 10000 + r.get<U8>() % 60 * 100 + r.get<U8>() % 60; }

// The generated card's tide and current stations, one site each (port
// codes 2 on; 1 is a site without services), read once into a table.
constexpr uint32_t kCardBase = 64;
constexpr S32 kCardSites = 1 + 7 + 6;

BPTABLE* CardTable() {
  static std::unique_ptr<BPTABLE> table;
  if (table) return table.get();
  using chartcard::PortCard;
  using chartcard::TideStations;
  chartcard::PortDb db = TideStations::Db(PortCard::TideTable(), PortCard::CurrentTable());
  for (int i = 0; i < 7; i++) {
    chartcard::PortDb::Site site;
    site.name = "Tide " + std::to_string(i);
    site.kind = 17;
    site.services = {{5, TideStations::Reference(i)}};
    db.sites.push_back(site);
  }
  for (int i = 0; i < 6; i++) {
    chartcard::PortDb::Site site;
    site.name = "Current " + std::to_string(i);
    site.kind = 25;
    site.services = {{6, TideStations::Reference(i)}};
    db.sites.push_back(site);
  }
  const SINT id = chart_fuzz::Open(db.InChart(kCardBase).data(), nullptr, 0, "TIDES.ZV2", CHART_FILETYPE_ZV2);
  table = std::make_unique<BPTABLE>();
  bp_ResetBPTable(table.get());
  bp_SetPortPagesStatus(table.get(), 2, kCardBase);
  if (bp_ReadBPTableAddr(table.get(), id) != BP_SUCCESS) abort();
  return table.get();
}

// The queries on one of the card's sites: dates anywhere (also none and
// before the tables), hours and steps of either sign and size.
void Queries(Reader& r) {
  BPTABLE* t = CardTable();
  const S32 code = r.get<U8>() % (kCardSites + 2);
  t->HarmonicInfoTable.LocalTimeOffset = (S32)(r.get<U32>() % 172801) - 86400;
  t->HarmonicInfoTable.MagneticVariation = r.get<S16>() / 100.0;
  const U8 pick = r.get<U8>();
  const UT_DATE d = pick & 0x80 ? r.get<U32>() % 320000 : date(r);
  const UT_DATETIME at{d, pick & 0x40 ? r.get<U32>() % 250000 : timeOfDay(r)};
  const S32 hours = (S32)(r.get<U8>() % 40) - 5;
  const U32 step = pick & 0x20 ? r.get<U32>() : r.get<U8>() % 30;
  // At most 35 hours × 20 samples.
  static TIDE tides[700];
  static CURRENT currents[700];
  switch (pick % 6) {
    case 0: tc_GetTidesByPortCode(t, code, at, hours, step, tides); break;
    case 1: tc_GetTideByPortCode(t, code, at, tides); break;
    case 2: {
      DAILY_TIDES day;
      tc_DailyTidesByPortCode(t, code, d, &day);
      break;
    }
    case 3: tc_GetCurrentsByPortCode(t, code, at, hours, step, currents); break;
    case 4: tc_GetCurrentByPortCode(t, code, at, currents); break;
    default: {
      DAILY_CURRENTS day;
      tc_DailyCurrentsByPortCode(t, code, d, &day);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  chart_fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r{data, size};
  U8 op = r.get<U8>();
  U32 t = r.get<U32>();
  tide_component ca[24], cb[24];
  TC_CURRENT_STATION a, b;
  station(r, ca, &a);
  station(r, cb, &b);
  TC_ROTARY_STATION rotary{&a, &b, (U16)(r.get<U16>() % 21600), a.floodDirection, a.ebbDirection};
  TC_SECONDARY_TIDE tide{&a.harmonic, r.get<S16>(), r.get<S16>(), r.get<S32>(), r.get<S16>(), r.get<S16>(),
                         r.get<S32>(), 0, 0};
  TC_SECONDARY_CURRENT current{{&a}, r.get<S16>(), r.get<S16>(), r.get<S32>(), r.get<S16>(), r.get<S16>(),
                               r.get<S16>(), r.get<S32>(), r.get<S16>(), a.floodDirection, a.ebbDirection, 0, 0};
  fixed ratios[2 * TC_MAX_CONSTITUENTS];
  S32 values[16];
    TC_BA_DAY_PARAMS day{};
  day.meanLevel = r.get<S16>();
  day.seasonal = r.get<S16>();
  for (auto& c : day.constituents) c = {r.get<U32>(), r.get<S16>()};
  day.timeBase = r.get<S16>() * 4;
  day.timeZoneDiff = r.get<S16>() * 4;
  switch (op % 21) {
    case 0: next_primary_tide(&a.harmonic, t, ratios); break;
    case 1: previous_primary_tide(&a.harmonic, t, ratios); break;
    case 2: compute_primary_tide_array(&a.harmonic, t, r.get<U16>(), 16, values); break;
    case 3: {
      TC_TIDE_EVENT e[3];
      next_secondary_tides(&tide, t, e, 3, ratios);
      break;
    }
    case 4: compute_secondary_tide_array(&tide, t, r.get<U16>(), 16, values, ratios); break;
    case 5: next_primary_current(&a, t, ratios); break;
    case 6: {
      TC_CURRENT_EVENT e[4];
      next_secondary_currents(&current, t, e, 4, ratios);
      break;
    }
    case 7: compute_secondary_current_array(&current, t, r.get<U16>(), 16, values, ratios); break;
    case 8: next_primary_rotary(&rotary, t, ratios); break;
    case 9: {
      TC_DIRECTION_SPEED v[16];
      compute_primary_rotary_array(&rotary, t, r.get<U16>(), 16, v);
      break;
    }
    case 10: {
      current.pRotaryReference = &rotary;
      TC_ROTARY_EVENT e[2];
      next_secondary_rotaries(&current, t, e, 2, ratios);
      break;
    }
    case 11: search_previous_rotary_extreme(&rotary, t, ratios); break;
    case 13: ba_next_primary_tide(&day, t); break;
    case 14: ba_compute_primary_tide_array(&day, t, r.get<U16>(), 16, values); break;
    case 15: {
      static const std::unique_ptr<BPTABLE> table = std::make_unique<BPTABLE>();
      TC_BA_TIDE_RECORD port{};
      port.pTable = table.get();
      port.pDayParams = &day;
      port.timeBase = day.timeBase;
      TIDE previous, next;
      tc_GetBABigEvents(&port, t % 320000, r.get<U32>() % 240000, &previous, &next);
      tc_BATide(&port, 1, t % 320000, r.get<U32>() % 240000, &previous);
      break;
    }
    case 16:
    case 17: {
      // A secondary port's day, its height and its table of heights.
      static const std::unique_ptr<BPTABLE> table = std::make_unique<BPTABLE>();
      TC_BA_TIDE_RECORD port;
      admiralty(r, &port, table.get());
      const U32 d = date(r), time = timeOfDay(r);
      TC_BA_DAY_PARAMS params{};
      if (tc_GetTideParamByDate(&port, d, 0, &params) != TC_OK) break;
      DAILY_TIDES daily;
      tc_BADailyTides(&port, op % 21 == 16, d, &daily);
      TIDE tides[500];
      if (op % 21 == 17) {
        tc_BASecondaryTide(&port, d, time, tides);
        tc_BASecondaryTides(&port, d, time, r.get<U8>() % 26, (U16)(r.get<U8>() % 20 + 1), tides);
      }
      S32 n = 0;
      S64 hw[3];
      tc_GetHWTides(&port, d, &n, &hw[0], &hw[1], &hw[2]);
      break;
    }
    case 18: {
      // Conversions of arbitrary events.
      static const std::unique_ptr<BPTABLE> table = std::make_unique<BPTABLE>();
      TC_BA_TIDE_RECORD port;
      admiralty(r, &port, table.get());
      TIDE e{(U8)(r.get<U8>() % 8), r.get<S32>() % 100000000, r.get<S16>() / 1000.0};
      tc_SetBASecHeight(&port, &e);
      TIDE copy = e;
      tc_GetBASecWaterTime(&port, &copy, r.get<U8>() & 1);
      tc_GetBABigSec(&port, date(r), &e);
      // A stream's event hours and the classification of its hours.
      TC_BA_CURRENT_RECORD c;
      stream(r, &c);
      S32 P, Q, S, T;
      tc_CheckBACurrent(&c);
      tc_FindBACurrentOffsets(&c, r.get<U8>() % 4, r.get<U8>() / 255.0, &P, &Q, &S, &T);
      CURRENT v{(U8)(S8)(r.get<U8>() % 13 - 6), 0, 0, r.get<U16>() / 1000.0}, previous = v;
      tc_BACurrentType(&previous, nullptr, P, Q, S, T);
      tc_BACurrentType(&v, &previous, P, Q, S, T);
      break;
    }
    case 20:
      U_CHART_CACHE_bRecoveryPoint([&] { Queries(r); });
      break;
    case 19: {
      // A stream at an instant, over a day and in a table.
      static const std::unique_ptr<BPTABLE> table = std::make_unique<BPTABLE>();
      TC_BA_TIDE_RECORD port;
      admiralty(r, &port, table.get());
      TC_BA_CURRENT_RECORD c;
      stream(r, &c);
      const U32 d = date(r), time = timeOfDay(r);
      CURRENT one;
      tc_BACurrent(&port, &c, d, time, &one);
      DAILY_CURRENTS daily;
      tc_BADailyCurrents(&port, &c, d, &daily);
      CURRENT entries[500];
      tc_BACurrents(&port, &c, d, time, r.get<U8>() % 26, (U16)(r.get<U8>() % 20 + 1), entries);
      break;
    }
    default: {
      static const std::unique_ptr<BPTABLE> table = std::make_unique<BPTABLE>();
      TC_NOAA_TIDE_RECORD record;
      tc_InitGlobalsStruct(&record, 0, table.get());
      record.harmonic = a.harmonic;
      record.harmonic.timeZoneDiff = r.get<S16>() * 4 - a.harmonic.timeBase;
      record.referenceTimeBase = record.stationTimeBase = a.harmonic.timeBase;
      record.secondary = tide;
      DAILY_TIDES daily;
      tc_NOAADailyTides(&record, 1, t % 320000, &daily);
      break;
    }
  }
  return 0;
}
