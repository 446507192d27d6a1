// The tide and current queries: the station's data found through the port
// services, its kind choosing the harmonic or the Admiralty method, and the
// current directions corrected for magnetic variation.
#include "source/tides/tc_query.h"

#include <math.h>
#include <string.h>

#include <memory>
#include <mutex>

#include "source/chartsvc/bp_query.h"
#include "source/chartsvc/bp_service.h"
#include "source/chartsvc/bp_site.h"
#include "source/lsvc/lsvc.h"
#include "source/tides/tc_ba_current.h"
#include "source/tides/tc_ba_tide.h"
#include "source/tides/tc_noaa_station.h"
#include "source/tides/tc_sun_moon.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

bool Failed(U32 s) { return (s >> 28) != 8; }

// Port-services item tables of tide and current data.
constexpr U32 TIDE_TABLE = 13, CURRENT_TABLE = 14;

enum class Method { Harmonic, Admiralty };

// The station of a port: its item, data reference, kind and size, and its
// reference station's item code and data reference (0: its own primary).
struct STATION {
  S32 item = 0;
  U32 reference = 0, kind = 0, size = 0, refItemCode = 0, refReference = 0;
  Method method = Method::Harmonic;
};

// The common road up to the method: the date checked, the item and the
// port's data reference found, the station's header read and the method
// chosen from its kind.
ERRORCODE FindStation(BPTABLE* t, S32 code, bool current, U32 noData, STATION* st) {
  S32 item = 0;
  U32 s = bp_GetItemId(t, current ? CURRENT_TABLE : TIDE_TABLE, &item);
  if (Failed(s)) return s;
  s = bp_SetFilterQualifier(t, current ? CURRENT_STATION : TIDE_STATION);
  if (Failed(s)) return s;
  U32 reference = 0;
  s = bp_CheckPortDataService(t, code, item, &reference);
  if (Failed(s)) return s;
  if (reference == 0) return noData;
  U32 kind = 0, size = 0, word = 0, value = 0;
  s = bp_GetPortServiceDataInfo(t, item, reference, &kind, &size, &word, &value);
  if (Failed(s)) return s;
  st->item = item;
  st->reference = reference;
  st->kind = kind & 0xFFFF;
  st->size = size;
  st->refItemCode = word;
  st->refReference = value;
  const U32 m = st->kind & TC_KIND_METHOD;
  if (m == TC_METHOD_HARMONIC || m == TC_METHOD_HARMONIC2) {
    st->method = Method::Harmonic;
  } else if (m == TC_METHOD_BA_CURRENT || (!current && (m == TC_METHOD_BA_FIXED || m == TC_METHOD_BA_SEASONAL))) {
    st->method = Method::Admiralty;
  } else {
    log_me("tides: port %d: %s data of kind 0x%02x not handled", code, current ? "current" : "tide", st->kind);
    return TC_ERR_KIND;
  }
  return TC_OK;
}

// The date (and time) of a query: 0x00010021 when it does not convert,
// 0x1001001E before 1 February 2000.
ERRORCODE SplitDate(UT_DATETIME pair, UT_DATE* pDate, UT_TIME* pTime) {
  return tc_SplitDateTime(&pair, pDate, pTime, nullptr, nullptr);
}

HARMONICINFOTABLE* Work(BPTABLE* t) { return &t->HarmonicInfoTable; }

void CorrectCurrent(BPTABLE* t, CURRENT* c, bool absolute) {
  if (c->Type == TC_NO_CURRENT_EVENT) return;
  c->Direction = tc_MagneticVariation(t, c->Direction);
  if (absolute) c->Intensity = fabs(c->Intensity);
}

// ---------------------------------------------------------------- Admiralty method
// Each query's Admiralty evaluation goes through the engine's station-level
// functions with the port's standard flag: a secondary port's table and
// day are the standard port's, searched about the secondary day and
// converted by the engine, never the secondary conversion alone.
struct BA_TIDE {
  TC_BA_TIDE_RECORD record{};
  TC_BA_DAY_PARAMS day{};
  S32 standard = 1;
};

