// Loading a tide or current station from the chart card: the station's
// data block (port-services items 13 and 14) is copied into the table's
// UC_Buffer and decoded into a station record on the caller's stack and
// into the table's constituent arrays, with the units converted: heights
// to millimetres, speeds to thousandths (hundredths when the constituents
// describe the speed's square root) of a knot, times from minutes to
// seconds, phases from degrees to fractions of a cycle. A secondary
// station's own corrections are read first, then its reference's constants.
//
// The records point into the table's arrays: a record is valid only until
// the next load on the same table. A failing loader leaves its record
// partly filled.
#pragma once

#include "source/chartsvc/bp_types.h"
#include "source/tides/tc_noaa_rotary.h"

// A card number that does not fit is held as this marker (eight 0xFF bytes).
bool IsNaF(const FLOAT* pSlot);
// Reads one card number at the cursor into the slot; 1 when it is the marker.
S32 IsNaN(UCHAR** ppCursor, FLOAT* pSlot);
// The marker itself.
FLOAT tc_MissingValue();

// Data kind bits.
constexpr U32 TC_KIND_UNITS = 0x03, TC_KIND_ROTARY = 0x0C, TC_KIND_METHOD = 0xF0;
constexpr U32 TC_UNITS_FEET = 1, TC_UNITS_SQUARED = 2;
constexpr U32 TC_METHOD_HARMONIC = 0x00, TC_METHOD_HARMONIC2 = 0x40, TC_METHOD_BA_CURRENT = 0x20,
              TC_METHOD_BA_FIXED = 0x80, TC_METHOD_BA_SEASONAL = 0x90;

// Station-level tide record of the harmonic method.
struct TC_NOAA_TIDE_RECORD {
  BPTABLE* pTable;
  S32 referenceTimeBase;  // seconds
  S32 stationTimeBase;
  S32 localOffset;  // LocalTimeOffset less the station time base
  FLOAT datum;      // millimetres
  // The secondary corrections: time differences in minutes, height
  // differences in millimetres.
  FLOAT hwTimeDiff, lwTimeDiff, hwRatio, lwRatio, hwHeightDiff, lwHeightDiff;
  FLOAT levels[4];  // further reference levels, millimetres
  TC_HARMONIC_STATION harmonic;
  TC_SECONDARY_TIDE secondary;
};

// Station-level current record of the harmonic method.
struct TC_NOAA_CURRENT_RECORD {
  BPTABLE* pTable;
  S32 referenceTimeBase;
  S32 stationTimeBase;
  S32 localOffset;
  FLOAT datumA, datumB;  // scaled
  // Seconds once loaded.
  FLOAT firstSlackTimeDiff, secondSlackTimeDiff, floodTimeDiff, ebbTimeDiff;
  FLOAT floodRatio, ebbRatio, floodOffset, ebbOffset;
  FLOAT floodDirection, ebbDirection;                    // the reference's, degrees as read
  FLOAT secondaryFloodDirection, secondaryEbbDirection;  // the secondary's, as read
  TC_CURRENT_STATION a, b;
  TC_SECONDARY_CURRENT secondary;
  TC_ROTARY_STATION rotary;
};

// The day parameters of an Admiralty port (computed per date): levels in
// millimetres, phases as 16.16 fractions of a cycle.
struct TC_BA_DAY_PARAMS {
  S16 meanLevel;
  S16 seasonal;
  struct {
    U32 phase;
    S16 amplitude;
  } constituents[6];  // M2, S2, K1, O1 and the two shallow-water terms
  S32 timeBase;
  S32 timeZoneDiff;  // 32 bits, as in TC_HARMONIC_STATION
};

// Monthly-value flags of an Admiralty port.
constexpr U16 TC_BA_MONTHLY_MEAN_LEVEL = 1u << 0, TC_BA_MONTHLY_SEASONAL = 1u << 13;
// Bit of parameter k (1 mean level … 14 seasonal change) of the seasonal format.
constexpr U16 tc_ba_parameter_bit(int k) { return (U16)(1u << (k - 1)); }

