// The NMEA 2000 intake: 10,000 gateway datagrams (a boat's worth of sources
// and values) checked, filed by the registry and stored, against the
// baseline of the same datagrams only having their CRC checked.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "source/core/h_database.h"
#include "source/nmea2k/n2k_packet.h"
#include "source/nmea2k/nmea2ksource.h"
#include "source/nmea2k/t_ethbcast.h"

namespace {

constexpr size_t kPackets = 10000;

// Round-robin over the five models. For n = 7, the source is 7 % 5 = 2 (DEP2000), the instance is
// (7 / 5) % 2 = 1, the id is ids[7 % 3] = DI_DEPTH_BELOW_TRANSDUCER, the value is 7.0 and the last
// argument is 7.
std::vector<std::vector<U8>> Datagrams() {
  const struct {
    const char* model;
    int instances;
    DATA_ID ids[3];
  } sources[] = {{"ENG2000", 3, {DI_ENGINE0_RPM, DI_ENGINE0_OIL_PRESSURE, DI_ENGINE0_TEMPERATURE}},
                 {"TAN2000", 2, {DI_TANK_FUEL0_LEVEL, DI_OIL_TANK_LEVEL, DI_TOTAL_FUEL_LEVEL}},
                 {"DEP2000", 2, {DI_DEPTH, DI_DEPTH_BELOW_TRANSDUCER, DI_DEPTH}},
                 {"WIN2000", 1, {DI_APPARENT_WIND_SPEED, DI_APPARENT_WIND_ANGLE, DI_TRUE_WIND_SPEED}},
                 {"GPS2000", 1, {DI_POSITION_1, DI_SPEED_OVER_GROUND_GPS_SPEED, DI_COURSE_OVER_GROUND_TRUE}}};
  std::vector<std::vector<U8>> out;
  for (size_t n = 0; out.size() < kPackets; ++n) {
    const auto& s = sources[n % std::size(sources)];
    // The instance number also ends the text's last line, so each instance of a model has its own
    // text.
    const int instance = (int)(n / std::size(sources)) % s.instances;
    const std::string text = std::string("GATEWAY\nVQZ,") + s.model + ",Instance " + std::to_string(instance) +
                             "\n10110200" + std::to_string(instance);
    std::vector<U8> p(N2K_PACKET_SIZE);
    const float value = (float)(n % 100);
    U32 bits;
    memcpy(&bits, &value, sizeof bits);
    N2K_vBuild(p.data(), s.ids[n % 3], 28, bits, text.c_str(), (U32)n);
    out.push_back(std::move(p));
  }
  return out;
}

void BM_IntakeCheckRegistryStore(benchmark::State& state) {
  // The comma expression sets the variable and starts the database once per process.
  // NMEA2kSource_bSetUp runs on every benchmark run.
  static const bool s_bSetUp = (setenv("TESSIX_UNIT_ADDRESS", "none", 1), H_DATABASE_vInit(), true);
  (void)s_bSetUp;
  (void)NMEA2kSource_bSetUp();
  const auto packets = Datagrams();
  for (auto _ : state) {
    U32 taken = 0;
    // Adds up the handler's boolean results, giving the count of accepted datagrams, so the loop's
    // work stays visible.
    for (const auto& p : packets) taken += T_ETHBCAST_bHandleDatagram(p.data(), p.size());
    benchmark::DoNotOptimize(taken);
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)packets.size());
}

void BM_CrcOnly(benchmark::State& state) {
  const auto packets = Datagrams();
  for (auto _ : state) {
    U32 good = 0;
    // Computes the CRC over the whole datagram and compares it with the 16-bit value read at byte
    // offset 4.
    for (const auto& p : packets) good += N2K_u16Crc(p.data(), p.size()) == N2K_u16Get(p.data() + 4);
    benchmark::DoNotOptimize(good);
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)packets.size());
}

}  // namespace

BENCHMARK(BM_IntakeCheckRegistryStore)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrcOnly)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
