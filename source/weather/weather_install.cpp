/*
 * Wires the satellite-weather subsystem in by handing the data task, the weather task, the
 * info-request handler and the city-position lookup to their install hooks.
 */
#include "source/weather/weather_install.h"

#include "source/lsvc/lsvc_upcalls.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/weather/t_satwx.h"
#include "source/weather/t_satwx_data.h"
#include "source/weather/t_satwx_data_ring.h"

void WEATHER_vInstall(void) {
  T_SATWX_DATA_vMain_Install(&T_SATWX_DATA_vTask);
  T_SATWX_vMain_Install(&T_SATWX_vTask);
  T_SATWX_vRequestInfo_Install(&SATWX_vRequestInfo);
  T_SATWX_DATA_bGetCityLocation_Install(&T_SATWX_DATA_bCityPosition);
}
