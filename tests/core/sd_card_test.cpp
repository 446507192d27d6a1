// Threading test: also runs under ThreadSanitizer.
// The SD-card slots driven as on the board: folders stand for cards, the
// test inserts and removes them by making and removing their device nodes
// (watched by the real "sd" thread) and drives the fake mounter's failures.
// The clock is the test clock, moved on by a pump thread, so that the
// driver's second-long pauses pass quickly.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "source/lsvc/lsvc.h"
#include "source/core/dd_sd.h"
#include "source/core/ls_sync.h"
#include "source/platform/platform.h"
#include "tests/support/db_test_env.h"
#include "tests/support/trace_line.h"
#include "tests/support/wait_for.h"
#include "tests/support/clock_pump.h"

namespace fs = std::filesystem;

namespace {

// The shared temporary install gives the base folder under which SetUp makes a new card folder for
// each test.
dbtest::TempInstall& s_install = dbtest::Install();

// A card identifier as the kernel shows it: manufacturer 0x03, OEM "SD",
// product "SU04G", revision 8.0, serial 0x1234ABCD, made 2012-05, CRC.
constexpr const char* kCid = "035344535530344780" "1234abcd" "00c5" "e1";

// PLATFORM_pcHostRoot is the host folder that stands for the board's root; the suite builds the
// /mnt, /dev and /sys trees under it, and tests join unit paths to it to reach files the driver
// reads.
std::string Root() { return PLATFORM_pcHostRoot(); }


// Polls SEMA_TIMER_MMC with zero ticks, so it never blocks; a true result means a pending signal
// was there and has now been taken, which lets the same call drain, wait (through WaitFor) and
// check that nothing is left.
bool TakeSignal() { return L_SEMA_WaitTicks(SEMA_TIMER_MMC, 0) == lsSUCCESS; }

// Lines of the captured trace that contain text.
std::vector<std::string> Lines(const std::string& trace, const std::string& text) {
  std::vector<std::string> out;
  // Matching is by substring, so a count of one holds only while the pattern is specific enough
  // not to occur in other lines of the trace.
  for (const std::string& line : TEST_vecLines(trace)) {
    if (line.find(text) != std::string::npos) out.push_back(line);
  }
  return out;
}

class SdCard : public ::testing::Test {
 protected:
  // Makes both mount points and both host folders before the driver starts, since the watcher and
  // the mounter work on these paths.
  static void SetUpTestSuite() {
    for (const char* dir : {"/mnt/mmc0", "/mnt/mmc1", "/dev", "/sys/class/mmc_host/mmc1", "/sys/class/mmc_host/mmc2"}) {
      fs::create_directories(Root() + dir);
    }
    // The test clock goes on before DD_SD_vInit starts the watcher, so every pause the thread
    // takes is measured on the clock that the pump moves.
    PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
    DD_SD_vInit();  // starts the watcher
  }
  static void TearDownTestSuite() { PLATFORM_vTestClockDisable(); }

  void SetUp() override {
    m_pump = std::make_unique<ClockPump>();
    // Drains any signal an earlier test left pending, so that the next signal taken belongs to
    // this test; the loop ends at the first empty poll.
    while (TakeSignal()) {
    }
    // m_next is static and shared by SdCard and SdMount, so every test gets a folder no earlier
    // test used; the mixed-case names let the tests check lookups in any case.
    m_card = s_install.base + "/card-" + std::to_string(m_next++);
    fs::create_directories(m_card + "/CHARTS");
    std::ofstream(m_card + "/CHARTS/Data.BIN") << "chart bytes";
    std::ofstream(m_card + "/POSDemo.txt") << "demo";
  }
  // Leaves both slots empty and without queued failures, so one test's card or failure count
  // cannot carry into the next.
  void TearDown() override {
    for (int slot = 0; slot < DD_SD_SLOTS; ++slot) {
      // A count of zero clears what is still queued, first for unmounts (TRUE) and then for mounts
      // (FALSE), the same flag values the tests pass for EBUSY and EIO failures.
      PLATFORM_vMountFailNext(DD_SD_pcMountPoint(slot), TRUE, 0, 0);
      PLATFORM_vMountFailNext(DD_SD_pcMountPoint(slot), FALSE, 0, 0);
      (void)PLATFORM_nUmount(DD_SD_pcMountPoint(slot));
      // Only a slot that really held a card gives a removal signal, and that signal is awaited
      // here so SetUp's drain starts from nothing.
      if (PLATFORM_bRemoveCard(slot)) { EXPECT_TRUE(WaitFor(TakeSignal)); }
    }
    // Sets back the mode that MountSequence takes away for write-protected cases.
    chmod(m_card.c_str(), 0755);
    // The pump is dropped last, so the clock still moves while the removal signals above are
    // awaited.
    m_pump.reset();
  }

