// The radar client task: on a unit without its own antenna it finds the
// radar master on the network, registers with it, joins the radar group
// and passes the master's sweeps to this unit's radar data task, mirrors
// the master's settings and state into this unit's settings, and sends the
// user's changes of the radar settings to the master. On the master itself
// it stays idle.
#pragma once

#include "source/base/types.h"
#include "source/core/t_gmsg.h"

// The task body (mailbox 64, "TRDC") and its steps, open so that a test
// can be the task's thread.
void T_RADAR_CLIENT_vTask(void);
void T_RADAR_CLIENT_vInit(void);
void T_RADAR_CLIENT_vHandleSema(S32 s32Fired);
// One message of mailbox 64 (disposed of here).
void T_RADAR_CLIENT_vHandleMessage(void* pMsg);

// The network step run at the system's start and every 10 s: find the
// master and join its group, register with it, watch the stream, or leave
// a master that went or changed.
void T_RADAR_CLIENT_vSetupNetworkInterface(void);

// A setting from the master (always TRUE). The radar settings, the range's
// gain and STC tables (SG00..SG16, SS00..SS16) and the radar's state are
// written into this unit's settings; any other key, a table index past 16,
// and values the radar cannot take are refused with a trace line.
BOOLEAN T_RADAR_CLIENT_bHandleSettingChange(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);

// One body from the radar group ('{' sweep packet, '#' 0x9C sector report),
// freed here. Sweep packets go to the radar data task only in a radar
// view and only after the same checks the master makes of the antenna's.
void T_RADAR_CLIENT_vHandleReceiveSUDP(U8* pu8Body, U32 u32Length);

// Address text to an IPv4 address (first octet in the lowest byte); 0 for
// anything but four decimal octets.
U32 T_RADAR_CLIENT_u32MakeIpFromString(const char* pcAddress);

// The client's link as it stands (for tests and the trace).
enum RADAR_CLIENT_LINK : U32 {
  RADAR_CLIENT_NOT_JOINED = 0,
  RADAR_CLIENT_JOINED = 1,
  RADAR_CLIENT_REGISTERED = 2,
};
U32 T_RADAR_CLIENT_u32Link(void);
// The master's address (first octet in the lowest byte; 0 = none).
U32 T_RADAR_CLIENT_u32MasterIp(void);
