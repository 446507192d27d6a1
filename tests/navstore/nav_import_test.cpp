// Navigation data leaving the unit and coming back: a store exported to a
// card folder, wiped and imported again holds the same items, groups and
// links; a card imported twice adds nothing; the selection export; the
// store wipe; the stream taken back from the PC (kept until it ends
// cleanly); and the sorted point lists of the selection dialogs.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_data.h"
#include "source/navstore/t_nav_data_export.h"
#include "source/navstore/t_nav_data_import.h"
#include "source/navstore/t_nav_data_space.h"
#include "source/navstore/t_nav_data_stream.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_points_list.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wipe.h"
#include "source/platform/platform.h"
#include "source/ui/t_keyboard.h"
#include "source/graphics/graphics_upcalls.h"
#include "tests/navstore/nav_file_helpers.h"
#include "tests/navstore/nav_store_fixture.h"
#include "tests/support/db_test_env.h"

namespace fs = std::filesystem;

namespace {

// Binding the reference at namespace scope runs dbtest::Install() before any test in this file.
dbtest::TempInstall& s_install = dbtest::Install();

// The card folder. File-system calls resolve it with PLATFORM_sResolvePath, while the export and
// import functions are handed it unresolved.
constexpr const char* CARD = "/usr/tessix/card42/TESSIX";

// Reruns the start-up under RES_NAV_DATA; reloading after an import or a stream shows what
// actually reached flash.
void vReload() {
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
}

U16 u16Root() { return T_NAV_GROUP_DATA_nGetRootGroup(); }

// The record is value-initialised to zeros, the date is when + x, and the position is (x, 2x), so
// waypoints with different x differ in content; "B" at x 200 gets the date 0x5A0000C8. The
// waypoint is added with FALSE and not linked, so callers link it where they need it.
U16 u16Waypoint(const char* name, S32 x, U8 status = WP_STATUS_PERMANENT, U32 when = 0x5A000000u) {
  WAYPOINT w{};
  w.vSetStatus(status);
  w.u8Icon = 7;
  w.u32DateTime = when + (U32)x;
  w.pt = POINT{x, 2 * x};
  strncpy(w.sName, name, sizeof w.sName);
  const U16 id = T_NAV_TWR_nAddWaypoint(&w, FALSE);
  EXPECT_NE(id, NAV_NONE_ID) << name;
  return id;
}

// A group with no body yet, linked into parent at once. All groups made here share one date and
// differ only by name.
U16 u16Group(const char* name, U16 parent) {
  GROUP_HEADER h{};
  h.vSetStatus(WP_STATUS_GROUP_HEADER);
  h.u8Icon = 2;
  h.u32DateTime = 0x5C000000u;
  h.u16ParentIndex = parent;
  h.u16FirstBodyIndex = NAV_NONE_ID;
  strncpy(h.sName, name, sizeof h.sName);
  const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
  EXPECT_NE(id, NAV_NONE_ID);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, id));
  return id;
}

// Returns the route's index, not its id; callers wrap it with NAV_u16MakeRouteId before linking. A
// date of zero makes nRoutes treat the route as unused.
U16 u16Route(const char* name, std::vector<U16> points, U32 when = 0x5B000000u) {
  ROUTE r{};
  r.u32DateTime = when;
  strncpy(r.sName, name, sizeof r.sName);
  r.vSetCount((U32)points.size());
  for (size_t k = 0; k < points.size(); ++k) r.anWaypoint[k] = points[k];
  const U16 idx = T_NAV_u16RouteAdd(&r);
  EXPECT_LT(idx, NAV_ROUTES);
  return idx;
}

// The track is built on the heap and zeroed. Step k is (k, -k) with value 100 + k. run is 0 + 1 +
// … + (points - 2): for 4 points it is 3, so ptLast is (13, 17), which keeps the steps consistent
// with the last point.
U16 u16Track(const char* name, U16 points) {
  auto t = std::make_unique<TRACK>();
  memset(t.get(), 0, sizeof(TRACK));
  t->sHeader.u16Count = points;
  t->sHeader.ptFirst = POINT{10, 20};
  for (U16 k = 0; k < points; ++k) t->aDelta[k] = {(S16)k, (S16)-k, (U16)(100 + k)};
  // The steps after the first point lead to the last one.
  const S32 run = points < 2 ? 0 : (points - 2) * (points - 1) / 2;
  t->sHeader.ptLast = POINT{10 + run, 20 - run};
  return T_NAV_nAddTrack(t.get(), 0x5C000100u, name, TRUE);
}

// A recorded track of three points, (0,0), (1000,500) and (2000,1000). The returned slot is
// checked by callers against NAV_STERNIXS.
U16 u16Sternix(const char* name) {
  STERNIX s{};
  s.tHeader.nCount = 3;
  s.tHeader.u32DateTime = 0x5D000000u;
  strncpy(s.tHeader.sName, name, sizeof s.tHeader.sName);
  for (int k = 0; k < 3; ++k) s.aTrackPoints[k] = POINT{1000 * k, 500 * k};
  return T_NAV_u16SternixAdd(&s);
}

// Names fill fixed fields and may lack a terminator, so the copy stops at the field size n.
std::string sName(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

// The store as content: every group with what it links, items by content,
// children sorted, so that two stores compare whatever their slots.
std::string sDescribe(U16 id, int depth = 0) {
  if (depth > 20) return "!";
  if (NAV_bIsGroupId(id)) {
    const GROUP_SLOT* g = T_NAV_pGetGroupSlot(id);
    if (g == nullptr) return "G?";
    std::vector<std::string> kids;
    std::vector<U16> seen;
    for (U16 b = id == u16Root() ? g->tHeader.u16FirstBodyIndex : g->tHeader.u16FirstBodyIndex; b != NAV_NONE_ID;) {
      if (std::find(seen.begin(), seen.end(), b) != seen.end()) break;
      seen.push_back(b);
      const GROUP_SLOT* s = T_NAV_pGetGroupSlot(b);
      if (s == nullptr) break;
      for (U16 e : s->tBody.u16Item)
        if (e != NAV_NONE_ID) kids.push_back(sDescribe(e, depth + 1));
      b = s->tBody.u16NextIndex;
    }
    std::sort(kids.begin(), kids.end());
    std::string out = "G:" + sName(g->tHeader.sName, 12) + "{";
    for (auto& k : kids) out += k + ",";
    return out + "}";
  }
  if (NAV_bIsWaypointId(id)) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
    return "W:" + sName(w->sName, 12) + ":" + std::to_string(w->pt.x) + ":" + std::to_string(w->u8Icon) + ":" +
           std::to_string(w->u8Status());
  }
  if (NAV_bIsRouteId(id)) {
    const ROUTE* r = T_NAV_pGetRoute(NAV_u16RouteIndex(id));
    std::string out = "R:" + sName(r->sName, 20) + "[";
    for (U32 k = 0; k < r->nCount(); ++k) out += sName(T_NAV_TWR_pGetWaypoint(r->anWaypoint[k])->sName, 12) + " ";
    return out + "]";
  }
  if (NAV_bIsSternixId(id)) return "S:" + sName(T_NAV_pGetSternixHeader((U32)NAV_u16SternixIndex(id))->sName, 12);
  // Ids passing this mask test are described as tracks, by name and point count; any other id
  // reads "?".
  if ((id & 0xC800) == 0x8000) {
    const TRACK_HEADER* h = T_NAV_pGetTrackHeader(NAV_u16TrackIndex(id));
    return "T:" + sName(h->sName, 20) + ":" + std::to_string(h->u16Count);
  }
  return "?";
}

