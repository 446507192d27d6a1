// The scan that finds and opens the chart files on the two card slots and
// in the internal flash (the older readers it offers live in the engine).
#pragma once

#include "source/chartengine/ch2_types.h"
#include "source/chartengine/ch_readb.h"
#include "source/base/types.h"


typedef struct {
  BOOLEAN bChart;
  BOOLEAN bAnglerPack;
} CHART_DEVICE_TYPE;

BOOLEAN T_CHART_READB_bIsChartCard(U32 u32Slot);
BOOLEAN T_CHART_READB_bIsAnglerPackCard(U32 u32Slot);
// The chart name found on the card of the slot ("" when none).
const char* T_CHART_READB_pcChartName(U32 u32Slot);

S32 T_CHART_READB_nInitCharts(CHARTCONFIG2* pList, MAPDIRECTORY2** ppDirectories);
