// Threading test: also runs under ThreadSanitizer.
// Mail of the running NMEA task: the heading-sensor and wireless-remote
// commands it sends on serial port 0 (checked at the port's far end), and
// the fix it builds from the NMEA 2000 GPS's values.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "source/nmea2k/n2k_packet.h"
#include "source/nmea2k/nmea2ksource.h"
#include "source/nmea2k/t_ethbcast.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/serial/serial_upcalls.h"
#include "source/serial/t_nmea.h"
#include "source/serial/t_uart.h"
#include "tests/serial/serial_peer.h"
#include "tests/support/db_test_env.h"
#include "tests/support/free_blocks.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"
#include "tests/support/wait_for.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

template <typename T>
T* NewMail(CMD_ID cmd) {
  auto* m = static_cast<T*>(H_MEMORY_pvMalloc(sizeof(T)));
  memset(m, 0, sizeof(T));
  reinterpret_cast<GENERIC_MESSAGE*>(m)->Cmd = cmd;
  return m;
}

template <typename T>
void Post(T* m) {
  ASSERT_EQ(L_MBOX_Send(M_NMEA, m, 3, 0), lsSUCCESS);
}

// The marker command's whole line.
const std::string kMarker = TEST_sNmeaLine('$', "PVRQ151,2");

// What the unit sends on port 0 until the text arrives (or 30 s pass: a
// loaded machine under the thread checker can take seconds).
std::string SentUntil(const SerialPeer& peer, const std::string& wanted) {
  std::string got;
  for (int i = 0; i < 300 && got.find(wanted) == std::string::npos; ++i) got += peer.ReadFor(100);
  return got;
}

class NmeaMail : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vStartSerialAndNmea(); }
};

// The commands go out with their checksum; values out of range, and a baud
// rate the sensor does not have, send nothing.
TEST_F(NmeaMail, HeadingSensorCommands) {
  const SerialPeer peer(0);
  // What went out before (the receiver's switch to NMEA at run start) is read
  // up to a first marker.
  auto* first = NewMail<COMPASS_S8_MSG>(CMD_ID_COMPASS_TEST_CMD);
  first->s8Value = 2;
  Post(first);
  (void)SentUntil(peer, kMarker);
  struct Row {
    CMD_ID cmd;
    int value;
    const char* sent;  // nullptr: nothing
  };
  const Row rows[] = {
      {CMD_ID_COMPASS_HDG_RATE, 5, "$PVRQ153,5*"}, {CMD_ID_COMPASS_HDG_RATE, 11, nullptr},
      {CMD_ID_COMPASS_PNR_RATE, 10, "$PVRQ154,10*"}, {CMD_ID_COMPASS_TEST_CMD, 6, nullptr},
      {CMD_ID_COMPASS_MODE_CMD, 1, "$PVRQ150,1*"}, {CMD_ID_COMPASS_BAUD_RATE, 19200, nullptr},
  };
  for (const Row& row : rows) {
    if (row.cmd == CMD_ID_COMPASS_BAUD_RATE) {
      auto* m = NewMail<COMPASS_BAUD_MSG>(row.cmd);
      m->u32Baud = (U32)row.value;
      Post(m);
    } else {
      auto* m = NewMail<COMPASS_S8_MSG>(row.cmd);
      m->s8Value = (S8)row.value;
      Post(m);
    }
    // A marker behind it: what came before the marker's answer is the row's.
    auto* marker = NewMail<COMPASS_S8_MSG>(CMD_ID_COMPASS_TEST_CMD);
    marker->s8Value = 2;
    Post(marker);
    const std::string got = SentUntil(peer, kMarker);
    const std::string before = got.substr(0, got.find(kMarker));
    if (row.sent == nullptr) {
      EXPECT_EQ(before, "") << row.cmd << " " << row.value;
      continue;
    }
    const std::string body = std::string(row.sent + 1, strlen(row.sent) - 2);
    EXPECT_EQ(before, TEST_sNmeaLine('$', body)) << row.cmd << " " << row.value;
  }
  EXPECT_EQ(peer.Speed(), B38400);
  auto* baud = NewMail<COMPASS_BAUD_MSG>(CMD_ID_COMPASS_BAUD_RATE);
  baud->u32Baud = 9600;
  Post(baud);
  const std::string baudLine = TEST_sNmeaLine('$', "PVRQ152,9600");
  EXPECT_NE(SentUntil(peer, baudLine).find(baudLine), std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return peer.Speed() == B9600; }));
  baud = NewMail<COMPASS_BAUD_MSG>(CMD_ID_COMPASS_BAUD_RATE);
  baud->u32Baud = 38400;
  Post(baud);
  EXPECT_TRUE(WaitFor([&] { return peer.Speed() == B38400; }));
}

