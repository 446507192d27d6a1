// Whether this unit's temperature sensors have been found. Until the
// temperature task reads its sensors itself, the found flags it would
// write (IFTS, IFTA) are the only word on them: unset, no sensor.
#include "source/accessory/t_temp.h"

#include "source/common/db_types.h"
#include "source/core/h_database.h"

BOOLEAN T_TEMP_bIsSensorPresent(int index) {
  if (index < 0 || index > 1) return FALSE;
  BOOLEAN found = FALSE, valid = FALSE;
  return H_DATABASE_bFetchBoolean(index == 0 ? FCID("IFTS") : FCID("IFTA"), &found, &valid) && valid && found
             ? TRUE
             : FALSE;
}
