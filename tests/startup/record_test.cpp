// Threading test: also runs under ThreadSanitizer.
// Sonar recordings on a card folder and their playback: the files as an
// independent reader in the test decodes them, the reader's results and
// delays by mode, damaged records, a card pulled mid-recording, the limit
// of 4-byte offsets, and recording and playback refusing each other. The
// card task runs for real (cards come and go through the fake mounter).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "source/common/mmc_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/core_upcalls.h"
#include "source/core/dd_sd.h"
#include "source/core/h_database.h"
#include "source/core/start.h"
#include "source/core/u_sound.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/platform/platform.h"
#include "source/startup/startup_install.h"
#include "source/startup/startup_upcalls.h"
#include "source/startup/t_mmc.h"
#include "source/startup/t_mmc_int.h"
#include "source/startup/t_mmc_record.h"
#include "source/startup/t_mmc_thumbs.h"
#include "source/ui/ui_install.h"
#include "tests/support/db_test_env.h"
#include "tests/support/wait_for.h"

namespace fs = std::filesystem;

// The comma expression runs the core, graphics, UI and startup installs in that order during
// static initialisation, before any test in this file starts; the stored true is never read.
static const bool s_bInstalled = (CORE_vInstall(), GRAPHICS_vInstall(), UI_vInstall(), STARTUP_vInstall(), true);

