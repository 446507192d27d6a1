// The requests that hand the autopilot a route, a contour, or lists of
// items to export or delete, and the route and contour status changes:
// the route as a link record, the contour block in the link's unit with
// the active name of its label, an extension asked once each of the unit
// that started the following, the export and the multiple delete stepping
// on the autopilot's answers, and the keys the status changes leave. Names
// travel in the unit's own language (SLNG).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "source/autopilot/t_keelar.h"
#include "source/autopilot/t_keelar_multi.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_route.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/autopilot/t_keelar_sternix.h"
#include "source/common/language.h"
#include "source/core/u_unicode.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_keelar.h"
#include "source/nav/t_nav_keelar_store.h"
#include "source/navstore/t_nav_sternix.h"
#include "tests/nav/nav_test_env.h"

namespace {

using namespace navtest;

class KeelarRequests : public NavFixture {
 protected:
  void SetUp() override {
    NavFixture::SetUp();
    KEELAR_vStatusChange(KEELAR_STATUS_DISCONNECTED, 0);
    Drain();
  }
  void TearDown() override {
    KEELAR_vStatusChange(KEELAR_STATUS_DISCONNECTED, 0);
    Drain();
    NavFixture::TearDown();
  }
  // The navigation notices of contour following posted since the last
  // call (their sub-commands); everything else in the mailboxes dropped.
  static std::vector<int> Drain() {
    std::vector<int> ftc;
    while (void* p = L_MBOX_Receive(M_NAV)) {
      const auto* m = static_cast<const NAV_KEELAR_DATA_MSG*>(p);
      if (m->Header.Cmd == CMD_ID_NAV_KEELAR && m->eKlCmd == NAV_KEELAR_FTC) ftc.push_back(m->eKlSubCmd);
      H_MEMORY_vDumpMail(p);
    }
    for (MBOX m : {M_KEELAR, M_MENU})
      while (void* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
    return ftc;
  }
  static U16 StoreWaypoint(const char* name, double lat) {
    WAYPOINT w{};
    strncpy(w.sName, name, sizeof w.sName);
    w.vSetStatus(WP_STATUS_PERMANENT);
    w.u32DateTime = 500;
    const POSITION pos{lat, -93.0};
    (void)nv_DegrToMeter(&pos, &w.pt);
    return T_NAV_u16SaveWaypointFromKeelar(&w);
  }
  static bool IsWaypoint(U16 id) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
    return w != nullptr && (w->u8Status() == WP_STATUS_PERMANENT || w->u8Status() == WP_STATUS_TEMPORARY);
  }
  static U16 StoreTrack(const char* name) {
    auto* s = static_cast<STERNIX*>(calloc(1, sizeof(STERNIX)));
    strncpy(s->tHeader.sName, name, sizeof s->tHeader.sName);
    s->tHeader.nCount = 3;
    s->tHeader.u64UID = 0x1122334455667788ull;
    for (U32 i = 0; i < 3; ++i) s->aTrackPoints[i] = Mercator(45.0 + 0.001 * i, -93.0);
    const U16 slot = T_NAV_u16SaveSternixFromKeelar(s);
    free(s);
    return slot;
  }
  // Lists as the clients hand them over (malloc blocks).
  static KL_MULTIPOINT_DATA* Lists(const std::vector<U16>& waypoints, const std::vector<U16>& tracks) {
    auto copy = [](const std::vector<U16>& v) {
      auto* p = static_cast<U16*>(malloc(2 * (v.size() + 1)));
      if (!v.empty()) memcpy(p, v.data(), 2 * v.size());
      return p;
    };
    return KEELAR_pNewMultiPointData((U16)waypoints.size(), copy(waypoints), (U16)tracks.size(), copy(tracks));
  }
  // An answer of the autopilot; a store answer leads with its result (1
  // stored, 2 not).
  static void Answer(BOOLEAN (*handler)(MBOX, GMSG_INFO*, void*, void*), U32 u32Result = 1) {
    GMSG_INFO info{};
    GMSG_KELR_U_STERNIX body{};
    body.u32commFlags = u32Result;
    info.pStructMsg = &body;
    ASSERT_TRUE(handler(M_KEELAR, &info, nullptr, nullptr));
  }
};

// A name byte that the unit's language writes otherwise than language 0
// does: the waypoint, route and track records carry it as that language
// has it, and a received name comes back to the same byte.
TEST_F(KeelarRequests, NamesTravelInTheUnitsLanguage) {
  int language = -1;
  U8 byte = 0;
  U16 want = 0;
  for (int l = 1; l < NUMBER_OF_LANGUAGES && language < 0; ++l) {
    for (int b = 0x80; b <= 0xFF && language < 0; ++b) {
      const U8 in[2] = {(U8)b, 0};
      U16 mine[2] = {}, plain[2] = {};
      U_UNICODE_vFromXJ(mine, in, 2, l);
      U_UNICODE_vFromXJ(plain, in, 2, 0);
      if (mine[0] != plain[0] && mine[0] != 0) language = l, byte = (U8)b, want = mine[0];
    }
  }
  ASSERT_GE(language, 0) << "no language writes a byte otherwise";
  SetU32("SLNG", (U32)language);
  const char name[3] = {'A', (char)byte, 0};

  WAYPOINT w{};
  strncpy(w.sName, name, sizeof w.sName);
  w.vSetStatus(WP_STATUS_PERMANENT);
  w.pt = Mercator(45.0, -93.0);
  GMSG_KELR_U_WAYPOINT g;
  ASSERT_TRUE(T_KEELAR_bWaypointToGmsg(&w, &g));
  EXPECT_EQ(g.uName[1], want) << "waypoint record, language " << language;

  U8 back[12] = {};
  KEELAR_vNameFromLink(back, g.uName);
  EXPECT_EQ(back[1], byte) << "a received name";

  const U16 id = StoreWaypoint(name, 45.0);
  ROUTE r{};
  strncpy(r.sName, name, sizeof r.sName);
  r.vSetCount(1);
  r.anWaypoint[0] = id;
  GMSG_KELR_U_ROUTE rg;
  ASSERT_TRUE(T_KEELAR_bRouteToGmsg(&rg, &r));
  EXPECT_EQ(rg.uName[1], want) << "route record";
  T_KEELAR_vFreeRouteGmsg(&rg);

  STERNIX s{};
  strncpy(s.tHeader.sName, name, sizeof s.tHeader.sName);
  GMSG_KELR_U_STERNIX sg{};
  ASSERT_TRUE(T_KEELAR_bSternixToGmsg(&sg, &s, FALSE, FALSE));
  EXPECT_EQ(sg.uName[1], want) << "track record";
}

// A stored route as the record request 4 sends: its name, count and
// creation time, one waypoint record per point in route order with the
// point's name, kind and position; refused without points and when a point
// names no waypoint.
TEST_F(KeelarRequests, AStoredRouteBecomesALinkRecord) {
  const U16 a = StoreWaypoint("ALPHA", 45.0), b = StoreWaypoint("BRAVO", 45.01);
  ROUTE r{};
  strncpy(r.sName, "LAKE ROUTE", sizeof r.sName);
  r.u32DateTime = 777;
  r.vSetCount(3);
  r.anWaypoint[0] = a;
  r.anWaypoint[1] = b;
  r.anWaypoint[2] = a;
  GMSG_KELR_U_ROUTE g;
  ASSERT_TRUE(T_KEELAR_bRouteToGmsg(&g, &r));
  std::string name;
  for (size_t i = 0; i < 20 && g.uName[i] != 0; ++i) name += (char)g.uName[i];
  EXPECT_EQ(name, "LAKE ROUTE");
  EXPECT_EQ(g.u32Count, 3u);
  EXPECT_EQ(g.u32DateTime, 777u);
  EXPECT_EQ(g.u32LastUsed, 777u);
  EXPECT_EQ(g.u32commFlags | g.u32TargetPt | g.u32TotalLengthFt, 0u) << "the sender sets these";
  ASSERT_EQ(g.daWaypts.nMembers, 3);
  const auto* w = static_cast<const GMSG_KELR_U_WAYPOINT*>(g.daWaypts.pData);
  const char* names[] = {"ALPHA", "BRAVO", "ALPHA"};
  for (int i = 0; i < 3; ++i) {
    std::string n;
    for (size_t k = 0; k < 12 && w[i].uName[k] != 0; ++k) n += (char)w[i].uName[k];
    EXPECT_EQ(n, names[i]) << i;
    EXPECT_EQ(w[i].u8status, WP_STATUS_PERMANENT);
    EXPECT_NEAR(w[i].s32coordX, -93.0 * 6000000.0, 60.0);
  }
  EXPECT_NEAR(w[1].s32coordY, 45.01 * 6000000.0, 60.0);
  T_KEELAR_vFreeRouteGmsg(&g);

  ROUTE empty{};
  EXPECT_FALSE(T_KEELAR_bRouteToGmsg(&g, &empty));
  T_KEELAR_vFreeRouteGmsg(&g);
  r.anWaypoint[1] = 0x0FFE;  // no waypoint there
  EXPECT_FALSE(T_KEELAR_bRouteToGmsg(&g, &r));
  T_KEELAR_vFreeRouteGmsg(&g);
}

// A contour to follow: its points travel in the link's unit (millionths of
// a degree times 6), the active name is "Contour" and the label's number;
// the autopilot's asks for more of it reach the navigation task once each
// while this unit started the following, none after its end.
TEST_F(KeelarRequests, AContourIsSentAndExtendedOnceForEachAsk) {
  const POINT points[2] = {{-93000000, 45000000}, {-93000100, 45000100}};
  STERNIX* block = KEELAR_pNewContourBlock(points, 2, "15");
  ASSERT_NE(block, nullptr);
  KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR, 0);
  KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR_EXTEND, 0);
  EXPECT_TRUE(Drain().empty()) << "another unit started it";

  T_KEELAR_vStartFollowContourData(block);
  EXPECT_EQ(block->aTrackPoints[0].x, -558000000);
  EXPECT_EQ(block->aTrackPoints[0].y, 270000000);
  char name[12] = {};
  KEELAR_vGetActiveStr(name);
  EXPECT_STREQ(name, "Contour 15");

  KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR_EXTEND, 1);
  KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR_EXTEND, 2);
  EXPECT_EQ(Drain(), std::vector<int>{NAV_KL_FTC_EXTEND}) << "one ask while one is under way";
  STERNIX* more = KEELAR_pNewContourBlock(points, 2, nullptr);
  T_KEELAR_vUpdateFollowContour(more, 32);
  H_MEMORY_vFree(more);
  KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR_EXTEND, 3);
  EXPECT_EQ(Drain(), std::vector<int>{NAV_KL_FTC_EXTEND}) << "the extension served, the next ask";

  KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR_CANCEL, 0);
  EXPECT_EQ(Drain(), std::vector<int>{NAV_KL_FTC_NOTIFY_END});
  EXPECT_EQ(U32Key("IPMD"), 0u);
  KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR_EXTEND, 4);
  EXPECT_TRUE(Drain().empty()) << "ended";
  H_MEMORY_vFree(block);
}

