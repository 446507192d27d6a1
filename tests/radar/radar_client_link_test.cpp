// Threading test
// The radar client task's link to the master, with the message layer on its
// own threads. This process is a unit without an antenna (127.0.118.21);
// the service directory lists the radar master at 127.0.118.22, which the
// test plays with a plain socket on TCP 50112; the task's network ticks are
// driven by the test. What the task asks of the stream receiver (join and
// leave the radar group) is read from that receiver's mailbox.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/db_test_env.h"
#include "../support/radar_sweep.h"
#include "../support/wait_for.h"
#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/net_types.h"
#include "source/common/u_service_dir.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/lsvc/l_tables.h"
#include "source/platform/platform.h"
#include "source/radar/radar_install.h"
#include "source/radar/radar_types.h"
#include "source/radar/t_radar_client.h"
#include "source/radar/u_radar.h"
#include "source/unitnet/unitnet_install.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
const bool s_bInstalled = (setenv("TESSIX_UNIT_ADDRESS", "127.0.118.21", 1), unsetenv("TESSIX_RADAR_MASTER_ADDRESS"),
                           CORE_vInstall(), UNITNET_vInstall(), RADAR_vInstall(), true);

const U32 MASTER = GSOCKET_u32Address(127, 0, 118, 22);
const char* const MASTER_ENTRY =
    "(service=radarMaster),(instance=base),(address=127.0.118.22),(port=50112),(unitname=A),(unitmodel=23),"
    "(macaddress=00:00:00:76:00:16),(multicastaddress=239.1.118.22),(unitState=Normal)";

void SetDirectory(bool withMaster) {
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  if (withMaster) U_SERVICE_DIRECTORY_bAddElement(d, U_UTILS_strdup(MASTER_ENTRY));
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
}

// The master's sharing port: the register requests that reach it.
class Master {
 public:
  Master() {
    EXPECT_TRUE(GSOCKET_bCreate(&m_listen, MASTER, RADAR_SERVER_TCP_PORT, TRUE, 4, FALSE));
    m_thread = std::thread([this] { Serve(); });
  }
  ~Master() {
    m_stop = true;
    m_thread.join();
    for (std::thread& t : m_readers) t.join();
    GSOCKET_bClose(&m_listen);
  }
  // The next request's flag (1 register, 0 unregister) and MAC; {2, 0}
  // when none comes.
  std::pair<U32, U32> Next() {
    std::pair<U32, U32> got{2, 0};
    (void)WaitFor([&] {
      std::lock_guard<std::mutex> g(m_lock);
      if (m_requests.empty()) return false;
      got = m_requests.front();
      m_requests.erase(m_requests.begin());
      return true;
    });
    return got;
  }

 private:
  void Serve() {
    while (!m_stop) {
      if (GSOCKET_nWait(m_listen.nSocket, FALSE, 50) <= 0) continue;
      GSOCKET c;
      if (!GSOCKET_bAccept(&m_listen, &c, FALSE)) continue;
      m_readers.emplace_back([this, c]() mutable {
        while (!m_stop) {
          if (GSOCKET_nWait(c.nSocket, FALSE, 50) <= 0) continue;
          GMSG_INFO info;
          if (!GMSG_bReceiveSocket(&c, &info)) break;
          if (info.Header.u32MsgId == GMSG_ID_RADAR_REQUEST_DATA && GMSG_bParse(&info, &DT_RADAR_REQUEST_DATA) &&
              info.pStructMsg != nullptr) {
            const auto* b = static_cast<const radarRequestDataType*>(info.pStructMsg);
            std::lock_guard<std::mutex> g(m_lock);
            m_requests.emplace_back(b->registerFlag, b->u32MacAddress);
          }
          GMSG_bFree(&info);
        }
        GSOCKET_bClose(&c);
      });
    }
  }
  GSOCKET m_listen{};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::vector<std::thread> m_readers;
  std::mutex m_lock;
  std::vector<std::pair<U32, U32>> m_requests;
};