namespace {

// Every card folder the tests create lies under this install's base directory.
dbtest::TempInstall& s_install = dbtest::Install();
// The concatenated literals form the card identifier handed to the fake mounter on every insert
// into slot 0.
constexpr const char* kCid = "035344535530344780" "1234abcd" "00c5" "e1";
// Sync waits on this semaphore for the card task's answer to its message.
constexpr SEMA SEMA_ACK = SEMA_USER_TEST;

// Counts calls of the prepare-for-playback hook that SetUpTestSuite installs, so the BEGIN step
// can be checked by comparing the count before and after one read.
std::atomic<int> s_nPrepared{0};
void vPrepared(void) { s_nPrepared.fetch_add(1); }

// Drives the test clock from a background thread, 20 ms of clock for about 1 ms of real sleep, so
// the card task's timed work (periodic header updates, waits) happens quickly. The destructor
// stops and joins the thread, so only one pump should exist; the shared one lives until the global
// environment deletes it.
class ClockPump {
 public:
  ClockPump() {
    m_thread = std::thread([this] {
      while (!m_stop.load()) {
        // Pausing skips the advance but keeps the loop running, so the thread stays responsive to
        // m_stop.
        if (!m_paused.load()) PLATFORM_vTestClockAdvanceMs(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~ClockPump() {
    m_stop.store(true);
    m_thread.join();
  }
  // While paused the clock stands: a playback read takes no time.
  void Pause(bool b) { m_paused.store(b); }

 private:
  std::atomic<bool> m_paused{false};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Reads the CSD0 or CSD1 key; a missing key counts as not present, the same as a stored FALSE.
bool Present(int slot) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &b) && b;
}
// Round trip through the card task's mailbox after a card change: SendWait returns only when the
// reply arrives on SEMA_ACK or the wait of 3 runs out, and the test frees the message itself
// afterwards.
void Sync() {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_WRITE_TO_NVR;
  ASSERT_EQ(lsSUCCESS, L_MBOX_SendWait(M_MMC, m, 3, SEMA_ACK));
  H_MEMORY_vFree(m);
}
// Mounts the folder as the card in slot 0, waits until the card task reports CSD0, then syncs with
// the card task.
void Insert(const std::string& folder) {
  PLATFORM_SD_CARD card = {folder.c_str(), kCid, "SD", TRUE};
  ASSERT_TRUE(PLATFORM_bInsertCard(0, &card));
  ASSERT_TRUE(WaitFor([] { return Present(0); }));
  Sync();
}
// Removal counts as done only when CSD0 is off and the mount point no longer resolves to any host
// folder.
void Remove() {
  ASSERT_TRUE(PLATFORM_bRemoveCard(0));
  ASSERT_TRUE(WaitFor([] { return !Present(0) && PLATFORM_sMountedFolder(DD_SD_pcMountPoint(0), nullptr).empty(); }));
  Sync();
}

// Big-endian read, so bytes 00 00 01 2C give 300, the order in which the recorder writes every
// multi-byte field checked below.
U32 Be32(const U8* p) { return (U32)p[0] << 24 | (U32)p[1] << 16 | (U32)p[2] << 8 | p[3]; }
// A missing file gives an empty vector, because the failed stream yields no characters.
std::vector<U8> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<U8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// A missing key reads as 0, so tests that expect 0 cannot tell absence from a stored zero.
U32 Key(const char* key) {
  U32 v = 0;
  (void)H_DATABASE_bFetchU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v);
  return v;
}

// A ping as the processing task hands it over: samples i * 7 + seed.
struct Ping {
  std::vector<U8> samples;
  PING_DESCRIPTOR d{};
  // Only the first n of the PING_MAX_SAMPLES bytes are filled (seed 3 gives 3, 10, 17, …); the
  // full size lets the same object receive up to a full ping during playback.
  Ping(BEAM beam, U32 ms, U32 n, U8 seed) : samples(PING_MAX_SAMPLES) {
    for (U32 i = 0; i < n; ++i) samples[i] = (U8)(i * 7 + seed);
    d.Beam = beam;
    d.u32TimeStampMilliSeconds = ms;
    d.u32NumberOfSamples = n;
    // The descriptor points into this object's own buffer, so a copied Ping would still point at
    // the original's samples.
    d.pu8RawSonarData = samples.data();
    d.u8Transducer = 15;
    d.u32TransmitFrequencyHertz = beam == 0 ? 83000 : 200000;
    d.u8TransmitCycles = 12;
    d.u8TransmitPower = 200;
    d.u32SamplePeriodMicroSeconds = 26;
    d.u8NoiseLevel = 3;
    d.u8PeakNoiseLevel = 9;
    d.Location = {TRUE, -1234567, 7654321};
  }
};

class Recording : public ::testing::Test {
 public:
  // Also runs for the derived PlaybackModes suite; the s_pump check keeps the host folders, test
  // clock, mailboxes, card driver and card task from being set up twice in one process. The pump
  // starts before the card task, so the task sees a moving clock from its first step.
  static void SetUpTestSuite() {
    if (s_pump != nullptr) return;
    const std::string root = PLATFORM_pcHostRoot();
    for (const char* dir : {"/mnt/mmc0", "/mnt/mmc1", "/dev", "/sys/class/mmc_host/mmc1", "/sys/class/mmc_host/mmc2"})
      fs::create_directories(root + dir);
    PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
    s_pump = new ClockPump();
    START_vBindMailboxes();
    DD_SD_vInit();
    T_N_HISTORY_vPrepareForPlayback_Install(&vPrepared);
    L_TASK_Start(TASK_MMCTASK);
  }
  // Each test gets a fresh folder card1, card2, … mounted in slot 0. The keys written here are
  // what the recorder stamps into records and headers (SMDL 4711 shows up at header byte 4).
  // Deleting SFSR makes the next recording number 1, so every test finds its recording as R00001.
  void SetUp() override {
    static int n = 0;
    m_card = s_install.base + "/card" + std::to_string(++n);
    fs::create_directories(m_card);
    Insert(m_card);
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("ISPD"), 4.25f, P_NORMAL, D_SPEED, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), 12.34f, P_NORMAL, D_DEPTH, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 7654321, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingS32(FCID("ILON"), -1234567, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), 4711, P_NORMAL, D_UNSIGNED32, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("YSWA"), 1, P_NORMAL, D_UNSIGNED32, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_vDeleteEntry(FCID("SFSR"));
  }
  // Closes a recording without deleting it and any playback, and clears the offset bias, so a
  // failing test cannot leave state for the next one. Removal runs only if a test has not already
  // pulled the card.
  void TearDown() override {
    T_MMC_vCloseSonarMMCFiles(FALSE);
    (void)MMC_RECORD_bOpenPlaybackFile(FALSE, nullptr);
    MMC_RECORD_vSetOffsetBias(0);
    if (Present(0)) Remove();
  }
  // Records the pings: beams 0 and 1 alternating, 100 ms apart, beam 0
  // with 300 samples and beam 1 with 200.
  static std::vector<Ping> TwoBeams(int n) {
    std::vector<Ping> v;
    for (int i = 0; i < n; ++i) v.emplace_back((BEAM)(i % 2), 5000 + 100 * i, i % 2 ? 200 : 300, (U8)i);
    return v;
  }
  std::string Folder(const char* name = "R00001") const { return m_card + "/RECORD/" + name; }
  std::string m_card;
  // Shared by every test in the process; only PumpStop deletes it, after all suites have run.
  static inline ClockPump* s_pump = nullptr;
};

class PumpStop : public ::testing::Environment {
 public:
  void TearDown() override {
    delete Recording::s_pump;
    Recording::s_pump = nullptr;
  }
};
::testing::Environment* const s_pumpStop = ::testing::AddGlobalTestEnvironment(new PumpStop);

// ------------------------------------------------------------ the files

TEST_F(Recording, FilesDecodeFieldByFieldWithIndexAndThumbHeader) {
  // Beam 0 gets pings 0, 2 and 4 with 300 samples; beam 1 gets pings 1, 3 and 5 with 200.
  std::vector<Ping> pings = TwoBeams(6);
  // A simulated ping is written with the marker ending 0x20 instead of 0x21, checked at r below.
  pings[3].d.bSimulated = TRUE;
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  for (Ping& p : pings) T_MMC_vSaveRawDataToMMC(&p.d);
  T_MMC_vCloseSonarMMCFiles(FALSE);

  // Deleted in SetUp, the counter is 1 after the first recording.
  EXPECT_EQ(Key("SFSR"), 1u);
  ASSERT_TRUE(fs::is_directory(Folder()));
  EXPECT_FALSE(fs::exists(Folder() + "/B002.SON"));
  // Every record of each beam, at the offset its index entry gives.
  for (U32 beam = 0; beam < 2; ++beam) {
    char name[16];
    snprintf(name, sizeof name, "/B%03u.SON", beam);
    const std::vector<U8> son = Bytes(Folder() + name);
    snprintf(name, sizeof name, "/B%03u.IDX", beam);
    const std::vector<U8> idx = Bytes(Folder() + name);
    // Each index entry is 8 bytes, a time stamp then an offset into the .SON file, one per ping of
    // that beam.
    ASSERT_EQ(idx.size(), 3u * 8);
    size_t offset = 0;
    for (U32 k = 0; k < 3; ++k) {
      // Ping i of beam b is the k-th of its beam when i = 2k + b, so beam 1's entries are pings 1,
      // 3 and 5.
      const U32 i = 2 * k + beam;
      const Ping& p = pings[i];
      SCOPED_TRACE("ping " + std::to_string(i));
      EXPECT_EQ(Be32(&idx[8 * k]), 100 * i);  // time stamp since the first ping
      ASSERT_EQ(Be32(&idx[8 * k + 4]), offset);
      const U8* r = &son[offset];
      EXPECT_EQ(Be32(r), i == 3 ? 0xC0DEAB20u : 0xC0DEAB21u);
      // Each field is a tag byte followed by its value, and the tag's top two bits give the
      // value's size: 0b10 four bytes (0x80 at 4, value 5..8, next tag at 9), 0b01 one byte (0x50
      // at 39, value at 40), 0b00 none (0x21 at 66). The record head is therefore 67 bytes, and
      // the samples start at 67.
      const U8 tags[] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x87, 0x50, 0x51, 0x92, 0x53, 0x54, 0x95, 0x56, 0x57, 0xA0, 0x21};
      const U8 at[] = {4, 9, 14, 19, 24, 29, 34, 39, 41, 43, 48, 50, 52, 57, 59, 61, 66};
      for (size_t t = 0; t < sizeof tags; ++t) EXPECT_EQ(r[at[t]], tags[t]) << "tag at " << (int)at[t];
      EXPECT_EQ(Be32(r + 5), i);
      EXPECT_EQ(Be32(r + 10), 100 * i);
      EXPECT_EQ((S32)Be32(r + 15), -1234567);
      EXPECT_EQ((S32)Be32(r + 20), 7654321);
      EXPECT_EQ(Be32(r + 25), 0x00010000u);  // a valid heading of 0
      // ISPD 4.25 is stored as 42, with the 0x10000 bit beside it.
      EXPECT_EQ(Be32(r + 30), 0x10000u + 42);
      // IDEP 12.34 is stored as 123.
      EXPECT_EQ(Be32(r + 35), 123u);
      EXPECT_EQ(r[40], beam);
      EXPECT_EQ(r[42], 15);
      EXPECT_EQ(Be32(r + 44), beam == 0 ? 83000u : 200000u);
      EXPECT_EQ(r[49], 12);
      EXPECT_EQ(r[51], 200);
      EXPECT_EQ(Be32(r + 53), 26u);
      EXPECT_EQ(r[58], 3);
      EXPECT_EQ(r[60], 9);
      ASSERT_EQ(Be32(r + 62), p.d.u32NumberOfSamples);
      EXPECT_TRUE(std::equal(r + 67, r + 67 + p.d.u32NumberOfSamples, p.samples.begin()));
      // A record is 67 + samples bytes long: 367 for beam 0 and 267 for beam 1.
      offset += 67 + p.d.u32NumberOfSamples;
    }
    // Records follow each other with no padding and nothing after the last one.
    EXPECT_EQ(son.size(), offset);
  }
  const std::vector<U8> h = Bytes(m_card + "/RECORD/R00001.DAT");
  ASSERT_EQ(h.size(), 64u);
  EXPECT_EQ(h[0], 193);
  EXPECT_EQ(h[1], 1);
  EXPECT_EQ(h[3], 1);
  EXPECT_EQ(Be32(&h[4]), 4711u);
  EXPECT_EQ((S32)Be32(&h[24]), -1234567);
  EXPECT_EQ((S32)Be32(&h[28]), 7654321);
  EXPECT_EQ(std::string((const char*)&h[32]), "R00001.SON");
  // Six pings in all; the last one's relative time is 500, and the last record written (ping 5,
  // beam 1) was 267 bytes.
  EXPECT_EQ(Be32(&h[44]), 6u);
  EXPECT_EQ(Be32(&h[48]), 500u);
  EXPECT_EQ(Be32(&h[52]), 67u + 200);
  EXPECT_EQ(Be32(&h[56]), 100u);
  // One bit per beam that has files: beams 0 and 1 give 3.
  EXPECT_EQ(Be32(&h[60]), 3u);
}

// Starting from 99999, the next number wraps to 1; R00001 already exists, so the recording takes
// 2.
TEST_F(Recording, NumbersWrapAndSkipTakenFolders) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SFSR"), 99999, P_NORMAL, D_UNSIGNED32, nullptr, DB_NO_TIMEOUT);
  fs::create_directories(m_card + "/RECORD/R00001");
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  T_MMC_vCloseSonarMMCFiles(FALSE);
  EXPECT_EQ(Key("SFSR"), 2u);
  // Without a ping the thumb header stays empty.
  EXPECT_EQ(fs::file_size(m_card + "/RECORD/R00002.DAT"), 0u);
  // Removing deletes the folder and its header.
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  Ping p(0, 1, 10, 1);
  T_MMC_vSaveRawDataToMMC(&p.d);
  // TRUE removes the recording: R00003's folder and its header are both gone afterwards.
  T_MMC_vCloseSonarMMCFiles(TRUE);
  EXPECT_FALSE(fs::exists(Folder("R00003")));
  EXPECT_FALSE(fs::exists(m_card + "/RECORD/R00003.DAT"));
}

// ------------------------------------------------------------ playback

struct STEP {
  // Read result as returned: 0 nothing, 1 a ping, 2 a beam's end, and 238 as listed in the table.
  U32 result;
  int beam;  // -1: not looked at
  U32 delay;
};
struct MODE_CASE {
  const char* name;
  std::vector<std::pair<PLAYBACK_MODE_TYPE, int>> modes;  // mode and reads in it
  std::vector<STEP> steps;
};

class PlaybackModes : public Recording, public ::testing::WithParamInterface<MODE_CASE> {};

// Twelve pings put beam 0 at 0 to 1000 ms and beam 1 at 100 to 1100 ms. The clock is paused during
// the reads, so the delays come out exact and do not depend on scheduling.
TEST_P(PlaybackModes, ResultsAndDelays) {
  std::vector<Ping> pings = TwoBeams(12);
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  for (Ping& p : pings) T_MMC_vSaveRawDataToMMC(&p.d);
  T_MMC_vCloseSonarMMCFiles(FALSE);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CRST"), 1000, P_NORMAL, D_DATETIME, nullptr, DB_NO_TIMEOUT);
  ASSERT_TRUE(MMC_RECORD_bOpenPlaybackFile(TRUE, "/mnt/mmc0/RECORD/R00001.DAT"));
  Ping out(0, 0, 0, 0);
  std::vector<STEP> got;
  s_pump->Pause(true);
  for (const auto& [mode, reads] : GetParam().modes) {
    for (int i = 0; i < reads; ++i) {
      U32 delay = 0;
      BOOLEAN seek = FALSE;
      // Set to 255 before each read; the beam is recorded only for reads that return something.
      out.d.Beam = 255;
      const U32 r = T_MMC_u32ReadPingFromMMC(&out.d, &delay, mode, &seek);
      got.push_back({r, r == MMC_READ_NOTHING ? -1 : (int)out.d.Beam, delay});
    }
  }
  s_pump->Pause(false);
  ASSERT_EQ(got.size(), GetParam().steps.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].result, GetParam().steps[i].result) << "read " << i;
    EXPECT_EQ(got[i].beam, GetParam().steps[i].beam) << "read " << i;
    EXPECT_EQ(got[i].delay, GetParam().steps[i].delay) << "read " << i;
  }
}

