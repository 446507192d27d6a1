// The radar server task with the test as its thread: its mailbox notices
// are handled as the task handles them, the antenna's datagrams are handed
// in as the message layer hands them, the commands it sends are caught at
// the transport and the messages to the radar data task are read from that
// task's mailbox. Time is the test clock.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"
#include "source/radar/radar_install.h"
#include "source/radar/t_radar_server.h"
#include "source/radar/u_radar_server.h"
#include "tests/support/db_test_env.h"
#include "tests/support/radar_sweep.h"

// The comma operator runs the environment settings and both installs during static initialisation,
// before any test. The bool only forces that order.
static const bool s_bInstalled = (setenv("TESSIX_RADAR_MASTER_ADDRESS", "127.0.0.1", 1), setenv("TESSIX_UNIT_ADDRESS", "none", 1), CORE_vInstall(), RADAR_vInstall(), true);

namespace {

// Binding the reference calls dbtest::Install during static initialisation, alongside the installs
// above.
dbtest::TempInstall& s_install = dbtest::Install();

std::vector<std::string> s_sent;
// Records each datagram as upper-case hex bytes separated by single spaces. For example, bytes
// 0x26 0x74 0x11 0x0D become "26 74 11 0D", so expectations read as strings.
BOOLEAN Capture(const U8* data, U32 length) {
  std::string hex;
  for (U32 i = 0; i < length; ++i) {
    char b[4];
    // The first byte has no leading space. Four chars fit a space, two digits and the terminator.
    snprintf(b, sizeof b, i ? " %02X" : "%02X", data[i]);
    hex += b;
  }
  s_sent.push_back(hex);
  return TRUE;
}

using Bytes = std::vector<U8>;

// The fetch result is ignored. v starts at 0xFFFFFFFF so that a value never written does not read
// as zero.
U32 U32Of(const char (&key)[5]) {
  U32 v = 0xFFFFFFFFu;
  (void)H_DATABASE_bFetchU32(FCID(key), &v);
  return v;
}

class RadarServer : public ::testing::Test {
 protected:
  // Runs once for the suite. It starts the test clock at the current monotonic time, initialises
  // the database and gives both mailboxes their semaphores, so the task's notices can be driven by
  // hand.
  static void SetUpTestSuite() {
    PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
    H_DATABASE_vInit();
    ASSERT_EQ(L_MBOX_DefineSema(M_RADAR_SERVER, SEMA_MBOX_RADAR_SERVER), lsSUCCESS);
    ASSERT_EQ(L_MBOX_DefineSema(M_RADAR_DATA, SEMA_MBOX_RADAR_DATA), lsSUCCESS);
  }
  // Every test starts from the same point: transport caught, the server's keys deleted, core state
  // set to normal run, task re-initialised and both mailboxes drained. Then the run message is
  // handled and the frames start-up produced are cleared.
  void SetUp() override {
    U_RADAR_SERVER_vSetTransport(&Capture);
    for (const char* k : {"CRSE", "IRDR", "SRMC", "SRRI", "CRRG", "CRXM", "CRXT", "CVEW", "SRHA", "SRSB", "SRSE"}) {
      H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
    }
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    T_RADAR_SERVER_vInit();
    Pump();
    // Throws away messages that earlier tests or init left for the data task.
    DataMessages();
    Run();
    s_sent.clear();
  }
  void TearDown() override { U_RADAR_SERVER_vSetTransport(nullptr); }

