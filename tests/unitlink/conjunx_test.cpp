// Threading test: the navigation changes told to the sharing task, read off
// its mailbox by a recorder that runs as the sharing task and, like it, takes
// the navigation-data mutex for each message. The store's own calls (under
// that mutex) and the manager's calls (outside it) both reach it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/nav/nav_upcalls.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/startup/startup_upcalls.h"
#include "source/navstore/t_nav_twr.h"
#include "source/startup/t_gateway.h"
#include "source/unitlink/u_conjunx.h"
#include "source/unitlink/t_gateway_state.h"
#include "source/unitlink/u_gateway_nav.h"
#include "source/unitlink/unitlink_install.h"
#include "tests/lsvc/run_as_task.h"
#include "tests/navstore/nav_store_fixture.h"

namespace {

struct Got {
  int id;
  std::vector<U8> data;
};

size_t nPayloadSize(int id) {
  switch (id) {
    case GW_ND_NavData_Command: return 2;
    case GW_ND_Storage_Update:
    case GW_ND_Storage_Request: return 1;
    case GW_WP_Edit_Waypoint: return 2 * sizeof(WAYPOINT);
    case GW_RT_Add_Route:
    case GW_RT_Delete_Route:
    case GW_RT_Travel_Route:
    case GW_RT_Modify_Route:
    case GW_RT_Edit_Route: return sizeof(GW_ROUTE_CHANGE);
    case GW_ND_NavDataDelete_Command: return 4;
    case GW_WP_Add_Waypoint:
    case GW_WP_Delete_Waypoint:
    case GW_WP_Target_Waypoint:
    case GW_WP_Grid_Waypoint:
    case GW_WP_Add_Waypoint2_Current:
    case GW_WP_MOB_Waypoint: return sizeof(WAYPOINT);
    default: return 0;
  }
}

// Runs as the sharing task (task 42) on mailbox 43 until told to end.
class Recorder {
 public:
  void Start() {
    as_task::Start(TASK_GATEWAYNAVTASK, [this] { Run(); });
  }
  void Stop() {
    auto* m = (GENERIC_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
    m->Cmd = CMD_ID_SHUTDOWN;
    L_MBOX_Send(M_GWNAVDATA, m, 3, 0);
    as_task::Join();
  }
  // Everything sent before this call: a marker goes after it through the
  // same mailbox, and its arrival ends the wait.
  std::vector<Got> Drain() {
    auto* m = (GATEWAY_DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GATEWAY_DATA_MESSAGE));
    memset(m, 0, sizeof *m);
    m->msg.Cmd = CMD_ID_GATEWAY_DATA;
    m->datatype = (GATEWAY_DATA_IDS)0;
    m->gwdata = (U8*)H_MEMORY_pvMalloc(1);
    L_MBOX_Send(M_GWNAVDATA, m, 3, 0);
    std::unique_lock<std::mutex> lock(mutex_);
    EXPECT_TRUE(cond_.wait_for(lock, std::chrono::seconds(60), [this] { return markers_ > 0; }))
        << "the recorder never reached the marker";
    --markers_;
    std::vector<Got> out;
    out.swap(got_);
    return out;
  }
  bool Stuck() const { return stuck_; }