  // Inserts the card and waits for the watcher's one signal.
  void Insert(int slot, bool partitioned, const char* cid = kCid, const char* type = "SD") {
    // The descriptor names the folder that acts as the card, the CID and type texts placed in
    // /sys, and whether a partition node is made besides the disk node; without one the mount
    // falls back to the raw device, as kMountCases shows.
    PLATFORM_SD_CARD card = {m_card.c_str(), cid, type, (BOOLEAN)(partitioned ? TRUE : FALSE)};
    ASSERT_TRUE(PLATFORM_bInsertCard(slot, &card));
    // WaitFor polls until the watcher signals; a false result fails the test instead of hanging
    // it.
    ASSERT_TRUE(WaitFor(TakeSignal)) << "no signal for the inserted card";
  }
  void Remove(int slot) {
    ASSERT_TRUE(PLATFORM_bRemoveCard(slot));
    ASSERT_TRUE(WaitFor(TakeSignal)) << "no signal for the removed card";
  }
  // Lets more than the watcher's settling pause pass and checks that no
  // further signal came.
  static void ExpectNoFurtherSignal() {
    const U32 start = lm_gettime(nullptr);
    // Three settling pauses on the test clock give a second, late signal time to arrive; the pump
    // makes this quick in real time, and the result of WaitFor is not needed here.
    WaitFor([&] { return lm_gettime(nullptr) - start > 3 * DD_SD_SETTLE_MS; });
    EXPECT_FALSE(TakeSignal());
  }
  // Goes through PLATFORM_sResolvePath, which maps a mount point onto the card folder; an
  // unopenable file gives an empty string, and only the first line is returned.
  static std::string Read(const char* unit_path) {
    std::ifstream in(PLATFORM_sResolvePath(unit_path));
    std::string text;
    std::getline(in, text);
    return text;
  }

  std::string m_card;
  std::unique_ptr<ClockPump> m_pump;
  static inline int m_next = 0;
};

// ------------------------------------------------------------ insert, mount, remove

TEST_F(SdCard, InsertedCardIsFoundMountedAndIdentifiedThenRemovedWithOneSignalEach) {
  // Capture starts before Insert so that the watcher's "inserting" line is part of the trace.
  testing::internal::CaptureStdout();
  Insert(0, true);
  // A partitioned card makes a disk node and a partition node; the watcher's settling pause folds
  // both into one signal.
  ExpectNoFurtherSignal();  // the disk and its partition node give one signal

  EXPECT_TRUE(DD_SD_bIsCardPresent(0));
  EXPECT_FALSE(DD_SD_bIsCardPresent(1));
  // Slot 0 is host mmc1 with logical ID 1; the next test shows slot 1 as mmc2 with ID 2.
  const SD_STATUS found = DD_SD_sStatus(0);
  EXPECT_STREQ(found.cFullName, "mmc1:0001");
  EXPECT_STREQ(found.dir_name, "/sys/class/mmc_host/mmc1/mmc1:0001");
  EXPECT_EQ(found.nLogicalID, 1);

  ASSERT_TRUE(DD_SD_bInitCard(0));
  EXPECT_EQ(DD_SD_eReadCardType(0), SD_CARD_PRESENT);
  EXPECT_TRUE(DD_SD_bIsHardwareWriteEnabled(0));
  BOOLEAN ro = TRUE;
  EXPECT_EQ(PLATFORM_sMountedFolder("/mnt/mmc0", &ro), fs::canonical(m_card).string());
  EXPECT_FALSE(ro);

  // The card's files through the mount point, names in any case.
  EXPECT_EQ(Read("/mnt/mmc0/CHARTS/Data.BIN"), "chart bytes");
  // The same file named in other cases: names under the mount point are matched without regard to
  // case.
  EXPECT_EQ(Read("/mnt/mmc0/charts/data.bin"), "chart bytes");
  EXPECT_EQ(Read("/mnt/mmc0/posdemo.TXT"), "demo");

  Remove(0);
  ExpectNoFurtherSignal();  // partition and disk nodes both went: one signal
  EXPECT_FALSE(DD_SD_bIsCardPresent(0));
  // Unmounting after the card is gone still clears the slot, so type, write enable and the mapping
  // all read as empty.
  DD_SD_vUmount(0);
  EXPECT_EQ(DD_SD_eReadCardType(0), NO_CARD_PRESENT);
  EXPECT_FALSE(DD_SD_bIsHardwareWriteEnabled(0));
  EXPECT_EQ(PLATFORM_sMountedFolder("/mnt/mmc0", nullptr), "");

  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Lines(trace, "DD_SD inserting MMC 1").size(), 1u) << trace;
  EXPECT_EQ(Lines(trace, "DD_SD removing MMC 1").size(), 1u) << trace;
  EXPECT_EQ(Lines(trace, "FOUND /mnt/mmc0, retry = 3").size(), 1u) << trace;
  EXPECT_EQ(Lines(trace, "type = SD").size(), 1u) << trace;
  EXPECT_EQ(Lines(trace, "Unmounting /mnt/mmc0, retry = 5, result = 0, error = 0").size(), 1u) << trace;
  // Every driver line must also keep the trace-line format that TEST_bIsTraceLine checks.
  for (const std::string& line : TEST_vecLines(trace)) {
    if (line.find("DD_SD") != std::string::npos) { EXPECT_TRUE(TEST_bIsTraceLine(line)) << line; }
  }
}

