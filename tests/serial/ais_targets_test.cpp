// AIS targets: collision values against the own vessel, the danger test,
// the time-out of silent targets, the queries and the ship-type texts, on
// the NMEA task's pool with own-vessel keys in the settings database.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_nav.h"
#include "source/serial/ais_targets.h"
#include "source/serial/serial_upcalls.h"
#include "source/serial/t_nmea.h"
#include "tests/support/ais_encode.h"
#include "tests/support/db_test_env.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

struct ListNotice {
  U32 mmsi;
  S32 index;
};
std::vector<ListNotice> s_notices;
void vListNotice(U32 mmsi, S32 index) { s_notices.push_back({mmsi, index}); }

constexpr double NM_DEG = 1.0 / 60.0;  // one minute of latitude

void Key(const char* k, F32 v) {
  (void)H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL, D_FLOAT, nullptr,
                                          DB_NO_TIMEOUT);
}
void Key(const char* k, S32 v) {
  (void)H_DATABASE_bUpdateEverythingS32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL, D_UNITS, nullptr,
                                        DB_NO_TIMEOUT);
}
void Key(const char* k, U32 v) {
  (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL, D_UNITS, nullptr,
                                        DB_NO_TIMEOUT);
}
void Drop(const char* k) { H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(k[0], k[1], k[2], k[3])); }

class AisTargets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    T_NMEA_vSetSystemState(STATE_NORMAL_RUN);
  }
  void SetUp() override {
    for (const char* k : {"ISOG", "IHDG", "IHDC", "ILAT", "ILON", "SCPA", "STCP", "IDTM", "SAIS"}) Drop(k);
    T_NMEA_vAisInitPool();
    s_notices.clear();
    T_NAV_vDeleteTargetListIndex_Install(&vListNotice);
  }
  void TearDown() override { T_NAV_vDeleteTargetListIndex_Install(nullptr); }

  // Own vessel at lat/lon degrees, speed in knots, course in degrees.
  void Own(double lat, double lon, double knots, double course) {
    const POSITION pos{lat, lon};
    POINT pt{0, 0};
    (void)nv_DegrToMeter(&pos, &pt);
    Key("ILAT", (S32)pt.y);
    Key("ILON", (S32)pt.x);
    Key("ISOG", (F32)dConvertToInternal(knots, D_SPEED, U_KNOTS));
    Key("IHDG", (F32)course);
  }
  // A target from a class A report; returns its slot.
  ais_DeviceInfo* Target(int mmsi, double lat, double lon, double knots, double course, U32 time = 1000) {
    aistest::PosA p;
    p.mmsi = mmsi;
    p.lat = (int)lround(lat * 600000);
    p.lon = (int)lround(lon * 600000);
    p.sog = (int)lround(knots * 10);
    p.cog = (int)lround(course * 10);
    const std::string s = aistest::Sentences(aistest::Msg123(p), 0)[0];
    U32 count = 0, number = 0;
    EXPECT_EQ(ais_DecodeVDM(T_NMEA_pAisPool(), &count, &number, s.c_str(), &time), AIS_OK);
    return &T_NMEA_pAisPool()->TargetStruct[T_NMEA_s32GetAisIndex((U32)mmsi)];
  }
};

// ---------------------------------------------------- collision values

