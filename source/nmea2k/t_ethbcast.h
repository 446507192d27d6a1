// The Ethernet broadcast task: NMEA 2000 values from the gateway's UDP
// datagrams (port 60000) or, in the simulation and point-of-sale states,
// from the built-in data simulator; and the table of NMEA 2000 GPS units the
// network task discovered, with the one whose position is followed.
#pragma once

#include <stddef.h>

#include "source/base/types.h"

constexpr U32 N2K_MAX_GPS = 10;
constexpr U8 N2K_NO_GPS = 10;

void T_ETHBCAST_vTask(void);
// A newly discovered NMEA 2000 GPS (its 64-byte source text). An eleventh
// one is not added (traced).
void T_ETHBCAST_vAddGPSinfo(const char* pcName, U32 u32Serial, U8 u8Slot);
// Picks the GPS to follow among the present ones.
void T_ETHBCAST_vSwtichGPS(void);
// Forgets the discovered GPS units.
void T_ETHBCAST_vRestoreDefault(void);
// The followed GPS's last position (degrees) when an NMEA 2000 GPS is
// available; FALSE, outputs untouched, otherwise.
BOOLEAN T_ETHBCAST_bFetctNMEA2kPosition(double* pdLat, double* pdLon);
// One received datagram: checked, filed and passed on as the task does.
// TRUE when its value was taken (a heartbeat counts).
BOOLEAN T_ETHBCAST_bHandleDatagram(const U8* pu8Data, size_t length);
// The index of the followed GPS (N2K_NO_GPS: none) and the number known.
U8 T_ETHBCAST_u8FollowedGPS(void);
U8 T_ETHBCAST_u8GPSCount(void);
// One tick of the simulator (the task calls it every 100 ms).
void T_ETHBCAST_vSimulatorTick(void);
