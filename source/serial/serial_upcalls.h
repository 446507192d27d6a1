// Upward calls of the serial subsystem: services of the navigation overlays
// and of the navigation dialogs, which lie above it.
#pragma once

#include "source/base/types.h"
#include "source/lsvc/l_upcall.h"

// Registers the AIS menus of the navigation task (once, at the first AIS sentence).
L_UPCALL_DECLARE(void, T_NAV_vSetupAISMenuItems, (void))
// AIS target list: a target left the pool from slot s32Index; a list that
// shows it moves its selection on.
L_UPCALL_DECLARE(void, T_NAV_vDeleteTargetListIndex, (U32 u32MMSI, S32 s32Index))

// ------------------------------------------------------------ wireless remote
// Radar transmission: start (CRXM), stop (CRXM and CRXT off) and timed
// transmission (CRXT). Default: no radar, a trace line.
L_UPCALL_DECLARE(void, T_RADAR_vToggleStartTransmission, (void))
L_UPCALL_DECLARE(void, T_RADAR_vToggleStopTransmission, (void))
L_UPCALL_DECLARE(void, T_RADAR_vToggleTimedTransmission, (void))
// The autopilot's position hold switched off when on and on otherwise.
// Default: no autopilot link, a trace line.
L_UPCALL_DECLARE(void, T_KEELAR_vBluetoothRemoteStayvo, (void))
// Menu action: declutters the chart. Default: the bad click.
L_UPCALL_DECLARE(void, T_CHART_vChartDeclutter, (void))
// TRUE when the card in the slot holds a valid lake chart in its base
// folder. Default: FALSE (no chart subsystem).
L_UPCALL_DECLARE(BOOLEAN, U_CHART_GENERIC_bIsLakeChartOnCard, (U32 u32Device))
