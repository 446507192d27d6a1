// The recorded-track store: the retrace record built from the current
// track, the unique id against sha1sum, oversized records refused, and the
// closest point.
#include <stdio.h>

#include "source/nav/t_nav_sternix_cursor.h"
#include "source/nav/t_nav_track.h"
#include "source/navcalc/u_nav_track.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/startup/t_startup_edit.h"
#include "source/nav/t_nav_keelar_store.h"
#include "source/nav/t_nav_track.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_points_list.h"
#include "tests/nav/nav_test_env.h"

namespace {

using namespace navtest;

// Empties the current track under the navigation data lock and deletes every recorded track, so
// the first add lands in slot 0.
class Sternix : public NavFixture {
 protected:
  void SetUp() override {
    NavFixture::SetUp();
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_vEmptyCurrentTrack();
    L_MUTEX_Unlock(RES_NAV_DATA);
    for (U32 i = 0; i < NAV_STERNIXS; ++i) (void)T_NAV_bDeleteSternix(i, TRUE);
  }
  // Points run 100 apart along y = 5000. Only NAV_STERNIX_POINTS are filled, but nCount keeps n,
  // which lets OversizedRecordsAreRefused build a record claiming more points than fit.
  static STERNIX Record(U32 n, const char* name) {
    STERNIX s;
    memset(&s, 0, sizeof s);
    s.tHeader.nCount = n;
    s.tHeader.u32DateTime = 12345;
    strncpy(s.tHeader.sName, name, sizeof s.tHeader.sName);
    for (U32 i = 0; i < n && i < NAV_STERNIX_POINTS; ++i) s.aTrackPoints[i] = POINT{(S32)i * 100, 5000};
    return s;
  }
};

// A trail every 10 m due east, spacing 50 m, SIBT 528 m: the newest point,
// then every sixth older one, until the next would make 528 m.
TEST_F(Sternix, RetraceOfAStraightTrail) {
  // 80 points 10 apart, so the newest is index 79 at origin.x + 790.
  TRACK* t = T_NAV_pGetCurrentTrackPtr();
  const POINT origin = Mercator(0.001, 10.0);
  for (S32 i = 0; i < 80; ++i) U_NAV_vAddTrackPoint(t, {origin.x + 10 * i, origin.y}, 100, FALSE);
  SetFloat("SIBT", 528.0f);
  SetU32("SIID", 7);
  T_NAV_TWR_vCreateRetravoSternix(50.0);
  const STERNIX* s = T_NAV_pGetSternix(0);
  ASSERT_EQ(s->tHeader.nCount, 9u);
  // k = 0 keeps index 79 and k = 8 keeps index 31. That spans 48 points of 10, i.e. 480, so one
  // more leg of 60 would reach 540, past SIBT's 528.
  for (U32 k = 0; k < 9; ++k) EXPECT_EQ(s->aTrackPoints[k].x, origin.x + 10 * (79 - 6 * (S32)k)) << k;
  // The name takes the number from SIID (7 gives SX0007), and SIID moves on to 8.
  EXPECT_STREQ(s->tHeader.sName, "SX0007");
  EXPECT_EQ(U32Key("SIID"), 8u);
  EXPECT_EQ(s->tHeader.u32Color, 17u);
  EXPECT_EQ(s->tHeader.u32Style, 1u);
  // 480 m is about 1575 ft; the 16 ft tolerance covers the ground distance differing from map
  // units.
  EXPECT_NEAR(s->tHeader.u32TotalLengthFt, 480 / 0.3048, 16) << "eight legs of 60 m, ground distance";
  // The lower-left x is that of the oldest kept point, index 31.
  EXPECT_EQ(s->tHeader.ptLowerLeft.x, origin.x + 10 * 31);
  // Bits 44 to 47 of the id hold 6, the same 0x6000 that is set in the high word in the next test.
  EXPECT_EQ(s->tHeader.u64UID >> 44 & 0xF, 6u);
}

// Rebuilds the expected id outside the code under test. The file holds the six MAC bytes, the
// name, the count 3 as four little-endian bytes and the date 0x01020304 little-endian, and sha1sum
// hashes it.
TEST_F(Sternix, UniqueIdIsTheSha1OfMacNameCountAndDate) {
  SetU32("SMAC", 0x123456);
  STERNIX s = Record(3, "SX0009");
  s.tHeader.u32DateTime = 0x01020304;
  U_KEELAR_COMMON_vGenerateSternixUID(&s);
  char mac[18] = {};
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  unsigned m[6];
  ASSERT_EQ(sscanf(mac, "%x:%x:%x:%x:%x:%x", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]), 6);
  EXPECT_EQ(m[0], 0x02u);
  const std::string path = dbtest::Install().base + "/uid.bin";
  FILE* f = fopen(path.c_str(), "wb");
  for (unsigned b : m) fputc((int)b, f);
  fputs("SX0009", f);
  const U8 tail[8] = {3, 0, 0, 0, 4, 3, 2, 1};
  fwrite(tail, 1, 8, f);
  fclose(f);
  FILE* p = popen(("sha1sum " + path).c_str(), "r");
  char hex[41] = {};
  ASSERT_EQ(fread(hex, 1, 40, p), 40u);
  pclose(p);
  // The first eight hex digits form the low word. The next eight are cut to their low 12 bits, and
  // 6 goes into bits 12 to 15 of the high word.
  const U32 h0 = (U32)std::stoul(std::string(hex, 8), nullptr, 16);
  const U32 h1 = (U32)std::stoul(std::string(hex + 8, 8), nullptr, 16);
  EXPECT_EQ(s.tHeader.u64UID, (U64)h0 | (U64)((h1 & 0x0FFF) | 0x6000) << 32);
}