TEST_F(AisTargets, CollisionValues) {
  struct Row {
    const char* what;
    double ownKnots, ownCourse;
    double lat, lon, knots, course;
    double cpa, tcpa, tolCpa, tolTcpa;
  } rows[] = {
      // Crossing head-on: 2 NM closing at 20 knots.
      {"head-on", 10, 0, 2 * NM_DEG, 0, 10, 180, 0, 6, 0.02, 0.05},
      // Distances are nautical miles: 1 NM is about 1.0, not 0.869.
      {"stopped own, 1 NM", 0.2, 0, NM_DEG, 0, 10, 180, 1.0, 0, 0.01, 0},
      {"stopped own, moving target", 0.2, 0, 0, 2 * NM_DEG, 10, 270, 2.0, 0, 0.02, 0},
      {"target astern moving away", 10, 0, -NM_DEG, 0, 12, 180, 1.0, 0, 0.01, 0},
      // Crossing at a right angle from 1 NM ahead, 2 NM to port: closest
      // (0.5 NM astern, 0.5 NM to port) after 9 minutes.
      {"crossing", 10, 0, NM_DEG, -2 * NM_DEG, 10, 90, 0.707, 9, 0.02, 0.1},
  };
  for (const Row& row : rows) {
    T_NMEA_vAisInitPool();
    Own(0, 0, row.ownKnots, row.ownCourse);
    ais_DeviceInfo* t = Target(244000001, row.lat, row.lon, row.knots, row.course);
    T_NMEA_vAisCalculateCollisionValue();
    EXPECT_NEAR(t->aisInfo.CPA, row.cpa, row.tolCpa) << row.what;
    EXPECT_NEAR(t->aisInfo.TCPA, row.tcpa, row.tolTcpa) << row.what;
  }
}

TEST_F(AisTargets, CollisionValuesNeedTheOwnVessel) {
  Own(0, 0, 10, 0);
  Drop("ILAT");
  ais_DeviceInfo* t = Target(244000001, NM_DEG, 0, 10, 180);
  t->aisInfo.CPA = 7;
  T_NMEA_vAisCalculateCollisionValue();
  EXPECT_EQ(t->aisInfo.CPA, 7);
}

TEST_F(AisTargets, FuturePosition) {
  POINT p{0, 0};
  // 10 knots for 6 minutes: 1852 m, in Mercator metres at the equator.
  const S32 d = 1852 * U_NAV_u16ScalingMMPerKm(0) / 1024;
  T_NMEA_vCalFuturePos({1000, 0}, 10, 90.4, 6, &p);
  EXPECT_EQ(p.x, 1000 + d);
  EXPECT_EQ(p.y, 0);
  T_NMEA_vCalFuturePos({0, 0}, 10, 179.6, 6, &p);
  EXPECT_EQ(p.y, -d);
  EXPECT_EQ(p.x, 0);
}

// ---------------------------------------------------------- danger test

TEST_F(AisTargets, DangerTest) {
  struct Row {
    const char* what;
    double lat, knots, course;
    double cpa, tcpa;
    bool withLimits, withOwn;
    bool danger;
  } rows[] = {
      {"inside the CPA limit now", 0.4 * NM_DEG, 0, 0, 5, 0, true, true, true},
      {"at the own position", 0, 0, 0, 0, 0, true, true, false},
      {"CPA above the limit", 3 * NM_DEG, 12, 180, 0.6, 5, true, true, false},
      {"no TCPA", 3 * NM_DEG, 12, 180, 0.3, 0, true, true, false},
      {"TCPA within the limit", 3 * NM_DEG, 12, 180, 0.3, 5, true, true, true},
      {"beyond the limit, close after it", 2.1 * NM_DEG, 12, 180, 0.3, 12, true, true, true},
      {"beyond the limit, far after it", 3 * NM_DEG, 12, 180, 0.3, 12, true, true, false},
      {"no limits", 0.4 * NM_DEG, 0, 0, 0.3, 5, false, true, false},
      {"no own position", 0.4 * NM_DEG, 0, 0, 0.3, 5, true, false, false},
  };
  for (const Row& row : rows) {
    T_NMEA_vAisInitPool();
    Own(0, 0, 0, 0);
    if (!row.withOwn) Drop("ILAT");
    if (row.withLimits) {
      Key("SCPA", (F32)0.5);
      Key("STCP", (U32)10);
    } else {
      Drop("SCPA");
    }
    ais_DeviceInfo* t = Target(244000001, row.lat, 0, row.knots, row.course);
    t->aisInfo.CPA = row.cpa;
    t->aisInfo.TCPA = row.tcpa;
    EXPECT_EQ(T_NMEA_bAisHasAlarm(t) != FALSE, row.danger) << row.what;
  }
}

