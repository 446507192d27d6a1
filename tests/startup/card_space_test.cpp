// Card sizes from the card task's volume query through to the review view
// while a recording runs: a card folder standing for a card of 32 GB and of
// 300 GB (TESSIX_CARD_SPACE_KB, the host's stand-in for the card's size)
// gives its true size and free space in KiB, and the recording's
// information box and progress bar show the time and space left and the
// card's total without wrapping (golden). A path outside any card keeps
// the folder's own figures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/t_view_review.h"
#include "source/platform/platform.h"
#include "source/startup/t_mmc.h"
#include "tests/support/db_test_env.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"

namespace {
const std::string g_root = [] {
  const std::string r = dbtest::Install().base + "/spaceroot-" + std::to_string(getpid());
  setenv("TESSIX_HOST_ROOT", r.c_str(), 1);
  return r;
}();
}  // namespace

static const bool s_bInstalled = (GRAPHICS_vInstall(), true);

namespace {

void vSet(const char* k, U32 v) {
  (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL, D_UNSIGNED32, nullptr,
                                        DB_NO_TIMEOUT);
}

struct CARD_CASE {
  const char* name;
  unsigned long long totalKB, freeKB;
};
constexpr CARD_CASE kCards[] = {
    {"32gb", 32ull * 1024 * 1024, 20ull * 1024 * 1024},
    {"300gb", 300ull * 1024 * 1024, 229ull * 1024 * 1024},
};

TEST(CardSpace, CardsOfAnySizeGiveTrueFiguresToTheRecordingView) {
  const std::string card = g_root + "/card";
  std::filesystem::create_directories(card);
  std::filesystem::create_directories(g_root + "/mnt/mmc0");
  const PLATFORM_SD_CARD c = {card.c_str(), "035344535530344780000000010000e1", "SD", TRUE};
  ASSERT_TRUE(PLATFORM_bInsertCard(0, &c));
  ASSERT_EQ(PLATFORM_nMount("/dev/mmcblk1p1", "/mnt/mmc0", "msdos", FALSE, ""), 0);
  for (const CARD_CASE& k : kCards) {
    SCOPED_TRACE(k.name);
    setenv("TESSIX_CARD_SPACE_KB", (std::to_string(k.totalKB) + ":" + std::to_string(k.freeKB)).c_str(), 1);
    VOL_INFO v{};
    ASSERT_TRUE(T_MMC_bGetVolumeInfoFromDeviceName("/mnt/mmc0", &v));
    EXPECT_EQ(v.u32TotalKB, k.totalKB);
    EXPECT_EQ(v.u32FreeKB, k.freeKB);
    // Outside the card the folder's own file system answers.
    VOL_INFO own{};
    ASSERT_TRUE(T_MMC_bGetVolumeInfoFromDeviceName("/mnt", &own));
    EXPECT_FALSE(own.u32TotalKB == v.u32TotalKB && own.u32FreeKB == v.u32FreeKB);

    // A recording started on that card: 3 minutes in, 120 ms pings of
    // 2 KiB, 125 ms on average.
    T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
    T_VIEW_vSetSRViewState(SR_VIEW_RECORDING);
    MSG_PING_VIEW_START m{};
    m.Header.Cmd = CMD_ID_PING_START;
    m.u32StartDateTime = 12 * 3600 + 34 * 60 + 56;
    m.u32CardAvailableKB = v.u32FreeKB;
    m.u32CardSizeKB = v.u32TotalKB;
    snprintf(m.sFileName, sizeof m.sFileName, "R00007");
    T_VIEW_vReviewMessage(&m.Header);
    vSet("CRTS", 180000);
    vSet("CRBS", 3 * 1024 * 1024);
    vSet("CRPB", 2048);
    vSet("CRCP", 120);
    vSet("CRAV", 125);
    Canvas canvas(800, 600);
    T_VIEW_vDrawCaptureReviewView(canvas.bmp(), nullptr);
    // The information box and the progress box beside the recording.
    const int left = 300, right = 800, top = 600 - 566, bottom = 600 - 8;
    ExpectMatchesGolden(canvas.pixels.data() + (size_t)top * canvas.pitch + left, right - left, bottom - top,
                        canvas.pitch, (std::string("review/recording_card_") + k.name).c_str());
  }
  unsetenv("TESSIX_CARD_SPACE_KB");
  T_VIEW_vSetSRViewState(SR_VIEW_THUMBNAILS);
  EXPECT_EQ(PLATFORM_nUmount("/mnt/mmc0"), 0);
  EXPECT_TRUE(PLATFORM_bRemoveCard(0));
}

// A value that is not two figures is refused with a trace line, and the
// folder's own figures stand.
TEST(CardSpace, AMalformedCardSpaceIsIgnored) {
  const std::string card = g_root + "/card2";
  std::filesystem::create_directories(card);
  std::filesystem::create_directories(g_root + "/mnt/mmc1");
  const PLATFORM_SD_CARD c = {card.c_str(), "035344535530344780000000010000e1", "SD", TRUE};
  ASSERT_TRUE(PLATFORM_bInsertCard(1, &c));
  ASSERT_EQ(PLATFORM_nMount("/dev/mmcblk2p1", "/mnt/mmc1", "msdos", FALSE, ""), 0);
  unsetenv("TESSIX_CARD_SPACE_KB");
  VOL_INFO own{};
  ASSERT_TRUE(T_MMC_bGetVolumeInfoFromDeviceName("/mnt/mmc1", &own));
  for (const char* bad : {"32", "5:9", "a:b", "10:5x"}) {
    setenv("TESSIX_CARD_SPACE_KB", bad, 1);
    VOL_INFO v{};
    ASSERT_TRUE(T_MMC_bGetVolumeInfoFromDeviceName("/mnt/mmc1", &v)) << bad;
    EXPECT_EQ(v.u32TotalKB, own.u32TotalKB) << bad;
  }
  unsetenv("TESSIX_CARD_SPACE_KB");
  EXPECT_EQ(PLATFORM_nUmount("/mnt/mmc1"), 0);
  EXPECT_TRUE(PLATFORM_bRemoveCard(1));
}

}  // namespace