TEST_F(SdCard, SecondSlotIsHostMmc2AtItsOwnMountPoint) {
  Insert(1, true);
  EXPECT_FALSE(DD_SD_bIsCardPresent(0));
  ASSERT_TRUE(DD_SD_bInitCard(1));
  EXPECT_EQ(DD_SD_sStatus(1).nLogicalID, 2);
  EXPECT_STREQ(DD_SD_sStatus(1).cFullName, "mmc2:0001");
  EXPECT_EQ(Read("/mnt/mmc1/charts/data.bin"), "chart bytes");
  EXPECT_EQ(PLATFORM_sMountedFolder("/mnt/mmc0", nullptr), "");
  DD_SD_vUmount(1);
  Remove(1);
}

// How a card mounts, by what it is and how the mounter fails.
struct MOUNT_CASE {
  const char* name;
  bool partitioned;
  bool writeProtected;
  int failures;  // failed mounts (EIO) before the mounter behaves
  // Whether DD_SD_bInitCard is expected to succeed.
  bool mounts;
  const char* found;          // the line of the successful attempt
  int failedLines;            // "mount failed" lines
  U32 minimumMs;              // pauses of a second between attempts
  // Compared only when the card mounts; an unmounted card reads as not write-enabled whatever this
  // holds.
  bool readOnly;
};

// The table expects partition attempts at retry 3, 2 and 1 with a second's pause after each
// failure, then raw-device attempts again from retry 3, with only raw failures printing "mount
// failed". Five failures: three partition attempts and raw retries 3 and 2 fail (two lines), raw
// retry 1 succeeds after five pauses, so at least 5000 ms; six failures leave every attempt
// failed.
const MOUNT_CASE kMountCases[] = {
    {"partitioned", true, false, 0, true, "FOUND /mnt/mmc0, retry = 3", 0, 0, false},
    {"write-protected: read-only at the first attempt", true, true, 0, true, "FOUND RO /mnt/mmc0, retry = 3", 0, 0,
     true},
    {"one failure, then the partition", true, false, 1, true, "FOUND /mnt/mmc0, retry = 2", 0, 1000, false},
    {"three failed mounts, then the raw device", true, false, 3, true, "FOUND RAW /mnt/mmc0, retry = 3", 0, 3000,
     false},
    {"no partition table: raw after three attempts", false, false, 0, true, "FOUND RAW /mnt/mmc0, retry = 3", 0, 3000,
     false},
    {"no partition table, write-protected", false, true, 0, true, "FOUND RAW RO /mnt/mmc0, retry = 3", 0, 3000, true},
    {"raw device at its last attempt", true, false, 5, true, "FOUND RAW /mnt/mmc0, retry = 1", 2, 5000, false},
    {"six failures: not mounted", true, false, 6, false, nullptr, 3, 6000, true},
};

// Takes SdCard's set-up, tear-down and Insert, and adds the case as its parameter.
class SdMount : public SdCard, public ::testing::WithParamInterface<MOUNT_CASE> {};

