// A gateway's advertised service URL as the updater reads its software
// version from it.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "source/unitnet/u_eth_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url((const char*)data, size);
  U32 version = 0;
  if (U_ETH_UPDATE_bClientVersion(url.c_str(), &version) && version > 9999) __builtin_trap();
  return 0;
}
