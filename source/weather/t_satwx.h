// The weather view task (task 45, mailbox 47, key TX05): the weather view
// and the chart-and-weather split view over the data task's weather, its
// 48 overlay tiles, loop playback and the draw callbacks.
#pragma once

#include "source/base/types.h"
#include "source/common/g_types.h"
#include "source/common/view_types.h"
#include "source/navcalc/u_nav.h"
#include "source/navoverlay/t_nav_info.h"
#include "source/ui/t_info.h"
#include "source/weather/satwx_overlay.h"
#include "source/weather/t_satwx_data.h"

constexpr int SATWX_OVERLAY_TILE_PIXELS = 128;

typedef U8 SATWX_WEATHER_ROW[SATWX_OVERLAY_TILE_PIXELS];
typedef U8 SATWX_ICON_ROW[SATWX_OVERLAY_TILE_PIXELS];

// One of the view task's 48 overlay tiles (128 x 128 pixels). aWeather and
// aIcons are indexed [x][y]: x from the tile's west edge, y from its south
// edge.
struct SATWX_OVERLAY_TILE {
  SATWX_DATA_HEADER Header;
  SATWX_WEATHER_ROW aWeather[SATWX_OVERLAY_TILE_PIXELS];
  SATWX_ICON_ROW aIcons[SATWX_OVERLAY_TILE_PIXELS];
};

struct MSG_SATWX_INFO_MENU {
  GENERIC_MESSAGE header;  // CMD_ID_SATWX_INFO_MENU
  SATWX_INFO_MENU_SELECTION selection;
};

// ------------------------------------------------------------ the task
// Task 45 (installed as T_SATWX_vMain).
void T_SATWX_vTask(void);
// Start-up of the task (keys, registrations, state back to its start) and
// the handling of one message of mailbox 47 (disposed of afterwards).
void T_SATWX_vInit(void);
void T_SATWX_vHandleMessage(void* pMsg);
void T_SATWX_vHandleUnitFound(BOOLEAN bUnitFound);
void T_SATWX_vUnitFound(BOOLEAN bOnOffLine);
// Weather information at a chart point (installed as T_SATWX_vRequestInfo).
void SATWX_vRequestInfo(const POINT* pptMM, const POSITION* ppos, S32 s32MaxDiffMM);
void T_SATWX_vLoadStaticImage(void);
void T_SATWX_vFreeStaticImage(void);

// ------------------------------------------------------------ overlay tiles
// Mercator x wrapped once across the date line, y clamped to the chart.
S32 T_SATWX_s32WrapX(S32 x);
S32 T_SATWX_s32ClampY(S32 y);
// Metres per pixel of a scale (pixels per metre with 20 fraction bits); 0
// when the scale is finer than a metre a pixel or not positive: no overlay
// is drawn or requested at such a scale.
S32 T_SATWX_s32MMPerPixel(S32 s32PixelsPerMM);
BOOLEAN T_SATWX_bSetMapBorders(POINT ptCenterMM, S32 s32Width, S32 s32MMPerPixel, BOOLEAN bInitBorders);
BOOLEAN T_SATWX_bInitWeatherData(void);
void T_SATWX_vUpdateAllPixelTiles(U32 u32DataSourceIdx, S32 s32PixelsPerMM);
void T_SATWX_vUpdateTileData(U8 u8TileIdx, S32 s32MMPerPixel, S32 s32PixelsPerMM);
void T_SATWX_vHandleOverlayNewData(const MSG_SATWX_OVERLAY_NEW_DATA* pMessage);
void T_SATWX_vHandleOverlayResponse(const MSG_SATWX_OVERLAY_TILE_RESPONSE* pMessage);
// The winning type of the screen tile's pixel: the largest count, on equal
// counts the strictly more severe; 0 when no type has a count.
U8 T_SATWX_u8GetPixelWeather(S32 x, S32 y, SATWX_DATA_SELECTION eSelection);
void T_SATWX_vCopyCrossHatch(SATWX_OVERLAY_TILE* pTile);
// A copy of one tile (u32Source 0-2 a loop frame, 3 the live tiles) and of
// the border area (left, upper, right, lower), each taken under the
// overlay's lock.
void T_SATWX_vReadTile(U32 u32Source, U8 u8TileIdx, SATWX_OVERLAY_TILE* pTile);
void T_SATWX_vReadBorders(S32* ps32Left, S32* ps32Upper, S32* ps32Right, S32* ps32Lower);
S32 T_SATWX_s32WeatherChartPixelsPerMM(void);

