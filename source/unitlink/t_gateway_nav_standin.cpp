// Stand-in for the navigation-data sharing task (mailboxes 43 and 44) until
// the link's sharing is built: it takes each message, traces its data id,
// frees its payload and hands the message back to a waiting sender or frees
// it. Nothing reaches another head.
#include <initializer_list>

#include "source/base/cmd_id.h"
#include "source/lsvc/lsvc.h"
#include "source/startup/t_gateway.h"
#include "source/unitlink/unitlink_install.h"

namespace {

void vTake(void* message) {
  auto* g = (GENERIC_MESSAGE*)message;
  if (g->Cmd == CMD_ID_GATEWAY_DATA) {
    auto* m = (GATEWAY_DATA_MESSAGE*)message;
    log_me("UNITLINK: no sharing task, data id %d taken", (int)m->datatype);
    H_MEMORY_vFree(m->gwdata);
    m->gwdata = nullptr;
  }
  H_MEMORY_vDumpMail(message);
}

}  // namespace

void UNITLINK_vSharingStandIn(void) {
  // Both mailboxes wake the task through the one semaphore.
  L_MBOX_DefineSema(M_GWNAVDATA, SEMA_MBOX_GATEWAY_NAV);
  L_MBOX_DefineSema(M_GATEWAY_NAV, SEMA_MBOX_GATEWAY_NAV);
  for (;;) {
    L_SEMA_Wait(SEMA_MBOX_GATEWAY_NAV);
    for (MBOX box : {M_GWNAVDATA, M_GATEWAY_NAV})
      while (void* message = L_MBOX_Receive(box)) vTake(message);
  }
}
