// Sentences per second through the NMEA task's receive state machine and
// sentence parsers (bytes as they leave port 0's receive queue, keys written
// to the settings database) for a recorded log of GGA, RMC, GSA and GSV
// sentences. Baseline: gpsdecode (Debian gpsd-tools) decoding the same file
// into JSON, timed as a whole process per run.
//
// Also a real multi-constellation receiver's capture (the shared peers'
// gpsd folder: GPS, GLONASS, Galileo and BeiDou satellites on two signals
// each, one GSA per constellation) through the same path, beside gpsdecode
// on the same file: one gpsdecode process per run of the whole file, so its
// process start is counted once per run.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/serial/t_nmea.h"

namespace {

std::string Line(const std::string& body) {
  U8 sum = 0;
  for (char c : body) sum ^= (U8)c;
  char tail[8];
  snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// 200 one-second fixes of a moving boat: GGA, RMC, GSA and a GSV cycle of three.
struct Log {
  std::string text;
  int sentences = 0;
  std::string file;
  Log() {
    for (int i = 0; i < 200; ++i) {
      char body[160];
      const int s = i % 60, m = 10 + i / 60;
      snprintf(body, sizeof body, "GPGGA,12%02d%02d,4807.%03d,N,01131.%03d,E,1,08,0.9,545.4,M,46.9,M,,", m, s,
               (i * 3) % 1000, (i * 2) % 1000);
      text += Line(body);
      snprintf(body, sizeof body, "GPRMC,12%02d%02d,A,4807.%03d,N,01131.%03d,E,5.%d,3%d.0,120326,,", m, s,
               (i * 3) % 1000, (i * 2) % 1000, i % 10, i % 10);
      text += Line(body);
      text += Line("GPGSA,A,3,04,05,09,12,24,25,29,31,,,,,1.8,0.9,1.5");
      text += Line("GPGSV,3,1,12,04,40,083,46,05,17,308,41,09,07,344,39,12,22,228,45");
      text += Line("GPGSV,3,2,12,24,61,109,37,25,27,210,40,29,45,050,30,31,45,300,30");
      text += Line("GPGSV,3,3,12,33,10,100,20,40,20,200,21,41,30,270,22,44,40,310,23");
      sentences += 6;
    }
    char dir[] = "/tmp/tessix-nmea-bench-XXXXXX";
    if (mkdtemp(dir) != nullptr) {
      file = std::string(dir) + "/gps.log";
      std::ofstream(file) << text;
    }
  }
  ~Log() {
    std::error_code ec;
    if (!file.empty()) std::filesystem::remove_all(std::filesystem::path(file).parent_path(), ec);
  }
};

Log& TheLog() {
  static Log log;
  return log;
}

NMEA_PORT_INFO* Port() {
  static NMEA_PORT_INFO* port = [] {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID('S', 'D', 'T', 'M'), 0, P_NORMAL, D_UNITS, nullptr,
                                          DB_NO_TIMEOUT);
    T_NMEA_vSetSystemState(STATE_NORMAL_RUN);
    NMEA_PORT_INFO* p = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
    p->eGPSType = GPS_TYPE_LEGACY;
    return p;
  }();
  return port;
}

void BM_ReceiveAndParse(benchmark::State& state) {
  NMEA_PORT_INFO* port = Port();
  const std::string& text = TheLog().text;
  for (auto _ : state) {
    for (char c : text) T_NMEA_vReceiveEntry(port, (U8)c);
    F32 lat = 0;
    (void)H_DATABASE_bFetchFloat(MAKE_FOURCHARID('I', 'L', 'T', 'D'), &lat);
    benchmark::DoNotOptimize(lat);
  }
  state.counters["sentences/s"] =
      benchmark::Counter((double)TheLog().sentences * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceiveAndParse)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: gpsdecode on the same log, output discarded.
void BM_Gpsdecode(benchmark::State& state) {
  const std::string command = "gpsdecode -d -j < " + TheLog().file + " > /dev/null";
  for (auto _ : state) {
    if (system(command.c_str()) != 0) {
      state.SkipWithError("gpsdecode (Debian gpsd-tools) failed");
      break;
    }
  }
  state.counters["sentences/s"] =
      benchmark::Counter((double)TheLog().sentences * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Gpsdecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The capture's sentences (comment lines left out), as port 0 receives them.
struct Capture {
  std::string text;
  std::string file = std::string(TESSIX_SOURCE_DIR) + "/../shared/peers/gpsd/ublox-zed-f9p-nmea.log";
  int sentences = 0;
  Capture() {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] != '$') continue;
      if (line.back() == '\r') line.pop_back();
      text += line + "\r\n";
      ++sentences;
    }
  }
};

Capture& TheCapture() {
  static Capture capture;
  return capture;
}

void BM_CaptureReceiveAndParse(benchmark::State& state) {
  NMEA_PORT_INFO* port = Port();
  const Capture& capture = TheCapture();
  if (capture.sentences == 0) {
    state.SkipWithError("the capture is missing");
    return;
  }
  for (auto _ : state) {
    for (char c : capture.text) T_NMEA_vReceiveEntry(port, (U8)c);
    U32 slot = 0;
    (void)H_DATABASE_bFetchU32(T_NMEA_fcidSatelliteKey(0), &slot);
    benchmark::DoNotOptimize(slot);
  }
  state.counters["sentences/s"] =
      benchmark::Counter((double)capture.sentences * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaptureReceiveAndParse)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: gpsdecode on the whole capture, one process per run.
void BM_GpsdecodeCapture(benchmark::State& state) {
  const std::string command = "gpsdecode -j < " + TheCapture().file + " > /dev/null";
  for (auto _ : state) {
    if (system(command.c_str()) != 0) {
      state.SkipWithError("gpsdecode (Debian gpsd-tools) failed");
      break;
    }
  }
  state.counters["sentences/s"] =
      benchmark::Counter((double)TheCapture().sentences * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GpsdecodeCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
