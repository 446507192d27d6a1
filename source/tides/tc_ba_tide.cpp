// Admiralty tide prediction. Only the mean level by moon phase is declared
// so far, and it has no data yet: a port whose card gives its mean level
// by moon phase has no day parameters until the moon-phase computation is
// there.
#include "source/tides/tc_station_load.h"

ERRORCODE tc_BA_Mean_Level(S32, U32, U32, const FLOAT*, FLOAT* pLevel) {
  *pLevel = tc_MissingValue();
  return TC_ERR_NO_DATA;
}
