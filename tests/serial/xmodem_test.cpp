// Threading test: also runs under ThreadSanitizer.
// XMODEM-1K over serial channel 0 against lrzsz's sx and rx at the port's
// far end, through a relay that can corrupt a byte or lose an ACK: both
// directions with 0, 1, 1024, 2500 and 300 000 bytes, block numbers past
// 255, a repeated block after a lost ACK, a block function on each side.
#include <fcntl.h>
#include <string.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "source/serial/u_xmodem.h"
#include "tests/serial/serial_peer.h"
#include "tests/support/db_test_env.h"
#include "tests/support/wait_for.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();
constexpr U8 kChannel = 0;  // the PC link's port, its receive queue holds a whole block

std::string TempName(const char* name) { return name + std::to_string(getpid()); }
std::string TempPath(const char* name) { return dbtest::Install().base + "/" + TempName(name); }

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = (char)((i * 7 + i / 251) & 0xFF);
  return s;
}

// What a relay does to one direction's bytes: the byte's offset in the
// stream; returns false to drop it, may change it.
using Tamper = std::function<bool(size_t offset, char* byte)>;

// lrzsz's program on a socket whose other end the relay joins to the
// port's pseudo-terminal.
class Peer {
 public:
  Peer(const std::vector<std::string>& argv, Tamper toPeer, Tamper fromPeer)
      : pty_(kChannel), toPeer_(std::move(toPeer)), fromPeer_(std::move(fromPeer)) {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    const std::string dir = dbtest::Install().base;
    pid_ = fork();
    if (pid_ == 0) {
      // rx takes only names inside its folder.
      if (chdir(dir.c_str()) != 0) _exit(126);
      dup2(sv[1], 0);
      dup2(sv[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(sv[1]);
    sock_ = sv[0];
    relay_ = std::thread([this] { Relay(); });
  }
  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
  }
  // The program's exit status.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    stop_ = true;
    relay_.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Peer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      (void)Wait();
    }
    close(sock_);
  }

 private:
  void Relay() {
    size_t toOffset = 0, fromOffset = 0;
    while (!stop_) {
      pollfd p[2] = {{pty_.fd, POLLIN, 0}, {sock_, POLLIN, 0}};
      if (poll(p, 2, 20) <= 0) continue;
      char buffer[4096];
      if (p[0].revents & POLLIN) {
        const ssize_t n = read(pty_.fd, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i) {
          if (!toPeer_ || toPeer_(toOffset++, &buffer[i])) (void)!write(sock_, &buffer[i], 1);
        }
      }
      if (p[1].revents & POLLIN) {
        const ssize_t n = read(sock_, buffer, sizeof buffer);
        std::string out;
        for (ssize_t i = 0; i < n; ++i) {
          if (!fromPeer_ || fromPeer_(fromOffset++, &buffer[i])) out.push_back(buffer[i]);
        }
        pty_.Write(out);
      }
    }
  }
  SerialPeer pty_;
  Tamper toPeer_, fromPeer_;
  int sock_ = -1;
  pid_t pid_ = -1;
  std::atomic<bool> stop_{false};
  std::thread relay_;
};

// Drops the nth (from 1) byte of the value in the stream.
Tamper DropNth(char value, int nth) {
  auto seen = std::make_shared<int>(0);
  return [=](size_t, char* b) { return !(*b == value && ++*seen == nth); };
}
// Flips one byte at an offset of the stream.
Tamper FlipAt(size_t at) {
  return [=](size_t offset, char* b) {
    if (offset == at) *b ^= 0x55;
    return true;
  };
}

void WriteFile(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Xmodem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_vInit();
    DD_UART_vPublish();
    SERIAL_vInstall();
    ASSERT_EQ(L_TASK_Start(TASK_UARTTASK), lsSUCCESS);
    ASSERT_TRUE(WaitFor([] {
      U32 mbox = 0;
      BOOLEAN valid = FALSE;
      return H_DATABASE_bFetchU32(FCID("TURT"), &mbox, &valid) && valid;
    }));
    ASSERT_TRUE(U_UART_bRegisterForChannel(kChannel, 0, UART_TAKE_OVER));
    ASSERT_TRUE(WaitFor([] { return T_UART_bChannelIsOwned(kChannel) != FALSE; }));
    const SerialPeer speed(kChannel);
    ASSERT_TRUE(U_UART_bChangeBaudRate(kChannel, 115200));
    ASSERT_TRUE(WaitFor([&] { return speed.Speed() == B115200; }));
    // Past the start-up discard: a byte written arrives.
    const SerialPeer p(kChannel);
    const QUEUE rx = (QUEUE)T_UART_nGetQueue(kChannel, FALSE);
    ASSERT_TRUE(WaitFor([&] {
      p.Write("x");
      return L_QUEUE_Inquire(rx) > 0;
    }));
    U16 e = 0;
    while (L_QUEUE_GetWaitTicks(rx, &e, 200) == lsSUCCESS) {
    }
  }
};

