// Idle connections against the running unit, as a hostile peer makes them:
// with the unit's open-file limit lowered to 512, 300 connections to its
// alarm port that never send anything. The unit holds at most 128 of them,
// closes the rest at once and the held ones once the message deadline has
// passed, traces each condition once and then counts, and never runs out
// of descriptors.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../support/program_run.h"

namespace {

constexpr uint16_t ALARM_PORT = 50752;
constexpr int PEERS = 300;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A connection to the unit's alarm port; -1 when it was refused.
int nConnect(const std::string& address) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(ALARM_PORT);
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// TRUE once the unit has closed its end.
bool bClosedByUnit(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  char b;
  const ssize_t r = recv(fd, &b, 1, MSG_DONTWAIT);
  return r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

TEST(ProgramIdleConnections, SilentFloodIsBoundedAndClosed) {
  CProgram program;
  const OWN_ADDRESS own = TEST_OwnAddress();
  program.SetEnv("TESSIX_UNIT_ADDRESS", own.address);
  program.SetEnv("TESSIX_SLP_PORT", own.slp_port);
  std::thread driver;
  std::atomic<bool> started{false};
  size_t closed_early = 0, held_at_deadline = 0;
  bool all_closed = false, limited = false;
  RESULT r = program.Run({"quit_sec", "25"}, 90000, 0, [&](pid_t pid, const std::string&) {
    if (started.exchange(true)) return true;
    driver = std::thread([&, pid] {
      // The alarm task registers its port once the system runs.
      int first = -1;
      for (int i = 0; i < 300 && first < 0; ++i) {
        first = nConnect(own.address);
        if (first < 0) usleep(100000);
      }
      ASSERT_GE(first, 0) << "the alarm port never listened";
      rlimit lowered{512, 512};
      limited = prlimit(pid, RLIMIT_NOFILE, &lowered, nullptr) == 0;
      std::vector<int> peers{first};
      for (int i = 1; i < PEERS; ++i) {
        const int fd = nConnect(own.address);
        if (fd >= 0) peers.push_back(fd);
        if (i % 8 == 7) usleep(20000);  // the unit's listening queue never overflows
      }
      usleep(1000000);
      closed_early = (size_t)std::count_if(peers.begin(), peers.end(), bClosedByUnit);
      for (int i = 0; i < 200 && !all_closed; ++i) {
        all_closed = (size_t)std::count_if(peers.begin(), peers.end(), bClosedByUnit) == peers.size();
        if (!all_closed) usleep(50000);
      }
      held_at_deadline = peers.size() - closed_early;
      for (int fd : peers) close(fd);
    });
    return true;
  });
  if (driver.joinable()) driver.join();
  ASSERT_TRUE(limited);
  // 128 held, the rest closed at once; every one closed in the end.
  EXPECT_EQ(held_at_deadline, 128u) << sDescribe(r);
  EXPECT_EQ(closed_early, (size_t)PEERS - 128) << sDescribe(r);
  EXPECT_TRUE(all_closed) << sDescribe(r);
  // Each condition traced once and then counted, no descriptor shortage.
  EXPECT_EQ(Count(r.out, "GMSG: 128 connections held, a further one refused\n"), 1u) << sDescribe(r);
  EXPECT_LE(Count(r.out, "GMSG: 128 connections held, a further one refused"), 3u) << sDescribe(r);
  EXPECT_EQ(Count(r.out, "GMSG: connection sent nothing within 5000 ms, closed\n"), 1u) << sDescribe(r);
  EXPECT_EQ(Count(r.out, "GSOCKET_bAccept: socket accept failure"), 0u) << sDescribe(r);
  EXPECT_EQ(r.out.find("Too many open files"), std::string::npos) << sDescribe(r);
  // The unit ran on to its quit time.
  EXPECT_TRUE(r.exited) << sDescribe(r);
  EXPECT_EQ(r.status, 4) << sDescribe(r);
}

}  // namespace