ERRORCODE LoadAdmiraltyTide(BPTABLE* t, STATION& st, BA_TIDE* ba) {
  ba->record.pTable = t;
  ba->standard = st.refReference == 0 ? 1 : 0;
  return tc_BATideDataLoad(&ba->record, st.item, st.reference, st.refReference, &st.size, &st.kind);
}

// The height at a moment (tc_BATide, the day's parameters loaded by the
// caller).
ERRORCODE BaTide(BA_TIDE* ba, UT_DATE date, UT_TIME time, TIDE* out) {
  return tc_BATide(&ba->record, ba->standard, date, time, out);
}

// A table of heights from the start (tc_BATides loads the day's
// parameters itself).
ERRORCODE BaTides(BA_TIDE* ba, UT_DATE date, UT_TIME time, S32 hours, U16 step, TIDE* out) {
  const U32 h = hours > 0 ? (U32)hours : 0u;
  return tc_BATides(&ba->record, ba->standard, date, time, h, step, out);
}

// The day's high and low waters (tc_BADailyTides, the day's parameters
// loaded by the caller).
ERRORCODE BaDailyTides(BA_TIDE* ba, UT_DATE date, DAILY_TIDES* daily) {
  return tc_BADailyTides(&ba->record, ba->standard, date, daily);
}

// Tidal streams: the stream and its standard port loaded
// (tc_BACurrentDataLoad), then tc_BACurrent, tc_BACurrents,
// tc_BADailyCurrents.
struct BA_STREAM {
  TC_BA_TIDE_RECORD tide{};
  TC_BA_CURRENT_RECORD current{};
};

ERRORCODE LoadStream(BPTABLE* t, STATION& st, BA_STREAM* ba) {
  ba->tide.pTable = t;
  ba->current.pTable = t;
  return tc_BACurrentDataLoad(&ba->tide, &ba->current, st.item, st.reference, st.refItemCode, st.refReference,
                              &st.size, &st.kind);
}

template <class F>
ERRORCODE WithStream(BPTABLE* t, STATION& st, F&& f) {
  std::unique_ptr<BA_STREAM> ba = std::make_unique<BA_STREAM>();
  const ERRORCODE s = LoadStream(t, st, ba.get());
  if (s != TC_OK) return s;
  return f(ba.get());
}

ERRORCODE BaCurrent(BPTABLE* t, STATION& st, UT_DATE date, UT_TIME time, CURRENT* out) {
  return WithStream(t, st, [&](BA_STREAM* ba) { return tc_BACurrent(&ba->tide, &ba->current, date, time, out); });
}
ERRORCODE BaCurrents(BPTABLE* t, STATION& st, UT_DATE date, UT_TIME time, S32 hours, U16 step, CURRENT* out) {
  const U32 h = hours > 0 ? (U32)hours : 0u;
  return WithStream(t, st,
                    [&](BA_STREAM* ba) { return tc_BACurrents(&ba->tide, &ba->current, date, time, h, step, out); });
}
ERRORCODE BaDailyCurrents(BPTABLE* t, STATION& st, UT_DATE date, DAILY_CURRENTS* daily) {
  return WithStream(t, st,
                    [&](BA_STREAM* ba) { return tc_BADailyCurrents(&ba->tide, &ba->current, date, daily); });
}

// ---------------------------------------------------------------- harmonic method
ERRORCODE LoadHarmonicTide(BPTABLE* t, STATION& st, TC_NOAA_TIDE_RECORD* r) {
  tc_InitGlobalsStruct(r, 0, t);
  return tc_NOAATideDataLoad(r, st.item, st.reference, st.refReference, &st.size, &st.kind);
}
ERRORCODE LoadHarmonicCurrent(BPTABLE* t, STATION& st, TC_NOAA_CURRENT_RECORD* r) {
  tc_InitGlobalsStruct(r, 1, t);
  return tc_NOAACurrentDataLoad(r, st.item, st.reference, st.refItemCode, st.refReference, &st.size, &st.kind);
}

// Samples per table: hours × 20 / step in integers.
U32 SampleCount(S32 hours, U32 step) { return hours > 0 ? (U32)hours * 20u / (step & 0xFFFF) : 0u; }

// The station records are large: built on the heap rather than the
// caller's stack (the window's task has a small one).
template <class R>
struct Record {
  std::unique_ptr<R> p = std::make_unique<R>();
  R* operator->() { return p.get(); }
  R* get() { return p.get(); }
};

