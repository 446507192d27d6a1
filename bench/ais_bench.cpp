// AIS messages per second through the decoder (sentence checks, payload
// reader, reassembly, target record and merge into the pool) for a log of
// 150 vessels, class A ones sending messages 1 and 5 (two sentences), class B
// ones 18, 19 and 24 A/B.
// Baseline: gpsdecode (Debian gpsd-clients) decoding the same file into
// JSON, timed as a whole process per run.
// Also one pass of the collision values over a full pool of 150 targets.
// Baseline: the textbook relative-motion CPA in double precision with
// great-circle distances (libm), over the same targets.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/navcalc/nv_calc.h"
#include "source/serial/ais_targets.h"
#include "tests/support/ais_encode.h"

namespace {

// Built once: 40 rounds over 75 class A vessels, each round giving every vessel one position
// report plus one more message chosen by (round + v) % 4, where case 3 adds two. messages counts
// calls to add, not sentences. Example: case 3 falls 18 times in rounds with round % 4 == 0 and 19
// times in the others, so messages = 3000 + 3000 + 750 = 6750.
struct Log {
  std::vector<std::string> sentences;
  int messages = 0;
  std::string file;
  Log() {
    int seq = 0;
    for (int round = 0; round < 40; ++round) {
      for (int v = 0; v < 75; ++v) {
        // Class A identities step by 1013 and their class B partners use mmsi + 1, so none of the
        // 150 identities coincide.
        const int mmsi = 211000000 + v * 1013;
        auto add = [&](const aistest::Bits& b) {
          // seq stays in 0..9 and advances once per message, so all sentences of one message share
          // the same value.
          seq = (seq + 1) % 10;
          for (const std::string& s : aistest::Sentences(b, seq)) sentences.push_back(s);
          ++messages;
        };
        aistest::PosA p;
        // Latitude grows by 10 units a round, so each round reports a new position for the vessel.
        p.mmsi = mmsi, p.sog = 50 + v, p.lat = 32000000 + v * 1000 + round * 10, p.lon = -2000000 - v * 700;
        // cog stays in 0..3599, heading in 0..359 and rot in -10..9.
        p.cog = (v * 37) % 3600, p.heading = (v * 7) % 360, p.second = round % 60, p.rot = v % 20 - 10;
        add(aistest::Msg123(p));
        switch ((round + v) % 4) {
          case 0: {
            aistest::Static5 s;
            s.mmsi = mmsi, s.imo = 9000000 + v, s.callsign = "CALL" + std::to_string(v % 100), s.name = "VESSEL " +
                                                                                                    std::to_string(v);
            s.shiptype = 70, s.bow = 100, s.stern = 20, s.port = 5, s.starboard = 10, s.month = 5, s.day = 15;
            s.hour = 14, s.minute = 30, s.draught = 80, s.destination = "HARBOUR";
            add(aistest::Msg5(s));
            break;
          }
          case 1: {
            aistest::PosB b;
            // The class B partner reports from the same position as its class A vessel.
            b.mmsi = mmsi + 1, b.sog = 40, b.lat = p.lat, b.lon = p.lon, b.cog = 900, b.heading = 90;
            add(aistest::Msg18_19(b));
            break;
          }
          case 2: {
            aistest::PosB b;
            b.type = 19, b.mmsi = mmsi + 1, b.sog = 40, b.lat = p.lat, b.lon = p.lon, b.cog = 900, b.heading = 90;
            b.name = "SAILOR", b.shiptype = 36, b.bow = 8, b.stern = 2, b.port = 1, b.starboard = 2;
            add(aistest::Msg18_19(b));
            break;
          }
          default:
            // Part A and part B go out as two separate messages for the same class B identity.
            add(aistest::Msg24A(mmsi + 1, "SMALL ONE"));
            add(aistest::Msg24B(mmsi + 1, 1, 37, "XY123", 6, 2, 1, 1));
            break;
        }
      }
    }
    // mkdtemp fills in the Xs in place; if it fails, file stays empty and the destructor removes
    // nothing.
    char dir[] = "/tmp/tessix-ais-bench-XXXXXX";
    if (mkdtemp(dir) != nullptr) {
      file = std::string(dir) + "/ais.log";
      std::ofstream out(file);
      // The stored sentences carry no leading '!'; only the file gets it, with CRLF line ends,
      // while the decode benchmark passes the strings as stored.
      for (const std::string& s : sentences) out << "!" << s << "\r\n";
    }
  }
  ~Log() {
    std::error_code ec;
    // Removes the whole temporary directory; any error lands in ec instead of throwing.
    if (!file.empty()) std::filesystem::remove_all(std::filesystem::path(file).parent_path(), ec);
  }
};

// A function-local static, so the log is built on first use and both decode benchmarks read the
// same sentences and file.
Log& TheLog() {
  static Log log;
  return log;
}

void BM_DecodeAndMerge(benchmark::State& state) {
  const Log& log = TheLog();
  auto pool = std::make_unique<AISPOOL>();
  // Each pass first reinitialises the pool, so every pass decodes the whole log from the same
  // starting state.
  for (auto _ : state) {
    (void)ais_InitStruct(pool.get());
    // One time value is shared by all sentences of a pass.
    U32 time = 0;
    for (const std::string& s : log.sentences) {
      U32 count = 0, number = 0;
      (void)ais_DecodeVDM(pool.get(), &count, &number, s.c_str(), &time);
    }
    // Reading the last target's latitude keeps the pass observable; it needs at least one merged
    // target.
    benchmark::DoNotOptimize(pool->TargetStruct[pool->NumOfTargets - 1].aisInfo.Latitude);
  }
  // kIsRate divides messages times iterations by the elapsed time: 6750 messages a pass over 10
  // passes in 1 s gives 67500 messages/s.
  state.counters["messages/s"] =
      benchmark::Counter((double)log.messages * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeAndMerge)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: gpsdecode on the same log, output discarded.
void BM_Gpsdecode(benchmark::State& state) {
  // Reads the file Log wrote; the shell performs both redirections.
  const std::string command = "gpsdecode -u < " + TheLog().file + " > /dev/null";
  for (auto _ : state) {
    // Any non-zero status, including a shell that can't find gpsdecode, ends the run with an
    // error.
    if (system(command.c_str()) != 0) {
      state.SkipWithError("gpsdecode (Debian gpsd-clients) failed");
      break;
    }
  }
  state.counters["messages/s"] =
      benchmark::Counter((double)TheLog().messages * (double)state.iterations(), benchmark::Counter::kIsRate);
}
// The work runs in a child process, so only real time sees it; the CPU time of this thread would
// not.
BENCHMARK(BM_Gpsdecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// A full pool around an own vessel under way.
void vFillPool() {
  // Both collision benchmarks call this; the flag fills the database and pool only once, so the
  // second benchmark finds the first's targets.
  static bool s_done = false;
  if (s_done) return;
  s_done = true;
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  // Own ship in degrees, turned by nv_DegrToMeter into the point whose y and x are stored as ILAT
  // and ILON.
  const POSITION own{54.0, -3.9};
  POINT pt{0, 0};
  (void)nv_DegrToMeter(&own, &pt);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), pt.y, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILON"), pt.x, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"), (F32)dConvertToInternal(12, D_SPEED, U_KNOTS), P_NORMAL,
                                          D_FLOAT, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 45.0f, P_NORMAL, D_FLOAT, nullptr, DB_NO_TIMEOUT);
  AISPOOL* pool = T_NMEA_pAisPool();
  (void)ais_InitStruct(pool);
  // 150 targets on a 15 by 10 grid around own ship, in 1/600000 degree: rows step 3000 (0.005
  // degree of latitude), columns 5000. Example: v = 0 sits at 54.0 - 0.035 = 53.965 and -3.9 -
  // 0.0417 degrees.
  for (int v = 0; v < 150; ++v) {
    aistest::PosA p;
    p.mmsi = 211000000 + v;
    p.lat = (int)(54.0 * 600000) + (v % 15 - 7) * 3000;
    p.lon = (int)(-3.9 * 600000) + (v / 15 - 5) * 5000;
    p.sog = 20 + v * 3, p.cog = (v * 241) % 3600;
    // Only the first sentence is decoded, so each position report must fit in one.
    const std::string s = aistest::Sentences(aistest::Msg123(p), 0)[0];
    U32 count = 0, number = 0, time = 0;
    (void)ais_DecodeVDM(pool, &count, &number, s.c_str(), &time);
  }
}