  // Everything waiting in the task's mailbox, as the task takes it.
  static void Pump() { T_RADAR_SERVER_vHandleSema(SEMA_MBOX_RADAR_SERVER); }
  // Posts a run-system message to the task's mailbox and handles it at once.
  static void Run() {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_RUN_SYSTEM;
    ASSERT_EQ(L_MBOX_Send(M_RADAR_SERVER, m, 3, 0), lsSUCCESS);
    Pump();
  }
  // Hands in one datagram, then handles whatever it caused to be posted to the task's own mailbox.
  static void Datagram(const Bytes& b) {
    T_RADAR_SERVER_vHandleDatagram(b.data(), (U32)b.size());
    Pump();
  }
  // A database change reaches the task as a mailbox notice, so Pump must follow each update for
  // the change to take effect.
  static void Key(const char (&key)[5], U32 value) {
    (void)H_DATABASE_bUpdateEverythingU32(FCID(key), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    Pump();
  }
  static void KeyFloat(const char (&key)[5], F32 value) {
    (void)H_DATABASE_bUpdateEverythingFloat(FCID(key), value, P_NORMAL, D_FLOAT, nullptr, DB_NO_TIMEOUT);
    Pump();
  }
  // Handles the timer semaphore as if it had expired, then drains the mailbox.
  static void Timer(SEMA sema) {
    T_RADAR_SERVER_vHandleSema(sema);
    Pump();
  }
  // The messages sent to the radar data task: sweeps as (position, length,
  // sweeps per packet), sector blanks as (start, end, 0) with length ~0.
  struct DATA_MSG {
    CMD_ID cmd;
    U32 a, b, c;
  };
  // Takes every message waiting for the data task, records its fields and frees it. Any command
  // other than CMD_ID_RADAR_DATA is read as a sector blank.
  static std::vector<DATA_MSG> DataMessages() {
    std::vector<DATA_MSG> out;
    while (void* p = L_MBOX_Receive(M_RADAR_DATA)) {
      const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(p);
      if (g->Cmd == CMD_ID_RADAR_DATA) {
        const auto* m = static_cast<const MSG_RADAR_DATA*>(p);
        out.push_back({g->Cmd, m->u32SweepPosition, m->u32DataLen, m->u32SweepsPerPacket});
      } else {
        const auto* m = static_cast<const MSG_SECTOR_BLANK_DATA*>(p);
        out.push_back({g->Cmd, m->u32SectorBlankStart, m->u32SectorBlankEnd, 0});
      }
      // Freeing each message means a later call sees only new messages.
      H_MEMORY_vDumpMail(p);
    }
    return out;
  }
  // Value 0x11 is the report that ends warm-up (see WarmUpToReady). The start-up frames are then
  // cleared, so each test sees only its own.
  static void WarmUp() {
    Datagram({'$', 0x61, 0x11, 0x0D});
    s_sent.clear();
  }
};

// The whole start-up as the antenna sees it: first heard warming up, the
// antenna is asked who it is, and its model's gain goes out with the set-up.
TEST_F(RadarServer, WarmUpToReady) {
  // The first warm-up report sends the preset request. The later reports of 29 and 0xA5 send
  // nothing and leave the state warming up.
  Datagram({'$', 0x61, 30, 0x0D});
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_WARMING_UP);
  EXPECT_EQ(U32Of("CRSE"), RADAR_STATE_WARMING_UP);
  EXPECT_EQ(s_sent, (std::vector<std::string>{"26 A9 11 0D", "26 FD 11 0D", "26 A7 11 0D", "26 72 FF 0D", "24 4E 11 0D"}));
  s_sent.clear();
  // Model 10's table holds gain 200, which is why the set-up below carries 24 47 C8.
  Datagram({'#', 0x72, 10, 0x0D});
  s_sent.clear();
  Datagram({'$', 0x61, 29, 0x0D});
  Datagram({'$', 0x61, 0xA5, 0x0D});
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_WARMING_UP);
  EXPECT_TRUE(s_sent.empty());
  // Only this value ends the warm-up. The server then acknowledges, sends defaults, asks for
  // presets again, runs the set-up and clears sector blanking, all in one burst.
  Datagram({'$', 0x61, 0x11, 0x0D});
  const std::vector<std::string> golden = {
      // acknowledgement
      "23 61 11 0D",
      // default settings
      "26 A0 02 00 0D", "26 A1 04 00 0D", "26 A2 04 0D", "26 A3 04 0D", "26 69 22 0D", "26 78 01 E0 0D",
      "26 79 01 E0 0D", "26 62 00 0D", "26 A5 00 0D", "26 AC 00 0D", "26 FF 00 0D", "26 9B 00 00 0D", "26 FB 00 0D",
      "26 FC 01 0D",
      // preset values request
      "26 A9 11 0D", "26 FD 11 0D", "26 A7 11 0D", "26 72 FF 0D", "24 4E 11 0D",
      // set-up sequence
      "26 81 0B 0D", "26 82 0B 0D", "26 83 00 0D", "26 84 00 0D", "26 87 00 0D", "26 88 04 0D", "26 86 DD 0D",
      "26 B8 06 0D", "26 A0 02 00 0D", "26 A1 04 00 0D", "26 A2 04 0D", "26 A3 04 0D", "26 69 22 0D",
      "26 78 01 E0 0D", "26 79 01 E0 0D", "26 A4 00 0D", "26 20 00 E7 0D", "24 41 22 0D", "26 49 00 0D",
      "26 45 00 0D", "26 52 48 0D", "26 10 00 00 0D", "26 73 00 0D", "26 FF 00 0D", "24 67 00 0D", "24 80 00 0D",
      "24 47 C8 0D", "24 53 AA 0D", "26 46 00 0D", "26 44 A6 0D", "26 30 00 00 0D",
      // sector transmission off (none)
      "26 9C 00 00 00 00 0D"};
  EXPECT_EQ(s_sent, golden);
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_READY);
  EXPECT_EQ(U32Of("IRDR"), RADAR_STATE_READY);
}

