// The boat simulator of the simulation and point-of-sale states: a boat
// that sails a square of 1000 m sides from its start point, or steers for
// the destination while the user navigates, and publishes its position,
// speed and heading as a GPS would. Runs on the navigation task.
#pragma once

#include "source/common/g_types.h"
#include "source/base/types.h"

typedef double FLOAT;

struct BOAT_DESCRIPTOR {
  FLOAT fHeadingDegrees;  // kept at float precision
  float fSpeedMetresPerSecond;
  float fSpeedLimitMetresPerSecond;
  float fTurnGain;  // degrees per second per (m/s × degree of rudder)
  float fRudderAngle;
  float fAccelerationMetresPerSecondPerSecond;
  struct {
    double x;
    double y;
  } CurrentPositionDoubleMM;  // unrounded and unwrapped
};

struct SIMULATION_STEP {
  float fAcceleration;
  float fSpeedLimit;
  POINT ptAimpoint;  // relative to the start point
};

// Puts the boat at its start point (SNLN, SNLT) and publishes the fix.
void T_NAV_vInitSimulation(void);
// The action of "Set Simulation Position": the start point becomes the
// cursor position.
void T_NAV_vSetBoatSimulationStartPosition(void);
// One step of the simulated boat, run by the one-second update before
// anything else in the tick in the simulation and point-of-sale states.
void T_NAV_vSimulationStep(void);
// Back to the square course from its first corner (after a factory reset).
void T_NAV_vRestartSimulationSquare(void);

// For inspection: the boat, the current aim point and its step index, and
// whether the boat sails its square.
const BOAT_DESCRIPTOR* T_NAV_pSimulatedBoat(void);
POINT T_NAV_ptSimulationAimPoint(void);
U32 T_NAV_u32SimulationStepIndex(void);
BOOLEAN T_NAV_bSimulatingSquare(void);
