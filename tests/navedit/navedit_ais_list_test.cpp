// Threading test: also runs under ThreadSanitizer.
// The AIS target list: its keys and the selection when the selected target
// times out (the target that took its index, the one before when it was
// the last, none when it was the first), and the list drawn by the view
// task while the navigation task's one-second update drops silent targets:
// both take mutex 10 before 68, so a bounded run of both ends.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "source/navedit/navedit_install.h"
#include "source/navedit/t_nav_edit.h"
#include "source/serial/ais_targets.h"
#include "source/serial/serial_upcalls.h"
#include "tests/nav/nav_test_env.h"
#include "tests/support/graphics_canvas.h"

using namespace navtest;

namespace {

class NavEditAisList : public NavFixture {
 protected:
  static void SetUpTestSuite() {
    NavFixture::SetUpTestSuite();
    NAVEDIT_vInstall();
  }
  void SetUp() override {
    NavFixture::SetUp();
    COLOR_vResetColorTable();
    NAV_EDIT_vResetState();
    T_NMEA_vAisInitPool();
    SetBool("SAIS", TRUE);
    SetU32("IDTM", 100000);
  }
  void TearDown() override {
    NAV_EDIT_vResetState();
    T_NMEA_vAisInitPool();
  }
  // A target heard at the time, at a position near 50 N 1 W.
  static void Add(U32 mmsi, U32 heard) {
    aisTargetINFO t{};
    t.MMSI = mmsi;
    t.validityFlag[MMSI_FLAG_INDEX] = TRUE;
    t.Latitude = 50.0 + mmsi % 100 * 0.001;
    t.Longitude = -1.0;
    t.validityFlag[SHIPPOS_FLAG_INDEX] = TRUE;
    (void)L_MUTEX_LockWait(RES_AIS_DATA);
    AISPOOL* pool = T_NMEA_pAisPool();
    if (pool->NumOfTargets < AIS_MAX_TARGETS) {
      UINT slot = 0;
      while (slot < pool->NumOfTargets && pool->TargetStruct[slot].aisInfo.MMSI < mmsi) ++slot;
      for (UINT i = pool->NumOfTargets; i > slot; --i) pool->TargetStruct[i] = pool->TargetStruct[i - 1];
      pool->TargetStruct[slot] = ais_DeviceInfo{};
      pool->TargetStruct[slot].aisInfo = t;
      pool->TargetStruct[slot].ReceiveLastTime = (UT_TIMEOFS)heard;
      ++pool->NumOfTargets;
    }
    (void)L_MUTEX_Unlock(RES_AIS_DATA);
  }
  // The navigation task's one-second scan: silent targets dropped, the
  // list told once 68 is free.
  static void DropSilent() {
    (void)L_MUTEX_LockWait(RES_AIS_DATA);
    ais_DeviceInfo* p = nullptr;
    for (int i = 0; T_NMEA_bScanAisPoints(i, &p);)
      if (!T_NMEA_bAisCheckTimeout(p, i)) ++i;
    (void)L_MUTEX_Unlock(RES_AIS_DATA);
    T_NMEA_vAisReportDropped();
  }
  static BOOLEAN Key(U32 key, CURSOR_POSITION cursor = CURSOR_UP) {
    MSG_KEY_CHANGE m{};
    m.key = key;
    m.state = KEY_DOWN;
    m.count = 1;
    m.cursor = cursor;
    return NAV_EDIT_bHandleKeys(&m);
  }
};

TEST_F(NavEditAisList, OpensOnlyWithTargetsAndAisOn) {
  EXPECT_FALSE(NAV_EDIT_vAisTargetListSetup());
  Add(211000001, 100000);
  SetBool("SAIS", FALSE);
  EXPECT_FALSE(NAV_EDIT_vAisTargetListSetup());
  SetBool("SAIS", TRUE);
  EXPECT_TRUE(NAV_EDIT_vAisTargetListSetup());
  EXPECT_EQ(T_NAV_EDIT_Snapshot().nMMSI, 211000001u);
  // Every key is the list's: MENU gives a bad click.
  DrainClicks();
  EXPECT_TRUE(Key(KEY_MASK_MENU));
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
}

TEST_F(NavEditAisList, TwelveTargetsScrollAndFollowTheSelection) {
  for (U32 i = 0; i < 12; ++i) Add(211000010 + i * 10, 100000);
  ASSERT_TRUE(NAV_EDIT_vAisTargetListSetup());
  for (int i = 0; i < 9; ++i) Key(KEY_MASK_CURSOR, CURSOR_SOUTH);
  NAV_EDIT_SNAPSHOT s = T_NAV_EDIT_Snapshot();
  EXPECT_EQ(s.nSelIndex, 9);
  EXPECT_EQ(s.nStartIndex, 1);  // S from row 9 scrolled by one
  EXPECT_EQ(s.nMMSI, 211000100u);
  // A target with a smaller MMSI arrives: the selection keeps its row.
  Add(211000001, 100000);
  Canvas c(800, 600);
  T_NAV_vAisRenderTargetList(c.bmp(), nullptr);
  s = T_NAV_EDIT_Snapshot();
  EXPECT_EQ(s.nSelIndex, 10);
  EXPECT_EQ(s.nStartIndex, 2);
  EXPECT_EQ(s.nMMSI, 211000100u);
}

TEST_F(NavEditAisList, SelectedTargetTimingOut) {
  struct CASE {
    const char* what;
    int select;       // index selected, then timed out
    int expectIndex;  // -1: cleared
  } cases[] = {{"a middle target: the one that took its index", 1, 1},
               {"the last: the one before", 2, 1},
               {"the first: cleared", 0, -1}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    T_NMEA_vAisInitPool();
    for (U32 i = 0; i < 3; ++i) Add(211000010 + i * 10, i == (U32)c.select ? 1000 : 100000);
    ASSERT_TRUE(NAV_EDIT_vAisTargetListSetup());
    for (int i = 0; i < c.select; ++i) Key(KEY_MASK_CURSOR, CURSOR_SOUTH);
    DropSilent();
    const NAV_EDIT_SNAPSHOT s = T_NAV_EDIT_Snapshot();
    if (c.expectIndex < 0) {
      EXPECT_EQ(s.nMMSI, 0u);
    } else {
      EXPECT_EQ(s.nSelIndex, c.expectIndex);
      ais_DeviceInfo* p = nullptr;
      (void)L_MUTEX_LockWait(RES_AIS_DATA);
      ASSERT_TRUE(T_NMEA_bScanAisPoints(c.expectIndex, &p));
      EXPECT_EQ(s.nMMSI, p->aisInfo.MMSI);
      (void)L_MUTEX_Unlock(RES_AIS_DATA);
    }
    NAV_EDIT_vResetState();
  }
}

// E on a target: the list closes and the chart cursor goes to the target
// (ICLT, ICLN, ICHD, ICTD, ICND); a target without a position leaves the
// cursor keys alone, with the bad click.
TEST_F(NavEditAisList, CursorToTheSelectedTarget) {
  const POINT boat = Mercator(50.0, -1.0);
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), boat.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NO_TIMEOUT);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), boat.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NO_TIMEOUT);
  SetFloat("IHDG", 90.0f);
  SetBool("ICAC", TRUE);
  Add(211000020, 100000);
  Add(211000050, 100000);
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  T_NMEA_pAisPool()->TargetStruct[0].aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] = FALSE;
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
  SetU32("ICLT", 7);
  ASSERT_TRUE(NAV_EDIT_vAisTargetListSetup());
  DrainClicks();
  EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(U32Key("ICLT"), 7u);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  ASSERT_TRUE(NAV_EDIT_vAisTargetListSetup());
  Key(KEY_MASK_CURSOR, CURSOR_SOUTH);
  Key(KEY_MASK_CURSOR, CURSOR_EAST);
  const POINT target = Mercator(50.050, -1.0);
  EXPECT_EQ(S32Key("ICLT"), target.y);
  EXPECT_EQ(S32Key("ICLN"), target.x);
  EXPECT_FLOAT_EQ(FloatKey("ICHD"), 90.0f);
  EXPECT_NEAR(FloatKey("ICTD"), 50.05, 0.01);  // in the chart datum
  EXPECT_NEAR(FloatKey("ICND"), -1.0, 0.01);
}