ERRORCODE ByName(BPTABLE* t, const char* name, bool current, S32* pCode) {
  U32 s = bp_SetFilterQualifier(t, current ? CURRENT_STATION : TIDE_STATION);
  if (Failed(s)) return s;
  BP_RANGE range{};
  BUFFER found{};
  s = bp_GetPortCodesByName(t, name, 0, &range, 1, &found, 1);
  // A full buffer (one code found, more may follow) is a warning.
  if ((s >> 28) == 0) return s;
  if (found.Count <= 0) return Failed(s) ? s : TC_ERR_NO_DATA;
  *pCode = found.Buff[0];
  memcpy(t->HarmonicInfoTable.UC_Buffer.Buff, pCode, sizeof *pCode);
  return TC_OK;
}

// A table's step of 0 fails before anything else.
bool StepIsZero(U32 step) {
  if ((U16)step != 0) return false;
  log_me("tides: a table with a step of 0");
  return true;
}

// A table's start: its date and time split and checked, its station found
// (under the table's lock, which the caller holds).
ERRORCODE StartTable(BPTABLE* t, S32 code, UT_DATETIME start, bool current, UT_DATE* pDate, UT_TIME* pTime,
                     STATION* st) {
  const ERRORCODE s = SplitDate(start, pDate, pTime);
  if (s != TC_OK) return s;
  return FindStation(t, code, current, TC_ERR_NO_DATA, st);
}

}  // namespace

// ---------------------------------------------------------------- tides

ERRORCODE tc_GetTidesByPortCode(BPTABLE* t, S32 code, UT_DATETIME start, S32 hours, U32 step, TIDE* out) {
  if (StepIsZero(step)) return TC_ERR_TIME_RANGE;
  Lock lock(t->Lock);
  UT_DATE date = 0;
  UT_TIME time = 0;
  STATION st;
  ERRORCODE s = StartTable(t, code, start, false, &date, &time, &st);
  if (s != TC_OK) return s;
  if (st.method == Method::Admiralty) {
    Record<BA_TIDE> ba;
    s = LoadAdmiraltyTide(t, st, ba.get());
    if (s != TC_OK) return s;
    return BaTides(ba.get(), date, time, hours, (U16)step, out);
  }
  Record<TC_NOAA_TIDE_RECORD> r;
  s = LoadHarmonicTide(t, st, r.get());
  if (s != TC_OK) return s;
  return tc_NOAATides(r.get(), st.refReference == 0 ? 1 : 0, date, time, hours, (U16)step, out);
}

ERRORCODE tc_GetTideByPortCode(BPTABLE* t, S32 code, UT_DATETIME at, TIDE* out) {
  Lock lock(t->Lock);
  UT_DATE date = 0;
  UT_TIME time = 0;
  ERRORCODE s = SplitDate(at, &date, &time);
  if (s != TC_OK) return s;
  STATION st;
  s = FindStation(t, code, false, TC_ERR_NO_DATA, &st);
  if (s != TC_OK) return s;
  if (st.method == Method::Admiralty) {
    Record<BA_TIDE> ba;
    s = LoadAdmiraltyTide(t, st, ba.get());
    if (s == TC_OK) s = tc_GetTideParamByDate(&ba->record, date, time, &ba->day);
    if (s != TC_OK) return s;
    return BaTide(ba.get(), date, time, out);
  }
  Record<TC_NOAA_TIDE_RECORD> r;
  s = LoadHarmonicTide(t, st, r.get());
  if (s != TC_OK) return s;
  return tc_NOAATide(r.get(), st.refReference == 0 ? 1 : 0, date, time, out);
}

