/*
 * Default bodies of the serial subsystem's upward calls, used when no layer above supplies its
 * own: most write a trace line, the target-list call does nothing, declutter signals the bad key
 * click and the lake-chart test answers FALSE.
 */
#include "source/serial/serial_upcalls.h"

#include "source/lsvc/lsvc.h"

L_UPCALL_DEFINE(void, T_NAV_vSetupAISMenuItems, (void), ()) { log_me("T_NAV_vSetupAISMenuItems: no navigation task"); }
// Does nothing, so a dropped target reaches no list.
L_UPCALL_DEFINE(void, T_NAV_vDeleteTargetListIndex, (U32 u32MMSI, S32 s32Index), (u32MMSI, s32Index)) {
  (void)u32MMSI;
  (void)s32Index;
}
L_UPCALL_DEFINE(void, T_RADAR_vToggleStartTransmission, (void), ()) { log_me("T_RADAR_vToggleStartTransmission: no radar"); }
L_UPCALL_DEFINE(void, T_RADAR_vToggleStopTransmission, (void), ()) { log_me("T_RADAR_vToggleStopTransmission: no radar"); }
L_UPCALL_DEFINE(void, T_RADAR_vToggleTimedTransmission, (void), ()) { log_me("T_RADAR_vToggleTimedTransmission: no radar"); }
L_UPCALL_DEFINE(void, T_KEELAR_vBluetoothRemoteStayvo, (void), ()) {
  log_me("T_KEELAR_vBluetoothRemoteStayvo: no autopilot link");
}
L_UPCALL_DEFINE(void, T_CHART_vChartDeclutter, (void), ()) {
  log_me("NAV: no chart to declutter");
  (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
L_UPCALL_DEFINE(BOOLEAN, U_CHART_GENERIC_bIsLakeChartOnCard, (U32 u32Device), (u32Device)) {
  (void)u32Device;
  return FALSE;
}
