// Threading test
// The radar master's side of sharing, end to end on loopback. This process
// is the master unit (127.0.118.1) with its message layer, segmented UDP
// sender and radar server task on their own threads; the test plays the
// antenna (127.0.118.3, UDP 10001) and client units with plain sockets: a
// client registers on TCP 50112 and takes the 54 synchronising settings in
// order (on the connection it opened, or on its own TCP 50113), receives the antenna's sweeps and sector
// reports on the radar group 239.1.118.1:50881 (none before it registered),
// changes settings that come back to it, has foreign keys refused, and a
// client that never answers is dropped from the registry.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/db_test_env.h"
#include "../support/lo_capture.h"
#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/radar/radar_install.h"
#include "source/radar/t_radar_server.h"
#include "source/radar/u_radar.h"
#include "source/unitnet/unitnet_install.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
const bool s_bInstalled = (setenv("TESSIX_UNIT_ADDRESS", "127.0.118.1", 1),
                           setenv("TESSIX_RADAR_MASTER_ADDRESS", "127.0.118.1", 1),
                           setenv("TESSIX_RADAR_ANTENNA", "127.0.118.3", 1), CORE_vInstall(), UNITNET_vInstall(),
                           RADAR_vInstall(), true);

const U32 UNIT = GSOCKET_u32Address(127, 0, 118, 1);
const char* const GROUP = "239.1.118.1";

using Bytes = std::vector<U8>;
struct SETTING {
  std::string key;
  U32 value;
  U32 cmd;
  U8 valid;
};

std::string KeyText(U32 k) {
  return std::string{(char)k, (char)(k >> 8), (char)(k >> 16), (char)(k >> 24)};
}
U32 KeyOf(const std::string& k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }
U32 FloatBits(F32 f) {
  U32 b;
  memcpy(&b, &f, 4);
  return b;
}

int UdpSocket(const char* address, U16 port) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  const int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = inet_addr(address);
  EXPECT_EQ(bind(s, (const sockaddr*)&a, sizeof a), 0) << address << ":" << port;
  return s;
}

