// Position sharing between units: as a server the NMEA task forwards the
// sentences of its local sources to the units registered for them; as a
// client it registers with one server and parses what arrives as its
// network GPS.
#include <stdlib.h>
#include <string.h>

#include "source/base/cmd_id.h"
#include "source/common/language.h"
#include "source/common/net_types.h"
#include "source/common/u_netdest.h"
#include "source/common/u_srvmonitor.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/serial/t_nmea.h"
#include "source/startup/t_alarm.h"
#include "source/ui/u_menu.h"

namespace {

// Message IDs exchanged between this task on a server and on its clients. REQUEST carries
// DT_REQUEST; the other three carry a string pointer.
constexpr U32 GMSG_ID_NMEA_REQUEST_DATA = 0x160001;
constexpr U32 GMSG_ID_NMEA_SEND_DIAG_GPS_DATA = 0x160002;
constexpr U32 GMSG_ID_NMEA_SEND_CHART_GPS_DATA = 0x160003;
constexpr U32 GMSG_ID_NMEA_RECEIVE_DATA = 0x160004;
// The longest wait for each send of one sentence to one client.
constexpr U32 NMEA_SEND_TIMEOUT_MS = 250;
// A client is dropped at its twelfth failed send in a row.
constexpr U32 NMEA_SEND_FAILURES_ALLOWED = 10;

// The register flag then the source: two U32 values in 8 bytes, laid out as bRequest builds them.
const G_DATA_TYPE* const s_aRequestMembers[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_REQUEST =
    G_DATA_TYPE_STANDARD("DT_NMEA_REQUEST_DATA_TYPE", G_DF_STRUCT, G_DU_NONE, 1, 8, 0, s_aRequestMembers);

// One client's data; the destination list keeps its slot number + 1.
struct CLIENT_SLOT {
  // The slot is free when false. Its data is read only through pClient, which checks this flag.
  bool bUsed;
  NMEA_CLIENT_DATA_TYPE data;
};
// Slot i belongs to user value i + 1 in the destination list, so a value of 0 can mean no client.
CLIENT_SLOT s_aClients[NETWORKDEST_SLOTS] = {};

// TRUE while this unit is registered as a client of the server at s_sServerAddress.
BOOLEAN s_bUsingNetworkServer = FALSE;
GMSG_ADDRESS s_sServerAddress{};

// Every language gets the same text.
#define SHARE_TEXT(name, text)                                                                   \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
SHARE_TEXT(s_txtNav, "Nav");
SHARE_TEXT(Heading_Offset, "Heading Offset");
SHARE_TEXT(Heading_Line, "Heading Line");

// The layout both messages share: the address follows the header and the mailbox.
struct PEER_MESSAGE {  // CMD_ID_GMSG_DISCONNECT and CMD_ID_CLIENT_MONITOR_TIMEOUT
  GENERIC_MESSAGE Header;
  MBOX Mailbox;
  GMSG_ADDRESS Address;
};

// Compares the IP address and port only.
bool bSameSocket(const GMSG_ADDRESS& a, const GMSG_ADDRESS& b) {
  return a.uAddr.Socket.u32Address == b.uAddr.Socket.u32Address && a.uAddr.Socket.u32Port == b.uAddr.Socket.u32Port;
}

// Takes the first free slot, with diagnostic mode off and no failures, and returns its user value
// of 1 to NETWORKDEST_SLOTS. Returns 0 when every slot is used.
U32 u32NewClient(GPS_SOURCE_ID eSource) {
  for (U32 i = 0; i < NETWORKDEST_SLOTS; ++i) {
    if (s_aClients[i].bUsed) continue;
    s_aClients[i] = CLIENT_SLOT{true, NMEA_CLIENT_DATA_TYPE{eSource, FALSE, 0}};
    return i + 1;
  }
  return 0;
}

// Returns null for 0, for a value past the table, or for a freed slot.
NMEA_CLIENT_DATA_TYPE* pClient(U32 u32UserData) {
  if (u32UserData == 0 || u32UserData > NETWORKDEST_SLOTS || !s_aClients[u32UserData - 1].bUsed) return nullptr;
  return &s_aClients[u32UserData - 1].data;
}

// The list entry of the address: its user value, 0 when absent.
U32 u32Find(const GMSG_ADDRESS& address) {
  NetworkDestinationsType* list = T_NMEA_pNetworkDestinations();
  if (list == nullptr) return 0;
  U32 index = 0, user = 0;
  // Walks the list with index as its cursor; the first entry on the same socket wins.
  while (const GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(list, &index, &user)) {
    if (bSameSocket(*a, address)) return user;
  }
  return 0;
}

// Removes the address from the list and frees its client data.
bool bRemove(const GMSG_ADDRESS& address) {
  // Registering with FALSE takes the entry off the list. The slot is freed whatever that call
  // returns.
  const U32 user = u32Find(address);
  if (user == 0) return false;
  (void)U_NETWORKDEST_bRegisterNetworkDestination(T_NMEA_pNetworkDestinations(), &address, FALSE, user);
  if (user <= NETWORKDEST_SLOTS) s_aClients[user - 1].bUsed = false;
  return true;
}

// A sent message belongs to the receiving mailbox; a refused one is freed here.
void vToSlpClient(void* pvMessage) {
  if (L_MBOX_Send(M_SLPCLIENT, pvMessage, 3, 0) != lsSUCCESS) H_MEMORY_vFree(pvMessage);
}

// Mails M_SLPCLIENT that the connection to the GPS server was lost, with the reason.
void vConnectionLost(const GMSG_ADDRESS& server, U32 u32Reason) {
  auto* m = static_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(NETWORK_SERVER_CONNECTION_LOST_MESSAGE)));
  if (m == nullptr) return;
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
  m->u32SourceEnum = DIA_GPS_SOURCE_LOST;
  m->sServerAddress = server;
  m->eConnectionLostReason = u32Reason;
  vToSlpClient(m);
}