// An extension the navigation task answers with nothing, or whose
// request is dropped (no autopilot to take it), does not keep the next
// ask of the autopilot from reaching the navigation task.
TEST_F(KeelarRequests, AnExtensionNotSentLetsTheNextAskThrough) {
  const POINT points[2] = {{-93000000, 45000000}, {-93000100, 45000100}};
  STERNIX* block = KEELAR_pNewContourBlock(points, 2, "15");
  T_KEELAR_vStartFollowContourData(block);
  H_MEMORY_vFree(block);
  KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR, 0);
  (void)Drain();

  KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR_EXTEND, 1);
  ASSERT_EQ(Drain(), std::vector<int>{NAV_KL_FTC_EXTEND});
  // The navigation task could not trace further: an empty extension.
  STERNIX* none = KEELAR_pNewContourBlock(nullptr, 0, nullptr);
  T_KEELAR_vUpdateFollowContour(none, 32);
  H_MEMORY_vFree(none);
  KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR_EXTEND, 2);
  ASSERT_EQ(Drain(), std::vector<int>{NAV_KL_FTC_EXTEND});

  // The extension's request dropped (the link is not connected here).
  KEELAR_DATA_MSG extend{};
  extend.eKeelarCmd = KL_CMD_EXTEND_FTC;
  extend.pMsgData = KEELAR_pNewContourBlock(points, 2, nullptr);
  KEELAR_vRequest(&extend);
  EXPECT_EQ(extend.pMsgData, nullptr) << "released";
  KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR_EXTEND, 3);
  EXPECT_EQ(Drain(), std::vector<int>{NAV_KL_FTC_EXTEND}) << "the ask after a dropped extension";
}

