// The autopilot link's notices to the navigation task (u_nav_keelar.h).
#include "source/autopilot/u_nav_keelar.h"

#include <cstring>

#include "source/base/cmd_id.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_keelar.h"

namespace {

// Priority given to L_MBOX_Send for every notice posted to the navigation task.
constexpr PRIORITY NOTICE_PRIORITY = 3;

// Posts a track notice; the data block, and the track a start message
// carries, are freed when it cannot be posted.
void vNotice(int eSub, void* pData, STERNIX* pOwnedTrack = nullptr, int eCmd = NAV_KEELAR_STERNIX) {
  // Once the send succeeds, the message and pData belong to the navigation task.
  auto* m = static_cast<NAV_KEELAR_DATA_MSG*>(H_MEMORY_pvMalloc(sizeof(NAV_KEELAR_DATA_MSG)));
  if (m != nullptr) {
    memset(m, 0, sizeof *m);
    m->Header.Cmd = CMD_ID_NAV_KEELAR;
    m->eKlCmd = eCmd;
    m->eKlSubCmd = eSub;
    m->pData = pData;
    if (L_MBOX_Send(M_NAV, m, NOTICE_PRIORITY, 0) == lsSUCCESS) return;
    H_MEMORY_vFree(m);
  }
  // Any failure is logged and the data block is freed, so callers give up their blocks whether or
  // not the notice is posted.
  log_me("KEELAR: navigation notice %d not posted", eSub);
  if (pData != nullptr) H_MEMORY_vFree(pData);
  // A start record holds a track pointer that freeing the record alone would leave behind, so the
  // track is passed in separately to be freed.
  if (pOwnedTrack != nullptr) H_MEMORY_vFree(pOwnedTrack);
}

void vStart(int eSub, STERNIX* pSternix, BOOLEAN bToStart, U16 u16Index, STERNIX_TYPE eType) {
  auto* d = static_cast<STERNIX_NAV_START_MSG*>(H_MEMORY_pvMalloc(sizeof(STERNIX_NAV_START_MSG)));
  // The caller has already given up the track, so it is freed even though no notice is sent.
  if (d == nullptr) {
    if (pSternix != nullptr) H_MEMORY_vFree(pSternix);
    return;
  }
  *d = STERNIX_NAV_START_MSG{pSternix, bToStart, u16Index, eType};
  // The track goes in both as part of the record and as the owned track, so a failed post frees
  // both.
  vNotice(eSub, d, pSternix);
}

void vPoint(int eSub, const POINT* p) {
  if (p == nullptr) return;
  auto* copy = static_cast<POINT*>(H_MEMORY_pvMalloc(sizeof(POINT)));
  // If the copy cannot be allocated, the notice is skipped without a log entry.
  if (copy == nullptr) return;
  *copy = *p;
  vNotice(eSub, copy);
}

}  // namespace

void U_NAV_KEELAR_vSternixNavStarted(STERNIX* pSternix, BOOLEAN bToStart, U16 u16StartIndex, STERNIX_TYPE eType) {
  vStart(NAV_KL_STERNIX_NAV_STARTED, pSternix, bToStart, u16StartIndex, eType);
}
void U_NAV_KEELAR_vSternixNavReversed(BOOLEAN bToStart, U16 u16StartIndex) {
  // A reversal carries no track, so nothing beyond the record is freed on failure.
  vStart(NAV_KL_STERNIX_NAV_REVERSED, nullptr, bToStart, u16StartIndex, STERNIX_TYPE_NONE);
}
void U_NAV_KEELAR_vSternixNavEnded(void) { vNotice(NAV_KL_STERNIX_NAV_ENDED, nullptr); }
void U_NAV_KEELAR_vSternixRecordingStarted(const POINT* pStart) { vPoint(NAV_KL_STERNIX_REC_STARTED, pStart); }
void U_NAV_KEELAR_vSternixRecordPoint(const POINT* pPoint) { vPoint(NAV_KL_STERNIX_REC_ADD_POINT, pPoint); }
void U_NAV_KEELAR_vSternixRecordingEnded(void) { vNotice(NAV_KL_STERNIX_REC_ENDED, nullptr); }
void U_NAV_KEELAR_vSternixRecordingSync(STERNIX* pSternix) {
  // A sync always sends the recording type, direction FALSE and index 0.
  vStart(NAV_KL_STERNIX_REC_SYNC, pSternix, FALSE, 0, STERNIX_TYPE_RECORDING);
}
void U_NAV_KEELAR_vExtendFTC(void) { vNotice(NAV_KL_FTC_EXTEND, nullptr, nullptr, NAV_KEELAR_FTC); }
void U_NAV_KEELAR_vOnFTCEnded(void) { vNotice(NAV_KL_FTC_NOTIFY_END, nullptr, nullptr, NAV_KEELAR_FTC); }
// Contour notices pass the track itself as the data block, so a failed post frees it through
// pData.
void U_NAV_KEELAR_vOnFTCStarted(STERNIX* pSternix) { vNotice(NAV_KL_FTC_NOTIFY_START, pSternix, nullptr, NAV_KEELAR_FTC); }
void U_NAV_KEELAR_vOnFTCReversed(STERNIX* pSternix) {
  vNotice(NAV_KL_FTC_NOTIFY_REVERSE, pSternix, nullptr, NAV_KEELAR_FTC);
}
void U_NAV_KEELAR_vOnFTCExtended(STERNIX* pSternix) {
  vNotice(NAV_KL_FTC_NOTIFY_EXTEND, pSternix, nullptr, NAV_KEELAR_FTC);
}
void U_NAV_KEELAR_vOnFTCNewOffset(STERNIX* pSternix) {
  vNotice(NAV_KL_FTC_NOTIFY_NEW_OFFSET, pSternix, nullptr, NAV_KEELAR_FTC);
}
void U_NAV_KEELAR_vDisplayAutopilotAdjustMenu(void) {
  // The menu notice carries no data.
  vNotice(NAV_KL_MENU_SHOW_AP_OFFSET, nullptr, nullptr, NAV_KEELAR_MENU);
}
