// The GPS diagnostic view: the sky plot's label limits and label spreading,
// the card sizes and the output position text, and the whole view as a
// golden picture (four satellites at azimuths 10-40 with bars 24 and 6 wide,
// a 4 GB card with 1 GB free in slot 0, slot 1 empty).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <vector>
#include <string>

#include "source/core/dd_sd.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/platform/platform.h"
#include "source/serial/t_nmea.h"
#include "source/ui/ui_install.h"
#include "tests/support/db_test_env.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"
#include "tests/support/wait_for.h"

namespace {
const std::string g_root = [] {
  const std::string r = dbtest::Install().base + "/diagroot-" + std::to_string(getpid());
  setenv("TESSIX_HOST_ROOT", r.c_str(), 1);
  return r;
}();
const bool s_bInstalled = (GRAPHICS_vInstall(), UI_vInstall(), true);

U32 Satellite(U32 number, U32 elevation, U32 azimuth, U32 snr, bool used) {
  return number | elevation << 8 | azimuth << 15 | snr << 24 | (used ? 0x80000000u : 0u);
}

// The rows the label geometry must give (angle: lower, upper).
TEST(GpsDiagnostic, LabelLimitRows) {
  const int rows[][3] = {{0, 327, 33},    {30, 357, 49},   {60, 45, 73},    {90, 78, 102},
                         {120, 107, 135}, {150, 131, 183}, {180, 147, 213}, {210, 177, 229},
                         {240, 225, 253}, {270, 258, 282}, {300, 287, 315}, {330, 311, 3}};
  for (const auto& r : rows) {
    EXPECT_EQ(T_NMEA_nLabelLowerLimit(r[0]), r[1]) << r[0];
    EXPECT_EQ(T_NMEA_nLabelUpperLimit(r[0]), r[2]) << r[0];
  }
}

// Fewer than five satellites keep the even spread; more are pulled toward
// their azimuths and never closer than the limits allow.
TEST(GpsDiagnostic, LabelsSpreadAndPulled) {
  const U16 four[] = {10, 20, 30, 40};
  U16 labels[20] = {};
  T_NMEA_vSpreadLabels(four, labels, 4);
  EXPECT_EQ(std::vector<U16>(labels, labels + 4), (std::vector<U16>{0, 90, 180, 270}));
  const U16 six[] = {0, 60, 120, 180, 240, 300};
  T_NMEA_vSpreadLabels(six, labels, 6);
  EXPECT_EQ(std::vector<U16>(labels, labels + 6), (std::vector<U16>{0, 60, 120, 180, 240, 300}));
  const U16 crowd[] = {5, 10, 15, 20, 200, 350};
  T_NMEA_vSpreadLabels(crowd, labels, 6);
  for (int i = 0; i < 6; ++i) {
    const int next = labels[(i + 1) % 6];
    const int gapNeeded = (T_NMEA_nLabelUpperLimit(labels[i]) - labels[i] + 360) % 360;
    EXPECT_GE((next - labels[i] + 360) % 360, gapNeeded) << i;
  }
}

TEST(GpsDiagnostic, CardSizeAndPositionTexts) {
  struct Row {
    U32 freeKB, totalKB;
    const char* text;
  };
  const Row rows[] = {{1048576, 4194304, "1.00/4.0GB"},
                      {51200, 204800, "50/200MB"},
                      {1536, 2048, "1.5/2.0MB"},
                      {512, 1024, "512/1024KB"}};
  char text[48];
  for (const Row& r : rows) {
    T_NMEA_vFormatCardSize(r.freeKB, r.totalKB, text, sizeof text);
    EXPECT_STREQ(text, r.text);
  }
  T_NMEA_vPrintPosition(51.5, -0.25, text);
  EXPECT_STREQ(text, "5130.0000,N,00015.0000,W,");
  T_NMEA_vPrintPosition(-33.75, 151.125, text);
  EXPECT_STREQ(text, "3345.0000,S,15107.5000,E,");
}

TEST(GpsDiagnostic, ViewGolden) {
  (void)s_bInstalled;
  H_DATABASE_vInit();
  COLOR_vResetColorTable();
  (void)H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
  DD_SD_vInit();
  // Slot 0 holds a 4 GB SD card with 1 GB free.
  const std::string card = g_root + "/card";
  std::filesystem::create_directories(card);
  std::filesystem::create_directories(g_root + "/mnt/mmc0");
  const PLATFORM_SD_CARD c = {card.c_str(), "035344535530344780000000010000e1", "SD", TRUE};
  ASSERT_TRUE(PLATFORM_bInsertCard(0, &c));
  ASSERT_EQ(PLATFORM_nMount("/dev/mmcblk1p1", "/mnt/mmc0", "msdos", FALSE, ""), 0);
  ASSERT_TRUE(DD_SD_vFindDevice(0));
  DD_SD_vFetchType(0);
  setenv("TESSIX_CARD_SPACE_KB", "4194304:1048576", 1);
  auto u32 = [](const char* k, U32 v, DATA_TYPE t) {
    (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL, t, nullptr,
                                          DB_NO_TIMEOUT);
  };
  auto f32 = [](const char* k, F32 v, DATA_TYPE t) {
    (void)H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL, t, nullptr,
                                            DB_NO_TIMEOUT);
  };
  u32("CSD0", TRUE, D_UNKNOWN);
  u32("CSD1", FALSE, D_UNKNOWN);
  u32("ISA1", Satellite(5, 60, 10, 50, true), D_SAT_DATA);
  u32("ISA2", Satellite(12, 30, 20, 13, true), D_SAT_DATA);
  u32("ISA3", Satellite(17, 0, 30, 40, false), D_SAT_DATA);
  u32("ISA4", Satellite(29, 90, 40, 25, true), D_SAT_DATA);
  u32("ISA5", Satellite(12, 30, 20, 13, true), D_SAT_DATA);  // the same satellite again
  u32("SITF", 3, D_UNKNOWN);
  u32("SIDF", 0, D_UNKNOWN);
  u32("IDTM", 1781526896, D_DATETIME);  // 15 June 2026 12:34:56
  u32("CGPS", 6, D_UNITS);
  u32("IGSM", 3, D_UNITS);
  u32("IPFI", 1, D_UNITS);
  u32("GPSC", 1, D_UNITS);
  f32("ILTD", 48.1173f, D_POSITION_LAT);
  f32("ILND", -11.5167f, D_POSITION_LON);
  f32("IHDP", 1.25f, D_FLOAT);
  f32("IEPE", 4.0f, D_DISTANCE);
  f32("IALT", 120.0f, D_ALTITUDE);
  f32("ISPD", 2.5f, D_SPEED);
  f32("IHDG", 87.0f, D_HEADING);