// Beam 0 at 0, 200, ... 1000 ms, beam 1 at 100, 300, ... 1100 ms: blank
// delays of 200 ms. The delay is the time until the next ping of either
// beam; the last ping of a beam is its end (result 2). Blank steps follow
// the beams' delays (a beam due at once is given 100 ms).
INSTANTIATE_TEST_SUITE_P(
    Table, PlaybackModes,
    ::testing::Values(
        MODE_CASE{"forward",
                  {{PLAYBACK_MODE_FORWARD, 13}},
                  {{1, 0, 100}, {1, 1, 100}, {1, 0, 100}, {1, 1, 100}, {1, 0, 100}, {1, 1, 100}, {1, 0, 100},
                   {1, 1, 100}, {1, 0, 100}, {1, 1, 100}, {2, 0, 10}, {2, 1, 10}, {2, 0, 10}}},
        MODE_CASE{"slow", {{PLAYBACK_MODE_FORWARD_SLOW, 2}}, {{1, 0, 200}, {1, 1, 200}}},
        MODE_CASE{"2x skips every second ping of a beam",
                  {{PLAYBACK_MODE_2XFORWARD, 4}},
                  {{1, 0, 50}, {1, 1, 50}, {0, -1, 5}, {0, -1, 5}}},
        MODE_CASE{"4x", {{PLAYBACK_MODE_4XFORWARD, 3}}, {{1, 0, 25}, {1, 1, 25}, {0, -1, 5}}},
        MODE_CASE{"pause reads nothing", {{PLAYBACK_MODE_PAUSED, 2}}, {{0, -1, 300}, {0, -1, 300}}},
        MODE_CASE{"begin pauses at the start",
                  {{PLAYBACK_MODE_FORWARD, 2}, {PLAYBACK_MODE_BEGIN, 1}, {PLAYBACK_MODE_FORWARD, 1}},
                  {{1, 0, 100}, {1, 1, 100}, {0, -1, 300}, {1, 0, 100}}},
        MODE_CASE{"reverse from the start runs into the blank stretch",
                  {{PLAYBACK_MODE_REVERSE, 3}, {PLAYBACK_MODE_REVERSE_SLOW, 1}},
                  {{238, 0, 200}, {238, 1, 100}, {238, 0, 200}, {238, 1, 200}}},
        MODE_CASE{"end fills backwards without publishing",
                  {{PLAYBACK_MODE_END, 1}, {PLAYBACK_MODE_END_FILL, 3}},
                  {{0, -1, 50}, {1, 1, 5}, {1, 0, 5}, {1, 1, 5}}}),
    [](const ::testing::TestParamInfo<MODE_CASE>& info) {
      std::string n;
      // Test names may hold only letters, digits and underscores, so "2x skips …" becomes
      // "2x_skips_every_second_ping_of_a_beam".
      for (const char* c = info.param.name; *c; ++c) n += isalnum((unsigned char)*c) ? *c : '_';
      return n;
    });

