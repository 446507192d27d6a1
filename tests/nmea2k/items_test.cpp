// The item table, the unit converters and unit texts, and the reaction of
// the views' settings handler to unit and offset changes.
#include <math.h>

#include <string>

#include "source/nmea2k/n2k_texts.h"
#include "source/nmea2k/nmea2kdata.h"
#include "tests/nmea2k/n2k_fixture.h"

namespace {

// The name every extra row below carries.
N2K_TEXT(kNone, "-");

// Items of the table and, for the kinds the table has none of, rows of
// their own (a distance, the tank capacity).
const DATA_SOURCE_PROPERTY kExtraRows[] = {
    {DI_DISTANCE_TO_WAYPOINT, D_DISTANCE, kNone, nullptr, 0, 0, 0, 0, U_STAT_MILES, U_STAT_MILES, 0},
    {DI_TOTAL_FUEL_CAPACITY, D_VOLUME, kNone, nullptr, 0, 0, 0, 0, U_LITRES, U_LITRES, 0},
    {DI_FUEL_ECONOMY_MPG, D_VOLUME, kNone, nullptr, 0, 0, 0, 0, U_LITRES, U_LITRES, 0},
};

// Each test starts with no unit, heading-reference, variation, date-format, time-format or clock
// setting, so converters fall back to their defaults unless the test writes a setting first.
class N2kItemsTest : public N2kTest {
 protected:
  void SetUp() override {
    N2kTest::SetUp();
    for (const char* k : {"SUPN", "SUFR", "SUHD", "IMGV", "SIDF", "SITF", "IDTM"})
      H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
    // The full table goes in first and the extra rows after it; the tests read items from both.
    data.vInitiaze();
    data.vInitiaze(kExtraRows, sizeof kExtraRows / sizeof kExtraRows[0]);
  }
  // The value is converted in place through the same float; if the lookup fails the check is
  // flagged and the input comes back unchanged.
  float Convert(DATA_ID id, float value) {
    EXPECT_TRUE(data.bGetValue(id, &value)) << id;
    return value;
  }
  // The buffer is pre-filled so that a bGetUnit that writes nothing shows as "(untouched)", which
  // the metres-per-second row expects.
  std::string Unit(DATA_ID id) {
    char text[N2K_ITEM_TEXT] = "(untouched)";
    (void)data.bGetUnit(id, text);
    return text;
  }
  CNMEA2kData data;
};

TEST_F(N2kItemsTest, TableIsInOrderWithItsFields) {
  CNMEA2kData table;
  table.vInitiaze();
  ASSERT_EQ(table.Items().size(), N2K_ITEM_ROWS);
  U32 row = 0;
  // Items() is walked in key order, and that order must match the row order of
  // sNema2KDataProperty.
  for (const auto& node : table.Items()) EXPECT_EQ(node.first, (U32)sNema2KDataProperty[row++].DataId);
  char name[N2K_ITEM_TEXT];
  ASSERT_TRUE(table.bGetName(DI_TANK_FUEL1_LEVEL, name));
  EXPECT_STREQ(name, "Fuel 2");
  S32 lo = 0, hi = 0;
  U32 major = 0, minor = 0;
  ASSERT_TRUE(table.bGetMax(DI_BAROMETRIC_PRESSURE, &hi) && table.bGetMin(DI_BAROMETRIC_PRESSURE, &lo));
  ASSERT_TRUE(table.bGetMajorMarkNum(DI_BAROMETRIC_PRESSURE, &major) &&
              table.bGetMinorMarkNum(DI_BAROMETRIC_PRESSURE, &minor));
  EXPECT_EQ(std::vector<U32>({(U32)hi, (U32)lo, major, minor}), std::vector<U32>({1050, 950, 6, 8}));
  U64 mask = 0;
  ASSERT_TRUE(table.bGetViewMaskValue(DI_PITCH, &mask));
  // Worked example: 0x7FFFAC59FC0 >> 27 = 0xFFFF, so pitch is offered in all 16 data-view slots
  // (see the check at 216).
  EXPECT_EQ(mask, 0x7FFFAC59FC0ULL);
  // Items not in the table answer nothing and leave the output alone.
  S32 untouched = 7;
  EXPECT_FALSE(table.bGetMax(DI_DEPTH2, &untouched));
  EXPECT_FALSE(table.bGetMax(DI_MAX, &untouched));
  EXPECT_FALSE(table.bGetName(5000, name));
  EXPECT_EQ(untouched, 7);
  float v = 3;
  EXPECT_FALSE(table.bGetValue(DI_DEPTH2, &v));
  DB_DATA_TYPE invalid;
  invalid.u32Val = N2K_INVALID_VALUE;
  // A present item still refuses the invalid marker as a value.
  EXPECT_FALSE(table.bGetValue(DI_DEPTH, &invalid));
  // A view's slots within the mask: the data view's 16 from bit 27.
  U32 slots = 0, shift = 0;
  ASSERT_TRUE(CNMEA2kData::bGetViewMask(67, &slots) && CNMEA2kData::bGetViewShift(67, &shift));
  EXPECT_EQ((mask >> shift) & slots, 0xFFFFu);
  // View 71 has no slot range in the mask.
  EXPECT_FALSE(CNMEA2kData::bGetViewShift(71, &shift));
}

// Converters and unit texts, one chosen unit a row.
TEST_F(N2kItemsTest, ValuesAndUnitTextsInTheChosenUnit) {
  // value is given in the item's stored unit, and shown is the expected result after conversion to
  // the chosen unit.
  struct ROW {
    DATA_TYPE type;
    U32 unit;
    DATA_ID id;
    float value, shown;
    const char* text;
  };
  // Worked numbers: 100 kph / 1.852 = 53.99568 kts; percent is scaled by 100 and capped, so 0.35
  // gives 35 and 1.2 gives 100. One distance unit shows 0.2 in ft but 0.5 in mi, so the unit text
  // depends on the value as well as the setting.
  const ROW rows[] = {
      {D_SPEED, U_KPH, DI_SPEED_THROUGH_WATER, 100, 100, "kph"},
      {D_SPEED, U_KNOTS, DI_SPEED_THROUGH_WATER, 100, 53.99568f, "kts"},
      {D_SPEED, U_MPH, DI_SPEED_OVER_GROUND_GPS_SPEED, 100, 62.150407f, "mph"},
      {D_SPEED, U_MPS, DI_TRUE_WIND_SPEED, 100, 0, "(untouched)"},
      {D_DISTANCE, U_STAT_MILES, DI_DISTANCE_TO_WAYPOINT, 0.2f, 656.16666f, "ft"},
      {D_DISTANCE, U_STAT_MILES, DI_DISTANCE_TO_WAYPOINT, 0.5f, 0.3105f, "mi"},
      {D_DISTANCE, U_KM, DI_DISTANCE_TO_WAYPOINT, 0.5f, 500, "m"},
      {D_DISTANCE, U_NAUT_MILES_M, DI_DISTANCE_TO_WAYPOINT, 2, 1.078f, "nm"},
      {D_TEMPERATURE, U_FAHRENHEIT, DI_SEA_TEMPERATURE, 20, 68, "\xba" "F"},
      {D_TEMPERATURE, U_CELSIUS, DI_SEA_TEMPERATURE, 20, 20, "\xba" "C"},
      {D_DEPTH, U_FEET, DI_DEPTH, 10, 32.808332f, "ft"},
      {D_DEPTH, U_FATHOMS, DI_DEPTH, 10, 5.4680663f, "Fathoms"},
      {D_PERCENT, U_NONE, DI_TANK_FUEL0_LEVEL, 1.2f, 100, "%"},
      {D_PERCENT, U_NONE, DI_TANK_FUEL0_LEVEL, 0.35f, 35, "%"},
      {D_VOLUME, U_USGALLONS, DI_FUEL_RATE_GAL_PER_HR, 10, 2.64f, "Gal/hr"},
      {D_VOLUME, U_USGALLONS, DI_TOTAL_FUEL_CAPACITY, 100, 26.420078f, "U.S. Gallons"},
      {D_VOLUME, U_USGALLONS, DI_FUEL_ECONOMY_MPG, 10, 23.52f, "mpg"},
      {D_VOLUME, U_LITRES, DI_FUEL_RATE_GAL_PER_HR, 10, 10, "L/hr"},
      {D_PRESSURE, U_PSI, DI_ENGINE0_OIL_PRESSURE, 100, 14.5f, "PSI"},
      {D_PRESSURE, U_PSI, DI_BAROMETRIC_PRESSURE, 1000, 29.53f, "In.Hg"},
      {D_PRESSURE, U_KPA, DI_BAROMETRIC_PRESSURE, 1000, 1000, "hPa"},
      {D_UNKNOWN, U_NONE, DI_ENGINE0_RPM, 2500, 2500, "RPM "},
      {D_ELEVATION_ANGLE, U_NONE, DI_PITCH, -12, -12, "\xba"},
  };
  // Without a pressure setting the barometer shows in its own unit, the
  // value as its text says.
  EXPECT_FLOAT_EQ(Convert(DI_BAROMETRIC_PRESSURE, 1000), 1000);
  EXPECT_EQ(Unit(DI_BAROMETRIC_PRESSURE), "hPa");
  for (const ROW& r : rows) {
    // The unit change reaches the converter, and for pressure and volume the converter also reads
    // the setting written just below.
    data.vHandleUnitChanged(r.type, r.unit);
    // The pressure and fuel units are read from their settings.
    if (r.type == D_PRESSURE) (void)H_DATABASE_bUpdateValueU32(FCID("SUPN"), r.unit, P_NORMAL);
    if (r.type == D_VOLUME) (void)H_DATABASE_bUpdateValueU32(FCID("SUFR"), r.unit, P_NORMAL);
    // The tolerance is relative plus a small absolute part, so rows expecting 0 still get a
    // margin.
    EXPECT_NEAR(Convert(r.id, r.value), r.shown, fabs(r.shown) * 1e-5 + 1e-4) << r.id << " unit " << r.unit;
    EXPECT_EQ(Unit(r.id), r.text) << r.id << " unit " << r.unit;
  }
}

TEST_F(N2kItemsTest, MagneticHeadingsTakeTheVariation) {
  struct ROW {
    U32 reference;
    float variation, heading, shown;
    const char* text;
  };
  // Worked numbers: 357 - (-5) = 362 wraps to 2; 5 - 10 = -5 wraps to 355. A variation of 400
  // leaves the heading at 30, and a true reference ignores the variation.
  const ROW rows[] = {
      {U_DEG_MAGNETIC, -5, 357, 2, "\xba" "M"},      {U_DEG_MAGNETIC, 0, 359.95f, 0, "\xba" "M"},
      {U_DEG_MAGNETIC, 10, 5, 355, "\xba" "M"},      {U_DEG_MAGNETIC, 400, 30, 30, "\xba" "M"},
      {U_DEG_MAGNETIC, 0, 1e30f, -1, "\xba" "M"},    {U_DEG_TRUE, -5, 357, 357, "\xba" "T"},
  };
  for (const ROW& r : rows) {
    (void)H_DATABASE_bUpdateValueU32(FCID("SUHD"), r.reference, P_NORMAL);
    (void)H_DATABASE_bUpdateValueFloat(FCID("IMGV"), r.variation, P_NORMAL);
    const float shown = Convert(DI_HEADING_TRUE, r.heading);
    if (r.shown < 0) {  // any heading, found at once
      EXPECT_GE(shown, 0.0f);
      EXPECT_LT(shown, 360.0f);
    } else {
      EXPECT_NEAR(shown, r.shown, 1e-3) << r.heading << " variation " << r.variation;
    }
    EXPECT_EQ(Unit(DI_HEADING_TRUE), r.text);
  }
}

TEST_F(N2kItemsTest, ClockTextsFollowTheFormats) {
  EXPECT_EQ(Unit(DI_UTC_TIME), "AM/PM");  // no clock yet
  (void)H_DATABASE_bUpdateValueU32(FCID("IDTM"), 86400 * 100 + 13 * 3600, P_NORMAL);
  struct ROW {
    const char* key;
    U32 format;
    DATA_ID id;
    const char* text;
  };
  const ROW rows[] = {{"SITF", 3, DI_UTC_TIME, "PM"},     {"SITF", 4, DI_UTC_TIME, "24 hr"},
                      {"SIDF", 0, DI_CURRENT_LOCAL_DATE, "mm/dd/yy"}, {"SIDF", 1, DI_CURRENT_LOCAL_DATE, "dd.mm.yy"},
                      {"SIDF", 2, DI_CURRENT_LOCAL_DATE, "yy.mm.dd"}, {"SITF", 3, DI_ENGINE_HOURS, "hr:min"}};
  for (const ROW& r : rows) {
    (void)H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(r.key[0], r.key[1], r.key[2], r.key[3]), r.format, P_NORMAL);
    EXPECT_EQ(Unit(r.id), r.text) << r.key << " " << r.format;
  }
}

