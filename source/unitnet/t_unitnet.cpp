// A service-discovery stand-in that announces this unit's sonar streams,
// keeps the global service directory from the network's services, takes the
// sources chosen in TESSIX_SONAR_SOURCES from the units named there, takes
// the GPS of the unit named in TESSIX_GPS_SERVER, tells the navigation task
// of the other units that offer their navigation data, and traces the
// connection notices. Its GPS, navigation and client services are
// registered as every unit advertises them, and again every 15 s.
#include "source/unitnet/t_unitnet.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <mutex>
#include <vector>
#include <string>

#include "source/base/cmd_id.h"
#include "source/common/net_types.h"
#include "source/common/u_srvmonitor.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/core/u_service.h"
#include "source/netif/netif.h"
#include "source/sonar/s_share.h"
#include "source/sonar/s_transducer.h"
#include "source/sonar/t_ping_share.h"
#include "source/serial/t_nmea.h"
#include "source/startup/t_startup_edit.h"
#include "source/unitnet/t_ethernet.h"
#include "source/unitnet/t_slp_search.h"

namespace {

const char* const s_apcSource[4] = {"2D", "DI", "SI", "360"};
const FOURCHARID s_aSourceKey[4] = {FCID("SN2D"), FCID("SNDI"), FCID("SNSI"), FCID("S360")};

std::mutex s_slpLock;  // one thread at a time on the handle
SLPHandle s_hSlp = nullptr;

SLPHandle hService(void) {
  if (s_hSlp == nullptr) {
    U32 local = 0;
    if (GMSG_bUnitAddress(&local)) s_hSlp = SERVICE_hOpenServiceHandleAt(local);
  }
  return s_hSlp;
}

U32 u32Fetch(FOURCHARID key, U32 def) {
  U32 v = def;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(key, &v, &valid) && valid ? v : def;
}

// The unit's sonar sources as services: one stream service per source, with
// the transducer and its beams.
void vAnnounceSonar(void) {
  U32 local = 0;
  if (u32Fetch(FCID("ITXD"), 0) != 1 || !GMSG_bUnitAddress(&local)) return;
  const U32 transducer = u32Fetch(FCID("SSTS"), 0);
  const U32 sources = S_TRANSDUCER_u32GetSonarSources((U8)transducer);
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, local, SONAR_SHARE_PORT);
  char name[13], mac[24];
  T_ETHERNET_vReadNameKeys("SUN", name);
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  std::lock_guard<std::mutex> lock(s_slpLock);
  for (U32 s = 0; s < 4; ++s) {
    if ((sources & (1u << s)) == 0) continue;
    U32 group = 0;
    char groupText[16];
    T_ETHERNET_vGetMulticastIpAddress((NET_SOURCE_TYPE)s, &group);
    NETIF_vFormatDotted(group, groupText);
    char attrs[256];
    snprintf(attrs, sizeof attrs,
             "(unitname=%s),(unitmodel=%d),(transducer=%d),(transducer-beams=%u),(macaddress=%s),(supported-beams=%u),"
             "(multicastaddress=%s)",
             name, (int)eModelNetworkName, (int)transducer,
             S_TRANSDUCER_u32GetBeamsForTransducerAndSource((U8)transducer, (U16)s),
             mac, S_TRANSDUCER_u32GetBeamsSupportedByModel(), groupText);
    const BOOLEAN ok = hService() != nullptr && SERVICE_bRegister(hService(), serviceNames[s], "base", &a, attrs);
    log_me("slp client: sonar %s of transducer %u announced: %d", s_apcSource[s], transducer, ok);
  }
}

// One chosen source from the setting: "2d=127.0.0.2".
struct CHOICE {
  U32 source;
  U32 address;
};

std::vector<CHOICE> Choices(void) {
  std::vector<CHOICE> out;
  const char* text = getenv("TESSIX_SONAR_SOURCES");
  if (text == nullptr) return out;
  std::string s(text);
  size_t at = 0;
  while (at < s.size()) {
    size_t end = s.find(',', at);
    if (end == std::string::npos) end = s.size();
    const std::string item = s.substr(at, end - at);
    at = end + 1;
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = item.substr(0, eq);
    const U32 source = name == "2d" ? 0 : name == "di" ? 1 : name == "si" ? 2 : name == "360" ? 3 : 4;
    unsigned o[4];
    char tail = 0;
    if (source > 3 || sscanf(item.c_str() + eq + 1, "%u.%u.%u.%u%c", &o[0], &o[1], &o[2], &o[3], &tail) != 4 ||
        o[0] > 255 || o[1] > 255 || o[2] > 255 || o[3] > 255) {
      log_me("slp client: source choice \"%s\" not understood", item.c_str());
      continue;
    }
    out.push_back({source, GSOCKET_u32Address((U8)o[0], (U8)o[1], (U8)o[2], (U8)o[3])});
  }
  return out;
}