TEST_F(Recording, PlayedPingsCarryTheRecordedFieldsAndPublishKeys) {
  std::vector<Ping> pings = TwoBeams(6);
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  for (Ping& p : pings) T_MMC_vSaveRawDataToMMC(&p.d);
  T_MMC_vCloseSonarMMCFiles(FALSE);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CRST"), 1000, P_NORMAL, D_DATETIME, nullptr, DB_NO_TIMEOUT);
  // Deleted so that the later fetch proves playback itself wrote the heading.
  H_DATABASE_vDeleteEntry(FCID("IHDG"));
  ASSERT_TRUE(MMC_RECORD_bOpenPlaybackFile(TRUE, "/mnt/mmc0/RECORD/R00001.DAT"));
  Ping out(0, 0, 0, 0);
  U32 delay = 0;
  BOOLEAN seek = FALSE;
  for (int i = 0; i < 2; ++i) {
    // MMC_READ_PING is 1, the same value as the ping steps in the table.
    ASSERT_EQ(T_MMC_u32ReadPingFromMMC(&out.d, &delay, PLAYBACK_MODE_FORWARD, &seek), MMC_READ_PING);
    const Ping& in = pings[i];
    EXPECT_EQ(out.d.Beam, in.d.Beam);
    EXPECT_EQ(out.d.u32NumberOfSamples, in.d.u32NumberOfSamples);
    EXPECT_TRUE(std::equal(in.samples.begin(), in.samples.begin() + in.d.u32NumberOfSamples, out.samples.begin()));
    EXPECT_EQ(out.d.u32TransmitFrequencyHertz, in.d.u32TransmitFrequencyHertz);
    EXPECT_EQ(out.d.u8Transducer, 15);
    EXPECT_EQ(out.d.u8TransmitCycles, 12);
    EXPECT_EQ(out.d.Location.s32LatitudeMM, 7654321);
    EXPECT_TRUE(out.d.Location.bPositionValid);
    EXPECT_FALSE(out.d.bSimulated);
    EXPECT_FALSE(out.d.bReversePing);
    EXPECT_EQ(out.d.u32PingIndex, (U32)i);
  }
  F32 heading = -1;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("IHDG"), &heading));
  EXPECT_EQ(heading, 0.0f);  // valid 0 played back as 0
  F32 speed = 0;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("ISOG"), &speed));
  // The 42 in the record plays back as 4.2, so the 4.25 written in SetUp is not restored.
  EXPECT_NEAR(speed, 4.2f, 1e-4);
  EXPECT_EQ(Key("CPTS"), 15u);
  EXPECT_EQ(Key("CPFL"), 83000u);
  EXPECT_EQ(Key("CPF2"), 200000u);
  // IDTM takes the CRST value written before playback opened.
  EXPECT_EQ(Key("IDTM"), 1000u);
  // A seek request waits for its positions, then plays from them.
  seek = TRUE;
  // While a seek is pending and no positions have been given, each read returns nothing and asks
  // to be called again after 100 ms.
  EXPECT_EQ(T_MMC_u32ReadPingFromMMC(&out.d, &delay, PLAYBACK_MODE_FORWARD, &seek), MMC_READ_NOTHING);
  EXPECT_EQ(delay, 100u);
  const U32 at[4] = {200, 300, 0xFFFFFFFF, 0xFFFFFFFF};
  // One position per entry; the read that follows returns the ping at 200 ms and clears the seek
  // flag.
  T_MMC_vSeekPingsInPlaybackFile(at);
  EXPECT_EQ(T_MMC_u32ReadPingFromMMC(&out.d, &delay, PLAYBACK_MODE_FORWARD, &seek), MMC_READ_PING);
  EXPECT_FALSE(seek);
  EXPECT_EQ(out.d.u32TimeStampMilliSeconds, 200u);
  // Begin prepares the history and pauses.
  const int prepared = s_nPrepared.load();
  EXPECT_EQ(T_MMC_u32ReadPingFromMMC(&out.d, &delay, PLAYBACK_MODE_BEGIN, &seek), MMC_READ_NOTHING);
  EXPECT_EQ(s_nPrepared.load(), prepared + 1);
  EXPECT_EQ(Key("CPSP"), (U32)PLAYBACK_MODE_PAUSED_BEGIN);
  // Cleanup removes keys that playback published, such as IHDG.
  T_MMC_vCleanupDatabaseAfterPlayback();
  EXPECT_FALSE(H_DATABASE_bFetchFloat(FCID("IHDG"), &heading));
}

