// The sonar coprocessor on this machine: a stand-in program at the end of a
// sequenced-packet socket (see platform.h).
//
// On the board the device never goes away; here the stand-in may be stopped
// and started again while the unit runs. The descriptor the unit holds then
// stays the same: once the stand-in is gone the device traces it, fails each
// transfer and tries the socket again at the next one; when the stand-in is
// back the new connection takes the old descriptor's number, the last command
// block is handed to the new stand-in (it knows no sequence yet) and the
// transfers go on.
#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "source/platform/platform.h"

namespace {

struct DEVICE {
  std::string path;
  std::vector<unsigned char> command;  // the last command block handed over
  bool gone = false;                   // the stand-in went away
};

// Held over each transfer: one ping at a time reaches the device.
std::mutex s_lock;
// Never destroyed: the ping thread may still be in a transfer while the
// process ends.
std::map<int, DEVICE>& s_devices = *new std::map<int, DEVICE>;

// A connected socket for the path, or -1 with errno set.
int nConnect(const std::string& path) {
  struct sockaddr_un addr;
  memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0) {
    const int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  const int size = 1 << 20;
  (void)setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  (void)setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  return fd;
}

// The stand-in went away: traced once. The descriptor stays open (its
// number is kept for the next connection).
void vGone(DEVICE& d) {
  if (d.gone) return;
  d.gone = true;
  PLATFORM_vTrace("sonar: stand-in at %s gone; the device opens again when it is back", d.path.c_str());
}

long nSend(int fd, const void* data, size_t size) {
  for (;;) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    return (long)n;
  }
}

// For a device whose stand-in went away: a new connection under the old
// descriptor, given the last command block when bResend. FALSE while the
// stand-in is not back.
bool bReopen(int fd, DEVICE& d, bool bResend) {
  const int fresh = nConnect(d.path);
  if (fresh < 0) return false;
  if (dup2(fresh, fd) < 0) {
    close(fresh);
    return false;
  }
  close(fresh);
  d.gone = false;
  PLATFORM_vTrace("sonar: stand-in at %s back, device open again", d.path.c_str());
  if (bResend && !d.command.empty() && nSend(fd, d.command.data(), d.command.size()) < 0) {
    vGone(d);
    return false;
  }
  return true;
}

// The device of the descriptor, ready for a transfer; null when the
// descriptor is not a sonar device or its stand-in is still away.
DEVICE* pReady(int fd, bool bResend) {
  auto it = s_devices.find(fd);
  if (it == s_devices.end()) return nullptr;
  if (it->second.gone && !bReopen(fd, it->second, bResend)) return nullptr;
  return &it->second;
}

}  // namespace

int PLATFORM_nSonarOpen(const char* device) {
  const std::string path = PLATFORM_sResolvePath(device);
  const int fd = nConnect(path);
  if (fd < 0) {
    const int e = errno;
    if (e == ENAMETOOLONG) {
      PLATFORM_vTrace("sonar: device path too long: %s", path.c_str());
    } else {
      PLATFORM_vTrace("sonar: cannot open %s (%s)", path.c_str(), strerror(e));
    }
    errno = e;
    return -1;
  }
  std::lock_guard<std::mutex> guard(s_lock);
  s_devices[fd] = DEVICE{path, {}, false};
  return fd;
}

long PLATFORM_nSonarWrite(int fd, const void* block, size_t size) {
  // A packet of the request's size would read as a request: the device takes
  // no command block that short.
  if (size <= PLATFORM_SONAR_REQUEST_BYTES) return -1;
  std::lock_guard<std::mutex> guard(s_lock);
  DEVICE* d = pReady(fd, false);
  if (d == nullptr) {
    if (s_devices.count(fd) == 0) return nSend(fd, block, size);
    // Kept for the stand-in's return.
    s_devices[fd].command.assign((const unsigned char*)block, (const unsigned char*)block + size);
    return -1;
  }
  d->command.assign((const unsigned char*)block, (const unsigned char*)block + size);
  const long n = nSend(fd, block, size);
  if (n < 0) vGone(*d);
  return n;
}

long PLATFORM_nSonarRead(int fd, void* buffer, size_t size) {
  const unsigned char request[PLATFORM_SONAR_REQUEST_BYTES] = {
      (unsigned char)(size & 0xFF), (unsigned char)((size >> 8) & 0xFF), (unsigned char)((size >> 16) & 0xFF),
      (unsigned char)((size >> 24) & 0xFF)};
  std::lock_guard<std::mutex> guard(s_lock);
  DEVICE* d = pReady(fd, true);
  if (d == nullptr && s_devices.count(fd) != 0) return -1;
  if (nSend(fd, request, sizeof request) != (long)sizeof request) {
    if (d != nullptr) vGone(*d);
    return -1;
  }
  ssize_t n;
  do {
    n = recv(fd, buffer, size, 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    // The stand-in went away (an orderly end reads as 0 bytes).
    if (d != nullptr) vGone(*d);
    return -1;
  }
  return (long)n;
}

void PLATFORM_vSonarClose(int fd) {
  if (fd < 0) return;
  std::lock_guard<std::mutex> guard(s_lock);
  s_devices.erase(fd);
  close(fd);
}
