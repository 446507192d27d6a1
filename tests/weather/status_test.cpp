// The receiver's status record and what the data task makes of it, in the
// test's thread: poll replies scripted as the receiver would send them
// through the reply dispatch, the alert key SWXA, the alarms of the alert
// state (mail to the mailbox in TALR), the data-age warning's countdown and
// layers (mail to the view task's mailbox in TVUE) and its picture, the
// diagnostics readers, and the reprogramming message layer (272) with its
// three pictures and the states it ends after 3 s.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "source/accessory/t_acc.h"
#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/common/u_convert.h"
#include "source/common/view_types.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/t_view.h"
#include "source/graphics/u_fonts.h"
#include "source/platform/platform.h"
#include "source/startup/t_alarm.h"
#include "source/ui/ui_install.h"
#include "source/weather/t_satwx_data.h"
#include "tests/support/acc_mail.h"
#include "tests/support/graphics_canvas.h"
#include "tests/support/golden.h"

// Drives the weather receiver's data task from the test thread. Helpers build poll replies, data
// notices and found/lost messages on the heap and hand them to T_SATWX_DATA_vHandleMessage. The
// tests then read the status record, the SWXA key and the mail left in the link, alarm, view and
// accessory mailboxes. The fixture routes accessory mail, points TVUE at the view mailbox, seeds
// SWXA, starts the task and marks the receiver found. Teardown reports the receiver lost and
// drains every mailbox, so no mail carries into the next test. Here the comma expression runs the
// three installs once, during static initialization, before any test.
static const bool s_bInstalled = (CORE_vInstall(), GRAPHICS_vInstall(), UI_vInstall(), true);

namespace {

constexpr MBOX LINK = M_ACC_COMM;
// ALARMS is where the Alarms helper reads the set-alarm mail. VIEW is the mailbox written into
// TVUE in SetUp, so layer requests land there.
constexpr MBOX ALARMS = M_NMEA;
constexpr MBOX VIEW = M_BAROMETER;
// A sentinel written to SWXA before a poll. The tests rely on it differing from every SWXALERT
// value they expect, so a poll that wrote nothing reads back as NOTHING.
constexpr U32 NOTHING = 99;

// One reply of `tag` reading `words` from register 0 on, as the link hands
// it back.
MSG_SEND_2_ACCESSORY* Reply(U32 tag, const std::vector<U16>& words) {
  // The buffer is a three-byte header (address, read function, byte count) followed by each word
  // high byte first. For words {0x0101} the size is 5 and the bytes are address, READ, 2, 0x01,
  // 0x01.
  auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SEND_2_ACCESSORY)));
  const U32 size = 3 + 2 * (U32)words.size();
  m->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
  // Receive and transmit share one buffer, which is why Free releases pu8Receive only when it
  // differs from pu8Transmit.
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
  m->private1 = tag;
  // Only a poll reply carries SATWX_PERIODIC_TRIES in private2; every other tag gets 0.
  m->private2 = tag == SATWX_TAG_POLL ? SATWX_PERIODIC_TRIES : 0;
  m->replyMailbox = M_SATWX_DATA;
  return m;
}

// The six poll registers, in the order Poll sends them. The defaults describe a quiet poll: no
// alert and every other word zero.
struct POLL {
  U16 attention = 0, connection = 0, signal = 0, debug = 0, alert = ALERT_NO_ALERT, age = 0;
};

void Poll(const POLL& p) {
  T_SATWX_DATA_vHandleMessage(
      Reply(SATWX_TAG_POLL, {p.attention, p.connection, p.signal, p.debug, p.alert, p.age}));
}

U32 Swxa() {
  // v starts as NOTHING and the fetch's result is ignored.
  U32 v = NOTHING;
  (void)H_DATABASE_bFetchU32(FCID("SWXA"), &v);
  return v;
}

void SetSwxa(U32 v) { (void)H_DATABASE_bUpdateValueU32(FCID("SWXA"), v, P_NORMAL); }

// The alarms sent since the last call: kind and text.
std::vector<std::pair<int, std::string>> Alarms() {
  std::vector<std::pair<int, std::string>> out;
  // Takes messages until the mailbox is empty. Each must be a set-alarm with the general-alert
  // tone; a null text is recorded as "". Every message is freed here.
  while (void* p = L_MBOX_Receive(ALARMS)) {
    const auto* a = static_cast<const ALARM_SET_MESSAGE*>(p);
    EXPECT_EQ(CMD_ID_SET_ALARM, a->header.Cmd);
    EXPECT_EQ(TONE_GENERAL_ALERT, a->InitialToneID);
    out.emplace_back((int)a->Priority, a->pMessageString != nullptr ? a->pMessageString : "");
    H_MEMORY_vFree(p);
  }
  return out;
}

