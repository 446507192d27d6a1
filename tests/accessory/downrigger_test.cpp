// The downrigger driver in the test's thread: the test stands in for the
// accessory-bus link task (the mailbox in TACC) and answers each request as
// a small controller would, or with the fault a case asks for; alarms go to
// a stand-in of the alarm task's mailbox and the unit-link bodies to
// mailbox 42.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "source/accessory/accessory_install.h"
#include "source/accessory/t_acc.h"
#include "source/accessory/t_acc_comm.h"
#include "source/accessory/t_downrigger.h"
#include "source/base/cmd_id.h"
#include "source/common/u_convert.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/platform/platform.h"
#include "source/startup/t_alarm.h"
#include "source/startup/t_gateway.h"
#include "source/ui/ui_install.h"
#include "tests/support/db_test_env.h"
#include "tests/support/acc_mail.h"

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
  auto* m = (GATEWAY_DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GATEWAY_DATA_MESSAGE));
  memset(m, 0, sizeof *m);
  m->msg.Cmd = CMD_ID_GATEWAY_DATA;
  m->datatype = type;
  m->gwdata = (U8*)H_MEMORY_pvMalloc(3 + 2 * regs.size());
  m->gwdata[0] = DR_ADDRESS;
  m->gwdata[1] = 3;
  m->gwdata[2] = (U8)(2 * regs.size());
  for (size_t i = 0; i < regs.size(); ++i) {
    m->gwdata[3 + 2 * i] = (U8)(regs[i] >> 8);
    m->gwdata[4 + 2 * i] = (U8)regs[i];
  }
  T_DOWNRIGGER_vHandleMessage(m);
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

}  // namespace
