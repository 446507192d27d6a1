// Threading test: also runs under ThreadSanitizer.
// A scripted u-blox receiver on the far end of port 0 that understands only
// 9600 baud (the rate it reads from the line with tcgetattr): the unit's
// scan finds it, identifies it by its PUBX answer, configures it for the
// view on screen and, once it falls silent, restarts it twice and resets the
// port.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "source/common/view_types.h"
#include "source/core/h_database.h"
#include "source/serial/t_nmea.h"
#include "tests/serial/serial_peer.h"
#include "tests/support/db_test_env.h"
#include "tests/support/wait_for.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();
using Clock = std::chrono::steady_clock;

std::string Ubx(U8 cls, U8 id, const std::vector<U8>& payload) {
  std::string f = {'\xB5', '\x62', (char)cls, (char)id, (char)payload.size(), (char)(payload.size() >> 8)};
  for (U8 b : payload) f.push_back((char)b);
  U8 a = 0, b = 0;
  for (size_t i = 2; i < f.size(); ++i) {
    a = (U8)(a + (U8)f[i]);
    b = (U8)(b + a);
  }
  return f + (char)a + (char)b;
}

std::string Rates(const std::vector<int>& r) {
  const char* names[6] = {"RMC", "GGA", "GSV", "GSA", "VTG", "GLL"};
  std::string out;
  for (int i = 0; i < 6; ++i) out += TEST_sNmeaLine('$', "PUBX,40," + std::string(names[i]) + ",0," + std::to_string(r[i]) + ",0,0");
  return out + Ubx(6, 1, {1, 0x02, 0, 0, 0, 0}) + Ubx(6, 1, {1, 0x12, 0, 0, 0, 0});
}

template <typename F>
bool Until(F done, Clock::duration limit) {
  for (const auto end = Clock::now() + limit; Clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

U32 Status(void) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FCID("GPSE"), &v, &valid) && valid ? v : 0;
}

// The receiver: hears and talks only at 9600 baud.
struct FakeUblox {
  SerialPeer peer{0};
  std::atomic<bool> talking{true}, stop{false};
  std::atomic<Clock::rep> lastTalk{0};
  std::mutex lock;
  std::string heard;
  std::thread thread;
  FakeUblox() : thread([this] { Run(); }) {}
  ~FakeUblox() {
    stop = true;
    thread.join();
  }
  std::string Heard() {
    std::lock_guard<std::mutex> g(lock);
    return heard;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock);
    heard.clear();
  }
  void Run() {
    auto next = Clock::now();
    std::string pending;
    while (!stop) {
      pollfd p{peer.fd, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        char buffer[512];
        const ssize_t n = read(peer.fd, buffer, sizeof buffer);
        if (n > 0 && peer.Speed() == B9600) {
          std::lock_guard<std::mutex> g(lock);
          heard.append(buffer, (size_t)n);
          pending.append(buffer, (size_t)n);
        }
      }
      if (!talking || peer.Speed() != B9600) continue;
      const size_t ask = pending.find("$PUBX,04*");
      if (ask != std::string::npos) {
        pending.erase(0, ask + 9);
        peer.Write(TEST_sNmeaLine('$', "PUBX,04,123519.00,100324,045319.00,2300,18,0,0.0,0,"));
      }
      if (pending.size() > 4096) pending.erase(0, 2048);
      if (Clock::now() >= next) {
        peer.Write(TEST_sNmeaLine('$', "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
        peer.Write(TEST_sNmeaLine('$', "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,100324,003.1,W"));
        lastTalk = Clock::now().time_since_epoch().count();
        next = Clock::now() + std::chrono::milliseconds(500);
      }
    }
  }
};

TEST(NmeaGps, UbloxAt9600FoundConfiguredPerViewAndResetWhenSilent) {
  TEST_vStartSerialAndNmea();
  FakeUblox gps;
  const auto chart = Rates({1, 4, 0, 0, 0, 0});
  // Found at 9600, identified and initialised: the chart profile, then the
  // 250 ms rate, SBAS on (its bytes as the receiver's manual gives them) and
  // the information messages.
  const std::string init = chart + Ubx(6, 8, {0xFA, 0, 1, 0, 0, 0}) +
                           std::string("\xB5\x62\x06\x16\x08\x00\x03\x03\x01\x00\x00\x00\x00\x00\x2B\xBD", 16) +
                           Ubx(6, 2, {1, 0, 0, 0, 0, 4, 0, 0});
  ASSERT_TRUE(Until([&] { return Status() == GPS_TYPE_UBLOX; }, std::chrono::seconds(40)));
  ASSERT_TRUE(Until([&] { return gps.Heard().find(init) != std::string::npos; }, std::chrono::seconds(10)))
      << gps.Heard().size();
  EXPECT_NE(gps.Heard().find(TEST_sNmeaLine('$', "PUBX,04")), std::string::npos);

  // The profile follows the view on screen.
  struct ROW {
    S32 view;
    std::string bytes;
  };
  const ROW rows[] = {
      {DIAGNOSTIC_GPS_CARTOGRAPHY, Rates({4, 4, 8, 8, 0, 0})},
      {IN_LINE_TEST_LAYER, Rates({4, 4, 4, 8, 0, 0})},
      {0, chart},
  };
  for (const ROW& row : rows) {
    gps.Clear();
    (void)H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), row.view, P_NORMAL, D_SIGNED32, nullptr, DB_NO_TIMEOUT);
    EXPECT_TRUE(Until([&] { return gps.Heard().find(row.bytes) != std::string::npos; }, std::chrono::seconds(10)))
        << "view " << row.view;
  }

  // Unplugged: two hot starts (each with the rate frame), then the port is
  // reset about 7 s after the last data.
  gps.Clear();
  gps.talking = false;
  const auto silent = Clock::time_point(Clock::duration(gps.lastTalk.load()));
  ASSERT_TRUE(Until([&] { return Status() == GPS_TYPE_DISCONNECTED; }, std::chrono::seconds(15)));
  const auto after = Clock::now() - silent;
  EXPECT_GE(after, std::chrono::milliseconds(5000));
  EXPECT_LE(after, std::chrono::milliseconds(8500));
  const std::string heard = gps.Heard();
  const std::string rate = Ubx(6, 8, {0xFA, 0, 1, 0, 0, 0});
  size_t count = 0;
  for (size_t at = heard.find(rate); at != std::string::npos; at = heard.find(rate, at + 1)) ++count;
  EXPECT_EQ(count, 2u);
}

}  // namespace