// A choice waits for the chosen unit's service to be found (its transducer
// known), at most CHOICE_WAIT_MS.
constexpr U64 CHOICE_WAIT_MS = 25000;

bool bChooseServer(const CHOICE& c, bool bLast) {
  const U32 unitId = UNITNET_u32UnitId(c.address);
  const U32 transducer = T_SLP_CLIENT_u32GetTransducerFromServerIP(c.address, SONAR_SHARE_PORT, c.source);
  if (transducer == 0 && !bLast) return false;
  H_DATABASE_bUpdateValueU32(s_aSourceKey[c.source], unitId, P_NORMAL);
  T_N_PING_vSwitchToNetworkSonar((U16)c.source, transducer, unitId);
  // The stream of the source: 2D on its group, DI and SI on the imaging
  // group, 360 on its own.
  if (c.source != SONAR_SOURCE_SI) {
    auto* r = (MSG_SUDP_IN_REGISTER*)H_MEMORY_pvMalloc(sizeof(MSG_SUDP_IN_REGISTER));
    memset(r, 0, sizeof *r);
    r->Header.Cmd = CMD_ID_SUDP_IN_REGISTER;
    r->doRegister = 1;
    r->port = c.source == 0 ? SONAR_STREAM_PORT_2D : c.source == 3 ? SONAR_STREAM_PORT_360 : SONAR_STREAM_PORT_IMAGING;
    r->mailBox = M_NETPING;
    r->isRaw = 1;
    r->isMultiPacket = 1;
    const U8* b = (const U8*)&c.address;
    snprintf(r->mcastAddress, sizeof r->mcastAddress, "239.%u.%u.%u", c.source == 0 ? 0u : c.source == 3 ? 4u : 2u,
             b[2], b[3]);
    L_MBOX_Send(M_SUDPIN, r, 3, 0);
  }
  auto* m = (NETWORK_REGISTER_4DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(NETWORK_REGISTER_4DATA_MESSAGE));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
  m->bRegister = TRUE;
  m->ip = c.address;
  m->port = SONAR_SHARE_PORT;
  m->userData = s_aSourceKey[c.source];
  L_MBOX_Send(M_PING, m, 3, 0);
  log_me("slp client: sonar %s from unit %06X, transducer %u", s_apcSource[c.source], unitId, transducer);
  return true;
}

constexpr U32 NMEA_SHARE_PORT = 50560;

// One service of this unit at its address and the service's port.
bool bRegister(U32 u32Service, const char* pcInstance, const char* pcAttributes) {
  U32 local = 0;
  if (!GMSG_bUnitAddress(&local)) return false;
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, local, servicePorts[u32Service]);
  std::lock_guard<std::mutex> lock(s_slpLock);
  const bool ok = hService() != nullptr &&
                  SERVICE_bRegister(hService(), serviceNames[u32Service], pcInstance, &a, pcAttributes);
  if (!ok) log_me("T_SLP_CLIENT_register: SERVICE_bRegister failed. attributeString = %s\n", pcAttributes);
  return ok;
}

void vDeregister(U32 u32Service, const char* pcInstance) {
  U32 local = 0;
  if (!GMSG_bUnitAddress(&local)) return;
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, local, servicePorts[u32Service]);
  std::lock_guard<std::mutex> lock(s_slpLock);
  if (hService() == nullptr || !SERVICE_bUnregister(hService(), serviceNames[u32Service], pcInstance, &a))
    log_me("T_SLP_CLIENT_deregister: SERVICE_bUnregister failed.\n");
}

// The fix of a GPS as advertised: 1 without a fix, 5 with one, 4 with a
// differential one.
U32 u32AdvertisedFix(U32 u32Indicator) { return u32Indicator == 0 ? 1 : u32Indicator == 1 ? 5 : 4; }

