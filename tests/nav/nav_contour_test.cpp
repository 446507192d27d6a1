// Contour following with a fake lake-chart library and autopilot: start,
// extend after a reverse, two reverses, end, a start not initiated here,
// an over-long path, and the 5 ft question alarm.
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_keelar.h"
#include "source/nav/t_nav_settings.h"
#include "tests/nav/nav_test_env.h"

namespace {

using namespace navtest;

// FakeLibrary records every call the unit makes into the fake chart library and autopilot, and
// holds the path, depths and target index those fakes hand back; SetUp replaces it with a fresh
// one before each test.
struct FakeLibrary {
  std::vector<FTC_POINT> path;
  std::vector<int> depths;
  // Handles passed to Clear, in call order, so tests can check both which handles were released
  // and how many times.
  std::vector<void*> released;
  std::vector<std::pair<double, double>> restarts;  // lon, lat of each request
  // The kind argument of each Request, in call order; its size counts the requests made so far.
  std::vector<int> kinds;
  // Stays -1 until Follow is called, so a test can tell "never sent" apart from "sent zero
  // points".
  int sent = -1;  // points sent to the autopilot
  std::vector<POINT> offsetSent;  // the last offset contour sent
  int offsetSends = 0;
  std::vector<float> offsets;  // offset of each request
  U32 target = 0;
  // Each Request adds 0x10 before returning, so the first handle after a reset is 0x1010 and the
  // second 0x1020; tests compare pKeelarStructAddr against 0x1010 for that reason.
  uintptr_t next = 0x1000;
} g_lib;

// Records the kind, offset and lon/lat of each request and returns a new fake handle; the other
// arguments are ignored.
void* Request(void*, int kind, double lon, double lat, double, double, float offset, int, int, int) {
  g_lib.kinds.push_back(kind);
  g_lib.offsets.push_back(offset);
  g_lib.restarts.push_back({lon, lat});
  return (void*)(g_lib.next += 0x10);
}
// Hands out the fake's own vector storage, so the pointer stays valid only until a test reassigns
// g_lib.path.
FTC_POINT* Track(void*, int* n) {
  *n = (int)g_lib.path.size();
  return g_lib.path.data();
}
int* Depths(void*, int* n) {
  *n = (int)g_lib.depths.size();
  return g_lib.depths.data();
}
void Clear(void* h) { g_lib.released.push_back(h); }
// Records only the point count; the points themselves are not kept.
void Follow(const FTC_POINT*, int n, const char*) { g_lib.sent = n; }
// Supplies the index the extend command restarts from, set by a test before it issues
// NAV_KL_FTC_EXTEND.
void Target(U32* p) { *p = g_lib.target; }
void OffsetContour(const POINT* p, U32 n) {
  g_lib.offsetSent.assign(p, p + n);
  ++g_lib.offsetSends;
}

class Contour : public NavFixture {
 protected:
  void SetUp() override {
    NavFixture::SetUp();
    // The fakes are installed and g_lib is reset before T_NAV_KEELAR_vInit, so every library call
    // from that point lands in a fresh recorder.
    LIMNORAKeelarRequestTrack_Install(&Request);
    GetFTCTrack_Install(&Track);
    GetFTCTrackDepths_Install(&Depths);
    LIMNORAKeelarClear_Install(&Clear);
    U_KEELAR_vFollowContour_Install(&Follow);
    T_KEELAR_vGetSternixTargetIndex_Install(&Target);
    U_KEELAR_vOffsetFTContour_Install(&OffsetContour);
    s_nOffsetSternixTimeout = 0;
    g_lib = FakeLibrary{};
    // Ten points 100 units apart in x on one y line: the x values differ, so a reversed copy can
    // be told from the original by comparing its first x.
    for (int i = 0; i < 10; ++i) g_lib.path.push_back({-80000000 + i * 100, 44000000});
    // Both depths are 50 or more, so a plain Start raises no minimum-depth question;
    // FiveFootAlarmAt49NotAt50 shows 49 raises it and 50 does not.
    g_lib.depths = {80, 90};
    T_NAV_KEELAR_vInit();
    // With no IPFO entry the start uses an offset of 0, which StartSendsThePathAndForgetsThePick
    // checks.
    H_DATABASE_vDeleteEntry(FCID("IPFO"));
    T_NAV_KEELAR_pPick()->s_anDeeperFlag[0] = 1;
    T_NAV_KEELAR_pPick()->s_anDeeperFlag[1] = -1;
  }
  // Builds a zeroed FTC command with the given sub-command and optional payload and runs it at
  // once through T_NAV_KEELAR_vExecuteFTCCmd.
  static void Command(int sub, void* data = nullptr) {
    NAV_KEELAR_DATA_MSG m;
    memset(&m, 0, sizeof m);
    m.eKlCmd = NAV_KEELAR_FTC;
    m.eKlSubCmd = sub;
    m.pData = data;
    T_NAV_KEELAR_vExecuteFTCCmd(&m);
  }
  // Sets a fake pick handle of 0x900 before starting; the tests expect the start to release
  // exactly that handle once and then forget it.
  void Start() {
    void* pick = (void*)0x900;
    T_NAV_KEELAR_pPick()->s_pContourAddr = pick;
    Command(NAV_KL_FTC_START_1);
  }
  // Question alarms of the path depth: "+11 text" or "-11".
  static std::vector<std::string> DepthAlarms() {
    // Drains the whole alarm mailbox: set alarms become "+priority text|left|right", clears of
    // FTC_MINDEPTH_ALARM become "-11", every other clear is dropped, and each received message is
    // freed.
    std::vector<std::string> out;
    while (void* p = L_MBOX_Receive(ALARM_STANDIN)) {
      const auto* g = (const GENERIC_MESSAGE*)p;
      if (g->Cmd == CMD_ID_SET_EXT_ALARM) {
        const auto* m = (const ALARM_SET_MESSAGE*)p;
        out.push_back("+" + std::to_string(m->Priority) + " " + m->pMessageString + "|" + m->pLeftChoice + "|" +
                      m->pRightChoice);
      } else if (g->Cmd == CMD_ID_CLEAR_ALARM && ((const ALARM_CLEAR_MESSAGE*)p)->Priority == FTC_MINDEPTH_ALARM) {
        out.push_back("-" + std::to_string(FTC_MINDEPTH_ALARM));
      }
      H_MEMORY_vFree(p);
    }
    return out;
  }
};

// After a start, pKeelarStructAddr holds the first request's handle, the pick is released once and
// cleared, all 10 points go to the autopilot, and the contour track is filled and named.
TEST_F(Contour, StartSendsThePathAndForgetsThePick) {
  Start();
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_GOOD));
  FTCDATA_STRUCT* f = T_NAV_KEELAR_pFTCData();
  EXPECT_EQ(f->pKeelarStructAddr, (void*)0x1010);
  EXPECT_EQ(g_lib.released, (std::vector<void*>{(void*)0x900})) << "the pick, once";
  EXPECT_EQ(T_NAV_KEELAR_pPick()->s_pContourAddr, nullptr);
  EXPECT_EQ(g_lib.sent, 10);
  EXPECT_EQ(f->fCtrOffsetInMeters, 0.0f) << "no IPFO: offset 0";
  EXPECT_TRUE(f->bInitiatedByMe);
  EXPECT_EQ(T_NAV_KEELAR_pContourSternix()->tHeader.nCount, 10u);
  EXPECT_EQ(memcmp(T_NAV_KEELAR_pContourSternix()->tHeader.sName, "CONTOUR STNX", 12), 0);
  // The pick was already cleared by the start, so clearing the contour finds nothing more to
  // release.
  T_NAV_vClearContour();  // dropping the pick later releases nothing more
  EXPECT_EQ(g_lib.released.size(), 1u);
}

