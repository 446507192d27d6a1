// The receive state machine of the NMEA task's serial ports: bytes as they
// leave a port's receive queue, in the three framings a port carries.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/serial/t_nmea.h"
#include "tests/support/db_test_env.h"

namespace {

FOURCHARID Key(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

using Bytes = std::vector<U8>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A UBX frame: B5 62, class, id, little-endian length, payload, Fletcher.
Bytes Ubx(U8 cls, U8 id, const Bytes& payload) {
  Bytes f = {0xB5, 0x62, cls, id, (U8)payload.size(), (U8)(payload.size() >> 8)};
  f.insert(f.end(), payload.begin(), payload.end());
  U8 a = 0, b = 0;
  for (size_t i = 2; i < f.size(); ++i) {
    a = (U8)(a + f[i]);
    b = (U8)(b + a);
  }
  f.push_back(a);
  f.push_back(b);
  return f;
}

// A SiRF frame: A0 A2, big-endian length, payload, 15-bit sum, B0 B3.
Bytes Sirf(const Bytes& payload, int sumError = 0) {
  Bytes f = {0xA0, 0xA2, (U8)(payload.size() >> 8), (U8)payload.size()};
  f.insert(f.end(), payload.begin(), payload.end());
  U32 sum = 0;
  for (U8 c : payload) sum += c;
  sum = (sum + (U32)sumError) & 0x7FFF;
  f.push_back((U8)(sum >> 8));
  f.push_back((U8)sum);
  f.push_back(0xB0);
  f.push_back(0xB3);
  return f;
}

void PutLE(Bytes* p, size_t at, U32 v) {
  if (p->size() < at + 4) p->resize(at + 4);
  for (int i = 0; i < 4; ++i) (*p)[at + i] = (U8)(v >> (8 * i));
}

class NmeaReceive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    (void)H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 0, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  }
  void SetUp() override {
    T_NMEA_vSetSystemState(STATE_NORMAL_RUN);
    for (const char* key : {"IPFI", "ILAT", "IEPE", "CGPS"}) H_DATABASE_vDeleteEntry(Key(key));
    port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
    ASSERT_NE(port, nullptr);
  }
  void Feed(const Bytes& bytes) {
    for (U8 c : bytes) T_NMEA_vReceiveEntry(port, c);
  }
  NMEA_PORT_INFO* port = nullptr;
};

bool HasKey(const char* key) {
  DB_DATA_TYPE v{};
  return H_DATABASE_bFetch(Key(key), &v) != FALSE;
}

const char* const kGga = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";

std::string WithSum(const std::string& body, bool lower = false) {
  U8 sum = 0;
  for (char c : body) sum ^= (U8)c;
  char digits[8];
  snprintf(digits, sizeof digits, lower ? "*%02x\r\n" : "*%02X\r\n", sum);
  return "$" + body + digits;
}

// Text sentences: which reach the parser (ILAT written) and which are dropped.
TEST_F(NmeaReceive, TextCases) {
  const std::string longBody = std::string("GPGGA,") + std::string(150, '1');
  struct Row {
    const char* what;
    std::string bytes;
    bool parsed;
  };
  const Row rows[] = {
      {"upper-case checksum", WithSum(kGga), true},
      {"lower-case checksum", WithSum(kGga, true), true},
      {"wrong checksum", "$" + std::string(kGga) + "*00\r\n", false},
      {"no checksum, ended by carriage return", "$" + std::string(kGga) + "\r\n", true},
      {"over-long sentence", "$" + longBody + "\r\n", false},
      {"\"$\" restarts collection", "$GPGGA,12$" + WithSum(kGga).substr(1), true},
      {"control character inside", "$GPGGA,1\x01" + WithSum(kGga).substr(8), false},
      {"error flags skip a byte", "", true},
  };
  for (const Row& row : rows) {
    SetUp();
    if (row.bytes.empty()) {
      // An entry with an error flag is skipped without touching the state.
      const std::string s = WithSum(kGga);
      for (size_t i = 0; i < s.size(); ++i) {
        if (i == 10) T_NMEA_vReceiveEntry(port, 0x0100 | 'Z');
        T_NMEA_vReceiveEntry(port, (U8)s[i]);
      }
    } else {
      Feed(Text(row.bytes));
    }
    EXPECT_EQ(HasKey("ILAT"), row.parsed) << row.what;
  }
  // In the simulator state a sentence only marks the port.
  SetUp();
  T_NMEA_vSetSystemState(STATE_SIMULATION);
  Feed(Text(WithSum(kGga)));
  EXPECT_FALSE(HasKey("ILAT"));
  EXPECT_TRUE(port->bSentenceReceived);
}

