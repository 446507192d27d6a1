// The NMEA 2000 views' drawing parts: values formatted by data type, text
// and value fitting, dial angles, fills and the shared scale start, and the
// gauge view drawn whole with scripted values (golden picture).
#include <math.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "source/common/u_convert.h"
#include "source/common/view_types.h"
#include "source/graphics/g_truetype.h"
#include "source/graphics/t_view.h"
#include "source/nmea2k/gui.h"
#include "source/navcalc/u_nav.h"
#include "source/nmea2k/digital.h"
#include "source/nmea2k/nmea2kdata.h"
#include "source/nmea2k/view.h"
#include "tests/nmea2k/n2k_fixture.h"
#include "tests/support/golden.h"

namespace {

FOURCHARID Key(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

class N2kDigital : public N2kTest {
 protected:
  static void SetUpTestSuite() {
    N2kTest::SetUpTestSuite();
    U_CONVERT_vInitialiseConversionUtility();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    CNMEA2kData* data = CNMEA2kData::pGetInstance();
    if (data->Items().size() == 0) data->vInitiaze();
  }
  void SetUp() override {
    N2kTest::SetUp();
    for (const char* k : {"SLTZ", "SDST", "SITF", "SIDF", "SUPN"}) H_DATABASE_vDeleteEntry(Key(k));
  }
  static void SetU32(const char* key, U32 value) {
    (void)H_DATABASE_bUpdateEverythingU32(Key(key), value, P_NORMAL, D_UNSIGNED32, nullptr, DB_NO_TIMEOUT);
  }
  static std::string Format(float value, DATA_TYPE type, DATA_ID id) {
    DB_DATA_TYPE v;
    v.fVal = value;
    char text[N2K_VALUE_TEXT], lon[N2K_VALUE_TEXT];
    (void)CDigitalWnd::eFormatValue(v, type, id, text, lon);
    return text;
  }
};

TEST_F(N2kDigital, ValuesAreFormattedByTypeAndItem) {
  struct Case {
    const char* settings;  // key=value, ...
    float value;
    DATA_TYPE type;
    DATA_ID id;
    const char* shown;
  };
  const Case cases[] = {
      {"SITF=3", 12 * 3600 + 30 * 60, D_TIME, DI_CURRENT_LOCAL_TIME, "12:30"},
      {"SITF=3", 13 * 3600 + 5 * 60, D_TIME, DI_CURRENT_LOCAL_TIME, "1:05"},
      {"SITF=3", 10 * 60, D_TIME, DI_CURRENT_LOCAL_TIME, "0:10"},
      {"SITF=4", 13 * 3600 + 5 * 60, D_TIME, DI_CURRENT_LOCAL_TIME, "13:05"},
      {"SITF=4", 3725, D_TIME, DI_ENGINE_HOURS, "1:02"},
      {"SITF=4", 90000, D_TIME, DI_ENGINE_HOURS1, "25:00"},
      // 2009-03-05 00:00, day, month, year.
      {"SIDF=1", 1236211200.0f, D_DATETIME, DI_CURRENT_LOCAL_DATE, "05/03/ 9"},
      {"SIDF=0", 1236211200.0f, D_DATETIME, DI_CURRENT_LOCAL_DATE, "03/05/ 9"},
      {"SIDF=2", 1236211200.0f, D_DATETIME, DI_CURRENT_LOCAL_DATE, "09/03/ 5"},
      {"SUPN=0", 1013.7f, D_PRESSURE, DI_BAROMETRIC_PRESSURE, "1013"},
      {"SUPN=35", 29.92f, D_PRESSURE, DI_BAROMETRIC_PRESSURE, "29.92"},
      {"", 3500.0f, D_UNKNOWN, DI_ENGINE0_RPM, "3500"},
      {"", 12.34f, D_SPEED, DI_SPEED_THROUGH_WATER, "12.3"},
      // Values without a finite number show "---"; huge ones are held.
      {"", NAN, D_SPEED, DI_SPEED_THROUGH_WATER, "---"},
      {"", INFINITY, D_UNKNOWN, DI_ENGINE0_RPM, "---"},
      {"", 1e20f, D_UNKNOWN, DI_ENGINE0_RPM, "4294967040"},
      {"", NAN, D_TIME, DI_ENGINE_HOURS, "---"},
  };
  for (const Case& c : cases) {
    for (const char* k : {"SITF", "SIDF", "SUPN"}) H_DATABASE_vDeleteEntry(Key(k));
    const std::string s = c.settings;
    if (!s.empty()) SetU32(s.substr(0, 4).c_str(), (U32)std::stoul(s.substr(5)));
    EXPECT_EQ(Format(c.value, c.type, c.id), c.shown) << c.settings << " " << c.value;
  }
}

TEST_F(N2kDigital, LocalTimeAddsZoneAndDaylightSavingButNotToUtc) {
  SetU32("SITF", 4);
  (void)H_DATABASE_bUpdateEverythingS32(Key("SLTZ"), -300, P_NORMAL, D_SIGNED32, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(Key("SDST"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  EXPECT_EQ(Format(15 * 3600, D_TIME, DI_CURRENT_LOCAL_TIME), "11:00");
  EXPECT_EQ(Format(15 * 3600, D_TIME, DI_UTC_TIME), "15:00");
}

// Table rows for the fitting tests: a right-aligned value box of 154 pixels.
tGAUGE_TEXT BoxRow() {
  return {16, 3, 517, LEFT_JUSTFIED, 0, 16, 157, 519, RIGHT_JUSTFIED, 0, 57, 157, 596, RIGHT_JUSTFIED, 0, 0.09f,
          0, 0, 0, 0};
}

TEST_F(N2kDigital, ValueSizeIsRefittedOnlyWhenTheLengthChanges) {
  tGAUGE_TEXT rows[1] = {BoxRow()};
  CDigitalWnd wnd;
  wnd.Initiaze(rows, 1, nullptr, 0);
  wnd.CalcFontSize(0, "8.8");
  EXPECT_EQ(rows[0].u32dfontreal, 57u);
  wnd.CalcFontSize(0, "188888.8");
  const U32 fitted = rows[0].u32dfontreal;
  EXPECT_LT(fitted, 57u);
  EXPECT_EQ((57u - fitted) % 2, 0u);  // lowered 2 at a time
  EXPECT_LE(G_TRUETYPE_u32GetWidthNumWidthFixed("188888.8", fitted, N2K_FONT_STYLE), 154u);
  wnd.CalcFontSize(0, "111111.1");  // the same length keeps its size
  EXPECT_EQ(rows[0].u32dfontreal, fitted);
  wnd.CalcFontSize(0, "1.1");
  EXPECT_EQ(rows[0].u32dfontreal, 57u);
}

// A title and unit that fit at no size stop at size 1 (they were lowered
// without end before).
TEST_F(N2kDigital, FittingEndsAtSizeOne) {
  tGAUGE_TEXT rows[1] = {BoxRow()};
  rows[0].u32ux = rows[0].u32tx;  // no room at all
  CDigitalWnd wnd;
  wnd.Initiaze(rows, 1, nullptr, 0);
  U32 t = 0, u = 0;
  wnd.CalcFontSize(0, "Speed Through Water", "kn", &t, &u);
  EXPECT_EQ(t, 1u);
  EXPECT_EQ(u, 1u);
  wnd.CalcFontSize(0, "123456789");
  EXPECT_EQ(rows[0].u32dfontreal, 1u);
}

// The width of what was drawn (columns holding any set pixel).
int DrawnWidth(const std::vector<U16>& px) {
  int left = 800, right = -1;
  for (int i = 0; i < 800 * 600; ++i)
    if (px[(size_t)i] != 0) left = std::min(left, i % 800), right = std::max(right, i % 800);
  return right < left ? 0 : right - left + 1;
}

// A centred title of more than 5 characters shrinks until it fits 60 pixels
// (74 where its size is above both neighbours'); one of 5 never shrinks.
TEST_F(N2kDigital, LongCentredTitlesShrink) {
  struct Case {
    const char* title;
    U32 size, neighbours;
    int limit;  // the drawn width at most; 0: as wide as at the layout size
  };
  const Case cases[] = {{"Speed Through Water", 15, 15, 60}, {"Speed Through Water", 20, 18, 74},
                        {"WWWWW", 28, 28, 0}};
  for (const Case& c : cases) {
    tGAUGE_TEXT rows[3] = {BoxRow(), BoxRow(), BoxRow()};
    for (tGAUGE_TEXT& r : rows) r.u32tfont = c.neighbours;
    rows[1].u32tfont = c.size;
    rows[1].tJustified = CENTER_JUSTFIED;
    rows[1].u32tx = 400;
    rows[1].tColor = 0xFFFF;
    CDigitalWnd wnd;
    wnd.Initiaze(rows, 3, nullptr, 0);
    std::vector<U16> px(800 * 600, 0);
    BITMAP header;
    BITMAP* bmp = G_BUFFERS_pCreateBitmap(800, 600, &header, px.data());
    wnd.DrawTitle(bmp, c.title, 1);
    const int width = DrawnWidth(px);
    if (c.limit > 0) {
      EXPECT_LE(width, c.limit) << c.title;
      EXPECT_GT(width, c.limit - 15) << c.title;  // the first size that fits, not smaller
    } else {
      EXPECT_GT(width, 60) << c.title;
    }
  }
}

GAUGEPROPERTY Dial(S32 min, S32 max) {
  GAUGEPROPERTY g{};
  g.mark = {340.0f, 220.0f, 16, 4, 16, 0, -1};
  g.radius.CirclePoint = {250, 132};
  g.range = {max, max, min, min};
  return g;
}

TEST_F(N2kDigital, DialAnglesAreClampedToTheScale) {
  struct Case {
    S32 min, max;
    float value, angle;
  };
  const Case cases[] = {
      {0, 100, 50.0f, 450.0f}, {0, 100, -20.0f, 340.0f}, {0, 100, 500.0f, 560.0f},
      {5, 5, 9.0f, 340.0f},  // an empty range stays at the start
      {-50, 50, 0.0f, 450.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(CDigitalGauge::fValueAngle(Dial(c.min, c.max), c.value), c.angle) << c.min << " " << c.value;
}

struct Screen {
  std::vector<U16> px = std::vector<U16>(800 * 600, 0);
  BITMAP header;
  BITMAP* bmp = G_BUFFERS_pCreateBitmap(800, 600, &header, px.data());
  bool Blank() const {
    for (U16 p : px)
      if (p != 0) return false;
    return true;
  }
};

// A fill on an empty range draws nothing (it divided by zero before); the
// compass card's scale start comes back after every fixed-pointer draw.
TEST_F(N2kDigital, EmptyRangeHasNoFillAndTheScaleStartIsKept) {
  Screen s;
  const IMAGE32* ring = nullptr;
  GAUGEPROPERTY rows[1] = {Dial(7, 7)};
  rows[0].moreinfo.fFillStartAngle = 300.0f;  // a sector up to the scale start would show
  CDigitalGauge gauge;
  gauge.Initialize(rows, 1);
  static const U8 red[4 * 16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                                 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                                 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                                 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  const IMAGE32 square{red, nullptr, 4, 4, 0};
  ring = &square;
  gauge.DrawDynamicFill(s.bmp, ring, 0, 7.0f);
  EXPECT_TRUE(s.Blank());
  rows[0] = Dial(0, 360);
  rows[0].mark = {90.0f, 360.0f, 24, 3, 24, 0, -1};
  for (float v : {0.0f, 45.0f, 300.0f, NAN}) {
    gauge.DrawFixedPointer(s.bmp, 0, v);
    EXPECT_FLOAT_EQ(rows[0].mark.fStartAngle, 90.0f) << v;
  }
  gauge.DrawDynamicFill(s.bmp, ring, 5, 1.0f);  // beyond the table: nothing
}

// The gauge view with scripted values: bars, dials, compass cards, the
// bottom boxes; items without a value show "---".
TEST_F(N2kDigital, GaugeViewGolden) {
  const std::string env = N2KTEST_sText("ENV2000", 0);
  const std::string sounder = N2KTEST_sText("DEP2000", 0);
  (void)H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_CELSIUS, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(FCID("SUDP"), U_METRES, P_NORMAL);
  ASSERT_TRUE(SendF(DI_AIR_TEMPERATURE_OUTSIDE, 21.5f, env));
  ASSERT_TRUE(SendF(DI_SEA_TEMPERATURE, 14.0f, env));
  ASSERT_TRUE(SendF(DI_DEPTH, 12.5f, sounder));
  ASSERT_TRUE(SendF(DI_SPEED_THROUGH_WATER, 3.2f, sounder));
  ASSERT_TRUE(SendF(DI_SPEED_OVER_GROUND_GPS_SPEED, 6.5f, N2KTEST_sText("GPS2000", 0)));
  ASSERT_TRUE(SendF(DI_COURSE_OVER_GROUND_TRUE, 45.0f, N2KTEST_sText("GPS2000", 0)));
  ASSERT_TRUE(SendF(DI_TRUE_WIND_SPEED, 12.0f, N2KTEST_sText("WIN2000", 0)));
  ASSERT_TRUE(SendF(DI_APPARENT_WIND_SPEED, 15.0f, N2KTEST_sText("WIN2000", 0)));
  CView* view = N2K_pNewGaugeView(NMEA2K_GAGUE_VIEW);
  const DATA_ID items[13] = {DI_AIR_TEMPERATURE_OUTSIDE, DI_SPEED_OVER_GROUND_GPS_SPEED, DI_SPEED_THROUGH_WATER,
                             DI_SEA_TEMPERATURE, DI_TRUE_WIND_SPEED, DI_APPARENT_WIND_SPEED,
                             DI_COURSE_OVER_GROUND_TRUE, DI_HEADING_TRUE, DI_DEPTH, DI_CURRENT_LOCAL_TIME,
                             DI_POSITION_1, DI_PITCH, DI_ROLL};
  for (U32 slot = 0; slot < 13; ++slot) ASSERT_TRUE(view->SetSource(items[slot], slot));
  Screen s;
  view->Draw(s.bmp, 0, 0);
  ExpectMatchesGolden(s.px.data(), 800, 600, 800, "nmea2k/gauge_view");
  delete view;
}

// The data view: large and small boxes, fitted values, "---" where an item
// has no value.
TEST_F(N2kDigital, DataViewGolden) {
  (void)H_DATABASE_bUpdateValueU32(FCID("SUDP"), U_METRES, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(FCID("SITF"), F_24HOUR, P_NORMAL);
  ASSERT_TRUE(SendF(DI_DEPTH, 123.4f, N2KTEST_sText("DEP2000", 0)));
  ASSERT_TRUE(SendF(DI_SPEED_OVER_GROUND_GPS_SPEED, 6.5f, N2KTEST_sText("GPS2000", 0)));
  ASSERT_TRUE(SendF(DI_CURRENT_LOCAL_TIME, 13 * 3600 + 5 * 60, N2KTEST_sText("GPS2000", 0)));
  CView* view = N2K_pNewDataView(NMEA2K_DATA_VIEW);
  const DATA_ID items[16] = {DI_DEPTH, DI_SPEED_OVER_GROUND_GPS_SPEED, DI_COURSE_OVER_GROUND_TRUE, DI_PITCH,
                             DI_SPEED_THROUGH_WATER, DI_BAROMETRIC_PRESSURE, DI_SEA_TEMPERATURE,
                             DI_AIR_TEMPERATURE_OUTSIDE, DI_HUMIDITY_OUTSIDE, DI_APPARENT_WIND_SPEED,
                             DI_APPARENT_WIND_ANGLE, DI_TRUE_WIND_SPEED, DI_TRUE_WIND_ANGLE, DI_CURRENT_LOCAL_TIME,
                             DI_CURRENT_LOCAL_DATE, DI_UTC_TIME};
  for (U32 slot = 0; slot < 16; ++slot) ASSERT_TRUE(view->SetSource(items[slot], slot));
  Screen s;
  view->Draw(s.bmp, 0, 0);
  view->Draw(s.bmp, 0, 0);  // the unit texts seen on the first frame are in the static part now
  ExpectMatchesGolden(s.px.data(), 800, 600, 800, "nmea2k/data_view");
  delete view;
}

// The engine views: two engines at 3500 (pointer straight up) with both
// lamps on, a fuel bar labelled E to F and a temperature bar with numbers;
// one engine at 8000 (stopped at the arc's end) with its lamp off.
TEST_F(N2kDigital, EngineViewGoldens) {
  const std::string eng0 = N2KTEST_sText("ENG2000", 0), eng1 = N2KTEST_sText("ENG2000", 1);
  (void)H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_CELSIUS, P_NORMAL);
  ASSERT_TRUE(SendF(DI_TANK_FUEL0_LEVEL, 0.5f, N2KTEST_sText("TAN2000", 0)));
  ASSERT_TRUE(SendF(DI_AIR_TEMPERATURE_OUTSIDE, 21.5f, N2KTEST_sText("ENV2000", 0)));
  ASSERT_TRUE(SendF(DI_COURSE_OVER_GROUND_TRUE, 90.0f, N2KTEST_sText("GPS2000", 0)));
  const DATA_ID items[7] = {DI_TANK_FUEL0_LEVEL, DI_AIR_TEMPERATURE_OUTSIDE, DI_ENGINE0_TEMPERATURE,
                            DI_ENGINE1_TEMPERATURE, DI_SPEED_OVER_GROUND_GPS_SPEED, DI_COURSE_OVER_GROUND_TRUE,
                            DI_SPEED_THROUGH_WATER};
  struct Case {
    bool two;
    float rpm;
    U32 lamp;
    const char* golden;
  };
  for (const Case& c : {Case{true, 3500.0f, 1, "nmea2k/engine_view"}, Case{false, 8000.0f, 0, "nmea2k/one_engine_view"}}) {
    ASSERT_TRUE(SendF(DI_ENGINE0_RPM, c.rpm, eng0));
    ASSERT_TRUE(SendF(DI_ENGINE0_RPM, c.rpm, eng1));  // filed as engine 2
    ASSERT_TRUE(Send(DI_CHECK_ENGINE, c.lamp, eng0, D_UNSIGNED32));
    ASSERT_TRUE(Send(DI_CHECK_ENGINE, c.lamp, eng1, D_UNSIGNED32));
    CView* view = c.two ? N2K_pNewEngineView(NMEA2K_ENGINE_VIEW) : N2K_pNewOneEngineView(NMEA2K_ONEENGINE_VIEW);
    for (U32 slot = 0; slot < 7; ++slot) ASSERT_TRUE(view->SetSource(items[slot], slot));
    ASSERT_TRUE(view->SetSource(DI_ENGINE0_RPM, 7));
    if (c.two) ASSERT_TRUE(view->SetSource(DI_ENGINE1_RPM, 8));
    Screen s;
    view->Draw(s.bmp, 0, 0);
    ExpectMatchesGolden(s.px.data(), 800, 600, 800, c.golden);
    delete view;
  }
}

// The draw functions of the views the view task makes, by layer: their
// layers' registrations go to a mailbox read here (made once).
DRAW_FUNCTION* RunningViewDraw(LAYER_ID layer) {
  static DRAW_FUNCTION* s_apDraw[4] = {};
  static const bool made = [] {
    (void)H_DATABASE_bUpdateEverythingU32(VIEW_KEY_MAILBOX, M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    EXPECT_TRUE(N2K_GUI_bStart());
    N2K_GUI_vRestoreSlotsDefault();
    EXPECT_TRUE(N2K_GUI_bRunStart());
    while (void* p = L_MBOX_Receive(M_VIEW)) {
      const auto* m = static_cast<const MSG_REGISTER_LAYER*>(p);
      if (m->header.Cmd == CMD_ID_REGISTER_LAYER && m->layer >= NMEA2K_DATA_VIEW && m->layer <= NMEA2K_ONEENGINE_VIEW)
        s_apDraw[m->layer - NMEA2K_DATA_VIEW] = m->pDrawFunction;
      H_MEMORY_vFree(p);
    }
    return true;
  }();
  (void)made;
  return layer >= NMEA2K_DATA_VIEW && layer <= NMEA2K_ONEENGINE_VIEW ? s_apDraw[layer - NMEA2K_DATA_VIEW] : nullptr;
}

// The time and date formats while a view is up: a change of SITF or SIDF
// reaches the views through their settings notices, and the view shown
// next is drawn in the new format whole, its unit texts (which lie in the
// static part) included, as a view made under that format draws it.
TEST_F(N2kDigital, AFormatChangeRedrawsTheShownViewsTimesAndDates) {
  static DRAW_FUNCTION* const s_pDraw = RunningViewDraw(NMEA2K_DATA_VIEW);
  ASSERT_NE(s_pDraw, nullptr);
  // The view comes up and draws its static part anew (the views share it).
  (void)H_DATABASE_bUpdateValueS32(VIEW_KEY_CURRENT, NMEA2K_DATA_VIEW, P_NORMAL);
  N2K_GUI_vSetRedrawStaticPart();
  // The unit's clock in the afternoon; 13:05 from the gateway, and a date.
  (void)H_DATABASE_bUpdateEverythingU32(Key("IDTM"), 1236211200u + 13 * 3600 + 5 * 60, P_NORMAL, D_DATETIME, nullptr,
                                        DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateValueU32(FCID("SUDP"), U_METRES, P_NORMAL);
  const std::string gps = N2KTEST_sText("GPS2000", 0);
  const DATA_ID items[16] = {DI_DEPTH, DI_SPEED_OVER_GROUND_GPS_SPEED, DI_COURSE_OVER_GROUND_TRUE, DI_PITCH,
                             DI_SPEED_THROUGH_WATER, DI_BAROMETRIC_PRESSURE, DI_SEA_TEMPERATURE,
                             DI_AIR_TEMPERATURE_OUTSIDE, DI_HUMIDITY_OUTSIDE, DI_APPARENT_WIND_SPEED,
                             DI_APPARENT_WIND_ANGLE, DI_TRUE_WIND_SPEED, DI_TRUE_WIND_ANGLE, DI_CURRENT_LOCAL_TIME,
                             DI_CURRENT_LOCAL_DATE, DI_UTC_TIME};
  // Drawn twice: the unit texts of a first frame join the static part.
  auto drawn = [&](auto draw) {
    Screen s;
    draw(s.bmp);
    draw(s.bmp);
    return s.px;
  };
  struct Case {
    const char* key;
    U32 from, to;
  };
  std::vector<std::unique_ptr<CView>> made;
  for (const Case& c : {Case{"SITF", F_24HOUR, F_12HOUR}, Case{"SITF", F_12HOUR, F_24HOUR}, Case{"SIDF", 0, 1},
                        Case{"SIDF", 1, 2}}) {
    Notice(c.key, c.from);
    ASSERT_TRUE(SendF(DI_CURRENT_LOCAL_TIME, 13 * 3600 + 5 * 60, gps));
    ASSERT_TRUE(SendF(DI_UTC_TIME, 18 * 3600 + 5 * 60, gps));
    ASSERT_TRUE(SendF(DI_CURRENT_LOCAL_DATE, 1236211200.0f, gps));
    const std::vector<U16> before = drawn([](BITMAP* b) { s_pDraw(b, nullptr); });
    Notice(c.key, c.to);
    const std::vector<U16> after = drawn([](BITMAP* b) { s_pDraw(b, nullptr); });
    // (Kept to the end: a view's end frees the static screen all share.)
    made.emplace_back(N2K_pNewDataView(NMEA2K_DATA_VIEW));
    CView* fresh = made.back().get();
    for (U32 slot = 0; slot < 16; ++slot) ASSERT_TRUE(fresh->SetSource(items[slot], slot));
    const std::vector<U16> ref = drawn([&](BITMAP* b) { fresh->Draw(b, 0, 0); });
    EXPECT_NE(after, before) << c.key << " " << c.from << " to " << c.to;
    size_t differ = 0;
    for (size_t i = 0; i < ref.size(); ++i) differ += after[i] != ref[i];
    EXPECT_EQ(differ, 0u) << c.key << " " << c.from << " to " << c.to;
  }
}

// The gauge view up when the speed unit changes to knots: its speed dials
// are drawn again in knots, their scales and unit texts included.
TEST_F(N2kDigital, GaugeViewInKnotsAfterAUnitChange) {
  static DRAW_FUNCTION* const s_pDraw = RunningViewDraw(NMEA2K_GAGUE_VIEW);
  ASSERT_NE(s_pDraw, nullptr);
  // The view comes up and draws its static part anew (the views share it).
  (void)H_DATABASE_bUpdateValueS32(VIEW_KEY_CURRENT, NMEA2K_GAGUE_VIEW, P_NORMAL);
  N2K_GUI_vSetRedrawStaticPart();
  for (const char* k : {"SUTE", "SUDP", "SUSP"}) H_DATABASE_vDeleteEntry(Key(k));
  Notice("SUTE", U_CELSIUS);
  Notice("SUDP", U_METRES);
  Notice("SUSP", U_KPH);
  ASSERT_TRUE(SendF(DI_SPEED_THROUGH_WATER, 3.2f, N2KTEST_sText("DEP2000", 0)));
  ASSERT_TRUE(SendF(DI_SPEED_OVER_GROUND_GPS_SPEED, 6.5f, N2KTEST_sText("GPS2000", 0)));
  ASSERT_TRUE(SendF(DI_TRUE_WIND_SPEED, 12.0f, N2KTEST_sText("WIN2000", 0)));
  ASSERT_TRUE(SendF(DI_APPARENT_WIND_SPEED, 15.0f, N2KTEST_sText("WIN2000", 0)));
  Screen s;
  s_pDraw(s.bmp, nullptr);
  Notice("SUSP", U_KNOTS);
  s_pDraw(s.bmp, nullptr);
  s_pDraw(s.bmp, nullptr);
  // The four speed dials, between the side bars and above the compass
  // cards (the rest shows what earlier cases left).
  ExpectMatchesGolden(s.px.data() + 64, 672, 330, 800, "nmea2k/gauge_view_knots");
}

}  // namespace