// The view task's layer requests since the last call: +layer registered,
// -layer taken down.
std::vector<int> LayerRequests() {
  std::vector<int> out;
  // Only register and unregister requests are recorded. Any other command is freed and dropped.
  while (void* p = L_MBOX_Receive(VIEW)) {
    const auto* g = static_cast<const GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_LAYER) out.push_back((int)static_cast<const MSG_REGISTER_LAYER*>(p)->layer);
    if (g->Cmd == CMD_ID_UNREGISTER_LAYER) out.push_back(-(int)static_cast<const MSG_UNREGISTER_LAYER*>(p)->layer);
    H_MEMORY_vFree(p);
  }
  return out;
}

void Free(TEST_ACC_REQUEST* r) {
  H_MEMORY_vFree(r->m->pu8Transmit);
  if (r->m->pu8Receive != r->m->pu8Transmit) H_MEMORY_vFree(r->m->pu8Receive);
  H_MEMORY_vFree(r->m);
  // Clearing m lets a caller test r.m afterwards to see whether there is still a request to free.
  r->m = nullptr;
}

// Sends a valid new-data notice, as the database would when key changes.
void NewData(FOURCHARID key, DB_DATA_TYPE value) {
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = key;
  m->dbValue = value;
  m->bValid = TRUE;
  T_SATWX_DATA_vHandleMessage(m);
}

// Reports the receiver found or lost, together with its software version.
void Found(bool state, U16 version) {
  auto* m = static_cast<MSG_UNIT_FOUND*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNIT_FOUND)));
  m->header.Cmd = CMD_ID_UNIT_FOUND;
  m->state = state ? TRUE : FALSE;
  m->versionSoftware = version;
  T_SATWX_DATA_vHandleMessage(m);
}

void RunSystem() {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNIT_FOUND)));
  m->Cmd = CMD_ID_RUN_SYSTEM;
  T_SATWX_DATA_vHandleMessage(m);
}

class WeatherStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test clock starts at the current monotonic time and a fixed wall-clock value, so later
    // steps move time only through PLATFORM_vTestClockAdvanceMs.
    PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
    TEST_vRouteAccessoryMail(LINK, ALARMS);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("SWXA"), NOTHING, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    // The task starts before the receiver is marked found.
    T_SATWX_DATA_vStart();
    // Replies are taken only from a receiver that is there.
    T_SATWX_DATA_vSetAccessoryStatus(ACCESSORY_FOUND);
    // Discards whatever starting and the status change sent, so each test sees only its own mail.
    Drain();
  }
  void TearDown() override {
    // Losing the receiver takes down any data-age layers a test left up (see
    // ALostReceiverTakesTheWarningDown) before the mailboxes are drained.
    Found(false, 0);
    Drain();
    PLATFORM_vTestClockDisable();
  }
  static void Drain() {
    // Every mailbox a test may fill, including the task's own and the accessory master's.
    const MBOX boxes[] = {LINK, ALARMS, VIEW, M_SATWX, M_ACCESSORY, M_SATWX_DATA};
    for (MBOX m : boxes) TEST_vDrainAccessoryMail(m);
  }
};

// ------------------------------------------------------------ poll handling

TEST_F(WeatherStatus, PollRepliesFillTheRecord) {
  // The clock moves on before the poll, and the record's connection timestamp is then expected to
  // be nonzero.
  PLATFORM_vTestClockAdvanceMs(1);
  // The debug word 0x0101 has low byte 1, which both the record and the debug-mode reader report.
  Poll({0, CONNECTION_STATUS_CONNECTED, 3, 0x0101, ALERT_NO_SIGNAL, 7});
  SWX_STATUS s;
  T_SATWX_DATA_vReadSWXStatus(&s);
  EXPECT_EQ(CONNECTION_STATUS_CONNECTED, s.eConnectionStatus);
  EXPECT_EQ(3, s.u16SignalStrength);
  EXPECT_EQ(1, s.u8DiaDebugEnableCfm);  // the low byte
  EXPECT_EQ(ALERT_NO_SIGNAL, s.eAlertStatus);
  EXPECT_EQ(7, s.u16DataAgeInMinutes);
  EXPECT_NE(0u, s.u32ConnectionStatusTimestamp);
  EXPECT_EQ(CONNECTION_STATUS_CONNECTED, T_SATWX_DATA_eFetchConnectionStatus());
  U8 debug = 0;
  T_SATWX_DATA_vReadSWXStatus_DebugMode(&debug);
  EXPECT_EQ(1, debug);
}

