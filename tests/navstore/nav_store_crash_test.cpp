// Killing the unit at any moment loses no item whose save had returned.
//
// The test runs this program again as a child that adds, overwrites and
// deletes waypoints and routes in a loop, announcing on a pipe each change
// before it starts and each result after it returned. The parent kills the
// child at a random moment, then loads the store as the next start would:
// every item the announcements say was stored is there byte for byte, every
// deleted one is gone, and nothing else differs except the one change that
// was under way (old or new, never garbage).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "tests/navstore/nav_file_helpers.h"
#include "tests/navstore/nav_tree_walk.h"
#include "source/platform/platform.h"
#include "tests/support/db_test_env.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();

// The child's write end of the pipe is placed on this descriptor by StartChild, and both child
// loops write their announcements here.
constexpr int kChildFd = 3;
#ifdef TESSIX_SANITIZED
// Sanitized builds run fewer kill cycles. The group test runs a quarter of this count, which is 3
// here and 10 otherwise.
constexpr int kRuns = 12;
#else
constexpr int kRuns = 40;
#endif
// When set, this variable tells the child test to run, and its value seeds the child's generator.
// StartChild sets it only around the fork, so the parent's own run of the child test still skips.
const char* const kSeedEnv = "TESSIX_NAVSTORE_CRASH_SEED";
const char* const kGroupSeedEnv = "TESSIX_NAVSTORE_GROUP_CRASH_SEED";

enum : U8 { BEGIN = 0, END = 1 };
enum : U8 { KIND_WAYPOINT = 0, KIND_ROUTE = 1 };
enum : U8 { OP_ADD = 0, OP_SAVE = 1, OP_DELETE = 2 };

// One announcement; smaller than PIPE_BUF, so written whole.
struct Msg {
  // Counts up from 1 in each child, one value per change. The BEGIN and END announcements of one
  // change share it.
  U32 seq;
  U8 phase, kind, op, pad;
  // Only the zeroing of Msg m{} sets pad and pad2.
  U16 slot;  // 0xFFFF: not known yet (an add) or nothing stored
  U16 pad2;
  // Whole WAYPOINT and ROUTE records are copied in, so both must fit in 128 bytes. On BEGIN this
  // holds the record about to be written, and on END the record the table holds afterwards. It is
  // zero for deletes and failed adds.
  U8 record[128];
};

// Every start meets a store without groups (see RemoveGroupFiles): the
// items the child made without links are kept and linked.
void vLoad() {
  // Group files are removed before the tables are built, so no group tree exists when the scan
  // runs.
  navfile::RemoveGroupFiles();
  // The table build runs under the navigation data mutex, as the store's other users would expect.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void vPrepare() {
  H_DATABASE_vInit();
  // The normal-run state is needed for saves to reach flash, because the point-of-sale and missing
  // states write nothing without the override.
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  NAVSTORE_vInstall();
  // The host root must exist before the store makes its folders under it.
  std::filesystem::create_directories(PLATFORM_sResolvePath("/usr/tessix"));
  vLoad();
}

// Group headers and bodies live in the waypoint table too, so a slot counts as a waypoint only if
// it is neither free nor of a group status.
std::vector<U16> UsedWaypoints() {
  std::vector<U16> v;
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s) {
    const U8 status = T_NAV_TWR_pGetWaypoint(s)->u8Status();
    if (status != WP_STATUS_FREE && !navfile::IsGroupStatus(status)) v.push_back(s);
  }
  return v;
}
// A route counts as used when it has points or a nonzero date, so an empty route that has a date
// still counts.
std::vector<U16> UsedRoutes() {
  std::vector<U16> v;
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (T_NAV_pGetRoute(i)->nCount() != 0 || T_NAV_pGetRoute(i)->u32DateTime != 0) v.push_back(i);
  return v;
}

// ------------------------------------------------------------ the child

