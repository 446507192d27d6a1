// Barometer driver: the task that owns the barometer accessory (bus address
// 1). It reads the accessory's 24-reading pressure history through the
// accessory-bus link task, keeps its own copy, publishes the sea-level
// pressure IBAR, raises and clears the rising- and falling-pressure alarms
// and the battery-low alarm, and chooses the trend arrow and weather picture
// that the barometer view and readout show. A barometer on the other
// control head feeds the same history through the load operations, which
// the unit-link task calls.
#pragma once

#include "source/base/types.h"
#include "source/common/g_types.h"
#include "source/common/view_types.h"
#include "source/ui/t_info.h"

constexpr U32 BARO_HISTORY_ENTRIES = 26;  // 0 newest sample, 1-24 the accessory's, 25 the one dropped
constexpr U32 BARO_WINDOW = 5;
constexpr U8 BARO_ADDRESS = 1;
constexpr U16 BARO_REG_COUNTDOWN = 14;
constexpr U16 BARO_REG_CONTROL = 15;
constexpr U16 BARO_REG_HISTORY = 16;
constexpr U32 BARO_HISTORY_REGISTERS = 24;
constexpr U16 BARO_CONTROL_TRENDING = 0x0082;
constexpr U16 BARO_CONTROL_PLAIN = 0x0002;
constexpr U8 BARO_SELF_TEST_BATTERY_LOW = 0x40;
constexpr U32 BARO_SAMPLE_PERIOD_MS = 300000;

// Tags of the driver's accessory requests (first private word).
enum BARO_REQUEST_TAG : U32 {
  BARO_TAG_WRITE = 1,
  BARO_TAG_SELF_TEST = 2,
  BARO_TAG_SAMPLE = 3,
  BARO_TAG_HISTORY = 4,
};

// The trend arrow and weather picture the view and readout show.
enum BARO_TREND : U32 { BARO_TREND_UP = 0, BARO_TREND_LEVEL = 1, BARO_TREND_DOWN = 2 };
enum BARO_WEATHER : U32 { BARO_WEATHER_SUN = 0, BARO_WEATHER_SUN_CLOUD = 1, BARO_WEATHER_CLOUD = 2, BARO_WEATHER_RAIN = 3 };

// The history as the view reads it (taken under the barometer lock).
struct BARO_HISTORY {
  S32 as32Entries[BARO_HISTORY_ENTRIES];  // tenths of a hectopascal
  F32 afWindow[BARO_WINDOW];              // hectopascals, 0 newest
  U16 u16HalfStep;
  S32 s32Midpoint;
};

// The task body (mailbox 22, "TX01", driver key "XX01").
void T_BAROMETER_vTask(void);
// The start-up up to the wait: registrations, the alarm mailbox, the
// palette notices, the start state.
void T_BAROMETER_vStart(void);
// One message of mailbox 22, disposed of.
void T_BAROMETER_vHandleMessage(void* pMsg);
// One expiry of the driver's timer: a sample read, or the simulation step
// in the point-of-sale state.
void T_BAROMETER_vTimerExpired(void);

// Called by the unit-link task.
void T_BAROMETER_vGatewayUnitFound(BOOLEAN bOnLine);
void T_BAROMETER_vLoadSampleData(const U16* pu16Entries);  // 26 values: entries 0-25
void T_BAROMETER_vLoadTrendData(const U16* pu16Entries);   // 24 values: entries 1-24
void T_BAROMETER_vLoadCurrentTrend(void);
void T_BAROMETER_vTrendNextSample(void);
void T_BAROMETER_vUpdateDatabase(void);
void T_BAROMETER_vCheckBarometerAlarms(U8 u8SelfTest);
void T_BAROMETER_vClearHistory(void);
void T_BAROMETER_vSyncConfig2Conjunx(void);
void T_BAROMETER_vSyncTrend2Conjunx(void);
// The "Clear History" menu action.
void T_BAROMETER_vClearHistorySel(void);

// The readout box (158 x 101, anchor its lower-left corner) drawn through
// the pointer in BBAR: the sea-level pressure, blinking while it is not
// valid; nothing without a value.
void IBRF_vRenderBarometerInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);

// The bar graph: 13 bar lengths in tenths above the graph's floor, oldest
// first, from every second history entry starting at the half-step flag;
// the middle of their range is kept as the graph middle. Under the lock.
constexpr U32 BARO_GRAPH_BARS = 13;
void T_BAROMETER_vGraphBars(S32* ps32Bars);

// The barometer view (layer 100) and the palette its bars use (entries
// 136-143: SPAL 2 blue, 3 black, else white).
void T_BAROMETER_vDrawBarometerView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_BAROMETER_vLoadPalette(U32 u32Palette);
// The readout box's small weather picture (top left) and trend arrow
// (bottom, on the picture's centre line) in the box at (x, y).
void T_BAROMETER_vPutBoxIcons(BITMAP* pBitmap, S32 x, S32 y, S32 s32Height);
constexpr U32 BARO_PALETTE_FIRST = 136;
constexpr U32 BARO_PALETTE_ENTRIES = 8;

// The view's and tests' reads.
void T_BAROMETER_vReadHistory(BARO_HISTORY* pHistory);
BARO_TREND T_BAROMETER_eTrend(void);
BARO_WEATHER T_BAROMETER_eWeather(void);
// The trend arrow and the weather picture as they stand (large for the
// view, small for the readout box).
const ICON* T_BAROMETER_pTrendingIcon(BOOLEAN bLarge);
const ICON* T_BAROMETER_pWeatherIcon(BOOLEAN bLarge);
BOOLEAN T_BAROMETER_bUnitFound(void);

// Bodies to the unit link, byte by byte: the configuration (22 bytes, high
// byte first) and history entries (little-endian signed 32-bit words).
constexpr U32 BARO_CONFIGURATION_BYTES = 22;
void T_BAROMETER_vEncodeConfiguration(U8* pu8Out, U16 u16Supr, U16 u16Suat, F32 fSbao, F32 fSbpo, F32 fSbpa,
                                      BOOLEAN bSbva, BOOLEAN bSbts, U8 u8SelfTest);
void T_BAROMETER_vEncodeEntries(U8* pu8Out, const S32* ps32Entries, U32 u32Count);

// For tests: the start state (flags, icons, history) as at the task's start.
void T_BAROMETER_vResetState(void);
