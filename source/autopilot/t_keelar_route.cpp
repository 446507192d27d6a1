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
#include "source/nav/t_nav_current.h"
#include "source/nav/t_nav_keelar_store.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_travel.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"

namespace {

NAV_LOCAL_TEXT(s_txtContour, "Contour");

// Route state.
bool s_bRouteActive = false;
// Set from the ROUTE_UNIFIED bit when the autopilot starts a route, and cleared when the route
// ends or is forgotten; KEELAR_vEndRouteForStayvo keeps the route's index for saving only while
// this or s_bRouteIsTemporary is set.
bool s_bRouteFromUnified = false;
// True when the route or any of its new waypoints was stored as temporary; once set by an update
// it stays set until the route ends or is forgotten.
bool s_bRouteIsTemporary = false;
// Index of the stored route the autopilot follows, or 0xFFFF; KEELAR_u32UpdateRoute compares it
// with NAV_NONE_ID to choose between updating that stored route and reloading the current route.
U16 s_u16ActiveRouteNdx = 0xFFFF;
// Contour state.
bool s_bFTContourActive = false;
// Set only when this unit sent the contour itself; only then does a reported extension ask the
// navigation to extend it.
bool s_bFTCinitiator = false;
// Lets one extension be under way at a time; cleared when an extension record is sent or not, when
// it is dropped, when the contour ends and when a new contour is sent.
bool s_bExtendInProgress = false;

// The block's points to the link's unit (millionths of a degree times 6),
// the record made with them unconverted and sent with the flag. FALSE when
// nothing was sent.
bool bSendContour(STERNIX* pBlock, U32 u32Flag) {
  // Nothing is sent for a missing block, so the caller logs no name and keeps its quick items.
  if (pBlock == nullptr) return false;
  // The header's count is clamped so a count above the array size never reads past aTrackPoints.
  const U32 n = pBlock->tHeader.nCount < NAV_STERNIX_POINTS ? pBlock->tHeader.nCount : NAV_STERNIX_POINTS;
  if (n == 0) return false;
  // The scaling is done in place: the caller's block holds the link's units after the call, e.g. x
  // = 1000 becomes 6000.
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
  // The point list is freed on either outcome whenever the conversion left one in g.
  if (g.daPoints.pData != nullptr) H_MEMORY_vFree(g.daPoints.pData);
  return ok;
}

}  // namespace

// Fills g with up to NAV_ROUTE_POINTS of the route's waypoints; the caller must hold RES_NAV_DATA
// while the waypoints are looked up.
BOOLEAN T_KEELAR_bRouteToGmsg(GMSG_KELR_U_ROUTE* g, const ROUTE* r) {
  if (g == nullptr) return FALSE;
  memset(g, 0, sizeof *g);
  if (r == nullptr) return FALSE;
  const U32 n = r->nCount() < NAV_ROUTE_POINTS ? r->nCount() : NAV_ROUTE_POINTS;
  if (n == 0) return FALSE;
  // A failed allocation is only a FALSE result, as the allocation does not wait.
  auto* w = static_cast<GMSG_KELR_U_WAYPOINT*>(H_MEMORY_pvMallocNoWait(n * sizeof(GMSG_KELR_U_WAYPOINT)));
  if (w == nullptr) return FALSE;
  memset(w, 0, n * sizeof *w);
  g->daWaypts = DYNAMIC_ARRAY{(S32)n, w};
  // The zeroed buffer one byte larger than the 20 converted characters keeps the name terminated.
  U8 name[21] = {};
  memcpy(name, r->sName, sizeof r->sName);
  U_UNICODE_vFromXJ(g->uName, name, 20, nCurrentLanguage());
  g->u32Count = n;
  g->u32DateTime = g->u32LastUsed = r->u32DateTime;
  for (U32 i = 0; i < n; ++i) {
    const WAYPOINT* p = T_NAV_TWR_pGetWaypoint(r->anWaypoint[i]);
    // One point that is not a waypoint refuses the whole route; the points already converted stay
    // in g until it is freed.
    if (!KEELAR_bIsWaypoint(p) || !T_KEELAR_bWaypointToGmsg(p, &w[i])) return FALSE;
  }
  return TRUE;
}

// g must not be null; the list is reset after freeing, so a second call frees nothing.
void T_KEELAR_vFreeRouteGmsg(GMSG_KELR_U_ROUTE* g) {
  if (g->daWaypts.pData != nullptr) H_MEMORY_vFree(g->daWaypts.pData);
  g->daWaypts = DYNAMIC_ARRAY{0, nullptr};
}

