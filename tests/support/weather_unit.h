#pragma once
// A whole unit with a weather receiver, as the weather program tests run
// it: normal operation (the sonar stand-in beside it, the quick setup done),
// a GPS on port 0 holding the boat still at one position, and the bus
// simulator's weather receiver at address 5 (tools/accbus-sim.py), its log
// in the session's folder.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "source/core/dd_key.h"
#include "tests/support/acc_bus_run.h"
#include "tests/support/seed_store.h"
#include "tests/support/serial_far_end.h"
#include "tests/support/sonar_standin.h"
#include "tests/support/still_gps.h"
#include "tests/support/unit_session.h"

// The boat's position as NMEA gives it.
struct WEATHER_BOAT {
  std::string lat;
  char ns;
  std::string lon;
  char ew;
};
inline const WEATHER_BOAT kBoatIowa = {"4018.000", 'N', "09118.000", 'W'};  // 40 18 N, 91 18 W

// The session: Start brings the unit to normal operation with the boat
// still (at 40 18 N, 91 18 W unless told) and the receiver found ("SATWX:
// weather views registered"); "" then, otherwise what failed (with the
// unit's trace).
class CWeatherUnit {
 public:
  CUnitSession unit;
  std::string cwd, screens, log;
  std::unique_ptr<sonartest::Standin> standin;
  std::unique_ptr<StillGps> gps;
  std::unique_ptr<CAccBusSim> sim;

  // seeds: settings stored before the start (the quick setup's done mark
  // and the weather chart's zoom are always there); commands: given to the
  // simulator as soon as it runs.
  std::string Start(const std::map<std::string, U32>& seeds = {}, const std::vector<std::string>& commands = {},
                    const WEATHER_BOAT& boat = kBoatIowa) {
    if (!unit.Prepare()) return "no session folders";
    cwd = unit.Folder() + "/cwd";
    screens = unit.Folder() + "/screen";
    log = unit.Folder() + "/accbus.log";
    std::map<std::string, U32> store = {{"NVER", 0xFFFFFFF8u}, {"SQCD", 1}, {"SNCW", 21}};
    for (const auto& [key, value] : seeds) store[key] = value;
    SeedStore(cwd, store);
    standin = std::make_unique<sonartest::Standin>(unit.Folder() + "/root/dev/sonar0", unit.Folder() + "/standin",
                                                   "depth 12\npresent yes\nseed 5\n");
    if (!unit.Start(TESSIX_BINARY)) return "the program did not start";
    gps = std::make_unique<StillGps>(cwd, boat.lat + "," + boat.ns, boat.lon + "," + boat.ew);
    if (!unit.StartWithKeys({DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT}, 60000)) {
      return "no normal operation\n" + unit.Output();
    }
    sim = std::make_unique<CAccBusSim>(cwd, "--unit 5:weather --log " + log);
    for (int i = 0; i < 200 && !sim->bRunning(); ++i) usleep(50000);
    if (!sim->bRunning()) return "the bus simulator did not start";
    for (const std::string& c : commands) sim->Command(c);
    if (!unit.WaitForLine("SATWX: weather views registered", 90000)) return "no receiver\n" + unit.Output();
    return "";
  }
  ~CWeatherUnit() {
    if (sim) sim->Quit();
  }
  // EXIT pressed and released.
  bool Exit() { return unit.Key(DD_SLOT_EXIT, 1) && unit.Key(DD_SLOT_EXIT, 0); }
};
