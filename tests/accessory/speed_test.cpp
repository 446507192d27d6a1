// Threading test: also runs under ThreadSanitizer.
// The speed task's poll, unit defaults and trip-log box: the paddle wheel is
// the counter file of the host root, the GPS speed the key ISOG, the clock
// the test clock; one poll a second as the task's timer runs it. The menu
// task runs beside it, so the items the poll registers are read back from
// the Setup tab.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "data/fonts.h"
#include "source/accessory/accessory_install.h"
#include "source/accessory/t_speed.h"
#include "source/common/u_convert.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/core/h_speed.h"
#include "source/core/model.h"
#include "source/graphics/g_box.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/ui/t_info.h"
#include "source/ui/ui_install.h"
#include "source/ui/ui_upcalls.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"
#include "tests/ui/menu_test_env.h"

static const bool s_bInstalled = (CORE_vInstall(), GRAPHICS_vInstall(), UI_vInstall(), ACCESSORY_vInstall(), true);

namespace {

dbtest::TempInstall& s_install = dbtest::Install();

// 50 pulses a second: 8.5037 kts on the paddle wheel's fifth band.
constexpr U32 kPulses = 50;
double Wheel() { return dConvertToInternal(50 * 1.7007420 * 0.1, D_SPEED, U_KNOTS); }

void WriteCount(U32 count) {
  std::ofstream out(PLATFORM_sResolvePath(DD_SPEED_DEVICE), std::ios::binary | std::ios::trunc);
  out.write((const char*)&count, sizeof count);
}

bool Has(const char (&key)[5]) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID(key), &v) != FALSE;
}
F32 Float(const char (&key)[5]) {
  F32 v = -1.0f;
  (void)H_DATABASE_bFetchFloat(FCID(key), &v);
  return v;
}
U32 U32Of(const char (&key)[5]) {
  U32 v = 0xFFFFFFFFu;
  (void)H_DATABASE_bFetchU32(FCID(key), &v);
  return v;
}

std::vector<std::string> SetupTab() {
  std::vector<std::string> out;
  L_MUTEX_LockWait(RES_MENU);
  for (const MENU_TAB& tab : s_mainMenuTabs) {
    if (tab.pTabTitle == g_MENU_txtSetupTab) out = menutest::Titles(tab.pFirstItem);
  }
  L_MUTEX_Unlock(RES_MENU);
  return out;
}
bool Offered(const std::string& title) {
  const std::vector<std::string> t = SetupTab();
  return std::find(t.begin(), t.end(), title) != t.end();
}

class SpeedTask : public ::testing::Test {
 protected:
  void SetUp() override {
    menutest::StartMenuTask();
    menutest::ResetMenus();
    (void)U_MENU_bRegisterTab(g_MENU_txtSetupTab, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    for (const char* k : {"ISPD", "ISTW", "ISOG", "STLD", "STLT", "ITLS", "BSPD", "BSTW", "BTLX", "SCAS", "SUDS",
                          "SUSP", "SFSP", "SMDL", "SIS1", "SIS2", "SIS3", "SIS4", "SIS5", "SIS6"}) {
      H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
    }
    for (const char* k : {"SIS1", "SIS2", "SIS3", "SIS4", "SIS5", "SIS6"}) {
      H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 0, P_NORMAL, D_FCID, nullptr,
                                      DB_NO_TIMEOUT);
    }
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    std::filesystem::create_directories(std::filesystem::path(PLATFORM_sResolvePath(DD_SPEED_DEVICE)).parent_path());
    m_count = 1000;
    WriteCount(m_count);
    H_SPEED_vReset();
    H_SPEED_vInit();
    T_SPEED_vSetDefaultSettings(FALSE);
    T_SPEED_vStartState();
  }
  void TearDown() override { H_SPEED_vReset(); }

  // A second on the clock with these pulses, then one poll.
  void Poll(U32 pulses, U32 ms = 1000) {
    m_count += pulses;
    WriteCount(m_count);
    PLATFORM_vTestClockAdvanceMs(ms);
    T_SPEED_vPollSensor();
  }
  static void Gps(F32 metresPerSecond) {
    H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"), metresPerSecond, P_NORMAL, D_SPEED, nullptr, DB_NO_TIMEOUT);
  }
  static void Calibration(S32 percent) {
    H_DATABASE_bUpdateValueS32(FCID("SCAS"), percent, P_NORMAL);
    T_SPEED_vStartState();  // as the task reads it at its start
  }
  U32 m_count = 0;
};