// The played position also goes out in degrees; the bytes per ping are
// those of the played file (the size of the first played record, then the
// distance between two pings of the reference beam, whatever was recorded
// last); without a ping the time shown only moves the way the mode plays.
TEST_F(Recording, PlaybackPublishesDegreesBytesPerPingAndTimeByDirection) {
  // Records of 367 bytes (beam 0) and 267 bytes (beam 1) alternate in the .SON files.
  std::vector<Ping> pings = TwoBeams(6);  // beam 0: 367-byte records, beam 1: 267
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  for (Ping& p : pings) T_MMC_vSaveRawDataToMMC(&p.d);
  T_MMC_vCloseSonarMMCFiles(FALSE);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CSBP"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  // Deleted so that the later fetch proves playback wrote the latitude in degrees.
  H_DATABASE_vDeleteEntry(FCID("ILTD"));
  ASSERT_TRUE(MMC_RECORD_bOpenPlaybackFile(TRUE, "/mnt/mmc0/RECORD/R00001.DAT"));
  Ping out(0, 0, 0, 0);
  U32 delay = 0;
  BOOLEAN seek = FALSE;
  ASSERT_EQ(T_MMC_u32ReadPingFromMMC(&out.d, &delay, PLAYBACK_MODE_FORWARD, &seek), MMC_READ_PING);
  // The first played record's own size, 67 + 300.
  EXPECT_EQ(Key("CRPB"), 367u);
  F32 lat = 0, lon = 0;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("ILTD"), &lat));
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("ILND"), &lon));
  // The position (7654321, -1234567) in the unit's Mercator metres.
  EXPECT_NEAR(lat, 56.6549, 1e-3);
  EXPECT_NEAR(lon, -11.0897, 1e-3);
  // Beam 1 at 100 ms: only the offset moves.
  ASSERT_EQ(T_MMC_u32ReadPingFromMMC(&out.d, &delay, PLAYBACK_MODE_FORWARD, &seek), MMC_READ_PING);
  EXPECT_EQ(Key("CRPB"), 367u);
  // The time shown stays 0 after the beam 1 ping at 100 ms.
  EXPECT_EQ(Key("CRTS"), 0u);
  struct {
    PLAYBACK_MODE_TYPE mode;
    U32 crts;
  } const cases[] = {{PLAYBACK_MODE_REVERSE, 0}, {PLAYBACK_MODE_END_FILL, 0}, {PLAYBACK_MODE_FORWARD, 100}};
  for (const auto& c : cases) {
    T_MMC_vUpdateViewParameters(nullptr, c.mode);
    EXPECT_EQ(Key("CRTS"), c.crts) << "mode " << (U32)c.mode;
  }
  // Beam 0 again at 200 ms: the two records since its last ping.
  ASSERT_EQ(T_MMC_u32ReadPingFromMMC(&out.d, &delay, PLAYBACK_MODE_FORWARD, &seek), MMC_READ_PING);
  EXPECT_EQ(out.d.Beam, 0);
  // The distance from beam 0's record at offset 0 to its next one at 634: 367 + 267.
  EXPECT_EQ(Key("CRPB"), 367u + 267u);
  EXPECT_EQ(Key("CRTS"), 200u);
  T_MMC_vCleanupDatabaseAfterPlayback();
  EXPECT_FALSE(H_DATABASE_bFetchFloat(FCID("ILTD"), &lat));
}

// ------------------------------------------------------------ damaged records

// A well-formed record of n samples.
std::vector<U8> GoodRecord(U32 n) {
  std::vector<U8> samples(PING_MAX_SAMPLES + 10, 0x5A);
  PING_DESCRIPTOR d{};
  d.Beam = 1;
  d.u32NumberOfSamples = n;
  MMC_RECORD_FIELDS f{MMC_RECORD_MARKER_LIVE, 4, 500, 0, 0, 0};
  std::vector<U8> r(MMC_RECORD_HEAD_BYTES);
  MMC_RECORD_vEncodeHead(&d, &f, r.data());
  r.insert(r.end(), samples.begin(), samples.begin() + std::min<U32>(n, (U32)samples.size()));
  return r;
}

struct PARSE_CASE {
  const char* name;
  std::vector<U8> record;
  bool ok;
  U32 samples;
  U8 beam;
};