// Counts slots holding permanent or man-overboard waypoints; temporary waypoints and group slots
// are left out.
int nUsedWaypoints() {
  int n = 0;
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const U8 st = T_NAV_TWR_pGetWaypoint(s)->u8Status();
    n += st == WP_STATUS_PERMANENT || st == WP_STATUS_MOB ? 1 : 0;
  }
  return n;
}

// Counts waypoint-table slots whose status marks a group slot (16, 17 or 63), so the root and its
// bodies count as well as groups.
int nGroupSlots() {
  int n = 0;
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) n += navfile::IsGroupStatus(T_NAV_TWR_pGetWaypoint(s)->u8Status()) ? 1 : 0;
  return n;
}

// A route counts as present when its date is non-zero.
int nRoutes() {
  int n = 0;
  for (U16 i = 0; i < NAV_ROUTES; ++i) n += T_NAV_pGetRoute(i)->u32DateTime != 0 ? 1 : 0;
  return n;
}

class CardData : public EmptyStore {
 protected:
  // Each test starts with an empty store, a cleared autopilot deletion queue, a fresh root and an
  // empty card folder, so no files from one case feed the next import.
  void SetUp() override {
    EmptyStore::SetUp();
    T_NAV_GROUP_vInitKeelarDeleteData();
    vReload();
    fs::remove_all(PLATFORM_sResolvePath(CARD));
    fs::create_directories(PLATFORM_sResolvePath(CARD));
  }
  // A store with a group holding a waypoint, a route over two waypoints, a
  // man-overboard waypoint, a track and a recorded track.
  void vFill() {
    // Home ends up holding Lake, B, MOB1, the track TRK and the recorded track AP1. Lake holds A
    // and the route R1 over B and C, so C is reached only through the route. The track id is built
    // from the track's index and the unit id.
    const U16 g = u16Group("Lake", u16Root());
    const U16 a = u16Waypoint("A", 100), b = u16Waypoint("B", 200), c = u16Waypoint("C", 300);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, a));
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(u16Root(), b));
    const U16 mob = u16Waypoint("MOB1", 400, WP_STATUS_MOB);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(u16Root(), mob));
    const U16 r = u16Route("R1", {b, c});
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, NAV_u16MakeRouteId(r)));
    const U16 t = u16Track("TRK", 4);
    ASSERT_LT(t, NAV_TRACKS);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(u16Root(), NAV_u16MakeTrackId(t, T_NAV_GROUP_DATA_u16Getu7UnitID())));
    const U16 s = u16Sternix("AP1");
    ASSERT_LT(s, NAV_STERNIXS);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(u16Root(), NAV_u16MakeSternixId(s)));
  }
};

// ------------------------------------------------------------ export, wipe, import

TEST_F(CardData, ExportWipeImportGivesTheSameStoreAndASecondImportAddsNothing) {
  // The tree is described before the export and compared after each step. The import note counts
  // four waypoints (A, B, C, MOB1) and one each of route, group, track and recorded track. A
  // second import of the same card finds nothing new and adds no duplicate waypoint or route.
  vFill();
  const std::string before = sDescribe(u16Root());
  ASSERT_TRUE(NAV_DATA_bExportToFolder(CARD));
  NAV_STORE_vDeleteAllTracksWaypointsRoutes(TRUE);
  ASSERT_EQ(nUsedWaypoints(), 0);

  NAV_DATA_vImportFolder(0, CARD);
  const NAV_IMPORT_RESULT* r = NAV_DATA_pGetImportResult();
  EXPECT_STREQ(r->acNote, "Loaded 1 tracks, 4 waypoints, 1 routes, 1 groups and 1 Sternixs");
  EXPECT_FALSE(r->bOutOfMemory);
  EXPECT_EQ(sDescribe(u16Root()), before);

  NAV_DATA_vImportFolder(0, CARD);
  EXPECT_STREQ(NAV_DATA_pGetImportResult()->acNote, "No new nav data found.");
  EXPECT_EQ(sDescribe(u16Root()), before);
  EXPECT_EQ(nUsedWaypoints(), 4);
  EXPECT_EQ(nRoutes(), 1);
  // What the import stored is on flash: a restart loads the same store.
  vReload();
  EXPECT_EQ(sDescribe(u16Root()), before);
}

TEST_F(CardData, AnImportIntoAFullerStoreLinksWhatItHoldsAndAddsTheRest) {
  vFill();
  ASSERT_TRUE(NAV_DATA_bExportToFolder(CARD));
  NAV_STORE_vDeleteAllTracksWaypointsRoutes(TRUE);
  // B is made again with the same name, x and date, and put in a group the card does not have. The
  // import then adds only A, C and MOB1, so a single waypoint named B remains.
  const U16 b = u16Waypoint("B", 200);  // already here, elsewhere in the tree
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(u16Group("Other", u16Root()), b));
  NAV_DATA_vImportFolder(0, CARD);
  EXPECT_EQ(NAV_DATA_pGetImportResult()->nWaypoints, 3);
  int named_b = 0;
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) named_b += strcmp(T_NAV_TWR_pGetWaypoint(s)->sName, "B") == 0 ? 1 : 0;
  EXPECT_EQ(named_b, 1);
}

