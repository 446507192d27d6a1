// The accessory-bus link task on the port's pseudo-terminal, with the bus
// simulator (tools/accbus-sim.py) on its far end: for tests that run the
// link and a driver's side of it in the test's process.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "source/accessory/accessory_install.h"
#include "source/core/h_database.h"
#include "source/core/start.h"
#include "tests/serial/serial_peer.h"
#include "tests/support/wait_for.h"

// The serial-port task and the link task started, the link's key TACC there.
inline void TEST_vStartAccessoryLink() {
  H_DATABASE_vInit();
  START_vBindMailboxes();
  DD_UART_vPublish();
  SERIAL_vInstall();
  ACCESSORY_vInstall();
  ASSERT_EQ(L_TASK_Start(TASK_UARTTASK), lsSUCCESS);
  ASSERT_TRUE(WaitFor([] {
    U32 v = 0;
    return H_DATABASE_bFetchU32(FCID("TURT"), &v) && v != 0;
  }));
  ASSERT_EQ(L_TASK_Start(TASK_ACCCOMM), lsSUCCESS);
  ASSERT_TRUE(WaitFor([] {
    U32 v = 0;
    return H_DATABASE_bFetchU32(FCID("TACC"), &v) && v == M_ACC_COMM;
  }));
}

// The simulator on port 1's far end, its units given as "--unit A:KIND ...",
// its request log in `log`.
class CAccBusSim {
 public:
  void Start(const std::string& units, const std::string& log) {
    m_log = log;
    const std::string command = "/usr/bin/python3 " TESSIX_SOURCE_DIR "/tools/accbus-sim.py --port " +
                                PLATFORM_sSerialPeerName(1) + " " + units + " --log " + log;
    m_sim = popen(command.c_str(), "w");
    ASSERT_NE(m_sim, nullptr);
  }
  void Quit() {
    if (m_sim == nullptr) return;
    fputs("quit\n", m_sim);
    pclose(m_sim);
    m_sim = nullptr;
  }
  std::string Log() const {
    std::ifstream in(m_log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A command typed into the simulator, waited for in its log (the same
  // command given before is logged once more).
  void Command(const std::string& line) {
    const std::string logged = "command: " + line + "\n";
    const size_t before = Count(Log(), logged);
    fputs((line + "\n").c_str(), m_sim);
    fflush(m_sim);
    ASSERT_TRUE(WaitFor([&] { return Count(Log(), logged) > before; }));
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

 private:
  FILE* m_sim = nullptr;
  std::string m_log;
};