// Mails M_SLPCLIENT that a GPS service connection to the server was made.
void vConnected(const GMSG_ADDRESS& server) {
  auto* m = static_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(NETWORK_SERVER_CONNECT_MESSAGE)));
  if (m == nullptr) return;
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE;
  m->sServerAddress = server;
  m->eService = SERVICE_SEL_GPS;
  vToSlpClient(m);
}

// When activating, points the server monitor at s_sServerAddress, then switches it on or off.
// Nothing happens when there is no monitor.
void vMonitor(BOOLEAN bActive) {
  const U32 monitor = T_NMEA_u32ServerMonitor();
  if (monitor == SERVER_MONITOR_INVALID) return;
  if (bActive) U_SERVER_MONITOR_vSetServerAddress(monitor, &s_sServerAddress);
  U_SERVER_MONITOR_vSetActive(monitor, bActive);
}

// Flag 1 with a source registers; flags 0 and 0 unregister, since the server's handler treats any
// flag other than 1 as removal.
BOOLEAN bRequest(U32 u32Register, U32 u32Source) {
  const U32 body[2] = {u32Register, u32Source};
  return U_GMSG_bSendMsgNoReply(M_NMEA, &s_sServerAddress, GMSG_ID_NMEA_REQUEST_DATA, &DT_REQUEST, body, 0);
}

void vClearServer(void) {
  vMonitor(FALSE);
  s_sServerAddress.uAddr.Socket.u32Address = 0;
  s_sServerAddress.uAddr.Socket.u32Port = 0;
}

// Sends the unregistration. The flag clears only when the send succeeds, but the monitor stops and
// the address is cleared either way.
void vUnregister(void) {
  if (!s_bUsingNetworkServer) return;
  if (bRequest(0, 0)) {
    s_bUsingNetworkServer = FALSE;
  } else {
    log_me("T_NMEA_vUnregisterForNetworkData: U_GMSG_bSendMsgNoReply failed!\n");
  }
  vClearServer();
}

