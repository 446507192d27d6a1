// The weather data task's tile ring around the boat, the screen tiles it
// builds for the view task, and its places, point queries, nearest searches
// and alert list.
#pragma once

#include "source/accessory/t_acc_comm.h"
#include "source/weather/satwx_overlay.h"

// ------------------------------------------------------------ tile ring
constexpr U32 SATWX_REFRESH_MS = 90000;
constexpr U16 SATWX_REG_TILE_REQUEST = 160;
constexpr U16 SATWX_REG_TILE_PART = 8192;
constexpr int SATWX_TILE_PARTS = 64;
constexpr int SATWX_PART_REGISTERS = 32;

struct READ_BLOCK_CONTROL {
  S16 s16Lat;
  S16 s16Long;
  U16 u16ResolutionCode;
  U32 u32Retries;
  U16 u16ReadSequence;
  DATA_TILE* psStorePointer;
  BOOLEAN busy;
};

// The live ring and the three loop frames (slot contents change under
// mutex 69).
DATA_TILE* T_SATWX_DATA_pRing(void);
DATA_TILE* T_SATWX_DATA_pLoopFrame(U32 u32Frame);
// All slots zeroed with bAbort set, no fetch running (start, unit found or
// lost); the fetch in hand is forgotten, so its late replies are dropped.
void T_SATWX_DATA_vResetRing(void);
// Reassigns the ring around the boat (keys ILAT, ILON); nothing when either
// is missing.
void T_SATWX_DATA_vInitInfoBoxData(void);
BOOLEAN T_SATWX_DATA_bStartReadDataBlock(DATA_TILE* pTile);
void T_SATWX_DATA_vRequestLoadWeatherDataBlock(U32 u32Unused);
void T_SATWX_DATA_vRequestTileData(U32 u32RestartRetries);
void T_SATWX_DATA_vProcessBlockData(const MSG_SEND_2_ACCESSORY* pMsg, U32 u32Unused);
void T_SATWX_DATA_vRequestTileFailure(U32 u32Unused);
// Tags 15 and 16; a reply of a fetch other than the one in hand is dropped.
void T_SATWX_DATA_vHandleTileReply(MSG_SEND_2_ACCESSORY* pMsg);
// The poll tick's part: slots due again after 90 s, and the last due one
// started when no fetch runs.
void T_SATWX_DATA_vAgeRing(void);
const READ_BLOCK_CONTROL* T_SATWX_DATA_pReadBlockControl(void);
// CMD_ID_SATWX_OVERLAY_NEW_DATA for a slot of a source to mailbox 47.
void T_SATWX_DATA_vSendNewData(const DATA_TILE* pTile);
void T_SATWX_DATA_vCaptureLoopPlaybackData(U32 u32DataCaptureIdx);

// ------------------------------------------------------------ screen tiles
// Icon sizes taken from the overlay icons at start.
void T_SATWX_DATA_vMeasureIcons(void);
U8 T_SATWX_DATA_u8CheckResolution(const POINT* pptUpperLeftMM, const POINT* pptLowerRightMM);
void T_SATWX_DATA_vSetDataResolution(U8 u8Resolution);
// Before the chart's scale (IWPM) is known the last request of each data
// source is held; T_SATWX_DATA_vAnswerHeldRequests answers them once it is.
void T_SATWX_DATA_vRequestWeatherDataOverlay(const MSG_SATWX_OVERLAY_DATA_REQUEST* pRequest);
void T_SATWX_DATA_vAnswerHeldRequests(void);
void T_SATWX_DATA_vDropHeldRequests(void);
void T_SATWX_DATA_vRequestNewDataOverlay(const MSG_SATWX_OVERLAY_NEW_DATA_REQUEST* pRequest);
// Builds one screen tile and, when any cell was found, sends the response
// and waits for its acknowledgement.
void T_SATWX_DATA_vProcessOverlayTileData(POINT ptTileULMM, POINT ptTileLRMM, S32 s32PixelsPerMM, U8 u8TileIdx,
                                          SATWX_DATA_SELECTION eSelection, U8 u8Resolution, U32 u32DataSource,
                                          U32 u32NewDataIdx);
