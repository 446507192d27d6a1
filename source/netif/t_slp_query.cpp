// What other tasks read from the service directory that the
// service-discovery task keeps: they hold its lock only while they filter.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/u_service_dir.h"
#include "source/core/u_service.h"
#include "source/lsvc/lsvc.h"
#include "source/netif/netif.h"

// Both tables are indexed by MyServiceTypes, so their order must follow that enum; servicePorts
// holds the port of the service at the same index.
const char* const serviceNames[SERVICE_COUNT] = {"sonar2DStream", "sonarDIStream", "sonarSIStream",
                                                 "sonar360Stream", "gpsStream", "temperatureStream",
                                                 "navigation", "client", "radarMaster"};
const U32 servicePorts[SERVICE_COUNT] = {50688, 50688, 50688, 50688, 50560, 50624, 50816, 49152, 50112};

namespace {
// One filter per selection row; rows 5 to 8 all name the temperature stream service, so those rows
// search alike.
const char* const s_apcRowService[9] = {"(service=sonar2DStream)",  "(service=sonarDIStream)",
                                        "(service=sonarSIStream)",  "(service=sonar360Stream)",
                                        "(service=gpsStream)",      "(service=temperatureStream)",
                                        "(service=temperatureStream)", "(service=temperatureStream)",
                                        "(service=temperatureStream)"};
// The transducer numbers the sonar knows.
constexpr U32 LAST_TRANSDUCER = 18;
}  // namespace

// A row of 9 or more gives null, which u32ServerAttribute turns into 0.
const char* SLP_pcRowServiceText(U32 u32Row) { return u32Row < 9 ? s_apcRowService[u32Row] : nullptr; }

namespace {

// A decimal attribute of the last entry of a selection row's service at that
// address (network order) and port; 0 when none matches, when there is no
// directory, or when the value is missing or above u32Max.
U32 u32ServerAttribute(U32 u32Ip, U32 u32Port, U32 u32Row, const char* pcName, U32 u32Max) {
  const char* service = SLP_pcRowServiceText(u32Row);
  if (service == nullptr) return 0;
  // The longest address filter takes 10 + 15 characters plus NUL, within 32. A ten-digit port
  // needs 18 bytes, within 24.
  char address[16], filterAddress[32], filterPort[24];
  NETIF_vFormatDotted(u32Ip, address);
  snprintf(filterAddress, sizeof filterAddress, "(address=%s)", address);
  snprintf(filterPort, sizeof filterPort, "(port=%u)", u32Port);
  ServiceDirectoryType* global = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  if (global == nullptr) return 0;
  ServiceDirectoryType* found =
      U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(global, service, filterAddress, filterPort, nullptr);
  // Released before the matches are read, so the directory is held only while filtering; the
  // matches are a separate directory freed below.
  U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(global);
  U32 value = 0;
  // When several entries match, only the last one is read.
  const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(found);
  // A missing, non-decimal or over-limit attribute resets value to 0, so callers cannot tell a
  // failed read from an advertised 0.
  if (n > 0 && !SLP_bReadDecimalAttribute(U_SERVICE_DIRECTORY_u32GetItem(found, n - 1), pcName, u32Max, &value))
    value = 0;
  // Freed only after the entry text taken from it has been parsed.
  U_SERVICE_DIRECTORY_vFree(found);
  return value;
}

}  // namespace

U32 T_SLP_CLIENT_u32GetTransducerFromServerIP(U32 u32Ip, U32 u32Port, U32 u32Row) {
  // The limit of 18 rejects any number beyond the known transducers, e.g. "19" reads as 0.
  return u32ServerAttribute(u32Ip, u32Port, u32Row, "transducer", LAST_TRANSDUCER);
}

U32 T_SLP_CLIENT_u32GetSupportedBeams(U32 u32Ip, U32 u32Port, U32 u32Row) {
  // No limit beyond 32 bits: any value up to 4294967295 passes, while "4294967296" fails the
  // comparison in SLP_bReadDecimalAttribute.
  return u32ServerAttribute(u32Ip, u32Port, u32Row, "transducer-beams", 0xFFFFFFFFu);
}

