// The downrigger driver in the test's thread: the test stands in for the
// accessory-bus link task (the mailbox in TACC) and answers each request as
// a small controller would, or with the fault a case asks for; alarms go to
// a stand-in of the alarm task's mailbox and the unit-link bodies to
// mailbox 42.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/icons.h"
#include "source/accessory/accessory_install.h"
#include "source/accessory/t_acc.h"
#include "source/accessory/t_acc_comm.h"
#include "source/accessory/t_downrigger.h"
#include "source/base/cmd_id.h"
#include "source/common/u_convert.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/platform/platform.h"
#include "source/startup/t_alarm.h"
#include "source/startup/t_gateway.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/t_menu.h"
#include "source/ui/ui_install.h"
#include "tests/support/db_test_env.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"
#include "tests/support/acc_mail.h"
#include "tests/support/gateway_mail.h"

static const bool s_bInstalled = (CORE_vInstall(), GRAPHICS_vInstall(), UI_vInstall(), ACCESSORY_vInstall(), true);

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
constexpr MBOX LINK_STANDIN = M_ACC_COMM;
constexpr MBOX ALARM_STANDIN = M_NMEA;

void Drain(MBOX m) { TEST_vDrainAccessoryMail(m); }

// "+text" for a raise, "-kind" for a clear.
std::vector<std::string> Alarms() {
  std::vector<std::string> out;
  while (void* p = L_MBOX_Receive(ALARM_STANDIN)) {
    const auto* g = (const GENERIC_MESSAGE*)p;
    if (g->Cmd == CMD_ID_SET_ALARM) {
      out.push_back(std::string("+") + ((const ALARM_SET_MESSAGE*)p)->pMessageString);
    } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
      out.push_back("-" + std::to_string(((const ALARM_CLEAR_MESSAGE*)p)->Priority));
    }
    H_MEMORY_vFree(p);
  }
  return out;
}

std::vector<U16> Commands() {
  std::vector<U16> out;
  while (void* p = L_MBOX_Receive(M_GATEWAY)) {
    const auto* m = (const GATEWAY_DATA_MESSAGE*)p;
    if (m->datatype == GW_DL_Command) {
      U16 v;
      memcpy(&v, m->gwdata, 2);
      out.push_back(v);
    }
    H_MEMORY_vFree(m->gwdata);
    H_MEMORY_vFree(p);
  }
  return out;
}

// The controller the test plays: 400 registers, the counts and status
// block kept from the downriggers' modes and depths.
struct CONTROLLER {
  std::vector<U16> regs = std::vector<U16>(400, 0);
  void Counts(U16 n, U16 probes) {
    regs[35] = regs[368] = n;
    regs[37] = regs[369] = probes;
  }
};

using REQUEST = TEST_ACC_REQUEST;
bool Next(REQUEST* r) {
  if (!TEST_bNextAccessoryRequest(LINK_STANDIN, r)) return false;
  EXPECT_EQ(r->m->pu8Transmit[0], DR_ADDRESS);
  return true;
}

void Reply(REQUEST& r, const CONTROLLER& c, U8 exception = 0, ACC_COMM_ERROR e = ERROR_NO_ERROR) {
  TEST_vFillAccessoryReply(r, DR_ADDRESS, [&](U16 reg) { return c.regs[reg]; }, exception, e);
  T_DOWNRIGGER_vHandleMessage(r.m);
}

// Answers every request until none is left; writes land in the
// controller. The requests in order.
std::vector<std::string> Serve(CONTROLLER& c) {
  std::vector<std::string> out;
  REQUEST r;
  while (Next(&r)) {
    out.push_back(r.what);
    for (size_t i = 0; i < r.values.size(); ++i) c.regs[r.start + i] = r.values[i];
    Reply(r, c);
  }
  return out;
}

void Post(CMD_ID cmd) {
  auto* g = (GENERIC_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
  memset(g, 0, sizeof *g);
  g->Cmd = cmd;
  T_DOWNRIGGER_vHandleMessage(g);
}
void Found(bool on, U16 version) {
  auto* m = (MSG_UNIT_FOUND*)H_MEMORY_pvMalloc(sizeof(MSG_UNIT_FOUND));
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_UNIT_FOUND;
  m->state = on ? TRUE : FALSE;
  m->versionSoftware = version;
  T_DOWNRIGGER_vHandleMessage(m);
}
void Notice(FOURCHARID key, F32 value, bool valid = true) {
  auto* m = (MESSAGE_NEW_DATA*)H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = key;
  m->dbValue.fVal = value;
  m->bValid = valid ? TRUE : FALSE;
  T_DOWNRIGGER_vHandleMessage(m);
}
void Depth(F32 feet) { Notice(FCID("IDEP"), (F32)dConvertToInternal(feet, D_DEPTH, U_FEET)); }
void Gateway(GATEWAY_DATA_IDS type, const std::vector<U16>& regs) {
  T_DOWNRIGGER_vHandleMessage(TEST_pGatewayRegisters(type, DR_ADDRESS, regs));
}
U32 Key(FOURCHARID key) {
  U32 v = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(key, &v));
  return v;
}
DR_STATE_VIEW State() {
  DR_STATE_VIEW s;
  T_DOWNRIGGER_vReadState(&s);
  return s;
}

