// The current track in process, state 3 and scripted fixes: points at the
// interval and distance, gap points, the memory warning, the two flash
// files read back byte by byte by an independent reader, a restart, the
// roll-over, a kill during appends, and the saved tracks.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "source/navcalc/u_nav_track.h"
#include "source/nav/t_nav_keys.h"
#include "source/nav/t_nav_track.h"
#include "source/navstore/t_nav_cr_track.h"
#include "source/navstore/t_nav_track_store.h"
#include "tests/nav/nav_test_env.h"
#include "source/ui/t_keyboard.h"
#include "tests/navstore/nav_file_helpers.h"

namespace {

using namespace navtest;

std::string CrFile(int n) { return navfile::Dir("cr_track") + "/track." + std::to_string(n); }

// The current-track file form, decoded from the bytes alone: the start
// record, then steps; a marker pair and the step after it is one gap step;
// {1, 1} after a marker right behind the start marks the start as a gap.
struct FilePoint {
  S32 x, y;
  U16 depth;
  bool gap;
  bool operator==(const FilePoint&) const = default;
};
std::vector<FilePoint> Decode(const std::vector<U8>& b, std::vector<FilePoint> pts = {}) {
  if (b.size() < 10) return pts;
  S32 x = (S32)navfile::Le32(b, 0), y = (S32)navfile::Le32(b, 4);
  pts.push_back({x, y, navfile::Le16(b, 8), false});
  for (size_t o = 10; o + 6 <= b.size(); o += 6) {
    S16 dx = (S16)navfile::Le16(b, o), dy = (S16)navfile::Le16(b, o + 2);
    bool gap = false;
    if (dx == 0x7FFF && dy == 0x7FFF && o + 18 <= b.size() && (S16)navfile::Le16(b, o + 6) == -32768) {
      o += 12;
      gap = true;
      dx = (S16)navfile::Le16(b, o);
      dy = (S16)navfile::Le16(b, o + 2);
      if (o == 22 && dx == 1 && dy == 1) {
        pts.back().gap = true;
        continue;
      }
    }
    x += dx;
    y += dy;
    pts.push_back({x, y, navfile::Le16(b, o + 4), gap});
  }
  return pts;
}

std::vector<FilePoint> Ring(const TRACK* t) {
  std::vector<FilePoint> out;
  U16 it = 0, depth = 0;
  POINT pt{0, 0};
  for (TRACKPOINT_TYPE e; (e = U_NAV_eScanTrack(t, &it, &pt, &depth)) != TRACKPOINT_INVALID;)
    out.push_back({pt.x, pt.y, depth, e == TRACKPOINT_GAP});
  return out;
}

class CurrentTrack : public NavFixture {
 protected:
  void SetUp() override {
    NavFixture::SetUp();
    SetU32("IPFI", 1);
    SetU32("IPMD", 0);
    H_DATABASE_bUpdateEverythingS32(FCID("SNTI"), 1, P_NORMAL, D_TIME, nullptr, DB_NO_TIMEOUT);
    SetFloat("SNTD", 5.0f);
    SetFloat("IDEP", 3.5f);
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_vEmptyCurrentTrack();
    T_NAV_NVRAM_vEraseCurrentTrack();
    L_MUTEX_Unlock(RES_NAV_DATA);
    T_NAV_vSetTrackGapPending(TRUE);
    T_NAV_vSetTrackEnabled(TRUE);
    boat_ = Mercator(44.0, -80.0);
  }
  // One tick at the boat moved by (dx, dy) metres.
  void Sail(S32 dx, S32 dy) {
    boat_.x += dx;
    boat_.y += dy;
    Fix(boat_, 3.0f, 90.0f);
    Tick();
  }
  U16 Count() { return T_NAV_pGetCurrentTrackPtr()->sHeader.u16Count; }
  POINT boat_{};
};

TEST_F(CurrentTrack, PointsFollowTheIntervalAndTheDistance) {
  H_DATABASE_bUpdateValueS32(FCID("SNTI"), 5, P_NORMAL);
  std::vector<U16> counts;
  for (int i = 0; i < 10; ++i) {
    Sail(20, 0);
    counts.push_back(Count());
  }
  EXPECT_EQ(counts, (std::vector<U16>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2}));
  for (int i = 0; i < 8; ++i) Sail(0, 0);  // still: the test repeats, nothing taken
  EXPECT_EQ(Count(), 2);
  Sail(0, 4);
  EXPECT_EQ(Count(), 2) << "4 m is within SNTD";
  Sail(0, 4);
  EXPECT_EQ(Count(), 3) << "the counter kept counting: taken at once";
}

