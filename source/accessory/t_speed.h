// Water speed and trip log: the speed task reads the paddle wheel once a
// second, applies the user's calibration and publishes the water speed
// (ISTW); it publishes the boat speed (ISPD: the GPS speed over ground when
// there is one, else the water speed) and integrates it into a trip log of
// distance (STLD), time (STLT) and average speed (ITLS) kept as saved
// settings. Its menu items and readouts are added once a sensor or a speed
// has been seen.
#pragma once

#include "source/base/types.h"
#include "source/common/g_types.h"
#include "source/ui/t_info.h"

// The task body (mailbox 11, "TSPD").
void T_SPEED_vTask(void);
// The calibration, speed and distance units and the first-speed flag, at
// the default priority, or at the normal one when forced (factory reset).
void T_SPEED_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);
// "Triplog Reset" (menu task): STLD and STLT read 0 at once; the speed
// task sets its distance and time back to 0 before its next step.
void T_SPEED_vResetTripLog(void);
// One poll of the sensor and one step of the trip log.
void T_SPEED_vPollSensor(void);
// The task's state as at its start: the calibration copy from SCAS, nothing
// seen yet, the simulated speed at its start value.
void T_SPEED_vStartState(void);
// The trip-log info box (158 x 101, anchor its lower-left corner), drawn by
// the readout row through the pointer in BTLX; nothing without ISPD.
void IBRF_vRenderTripLogInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
