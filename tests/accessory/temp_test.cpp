// The temperature task on the test clock: it starts in the test's thread,
// readings reach it as the change notices of AD02 and AD00 in its mailbox,
// which the test hands to it; alarms go to a stand-in of the alarm task's
// mailbox and the unit-link notices to mailbox 42. The menu task runs
// beside it, so the items it registers are read back from the tabs.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/fonts.h"
#include "source/accessory/accessory_install.h"
#include "source/accessory/t_temp.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/startup/t_alarm.h"
#include "source/startup/t_gateway.h"
#include "source/ui/t_info.h"
#include "source/ui/ui_install.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"
#include "tests/ui/menu_test_env.h"

static const bool s_bInstalled = (CORE_vInstall(), GRAPHICS_vInstall(), UI_vInstall(), ACCESSORY_vInstall(), true);

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
constexpr MBOX ALARM_STANDIN = M_NMEA;
constexpr U32 WATER_32768 = 32768;  // table index 512: 24.95 C

// "+kind text" for a raise, "-kind" for a clear, in the order sent.
std::vector<std::string> Alarms() {
  std::vector<std::string> out;
  while (void* p = L_MBOX_Receive(ALARM_STANDIN)) {
    const auto* g = (const GENERIC_MESSAGE*)p;
    if (g->Cmd == CMD_ID_SET_ALARM) {
      const auto* m = (const ALARM_SET_MESSAGE*)p;
      EXPECT_EQ(m->InitialToneID, TONE_GENERAL_ALERT);
      out.push_back("+" + std::to_string(m->Priority) + " " + m->pMessageString);
    } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
      out.push_back("-" + std::to_string(((const ALARM_CLEAR_MESSAGE*)p)->Priority));
    }
    H_MEMORY_vFree(p);
  }
  return out;
}

std::vector<int> Gateway() {
  std::vector<int> out;
  while (void* p = L_MBOX_Receive(M_GATEWAY)) {
    const auto* m = (const GATEWAY_DATA_MESSAGE*)p;
    out.push_back(m->datatype);
    H_MEMORY_vFree(m->gwdata);
    H_MEMORY_vFree(p);
  }
  return out;
}

bool Has(const char (&key)[5]) {
  BOOLEAN valid = FALSE;
  U32 v = 0;
  return H_DATABASE_bFetchU32(FCID(key), &v, &valid) != FALSE;
}
F32 Float(const char (&key)[5]) {
  F32 v = -1000.0f;
  (void)H_DATABASE_bFetchFloat(FCID(key), &v);
  return v;
}

std::vector<std::string> Tab(DB_TEXT_RECORD title) {
  std::vector<std::string> out;
  L_MUTEX_LockWait(RES_MENU);
  for (const MENU_TAB& tab : s_mainMenuTabs) {
    if (tab.pTabTitle == title) out = menutest::Titles(tab.pFirstItem);
  }
  L_MUTEX_Unlock(RES_MENU);
  return out;
}
bool Offered(DB_TEXT_RECORD tab, const std::string& title) {
  const std::vector<std::string> t = Tab(tab);
  return std::find(t.begin(), t.end(), title) != t.end();
}

// The task's mail as it stands, handled in order.
void Serve() {
  while (void* p = L_MBOX_Receive(M_WTEMP)) T_TEMP_vHandleMessage(p);
}