void T_KEELAR_vFollowRouteIndex(U32 u32Index, U32 u32StartPt, U32 u32Flags) {
  GMSG_KELR_U_ROUTE g{};
  // The lock covers only the lookup and conversion; it is released before the record is sent.
  L_MUTEX_LockWait(RES_NAV_DATA);
  // An index at or past NAV_ROUTES gives a null route, which the conversion refuses, so it is
  // logged as not sent.
  const ROUTE* r = u32Index < NAV_ROUTES ? T_NAV_pGetRoute((U16)u32Index) : nullptr;
  const bool ok = T_KEELAR_bRouteToGmsg(&g, r) != FALSE;
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (ok) {
    // Any nonzero u32Flags is sent as 1, logged as toward the route's start.
    g.u32commFlags = u32Flags != 0 ? 1 : 0;
    // A start point of 0 leaves the target cleared; any other is sent one higher, e.g. start 3
    // goes out as 4.
    if (u32StartPt != 0) g.u32TargetPt = u32StartPt + 1;
    KEELAR_vSend(GMSG_ID_KELR_U_FOLLOW_ROUTE, &DT_GMSG_KELR_U_ROUTE, &g);
    log_me("KEELAR: route %u of %u points sent%s", (unsigned)u32Index, (unsigned)g.u32Count,
           u32Flags != 0 ? ", toward its start" : "");
  } else {
    log_me("KEELAR: route %u not sent", (unsigned)u32Index);
  }
  T_KEELAR_vFreeRouteGmsg(&g);
}

// Returns a block the caller owns, or null without memory; without points the block is empty and
// keeps only its label.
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
  // The zeroed buffer one byte larger than sName makes the label a terminated string for atoi.
  char label[13] = {};
  memcpy(label, pBlock->tHeader.sName, sizeof pBlock->tHeader.sName);
  // Flag 16 goes with a new contour; T_KEELAR_vUpdateFollowContour treats 32 as an extension.
  if (!bSendContour(pBlock, 16)) return;
  char name[12];
  // A label "7" gives "Contour 7"; a label that is not a number gives 0, and the 12-byte buffer
  // cuts a longer result.
  snprintf(name, sizeof name, "%s %d", s_txtContour[nCurrentLanguage()], atoi(label));
  KEELAR_vKeepActiveName(name);
  // This unit extends and offsets the contour it sent; no retrace while it
  // is followed.
  s_bFTCinitiator = true;
  s_bExtendInProgress = false;
  // TRUE removes "Retravo" while this contour is followed; KEELAR_vContourEnded may bring it back.
  T_KEELAR_vRegister_Retravo_Quickvo(TRUE);
  log_me("KEELAR: contour \"%s\" of %u points sent", name, (unsigned)pBlock->tHeader.nCount);
}

// Sends an extension (flag 32) or, for any other flag, an offset of the contour this unit started.
void T_KEELAR_vUpdateFollowContour(STERNIX* pBlock, U32 u32Flag) {
  const bool sent = pBlock != nullptr && pBlock->tHeader.nCount != 0 && bSendContour(pBlock, u32Flag);
  // The extension mark is cleared even when nothing was sent, so the next reported extension can
  // ask again.
  if (u32Flag == 32) s_bExtendInProgress = false;
  log_me("KEELAR: contour %s %s", u32Flag == 32 ? "extension" : "offset", sent ? "sent" : "not sent");
}

// Marks only; the route's index and kind come from KEELAR_u32FollowRoute.
void KEELAR_vRouteStarted(void) { s_bRouteActive = true; }

// Clears every route field without saving anything.
void KEELAR_vForgetRoute(void) {
  s_bRouteActive = false;
  s_bRouteFromUnified = false;
  s_bRouteIsTemporary = false;
  s_u16ActiveRouteNdx = 0xFFFF;
}

// The route is marked ended before the pause is cancelled and the alarms are updated; the save of
// the changed route follows last.
void KEELAR_vEndRoute(void) {
  s_bRouteActive = false;
  T_KEELAR_vCancelNavigationPause();
  T_NAV_vUpdateKeelarAlarms(FALSE, FALSE);
  KEELAR_vEndRouteForStayvo();
}

// Unlike KEELAR_vEndRoute it leaves s_bRouteActive alone; writing 0 to INIP makes
// KEELAR_u32UpdateRoute refuse further updates.
void KEELAR_vEndRouteForStayvo(void) {
  (void)H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, P_NORMAL);
  // Only a unified or temporary route is offered to be saved under its
  // index.
  if (!s_bRouteFromUnified && !s_bRouteIsTemporary) s_u16ActiveRouteNdx = 0xFFFF;
  // A route that was neither unified nor temporary is passed with index 0xFFFF, not under its
  // stored index.
  T_NAV_vSaveChangedRouteAndEndNav(TRUE, nullptr, s_u16ActiveRouteNdx, s_bRouteIsTemporary ? TRUE : FALSE);
  // Whether the route stays marked under way is the caller's: a hold's
  // status change forgets it later (KEELAR_vForgetRoute).
  s_bRouteFromUnified = false;
  s_bRouteIsTemporary = false;
  s_u16ActiveRouteNdx = 0xFFFF;
  log_me("KEELAR: the autopilot's route ended");
}

