// The unit-link driver in the test's thread: the test stands in for the
// accessory-bus link task (the mailbox in TACC) and answers each request as
// the link accessory would for this head (its own copy written, the other
// head's copy read under the same number); alarms go to a stand-in of the
// alarm task's mailbox, the notices for the sharing task to mailbox 44 and
// the restart to the accessory-bus task's mailbox 23.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>
#include <atomic>
#include <thread>
#include <string>
#include <vector>

#include "source/accessory/accessory_install.h"
#include "source/accessory/t_acc.h"
#include "source/accessory/t_acc_comm.h"
#include "source/accessory/t_downrigger.h"
#include "source/accessory/t_downrigger_state.h"
#include "source/base/cmd_id.h"
#include "source/core/core_upcalls.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/serial/t_nmea.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/startup/t_alarm.h"
#include "source/startup/t_gateway.h"
#include "source/ui/ui_install.h"
#include "source/unitlink/t_gateway.h"
#include "source/unitlink/t_gateway_relay.h"
#include "source/unitlink/t_gateway_sensors.h"
#include "source/unitlink/t_gateway_state.h"
#include "tests/support/acc_mail.h"
#include "tests/support/gateway_mail.h"
#include "tests/support/db_test_env.h"

static const bool s_bInstalled = (CORE_vInstall(), GRAPHICS_vInstall(), UI_vInstall(), ACCESSORY_vInstall(), true);

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
constexpr MBOX LINK_STANDIN = M_ACC_COMM;
constexpr MBOX ALARM_STANDIN = M_NMEA;

// The link accessory as one head sees it: registers 0-13 and 4 and 64 are
// the accessory's own, the rest this head writes into its copy and reads
// from the other head's.
struct LINK {
  std::vector<U16> acc = std::vector<U16>(100, 0);
  std::vector<U16> own = std::vector<U16>(1000, 0);
  std::vector<U16> other = std::vector<U16>(1000, 0);
  U16 Read(U16 r) const { return (r < 14 || r == 4 || r == 64) ? acc[r] : other[r]; }
  void Write(U16 r, U16 v) {
    if (r == 4) {
      acc[4] &= (U16)~v;
    } else {
      own[r] = v;
    }
  }
};

using REQUEST = TEST_ACC_REQUEST;
bool Next(REQUEST* r) {
  if (!TEST_bNextAccessoryRequest(LINK_STANDIN, r)) return false;
  EXPECT_EQ(r->m->pu8Transmit[0], GW_ADDRESS);
  return true;
}

void Reply(REQUEST& r, const LINK& link, U8 exception = 0, ACC_COMM_ERROR e = ERROR_NO_ERROR) {
  TEST_vFillAccessoryReply(r, GW_ADDRESS, [&](U16 reg) { return link.Read(reg); }, exception, e);
  T_GATEWAY_vHandleMessage(r.m);
}

// Answers every request until none is left; the requests in order. The
// hook sees each request before its reply (what happens while it is out).
std::vector<std::string> Serve(LINK& link, const std::function<void(const REQUEST&)>& hook = nullptr) {
  std::vector<std::string> out;
  REQUEST r;
  while (Next(&r)) {
    out.push_back(r.what);
    for (size_t i = 0; i < r.values.size(); ++i) link.Write(r.start + i, r.values[i]);
    if (hook) hook(r);
    Reply(r, link);
  }
  return out;
}

void Post(CMD_ID cmd) {
  auto* g = (GENERIC_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
  memset(g, 0, sizeof *g);
  g->Cmd = cmd;
  T_GATEWAY_vHandleMessage(g);
}
void Found(bool on, U16 type, U16 version) {
  auto* m = (MSG_UNIT_FOUND*)H_MEMORY_pvMalloc(sizeof(MSG_UNIT_FOUND));
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_UNIT_FOUND;
  m->state = on ? TRUE : FALSE;
  m->unittype = type;
  m->versionSoftware = version;
  T_GATEWAY_vHandleMessage(m);
}
void Notice(FOURCHARID key, U32 value) {
  (void)H_DATABASE_bUpdateValueU32(key, value, P_NORMAL);
  auto* m = (MESSAGE_NEW_DATA*)H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = key;
  m->dbValue.u32Val = value;
  m->bValid = TRUE;
  T_GATEWAY_vHandleMessage(m);
}
void Data(GATEWAY_DATA_IDS id, U8 byte) {
  auto* m = (GATEWAY_DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GATEWAY_DATA_MESSAGE));
  memset(m, 0, sizeof *m);
  m->msg.Cmd = CMD_ID_GATEWAY_DATA;
  m->datatype = id;
  m->gwdata = (U8*)H_MEMORY_pvMalloc(1);
  *m->gwdata = byte;
  T_GATEWAY_vHandleMessage(m);
}
U32 Key(FOURCHARID key) {
  U32 v = 0xDEAD;
  (void)H_DATABASE_bFetchU32(key, &v);
  return v;
}

std::vector<std::string> Alarms() {
  std::vector<std::string> out;
  while (void* p = L_MBOX_Receive(ALARM_STANDIN)) {
    const auto* g = (const GENERIC_MESSAGE*)p;
    if (g->Cmd == CMD_ID_SET_ALARM) out.push_back(((const ALARM_SET_MESSAGE*)p)->pMessageString);
    H_MEMORY_vFree(p);
  }
  return out;
}
// The data ids posted to the sharing task's mailbox 44.
std::vector<int> SharingNotices() {
  std::vector<int> out;
  while (void* p = L_MBOX_Receive(M_GATEWAY_NAV)) {
    auto* m = (GATEWAY_DATA_MESSAGE*)p;
    out.push_back((int)m->datatype);
    H_MEMORY_vFree(m->gwdata);
    H_MEMORY_vFree(p);
  }
  return out;
}
int Restarts() {
  int n = 0;
  while (void* p = L_MBOX_Receive(M_ACCESSORY)) {
    const auto* m = (const MSG_UNIT_RESET*)p;
    if (m->header.Cmd == CMD_ID_UNIT_RESET && m->unitID == GW_ADDRESS) ++n;
    H_MEMORY_vFree(p);
  }
  return n;
}

// The relay's helpers, below with its cases.
void ToDownrigger(GATEWAY_DATA_IDS id, const std::vector<U16>& regs);
void LocalData(GATEWAY_DATA_IDS id, const std::vector<U8>& body);

class GatewayDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vDrainAccessoryMail(M_GATEWAY);  // notices of the case before
    TEST_vRouteAccessoryMail(LINK_STANDIN, ALARM_STANDIN);
    (void)H_DATABASE_bUpdateValueU32(FCID("SENU"), 0x12345, P_NORMAL);
    (void)H_DATABASE_bUpdateValueU32(FCID("SMDL"), 0, P_NORMAL);
    T_GATEWAY_vInit();
    Post(CMD_ID_RUN_SYSTEM);
    link.acc[64] = 5;
  }
  void TearDown() override {
    Found(false, 0, 0);
    for (MBOX m : {(MBOX)LINK_STANDIN, (MBOX)ALARM_STANDIN, (MBOX)M_GATEWAY_NAV, (MBOX)M_ACCESSORY}) TEST_vDrainAccessoryMail(m);
  }
  // Found and through the start-up sequence.
  void Start() {
    Found(true, 0, GW_ACCEPTED_VERSION);
    Serve(link);
    ASSERT_EQ(T_GATEWAY_u32AccessoryStatus(), (U32)ACCESSORY_READY);
  }
  // One attention poll answered with the word a; the requests it led to.
  std::vector<std::string> Attention(U16 a) {
    link.acc[4] = a;
    T_GATEWAY_vHandleTimer();
    return Serve(link);
  }
  // The key notices the driver's own watches posted, handed to it in order
  // as its task would.
  void Notices() {
    while (void* p = L_MBOX_Receive(M_GATEWAY)) T_GATEWAY_vHandleMessage(p);
  }
  // A controller of one downrigger here, the other head on line asking for
  // downrigger data; started, with this head's configurations to send.
  void StartWithDownriggerDataAskedFor() {
    ToDownrigger(GW_DL_OpData, {1, 0, 0, 0});
    link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1));
    link.other[43] = 0x0003;
    link.other[66] = 0x80;
    Start();
    LocalData(GW_DL_SyncConfig, {1});
  }
  // One tick and everything it leads to.
  std::vector<std::string> Tick(const std::function<void(const REQUEST&)>& hook = nullptr) {
    T_GATEWAY_vHandleTimer();
    return Serve(link, hook);
  }
  // Started, the other head on line announcing its status (0x0005) at a
  // poll; each request then meets `step` before its writes land, which
  // gives the error of its reply. The requests in order.
  std::vector<std::string> StatusPoll(const std::function<ACC_COMM_ERROR(const REQUEST&)>& step) {
    Start();
    link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1));
    link.other[43] = 0x0003;
    link.acc[4] = 0x0005;
    T_GATEWAY_vHandleTimer();
    std::vector<std::string> seen;
    REQUEST r;
    while (Next(&r)) {
      seen.push_back(r.what);
      const ACC_COMM_ERROR e = step(r);
      for (size_t i = 0; i < r.values.size(); ++i) link.Write(r.start + i, r.values[i]);
      Reply(r, link, 0, e);
    }
    return seen;
  }
  // Ticks until the next one is odd (the sensor reads) or even (the writes).
  void UntilNextTickIs(bool odd) {
    while ((gateway::s_u32TimerCtr % 2 == 0) != odd) Tick();
  }
  LINK link;
};

void PutFloat(std::vector<U16>& r, int i, float f) {
  U32 bits;
  memcpy(&bits, &f, sizeof bits);
  r[i] = (U16)(bits >> 16);
  r[i + 1] = (U16)bits;
}
float GetFloat(const std::vector<U16>& r, int i) {
  const U32 bits = (U32)r[i] << 16 | r[i + 1];
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}
float KeyFloat(FOURCHARID key) {
  F32 f = -1.0f;
  (void)H_DATABASE_bFetchFloat(key, &f);
  return f;
}

// ------------------------------------------------------------ versions
TEST_F(GatewayDriver, VersionDecidesDrivenReprogrammedOrRefused) {
  struct CASE {
    U16 type, version;
    const char* first;  // the first request, "" for none
    bool driven, alarm;
  } cases[] = {
      {0, 4900, "W 32 ", true, false},  {0, 4901, "W 5 2", false, false}, {0, 0xFFFF, "W 5 2", false, false},
      {0, 4899, "W 5 2", false, false}, {0, 4000, "W 5 2", false, false}, {1, 4000, "", false, true},
      {1, 4001, "W 32 ", true, false},  {2, 0xFFFF, "W 32 ", true, false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.version));
    Found(true, c.type, c.version);
    REQUEST r;
    const bool any = Next(&r);
    EXPECT_EQ(any, c.first[0] != '\0');
    if (any) {
      EXPECT_EQ(r.what.substr(0, strlen(c.first)), c.first);
      H_MEMORY_vFree(r.m->pu8Receive);
      if (r.m->pu8Transmit != r.m->pu8Receive) H_MEMORY_vFree(r.m->pu8Transmit);
      H_MEMORY_vFree(r.m);
    }
    EXPECT_EQ(T_GATEWAY_bUnitFound(), c.driven ? TRUE : FALSE);
    EXPECT_EQ(Key(FCID("NLUF")), c.driven ? 1u : 0u);
    EXPECT_EQ(Key(FCID("SNLF")), 1u);
    const auto alarms = Alarms();
    EXPECT_EQ(alarms.size(), c.alarm ? 1u : 0u);
    if (c.alarm && !alarms.empty()) EXPECT_NE(alarms[0].find("not compatible with the software on the connected Conjunx"), std::string::npos);
    EXPECT_EQ(T_GATEWAY_u32AccessoryStatus(), strcmp(c.first, "W 5 2") == 0 ? (U32)ACCESSORY_PROGRAMMING : (U32)ACCESSORY_FOUND);
    Found(false, 0, 0);
    TEST_vDrainAccessoryMail(LINK_STANDIN);
  }
}

TEST_F(GatewayDriver, FoundBeforeTheRunIsOnlyRecorded) {
  T_GATEWAY_vInit();
  Found(true, 0, GW_ACCEPTED_VERSION);
  REQUEST r;
  EXPECT_FALSE(Next(&r));
  EXPECT_EQ(T_GATEWAY_u32AccessoryStatus(), (U32)ACCESSORY_FOUND);
  EXPECT_EQ(Key(FCID("NLUF")), 0u);
  Post(CMD_ID_RUN_SYSTEM);
  EXPECT_EQ(Serve(link).size(), 3u);
  EXPECT_EQ(T_GATEWAY_u32AccessoryStatus(), (U32)ACCESSORY_READY);
}

// ------------------------------------------------------------ start-up
TEST_F(GatewayDriver, StartUpIdentifiesReadsTheModeAndWritesTheHostStatus) {
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SSEN"), TRUE, P_NORMAL);
  Found(true, 0, GW_ACCEPTED_VERSION);
  const auto requests = Serve(link);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0], "W 32 9029,0,0,0,0,0,3,3,2950,50,0,3,0");
  EXPECT_EQ(requests[1], "R 64 3");
  // Present, mode 5 from register 64, bit 7 of the start, depth.
  EXPECT_EQ(requests[2], "W 65 " + std::to_string(0x1000 | 0x0080 | (5 << 1) | 1) + ",0");
  EXPECT_EQ(Key(FCID("CNLC")), 5u);
  EXPECT_EQ(Key(FCID("NLUF")), 1u);
  // A user's mode 5 leaves the word as it is; 1 to 4 are written.
  Notice(FCID("CNLC"), 5);
  EXPECT_TRUE(Serve(link).empty());
  Notice(FCID("CNLC"), 2);
  EXPECT_EQ(Serve(link), std::vector<std::string>{"W 65 " + std::to_string(0x1000 | 0x0080 | (2 << 1) | 1)});
}

