// The weather view task's screens that are not there yet: the
// "Retrieving Data" message. Each is an empty function until its screen
// exists.
#include "source/weather/t_satwx_local.h"

void T_SATWX_vDisplayRetrievingDataMsg(BOOLEAN) {}