ERRORCODE tc_DailyTidesByPortCode(BPTABLE* t, S32 code, UT_DATE date, DAILY_TIDES* daily) {
  // No events until some are found: a failed query leaves none (a zeroed
  // record would read as five high waters).
  for (TIDE& e : daily->Tide) e.Type = TC_NO_TIDE_EVENT;
  Lock lock(t->Lock);
  ERRORCODE s = tc_SplitDateTime(nullptr, &date, nullptr, nullptr, nullptr);
  if (s != TC_OK) return s;
  STATION st;
  s = FindStation(t, code, false, TC_ERR_NO_DATA, &st);
  if (s != TC_OK) return s;
  if (st.method == Method::Admiralty) {
    Record<BA_TIDE> ba;
    s = LoadAdmiraltyTide(t, st, ba.get());
    if (s == TC_OK) s = tc_GetTideParamByDate(&ba->record, date, 0, &ba->day);
    if (s != TC_OK) return s;
    return BaDailyTides(ba.get(), date, daily);
  }
  Record<TC_NOAA_TIDE_RECORD> r;
  s = LoadHarmonicTide(t, st, r.get());
  if (s != TC_OK) return s;
  return tc_NOAADailyTides(r.get(), st.refReference == 0 ? 1 : 0, date, daily);
}

// ---------------------------------------------------------------- currents

ERRORCODE tc_GetCurrentsByPortCode(BPTABLE* t, S32 code, UT_DATETIME start, S32 hours, U32 step, CURRENT* out) {
  if (StepIsZero(step)) return TC_ERR_TIME_RANGE;
  Lock lock(t->Lock);
  UT_DATE date = 0;
  UT_TIME time = 0;
  STATION st;
  ERRORCODE s = StartTable(t, code, start, true, &date, &time, &st);
  if (s != TC_OK) return s;
  if (st.method == Method::Admiralty) {
    s = BaCurrents(t, st, date, time, hours, (U16)step, out);
  } else {
    Record<TC_NOAA_CURRENT_RECORD> r;
    s = LoadHarmonicCurrent(t, st, r.get());
    if (s != TC_OK) return s;
    s = tc_NOAACurrents(r.get(), st.refReference, st.kind, date, time, hours, (U16)step, out);
  }
  if (s != TC_OK) return s;
  const U32 n = SampleCount(hours, step);
  for (U32 k = 0; k < n; k++) CorrectCurrent(t, &out[k], true);
  return TC_OK;
}

ERRORCODE tc_GetCurrentByPortCode(BPTABLE* t, S32 code, UT_DATETIME at, CURRENT* out) {
  out->Type = TC_NO_CURRENT_EVENT;
  Lock lock(t->Lock);
  UT_DATE date = 0;
  UT_TIME time = 0;
  ERRORCODE s = SplitDate(at, &date, &time);
  if (s != TC_OK) return s;
  STATION st;
  s = FindStation(t, code, true, TC_ERR_NO_DATA, &st);
  if (s != TC_OK) return s;
  if (st.method == Method::Admiralty) {
    s = BaCurrent(t, st, date, time, out);
  } else {
    Record<TC_NOAA_CURRENT_RECORD> r;
    s = LoadHarmonicCurrent(t, st, r.get());
    if (s != TC_OK) return s;
    if ((st.kind & TC_KIND_ROTARY) == 0) {
      s = tc_NOAACurrent(r.get(), st.refReference == 0 ? 1 : 0, date, time, out);
    } else {
      // A rotary current: one sample at the moment, read at the station's
      // meridian.
      if ((st.kind & TC_KIND_ROTARY_FLAG) == 0) return TC_ERR_KIND;
      S64 clock = 0;
      if (!tc_date2time64(r->stationTimeBase, date, time, &clock)) return TC_ERR_DATE;
      clock += r->stationTimeBase;
      s = st.refReference != 0 ? TC_compute_secondary_rotary_array(&r->secondary, clock, 0, 1, out, Work(t))
                               : TC_compute_primary_rotary_array(&r->rotary, clock, 0, 1, out, Work(t));
      out->Time = (UT_TIMEOFS)time;
      out->Direction /= 60.0;
    }
  }
  if (s != TC_OK) return s;
  CorrectCurrent(t, out, false);
  return TC_OK;
}

