// The radar data task with the test as its thread: sweep and sector
// messages into its mailbox, the display tick as its timer fires it, the
// picture read as the radar view copies it. Recordings are written in the
// installation folder and played back by the radar server in the
// simulation state, whose messages reach the data task's mailbox.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"
#include "source/radar/radar_install.h"
#include "source/radar/t_radar_data.h"
#include "source/radar/t_radar_server.h"
#include "source/radar/u_radar_server.h"
#include "tests/support/db_test_env.h"
#include "tests/support/golden.h"
#include "tools/radarsim/radar_scene.h"

static const bool s_bInstalled = (setenv("TESSIX_RADAR_MASTER_ADDRESS", "127.0.0.1", 1), setenv("TESSIX_UNIT_ADDRESS", "none", 1),
                                  CORE_vInstall(), RADAR_vInstall(), true);

namespace {

dbtest::TempInstall& s_install = dbtest::Install();

BOOLEAN Discard(const U8*, U32) { return TRUE; }

// One packet of n sweeps of `bytes` packed bytes each from the scene (or a
// fixed level), as the server passes it on.
void Send(U32 position, U32 n, U32 bytes, int level = -1, U32 dataLen = 0) {
  auto* m = static_cast<MSG_RADAR_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_RADAR_DATA)));
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_RADAR_DATA;
  m->u32Step = 4;
  m->u32SweepPosition = position;
  m->u32SweepsPerRevolution = 1024;
  m->u32SweepsPerPacket = n;
  m->u32DataLen = dataLen ? dataLen : RADAR_SWEEP_HEAD + n * bytes;
  U8* d = reinterpret_cast<U8*>(m->u32Data);
  d[0] = '{';
  for (U32 k = 0; k < n; ++k) {
    // The bound stops writing at RADAR_DATA_BYTES, so a 512-byte line or several long sweeps never
    // run past the message's data.
    for (U32 i = 0; i < bytes && RADAR_SWEEP_HEAD + k * bytes + i < RADAR_DATA_BYTES; ++i) {
      // The & 511 keeps the scene's sample index in 0..511 when bytes is 512: i = 511 gives 2 *
      // 511 + 1 = 1023, read as 511.
      const unsigned hi = level >= 0 ? (unsigned)level : RADARSIM_uLevel(position + k, (2 * i) & 511);
      const unsigned lo = level >= 0 ? (unsigned)level : RADARSIM_uLevel(position + k, (2 * i + 1) & 511);
      d[RADAR_SWEEP_HEAD + k * bytes + i] = (U8)(hi << 4 | lo);
    }
  }
  // The message is posted and the semaphore handled at once, so the data task has taken it before
  // Send returns and each test runs in step with the task.
  ASSERT_EQ(L_MBOX_Send(M_RADAR_DATA, m, 3, 0), lsSUCCESS);
  T_RADAR_DATA_vHandleSema(SEMA_MBOX_RADAR_DATA);
}
void Sector(U32 start, U32 end) {
  auto* m = static_cast<MSG_SECTOR_BLANK_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_SECTOR_BLANK_DATA)));
  m->header.Cmd = CMD_ID_SECTOR_BLANK_DATA;
  m->u32SectorBlankStart = start;
  m->u32SectorBlankEnd = end;
  ASSERT_EQ(L_MBOX_Send(M_RADAR_DATA, m, 3, 0), lsSUCCESS);
  T_RADAR_DATA_vHandleSema(SEMA_MBOX_RADAR_DATA);
}
// The database update raises a notice in the data task's mailbox; handling the semaphore applies
// it before the next step.
void Key(const char (&key)[5], U32 value) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID(key), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_RADAR_DATA_vHandleSema(SEMA_MBOX_RADAR_DATA);
}
// Fires the display tick, which turns the stored rows into the picture that Picture copies.
void Tick() { T_RADAR_DATA_vHandleSema(SEMA_TIMER_RADAR_DATA); }
// 256 packets of four sweeps cover positions 0 to 1023 exactly once.
void Turn() {
  for (U32 p = 0; p < 1024; p += 4) Send(p, 4, 256);
}
// The picture holds at least 1024 by 1024 bytes, so it is kept on the heap; the copy must succeed.
std::unique_ptr<RADAR_IMAGE_DATA_STRUCT> Picture() {
  auto image = std::make_unique<RADAR_IMAGE_DATA_STRUCT>();
  EXPECT_TRUE(T_RADAR_DATA_bCopyRadarData(image.get()));
  return image;
}
// CRDR is read before and after a state change: a cleared picture changes it, a kept one leaves it
// as it was.
BOOLEAN Toggle() {
  BOOLEAN v = FALSE;
  (void)H_DATABASE_bFetchBoolean(FCID("CRDR"), &v);
  return v;
}