// The extra bytes go at 61, just before the count tag 0xA0, so the parser must skip 0x9F+4,
// 0x7F+1, 0xDF+8 and 0x3F by size alone and still reach the count and samples.
std::vector<U8> WithExtraTag(std::vector<U8> head) {
  // Unknown tags of each size class before the count: 4, 1, 8 and 0 bytes.
  const U8 extra[] = {0x9F, 1, 2, 3, 4, 0x7F, 5, 0xDF, 1, 2, 3, 4, 5, 6, 7, 8, 0x3F};
  head.insert(head.begin() + 61, extra, extra + sizeof extra);
  return head;
}
// Puts the 0x21 sample block with 10 bytes before the 0xA0 count, an order the parser must reject.
std::vector<U8> SamplesBeforeCount() {
  std::vector<U8> r = GoodRecord(10);
  std::vector<U8> out(r.begin(), r.begin() + 61);
  out.push_back(0x21);
  out.insert(out.end(), 10, 1);
  out.push_back(0xA0);
  out.insert(out.end(), {0, 0, 0, 10});
  return out;
}
// 30 stops inside the value that starts at 30; 66 keeps the count but drops the 0x21 tag.
std::vector<U8> Cut(std::vector<U8> r, size_t n) {
  r.resize(n);
  return r;
}
// Rewrites the marker's last byte: 0x21 live, 0x20 simulated, 0xC1 also accepted, 0x22 refused.
std::vector<U8> Marker(std::vector<U8> r, U8 last) {
  r[3] = last;
  return r;
}
// Overwrites the count at 62..65, big-endian, leaving the samples actually present unchanged.
std::vector<U8> Count(std::vector<U8> r, U32 n) {
  r[62] = (U8)(n >> 24);
  r[63] = (U8)(n >> 16);
  r[64] = (U8)(n >> 8);
  r[65] = (U8)n;
  return r;
}

class Parse : public ::testing::TestWithParam<PARSE_CASE> {};

TEST_P(Parse, Record) {
  // Filled with 0xEE, so the checks below can see that the parser copied exactly the reported
  // count: the last copied byte is 0x5A and the next one is still 0xEE.
  std::vector<U8> raw(PING_MAX_SAMPLES, 0xEE);
  PING_DESCRIPTOR d{};
  d.pu8RawSonarData = raw.data();
  MMC_RECORD_FIELDS f{};
  const std::vector<U8>& r = GetParam().record;
  EXPECT_EQ(MMC_RECORD_bParse(r.data(), r.size(), &d, &f) != FALSE, GetParam().ok);
  if (!GetParam().ok) return;
  EXPECT_EQ(d.u32NumberOfSamples, GetParam().samples);
  EXPECT_EQ(d.Beam, GetParam().beam);
  if (GetParam().samples > 0) {
    EXPECT_EQ(raw[GetParam().samples - 1], 0x5A);
  }
  if (GetParam().samples < PING_MAX_SAMPLES) {
    EXPECT_EQ(raw[GetParam().samples], 0xEE);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Parse,
    ::testing::Values(PARSE_CASE{"good", GoodRecord(100), true, 100, 1},
                      PARSE_CASE{"simulated marker", Marker(GoodRecord(5), 0x20), true, 5, 1},
                      PARSE_CASE{"accepted marker C1", Marker(GoodRecord(5), 0xC1), true, 5, 1},
                      PARSE_CASE{"foreign marker", Marker(GoodRecord(5), 0x22), false, 0, 0},
                      PARSE_CASE{"unknown tags skipped by size", WithExtraTag(GoodRecord(7)), true, 7, 1},
                      PARSE_CASE{"samples before their count", SamplesBeforeCount(), false, 0, 0},
                      PARSE_CASE{"field runs into the next record", Cut(GoodRecord(0), 30), false, 0, 0},
                      PARSE_CASE{"no sample block", Cut(GoodRecord(0), 66), false, 0, 0},
                      PARSE_CASE{"count above the buffer is capped", GoodRecord(PING_MAX_SAMPLES + 10), true,
                                 PING_MAX_SAMPLES, 1},
                      PARSE_CASE{"count above the bytes present is capped", Count(GoodRecord(20), 40000), true, 20,
                                 1}),
    [](const ::testing::TestParamInfo<PARSE_CASE>& info) {
      std::string n;
      for (const char* c = info.param.name; *c; ++c) n += isalnum((unsigned char)*c) ? *c : '_';
      return n;
    });

TEST_F(Recording, DamagedRecordsAreSkippedAndFiveInARowGiveUpOnce) {
  std::vector<Ping> pings;
  // Nine beam-0 pings of 50 samples each, so every record is 117 bytes and record i starts at i ×
  // 117.
  for (int i = 0; i < 9; ++i) pings.emplace_back(0, 100 * i, 50, (U8)i);
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  for (Ping& p : pings) T_MMC_vSaveRawDataToMMC(&p.d);
  T_MMC_vCloseSonarMMCFiles(FALSE);
  // Records 1 and 3 to 7 lose their marker.
  {
    std::fstream son(Folder() + "/B000.SON", std::ios::in | std::ios::out | std::ios::binary);
    for (int i : {1, 3, 4, 5, 6, 7}) {
      son.seekp((std::streamoff)(i * (67 + 50)));
      // Overwrites the marker's first byte, so these records fail to parse.
      son.put('X');
    }
  }
  ASSERT_TRUE(MMC_RECORD_bOpenPlaybackFile(TRUE, "/mnt/mmc0/RECORD/R00001.DAT"));
  Ping out(0, 0, 0, 0);
  std::vector<std::pair<U32, U32>> got;  // result, time stamp
  for (int i = 0; i < 5; ++i) {
    U32 delay = 0;
    BOOLEAN seek = FALSE;
    // Sentinel, so a read that returns a ping must have written its own time stamp.
    out.d.u32TimeStampMilliSeconds = 0xFFFF;
    const U32 r = T_MMC_u32ReadPingFromMMC(&out.d, &delay, PLAYBACK_MODE_FORWARD, &seek);
    got.push_back({r, r == MMC_READ_PING ? out.d.u32TimeStampMilliSeconds : delay});
  }
  EXPECT_EQ(got[0], (std::pair<U32, U32>{1, 0}));
  // Record 1 is skipped, and the same read returns record 2 at 200 ms.
  EXPECT_EQ(got[1], (std::pair<U32, U32>{1, 200}));
  // Records 3 to 7 are five bad records in a row; this read gives up and returns nothing with a
  // 100 ms delay instead of searching further.
  EXPECT_EQ(got[2], (std::pair<U32, U32>{0, 100}));  // five skipped in a row: gives up once
  EXPECT_EQ(got[3], (std::pair<U32, U32>{2, 10}));  // record 8 is the beam's last
}

// ------------------------------------------------------------ failures

TEST_F(Recording, CardPulledKeepsEveryPingUpToTheLastUpdate) {
  // An earlier recording stays untouched.
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  Ping first(0, 0, 30, 1);
  T_MMC_vSaveRawDataToMMC(&first.d);
  T_MMC_vCloseSonarMMCFiles(FALSE);
  const std::vector<U8> before = Bytes(m_card + "/RECORD/R00001.DAT");

  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CSRE"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  // 0 to 4.9 s: updates at 0, 2.0 and 4.0 s (pings 0, 20 and 40).
  for (int i = 0; i < 50; ++i) {
    Ping p(0, 10000 + 100 * i, 40, (U8)i);
    T_MMC_vSaveRawDataToMMC(&p.d);
  }
  ASSERT_TRUE(PLATFORM_bRemoveCard(0));
  // The first ping written after the card is gone; it is what makes the recorder notice the
  // failure.
  Ping late(0, 15000, 40, 99);
  T_MMC_vSaveRawDataToMMC(&late.d);
  EXPECT_FALSE(MMC_RECORD_bRecording());
  EXPECT_EQ(T_MMC_eSaveStatus(), MMC_WRITE_ERROR);
  BOOLEAN on = TRUE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("CSRE"), &on));
  EXPECT_FALSE(on);
  ASSERT_TRUE(WaitFor([] { return !Present(0); }));
  Sync();

  Insert(m_card);
  // The earlier recording's header is byte for byte unchanged.
  EXPECT_EQ(Bytes(m_card + "/RECORD/R00001.DAT"), before);
  EXPECT_EQ(MMC_THUMBS_u32InList(), 2u);  // both listed in the review view
  const std::vector<U8> h = Bytes(m_card + "/RECORD/R00002.DAT");
  ASSERT_EQ(h.size(), 64u);
  EXPECT_EQ(Be32(&h[44]), 41u);  // pings 0 to 40
  // Pings 0 to 40 were kept; the last of them is at 4000 ms.
  EXPECT_EQ(Be32(&h[48]), 4000u);
  EXPECT_GE(fs::file_size(Folder("R00002") + "/B000.IDX"), 41u * 8);
  ASSERT_TRUE(MMC_RECORD_bOpenPlaybackFile(TRUE, "/mnt/mmc0/RECORD/R00002.DAT"));
  Ping out(0, 0, 0, 0);
  int played = 0;
  for (int i = 0; i < 200; ++i) {
    U32 delay = 0;
    BOOLEAN seek = FALSE;
    const U32 r = T_MMC_u32ReadPingFromMMC(&out.d, &delay, PLAYBACK_MODE_FORWARD, &seek);
    if (r != MMC_READ_PING) break;
    ASSERT_EQ(out.d.u32TimeStampMilliSeconds, 100u * played);
    // Seed i makes samples[1] equal to 7 + i, tying each played ping to its position in the
    // recording.
    ASSERT_EQ(out.samples[1], (U8)(7 + played));
    ++played;
  }
  EXPECT_GE(played, 40);  // all but the beam's last, which ends it
}

