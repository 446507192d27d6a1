// The AIS target pool as far as the navigation uses it: the slot record's
// MMSI and its alarm working space, and the three pool operations the
// one-second update calls. Until the serial services keep an AIS pool, the
// pool here is empty (no target is ever returned).
#pragma once

#include "common/types.h"

struct aisTargetINFO {
  U32 MMSI;
};

struct ais_DeviceInfo {
  aisTargetINFO aisInfo;
  S32 ReceiveLastTime;
  BOOLEAN bAisAlarmActive;
  BOOLEAN bAisAlarmCleared;
  char sAlarmString[21];
};

// The caller holds RES_AIS_DATA (mutex 68) for all three.
BOOLEAN T_NMEA_bScanAisPoints(S32 nIndex, ais_DeviceInfo** ppAisInfo);
BOOLEAN T_NMEA_bAisCheckTimeout(ais_DeviceInfo* pAisInfo, S32 nIndex);
BOOLEAN T_NMEA_bAisHasAlarm(ais_DeviceInfo* pAisInfo);