// Admiralty tide record: phases in degrees, amplitudes and levels in metres.
struct TC_BA_TIDE_RECORD {
  BPTABLE* pTable;
  const TC_BA_DAY_PARAMS* pDayParams;
  U16 monthly;
  S32 timeBase;  // seconds
  FLOAT phase[12][4];      // constituents 1 to 4 (M2, S2, K1, O1) per month
  FLOAT amplitude[12][4];
  FLOAT phase5[12], amplitude5[12], phase6[12], amplitude6[12];
  FLOAT meanLevel[10];
  FLOAT seasonal[12];  // the standard port's seasonal change of mean level
  FLOAT levels[4];     // MHWS, MHWN, MLWN, MLWS
  U32 referenceKind;
  U32 stationKind;
  FLOAT times[4];      // standard-port times: HW T1, HW T2, LW T1, LW T2 (seconds)
  FLOAT timeDiffs[4];  // their time differences (seconds)
  FLOAT heightDiffs[4];         // the secondary port's at MHWS, MHWN, MLWN, MLWS
  FLOAT secondarySeasonal[12];  // the secondary port's seasonal change of mean level
};

// Admiralty current record: hours −6 to +6 about high water at the
// standard port.
struct TC_BA_CURRENT_RECORD {
  BPTABLE* pTable;
  S16 timeOffset;  // the block's second word as read
  struct Row {
    FLOAT hour, firstDirection, firstRate, secondDirection, secondRate;
  } rows[13];
};

ERRORCODE tc_GetGlobalCommonConstituents(BPTABLE* pTable);
ERRORCODE tc_NOAATideDataLoad(TC_NOAA_TIDE_RECORD* pRecord, S32 s32Item, U32 u32Reference, U32 u32RefReference,
                              U32* pSize, U32* pKind);
ERRORCODE tc_SecondaryCurrentDataLoad(TC_NOAA_CURRENT_RECORD* pRecord, S32 s32Item, U32 u32Reference,
                                      UC_BUFFER* pBuffer);
ERRORCODE tc_NOAACurrentDataLoad(TC_NOAA_CURRENT_RECORD* pRecord, S32 s32Item, U32 u32Reference, U32 u32RefItemCode,
                                 U32 u32RefReference, U32* pSize, U32* pKind);
ERRORCODE tc_BATideDataLoad(TC_BA_TIDE_RECORD* pRecord, S32 s32Item, U32 u32Reference, U32 u32RefReference,
                            U32* pSize, U32* pKind);
ERRORCODE tc_BAExtraTideDataLoad(TC_BA_TIDE_RECORD* pRecord, const UCHAR* pBuffer, U32 u32Size);
ERRORCODE tc_BACurrentDataLoad(TC_BA_TIDE_RECORD* pTide, TC_BA_CURRENT_RECORD* pCurrent, S32 s32Item,
                               U32 u32Reference, U32 u32RefItemCode, U32 u32RefReference, U32* pSize, U32* pKind);

// Prepares a station-level record: the table, a local offset of 0 and the
// secondary corrections cleared. The flavour has no effect.
TC_NOAA_TIDE_RECORD* tc_InitGlobalsStruct(TC_NOAA_TIDE_RECORD* pRecord, U32 u32Flavour, BPTABLE* pTable);
TC_NOAA_CURRENT_RECORD* tc_InitGlobalsStruct(TC_NOAA_CURRENT_RECORD* pRecord, U32 u32Flavour, BPTABLE* pTable);
// The day parameters of an Admiralty port for a date (DDMMYY) and time
// (HHMMSS): each constant of the date's month where the card gives one per
// month, else its single value; a missing one gives TC_ERR_NO_DATA.
ERRORCODE tc_GetTideParamByDate(TC_BA_TIDE_RECORD* pRecord, U32 u32Date, U32 u32Time, TC_BA_DAY_PARAMS* pDay);
// The mean level of a port whose card gives it by days from springs
// (levels: the record's ten mean-level values: the days' shift, the level
// from eight days on, the levels of days 0 to 7), in metres.
ERRORCODE tc_BA_Mean_Level(S32 s32TimeBase, U32 u32Date, U32 u32Time, const FLOAT* pLevels, FLOAT* pLevel);
