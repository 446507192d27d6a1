// The weather view's legends, signal label, readout boxes and "Retrieving
// Data" message, and the receiver's diagnostics and information screens, in
// the test's thread: the layers
// their actions ask the view task for (mail to the mailbox in TVUE), the key
// registrations (the keyboard's upward call recorded), the diagnostics
// lines from the status record as the receiver's replies fill it, the key
// tables, the debug switch's request to the data task, and the pictures.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "data/icons.h"
#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/platform/platform.h"
#include "source/ui/ui_install.h"
#include "source/ui/ui_upcalls.h"
#include "source/weather/t_satwx_local.h"
#include "tests/support/acc_mail.h"
#include "tests/support/graphics_canvas.h"
#include "tests/support/golden.h"

static const bool s_bInstalled = (CORE_vInstall(), GRAPHICS_vInstall(), UI_vInstall(), true);

namespace {

using namespace satwx;

constexpr MBOX VIEW = M_BAROMETER;
constexpr COLOR BACKGROUND = 0x4208;
constexpr S32 READOUT_ROW = 105;

S32 s_s32ReadoutRow = 0;
U32 ReadoutRow(SPLIT_WINDOW_TYPE) { return (U32)s_s32ReadoutRow; }

struct KEYS {
  MBOX mbox;
  U32 keys;
  BOOLEAN repeat, accelerate;
  CURSOR_MODE mode;
};
std::vector<KEYS> s_keys;
BOOLEAN RecordKeys(MBOX m, U32 k, KEY_STATE, BOOLEAN r, BOOLEAN a, CURSOR_MODE c, KEY_USAGE) {
  s_keys.push_back({m, k, r, a, c});
  return TRUE;
}

// The layer requests since the last call: +layer (with its callback)
// registered, -layer taken down.
std::vector<std::pair<int, DRAW_FUNCTION*>> Layers() {
  std::vector<std::pair<int, DRAW_FUNCTION*>> out;
  while (void* p = L_MBOX_Receive(VIEW)) {
    const auto* g = static_cast<const GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_LAYER) {
      const auto* r = static_cast<const MSG_REGISTER_LAYER*>(p);
      out.emplace_back((int)r->layer, r->pDrawFunction);
    }
    if (g->Cmd == CMD_ID_UNREGISTER_LAYER) {
      out.emplace_back(-(int)static_cast<const MSG_UNREGISTER_LAYER*>(p)->layer, nullptr);
    }
    H_MEMORY_vFree(p);
  }
  return out;
}

// A completed read of the registers as the link hands it back; the block
// readers take it, the caller frees it.
MSG_SEND_2_ACCESSORY* Reply(const std::vector<U16>& words) {
  auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SEND_2_ACCESSORY)));
  const U32 size = 3 + 2 * (U32)words.size();
  m->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
  m->pu8Receive = m->pu8Transmit = static_cast<U8*>(H_MEMORY_pvCalloc(1, size));
  m->pu8Receive[0] = SATWX_ADDRESS;
  m->pu8Receive[1] = ACC_FUNCTION_READ;
  m->pu8Receive[2] = (U8)(2 * words.size());
  for (size_t k = 0; k < words.size(); ++k) {
    m->pu8Receive[3 + 2 * k] = (U8)(words[k] >> 8);
    m->pu8Receive[4 + 2 * k] = (U8)words[k];
  }
  m->u32RxCount = size;
  m->error = ERROR_NO_ERROR;
  return m;
}
std::vector<U16> Words(std::vector<U8> bytes) {
  if (bytes.size() % 2) bytes.push_back(0);
  std::vector<U16> w;
  for (size_t k = 0; k < bytes.size(); k += 2) w.push_back((U16)(bytes[k] << 8 | bytes[k + 1]));
  return w;
}
template <typename F>
void Feed(F process, const std::vector<U16>& words) {
  MSG_SEND_2_ACCESSORY* m = Reply(words);
  process(m, 0);
  H_MEMORY_vFree(m->pu8Receive);
  H_MEMORY_vFree(m);
}
void Poll(U16 connection, U16 signal, U16 debug) {
  Feed(T_SATWX_DATA_vProcessPoll, {0, connection, signal, debug, ALERT_NO_ALERT, 0});
}
std::vector<U8> Range(U8 from, int n) {
  std::vector<U8> b;
  for (int i = 0; i < n; ++i) b.push_back((U8)(from + i));
  return b;
}
// The status record as a receiver fills it: the simulator's byte patterns.
void FillRecord(U16 debug) {
  Poll(CONNECTION_STATUS_CONNECTED, 3, debug);
  std::vector<U8> power = Range(0x10, 17);
  power.push_back(8);
  for (char c : std::string("QXSW7RAD")) power.push_back((U8)c);
  Feed(T_SATWX_DATA_vProcessPowerUpConfirm, Words(power));
  std::vector<U8> signal = Range(0x40, 11);
  signal.push_back(0);
  for (U8 b : Range(0x4B, 44)) signal.push_back(b);
  std::vector<U16> words = Words(signal);
  words.insert(words.begin(), 2);
  Feed(T_SATWX_DATA_vProcessEnhancedSignalQuality, words);
  Feed(T_SATWX_DATA_vProcessSoftwareVersion, Words(Range(0x60, 18)));
  Feed(T_SATWX_DATA_vProcessHardwareVersion, Words({0, 0, 1, 7}));
  Feed(T_SATWX_DATA_vProcessSoftwareModuleVersion, Words(Range(0x70, 8)));
}