TEST(NavStoreCrashChild, ChangeLoop) {
  const char* seed = getenv(kSeedEnv);
  // Without the seed, an ordinary run of the binary reaches this test and skips it.
  if (seed == nullptr) GTEST_SKIP() << "runs only as the child of NavStoreCrash";
  vPrepare();
  // With a seeded generator, a failing child run can be replayed from its seed.
  std::mt19937 rng((U32)strtoul(seed, nullptr, 10));
  // In practice the loop ends only when the parent kills the child.
  for (U32 seq = 1; seq < 1000000; ++seq) {
    Msg m{};
    m.seq = seq;
    m.phase = BEGIN;
    // These snapshots are taken before each change, so saves and deletes always pick a slot that
    // is in use right now.
    const std::vector<U16> wps = UsedWaypoints(), routes = UsedRoutes();
    // About one change in three is to a route.
    const bool route = rng() % 3 == 0;
    m.kind = route ? KIND_ROUTE : KIND_WAYPOINT;
    const size_t used = route ? routes.size() : wps.size();
    // Adds are forced when nothing of the kind exists. Below 20 routes or 150 waypoints an add is
    // chosen half the time, and otherwise save and delete are equally likely. For example, with 0
    // waypoints used the op is OP_ADD.
    m.op = used == 0 || (used < (route ? 20u : 150u) && rng() % 2 == 0) ? OP_ADD : (U8)(1 + rng() % 2);
    // An add has no slot until the store picks one, so 0xFFFF is announced. Otherwise a slot is
    // drawn from the used list.
    m.slot = m.op == OP_ADD ? 0xFFFF : (route ? routes : wps)[rng() % used];
    WAYPOINT w{};
    ROUTE r{};
    if (route) {
      // Routes get 1 to 50 points.
      r.vSetCount(1 + rng() % 50);
      r.vSetHide(rng() % 2);
      r.u32DateTime = 1 + rng();
      snprintf(r.sName, sizeof r.sName, "ROUTE %u", (unsigned)seq);
      // Entries name waypoints that are in use. With none in use, the entries are simply 0 up to
      // count minus 1.
      for (U32 i = 0; i < r.nCount(); ++i) r.anWaypoint[i] = wps.empty() ? (U16)i : wps[rng() % wps.size()];
      memcpy(m.record, &r, sizeof r);
    } else {
      w.vSetStatus(WP_STATUS_PERMANENT);
      w.vSetHide(rng() % 2);
      w.u8Icon = (U8)(rng() % 72);
      w.u16Depth = (U16)rng();
      w.u32DateTime = 1 + rng();
      // Anywhere on the chart: the start removes a file off it.
      w.pt.x = (S32)(rng() % 40076601u) - 20038300;
      w.pt.y = (S32)(rng() % 30866397u) - 15433198;
      snprintf(w.sName, sizeof w.sName, "K%u", (unsigned)seq);
      memcpy(m.record, &w, sizeof w);
    }
    // A delete carries no record, because vCheck never compares a delete against bytes.
    if (m.op == OP_DELETE) memset(m.record, 0, sizeof m.record);
    // BEGIN is written before the store call starts. A kill inside the call then leaves this
    // change open in the parent, which allows its old or new record.
    ASSERT_EQ(write(kChildFd, &m, sizeof m), (ssize_t)sizeof m);

    U16 slot = m.slot;
    if (route) {
      // An add's slot comes from the store. If the store is full this is 0xFFFF, and the END
      // message then tells the parent that nothing was stored.
      if (m.op == OP_ADD) slot = T_NAV_u16RouteAdd(&r);
      if (m.op == OP_SAVE) ASSERT_TRUE(T_NAV_bSaveRoute(slot, &r, FALSE));
      if (m.op == OP_DELETE) ASSERT_TRUE(T_NAV_bDeleteRoute(slot, FALSE));
    } else {
      if (m.op == OP_ADD) slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
      // A waypoint save returns nothing, so there is nothing to assert.
      if (m.op == OP_SAVE) T_NAV_vSaveWaypoint(slot, &w, FALSE, FALSE);
      if (m.op == OP_DELETE) ASSERT_TRUE(T_NAV_bDeleteWaypoint(slot, FALSE));
    }
    m.phase = END;
    m.slot = slot;
    memset(m.record, 0, sizeof m.record);
    // The END record is read back from the table rather than taken from the input, because the
    // store may change what it keeps. The parent's model then matches what a load should produce.
    if (slot != 0xFFFF && m.op != OP_DELETE) {
      if (route) memcpy(m.record, T_NAV_pGetRoute(slot), sizeof(ROUTE));
      else memcpy(m.record, T_NAV_TWR_pGetWaypoint(slot), sizeof(WAYPOINT));
    }
    ASSERT_EQ(write(kChildFd, &m, sizeof m), (ssize_t)sizeof m);
  }
}

