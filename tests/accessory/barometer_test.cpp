// The barometer driver in the test's thread: the test stands in for the
// accessory-bus link task (the mailbox in TACC), answering each request as
// the link returns it, and hands the driver's mail to it; alarms go to a
// stand-in of the alarm task's mailbox and the unit-link bodies to mailbox 42.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "data/icons.h"
#include "source/accessory/accessory_install.h"
#include "source/accessory/t_acc.h"
#include "source/accessory/t_acc_comm.h"
#include "source/accessory/t_barometer.h"
#include "source/base/cmd_id.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/startup/t_alarm.h"
#include "source/startup/t_gateway.h"
#include "source/ui/ui_install.h"
#include "source/common/u_convert.h"
#include "source/graphics/u_fonts.h"
#include "source/ui/t_info.h"
#include "tests/support/db_test_env.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"

static const bool s_bInstalled = (CORE_vInstall(), GRAPHICS_vInstall(), UI_vInstall(), ACCESSORY_vInstall(), true);

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
constexpr MBOX LINK_STANDIN = M_ACC_COMM;
constexpr MBOX ALARM_STANDIN = M_NMEA;

void Drain(MBOX m) {
  while (void* p = L_MBOX_Receive(m)) {
    if (m == M_GATEWAY) H_MEMORY_vFree(((GATEWAY_DATA_MESSAGE*)p)->gwdata);
    H_MEMORY_vDumpMail(p);
  }
}

// "+kind text" for a raise, "-kind" for a clear.
std::vector<std::string> Alarms() {
  std::vector<std::string> out;
  while (void* p = L_MBOX_Receive(ALARM_STANDIN)) {
    const auto* g = (const GENERIC_MESSAGE*)p;
    if (g->Cmd == CMD_ID_SET_ALARM) {
      const auto* m = (const ALARM_SET_MESSAGE*)p;
      out.push_back("+" + std::to_string(m->Priority) + " " + m->pMessageString);
    } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
      out.push_back("-" + std::to_string(((const ALARM_CLEAR_MESSAGE*)p)->Priority));
    }
    H_MEMORY_vFree(p);
  }
  return out;
}

struct GW {
  int type;
  std::vector<U8> body;
};
std::vector<GW> Gateway() {
  std::vector<GW> out;
  while (void* p = L_MBOX_Receive(M_GATEWAY)) {
    const auto* m = (const GATEWAY_DATA_MESSAGE*)p;
    const size_t n = m->datatype == GW_BP_Sample_Data ? 104 : m->datatype == GW_BP_Trend_Data ? 100 : 1;
    out.push_back({m->datatype, std::vector<U8>(m->gwdata, m->gwdata + n)});
    H_MEMORY_vFree(m->gwdata);
    H_MEMORY_vFree(p);
  }
  return out;
}

// A request the driver sent to the link: "R start count" or "W register value".
struct REQUEST {
  std::string what;
  U32 tag;
  MSG_SEND_2_ACCESSORY* m;
};
bool NextRequest(REQUEST* r) {
  void* p = L_MBOX_Receive(LINK_STANDIN);
  if (p == nullptr) return false;
  auto* m = (MSG_SEND_2_ACCESSORY*)p;
  const U8* t = m->pu8Transmit;
  const unsigned start = (unsigned)(t[2] << 8 | t[3]), count = (unsigned)(t[4] << 8 | t[5]);
  EXPECT_EQ(t[0], 1) << "bus address";
  if (t[1] == 3) {
    r->what = "R " + std::to_string(start) + " " + std::to_string(count);
  } else {
    r->what = "W " + std::to_string(start) + " " + std::to_string((unsigned)(t[7] << 8 | t[8]));
  }
  r->tag = m->private1;
  r->m = m;
  return true;
}

// The link's return of a request: registers for a read, the echo for a
// write, or an error.
void Answer(MSG_SEND_2_ACCESSORY* m, const std::vector<U16>& regs, ACC_COMM_ERROR e = ERROR_NO_ERROR) {
  U8* r = m->pu8Receive;
  const U8 function = m->pu8Transmit[1];
  r[0] = 1;
  r[1] = function;
  if (function == 3) {
    r[2] = (U8)(2 * regs.size());
    for (size_t i = 0; i < regs.size(); ++i) {
      r[3 + 2 * i] = (U8)(regs[i] >> 8);
      r[4 + 2 * i] = (U8)regs[i];
    }
  }
  m->error = e;
  T_BAROMETER_vHandleMessage(m);
}