// 'g' good click, 'b' bad, '-' none.
char Clicks() {
  const bool good = L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == lsSUCCESS;
  const bool bad = L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == lsSUCCESS;
  while (L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == lsSUCCESS) {
  }
  while (L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == lsSUCCESS) {
  }
  return good && !bad ? 'g' : (bad && !good ? 'b' : (good ? '?' : '-'));
}

// A key as the keyboard task sends it to the view task.
void Key(U32 key, CURSOR_POSITION cursor = CURSOR_UP) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
  m->Header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = key;
  m->state = KEY_DOWN;
  m->count = 1;
  m->cursor = cursor;
  T_SATWX_vHandleMessage(m);
}

SATWX_WARNING_STATE Screen() {
  SATWX_WARNING_STATE st;
  T_SATWX_vReadWarningState(&st);
  return st;
}

class WeatherScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    // A loop frame's time in the 24-hour format, UTC.
    (void)H_DATABASE_bUpdateEverythingU32(FCID("SITF"), 4, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin_Install(&ReadoutRow);
    U_KEYBOARD_bRegisterKeys_Install(&RecordKeys);
    s_s32ReadoutRow = 0;
    s_keys.clear();
    T_SATWX_DATA_vResetStatus();
    s_bDisplayLegend = true;
    s_bDisplayCurrentData = true;
    s_bPOS_mode = false;
    s_bInfoScreenShown = false;
    s_bDisplayRetrieveDataMsg = false;
    vResetAlerts();
    vResetConfirmations();
    Drain();
    (void)Clicks();
  }
  void TearDown() override {
    T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin_Install(nullptr);
    U_KEYBOARD_bRegisterKeys_Install(nullptr);
    const SATWX_PLAYBACK_STATE off{3, 3, 0, 0};
    const U32 none[SATWX_LOOP_FRAMES] = {};
    T_SATWX_vSetPlayback(&off, none);
    s_bWeatherLoopPlayback = false;
    Drain();
  }
  static void Drain() {
    for (MBOX m : {VIEW, (MBOX)M_SATWX_DATA, (MBOX)M_ACC_COMM, (MBOX)M_KEYB}) TEST_vDrainAccessoryMail(m);
  }
};

// ------------------------------------------------------------ legends

// The legend layers follow the setting, the product and the point-of-sale
// state: both are always taken down first, then registered with the
// product's bar on both weather views.
TEST_F(WeatherScreens, LegendLayersFollowSettingProductAndPointOfSale) {
  using L = std::vector<std::pair<int, DRAW_FUNCTION*>>;
  const L down = {{-SATWX_LEGEND_LAYER, nullptr}, {-CHART_PLUS_SATWX_LEGEND_LAYER, nullptr}};
  auto with = [&](DRAW_FUNCTION* f) {
    L l = down;
    l.emplace_back(SATWX_LEGEND_LAYER, f);
    l.emplace_back(CHART_PLUS_SATWX_LEGEND_LAYER, f);
    return l;
  };
  const struct {
    bool legend, current, pos;
    L expected;
  } cases[] = {
      {true, true, false, with(&T_SATWX_vDrawCurrentLegend)},
      {true, false, false, with(&T_SATWX_vDrawForecastLegend)},
      {false, true, false, down},
      {true, true, true, down},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.legend << c.current << c.pos);
    s_bDisplayLegend = c.legend;
    s_bDisplayCurrentData = c.current;
    s_bPOS_mode = c.pos;
    T_SATWX_vSetLegend();
    EXPECT_EQ(c.expected, Layers());
  }
}

// The bars at their fixed places, above the readout row when there is one.
TEST_F(WeatherScreens, LegendPictures) {
  const struct {
    DRAW_FUNCTION* draw;
    S32 row;
    S32 x0;
    const char* golden;
  } cases[] = {
      {&T_SATWX_vDrawCurrentLegend, 0, 0, "weather/legend_current"},
      {&T_SATWX_vDrawCurrentLegend, READOUT_ROW, 0, "weather/legend_current_readouts"},
      {&T_SATWX_vDrawForecastLegend, 0, 544, "weather/legend_forecast"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    s_s32ReadoutRow = c.row;
    Canvas canvas(800, 600, BACKGROUND);
    c.draw(canvas.bmp(), nullptr);
    // Frame from x0 to 799, the right bar at 797, nothing below the row.
    if (c.x0 > 0) EXPECT_EQ(BACKGROUND, canvas.at(c.x0 - 1, c.row + 10));
    EXPECT_NE(BACKGROUND, canvas.at(c.x0, c.row));
    EXPECT_NE(BACKGROUND, canvas.at(797, c.row + 12));
    EXPECT_NE(BACKGROUND, canvas.at(799, c.row + 25));
    if (c.row > 0) EXPECT_EQ(BACKGROUND, canvas.at(400, c.row - 1));
    EXPECT_EQ(BACKGROUND, canvas.at(400, c.row + 26));
    if (c.x0 == 0) {
      for (S32 x : {330, 561}) EXPECT_EQ(gCOLOR_pcolColorTable[130], canvas.at(x, c.row + 10)) << x;
    }
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, c.golden);
  }
}