// Group changes: waypoints, routes and tracks added into groups, groups
// made, waypoints linked into further groups and unlinked from others. One
// byte on the pipe after each change.
void vLoadKeepingGroups() {
  // Unlike vLoad, this keeps the group files, so the tree built by earlier children is loaded and
  // extended.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// The result holds group ids built from the header slots, not the raw slot numbers.
std::vector<U16> Groups() {
  std::vector<U16> v;
  for (U16 s = 0; s < NAV_WAYPOINTS; ++s)
    if (T_NAV_TWR_pGetWaypoint(s)->u8Status() == WP_STATUS_GROUP_HEADER) v.push_back(NAV_u16MakeGroupId(s));
  return v;
}

TEST(NavStoreCrashChild, GroupLoop) {
  const char* seed = getenv(kGroupSeedEnv);
  if (seed == nullptr) GTEST_SKIP() << "runs only as the child of NavStoreCrash";
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  NAVSTORE_vInstall();
  // No folders are created here. This child runs only after the parent's test has made the host
  // root.
  vLoadKeepingGroups();
  std::mt19937 rng((U32)strtoul(seed, nullptr, 10));
  for (U32 seq = 1; seq < 1000000; ++seq) {
    const std::vector<U16> groups = Groups(), wps = UsedWaypoints();
    // This needs at least one group header after the load, because the modulo by zero is otherwise
    // undefined.
    const U16 target = groups[rng() % groups.size()];
    // Ops 0 and 1 add a waypoint into the group, as does any op while fewer than 3 waypoints
    // exist. Op 2 makes a subgroup, op 3 moves a link, op 4 adds a route and op 5 adds a track. Op
    // 2 with 40 groups, or op 4 with 20 routes, changes nothing but still writes its byte.
    const U32 op = rng() % 6;
    if (op <= 1 || wps.size() < 3) {
      WAYPOINT w{};
      w.vSetStatus(WP_STATUS_PERMANENT);
      // About one new waypoint in four is marked not shared.
      w.vSetWpNotShared(rng() % 4 == 0);
      w.u32DateTime = 1 + rng();
      w.pt = POINT{(S32)(rng() % 2000000), (S32)(rng() % 2000000)};
      snprintf(w.sName, sizeof w.sName, "G%u", (unsigned)seq);
      const U16 id = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
      // A link is tried only when the add found a slot, and its result is ignored.
      if (id != 0xFFFF) (void)T_NAV_GROUP_DATA_bAddLink(target, id);
    } else if (op == 2 && groups.size() < 40) {
      GROUP_HEADER h{};
      h.vSetStatus(WP_STATUS_GROUP_HEADER);
      // The new group takes the shared or not-shared side of the group it is linked into.
      h.vSetWpNotShared(T_NAV_pGetGroupSlot(target)->tHeader.bWpNotShared());
      h.u8Icon = 2;
      h.u32DateTime = 1 + rng();
      h.u16ParentIndex = target;
      // The new group starts with no body.
      h.u16FirstBodyIndex = 0xFFFF;
      snprintf(h.sName, sizeof h.sName, "GR%u", (unsigned)seq);
      const U16 g = T_NAV_GROUP_DATA_nNewGroup(&h);
      if (g != 0xFFFF) (void)T_NAV_GROUP_DATA_bAddLink(target, g);
    } else if (op == 3) {
      // Every branch after the first sees at least 3 waypoints, so the modulo by wps.size() is
      // defined here and below.
      const U16 w = wps[rng() % wps.size()];
      (void)T_NAV_GROUP_DATA_bAddLink(target, w);
      (void)T_NAV_GROUP_DATA_bRemoveLink(groups[rng() % groups.size()], w);
    } else if (op == 4 && UsedRoutes().size() < 20) {
      ROUTE r{};
      r.vSetCount(2 + rng() % 4);
      r.u32DateTime = 1 + rng();
      snprintf(r.sName, sizeof r.sName, "GROUTE %u", (unsigned)seq);
      for (U32 i = 0; i < r.nCount(); ++i) r.anWaypoint[i] = wps[rng() % wps.size()];
      const U16 i = T_NAV_u16RouteAdd(&r);
      // Out-of-range returns mean that no route was stored.
      if (i < NAV_ROUTES) (void)T_NAV_GROUP_DATA_bAddLink(target, NAV_u16MakeRouteId(i));
    } else if (op == 5) {
      // The track record is static so the large record stays off the stack. The memset clears what
      // the previous pass left in it.
      static TRACK t;
      memset(&t, 0, sizeof t);
      t.sHeader.u16Count = 1;
      t.sHeader.ptFirst = t.sHeader.ptLast = POINT{(S32)(rng() % 1000), 5};
      char name[20];
      snprintf(name, sizeof name, "GT%u", (unsigned)seq);
      const U16 i = T_NAV_nAddTrack(&t, 1 + rng(), name, FALSE);
      // When the track table refuses the add, a random track is deleted so later adds can succeed.
      if (i < NAV_TRACKS) (void)T_NAV_GROUP_DATA_bAddLink(target, NAV_u16MakeTrackId(i, T_NAV_GROUP_DATA_u16Getu7UnitID()));
      else T_NAV_vDeleteTrack((U32)(rng() % NAV_TRACKS), FALSE);
    }
    // The byte carries no content. The parent only polls for the first byte and drains the rest.
    const U8 done = 1;
    ASSERT_EQ(write(kChildFd, &done, 1), 1);
  }
}

// ------------------------------------------------------------ the parent

pid_t StartChild(U32 seed, int* pReadFd, const char* pcSeedEnv = kSeedEnv,
                 const char* pcFilter = "--gtest_filter=NavStoreCrashChild.ChangeLoop") {
  int fds[2];
  // With O_CLOEXEC the child loses its copy of the read end at exec. The write end survives only
  // through the dup2 onto kChildFd, because a descriptor made by dup2 does not carry
  // close-on-exec.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  setenv(pcSeedEnv, std::to_string(seed).c_str(), 1);
  // The child re-executes this same test binary, and the filter selects the child test.
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<char*> argv = {(char*)exe.c_str(), (char*)pcFilter, nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], kChildFd);
    // The child's stdout and stderr are silenced so its test output does not mix with the
    // parent's.
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execv(exe.c_str(), argv.data());
    // This line runs only if execv fails.
    _exit(127);
  }
  unsetenv(pcSeedEnv);
  // The parent closes its write end so that reads reach end of file once the child dies. Otherwise
  // the drain loops would block forever.
  close(fds[1]);
  *pReadFd = fds[0];
  return pid;
}

