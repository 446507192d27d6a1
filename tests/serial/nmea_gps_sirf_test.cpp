// Threading test: also runs under ThreadSanitizer.
// Scripted receivers of the A0 A2 binary family on the far end of port 0,
// one after the other, each hearing and talking only at its own baud rate
// (read from the line with tcgetattr): one that starts at 4800 baud, one at
// 38400. The unit's scan finds each at its rate, identifies it by the
// PSRF text it answers the restart command with, moves it to 38400 baud,
// switches it to binary to turn SBAS on, back to NMEA, and sets its
// sentence rates for the view on screen; unplugged, it is reset.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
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

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();
using Clock = std::chrono::steady_clock;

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

speed_t Speed(int rate) { return rate == 4800 ? B4800 : rate == 9600 ? B9600 : B38400; }

// A binary frame: A0 A2, length, payload, 15-bit sum, B0 B3.
std::string Frame(const std::string& payload) {
  unsigned sum = 0;
  for (char c : payload) sum += (U8)c;
  sum &= 0x7FFF;
  return std::string("\xA0\xA2", 2) + (char)(payload.size() >> 8) + (char)payload.size() + payload + (char)(sum >> 8) +
         (char)sum + std::string("\xB0\xB3", 2);
}

// The sentence rates of one profile, in the order the unit sends them: the
// messages RMC (4), GGA (0), GSV (3), GSA (2), VTG (5), GLL (1) and 7.
std::string Rates(const std::vector<int>& seconds) {
  const int messages[7] = {4, 0, 3, 2, 5, 1, 7};
  std::string out;
  char body[32];
  for (int i = 0; i < 7; ++i) {
    snprintf(body, sizeof body, "PSRF103,%02d,00,%02d,01", messages[i], seconds[i]);
    out += TEST_sNmeaLine('$', body);
  }
  return out;
}

// What the receiver understood: each command with the rate it came at.
struct HEARD {
  int rate;
  std::string bytes;
};