// A command to the remote's dongle goes out on port 0; its checksum goes to
// the remote task only while that task's mailbox key exists.
TEST_F(NmeaMail, RemoteCommandAndItsChecksum) {
  const SerialPeer peer(0);
  while (void* m = L_MBOX_Receive(M_BT_REMOTE)) H_MEMORY_vDumpMail(m);
  for (bool listening : {false, true}) {
    if (listening) {
      (void)H_DATABASE_bUpdateEverythingU32(FCID("TBTR"), M_BT_REMOTE, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    }
    auto* m = NewMail<MSG_BLUETOOTH_REMOTE_GENERIC>(CMD_ID_BLUETOOTH_REMOTE_TX);
    m->eMsgtype = BLUETOOTH_TYPE_SET_MODE;
    m->u8Value = 0x4A;
    Post(m);
    const std::string line = TEST_sNmeaLine('$', "PVRQ126,4a");
    EXPECT_NE(SentUntil(peer, line).find(line), std::string::npos);
    if (!listening) {
      EXPECT_EQ(L_MBOX_Receive(M_BT_REMOTE), nullptr);
      continue;
    }
    void* got = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (got = L_MBOX_Receive(M_BT_REMOTE)) != nullptr; }));
    ASSERT_NE(got, nullptr);
    auto* reply = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(got);
    EXPECT_EQ(reply->Header.Cmd, CMD_ID_BLUETOOTH_REMOTE_RX);
    EXPECT_EQ(reply->eMsgtype, BLUETOOTH_TYPE_CHECKSUM);
    EXPECT_EQ(reply->u8Value, T_NMEA_u8Checksum("PVRQ126,4a"));
    H_MEMORY_vDumpMail(got);
  }
  H_DATABASE_vDeleteEntry(FCID("TBTR"));
}

