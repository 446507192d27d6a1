// The alarms on NMEA 2000 values, checked on the alarm task's mailbox: each
// raised once when its comparison starts to hold and withdrawn once when it
// stops, each following its own threshold.
#include <math.h>

#include <string>
#include <vector>

#include "source/common/u_convert.h"
#include "source/nmea2k/alarm.h"
#include "tests/nmea2k/n2k_fixture.h"

namespace {

FOURCHARID Key(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

class N2kAlarm : public N2kTest {
 protected:
  static void SetUpTestSuite() {
    N2kTest::SetUpTestSuite();
    U_CONVERT_vInitialiseConversionUtility();
  }
  void SetUp() override {
    N2kTest::SetUp();
    (void)H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateValueU32(FCID("SUDP"), U_METRES, P_NORMAL);
    (void)H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_CELSIUS, P_NORMAL);
    CAlarm::vReleaseAlarmInstance();
    (void)Mail();
  }
  static void Threshold(const char* key, float value, DATA_TYPE type) {
    (void)H_DATABASE_bUpdateEverythingFloat(Key(key), value, P_NORMAL, type, nullptr, DB_NO_TIMEOUT);
  }
  static void OnOff(const char* key, U32 value) {
    (void)H_DATABASE_bUpdateEverythingU32(Key(key), value, P_NORMAL, D_UNSIGNED32, nullptr, DB_NO_TIMEOUT);
  }
  // What the alarm task was sent: "set P text" and "clear P".
  static std::vector<std::string> Mail() {
    std::vector<std::string> got;
    while (void* m = L_MBOX_Receive(M_ALARM)) {
      const auto* g = static_cast<const GENERIC_MESSAGE*>(m);
      if (g->Cmd == CMD_ID_SET_ALARM) {
        const auto* s = static_cast<const ALARM_SET_MESSAGE*>(m);
        got.push_back("set " + std::to_string((int)s->Priority) + " " +
                      (s->pMessageString != nullptr ? s->pMessageString : "(none)"));
        EXPECT_EQ(s->InitialToneID, TONE_GENERAL_ALERT);
        EXPECT_FALSE(s->bExtended);
      } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
        got.push_back("clear " + std::to_string((int)static_cast<const ALARM_CLEAR_MESSAGE*>(m)->Priority));
      }
      H_MEMORY_vDumpMail(m);
    }
    return got;
  }
  static std::vector<std::string> Tick() {
    CAlarm::pGetInstance()->OnTick();
    return Mail();
  }
  using V = std::vector<std::string>;
};

const std::string kSounder = N2KTEST_sText("DEP2000", 0);
const std::string kEnv = N2KTEST_sText("ENV2000", 0);
const std::string kEngine = N2KTEST_sText("ENG2000", 0);

// Shallow and deep water on one depth, each on its own threshold: switching
// the shallow-water alarm off neither stops the deep-water check nor leaves
// a raised shallow-water alarm sounding.
TEST_F(N2kAlarm, DepthAlarmsFollowTheirOwnThresholds) {
  Threshold("SDA1", 3.0f, D_DEPTH);
  Threshold("SDA2", 30.0f, D_DEPTH);
  struct STEP {
    const char* what;
    float depth;
    float sda1;  // NAN: unchanged
    V mail;
  };
  const STEP steps[] = {
      {"shallow", 2.5f, NAN, {"set 8 NMEA2K Shallow Water Alarm"}},
      {"still shallow", 2.0f, NAN, {}},
      {"at the threshold", 3.0f, NAN, {}},
      {"deeper", 3.5f, NAN, {"clear 8"}},
      {"deep", 31.0f, NAN, {"set 9 NMEA2K Deep Water Alarm"}},
      {"shallow off, deep check goes on", 25.0f, 0.0f, {"clear 9"}},
      {"shallow off stays quiet", 1.0f, NAN, {}},
      {"shallow on again", 1.0f, 3.0f, {"set 8 NMEA2K Shallow Water Alarm"}},
      {"shallow switched off while raised", 1.0f, 0.0f, {"clear 8"}},
  };
  for (const STEP& s : steps) {
    if (!isnan(s.sda1)) Threshold("SDA1", s.sda1, D_DEPTH);
    ASSERT_TRUE(SendF(DI_DEPTH, s.depth, kSounder));
    EXPECT_EQ(Tick(), s.mail) << s.what;
  }
  // A depth in feet against a threshold kept in metres.
  Threshold("SDA1", 3.0f, D_DEPTH);
  (void)H_DATABASE_bUpdateValueU32(FCID("SUDP"), U_FEET, P_NORMAL);
  ASSERT_TRUE(SendF(DI_DEPTH, 2.9f, kSounder));
  EXPECT_EQ(Tick(), V{"set 8 NMEA2K Shallow Water Alarm"});
  // A stale depth is not checked: the alarm keeps its state, nothing is sent.
  Advance(N2K_VALUE_LIFETIME_MS + 1);
  Threshold("SDA1", 0.0f, D_DEPTH);
  EXPECT_EQ(Tick(), V{});
  EXPECT_TRUE(CAlarm::pGetInstance()->bRaised(SHALLOW_WATER_DEPTH2_ALARM));
}

