// The service-discovery task (mailbox 55): advertises this unit's services
// (the sonar streams of its transducer, its GPS, navigation sharing and its
// presence as a client), keeps the global service directory from a search
// of the network spread over the polls, and connects the chosen data
// sources to their servers (t_slp_connect.cpp). Once a second, from the
// first poll that finds the unit's address ready.
#include "source/unitnet/t_unitnet.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "source/accessory/t_temp.h"
#include "source/base/cmd_id.h"
#include "source/common/net_types.h"
#include "source/common/u_service_dir.h"
#include "source/common/u_srvmonitor.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/core/u_service.h"
#include "source/netif/netif.h"
#include "source/serial/t_nmea.h"
#include "source/sonar/s_transducer.h"
#include "source/sonar/t_ping_share.h"
#include "source/startup/t_startup_edit.h"
#include "source/unitnet/t_ethernet.h"
#include "source/unitnet/t_ethernet_sources.h"
#include "source/unitnet/t_slp_connect.h"
#include "source/unitnet/t_slp_search.h"

namespace {

const char* const s_apcSource[4] = {"2D", "DI", "SI", "360"};
const FOURCHARID s_aSourceKey[9] = {FCID("SN2D"), FCID("SNDI"), FCID("SNSI"), FCID("S360"), FCID("SNGP"),
                                    FCID("SNT1"), FCID("SNT2"), FCID("SNT3"), FCID("SNT4")};
constexpr U32 POLL_MS = 1000;
// Every service is registered again this long after the last complete
// registration.
constexpr U32 REREGISTER_MS = 15000;
constexpr U32 ALL_ONES = 0xFFFFFFFFu;

std::mutex s_slpLock;  // one thread at a time on the handle
SLPHandle s_hServiceHandle = nullptr;

bool networkIsUp = false;
bool servicesRegistered = false;
bool bReregister = false;
bool s_bRadarMasterRegistered = false;
bool s_bAddressReadySent = false;
// The host's choices are written (again after a factory reset).
bool s_bChoicesWritten = false;
U32 u32LastRegistrationTime = 0;
// Registered instances: [service][0 base, 1 aux].
bool s_abRegistered[SERVICE_COUNT][2] = {};

U32 u32Now(void) { return (U32)L_CLOCK_qwGetTimeInMillis(); }

U32 u32Fetch(FOURCHARID key, U32 def) {
  U32 v = def;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(key, &v, &valid) && valid ? v : def;
}

// A multicast search waits for several rounds of replies. Meanwhile the
// task's mail is taken into this queue and served after the search, and a
// shutdown ends the search at once, so that the task acknowledges it in
// time.
std::deque<void*> s_pendingMail;
std::thread::id s_taskThread;
bool s_bShutdownWaiting = false;

SLPBoolean bAbortSearch(void*) {
  if (std::this_thread::get_id() != s_taskThread) return SLP_FALSE;
  for (void* p = L_MBOX_Receive(M_SLPCLIENT); p != nullptr; p = L_MBOX_Receive(M_SLPCLIENT)) {
    s_pendingMail.push_back(p);
    if (((const GENERIC_MESSAGE*)p)->Cmd == CMD_ID_SHUTDOWN) s_bShutdownWaiting = true;
  }
  return s_bShutdownWaiting ? SLP_TRUE : SLP_FALSE;
}

bool bOpenHandle(void) {
  std::lock_guard<std::mutex> lock(s_slpLock);
  if (s_hServiceHandle == nullptr) {
    U32 local = 0;
    if (GMSG_bUnitAddress(&local)) s_hServiceHandle = SERVICE_hOpenServiceHandleAt(local);
    if (s_hServiceHandle != nullptr) (void)SLPXSetAbort(s_hServiceHandle, &bAbortSearch, nullptr);
  }
  return s_hServiceHandle != nullptr;
}

void vAttributesOfUnit(char* pcName, char* pcMac) {
  T_ETHERNET_vGetUnitName(pcName, THIS_UNIT_NAME);
  T_STARTUP_EDIT_vFormatMACAddress(pcMac);
}

// The sonar stream of one source while the selected transducer offers it.
bool bRegisterSonar(U32 s) {
  const bool present = u32Fetch(FCID("SSEN"), 0) != 0 && u32Fetch(FCID("ITXD"), 0) != 0 &&
                       u32Fetch(FCID("ITXD"), 0) != ALL_ONES;
  U32 transducer = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SSTS"), &transducer, &valid) || !valid) {
    log_me("T_SLP_CLIENT_registerSonar%sService: H_DATABASE_bFetchU32 for SSTS failed!\n", s_apcSource[s]);
    transducer = 0;
  }
  const U32 sources = S_TRANSDUCER_u32GetSonarSources((U8)transducer);
  if (!present || (sources & (1u << s)) == 0) {
    if (s_abRegistered[s][0]) T_SLP_CLIENT_deregister(s, "base");
    s_abRegistered[s][0] = false;
    return true;
  }
  U32 group = 0;
  char groupText[16], name[13], mac[24], attrs[256];
  T_ETHERNET_vGetMulticastIpAddress((NET_SOURCE_TYPE)s, &group);
  NETIF_vFormatDotted(group, groupText);
  vAttributesOfUnit(name, mac);
  snprintf(attrs, sizeof attrs,
           "(unitname=%s),(unitmodel=%d),(transducer=%d),(transducer-beams=%u),(macaddress=%s),(supported-beams=%u),"
           "(multicastaddress=%s)",
           name, (int)eModelNetworkName, (int)transducer,
           S_TRANSDUCER_u32GetBeamsForTransducerAndSource((U8)transducer, (U16)s), mac,
           S_TRANSDUCER_u32GetBeamsSupportedByModel(), groupText);
  const bool ok = T_SLP_CLIENT_register(s, "base", attrs);
  if (ok && !s_abRegistered[s][0])
    log_me("slp client: sonar %s of transducer %u announced: %d", s_apcSource[s], transducer, ok);
  s_abRegistered[s][0] = ok;
  return ok;
}