// Each case calls SetUp again, so only its one reply acts on a freshly started task.
TEST_F(RadarServer, HeartbeatAndStatusBringTheAntennaBack) {
  struct CASE {
    const char* name;
    Bytes reply;
    U32 state;
  };
  // This is a 68-byte status report. With byte 2 at zero it leaves the antenna not present, with
  // byte 2 at 1 it makes it ready, and cut to 66 bytes it is ignored even with byte 2 set.
  Bytes status(68, 0);
  status[0] = '#';
  status[1] = 0x9A;
  Bytes warmStatus = status;
  warmStatus[2] = 1;
  Bytes shortStatus(warmStatus.begin(), warmStatus.begin() + 66);
  const CASE cases[] = {
      {"status while warming", status, RADAR_STATE_NOT_PRESENT},
      {"status of 66 bytes", shortStatus, RADAR_STATE_NOT_PRESENT},
      {"status with standby", warmStatus, RADAR_STATE_READY},
      {"heartbeat answer", {'#', 0xAB, 0x0D}, RADAR_STATE_READY},
  };
  for (const CASE& c : cases) {
    SetUp();
    Datagram(c.reply);
    EXPECT_EQ(T_RADAR_SERVER_u32State(), c.state) << c.name;
  }
}

// Model 14 sets SG05 to 128. An edit to SG05 then survives a repeated code 14, which shows a table
// is loaded only when the code changes.
TEST_F(RadarServer, ModelCodeLoadsTables) {
  WarmUp();
  Datagram({'#', 0x72, 10, 0x0D});
  EXPECT_EQ(U32Of("SRMC"), 10u);
  EXPECT_EQ(U32Of("SG00"), 200u);
  EXPECT_EQ(U32Of("SG16"), 200u);
  EXPECT_EQ(U32Of("SS02"), 160u);
  EXPECT_EQ(U32Of("SS16"), 175u);
  EXPECT_EQ(U32Of("CRGN"), 200u);
  Datagram({'#', 0x72, 14, 0x0D});
  EXPECT_EQ(U32Of("SG05"), 128u);
  Key("SG05", 99);
  Datagram({'#', 0x72, 14, 0x0D});
  EXPECT_EQ(U32Of("SG05"), 99u) << "a repeated model code loads no table";
}