class TempTask : public ::testing::Test {
 protected:
  void SetUp() override {
    menutest::StartMenuTask();
    menutest::ResetMenus();
    (void)U_MENU_bRegisterTab(g_MENU_txtSetupTab, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    (void)U_MENU_bRegisterTab(g_MENU_txtAlarmsTab, ALARM_TAB_PRIORITY, nullptr, M_BASIC);
    while (void* p = L_MBOX_Receive(M_WTEMP)) H_MEMORY_vDumpMail(p);
    for (const char* k : {"TTEM", "ITMP", "ITMT", "ITMS", "IRTP", "IRTS", "SUTE", "SCAT", "SCAX", "SATM", "SATX",
                          "SRTM", "SRTX", "SFTM", "IFTS", "IFTA", "BTMP", "BTMX", "SFEF", "ITMC", "SNT1", "SNT2",
                          "SNT3", "SNT4", "SMAC", "SIS1", "SIS2", "SIS3", "SIS4", "SIS5", "SIS6"}) {
      H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
    }
    for (const char* k : {"SIS1", "SIS2", "SIS3", "SIS4", "SIS5", "SIS6"}) {
      H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 0, P_NORMAL, D_FCID, nullptr,
                                      DB_NO_TIMEOUT);
    }
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), ALARM_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    Alarms();
    Gateway();
  }
  // Starts the task with these readings (0xFFFF: no probe) and units.
  void Start(U32 water, U32 aux, UNIT_TYPE units = U_CELSIUS, F32 offset = 0.0f) {
    H_DATABASE_bUpdateEverythingU32(FCID("SUTE"), units, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("SCAT"), offset, P_NORMAL, D_FLOAT, nullptr, DB_NO_TIMEOUT);
    Adc("AD02", water, false);
    Adc("AD00", aux, false);
    T_TEMP_vStart();
    Serve();
  }
  // A reading as the coprocessor driver publishes it, then the task's mail.
  static void Adc(const char (&key)[5], U32 raw, bool serve = true) {
    H_DATABASE_bUpdateEverythingU32(FCID(key), raw, P_NORMAL, D_UNKNOWN, nullptr, 2);
    if (serve) Serve();
  }
  static void Setting(const char (&key)[5], F32 value) {
    H_DATABASE_bUpdateValueFloat(FCID(key), value, P_NORMAL);
    Serve();
  }
  // Past the start delay: the first notice after 5 s completes it.
  static void PastStartDelay() { PLATFORM_vTestClockAdvanceMs(5001); }
};

// The table: its ceiling, its fall and its no-probe value.
TEST(TempTable, CeilingFallAndNoProbe) {
  EXPECT_EQ(T_TEMP_fRawToCelsius(0), 99.9f);
  EXPECT_EQ(T_TEMP_fRawToCelsius(66u << 6), 99.9f);
  for (U32 i = 67; i < 1022; ++i) {
    ASSERT_GT(T_TEMP_fRawToCelsius(i << 6), T_TEMP_fRawToCelsius((i + 1) << 6)) << i;
  }
  EXPECT_FLOAT_EQ(T_TEMP_fRawToCelsius(117u << 6), 79.82f);
  EXPECT_GE(T_TEMP_fRawToCelsius(116u << 6), 80.0f);
  EXPECT_FLOAT_EQ(T_TEMP_fRawToCelsius(1022u << 6), -83.96f);
  EXPECT_EQ(T_TEMP_fRawToCelsius(0xFFFF), -65.0f);
}

// The alarm steps of a 20 C setting in Celsius: raised at 19.5 rising,
// re-armed above 21.0, raised again below 20.5; the step never clears.
TEST(TempAlarmStep, TwentyDegreesRisingAndFalling) {
  struct STEP {
    F32 t;
    TEMP_ALARM_STATE next;
    bool raise;
  };
  const STEP steps[] = {
      {18.0f, WAITING_TO_EXCEED_SP, false},
      {19.4f, WAITING_TO_EXCEED_SP, false},
      {19.5f, WAITING_TO_EXCEED_SP_PLUS_HYST, true},
      {20.9f, WAITING_TO_EXCEED_SP_PLUS_HYST, false},
      {21.0f, WAITING_TO_EXCEED_SP_PLUS_HYST, false},
      {21.1f, WAITING_TO_DROP_BELOW_SP, false},
      {20.5f, WAITING_TO_DROP_BELOW_SP, false},
      {20.4f, WAITING_TO_DROP_BELOW_SP_LESS_HYST, true},
      {18.9f, WAITING_TO_EXCEED_SP, false},
  };
  TEMP_ALARM_STATE e = INITIAL_STATE;
  for (const STEP& s : steps) {
    SCOPED_TRACE(s.t);
    BOOLEAN raise = TRUE;
    e = T_TEMP_eAlarmStep(e, s.t, 20.0f, 0.5f, 0.5f, &raise);
    EXPECT_EQ(e, s.next);
    EXPECT_EQ(raise != FALSE, s.raise);
  }
  BOOLEAN raise = TRUE;
  EXPECT_EQ(T_TEMP_eAlarmStep((TEMP_ALARM_STATE)9, 20.0f, 20.0f, 0.5f, 0.5f, &raise), INITIAL_STATE);
  EXPECT_FALSE(raise);
}