// SWXA is written once per change of the connection state: NOTHING marks a
// poll that wrote nothing.
TEST_F(WeatherStatus, ConnectionStatesWriteTheAlertKeyOncePerChange) {
  struct STEP {
    U16 connection;
    U32 swxa;
  };
  // Each script starts from a reset status. For example, in the first script connection 0 after
  // the reset is no change and writes nothing, and a second 11 writes nothing. In the second
  // script each of 1, 2, 9 and 12 is a change, so each writes SWXALERT_LOADING. In the third, 13
  // after 0 writes SWXALERT_NONE.
  const std::vector<std::vector<STEP>> scripts = {
      {{0, NOTHING}, {3, SWXALERT_NONE}, {11, SWXALERT_CH_UNAUTHORIZED}, {11, NOTHING}},
      {{1, SWXALERT_LOADING}, {2, SWXALERT_LOADING}, {9, SWXALERT_LOADING}, {12, SWXALERT_LOADING}},
      {{4, SWXALERT_SIGNAL}, {5, SWXALERT_CHECK_ANTENNA}, {6, SWXALERT_CH_UNAVAILABLE}, {7, SWXALERT_CH_UNAVAILABLE},
       {8, SWXALERT_CH_UNAVAILABLE}, {10, SWXALERT_CH_UNAUTHORIZED}, {0, SWXALERT_NONE}, {13, SWXALERT_NONE}},
  };
  for (const auto& script : scripts) {
    T_SATWX_DATA_vResetStatus();
    for (const STEP& step : script) {
      SCOPED_TRACE(step.connection);
      // Reset before each poll so that only this poll's write can show.
      SetSwxa(NOTHING);
      POLL p;
      p.connection = step.connection;
      Poll(p);
      EXPECT_EQ(step.swxa, Swxa());
    }
  }
}

TEST_F(WeatherStatus, AlertStatesRaiseOneAlarmPerChange) {
  using A = std::vector<std::pair<int, std::string>>;
  const A antenna = {{WEATHER_LINK_ALARM_CHECK_ANTENNA, "Check Weather Antenna"}};
  struct STEP {
    U16 alert;
    A alarms;
  };
  // A repeated CHECK_ANTENNA raises nothing, but after NO_ALERT the same alert raises again.
  // NO_SIGNAL, 0 and 0xFFFF raise no alarm.
  const std::vector<STEP> script = {
      {ALERT_CHECK_ANTENNA, antenna},
      {ALERT_CHECK_ANTENNA, {}},
      {ALERT_NO_ALERT, {}},
      {ALERT_CHECK_ANTENNA, antenna},
      {ALERT_HARDWARE_FAILURE, {{WEATHER_LINK_ALARM_HARDWARE_FAILURE, "CHECK WEATHER ANTENNA"}}},
      {ALERT_NVN_CLEAR_SUCCESS, {{WEATHER_LINK_ALARM_NVN_CLEAR_SUCCESS, "QX SW7 NVM Clear Successful"}}},
      {ALERT_NVN_CLEAR_FAILURE, {{WEATHER_LINK_ALARM_NVN_CLEAR_FAILURE, "QX SW7 NVM Clear Failed"}}},
      {ALERT_NO_SIGNAL, {}},
      {0, {}},
      {0xFFFF, {}},
  };
  for (const STEP& step : script) {
    SCOPED_TRACE(step.alert);
    POLL p;
    p.alert = step.alert;
    Poll(p);
    EXPECT_EQ(step.alarms, Alarms());
  }
}