std::vector<U16> History(U16 newest, int step = 0) {
  std::vector<U16> h;
  for (int i = 0; i < 24; ++i) h.push_back((U16)(newest - step * i));
  return h;
}

F32 Ibar() {
  F32 v = -1;
  (void)H_DATABASE_bFetchFloat(FCID("IBAR"), &v);
  return v;
}

void Post(CMD_ID cmd) {
  auto* g = (GENERIC_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
  memset(g, 0, sizeof *g);
  g->Cmd = cmd;
  T_BAROMETER_vHandleMessage(g);
}
void Found(bool on) {
  auto* m = (MSG_UNIT_FOUND*)H_MEMORY_pvMalloc(sizeof(MSG_UNIT_FOUND));
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_UNIT_FOUND;
  m->state = on ? TRUE : FALSE;
  T_BAROMETER_vHandleMessage(m);
}

class Barometer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), ALARM_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("TACC"), LINK_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    T_BAROMETER_vStart();
  }
  void SetUp() override {
    T_BAROMETER_vResetState();
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    for (const char* k : {"SBAO", "SBPO", "SBPA"}) {
      H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 0.0f, P_NORMAL, D_PRESSURE,
                                        nullptr, DB_NO_TIMEOUT);
    }
    H_DATABASE_bUpdateEverythingBoolean(FCID("SBVA"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SBTS"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingBoolean(FCID("NLUF"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_vDeleteEntry(FCID("IBAR"));
    Drain(M_BAROMETER);
    Drain(LINK_STANDIN);
    Drain(M_GATEWAY);
    Alarms();
  }
  void TearDown() override { T_BAROMETER_vResetState(); }

  // Found on the bus, the system running: the self-test read answered with
  // the countdown and control word, then the requests that follow.
  std::vector<std::string> Start(U16 countdown, U16 control) {
    Found(true);
    Post(CMD_ID_RUN_SYSTEM);
    REQUEST r;
    EXPECT_TRUE(NextRequest(&r));
    EXPECT_EQ(r.what, "R 14 2");
    EXPECT_EQ(r.tag, (U32)BARO_TAG_SELF_TEST);
    Answer(r.m, {countdown, control});
    std::vector<std::string> out;
    while (NextRequest(&r)) {
      out.push_back(r.what);
      if (r.what == "R 16 24") {
        Answer(r.m, History(10130));
      } else if (r.what[0] == 'W') {
        Answer(r.m, {});
      } else {
        Answer(r.m, {});
      }
    }
    return out;
  }
};

// Before the run every self-test reply asks again; after it the self-test
// byte, the trending bit and the countdown decide what follows.
TEST_F(Barometer, SelfTestRepeatsUntilTheRunThenSetsUp) {
  Found(true);
  REQUEST r;
  EXPECT_FALSE(NextRequest(&r)) << "nothing is read before the run";
  Post(CMD_ID_RUN_SYSTEM);
  ASSERT_TRUE(NextRequest(&r));
  EXPECT_EQ(r.what, "R 14 2");
  T_BAROMETER_vResetState();  // as if the run had not come yet
  Answer(r.m, {0, 0x0082});
  ASSERT_TRUE(NextRequest(&r)) << "read again before the run";
  EXPECT_EQ(r.what, "R 14 2");
  Answer(r.m, {0, 0x0082});
  ASSERT_TRUE(NextRequest(&r));
  EXPECT_EQ(r.what, "R 14 2");
  H_MEMORY_vFree(r.m->pu8Receive);
  H_MEMORY_vFree(r.m);

  struct CASE {
    U16 control;
    bool sbva;
    std::vector<std::string> requests;
    std::vector<std::string> alarms;
  } cases[] = {
      {0x0082, true, {"R 16 24", "W 15 130"}, {}},
      {0x4082, true, {"R 16 24", "W 15 130"}, {"+62 Barometer Battery Low"}},
      {0x4082, false, {"R 16 24", "W 15 130"}, {}},
      // Not trending: the history is cleared, registers 17-39 written 0.
      {0x0002, true, {}, {}},
  };
  for (const CASE& k : cases) {
    SetUp();
    H_DATABASE_bUpdateValueBoolean(FCID("SBVA"), k.sbva ? TRUE : FALSE, P_NORMAL);
    const std::vector<std::string> got = Start(3, k.control);
    if (k.control & 0x80) {
      EXPECT_EQ(got, k.requests) << std::hex << k.control;
    } else {
      ASSERT_EQ(got.size(), 25u);
      for (int i = 0; i < 23; ++i) EXPECT_EQ(got[(size_t)i], "W " + std::to_string(17 + i) + " 0");
      EXPECT_EQ(got[23], "R 16 24");
      EXPECT_EQ(got[24], "W 15 130");
    }
    EXPECT_EQ(Alarms(), k.alarms) << std::hex << k.control;
    const std::vector<GW> gw = Gateway();
    ASSERT_FALSE(gw.empty());
    EXPECT_EQ(gw[0].type, GW_BP_SelfTest_Data);
    EXPECT_EQ(gw[0].body[0], (U8)(k.control >> 8));
  }
}