// The fix of a GPS as advertised: 1 without a fix, 5 with one, 4 with a
// differential one.
U32 u32AdvertisedFix(U32 u32Indicator) { return u32Indicator == 0 ? 1 : u32Indicator == 1 ? 5 : 4; }

// The GPS service: "base" for the external GPS while it is present and
// sending, "aux" for the internal one while present.
bool bRegisterGps(bool bExternalSending) {
  char name[13], mac[24], attrs[160];
  vAttributesOfUnit(name, mac);
  const bool present[2] = {u32Fetch(FCID("GPSE"), 0) != 0 && bExternalSending, u32Fetch(FCID("GPSI"), 0) != 0};
  const char* const instance[2] = {"base", "aux"};
  for (U32 k = 0; k < 2; ++k) {
    if (!present[k]) {
      if (s_abRegistered[SERVICE_GPS][k]) T_SLP_CLIENT_deregister(SERVICE_GPS, instance[k]);
      s_abRegistered[SERVICE_GPS][k] = false;
      continue;
    }
    const U32 fix = u32AdvertisedFix(k == 0 ? T_NMEA_u32GetExternalIPFI() : T_NMEA_u32GetInternalIPFI());
    snprintf(attrs, sizeof attrs, "(unitname=%s),(unitmodel=%d),(macaddress=%s),(type=%d),(fix=%d)", name,
             (int)eModelNetworkName, mac, (int)k, (int)fix);
    s_abRegistered[SERVICE_GPS][k] = T_SLP_CLIENT_register(SERVICE_GPS, instance[k], attrs);
  }
  return true;
}

void vPresenceAttributes(char* pcAttrs, size_t size) {
  char name[13], mac[24];
  vAttributesOfUnit(name, mac);
  snprintf(pcAttrs, size, "(unitname=%s), (unitmodel=%d), (macaddress=%s)", name, (int)eModelNetworkName, mac);
}

// The temperature service: "base" for the transducer's sensor, "aux" for
// the auxiliary one, while each is found.
bool bRegisterTemperature(void) {
  char name[13], mac[24], attrs[160];
  vAttributesOfUnit(name, mac);
  const char* const instance[2] = {"base", "aux"};
  for (U32 k = 0; k < 2; ++k) {
    if (!T_TEMP_bIsSensorPresent((int)k)) {
      if (s_abRegistered[SERVICE_TEMPERATURE][k]) T_SLP_CLIENT_deregister(SERVICE_TEMPERATURE, instance[k]);
      s_abRegistered[SERVICE_TEMPERATURE][k] = false;
      continue;
    }
    snprintf(attrs, sizeof attrs, "(unitname=%s), (unitmodel=%d), (macaddress=%s), (source=%d)", name,
             (int)eModelNetworkName, mac, (int)k);
    s_abRegistered[SERVICE_TEMPERATURE][k] = T_SLP_CLIENT_register(SERVICE_TEMPERATURE, instance[k], attrs);
  }
  return true;
}