// The NMEA 2000 GPS's fix is parsed only once position (from the intake),
// course, speed and date-time have each arrived.
TEST_F(NmeaMail, Nmea2kFixOnceEveryPartArrived) {
  // The NMEA 2000 GPS that the intake follows reports its position first.
  (void)NMEA2kSource_bSetUp();
  const char kGps[] = "GATEWAY\nVQZ,GPS2000,Instance 0\n42";
  T_ETHBCAST_vAddGPSinfo(kGps, 42, 0);
  T_ETHBCAST_vSwtichGPS();
  const std::pair<DATA_ID, float> fixes[] = {{DI_POSITION_1, 48.1173f}, {DI_POSITION_2, -11.5f}};
  for (const auto& [id, degrees] : fixes) {
    U8 packet[N2K_PACKET_SIZE];
    U32 bits = 0;
    memcpy(&bits, &degrees, sizeof bits);
    N2K_vBuild(packet, id, D_FLOAT, bits, kGps, 0);
    ASSERT_TRUE(T_ETHBCAST_bHandleDatagram(packet, sizeof packet));
  }
  const SerialPeer peer(0);
  // A command behind the position mail: once it is sent, the position was taken.
  auto* first = NewMail<COMPASS_S8_MSG>(CMD_ID_COMPASS_TEST_CMD);
  first->s8Value = 2;
  Post(first);
  EXPECT_NE(SentUntil(peer, kMarker).find(kMarker), std::string::npos);
  H_DATABASE_vDeleteEntry(FCID("ILTD"));
  H_DATABASE_vDeleteEntry(FCID("ILND"));
  struct Part {
    const char* key;
    DB_DATA_TYPE value;
  };
  DB_DATA_TYPE course{}, speed{}, time{};
  course.fVal = 84.5f;
  speed.fVal = 2.0f;
  time.u32Val = 1773232519u;  // 2026-03-11 12:35:19
  const Part parts[] = {{"IHDG", course}, {"ISOG", speed}, {"IDTM", time}};
  F32 lat = 0, lon = 0;
  for (const Part& part : parts) {
    EXPECT_FALSE(H_DATABASE_bFetchFloat(FCID("ILTD"), &lat)) << "before " << part.key;
    auto* m = NewMail<NMEA2K_MESSAGE>(CMD_ID_NMEA2K_MESSAGE);
    m->fcid = MAKE_FOURCHARID(part.key[0], part.key[1], part.key[2], part.key[3]);
    m->dbdata = part.value;
    Post(m);
    // A command behind it: once it is sent, the part was taken.
    auto* marker = NewMail<COMPASS_S8_MSG>(CMD_ID_COMPASS_TEST_CMD);
    marker->s8Value = 2;
    Post(marker);
    EXPECT_NE(SentUntil(peer, kMarker).find(kMarker), std::string::npos);
  }
  ASSERT_TRUE(WaitFor([&] { return H_DATABASE_bFetchFloat(FCID("ILND"), &lon) != FALSE; }));
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("ILTD"), &lat));
  EXPECT_NEAR(lat, 48.1173, 1e-4);
  EXPECT_NEAR(lon, -11.5, 1e-4);
  U32 date = 0;
  EXPECT_TRUE(WaitFor([&] { return H_DATABASE_bFetchU32(FCID("IDTM"), &date) != FALSE && date == 1773232519u; }));
  // Six satellites in view, the first two used for the fix: the adaptor
  // hands them on as GSA and GSV with the next part of the fix (at most
  // every 1.5 s, so the course is sent again until they are there).
  for (U32 k = 0; k < 6; ++k) {
    const U32 status = (k < 2 ? 0x80000000u : 0) | (10 + k) << 16 | (20 + k) << 8;
    const float snr = 30.0f + (float)k;
    U32 snrBits = 0;
    memcpy(&snrBits, &snr, sizeof snrBits);
    U8 packet[N2K_PACKET_SIZE];
    N2K_vBuild(packet, DI_GNSS_PRN_1_STATUS + k, D_UNSIGNED32, status, kGps, 0);
    ASSERT_TRUE(T_ETHBCAST_bHandleDatagram(packet, sizeof packet));
    N2K_vBuild(packet, DI_GNSS_SNR_1 + k, D_FLOAT, snrBits, kGps, 0);
    ASSERT_TRUE(T_ETHBCAST_bHandleDatagram(packet, sizeof packet));
  }
  // The satellites, read by the NMEA task's own GSA and GSV parsers into
  // the sky-view keys the GPS diagnostic view shows: the two used first,
  // marked, then the others; the slots after them empty.
  U32 mode = 0, sat0 = 0;
  EXPECT_TRUE(WaitFor([&] {
    if (H_DATABASE_bFetchU32(T_NMEA_fcidSatelliteKey(0), &sat0) && sat0 != 0) return true;
    auto* m = NewMail<NMEA2K_MESSAGE>(CMD_ID_NMEA2K_MESSAGE);
    m->fcid = FCID("IHDG");
    m->dbdata = course;
    Post(m);
    usleep(20000);
    return false;
  }));
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("IGSM"), &mode) && mode == 3);
  for (int slot = 0; slot < 8; ++slot) {
    U32 sat = 0xDEADu;
    (void)H_DATABASE_bFetchU32(T_NMEA_fcidSatelliteKey(slot), &sat);
    if (slot >= 6) {
      EXPECT_EQ(sat, 0u) << slot;
      continue;
    }
    EXPECT_EQ(sat & 0xFFu, (U32)slot + 1) << slot;
    EXPECT_EQ((sat & 0x80000000u) != 0, slot < 2) << std::hex << sat;
    EXPECT_NE(sat & 0x7FFFFF00u, 0u) << slot;
  }
  // The GPS diagnostic view shows them: six in the sky and in the bars,
  // satellites 1 and 2 marked used, the fix and the time of the GPS.
  Canvas canvas(800, 600);
  T_NMEA_vDrawDiagnosticView(canvas.bmp(), nullptr);
  ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch,
                      "serial/gps_diagnostic_view_nmea2k");
}

// Received messages handed to the task give their mail back: the blocks of
// a few hundred of them are free again once a marker behind them answers.
TEST_F(NmeaMail, ReceivedMessagesGiveTheirMailBack) {
  const SerialPeer peer(0);
  auto* first = NewMail<COMPASS_S8_MSG>(CMD_ID_COMPASS_TEST_CMD);
  first->s8Value = 2;
  Post(first);
  (void)SentUntil(peer, kMarker);
  const int before = memtest::FreeBlocks();
  constexpr int COUNT = 200;
  for (int n = 0; n < COUNT; ++n) Post(memtest::NewOrphanReceive(M_GMSG_TEST));
  auto* marker = NewMail<COMPASS_S8_MSG>(CMD_ID_COMPASS_TEST_CMD);
  marker->s8Value = 2;
  Post(marker);
  ASSERT_NE(SentUntil(peer, kMarker).find(kMarker), std::string::npos);
  // The marker's own mail may still be on its way back.
  EXPECT_TRUE(WaitFor([&] { return memtest::FreeBlocks() > before - COUNT / 4; }))
      << before - memtest::FreeBlocks() << " blocks kept";
}

}  // namespace
