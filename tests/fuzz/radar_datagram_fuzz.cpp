// Fuzzer of the radar server's antenna replies: the input is a run of
// datagrams (two length bytes, then that many bytes, the first one turned
// into one of the four lead bytes the server reads), handed to the server
// as the message layer hands them, in a radar view so that accepted sweeps
// travel on to the radar data task's mailbox (emptied after each input).
// Every message that reaches the data task states a length it can hold.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/radar/t_radar_server.h"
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
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), 65, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_RADAR_SERVER_vHandleSema(SEMA_MBOX_RADAR_SERVER);
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bSetUp = SetUp();
  (void)s_bSetUp;
  static const U8 leads[4] = {'#', '$', '&', '{'};
  size_t at = 0;
  while (at + 2 <= size) {
    size_t length = ((size_t)data[at] << 8 | data[at + 1]) % (RADAR_MAX_DATAGRAM + 64);
    at += 2;
    if (length > size - at) length = size - at;
    std::vector<U8> d(data + at, data + at + length);
    at += length;
    if (!d.empty()) d[0] = leads[d[0] & 3];
    T_RADAR_SERVER_vHandleDatagram(d.data(), (U32)d.size());
    T_RADAR_SERVER_vHandleSema(SEMA_MBOX_RADAR_SERVER);
  }
  while (void* p = L_MBOX_Receive(M_RADAR_DATA)) {
    const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_RADAR_DATA) {
      const auto* m = static_cast<const MSG_RADAR_DATA*>(p);
      if (m->u32DataLen < RADAR_SWEEP_HEAD || m->u32DataLen > RADAR_DATA_BYTES) abort();
    }
    H_MEMORY_vDumpMail(p);
  }
  return 0;
}