using Bytes = std::vector<U8>;
using Model = std::map<U16, Bytes>;  // slot -> record as stored

struct Models {
  Model waypoints, routes;
};

// Each used slot is copied byte for byte, so padding and unused entries take part in the
// comparisons too.
Models FromTables() {
  Models m;
  for (U16 s : UsedWaypoints()) {
    const U8* p = (const U8*)T_NAV_TWR_pGetWaypoint(s);
    m.waypoints[s] = Bytes(p, p + sizeof(WAYPOINT));
  }
  for (U16 i : UsedRoutes()) {
    const U8* p = (const U8*)T_NAV_pGetRoute(i);
    m.routes[i] = Bytes(p, p + sizeof(ROUTE));
  }
  return m;
}

// Every slot of the loaded tables equals the model, except those of the
// change under way, which hold its old or its new record.
void vCheck(const Model& expected, const Model& loaded, const Msg* pending, U8 kind, size_t size, int run) {
  // An open change counts only for the table of its own kind.
  const bool pendingHere = pending != nullptr && pending->kind == kind;
  int extra = 0;
  for (const auto& [slot, bytes] : loaded) {
    auto e = expected.find(slot);
    if (e != expected.end() && e->second == bytes) continue;
    // A differing slot passes only if it holds exactly the record announced on BEGIN. For a save
    // that must be in the announced slot, while an add may have landed in any slot.
    const bool isNew = pendingHere && pending->op != OP_DELETE && memcmp(bytes.data(), pending->record, size) == 0 &&
                       (pending->slot == 0xFFFF || pending->slot == slot);
    EXPECT_TRUE(isNew) << "run " << run << ": kind " << (int)kind << " slot " << slot << " holds a record nobody saved";
    // Slots absent from the model can come only from an add that was under way, so at most one is
    // allowed.
    if (e == expected.end()) ++extra;
  }
  EXPECT_LE(extra, 1) << "run " << run;
  for (const auto& [slot, bytes] : expected) {
    if (loaded.count(slot) != 0) continue;
    // A slot missing from the load is allowed only if the open change was a delete of that slot.
    const bool deleting = pendingHere && pending->op == OP_DELETE && pending->slot == slot;
    EXPECT_TRUE(deleting) << "run " << run << ": kind " << (int)kind << " slot " << slot << " lost";
  }
}

