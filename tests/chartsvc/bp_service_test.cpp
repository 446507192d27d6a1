// Service trees of sites, the hierarchy of groups and items, and the data
// tables tied to items, from the generated database.
#include <memory>
#include <string>
#include <vector>

#include "source/chartsvc/bp_service.h"
#include "source/chartsvc/bp_site.h"
#include "source/chartsvc/bp_table.h"
#include "tests/chartsvc/port_db_fixture.h"
#include "tools/chartcard/port_card.h"

using chartcard::PortCard;
using chartcard::PortDb;

namespace {

using namespace portdb;

// Each test builds a site's service tree in nodes, with nodes[0] as the root that the tree readers
// start from. It reads listings back through the buffer b.
struct Services : PortDbTest {
  std::unique_ptr<BUFFER> b = std::make_unique<BUFFER>();
  // The tree may use at most as many nodes as the capacity passed to bp_GetPortBPServices.
  // CapacityRunningOutMidPath lowers that capacity to 3.
  std::vector<PORTSERV> nodes = std::vector<PORTSERV>(32);
  // Every service query here is of generic sites.
  void Load(const PortDb& db) {
    // The qualifier is set after the base load, so tests that load their own database query
    // generic sites just as SetUp does.
    PortDbTest::Load(db);
    t->SiteQual = GENERIC_SITE;
  }
  void SetUp() override { Load(PortCard::Db(kX0, kY0)); }
  // The buffer holds Count pairs, read here as 2 * Count values. Each pair is a kind followed by a
  // code: 1 with item codes and 0 with group numbers in these expectations.
  std::vector<S32> Pairs() const { return std::vector<S32>(b->Buff, b->Buff + 2 * b->Count); }
  // This helper lists the children of the node (kind, code) in the tree held in nodes. It ignores
  // the status and allows a capacity of 10.
  std::vector<S32> Sub(S32 kind, S32 code) {
    bp_GetPortSubServices(&nodes[0], kind, code, b.get(), 10);
    return Pairs();
  }
};

TEST_F(Services, TreeOfTheMainPort) {
  // Diesel (groups 3, 2, 1), water (group 1), petrol (group 2).
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortBPServices(t.get(), Code(PortCard::kMainPort), nodes.data(), 32); }));
  // Then the guide, two pilot-book pages and the photos (principal items).
  EXPECT_EQ(BP_SUCCESS, bp_GetPortPrincipalServices(&nodes[0], b.get(), 10));
  // The root's children are listed newest first, as the two comments above show. The two
  // pilot-book pages stay as separate entries, and group 1 comes last.
  EXPECT_EQ((std::vector<S32>{1, PortCard::kItemPhotos, 1, PortCard::kItemPilotBook, 1, PortCard::kItemPilotBook, 1,
                              PortCard::kItemGuide, 0, 1}),
            Pairs());
  // Five pairs do not fit in a capacity of 4.
  EXPECT_EQ(BP_BUFFER_FULL, bp_GetPortPrincipalServices(&nodes[0], b.get(), 4));
  // The later insertion first.
  EXPECT_EQ((std::vector<S32>{1, PortCard::kItemWater, 0, 2}), Sub(0, 1));
  EXPECT_EQ((std::vector<S32>{1, PortCard::kItemPetrol, 0, 3}), Sub(0, 2));
  EXPECT_EQ((std::vector<S32>{1, PortCard::kItemDiesel}), Sub(0, 3));
  // Diesel is a leaf of the tree.
  EXPECT_EQ(BP_NO_SUBSERVICES, bp_GetPortSubServices(&nodes[0], 1, PortCard::kItemDiesel, b.get(), 10));
  // Group 1 has two children, so a capacity of 1 or 0 both report BP_BUFFER_FULL.
  EXPECT_EQ(BP_BUFFER_FULL, bp_GetPortSubServices(&nodes[0], 0, 1, b.get(), 1));
  EXPECT_EQ(BP_BUFFER_FULL, bp_GetPortSubServices(&nodes[0], 0, 1, b.get(), 0));
}

