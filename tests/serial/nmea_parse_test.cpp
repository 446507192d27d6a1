// Sentence parsing of the NMEA task: one sentence of one port turned into
// settings keys, checked against the values the sentence carries. Each case
// starts from a settings database without the navigation keys.
#include <cmath>
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/serial/t_nmea.h"
#include "source/startup/t_gateway.h"
#include "tests/support/db_test_env.h"

namespace {

FOURCHARID Key(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

// A sentence as the receive machine hands it on: without "$", with the
// checksum when the sentence has one.
std::string Sentence(const std::string& body) {
  char sum[8];
  snprintf(sum, sizeof sum, "*%02X", T_NMEA_u8Checksum(body.c_str()));
  return body + sum;
}

void Parse(const std::string& body, NMEA_PORT_INFO* port, bool withChecksum = true) {
  std::string text = withChecksum ? Sentence(body) : body;
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  T_NMEA_vParseSentence(buffer.data(), port);
}

bool HasKey(const char* key) {
  DB_DATA_TYPE v{};
  return H_DATABASE_bFetch(Key(key), &v) != FALSE;
}
float Float(const char* key) {
  F32 v = NAN;
  (void)H_DATABASE_bFetchFloat(Key(key), &v);
  return v;
}
U32 U32Key(const char* key) {
  U32 v = 0xDEADBEEF;
  (void)H_DATABASE_bFetchU32(Key(key), &v);
  return v;
}
U32 U32Key(FOURCHARID key) {
  U32 v = 0xDEADBEEF;
  (void)H_DATABASE_bFetchU32(key, &v);
  return v;
}

const char* const kNavKeys[] = {"ILAT", "ILON", "ILTD", "ILND", "IPFI", "ISAN", "IHDP", "IEPE", "IALT", "IDGA",
                                "IDGS", "ISOG", "IHDG", "IHDM", "IHDC", "IDTM", "ITME", "IGSM", "CGPS", "IPOS"};

class NmeaParse : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    T_NMEA_vSetSystemState(STATE_NORMAL_RUN);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 0, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  }
  void SetUp() override {
    for (const char* key : kNavKeys) H_DATABASE_vDeleteEntry(Key(key));
    for (int slot = 0; slot < 20; ++slot) H_DATABASE_vDeleteEntry(T_NMEA_fcidSatelliteKey(slot));
    H_DATABASE_vDeleteEntry(FCID("SCHO"));
    ext = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
    ASSERT_NE(ext, nullptr);
    ext->eGPSType = GPS_TYPE_LEGACY;
  }
  NMEA_PORT_INFO* ext = nullptr;
};

TEST_F(NmeaParse, SatelliteKeysSkipThePunctuationAfterNine) {
  EXPECT_EQ(T_NMEA_fcidSatelliteKey(0), FCID("ISA1"));
  EXPECT_EQ(T_NMEA_fcidSatelliteKey(8), FCID("ISA9"));
  EXPECT_EQ(T_NMEA_fcidSatelliteKey(9), FCID("ISAA"));
  EXPECT_EQ(T_NMEA_fcidSatelliteKey(19), FCID("ISAK"));
}