// Here 353 points are refused both by add and by a direct store into slot 4, while 352 are
// accepted into slot 0.
TEST_F(Sternix, OversizedRecordsAreRefused) {
  STERNIX big = Record(353, "BIG");
  EXPECT_EQ(T_NAV_u16SternixAdd(&big), NAV_NONE_ID);
  T_NAV_vSternixStore(4, &big, TRUE, FALSE);
  EXPECT_EQ(T_NAV_pGetSternix(4)->tHeader.nCount, 0u);
  STERNIX ok = Record(352, "FULL");
  EXPECT_EQ(T_NAV_u16SternixAdd(&ok), 0);
  EXPECT_EQ(T_NAV_u16FindSternix(&ok), 0);
  EXPECT_EQ(T_NAV_TWR_u16GetMaxUsedSternix(), 1);
}

// With no points, the index is 0, the bearing 0 and the distance 0xFFFFFFFF. Starting brg and dist
// at 1 shows the call writes them.
TEST_F(Sternix, ClosestPoint) {
  STERNIX s = Record(0, "E");
  U32 brg = 1, dist = 1;
  EXPECT_EQ(T_NAV_u32FindClosestSternixPoint2Pos({0, 5000}, &s, &brg, &dist), 0u);
  EXPECT_EQ(brg, 0u);
  EXPECT_EQ(dist, 0xFFFFFFFFu);
  s = Record(3, "T");
  s.aTrackPoints[0] = {-300, 0};
  s.aTrackPoints[1] = {-100, 0};
  s.aTrackPoints[2] = {-100, 0};  // as close as the one before: the first wins
  // The query point is east of (-100, 0), so the bearing to the point is 270 and the distance 100.
  EXPECT_EQ(T_NAV_u32FindClosestSternixPoint2Pos({0, 0}, &s, &brg, &dist), 1u);
  EXPECT_NEAR(dist, 100, 1);
  EXPECT_EQ(brg, 270u);
}

}  // namespace