class Downrigger : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), ALARM_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("TACC"), LINK_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    T_DOWNRIGGER_vStart();
  }
  void SetUp() override {
    T_DOWNRIGGER_vResetState();
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingBoolean(FCID("NLUF"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_vDeleteEntry(FCID("IDEP"));
    Drain(M_DOWNRIGGER);
    Drain(LINK_STANDIN);
    Drain(M_GATEWAY);
    Alarms();
  }
  void TearDown() override {
    T_DOWNRIGGER_vResetState();
    Drain(LINK_STANDIN);
    Drain(M_GATEWAY);
  }

  // Six downriggers on this head's bus with the normal settings, the
  // records active or not.
  CONTROLLER Six(bool active) {
    CONTROLLER c;
    c.Counts(6, 0);
    T_DOWNRIGGER_vSetDefaults(TRUE);
    T_DOWNRIGGER_vTestSetup(6, TRUE, FALSE, FALSE);
    for (U8 k = 0; k < 6; ++k) {
      DOWNRIGGER_CONTROL* d = T_DOWNRIGGER_pTestRecord(k);
      d->bDownriggerActive = active ? TRUE : FALSE;
      d->bCommsPowerLoss = FALSE;
    }
    return c;
  }
};

// ------------------------------------------------------------ records

TEST_F(Downrigger, DefaultsGiveTheMaximumDepthAndTheFirstTab) {
  T_DOWNRIGGER_vSetDefaults(TRUE);
  DOWNRIGGER_CONTROL r[6];
  T_DOWNRIGGER_vReadRecords(r);
  EXPECT_EQ(r[0].u32Reel, 1600u);
  EXPECT_EQ(r[0].u32MaxDepth, 1520u);
  EXPECT_EQ(Key(FCID("SD3R")), 1600u);
  T_DOWNRIGGER_pTestRecord(0)->u32Reel = 2;
  T_DOWNRIGGER_pTestRecord(0)->u32UpperLimit = 5;
  H_DATABASE_bUpdateValueU32(FCID("SD1R"), 2, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SD1L"), 5, P_NORMAL);
  T_DOWNRIGGER_vSetDefaults(FALSE);
  T_DOWNRIGGER_vReadRecords(r);
  EXPECT_EQ(r[0].u32MaxDepth, 1u) << "95 x 2 / 100, the remainder dropped";
  DL_MENU_TAB tab;
  T_DOWNRIGGER_vReadTab(1, &tab);
  EXPECT_STREQ(tab.tabName, "1");
  EXPECT_FLOAT_EQ(tab.fUpperLimit, 1.0f) << "5 quarter-feet show as 1 foot";
  EXPECT_EQ(T_DOWNRIGGER_pGetDownriggerConfig(0), nullptr) << "no downriggers reported yet";
}

// Restoring the factory defaults (the first start's quick setup does it
// before the run) gives the normal set, the zone alarm at 10 ft, unless the
// unit is in the point-of-sale state; the controller found afterwards keeps
// what the restore wrote.
TEST_F(Downrigger, FactoryDefaultsAreTheShopsOnlyAtThePointOfSale) {
  struct CASE {
    U32 state;
    F64 alarmFeet;
    U32 manualDepth, deepestBottom;
  } cases[] = {{STATE_STARTUP, 10.0, 0, 300}, {STATE_SIMULATION, 10.0, 0, 300}, {STATE_POINT_OF_SALE, 0.0, 40, 200}};
  for (const CASE& k : cases) {
    SCOPED_TRACE(k.state);
    T_DOWNRIGGER_vResetState();
    H_DATABASE_bUpdateEverythingFloat(FCID("SDDA"), 3.0f, P_NORMAL, D_DEPTH, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), k.state, P_NORMAL);
    Post(CMD_ID_RESET_POS);
    if (k.state != STATE_POINT_OF_SALE) {
      H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
      Post(CMD_ID_RUN_SYSTEM);
      Found(true, DR_WANTED_VERSION);
    }
    F32 alarm = -1.0f;
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SDDA"), &alarm));
    EXPECT_FLOAT_EQ(alarm, (F32)dConvertToInternal(k.alarmFeet, D_DEPTH, U_FEET));
    EXPECT_EQ(Key(FCID("SD1D")), k.manualDepth);
    EXPECT_EQ(Key(FCID("SD6B")), k.deepestBottom);
  }
  Drain(M_DOWNRIGGER);
}

// ------------------------------------------------------------ sequences

// A request that fails is sent at most three times; exceptions 2 and 3 end
// the chain at once. Either way the chain ends and the flag stays set.
TEST_F(Downrigger, FailedRequestsAreRetriedTwiceExceptExceptionsTwoAndThree) {
  struct CASE {
    U8 exception;
    ACC_COMM_ERROR error;
    size_t sends;
  } cases[] = {{0, ERROR_TIMEOUT, 3}, {1, ERROR_NO_ERROR, 3}, {2, ERROR_NO_ERROR, 1}, {3, ERROR_NO_ERROR, 1}};
  for (const CASE& k : cases) {
    SCOPED_TRACE(k.exception * 100 + k.error);
    CONTROLLER c = Six(false);
    T_DOWNRIGGER_pTestRecord(2)->bParkPending = TRUE;
    T_DOWNRIGGER_vTestSetPending(DR_PEND_PARK);
    T_DOWNRIGGER_vServePending();
    size_t sends = 0;
    REQUEST r;
    while (Next(&r)) {
      EXPECT_EQ(r.what, "W 146 0");
      ++sends;
      Reply(r, c, k.exception, k.error);
    }
    EXPECT_EQ(sends, k.sends);
    EXPECT_EQ(State().u32Active, 0u) << "the error handler ended the chain";
    EXPECT_TRUE(T_DOWNRIGGER_pTestRecord(2)->bParkPending);
    T_DOWNRIGGER_vResetState();
  }
}

// Parking downrigger 2 of the link 2, 4, 5 (mask 0x16) parks all three in
// order; on a link unit park all changes the records and sends nothing.
TEST_F(Downrigger, ParkTakesTheLinkAndParkAllOnALinkUnitStaysOffTheBus) {
  CONTROLLER c = Six(true);
  const U8 links[4] = {0x29, 0x16, 0, 0};
  T_DOWNRIGGER_vTestSetLinks(links);
  T_DOWNRIGGER_vPark2MenuCmd();
  T_DOWNRIGGER_vServePending();
  EXPECT_EQ(Serve(c), (std::vector<std::string>{"W 114 0", "W 178 0", "W 210 0"}));
  EXPECT_EQ(State().u32Active, 0u);
  for (U8 k : {1, 3, 4}) EXPECT_FALSE(T_DOWNRIGGER_pTestRecord(k)->bParkPending) << (int)k;

  T_DOWNRIGGER_vTestSetup(6, FALSE, TRUE, FALSE);
  T_DOWNRIGGER_vTestSetPending(DR_PEND_PARK_ALL);
  T_DOWNRIGGER_vServePending();
  REQUEST r;
  EXPECT_FALSE(Next(&r));
  DOWNRIGGER_CONTROL recs[6];
  T_DOWNRIGGER_vReadRecords(recs);
  for (const DOWNRIGGER_CONTROL& d : recs) {
    EXPECT_FALSE(d.bDownriggerActive);
    EXPECT_EQ(d.u32ReportedMode, 0u);
  }
}

// The requests of activations and configuration writes, by mode and
// activity.
TEST_F(Downrigger, ActivationAndConfigurationWritesByMode) {
  struct CASE {
    U32 mode;
    bool active;
    U32 pending;
    std::vector<std::string> requests;
  } cases[] = {
      {DL_MODE_MANUAL, false, DR_PEND_ACTIVATE, {"W 95 40", "W 82 1"}},
      {DL_MODE_CYCLE, false, DR_PEND_ACTIVATE, {"W 82 2"}},
      {DL_MODE_CYCLE, false, DR_PEND_CONFIG, {"W 83 3,3,20,20,7,1600,0,10,1520,5,6,300", "R 82 14"}},
      {DL_MODE_MANUAL, true, DR_PEND_CONFIG, {"W 82 1,3,3,20,20,7,1600,0,10,1520,5,6,300,40", "R 82 14"}},
  };
  for (const CASE& k : cases) {
    SCOPED_TRACE(k.requests[0]);
    CONTROLLER c = Six(k.active);
    DOWNRIGGER_CONTROL* d = T_DOWNRIGGER_pTestRecord(0);
    d->u32Mode = k.mode;
    d->u32ManualDepth = 40;
    d->bModeChanged = d->bConfigChanged = TRUE;
    T_DOWNRIGGER_vTestSetPending(k.pending);
    T_DOWNRIGGER_vServePending();
    EXPECT_EQ(Serve(c), k.requests);
    EXPECT_EQ(State().u32Active, 0u);
    EXPECT_FALSE(k.pending == DR_PEND_CONFIG && d->bConfigChanged) << "the read-back matched";
    EXPECT_FALSE(k.pending == DR_PEND_ACTIVATE && (d->bModeChanged || !d->bDownriggerActive));
    T_DOWNRIGGER_vResetState();
  }
}

// An activation whose target is not below reel and maximum depth is
// refused; an accepted one is also told to the other head. The other
// head's "Activate All" starts only the downriggers that can reach their
// target.
TEST_F(Downrigger, ActivationNeedsAReachableTarget) {
  Six(false);
  auto* m = (MESSAGE_NEW_DATA*)H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = FCID("NLUF");
  m->dbValue.u32Val = TRUE;
  T_DOWNRIGGER_vHandleMessage(m);
  DOWNRIGGER_CONTROL* d = T_DOWNRIGGER_pTestRecord(2);
  d->u32Mode = DL_MODE_CYCLE;
  d->u32LowerLimit = d->u32Reel;
  T_DOWNRIGGER_vActivate3MenuCmd();
  EXPECT_EQ(State().eStatus, ACCESSORY_DEPTH_TOO_SHALLOW);
  EXPECT_EQ(State().u32Pending, 0u);
  EXPECT_TRUE(Commands().empty());
  d->u32LowerLimit = 80;
  T_DOWNRIGGER_vActivate3MenuCmd();
  EXPECT_EQ(State().u32Pending, (U32)DR_PEND_ACTIVATE);
  EXPECT_EQ(Commands(), (std::vector<U16>{DL_CMD_ACTIVATE_1 + 2}));
  d->bModeChanged = FALSE;
  d->u32LowerLimit = d->u32Reel;
  Gateway(GW_DL_Command, {DL_CMD_ACTIVATE_ALL});
  for (U8 k = 0; k < 6; ++k) EXPECT_EQ(T_DOWNRIGGER_pTestRecord(k)->bModeChanged != FALSE, k != 2) << (int)k;
}

// A read-back that differs only in a field the mode does not use still
// matches; one that differs in a used field asks for another write pass.
TEST_F(Downrigger, ReadBackComparesTheFieldsOfTheMode) {
  for (U16 field : {DRB_CYCLE_TIME, DRB_OFFSET}) {
    SCOPED_TRACE(field);
    CONTROLLER c = Six(false);
    DOWNRIGGER_CONTROL* d = T_DOWNRIGGER_pTestRecord(0);
    d->u32Mode = DL_MODE_BOTTOM_TRACK;
    d->bConfigChanged = TRUE;
    T_DOWNRIGGER_vTestSetPending(DR_PEND_CONFIG);
    T_DOWNRIGGER_vServePending();
    REQUEST r;
    ASSERT_TRUE(Next(&r));
    for (size_t i = 0; i < r.values.size(); ++i) c.regs[r.start + i] = r.values[i];
    Reply(r, c);
    ASSERT_TRUE(Next(&r));
    EXPECT_EQ(r.what, "R 82 14");
    c.regs[82 + field] += 1;
    Reply(r, c);
    const bool used = field == DRB_OFFSET;
    EXPECT_EQ(d->bConfigChanged != FALSE, used);
    EXPECT_EQ((State().u32Pending & DR_PEND_CONFIG) != 0, used);
    T_DOWNRIGGER_vResetState();
  }
}

// The cyclic status: depths (a negative one as 0) and modes; a probe read
// follows, and the first probe's make comes from its battery and light.
TEST_F(Downrigger, StatusThenProbeTellsTheProbesMake) {
  struct CASE {
    U16 battery, light;
    SNT_TYPES type;
  } cases[] = {{38, 0, SNT_VELOTHERM}, {0, 5, SNT_VELOTHERM}, {0, 0, SNT_DRAVIK}, {1, 0, SNT_DRAVIK}};
  for (const CASE& k : cases) {
    SCOPED_TRACE(k.battery * 100 + k.light);
    CONTROLLER c = Six(true);
    c.Counts(6, 1);
    T_DOWNRIGGER_vTestSetup(6, TRUE, FALSE, FALSE);
    for (int i = 0; i < 6; ++i) {
      c.regs[370 + 2 * i] = T_DOWNRIGGER_pTestRecord((U8)i)->u32Mode;
      c.regs[371 + 2 * i] = (U16)(100 + i);
    }
    c.regs[373] = 0xFFF0;
    c.regs[276] = k.light;
    c.regs[277] = k.battery;
    T_DOWNRIGGER_vRequestDownriggerStatus(DR_RSP_STATUS);
    // The probe count is new: this reply only takes the counts.
    EXPECT_EQ(Serve(c), (std::vector<std::string>{"R 368 14"}));
    T_DOWNRIGGER_vRequestDownriggerStatus(DR_RSP_STATUS);
    EXPECT_EQ(Serve(c), (std::vector<std::string>{"R 368 14", "R 273 5"}));
    EXPECT_EQ(T_DOWNRIGGER_pTestRecord(0)->u32CurrentDepthFtX4, 100u);
    EXPECT_EQ(T_DOWNRIGGER_pTestRecord(1)->u32CurrentDepthFtX4, 0u);
    EXPECT_EQ(State().eWhichSnt, k.type);
    EXPECT_EQ(Key(FCID("IST1")), 1u);
    T_DOWNRIGGER_vResetState();
  }
}

// A controller (or the other head) reporting more than six downriggers is
// taken as six: no record past the sixth, no status read past 14 registers.
TEST_F(Downrigger, MoreThanSixDownriggersCountAsSix) {
  CONTROLLER c = Six(true);
  c.Counts(9, 0);
  T_DOWNRIGGER_vTestSetup(0, TRUE, FALSE, FALSE);
  T_DOWNRIGGER_vUpdateActiveUnits(0);
  EXPECT_EQ(Serve(c), (std::vector<std::string>{"R 35 3"}));
  EXPECT_EQ(State().u8NumDownRiggers, 6);
  T_DOWNRIGGER_vRequestDownriggerStatus(DR_RSP_STATUS);
  EXPECT_EQ(Serve(c), (std::vector<std::string>{"R 368 14"}));
  std::vector<U16> op(2 + 2 * 9, 0);
  op[0] = 200;
  Gateway(GW_DL_OpData, op);
  EXPECT_EQ(State().u8NumDownRiggers, 6);
}

// ------------------------------------------------------------ task

// Version 3000 gets the 500 ms poll and no download; any other version
// starts the download with the switch to program mode.
TEST_F(Downrigger, VersionDecidesTheDownload) {
  for (U16 version : {3000, 2999, 0xFFFF}) {
    SCOPED_TRACE(version);
    T_DOWNRIGGER_vResetState();
    Found(true, version);
    REQUEST r;
    EXPECT_FALSE(Next(&r)) << "nothing before the run";
    Post(CMD_ID_RUN_SYSTEM);
    const DR_STATE_VIEW s = State();
    if (version == DR_WANTED_VERSION) {
      EXPECT_EQ(s.eStatus, ACCESSORY_READY);
      EXPECT_EQ(s.u32TimerPeriodMs, 500u);
      EXPECT_FALSE(Next(&r));
    } else {
      EXPECT_EQ(s.eStatus, ACCESSORY_PROGRAMMING);
      EXPECT_FALSE(s.bTimerRunning);
      ASSERT_TRUE(Next(&r));
      EXPECT_EQ(r.what, "W 5 2");
      EXPECT_EQ(r.m->private1, (U32)DR_RSP_DOWNLOAD);
      Drain(LINK_STANDIN);
      H_MEMORY_vFree(r.m->pu8Receive);
      H_MEMORY_vFree(r.m);
    }
  }
}

// The point-of-sale state: six simulated downriggers in links A (1, 3),
// B (2, 6) and C (4, 5), a "Velotherm 1" probe and a 250 ms tick; their
// sequences change the records without bus traffic.
TEST_F(Downrigger, PointOfSaleSimulatesSixLinkedDownriggers) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
  Post(CMD_ID_RUN_SYSTEM);
  const DR_STATE_VIEW s = State();
  EXPECT_EQ(s.u8NumDownRiggers, 6);
  EXPECT_TRUE(s.bSimulation);
  EXPECT_EQ(s.u32TimerPeriodMs, 250u);
  EXPECT_EQ(std::vector<U8>(s.au8SavedLinks, s.au8SavedLinks + 4), (std::vector<U8>{0, 0x28, 0x11, 0x06}));
  std::vector<std::string> names;
  for (U8 t = 1; t < 5; ++t) {
    DL_MENU_TAB tab;
    T_DOWNRIGGER_vReadTab(t, &tab);
    names.push_back(tab.tabName);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"13", "26", "45", "All"}));
  DB_ATTRIBUTES a{};
  U32 v = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("IST1"), &v, nullptr, &a));
  EXPECT_STREQ(a.ppcText[0], "Velotherm 1");
  T_DOWNRIGGER_vPark1MenuCmd();
  T_DOWNRIGGER_vServePending();
  REQUEST r;
  EXPECT_FALSE(Next(&r));
  DOWNRIGGER_CONTROL recs[6];
  T_DOWNRIGGER_vReadRecords(recs);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(recs[k].bDownriggerActive == FALSE, k == 0 || k == 2) << k;
}

