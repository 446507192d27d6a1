#include "source/accessory/accessory_install.h"

#include "source/accessory/t_acc.h"
#include "source/accessory/t_acc_comm.h"
#include "source/accessory/t_barometer.h"
#include "source/accessory/t_downrigger.h"
#include "source/accessory/t_speed.h"
#include "source/accessory/t_temp.h"
#include "source/lsvc/lsvc_upcalls.h"

void ACCESSORY_vInstall(void) {
  T_SPEED_vMain_Install(&T_SPEED_vTask);
  T_TEMP_vMain_Install(&T_TEMP_vTask);
  T_ACC_COMM_vMain_Install(&T_ACC_COMM_vTask);
  T_ACC_vMain_Install(&T_ACC_vTask);
  T_BAROMETER_vMain_Install(&T_BAROMETER_vTask);
  T_DOWNRIGGER_vMain_Install(&T_DOWNRIGGER_vTask);
}