TEST_F(N2kItemsTest, UnitChangeTakesTheGaugeScaleOfTheUnit) {
  data.vHandleUnitChanged(D_TEMPERATURE, U_FAHRENHEIT);
  S32 lo = 0, hi = 0;
  ASSERT_TRUE(data.bGetMin(DI_SEA_TEMPERATURE, &lo) && data.bGetMax(DI_SEA_TEMPERATURE, &hi));
  // In Fahrenheit the sea-temperature gauge runs from 30 to 110.
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(30, 110));
  // No scale for the unit: the scale stays.
  ASSERT_TRUE(data.bGetMax(DI_TANK_FUEL0_LEVEL, &hi));
  // Percent has no scale for this unit, so the maximum read at 319 must equal the one read before.
  data.vHandleUnitChanged(D_PERCENT, U_KPH);
  ASSERT_TRUE(data.bGetMax(DI_TANK_FUEL0_LEVEL, &lo));
  EXPECT_EQ(lo, hi);
}

// The views' task follows the unit and offset settings through its
// settings handler.
TEST_F(N2kItemsTest, SettingsHandlerFollowsUnitsAndOffsets) {
  // The settings handler works on the shared instance, not the fixture's data; it is filled here
  // only when empty.
  CNMEA2kData* shared = CNMEA2kData::pGetInstance();
  if (shared->Items().size() == 0) shared->vInitiaze();  // as the views' start does
  struct ROW {
    const char* key;
    U32 unit;
    DATA_ID id;
    float value, shown;
  };
  const ROW rows[] = {{"SUSP", U_KNOTS, DI_SPEED_THROUGH_WATER, 100, 53.99568f},
                      {"SUTE", U_FAHRENHEIT, DI_AIR_TEMPERATURE_OUTSIDE, 100, 212},
                      {"YUDP", U_FEET, DI_DEPTH, 1, 3.2808332f},
                      {"SUFR", U_USGALLONS, DI_FUEL_RATE_GAL_PER_HR, 10, 2.64f},
                      {"SUPN", U_PSI, DI_BOOST_PRESSURE, 100, 14.5f}};
  for (const ROW& r : rows) {
    Notice(r.key, r.unit);
    float v = r.value;
    ASSERT_TRUE(shared->bGetValue(r.id, &v));
    // Worked numbers: 100 °C is 212 °F, and 1 m is 3.2808332 ft.
    EXPECT_NEAR(v, r.shown, 1e-3) << r.key;
  }
  // A time format is no unit: engine hours keep theirs.
  Notice("SITF", 4);
  char text[N2K_ITEM_TEXT] = "";
  ASSERT_TRUE(shared->bGetUnit(DI_ENGINE_HOURS, text));
  EXPECT_STREQ(text, "hr:min");
  Notice("SUSP", U_KPH);
  Notice("SUTE", U_CELSIUS);
  Notice("YUDP", U_METRES);
  // Sea-temperature offsets: SOT0, then SOT3 wins.
  Notice("SOT0", N2KTEST_u32Bits(2.0f));
  EXPECT_FLOAT_EQ(CDataSource::fGetOffset(DI_SEA_TEMPERATURE), 2.0f);
  Notice("SOT3", N2KTEST_u32Bits(-1.5f));
  EXPECT_FLOAT_EQ(CDataSource::fGetOffset(DI_SEA_TEMPERATURE), -1.5f);
  EXPECT_TRUE(SendF(DI_SEA_TEMPERATURE, 20, N2KTEST_sText("ENV2000", 0)));
  // Worked number: the stored value is 20 + (-1.5) = 18.5, using the SOT3 offset.
  EXPECT_FLOAT_EQ(Shown(DI_SEA_TEMPERATURE), 18.5f);
}

}  // namespace