// While a card is read the navigation task holds every key as a dialog box
// (keys do nothing under the loading message) and gives them all back at
// the end; after the merge it is asked to refresh the hidden state of the
// items, since some may now sit in a hidden group.
std::vector<std::string> s_importEvents;
// Takes every message waiting in the keyboard mailbox, records each give-back of keys with its
// mailbox and key mask, and frees each message with H_MEMORY_vFree.
void vDrainKeyboardMail() {
  while (void* p = L_MBOX_Receive(M_KEYB)) {
    const GENERIC_MESSAGE* g = (const GENERIC_MESSAGE*)p;
    if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
      const MSG_UNREGISTER_FOR_KEYS* m = (const MSG_UNREGISTER_FOR_KEYS*)p;
      char line[64];
      snprintf(line, sizeof line, "give back %d %04x", (int)m->mailbox, (unsigned)m->keys);
      s_importEvents.push_back(line);
    }
    H_MEMORY_vFree(p);
  }
}
// Stands in for key registration: it records every argument and reports success.
BOOLEAN bRecordKeys(MBOX mbox, U32 keys, KEY_STATE state, BOOLEAN repeat, BOOLEAN accelerate, CURSOR_MODE cursor,
                    KEY_USAGE usage) {
  char line[96];
  snprintf(line, sizeof line, "take %d %04x state %d repeat %d accelerate %d cursor %d usage %d", (int)mbox,
           (unsigned)keys, (int)state, (int)repeat, (int)accelerate, (int)cursor, (int)usage);
  s_importEvents.push_back(line);
  return TRUE;
}
// Drains the keyboard mail first, so a give-back already sent is recorded before the refresh. "
// loading" is appended if the card-loading flag is still set at that moment.
void vRecordHideRefresh() {
  vDrainKeyboardMail();
  s_importEvents.push_back(std::string("hide refresh") + (T_NAV_DATA_vGetMMCLoading() ? " loading" : ""));
}

TEST_F(CardData, KeysAreHeldWhileReadingAndTheHiddenStateIsRefreshedAfterTheMerge) {
  vFill();
  ASSERT_TRUE(NAV_DATA_bExportToFolder(CARD));
  NAV_STORE_vDeleteAllTracksWaypointsRoutes(TRUE);
  // TKBD is pointed at M_KEYB so keyboard messages reach the mailbox the test drains. Old mail is
  // drained before the event list is cleared.
  H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  vDrainKeyboardMail();
  s_importEvents.clear();
  U_KEYBOARD_bRegisterKeys_Install(&bRecordKeys);
  T_NAV_vActivateUpdateHideStatus_Install(&vRecordHideRefresh);
  NAV_DATA_vImportFolder(0, CARD);
  vDrainKeyboardMail();
  U_KEYBOARD_bRegisterKeys_Install(nullptr);
  T_NAV_vActivateUpdateHideStatus_Install(nullptr);
  H_DATABASE_vDeleteEntry(FCID("TKBD"));
  char take[2][96];
  snprintf(take[0], sizeof take[0], "take %d ffef state %d repeat 0 accelerate 0 cursor %d usage %d", (int)M_NAV,
           (int)KEY_DOWN, (int)NOT_CURSOR_KEY, (int)REGISTER_DIALOG_BOX);
  snprintf(take[1], sizeof take[1], "take %d 0010 state %d repeat 1 accelerate 1 cursor %d usage %d",
           (int)M_NAV, (int)KEY_DOWN, (int)CURSOR_4, (int)REGISTER_DIALOG_BOX);
  const std::string giveBack = "give back " + std::to_string((int)M_NAV) + " ffff";
  // The expected order: two takes (the non-cursor keys, then the cursor key with repeat and
  // acceleration), one give-back of every key, then the refresh, with the loading flag already
  // cleared.
  EXPECT_EQ(s_importEvents, (std::vector<std::string>{take[0], take[1], giveBack, "hide refresh"}));
  EXPECT_FALSE(T_NAV_DATA_vGetMMCLoading());
}

// Stands in for the other side's count of empty slots, always reporting zero.
S16 s16NoRoom() { return 0; }

// With no empty waypoint or route slots reported, all four waypoints and the route still arrive,
// each marked not shared.
TEST_F(CardData, WithoutRoomOnTheLinkedHeadImportedItemsArriveLocked) {
  vFill();
  ASSERT_TRUE(NAV_DATA_bExportToFolder(CARD));
  NAV_STORE_vDeleteAllTracksWaypointsRoutes(TRUE);
  T_GATEWAY_NAV_s16GetConjunxEmptyWaypoints_Install(&s16NoRoom);
  T_GATEWAY_NAV_s16GetConjunxEmptyRoutes_Install(&s16NoRoom);
  NAV_DATA_vImportFolder(0, CARD);
  T_GATEWAY_NAV_s16GetConjunxEmptyWaypoints_Install(nullptr);
  T_GATEWAY_NAV_s16GetConjunxEmptyRoutes_Install(nullptr);
  EXPECT_EQ(NAV_DATA_pGetImportResult()->nWaypoints, 4);
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(s);
    if (w->u8Status() == WP_STATUS_PERMANENT || w->u8Status() == WP_STATUS_MOB) EXPECT_TRUE(w->bWpNotShared()) << s;
  }
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (T_NAV_pGetRoute(i)->u32DateTime != 0) EXPECT_TRUE(T_NAV_pGetRoute(i)->bRtNotShared());
}

TEST_F(CardData, OldAndDamagedCardRecords) {
  // DATA.QWR written by hand: a version-2 "WS" waypoint of icon 31, a
  // waypoint of an unknown kind's header, and a route naming a slot the file
  // does not hold between two it does.
  std::vector<U8> f;
  auto put = [&](std::vector<U8> hdr, std::vector<U8> body) {
    f.insert(f.end(), hdr.begin(), hdr.end());
    f.insert(f.end(), body.begin(), body.end());
  };
  auto be = [](std::vector<U8> w) {
    // Waypoint body big-endian: status, icon, depth, date, x, y, name.
    return w;
  };
  std::vector<U8> ws(28, 0), wx(28, 0);
  ws[0] = 1, ws[1] = 31, ws[15] = 5, memcpy(&ws[16], "WS12", 4), ws[7] = 1;
  wx[0] = 1, wx[1] = 3, wx[15] = 9, memcpy(&wx[16], "X", 1), wx[7] = 2;
  put({2, 2, 0, 36, 0, 4, 0, 0}, be(ws));
  put({9, 1, 0, 8, 0, 0, 0, 0}, {});
  put({2, 3, 0, 36, 0, 6, 0, 0}, be(wx));
  std::vector<U8> route(128, 0);
  route[3] = 3, route[7] = 1, memcpy(&route[8], "RX", 2);
  route[28] = 0, route[29] = 4, route[30] = 0, route[31] = 5, route[32] = 0, route[33] = 6;
  put({3, 3, 0, 136, 0, 2, 0, 0}, route);
  std::ofstream(PLATFORM_sResolvePath((std::string(CARD) + "/data.qwr").c_str()), std::ios::binary)
      .write((const char*)f.data(), (std::streamsize)f.size());
  // The note counts the WS12 and X waypoints and the route. The record of the unknown kind loads
  // as nothing, and the old icon 31 comes in as KEELAR_STAYVO_ICON.
  NAV_DATA_vImportFolder(0, CARD);
  EXPECT_STREQ(NAV_DATA_pGetImportResult()->acNote, "Loaded 0 tracks, 2 waypoints and 1 routes.");
  const WAYPOINT* ws12 = nullptr;
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s)
    if (strcmp(T_NAV_TWR_pGetWaypoint(s)->sName, "WS12") == 0) ws12 = T_NAV_TWR_pGetWaypoint(s);
  ASSERT_NE(ws12, nullptr);
  EXPECT_EQ(ws12->u8Icon, KEELAR_STAYVO_ICON);
  // The route keeps both points it could name; the missing one is left out
  // and the point after it still names its own waypoint.
  const ROUTE* r = nullptr;
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (strcmp(T_NAV_pGetRoute(i)->sName, "RX") == 0) r = T_NAV_pGetRoute(i);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->nCount(), 2u);
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(r->anWaypoint[0])->sName, "WS12");
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(r->anWaypoint[1])->sName, "X");
}

