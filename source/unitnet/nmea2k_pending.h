// Calls into the NMEA 2000 library that the network source lists make,
// until that library is in: each does nothing.
#pragma once

#include "source/base/types.h"

// Device kinds of the position adaptor's calls.
constexpr U32 NMEA0183_GPS_DEVICE = 0;
constexpr U32 EXTERNAL_NMEA0183_DEVICE = 1;

void T_ETHBCAST_vAddGPSinfo(char* name, U32 serial, U8 slot);
void T_ETHBCAST_vSwtichGPS(void);
void NMEA2kSource_vSelectNMEA2kGPS(char* text, BOOLEAN save);
void U_NMEA_Adaptor_vUnregisterToNMEA2kView(U32 eDevice);
void U_NMEA_Adaptor_vRegisterToNMEA2kView(U32 eDevice, U32 eSource);
