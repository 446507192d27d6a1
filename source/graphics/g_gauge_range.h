// Default scale limits of the dial and bar gauges by value and display unit.
#pragma once

#include "source/common/db_types.h"
#include "source/common/n2k_data_id.h"
#include "source/base/types.h"

typedef struct __gaugeRange {
  float minV;
  float maxV;
  int unit;  // a UNIT_TYPE
  DATA_ID dataId;
} T_GAUGE_RANGE;

constexpr int G_GAUGE_RANGE_ROWS = 48;
// The table, searched first row first.
extern const T_GAUGE_RANGE sGaugeRange[G_GAUGE_RANGE_ROWS];

// The scale of the first row for the value and unit: minimum and maximum
// truncated towards zero, and TRUE. FALSE, outputs untouched, when no row
// matches.
BOOLEAN bGetRange(DATA_ID dataId, int unit, S32* pMin, S32* pMax);