// GGA cases: position, fix, satellites, HDOP and the legacy position error.
TEST_F(NmeaParse, GgaCases) {
  struct Row {
    const char* what;
    const char* body;
    bool position;
    U32 ipfi;
    U32 isan;  // 0xDEADBEEF: not written
  };
  const Row rows[] = {
      {"fix", "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", true, 1, 8},
      {"hemisphere X", "GPGGA,123519,4807.038,X,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", false, 0, 0xDEADBEEF},
      {"empty satellite field with a fix", "GPGGA,123519,4807.038,N,01131.000,E,1,,0.9,545.4,M,46.9,M,,", true, 1,
       12},
      // Without a fix the position is not taken: a receiver sends zeros,
      // another its last position drifting.
      {"no fix, no satellites", "GPGGA,123519,4807.038,S,01131.000,W,0,00,99.9,,M,,M,,", false, 0, 0},
      {"no fix, zeros", "GPGGA,002153.000,0000.0000,N,00000.0000,E,0,00,50.0,0.0,M,0.0,M,,0000", false, 0, 0},
  };
  for (const Row& row : rows) {
    SetUp();
    Parse(row.body, ext);
    EXPECT_EQ(HasKey("ILAT"), row.position) << row.what;
    EXPECT_EQ(U32Key("IPFI"), row.ipfi) << row.what;
    EXPECT_EQ(U32Key("ISAN"), row.isan) << row.what;
    if (row.ipfi == 0) {  // nor the dilution, error and altitude of no fix
      for (const char* key : {"IHDP", "IEPE", "IALT"}) EXPECT_FALSE(HasKey(key)) << row.what << " " << key;
    }
  }
  SetUp();
  Parse("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", ext);
  EXPECT_NEAR(Float("IHDP"), 0.9, 1e-6);
  EXPECT_NEAR(Float("IEPE"), 4.77, 1e-5);
  EXPECT_NEAR(Float("ILTD"), 48.1173, 1e-4);
  EXPECT_NEAR(Float("ILND"), 11.516667, 1e-4);
  EXPECT_EQ(U32Key("CGPS"), (U32)ID_EXTERNAL_GPS);
  // South and west negate.
  SetUp();
  Parse("GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,", ext);
  EXPECT_NEAR(Float("ILTD"), -48.1173, 1e-4);
  EXPECT_NEAR(Float("ILND"), -11.516667, 1e-4);
  // A sentence without a comma touches nothing.
  SetUp();
  Parse("GPGGA", ext, false);
  for (const char* key : kNavKeys) EXPECT_FALSE(HasKey(key)) << key;
}

// GGA's altitude (metres, the internal depth unit), age of the differential
// correction (none written for an empty field) and reference station (0
// when the sentence has no checksum after it).
TEST_F(NmeaParse, GgaAltitudeAndDifferentialCorrection) {
  struct Row {
    const char* what;
    const char* body;
    bool withChecksum;
    float ialt, idga;
    U32 idgs;
  };
  const Row rows[] = {
      {"differential fix", "GPGGA,123519,4807.038,N,01131.000,E,2,08,0.9,545.4,M,46.9,M,3.2,0120", true, 545.4f, 3.2f,
       120},
      {"below the geoid, no correction", "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,-12.5,M,46.9,M,,", true,
       -12.5f, NAN, 0},
      {"station without a checksum", "GPGGA,123519,4807.038,N,01131.000,E,2,08,0.9,10.0,M,46.9,M,1.5,0042", false,
       10.0f, 1.5f, 0},
  };
  for (const Row& row : rows) {
    SetUp();
    Parse(row.body, ext, row.withChecksum);
    EXPECT_NEAR(Float("IALT"), row.ialt, 1e-4) << row.what;
    if (std::isnan(row.idga)) {
      EXPECT_FALSE(HasKey("IDGA")) << row.what;
    } else {
      EXPECT_NEAR(Float("IDGA"), row.idga, 1e-6) << row.what;
    }
    EXPECT_EQ(U32Key("IDGS"), row.idgs) << row.what;
  }
}

// The first AIS sentence marks its port, whichever port it is; the GPS
// sentences of a marked port still give the position (a transponder sends
// its own GPS on the line of its AIS messages).
TEST_F(NmeaParse, EveryPortThatDeliversAisIsMarked) {
  for (GPS_SOURCE_ID id : {ID_EXTERNAL_GPS, ID_EXTERNAL_AIS, ID_EXTERNAL_AIS2}) {
    SetUp();
    NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(id);
    ASSERT_NE(port, nullptr);
    Parse("AIVDO,1,1,,,B5NFBt0006<kU;8T1g48fwP00000,0", port);
    EXPECT_TRUE(port->bChannelIsAIS) << id;
    Parse("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", port);
    EXPECT_NEAR(Float("ILTD"), 48.1173, 1e-4) << id;
    EXPECT_EQ(U32Key("CGPS"), (U32)id) << id;
    Parse("AIVDO,1,1,,,B5NFBt0006<kU;8T1g48fwP00000,0", port);  // AIS itself is no fix
    EXPECT_TRUE(port->bChannelIsAIS) << id;
  }
  SetUp();
  // Before its first AIS sentence an AIS port writes at P_HIGHEST.
  NMEA_PORT_INFO* fresh = T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS);
  Parse("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", fresh);
  ASSERT_EQ(U32Key("IPFI"), 1u);
  Parse("GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,", ext);
  EXPECT_EQ(U32Key("IPFI"), 1u);  // the external GPS cannot overwrite it
  H_DATABASE_vDeleteEntry(FCID("IPFI"));
  (void)T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS);
}