TEST_F(N2kAlarm, TemperatureAlarms) {
  Threshold("SWTP", 20.0f, D_TEMPERATURE);
  Threshold("SATP", -41.0f, D_TEMPERATURE);  // off
  struct STEP {
    DATA_ID id;
    float value;
    V mail;
  };
  const STEP steps[] = {
      {DI_SEA_TEMPERATURE, 25.0f, {"set 41 NMEA2K Temperature Alarm (Water)"}},
      {DI_SEA_TEMPERATURE, 15.0f, {"clear 41", "set 42 NMEA2K Temperature Alarm (Water)"}},
      {DI_AIR_TEMPERATURE_OUTSIDE, 50.0f, {}},
      {DI_AIR_TEMPERATURE_OUTSIDE, -50.0f, {}},
  };
  for (const STEP& s : steps) {
    ASSERT_TRUE(SendF(s.id, s.value, kEnv));
    EXPECT_EQ(Tick(), s.mail) << s.id << " " << s.value;
  }
  // The air alarms once their threshold is on; a threshold of not a number
  // is off.
  Threshold("SATP", 30.0f, D_TEMPERATURE);
  ASSERT_TRUE(SendF(DI_AIR_TEMPERATURE_OUTSIDE, 35.0f, kEnv));
  EXPECT_EQ(Tick(), V{"set 43 NMEA2K Temperature Alarm (Air)"});
  Threshold("SATP", NAN, D_TEMPERATURE);
  EXPECT_EQ(Tick(), V{"clear 43"});
}

TEST_F(N2kAlarm, FuelAndEngineStatusAlarms) {
  struct STEP {
    const char* what;
    const char* key;  // a threshold written first (null: none)
    U32 threshold;
    DATA_ID id;
    U32 value;
    U8 type;
    V mail;
  };
  const U32 fraction15 = N2KTEST_u32Bits(0.15f), fraction25 = N2KTEST_u32Bits(0.25f);
  const STEP steps[] = {
      {"check engine on", "SAI2", 1, DI_CHECK_ENGINE, 1, D_UNSIGNED32, {"set 49 Check Engine Alarm"}},
      {"check engine gone", nullptr, 0, DI_CHECK_ENGINE, 0, D_UNSIGNED32, {"clear 49"}},
      {"check engine again", nullptr, 0, DI_CHECK_ENGINE, 1, D_UNSIGNED32, {"set 49 Check Engine Alarm"}},
      {"check engine switched off", "SAI2", 0, DI_CHECK_ENGINE, 1, D_UNSIGNED32, {"clear 49"}},
      // The over-temperature alarm reads the second engine's check-engine
      // status (the registry's mapping of its data id).
      {"over temperature off by 0", "SAI4", 0, DI_ENGINE_OVER_TEMPERATORE, 1, D_UNSIGNED32, {}},
      {"an on/off of 5", "SAI4", 5, DI_ENGINE_OVER_TEMPERATORE, 1, D_UNSIGNED32, {}},
      {"over temperature on", "SAI4", 1, DI_ENGINE_OVER_TEMPERATORE, 1, D_UNSIGNED32,
       {"set 50 Engine Over Temperature Alarm"}},
      {"fuel low, whole percent", "SAI1", 20, DI_TOTAL_FUEL_LEVEL, 15, D_UNSIGNED32, {"set 48 Total Fuel Alarm"}},
      {"fuel enough", nullptr, 0, DI_TOTAL_FUEL_LEVEL, 25, D_UNSIGNED32, {"clear 48"}},
      {"fuel low, fraction", nullptr, 0, DI_TOTAL_FUEL_LEVEL, fraction15, D_FLOAT, {"set 48 Total Fuel Alarm"}},
      {"fuel enough, fraction", nullptr, 0, DI_TOTAL_FUEL_LEVEL, fraction25, D_FLOAT, {"clear 48"}},
      {"fuel low again", nullptr, 0, DI_TOTAL_FUEL_LEVEL, 15, D_UNSIGNED32, {"set 48 Total Fuel Alarm"}},
      {"fuel alarm off", "SAI1", 0, DI_TOTAL_FUEL_LEVEL, 15, D_UNSIGNED32, {"clear 48"}},
  };
  for (const STEP& s : steps) {
    if (s.key != nullptr) OnOff(s.key, s.threshold);
    // A value keeps the type it was first stored with: the fuel level is
    // stored afresh for each step.
    if (s.id == DI_TOTAL_FUEL_LEVEL) DataMgr_vRemoveAllData();
    if (s.id == DI_ENGINE_OVER_TEMPERATORE) {
      ASSERT_TRUE(Send(DI_CHECK_ENGINE, 0, kEngine, s.type));
      ASSERT_TRUE(Send(DI_CHECK_ENGINE, s.value, N2KTEST_sText("ENG2000", 1), s.type));
    } else {
      ASSERT_TRUE(Send(s.id, s.value, kEngine, s.type));
    }
    EXPECT_EQ(Tick(), s.mail) << s.what;
    if (s.threshold > 1 && s.key != nullptr && s.id != DI_TOTAL_FUEL_LEVEL) {
      U32 rewritten = 9;
      EXPECT_TRUE(H_DATABASE_bFetchU32(Key(s.key), &rewritten));
      EXPECT_EQ(rewritten, 0u) << s.what;
    }
  }
  // The fuel threshold as the Alarms tab's slider writes it: a float percent.
  Threshold("SAI1", 20.0f, D_PERCENT);
  DataMgr_vRemoveAllData();
  ASSERT_TRUE(Send(DI_TOTAL_FUEL_LEVEL, 15, kEngine, D_UNSIGNED32));
  EXPECT_EQ(Tick(), V{"set 48 Total Fuel Alarm"});
}

}  // namespace