// Each reverse flips bReverseFTCData and nOffsetSign and puts the last path point first; a third
// reverse leaves the path reversed before the extend.
TEST_F(Contour, ReverseTwiceAndExtendAfterAReverse) {
  Start();
  FTCDATA_STRUCT* f = T_NAV_KEELAR_pFTCData();
  Command(NAV_KL_FTC_REVERSE);
  EXPECT_TRUE(f->bReverseFTCData);
  EXPECT_EQ(f->nOffsetSign, -1);
  EXPECT_EQ(f->astCtrPoints[0].x, g_lib.path[9].x) << "sent end first";
  Command(NAV_KL_FTC_REVERSE);
  EXPECT_FALSE(f->bReverseFTCData);
  EXPECT_EQ(f->nOffsetSign, 1);
  Command(NAV_KL_FTC_REVERSE);
  g_lib.target = 2;
  Command(NAV_KL_FTC_EXTEND);
  ASSERT_EQ(g_lib.kinds.back(), 6) << "an extend restarts from a position";
  POSITION p{0, 0};
  // Worked case: 10 track points, reversed, target 2 gives index 10 - 1 - 2 = 7, and the restart
  // is taken one point on, index 8; its longitude must match the last request.
  nv_MeterToDegr(&T_NAV_KEELAR_pContourSternix()->aTrackPoints[8], &p);  // 10 - 1 - 2, one on
  EXPECT_DOUBLE_EQ(g_lib.restarts.back().first, p.lon);
  EXPECT_FALSE(f->bReverseFTCData) << "an extend clears the flag";
  // A target beyond an empty contour track is bounded: nothing asked.
  T_NAV_KEELAR_pContourSternix()->tHeader.nCount = 0;
  const size_t asked = g_lib.kinds.size();
  g_lib.target = 400;
  Command(NAV_KL_FTC_EXTEND);
  EXPECT_EQ(g_lib.kinds.size(), asked);
}