ERRORCODE tc_DailyCurrentsByPortCode(BPTABLE* t, S32 code, UT_DATE date, DAILY_CURRENTS* daily) {
  for (CURRENT& e : daily->Curr) e.Type = TC_NO_CURRENT_EVENT;
  Lock lock(t->Lock);
  ERRORCODE s = tc_SplitDateTime(nullptr, &date, nullptr, nullptr, nullptr);
  if (s != TC_OK) return s;
  STATION st;
  s = FindStation(t, code, true, TC_ERR_NO_CURRENTS, &st);
  if (s != TC_OK) return s;
  if (st.method == Method::Admiralty) {
    s = BaDailyCurrents(t, st, date, daily);
  } else {
    Record<TC_NOAA_CURRENT_RECORD> r;
    s = LoadHarmonicCurrent(t, st, r.get());
    if (s != TC_OK) return s;
    s = tc_NOAADailyCurrents(r.get(), st.refReference, st.kind, date, daily);
  }
  if (s != TC_OK) return s;
  for (CURRENT& e : daily->Curr) CorrectCurrent(t, &e, true);
  return TC_OK;
}

// ---------------------------------------------------------------- by name

ERRORCODE tc_GetTidesByPortName(BPTABLE* t, const char* name, UT_DATETIME start, S32 hours, U32 step, TIDE* out) {
  Lock lock(t->Lock);
  S32 code = 0;
  const ERRORCODE s = ByName(t, name, false, &code);
  return s != TC_OK ? s : tc_GetTidesByPortCode(t, code, start, hours, step, out);
}
ERRORCODE tc_GetCurrentsByPortName(BPTABLE* t, const char* name, UT_DATETIME start, S32 hours, U32 step,
                                   CURRENT* out) {
  Lock lock(t->Lock);
  S32 code = 0;
  const ERRORCODE s = ByName(t, name, true, &code);
  return s != TC_OK ? s : tc_GetCurrentsByPortCode(t, code, start, hours, step, out);
}
ERRORCODE tc_GetTideByPortName(BPTABLE* t, const char* name, UT_DATETIME at, TIDE* out) {
  Lock lock(t->Lock);
  S32 code = 0;
  const ERRORCODE s = ByName(t, name, false, &code);
  return s != TC_OK ? s : tc_GetTideByPortCode(t, code, at, out);
}
ERRORCODE tc_GetCurrentByPortName(BPTABLE* t, const char* name, UT_DATETIME at, CURRENT* out) {
  Lock lock(t->Lock);
  S32 code = 0;
  const ERRORCODE s = ByName(t, name, true, &code);
  return s != TC_OK ? s : tc_GetCurrentByPortCode(t, code, at, out);
}
ERRORCODE tc_DailyTidesByPortName(BPTABLE* t, const char* name, UT_DATE date, DAILY_TIDES* daily) {
  Lock lock(t->Lock);
  S32 code = 0;
  const ERRORCODE s = ByName(t, name, false, &code);
  return s != TC_OK ? s : tc_DailyTidesByPortCode(t, code, date, daily);
}
ERRORCODE tc_DailyCurrentsByPortName(BPTABLE* t, const char* name, UT_DATE date, DAILY_CURRENTS* daily) {
  Lock lock(t->Lock);
  S32 code = 0;
  const ERRORCODE s = ByName(t, name, true, &code);
  return s != TC_OK ? s : tc_DailyCurrentsByPortCode(t, code, date, daily);
}

// ---------------------------------------------------------------- the meridian

ERRORCODE tc_GetTimeMeridian(BPTABLE* t, S32 code, S32 current, S32* pOffset) {
  Lock lock(t->Lock);
  U32 s = bp_SetFilterQualifier(t, GENERIC_SITE);
  if (Failed(s)) return s;
  S32 item = 0;
  s = bp_GetItemId(t, current ? CURRENT_TABLE : TIDE_TABLE, &item);
  if (Failed(s)) return s;
  U32 reference = 0;
  s = bp_CheckPortDataService(t, code, item, &reference);
  if (Failed(s) && s != BP_FILTERED) return s;
  if (reference == 0) return TC_ERR_NO_DATA;
  U32 kind = 0, size = 0, word = 0, value = 0;
  s = bp_GetPortServiceDataInfo(t, item, reference, &kind, &size, &word, &value);
  if (Failed(s)) return s;
  U32 position = 0;
  s = bp_GetPortServiceDataOffset(t, item, reference, &position, &t->HarmonicInfoTable.UC_Buffer, 4);
  if (Failed(s)) return s;
  *pOffset = t->HarmonicInfoTable.LocalTimeOffset;
  return TC_OK;
}