// What one reading publishes: the range test, the offset in either units.
TEST_F(TempTask, ReadingsPublished) {
  struct CASE {
    const char* name;
    U32 raw;
    UNIT_TYPE units;
    F32 offset;  // in the units
    double itmp;  // < -100: nothing published
  };
  const CASE cases[] = {
      {"index 512", WATER_32768, U_CELSIUS, 0.0f, 24.95},
      {"index 512, +1.8 F", WATER_32768, U_FAHRENHEIT, 1.8f, 24.95 + 1.8 * 0.5555556},
      {"index 117 is below 80 C", 7488, U_CELSIUS, 0.0f, 79.82},
      {"top of index 117", 7551, U_CELSIUS, 0.0f, 79.82},
      {"index 116 is 80 C or more: ignored", 7487, U_CELSIUS, 0.0f, -1000},
      {"raw 0 (99.9 C) never", 0, U_CELSIUS, 0.0f, -1000},
      {"no probe (-65 C) never", 0xFFFF, U_CELSIUS, 0.0f, -1000},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Start(c.raw, 0xFFFF, c.units, c.offset);
    EXPECT_EQ(Has("ITMP"), c.itmp > -100);
    EXPECT_EQ(Has("ITMT"), c.itmp > -100);
    EXPECT_EQ(T_TEMP_bIsSensorPresent(SENSOR_TRANSDUCER) != FALSE, c.itmp > -100);
    if (c.itmp > -100) {
      EXPECT_NEAR(Float("ITMP"), c.itmp, 1e-4);
      EXPECT_NEAR(Float("ITMT"), c.itmp, 1e-4);
    }
    EXPECT_FALSE(Has("ITMS"));
  }
}

// The first sensor brings the primary items, a second one the auxiliary
// items, whichever reports first; with only the auxiliary probe it is the
// primary sensor.
TEST_F(TempTask, SensorsAndTheirMenus) {
  struct CASE {
    const char* name;
    U32 waterAtStart, auxAtStart, waterLater;
    bool aux;  // slot 1 is the auxiliary sensor
    const char* itmpFrom;
  };
  const CASE cases[] = {
      {"water only", WATER_32768, 0xFFFF, WATER_32768, false, "ITMT"},
      {"auxiliary only: the primary sensor", 0xFFFF, 26624, 0xFFFF, false, "ITMS"},
      {"both at start", WATER_32768, 26624, WATER_32768, true, "ITMT"},
      {"auxiliary first, water later", 0xFFFF, 26624, WATER_32768, true, "ITMT"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Start(c.waterAtStart, c.auxAtStart);
    Adc("AD02", c.waterLater);
    Adc("AD00", c.auxAtStart);
    menutest::Sync();
    EXPECT_TRUE(Offered(g_MENU_txtAlarmsTab, "Temp. Alarm"));
    EXPECT_TRUE(Offered(g_MENU_txtSetupTab, "Temp. Offset"));
    EXPECT_EQ(Offered(g_MENU_txtAlarmsTab, "Aux. Temp. Alarm"), c.aux);
    EXPECT_EQ(Offered(g_MENU_txtSetupTab, "Aux. Temp. Offset"), c.aux);
    EXPECT_EQ(Has("BTMX"), c.aux);
    U32 entry = 0;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("BTMP"), &entry) && entry == FCID("ITMP"));
    const F32 from = c.itmpFrom[3] == 'T' ? Float("ITMT") : Float("ITMS");
    EXPECT_EQ(Float("ITMP"), from);
  }
}

// Alarms through the task: none in the first 5 s, then the primary
// sensor's; a setting below 0.1 clears, whether an alarm is up or not;
// the auxiliary probe alone raises the water-temperature alarm.
TEST_F(TempTask, AlarmsThroughTheTask) {
  Start(WATER_32768, 0xFFFF);
  EXPECT_EQ(Gateway(), std::vector<int>{GW_TP_Sensor_OnOffLine});
  EXPECT_EQ(Alarms(), std::vector<std::string>{});
  Setting("SATM", 25.0f);  // 24.95 is within the window of 25
  Adc("AD02", WATER_32768);
  Adc("AD02", WATER_32768);
  EXPECT_EQ(Alarms(), std::vector<std::string>{}) << "no alarm before the start delay";
  PastStartDelay();
  Adc("AD02", WATER_32768);  // the first notice after 5 s: the initial step
  Adc("AD02", WATER_32768);
  EXPECT_EQ(Alarms(), std::vector<std::string>{"+64 Temp. Alarm"});
  Adc("AD02", WATER_32768);
  EXPECT_EQ(Alarms(), std::vector<std::string>{}) << "raised once";
  // Off: network temperature 1, the auxiliary slot (still on the primary
  // keys) and the water slot each send their clear.
  for (F32 off : {0.05f, 0.0f}) {
    Setting("SATM", off);
    EXPECT_EQ(Alarms(), (std::vector<std::string>{"-64", "-63", "-64"})) << off;
  }
  Adc("AD02", WATER_32768);
  EXPECT_EQ(Alarms(), std::vector<std::string>{});

  SetUp();
  Start(0xFFFF, 26624);  // about 33.95 C on the auxiliary probe alone
  EXPECT_EQ(Gateway(), std::vector<int>{GW_TP_Sensor_OnOffLine});
  PastStartDelay();
  Setting("SATM", 34.0f);
  Alarms();
  Adc("AD00", 26624);
  Adc("AD00", 26624);
  EXPECT_EQ(Alarms(), std::vector<std::string>{"+64 Temp. Alarm"});
}