// The attention word's bit 0 asks for the ready blocks (bits 2-6, in that
// order, each from its first try) and the word written back to register 4.
TEST_F(WeatherStatus, AttentionWordsAskForTheReadyBlocks) {
  // Worked case: 0x0015 has bits 0, 2 and 4 set. That asks for register 48 (13 words) and register
  // 112 (9 words), then writes 21, the word itself, to register 4. 0x0014 lacks bit 0, so nothing
  // is sent. 0x007D sets bits 0 and 2 through 6, which gives five reads and a write of 125.
  struct {
    U16 word;
    std::vector<std::string> requests;
  } const cases[] = {
      {0x0015, {"R 48 13", "R 112 9", "W 4 21"}},
      {0x0014, {}},
      {0x007D, {"R 48 13", "R 80 29", "R 112 9", "R 128 2", "R 144 4", "W 4 125"}},
      {0x0001, {"W 4 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    POLL p;
    p.attention = c.word;
    Poll(p);
    std::vector<std::string> sent;
    TEST_ACC_REQUEST r;
    while (TEST_bNextAccessoryRequest(LINK, &r)) {
      sent.push_back(r.what);
      // private2 of 0 on a read marks it as its first try.
      if (r.m->pu8Transmit[1] == ACC_FUNCTION_READ) EXPECT_EQ(0u, r.m->private2) << r.what;
      Free(&r);
    }
    EXPECT_EQ(c.requests, sent);
    // No retry is counted for these requests.
    EXPECT_EQ(0u, T_SATWX_DATA_u32TaskRetries());
  }
}

// The diagnostics screens' requests: the debug switch and the clear of the
// receiver's memory.
TEST_F(WeatherStatus, DiagnosticsRequests) {
  struct {
    CMD_ID cmd;
    BOOLEAN mode;
    const char* request;
  } const cases[] = {
      {CMD_ID_SATWX_DIAGNOSTIC_DEBUG, TRUE, "W 35 1"},
      {CMD_ID_SATWX_DIAGNOSTIC_DEBUG, FALSE, "W 35 0"},
      {CMD_ID_SATWX_DIAGNOSTIC_CLEAR_NVM, FALSE, "W 40 17744"},
  };
  for (const auto& c : cases) {
    auto* m = static_cast<MSG_SATWX_DEBUG*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_DEBUG)));
    m->header.Cmd = c.cmd;
    m->bDebugMode = c.mode;
    T_SATWX_DATA_vHandleMessage(m);
    TEST_ACC_REQUEST r;
    ASSERT_TRUE(TEST_bNextAccessoryRequest(LINK, &r)) << c.request;
    EXPECT_EQ(c.request, r.what);
    Free(&r);
    // Each diagnostics message yields exactly one request to the link.
    EXPECT_FALSE(TEST_bNextAccessoryRequest(LINK, &r));
  }
}

// ------------------------------------------------------------ data-age warning

TEST_F(WeatherStatus, DataAgeWarnsForFiveTicksAtEachQuarterHour) {
  RunSystem();
  struct STEP {
    U16 age;
    bool warns;
  };
  // Ages 15 and 30 warn; 14, 16, 29 and 0 do not. A second 30 does not warn again, so the warning
  // fires once when the age reaches each value.
  const STEP script[] = {{14, false}, {15, true}, {16, false}, {29, false}, {30, true}, {30, false}, {0, false}};
  for (const STEP& step : script) {
    SCOPED_TRACE(step.age);
    POLL p;
    p.age = step.age;
    Poll(p);
    if (!step.warns) {
      EXPECT_EQ(0, T_SATWX_DATA_nDataAgeTimeRemaining());
      EXPECT_EQ(std::vector<int>{}, LayerRequests());
      continue;
    }
    EXPECT_EQ((std::vector<int>{SATWX_DATA_MESSAGE_LAYER, SATWX_DATA_SPLIT_MESSAGE_LAYER}), LayerRequests());
    // Trace: after the warning starts, remaining is 5. Each timer tick lowers it, and ticks 1 to 4
    // send no layer mail.
    for (int tick = 5; tick > 1; --tick) {
      EXPECT_EQ(tick, T_SATWX_DATA_nDataAgeTimeRemaining());
      T_SATWX_DATA_vHandleTimer();
      EXPECT_EQ(std::vector<int>{}, LayerRequests());
    }
    // The fifth tick ends the countdown and unregisters both layers.
    T_SATWX_DATA_vHandleTimer();
    EXPECT_EQ((std::vector<int>{-SATWX_DATA_MESSAGE_LAYER, -SATWX_DATA_SPLIT_MESSAGE_LAYER}), LayerRequests());
    EXPECT_FALSE(T_SATWX_DATA_bDataAgeShown());
  }
}

