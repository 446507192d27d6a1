// The unit-link driver's relay of the barometer and the downrigger
// controller between the two heads (t_gateway_relay.cpp). All of it runs in
// the driver task (task 41).
#pragma once
#include "source/accessory/t_acc_comm.h"
#include "source/base/types.h"
#include "source/common/db_types.h"
#include "source/startup/t_gateway.h"

namespace gateway {

// Reply codes of the relay's requests (private1).
enum GW_RELAY_REPLY_CODE : U32 {
  GW_RSP_WRITE_DL_CONFIG = 30,
  GW_RSP_WRITE_DL_COMMAND = 31,
  GW_RSP_WRITE_DL_ZONE = 32,
  GW_RSP_WRITE_DL_OPDATA = 33,
  GW_RSP_WRITE_DL_PROBE = 34,
  GW_RSP_READ_DL_CONFIG = 40,
  GW_RSP_READ_DL_COMMAND = 41,
  GW_RSP_READ_DL_ZONE = 42,
  GW_RSP_READ_DL_OPDATA = 43,
  GW_RSP_READ_DL_PROBE = 44,
  GW_RSP_READ_BP_ALTITUDE_UNITS = 49,
  GW_RSP_READ_BP_PRESSURE_UNITS = 50,
  GW_RSP_READ_BP_ALTITUDE_OFFSET = 51,
  GW_RSP_READ_BP_PRESSURE_OFFSET = 52,
  GW_RSP_READ_BP_BATTERY_ALARM = 53,
  GW_RSP_READ_BP_PRESSURE_ALARM = 54,
  GW_RSP_READ_BP_TREND_STATE = 55,
  GW_RSP_READ_BP_SELFTEST = 56,
  GW_RSP_READ_BP_TREND = 57,
  GW_RSP_READ_BP_SAMPLE = 58,
  GW_RSP_WRITE_BP_CONFIG = 59,
  GW_RSP_WRITE_BP_TREND = 60,
  GW_RSP_WRITE_BP_DATA = 61,
};

// The downrigger attention and send bits (GA): receive 0x00FC
// (configurations), 0x0100 (command), 0x0200 (zone alarm); send 0x1000,
// 0x2000, 0x4000 likewise.
extern U16 s_arDownRiggerAttn;

void T_GATEWAY_vInitRelay(void);
// The even-tick conditions of the sequences' downrigger steps, and whether
// a downrigger attention waits to be served.
bool T_GATEWAY_bRelayWantsSend(void);
bool T_GATEWAY_bRelayWantsRead(void);
bool T_GATEWAY_bRelayPending(void);
// One downrigger step: the send step goes on to the receive sequence, the
// read step ends with the attention poll.
void T_GATEWAY_vDownriggerSendStep(void);
void T_GATEWAY_vDownriggerReadStep(void);
// Registers 68 and 69 of the secondary attention.
void T_GATEWAY_vProcessBPAttn(U16 u16Attn);
void T_GATEWAY_vProcessDLAttn(U16 u16Attn);
// TRUE when the local data was the barometer's or downrigger's.
bool T_GATEWAY_bHandleRelayLocalData(const GATEWAY_DATA_MESSAGE* m);
// Barometer settings, SDDA and SRCE.
void T_GATEWAY_vHandleRelayKey(const MESSAGE_NEW_DATA* m);
void T_GATEWAY_vRelayRemoteStatus(U16 u16Old, U16 u16New);
// The other head newly asks for the data-request bits given.
void T_GATEWAY_vRelayDataRequest(U16 u16Newly);
void T_GATEWAY_vRelayDeviceChange(void);
// TRUE when the reply was the relay's (and is freed).
bool T_GATEWAY_bHandleRelayReply(MSG_SEND_2_ACCESSORY* m);

// Copies of the downrigger task's records in register form, taken under
// RES_DOWNLINK: configuration n (17 registers; FALSE when there is none;
// bTakePending clears its pending mark with the same lock),
// the operating data 704-717 (returns the probe count) and probe 0
// (665-669).
bool T_GATEWAY_bCopyDownriggerConfig(int n, U16* pu16Registers, bool bTakePending = false);
int T_GATEWAY_nCopyDownriggerOpData(U16* pu16Registers);
bool T_GATEWAY_bCopyProbe(U16* pu16Registers);

}  // namespace gateway
