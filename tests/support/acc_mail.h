// The accessory tasks' mail as the bus link and the gateway would take it:
// tests and fuzzers that run an accessory task alone stand in for both.
#pragma once

#include "source/accessory/t_acc_comm.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/startup/t_gateway.h"

// Takes every message waiting in `m` and frees it with the buffers it carries.
inline void TEST_vDrainAccessoryMail(MBOX m) {
  while (void* p = L_MBOX_Receive(m)) {
    const auto* g = static_cast<const GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_SEND_2_ACCESSORY) {
      auto* s = static_cast<MSG_SEND_2_ACCESSORY*>(p);
      H_MEMORY_vFree(s->pu8Receive);
      if (s->pu8Transmit != s->pu8Receive) H_MEMORY_vFree(s->pu8Transmit);
    } else if (g->Cmd == CMD_ID_GATEWAY_DATA) {
      H_MEMORY_vFree(static_cast<GATEWAY_DATA_MESSAGE*>(p)->gwdata);
    }
    H_MEMORY_vFree(p);
  }
}

// A fresh settings database whose alarm and bus-link mailboxes are `alarms`
// and `link`.
inline void TEST_vRouteAccessoryMail(MBOX link, MBOX alarms) {
  H_DATABASE_vInit();
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TALR"), alarms, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TACC"), link, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
}
