/*
 * Connects the radar module to the rest of the program in one call, RADAR_vInstall, which passes
 * each radar task body and each radar handler to its matching install function. The included
 * upcall headers of the other modules supply those install functions; nothing here runs a task or
 * a handler.
 */
#include "source/radar/radar_install.h"

#include "source/lsvc/lsvc_upcalls.h"
#include "source/nav/nav_upcalls.h"
#include "source/radar/t_radar.h"
#include "source/radar/t_radar_client.h"
#include "source/radar/t_radar_data.h"
#include "source/radar/t_radar_readout.h"
#include "source/radar/t_radar_server.h"
#include "source/serial/serial_upcalls.h"
#include "source/ui/ui_upcalls.h"

void RADAR_vInstall(void) {
  // The four task bodies (server, client, data and the radar task) are installed first, then the
  // handlers for views, readout, tuning and transmission.
  T_RADAR_SERVER_vMain_Install(&T_RADAR_SERVER_vTask);
  T_RADAR_CLIENT_vMain_Install(&T_RADAR_CLIENT_vTask);
  T_RADAR_DATA_vMain_Install(&T_RADAR_DATA_vTask);
  T_RADAR_vMain_Install(&T_RADAR_vTask);
  T_RADAR_bIsMyRadarView_Install(&RADAR_bIsMyRadarView);
  T_RADAR_bIsMyRadarInfoView_Install(&RADAR_bIsMyRadarInfoView);
  T_RADAR_vSetAisConnected_Install(&RADAR_vSetAisConnected);
  T_RADAR_vSetReadoutBoxDrawing_Install(&RADAR_vSetReadoutBoxDrawing);
  T_RADAR_vDrawReadoutInfoBox_Install(&RADAR_u32DrawReadoutInfoBox);
  T_RADAR_bHandleTune_Install(&RADAR_bHandleTune);
  T_RADAR_vHandleManualTune_Install(&RADAR_vHandleManualTune);
  // The wireless remote's transmission switches.
  T_RADAR_vToggleStartTransmission_Install(&RADAR_vToggleStartTransmission);
  T_RADAR_vToggleStopTransmission_Install(&RADAR_vToggleStopTransmission);
  T_RADAR_vToggleTimedTransmission_Install(&RADAR_vToggleTimedTransmission);
}
