// The unit-link gateway's mail (mailbox 42): data passed to the other
// control head.
#pragma once

#include "source/base/types.h"
#include "source/lsvc/lsvc.h"

// Unit-link gateway data (mailbox 42; the navigation changes go to the
// sharing task's mailbox 43).
enum GATEWAY_DATA_IDS : S32 {
  GW_NO_DATA = 0,
  GW_GGA_Data = 1,
  GW_GSA_Data = 2,
  GW_GSV_Data = 3,
  GW_RMC_Data = 4,
  GW_BP_Unit_OnOffLine = 5,
  GW_BP_Configuration = 6,
  GW_BP_Clear_History = 7,
  GW_BP_SelfTest_Data = 8,
  GW_BP_Sample_Data = 9,
  GW_BP_Trend_Data = 10,
  GW_DL_Unit_OnOffLine = 11,
  GW_DL_SyncConfig = 12,
  GW_DL_Unit1Config = 13,  // to GW_DL_Unit6Config = 18
  GW_DL_Unit2Config = 14,
  GW_DL_Unit3Config = 15,
  GW_DL_Unit4Config = 16,
  GW_DL_Unit5Config = 17,
  GW_DL_Unit6Config = 18,
  GW_DL_Command = 19,
  GW_DL_OpData = 20,
  GW_DL_Velotherm = 21,
  // From the unit-link driver to the sharing task (mailbox 44).
  GW_GN_NavData_Attn = 22,
  GW_GN_StorageStatus_Attn = 23,
  GW_TP_Sensor_OnOffLine = 24,
  GW_TP_Aux_Sensor_OnOffLine = 25,
  GW_TP_Cancel_Temp_Alarm = 26,
  GW_TP_Cancel_Aux_Temp_Alarm = 27,
  GW_TP_Cancel_Remote_Temp_Alarm = 28,
  GW_TP_Cancel_Remote_Aux_Temp_Alarm = 29,
  GW_DP_Sensor_OnOffLine = 30,
  GW_DP_Cancel_Depth_Alarm = 31,
  GW_DP_Cancel_Remote_Depth_Alarm = 32,
  // Local navigation changes for the sharing task (mailbox 43).
  GW_ND_NavData_Command = 33,
  GW_ND_Storage_Update = 34,
  GW_ND_Storage_Request = 35,
  GW_WP_Add_Waypoint = 36,
  GW_WP_Edit_Waypoint = 37,
  GW_WP_Delete_Waypoint = 38,
  GW_WP_Target_Waypoint = 39,
  GW_WP_Grid_Waypoint = 40,
  GW_WP_Add_Waypoint2_Current = 41,
  GW_WP_MOB_Waypoint = 42,
  GW_RT_Add_Route = 43,
  GW_RT_Modify_Route = 44,
  GW_RT_Edit_Route = 45,
  GW_RT_Delete_Route = 46,
  GW_RT_Travel_Route = 47,
  GW_RT_Delete_Trackplotter_Route = 48,
  GW_ND_NavDataDelete_Command = 49,
  // Between the sharing task (erase, this head's synchronisation) and the
  // driver (the other head's synchronisation, to mailbox 44).
  GW_ND_Erase_Conjunx = 50,
  GW_ND_Local_SyncStatus = 51,
  GW_ND_Remote_SyncStatus = 52,
  GW_HDG_Data = 53,
  GW_HDT_Data = 54,
  GW_HDM_Data = 55,
  GW_ROT_Data = 56,
  // The link's menu items to the sharing task (mailbox 44): one byte, 1
  // "Start Participating", 0 "Stop Participating".
  GW_ND_Participation_Choice = 57,
  GW_LAST_DATAID = 58,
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

// Posts a one-byte notice of 1 under the data id to the unit-link gateway
// (mailbox 42), source 0; nothing is sent when no memory can be had.
void U_GATEWAY_vPostFlag(GATEWAY_DATA_IDS id);
// Posts a copy of the body (a heap block the gateway frees) under the data
// id, source 0, message priority 3; nothing is sent when no memory can be
// had.
void U_GATEWAY_vPostData(GATEWAY_DATA_IDS id, const U8* pu8Body, U32 u32Bytes);
// The same to another mailbox of the unit-link tasks.
void U_GATEWAY_vPostDataTo(MBOX mbox, GATEWAY_DATA_IDS id, const U8* pu8Body, U32 u32Bytes);
