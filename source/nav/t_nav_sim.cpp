// The boat simulator (see t_nav_sim.h).
#include "source/nav/t_nav_sim.h"

#include <math.h>

#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/common/nav_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_points.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_datum.h"
#include "source/navcalc/u_geomag.h"
#include "source/navcalc/u_nav.h"
#include "source/startup/startup_upcalls.h"
#include "source/ui/ui_upcalls.h"

namespace {

// Fills each of the 22 listed entries with the same English text.
#define SIM_TEXT_RECORD(name, text)                                                                      \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
SIM_TEXT_RECORD(Position_Cursor_First,
                "Exit menu mode and move the cursor to the position where you would like the simulation "
                "to begin, then select \"Set Simulation Position\" again.");

// Every key the simulator writes at start is published without a timeout.
constexpr U32 SIM_NO_TIMEOUT = DB_NO_TIMEOUT;
// The start point used when SNLN or SNLT cannot be fetched.
constexpr double SIM_FALLBACK_LAT = 34.325;
constexpr double SIM_FALLBACK_LON = -83.958333;
constexpr U32 SIM_START_TIME = 1213461000;  // 14 June 2008, 16:30:00 UTC

// The square's legs, taken in turn. The point of each entry is a corner offset from s_ptStart.
// Entry 0, start plus 1000 in y, is also the first aim point set by T_NAV_vInitSimulation.
const SIMULATION_STEP s_BoatSimulatorAimPoints[4] = {
    {0.1f, 2.5f, {0, 1000}},
    {-0.05f, 2.0f, {-1000, 1000}},
    {0.1f, 2.5f, {-1000, 0}},
    {-0.1f, 2.5f, {0, 0}},
};
// A rudder offset added while navigating, one entry per step in the cycle 0, -7, -15, -7, 0, 7,
// 15, 7.
const S32 s_as32RudderAdjustment[8] = {0, -7, -15, -7, 0, 7, 15, 7};
// Published in order to ISA1 to ISA9 by T_NAV_vInitSimulation.
const U32 s_au32Satellites[9] = {0xA67B4804, 0xA60DBF07, 0xA6472B1C, 0xA873A618, 0xA51B1814,
                                 0x23911609, 0x9F9E8805, 0x002B0A02, 0xA89F3B08};

BOAT_DESCRIPTOR s_BoatDescriptor = {90.0, 0.0f, 2.5f, 0.2f, 0.0f, 0.1f, {0.0, 0.0}};
POINT s_ptStart = {0, 0};
POINT s_ptAbsoluteAimPoint = {0, 0};
U32 s_u32IndexInAimpointList = 0;
BOOLEAN s_bSimulatingSquare = TRUE;
POINT s_ptSavedAimPoint = {0, 0};
U32 s_u32SavedIndex = 0;
BOOLEAN s_bWasNavigating = FALSE;
U32 s_u32RudderIndex = 0;
// The reference tick for L_TIMER_GetElapsed. Step 4 scales its elapsed count by 0.001 to get
// seconds.
U32 s_u32LastStepTicks = 0;
U32 s_u32Steps = 0;  // since the boat was put at its start point
// Keeps the speed-reached trace to once per leg; it is cleared at each new corner and at each
// start.
BOOLEAN s_bAtLimitTraced = FALSE;

// False when CCST cannot be fetched.
bool bIsSimulationState(void) {
  U32 u32State = 0;
  return H_DATABASE_bFetchU32(FCID("CCST"), &u32State) &&
         (u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE);
}

// Degrees of a point in the chosen map datum, when SDTM holds one.
void vToMapDatum(POSITION* pPosition) {
  // Without SDTM the position stays in WGS84; otherwise it is converted in place.
  U32 u32Datum = 0;
  if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum)) {
    WGS84_2_Datum(pPosition->lat, pPosition->lon, &pPosition->lat, &pPosition->lon, (DATUM_PLANE)u32Datum);
  }
}

}  // namespace