bool KEELAR_bRouteTemporary(void) { return s_bRouteIsTemporary; }
bool KEELAR_bRouteActive(void) { return s_bRouteActive; }

// FALSE, TRUE registers the contour's quick items.
void KEELAR_vContourStarted(void) {
  s_bFTContourActive = true;
  T_KEELAR_vRegister_FTContour_Quickvo(FALSE, TRUE);
}

bool KEELAR_bContourInitiator(void) { return s_bFTCinitiator; }

void KEELAR_vExtensionDropped(void) { s_bExtendInProgress = false; }

// Called on an extension report; only the unit that sent the contour extends it, and a second
// report before that extension is sent or dropped asks nothing.
void KEELAR_vContourExtendReported(void) {
  if (!s_bFTCinitiator || s_bExtendInProgress) return;
  // Set before asking, so the mark already stands while the extension is under way.
  s_bExtendInProgress = true;
  U_NAV_KEELAR_vExtendFTC();
}

// The navigation is told first and the contour items are removed; then "Retravo" returns only when
// navigation is allowed and CTRE was read as TRUE, and all contour state is cleared last.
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

// ------------------------------------------------------------ routes and contours the autopilot starts
namespace {

// Bits of u32commFlags as this file reads them; the route and contour resync bits share the value
// 0x4000.
constexpr U32 ROUTE_REVERSE = 0x00001;
constexpr U32 ROUTE_RESYNC = 0x04000;
constexpr U32 ROUTE_UNIFIED = 0x20000;
constexpr U32 ROUTE_TEMPORARY = 0x40000;
constexpr U32 CONTOUR_RESYNC = 0x4000;
constexpr U32 CONTOUR_REVERSED = 0x80;
constexpr U32 CONTOUR_EXTENDED = 0x20;
constexpr U32 CONTOUR_OFFSET = 0x40;

// The waypoints stored for a route that was then refused.
void vDeleteStored(const U16* pIds, U32 u32Count) {
  // Each id is deleted in the order stored; a count of 0 deletes and logs nothing.
  for (U32 i = 0; i < u32Count; ++i) (void)T_NAV_bDeleteWaypoint(pIds[i], TRUE);
  if (u32Count > 0) log_me("KEELAR: %u waypoints stored for a refused route deleted", (unsigned)u32Count);
}

// The point the autopilot steers to, as the navigation counts it.
U16 u16Target(U32 u32TargetPt) { return (U16)(u32TargetPt > 0xFFFF ? 0xFFFF : u32TargetPt); }

// A route of the record: its name (at most 19 characters), count and time.
void vRouteHeader(ROUTE* r, const GMSG_KELR_U_ROUTE* g) {
  // The route is cleared first, so its waypoint slots start at zero.
  memset(r, 0, sizeof *r);
  UCHAR16 name[21] = {};
  memcpy(name, g->uName, sizeof g->uName);
  U8 text[20] = {};
  U_UNICODE_vToXJ(text, name, 20, nCurrentLanguage());
  memcpy(r->sName, text, sizeof r->sName);
  // The count is masked with RT_COUNT_MASK, the same mask KEELAR_bRouteRecordFits compares with
  // the list size.
  r->vSetCount(g->u32Count & RT_COUNT_MASK);
  r->u32DateTime = g->u32DateTime;
}

const GMSG_KELR_U_WAYPOINT* pWaypts(const GMSG_KELR_U_ROUTE* g) {
  return static_cast<const GMSG_KELR_U_WAYPOINT*>(g->daWaypts.pData);
}

// Looks up a stored waypoint equal to w, taking the lock only for the lookup.
U16 u16FindIdentical(const WAYPOINT* w) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  const U16 id = T_NAV_TWR_u16FindWaypoint(w);
  L_MUTEX_Unlock(RES_NAV_DATA);
  return id;
}

// Looks up a stored waypoint at w's position, taking the lock only for the lookup.
U16 u16FindAt(const WAYPOINT* w) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  const U16 id = T_NAV_nFindWaypointAtPosition(&w->pt, FALSE);
  L_MUTEX_Unlock(RES_NAV_DATA);
  return id;
}

// True when the waypoint stored under the id has a name KEELAR_bIsPointName accepts; the name is
// read under the lock.
bool bNamedPoint(U16 u16Id) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(u16Id);
  const bool point = w != nullptr && KEELAR_bIsPointName(w->sName);
  L_MUTEX_Unlock(RES_NAV_DATA);
  return point;
}

}  // namespace