// Joins (+) and leaves (-) of radar groups asked of the stream receiver.
std::string GroupRequests() {
  std::string out;
  while (void* p = L_MBOX_Receive(M_SUDPIN)) {
    const auto* m = static_cast<const MSG_SUDP_IN_REGISTER*>(p);
    if (m->Header.Cmd == CMD_ID_SUDP_IN_REGISTER) {
      out += (m->doRegister ? "+" : "-") + std::string(m->mcastAddress) + ":" + std::to_string(m->port) + " ";
    }
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

void Post(CMD_ID cmd) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  m->Cmd = cmd;
  ASSERT_EQ(L_MBOX_Send(M_RADAR_CLIENT, m, 3, 0), lsSUCCESS);
}

void Pump() { T_RADAR_CLIENT_vHandleSema(SEMA_MBOX_RADAR_CLIENT); }
void Tick() { T_RADAR_CLIENT_vHandleSema(SEMA_TIMER_RADAR_CLIENT_HB); }

void FromMaster(const char (&key)[5], U32 value) {
  RADAR_SETTING_CHANGE body{CMD_ID_RADAR_SETTING_CHANGE, FCID(key), value, TRUE};
  GMSG_INFO info;
  memset(&info, 0, sizeof info);
  info.pStructMsg = &body;
  EXPECT_TRUE(T_RADAR_CLIENT_bHandleSettingChange(M_RADAR_CLIENT, &info, nullptr, nullptr));
}

bool RestartMessageSignalled() { return L_SEMA_WaitTicks(SEMA_RADAR_RESTART_TRANSMIT, 1) == lsSUCCESS; }

class RadarClientLink : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("SMAC"), 0x761500, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    for (MBOX m : {M_RADAR_CLIENT, M_RADAR_DATA}) {
      ASSERT_EQ(L_MBOX_DefineSema(m, s_mailboxStartSema[m]), lsSUCCESS);
    }
    L_TASK_Start(TASK_GMSGTASK);
    L_TASK_Start(TASK_GMSGSOCKETTASK);
  }
  void SetUp() override {
    SetDirectory(true);
    T_RADAR_CLIENT_vInit();
    Pump();
    (void)GroupRequests();
    while (RestartMessageSignalled()) {
    }
  }
  // Registered with the master, told by it that the antenna transmits, a
  // radar view shown and one sweep taken from the group: the stream's last
  // packet came now.
  void Streaming() {
    Post(CMD_ID_RUN_SYSTEM);
    Pump();
    Tick();
    ASSERT_EQ(T_RADAR_CLIENT_u32Link(), RADAR_CLIENT_REGISTERED);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), RADAR_VIEW, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    Pump();
    FromMaster("CRXM", 1);
    const std::vector<U8> sweep = TEST_RadarSweep(4, 512, 1024, 8, 1068);
    auto* body = static_cast<U8*>(H_MEMORY_pvMalloc(sweep.size()));
    memcpy(body, sweep.data(), sweep.size());
    T_RADAR_CLIENT_vHandleReceiveSUDP(body, (U32)sweep.size());
    (void)GroupRequests();
  }
  void TearDown() override {
    Post(CMD_ID_SHUTDOWN);
    Pump();
    (void)GroupRequests();
    while (void* p = L_MBOX_Receive(M_RADAR_DATA)) H_MEMORY_vDumpMail(p);
  }
};

// The register request goes to a master whose port is not open yet: the
// client stays joined but unregistered and asks again at each tick, until
// the request goes out.
TEST_F(RadarClientLink, RegisteredOnlyOnceTheRequestWentOut) {
  Post(CMD_ID_RUN_SYSTEM);
  Pump();
  EXPECT_EQ(GroupRequests(), "+239.1.118.22:50881 ");
  EXPECT_EQ(T_RADAR_CLIENT_u32MasterIp(), MASTER);
  ASSERT_EQ(T_RADAR_CLIENT_u32Link(), RADAR_CLIENT_JOINED);
  for (int i = 0; i < 2; ++i) {
    Tick();
    EXPECT_EQ(T_RADAR_CLIENT_u32Link(), RADAR_CLIENT_JOINED) << "tick " << i;
  }
  Master master;
  Tick();
  EXPECT_EQ(T_RADAR_CLIENT_u32Link(), RADAR_CLIENT_REGISTERED);
  EXPECT_EQ(master.Next(), std::make_pair(1u, 0x761500u));
  EXPECT_EQ(GroupRequests(), "");
}