// Without a sonar depth for three ticks every bottom-tracking downrigger is
// parked with its link; the ticks before only poll the status.
TEST_F(Downrigger, LostDepthParksBottomTrackingDownriggers) {
  CONTROLLER c = Six(true);
  const U8 links[4] = {0x2B, 0x14, 0, 0};
  T_DOWNRIGGER_vTestSetLinks(links);
  T_DOWNRIGGER_pTestRecord(1)->u32Mode = DL_MODE_BOTTOM_TRACK;
  for (int i = 0; i < 6; ++i) c.regs[370 + 2 * i] = T_DOWNRIGGER_pTestRecord((U8)i)->u32Mode;
  std::vector<std::vector<std::string>> ticks;
  for (int t = 0; t < 3; ++t) {
    T_DOWNRIGGER_vHandleTimer();
    ticks.push_back(Serve(c));
  }
  EXPECT_EQ(ticks, (std::vector<std::vector<std::string>>{
                       {"R 368 14"}, {"R 368 14"}, {"W 114 0", "W 178 0"}}));
}

// ------------------------------------------------------------ zone alarm

// The zone alarm on the test clock: raised once when a running weight comes
// within the setting of the bottom; cleared when no weight is within 5 ft
// of the bottom, or 5 s after the last tick in alarm, or once when the
// setting goes to 0.
TEST_F(Downrigger, ZoneAlarmRaisesOnceAndClearsByGapOrTime) {
  struct STEP {
    F32 gapFeet;
    U32 advanceMs;
    std::vector<std::string> alarms;
    F32 settingFeet = -1;  // a new setting before the tick
  };
  struct CASE {
    F32 settingFeet;
    std::vector<STEP> steps;
  } cases[] = {
      // The mean depth of a tick keeps the tick before it as one sample:
      // three notices of 21 ft after 19 ft give a gap of 10.5 ft.
      {10.0f, {{9, 500, {"+Downrigger Depth Alarm"}}, {9, 500, {}}, {11, 500, {"-10"}}}},
      {3.0f, {{3, 500, {"+Downrigger Depth Alarm"}}, {4, 500, {}}, {4, 4000, {}}, {4, 1000, {"-10"}}}},
      // Set to 0 while raised: cleared once, and raised again when the
      // setting returns.
      {10.0f,
       {{9, 500, {"+Downrigger Depth Alarm"}},
        {9, 500, {"-10"}, 0},
        {9, 500, {}},
        {9, 500, {"+Downrigger Depth Alarm"}, 10}}},
  };
  PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs() + 1000000000ull, 0);
  for (const CASE& k : cases) {
    SCOPED_TRACE(k.settingFeet);
    Six(false);
    DOWNRIGGER_CONTROL* d = T_DOWNRIGGER_pTestRecord(0);
    d->bDownriggerActive = TRUE;
    d->u32CurrentDepthFtX4 = 40;
    H_DATABASE_bUpdateEverythingFloat(FCID("SDDA"), (F32)dConvertToInternal(k.settingFeet, D_DEPTH, U_FEET), P_NORMAL,
                                      D_DEPTH, nullptr, DB_NO_TIMEOUT);
    Drain(M_DOWNRIGGER);
    Notice(FCID("SDDA"), (F32)dConvertToInternal(k.settingFeet, D_DEPTH, U_FEET));
    for (const STEP& step : k.steps) {
      PLATFORM_vTestClockAdvanceMs(step.advanceMs);
      if (step.settingFeet >= 0) Notice(FCID("SDDA"), (F32)dConvertToInternal(step.settingFeet, D_DEPTH, U_FEET));
      for (int i = 0; i < 3; ++i) Depth(10.0f + step.gapFeet);
      T_DOWNRIGGER_vHandleTimer();
      Drain(LINK_STANDIN);
      EXPECT_EQ(Alarms(), step.alarms) << step.gapFeet;
    }
    T_DOWNRIGGER_vResetState();
  }
  PLATFORM_vTestClockDisable();
}

