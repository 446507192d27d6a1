// The least of the navigation operations not yet built out (see
// t_nav_pending.h).
#include "source/nav/t_nav_pending.h"

#include <string.h>

#include "lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_cursor.h"
#include "source/nav/t_nav_keys.h"
#include "source/nav/t_nav_points.h"
#include "source/navstore/t_nav_twr.h"
#include "source/startup/startup_upcalls.h"

namespace {
U16 s_u16MOBWaypoint = NAV_NONE_ID;
BOOLEAN s_bTrackEnable = TRUE;
}  // namespace

BOOLEAN s_bDisplayAPNewHeadingLine = FALSE;

// Of the reactions to settings changes only the view change is made: the
// chart keys follow the focus and the cursor goes with the old view.
void T_NAV_vHandleNewData(MESSAGE_NEW_DATA* pMsg) {
  if (pMsg == nullptr) return;
  if (pMsg->FourCharId == FCID("CVEW") || pMsg->FourCharId == FCID("CVAS")) {
    T_NAV_vCheckKeyRegistration(UNKNOWN_VIEW, UNKNOWN_SPLIT);
    T_NAV_vMakeCursorInactive();
  }
}

U16 T_NAV_u16MOBWaypoint(void) { return s_u16MOBWaypoint; }

// No current track is recorded yet.
void T_NAV_vCurrentTrackStep(void) {}
void T_NAV_vSetMOBWaypoint(U16 u16Id) { s_u16MOBWaypoint = u16Id; }
void T_NAV_vStartMOB(void) { log_me("NAV: man overboard not available"); }

BOOLEAN T_NAV_bIsTrackEnabled(void) { return s_bTrackEnable; }
void T_NAV_vSetTrackEnabled(BOOLEAN bEnabled) { s_bTrackEnable = bEnabled; }
void T_NAV_vRegisterCurrentTrackMenus(void) {}
void T_NAV_vSaveCurrentTrack(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
void T_NAV_vClearCurrentTrack(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
void T_NAV_vCurrentTrackAppearance(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
void T_NAV_vStopTrack(void) { (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
void U_NAV_vClearTrack(void) {}
void T_NAV_NVRAM_vScanCurrentTrack(void) {}
void T_NAV_TWR_vInitialScan(void) {}

void T_NAV_vGoToRouteSlot(U32 u32Slot, U32 u32Choice) {
  log_me("NAV: route slot %u choice %u not available", (unsigned)u32Slot, (unsigned)u32Choice);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}

void T_NAV_KEELAR_vExecuteFTCCmd(NAV_KEELAR_DATA_MSG* pMsg) {
  if (pMsg != nullptr && pMsg->pData != nullptr) {
    H_MEMORY_vFree(pMsg->pData);
    pMsg->pData = nullptr;
  }
}

void T_NAV_KEELAR_vClearNavSternixInfo(void) {
  ST_NAV_STERNIX_DATA* pData = T_NAV_pSternixData();
  if (pData->pSternix != nullptr) H_MEMORY_vFree(pData->pSternix);
  pData->pSternix = nullptr;
  if (pData->u16wpt != NAV_NONE_ID) {
    const WAYPOINT* pWaypoint = T_NAV_TWR_pGetWaypoint(pData->u16wpt);
    if (pWaypoint != nullptr && pWaypoint->u8Status() == WP_STATUS_TEMPORARY) {
      (void)T_NAV_bDeleteWaypoint(pData->u16wpt, FALSE);
    }
  }
  pData->u16wpt = NAV_NONE_ID;
  pData->bValidBoatPos = FALSE;
}

void T_NAV_KEELAR_vCalculateLLURPoints(STERNIX* pSternix) {
  STERNIX_HEADER& h = pSternix->tHeader;
  const U32 n = h.nCount < NAV_STERNIX_POINTS ? h.nCount : NAV_STERNIX_POINTS;
  if (n == 0) {
    h.ptLowerLeft = POINT{0, 0};
    h.ptUpperRight = POINT{0, 0};
    return;
  }
  h.ptLowerLeft = h.ptUpperRight = pSternix->aTrackPoints[0];
  for (U32 i = 1; i < n; ++i) {
    const POINT& p = pSternix->aTrackPoints[i];
    if (p.x < h.ptLowerLeft.x) h.ptLowerLeft.x = p.x;
    if (p.y < h.ptLowerLeft.y) h.ptLowerLeft.y = p.y;
    if (p.x > h.ptUpperRight.x) h.ptUpperRight.x = p.x;
    if (p.y > h.ptUpperRight.y) h.ptUpperRight.y = p.y;
  }
}

U16 T_NAV_KEELAR_u16GetOrCreateWaypointIdAtPos(const POINT* pPoint) {
  const U16 u16Found = T_NAV_nFindWaypointAtPosition(pPoint, FALSE);
  if (u16Found != NAV_NONE_ID) return u16Found;
  WAYPOINT wp;
  memset(&wp, 0, sizeof wp);
  wp.vSetStatus(WP_STATUS_TEMPORARY);
  wp.pt = *pPoint;
  F32 fDepth = 0.0f;
  if (H_DATABASE_bFetchFloat(FCID("IDEP"), &fDepth)) {
    if (fDepth > 655.35f) fDepth = 655.35f;
    if (fDepth < 0.0f) fDepth = 0.0f;
    wp.u16Depth = (U16)(fDepth * 100.0f + 0.5f);
  }
  return T_NAV_nAddWaypoint(&wp, TRUE);
}

void T_NAV_KEELAR_vOnSetNewAPHeading(void) { s_bDisplayAPNewHeadingLine = FALSE; }
void T_NAV_KEELAR_vOnNewAPHeadingMenuExit(S32* ps32ShownIndex, FLOATING_MENU_TYPE* pMenu) {
  (void)ps32ShownIndex;
  (void)pMenu;
  s_bDisplayAPNewHeadingLine = FALSE;
}
BOOLEAN T_NAV_KEELAR_bHoldsOffsetContour(void) { return FALSE; }
void T_NAV_KEELAR_vSendOffsetContour(void) {}

BOOLEAN T_NAV_NETWORK_bInit(void (*pfnWaypointCallback)(U16 u16Id, U16 u16Count)) {
  (void)pfnWaypointCallback;
  return TRUE;
}
void T_NAV_vUnregisterForAllNetworkData(void) {}
void T_NAV_vHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* pMsg) {
  log_me("NAV: navigation data of %08x not requested: no data service", pMsg != nullptr ? (unsigned)pMsg->ip : 0u);
}
BOOLEAN T_NAV_bHandleStatus(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2) {
  (void)mbox;
  (void)pInfo;
  (void)pvParam1;
  (void)pvParam2;
  return TRUE;
}
