// An autopilot accessory's messages as the updater reads them: the first
// byte of the input gives the sizes in which the socket hands the rest out
// and what it does once the bytes are gone (time-out, exception, failure,
// close); messages are read until the stream ends.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "source/unitnet/u_eth_update.h"

namespace {
struct Source {
  const uint8_t* data;
  size_t size, at;
  U32 chunk;
  S32 end;
};
S32 s32Read(void* pv, U8* out, U32 max) {
  auto* s = (Source*)pv;
  if (s->at >= s->size) return s->end;
  size_t n = s->chunk < max ? s->chunk : max;
  if (n > s->size - s->at) n = s->size - s->at;
  memcpy(out, s->data + s->at, n);
  s->at += n;
  return (S32)n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const S32 ends[] = {KEELAR_READ_TIMEOUT, KEELAR_READ_EXCEPTION, KEELAR_READ_FAILED, 0};
  Source s{data + 1, size - 1, 0, (U32)(data[0] & 15) + 1, ends[(data[0] >> 4) & 3]};
  for (int i = 0; i < 1000; ++i) {
    KEELAR_UPDMSG m{};
    const KEELAR_UPDMSG_ID id = U_ETH_UPDATE_eReadKeelarMsg(&s32Read, &s, &m);
    if (id == UPDMSG_TIMEOUT || id == UPDMSG_INVALID || id == UPDMSG_DONE) break;
    if (m.u8MsgId != id) __builtin_trap();
  }
  return 0;
}