// The radar master service, while "eth0:serv" has an address: the radar
// stream's group and the system state ("Normal", "Simulation", "Unknown"
// without one; in any other state it is not registered).
bool T_SLP_CLIENT_registerRadarService(void) {
  U32 state = 0;
  BOOLEAN valid = FALSE;
  const char* unitState = "Unknown";
  if (H_DATABASE_bFetchU32(FCID("CCST"), &state, &valid) && valid) {
    if (state == (U32)STATE_NORMAL_RUN) unitState = "Normal";
    else if (state == (U32)STATE_SIMULATION || state == (U32)STATE_POINT_OF_SALE) unitState = "Simulation";
    else return false;
  }
  U32 group = 0;
  char groupText[16], name[13], mac[24], attrs[192];
  T_ETHERNET_vGetMulticastIpAddress(RADAR_SOURCE, &group);
  NETIF_vFormatDotted(group, groupText);
  vAttributesOfUnit(name, mac);
  snprintf(attrs, sizeof attrs, "(unitname=%s),(unitmodel=%d),(macaddress=%s),(multicastaddress=%s),(unitState=%s)",
           name, (int)eModelNetworkName, mac, groupText, unitState);
  const bool ok = T_SLP_CLIENT_register(SERVICE_RADAR_MASTER, "base", attrs);
  if (ok && !s_bRadarMasterRegistered) log_me("slp client: radar master announced, %s", unitState);
  s_bRadarMasterRegistered = ok;
  s_abRegistered[SERVICE_RADAR_MASTER][0] = ok;
  return ok;
}

// Radar master or not, by "eth0:serv", once a poll.
void vRadarMaster(void) {
  const bool master = T_SLP_CLIENT_bIsRadarMaster(nullptr) != FALSE;
  if (!master && s_bRadarMasterRegistered) {
    log_me("T_SLP_CLIENT_vMain: RadarMaster SLP registration removed\n");
    T_SLP_CLIENT_deregister(SERVICE_RADAR_MASTER, "base");
    s_bRadarMasterRegistered = false;
    s_abRegistered[SERVICE_RADAR_MASTER][0] = false;
  } else if (master && !s_bRadarMasterRegistered) {
    (void)T_SLP_CLIENT_registerRadarService();
  }
}

// Navigation while sharing is on; the client presence record always.
bool bRegisterNavAndClient(void) {
  char attrs[128];
  vPresenceAttributes(attrs, sizeof attrs);
  if (T_SLP_CLIENT_bNavigationSharing()) {
    s_abRegistered[SERVICE_NAVIGATION][0] = T_SLP_CLIENT_register(SERVICE_NAVIGATION, "base", attrs);
  } else if (s_abRegistered[SERVICE_NAVIGATION][0]) {
    T_SLP_CLIENT_deregister(SERVICE_NAVIGATION, "base");
    s_abRegistered[SERVICE_NAVIGATION][0] = false;
  }
  const bool client = T_SLP_CLIENT_register(SERVICE_CLIENT, "base", attrs);
  s_abRegistered[SERVICE_CLIENT][0] = client;
  static bool s_bTraced = false;
  if (!s_bTraced)
    log_me("slp client: navigation %d and client %d announced", s_abRegistered[SERVICE_NAVIGATION][0], client);
  s_bTraced = true;
  return true;
}

// Everything this unit serves; the 2D, down- and side-looking streams do
// not count for success.
void T_SLP_CLIENT_registerAllServices(U32 now, bool bExternalGpsSending) {
  bRegisterSonar(0);
  bRegisterSonar(1);
  bRegisterSonar(2);
  bool ok = bRegisterSonar(3);
  ok = bRegisterGps(bExternalGpsSending) && ok;
  ok = bRegisterTemperature() && ok;
  ok = bRegisterNavAndClient() && ok;
  if (T_SLP_CLIENT_bIsRadarMaster(nullptr) && !s_bRadarMasterRegistered) ok = T_SLP_CLIENT_registerRadarService() && ok;
  if (ok) {
    servicesRegistered = true;
    u32LastRegistrationTime = now;
  }
  bReregister = false;
}

