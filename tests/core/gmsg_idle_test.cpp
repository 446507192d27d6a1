// Threading test
// Connections that peers open and then leave silent: with the open-file
// limit lowered so that the unit runs out of descriptors, accepting fails,
// and the message layer then rests its listening socket instead of trying
// again at once (little processor time, one trace line); a connection that
// has not begun a message within the deadline is closed, which frees
// descriptors, and a waiting peer is then accepted and served. At most
// GMSG_MAX_ACCEPTED_CONNECTIONS are held at once: one more is closed at
// once, and every one of them is closed once its deadline passes.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "../support/db_test_env.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "tests/support/gmsg_pump.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
const bool s_bAddress = (setenv("TESSIX_UNIT_ADDRESS", "127.0.34.1", 1), true);
const bool s_bInstalled = (CORE_vInstall(), true);

const U32 LOCAL = GSOCKET_u32Address(127, 0, 34, 1);
const U32 PEER = GSOCKET_u32Address(127, 0, 34, 2);
const U16 PORT = (U16)(20000 + (getpid() + 7000) % 20000);

std::mutex s_lock;
std::vector<U32> s_bodies;  // of the messages the registered task received

BOOLEAN bRecord(MBOX, GMSG_INFO* info, void*, void*) {
  std::lock_guard<std::mutex> g(s_lock);
  s_bodies.push_back(*static_cast<const U32*>(info->pStructMsg));
  return TRUE;
}
const GMSG_MAP_INFO s_map[] = {{GMSG_ID_TEST_01, &bRecord, &DT_UNSIGNED32, nullptr, nullptr},
                               {0, nullptr, nullptr, nullptr, nullptr}};

long long TEST_llNowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Waits in real time, up to limit_ms, for what the unit's tasks bring about.
template <typename F>
bool TEST_bWaitFor(F done, long long limit_ms) {
  const long long end = TEST_llNowMs() + limit_ms;
  while (!done()) {
    if (TEST_llNowMs() > end) return false;
    usleep(10000);
  }
  return true;
}

bool bReceived(U32 body) {
  std::lock_guard<std::mutex> g(s_lock);
  return std::find(s_bodies.begin(), s_bodies.end(), body) != s_bodies.end();
}

// A peer's socket at 127.0.34.2, not yet connected.
int nPeerSocket() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  EXPECT_GE(fd, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = PEER;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
  return fd;
}

// Begins the peer's connection without waiting (it may complete later).
int nConnect(int fd = nPeerSocket()) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = LOCAL;
  to.sin_port = htons(PORT);
  const int r = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  EXPECT_TRUE(r == 0 || errno == EINPROGRESS) << strerror(errno);
  return fd;
}

// Writes one whole message with the body given (the connection completes
// first; what the unit has not accepted yet waits in the socket).
void vSend(int fd, U32 body) {
  ASSERT_GT(GSOCKET_nWait(fd, TRUE, 5000), 0);
  GMSG_ADDRESS from, to;
  GMSG_vMakeSocketAddress(&from, PEER, PORT + 1);
  GMSG_vMakeSocketAddress(&to, LOCAL, PORT);
  GMSG_INFO info;
  ASSERT_TRUE(GMSG_bCompose(&info, &from, &to, GMSG_ID_TEST_01, &DT_UNSIGNED32, &body, 1, GMSG_NO_TOKEN, 0, FALSE, 0));
  const ssize_t size = GMSG_HEADER_SIZE + info.Header.u32MsgSize;
  EXPECT_EQ(send(fd, info.pu8Block, (size_t)size, MSG_NOSIGNAL), size);
  GMSG_bFree(&info);
}

