/*
 * Turns waypoints and route headers into accessory registers and back, and steps route transfers
 * that span several messages. A transfer runs as message 0 (one or two route headers), then point
 * messages, then a trailer numbered u16Max_Messages that carries storage counts.
 * T_GATEWAY_NAV_vStartRouteTransfer opens a transfer and T_GATEWAY_NAV_bNextRouteMessage moves it
 * on. The write side builds each message from gwnav::s_tRouteWrite, and the read side fills
 * gwnav::s_tRouteRead and the store from the replies. Both sides keep the two units' counts in
 * gwnav::s_ConjunxStatus, split by gwnav::s_bPrimaryUnit. The removals run under RES_NAV_DATA.
 */
#include "source/unitlink/u_gateway_nav_records.h"

#include <stdlib.h>
#include <string.h>

#include "source/accessory/u_accessory.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/unitlink/t_gateway_nav_sync.h"
#include "source/unitlink/t_gateway_nav_task.h"

namespace {

// Packs two characters per register, the first in the high byte; nChars / 2 rounds down, so an odd
// last character is not sent.
void vInsertName(U8* pu8Request, int nRegister, const char* pcName, int nChars) {
  for (int i = 0; i < nChars / 2; ++i)
    U_ACCESSORY_vInsertRegister(pu8Request, nRegister + i, (U16)((U8)pcName[2 * i] << 8 | (U8)pcName[2 * i + 1]));
}
// Unpacks names the way vInsertName packs them; it writes only the even part of nChars and adds no
// terminator.
void vExtractName(const U8* pu8Reply, int nRegister, char* pcName, int nChars) {
  for (int i = 0; i < nChars / 2; ++i) {
    const U16 v = U_ACCESSORY_vExtractRegister(pu8Reply, nRegister + i);
    pcName[2 * i] = (char)(v >> 8);
    pcName[2 * i + 1] = (char)v;
  }
}

// Only the low 16 bits of the count field hold the point count; the bits above carry other marks,
// such as the reverse bit.
U16 Count(const ROUTE& r) { return (U16)(r.nCount() & 0xFFFF); }
// Rounds up: with six points per message, 13 points take (13 + 5) / 6 = 3 messages, and 0 points
// take none.
U16 Messages(U32 nPoints) {
  return (U16)((nPoints + GW_ROUTE_POINTS_PER_MESSAGE - 1) / GW_ROUTE_POINTS_PER_MESSAGE);
}

// Points of message m still to come of the selected route, at most six.
U16 PointsOf(const ROUTE_MULTI_MESSAGE* t) {
  // Message 0 is the header and message u16Max_Messages is the trailer, so neither carries points.
  const U16 m = t->u16Message_Number;
  if (m == 0 || m >= t->u16Max_Messages) return 0;
  const ROUTE& r = t->bOldNotNew ? t->tOld_Route : t->tNew_Route;
  // Points of the selected route not yet sent, counted from the start of its own numbering.
  // Example with six per message: the old route has 8 points and the new one 5; at message 3,
  // u16Index_Offset is 12, so left = 12 + 5 - 12 = 5.
  const int left = (int)t->u16Index_Offset + (int)Count(r) - (m - 1) * GW_ROUTE_POINTS_PER_MESSAGE;
  if (left <= 0) return 0;
  return (U16)(left < GW_ROUTE_POINTS_PER_MESSAGE ? left : GW_ROUTE_POINTS_PER_MESSAGE);
}

}  // namespace

// Register layout, shared with T_GATEWAY_NAV_vExtractWayPoint: 0 status, 1 icon, 2 depth, 3-4
// time, 5-6 x, 7-8 y, then the name from 9 onward.
void T_GATEWAY_NAV_vInsertWayPoint(U8* pu8Request, int nRegister, const WAYPOINT* p) {
  U_ACCESSORY_vInsertRegister(pu8Request, nRegister + 0, p->u8Status());
  U_ACCESSORY_vInsertRegister(pu8Request, nRegister + 1, p->u8Icon);
  U_ACCESSORY_vInsertRegister(pu8Request, nRegister + 2, p->u16Depth);
  U_ACCESSORY_vInsertRegister32(pu8Request, nRegister + 3, p->u32DateTime);
  U_ACCESSORY_vInsertRegister32(pu8Request, nRegister + 5, (U32)p->pt.x);
  U_ACCESSORY_vInsertRegister32(pu8Request, nRegister + 7, (U32)p->pt.y);
  vInsertName(pu8Request, nRegister + 9, p->sName, (int)sizeof p->sName);
}

