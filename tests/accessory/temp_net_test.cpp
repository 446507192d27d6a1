// Network temperatures over the message layer on loopback: the unit
// (127.0.80.1) runs the message-layer tasks and the temperature task, whose
// mail the test hands to it; the test plays a client unit (127.0.80.2) that
// asks for this unit's readings and a server unit (127.0.80.3) whose
// readings feed the network temperatures, with raw sockets. Notices to the
// service-discovery client are read from its mailbox.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "source/accessory/accessory_install.h"
#include "source/accessory/t_temp.h"
#include "source/accessory/t_temp_net.h"
#include "source/base/cmd_id.h"
#include "source/common/net_types.h"
#include "source/common/u_srvmonitor.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/startup/t_alarm.h"
#include "source/ui/ui_install.h"
#include "tests/support/db_test_env.h"
#include "tests/support/free_blocks.h"
#include "tests/support/wait_for.h"
#include "tests/ui/menu_test_env.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
const bool s_bAddress = (setenv("TESSIX_UNIT_ADDRESS", "127.0.80.1", 1), true);
const bool s_bInstalled = (CORE_vInstall(), GRAPHICS_vInstall(), UI_vInstall(), ACCESSORY_vInstall(), true);

const U32 UNIT = GSOCKET_u32Address(127, 0, 80, 1);
const U32 CLIENT = GSOCKET_u32Address(127, 0, 80, 2);
const U32 SERVER = GSOCKET_u32Address(127, 0, 80, 3);
constexpr U16 PORT = TEMP_SERVICE_PORT;
constexpr MBOX ALARM_STANDIN = M_NMEA;
constexpr U32 WATER_32768 = 32768;  // 24.95 C
constexpr U32 WATER_28672 = 28672;  // table index 448