// Only what is registered: the agent refuses the others, and each refusal
// would be traced as a failure at every power-off.
void T_SLP_CLIENT_unregisterAllServices(void) {
  for (U32 s = 0; s < SERVICE_COUNT; ++s) {
    if (s_abRegistered[s][0]) T_SLP_CLIENT_deregister(s, "base");
    if (s_abRegistered[s][1]) T_SLP_CLIENT_deregister(s, "aux");
    s_abRegistered[s][0] = s_abRegistered[s][1] = false;
  }
}

void vNetworkUpFunctions(U32 now) {
  if (!bOpenHandle()) return;
  const bool externalSending = T_NMEA_u32GetExternalDataTimeout() <= 12;
  if (bReregister || !servicesRegistered) T_SLP_CLIENT_registerAllServices(now, externalSending);
  if (!servicesRegistered) return;
  {
    std::lock_guard<std::mutex> lock(s_slpLock);
    T_SLP_CLIENT_vUpdateServicesFSM(s_hServiceHandle);
  }
  T_SLP_CLIENT_vHandleConnections(now);
  T_SLP_CLIENT_vSetLocalSourceAvailable(SLP_ROW_GPS, externalSending);
  if (!bReregister && now - u32LastRegistrationTime > REREGISTER_MS) {
    for (U32 r = 0; r < 4; ++r) T_SLP_CLIENT_vSetLocalSourceAvailable(r, TRUE);
    const BOOLEAN sensor = T_TEMP_bIsSensorPresent(0) || T_TEMP_bIsSensorPresent(1) ? TRUE : FALSE;
    for (U32 r = 5; r < 9; ++r) T_SLP_CLIENT_vSetLocalSourceAvailable(r, sensor);
    bReregister = true;
  }
}