// Zeroing first leaves every field the registers don't carry at zero; coordinates go through S32,
// so negative values keep their sign.
void T_GATEWAY_NAV_vExtractWayPoint(const U8* pu8Reply, int nRegister, WAYPOINT* p) {
  memset(p, 0, sizeof *p);
  p->vSetStatus((U8)U_ACCESSORY_vExtractRegister(pu8Reply, nRegister + 0));
  p->u8Icon = (U8)U_ACCESSORY_vExtractRegister(pu8Reply, nRegister + 1);
  p->u16Depth = U_ACCESSORY_vExtractRegister(pu8Reply, nRegister + 2);
  p->u32DateTime = U_ACCESSORY_vExtractRegister32(pu8Reply, nRegister + 3);
  p->pt.x = (PIXEL)(S32)U_ACCESSORY_vExtractRegister32(pu8Reply, nRegister + 5);
  p->pt.y = (PIXEL)(S32)U_ACCESSORY_vExtractRegister32(pu8Reply, nRegister + 7);
  vExtractName(pu8Reply, nRegister + 9, p->sName, (int)sizeof p->sName);
}

// Only the bits in RT_COUNT_MASK travel. Layout: 0-1 count, 2-3 time, then the name from 4 onward.
void T_GATEWAY_NAV_vInsertRouteHeader(U8* pu8Request, int nRegister, const ROUTE* r) {
  U_ACCESSORY_vInsertRegister32(pu8Request, nRegister + 0, r->u32CountBits & RT_COUNT_MASK);
  U_ACCESSORY_vInsertRegister32(pu8Request, nRegister + 2, r->u32DateTime);
  vInsertName(pu8Request, nRegister + 4, r->sName, (int)sizeof r->sName);
}

void T_GATEWAY_NAV_vExtractRouteHeader(const U8* pu8Reply, int nRegister, ROUTE* r) {
  // The points a route holds at most: a larger count from the bus would
  // have the points written past the route's end.
  U32 count = U_ACCESSORY_vExtractRegister32(pu8Reply, nRegister + 0);
  // Only the low 16 bits are held to the limit, and the upper marks stay. Example with a
  // fifty-point limit: 0x10040 (64 points) becomes 0x10032.
  if ((count & 0xFFFF) > NAV_ROUTE_POINTS) {
    log_me("GATEWAY: route header of %u points held to %u", (unsigned)(count & 0xFFFF), (unsigned)NAV_ROUTE_POINTS);
    count = (count & ~0xFFFFu) | NAV_ROUTE_POINTS;
  }
  r->vSetCount(count);
  // A route that arrives over the link is marked as shared.
  r->vSetRtNotShared(FALSE);
  r->u32DateTime = U_ACCESSORY_vExtractRegister32(pu8Reply, nRegister + 2);
  vExtractName(pu8Reply, nRegister + 4, r->sName, (int)sizeof r->sName);
}