TEST_F(NavEditAisList, RedrawsWhileTargetsTimeOutEnd) {
  for (U32 i = 0; i < 40; ++i) Add(211000010 + i, 100000);
  ASSERT_TRUE(NAV_EDIT_vAisTargetListSetup());
  std::atomic<bool> stop{false};
  std::atomic<int> draws{0};
  std::thread view([&] {
    Canvas c(800, 600);
    while (!stop.load()) {
      T_NAV_vAisRenderTargetList(c.bmp(), nullptr);
      ++draws;
    }
  });
  // Each round: the selected target and its neighbours go silent and are
  // dropped, new ones arrive.
  for (U32 round = 0; round < 30; ++round) {
    const ULONG sel = T_NAV_EDIT_Snapshot().nMMSI;
    for (U32 i = 0; i < 3; ++i) Add(212000000 + round * 3 + i, 1000);
    (void)L_MUTEX_LockWait(RES_AIS_DATA);  // the selected one: heard long ago now
    ais_DeviceInfo* p = nullptr;
    if (sel != 0 && T_NMEA_bScanAisPoints(T_NMEA_s32GetAisIndex((U32)sel), &p)) p->ReceiveLastTime = 1000;
    (void)L_MUTEX_Unlock(RES_AIS_DATA);
    DropSilent();
    Key(KEY_MASK_CURSOR, round % 2 ? CURSOR_NORTH : CURSOR_SOUTH);
  }
  while (draws.load() < 5) std::this_thread::yield();
  stop = true;
  view.join();
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_AIS_LIST);
}

}  // namespace