// The "Conjunx" sub menu in the Accessories tab comes with the link, before
// the items for the other head's sensors, and goes with it.
TEST_F(GatewayDriver, ConjunxSubMenuComesAndGoesWithTheLink) {
  constexpr MBOX MENU_STANDIN = M_RADAR;
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), MENU_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  TEST_MenuItems(MENU_STANDIN);
  // The other head on line with a depth sensor.
  link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1) | GW_HOST_DEPTH);
  link.other[43] = 0x0003;
  Start();
  Notices();
  const auto items = TEST_MenuItems(MENU_STANDIN);
  const auto menu = std::find(items.begin(), items.end(), "+Conjunx>Accessories");
  ASSERT_NE(menu, items.end());
  EXPECT_NE(std::find(menu, items.end(), "+Remote Depth]Conjunx"), items.end());
  // A second found while found registers nothing again.
  Found(true, 0, GW_ACCEPTED_VERSION);
  Serve(link);
  for (const std::string& s : TEST_MenuItems(MENU_STANDIN)) EXPECT_NE(s, "+Conjunx>Accessories");
  Found(false, 0, 0);
  const auto gone = TEST_MenuItems(MENU_STANDIN);
  EXPECT_NE(std::find(gone.begin(), gone.end(), "-Conjunx>Accessories"), gone.end());
  H_DATABASE_vDeleteEntry(FCID("TMNU"));
}

// ------------------------------------------------------------ attention
TEST_F(GatewayDriver, AttentionWordLeadsToItsRequests) {
  Start();
  struct CASE {
    U16 a;
    std::vector<std::string> requests;
    std::vector<int> notices;
  } cases[] = {
      {0x0000, {"R 4 1"}, {}},
      {0x4001, {"R 4 1", "W 4 16384"}, {}},
      {0x0081, {"R 4 1", "W 4 129"}, {}},
      {0x0201, {"R 4 1"}, {GW_GN_StorageStatus_Attn}},
      {0x0005, {"R 4 1", "W 4 12", "R 65 8"}, {}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(Attention(c.a), c.requests);
    EXPECT_EQ(SharingNotices(), c.notices);
  }
  // The navigation-data value of register 70 goes to the sharing task.
  link.other[70] = 0x0102;
  EXPECT_EQ(Attention(0x0041), (std::vector<std::string>{"R 4 1", "R 65 8"}));
  EXPECT_EQ(SharingNotices(), std::vector<int>{GW_GN_NavData_Attn});
}

// The other head writes its data request (raising 0x0005 again) just after
// this head's read of 65-72 was answered: the attention stays for the next
// poll, which reads the request, and the depth asked for goes out. The
// status bits are cleared before the read, so that no clear swallows it.
TEST_F(GatewayDriver, AStatusWrittenJustAfterTheStatusReadIsReadAtTheNextPoll) {
  (void)H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 4.0f, P_NORMAL);
  bool read = false, written = false;
  StatusPoll([&](const REQUEST& r) {
    if (read && !written) {
      link.other[66] = 0x10;
      link.acc[4] |= 0x0005;
      written = true;
    }
    read = read || r.what == "R 65 8";
    return ERROR_NO_ERROR;
  });
  ASSERT_TRUE(written);
  EXPECT_EQ(link.acc[4] & 0x0004, 0x0004) << "the other head's attention was cleared unread";
  std::vector<std::string> sent;
  for (int i = 0; i < 4; ++i)
    for (const std::string& w : Tick()) sent.push_back(w);
  EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const std::string& w) { return w.rfind("W 80", 0) == 0; }));
}

// A read of 65-72 that fails for good after its bits were cleared is made
// again at the next poll.
TEST_F(GatewayDriver, AStatusReadThatFailedIsMadeAgainAtTheNextPoll) {
  const auto seen =
      StatusPoll([](const REQUEST& r) { return r.what == "R 65 8" ? ERROR_TIMEOUT : ERROR_NO_ERROR; });
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "R 65 8"), 3);
  EXPECT_EQ(T_GATEWAY_bRemoteOnLine(), FALSE);
  EXPECT_EQ(link.acc[4], 0x0001);
  EXPECT_EQ(Attention(0x0000), (std::vector<std::string>{"R 4 1", "W 4 12", "R 65 8", "R 32 13"}));
  EXPECT_EQ(T_GATEWAY_bRemoteOnLine(), TRUE);
}

TEST_F(GatewayDriver, FirstResetIsAcknowledgedTheNextRestartsTheLink) {
  Start();
  EXPECT_EQ(Attention(0x8001), (std::vector<std::string>{"R 4 1", "W 4 32768"}));
  EXPECT_EQ(Restarts(), 0);
  EXPECT_EQ(T_GATEWAY_bUnitFound(), TRUE);
  EXPECT_EQ(Attention(0x8001), (std::vector<std::string>{"R 4 1", "W 4 32768"}));
  EXPECT_EQ(Restarts(), 1);
  EXPECT_EQ(T_GATEWAY_bUnitFound(), FALSE);
  EXPECT_EQ(Key(FCID("NLUF")), 0u);
  // Lost and found again as the bus task reports it: the first reset is
  // expected again.
  Found(false, 0, 0);
  Start();
  Attention(0x8001);
  EXPECT_EQ(Restarts(), 0);
}

// ------------------------------------------------------------ the other head
TEST_F(GatewayDriver, OtherHeadIsTakenOnLineOrLockedOutByItsRevision) {
  for (bool compatible : {true, false}) {
    SCOPED_TRACE(compatible);
    link = LINK();
    SetUp();
    Start();
    link.other[65] = 0x0001 | (1 << 1);
    link.other[43] = compatible ? 0x0003 : 0x0001;
    EXPECT_EQ(Attention(0x0005), (std::vector<std::string>{"R 4 1", "W 4 12", "R 65 8", "R 32 13"}));
    EXPECT_EQ(T_GATEWAY_bRemoteOnLine(), compatible ? TRUE : FALSE);
    EXPECT_EQ(T_GATEWAY_bRemoteLockedOut(), compatible ? FALSE : TRUE);
    EXPECT_EQ(Key(FCID("RONL")), compatible ? 1u : 0u);
    EXPECT_EQ(Key(FCID("RNLC")), 1u);
    const auto alarms = Alarms();
    EXPECT_EQ(alarms.size(), compatible ? 0u : 1u);
    if (!compatible && !alarms.empty()) {
      EXPECT_NE(alarms[0].find("which is sharing the Conjunx"), std::string::npos);
      EXPECT_EQ(alarms[0].find('#'), std::string::npos);
    }
    // The other head asks for depth: only a compatible one gets it.
    (void)H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 4.0f, P_NORMAL);
    link.other[66] = 0x10;
    Attention(0x0005);
    std::vector<std::string> sent;
    for (int i = 0; i < 4; ++i)
      for (const std::string& w : Tick()) sent.push_back(w);
    const bool depth = std::any_of(sent.begin(), sent.end(), [](const std::string& w) { return w.rfind("W 80", 0) == 0; });
    EXPECT_EQ(depth, compatible);
    link.other[66] = 0;
    // The other head leaves: off line again.
    link.other[65] = 0;
    Attention(0x0005);
    EXPECT_EQ(T_GATEWAY_bRemoteOnLine(), FALSE);
    EXPECT_EQ(Key(FCID("RONL")), 0u);
    TearDown();
  }
}

