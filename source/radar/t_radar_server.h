// The radar server task: on the unit that holds the radar master role it
// owns the antenna. It opens the antenna's UDP port, follows the antenna
// through warm-up, standby, tuning and transmission, turns the radar
// settings into antenna commands, times timed transmission, watches the
// antenna with a heartbeat and passes sweeps to the radar data task. In the
// simulation and point-of-sale states it plays the recording
// "RadarRecording" instead.
#pragma once

#include "source/base/types.h"
#include "source/common/u_netdest.h"
#include "source/core/t_gmsg.h"
#include "source/radar/radar_types.h"

// The task body (mailboxes 61 "TRDS" and 63 "TRDT"): the start-up, then
// each semaphore of its wait list handled in turn. The steps are open so
// that a test can be the task's thread.
void T_RADAR_SERVER_vTask(void);
void T_RADAR_SERVER_vInit(void);
void T_RADAR_SERVER_vHandleSema(S32 s32Fired);
// One message of mailbox 61 (disposed of here).
void T_RADAR_SERVER_vHandleMessage(void* pMsg);

// One datagram from the antenna (at most RADAR_MAX_DATAGRAM bytes are
// looked at). Replies shorter than the fields they are read at, and sweep
// packets whose stated sweeps do not fit the bytes received, are dropped
// with a trace line.
void T_RADAR_SERVER_vHandleDatagram(const U8* pu8Data, U32 u32Length);

// The sweep and sector-blank messages to the radar data task.
void T_RADAR_SERVER_vSendToRadarData(const U8* pu8Packet, U32 u32Step, U32 u32SweepPosition, U32 u32DataLen,
                                     U32 u32SweepsPerRevolution, U32 u32SweepsPerPacket);
void T_RADAR_SERVER_vSendSectorBlankToRadarData(U32 u32Start, U32 u32End);

// The radar state as the task holds it (for tests and the trace).
U32 T_RADAR_SERVER_u32State(void);

// Sharing with the client units (message class 0x0F on TCP 50112; settings
// go to the clients on TCP 50113, sweeps and sector reports to the radar
// group on UDP 50881). A register request (registerFlag non-zero) enters
// its sender in the registry and sends it the 54 current settings; with
// registerFlag 0 it removes the sender.
BOOLEAN T_RADAR_SERVER_bHandleNewRegisterRequest(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);
// A client's change of one of the 19 radar settings, written into this
// unit's settings (CRXM and CRXT through the radar view's switches); other
// keys, and floats that are not numbers or park positions outside 0..360,
// are refused with a trace line.
BOOLEAN T_RADAR_SERVER_bHandleSettingChange(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);
// Registering replaces the first entry with the same address or the same
// MAC; unregistering removes the first entry with the address or the MAC
// (FALSE when there is none). FALSE also when the registry is full.
BOOLEAN T_RADAR_SERVER_bRegisterNetworkDestination(NetworkDestinationsType* pList, const GMSG_ADDRESS* pAddress,
                                                   BOOLEAN bRegister, U32 u32Mac);
// The 54 settings to a registered client, in the order a client expects.
BOOLEAN T_RADAR_SERVER_bSynchronizeNewClientControls(const GMSG_ADDRESS* pClient);
// Registered clients, clients dropped for not answering and clients that
// missed a setting and wait to be synchronised again (for tests and the
// trace).
U32 T_RADAR_SERVER_u32ClientCount(void);
U32 T_RADAR_SERVER_u32DroppedClients(void);
U32 T_RADAR_SERVER_u32ClientsOutOfStep(void);
