// Readers of the older chart-engine interface. A CHART_CONTEXT reads a
// chart file through the block cache: a block that cannot be read does not
// return but ends at the calling task's recovery point. The cache readers
// read little-endian values from a cursor into memory and cannot fail.
#pragma once

#include "source/chartengine/ch2_types.h"

typedef struct tag_chartcontext {
  SINT ChartId;
  UINT32 Address;
} CHART_CONTEXT;

// The byte, unsigned 16-bit, unsigned and signed 32-bit little-endian value
// at the cursor, which moves past it.
SINT ch_ReadByte(CHART_CONTEXT* pContext);
SINT ch_ReadWord(CHART_CONTEXT* pContext);
UINT32 ch_GetChUDblWord(CHART_CONTEXT* pContext);
SLONG ch_GetChSDblWord(CHART_CONTEXT* pContext);
void ch_ReadBlock(CHART_CONTEXT* pContext, U32 u32Count, void* pDestination);

// Signed byte and 16-bit value; a 32-bit value whose low half is taken as
// signed; a single-precision number as a double (the missing-value marker,
// all bytes 0xFF, for an exponent beyond 31 either way).
SINT ch_ReadByteCache(UCHAR** ppCursor);
SINT ch_ReadWordCache(UCHAR** ppCursor);
UINT32 ch_GetChUDblWordCache(UCHAR** ppCursor);
SLONG ch_GetChSDblWordCache(UCHAR** ppCursor);
FLOAT ch_ReadFloatCache(UCHAR** ppCursor);