// The no-data sample sets 0x0007 on the diagonals inside the box and leaves
// the rest; where the box runs past the bitmap nothing is written outside
// it (the sanitizers watch the canvas's exact buffer).
TEST_F(WeatherScreens, CrossHatchSampleStaysInsideTheBitmap) {
  const struct {
    int w, h;
    S32 x, y;
  } cases[] = {{800, 600, 100, 50}, {800, 600, 792, 593}, {800, 600, -6, -6}, {20, 10, 10, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y);
    Canvas canvas(c.w, c.h, 0xFFFF);
    T_SATWX_vDrawLegendCrossHatch(canvas.bmp(), c.x, c.y);
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const bool in = x > c.x && x <= c.x + 12 && y > c.y && y <= c.y + 12 && ((x ^ y) & 7) == 0;
        ASSERT_EQ(in ? 0x0007 : 0xFFFF, canvas.at(x, y)) << x << "," << y;
      }
    }
  }
}

// ------------------------------------------------------------ signal label

TEST_F(WeatherScreens, SignalIconsAndTextsStayInTheirTables) {
  const ICON* icons[] = {&SWX_Sig0, &SWX_Sig1, &SWX_Sig2, &SWX_Sig3, &SWX_Sig4, &SWX_Sig5, &SWX_Sig5, &SWX_Sig5};
  const char* texts[] = {"None", "Very Weak", "Weak", "Marginal", "Good", "?", "?", "?"};
  const U16 values[] = {0, 1, 2, 3, 4, 5, 6, 0xFFFF};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(icons[i], T_SATWX_pSignalStrengthIcon(values[i])) << values[i];
    EXPECT_STREQ(texts[i], T_SATWX_pcSignalStrength(values[i])) << values[i];
  }
  for (const ICON* i : icons) {
    EXPECT_EQ(40u, G_ICON_u32GetWidth(i));
    EXPECT_EQ(25u, G_ICON_u32GetHeight(i));
  }
}

// The corner label: the signal bars and the product, 26 pixels higher
// with the legend on, and the stored frame's time during loop playback.
TEST_F(WeatherScreens, SignalLabelPictures) {
  const struct {
    U16 signal;
    bool current, legend;
    S32 row;
    U32 frameTime;  // 0: no playback
    const char* golden;
  } cases[] = {
      {3, true, true, 0, 0, "weather/signal_current"},
      {5, false, true, READOUT_ROW, 0, "weather/signal_forecast_readouts"},
      {0, true, false, 0, 0, "weather/signal_none_no_legend"},
      {4, true, true, 0, 1700000000, "weather/signal_loop_frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    Poll(CONNECTION_STATUS_CONNECTED, c.signal, 0);
    s_bDisplayCurrentData = c.current;
    s_bDisplayLegend = c.legend;
    s_s32ReadoutRow = c.row;
    const SATWX_PLAYBACK_STATE st{1, 1, 0, 0};
    const U32 stamps[SATWX_LOOP_FRAMES] = {0, c.frameTime, 0};
    T_SATWX_vSetPlayback(&st, stamps);
    s_bWeatherLoopPlayback = c.frameTime != 0;
    Canvas canvas(800, 600, BACKGROUND);
    T_SATWX_vDrawSignalStrengthandLabel(canvas.bmp(), nullptr);
    const S32 y = c.row + (c.legend ? 26 : 0);
    if (y > 0) EXPECT_EQ(BACKGROUND, canvas.at(799, y - 1));
    EXPECT_NE(BACKGROUND, canvas.at(799, y));
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, c.golden);
  }
}

// Playback showing the live frame, or a stored frame without a time
// stamp, draws no time.
TEST_F(WeatherScreens, SignalLabelShowsNoTimeWithoutAStoredFrame) {
  s_bWeatherLoopPlayback = false;
  Canvas plain(800, 600, BACKGROUND);
  T_SATWX_vDrawSignalStrengthandLabel(plain.bmp(), nullptr);
  const struct {
    SATWX_PLAYBACK_STATE st;
    U32 stamp;
  } cases[] = {{{3, 3, 0, 0}, 1700000000}, {{1, 1, 0, 0}, 0}};
  for (const auto& c : cases) {
    const U32 stamps[SATWX_LOOP_FRAMES] = {c.stamp, c.stamp, c.stamp};
    T_SATWX_vSetPlayback(&c.st, stamps);
    s_bWeatherLoopPlayback = true;
    Canvas canvas(800, 600, BACKGROUND);
    T_SATWX_vDrawSignalStrengthandLabel(canvas.bmp(), nullptr);
    EXPECT_EQ(plain.pixels, canvas.pixels);
  }
}