TEST_F(Recording, OffsetsBeyondFourByteLimitEndTheRecordingKept) {
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  // Set after opening, so the first record lands at 0x7FFFFFFF − 334. With 167-byte records, the
  // third starts at exactly 0x7FFFFFFF and the fourth would pass it, which ends the recording with
  // three pings kept.
  MMC_RECORD_vSetOffsetBias(0x7FFFFFFFLL - 2 * (67 + 100));
  for (int i = 0; i < 4; ++i) {
    Ping p(0, 100 * i, 100, (U8)i);
    T_MMC_vSaveRawDataToMMC(&p.d);
  }
  EXPECT_FALSE(MMC_RECORD_bRecording());
  EXPECT_EQ(T_MMC_eSaveStatus(), MMC_FILE_TOO_BIG);
  const std::vector<U8> idx = Bytes(Folder() + "/B000.IDX");
  ASSERT_EQ(idx.size(), 3u * 8);  // offsets up to 0x7FFFFFFF
  EXPECT_EQ(Be32(&idx[16 + 4]), 0x7FFFFFFFu);
  EXPECT_EQ(Be32(&Bytes(m_card + "/RECORD/R00001.DAT")[44]), 3u);
}

TEST_F(Recording, RecordingAndPlaybackRefuseEachOther) {
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  Ping p(0, 0, 10, 1);
  T_MMC_vSaveRawDataToMMC(&p.d);
  // Playback cannot open while a recording runs, even the recording's own file.
  EXPECT_FALSE(MMC_RECORD_bOpenPlaybackFile(TRUE, "/mnt/mmc0/RECORD/R00001.DAT"));
  T_MMC_vCloseSonarMMCFiles(FALSE);
  ASSERT_TRUE(MMC_RECORD_bOpenPlaybackFile(TRUE, "/mnt/mmc0/RECORD/R00001.DAT"));
  EXPECT_FALSE(T_MMC_bOpenSonarMMCFiles());
  // Closing playback reports TRUE.
  EXPECT_TRUE(MMC_RECORD_bOpenPlaybackFile(FALSE, nullptr));
  // No card at all: nothing starts.
  Remove();
  EXPECT_FALSE(T_MMC_bOpenSonarMMCFiles());
}

