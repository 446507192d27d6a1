// The far end of a running unit's serial ports, for whole-program tests:
// each port is a pseudo-terminal that the unit lists in
// "$TESSIX_CWD/serial_ports" (port, device and pseudo-terminal).
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <string>

// The pseudo-terminal of a port of the unit installed in cwd; "" until the
// unit has written it.
inline std::string TEST_sSerialPty(const std::string& cwd, int wanted) {
  std::ifstream in(cwd + "/serial_ports");
  int port = -1;
  std::string device, pty;
  while (in >> port >> device >> pty) {
    if (port == wanted) return pty;
  }
  return "";
}

// The pseudo-terminal opened raw (no echo, no line editing); -1 when it
// cannot be. flags are added to O_RDWR | O_NOCTTY | O_CLOEXEC.
inline int TEST_nOpenSerialPty(const std::string& path, int flags = 0) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | flags);
  termios tio;
  if (fd >= 0 && tcgetattr(fd, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
  }
  return fd;
}

// "$" body "*hh" and the line end.
inline std::string TEST_sNmeaSentence(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= (unsigned char)c;
  char tail[8];
  snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}