// IBAR = offset + newest x exp(altitude / 8500), from a history load.
TEST_F(Barometer, SeaLevelPressureFromTheHistory) {
  struct CASE {
    F32 altitude, offset, want;
  } cases[] = {
      {0, 0, 1013.0f},
      {100, 0, (F32)(1013.0 * exp(100.0 / 8500.0))},
      {100, 2.5f, (F32)(2.5 + 1013.0 * exp(100.0 / 8500.0))},
  };
  for (const CASE& k : cases) {
    SetUp();
    H_DATABASE_bUpdateValueFloat(FCID("SBAO"), k.altitude, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("SBPO"), k.offset, P_NORMAL);
    Found(true);
    Post(CMD_ID_RUN_SYSTEM);
    REQUEST r;
    ASSERT_TRUE(NextRequest(&r));
    Answer(r.m, {0, 0x0082});
    ASSERT_TRUE(NextRequest(&r));
    ASSERT_EQ(r.what, "R 16 24");
    Answer(r.m, History(10130, 2));
    EXPECT_FLOAT_EQ(Ibar(), k.want) << k.altitude << " " << k.offset;
    BARO_HISTORY h;
    T_BAROMETER_vReadHistory(&h);
    EXPECT_EQ(h.as32Entries[0], 10130);
    EXPECT_EQ(h.as32Entries[24], 10130 - 46);
    EXPECT_EQ(h.s32Midpoint, 10130);
    const std::vector<GW> gw = Gateway();
    ASSERT_FALSE(gw.empty());
    EXPECT_EQ(gw.back().type, GW_BP_Trend_Data);
    EXPECT_EQ(gw.back().body[0], (U8)(10130 & 0xFF)) << "little-endian entries 1-25";
    EXPECT_EQ(gw.back().body[1], (U8)(10130 >> 8));
  }
}

// A history whose newest reading is below 800 hPa is read four more times;
// the fifth is taken with entry 0 at 800.0 hPa.
TEST_F(Barometer, ALowHistoryIsReadFourMoreTimesThenTakenAs8000) {
  Found(true);
  Post(CMD_ID_RUN_SYSTEM);
  REQUEST r;
  ASSERT_TRUE(NextRequest(&r));
  Answer(r.m, {0, 0x0082});
  int reads = 0;
  while (NextRequest(&r)) {
    if (r.what == "R 16 24") {
      ++reads;
      Answer(r.m, History(7999));
      F32 v = 0;
      if (reads < 5) EXPECT_FALSE(H_DATABASE_bFetchFloat(FCID("IBAR"), &v)) << reads;
    } else {
      Answer(r.m, {});
    }
  }
  EXPECT_EQ(reads, 5);
  BARO_HISTORY h;
  T_BAROMETER_vReadHistory(&h);
  EXPECT_EQ(h.as32Entries[0], 8000);
  EXPECT_FLOAT_EQ(Ibar(), 799.9f) << "the window is taken from the history itself";
}

