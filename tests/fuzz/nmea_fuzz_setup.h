// The NMEA fuzzers' unit: an empty settings database with the units and the
// datum set, the system in normal operation, and one port of the given
// source ready to take sentences.
#pragma once

#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/serial/t_nmea.h"

inline NMEA_PORT_INFO* NMEA_FUZZ_pSetUp(GPS_SOURCE_ID eSource) {
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID('S', 'D', 'T', 'M'), 0, P_NORMAL, D_UNITS, nullptr,
                                        DB_NO_TIMEOUT);
  T_NMEA_vSetSystemState(STATE_NORMAL_RUN);
  return T_NMEA_pInitPortInfo(eSource);
}
