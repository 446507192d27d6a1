// Fuzzer of the weather receiver's reply dispatch: a returned request of any
// tag, any bus result and any frame bytes and length, as the accessory-bus
// link hands it back; the poll replies go on to the status record, the alert
// key, the alarms and the data-age warning. Nothing is read outside the frame, every message and
// buffer is freed once, and what the dispatch sends again goes to the link.
#include <stdint.h>
#include <string.h>

#include "source/accessory/t_acc_comm.h"
#include "source/base/cmd_id.h"
#include "source/weather/t_satwx_data.h"
#include "tests/support/acc_mail.h"

namespace {

constexpr MBOX LINK = M_ACC_COMM;

bool Start() {
  TEST_vRouteAccessoryMail(LINK, M_NMEA);
  T_SATWX_DATA_vSetLinkMailbox(LINK);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bReady = Start();
  (void)s_bReady;
  if (size < 3) return 0;
  auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SEND_2_ACCESSORY)));
  m->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
  m->private1 = data[0] % 21;
  m->error = (ACC_COMM_ERROR)(1 + data[1] % 10);
  m->private2 = data[2] % 4;
  data += 3;
  size -= 3;
  m->pu8Receive = static_cast<U8*>(H_MEMORY_pvMalloc(size == 0 ? 1 : size));
  if (size != 0) memcpy(m->pu8Receive, data, size);
  m->pu8Transmit = m->pu8Receive;
  m->u32RxCount = (U32)size;
  m->replyMailbox = M_SATWX_DATA;
  T_SATWX_DATA_vHandleAccessoryReply(m);
  TEST_vDrainAccessoryMail(LINK);
  TEST_vDrainAccessoryMail(M_NMEA);  // the alarms of the alert state
  SWX_STATUS b;
  T_SATWX_DATA_vReadSWXStatus(&b);
  // The readers of the diagnostics screens over whatever was stored.
  U8 u8[8];
  U16 u16[4];
  char id[8];
  T_SATWX_DATA_vReadSWXStatus_CNValues((U8)size, u8);
  T_SATWX_DATA_vReadSWXStatus_NCO((U8)size, u16);
  T_SATWX_DATA_vReadSWXStatus_HWid(id);
  T_SATWX_DATA_vDataAgeTick();
  return 0;
}
