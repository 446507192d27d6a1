// The source registry and the value store: instances, keys that stay with
// their source, offsets and heading wrap, staleness and lost sources.
#include <math.h>

#include "source/nmea2k/guisourceselect.h"
#include "tests/nmea2k/n2k_fixture.h"

namespace {

const std::string kEngineA = N2KTEST_sText("ENG2000", 0, "1");
const std::string kEngineB = N2KTEST_sText("ENG2000", 0, "2");
const std::string kEngineC = N2KTEST_sText("ENG2000", 0, "3");

TEST_F(N2kTest, EnginesTakeInstancesInTheOrderHeard) {
  const std::string engines[] = {kEngineA, kEngineB, kEngineC};
  const U8 expectedMask[] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    U32 index = 0xFFFFFFFF;
    U8 mask = 0xFF;
    ASSERT_TRUE(NMEA2kSource_bSaveSource(DI_ENGINE0_RPM, engines[i].c_str(), &index, &mask));
    EXPECT_EQ(mask, expectedMask[i]) << "engine " << i;
    EXPECT_EQ(index, (U32)i + 1) << "engine " << i;
  }
  EXPECT_EQ(NMEA2kSource_u32GetEngineCount(), 3u);
  // Values as the gateway sends them: every engine with the first id.
  EXPECT_TRUE(SendF(DI_ENGINE0_RPM, 1500, kEngineA));
  EXPECT_TRUE(SendF(DI_ENGINE0_RPM, 2500, kEngineB));
  EXPECT_TRUE(SendF(DI_ENGINE0_RPM, 3500, kEngineC));
  EXPECT_FLOAT_EQ(Shown(DI_ENGINE0_RPM), 1500);
  EXPECT_FLOAT_EQ(Shown(DI_ENGINE1_RPM), 2500);
}

// Every value of a source is keyed by one index that does not change when
// other sources arrive: the first engine's values stay its own.
TEST_F(N2kTest, SourceKeepsItsIndexWhenOthersArrive) {
  EXPECT_TRUE(SendF(DI_ENGINE0_RPM, 1000, kEngineA));
  EXPECT_FLOAT_EQ(Shown(DI_ENGINE0_RPM), 1000);
  EXPECT_TRUE(SendF(DI_ENGINE0_RPM, 2000, kEngineB));
  EXPECT_TRUE(SendF(DI_ENGINE0_OIL_PRESSURE, 300, kEngineB));
  EXPECT_FLOAT_EQ(Shown(DI_ENGINE0_RPM), 1000);
  EXPECT_TRUE(isnan(Shown(DI_ENGINE0_OIL_PRESSURE)));
  EXPECT_FLOAT_EQ(Shown(DI_ENGINE1_OIL_PRESSURE), 300);
  // The menus list the sources at the positions the values are keyed by.
  EXPECT_EQ(NMEA2kSource_u32GetSourceIndex(e_NMEA2kSourceEngine, 1), 1u);
  EXPECT_EQ(NMEA2kSource_u32GetSourceIndex(e_NMEA2kSourceEngine, 2), 2u);
  // Moved to instance 1, the second engine's next value is shown there.
  ASSERT_TRUE(NMEA2kSource_bSetSelectedSource(e_NMEA2kSourceEngine, 1, 2));
  EXPECT_TRUE(SendF(DI_ENGINE0_RPM, 2100, kEngineB));
  EXPECT_FLOAT_EQ(Shown(DI_ENGINE0_RPM), 2100);
}

TEST_F(N2kTest, InstancesOfOneSounderAreOneSource) {
  EXPECT_TRUE(SendF(DI_DEPTH, 5, N2KTEST_sText("DEP2000", 0)));
  EXPECT_TRUE(SendF(DI_DEPTH, 6, N2KTEST_sText("DEP2000", 1)));
  EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceDepth), 2u);
  EXPECT_FLOAT_EQ(Shown(DI_DEPTH), 6);
}

// Offsets are added as values are stored; headings wrap into 0 to 360 and a
// value that is not a number is not stored.
TEST_F(N2kTest, HeadingOffsetAndWrap) {
  const std::string compass = N2KTEST_sText("VES2000", 0);
  struct ROW {
    float offset, received, stored;
  };
  const ROW rows[] = {{-10, 365, 355}, {0, 719, 359}, {0, 359.95f, 0}, {0, -30, 330}, {0, -1e30f, -1}};
  for (const ROW& r : rows) {
    (void)H_DATABASE_bUpdateValueFloat(FCID("SOHD"), r.offset, P_NORMAL);
    CDataSource::Init();
    DataMgr_vRemoveAllData();
    EXPECT_TRUE(SendF(DI_HEADING_TRUE, r.received, compass));
    const float shown = Shown(DI_HEADING_TRUE);
    if (r.stored < 0) {  // any heading, found at once
      EXPECT_GE(shown, 0.0f) << r.received;
      EXPECT_LT(shown, 360.0f) << r.received;
    } else {
      EXPECT_NEAR(shown, r.stored, 1e-3) << r.received << " offset " << r.offset;
    }
  }
  DataMgr_vRemoveAllData();
  EXPECT_TRUE(SendF(DI_HEADING_TRUE, NAN, compass));
  EXPECT_TRUE(isnan(Shown(DI_HEADING_TRUE)));
}