// The CPA limit is nautical miles as the user enters it: a target just
// inside it is a danger and one just outside is not, by its present
// distance or by its closest approach. (With the present distance scaled by
// 0.869 a target 0.56 NM away would count as 0.49 and raise the alarm.)
TEST_F(AisTargets, TheLimitIsNauticalMilesBothWays) {
  struct Row {
    const char* what;
    double ownKnots, lat, lon, knots, course;
    bool danger;
  } rows[] = {
      {"0.49 NM away now", 0, 0.49 * NM_DEG, 0, 0, 0, true},
      {"0.51 NM away now", 0, 0.51 * NM_DEG, 0, 0, 0, false},
      {"0.56 NM away now", 0, 0.56 * NM_DEG, 0, 0, 0, false},
      {"passing 0.48 NM abeam in 9 minutes", 10, 3 * NM_DEG, 0.48 * NM_DEG, 10, 180, true},
      {"passing 0.52 NM abeam in 9 minutes", 10, 3 * NM_DEG, 0.52 * NM_DEG, 10, 180, false},
  };
  for (const Row& row : rows) {
    T_NMEA_vAisInitPool();
    Own(0, 0, row.ownKnots, 0);
    Key("SCPA", (F32)0.5);
    Key("STCP", (U32)10);
    ais_DeviceInfo* t = Target(244000001, row.lat, row.lon, row.knots, row.course);
    T_NMEA_vAisCalculateCollisionValue();
    EXPECT_EQ(T_NMEA_bAisHasAlarm(t) != FALSE, row.danger) << row.what << ": CPA " << t->aisInfo.CPA;
  }
}

// A closest approach beyond the time limit is checked by projecting both
// vessels to the time limit: the own vessel at its own speed, along the
// compass heading when there is one.
TEST_F(AisTargets, ProjectionUsesTheOwnSpeedAndTheCompassHeading) {
  struct Row {
    const char* what;
    double ownKnots, gpsHeading;
    bool compass;  // a compass heading of 0
    bool danger;
  } rows[] = {
      {"stopped: 2.3 NM apart after 10 minutes", 0, 0, false, false},
      {"12 knots towards it: 0.3 NM apart", 12, 0, false, true},
      {"12 knots away from it", 12, 180, false, false},
      {"GPS heading away, compass towards it", 12, 180, true, true},
  };
  for (const Row& row : rows) {
    T_NMEA_vAisInitPool();
    Own(0, 0, row.ownKnots, row.gpsHeading);
    if (row.compass) Key("IHDC", (F32)0);
    Key("SCPA", (F32)0.5);
    Key("STCP", (U32)10);
    ais_DeviceInfo* t = Target(244000001, 2.3 * NM_DEG, 0, 0, 0);
    t->aisInfo.CPA = 0.3;
    t->aisInfo.TCPA = 12;
    EXPECT_EQ(T_NMEA_bAisHasAlarm(t) != FALSE, row.danger) << row.what;
    Drop("IHDC");
  }
}

// -------------------------------------------------------------- time-out

