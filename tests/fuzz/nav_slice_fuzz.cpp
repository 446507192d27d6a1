// Fuzzer of received waypoint slices: operation, start and count (signed
// 32-bit, little-endian) and the 28-byte records that follow, applied to a
// peer's table through the slice check and T_NAV_NETWORK_bSetWaypointData.
// A refused slice changes nothing; an accepted one leaves the peer's table
// count within 3000.
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "source/lsvc/lsvc.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_network.h"
#include "source/navstore/t_nav_twr.h"

namespace {

constexpr U32 kPeer = 0x0200000Au;  // 10.0.0.2, network byte order

bool Setup() {
  char pattern[] = "/tmp/tessix-navslice-XXXXXX";
  const char* base = mkdtemp(pattern);
  if (base == nullptr) return false;
  setenv("TESSIX_HOST_ROOT", base, 1);
  std::filesystem::create_directories(std::string(base) + "/usr/tessix");
  NAVSTORE_vInstall();
  (void)T_NAV_NETWORK_bInitWithAddress(0x0100000Au, nullptr);
  return T_NAV_NETWORK_nAddPeer(kPeer) == 1;
}

S32 s32At(const uint8_t* p) { return (S32)((U32)p[0] | (U32)p[1] << 8 | (U32)p[2] << 16 | (U32)p[3] << 24); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready || size < 12) return 0;
  const S32 op = s32At(data) % 4, start = s32At(data + 4), count = s32At(data + 8);
  const size_t records = (size - 12) / sizeof(WAYPOINT);
  std::vector<WAYPOINT> array(records);
  if (records != 0) memcpy(array.data(), data + 12, records * sizeof(WAYPOINT));
  (void)T_NAV_NETWORK_bSetWaypointSlice(kPeer, op, start, count, records != 0 ? array.data() : nullptr,
                                        (S32)records);
  if (T_NAV_TWR_nGetMaxUsedWaypointIndex(1) > (S32)NAV_WAYPOINTS) __builtin_trap();
  return 0;
}
