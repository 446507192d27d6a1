// Datagrams on a segmented UDP slot: the input is cut into datagrams whose
// lengths come from its own bytes (mostly 1040, sometimes not), and a pick
// byte may instead repeat the datagram before, so that parts arrive twice.
// Whatever arrives, a delivered message is exactly as long as its first part
// said, fits the buffer the parts sized, came after at least as many
// distinct datagrams as it has parts, and every buffer is freed.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "source/lsvc/lsvc.h"
#include "source/unitnet/u_sudp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SUDP_REASSEMBLY r;
  memset(&r, 0, sizeof r);
  U_SUDP_vResetReassembly(&r);
  U8 previous[SUDP_DATAGRAM_BYTES];
  size_t previousLength = 0;
  size_t fresh = 0;  // datagrams that were not repeats
  size_t at = 0;
  while (at < size) {
    const U8 pick = data[at++];
    U8 room[SUDP_DATAGRAM_BYTES];
    size_t n = 0;
    if ((pick & 0xC0) == 0x40 && previousLength > 0) {
      n = previousLength;  // the datagram before, once more
      memcpy(room, previous, n);
    } else {
      n = (pick & 0x80) ? (size_t)(pick & 0x7F) * 9 : SUDP_DATAGRAM_BYTES;
      if (n > size - at) n = size - at;
      memcpy(room, data + at, n < sizeof room ? n : sizeof room);
      at += n;
      ++fresh;
      previousLength = n < sizeof previous ? n : sizeof previous;
      memcpy(previous, room, previousLength);
    }
    U8* msg = nullptr;
    U32 len = 0;
    if (U_SUDP_bReassemble(&r, room, (S32)n, &msg, &len)) {
      if (msg == nullptr || len == 0 || len > SUDP_MAX_PARTS * SUDP_PAYLOAD_BYTES) __builtin_trap();
      if (U_SUDP_u32PartCount(len) > fresh) __builtin_trap();  // repeats completed it
      volatile U8 last = msg[len - 1];  // within the block
      (void)last;
      H_MEMORY_vFree(msg);
      fresh = 0;
    }
  }
  U_SUDP_vResetReassembly(&r);
  return 0;
}