// Builds a route from the record, reusing stored waypoints or storing new ones, and hands it to
// the navigation; any refusal deletes every waypoint it had stored.
U32 KEELAR_u32FollowRoute(const GMSG_KELR_U_ROUTE* g) {
  const U32 flags = g->u32commFlags;
  // A resync while a route is under way is answered with success and changes nothing.
  if ((flags & ROUTE_RESYNC) != 0 && s_bRouteActive) return KL_STATUS_SUCCESS;
  // The list is checked before any of it is read; pWaypts(g)[i] relies on this check.
  if (!KEELAR_bRouteRecordFits(g)) {
    log_me("KEELAR: route record of %u points with a list of %d refused", (unsigned)g->u32Count,
           (int)g->daWaypts.nMembers);
    return KL_STATUS_FAIL;
  }
  auto* r = static_cast<ROUTE*>(H_MEMORY_pvMallocNoWait(sizeof(ROUTE)));
  if (r == nullptr) return KL_STATUS_FAIL;
  vRouteHeader(r, g);
  const bool unified = (flags & ROUTE_UNIFIED) != 0;
  bool temporary = (flags & ROUTE_TEMPORARY) != 0;
  // The waypoints stored for it, deleted again when it is refused.
  U16 stored[NAV_ROUTE_POINTS];
  U32 nStored = 0;
  const U32 n = r->nCount();
  for (U32 i = 0; i < n; ++i) {
    WAYPOINT w{};
    if (T_KEELAR_bGmsgToWaypoint(&pWaypts(g)[i], &w) == FALSE) {
      log_me("KEELAR: route \"%.19s\" refused, point %u does not convert", r->sName, (unsigned)i + 1);
      vDeleteStored(stored, nStored);
      H_MEMORY_vFree(r);
      return KL_STATUS_FAIL;
    }
    U16 id = NAV_NONE_ID;
    // A point of a unified route whose name KEELAR_bIsPointName accepts is matched by position,
    // taking the waypoint there unless it is itself such a point; otherwise it is stored unnamed.
    if (unified && KEELAR_bIsPointName(w.sName)) {
      // A "Point" stands for whatever waypoint lies there.
      const U16 there = u16FindAt(&w);
      if (there != NAV_NONE_ID && !bNamedPoint(there)) {
        id = there;
      } else {
        memset(w.sName, 0, sizeof w.sName);
        w.vSetStatus(temporary ? WP_STATUS_TEMPORARY : WP_STATUS_PERMANENT);
      }
    } else {
      // Any other point is matched as an identical waypoint; when none is found it is stored
      // permanent only in a unified, non-temporary route.
      id = u16FindIdentical(&w);
      if (id == NAV_NONE_ID) {
        if (unified && !temporary) {
          w.vSetStatus(WP_STATUS_PERMANENT);
        } else {
          w.vSetStatus(WP_STATUS_TEMPORARY);
          temporary = true;
        }
      }
    }
    if (id == NAV_NONE_ID) {
      id = T_NAV_u16SaveWaypointFromKeelar(&w);
      if (id == NAV_NONE_ID) {
        log_me("KEELAR: route \"%.19s\" refused, the waypoint table is full", r->sName);
        vDeleteStored(stored, nStored);
        H_MEMORY_vFree(r);
        return KL_STATUS_FAIL;
      }
      stored[nStored++] = id;
    }
    r->anWaypoint[i] = id;
  }
  s_bRouteFromUnified = unified;
  s_bRouteIsTemporary = temporary;
  // The origin is converted from the link's units and kept in the sternix state for the
  // navigation.
  const POINT origin = KEELAR_ptFromLink(g->s32OriginPtX, g->s32OriginPtY);
  KEELAR_rSternixState().tNavOriginPt = origin;
  U16 index = NAV_NONE_ID;
  // A stored route is looked up by its points only when no new waypoint was stored, since a route
  // holding a new waypoint cannot already be stored.
  if (nStored == 0) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    index = T_NAV_u16FindRouteByPts(r);
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  // Saved when it was not found, or when any new waypoint was stored.
  if (index == NAV_NONE_ID) index = T_NAV_u16SaveRouteFromKeelar(r);
  s_u16ActiveRouteNdx = index;
  const BOOLEAN reverse = (flags & ROUTE_REVERSE) != 0 ? TRUE : FALSE;
  T_NAV_vTravelRoute(r, index, u16Target(g->u32TargetPt), reverse, &origin);
  KEELAR_vNavigationHandedToRoute();
  log_me("KEELAR: the autopilot follows route \"%.19s\" of %u points toward its %s, route %u%s%s", r->sName,
         (unsigned)n, reverse ? "start" : "end", (unsigned)index, unified ? ", unified" : "",
         temporary ? ", temporary" : "");
  KEELAR_vStatusChange(reverse ? KEELAR_STATUS_ROUTE_TO_START : KEELAR_STATUS_ROUTE_TO_END, 0);
  // A unified temporary route is marked changed, so it is offered to be saved when it ends.
  if (unified && temporary) T_NAV_vSetRouteHasChanged();
  H_MEMORY_vFree(r);
  return KL_STATUS_SUCCESS;
}

