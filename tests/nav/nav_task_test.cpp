// The navigation task's own operations, run on the test's thread: the
// default settings at start and on a factory reset, and the recorded-track
// notices of the autopilot link.
#include <gtest/gtest.h>
#include <string.h>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/core/model.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_defaults.h"
#include "source/startup/startup_upcalls.h"
#include "tests/support/db_test_env.h"

namespace {

// Binding this reference at namespace scope runs dbtest::Install() during static initialisation,
// before any test in this file reads or writes the database.
dbtest::TempInstall& s_install = dbtest::Install();

// The fetch's result is ignored, so the starting -1 is what a test sees if the fetch does not
// write v.
F32 fFloat(FOURCHARID key) {
  F32 v = -1.0f;
  (void)H_DATABASE_bFetchFloat(key, &v);
  return v;
}
// As with fFloat, 0 is returned if the fetch does not write v.
S32 s32Value(FOURCHARID key) {
  S32 v = 0;
  (void)H_DATABASE_bFetchS32(key, &v);
  return v;
}

class Defaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { U_CONVERT_vInitialiseConversionUtility(); }
  // Each test, and each case that calls SetUp() itself, starts from a freshly initialised
  // database.
  void SetUp() override { H_DATABASE_vInit(); }
  // Sets the model and the unit state that the default-settings code reads to choose which values
  // to write.
  static void vModel(U32 model, U32 state) {
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), model, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), state, P_NORMAL);
  }
};

TEST_F(Defaults, FactoryResetAlarmDistancesByModel) {
  const struct {
    U32 model;
    F32 offCourse, arrival;  // metres
  } cases[] = {
      {MODEL_DEFAULT, 100.0f, 50.0f},          // international: metres
      {MODEL_DOMESTIC, 91.44f, 45.72f},        // domestic: 300 ft and 150 ft
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    // Reset per case, so the values of one model never carry into the next.
    SetUp();
    vModel(c.model, STATE_NORMAL_RUN);
    H_DATABASE_bUpdateValueFloat(FCID("SNAO"), 777.0f, P_NORMAL);  // the user's values
    H_DATABASE_bUpdateValueFloat(FCID("SNAA"), 7.0f, P_NORMAL);
    // FALSE is the start path and leaves saved values alone; TRUE is the factory reset, which
    // overwrites them with the model's defaults.
    T_NAV_vSetDefaultSettings(FALSE);
    EXPECT_FLOAT_EQ(fFloat(FCID("SNAO")), 777.0f) << "a start keeps the saved value";
    T_NAV_vSetDefaultSettings(TRUE);
    // The domestic distances come from feet (300 × 0.3048 = 91.44), which float cannot hold
    // exactly, hence the 1e-3 tolerance.
    EXPECT_NEAR(fFloat(FCID("SNAO")), c.offCourse, 1e-3);
    EXPECT_NEAR(fFloat(FCID("SNAA")), c.arrival, 1e-3);
  }
}

TEST_F(Defaults, StartPositionKeptOnlyAtPointOfSale) {
  const struct {
    U32 state;
    S32 y;
  } cases[] = {{STATE_POINT_OF_SALE, 1234567}, {STATE_SIMULATION, 6532084}, {STATE_NORMAL_RUN, 6532084}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    SetUp();
    vModel(MODEL_DEFAULT, c.state);
    // The database is empty here, so even the start path writes the default position.
    T_NAV_vSetDefaultSettings(FALSE);
    EXPECT_EQ(s32Value(FCID("SNLT")), 6532084);
    EXPECT_EQ(s32Value(FCID("SNLN")), -117220);
    H_DATABASE_bUpdateValueS32(FCID("SNLT"), 1234567, P_NORMAL);  // a saved start position
    T_NAV_vSetDefaultSettings(TRUE);
    EXPECT_EQ(s32Value(FCID("SNLT")), c.y);
  }
}

// ------------------------------------------------------------ recorded tracks from the autopilot

int s_nAdds = 0;
// Scripted per case; NAV_NONE_ID makes the hook report the store as full.
U16 s_u16AddResult = NAV_NONE_ID;
// Installed as the add-waypoint hook: it counts each marker request and returns the scripted id
// without storing anything.
U16 u16Add(const WAYPOINT*, BOOLEAN) {
  ++s_nAdds;
  return s_u16AddResult;
}

void vSend(int sub, STERNIX* pSternix) {
  // The test never frees this block; it travels to the handler through msg.pData.
  STERNIX_NAV_START_MSG* pStart = (STERNIX_NAV_START_MSG*)H_MEMORY_pvMalloc(sizeof(STERNIX_NAV_START_MSG));
  *pStart = STERNIX_NAV_START_MSG{pSternix, TRUE, 7, STERNIX_TYPE_REGULAR};
  NAV_KEELAR_DATA_MSG msg;
  // Zeroing the message makes every field the test does not set read as zero.
  memset(&msg, 0, sizeof msg);
  msg.Header.Cmd = CMD_ID_NAV_KEELAR;
  msg.eKlCmd = NAV_KEELAR_STERNIX;
  msg.eKlSubCmd = sub;
  msg.pData = pStart;
  T_NAV_vHandleMessage(&msg.Header);
}