// The caller fills tOld_Route and/or tNew_Route first, because the message counts come from them.
// bPointsHeld starts FALSE, so points are looked up in the store unless the caller sets it
// afterwards.
void T_GATEWAY_NAV_vStartRouteTransfer(ROUTE_MULTI_MESSAGE* t, GW_ROUTE_TRANSFER eKind) {
  t->bActive = TRUE;
  t->bTwoRoutes = eKind == GW_ROUTE_MODIFIED ? TRUE : FALSE;
  t->bTwoHeaders = eKind == GW_ROUTE_MODIFIED || eKind == GW_ROUTE_EDITED ? TRUE : FALSE;
  t->bOldNotNew = eKind == GW_ROUTE_ONE_NEW ? FALSE : TRUE;
  t->u16Message_Number = 0;
  t->u16Index_Offset = 0;
  t->u16Waypoint_Count = 0;
  t->bPointsHeld = FALSE;
  U16 pointMessages = 0;
  switch (eKind) {
    case GW_ROUTE_ONE_NEW: pointMessages = Messages(Count(t->tNew_Route)); break;
    case GW_ROUTE_ONE_OLD:
    case GW_ROUTE_EDITED: pointMessages = Messages(Count(t->tOld_Route)); break;
    case GW_ROUTE_MODIFIED: pointMessages = (U16)(Messages(Count(t->tOld_Route)) + Messages(Count(t->tNew_Route))); break;
  }
  // Messages run from 0 to u16Max_Messages. Example: a modified route with 8 old and 5 new points
  // at six per message gives 2 + 1 point messages, so Max is 4 and the trailer is message 4.
  t->u16Max_Messages = (U16)(pointMessages + 1);
}

BOOLEAN T_GATEWAY_NAV_bNextRouteMessage(ROUTE_MULTI_MESSAGE* t) {
  const U16 m = t->u16Message_Number;
  // Once message m has covered the old route (m * 6 >= old count), the new route starts at message
  // m + 1 and its index 0 is placed there. Example: 8 old points, at m = 2, gives 12 >= 8, so the
  // offset is 12.
  if (t->bTwoRoutes && t->bOldNotNew && m * GW_ROUTE_POINTS_PER_MESSAGE >= Count(t->tOld_Route)) {
    t->bOldNotNew = FALSE;
    t->u16Index_Offset = (U16)(m * GW_ROUTE_POINTS_PER_MESSAGE);
  }
  t->u16Message_Number = (U16)(m + 1);
  // The step past the trailer ends the transfer and returns FALSE.
  if (t->u16Message_Number > t->u16Max_Messages) {
    t->bActive = FALSE;
    t->u16Waypoint_Count = 0;
    return FALSE;
  }
  t->u16Waypoint_Count = PointsOf(t);
  return TRUE;
}

// Turns point k of the current message into an index in the current route, after the offset of the
// second route is taken off.
U16 T_GATEWAY_NAV_u16RoutePointIndex(const ROUTE_MULTI_MESSAGE* t, int k) {
  return (U16)((t->u16Message_Number - 1) * GW_ROUTE_POINTS_PER_MESSAGE + k - t->u16Index_Offset);
}

// A written trailer takes 7 registers (head 3, waypoint counts 2, route counts 2). A read trailer
// takes 11 (head 3, sequence 2, capacity 2, the other unit's four counts).
int T_GATEWAY_NAV_nRouteMessageRegisters(const ROUTE_MULTI_MESSAGE* t, BOOLEAN bRead) {
  if (t->u16Message_Number == 0) return 3 + GW_ROUTE_HEADER_REGISTERS * (t->bTwoHeaders ? 2 : 1);
  if (t->u16Message_Number == t->u16Max_Messages) return bRead ? 11 : 7;
  return 3 + GW_WAYPOINT_REGISTERS * t->u16Waypoint_Count;
}

ROUTE* T_GATEWAY_NAV_pCurrentRoute(ROUTE_MULTI_MESSAGE* t) { return t->bOldNotNew ? &t->tOld_Route : &t->tNew_Route; }

// ------------------------------------------------------------ figures
void T_GATEWAY_NAV_vSetConjunxCapacity(CONJUNX_STATUS* c, U16 u16Waypoints, U16 u16Routes) {
  // Counts are held at 0x7FFF to fit S16. The free room is GW_MAX_* minus the used count, or 0
  // once that count is over the maximum.
  c->ConjunxWyptFull = (S16)(u16Waypoints > 0x7FFF ? 0x7FFF : u16Waypoints);
  c->ConjunxWyptEmpty = (S16)(u16Waypoints > GW_MAX_WAYPOINTS ? 0 : GW_MAX_WAYPOINTS - u16Waypoints);
  c->ConjunxRteFull = (S16)(u16Routes > 0x7FFF ? 0x7FFF : u16Routes);
  c->ConjunxRteEmpty = (S16)(u16Routes > GW_MAX_ROUTES ? 0 : GW_MAX_ROUTES - u16Routes);
}