// ------------------------------------------------------------ value formats

SWXD_VALUES Values() {
  SWXD_VALUES v{};
  snprintf(v.acVersion, sizeof v.acVersion, "7.660");
  v.u16SoftwareVersionx1000 = 1020;
  return v;
}

TEST_F(WeatherScreens, DiagnosticsValueFormats) {
  const struct {
    const char* what;
    void (*set)(SWXD_VALUES&);
    U8 line;
    const char* text;
  } cases[] = {
      {"signal", [](SWXD_VALUES& v) { v.u16SignalStrength = 4; }, 0, "Good"},
      {"signal past the table", [](SWXD_VALUES& v) { v.u16SignalStrength = 5; }, 0, "?"},
      {"tuner", [](SWXD_VALUES& v) { v.au8Tuner[0] = 1, v.au8Tuner[1] = 7, v.au8Tuner[2] = 0xAB; }, 1,
       "L, S, xab"},
      {"tuner blanks", [](SWXD_VALUES& v) { v.au8Tuner[1] = 3; }, 1, "U,  , x00"},
      {"tuner past the tables", [](SWXD_VALUES& v) { v.au8Tuner[0] = 2, v.au8Tuner[1] = 8; }, 1, "?, ?, x00"},
      {"locks", [](SWXD_VALUES& v) { v.au8Lock[1] = v.au8Lock[3] = v.au8Lock[4] = 1, v.au8Lock[5] = 0xFF; }, 2,
       "UL, UL, L?"},
      {"C/N A", [](SWXD_VALUES& v) { v.au8CN1[0] = 65, v.au8CN1[1] = 3; }, 4, "C/N A: 16.25 0.75"},
      {"C/N B", [](SWXD_VALUES& v) { v.au8CN2[0] = 255; }, 5, "C/N B: 63.75 0.00"},
      {"BER", [](SWXD_VALUES& v) { v.au16BER[0] = 0x1234, v.au16BER[2] = 0x0001; }, 6, "123.4   0.0   0.1"},
      {"RS", [](SWXD_VALUES& v) { v.au16RS[0] = 0x0999, v.au16RS[1] = 0x9990; }, 8, "W:99.9   S:999.0   T:0.0"},
      {"NCO S1", [](SWXD_VALUES& v) { v.au16NCO1[0] = (U16)-2; }, 10, "S1  HZ:  -740       0"},
      {"NCO S2", [](SWXD_VALUES& v) { v.au16NCO2[1] = 100; }, 11, "S2  HZ:     0   37000"},
      {"NCO terrestrial", [](SWXD_VALUES& v) { v.au16NCOTerr[0] = 1000, v.au16NCOTerr[1] = (U16)-3; }, 12,
       "T   HZ:  5780     -17"},
      {"AGC", [](SWXD_VALUES& v) { v.au8AGC[0] = 0xFF, v.au8AGC[1] = 0x80; }, 13, "-1  -128"},
      {"sync", [](SWXD_VALUES& v) { v.u8Sync = 200; }, 14, "200"},
      {"audio", [](SWXD_VALUES& v) { v.u8Aud = 0x0F; }, 15, "x0f"},
      {"SDEC", [](SWXD_VALUES& v) { v.au8SDEC[0] = 0x1A, v.au8SDEC[1] = 0x12, v.au8SDEC[2] = 0x31, v.au8SDEC[3] = 9; },
       17, "x1a  12/31/09"},
      {"SWXSTK", [](SWXD_VALUES& v) { v.au8SwxStk[0] = 2; }, 19, "x02  00/00/00"},
      {"CBMSTK", [](SWXD_VALUES& v) { v.au8CBMStk[0] = 0x1A, v.au8CBMStk[3] = 0x10; }, 21, "1a  00/00/10"},
      {"module", [](SWXD_VALUES& v) { v.au8SWMod[2] = 0xFF; }, 23, "x00  00/ff/00"},
      {"hardware", [](SWXD_VALUES& v) { v.u8HW = 7; }, 25, "x07"},
      {"MMI", [](SWXD_VALUES&) {}, 27, "7.660 / 1.020"},
      {"debug off", [](SWXD_VALUES& v) { v.u8Debug = 0; }, 29, "Off"},
      {"debug 2", [](SWXD_VALUES& v) { v.u8Debug = 2; }, 29, "On"},
      {"label line", [](SWXD_VALUES&) {}, 3, ""},
  };
  for (const auto& c : cases) {
    SWXD_VALUES v = Values();
    c.set(v);
    SWXD_LINE line;
    T_SATWX_vFormatDiagnosticsLine(&v, c.line, &line);
    EXPECT_STREQ(c.text, line.acValue) << c.what;
  }
}