namespace {

using namespace navtest;

class SternixCursor : public Sternix {
 protected:
  // Gives the record a unique id before adding it and returns the slot, or NAV_NONE_ID when
  // refused.
  U16 Store(const char* name, U32 n = 3) {
    STERNIX s = Record(n, name);
    U_KEELAR_COMMON_vGenerateSternixUID(&s);
    return T_NAV_u16SternixAdd(&s);
  }
};

// SIID 7 with SX0007 and SX0008 taken skips to SX0009 and leaves SIID at 9. SIID 9999 with SX9999
// taken wraps to SX0001 and leaves SIID at 1.
TEST_F(SternixCursor, CopyNamesTheNextFreeNumber) {
  const struct {
    U32 siid;
    std::vector<const char*> existing;
    const char* expect;
    U32 siidAfter;
  } cases[] = {{7, {"SX0007", "SX0008"}, "SX0009", 9}, {9999, {"SX9999"}, "SX0001", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    // Reruns the fixture's SetUp so each case starts with no recorded tracks.
    SetUp();
    for (const char* n : c.existing) ASSERT_NE(Store(n), NAV_NONE_ID);
    SetU32("SIID", c.siid);
    T_NAV_vUpdateCursorSternix(0);
    T_NAV_vShowCopyCursorSternixMenu();
    T_NAV_vCopyCursorSternix();
    // The copy goes in the first slot after the stored records.
    const STERNIX* copy = T_NAV_pGetSternix((U32)c.existing.size());
    EXPECT_STREQ(copy->tHeader.sName, c.expect);
    EXPECT_EQ(U32Key("SIID"), c.siidAfter);
    EXPECT_NE(copy->tHeader.u64UID, T_NAV_pGetSternix(0)->tHeader.u64UID) << "a new id";
    EXPECT_EQ(T_NAV_nCursorSternix(), NAV_NONE_ID);
  }
}

TEST_F(SternixCursor, MoveKeepsNameAndIdAndAnEmptySourceIsRefused) {
  ASSERT_EQ(Store("KEEP"), 0);
  const U64 uid = T_NAV_pGetSternix(0)->tHeader.u64UID;
  T_NAV_vUpdateCursorSternix(0);
  T_NAV_vShowMoveCursorSternixMenu();
  // Clears earlier clicks so only the move's own click is seen.
  DrainClicks();
  T_NAV_vMoveCursorSternix();
  EXPECT_STREQ(T_NAV_pGetSternix(0)->tHeader.sName, "KEEP");
  EXPECT_EQ(T_NAV_pGetSternix(0)->tHeader.u64UID, uid);
  // A move rewrites the record in place: still one record, with the same name and id.
  EXPECT_EQ(T_NAV_TWR_u16GetSternixCount(), 1);

  T_NAV_vUpdateCursorSternix(0);
  T_NAV_vShowMoveCursorSternixMenu();
  (void)T_NAV_bDeleteSternix(0, TRUE);  // deleted while the menu is open
  DrainClicks();
  T_NAV_vMoveCursorSternix();
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(T_NAV_TWR_u16GetSternixCount(), 0) << "no empty slot stored";
  EXPECT_EQ(FloatKey("IPIO"), 3.0f);
  EXPECT_EQ(T_NAV_pMoveCopySternix()->tHeader.nCount, 0u) << "no preview left";
}

}  // namespace

namespace {

TEST_F(SternixCursor, ListsByNameTimeAndDistance) {
  for (const char* n : {"B", "C", "A"}) ASSERT_NE(Store(n), NAV_NONE_ID);
  // B is slot 0, C slot 1 and A slot 2.
  T_NAV_pGetSternix(0)->tHeader.u32DateTime = 99999;  // B newest
  T_NAV_pGetSternix(2)->tHeader.u32ClosestDTG = 5;  // A closest
  T_NAV_pGetSternix(0)->tHeader.u32ClosestDTG = 50;
  T_NAV_pGetSternix(1)->tHeader.u32ClosestDTG = 500;
  U32 n = 0;
  U16 list[NAV_STERNIXS] = {};
  // The plain list is in name order, A B C, which is slots 2 0 1.
  T_NAV_vGetSternixs(&n, list);
  EXPECT_EQ(std::vector<U16>(list, list + n), (std::vector<U16>{2, 0, 1}));
  // Mode 1 puts the newest first: B with date 99999.
  T_NAV_vGetSortedSternixs(1, n, list);
  EXPECT_EQ(list[0], 0);
  // Mode 2 orders by closest distance: A 5, B 50, C 500.
  T_NAV_vGetSortedSternixs(2, n, list);
  EXPECT_EQ(std::vector<U16>(list, list + n), (std::vector<U16>{2, 0, 1}));
}

}  // namespace

namespace {

// Items stored for the autopilot are filed under the default group (the
// collection at the next start deletes anything no group reaches), except
// temporary waypoints; a shared route from the autopilot shares the locked
// waypoints it uses and is announced on the unit link, a locked one not.
int s_nAnnounced = 0;
// Installed as the unit-link senders, these three only count announcements and return a rising id.
U16 Announce(const WAYPOINT*) { return (U16)++s_nAnnounced; }
U16 AnnounceEdit(U16, WAYPOINT*) { return (U16)++s_nAnnounced; }
U16 AnnounceRoute(const ROUTE*) { return (U16)++s_nAnnounced; }

// In the first case the permanent waypoint joins the default group, and the shared route makes
// locked b shared. That announces two adds, one edit for b and the route: 4. In the second case
// the temporary waypoint stays out of the group, and the locked route leaves b locked, so only the
// two adds are announced.
TEST_F(SternixCursor, ItemsFromTheAutopilotAndSavedTracksJoinTheDefaultGroup) {
  U_CONJUNX_u16SendWayPointAdd_Install(&Announce);
  U_CONJUNX_u16SendWayPointEdit_Install(&AnnounceEdit);
  U_CONJUNX_u16SendRouteAdd_Install(&AnnounceRoute);
  // The default group holds item ids, so routes, tracks and recorded tracks are checked through
  // their NAV_u16Make…Id forms.
  auto linked = [](U16 id) { return T_NAV_GROUP_DATA_bIsInGroup(T_NAV_GROUP_DATA_nGetDefaultGroup(), id, nullptr) != FALSE; };
  auto waypoint = [](U8 status, double lat, bool locked) {
    WAYPOINT w;
    memset(&w, 0, sizeof w);
    w.vSetStatus(status);
    w.vSetWpNotShared(locked ? TRUE : FALSE);
    w.pt = Mercator(lat, -93.0);
    strncpy(w.sName, "K", sizeof w.sName);
    return w;
  };
  struct Case {
    const char* what;
    U8 status;
    bool lockedRoute;
    bool linkedWaypoint;
    bool sharedAfter;
    int announced;  // waypoint adds, edits and the route
  } cases[] = {
      {"permanent waypoint, shared route", WP_STATUS_PERMANENT, false, true, true, 2 + 1 + 1},
      {"temporary waypoint, locked route", WP_STATUS_TEMPORARY, true, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_nAnnounced = 0;
    const WAYPOINT a = waypoint(c.status, 45.0, false), b = waypoint(WP_STATUS_PERMANENT, 45.01, true);
    const U16 ida = T_NAV_u16SaveWaypointFromKeelar(&a), idb = T_NAV_u16SaveWaypointFromKeelar(&b);
    ASSERT_NE(ida, NAV_NONE_ID);
    ASSERT_NE(idb, NAV_NONE_ID);
    EXPECT_EQ(linked(ida), c.linkedWaypoint);
    ROUTE r;
    memset(&r, 0, sizeof r);
    strncpy(r.sName, "FROM KEELAR", sizeof r.sName);
    r.vSetCount(2);
    r.anWaypoint[0] = ida;
    r.anWaypoint[1] = idb;
    r.vSetRtNotShared(c.lockedRoute ? TRUE : FALSE);
    const U16 slot = T_NAV_u16SaveRouteFromKeelar(&r);
    ASSERT_NE(slot, NAV_NONE_ID);
    // Saving the route from the autopilot also makes it the last route.
    EXPECT_EQ(S32Key("CLRT"), (S32)slot);
    EXPECT_TRUE(linked(NAV_u16MakeRouteId(slot)));
    EXPECT_EQ(T_NAV_TWR_pGetWaypoint(idb)->bWpNotShared() == FALSE, c.sharedAfter);
    EXPECT_EQ(s_nAnnounced, c.announced);
  }
  // A copied recorded track and a saved current track.
  ASSERT_NE(Store("SX0001"), NAV_NONE_ID);
  T_NAV_vUpdateCursorSternix(0);
  T_NAV_vShowCopyCursorSternixMenu();
  T_NAV_vCopyCursorSternix();
  // The copy of slot 0 lands in slot 1 and is filed in the default group like autopilot items.
  EXPECT_TRUE(linked(NAV_u16MakeSternixId(1)));
  TRACK* t = T_NAV_pGetCurrentTrackPtr();
  const POINT o = Mercator(45.0, -93.0);
  for (S32 i = 0; i < 5; ++i) U_NAV_vAddTrackPoint(t, {o.x + 50 * i, o.y}, 100, FALSE);
  T_NAV_vSaveCurrentTrack();
  // The saved current track's id combines track index 0 with this unit's id.
  EXPECT_TRUE(linked(NAV_u16MakeTrackId(0, T_NAV_GROUP_DATA_u16Getu7UnitID())));
  // Removes the counting senders so later tests do not announce into them.
  U_CONJUNX_u16SendWayPointAdd_Install(nullptr);
  U_CONJUNX_u16SendWayPointEdit_Install(nullptr);
  U_CONJUNX_u16SendRouteAdd_Install(nullptr);
}

}  // namespace

namespace {

using namespace navtest;

// The track at the cursor: one shown within ten pixels of the pane (at one
// pixel per metre, 10 m), or the one already picked.
TEST_F(SternixCursor, TheTrackNearTheCursorIsFoundWithinTenPixels) {
  // Points lie on x = 0 at y 200, 120 and 50. (0, 131) sits on the leg from 200 to 120 yet is 11
  // from its nearest point, and the case expects no track, so only points are measured, not legs.
  STERNIX s = Record(3, "N");
  s.aTrackPoints[0] = POINT{0, 200};
  s.aTrackPoints[1] = POINT{0, 120};
  s.aTrackPoints[2] = POINT{0, 50};
  const U16 slot = T_NAV_u16SternixAdd(&s);
  ASSERT_LT(slot, NAV_STERNIXS);
  // Both flags are set so the track counts as shown on the chart.
  T_NAV_pGetSternixHeader((U32)slot)->u32Visible = 1;
  T_NAV_pGetSternixHeader((U32)slot)->u32DisplayedOnChart = 1;
  // The pane scale the ten-pixel cases assume.
  SetU32("ICPM", 1u << 20);
  // Clears any picked track so the search alone decides the first cases.
  T_NAV_vUpdateCursorSternix(NAV_NONE_ID);
  const struct {
    S32 x, y;
    U16 expected;
  } cases[] = {{5, 118, slot}, {0, 131, NAV_NONE_ID}, {12, 120, NAV_NONE_ID}, {-9, 50, slot}};
  for (const auto& c : cases) {
    SetU32("ICLN", (U32)c.x);
    SetU32("ICLT", (U32)c.y);
    // (5, 118) is about 5.4 from (0, 120) and (-9, 50) is 9 from (0, 50), so both are found. (12,
    // 120) is 12 away and is not.
    EXPECT_EQ(T_NAV_nNearByCursorSternix(), c.expected) << c.x << "," << c.y;
  }
  // Without a cursor position, nothing; a picked track wins over the search.
  H_DATABASE_vDeleteEntry(FCID("ICLN"));
  // Without ICLN the cursor position is unknown and no track is reported.
  EXPECT_EQ(T_NAV_nNearByCursorSternix(), NAV_NONE_ID);
  SetU32("ICLN", 4000);
  H_DATABASE_bUpdateEverythingU32(FCID("ICIT"), slot, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  // ICLN 4000 is far from every point, yet the track named in ICIT is still returned.
  EXPECT_EQ(T_NAV_nNearByCursorSternix(), slot);
}

}  // namespace