TEST_F(N2kTest, SeaTemperatureOffsetLastSettingWins) {
  (void)H_DATABASE_bUpdateValueFloat(FCID("SOT0"), 2.0f, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("SOT3"), -1.5f, P_NORMAL);
  CDataSource::Init();
  EXPECT_FLOAT_EQ(CDataSource::fGetOffset(DI_SEA_TEMPERATURE), -1.5f);
  EXPECT_TRUE(SendF(DI_SEA_TEMPERATURE, 20, N2KTEST_sText("ENV2000", 0)));
  EXPECT_FLOAT_EQ(Shown(DI_SEA_TEMPERATURE), 18.5f);
  EXPECT_FALSE(GUI_bDataAdjustOffset(DI_ENGINE0_RPM));
  EXPECT_TRUE(GUI_bDataAdjustOffset(DI_MAXIMUM_TRUE_WIND_SPEED));
}

TEST_F(N2kTest, ValueIsCurrentForTenSeconds) {
  EXPECT_TRUE(SendF(DI_SPEED_THROUGH_WATER, 7, N2KTEST_sText("SPD2000", 0)));
  Advance(N2K_VALUE_LIFETIME_MS);
  EXPECT_FLOAT_EQ(Shown(DI_SPEED_THROUGH_WATER), 7);
  Advance(1);
  DB_DATA_TYPE v;
  EXPECT_TRUE(DataMgr_bGetData(DI_SPEED_THROUGH_WATER, &v, nullptr));
  EXPECT_EQ(v.u32Val, N2K_INVALID_VALUE);
  // Not selected: nothing to read, even with a value stored.
  ASSERT_TRUE(NMEA2kSource_bSetSelectedSource(e_NMEA2kSourceSpeed, 1, 0));
  EXPECT_TRUE(SendF(DI_SPEED_THROUGH_WATER, 8, N2KTEST_sText("SPD2000", 0)));
  EXPECT_FALSE(DataMgr_bGetData(DI_SPEED_THROUGH_WATER, &v, nullptr));
}

TEST_F(N2kTest, SilentSourceIsLostOnceAndHeardAgain) {
  const std::string sounder = N2KTEST_sText("DEP2000", 0);
  EXPECT_TRUE(SendF(DI_DEPTH, 5, sounder));
  const auto now = [] { return H_TICK_u32ReadFreeRunningTimerInSystemTicks(); };
  Advance(60000);
  EXPECT_FALSE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceDepth, 1, now()));
  Advance(1000);
  EXPECT_TRUE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceDepth, 1, now()));
  EXPECT_FALSE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceDepth, 1, now()));
  EXPECT_TRUE(SendF(DI_DEPTH, 6, sounder));
  Advance(5000);
  EXPECT_FALSE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceDepth, 1, now()));
  Advance(61000);
  EXPECT_TRUE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceDepth, 1, now()));
}

// Texts from the wire are read within their 64 bytes, whether or not they
// end in a zero; a type's list stops at a fixed number of sources.
TEST_F(N2kTest, WireTextsAreBoundedAndListsCapped) {
  char text[N2K_SOURCE_TEXT];
  memset(text, 'A', sizeof text);
  memcpy(text, "GATEWAY\nVQZ,ENG2000,", 20);
  U8 p[N2K_PACKET_SIZE];
  N2K_vBuild(p, DI_ENGINE0_RPM, D_FLOAT, N2KTEST_u32Bits(3), nullptr, 0);
  memcpy(p + 28, text, sizeof text);
  N2K_vPut16(p + 4, N2K_u16Crc(p, sizeof p));
  EXPECT_TRUE(T_ETHBCAST_bHandleDatagram(p, sizeof p));
  char texts[N2K_MAX_SOURCES_PER_TYPE][N2K_SOURCE_TEXT];
  NMEA2kSource_u32GetSourceInfo(e_NMEA2kSourceEngine, 1, texts, N2K_MAX_SOURCES_PER_TYPE);
  EXPECT_EQ(std::string(texts[1], strnlen(texts[1], N2K_SOURCE_TEXT)), std::string(text, 64));
  for (U32 n = 0; n < N2K_MAX_SOURCES_PER_TYPE + 4; ++n)
    (void)SendF(DI_ENGINE0_RPM, 100, N2KTEST_sText("ENG2000", 0, std::to_string(n).c_str()));
  EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceEngine), N2K_MAX_SOURCES_PER_TYPE);
}

TEST_F(N2kTest, SlotsTakeValueIdsOnly) {
  CDataSource* source = new CDataSource();
  EXPECT_FALSE(source->SetSource(DI_DEPTH, 16));
  EXPECT_FALSE(source->SetSource(DI_NULL, 0));
  EXPECT_FALSE(source->SetSource(DI_MAX, 0));
  EXPECT_TRUE(source->SetSource(DI_DEPTH, 5));
  EXPECT_EQ(source->u32SourceCount(), 6u);
  EXPECT_TRUE(source->SetSource(DI_DEPTH, 2));
  EXPECT_EQ(source->u32SourceCount(), 6u);
  delete source;
}

}  // namespace

namespace {

// The source menus list a device by its second and third lines.
TEST(N2kMenuText, SourceTextBecomesItsItem) {
  struct CASE {
    std::string text, item;
  };
  const CASE cases[] = {
      {"SIMUDATA\nVQZ,SPD2000,Instance 0\n1011020060", "VQZ,SPD2000,Instance 0, SN1011020060"},
      {std::string(N2K_NULL_SOURCE_TEXT), "None"},
      {"no line feed", "no line feed"},
      {"A\nB\nC\nD", "B, SNC\nD"},
      {"X\n" + std::string(80, 'y'), std::string(62, 'y')},
  };
  for (const CASE& c : cases) {
    char item[N2K_MENU_TEXT];
    GUI_vFormSourceMenuText(c.text.c_str(), item);
    EXPECT_EQ(std::string(item), c.item) << c.text;
  }
}

}  // namespace
