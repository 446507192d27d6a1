// The sharing state of the ping task, driven through its handlers with
// messages as the message layer hands them over (no peer answers here, so
// every send to a peer fails): which lists a registration enters and which
// ECPM bits follow, who may change a shared control, the depth floor, the
// send-error limit, and what a lost server leaves behind.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "../support/db_test_env.h"
#include "source/base/cmd_id.h"
#include "source/common/u_srvmonitor.h"
#include "source/core/h_database.h"
#include "source/core/model.h"
#include "source/sonar/s_transducer.h"
#include "source/sonar/t_ping_share.h"

namespace {

// The shared temporary install is created during static initialisation, before any test runs.
// Every test here reads and writes database keys, so the install has to exist first.
dbtest::TempInstall& s_install = dbtest::Install();

// CLIENT and OTHER act as two different peer units that ask for data. SERVER is the address that
// Served records as the unit a source is taken from, and the address a lost-server message must
// name.
const U32 CLIENT = GSOCKET_u32Address(127, 0, 31, 3);
const U32 OTHER = GSOCKET_u32Address(127, 0, 31, 4);
const U32 SERVER = GSOCKET_u32Address(10, 1, 7, 9);

// Reads a key and returns 0xEEEEEEEE when the fetch does not write the value. Tests compare
// against that number to show that a key was never stored, as in the "key in no row" case below.
U32 Key(FOURCHARID k) {
  U32 v = 0xEEEEEEEE;
  H_DATABASE_bFetchU32(k, &v);
  return v;
}

// Frees every mail in the mailbox. A message left over from an earlier case would otherwise be
// picked up by a later L_MBOX_Receive and satisfy or break the wrong expectation.
void Drain(MBOX m) {
  while (void* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
}

class SonarShareState : public ::testing::Test {
 protected:
  // Table-driven tests also call this by hand at the start of each case. Every case then begins
  // from no clients, sources 0 to 3 in INIT, zero ELPM, ECPM and ENPM masks, and empty mailboxes.
  void SetUp() override {
    (void)s_install;
    T_N_PING_vResetShare();
    for (U32 s = 0; s < 4; ++s) U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_INIT, s);
    for (FOURCHARID k : {FCID("ELPM"), FCID("ECPM"), FCID("ENPM")}) H_DATABASE_bUpdateValueU32(k, 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x001F03, P_NORMAL);
    Drain(M_SLPCLIENT);
    Drain(M_SUDPIN);
    Drain(M_PING);
  }
  // Drains again so mail left behind by a test that stopped at a failed ASSERT cannot reach the
  // next test.
  void TearDown() override {
    Drain(M_SLPCLIENT);
    Drain(M_SUDPIN);
    Drain(M_PING);
  }
  // Builds the message the way the message layer hands it to a handler: a zeroed header, a source
  // address of ip on SONAR_SHARE_PORT, and the body as a pointer. The body is referenced, not
  // copied, so it must stay alive until the handler returns.
  static GMSG_INFO From(U32 ip, void* body) {
    GMSG_INFO i;
    memset(&i, 0, sizeof i);
    GMSG_vMakeSocketAddress(&i.Header.SrcAddress, ip, SONAR_SHARE_PORT);
    i.pStructMsg = body;
    return i;
  }
  // The table cases use reg 1 to register ip for a source and reg 0 to unregister it. The handler
  // is called directly with the ping mailbox and null extra arguments, as the message layer would
  // dispatch it.
  static void Request(U32 ip, U32 reg, U32 source) {
    sonarRequestDataType b{reg, 55000, source};
    GMSG_INFO i = From(ip, &b);
    T_N_PING_bHandleNewDataRequest(M_PING, &i, nullptr, nullptr);
  }
  // Delivers a control change of key to value, as if ip had sent it. advise is passed through
  // unchanged; only the server case sets it.
  static void Control(U32 ip, FOURCHARID key, U32 value, U32 advise = 0) {
    controlChangeType b{key, value, advise};
    GMSG_INFO i = From(ip, &b);
    T_N_PING_bHandleControlChangeRecieve(M_PING, &i, nullptr, nullptr);
  }
  // A source taken from SERVER, in the given state.
  static void Served(U32 source, NETWORK_CLIENT_STATE state) {
    // Records SERVER as the unit that source is taken from and puts the source in the given state.
    // It then ORs the source's bit into ENPM, so several sources can be served together; for
    // example, source 1 with ENPM 0 gives ENPM 2.
    GMSG_ADDRESS a;
    GMSG_vMakeSocketAddress(&a, SERVER, SONAR_SHARE_PORT);
    U_PING_vSetServerAddress(a, source);
    U_PING_vSetNetworkClientState(state, source);
    H_DATABASE_bUpdateValueU32(FCID("ENPM"), Key(FCID("ENPM")) | (1u << source), P_NORMAL);
  }
};

TEST_F(SonarShareState, RegistrationsFillListsAndClientPingMask) {
  // One request plus the expected client counts of lists 0, 1 and 2 and the whole ECPM mask after
  // it. The expectations are absolute, not deltas.
  struct STEP {
    U32 ip, reg, source;
    U32 list0, list1, list2, ecpm;
  };
  struct CASE {
    const char* name;
    std::vector<STEP> steps;
  } cases[] = {
      {"2D client, twice, then gone", {{CLIENT, 1, 0, 1, 0, 0, 1}, {CLIENT, 1, 0, 1, 0, 0, 1}, {CLIENT, 0, 0, 0, 0, 0, 0}}},
      {"DI client enters both imaging lists", {{CLIENT, 1, 1, 0, 1, 1, 2}, {CLIENT, 0, 1, 0, 0, 0, 0}}},
      {"SI request sets its own bit", {{CLIENT, 1, 2, 0, 1, 1, 4}, {CLIENT, 0, 2, 0, 0, 0, 0}}},
      {"two DI clients, one leaves", {{CLIENT, 1, 1, 0, 1, 1, 2}, {OTHER, 1, 1, 0, 2, 2, 2}, {CLIENT, 0, 1, 0, 1, 1, 2}}},
      {"360 enters no list", {{CLIENT, 1, 3, 0, 0, 0, 0}}},
  };
  // Each case starts from SetUp. Trace of "two DI clients": CLIENT on source 1 gives lists 1 and 2
  // one client each and ECPM 2. OTHER raises both to 2 with the same bit. CLIENT leaving drops
  // both to 1, and bit 1 stays because OTHER still takes that source.
  for (const CASE& c : cases) {
    SetUp();
    for (const STEP& s : c.steps) {
      Request(s.ip, s.reg, s.source);
      EXPECT_EQ(T_N_PING_u32ClientCount(0), s.list0) << c.name;
      EXPECT_EQ(T_N_PING_u32ClientCount(1), s.list1) << c.name;
      EXPECT_EQ(T_N_PING_u32ClientCount(2), s.list2) << c.name;
      EXPECT_EQ(Key(FCID("ECPM")), s.ecpm) << c.name;
    }
  }
  // A fresh state for the 360 check. Source 3 enters no list and sets no ECPM bit (see the last
  // case), yet the registration alone must still make the unit send somewhere.
  SetUp();
  Request(CLIENT, 1, 3);
  EXPECT_TRUE(T_N_PING_bAnyDestination()) << "a 360 client is still a destination";
}

TEST_F(SonarShareState, OnlyServerAndClientsChangeSharedControls) {
  // SSWA and SSNF start at 0 so that each accepted change shows. CLIENT is registered for source 0
  // before the cases, which makes it a client that may change that source's controls.
  H_DATABASE_bUpdateValueU32(FCID("ELPM"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSWA"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSNF"), 0, P_NORMAL);
  Request(CLIENT, 1, 0);
  struct CASE {
    const char* name;
    U32 from;
    FOURCHARID key;
    U32 value;
    FOURCHARID target;
    U32 expected;
  } cases[] = {
      {"registered client, shown key", CLIENT, FCID("YSWA"), 2, FCID("SSWA"), 2},
      {"a stranger", OTHER, FCID("YSWA"), 1, FCID("SSWA"), 2},
      {"water type outside its table", CLIENT, FCID("YSWA"), 7, FCID("SSWA"), 2},
      {"key in no row", CLIENT, FCID("ABCD"), 1, FCID("ABCD"), 0xEEEEEEEE},
      {"a key of a source the client does not take", CLIENT, FCID("YSSF"), FCID("SSF5"), FCID("SSSF"), 0xEEEEEEEE},
      {"registered client, any value", CLIENT, FCID("YSNF"), 0x12345, FCID("SSNF"), 0x12345},
  };
  // The cases share one state and are not reset between them. "A stranger" and "water type outside
  // its table" expect 2 because the first case stored 2 and each refusal must leave it as it was.
  for (const CASE& c : cases) {
    Control(c.from, c.key, c.value);
    EXPECT_EQ(Key(c.target), c.expected) << c.name;
  }
}

TEST_F(SonarShareState, DomesticModelTakesFeetForMetres) {
  // Registers CLIENT so its unit-of-depth changes are accepted. Only SMDL changes between cases,
  // and each case is checked against the value it kept.
  Request(CLIENT, 1, 0);
  struct CASE {
    U32 model, sent, kept;
  } cases[] = {{MODEL_DOMESTIC, U_METRES, U_FEET}, {MODEL_DEFAULT, U_METRES, U_METRES},
               {MODEL_DOMESTIC, U_FATHOMS, U_FATHOMS}};
  for (const CASE& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), c.model, P_NORMAL);
    Control(CLIENT, FCID("YUDP"), c.sent);
    EXPECT_EQ(Key(FCID("SUDP")), c.kept) << c.model;
  }
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), MODEL_DEFAULT, P_NORMAL);
}

