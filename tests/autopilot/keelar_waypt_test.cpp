// Waypoints on the autopilot link: the store and upload of the autopilot's
// waypoints (kind, depth, one already at the spot), the query about a spot
// (kinds, icons, range, the three orders, a distance beyond 16 bits), the
// update while not navigating, and the automatic upload that lists what it
// stores and takes it all back after a failure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "source/autopilot/t_keelar_multi.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/autopilot/t_keelar_waypt.h"
#include "source/nav/t_nav_keelar_store.h"
#include "source/navstore/t_nav_network.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "tests/nav/nav_test_env.h"

namespace {

using namespace navtest;

constexpr double kLon = -93.0;

GMSG_KELR_U_WAYPOINT Record(const char* name, U8 status, double lat, U16 depth = 250, U8 icon = 5) {
  GMSG_KELR_U_WAYPOINT g{};
  for (size_t i = 0; name[i] != '\0' && i < 12; ++i) g.uName[i] = (UCHAR16)name[i];
  g.u32DateTime = 1000;
  g.u16depth = depth;
  g.u8icon = icon;
  g.u8status = status;
  g.s32coordX = (S32)(kLon * 6000000);
  g.s32coordY = (S32)llround(lat * 6000000);
  return g;
}

class KeelarWaypt : public NavFixture {
 protected:
  void SetUp() override {
    NavFixture::SetUp();
    vDrain();
  }
  void TearDown() override {
    if (KEELAR_bUploadActive()) T_KEELAR_vEndAutoUpload();
    vDrain();
    NavFixture::TearDown();
  }
  static void vDrain() {
    for (MBOX m : {M_KEELAR, M_MENU, M_NAV})
      while (void* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
  }
  static U16 Stored(const char* name, double lat, U32 time, U8 icon = 5, U8 kind = WP_STATUS_PERMANENT) {
    WAYPOINT w{};
    strncpy(w.sName, name, sizeof w.sName);
    w.vSetStatus(kind);
    w.u8Icon = icon;
    w.u32DateTime = time;
    w.pt = Mercator(lat, kLon);
    return T_NAV_u16SaveWaypointFromKeelar(&w);
  }
  // The waypoints of the unit's own table (kinds 1 and 2).
  static int Count() {
    int n = 0;
    for (U16 id = 0; id < NAV_WAYPOINTS; ++id) {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
      if (w != nullptr && (w->u8Status() == WP_STATUS_PERMANENT || w->u8Status() == WP_STATUS_TEMPORARY)) ++n;
    }
    return n;
  }
  static std::string Name(U16 id) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
    return w == nullptr ? "" : std::string(w->sName, strnlen(w->sName, sizeof w->sName));
  }
  static std::vector<std::string> Query(U16 range, U8 sort, U8 mask, double lat = 45.0) {
    GMSG_KEELAR_QUERY q{range, sort, mask, (S32)(kLon * 6000000), (S32)llround(lat * 6000000)};
    const U32 n = T_KEELAR_u32QueryWaypoints(3, &q);
    U32 count = 0;
    const KL_WAYPT_ENTRY* e = T_KEELAR_pQueryEntries(3, &count);
    EXPECT_EQ(count, n);
    std::vector<std::string> out;
    for (U32 i = 0; i < count; ++i) out.push_back(Name(e[i].u16Index));
    return out;
  }
};

// A store takes the unit's own depth, an upload the record's; status with
// neither low bit stores a temporary waypoint; a waypoint already at the
// spot is taken and nothing stored; a spot beyond the chart is refused.
TEST_F(KeelarWaypt, StoreAndUploadOfTheAutopilotsWaypoints) {
  SetFloat("IDEP", 3.456f);
  const U16 existing = Stored("THERE", 45.01, 1);
  struct CASE {
    const char* name;
    BOOLEAN store;
    U8 status;
    double lat;
    bool ok;
    int added;
    U8 kind;
    U16 depth;
  } cases[] = {{"TEMP", TRUE, 0, 45.0, true, 1, WP_STATUS_TEMPORARY, 346},
               {"KEEP", TRUE, 0x41, 45.002, true, 1, WP_STATUS_PERMANENT, 346},
               {"UPLD", FALSE, 0x41, 45.004, true, 1, WP_STATUS_PERMANENT, 250},
               {"AGAIN", TRUE, 1, 45.01, true, 0, WP_STATUS_PERMANENT, 0},
               {"POLE", TRUE, 1, 86.0, false, 0, 0, 0}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = Count();
    const GMSG_KELR_U_WAYPOINT g = Record(c.name, c.status, c.lat);
    EXPECT_EQ(T_KEELAR_bSaveGmsgWaypoint(&g, c.store) != FALSE, c.ok);
    EXPECT_EQ(Count() - before, c.added);
    if (!c.ok) continue;
    const U16 id = KEELAR_ru16LastSavedWaypt();
    if (c.added == 0) {
      EXPECT_EQ(id, existing);
      EXPECT_EQ(Name(id), "THERE");
      EXPECT_EQ(KEELAR_ru16TempWaypt(), NAV_NONE_ID);
      continue;
    }
    EXPECT_EQ(KEELAR_ru16TempWaypt(), id);
    EXPECT_EQ(Name(id), c.name);
    EXPECT_EQ(Status(id), c.kind);
    EXPECT_EQ(T_NAV_TWR_pGetWaypoint(id)->u16Depth, c.depth);
  }
}

// The query: kinds 1 and 2 of the unit's own table, the hold icon by bit 0
// of the mask and the others by bit 1, within the range; by distance, by
// name, newest first; a distance beyond 16 bits listed as 65535 feet.
TEST_F(KeelarWaypt, QueryTakesKindsIconsAndRangeInItsOrder) {
  Stored("BRAVO", 45.002, 300);
  Stored("ALPHA", 45.001, 100, 5, WP_STATUS_TEMPORARY);
  Stored("HOLD", 45.003, 200, KEELAR_STAYVO_ICON);
  Stored("FAR", 45.2, 50);
  struct CASE {
    const char* what;
    U16 range;
    U8 sort, mask;
    std::vector<std::string> listed;
  } cases[] = {{"mask 1, the hold icon only", 1000, 1, 1, {"HOLD"}},
               {"mask 2, the others by distance", 1000, 1, 2, {"ALPHA", "BRAVO"}},
               {"mask 0, none", 1000, 1, 0, {}},
               {"by name", 1000, 2, 3, {"ALPHA", "BRAVO", "HOLD"}},
               {"newest first", 1000, 3, 3, {"BRAVO", "HOLD", "ALPHA"}},
               {"a wider range, by distance", 30000, 0, 3, {"ALPHA", "BRAVO", "HOLD", "FAR"}}};
  for (const CASE& c : cases) EXPECT_EQ(Query(c.range, c.sort, c.mask), c.listed) << c.what;

  U32 n = 0;
  const KL_WAYPT_ENTRY* e = T_KEELAR_pQueryEntries(3, &n);
  ASSERT_EQ(n, 4u);
  // 0.001 degree north: about 111 m, 364 feet, bearing 0.
  EXPECT_NEAR(e[0].u16Distance, 364, 2);
  EXPECT_EQ(e[0].u16Bearing, 0);
  // 0.2 degrees is about 72,900 feet: held at 65535, not wrapped.
  EXPECT_EQ(e[3].u16Distance, 65535);
  // A centre beyond the chart lists nothing, whatever the slot held.
  EXPECT_TRUE(Query(30000, 0, 3, 86.0).empty());
  // Another slot keeps its own list.
  GMSG_KEELAR_QUERY q{1000, 1, 1, (S32)(kLon * 6000000), 45 * 6000000};
  EXPECT_EQ(T_KEELAR_u32QueryWaypoints(9, &q), 1u) << "slot 9 is slot 0";
  T_KEELAR_pQueryEntries(0, &n);
  EXPECT_EQ(n, 1u);
}

// A temporary waypoint of another unit's table (id 4096 and above) is
// never listed.
TEST_F(KeelarWaypt, OtherUnitsTemporaryWaypointsAreNotListed) {
  constexpr U32 kOwn = 0x0A00000Au, kPeer = 0x0B00000Au;
  ASSERT_TRUE(T_NAV_NETWORK_bInitWithAddress(kOwn, nullptr));
  (void)T_NAV_NETWORK_nDeletePeer(kPeer);
  ASSERT_EQ(T_NAV_NETWORK_nAddPeer(kPeer), 1);
  WAYPOINT w[2]{};
  for (int i = 0; i < 2; ++i) {
    strncpy(w[i].sName, i == 0 ? "PEERTEMP" : "PEERKEPT", sizeof w[i].sName);
    w[i].vSetStatus(i == 0 ? WP_STATUS_TEMPORARY : WP_STATUS_PERMANENT);
    w[i].pt = Mercator(45.001 + 0.001 * i, kLon);
  }
  ASSERT_TRUE(T_NAV_NETWORK_bSetWaypointData(kPeer, 0, 2, w, NAV_NETWORK_OP_ADD));
  Stored("OWN", 45.0005, 1, 5, WP_STATUS_TEMPORARY);
  EXPECT_EQ(Query(1000, 0, 3), (std::vector<std::string>{"OWN", "PEERKEPT"}));
  (void)T_NAV_NETWORK_nDeletePeer(kPeer);
}

// An update while the unit does not navigate answers 2 and leaves the
// waypoint as it was.
TEST_F(KeelarWaypt, AnUpdateWhileNotNavigatingChangesNothing) {
  const GMSG_KELR_U_WAYPOINT first = Record("LAST", 0x41, 45.0);
  ASSERT_TRUE(T_KEELAR_bSaveGmsgWaypoint(&first, FALSE));
  const U16 id = KEELAR_ru16LastSavedWaypt();
  GMSG_KELR_U_WAYPOINT moved = Record("MOVED", 0x41, 45.5);
  GMSG_INFO info{};
  info.pStructMsg = &moved;
  ASSERT_TRUE(T_KEELAR_bGmsgUpdateWaypoint(M_KEELAR, &info, nullptr, nullptr));
  EXPECT_EQ(Name(id), "LAST");
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(id)->pt.y, Mercator(45.0, kLon).y);
}