// IDTM is read before it is overwritten with SIM_START_TIME, so the magnetic variation uses the
// time already stored. The start comes from SNLN/SNLT only when both fetch.
void T_NAV_vInitSimulation(void) {
  U32 u32Time = 0;
  (void)H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time);

  S32 s32X = 0, s32Y = 0;
  POSITION position{};
  if (H_DATABASE_bFetchS32(FCID("SNLN"), &s32X) && H_DATABASE_bFetchS32(FCID("SNLT"), &s32Y)) {
    s_ptStart = POINT{s32X, s32Y};
    (void)nv_MeterToDegr(&s_ptStart, &position);
  } else {
    position = POSITION{SIM_FALLBACK_LAT, SIM_FALLBACK_LON};
    (void)nv_DegrToMeter(&position, &s_ptStart);
  }

  s_ptAbsoluteAimPoint = POINT{s_ptStart.x, s_ptStart.y + 1000};
  s_BoatDescriptor = BOAT_DESCRIPTOR{90.0, 0.0f, 2.5f, 0.2f, 0.0f, 0.1f, {(double)s_ptStart.x, (double)s_ptStart.y}};
  // The first step moves the boat by the time since this start, not since
  // the program started.
  (void)L_TIMER_GetElapsed(&s_u32LastStepTicks);
  s_u32Steps = 0;
  s_bAtLimitTraced = FALSE;

  // The WGS84 copy feeds the magnetic variation. The datum-converted position goes to ILTD/ILND
  // and ICTD/ICND.
  const POSITION wgs84 = position;
  vToMapDatum(&position);

  (void)H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 2, P_NORMAL, D_UNKNOWN, nullptr, SIM_NO_TIMEOUT);
  // Builds the keys from the index: i = 0 gives "ISA1" and i = 8 gives "ISA9".
  for (int i = 0; i < 9; ++i) {
    const char key[5] = {'I', 'S', 'A', (char)('1' + i), '\0'};
    (void)H_DATABASE_bUpdateEverythingU32(FCID(key), s_au32Satellites[i], P_NORMAL, D_UNKNOWN, nullptr,
                                          SIM_NO_TIMEOUT);
  }
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IGSM"), 3, P_NORMAL, D_UNKNOWN, nullptr, SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IHDP"), 1.0f, P_NORMAL, D_FLOAT, nullptr, SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IEPE"), 5.3f, P_NORMAL, D_DISTANCE, nullptr, SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IALT"), 330.0f, P_NORMAL, D_DEPTH, nullptr, SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), s_ptStart.y, P_NORMAL, D_POSITION_LAT_MM, nullptr,
                                        SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILON"), s_ptStart.x, P_NORMAL, D_POSITION_LON_MM, nullptr,
                                        SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), 6, P_NORMAL, D_UNKNOWN, nullptr, SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ILTD"), (F32)position.lat, P_NORMAL, D_POSITION_LAT, nullptr,
                                          SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ILND"), (F32)position.lon, P_NORMAL, D_POSITION_LON, nullptr,
                                          SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), s_ptStart.y, P_NORMAL, D_POSITION_LAT_MM, nullptr,
                                        SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), s_ptStart.x, P_NORMAL, D_POSITION_LON_MM, nullptr,
                                        SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), (F32)position.lat, P_NORMAL, D_POSITION_LAT, nullptr,
                                          SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), (F32)position.lon, P_NORMAL, D_POSITION_LON, nullptr,
                                          SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_HEADING, nullptr, SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"), 0.0f, P_NORMAL, D_SPEED, nullptr, SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IMGV"), (F32)dMagneticVariation(0.0, wgs84.lat, wgs84.lon, u32Time),
                                          P_NORMAL, D_UNKNOWN, nullptr, SIM_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), SIM_START_TIME, P_NORMAL, D_DATETIME, nullptr,
                                        SIM_NO_TIMEOUT);
}

