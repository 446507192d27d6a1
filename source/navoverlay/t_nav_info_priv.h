// The cursor info window's record, shared by the files of the window and
// its fillers; every field is read and written under RES_NAV_INFO (12).
#pragma once

#include "source/common/db_types.h"
#include "source/common/g_types.h"
#include "source/base/types.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/chart_upcalls.h"
#include "source/chartsvc/bp_types.h"
#include "source/navcalc/u_nav.h"
#include "source/navoverlay/t_nav_info.h"

namespace navinfo {

struct NAV_INFO_STATE {
  BOOLEAN bActive = FALSE;
  BOOLEAN bRetrievingData = FALSE;
  BOOLEAN bMallocedLine[NAV_INFO_MAX_LINES] = {};
  char* sLine[NAV_INFO_MAX_LINES] = {};
  DB_TEXT_RECORD psTitle = nullptr;
  U32 nIndent[NAV_INFO_MAX_LINES] = {};
  U32 nCount = 0;
  U32 nTop = 0;
  U32 nLang = 0;
  NAV_FORMAT_ENUM ePosFormat = F_DD_MM_MMM;
  BPTABLE* pPortPagesTable = nullptr;
  S32 nSiteCode = 0;
  BOOLEAN bGraphPresent = FALSE;
  BITMAP* pGraphBitmap = nullptr;
  BOOLEAN bGraphIsTideStation = FALSE;
  S32 nGraphDate = 0;
  BOOLEAN bPhotoActive = FALSE;
  BOOLEAN bPhotoPresent = FALSE;
  char* pPhotoName = nullptr;
  BITMAP* pPhotoBitmap = nullptr;
  BOOLEAN bWeatherActive = FALSE;
  const ICON* pForecastIconDay[3] = {};
  const ICON* pForecastIconNight[3] = {};
  U8 u8IconDayLineNumber[3] = {};
  U8 u8IconNightLineNumber[3] = {};
};

extern NAV_INFO_STATE s_Info;

// RES_NAV_INFO for a scope.
struct InfoLockGuard {
  InfoLockGuard() { (void)L_MUTEX_LockWait(RES_NAV_INFO); }
  ~InfoLockGuard() { (void)L_MUTEX_Unlock(RES_NAV_INFO); }
  InfoLockGuard(const InfoLockGuard&) = delete;
  InfoLockGuard& operator=(const InfoLockGuard&) = delete;
};

// Steps the graph by the days given (0: the same day again, after a change
// of palette) and draws it, "Retrieving Data" shown meanwhile; nothing
// without a graph. Called without RES_NAV_INFO held.
void vRedrawGraph(S32 s32Days);
// Gives the open window the graph of a tide (or current) station for the
// day of the date (seconds), unless it has one or shows a photo. Called
// without RES_NAV_INFO held.
void vAttachGraph(BPTABLE* pTable, U32 u32Code, BOOLEAN bTide, S32 s32Date);

// The vessel description; FALSE when a line was refused (the window closed
// or full). The caller holds RES_AIS_DATA.
BOOLEAN bFillVessel(const ais_DeviceInfo* pTarget);

}  // namespace navinfo