namespace {

// The stored waypoint of an updated route's point (kind as it comes).
U16 u16StoreUpdated(WAYPOINT* w, bool bClearPoint) {
  if (bClearPoint && KEELAR_bIsPointName(w->sName)) memset(w->sName, 0, sizeof w->sName);
  const U16 id = T_NAV_u16SaveWaypointFromKeelar(w);
  if (id == NAV_NONE_ID) log_me("KEELAR: point \"%.11s\" of the updated route not stored, table full", w->sName);
  return id;
}

// The active list (a stored route's points, or the current route with its
// origin first) against the updated one (preceded then by that origin):
// every point of the updated list from u32Start on that is not yet stored
// is stored (a "Point" in place of another keeps that one's name when the
// count is unchanged). FALSE when the table is full, nothing then left
// stored.
bool bStoreUpdate(const U16* pActive, U32 u32Active, U16* pUpdated, WAYPOINT* pWaypts, U32 u32Updated,
                  U32 u32Start) {
  U16 stored[NAV_ROUTE_POINTS];
  U32 nStored = 0;
  // pWaypts holds no origin slot, so index i maps to pWaypts[i - u32Start]: with the current route
  // u32Start is 1 and updated point 1 is pWaypts[0].
  for (U32 i = u32Start; i < u32Updated; ++i) {
    if (pUpdated[i] != NAV_NONE_ID) continue;
    WAYPOINT& w = pWaypts[i - u32Start];
    // Both counts include the origin, so a route whose length did not change compares position by
    // position.
    const bool sameCount = u32Updated == u32Active;
    if (sameCount) {
      L_MUTEX_LockWait(RES_NAV_DATA);
      const WAYPOINT* old = T_NAV_TWR_pGetWaypoint(pActive[i]);
      // pActive[i] is the waypoint at the same position; a "Point" there takes the old waypoint's
      // name.
      if (old != nullptr && KEELAR_bIsPointName(w.sName)) memcpy(w.sName, old->sName, sizeof w.sName);
      L_MUTEX_Unlock(RES_NAV_DATA);
    }
    const U16 id = u16StoreUpdated(&w, !sameCount);
    if (id == NAV_NONE_ID) {
      // Only the waypoints stored in this call are deleted; earlier ids stay.
      vDeleteStored(stored, nStored);
      return false;
    }
    stored[nStored++] = id;
    pUpdated[i] = id;
  }
  return true;
}

// The temporary waypoints of the old list (from u32Start on) the new one
// no longer holds.
void vDeleteDropped(const U16* pOld, U32 u32Old, const U16* pNew, U32 u32New, U32 u32Start) {
  // Example: old [5, 7, 7] and new [5] from 0 delete 7 once; at i = 2 the earlier 7 counts as
  // already seen. Only temporary waypoints are deleted.
  for (U32 i = u32Start; i < u32Old; ++i) {
    bool kept = false;
    for (U32 k = 0; k < u32New && !kept; ++k) kept = pNew[k] == pOld[i];
    for (U32 k = u32Start; k < i && !kept; ++k) kept = pOld[k] == pOld[i];  // already seen
    if (!kept) (void)T_NAV_bDeleteTemporaryWaypoint(pOld[i]);
  }
}

}  // namespace

