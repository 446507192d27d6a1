// Threading test: also runs under ThreadSanitizer.
// With no receiver on serial port 0 for 20 s after run start, the NMEA task
// frees port 0 (back to 4800 baud) and stops waiting on it, while the AIS
// ports are still read: a sentence on port 2 is parsed afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "source/base/cmd_id.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/dd_uart.h"
#include "source/core/h_database.h"
#include "source/platform/platform.h"
#include "source/serial/serial_install.h"
#include "source/serial/t_nmea.h"
#include "source/serial/t_uart.h"
#include "tests/support/db_test_env.h"
#include "tests/serial/serial_peer.h"
#include "tests/support/wait_for.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

FOURCHARID Key(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }



TEST(NmeaRelease, SilentPortZeroIsFreedAndTheAisPortsAreStillRead) {
  TEST_vStartSerialAndNmea();
  const SerialPeer p0(0);
  EXPECT_TRUE(WaitFor([&] { return p0.Speed() == B38400; }));
  // 40 ticks of 500 ms: the release comes after 20 s.
  const auto start = std::chrono::steady_clock::now();
  while (T_UART_bChannelIsOwned(0) && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(T_UART_bChannelIsOwned(0));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(18));
  EXPECT_TRUE(WaitFor([&] { return p0.Speed() == B4800; }));

  // Port 2 is captured by its first "!" at a line start; a GGA there (before
  // any AIS sentence) is parsed at the AIS port's priority.
  const SerialPeer p2(2);
  const std::string gga = TEST_sNmeaLine('!', "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  bool parsed = false;
  for (int i = 0; i < 50 && !parsed; ++i) {
    p2.Write("\r\n" + gga);
    // The whole sentence: its position and, written after it, its fix.
    parsed = WaitFor([] {
      F32 lat = 0;
      U32 fix = 0;
      return H_DATABASE_bFetchFloat(Key("ILTD"), &lat) != FALSE && H_DATABASE_bFetchU32(Key("IPFI"), &fix) != FALSE;
    });
  }
  EXPECT_TRUE(parsed);
  EXPECT_TRUE(T_UART_bChannelIsOwned(2));
  DB_ATTRIBUTES attributes{};
  U32 value = 0;
  BOOLEAN valid = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchU32(Key("IPFI"), &value, &valid, &attributes));
  EXPECT_EQ(value, 1u);
}

}  // namespace
