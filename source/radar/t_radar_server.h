// The radar server task: on the unit that holds the radar master role it
// owns the antenna. It opens the antenna's UDP port, follows the antenna
// through warm-up, standby, tuning and transmission, turns the radar
// settings into antenna commands, times timed transmission, watches the
// antenna with a heartbeat and passes sweeps to the radar data task. In the
// simulation and point-of-sale states it plays the recording
// "RadarRecording" instead.
#pragma once

#include "source/base/types.h"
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