// Needs an active cursor (ICAC fetched and TRUE); otherwise a note is shown and a bad key click is
// signalled.
void T_NAV_vSetBoatSimulationStartPosition(void) {
  BOOLEAN bActive = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive) || !bActive) {
    T_NAV_vSetNavUINoteWithTimeout(Position_Cursor_First, nullptr, 5, FALSE);
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  S32 s32Y = 0, s32X = 0;
  // The cursor position becomes the stored start. The simulator restarts there only when the
  // system is in simulation.
  if (!H_DATABASE_bFetchS32(FCID("ICLT"), &s32Y) || !H_DATABASE_bFetchS32(FCID("ICLN"), &s32X)) {
    // A user action: refused, never the end of the program.
    log_me("NAV: simulation position not set, cursor position unknown");
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  (void)H_DATABASE_bUpdateValueS32(FCID("SNLT"), s32Y, P_NORMAL);
  (void)H_DATABASE_bUpdateValueS32(FCID("SNLN"), s32X, P_NORMAL);
  if (bIsSimulationState()) T_NAV_vInitSimulation();
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// Only the index and the square flag change; the aim point stays. Arriving at the current aim
// point then moves on to entry 1.
void T_NAV_vRestartSimulationSquare(void) {
  s_bSimulatingSquare = TRUE;
  s_u32IndexInAimpointList = 0;
}

// The step is skipped unless ILAT/ILON are valid and non-zero and the system is in simulation.
// ISOG, IHDG and IDTM must all fetch; IDTM's value feeds the variation and the new IDTM.
void T_NAV_vSimulationStep(void) {
  S32 s32Y = 0, s32X = 0;
  BOOLEAN bValidY = FALSE, bValidX = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &s32Y, &bValidY) || !H_DATABASE_bFetchS32(FCID("ILON"), &s32X, &bValidX) ||
      !bValidY || !bValidX || s32Y == 0 || s32X == 0 || !bIsSimulationState()) {
    return;
  }
  F32 fSog = 0.0f, fHdg = 0.0f;
  U32 u32Time = 0;
  if (!H_DATABASE_bFetchFloat(FCID("ISOG"), &fSog) || !H_DATABASE_bFetchFloat(FCID("IHDG"), &fHdg) ||
      !H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time)) {
    return;
  }
  BOAT_DESCRIPTOR& boat = s_BoatDescriptor;
  const POINT ptBoat = {s32X, s32Y};

  // 1. The aim point.
  U32 u32Inip = 0;
  // While navigating (INIP non-zero), the boat aims at the IDWP waypoint at a constant 2.5 m/s
  // with no acceleration, and the square is suspended. When navigation ends, the saved aim point
  // and index are restored once.
  const BOOLEAN bNavigating = H_DATABASE_bFetchU32(FCID("INIP"), &u32Inip) && u32Inip != 0;
  if (bNavigating) {
    U32 u32Dest = NAV_NONE_ID;
    (void)H_DATABASE_bFetchU32(FCID("IDWP"), &u32Dest);
    T_NAV_vCopyWaypointPoint((U16)u32Dest, &s_ptAbsoluteAimPoint);
    s_ptSavedAimPoint = s_ptAbsoluteAimPoint;
    s_u32IndexInAimpointList = s_u32SavedIndex;
    boat.fSpeedLimitMetresPerSecond = 2.5f;
    boat.fSpeedMetresPerSecond = 2.5f;
    boat.fAccelerationMetresPerSecondPerSecond = 0.0f;
    s_bSimulatingSquare = FALSE;
    s_bWasNavigating = TRUE;
  } else {
    if (s_bWasNavigating) {
      s_ptAbsoluteAimPoint = s_ptSavedAimPoint;
      s_u32IndexInAimpointList = s_u32SavedIndex;
      s_bWasNavigating = FALSE;
    }
    // Coming within 15 of the corner moves on to the next entry, with index 3 wrapping to 0. The
    // corner point and index are saved, and the leg's speed limit and acceleration are taken.
    if (s_bSimulatingSquare && T_NAV_fDistanceBetweenPoints(&ptBoat, &s_ptAbsoluteAimPoint) < 15.0) {
      s_u32IndexInAimpointList = (s_u32IndexInAimpointList + 1) % 4;
      const SIMULATION_STEP& step = s_BoatSimulatorAimPoints[s_u32IndexInAimpointList];
      s_ptAbsoluteAimPoint = POINT{s_ptStart.x + step.ptAimpoint.x, s_ptStart.y + step.ptAimpoint.y};
      s_ptSavedAimPoint = s_ptAbsoluteAimPoint;
      s_u32SavedIndex = s_u32IndexInAimpointList;
      boat.fSpeedLimitMetresPerSecond = step.fSpeedLimit;
      boat.fAccelerationMetresPerSecondPerSecond = step.fAcceleration;
      s_bAtLimitTraced = FALSE;
      log_me("NAV: simulator: corner %u, heading for (%d, %d)", (unsigned)s_u32IndexInAimpointList,
             (int)s_ptAbsoluteAimPoint.x, (int)s_ptAbsoluteAimPoint.y);
    }
  }

  // 2. Steering.
  double dBearing = 0.0;
  (void)nv_RouteAngle(&ptBoat, &s_ptAbsoluteAimPoint, &dBearing);
  // The heading error is taken into -180..180. A bearing of 10 with a heading of 350 gives -340,
  // then 20.
  double dError = dBearing - boat.fHeadingDegrees;
  if (dError > 180.0) dError -= 360.0;
  if (dError < -180.0) dError += 360.0;
  if (boat.fSpeedMetresPerSecond == 0.0f) {
    boat.fRudderAngle = 0.0f;
  } else {
    // The rudder is error / (speed · gain), clamped to ±20. The turn applied later is speed · gain
    // · rudder, so an unclamped rudder without wobble turns exactly by the error in one step. With
    // speed · gain = 0.5, an error of 5 degrees gives a rudder of 10.
    float fRudder = (float)(dError / (boat.fSpeedMetresPerSecond * boat.fTurnGain));
    if (fRudder > 20.0f) fRudder = 20.0f;
    if (fRudder < -20.0f) fRudder = -20.0f;
    boat.fRudderAngle = fRudder;
  }

  // 3. A wobble of the rudder for 4 s of every 20 s while navigating.
  if (bNavigating && H_TICK_u32ReadFreeRunningTimerInMilliSeconds() % 20000 < 4000) {
    s_u32RudderIndex = (s_u32RudderIndex + 1) % 8;
    boat.fRudderAngle += (float)s_as32RudderAdjustment[s_u32RudderIndex];
  }

  // 4. Move by the time since the last step.
  const float t = (float)L_TIMER_GetElapsed(&s_u32LastStepTicks) * 0.001f;
  const float s = (float)U_NAV_u16ScalingMMPerKm((S32)lrint(boat.CurrentPositionDoubleMM.y));
  const float d = boat.fSpeedMetresPerSecond * 0.0009765625f * t * s;
  const double h = boat.fHeadingDegrees * 0.017453292519943295;
  boat.CurrentPositionDoubleMM.x += d * sin(h);
  boat.CurrentPositionDoubleMM.y += d * cos(h);

  // 5. Turn, once per step whatever its length.
  boat.fHeadingDegrees = (float)fmod(360.0 + boat.fHeadingDegrees +
                                         boat.fSpeedMetresPerSecond * boat.fTurnGain * boat.fRudderAngle,
                                     360.0);

  // 6. Speed towards the limit.
  boat.fSpeedMetresPerSecond += t * boat.fAccelerationMetresPerSecondPerSecond;
  // Positive acceleration caps the speed at the limit. Zero or negative acceleration floors it at
  // the limit, so with zero acceleration the speed jumps straight to the limit. With negative
  // acceleration, 2.5 m/s comes down to 2.0 and stays there.
  if (boat.fAccelerationMetresPerSecondPerSecond > 0.0f) {
    if (boat.fSpeedMetresPerSecond > boat.fSpeedLimitMetresPerSecond) {
      boat.fSpeedMetresPerSecond = boat.fSpeedLimitMetresPerSecond;
    }
  } else if (boat.fSpeedMetresPerSecond < boat.fSpeedLimitMetresPerSecond) {
    boat.fSpeedMetresPerSecond = boat.fSpeedLimitMetresPerSecond;
  }

  ++s_u32Steps;
  // The exact float comparison holds because both clamps assign the limit itself.
  if (!s_bAtLimitTraced && boat.fSpeedMetresPerSecond == boat.fSpeedLimitMetresPerSecond) {
    s_bAtLimitTraced = TRUE;
    log_me("NAV: simulator: %.1f m/s after %u steps, heading %.1f, at (%.0f, %.0f) from (%d, %d)",
           (double)boat.fSpeedMetresPerSecond, (unsigned)s_u32Steps, boat.fHeadingDegrees,
           boat.CurrentPositionDoubleMM.x, boat.CurrentPositionDoubleMM.y, (int)s_ptStart.x, (int)s_ptStart.y);
  }

  // 7. Publish; the published x stays inside the world, the boat's own x
  // does not wrap.
  (void)H_DATABASE_bUpdateValueFloat(FCID("ISOG"), boat.fSpeedMetresPerSecond, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("IHDG"), (F32)boat.fHeadingDegrees, P_NORMAL);
  // Only the published x is shifted by one world width when it passes ±NV_MAX_X.
  S32 s32NewX = (S32)lrint(boat.CurrentPositionDoubleMM.x);
  if (s32NewX > NV_MAX_X) {
    s32NewX -= NV_WORLD_WIDTH;
  } else if (s32NewX < -NV_MAX_X) {
    s32NewX += NV_WORLD_WIDTH;
  }
  const S32 s32NewY = (S32)lrint(boat.CurrentPositionDoubleMM.y);
  (void)H_DATABASE_bUpdateValueS32(FCID("ILAT"), s32NewY, P_NORMAL);
  (void)H_DATABASE_bUpdateValueS32(FCID("ILON"), s32NewX, P_NORMAL);
  // The variation uses the unconverted degrees; only ILTD/ILND get the datum-converted position.
  // IDTM advances by 1 each step, whatever the step's length.
  const POINT ptNew = {s32NewX, s32NewY};
  POSITION position{};
  (void)nv_MeterToDegr(&ptNew, &position);
  (void)H_DATABASE_bUpdateValueFloat(FCID("IMGV"), (F32)dMagneticVariation(0.0, position.lat, position.lon, u32Time),
                                     P_NORMAL);
  vToMapDatum(&position);
  (void)H_DATABASE_bUpdateValueFloat(FCID("ILTD"), (F32)position.lat, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("ILND"), (F32)position.lon, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(FCID("IDTM"), u32Time + 1, P_NORMAL);

  // 8. A chart shows the boat: redraw.
  if (T_NAV_bIsMyChartView(NAV_CURRENT_VIEW) || T_NAV_bIsMyBirdsEyeView(NAV_CURRENT_VIEW)) {
    (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

// Accessors of the simulator's state as the last step or the start left it.
const BOAT_DESCRIPTOR* T_NAV_pSimulatedBoat(void) { return &s_BoatDescriptor; }
POINT T_NAV_ptSimulationAimPoint(void) { return s_ptAbsoluteAimPoint; }
U32 T_NAV_u32SimulationStepIndex(void) { return s_u32IndexInAimpointList; }
BOOLEAN T_NAV_bSimulatingSquare(void) { return s_bSimulatingSquare; }