// ------------------------------------------------------------ keys

constexpr MBOX KEYBOARD_STANDIN = M_KEYB;

bool Signalled(SEMA sema) { return L_SEMA_WaitTicks(sema, 1) == lsSUCCESS; }
void ClearClicks() {
  while (Signalled(SEMA_KEYCLICK_GOOD)) {
  }
  while (Signalled(SEMA_KEYCLICK_BAD)) {
  }
}
// One key through the task's mailbox handling: 'g' for a good click, 'b'
// for a bad one, '-' for none.
char Press(U32 key, CURSOR_POSITION dir = CURSOR_UP, U32 count = 1) {
  auto* m = (MSG_KEY_CHANGE*)H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = key;
  m->state = KEY_DOWN;
  m->count = count;
  m->cursor = dir;
  T_DOWNRIGGER_vHandleMessage(m);
  const bool good = Signalled(SEMA_KEYCLICK_GOOD), bad = Signalled(SEMA_KEYCLICK_BAD);
  return good ? 'g' : bad ? 'b' : '-';
}
// Keys by letter: N, E, S, W the cursor, X exit; the clicks in order.
std::string Walk(const std::string& keys) {
  std::string out;
  for (char k : keys) {
    switch (k) {
      case 'N': out += Press(KEY_MASK_CURSOR, CURSOR_NORTH); break;
      case 'E': out += Press(KEY_MASK_CURSOR, CURSOR_EAST); break;
      case 'S': out += Press(KEY_MASK_CURSOR, CURSOR_SOUTH); break;
      case 'W': out += Press(KEY_MASK_CURSOR, CURSOR_WEST); break;
      case 'X': out += Press(KEY_MASK_EXIT); break;
      default: ADD_FAILURE() << k;
    }
  }
  return out;
}
DL_MENU_CTRL Menu() {
  DL_MENU_CTRL c;
  T_DOWNRIGGER_vReadMenu(&c, nullptr, nullptr);
  return c;
}
// The link table as rows of I (in), - (not in), x (disabled).
std::vector<std::string> LinkCells() {
  DL_LINK_CTRL links[DR_LINKS];
  T_DOWNRIGGER_vReadMenu(nullptr, links, nullptr);
  std::vector<std::string> out;
  for (const DL_LINK_CTRL& l : links) {
    std::string row;
    for (DL_LINK_STATUS c : l.eLinkStatus) row += c == IN_LINK ? 'I' : c == NOT_IN_LINK ? '-' : 'x';
    out.push_back(row);
  }
  return out;
}
std::vector<std::string> TabNames() {
  std::vector<std::string> out;
  for (U8 t = 1; t < Menu().u8NumTabs; ++t) {
    DL_MENU_TAB tab;
    T_DOWNRIGGER_vReadTab(t, &tab);
    out.push_back(tab.tabName);
  }
  return out;
}
// Key registrations sent to the keyboard stand-in: "R<keys>/<usage>" and
// "U<keys>".
std::vector<std::string> Registrations() {
  std::vector<std::string> out;
  while (void* p = L_MBOX_Receive(KEYBOARD_STANDIN)) {
    const auto* g = (const GENERIC_MESSAGE*)p;
    if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
      const auto* r = (const MSG_REGISTER_FOR_KEYS*)p;
      out.push_back("R" + std::to_string(r->keys) + "/" + std::to_string(r->usage));
    } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
      out.push_back("U" + std::to_string(((const MSG_UNREGISTER_FOR_KEYS*)p)->keys));
    }
    H_MEMORY_vFree(p);
  }
  return out;
}
void NoticeU32(FOURCHARID key, U32 value) {
  H_DATABASE_bUpdateEverythingU32(key, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  auto* m = (MESSAGE_NEW_DATA*)H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = key;
  m->dbValue.u32Val = value;
  m->bValid = TRUE;
  T_DOWNRIGGER_vHandleMessage(m);
}

class DownriggerKeys : public Downrigger {
 protected:
  void SetUp() override {
    Downrigger::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), KEYBOARD_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("YUDP"), U_FEET, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), DOWNRIGGER_VIEW_PRIORITY, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    Six(true);
    Registrations();
    Drain(M_DOWNRIGGER);
    ClearClicks();
  }
  void TearDown() override {
    Registrations();
    Drain(M_DOWNRIGGER);
    Downrigger::TearDown();
  }
  // Downrigger n in mode with its depths in feet, saved as the settings
  // of its tab.
  static void Set(U8 n, U32 mode, U32 upperFt, U32 lowerFt, U32 offsetFt, U32 manualFt, bool active = true) {
    DOWNRIGGER_CONTROL* d = T_DOWNRIGGER_pTestRecord(n);
    d->u32Mode = mode;
    d->u32UpperLimit = 4 * upperFt;
    d->u32LowerLimit = 4 * lowerFt;
    d->u32Offset = 4 * offsetFt;
    d->u32ManualDepth = 4 * manualFt;
    d->bDownriggerActive = active ? TRUE : FALSE;
    T_DOWNRIGGER_vSaveDownriggerControl(n, FALSE);
  }
};

