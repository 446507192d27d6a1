// Waypoint and query records from the autopilot with arbitrary fields, as
// decoded, straight into their handlers: store, upload, update, delete and
// go-to of a waypoint, the query about a spot with the list that follows
// (start and count from the input), and one waypoint by an id taken from
// the request token. Nothing is read or written outside the records, and
// the tables stay whole whatever the names, positions and kinds.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>

#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_waypt.h"
#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/navstore/t_nav_twr.h"
#include "tests/fuzz/fuzz_host_root.h"

namespace {

// The notices the stores post (the unit link, the navigation, the menus)
// go unread here: every mailbox is emptied.
void vDrain() {
  for (MBOX m = M_CBUG; m <= M_BT_REMOTE; ++m)
    while (void* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
}

}  // namespace

// The store in a folder of its own, empty at the start.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_vEmptyNavStore("keelarwp");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + 8 + sizeof(GMSG_KELR_U_WAYPOINT)) return 0;
  const U8 pick = data[0];
  U64 token = 0;
  memcpy(&token, data + 1, sizeof token);
  GMSG_KELR_U_WAYPOINT g;
  memcpy(&g, data + 9, sizeof g);
  GMSG_INFO info;
  memset(&info, 0, sizeof info);
  info.Header.u64Token = token;
  info.pStructMsg = &g;
  switch (pick % 9) {
    case 0: (void)T_KEELAR_bGmsgStoreWaypoint(M_KEELAR, &info, nullptr, nullptr); break;
    case 1: (void)T_KEELAR_bGmsgUploadWaypoint(M_KEELAR, &info, nullptr, nullptr); break;
    case 2: (void)T_KEELAR_bGmsgUpdateWaypoint(M_KEELAR, &info, nullptr, nullptr); break;
    case 3: (void)T_KEELAR_bGmsgDeleteWaypoint(M_KEELAR, &info, nullptr, nullptr); break;
    case 4: (void)T_KEELAR_bGmsgGoToWaypoint(M_KEELAR, &info, nullptr, nullptr); break;
    case 5:
    case 6: {
      GMSG_KEELAR_QUERY q;
      memcpy(&q, data + 9, sizeof q);
      info.pStructMsg = &q;
      (void)T_KEELAR_bGmsgQueryWaypoints(M_KEELAR, &info, nullptr, nullptr);
      U32 list = 0;
      memcpy(&list, data + 9 + sizeof q, sizeof list);
      info.pStructMsg = &list;
      (void)T_KEELAR_bGmsgGetWaypoints(M_KEELAR, &info, nullptr, nullptr);
      break;
    }
    case 7: {
      U32 list = g.u32commFlags;
      info.pStructMsg = &list;
      (void)T_KEELAR_bGmsgGetWaypoints(M_KEELAR, &info, nullptr, nullptr);
      break;
    }
    default: {
      U32 flags = g.u32commFlags;
      info.pStructMsg = &flags;
      (void)T_KEELAR_bGmsgGetWaypointData(M_KEELAR, &info, nullptr, nullptr);
      break;
    }
  }
  vDrain();
  return 0;
}