// Samples: one identical to the history changes nothing; a new one shifts
// the history (entry 25 the reading that left), flips the half-step flag,
// moves the window and goes to the unit link.
TEST_F(Barometer, SamplesShiftTheHistory) {
  (void)Start(0, 0x0082);
  Gateway();
  T_BAROMETER_vTimerExpired();
  REQUEST r;
  ASSERT_TRUE(NextRequest(&r));
  EXPECT_EQ(r.what, "R 16 24");
  EXPECT_EQ(r.tag, (U32)BARO_TAG_SAMPLE);
  Answer(r.m, History(10130));
  EXPECT_TRUE(Gateway().empty()) << "an unchanged history sends nothing";
  BARO_HISTORY before;
  T_BAROMETER_vReadHistory(&before);

  std::vector<U16> next = History(10150);
  next[1] = 10130;
  T_BAROMETER_vTimerExpired();
  ASSERT_TRUE(NextRequest(&r));
  Answer(r.m, next);
  BARO_HISTORY h;
  T_BAROMETER_vReadHistory(&h);
  EXPECT_EQ(h.as32Entries[0], 10150);
  EXPECT_EQ(h.as32Entries[1], 10150);
  EXPECT_EQ(h.as32Entries[25], before.as32Entries[24]);
  EXPECT_EQ(h.u16HalfStep, before.u16HalfStep ^ 1);
  EXPECT_FLOAT_EQ(h.afWindow[0], 1015.0f);
  EXPECT_FLOAT_EQ(h.afWindow[1], before.afWindow[0]);
  const std::vector<GW> gw = Gateway();
  ASSERT_EQ(gw.size(), 1u);
  EXPECT_EQ(gw[0].type, GW_BP_Sample_Data);
  EXPECT_EQ(gw[0].body[0], (U8)(10150 & 0xFF));
  EXPECT_EQ(gw[0].body[1], (U8)(10150 >> 8));
  EXPECT_EQ(gw[0].body[2], 0);
}

// A failed request goes again three times, then is dropped; a good reply
// sets the count back.
TEST_F(Barometer, FailedRequestsAreSentThreeTimesMore) {
  (void)Start(0, 0x0082);
  T_BAROMETER_vTimerExpired();
  REQUEST r;
  int sent = 0;
  while (NextRequest(&r)) {
    ++sent;
    EXPECT_EQ(r.what, "R 16 24");
    Answer(r.m, {}, ERROR_TIMEOUT);
  }
  EXPECT_EQ(sent, 4);
  // A reply shorter than the registers asked for is a failure too (the
  // count is past three: dropped).
  T_BAROMETER_vTimerExpired();
  ASSERT_TRUE(NextRequest(&r));
  BARO_HISTORY before;
  T_BAROMETER_vReadHistory(&before);
  Answer(r.m, {9000, 9000});
  BARO_HISTORY after;
  T_BAROMETER_vReadHistory(&after);
  EXPECT_EQ(memcmp(before.as32Entries, after.as32Entries, sizeof before.as32Entries), 0);
  EXPECT_FALSE(NextRequest(&r));
  // Dropped until a good reply comes.
  T_BAROMETER_vTimerExpired();
  ASSERT_TRUE(NextRequest(&r));
  Answer(r.m, History(10130));
  H_DATABASE_bUpdateValueBoolean(FCID("SBTS"), FALSE, P_NORMAL);
  auto* m = (MESSAGE_NEW_DATA*)H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = FCID("SBTS");
  m->bValid = TRUE;
  m->dbValue.u32Val = 0;
  T_BAROMETER_vHandleMessage(m);
  ASSERT_TRUE(NextRequest(&r));
  EXPECT_EQ(r.what, "W 15 2");
  r.m->pu8Receive[1] = 0x90;  // exception reply
  r.m->error = ERROR_NO_ERROR;
  T_BAROMETER_vHandleMessage(r.m);
  ASSERT_TRUE(NextRequest(&r)) << "the write goes again, whatever the reply left in the buffer";
  EXPECT_EQ(r.what, "W 15 2");
  Answer(r.m, {});
}

