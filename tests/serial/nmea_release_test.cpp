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

#include "common/cmd_id.h"
#include "common/u_convert.h"
#include "lsvc/lsvc.h"
#include "source/core/dd_uart.h"
#include "source/core/h_database.h"
#include "source/platform/platform.h"
#include "source/serial/serial_install.h"
#include "source/serial/t_nmea.h"
#include "source/serial/t_uart.h"
#include "tests/support/db_test_env.h"
#include "tests/support/wait_for.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

FOURCHARID Key(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

std::string Line(char start, const std::string& body) {
  U8 sum = 0;
  for (char c : body) sum ^= (U8)c;
  char tail[8];
  snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return std::string(1, start) + body + tail;
}

struct Peer {
  int fd = -1;
  explicit Peer(int port) {
    fd = open(PLATFORM_sSerialPeerName(port).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio;
    if (fd >= 0 && tcgetattr(fd, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(fd, TCSANOW, &tio);
    }
  }
  ~Peer() {
    if (fd >= 0) close(fd);
  }
  void Write(const std::string& s) const {
    for (size_t done = 0; done < s.size();) {
      const ssize_t n = write(fd, s.data() + done, s.size() - done);
      if (n > 0) done += (size_t)n;
    }
  }
  speed_t Speed() const {
    termios tio;
    return tcgetattr(fd, &tio) == 0 ? cfgetospeed(&tio) : B0;
  }
};

TEST(NmeaRelease, SilentPortZeroIsFreedAndTheAisPortsAreStillRead) {
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  DD_UART_vPublish();
  (void)H_DATABASE_bUpdateEverythingU32(Key("SDTM"), 0, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(Key("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  SERIAL_vInstall();
  ASSERT_EQ(L_TASK_Start(TASK_UARTTASK), lsSUCCESS);
  ASSERT_EQ(L_TASK_Start(TASK_NMEATASK), lsSUCCESS);
  ASSERT_TRUE(WaitFor([] {
    U32 v = 0;
    return H_DATABASE_bFetchU32(Key("TNME"), &v) != FALSE;
  }));
  auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  run->Cmd = CMD_ID_RUN_SYSTEM;
  ASSERT_EQ(L_MBOX_Send(M_NMEA, run, 3, 0), lsSUCCESS);
  ASSERT_TRUE(WaitFor([] { return T_UART_bChannelIsOwned(0) != FALSE; }));
  const Peer p0(0);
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
  const Peer p2(2);
  const std::string gga = Line('!', "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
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