// The GPS service: "base" for the external GPS, "aux" for the internal one,
// each while it is present.
void vAnnounceGps(void) {
  static bool s_abRegistered[2] = {false, false};
  char name[13], mac[24], attrs[160];
  T_ETHERNET_vReadNameKeys("SUN", name);
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  const bool present[2] = {u32Fetch(FCID("GPSE"), 0) != 0, u32Fetch(FCID("GPSI"), 0) != 0};
  const char* const instance[2] = {"base", "aux"};
  for (U32 k = 0; k < 2; ++k) {
    if (!present[k]) {
      if (s_abRegistered[k]) vDeregister(SERVICE_GPS, instance[k]);
      s_abRegistered[k] = false;
      continue;
    }
    const U32 fix = u32AdvertisedFix(k == 0 ? T_NMEA_u32GetExternalIPFI() : T_NMEA_u32GetInternalIPFI());
    snprintf(attrs, sizeof attrs, "(unitname=%s),(unitmodel=%d),(macaddress=%s),(type=%d),(fix=%d)", name,
             (int)eModelNetworkName, mac, (int)k, (int)fix);
    s_abRegistered[k] = bRegister(SERVICE_GPS, instance[k], attrs);
  }
}

// The navigation service while sharing (SEND) is on, and the client
// presence record always.
void vAnnounceNavAndClient(void) {
  static bool s_bNavRegistered = false;
  char name[13], mac[24], attrs[128];
  T_ETHERNET_vReadNameKeys("SUN", name);
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  snprintf(attrs, sizeof attrs, "(unitname=%s), (unitmodel=%d), (macaddress=%s)", name, (int)eModelNetworkName, mac);
  if (u32Fetch(FCID("SEND"), 0) != 0) {
    s_bNavRegistered = bRegister(SERVICE_NAVIGATION, "base", attrs);
  } else if (s_bNavRegistered) {
    vDeregister(SERVICE_NAVIGATION, "base");
    s_bNavRegistered = false;
  }
  const bool client = bRegister(SERVICE_CLIENT, "base", attrs);
  static bool s_bTraced = false;
  if (!s_bTraced) log_me("slp client: navigation %d and client %d announced", s_bNavRegistered, client);
  s_bTraced = true;
}