TEST_F(Services, CapacityRunningOutMidPath) {
  // Root and two nodes: diesel's path of four does not fit and leaves the
  // tree as it was; water and group 1 then fit.
  EXPECT_EQ(BP_BUFFER_FULL, Query([&] { return bp_GetPortBPServices(t.get(), Code(PortCard::kMainPort), nodes.data(), 3); }));
  bp_GetPortPrincipalServices(&nodes[0], b.get(), 10);
  // After the failed path, group 1 is the root's only child: the principal items were not added.
  EXPECT_EQ((std::vector<S32>{0, 1}), Pairs());
  // Group 1 holds only water; the group-2 branch that diesel's path would have added is absent.
  EXPECT_EQ((std::vector<S32>{1, PortCard::kItemWater}), Sub(0, 1));
}

TEST_F(Services, SitesWithoutServicesAndTheWholeHierarchy) {
  EXPECT_EQ(BP_NO_SERVICE, Query([&] { return bp_GetPortBPServices(t.get(), Code(PortCard::kHut), nodes.data(), 32); }));
  // When a site has no services, the root is left with no children.
  EXPECT_EQ(nullptr, nodes[0].Children);
  EXPECT_EQ(BP_NO_SUBSERVICES, bp_GetPortPrincipalServices(&nodes[0], b.get(), 10));

  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetAllPrincipalServices(t.get(), b.get(), 10); }));
  // This is the database's whole hierarchy rather than one site's tree: group 1 first, then every
  // principal item.
  EXPECT_EQ((std::vector<S32>{0, 1, 1, PortCard::kItemTides, 1, PortCard::kItemCurrents, 1, PortCard::kItemGuide, 1,
                              PortCard::kItemPilotBook, 1, PortCard::kItemPhotos}),
            Pairs());
  // Six pairs do not fit in a capacity of 3.
  EXPECT_EQ(BP_BUFFER_FULL, Query([&] { return bp_GetAllPrincipalServices(t.get(), b.get(), 3); }));
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetAllSubServices(t.get(), 0, 1, b.get(), 10); }));
  // Across the whole hierarchy, group 1 holds group 2, water and electricity. The main port's own
  // tree shows only the branches that the port uses.
  EXPECT_EQ((std::vector<S32>{0, 2, 1, PortCard::kItemWater, 1, PortCard::kItemElectricity}), Pairs());
  // Sub-services are asked of groups only; kind 1 is refused.
  EXPECT_EQ(BP_KIND_NOT_ALLOWED, Query([&] { return bp_GetAllSubServices(t.get(), 1, 1, b.get(), 10); }));
  EXPECT_EQ(BP_GROUP_EMPTY, Query([&] { return bp_GetAllSubServices(t.get(), 0, 9, b.get(), 10); }));
}