// Replaces the points of the route under way, storing new waypoints first and deleting dropped
// temporary ones only once the navigation has taken the update.
U32 KEELAR_u32UpdateRoute(const GMSG_KELR_U_ROUTE* g) {
  // With no route under way the update starts one.
  if (!s_bRouteActive) return KEELAR_u32FollowRoute(g);
  if (!KEELAR_bRouteRecordFits(g)) {
    log_me("KEELAR: route update of %u points with a list of %d refused", (unsigned)g->u32Count,
           (int)g->daWaypts.nMembers);
    return KL_STATUS_FAIL;
  }
  // Without a stored route index the current route is updated; its slot 0 holds the origin, so the
  // update's points start at index 1.
  const bool current = s_u16ActiveRouteNdx == NAV_NONE_ID;
  const U32 start = current ? 1 : 0;
  const U32 n = g->u32Count & RT_COUNT_MASK;
  const U16 target = u16Target(g->u32TargetPt);
  const bool reverse = (g->u32commFlags & ROUTE_REVERSE) != 0;
  // The navigation takes at most 49 points after the origin, a target
  // within them, and only while it navigates: refused before anything
  // changes.
  if (n > NAV_ROUTE_POINTS - 1) {
    log_me("KEELAR: route update of %u points refused, the current route holds %u", (unsigned)n,
           (unsigned)NAV_ROUTE_POINTS);
    return KL_STATUS_FAIL;
  }
  // A reversed stored route needs target < n, anything else target <= n: with n = 5, a reversed
  // target of 5 is refused and a forward one is accepted.
  if ((!current && reverse) ? target >= n : target > n) {
    log_me("KEELAR: route update steering to %u of %u points refused", (unsigned)target, (unsigned)n);
    return KL_STATUS_FAIL;
  }
  U32 inip = 0;
  // An INIP that is missing or 0 refuses the update, and KEELAR_vEndRouteForStayvo writes 0 there.
  if (!H_DATABASE_bFetchU32(FCID("INIP"), &inip) || inip == 0) {
    log_me("KEELAR: route update refused, no navigation under way");
    return KL_STATUS_FAIL;
  }
  // The active list.
  ROUTE active{};
  L_MUTEX_LockWait(RES_NAV_DATA);
  const ROUTE* a = current ? T_NAV_vGetCurrentRoute() : T_NAV_pGetRoute(s_u16ActiveRouteNdx);
  // The active route is copied under the lock, so the steps after it work on a snapshot.
  if (a != nullptr) active = *a;
  L_MUTEX_Unlock(RES_NAV_DATA);
  const U32 activeLen = active.nCount() < NAV_ROUTE_POINTS ? active.nCount() : NAV_ROUTE_POINTS;
  // A stored route may be empty; the current route needs at least its origin.
  if (a == nullptr || (current && activeLen == 0)) {
    log_me("KEELAR: route update refused, no route to update");
    return KL_STATUS_FAIL;
  }
  auto* waypts = static_cast<WAYPOINT*>(H_MEMORY_pvMallocNoWait(n * sizeof(WAYPOINT)));
  if (waypts == nullptr) return KL_STATUS_FAIL;
  const bool temporary = s_bRouteIsTemporary || (g->u32commFlags & ROUTE_TEMPORARY) != 0;
  U16 updated[NAV_ROUTE_POINTS] = {};
  // The origin stays first in the current route's list.
  if (current) updated[0] = active.anWaypoint[0];
  for (U32 i = 0; i < n; ++i) {
    WAYPOINT& w = waypts[i];
    if (T_KEELAR_bGmsgToWaypoint(&pWaypts(g)[i], &w) == FALSE) {
      H_MEMORY_vFree(waypts);
      log_me("KEELAR: route update refused, point %u does not convert", (unsigned)i + 1);
      return KL_STATUS_FAIL;
    }
    // A converted point that is not temporary takes the route's kind.
    if (w.u8Status() != WP_STATUS_TEMPORARY) w.vSetStatus(temporary ? WP_STATUS_TEMPORARY : WP_STATUS_PERMANENT);
    U16 id = u16FindIdentical(&w);
    // A point with no identical waypoint may take the one at its position; NAV_NONE_ID leaves it
    // to be stored.
    if (id == NAV_NONE_ID) id = u16FindAt(&w);
    updated[start + i] = id;
  }
  const U32 len = n + start;
  U16 before[NAV_ROUTE_POINTS] = {};
  memcpy(before, updated, sizeof before);
  const bool storedAll = bStoreUpdate(active.anWaypoint, activeLen, updated, waypts, len, start);
  H_MEMORY_vFree(waypts);
  if (!storedAll) {
    log_me("KEELAR: route update refused, the waypoint table is full");
    return KL_STATUS_FAIL;
  }
  BOOLEAN ok = FALSE;
  ROUTE next = active;
  // next keeps the active route's header and takes the new ids and count.
  memcpy(next.anWaypoint, updated, len * sizeof(U16));
  next.vSetCount(len);
  if (current) {
    // The current route gets its own copy of the ids; it is freed here only when the reload
    // returns FALSE.
    auto* ids = static_cast<U16*>(H_MEMORY_pvMallocNoWait(len * sizeof(U16)));
    if (ids != nullptr) {
      memcpy(ids, updated, len * sizeof(U16));
      // len - 1 is the number of points after the origin.
      ok = T_NAV_bReLoadCurrentRoute(ids, target, len - 1);
      if (ok == FALSE) H_MEMORY_vFree(ids);
    }
  } else {
    ok = T_NAV_bUpdateCurrentRoute(&next, target, reverse ? TRUE : FALSE);
  }
  if (ok == FALSE) {
    // The waypoints stored for it go again.
    U16 fresh[NAV_ROUTE_POINTS];
    U32 nFresh = 0;
    for (U32 i = start; i < len; ++i)
      if (before[i] == NAV_NONE_ID) fresh[nFresh++] = updated[i];
    vDeleteStored(fresh, nFresh);
    log_me("KEELAR: route update of %u points not taken by the navigation", (unsigned)n);
    return KL_STATUS_FAIL;
  }
  // The stored route is saved only after the navigation has taken it.
  if (!current) (void)T_NAV_bSaveRoute(s_u16ActiveRouteNdx, &next, TRUE);
  // Dropped waypoints are deleted only on success, so a refused update leaves the active route
  // whole.
  vDeleteDropped(active.anWaypoint, activeLen, updated, len, start);
  s_bRouteIsTemporary = temporary;
  log_me("KEELAR: the autopilot's route updated to %u points%s", (unsigned)n, current ? " (current route)" : "");
  return KL_STATUS_SUCCESS;
}