// The pressure-change alarm, trend and weather over the window, loaded as
// the unit link loads a history (entries 1-4 in tenths; the window is
// e1, (e1+e2)/2, e2, (e2+e3)/2, (e3+e4)/2). A limit L counts a step larger
// than L/4; each case is one evaluation after the one before.
TEST_F(Barometer, PressureAlarmsTrendAndWeather) {
  struct CASE {
    F32 limit;
    U16 e1, e2, e3, e4;
    std::vector<std::string> alarms;
    BARO_TREND trend;
    BARO_WEATHER weather;
  } cases[] = {
      {0, 10200, 10150, 10100, 10100, {}, BARO_TREND_UP, BARO_WEATHER_SUN},           // off: no limit
      {4, 10200, 10180, 10160, 10160, {}, BARO_TREND_UP, BARO_WEATHER_SUN},           // steps of exactly L/4
      {4, 10202, 10180, 10160, 10160, {"+46 Pressure Increasing"}, BARO_TREND_UP, BARO_WEATHER_SUN},
      {4, 10204, 10180, 10160, 10160, {}, BARO_TREND_UP, BARO_WEATHER_SUN},           // raised once
      {4, 10200, 10200, 10200, 10200, {"-46"}, BARO_TREND_LEVEL, BARO_WEATHER_SUN},
      {4, 10050, 10074, 10074, 10074, {"+47 Pressure Decreasing"}, BARO_TREND_DOWN, BARO_WEATHER_RAIN},
      {0, 10050, 10074, 10074, 10074, {"-47"}, BARO_TREND_DOWN, BARO_WEATHER_RAIN},  // 0 clears
      {4, 10120, 0, 0, 0, {}, BARO_TREND_LEVEL, BARO_WEATHER_SUN_CLOUD},              // empty window
      {4, 10080, 10080, 10080, 10080, {}, BARO_TREND_LEVEL, BARO_WEATHER_CLOUD},
      {4, 10010, 10010, 10010, 10010, {}, BARO_TREND_LEVEL, BARO_WEATHER_RAIN},
  };
  for (const CASE& k : cases) {
    H_DATABASE_bUpdateValueFloat(FCID("SBPA"), k.limit, P_NORMAL);
    U16 e[24];
    for (U16& v : e) v = k.e4;
    e[0] = k.e1;
    e[1] = k.e2;
    e[2] = k.e3;
    T_BAROMETER_vLoadTrendData(e);
    T_BAROMETER_vLoadCurrentTrend();
    T_BAROMETER_vUpdateDatabase();
    EXPECT_EQ(Alarms(), k.alarms) << k.e1 << " limit " << k.limit;
    EXPECT_EQ(T_BAROMETER_eTrend(), k.trend) << k.e1;
    EXPECT_EQ(T_BAROMETER_eWeather(), k.weather) << k.e1;
    // The arrow and picture the view and the readout box draw.
    const std::pair<const ICON*, const ICON*> arrow =
        k.trend == BARO_TREND_UP     ? std::pair{&LrgUpArrow_icon, &Uparrow_icon}
        : k.trend == BARO_TREND_DOWN ? std::pair{&LrgDArrow_icon, &DArrow_icon}
                                     : std::pair{&LrgHorArrow_icon, &Horarrow_icon};
    const std::pair<const ICON*, const ICON*> picture =
        k.weather == BARO_WEATHER_SUN         ? std::pair{&Sun_icon, &SmSun_icon}
        : k.weather == BARO_WEATHER_SUN_CLOUD ? std::pair{&SunCl_icon, &SmSunCl_icon}
        : k.weather == BARO_WEATHER_CLOUD     ? std::pair{&Cl_icon, &Smcloud_icon}
                                              : std::pair{&ClRain_icon, &SmClRain_icon};
    EXPECT_EQ(T_BAROMETER_pTrendingIcon(TRUE), arrow.first) << k.e1;
    EXPECT_EQ(T_BAROMETER_pTrendingIcon(FALSE), arrow.second) << k.e1;
    EXPECT_EQ(T_BAROMETER_pWeatherIcon(TRUE), picture.first) << k.e1;
    EXPECT_EQ(T_BAROMETER_pWeatherIcon(FALSE), picture.second) << k.e1;
    EXPECT_FLOAT_EQ(Ibar(), (F32)k.e1 / 10.0f);
  }
}

