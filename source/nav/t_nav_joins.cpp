// The least of the one-second update, the navigation alarms and the ending
// of navigation: the simulated boat moves, errors are traced, nothing is
// navigated.
#include "source/nav/t_nav_joins.h"

#include "common/language.h"
#include "lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_sim.h"

void T_NAV_vHandleUpdateTimer(void) {
  U32 u32State = 0;
  if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State) &&
      (u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE)) {
    T_NAV_vSimulationStep();
  }
}

void T_NAV_ALARM_vInit(void) {}

void T_NAV_vSetNavUIError(DB_TEXT_RECORD pText) {
  log_me("NAV: error: %s", pText != nullptr ? pText[0] : "");
}

void T_NAV_vStopNavigating(BOOLEAN bStopNavConfirm, void (*pfnComplete)(void)) {
  (void)bStopNavConfirm;
  (void)H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, P_NORMAL);
  if (pfnComplete != nullptr) pfnComplete();
}