struct FakeSirf {
  SerialPeer peer{0};
  std::atomic<int> rate;
  std::atomic<bool> binary{false}, talking{true}, stop{false};
  std::mutex lock;
  std::vector<HEARD> heard;
  std::thread thread;
  explicit FakeSirf(int baud) : rate(baud), thread([this] { Run(); }) {}
  ~FakeSirf() {
    stop = true;
    thread.join();
  }
  std::vector<HEARD> Heard() {
    std::lock_guard<std::mutex> g(lock);
    return heard;
  }
  // Where the command was heard (at the rate given, 0 for any) from
  // position from on; -1 when it was not.
  int Find(const std::string& bytes, int at = 0, size_t from = 0) {
    std::lock_guard<std::mutex> g(lock);
    for (size_t i = from; i < heard.size(); ++i) {
      if (heard[i].bytes == bytes && (at == 0 || heard[i].rate == at)) return (int)i;
    }
    return -1;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock);
    heard.clear();
  }
  void Understood(const std::string& bytes) {
    std::lock_guard<std::mutex> g(lock);
    heard.push_back({rate.load(), bytes});
  }
  // A complete sentence or frame at the front of pending is taken and acted
  // on; false when none is complete yet.
  bool Take(std::string& pending) {
    if (binary) {
      const size_t start = pending.find("\xA0\xA2");
      if (start == std::string::npos || pending.size() < start + 4) return false;
      const size_t length = (size_t)(U8)pending[start + 2] * 256 + (U8)pending[start + 3];
      if (pending.size() < start + length + 8) return false;
      const std::string frame = pending.substr(start, length + 8);
      pending.erase(0, start + length + 8);
      Understood(frame);
      if ((U8)frame[4] == 0x81) {
        // Back to NMEA at the rate the message names.
        rate = ((U8)frame[4 + 20] << 24) | ((U8)frame[4 + 21] << 16) | ((U8)frame[4 + 22] << 8) | (U8)frame[4 + 23];
        binary = false;
      }
      return true;
    }
    const size_t start = pending.find('$');
    const size_t end = pending.find("\r\n", start == std::string::npos ? 0 : start);
    if (start == std::string::npos || end == std::string::npos) return false;
    const std::string line = pending.substr(start, end + 2 - start);
    pending.erase(0, end + 2);
    Understood(line);
    if (line.rfind("$PSRF101,", 0) == 0 && talking) {
      peer.Write(TEST_sNmeaLine('$', "PSRFTXT,Version GSW3.5.0_3.5.00.00-SDK-3EP2.01"));
    } else if (line.rfind("$PSRF100,", 0) == 0) {
      const int mode = atoi(line.c_str() + 9);
      rate = atoi(line.c_str() + 11);
      binary = mode == 0;
    }
    return true;
  }
  void Run() {
    auto next = Clock::now();
    std::string pending;
    while (!stop) {
      pollfd p{peer.fd, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        char buffer[512];
        const ssize_t n = read(peer.fd, buffer, sizeof buffer);
        if (n > 0 && peer.Speed() == Speed(rate)) pending.append(buffer, (size_t)n);
      }
      while (Take(pending)) {
      }
      if (pending.size() > 4096) pending.erase(0, 2048);
      if (!talking || peer.Speed() != Speed(rate) || Clock::now() < next) continue;
      if (binary) {
        // Message 41, geodetic navigation data: 2.50 m horizontal error.
        std::string payload(91, '\0');
        payload[0] = 41;
        payload[50 + 3] = (char)250;
        peer.Write(Frame(payload));
      } else {
        peer.Write(TEST_sNmeaLine('$', "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
        peer.Write(TEST_sNmeaLine('$', "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,100324,003.1,W"));
      }
      next = Clock::now() + std::chrono::milliseconds(500);
    }
  }
};

TEST(NmeaGpsSirf, FoundAt4800And38400IdentifiedMovedTo38400WithSbasAndProfiles) {
  TEST_vStartSerialAndNmea();
  // SBAS as the DGPS source (message 133), then NMEA at 38400 (message 129:
  // GGA, GLL, GSA, GSV, RMC each second, with checksums), bytes as the
  // receiver's manual gives them.
  const std::string sbas("\xA0\xA2\x00\x07\x85\x01\x00\x00\x00\x00\x00\x00\x86\xB0\xB3", 15);
  const std::string toNmea(
      "\xA0\xA2\x00\x18\x81\x02\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x00\x01\x00\x01\x00\x01\x00\x01"
      "\x00\x00\x96\x00\x01\x27\xB0\xB3",
      32);
  const std::string restart = TEST_sNmeaLine('$', "PSRF101,0,0,0,0,0,0,12,1");
  const std::string chart = Rates({1, 5, 0, 0, 0, 0, 0});
  for (const int baud : {4800, 38400}) {
    SCOPED_TRACE("receiver at " + std::to_string(baud));
    FakeSirf gps(baud);
    ASSERT_TRUE(Until([&] { return Status() == GPS_TYPE_SIRFRX; }, std::chrono::seconds(60)));
    // Identified at its own rate: the scan had found it there.
    EXPECT_GE(gps.Find(restart, baud), 0);
    // Moved to 38400 (when not there yet), to binary, SBAS on, back to NMEA,
    // then its sentence rates for the chart.
    int moved = -1, toBinary = -1, sbasAt = -1, nmeaAt = -1, chartAt = -1;
    const bool configured = Until(
        [&] {
          moved = baud == 38400 ? 0 : gps.Find(TEST_sNmeaLine('$', "PSRF100,1,38400,8,1,0"), baud);
          toBinary = moved < 0 ? -1 : gps.Find(TEST_sNmeaLine('$', "PSRF100,0,38400,8,1,0"), 38400, (size_t)moved);
          sbasAt = toBinary < 0 ? -1 : gps.Find(sbas, 38400, (size_t)toBinary);
          nmeaAt = sbasAt < 0 ? -1 : gps.Find(toNmea, 38400, (size_t)sbasAt);
          chartAt = nmeaAt < 0 ? -1 : gps.Find(TEST_sNmeaLine('$', "PSRF103,04,00,01,01"), 38400, (size_t)nmeaAt);
          return chartAt >= 0;
        },
        std::chrono::seconds(40));
    EXPECT_TRUE(configured) << moved << " " << toBinary << " " << sbasAt << " " << nmeaAt << " " << chartAt;
    EXPECT_GE(gps.Find(TEST_sNmeaLine('$', "PSRF103,00,6,00,0"), 0), 0);
    if (baud == 4800) {
      // The profile follows the view on screen (diagnostic without a 3D
      // fix, test, chart), each whole table at the receiver's rate.
      struct ROW {
        S32 view;
        std::string bytes;
      };
      const ROW rows[] = {
          {DIAGNOSTIC_GPS_CARTOGRAPHY, Rates({1, 1, 2, 2, 0, 0, 1})},
          {IN_LINE_TEST_LAYER, Rates({5, 5, 5, 10, 0, 0, 5})},
          {0, chart},
      };
      for (const ROW& row : rows) {
        gps.Clear();
        (void)H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), row.view, P_NORMAL, D_SIGNED32, nullptr, DB_NO_TIMEOUT);
        EXPECT_TRUE(Until(
            [&] {
              std::string all;
              for (const HEARD& h : gps.Heard()) all += h.rate == 38400 ? h.bytes : "";
              return all.find(row.bytes) != std::string::npos;
            },
            std::chrono::seconds(10)))
            << "view " << row.view;
      }
    }
    // Unplugged: reset, and the port free for the next receiver.
    gps.talking = false;
    ASSERT_TRUE(Until([&] { return Status() == GPS_TYPE_DISCONNECTED; }, std::chrono::seconds(20)));
  }
}

}  // namespace