TEST_F(NmeaParse, RmcCases) {
  // Status V writes nothing of the sentence, not even the time (the port
  // is still alive: IPFI and CGPS are its source's).
  Parse("GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,120326,003.1,W", ext);
  for (const char* key : {"ILAT", "ILON", "ILTD", "ISOG", "IHDG", "IDTM", "ITME"}) EXPECT_FALSE(HasKey(key)) << key;
  // A moving boat: position, course and the date as UTC.
  T_NMEA_pInitPortInfo(ID_NETWORK_GPS)->eGPSType = GPS_TYPE_UBLOX;
  NMEA_PORT_INFO* net = T_NMEA_pPortInfo(ID_NETWORK_GPS);
  Parse("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,120326,003.1,W", net);
  EXPECT_NEAR(Float("ILTD"), 48.1173, 1e-4);
  EXPECT_NEAR(Float("IHDG"), 84.4, 1e-4);
  EXPECT_NEAR(Float("ISOG"), 22.4 * 1852.0 / 3600.0, 1e-3);
  EXPECT_EQ(U32Key("IDTM"), 1773318919u);  // 2026-03-12 12:35:19 UTC
  EXPECT_EQ(U32Key("ITME"), 1773318919u);
}

// The stopped boat on the external GPS: slow reports keep the last
// heading; the same position twice keeps the first course.
TEST_F(NmeaParse, StoppedBoatKeepsItsHeading) {
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 123.0f, P_EXTERNAL_GPS, D_HEADING, nullptr, 4);
  for (int i = 0; i < 6; ++i) {
    char body[96];
    snprintf(body, sizeof body, "GPRMC,1235%02d,A,4807.%03d,N,01131.000,E,000.1,300.0,230394,003.1,W", i, 100 + i);
    Parse(body, ext);
    EXPECT_NEAR(Float("IHDG"), 123.0, 1e-4) << i;
  }
  Parse("GPRMC,123530,A,4807.500,N,01131.000,E,005.0,084.4,230394,003.1,W", ext);
  EXPECT_NEAR(Float("IHDG"), 84.4, 1e-4);
  Parse("GPRMC,123531,A,4807.500,N,01131.000,E,000.1,200.0,230394,003.1,W", ext);
  EXPECT_NEAR(Float("IHDG"), 84.4, 1e-4);
}

TEST_F(NmeaParse, HdgOffsetAndTrueHeadingAroundNorth) {
  (void)H_DATABASE_bUpdateEverythingS32(FCID("SCHO"), 20, P_NORMAL, D_SIGNED32, nullptr, DB_NO_TIMEOUT);
  Parse("HCHDG,350.0,,,,", ext);
  EXPECT_NEAR(Float("IHDM"), 10.0, 1e-4);
  EXPECT_FALSE(HasKey("IHDC"));  // no deviation direction: no true heading
  H_DATABASE_vDeleteEntry(FCID("SCHO"));
  const double headings[] = {359, 1, 358, 2, 359, 1, 358, 2, 359, 1, 358, 2};
  for (double h : headings) {
    char body[64];
    snprintf(body, sizeof body, "HCHDG,%.1f,0.0,E,0.0,E", h);
    Parse(body, ext);
  }
  const float filtered = Float("IHDC");
  EXPECT_TRUE(filtered < 5 || filtered > 355) << filtered;
}