S16* T_GATEWAY_NAV_pStorageCount(CONJUNX_STATUS* c, BOOLEAN bOwn, GW_STORAGE_COUNT e) {
  // Unit 1's fields, then unit 2's, each in the counts' order.
  S16* const unit1[GW_STORAGE_COUNTS] = {&c->u1WyptShared, &c->u1RteShared, &c->u1WyptLocked, &c->u1RteLocked};
  S16* const unit2[GW_STORAGE_COUNTS] = {&c->u2WyptShared, &c->u2RteShared, &c->u2WyptLocked, &c->u2RteLocked};
  // Unit 1's fields belong to the primary unit. A secondary unit asking for its own counts gets
  // unit 2's fields, and for the other unit's counts unit 1's. The booleans are compared after
  // normalising, so any non-zero value counts as TRUE.
  const bool first = (bOwn != FALSE) == (gwnav::s_bPrimaryUnit != FALSE);
  return first ? unit1[e] : unit2[e];
}

namespace {

S16* pOwn(GW_STORAGE_COUNT e) { return T_GATEWAY_NAV_pStorageCount(&gwnav::s_ConjunxStatus, TRUE, e); }
S16* pOther(GW_STORAGE_COUNT e) { return T_GATEWAY_NAV_pStorageCount(&gwnav::s_ConjunxStatus, FALSE, e); }
// Negative counts are sent as 0.
U16 Count16(S16 v) { return v < 0 ? 0 : (U16)v; }

// Registers a reply holds (its byte count, within what arrived).
int nReplyRegisters(const MSG_SEND_2_ACCESSORY* m) {
  // Byte 2 of a reply holds its data byte count. That count is capped by the bytes that actually
  // arrived after the 3-byte head: a claim of 22 bytes with 20 arrived gives 10 registers.
  if (m == nullptr || m->pu8Receive == nullptr || m->u32RxCount < 3) return 0;
  const U32 bytes = m->pu8Receive[2];
  const U32 held = m->u32RxCount - 3 < bytes ? m->u32RxCount - 3 : bytes;
  return (int)(held / 2);
}

}  // namespace

// Also records the store's counts as this unit's own in the shared status before writing them as
// registers 0 and 1.
void T_GATEWAY_NAV_vInsertWayPointStatus(U8* pu8Request, int nRegister) {
  S16 shared = 0, locked = 0, free = 0;
  T_NAV_vGetWaypointStatus(&shared, &locked, &free);
  *pOwn(GW_COUNT_WYPT_SHARED) = shared;
  *pOwn(GW_COUNT_WYPT_LOCKED) = locked;
  U_ACCESSORY_vInsertRegister(pu8Request, nRegister + 0, Count16(shared));
  U_ACCESSORY_vInsertRegister(pu8Request, nRegister + 1, Count16(locked));
}