// The route, contour and heading-autopilot recording rows from a known
// state, with the keys they leave. The heading autopilot recording (24)
// is no navigation, yet its mode 4 and the recording stay shown while
// both last (the tail's mode 0 would hide them at once).
TEST_F(KeelarRequests, RouteAndContourStatusChangesLeaveTheirKeys) {
  struct STEP {
    U32 change;
    U16 param;
  };
  struct ROW {
    const char* name;
    std::vector<STEP> steps;
    std::map<std::string, U32> keys;
  } rows[] = {
      {"a route toward its start", {{KEELAR_STATUS_ROUTE_TO_START, 0}}, {{"IPMD", 8}, {"IPNO", 1}}},
      {"a route toward its end", {{KEELAR_STATUS_ROUTE_TO_END, 5}}, {{"IPMD", 7}, {"IPNO", 1}}},
      {"a route cancelled", {{KEELAR_STATUS_ROUTE_TO_END, 0}, {KEELAR_STATUS_ROUTE_CANCEL, 0}},
       {{"IPMD", 0}, {"IPNO", 0}, {"INIP", 0}}},
      {"a route ended by the disconnection", {{KEELAR_STATUS_ROUTE_TO_END, 0}, {KEELAR_STATUS_DISCONNECTED, 0}},
       {{"IPMD", 0}, {"IPNO", 0}, {"INIP", 0}}},
      {"a contour followed", {{KEELAR_STATUS_FTCONTOUR, 0}}, {{"IPMD", 9}, {"IPNO", 1}}},
      {"a recording's update changes nothing but the tail",
       {{KEELAR_STATUS_FTCONTOUR, 0}, {KEELAR_STATUS_RECORD_UPDATE, 1}}, {{"IPMD", 9}, {"IPNO", 1}}},
      {"a contour cancelled", {{KEELAR_STATUS_FTCONTOUR, 0}, {KEELAR_STATUS_FTCONTOUR_CANCEL, 0}},
       {{"IPMD", 0}, {"IPNO", 0}}},
      {"the heading autopilot records", {{KEELAR_STATUS_AUTOPILOT_RECORD, 0}},
       {{"IPMD", 4}, {"IPRA", 1}, {"IPNO", 0}}},
      {"its recording ends", {{KEELAR_STATUS_AUTOPILOT_RECORD, 0}, {KEELAR_STATUS_RECORDING, 0}},
       {{"IPMD", 0}, {"IPRA", 0}}},
      {"a motor state during it keeps the mode",
       {{KEELAR_STATUS_AUTOPILOT_RECORD, 0}, {KEELAR_STATUS_MOTOR_STATE, 2}}, {{"IPMD", 4}, {"IPRA", 1}}},
      {"the data erased with no export under way", {{KEELAR_STATUS_TWR_ERASED, 0}}, {{"IPMD", 0}, {"IPNO", 0}}},
  };
  for (const ROW& row : rows) {
    SCOPED_TRACE(row.name);
    KEELAR_vStatusChange(KEELAR_STATUS_DISCONNECTED, 0);
    SetU32("INIP", 1);
    for (const STEP& s : row.steps) KEELAR_vStatusChange(s.change, s.param);
    for (const auto& [key, value] : row.keys) EXPECT_EQ(U32Key(key.c_str()), value) << key;
    EXPECT_EQ(KEELAR_bRouteActive(), U32Key("IPMD") == 7 || U32Key("IPMD") == 8);
    Drain();
  }
}

