// The real receivers' and AIS stations' captures of the shared peers' gpsd
// folder (each log with a second decoder's report of it, NAME.log.chk), as
// the capture tests feed them through the NMEA task's receive path.
#pragma once

#include <ctype.h>

#include <string>

#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/serial/t_nmea.h"

namespace capturetest {

inline std::string Folder() { return std::string(TESSIX_SOURCE_DIR) + "/../shared/peers/gpsd/"; }

// A test's name for a log: its name without ".log", other characters than
// letters and digits as '_'.
inline std::string TestName(std::string log) {
  log = log.substr(0, log.find(".log"));
  for (char& ch : log) {
    if (!isalnum((unsigned char)ch)) ch = '_';
  }
  return log;
}

// The settings and the NMEA task's state of a unit in normal operation.
inline void vStartNormalOperation() {
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SDTM"), 0, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  T_NMEA_vSetSystemState(STATE_NORMAL_RUN);
}

}  // namespace capturetest
