// Export and multiple delete on the autopilot link (t_keelar_multi.h).
#include "source/autopilot/t_keelar_multi.h"

#include <cstdlib>
#include <cstring>

#include "source/autopilot/t_keelar.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/autopilot/t_keelar_sternix.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"

namespace {

NAV_LOCAL_TEXT(s_txtExporting, "Exporting nav data to Keelar. Please wait.");
NAV_LOCAL_TEXT(s_txtExported, "Nav data successfully exported to Keelar.");

// The lists of the export or multiple delete under way (one at a time).
KL_MULTIPOINT_DATA* s_ptMultiPtData = nullptr;
bool s_bPreloadActive = false;
bool s_bMultiDeleteActive = false;
// Items of the export under way the autopilot answered it did not store.
U32 s_u32ExportRefused = 0;

// Takes over new lists: any earlier ones are released, and whatever used
// them ends (its answers must not walk the new lists).
void vTake(KL_MULTIPOINT_DATA* pData) {
  KEELAR_vFreeMultiPointData(s_ptMultiPtData);
  s_ptMultiPtData = pData;
  s_bPreloadActive = false;
  s_bMultiDeleteActive = false;
}

void vRelease() { vTake(nullptr); }

// The waypoint's link record, under the navigation-data lock; FALSE for a
// waypoint that is not there or whose position does not convert.
bool bWaypointRecord(U16 u16Id, GMSG_KELR_U_WAYPOINT* g) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id);
  const bool ok = KEELAR_bIsWaypoint(w) && T_KEELAR_bWaypointToGmsg(w, g);
  L_MUTEX_Unlock(RES_NAV_DATA);
  return ok;
}

void vFreePoints(GMSG_KELR_U_STERNIX* g) {
  if (g->daPoints.pData != nullptr) H_MEMORY_vFree(g->daPoints.pData);
  g->daPoints = DYNAMIC_ARRAY{0, nullptr};
}

}  // namespace

KL_MULTIPOINT_DATA* KEELAR_pNewMultiPointData(U16 u16WaypointCount, U16* pu16Waypoints, U16 u16SternixCount,
                                              U16* pu16Sternixs) {
  auto* d = static_cast<KL_MULTIPOINT_DATA*>(H_MEMORY_pvMallocNoWait(sizeof(KL_MULTIPOINT_DATA)));
  if (d == nullptr) {
    free(pu16Waypoints);
    free(pu16Sternixs);
    return nullptr;
  }
  // A count without its list counts nothing.
  *d = KL_MULTIPOINT_DATA{pu16Waypoints != nullptr ? u16WaypointCount : (U16)0, 0, pu16Waypoints,
                          pu16Sternixs != nullptr ? u16SternixCount : (U16)0, 0, pu16Sternixs};
  return d;
}

void KEELAR_vFreeMultiPointData(KL_MULTIPOINT_DATA* d) {
  if (d == nullptr) return;
  free(d->paWayptList);
  free(d->paSternixList);
  H_MEMORY_vFree(d);
}

void T_KEELAR_vExportToKeelar(KL_MULTIPOINT_DATA* pData) {
  if (pData == nullptr) return;
  T_NAV_vSetNavUINoteWithTimeout(s_txtExporting, nullptr, 5, FALSE);
  vTake(pData);
  s_bPreloadActive = true;
  s_u32ExportRefused = 0;
  log_me("KEELAR: export of %u waypoints and %u recorded tracks, the autopilot's data erased first",
         (unsigned)pData->nWayptCount, (unsigned)pData->nSternixCount);
  T_KEELAR_vEraseKeelarData();
}

void T_KEELAR_vPresetData(void) {
  KL_MULTIPOINT_DATA* d = s_ptMultiPtData;
  if (!s_bPreloadActive || d == nullptr) return;
  while (d->nWayptSent < d->nWayptCount) {
    const U16 id = d->paWayptList[d->nWayptSent++];
    GMSG_KELR_U_WAYPOINT g{};
    if (!bWaypointRecord(id, &g)) {
      log_me("KEELAR: export: waypoint 0x%04X skipped", (unsigned)id);
      continue;
    }
    KEELAR_vSend(GMSG_ID_KELR_U_STORE_WAYPOINT, &DT_GMSG_KELR_U_WAYPOINT, &g);
    return;
  }
  while (d->nSternixSent < d->nSternixCount) {
    const U16 slot = d->paSternixList[d->nSternixSent++];
    GMSG_KELR_U_STERNIX g{};
    L_MUTEX_LockWait(RES_NAV_DATA);
    const STERNIX* s = T_NAV_pGetSternix(slot);
    const bool ok = s != nullptr && s->tHeader.nCount != 0 && T_KEELAR_bSternixToGmsg(&g, s, TRUE, TRUE);
    L_MUTEX_Unlock(RES_NAV_DATA);
    if (ok) KEELAR_vSend(GMSG_ID_KELR_U_STORE_STERNIX, &DT_KELR_U_STERNIX, &g);
    vFreePoints(&g);
    if (ok) return;
    log_me("KEELAR: export: recorded track %u skipped", (unsigned)slot);
  }
  vRelease();
  if (s_u32ExportRefused != 0) {
    // Not reported as exported: the autopilot did not store everything.
    log_me("KEELAR: export done, %u items refused by the autopilot", (unsigned)s_u32ExportRefused);
    return;
  }
  T_NAV_vSetNavUINoteWithTimeout(s_txtExported, nullptr, 5, FALSE);
  log_me("KEELAR: export done");
}

