// Fuzzer of the info window's vessel description over arbitrary target
// records: radio texts without their ends, any status, flags and numbers.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navoverlay/t_nav_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool s_bInit = [] {
    H_DATABASE_vInit();
    return true;
  }();
  (void)s_bInit;
  ais_DeviceInfo target;
  memset(&target, 0, sizeof target);
  memcpy(&target, data, size < sizeof target ? size : sizeof target);
  // Any bytes: doubles that are no numbers, statuses beyond the list.
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  T_NAV_INFO_vFillVessel(&target);
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
  if (T_NAV_INFO_Snapshot().lines.size() < 23) abort();
  NAVOVERLAY_INFO_vReset(0);
  return 0;
}
