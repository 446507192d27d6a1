// The unit-link driver's state and steps shared between its files. All of
// it belongs to the driver task (task 41); the atomics are also read by the
// message layer and by other tasks' readers.
#pragma once

#include <atomic>

#include "source/accessory/t_acc_comm.h"
#include "source/base/types.h"
#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/startup/t_gateway.h"

namespace gateway {

extern std::atomic<U32> s_eAccesoryStatus;
// The link's sub menu title (t_gateway.cpp); menus know a sub menu by this
// record, so its items name the same one.
extern const char* const s_txtConjunx[NUMBER_OF_LANGUAGES];
extern std::atomic<U16> s_arLocalHostStatus;
extern std::atomic<U16> s_arRemoteHostStatus;
extern std::atomic<bool> s_bUnitFound;
extern std::atomic<bool> s_bRemoteLockedOut;
extern std::atomic<bool> s_bRemoteOnLine;
extern std::atomic<bool> s_bSyncInProgress;
// Set by the message layer when the reprogramming message has been shown
// long enough; the driver's next tick restarts the link.
extern std::atomic<bool> s_bRestartRequested;
extern U32 s_tRemoteConnection;
extern U16 s_u16LocalDataRequest;
extern U16 s_u16RemoteDataRequest;
extern U16 s_arDeviceChangeStatus;
extern U32 s_u32GPS_Sources;
extern U32 s_u32TimerCtr;

// Requests to the link accessory (reply to mailbox 42).
void vRead(U16 u16Start, int nCount, U32 u32Code, U32 u32Param);
void vWrite(U16 u16Start, const U16* pu16Values, int nCount, U32 u32Code, U32 u32Param);
void vWrite1(U16 u16Register, U16 u16Value, U32 u32Code, U32 u32Param);
void vWriteHostStatus(U32 u32Code);
void vWriteDataRequest(void);
void T_GATEWAY_vSendAttnPoll(void);
void vWriteChanges(U16 u16OldHost, U16 u16OldRequest);
void vSetHostBits(U16 u16Mask, bool bSet);

// The reply rule (U_ACCESSORY_eJudgeReply): up to three tries counted in *pu32Counter, busy repeated
// without counting, exceptions 2 and 3 failing at once; frees the message.
bool T_GATEWAY_bHandleResponse(MSG_SEND_2_ACCESSORY* m, U32* pu32Counter, void (*pfnRetry)(U32, U32),
                               void (*pfnSuccess)(U32, U32, const U8*), void (*pfnFailure)(U32, U32, ACC_COMM_ERROR),
                               int nRegisters);
void T_GATEWAY_vUpdateRemoteStatus(U16 w);
void T_GATEWAY_vResetEverythingRemote(void);

// The sensor sharing (t_gateway_sensors.cpp).
void T_GATEWAY_vInitSensors(void);
void T_GATEWAY_vRemoteSensorsChanged(U16 u16Old, U16 u16New);
void T_GATEWAY_vProcessRemoteDataReq(U16 u16Request);
void T_GATEWAY_vCheckGpsOverride(bool bSendRequest);
void T_GATEWAY_vInitDepthAverage(void);
void T_GATEWAY_vUpdateDepthAverage(void);
// The temperature and depth attention registers (71, 72) of a secondary
// attention.
void T_GATEWAY_vProcessTPAttn(U16 u16Temperature);
void T_GATEWAY_vProcessDPAttn(U16 u16Depth);
// TRUE when the reply was one of the sensor sequences' (and is freed).
bool T_GATEWAY_bHandleSensorReply(MSG_SEND_2_ACCESSORY* m);
void T_GATEWAY_vHandleSensorKey(const MESSAGE_NEW_DATA* m);
void T_GATEWAY_vHandleDeviceChange(void);
void T_GATEWAY_vStartRemoteSendSequence(void);
void T_GATEWAY_vStartRemoteReceiveSequence(void);
// Local data for the other head; the message's data is freed by the caller.
void T_GATEWAY_vHandleLocalData(const GATEWAY_DATA_MESSAGE* m);

}  // namespace gateway