void T_KEELAR_vDeleteWptsSternixs(KL_MULTIPOINT_DATA* pData) {
  if (pData == nullptr) return;
  vTake(pData);
  s_bMultiDeleteActive = true;
  log_me("KEELAR: delete of %u waypoints and %u recorded tracks", (unsigned)pData->nWayptCount,
         (unsigned)pData->nSternixCount);
  T_KEELAR_vMarkMultiple();
}

void T_KEELAR_vMarkMultiple(void) {
  KL_MULTIPOINT_DATA* d = s_ptMultiPtData;
  if (!s_bMultiDeleteActive || d == nullptr) return;
  while (d->nWayptSent < d->nWayptCount) {
    const U16 id = d->paWayptList[d->nWayptSent++];
    L_MUTEX_LockWait(RES_NAV_DATA);
    const bool there = KEELAR_bIsWaypoint(T_NAV_TWR_pGetWaypoint(id));
    L_MUTEX_Unlock(RES_NAV_DATA);
    if (!there) continue;
    GMSG_KELR_U_WAYPOINT g{};
    const bool converts = bWaypointRecord(id, &g);
    if (converts) KEELAR_vSend(GMSG_ID_KELR_U_MARKFOR_WAYPOINT, &DT_GMSG_KELR_U_WAYPOINT, &g);
    (void)T_NAV_bDeleteWaypoint(id, FALSE);
    log_me("KEELAR: waypoint 0x%04X deleted%s", (unsigned)id, converts ? ", marked on the autopilot" : "");
    if (converts) return;
  }
  while (d->nSternixSent < d->nSternixCount) {
    const U16 slot = d->paSternixList[d->nSternixSent++];
    L_MUTEX_LockWait(RES_NAV_DATA);
    const STERNIX* s = T_NAV_pGetSternix(slot);
    const bool there = s != nullptr && s->tHeader.nCount != 0;
    const U64 uid = there ? s->tHeader.u64UID : 0;
    L_MUTEX_Unlock(RES_NAV_DATA);
    if (!there) continue;
    KEELAR_vSend(GMSG_ID_KEELAR_MARKFOR_ST_UID, &DT_UNSIGNED64, &uid);
    (void)T_NAV_bDeleteSternix(slot, FALSE);
    log_me("KEELAR: recorded track %u deleted, id 0x%016llX marked on the autopilot", (unsigned)slot,
           (unsigned long long)uid);
    return;
  }
  const bool wasActive = s_bMultiDeleteActive;
  vRelease();
  if (wasActive) T_KEELAR_vSendGmsgCmdNoParam(KL_CMD_DELETE_DATA);
  log_me("KEELAR: delete done");
}

void T_KEELAR_vDeleteOnUnitOnly(KL_MULTIPOINT_DATA* d) {
  if (d == nullptr) return;
  U32 n = 0;
  while (d->nWayptSent < d->nWayptCount)
    if (T_NAV_bDeleteWaypoint(d->paWayptList[d->nWayptSent++], FALSE)) ++n;
  while (d->nSternixSent < d->nSternixCount)
    if (T_NAV_bDeleteSternix(d->paSternixList[d->nSternixSent++], FALSE)) ++n;
  log_me("KEELAR: %u items deleted on the unit, not on the autopilot", (unsigned)n);
  KEELAR_vFreeMultiPointData(d);
}

void KEELAR_vTransfersLinkLost(void) {
  if (s_bMultiDeleteActive) {
    KL_MULTIPOINT_DATA* d = s_ptMultiPtData;
    s_ptMultiPtData = nullptr;
    s_bMultiDeleteActive = false;
    T_KEELAR_vDeleteOnUnitOnly(d);
  }
  vRelease();
}

BOOLEAN KEELAR_bExportActive(void) { return s_bPreloadActive ? TRUE : FALSE; }
BOOLEAN KEELAR_bMultiDeleteActive(void) { return s_bMultiDeleteActive ? TRUE : FALSE; }

BOOLEAN T_KEELAR_bGmsgStoreAck(MBOX, GMSG_INFO* pInfo, void*, void*) {
  if (s_bPreloadActive) {
    // Both answers lead with the result word (1 stored).
    const U32 result = pInfo->pStructMsg != nullptr ? *static_cast<const U32*>(pInfo->pStructMsg) : 0u;
    if (result != KL_STATUS_SUCCESS) {
      ++s_u32ExportRefused;
      log_me("KEELAR: export: item refused by the autopilot, result %u", (unsigned)result);
    }
    T_KEELAR_vPresetData();
  } else {
    log_me("KEELAR: store answer 0x%06X with no export under way", (unsigned)pInfo->Header.u32MsgId);
  }
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgMarkMultipleAck(MBOX, GMSG_INFO*, void*, void*) {
  if (s_bMultiDeleteActive) {
    T_KEELAR_vMarkMultiple();
  } else {
    log_me("KEELAR: mark answer with no delete under way");
  }
  return TRUE;
}
