// The unit-link gateway's mail (mailbox 42): data passed to the other
// control head.
#pragma once

#include "source/base/types.h"
#include "source/lsvc/lsvc.h"

// Unit-link gateway data (mailbox 42).
enum GATEWAY_DATA_IDS : S32 {
  GW_GGA_Data = 1,
  GW_GSA_Data = 2,
  GW_GSV_Data = 3,
  GW_RMC_Data = 4,
  GW_DP_Cancel_Depth_Alarm = 31,
  GW_DP_Cancel_Remote_Depth_Alarm = 32,
  GW_HDG_Data = 53,
  GW_HDT_Data = 54,
  GW_HDM_Data = 55,
  GW_ROT_Data = 56,
};

TESSIX_PACK4_BEGIN
struct GATEWAY_DATA_MESSAGE {
  GENERIC_MESSAGE msg;  // CMD_ID_GATEWAY_DATA
  GATEWAY_DATA_IDS datatype;
  S32 datasrc;  // GPS_SOURCE_ID; ID_INVALID (0) for data of no position source
  U16 completioncode;
  U8* gwdata;  // owned and freed by the gateway task
};
TESSIX_PACK_END