void T_SATWX_DATA_vPostProcessIcons(int nX, int nY, U8 u8IconHeight, U8 u8IconWidth, SATWX_ICON_TYPE eType);

// ------------------------------------------------------------ places
constexpr int SATWX_PLACES = 156;
constexpr int SATWX_PLACE_RECORDS = 512;
constexpr int SATWX_PLACE_BYTES = 28;
constexpr U16 SATWX_GRID_PLACE_ID = 511;
constexpr U16 SATWX_REG_PLACES = 256;
constexpr U16 SATWX_REG_POINT = 176;
constexpr int SATWX_ALERTS = 2000;

struct MSG_SATWX_PLACE_DATA {
  GENERIC_MESSAGE header;  // CMD_ID_SATWX_PLACE_DATA
  U8 au8CityInfo[SATWX_PLACE_RECORDS][SATWX_PLACE_BYTES];
};

struct READ_POINT_CONTROL {
  S16 s16Latx16;
  S16 s16Longx16;
  U32 u32Retries;
  U16 u16CurrentConditions;
  U16 u16Advisories;
  SATWX_DATA_ACTION_SELECTION eAction;
  U16 u16CityPlaceID;
  POSITION pos;
};

// The built-in position of place i (0 to 155); installed for the
// navigation overlays.
BOOLEAN T_SATWX_DATA_bCityPosition(U32 i, POSITION* pPosition);
BOOLEAN T_SATWX_DATA_bLocateCity(U16 u16CityID, POINT ptMM, S32 s32MaxDiffMM, U8* pCityInfo);
void T_SATWX_DATA_vRequestInfoData(const POINT* pptMM, const POSITION* ppos, S32 s32MaxDiffMM);
void T_SATWX_DATA_vLocateNearestCity(POSITION pos, POINT posMM, POSITION* pCityLocation);
void T_SATWX_DATA_vLocateNearestWeather(SATWX_INFO_MENU_SELECTION eSelection);
void T_SATWX_DATA_vProcessInfoNearestWeather(SATWX_DATA_ACTION_SELECTION eAction);
// The next entry in use after *pu32Index, copied while the list is locked.
BOOLEAN T_SATWX_DATA_bScanAlertDisplayList(S32* pu32Index, WEATHER_ALERT_DATA* pAlertData);
void T_SATWX_DATA_vVerifyAlertDisplayList(void);
// Data task side.
void T_SATWX_DATA_vResetPlaces(void);
void T_SATWX_DATA_vFetchNextCityData(U32 u32Retries);
void T_SATWX_DATA_vProcessSelectedPlacesData(const MSG_SEND_2_ACCESSORY* pMsg, U32 u32Unused);
void T_SATWX_DATA_vReplacePlaces(const MSG_SATWX_PLACE_DATA* pMsg);
void T_SATWX_DATA_vRequestLoadPointData(U32 u32Unused);
void T_SATWX_DATA_vRequestPointData(U32 u32RestartRetries);
void T_SATWX_DATA_vProcessPointData(const MSG_SEND_2_ACCESSORY* pMsg, U32 u32Unused);
void T_SATWX_DATA_vRequestPointFailure(U32 u32Unused);
// Tags 14, 17 and 18.
void T_SATWX_DATA_vHandlePlaceReply(MSG_SEND_2_ACCESSORY* pMsg);
// The point exchange's state (a copy) and the ×16 values of a point.
READ_POINT_CONTROL T_SATWX_DATA_sPointControl(void);
void T_SATWX_DATA_vPointToGrid(POSITION pos, S16* ps16Latx16, S16* ps16Longx16);
// The area-of-interest pass over slot k (0 to 8) of the ring, and its
// bounds back to minimum 8, maximum 0.
void T_SATWX_DATA_vAreaOfInterest(U32 k);
void T_SATWX_DATA_vResetAreaOfInterest(void);
// The place table's record i (a copy).
void T_SATWX_DATA_vReadPlace(U32 i, U8* pu8Record);
U32 T_SATWX_DATA_u32AlertCount(void);