// A transfer under way that a new one replaces, or that the link's loss
// ends, is closed as at its own end: an upload without a refusal keeps and
// notes its items, one with a refusal or cut off by the link takes them
// back; a multiple delete deletes its remaining items on the unit.
TEST_F(KeelarWaypt, TransfersReplacedOrCutOffAreClosed) {
  enum RUNNING { UPLOAD, UPLOAD_REFUSED, DELETE };
  enum ENDING { NEW_EXPORT, NEW_UPLOAD, LINK_LOST };
  struct CASE {
    const char* what;
    RUNNING running;
    ENDING ending;
    int left;  // of the two waypoints EXA and EXB
  } cases[] = {{"upload, then an export", UPLOAD, NEW_EXPORT, 2},
               {"upload with a refusal, then a new upload", UPLOAD_REFUSED, NEW_UPLOAD, 0},
               {"upload, then the link lost", UPLOAD, LINK_LOST, 0},
               {"delete, then an export", DELETE, NEW_EXPORT, 0},
               {"delete, then the link lost", DELETE, LINK_LOST, 0}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    for (U16 id = 0; id < NAV_WAYPOINTS; ++id)
      if (KEELAR_bIsWaypoint(T_NAV_TWR_pGetWaypoint(id))) (void)T_NAV_bDeleteWaypoint(id, TRUE);
    if (c.running == DELETE) {
      auto* list = static_cast<U16*>(malloc(2 * sizeof(U16)));
      list[0] = Stored("EXA", 45.0, 1);
      list[1] = Stored("EXB", 45.001, 1);
      T_KEELAR_vDeleteWptsSternixs(KEELAR_pNewMultiPointData(2, list, 0, nullptr));
      ASSERT_TRUE(KEELAR_bMultiDeleteActive());
      EXPECT_EQ(Count(), 1) << "the first marked and deleted";
    } else {
      T_KEELAR_vStartAutoUpload();
      ASSERT_TRUE(KEELAR_bUploadActive());
      const GMSG_KELR_U_WAYPOINT a = Record("EXA", 1, 45.0), b = Record("EXB", 1, 45.001);
      ASSERT_TRUE(T_KEELAR_bSaveGmsgWaypoint(&a, FALSE));
      ASSERT_TRUE(T_KEELAR_bSaveGmsgWaypoint(&b, FALSE));
      if (c.running == UPLOAD_REFUSED) KEELAR_vUploadRefused();
    }
    switch (c.ending) {
      case NEW_EXPORT: {
        auto* none = static_cast<U16*>(malloc(sizeof(U16)));
        T_KEELAR_vExportToKeelar(KEELAR_pNewMultiPointData(0, none, 0, nullptr));
        break;
      }
      case NEW_UPLOAD: T_KEELAR_vStartAutoUpload(); break;
      case LINK_LOST: KEELAR_vTransfersLinkLost(); break;
    }
    EXPECT_EQ(Count(), c.left);
    EXPECT_FALSE(KEELAR_bMultiDeleteActive());
    if (KEELAR_bUploadActive()) T_KEELAR_vEndAutoUpload();
    KEELAR_vTransfersLinkLost();
    vDrain();
  }
}