U32 T_SLP_CLIENT_u32GetSweepingMac(void) { return 0xFFFFAAAAu; }

namespace {

// The raw value of an attribute, when it has one of at most maxLength
// characters.
bool bRawValue(const char* pcEntry, const char* pcName, size_t maxLength, std::string* pOut) {
  if (pcEntry == nullptr || pcName == nullptr) return false;
  char* value = nullptr;
  // The parsed value is allocated by the service library and released below on both the accepted
  // and the rejected path.
  if (!SERVICE_bParseAttribute(pcEntry, pcName, &value)) return false;
  // strnlen looks at no more than maxLength + 1 characters, enough to tell an over-long value
  // without scanning it all; with 15, a 16-character value fails.
  const bool ok = strnlen(value, maxLength + 1) <= maxLength;
  if (ok) *pOut = value;
  SERVICE_bFreeAttribute(value);
  return ok;
}

// Both letter cases are accepted; any other character gives -1.
int nHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

BOOLEAN SLP_bReadAddressAttribute(const char* pcEntry, const char* pcName, U32* pu32Net) {
  std::string text;
  U32 net = 0;
  // 15 characters is the longest dotted text, so longer values fail before parsing. The output is
  // written only when both steps succeed.
  if (pu32Net == nullptr || !bRawValue(pcEntry, pcName, 15, &text) || !NETIF_bParseDotted(text.c_str(), &net))
    return FALSE;
  *pu32Net = net;
  return TRUE;
}

BOOLEAN SLP_bReadDecimalAttribute(const char* pcEntry, const char* pcName, U32 u32Max, U32* pu32Value) {
  std::string text;
  // An empty value fails here rather than reading as 0.
  if (pu32Value == nullptr || !bRawValue(pcEntry, pcName, 10, &text) || text.empty()) return FALSE;
  // Kept in 64 bits: ten digits reach at most 9999999999, which fits, so the comparison with
  // u32Max sees the true value and not a wrapped one.
  U64 v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return FALSE;
    v = v * 10 + (U64)(c - '0');
  }
  if (v > u32Max) return FALSE;
  *pu32Value = (U32)v;
  return TRUE;
}

BOOLEAN SLP_bReadMacAttribute(const char* pcEntry, U32* pu32Low24) {
  std::string text;
  // Exactly 17 characters: six pairs and five colons.
  if (pu32Low24 == nullptr || !bRawValue(pcEntry, "macaddress", 17, &text) || text.size() != 17) return FALSE;
  U32 low = 0;
  for (size_t pair = 0; pair < 6; ++pair) {
    // Pair k sits at characters 3k and 3k+1 with its colon at 3k+2. The last pair has none after
    // it, hence pair < 5.
    const int hi = nHex(text[3 * pair]), lo = nHex(text[3 * pair + 1]);
    if (hi < 0 || lo < 0 || (pair < 5 && text[3 * pair + 2] != ':')) return FALSE;
    // Only pairs 3 to 5 are kept, highest first: "aa:bb:cc:12:34:56" gives 0x123456. The first
    // three pairs are checked for hex form but compared with nothing.
    if (pair >= 3) low = low << 8 | (U32)(hi << 4 | lo);
  }
  *pu32Low24 = low;
  return TRUE;
}

BOOLEAN SLP_bReadUnitName(const char* pcEntry, char* pcName) {
  std::string text;
  if (pcName == nullptr || !bRawValue(pcEntry, "unitname", 12, &text)) return FALSE;
  // bRawValue already capped the text at 12 characters, so the 13-byte write never cuts it.
  snprintf(pcName, 13, "%s", text.c_str());
  return TRUE;
}

BOOLEAN SLP_bReadUnitModel(const char* pcEntry, U32* pu32Model) {
  return SLP_bReadDecimalAttribute(pcEntry, "unitmodel", 71, pu32Model);
}

