// Upward calls of the serial subsystem: services of the NMEA 2000 adaptor,
// of the navigation overlays and of the navigation dialogs, which lie above it.
#pragma once

#include "source/base/types.h"
#include "source/lsvc/l_upcall.h"

// NMEA 2000 adaptor: hands a value (bToNMEA2k TRUE: a local GPS value for
// the NMEA 2000 data views) under its data id and source.
L_UPCALL_DECLARE(void, U_NMEA_Adaptor_vDataAdapt,
                 (BOOLEAN bToNMEA2k, U32 u32DataId, FOURCHARID fcidSource, const void* pvValue))
// Data ids of the NMEA 2000 values the NMEA task reports.
constexpr U32 DI_SPEED_OVER_GROUND_GPS_SPEED = 2;
constexpr U32 DI_COURSE_OVER_GROUND_TRUE = 123;
constexpr U32 DI_POSITION_1 = 129;
constexpr U32 DI_ALTITUDE = 134;
constexpr U32 DI_CURRENT_LOCAL_TIME = 146;
constexpr U32 DI_CURRENT_LOCAL_DATE = 147;
// Fills the six satellite sentences of the NMEA 2000 GPS; FALSE: none.
L_UPCALL_DECLARE(BOOLEAN, U_NMEA_Adaptor_bFetchSatellites, (char (*pacSentences)[100]))
// TRUE when the NMEA 2000 GPS is the chosen source.
L_UPCALL_DECLARE(BOOLEAN, U_NMEA_Adaptor_bNMEA2kGPSSelected, (void))
// The NMEA 2000 position relayed by the Ethernet gateway (degrees).
L_UPCALL_DECLARE(BOOLEAN, T_ETHBCAST_bFetctNMEA2kPosition, (double* pdLat, double* pdLon))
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