TEST_F(Contour, EndAndAStartNotInitiatedHere) {
  Start();
  // Ending releases the request handle 0x1010, drops the local path and empties the contour track.
  Command(NAV_KL_FTC_END);
  EXPECT_EQ(T_NAV_KEELAR_pFTCData()->pKeelarStructAddr, nullptr);
  EXPECT_EQ(T_NAV_KEELAR_pContourSternix()->tHeader.nCount, 0u);
  EXPECT_EQ(g_lib.released.back(), (void*)0x1010);

  Start();
  // Marking the running path as not started here makes the notify-start take the autopilot's track
  // t instead: the local path ends and t becomes the shown FTC sternix, coloured 19.
  T_NAV_KEELAR_pFTCData()->bInitiatedByMe = FALSE;
  STERNIX* t = (STERNIX*)H_MEMORY_pvMalloc(sizeof(STERNIX));
  memset(t, 0, sizeof *t);
  t->tHeader.nCount = 2;
  Command(NAV_KL_FTC_NOTIFY_START, t);
  EXPECT_EQ(T_NAV_KEELAR_pFTCData()->pKeelarStructAddr, nullptr) << "the local path ended";
  EXPECT_EQ(T_NAV_pSternixData()->pSternix, t) << "the autopilot's track shown";
  EXPECT_EQ(T_NAV_pSternixData()->eSternixType, STERNIX_TYPE_FTC);
  EXPECT_EQ(t->tHeader.u32Color, 19u);
  // The shown sternix info is cleared under the RES_NAV_DATA lock, so the next test does not start
  // with t still shown.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_KEELAR_vClearNavSternixInfo();
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// A 400-point path is cut to 352 in the FTC data, in the contour track and in what is sent to the
// autopilot.
TEST_F(Contour, AnOverLongPathIsCutAt352) {
  g_lib.path.assign(400, FTC_POINT{-80000000, 44000000});
  Start();
  EXPECT_EQ(T_NAV_KEELAR_pFTCData()->nCtrPoints, 352);
  EXPECT_EQ(T_NAV_KEELAR_pContourSternix()->tHeader.nCount, 352u);
  EXPECT_EQ(g_lib.sent, 352);
}

// Depths 80, 49, 120: the one value below 50 raises one priority-11 question with No and Yes;
// after depths 50 and 60 and a reverse, that alarm is cleared.
TEST_F(Contour, FiveFootAlarmAt49NotAt50) {
  g_lib.depths = {80, 49, 120};
  Start();
  EXPECT_EQ(DepthAlarms(), (std::vector<std::string>{
                               "+11 The selected path is below 5ft. Do you want to continue?|No|Yes"}));
  g_lib.depths = {50, 60};
  Command(NAV_KL_FTC_REVERSE);
  EXPECT_EQ(DepthAlarms(), (std::vector<std::string>{"-11"}));
}

// The user's contour offset (IPOT, published with a 1 s time-out): changes
// send nothing; once the value times out the contour is recomputed once at
// the new offset and, three ticks later, the offset contour goes to the
// autopilot in the direction of travel. A time-out at the offset in use
// changes nothing.
TEST_F(Contour, UserOffsetIsSentThreeTicksAfterItSettles) {
  Start();
  // The reverse makes the direction sign -1, which later multiplies the offset sent with the
  // request.
  Command(NAV_KL_FTC_REVERSE);  // travelling the path backwards, sign -1
  const size_t requests = g_lib.kinds.size();
  // Publishes an IPOT update in internal distance units; valid TRUE means the value is still being
  // changed, FALSE that it has timed out.
  auto notice = [](F32 metres, BOOLEAN valid) {
    MESSAGE_NEW_DATA m;
    memset(&m, 0, sizeof m);
    m.FourCharId = FCID("IPOT");
    m.dbValue.fVal = (F32)dConvertToInternal(metres, D_DISTANCE, U_METRES);
    m.bValid = valid;
    T_NAV_vHandleNewData(&m);
  };
  // ticks is the number of countdown calls after the notice, with -1 meaning one countdown and no
  // notice; newRequests and sends are totals since the reverse, not per step.
  struct Step {
    const char* what;
    F32 metres;
    BOOLEAN valid;
    int ticks;
    size_t newRequests;
    int sends;
  } steps[] = {
      {"changing", 4.0f, TRUE, 5, 0, 0},
      {"still changing", 6.0f, TRUE, 5, 0, 0},
      {"settled", 6.0f, FALSE, 2, 1, 0},
      {"third tick", 6.0f, FALSE, -1, 1, 1},
      {"settled again at the offset in use", 6.0f, FALSE, 5, 1, 1},
  };
  // Trace: two valid notices make no request; the first timed-out notice plus 2 ticks makes one
  // request; the next lone tick, the third, sends the offset contour; a time-out again at 6 m, the
  // offset already in use, adds nothing.
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    if (st.ticks >= 0) {
      notice(st.metres, st.valid);
      for (int i = 0; i < st.ticks; ++i) T_NAV_KEELAR_vOffsetCountdown();
    } else {
      T_NAV_KEELAR_vOffsetCountdown();
    }
    EXPECT_EQ(g_lib.kinds.size() - requests, st.newRequests);
    EXPECT_EQ(g_lib.offsetSends, st.sends);
  }
  EXPECT_EQ(g_lib.kinds.back(), NAV_KL_FTC_OFFSET);
  // The user's 6 m times the sign -1 gives -6 in the request, while the stored offset keeps +6.
  EXPECT_NEAR(g_lib.offsets.back(), -6.0f, 0.01f) << "offset times the sign of the direction";
  EXPECT_NEAR(T_NAV_KEELAR_pFTCData()->fCtrOffsetInMeters, 6.0f, 0.01f);
  const STERNIX* track = T_NAV_KEELAR_pContourSternix();
  ASSERT_EQ(g_lib.offsetSent.size(), track->tHeader.nCount);
  // Reversed travel sends the offset contour end first, so its first x equals the track's last.
  EXPECT_EQ(g_lib.offsetSent.front().x, track->aTrackPoints[track->tHeader.nCount - 1].x) << "reversed: end first";
}

}  // namespace
