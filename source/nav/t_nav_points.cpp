// Small reads of the waypoint store and the distance between two points.
#include "source/nav/t_nav_points.h"

#include "common/u_convert.h"
#include "lsvc/lsvc.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/t_nav_twr.h"

void T_NAV_vCopyWaypointPoint(U16 u16Id, POINT* pPoint) {
  if (u16Id == NAV_NONE_ID || pPoint == nullptr) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  const WAYPOINT* pWaypoint = T_NAV_TWR_pGetWaypoint(u16Id);
  if (pWaypoint != nullptr && pWaypoint->u8Status() != WP_STATUS_FREE) *pPoint = pWaypoint->pt;
  L_MUTEX_Unlock(RES_NAV_DATA);
}

U16 T_NAV_nFindWaypointAtPosition(const POINT* pPoint, BOOLEAN bIncludeOtherUnits) {
  if (pPoint == nullptr) return NAV_NONE_ID;
  U16 u16Found = NAV_NONE_ID;
  L_MUTEX_LockWait(RES_NAV_DATA);
  const U16 u16Tables = bIncludeOtherUnits ? NAV_WAYPOINT_TABLES : 1;
  for (U16 t = 0; t < u16Tables && u16Found == NAV_NONE_ID; ++t) {
    const S32 s32Max = T_NAV_TWR_nGetMaxUsedWaypointIndex(t);
    for (S32 s = 0; s <= s32Max && s < NAV_WAYPOINTS; ++s) {
      const U16 u16Id = NAV_u16MakeWaypointId(t, (U16)s);
      const WAYPOINT* pWaypoint = T_NAV_TWR_pGetWaypoint(u16Id);
      if (pWaypoint == nullptr) continue;
      const U8 u8Status = pWaypoint->u8Status();
      if (u8Status < WP_STATUS_PERMANENT || u8Status > WP_STATUS_MOB) continue;
      if (pWaypoint->pt.x == pPoint->x && pWaypoint->pt.y == pPoint->y) {
        u16Found = u16Id;
        break;
      }
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  return u16Found;
}

double T_NAV_fDistanceBetweenPoints(const POINT* pptA, const POINT* pptB) {
  double dBearing = 0.0;
  (void)nv_RouteAngle(pptA, pptB, &dBearing);
  POSITION a{}, b{};
  (void)nv_MeterToDegr(pptA, &a);
  (void)nv_MeterToDegr(pptB, &b);
  double dMiles = 0.0;
  (void)nv_CalcDistance(&a, &b, dBearing, &dMiles);
  return (double)(F32)dConvertToInternal(dMiles, D_DISTANCE, U_NAUT_MILES);
}