// Another task holding the navigation data (a menu's list, the waypoint
// manager) keeps its points back, never loses them: they go in, in their
// order, at the first step that finds the store free.
TEST_F(CurrentTrack, PointsHeldWhileTheStoreIsBusyAreTakenLater) {
  Sail(0, 0);
  ASSERT_EQ(Count(), 1);
  std::atomic<bool> held{false}, release{false};
  std::thread other([&] {
    L_MUTEX_LockWait(RES_NAV_DATA);
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    L_MUTEX_Unlock(RES_NAV_DATA);
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The track's own step (the rest of the update waits for the store).
  for (int i = 0; i < 3; ++i) {
    boat_.x += 20;
    Fix(boat_, 3.0f, 90.0f);
    T_NAV_vCurrentTrackStep();
  }
  EXPECT_EQ(Count(), 1) << "the ring waits for the store";
  release = true;
  other.join();
  Sail(20, 0);
  const std::vector<FilePoint> r = Ring(T_NAV_pGetCurrentTrackPtr());
  ASSERT_EQ(r.size(), 5u);
  for (size_t i = 1; i < r.size(); ++i) EXPECT_EQ(r[i].x - r[i - 1].x, 20) << i;
  EXPECT_EQ(Decode(navfile::Read(CrFile(2))), r) << "the file holds them too";
}

TEST_F(CurrentTrack, GapPointsAfterPowerOnAndAfterContourFollowing) {
  Sail(0, 0);
  Sail(20, 0);
  SetU32("IPMD", 9);
  Sail(20, 0);
  Sail(20, 0);
  EXPECT_EQ(Count(), 2) << "nothing while following a contour";
  SetU32("IPMD", 0);
  Sail(20, 0);
  const std::vector<FilePoint> r = Ring(T_NAV_pGetCurrentTrackPtr());
  ASSERT_EQ(r.size(), 3u);
  EXPECT_FALSE(r[1].gap) << "the power-on gap of an empty track has no effect";
  EXPECT_TRUE(r[2].gap);
  EXPECT_EQ(r[2].depth, 350);
  EXPECT_EQ(Count(), 5);
  // The files hold the same.
  EXPECT_EQ(Decode(navfile::Read(CrFile(2))), r);
}

TEST_F(CurrentTrack, MemoryWarningAt599SecondsLeftNotAt600) {
  for (U16 entries : {21236, 21237}) {
    SCOPED_TRACE(entries);
    SetUp();
    Sail(0, 0);  // plenty of room: the warning of an earlier shortage is over
    TRACK* t = T_NAV_pGetCurrentTrackPtr();
    // Fill to the count, the newest point where the boat is, so the tick
    // below adds nothing.
    while (t->sHeader.u16Count < entries) {
      const bool atBoat = t->sHeader.u16Count % 2 == (entries - 1) % 2;
      U_NAV_vAddTrackPoint(t, {boat_.x + (atBoat ? 0 : 10), boat_.y}, 0, FALSE);
    }
    Sail(0, 0);
    EXPECT_EQ(Count(), entries);
    EXPECT_EQ(T_NAV_bTrackMemoryWarningShown() == TRUE, entries == 21237);
    for (int i = 0; i < 12; ++i) Sail(0, 0);
    EXPECT_FALSE(T_NAV_bTrackMemoryWarningShown()) << "shown for ten passes";
  }
}

// The keyboard and view tasks' stand-ins: what the warning asks of them.
std::vector<std::string> KeyAndLayerRequests() {
  std::vector<std::string> out;
  for (MBOX m : {M_VIEW, M_KEYB}) {
    while (void* p = L_MBOX_Receive(m)) {
      const auto* g = (const GENERIC_MESSAGE*)p;
      if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
        const auto* u = (const MSG_UNREGISTER_FOR_KEYS*)p;
        out.push_back("-keys " + std::to_string(u->keys) + " of " + std::to_string(u->mailbox));
      } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER) {
        out.push_back("-layer " + std::to_string(((const MSG_UNREGISTER_LAYER*)p)->layer));
      }
      H_MEMORY_vFree(p);
    }
  }
  return out;
}