// ------------------------------------------------------------ the reply rule
TEST_F(GatewayDriver, ReplyRuleRetriesBusyAndFailsOnTheThirdTry) {
  Found(true, 0, GW_ACCEPTED_VERSION);
  REQUEST r;
  // Busy: repeated without limit.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(Next(&r));
    EXPECT_EQ(r.what.substr(0, 5), "W 32 ");
    Reply(r, link, 6);
  }
  // Two time-outs are retried, the third gives the step up.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Next(&r));
    Reply(r, link, 0, ERROR_TIMEOUT);
  }
  EXPECT_FALSE(Next(&r));
  // Exception 2 fails at once.
  Found(true, 0, GW_ACCEPTED_VERSION);
  ASSERT_TRUE(Next(&r));
  Reply(r, link, 2);
  EXPECT_FALSE(Next(&r));
  EXPECT_EQ(T_GATEWAY_u32AccessoryStatus(), (U32)ACCESSORY_FOUND);
}

TEST_F(GatewayDriver, ShortReadReplyIsRetriedNotTakenAsRegisters) {
  Start();
  link.acc[4] = 0x8001;
  T_GATEWAY_vHandleTimer();
  REQUEST r;
  ASSERT_TRUE(Next(&r));
  r.m->pu8Receive[0] = GW_ADDRESS;
  r.m->pu8Receive[1] = 3;
  r.m->pu8Receive[2] = 0;  // no registers
  r.m->error = ERROR_NO_ERROR;
  T_GATEWAY_vHandleMessage(r.m);
  // The poll has no retry: nothing is taken from the short reply.
  EXPECT_TRUE(Serve(link).empty());
  EXPECT_EQ(Restarts(), 0);
}

// ------------------------------------------------------------ Ethernet and the feeders
TEST_F(GatewayDriver, EthernetGivesTheLinkUp) {
  Start();
  Notice(FCID("SFEF"), TRUE);
  EXPECT_TRUE(Serve(link).empty());
  EXPECT_EQ(T_GATEWAY_bUnitFound(), FALSE);
  EXPECT_EQ(Key(FCID("NLUF")), 0u);
  EXPECT_EQ(Key(FCID("NLEF")), 1u);
  const auto alarms = Alarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0],
            "The Conjunx Accessory cannot be used on an Ethernet network.  No further messages will be sent to the "
            "Conjunx Accessory.");
  // Found again on the Ethernet network: left alone.
  Found(true, 0, GW_ACCEPTED_VERSION);
  EXPECT_TRUE(Serve(link).empty());
  EXPECT_EQ(T_GATEWAY_bUnitFound(), FALSE);
}

TEST_F(GatewayDriver, FeedersDataIsTakenWithOrWithoutALink) {
  // Registered at start, the key starts the NMEA task's GPS flow.
  EXPECT_EQ(Key(FCID("TX03")), (U32)M_GATEWAY);
  EXPECT_EQ(Key(FCID("XX03")), (U32)M_GATEWAY);
  for (int i = 0; i < 200; ++i) Data(GW_GGA_Data, 0);
  Data(GW_DP_Cancel_Depth_Alarm, 1);
  EXPECT_TRUE(Serve(link).empty());
  Start();
  Data(GW_ND_Local_SyncStatus, 1);
  EXPECT_EQ(Serve(link), std::vector<std::string>{"W 65 " + std::to_string(0x0100 | 0x0080 | (5 << 1) | 1)});
  Data(GW_ND_Erase_Conjunx, 0);
  EXPECT_EQ(Serve(link), std::vector<std::string>{"W 47 32768"});
  EXPECT_EQ(Restarts(), 1);
}

// ------------------------------------------------------------ remote sensors
// The data request's GPS bits follow the sources present and the user's
// choice; written to register 66 when they change.
TEST_F(GatewayDriver, GpsChoiceTakesTheChosenOrTheLowestSourcePresent) {
  struct CASE {
    const char* name;
    bool localExternal;
    U16 otherHost;  // the other head's GPS bits
    U32 sgpp;
    U16 bits;
  } cases[] = {
      {"auto, only the other head's external", false, GW_HOST_EXTERNAL_GPS, ID_AUTO_SELECT, 0x02},
      {"auto, both of the other head's", false, GW_HOST_EXTERNAL_GPS | GW_HOST_INTERNAL_GPS, ID_AUTO_SELECT, 0x02},
      {"auto, the other head's internal", false, GW_HOST_INTERNAL_GPS, ID_AUTO_SELECT, 0x04},
      {"auto, this unit's own first", true, GW_HOST_EXTERNAL_GPS, ID_AUTO_SELECT, 0x00},
      {"chosen internal though absent", false, GW_HOST_EXTERNAL_GPS, ID_REMOTE_INTERNAL_GPS, 0x04},
      {"chosen this unit's own", false, GW_HOST_EXTERNAL_GPS, ID_EXTERNAL_GPS, 0x00},
      {"none present", false, 0, ID_AUTO_SELECT, 0x00},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    link = LINK();
    SetUp();
    (void)H_DATABASE_bUpdateValueU32(FCID("SGPP"), c.sgpp, P_NORMAL);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("GPSE"), c.localExternal ? TRUE : FALSE, P_NORMAL);
    link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1) | c.otherHost);
    link.other[43] = 0x0003;
    Start();
    EXPECT_EQ(gateway::s_u16LocalDataRequest & 0x07, c.bits);
    EXPECT_EQ(link.own[66] & 0x07, c.bits);
    TearDown();
  }
}

// The depth sent is the average of the updates between ticks; the other
// head's request for depth sends the alarm setting with the first value.
TEST_F(GatewayDriver, DepthBlockCarriesTheAverageAndTheSettingOnce) {
  (void)H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 4.0f, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("YSDA"), 2.5f, P_NORMAL);
  link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1));
  link.other[43] = 0x0003;
  link.other[66] = 0x10;  // the other head wants depth
  Start();
  (void)H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 6.0f, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 8.0f, P_NORMAL);
  Notices();
  // Tick 1 (odd): nothing of depth goes; tick 2: the setting and the value.
  EXPECT_EQ(Tick(), std::vector<std::string>{"R 4 1"});
  const auto second = Tick();
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second[0].substr(0, 6), "W 801 ");
  EXPECT_FLOAT_EQ(GetFloat(link.own, 801), 2.5f);
  EXPECT_FLOAT_EQ(GetFloat(link.own, 803), 6.0f);  // (4 + 6 + 8) / 3
  // Tick 4: the value alone.
  Tick();
  const auto fourth = Tick();
  ASSERT_FALSE(fourth.empty());
  EXPECT_EQ(fourth[0], "W 803 " + std::to_string(link.own[803]) + "," + std::to_string(link.own[804]));
}