// Up and down move the selected downrigger's target by its mode; the
// change is saved, to the record and its keys, when the 1 s time-out fires.
TEST_F(DownriggerKeys, DirectControlMovesTheTargetOfTheModeAndSavesAtTheTimeOut) {
  struct CASE {
    U32 mode;
    bool active;
    char dir;
    std::string clicks;
    FOURCHARID key1, key2;
    U32 value1, value2;
  } cases[] = {
      {DL_MODE_CYCLE, true, 'N', "g", FCID("SD1L"), FCID("SD1H"), 36, 76},
      {DL_MODE_CYCLE, true, 'S', "g", FCID("SD1H"), FCID("SD1L"), 84, 44},
      {DL_MODE_BOTTOM_TRACK, true, 'N', "g", FCID("SD1O"), FCID("SD1O"), 44, 44},
      {DL_MODE_BOTTOM_TRACK, true, 'S', "g", FCID("SD1O"), FCID("SD1O"), 36, 36},
      {DL_MODE_MANUAL, true, 'N', "g", FCID("SD1D"), FCID("SD1D"), 36, 36},
      {DL_MODE_MANUAL, true, 'S', "g", FCID("SD1D"), FCID("SD1D"), 44, 44},
      {DL_MODE_OFF, true, 'N', "b", FCID("SD1L"), FCID("SD1D"), 40, 40},
      // A parked downrigger takes no direct control.
      {DL_MODE_MANUAL, false, 'N', "b", FCID("SD1D"), FCID("SD1D"), 40, 40},
  };
  bool timed = false;
  for (const CASE& k : cases) {
    SCOPED_TRACE(std::to_string(k.mode) + k.dir + (k.active ? " active" : " parked"));
    Set(0, k.mode, 10, 20, 10, 10, k.active);
    EXPECT_EQ(Walk(std::string(1, k.dir)), k.clicks);
    // A running downrigger is under direct control, also in a mode it
    // cannot move in.
    const bool controlled = k.active;
    EXPECT_EQ(Menu().eState, controlled ? CTRL_DOWNRIGGER : NO_STATE);
    if (k.clicks == "g" && !timed) {
      // The one-shot time-out runs on the real clock.
      EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMEOUT_DR, 5000), lsSUCCESS);
      timed = true;
    }
    T_DOWNRIGGER_vDirectControlTimeout();
    EXPECT_EQ(Menu().eState, NO_STATE);
    EXPECT_EQ(Key(k.key1), k.value1);
    EXPECT_EQ(Key(k.key2), k.value2);
  }
}

// Held, the cursor steps by 1 up to the tenth event, by 5 up to the
// fiftieth and by 10 from then on; only the first event clicks. A cycle
// whose upper limit is at its least does not move, and its lower limit
// stays.
TEST_F(DownriggerKeys, HeldCursorStepsOneFiveTenAndClicksOnce) {
  Set(0, DL_MODE_MANUAL, 10, 20, 10, 100);
  struct STEP {
    U32 count;
    char click;
    F32 depth;
  } steps[] = {{1, 'g', 101}, {9, '-', 102}, {10, '-', 107}, {49, '-', 112}, {50, '-', 122}};
  for (const STEP& s : steps) {
    EXPECT_EQ(Press(KEY_MASK_CURSOR, CURSOR_SOUTH, s.count), s.click) << s.count;
    DL_MENU_TAB tab;
    T_DOWNRIGGER_vReadTab(1, &tab);
    EXPECT_FLOAT_EQ(tab.fManualDepth, s.depth) << s.count;
  }
  T_DOWNRIGGER_vDirectControlTimeout();
  Set(1, DL_MODE_CYCLE, 3, 20, 10, 10);
  EXPECT_EQ(Walk("E"), "g");
  EXPECT_EQ(Walk("N"), "b");
  DL_MENU_TAB tab;
  T_DOWNRIGGER_vReadTab(T_DOWNRIGGER_pTestRecord(1)->u8TabNo, &tab);
  EXPECT_FLOAT_EQ(tab.fUpperLimit, 3.0f);
  EXPECT_FLOAT_EQ(tab.fLowerLimit, 20.0f);
}

// East and west select the next or previous downrigger, passing over the
// later members of a link; a selection change saves direct control.
TEST_F(DownriggerKeys, EastAndWestSkipLaterLinkMembers) {
  const U8 links[4] = {0x17, 0x28, 0, 0};  // link A: downriggers 1 and 3
  T_DOWNRIGGER_vTestSetLinks(links);
  T_DOWNRIGGER_vSaveDownriggerControl(0, FALSE);
  std::vector<int> seen;
  for (char k : std::string("EEEWWWW")) {
    EXPECT_EQ(Walk(std::string(1, k)), "g");
    seen.push_back(T_DOWNRIGGER_u8ActiveDownrigger() + 1);
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 4, 5, 4, 2, 1, 6}));
  Set(5, DL_MODE_MANUAL, 10, 20, 10, 10);
  EXPECT_EQ(Walk("S"), "g");
  EXPECT_EQ(Walk("E"), "g");
  EXPECT_EQ(Menu().eState, NO_STATE);
  EXPECT_EQ(Key(FCID("SD6D")), 44u);
  T_DOWNRIGGER_vTestSetup(0, TRUE, FALSE, FALSE);
  EXPECT_EQ(Walk("E"), "b");
}

// The links tab: downriggers 1 and 3 joined in link A and saved give the
// masks and the tabs "13", "2", "4", "5", "6", "All".
TEST_F(DownriggerKeys, LinksTabJoinsAndSaves) {
  T_DOWNRIGGER_vEditDownriggerSetup();
  EXPECT_EQ(Registrations(), (std::vector<std::string>{"R65519/6", "R16/6"}));
  ClearClicks();
  EXPECT_EQ(Menu().eState, TAB_SELECT);
  EXPECT_EQ(Walk("WSENEESWWW"), "gggggggggg");
  EXPECT_EQ(LinkCells(), (std::vector<std::string>{"I-I---", "x-x---", "x-x---"}));
  EXPECT_EQ(Menu().eState, LINK_SELECT);
  // Link B's first cell that can be chosen is downrigger 2's.
  EXPECT_EQ(Walk("SE"), "gg");
  EXPECT_EQ(Menu().u8MenuHorizPos, 2);
  EXPECT_EQ(Walk("WSSN"), "gggg");
  EXPECT_EQ(Menu().eState, LINK_SELECT);
  EXPECT_EQ(Walk("SE"), "gg");
  EXPECT_EQ(Menu().eState, TAB_SELECT);
  EXPECT_EQ(State().au8SavedLinks[1], 0x28);
  EXPECT_EQ(State().au8SavedLinks[0], 0x17);
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"13", "2", "4", "5", "6", "All"}));
  EXPECT_EQ(State().u32Pending & DR_PEND_CONFIG, (U32)DR_PEND_CONFIG);
  EXPECT_EQ(Walk("X"), "g");
  EXPECT_FALSE(Menu().bMenuActive);
  // The dialog's keys go, and the view's cursor key comes back.
  EXPECT_EQ(Registrations(), (std::vector<std::string>{"U65519", "U16", "R16/3"}));
}

// A settings tab: edits are kept in the tab until saved; exit with unsaved
// edits asks, west drops them, east saves them.
TEST_F(DownriggerKeys, SettingsTabAsksBeforeDroppingEdits) {
  T_DOWNRIGGER_vEditDownriggerSetup();
  ClearClicks();
  // Manual mode: mode, depth, PIC.
  EXPECT_EQ(Walk("SSSE"), "gggg");
  EXPECT_EQ(Menu().eState, EDIT_PIC);
  EXPECT_EQ(Walk("X"), "g");
  EXPECT_TRUE(Menu().bConfirmActive);
  EXPECT_EQ(Walk("NW"), "bg");
  DL_MENU_TAB tab;
  T_DOWNRIGGER_vReadTab(1, &tab);
  EXPECT_EQ(tab.dlTempSettings.u32PosIonCtrlVoltsX10, 7u) << "reloaded";
  // Mode to cycle: the rows follow it.
  EXPECT_EQ(Walk("SE"), "gg");
  DL_TAB_SETTINGS rows[DR_TAB_SETTINGS];
  T_DOWNRIGGER_vReadMenu(nullptr, nullptr, rows);
  EXPECT_EQ(rows[1].eCurState, EDIT_UPPER_LIMIT);
  EXPECT_EQ(rows[3].eNextState, EDIT_PIC);
  EXPECT_EQ(Walk("NE"), "gg");
  EXPECT_FALSE(Menu().bConfirmActive);
  EXPECT_EQ(Key(FCID("SD1M")), (U32)DL_MODE_CYCLE);
  // Down through the rows to the save row and back.
  EXPECT_EQ(Walk("SSSSSSSSSSS"), "ggggggggggb");
  EXPECT_EQ(Menu().eState, SAVE_SETTINGS);
  EXPECT_EQ(Walk("NSE"), "ggg");
  EXPECT_EQ(Menu().eState, TAB_SELECT);
  EXPECT_EQ(Walk("XX"), "gb") << "closed: the exit key is another key then";
}