  Canvas canvas(800, 600);
  T_NMEA_vDrawDiagnosticView(canvas.bmp(), nullptr);
  ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, "serial/gps_diagnostic_view");
  unsetenv("TESSIX_CARD_SPACE_KB");
  (void)PLATFORM_nUmount("/mnt/mmc0");
  (void)PLATFORM_bRemoveCard(0);
  std::filesystem::remove_all(g_root);
}

// Values that timed out are left empty, as missing ones are: once the
// receiver falls silent the view shows no dilution, error, altitude, speed
// or course. The same view is drawn with the values timed out and with no
// values at all.
TEST(GpsDiagnostic, TimedOutValuesAreEmpty) {
  (void)s_bInstalled;
  H_DATABASE_vInit();
  COLOR_vResetColorTable();
  (void)H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
  const char* const keys[] = {"IHDP", "IEPE", "IALT", "ISPD", "IHDG"};
  const DATA_TYPE types[] = {D_FLOAT, D_DISTANCE, D_ALTITUDE, D_SPEED, D_HEADING};
  auto draw = [] {
    Canvas canvas(800, 600);
    T_NMEA_vDrawDiagnosticView(canvas.bmp(), nullptr);
    return canvas.pixels;
  };
  const auto empty = draw();
  for (int i = 0; i < 5; ++i) {
    (void)H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(keys[i][0], keys[i][1], keys[i][2], keys[i][3]), 12.5f,
                                            P_NORMAL, types[i], nullptr, 1);
  }
  EXPECT_NE(draw(), empty);  // while valid they are shown
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const char* k : keys) {
          F32 v = 0;
          BOOLEAN valid = TRUE;
          (void)H_DATABASE_bFetchFloat(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), &v, &valid);
          if (valid) return false;
        }
        return true;
      }));
  EXPECT_EQ(draw(), empty);
}

}  // namespace