TEST_P(SdMount, MountSequence) {
  const MOUNT_CASE& c = GetParam();
  // Write protection is played by taking write permission off the card folder; TearDown gives it
  // back.
  if (c.writeProtected) chmod(m_card.c_str(), 0555);
  Insert(0, c.partitioned);
  // Queued after Insert so the failures fall on the mount attempts of DD_SD_bInitCard; FALSE
  // selects mounts, not unmounts.
  PLATFORM_vMountFailNext("/mnt/mmc0", FALSE, EIO, c.failures);

  testing::internal::CaptureStdout();
  // Measured on the test clock; only a lower bound is checked, since the pump can move the clock
  // further during the call.
  const U32 start = lm_gettime(nullptr);
  const BOOLEAN mounted = DD_SD_bInitCard(0);
  const U32 elapsed = lm_gettime(nullptr) - start;
  const std::string trace = testing::internal::GetCapturedStdout();

  EXPECT_EQ(mounted != FALSE, c.mounts) << trace;
  EXPECT_GE(elapsed, c.minimumMs);
  EXPECT_EQ(Lines(trace, "FOUND").size(), c.mounts ? 1u : 0u) << trace;
  if (c.found) { EXPECT_EQ(Lines(trace, c.found).size(), 1u) << trace; }
  EXPECT_EQ(Lines(trace, "mount failed 5, Input/output error").size(), (size_t)c.failedLines) << trace;
  EXPECT_EQ(DD_SD_bIsHardwareWriteEnabled(0) != FALSE, c.mounts && !c.readOnly);
  EXPECT_EQ(DD_SD_eReadCardType(0), c.mounts ? SD_CARD_PRESENT : NO_CARD_PRESENT);
  BOOLEAN ro = FALSE;
  EXPECT_EQ(PLATFORM_sMountedFolder("/mnt/mmc0", &ro).empty(), !c.mounts);
  if (c.mounts) {
    EXPECT_EQ(ro != FALSE, c.readOnly);
    EXPECT_EQ(Read("/mnt/mmc0/Charts/DATA.BIN"), "chart bytes");
  }
  DD_SD_vUmount(0);
}

// Google Test allows only letters, digits and underscores in parameter names, so every other
// character becomes '_'; the unsigned char cast keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Cards, SdMount, ::testing::ValuesIn(kMountCases),
                         [](const ::testing::TestParamInfo<MOUNT_CASE>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p) n += isalnum((unsigned char)*p) ? *p : '_';
                           return n;
                         });

// ------------------------------------------------------------ unmounting

struct UMOUNT_CASE {
  const char* name;
  bool mounted;
  int busy;  // unmounts that fail busy
  // Expected substrings, in order, one for each "Unmounting" line.
  std::vector<std::string> lines;
  // Whether the mount point still maps to the card folder after every attempt failed.
  bool stillMapped;
};

// The cases run in order on one inserted card, each mounting again when it needs a mounted slot.
TEST_F(SdCard, UnmountRetriesWhileBusyAndAlwaysMarksTheSlotEmpty) {
  const UMOUNT_CASE cases[] = {
      {"empty slot: done at the first attempt", false, 0,
       {"Unmounting /mnt/mmc0, retry = 5, result = 0, error = 0, Success"}, false},
      {"busy twice", true, 2,
       {"Unmounting /mnt/mmc0, retry = 5, result = -1, error = 16, Device or resource busy",
        "Unmounting /mnt/mmc0, retry = 4, result = -1, error = 16, Device or resource busy",
        "Unmounting /mnt/mmc0, retry = 3, result = 0, error = 0, Success"},
       false},
      {"busy throughout: five attempts", true, 10,
       {"retry = 5, result = -1, error = 16", "retry = 4, result = -1, error = 16",
        "retry = 3, result = -1, error = 16", "retry = 2, result = -1, error = 16",
        "retry = 1, result = -1, error = 16"},
       true},
  };
  Insert(0, true);
  for (const UMOUNT_CASE& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mounted) { ASSERT_TRUE(DD_SD_bInitCard(0)); }
    PLATFORM_vMountFailNext("/mnt/mmc0", TRUE, EBUSY, c.busy);
    testing::internal::CaptureStdout();
    const U32 start = lm_gettime(nullptr);
    DD_SD_vUmount(0);
    const U32 elapsed = lm_gettime(nullptr) - start;
    const std::string trace = testing::internal::GetCapturedStdout();
    const auto lines = Lines(trace, "Unmounting");
    ASSERT_EQ(lines.size(), c.lines.size()) << trace;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << lines[i];
    // Attempts are a second apart, so three lines mean at least 2000 ms and five lines at least
    // 4000 ms.
    EXPECT_GE(elapsed, 1000u * (U32)(c.lines.size() - 1));  // a second between attempts
    // Even when all five attempts fail busy, the slot reads as empty afterwards.
    EXPECT_EQ(DD_SD_eReadCardType(0), NO_CARD_PRESENT);
    EXPECT_FALSE(DD_SD_bIsHardwareWriteEnabled(0));
    EXPECT_EQ(!PLATFORM_sMountedFolder("/mnt/mmc0", nullptr).empty(), c.stillMapped);
    // Ten busy failures were queued but five attempts made, so failures may remain; clearing them
    // lets the real unmount and the next case start clean.
    PLATFORM_vMountFailNext("/mnt/mmc0", TRUE, 0, 0);
    (void)PLATFORM_nUmount("/mnt/mmc0");
  }
}