// A multiple delete: each waypoint that is there is marked on the
// autopilot and deleted here, one at each of the autopilot's answers, a
// missing one skipped; then the recorded track; then it ends. An export
// started meanwhile closes the delete (its rest deleted on the unit) and
// takes the lists over: the delete's answers no longer delete anything.
TEST_F(KeelarRequests, AMultipleDeleteGoesOnAtEachAnswer) {
  const U16 a = StoreWaypoint("ALPHA", 45.0), b = StoreWaypoint("BRAVO", 45.01);
  const U16 slot = StoreTrack("TRK");
  ASSERT_NE(slot, NAV_NONE_ID);
  T_KEELAR_vDeleteWptsSternixs(Lists({a, 0x0FFE, b}, {slot}));
  EXPECT_TRUE(KEELAR_bMultiDeleteActive());
  EXPECT_FALSE(IsWaypoint(a));
  EXPECT_TRUE(IsWaypoint(b));
  Answer(&T_KEELAR_bGmsgMarkMultipleAck);
  EXPECT_FALSE(IsWaypoint(b)) << "the missing one skipped";
  EXPECT_NE(T_NAV_pGetSternix(slot)->tHeader.nCount, 0u);
  Answer(&T_KEELAR_bGmsgMarkMultipleAck);
  EXPECT_EQ(T_NAV_pGetSternix(slot)->tHeader.nCount, 0u);
  EXPECT_TRUE(KEELAR_bMultiDeleteActive());
  Answer(&T_KEELAR_bGmsgMarkMultipleAck);
  EXPECT_FALSE(KEELAR_bMultiDeleteActive());

  const U16 c = StoreWaypoint("CHARLIE", 45.02), d = StoreWaypoint("DELTA", 45.03), e = StoreWaypoint("ECHO", 45.04);
  T_KEELAR_vDeleteWptsSternixs(Lists({c, d}, {}));
  EXPECT_FALSE(IsWaypoint(c));
  T_KEELAR_vExportToKeelar(Lists({e}, {}));
  EXPECT_FALSE(KEELAR_bMultiDeleteActive());
  EXPECT_FALSE(IsWaypoint(d)) << "the delete closed: its rest deleted on the unit";
  EXPECT_TRUE(KEELAR_bExportActive());
  Answer(&T_KEELAR_bGmsgMarkMultipleAck);
  EXPECT_TRUE(IsWaypoint(e)) << "an export's lists are not deleted";
  Drain();
}

