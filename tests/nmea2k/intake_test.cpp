// The intake's datagram checks, in their order, and what a taken datagram
// does to the registry and the value store.
#include <math.h>

#include <vector>

#include "tests/nmea2k/n2k_fixture.h"

namespace {

const std::string kDepth = N2KTEST_sText("DEP2000", 0);

// A datagram of any length: the item's fields where they fit, the end tag at
// the last four bytes and the CRC over length - 10 bytes.
std::vector<U8> Datagram(size_t length, U32 id = DI_DEPTH, U16 lenField = 86, U8 version = 1) {
  std::vector<U8> p(length, 0);
  N2K_vPut32(p.data(), N2K_START_TAG);
  if (length >= 10) N2K_vPut16(p.data() + 6, lenField);
  if (length > 8) p[8] = version;
  if (length >= 28) {
    N2K_vPut32(p.data() + 20, N2KTEST_u32Bits(12.5f));
    N2K_vPut32(p.data() + 24, id);
  }
  if (length >= 92) memcpy(p.data() + 28, kDepth.data(), kDepth.size());
  N2K_vPut32(p.data() + length - 4, N2K_END_TAG);
  N2K_vPut16(p.data() + 4, N2K_u16Crc(p.data(), length));
  return p;
}

struct CASE {
  const char* what;
  std::vector<U8> packet;
  N2K_CHECK expected;
};

std::vector<U8> Corrupt(std::vector<U8> p, size_t at) {
  p[at] ^= 0x40;
  return p;
}

TEST_F(N2kTest, DatagramChecksInOrder) {
  std::vector<U8> crcless = Datagram(96);
  crcless[40] ^= 1;  // a text byte changed after the CRC was made
  std::vector<U8> unpadded = Datagram(98);
  const CASE cases[] = {
      {"the item, 96 bytes", Datagram(96), N2K_ACCEPTED},
      {"100 bytes, end tag last", Datagram(100), N2K_ACCEPTED},
      {"30 bytes", Datagram(30), N2K_BAD_FRAME},
      {"98 bytes (not a multiple of 4)", unpadded, N2K_BAD_FRAME},
      {"start tag", Corrupt(Datagram(96), 1), N2K_BAD_FRAME},
      {"end tag", Corrupt(Datagram(96), 94), N2K_BAD_FRAME},
      {"CRC", crcless, N2K_BAD_CRC},
      {"32 bytes, tags and CRC right", Datagram(32), N2K_SHORT},
      {"len 85", Datagram(96, DI_DEPTH, 85), N2K_OTHER_FORM},
      {"version 2", Datagram(96, DI_DEPTH, 86, 2), N2K_OTHER_FORM},
      {"data id 334", Datagram(96, 334), N2K_BAD_DATA_ID},
      {"data id 333", Datagram(96, 333), N2K_ACCEPTED},
  };
  for (const CASE& c : cases) {
    N2K_ITEM item;
    EXPECT_EQ(N2K_eCheck(c.packet.data(), c.packet.size(), &item), c.expected) << c.what;
    EXPECT_EQ(T_ETHBCAST_bHandleDatagram(c.packet.data(), c.packet.size()) != FALSE,
              c.expected == N2K_ACCEPTED && strcmp(c.what, "data id 333") != 0)
        << c.what;
  }
  // Only the two good items were stored: one depth source, one value.
  EXPECT_EQ(NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceDepth), 2u);
  EXPECT_FLOAT_EQ(Shown(DI_DEPTH), 12.5f);
}

TEST_F(N2kTest, HeartbeatKeepsTheGatewayAndIsNotStored) {
  NMEA2kSource_bDataRefresh(0);
  Advance(6000);
  NMEA2kSource_bDataRefresh(0);
  ASSERT_FALSE(NMEA2kSource_bIsNMEA2kGatewayConnected());
  EXPECT_TRUE(Send(DI_MAX, N2K_HEARTBEAT_MARK, "GATEWAY\nVQZ,GW2000,Instance 0\n1", D_UNSIGNED32));
  EXPECT_TRUE(NMEA2kSource_bIsNMEA2kGatewayConnected());
  EXPECT_FALSE(NMEA2kSource_bIsSourceValid());
  for (U32 t = 0; t < e_NMEA2kSourceMAX; ++t)
    EXPECT_LE(NMEA2kSource_u32GetSourceCount((E_SOURCE_TYPE)t), 1u) << "type " << t;
  Advance(5000);
  NMEA2kSource_bDataRefresh(0);
  EXPECT_TRUE(NMEA2kSource_bIsNMEA2kGatewayConnected());
  Advance(1);
  NMEA2kSource_bDataRefresh(0);
  EXPECT_FALSE(NMEA2kSource_bIsNMEA2kGatewayConnected());
  // Id 333 that is no heartbeat indexes no value table: dropped.
  EXPECT_FALSE(Send(DI_MAX, 7, kDepth, D_UNSIGNED32));
}