// Any key that reaches the navigation task while the warning shows closes
// it and does nothing else: EXIT leaves an active cursor, the pad leaves it
// where it is, a zoom leaves the scale, GO TO starts nothing.
TEST_F(CurrentTrack, AnyNavigationKeyClosesTheMemoryWarningAndDoesNothingElse) {
  SetU32("TKBD", M_KEYB);
  SetU32("TVUE", M_VIEW);
  struct CASE {
    const char* name;
    U32 key;
    KEY_STATE state;
  } cases[] = {
      {"EXIT", KEY_MASK_EXIT, KEY_DOWN},
      {"cursor", KEY_MASK_CURSOR, KEY_DOWN},
      {"zoom", KEY_MASK_ZOOM_OUT, KEY_UP},
      {"GO TO", KEY_MASK_GOTO, KEY_DOWN},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SetU32("TKBD", M_KEYB);
    SetU32("TVUE", M_VIEW);
    Sail(0, 0);  // plenty of room: the warning of an earlier shortage is over
    TRACK* t = T_NAV_pGetCurrentTrackPtr();
    while (t->sHeader.u16Count < 21237) {
      const bool atBoat = t->sHeader.u16Count % 2 == 21236 % 2;
      U_NAV_vAddTrackPoint(t, {boat_.x + (atBoat ? 0 : 10), boat_.y}, 0, FALSE);
    }
    Sail(0, 0);
    ASSERT_TRUE(T_NAV_bTrackMemoryWarningShown());
    (void)KeyAndLayerRequests();
    H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(FCID("ICPM"), 1048576, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(FCID("SNCS"), 12, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    SetBool("ICAC", TRUE);
    H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), boat_.y + 500, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), boat_.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    SetFloat("ICHD", 0.0f);
    DrainClicks();
    MSG_KEY_CHANGE k{};
    k.Header.Cmd = CMD_ID_KEY_CHANGE;
    k.key = c.key;
    k.state = c.state;
    k.count = 1;
    k.cursor = CURSOR_NORTH;
    T_NAV_vHandleKeys(&k);
    EXPECT_FALSE(T_NAV_bTrackMemoryWarningShown());
    const std::vector<std::string> closed = {"-layer " + std::to_string(INFO_TRACKING_MEMORY_WARNING_LAYER),
                                             "-keys 8 of " + std::to_string(M_NAV)};
    EXPECT_EQ(KeyAndLayerRequests(), closed);
    EXPECT_FALSE(Clicked(SEMA_KEYCLICK_GOOD) || Clicked(SEMA_KEYCLICK_BAD));
    EXPECT_TRUE(BoolKey("ICAC"));
    EXPECT_EQ(S32Key("ICLT"), boat_.y + 500);
    EXPECT_EQ(S32Key("SNCS"), 12);
    EXPECT_EQ(U32Key("INIP", 0), 0u);
    // The next key is the navigation's again.
    if (c.key == KEY_MASK_EXIT) {
      T_NAV_vHandleKeys(&k);
      EXPECT_FALSE(BoolKey("ICAC"));
    }
  }
  H_DATABASE_vDeleteEntry(FCID("TKBD"));
  H_DATABASE_vDeleteEntry(FCID("TVUE"));
}