STERNIX* pTrack() {
  STERNIX* p = (STERNIX*)H_MEMORY_pvMalloc(sizeof(STERNIX));
  memset(p, 0, sizeof *p);
  p->tHeader.nCount = 2;
  // Upper-right y of 400 is later checked as proof that the task computed the bounds.
  p->aTrackPoints[0] = POINT{100, 200};
  p->aTrackPoints[1] = POINT{300, 400};
  return p;
}

TEST(RecordedTrack, StartWithoutFixOrWaypointHoldsNoTrack) {
  H_DATABASE_vInit();
  // Removed at the end of the test so later tests get the normal waypoint add.
  T_NAV_nAddWaypoint_Install(&u16Add);
  const struct {
    const char* name;
    bool fix;
    U16 add;
    int adds;  // marker waypoints asked of the store
    bool held;
  } cases[] = {
      {"no fix: no marker is tried", false, 5, 0, false},
      {"store full", true, NAV_NONE_ID, 1, false},
      {"marker at the boat", true, 5, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    H_DATABASE_vInit();
    if (c.fix) {
      H_DATABASE_bUpdateValueS32(FCID("ILAT"), 6000000, P_NORMAL);
      H_DATABASE_bUpdateValueS32(FCID("ILON"), -100000, P_NORMAL);
    }
    s_nAdds = 0;
    s_u16AddResult = c.add;
    STERNIX* pSternix = pTrack();
    vSend(NAV_KL_STERNIX_NAV_STARTED, pSternix);
    const ST_NAV_STERNIX_DATA* d = T_NAV_pSternixData();
    EXPECT_EQ(s_nAdds, c.adds);
    EXPECT_EQ(d->pSternix != nullptr, c.held);
    // With a marker, u16wpt is the id the hook returned (5).
    EXPECT_EQ(d->u16wpt, c.held ? 5 : NAV_NONE_ID);
    if (c.held) {
      EXPECT_EQ(d->u32ClosestTP, 7u);
      EXPECT_EQ(d->pSternix->tHeader.ptUpperRight.y, 400);  // bounds computed
      // Reversing without a fix lets the track go, without a marker try.
      H_DATABASE_vDeleteEntry(FCID("ILAT"));
      // A reverse carries no track; with ILAT gone the task releases the held one.
      vSend(NAV_KL_STERNIX_NAV_REVERSED, nullptr);
      EXPECT_EQ(d->pSternix, nullptr);
      EXPECT_EQ(s_nAdds, 1);
    }
  }
  T_NAV_nAddWaypoint_Install(nullptr);
}

// Sends a point notice, then checks who owns the block: for add-point and rec-started the handler
// clears pData, for other sub-commands the test frees it.
void vSendPoint(int sub, POINT pt) {
  POINT* pPoint = (POINT*)H_MEMORY_pvMalloc(sizeof(POINT));
  *pPoint = pt;
  NAV_KEELAR_DATA_MSG msg;
  memset(&msg, 0, sizeof msg);
  msg.Header.Cmd = CMD_ID_NAV_KEELAR;
  msg.eKlCmd = NAV_KEELAR_STERNIX;
  msg.eKlSubCmd = sub;
  msg.pData = pPoint;
  T_NAV_vHandleMessage(&msg.Header);
  // The points of both notices are copies the task frees.
  EXPECT_EQ(msg.pData, sub == NAV_KL_STERNIX_REC_ADD_POINT || sub == NAV_KL_STERNIX_REC_STARTED ? nullptr : pPoint);
  if (msg.pData != nullptr) H_MEMORY_vFree(msg.pData);
}

TEST(RecordedTrack, RecordingKeepsAtMost352PointsAndItsBounds) {
  H_DATABASE_vInit();
  // This date-time is copied into the recording's header.
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1213461000, P_NORMAL);
  vSendPoint(NAV_KL_STERNIX_REC_STARTED, POINT{10, 20});
  const ST_NAV_STERNIX_DATA* d = T_NAV_pSternixData();
  ASSERT_NE(d->pSternix, nullptr);
  EXPECT_EQ(d->eSternixType, STERNIX_TYPE_RECORDING);
  // The start point plus i = 1..351 fill the 352 slots, so the bounds end at x = 361 and y = -331;
  // points 352..400 are ignored.
  for (S32 i = 1; i <= 400; ++i) vSendPoint(NAV_KL_STERNIX_REC_ADD_POINT, POINT{10 + i, 20 - i});
  const STERNIX_HEADER& h = d->pSternix->tHeader;
  EXPECT_EQ(h.nCount, 352u);  // later points dropped, their blocks still freed
  EXPECT_EQ(h.u32DateTime, 1213461000u);
  EXPECT_EQ(h.ptLowerLeft.x, 10);
  EXPECT_EQ(h.ptLowerLeft.y, 20 - 351);
  EXPECT_EQ(h.ptUpperRight.x, 10 + 351);
  EXPECT_EQ(h.ptUpperRight.y, 20);
  // The end notice carries no data, so pData stays zero.
  NAV_KEELAR_DATA_MSG end;
  memset(&end, 0, sizeof end);
  end.Header.Cmd = CMD_ID_NAV_KEELAR;
  end.eKlCmd = NAV_KEELAR_STERNIX;
  end.eKlSubCmd = NAV_KL_STERNIX_REC_ENDED;
  T_NAV_vHandleMessage(&end.Header);
  EXPECT_EQ(d->pSternix, nullptr);
}

}  // namespace