void BM_CollisionPass(benchmark::State& state) {
  vFillPool();
  for (auto _ : state) {
    T_NMEA_vAisCalculateCollisionValue();
    // Index 149 is the last of the 150 targets vFillPool adds.
    benchmark::DoNotOptimize(T_NMEA_pAisPool()->TargetStruct[149].aisInfo.CPA);
  }
  state.counters["targets/s"] = benchmark::Counter(150.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CollisionPass)->Unit(benchmark::kMicrosecond);

// Baseline: flat-earth relative motion in doubles, great-circle distance of
// the two closest points (haversine).
double dHaversineNm(double lat1, double lon1, double lat2, double lon2) {
  // Haversine: r turns degrees into radians, and 3440.065, the Earth's mean radius in nautical
  // miles, scales the central angle.
  const double r = M_PI / 180;
  const double a =
      pow(sin((lat2 - lat1) * r / 2), 2) + cos(lat1 * r) * cos(lat2 * r) * pow(sin((lon2 - lon1) * r / 2), 2);
  return 2 * 3440.065 * asin(sqrt(a));
}

void BM_CollisionPassTextbook(benchmark::State& state) {
  vFillPool();
  const AISPOOL* pool = T_NMEA_pAisPool();
  // The same own ship vFillPool stores: 54.0, -3.9, 12 knots on course 45 degrees, here in
  // radians.
  const double lat0 = 54.0, lon0 = -3.9, s0 = 12, c0 = 45 * M_PI / 180;
  std::vector<double> cpa(150), tcpa(150);
  for (auto _ : state) {
    // cpa and tcpa hold 150 entries, so this relies on the pool holding at most 150 targets.
    for (UINT i = 0; i < pool->NumOfTargets; ++i) {
      const aisTargetINFO& t = pool->TargetStruct[i].aisInfo;
      const double k = cos(lat0 * M_PI / 180);
      // Relative position in nautical miles: one minute of latitude is one mile, and minutes of
      // longitude shrink by cos(lat0).
      const double px = (t.Longitude - lon0) * 60 * k, py = (t.Latitude - lat0) * 60;
      const double ct = t.Cog * M_PI / 180;
      const double vx = t.Sog * sin(ct) - s0 * sin(c0), vy = t.Sog * cos(ct) - s0 * cos(c0);
      const double q = vx * vx + vy * vy;
      // Time of closest approach in hours is -(p . v) / |v|^2; with no relative motion q is near
      // zero and th is taken as 0.
      const double th = q > 1e-9 ? -(px * vx + py * vy) / q : 0;
      // The closest point is now or already past, so CPA is the present distance and TCPA is zero.
      if (th <= 0) {
        tcpa[i] = 0;
        cpa[i] = dHaversineNm(lat0, lon0, t.Latitude, t.Longitude);
        continue;
      }
      tcpa[i] = th * 60;
      // Both ships advance th hours on a flat earth, miles / 60 giving degrees. Example: 12 knots
      // at 45 degrees for th = 0.5 gives oLat 54.0707 and oLon -3.9 + 0.1203 = -3.7797.
      const double oLat = lat0 + s0 * cos(c0) * th / 60, oLon = lon0 + s0 * sin(c0) * th / 60 / k;
      const double tLat = t.Latitude + t.Sog * cos(ct) * th / 60, tLon = t.Longitude + t.Sog * sin(ct) * th / 60 / k;
      cpa[i] = dHaversineNm(oLat, oLon, tLat, tLon);
    }
    benchmark::DoNotOptimize(cpa.data());
    benchmark::DoNotOptimize(tcpa.data());
  }
  // Counted as 150 targets a pass, the size of the pool vFillPool builds.
  state.counters["targets/s"] = benchmark::Counter(150.0 * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CollisionPassTextbook)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