// The unit sends; rx keeps the padding, so the file is the data and then
// filler up to a whole block (one block of filler for no data).
TEST_F(Xmodem, UnitSendsToRx) {
  struct Case {
    size_t size;
    Tamper toPeer;
  };
  const Case cases[] = {{0, nullptr}, {1, nullptr}, {1024, nullptr}, {2500, FlipAt(3 + 500)}, {300000, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = TempPath("rx");
    unlink(path.c_str());
    std::string data = Pattern(c.size);
    Peer rx({"rx", "-c", "-b", "-q", TempName("rx")}, c.toPeer, nullptr);
    EXPECT_TRUE(U_XMODEM_bTransmit(kChannel, reinterpret_cast<U8*>(data.data()), (S32)data.size(), nullptr, nullptr));
    EXPECT_EQ(rx.Wait(), 0);
    const size_t blocks = c.size == 0 ? 1 : (c.size + 1023) / 1024;
    const std::string got = ReadFile(path);
    EXPECT_EQ(got.size(), blocks * 1024);
    EXPECT_TRUE(got == data + std::string(blocks * 1024 - c.size, '\x1a'));
    unlink(path.c_str());
  }
}

// The unit receives from sx -k; the data arrive whole, a corrupted byte
// and a lost ACK (sx repeats a block already taken) notwithstanding.
TEST_F(Xmodem, UnitReceivesFromSx) {
  struct Case {
    size_t size;
    Tamper toPeer, fromPeer;
  };
  const Case cases[] = {{0, nullptr, nullptr},
                        {1, nullptr, nullptr},
                        {1024, nullptr, FlipAt(3 + 100)},
                        {2500, DropNth('\x06', 1), nullptr},
                        {300000, nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = TempPath("sx");
    const std::string data = Pattern(c.size);
    WriteFile(path, data);
    std::vector<U8> buffer(400000);
    S32 size = (S32)buffer.size();
    Peer sx({"sx", "-k", "-q", path}, c.toPeer, c.fromPeer);
    const BOOLEAN ok = U_XMODEM_bReceive(kChannel, buffer.data(), &size, nullptr, nullptr);
    EXPECT_TRUE(ok);
    if (!ok) sx.Kill();
    (void)sx.Wait();
    ASSERT_GE(size, (S32)c.size);
    EXPECT_TRUE(std::string(buffer.begin(), buffer.begin() + (long)c.size) == data);
    for (S32 i = (S32)c.size; i < size; ++i) ASSERT_EQ(buffer[(size_t)i], 26) << i;
    unlink(path.c_str());
  }
}

// With block functions: the sender's function feeds three blocks, the
// receiver's is handed each block and the end (0, null).
TEST_F(Xmodem, BlockFunctionsBothWays) {
  struct Feed {
    std::string data;
    size_t at = 0;
  } feed{Pattern(2500)};
  const std::string path = TempPath("rxb");
  {
    Peer rx({"rx", "-c", "-b", "-q", TempName("rxb")}, nullptr, nullptr);
    std::vector<U8> block(XMODEM_BLOCK_SIZE);
    EXPECT_TRUE(U_XMODEM_bTransmit(
        kChannel, block.data(), 0,
        [](U8* b, void* p) -> S32 {
          auto* f = static_cast<Feed*>(p);
          const size_t n = std::min<size_t>(XMODEM_BLOCK_SIZE, f->data.size() - f->at);
          memcpy(b, f->data.data() + f->at, n);
          f->at += n;
          return (S32)n;
        },
        &feed));
    EXPECT_EQ(rx.Wait(), 0);
  }
  EXPECT_TRUE(ReadFile(path).substr(0, 2500) == feed.data);
  struct Sink {
    std::string got;
    int ends = 0;
  } sink;
  Peer sx({"sx", "-k", "-q", path}, nullptr, nullptr);
  std::vector<U8> block(XMODEM_BLOCK_SIZE);
  S32 size = (S32)block.size();
  EXPECT_TRUE(U_XMODEM_bReceive(
      kChannel, block.data(), &size,
      [](S32 n, U8* b, void* p) {
        auto* s = static_cast<Sink*>(p);
        if (b == nullptr) {
          ++s->ends;
        } else {
          s->got.append(reinterpret_cast<char*>(b), (size_t)n);
        }
      },
      &sink));
  (void)sx.Wait();
  EXPECT_EQ(sink.ends, 1);
  EXPECT_TRUE(sink.got.substr(0, 2500) == feed.data);
  EXPECT_TRUE(size == 1024 || size == 128) << size;  // the last block's size
  unlink(path.c_str());
}

}  // namespace