// On register, a userData of 0 asks the server for its external GPS, and anything else for its
// internal one; an existing registration is dropped first. Success starts the monitor, tells
// M_SLPCLIENT, and asks for diagnostic sentences when the current view is a test or diagnostic
// one; failure reports the loss. In both cases the source choice returns to auto select, the
// network port reads as disconnected, the compass is forgotten and both heading menu items are
// removed.
void vHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* m) {
  if (m->bRegister) {
    const U32 source = m->userData == 0 ? ID_EXTERNAL_GPS : ID_INTERNAL_GPS;
    if (s_bUsingNetworkServer) vUnregister();
    GMSG_vMakeSocketAddress(&s_sServerAddress, m->ip, m->port);
    if (!bRequest(1, source)) {
      log_me("T_NMEA_bRegisterForNetworkData: U_GMSG_bSendMsgNoReply failed!\n");
      s_bUsingNetworkServer = FALSE;
      vMonitor(FALSE);
      vConnectionLost(s_sServerAddress, CONNECTION_LOST_REG_FAILED);
      log_me("T_NMEA_bHandleServerConnection GPS Registration failed");
    } else {
      s_bUsingNetworkServer = TRUE;
      vMonitor(TRUE);
      vConnected(s_sServerAddress);
      log_me("T_NMEA_bRegisterForNetworkData: U_GMSG_bSendMsgNoReply OK!\n");
      S32 view = 0;
      (void)H_DATABASE_bFetchS32(FCID("CVEW"), &view);
      T_NMEA_vRequestGPSMessageDetail(view == IN_LINE_TEST_LAYER || view == DIAGNOSTIC_GPS_CARTOGRAPHY ? TRUE : FALSE);
    }
  } else {
    vUnregister();
  }
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SGPP"), ID_AUTO_SELECT, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 0, P_NORMAL, D_UNITS, nullptr, DB_NO_TIMEOUT);
  if (NMEA_PORT_INFO* network = T_NMEA_pPortInfo(ID_NETWORK_GPS)) network->eGPSType = GPS_TYPE_DISCONNECTED;
  T_NMEA_vForgetCompass();
  (void)U_MENU_bUnregisterMainMenuItem(Heading_Offset, s_txtNav);
  (void)U_MENU_bUnregisterMainMenuItem(Heading_Line, s_txtNav);
}

// A peer that is this unit's server ends the client role. A server-monitor timeout reports the
// loss, disconnects and stops there; a disconnect reports the loss and carries on. Without a
// server-monitor timeout, the peer is then also dropped as a client of this unit, along with its
// alarm peer, if it was registered.
void vHandlePeerDisconnect(const GMSG_ADDRESS& peer, bool bMonitorTimeout) {
  if (s_bUsingNetworkServer && bSameSocket(peer, s_sServerAddress)) {
    s_bUsingNetworkServer = FALSE;
    vMonitor(FALSE);
    if (bMonitorTimeout) {
      vConnectionLost(peer, CONNECTION_LOST_TIMEOUT);
      (void)U_GMSG_bDisconnect(M_NMEA, &peer);
      return;
    }
    vConnectionLost(peer, CONNECTION_LOST_DISCONNECT);
  }
  if (bMonitorTimeout) return;
  log_me("T_NMEA_bHandlePeerDisconnect: Client connection lost!\n");
  if (bRemove(peer)) (void)U_ALARM_bRemovePeer(&peer);
}

}  // namespace

// Returns null for a null address or for one not on the destination list.
NMEA_CLIENT_DATA_TYPE* T_NMEA_pClientData(const GMSG_ADDRESS* pAddress) {
  return pAddress == nullptr ? nullptr : pClient(u32Find(*pAddress));
}

// TRUE when any client of this source has asked for diagnostic sentences.
BOOLEAN T_NMEA_bClientWantsDiag(GPS_SOURCE_ID eSourceID) {
  for (const CLIENT_SLOT& c : s_aClients) {
    if (c.bUsed && c.data.gpsSourceID == eSourceID && c.data.bDiagMode) return TRUE;
  }
  return FALSE;
}