void vPoll(U32 now, U32 elapsed) {
  (void)T_SLP_CLIENT_bCheckForPeersAndWarn(elapsed);
  const bool ready = T_ETHERNET_bIsAddressReady() != FALSE;
  if (ready && !networkIsUp) {
    log_me("T_SLP_CLIENT_vMain: Network back up\n");
    networkIsUp = true;
    T_SLP_CLIENT_vSetNetworkUp(TRUE);
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
    if (!s_bAddressReadySent) T_ETHERNET_vSendEvent(ETHERNET_EVENT_ADDRESS_READY);
    s_bAddressReadySent = true;
    T_N_PING_vSetClientLost(FALSE);
  } else if (!ready && networkIsUp) {
    log_me("T_SLP_CLIENT_vMain: Network went down\n");
    networkIsUp = false;
    T_SLP_CLIENT_vSetNetworkUp(FALSE);
    T_SLP_CLIENT_vResetServicesFSM();
    s_bAddressReadySent = false;
    auto* m = (GENERIC_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
    if (m != nullptr) {
      memset(m, 0, sizeof *m);
      m->Cmd = CMD_ID_SUDP_IN_MULTICAST_RESET;
      if (L_MBOX_Send(M_SUDPIN, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
    }
  }
  vNetworkUpFunctions(now);
  U_SERVER_MONITOR_vCheckForTimeouts();
  T_SLP_CLIENT_vUpdateClients(now);
  vRadarMaster();
}

void vHandleNewData(const MESSAGE_NEW_DATA* m) {
  const U32 row = T_SLP_CLIENT_u32RowOfKey(m->FourCharId);
  if (row < SLP_SOURCE_ROWS) {
    (void)T_SLP_CLIENT_bManageNetworkConnection(row, u32Now());
  } else if (m->FourCharId == FCID("SMAC")) {
    T_SLP_CLIENT_vReinitializeSelectorServiceMap();
  } else if (m->FourCharId == FCID("SEND") && m->bValid) {
    if (m->dbValue.u32Val != 0 && !T_SLP_CLIENT_bNavigationSharing())
      T_SLP_CLIENT_vJoinNavigationSharing();
    else if (m->dbValue.u32Val == 0 && T_SLP_CLIENT_bNavigationSharing())
      T_SLP_CLIENT_vLeaveNavigationSharing();
  } else if (m->FourCharId == FCID("SEND") && T_SLP_CLIENT_bNavigationSharing()) {
    T_SLP_CLIENT_vLeaveNavigationSharing();
  } else {
    // The transducer or a GPS came or went: what this unit serves is
    // registered again at the next poll, not only at the next refresh.
    bReregister = true;
  }
}

// Returns false once the task has shut down.
bool bHandle(const void* p) {
  const GENERIC_MESSAGE* g = (const GENERIC_MESSAGE*)p;
  switch (g->Cmd) {
    case CMD_ID_NEW_DATA: vHandleNewData((const MESSAGE_NEW_DATA*)p); break;
    case CMD_ID_RESET_POS:
      s_bChoicesWritten = false;
      T_SLP_CLIENT_vReinitializeSelectorServiceMap();
      U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
      break;
    case CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE:
      T_SLP_CLIENT_vServerConnect((const NETWORK_SERVER_CONNECT_MESSAGE*)p);
      break;
    case CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE: {
      const auto* m = (const NETWORK_SERVER_CONNECTION_LOST_MESSAGE*)p;
      T_SLP_CLIENT_vServerConnectionLostUI(m->u32SourceEnum, &m->sServerAddress, m->eConnectionLostReason, u32Now());
      break;
    }
    case CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE:
      T_SLP_CLIENT_vServerConnectionSuccess((const NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE*)p);
      break;
    case CMD_ID_SHUTDOWN:
      if (servicesRegistered && T_ETHERNET_bIsAddressReady()) T_SLP_CLIENT_unregisterAllServices();
      {
        std::lock_guard<std::mutex> lock(s_slpLock);
        if (s_hServiceHandle != nullptr) SERVICE_vCloseServiceHandle(s_hServiceHandle);
        s_hServiceHandle = nullptr;
      }
      log_me("slp client: shut down");
      return false;
    default: break;
  }
  return true;
}

// Host runs: the choices of TESSIX_SONAR_SOURCES and TESSIX_GPS_SERVER are
// made as a choice in the network menus makes them: a sonar source once the
// chosen unit's stream is listed with its transducer (the ping task is
// switched to it and the saved key written), the GPS at once. Returns
// whether every choice is made.
bool bWriteHostChoices(void) {
  bool done = true;
  const char* sonar = getenv("TESSIX_SONAR_SOURCES");
  std::string s = sonar != nullptr ? sonar : "";
  size_t at = 0;
  while (at < s.size()) {
    size_t end = s.find(',', at);
    if (end == std::string::npos) end = s.size();
    const std::string item = s.substr(at, end - at);
    at = end + 1;
    const size_t eq = item.find('=');
    const std::string name = eq == std::string::npos ? "" : item.substr(0, eq);
    const U32 source = name == "2d" ? 0 : name == "di" ? 1 : name == "si" ? 2 : name == "360" ? 3 : 4;
    U32 address = 0;
    if (source > 3 || !NETIF_bParseDotted(item.c_str() + eq + 1, &address)) {
      log_me("slp client: source choice \"%s\" not understood", item.c_str());
      continue;
    }
    // The unit is known by its MAC, found in the directory by its address.
    const U32 unit = T_SLP_CLIENT_u32GetMACFromAddress(address);
    if (unit == ALL_ONES) {
      done = false;
      continue;
    }
    if (u32Fetch(s_aSourceKey[source], ALL_ONES) == unit) continue;
    const U32 transducer = T_SLP_CLIENT_u32GetTransducerFromServerIP(address, servicePorts[source], source);
    // Chosen in the source list, once the unit's stream is listed there:
    // the choice is saved and the ping task switched to it.
    if (transducer == 0 || !T_ETHERNET_bSetNetSource((NET_SOURCE_TYPE)source, 0, unit, transducer)) {
      done = false;
      continue;
    }
    log_me("slp client: sonar %s chosen from unit %06X, transducer %u", s_apcSource[source], unit, transducer);
  }
  const char* gps = getenv("TESSIX_GPS_SERVER");
  U32 address = 0;
  if (gps == nullptr || gps[0] == '\0') return done;
  if (!NETIF_bParseDotted(gps, &address)) {
    log_me("slp client: GPS server \"%s\" not understood", gps);
    return done;
  }
  const U32 unit = T_SLP_CLIENT_u32GetMACFromAddress(address);
  if (unit == ALL_ONES) return false;
  if (u32Fetch(FCID("SNGP"), ALL_ONES) != unit) {
    H_DATABASE_bUpdateValueU32(FCID("SNGP"), unit, P_NORMAL);
    log_me("slp client: GPS chosen from unit %06X", unit);
  }
  return done;
}

}  // namespace

BOOLEAN T_SLP_CLIENT_register(U32 u32Service, const char* pcInstance, const char* pcAttributes) {
  U32 local = 0;
  if (!networkIsUp || u32Service >= SERVICE_COUNT || !GMSG_bUnitAddress(&local)) return FALSE;
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, local, servicePorts[u32Service]);
  std::lock_guard<std::mutex> lock(s_slpLock);
  const bool ok = s_hServiceHandle != nullptr &&
                  SERVICE_bRegister(s_hServiceHandle, serviceNames[u32Service], pcInstance, &a, pcAttributes);
  if (!ok) log_me("T_SLP_CLIENT_register: SERVICE_bRegister failed. attributeString = %s\n", pcAttributes);
  return ok ? TRUE : FALSE;
}

void T_SLP_CLIENT_deregister(U32 u32Service, const char* pcInstance) {
  U32 local = 0;
  if (u32Service >= SERVICE_COUNT || !GMSG_bUnitAddress(&local)) return;
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, local, servicePorts[u32Service]);
  std::lock_guard<std::mutex> lock(s_slpLock);
  if (s_hServiceHandle == nullptr || !SERVICE_bUnregister(s_hServiceHandle, serviceNames[u32Service], pcInstance, &a))
    log_me("T_SLP_CLIENT_deregister: SERVICE_bUnregister failed.\n");
}

