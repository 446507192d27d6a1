// The far end of one of the unit's serial ports, for the serial tests, and
// the start of the serial-port and NMEA tasks as the unit runs them.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "source/base/cmd_id.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/dd_uart.h"
#include "source/core/h_database.h"
#include "source/platform/platform.h"
#include "source/serial/serial_install.h"
#include "source/serial/t_uart.h"
#include "tests/support/own_address.h"
#include "tests/support/wait_for.h"

// The port's pseudo-terminal, raw and non-blocking.
struct SerialPeer {
  int fd = -1;
  explicit SerialPeer(int port) {
    fd = open(PLATFORM_sSerialPeerName(port).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio;
    if (fd >= 0 && tcgetattr(fd, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(fd, TCSANOW, &tio);
    }
  }
  ~SerialPeer() {
    if (fd >= 0) close(fd);
  }
  SerialPeer(const SerialPeer&) = delete;
  SerialPeer& operator=(const SerialPeer&) = delete;
  void Write(const std::string& bytes) const {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += (size_t)n;
    }
  }
  // What the unit sends within ms milliseconds.
  std::string ReadFor(int ms) const {
    std::string got;
    for (int waited = 0; waited < ms; waited += 20) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, (size_t)n);
      }
    }
    return got;
  }
  speed_t Speed() const {
    termios tio;
    return tcgetattr(fd, &tio) == 0 ? cfgetospeed(&tio) : B0;
  }
};

// A sentence with its checksum and line end: start is '$' or '!'.
inline std::string TEST_sNmeaLine(char start, const std::string& body) {
  U8 sum = 0;
  for (char c : body) sum ^= (U8)c;
  char tail[8];
  snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return std::string(1, start) + body + tail;
}

// The serial-port and NMEA tasks started in normal operation and running
// the system: the NMEA task then holds port 0.
inline void TEST_vStartSerialAndNmea(void) {
  // The NMEA 2000 intake that the NMEA task may start listens on this
  // process's own address, not on every address, where the gateways and
  // simulators of other tests on this machine send.
  static const OWN_ADDRESS own = TEST_OwnAddress();
  (void)setenv("TESSIX_UNIT_ADDRESS", own.address.c_str(), 0);
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  DD_UART_vPublish();
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 0, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  SERIAL_vInstall();
  ASSERT_EQ(L_TASK_Start(TASK_UARTTASK), lsSUCCESS);
  ASSERT_EQ(L_TASK_Start(TASK_NMEATASK), lsSUCCESS);
  ASSERT_TRUE(WaitFor([] {
    U32 v = 0;
    return H_DATABASE_bFetchU32(FCID("TNME"), &v) != FALSE;
  }));
  auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  run->Cmd = CMD_ID_RUN_SYSTEM;
  ASSERT_EQ(L_MBOX_Send(M_NMEA, run, 3, 0), lsSUCCESS);
  ASSERT_TRUE(WaitFor([] { return T_UART_bChannelIsOwned(0) != FALSE; }));
}