// Binary frames: the position error they carry, or nothing.
TEST_F(NmeaReceive, BinaryFrameCases) {
  Bytes pos(28, 0);
  PutLE(&pos, 20, 2500);  // frame bytes 26-29: horizontal accuracy in mm
  Bytes sirf41(91, 0);
  sirf41[0] = 41;
  sirf41[50] = 0;
  sirf41[51] = 0;
  sirf41[52] = 0x01;
  sirf41[53] = 0x2C;  // 300 cm
  struct Row {
    const char* what;
    Bytes bytes;
    float iepe;  // NAN: not written
    bool binary;
  };
  const Row rows[] = {
      {"UBX position", Ubx(0x01, 0x02, pos), 2.5f, false},
      {"UBX position too short for its field", Ubx(0x01, 0x02, Bytes(10, 0)), NAN, false},
      {"UBX of class 0x05", Ubx(0x05, 0x02, pos), NAN, false},
      {"UBX with a bad checksum", [&] {
         Bytes f = Ubx(0x01, 0x02, pos);
         f.back() ^= 1;
         return f;
       }(), NAN, false},
      {"UBX length beyond the buffer", Ubx(0x01, 0x02, Bytes(300, 0)), NAN, false},
      {"SiRF 41", Sirf(sirf41), 3.0f, true},
      {"SiRF 41 with a bad checksum", Sirf(sirf41, 1), NAN, false},
      {"SiRF 41 too short for its field", Sirf(Bytes{41, 0, 0}), NAN, true},
  };
  for (const Row& row : rows) {
    SetUp();
    Feed(row.bytes);
    F32 iepe = NAN;
    const bool written = H_DATABASE_bFetchFloat(FCID("IEPE"), &iepe) != FALSE;
    if (std::isnan(row.iepe)) {
      EXPECT_FALSE(written) << row.what;
    } else {
      EXPECT_NEAR(iepe, row.iepe, 1e-4) << row.what;
    }
    EXPECT_EQ(port->bBinaryMsgReceived != FALSE, row.binary) << row.what;
    // The machine is back at the start: a sentence after it is parsed.
    Feed(Text(WithSum(kGga)));
    EXPECT_TRUE(HasKey("ILAT")) << row.what;
  }
}

// Input while ignored (before run start, point of sale) is emptied unread.
TEST_F(NmeaReceive, IgnoredInputIsDrainedAndNotParsed) {
  const QUEUE q = port->pSerialInfo->RxDataQueue;
  for (char c : WithSum(kGga)) {
    const U16 e = (U8)c;
    ASSERT_EQ(L_QUEUE_Put(q, &e), lsSUCCESS);
  }
  T_NMEA_vHandleReceive(TRUE, port);
  EXPECT_EQ(L_QUEUE_Inquire(q), 0);
  EXPECT_FALSE(HasKey("ILAT"));
  for (char c : WithSum(kGga)) {
    const U16 e = (U8)c;
    ASSERT_EQ(L_QUEUE_Put(q, &e), lsSUCCESS);
  }
  T_NMEA_vHandleReceive(FALSE, port);
  EXPECT_TRUE(HasKey("ILAT"));
}

}  // namespace
