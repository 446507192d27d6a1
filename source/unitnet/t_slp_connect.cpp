/*
 * Keeps one connection row for each source-selection key and drives it from that key in the
 * database: the key's low 24 bits are the serving unit's MAC and its top byte is kept as the row's
 * user data. T_SLP_CLIENT_vReinitializeSelectorServiceMap sets every row from its key and SMAC.
 * T_SLP_CLIENT_bManageNetworkConnection, polled through T_SLP_CLIENT_vHandleConnections, then
 * moves a row between unselected, local and the remote states, sending register and release
 * messages to the consuming task and joining the server's stream group. The consuming tasks'
 * notices mark a row connected or lost and raise or dismiss its dialogs. Separately, client
 * presence entries are tracked and silent ones reported, and navigation sharing registers the
 * navigation task with peers.
 */
#include "source/unitnet/t_slp_connect.h"

#include <stdio.h>
#include <string.h>

#include <atomic>

#include "source/base/cmd_id.h"
#include "source/common/u_service_dir.h"
#include "source/core/h_database.h"
#include "source/netif/netif.h"
#include "source/sonar/t_ping_share.h"
#include "source/startup/t_startup.h"
#include "source/unitnet/t_ethernet.h"
#include "source/unitnet/t_unitnet.h"

namespace {

// A key or server of all ones means no source is chosen; in a dialog it means no unit is offered.
constexpr U32 ALL_ONES = 0xFFFFFFFFu;
// Keeps the MAC part of a selection key and drops the per-source byte in the top 8 bits.
constexpr U32 MAC_MASK = 0x00FFFFFFu;
// The most presence entries kept; a further new client is logged and ignored.
constexpr U32 MAX_TRACKED_CLIENTS = 9;

// u32ServerMac holds the whole key last acted on (MAC and top byte) and u32UserData holds that top
// byte. The two times are millisecond-clock readings, used for the registration wait and the lost
// retry.
struct selectorServiceMapType {
  FOURCHARID u32Fcid;
  MBOX u32Mailbox;
  U32 u32ServerMac;
  U32 u32UserData;
  U32 u32UserDataPattern;
  // vSetState swaps this atomically and logs only when the value really changes.
  std::atomic<CLIENT_STATE_TYPE> eClientState;
  BOOLEAN bLocalSourceIsAvailable;
  U32 u32RegistrationTime;
  U32 u32ConnectionLostTime;
  U32 eDialogEnumNotFound;
  U32 eDialogEnumLost;
};

// The row order fixes the row numbers: 0-3 are the sonar streams (ping task), 4 is the GPS (NMEA
// task) and 5-8 are the temperatures (temperature task). The pattern column (0, 0x40, 0x80, 0xC0
// for the temperatures) is the user data a row starts with after reinitialisation.
selectorServiceMapType selectorServiceMap[SLP_SOURCE_ROWS] = {
    {FCID("SN2D"), M_PING, ALL_ONES, 0, 0, {CLIENT_STATE_UNSELECTED}, FALSE, 0, 0, DIA_SONAR_2D_SOURCE_NOT_FOUND,
     DIA_SONAR_2D_SOURCE_LOST},
    {FCID("SNDI"), M_PING, ALL_ONES, 0, 0, {CLIENT_STATE_UNSELECTED}, FALSE, 0, 0, DIA_SONAR_DI_SOURCE_NOT_FOUND,
     DIA_SONAR_DI_SOURCE_LOST},
    {FCID("SNSI"), M_PING, ALL_ONES, 0, 0, {CLIENT_STATE_UNSELECTED}, FALSE, 0, 0, DIA_SONAR_SI_SOURCE_NOT_FOUND,
     DIA_SONAR_SI_SOURCE_LOST},
    {FCID("S360"), M_PING, ALL_ONES, 0, 0, {CLIENT_STATE_UNSELECTED}, FALSE, 0, 0, DIA_SONAR_360_SOURCE_NOT_FOUND,
     DIA_SONAR_360_SOURCE_LOST},
    {FCID("SNGP"), M_NMEA, ALL_ONES, 0, 0, {CLIENT_STATE_UNSELECTED}, FALSE, 0, 0, DIA_GPS_SOURCE_NOT_FOUND,
     DIA_GPS_SOURCE_LOST},
    {FCID("SNT1"), M_WTEMP, ALL_ONES, 0, 0, {CLIENT_STATE_UNSELECTED}, FALSE, 0, 0, DIA_TEMP1_SOURCE_NOT_FOUND,
     DIA_TEMP1_SOURCE_LOST},
    {FCID("SNT2"), M_WTEMP, ALL_ONES, 0, 0x40, {CLIENT_STATE_UNSELECTED}, FALSE, 0, 0, DIA_TEMP2_SOURCE_NOT_FOUND,
     DIA_TEMP2_SOURCE_LOST},
    {FCID("SNT3"), M_WTEMP, ALL_ONES, 0, 0x80, {CLIENT_STATE_UNSELECTED}, FALSE, 0, 0, DIA_TEMP3_SOURCE_NOT_FOUND,
     DIA_TEMP3_SOURCE_LOST},
    {FCID("SNT4"), M_WTEMP, ALL_ONES, 0, 0xC0, {CLIENT_STATE_UNSELECTED}, FALSE, 0, 0, DIA_TEMP4_SOURCE_NOT_FOUND,
     DIA_TEMP4_SOURCE_LOST},
};

// A tracked client, matched by IP and port. Slots are only appended, never removed, and bActive is
// cleared once the client's silence has been reported.
struct CLIENT_MONITOR_TYPE {
  GMSG_ADDRESS gaClientAddress;
  BOOLEAN bActive;
  U32 u32LastUpdatedTime;
};
CLIENT_MONITOR_TYPE s_aClientMonitorList[10];
// Never decreases, so a client that comes back is found again in its old slot.
U32 u32MaxClientsUsed = 0;

std::atomic<BOOLEAN> s_bNetworkIsUp{FALSE};
BOOLEAN s_bNavigationSharingEnabled = FALSE;
// Set by the first peer check that runs and never cleared here, so the check runs only once.
BOOLEAN s_bPeersChecked = FALSE;

// Rows 0-3 are both the sonar rows (released with their key as user data) and the stream rows
// (which have a multicast group).
bool bSonarRow(U32 r) { return r <= 3; }
bool bStreamRow(U32 r) { return r <= 3; }

const char* pcStateName(CLIENT_STATE_TYPE e) {
  static const char* const names[] = {"UNSELECTED",     "LOCAL",          "REMOTE_DISCONNECTED",
                                      "REMOTE_REGISTER", "REMOTE_CONNECTED", "REMOTE_TIMEOUT",
                                      "REMOTE_TIMEOUT_REGISTER"};
  // Indexed by the state's value 0-6; any other value gives "?".
  return (U32)e < 7 ? names[e] : "?";
}

void vSetState(U32 r, CLIENT_STATE_TYPE e) {
  if (selectorServiceMap[r].eClientState.exchange(e) == e) return;
  log_me("slp client: %.4s %s", (const char*)&selectorServiceMap[r].u32Fcid, pcStateName(e));
}

bool bFetch(FOURCHARID key, U32* pValue) {
  BOOLEAN valid = FALSE;
  // A fetch that succeeds but marks the value invalid also counts as a failure.
  return H_DATABASE_bFetchU32(key, pValue, &valid) && valid;
}

// This unit's MAC (low 24 bits); FALSE while SMAC is not valid.
bool bSmac(U32* pMac) {
  U32 v = 0;
  if (!bFetch(FCID("SMAC"), &v)) return false;
  *pMac = v & MAC_MASK;
  return true;
}

bool bNamesThisUnit(U32 key) {
  U32 smac = 0;
  // For example, key 0x01A1B2C3 names this unit when SMAC's low 24 bits are 0xA1B2C3.
  return key != ALL_ONES && bSmac(&smac) && (key & MAC_MASK) == smac;
}

// The consuming task's registration with (or release of) a server.
void vSendRegister(MBOX mbox, BOOLEAN bRegister, U32 ip, U32 port, U32 userData, U32 userDataLocal) {
  // On a successful send the message belongs to the receiving task; only a refused send frees it
  // here. A failed allocation drops the message, leaving just a log line.
  auto* m = (NETWORK_REGISTER_4DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(NETWORK_REGISTER_4DATA_MESSAGE));
  if (m == nullptr) {
    log_me("slp client: no memory for a registration to mailbox %d", (int)mbox);
    return;
  }
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
  m->bRegister = bRegister;
  m->ip = ip;
  m->port = port;
  m->userData = userData;
  m->userDataLocal = userDataLocal;
  if (L_MBOX_Send(mbox, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

// Joins or leaves the stream group of a sonar row's server.
void T_SLP_CLIENT_vRegisterForMulticast(U32 r, U32 u32Mac, BOOLEAN bJoin) {
  // Rows 4-8 have no group, and a MAC whose group cannot be derived sends nothing.
  if (!bStreamRow(r)) return;
  U32 group = 0;
  if (!T_SLP_CLIENT_bGetMulticastAddressFromMAC(SLP_pcRowServiceText(r), u32Mac & MAC_MASK, &group)) return;
  auto* m = (MSG_SUDP_IN_REGISTER*)H_MEMORY_pvMalloc(sizeof(MSG_SUDP_IN_REGISTER));
  if (m == nullptr) return;
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_SUDP_IN_REGISTER;
  m->doRegister = bJoin;
  // Row 0 uses 50880, row 3 uses 50883, and rows 1 and 2 share 50882.
  m->port = r == 0 ? 50880 : r == 3 ? 50883 : 50882;
  m->mailBox = M_NETPING;
  m->isRaw = 1;
  m->isMultiPacket = 1;
  NETIF_vFormatDotted(group, m->mcastAddress);
  if (L_MBOX_Send(M_SUDPIN, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

// Tells the row's old server (when the directory still has it) to stop and
// leaves its group.
void vReleaseOldServer(U32 r, U32 newUser, bool bOnlyWhenFound) {
  selectorServiceMapType& row = selectorServiceMap[r];
  U32 ip = 0, port = 0;
  // The old server is looked up by the MAC in its saved key, with any instance accepted.
  const bool found = T_SLP_CLIENT_bGetServerFromMAC(SLP_pcRowServiceText(r), nullptr, row.u32ServerMac & MAC_MASK,
                                                    &ip, &port);
  if (!found) {
    // When the caller needs a listed server, nothing is sent and the group membership is kept.
    if (bOnlyWhenFound) return;
    ip = 0;
    port = 0;
  }
  // Sonar rows identify themselves by their key and the other rows by the old user data; the new
  // top byte goes along as userDataLocal.
  vSendRegister(row.u32Mailbox, FALSE, ip, port, bSonarRow(r) ? row.u32Fcid : row.u32UserData, newUser);
  T_SLP_CLIENT_vRegisterForMulticast(r, row.u32ServerMac, FALSE);
}

// Only an allocation failure clears *pOk; a refused send frees the message and still counts as
// sent.
void vSendClientTimeout(MBOX mbox, const GMSG_ADDRESS& a, const char* pcWho, bool* pOk) {
  auto* m = (CLIENT_MONITOR_TIMEOUT_MESSAGE*)H_MEMORY_pvMalloc(sizeof(CLIENT_MONITOR_TIMEOUT_MESSAGE));
  if (m == nullptr) {
    log_me("T_SLP_CLIENT_vSendClientDisconnectMessage %s malloc failed", pcWho);
    *pOk = false;
    return;
  }
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_CLIENT_MONITOR_TIMEOUT;
  m->Address = a;
  if (L_MBOX_Send(mbox, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

}  // namespace

U32 T_SLP_CLIENT_u32RowOfKey(FOURCHARID key) {
  for (U32 r = 0; r < SLP_SOURCE_ROWS; ++r)
    if (selectorServiceMap[r].u32Fcid == key) return r;
  return SLP_SOURCE_ROWS;
}

void T_SLP_CLIENT_vReinitializeSelectorServiceMap(void) {
  U32 smac = 0;
  const bool smacValid = bSmac(&smac);
  for (U32 r = 0; r < SLP_SOURCE_ROWS; ++r) {
    selectorServiceMapType& row = selectorServiceMap[r];
    // The row's runtime fields go back to their starting values before the key is read.
    row.u32UserData = row.u32UserDataPattern;
    row.u32ConnectionLostTime = 0;
    row.bLocalSourceIsAvailable = FALSE;
    U32 key = ALL_ONES;
    if (!bFetch(row.u32Fcid, &key)) {
      row.u32ServerMac = ALL_ONES;
      row.eClientState = CLIENT_STATE_UNSELECTED;
      continue;
    }
    row.u32ServerMac = key;
    // Without a valid SMAC a key cannot be told local from remote, so the row waits unselected. A
    // remote key starts disconnected, so the next poll registers it.
    if (key == ALL_ONES || !smacValid)
      row.eClientState = CLIENT_STATE_UNSELECTED;
    else if ((key & MAC_MASK) == smac)
      row.eClientState = CLIENT_STATE_LOCAL;
    else
      row.eClientState = CLIENT_STATE_REMOTE_DISCONNECTED;
    // States are assigned directly here, bypassing vSetState, so this is their only trace.
    if (row.eClientState != CLIENT_STATE_UNSELECTED)
      log_me("slp client: %.4s %s", (const char*)&row.u32Fcid, pcStateName(row.eClientState));
  }
}

void T_SLP_CLIENT_vSetNetworkUp(BOOLEAN bUp) { s_bNetworkIsUp = bUp; }

void T_SLP_CLIENT_vSetLocalSourceAvailable(U32 u32Row, BOOLEAN bAvailable) {
  if (u32Row < SLP_SOURCE_ROWS) selectorServiceMap[u32Row].bLocalSourceIsAvailable = bAvailable;
}

BOOLEAN T_SLP_CLIENT_bManageNetworkConnection(U32 r, U32 now) {
  if (r >= SLP_SOURCE_ROWS) return FALSE;
  selectorServiceMapType& row = selectorServiceMap[r];
  U32 newMac = ALL_ONES;
  // A key never written (no choice made on this unit yet) is traced once.
  static bool s_abUnreadable[SLP_SOURCE_ROWS] = {};
  if (!bFetch(row.u32Fcid, &newMac)) {
    if (!s_abUnreadable[r])
      log_me("T_SLP_CLIENT_bManageNetworkConnection: H_DATABASE_bFetchU32 failed. mapIndex = %d\n", (int)r);
    s_abUnreadable[r] = true;
    return FALSE;
  }
  // Cleared after a successful read, so a later failure is traced again.
  s_abUnreadable[r] = false;
  // For example, key 0x41A1B2C3 gives user 0x41 and MAC 0xA1B2C3.
  const U32 newUser = newMac >> 24;
  CLIENT_STATE_TYPE state = row.eClientState;
  const bool remote = state == CLIENT_STATE_REMOTE_DISCONNECTED || state == CLIENT_STATE_REMOTE_REGISTER ||
                      state == CLIENT_STATE_REMOTE_TIMEOUT || state == CLIENT_STATE_REMOTE_TIMEOUT_REGISTER;
  // Nothing to do when the key and its top byte are unchanged and the row is settled (unselected,
  // local or connected). The pending remote states always go on, so their timers run.
  if (newMac == row.u32ServerMac && !remote && row.u32UserData == newUser) return TRUE;
  // A source of this unit, or none.
  if (newMac == ALL_ONES || bNamesThisUnit(newMac)) {
    // From none to none there is nobody to tell.
    if (row.u32ServerMac != ALL_ONES || newMac != ALL_ONES) vReleaseOldServer(r, newUser, false);
    row.u32UserData = newUser;
    row.u32ServerMac = newMac;
    vSetState(r, newMac == ALL_ONES ? CLIENT_STATE_UNSELECTED : CLIENT_STATE_LOCAL);
    return TRUE;
  }
  // Another unit's source.
  switch (state) {
    // A newly chosen remote source starts disconnected and stamps the loss time.
    case CLIENT_STATE_UNSELECTED:
    case CLIENT_STATE_LOCAL:
      state = CLIENT_STATE_REMOTE_DISCONNECTED;
      row.u32ConnectionLostTime = now;
      break;
    // When moving away from a connected server, that server is released only if the directory
    // still lists it.
    case CLIENT_STATE_REMOTE_CONNECTED:
      vReleaseOldServer(r, newUser, true);
      state = CLIENT_STATE_REMOTE_DISCONNECTED;
      row.u32ConnectionLostTime = now;
      break;
    case CLIENT_STATE_REMOTE_REGISTER:
    case CLIENT_STATE_REMOTE_TIMEOUT_REGISTER:
      // Unsigned subtraction keeps the wait correct across a clock wrap. For example, after
      // registering at 1000, a poll at 5000 gives 4000 < 5001 and keeps waiting. A poll at 6002
      // gives 5002, so the row falls back and registers again in this same call.
      if (now - row.u32RegistrationTime < SLP_REGISTRATION_WAIT_MS) return TRUE;
      state = state == CLIENT_STATE_REMOTE_REGISTER ? CLIENT_STATE_REMOTE_DISCONNECTED : CLIENT_STATE_REMOTE_TIMEOUT;
      log_me("slp client: %.4s not answered within %u ms", (const char*)&row.u32Fcid, SLP_REGISTRATION_WAIT_MS);
      break;
    // A row lost by a disconnect stays in the timeout states for 60000 ms after the loss. It still
    // registers on each poll meanwhile, but as TIMEOUT_REGISTER.
    case CLIENT_STATE_REMOTE_TIMEOUT:
      if (now - row.u32ConnectionLostTime > SLP_LOST_RETRY_MS) state = CLIENT_STATE_REMOTE_DISCONNECTED;
      break;
    default:
      break;
  }
  if (state != row.eClientState) vSetState(r, state);
  // Only disconnected and timeout rows go on to register.
  if (state != CLIENT_STATE_REMOTE_DISCONNECTED && state != CLIENT_STATE_REMOTE_TIMEOUT) return TRUE;
  // Register with the new server.
  const bool aux = r == SLP_ROW_GPS ? newUser != 0 : r > SLP_ROW_GPS ? (newUser & 1) != 0 : false;
  U32 ip = 0, port = 0;
  // While the server is not listed, the row keeps its state, server and user data, and the next
  // poll tries again.
  if (!T_SLP_CLIENT_bGetServerFromMAC(SLP_pcRowServiceText(r), aux ? "(instance=aux)" : "(instance=base)",
                                      newMac & MAC_MASK, &ip, &port))
    return FALSE;
  char address[16];
  NETIF_vFormatDotted(ip, address);
  log_me("slp client: %.4s register with %06X at %s:%u", (const char*)&row.u32Fcid, newMac & MAC_MASK, address, port);
  // The 360 row, or any row while the network is down, sends no register message but still moves
  // to a registering state below, so the wait timer applies. Rows 0-2 identify by their key, rows
  // 4-8 by the new top byte.
  if (r != 3 && s_bNetworkIsUp)
    vSendRegister(row.u32Mailbox, TRUE, ip, port, r <= 2 ? row.u32Fcid : newUser, 0);
  row.u32ServerMac = newMac;
  row.u32UserData = newUser;
  row.u32RegistrationTime = now;
  vSetState(r, state == CLIENT_STATE_REMOTE_DISCONNECTED ? CLIENT_STATE_REMOTE_REGISTER
                                                         : CLIENT_STATE_REMOTE_TIMEOUT_REGISTER);
  // Rows 0-2 leave and then rejoin the new server's group. Rows 4-8 also take this path, but
  // T_SLP_CLIENT_vRegisterForMulticast returns at once for them.
  if (r == 3) {
    log_me("slp client: no stream group joined for the 360 source");
  } else {
    T_SLP_CLIENT_vRegisterForMulticast(r, newMac, FALSE);
    T_SLP_CLIENT_vRegisterForMulticast(r, newMac, TRUE);
  }
  return TRUE;
}

void T_SLP_CLIENT_vHandleConnections(U32 u32NowMs) {
  // Rows that fail here are tried again on the next poll.
  for (U32 r = 0; r < SLP_SOURCE_ROWS; ++r) (void)T_SLP_CLIENT_bManageNetworkConnection(r, u32NowMs);
}

void T_SLP_CLIENT_vServerConnect(const NETWORK_SERVER_CONNECT_MESSAGE* m) {
  // The notice's service number is used as the row index.
  const U32 r = m->eService;
  if (r >= SLP_SOURCE_ROWS) return;
  selectorServiceMapType& row = selectorServiceMap[r];
  log_me("slp client: connected to %08X for service %u", m->sServerAddress.uAddr.Socket.u32Address, r);
  const CLIENT_STATE_TYPE state = row.eClientState;
  // Only a row waiting on its registration becomes connected; in any other state the notice just
  // dismisses the lost dialog.
  if (state == CLIENT_STATE_REMOTE_REGISTER || state == CLIENT_STATE_REMOTE_TIMEOUT_REGISTER) {
    vSetState(r, CLIENT_STATE_REMOTE_CONNECTED);
    ETHERNET_vNetsourceConnected(row.u32Fcid, row.u32ServerMac);
    if (bStreamRow(r)) {
      T_SLP_CLIENT_vRegisterForMulticast(r, row.u32ServerMac, FALSE);
      T_SLP_CLIENT_vRegisterForMulticast(r, row.u32ServerMac, TRUE);
    }
  }
  T_ETHERNET_vDismissDialogByMessage(row.eDialogEnumLost);
}

void T_SLP_CLIENT_vServerConnectionSuccess(const NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE* m) {
  log_me("slp client: registered with %08X for service %u, reason %u", m->sServerAddress.uAddr.Socket.u32Address,
         m->eServiceSel, m->eConnectionReason);
  // Changes no row state; it only clears the row's lost dialog.
  if (m->eServiceSel < SLP_SOURCE_ROWS)
    T_ETHERNET_vDismissDialogByMessage(selectorServiceMap[m->eServiceSel].eDialogEnumLost);
}

void T_SLP_CLIENT_vServerConnectionLostUI(U32 u32Dialog, const GMSG_ADDRESS* pServer, U32 eReason, U32 now) {
  const U32 ip = pServer != nullptr ? pServer->uAddr.Socket.u32Address : 0;
  log_me("slp client: lost %08X, source %u, reason %u", ip, u32Dialog, eReason);
  // The row of a not-found (1-9) or lost (10-18) dialog.
  if (u32Dialog < 1 || u32Dialog > 18) return;
  // Both dialog ranges map onto the rows in order. For example, dialog 10 gives (10-1)%9 = 0, the
  // 2D row.
  const U32 r = (u32Dialog - 1) % SLP_SOURCE_ROWS;
  selectorServiceMapType& row = selectorServiceMap[r];
  const CLIENT_STATE_TYPE state = row.eClientState;
  switch (eReason) {
    case CONNECTION_LOST_NOT_FOUND:
      T_ETHERNET_vShowDialog(u32Dialog, ALL_ONES);
      vSetState(r, CLIENT_STATE_REMOTE_DISCONNECTED);
      break;
    case CONNECTION_LOST_REG_FAILED:
      // REG_FAILED counts only while the row is registering, and the loss time is not restamped.
      if (state == CLIENT_STATE_REMOTE_REGISTER || state == CLIENT_STATE_REMOTE_TIMEOUT_REGISTER)
        vSetState(r, CLIENT_STATE_REMOTE_TIMEOUT);
      break;
    case CONNECTION_LOST_TIMEOUT:
      // A timeout counts only for a connected row; the dialog offers the lost server's MAC.
      if (state != CLIENT_STATE_REMOTE_CONNECTED) break;
      T_ETHERNET_vShowDialog(u32Dialog, T_SLP_CLIENT_u32GetMACFromAddress(ip));
      vSetState(r, CLIENT_STATE_REMOTE_DISCONNECTED);
      break;
    case CONNECTION_LOST_DISCONNECT:
      // Rows with no remote connection ignore a disconnect.
      if (state == CLIENT_STATE_UNSELECTED || state == CLIENT_STATE_LOCAL || state == CLIENT_STATE_REMOTE_DISCONNECTED)
        break;
      // A remotely connected GPS on a unit that has its own GPS shows no dialog and keeps its
      // state.
      if (r == SLP_ROW_GPS && state == CLIENT_STATE_REMOTE_CONNECTED && row.bLocalSourceIsAvailable) {
        log_me("DO NOT call T_ETHERNET_vShowDialog  !!!\n");
        break;
      }
      // The fresh loss time starts the 60000 ms period before the row counts as plain disconnected
      // again.
      vSetState(r, CLIENT_STATE_REMOTE_TIMEOUT);
      row.u32ConnectionLostTime = now;
      T_ETHERNET_vShowDialog(u32Dialog, T_SLP_CLIENT_u32GetMACFromAddress(ip));
      break;
    default:
      break;
  }
}

BOOLEAN T_SLP_CLIENT_bCheckForPeersAndWarn(U32 u32ElapsedMs) {
  // Every call before 75000 ms returns FALSE; the first call at or past that time runs the check.
  if (s_bPeersChecked || u32ElapsedMs < SLP_PEER_CHECK_MS) return FALSE;
  s_bPeersChecked = TRUE;
  for (U32 r = 0; r < SLP_SOURCE_ROWS; ++r) {
    U32 key = ALL_ONES;
    if (!bFetch(selectorServiceMap[r].u32Fcid, &key) || key == ALL_ONES) continue;
    // For every row, a key naming this unit is skipped only while a transducer is detected.
    if (bNamesThisUnit(key) && T_STARTUP_bIsSonarTransducerDetected()) continue;
    U32 ip = 0, port = 0;
    // Any instance of the service counts as found. The not-found dialog this raises also sets the
    // row disconnected.
    if (!T_SLP_CLIENT_bGetServerFromMAC(SLP_pcRowServiceText(r), nullptr, key & MAC_MASK, &ip, &port))
      T_SLP_CLIENT_vServerConnectionLostUI(selectorServiceMap[r].eDialogEnumNotFound, nullptr,
                                           CONNECTION_LOST_NOT_FOUND, 0);
  }
  return TRUE;
}

void T_SLP_CLIENT_vUpdateClients(U32 now) {
  ServiceDirectoryType* global = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  // The matching entries form a separate set, so the global directory is released at once and the
  // set is freed after the loop.
  ServiceDirectoryType* clients =
      global != nullptr ? U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(global, "(service=client)") : nullptr;
  if (global != nullptr) U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(global);
  for (U32 i = 0; i < U_SERVICE_DIRECTORY_u32GetNumberOfItems(clients); ++i) {
    U32 ip = 0, port = 0;
    if (!T_SLP_CLIENT_bGetServerFromMACFromItem(U_SERVICE_DIRECTORY_u32GetItem(clients, i), &ip, &port)) continue;
    GMSG_ADDRESS a;
    GMSG_vMakeSocketAddress(&a, ip, port);
    U32 k = 0;
    while (k < u32MaxClientsUsed && (s_aClientMonitorList[k].gaClientAddress.uAddr.Socket.u32Address != ip ||
                                     s_aClientMonitorList[k].gaClientAddress.uAddr.Socket.u32Port != port))
      ++k;
    if (k == u32MaxClientsUsed) {
      // With nine slots used, a new client is logged and skipped.
      if (u32MaxClientsUsed >= MAX_TRACKED_CLIENTS) {
        log_me("T_SLP_CLIENT_vUpdateClientTime too namy clients\n");
        continue;
      }
      s_aClientMonitorList[k].gaClientAddress = a;
      ++u32MaxClientsUsed;
    }
    s_aClientMonitorList[k].bActive = TRUE;
    s_aClientMonitorList[k].u32LastUpdatedTime = now;
  }
  U_SERVICE_DIRECTORY_vFree(clients);
  for (U32 k = 0; k < u32MaxClientsUsed; ++k) {
    CLIENT_MONITOR_TYPE& c = s_aClientMonitorList[k];
    // For example, a client last seen at 10000 is reported by the first call at 50001 or later.
    if (!c.bActive || now - c.u32LastUpdatedTime <= SLP_CLIENT_SILENT_MS) continue;
    log_me("slp client: client %08X silent for %u ms", c.gaClientAddress.uAddr.Socket.u32Address,
           now - c.u32LastUpdatedTime);
    bool ok = true;
    // The silence goes to the ping, temperature and NMEA tasks in turn. An allocation failure
    // stops the chain and leaves the client active, so the report is made again on the next call.
    vSendClientTimeout(M_PING, c.gaClientAddress, "Ping", &ok);
    if (ok) vSendClientTimeout(M_WTEMP, c.gaClientAddress, "Temp", &ok);
    if (ok) vSendClientTimeout(M_NMEA, c.gaClientAddress, "NMEA", &ok);
    if (!ok) continue;
    c.bActive = FALSE;
    if (!T_N_PING_bActiveClients()) T_N_PING_vReset2DAdvClients();
  }
}

U32 T_SLP_CLIENT_u32TrackedClients(void) { return u32MaxClientsUsed; }

void T_SLP_CLIENT_vUpdateNavigationSharing(const void* pEntries, BOOLEAN bAdd) {
  // Removals still go through while the network is down; additions need it up.
  if (!s_bNavigationSharingEnabled || (bAdd && !s_bNetworkIsUp)) return;
  const ServiceDirectoryType* set = (const ServiceDirectoryType*)pEntries;
  U32 smac = ALL_ONES;
  (void)bSmac(&smac);
  for (U32 i = 0; i < U_SERVICE_DIRECTORY_u32GetNumberOfItems(set); ++i) {
    const char* e = U_SERVICE_DIRECTORY_u32GetItem(set, i);
    // Only base-instance navigation entries count, and this unit's own MAC is skipped.
    if (strstr(e, "(service=navigation)") == nullptr || strstr(e, "(instance=base)") == nullptr) continue;
    U32 mac = 0, ip = 0, port = 0;
    if (!SLP_bReadMacAttribute(e, &mac) || mac == smac || !T_SLP_CLIENT_bGetServerFromMACFromItem(e, &ip, &port))
      continue;
    log_me("slp client: navigation data of %08X %s", ip, bAdd ? "found" : "lost");
    vSendRegister(M_NAV, bAdd, ip, port, 0, 0);
  }
}

void T_SLP_CLIENT_vJoinNavigationSharing(void) {
  // Set first, because T_SLP_CLIENT_vUpdateNavigationSharing returns at once while sharing is off.
  s_bNavigationSharingEnabled = TRUE;
  T_SLP_CLIENT_bRegisterNavigationService();
  ServiceDirectoryType* global = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  if (global == nullptr) return;
  ServiceDirectoryType* nav = U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(global, "(service=navigation)");
  U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(global);
  T_SLP_CLIENT_vUpdateNavigationSharing(nav, TRUE);
  U_SERVICE_DIRECTORY_vFree(nav);
}

void T_SLP_CLIENT_vLeaveNavigationSharing(void) {
  s_bNavigationSharingEnabled = FALSE;
  // Both instances of this unit's navigation service are withdrawn, then a release with a zero
  // address goes to the navigation task.
  T_SLP_CLIENT_deregister(SERVICE_NAVIGATION, "base");
  T_SLP_CLIENT_deregister(SERVICE_NAVIGATION, "aux");
  vSendRegister(M_NAV, FALSE, 0, 0, 0, 0);
}

BOOLEAN T_SLP_CLIENT_bNavigationSharing(void) { return s_bNavigationSharingEnabled; }

BOOLEAN T_SLP_CLIENT_bIsConnected(FOURCHARID key) {
  const U32 r = T_SLP_CLIENT_u32RowOfKey(key);
  if (r >= SLP_SOURCE_ROWS) return FALSE;
  const CLIENT_STATE_TYPE e = selectorServiceMap[r].eClientState;
  return e == CLIENT_STATE_REMOTE_CONNECTED || e == CLIENT_STATE_LOCAL ? TRUE : FALSE;
}

// An out-of-range row reads as unselected, and its server as all ones.
CLIENT_STATE_TYPE T_SLP_CLIENT_eRowState(U32 u32Row) {
  return u32Row < SLP_SOURCE_ROWS ? selectorServiceMap[u32Row].eClientState.load() : CLIENT_STATE_UNSELECTED;
}

U32 T_SLP_CLIENT_u32RowServer(U32 u32Row) {
  return u32Row < SLP_SOURCE_ROWS ? selectorServiceMap[u32Row].u32ServerMac : ALL_ONES;
}