TEST_F(CardData, TheSelectionExportCarriesTheSelectedItemsUnderAHomeOfTheirOwn) {
  vFill();
  // LONE is linked in the root but not selected, so it must not travel.
  const U16 lone = u16Waypoint("LONE", 900);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(u16Root(), lone));
  // Selected: the group (with its waypoint and route) and the recorded track.
  U16 group = NAV_NONE_ID;
  // Scans every slot for the group header named "Lake" to learn its id.
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const GROUP_SLOT* g = T_NAV_pGetGroupSlot(NAV_u16MakeGroupId(s));
    if (g != nullptr && g->tHeader.u8Status() == WP_STATUS_GROUP_HEADER && strcmp(g->tHeader.sName, "Lake") == 0)
      group = NAV_u16MakeGroupId(s);
  }
  ASSERT_NE(group, NAV_NONE_ID);
  const U16 list[3] = {2, group, NAV_u16MakeSternixId(0)};
  // The select space comes from the nav data buffer, which is initialised before the list is
  // copied in and freed after the export.
  T_NAV_vInitializeNavDataBuffer();
  NAV_DATA_SPACE* space = T_NAV_nGetSelectNavDataSpace();
  ASSERT_NE(space, nullptr);
  NAV_DATA_vCopyListToSpace(space, (const U8*)list);
  ASSERT_TRUE(NAV_DATA_bExportSpaceToFolder(space, CARD));
  T_NAV_vFreeNavDataBuffer();
  // No track file 000.ZT is written. After a wipe and import, the store holds Home with Lake (A
  // and R1 over B and C) and AP1, and none of LONE, MOB1 or TRK.
  EXPECT_FALSE(fs::exists(PLATFORM_sResolvePath((std::string(CARD) + "/000.ZT").c_str())));
  EXPECT_EQ(fs::file_size(PLATFORM_sResolvePath((std::string(CARD) + "/DATA.QIT").c_str())), 3080u);

  NAV_STORE_vDeleteAllTracksWaypointsRoutes(TRUE);
  NAV_DATA_vImportFolder(0, CARD);
  EXPECT_EQ(sDescribe(u16Root()), "G:Home{G:Lake{R:R1[B C ],W:A:100:7:1,},S:AP1,}");
}

// ------------------------------------------------------------ the shared part for the unit link

TEST_F(CardData, TheSyncedBufferCarriesTheSharedPartAndStoresBackUnchanged) {
  vFill();
  // n and m cover the shared waypoint and route slots up to the highest one in use. The buffer is
  // sized for every slot plus the header and filled with 0xEE.
  const S32 n = T_NAV_s16GetMaxShareWaypointIndex() + 1, m = T_NAV_s16GetMaxShareRouteIndex() + 1;
  ASSERT_GT(n, 0);
  std::vector<U8> buf(NAV_SYNC_HEADER_SIZE + 28 * NAV_WAYPOINTS + 128 * NAV_ROUTES + 16, 0xEE);
  U8* end = T_NAV_pBufferSendSyncedGroupNavDataToConjunx(buf.data());
  // The written length is a 12-byte header plus 28 bytes per waypoint and 128 per route; n = 5 and
  // m = 1 would give 12 + 140 + 128 = 280. Bytes 4-5 and 6-7 hold n and m, and bytes 0-3 a hash,
  // all big-endian.
  EXPECT_EQ(end - buf.data(), (ptrdiff_t)(12 + 28 * n + 128 * m));
  EXPECT_EQ(buf[4] << 8 | buf[5], n);
  EXPECT_EQ(buf[6] << 8 | buf[7], m);
  const U32 crc = (U32)buf[0] << 24 | (U32)buf[1] << 16 | (U32)buf[2] << 8 | buf[3];
  EXPECT_EQ(crc, T_NAV_u32HashAllSharedNavData());
  EXPECT_EQ(crc, T_NAV_u32HashAllSharedNavDataInBuffer(buf.data() + 12));
  const U32 all = T_NAV_u32HashAllNavData();
  // Storing the records back as if received leaves the hash of all nav data unchanged.
  T_NAV_vStoreAllSyncedGroupNavDataReceived(buf.data() + 12, (U16)n, buf.data() + 12 + 28 * n, (U16)m);
  EXPECT_EQ(T_NAV_u32HashAllNavData(), all);
}

TEST_F(CardData, DeletingTheSharedDataKeepsLockedRoutesAndTheirWaypoints) {
  // Three shared waypoints are linked in the root. LOCKED over a and b is locked; SHARED over c is
  // not. Deleting the shared data leaves only LOCKED, whose waypoints stay permanent and marked
  // not shared, while C, used only by the shared route, is gone.
  const U16 a = u16Waypoint("A", 100), b = u16Waypoint("B", 200), c = u16Waypoint("C", 300);
  for (U16 id : {a, b, c}) EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(u16Root(), id));
  const U16 locked = u16Route("LOCKED", {a, b});
  T_NAV_vLockRoute(locked, FALSE);
  (void)u16Route("SHARED", {c});
  T_NAV_TWR_vDeleteSharedNavData();
  EXPECT_EQ(nRoutes(), 1);
  const ROUTE* r = nullptr;
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (strcmp(T_NAV_pGetRoute(i)->sName, "LOCKED") == 0) r = T_NAV_pGetRoute(i);
  ASSERT_NE(r, nullptr);
  for (U32 k = 0; k < r->nCount(); ++k) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(r->anWaypoint[k]);
    EXPECT_EQ(w->u8Status(), WP_STATUS_PERMANENT);
    EXPECT_TRUE(w->bWpNotShared());
  }
  int named_c = 0;
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(s);
    named_c += w->u8Status() == WP_STATUS_PERMANENT && strcmp(w->sName, "C") == 0 ? 1 : 0;
  }
  EXPECT_EQ(named_c, 0);
}

// ------------------------------------------------------------ the wipe

