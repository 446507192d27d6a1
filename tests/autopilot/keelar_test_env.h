// The autopilot link in the tests: the autopilot's registration handled
// as it arrives (protocol 2.1: connected at once), and the titles of the
// autopilot's quick items.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "source/autopilot/gmsg_keelar.h"
#include "source/autopilot/t_keelar.h"
#include "source/autopilot/t_keelar_priv.h"

// The autopilot registers.
inline void KEELAR_TEST_vRegister() {
  U32 n = 0;
  while (s_KEELAR_MsgMapInfo[n].MsgIdType != GMSG_ID_KEELAR_REGISTER) ++n;
  GMSG_KEELAR_REGISTER reg{0x02010000, 0};
  GMSG_INFO info;
  memset(&info, 0, sizeof info);
  info.pStructMsg = &reg;
  ASSERT_TRUE(s_KEELAR_MsgMapInfo[n].pfHandler(M_KEELAR, &info, nullptr, nullptr));
}

// The link task serves the requests posted to it so far (other mail in its
// mailbox is dropped).
inline void KEELAR_TEST_vServeRequests() {
  while (void* p = L_MBOX_Receive(M_KEELAR)) {
    auto* m = static_cast<KEELAR_DATA_MSG*>(p);
    if (m->msg.Cmd == CMD_ID_KEELAR) KEELAR_vRequest(m);
    H_MEMORY_vDumpMail(p);
  }
}

// Every quick item of the autopilot, to tell them among a quick menu's rows.
inline const std::set<std::string> kKeelarQuickItems = {
    "Stayvo At Vessel",  "Mark Stayvo",      "Stayvo At Cursor",   "Save Stayvo",
    "Retravo",           "AutoPilot",        "Cancel AutoPilot",   "AutoPilot Adjust",
    "Resume Navigation", "Reverse Navigation", "Cancel Keelar Navigation", "Stop Recording Sternix",
    "Contour Offset"};
