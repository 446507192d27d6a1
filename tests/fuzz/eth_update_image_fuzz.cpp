// A card file's first bytes as the accessory updater reads them: the
// identification for each accessory and the version, searched only within
// the bytes given and the first 512.
#include <stddef.h>
#include <stdint.h>

#include "source/unitnet/u_eth_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const U32 n = (U32)(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
  for (U8 t = NMEA2K; t < END_UPDATES; ++t) (void)U_ETH_UPDATE_bIdentify(data, n, U_ETH_UPDATE_u32Magic((ETH_UPDATE_TYPE)t));
  (void)U_ETH_UPDATE_u32Version(data, n);
  return 0;
}