// An update during the autopilot's go-to moves its target: a temporary
// one in place, a permanent one stays permanent (and kept) even when the
// record calls it temporary.
TEST_F(KeelarWaypt, AnUpdateKeepsAPermanentTargetPermanent) {
  struct CASE {
    const char* what;
    U8 stored;
    U8 sent;
    U8 kind;
  } cases[] = {{"permanent, sent temporary", WP_STATUS_PERMANENT, 2, WP_STATUS_PERMANENT},
               {"permanent, sent permanent", WP_STATUS_PERMANENT, 1, WP_STATUS_PERMANENT},
               {"temporary, sent temporary", WP_STATUS_TEMPORARY, 2, WP_STATUS_TEMPORARY}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    const U16 id = Stored("GOAL", 45.0 + 0.01 * (&c - cases), 1, 5, c.stored);
    ASSERT_NE(id, NAV_NONE_ID);
    KEELAR_vStatusChange(KEELAR_STATUS_GOWAYPT, id);
    KEELAR_ru16LastSavedWaypt() = id;
    GMSG_KELR_U_WAYPOINT moved = Record("Point", c.sent, 45.5 + 0.01 * (&c - cases), 250, 7);
    GMSG_INFO info{};
    info.pStructMsg = &moved;
    ASSERT_TRUE(T_KEELAR_bGmsgUpdateWaypoint(M_KEELAR, &info, nullptr, nullptr));
    EXPECT_EQ(Status(id), c.kind);
    EXPECT_EQ(Name(id), "GOAL");
    EXPECT_EQ(T_NAV_TWR_pGetWaypoint(id)->u8Icon, 7);
    EXPECT_EQ(T_NAV_TWR_pGetWaypoint(id)->pt.y, Mercator(45.5 + 0.01 * (&c - cases), kLon).y);
    KEELAR_vStatusChange(KEELAR_STATUS_GOWAYPT_CANCEL, 0);
  }
}