// ------------------------------------------------------------ loop playback
void T_SATWX_vCaptureLoopPlayback(void);
void T_SATWX_vReDrawLoopPlaybackTiles(void);
// The step after a full draw while playback is on.
void T_SATWX_vStepLoopPlayback(void);
struct SATWX_PLAYBACK_STATE {
  U8 u8LoopIdx;      // frame shown: 0-2 stored, 3 live
  U8 u8LoopCount;    // cycle position
  U8 u8RepeatCount;  // full draws before the next step
  U8 u8NextCapture;
};
void T_SATWX_vReadPlayback(SATWX_PLAYBACK_STATE* pState);
// For tests: the counters and the frames' time stamps set directly.
void T_SATWX_vSetPlayback(const SATWX_PLAYBACK_STATE* pState, const U32* pu32Timestamps);

// ------------------------------------------------------------ drawing
void T_SATWX_vDrawWeatherLinkView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec);
void T_SATWX_vDrawWeatherSimView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec);
void T_SATWX_vCopyBitmap(BITMAP* pDestination, const BITMAP* pSource, const WINDOW_SPECIFICATION* psWindowSpec);
// The blend of one page pixel with a weather colour: the chart keeps
// u8Alpha / 256 of each 5-6-5 channel (truncated); alpha 0 replaces it.
COLOR T_SATWX_colBlend(COLOR colPage, COLOR colWeather, U8 u8Alpha);
BOOLEAN T_SATWX_bSavedBitmapValid(void);

// ------------------------------------------------------------ keys and alert boxes
// The receiver information and diagnostic screens on layer 285: the item
// with the focus, SWXD_NONE when none is shown.
enum SWXD_DIAGNOSTIC_INFO : U32 {
  SWXD_NONE = 0,
  SWXD_SIGNAL_STRENGTH,
  SWXD_TUNER_STATUS,
  SWXD_LOCK_STATUS,
  SWXD_CN,
  SWXD_BER,
  SWXD_RS_ERRORS,
  SWXD_NCO,
  SWXD_AGC,
  SWXD_SYNC,
  SWXD_AUD,
  SWXD_SDEC_VER,
  SWXD_SWXSTK_VER,
  SWXD_CBMSTK_VER,
  SWXD_SW_VER,
  SWXD_HW_VER,
  SWXD_MMI_VER,
  SWXD_CLEAR_NVM,
  SWXD_DEBUG_VALUE,
  SWXD_INFO_COUNT
};
typedef BOOLEAN (*SWXD_ACTION)(void);
// The diagnostics key tables, four entries (north, east, south, west) per
// item; an entry past the tables has neither action nor next item.
SWXD_ACTION T_SATWX_pDiagnosticAction(U32 u32Entry);
SWXD_DIAGNOSTIC_INFO T_SATWX_eDiagnosticNextState(U32 u32Entry);

constexpr int SATWX_WARNING_RING = 50;
constexpr U8 SATWX_ADVISORY_NONE = 0x80;
// A free entry of the warning ring: apart from every code the receiver sends.
constexpr S16 SATWX_WARNING_FREE = -1;

