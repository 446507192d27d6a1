// Readers of the older chart-engine interface (through the block cache and
// from a memory buffer) and the scan that finds and opens the chart files
// on the two card slots and in the internal flash.
#pragma once

#include "source/chartengine/ch2_types.h"
#include "source/base/types.h"


typedef struct tag_chartcontext {
  SINT ChartId;
  UINT32 Address;
} CHART_CONTEXT;

typedef struct {
  BOOLEAN bChart;
  BOOLEAN bAnglerPack;
} CHART_DEVICE_TYPE;

SINT ch_ReadByte(CHART_CONTEXT* pContext);
SINT ch_ReadWord(CHART_CONTEXT* pContext);
UINT32 ch_GetChUDblWord(CHART_CONTEXT* pContext);
SLONG ch_GetChSDblWord(CHART_CONTEXT* pContext);
void ch_ReadBlock(CHART_CONTEXT* pContext, U32 u32Count, void* pDestination);

SINT ch_ReadByteCache(UCHAR** ppCursor);
SINT ch_ReadWordCache(UCHAR** ppCursor);
UINT32 ch_GetChUDblWordCache(UCHAR** ppCursor);
SLONG ch_GetChSDblWordCache(UCHAR** ppCursor);
FLOAT ch_ReadFloatCache(UCHAR** ppCursor);

BOOLEAN T_CHART_READB_bIsChartCard(U32 u32Slot);
BOOLEAN T_CHART_READB_bIsAnglerPackCard(U32 u32Slot);
// The chart name found on the card of the slot ("" when none).
const char* T_CHART_READB_pcChartName(U32 u32Slot);

S32 T_CHART_READB_nInitCharts(CHARTCONFIG2* pList, MAPDIRECTORY2** ppDirectories);
