// Fuzzer of the navigation task's recorded-track notices from the autopilot
// (CMD_ID_NAV_KEELAR, NAV_KEELAR_STERNIX): a run of sub-commands, each with
// an arbitrary record (any count, any points) or point; the task never
// reads past a record, takes no record larger than its room, and owns and
// frees what it is handed.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "tests/fuzz/fuzz_host_root.h"

namespace {
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_vEmptyNavStore("navcmd");
  return 0;
}

// Input: records of one sub-command byte, a flags byte, then (for the
// commands that carry a record) up to 3072 bytes of the record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t at = 0;
  for (int n = 0; n < 6 && at + 2 <= size; ++n) {
    NAV_KEELAR_DATA_MSG msg;
    memset(&msg, 0, sizeof msg);
    msg.Header.Cmd = CMD_ID_NAV_KEELAR;
    msg.eKlCmd = NAV_KEELAR_STERNIX;
    msg.eKlSubCmd = data[at] % 8;
    const U8 flags = data[at + 1];
    at += 2;
    const size_t len = size - at < sizeof(STERNIX) ? size - at : sizeof(STERNIX);
    if (msg.eKlSubCmd == NAV_KL_STERNIX_REC_STARTED || msg.eKlSubCmd == NAV_KL_STERNIX_REC_ADD_POINT) {
      POINT* p = (POINT*)H_MEMORY_pvMallocNoWait(sizeof(POINT));
      if (p == nullptr) __builtin_trap();  // blocks leaked
      memset(p, 0, sizeof *p);
      memcpy(p, data + at, len < sizeof *p ? len : sizeof *p);
      at += len < sizeof *p ? len : sizeof *p;
      msg.pData = p;
    } else if (msg.eKlSubCmd != NAV_KL_STERNIX_NAV_ENDED && msg.eKlSubCmd != NAV_KL_STERNIX_REC_ENDED) {
      STERNIX_NAV_START_MSG* s = (STERNIX_NAV_START_MSG*)H_MEMORY_pvMallocNoWait(sizeof *s);
      memset(s, 0, sizeof *s);
      s->bToStart = flags & 1;
      s->nClosestTP = flags;
      s->eSternixType = (STERNIX_TYPE)(flags % 5);
      // The reversal notice carries no record of its own.
      if ((flags & 0x80) == 0 && msg.eKlSubCmd != NAV_KL_STERNIX_NAV_REVERSED) {
        s->pSternix = (STERNIX*)H_MEMORY_pvMallocNoWait(sizeof(STERNIX));
        memset(s->pSternix, 0, sizeof(STERNIX));
        memcpy(s->pSternix, data + at, len);
        at += len;
      }
      msg.pData = s;
    }
    T_NAV_vHandleMessage(&msg.Header);
    // What the task was handed but did not take is the caller's.
    if (msg.pData != nullptr) {
      if (msg.eKlSubCmd != NAV_KL_STERNIX_REC_STARTED && msg.eKlSubCmd != NAV_KL_STERNIX_REC_ADD_POINT &&
          msg.eKlSubCmd < 8) {
        STERNIX_NAV_START_MSG* s = (STERNIX_NAV_START_MSG*)msg.pData;
        if (s->pSternix != nullptr && s->pSternix != T_NAV_pSternixData()->pSternix) H_MEMORY_vFree(s->pSternix);
      }
      H_MEMORY_vFree(msg.pData);
    }
    const STERNIX* held = T_NAV_pSternixData()->pSternix;
    if (held != nullptr && held->tHeader.nCount > NAV_STERNIX_POINTS) __builtin_trap();
  }
  NAV_KEELAR_DATA_MSG end;
  memset(&end, 0, sizeof end);
  end.Header.Cmd = CMD_ID_NAV_KEELAR;
  end.eKlCmd = NAV_KEELAR_STERNIX;
  end.eKlSubCmd = NAV_KL_STERNIX_NAV_ENDED;
  T_NAV_vHandleMessage(&end.Header);
  return 0;
}
