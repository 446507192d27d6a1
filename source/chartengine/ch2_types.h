// Types and status words shared by the engine's card reader.
#pragma once

#include "source/common/g_types.h"
#include "source/base/types.h"
#include "source/chartcache/u_chart_cache.h"

typedef U16 UINT16;
typedef S16 SINT16;
typedef U8 UCHAR;
typedef S32 SLONG;
typedef U32 ULONG;
typedef S32 BOOL;
// FLOAT is a double, so every FLOAT field and result has double precision.
typedef double FLOAT;

// CH2_OK has the top bit set, which places it outside both the error range and the warning range
// below.
constexpr U32 CH2_OK = 0x80000000u;
constexpr U32 CH2_NOT_CHART_FILE = 0x1000810Du;
constexpr U32 CH2_DIRECTORY_FULL = 0x10008105u;
constexpr U32 CH2_NO_PORT_PAGES = 0x10008126u;
constexpr U32 CH2_NO_MORE_PORT_PAGES = 0x10008127u;
constexpr U32 CH2_RECORD_NOT_FOUND = 0x8101u;
constexpr U32 CH2_NOT_MAP_HEADER = 0x8118u;
constexpr U32 CH2_ZOOM_TOO_FINE = 0x10008101u;
constexpr U32 CH2_ZOOM_NEGATIVE = 0x10008102u;
constexpr U32 CH2_OUTSIDE_MAP = 0x10008104u;
constexpr U32 CH2_NO_EXTENT = 0x1000810Eu;
constexpr U32 CH2_OUT_OF_RANGE = 0x8105u;
constexpr U32 CH2_ZERO_DIVISOR = 0x810Bu;
constexpr U32 CH2_BAD_STEP = 0x810Eu;
constexpr U32 CH2_NO_MAP = 0x810Fu;
// A record, count or length read from the card that does not fit its file.
constexpr U32 CH2_CORRUPT = 0x8123u;

// Statuses below 0x10000000 are errors, for example CH2_RECORD_NOT_FOUND at 0x8101.
inline bool CH2_bIsError(U32 status) { return status < 0x10000000u; }
// Statuses from 0x10000000 to 0x1FFFFFFF are warnings, for example CH2_NOT_CHART_FILE; CH2_OK at
// 0x80000000 is neither.
inline bool CH2_bIsWarning(U32 status) { return status >= 0x10000000u && status <= 0x1FFFFFFFu; }

constexpr U32 CH2_CHART_MAGIC = 0x081273ABu;
constexpr U32 CH2_END_OF_CHAIN = 0xFFFFFFFFu;


// One entry of the chart list.
struct CHARTCONFIG2 {
  SINT iChartId;
  BOOL bDeviceIsRemovable;
  UCHAR ucChartSelectFileType;
};

// The text readers take the record body from sChartContext and reach the following record through
// ulNextRecordAddress.
struct RECORDCONTEXT2 {
  CHARTCONTEXT2 sChartContext;
  UINT16 usRecordType;
  UINT32 ulRecordLength;
  UCHAR ucNoOfBytesForLengthsWithinRecord;
  UINT32 ulRecordAddress;
  UINT32 ulNextRecordAddress;
};

struct LIMITS2 {
  SINT iMaxScale;
  SINT iMaxOvz;
};

struct MAPHEADER2 {
  SINT iChartDeviceId;
  SINT iMapId;
  SINT iMaxScale;
  UINT16 usMapCode;
  SINT16 usMapType;
  SLONG slLeftInMercatorMeters;
  SLONG slBottomInMercatorMeters;
  SLONG slRightInMercatorMeters;
  SLONG slTopInMercatorMeters;
  UINT16 usMapTitle;
  UINT16 usMapNotes;
  SLONG slResolutionX;
  SLONG slResolutionY;
  UINT16 usIntendedUsage;
  UINT16 usUsageLimitations;
  SINT slRangeUpper;
  SINT slRangeLower;
  UINT32 ulAddressOfSpatialDataRecordForMap;
  UINT32 ulAddrOfTheFirstMapLayerRec;
  FLOAT fMaxField;
  FLOAT fMinField;
  LIMITS2 sEnvLim;
};

struct MAPDIRECTORY2 {
  SINT iNumOfMaps;
  SINT iMaxMaps;
  MAPHEADER2* sMapHeader;
};

struct PORTPAGESCONTEXT2 {
  SINT iChartId;
  UINT32 ulBeginAddress;
  UINT32 ulEndAddress;
  UINT32 ulNextAddress;
};