// Sends the sentence to each client registered for the source. Returns TRUE when at least one send
// went out.
BOOLEAN T_NMEA_bSendToNetworkDestinations(const char* pcSentence, GPS_SOURCE_ID eSourceID) {
  NetworkDestinationsType* list = T_NMEA_pNetworkDestinations();
  if (list == nullptr || pcSentence == nullptr) return FALSE;
  // The message layer takes strings on 4-byte boundaries.
  alignas(4) char text[NMEA_SENTENCE_MAX + 8];
  const size_t length = strnlen(pcSentence, sizeof text);
  // strnlen stops at the buffer size, so only a sentence that fits with its terminator gets past
  // this check; any other returns FALSE unsent.
  if (length >= sizeof text) return FALSE;
  memcpy(text, pcSentence, length + 1);
  const char* body = text;
  BOOLEAN sent = FALSE;
  U32 index = 0, user = 0;
  while (const GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(list, &index, &user)) {
    NMEA_CLIENT_DATA_TYPE* client = pClient(user);
    if (client == nullptr || client->gpsSourceID != eSourceID) continue;
    const GMSG_ADDRESS peer = *a;
    if (U_GMSG_bSendMsgNoWaitAsync(M_NMEA, &peer, GMSG_ID_NMEA_RECEIVE_DATA, &DT_PTR_TO_STRING, &body, 0,
                                   NMEA_SEND_TIMEOUT_MS)) {
      // A success resets the client's failure count.
      client->u32SendFailures = 0;
      sent = TRUE;
      continue;
    }
    // Failures are counted per client: a vanished client is dropped without
    // delaying the others.
    if (client->u32SendFailures++ > NMEA_SEND_FAILURES_ALLOWED) {
      log_me("T_NMEA_bSendToNetworkDestinations: U_GMSG_bSendMsgNoReply failed\n");
      (void)U_GMSG_bDisconnect(M_NMEA, &peer);
      (void)bRemove(peer);
    }
  }
  return sent;
}

// The server's handling of REQUEST, whose body is the register flag and the source. Only socket
// senders count. Every request first removes the sender, so a second registration replaces the
// first and flag 0 only removes. Always returns TRUE.
BOOLEAN T_NMEA_bHandleNewDataRequest(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2) {
  (void)mbox, (void)pvParam1, (void)pvParam2;
  if (pInfo == nullptr || pInfo->pStructMsg == nullptr) return TRUE;
  const U32* request = static_cast<const U32*>(pInfo->pStructMsg);
  const U32 registerFlag = request[0], source = request[1];
  log_me("T_NMEA_bHandleNewDataRequest: nmeaRequest->registerFlag = %d nmeaRequest->source = %d\n", (int)registerFlag,
         (int)source);
  const GMSG_ADDRESS sender = pInfo->Header.SrcAddress;
  if (sender.MsgAddressType != GMSG_ADDRESS_SOCKET) return TRUE;
  // A client that registers again replaces its entry.
  (void)bRemove(sender);
  if (registerFlag != 1) return TRUE;
  const U32 user = u32NewClient((GPS_SOURCE_ID)source);
  // With every slot taken, the sender stays unregistered.
  if (user == 0) {
    log_me("T_NMEA_bHandleNewDataRequest: no room for client %08X", sender.uAddr.Socket.u32Address);
    return TRUE;
  }
  if (!U_NETWORKDEST_bRegisterNetworkDestination(T_NMEA_pNetworkDestinations(), &sender, TRUE, user)) {
    // A failed list registration frees the slot again.
    s_aClients[user - 1].bUsed = false;
  }
  return TRUE;
}

// Records the detail a client asked for and reruns the sentence setup of the serial port that
// feeds it. An unknown sender is only logged.
BOOLEAN T_NMEA_bSetClientDetail(GMSG_INFO* pInfo, BOOLEAN bDiagnostic) {
  if (pInfo == nullptr) return TRUE;
  NMEA_CLIENT_DATA_TYPE* client = T_NMEA_pClientData(&pInfo->Header.SrcAddress);
  if (bDiagnostic) {
    log_me("T_NMEA_bHandleFullGPSData: pClientData = (%d,%d)\n", client ? (int)client->gpsSourceID : 0,
           client ? (int)client->bDiagMode : 0);
  } else {
    log_me("T_NMEA_bHandleBriefGPSData: pClientData = (%d,%d)\n", client ? (int)client->gpsSourceID : 0,
           client ? (int)client->bDiagMode : 0);
  }
  if (client == nullptr) return TRUE;
  client->bDiagMode = bDiagnostic;
  NMEA_PORT_INFO* port = T_NMEA_pPortInfo(client->gpsSourceID);
  if (port != nullptr && port->ePortType == NMEA_PORT_TYPE_SERIAL) T_NMEA_vSetupSentences(port, -3);
  return TRUE;
}

