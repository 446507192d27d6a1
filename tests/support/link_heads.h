// The two heads of a unit-link test: each on an address of its own, both
// finding each other's services through head A's service-location port,
// with a keypad pipe under its host root.
#pragma once

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/acc_bus_run.h"
#include "tests/support/key_walk.h"
#include "tests/support/own_address.h"
#include "tests/support/program_run.h"
#include "tests/support/start_keys.h"

inline void TEST_vPrepareLinkHead(CProgram& p, const OWN_ADDRESS& own, const OWN_ADDRESS& slp) {
  p.SetEnv("TESSIX_UNIT_ADDRESS", own.address);
  p.SetEnv("TESSIX_SLP_PORT", slp.slp_port);
  p.SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(own.address));
  TEST_sKeypadPipe(p);
}

// Head A and head B of a two-head test, B without the sonar stand-in; the
// bus simulator's log lies beside A's folders.
struct LINK_HEADS {
  CProgram a, b;
  std::string cwdA, cwdB, log;

  LINK_HEADS() {
    const OWN_ADDRESS ownA = TEST_OwnAddress(), ownB = TEST_OwnAddress();
    TEST_vPrepareLinkHead(a, ownA, ownA);
    TEST_vPrepareLinkHead(b, ownB, ownA);
    b.SetEnv("TESSIX_SONAR", "0");
    cwdA = a.HostRoot() + "/../cwd";
    cwdB = b.HostRoot() + "/../cwd";
    log = a.HostRoot() + "/../accbus.log";
  }
  // The simulator's arguments that join B's port to A's and name its log.
  std::string sLinkArgs() const { return "--link-ports " + cwdB + "/serial_ports --log " + log; }
  // A folder beside B's where B writes its screens (TESSIX_SCREEN_DIR).
  std::string sScreensOfB() {
    const std::string screens = b.HostRoot() + "/../screen";
    std::filesystem::create_directories(screens);
    b.SetEnv("TESSIX_SCREEN_DIR", screens);
    return screens;
  }
  // Once the simulator runs and B has listed its ports (before either head
  // reads the link): the connection modes the link keeps for A and B (0
  // leaves a head's as it is). Called from a run's poll; TRUE once done.
  template <class SIM>
  bool bKeepModes(SIM& sim, int modeA, int modeB) {
    if (modesSet) return true;
    if (!sim.bRunning() || !std::filesystem::exists(cwdB + "/serial_ports")) return false;
    if (modeA != 0) sim.Command("linkmode A " + std::to_string(modeA));
    if (modeB != 0) sim.Command("linkmode B " + std::to_string(modeB));
    return modesSet = true;
  }
  bool modesSet = false;

  // Both heads keep their stores in files (the board's flash folder), which
  // the tests read back (tests/support/link_store.h).
  void KeepStores() {
    for (CProgram* p : {&a, &b}) std::filesystem::create_directories(p->HostRoot() + "/usr/tessix");
  }

  // Head B walks `walk` with keys into fifoB once its start keys are
  // through, while head A runs with stepA called at each of its polls (its
  // trace so far); A is stopped once B's walk has ended (done or failed).
  // Both heads start with startKeys. The results land in ra, rb and walked.
  void RunWalkOnB(CKeyWalk& walk, const std::string& fifoB, const std::function<void(const std::string&)>& stepA,
                  int quitSeconds = 240, const std::vector<int>& startKeys = kAccBusStartKeys) {
    const std::vector<std::string> args = {"quit_sec", std::to_string(quitSeconds)};
    const int limitMs = (quitSeconds + 10) * 1000;
    std::atomic<bool> bDone{false};
    std::thread headB([&] {
      CStartKeys start(startKeys);
      const CStartKeys::PRESS press = TEST_PressInto(fifoB);
      rb = b.Run(args, limitMs, 0,
                 TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now, press); },
                                walk, &walked, SIGTERM));
      bDone = true;
    });
    ra = a.Run(args, limitMs, 0,
               TEST_StartKeysThen(
                   a,
                   [&](pid_t pid, const std::string& out) {
                     stepA(out);
                     if (!bDone) return true;
                     kill(pid, SIGTERM);
                     return false;
                   },
                   startKeys));
    headB.join();
  }
  // Head A walks `walk` (its keys into A's pipe) once the link keeps both
  // heads taking part (mode 1), B watched by watchB; TRUE once the walk is
  // through. The results land in ra, rb.
  template <class SIM>
  bool bRunWalkOnA(SIM& sim, CKeyWalk& walk, const std::function<void(const std::string&)>& watchB,
                   int quitSeconds = 240) {
    bool walked = false;
    RunBoth(watchB, [&](const std::string& out) {
      if (!bKeepModes(sim, 1, 1)) return true;
      walked = walk.bStep(out, llRealMs());
      return !walked && !walk.bFailed();
    }, quitSeconds);
    return walked;
  }
  // Both heads after their start keys: B with watchB at each of its polls
  // (its trace so far), A with stepA at each of its (FALSE once A is
  // through); B is stopped once A has stopped. The results land in ra, rb.
  void RunBoth(const std::function<void(const std::string&)>& watchB,
               const std::function<bool(const std::string&)>& stepA, int quitSeconds = 240) {
    const std::vector<std::string> args = {"quit_sec", std::to_string(quitSeconds)};
    const int limitMs = (quitSeconds + 10) * 1000;
    std::atomic<bool> bDone{false};
    std::thread headB([&] {
      rb = b.Run(args, limitMs, 0,
                 TEST_StartKeysThen(
                     b,
                     [&](pid_t pid, const std::string& out) {
                       watchB(out);
                       if (!bDone) return true;
                       kill(pid, SIGTERM);
                       return false;
                     },
                     kAccBusStartKeys));
    });
    ra = a.Run(args, limitMs, 0,
               TEST_StartKeysThen(
                   a,
                   [&](pid_t pid, const std::string& out) {
                     if (stepA(out)) return true;
                     kill(pid, SIGTERM);
                     return false;
                   },
                   kAccBusStartKeys));
    bDone = true;
    headB.join();
  }
  RESULT ra, rb;
  bool walked = false;
};

// The manager's trace of the menu item it shows.
constexpr const char* kManagerItem = "NAV_GROUP: menu item \"";

// The walk from the chart view into a head's waypoint manager: the main
// menu's Nav tab, "Waypoints, Routes, Tracks".
inline void TEST_vOpenManager(CKeyWalk& walk) {
  walk.MainMenu().Tab("Nav").Row("Waypoints, Routes, Tracks").Key(DD_SLOT_CURSOR_EAST, "NAV_GROUP: manager open");
}

// The end of a head's poll function in a two-head case: TRUE while the case
// goes on; once done, the head is sent SIGTERM and polling ends (FALSE).
inline bool TEST_bRunUntil(pid_t pid, bool bDone) {
  if (!bDone) return true;
  kill(pid, SIGTERM);
  return false;
}