 private:
  void Run() {
    for (;;) {
      void* message = L_MBOX_ReceiveWait(M_GWNAVDATA);
      if (message == nullptr) continue;
      if (((GENERIC_MESSAGE*)message)->Cmd == CMD_ID_SHUTDOWN) {
        H_MEMORY_vDumpMail(message);
        return;
      }
      auto* m = (GATEWAY_DATA_MESSAGE*)message;
      // As the sharing task does between its operations; a sender that
      // waits for this message while it holds the mutex would never let go.
      const bool locked = L_MUTEX_LockTime(RES_NAV_DATA, 60000) == lsSUCCESS;
      if (!locked) stuck_ = true;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (m->datatype == 0) {
          ++markers_;
        } else {
          const size_t n = nPayloadSize(m->datatype);
          got_.push_back({(int)m->datatype, std::vector<U8>(m->gwdata, m->gwdata + n)});
        }
      }
      if (locked) L_MUTEX_Unlock(RES_NAV_DATA);
      H_MEMORY_vFree(m->gwdata);
      H_MEMORY_vDumpMail(message);
      cond_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<Got> got_;
  int markers_ = 0;
  std::atomic<bool> stuck_{false};
};

BOOLEAN Yes(void) { return TRUE; }

WAYPOINT Waypoint(U8 status, bool locked, const char* name) {
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.vSetStatus(status);
  w.vSetWpNotShared(locked ? TRUE : FALSE);
  w.u32DateTime = 1000;
  w.pt = {1000 + (S32)strlen(name) * 17, 5000000};
  strncpy(w.sName, name, sizeof w.sName);
  return w;
}

U32 Sgnc() {
  U32 n = 0;
  H_DATABASE_bFetchU32(FCID("SGNC"), &n);
  return n;
}

std::vector<int> Ids(const std::vector<Got>& got) {
  std::vector<int> ids;
  for (const Got& g : got) ids.push_back(g.id);
  return ids;
}

class Conjunx : public EmptyStore {
 protected:
  static void SetUpTestSuite() {
    EmptyStore::SetUpTestSuite();
    UNITLINK_vInstall();
  }
  void SetUp() override {
    EmptyStore::SetUp();
    LoadAsAtStart();
    T_GATEWAY_NAV_bIsParticipating_Install(&Yes);
    gateway::s_bUnitFound = true;  // the link driven
    U_CONJUNX_bEnableSingleSend(TRUE);
    recorder_.Start();
    recorder_.Drain();
  }
  void TearDown() override {
    recorder_.Stop();
    EXPECT_FALSE(recorder_.Stuck()) << "a sender waited for the sharing task while holding the navigation data";
    T_GATEWAY_NAV_bIsParticipating_Install(nullptr);
    gateway::s_bUnitFound = false;
    U_CONJUNX_bEnableSingleSend(TRUE);
  }
  // A waypoint added through the store (which tells the sharing task under
  // the navigation-data mutex); what it sent is left in the recorder.
  U16 Add(const WAYPOINT& w) { return T_NAV_TWR_nAddWaypoint(&w, FALSE); }