// ------------------------------------------------------------ route messages
U8* T_GATEWAY_NAV_pSetupRouteWriteMsg(U16 u16Register) {
  // Builds message u16Message_Number of the write transfer, sized by the write register count.
  // Bytes 2-3 carry the target register, high byte first, and registers 0-2 carry the message
  // number, the maximum and the point count. Returns null when no buffer is free.
  ROUTE_MULTI_MESSAGE* t = &gwnav::s_tRouteWrite;
  const U16 m = t->u16Message_Number;
  const bool trailer = m == t->u16Max_Messages;
  const int points = m == 0 || trailer ? 0 : t->u16Waypoint_Count;
  const int registers = T_GATEWAY_NAV_nRouteMessageRegisters(t, FALSE);
  U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(registers, GW_ADDRESS);
  if (b == nullptr) return nullptr;
  b[2] = (U8)(u16Register >> 8);
  b[3] = (U8)u16Register;
  U_ACCESSORY_vInsertRegister(b, 0, m);
  U_ACCESSORY_vInsertRegister(b, 1, t->u16Max_Messages);
  U_ACCESSORY_vInsertRegister(b, 2, (U16)points);
  if (m == 0 && t->bTwoHeaders) {
    // An edited or modified route: the header before the change, then after.
    T_GATEWAY_NAV_vInsertRouteHeader(b, 3, &t->tOld_Route);
    T_GATEWAY_NAV_vInsertRouteHeader(b, 3 + GW_ROUTE_HEADER_REGISTERS, &t->tNew_Route);
  } else if (m == 0) {
    T_GATEWAY_NAV_vInsertRouteHeader(b, 3, T_GATEWAY_NAV_pCurrentRoute(t));
  } else if (trailer) {
    // Trailer: this unit's waypoint counts in registers 3-4 and its route counts in 5-6, each also
    // stored as its own.
    T_GATEWAY_NAV_vInsertWayPointStatus(b, 3);
    S16 shared = 0, locked = 0, free = 0;
    T_NAV_vGetRouteStatus(&shared, &locked, &free);
    *pOwn(GW_COUNT_RTE_SHARED) = shared;
    *pOwn(GW_COUNT_RTE_LOCKED) = locked;
    U_ACCESSORY_vInsertRegister(b, 5, Count16(shared));
    U_ACCESSORY_vInsertRegister(b, 6, Count16(locked));
  } else {
    const ROUTE* r = T_GATEWAY_NAV_pCurrentRoute(t);
    for (int k = 0; k < points; ++k) {
      const U16 index = T_GATEWAY_NAV_u16RoutePointIndex(t, k);
      // A point whose waypoint is gone leaves its registers zero.
      const WAYPOINT* w = nullptr;
      // Held copies come from row 0 for the old route and row 1 for the new one; otherwise the
      // live waypoint is looked up by id. The index check keeps reads inside the arrays.
      if (index < NAV_ROUTE_POINTS)
        w = t->bPointsHeld ? &t->aatPoints[t->bOldNotNew ? 0 : 1][index] : T_NAV_TWR_pGetWaypoint(r->anWaypoint[index]);
      if (w != nullptr) T_GATEWAY_NAV_vInsertWayPoint(b, 3 + GW_WAYPOINT_REGISTERS * k, w);
    }
  }
  return b;
}