// The configuration body, byte for byte: high byte first.
TEST(BarometerCodec, ConfigurationBytes) {
  U8 b[BARO_CONFIGURATION_BYTES];
  T_BAROMETER_vEncodeConfiguration(b, 15, 11, 100.0f, -1.5f, 2.0f, TRUE, FALSE, 0x40);
  const std::vector<U8> want = {0x00, 0x0F, 0x00, 0x0B, 0x42, 0xC8, 0x00, 0x00, 0xBF, 0xC0, 0x00,
                                0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x40};
  EXPECT_EQ(std::vector<U8>(b, b + sizeof b), want);
  U8 e[8];
  const S32 entries[2] = {10130, -2};
  T_BAROMETER_vEncodeEntries(e, entries, 2);
  EXPECT_EQ(std::vector<U8>(e, e + 8), (std::vector<U8>{0x92, 0x27, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
}

// A barometer that goes off line: IBAR lapses (a 1 s time-out) and the
// unit link hears of it once it is ready.
TEST_F(Barometer, LostBarometerInvalidatesThePressure) {
  (void)Start(0, 0x0082);
  Gateway();
  ASSERT_TRUE(T_BAROMETER_bUnitFound());
  H_DATABASE_bUpdateValueBoolean(FCID("NLUF"), TRUE, P_NORMAL);
  Found(false);
  EXPECT_FALSE(T_BAROMETER_bUnitFound());
  DB_ATTRIBUTES a{};
  F32 v = 0;
  BOOLEAN valid = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("IBAR"), &v, &valid, &a));
  EXPECT_EQ(a.u32TimeOut, 1u);
  const std::vector<GW> gw = Gateway();
  ASSERT_EQ(gw.size(), 1u);
  EXPECT_EQ(gw[0].type, GW_BP_Unit_OnOffLine);
  EXPECT_EQ(gw[0].body[0], 0);
}

// A change of altitude or pressure offset before any barometer is found
// publishes no pressure and offers no readout (the empty window would read
// 0 hPa); once one is found it corrects the pressure at once.
TEST_F(Barometer, OffsetsWithoutABarometerPublishNothing) {
  H_DATABASE_vDeleteEntry(FCID("BBAR"));
  auto notice = [](const char* k) {
    auto* m = (MESSAGE_NEW_DATA*)H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = MAKE_FOURCHARID(k[0], k[1], k[2], k[3]);
    T_BAROMETER_vHandleMessage(m);
  };
  notice("SBAO");
  notice("SBPO");
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("IBAR"), nullptr));
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("BBAR"), nullptr));
  (void)Start(0, 0x0082);
  EXPECT_NEAR(Ibar(), 1013.0f, 0.01f);
  EXPECT_TRUE(H_DATABASE_bFetch(FCID("BBAR"), nullptr));
  H_DATABASE_bUpdateEverythingFloat(FCID("SBPO"), 2.0f, P_NORMAL, D_PRESSURE, nullptr, DB_NO_TIMEOUT);
  notice("SBPO");
  EXPECT_NEAR(Ibar(), 1015.0f, 0.01f);
}

// ------------------------------------------------------------ the view

// The history as the unit link would load it (entries 0-25), its window and
// pressure published.
void LoadHistory(const std::vector<U16>& entries) {
  T_BAROMETER_vLoadSampleData(entries.data());
  T_BAROMETER_vUpdateDatabase();
}
std::vector<U16> Entries(U16 newest, int step) {
  std::vector<U16> e;
  for (int i = 0; i < (int)BARO_HISTORY_ENTRIES; ++i) e.push_back((U16)(newest - step * i));
  return e;
}

// Bar lengths in tenths above the floor, oldest column first: every second
// entry from the half-step flag, about the middle of their range (entry 0
// taking part), the newest column entry 0.
TEST_F(Barometer, GraphBarsAboutTheMiddleOfTheShownRange) {
  struct CASE {
    const char* name;
    std::vector<U16> entries;
    std::vector<S32> bars;
    S32 middle;
  };
  std::vector<U16> gap = Entries(10120, 0);
  gap[8] = 0;  // an empty entry: no bar, no part in the range
  gap[0] = 10200;
  std::vector<U16> wide = Entries(10100, 0);
  wide[24] = 9900;  // 200 tenths below the newest: far under the floor
  const CASE cases[] = {
      {"cleared", std::vector<U16>(BARO_HISTORY_ENTRIES, 0), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50}, 0},
      {"falling 1 hPa an entry", Entries(10200, 10),
       {-70, -50, -30, -10, 10, 30, 50, 70, 90, 110, 130, 150, 170}, 10080},
      {"an empty entry", gap, {10, 10, 10, 10, 10, 10, 10, 10, 0, 10, 10, 10, 90}, 10160},
      {"one low reading", wide, {-50, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150}, 10000},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    LoadHistory(c.entries);
    S32 bars[BARO_GRAPH_BARS];
    T_BAROMETER_vGraphBars(bars);
    EXPECT_EQ(std::vector<S32>(bars, bars + BARO_GRAPH_BARS), c.bars);
    BARO_HISTORY h;
    T_BAROMETER_vReadHistory(&h);
    EXPECT_EQ(h.s32Midpoint, c.middle);
  }
}