// Settings and cancels from the other head: taken into this head's keys
// without coming back; equal values leave no echo bit behind, and bits that
// arrive while a read is under way stay for the next read.
TEST_F(GatewayDriver, SettingsFromTheOtherHeadDoNotComeBack) {
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SRDE"), TRUE, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("CRDA"), 1.0f, P_NORMAL);
  link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1) | GW_HOST_DEPTH);
  link.other[43] = 0x0003;
  link.other[66] = 0x10;
  Start();
  ASSERT_EQ(gateway::s_u16LocalDataRequest & 0x10, 0x10);
  Notices();
  Tick();
  Tick();  // this head's own depth setting went with the first value
  Notices();
  const float settings[] = {3.0f, 3.0f};
  for (float f : settings) {
    // The other head's setting on this head's depth (its B+5).
    PutFloat(link.other, 805, f);
    link.other[72] = 0x20;
    Attention(0x0001 | 0x0008);
    EXPECT_EQ(gateway::s_arRemoteDepthAttn & 0x20, 0x20);
    if (gateway::s_u32TimerCtr % 2 == 1) Tick();  // reads go on odd ticks
    EXPECT_EQ(gateway::s_arRemoteDepthAttn & 0x20, 0x20);
    const auto odd = Tick();
    ASSERT_FALSE(odd.empty());
    EXPECT_NE(std::find(odd.begin(), odd.end(), "R 803 4"), odd.end());
    EXPECT_FLOAT_EQ(KeyFloat(FCID("CRDA")), f);
    EXPECT_EQ(gateway::s_arRemoteDepthAttn & 0x20, 0);
    Notices();
    EXPECT_EQ(gateway::s_arRemoteDepthAttn & 0x2000, 0) << "the received setting is sent back";
    Tick();
  }
  EXPECT_EQ(gateway::s_U16DatabaseFlags & 0x0200, 0) << "an echo bit stays after an equal value";
  // The user's own change is sent.
  (void)H_DATABASE_bUpdateValueFloat(FCID("CRDA"), 7.0f, P_NORMAL);
  Notices();
  EXPECT_EQ(gateway::s_arRemoteDepthAttn & 0x2000, 0x2000);

  // A cancel that arrives while a read of a setting is under way stays.
  if (gateway::s_u32TimerCtr % 2 == 1) Tick();
  link.other[72] = 0x01;
  gateway::T_GATEWAY_vProcessDPAttn(0x01);
  T_GATEWAY_vHandleTimer();  // odd tick: the depth read goes out
  REQUEST r;
  bool sawRead = false;
  while (Next(&r)) {
    if (r.what.rfind("R 80", 0) == 0 && !sawRead) {
      sawRead = true;
      gateway::T_GATEWAY_vProcessDPAttn(0x40);
    }
    for (size_t i = 0; i < r.values.size(); ++i) link.Write(r.start + i, r.values[i]);
    Reply(r, link);
  }
  EXPECT_TRUE(sawRead);
  EXPECT_EQ(gateway::s_arRemoteDepthAttn & 0x63, 0x40);
}

// A cancel on this head goes to the other head's block; a cancel read from
// it cancels this head's alarm.
TEST_F(GatewayDriver, CancelsTravelBothWays) {
  link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1));
  link.other[43] = 0x0003;
  link.other[66] = 0x10;
  Start();
  Tick();
  Tick();
  Data(GW_DP_Cancel_Depth_Alarm, 1);
  EXPECT_EQ(gateway::s_arRemoteDepthAttn & 0x4000, 0x4000);
  Tick();
  const auto even = Tick();
  ASSERT_FALSE(even.empty());
  EXPECT_EQ(even[0].substr(0, 6), "W 800 ");
  EXPECT_EQ(link.own[800], 2);
  EXPECT_EQ(gateway::s_arRemoteDepthAttn & 0xF000, 0);
}

// A setting changed while the write of its block is out is written again
// on the next round: the reply clears only the bits the write carried.
TEST_F(GatewayDriver, SettingChangedWhileItsWriteIsOutIsSentNext) {
  (void)H_DATABASE_bUpdateValueFloat(FCID("YSDA"), 2.5f, P_NORMAL);
  link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1));
  link.other[43] = 0x0003;
  link.other[66] = 0x10;  // the other head wants depth
  Start();
  Notices();
  Tick();
  Tick();
  (void)H_DATABASE_bUpdateValueFloat(FCID("YSDA"), 3.5f, P_NORMAL);
  Notices();
  ASSERT_EQ(gateway::s_arRemoteDepthAttn & 0x1000, 0x1000);
  UntilNextTickIs(false);
  bool changed = false;
  Tick([&](const REQUEST& r) {
    if (r.start != 801 || changed) return;
    changed = true;
    (void)H_DATABASE_bUpdateValueFloat(FCID("YSDA"), 4.5f, P_NORMAL);
    Notices();
  });
  ASSERT_TRUE(changed);
  EXPECT_FLOAT_EQ(GetFloat(link.own, 801), 3.5f);
  EXPECT_EQ(gateway::s_arRemoteDepthAttn & 0x1000, 0x1000) << "the later change is lost";
  Tick();
  Tick();
  EXPECT_FLOAT_EQ(GetFloat(link.own, 801), 4.5f);
  EXPECT_EQ(gateway::s_arRemoteDepthAttn & 0x1000, 0);
}

// A read reply is taken at the registers its request asked for, though the
// other head's data request changed while it was out.
TEST_F(GatewayDriver, ReadReplyIsTakenAtTheRangeItAskedFor) {
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SRDE"), TRUE, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("YSDA"), 1.0f, P_NORMAL);
  link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1) | GW_HOST_DEPTH);
  link.other[43] = 0x0003;
  link.other[66] = 0x10;
  Start();
  Notices();
  Tick();
  Tick();
  Notices();
  PutFloat(link.other, 801, 3.0f);   // the other head's setting of this head's alarm
  PutFloat(link.other, 803, 12.5f);  // its depth
  gateway::T_GATEWAY_vProcessDPAttn(0x01);
  UntilNextTickIs(true);
  bool sawRead = false;
  Tick([&](const REQUEST& r) {
    if (r.what != "R 801 4") return;
    sawRead = true;
    gateway::T_GATEWAY_vProcessRemoteDataReq(0);  // it no longer wants depth
  });
  ASSERT_TRUE(sawRead);
  EXPECT_FLOAT_EQ(KeyFloat(FCID("IDER")), 12.5f);
  EXPECT_FLOAT_EQ(KeyFloat(FCID("YSDA")), 3.0f);
}

// The auxiliary temperature's keys carry its own texts, not the water
// temperature's.
TEST_F(GatewayDriver, AuxiliaryTemperatureKeysHaveTheirOwnTexts) {
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SRXE"), TRUE, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("SRTX"), 1.0f, P_NORMAL);
  link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1) | GW_HOST_AUX_TEMPERATURE);
  link.other[43] = 0x0003;
  Start();
  ASSERT_EQ(gateway::s_u16LocalDataRequest & 0x40, 0x40);
  PutFloat(link.other, 899, 20.5f);
  PutFloat(link.other, 901, 30.0f);
  gateway::T_GATEWAY_vProcessTPAttn(0x80);
  UntilNextTickIs(true);
  Tick();
  auto text = [](FOURCHARID key) {
    DB_DATA_TYPE d;
    DB_ATTRIBUTES a{};
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetch(key, &d, &valid, &a) || a.ppcText == nullptr) return std::string("(none)");
    return std::string(a.ppcText[0]);
  };
  EXPECT_FLOAT_EQ(KeyFloat(FCID("IRTS")), 20.5f);
  EXPECT_FLOAT_EQ(KeyFloat(FCID("SRTX")), 30.0f);
  EXPECT_EQ(text(FCID("IRTS")), "Remote Aux Temp");
  EXPECT_EQ(text(FCID("SRTX")), "Aux. Temp. Alarm");
}