// Zoom acts on the split chart of the chart-and-downrigger view only,
// within scales 8 to 25.
TEST_F(DownriggerKeys, ZoomStepsTheSplitChartScale) {
  struct CASE {
    U32 view;
    S32 scale;
    U32 key;
    char click;
    S32 after;
  } cases[] = {
      {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, 12, KEY_MASK_ZOOM_IN, 'g', 11},
      {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, 8, KEY_MASK_ZOOM_IN, 'b', 8},
      {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, 24, KEY_MASK_ZOOM_OUT, 'g', 25},
      {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, 25, KEY_MASK_ZOOM_OUT, 'b', 25},
      {DOWNRIGGER_VIEW_PRIORITY, 12, KEY_MASK_ZOOM_IN, 'b', 12},
  };
  for (const CASE& k : cases) {
    H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), k.view, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(FCID("SNCS"), k.scale, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    EXPECT_EQ(Press(k.key), k.click) << k.scale;
    S32 v = 0;
    H_DATABASE_bFetchS32(FCID("SNCS"), &v);
    EXPECT_EQ(v, k.after) << k.scale;
  }
}

// The view's cursor key follows the view and, in the chart-and-downrigger
// view, the side that is active.
TEST_F(DownriggerKeys, CursorKeyFollowsTheViewAndItsSide) {
  struct CASE {
    FOURCHARID key;
    U32 value;
    std::vector<std::string> sent;
  } cases[] = {
      {FCID("CVAS"), 2, {}},
      {FCID("CVEW"), DOWNRIGGER_VIEW_PRIORITY, {"R16/3"}},
      {FCID("CVEW"), CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, {"R16/3"}},
      {FCID("CVAS"), 3, {"U16"}},
      {FCID("CVAS"), 1, {"R16/3"}},
      {FCID("CVEW"), 10, {"U65519", "U16"}},
      {FCID("CVAS"), 3, {}},
  };
  for (const CASE& k : cases) {
    NoticeU32(k.key, k.value);
    EXPECT_EQ(Registrations(), k.sent) << k.value;
  }
}

// One edit step and its limits (feet unless a case says otherwise).
TEST_F(DownriggerKeys, EditStepsKeepTheirLimits) {
  struct CASE {
    const char* what;
    UNIT_TYPE unit;
    DL_EDIT_STATE state;
    bool up;
    U32 step;
    BOOLEAN changed;
    std::function<void(DOWNRIGGER_CONTROL*)> set;
    std::function<F32(const DL_MENU_TAB&)> get;
    F32 expected;
  } cases[] = {
      {"upper pushes lower", U_FEET, EDIT_UPPER_LIMIT, true, 1, TRUE,
       [](DOWNRIGGER_CONTROL* d) { d->u32UpperLimit = 36, d->u32LowerLimit = 40; },
       [](const DL_MENU_TAB& t) { return t.fLowerLimit; }, 11},
      {"cycle time at 999", U_FEET, EDIT_CYCLE_TIME, true, 1, FALSE,
       [](DOWNRIGGER_CONTROL* d) { d->u32CycleTimeSeconds = 999; },
       [](const DL_MENU_TAB& t) { return (F32)t.dlTempSettings.u32CycleTimeSeconds; }, 999},
      {"cycle time at 5", U_FEET, EDIT_CYCLE_TIME, false, 1, FALSE,
       [](DOWNRIGGER_CONTROL* d) { d->u32CycleTimeSeconds = 5; },
       [](const DL_MENU_TAB& t) { return (F32)t.dlTempSettings.u32CycleTimeSeconds; }, 5},
      {"cycle time 7 down 5", U_FEET, EDIT_CYCLE_TIME, false, 5, TRUE,
       [](DOWNRIGGER_CONTROL* d) { d->u32CycleTimeSeconds = 7; },
       [](const DL_MENU_TAB& t) { return (F32)t.dlTempSettings.u32CycleTimeSeconds; }, 5},
      {"reel to 800 ft", U_FEET, EDIT_REEL, true, 700, TRUE,
       [](DOWNRIGGER_CONTROL* d) { d->u32Reel = 400, d->u32MaxDepth = 380; },
       [](const DL_MENU_TAB& t) { return t.fMax; }, 760},
      {"reel down takes the maximum bottom", U_FEET, EDIT_REEL, false, 100, TRUE,
       [](DOWNRIGGER_CONTROL* d) { d->u32Reel = 800, d->u32MaxDepth = 760, d->u32MaxBottom = 700; },
       [](const DL_MENU_TAB& t) { return t.fMaxBottom; }, 95},
      {"park to 50 ft", U_FEET, EDIT_PARK, true, 5, TRUE, [](DOWNRIGGER_CONTROL* d) { d->u32ParkDepth = 4 * 48; },
       [](const DL_MENU_TAB& t) { return t.fParkDepth; }, 50},
      {"manual depth down to 0 in metres", U_METRES, EDIT_MANUAL_DEPTH, false, 1, TRUE,
       [](DOWNRIGGER_CONTROL* d) { d->u32ManualDepth = 4 * 4; },
       [](const DL_MENU_TAB& t) { return t.fManualDepth; }, 0},
      {"upper limit at 1 m", U_METRES, EDIT_UPPER_LIMIT, false, 1, FALSE,
       [](DOWNRIGGER_CONTROL* d) { d->u32UpperLimit = 4 * 3, d->u32LowerLimit = 4 * 20; },
       [](const DL_MENU_TAB& t) { return (F32)(int)(t.fUpperLimit * 100 + 0.5f); }, 91},
      {"ion voltage at 1.2 V", U_FEET, EDIT_PIC, true, 1, FALSE,
       [](DOWNRIGGER_CONTROL* d) { d->u32PosIonCtrlVoltsX10 = 12; },
       [](const DL_MENU_TAB& t) { return (F32)t.dlTempSettings.u32PosIonCtrlVoltsX10; }, 12},
      {"bottom track is the last mode", U_FEET, EDIT_MODE, true, 1, FALSE,
       [](DOWNRIGGER_CONTROL* d) { d->u32Mode = DL_MODE_BOTTOM_TRACK; },
       [](const DL_MENU_TAB& t) { return (F32)t.dlTempSettings.u32Mode; }, 3},
  };
  for (const CASE& k : cases) {
    SCOPED_TRACE(k.what);
    H_DATABASE_bUpdateEverythingU32(FCID("YUDP"), k.unit, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
    Six(true);
    k.set(T_DOWNRIGGER_pTestRecord(0));
    T_DOWNRIGGER_vSaveDownriggerControl(0, FALSE);
    const BOOLEAN changed = k.up ? T_DOWNRIGGER_bIncrementCtrlSetting(k.step, 1, k.state)
                                 : T_DOWNRIGGER_bDecrementCtrlSetting(k.step, 1, k.state);
    EXPECT_EQ(changed, k.changed);
    DL_MENU_TAB tab;
    T_DOWNRIGGER_vReadTab(1, &tab);
    EXPECT_NEAR(k.get(tab), k.expected, 0.01);
  }
}

// A tab's depths are saved as whole feet in quarter-feet: 10.4 ft stores
// 40, 10.5 ft 44; a link tab writes every member's keys.
TEST_F(DownriggerKeys, SavedDepthsRoundToWholeFeet) {
  const U8 links[4] = {0x17, 0x28, 0, 0};
  T_DOWNRIGGER_vTestSetLinks(links);
  T_DOWNRIGGER_vSaveDownriggerControl(0, FALSE);
  H_DATABASE_bUpdateEverythingBoolean(FCID("NLUF"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  NoticeU32(FCID("NLUF"), TRUE);
  Drain(M_GATEWAY);
  struct CASE {
    F32 feet;
    U32 stored;
  } cases[] = {{10.4f, 40}, {10.5f, 44}, {0.4f, 0}};
  for (const CASE& k : cases) {
    T_DOWNRIGGER_pTestTab(1)->fUpperLimit = k.feet;
    T_DOWNRIGGER_vSaveSettings(1);
    EXPECT_EQ(Key(FCID("SD1L")), k.stored) << k.feet;
    EXPECT_EQ(Key(FCID("SD3L")), k.stored) << k.feet;
    EXPECT_EQ(Key(FCID("SD2L")), 5u) << "not in the tab";
    std::vector<S32> types;
    while (void* p = L_MBOX_Receive(M_GATEWAY)) {
      types.push_back(((GATEWAY_DATA_MESSAGE*)p)->datatype);
      H_MEMORY_vFree(((GATEWAY_DATA_MESSAGE*)p)->gwdata);
      H_MEMORY_vFree(p);
    }
    EXPECT_EQ(types, std::vector<S32>{GW_DL_SyncConfig});
  }
  DOWNRIGGER_CONTROL r[6];
  T_DOWNRIGGER_vReadRecords(r);
  EXPECT_TRUE(r[0].bConfigChanged && r[2].bSyncPending && !r[1].bConfigChanged);
}

// A cell that a rebuild took away while it was chosen gives a bad click
// and leaves the table; a link naming a downrigger no longer counted
// drops it.
TEST_F(DownriggerKeys, CellsTakenAwayAreRefusedAndUncountedMembersDropped) {
  T_DOWNRIGGER_vEditDownriggerSetup();
  ClearClicks();
  EXPECT_EQ(Walk("WSE"), "ggg");
  const U8 links[4] = {0x1F, 0, 0x20, 0};  // downrigger 1 in link B
  T_DOWNRIGGER_vTestSetLinks(links);
  T_DOWNRIGGER_vSaveDownriggerControl(0, FALSE);
  const std::vector<std::string> before = LinkCells();
  EXPECT_EQ(before[0], "x-----");
  EXPECT_EQ(Walk("N"), "b");
  EXPECT_EQ(LinkCells(), before);
  T_DOWNRIGGER_vTestSetup(4, TRUE, FALSE, FALSE);
  const U8 wide[4] = {0x1D, 0x22, 0, 0};  // link A: downriggers 1 and 5
  T_DOWNRIGGER_vTestSetLinks(wide);
  T_DOWNRIGGER_vSaveDownriggerControl(0, FALSE);
  EXPECT_EQ(State().au8SavedLinks[1], 0x20);
  EXPECT_EQ(LinkCells(), (std::vector<std::string>{"I---xx", "x---xx", "xxxxxx"}));
}

// ------------------------------------------------------------ menus

constexpr MBOX MENU_STANDIN = M_RADAR;

// The icon each item was last registered with, by title ("" for none).
std::map<std::string, std::string> s_itemIcons;

std::string IconName(const ICON* pIcon) {
  for (int i = 0; i < G_ALL_ICONS; ++i) {
    if (g_apAllIcons[i] == pIcon) return g_apcAllIconNames[i];
  }
  return "";
}

// The menu stand-in's items (tests/support/acc_mail.h); each registration's
// icon goes to s_itemIcons.
std::vector<std::string> MenuItems() {
  std::map<std::string, const ICON*> icons;
  std::vector<std::string> out = TEST_MenuItems(MENU_STANDIN, &icons);
  for (const auto& [name, icon] : icons) s_itemIcons[name] = IconName(icon);
  return out;
}

class DownriggerMenus : public DownriggerKeys {
 protected:
  void SetUp() override {
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), MENU_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    DownriggerKeys::SetUp();
    MenuItems();
  }
  void TearDown() override {
    MenuItems();
    DownriggerKeys::TearDown();
    H_DATABASE_vDeleteEntry(FCID("TMNU"));
  }
};

// The quick menus of both views follow the count: the single lists from
// two downriggers on, nothing without one.
TEST_F(DownriggerMenus, QuickMenusFollowTheCount) {
  struct CASE {
    U8 count;
    std::vector<std::string> added;
  } cases[] = {
      {0, {}},
      {1, {"+Stop All@103/1", "+Park All@103/1", "+Activate All@103/1", "+Stop All@104/2", "+Park All@104/2",
           "+Activate All@104/2"}},
      {2, {"+Stop All@103/1", "+Park All@103/1", "+Activate All@103/1", "+Park Single@103/1",
           "+Activate Single@103/1", "+Stop All@104/2", "+Park All@104/2", "+Activate All@104/2",
           "+Park Single@104/2", "+Activate Single@104/2"}},
  };
  s_itemIcons.clear();
  for (const CASE& k : cases) {
    T_DOWNRIGGER_vTestSetup(k.count, TRUE, FALSE, FALSE);
    T_DOWNRIGGER_vSetupMenus();
    std::vector<std::string> sent = MenuItems();
    ASSERT_GE(sent.size(), 10u) << "every item is taken away first";
    EXPECT_EQ(sent[0], "-Stop All@103/1");
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 10, sent.end()), k.added) << (int)k.count;
  }
  EXPECT_EQ(s_itemIcons, (std::map<std::string, std::string>{{"Stop All", "quickvo_stop_all"},
                                                             {"Park All", "quickvo_park_all_icon"},
                                                             {"Activate All", "quickvo_activate_all_icon"},
                                                             {"Park Single", "quickvo_park_single_icon"},
                                                             {"Activate Single", "quickvo_activate_single_icon"}}));
}