// The worked examples of the file form: 10 bytes for the first point,
// 6 for each later one, 18 for a gap point; a restart rebuilds the ring.
TEST_F(CurrentTrack, FilesAreByteExactAndRebuildTheRingAfterARestart) {
  Sail(0, 0);
  EXPECT_EQ(navfile::Read(CrFile(2)).size(), 10u);
  const std::vector<U8> first = navfile::Read(CrFile(2));
  EXPECT_EQ((S32)navfile::Le32(first, 0), boat_.x);
  EXPECT_EQ((S32)navfile::Le32(first, 4), boat_.y);
  EXPECT_EQ(navfile::Le16(first, 8), 0);
  Sail(30, -10);
  EXPECT_EQ(navfile::Read(CrFile(2)).size(), 16u);
  const std::vector<U8> two = navfile::Read(CrFile(2));
  EXPECT_EQ((S16)navfile::Le16(two, 10), 30);
  EXPECT_EQ((S16)navfile::Le16(two, 12), -10);
  EXPECT_EQ(navfile::Le16(two, 14), 350);
  T_NAV_vSetTrackGapPending(TRUE);
  Sail(50, 0);
  EXPECT_EQ(navfile::Read(CrFile(2)).size(), 34u);
  for (int i = 0; i < 40; ++i) Sail(7, 3);
  const std::vector<FilePoint> before = Ring(T_NAV_pGetCurrentTrackPtr());
  EXPECT_EQ(Decode(navfile::Read(CrFile(2))), before);
  // A restart: the ring in memory is gone, the files rebuild it.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vEmptyCurrentTrack();
  T_NAV_vRebuildCurrentTrack();
  L_MUTEX_Unlock(RES_NAV_DATA);
  EXPECT_EQ(Ring(T_NAV_pGetCurrentTrackPtr()), before);
  Sail(10, 0);
  EXPECT_EQ(Decode(navfile::Read(CrFile(2))), Ring(T_NAV_pGetCurrentTrackPtr()));
}

TEST_F(CurrentTrack, RollOverPast131019BytesAndRestart) {
  Sail(0, 0);
  int ticks = 0;
  while (T_NAV_NVRAM_s32CurrentTrackOffset() <= NAV_CR_TRACK_ROLL_OVER) {
    Sail(10, (ticks++ % 7 == 0) ? 25 : 0);
  }
  EXPECT_FALSE(std::filesystem::exists(CrFile(1)));
  const size_t full = navfile::Read(CrFile(2)).size();
  EXPECT_GT(full, 131019u);
  Sail(10, 0);
  EXPECT_EQ(navfile::Read(CrFile(1)).size(), full) << "track.2 became track.1";
  EXPECT_EQ(navfile::Read(CrFile(2)).size(), 10u) << "a new track.2 with its start record";
  Sail(10, 0);
  const std::vector<FilePoint> before = Ring(T_NAV_pGetCurrentTrackPtr());
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vEmptyCurrentTrack();
  T_NAV_vRebuildCurrentTrack();
  L_MUTEX_Unlock(RES_NAV_DATA);
  EXPECT_EQ(Ring(T_NAV_pGetCurrentTrackPtr()), before);
}

// A kill -9 while points are appended, and a torn last record: every
// point up to the last whole record survives, later points append cleanly.
TEST_F(CurrentTrack, AKillDuringAppendsLosesOnlyThePartialRecord) {
  const POINT start = boat_;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TRACK* t = T_NAV_pGetCurrentTrackPtr();
    for (S32 i = 0;; ++i) {
      const U16 first = (U16)((U16)(t->sHeader.u16FirstDelta + t->sHeader.u16Count - 1) % NAV_TRACK_DELTAS);
      U_NAV_vAddTrackPoint(t, {start.x + 10 * i, start.y}, (U16)i, FALSE);
      T_NAV_vAddCurrentTrackPointsToNVRAM(t, first);
      if (i > 200000) _exit(0);
    }
  }
  while (!std::filesystem::exists(CrFile(2)) || std::filesystem::file_size(CrFile(2)) < 6000) usleep(1000);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  std::vector<U8> bytes = navfile::Read(CrFile(2));
  const size_t whole = 10 + (bytes.size() - 10) / 6 * 6;
  bytes.resize(whole);
  bytes.insert(bytes.end(), {0x0A, 0x00, 0x00});  // a torn step
  navfile::Write(CrFile(2), bytes);
  const size_t points = (whole - 10) / 6 + 1;

  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vRebuildCurrentTrack();
  L_MUTEX_Unlock(RES_NAV_DATA);
  std::vector<FilePoint> r = Ring(T_NAV_pGetCurrentTrackPtr());
  ASSERT_EQ(r.size(), points);
  for (size_t i = 0; i < points; ++i) ASSERT_EQ(r[i].x, start.x + 10 * (S32)i);
  EXPECT_EQ(navfile::Read(CrFile(2)).size(), whole) << "cut back to the last whole record";
  boat_ = POINT{start.x + 10 * (S32)(points - 1), start.y};
  T_NAV_vSetTrackGapPending(FALSE);
  Sail(10, 0);
  Sail(10, 0);
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vRebuildCurrentTrack();
  L_MUTEX_Unlock(RES_NAV_DATA);
  r = Ring(T_NAV_pGetCurrentTrackPtr());
  ASSERT_EQ(r.size(), points + 2);
  EXPECT_EQ(r.back().x, start.x + 10 * (S32)(points + 1));
  EXPECT_EQ(Decode(navfile::Read(CrFile(2))), r);
}

