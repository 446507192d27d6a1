// Fuzzer of the station loaders: tide and current stations of every layout
// whose data kinds, references and block bytes come from the input, in a
// port-services database opened through the block cache; each station is
// loaded as a query would load it (by the method bits of its kind) and a
// loaded harmonic station gets one bounded engine call at a time from the
// input. Nothing may read outside the station buffer or the constituent
// arrays; a failed read ends at the recovery point.
#include <memory>
#include <vector>

#include "source/chartsvc/bp_service.h"
#include "source/chartsvc/bp_table.h"
#include "source/tides/tc_station_load.h"
#include "tests/fuzz/chart_card_fuzz.h"
#include "tools/chartcard/tide_stations.h"

namespace {

using chartcard::TideStations;
using Station = TideStations::Station;
constexpr uint32_t kBase = 64;

struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t u8() {
    if (n == 0) return 0;
    n--;
    return *p++;
  }
  uint32_t u32() { return u8() | (uint32_t)u8() << 8 | (uint32_t)u8() << 16 | (uint32_t)u8() << 24; }
  std::vector<uint8_t> bytes(size_t count) {
    std::vector<uint8_t> b;
    while (count-- > 0 && n > 0) b.push_back(u8());
    return b;
  }
};

// A station of the input: its kind, reference station (or none) and up to
// 400 bytes of block.
Station Next(Input& in, uint16_t table) {
  static const uint16_t kinds[] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x0C, 0x0E, 0x40, 0x20, 0x80, 0x81, 0x90, 0x91};
  Station s;
  s.kind = kinds[in.u8() % (sizeof kinds / sizeof kinds[0])];
  const uint8_t ref = in.u8();
  s.refTable = (ref & 0x80) ? 13 : table;
  s.refStation = (ref & 3) == 3 ? -1 : (ref & 3);
  const size_t length = in.u8() | (size_t)(in.u8() & 1) << 8;
  s.data = in.bytes(length);
  return s;
}

void Use(BPTABLE* t, S32 item, U32 reference, U32 when) {
  U32 kind = 0, size = 0, refItem = 0, refReference = 0;
  if (!BP_bSucceeded(bp_GetPortServiceDataInfo(t, item, reference, &kind, &size, &refItem, &refReference))) return;
  static fixed ratios[2 * TC_MAX_CONSTITUENTS];
  const U32 method = kind & TC_KIND_METHOD;
  const bool harmonic = method == TC_METHOD_HARMONIC || method == TC_METHOD_HARMONIC2;
  if (item == 5 && harmonic) {
    static TC_NOAA_TIDE_RECORD r;
    r = {};
    r.pTable = t;
    if (tc_NOAATideDataLoad(&r, item, reference, refReference, &size, &kind) != TC_OK) return;
    S32 values[4];
    if (refReference == 0) compute_primary_tide_array(&r.harmonic, when, 900, 4, values);
    else compute_secondary_tide_array(&r.secondary, when, 900, 4, values, ratios);
  } else if (item == 6 && harmonic) {
    static TC_NOAA_CURRENT_RECORD r;
    r = {};
    r.pTable = t;
    if (tc_NOAACurrentDataLoad(&r, item, reference, refItem, refReference, &size, &kind) != TC_OK) return;
    if ((kind & TC_KIND_ROTARY) != 0) {
      TC_DIRECTION_SPEED v[2];
      compute_primary_rotary_array(&r.rotary, when, 900, 2, v);
    } else {
      S32 values[4];
      if (refReference == 0) compute_primary_current_array(&r.a, when, 900, 4, values);
      else compute_secondary_current_array(&r.secondary, when, 900, 4, values, ratios);
    }
  } else if (item == 6 && method == TC_METHOD_BA_CURRENT) {
    static TC_BA_TIDE_RECORD tide;
    static TC_BA_CURRENT_RECORD current;
    tide = {};
    current = {};
    current.pTable = t;
    tc_BACurrentDataLoad(&tide, &current, item, reference, refItem, refReference, &size, &kind);
  } else if (item == 5) {
    static TC_BA_TIDE_RECORD tide;
    tide = {};
    tide.pTable = t;
    tc_BATideDataLoad(&tide, item, reference, refReference, &size, &kind);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  chart_fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const U32 when = in.u32() % TC_TABLE_END;
  const S32 lto = (S32)(in.u32() % 172801) - 86400;
  std::vector<Station> tides, currents;
  for (int i = 0; i < 3; i++) tides.push_back(Next(in, 13));
  for (int i = 0; i < 3; i++) currents.push_back(Next(in, 14));
  const chartcard::PortDb db = TideStations::Db(tides, currents);
  const SINT id = chart_fuzz::Open(db.InChart(kBase).data(), nullptr, 0, "TIDES.ZV2", CHART_FILETYPE_ZV2);
  static auto table = std::make_unique<BPTABLE>();
  U_CHART_CACHE_bRecoveryPoint([&] {
    bp_ResetBPTable(table.get());
    bp_SetPortPagesStatus(table.get(), 2, kBase);
    if (bp_ReadBPTableAddr(table.get(), id) != BP_SUCCESS) return;
    table->HarmonicInfoTable.LocalTimeOffset = lto;
    for (int i = 0; i < 3; i++) {
      Use(table.get(), 5, TideStations::Reference(i), when);
      Use(table.get(), 6, TideStations::Reference(i), when);
    }
  });
  U_CHART_CACHE_vCloseChartFile((U32)id);
  return 0;
}