// TRUE once the unit has closed its end (end of stream or reset).
bool bClosedByUnit(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  U8 b;
  const ssize_t r = recv(fd, &b, 1, MSG_DONTWAIT);
  return r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

size_t nClosed(const std::vector<int>& fds) {
  return (size_t)std::count_if(fds.begin(), fds.end(), bClosedByUnit);
}

double dCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

size_t nLines(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The trace written while it lives; whatever it holds goes to the error
// stream when the test fails (the failure messages are among it).
class TraceCapture {
 public:
  TraceCapture() { testing::internal::CaptureStdout(); }
  ~TraceCapture() { (void)Text(); }
  const std::string& Text() {
    if (!done_) {
      done_ = true;
      text_ = testing::internal::GetCapturedStdout();
      if (testing::Test::HasFailure()) fprintf(stderr, "%s", text_.c_str());
    }
    return text_;
  }

 private:
  bool done_ = false;
  std::string text_;
};

// Lowers the soft open-file limit while it lives.
class LoweredLimit {
 public:
  explicit LoweredLimit(rlim_t limit) {
    getrlimit(RLIMIT_NOFILE, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = limit;
    ok_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~LoweredLimit() { Restore(); }
  bool Ok() const { return ok_; }
  void Restore() {
    if (ok_) setrlimit(RLIMIT_NOFILE, &old_);
    ok_ = false;
  }

 private:
  rlimit old_{};
  bool ok_ = false;
};

class IdleConnections : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_vInit();
    L_TASK_Start(TASK_GMSGTASK);
    L_TASK_Start(TASK_GMSGSOCKETTASK);
    ASSERT_TRUE(U_GMSG_bRegisterMailbox(M_GMSG_TEST, RES_GMSG_TEST, SEMA_GMSG_TEST, s_map, PORT));
    s_pump.Start(M_GMSG_TEST, nullptr);
    // One message through the pump before any test lowers the limit: its
    // thread is running then (the sanitizers' checks at a thread's start
    // need a descriptor of their own).
    const int fd = nConnect();
    vSend(fd, 0);
    ASSERT_TRUE(TEST_bWaitFor([] { return bReceived(0); }, 5000));
    close(fd);
  }
  static void TearDownTestSuite() { s_pump.Stop(); }
  static GmsgPump s_pump;
};
GmsgPump IdleConnections::s_pump;

TEST_F(IdleConnections, OutOfDescriptorsTheListenerRestsAndSilentPeersAreClosed) {
  TraceCapture capture;
  // Room for eight more descriptors: the peers' sockets are all made before
  // the limit is lowered, and connected after it (a connect needs none).
  const int talker = nPeerSocket();
  std::vector<int> silent;
  for (int i = 0; i < 8; ++i) silent.push_back(nPeerSocket());
  const int late = nPeerSocket();  // accepted only once descriptors are free again
  // The limit bounds descriptor numbers, not their count: an inherited
  // descriptor above the lowest free one takes one of the eight numbers, so
  // the limit is put past the eighth number that is free.
  int free_found = 0;
  int next = 0;
  for (; free_found < 8; ++next) {
    if (fcntl(next, F_GETFD) < 0 && errno == EBADF) ++free_found;
  }
  LoweredLimit limit((rlim_t)next);
  ASSERT_TRUE(limit.Ok());
  const long long start = TEST_llNowMs();
  nConnect(talker);
  for (int fd : silent) nConnect(fd);
  nConnect(late);

  vSend(talker, 1);
  vSend(late, 2);
  EXPECT_TRUE(TEST_bWaitFor([] { return bReceived(1); }, 3000));
  // Accept now fails: 1.5 s of it cost little processor time.
  const double cpu = dCpuSeconds();
  usleep(1500000);
  EXPECT_LT(dCpuSeconds() - cpu, 0.3);
  EXPECT_FALSE(bReceived(2));
  EXPECT_EQ(nClosed(silent), 0u);
  // Within the deadline nothing is closed; past it the silent ones are, and
  // the peer that spoke keeps its connection.
  EXPECT_TRUE(TEST_bWaitFor([&] { return nClosed(silent) > 0; }, 8000));
  EXPECT_GE(TEST_llNowMs() - start, (long long)GMSG_RECEIVE_DEADLINE_MS - 200);
  EXPECT_FALSE(bClosedByUnit(talker));
  // With descriptors free again the waiting peer is accepted and served.
  EXPECT_TRUE(TEST_bWaitFor([] { return bReceived(2); }, 5000));
  limit.Restore();

  const std::string trace = capture.Text();
  EXPECT_EQ(nLines(trace, "GSOCKET_bAccept: socket accept failure"), 1u) << trace;
  EXPECT_EQ(nLines(trace, "GMSG: connection sent nothing within 5000 ms, closed"), 1u) << trace;
  close(talker);
  close(late);
  for (int fd : silent) close(fd);
}

TEST_F(IdleConnections, AtMostTheBoundIsHeldAndEveryOneIsClosedAfterTheDeadline) {
  TraceCapture capture;
  std::vector<int> peers;
  for (U32 i = 0; i < GMSG_MAX_ACCEPTED_CONNECTIONS + 2; ++i) {
    peers.push_back(nConnect());
    ASSERT_GT(GSOCKET_nWait(peers.back(), TRUE, 5000), 0);
    // A few at a time, so that the unit's listening queue never overflows
    // (a refused handshake would only be tried again a second later).
    if (i % 8 == 7) usleep(20000);
  }
  // The two beyond the bound are closed at once, the rest held.
  EXPECT_TRUE(TEST_bWaitFor([&] { return nClosed(peers) >= 2; }, 3000));
  usleep(300000);
  EXPECT_EQ(nClosed(peers), 2u);
  EXPECT_TRUE(TEST_bWaitFor([&] { return nClosed(peers) == peers.size(); }, 8000));
  const std::string trace = capture.Text();
  EXPECT_EQ(nLines(trace, "GMSG: 128 connections held, a further one refused"), 1u) << trace;
  for (int fd : peers) close(fd);
}

}  // namespace