TEST_F(CardData, TheWipeLeavesAFreshRootAndNothingComesBack) {
  vFill();
  // SWID and SIID are set non-zero so the checks can see the wipe reset them to 0.
  H_DATABASE_bUpdateValueS32(FCID("SWID"), 12, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIID"), 5, P_NORMAL);
  // Group slots without a waypoint keep their files unless every file goes.
  NAV_STORE_vDeleteAllTracksWaypointsRoutes(FALSE);
  // After the wipe every track and recorded track is empty, no route or waypoint remains, and the
  // root holds nothing.
  for (U16 i = 0; i < NAV_TRACKS; ++i) EXPECT_EQ(T_NAV_pGetTrackHeader(i)->u16Count, 0);
  for (U16 i = 0; i < NAV_STERNIXS; ++i) EXPECT_EQ(T_NAV_pGetSternixHeader((U32)i)->nCount, 0u);
  EXPECT_EQ(nRoutes(), 0);
  EXPECT_EQ(nUsedWaypoints(), 0);
  EXPECT_EQ(sDescribe(u16Root()), "G:Home{}");
  S32 swid = -1;
  U32 siid = 9;
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("SWID"), &swid));
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SIID"), &siid));
  EXPECT_EQ(swid, 0);
  EXPECT_EQ(siid, 0u);
  vReload();
  EXPECT_EQ(nUsedWaypoints(), 0);
  EXPECT_EQ(nGroupSlots(), 3);  // the root and its two bodies
  EXPECT_EQ(sDescribe(u16Root()), "G:Home{}");
  // Marks and decluttering work again afterwards.
  EXPECT_NE(u16Waypoint("NEW", 5), NAV_NONE_ID);

  // A table of group slots alone goes as well.
  u16Group("G1", u16Root());
  u16Group("G2", u16Root());
  // G1 and G2 hold no waypoints. After the second wipe and a restart the root is empty again, so
  // group slots alone do not survive.
  NAV_STORE_vDeleteAllTracksWaypointsRoutes(FALSE);
  vReload();
  EXPECT_EQ(sDescribe(u16Root()), "G:Home{}");
}

// ------------------------------------------------------------ the stream taken back

std::vector<std::vector<U8>> vProduce() {
  // Reads the whole store out as a stream. After the init each call fills one segment and returns
  // its length, a return of 0 ends the loop, and each segment is kept at its own length.
  std::vector<std::vector<U8>> out;
  T_NAV_DATA_vFillBufferInit();
  U8 seg[NAV_DATA_SEGMENT];
  while (const U32 n = T_NAV_DATA_u32FillBufferSegment(seg, nullptr)) out.emplace_back(seg, seg + n);
  return out;
}

void vConsume(const std::vector<std::vector<U8>>& segs) {
  // Each segment is copied into a zeroed full-size buffer, so a short last one is followed by
  // zeros, and is passed on with its real length.
  for (const auto& s : segs) {
    U8 seg[NAV_DATA_SEGMENT] = {};
    memcpy(seg, s.data(), s.size());
    T_NAV_DATA_vSaveBufferSegment((U32)s.size(), seg);
  }
}

TEST_F(CardData, AWholeStoreGoesThroughTheStreamUnchanged) {
  vFill();
  // Recorded tracks never travel in the stream.
  T_NAV_GROUP_DATA_bRemoveLink(u16Root(), NAV_u16MakeSternixId(0));
  (void)T_NAV_bDeleteSternix(0, TRUE);
  const std::string before = sDescribe(u16Root());
  // The tree is described after AP1 is removed. The store is then wiped and GONE added before the
  // stream is taken back, and the tree must match both in memory and after a restart.
  const auto segs = vProduce();
  NAV_STORE_vDeleteAllTracksWaypointsRoutes(TRUE);
  (void)u16Waypoint("GONE", 77);
  T_NAV_DATA_vSaveBufferInit();
  vConsume(segs);
  EXPECT_TRUE(T_NAV_DATA_vSaveBufferFree());
  EXPECT_EQ(sDescribe(u16Root()), before);
  vReload();
  EXPECT_EQ(sDescribe(u16Root()), before);
}

// A waypoint record of the stream (big-endian) for the slot.
std::vector<U8> vStreamWaypoint(U16 slot, const char* name, S32 x) {
  // An 8-byte header (kind 2 at byte 0, the length 36 at byte 3, the slot big-endian at bytes
  // 4-5), then a 28-byte body: status 1 at its start, x big-endian at body offset 8, and the name
  // at body offset 16.
  std::vector<U8> r(36, 0);
  r[0] = 2, r[1] = 3, r[3] = 36, r[4] = (U8)(slot >> 8), r[5] = (U8)slot;
  r[8] = 1;
  for (int k = 0; k < 4; ++k) r[8 + 8 + k] = (U8)((U32)x >> (24 - 8 * k));
  memcpy(&r[8 + 16], name, strnlen(name, 12));
  return r;
}

// A segment of 28 waypoint records (slots 100-127), a record of kind 3 with
// a waypoint's size (dropped), and the first 2 bytes of the record given.
std::vector<U8> vSegmentEndingInHeader(const std::vector<U8>& next) {
  // The 28 records fill 28 × 36 = 1008 bytes, and the 14-byte record of kind 3 ends at 1022, so
  // the two bytes of next take offsets 1022 and 1023; x is k for each record.
  std::vector<U8> s(NAV_DATA_SEGMENT, 0);
  size_t at = 0;
  for (int k = 0; k < 28; ++k, at += 36) {
    const char name[3] = {'F', (char)('A' + k), 0};
    const auto r = vStreamWaypoint((U16)(100 + k), name, k);
    memcpy(&s[at], r.data(), 36);
  }
  const U8 bad[14] = {3, 3, 0, 14, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  memcpy(&s[at], bad, sizeof bad);
  memcpy(&s[1022], next.data(), 2);
  return s;
}

TEST_F(CardData, ABrokenStreamKeepsTheStore) {
  vFill();
  const std::string before = sDescribe(u16Root());
  const auto segs = vProduce();
  ASSERT_GT(segs.size(), 3u);
  // Three failures: only the first two segments arrive; the whole stream arrives but the caller
  // aborts; or the only segment ends two bytes into a header. In each the store stays as it was in
  // memory and on flash, and without an abort vSaveBufferFree reports FALSE.
  const struct {
    const char* what;
    std::function<void()> feed;
    bool bAbort;
  } cases[] = {
      {"cut inside the track", [&] { vConsume({segs[0], segs[1]}); }, false},
      {"given up by the caller", [&] { vConsume(segs); }, true},
      {"a header cut after two bytes", [&] { vConsume({vSegmentEndingInHeader(vStreamWaypoint(7, "CUT", 1))}); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    T_NAV_DATA_vSaveBufferInit();
    c.feed();
    if (c.bAbort) T_NAV_DATA_vSaveBufferAbort();
    else EXPECT_FALSE(T_NAV_DATA_vSaveBufferFree());
    EXPECT_EQ(sDescribe(u16Root()), before);
    vReload();
    EXPECT_EQ(sDescribe(u16Root()), before);
  }
}

TEST_F(CardData, StreamRecordsSplitAcrossSegmentsAndTheEndOfTheStream) {
  // A waypoint record starting 1022 bytes into the first segment (2 + 34);
  // a header of size 4 after it ends the stream; what follows is never
  // stored.
  const auto wp = vStreamWaypoint(7, "SPLIT", 50);
  const auto s1 = vSegmentEndingInHeader(wp);
  // s1 ends with SPLIT's first 2 bytes and s2 starts with its other 34. The length-4 header at
  // offset 34 ends the stream, so AFTER at offset 42 is never stored.
  std::vector<U8> s2(NAV_DATA_SEGMENT, 0);
  memcpy(&s2[0], wp.data() + 2, 34);
  const U8 tiny[8] = {2, 3, 0, 4, 0, 8, 0, 0};
  memcpy(&s2[34], tiny, sizeof tiny);
  const auto after = vStreamWaypoint(9, "AFTER", 1);
  memcpy(&s2[42], after.data(), 36);
  T_NAV_DATA_vSaveBufferInit();
  T_NAV_DATA_vSaveBufferSegment(NAV_DATA_SEGMENT, s1.data());
  T_NAV_DATA_vSaveBufferSegment(NAV_DATA_SEGMENT, s2.data());
  // The 29 records taken are the 28 waypoints of s1 and SPLIT; the kind-3 record is not counted.
  // The store started empty, so 29 waypoints are in use.
  EXPECT_EQ(NAV_DATA_u32SaveBufferRecords(), 29u);
  EXPECT_TRUE(T_NAV_DATA_vSaveBufferFree());
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(7)->sName, "SPLIT");
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(7)->pt.x, 50);
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(9)->u8Status(), WP_STATUS_FREE);
  EXPECT_EQ(nUsedWaypoints(), 29);
  // Zero padding after the last record ends the stream as well, and so does
  // XMODEM's block padding (bytes of 26).
  for (const U8 pad : {(U8)0, (U8)26}) {
    SCOPED_TRACE(testing::Message() << "padding " << (int)pad);
    // Each padding round streams only SPLIT. Afterwards one waypoint is in use, so the stored
    // stream replaced the 29 from before.
    std::vector<U8> s3(NAV_DATA_SEGMENT, pad);
    memcpy(&s3[0], wp.data(), 36);
    T_NAV_DATA_vSaveBufferInit();
    T_NAV_DATA_vSaveBufferSegment(NAV_DATA_SEGMENT, s3.data());
    EXPECT_TRUE(T_NAV_DATA_vSaveBufferFree());
    EXPECT_EQ(nUsedWaypoints(), 1);
  }
}