void T_SLP_CLIENT_bRegisterNavigationService(void) {
  char attrs[128];
  vPresenceAttributes(attrs, sizeof attrs);
  s_abRegistered[SERVICE_NAVIGATION][0] = T_SLP_CLIENT_register(SERVICE_NAVIGATION, "base", attrs);
}

void T_SLP_CLIENT_vTask(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID("TSLC"), M_SLPCLIENT, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT))
    FATAL_ERROR("Somebody else registered the SLP client Task Maibox");
  BOOLEAN send = FALSE, valid = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SEND"), &send, &valid) && valid && send) T_SLP_CLIENT_vJoinNavigationSharing();
  for (FOURCHARID key : s_aSourceKey) (void)H_DATABASE_bRegisterForDataWithConditions(key, M_SLPCLIENT, TRUE, FALSE, FALSE);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SMAC"), M_SLPCLIENT, TRUE, FALSE, FALSE);
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SEND"), M_SLPCLIENT, TRUE, TRUE, FALSE);
  for (FOURCHARID key :
       {FCID("SSEN"), FCID("ITXD"), FCID("SSTS"), FCID("GPSE"), FCID("GPSI"), FCID("IFTS"), FCID("IFTA")})
    (void)H_DATABASE_bRegisterForDataWithConditions(key, M_SLPCLIENT, TRUE, FALSE, FALSE);
  T_SLP_CLIENT_vReinitializeSelectorServiceMap();
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  bool armed = false, running = true;
  U32 nextPoll = u32Now() + POLL_MS, firstPoll = 0;
  s_taskThread = std::this_thread::get_id();
  for (;;) {
    // Mail taken during the last search first, in the order it came.
    while (!s_pendingMail.empty()) {
      void* p = s_pendingMail.front();
      s_pendingMail.pop_front();
      s_bShutdownWaiting = false;  // the shutdown's own deregistrations go out
      if (running) running = bHandle(p);
      H_MEMORY_vDumpMail(p);
    }
    for (void* p = L_MBOX_ReceiveWaitTicks(M_SLPCLIENT, 100); p != nullptr; p = L_MBOX_Receive(M_SLPCLIENT)) {
      if (running) running = bHandle(p);
      H_MEMORY_vDumpMail(p);
    }
    const U32 now = u32Now();
    if (!running || (S32)(now - nextPoll) < 0) continue;
    nextPoll = now + POLL_MS;
    if (!armed) {
      // Nothing is done until the address is ready.
      if (!T_ETHERNET_bIsAddressReady()) continue;
      armed = true;
      firstPoll = now;
      continue;
    }
    // The ping task takes a choice once its network side is up.
    U32 v = 0;
    if (!s_bChoicesWritten && H_DATABASE_bFetchU32(FCID("TPNG"), &v) && H_DATABASE_bFetchU32(FCID("CCST"), &v) &&
        v != STATE_STARTUP)
      s_bChoicesWritten = bWriteHostChoices();
    vPoll(now, now - firstPoll);
  }
}