// GSV: slots of a two-message cycle, the clearing of slots 8-19, and the
// arbitration between sources of different priority.
// The hold is 3 s of the millisecond tick; the keys of the holder time out
// after 4 s, so the later source is checked past both.
TEST_F(NmeaParse, GsvCyclesAndArbitration) {
  NMEA_PORT_INFO* net = T_NMEA_pInitPortInfo(ID_NETWORK_GPS);
  Parse("GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1", net);
  for (int slot = 0; slot < 20; ++slot) {
    (void)H_DATABASE_bUpdateEverythingU32(T_NMEA_fcidSatelliteKey(slot), 1, P_DEFAULT_SETTING, D_SAT_DATA, nullptr,
                                          4);
  }
  Parse("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45", net);
  Parse("GPGSV,2,2,08,04,61,109,37,05,27,210,00,06,-1,050,30,07,45,360,30", net);
  EXPECT_EQ(U32Key(T_NMEA_fcidSatelliteKey(0)), 1u | (40u << 8) | (83u << 15) | (46u << 24));
  EXPECT_EQ(U32Key(T_NMEA_fcidSatelliteKey(4)), 0x80000000u | 4u | (61u << 8) | (109u << 15) | (37u << 24));
  EXPECT_EQ(U32Key(T_NMEA_fcidSatelliteKey(5)), 0x80000000u | 5u | (27u << 8) | (210u << 15));
  EXPECT_EQ(U32Key(T_NMEA_fcidSatelliteKey(6)), 0u);  // elevation -1
  EXPECT_EQ(U32Key(T_NMEA_fcidSatelliteKey(7)), 0u);  // azimuth 360
  for (int slot = 8; slot < 20; ++slot) EXPECT_EQ(U32Key(T_NMEA_fcidSatelliteKey(slot)), 0u) << slot;
  // The network GPS (4) holds the view: the external GPS (6) is ignored
  // within 3 s and accepted after.
  Parse("GPGSV,1,1,01,09,10,100,20", ext);
  EXPECT_EQ(U32Key(T_NMEA_fcidSatelliteKey(0)) & 0xFF, 1u);
  usleep(4200 * 1000);  // past the hold and the satellite keys' time-out
  Parse("GPGSV,1,1,01,09,10,100,20", ext);
  EXPECT_EQ(U32Key(T_NMEA_fcidSatelliteKey(0)) & 0xFF, 9u);
}

}  // namespace

