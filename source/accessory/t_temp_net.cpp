// Network temperature service (see t_temp_net.h).
#include "source/accessory/t_temp_net.h"

#include <string.h>

#include "source/accessory/t_temp.h"
#include "source/base/cmd_id.h"
#include "source/common/net_types.h"
#include "source/common/u_netdest.h"
#include "source/common/u_srvmonitor.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/lsvc/lsvc.h"
#include "source/netif/netif.h"
#include "source/startup/t_alarm.h"

namespace {

// Member descriptors in the field order of tempRequestDataType. The null entry ends the list. The
// descriptor DT_TEMP_REQUEST_DATA below serialises the body by this list.
const G_DATA_TYPE* const s_requestMembers[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
// Member descriptors in the field order of tempNetworkDataType (user data, then degrees Celsius).
// The list ends with a null entry.
const G_DATA_TYPE* const s_networkMembers[] = {&DT_UNSIGNED32, &DT_FLOAT, nullptr};

constexpr U32 SERVERS = 4;
constexpr U32 SEND_TIMEOUT_MS = 500;
constexpr U32 MONITOR_TIMEOUT_MS = 60000;
// Compared with the counter's value before its increment, so the counter must already stand at 11
// for a drop. The counter is not reset after a drop, so every further consecutive failure drops
// its client too, until a send succeeds.
constexpr U32 FAILURES_BEFORE_DROP = 10;  // the one after the eleventh drops the client
constexpr U32 REMOVALS_PER_DISCONNECT = 4;

// TRUE from a successful registration with server i until it is unregistered or its connection is
// lost. Only while it is TRUE does unregistration send anything, and only then does a disconnect
// notice or time-out match that server.
BOOLEAN usingNetworkServer[SERVERS];
GMSG_ADDRESS s_aServerAddress[SERVERS];
// One server monitor per server index. Each stays SERVER_MONITOR_INVALID until set-up allocates
// one, and every use checks for that value first.
U32 s_s32ServerMonitorHandle[SERVERS] = {SERVER_MONITOR_INVALID, SERVER_MONITOR_INVALID,
                                         SERVER_MONITOR_INVALID, SERVER_MONITOR_INVALID};
// Clients of this unit's readings, each an address with the user data it registered. It stays null
// until set-up or a test reset creates it, and while it is null the client handlers and the sender
// do nothing.
NetworkDestinationsType* s_pDestinations = nullptr;
// One counter shared by all destinations. Any successful send resets it, so it counts failures in
// a row across clients, not per client.
U32 s_u32SendConsecutiveErrorCount = 0;
bool s_bSetUp = false;

const char* const s_apcMonitorNames[SERVERS] = {"T_Temp-1", "T_Temp-2", "T_Temp-3", "T_Temp-4"};

// Logs each status reply from the message layer and reports it handled. A status without a body is
// accepted silently.
BOOLEAN T_TEMP_bHandleNiceMessageAboutSomethingInThePast(MBOX, GMSG_INFO* pInfo, void*, void*) {
  const auto* s = static_cast<const GMSG_STATUS*>(pInfo->pStructMsg);
  if (s == nullptr) return TRUE;
  log_me("T_TEMP_bHandleNiceMessageAboutSomethingInThePast: MsgStatus->u32MsgId = %d MsgStatus->u32MsgStatus = %d "
         "MsgStatus->u64Token = %llu\n",
         (int)s->u32MsgId, (int)s->u32MsgStatus, (unsigned long long)s->u64Token);
  return TRUE;
}

const GMSG_MAP_INFO s_TEMP_MsgMapInfo[] = {
    {GMSG_ID_TEMP_REQUEST_DATA, &T_TEMP_bHandleNewDataRequest, &DT_TEMP_REQUEST_DATA, nullptr, nullptr},
    {GMSG_ID_TEMP_RECEIVE_DATA, &T_TEMP_bHandleDataRecieve, &DT_TEMP_NETWORK_DATA, nullptr, nullptr},
    {GMSG_ID_STATUS, &T_TEMP_bHandleNiceMessageAboutSomethingInThePast, &DT_GMSG_STATUS, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// Switching a monitor that was never allocated is skipped, so the callers need not check the
// handle.
void vMonitorActive(U32 i, BOOLEAN bActive) {
  if (s_s32ServerMonitorHandle[i] != SERVER_MONITOR_INVALID) U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle[i], bActive);
}

void vPost(void* m) {
  // When the mailbox refuses the message it is freed here. Otherwise the receiver owns it.
  if (L_MBOX_Send(M_SLPCLIENT, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void vSendConnect(U32 i) {
  auto* m = static_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(NETWORK_SERVER_CONNECT_MESSAGE)));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE;
  m->sServerAddress = s_aServerAddress[i];
  // The service and the source enum in vSendLost are chosen by offset, so server index i maps to
  // the i-th service after SERVICE_SEL_TEMP1.
  m->eService = SERVICE_SEL_TEMP1 + i;
  vPost(m);
}

void vSendLost(U32 i, U32 u32Reason) {
  auto* m = static_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(
      H_MEMORY_pvMalloc(sizeof(NETWORK_SERVER_CONNECTION_LOST_MESSAGE)));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
  m->u32SourceEnum = DIA_TEMP1_SOURCE_LOST + i;
  m->sServerAddress = s_aServerAddress[i];
  m->eConnectionLostReason = u32Reason;
  vPost(m);
}

// Sends an unregistration without waiting for a reply. usingNetworkServer is cleared only when the
// send succeeds, but the monitor is deactivated in either case, so a failed send leaves the server
// marked in use with no time-out watch.
void vUnregisterForNetworkData(U32 i, U32 u32UserData) {
  if (!usingNetworkServer[i]) return;
  const tempRequestDataType body{0, u32UserData};
  if (U_GMSG_bSendMsgNoWait(M_WTEMP, &s_aServerAddress[i], GMSG_ID_TEMP_REQUEST_DATA, &DT_TEMP_REQUEST_DATA, &body,
                            GMSG_NO_TOKEN, 0)) {
    log_me("T_TEMP_vUnregisterForNetworkData: U_GMSG_bSendMsgNoReply OK!\n");
    usingNetworkServer[i] = FALSE;
  } else {
    log_me("T_TEMP_vUnregisterForNetworkData: U_GMSG_bSendMsgNoReply failed!\n");
  }
  vMonitorActive(i, FALSE);
}

// A server index beyond the four there are names no slot: the request is
// dropped.
void vRegisterForNetworkData(const NETWORK_REGISTER_4DATA_MESSAGE* m) {
  // The server index is the user data above bit 6. For example, 0x41 gives server 1 with sensor
  // bit 1, and 0x100 gives index 4, which is refused.
  const U32 i = m->userData >> 6;
  if (i >= SERVERS) {
    log_me("T_TEMP: registration for server index %u refused\n", (unsigned)i);
    return;
  }
  if (!m->bRegister) {
    vUnregisterForNetworkData(i, m->userData);
    return;
  }
  // The old registration is dropped first, while s_aServerAddress[i] still holds the previous
  // server's address. Overwriting the address first would send the unregistration to the new
  // server.
  vUnregisterForNetworkData(i, m->userData);
  GMSG_vMakeSocketAddress(&s_aServerAddress[i], m->ip, m->port);
  const tempRequestDataType body{1, m->userData};
  if (!U_GMSG_bSendMsgNoReply(M_WTEMP, &s_aServerAddress[i], GMSG_ID_TEMP_REQUEST_DATA, &DT_TEMP_REQUEST_DATA, &body,
                              GMSG_NO_TOKEN)) {
    log_me("T_TEMP_bRegisterForNetworkData: dest address %x U_GMSG_bSendMsgNoReply failed!\n", (unsigned)m->ip);
    usingNetworkServer[i] = FALSE;
    vMonitorActive(i, FALSE);
    // A failed registration is reported as lost, with reason CONNECTION_LOST_REG_FAILED, so the
    // receiver of M_SLPCLIENT learns that slot i has no server.
    vSendLost(i, CONNECTION_LOST_REG_FAILED);
    return;
  }
  log_me("T_TEMP_bRegisterForNetworkData: dest address %x U_GMSG_bSendMsgNoReply OK!\n", (unsigned)m->ip);
  usingNetworkServer[i] = TRUE;
  // The monitor is pointed at the new address before it is activated, so its time-out names the
  // server that is now in use.
  if (s_s32ServerMonitorHandle[i] != SERVER_MONITOR_INVALID) {
    U_SERVER_MONITOR_vSetServerAddress(s_s32ServerMonitorHandle[i], &s_aServerAddress[i]);
    U_SERVER_MONITOR_vSetActive(s_s32ServerMonitorHandle[i], TRUE);
  }
  vSendConnect(i);
}

// The address of a disconnection notice or a monitor's time-out.
struct PEER_MESSAGE {
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  GMSG_ADDRESS Address;
};

// Every server slot using address a is released and reported lost. A server time-out also closes
// the message-layer link. A disconnect or client time-out also drops a as a client of this unit's
// readings and as an alarm peer. A server time-out does not touch the client list.
void vHandlePeerDisconnect(const GMSG_ADDRESS& a, bool bServerTimeout) {
  for (U32 i = 0; i < SERVERS; ++i) {
    if (!usingNetworkServer[i] || !GMSG_bAddressEqual(&s_aServerAddress[i], &a)) continue;
    usingNetworkServer[i] = FALSE;
    vMonitorActive(i, FALSE);
    if (bServerTimeout) {
      vSendLost(i, CONNECTION_LOST_TIMEOUT);
      (void)U_GMSG_bDisconnect(M_WTEMP, &a);
    } else {
      vSendLost(i, CONNECTION_LOST_DISCONNECT);
    }
  }
  if (bServerTimeout) return;
  log_me("T_TEMP_bHandlePeerDisconnect: Client connection lost!\n");
  if (s_pDestinations != nullptr) {
    // The removal with any user data is called four times for the one address.
    for (U32 n = 0; n < REMOVALS_PER_DISCONNECT; ++n) {
      (void)U_NETWORKDEST_bRegisterNetworkDestination(s_pDestinations, &a, FALSE, NETWORKDEST_ANY_USER_DATA);
    }
  }
  (void)U_ALARM_bRemovePeer(&a);
}

}  // namespace

const G_DATA_TYPE DT_TEMP_REQUEST_DATA = G_DATA_TYPE_STANDARD("DT_TEMP_REQUEST_DATA", G_DF_STRUCT, G_DU_NONE, 1,
                                                              sizeof(tempRequestDataType), 0, s_requestMembers);
const G_DATA_TYPE DT_TEMP_NETWORK_DATA = G_DATA_TYPE_STANDARD("DT_TEMP_NETWORK_DATA", G_DF_STRUCT, G_DU_NONE, 1,
                                                              sizeof(tempNetworkDataType), 0, s_networkMembers);

void T_TEMP_SetupNetworkInterface(void) {
  // s_bSetUp is set only after the mailbox registration succeeds. A call before the address is
  // ready, or after a failed registration, therefore leaves set-up to be tried again on a later
  // call.
  if (s_bSetUp || !T_ETHERNET_bIsAddressReady()) return;
  if (!U_GMSG_bRegisterMailbox(M_WTEMP, RES_TEMP, SEMA_GMSG_TEMP, s_TEMP_MsgMapInfo, TEMP_SERVICE_PORT)) {
    log_me("T_TEMP: message-layer registration on port %u failed\n", (unsigned)TEMP_SERVICE_PORT);
    return;
  }
  s_bSetUp = true;
  if (s_pDestinations == nullptr) s_pDestinations = U_NETWORKDEST_pvNew();
  for (U32 i = 0; i < SERVERS; ++i) {
    // Handles already allocated are kept, so repeated set-up after a test reset reuses the same
    // four monitors. An allocation that fails leaves that server without a time-out.
    if (s_s32ServerMonitorHandle[i] == SERVER_MONITOR_INVALID) s_s32ServerMonitorHandle[i] = U_SERVER_MONITOR_u32Allocate();
    const U32 h = s_s32ServerMonitorHandle[i];
    if (h == SERVER_MONITOR_INVALID) continue;
    U_SERVER_MONITOR_vSetUserName(h, s_apcMonitorNames[i]);
    U_SERVER_MONITOR_vSetMailbox(h, M_WTEMP);
    U_SERVER_MONITOR_vSetTimeoutInterval(h, MONITOR_TIMEOUT_MS);
  }
  log_me("T_TEMP: temperature service on port %u\n", (unsigned)TEMP_SERVICE_PORT);
}

BOOLEAN T_TEMP_bHandleNetworkMail(void* pMsg) {
  const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (g->Cmd) {
    case CMD_ID_GMSG_RECEIVE:
      // Dispatched through the map; the mail itself is ours to free below.
      (void)U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(pMsg));
      break;
    case CMD_ID_NETWORK_REGISTER_4DATA:
      vRegisterForNetworkData(static_cast<const NETWORK_REGISTER_4DATA_MESSAGE*>(pMsg));
      break;
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
      vHandlePeerDisconnect(static_cast<const MSG_SERVER_MONITOR_TIMEOUT*>(pMsg)->ServerAddress, true);
      break;
    case CMD_ID_GMSG_DISCONNECT:
    case CMD_ID_CLIENT_MONITOR_TIMEOUT:
      vHandlePeerDisconnect(static_cast<const PEER_MESSAGE*>(pMsg)->Address, false);
      break;
    default:
      // Any other command is not this file's, so it is returned undisposed for the task's own
      // handler.
      return FALSE;
  }
  H_MEMORY_vDumpMail(pMsg);
  return TRUE;
}

void T_TEMP_vUnregisterAll(void) {
  // The user data carries server index i in its high bits with sensor bit 0. Only the index
  // matters on the sending side, and the bit is passed through to the server.
  for (U32 i = 0; i < SERVERS; ++i) vUnregisterForNetworkData(i, i << 6);
}

BOOLEAN T_TEMP_bSendToNetworkDestinations(U32 u32Sensor) {
  if (s_pDestinations == nullptr) return FALSE;
  // Only the low bit selects the local sensor. For example, u32Sensor 3 sends slot 1, the
  // auxiliary reading, to clients whose user data is odd.
  const F32 t = T_TEMP_fSlotTemperature(u32Sensor & 1u);
  U32 index = 0, user = 0;
  while (const GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(s_pDestinations, &index, &user)) {
    if ((user & 1u) != (u32Sensor & 1u)) continue;
    // The client's own user data is echoed back with the reading, so the client can route it by
    // the server index in its high bits.
    const tempNetworkDataType body{user, t};
    const GMSG_ADDRESS to = *a;
    // Waits for the message layer's answer, so that a client that no longer
    // takes its readings is counted.
    if (U_GMSG_bSendMsgNoWaitAsync(M_WTEMP, &to, GMSG_ID_TEMP_RECEIVE_DATA, &DT_TEMP_NETWORK_DATA, &body,
                                   GMSG_NO_TOKEN, SEND_TIMEOUT_MS)) {
      s_u32SendConsecutiveErrorCount = 0;
      continue;
    }
    if (s_u32SendConsecutiveErrorCount++ > FAILURES_BEFORE_DROP) {
      log_me("T_TEMP_bSendToNetworkDestinations: calling U_GMSG_bDisconnect.\n");
      (void)U_GMSG_bDisconnect(M_WTEMP, &to);
      (void)U_NETWORKDEST_bRegisterNetworkDestination(s_pDestinations, &to, FALSE, NETWORKDEST_ANY_USER_DATA);
    }
  }
  // TRUE whenever the destination list exists, even if no client matched or every send failed.
  return TRUE;
}

BOOLEAN T_TEMP_bHandleNewDataRequest(MBOX, GMSG_INFO* pInfo, void*, void*) {
  const auto* r = static_cast<const tempRequestDataType*>(pInfo->pStructMsg);
  // Only requests from socket addresses are accepted, since the destination list stores where
  // readings are to be sent. A request from any other address type is ignored but still reported
  // handled.
  if (r == nullptr || pInfo->Header.SrcAddress.MsgAddressType != GMSG_ADDRESS_SOCKET) return TRUE;
  log_me("T_TEMP_bHandleNewDataRequest: request->registerFlag = %d request->u32UserData = %08x\n",
         (int)r->registerFlag, (unsigned)r->u32UserData);
  if (s_pDestinations == nullptr) return TRUE;
  (void)U_NETWORKDEST_bRegisterNetworkDestination(s_pDestinations, &pInfo->Header.SrcAddress,
                                                  (r->registerFlag & 0xFFu) != 0 ? TRUE : FALSE, r->u32UserData);
  return TRUE;
}

BOOLEAN T_TEMP_bHandleDataRecieve(MBOX, GMSG_INFO* pInfo, void*, void*) {
  const auto* d = static_cast<const tempNetworkDataType*>(pInfo->pStructMsg);
  if (d == nullptr) return TRUE;
  // The same index encoding as the registration. For example, user data 0x81 gives server 2, which
  // feeds slot SENSOR_TEMP1 + 2 (SENSOR_TEMP3).
  const U32 i = d->u32UserData >> 6;
  if (i >= SERVERS) {
    log_me("T_TEMP_bHandleDataRecieve: arrayIndex out of range!\n");
    return TRUE;
  }
  // Each reading counts as a sign of life for that server's monitor, restarting its 60-second
  // time-out.
  if (s_s32ServerMonitorHandle[i] != SERVER_MONITOR_INVALID) U_SERVER_MONITOR_vReceivedMessage(s_s32ServerMonitorHandle[i]);
  T_TEMP_vNetworkReading(SENSOR_TEMP1 + i, d->fTempCelsius);
  return TRUE;
}

BOOLEAN T_TEMP_bUsingNetworkServer(U32 u32Index) {
  return u32Index < SERVERS ? usingNetworkServer[u32Index] : FALSE;
}

U32 T_TEMP_u32NetworkDestinationCount(void) {
  if (s_pDestinations == nullptr) return 0;
  U32 index = 0, user = 0, n = 0;
  while (U_NETWORKDEST_gapNext(s_pDestinations, &index, &user) != nullptr) ++n;
  return n;
}

void T_TEMP_vResetNetworkState(void) {
  memset(usingNetworkServer, 0, sizeof usingNetworkServer);
  memset(s_aServerAddress, 0, sizeof s_aServerAddress);
  // The monitor handles are kept, and clearing s_bSetUp lets T_TEMP_SetupNetworkInterface run
  // again.
  if (s_pDestinations != nullptr) U_NETWORKDEST_pvFree(s_pDestinations);
  s_pDestinations = U_NETWORKDEST_pvNew();
  s_u32SendConsecutiveErrorCount = 0;
  s_bSetUp = false;
}
