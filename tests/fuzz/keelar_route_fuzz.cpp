// Route and contour records from the autopilot with arbitrary fields, as
// decoded, straight into their handlers: a route followed or updated (its
// count and its list of waypoint records each taken from the input, so that
// they may disagree or exceed a route), a point added, a contour followed or
// changed (any count of point words). A route the store cannot hold is
// refused whole; nothing is read or written outside the records.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_route.h"
#include "source/base/cmd_id.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav.h"
#include "tests/fuzz/fuzz_host_root.h"

namespace {

// The notices go unread: every mailbox is emptied, the contour tracks
// handed to the navigation task freed.
void vDrain() {
  for (MBOX m = M_CBUG; m <= M_BT_REMOTE; ++m)
    while (void* p = L_MBOX_Receive(m)) {
      auto* n = static_cast<NAV_KEELAR_DATA_MSG*>(p);
      if (m == M_NAV && n->Header.Cmd == CMD_ID_NAV_KEELAR && n->eKlCmd == NAV_KEELAR_FTC && n->pData != nullptr) {
        H_MEMORY_vFree(n->pData);
        n->pData = nullptr;
      }
      H_MEMORY_vDumpMail(p);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_vEmptyNavStore("keelarrt");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const U8 pick = data[0];
  ++data;
  --size;
  GMSG_INFO info;
  memset(&info, 0, sizeof info);
  switch (pick % 5) {
    case 0:
    case 1: {
      // The route's own fields, then as many whole waypoint records as
      // follow (at most 60).
      GMSG_KELR_U_ROUTE g;
      const size_t head = offsetof(GMSG_KELR_U_ROUTE, daWaypts);
      if (size < head) return 0;
      memset(&g, 0, sizeof g);
      memcpy(&g, data, head);
      size_t n = (size - head) / sizeof(GMSG_KELR_U_WAYPOINT);
      if (n > 60) n = 60;
      std::vector<GMSG_KELR_U_WAYPOINT> points(n);
      if (n > 0) memcpy(points.data(), data + head, n * sizeof(GMSG_KELR_U_WAYPOINT));
      g.daWaypts = DYNAMIC_ARRAY{(S32)n, n > 0 ? points.data() : nullptr};
      info.pStructMsg = &g;
      if (pick % 5 == 0) {
        (void)T_KEELAR_bGmsgFollowRoute(M_KEELAR, &info, nullptr, nullptr);
      } else {
        (void)T_KEELAR_bGmsgUpdateRoute(M_KEELAR, &info, nullptr, nullptr);
      }
      break;
    }
    case 2: {
      GMSG_KELR_U_WAYPOINT w;
      if (size < sizeof w) return 0;
      memcpy(&w, data, sizeof w);
      info.pStructMsg = &w;
      (void)T_KEELAR_bGmsgRouteAdd(M_KEELAR, &info, nullptr, nullptr);
      break;
    }
    default: {
      GMSG_KELR_U_STERNIX g;
      const size_t head = offsetof(GMSG_KELR_U_STERNIX, daPoints);
      if (size < head) return 0;
      memset(&g, 0, sizeof g);
      memcpy(&g, data, head);
      const size_t words = (size - head) / sizeof(S32);
      std::vector<S32> points(words);
      if (words > 0) memcpy(points.data(), data + head, words * sizeof(S32));
      g.daPoints = DYNAMIC_ARRAY{(S32)words, words > 0 ? points.data() : nullptr};
      info.pStructMsg = &g;
      if (pick % 5 == 3) {
        (void)T_KEELAR_bGmsgFollowContour(M_KEELAR, &info, nullptr, nullptr);
      } else {
        (void)T_KEELAR_bGmsgUpdateContour(M_KEELAR, &info, nullptr, nullptr);
      }
      break;
    }
  }
  vDrain();
  return 0;
}