TEST_F(RadarServer, SettingsBecomeCommands) {
  WarmUp();
  Datagram({'#', 0x72, 9, 0x0D});
  s_sent.clear();
  KeyFloat("CRRG", 48.0f);
  // Model 9 caps the index at 13, so 48 NM, which is index 16 under the conversion, becomes 13.
  EXPECT_EQ(U32Of("SRRI"), 13u);
  ASSERT_FALSE(s_sent.empty());
  EXPECT_EQ(s_sent[0], "26 20 AD A0 0D");  // 44448 m
  s_sent.clear();
  KeyFloat("CRRG", 0.3f);
  EXPECT_EQ(U32Of("SRRI"), 13u) << "a range outside the table is the model's largest";

  s_sent.clear();
  // The start alone sends nothing. The sector frame and the blank message for the data task go out
  // only once the end is set.
  Key("SRSB", 1000);
  EXPECT_TRUE(s_sent.empty());
  EXPECT_TRUE(DataMessages().empty());
  Key("SRSE", 24);
  EXPECT_EQ(s_sent, (std::vector<std::string>{"26 9C 03 E8 00 18 0D"}));
  const auto blanks = DataMessages();
  ASSERT_EQ(blanks.size(), 1u);
  EXPECT_EQ(blanks[0].cmd, CMD_ID_SECTOR_BLANK_DATA);
  EXPECT_EQ(blanks[0].a, 1000u);
  EXPECT_EQ(blanks[0].b, 24u);

  s_sent.clear();
  // Parking at 360 degrees sends the same frame as 0 degrees.
  KeyFloat("SRPP", 360.0f);
  EXPECT_EQ(s_sent, (std::vector<std::string>{"26 AA 00 00 0D"}));

  s_sent.clear();
  // Gain 256 is refused and sends nothing. Gain 255 is sent and also stored in SG13.
  Key("CRGN", 256);
  EXPECT_TRUE(s_sent.empty());
  Key("CRGN", 255);
  EXPECT_EQ(s_sent, (std::vector<std::string>{"24 47 FF 0D"}));
  EXPECT_EQ(U32Of("SG13"), 255u);
}

TEST_F(RadarServer, TransmissionFollowsTheAntenna) {
  WarmUp();
  // The transmit frame goes out at once, but the state becomes active only when the antenna echoes
  // it.
  Key("CRXM", 1);
  ASSERT_FALSE(s_sent.empty());
  EXPECT_EQ(s_sent.back(), "26 74 11 0D");
  Datagram({'#', 0x74, 0x11, 0x0D});
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_ACTIVE);
  s_sent.clear();
  Key("CRXM", 0);
  EXPECT_EQ(s_sent, (std::vector<std::string>{"26 74 00 0D"}));
  Datagram({'#', 0x74, 0x00, 0x0D});
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_READY);
}

// More than 30 s without an answer: the antenna is gone.
TEST_F(RadarServer, SilenceMeansNotPresent) {
  WarmUp();
  Key("CRXM", 1);
  Datagram({'#', 0x74, 0x11, 0x0D});
  // 20 s of silence is within the limit. After 12 s more, 32 s in all, the tick still sends a
  // heartbeat, then marks the antenna not present and switches CRXM off.
  PLATFORM_vTestClockAdvanceMs(20000);
  Timer(SEMA_TIMER_RADAR_HEARTBEAT);
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_ACTIVE);
  PLATFORM_vTestClockAdvanceMs(12000);
  s_sent.clear();
  Timer(SEMA_TIMER_RADAR_HEARTBEAT);
  EXPECT_EQ(s_sent.front(), "26 AB 11 0D");
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_NOT_PRESENT);
  U32 transmit = 1;
  (void)H_DATABASE_bFetchU32(FCID("CRXM"), &transmit);
  EXPECT_EQ(transmit, 0u);
}

TEST_F(RadarServer, AutoTune) {
  WarmUp();
  // Starting auto tune sends one frame and enters the auto-tune state. The antenna's done report
  // is answered with '#' and returns the state to ready.
  Key("CRAT", 1);
  EXPECT_EQ(s_sent, (std::vector<std::string>{"26 4D 00 0D"}));
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_AUTO_TUNE);
  s_sent.clear();
  Datagram({'$', 0x41, '3', 0x0D});
  EXPECT_EQ(s_sent, (std::vector<std::string>{"23 41 33 0D"}));
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_READY);

  // Turning CRAT off and on starts a second tune. A heartbeat 15 s in keeps it tuning, but one at
  // 22 s with no done report fails it.
  Key("CRAT", 0);
  Key("CRAT", 1);
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_AUTO_TUNE);
  PLATFORM_vTestClockAdvanceMs(15000);
  Datagram({'#', 0xAB, 0x0D});
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_AUTO_TUNE);
  PLATFORM_vTestClockAdvanceMs(7000);
  Datagram({'#', 0xAB, 0x0D});
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_TUNE_FAIL);
}

Bytes Sweep(U32 count, U32 samples, U32 perRevolution, U32 position, U32 bytes) {
  return TEST_RadarSweep(count, samples, perRevolution, position, bytes);
}

