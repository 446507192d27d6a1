// Fuzzer of the receiver screens' texts: the status record filled from any
// poll, power-up, signal-quality and version blocks (as the receiver's
// replies store them), then every diagnostics line and the radio ID and
// status texts formatted from it. Every text ends inside its buffer and
// every lookup stays inside its table.
#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/weather/t_satwx.h"
#include "tests/support/acc_mail.h"

namespace {

bool Start() {
  TEST_vRouteAccessoryMail(M_ACC_COMM, M_NMEA);
  T_SATWX_DATA_vSetLinkMailbox(M_ACC_COMM);
  return true;
}

// One completed read of n registers, its bytes taken from the input (zero
// once it runs out).
void Feed(void (*process)(const MSG_SEND_2_ACCESSORY*, U32), int n, const uint8_t*& data, size_t& size) {
  const U32 bytes = 2 * (U32)n;
  auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SEND_2_ACCESSORY)));
  m->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
  m->pu8Receive = m->pu8Transmit = static_cast<U8*>(H_MEMORY_pvCalloc(1, 3 + bytes));
  m->pu8Receive[0] = SATWX_ADDRESS;
  m->pu8Receive[1] = ACC_FUNCTION_READ;
  m->pu8Receive[2] = (U8)bytes;
  const size_t take = std::min<size_t>(size, bytes);
  if (take != 0) memcpy(m->pu8Receive + 3, data, take);
  data += take;
  size -= take;
  m->u32RxCount = 3 + bytes;
  m->error = ERROR_NO_ERROR;
  process(m, 0);
  H_MEMORY_vFree(m->pu8Receive);
  H_MEMORY_vFree(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bReady = Start();
  (void)s_bReady;
  Feed(T_SATWX_DATA_vProcessPoll, SATWX_POLL_REGISTERS, data, size);
  Feed(T_SATWX_DATA_vProcessPowerUpConfirm, SATWX_POWERUP_REGISTERS, data, size);
  Feed(T_SATWX_DATA_vProcessEnhancedSignalQuality, SATWX_SIGNAL_REGISTERS, data, size);
  Feed(T_SATWX_DATA_vProcessSoftwareVersion, SATWX_SW_VERSION_REGISTERS, data, size);
  Feed(T_SATWX_DATA_vProcessHardwareVersion, SATWX_HW_VERSION_REGISTERS, data, size);
  Feed(T_SATWX_DATA_vProcessSoftwareModuleVersion, SATWX_MODULE_VERSION_REGISTERS, data, size);
  TEST_vDrainAccessoryMail(M_ACC_COMM);
  TEST_vDrainAccessoryMail(M_NMEA);
  SWXD_VALUES v;
  T_SATWX_vReadDiagnostics(&v);
  for (U8 n = 0; n <= SWXD_LINES; ++n) {
    SWXD_LINE line;
    T_SATWX_vFormatDiagnosticsLine(&v, n, &line);
    if (strnlen(line.acValue, sizeof line.acValue) >= sizeof line.acValue) __builtin_trap();
    if (line.eItem >= SWXD_INFO_COUNT) __builtin_trap();
  }
  char hwid[8];
  T_SATWX_DATA_vReadSWXStatus_HWid(hwid);
  char id[9];
  T_SATWX_vRadioIDText(hwid, id);
  if (strlen(id) > 8) __builtin_trap();
  if (T_SATWX_pcConnectionText(T_SATWX_DATA_eFetchConnectionStatus()) == nullptr) __builtin_trap();
  (void)T_SATWX_pSignalStrengthIcon(v.u16SignalStrength);
  return 0;
}
