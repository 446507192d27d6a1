// What other tasks read from the service directory that the
// service-discovery task keeps: they hold its lock only while they filter.
#include <stdio.h>
#include <stdlib.h>

#include "source/common/u_service_dir.h"
#include "source/core/u_service.h"
#include "source/netif/netif.h"

const char* const serviceNames[SERVICE_COUNT] = {"sonar2DStream", "sonarDIStream", "sonarSIStream",
                                                 "sonar360Stream", "gpsStream", "temperatureStream",
                                                 "navigation", "client", "radarMaster"};
const U32 servicePorts[SERVICE_COUNT] = {50688, 50688, 50688, 50688, 50560, 50624, 50816, 49152, 50112};

namespace {
const char* const s_apcRowService[9] = {"(service=sonar2DStream)",  "(service=sonarDIStream)",
                                        "(service=sonarSIStream)",  "(service=sonar360Stream)",
                                        "(service=gpsStream)",      "(service=temperatureStream)",
                                        "(service=temperatureStream)", "(service=temperatureStream)",
                                        "(service=temperatureStream)"};
// The transducer numbers the sonar knows.
constexpr U32 LAST_TRANSDUCER = 18;
}  // namespace

const char* SLP_pcRowServiceText(U32 u32Row) { return u32Row < 9 ? s_apcRowService[u32Row] : nullptr; }

U32 T_SLP_CLIENT_u32GetTransducerFromServerIP(U32 u32Ip, U32 u32Port, U32 u32Row) {
  const char* service = SLP_pcRowServiceText(u32Row);
  if (service == nullptr) return 0;
  char address[16], filterAddress[32], filterPort[24];
  NETIF_vFormatDotted(u32Ip, address);
  snprintf(filterAddress, sizeof filterAddress, "(address=%s)", address);
  snprintf(filterPort, sizeof filterPort, "(port=%u)", u32Port);
  ServiceDirectoryType* global = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  if (global == nullptr) return 0;
  ServiceDirectoryType* found =
      U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(global, service, filterAddress, filterPort, nullptr);
  U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(global);
  U32 transducer = 0;
  const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(found);
  if (n > 0) {
    char* value = nullptr;
    if (SERVICE_bParseAttribute(U_SERVICE_DIRECTORY_u32GetItem(found, n - 1), "transducer", &value)) {
      char* end = nullptr;
      const unsigned long v = strtoul(value, &end, 10);
      if (end != value && *end == '\0' && v <= LAST_TRANSDUCER) transducer = (U32)v;
      SERVICE_bFreeAttribute(value);
    }
  }
  U_SERVICE_DIRECTORY_vFree(found);
  return transducer;
}
