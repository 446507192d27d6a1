// Fuzzer of the AIS decoder over sentence sequences: the input is split at
// line ends into sentences, each decoded into one pool that lives across
// inputs, with the reassembly state kept between sentences and inputs. The
// first byte of each line chooses one of three ports. The pool's invariants
// are checked after every sentence.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "source/serial/ais_manager.h"

namespace {

void vCheck(const AISPOOL& pool) {
  if (pool.NumOfTargets > AIS_MAX_TARGETS) abort();
  for (UINT i = 0; i < pool.NumOfTargets; ++i) {
    if (!pool.TargetStruct[i].aisInfo.validTarget) abort();
    if (i > 0 && pool.TargetStruct[i - 1].aisInfo.MMSI >= pool.TargetStruct[i].aisInfo.MMSI) abort();
    if (pool.TargetStruct[i].aisInfo.Name[20] != 0 || pool.TargetStruct[i].aisInfo.CallSign[7] != 0) abort();
  }
  if (pool.NumOfTargets < AIS_MAX_TARGETS && pool.TargetStruct[pool.NumOfTargets].aisInfo.validTarget) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<AISPOOL> s_pool = [] {
    auto pool = std::make_unique<AISPOOL>();
    (void)ais_InitStruct(pool.get());
    return pool;
  }();
  static U32 s_u32Time = 0;
  const std::string text((const char*)data, size);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const U32 port = (U8)line[0] % 3;
    line.erase(0, 1);
    U32 count = 0, number = 0, time = s_u32Time++;
    (void)ais_DecodeVDM(s_pool.get(), &count, &number, line.c_str(), &time, port);
    vCheck(*s_pool);
  }
  return 0;
}