  Recorder recorder_;
};

TEST_F(Conjunx, WaypointsAddedThroughTheStore) {
  struct Case {
    const char* name;
    U8 status;
    bool locked;
    std::vector<int> sent;
    U32 counted;
  } cases[] = {
      {"shared", WP_STATUS_PERMANENT, false, {GW_WP_Add_Waypoint}, 1},
      {"temporary", WP_STATUS_TEMPORARY, false, {}, 0},
      {"locked", WP_STATUS_PERMANENT, true, {GW_ND_Storage_Update}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const U32 before = Sgnc();
    const WAYPOINT w = Waypoint(c.status, c.locked, c.name);
    ASSERT_NE(Add(w), NAV_NONE_ID);
    const std::vector<Got> got = recorder_.Drain();
    EXPECT_EQ(Ids(got), c.sent);
    EXPECT_EQ(Sgnc() - before, c.counted);
    if (!got.empty() && got[0].id == GW_WP_Add_Waypoint) EXPECT_EQ(memcmp(got[0].data.data(), &w, sizeof w), 0);
  }
}

TEST_F(Conjunx, WaypointEditsByWhatTheyChange) {
  struct Case {
    const char* name;
    U8 status;
    bool locked;
    bool lockedAfter;
    int sent;             // 0: nothing
    const char* payload;  // "stored", "changed" or "both"
    U8 statusAfter;       // of the caller's record
  } cases[] = {
      {"rename", WP_STATUS_PERMANENT, false, false, GW_WP_Edit_Waypoint, "both", WP_STATUS_PERMANENT},
      {"lock", WP_STATUS_PERMANENT, false, true, GW_WP_Delete_Waypoint, "stored", WP_STATUS_PERMANENT},
      {"lock mob", WP_STATUS_MOB, false, true, GW_WP_Delete_Waypoint, "changed", WP_STATUS_MOB},
      {"share", WP_STATUS_PERMANENT, true, false, GW_WP_Add_Waypoint, "changed", WP_STATUS_PERMANENT},
      {"share temp", WP_STATUS_TEMPORARY, true, false, GW_WP_Add_Waypoint, "changed", WP_STATUS_PERMANENT},
      {"lock temp", WP_STATUS_TEMPORARY, false, true, 0, "", WP_STATUS_TEMPORARY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WAYPOINT stored = Waypoint(c.status, c.locked, c.name);
    const U16 id = Add(stored);
    ASSERT_NE(id, NAV_NONE_ID);
    const WAYPOINT before = *T_NAV_pGetWaypoint(id);
    recorder_.Drain();
    WAYPOINT changed = before;
    changed.vSetWpNotShared(c.lockedAfter ? TRUE : FALSE);
    changed.sName[0] = 'X';
    // As the waypoint manager does: outside the navigation-data mutex.
    U_CONJUNX_u16SendWayPointEdit(id, &changed);
    EXPECT_EQ(changed.u8Status(), c.statusAfter);
    const std::vector<Got> got = recorder_.Drain();
    if (c.sent == 0) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(Ids(got), std::vector<int>{c.sent});
    std::vector<U8> want;
    auto append = [&](const WAYPOINT& w) { want.insert(want.end(), (const U8*)&w, (const U8*)&w + sizeof w); };
    if (strcmp(c.payload, "stored") == 0 || strcmp(c.payload, "both") == 0) append(before);
    if (strcmp(c.payload, "changed") == 0 || strcmp(c.payload, "both") == 0) append(changed);
    EXPECT_EQ(got[0].data, want);
  }
}

TEST_F(Conjunx, RouteSavesThroughTheStore) {
  U16 ids[4];
  for (int i = 0; i < 4; ++i) {
    const std::string name = "R" + std::to_string(i) + "PT";
    ids[i] = Add(Waypoint(WP_STATUS_PERMANENT, false, name.c_str()));
    ASSERT_NE(ids[i], NAV_NONE_ID);
  }
  ROUTE r{};
  r.vSetCount(3);
  r.u32DateTime = 1234;
  strcpy(r.sName, "ROUTE");
  for (int i = 0; i < 3; ++i) r.anWaypoint[i] = ids[i];
  const U16 slot = T_NAV_nAddRoute(&r);
  ASSERT_NE(slot, NAV_NONE_ID);
  recorder_.Drain();

  struct Case {
    const char* name;
    void (*change)(ROUTE&, const U16*);
    int sent;
  } cases[] = {
      {"renamed", [](ROUTE& x, const U16*) { strcpy(x.sName, "RENAMED"); }, GW_RT_Edit_Route},
      {"one more point", [](ROUTE& x, const U16* w) { x.anWaypoint[x.nCount()] = w[3]; x.vSetCount(x.nCount() + 1); },
       GW_RT_Modify_Route},
      {"locked", [](ROUTE& x, const U16*) { x.vSetRtNotShared(TRUE); }, GW_RT_Delete_Route},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ROUTE old = *T_NAV_pGetRoute(slot);
    ROUTE now = old;
    c.change(now, ids);
    const U32 before = Sgnc();
    ASSERT_TRUE(T_NAV_bSaveRoute(slot, &now, TRUE));
    const std::vector<Got> got = recorder_.Drain();
    // The store then announces the stored slot.
    ASSERT_EQ(Ids(got), (std::vector<int>{c.sent, GW_ND_Storage_Update}));
    EXPECT_EQ(Sgnc(), before + 1);
    EXPECT_EQ(memcmp(got[0].data.data(), &old, sizeof old), 0);
    if (c.sent != GW_RT_Delete_Route) EXPECT_EQ(memcmp(got[0].data.data() + sizeof(ROUTE), &now, sizeof now), 0);
    // The points' records go with the change as they stood when it was sent.
    GW_ROUTE_CHANGE sent;
    memcpy(&sent, got[0].data.data(), sizeof sent);
    for (U32 k = 0; k < old.nCount(); ++k)
      EXPECT_STREQ(sent.aatPoints[0][k].sName, T_NAV_pGetWaypoint(old.anWaypoint[k])->sName) << k;
  }

  // A locked route where the slot held none: counted, nothing sent.
  const U16 empty = T_NAV_u16FindAvailableRoute(TRUE);
  ASSERT_NE(empty, NAV_NONE_ID);
  ROUTE locked = r;
  locked.vSetRtNotShared(TRUE);
  const U32 before = Sgnc();
  U_CONJUNX_u16SendRouteSave(empty, &locked);
  EXPECT_TRUE(recorder_.Drain().empty());
  EXPECT_EQ(Sgnc(), before + 1);
}

// A route planned in the manager is stored with its date and no point yet,
// and the link is told of it; each point picked then changes that route on
// the link, so that the other head holds one route and not an empty one
// beside it.
TEST_F(Conjunx, APlannedRoutesPointsChangeTheRouteAlreadySent) {
  U16 ids[2];
  for (int i = 0; i < 2; ++i) {
    const std::string name = "P" + std::to_string(i) + "PT";
    ids[i] = Add(Waypoint(WP_STATUS_PERMANENT, false, name.c_str()));
    ASSERT_NE(ids[i], NAV_NONE_ID);
  }
  recorder_.Drain();
  ROUTE planned{};
  planned.u32DateTime = 4321;
  strcpy(planned.sName, "PLANNED");
  const U16 slot = T_NAV_nAddRoute(&planned);
  ASSERT_NE(slot, NAV_NONE_ID);
  std::vector<Got> got = recorder_.Drain();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].id, GW_RT_Add_Route);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const ROUTE old = *T_NAV_pGetRoute(slot);
    ROUTE now = old;
    now.anWaypoint[i] = ids[i];
    now.vSetCount((U32)i + 1);
    ASSERT_TRUE(T_NAV_bSaveRoute(slot, &now, FALSE));
    got = recorder_.Drain();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].id, GW_RT_Modify_Route);
    EXPECT_EQ(memcmp(got[0].data.data(), &old, sizeof old), 0) << "the route before the point";
  }
}