// Keys of the overlays (confirmation, warning banner, receiver alert,
// diagnostic screens) and the queues behind them.
void T_SATWX_vHandleKeys(void* pMsg);
void T_SATWX_vHandleWarningAlertBanner(U8 u8AlertType);
// The receiver alert state (key SWXA) changed to u32Alert.
void T_SATWX_vHandleAlertMessage(U32 u32Alert);
BOOLEAN T_SATWX_bAlertRequiresDisplay(U32 u32Alert);
// What the overlays hold, for their draw callbacks and the tests.
struct SATWX_WARNING_STATE {
  BOOLEAN bBannerInUse;
  S16 as16Type[SATWX_WARNING_RING];  // received codes, or SATWX_WARNING_FREE
  U32 u32Current;
  U32 u32Next;
  U32 u32SwxAlert;
  BOOLEAN bSwxAlertShown;
  SWXD_DIAGNOSTIC_INFO eDiagnosticInfo;
  U8 u8TopLine;
};
void T_SATWX_vReadWarningState(SATWX_WARNING_STATE* pState);
// The diagnostic or information screen now on layer 285 (its own keys
// registered by its caller) and the first line of its list.
void T_SATWX_vSetDiagnosticInfo(SWXD_DIAGNOSTIC_INFO eInfo, U8 u8TopLine);

// The text of an advisory code in the current language ("Unknown
// Advisory" for every code without one).
const char* T_SATWX_pGetAdvisoryText(U32 u32WarningType);
// The banner's advisory text of a queued code; "no advisory" shows as unknown.
const char* T_SATWX_pBannerAdvisoryText(U8 u8Code);

// Draw callbacks of layers 286 (receiver alert), 287 (warning banner) and
// 308 (confirmation).
void T_SATWX_vDrawSwxAlert(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec);
void T_SATWX_vDrawWarningAlert(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec);
void T_SATWX_vRenderConf(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec);
// The title box at y = 370, centred, at least 384 x 50.
void T_SATWX_vDrawTitleBox(BITMAP* pBitmap, const char* pTitle);

// The confirmations: a question queued behind the one shown; the head
// removed; the clear-memory question and its answer.
// FALSE when the question was dropped for lack of memory.
BOOLEAN T_SATWX_bConfirmationSetup(const char* pStatement, void (*pYes)(void), void (*pNo)(void));
void T_SATWX_vCancelConf(void);
BOOLEAN T_SATWX_bConfirmClearNVM(void);
void T_SATWX_vClearNVM(void);
int T_SATWX_nQueuedConfirmations(void);

// ------------------------------------------------------------ menus and defaults
void T_SATWX_vSetDefaults(BOOLEAN bSetFactoryDefaults);
void T_SATWX_vSetupMenuItems(BOOLEAN bEnable);
// Menu actions of the information and diagnostic screens.
void T_SATWX_vRadioID(void);
void T_SATWX_vDiagnostics(void);
// Releases exactly the keys the receiver information or diagnostics took.
void T_SATWX_vReleaseInfoKeys(void);

// ------------------------------------------------------------ info texts
// The info window's text of a city from its 28-byte place record (null when
// there is none: "City Not Specified" and the position of posPoint) and of
// a grid cell from its two weather words; lines at most 43 characters.
void T_SATWX_vFormatCityWeather(U16 u16PlaceID, const U8* pu8Record, U16 u16AdvisoryData, POSITION posPoint,
                                NAV_FORMAT_ENUM ePositionFormat, SWX_WEATHER_FORMAT_STRUCT* pOut);
void T_SATWX_vFormatGridWeather(POSITION pos, U16 u16CurrentData, U16 u16AdvisoryData, BOOLEAN bValidData,
                                NAV_FORMAT_ENUM ePositionFormat, SWX_WEATHER_FORMAT_STRUCT* pOut);
// An info answer of the data task (command 100) to the open info window.
void T_SATWX_vHandleInfoResponse(void* pMessage);

// ------------------------------------------------------------ readout boxes
// The readout boxes of the readout rows (158 x 101, lower-left corner at
// *ppt): the current weather near the boat and the 30-minute forecast, from
// the area summary keys IXCC, IXCL, IXCV, IXCW, IXFS and IXFW. Published
// under BWLC and BWLF while the receiver is present.
void T_SATWX_vRenderSatWxCurrentInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
void T_SATWX_vRenderSatWxForecastInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
// "Retrieving Data" on layer 285 of both weather views (TRUE) or taken down
// with whatever screen held that layer (FALSE); the saved picture goes stale
// either way.
void T_SATWX_vDisplayRetrievingDataMsg(BOOLEAN bOn);
void T_SATWX_vDrawRetrievingData(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec);

