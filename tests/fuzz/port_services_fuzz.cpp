// Fuzzer of the port-services reader: a mutated database image (the
// generated database inside a chart file, or as a separate file) opened
// through the block cache and set up as the chart task does, then walked
// through every query on its sites, items and groups with bounded
// capacities. The first input byte chooses the placement and the
// language; the rest are patches of three bytes each (a 16-bit place
// taken modulo the image's size and a byte exclusive-ored there). Nothing
// may read out of place, overflow or hang; a failed read ends at the
// recovery point.
#include <memory>
#include <vector>

#include "source/chartsvc/bp_guide.h"
#include "source/chartsvc/bp_query.h"
#include "source/chartsvc/bp_service.h"
#include "source/chartsvc/bp_site.h"
#include "source/chartsvc/bp_table.h"
#include "tests/fuzz/chart_card_fuzz.h"
#include "tools/chartcard/port_card.h"

namespace {

constexpr uint32_t kBase = 64;

const std::vector<uint8_t>& Image(bool separate) {
  static const chartcard::PortDb db = chartcard::PortCard::Db(-117220, 6532084);
  static const std::vector<uint8_t> images[2] = {db.InChart(kBase).data(), db.Separate(true, 4).data()};
  return images[separate ? 1 : 0];
}

void Walk(BPTABLE* t) {
  static auto buffer = std::make_unique<BUFFER>();
  static auto icon = std::make_unique<BP_ICON>();
  bp_GetSupportedLanguage(t, buffer.get(), 600);
  bp_GetSupportedGrphMode(t, buffer.get(), 600);
  bp_SetGrphMode(t, 1);
  const S32 sites = (S32)t->SiteDataTab.nrecords;
  for (SITE_QUALIFIER q : {PORT, GENERIC_SITE, LAKE_POND}) {
    for (SITE_TYPE type : {ALL_SITES, PRIMARY_SITES, SECONDARY_SITES}) {
      WALKINFOTABLE w{};
      bp_SetSiteFilters(t, q, type, &w);
      S32 n = 0;
      bp_GetPortsNumber(t, &n);
    }
  }
  double range = 0;
  bp_GetMaxSiteRange(t, &range, 1);
  for (S32 code = 0; code <= sites + 1 && code < 64; code++) {
    char name[64];
    POINT p{};
    S32 v = 0;
    U32 flags = 0;
    SITE_QUALIFIER q = VOID_QUALIFIER;
    bp_GetPortName(t, code, name, (S32)sizeof name);
    bp_GetPortCoord(t, code, &p);
    bp_GetPortIconCoord(t, code, &p);
    bp_GetPortNumItems(t, code, &v);
    bp_GetMainPort(t, code, &v);
    bp_GetPortFlag(t, code, &flags);
    bp_GetSiteQualifier(t, code, &q);
    U32 header = 0;
    if (bp_GetPortHeaderPos(t, code, &header) == BP_SUCCESS) {
      bp_PortSupportItem(t, t->SiteDataTab.BeginOfTabAddr + header, 1, &v);
      bp_PortSupportGroup(t, t->SiteDataTab.BeginOfTabAddr + header, 2, &v);
    }
  }
  // Queries with the capacities the callers use and beyond.
  bp_SetSiteFilters(t, GENERIC_SITE, ALL_SITES, nullptr);
  BP_RANGE walk{};
  for (const char* name : {"", "harb", "Z"}) {
    for (S32 fresh = 1; fresh >= 0; fresh--) bp_GetPortCodesByName(t, name, 0, &walk, fresh, buffer.get(), 3);
  }
  WALKINFOTABLE names{};
  bp_SetSiteFilters(t, GENERIC_SITE, ALL_SITES, &names);
  for (S32 direction : {0, 2, 2, 1, 3, 4}) {
    for (const char* name : {"", "h", "Harbour M"}) bp_GetSiteCodesByName(t, name, 0, &names, direction, buffer.get(), 2);
    bp_GetSiteCodesByNameIdx(t, direction, buffer.get(), 4);
    bp_GetAllPortCodesByService(t, direction, BP_KIND_GROUP, 1, buffer.get(), 4);
  }
  for (S32 fresh = 1; fresh >= 0; fresh--) bp_GetSecondaryPortCodesByMainPortCode(t, 1, &walk, fresh, buffer.get(), 1);
  S32 area[4] = {-130000, 6520000, -100000, 6540000};
  for (S32 fresh = 1; fresh >= 0; fresh--) bp_GetPortCodesByArea(t, area, fresh, &walk, buffer.get(), 2);
  for (S32 capacity : {1, 5, 60}) {
    bp_GetClosestPortCodes(t, -117220, 6532084, buffer.get(), capacity);
    bp_SmartGetClosestPortCodes(t, 20036000, 6532084, buffer.get(), capacity);
    bp_GetPortCodesByService(t, -117220, 6532084, BP_KIND_ITEM, 3, buffer.get(), capacity);
    bp_SmartGetPortCodesByService(t, -117220, 6532084, BP_KIND_GROUP, 2, buffer.get(), capacity);
  }
  bp_CheckSitesForService(t, BP_KIND_ITEM, 5);
  // Service trees and data.
  static PORTSERV nodes[16];
  static auto data = std::make_unique<UC_BUFFER>();
  for (S32 code = 1; code <= sites && code < 64; code++) {
    for (S32 capacity : {3, 16}) {
      bp_GetPortBPServices(t, code, nodes, capacity);
      bp_GetPortPrincipalServices(&nodes[0], buffer.get(), 8);
      for (S32 group = 1; group < 5; group++) bp_GetPortSubServices(&nodes[0], BP_KIND_GROUP, group, buffer.get(), 8);
    }
    for (S32 item = 1; item < 8; item++) {
      U32 ref = 0, a = 0, b = 0, c = 0, d = 0;
      if (!BP_bSucceeded(bp_CheckPortDataService(t, code, item, &ref)) || ref == 0) continue;
      bp_GetPortServiceDataInfo(t, item, ref, &a, &b, &c, &d);
      U32 position = 2;
      bp_GetPortServiceDataOffset(t, item, ref, &position, data.get(), 2000);
    }
  }
  // Guide sections, file names and S-57 data of every site.
  static auto other = std::make_unique<OTHERDATA_INFO>();
  static auto files = std::make_unique<EXTERNALFILENAME_INFO>();
  static auto xf2 = std::make_unique<SERVICEDATA_INFO>();
  static auto field = std::make_unique<OTHERDATA>();
  for (S32 code = 1; code <= sites && code < 64; code++) {
    for (S32 first = 1, n = 0; n < 40; first = 0, n++)
      if ((bp_GetOtherData(t, code, first, other.get()) >> 28) != 1 && n > 0) break;
    bp_GetOtherDataByName(t, code, "Tel.", field.get());
    for (S32 first = 1, n = 0; n < 20; first = 0, n++)
      if (bp_GetExternFileName(t, code, first, files.get()) != BP_CONTINUE) break;
    for (U32 s57 : {0u, 215u})
      for (S32 first = 1, n = 0; n < 20; first = 0, n++)
        if (bp_GetXF2ServiceData(t, code, s57, first, xf2.get()) != BP_CONTINUE) break;
  }
  bp_GetAllPrincipalServices(t, buffer.get(), 300);
  for (S32 group = 0; group < 5; group++) bp_GetAllSubServices(t, BP_KIND_GROUP, group, buffer.get(), 300);
  S32 item = 0;
  bp_GetItemId(t, 13, &item);
  bp_GetCommonData(t, 1, data.get(), 5000);
  bp_GetnCommonData(t, 1, 3, 5000, data.get());
  for (S32 kind : {BP_KIND_GROUP, BP_KIND_ITEM})
    for (S32 code = 0; code < 10; code++) {
      char text[32];
      U32 v = 0;
      bp_GetToken(t, kind, code, text, (S32)sizeof text);
      bp_GetIcon(t, kind, code, icon.get());
      bp_GetIconCode(t, kind, code, &v);
      bp_GetTokenCode(t, kind, code, &v);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  chart_fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool separate = size > 0 && (data[0] & 1) != 0;
  const U32 language = size > 0 ? (data[0] >> 1) % 7 : 1;
  std::vector<uint8_t> image = Image(separate);
  for (size_t i = 1; i + 2 < size; i += 3) {
    const size_t at = ((size_t)data[i] | (size_t)data[i + 1] << 8) % image.size();
    image[at] ^= data[i + 2];
  }
  const SINT id = chart_fuzz::Open(image, nullptr, 0, separate ? "PORTS.PP" : "PORTS.ZV2",
                                   separate ? CHART_FILETYPE_PP : CHART_FILETYPE_ZV2);
  static auto table = std::make_unique<BPTABLE>();
  U_CHART_CACHE_bRecoveryPoint([&] {
    bp_ResetBPTable(table.get());
    bp_SetPortPagesStatus(table.get(), separate ? 3 : 2, separate ? 0 : kBase);
    // A directory found wanting still leaves the tables it read: walk them.
    bp_ReadBPTableAddr(table.get(), id);
    if ((bp_SetLanguage(table.get(), language) >> 28) != 8) bp_SetLanguage(table.get(), 1);
    Walk(table.get());
  });
  U_CHART_CACHE_vCloseChartFile((U32)id);
  return 0;
}
