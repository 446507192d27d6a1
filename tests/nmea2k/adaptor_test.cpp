// The position adaptor: the followed GPS's values as the NMEA task's keys,
// and the GSV and GSA sentences built from the satellite table.
#include <string>
#include <vector>

#include "source/nmea2k/u_nmea_adaptor.h"
#include "tests/nmea2k/n2k_fixture.h"

namespace {

class N2kAdaptor : public N2kTest {
 protected:
  // The mails left by the unregistering are drained after the clock moves 2000 ms, so each test's
  // first Taken reads only mail its own steps caused.
  void SetUp() override {
    N2kTest::SetUp();
    U_NMEA_Adaptor_vUnregisterToNMEA2kView(0);  // the NMEA 2000 GPS is chosen; no satellites
    Advance(2000);
    while (void* m = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(m);
  }
  // Sends the raw 32 bits through the value union under instance 0; floats go in as their bit
  // pattern from N2KTEST_u32Bits.
  static void Adapt(DATA_ID id, U32 raw) {
    DB_DATA_TYPE v;
    v.u32Val = raw;
    U_NMEA_Adaptor_vDataAdapt(FALSE, id, 0, &v);
  }
  // On an empty mailbox the expectation fails and a zeroed message comes back, so the test goes on
  // without reading through a null pointer.
  static NMEA2K_MESSAGE Taken() {
    NMEA2K_MESSAGE copy{};
    void* m = L_MBOX_Receive(M_NMEA);
    EXPECT_NE(m, nullptr);
    if (m == nullptr) return copy;
    copy = *static_cast<NMEA2K_MESSAGE*>(m);
    H_MEMORY_vDumpMail(m);
    return copy;
  }
  // The six lines start zeroed, so lines the build left unwritten stay empty and are skipped; an
  // empty vector means the fetch reported nothing.
  static std::vector<std::string> Sentences() {
    char s[6][N2K_SENTENCE_SIZE] = {};
    if (!U_NMEA_Adaptor_bFetchSatellites(s)) return {};
    std::vector<std::string> out;
    for (auto& line : s)
      if (line[0] != '\0') out.emplace_back(line);
    return out;
  }
  static void Satellites(int count, int used) {
    for (int k = 0; k < count; ++k) {
      // Bit 31 marks the first `used` satellites as used, bits 16-23 carry 10+k and bits 8-15
      // carry 20+k. For example, k=0 gives 0x800A1400, which shows up in GSV as "01,20,010,30".
      const U32 status = (k < used ? 0x80000000u : 0) | (U32)(10 + k) << 16 | (U32)(20 + k) << 8;
      Adapt((DATA_ID)(DI_GNSS_PRN_1_STATUS + k), status);
      Adapt((DATA_ID)(DI_GNSS_SNR_1 + k), N2KTEST_u32Bits(30.0f + k));
    }
  }
};

TEST_F(N2kAdaptor, ValuesBecomeTheNmeaTasksKeys) {
  Adapt(DI_SPEED_OVER_GROUND_GPS_SPEED, N2KTEST_u32Bits(36.0f));
  NMEA2K_MESSAGE m = Taken();
  EXPECT_EQ(m.fcid, FCID("ISOG"));
  EXPECT_NEAR(m.dbdata.fVal, 10.0f, 1e-5);
  struct FIX {
    U32 raw, sent;
  };
  // Each pair maps a raw fix type to the value the NMEA task receives under IGSM.
  for (const FIX& f : {FIX{9, 1}, FIX{20, 3}, FIX{1, 3}, FIX{0, 1}, FIX{18, 3}}) {
    Adapt(DI_GPS_FIX_TYPE, f.raw);
    m = Taken();
    EXPECT_EQ(m.fcid, FCID("IGSM"));
    EXPECT_EQ(m.dbdata.u32Val, f.sent) << f.raw;
  }
  Adapt(DI_POSITION_2, N2KTEST_u32Bits(-78.5f));
  m = Taken();
  EXPECT_EQ(m.fcid, FCID("ILND"));
  EXPECT_FLOAT_EQ(m.dbdata.fVal, -78.5f);
  Adapt(DI_DEPTH, 0);  // not a GPS value
  EXPECT_EQ(L_MBOX_Receive(M_NMEA), nullptr);
}

TEST_F(N2kAdaptor, SatelliteSentences) {
  EXPECT_TRUE(Sentences().empty());  // none in view
  Advance(1500);
  Satellites(6, 0);
  const std::vector<std::string> six = Sentences();
  // Six satellites give one GSA and two GSV, with at most four satellites per GSV.
  ASSERT_EQ(six.size(), 3u);
  EXPECT_EQ(six[0], "NMGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0*55");
  EXPECT_EQ(six[1], "NMGSV,2,1,6,01,20,010,30,02,21,011,31,03,22,012,32,04,23,013,33,*55");
  EXPECT_EQ(six[2], "NMGSV,2,2,6,05,24,014,34,06,25,015,35,*55");
  // Within 1500 ms of the last build: nothing, outputs untouched.
  char s[6][N2K_SENTENCE_SIZE];
  // Filling the buffer with 'x' shows a refused fetch writes nothing.
  memset(s, 'x', sizeof s);
  EXPECT_FALSE(U_NMEA_Adaptor_bFetchSatellites(s));
  EXPECT_EQ(s[0][0], 'x');
  struct CASE {
    int count, used;
    size_t sentences;
    const char* head;
  };
  // Eight satellites need 2 GSV plus the GSA, 3 lines in all; twenty need 5 GSV plus the GSA, 6
  // lines.
  for (const CASE& c : {CASE{8, 2, 3, "NMGSV,2,1,8,"}, CASE{20, 12, 6, "NMGSV,5,1,20,"}}) {
    Advance(1500);
    Satellites(c.count, c.used);
    const std::vector<std::string> lines = Sentences();
    ASSERT_EQ(lines.size(), c.sentences) << c.count;
    EXPECT_EQ(lines[1].rfind(c.head, 0), 0u) << lines[1];
    // The ten characters of "NMGSA,A,3," come first, so the list of used satellites starts at
    // index 10.
    EXPECT_EQ(lines[0].find(c.used == 12 ? "01,02,03,04,05,06,07,08,09,10,11,12,0.0" : "01,02,,,,,,,,,,,0.0"), 10u)
        << lines[0];
  }
  // Satellites silent for more than 5 s drop out.
  Advance(5001);
  EXPECT_TRUE(Sentences().empty());
}

// Wire floats that become integers are clamped first.
TEST_F(N2kAdaptor, SignalToNoiseIsClamped) {
  // Out-of-range values are clamped: 1e30 becomes 255, negative and NaN become 00, and 254.6 is
  // cut to 254.
  const float snrs[] = {1e30f, -5.0f, NAN, 254.6f};
  const char* expected[] = {"255", "00", "00", "254"};
  for (size_t i = 0; i < std::size(snrs); ++i) {
    Advance(1500);
    Adapt(DI_GNSS_PRN_1_STATUS, 0);
    Adapt(DI_GNSS_SNR_1, N2KTEST_u32Bits(snrs[i]));
    const std::vector<std::string> lines = Sentences();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], std::string("NMGSV,1,1,1,01,00,000,") + expected[i] + ",*55") << snrs[i];
  }
}

}  // namespace
