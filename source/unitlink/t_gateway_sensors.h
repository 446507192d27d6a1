// The sensor blocks the unit link writes to and reads from the other head,
// and the GPS record it sends (t_gateway_sensors.cpp).
#pragma once

#include "source/base/types.h"
#include "source/common/db_types.h"

namespace gateway {

// This head's GPS as it goes into the GPS block (registers 816 on).
struct GATEWAY_GPS_POSITION_DATA {
  U32 Time;
  U16 FixType;
  U16 GpsMode;
  float Latitude;
  float Longitude;
  float HDOP;
  float EPE;
  float Altitude;
  float SpeedOvrGnd;  // knots
  float CourseOvrGnd;
  U16 NumberSatellites;
  float AgeDifferential;
  U16 ReferenceStation;
};

// One sensor block of eight registers at u16Base: B the own alarm's cancel,
// B+1 the own alarm setting, B+3 the value, B+5 the setting on the other
// head's value, B+7 that alarm's cancel.
struct SENSOR_BLOCK {
  const char* pcName;
  U16 u16Base;
  U16 q;  // data-request bit
  FOURCHARID ownSetting, remoteSetting, valueKey, readKey;
  DATA_TYPE type;
  DB_TEXT_RECORD ownText, remoteText, valueText;
  U16 u16OwnEcho, u16RemoteEcho;  // echo-guard bits of the two settings
  U32 u32WriteCode, u32ReadCode, u32ClearCode;
  U16 u16ClearRegister;
  U16* pu16Attn;            // the attention word the block's bits live in
  U16 s1, s2, k1, k2;       // send bits
  U16 r1, q1, r2, q2;       // receive bits
};
// Depth, water temperature, auxiliary temperature.
extern const SENSOR_BLOCK g_aSensorBlocks[3];

extern U16 s_arRemoteDepthAttn;
extern U16 s_arRemoteTempAttn;
extern U16 s_U16DatabaseFlags;
extern U32 s_u32GPS_Override;

// Floats on the link are two registers, high half first.
void T_GATEWAY_vPutFloat(U16* pu16Registers, F32 f);
// The float of a reply at register nRegister into *pf. A value that is no
// finite number is refused: FALSE, with a trace line naming pcWhat.
bool T_GATEWAY_bTakeFloat(const U8* pu8Reply, int nRegister, const char* pcWhat, F32* pf);

// The keys of a received GPS block (22 registers, or 46 with satellites).
void T_GATEWAY_vParseGpsPosition(const U8* pu8Reply, bool bSatellites);
// The replies of the GPS reads: the position alone (22 registers) or with
// the satellites (46).
void T_GATEWAY_vProcessGpsPosition(const U8* pu8Reply);
void T_GATEWAY_vProcessGpsSatellite(const U8* pu8Reply);
// The depth sent, averaged on each tick.
F32 T_GATEWAY_fAverageDepth(void);

}  // namespace gateway