TEST_F(WeatherStatus, TurningToAWeatherViewShowsTheWarning) {
  RunSystem();
  // Turning to the weather view starts the five-tick warning with no poll age at all.
  NewData(FCID("CVEW"), DB_dataU32(SATWX_VIEW_PRIORITY));
  EXPECT_EQ(5, T_SATWX_DATA_nDataAgeTimeRemaining());
  EXPECT_EQ((std::vector<int>{SATWX_DATA_MESSAGE_LAYER, SATWX_DATA_SPLIT_MESSAGE_LAYER}), LayerRequests());
  // The combined chart and weather view keeps the warning up and registers nothing new.
  NewData(FCID("CVEW"), DB_dataU32(CHART_PLUS_SATWX_VIEW_PRIORITY));
  EXPECT_EQ(5, T_SATWX_DATA_nDataAgeTimeRemaining());
  EXPECT_EQ(std::vector<int>{}, LayerRequests());  // already there
  // Any other view ends the warning and unregisters both layers.
  NewData(FCID("CVEW"), DB_dataU32(1));
  EXPECT_EQ(0, T_SATWX_DATA_nDataAgeTimeRemaining());
  EXPECT_EQ((std::vector<int>{-SATWX_DATA_MESSAGE_LAYER, -SATWX_DATA_SPLIT_MESSAGE_LAYER}), LayerRequests());
}

// The poll ticks that end the warning stop with the receiver: its loss ends
// the warning at once.
TEST_F(WeatherStatus, ALostReceiverTakesTheWarningDown) {
  RunSystem();
  Found(true, 1020);
  NewData(FCID("CVEW"), DB_dataU32(SATWX_VIEW_PRIORITY));
  EXPECT_TRUE(T_SATWX_DATA_bDataAgeShown());
  (void)LayerRequests();
  Found(false, 0);
  EXPECT_FALSE(T_SATWX_DATA_bDataAgeShown());
  EXPECT_EQ(0, T_SATWX_DATA_nDataAgeTimeRemaining());
  EXPECT_EQ((std::vector<int>{-SATWX_DATA_MESSAGE_LAYER, -SATWX_DATA_SPLIT_MESSAGE_LAYER}), LayerRequests());
}

TEST_F(WeatherStatus, PointOfSaleShowsNoDataAgeWarning) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
  RunSystem();
  POLL p;
  p.age = 15;
  Poll(p);
  NewData(FCID("CVEW"), DB_dataU32(SATWX_VIEW_PRIORITY));
  EXPECT_EQ(0, T_SATWX_DATA_nDataAgeTimeRemaining());
  EXPECT_EQ(std::vector<int>{}, LayerRequests());
}

TEST_F(WeatherStatus, DataAgePicture) {
  // Font set 0 is selected so the glyphs drawn can match the stored golden picture.
  U_FONTS_vSelectFontSet(0);
  Canvas c(800, 600);
  POLL p;
  p.age = 14;
  Poll(p);
  T_SATWX_DATA_vDrawDataAge(c.bmp(), nullptr);
  EXPECT_TRUE(c.written().empty()) << "below 15 minutes nothing is drawn";
  p.age = 15;
  Poll(p);
  T_SATWX_DATA_vDrawDataAge(c.bmp(), nullptr);
  ExpectMatchesGolden(c.pixels.data(), c.width, c.height, c.pitch, "weather/data_age_15");
}

// ------------------------------------------------------------ readers