// The master gone from the directory: the client unregisters, leaves the
// group and, once a master is listed again, joins it and signals the
// message that asks the user to restart transmission, once.
TEST_F(RadarClientLink, MasterGoneAndBack) {
  Master master;
  Post(CMD_ID_RUN_SYSTEM);
  Pump();
  Tick();
  ASSERT_EQ(T_RADAR_CLIENT_u32Link(), RADAR_CLIENT_REGISTERED);
  EXPECT_EQ(master.Next(), std::make_pair(1u, 0x761500u));
  (void)GroupRequests();

  SetDirectory(false);
  Tick();
  EXPECT_EQ(T_RADAR_CLIENT_u32Link(), RADAR_CLIENT_NOT_JOINED);
  EXPECT_EQ(T_RADAR_CLIENT_u32MasterIp(), 0u);
  EXPECT_EQ(master.Next(), std::make_pair(0u, 0x761500u));
  EXPECT_EQ(GroupRequests(), "-239.1.118.22:50881 ");
  Tick();
  EXPECT_FALSE(RestartMessageSignalled()) << "no master yet";

  SetDirectory(true);
  Tick();
  EXPECT_TRUE(RestartMessageSignalled());
  EXPECT_EQ(GroupRequests(), "+239.1.118.22:50881 ");
  Tick();
  EXPECT_EQ(T_RADAR_CLIENT_u32Link(), RADAR_CLIENT_REGISTERED);
  EXPECT_EQ(master.Next(), std::make_pair(1u, 0x761500u));
  EXPECT_FALSE(RestartMessageSignalled()) << "signalled once";
}

// Transmission on and a radar view shown: a stream silent for more than
// 30 s is left and joined again at the next tick, not before.
TEST_F(RadarClientLink, SilentStreamIsJoinedAgainAfterThirtySeconds) {
  Master master;
  ASSERT_NO_FATAL_FAILURE(Streaming());
  const auto last = std::chrono::steady_clock::now();

  // Ticks on the clock until the group is joined again.
  std::string requests;
  while (requests.empty() && std::chrono::steady_clock::now() - last < std::chrono::seconds(50)) {
    Tick();
    requests = GroupRequests();
    if (requests.empty()) usleep(250000);
  }
  EXPECT_EQ(requests, "-239.1.118.22:50881 +239.1.118.22:50881 ");
  EXPECT_GE(std::chrono::steady_clock::now() - last, std::chrono::seconds(30));
  EXPECT_EQ(T_RADAR_CLIENT_u32Link(), RADAR_CLIENT_REGISTERED);
  // The time of the re-join counts as the last packet's: the next tick
  // leaves the group alone.
  Tick();
  EXPECT_EQ(GroupRequests(), "");
}

// A master that went away for longer than the silence and came back: the
// time of the old master's last sweep is not carried over, so registering
// again leaves the new group alone until its own stream falls silent.
TEST_F(RadarClientLink, RegisteringAgainAfterALongAbsenceKeepsTheGroup) {
  PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
  {
    Master master;
    ASSERT_NO_FATAL_FAILURE(Streaming());

    SetDirectory(false);
    Tick();
    EXPECT_EQ(T_RADAR_CLIENT_u32Link(), RADAR_CLIENT_NOT_JOINED);
    PLATFORM_vTestClockAdvanceMs(31000);
    SetDirectory(true);
    Tick();
    EXPECT_EQ(GroupRequests(), "-239.1.118.22:50881 +239.1.118.22:50881 ");
    // Registered again; the master's settings (and its transmission state)
    // are still to come.
    Tick();
    EXPECT_EQ(T_RADAR_CLIENT_u32Link(), RADAR_CLIENT_REGISTERED);
    EXPECT_EQ(GroupRequests(), "") << "the group left and joined again right after registering";
    PLATFORM_vTestClockAdvanceMs(1000);
    Tick();
    EXPECT_EQ(GroupRequests(), "");
  }
  PLATFORM_vTestClockDisable();
}

}  // namespace
