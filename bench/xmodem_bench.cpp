// XMODEM-1K transfers of 64 KiB to lrzsz's rx (CRC mode) over a
// pseudo-terminal, as the PC connection sends its navigation data:
//  - BM_XmodemUnitToRx: the unit's sender on serial port 0, through the
//    port's transmit and receive queues and the serial-port task, rx on the
//    port's far end.
//  - BM_XmodemSxToRx (baseline): lrzsz's own sender, sx -k, to rx over a
//    fresh pseudo-terminal pair: the same protocol without the unit.
//  - BM_CopyAndCrc (floor): the same bytes copied block by block with their
//    CRC-16, what the transfer costs without any line.
// The line is not slowed to a baud rate on this machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/common/u_crc16.h"
#include "source/lsvc/lsvc.h"
#include "source/core/dd_uart.h"
#include "source/core/h_database.h"
#include "source/platform/platform.h"
#include "source/serial/serial_install.h"
#include "source/serial/t_uart.h"
#include "source/serial/u_xmodem.h"
#include "tests/support/lrzsz_peer.h"

namespace {

constexpr size_t SIZE = 64 * 1024;

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = (char)((i * 7 + i / 251) & 0xFF);
  return s;
}

// An installation directory of its own, removed at the end.
struct BenchInstall {
  std::string folder;
  BenchInstall() {
    char pattern[] = "/tmp/tessix-xmodem-bench-XXXXXX";
    if (mkdtemp(pattern) != nullptr) folder = pattern;
    if (!folder.empty()) setenv("TESSIX_CWD", folder.c_str(), 1);
  }
  ~BenchInstall() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};

BenchInstall& Install() {
  static BenchInstall install;
  return install;
}

int nOpenRaw(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio;
  if (fd >= 0 && tcgetattr(fd, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
  }
  return fd;
}

template <typename F>
bool bPoll(F done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    L_CLOCK_Sleep(10);
  }
  return false;
}

// The serial-port task running with port 0 taken over by this thread's
// task, past the start-up discard.
bool bStartPort0(void) {
  static const bool s_bStarted = [] {
    (void)Install();
    H_DATABASE_vInit();
    DD_UART_vPublish();
    SERIAL_vInstall();
    if (L_TASK_Start(TASK_UARTTASK) != lsSUCCESS) return false;
    if (!bPoll([] {
          U32 mbox = 0;
          BOOLEAN valid = FALSE;
          return H_DATABASE_bFetchU32(FCID("TURT"), &mbox, &valid) && valid;
        })) {
      return false;
    }
    if (!U_UART_bRegisterForChannel(0, 0, UART_TAKE_OVER)) return false;
    if (!bPoll([] { return T_UART_bChannelIsOwned(0) != FALSE; })) return false;
    (void)U_UART_bChangeBaudRate(0, 115200);
    const int peer = nOpenRaw(PLATFORM_sSerialPeerName(0));
    const QUEUE rx = (QUEUE)T_UART_nGetQueue(0, FALSE);
    const bool through = bPoll([&] {
      (void)!write(peer, "x", 1);
      return L_QUEUE_Inquire(rx) > 0;
    });
    close(peer);
    (void)L_QUEUE_Purge(rx);
    return through;
  }();
  return s_bStarted;
}

void BM_XmodemUnitToRx(benchmark::State& state) {
  if (!bStartPort0()) {
    state.SkipWithError("serial port 0 not started");
    return;
  }
  std::string data = Pattern(SIZE);
  const int peer = nOpenRaw(PLATFORM_sSerialPeerName(0));
  for (auto _ : state) {
    int rxStatus = -1;
    std::thread rx([&] { rxStatus = TEST_nRunLrzsz(peer, Install().folder, {"rx", "-c", "-b", "-q", "unit.dat"}); });
    const BOOLEAN sent = U_XMODEM_bTransmit(0, reinterpret_cast<U8*>(data.data()), (S32)data.size(), nullptr, nullptr);
    rx.join();
    if (rxStatus != 0 || !sent) {
      state.SkipWithError("transfer to rx failed");
      break;
    }
  }
  close(peer);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)SIZE);
}

void BM_XmodemSxToRx(benchmark::State& state) {
  (void)Install();
  std::ofstream(Install().folder + "/sx.dat", std::ios::binary) << Pattern(SIZE);
  for (auto _ : state) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      state.SkipWithError("no pseudo-terminal");
      break;
    }
    termios tio;
    if (tcgetattr(slave, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(slave, TCSANOW, &tio);
    }
    // Both through relays, as the unit's peer is: the pair's ends are the lines.
    int rxStatus = -1;
    std::thread rx([&] { rxStatus = TEST_nRunLrzsz(slave, Install().folder, {"rx", "-c", "-b", "-q", "rx.dat"}); });
    const int sxStatus = TEST_nRunLrzsz(master, Install().folder, {"sx", "-k", "-q", "sx.dat"});
    rx.join();
    const bool ok = sxStatus == 0 && rxStatus == 0;
    close(master);
    close(slave);
    if (!ok) {
      state.SkipWithError("sx to rx failed");
      break;
    }
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)SIZE);
}

void BM_CopyAndCrc(benchmark::State& state) {
  const std::string data = Pattern(SIZE);
  std::vector<U8> block(XMODEM_BLOCK_SIZE + 5);
  for (auto _ : state) {
    U16 total = 0;
    for (size_t at = 0; at < SIZE; at += XMODEM_BLOCK_SIZE) {
      memcpy(block.data() + 3, data.data() + at, XMODEM_BLOCK_SIZE);
      U16 crc = 0;
      for (int i = 0; i < XMODEM_BLOCK_SIZE; ++i) crc = U_CRC16_u16CrcByte(block[3 + i], crc);
      total ^= crc;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)SIZE);
}

BENCHMARK(BM_XmodemUnitToRx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XmodemSxToRx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyAndCrc)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