// Which sweep packets reach the radar data task.
TEST_F(RadarServer, SweepPackets) {
  WarmUp();
  // With CVEW at 65 sweeps can be forwarded. The end of the test shows that at 10 they are not.
  Key("CVEW", 65);
  struct CASE {
    const char* name;
    Bytes packet;
    bool forwarded;
  };
  // The cases run in order against the state left by earlier ones. Position 8 repeated is dropped,
  // and "next" at 12 still passes because the truncated packet at 12 was never forwarded.
  const CASE cases[] = {
      {"standard", Sweep(4, 512, 1024, 8, 1068), true},
      {"same position again", Sweep(4, 512, 1024, 8, 1068), false},
      {"head of 43 bytes", Sweep(4, 512, 1024, 12, 1068), false},
      {"sweeps beyond the bytes received", Sweep(4, 512, 1024, 16, 1067), false},
      {"sweeps beyond a message", Sweep(8, 1024, 1024, 20, 4024), false},
      {"no sweeps a turn", Sweep(4, 512, 0, 24, 1068), false},
      {"5000 sweeps a turn", Sweep(4, 512, 5000, 28, 1068), false},
      {"position of the turn's size", Sweep(4, 512, 1024, 1024, 1068), false},
      {"next", Sweep(4, 512, 1024, 12, 1068), true},
      {"no sweeps", Sweep(0, 512, 1024, 16, 44), true},
  };
  for (const CASE& c : cases) {
    Bytes packet = c.packet;
    // The 43-byte case is cut after building, so its header arrives short.
    if (std::string(c.name) == "head of 43 bytes") packet.resize(43);
    Datagram(packet);
    const auto sent = DataMessages();
    EXPECT_EQ(sent.size(), c.forwarded ? 1u : 0u) << c.name;
    if (c.forwarded && sent.size() == 1) {
      EXPECT_EQ(sent[0].cmd, CMD_ID_RADAR_DATA) << c.name;
      // The forwarded length is byte 37 times 256 plus 44. For example, the standard packet gives
      // 4 × 256 + 44 = 1068, and the packet with no sweeps gives 44.
      EXPECT_EQ(sent[0].b, packet[37] * 256u + 44u) << c.name;
    }
  }
  // The server ends active after the sweeps, though this test sent no transmit command.
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_ACTIVE);
  Key("CVEW", 10);
  Datagram(Sweep(4, 512, 1024, 100, 1068));
  EXPECT_TRUE(DataMessages().empty()) << "outside the radar views no sweep is passed on";
}

// Timed transmission: transmit, stand by, transmit, while CRXM stays on.
TEST_F(RadarServer, TimedTransmissionCycles) {
  WarmUp();
  Key("SRTR", 2);
  Key("SRTP", 3);
  // Setting CRXT starts transmitting and sets CRXM. Each transmit timer tick then alternates
  // standby and transmit frames while CRXM stays 1.
  Key("CRXT", 1);
  EXPECT_EQ(U32Of("CRXM"), 1u);
  EXPECT_EQ(s_sent.back(), "26 74 11 0D");
  for (const char* expected : {"26 74 00 0D", "26 74 11 0D", "26 74 00 0D"}) {
    s_sent.clear();
    Timer(SEMA_TIMER_RADAR_XMIT);
    EXPECT_EQ(s_sent, (std::vector<std::string>{expected}));
    EXPECT_EQ(U32Of("CRXM"), 1u);
  }
  Key("CRXT", 0);
  s_sent.clear();
  // With CRXT off, the timer tick sends nothing.
  Timer(SEMA_TIMER_RADAR_XMIT);
  EXPECT_TRUE(s_sent.empty());
}

TEST_F(RadarServer, ShortRepliesAreIgnored) {
  WarmUp();
  // Each too-short datagram leaves the state ready and sends nothing to the data task.
  for (const Bytes& b : std::vector<Bytes>{{'#'}, {'#', 0x72}, {'#', 0x9C, 0, 0, 0}, {'$', 0x61}, {'&'}, {'{'}}) {
    testing::internal::CaptureStdout();
    Datagram(b);
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_READY);
    // Every case but the lone '#' and '&' must leave a "RADAR:" trace.
    if (b.size() > 1 || b[0] == '{') EXPECT_NE(trace.find("RADAR:"), std::string::npos) << trace;
  }
  EXPECT_TRUE(DataMessages().empty());
}

}  // namespace
