// Fuzzer of the radar data task's sweep handling: the input is a run of
// sweep messages (position, sweeps per packet, stated length and data from
// the input, any value) and sector blanks, handled as the task handles its
// mailbox, with a display tick after each few, so that queueing, unpacking,
// blanking and the picture build all see what the input makes of them.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/radar/t_radar_data.h"

namespace {
bool SetUp() {
  setenv("TESSIX_UNIT_ADDRESS", "none", 1);
  H_DATABASE_vInit();
  (void)L_MBOX_DefineSema(M_RADAR_DATA, SEMA_MBOX_RADAR_DATA);
  T_RADAR_DATA_vInit();
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), 65, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CRSE"), RADAR_STATE_ACTIVE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_RADAR_DATA_vHandleSema(SEMA_MBOX_RADAR_DATA);
  return true;
}
U32 Get32(const uint8_t* p) { return (U32)p[0] | (U32)p[1] << 8 | (U32)p[2] << 16 | (U32)p[3] << 24; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bSetUp = SetUp();
  (void)s_bSetUp;
  size_t at = 0;
  int count = 0;
  while (at + 13 <= size) {
    const uint8_t kind = data[at];
    const U32 a = Get32(data + at + 1);
    const U32 b = Get32(data + at + 5);
    const U32 c = Get32(data + at + 9);
    at += 13;
    if (kind & 1) {
      auto* m = static_cast<MSG_SECTOR_BLANK_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_SECTOR_BLANK_DATA)));
      m->header.Cmd = CMD_ID_SECTOR_BLANK_DATA;
      m->u32SectorBlankStart = a;
      m->u32SectorBlankEnd = b;
      (void)L_MBOX_Send(M_RADAR_DATA, m, 3, 0);
    } else {
      auto* m = static_cast<MSG_RADAR_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_RADAR_DATA)));
      memset(m, 0, sizeof *m);
      m->header.Cmd = CMD_ID_RADAR_DATA;
      m->u32SweepPosition = a;
      m->u32SweepsPerPacket = b;
      m->u32DataLen = c;
      const size_t take = size - at < RADAR_DATA_BYTES ? size - at : RADAR_DATA_BYTES;
      memcpy(m->u32Data, data + at, take);
      (void)L_MBOX_Send(M_RADAR_DATA, m, 3, 0);
    }
    T_RADAR_DATA_vHandleSema(SEMA_MBOX_RADAR_DATA);
    if (++count % 4 == 0) T_RADAR_DATA_vHandleSema(SEMA_TIMER_RADAR_DATA);
  }
  T_RADAR_DATA_vHandleSema(SEMA_TIMER_RADAR_DATA);
  return 0;
}