// Returns TRUE when the read is over: a trailer arrived (taken or too short) or the message number
// didn't match (which clears bActive). Returns FALSE when more messages are expected or a short
// message was dropped.
BOOLEAN T_GATEWAY_NAV_vProcessRoute(const MSG_SEND_2_ACCESSORY* pReply, BOOLEAN bProcessStatus) {
  ROUTE_MULTI_MESSAGE* t = &gwnav::s_tRouteRead;
  const int held = nReplyRegisters(pReply);
  if (held < 3) {
    log_me("GATEWAY NAV: route message of %d registers not taken", held);
    return FALSE;
  }
  const U8* r = pReply->pu8Receive;
  // The message is the one asked for: a reply naming another would move
  // the read back or past its end (0xFFFF wraps to the header again), so
  // the read ends there.
  const U16 number = U_ACCESSORY_vExtractRegister(r, 0);
  if (number != t->u16Message_Number) {
    log_me("GATEWAY NAV: route message %u answered as message %u; read ended", (unsigned)t->u16Message_Number,
           (unsigned)number);
    t->bActive = FALSE;
    return TRUE;
  }
  t->u16Max_Messages = U_ACCESSORY_vExtractRegister(r, 1);
  // Two routes of fifty points at most: a larger number would have the
  // reader ask for messages that cannot be.
  constexpr U16 MOST = 2 * ((NAV_ROUTE_POINTS + GW_ROUTE_POINTS_PER_MESSAGE - 1) / GW_ROUTE_POINTS_PER_MESSAGE) + 1;
  // With fifty points and six per message this is 2 * 9 + 1 = 19.
  if (t->u16Max_Messages > MOST) {
    log_me("GATEWAY NAV: route of %u messages held to %u", (unsigned)t->u16Max_Messages, (unsigned)MOST);
    t->u16Max_Messages = MOST;
  }
  const U16 points = U_ACCESSORY_vExtractRegister(r, 2);
  t->u16Waypoint_Count = points;
  if (t->u16Message_Number == t->u16Max_Messages) {
    if (held < 11) {
      log_me("GATEWAY NAV: route trailer of %d registers not taken", held);
      return TRUE;
    }
    // The sequence number is always kept; it is written to SGSQ only while the connection is full.
    if (bProcessStatus) {
      gwnav::s_u32ConjunxSequenceNumber = U_ACCESSORY_vExtractRegister32(r, 3);
      if (gwnav::s_tLocalConnection == CONJUNX_CONNECT_FULL)
        (void)H_DATABASE_bUpdateValueU32(FCID("SGSQ"), gwnav::s_u32ConjunxSequenceNumber, P_NORMAL);
    }
    T_GATEWAY_NAV_vSetConjunxCapacity(&gwnav::s_ConjunxStatus, U_ACCESSORY_vExtractRegister(r, 5),
                                      U_ACCESSORY_vExtractRegister(r, 6));
    // The other head's shared and locked waypoints, then routes.
    *pOther(GW_COUNT_WYPT_SHARED) = (S16)U_ACCESSORY_vExtractRegister(r, 7);
    *pOther(GW_COUNT_WYPT_LOCKED) = (S16)U_ACCESSORY_vExtractRegister(r, 8);
    *pOther(GW_COUNT_RTE_SHARED) = (S16)U_ACCESSORY_vExtractRegister(r, 9);
    *pOther(GW_COUNT_RTE_LOCKED) = (S16)U_ACCESSORY_vExtractRegister(r, 10);
    return TRUE;
  }
  if (t->u16Message_Number == 0) {
    if (held < 3 + GW_ROUTE_HEADER_REGISTERS) {
      log_me("GATEWAY NAV: route header of %d registers not taken", held);
      return FALSE;
    }
    // If two headers are expected but the reply holds only one, only the current route's header is
    // read.
    if (t->bTwoHeaders && held >= 3 + 2 * GW_ROUTE_HEADER_REGISTERS) {
      T_GATEWAY_NAV_vExtractRouteHeader(r, 3, &t->tOld_Route);
      T_GATEWAY_NAV_vExtractRouteHeader(r, 3 + GW_ROUTE_HEADER_REGISTERS, &t->tNew_Route);
    } else {
      T_GATEWAY_NAV_vExtractRouteHeader(r, 3, T_GATEWAY_NAV_pCurrentRoute(t));
    }
    return FALSE;
  }
  const bool travelled = pReply->private1 == GWN_RSP_READ_ROUTE_TRAVELLED;
  ROUTE* route = T_GATEWAY_NAV_pCurrentRoute(t);
  for (int k = 0; k < points; ++k) {
    const int at = 3 + GW_WAYPOINT_REGISTERS * k;
    const int index = (t->u16Message_Number - 1) * GW_ROUTE_POINTS_PER_MESSAGE + k - t->u16Index_Offset;
    // Stops at the first point that would read past the reply or write past the route, leaving the
    // later points as they were.
    if (at + GW_WAYPOINT_REGISTERS > held || index < 0 || index >= (int)NAV_ROUTE_POINTS) {
      log_me("GATEWAY NAV: route point %d of message %u outside the reply or the route", k,
             (unsigned)t->u16Message_Number);
      break;
    }
    WAYPOINT w;
    T_GATEWAY_NAV_vExtractWayPoint(r, at, &w);
    // Waypoints are matched by their record, not by id, because ids differ between the two heads.
    U16 id = T_NAV_TWR_u16FindWaypoint(&w);
    // The points of a route being deleted (by the other head or in a
    // tracked run) are only looked up: one missing
    // here means the route is not here, and nothing is added for it.
    const bool removal =
        pReply->private1 == GWN_RSP_READ_ROUTE_DELETED || pReply->private1 == GWN_RSP_RECV_TRACKED_DEL_ROUTE;
    // A travelled route's point held here is travelled as it is; one missing
    // is added for the travel only (temporary, gone when it ends).
    if (id == NAV_NONE_ID && travelled) {
      w.vSetStatus(WP_STATUS_TEMPORARY);
      log_me("GATEWAY NAV: point \"%.12s\" of the travelled route added for the travel", w.sName);
    }
    if (id == NAV_NONE_ID && !removal) id = T_NAV_u16WaypointAdd(&w, TRUE, TRUE);
    // A point the other head deleted while this route still used it was
    // locked here for the route (when its deletion came first): the route
    // is still here by that point, and goes.
    if (id == NAV_NONE_ID && removal) {
      WAYPOINT locked = w;
      locked.vSetWpNotShared(TRUE);
      id = T_NAV_TWR_u16FindWaypoint(&locked);
    }
    // During a removal the id can stay NAV_NONE_ID; bAllPointsHere then keeps
    // T_GATEWAY_NAV_u16RemoveLinkRoute from deleting any route for it.
    route->anWaypoint[index] = id;
  }
  return FALSE;
}

