// Fuzzer of the readers of a peer's attribute list (a service directory
// entry, another unit's text): whatever they accept lies within its range,
// and nothing is read past the text's end. The same entry as the radar
// master's: the texts found are dotted addresses of at most 15 characters.
#include <cstdlib>
#include <cstring>
#include <string>

#include "source/common/u_service_dir.h"
#include "source/lsvc/lsvc.h"
#include "source/netif/netif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string entry((const char*)data, size);  // ends at its first zero, as a directory entry does
  U32 net = 0, low = 0, model = 0, value = 0, ip = 0, port = 0;
  char name[13];
  if (SLP_bReadAddressAttribute(entry.c_str(), "address", &net)) {
    char text[16];
    NETIF_vFormatDotted(net, text);
    U32 back = 0;
    if (!NETIF_bParseDotted(text, &back) || back != net) abort();
  }
  (void)SLP_bReadAddressAttribute(entry.c_str(), "multicastaddress", &net);
  if (SLP_bReadMacAttribute(entry.c_str(), &low) && low > 0xFFFFFFu) abort();
  if (SLP_bReadUnitName(entry.c_str(), name) && strnlen(name, 13) > 12) abort();
  if (SLP_bReadUnitModel(entry.c_str(), &model) && model > 71) abort();
  if (SLP_bReadDecimalAttribute(entry.c_str(), "transducer", 18, &value) && value > 18) abort();
  if (T_SLP_CLIENT_bGetServerFromMACFromItem(entry.c_str(), &ip, &port) && port > 65535) abort();
  ServiceDirectoryType* directory = U_SERVICE_DIRECTORY_pNew();
  U_SERVICE_DIRECTORY_bAddElement(directory, U_UTILS_strdup(("(service=radarMaster)," + entry).c_str()));
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(directory);
  char server[16], group[16];
  memset(server, 'x', sizeof server);
  memset(group, 'x', sizeof group);
  U32 state = 0;
  (void)T_SLP_CLIENT_bFindRadarMasterService(server, group, &state);
  if (server[0] != 'x') {
    U32 back = 0;
    if (strnlen(server, 16) > 15 || strnlen(group, 16) > 15 || !NETIF_bParseDotted(server, &back) ||
        !NETIF_bParseDotted(group, &back))
      abort();
  }
  if (state != 3 && state != 4) abort();
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  return 0;
}