// Items 1-9 on lines 0-14, 10-18 on 15-29; labels where the table has them.
TEST_F(WeatherScreens, DiagnosticsLinesAndItems) {
  const SWXD_VALUES v = Values();
  const std::vector<std::tuple<U8, SWXD_DIAGNOSTIC_INFO, const char*>> cases = {
      {0, SWXD_SIGNAL_STRENGTH, "Signal Strength:"}, {4, SWXD_CN, nullptr},      {7, SWXD_RS_ERRORS, "RS Errors %:"},
      {14, SWXD_SYNC, "SYNC:"},                      {15, SWXD_AUD, "AUD:"},     {22, SWXD_SW_VER, "SW MODULE VERSION:"},
      {28, SWXD_CLEAR_NVM, "CLEAR NVM"},             {29, SWXD_DEBUG_VALUE, "DEBUG"}, {30, SWXD_NONE, nullptr},
  };
  for (const auto& [n, item, label] : cases) {
    SWXD_LINE line;
    T_SATWX_vFormatDiagnosticsLine(&v, n, &line);
    EXPECT_EQ(item, line.eItem) << (int)n;
    EXPECT_STREQ(label, line.pcLabel) << (int)n;
  }
}

// ------------------------------------------------------------ receiver information

TEST_F(WeatherScreens, ConnectionStatesAndRadioID) {
  const std::pair<CONNECTION_STATUS, const char*> states[] = {
      {CONNECTION_STATUS_CONNECTED, "RorOzerude Authorized"},
      {CONNECTION_STATUS_ACTIVATION_REQUIRED, "Activation Required"},
      {CONNECTION_STATUS_AUTHORIZATION_REQUIRED, "Authorization Required"},
      {CONNECTION_STATUS_UNKNOWN, "Status Unknown"},
      {CONNECTION_STATUS_NO_SIGNAL, "Status Unknown"},
      {CONNECTION_STATUS_BAD_LOCATION, "Status Unknown"},
      {(CONNECTION_STATUS)0xFFFF, "Status Unknown"},
  };
  for (const auto& [s, text] : states) EXPECT_STREQ(text, T_SATWX_pcConnectionText(s)) << (int)s;
  // Eight characters followed by others: the text ends after the eighth.
  const char id[12] = {'Q', 'X', 'S', 'W', '7', 'R', 'A', 'D', 'x', 'y', 'z', 'w'};
  char text[9];
  memset(text, '#', sizeof text);
  T_SATWX_vRadioIDText(id, text);
  EXPECT_STREQ("QXSW7RAD", text);
}

// ------------------------------------------------------------ menu actions and keys

TEST_F(WeatherScreens, MenuActionsRegisterKeysAndLayer) {
  T_SATWX_vSetDiagnosticInfo(SWXD_AGC, 15);
  T_SATWX_vDiagnostics();
  EXPECT_EQ(SWXD_SIGNAL_STRENGTH, Screen().eDiagnosticInfo);
  EXPECT_EQ(0, Screen().u8TopLine);
  EXPECT_EQ('g', Clicks());
  ASSERT_EQ(2u, s_keys.size());
  EXPECT_EQ(std::make_tuple(M_SATWX, 0xFFEFu, FALSE, FALSE, NOT_CURSOR_KEY),
            std::make_tuple(s_keys[0].mbox, s_keys[0].keys, s_keys[0].repeat, s_keys[0].accelerate, s_keys[0].mode));
  EXPECT_EQ(std::make_tuple(M_SATWX, KEY_MASK_CURSOR, TRUE, TRUE, CURSOR_4),
            std::make_tuple(s_keys[1].mbox, s_keys[1].keys, s_keys[1].repeat, s_keys[1].accelerate, s_keys[1].mode));
  using L = std::vector<std::pair<int, DRAW_FUNCTION*>>;
  EXPECT_EQ((L{{SATWX_INFO_LAYER, &T_SATWX_vDrawDiagnostics}}), Layers());

  // The information screen takes no cursor key and leaves the focus.
  s_keys.clear();
  T_SATWX_vSetDiagnosticInfo(SWXD_NONE, 0);
  T_SATWX_vRadioID();
  ASSERT_EQ(1u, s_keys.size());
  EXPECT_EQ(0xFFEFu, s_keys[0].keys);
  EXPECT_EQ(SWXD_NONE, Screen().eDiagnosticInfo);
  EXPECT_EQ('g', Clicks());
  EXPECT_EQ((L{{SATWX_INFO_LAYER, &T_SATWX_vDrawRadioID}}), Layers());
}

