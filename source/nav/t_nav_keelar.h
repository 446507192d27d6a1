// Contour following with the trolling-motor autopilot and the state of the
// recorded autopilot track being navigated: a contour picked on a lake
// chart becomes a path (FTC_POINTs for the autopilot, a recorded track in
// Mercator metres for the chart), which is extended, reversed and ended as
// the autopilot asks; a path shallower than 5 ft raises a question alarm.
//
// Threads: the navigation task, except the card-open handler (chart task),
// the alarm keys (alarm task) and T_NAV_KEELAR_vGetRecordedSternix
// (autopilot task). The pick and s_tFTCData are guarded by
// RES_LIMNORA_XJIMAGE (104), the contour track and the navigated-track
// state by RES_NAV_DATA (9); where both are needed, 104 is taken first.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/nav/nav_upcalls.h"
#include "source/common/menu_types.h"
#include "source/nav/t_nav.h"

enum NAV_KL_FTC_CMD : int {
  NAV_KL_FTC_START_1 = 1,
  NAV_KL_FTC_START_2 = 2,
  NAV_KL_FTC_EXTEND = 3,
  NAV_KL_FTC_REVERSE = 4,
  NAV_KL_FTC_OFFSET = 5,
  NAV_KL_FTC_END = 6,
  NAV_KL_FTC_NOTIFY_START = 7,
  NAV_KL_FTC_NOTIFY_EXTEND = 8,
  NAV_KL_FTC_NOTIFY_NEW_OFFSET = 9,
  NAV_KL_FTC_NOTIFY_REVERSE = 10,
  NAV_KL_FTC_NOTIFY_END = 11,
};

struct FTCDATA_STRUCT {
  char achPickText[32];
  int nPickDepthActual;
  int anAzimuthFromStart[2];
  int anDeeperFlag[2];
  int anUserPicked[2];
  float fCtrOffsetInMeters;
  int nOffsetSign;
  void* pKeelarStructAddr;  // the followed path; null = none
  FTC_POINT astCtrPoints[NAV_STERNIX_POINTS];
  int nCtrPoints;
  BOOLEAN bInitiatedByMe;
  BOOLEAN bReverseFTCData;
};

// The pick (shared with the go-to contour menu) and the state, for the
// go-to menu and for tests.
struct NAV_CONTOUR_PICK {
  void* s_pContourAddr;
  BOOLEAN s_bInGoToContourMenu;
  BOOLEAN s_bChartRefreshReqd;
  char sDepthoraKeelarPath[8];
  char sDepthoraKeelarPathSelected[8];
  char s_achPickText[32];
  int s_nPickDepthActual;
  int s_anAzimuthFromStart[2];
  int s_anDeeperFlag[2];
  int s_anUserPicked[2];
};
NAV_CONTOUR_PICK* T_NAV_KEELAR_pPick(void);
FTCDATA_STRUCT* T_NAV_KEELAR_pFTCData(void);
STERNIX* T_NAV_KEELAR_pContourSternix(void);
// Clears the contour state (the task's start).
void T_NAV_KEELAR_vInit(void);

void T_NAV_KEELAR_vExecuteFTCCmd(NAV_KEELAR_DATA_MSG* pMsg);
BOOLEAN T_NAV_KEELAR_bFollowContour(void* h, int nKind, float fOffset);
void T_NAV_KEELAR_vOnFTCStarted(void);
void T_NAV_KEELAR_vEndFTC(void);
void T_NAV_KEELAR_vReverseFTC(void);
void T_NAV_vHandleGoTo_ShowFollowContour(void);
void T_NAV_vClearContour(void);
void T_NAV_KEELAR_vCheckForMinDepth(void* h);
void T_NAV_KEELAR_vPlayWaterDepthAlarmSound(BOOLEAN bOn);
void T_NAV_KEELAR_vCancelFTCNavReqFromUser(void);
void T_NAV_KEELAR_vContinueFTCNavReqFromUser(void);
BOOLEAN T_NAV_KEELAR_bIsLimnoraFTCActive(void);
void T_NAV_KEELAR_vOnLimnoraCardOpen(void);
void T_NAV_KEELAR_vOnSetNewAPHeading(void);
void T_NAV_KEELAR_vOnNewAPHeadingMenuExit(S32* ps32ShownIndex, FLOATING_MENU_TYPE* pMenu);
BOOLEAN T_NAV_KEELAR_bIsSternixUnderNavigation(U32 u32Slot);
void T_NAV_KEELAR_vClearNavSternixInfo(void);
STERNIX* T_NAV_KEELAR_vGetRecordedSternix(void);
U16 T_NAV_KEELAR_u16GetOrCreateWaypointIdAtPos(const POINT* pPoint);
void T_NAV_KEELAR_vClearOffsetSternixTimer(void);
// An autopilot contour is followed (the offset countdown then sends it).
BOOLEAN T_NAV_KEELAR_bHoldsOffsetContour(void);
// The offset contour to the autopilot, after the minimum-depth test.
void T_NAV_KEELAR_vSendOffsetContour(void);
// The one-second countdown of s_nOffsetSternixTimeout: at 0 the offset
// contour is sent.
void T_NAV_KEELAR_vOffsetCountdown(void);
extern BOOLEAN s_bDisplayAPNewHeadingLine;
