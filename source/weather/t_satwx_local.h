// State of the weather view task shared by its modules. The tiles, the
// border area, the loop frames and the playback counters are written by the
// view task and by the draw callbacks (which run in the compositor's task):
// both take s_mtxOverlay around them. Flags read across tasks are atomics.
#pragma once

#include <atomic>
#include <mutex>

#include "source/common/language.h"
#include "source/graphics/g_bitmap.h"
#include "source/weather/t_satwx.h"
#include "source/weather/t_satwx_data_ring.h"

namespace satwx {

extern std::recursive_mutex s_mtxOverlay;
extern SATWX_OVERLAY_TILE s_aSatWxOverlayTiles[SATWX_OVERLAY_TILES];
extern SATWX_OVERLAY_TILE s_aLoopPlaybackImage[SATWX_LOOP_FRAMES][SATWX_OVERLAY_TILES];
extern U32 s_au32LoopPlaybackImageTimestamp[SATWX_LOOP_FRAMES];
extern U8 s_nNextLoopPlaybackImageCaptureIdx;
extern U8 s_nPlaybackLoopIdx;
extern U8 s_nPlaybackLoopCount;
extern U8 s_nLoopPlaybackRepeatCount;

extern S32 s_s32WeatherMapLeftBorder, s_s32WeatherMapUpperBorder, s_s32WeatherMapRightBorder,
    s_s32WeatherMapLowerBorder;
extern bool s_bWeatherMapBordersInited;

extern std::atomic<S32> s_s32WeatherChartPixelsPerMM;
extern std::atomic<S32> s_s32ZoomPixelsPerMM;
extern std::atomic<bool> s_bDisplayCurrentData;
extern std::atomic<U32> s_nDetailLevel;
extern std::atomic<bool> s_bWeatherLoopPlayback;
extern std::atomic<bool> s_bSavedBitmapValid;
extern std::atomic<bool> s_bDisplayRetrieveDataMsg;
// A receiver screen (diagnostics or receiver information) holds the
// information layer until EXIT.
extern std::atomic<bool> s_bInfoScreenShown;
extern std::atomic<bool> s_bPOS_mode;
extern std::atomic<bool> s_bDisplayLegend;

// Every key but the cursor and power: what an overlay of the view task takes
// (and gives back) besides the cursor key.
constexpr U32 SATWX_KEYS_BUT_CURSOR = 0xFFEF;

// The current language, the first where it is out of the tables' range.
U32 u32Language(void);

// Entry n of the global colour table, read whole (the palette may change
// while a layer draws).
inline COLOR colTable(U32 u32Entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + u32Entry); }
// The table's greys the weather screens draw with.
constexpr U32 COL_WHITE = 128, COL_LIGHT_GREY = 129, COL_DARK_GREY = 130, COL_BLACK = 131;

// Texts more than one screen of the view task shows.
extern const char* const s_txtSwxWeather[NUMBER_OF_LANGUAGES];
extern const char* const s_txtSwxWeatherView[NUMBER_OF_LANGUAGES];
extern const char* const s_txtCurrentWeather[NUMBER_OF_LANGUAGES];
extern const char* const s_txtForecastWeather[NUMBER_OF_LANGUAGES];

// The tiles of a data source: 0-2 a stored frame, any other the live tiles.
SATWX_OVERLAY_TILE* pTiles(U32 u32Source);
SATWX_DATA_SELECTION eSelection(void);
// The overlays' queues and flags back to their start (no layer is touched).
void vResetAlerts(void);
void vResetConfirmations(void);
// The shown question answered: EXIT (its pNo, then the question goes), yes
// (east: its pYes, then the question goes) or no (west: its pNo only).
enum CONF_ANSWER { CONF_EXIT, CONF_YES, CONF_NO };
void vAnswerConfirmation(CONF_ANSWER eAnswer);
// Sends a request to the data task at priority 3; freed when it cannot go.
void vSendToData(void* pMsg);

}  // namespace satwx