// The key tables through the view task's key routing: the focus moves or
// stays (good click), the page turns between items 9 and 10, keys other
// than the cursor key and EXIT are refused, and the two commands are the
// functions of their cells.
TEST_F(WeatherScreens, DiagnosticsNavigation) {
  const struct {
    SWXD_DIAGNOSTIC_INFO item;
    U8 top;
    U32 key;
    CURSOR_POSITION cursor;
    char click;
    SWXD_DIAGNOSTIC_INFO itemAfter;
    U8 topAfter;
  } cases[] = {
      {SWXD_SIGNAL_STRENGTH, 0, KEY_MASK_CURSOR, CURSOR_NORTH, 'g', SWXD_SIGNAL_STRENGTH, 0},
      {SWXD_SIGNAL_STRENGTH, 0, KEY_MASK_CURSOR, CURSOR_SOUTH, 'g', SWXD_TUNER_STATUS, 0},
      {SWXD_SIGNAL_STRENGTH, 0, KEY_MASK_CURSOR, CURSOR_WEST, 'g', SWXD_SIGNAL_STRENGTH, 0},
      {SWXD_AGC, 0, KEY_MASK_CURSOR, CURSOR_NORTH, 'g', SWXD_NCO, 0},
      {SWXD_SYNC, 0, KEY_MASK_CURSOR, CURSOR_SOUTH, 'g', SWXD_AUD, 15},
      {SWXD_AUD, 15, KEY_MASK_CURSOR, CURSOR_NORTH, 'g', SWXD_SYNC, 0},
      {SWXD_AUD, 15, KEY_MASK_CURSOR, CURSOR_EAST, 'g', SWXD_AUD, 15},
      {SWXD_CLEAR_NVM, 15, KEY_MASK_CURSOR, CURSOR_NORTH, 'g', SWXD_MMI_VER, 15},
      {SWXD_CLEAR_NVM, 15, KEY_MASK_CURSOR, CURSOR_SOUTH, 'g', SWXD_DEBUG_VALUE, 15},
      {SWXD_DEBUG_VALUE, 15, KEY_MASK_CURSOR, CURSOR_SOUTH, 'g', SWXD_DEBUG_VALUE, 15},
      {SWXD_DEBUG_VALUE, 15, KEY_MASK_CURSOR, CURSOR_NORTH, 'g', SWXD_CLEAR_NVM, 15},
      {SWXD_CN, 0, KEY_MASK_MENU, CURSOR_UP, 'b', SWXD_CN, 0},
      {SWXD_AUD, 15, KEY_MASK_ZOOM_IN, CURSOR_UP, 'b', SWXD_AUD, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (int)c.item << " key " << c.key << " cursor " << (int)c.cursor);
    T_SATWX_vSetDiagnosticInfo(c.item, c.top);
    Key(c.key, c.cursor);
    EXPECT_EQ(c.click, Clicks());
    EXPECT_EQ(c.itemAfter, Screen().eDiagnosticInfo);
    EXPECT_EQ(c.topAfter, Screen().u8TopLine);
  }
  EXPECT_EQ(&T_SATWX_bConfirmClearNVM, T_SATWX_pDiagnosticAction(SWXD_CLEAR_NVM * 4 + 1));
  for (U32 column : {1u, 3u}) EXPECT_EQ(&T_SATWX_bToggleDebug, T_SATWX_pDiagnosticAction(SWXD_DEBUG_VALUE * 4 + column));
  int functions = 0;
  for (U32 e = 0; e < SWXD_INFO_COUNT * 4 + 8; ++e) functions += T_SATWX_pDiagnosticAction(e) != nullptr;
  EXPECT_EQ(3, functions) << "no other cell has a function, none past the table";
  EXPECT_EQ(SWXD_NONE, T_SATWX_eDiagnosticNextState(SWXD_INFO_COUNT * 4));
}

// East or west on the debug line asks the data task for the other state of
// the receiver's byte (1 only for 0); the line changes with the next poll.
TEST_F(WeatherScreens, DebugToggleAsksForTheOtherState) {
  const std::pair<U16, BOOLEAN> cases[] = {{0, TRUE}, {1, FALSE}, {2, FALSE}, {0xFF, FALSE}};
  for (const auto& [byte, sent] : cases) {
    for (CURSOR_POSITION cursor : {CURSOR_EAST, CURSOR_WEST}) {
      Poll(CONNECTION_STATUS_CONNECTED, 3, byte);
      T_SATWX_vSetDiagnosticInfo(SWXD_DEBUG_VALUE, 15);
      Key(KEY_MASK_CURSOR, cursor);
      EXPECT_EQ('g', Clicks());
      auto* m = static_cast<MSG_SATWX_DEBUG*>(L_MBOX_Receive(M_SATWX_DATA));
      ASSERT_NE(nullptr, m);
      EXPECT_EQ(CMD_ID_SATWX_DIAGNOSTIC_DEBUG, m->header.Cmd);
      EXPECT_EQ(sent, m->bDebugMode) << byte;
      H_MEMORY_vFree(m);
      EXPECT_EQ(nullptr, L_MBOX_Receive(M_SATWX_DATA));
      SWXD_VALUES v;
      T_SATWX_vReadDiagnostics(&v);
      SWXD_LINE line;
      T_SATWX_vFormatDiagnosticsLine(&v, 29, &line);
      EXPECT_STREQ(byte != 0 ? "On" : "Off", line.acValue) << "unchanged until the receiver answers";
    }
  }
}