namespace {

int DrainGateway() {
  int n = 0;
  while (void* m = L_MBOX_Receive(M_GATEWAY)) {
    auto* g = static_cast<GATEWAY_DATA_MESSAGE*>(m);
    EXPECT_EQ(g->datasrc, (S32)ID_EXTERNAL_GPS);
    H_MEMORY_vFree(g->gwdata);
    H_MEMORY_vFree(m);
    ++n;
  }
  return n;
}

// Copies for the unit-link gateway go out only while its mailbox key
// exists: a mailbox nobody reads would otherwise hold a block per sentence.
TEST_F(NmeaParse, GatewayCopiesOnlyWhileTheGatewayListens) {
  DrainGateway();
  H_DATABASE_vDeleteEntry(Key("TX03"));
  for (int i = 0; i < 50; ++i) Parse("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", ext);
  EXPECT_EQ(DrainGateway(), 0);
  (void)H_DATABASE_bUpdateEverythingU32(Key("TX03"), M_GATEWAY, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  Parse("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", ext);
  Parse("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,120326,003.1,W", ext);
  EXPECT_EQ(DrainGateway(), 2);
  H_DATABASE_vDeleteEntry(Key("TX03"));
}

}  // namespace

namespace {

// The user's source choice: the chosen port writes at priority 3 and names
// itself in CGPS; automatic choice gives every port its own priority again.
TEST_F(NmeaParse, SourceChoiceSetsTheWritePriorities) {
  NMEA_PORT_INFO* net = T_NMEA_pInitPortInfo(ID_NETWORK_GPS);
  NMEA_PORT_INFO* ais = T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS);
  (void)H_DATABASE_bUpdateEverythingU32(Key("SGPP"), ID_EXTERNAL_GPS, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  T_NMEA_vSetSourcePriorities();
  EXPECT_EQ(ext->GPSWritePriority, (U32)P_SELECTED_GPS_OVERRIDE);
  EXPECT_EQ(net->GPSWritePriority, (U32)P_NETWORK_GPS);
  EXPECT_EQ(U32Key("CGPS"), (U32)ID_EXTERNAL_GPS);
  (void)H_DATABASE_bUpdateEverythingU32(Key("SGPP"), ID_AUTO_SELECT, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  T_NMEA_vSetSourcePriorities();
  EXPECT_EQ(ext->GPSWritePriority, (U32)P_EXTERNAL_GPS);
  EXPECT_EQ(ais->GPSWritePriority, (U32)P_HIGHEST);  // the AIS ports keep theirs
  H_DATABASE_vDeleteEntry(Key("SGPP"));
}

}  // namespace

namespace {

// The single-value sentences and the receivers' own error reports.
TEST_F(NmeaParse, SingleValueSentences) {
  struct Row {
    const char* what;
    const char* body;
    const char* key;
    float value;  // NAN: the key is not written
    GPS_TYPE type;
  };
  const Row rows[] = {
      {"true heading", "HCHDT,123.4,T", "IHDT", 123.4f, GPS_TYPE_LEGACY},
      {"true heading without a comma after it", "HCHDT,123.4", "IHDT", NAN, GPS_TYPE_LEGACY},
      {"magnetic heading, no offset", "HCHDM,200.5,M", "IHDM", 200.5f, GPS_TYPE_LEGACY},
      {"rate of turn, valid", "TIROT,-3.5,A", "IROT", -3.5f, GPS_TYPE_LEGACY},
      {"rate of turn, invalid", "TIROT,-3.5,V", "IROT", NAN, GPS_TYPE_LEGACY},
      {"rate of turn without a status", "TIROT,-3.5", "IROT", NAN, GPS_TYPE_LEGACY},
      {"u-blox error", "PUBXEPE,3.25", "IEPE", 3.25f, GPS_TYPE_UBLOX},
      {"SiRF error", "PSRFEPE,123519.00,A,1.2,6.5,0.1,1.0,2.0", "IEPE", 6.5f, GPS_TYPE_SIRFRX},
      {"SiRF error without a fix", "PSRFEPE,123519.00,V,1.2,6.5,0.1,1.0,2.0", "IEPE", NAN, GPS_TYPE_SIRFRX},
  };
  for (const Row& row : rows) {
    SetUp();
    for (const char* key : {"IHDT", "IROT"}) H_DATABASE_vDeleteEntry(Key(key));
    Parse(row.body, ext);
    if (std::isnan(row.value)) {
      EXPECT_FALSE(HasKey(row.key)) << row.what;
    } else {
      EXPECT_NEAR(Float(row.key), row.value, 1e-4) << row.what;
    }
    EXPECT_EQ(ext->eGPSType, row.type) << row.what;
  }
}

}  // namespace

namespace {

// The heading sensor's reports: each value needs a comma after it; either
// report makes the port's receiver the heading sensor.
TEST_F(NmeaParse, HeadingSensorReports) {
  struct Row {
    const char* what;
    const char* body;
    const char* key;
    double value;  // NAN: the key is not written
  };
  const Row rows[] = {
      {"kind 1, first value", "PVRQ151,1,-12,340,7,", "JCSV", -12},
      {"kind 1, calibration", "PVRQ151,1,-12,340,7,", "JCCB", 7},
      {"kind 1, the last value without a comma", "PVRQ151,1,-12,340,7", "JCCB", NAN},
      {"kind 5, a float", "PVRQ151,5,1,2,3,4,5,0.25,-1.5,", "JCSY", -1.5},
      {"kind 5, an integer", "PVRQ151,5,1,2,3,4,5,0.25,-1.5,", "JCHY", 5},
      {"pitch", "PVRQ160,-4,9", "IPTH", -4},
      {"roll, the last field", "PVRQ160,-4,9", "IROL", 9},
  };
  for (const Row& row : rows) {
    SetUp();
    for (const char* key : {"JCSV", "JCCB", "JCSY", "JCHY", "IPTH", "IROL"}) H_DATABASE_vDeleteEntry(Key(key));
    Parse(row.body, ext);
    DB_DATA_TYPE v{};
    const bool held = H_DATABASE_bFetch(Key(row.key), &v) != FALSE;
    if (std::isnan(row.value)) {
      EXPECT_FALSE(held) << row.what;
    } else if (std::string(row.key) == "JCSY") {
      EXPECT_NEAR(v.fVal, row.value, 1e-6) << row.what;
    } else {
      EXPECT_TRUE(held) << row.what;
      EXPECT_EQ(v.s32Val, (S32)row.value) << row.what;
    }
    EXPECT_EQ(ext->eGPSType, GPS_TYPE_COMPASS) << row.what;
  }
}

// The fix texts from IGSM, IPFI and GPSC.
TEST_F(NmeaParse, FixTypeTexts) {
  struct Row {
    int gsm, pfi, gpsc;  // -1: no value
    const char* text;
    GPSFixType type;
  };
  const Row rows[] = {
      {3, 1, -1, "3D Fix", GPS_FIXTYPE_3D},   {2, 1, -1, "2D Fix", GPS_FIXTYPE_2D},
      {3, 2, -1, "Enhanced", GPS_FIXTYPE_ENHANCED}, {1, 1, -1, "Unknown", GPS_FIXTYPE_NONE},
      {3, 0, -1, "No Fix", GPS_FIXTYPE_NONE}, {-1, 1, 6, "Unknown", GPS_FIXTYPE_NONE},
      {-1, 1, -1, "No Fix", GPS_FIXTYPE_NONE}, {3, -1, 6, "No Fix", GPS_FIXTYPE_NONE},
  };
  for (const Row& row : rows) {
    const char* keys[] = {"IGSM", "IPFI", "GPSC"};
    const int values[] = {row.gsm, row.pfi, row.gpsc};
    for (int i = 0; i < 3; ++i) {
      H_DATABASE_vDeleteEntry(Key(keys[i]));
      if (values[i] >= 0) {
        (void)H_DATABASE_bUpdateEverythingU32(Key(keys[i]), (U32)values[i], P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
      }
    }
    const std::string what = std::to_string(row.gsm) + "/" + std::to_string(row.pfi) + "/" + std::to_string(row.gpsc);
    EXPECT_STREQ(T_NMEA_pFixType()[0], row.text) << what;
    EXPECT_EQ(T_NMEA_pFixTypeEnum(), row.type) << what;
  }
  EXPECT_STREQ(T_NMEA_pFixTypeFromEnum(GPS_FIXTYPE_FIX)[0], "Fix");
  EXPECT_STREQ(T_NMEA_pFixTypeFromEnum((GPSFixType)42)[0], "Unknown");
  H_DATABASE_vDeleteEntry(Key("GPSC"));
}

int DrainRemote(std::vector<std::vector<U8>>* got = nullptr) {
  int n = 0;
  while (void* m = L_MBOX_Receive(M_BT_REMOTE)) {
    if (got != nullptr) {
      const U8* bytes = static_cast<const U8*>(m) + sizeof(GENERIC_MESSAGE);
      got->emplace_back(bytes, bytes + 6);  // type, then two bytes
    }
    H_MEMORY_vDumpMail(m);
    ++n;
  }
  return n;
}

std::string Transmitted() {
  std::string out;
  U8 byte = 0;
  while (L_QUEUE_Get(Q_TRANSMIT_UART0, &byte) == lsSUCCESS) out += (char)byte;
  return out;
}

// The remote's dongle: its sentences reach the remote task only while that
// task's mailbox key exists; status and hello are acknowledged on port 0
// with their own checksum characters.
TEST_F(NmeaParse, WirelessRemoteSentences) {
  (void)DrainRemote();
  (void)Transmitted();
  H_DATABASE_vDeleteEntry(Key("TBTR"));
  for (int i = 0; i < 50; ++i) Parse("PVRQ103,5A", ext);
  EXPECT_EQ(DrainRemote(), 0);
  (void)H_DATABASE_bUpdateEverythingU32(Key("TBTR"), M_BT_REMOTE, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  struct Row {
    const char* body;
    REMOTE_MSG_TYPE type;
    U8 first, second;  // the bytes after the type
    bool acknowledged;
  };
  const Row rows[] = {
      {"PVRQ100,3C,01,00", BLUETOOTH_TYPE_BUTTON, 0x03, 0x01, false},
      {"PVRQ101,02,OK12", BLUETOOTH_TYPE_STATUS, 0x02, 'O', true},
      {"PVRQ102", BLUETOOTH_TYPE_HELLO, 0, 0, true},
      {"PVRQ103,5A", BLUETOOTH_TYPE_HB, 0x5A, 0, false},
      {"PVRQ125,E7", BLUETOOTH_TYPE_ACK, 0xE7, 0, false},
  };
  for (const Row& row : rows) {
    Parse(row.body, ext);
    std::vector<std::vector<U8>> got;
    ASSERT_EQ(DrainRemote(&got), 1) << row.body;
    S32 type = 0;
    memcpy(&type, got[0].data(), sizeof type);
    EXPECT_EQ(type, row.type) << row.body;
    EXPECT_EQ(got[0][4], row.first) << row.body;
    if (row.type != BLUETOOTH_TYPE_HB && row.type != BLUETOOTH_TYPE_ACK && row.type != BLUETOOTH_TYPE_HELLO) {
      EXPECT_EQ(got[0][5], row.second) << row.body;
    }
    char sum[3];
    snprintf(sum, sizeof sum, "%02X", T_NMEA_u8Checksum(row.body));
    const std::string reply = "$" + Sentence(std::string("PVRQ125,") + sum) + "\r\n";
    EXPECT_EQ(Transmitted(), row.acknowledged ? reply : "") << row.body;
    EXPECT_FALSE(HasKey("CGPS")) << row.body;  // not a position source
  }
  H_DATABASE_vDeleteEntry(Key("TBTR"));
}

}  // namespace

namespace {

// Empty fields are no values: the dilution, altitude, course and speed they
// would carry are not written (where no other value is held, none is made
// up).
TEST_F(NmeaParse, EmptyFieldsAreNoValues) {
  struct Row {
    const char* what;
    const char* body;
    std::vector<const char*> absent;
    std::vector<const char*> present;
  };
  const Row rows[] = {
      {"GGA without dilution and altitude", "GPGGA,123519,4807.038,N,01131.000,E,1,08,,,M,,M,,",
       {"IHDP", "IEPE", "IALT"}, {"ILTD", "IPFI", "ISAN"}},
      {"RMC without a course", "GPRMC,123519,A,4807.038,N,01131.000,E,5.0,,120326,,", {"IHDG"}, {"ILTD", "ISOG"}},
      {"RMC without speed and course", "GPRMC,123519,A,4807.038,N,01131.000,E,,,120326,,", {"IHDG", "ISOG"},
       {"ILTD", "IDTM"}},
  };
  for (const Row& row : rows) {
    SetUp();
    Parse(row.body, ext);
    for (const char* key : row.absent) EXPECT_FALSE(HasKey(key)) << row.what << " " << key;
    for (const char* key : row.present) EXPECT_TRUE(HasKey(key)) << row.what << " " << key;
  }
  // A heading held is kept by an RMC without a course.
  SetUp();
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 123.0f, P_EXTERNAL_GPS, D_HEADING, nullptr, 4);
  Parse("GPRMC,123519,A,4807.038,N,01131.000,E,5.0,,120326,,", ext);
  EXPECT_NEAR(Float("IHDG"), 123.0, 1e-4);
}

// A receiver that sends RMC and no GGA has a 2D fix while its RMC is valid;
// with GGA and GSA heard their fix and mode stand.
TEST_F(NmeaParse, RmcAloneGivesATwoDimensionalFix) {
  for (const char* key : {"GPSC"}) H_DATABASE_vDeleteEntry(Key(key));
  NMEA_PORT_INFO* net = T_NMEA_pInitPortInfo(ID_NETWORK_GPS);
  net->eGPSType = GPS_TYPE_LEGACY;
  Parse("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,120326,003.1,W", net);
  EXPECT_EQ(U32Key("IPFI"), 1u);
  EXPECT_EQ(U32Key("IGSM"), 2u);
  EXPECT_STREQ(T_NMEA_pFixType()[0], "2D Fix");
  EXPECT_EQ(T_NMEA_pFixTypeEnum(), GPS_FIXTYPE_2D);
  // Status V: nothing of the sentence, no fix either.
  SetUp();
  net = T_NMEA_pInitPortInfo(ID_NETWORK_GPS);
  Parse("GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,120326,003.1,W", net);
  EXPECT_EQ(U32Key("IPFI"), 0u);  // the source is alive, without a fix
  EXPECT_STREQ(T_NMEA_pFixType()[0], "No Fix");
  // A receiver with GGA and GSA: their values stand.
  SetUp();
  Parse("GPGGA,123519,4807.038,N,01131.000,E,2,08,0.9,545.4,M,46.9,M,,", ext);
  Parse("GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1", ext);
  Parse("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,120326,003.1,W", ext);
  EXPECT_EQ(U32Key("IPFI"), 2u);
  EXPECT_EQ(U32Key("IGSM"), 3u);
}

U32 Sat(U32 number, U32 elevation, U32 azimuth, U32 snr, bool used) {
  return number | elevation << 8 | azimuth << 15 | snr << 24 | (used ? 0x80000000u : 0u);
}
std::vector<U32> Slots() {
  std::vector<U32> out;
  for (int slot = 0; slot < 20; ++slot) out.push_back(U32Key(T_NMEA_fcidSatelliteKey(slot)));
  return out;
}

// Receivers of several constellations: each constellation's GSV cycle and
// GSA list is its own; the view holds them all, and the satellites in use
// are the union of the epoch's GSA lists. Numbers repeat between
// constellations (GPS 12 and Galileo 12 are different satellites).
TEST_F(NmeaParse, ConstellationsKeepTheirOwnSatellites) {
  // Without system ids: GLONASS by its numbers 65-96.
  Parse("GNGSA,A,3,04,05,,,,,,,,,,,1.8,0.9,1.5", ext);
  Parse("GNGSA,A,3,65,71,,,,,,,,,,,1.8,0.9,1.5", ext);
  Parse("GPGSV,2,1,05,04,40,083,46,05,17,308,41,09,07,344,39,12,22,228,45", ext);
  Parse("GPGSV,2,2,05,24,61,109,37", ext);
  Parse("GLGSV,1,1,03,65,30,100,30,71,50,200,35,80,10,300,20", ext);
  std::vector<U32> want = {Sat(4, 40, 83, 46, true),  Sat(5, 17, 308, 41, true), Sat(9, 7, 344, 39, false),
                           Sat(12, 22, 228, 45, false), Sat(24, 61, 109, 37, false), Sat(65, 30, 100, 30, true),
                           Sat(71, 50, 200, 35, true),  Sat(80, 10, 300, 20, false)};
  want.resize(20, 0);
  EXPECT_EQ(Slots(), want);
  // The next epoch: GPS alone in use; a new GLONASS cycle leaves GPS's.
  Parse("GNGGA,123520,4807.038,N,01131.000,E,1,02,0.9,545.4,M,46.9,M,,", ext);
  Parse("GNGSA,A,3,04,,,,,,,,,,,,1.8,0.9,1.5", ext);
  Parse("GLGSV,1,1,01,65,31,101,31", ext);
  want = {Sat(4, 40, 83, 46, true),    Sat(5, 17, 308, 41, false),  Sat(9, 7, 344, 39, false),
          Sat(12, 22, 228, 45, false), Sat(24, 61, 109, 37, false), Sat(65, 31, 101, 31, false)};
  want.resize(20, 0);
  EXPECT_EQ(Slots(), want);

  // With system ids (1 GPS, 3 Galileo) and signal ids: Galileo 12 is not
  // GPS 12; a second signal's cycle adds only what the first lacked.
  SetUp();
  ext = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  Parse("GNRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,120326,003.1,W,A,V", ext);
  Parse("GNGSA,A,3,12,,,,,,,,,,,,1.05,0.64,0.83,1", ext);
  Parse("GNGSA,A,3,07,,,,,,,,,,,,1.05,0.64,0.83,3", ext);
  Parse("GPGSV,1,1,02,12,37,124,29,15,63,083,,1", ext);
  Parse("GPGSV,1,1,02,12,37,124,,15,63,083,22,6", ext);
  Parse("GAGSV,1,1,02,07,20,010,33,12,45,200,31,7", ext);
  want = {Sat(12, 37, 124, 29, true), Sat(15, 63, 83, 22, false), Sat(7, 20, 10, 33, true),
          Sat(12, 45, 200, 31, false)};
  want.resize(20, 0);
  EXPECT_EQ(Slots(), want);
}

// More satellites than the 20 slots: those in use are all shown.
TEST_F(NmeaParse, SatellitesInUseAreShownFirst) {
  Parse("GNGSA,A,3,13,14,15,16,,,,,,,,,1.0,0.6,0.8,1", ext);
  Parse("GNGSA,A,3,77,78,79,80,,,,,,,,,1.0,0.6,0.8,2", ext);
  Parse("GNGSA,A,3,05,06,07,08,,,,,,,,,1.0,0.6,0.8,4", ext);
  for (const char* talker : {"GP", "GL", "GB"}) {
    const int base = strcmp(talker, "GL") == 0 ? 65 : 1;
    for (int m = 1; m <= 2; ++m) {
      char body[128];
      snprintf(body, sizeof body, "%sGSV,2,%d,08,%02d,10,010,20,%02d,10,020,20,%02d,10,030,20,%02d,10,040,20", talker,
               m, base + m * 8 - 4, base + m * 8 - 3, base + m * 8 - 2, base + m * 8 - 1);
      Parse(body, ext);
    }
  }
  int used = 0, shown = 0;
  for (U32 v : Slots()) {
    shown += v != 0;
    used += (v & 0x80000000u) != 0;
  }
  EXPECT_EQ(shown, 20);
  EXPECT_EQ(used, 12);
}

}  // namespace