// Four polls a case (the first starts the wheel's measurement): what the
// task published and registered.
TEST_F(SpeedTask, PollSensor) {
  struct CASE {
    const char* name;
    U32 state;
    U32 pulses;         // each second
    F32 gps;            // ISOG, < 0: none
    S32 calibration;    // percent
    double water;       // ISTW, < 0: not written
    double speed;       // ISPD, < 0: not written
    double distance;    // STLD after the four polls
    U32 seconds;        // STLT
  };
  const double w = Wheel();
  const CASE cases[] = {
      {"playback: nothing read or written", STATE_PLAYBACK, kPulses, 2.5f, 0, -1, -1, -1, 0},
      {"no sensor and no GPS: nothing", STATE_NORMAL_RUN, 0, -1, 0, -1, -1, -1, 0},
      {"water speed only: published from its second reading", STATE_NORMAL_RUN, kPulses, -1, 0, w, w, 2 * w, 2},
      {"GPS speed wins over the water speed", STATE_NORMAL_RUN, kPulses, 2.5f, 0, w, 2.5, 3 * 2.5, 3},
      {"GPS speed alone: no water speed", STATE_NORMAL_RUN, 0, 2.5f, 0, -1, 2.5, 3 * 2.5, 3},
      {"calibration +20", STATE_NORMAL_RUN, kPulses, -1, 20, 1.2 * w, 1.2 * w, 2 * 1.2 * w, 2},
      {"calibration -20", STATE_NORMAL_RUN, kPulses, -1, -20, 0.8 * w, 0.8 * w, 2 * 0.8 * w, 2},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), c.state, P_NORMAL);
    Calibration(c.calibration);
    if (c.gps >= 0) Gps(c.gps);
    for (int i = 0; i < 4; ++i) Poll(c.pulses);
    menutest::Sync();
    EXPECT_EQ(Has("ISTW"), c.water >= 0);
    EXPECT_EQ(Has("BSTW"), c.water >= 0);
    EXPECT_EQ(Offered("Speed Calibration"), c.water >= 0);
    if (c.water >= 0) EXPECT_NEAR(Float("ISTW"), c.water, 1e-3);
    EXPECT_EQ(Has("ISPD"), c.speed >= 0);
    EXPECT_EQ(Has("BSPD"), c.speed >= 0);
    EXPECT_EQ(Has("BTLX"), c.speed >= 0);
    EXPECT_EQ(Offered("Units - Speed"), c.speed >= 0);
    EXPECT_EQ(Offered("Units - Distance"), c.speed >= 0);
    EXPECT_EQ(Offered("Triplog Reset"), c.speed >= 0);
    if (c.speed < 0) continue;
    EXPECT_NEAR(Float("ISPD"), c.speed, 1e-3);
    EXPECT_NEAR(Float("STLD"), c.distance, 1e-2);
    EXPECT_EQ(U32Of("STLT"), c.seconds);
    EXPECT_NEAR(Float("ITLS"), c.distance / c.seconds, 1e-3);
    // The speed is put into the fourth accessory readout once.
    EXPECT_EQ(U32Of("SIS4"), FCID("BSPD"));
    BOOLEAN first = FALSE;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("SFSP"), &first) && first);
  }
}

// The trip log is a saved setting: a restarted task goes on from it; the
// reset starts it again; a second's leftover milliseconds are carried.
TEST_F(SpeedTask, TripLogAcrossARestartAndAReset) {
  Gps(2.0f);
  for (int i = 0; i < 3; ++i) Poll(0);
  EXPECT_NEAR(Float("STLD"), 4.0, 1e-3);
  EXPECT_EQ(U32Of("STLT"), 2u);

  T_SPEED_vStartState();  // the task started again with the saved settings
  Poll(0);                // the speed found again: nothing added
  Poll(0);
  EXPECT_NEAR(Float("STLD"), 6.0, 1e-3);
  EXPECT_EQ(U32Of("STLT"), 3u);
  EXPECT_NEAR(Float("ITLS"), 2.0, 1e-3);

  T_SPEED_vResetTripLog();
  EXPECT_EQ(Float("STLD"), 0.0f);
  EXPECT_EQ(U32Of("STLT"), 0u);
  Poll(0, 999);  // 999 ms over, no whole second yet: no average
  EXPECT_EQ(U32Of("STLT"), 0u);
  EXPECT_EQ(Float("ITLS"), 0.0f);
  Poll(0, 1002);  // 999 + 1002 ms: two whole seconds and 1 ms over
  EXPECT_EQ(U32Of("STLT"), 2u);
  EXPECT_NEAR(Float("STLD"), 2.0 * 2.001, 1e-3);
  EXPECT_NEAR(Float("ITLS"), 2.0 * 2.001 / 2.001, 1e-3);
}

// "Triplog Reset" is a menu action: it runs on the menu task while the
// speed task polls. The reset is handed over, so the two never write the
// trip log at once (ThreadSanitizer), and the poll after a reset starts
// from 0.
TEST_F(SpeedTask, ResetFromTheMenuTaskWhileThePollsRun) {
  Gps(2.0f);
  Poll(0);
  std::atomic<bool> done{false};
  std::thread menu([&] {
    for (int i = 0; i < 200; ++i) T_SPEED_vResetTripLog();
    done.store(true);
  });
  while (!done.load()) Poll(0);
  menu.join();
  T_SPEED_vResetTripLog();
  EXPECT_EQ(Float("STLD"), 0.0f);
  Poll(0);  // the reset, then one step of 1 s
  EXPECT_NEAR(Float("STLD"), 2.0, 1e-3);
  EXPECT_EQ(U32Of("STLT"), 1u);
}

