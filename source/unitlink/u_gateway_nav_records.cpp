#include "source/unitlink/u_gateway_nav_records.h"

#include <string.h>

#include "source/accessory/u_accessory.h"

namespace {

void vInsertName(U8* pu8Request, int nRegister, const char* pcName, int nChars) {
  for (int i = 0; i < nChars / 2; ++i)
    U_ACCESSORY_vInsertRegister(pu8Request, nRegister + i, (U16)((U8)pcName[2 * i] << 8 | (U8)pcName[2 * i + 1]));
}
void vExtractName(const U8* pu8Reply, int nRegister, char* pcName, int nChars) {
  for (int i = 0; i < nChars / 2; ++i) {
    const U16 v = U_ACCESSORY_vExtractRegister(pu8Reply, nRegister + i);
    pcName[2 * i] = (char)(v >> 8);
    pcName[2 * i + 1] = (char)v;
  }
}

U16 Count(const ROUTE& r) { return (U16)(r.nCount() & 0xFFFF); }
U16 Messages(U32 nPoints) {
  return (U16)((nPoints + GW_ROUTE_POINTS_PER_MESSAGE - 1) / GW_ROUTE_POINTS_PER_MESSAGE);
}

// Points of message m still to come of the selected route, at most six.
U16 PointsOf(const ROUTE_MULTI_MESSAGE* t) {
  const U16 m = t->u16Message_Number;
  if (m == 0 || m >= t->u16Max_Messages) return 0;
  const ROUTE& r = t->bOldNotNew ? t->tOld_Route : t->tNew_Route;
  const int left = (int)t->u16Index_Offset + (int)Count(r) - (m - 1) * GW_ROUTE_POINTS_PER_MESSAGE;
  if (left <= 0) return 0;
  return (U16)(left < GW_ROUTE_POINTS_PER_MESSAGE ? left : GW_ROUTE_POINTS_PER_MESSAGE);
}

}  // namespace

void T_GATEWAY_NAV_vInsertWayPoint(U8* pu8Request, int nRegister, const WAYPOINT* p) {
  U_ACCESSORY_vInsertRegister(pu8Request, nRegister + 0, p->u8Status());
  U_ACCESSORY_vInsertRegister(pu8Request, nRegister + 1, p->u8Icon);
  U_ACCESSORY_vInsertRegister(pu8Request, nRegister + 2, p->u16Depth);
  U_ACCESSORY_vInsertRegister32(pu8Request, nRegister + 3, p->u32DateTime);
  U_ACCESSORY_vInsertRegister32(pu8Request, nRegister + 5, (U32)p->pt.x);
  U_ACCESSORY_vInsertRegister32(pu8Request, nRegister + 7, (U32)p->pt.y);
  vInsertName(pu8Request, nRegister + 9, p->sName, (int)sizeof p->sName);
}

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

void T_GATEWAY_NAV_vInsertRouteHeader(U8* pu8Request, int nRegister, const ROUTE* r) {
  U_ACCESSORY_vInsertRegister32(pu8Request, nRegister + 0, r->u32CountBits & RT_COUNT_MASK);
  U_ACCESSORY_vInsertRegister32(pu8Request, nRegister + 2, r->u32DateTime);
  vInsertName(pu8Request, nRegister + 4, r->sName, (int)sizeof r->sName);
}

void T_GATEWAY_NAV_vExtractRouteHeader(const U8* pu8Reply, int nRegister, ROUTE* r) {
  r->vSetCount(U_ACCESSORY_vExtractRegister32(pu8Reply, nRegister + 0));
  r->vSetRtNotShared(FALSE);
  r->u32DateTime = U_ACCESSORY_vExtractRegister32(pu8Reply, nRegister + 2);
  vExtractName(pu8Reply, nRegister + 4, r->sName, (int)sizeof r->sName);
}

void T_GATEWAY_NAV_vStartRouteTransfer(ROUTE_MULTI_MESSAGE* t, GW_ROUTE_TRANSFER eKind) {
  t->bActive = TRUE;
  t->bTwoRoutes = eKind == GW_ROUTE_MODIFIED ? TRUE : FALSE;
  t->bTwoHeaders = eKind == GW_ROUTE_MODIFIED || eKind == GW_ROUTE_EDITED ? TRUE : FALSE;
  t->bOldNotNew = eKind == GW_ROUTE_ONE_NEW ? FALSE : TRUE;
  t->u16Message_Number = 0;
  t->u16Index_Offset = 0;
  t->u16Waypoint_Count = 0;
  U16 pointMessages = 0;
  switch (eKind) {
    case GW_ROUTE_ONE_NEW: pointMessages = Messages(Count(t->tNew_Route)); break;
    case GW_ROUTE_ONE_OLD:
    case GW_ROUTE_EDITED: pointMessages = Messages(Count(t->tOld_Route)); break;
    case GW_ROUTE_MODIFIED: pointMessages = (U16)(Messages(Count(t->tOld_Route)) + Messages(Count(t->tNew_Route))); break;
  }
  t->u16Max_Messages = (U16)(pointMessages + 1);
}

BOOLEAN T_GATEWAY_NAV_bNextRouteMessage(ROUTE_MULTI_MESSAGE* t) {
  const U16 m = t->u16Message_Number;
  if (t->bTwoRoutes && t->bOldNotNew && m * GW_ROUTE_POINTS_PER_MESSAGE >= Count(t->tOld_Route)) {
    t->bOldNotNew = FALSE;
    t->u16Index_Offset = (U16)(m * GW_ROUTE_POINTS_PER_MESSAGE);
  }
  t->u16Message_Number = (U16)(m + 1);
  if (t->u16Message_Number > t->u16Max_Messages) {
    t->bActive = FALSE;
    t->u16Waypoint_Count = 0;
    return FALSE;
  }
  t->u16Waypoint_Count = PointsOf(t);
  return TRUE;
}

U16 T_GATEWAY_NAV_u16RoutePointIndex(const ROUTE_MULTI_MESSAGE* t, int k) {
  return (U16)((t->u16Message_Number - 1) * GW_ROUTE_POINTS_PER_MESSAGE + k - t->u16Index_Offset);
}

int T_GATEWAY_NAV_nRouteMessageRegisters(const ROUTE_MULTI_MESSAGE* t, BOOLEAN bRead) {
  if (t->u16Message_Number == 0) return 3 + GW_ROUTE_HEADER_REGISTERS * (t->bTwoHeaders ? 2 : 1);
  if (t->u16Message_Number == t->u16Max_Messages) return bRead ? 11 : 7;
  return 3 + GW_WAYPOINT_REGISTERS * t->u16Waypoint_Count;
}

ROUTE* T_GATEWAY_NAV_pCurrentRoute(ROUTE_MULTI_MESSAGE* t) { return t->bOldNotNew ? &t->tOld_Route : &t->tNew_Route; }