// An export: the first item goes once the autopilot has erased its data
// (status change 28), then one at each store answer, a missing one
// skipped, and the export ends after the last; nothing of it is deleted.
TEST_F(KeelarRequests, AnExportGoesOnAtEachStoreAnswer) {
  const U16 a = StoreWaypoint("ALPHA", 45.0);
  const U16 slot = StoreTrack("TRK");
  T_KEELAR_vExportToKeelar(Lists({0x0FFE, a}, {slot}));
  EXPECT_TRUE(KEELAR_bExportActive());
  KEELAR_vStatusChange(KEELAR_STATUS_TWR_ERASED, 0);  // the waypoint
  EXPECT_TRUE(KEELAR_bExportActive());
  Answer(&T_KEELAR_bGmsgStoreAck);  // the track
  EXPECT_TRUE(KEELAR_bExportActive());
  Answer(&T_KEELAR_bGmsgStoreAck);  // the end
  EXPECT_FALSE(KEELAR_bExportActive());
  EXPECT_TRUE(IsWaypoint(a));
  EXPECT_NE(T_NAV_pGetSternix(slot)->tHeader.nCount, 0u);
  EXPECT_STREQ(T_NAV_ALARM_pcLastNote(), "Nav data successfully exported to Keelar.");
  Drain();
}

// An item the autopilot answers it did not store: the export goes on, but
// does not end as a success.
TEST_F(KeelarRequests, AnExportWithARefusedItemIsNotReportedExported) {
  const U16 a = StoreWaypoint("ALPHA", 45.0), b = StoreWaypoint("BRAVO", 45.01);
  T_KEELAR_vExportToKeelar(Lists({a, b}, {}));
  KEELAR_vStatusChange(KEELAR_STATUS_TWR_ERASED, 0);
  Answer(&T_KEELAR_bGmsgStoreAck, 2);  // ALPHA refused: BRAVO goes
  EXPECT_TRUE(KEELAR_bExportActive());
  Answer(&T_KEELAR_bGmsgStoreAck);
  EXPECT_FALSE(KEELAR_bExportActive());
  EXPECT_STREQ(T_NAV_ALARM_pcLastNote(), "Exporting nav data to Keelar. Please wait.");
  Drain();
}

// A multiple delete that cannot reach the autopilot (its request dropped,
// or the link lost on the way) still deletes every item on the unit: the
// manager has reported them deleted.
TEST_F(KeelarRequests, AMultipleDeleteNotReachingTheAutopilotDeletesOnTheUnit) {
  const U16 a = StoreWaypoint("ALPHA", 45.0);
  const U16 slot = StoreTrack("TRK");
  KEELAR_DATA_MSG m{};
  m.eKeelarCmd = KL_CMD_DELETE_DATA;
  m.pMsgData = Lists({a}, {slot});
  KEELAR_vRequest(&m);  // no autopilot connected here
  EXPECT_EQ(m.pMsgData, nullptr);
  EXPECT_FALSE(IsWaypoint(a));
  EXPECT_EQ(T_NAV_pGetSternix(slot)->tHeader.nCount, 0u);

  const U16 b = StoreWaypoint("BRAVO", 45.01), c = StoreWaypoint("CHARLIE", 45.02);
  T_KEELAR_vDeleteWptsSternixs(Lists({b, c}, {}));
  EXPECT_FALSE(IsWaypoint(b));
  EXPECT_TRUE(IsWaypoint(c)) << "waits for the autopilot's answer";
  KEELAR_vTransfersLinkLost();
  EXPECT_FALSE(KEELAR_bMultiDeleteActive());
  EXPECT_FALSE(IsWaypoint(c));
  Drain();
}

}  // namespace