// ------------------------------------------------------------ legends
// The legend layers (264 on the weather view, 265 on the split view) set
// anew from the legend setting, the product shown and the point-of-sale
// state; the views redrawn.
void T_SATWX_vSetLegend(void);
// The legend bars along the bottom of the screen, above the readout row;
// they draw at fixed screen positions whatever the window.
void T_SATWX_vDrawCurrentLegend(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec);
void T_SATWX_vDrawForecastLegend(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec);
// The no-data sample: pixels of the 12 x 12 square inside the box whose
// lower-left corner is (x, y) set to 0x0007 where (x XOR y) AND 7 is 0,
// kept inside the bitmap's buffer.
void T_SATWX_vDrawLegendCrossHatch(BITMAP* pBitmap, S32 x, S32 y);

// ------------------------------------------------------------ receiver screens
constexpr U8 SWXD_LINES = 30;
constexpr U8 SWXD_LINES_PER_PAGE = 15;

// The receiver values the diagnostics lines show, as the status readers give
// them.
struct SWXD_VALUES {
  U16 u16SignalStrength;
  U8 au8Tuner[3];
  U8 au8Lock[6];
  U8 au8CN1[2], au8CN2[2];
  U16 au16BER[3], au16RS[3];
  U16 au16NCO1[2], au16NCO2[2], au16NCOTerr[2];
  U8 au8AGC[2];
  U8 u8Sync, u8Aud;
  U8 au8SDEC[4], au8SwxStk[4], au8CBMStk[4], au8SWMod[4];
  U8 u8HW;
  U8 u8Debug;
  char acVersion[20];  // the unit's own software version, terminated
  U16 u16SoftwareVersionx1000;
};
// One of the 30 diagnostics lines: its item, its label (null on a value
// line) and its value text ("" where the line shows none).
constexpr int SWXD_VALUE_SIZE = 48;
struct SWXD_LINE {
  SWXD_DIAGNOSTIC_INFO eItem;
  const char* pcLabel;
  char acValue[SWXD_VALUE_SIZE];
};
void T_SATWX_vReadDiagnostics(SWXD_VALUES* pValues);
// Line u8Line (0-29; any other gives item SWXD_NONE and no text).
void T_SATWX_vFormatDiagnosticsLine(const SWXD_VALUES* pValues, U8 u8Line, SWXD_LINE* pLine);
// Bounded lookups of the status letters and the signal strength.
char T_SATWX_cLockLetter(U8 u8Lock);
char T_SATWX_cAntennaLetter(U8 u8Antenna);
const char* T_SATWX_pcSignalStrength(U16 u16Signal);
const ICON* T_SATWX_pSignalStrengthIcon(U16 u16Signal);
// The BCD word's value: d3 x 100 + d2 x 10 + d1 + d0 x 0.1.
F32 T_SATWX_fBCD(U16 u16Word);
// The service's state as shown on the information screen.
const char* T_SATWX_pcConnectionText(CONNECTION_STATUS eStatus);
// The radio ID: the eight bytes with a terminator after them.
void T_SATWX_vRadioIDText(const char* pcHwid, char* pcText);
// The debug switch of the diagnostics screen and the two screens' draw
// callbacks.
BOOLEAN T_SATWX_bToggleDebug(void);
void T_SATWX_vDrawDiagnostics(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec);
void T_SATWX_vDrawRadioID(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec);
// The weather window's corner: signal bars, the product shown and, in loop
// playback on a stored frame, its time.
void T_SATWX_vDrawSignalStrengthandLabel(BITMAP* pBitmap, const WINDOW_SPECIFICATION* psWindowSpec);