TEST(NavStoreCrash, EveryReturnedSaveSurvivesSigkill) {
  vPrepare();
  // Erasing and re-initialising flash before the reload starts the model from an empty store.
  NAV_NVRAM_vErase();
  NAV_NVRAM_vInit();
  vLoad();
  Models model = FromTables();
  std::mt19937 rng(36);
  int kills = 0, changes = 0;
  for (int run = 0; run < kRuns; ++run) {
    int readFd = -1;
    // Each child's seed comes from the parent's fixed generator, so the whole sequence of runs
    // repeats.
    const pid_t pid = StartChild(rng(), &readFd);
    ASSERT_GT(pid, 0);
    struct pollfd p = {readFd, POLLIN, 0};
    // Waiting for the first announcement ensures the child is inside its loop before the random
    // delay starts.
    ASSERT_EQ(poll(&p, 1, 20000), 1) << "child did not start";
    // The delay is 0 to 29999 microseconds, expressed in nanoseconds. That stays well below the
    // one-second limit of tv_nsec.
    struct timespec delay = {0, (long)(rng() % 30000) * 1000};
    nanosleep(&delay, nullptr);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Only a death by SIGKILL counts. A child that crashed or exited by itself does not.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++kills;

    Msg m;
    Msg pending{};
    bool open = false;
    // The reads end at end of file once the dead child's pipe is empty, because the parent closed
    // its own write end. A short read also ends the loop.
    while (read(readFd, &m, sizeof m) == (ssize_t)sizeof m) {
      if (m.phase == BEGIN) {
        pending = m;
        open = true;
        continue;
      }
      // A change whose END arrived is finished and applied to the model, so only a BEGIN with no
      // END remains open.
      open = false;
      ++changes;
      // A failed add stored nothing, so the model stays as it was.
      if (m.slot == 0xFFFF) continue;
      Model& target = m.kind == KIND_ROUTE ? model.routes : model.waypoints;
      const size_t size = m.kind == KIND_ROUTE ? sizeof(ROUTE) : sizeof(WAYPOINT);
      if (m.op == OP_DELETE) target.erase(m.slot);
      else target[m.slot] = Bytes(m.record, m.record + size);
    }
    close(readFd);

    vLoad();  // what the next start loads
    const Models loaded = FromTables();
    vCheck(model.waypoints, loaded.waypoints, open ? &pending : nullptr, KIND_WAYPOINT, sizeof(WAYPOINT), run);
    vCheck(model.routes, loaded.routes, open ? &pending : nullptr, KIND_ROUTE, sizeof(ROUTE), run);
    for (const char* dir : {"/usr/tessix/wpts", "/usr/tessix/routes"})
      for (const auto& e : std::filesystem::directory_iterator(PLATFORM_sResolvePath(dir)))
        EXPECT_EQ(e.path().extension(), "") << "left after the scan: " << e.path();
    // The next run starts from what was actually loaded, including whichever side of the open
    // change survived.
    model = loaded;
    if (::testing::Test::HasFailure()) break;
  }
  // At most two runs may end other than by SIGKILL.
  EXPECT_GT(kills, kRuns - 3);
  EXPECT_GT(changes, kRuns);  // the children got some work done before the kill
}