// ------------------------------------------------------------ runs
CONJUNX_SYNC_DATA* T_GATEWAY_NAV_pNewSyncData(void) {
  // The record comes back zeroed, and null if allocation fails. The free functions accept null,
  // and the data one also frees both flag arrays.
  return static_cast<CONJUNX_SYNC_DATA*>(calloc(1, sizeof(CONJUNX_SYNC_DATA)));
}
void T_GATEWAY_NAV_vFreeSyncData(CONJUNX_SYNC_DATA* p) {
  if (p == nullptr) return;
  free(p->pWayptFlags);
  free(p->pRouteFlags);
  free(p);
}
CONJUNX_SYNC_RESULTS* T_GATEWAY_NAV_pNewSyncResults(void) {
  return static_cast<CONJUNX_SYNC_RESULTS*>(calloc(1, sizeof(CONJUNX_SYNC_RESULTS)));
}
void T_GATEWAY_NAV_vFreeSyncResults(CONJUNX_SYNC_RESULTS* p) { free(p); }

// ------------------------------------------------------------ removals
namespace {
bool bAllPointsHere(const ROUTE& r) {
  // Checks only the low 16-bit count, capped at the array length.
  const U32 n = r.nCount() & 0xFFFF;
  for (U32 i = 0; i < n && i < NAV_ROUTE_POINTS; ++i)
    if (r.anWaypoint[i] == NAV_NONE_ID) return false;
  return true;
}
}  // namespace

// Deletes the route only when every point resolved to a waypoint here and a matching slot is
// found, removing its group entries first. Returns the slot, or NAV_NONE_ID when nothing was
// deleted.
U16 T_GATEWAY_NAV_u16RemoveLinkRoute(const ROUTE* r, BOOLEAN bUpdateStorage) {
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  const U16 slot = bAllPointsHere(*r) ? T_NAV_TWR_u16FindRoute(r) : NAV_NONE_ID;
  if (slot != NAV_NONE_ID) {
    T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_u16MakeRouteId(slot));
    T_NAV_vRouteDelete(slot, bUpdateStorage);
  }
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
  return slot;
}

// Returns TRUE when the waypoint was locked because a saved route uses it, and FALSE when it was
// removed along with its group entries.
BOOLEAN T_GATEWAY_NAV_bRemoveOrLockWaypoint(U16 id, BOOLEAN bUpdateStorage) {
  // Held from the look-up to the change, so that no route takes the point
  // in between. The store's own lock inside nests (it counts).
  (void)L_MUTEX_LockWait(RES_NAV_DATA);
  const BOOLEAN used = T_NAV_bWaypointUsedInSavedRoute(id);
  if (used) {
    T_NAV_vLockWaypoint(id, bUpdateStorage);
  } else {
    T_NAV_vRemoveWaypoint(id, bUpdateStorage);
    T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), id);
  }
  (void)L_MUTEX_Unlock(RES_NAV_DATA);
  return used;
}