// What the sound task was asked for since the last call (nobody serves its
// mailbox here): "register NAME" and "play NAME" for registered sounds,
// "play tone N" for standard ones. Requests already read stay in s_sounds.
std::vector<std::string> s_sounds;
// Drains the sound mailbox, turns each request into text, and frees every message once read.
// Anything other than register or play is freed without a trace.
const std::vector<std::string>& Sounds() {
  while (void* m = L_MBOX_Receive(M_SOUND)) {
    const auto* g = static_cast<const GENERIC_MESSAGE*>(m);
    if (g->Cmd == CMD_ID_REGISTER_SOUND) {
      const auto* r = static_cast<const MSG_REGISTER_SOUND*>(m);
      s_sounds.push_back(std::string("register ") + (r->pSound != nullptr ? r->pSound->name : "?"));
    } else if (g->Cmd == CMD_ID_PLAY_SOUND) {
      const auto* p = static_cast<const MSG_PLAY_SOUND*>(m);
      s_sounds.push_back(p->StandardSoundID == TONE_USE_CUSTOM && p->pSound != nullptr
                             ? std::string("play ") + p->pSound->name
                             : "play tone " + std::to_string((int)p->StandardSoundID));
    }
    H_MEMORY_vFree(m);
  }
  return s_sounds;
}
// Counts over everything received so far, so callers compare against an earlier count when they
// need only new requests.
size_t Count(const std::string& what) { return (size_t)std::count(Sounds().begin(), Sounds().end(), what); }

// The card task registers its two result sounds when it starts; a write
// error, the size limit and a full card each play the failure sound once
// (not the key click), with the status the message layer shows.
TEST_F(Recording, WriteErrorSizeLimitAndFullCardPlayTheFailureSound) {
  // The card task registered these when it started in SetUpTestSuite, so the counts do not depend
  // on this test's cases.
  EXPECT_EQ(Count("register action_complete_sound"), 1u);
  EXPECT_EQ(Count("register action_failed_sound"), 1u);
  struct Case {
    const char* name;
    std::function<void()> provoke;
    SAVE_STATUS status;
    bool click;  // the size limit also gives the bad key click, after the sound
  };
  const std::vector<Case> cases = {
      {"write error", [] { ASSERT_TRUE(PLATFORM_bRemoveCard(0)); }, MMC_WRITE_ERROR, false},
      {"size limit", [] { MMC_RECORD_vSetOffsetBias(0x7FFFFFFFLL); }, MMC_FILE_TOO_BIG, true},
      {"card full", [] {}, MMC_FULL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The write-error case pulls the card, so the next case mounts it again.
    if (!Present(0)) Insert(m_card);
    MMC_RECORD_vLimitFreeKB(std::string(c.name) == "card full" ? 300 : 0);
    ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
    Ping first(0, 0, 100, 1);
    T_MMC_vSaveRawDataToMMC(&first.d);
    ASSERT_TRUE(MMC_RECORD_bRecording());
    // Reset after the first good ping, so the loop below stops at the first failure.
    T_MMC_vSetStatus(SUCCESS);
    const size_t before = Count("play action_failed_sound");
    // Takes every pending bad-click signal without waiting, so only a click caused by this case is
    // seen.
    while (L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == lsSUCCESS) {
    }
    c.provoke();
    // 20,000 samples a ping: a card with 300 KiB free is full after five.
    for (int i = 1; i <= 8 && T_MMC_eSaveStatus() == SUCCESS; ++i) {
      Ping p(0, 100 * i, 20000, (U8)i);
      T_MMC_vSaveRawDataToMMC(&p.d);
    }
    EXPECT_EQ(T_MMC_eSaveStatus(), c.status);
    EXPECT_EQ(Count("play action_failed_sound"), before + 1);
    EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == lsSUCCESS, c.click);
    EXPECT_EQ(Count("play tone 4"), 0u);
    T_MMC_vCloseSonarMMCFiles(FALSE);
    MMC_RECORD_vSetOffsetBias(0);
    MMC_RECORD_vLimitFreeKB(0);
    // After a pulled card, waits until the card task has unmounted it, so the next Insert starts
    // from an empty slot.
    if (c.status == MMC_WRITE_ERROR) {
      ASSERT_TRUE(WaitFor([] { return !Present(0); }));
      Sync();
    }
  }
}

// A recording whose second beam begins after the first update: a card
// pulled before the next update finds every beam with files listed in the
// thumb header.
TEST_F(Recording, ThumbHeaderListsABeamAsSoonAsItsFilesExist) {
  ASSERT_TRUE(T_MMC_bOpenSonarMMCFiles());
  // Beam 1 alone for four pings; beam 3 only starts at 450 ms.
  for (int i = 0; i < 4; ++i) {
    Ping p(1, 100 * i, 50, (U8)i);
    T_MMC_vSaveRawDataToMMC(&p.d);
  }
  Ping other(3, 450, 50, 9);
  // Creating beam 3's files rewrites the header at once: bits 1 and 3 give 0x0A, and the count
  // covers the four pings written before it.
  T_MMC_vSaveRawDataToMMC(&other.d);
  const std::vector<U8> h = Bytes(m_card + "/RECORD/R00001.DAT");
  ASSERT_EQ(h.size(), 64u);
  EXPECT_TRUE(fs::exists(Folder() + "/B003.SON"));
  EXPECT_EQ(Be32(&h[60]), (1u << 1) | (1u << 3));
  EXPECT_EQ(Be32(&h[44]), 4u);  // the pings up to the new beam's files, all on the card
  T_MMC_vCloseSonarMMCFiles(FALSE);
  // Closing adds beam 3's ping, for a total of 5.
  EXPECT_EQ(Be32(&Bytes(m_card + "/RECORD/R00001.DAT")[44]), 5u);
}

}  // namespace
