// Putting a 64-part segmented message together (65,536 bytes in 64
// datagrams, taken in order) against a plain copy of the same bytes: the
// reassembly's cost beyond the copy it cannot avoid is the header reading,
// the part bookkeeping and the buffer taken from the memory pools and
// cleared once.
#include <benchmark/benchmark.h>
#include <string.h>

#include <vector>

#include "source/lsvc/lsvc.h"
#include "source/unitnet/u_sudp.h"

namespace {

constexpr U32 PARTS = 64;
constexpr U32 LENGTH = PARTS * SUDP_PAYLOAD_BYTES;

std::vector<U8> Datagrams(void) {
  std::vector<U8> message(LENGTH);
  for (U32 i = 0; i < LENGTH; ++i) message[i] = (U8)(i * 13 + 5);
  std::vector<U8> all(PARTS * SUDP_DATAGRAM_BYTES);
  for (U32 p = 0; p < PARTS; ++p) U_SUDP_vMakeDatagram(message.data(), LENGTH, 1, p, &all[p * SUDP_DATAGRAM_BYTES]);
  return all;
}

void BM_SudpReassemble64Parts(benchmark::State& state) {
  const std::vector<U8> datagrams = Datagrams();
  SUDP_REASSEMBLY r;
  memset(&r, 0, sizeof r);
  U_SUDP_vResetReassembly(&r);
  for (auto _ : state) {
    U8* message = nullptr;
    U32 length = 0;
    for (U32 p = 0; p < PARTS; ++p)
      (void)U_SUDP_bReassemble(&r, &datagrams[p * SUDP_DATAGRAM_BYTES], (S32)SUDP_DATAGRAM_BYTES, &message, &length);
    if (message == nullptr || length != LENGTH) state.SkipWithError("not put together");
    benchmark::DoNotOptimize(message);
    H_MEMORY_vFree(message);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * LENGTH);
}

// The baseline: the same 64 payloads copied into one buffer of the same
// size from the C library's allocator.
void BM_Memcpy64Payloads(benchmark::State& state) {
  const std::vector<U8> datagrams = Datagrams();
  for (auto _ : state) {
    U8* message = (U8*)malloc(LENGTH);
    for (U32 p = 0; p < PARTS; ++p)
      memcpy(message + p * SUDP_PAYLOAD_BYTES, &datagrams[p * SUDP_DATAGRAM_BYTES + SUDP_HEADER_BYTES],
             SUDP_PAYLOAD_BYTES);
    benchmark::DoNotOptimize(message);
    benchmark::ClobberMemory();
    free(message);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * LENGTH);
}

BENCHMARK(BM_SudpReassemble64Parts);
BENCHMARK(BM_Memcpy64Payloads);

}  // namespace

BENCHMARK_MAIN();