// ------------------------------------------------------------ impossible records

// A waypoint record in the card and stream form (big-endian) of any status
// and position.
std::vector<U8> vCardWaypoint(U16 slot, U8 status, S32 x, S32 y, const char* name) {
  // Starts from the stream form, then sets the status at body byte 0, the date's low byte to 7,
  // and y big-endian at body offset 12.
  std::vector<U8> r = vStreamWaypoint(slot, name, x);
  r[8] = status;
  r[15] = 7;  // date
  for (int k = 0; k < 4; ++k) r[8 + 12 + k] = (U8)((U32)y >> (24 - 8 * k));
  return r;
}

// A current-version track file of two points whose step leads to (lastX, 20).
std::vector<U8> vCardTrack(U16 index, S32 lastX) {
  // An 8-byte header with the index's low byte at byte 5, then a 131072-byte track body. With the
  // first point (10, 10) and one step of (+10, +10), a lastX of 20 makes a consistent track; the
  // import refuses any other value.
  std::vector<U8> f(8 + 131072, 0);
  f[0] = 1, f[1] = 3, f[5] = (U8)index;
  auto be32 = [&](size_t o, S32 v) {
    for (int k = 0; k < 4; ++k) f[o + k] = (U8)((U32)v >> (24 - 8 * k));
  };
  U8* t = f.data() + 8;
  t[1] = 2;  // count
  be32(8 + 4, 7);
  be32(8 + 8, 10), be32(8 + 12, 10);      // first point
  be32(8 + 16, lastX), be32(8 + 20, 20);  // last point
  memcpy(t + 40, "TRK", 3);
  t[61] = 10, t[63] = 10;  // the step: +10, +10
  return f;
}

// Writes the records one after another into the card file of the given name.
void vWriteCard(const char* name, const std::vector<std::vector<U8>>& records) {
  std::ofstream f(PLATFORM_sResolvePath((std::string(CARD) + "/" + name).c_str()), std::ios::binary);
  for (const auto& r : records) f.write((const char*)r.data(), (std::streamsize)r.size());
}

TEST_F(CardData, ImpossibleCardRecordsAreRefusedCountedAndTheRestLoaded) {
  // A and B are sound. FARX and FARY lie off the chart, TEMP is temporary and TAKEN has status 63,
  // so four waypoints are refused. Track 001's last x of 21 does not match its step, making five
  // refusals in all.
  vWriteCard("data.qwr", {vCardWaypoint(4, 1, 100, 50, "A"), vCardWaypoint(5, 1, 1 << 30, 50, "FARX"),
                          vCardWaypoint(6, 1, 100, 1 << 28, "FARY"), vCardWaypoint(7, 2, 300, 50, "TEMP"),
                          vCardWaypoint(8, 0x3F, 300, 50, "TAKEN"), vCardWaypoint(9, 3, 400, 60, "B")});
  vWriteCard("000.zt", {vCardTrack(0, 20)});
  vWriteCard("001.zt", {vCardTrack(1, 21)});
  // Stdout is captured so that the trace lines can be searched.
  testing::internal::CaptureStdout();
  NAV_DATA_vImportFolder(0, CARD);
  const std::string trace = testing::internal::GetCapturedStdout();
  const NAV_IMPORT_RESULT* r = NAV_DATA_pGetImportResult();
  EXPECT_STREQ(r->acNote, "Loaded 1 tracks, 2 waypoints and 0 routes. 5 damaged records left out.");
  EXPECT_EQ(r->nRefused, 5);
  for (const char* line : {"NAV_DATA: record of kind 2 for 5 refused: position off the chart",
                           "NAV_DATA: record of kind 2 for 6 refused: position off the chart",
                           "NAV_DATA: record of kind 2 for 7 refused: temporary waypoint",
                           "NAV_DATA: waypoint slot of status 63 refused",
                           "NAV_DATA: record of kind 1 for 1 refused: steps do not lead to the last point",
                           "NAV_DATA: 5 records of the card refused"})
    EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
  int kept = 0;
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(s);
    if (w->u8Status() != WP_STATUS_PERMANENT && w->u8Status() != WP_STATUS_MOB) continue;
    ++kept;
    EXPECT_TRUE(strcmp(w->sName, "A") == 0 || strcmp(w->sName, "B") == 0) << w->sName;
  }
  EXPECT_EQ(kept, 2);
  // Track 0 keeps its last point; track slot 1 stays empty.
  EXPECT_EQ(T_NAV_pGetTrackHeader(0)->ptLast.x, 20);
  EXPECT_EQ(T_NAV_pGetTrackHeader(1)->u16Count, 0);
}