// This head's GPS goes to the other head only with a fix and a time.
TEST_F(GatewayDriver, GpsIsSentOnlyWithAFix) {
  link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1));
  link.other[43] = 0x0003;
  link.other[66] = 0x02;  // the other head wants this head's external GPS
  Start();
  auto post = [](GATEWAY_DATA_IDS id, const void* record, size_t bytes) {
    auto* m = (GATEWAY_DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GATEWAY_DATA_MESSAGE));
    memset(m, 0, sizeof *m);
    m->msg.Cmd = CMD_ID_GATEWAY_DATA;
    m->datatype = id;
    m->datasrc = ID_EXTERNAL_GPS;
    m->gwdata = (U8*)H_MEMORY_pvMalloc((U32)bytes);
    memcpy(m->gwdata, record, bytes);
    T_GATEWAY_vHandleMessage(m);
  };
  auto wroteGps = [&] {
    bool gps = false;
    for (int i = 0; i < 4; ++i)
      for (const auto& w : Tick()) gps = gps || w.rfind("W 816 ", 0) == 0;
    return gps;
  };
  EXPECT_FALSE(wroteGps()) << "nothing received yet";
  decltype(GATEWAY_GPS_DATA::RMC_Data) rmc{};
  rmc.Time = 1700000000u;
  rmc.Latitude = 45.5f;
  post(GW_RMC_Data, &rmc, sizeof rmc);
  EXPECT_FALSE(wroteGps()) << "a time without a fix";
  decltype(GATEWAY_GPS_DATA::GGA_Data) gga{};
  gga.FixType = 1;
  gga.Latitude = 45.5f;
  post(GW_GGA_Data, &gga, sizeof gga);
  EXPECT_TRUE(wroteGps());
  EXPECT_EQ((U32)link.own[816] << 16 | link.own[817], 1700000000u);
}

// The other head's GPS block becomes this head's GPS keys; a block without
// a fix or a time (the registers before the other head's first fix) is not
// taken.
TEST_F(GatewayDriver, ReceivedGpsBlockBecomesTheGpsKeys) {
  struct CASE {
    const char* name;
    U16 time, fix, satellites;
    bool taken;
  } cases[] = {{"no fix", 0x5F00, 0, 9, false}, {"no time", 0, 3, 11, false}, {"fix and time", 0x5F00, 3, 7, true}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    link = LINK();
    SetUp();
    link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1) | GW_HOST_EXTERNAL_GPS);
    link.other[43] = 0x0003;
    Start();
    ASSERT_EQ(gateway::s_u16LocalDataRequest & 0x07, 0x02);
    link.other[816] = c.time;
    link.other[818] = c.fix;
    link.other[834] = c.satellites;
    const auto requests = Tick();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0], "R 816 22");
    EXPECT_EQ(Key(FCID("ISAN")) == c.satellites, c.taken);
    TearDown();
  }
}

// The keys of a block with a fix: at the source's priority, the speed
// from knots; a course of exactly 0.0001 sets no heading.
TEST_F(GatewayDriver, ReceivedGpsBlockKeys) {
  link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1) | GW_HOST_EXTERNAL_GPS);
  link.other[43] = 0x0003;
  Start();
  ASSERT_EQ(gateway::s_u16LocalDataRequest & 0x07, 0x02);
  link.other[816] = 0x5F00;
  link.other[818] = 3;
  PutFloat(link.other, 820, 45.5f);
  PutFloat(link.other, 822, -93.25f);
  PutFloat(link.other, 824, 1.5f);
  PutFloat(link.other, 830, 10.0f);  // knots
  PutFloat(link.other, 832, 0.0001f);
  link.other[834] = 7;
  const auto requests = Tick();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0], "R 816 22");
  EXPECT_EQ(Key(FCID("CGPS")), (U32)ID_REMOTE_EXTERNAL_GPS);
  EXPECT_EQ(Key(FCID("IPFI")), 3u);
  EXPECT_EQ(Key(FCID("ISAN")), 7u);
  EXPECT_FLOAT_EQ(KeyFloat(FCID("IHDP")), 1.5f);
  EXPECT_NEAR(KeyFloat(FCID("ISOG")), (float)dConvertToInternal(10.0, D_SPEED, U_KNOTS), 1e-4);
}

// The link keeps the other head's last block after its receiver fell
// silent: read again unchanged, it is not taken again (its keys then lapse
// with their time-out); a block with a new time is.
TEST_F(GatewayDriver, AnUnchangedGpsBlockIsNotTakenAgain) {
  link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1) | GW_HOST_EXTERNAL_GPS);
  link.other[43] = 0x0003;
  Start();
  link.other[816] = 0x5F00;
  link.other[818] = 3;
  link.other[834] = 7;
  (void)Tick();
  ASSERT_EQ(Key(FCID("ISAN")), 7u);
  // A value written meanwhile at the same priority stands for the time the
  // block's keys were last refreshed.
  (void)H_DATABASE_bUpdateEverythingU32(FCID("ISAN"), 99, P_REMOTE_EXTERNAL_GPS, D_UNKNOWN, nullptr, 4);
  (void)Tick();
  EXPECT_EQ(Key(FCID("ISAN")), 99u) << "the same block taken again";
  link.other[817] = 1;  // a second later
  (void)Tick();
  EXPECT_EQ(Key(FCID("ISAN")), 7u) << "the next fix not taken";
}

}  // namespace

// ------------------------------------------------------------ barometer and downrigger relay
namespace {

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// A reply of the downrigger controller as the accessory-bus task delivers
// it, handed to the downrigger task as the link would.
void ToDownrigger(GATEWAY_DATA_IDS id, const std::vector<U16>& regs) {
  T_DOWNRIGGER_vHandleMessage(TEST_pGatewayRegisters(id, 4, regs));
}
// The data ids the relay posted to the downrigger task.
std::vector<int> DownriggerMail() {
  std::vector<int> out;
  while (void* p = L_MBOX_Receive(M_DOWNRIGGER)) {
    const auto* g = (const GENERIC_MESSAGE*)p;
    if (g->Cmd == CMD_ID_GATEWAY_DATA) {
      auto* m = (GATEWAY_DATA_MESSAGE*)p;
      out.push_back((int)m->datatype);
      H_MEMORY_vFree(m->gwdata);
    }
    H_MEMORY_vFree(p);
  }
  return out;
}
void LocalData(GATEWAY_DATA_IDS id, const std::vector<U8>& body) {
  auto* m = (GATEWAY_DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GATEWAY_DATA_MESSAGE));
  memset(m, 0, sizeof *m);
  m->msg.Cmd = CMD_ID_GATEWAY_DATA;
  m->datatype = id;
  m->gwdata = (U8*)H_MEMORY_pvMalloc(body.size());
  memcpy(m->gwdata, body.data(), body.size());
  T_GATEWAY_vHandleMessage(m);
}

}  // namespace

