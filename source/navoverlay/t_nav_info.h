// The cursor info window (installed as the T_NAV_INFO_ upward calls of the
// chart and navigation libraries): the scrolling text window over every view that
// describes the point under the cursor (its position, the waypoint there,
// and what the fillers add) or the weather at it. One record guarded by
// RES_NAV_INFO (12): the chart-info task opens and fills it, the navigation
// task offers it every key first while it is open, the view task draws it
// as layer 291.
//
// Lock order: RES_NAV_DATA (9) and RES_AIS_DATA (68) before RES_NAV_INFO;
// RES_NAV_INFO is never held across a chart read.
#pragma once

#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/common/g_types.h"
#include "source/common/key_types.h"
#include "source/base/types.h"
#include "source/common/view_types.h"
#include "source/navcalc/nv_calc.h"
#include "source/serial/ais_manager.h"

constexpr U32 NAV_INFO_MAX_LINES = 286;
// The longest text of a line that fits the text area whole.
constexpr U32 NAV_INFO_MAX_CHARS = 42;
// The text area's width in pixels and the width of one indent level.
constexpr U32 NAV_INFO_TEXT_WIDTH = 356;
constexpr U32 NAV_INFO_INDENT_PIXELS = 20;
// Lines shown at once, without and with a graph.
constexpr U32 NAV_INFO_PAGE_LINES = 9;
constexpr U32 NAV_INFO_PAGE_LINES_GRAPH = 5;

// Opens the window empty, "Retrieving Data" shown: photo mode for a
// panoramic photo, chart FALSE for the weather window.
void NAVOVERLAY_INFO_vSetup(BOOLEAN bPhoto, BOOLEAN bChart);
// Appends a line at the indent (20 pixels a level). A text too wide for the
// text area is wrapped at blanks, the continuation lines one level deeper;
// a word wider than the area is broken. FALSE when the window is closed or
// already holds 286 lines. A heap text (H_MEMORY) is freed in every case:
// the window keeps its own copy.
BOOLEAN T_NAV_INFO_bAddLine(char* pcText, BOOLEAN bMalloced, S32 s32Indent);
// Fills the window for the cursor position (Mercator metres, and degrees);
// runs on the chart-info task and stops at the first line refused.
void NAVOVERLAY_INFO_vFill(const POINT* pPointMM, const POSITION* pPosition);
// Layer draw callback of NAV_INFO_LAYER.
void T_NAV_INFO_vRender(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
// The navigation task's keys while the window is open; TRUE when used.
BOOLEAN NAVOVERLAY_INFO_bHandleKeys(MSG_KEY_CHANGE* pMsg);
// Draws the graph again after a change of the palette (the chart-info
// task's notice).
void NAVOVERLAY_INFO_vRedrawGraph(void);
// The window's tide or current graph, 460 x 180 pixels: the station's day
// predicted and drawn into the graph bitmap; FALSE without a bitmap or when
// the prediction fails. Called WITHOUT RES_NAV_INFO: the prediction reads
// the station's card, and a failed read ends the reading operation, which
// must not leave the window's lock behind.
constexpr U32 NAV_INFO_GRAPH_WIDTH = 460, NAV_INFO_GRAPH_HEIGHT = 180;
BOOLEAN T_NAV_INFO_bDrawGraph(void);
// Closes the window (the priority is not used).
void NAVOVERLAY_INFO_vReset(U32 u32Priority);
// The closing for callers that already hold RES_NAV_INFO.
void T_NAV_INFO_vResetState(void);

// The weather task's answer to a request for the weather at a point: rows
// of at most 43 characters, each forecast day's heading row "Forecast-Day n"
// or "Forecast-Night n" (n 1 to 3) in English whatever the language, and
// the icons of the three days, owned by the weather task.
constexpr U32 SWX_WEATHER_ROWS = 256;
struct SWX_WEATHER_FORMAT_STRUCT {
  U32 u32LineCount;
  char sWeatherInfo[SWX_WEATHER_ROWS][44];
  const ICON* pForecastIconDay[3];
  const ICON* pForecastIconNight[3];
};

// Appends the description of an AIS target and titles the window "Target
// Information"; the caller holds RES_AIS_DATA (68), taken before
// RES_NAV_INFO. Nothing for a null target or a closed window.
void T_NAV_INFO_vFillVessel(const ais_DeviceInfo* pTarget);
// Replaces the lines of a window opened for weather by the weather rows and
// attaches the forecast icons to the lines after their headings; the title
// becomes the text record given.
void T_NAV_INFO_vFillWeather(const SWX_WEATHER_FORMAT_STRUCT* pWeather, DB_TEXT_RECORD pTitle);

// A copy of the window's state, for the tests and the trace.
struct NAV_INFO_SNAPSHOT {
  bool bActive = false;
  bool bRetrievingData = false;
  bool bWeatherActive = false;
  bool bPhotoActive = false;
  U32 nTop = 0;
  bool bGraphPresent = false;
  S32 nGraphDate = 0;
  const char* pcTitle = nullptr;
  U8 u8IconDayLine[3] = {};
  U8 u8IconNightLine[3] = {};
  std::vector<std::string> lines;
  std::vector<U32> indents;
};
NAV_INFO_SNAPSHOT T_NAV_INFO_Snapshot(void);
