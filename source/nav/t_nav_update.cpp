// The one-second navigation update.
#include "source/nav/t_nav_update.h"

#include <math.h>

#include "source/common/db_types.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/nav_upcalls.h"
#include "source/serial/ais_targets.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_points.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_route_internal.h"
#include "source/navstore/t_nav_twr.h"
#include "source/ui/ui_upcalls.h"

// The free-running millisecond time at which the zoom key went down; 0 means no key is held. Step
// 1 of the update reads it.
U32 s_u32ZoomKeyDownTime = 0;


namespace {

constexpr S32 TIME_LIMIT = 359940;  // 99 h 59 min
// A hold counts from 1800 ms, the first whole value above this limit.
constexpr U32 ZOOM_HOLD_MS = 1799;
// Degrees to radians (pi / 180).
constexpr double DEG = 0.017453292519943295;

// For a and b in 0 to 360 the result is in [0, 360): a 10, b 350 gives 20; a 350, b 10 gives 340.
double dAngleDiff(double a, double b) { return fmod(a - b + 360.0, 360.0); }

// Present (and, with bNeedValid, valid) keys.
BOOLEAN bFloat(const char* key, F32* p, BOOLEAN bNeedValid = FALSE) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(NAV_Key(key), p, &valid) && (!bNeedValid || valid) ? TRUE : FALSE;
}
BOOLEAN bU32(const char* key, U32* p) { return H_DATABASE_bFetchU32(NAV_Key(key), p); }
BOOLEAN bS32(const char* key, S32* p) { return H_DATABASE_bFetchS32(NAV_Key(key), p); }
BOOLEAN bBool(const char* key, BOOLEAN* p) { return H_DATABASE_bFetchBoolean(NAV_Key(key), p); }
// A missing key reads as FALSE.
BOOLEAN bTrue(const char* key) {
  BOOLEAN b = FALSE;
  return bBool(key, &b) && b ? TRUE : FALSE;
}

