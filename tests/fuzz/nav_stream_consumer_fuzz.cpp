// Fuzzer of the stream consumer: arbitrary segment sequences (any counts,
// any bytes) taken back into a store, the stream then ended or given up.
// Nothing is read or written outside the gathering buffer and the tables;
// a stream that ends inside a record leaves the store as it was.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "source/common/db_types.h"
#include "source/common/nav_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_data_stream.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "tests/fuzz/fuzz_host_root.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_vTempHostRoot("navstream");
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  NAVSTORE_vInstall();
  NAV_NVRAM_vErase();
  NAV_NVRAM_vInit();
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
  return 0;
}

// Input: a control byte (bit 0: give the stream up at the end), then
// segments, each a 16-bit count and up to 1024 bytes (the rest zero).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool bAbort = (data[0] & 1) != 0;
  size_t at = 1;
  T_NAV_DATA_vSaveBufferInit();
  while (at + 2 <= size) {
    const U32 count = (U32)data[at] << 8 | data[at + 1];
    at += 2;
    U8 seg[NAV_DATA_SEGMENT] = {};
    const size_t n = std::min<size_t>(NAV_DATA_SEGMENT, size - at);
    memcpy(seg, data + at, n);
    at += n;
    T_NAV_DATA_vSaveBufferSegment(count, seg);
  }
  if (bAbort) T_NAV_DATA_vSaveBufferAbort();
  else (void)T_NAV_DATA_vSaveBufferFree();
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (T_NAV_pGetRoute(i)->nCount() > NAV_ROUTE_POINTS) __builtin_trap();
  if (T_NAV_TWR_s16GetWaypointsUsed(0) > (S16)NAV_WAYPOINTS) __builtin_trap();
  return 0;
}