// One datagram within the limit; empty when none came.
Bytes Receive(int s, int ms = 60000) {
  pollfd p{s, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return {};
  Bytes b(2048);
  const ssize_t n = recv(s, b.data(), b.size(), 0);
  b.resize(n > 0 ? (size_t)n : 0);
  return b;
}

bool Wait(const std::function<bool()>& done) {
  for (int i = 0; i < 60000; ++i) {
    if (done()) return true;
    usleep(1000);
  }
  return false;
}

// A client unit: settings from the master arrive on its TCP 50113 (one
// thread per connection the master opens), its requests leave from its
// own address.
class Client {
 public:
  explicit Client(const char* address) : m_address(address), m_ip(inet_addr(address)) {
    EXPECT_TRUE(GSOCKET_bCreate(&m_listen, m_ip, RADAR_CLIENT_TCP_PORT, TRUE, 4, FALSE));
    m_thread = std::thread([this] { Serve(); });
  }
  ~Client() {
    m_stop = true;
    m_thread.join();
    for (std::thread& t : m_readers) t.join();
    if (m_listen.nSocket > 0) GSOCKET_bClose(&m_listen);
    if (m_out.nSocket > 0) GSOCKET_bClose(&m_out);
  }
  // The unit goes deaf (its connections and its port closed, as when it
  // hangs or loses its cable) and hears again.
  void Deaf() {
    m_deaf = true;
    ASSERT_TRUE(Wait([this] { return !m_listening; }));
    std::lock_guard<std::mutex> g(m_readersLock);
    for (std::thread& t : m_readers) t.join();
    m_readers.clear();
    if (m_out.nSocket > 0) GSOCKET_bClose(&m_out);
    m_out.nSocket = 0;
  }
  void Hear() {
    ASSERT_TRUE(GSOCKET_bCreate(&m_listen, m_ip, RADAR_CLIENT_TCP_PORT, TRUE, 4, FALSE));
    m_listening = true;
    m_deaf = false;
  }
  void Send(U32 id, const G_DATA_TYPE* type, const void* body) {
    if (m_out.nSocket <= 0) {
      ASSERT_TRUE(GSOCKET_bCreate(&m_out, UNIT, RADAR_SERVER_TCP_PORT, FALSE, 0, TRUE));
      m_out.Address = GSOCKET_ADDRESS{UNIT, RADAR_SERVER_TCP_PORT, 0, 0};
      ASSERT_TRUE(GSOCKET_bConnect(&m_out, m_ip));
      // The master answers on the connection it knows the client by.
      std::lock_guard<std::mutex> g(m_readersLock);
      m_readers.emplace_back([this] { Read(&m_out); });
    }
    GMSG_ADDRESS from, to;
    GMSG_vMakeSocketAddress(&from, m_ip, RADAR_CLIENT_TCP_PORT);
    GMSG_vMakeSocketAddress(&to, UNIT, RADAR_SERVER_TCP_PORT);
    GMSG_INFO info;
    ASSERT_TRUE(GMSG_bCompose(&info, &from, &to, id, type, body, 0, GMSG_NO_TOKEN, 0, FALSE, 0));
    ASSERT_TRUE(GMSG_bSendSocket(&info, &m_out, FALSE));
    GMSG_bFree(&info);
  }
  void Register(U32 flag, U32 mac) {
    const radarRequestDataType body{flag, mac};
    Send(GMSG_ID_RADAR_REQUEST_DATA, &DT_RADAR_REQUEST_DATA, &body);
  }
  void Change(const std::string& key, U32 value) {
    const RADAR_SETTING_CHANGE body{CMD_ID_RADAR_SETTING_CHANGE, KeyOf(key), value, TRUE};
    Send(GMSG_ID_RADAR_SETTING_CHANGE, &DT_RADAR_SETTING_CHANGE, &body);
  }
  // The settings received up to and with the first of the key (all of
  // them when it does not come within 60 s).
  std::vector<SETTING> Until(const std::string& key) {
    for (int i = 0; i < 60000; ++i) {
      {
        std::lock_guard<std::mutex> g(m_lock);
        for (size_t k = 0; k < m_received.size(); ++k) {
          if (m_received[k].key != key) continue;
          std::vector<SETTING> out(m_received.begin(), m_received.begin() + (long)k + 1);
          m_received.erase(m_received.begin(), m_received.begin() + (long)k + 1);
          return out;
        }
      }
      usleep(1000);
    }
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<SETTING> out;
    out.swap(m_received);
    return out;
  }
  // The next n settings received (fewer when they do not come within 60 s).
  std::vector<SETTING> Take(size_t n) {
    for (int i = 0; i < 60000; ++i) {
      {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_received.size() >= n) {
          std::vector<SETTING> out(m_received.begin(), m_received.begin() + (long)n);
          m_received.erase(m_received.begin(), m_received.begin() + (long)n);
          return out;
        }
      }
      usleep(1000);
    }
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<SETTING> out;
    out.swap(m_received);
    return out;
  }

 private:
  void Serve() {
    while (!m_stop) {
      if (m_deaf) {
        if (m_listening) {
          GSOCKET_bClose(&m_listen);
          m_listen.nSocket = 0;
          m_listening = false;
        }
        usleep(10000);
        continue;
      }
      if (GSOCKET_nWait(m_listen.nSocket, FALSE, 50) <= 0) continue;
      GSOCKET c;
      if (!GSOCKET_bAccept(&m_listen, &c, FALSE)) continue;
      std::lock_guard<std::mutex> g(m_readersLock);
      m_readers.emplace_back([this, c]() mutable {
        Read(&c);
        GSOCKET_bClose(&c);
      });
    }
  }
  // The settings arriving on a connection, until it closes.
  void Read(GSOCKET* c) {
    while (!m_stop && !m_deaf) {
      if (GSOCKET_nWait(c->nSocket, FALSE, 50) <= 0) continue;
      GMSG_INFO info;
      if (!GMSG_bReceiveSocket(c, &info)) break;
      EXPECT_EQ(info.Header.u32MsgId, GMSG_ID_RADAR_SETTING_CHANGE);
      if (GMSG_bParse(&info, &DT_RADAR_SETTING_CHANGE) && info.pStructMsg != nullptr) {
        const auto* b = static_cast<const RADAR_SETTING_CHANGE*>(info.pStructMsg);
        std::lock_guard<std::mutex> g(m_lock);
        m_received.push_back({KeyText(b->FourCharId), b->dbValue, b->Cmd, b->bValid});
      }
      GMSG_bFree(&info);
    }
  }
  std::string m_address;
  U32 m_ip;
  GSOCKET m_listen{};
  GSOCKET m_out{};
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_deaf{false};
  std::atomic<bool> m_listening{true};
  std::thread m_thread;
  std::mutex m_readersLock;
  std::vector<std::thread> m_readers;
  std::mutex m_lock;
  std::vector<SETTING> m_received;
};