TEST_F(SonarShareState, ControlFromServerConnectsRegisteringSource) {
  // Source 0 is registering with SERVER and ENPM is 1 from Served. A control from that server is
  // its first message, which is what completes the connection.
  Served(0, NETWORK_CLIENT_STATE_REGISTER);
  Control(SERVER, FCID("SSLD"), 0x41A00000u, 1);  // 20 m, with advise
  EXPECT_EQ(U_PING_eGetNetworkClientState(0), NETWORK_CLIENT_STATE_CONNECTED);
  EXPECT_EQ(Key(FCID("YSLD")), 0x41A00000u) << "the shown key follows the server's saved one";
  // ENPM keeps only the bit Served set. ELPM bit 0 must stay clear once the source is taken from
  // the network.
  EXPECT_EQ(Key(FCID("ENPM")), 1u);
  EXPECT_EQ(Key(FCID("ELPM")) & 1, 0u);
  // The state change is also announced to M_SLPCLIENT as a server-connect message naming SERVER.
  // It is received here and freed after the checks.
  auto* m = (NETWORK_SERVER_CONNECT_MESSAGE*)L_MBOX_Receive(M_SLPCLIENT);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Header.Cmd, CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE);
  EXPECT_EQ(m->sServerAddress.uAddr.Socket.u32Address, SERVER);
  H_MEMORY_vDumpMail(m);
}