// A waypoint the autopilot stores during a hold leaves the hold's own
// waypoint ids alone: the hold's temporary waypoint made permanent for it
// is the one deleted at its end, not the one stored meanwhile.
TEST_F(KeelarWaypt, AStoreDuringAHoldLeavesTheHoldsWaypoints) {
  const U16 spot = Stored("SPOT", 45.0, 1, 5, WP_STATUS_TEMPORARY);
  GMSG_KELR_U_WAYPOINT hold = Record("SPOT", WP_STATUS_TEMPORARY, 45.0);
  GMSG_INFO info{};
  info.pStructMsg = &hold;
  ASSERT_TRUE(T_KEELAR_bGmsgStartStayvo(M_KEELAR, &info, nullptr, nullptr));
  ASSERT_EQ(T_KEELAR_u16GetStayvoIndex(), spot);
  const GMSG_KELR_U_WAYPOINT other = Record("OTHER", 1, 45.01);
  ASSERT_TRUE(T_KEELAR_bSaveGmsgWaypoint(&other, TRUE));
  EXPECT_EQ(T_KEELAR_u16GetStayvoIndex(), spot) << "still holding at SPOT";
  KEELAR_vStatusChange(KEELAR_STATUS_STAYVO_CANCEL, 0);
  EXPECT_EQ(Status(spot), 0) << "the hold's temporary waypoint deleted";
  EXPECT_EQ(Query(65535, 2, 3), (std::vector<std::string>{"OTHER"})) << "the stored one kept";
}