// ------------------------------------------------------------ pictures

TEST_F(WeatherScreens, DiagnosticsPictures) {
  const struct {
    SWXD_DIAGNOSTIC_INFO item;
    U8 top, debug;
    const char* golden;
  } cases[] = {
      {SWXD_SIGNAL_STRENGTH, 0, 0, "weather/diagnostics_item1"},
      {SWXD_SYNC, 0, 0, "weather/diagnostics_item9"},
      {SWXD_AUD, 15, 0, "weather/diagnostics_item10"},
      {SWXD_CLEAR_NVM, 15, 0, "weather/diagnostics_item17"},
      {SWXD_DEBUG_VALUE, 15, 0, "weather/diagnostics_item18_off"},
      {SWXD_DEBUG_VALUE, 15, 1, "weather/diagnostics_item18_on"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    FillRecord(c.debug);
    T_SATWX_vSetDiagnosticInfo(c.item, c.top);
    Canvas canvas(800, 600, BACKGROUND);
    T_SATWX_vDrawDiagnostics(canvas.bmp(), nullptr);
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, c.golden);
  }
}

// The information panel under the title box (which the alert messages'
// title box draws), centred on 800 pixels.
TEST_F(WeatherScreens, RadioIDPictures) {
  const std::pair<U16, const char*> cases[] = {
      {CONNECTION_STATUS_CONNECTED, "weather/radio_id_3"},
      {CONNECTION_STATUS_ACTIVATION_REQUIRED, "weather/radio_id_10"},
      {CONNECTION_STATUS_AUTHORIZATION_REQUIRED, "weather/radio_id_11"},
      {CONNECTION_STATUS_NO_SIGNAL, "weather/radio_id_4"},
  };
  for (const auto& [state, golden] : cases) {
    SCOPED_TRACE(golden);
    FillRecord(0);
    Poll(state, 3, 0);
    Canvas canvas(800, 600, BACKGROUND);
    T_SATWX_vDrawRadioID(canvas.bmp(), nullptr);
    constexpr int kTitleRows = 600 - 364;
    ExpectMatchesGolden(canvas.pixels.data() + (size_t)kTitleRows * canvas.pitch, canvas.width, 364, canvas.pitch,
                        golden);
  }
}

// ------------------------------------------------------------ readout boxes

bool s_bRadarView = false;
BOOLEAN RadarView(void) { return s_bRadarView ? TRUE : FALSE; }

void SetSummary(U32 weather, U32 visibility, U32 wind, bool lightning, bool storm, U32 forecast) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IXCC"), weather, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IXCV"), visibility, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IXCW"), wind, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("IXCL"), lightning ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("IXFS"), storm ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IXFW"), forecast, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// One box on the sea of a view, its corner at (1, 2) so that an edge off by
// one shows.
constexpr COLOR SEA = 0x0339;
constexpr int BOX_W = 160, BOX_H = 104;
void DrawBox(INFO_DRAW_FUNCTION* render, Canvas* c) {
  POINT at{1, 2};
  render(c->bmp(), &at, VIBD_DOWN, 0);
}

// The current box with thunderstorms, lightning, marginal visibility and
// moderate wind, and with no data; the forecast box without and with the
// storm icon, and on the radar's information view (black bar, its text
// colour).
TEST_F(WeatherScreens, ReadoutBoxPictures) {
  T_RADAR_bIsMyRadarInfoView_Install(&RadarView);
  const struct {
    INFO_DRAW_FUNCTION* render;
    U32 weather, visibility, wind;
    bool lightning, storm;
    U32 forecast;
    bool radar;
    const char* golden;
  } cases[] = {
      {&T_SATWX_vRenderSatWxCurrentInfoBox, 12, 2, 1, true, false, 0, false, "weather/readout_current_storm"},
      {&T_SATWX_vRenderSatWxCurrentInfoBox, 7, 0, 0, false, false, 0, false, "weather/readout_current_no_data"},
      {&T_SATWX_vRenderSatWxForecastInfoBox, 0, 0, 0, false, false, 1, false, "weather/readout_forecast_rain"},
      {&T_SATWX_vRenderSatWxForecastInfoBox, 0, 0, 0, false, true, 3, false, "weather/readout_forecast_storm"},
      {&T_SATWX_vRenderSatWxForecastInfoBox, 0, 0, 0, false, true, 2, true, "weather/readout_forecast_radar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    SetSummary(c.weather, c.visibility, c.wind, c.lightning, c.storm, c.forecast);
    s_bRadarView = c.radar;
    Canvas canvas(BOX_W, BOX_H, SEA);
    DrawBox(c.render, &canvas);
    // Nothing outside the 158 x 101 box.
    for (int x = 0; x < BOX_W; ++x) {
      EXPECT_EQ(SEA, canvas.at(x, 1)) << x;
      EXPECT_EQ(SEA, canvas.at(x, 103)) << x;
    }
    for (int y = 0; y < BOX_H; ++y) {
      EXPECT_EQ(SEA, canvas.at(0, y)) << y;
      EXPECT_EQ(SEA, canvas.at(159, y)) << y;
    }
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, c.golden);
  }
  s_bRadarView = false;
  T_RADAR_bIsMyRadarInfoView_Install(nullptr);
}