TEST_F(AisTargets, TimeOut) {
  Target(244000003, 0, 0, 0, 0, 1500);
  Target(244000001, 0, 0, 0, 0, 1000);
  Target(244000002, 0, 0, 0, 0, 1500);
  ais_DeviceInfo* first = nullptr;
  ASSERT_TRUE(T_NMEA_bScanAisPoints(0, &first));
  Key("IDTM", (U32)1959);
  EXPECT_FALSE(T_NMEA_bAisCheckTimeout(first, 0));
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 3u);
  Key("IDTM", (U32)1960);
  EXPECT_TRUE(T_NMEA_bAisCheckTimeout(first, 0));
  // The list hears of it once mutex 68 is free.
  EXPECT_TRUE(s_notices.empty());
  T_NMEA_vAisReportDropped();
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 2u);
  ASSERT_EQ(s_notices.size(), 1u);
  EXPECT_EQ(s_notices[0].mmsi, 244000001u);
  EXPECT_EQ(s_notices[0].index, 0);
  // The same index now holds the next target, heard later.
  ASSERT_TRUE(T_NMEA_bScanAisPoints(0, &first));
  EXPECT_EQ(first->aisInfo.MMSI, 244000002u);
  EXPECT_FALSE(T_NMEA_bAisCheckTimeout(first, 0));
}

// --------------------------------------------------------------- queries

TEST_F(AisTargets, Queries) {
  ais_DeviceInfo* p = nullptr;
  EXPECT_FALSE(T_NMEA_bScanAisPoints(0, &p));
  EXPECT_EQ(T_NMEA_s32GetAisIndex(244000001), -1);
  Target(244000002, 0, 0, 0, 0);
  Target(244000001, 0, 0, 0, 0);
  EXPECT_EQ(T_NMEA_s32GetAisIndex(244000001), 0);
  EXPECT_EQ(T_NMEA_s32GetAisIndex(244000002), 1);
  EXPECT_EQ(T_NMEA_s32GetAisIndex(244000003), -1);
  EXPECT_FALSE(T_NMEA_bScanAisPoints(-1, &p));
  EXPECT_FALSE(T_NMEA_bScanAisPoints(2, &p));
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(T_NMEA_bScanAisPoints(1, &p));
  EXPECT_EQ(p, &T_NMEA_pAisPool()->TargetStruct[1]);
}

TEST_F(AisTargets, ShipTypes) {
  struct Row {
    int type;
    const char* text;
  } rows[] = {{0, " "},          {19, " "},         {20, "Wing in ground"}, {29, "Wing in ground"},
              {30, "Fishing"},   {32, "Towing"},    {35, "Millitary"},      {37, "Passenger"},
              {39, "Reserved"},  {45, "High speed craft"}, {50, "Pilot Vessel"}, {51, " "},
              {52, "Tugs"},      {54, "Vessel with antipollution"}, {57, "Spare for assignment"},
              {59, "RR resolution N18"}, {65, "Passenger"}, {70, "Cargo"}, {89, "Tanker"}, {99, "Unknown"},
              {100, " "},        {255, " "}};
  for (const Row& row : rows) {
    char text[40] = "x";
    T_NMEA_vGetShipTypeStr(row.type, 0, text);
    EXPECT_STREQ(text, row.text) << row.type;
  }
}

// -------------------------------------------------- from the NMEA parser

TEST_F(AisTargets, ParserHandsVdmToThePoolWhileAisIsOn) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS);
  ASSERT_NE(port, nullptr);
  Own(0, 0, 10, 0);
  auto parse = [&](std::string s) {
    std::vector<char> text(s.begin(), s.end());
    text.push_back(0);
    T_NMEA_vParseSentence(text.data(), port);
  };
  aistest::PosA p;
  p.mmsi = 244000009;
  p.lat = 2 * 10000;  // 2 minutes north
  p.sog = 100;
  p.cog = 1800;
  const std::string sentence = aistest::Sentences(aistest::Msg123(p), 0)[0];
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SAIS"), FALSE, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  parse(sentence);
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 0u);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SAIS"), TRUE, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  parse(sentence);
  ASSERT_EQ(T_NMEA_u32GetAisNumOfTargets(), 1u);
  // The collision values follow each decoded sentence.
  EXPECT_NEAR(T_NMEA_pAisPool()->TargetStruct[0].aisInfo.TCPA, 6, 0.05);
  EXPECT_NEAR(T_NMEA_pAisPool()->TargetStruct[0].aisInfo.CPA, 0, 0.02);
}

}  // namespace
