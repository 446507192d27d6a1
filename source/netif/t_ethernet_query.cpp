// The address queries of the Ethernet side. On the board the interface is
// "eth0" with the link-local fallback "eth0:avahi"; on the host both answer
// with TESSIX_UNIT_ADDRESS (GMSG_bUnitAddress).
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "source/common/g_socket.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/netif/netif.h"

namespace {

// Written by the address check and by vCheckSystemDataMode, and read by bIsSystemInStandaloneMode.
// It is atomic so callers on different threads can use it without a lock, and it starts in
// standalone mode until an address is seen.
std::atomic<U32> g_eSystemDataMode{e_SystemStandaloneMode};

// Opens a short-lived datagram socket only to issue SIOCGIFFLAGS on the named interface. False
// when the socket or the ioctl fails or when IFF_RUNNING is clear; snprintf cuts a name longer
// than ifr_name and always terminates it.
bool bRunning(const char* pcInterface) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  ifreq req;
  memset(&req, 0, sizeof req);
  snprintf(req.ifr_name, sizeof req.ifr_name, "%s", pcInterface);
  const bool ok = ioctl(fd, SIOCGIFFLAGS, &req) == 0;
  close(fd);
  return ok && (req.ifr_flags & IFF_RUNNING) != 0;
}

// The interface counts as running: the host's stand-in address always does.
bool bInterfaceRunning(void) {
  // Only a set and non-empty TESSIX_UNIT_ADDRESS skips the interface check; an empty one falls
  // through to the real interfaces.
  const char* forced = getenv("TESSIX_UNIT_ADDRESS");
  if (forced != nullptr && *forced != '\0') return true;
  return bRunning("eth0") || bRunning("eth0:avahi");
}

// Consumes one to three digits and moves p past them so the caller can check the separator. A
// fourth digit fails ("1234"), as does a value above 255 ("256"), while leading zeros pass ("007"
// reads 7).
bool bOctet(const char*& p, U32* out) {
  if (*p < '0' || *p > '9') return false;
  U32 v = 0;
  int digits = 0;
  while (*p >= '0' && *p <= '9') {
    if (++digits > 3) return false;
    v = v * 10 + (U32)(*p++ - '0');
  }
  if (v > 255) return false;
  *out = v;
  return true;
}

}  // namespace

BOOLEAN NETIF_bParseDotted(const char* pcText, U32* pu32Net) {
  if (pcText == nullptr || pu32Net == nullptr) return FALSE;
  const char* p = pcText;
  U32 o[4];
  for (int i = 0; i < 4; ++i) {
    if (!bOctet(p, &o[i])) return FALSE;
    if (i < 3 && *p++ != '.') return FALSE;
  }
  if (*p != '\0') return FALSE;
  *pu32Net = o[0] | o[1] << 8 | o[2] << 16 | o[3] << 24;
  return TRUE;
}

void NETIF_vFormatDotted(U32 u32Net, char* pcText) {
  snprintf(pcText, 16, "%u.%u.%u.%u", u32Net & 0xFF, (u32Net >> 8) & 0xFF, (u32Net >> 16) & 0xFF, u32Net >> 24);
}

U32 NETIF_u32NetFromSetting(U32 v) {
  // Swaps all four bytes, e.g. setting order 0xC0A80114 becomes 0x1401A8C0. The swap is its own
  // inverse, so the opposite conversion below reuses it.
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
U32 NETIF_u32SettingFromNet(U32 v) { return NETIF_u32NetFromSetting(v); }

BOOLEAN T_ETHERNET_vGetIPAddress(char* pcIPAddress) {
  if (pcIPAddress == nullptr) return FALSE;
  // Cleared first so callers see empty text on every failure path.
  pcIPAddress[0] = '\0';
  U32 a = 0;
  // An address of 0 counts as none.
  if (!GMSG_bUnitAddress(&a) || a == 0) return FALSE;
  NETIF_vFormatDotted(a, pcIPAddress);
  return TRUE;
}

BOOLEAN T_ETHERNET_bIsAddressReady(void) {
  char text[16];
  const BOOLEAN ready = bInterfaceRunning() && T_ETHERNET_vGetIPAddress(text) ? TRUE : FALSE;
  if (ready) g_eSystemDataMode = e_SystemNetworkMode;
  (void)H_DATABASE_bUpdateValueBoolean(FCID("IERD"), ready, P_NORMAL);
  return ready;
}

BOOLEAN T_ETHERNET_bIsDynamic(void) {
  BOOLEAN bDynamic = FALSE, bValid = FALSE;
  // TRUE only when the fetch succeeds, the stored value is marked valid and it is TRUE.
  return H_DATABASE_bFetchBoolean(FCID("SIPD"), &bDynamic, &bValid) && bValid && bDynamic ? TRUE : FALSE;
}

void T_ETHERNET_vGetMulticastIpAddress(NET_SOURCE_TYPE eSource, U32* pu32MulticastIPAddress) {
  if (pu32MulticastIPAddress == nullptr) return;
  *pu32MulticastIPAddress = 0;
  char text[16];
  U32 local = 0;
  // The address text means nothing when it could not be read.
  if (!T_ETHERNET_vGetIPAddress(text) || !NETIF_bParseDotted(text, &local)) return;
  // The default of 9 covers every source the switch does not list.
  U32 x = 9;
  switch (eSource) {
    case SONAR_SOURCE_2D: x = 0; break;
    case SONAR_SOURCE_DI:
    case SONAR_SOURCE_SI: x = 2; break;
    case SONAR_SOURCE_360: x = 4; break;
    case RADAR_SOURCE: x = 1; break;
    default: break;
  }
  *pu32MulticastIPAddress = 239u | x << 8 | (local & 0xFFFF0000u);
}

BOOLEAN T_ETHERNET_bIsSystemInStandaloneMode(void) {
  return g_eSystemDataMode == e_SystemStandaloneMode ? TRUE : FALSE;
}

BOOLEAN T_ETHERNET_vCheckSystemDataMode(void) {
  // Lowering first means a unit that has lost its address ends up in standalone mode, because
  // bIsAddressReady never lowers the mode itself.
  g_eSystemDataMode = e_SystemStandaloneMode;
  return T_ETHERNET_bIsAddressReady();
}

U32 T_SLP_CLIENT_u32GetDeviceModelNameEnum(void) { return eModelNetworkName; }

BOOLEAN T_SLP_CLIENT_bIsRadarMaster(U32* pu32Address) {
  U32 address = 0;
  const char* forced = getenv("TESSIX_RADAR_MASTER_ADDRESS");
  // On the host the alias is a setting: unset or no address, not master.
  const bool found = forced != nullptr ? NETIF_bParseDotted(forced, &address) != FALSE
                                       : GSOCKET_bGetLocalAddress(&address, "eth0:serv") != FALSE;
  // The address is written only when one was found and the caller gave a place for it; a null
  // pointer still gets the answer. With the variable set, malformed text counts as not found.
  if (found && pu32Address != nullptr) *pu32Address = address;
  return found ? TRUE : FALSE;
}
