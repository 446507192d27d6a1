// Port-services tables for the tests of the chart and the overlays: the
// generated database with the test's own sites, written into a chart file
// under the unit's host root, opened through the block cache and set up as
// the chart set-up does.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "source/chartcache/u_chart_cache.h"
#include "source/chartsvc/bp_table.h"
#include "tools/chartcard/port_card.h"

namespace porttable {

// Kind codes of the generated sites (bits 5-11 of their flags).
constexpr uint16_t kPort = 0, kPointOfInterest = 1, kTide = 17, kCurrent = 25;

// Where the database stands in its chart file.
constexpr uint32_t kBase = 64;

struct SiteAt {
  uint16_t kind;
  POINT at;  // Mercator metres
  const char* name = "Site";
  bool services = false;  // the generator's main port's services, guide and files
  uint32_t station = 12;  // a tide or current station's data reference in its table
};

// The generator card's languages, modes, services and tables with these
// sites in place of its own (port codes 1, 2, ... in this order); a tide or
// current station predicts from the generator's station of its kind at its
// data reference (the first harmonic one unless it says).
inline chartcard::PortDb Db(const std::vector<SiteAt>& sites) {
  chartcard::PortDb db = chartcard::PortCard::Db(0, 0);
  const auto mainServices = db.sites[chartcard::PortCard::kMainPort].services;
  db.sites.clear();
  for (const SiteAt& s : sites) {
    chartcard::PortDb::Site site;
    site.name = s.name;
    site.kind = s.kind;
    site.x = s.at.x;
    site.y = s.at.y;
    if (s.services) site.services = mainServices;
    if (s.kind == kTide) site.services = {{chartcard::PortCard::kItemTides, s.station}};
    if (s.kind == kCurrent) site.services = {{chartcard::PortCard::kItemCurrents, s.station}};
    db.sites.push_back(site);
  }
  return db;
}

// The file id of db written as an internal chart file of this name.
inline S32 OpenFile(const chartcard::PortDb& db, const std::string& name) {
  const char* root = getenv("TESSIX_HOST_ROOT");
  const std::string dir = std::string(root != nullptr ? root : ".") + "/usr/tessix";
  std::filesystem::create_directories(dir);
  db.InChart(kBase).Save(dir + "/" + name);
  return (S32)U_CHART_CACHE_u32OpenChartFile(DEVICE_FLASHNAND, ("/usr/tessix/" + name).c_str(), CHART_FILETYPE_ZV2);
}

// A table on file id as the chart set-up makes it (format 2); null when
// the database cannot be read.
inline std::unique_ptr<BPTABLE> Table(S32 id, U32 language = 1) {
  auto t = std::make_unique<BPTABLE>();
  bool ok = false;
  (void)U_CHART_CACHE_bRecoveryPoint([&] {
    bp_ResetBPTable(t.get());
    bp_SetPortPagesStatus(t.get(), 2, kBase);
    ok = BP_bSucceeded(bp_ReadBPTableAddr(t.get(), id)) && BP_bSucceeded(bp_SetLanguage(t.get(), language));
  });
  return ok ? std::move(t) : nullptr;
}

inline std::unique_ptr<BPTABLE> Table(const std::vector<SiteAt>& sites, const std::string& name, U32 language = 1) {
  return Table(OpenFile(Db(sites), name), language);
}

}  // namespace porttable