// A card failing while it is read: a file cut short inside a record or a
// record header, a track file that cannot be read, a track file gone by
// the time the merge reads it again, no folder at all. What could be read
// is loaded, the rest is traced and counted in the note, and nothing the
// unit held is lost.
int s_nServed = 0;
std::string s_goneAtThirdServe;
// Called each time the import serves the rest of the unit. On the third call it removes the named
// card file, if one is set.
void vServeRemovingAFile() {
  if (++s_nServed == 3 && !s_goneAtThirdServe.empty())
    fs::remove(PLATFORM_sResolvePath((std::string(CARD) + "/" + s_goneAtThirdServe).c_str()));
}

TEST_F(CardData, ACardFailingWhileReadLoadsWhatItCanAndSaysWhatItLeftOut) {
  const std::vector<U8> a = vCardWaypoint(4, 1, 100, 50, "A"), b = vCardWaypoint(5, 1, 200, 60, "B");
  std::vector<U8> track1 = vCardTrack(1, 20);
  // track1 differs from track 0 only in its date, so the import sees two tracks.
  track1[8 + 7] = 8;  // another date: another track
  const struct {
    const char* name;
    std::function<void()> write;
    std::string gone;  // removed once the folder is read, before the merge
    const char* note;
    const char* line;
  } cases[] = {
      {"the waypoint file ends inside its third record",
       [&] {
         const std::vector<U8> c = vCardWaypoint(6, 1, 300, 70, "C");
         // 20 bytes of C: its 8-byte header and the first 12 bytes of its body.
         vWriteCard("data.qwr", {a, b, std::vector<U8>(c.begin(), c.begin() + 20)});
       },
       "", "Loaded 0 tracks, 2 waypoints and 0 routes. 1 damaged records left out.",
       "/data.qwr: the file ends inside a record, the rest of the file left out"},
      {"the waypoint file ends inside a record header",
       [&] { vWriteCard("data.qwr", {a, b, std::vector<U8>(a.begin(), a.begin() + 5)}); }, "",
       "Loaded 0 tracks, 2 waypoints and 0 routes. 1 damaged records left out.",
       "/data.qwr: the file ends inside a record header, the rest of the file left out"},
      {"a track file cut short",
       [&] {
         vWriteCard("000.zt", {vCardTrack(0, 20)});
         // 5000 bytes is far short of the 8 + 131072 a track file holds.
         vWriteCard("001.zt", {std::vector<U8>(track1.begin(), track1.begin() + 5000)});
       },
       "", "Loaded 1 tracks. 1 damaged records left out.", "/001.zt: a record of an unknown length"},
      {"a track file that cannot be read",
       [&] {
         vWriteCard("000.zt", {vCardTrack(0, 20)});
         // A directory in place of 001.zt makes that file unreadable.
         fs::create_directories(PLATFORM_sResolvePath((std::string(CARD) + "/001.zt").c_str()));
       },
       "", "Loaded 1 tracks. 1 damaged records left out.", "/001.zt: read error, the rest of the file left out"},
      {"a track file gone before the merge reads it again",
       [&] {
         vWriteCard("000.zt", {vCardTrack(0, 20)});
         vWriteCard("001.zt", {track1});
       },
       "001.zt", "Loaded 1 tracks. 1 damaged records left out.", "/001.zt could not be read again"},
      {"no folder on the card",
       [&] { fs::remove_all(PLATFORM_sResolvePath(CARD)); }, "", "No new nav data found.",
       "/TESSIX cannot be opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh store with KEEP added. The import runs with pauses off and the
    // serving hook installed, and both are restored afterwards.
    SetUp();
    const U16 keep = u16Waypoint("KEEP", 900);
    c.write();
    s_nServed = 0;
    s_goneAtThirdServe = c.gone;
    T_NAV_vServeDuringImport_Install(&vServeRemovingAFile);
    NAV_DATA_vSetImportPauses(FALSE);
    testing::internal::CaptureStdout();
    NAV_DATA_vImportFolder(0, CARD);
    const std::string trace = testing::internal::GetCapturedStdout();
    NAV_DATA_vSetImportPauses(TRUE);
    T_NAV_vServeDuringImport_Install(nullptr);
    EXPECT_STREQ(NAV_DATA_pGetImportResult()->acNote, c.note) << trace;
    EXPECT_NE(trace.find(c.line), std::string::npos) << trace;
    EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(keep)->sName, "KEEP");
    EXPECT_FALSE(T_NAV_DATA_vGetMMCLoading());
  }
}

TEST_F(CardData, AStreamOfImpossibleRecordsIsRefusedAndTheStoreKept) {
  vFill();
  const std::string before = sDescribe(u16Root());
  const struct {
    const char* what;
    std::vector<std::vector<U8>> records;
    bool bStored;
    U32 taken, refused;
  } cases[] = {
      {"every record refused",
       {vCardWaypoint(3, 1, 1 << 30, 0, "FARX"), vCardWaypoint(4, 2, 5, 5, "TEMP"),
        vCardWaypoint(5, 1, -(1 << 30), 0, "WEST")},
       false, 0, 3},
      {"a temporary waypoint among sound ones", {vCardWaypoint(3, 1, 5, 5, "OK"), vCardWaypoint(4, 2, 5, 6, "TEMP")},
       true, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The segment is filled with 26, padding that ends a stream, and the records are placed at its
    // start.
    std::vector<U8> seg(NAV_DATA_SEGMENT, 26);
    size_t at = 0;
    for (const auto& r : c.records) {
      memcpy(&seg[at], r.data(), r.size());
      at += r.size();
    }
    T_NAV_DATA_vSaveBufferInit();
    T_NAV_DATA_vSaveBufferSegment(NAV_DATA_SEGMENT, seg.data());
    testing::internal::CaptureStdout();
    // With every record refused, vSaveBufferFree reports FALSE and the store is kept unwiped. With
    // one taken, it reports TRUE, OK is stored at slot 3 and the temporary one is not.
    EXPECT_EQ(T_NAV_DATA_vSaveBufferFree(), c.bStored ? TRUE : FALSE);
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_EQ(NAV_DATA_u32SaveBufferRecords(), c.taken);
    EXPECT_EQ(NAV_DATA_u32SaveBufferRefused(), c.refused);
    if (c.bStored) {
      EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(3)->sName, "OK");
      EXPECT_EQ(T_NAV_TWR_pGetWaypoint(4)->u8Status(), WP_STATUS_FREE);
      EXPECT_NE(trace.find("NAV_DATA: stream of 1 records taken, 1 refused"), std::string::npos) << trace;
    } else {
      EXPECT_EQ(sDescribe(u16Root()), before);
      EXPECT_EQ(trace.find("NAV: store wiped"), std::string::npos) << trace;
      EXPECT_NE(trace.find("NAV_DATA: nothing taken from the stream (3 records refused), the store is kept"),
                std::string::npos)
          << trace;
    }
    // Nothing refused reached flash.
    vReload();
    for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(s);
      EXPECT_FALSE(w->u8Status() == WP_STATUS_PERMANENT && (w->pt.x > 20038300 || w->pt.x < -20038300)) << s;
    }
  }
}

