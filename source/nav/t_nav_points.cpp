// Rhumb-line distance and bearing between points.
#include "source/nav/t_nav_points.h"

#include <string.h>

#include "source/common/db_types.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_route.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/t_nav_twr.h"

namespace {

// Holds RES_NAV_DATA for one scope and cannot be copied.
struct NavLock {
  NavLock() { L_MUTEX_LockWait(RES_NAV_DATA); }
  ~NavLock() { L_MUTEX_Unlock(RES_NAV_DATA); }
  NavLock(const NavLock&) = delete;
  NavLock& operator=(const NavLock&) = delete;
};

}  // namespace

// If nv_RouteAngle fails, the result stays at 0.0.
double T_NAV_dBearingBetweenPoints(const POINT* pptA, const POINT* pptB) {
  double bearing = 0.0;
  (void)nv_RouteAngle(pptA, pptB, &bearing);
  return bearing;
}

// The rhumb bearing is computed first because nv_CalcDistance needs it. The nautical miles are
// converted to internal distance units and rounded through float.
double T_NAV_fDistanceBetweenPoints(const POINT* pptA, const POINT* pptB) {
  double bearing = 0.0, nm = 0.0;
  POSITION a{}, b{};
  (void)nv_RouteAngle(pptA, pptB, &bearing);
  (void)nv_MeterToDegr(pptA, &a);
  (void)nv_MeterToDegr(pptB, &b);
  (void)nv_CalcDistance(&a, &b, bearing, &nm);
  return (double)(float)dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
}

float T_NAV_fRadarDistanceBetweenPoints(const POINT* pptA, const POINT* pptB) {
  return (float)T_NAV_fDistanceBetweenPoints(pptA, pptB);
}

// Publishes the bearing and distance from the boat to the cursor as ICBH and ICBD.
void NAV_POINTS_vUpdateCursorDistAndBearing(const POINT* pptBoatMM, const POINT* pptCursorMM) {
  const float bearing = (float)T_NAV_dBearingBetweenPoints(pptBoatMM, pptCursorMM);
  const float distance = (float)T_NAV_fDistanceBetweenPoints(pptBoatMM, pptCursorMM);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICBH"), bearing, P_NORMAL, D_HEADING, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICBD"), distance, P_NORMAL, D_DISTANCE, nullptr, DB_NO_TIMEOUT);
}

// Gives the bearing from the boat to entry u32Target of the current route. It returns 0 when ILAT
// or ILON is missing or invalid, when the index is past the route's count, or when the waypoint is
// unknown. The route is read under RES_NAV_DATA.
float T_NAV_vGetTargetBearing(U32 u32Target) {
  S32 x = 0, y = 0;
  BOOLEAN vx = FALSE, vy = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y, &vy) || !vy) return 0.0f;
  if (!H_DATABASE_bFetchS32(FCID("ILON"), &x, &vx) || !vx) return 0.0f;
  NavLock lock;
  if (s_CurrentRoute.nCount() == 0 || u32Target >= s_CurrentRoute.nCount()) return 0.0f;
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(s_CurrentRoute.anWaypoint[u32Target]);
  if (w == nullptr) return 0.0f;
  const POINT boat{x, y};
  return (float)T_NAV_dBearingBetweenPoints(&boat, &w->pt);
}