// A kill during group changes, then one chain damaged by hand as a failing
// flash would: the start after it still reaches every waypoint, route and
// track that the start before it reached.
TEST(NavStoreCrash, AKilledGroupChangeAndADamagedChainLoseNothingReachable) {
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  NAVSTORE_vInstall();
  std::filesystem::create_directories(PLATFORM_sResolvePath("/usr/tessix"));
  NAV_NVRAM_vErase();
  NAV_NVRAM_vInit();
  vLoadKeepingGroups();
  // A fixed seed makes the kill timings and damage choices repeat between runs of this test.
  std::mt19937 rng(69);
  // The labels are indexed by the damage kind chosen below.
  const char* const kinds[] = {"body file removed", "body naming itself", "link to a free slot"};
  for (int run = 0; run < kRuns / 4; ++run) {
    int readFd = -1;
    const pid_t pid = StartChild(rng(), &readFd, kGroupSeedEnv, "--gtest_filter=NavStoreCrashChild.GroupLoop");
    ASSERT_GT(pid, 0);
    struct pollfd p = {readFd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 20000), 1) << "child did not start";
    // The group changes get up to 200 ms before the kill.
    struct timespec delay = {0, (long)(rng() % 200000) * 1000};
    nanosleep(&delay, nullptr);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    U8 sink[256];
    // The announcement bytes are only drained here, so the pipe empties before the close.
    while (read(readFd, sink, sizeof sink) > 0) {
    }
    close(readFd);

    vLoadKeepingGroups();  // the start after the kill
    // The items are gathered from the tables as waypoint slots, route ids and track ids, because
    // those are the forms the reachable set is compared in.
    std::set<U16> reached = navtree::Reachable(), items;
    for (U16 s : UsedWaypoints()) items.insert(s);
    for (U16 i : UsedRoutes()) items.insert(NAV_u16MakeRouteId(i));
    for (U16 i = 0; i < NAV_TRACKS; ++i)
      if (T_NAV_pGetTrackHeader(i)->u16Count != 0) items.insert(NAV_u16MakeTrackId(i, T_NAV_GROUP_DATA_u16Getu7UnitID()));
    // Every item must be reached after the kill and before any damage, so later losses can be
    // blamed on the damage.
    for (U16 id : items) ASSERT_TRUE(reached.count(id)) << "run " << run << ": " << std::hex << id << " unlinked";

    // One body of the tree damaged by hand.
    std::vector<U16> bodies;
    for (U16 s = 0; s < NAV_WAYPOINTS; ++s)
      if (T_NAV_TWR_pGetWaypoint(s)->u8Status() == WP_STATUS_GROUP_BODY) bodies.push_back(s);
    ASSERT_FALSE(bodies.empty());
    const U16 body = bodies[rng() % bodies.size()];
    const std::string file = navfile::Dir("wpts") + "/" + std::to_string(body);
    std::vector<U8> b = navfile::Read(file);
    // A body file is the 8-byte header followed by the 28-byte slot record.
    ASSERT_EQ(b.size(), 36u);
    const int kind = (int)(rng() % 3);
    if (kind == 0) {
      std::filesystem::remove(file);
    } else if (kind == 1) {
      // The body's own group id is written at offset 2 of the record, which yields the "body
      // naming itself" case.
      navfile::Put16(b, 8 + 2, NAV_u16MakeGroupId(body));
      navfile::Write(file, b);
    } else {
      // This takes the lowest free slot, and the loop relies on at least one slot being free.
      U16 free = 0;
      while (T_NAV_TWR_pGetWaypoint(free)->u8Status() != WP_STATUS_FREE) ++free;
      // The free slot goes into one of the 12 two-byte entries that start at offset 4 of the
      // record.
      navfile::Put16(b, 8 + 4 + 2 * (rng() % 12), free);
      navfile::Write(file, b);
    }
    vLoadKeepingGroups();  // the start after the damage
    reached = navtree::Reachable();
    // The items were gathered before the damage, so each of them must still be reachable after it.
    for (U16 id : items) {
      EXPECT_TRUE(reached.count(id)) << "run " << run << ", " << kinds[kind] << " in slot " << body << ": "
                                     << std::hex << id << " lost";
    }
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