// After a sample the half-step flag is 1: the columns take the odd entries,
// the oldest the reading that left the accessory's history.
TEST_F(Barometer, GraphBarsAfterASampleTakeTheOddEntries) {
  (void)Start(0, 0x0082);
  T_BAROMETER_vTimerExpired();
  REQUEST r;
  ASSERT_TRUE(NextRequest(&r));
  Answer(r.m, History(10140));
  S32 bars[BARO_GRAPH_BARS];
  T_BAROMETER_vGraphBars(bars);
  EXPECT_EQ(std::vector<S32>(bars, bars + BARO_GRAPH_BARS),
            (std::vector<S32>{45, 55, 55, 55, 55, 55, 55, 55, 55, 55, 55, 55, 55}));
}

class BarometerView : public Barometer {
 protected:
  void SetUp() override {
    Barometer::SetUp();
    U_FONTS_vSelectFontSet(0);
    T_INFO_vSetAlpha(0);
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateEverythingU32(FCID("SUPR"), U_MILLIBAR, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
    Palette(1);
  }
  static void Palette(U32 spal) {
    T_INFO_vLoadInfoColors(spal);
    T_BAROMETER_vLoadPalette(spal);
  }
  // The point-of-sale history: a day of readings falling to 1018.5 hPa and
  // rising again.
  static void PointOfSale() {
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NO_TIMEOUT);
    Post(CMD_ID_RUN_SYSTEM);
  }
  static void Expect(const char* golden) {
    Canvas c(800, 600);
    T_BAROMETER_vDrawBarometerView(c.bmp(), nullptr);
    ExpectMatchesGolden(c.pixels.data(), c.width, c.height, c.pitch, golden);
  }
};

// The view in the white, blue and black palettes over the same history.
TEST_F(BarometerView, ThreePalettes) {
  PointOfSale();
  for (U32 spal : {1u, 2u, 3u}) {
    SCOPED_TRACE(spal);
    Palette(spal);
    Expect(spal == 1 ? "accessory/barometer_view_white" : spal == 2 ? "accessory/barometer_view_blue"
                                                                    : "accessory/barometer_view_black");
  }
}

// A cleared history: only the newest column, ten blocks with its top block;
// the others their guide dots.
TEST_F(BarometerView, ClearedHistory) {
  LoadHistory(std::vector<U16>(BARO_HISTORY_ENTRIES, 0));
  Expect("accessory/barometer_view_cleared");
}

// Half-step 1 after a falling sample: rain and the falling arrow.
TEST_F(BarometerView, HalfStepAfterAFallingSample) {
  (void)Start(0, 0x0082);
  T_BAROMETER_vTimerExpired();
  REQUEST r;
  ASSERT_TRUE(NextRequest(&r));
  Answer(r.m, History(10100, 4));
  ASSERT_EQ(T_BAROMETER_eTrend(), BARO_TREND_DOWN);
  Palette(2);
  Expect("accessory/barometer_view_half_step");
}

// The readout box: the small weather picture and trend arrow and the
// pressure, over the sea of a sonar view; a point-of-sale day (sun, level)
// and a falling sample (rain, down).
TEST_F(BarometerView, ReadoutBox) {
  Canvas c(320, 101, 0x0339);
  PointOfSale();
  POINT at{0, 0};
  IBRF_vRenderBarometerInfoBox(c.bmp(), &at, VIB_DIRECTION{}, 0);
  Barometer::SetUp();
  (void)Start(0, 0x0082);
  T_BAROMETER_vTimerExpired();
  REQUEST r;
  ASSERT_TRUE(NextRequest(&r));
  Answer(r.m, History(10000, 4));
  at = POINT{160, 0};
  IBRF_vRenderBarometerInfoBox(c.bmp(), &at, VIB_DIRECTION{}, 0);
  ExpectMatchesGolden(c.pixels.data(), c.width, c.height, c.pitch, "accessory/barometer_readout");
}

}  // namespace
