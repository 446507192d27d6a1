// Export and multiple delete on the autopilot link (t_keelar_multi.h).
#include "source/autopilot/t_keelar_multi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "source/autopilot/t_keelar.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/autopilot/t_keelar_sternix.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_data_import.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"

namespace {

NAV_LOCAL_TEXT(s_txtExporting, "Exporting nav data to Keelar. Please wait.");
NAV_LOCAL_TEXT(s_txtExported, "Nav data successfully exported to Keelar.");
NAV_LOCAL_TEXT(s_txtUploadNoMemory, "There is not enough memory to copy from Keelar. Remove Data from the network.");
NAV_LOCAL_TEXT(s_txtUploadAdded, "# Sternixs and # Waypoints were added to the network");

// The automatic upload's lists start at 16 ids of each kind and grow by as
// many when full.
constexpr U16 UPLOAD_LIST_STEP = 16;

// The lists of the export or multiple delete under way (one at a time).
KL_MULTIPOINT_DATA* s_ptMultiPtData = nullptr;
bool s_bPreloadActive = false;
bool s_bMultiDeleteActive = false;
bool s_bUploadActive = false;
// The capacities of the automatic upload's lists.
U16 s_u16UploadWayptRoom = 0;
U16 s_u16UploadSternixRoom = 0;
// Items of the export under way the autopilot answered it did not store.
U32 s_u32ExportRefused = 0;

// Takes over new lists: any earlier ones are released, and whatever used
// them ends (its answers must not walk the new lists).
void vTake(KL_MULTIPOINT_DATA* pData) {
  KEELAR_vFreeMultiPointData(s_ptMultiPtData);
  s_ptMultiPtData = pData;
  s_bPreloadActive = false;
  s_bMultiDeleteActive = false;
  s_bUploadActive = false;
}

void vRelease() { vTake(nullptr); }

// The items an upload stored, deleted again.
void vTakeBackUpload(KL_MULTIPOINT_DATA* d) {
  while (d->nSternixSent > 0) (void)T_NAV_bDeleteSternix(d->paSternixList[--d->nSternixSent], TRUE);
  while (d->nWayptSent > 0) (void)T_NAV_bDeleteWaypoint(d->paWayptList[--d->nWayptSent], TRUE);
}

// A transfer under way that a new one replaces is closed first, as at its
// end: an upload as at its end command (noted, or its items taken back
// after a refusal; a start-up exchange waiting for it goes on), a multiple
// delete deletes the rest on the unit and has the autopilot delete what it
// marked, an export is reported cut short.
void vCloseRunning() {
  if (s_bUploadActive) {
    log_me("KEELAR: automatic upload closed for a new transfer");
    T_KEELAR_vEndAutoUpload();
  } else if (s_bMultiDeleteActive) {
    KL_MULTIPOINT_DATA* d = s_ptMultiPtData;
    s_ptMultiPtData = nullptr;
    s_bMultiDeleteActive = false;
    log_me("KEELAR: delete closed for a new transfer");
    T_KEELAR_vDeleteOnUnitOnly(d);
    T_KEELAR_vSendGmsgCmdNoParam(KL_CMD_DELETE_DATA);
  } else if (s_bPreloadActive) {
    log_me("KEELAR: export cut short by a new transfer");
  }
}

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
  vCloseRunning();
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
  vCloseRunning();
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

// ------------------------------------------------------------ automatic upload
namespace {

// Appends to a growing list; FALSE when it cannot grow.
bool bListAppend(U16** ppList, U16* pu16Used, U16* pu16Room, U16 u16Id) {
  if (*pu16Used == *pu16Room) {
    if (*pu16Room > 0xFFFF - UPLOAD_LIST_STEP) return false;
    const U16 room = (U16)(*pu16Room + UPLOAD_LIST_STEP);
    auto* grown = static_cast<U16*>(realloc(*ppList, room * sizeof(U16)));
    if (grown == nullptr) return false;
    *ppList = grown;
    *pu16Room = room;
  }
  (*ppList)[(*pu16Used)++] = u16Id;
  return true;
}

void vUploadNote(unsigned u32Sternixs, unsigned u32Waypoints) {
  char text[256];
  snprintf(text, sizeof text, "%s", s_txtUploadAdded[nCurrentLanguage()]);
  char* pieces[3] = {};
  char note[300];
  if (T_NAV_DATA_nSplitString(text, pieces, sizeof text, 3) == 3) {
    snprintf(note, sizeof note, "%s%u%s%u%s", pieces[0], u32Sternixs, pieces[1], u32Waypoints, pieces[2]);
  } else {
    snprintf(note, sizeof note, "%s", pieces[0] != nullptr ? pieces[0] : "");
  }
  NAV_ALARM_vSetNavUIRawNote(note);
  log_me("KEELAR: note \"%s\"", note);
}

}  // namespace

void T_KEELAR_vStartAutoUpload(void) {
  auto* w = static_cast<U16*>(calloc(UPLOAD_LIST_STEP, sizeof(U16)));
  auto* s = static_cast<U16*>(calloc(UPLOAD_LIST_STEP, sizeof(U16)));
  KL_MULTIPOINT_DATA* d = KEELAR_pNewMultiPointData(0, w, 0, s);
  if (d == nullptr || w == nullptr || s == nullptr) {
    KEELAR_vFreeMultiPointData(d);
    log_me("KEELAR: automatic upload not started, no memory");
    KEELAR_vStartUpExchangeEnds();
    return;
  }
  vCloseRunning();
  vTake(d);
  s_u16UploadWayptRoom = UPLOAD_LIST_STEP;
  s_u16UploadSternixRoom = UPLOAD_LIST_STEP;
  s_bUploadActive = true;
  log_me("KEELAR: automatic upload started");
  T_KEELAR_vSendGmsgCmdNoParam(KL_CMD_START_AUTOUPLOAD);
}

BOOLEAN KEELAR_bUploadActive(void) { return s_bUploadActive ? TRUE : FALSE; }

// In an upload nWayptSent and nSternixSent count the items stored (their
// ids in the lists), nWayptCount the items refused.
void KEELAR_vUploadStored(BOOLEAN bSternix, U16 u16Id) {
  KL_MULTIPOINT_DATA* d = s_ptMultiPtData;
  if (!s_bUploadActive || d == nullptr) return;
  const bool kept = bSternix != FALSE
                        ? bListAppend(&d->paSternixList, &d->nSternixSent, &s_u16UploadSternixRoom, u16Id)
                        : bListAppend(&d->paWayptList, &d->nWayptSent, &s_u16UploadWayptRoom, u16Id);
  if (kept) return;
  // An item that cannot be listed could not be taken back on a failure:
  // it goes at once, and the upload fails.
  if (bSternix != FALSE) {
    (void)T_NAV_bDeleteSternix(u16Id, TRUE);
  } else {
    (void)T_NAV_bDeleteWaypoint(u16Id, TRUE);
  }
  log_me("KEELAR: automatic upload: item 0x%04X not listed, deleted again", (unsigned)u16Id);
  KEELAR_vUploadRefused();
}

void KEELAR_vUploadRefused(void) {
  if (!s_bUploadActive || s_ptMultiPtData == nullptr) return;
  ++s_ptMultiPtData->nWayptCount;
}

void T_KEELAR_vEndAutoUpload(void) {
  KL_MULTIPOINT_DATA* d = s_ptMultiPtData;
  if (!s_bUploadActive || d == nullptr) {
    log_me("KEELAR: end of an automatic upload with none under way");
    KEELAR_vStartUpExchangeEnds();
    return;
  }
  log_me("KEELAR: automatic upload ended: %u waypoints and %u recorded tracks stored, %u refused",
         (unsigned)d->nWayptSent, (unsigned)d->nSternixSent, (unsigned)d->nWayptCount);
  if (d->nWayptCount != 0) {
    NAV_ALARM_vSetNavUIRawNote(s_txtUploadNoMemory[nCurrentLanguage()]);
    vTakeBackUpload(d);
    log_me("KEELAR: automatic upload failed, its items deleted again");
  } else if (d->nWayptSent != 0 || d->nSternixSent != 0) {
    vUploadNote(d->nSternixSent, d->nWayptSent);
  }
  vRelease();
  KEELAR_vStartUpExchangeEnds();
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
  if (s_bUploadActive && s_ptMultiPtData != nullptr) {
    // An upload cut off is not kept in part.
    log_me("KEELAR: automatic upload cut off by the link's loss, %u waypoints and %u recorded tracks deleted again",
           (unsigned)s_ptMultiPtData->nWayptSent, (unsigned)s_ptMultiPtData->nSternixSent);
    vTakeBackUpload(s_ptMultiPtData);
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