// The accessory sub menu comes with the controller; its point-of-sale
// item only in super-user mode.
TEST_F(DownriggerMenus, AccessorySubMenuComesAndGoesWithTheController) {
  for (bool super : {false, true}) {
    H_DATABASE_bUpdateEverythingBoolean(FCID("SMSU"), super ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    T_DOWNRIGGER_vSetupAccessoryMenu(TRUE);
    std::vector<std::string> want = {"+OrdvanLink>Accessories", "+Downrigger Setup]OrdvanLink",
                                     "+Mode Display]OrdvanLink"};
    if (super) want.push_back("+/Control POS Downriggers]OrdvanLink");
    s_itemIcons.clear();
    EXPECT_EQ(MenuItems(), want) << super;
    EXPECT_EQ(s_itemIcons["Downrigger Setup"], "quickvo_downrigger_setup_icon");
    EXPECT_EQ(s_itemIcons["Mode Display"], "missing_icon_icon1");
  }
  T_DOWNRIGGER_vSetupAccessoryMenu(FALSE);
  EXPECT_EQ(MenuItems(), (std::vector<std::string>{"-/Control POS Downriggers]OrdvanLink",
                                                   "-Downrigger Setup]OrdvanLink", "-OrdvanLink>Accessories"}));
}

// Stop All and Park All set their work and tell the other head; Activate
// All starts only the downriggers that can reach their target, shows the
// refusal and clicks bad when one cannot.
TEST_F(DownriggerMenus, AllCommandsSetTheirWorkAndTellTheOtherHead) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("NLUF"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  NoticeU32(FCID("NLUF"), TRUE);
  Drain(M_GATEWAY);
  struct CASE {
    const char* what;
    void (*action)(void);
    bool oneTooDeep;
    U32 pending;
    std::vector<U16> commands;
    char click;
    bool started[2];
  } cases[] = {
      {"stop", &T_DOWNRIGGER_vStopAllMenuCmd, false, DR_PEND_STOP_ALL, {DL_CMD_STOP_ALL}, 'g', {false, false}},
      {"park", &T_DOWNRIGGER_vParkAllMenuCmd, false, DR_PEND_PARK_ALL, {DL_CMD_PARK_ALL}, 'g', {false, false}},
      {"activate", &T_DOWNRIGGER_vActivateAllMenuCmd, false, DR_PEND_ACTIVATE, {DL_CMD_ACTIVATE_ALL}, 'g',
       {true, true}},
      {"activate one too deep", &T_DOWNRIGGER_vActivateAllMenuCmd, true, DR_PEND_ACTIVATE, {DL_CMD_ACTIVATE_ALL},
       'b', {true, false}},
  };
  for (const CASE& k : cases) {
    SCOPED_TRACE(k.what);
    T_DOWNRIGGER_vTestSetup(2, TRUE, FALSE, FALSE);
    T_DOWNRIGGER_vTestSetPending(0);
    for (U8 n = 0; n < 2; ++n) {
      DOWNRIGGER_CONTROL* d = T_DOWNRIGGER_pTestRecord(n);
      d->bModeChanged = FALSE;
      d->u32Mode = DL_MODE_MANUAL;
      d->u32ManualDepth = n == 1 && k.oneTooDeep ? d->u32Reel + 4 : 40;
    }
    ClearClicks();
    k.action();
    EXPECT_EQ(Signalled(SEMA_KEYCLICK_GOOD) ? 'g' : Signalled(SEMA_KEYCLICK_BAD) ? 'b' : '-', k.click);
    EXPECT_EQ(State().u32Pending, k.pending);
    EXPECT_EQ(Commands(), k.commands);
    DOWNRIGGER_CONTROL r[6];
    T_DOWNRIGGER_vReadRecords(r);
    for (int n = 0; n < 2; ++n) EXPECT_EQ(r[n].bModeChanged != FALSE, k.started[n]) << n;
    EXPECT_EQ(State().eStatus, k.oneTooDeep ? ACCESSORY_DEPTH_TOO_SHALLOW : ACCESSORY_READY);
  }
  T_DOWNRIGGER_vTestSetup(0, TRUE, FALSE, FALSE);
  ClearClicks();
  T_DOWNRIGGER_vActivateAllMenuCmd();
  EXPECT_TRUE(Signalled(SEMA_KEYCLICK_BAD));
}

// The zone-alarm slider is offered when the controller is set up while the
// sonar has a depth.
TEST_F(DownriggerMenus, ZoneSliderNeedsADepth) {
  for (bool depth : {false, true}) {
    T_DOWNRIGGER_vResetState();
    if (depth) {
      H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), (F32)dConvertToInternal(30.0, D_DEPTH, U_FEET), P_NORMAL,
                                        D_DEPTH, nullptr, DB_NO_TIMEOUT);
    }
    Post(CMD_ID_RUN_SYSTEM);
    Found(true, DR_WANTED_VERSION);
    std::vector<std::string> sent = MenuItems();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "+Downrigger Zone Alarm>Alarms"), depth ? 1 : 0) << depth;
    H_DATABASE_vDeleteEntry(FCID("IDEP"));
  }
}