class RadarData : public ::testing::Test {
 protected:
  // One suite-wide setup; the mailboxes stay defined for every test, SetUp only resets the tasks.
  static void SetUpTestSuite() {
    PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
    H_DATABASE_vInit();
    ASSERT_EQ(L_MBOX_DefineSema(M_RADAR_DATA, SEMA_MBOX_RADAR_DATA), lsSUCCESS);
    ASSERT_EQ(L_MBOX_DefineSema(M_RADAR_SERVER, SEMA_MBOX_RADAR_SERVER), lsSUCCESS);
  }
  // Tests call SetUp again between cases to start each one from a fresh task in a radar view and
  // the active state.
  void SetUp() override {
    T_RADAR_DATA_vInit();
    // Notices come for changed values only: each key is moved away first.
    Key("CVEW", 10);
    Key("CVEW", 65);
    Key("CRSE", RADAR_STATE_NOT_PRESENT);
    Key("CRSE", RADAR_STATE_ACTIVE);
  }
};

TEST_F(RadarData, SectorRows) {
  struct CASE {
    U32 start, end;
    std::vector<std::pair<U32, U32>> blanked;  // inclusive row ranges
  };
  const CASE cases[] = {
      {100, 110, {{100, 108}}},
      {1000, 24, {{1000, 1023}, {0, 22}}},
      {300, 301, {}},
      {300, 300, {}},
      {1124, 1134, {{100, 108}}},  // reduced to a turn
  };
  for (const CASE& c : cases) {
    SetUp();
    Sector(c.start, c.end);
    for (U32 row = 0; row < 1024; ++row) {
      bool expected = false;
      for (const auto& [a, b] : c.blanked) expected = expected || (row >= a && row <= b);
      ASSERT_EQ(T_RADAR_DATA_u8RawLevel(row, 0) == 8 && T_RADAR_DATA_u8RawLevel(row, 511) == 8, expected)
          << c.start << ".." << c.end << " row " << row;
    }
  }
}

// The tick between the two sweeps at position 20 draws the first one, so the 100-byte sweep covers
// samples 0 to 199 only and 200 onward keep level 7. Of 1022..1025 only rows 1022 and 1023 are
// written, row 0 stays 0; rows 40 and 41 stay 0.
TEST_F(RadarData, LinesIntoRows) {
  // Two sweeps for one position within a tick: the later one stays.
  Send(10, 1, 256, 3);
  Send(10, 1, 256, 5);
  // A short sweep replaces the start of its row only.
  Send(20, 1, 256, 7);
  Tick();
  Send(20, 1, 100, 2);
  // A line of 512 bytes is cut to the row's 256.
  Send(30, 1, 512, 9);
  // Sweeps past position 1023 are dropped, the rest kept.
  Send(1022, 4, 256, 4);
  // Lengths a message cannot hold are refused.
  Send(40, 1, 256, 6, 43);
  Send(41, 1, 256, 6, RADAR_DATA_BYTES + 1);
  Tick();
  struct CASE {
    U32 row, sample;
    U8 level;
  };
  const CASE cases[] = {{10, 0, 5},   {10, 511, 5}, {20, 0, 2},   {20, 199, 2}, {20, 200, 7}, {20, 511, 7},
                        {30, 511, 9}, {1022, 5, 4}, {1023, 5, 4}, {0, 5, 0},    {40, 0, 0},   {41, 0, 0}};
  for (const CASE& c : cases) {
    EXPECT_EQ(T_RADAR_DATA_u8RawLevel(c.row, c.sample), c.level) << "row " << c.row << " sample " << c.sample;
  }
}

// A full turn with no tick fills the buffer; the two sweeps after it must each print the warning
// once and be lost, so after the tick row 0 still shows level 1, not 2.
TEST_F(RadarData, FullBuffer) {
  testing::internal::CaptureStdout();
  for (U32 p = 0; p < 1024; p += 4) Send(p, 4, 256, 1);
  Send(0, 1, 256, 2);
  Send(1, 1, 256, 2);
  const std::string trace = testing::internal::GetCapturedStdout();
  size_t count = 0;
  // Searching again from one past each hit counts every warning exactly once.
  for (size_t at = 0; (at = trace.find("WARNING: Control buffer full, discarding data", at)) != std::string::npos; ++at) {
    ++count;
  }
  EXPECT_EQ(count, 2u);
  Tick();
  EXPECT_EQ(T_RADAR_DATA_u8RawLevel(0, 0), 1);
}