TEST_F(WeatherStatus, DiagnosticsReaders) {
  // Confirm blocks whose bytes count up from 1 (the power-up block's id is
  // "QX7" and zeros).
  std::vector<U16> words;
  // Word k holds bytes 2k+1 and 2k+2, so each payload byte reads its own 1-based position. For
  // example, word 0 is 0x0102.
  for (int k = 0; k < 29; ++k) words.push_back((U16)((2 * k + 1) << 8 | (2 * k + 2)));
  std::vector<U16> powerup(words.begin(), words.begin() + 13);
  powerup[9] = 'Q' << 8 | 'X';  // the id is bytes 18-25
  powerup[10] = '7' << 8;
  powerup[11] = powerup[12] = 0;
  T_SATWX_DATA_vHandleMessage(Reply(SATWX_TAG_POWERUP, powerup));
  T_SATWX_DATA_vHandleMessage(Reply(SATWX_TAG_SIGNAL, words));
  // The version replies reuse the leading 9, 2 and 4 words of the same counting pattern.
  T_SATWX_DATA_vHandleMessage(Reply(SATWX_TAG_SW_VERSION, {words.begin(), words.begin() + 9}));
  T_SATWX_DATA_vHandleMessage(Reply(SATWX_TAG_HW_VERSION, {words.begin(), words.begin() + 2}));
  T_SATWX_DATA_vHandleMessage(Reply(SATWX_TAG_MODULE_VERSION, {words.begin(), words.begin() + 4}));
  // Signal bytes: register 80 (bytes 1, 2) is the age, then 3 on, byte 14
  // (register 86's low byte) skipped.
  auto sig = [](int field) { return (U8)(field < 11 ? 3 + field : 4 + field); };
  // sig maps a signal field f to byte value 3+f below 11 and 4+f from 11 on, so sig(4) is 7 and
  // sig(11) is 15. pair(11) is then 15<<8 | 16, that is 0x0F10.
  auto pair = [&](int msb) { return (U16)(sig(msb) << 8 | sig(msb + 1)); };
  U8 u8[8];
  U16 u16[4];
  struct U8_CASE {
    const char* name;
    void (*read)(U8*);
    std::vector<U8> want;
  };
  const U8_CASE u8Cases[] = {
      {"tuner", T_SATWX_DATA_vReadSWXStatus_TunerStatus, {sig(4), sig(3), sig(33)}},
      {"lock", T_SATWX_DATA_vReadSWXStatus_LockStatus, {sig(5), sig(8), sig(6), sig(9), sig(7), sig(10)}},
      {"agc", T_SATWX_DATA_vReadSWXStatus_AGC, {sig(21), sig(22)}},
      {"sync", T_SATWX_DATA_vReadSWXStatus_Sync, {sig(34)}},
      {"audio", T_SATWX_DATA_vReadSWXStatus_AUD, {sig(36)}},
      {"dsp", T_SATWX_DATA_vReadSWXStatus_SDEC, {14, 15, 16, 18}},
      {"swx stack", T_SATWX_DATA_vReadSWXStatus_SwxStk, {9, 10, 11, 13}},
      {"cbm stack", T_SATWX_DATA_vReadSWXStatus_CBMStk, {4, 5, 6, 8}},
      {"module", T_SATWX_DATA_vReadSWXStatus_SWModVersion, {4, 5, 6, 8}},
      {"hardware", T_SATWX_DATA_vReadSWXStatus_HWVersion, {4}},
  };
  for (const auto& c : u8Cases) {
    // The 0xEE fill shows which bytes a reader wrote; the byte just past the expected fields must
    // stay 0xEE.
    memset(u8, 0xEE, sizeof u8);
    c.read(u8);
    EXPECT_EQ(c.want, std::vector<U8>(u8, u8 + c.want.size())) << c.name;
    EXPECT_EQ(0xEE, u8[c.want.size()]) << c.name << " wrote past its fields";
  }
  struct U16_CASE {
    const char* name;
    void (*read)(U16*);
    std::vector<U16> want;
  };
  const U16_CASE u16Cases[] = {
      {"ber", T_SATWX_DATA_vReadSWXStatus_BER, {pair(11), pair(13), pair(15)}},
      {"rs", T_SATWX_DATA_vReadSWXStatus_RSErrors, {pair(49), pair(51), pair(53)}},
      {"signal", T_SATWX_DATA_vReadSWXStatus_SignalStrength, {0}},
  };
  for (const auto& c : u16Cases) {
    memset(u16, 0xEE, sizeof u16);
    // The 16-bit readers are checked only over their expected fields. The signal strength is
    // expected to be 0, since this test sends no poll reply.
    c.read(u16);
    EXPECT_EQ(c.want, std::vector<U16>(u16, u16 + c.want.size())) << c.name;
  }
  // Satellites: 1 and 2 (and 3 for the NCO); any other leaves the array.
  struct SAT_CASE {
    U8 sat;
    std::vector<U8> cn;
    std::vector<U16> nco;
  };
  // Satellite 3 has NCO values but no C/N values, and satellite 4 writes to neither array.
  const SAT_CASE sats[] = {
      {1, {sig(23), sig(24)}, {pair(41), pair(43)}},
      {2, {sig(31), sig(32)}, {pair(45), pair(47)}},
      {3, {0xEE, 0xEE}, {pair(37), pair(39)}},
      {4, {0xEE, 0xEE}, {0xEEEE, 0xEEEE}},
  };
  for (const auto& c : sats) {
    memset(u8, 0xEE, sizeof u8);
    memset(u16, 0xEE, sizeof u16);
    T_SATWX_DATA_vReadSWXStatus_CNValues(c.sat, u8);
    T_SATWX_DATA_vReadSWXStatus_NCO(c.sat, u16);
    EXPECT_EQ(c.cn, std::vector<U8>(u8, u8 + 2)) << (int)c.sat;
    EXPECT_EQ(c.nco, std::vector<U16>(u16, u16 + 2)) << (int)c.sat;
  }
  char id[9];
  // The 'z' fill lets the check see that the reader writes eight bytes and leaves the ninth
  // untouched.
  memset(id, 'z', sizeof id);
  T_SATWX_DATA_vReadSWXStatus_HWid(id);
  EXPECT_EQ(0, memcmp(id, "QX7\0\0\0\0\0z", 9));
}

