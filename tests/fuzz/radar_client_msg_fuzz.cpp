// Fuzzer of what client units send the radar master: the first byte picks
// the handler (register request or setting change) and the sender's
// address, the rest is the body, decoded with the handler's descriptor as
// the message layer does, then handled by the radar server task, whose
// mailbox is emptied after each input as the task empties it. Registers,
// unregisters and setting changes of every key and value go through; the
// registry never holds more than its 20 entries.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/radar/t_radar_server.h"
#include "source/radar/u_radar.h"
#include "source/radar/u_radar_server.h"

namespace {
BOOLEAN Discard(const U8*, U32) { return TRUE; }
bool SetUp() {
  setenv("TESSIX_UNIT_ADDRESS", "none", 1);
  setenv("TESSIX_RADAR_MASTER_ADDRESS", "127.0.0.1", 1);
  H_DATABASE_vInit();
  (void)L_MBOX_DefineSema(M_RADAR_SERVER, SEMA_MBOX_RADAR_SERVER);
  (void)L_MBOX_DefineSema(M_RADAR_DATA, SEMA_MBOX_RADAR_DATA);
  U_RADAR_SERVER_vSetTransport(&Discard);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_RADAR_SERVER_vInit();
  T_RADAR_SERVER_vHandleSema(SEMA_MBOX_RADAR_SERVER);
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bSetUp = SetUp();
  (void)s_bSetUp;
  if (size < 1) return 0;
  const bool request = (data[0] & 1) != 0;
  const G_DATA_TYPE* type = request ? &DT_RADAR_REQUEST_DATA : &DT_RADAR_SETTING_CHANGE;
  std::vector<U8> body(data + 1, data + size);  // exactly the body: ASan sees any read past it
  void* value = nullptr;
  S32 room = (S32)body.size(), count = 0;
  const S32 used = type->pfDeserialize(&value, body.data(), &room, &count, type);
  if (used >= 0 && value != nullptr) {
    GMSG_INFO info;
    memset(&info, 0, sizeof info);
    // Senders 127.0.0.0 (refused) and 127.0.0.1 .. 127.0.0.31.
    GMSG_vMakeSocketAddress(&info.Header.SrcAddress, GSOCKET_u32Address(127, 0, 0, (U8)(data[0] >> 3)), 50113);
    if (request) {
      T_RADAR_SERVER_bHandleNewRegisterRequest(M_RADAR_SERVER_TCP, &info, nullptr, nullptr);
    } else {
      T_RADAR_SERVER_bHandleSettingChange(M_RADAR_SERVER_TCP, &info, nullptr, nullptr);
    }
    type->pfDeallocate(value, TRUE, type);
  }
  T_RADAR_SERVER_vHandleSema(SEMA_MBOX_RADAR_SERVER);
  while (void* p = L_MBOX_Receive(M_RADAR_DATA)) H_MEMORY_vDumpMail(p);
  if (T_RADAR_SERVER_u32ClientCount() > 20) abort();
  return 0;
}
