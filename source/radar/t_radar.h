// The radar view task: it registers the radar view (65) and the chart and
// radar view (66, radar on the right) when a radar is found and removes
// them when it is lost, follows the radar's state and settings, copies the
// radar picture when it changes, and takes the zoom keys in a radar view
// (the range steps through the model's ranges). Every request it makes is
// a settings key the radar server acts on.
#pragma once

#include "source/base/types.h"
#include "source/common/view_types.h"

// The task body (mailbox 59, "TRDR") and its steps, open so that a test can
// be the task's thread.
void T_RADAR_vTask(void);
void T_RADAR_vInit(void);
void T_RADAR_vHandleSema(S32 s32Fired);
U32 RADAR_u32State(void);

// Called on other tasks' threads.
// TRUE for view 65, or view 66 with its right (radar) side; UNKNOWN_VIEW and
// UNKNOWN_SPLIT stand for the current ones.
BOOLEAN RADAR_bIsMyRadarView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// The same for the current view and split.
BOOLEAN RADAR_bIsMyRadarInfoView(void);
void RADAR_vSetAisConnected(BOOLEAN bConnected);
// The info layer draws the radar's readout boxes itself this time: the
// view leaves its own copy out at its next drawing (and only then).
enum READOUT_DRAW_STATE : U32 { READOUTBOX_NOT_DRAWING = 0, READOUTBOX_DRAW_IN_WAYPOINTBOX = 1 };
void RADAR_vSetReadoutBoxDrawing(void);
// TRUE once after the info layer drew the readouts (the flag goes back).
BOOLEAN RADAR_bTakeReadoutBoxDrawn(void);
// CRXM TRUE.
void RADAR_vToggleStartTransmission(void);
// CRXM and CRXT FALSE.
void RADAR_vToggleStopTransmission(void);
// CRXT TRUE: the server starts timed transmission.
void RADAR_vToggleTimedTransmission(void);
// Shows or hides the blinking standby note of timed transmission and the
// simulation note of a simulated transmission.
void RADAR_vLoadStandbyMessageLayer(BOOLEAN bShow);
void RADAR_vLoadSimMessageLayer(BOOLEAN bShow);
// Before "Tune" opens: TRUE in normal operation; otherwise the
// not-allowed message and the bad click.
BOOLEAN RADAR_bHandleTune(void);
// "Manual Tune" opened: ends a manual tuning asked for, or asks for one
// (CRMT), telling a transmitting radar's user that transmission stops.
void RADAR_vHandleManualTune(void);
// "Auto Tune": ends the auto tuning this view asked for, or asks for one
// (CRAT). Once the radar has tuned, the user is asked whether to transmit.
void RADAR_vHandleAutoTune(void);