// The antenna: sends to the unit's port 10001 from its own address.
class Antenna {
 public:
  Antenna() : m_socket(UdpSocket("127.0.118.3", 10001)) {}
  ~Antenna() { close(m_socket); }
  void Send(const Bytes& b) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(10001);
    to.sin_addr.s_addr = UNIT;
    sendto(m_socket, b.data(), b.size(), 0, (const sockaddr*)&to, sizeof to);
  }

 private:
  int m_socket;
};

// A sweep packet of 4 sweeps of 256 bytes at a position.
Bytes Sweep(U32 position, U8 level) {
  Bytes b(44 + 4 * 256, level);
  b[0] = '{';
  for (size_t i = 1; i < 44; ++i) b[i] = 0;
  b[37] = 4;
  b[38] = 0x00;  // 512 samples
  b[39] = 0x02;
  b[40] = 0x00;  // 1024 sweeps a turn
  b[41] = 0x04;
  b[42] = (U8)position;
  b[43] = (U8)(position >> 8);
  return b;
}

// The radar group as a client joins it: each segmented message put together.
class Group {
 public:
  Group() : m_socket(UdpSocket("0.0.0.0", RADAR_MULTICAST_PORT)) {
    ip_mreq m{};
    m.imr_multiaddr.s_addr = inet_addr(GROUP);
    m.imr_interface.s_addr = inet_addr("127.0.0.1");
    EXPECT_EQ(setsockopt(m_socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m), 0);
  }
  ~Group() { close(m_socket); }
  Bytes Message(int ms = 60000) {
    Bytes whole;
    for (;;) {
      const Bytes d = Receive(m_socket, ms);
      if (d.size() != 1040) return {};
      auto word = [&](size_t at) { return (U32)d[at] | (U32)d[at + 1] << 8 | (U32)d[at + 2] << 16 | (U32)d[at + 3] << 24; };
      const U32 part = word(4), parts = word(8), length = word(12);
      if (part == 0) whole.clear();
      whole.insert(whole.end(), d.begin() + 16, d.end());
      if (part + 1 == parts) {
        whole.resize(length);
        return whole;
      }
    }
  }

 private:
  int m_socket;
};

void Post(CMD_ID cmd) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  m->Cmd = cmd;
  ASSERT_EQ(L_MBOX_Send(M_RADAR_SERVER, m, 3, 0), lsSUCCESS);
}

U32 Fetch(const char (&key)[5]) {
  U32 v = 0xFFFFFFFFu;
  (void)H_DATABASE_bFetchU32(FCID(key), &v);
  return v;
}

// TRUE once the sweep at the position reached the radar data task's
// mailbox (the server has handled it); what came before it is dropped.
bool DataTaskGets(U32 position) {
  bool got = false;
  return Wait([&] {
    while (void* p = L_MBOX_Receive(M_RADAR_DATA)) {
      const auto* m = static_cast<const MSG_RADAR_DATA*>(p);
      got = got || (m->header.Cmd == CMD_ID_RADAR_DATA && m->u32SweepPosition == position);
      H_MEMORY_vDumpMail(p);
    }
    return got;
  });
}