// Register 68 is served one bit per secondary attention, in its order.
TEST_F(GatewayDriver, BarometerAttentionServesOneBitPerRead) {
  Start();
  struct CASE {
    U16 word;
    std::vector<std::string> wanted, unwanted;
  } cases[] = {
      {0x0006, {"R 320 1", "W 68 2"}, {"R 322 2"}},
      {0x0004, {"R 322 2", "W 68 4"}, {}},
      {0x0030, {"W 68 16"}, {"R 326 2"}},
      {0x0020, {"R 326 2", "W 68 32"}, {}},
      {0x0600, {"R 333 25", "W 68 512"}, {"R 332 26"}},
      {0x0400, {"R 332 26", "W 68 1024"}, {}},
      {0x0800, {"W 68 2048"}, {}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.word);
    link.other[68] = c.word;
    const auto requests = Attention(0x0009);
    for (const std::string& s : c.wanted) EXPECT_TRUE(Has(requests, s)) << s;
    for (const std::string& s : c.unwanted) EXPECT_FALSE(Has(requests, s)) << s;
  }
  link.other[68] = 0;
}

// A setting received from the other head is stored and not sent back; the
// user's next change of it is sent.
TEST_F(GatewayDriver, BarometerSettingFromTheOtherHeadDoesNotComeBack) {
  (void)H_DATABASE_bUpdateValueU32(FCID("SUPR"), 1, P_NORMAL);
  Start();
  Notices();
  link.other[320] = 3;
  link.other[68] = 0x0002;
  Attention(0x0009);
  link.other[68] = 0;
  EXPECT_EQ(Key(FCID("SUPR")), 3u);
  Notices();
  REQUEST r;
  EXPECT_FALSE(Next(&r)) << "the received setting is sent back: " << r.what;
  EXPECT_EQ(gateway::s_U16DatabaseFlags & 0x0010, 0);
  (void)H_DATABASE_bUpdateValueU32(FCID("SUPR"), 2, P_NORMAL);
  Notices();
  EXPECT_EQ(Serve(link), std::vector<std::string>{"W 320 2"});
}

// Configuration attentions read the flagged downriggers and hand each
// reply to the downrigger task.
TEST_F(GatewayDriver, DownriggerConfigurationAttentionReadsTheFlaggedUnits) {
  Start();
  DownriggerMail();
  link.other[69] = 0x0048;
  Attention(0x0009);
  link.other[69] = 0;
  std::vector<std::string> all;
  for (int i = 0; i < 2; ++i)
    for (const std::string& s : Tick()) all.push_back(s);
  EXPECT_TRUE(Has(all, "R 579 17"));
  EXPECT_TRUE(Has(all, "R 630 17"));
  EXPECT_TRUE(Has(all, "W 69 72"));
  EXPECT_EQ(DownriggerMail(), (std::vector<int>{GW_DL_Unit2Config, GW_DL_Unit5Config}));
  EXPECT_EQ(gateway::s_arDownRiggerAttn & 0x00FC, 0);
}

// Configurations go before a command; the command on a later even tick.
TEST_F(GatewayDriver, DownriggerConfigurationsGoBeforeTheCommand) {
  StartWithDownriggerDataAskedFor();
  LocalData(GW_DL_Command, {0x05, 0x00});
  for (;;) {
    const auto t = Tick();
    bool config = false;
    for (const std::string& s : t) config |= s.rfind("W 562 ", 0) == 0;
    EXPECT_FALSE(Has(t, "W 718 5")) << "the command went with the configurations";
    if (config) break;
    ASSERT_LT(gateway::s_u32TimerCtr, 10u);
  }
  std::vector<std::string> later;
  for (int i = 0; i < 2; ++i)
    for (const std::string& s : Tick()) later.push_back(s);
  EXPECT_TRUE(Has(later, "W 718 5"));
  EXPECT_EQ(gateway::s_arDownRiggerAttn & 0x3000, 0);
  ToDownrigger(GW_DL_OpData, {0, 0});
}

// The other head has the controller and asks this head for no data: a
// command given here for its controller still goes out, on the next even
// tick, and only once.
TEST_F(GatewayDriver, DownriggerCommandGoesOutWithoutADataRequest) {
  link.other[65] = (U16)(GW_HOST_PRESENT | GW_HOST_DOWNRIGGER);
  link.other[43] = 0x0003;
  link.other[66] = 0;
  Start();
  LocalData(GW_DL_Command, {0x04, 0x00});
  std::vector<std::string> out;
  for (int i = 0; i < 4; ++i)
    for (const std::string& r : Tick()) out.push_back(r);
  EXPECT_EQ(std::count(out.begin(), out.end(), "W 718 4"), 1);
  EXPECT_EQ(gateway::s_arDownRiggerAttn & 0x2000, 0);
}

// The downrigger task changes its records under RES_DOWNLINK while the link
// copies them: every copy is one whole record, never half of two.
TEST_F(GatewayDriver, DownriggerRecordIsCopiedWhole) {
  ToDownrigger(GW_DL_OpData, {1, 0, 0, 0});
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (U16 g = 1; g <= 2000; ++g) {
      std::vector<U16> regs(17, g);
      regs[13] = 1;
      regs[14] = regs[15] = 0;
      ToDownrigger(GW_DL_Unit1Config, regs);
    }
    done = true;
  });
  int copies = 0, torn = 0;
  // At least one copy, also when the writer is through before the first.
  do {
    U16 r[17];
    if (!gateway::T_GATEWAY_bCopyDownriggerConfig(0, r)) continue;
    ++copies;
    bool whole = r[16] == r[0];
    for (int i = 1; i <= 12; ++i) whole = whole && r[i] == r[0];
    torn += whole ? 0 : 1;
  } while (!done || copies == 0);
  writer.join();
  EXPECT_GT(copies, 0);
  EXPECT_EQ(torn, 0);
  ToDownrigger(GW_DL_OpData, {0, 0});
}

// The zone alarm from the other head is stored and not sent back, and an
// equal value leaves no echo bit that would swallow the user's next change.
TEST_F(GatewayDriver, DownriggerZoneAlarmFromTheOtherHeadDoesNotComeBack) {
  Start();
  Notices();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    PutFloat(link.other, 719, 4.5f);
    link.other[69] = 0x0200;
    Attention(0x0009);
    link.other[69] = 0;
    std::vector<std::string> all;
    for (int i = 0; i < 2; ++i)
      for (const std::string& s : Tick()) all.push_back(s);
    EXPECT_TRUE(Has(all, "R 719 2"));
    EXPECT_FLOAT_EQ(KeyFloat(FCID("SDDA")), 4.5f);
    Notices();
    EXPECT_EQ(gateway::s_arDownRiggerAttn & 0x4200, 0) << "the zone alarm is sent back";
  }
  EXPECT_EQ(gateway::s_U16DatabaseFlags & 0x0080, 0);
  (void)H_DATABASE_bUpdateValueFloat(FCID("SDDA"), 6.0f, P_NORMAL);
  Notices();
  EXPECT_EQ(gateway::s_arDownRiggerAttn & 0x4000, 0x4000);
}

