// Fuzzer of the accessory bus's reply parser and the reply's conversion: an
// arbitrary stream of characters through the parser, each ended frame
// converted into a receive buffer of arbitrary size (exactly that size on
// the heap, so any write past it is caught) for a request to an arbitrary
// unit; the returned message is taken back from its mailbox.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "source/accessory/t_acc_comm.h"
#include "source/base/cmd_id.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const U32 bufferSize = data[0];
  const U8 requested = data[1];
  T_ACC_COMM_vResetParser();
  for (size_t i = 2; i < size; ++i) {
    ACC_COMM_ERROR error = ERROR_TIMEOUT;
    if (!T_ACC_COMM_bRxByte(data[i], &error)) continue;
    std::vector<U8> receive(bufferSize);
    U8 transmit[6] = {requested, 3, 0, 0, 0, 14};
    MSG_SEND_2_ACCESSORY* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvMalloc(sizeof(MSG_SEND_2_ACCESSORY)));
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
    m->pu8Transmit = transmit;
    m->u32TxCount = sizeof transmit;
    m->pu8Receive = bufferSize > 0 ? receive.data() : nullptr;
    m->u32RxCount = bufferSize;
    m->error = error;
    m->replyMailbox = M_BAROMETER;
    T_ACC_COMM_vRxFinish(m, requested);
    if (m->error == ERROR_BAD_ID) {
      H_MEMORY_vFree(m);
      continue;
    }
    void* back = L_MBOX_Receive(M_BAROMETER);
    if (back != m) __builtin_trap();
    if (m->error != ERROR_NO_ERROR && m->error != ERROR_LRC && m->error != ERROR_OVERRUN_ON_CONVERT &&
        m->error != ERROR_INTERNAL_ERROR) {
      __builtin_trap();
    }
    H_MEMORY_vFree(m);
  }
  return 0;
}
