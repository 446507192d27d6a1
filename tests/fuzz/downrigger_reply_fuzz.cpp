// Fuzzer of the downrigger driver's readers of outside data: a reply of any
// length and content to its reads (unit counts, status, recovery status,
// configuration read and read-back, probe), with any downrigger current,
// and the other head's configuration, operational, probe and command
// blocks. Nothing is read outside the reply, the counts stay at most six
// and every chain the reply starts is answered until it ends.
#include <stdint.h>
#include <string.h>

#include "source/accessory/t_acc_comm.h"
#include "source/accessory/t_downrigger.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/startup/t_gateway.h"
#include "tests/support/acc_mail.h"

namespace {

constexpr MBOX LINK = M_ACC_COMM;
constexpr MBOX ALARMS = M_NMEA;

void Drain(MBOX m) { TEST_vDrainAccessoryMail(m); }

bool Start() {
  TEST_vRouteAccessoryMail(LINK, ALARMS);
  T_DOWNRIGGER_vStart();
  return true;
}

const U32 s_au32Codes[] = {DR_RSP_UNIT_COUNTS, DR_RSP_RECOVERY_STATUS, DR_RSP_READ_CONFIG, DR_RSP_STATUS,
                           DR_RSP_PROBE,       DR_RSP_VERIFY_CONFIG,   DR_RSP_PARK,        DR_RSP_END};
const GATEWAY_DATA_IDS s_aeBlocks[] = {GW_DL_Unit1Config, GW_DL_Unit6Config, GW_DL_Command, GW_DL_OpData,
                                       GW_DL_Velotherm};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bReady = Start();
  (void)s_bReady;
  if (size < 3) return 0;
  const U8 kind = data[0], setup = data[1];
  data += 2;
  size -= 2;
  T_DOWNRIGGER_vResetState();
  T_DOWNRIGGER_vSetDefaults(FALSE);
  T_DOWNRIGGER_vTestSetup((U8)(setup % 7), (setup & 0x80) ? FALSE : TRUE, (setup & 0x40) ? TRUE : FALSE, FALSE);
  for (U8 k = 0; k < DR_MAX_DOWNRIGGERS; ++k) {
    DOWNRIGGER_CONTROL* d = T_DOWNRIGGER_pTestRecord(k);
    d->u32Mode = (U32)((setup >> 3) & 3);
    d->bReadConfig = (setup & 0x20) ? TRUE : FALSE;
    d->bConfigChanged = TRUE;
  }
  if ((kind & 0x80) != 0) {
    // A block from the other head: its own byte count says its length.
    auto* m = static_cast<GATEWAY_DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GATEWAY_DATA_MESSAGE)));
    m->msg.Cmd = CMD_ID_GATEWAY_DATA;
    m->datatype = s_aeBlocks[kind % (sizeof s_aeBlocks / sizeof s_aeBlocks[0])];
    m->gwdata = static_cast<U8*>(H_MEMORY_pvCalloc(1, 3 + 255));
    memcpy(m->gwdata, data, size < 3 + 255 ? size : 3 + 255);
    T_DOWNRIGGER_vHandleMessage(m);
  } else {
    auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SEND_2_ACCESSORY)));
    m->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
    m->pu8Receive = static_cast<U8*>(H_MEMORY_pvMalloc(size));
    memcpy(m->pu8Receive, data, size);
    m->u32RxCount = (U32)size;
    m->pu8Transmit = m->pu8Receive;
    m->error = ERROR_NO_ERROR;
    m->private1 = s_au32Codes[kind % (sizeof s_au32Codes / sizeof s_au32Codes[0])];
    T_DOWNRIGGER_vHandleMessage(m);
  }
  DR_STATE_VIEW s;
  T_DOWNRIGGER_vReadState(&s);
  if (s.u8NumDownRiggers > DR_MAX_DOWNRIGGERS) __builtin_trap();
  Drain(LINK);
  Drain(ALARMS);
  Drain(M_GATEWAY);
  Drain(M_DOWNRIGGER);
  return 0;
}
