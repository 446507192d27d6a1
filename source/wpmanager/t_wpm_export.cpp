// Export of the marked items: to the SD card, written later by the card
// task, which fetches the ids; and to the trolling-motor autopilot, whose
// task takes the two lists over.
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "source/autopilot/u_keelar.h"
#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_conf.h"
#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/t_wpm_multi.h"
#include "source/wpmanager/wpmanager_upcalls.h"

namespace {

NAV_LOCAL_TEXT(tSdQuestion,
               "Save tracks, waypoints and routes to MMC/SD, overwriting ALL tracks, waypoints and routes on the "
               "MMC/SD card.");
NAV_LOCAL_TEXT(tKeelarQuestion, "Overwrite current data on Keelar with selected data?");

// The capacity of the card task's list.
constexpr U16 EXPORT_MAX = 3000;

// The ids taken at "Yes": the card task fetches this copy on its own
// thread, so a selection made meanwhile changes nothing it exports.
std::mutex s_ExportMutex;
U16 s_u16SelectedForExportCount = 0;
U16 s_u16ExportIDs[EXPORT_MAX];

void vBackToBrowsing(void) {
  NG_STATE& s = g_NG;
  T_NAV_GROUP_vSwitchToBrowseMode();
  s.s_u16HighlightIndex = 0;
  s.s_u16SelectedCount = 0;
  s.s_InputState = STATE_ITEM_LIST;
  (void)T_NAV_GROUP_bEnterDirectory(s.s_u16CurrentGroupID, NG_NONE);
}

}  // namespace

// ------------------------------------------------------------ SD card
void T_NAV_GROUP_vExportSelectedItems(BOOLEAN) {
  NG_LOCK lock;
  g_NG.s_FuncPtr_NavConf_Yes = &T_NAV_GROUP_vDoExportSelectedItems;
  g_NG.s_FuncPtr_NavConf_No = &T_NAV_GROUP_vCancelExportSelectedItems;
  T_NAV_CONF_vSetup(tSdQuestion[nCurrentLanguage()], &T_NAV_GROUP_vNavConfYes, &T_NAV_GROUP_vNavConfNo);
  NG_vClick(TRUE);
}

void T_NAV_GROUP_vDoExportSelectedItems(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  U16 n = s.s_u16SelectedCount < EXPORT_MAX ? s.s_u16SelectedCount : EXPORT_MAX;
  {
    std::lock_guard<std::mutex> guard(s_ExportMutex);
    memcpy(s_u16ExportIDs, s.s_u16SelectedIDs, n * sizeof(U16));
    s_u16SelectedForExportCount = n;
  }
  log_me("NAV_GROUP: %u selected for the card", (unsigned)n);
  T_NAV_vExportSelectNavData();
  NG_vClick(TRUE);
  vBackToBrowsing();
}

void NAV_GROUP_vExportSelectedDataItems(U8* pu8List) {
  if (pu8List == nullptr) return;
  std::lock_guard<std::mutex> guard(s_ExportMutex);
  const U16 n = s_u16SelectedForExportCount;
  memcpy(pu8List, &n, sizeof n);
  memcpy(pu8List + 2, s_u16ExportIDs, n * sizeof(U16));
  s_u16SelectedForExportCount = 0;
}

// ------------------------------------------------------------ autopilot
void T_NAV_GROUP_vExportSelectedItemsToKeelar(BOOLEAN) {
  NG_LOCK lock;
  g_NG.s_FuncPtr_NavConf_Yes = &T_NAV_GROUP_vDoExportSelectedItemsToKeelar;
  g_NG.s_FuncPtr_NavConf_No = &T_NAV_GROUP_vCancelExportSelectedItemsToKeelar;
  T_NAV_CONF_vSetup(tKeelarQuestion[nCurrentLanguage()], &T_NAV_GROUP_vNavConfYes, &T_NAV_GROUP_vNavConfNo);
  NG_vClick(TRUE);
}

void T_NAV_GROUP_vDoExportSelectedItemsToKeelar(void) {
  NG_LOCK lock;
  NG_STATE& s = g_NG;
  const U16 n = s.s_u16SelectedCount;
  U16* pWaypoints = static_cast<U16*>(malloc((n > 0 ? n : 1) * sizeof(U16)));
  U16* pSternixs = static_cast<U16*>(malloc((n > 0 ? n : 1) * sizeof(U16)));
  U16 nWaypoints = 0, nSternixs = 0;
  for (U16 i = 0; i < n && i < NG_LIST_MAX && pWaypoints != nullptr && pSternixs != nullptr; ++i) {
    const U16 id = s.s_u16SelectedIDs[i];
    if (NG_eKind(id) == NG_KIND_WAYPOINT) {
      pWaypoints[nWaypoints++] = id;
    } else if ((id & 0xCE00) == 0x4C00 && (id & 0x01FF) <= 49) {
      pSternixs[nSternixs++] = (U16)(id & 0x3F);
    } else {
      break;
    }
  }
  const bool bMatch = nWaypoints == s.s_nWaypointsSelected && nSternixs == s.s_nSternixsSelected;
  if (pWaypoints != nullptr && pSternixs != nullptr && bMatch) {
    log_me("NAV_GROUP: %u waypoints and %u recorded tracks to the autopilot", (unsigned)nWaypoints,
           (unsigned)nSternixs);
    KEELAR_vExportToKeelar(nWaypoints, pWaypoints, nSternixs, pSternixs);
    NG_vClick(TRUE);
  } else {
    if (!bMatch) log_me("Selection List doesn't match the counters");
    free(pWaypoints);
    free(pSternixs);
    NG_vClick(FALSE);
  }
  vBackToBrowsing();
}
