// Fuzzer of the unit-link driver's readers of outside data: an accessory
// reply of any length and content for the start-up status, the attention
// poll, the secondary-attention block, the other head's identification, its
// GPS block and its sensor blocks (the second byte their receive bits),
// handed to the driver as the accessory-bus link returns it while the link
// is driven. Nothing is read outside the reply and every request the
// driver makes of it is taken and freed.
#include <stdint.h>
#include <string.h>

#include "source/accessory/t_acc.h"
#include "source/accessory/t_acc_comm.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/unitlink/t_gateway.h"
#include "source/unitlink/t_gateway_relay.h"
#include "tests/support/acc_mail.h"

namespace {

constexpr MBOX LINK = M_ACC_COMM;
constexpr MBOX ALARMS = M_NMEA;

void DrainAll(void) {
  for (MBOX m : {(MBOX)LINK, (MBOX)ALARMS, (MBOX)M_GATEWAY_NAV, (MBOX)M_ACCESSORY}) TEST_vDrainAccessoryMail(m);
}

bool Start() {
  TEST_vRouteAccessoryMail(LINK, ALARMS);
  T_GATEWAY_vInit();
  auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  run->Cmd = CMD_ID_RUN_SYSTEM;
  T_GATEWAY_vHandleMessage(run);
  return true;
}

// Found again when a reply restarted the link, so that every case meets a
// driven link.
void Found(void) {
  if (T_GATEWAY_bUnitFound()) return;
  auto* m = static_cast<MSG_UNIT_FOUND*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNIT_FOUND)));
  m->header.Cmd = CMD_ID_UNIT_FOUND;
  m->state = TRUE;
  m->unittype = 1;
  m->versionSoftware = 4900;
  T_GATEWAY_vHandleMessage(m);
  DrainAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bReady = Start();
  (void)s_bReady;
  if (size < 3) return 0;
  static const U32 s_aCodes[] = {GW_RSP_STARTUP_STATUS, GW_RSP_ATTENTION_POLL, GW_RSP_SECONDARY_ATTENTION,
                                 GW_RSP_REMOTE_IDENTIFICATION, GW_RSP_REMOTE_STATUS, GW_RSP_READ_GPS,
                                 GW_RSP_READ_GPS_ALL, GW_RSP_READ_DEPTH, GW_RSP_READ_TEMPERATURE,
                                 GW_RSP_READ_AUX_TEMPERATURE,
                                 // the barometer's and downrigger's reads
                                 gateway::GW_RSP_READ_DL_CONFIG, gateway::GW_RSP_READ_DL_COMMAND,
                                 gateway::GW_RSP_READ_DL_ZONE, gateway::GW_RSP_READ_DL_OPDATA,
                                 gateway::GW_RSP_READ_DL_PROBE, gateway::GW_RSP_READ_BP_ALTITUDE_UNITS,
                                 gateway::GW_RSP_READ_BP_PRESSURE_OFFSET, gateway::GW_RSP_READ_BP_SELFTEST,
                                 gateway::GW_RSP_READ_BP_TREND, gateway::GW_RSP_READ_BP_SAMPLE};
  const U32 code = s_aCodes[data[0] % (sizeof s_aCodes / sizeof s_aCodes[0])];
  const U32 bits = data[1];
  data += 2;
  size -= 2;
  if (size == 0) return 0;
  Found();
  auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SEND_2_ACCESSORY)));
  m->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
  m->pu8Receive = static_cast<U8*>(H_MEMORY_pvMalloc(size));
  memcpy(m->pu8Receive, data, size);
  m->u32RxCount = (U32)size;
  m->pu8Transmit = m->pu8Receive;
  // A busy answer is asked again without end: the fuzzer gives the link's
  // own errors instead.
  m->error = size > 2 && m->pu8Receive[2] == 6 ? ERROR_TIMEOUT : ERROR_NO_ERROR;
  m->private1 = code;
  m->private2 = bits;
  T_GATEWAY_vHandleMessage(m);
  DrainAll();
  return 0;
}
