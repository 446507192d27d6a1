// Fuzzer of the autopilot's current-route entry points: arbitrary id
// arrays, counts, indexes and directions for the reload, the update from a
// saved route, the reverse and the go-to replacement, while a go-to is
// followed; the current route never holds more than its 50 entries and
// INIP never points past them.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_current.h"
#include "source/nav/t_nav_route.h"
#include "source/navstore/t_nav_twr.h"

namespace {
std::string s_base;
void vRemoveBase() {
  std::error_code ec;
  std::filesystem::remove_all(s_base, ec);
}
U16 u16At(const uint8_t *d, size_t size, size_t *at) {
  U16 v = 0;
  if (*at + 2 <= size)
    v = (U16)(d[*at] | d[*at + 1] << 8);
  *at += 2;
  return v;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  char pattern[] = "/tmp/tessix-navroute-XXXXXX";
  const char *base = mkdtemp(pattern);
  if (base == nullptr)
    abort();
  s_base = base;
  atexit(&vRemoveBase);
  setenv("TESSIX_HOST_ROOT", base, 1);
  std::filesystem::create_directories(std::string(base) + "/usr/tessix");
  H_DATABASE_vInit();
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN,
                                        P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vInitTracksWaypointsRoutes();
  L_MUTEX_Unlock(RES_NAV_DATA);
  return 0;
}

// Input: a run of commands: one selector byte, a count byte, a 16-bit index,
// then up to 64 ids of 16 bits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vResetCurrentRoute();
  s_CurrentRoute.anWaypoint[0] = 0;
  s_CurrentRoute.anWaypoint[1] = 1;
  s_CurrentRoute.vSetCount(2);
  L_MUTEX_Unlock(RES_NAV_DATA);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("INIP"), 1, P_NORMAL, D_UNKNOWN,
                                        nullptr, DB_NO_TIMEOUT);
  size_t at = 0;
  for (int n = 0; n < 8 && at + 4 <= size; ++n) {
    const U8 sel = data[at] % 5;
    const U32 count = data[at + 1];
    at += 2;
    const U16 index = u16At(data, size, &at);
    U16 ids[64];
    for (U16 &id : ids)
      id = u16At(data, size, &at);
    switch (sel) {
    case 0: {
      U16 *heap = (U16 *)H_MEMORY_pvMallocNoWait(sizeof ids);
      if (heap == nullptr)
        break;
      memcpy(heap, ids, sizeof ids);
      if (!T_NAV_bReLoadCurrentRoute(heap, index, count))
        H_MEMORY_vFree(heap);
      break;
    }
    case 1:
    case 2: {
      ROUTE r;
      memset(&r, 0, sizeof r);
      memcpy(r.anWaypoint, ids, sizeof r.anWaypoint);
      r.u32CountBits = (U32)ids[50] << 16 | count;
      (void)T_NAV_bUpdateCurrentRoute(&r, index, sel == 2 ? TRUE : FALSE);
      break;
    }
    case 3:
      (void)T_NAV_bReverseCurrentRoute();
      break;
    default: {
      WAYPOINT w;
      memset(&w, 0, sizeof w);
      w.pt.x = (S32)ids[0] << 8;
      w.pt.y = (S32)ids[1] << 8;
      (void)T_NAV_bUpdateCurrentGoToWayPt(&w, index);
      NAV_CURRENT_vUpdateCurrentRouteArray(index);
      break;
    }
    }
    U32 inip = 0;
    (void)H_DATABASE_bFetchU32(FCID("INIP"), &inip);
    if (s_CurrentRoute.nCount() > NAV_ROUTE_POINTS || inip > NAV_ROUTE_POINTS)
      abort();
  }
  return 0;
}