class RadarShare : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    s_antenna = new Antenna;
    s_capture = new CLoCapture;
    s_bCapturing = s_capture->StartFilter("tcp port 50112 or tcp port 50113 or udp port 50881", &s_why);
    // The mailboxes' semaphores, as the program binds them at its start.
    for (MBOX m : {M_RADAR_SERVER, M_RADAR_SERVER_TCP, M_SUDPOUT, M_RADAR_DATA}) {
      ASSERT_EQ(L_MBOX_DefineSema(m, s_mailboxStartSema[m]), lsSUCCESS);
    }
    L_TASK_Start(TASK_GMSGTASK);
    L_TASK_Start(TASK_GMSGSOCKETTASK);
    L_TASK_Start(TASK_SUDPOUT);
    L_TASK_Start(TASK_RADARSERVERTASK);
    // The radar view is shown: accepted sweeps also go to the data task.
    H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), RADAR_VIEW, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    Post(CMD_ID_RUN_SYSTEM);
    // The master's sharing port is open once a connection is taken.
    ASSERT_TRUE(Wait([] {
      GSOCKET s;
      if (!GSOCKET_bCreate(&s, UNIT, RADAR_SERVER_TCP_PORT, FALSE, 0, FALSE)) return false;
      s.Address = GSOCKET_ADDRESS{UNIT, RADAR_SERVER_TCP_PORT, 0, 0};
      const bool ok = GSOCKET_bConnect(&s, GSOCKET_u32Address(127, 0, 118, 9));
      GSOCKET_bClose(&s);
      return ok;
    }));
    // Warm-up complete: the antenna is set up and ready.
    s_antenna->Send({'$', 0x61, 0x11, 0x0D});
    ASSERT_TRUE(Wait([] { return Fetch("CRSE") == RADAR_STATE_READY; }));
  }
  static Antenna* s_antenna;
  static CLoCapture* s_capture;
  static bool s_bCapturing;
  static std::string s_why;
};
Antenna* RadarShare::s_antenna = nullptr;
CLoCapture* RadarShare::s_capture = nullptr;
bool RadarShare::s_bCapturing = false;
std::string RadarShare::s_why;

TEST_F(RadarShare, ClientRegistersIsSynchronisedReceivesSweepsAndChangesSettings) {
  Group group;
  // Before any client registered nothing goes to the group.
  s_antenna->Send(Sweep(100, 0x11));
  ASSERT_TRUE(Wait([] { return Fetch("CRSE") == RADAR_STATE_ACTIVE; }));
  Client client("127.0.118.2");
  client.Register(1, 0x00ABCDEF);
  const std::vector<SETTING> sync = client.Take(54);
  std::vector<std::string> keys;
  for (const SETTING& s : sync) keys.push_back(s.key);
  std::vector<std::string> golden = {"CRSE", "SRMC", "CRXM", "CRXT", "SRIR", "SRHA", "SRPP", "CRSC"};
  for (int i = 0; i <= 16; ++i) golden.push_back((i < 10 ? "SS0" : "SS") + std::to_string(i));
  for (const char* k : {"SRFC", "CRRG", "SRRI", "SRCT", "SRFT", "SRSB", "SRSE", "SRTR", "SRTP", "SRTD", "SRMB", "CRGN"})
    golden.push_back(k);
  for (int i = 0; i <= 16; ++i) golden.push_back((i < 10 ? "SG0" : "SG") + std::to_string(i));
  ASSERT_EQ(keys, golden);
  struct VALUE {
    size_t at;
    U32 value;
  } values[] = {{0, RADAR_STATE_ACTIVE}, {2, 0},   {6, FloatBits(0.0f)}, {10, 160}, {26, FloatBits(0.125f)},
                {27, 0},                 {32, 30}, {33, 30},             {34, 166}, {35, 221},
                {36, 128},               {37, 128}};
  for (const VALUE& v : values) EXPECT_EQ(sync[v.at].value, v.value) << sync[v.at].key;
  for (const SETTING& s : sync) {
    EXPECT_EQ(s.cmd, (U32)CMD_ID_RADAR_SETTING_CHANGE);
    EXPECT_EQ(s.valid, 1);
  }
  EXPECT_EQ(T_RADAR_SERVER_u32ClientCount(), 1u);

  // Sweeps and sector reports reach the group whole; the sweep sent
  // before the registration did not.
  const Bytes sweep = Sweep(200, 0x5A);
  s_antenna->Send(sweep);
  EXPECT_EQ(group.Message(), sweep);
  const Bytes sector = {'#', 0x9C, 0x08, 0x00, 0x08, 0x40, 0x0D};
  s_antenna->Send(sector);
  EXPECT_EQ(group.Message(), sector);

  // A gain set on the client reaches the antenna's settings and comes back
  // with the range's table entry (the sweep made the radar active between).
  client.Change("CRGN", 77);
  std::vector<SETTING> back = client.Until("SG00");
  ASSERT_GE(back.size(), 2u);
  EXPECT_EQ(back[back.size() - 2].key + "=" + std::to_string(back[back.size() - 2].value), "CRGN=77");
  EXPECT_EQ(back.back().value, 77u);
  EXPECT_EQ(Fetch("CRGN"), 77u);
  // A foreign key, a table key and a park position past a turn are
  // refused: none of them comes back before the next change.
  const U32 sg05 = Fetch("SG05");
  client.Change("SG05", 1);
  client.Change("TRDS", 1);
  client.Change("SRPP", FloatBits(720.0f));
  client.Change("SRTD", 170);
  back = client.Until("SRTD");
  ASSERT_FALSE(back.empty());
  for (const SETTING& s : back) EXPECT_TRUE(s.key == "CRSE" || s.key == "SRTD") << s.key;
  EXPECT_EQ(back.back().value, 170u);
  EXPECT_EQ(Fetch("SG05"), sg05);
  EXPECT_EQ(Fetch("TRDS"), (U32)M_RADAR_SERVER);

  // Transmission switched on from the client: it hears CRXM 1 back.
  client.Change("CRXM", 1);
  back = client.Until("CRXM");
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back.back().key + "=" + std::to_string(back.back().value), "CRXM=1");

  // A second registration with the same MAC from a new address replaces
  // the first.
  Client moved("127.0.118.4");
  moved.Register(1, 0x00ABCDEF);
  EXPECT_EQ(moved.Take(54).size(), 54u);
  EXPECT_EQ(T_RADAR_SERVER_u32ClientCount(), 1u);

  // Unregistered, the stream stops: the sweep sent then is not in the
  // group's stream when the next registration's sweep arrives.
  moved.Register(0, 0x00ABCDEF);
  ASSERT_TRUE(Wait([] { return T_RADAR_SERVER_u32ClientCount() == 0; }));
  s_antenna->Send(Sweep(300, 0x22));
  ASSERT_TRUE(DataTaskGets(300));
  client.Register(1, 0x00123456);
  (void)client.Until("SG16");
  const Bytes later = Sweep(301, 0x23);
  s_antenna->Send(later);
  EXPECT_EQ(group.Message(), later);
  client.Register(0, 0x00123456);
  ASSERT_TRUE(Wait([] { return T_RADAR_SERVER_u32ClientCount() == 0; }));
}