// The GPS server chosen in TESSIX_GPS_SERVER ("127.0.0.2"): the NMEA task
// registers with its external GPS.
void vChooseGps(void) {
  const char* text = getenv("TESSIX_GPS_SERVER");
  if (text == nullptr || text[0] == '\0') return;
  unsigned o[4];
  char tail = 0;
  if (sscanf(text, "%u.%u.%u.%u%c", &o[0], &o[1], &o[2], &o[3], &tail) != 4 || o[0] > 255 || o[1] > 255 ||
      o[2] > 255 || o[3] > 255) {
    log_me("slp client: GPS server \"%s\" not understood", text);
    return;
  }
  U32 v = 0;
  for (int i = 0; i < 200 && !H_DATABASE_bFetchU32(FCID("TNME"), &v); ++i) L_CLOCK_Sleep(50);
  auto* m = (NETWORK_REGISTER_4DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(NETWORK_REGISTER_4DATA_MESSAGE));
  if (m == nullptr) return;
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
  m->bRegister = TRUE;
  m->ip = GSOCKET_u32Address((U8)o[0], (U8)o[1], (U8)o[2], (U8)o[3]);
  m->port = NMEA_SHARE_PORT;
  m->userData = 0;
  if (L_MBOX_Send(M_NMEA, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
  log_me("slp client: GPS from %s", text);
}

// The other units that offer their navigation data: each newly found one
// is told to the navigation task, and so is each that is no longer found.
constexpr U64 NAV_SEARCH_PERIOD_MS = 3000;
// Every service is registered again this long after the last time.
constexpr U64 REREGISTER_MS = 15000;

void vTellNav(U32 u32Ip, U32 u32Port, BOOLEAN bRegister) {
  auto* m = (NETWORK_REGISTER_4DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(NETWORK_REGISTER_4DATA_MESSAGE));
  if (m == nullptr) return;
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
  m->bRegister = bRegister;
  m->ip = u32Ip;
  m->port = u32Port;
  if (L_MBOX_Send(M_NAV, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
  log_me("slp client: navigation data of %08X %s", u32Ip, bRegister ? "found" : "lost");
}

void vFindNav(void) {
  static std::map<U32, U32> s_found;  // address -> port
  static U64 s_last = 0;
  const U64 now = L_CLOCK_qwGetTimeInMillis();
  if (s_last != 0 && now - s_last < NAV_SEARCH_PERIOD_MS) return;
  s_last = now;
  U32 local = 0;
  if (!GMSG_bUnitAddress(&local)) return;
  std::map<U32, U32> found;
  {
    std::lock_guard<std::mutex> lock(s_slpLock);
    SLPHandle h = hService();
    if (h == nullptr) return;
    SERVICE_SEARCH_INFO info;
    const BOOLEAN ok = SERVICE_bSearch(h, &info, serviceNames[SERVICE_NAVIGATION], nullptr, 0, nullptr, SERVICE_SEARCH_GLOBAL);
    for (S32 i = 0; ok && i < info.nCount; ++i) {
      const GSOCKET_ADDRESS& s = info.ServiceInfoArray[i].MsgAddress.uAddr.Socket;
      if (s.u32Address != 0 && s.u32Address != local) found[s.u32Address] = s.u32Port;
    }
    SERVICE_bFreeSearchInfo(&info);
    if (!ok) return;
  }
  for (const auto& [ip, port] : found)
    if (s_found.find(ip) == s_found.end()) vTellNav(ip, port, TRUE);
  for (const auto& [ip, port] : s_found)
    if (found.find(ip) == found.end()) vTellNav(ip, port, FALSE);
  s_found = found;
}

void vTraceNotice(const void* p) {
  const GENERIC_MESSAGE* g = (const GENERIC_MESSAGE*)p;
  switch (g->Cmd) {
    case CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE: {
      const auto* m = (const NETWORK_SERVER_CONNECT_MESSAGE*)p;
      log_me("slp client: connected to %08X for service %u", m->sServerAddress.uAddr.Socket.u32Address, m->eService);
      break;
    }
    case CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE: {
      const auto* m = (const NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE*)p;
      log_me("slp client: registered with %08X for service %u, reason %u", m->sServerAddress.uAddr.Socket.u32Address,
             m->eServiceSel, m->eConnectionReason);
      break;
    }
    case CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE: {
      const auto* m = (const NETWORK_SERVER_CONNECTION_LOST_MESSAGE*)p;
      log_me("slp client: lost %08X, source %u, reason %u", m->sServerAddress.uAddr.Socket.u32Address,
             m->u32SourceEnum, m->eConnectionLostReason);
      break;
    }
    default:
      break;
  }
}

}  // namespace

U32 UNITNET_u32UnitId(U32 u32Address) {
  const U8* b = (const U8*)&u32Address;
  return (U32)b[1] << 16 | (U32)b[2] << 8 | b[3];
}

void T_SLP_CLIENT_vStandin(void) {
  while (!T_ETHERNET_bIsAddressReady()) L_CLOCK_Sleep(100);
  T_ETHERNET_vSendEvent(ETHERNET_EVENT_ADDRESS_READY);
  U32 local = 0;
  GMSG_bUnitAddress(&local);
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), UNITNET_u32UnitId(local), P_NORMAL);
  // The ping task takes registrations once its network side is up, and the
  // transducer is known once the start-up test is over.
  U32 v = 0;
  while (!H_DATABASE_bFetchU32(FCID("TPNG"), &v) || !H_DATABASE_bFetchU32(FCID("CCST"), &v) ||
         v == STATE_STARTUP || !H_DATABASE_bFetchU32(FCID("ITXD"), &v) || v == 0xFFFFFFFFu)
    L_CLOCK_Sleep(50);
  // The selected transducer is written by the history task a little later.
  for (int i = 0; i < 200 && u32Fetch(FCID("ITXD"), 0) == 1 && u32Fetch(FCID("SSTS"), 0) == 0; ++i) L_CLOCK_Sleep(50);
  vAnnounceSonar();
  std::vector<CHOICE> pending = Choices();
  const U64 chosenBy = L_CLOCK_qwGetTimeInMillis() + CHOICE_WAIT_MS;
  vChooseGps();
  U64 nextSearch = 0, nextRegistration = 0;
  for (;;) {
    // Notices first: a search below may take a while.
    for (void* p = L_MBOX_ReceiveWaitTicks(M_SLPCLIENT, 250); p != nullptr; p = L_MBOX_Receive(M_SLPCLIENT)) {
      vTraceNotice(p);
      H_MEMORY_vDumpMail(p);
    }
    U_SERVER_MONITOR_vCheckForTimeouts();
    const U64 now = L_CLOCK_qwGetTimeInMillis();
    if (now >= nextRegistration) {
      nextRegistration = now + REREGISTER_MS;
      vAnnounceGps();
      vAnnounceNavAndClient();
    }
    // One service type a second; while a choice waits for its server, one
    // each turn.
    if (now >= nextSearch || !pending.empty()) {
      nextSearch = now + 1000;
      std::lock_guard<std::mutex> lock(s_slpLock);
      if (hService() != nullptr) T_SLP_CLIENT_vUpdateServicesFSM(hService());
    }
    std::erase_if(pending, [&](const CHOICE& c) { return bChooseServer(c, now >= chosenBy); });
    vFindNav();
  }
}