void vPublish(const char* key, F32 v, DATA_TYPE type) {
  (void)H_DATABASE_bUpdateEverythingFloat(NAV_Key(key), v, P_NORMAL, type, nullptr, DB_NO_TIMEOUT);
}
void vPublishS32(const char* key, S32 v, DATA_TYPE type) {
  (void)H_DATABASE_bUpdateEverythingS32(NAV_Key(key), v, P_NORMAL, type, nullptr, DB_NO_TIMEOUT);
}
void vPublishU32(const char* key, U32 v, DATA_TYPE type) {
  (void)H_DATABASE_bUpdateEverythingU32(NAV_Key(key), v, P_NORMAL, type, nullptr, DB_NO_TIMEOUT);
}
void vPublishBool(const char* key, BOOLEAN v) {
  (void)H_DATABASE_bUpdateEverythingBoolean(NAV_Key(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// Seconds to cover a distance at a closing speed; -1 when not closing or
// beyond the time limit.
S32 s32TimeTo(double dDistance, double dClosing) {
  // Example: distance 1000 at closing speed 2 gives 500 s; 800000 at 2 gives 400000, at or above
  // the limit, so -1. lrint rounds to the nearest whole second.
  if (dClosing <= 0.0) return -1;
  const long t = lrint(dDistance / dClosing);
  return t >= TIME_LIMIT ? -1 : (S32)t;
}

BOOLEAN bWaypointPoint(U16 u16Id, POINT* pPoint) {
  // Leaves pPoint untouched when FALSE: no destination, or an id with no stored waypoint.
  if (u16Id == NAV_NONE_ID || T_NAV_TWR_pGetWaypoint(u16Id) == nullptr) return FALSE;
  T_NAV_vCopyWaypointPoint(u16Id, pPoint);
  return TRUE;
}

void vAisAlarms(void) {
  if (!bTrue("SAIS")) return;
  L_MUTEX_LockWait(RES_AIS_DATA);
  ais_DeviceInfo* p = nullptr;
  for (S32 i = 0; T_NMEA_bScanAisPoints(i, &p);) {
    // Both values are read before the timeout check, which drops the target from the scan; a
    // target whose alarm was showing is then reported gone by its MMSI.
    const bool showing = p->bAisAlarmActive && !p->bAisAlarmCleared;
    const long mmsi = (long)p->aisInfo.MMSI;
    if (T_NMEA_bAisCheckTimeout(p, i)) {
      if (showing) T_NAV_vAisAlarmTargetGone(mmsi);
      continue;  // the next target now has this index
    }
    T_NAV_vUpdateAisAlarm(T_NMEA_bAisHasAlarm(p), p);
    ++i;
  }
  L_MUTEX_Unlock(RES_AIS_DATA);
  // Dropped targets are reported after RES_AIS_DATA is released.
  T_NMEA_vAisReportDropped();
}

// The navigation values of step 8; FALSE when a required key is missing
// (the caller then updates the alarms with drift only).
BOOLEAN bNavigationValues(const POINT& boat, BOOLEAN bTrackMode, BOOLEAN bIpno, U32 u32Inip, BOOLEAN bDrift) {
  // With the autopilot on, past the first point or in track mode, the autopilot's off-course and
  // arrival limits (SIOC, SIAA) replace the navigation ones (SNAO, SNAA).
  const BOOLEAN autopilotLimits = bIpno && (bTrackMode || u32Inip != 0);
  F32 offLimit = 0.0f, arrivalLimit = 0.0f, trk = 0.0f, sog = 0.0f, heading = 0.0f;
  U32 idwp = 0;
  BOOLEAN sncm = FALSE, ccnc = FALSE;
  // Every key is required, and speed and heading must also be valid; any miss returns FALSE before
  // anything is published.
  if (!bFloat(autopilotLimits ? "SIOC" : "SNAO", &offLimit) || !bFloat(autopilotLimits ? "SIAA" : "SNAA", &arrivalLimit) ||
      !bU32("IDWP", &idwp) || !bFloat("ITRK", &trk) || !bFloat("ISOG", &sog, TRUE) ||
      !bFloat("IHDG", &heading, TRUE) || !bBool("SNCM", &sncm) || !bBool("CCNC", &ccnc)) {
    return FALSE;
  }
  F32 compass = 0.0f;
  // A compass heading, when present, replaces IHDG without any validity check.
  if (bFloat("IHDC", &compass)) heading = compass;

  // 2. Destination, bearing and distance.
  POINT dest{};
  double brg = 0.0, dtg = 0.0, targetDistance = 0.0, remaining = 0.0;
  // In track mode the autopilot gives the target and bearing, and IDTG shows the remaining
  // distance converted from feet rather than the straight distance, which is kept for step 14.
  if (bTrackMode) {
    T_KEELAR_vGetSternixTargetPt(&dest);
    brg = (double)T_KEELAR_u32GetKeelarBearingDeg();
    targetDistance = T_NAV_fDistanceBetweenPoints(&boat, &dest);
    dtg = targetDistance;
    remaining = dConvertToInternal((double)T_KEELAR_u32GetKeelarRemainDistFt(), D_DISTANCE, U_FEET);
    vPublish("IBRG", (F32)brg, D_HEADING);
    vPublish("IDTG", (F32)remaining, D_DISTANCE);
  } else {
    // A destination that names no waypoint gives no values.
    if (!bWaypointPoint((U16)idwp, &dest)) return FALSE;
    brg = T_NAV_dBearingBetweenPoints(&boat, &dest);
    dtg = T_NAV_fDistanceBetweenPoints(&boat, &dest);
    vPublish("IBRG", (F32)brg, D_HEADING);
    vPublish("IDTG", (F32)dtg, D_DISTANCE);
  }

  // 3. Cross-track error: positive with the boat to starboard of the leg.
  const double trkMinusBrg = dAngleDiff((double)trk, brg);
  // Track 100 and bearing 90 give a difference of 10, a positive sine and a positive error; track
  // 80 gives 350 and a negative one.
  const F32 xte = (F32)(sin(trkMinusBrg * DEG) * dtg);
  vPublish("IXTE", xte, D_DISTANCE);

  // 4. Closing velocity.
  const double dcv = (double)sog * cos(dAngleDiff((double)heading, brg) * DEG);
  vPublish("IDCV", (F32)dcv, D_SPEED);

  // 5. Time to go.
  if (bTrackMode) dtg = remaining;
  const S32 ttg = s32TimeTo(dtg, dcv);
  vPublishS32("ITTG", ttg, D_TIME);

  // 6. Arrival and passing.
  const U32 count = s_CurrentRoute.nCount();
  // Arrival when the destination is nearer than the limit; passing when track minus bearing lies
  // from 90 to 270, i.e. the destination is behind the track.
  BOOLEAN ace = (double)arrivalLimit > dtg ? TRUE : FALSE;
  BOOLEAN ppd = trkMinusBrg < 90.0 || trkMinusBrg > 270.0 ? FALSE : TRUE;
  BOOLEAN arrivalAlarmsNeeded = TRUE;
  // With SNCM set and at the last point, arrival or passing latch into CCNC (read back and
  // published again) and IACE and IPPD are not published.
  if (sncm && count > 0 && u32Inip == count - 1) {
    ccnc = ccnc || ace || ppd ? TRUE : FALSE;
    ace = FALSE;
    ppd = FALSE;
    arrivalAlarmsNeeded = FALSE;
  } else {
    // Autopilot: at point 0 only a track-mode arrival counts, at the last point only arrival, and
    // in between neither.
    if (bIpno) {
      if (u32Inip == 0) {
        ppd = FALSE;
        ace = ace && bTrackMode ? TRUE : FALSE;
      } else if (count > 0 && u32Inip == count - 1) {
        ppd = FALSE;
      } else {
        ace = FALSE;
        ppd = FALSE;
      }
    }
    vPublishBool("IACE", ace);
    vPublishBool("IPPD", ppd);
  }
  vPublishBool("CCNC", ccnc);

  // 7. Distance and time to the final point.
  double dtf = dtg;
  if (!bTrackMode) {
    // Adds the legs from the current point to the end: count 4, inip 1 adds legs 1 to 2 and 2 to
    // 3. Legs with a missing waypoint add nothing.
    for (U32 i = u32Inip; count >= 2 && i <= count - 2 && i + 1 < NAV_ROUTE_POINTS; ++i) {
      const WAYPOINT* a = T_NAV_TWR_pGetWaypoint(s_CurrentRoute.anWaypoint[i]);
      const WAYPOINT* b = T_NAV_TWR_pGetWaypoint(s_CurrentRoute.anWaypoint[i + 1]);
      if (a != nullptr && b != nullptr) dtf += T_NAV_fDistanceBetweenPoints(&a->pt, &b->pt);
    }
  }
  vPublish("IDTF", (F32)dtf, D_DISTANCE);
  const S32 ttf = s32TimeTo(dtf, dcv);
  vPublishS32("ITTF", ttf, D_TIME);

  // 8. Course made good.
  if (bTrackMode) {
    vPublish("ICMG", (F32)T_NAV_dBearingBetweenPoints(&s_ptOWT, &boat), D_HEADING);
  } else if (u32Inip >= 1 && u32Inip - 1 < count) {
    POINT start{};
    if (bWaypointPoint(s_CurrentRoute.anWaypoint[u32Inip - 1], &start)) {
      vPublish("ICMG", (F32)T_NAV_dBearingBetweenPoints(&start, &boat), D_HEADING);
    }
  }

  // 9. Velocity made good.
  const BOOLEAN mob = T_NAV_u16MOBWaypoint() != NAV_NONE_ID;
  vPublish("IVMG", mob ? 0.0f : (F32)((double)sog * cos(dAngleDiff((double)heading, (double)trk) * DEG)), D_SPEED);

  // 10. Distance made good along the leg.
  double dmg = 0.0;
  POINT legEnd{};
  BOOLEAN haveLegEnd = FALSE;
  if (bTrackMode) {
    legEnd = dest;
    haveLegEnd = TRUE;
  } else if (u32Inip < count) {
    haveLegEnd = bWaypointPoint(s_CurrentRoute.anWaypoint[u32Inip], &legEnd);
  }
  if (haveLegEnd) {
    const double cmgt = T_NAV_dBearingBetweenPoints(&s_ptOWT, &boat);
    const double trkt = T_NAV_dBearingBetweenPoints(&s_ptOWT, &legEnd);
    // The distance from the leg origin to the boat projected onto the leg: 100 at 60 degrees off
    // gives 50.
    dmg = T_NAV_fDistanceBetweenPoints(&s_ptOWT, &boat) * cos(dAngleDiff(trkt, cmgt) * DEG);
  }

  // 11. Times.
  U32 now = 0;
  (void)bU32("IDTM", &now);
  // Zero marks a navigation without a start time; the first update of one records the current
  // time, and IETM counts from it.
  if (s_u32NavStartTime == 0) s_u32NavStartTime = now;
  (void)H_DATABASE_bUpdateValueS32(FCID("IETM"), (S32)(now - s_u32NavStartTime), P_NORMAL);
  const S32 sinceLeg = (S32)(now - s_u32TimeOWT);
  // Example: 100 made good in 20 s gives 5. Below the thresholds the entry is deleted so no stale
  // speed remains.
  if (dmg > 5.0 && sinceLeg > 5) {
    vPublish("ISMG", (F32)(dmg / sinceLeg), D_SPEED);
  } else {
    H_DATABASE_vDeleteEntry(FCID("ISMG"));
  }

  // 12. Estimated times of arrival.
  vPublishU32("IETA", ttg == -1 ? 0xFFFFFFFFu : now + (U32)ttg, D_DATETIME);
  vPublishU32("IETF", ttf == -1 ? 0xFFFFFFFFu : now + (U32)ttf, D_DATETIME);

  // 13. Man overboard: no off-course, passing or arrival alarm.
  if (mob) {
    // Seconds since the leg began, capped at 0xFFFFFFFF from the time limit on; only drift is
    // alarmed.
    vPublishU32("MOBT", sinceLeg >= TIME_LIMIT ? 0xFFFFFFFFu : (U32)sinceLeg, D_LONG_TIME);
    T_NAV_vUpdateAlarms(FALSE, bDrift, FALSE, FALSE, &T_NAV_vOnArrival);
    return TRUE;
  }

  // 14. Off course.
  if (bTrackMode) dtg = targetDistance;
  BOOLEAN oca = FALSE;
  // A zero limit or a paused autopilot raises no off-course alarm. When the arrival alarms are
  // folded into CCNC, a destination behind the boat and farther than the limit also counts as off
  // course.
  if (offLimit != 0.0f && !T_KEELAR_bIsNavigationPaused()) {
    oca = xte < -offLimit || xte > offLimit ? TRUE : FALSE;
    if (!oca && !arrivalAlarmsNeeded && trkMinusBrg >= 90.0 && trkMinusBrg <= 270.0 && dtg > (double)offLimit) {
      oca = TRUE;
    }
  }

  // 15. Alarms.
  if (bIpno) {
    // With the autopilot, arrival and off course go to its own alarms, off course only while not
    // arriving; the general update gets passing and drift with no arrival callback.
    T_NAV_vUpdateAlarms(FALSE, bDrift, ppd, FALSE, nullptr);
    T_NAV_vUpdateKeelarAlarms(ace, oca && !ace ? TRUE : FALSE);
  } else {
    T_NAV_vUpdateAlarms(oca, bDrift, ppd, ace, &T_NAV_vOnArrival);
  }
  return TRUE;
}

}  // namespace

void T_NAV_vHandleUpdateTimer(void) {
  // 1. The held zoom key.
  U32 idtm = 0;
  (void)bU32("IDTM", &idtm);
  // The unsigned subtraction stays right across a timer wrap; clearing the time makes KZHD set
  // only once per press.
  if (s_u32ZoomKeyDownTime != 0 &&
      H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - s_u32ZoomKeyDownTime > ZOOM_HOLD_MS) {
    (void)H_DATABASE_bUpdateValueBoolean(FCID("KZHD"), TRUE, P_NORMAL);
    s_u32ZoomKeyDownTime = 0;
  }

  // 2. A fix: present, valid and not 0 in either coordinate.
  S32 lat = 0, lon = 0;
  BOOLEAN vlat = FALSE, vlon = FALSE;
  // Without one only the notes are timed.
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &vlat) || !vlat || lat == 0 ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &vlon) || !vlon || lon == 0) {
    T_NAV_ALARM_vNoteTick();
    return;
  }

  // 3. The simulated boat moves first.
  U32 state = 0;
  // In simulation or point of sale the simulated step moves the boat, and the position is read
  // again; a failed read keeps the previous value.
  if (bU32("CCST", &state) && (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE)) {
    T_NAV_vSimulationStep();
    (void)bS32("ILAT", &lat);
    (void)bS32("ILON", &lon);
  }
  POINT boat{lon, lat};

  // 4. Current track.
  T_NAV_vCurrentTrackStep();

  // 5. The autopilot's recorded-track position.
  const BOOLEAN ipno = bTrue("IPNO");
  U32 ipmd = 0;
  // Track mode needs the autopilot on and IPMD 1 or 2; the boat position is then replaced by the
  // autopilot's current point.
  const BOOLEAN trackMode = ipno && bU32("IPMD", &ipmd) && (ipmd == 1 || ipmd == 2) ? TRUE : FALSE;
  if (trackMode) T_KEELAR_vGetSternixCurrentPt(&boat);

  // Steps 6 to 9 read the current route and the leg's origin, which the
  // arrival step also changes when the user dismisses its alarm (on the
  // alarm task): they run under RES_NAV_DATA.
  L_MUTEX_LockWait(RES_NAV_DATA);

  // 6. Distance travelled.
  U32 inip = 0;
  (void)bU32("INIP", &inip);
  static POINT s_ptPrevBoatMM;
  if (inip != 0 && !ipno) {
    // -1 marks no previous position: the first step with a route point starts the sum at 0 and
    // stores the position; later steps add each move and publish IDST. No route point or the
    // autopilot on resets it.
    if (s_fDistTraveled == -1.0f) {
      s_fDistTraveled = 0.0f;
    } else {
      s_fDistTraveled += (F32)T_NAV_fDistanceBetweenPoints(&s_ptPrevBoatMM, &boat);
      (void)H_DATABASE_bUpdateValueFloat(FCID("IDST"), s_fDistTraveled, P_NORMAL);
    }
    s_ptPrevBoatMM = boat;
  } else {
    s_fDistTraveled = -1.0f;
  }

  // 7. Drift.
  BOOLEAN drift = FALSE;
  F32 cnda = 0.0f;
  S32 dlt = 0, dln = 0;
  // Drift needs a positive radius CNDA and a centre (IDLT, IDLN); it is set when the boat is
  // outside that radius.
  if (bFloat("CNDA", &cnda) && cnda > 0.0f && bS32("IDLT", &dlt) && bS32("IDLN", &dln)) {
    const POINT centre{dln, dlt};
    drift = (double)cnda < T_NAV_fDistanceBetweenPoints(&boat, &centre) ? TRUE : FALSE;
  }

  // 8./9. Navigation values and the alarms.
  if (!((inip != 0 || trackMode) && bNavigationValues(boat, trackMode, ipno, inip, drift))) {
    T_NAV_vUpdateAlarms(FALSE, drift, FALSE, FALSE, &T_NAV_vOnArrival);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);

  // 10. Paused autopilot navigation.
  if (ipno && T_KEELAR_bIsNavigationPaused()) (void)H_DATABASE_bUpdateValueS32(FCID("ITTG"), 0, P_NORMAL);

  // 11. AIS.
  vAisAlarms();

  // 12. The cursor.
  S32 clt = 0, cln = 0;
  // The cursor's distance and bearing are updated only while ICAC is TRUE and both cursor
  // coordinates are present.
  if (bTrue("ICAC") && bS32("ICLT", &clt) && bS32("ICLN", &cln)) {
    const POINT cursor{cln, clt};
    NAV_POINTS_vUpdateCursorDistAndBearing(&boat, &cursor);
  }
}
