// Fuzzer of the group tree as the waypoint manager reads it: the input is a
// run of 28-byte slot records for the first slots of this unit's waypoint
// table (group headers, bodies and waypoints, with any links, parents and
// chains, as another unit or a card may bring them). Every group found is
// entered, its path built, its ancestors tested, its preview gathered and
// scaled, and the visibility flags recomputed: each ends, and the listing,
// page and path stay within their bounds without repeating an item.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/wpmanager/t_nav_group_priv.h"

namespace {

constexpr size_t kSlots = 48;

bool Setup() {
  char pattern[] = "/tmp/tessix-navgroup-XXXXXX";
  const char* base = mkdtemp(pattern);
  if (base == nullptr) return false;
  setenv("TESSIX_HOST_ROOT", base, 1);
  std::filesystem::create_directories(std::string(base) + "/usr/tessix");
  H_DATABASE_vInit();
  NAVSTORE_vInstall();
  return true;
}

void vCheckBounds() {
  const NG_STATE& s = g_NG;
  if (s.s_u16ListCount > NG_LIST_MAX || s.s_u16ShowItemsCount > NG_SHOW_MAX ||
      s.s_u16CurrentGroupPathDepth > NG_PATH_DEPTH || s.s_u16ShowGroupListCount > NG_LIST_MAX) {
    __builtin_trap();
  }
  std::vector<U16> l(s.s_u16ListIDs, s.s_u16ListIDs + s.s_u16ListCount);
  std::sort(l.begin(), l.end());
  if (std::adjacent_find(l.begin(), l.end()) != l.end()) __builtin_trap();
  for (const auto& name : s.s_strGroupPath) {
    if (strnlen(name, NG_PATH_NAME) == NG_PATH_NAME) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  if (!ready) return 0;
  L_MUTEX_LockWait(RES_NAV_DATA);
  for (U16 slot = 0; slot < kSlots; ++slot) {
    WAYPOINT* w = T_NAV_TWR_pGetWaypoint(slot);
    memset(w, 0, sizeof *w);
    if ((size_t)(slot + 1) * sizeof(WAYPOINT) <= size) memcpy(w, data + (size_t)slot * sizeof(WAYPOINT), sizeof *w);
  }
  (void)T_NAV_GROUP_DATA_bScanForRootGroup();
  NG_vResetForTest();
  g_NG.s_InputState = STATE_ITEM_LIST;
  g_NG.s_GroupMgrMode = MODE_MULTI_SELECT;
  g_NG.s_u16MaxShowItems = 10;
  g_NG.s_u16CurrentGroupPathDepth = 1;
  for (U16 slot = 0; slot < kSlots; ++slot) {
    const U16 g = (U16)(0xC000 | slot);
    if (NG_pHeader(g) == nullptr) continue;
    (void)T_NAV_GROUP_bEnterGroup(g, NG_NONE);
    vCheckBounds();
    T_NAV_GROUP_vGenerateGroupPath(g);
    (void)T_NAV_GROUP_bIsValidAllParentGroup(g);
    T_NAV_GROUP_vShowGroupList(g);
    T_NAV_GROUP_vComputeChartScale();
    g_NG.s_u16HighlightIndex = 0;
    T_NAV_GROUP_vGetRootPath();
    g_NG.s_u16SelectedIDs[0] = g;
    g_NG.s_u16SelectedIDParents[0] = NG_NONE;
    g_NG.s_u16SelectedCount = 1;
    (void)T_NAV_GROUP_bItemSelected(NG_u16HighlightedId(), g, g_NG.s_u16ParentGroupID);
    if (NG_u16HighlightedId() != NG_NONE) T_NAV_GROUP_vSelectItem(FALSE);
    vCheckBounds();
  }
  NAV_GROUP_vCheckWaypointInVisibleGroup();
  L_MUTEX_Unlock(RES_NAV_DATA);
  return 0;
}
