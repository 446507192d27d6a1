// Showing and hiding: one item's hide state, a multi-select's and that of
// everything linked directly in the root group. A group's own contents keep
// their state; a hidden group hides them on the chart through the
// visibility rules of the listing.
#include <string.h>

#include <vector>

#include "lsvc/lsvc.h"
#include "source/nav/t_nav.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_multi.h"
#include "source/wpmanager/wpmanager_upcalls.h"

void NG_vBusyStart(void);

namespace {

void vSetHidden(U16 id, bool bHide) {
  switch (NG_eKind(id)) {
    case NG_KIND_WAYPOINT: {
      const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
      if (w == nullptr || w->u8Status() == WP_STATUS_FREE) break;
      WAYPOINT copy = *w;
      copy.vSetHide(bHide ? TRUE : FALSE);
      if (copy.bWpNotShared() == FALSE) (void)U_CONJUNX_u16SendWayPointEdit(id, &copy);
      T_NAV_vSaveWaypoint(id, &copy, FALSE, FALSE);
      break;
    }
    case NG_KIND_GROUP:
      if (const GROUP_HEADER* h = NG_pHeader(id)) {
        GROUP_HEADER copy = *h;
        copy.vSetHide(bHide ? TRUE : FALSE);
        (void)T_NAV_GROUP_DATA_bModifyGroup(id, &copy);
      }
      break;
    case NG_KIND_ROUTE:
      if (const ROUTE* r = NG_pRoute(id)) {
        ROUTE copy = *r;
        copy.vSetHide(bHide ? TRUE : FALSE);
        (void)T_NAV_bSaveRoute(NG_u16RouteIndex(id), &copy, FALSE);
      }
      break;
    case NG_KIND_TRACK: {
      const U16 index = NG_u16TrackIndex(id);
      if (T_NAV_pGetTrackHeader(index) != nullptr && (T_NAV_bGetTrackVisibility(index) != FALSE) == bHide) {
        T_NAV_vSetTrackVisibility(index, bHide ? FALSE : TRUE);
      }
      break;
    }
    case NG_KIND_STERNIX: {
      const U16 index = (U16)(id & 0x01FF);
      if (T_NAV_pGetSternixHeader(index) != nullptr && (T_NAV_bGetSternixVisibility(index) != FALSE) == bHide) {
        T_NAV_vSetSternixVisibility(index, bHide ? FALSE : TRUE);
      }
      break;
    }
    default: break;
  }
  T_NAV_vActivateUpdateHideStatus();
}

void vChangeSelection(bool bHide) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  NG_vBusyStart();
  (void)U_CONJUNX_bEnableSingleSend(FALSE);
  const U16 n = s.s_u16SelectedCount;
  for (U16 i = 0; i < n && i < NG_LIST_MAX; ++i) {
    if (s.s_u16SelectedIDs[i] == NG_NONE || s.s_u16SelectedIDParents[i] == NG_NONE) continue;
    vSetHidden(s.s_u16SelectedIDs[i], bHide);
  }
  T_NAV_GROUP_vSwitchToBrowseMode();
  s.s_u16SelectedCount = 0;
  (void)U_CONJUNX_bEnableSingleSend(TRUE);
  T_NAV_vStopBusy();
  T_NAV_vActivateUpdateHideStatus();
  log_me("NAV_GROUP: %u selected %s", (unsigned)n, bHide ? "hidden" : "shown");
}

// Every link of the group's own bodies (the root's chain runs through its
// shared and then its locked bodies); the 12 links of a body are copied
// before they are acted on. Groups met are not descended into.
void vChangeAllItemsHide(U16 u16Group, bool bHide) {
  const GROUP_HEADER* h = NG_pHeader(u16Group);
  if (h == nullptr) return;
  std::vector<bool> seen(NAV_WAYPOINTS, false);
  for (U16 body = h->u16FirstBodyIndex; body != NG_NONE;) {
    const U16 slot = (U16)(body == 0xCFFF ? NAV_WAYPOINTS - 1 : (body & 0x0FFF));
    if (slot >= NAV_WAYPOINTS || seen[slot]) break;
    seen[slot] = true;
    const GROUP_BODY* b = NG_pBody(body);
    if (b == nullptr) break;
    const U16 next = b->u16NextIndex;
    U16 links[12];
    memcpy(links, b->u16Item, sizeof links);
    for (U16 link : links) {
      const NG_KIND k = NG_eKind(link);
      if (k == NG_KIND_WAYPOINT) {
        const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(link);
        if (w != nullptr && w->u8Status() == WP_STATUS_MOB) {
          NG_vClick(FALSE);
          continue;
        }
      }
      if (k == NG_KIND_NONE || k == NG_KIND_OTHER) continue;
      vSetHidden(link, bHide);
      if (k == NG_KIND_STERNIX) {
        const U16 index = (U16)(link & 0x01FF);
        if (T_NAV_pGetSternixHeader(index) != nullptr) {
          STERNIX* p = T_NAV_pGetSternix(index);
          if (p != nullptr) T_NAV_NVRAM_vSaveSternix(p, index, FALSE);
        }
      }
    }
    body = next;
  }
}

void vSelectAll(bool bHide) {
  NG_LOCK lock;
  (void)U_CONJUNX_bEnableSingleSend(FALSE);
  NG_vBusyStart();
  vChangeAllItemsHide(T_NAV_GROUP_DATA_nGetRootGroup(), bHide);
  T_NAV_vStopBusy();
  (void)U_CONJUNX_bEnableSingleSend(TRUE);
  T_NAV_GROUP_vSwitchToBrowseMode();
  (void)T_NAV_GROUP_bEnterDirectory(g_NG.s_u16CurrentGroupID, NG_u16HighlightedId());
  log_me("NAV_GROUP: everything in the root %s", bHide ? "hidden" : "shown");
}

}  // namespace

void T_NAV_GROUP_vHideOneItem(U16 u16Id) { vSetHidden(u16Id, true); }
void T_NAV_GROUP_vShowOneItem(U16 u16Id) { vSetHidden(u16Id, false); }
void T_NAV_GROUP_vShowSelectedItems(BOOLEAN) { vChangeSelection(false); }
void T_NAV_GROUP_vHideSelectedItems(BOOLEAN) { vChangeSelection(true); }
void T_NAV_GROUP_vSelectAllAndShow(BOOLEAN) { vSelectAll(false); }
void T_NAV_GROUP_vSelectAllAndHide(BOOLEAN) { vSelectAll(true); }
