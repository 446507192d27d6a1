// The radar view task's transmission switches (see t_radar.h).
#include "source/radar/t_radar.h"

#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"

void RADAR_vToggleStartTransmission(void) {
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRXM"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void RADAR_vToggleStopTransmission(void) {
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRXM"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRXT"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void RADAR_vToggleTimedTransmission(void) {
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRXT"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void RADAR_vLoadStandbyMessageLayer(BOOLEAN bShow) { log_me("RADAR: standby notice %s", bShow ? "shown" : "hidden"); }
