// Fuzzer of what a radar client unit takes from the network: the first
// byte picks the input. Even: a body from the radar group as the stream
// receiver delivers it (a block of exactly its size, in a radar view so that
// sweeps are checked and passed on). Odd: a setting change from the master,
// decoded with its descriptor as the message layer does and handled by the
// client task. The radar data task's mailbox is emptied after each input.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/radar/t_radar_client.h"
#include "source/radar/u_radar.h"

namespace {
bool SetUp() {
  setenv("TESSIX_UNIT_ADDRESS", "none", 1);
  H_DATABASE_vInit();
  (void)L_MBOX_DefineSema(M_RADAR_CLIENT, SEMA_MBOX_RADAR_CLIENT);
  (void)L_MBOX_DefineSema(M_RADAR_DATA, SEMA_MBOX_RADAR_DATA);
  T_RADAR_CLIENT_vInit();
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), 65, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_RADAR_CLIENT_vHandleSema(SEMA_MBOX_RADAR_CLIENT);
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bSetUp = SetUp();
  (void)s_bSetUp;
  if (size < 1) return 0;
  if ((data[0] & 1) == 0) {
    auto* body = static_cast<U8*>(H_MEMORY_pvMalloc(size > 1 ? size - 1 : 1));
    memcpy(body, data + 1, size - 1);
    T_RADAR_CLIENT_vHandleReceiveSUDP(body, (U32)(size - 1));
  } else {
    std::vector<U8> bytes(data + 1, data + size);  // exactly the body: ASan sees any read past it
    void* value = nullptr;
    S32 room = (S32)bytes.size(), count = 0;
    const S32 used = DT_RADAR_SETTING_CHANGE.pfDeserialize(&value, bytes.data(), &room, &count,
                                                           &DT_RADAR_SETTING_CHANGE);
    if (used >= 0 && value != nullptr) {
      GMSG_INFO info;
      memset(&info, 0, sizeof info);
      info.pStructMsg = value;
      T_RADAR_CLIENT_bHandleSettingChange(M_RADAR_CLIENT, &info, nullptr, nullptr);
      DT_RADAR_SETTING_CHANGE.pfDeallocate(value, TRUE, &DT_RADAR_SETTING_CHANGE);
    }
  }
  T_RADAR_CLIENT_vHandleSema(SEMA_MBOX_RADAR_CLIENT);
  while (void* p = L_MBOX_Receive(M_RADAR_DATA)) H_MEMORY_vDumpMail(p);
  return 0;
}