// ------------------------------------------------------------ the task's keys

TEST_F(WeatherStatus, AlertRadiusNeverBelowSixtyMiles) {
  const F32 minimum = (F32)dConvertToInternal(60, D_DISTANCE, U_STAT_MILES);
  const F32 ten = (F32)dConvertToInternal(10, D_DISTANCE, U_STAT_MILES);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("SWLA"), ten, P_NORMAL, D_DISTANCE, nullptr, DB_NO_TIMEOUT);
  T_SATWX_DATA_vStart();
  EXPECT_FLOAT_EQ(minimum, T_SATWX_DATA_fAlertRadiusMeters());
  const struct {
    F32 value;
    F32 radius;
  } notices[] = {{2 * minimum, 2 * minimum}, {ten, minimum}, {minimum, minimum}, {minimum + 1, minimum + 1}};
  for (const auto& n : notices) {
    DB_DATA_TYPE v{};
    v.fVal = n.value;
    NewData(FCID("SWLA"), v);
    EXPECT_FLOAT_EQ(n.radius, T_SATWX_DATA_fAlertRadiusMeters()) << n.value;
  }
  DB_DATA_TYPE scale{};
  scale.s32Val = 12345;
  // IWPM is passed through unchanged as the pixels-per-millimetre scale.
  NewData(FCID("IWPM"), scale);
  EXPECT_EQ(12345, T_SATWX_DATA_s32PixelsPerMM());
}

// The boat's position is followed only while the receiver is found.
TEST_F(WeatherStatus, PositionNoticesWhileFound) {
  // Counts the new-data notices mailed to the task's own mailbox and frees every message it takes.
  auto notices = [] {
    int n = 0;
    while (void* p = L_MBOX_Receive(M_SATWX_DATA)) {
      if (static_cast<const GENERIC_MESSAGE*>(p)->Cmd == CMD_ID_NEW_DATA) ++n;
      H_MEMORY_vFree(p);
    }
    return n;
  };
  S32 lat = 1000;
  // Each move changes both ILAT and ILON, so a followed position gives two notices per move.
  auto move = [&] {
    ++lat;
    (void)H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), lat, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingS32(FCID("ILON"), lat, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NO_TIMEOUT);
  };
  move();
  // Before RunSystem and a found receiver, moves produce no notice.
  EXPECT_EQ(0, notices());
  RunSystem();
  Found(true, 1020);
  move();
  EXPECT_EQ(2, notices());
  // Once the receiver is lost, moves produce no notice again.
  Found(false, 0);
  move();
  EXPECT_EQ(0, notices());
}

// ------------------------------------------------------------ reprogramming message

TEST_F(WeatherStatus, ReprogrammingMessages) {
  U_FONTS_vSelectFontSet(0);
  struct {
    U32 status;
    const char* golden;
  } const cases[] = {
      {ACCESSORY_PROGRAMMING, "weather/reprogramming"},
      {ACCESSORY_FATAL_ERROR_REPROGRAMMING, "weather/reprogramming_failed"},
      {ACCESSORY_PROGRAMMING_SUCCESSFUL, "weather/reprogramming_successful"},
      {ACCESSORY_FATAL_ERROR_RESETING, "weather/reprogramming_successful"},
  };
  // Each case draws on a fresh canvas. The resetting fatal error draws the same picture as a
  // successful download.
  for (const auto& c : cases) {
    Canvas canvas(800, 600);
    T_SATWX_DATA_vSetAccessoryStatus(c.status);
    T_SATWX_DATA_vDrawMessage(canvas.bmp(), nullptr);
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, c.golden);
  }
}