TEST_F(SonarShareState, ClientDepthsHaveAFloor) {
  // One registration serves all cases in order, so the OTHER case expects the depths left by the
  // case before it.
  Request(CLIENT, 1, 0);
  struct CASE {
    U32 from;
    F32 listen, ping, wantListen, wantPing;
  } cases[] = {
      {CLIENT, 5.0f, 4.0f, 10.0f, 10.0f},
      {CLIENT, 30.0f, 25.0f, 30.0f, 25.0f},
      {OTHER, 80.0f, 80.0f, 30.0f, 25.0f},  // not a client: nothing changes
      {CLIENT, -1.0f, __builtin_nanf(""), 10.0f, 10.0f},
  };
  // The floor is 10 for both depths: 5 and 4 come out as 10, values above it pass (30 and 25), and
  // a negative or NaN depth also comes out as 10.
  for (const CASE& c : cases) {
    sonarPingDepthType b{c.listen, c.ping};
    GMSG_INFO i = From(c.from, &b);
    T_N_PING_bHandleReceivePingDepth(M_PING, &i, nullptr, nullptr);
    F32 l = 0, p = 0;
    // Once a client has sent its depths, the getter must report them.
    ASSERT_TRUE(T_N_PING_bGetClientDepths(&l, &p));
    EXPECT_EQ(l, c.wantListen);
    EXPECT_EQ(p, c.wantPing);
  }
}

