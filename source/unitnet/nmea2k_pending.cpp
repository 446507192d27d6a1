/*
 * Each NMEA 2000 call defined here ignores its arguments and returns at once.
 */
#include "source/unitnet/nmea2k_pending.h"

void T_ETHBCAST_vAddGPSinfo(char*, U32, U8) {}
void T_ETHBCAST_vSwtichGPS(void) {}
void NMEA2kSource_vSelectNMEA2kGPS(char*, BOOLEAN) {}
void U_NMEA_Adaptor_vUnregisterToNMEA2kView(U32) {}
void U_NMEA_Adaptor_vRegisterToNMEA2kView(U32, U32) {}