// Sweep p is sent at level p % 15 + 1, so a pixel's level names the sweep drawn there:
// px[700][700] expects sweep 127, level 127 % 15 + 1 = 8. The centre 3x3 block and row and column
// 1023 stay 0.
TEST_F(RadarData, PictureGeometry) {
  for (U32 p = 0; p < 1024; ++p) Send(p, 1, 256, (int)(p % 15) + 1);
  Tick();
  const auto image = Picture();
  const auto& px = image->u8ImageLayout;
  for (int i = 510; i <= 512; ++i) {
    for (int j = 510; j <= 512; ++j) EXPECT_EQ(px[i][j], 0) << i << "," << j;
  }
  for (int i = 0; i < 1024; ++i) {
    EXPECT_EQ(px[1023][i], 0) << i;
    EXPECT_EQ(px[i][1023], 0) << i;
  }
  struct CASE {
    int x, y;
    U32 sweep;
  };
  const CASE cases[] = {{511, 600, 0},   {600, 511, 256}, {511, 400, 512}, {400, 511, 768},
                        {700, 700, 127}, {300, 300, 639}, {300, 722, 896}, {722, 300, 384}, {300, 700, 887}};
  for (const CASE& c : cases) EXPECT_EQ(px[c.x][c.y], c.sweep % 15 + 1) << c.x << "," << c.y;
  EXPECT_EQ(px[0][0], 0) << "outside the disc";
}

TEST_F(RadarData, ClearingStates) {
  struct CASE {
    U32 state;
    U32 timed;
    bool kept;
  };
  // kept means the level-9 pixel at [511][600] survives and CRDR is unchanged: READY only with
  // timed transmission, and AUTO_TUNE.
  const CASE cases[] = {{RADAR_STATE_READY, 1, true},          {RADAR_STATE_READY, 0, false},
                        {RADAR_STATE_NOT_PRESENT, 1, false},   {RADAR_STATE_STANDBY, 0, false},
                        {RADAR_STATE_AUTO_TUNE, 0, true},      {RADAR_STATE_MANUAL_TUNE, 0, false}};
  for (const CASE& c : cases) {
    SetUp();
    Send(0, 1, 256, 9);
    Tick();
    // CRXT is moved to the other value first so the data task gets a notice even when the value is
    // already set.
    Key("CRXT", 1 - c.timed);
    Key("CRXT", c.timed);
    const BOOLEAN before = Toggle();
    Key("CRSE", c.state);
    EXPECT_EQ(Picture()->u8ImageLayout[511][600] == 9, c.kept) << c.state << " timed " << c.timed;
    EXPECT_EQ(Toggle() == before, c.kept) << c.state;
  }
}

// Levels 0 to 15 times 17 give greys 0 to 255, packed as 5-6-5 bits: level 15 gives 31 << 11 | 63
// << 5 | 31 = 0xFFFF. The picture is indexed [x][y] and turned into rows of y.
void ExpectPictureGolden(const RADAR_IMAGE_DATA_STRUCT& image, const char* name) {
  std::vector<U16> pixels(1024 * 1024);
  for (int y = 0; y < 1024; ++y) {
    for (int x = 0; x < 1024; ++x) {
      const U32 g = image.u8ImageLayout[x][y] * 17u;
      pixels[(size_t)y * 1024 + x] = (U16)((g >> 3) << 11 | (g >> 2) << 5 | (g >> 3));
    }
  }
  ExpectMatchesGolden(pixels.data(), 1024, 1024, 1024, name);
}

TEST_F(RadarData, SceneGolden) {
  Turn();
  Tick();
  ExpectPictureGolden(*Picture(), "radar/scene");
  Sector(1000, 24);
  Tick();
  ExpectPictureGolden(*Picture(), "radar/scene_sector");
}

std::string InstallPath(const std::string& name) { return s_install.install + "/" + name; }