TEST_F(CurrentTrack, SavedTracksNamesKeysAndTheFullStore) {
  Sail(0, 0);
  Sail(20, 0);
  H_DATABASE_vDeleteEntry(FCID("IDTM"));
  for (int i = 0; i < 9; ++i) {
    TRACK* t = T_NAV_pGetCurrentTrackPtr();
    ASSERT_EQ(T_NAV_nAddTrack(t, 0, i == 0 ? "ABCDEFGHIJKLMNOPQRSTUVW" : nullptr, FALSE), i);
  }
  EXPECT_STREQ(T_NAV_pGetTrackHeader(0)->sName, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_STREQ(T_NAV_pGetTrackHeader(1)->sName, "02");
  T_NAV_vSaveCurrentTrack();  // no date-time: named by its slot
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_GOOD));
  EXPECT_STREQ(T_NAV_pGetTrackHeader(9)->sName, "10");
  EXPECT_EQ(Count(), 0) << "emptied";
  EXPECT_FALSE(std::filesystem::exists(CrFile(2)));
  EXPECT_TRUE(std::filesystem::exists(navfile::Dir("tracks") + "/9"));

  H_DATABASE_vDeleteEntry(FCID("SNC2"));
  T_NAV_bSetTrackColor(10, 7);
  EXPECT_EQ(U32Key("SNC2"), 1792u);
  EXPECT_EQ(T_NAV_nGetTrackColor(10), 7u);
  H_DATABASE_vDeleteEntry(FCID("SNV2"));
  EXPECT_TRUE(T_NAV_bGetTrackVisibility(33));
  T_NAV_vSetTrackVisibility(33, FALSE);
  EXPECT_EQ(U32Key("SNV2"), ~2u);

  Sail(20, 0);
  for (int i = 10; i < 50; ++i) ASSERT_EQ(T_NAV_nAddTrack(T_NAV_pGetCurrentTrackPtr(), 0, nullptr, FALSE), i);
  DrainClicks();
  Alarms(true);
  const U16 kept = Count();
  T_NAV_vSaveCurrentTrack();
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  bool noted = false;
  for (const std::string& a : Alarms(true)) noted |= a.find("No more tracks can be saved. Out of track memory.") != std::string::npos;
  EXPECT_TRUE(noted);
  EXPECT_EQ(Count(), kept);
}

TEST_F(CurrentTrack, ANearTrackAcrossTheDateLine) {
  TRACK_HEADER* h = T_NAV_pGetTrackHeader(3);
  h->u16Count = 2;
  h->ptLowerLeft = {20037000, 1000};
  h->ptUpperRight = {20038250, 2000};
  S32 it = -1;
  TRACK_HEADER* found = nullptr;
  ASSERT_TRUE(T_NAV_bScanVisibleTracks({-20038250, 1500}, 100, &it, &found));
  EXPECT_EQ(it, 3);
  EXPECT_EQ(found, h);
  EXPECT_FALSE(T_NAV_bScanVisibleTracks({-20038250, 1500}, 100, &it, &found));
  EXPECT_EQ(it, 50);
  it = -1;
  EXPECT_FALSE(T_NAV_bScanVisibleTracks({-20038000, 1500}, 100, &it, &found)) << "350 m away";
}

}  // namespace
