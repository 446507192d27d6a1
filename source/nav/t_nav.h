// The navigation task (task 16, mailbox 16, key TNAV): owns the navigation
// state of the unit (current route and track, go-to and man-overboard
// state, the recorded autopilot track followed or recorded), runs the
// one-second update, the reactions to settings changes and the navigation
// keys on its thread, and offers a few small services to other tasks.
#pragma once

#include "source/common/db_types.h"
#include "source/common/nav_types.h"
#include "source/common/net_types.h"
#include "source/base/types.h"
#include "source/common/view_types.h"
#include "source/lsvc/lsvc.h"
#include "source/navstore/navstore_upcalls.h"

// ------------------------------------------------------------ autopilot notices
enum NAV_KEELAR_CMD : int {
  NAV_KEELAR_FTC = 1,
  NAV_KEELAR_STERNIX = 2,
  NAV_KEELAR_MENU = 3,
};

enum NAV_KL_STERNIX_SUBCMD : int {
  NAV_KL_STERNIX_NAV_STARTED = 0,
  NAV_KL_STERNIX_NAV_REVERSED = 1,
  NAV_KL_STERNIX_NAV_ENDED = 2,
  NAV_KL_STERNIX_REC_STARTED = 3,
  NAV_KL_STERNIX_REC_ADD_POINT = 4,
  NAV_KL_STERNIX_REC_ENDED = 5,
  NAV_KL_STERNIX_REC_SYNC = 6,
};

enum NAV_KL_MENU_SUBCMD : int { NAV_KL_MENU_SHOW_AP_OFFSET = 0 };

enum STERNIX_TYPE : int {
  STERNIX_TYPE_NONE = 0,
  STERNIX_TYPE_REGULAR = 1,
  STERNIX_TYPE_RETRAVO = 2,
  STERNIX_TYPE_FTC = 3,
  STERNIX_TYPE_RECORDING = 4,
};

// CMD_ID_NAV_KEELAR. pData is a block of the memory partitions; the task
// frees it where the sub-command says so.
struct NAV_KEELAR_DATA_MSG {
  GENERIC_MESSAGE Header;
  int eKlCmd;
  int eKlSubCmd;
  void* pData;
};

// The pData of NAV_KL_STERNIX_NAV_STARTED, _NAV_REVERSED and _REC_SYNC.
// pSternix (a 3072-byte partition block) passes to the task.
struct STERNIX_NAV_START_MSG {
  STERNIX* pSternix;
  BOOLEAN bToStart;
  U16 nClosestTP;
  STERNIX_TYPE eSternixType;
};

// The recorded autopilot track the unit navigates or records.
struct ST_NAV_STERNIX_DATA {
  STERNIX* pSternix;  // owned by the navigation task; null = none
  BOOLEAN bToStart;
  U16 u16wpt;  // temporary marker waypoint where track navigation starts
  U32 u32ClosestTP;
  STERNIX_TYPE eSternixType;
  BOOLEAN bValidBoatPos;
  POINT ptBoatAtFTCSegStart;
};

// ------------------------------------------------------------ task
// The task's entry (installed as T_NAV_vMain); never returns.
void T_NAV_vTask(void);
// Handles one message of mailbox 16 (the caller disposes of it).
void T_NAV_vHandleMessage(GENERIC_MESSAGE* pMsg);
// One run of the start-up before the wait loop.
void T_NAV_vStartUp(void);

// ------------------------------------------------------------ small services
// The text records of the go-to and chart info menus that the task
// registers (menus are found by the address of their text records).
struct NAV_INFO_MENU_TEXTS {
  DB_TEXT_RECORD pGoToMenu;
  DB_TEXT_RECORD pGoToPoint;
  DB_TEXT_RECORD pForwardFromPoint;
  DB_TEXT_RECORD pReverseFromPoint;
  DB_TEXT_RECORD pTravelForward;
  DB_TEXT_RECORD pTravelReverse;
  const DB_TEXT_RECORD* pRoutes;     // Route0 .. Route4
  const DB_TEXT_RECORD* pRoutesNav;  // Route0_Nav .. Route4_Nav
  DB_TEXT_RECORD pWaypointInfo;
  DB_TEXT_RECORD pChartInfo;
  DB_TEXT_RECORD pViewSnapshot;
};
const NAV_INFO_MENU_TEXTS* T_NAV_pInfoMenuTexts(void);
// The entries of the Chart Info menu the INFO key opens, by which the
// chart-info task registers its actions: nearest port, tide station,
// current station, target vessel.
const DB_TEXT_RECORD* T_NAV_pChartInfoEntries(void);
// s_b_GPSDetected (installed as T_NAV_bGPSDetected).
BOOLEAN T_NAV_bGPSDetectedFlag(void);
// Registers for the navigation data service once the Ethernet address is
// ready (nothing when done already).
void T_NAV_vNetworkSetUp(void);
void T_NAV_vSetGPSDetected(BOOLEAN bDetected);
// Sets s_bUpdateHideStatus (installed as T_NAV_vActivateUpdateHideStatus,
// which the store calls too).
void NAV_vActivateUpdateHideStatus(void);
// Serves, without waiting, what the task has been signalled while a card
// import runs on it (installed as T_NAV_vServeDuringImport); nothing on any
// other task.
void NAV_vServeDuringImport(void);
BOOLEAN T_NAV_bIsBusyNotice(void);
void T_NAV_vSetBusyNotice(BOOLEAN bBusy);
void T_NAV_vStartBusy(void);
void T_NAV_vStopBusy(void);
// Draw callbacks of NOTE_LAYER: the busy notice and the formatting notice.
void T_NAV_vBusyNoticeDisplay(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void T_NAV_vBusyFormatNoticeDisplay(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);

// The auto-zoom restore timer (null until the task has started).
TIMER_INFO* T_NAV_pAutoZoomTimer(void);
// The recorded-track state; its users hold RES_NAV_DATA.
ST_NAV_STERNIX_DATA* T_NAV_pSternixData(void);
// Distance travelled while navigating (−1 not started) and the date-time
// navigation timing started (0 not started).
extern F32 s_fDistTraveled;
extern U32 s_u32NavStartTime;
// Seconds until the offset contour goes to the autopilot; 0 or less idle.
extern int s_nOffsetSternixTimeout;