// What each message leads to once shown 3 s: a failed download leaves the
// receiver found but not polled; a success restarts it (rediscovery by the
// accessory master); any other state takes the layer down.
TEST_F(WeatherStatus, MessagesEndAfterThreeSeconds) {
  RunSystem();
  struct {
    U32 status;
    U32 after;
    bool restarts;
  } const cases[] = {
      {ACCESSORY_FATAL_ERROR_REPROGRAMMING, ACCESSORY_FOUND, false},
      {ACCESSORY_PROGRAMMING_SUCCESSFUL, ACCESSORY_NOT_FOUND, true},
      {ACCESSORY_FATAL_ERROR_RESETING, ACCESSORY_NOT_FOUND, true},
      {ACCESSORY_PROGRAMMING, ACCESSORY_PROGRAMMING, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Setting not-found and drawing unregisters the message layer, which gives each case the same
    // starting point.
    T_SATWX_DATA_vSetAccessoryStatus(ACCESSORY_NOT_FOUND);
    T_SATWX_DATA_vDrawMessage(nullptr, nullptr);
    EXPECT_EQ(std::vector<int>{-SATWX_MESSAGE_LAYER}, LayerRequests());
    T_SATWX_DATA_vSetAccessoryStatus(c.status);
    // The first draw in the new status starts the 3 s. At 2900 ms it is still shown, and by 3100
    // ms it has ended.
    T_SATWX_DATA_vDrawMessage(nullptr, nullptr);
    PLATFORM_vTestClockAdvanceMs(2900);
    T_SATWX_DATA_vDrawMessage(nullptr, nullptr);
    EXPECT_EQ(c.status, T_SATWX_DATA_u32AccessoryStatus()) << "still shown";
    PLATFORM_vTestClockAdvanceMs(200);
    T_SATWX_DATA_vDrawMessage(nullptr, nullptr);
    // The task's turn: the message signals the poll timer's semaphore.
    if (c.restarts) T_SATWX_DATA_vHandleTimer();
    EXPECT_EQ(c.after, T_SATWX_DATA_u32AccessoryStatus());
    // In none of the cases does the poll timer run.
    EXPECT_FALSE(T_SATWX_DATA_bPollTimerRunning());
    // A reset naming the receiver's address goes to the accessory master only in the restarting
    // cases.
    auto* reset = static_cast<MSG_UNIT_RESET*>(L_MBOX_Receive(M_ACCESSORY));
    EXPECT_EQ(c.restarts, reset != nullptr);
    if (reset != nullptr) {
      EXPECT_EQ(SATWX_ADDRESS, reset->unitID);
      H_MEMORY_vFree(reset);
    }
    TEST_ACC_REQUEST r;
    EXPECT_FALSE(TEST_bNextAccessoryRequest(LINK, &r)) << "nothing sent to the receiver: " << r.what;
    if (r.m != nullptr) Free(&r);
    (void)LayerRequests();
  }
}

// A download that ends in failure resets the receiver and shows the
// failure; the layer was registered when the download began.
TEST_F(WeatherStatus, RefusedDownloadShowsTheFailure) {
  PLATFORM_vTestClockDisable();  // the download waits between its tries
  RunSystem();
  // Version 1019 starts a download, which registers the message layer before any try is made.
  Found(true, 1019);
  EXPECT_EQ(std::vector<int>{SATWX_MESSAGE_LAYER}, LayerRequests());
  // Each of the three tries asks for the program-mode register and is refused. After the third
  // refusal, the status becomes the reprogramming fatal error.
  for (int i = 0; i < 3; ++i) {
    TEST_ACC_REQUEST r;
    ASSERT_TRUE(TEST_bNextAccessoryRequest(LINK, &r));
    EXPECT_EQ(ACC_PROGRAM_MODE_REGISTER, r.start);
    TEST_vFillAccessoryReply(r, SATWX_ADDRESS, {}, 4);  // refused
    T_SATWX_DATA_vHandleMessage(r.m);
  }
  EXPECT_EQ(ACCESSORY_FATAL_ERROR_REPROGRAMMING, T_SATWX_DATA_u32AccessoryStatus());
  TEST_ACC_REQUEST r;
  // After the failure, a write to the receiver's reset register follows.
  ASSERT_TRUE(TEST_bNextAccessoryRequest(LINK, &r));
  EXPECT_EQ(SATWX_REG_RESET, r.start);
  Free(&r);
}

}  // namespace
