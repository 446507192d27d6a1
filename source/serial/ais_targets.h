// AIS targets of the NMEA task: the one target pool, the collision values
// (CPA in nautical miles, TCPA in minutes) of every target against the own
// vessel, the danger test, the time-out of silent targets and the queries
// of the tasks that draw and list targets. Except T_NMEA_s32GetAisIndex,
// every function expects its caller to hold resource mutex 68
// (RES_AIS_DATA); pointers into the pool stay valid only while it is held.
#pragma once

#include "source/common/g_types.h"
#include "source/base/types.h"
#include "source/serial/ais_manager.h"

// Seconds of silence after which a target leaves the pool.
constexpr U32 AIS_TARGET_TIMEOUT_S = 960;

// The pool (s_aAisDB).
AISPOOL* T_NMEA_pAisPool(void);
// Empties the pool (the NMEA task at its start). Locks mutex 68 itself.
void T_NMEA_vAisInitPool(void);
// Recomputes the collision values under mutex 68 (taken here).
void T_NMEA_vAisUpdateCollisionValues(void);

void T_NMEA_vAisCalculateCollisionValue(void);
BOOLEAN T_NMEA_bAisHasAlarm(ais_DeviceInfo* pAisInfo);
// Drops a target silent for AIS_TARGET_TIMEOUT_S; the drop is noted for
// the target list and reported by T_NMEA_vAisReportDropped.
BOOLEAN T_NMEA_bAisCheckTimeout(ais_DeviceInfo* pAisInfo, int index);
// A target left the pool from the index (caller holds mutex 68).
void T_NMEA_vAisNoteDropped(U32 u32MMSI, S32 s32Index);
// Tells the target list (T_NAV_vDeleteTargetListIndex) of every target
// dropped since the last report. The caller must not hold mutex 68: the
// list takes mutex 10 before 68.
void T_NMEA_vAisReportDropped(void);
void T_NMEA_vCalFuturePos(POINT ptCurPointMM, double dSpeedKnots, double dCourse, double dMinutes,
                          POINT* ptFuturePointMM);
// The distance in nautical miles between two points in Mercator metres.
void T_NMEA_vCalculateDistance(S32 x1, S32 y1, S32 x2, S32 y2, double* fDistance);
BOOLEAN T_NMEA_bScanAisPoints(int nIndex, ais_DeviceInfo** ppAisInfo);
U32 T_NMEA_u32GetAisNumOfTargets(void);
S32 T_NMEA_s32GetAisIndex(U32 nMMSI);
// The text of an AIS ship and cargo type in language nLang; " " for codes without one.
void T_NMEA_vGetShipTypeStr(int nShipType, int nLang, char* pShipTypeStr);