// RadarRecording7 is written with five bytes; new recordings must number on from it, 8 then 9, and
// leave it alone. CRRD goes 0 then 1 to start a recording and back to 0 to end it.
TEST_F(RadarData, RecordingNumbers) {
  std::filesystem::create_directories(s_install.install);
  for (const auto& e : std::filesystem::directory_iterator(s_install.install)) {
    if (e.path().filename().string().rfind("RadarRecording", 0) == 0) std::filesystem::remove(e.path());
  }
  { std::ofstream old(InstallPath("RadarRecording7")); old << "older"; }
  Key("CVEW", 10);
  Key("CRRD", 0);
  Key("CRRD", 1);
  Send(0, 4, 256);
  // With CVEW 10 the packet is not recorded and no file is made.
  EXPECT_FALSE(std::filesystem::exists(InstallPath("RadarRecording8"))) << "outside a radar view nothing is recorded";
  Key("CVEW", 65);
  Send(0, 4, 256);
  Send(4, 0, 256);
  Key("CRRD", 0);
  Key("CRRD", 1);
  Send(8, 4, 256);
  Key("CRRD", 0);
  EXPECT_EQ(std::filesystem::file_size(InstallPath("RadarRecording7")), 5u) << "an older recording is kept";
  // Recording 8 holds two records, the four-sweep packet and the one of no sweeps; recording 9
  // holds one.
  EXPECT_EQ(std::filesystem::file_size(InstallPath("RadarRecording8")), 2u * (4 + RADAR_RECORD_BYTES));
  EXPECT_EQ(std::filesystem::file_size(InstallPath("RadarRecording9")), 4u + RADAR_RECORD_BYTES);
}

// A turn of the scene recorded, renamed and replayed by the server in the
// simulation state: the replayed picture is the recorded one.
TEST_F(RadarData, RecordRenameReplay) {
  std::filesystem::create_directories(s_install.install);
  for (const auto& e : std::filesystem::directory_iterator(s_install.install)) {
    if (e.path().filename().string().rfind("RadarRecording", 0) == 0) std::filesystem::remove(e.path());
  }
  Key("CRRD", 0);
  Key("CRRD", 1);
  Turn();
  Key("CRRD", 0);
  Tick();
  const auto recorded = Picture();
  // The server in the simulation state replays the file by this name; the check below needs it to
  // read exactly the turn recorded here.
  std::filesystem::rename(InstallPath("RadarRecording1"), InstallPath("RadarRecording"));

  // The server's outgoing bytes go to Discard, which takes every buffer; the transport is reset at
  // the end so later tests do not use it.
  U_RADAR_SERVER_vSetTransport(&Discard);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_SIMULATION, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_RADAR_SERVER_vInit();
  T_RADAR_SERVER_vHandleSema(SEMA_MBOX_RADAR_SERVER);
  auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  run->Cmd = CMD_ID_RUN_SYSTEM;
  ASSERT_EQ(L_MBOX_Send(M_RADAR_SERVER, run, 3, 0), lsSUCCESS);
  T_RADAR_SERVER_vHandleSema(SEMA_MBOX_RADAR_SERVER);
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_READY);
  T_RADAR_DATA_vHandleSema(SEMA_MBOX_RADAR_DATA);  // READY, no timed transmission: the picture is cleared
  EXPECT_EQ(Picture()->u8ImageLayout[511][600], 0);
  // The warm-up timer switches transmission on 5 s later.
  T_RADAR_SERVER_vHandleSema(SEMA_TIMER_RADAR_WARMUP);
  T_RADAR_SERVER_vHandleSema(SEMA_MBOX_RADAR_SERVER);
  EXPECT_EQ(T_RADAR_SERVER_u32State(), RADAR_STATE_ACTIVE);
  T_RADAR_DATA_vHandleSema(SEMA_MBOX_RADAR_DATA);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), 65, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_RADAR_SERVER_vHandleSema(SEMA_MBOX_RADAR_SERVER);
  T_RADAR_DATA_vHandleSema(SEMA_MBOX_RADAR_DATA);
  // 256 playback timer events, as many as the packets Turn sent, each passed straight to the data
  // task.
  for (int i = 0; i < 256; ++i) {
    T_RADAR_SERVER_vHandleSema(SEMA_TIMER_RADAR_PLAYBACK);
    T_RADAR_DATA_vHandleSema(SEMA_MBOX_RADAR_DATA);
  }
  Tick();
  const auto replayed = Picture();
  // The whole picture must match byte for byte, not only the sampled pixels.
  EXPECT_EQ(memcmp(recorded.get(), replayed.get(), sizeof(RADAR_IMAGE_DATA_STRUCT)), 0);
  EXPECT_EQ(replayed->u8ImageLayout[511][811], 15) << "the ring";
  U_RADAR_SERVER_vSetTransport(nullptr);
}

// Entries of fpTangentTable4096 pinned within 1.0 at five rows from 0 to 511.
TEST(RadarTangents, PinnedRows) {
  const std::pair<int, float> rows[] = {{0, 2147483648.0f}, {128, 329472.0f}, {256, 158218.0f},
                                        {508, 66345.0f},    {511, 65737.0f}};
  for (const auto& [n, v] : rows) EXPECT_NEAR(fpTangentTable4096[n], v, 1.0f) << n;
}

}  // namespace