// ------------------------------------------------------------ point lists

std::vector<std::string> vNames(U32 order, BOOLEAN bKeelar = TRUE) {
  // The list is static, so its NAV_POINTS_LIST_CAPACITY entries are not on the stack. Each entry
  // becomes its display name; routes and recorded tracks give a "to start" and a "to end" entry.
  static ST_POINT_TYPE_INDEX list[NAV_POINTS_LIST_CAPACITY];
  U32 n = 0;
  T_NAV_vGetSortedPointsList(order, &n, list, FALSE, FALSE, bKeelar, TRUE);
  std::vector<std::string> out;
  for (U32 k = 0; k < n; ++k) {
    char text[40];
    T_NAV_vGetTwrPointName(&list[k], text, sizeof text, TRUE);
    out.push_back(text);
  }
  return out;
}

TEST_F(CardData, PointListsSortByNameTimeAndDistanceWithManOverboardFirst) {
  // The boat is placed at 0, 0 for the distance sort.
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 0, P_NORMAL);
  // By date MOB2 (0x5F…) is newest, then Z (0x5E…), S (0x5C…), R (0x5B…), A (0x5A…) and MOB1
  // (0x59…); Q has no date.
  const U16 a = u16Waypoint("A", 50000, WP_STATUS_PERMANENT, 0x5A000000u);
  (void)u16Waypoint("MOB2", 1000, WP_STATUS_MOB, 0x5F000000u);
  (void)u16Waypoint("MOB1", 3000, WP_STATUS_MOB, 0x59000000u);
  const U16 z = u16Waypoint("Z", 10, WP_STATUS_PERMANENT, 0x5E000000u);
  (void)u16Route("R", {z, a}, 0x5B000000u);
  (void)u16Route("Q", {a, z}, 0);
  // A route read from an older store without a date: last by time.
  auto& mutable_route = *T_NAV_pGetRoute(1);
  mutable_route.vSetCount(2);
  mutable_route.u32DateTime = 0;
  STERNIX s{};
  s.tHeader.nCount = 2;
  s.tHeader.u32DateTime = 0x5C000000u;
  strcpy(s.tHeader.sName, "S");
  s.tHeader.u32ClosestDTG = 100000;  // metres
  s.aTrackPoints[1] = POINT{9, 9};
  ASSERT_LT(T_NAV_u16SternixAdd(&s), NAV_STERNIXS);
  // The closest distance is set again on the stored header of slot 0.
  T_NAV_pGetSternixHeader(0u)->u32ClosestDTG = 100000;

  // Man-overboard waypoints come first, then all the others alphabetically, each route and
  // recorded track as a start entry followed by an end entry.
  EXPECT_EQ(vNames(NAV_WPT_SORT_BY_NAME),
            (std::vector<std::string>{"MOB1", "MOB2", "A", "Q to start", "Q to end", "R to start", "R to end",
                                      "S to start", "S to end", "Z"}));
  // Man-overboard waypoints come first, newest first, then the rest newest first, with Q, which
  // has no date, last.
  EXPECT_EQ(vNames(NAV_WPT_SORT_BY_TIME),
            (std::vector<std::string>{"MOB2", "MOB1", "Z", "S to start", "S to end", "R to start", "R to end", "A",
                                      "Q to start", "Q to end"}));
  // By distance from the boat at 0,0: Z (10 m), the route ends by their
  // waypoints, A (50 km), the recorded track (100 km).
  const auto d = vNames(NAV_WPT_SORT_BY_DISTANCE);
  ASSERT_EQ(d.size(), 10u);
  EXPECT_EQ(d[0], "MOB2");
  EXPECT_EQ(d[1], "MOB1");
  for (const char* r : {"Q", "R", "S"}) {
    const auto s0 = std::find(d.begin(), d.end(), std::string(r) + " to start");
    const auto s1 = std::find(d.begin(), d.end(), std::string(r) + " to end");
    EXPECT_LT(s0, s1) << r;
  }
  EXPECT_EQ(d.back(), "S to end");
  // Without the autopilot the two entries of S are left out, leaving 8.
  EXPECT_EQ(vNames(NAV_WPT_SORT_BY_NAME, FALSE).size(), 8u);  // no autopilot, no recorded track
}

TEST_F(CardData, NearbyRecordedTracks) {
  STERNIX s{};
  s.tHeader.nCount = 3;
  s.tHeader.u32DateTime = 1;
  s.tHeader.u32Visible = 1;
  s.tHeader.u32DisplayedOnChart = 1;
  strcpy(s.tHeader.sName, "N");
  // The track runs south from 200 m north to 50 m north. Visibility and display are set again on
  // the stored header after adding.
  s.aTrackPoints[0] = POINT{0, 200};  // start 200 m north
  s.aTrackPoints[1] = POINT{0, 120};
  s.aTrackPoints[2] = POINT{0, 50};   // end 50 m north
  const U16 slot = T_NAV_u16SternixAdd(&s);
  ASSERT_LT(slot, NAV_STERNIXS);
  T_NAV_pGetSternixHeader((U32)slot)->u32Visible = 1;
  T_NAV_pGetSternixHeader((U32)slot)->u32DisplayedOnChart = 1;
  // A point 5 m east of the middle point lies within 10, and closest-point index 1 is recorded;
  // 500 m east finds nothing.
  EXPECT_EQ(T_NAV_nFindNearbySternix(POINT{5, 118}, 10, 10), slot);
  EXPECT_EQ(T_NAV_pGetSternixHeader((U32)slot)->u32ClosestTP, 1u);
  EXPECT_EQ(T_NAV_nFindNearbySternix(POINT{500, 118}, 10, 10), NAV_NONE_ID);
  POINT out{-1, -1};
  // Heading north: the start (200 m ahead) is found, the end not compared.
  EXPECT_EQ(T_NAV_nFindNearbySternixStartEnd(POINT{0, 0}, 20, 300, 0, &out), slot);
  EXPECT_EQ(out.y, 200);
  // From the start itself the start is never chosen; the end lies behind.
  out = POINT{-1, -1};
  EXPECT_EQ(T_NAV_nFindNearbySternixStartEnd(POINT{0, 200}, 20, 300, 0, &out), NAV_NONE_ID);
  EXPECT_EQ(out.y, -1);
  // Heading south from the start: the end, 150 m ahead.
  EXPECT_EQ(T_NAV_nFindNearbySternixStartEnd(POINT{0, 200}, 20, 300, 180, &out), slot);
  EXPECT_EQ(out.y, 50);
}

}  // namespace