// The automatic upload lists what it stores beyond 16 items of a kind; a
// single failure takes every stored item back; without one the note gives
// the numbers stored.
TEST_F(KeelarWaypt, AutomaticUploadListsItsItemsAndTakesThemBackAfterAFailure) {
  struct CASE {
    const char* what;
    int waypoints;
    bool failure;
    int kept;
  } cases[] = {{"20 waypoints and a failure", 20, true, 0}, {"3 waypoints", 3, false, 3}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = Count();
    T_KEELAR_vStartAutoUpload();
    ASSERT_TRUE(KEELAR_bUploadActive());
    for (int i = 0; i < c.waypoints; ++i) {
      const std::string name = "AP" + std::to_string(i);
      const GMSG_KELR_U_WAYPOINT g = Record(name.c_str(), 1, 44.0 + 0.001 * i);
      ASSERT_TRUE(T_KEELAR_bSaveGmsgWaypoint(&g, FALSE));
    }
    // One already here is neither stored nor a failure.
    const GMSG_KELR_U_WAYPOINT again = Record("AP0", 1, 44.0);
    ASSERT_TRUE(T_KEELAR_bSaveGmsgWaypoint(&again, FALSE));
    if (c.failure) KEELAR_vUploadRefused();
    EXPECT_EQ(Count() - before, c.waypoints);
    (void)Alarms(true);
    T_KEELAR_vEndAutoUpload();
    EXPECT_FALSE(KEELAR_bUploadActive());
    EXPECT_EQ(Count() - before, c.kept);
    const std::vector<std::string> notes = Alarms(true);
    const std::string want = c.failure ? "There is not enough memory to copy from Keelar. Remove Data from the network."
                                       : "0 Sternixs and 3 Waypoints were added to the network";
    bool seen = false;
    for (const std::string& n : notes) seen = seen || n.find(want) != std::string::npos;
    EXPECT_TRUE(seen) << want;
  }
  // Outside an upload nothing is listed or counted.
  const GMSG_KELR_U_WAYPOINT after = Record("AFTER", 1, 43.0);
  ASSERT_TRUE(T_KEELAR_bSaveGmsgWaypoint(&after, FALSE));
  T_KEELAR_vEndAutoUpload();
  EXPECT_EQ(Name(KEELAR_ru16LastSavedWaypt()), "AFTER");
}

// A mark acknowledgement while an export runs, and a store acknowledgement
// while an upload runs, walk no lists: nothing is deleted or sent.
TEST_F(KeelarWaypt, StrayAcknowledgementsDriveNoOtherTransfer) {
  const U16 a = Stored("EXA", 45.0, 1);
  const U16 b = Stored("EXB", 45.001, 1);
  auto* list = static_cast<U16*>(malloc(2 * sizeof(U16)));
  list[0] = a;
  list[1] = b;
  T_KEELAR_vExportToKeelar(KEELAR_pNewMultiPointData(2, list, 0, nullptr));
  ASSERT_TRUE(KEELAR_bExportActive());
  U64 uid = 0;
  GMSG_INFO info{};
  info.pStructMsg = &uid;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(T_KEELAR_bGmsgMarkMultipleAck(M_KEELAR, &info, nullptr, nullptr));
  EXPECT_EQ(Status(a), WP_STATUS_PERMANENT);
  EXPECT_EQ(Status(b), WP_STATUS_PERMANENT);
  EXPECT_TRUE(KEELAR_bExportActive());
  // The upload takes the lists over; the export's acknowledgements end.
  T_KEELAR_vStartAutoUpload();
  EXPECT_FALSE(KEELAR_bExportActive());
  GMSG_KELR_U_WAYPOINT ack = Record("EXA", 1, 45.0);
  info.pStructMsg = &ack;
  ASSERT_TRUE(T_KEELAR_bGmsgStoreAck(M_KEELAR, &info, nullptr, nullptr));
  EXPECT_TRUE(KEELAR_bUploadActive());
  T_KEELAR_vEndAutoUpload();
  EXPECT_EQ(Status(a), WP_STATUS_PERMANENT);
  EXPECT_EQ(Status(b), WP_STATUS_PERMANENT);
}

}  // namespace
