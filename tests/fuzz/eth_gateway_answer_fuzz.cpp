// A gateway's answers, four bytes at a time, as the update transfer reads
// them: acknowledgement, end, or a piece size in the accepted range.
#include <stddef.h>
#include <stdint.h>

#include "source/unitnet/u_eth_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t at = 0; at + 4 <= size; at += 4) {
    (void)U_ETH_UPDATE_eGatewayAnswer(data + at);
    U32 piece = 0;
    if (U_ETH_UPDATE_bPacketSize(data + at, &piece) && (piece < 1024 || piece > 1048575)) __builtin_trap();
  }
  return 0;
}
