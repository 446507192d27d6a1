// The chart-info task: the Chart Info menu's jumps of the cursor to the
// nearest port, tide station, current station or AIS target vessel, and
// the Port Info menu's port information, pilot book and panoramic photo.
// The menus' actions run on the menu task and only post messages to the
// task's mailbox (33, key TCIN); the task reads the chart cards under its
// own recovery point.
#pragma once

#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/base/types.h"
#include "source/lsvc/lsvc.h"
#include "source/navcalc/nv_calc.h"

TESSIX_PACK4_BEGIN
struct MSG_CHART_INFO_MENU {  // CMD_ID_CHART_INFO_MENU
  GENERIC_MESSAGE Header;
  U32 selection;  // 0 nearest port, 1 tide station, 2 current station, 3 target vessel
};
struct MSG_PORT_INFO_MENU {  // CMD_ID_PORT_INFO_MENU
  GENERIC_MESSAGE Header;
  U32 selection;  // 0 port information, 1 pilot book, 2 panoramic photo
};
struct MSG_CHART_INFO_REQUEST {  // CMD_ID_CHART_INFO_REQUEST
  GENERIC_MESSAGE Header;
  POINT ptMM;
  POSITION pos;
  U32 request_type;  // 0 information, 1 pilot book, 2 panoramic photo
  BOOLEAN bIsPortPos;
};
TESSIX_PACK_END

enum CHART_INFO_SELECTION : U32 {
  CHART_INFO_NEAREST_PORT = 0,
  CHART_INFO_NEAREST_TIDE = 1,
  CHART_INFO_NEAREST_CURRENT = 2,
  CHART_INFO_NEAREST_TARGET = 3
};
enum CHART_INFO_REQUEST_TYPE : U32 { CHART_INFO_REQ_INFO = 0, CHART_INFO_REQ_PILOT = 1, CHART_INFO_REQ_PHOTO = 2 };

extern const char* const Chart_Info_Text[NUMBER_OF_LANGUAGES];
extern const char* const No_Ports[NUMBER_OF_LANGUAGES];
extern const char* const No_Tide_Stations[NUMBER_OF_LANGUAGES];
extern const char* const No_Current_Stations[NUMBER_OF_LANGUAGES];
extern const char* const No_Target_Vessels[NUMBER_OF_LANGUAGES];
extern const char* const Chart_Info_Fix_Required[NUMBER_OF_LANGUAGES];

// The task (installed over the kernel's placeholder of task 32).
void T_CHART_INFO_vTask(void);

// Menu actions (menu task): each posts one message to mailbox 33.
void T_CHART_INFO_vChartInfoNearestPort(void);
void T_CHART_INFO_vChartInfoNearestTide(void);
void T_CHART_INFO_vChartInfoNearestCurrent(void);
void T_CHART_INFO_vChartInfoNearestTargetVessel(void);
void T_CHART_INFO_vPortInfoInfo(void);
void T_CHART_INFO_vPortInfoPilotBook(void);
void T_CHART_INFO_vPortInfoPanoramicPhoto(void);
// Information, pilot-book and photo requests for a point.
void T_CHART_INFO_vRequest(const POINT* pPointMM, const POSITION* pPosition);
void T_CHART_INFO_vRequestPilotBook(const POINT* pPointMM, const POSITION* pPosition);
void T_CHART_INFO_vRequestPanoramicPhoto(const POINT* pPointMM, const POSITION* pPosition, BOOLEAN bIsPortPos);

// Adds "Nearest Target Vessel" to the Chart Info menu (installed as the
// navigation's T_CHART_INFO_vAddNearestTargetVessel).
void CHART_INFO_vAddNearestTargetVessel(void);
// The port-info decision for a cursor point (chart-info task and the
// navigation task's INFO key, on the caller's thread; installed as the
// navigation's T_CHART_INFO_vHandlePortInfoMenu).
void CHART_INFO_vHandlePortInfoMenu(POINT* pPointMM, POSITION* pPosition);
// Moves the cursor to an AIS target near the position; TRUE when it did.
BOOLEAN T_CHART_INFO_bHandleAisInfoMenu(const POINT* pPointMM);

// The handlers of the two menu messages (the task calls them).
void T_CHART_INFO_vHandleChartInfoMenuSelection(U32 u32Selection);
void T_CHART_INFO_vHandlePortInfoMenuSelection(U32 u32Selection);

// A Mercator position plus the chart offset (SCON to x, SCOT to y; 0 when
// either cannot be read): x brought back into +-20038300 once, y clamped to
// +-15433198. bRemove subtracts the offset instead and leaves y unclamped.
POINT T_CHART_INFO_ptOffset(POINT pt, BOOLEAN bRemove);