// A change of units converts both offsets: +6 C is +10 F (clipped from
// 10.8), and back +5.555556 C.
TEST_F(TempTask, UnitsConvertTheOffsets) {
  Start(WATER_32768, 26624);
  Setting("SCAT", 6.0f);
  H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_FAHRENHEIT, P_NORMAL);
  Serve();
  EXPECT_FLOAT_EQ(Float("SCAT"), 10.0f);
  Adc("AD02", WATER_32768);
  EXPECT_NEAR(Float("ITMT"), 24.95 + 10 * 0.5555556, 1e-4);
  H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_CELSIUS, P_NORMAL);
  Serve();
  EXPECT_NEAR(Float("SCAT"), 5.555556, 1e-5);
}

// At point of sale each notice takes the next simulated reading: 480
// notices make one round.
TEST_F(TempTask, PointOfSaleRepeatsEvery480Notices) {
  EXPECT_EQ(T_TEMP_u32SimulatedRaw(0), 41600u);
  EXPECT_EQ(T_TEMP_u32SimulatedRaw(239), 35227u);
  EXPECT_EQ(T_TEMP_u32SimulatedRaw(240), 35200u);
  EXPECT_EQ(T_TEMP_u32SimulatedRaw(479), 41573u);
  Start(WATER_32768, 0xFFFF);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
  void* run = H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
  memset(run, 0, sizeof(GENERIC_MESSAGE));
  ((GENERIC_MESSAGE*)run)->Cmd = CMD_ID_RUN_SYSTEM;
  T_TEMP_vHandleMessage(run);
  Serve();
  std::vector<F32> round;
  for (int i = 0; i < 2 * 480; ++i) {
    Adc("AD02", 0xFFFF);  // the notice's own value does not count
    round.push_back(Float("ITMP"));
  }
  EXPECT_FLOAT_EQ(round[0], T_TEMP_fRawToCelsius(T_TEMP_u32SimulatedRaw(34)));
  for (int i = 0; i < 480; ++i) ASSERT_EQ(round[i], round[i + 480]) << i;
  EXPECT_FLOAT_EQ(*std::min_element(round.begin(), round.end()), T_TEMP_fRawToCelsius(41600));
}

// The primary temperature as the readout row draws it ("Temp", tenths)
// from the stand-in's fixed count: 24.95 C as 25.0 in Celsius, and with a
// +1.8 offset in Fahrenheit 78.7.
TEST_F(TempTask, ReadoutBoxInBothUnits) {
  U_FONTS_vSelectFontSet(0);
  T_INFO_vLoadInfoColors(0);
  T_INFO_vSetAlpha(0);
  constexpr COLOR kSea = 0x0339;
  Canvas c(320, 101, kSea);
  struct CASE {
    UNIT_TYPE units;
    F32 offset;
    S32 x;
  };
  for (const CASE& k : {CASE{U_CELSIUS, 0.0f, 0}, CASE{U_FAHRENHEIT, 1.8f, 160}}) {
    SetUp();
    Start(WATER_32768, 0xFFFF, k.units, k.offset);
    ASSERT_TRUE(Has("ITMP"));
    EXPECT_NE(T_INFO_nDrawDigitsInfoBox(c.bmp(), 158, 101, k.x, 0, FCID("ITMP"), &f34x62_font_def,
                                        &tessix_16x17_font_def, &f18x32_font_def, DONT_FORCE,
                                        IBS_SEMITRANSPARENT_WHITE_BAR, INSTRUMENTATION_JUSTIFY_RIGHT, 0),
              0);
  }
  ExpectMatchesGolden(c.pixels.data(), c.width, c.height, c.pitch, "accessory/temp_readout_c_f");
}

}  // namespace