TEST_F(Conjunx, TravelledRouteAndCommandsWithSingleSendsOff) {
  ROUTE r{};
  r.u32CountBits = 5 | RT_HIDE_BIT;
  r.u32DateTime = 99;
  for (U16 i = 0; i < 5; ++i) r.anWaypoint[i] = i;
  for (BOOLEAN enable : {(BOOLEAN)FALSE, (BOOLEAN)2}) {
    SCOPED_TRACE((int)enable);
    U_CONJUNX_bEnableSingleSend(enable);
    U_CONJUNX_u16SendCurrentRoute(&r, TRUE);
    U_CONJUNX_u16SendSkipWaypoint();
    U_CONJUNX_u16SendStorageUpdate();
    const std::vector<Got> got = recorder_.Drain();
    std::vector<int> want{GW_RT_Travel_Route, GW_ND_NavData_Command};
    if (enable) want.push_back(GW_ND_Storage_Update);
    ASSERT_EQ(Ids(got), want);
    U32 word;
    memcpy(&word, got[0].data.data(), 4);
    EXPECT_EQ(word, 0x10005u | RT_HIDE_BIT);  // the waypoints in their stored order
    EXPECT_EQ(memcmp(got[0].data.data() + 4, (const U8*)&r + 4, sizeof r - 4), 0);
    U16 command;
    memcpy(&command, got[1].data.data(), 2);
    EXPECT_EQ(command, NDC_SKIP_WAYPOINT);
  }
}

TEST_F(Conjunx, NothingButTheStorageRequestWithoutALink) {
  T_GATEWAY_NAV_bIsParticipating_Install(nullptr);
  gateway::s_bUnitFound = false;
  (void)Add(Waypoint(WP_STATUS_PERMANENT, false, "OFFLINE"));
  U_CONJUNX_u16SendStopNavigation();
  EXPECT_EQ(U_CONJUNX_u16SendDeleteSharedNavData(), 0);
  U_CONJUNX_u16SendStorageRequest();
  EXPECT_EQ(Ids(recorder_.Drain()), std::vector<int>{GW_ND_Storage_Request});
  EXPECT_EQ(Sgnc(), 1u);  // the shared waypoint still counts
}

}  // namespace

namespace {

// Several tasks storing at once wait on the one acknowledgement semaphore
// in turn; every change arrives once.
TEST_F(Conjunx, SendersInSeveralThreadsTakeTurns) {
  const U16 id = Add(Waypoint(WP_STATUS_PERMANENT, false, "TURNS"));
  ASSERT_NE(id, NAV_NONE_ID);
  recorder_.Drain();
  constexpr int kThreads = 3, kEdits = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([id] {
      for (int i = 0; i < kEdits; ++i) {
        WAYPOINT changed = *T_NAV_pGetWaypoint(id);
        U_CONJUNX_u16SendWayPointEdit(id, &changed);
      }
    });
  for (std::thread& t : threads) t.join();
  const std::vector<Got> got = recorder_.Drain();
  EXPECT_EQ(got.size(), (size_t)(kThreads * kEdits));
  for (const Got& g : got) EXPECT_EQ(g.id, GW_WP_Edit_Waypoint);
}

}  // namespace