// Every send fails here: the eleventh failure in a row disconnects. The
// registration's own synchronisation sends count too.
TEST_F(SonarShareState, ClientDroppedAtEleventhFailedSendInARow) {
  // Before the registration, the test counts how many synchronisation sends it will make. These
  // are one per translate-table row that applies to source 0 (bit 0 of u32SonarSources) and whose
  // saved setting holds a valid value. Each of these sends fails and counts toward the limit.
  H_DATABASE_bUpdateValueU32(FCID("ELPM"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSLD"), 0, P_NORMAL);
  U32 synced = 0;
  const FCID_TRANSLATE_TYPE* t = S_SHARE_pTranslateTable();
  for (U32 i = 0; i < SONAR_SHARED_CONTROLS; ++i) {
    U32 v;
    BOOLEAN valid = FALSE;
    if ((t[i].u32SonarSources & 1) && H_DATABASE_bFetchU32(t[i].fcidSavedSetting, &v, &valid) && valid) ++synced;
  }
  // With eleven or more such rows, the registration alone would drop the client before the loop
  // below could run.
  ASSERT_LT(synced, 11u);
  Request(CLIENT, 1, 0);
  for (U32 i = synced + 1; i <= 10; ++i) T_N_PING_bControlChangeSend(FCID("SSLD"), i, 0, nullptr);
  EXPECT_TRUE(T_N_PING_bAnyDestination()) << "ten failures in a row";
  T_N_PING_bControlChangeSend(FCID("SSLD"), 11, 0, nullptr);
  EXPECT_FALSE(T_N_PING_bAnyDestination()) << "the eleventh";
}

// A shown key of a source this unit only serves has no saved partner in
// the call: nothing goes to the clients (no send, so no failure counts).
TEST_F(SonarShareState, ShownKeyWithoutSavedPartnerSendsNothing) {
  // The shown key YSLD is sent twenty times. None of these reaches a client, so no failure counts
  // and the client stays.
  Request(CLIENT, 1, 0);
  for (int i = 0; i < 20; ++i) T_N_PING_bControlChangeSend(FCID("YSLD"), (U32)i, 0, nullptr);
  EXPECT_TRUE(T_N_PING_bAnyDestination());
  // Eleven sends of the saved key reach the limit whatever number of failed syncs the registration
  // added, so the client is dropped.
  for (int i = 0; i < 11; ++i) T_N_PING_bControlChangeSend(FCID("SSLD"), (U32)i, 0, nullptr);
  EXPECT_FALSE(T_N_PING_bAnyDestination()) << "the saved key does go out (and fails)";
}

TEST_F(SonarShareState, LostServerByCause) {
  // Per case: the source, which path reports the loss (monitor time-out or dropped connection),
  // and the lost value, reason, port and multicast group the two resulting mails must carry.
  struct CASE {
    const char* name;
    U32 source;
    bool monitor;
    U32 reason, lostValue, port;
    const char* group;
  } cases[] = {
      {"2D monitor time-out", 0, true, CONNECTION_LOST_TIMEOUT, DIA_SONAR_2D_SOURCE_LOST, 50880, "239.0.7.9"},
      {"DI connection dropped", 1, false, CONNECTION_LOST_DISCONNECT, DIA_SONAR_DI_SOURCE_LOST, 50882, "239.2.7.9"},
  };
  for (const CASE& c : cases) {
    SetUp();
    // A client of this unit and a connected served source exist together, so the test can show
    // that losing the server leaves the clients alone.
    Request(CLIENT, 1, 0);
    Served(c.source, NETWORK_CLIENT_STATE_CONNECTED);
    H_DATABASE_bUpdateValueU32(c.source == 0 ? FCID("YST1") : FCID("YST2"), 15, P_NORMAL);
    // The monitor's time-out is handed over with TRUE and the message layer's disconnect with
    // FALSE. Both are zeroed messages naming SERVER on the share port.
    if (c.monitor) {
      MSG_SERVER_MONITOR_TIMEOUT m;
      memset(&m, 0, sizeof m);
      m.Header.Cmd = CMD_ID_SERVER_MONITOR_TIMEOUT;
      GMSG_vMakeSocketAddress(&m.ServerAddress, SERVER, SONAR_SHARE_PORT);
      T_N_PING_bHandlePeerDisconnect(&m, TRUE);
    } else {
      MSG_GMSG_DISCONNECT m;
      memset(&m, 0, sizeof m);
      m.Header.Cmd = CMD_ID_GMSG_DISCONNECT;
      GMSG_vMakeSocketAddress(&m.Address, SERVER, SONAR_SHARE_PORT);
      T_N_PING_bHandlePeerDisconnect(&m, FALSE);
    }
    auto* lost = (NETWORK_SERVER_CONNECTION_LOST_MESSAGE*)L_MBOX_Receive(M_SLPCLIENT);
    ASSERT_NE(lost, nullptr) << c.name;
    EXPECT_EQ(lost->u32SourceEnum, c.lostValue) << c.name;
    EXPECT_EQ(lost->eConnectionLostReason, c.reason) << c.name;
    H_MEMORY_vDumpMail(lost);
    // The second mail cancels the source's multicast stream registration (doRegister 0) on its own
    // port and group, with M_NETPING as the mailbox the stream was delivered to.
    auto* cancel = (MSG_SUDP_IN_REGISTER*)L_MBOX_Receive(M_SUDPIN);
    ASSERT_NE(cancel, nullptr) << c.name;
    EXPECT_EQ(cancel->doRegister, 0u);
    EXPECT_EQ(cancel->port, c.port) << c.name;
    EXPECT_STREQ(cancel->mcastAddress, c.group) << c.name;
    EXPECT_EQ(cancel->mailBox, (U32)M_NETPING);
    H_MEMORY_vDumpMail(cancel);
    // ENPM goes back to 0 because Served set only this source's bit.
    EXPECT_EQ(Key(FCID("ENPM")), 0u) << c.name;
    EXPECT_EQ(Key(c.source == 0 ? FCID("YST1") : FCID("YST2")), 0u) << c.name;
    EXPECT_EQ(U_PING_eGetNetworkClientState(c.source), NETWORK_CLIENT_STATE_DISCONNECTED) << c.name;
    EXPECT_EQ(T_N_PING_u32ClientCount(0), 1u) << c.name << ": the clients of this unit stay";
  }
}

TEST_F(SonarShareState, FailedRegistrationIsReportedNotStored) {
  // A registration answer from SERVER for the source keyed SN2D. The handler returns FALSE here
  // because the send to the peer fails.
  NETWORK_REGISTER_4DATA_MESSAGE m;
  memset(&m, 0, sizeof m);
  m.Header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
  m.bRegister = TRUE;
  m.ip = SERVER;
  m.port = SONAR_SHARE_PORT;
  m.userData = FCID("SN2D");
  EXPECT_FALSE(T_NET_PING_RECEIVE_bHandleServerConnection(&m));
  // A failed registration must not leave the source registering or store the server address. It is
  // reported to M_SLPCLIENT as a lost connection with reason REG_FAILED.
  EXPECT_NE(U_PING_eGetNetworkClientState(0), NETWORK_CLIENT_STATE_REGISTER);
  GMSG_ADDRESS stored;
  U_PING_vGetServerAddress(&stored, 0);
  EXPECT_EQ(stored.uAddr.Socket.u32Address, 0u);
  auto* lost = (NETWORK_SERVER_CONNECTION_LOST_MESSAGE*)L_MBOX_Receive(M_SLPCLIENT);
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->eConnectionLostReason, (U32)CONNECTION_LOST_REG_FAILED);
  H_MEMORY_vDumpMail(lost);
  // The same answer with a key that names no source is also refused.
  m.userData = FCID("ABCD");
  EXPECT_FALSE(T_NET_PING_RECEIVE_bHandleServerConnection(&m)) << "no source of that key";
}

// Free descriptors in the pool.
U32 FreeDescriptors() {
  // Takes every descriptor out of Q_PING, counts them, and puts them all back, so the pool holds
  // the same descriptors afterwards.
  std::vector<PING_DESCRIPTOR*> taken;
  PING_DESCRIPTOR* d = nullptr;
  while (L_QUEUE_Get(Q_PING, &d) == lsSUCCESS) taken.push_back(d);
  for (PING_DESCRIPTOR* p : taken) L_QUEUE_Put(Q_PING, &p);
  return (U32)taken.size();
}

TEST_F(SonarShareState, ReceiveTaskTakesOnlyConnectedStreamsItCanShow) {
  // Resets the descriptor pool so the counts start from a full queue. beams is the model's mask of
  // supported 2D frequencies, and the frequency cases below expect processing only when their bit
  // is set.
  vInitialisePingDescriptorQueue();
  const U32 beams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  enum OUTCOME { DROPPED, PROCESSED };
  struct CASE {
    const char* name;
    const char* group;
    U32 source;
    NETWORK_CLIENT_STATE state;
    U8 beam;
    U32 hertz, count, length;
    OUTCOME outcome;
  } cases[] = {
      {"2D ping", "239.0.7.9", 0, NETWORK_CLIENT_STATE_CONNECTED, 1, 200000, 3, 279, PROCESSED},
      {"group of no sonar stream", "239.6.7.9", 0, NETWORK_CLIENT_STATE_CONNECTED, 1, 200000, 3, 279, DROPPED},
      {"group text that does not parse", "239.0.7", 0, NETWORK_CLIENT_STATE_CONNECTED, 1, 200000, 3, 279, DROPPED},
      {"source not connected", "239.0.7.9", 0, NETWORK_CLIENT_STATE_DISCONNECTED, 1, 200000, 3, 279, DROPPED},
      {"beam 5", "239.0.7.9", 0, NETWORK_CLIENT_STATE_CONNECTED, 5, 200000, 3, 279, DROPPED},
      {"count past the buffer", "239.0.7.9", 0, NETWORK_CLIENT_STATE_CONNECTED, 1, 200000, 4, 279, DROPPED},
      {"2D at 83 kHz", "239.0.7.9", 0, NETWORK_CLIENT_STATE_CONNECTED, 0, 83000, 3, 279,
       (beams & 2) ? PROCESSED : DROPPED},
      {"2D at 50 kHz", "239.0.7.9", 0, NETWORK_CLIENT_STATE_CONNECTED, 0, 50000, 3, 279,
       (beams & 4) ? PROCESSED : DROPPED},
      {"2D at 455 kHz", "239.0.7.9", 0, NETWORK_CLIENT_STATE_CONNECTED, 0, 455000, 3, 279,
       (beams & 8) ? PROCESSED : DROPPED},
      {"DI at 83 kHz: no frequency test", "239.2.7.9", 1, NETWORK_CLIENT_STATE_CONNECTED, 2, 83000, 3, 279, PROCESSED},
  };
  // Only the first three of these bytes are encoded (a count of 3). A processed ping must arrive
  // with the same three bytes.
  U8 raw[PING_MAX_SAMPLES] = {0xA0, 0xA1, 0xA2, 0xA3};
  for (const CASE& c : cases) {
    SetUp();
    // Sets the source's state and empties M_PROCESS. The free count is taken after that, so a
    // dropped stream and a processed one must both give every descriptor back.
    Served(c.source, c.state);
    Drain(M_PROCESS);
    const U32 before = FreeDescriptors();
    PING_DESCRIPTOR d;
    memset(&d, 0, sizeof d);
    d.Beam = c.beam;
    d.u32TransmitFrequencyHertz = c.hertz;
    d.pu8RawSonarData = raw;
    // A simulating server's ping: its fish come along to the processing.
    d.bSimulated = TRUE;
    d.SimulatedFishList.u8NumberOfTargets = 2;
    d.SimulatedFishList.bSimulatedFishList = TRUE;
    d.SimulatedFishList.target[0] = FISH_TARGET{400, 2, 200, 1, FALSE, TRUE, {}, nullptr};
    d.SimulatedFishList.target[1] = FISH_TARGET{900, 0, 120, 1, FALSE, TRUE, {}, nullptr};
    // The buffer has 8 bytes more than the stream length. The encoder must write exactly 279 bytes
    // for three samples, which matches the length the cases hand to the receiver.
    U8* body = (U8*)H_MEMORY_pvMalloc(c.length + 8);
    ASSERT_EQ(S_SHARE_u32EncodeStream(&d, 3, body, c.length + 8), 279u);
    // Byte 4 carries the sample count the receiver reads. 3 matches the encoded data, and 4 claims
    // one sample more than the stream carries, which must drop the ping.
    body[4] = (U8)c.count;
    T_NET_PING_RECEIVE_vHandleStream(body, c.length, c.group);
    auto* m = (PING_MESSAGE*)L_MBOX_Receive(M_PROCESS);
    if (c.outcome == PROCESSED) {
      ASSERT_NE(m, nullptr) << c.name;
      EXPECT_EQ(m->pReturnDescriptor->Beam, c.beam) << c.name;
      EXPECT_EQ(memcmp(m->pReturnDescriptor->pu8RawSonarData, raw, 3), 0) << c.name;
      // A ping taken from the network is marked as not local.
      EXPECT_EQ(m->pReturnDescriptor->bIsLocal, FALSE) << c.name;
      const FISH_TARGET_LIST& fish = m->pReturnDescriptor->SimulatedFishList;
      EXPECT_EQ(fish.u8NumberOfTargets, 2) << c.name;
      EXPECT_EQ(fish.target[0].u32DepthInSamples, 400u) << c.name;
      EXPECT_EQ(fish.target[0].u8Size, 2) << c.name;
      EXPECT_EQ(fish.target[1].u32DepthInSamples, 900u) << c.name;
      U_PING_vReturnDescriptor(m->pReturnDescriptor);
      H_MEMORY_vDumpMail(m);
    } else {
      EXPECT_EQ(m, nullptr) << c.name;
      if (m != nullptr) H_MEMORY_vDumpMail(m);
    }
    EXPECT_EQ(FreeDescriptors(), before) << c.name << ": every descriptor is back";
  }
  // Pings as class-0x18 messages from the server.
  struct MESSAGE_CASE {
    const char* name;
    NETWORK_CLIENT_STATE state;
    U32 from;
    U8 beam;
    OUTCOME outcome;
  } messages[] = {
      {"connected", NETWORK_CLIENT_STATE_CONNECTED, SERVER, 1, PROCESSED},
      {"first message connects", NETWORK_CLIENT_STATE_REGISTER, SERVER, 1, PROCESSED},
      {"beam 7", NETWORK_CLIENT_STATE_CONNECTED, SERVER, 7, DROPPED},
      {"not taken from the network", NETWORK_CLIENT_STATE_DISCONNECTED, SERVER, 1, DROPPED},
  };
  for (const MESSAGE_CASE& c : messages) {
    SetUp();
    Served(0, c.state);
    Drain(M_PROCESS);
    const U32 before = FreeDescriptors();
    PING_DESCRIPTOR d;
    memset(&d, 0, sizeof d);
    d.Beam = c.beam;
    // The body is encoded with exactly three samples into a buffer of the fixed size plus three.
    // The encoder must fill it completely.
    d.u32NumberOfSamples = 3;
    d.pu8RawSonarData = raw;
    U8 wire[SONAR_PING_BODY_FIXED_BYTES + 3];
    ASSERT_EQ(S_SHARE_u32EncodePingBody(&d, wire, sizeof wire), sizeof wire);
    void* decoded = nullptr;
    S32 room = (S32)sizeof wire, count = 0;
    // Decoded through DT_PING_DESCRIPTOR the way the message layer decodes a received body. The
    // decoded object becomes the message's structured body.
    ASSERT_GT(DT_PING_DESCRIPTOR.pfDeserialize(&decoded, wire, &room, &count, &DT_PING_DESCRIPTOR), 0);
    GMSG_INFO info = From(c.from, decoded);
    T_N_PING_bHandleDataRecieve(M_PING, &info, nullptr, nullptr);
    DT_PING_DESCRIPTOR.pfDeallocate(decoded, TRUE, &DT_PING_DESCRIPTOR);
    auto* m = (PING_MESSAGE*)L_MBOX_Receive(M_PROCESS);
    if (c.outcome == PROCESSED) {
      ASSERT_NE(m, nullptr) << c.name;
      EXPECT_EQ(memcmp(m->pReturnDescriptor->pu8RawSonarData, raw, 3), 0) << c.name;
      EXPECT_NE(m->pReturnDescriptor->pu8RawSonarData, raw) << c.name << ": copied into the pool's own buffer";
      // A source still registering becomes connected on its first ping message, as in the "first
      // message connects" case.
      EXPECT_EQ(U_PING_eGetNetworkClientState(0), NETWORK_CLIENT_STATE_CONNECTED) << c.name;
      U_PING_vReturnDescriptor(m->pReturnDescriptor);
      H_MEMORY_vDumpMail(m);
    } else {
      EXPECT_EQ(m, nullptr) << c.name;
    }
    EXPECT_EQ(FreeDescriptors(), before) << c.name;
  }
  // A source still registering takes the server's transducer and no ping.
  SetUp();
  // A stream arriving for a source that is still registering is not processed. It clears YST1 from
  // 15 to 0, and M_PROCESS stays empty.
  Served(0, NETWORK_CLIENT_STATE_REGISTER);
  H_DATABASE_bUpdateValueU32(FCID("YST1"), 15, P_NORMAL);
  U8* body = (U8*)H_MEMORY_pvMalloc(300);
  memset(body, 0, 300);
  T_NET_PING_RECEIVE_vHandleStream(body, 276, "239.0.7.9");
  EXPECT_EQ(Key(FCID("YST1")), 0u) << "no service discovery here: no transducer known";
  EXPECT_EQ(L_MBOX_Receive(M_PROCESS), nullptr);
}

}  // namespace