BOOLEAN T_SLP_CLIENT_bGetServerFromMACFromItem(const char* pcEntry, U32* pu32Ip, U32* pu32Port) {
  U32 ip = 0, port = 0;
  // Address and port must both come from this entry, and a port above 65535 fails. Neither output
  // changes unless both read.
  if (pu32Ip == nullptr || pu32Port == nullptr || !SLP_bReadAddressAttribute(pcEntry, "address", &ip) ||
      !SLP_bReadDecimalAttribute(pcEntry, "port", 65535, &port))
    return FALSE;
  *pu32Ip = ip;
  *pu32Port = port;
  return TRUE;
}

void NETIF_vFormatMac(U32 u32Low24, char* pcText) {
  // The prefix bytes come first, then the 24 bits high to low: 0x123456 gives "02:54:58:12:34:56".
  // The 18 bytes hold 17 characters and the NUL.
  snprintf(pcText, 18, "%02x:%02x:%02x:%02x:%02x:%02x", NETIF_MAC_PREFIX[0], NETIF_MAC_PREFIX[1], NETIF_MAC_PREFIX[2],
           (unsigned)(u32Low24 >> 16 & 0xFF), (unsigned)(u32Low24 >> 8 & 0xFF), (unsigned)(u32Low24 & 0xFF));
}

namespace {

// The entries of the global directory that hold every given filter text
// (none past the first null), as a directory of copies; none when there is
// no global directory or nothing matches.
ServiceDirectoryType* pFind(const char* a, const char* b, const char* c) {
  ServiceDirectoryType* global = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  if (global == nullptr) return nullptr;
  ServiceDirectoryType* found = U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(global, a, b, c, nullptr);
  // Released right after the search; callers read and free the returned copy themselves.
  U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(global);
  return found;
}

void vMacFilter(U32 u32Mac, char* pcFilter, size_t size) {
  char mac[18];
  NETIF_vFormatMac(u32Mac, mac);
  // "(macaddress=" plus 17 characters, ")" and NUL make 31 bytes, within the 40 both callers pass.
  snprintf(pcFilter, size, "(macaddress=%s)", mac);
}

}  // namespace

BOOLEAN T_SLP_CLIENT_bGetServerFromMAC(const char* pcService, const char* pcInstance, U32 u32Mac, U32* pu32Ip,
                                       U32* pu32Port) {
  // pcInstance may be null; it then ends the filter list, so any instance matches.
  if (pcService == nullptr || pu32Ip == nullptr || pu32Port == nullptr) return FALSE;
  char filter[40];
  vMacFilter(u32Mac, filter, sizeof filter);
  ServiceDirectoryType* found = pFind(pcService, filter, pcInstance);
  const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(found);
  // Starts TRUE only when something matched. An entry lacking address or port turns it FALSE, but
  // the loop goes on, so the outputs may still be set from another entry.
  BOOLEAN all = n > 0 ? TRUE : FALSE;
  for (U32 i = 0; i < n; ++i) {
    U32 ip = 0, port = 0;
    if (T_SLP_CLIENT_bGetServerFromMACFromItem(U_SERVICE_DIRECTORY_u32GetItem(found, i), &ip, &port)) {
      *pu32Ip = ip;
      *pu32Port = port;
    } else {
      // The log carries the MAC filter text, which names the unit whose entry was incomplete.
      log_me("T_SLP_CLIENT_bGetServerFromMAC: address or port of %s missing", filter);
      all = FALSE;
    }
  }
  U_SERVICE_DIRECTORY_vFree(found);
  return all;
}

