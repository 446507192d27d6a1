// Routes and contours on the autopilot link (t_keelar_route.h).
#include "source/autopilot/t_keelar_route.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "source/autopilot/t_keelar.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_quickvo.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/autopilot/t_keelar_sternix.h"
#include "source/autopilot/u_nav_keelar.h"
#include "source/common/language.h"
#include "source/core/h_database.h"
#include "source/core/u_unicode.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_twr.h"

namespace {

NAV_LOCAL_TEXT(s_txtContour, "Contour");

// Route state.
bool s_bRouteActive = false;
bool s_bRouteFromUnified = false;
bool s_bRouteIsTemporary = false;
U16 s_u16ActiveRouteNdx = 0xFFFF;
// Contour state.
bool s_bFTContourActive = false;
bool s_bFTCinitiator = false;
bool s_bExtendInProgress = false;

// The block's points to the link's unit (millionths of a degree times 6),
// the record made with them unconverted and sent with the flag. FALSE when
// nothing was sent.
bool bSendContour(STERNIX* pBlock, U32 u32Flag) {
  if (pBlock == nullptr) return false;
  const U32 n = pBlock->tHeader.nCount < NAV_STERNIX_POINTS ? pBlock->tHeader.nCount : NAV_STERNIX_POINTS;
  if (n == 0) return false;
  for (U32 i = 0; i < n; ++i) {
    pBlock->aTrackPoints[i].x *= 6;
    pBlock->aTrackPoints[i].y *= 6;
  }
  GMSG_KELR_U_STERNIX g{};
  const bool ok = T_KEELAR_bSternixToGmsg(&g, pBlock, TRUE, FALSE) != FALSE;
  if (ok) {
    g.u32commFlags = u32Flag;
    KEELAR_vSend(GMSG_ID_KELR_U_FOLLOW_STERNIX, &DT_KELR_U_STERNIX, &g);
  }
  if (g.daPoints.pData != nullptr) H_MEMORY_vFree(g.daPoints.pData);
  return ok;
}

}  // namespace

BOOLEAN T_KEELAR_bRouteToGmsg(GMSG_KELR_U_ROUTE* g, const ROUTE* r) {
  if (g == nullptr) return FALSE;
  memset(g, 0, sizeof *g);
  if (r == nullptr) return FALSE;
  const U32 n = r->nCount() < NAV_ROUTE_POINTS ? r->nCount() : NAV_ROUTE_POINTS;
  if (n == 0) return FALSE;
  auto* w = static_cast<GMSG_KELR_U_WAYPOINT*>(H_MEMORY_pvMallocNoWait(n * sizeof(GMSG_KELR_U_WAYPOINT)));
  if (w == nullptr) return FALSE;
  memset(w, 0, n * sizeof *w);
  g->daWaypts = DYNAMIC_ARRAY{(S32)n, w};
  U8 name[21] = {};
  memcpy(name, r->sName, sizeof r->sName);
  U_UNICODE_vFromXJ(g->uName, name, 20, nCurrentLanguage());
  g->u32Count = n;
  g->u32DateTime = g->u32LastUsed = r->u32DateTime;
  for (U32 i = 0; i < n; ++i) {
    const WAYPOINT* p = T_NAV_TWR_pGetWaypoint(r->anWaypoint[i]);
    if (!KEELAR_bIsWaypoint(p) || !T_KEELAR_bWaypointToGmsg(p, &w[i])) return FALSE;
  }
  return TRUE;
}

void T_KEELAR_vFreeRouteGmsg(GMSG_KELR_U_ROUTE* g) {
  if (g->daWaypts.pData != nullptr) H_MEMORY_vFree(g->daWaypts.pData);
  g->daWaypts = DYNAMIC_ARRAY{0, nullptr};
}

void T_KEELAR_vFollowRouteIndex(U32 u32Index, U32 u32StartPt, U32 u32Flags) {
  GMSG_KELR_U_ROUTE g{};
  L_MUTEX_LockWait(RES_NAV_DATA);
  const ROUTE* r = u32Index < NAV_ROUTES ? T_NAV_pGetRoute((U16)u32Index) : nullptr;
  const bool ok = T_KEELAR_bRouteToGmsg(&g, r) != FALSE;
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (ok) {
    g.u32commFlags = u32Flags != 0 ? 1 : 0;
    if (u32StartPt != 0) g.u32TargetPt = u32StartPt + 1;
    KEELAR_vSend(GMSG_ID_KELR_U_FOLLOW_ROUTE, &DT_GMSG_KELR_U_ROUTE, &g);
    log_me("KEELAR: route %u of %u points sent%s", (unsigned)u32Index, (unsigned)g.u32Count,
           u32Flags != 0 ? ", toward its start" : "");
  } else {
    log_me("KEELAR: route %u not sent", (unsigned)u32Index);
  }
  T_KEELAR_vFreeRouteGmsg(&g);
}