// "Downrigger Setup", picked in the "OrdvanLink" sub menu, opens the
// dialog and closes that menu: it does not stay open behind the dialog.
TEST_F(DownriggerMenus, SetupClosesTheMenuItIsPickedFrom) {
  T_MENU_vUpdateActivateMenu(MAIN_SUB_MENU);
  ASSERT_EQ(T_MENU_eActiveMenu(), MAIN_SUB_MENU);
  T_DOWNRIGGER_vEditDownriggerSetup();
  EXPECT_TRUE(Menu().bMenuActive);
  EXPECT_EQ(T_MENU_eActiveMenu(), NO_MENU);
}

// ------------------------------------------------------------ setup dialog

// The dialog over a view with three downriggers, 1 and 3 in link A: its
// tabs "Links", "13", "2" and "All", and the save prompt.
TEST_F(DownriggerKeys, SetupDialogGoldens) {
  COLOR_vResetColorTable();
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_DOWNRIGGER_vTestSetup(3, TRUE, FALSE, FALSE);
  const U8 links[4] = {0x17, 0x28, 0, 0};
  T_DOWNRIGGER_vTestSetLinks(links);
  T_DOWNRIGGER_pTestRecord(0)->u32Mode = DL_MODE_CYCLE;
  T_DOWNRIGGER_pTestRecord(0)->u32UpperLimit = 40;
  T_DOWNRIGGER_pTestRecord(0)->u32LowerLimit = 120;
  T_DOWNRIGGER_pTestRecord(1)->u32Mode = DL_MODE_BOTTOM_TRACK;
  T_DOWNRIGGER_pTestRecord(1)->u32Offset = 20;
  T_DOWNRIGGER_vSaveDownriggerControl(0, FALSE);
  T_DOWNRIGGER_vSaveDownriggerControl(1, FALSE);
  T_DOWNRIGGER_vEditDownriggerSetup();
  EXPECT_EQ(TabNames(), (std::vector<std::string>{"13", "2", "All"}));
  struct CASE {
    const char* keys;
    const char* golden;
  } cases[] = {
      {"WSE", "accessory/downrigger_setup_links"},
      {"WWXE", "accessory/downrigger_setup_13"},
      {"SSE", "accessory/downrigger_setup_13_prompt_base"},
      {"X", "accessory/downrigger_setup_13_prompt"},
      {"WE", "accessory/downrigger_setup_2"},
      {"E", "accessory/downrigger_setup_all"},
  };
  for (const CASE& k : cases) {
    SCOPED_TRACE(k.golden);
    Walk(k.keys);
    Canvas canvas(800, 600, 0x0000);
    T_DOWNRIGGER_vDrawEditDownrigger(canvas.bmp(), nullptr);
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, k.golden);
  }
  // The value texts: a park depth shows negative, 0 without a sign.
  char text[32];
  T_DOWNRIGGER_s32FormatValueString(12.0f, text, EDIT_PARK, TRUE);
  EXPECT_STREQ(text, "-12ft");
  T_DOWNRIGGER_s32FormatValueString(0.0f, text, EDIT_PARK, TRUE);
  EXPECT_STREQ(text, "0ft");
  T_DOWNRIGGER_s32FormatValueString(7.0f, text, EDIT_PIC, TRUE);
  EXPECT_STREQ(text, "0.7V");
  EXPECT_EQ(T_DOWNRIGGER_s32FormatValueString(1.0f, text, EDIT_MODE, TRUE), 0);
}

// ------------------------------------------------------------ views

// The columns of the point-of-sale downriggers beside a 0 to 100 ft sonar
// picture: downrigger 1 selected with its link member 3, its cycle limits
// marked; a picture without depth range gets no marks.
TEST_F(Downrigger, ColumnsGoldens) {
  COLOR_vResetColorTable();
  H_DATABASE_bUpdateEverythingU32(FCID("YUDP"), U_FEET, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
  Post(CMD_ID_RUN_SYSTEM);
  for (U8 k = 0; k < 6; ++k) T_DOWNRIGGER_pTestRecord(k)->u32CurrentDepthFtX4 = 40u + 40u * k;
  T_DOWNRIGGER_pTestRecord(4)->bDownriggerActive = FALSE;
  T_DOWNRIGGER_pTestRecord(5)->bCommsPowerLoss = TRUE;
  T_DOWNRIGGER_pTestRecord(5)->bDownriggerActive = FALSE;
  const int width = 800 - 6 * 29;
  EXPECT_EQ(width, 626) << "six columns of 26 + 3 pixels";
  struct CASE {
    S32 lower, upper;
    const char* golden;
  } cases[] = {{100, 0, "accessory/downrigger_columns"}, {50, 50, "accessory/downrigger_columns_no_range"}};
  for (const CASE& k : cases) {
    Canvas canvas(800, 600, 0x0000);
    T_DOWNRIGGER_vDrawDownriggerColumns(canvas.bmp(), k.lower, k.upper, width + 1, 0);
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, k.golden);
  }
}

// The probe's readout box: a Velotherm and a Dravik probe, a probe number
// of 0 (the bar and dividers only), and the speed's digits (9.9 with one
// decimal, 9.95 and above whole).
TEST_F(Downrigger, ProbeReadoutGoldens) {
  COLOR_vResetColorTable();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  H_DATABASE_bUpdateEverythingU32(FCID("YUDP"), U_FEET, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  H_DATABASE_bUpdateEverythingU32(FCID("SUSP"), U_KPH, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  H_DATABASE_bUpdateEverythingU32(FCID("SUTE"), U_CELSIUS, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
  Post(CMD_ID_RUN_SYSTEM);
  ASSERT_EQ(State().eWhichSnt, SNT_VELOTHERM);
  void* render = nullptr;
  ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(FCID("BST1"), &render));
  EXPECT_EQ(render, reinterpret_cast<void*>(&IBRF_vRenderFishInfoBox1));
  SNT_CONTROL* p = T_DOWNRIGGER_pGetSNTData(0);
  struct CASE {
    U32 probe;
    U16 speed;
    const char* golden;
  } cases[] = {
      {1, 99, "accessory/downrigger_probe_velotherm"},
      {1, 100, "accessory/downrigger_probe_velotherm_whole_speed"},
      {0, 99, "accessory/downrigger_probe_none"},
  };
  for (const CASE& k : cases) {
    SCOPED_TRACE(k.golden);
    *p = SNT_CONTROL{245, 1850, k.speed, 40, 118};
    H_DATABASE_bUpdateValueU32(FCID("IST1"), k.probe, P_NORMAL);
    Canvas canvas(160, 102, 0x0000);
    POINT at{0, 0};
    IBRF_vRenderFishInfoBox1(canvas.bmp(), &at, VIBD_DOWN, 0);
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, k.golden);
  }
}

}  // namespace
