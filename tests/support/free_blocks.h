// Leak checks of a task's mail: the memory service's free blocks over all
// its partitions, counted the way the memory dump counts them, and a
// received-message mail as the message layer hands it over for a mailbox
// no longer registered (nothing to dispatch, the mail still the reader's to
// give back). A task handed N of them that leaves the count N lower keeps
// its mail.
#pragma once

#include <string.h>

#include "source/base/cmd_id.h"
#include "source/core/t_gmsg.h"
#include "source/lsvc/l_mem_priv.h"
#include "source/lsvc/lsvc.h"

namespace memtest {

inline int FreeBlocks() {
  int free = 0;
  for (MAP n = 1; n <= dnmaps; ++n) {
    lmem::MAP_INFO* m = lmem::pxMap(n);
    if (!m->bCreated.load(std::memory_order_acquire)) continue;
    for (U32 w = 0; w < m->MapWords; ++w) {
      free += __builtin_popcountll(m->MapFreeBits[w].bits.load(std::memory_order_relaxed));
    }
  }
  return free;
}

// `gone` must be a mailbox without a message-layer registration.
inline MSG_GMSG_RECEIVE* NewOrphanReceive(MBOX gone) {
  auto* m = static_cast<MSG_GMSG_RECEIVE*>(H_MEMORY_pvMalloc(sizeof(MSG_GMSG_RECEIVE)));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_GMSG_RECEIVE;
  m->Mailbox = gone;
  return m;
}

}  // namespace memtest
