// Fuzzer of the network temperature service's two message bodies: any bytes
// decoded by the bodies' descriptors, as the message layer decodes them, and
// handed to the request and data handlers from an arbitrary sender. The
// destination list never holds more than its 20 entries, a network
// temperature never becomes a value that is not a number, and a server
// index beyond the fourth changes no slot.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "source/accessory/t_temp.h"
#include "source/accessory/t_temp_net.h"
#include "source/core/h_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bReady = (H_DATABASE_vInit(), T_TEMP_vResetNetworkState(), true);
  (void)s_bReady;
  if (size < 2) return 0;
  const bool request = (data[0] & 1) != 0;
  GMSG_INFO info;
  memset(&info, 0, sizeof info);
  GMSG_vMakeSocketAddress(&info.Header.SrcAddress, 0x0100007Fu | ((U32)data[1] << 24), TEMP_SERVICE_PORT);
  const G_DATA_TYPE* type = request ? &DT_TEMP_REQUEST_DATA : &DT_TEMP_NETWORK_DATA;
  void* value = nullptr;
  S32 room = (S32)(size - 2), count = 0;
  if (type->pfDeserialize(&value, data + 2, &room, &count, type) < 0 || value == nullptr) return 0;
  info.pStructMsg = value;
  F32 before[4];
  for (U32 i = 0; i < 4; ++i) before[i] = T_TEMP_fSlotTemperature(SENSOR_TEMP1 + i);
  if (request) {
    (void)T_TEMP_bHandleNewDataRequest(M_WTEMP, &info, nullptr, nullptr);
    if (T_TEMP_u32NetworkDestinationCount() > 20) __builtin_trap();
  } else {
    const auto* d = static_cast<const tempNetworkDataType*>(value);
    (void)T_TEMP_bHandleDataRecieve(M_WTEMP, &info, nullptr, nullptr);
    for (U32 i = 0; i < 4; ++i) {
      const F32 t = T_TEMP_fSlotTemperature(SENSOR_TEMP1 + i);
      if (!isfinite(t)) __builtin_trap();
      if ((d->u32UserData >> 6) >= 4 && t != before[i]) __builtin_trap();
    }
  }
  type->pfDeallocate(value, TRUE, type);
  return 0;
}
