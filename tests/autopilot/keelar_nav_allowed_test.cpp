// Whether the unit may steer the autopilot: connected, enabled by the user
// (SINE) and in neither lockout. Each change publishes IPNE and SNNE; a
// navigation of the unit's own ends when the autopilot's becomes allowed,
// and a recording of the unit's own is then asked about. (A test program
// of its own: the registration leaves the link connected.)
#include <gtest/gtest.h>

#include <cstring>

#include "source/autopilot/t_keelar.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_sternix.h"
#include "source/nav/t_nav_conf.h"
#include "tests/autopilot/keelar_test_env.h"
#include "tests/nav/nav_test_env.h"

namespace {

using namespace navtest;

class KeelarNavAllowed : public NavFixture {
 protected:
  void TearDown() override {
    for (MBOX m : {M_NAV, M_KEELAR, M_MENU})
      while (void* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
    NavFixture::TearDown();
  }
  static void Register() { KEELAR_TEST_vRegister(); }
};

// The rule through the lockouts, its keys after each step; the unit's own
// go-to (INIP) ends when navigation becomes allowed again, not when it
// stops being allowed.
TEST_F(KeelarNavAllowed, LockoutsDecideAndTheUnitsOwnNavigationGivesWay) {
  Register();
  ASSERT_TRUE(KEELAR_bNavAllowed());
  struct STEP {
    const char* name;
    U32 change;
    U16 param;
    U32 inip;  // written before the step
    bool allowed;
    U32 inipAfter;
  } steps[] = {
      {"command lockout", KEELAR_STATUS_COMMAND_LOCKOUT, 1, 1, false, 1},
      {"propeller lockout as well", KEELAR_STATUS_PROP_LOCKOUT, 1, 1, false, 1},
      {"command lockout over", KEELAR_STATUS_COMMAND_LOCKOUT, 0, 1, false, 1},
      {"propeller lockout over: the unit's go-to ends", KEELAR_STATUS_PROP_LOCKOUT, 0, 1, true, 0},
      {"no change, the unit's go-to stays", KEELAR_STATUS_PROP_LOCKOUT, 0, 1, true, 1},
  };
  for (const STEP& s : steps) {
    SCOPED_TRACE(s.name);
    SetU32("INIP", s.inip);
    KEELAR_vStatusChange(s.change, s.param);
    EXPECT_EQ(KEELAR_bNavAllowed(), s.allowed);
    EXPECT_EQ(BoolKey("IPNE"), s.allowed);
    EXPECT_EQ(BoolKey("SNNE"), !s.allowed);
    EXPECT_EQ(U32Key("INIP"), s.inipAfter);
  }
}

// A recording of the unit's own under way when navigation becomes allowed:
// the save question is asked (the recording ends with its answer).
TEST_F(KeelarNavAllowed, TheUnitsOwnRecordingIsAskedAboutWhenAllowed) {
  Register();
  KEELAR_vStatusChange(KEELAR_STATUS_COMMAND_LOCKOUT, 1);
  ASSERT_FALSE(KEELAR_bNavAllowed());
  SetU32("INIP", 0);
  T_NAV_CONF_vReset(0);
  T_KEELAR_vRecord(1);
  ASSERT_TRUE(KEELAR_bLocalRecording()) << "the autopilot cannot record in command lockout";
  ASSERT_EQ(T_NAV_CONF_nQueued(), 0);
  KEELAR_vStatusChange(KEELAR_STATUS_COMMAND_LOCKOUT, 0);
  EXPECT_TRUE(KEELAR_bNavAllowed());
  EXPECT_EQ(T_NAV_CONF_nQueued(), 1) << "the save question";
  EXPECT_TRUE(KEELAR_bLocalRecording()) << "until the answer";
  T_KEELAR_vDiscardRecording();
  KEELAR_TEST_vServeRequests();
  EXPECT_FALSE(KEELAR_bLocalRecording());
  T_NAV_CONF_vReset(0);
}

// A waypoint's delete on the autopilot (request 31) takes its copy whether
// it is sent (navigation allowed) or dropped (not allowed): the copy is
// freed by the link either way (the memory checker sees a leak otherwise).
TEST_F(KeelarNavAllowed, AWaypointsDeleteTakesItsCopyWhetherSentOrDropped) {
  Register();
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed ? "allowed" : "not allowed");
    KEELAR_vStatusChange(KEELAR_STATUS_COMMAND_LOCKOUT, allowed ? 0 : 1);
    ASSERT_EQ(KEELAR_bNavAllowed(), allowed);
    auto* copy = static_cast<WAYPOINT*>(H_MEMORY_pvMalloc(sizeof(WAYPOINT)));
    ASSERT_NE(copy, nullptr);
    memset(copy, 0, sizeof *copy);
    strncpy(copy->sName, "GONE", sizeof copy->sName);
    copy->vSetStatus(WP_STATUS_PERMANENT);
    copy->pt = Mercator(45.0, -93.0);
    KEELAR_DATA_MSG m{};
    m.eKeelarCmd = KL_CMD_DELETE_WAYPOINT;
    m.pMsgData = copy;
    KEELAR_vRequest(&m);
    EXPECT_EQ(m.pMsgData, nullptr) << "the link took the copy";
  }
}

}  // namespace
