// The tide and current queries of a port-services table: a station named by
// its port code (or by a name resolved to one) and a date, or a date and
// time, in the user's clock (the table's LocalTimeOffset) give the tide or
// current at a moment, a table of samples every step × 3 minutes, or the
// day's events, in metres, knots and degrees corrected by the table's
// MagneticVariation. Every query reads its station from the card again and
// holds the table's lock for its whole run; the queries of one table
// overwrite its buffers, so they must not run on it at the same time.
#pragma once

#include "source/chartsvc/bp_types.h"
#include "source/tides/tc_arrays.h"

constexpr ERRORCODE TC_ERR_NO_CURRENTS = 0x00010011u;  // the daily current query: no current data
constexpr ERRORCODE TC_ERR_KIND = 0x0001001Fu;         // a data kind the queries do not handle

ERRORCODE tc_GetTidesByPortCode(BPTABLE* pTable, S32 s32PortCode, UT_DATETIME start, S32 s32Hours, U32 u32Step,
                                TIDE* pTides);
ERRORCODE tc_GetCurrentsByPortCode(BPTABLE* pTable, S32 s32PortCode, UT_DATETIME start, S32 s32Hours, U32 u32Step,
                                   CURRENT* pCurrents);
ERRORCODE tc_GetTideByPortCode(BPTABLE* pTable, S32 s32PortCode, UT_DATETIME at, TIDE* pTide);
ERRORCODE tc_GetCurrentByPortCode(BPTABLE* pTable, S32 s32PortCode, UT_DATETIME at, CURRENT* pCurrent);
ERRORCODE tc_DailyTidesByPortCode(BPTABLE* pTable, S32 s32PortCode, UT_DATE date, DAILY_TIDES* pDaily);
ERRORCODE tc_DailyCurrentsByPortCode(BPTABLE* pTable, S32 s32PortCode, UT_DATE date, DAILY_CURRENTS* pDaily);

// The same by the name of a tide station (tide queries) or current station
// (current queries): the first site whose name begins with it.
ERRORCODE tc_GetTidesByPortName(BPTABLE* pTable, const char* pcName, UT_DATETIME start, S32 s32Hours, U32 u32Step,
                                TIDE* pTides);
ERRORCODE tc_GetCurrentsByPortName(BPTABLE* pTable, const char* pcName, UT_DATETIME start, S32 s32Hours,
                                   U32 u32Step, CURRENT* pCurrents);
ERRORCODE tc_GetTideByPortName(BPTABLE* pTable, const char* pcName, UT_DATETIME at, TIDE* pTide);
ERRORCODE tc_GetCurrentByPortName(BPTABLE* pTable, const char* pcName, UT_DATETIME at, CURRENT* pCurrent);
ERRORCODE tc_DailyTidesByPortName(BPTABLE* pTable, const char* pcName, UT_DATE date, DAILY_TIDES* pDaily);
ERRORCODE tc_DailyCurrentsByPortName(BPTABLE* pTable, const char* pcName, UT_DATE date, DAILY_CURRENTS* pDaily);

// The table's LocalTimeOffset once the station's header has been read (the
// current station's with a non-zero flag); no caller needs the station's
// own meridian.
ERRORCODE tc_GetTimeMeridian(BPTABLE* pTable, S32 s32PortCode, S32 s32Current, S32* pOffset);