void Drain(MBOX m) {
  while (void* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
}

// The temperature task's mail as it stands, handled in order.
void Serve() {
  while (void* p = L_MBOX_Receive(M_WTEMP)) T_TEMP_vHandleMessage(p);
}
// Serves the task's mail until the condition holds (generous limit).
template <typename F>
bool ServeUntil(F done) {
  return WaitFor([&] {
    Serve();
    return done();
  });
}

// The notices to the service-discovery client: "+service" for a connect,
// "-source/reason" for a lost server.
std::vector<std::string> SlpNotices() {
  std::vector<std::string> out;
  while (void* p = L_MBOX_Receive(M_SLPCLIENT)) {
    const auto* g = (const GENERIC_MESSAGE*)p;
    if (g->Cmd == CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE) {
      const auto* m = (const NETWORK_SERVER_CONNECT_MESSAGE*)p;
      EXPECT_EQ(m->sServerAddress.uAddr.Socket.u32Address, SERVER);
      out.push_back("+" + std::to_string(m->eService));
    } else if (g->Cmd == CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE) {
      const auto* m = (const NETWORK_SERVER_CONNECTION_LOST_MESSAGE*)p;
      out.push_back("-" + std::to_string(m->u32SourceEnum) + "/" + std::to_string(m->eConnectionLostReason));
    }
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

void Register(BOOLEAN bRegister, U32 userData, U32 ip = SERVER) {
  auto* m = (NETWORK_REGISTER_4DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(NETWORK_REGISTER_4DATA_MESSAGE));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
  m->bRegister = bRegister;
  m->ip = ip;
  m->port = PORT;
  m->userData = userData;
  ASSERT_EQ(L_MBOX_Send(M_WTEMP, m, 3, 0), lsSUCCESS);
}

void Adc(const char (&key)[5], U32 raw) {
  H_DATABASE_bUpdateEverythingU32(FCID(key), raw, P_NORMAL, D_UNKNOWN, nullptr, 2);
}

// A connection from `from` to the unit's temperature port.
bool Connect(GSOCKET* s, U32 from) {
  if (!GSOCKET_bCreate(s, UNIT, PORT, FALSE, 0, TRUE)) return false;
  s->Address = GSOCKET_ADDRESS{UNIT, PORT, 0, 0};
  return GSOCKET_bConnect(s, from) ? true : false;
}

void Send(GSOCKET* s, U32 from, U32 id, const G_DATA_TYPE* type, const void* body) {
  GMSG_ADDRESS src, dst;
  GMSG_vMakeSocketAddress(&src, from, PORT);
  GMSG_vMakeSocketAddress(&dst, UNIT, PORT);
  GMSG_INFO info;
  ASSERT_TRUE(GMSG_bCompose(&info, &src, &dst, id, type, body, GMSG_NO_TOKEN, 0, 0, FALSE, 0));
  ASSERT_TRUE(GMSG_bSendSocket(&info, s, FALSE));
  GMSG_bFree(&info);
}

// The next message on s: its id and body words; false when none came in 5 s.
bool Receive(GSOCKET* s, U32* id, std::vector<U32>* words) {
  if (GSOCKET_nWait(s->nSocket, FALSE, 5000) <= 0) return false;
  GMSG_INFO info;
  if (!GMSG_bReceiveSocket(s, &info)) return false;
  *id = info.Header.u32MsgId;
  words->clear();
  for (U32 i = 0; i + 4 <= info.Header.u32MsgSize; i += 4) {
    U32 w;
    memcpy(&w, info.pRawMsg + i, 4);
    words->push_back(w);
  }
  GMSG_bFree(&info);
  return true;
}

// The next message on either connection to the server: the unit sends
// over whichever it holds for the server's address.
bool ReceiveEither(GSOCKET* a, GSOCKET* b, U32* id, std::vector<U32>* words) {
  for (int i = 0; i < 50; ++i) {
    for (GSOCKET* s : {a, b}) {
      if (GSOCKET_nWait(s->nSocket, FALSE, 50) > 0) return Receive(s, id, words);
    }
  }
  return false;
}
bool QuietBoth(GSOCKET* a, GSOCKET* b) {
  return GSOCKET_nWait(a->nSocket, FALSE, 300) == 0 && GSOCKET_nWait(b->nSocket, FALSE, 300) == 0;
}

U32 Bits(F32 f) {
  U32 w;
  memcpy(&w, &f, 4);
  return w;
}

class TempNetwork : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_vInit();
    // The menu task's start empties the database once more: before the
    // message task writes its mailbox key there.
    menutest::StartMenuTask();
    ASSERT_EQ(L_TASK_Start(TASK_GMSGTASK), lsSUCCESS);
    ASSERT_EQ(L_TASK_Start(TASK_GMSGSOCKETTASK), lsSUCCESS);
    (void)U_MENU_bRegisterTab(g_MENU_txtSetupTab, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    (void)U_MENU_bRegisterTab(g_MENU_txtAlarmsTab, ALARM_TAB_PRIORITY, nullptr, M_BASIC);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), ALARM_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("SUTE"), U_CELSIUS, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("SMAC"), 0x123456, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("SFEF"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("ITMC"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    Adc("AD02", WATER_32768);
    Adc("AD00", 0xFFFF);
    T_TEMP_vStart();
    Serve();
  }
  void SetUp() override {
    Serve();
    Drain(M_SLPCLIENT);
    Drain(ALARM_STANDIN);
  }
};

// A client asks for the water sensor of this unit under two user values
// and for the auxiliary one under a third: each water reading reaches it
// once per water registration, with the user value it gave, never with the
// auxiliary one; after its unregistration of one, only the other comes.
TEST_F(TempNetwork, AClientReceivesTheSensorsItAskedFor) {
  GSOCKET c;
  ASSERT_TRUE(WaitFor([&] {
    if (Connect(&c, CLIENT)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return false;
  }));
  for (U32 user : {0x00u, 0x41u, 0x80u}) {
    const tempRequestDataType r{1, user};
    Send(&c, CLIENT, GMSG_ID_TEMP_REQUEST_DATA, &DT_TEMP_REQUEST_DATA, &r);
  }
  ASSERT_TRUE(ServeUntil([] { return T_TEMP_u32NetworkDestinationCount() == 3; }));
  Adc("AD02", WATER_28672);
  Serve();
  const F32 t = T_TEMP_fRawToCelsius(WATER_28672);
  std::vector<U32> seen;
  for (int n = 0; n < 2; ++n) {
    U32 id = 0;
    std::vector<U32> w;
    ASSERT_TRUE(Receive(&c, &id, &w)) << n;
    EXPECT_EQ(id, GMSG_ID_TEMP_RECEIVE_DATA);
    ASSERT_EQ(w.size(), 3u) << "version, user value, temperature";
    EXPECT_EQ(w[2], Bits(t));
    seen.push_back(w[1]);
  }
  EXPECT_EQ(seen, (std::vector<U32>{0x00, 0x80}));

  const tempRequestDataType off{1u << 8, 0x00};  // a register flag's low byte 0 unregisters
  Send(&c, CLIENT, GMSG_ID_TEMP_REQUEST_DATA, &DT_TEMP_REQUEST_DATA, &off);
  ASSERT_TRUE(ServeUntil([] { return T_TEMP_u32NetworkDestinationCount() == 2; }));
  Adc("AD02", WATER_32768);
  Serve();
  U32 id = 0;
  std::vector<U32> w;
  ASSERT_TRUE(Receive(&c, &id, &w));
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[1], 0x80u);
  EXPECT_EQ(w[2], Bits(T_TEMP_fRawToCelsius(WATER_32768)));
  EXPECT_EQ(GSOCKET_nWait(c.nSocket, FALSE, 300), 0) << "one message per water registration";
  GSOCKET_bClose(&c);
  ASSERT_TRUE(ServeUntil([] { return T_TEMP_u32NetworkDestinationCount() == 0; }));
}

// Every message the task reads off the network gives its mail back: a few
// hundred requests later the memory service has as many free blocks as
// before them (each kept mail would take one for good).
TEST_F(TempNetwork, HandledRequestsGiveTheirMailBack) {
  GSOCKET c;
  ASSERT_TRUE(WaitFor([&] {
    if (Connect(&c, CLIENT)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return false;
  }));
  Serve();
  const int before = memtest::FreeBlocks();
  constexpr int ROUNDS = 100;
  const tempRequestDataType on{1, 0x00}, off{1u << 8, 0x00}, last{1, 0x41};
  for (int n = 0; n < ROUNDS; ++n) {
    Send(&c, CLIENT, GMSG_ID_TEMP_REQUEST_DATA, &DT_TEMP_REQUEST_DATA, &on);
    Send(&c, CLIENT, GMSG_ID_TEMP_REQUEST_DATA, &DT_TEMP_REQUEST_DATA, &off);
  }
  Send(&c, CLIENT, GMSG_ID_TEMP_REQUEST_DATA, &DT_TEMP_REQUEST_DATA, &on);
  Send(&c, CLIENT, GMSG_ID_TEMP_REQUEST_DATA, &DT_TEMP_REQUEST_DATA, &last);
  ASSERT_TRUE(ServeUntil([] { return T_TEMP_u32NetworkDestinationCount() == 2; }));
  GSOCKET_bClose(&c);
  ASSERT_TRUE(ServeUntil([] { return T_TEMP_u32NetworkDestinationCount() == 0; }));
  Drain(M_SLPCLIENT);
  // The message-layer tasks may hold a block or two of their own meanwhile.
  EXPECT_GT(memtest::FreeBlocks(), before - ROUNDS / 4) << 2 * ROUNDS + 2 << " requests handled";
}

// A disconnection removes at most four entries of its address; the one
// left fails every send, and the twelfth failure in a row drops it.
TEST_F(TempNetwork, ADisconnectionRemovesFourAndTheTwelfthFailedSendDropsTheRest) {
  GSOCKET c;
  ASSERT_TRUE(WaitFor([&] {
    if (Connect(&c, CLIENT)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return false;
  }));
  for (U32 user : {0x00u, 0x40u, 0x80u, 0xC0u, 0x100u}) {
    const tempRequestDataType r{1, user};
    Send(&c, CLIENT, GMSG_ID_TEMP_REQUEST_DATA, &DT_TEMP_REQUEST_DATA, &r);
  }
  ASSERT_TRUE(ServeUntil([] { return T_TEMP_u32NetworkDestinationCount() == 5; }));
  GSOCKET_bClose(&c);
  ASSERT_TRUE(ServeUntil([] { return T_TEMP_u32NetworkDestinationCount() == 1; }));
  // Nobody listens at the client's address any more: each water reading
  // is one failed send.
  for (int n = 1; n <= 11; ++n) {
    Adc("AD02", n % 2 != 0 ? WATER_28672 : WATER_32768);
    Serve();
    ASSERT_EQ(T_TEMP_u32NetworkDestinationCount(), 1u) << "failure " << n;
  }
  Adc("AD02", WATER_28672);
  Serve();
  EXPECT_EQ(T_TEMP_u32NetworkDestinationCount(), 0u) << "the twelfth failure drops the client";
}

// Registrations from the service-discovery client, then the readings of
// the server: the slot of the server index shows them; a value that is not
// a number and a server index beyond the fourth change nothing; silence
// ends in a time-out notice and an unregistration sends the server its
// request with flag 0.
TEST_F(TempNetwork, AServerFeedsItsSlot) {
  GSOCKET listen, accepted;
  ASSERT_TRUE(GSOCKET_bCreate(&listen, SERVER, PORT, TRUE, 4, FALSE));
  Register(TRUE, 0x40);  // server index 1, its water sensor
  Register(TRUE, 0x100);  // index 4: no such server
  Serve();
  EXPECT_EQ(SlpNotices(), (std::vector<std::string>{"+6"}));
  EXPECT_TRUE(T_TEMP_bUsingNetworkServer(1));
  ASSERT_GT(GSOCKET_nWait(listen.nSocket, FALSE, 5000), 0);
  ASSERT_TRUE(GSOCKET_bAccept(&listen, &accepted, FALSE));
  U32 id = 0;
  std::vector<U32> w;
  ASSERT_TRUE(Receive(&accepted, &id, &w));
  EXPECT_EQ(id, GMSG_ID_TEMP_REQUEST_DATA);
  EXPECT_EQ(w, (std::vector<U32>{1, 1, 0x40}));
  EXPECT_EQ(GSOCKET_nWait(accepted.nSocket, FALSE, 300), 0) << "nothing for index 4";

  GSOCKET s;
  ASSERT_TRUE(Connect(&s, SERVER));
  struct CASE {
    U32 user;
    F32 celsius;
    F32 shown;  // ITMS afterwards
  } cases[] = {
      {0x40, 21.5f, 21.5f},
      {0x40, NAN, 21.5f},
      {0x40, INFINITY, 21.5f},
      {0x140, 30.0f, 21.5f},   // index 5
      {0x40, 85.0f, 21.5f},    // out of range
      {0x41, 19.25f, 19.25f},  // the server's auxiliary sensor, same slot
  };
  for (const CASE& k : cases) {
    const tempNetworkDataType d{k.user, k.celsius};
    Send(&s, SERVER, GMSG_ID_TEMP_RECEIVE_DATA, &DT_TEMP_NETWORK_DATA, &d);
    // A good reading after each case marks the case as handled.
    const tempNetworkDataType mark{0xC0, 10.0f + (F32)(&k - cases)};
    Send(&s, SERVER, GMSG_ID_TEMP_RECEIVE_DATA, &DT_TEMP_NETWORK_DATA, &mark);
    ASSERT_TRUE(ServeUntil([&] {
      F32 v = 0;
      return H_DATABASE_bFetchFloat(FCID("IRTS"), &v) && v == 10.0f + (F32)(&k - cases);
    })) << k.user;
    F32 v = -1000.0f;
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("ITMS"), &v));
    EXPECT_EQ(v, k.shown) << k.user << " " << k.celsius;
  }
  EXPECT_EQ(T_TEMP_fSlotTemperature(SENSOR_TEMP2), 19.25f);

  // Unregistered: the server is told with flag 0; a second unregistration
  // sends nothing.
  Register(FALSE, 0x40);
  Serve();
  EXPECT_FALSE(T_TEMP_bUsingNetworkServer(1));
  ASSERT_TRUE(ReceiveEither(&accepted, &s, &id, &w));
  EXPECT_EQ(w, (std::vector<U32>{1, 0, 0x40}));
  Register(FALSE, 0x40);
  Serve();
  EXPECT_TRUE(QuietBoth(&accepted, &s));
  // Registered again, then silent: the monitor's time-out.
  Register(TRUE, 0x40);
  Serve();
  EXPECT_EQ(SlpNotices(), (std::vector<std::string>{"+6"}));
  ASSERT_TRUE(ReceiveEither(&accepted, &s, &id, &w));
  EXPECT_EQ(w, (std::vector<U32>{1, 1, 0x40}));
  auto* t = (MSG_SERVER_MONITOR_TIMEOUT*)H_MEMORY_pvMalloc(sizeof(MSG_SERVER_MONITOR_TIMEOUT));
  memset(t, 0, sizeof *t);
  t->Header.Cmd = CMD_ID_SERVER_MONITOR_TIMEOUT;
  GMSG_vMakeSocketAddress(&t->ServerAddress, SERVER, PORT);
  ASSERT_EQ(L_MBOX_Send(M_WTEMP, t, 3, 0), lsSUCCESS);
  Serve();
  EXPECT_FALSE(T_TEMP_bUsingNetworkServer(1));
  EXPECT_EQ(SlpNotices(), (std::vector<std::string>{"-16/3"}));
  GSOCKET_bClose(&s);
  GSOCKET_bClose(&accepted);
  GSOCKET_bClose(&listen);
}

// "SNT1" naming this unit itself: network temperature 1 shows this unit's
// own water sensor with the water offset, fed by each local reading, and
// nothing goes to the network for it. Cleared to -1 the slot keeps its
// local source; naming another unit ends the local feed.
TEST_F(TempNetwork, AChoiceNamingThisUnitFeedsTheSlotWithoutTraffic) {
  GSOCKET listen;
  ASSERT_TRUE(GSOCKET_bCreate(&listen, SERVER, PORT, TRUE, 4, FALSE));
  H_DATABASE_bUpdateEverythingFloat(FCID("SCAT"), 1.5f, P_NORMAL, D_TEMPERATURE, nullptr, DB_NO_TIMEOUT);
  Serve();
  const struct {
    U32 snt1;  // the choice, then a water reading
    U32 raw;
    bool fed;  // the reading reaches network temperature 1
  } steps[] = {
      {0x123456, WATER_28672, true},   // this unit's water sensor
      {0x123456, WATER_32768, true},
      {0xFFFFFFFFu, WATER_28672, true},  // no source: the local one stays
      {0x654321, WATER_32768, false},  // another unit's
      {0x123456, WATER_32768, true},
  };
  F32 shown = -1000.0f;
  for (const auto& k : steps) {
    H_DATABASE_bUpdateEverythingU32(FCID("SNT1"), k.snt1, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    Serve();
    Adc("AD02", k.raw);
    Serve();
    if (k.fed) shown = T_TEMP_fRawToCelsius(k.raw) + 1.5f;
    EXPECT_EQ(T_TEMP_fSlotTemperature(SENSOR_TEMP1), shown) << std::hex << k.snt1 << " " << std::dec << k.raw;
    F32 v = -1000.0f;
    EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID("ITMT"), &v));
    EXPECT_EQ(v, shown) << std::hex << k.snt1;
  }
  EXPECT_TRUE(SlpNotices().empty());
  for (U32 i = 0; i < 4; ++i) EXPECT_FALSE(T_TEMP_bUsingNetworkServer(i)) << i;
  EXPECT_EQ(GSOCKET_nWait(listen.nSocket, FALSE, 300), 0) << "no unit was asked";
  H_DATABASE_bUpdateEverythingU32(FCID("SNT1"), 0xFFFFFFFFu, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  H_DATABASE_bUpdateEverythingFloat(FCID("SCAT"), 0.0f, P_NORMAL, D_TEMPERATURE, nullptr, DB_NO_TIMEOUT);
  Serve();
  GSOCKET_bClose(&listen);
}

}  // namespace
