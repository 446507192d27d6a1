// Admiralty tidal streams: thirteen hourly rows, six hours either side of
// high water at the standard port, each with its direction and its spring
// and neap rates. A day's rates lie between the two by the spring/neap
// ratio; the hours count from the standard port's high waters of the day,
// the day before and the day after. Directions in degrees, rates in knots.
#pragma once

#include "source/tides/tc_ba_tide.h"
#include "source/tides/tc_noaa_current.h"

// Statuses of the stream engine.
constexpr ERRORCODE TC_ERR_EQUAL_RATES = 0x10010021u;     // all thirteen spring rates equal
constexpr ERRORCODE TC_ERR_EVENT_HOURS = 0x1001001Fu;     // two neighbouring event hours coincide

// Current types of an hourly value beside the events' (tc_noaa_current.h).
constexpr U8 TC_FLOOD = 4, TC_EBB = 5, TC_INDIRECT = 6;

// TC_ERR_NO_DATA when a row is missing (negative direction),
// TC_ERR_EQUAL_RATES when all spring rates are equal, else TC_OK.
ERRORCODE tc_CheckBACurrent(const TC_BA_CURRENT_RECORD* pCurrent);
// Row hour (−6 … +6) for a day of spring/neap ratio and next phase kind:
// Type holds the hour, Direction the row's, Intensity the day's rate.
void tc_BADayCurrent(const TC_BA_CURRENT_RECORD* pCurrent, S32 s32Hour, S32 s32Kind, double dRatio, CURRENT* pValue);
// The hours of slack before flood (P), maximum flood (Q), slack before
// ebb (S) and maximum ebb (T) of the day's rates; TC_ERR_EVENT_HOURS when
// neighbouring ones coincide (the hours are written in any case).
ERRORCODE tc_FindBACurrentOffsets(const TC_BA_CURRENT_RECORD* pCurrent, S32 s32Kind, double dRatio, S32* pP, S32* pQ,
                                  S32* pS, S32* pT);
// Classifies an hourly value whose Type holds its hour; against the value
// before it (or none) at the hours ±6, where two tides meet.
void tc_BACurrentType(CURRENT* pValue, CURRENT* pPrevious, S32 P, S32 Q, S32 S, S32 T);
// The stream at a date and time of the stream's clock (type 6).
ERRORCODE tc_BACurrent(TC_BA_TIDE_RECORD* pTide, const TC_BA_CURRENT_RECORD* pCurrent, U32 u32Date, U32 u32Time,
                       CURRENT* pOut);
// A table for hours hours every step × 3 minutes: types 4 (flood) and 5
// (ebb) after the slack passed, 6 throughout when the event hours
// coincide.
ERRORCODE tc_BACurrents(TC_BA_TIDE_RECORD* pTide, const TC_BA_CURRENT_RECORD* pCurrent, U32 u32Date, U32 u32Time,
                        U32 u32Hours, U16 u16Step, CURRENT* pTable);
// The day's slacks and maxima, at most eleven, the rest type 8.
ERRORCODE tc_BADailyCurrents(TC_BA_TIDE_RECORD* pTide, const TC_BA_CURRENT_RECORD* pCurrent, U32 u32Date,
                             DAILY_CURRENTS* pDaily);