// A configuration the other head changes again while it is being read is
// read once more: the round's end clears in the link only the bits it read
// and keeps the one raised meanwhile.
TEST_F(GatewayDriver, DownriggerConfigurationRaisedDuringItsReadIsReadAgain) {
  Start();
  DownriggerMail();
  link.other[69] = 0x0048;
  Attention(0x0009);
  link.other[69] = 0;
  std::vector<std::string> all;
  bool raised = false;
  for (int i = 0; i < 2; ++i)
    for (const std::string& s : Tick([&](const REQUEST& r) {
           if (r.what == "R 579 17" && !raised) {
             raised = true;
             gateway::T_GATEWAY_vProcessDLAttn(0x0008);
           }
         }))
      all.push_back(s);
  ASSERT_TRUE(raised);
  EXPECT_TRUE(Has(all, "W 69 72")) << "only the two read are cleared";
  EXPECT_FALSE(Has(all, "W 69 252"));
  EXPECT_EQ(gateway::s_arDownRiggerAttn & 0x00FC, 0x0008);
  std::vector<std::string> later;
  for (int i = 0; i < 2; ++i)
    for (const std::string& s : Tick()) later.push_back(s);
  EXPECT_TRUE(Has(later, "R 579 17"));
  EXPECT_EQ(DownriggerMail(), (std::vector<int>{GW_DL_Unit2Config, GW_DL_Unit5Config, GW_DL_Unit2Config}));
  EXPECT_EQ(gateway::s_arDownRiggerAttn & 0x00FC, 0);
}

// A configuration changed on this head while the round of writes is out
// keeps the send bit: the next round writes it again.
TEST_F(GatewayDriver, DownriggerConfigurationChangedDuringItsRoundIsSentAgain) {
  StartWithDownriggerDataAskedFor();
  auto writesOfFirst = [](const std::vector<std::string>& t) {
    return (int)std::count_if(t.begin(), t.end(), [](const std::string& s) { return s.rfind("W 562 ", 0) == 0; });
  };
  bool changed = false;
  int written = 0;
  while (written == 0) {
    written += writesOfFirst(Tick([&](const REQUEST& r) {
      if (!changed && r.what.rfind("W 562 ", 0) == 0) {
        // As the downrigger task changes downrigger 1 and tells the link.
        changed = true;
        {
          downrigger::DR_LOCK lock;
          T_DOWNRIGGER_pGetDownriggerConfig(0)->bSyncPending = TRUE;
        }
        LocalData(GW_DL_SyncConfig, {1});
      }
    }));
    ASSERT_LT(gateway::s_u32TimerCtr, 10u);
  }
  EXPECT_EQ(gateway::s_arDownRiggerAttn & 0x1000, 0x1000) << "the change made during the round is lost";
  while (written < 2) {
    written += writesOfFirst(Tick());
    ASSERT_LT(gateway::s_u32TimerCtr, 16u);
  }
  EXPECT_EQ(gateway::s_arDownRiggerAttn & 0x1000, 0);
  ToDownrigger(GW_DL_OpData, {0, 0});
}

// The other head's controller comes and goes as a message to the
// downrigger task (one byte, on or off), never as a call on this task.
TEST_F(GatewayDriver, OtherHeadsDownriggerIsToldThroughItsMailbox) {
  (void)H_DATABASE_bUpdateValueU32(FCID("SRCE"), 1, P_NORMAL);
  Start();
  DownriggerMail();
  auto told = [] {
    std::vector<int> out;
    while (void* p = L_MBOX_Receive(M_DOWNRIGGER)) {
      auto* m = (GATEWAY_DATA_MESSAGE*)p;
      if (m->msg.Cmd == CMD_ID_GATEWAY_DATA && m->datatype == GW_DL_Unit_OnOffLine && m->gwdata != nullptr)
        out.push_back(m->gwdata[0]);
      if (m->msg.Cmd == CMD_ID_GATEWAY_DATA) H_MEMORY_vFree(m->gwdata);
      H_MEMORY_vFree(p);
    }
    return out;
  };
  DR_STATE_VIEW before;
  T_DOWNRIGGER_vReadState(&before);
  gateway::T_GATEWAY_vRelayRemoteStatus(GW_HOST_PRESENT, GW_HOST_PRESENT | GW_HOST_DOWNRIGGER);
  DR_STATE_VIEW after;
  T_DOWNRIGGER_vReadState(&after);
  EXPECT_EQ(after.bGatewayUnit, before.bGatewayUnit) << "changed on the link's thread";
  EXPECT_EQ(told(), std::vector<int>{1});
  gateway::T_GATEWAY_vRelayRemoteStatus(GW_HOST_PRESENT | GW_HOST_DOWNRIGGER, GW_HOST_PRESENT);
  EXPECT_EQ(told(), std::vector<int>{0});
  (void)H_DATABASE_bUpdateValueU32(FCID("SRCE"), 0, P_NORMAL);
}

// Floats from the link that are no number are refused, each alone: a GPS
// block without a usable position is not taken at all, another float of it
// leaves only its own key as it was; the zone alarm likewise.
TEST_F(GatewayDriver, FloatsThatAreNoNumberAreNotTaken) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct CASE {
    const char* name;
    int reg;  // the float set to `bad`
    float bad;
    bool blockTaken;
    U16 satellites;  // a count of its own for each case
  } cases[] = {{"latitude NaN", 820, nan, false, 5},
               {"longitude infinite", 822, -inf, false, 6},
               {"HDOP NaN", 824, nan, true, 7},
               {"speed NaN", 830, nan, true, 8}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    link = LINK();
    SetUp();
    link.other[65] = (U16)(GW_HOST_PRESENT | (1 << 1) | GW_HOST_EXTERNAL_GPS);
    link.other[43] = 0x0003;
    Start();
    link.other[816] = 0x5F00;
    link.other[818] = 3;
    PutFloat(link.other, 820, 45.5f);
    PutFloat(link.other, 822, -93.25f);
    PutFloat(link.other, 824, 1.5f);
    PutFloat(link.other, 830, 10.0f);
    link.other[834] = c.satellites;
    PutFloat(link.other, c.reg, c.bad);
    const auto requests = Tick();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0], "R 816 22");
    EXPECT_EQ(Key(FCID("ISAN")) == c.satellites, c.blockTaken);
    EXPECT_TRUE(std::isfinite(KeyFloat(FCID("IHDP"))));
    EXPECT_TRUE(std::isfinite(KeyFloat(FCID("ISOG"))));
    TearDown();
  }
  link = LINK();
  SetUp();
  Start();
  Notices();
  (void)H_DATABASE_bUpdateValueFloat(FCID("SDDA"), 4.0f, P_NORMAL);
  Notices();
  Serve(link);
  PutFloat(link.other, 719, nan);
  link.other[69] = 0x0200;
  Attention(0x0009);
  link.other[69] = 0;
  std::vector<std::string> all;
  for (int i = 0; i < 2; ++i)
    for (const std::string& s : Tick()) all.push_back(s);
  EXPECT_TRUE(Has(all, "R 719 2"));
  EXPECT_TRUE(Has(all, "W 69 512")) << "the refused value's bit is cleared all the same";
  EXPECT_FLOAT_EQ(KeyFloat(FCID("SDDA")), 4.0f);
}