// ------------------------------------------------------------ identification

TEST_F(SdCard, CidIsDecodedFromTheKernelsHexText) {
  Insert(0, true);
  ASSERT_TRUE(DD_SD_bInitCard(0));
  U8 cid[DD_SD_CID_BYTES];
  // The bytes come from the hex text given at Insert, as the checks below read them field by
  // field.
  DD_SD_vGetCID(0, cid);
  EXPECT_EQ(cid[0], 0x03);                                   // manufacturer
  EXPECT_EQ(std::string((const char*)cid + 1, 2), "SD");     // OEM
  EXPECT_EQ(std::string((const char*)cid + 3, 5), "SU04G");  // product name
  EXPECT_EQ(cid[8], 0x80);                                   // revision 8.0
  EXPECT_EQ(((U32)cid[9] << 24) | ((U32)cid[10] << 16) | ((U32)cid[11] << 8) | cid[12], 0x1234ABCDu);
  // The low four bits of byte 13 and all of byte 14 form a 12-bit date: with bytes 0x00 and 0xC5
  // that is 0x0C5, whose upper eight bits give 12 and low four bits 5.
  EXPECT_EQ(((cid[13] & 0x0F) << 8 | cid[14]) >> 4, 12);  // year 2000 + 12
  EXPECT_EQ(cid[14] & 0x0F, 5);                           // May
  EXPECT_EQ(cid[15], 0xE1);
  DD_SD_vUmount(0);
}

TEST_F(SdCard, CidAndTypeFiles) {
  struct CASE {
    const char* name;
    const char* cid;
    const char* type;
    bool cidRead;
    // What DD_SD_vFetchType alone makes of the type text, read after initialisation has set SD.
    CARD_PRESENT typeAlone;  // what the type file alone gives
  } cases[] = {
      {"upper-case hex, SD", "035344535530344780ABCDEF0100C5E1", "SD", true, SD_CARD_PRESENT},
      {"MMC card", "035344535530344780ABCDEF0100C5E1", "MMC", true, MMC_CARD_PRESENT},
      {"short CID: refused and cleared", "0353445355", "SD", false, SD_CARD_PRESENT},
      {"empty type", "035344535530344780ABCDEF0100C5E1", "", true, MMC_CARD_PRESENT},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    Insert(0, true, c.cid, c.type);
    ASSERT_TRUE(DD_SD_bInitCard(0));
    EXPECT_EQ(DD_SD_eReadCardType(0), SD_CARD_PRESENT);  // initialisation marks it SD in any case
    U8 cid[DD_SD_CID_BYTES];
    DD_SD_vGetCID(0, cid);
    if (c.cidRead) {
      EXPECT_EQ(cid[9], 0xAB);
      EXPECT_EQ(cid[15], 0xE1);
    } else {
      EXPECT_FALSE(DD_SD_bFetchCID(0));
      DD_SD_vGetCID(0, cid);
      for (U8 b : cid) EXPECT_EQ(b, 0);  // never the previous card's
    }
    // Reads only the type file; in these cases "SD" gives an SD card, and "MMC" or an empty text
    // both give an MMC card.
    DD_SD_vFetchType(0);
    EXPECT_EQ(DD_SD_eReadCardType(0), c.typeAlone);
    DD_SD_vUmount(0);
    // Removing each card makes the next Insert cause a new signal of its own.
    Remove(0);
  }
  // Without the type file the slot reads as empty.
  Insert(0, true);
  ASSERT_TRUE(DD_SD_bInitCard(0));
  // The type file lies in the card's folder under host mmc1, the folder the status reports for
  // slot 0.
  fs::remove(Root() + "/sys/class/mmc_host/mmc1/mmc1:0001/type");
  DD_SD_vFetchType(0);
  EXPECT_EQ(DD_SD_eReadCardType(0), NO_CARD_PRESENT);
  DD_SD_vUmount(0);
}

