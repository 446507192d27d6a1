// What the group tree reaches, walked independently of the store's own
// walks: for the tests and fuzzers that check nothing kept is left unlinked.
#pragma once

#include <functional>
#include <set>
#include <vector>

#include "source/common/nav_types.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"

namespace navtree {

// Every id reached from the root: the group slots of the tree (headers and
// bodies as group ids, the root's locked body as slot 2999), the links of
// every group (the root's shared and locked parts) and the points of every
// linked route. A chain ends at a body met before or at a slot that is no
// body.
inline std::set<U16> Reachable() {
  constexpr U16 ROOT_LOCKED = 0xCFFF;
  std::set<U16> out, groups;
  std::function<void(U16)> walk = [&](U16 g) {
    if (!groups.insert(g).second) return;
    out.insert((U16)(0xC000 | (g & 0x0FFF)));
    const GROUP_SLOT* h = T_NAV_pGetGroupSlot(g);
    if (h == nullptr) return;
    std::vector<U16> chain{h->tHeader.u16FirstBodyIndex};
    if (g == T_NAV_GROUP_DATA_nGetRootGroup()) chain.push_back(ROOT_LOCKED);
    for (U16 first : chain) {
      std::set<U16> seen;
      for (U16 b = first; b != NAV_NONE_ID && seen.insert(b).second;) {
        const GROUP_SLOT* s = T_NAV_pGetGroupSlot(b);
        if (s == nullptr || s->tBody.u8Status() != WP_STATUS_GROUP_BODY) break;
        out.insert((U16)(0xC000 | (b == ROOT_LOCKED ? NAV_WAYPOINTS - 1 : b & 0x0FFF)));
        for (U16 e : s->tBody.u16Item) {
          if (e == NAV_NONE_ID) continue;
          out.insert(e);
          if ((e & 0xF000) == 0xC000) walk(e);
          if (NAV_bIsRouteId(e)) {
            const ROUTE* r = T_NAV_pGetRoute(NAV_u16RouteIndex(e));
            for (U32 i = 0; i < r->nCount() && i < NAV_ROUTE_POINTS; ++i) out.insert(r->anWaypoint[i]);
          }
        }
        b = s->tBody.u16NextIndex;
        if (b == ROOT_LOCKED && first != ROOT_LOCKED) break;
      }
    }
  };
  walk(T_NAV_GROUP_DATA_nGetRootGroup());
  return out;
}

}  // namespace navtree
