// Admiralty tide prediction: day counts in a port's clock and the mean level
// of a port whose card gives it by days from springs.
#pragma once

#include "source/tides/tc_station_load.h"

// ceil((instant 1 − instant 2) / one day), both in the clock timeBase
// seconds ahead of UTC.
ERRORCODE ddays(S32 timeBase, U32 date1, U32 time1, U32 date2, U32 time2, S32* pDays);
// The date and time days earlier, written back.
ERRORCODE subtract_days(S32 timeBase, U32* pDate, U32* pTime, S32 days);