// Appends one waypoint to the current route, reusing an identical stored one or storing it as
// temporary.
U32 KEELAR_u32RouteAdd(const GMSG_KELR_U_WAYPOINT* g) {
  WAYPOINT w{};
  if (T_KEELAR_bGmsgToWaypoint(g, &w) == FALSE) return KL_STATUS_FAIL;
  U16 id = u16FindIdentical(&w);
  if (id == NAV_NONE_ID) {
    w.vSetStatus(WP_STATUS_TEMPORARY);
    id = T_NAV_u16SaveWaypointFromKeelar(&w);
    if (id == NAV_NONE_ID) {
      log_me("KEELAR: route point \"%.11s\" refused, the waypoint table is full", w.sName);
      return KL_STATUS_FAIL;
    }
  }
  // With no route under way and a hold active, the held spot goes into the current route first, so
  // the route starts there.
  if (!s_bRouteActive && KEELAR_bIsStayvoActive()) {
    // The route starts at the held spot.
    const U16 held = T_KEELAR_u16GetStayvoIndex();
    KEELAR_vPauseForStayvo(held);
    (void)T_NAV_bWaypointToCurrentRoute(held);
  }
  (void)T_NAV_bWaypointToCurrentRoute(id);
  KEELAR_ru16TempWaypt() = NAV_NONE_ID;
  log_me("KEELAR: point \"%.11s\" 0x%04X added to the autopilot's route", w.sName, (unsigned)id);
  // Only the first added point changes the status; s_bRouteActive is not set here.
  if (!s_bRouteActive) KEELAR_vStatusChange(KEELAR_STATUS_ROUTE_TO_END, id);
  return KL_STATUS_SUCCESS;
}

namespace {

// The received contour as a track, its name the active name; null when
// there is no memory or the record does not convert.
STERNIX* pContourTrack(const GMSG_KELR_U_STERNIX* g) {
  auto* s = static_cast<STERNIX*>(H_MEMORY_pvMallocNoWait(sizeof(STERNIX)));
  if (s == nullptr) {
    log_me("KEELAR: contour refused, no memory");
    return nullptr;
  }
  if (T_KEELAR_bGmsgToSternix(g, s) == FALSE) {
    log_me("KEELAR: contour of %d point words refused", (int)g->daPoints.nMembers);
    H_MEMORY_vFree(s);
    return nullptr;
  }
  // Only 11 characters of the name are copied, so the zeroed 12-byte buffer stays terminated.
  char name[12] = {};
  memcpy(name, s->tHeader.sName, 11);
  KEELAR_vKeepActiveName(name);
  return s;
}

}  // namespace

U32 KEELAR_u32FollowContour(const GMSG_KELR_U_STERNIX* g) {
  if (!KEELAR_bNavAllowed()) return KL_STATUS_FAIL;
  // A resync while a contour is followed is answered with success and changes nothing.
  if ((g->u32commFlags & CONTOUR_RESYNC) != 0 && s_bFTContourActive) return KL_STATUS_SUCCESS;
  STERNIX* s = pContourTrack(g);
  if (s == nullptr) return KL_STATUS_FAIL;
  // The leg, taken before the track passes to the navigation task.
  KEELAR_STERNIX_STATE& t = KEELAR_rSternixState();
  const U32 n = s->tHeader.nCount;
  const U32 last = n > 0 ? n - 1 : 0;
  t.tNavOriginPt = KEELAR_ptFromLink(g->s32OriginPtX, g->s32OriginPtY);
  // A closest point past the end steers to the last one: 9 with 5 points gives 4; an empty track
  // gives 0.
  const U16 target = (U16)(g->u32ClosestPt < n ? g->u32ClosestPt : last);
  t.u16SternixTargetIndex = target;
  t.tSternixTargetPt = s->aTrackPoints[target];
  // On a resync the leg starts at the point before the target (target 3 starts at point 2);
  // otherwise it starts at the origin.
  t.tSternixStartPt = (g->u32commFlags & CONTOUR_RESYNC) != 0 && target != 0 ? s->aTrackPoints[target - 1]
                                                                              : t.tNavOriginPt;
  t.tSternixCurrentPt = t.tSternixStartPt;
  const U32 bearing = s->tHeader.u32ClosestBRG;
  log_me("KEELAR: the autopilot follows contour \"%.11s\" of %u points, first (%d, %d)", s->tHeader.sName,
         (unsigned)n, n > 0 ? (int)s->aTrackPoints[0].x : 0, n > 0 ? (int)s->aTrackPoints[0].y : 0);
  U_NAV_KEELAR_vOnFTCStarted(s);
  KEELAR_vStatusChange(KEELAR_STATUS_FTCONTOUR, 0);
  KEELAR_vShowClosestBearing(bearing);
  return KL_STATUS_SUCCESS;
}