U32 T_SLP_CLIENT_u32GetMACFromAddress(U32 u32Ip) {
  char address[16], filter[32];
  NETIF_vFormatDotted(u32Ip, address);
  snprintf(filter, sizeof filter, "(address=%s)", address);
  ServiceDirectoryType* found = pFind(filter, nullptr, nullptr);
  // All ones marks "none"; no 24-bit MAC value can equal it.
  U32 mac = 0xFFFFFFFFu;
  if (U_SERVICE_DIRECTORY_u32GetNumberOfItems(found) > 0 &&
      !SLP_bReadMacAttribute(U_SERVICE_DIRECTORY_u32GetItem(found, 0), &mac))
    mac = 0xFFFFFFFFu;
  U_SERVICE_DIRECTORY_vFree(found);
  return mac;
}

BOOLEAN T_SLP_CLIENT_bGetMulticastAddressFromMAC(const char* pcService, U32 u32Mac, U32* pu32Group) {
  if (pcService == nullptr || pu32Group == nullptr) return FALSE;
  char filter[40];
  vMacFilter(u32Mac, filter, sizeof filter);
  ServiceDirectoryType* found = pFind(pcService, filter, nullptr);
  BOOLEAN ok = FALSE;
  if (U_SERVICE_DIRECTORY_u32GetNumberOfItems(found) > 0) {
    // pu32Group is written only on a good read, and only the first match counts.
    ok = SLP_bReadAddressAttribute(U_SERVICE_DIRECTORY_u32GetItem(found, 0), "multicastaddress", pu32Group);
    if (!ok) log_me("T_SLP_CLIENT_bGetMulticastAddressFromMAC: SERVICE_bParseAttribute multicastaddress failed!\n");
  }
  U_SERVICE_DIRECTORY_vFree(found);
  return ok;
}

BOOLEAN T_SLP_CLIENT_bFindRadarMasterService(char* pcServer, char* pcGroup, U32* pu32State) {
  if (pcServer == nullptr || pcGroup == nullptr || pu32State == nullptr) return FALSE;
  // Only the first radarMaster entry is considered.
  ServiceDirectoryType* found = pFind("(service=radarMaster)", nullptr, nullptr);
  const char* entry = U_SERVICE_DIRECTORY_u32GetNumberOfItems(found) > 0 ? U_SERVICE_DIRECTORY_u32GetItem(found, 0)
                                                                          : nullptr;
  U32 server = 0, group = 0;
  std::string state;
  // unitState alone decides the result; a state text longer than 32 characters counts as missing.
  const bool bHasState = entry != nullptr && bRawValue(entry, "unitState", 32, &state);
  if (entry != nullptr) {
    // A malformed address reads as a missing one.
    if (!SLP_bReadAddressAttribute(entry, "address", &server)) server = 0;
    if (!SLP_bReadAddressAttribute(entry, "multicastaddress", &group)) group = 0;
    // Both texts are written whenever an entry exists, even one without unitState, so a FALSE
    // result can come with addresses filled in.
    NETIF_vFormatDotted(server, pcServer);
    NETIF_vFormatDotted(group, pcGroup);
  }
  *pu32State = bHasState && state.rfind("Normal", 0) == 0 ? (U32)STATE_NORMAL_RUN : (U32)STATE_SIMULATION;
  U_SERVICE_DIRECTORY_vFree(found);
  return bHasState ? TRUE : FALSE;
}

BOOLEAN T_SLP_CLIENT_bRegisterForRadarMulticast(const char* pcGroup, U32 u32Port, BOOLEAN bRegister) {
  // The message is handed to the receiver's mailbox and freed here only when the send fails.
  auto* m = (MSG_SUDP_IN_REGISTER*)H_MEMORY_pvMalloc(sizeof(MSG_SUDP_IN_REGISTER));
  if (m == nullptr) return TRUE;
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_SUDP_IN_REGISTER;
  m->doRegister = bRegister ? 1 : 0;
  m->port = u32Port;
  m->mailBox = M_RADAR_CLIENT;
  m->isRaw = 1;
  m->isMultiPacket = 1;
  snprintf(m->mcastAddress, sizeof m->mcastAddress, "%s", pcGroup != nullptr ? pcGroup : "0.0.0.0");
  if (L_MBOX_Send(M_SUDPIN, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
  return TRUE;
}