// GPS units discovered by the network task: the present one with the
// greatest serial is followed; an eleventh is not added.
TEST_F(N2kTest, GpsTableFollowsTheGreatestSerial) {
  T_ETHBCAST_vAddGPSinfo(N2KTEST_sText("GPS2000", 0, "5").c_str(), 5, 0);
  T_ETHBCAST_vAddGPSinfo(N2KTEST_sText("GPS2000", 0, "9").c_str(), 9, 1);
  T_ETHBCAST_vSwtichGPS();
  EXPECT_EQ(T_ETHBCAST_u8FollowedGPS(), 1);
  for (int n = 2; n < 12; ++n) T_ETHBCAST_vAddGPSinfo(N2KTEST_sText("GPS2000", n).c_str(), 100 + n, (U8)n);
  EXPECT_EQ(T_ETHBCAST_u8GPSCount(), N2K_MAX_GPS);
  // The followed GPS's position becomes the unit's NMEA 2000 position.
  EXPECT_TRUE(SendF(DI_POSITION_1, 10.5f, N2KTEST_sText("GPS2000", 0, "5")));
  double lat = 0, lon = 0;
  ASSERT_TRUE(T_ETHBCAST_bFetctNMEA2kPosition(&lat, &lon));
  EXPECT_NE(lat, 10.5);
  T_ETHBCAST_vSwtichGPS();
  const U8 followed = T_ETHBCAST_u8FollowedGPS();
  EXPECT_EQ(followed, 9);  // serial 109, the greatest now
  EXPECT_TRUE(SendF(DI_POSITION_1, 20.25f, N2KTEST_sText("GPS2000", 9)));
  EXPECT_TRUE(SendF(DI_POSITION_2, -30.5f, N2KTEST_sText("GPS2000", 9)));
  ASSERT_TRUE(T_ETHBCAST_bFetctNMEA2kPosition(&lat, &lon));
  EXPECT_DOUBLE_EQ(lat, 20.25);
  EXPECT_DOUBLE_EQ(lon, -30.5);
}

// The simulator: the GPS sits west of Greenwich, where it says; the tank of
// row 38 climbs 0.05 a second to 0.25 and falls back.
TEST_F(N2kTest, SimulatorTankAndPosition) {
  std::vector<float> levels;
  for (int tick = 0; tick < 160; ++tick) {
    T_ETHBCAST_vSimulatorTick();
    if (tick % 10 == 9) levels.push_back(Shown(DI_TANK_FUEL0_LEVEL));
  }
  const float expected[] = {0.05f, 0.10f, 0.15f, 0.20f, 0.25f, 0.25f, 0.20f, 0.15f,
                            0.10f, 0.05f, 0.0f,  0.0f,  0.05f, 0.10f, 0.15f, 0.20f};
  ASSERT_EQ(levels.size(), std::size(expected));
  for (size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], expected[i], 1e-4) << "second " << i + 1;
  double lat = 0, lon = 0;
  ASSERT_TRUE(T_ETHBCAST_bFetctNMEA2kPosition(&lat, &lon));
  EXPECT_NEAR(lat, 26.30124, 1e-6);
  EXPECT_NEAR(lon, -78.47445, 1e-6);
  EXPECT_NEAR(Shown(DI_POSITION_2), -78.47445f, 1e-4);
  // Four engine sources: the first two heard carry instances 1 and 2.
  EXPECT_EQ(NMEA2kSource_u32GetEngineCount(), 4u);
  EXPECT_FALSE(isnan(Shown(DI_ENGINE0_RPM)));
  EXPECT_GE(Shown(DI_ENGINE1_RPM), 3001.0f);
}

}  // namespace