STERNIX* KEELAR_pNewContourBlock(const POINT* pPoints, U32 u32Count, const char* pcLabel) {
  auto* s = static_cast<STERNIX*>(H_MEMORY_pvMalloc(sizeof(STERNIX)));
  if (s == nullptr) return nullptr;
  memset(s, 0, sizeof *s);
  const U32 n = pPoints == nullptr ? 0 : u32Count < NAV_STERNIX_POINTS ? u32Count : NAV_STERNIX_POINTS;
  s->tHeader.nCount = n;
  if (n > 0) memcpy(s->aTrackPoints, pPoints, n * sizeof(POINT));
  if (pcLabel != nullptr) strncpy(s->tHeader.sName, pcLabel, sizeof s->tHeader.sName);
  return s;
}

void T_KEELAR_vStartFollowContourData(STERNIX* pBlock) {
  if (pBlock == nullptr || pBlock->tHeader.nCount == 0) {
    log_me("KEELAR: contour without points not sent");
    return;
  }
  char label[13] = {};
  memcpy(label, pBlock->tHeader.sName, sizeof pBlock->tHeader.sName);
  if (!bSendContour(pBlock, 16)) return;
  char name[12];
  snprintf(name, sizeof name, "%s %d", s_txtContour[nCurrentLanguage()], atoi(label));
  KEELAR_vKeepActiveName(name);
  // This unit extends and offsets the contour it sent; no retrace while it
  // is followed.
  s_bFTCinitiator = true;
  s_bExtendInProgress = false;
  T_KEELAR_vRegister_Retravo_Quickvo(TRUE);
  log_me("KEELAR: contour \"%s\" of %u points sent", name, (unsigned)pBlock->tHeader.nCount);
}

void T_KEELAR_vUpdateFollowContour(STERNIX* pBlock, U32 u32Flag) {
  const bool sent = pBlock != nullptr && pBlock->tHeader.nCount != 0 && bSendContour(pBlock, u32Flag);
  if (u32Flag == 32) s_bExtendInProgress = false;
  log_me("KEELAR: contour %s %s", u32Flag == 32 ? "extension" : "offset", sent ? "sent" : "not sent");
}

void KEELAR_vRouteStarted(void) { s_bRouteActive = true; }

void KEELAR_vForgetRoute(void) {
  s_bRouteActive = false;
  s_bRouteFromUnified = false;
  s_bRouteIsTemporary = false;
  s_u16ActiveRouteNdx = 0xFFFF;
}

void KEELAR_vEndRoute(void) {
  (void)H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, P_NORMAL);
  s_bRouteActive = false;
  T_KEELAR_vCancelNavigationPause();
  T_NAV_vUpdateKeelarAlarms(FALSE, FALSE);
  if (!s_bRouteFromUnified && !s_bRouteIsTemporary) s_u16ActiveRouteNdx = 0xFFFF;
  T_NAV_vSaveChangedRouteAndEndNav(TRUE, nullptr, s_u16ActiveRouteNdx, s_bRouteIsTemporary ? TRUE : FALSE);
  KEELAR_vForgetRoute();
  log_me("KEELAR: the autopilot's route ended");
}

bool KEELAR_bRouteTemporary(void) { return s_bRouteIsTemporary; }
bool KEELAR_bRouteActive(void) { return s_bRouteActive; }

void KEELAR_vContourStarted(void) {
  s_bFTContourActive = true;
  T_KEELAR_vRegister_FTContour_Quickvo(FALSE, TRUE);
}

bool KEELAR_bContourInitiator(void) { return s_bFTCinitiator; }

void KEELAR_vExtensionDropped(void) { s_bExtendInProgress = false; }

void KEELAR_vContourExtendReported(void) {
  if (!s_bFTCinitiator || s_bExtendInProgress) return;
  s_bExtendInProgress = true;
  U_NAV_KEELAR_vExtendFTC();
}

void KEELAR_vContourEnded(void) {
  U_NAV_KEELAR_vOnFTCEnded();
  T_KEELAR_vRegister_FTContour_Quickvo(TRUE, FALSE);
  BOOLEAN ctre = FALSE;
  if (KEELAR_bNavAllowed() && H_DATABASE_bFetchBoolean(FCID("CTRE"), &ctre) && ctre)
    T_KEELAR_vRegister_Retravo_Quickvo(FALSE);
  s_bFTContourActive = false;
  s_bFTCinitiator = false;
  s_bExtendInProgress = false;
}

bool KEELAR_bContourActive(void) { return s_bFTContourActive; }
