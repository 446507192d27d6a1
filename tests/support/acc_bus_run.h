#pragma once
// The accessory-bus simulator (tools/accbus-sim.py) beside a whole-program
// run: started once the unit has written its serial-port list into its
// working folder, fed commands on its standard input, told to quit when the
// run is over. (Its log is read with program_run.h's sReadFile.)
#include <stdio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "source/core/dd_key.h"

// A first start as these tests make it: MENU, the simulator option with
// east, EXIT past the chart disclaimer, EXIT closing the quick setup.
inline const std::vector<int> kAccBusStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT};
// Into normal operation on a head without a transducer (the simulator
// preselected: the north cursor moves up to normal operation); the last
// EXIT closes the quick setup of a first start.
inline const std::vector<int> kAccBusNormalStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_NORTH, DD_SLOT_CURSOR_EAST,
                                                        DD_SLOT_EXIT, DD_SLOT_EXIT};

inline bool TEST_bHas(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

class CAccBusSim {
 public:
  // cwd: the unit's working folder; args: the simulator's arguments after
  // its port list ("--unit 1:barometer --log FILE" ...).
  CAccBusSim(std::string cwd, std::string args) : m_cwd(std::move(cwd)), m_args(std::move(args)) {}
  CAccBusSim(const CAccBusSim&) = delete;
  CAccBusSim& operator=(const CAccBusSim&) = delete;
  ~CAccBusSim() { Quit(); }
  // TRUE once the simulator runs; started here as soon as the unit's port
  // list is there.
  bool bRunning() {
    if (m_sim == nullptr && std::filesystem::exists(m_cwd + "/serial_ports")) {
      const std::string command = "/usr/bin/python3 " TESSIX_SOURCE_DIR "/tools/accbus-sim.py --ports " + m_cwd +
                                  "/serial_ports " + m_args;
      m_sim = popen(command.c_str(), "w");
    }
    return m_sim != nullptr;
  }
  // One command line on the simulator's standard input.
  void Command(const std::string& line) {
    if (m_sim == nullptr) return;
    fputs((line + "\n").c_str(), m_sim);
    fflush(m_sim);
  }
  void Quit() {
    if (m_sim == nullptr) return;
    fputs("quit\n", m_sim);
    pclose(m_sim);
    m_sim = nullptr;
  }

 private:
  std::string m_cwd, m_args;
  FILE* m_sim = nullptr;
};