// A sensor plugged in while running: its first valid reading publishes no
// water speed, its second does.
TEST_F(SpeedTask, ASensorGivesTwoReadingsBeforeItsSpeedIsPublished) {
  Poll(0);
  Poll(0);
  Poll(kPulses);
  EXPECT_FALSE(Has("ISTW"));
  Poll(kPulses);
  EXPECT_NEAR(Float("ISTW"), Wheel(), 1e-3);
}

// The units by model family: the defaults, and on a domestic model a stored
// unit outside its choices put back to the domestic one.
TEST_F(SpeedTask, UnitDefaultsByModel) {
  struct CASE {
    const char* name;
    U32 model;
    U32 storedDistance, storedSpeed;  // 0: nothing stored
    U32 distance, speed;
  } cases[] = {
      {"domestic defaults", MODEL_DOMESTIC, 0, 0, U_STAT_MILES, U_MPH},
      {"other defaults", MODEL_DEFAULT, 0, 0, U_KM, U_KPH},
      {"domestic keeps its own choices", MODEL_DOMESTIC, U_NAUT_MILES_FT, U_KNOTS, U_NAUT_MILES_FT, U_KNOTS},
      {"domestic puts back km and kph", MODEL_DOMESTIC, U_KM, U_KPH, U_STAT_MILES, U_MPH},
      {"other keeps metres and nautical miles", MODEL_DEFAULT, U_NAUT_MILES_M, U_KNOTS, U_NAUT_MILES_M, U_KNOTS},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* k : {"SUDS", "SUSP", "SCAS", "SFSP"}) H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
    H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), c.model, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    if (c.storedDistance != 0) {
      H_DATABASE_bUpdateEverythingU32(FCID("SUDS"), c.storedDistance, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
      H_DATABASE_bUpdateEverythingU32(FCID("SUSP"), c.storedSpeed, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
    }
    T_SPEED_vSetDefaultSettings(FALSE);
    EXPECT_EQ(U32Of("SUDS"), c.distance);
    EXPECT_EQ(U32Of("SUSP"), c.speed);
    S32 calibration = 99;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("SCAS"), &calibration));
    EXPECT_EQ(calibration, 0);
    // The factory defaults win over anything stored.
    H_DATABASE_bUpdateValueS32(FCID("SCAS"), 7, P_NORMAL);
    T_SPEED_vSetDefaultSettings(TRUE);
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("SCAS"), &calibration));
    EXPECT_EQ(calibration, 0);
    EXPECT_EQ(U32Of("SUDS"), c.model == MODEL_DOMESTIC ? (U32)U_STAT_MILES : (U32)U_KM);
  }
}

// The trip-log box over a sea, in the white palette and in a radar info
// view's black: 12.34 km in 1:02:03 at its average.
BOOLEAN s_bRadar = FALSE;
BOOLEAN RadarView(void) { return s_bRadar; }

TEST_F(SpeedTask, TripLogBox) {
  T_RADAR_bIsMyRadarInfoView_Install(&RadarView);
  U_FONTS_vSelectFontSet(0);
  T_INFO_vLoadInfoColors(0);
  T_INFO_vSetAlpha(0);
  H_DATABASE_bUpdateEverythingU32(FCID("SUDS"), U_KM, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  H_DATABASE_bUpdateEverythingU32(FCID("SUSP"), U_KPH, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  const U32 seconds = 3600 + 2 * 60 + 3;
  H_DATABASE_bUpdateEverythingFloat(FCID("STLD"), 12340.0f, P_NORMAL, D_DISTANCE, nullptr, DB_NO_TIMEOUT);
  H_DATABASE_bUpdateEverythingU32(FCID("STLT"), seconds, P_NORMAL, D_TIME, nullptr, DB_NO_TIMEOUT);
  H_DATABASE_bUpdateEverythingFloat(FCID("ITLS"), 12340.0f / seconds, P_NORMAL, D_SPEED, nullptr, DB_NO_TIMEOUT);

  constexpr COLOR kSea = 0x0339;
  Canvas c(340, 110, kSea);
  POINT at{4, 4};
  IBRF_vRenderTripLogInfoBox(c.bmp(), &at, VIBD_DOWN, 0);
  EXPECT_EQ(c.written(kSea).size(), 0u) << "drawn without a speed";

  H_DATABASE_bUpdateEverythingFloat(FCID("ISPD"), 3.0f, P_NORMAL, D_SPEED, nullptr, DB_NO_TIMEOUT);
  IBRF_vRenderTripLogInfoBox(c.bmp(), &at, VIBD_DOWN, 0);
  s_bRadar = TRUE;
  at = POINT{172, 4};
  IBRF_vRenderTripLogInfoBox(c.bmp(), &at, VIBD_DOWN, 0);
  s_bRadar = FALSE;
  ExpectMatchesGolden(c.pixels.data(), c.width, c.height, c.pitch, "accessory/triplog_box");
  T_RADAR_bIsMyRadarInfoView_Install(nullptr);
}

}  // namespace