// Reversed wins over extended, which wins over offset: flags 0x60 count as extended. With none of
// these bits the track is freed, and every converted record is answered with success.
U32 KEELAR_u32UpdateContour(const GMSG_KELR_U_STERNIX* g) {
  if (!KEELAR_bNavAllowed()) return KL_STATUS_FAIL;
  STERNIX* s = pContourTrack(g);
  if (s == nullptr) return KL_STATUS_FAIL;
  const U32 f = g->u32commFlags;
  const char* what = "unchanged";
  if ((f & CONTOUR_REVERSED) != 0) {
    what = "reversed";
    U_NAV_KEELAR_vOnFTCReversed(s);
  } else if ((f & CONTOUR_EXTENDED) != 0) {
    what = "extended";
    U_NAV_KEELAR_vOnFTCExtended(s);
  } else if ((f & CONTOUR_OFFSET) != 0) {
    what = "at a new offset";
    U_NAV_KEELAR_vOnFTCNewOffset(s);
  } else {
    H_MEMORY_vFree(s);
  }
  log_me("KEELAR: the autopilot's contour %s", what);
  return KL_STATUS_SUCCESS;
}

namespace {

void vAnswerResult(MBOX mbox, const GMSG_INFO* pInfo, U32 u32Id, U32 u32Result) {
  KEELAR_vAnswer(mbox, pInfo, u32Id, &DT_UNSIGNED32, &u32Result);
}

}  // namespace

// Example: a count of 3 with 3 members and a list fits; 0 members or more than NAV_ROUTE_POINTS
// never fit.
bool KEELAR_bRouteRecordFits(const GMSG_KELR_U_ROUTE* g) {
  const S32 members = g->daWaypts.nMembers;
  return members > 0 && (U32)members <= NAV_ROUTE_POINTS && g->daWaypts.pData != nullptr &&
         (g->u32Count & RT_COUNT_MASK) == (U32)members;
}

U16 KEELAR_u16ActiveRouteIndex(void) { return s_u16ActiveRouteNdx; }

// Each handler answers with the result and returns TRUE.
BOOLEAN T_KEELAR_bGmsgFollowRoute(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  vAnswerResult(mbox, pInfo, GMSG_ID_KEELAR_FOLLOW_ROUTE_ACK,
                KEELAR_u32FollowRoute(static_cast<const GMSG_KELR_U_ROUTE*>(pInfo->pStructMsg)));
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgUpdateRoute(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  // Answered as a follow-route when it starts the route.
  const U32 id = s_bRouteActive ? GMSG_ID_KEELAR_UPDATE_ROUTE_ACK : GMSG_ID_KEELAR_FOLLOW_ROUTE_ACK;
  vAnswerResult(mbox, pInfo, id, KEELAR_u32UpdateRoute(static_cast<const GMSG_KELR_U_ROUTE*>(pInfo->pStructMsg)));
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgRouteAdd(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  vAnswerResult(mbox, pInfo, GMSG_ID_KEELAR_ROUTE_ADD_ACK,
                KEELAR_u32RouteAdd(static_cast<const GMSG_KELR_U_WAYPOINT*>(pInfo->pStructMsg)));
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgFollowContour(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  auto* g = static_cast<GMSG_KELR_U_STERNIX*>(pInfo->pStructMsg);
  // The track result is answered with g as well as the result.
  KEELAR_vAnswerTrackResult(mbox, pInfo, GMSG_ID_KEELAR_FOLLOW_CONTOUR_ACK, g, KEELAR_u32FollowContour(g));
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgUpdateContour(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  auto* g = static_cast<GMSG_KELR_U_STERNIX*>(pInfo->pStructMsg);
  KEELAR_vAnswerTrackResult(mbox, pInfo, GMSG_ID_KEELAR_UPDATE_CONTOUR_ACK, g, KEELAR_u32UpdateContour(g));
  return TRUE;
}