TEST_F(Services, StationDataByteExact) {
  S32 item = 0;
  // Table type 13 maps to the tides item, and type 17 maps to no item.
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetItemId(t.get(), 13, &item); }));
  EXPECT_EQ(PortCard::kItemTides, item);
  EXPECT_EQ(BP_TYPE_NOT_LISTED, Query([&] { return bp_GetItemId(t.get(), 17, &item); }));
  // Starting at 99 shows that the call writes ref.
  U32 ref = 99;
  EXPECT_EQ(BP_SUCCESS, Query([&] {
              return bp_CheckPortDataService(t.get(), Code(PortCard::kTideStation), PortCard::kItemTides, &ref);
            }));
  EXPECT_EQ(12u, ref);
  // An unlisted item: success with no reference; a listed one without data.
  EXPECT_EQ(BP_SUCCESS, Query([&] {
              return bp_CheckPortDataService(t.get(), Code(PortCard::kTideStation), PortCard::kItemWater, &ref);
            }));
  // An item that has no data table gives success with ref set to 0, not an error.
  EXPECT_EQ(0u, ref);
  EXPECT_EQ(BP_NO_DATA, Query([&] {
              return bp_CheckPortDataService(t.get(), Code(PortCard::kMainPort), PortCard::kItemWater, &ref);
            }));

  U32 station = 0, length = 0, word = 0, value = 0;
  EXPECT_EQ(BP_SUCCESS, Query([&] {
              return bp_GetPortServiceDataInfo(t.get(), PortCard::kItemCurrents, 12, &station, &length, &word, &value);
            }));
  EXPECT_EQ(0u, station);  // the data kind of a harmonic current
  // The length is the size of the current station's record bytes from the card.
  EXPECT_EQ(PortCard::CurrentBytes().size(), length);
  EXPECT_EQ(0u, word);  // a station of its own: no reference
  EXPECT_EQ(0u, value);
  // A secondary station names its reference's table and data reference.
  EXPECT_EQ(BP_SUCCESS, Query([&] {
              return bp_GetPortServiceDataInfo(t.get(), PortCard::kItemTides, 18, &station, &length, &word, &value);
            }));
  // The secondary station (reference 18) points at table 13, the tides type from above, and at the
  // tide station's reference 12.
  EXPECT_EQ(13u, word);
  EXPECT_EQ(12u, value);
  auto data = std::make_unique<UC_BUFFER>();
  U32 position = 0;
  // A capacity of 100 takes the whole tide record in one read, and position ends at its length.
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetPortServiceData(t.get(), PortCard::kItemTides, 12, &position, data.get(), 100); }));
  EXPECT_EQ(PortCard::TideBytes().size(), position);
  EXPECT_EQ(PortCard::TideBytes(), std::vector<uint8_t>(data->Buff, data->Buff + data->Count));
  // Starting at position 7 with a capacity of 2 reads exactly bytes 7 and 8 of the record.
  position = 7;
  EXPECT_EQ(BP_SUCCESS, Query([&] {
              return bp_GetPortServiceDataOffset(t.get(), PortCard::kItemTides, 12, &position, data.get(), 2);
            }));
  const std::vector<uint8_t> tide = PortCard::TideBytes();
  EXPECT_EQ((std::vector<uint8_t>(tide.begin() + 7, tide.begin() + 9)),
            std::vector<uint8_t>(data->Buff, data->Buff + data->Count));
  // References before the first record and one past the last.
  const U32 past = 12 + 6 * (U32)PortCard::TideTable().size();
  for (U32 bad : {11u, past}) {
    EXPECT_EQ(BP_ERR_OUT_OF_TABLE, Query([&] {
                return bp_GetPortServiceDataInfo(t.get(), PortCard::kItemTides, bad, &station, &length, &word, &value);
              }));
  }
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetCommonData(t.get(), 1, data.get(), 100); }));
  EXPECT_EQ("COMMON", std::string(data->Buff, data->Buff + data->Count));
  // The fourth argument is a start offset into the record. "COMMON" from offset 4 yields "ON".
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetnCommonData(t.get(), 1, 4, 100, data.get()); }));
  EXPECT_EQ("ON", std::string(data->Buff, data->Buff + data->Count));
  EXPECT_EQ(BP_ERR_NO_RECORD, Query([&] { return bp_GetCommonData(t.get(), 2, data.get(), 100); }));
}

TEST_F(Services, CommonDataWithoutItemToTable) {
  // Removing the first extra table (the item-to-table) shows that a common-data read depends on
  // it. Without it the read fails with BP_NO_ITEM_TABLE rather than reading record 1.
  PortDb db = PortCard::Db(-117220, 6532084);
  db.extra.erase(db.extra.begin());  // the item-to-table
  Load(db);
  auto data = std::make_unique<UC_BUFFER>();
  EXPECT_EQ(BP_NO_ITEM_TABLE, Query([&] { return bp_GetCommonData(t.get(), 1, data.get(), 100); }));
}

}  // namespace