// Values past their tables: a weather type above 14 draws as no data, a
// visibility or wind level past its table draws no icon, a forecast type
// above 3 as dry; nothing is read past a table (the sanitizers watch).
TEST_F(WeatherScreens, ReadoutBoxesStayInsideTheirTables) {
  auto draw = [](INFO_DRAW_FUNCTION* render) {
    auto c = std::make_unique<Canvas>(BOX_W, BOX_H, SEA);
    DrawBox(render, c.get());
    return c->pixels;
  };
  SetSummary(7, 4, 3, false, false, 4);
  const std::vector<U16> outside = draw(&T_SATWX_vRenderSatWxCurrentInfoBox);
  const std::vector<U16> outsideForecast = draw(&T_SATWX_vRenderSatWxForecastInfoBox);
  SetSummary(15, 4, 3, false, false, 0);
  EXPECT_EQ(outside, draw(&T_SATWX_vRenderSatWxCurrentInfoBox));
  EXPECT_EQ(outsideForecast, draw(&T_SATWX_vRenderSatWxForecastInfoBox));
  SetSummary(7, 0, 0, false, false, 0);
  EXPECT_NE(outside, draw(&T_SATWX_vRenderSatWxCurrentInfoBox)) << "the visibility and wind icons";
}

// ------------------------------------------------------------ retrieving data

// "Retrieving Data" takes layer 285 of both weather views, whatever screen
// held it, and goes with the layer; the saved picture is stale either way.
TEST_F(WeatherScreens, RetrievingDataTakesTheInfoLayerOfBothViews) {
  using L = std::vector<std::pair<int, DRAW_FUNCTION*>>;
  s_bSavedBitmapValid = true;
  T_SATWX_vDisplayRetrievingDataMsg(TRUE);
  EXPECT_EQ((L{{-SATWX_INFO_LAYER, nullptr},
               {SATWX_INFO_LAYER, &T_SATWX_vDrawRetrievingData},
               {SATWX_INFO_LAYER, &T_SATWX_vDrawRetrievingData}}),
            Layers());
  EXPECT_TRUE(s_bDisplayRetrieveDataMsg.load());
  EXPECT_FALSE(s_bSavedBitmapValid.load());
  s_bSavedBitmapValid = true;
  T_SATWX_vDisplayRetrievingDataMsg(FALSE);
  EXPECT_EQ((L{{-SATWX_INFO_LAYER, nullptr}}), Layers());
  EXPECT_FALSE(s_bDisplayRetrieveDataMsg.load());
  EXPECT_FALSE(s_bSavedBitmapValid.load());
}

// A receiver screen shares the information layer: "Retrieving Data" neither
// covers it nor, going, takes it away; a screen opened over the message
// takes the layer from it.
TEST_F(WeatherScreens, RetrievingDataLeavesAReceiverScreenItsLayer) {
  using L = std::vector<std::pair<int, DRAW_FUNCTION*>>;
  s_bInfoScreenShown = true;
  T_SATWX_vDisplayRetrievingDataMsg(TRUE);
  T_SATWX_vDisplayRetrievingDataMsg(FALSE);
  EXPECT_EQ(L{}, Layers());
  EXPECT_FALSE(s_bDisplayRetrieveDataMsg.load());
  s_bInfoScreenShown = false;
  T_SATWX_vDisplayRetrievingDataMsg(TRUE);
  T_SATWX_vDiagnostics();
  EXPECT_FALSE(s_bDisplayRetrieveDataMsg.load());
  EXPECT_TRUE(s_bInfoScreenShown.load());
  const L layers = Layers();
  ASSERT_FALSE(layers.empty());
  EXPECT_EQ((std::pair<int, DRAW_FUNCTION*>{SATWX_INFO_LAYER, &T_SATWX_vDrawDiagnostics}), layers.back());
  EXPECT_EQ(-SATWX_INFO_LAYER, layers[layers.size() - 2].first) << "the message's layer taken away first";
  s_bInfoScreenShown = false;
}

TEST_F(WeatherScreens, RetrievingDataPicture) {
  Canvas canvas(800, 600, BACKGROUND);
  T_SATWX_vDrawRetrievingData(canvas.bmp(), nullptr);
  ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, "weather/retrieving_data");
}

}  // namespace