// On the client side, every arriving message is reported to the server monitor, even an empty one.
// The sentence is copied into a new block and mailed to this task as CMD_ID_NETWORK_NMEA_MESSAGE;
// if that fails, both blocks are freed.
BOOLEAN T_NMEA_bHandleDataRecieve(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2) {
  (void)mbox, (void)pvParam1, (void)pvParam2;
  const U32 monitor = T_NMEA_u32ServerMonitor();
  if (monitor != SERVER_MONITOR_INVALID) U_SERVER_MONITOR_vReceivedMessage(monitor);
  if (pInfo == nullptr || pInfo->pStructMsg == nullptr) return TRUE;
  const char* text = *static_cast<char* const*>(pInfo->pStructMsg);
  if (text == nullptr) return TRUE;
  // The header followed by the pointer to the copied sentence.
  struct NETWORK_NMEA {
    GENERIC_MESSAGE header;
    char* pcSentence;
  };
  auto* m = static_cast<NETWORK_NMEA*>(H_MEMORY_pvMalloc(sizeof(NETWORK_NMEA)));
  const size_t length = strlen(text) + 1;
  char* copy = static_cast<char*>(H_MEMORY_pvMalloc((U32)length));
  if (m == nullptr || copy == nullptr) {
    if (m != nullptr) H_MEMORY_vFree(m);
    if (copy != nullptr) H_MEMORY_vFree(copy);
    return TRUE;
  }
  memcpy(copy, text, length);
  memset(&m->header, 0, sizeof m->header);
  m->header.Cmd = CMD_ID_NETWORK_NMEA_MESSAGE;
  m->pcSentence = copy;
  if (L_MBOX_Send(M_NMEA, m, 3, 0) != lsSUCCESS) {
    H_MEMORY_vFree(copy);
    H_MEMORY_vFree(m);
  }
  return TRUE;
}

// Client side only: asks the server for diagnostic or chart sentences, sending an empty string as
// the body.
void T_NMEA_vRequestGPSMessageDetail(BOOLEAN bDiagnostic) {
  if (!s_bUsingNetworkServer) return;
  alignas(4) static const char s_acEmpty[4] = "";
  const char* empty = s_acEmpty;
  if (U_GMSG_bSendMsgNoReply(M_NMEA, &s_sServerAddress,
                             bDiagnostic ? GMSG_ID_NMEA_SEND_DIAG_GPS_DATA : GMSG_ID_NMEA_SEND_CHART_GPS_DATA,
                             &DT_PTR_TO_STRING, &empty, 0)) {
    log_me("T_NMEA_vRequestGPSMessageDetail: U_GMSG_bSendMsgNoReply ok!\n");
  } else {
    log_me("T_NMEA_vRequestGPSMessageDetail: U_GMSG_bSendMsgNoReply failed\n");
  }
}

// Handles registration mail, peer disconnects, client-monitor timeouts and server-monitor
// timeouts; other commands are ignored.
void T_NMEA_vHandleNetworkMail(GENERIC_MESSAGE* pMessage) {
  if (pMessage == nullptr) return;
  switch (pMessage->Cmd) {
    case CMD_ID_NETWORK_REGISTER_4DATA:
      vHandleServerConnection(reinterpret_cast<const NETWORK_REGISTER_4DATA_MESSAGE*>(pMessage));
      break;
    case CMD_ID_GMSG_DISCONNECT:
    case CMD_ID_CLIENT_MONITOR_TIMEOUT:
      vHandlePeerDisconnect(reinterpret_cast<const PEER_MESSAGE*>(pMessage)->Address, false);
      break;
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
      // Only the server-monitor timeout takes the timeout path.
      vHandlePeerDisconnect(reinterpret_cast<const MSG_SERVER_MONITOR_TIMEOUT*>(pMessage)->ServerAddress, true);
      break;
    default:
      break;
  }
}

void T_NMEA_vUnregisterNetworkServer(void) { vUnregister(); }

BOOLEAN T_NMEA_bUsingNetworkServer(void) { return s_bUsingNetworkServer; }

// A client asks for the diagnostic or the chart set of sentences.
BOOLEAN T_NMEA_bHandleDiagGPSData(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2) {
  (void)mbox, (void)pvParam1, (void)pvParam2;
  return T_NMEA_bSetClientDetail(pInfo, TRUE);
}
BOOLEAN T_NMEA_bHandleChartGPSData(MBOX mbox, GMSG_INFO* pInfo, void* pvParam1, void* pvParam2) {
  (void)mbox, (void)pvParam1, (void)pvParam2;
  return T_NMEA_bSetClientDetail(pInfo, FALSE);
}