// A client unit that registers and then never takes a message is dropped
// after its eleventh failed send in a row, so that it does not cost every
// later setting change.
TEST_F(RadarShare, ClientThatNeverAnswersIsDropped) {
  const U32 dropped = T_RADAR_SERVER_u32DroppedClients();
  const U32 clients = T_RADAR_SERVER_u32ClientCount();
  {
    // Registers from 127.0.118.5, where nothing listens on 50113.
    GSOCKET out;
    ASSERT_TRUE(GSOCKET_bCreate(&out, UNIT, RADAR_SERVER_TCP_PORT, FALSE, 0, TRUE));
    out.Address = GSOCKET_ADDRESS{UNIT, RADAR_SERVER_TCP_PORT, 0, 0};
    const U32 ip = GSOCKET_u32Address(127, 0, 118, 5);
    ASSERT_TRUE(GSOCKET_bConnect(&out, ip));
    GMSG_ADDRESS from, to;
    GMSG_vMakeSocketAddress(&from, ip, RADAR_CLIENT_TCP_PORT);
    GMSG_vMakeSocketAddress(&to, UNIT, RADAR_SERVER_TCP_PORT);
    const radarRequestDataType body{1, 0x00555555};
    GMSG_INFO info;
    ASSERT_TRUE(GMSG_bCompose(&info, &from, &to, GMSG_ID_RADAR_REQUEST_DATA, &DT_RADAR_REQUEST_DATA, &body, 0,
                              GMSG_NO_TOKEN, 0, FALSE, 0));
    ASSERT_TRUE(GMSG_bSendSocket(&info, &out, FALSE));
    GMSG_bFree(&info);
    GSOCKET_bClose(&out);
  }
  // The settings of the synchronisation may still go out on the closing
  // connection the registration came on; the changes after it find nobody
  // on the client's port (the main-bang suppression stepped and put back).
  U32 srmb = 0;
  (void)H_DATABASE_bFetchU32(FCID("SRMB"), &srmb);
  int tick = 0;
  EXPECT_TRUE(Wait([&] {
    if (T_RADAR_SERVER_u32DroppedClients() == dropped + 1) return true;
    if (++tick % 20 == 0) {
      (void)H_DATABASE_bUpdateEverythingU32(FCID("SRMB"), srmb + (tick / 20) % 2, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
    }
    return false;
  }));
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SRMB"), srmb, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  EXPECT_EQ(T_RADAR_SERVER_u32ClientCount(), clients);
}

// A client unit that goes deaf misses a setting: the master does not drop
// it for one failure, and at its next network tick, the client hearing
// again, sends it the whole synchronisation with the value it missed.
TEST_F(RadarShare, ClientThatMissedASettingIsSynchronisedAgain) {
  const U32 dropped = T_RADAR_SERVER_u32DroppedClients();
  Client client("127.0.118.6");
  client.Register(1, 0x00660066);
  ASSERT_EQ(client.Until("SG16").size(), 54u);
  client.Deaf();
  // The main-bang suppression stepped until a send to the client failed
  // (the first ones may still go into the closing connection).
  const U32 srmb = Fetch("SRMB");
  int tick = 0;
  ASSERT_TRUE(Wait([&] {
    if (T_RADAR_SERVER_u32ClientsOutOfStep() == 1) return true;
    if (++tick % 20 == 0) {
      (void)H_DATABASE_bUpdateEverythingU32(FCID("SRMB"), srmb + 1 + (tick / 20) % 2, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
    }
    return false;
  }));
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SRMB"), srmb + 5, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  client.Hear();
  const std::vector<SETTING> again = client.Until("SG16");
  ASSERT_GE(again.size(), 54u);
  U32 missed = 0;
  for (const SETTING& s : again) {
    if (s.key == "SRMB") missed = s.value;
  }
  EXPECT_EQ(missed, srmb + 5);
  // The master counts the client in step once its synchronisation is
  // through, which may be a moment after the client took the last setting.
  EXPECT_TRUE(Wait([] { return T_RADAR_SERVER_u32ClientsOutOfStep() == 0; }));
  EXPECT_EQ(T_RADAR_SERVER_u32DroppedClients(), dropped);
  EXPECT_EQ(T_RADAR_SERVER_u32ClientCount(), 1u);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SRMB"), srmb, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  client.Register(0, 0x00660066);
  ASSERT_TRUE(Wait([] { return T_RADAR_SERVER_u32ClientCount() == 0; }));
}

// The packets on the wire as an independent dissector reads them: the
// registration to 50112, the settings back to the client on the connection
// it opened, and the sweeps to the radar group on 50881 in 1040-byte
// segments.
TEST_F(RadarShare, PacketsOnTheWire) {
  if (!s_bCapturing) GTEST_SKIP() << s_why;
  const U32 clients = T_RADAR_SERVER_u32ClientCount();
  Group group;
  Client client("127.0.118.6");
  client.Register(1, 0x00666666);
  ASSERT_EQ(client.Take(54).size(), 54u);
  const Bytes sweep = Sweep(400, 0x33);
  s_antenna->Send(sweep);
  ASSERT_EQ(group.Message(), sweep);
  client.Register(0, 0x00666666);
  ASSERT_TRUE(Wait([&] { return T_RADAR_SERVER_u32ClientCount() == clients; }));
  s_capture->Stop();
  const std::string lines = s_capture->Fields("ip.src ip.dst tcp.dstport udp.dstport udp.length");
  auto has = [&](const std::string& what) { return lines.find(what) != std::string::npos; };
  EXPECT_TRUE(has("127.0.118.6\t127.0.118.1\t50112")) << lines.substr(0, 2000);
  // The settings come back on the connection the client opened.
  EXPECT_TRUE(has("127.0.118.1\t127.0.118.6\t")) << lines.substr(0, 2000);
  EXPECT_TRUE(has("127.0.118.1\t239.1.118.1\t\t50881\t1048")) << lines.substr(0, 2000);
}

// The antenna's sweeps at full rate, forwarded to a registered client for
// several seconds: every block of the forwarding comes back, and a setting
// change after the flood is still answered while the sweeps go on. Last of
// the suite: sweeps of the flood may still reach the group after it.
TEST_F(RadarShare, FullRateSweepsLeaveTheMasterAnswering) {
  const U32 clients = T_RADAR_SERVER_u32ClientCount();
  Group group;
  Client client("127.0.118.7");
  client.Register(1, 0x00777777);
  ASSERT_EQ(client.Take(54).size(), 54u);
  // The radar data task's part: take what the server hands on; and the
  // antenna sending as fast as it can.
  struct FLOOD {
    std::atomic<bool> stop{false};
    std::atomic<U32> sent{0};
    std::thread data, sweeps;
    ~FLOOD() {
      stop = true;
      sweeps.join();
      data.join();
    }
  } flood;
  flood.data = std::thread([&] {
    while (!flood.stop) {
      while (void* p = L_MBOX_Receive(M_RADAR_DATA)) H_MEMORY_vDumpMail(p);
      usleep(1000);
    }
  });
  flood.sweeps = std::thread([&] {
    for (U32 n = 0; !flood.stop; ++n) {
      s_antenna->Send(Sweep(4 * n % 1024, (U8)n));
      flood.sent = n + 1;
      if (n % 64 == 63) usleep(100);
    }
  });
  // More sweeps than the unit has message blocks, each round answered.
  const U32 srtd = Fetch("SRTD");
  for (U32 round = 1; round <= 8; ++round) {
    ASSERT_TRUE(Wait([&] { return flood.sent >= round * 3000; }));
    client.Change("SRTD", srtd + round % 2);
    const std::vector<SETTING> back = client.Until("SRTD");
    ASSERT_FALSE(back.empty()) << "round " << round;
    ASSERT_EQ(back.back().value, srtd + round % 2) << "round " << round;
  }
  client.Register(0, 0x00777777);
  ASSERT_TRUE(Wait([&] { return T_RADAR_SERVER_u32ClientCount() == clients; }));
}

}  // namespace

namespace {

// The two bodies as they travel (after the 72-byte header), pinned byte by
// byte: the message layer's typed serialisation (a version word, then the
// members in order, little-endian, bValid one byte).
TEST(RadarShareWire, BodiesAreByteExact) {
  struct CASE {
    U32 id;
    const G_DATA_TYPE* type;
    const void* body;
    const char* hex;
  };
  const radarRequestDataType request{1, 0x00ABCDEF};
  const RADAR_SETTING_CHANGE setting{CMD_ID_RADAR_SETTING_CHANGE, FCID("CRGN"), 77, TRUE};
  const CASE cases[] = {
      // version 1, registerFlag, u32MacAddress
      {GMSG_ID_RADAR_REQUEST_DATA, &DT_RADAR_REQUEST_DATA, &request, "01 00 00 00 01 00 00 00 EF CD AB 00"},
      // version 1, Cmd 133, "CRGN", 77, bValid
      {GMSG_ID_RADAR_SETTING_CHANGE, &DT_RADAR_SETTING_CHANGE, &setting,
       "01 00 00 00 85 00 00 00 43 52 47 4E 4D 00 00 00 01"},
  };
  for (const CASE& c : cases) {
    GMSG_ADDRESS from, to;
    GMSG_vMakeSocketAddress(&from, GSOCKET_u32Address(127, 0, 118, 2), RADAR_CLIENT_TCP_PORT);
    GMSG_vMakeSocketAddress(&to, UNIT, RADAR_SERVER_TCP_PORT);
    GMSG_INFO info;
    ASSERT_TRUE(GMSG_bCompose(&info, &from, &to, c.id, c.type, c.body, 0, GMSG_NO_TOKEN, 0, FALSE, 0));
    std::string hex;
    for (U32 i = 0; i < info.Header.u32MsgSize; ++i) {
      char b[4];
      snprintf(b, sizeof b, i ? " %02X" : "%02X", info.pu8Block[GMSG_HEADER_SIZE + i]);
      hex += b;
    }
    std::string head;
    for (U32 i = 0; i < GMSG_HEADER_SIZE; ++i) {
      char b[4];
      snprintf(b, sizeof b, "%02X", info.pu8Block[i]);
      head += b;
    }
    EXPECT_EQ(hex, c.hex) << head;
    GMSG_bFree(&info);
  }
}

}  // namespace
