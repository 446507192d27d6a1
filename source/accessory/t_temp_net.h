// Network temperature service of the temperature task: as a server it sends
// this unit's water and auxiliary readings to every unit that asked for
// them; as a client it asks up to four servers (chosen by the
// service-discovery client) for readings, which feed the network
// temperatures 1 to 4. Everything runs on the temperature task's thread.
#pragma once

#include "source/base/types.h"
#include "source/common/g_datatype.h"
#include "source/common/g_msg.h"

constexpr U32 GMSG_ID_TEMP_REQUEST_DATA = 0x170001;
constexpr U32 GMSG_ID_TEMP_RECEIVE_DATA = 0x170002;
constexpr U16 TEMP_SERVICE_PORT = 50624;

// Message bodies (serialised member by member by their descriptors).
struct tempRequestDataType {
  U32 registerFlag;  // 1 register, 0 unregister
  U32 u32UserData;   // server index << 6 | sensor (0 water, 1 auxiliary)
};
struct tempNetworkDataType {
  U32 u32UserData;
  F32 fTempCelsius;  // the server's offset included
};
extern const G_DATA_TYPE DT_TEMP_REQUEST_DATA;
extern const G_DATA_TYPE DT_TEMP_NETWORK_DATA;

// Once the network address is ready: the message-layer registration on
// port 50624, the destination list and the four server monitors. Tried at
// the start and at each change of IERD; done once.
void T_TEMP_SetupNetworkInterface(void);
// Handles the network commands of mailbox 24 (message-layer deliveries and
// disconnections, registrations from the service-discovery client, server
// time-outs). TRUE when the message was one of them; the message is then
// disposed of.
BOOLEAN T_TEMP_bHandleNetworkMail(void* pMsg);
// Shutdown: unregisters from every server in use.
void T_TEMP_vUnregisterAll(void);
// Sends the reading of local sensor 0 (water) or 1 (auxiliary) to every
// client that asked for that sensor.
BOOLEAN T_TEMP_bSendToNetworkDestinations(U32 u32Sensor);
// For tests: the server index is registered with a server.
BOOLEAN T_TEMP_bUsingNetworkServer(U32 u32Index);
// For tests: the entries of the destination list.
U32 T_TEMP_u32NetworkDestinationCount(void);
// For tests: forgets the network state (set-up, servers, clients) and
// starts an empty destination list, so that the handlers work without the
// message layer.
void T_TEMP_vResetNetworkState(void);

// Message handlers (the message map of mailbox 24).
BOOLEAN T_TEMP_bHandleNewDataRequest(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_TEMP_bHandleDataRecieve(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2);