TEST_F(SdCard, HostEntriesWhoseNamesDoNotFitAreIgnored) {
  // A host entry with a block device below it but a name longer than the driver accepts; the
  // driver skips it with one "name too long" line and finds no card.
  fs::create_directories(Root() + "/sys/class/mmc_host/mmc1/mmc1:0123456789abcdef/block/mmcblk1");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(DD_SD_bIsCardPresent(0));
  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Lines(trace, "name too long").size(), 1u) << trace;
  fs::remove_all(Root() + "/sys/class/mmc_host/mmc1/mmc1:0123456789abcdef");
}

TEST_F(SdCard, CardFilesThroughTheDirectoryShims) {
  Insert(0, true);
  ASSERT_TRUE(DD_SD_bInitCard(0));
  // Opened with a lower-case path; the entry's full name keeps the path as given and the file name
  // as stored.
  FS_DIR* dir = FS_OpenDir("/mnt/mmc0/charts");
  ASSERT_NE(dir, nullptr);
  TESSIX_DIRENT* e = FS_ReadDir(dir);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ((const char*)e->full_name, "/mnt/mmc0/charts/Data.BIN");
  // Eleven bytes, the length of "chart bytes".
  EXPECT_EQ(FS_DirEnt2Size(e), 11u);
  EXPECT_EQ(FS_ReadDir(dir), nullptr);
  FS_CloseDir(dir);
  EXPECT_EQ(FS_GetFileAttributes("/mnt/mmc0/CHARTS"), FS_ATTR_DIRECTORY);
  EXPECT_EQ(FS_GetFileAttributes("/mnt/mmc0/Charts/data.bin"), 0);
  // A new file keeps its name, in the folder as stored.
  std::ofstream(PLATFORM_sResolvePath("/mnt/mmc0/charts/NEW.TXT")) << "x";
  // The file lands in the folder as stored, CHARTS, under the name it was given.
  EXPECT_TRUE(fs::exists(m_card + "/CHARTS/NEW.TXT"));
  // ".." never leads out of the card.
  EXPECT_EQ(PLATFORM_sResolvePath("/mnt/mmc0/../../posdemo.txt"), fs::canonical(m_card).string() + "/POSDemo.txt");
  DD_SD_vUmount(0);
  // With the card unmounted the path no longer resolves to anything.
  EXPECT_EQ(FS_GetFileAttributes("/mnt/mmc0/CHARTS"), FS_ATTR_UNKNOWN);
}

TEST_F(SdCard, TheCardToolMakesTheSameCardAsTheHostLayer) {
  const std::string tool = std::string(TESSIX_SOURCE_DIR) + "/tools/sdcard.sh";
  // The tool works on the same host root; "insert 1" is the second slot, and --raw leaves out the
  // partition node, so the mount goes straight to the raw device at retry 3.
  const std::string insert = "TESSIX_HOST_ROOT='" + Root() + "' " + tool + " insert 1 '" + m_card +
                             "' --raw --cid 035344535530344780CAFEF00D00C5E1 --type SD";
  ASSERT_EQ(system(insert.c_str()), 0);
  ASSERT_TRUE(WaitFor(TakeSignal));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(DD_SD_bInitCard(1));
  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Lines(trace, "FOUND RAW /mnt/mmc1, retry = 3").size(), 1u) << trace;
  U8 cid[DD_SD_CID_BYTES];
  DD_SD_vGetCID(1, cid);
  // Byte 9 is the first byte of the serial taken from the CID text given to the tool.
  EXPECT_EQ(cid[9], 0xCA);
  EXPECT_EQ(Read("/mnt/mmc1/chartS/data.bin"), "chart bytes");
  DD_SD_vUmount(1);
  ASSERT_EQ(system(("TESSIX_HOST_ROOT='" + Root() + "' " + tool + " remove 1").c_str()), 0);
  ASSERT_TRUE(WaitFor(TakeSignal));
  // The removal signal has come, so the watcher no longer sees the card in slot 1.
  EXPECT_FALSE(DD_SD_bIsCardPresent(1));
}

}  // namespace
