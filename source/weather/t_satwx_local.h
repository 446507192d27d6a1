// State of the weather view task shared by its modules. The tiles, the
// border area, the loop frames and the playback counters are written by the
// view task and by the draw callbacks (which run in the compositor's task):
// both take s_mtxOverlay around them. Flags read across tasks are atomics.
#pragma once

#include <atomic>
#include <mutex>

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
extern std::atomic<bool> s_bPOS_mode;
extern std::atomic<bool> s_bDisplayLegend;
// The diagnostics screen's focus item and first line shown (0 or 15),
// written by the view task, read by the draw callback.
extern std::atomic<U8> s_eDiagnosticInfo;
extern std::atomic<U8> s_u8TopLine;
// The diagnostics key tables, indexed item x 4 + direction column.
extern const SWXD_ACTION s_apAction[SWXD_INFO_COUNT * 4];
extern const SWXD_DIAGNOSTIC_INFO s_aeNextState[SWXD_INFO_COUNT * 4];

// The tiles of a data source: 0-2 a stored frame, any other the live tiles.
SATWX_OVERLAY_TILE* pTiles(U32 u32Source);
SATWX_DATA_SELECTION eSelection(void);
// Sends a request to the data task at priority 3; freed when it cannot go.
void vSendToData(void* pMsg);

}  // namespace satwx
