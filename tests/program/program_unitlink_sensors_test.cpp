// Two heads joined by the unit-link accessory sharing their sensors, run as
// whole programs: the bus simulator serves port 1 of both heads, and each
// head traces the settings keys the case follows (TESSIX_TRACE_KEYS).
// - GPS: head A's receiver (a log played by gpsfake into port 0) becomes
//   head B's GPS of source 8 (the other head's external GPS), its speed
//   taken from knots; when the log stops, B's readings lapse about 4 s
//   later. B's position readout shows A's position.
// - Depth and temperatures: with "Remote Depth", "Remote Temp" and "Remote
//   Aux Temp" on, B publishes A's depth and temperatures as its remote
//   readings.
// - Alarms: both heads take each other's depth; the depth alarm changed in
//   A's menu lands on B and does not come back; the depth alarm raised on
//   both heads and answered on B is cancelled on A through the link.
// - Barometer: a barometer on A's bus is used from B, whose barometer view
//   shows A's history.
#include <gtest/gtest.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/acc_bus_run.h"
#include "../support/golden.h"
#include "../support/key_walk.h"
#include "../support/program_run.h"
#include "../support/screen_shot.h"
#include "../support/seed_store.h"
#include "../support/serial_far_end.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"
#include "tests/support/link_heads.h"
#include "tests/support/trace_line.h"

namespace {

// The float a "Database: key K = U (float F)" line of the trace ends on, the
// last one of key; NAN when none.
double dLastFloat(const std::string& out, const std::string& key, size_t from = 0) {
  const std::string text = TEST_sLastAfter(out, "Database: key " + key + " = ", from);
  const size_t at = text.find("(float ");
  return at == std::string::npos ? NAN : atof(text.c_str() + at + 7);
}

// The start-up keys into normal operation: with a transducer (normal
// operation preselected) and without (the simulator preselected: the north
// cursor moves up to normal operation); the last EXIT closes the quick setup
// of a first start, which a seeded store has had.
const std::vector<int> kNormal = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT};
const std::vector<int>& kNormalWithoutTransducer = kAccBusNormalStartKeys;
const std::vector<int> kNormalSeeded(kNormal.begin(), kNormal.end() - 1);
const std::vector<int> kNormalWithoutTransducerSeeded(kNormalWithoutTransducer.begin(),
                                                      kNormalWithoutTransducer.end() - 1);

// The fix of a receiver going north at 5 knots, as its GGA and RMC
// sentences, at its n-th second (a second after the one before) and at the
// position of its p-th (p below n: a receiver standing still after it).
std::string sFixAt(int n, int p) {
  auto line = [](const std::string& body) {
    unsigned char sum = 0;
    for (char c : body) sum ^= (unsigned char)c;
    char tail[8];
    snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
  };
  char time[16], lat[16];
  snprintf(time, sizeof time, "12%02d%02d", n / 60 % 60, n % 60);
  snprintf(lat, sizeof lat, "4807.%03d", 38 + p % 900);
  return line(std::string("GPGGA,") + time + "," + lat + ",N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
         line(std::string("GPRMC,") + time + ",A," + lat + ",N,01131.000,E,5.0,0.0,120326,,");
}
// The n-th fix, a second and some metres north of the one before.
std::string sFix(int n) { return sFixAt(n, n); }

// Head A's run with its receiver on port 0: once both heads are joined and
// A's NMEA task has the port, a fix a second written into the port's
// pseudo-terminal, the n-th as fixAt gives it (given the time it is due;
// empty: the receiver is silent), until bDone. Neither head shares
// navigation data: no setup menu takes the keys.
RESULT RunHeadAWithReceiver(LINK_HEADS& heads, CAccBusSim& sim, const std::atomic<bool>& bOnLineB,
                            const std::function<std::string(int, long long)>& fixAt, const std::atomic<bool>& bDone) {
  int pty = -1, fixes = 0;
  long long nextFix = 0;
  RESULT ra = heads.a.Run(
      {"quit_sec", "200"}, 210000, 0,
      TEST_StartKeysThen(
          heads.a,
          [&](pid_t pid, const std::string& out) {
            const long long now = llRealMs();
            if (!std::filesystem::exists(heads.cwdB + "/serial_ports") || !sim.bRunning()) return true;
            (void)heads.bKeepModes(sim, 4, 4);
            if (pty < 0 && bOnLineB && TEST_bHas(out, "GATEWAY: other head on line") &&
                TEST_bHas(out, "UART: port 0 taken over by task 19"))
              pty = TEST_nOpenSerialPty(TEST_sSerialPty(heads.cwdA, 0));
            if (pty >= 0 && now >= nextFix) {
              const std::string fix = fixAt(fixes, nextFix);
              if (!fix.empty()) {
                ++fixes;
                if (write(pty, fix.data(), fix.size()) != (ssize_t)fix.size()) return true;
              }
              nextFix = now + 1000;
            }
            return TEST_bRunUntil(pid, bDone);
          },
          kNormal));
  if (pty >= 0) close(pty);
  return ra;
}

// Head A's receiver on its port 0 (a fix a second written into the port's
// pseudo-terminal), head B without a GPS of its own, choosing automatically
// and not on A's network (a service-location port of its own): B takes A's
// external GPS as source 8 and its speed (5 knots) in metres a second. The
// receiver then falls silent: B's speed lapses with its 4-second time-out,
// the other head's unchanged block in the link not taken again.
TEST(ProgramUnitLinkSensors, TheOtherHeadsGpsIsSource8AndLapsesWhenItsFeedStops) {
  LINK_HEADS heads;
  CProgram &a = heads.a, &b = heads.b;
  const std::string& cwdA = heads.cwdA;
  b.SetEnv("TESSIX_SLP_PORT", TEST_OwnAddress().slp_port);
  // A's transducer puts it into normal operation, where its receiver is read.
  sonartest::Standin standinA(a.HostRoot() + "/dev/sonar0", a.HostRoot() + "/../standin", "depth 12\npresent yes\n");
  b.SetEnv("TESSIX_TRACE_KEYS", "CGPS,ISOG");
  CAccBusSim sim(cwdA, heads.sLinkArgs());
  std::atomic<bool> bDone{false}, bOnLineB{false}, bTakenB{false};
  std::atomic<long long> stoppedAt{0};
  long long lapsedAt = 0;
  size_t stoppedOut = std::string::npos;
  RESULT rb;
  std::thread headB([&] {
    rb = b.Run({"quit_sec", "200"}, 210000, 0,
               TEST_StartKeysThen(
                   b,
                   [&](pid_t pid, const std::string& out) {
                     if (TEST_bHas(out, "GATEWAY: other head on line")) bOnLineB = true;
                     if (TEST_bHas(out, "Database: key CGPS = 8 (") && TEST_bHas(out, "Database: key ISOG = "))
                       bTakenB = true;
                     if (stoppedAt != 0 && stoppedOut == std::string::npos) stoppedOut = out.size();
                     if (stoppedAt != 0 && out.find("Database: key ISOG invalid", stoppedOut) != std::string::npos) {
                       lapsedAt = llRealMs();
                       bDone = true;
                     }
                     return TEST_bRunUntil(pid, bDone);
                   },
                   kNormalWithoutTransducer));
  });
  // Fixes until B has taken one; the last written is the time of the stop.
  RESULT ra = RunHeadAWithReceiver(
      heads, sim, bOnLineB,
      [&](int n, long long due) {
        if (stoppedAt == 0 && bTakenB) stoppedAt = due - 1000;
        return stoppedAt != 0 ? std::string() : sFix(n);
      },
      bDone);
  bDone = true;
  headB.join();
  sim.Quit();
  ASSERT_TRUE(bTakenB) << sDescribe(rb) << "\n----\n" << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(ra.out, "NMEA: position source 6 alive")) << sDescribe(ra);
  // 5 knots in metres a second.
  EXPECT_NEAR(dLastFloat(rb.out, "ISOG"), 5.0 * 1852.0 / 3600.0, 1e-3) << sDescribe(rb);
  ASSERT_NE(lapsedAt, 0) << "B's speed never lapsed\n"
                         << TEST_sLinesWith(rb.out, {"Database: key", "GATEWAY", "NMEA"}) << "----\n"
                         << TEST_sLinesWith(ra.out, {"GATEWAY", "NMEA"});
  // The last fix reaches B within a tick of each head; then the 4-second
  // time-out (of whole seconds) and the 2-second sweep.
  EXPECT_GE(lapsedAt - stoppedAt, 2500) << sDescribe(rb);
  EXPECT_LE(lapsedAt - stoppedAt, 12000) << sDescribe(rb);
  EXPECT_TRUE(TEST_bHas(rb.out.substr(stoppedOut), "GATEWAY: GPS block of the other head unchanged, not taken again"))
      << sDescribe(rb);
}

// Head A's receiver on its port 0 and head B without a GPS of its own, as
// above: B's position readout, in the readout row of its chart view (25),
// shows A's position. A's fixes go north for a few seconds and then stay
// at 48 07.042 N, 11 31.000 E, the receiver's time going on (B takes each
// changed block); the readout's cell, once settled, against its golden.
TEST(ProgramUnitLinkSensors, BsPositionReadoutShowsTheOtherHeadsGps) {
  constexpr int CHART_VIEW = 25;
  constexpr int CELL_X = 160, CELL_Y = 495, CELL_W = 160, CELL_H = 105;
  constexpr int MOVING_FIXES = 5;
  LINK_HEADS heads;
  CProgram &a = heads.a, &b = heads.b;
  const std::string& cwdA = heads.cwdA;
  b.SetEnv("TESSIX_SLP_PORT", TEST_OwnAddress().slp_port);
  const std::string screens = b.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  b.SetEnv("TESSIX_SCREEN_DIR", screens);
  sonartest::Standin standinA(a.HostRoot() + "/dev/sonar0", a.HostRoot() + "/../standin", "depth 12\npresent yes\n");
  CAccBusSim sim(cwdA, heads.sLinkArgs());
  std::atomic<bool> bDone{false}, bOnLineB{false}, bHolding{false};
  // VIEW pressed, each once the one before is answered ("VIEWKEY: view N",
  // which a loaded head may trace seconds later), until the chart view is
  // up.
  const std::string fifoB = b.HostRoot() + "/dev/input/event0";
  size_t pressedOut = 0;
  long long pressedAt = 0;
  bool pending = false;
  auto bInView = [&](const std::string& out, long long now) {
    if (pending && (out.find("VIEWKEY: view ", pressedOut) != std::string::npos || now - pressedAt > 20000))
      pending = false;
    if (pending) return false;
    if (atoi(TEST_sLastAfter(out, "VIEWKEY: view ").c_str()) == CHART_VIEW) return true;
    if (now - pressedAt > 1500 && TEST_bPressKey(fifoB, DD_SLOT_VIEW, 1) && TEST_bPressKey(fifoB, DD_SLOT_VIEW, 0)) {
      pending = true;
      pressedOut = out.size();
      pressedAt = now;
    }
    return false;
  };
  std::vector<U16> cell, last;
  int same = 0;
  long long lastRead = 0;
  RESULT rb;
  std::thread headB([&] {
    rb = b.Run({"quit_sec", "200"}, 210000, 0,
               TEST_StartKeysThen(
                   b,
                   [&](pid_t pid, const std::string& out) {
                     const long long now = llRealMs();
                     if (TEST_bHas(out, "GATEWAY: other head on line")) bOnLineB = true;
                     if (!bOnLineB || !bInView(out, now)) return TEST_bRunUntil(pid, bDone);
                     // Once the fixes hold still: a cell read a second apart,
                     // the same three times in a row.
                     if (!bHolding || !TEST_bHas(out, "NMEA: position source 8 alive") || now - lastRead < 1000)
                       return TEST_bRunUntil(pid, bDone);
                     lastRead = now;
                     const std::vector<U16> px = screenshot::ReadOnce(screens);
                     if (px.empty()) return TEST_bRunUntil(pid, bDone);
                     std::vector<U16> now_cell = screenshot::Crop(px, CELL_X, CELL_Y, CELL_W, CELL_H);
                     same = now_cell == last ? same + 1 : 0;
                     last = now_cell;
                     if (same >= 2) {
                       cell = std::move(now_cell);
                       bDone = true;
                     }
                     return TEST_bRunUntil(pid, bDone);
                   },
                   kNormalWithoutTransducer));
  });
  // The time goes on; the position stops after the moving fixes.
  RESULT ra = RunHeadAWithReceiver(
      heads, sim, bOnLineB,
      [&](int n, long long) {
        if (n < MOVING_FIXES) return sFix(n);
        bHolding = true;
        return sFixAt(n, MOVING_FIXES - 1);
      },
      bDone);
  bDone = true;
  headB.join();
  sim.Quit();
  ASSERT_FALSE(cell.empty()) << "B's readout never settled\n"
                             << TEST_sLinesWith(rb.out, {"GATEWAY", "NMEA", "VIEWKEY"}) << "----\n"
                             << TEST_sLinesWith(ra.out, {"GATEWAY", "NMEA"});
  EXPECT_TRUE(TEST_bHas(rb.out, "NMEA: position source 8 alive")) << sDescribe(rb);
  ExpectMatchesGolden(cell.data(), CELL_W, CELL_H, CELL_W, "unitlink/program_other_heads_position");
}

// A's sonar stand-in has its bottom at 12 m, a water temperature of
// 24.95 C and an auxiliary one of 33.95 C; B, without a sonar, has the
// three "Remote" choices on: each reading of A comes to B under its remote
// key.
TEST(ProgramUnitLinkSensors, TheOtherHeadsDepthAndTemperaturesAreBsRemoteReadings) {
  struct REMOTE {
    const char* key;   // B's key
    double expected;   // A's reading
    double tolerance;  // the depth is an average of A's pings
  };
  const REMOTE kRemote[] = {{"IDER", 12.0, 0.5}, {"IRTP", 24.95, 0.005}, {"IRTS", 33.95, 0.005}};
  LINK_HEADS heads;
  CProgram &a = heads.a, &b = heads.b;
  const std::string &cwdA = heads.cwdA, &cwdB = heads.cwdB;
  sonartest::Standin standinA(a.HostRoot() + "/dev/sonar0", a.HostRoot() + "/../standin",
                              "depth 12\npresent yes\nseed 5\nwater_temp 32768\naux_temp 26624\n");
  SeedStore(cwdB, {{"NVER", 0xFFFFFFF8u}, {"SQCD", 1}, {"SRDE", 1}, {"SRTE", 1}, {"SRXE", 1}});
  b.SetEnv("TESSIX_TRACE_KEYS", "IDER,IRTP,IRTS");
  CAccBusSim sim(cwdA, heads.sLinkArgs());
  std::atomic<bool> bDone{false};
  RESULT rb;
  std::thread headB([&] {
    rb = b.Run({"quit_sec", "240"}, 250000, 0,
               TEST_StartKeysThen(
                   b,
                   [&](pid_t pid, const std::string& out) {
                     bool all = true;
                     for (const REMOTE& r : kRemote) all = all && fabs(dLastFloat(out, r.key) - r.expected) <= r.tolerance;
                     if (all) bDone = true;
                     return TEST_bRunUntil(pid, bDone);
                   },
                   kNormalWithoutTransducerSeeded));
  });
  RESULT ra = a.Run({"quit_sec", "240"}, 250000, 0,
                    TEST_StartKeysThen(
                        a,
                        [&](pid_t pid, const std::string&) {
                          (void)heads.bKeepModes(sim, 4, 4);
                          return TEST_bRunUntil(pid, bDone);
                        },
                        kNormal));
  bDone = true;
  headB.join();
  sim.Quit();
  EXPECT_TRUE(TEST_bHas(ra.out, "TEMP: sensor 0 found at 24.95 C")) << sDescribe(ra);
  for (const REMOTE& r : kRemote) {
    EXPECT_NEAR(dLastFloat(rb.out, r.key), r.expected, r.tolerance)
        << r.key << "\n" << TEST_sLinesWith(rb.out, {"Database: key", "GATEWAY"}) << "----\n" << TEST_sLinesWith(ra.out, {"GATEWAY", "TEMP"});
  }
}

// Both heads have a sonar (bottom at 9 m) and take each other's depth, both
// with the depth alarm at 5 m. The depth alarm raised one step in A's menu
// lands on B, which does not send it back: B writes no alarm setting of its
// own into the link (register 801) in its next three depth blocks.
TEST(ProgramUnitLinkSensors, TheDepthAlarmSetOnALandsOnBAndDoesNotComeBack) {
  LINK_HEADS heads;
  CProgram &a = heads.a, &b = heads.b;
  const std::string &cwdA = heads.cwdA, &cwdB = heads.cwdB, &log = heads.log;
  sonartest::Standin standinA(a.HostRoot() + "/dev/sonar0", a.HostRoot() + "/../standin", "depth 9\npresent yes\n");
  sonartest::Standin standinB(b.HostRoot() + "/dev/sonar0", b.HostRoot() + "/../standin", "depth 9\npresent yes\n");
  for (const std::string* cwd : {&cwdA, &cwdB}) {
    SeedStore(*cwd, {{"NVER", 0xFFFFFFF8u}, {"SQCD", 1}, {"SRDE", 1}, {"SSDA", TEST_u32FloatBits(5.0f)}});
  }
  for (CProgram* p : {&a, &b}) p->SetEnv("TESSIX_TRACE_KEYS", "YSDA");
  CAccBusSim sim(cwdA, heads.sLinkArgs());
  constexpr const char* kDepthWrite = "B: unit 3 write 80";
  std::atomic<bool> bDone{false}, bTakenB{false};
  std::string setOnA;  // A's new setting as its trace writes it
  std::atomic<size_t> takenLog{std::string::npos};
  RESULT rb;
  std::thread headB([&] {
    rb = b.Run({"quit_sec", "240"}, 250000, 0,
               TEST_StartKeysThen(
                   b,
                   [&](pid_t pid, const std::string& out) {
                     if (!bTakenB && !setOnA.empty() && TEST_bHas(out, "Database: key YSDA = " + setOnA)) {
                       takenLog = sReadFile(log).size();
                       bTakenB = true;
                     }
                     if (bTakenB) {
                       const std::string after = sReadFile(log).substr(takenLog);
                       size_t n = 0;
                       for (size_t at = after.find(kDepthWrite); at != std::string::npos;
                            at = after.find(kDepthWrite, at + 1))
                         ++n;
                       if (n >= 3) bDone = true;
                     }
                     return TEST_bRunUntil(pid, bDone);
                   },
                   kNormalSeeded));
  });
  const std::string fifoA = a.HostRoot() + "/dev/input/event0";
  CKeyWalk walk(fifoA);
  size_t pressedAt = 0;
  // The simulator joins both ports once head B has listed its own.
  walk.Until(
          [&](const std::string&) {
            if (!std::filesystem::exists(cwdB + "/serial_ports") || !sim.bRunning()) return false;
            (void)heads.bKeepModes(sim, 4, 4);
            const std::string requests = sReadFile(log);
            return TEST_bHas(requests, "A: unit 3 read 80") && TEST_bHas(requests, "B: unit 3 read 80");
          },
          "each head reading the other's depth")
      .MainMenu()
      .Tab("Alarms")
      .Row("Depth Alarm")
      .Then([&](const std::string& out) { pressedAt = out.size(); })
      .Key(
          DD_SLOT_CURSOR_EAST,
          [&](const std::string& out, size_t mark) { return out.find("Database: key YSDA = ", mark) != std::string::npos; },
          "A's depth alarm raised")
      .Then([&](const std::string& out) { setOnA = TEST_sLastAfter(out, "Database: key YSDA = ", pressedAt); })
      .KeyTo(DD_SLOT_EXIT, "menu: open menu kind ", "0")
      .Until([&](const std::string&) { return bDone.load(); }, "B taking the setting and writing its depth");
  bool walked = false;
  CStartKeys start(kNormalSeeded);
  const CStartKeys::PRESS press = TEST_PressInto(fifoA);
  RESULT ra = a.Run({"quit_sec", "240"}, 250000, 0,
                    TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now, press); },
                                   walk, &walked, SIGTERM));
  bDone = true;
  headB.join();
  sim.Quit();
  const std::string requests = sReadFile(log);
  ASSERT_TRUE(walked) << walk.sStage() << "\n"
                      << TEST_sLinesWith(ra.out, {"Database: key", "GATEWAY", "menu: row"}) << "----\n"
                      << TEST_sLinesWith(rb.out, {"Database: key", "GATEWAY"}) << "----\n"
                      << TEST_sLinesWith(requests, {" 80"});
  ASSERT_FALSE(setOnA.empty());
  EXPECT_GT(dLastFloat(rb.out, "YSDA"), 5.0) << sDescribe(rb);
  ASSERT_NE(takenLog.load(), std::string::npos);
  EXPECT_FALSE(TEST_bHas(requests.substr(takenLog), "B: unit 3 write 801+")) << "the setting went back to A";
  // A's setting changed once only: by its menu.
  const size_t first = ra.out.find("Database: key YSDA = ", pressedAt);
  EXPECT_EQ(ra.out.find("Database: key YSDA = ", first + 1), std::string::npos) << sDescribe(ra);
}

// Both heads have a sonar over a bottom at 9 m and the depth alarm at 10 m,
// and take each other's depth; neither is on the other's network (a
// service-location port of its own), so only the link joins them. Both
// raise "Depth Alarm"; EXIT on B answers B's, whose cancel goes out in B's
// next depth block and cancels A's: A clears it without a key of its own
// and raises it no more over the shallow bottom, nor does B.
TEST(ProgramUnitLinkSensors, TheDepthAlarmCancelledOnBIsCancelledOnA) {
  LINK_HEADS heads;
  CProgram &a = heads.a, &b = heads.b;
  const std::string &cwdA = heads.cwdA, &cwdB = heads.cwdB, &log = heads.log;
  b.SetEnv("TESSIX_SLP_PORT", TEST_OwnAddress().slp_port);
  sonartest::Standin standinA(a.HostRoot() + "/dev/sonar0", a.HostRoot() + "/../standin", "depth 9\npresent yes\n");
  sonartest::Standin standinB(b.HostRoot() + "/dev/sonar0", b.HostRoot() + "/../standin", "depth 9\npresent yes\n");
  for (const std::string* cwd : {&cwdA, &cwdB}) {
    SeedStore(*cwd, {{"NVER", 0xFFFFFFF8u}, {"SQCD", 1}, {"SRDE", 1}, {"SSDA", TEST_u32FloatBits(10.0f)}});
  }
  CAccBusSim sim(cwdA, heads.sLinkArgs());
  const std::string kShown = "alarm: showing \"Depth Alarm\"";
  const std::string kCleared = "alarm: cleared \"Depth Alarm\"";
  const std::string kTaken = "GATEWAY: the other head cancelled the depth alarm";
  const std::string kReadA = "A: unit 3 read 80";
  const std::string fifoB = b.HostRoot() + "/dev/input/event0";
  std::atomic<bool> bDone{false}, bShownA{false}, bPressedB{false};
  std::atomic<size_t> pressedOutB{std::string::npos};
  size_t clearedOutA = std::string::npos, clearedLog = 0;
  RESULT rb;
  std::thread headB([&] {
    rb = b.Run({"quit_sec", "240"}, 250000, 0,
               TEST_StartKeysThen(
                   b,
                   [&](pid_t pid, const std::string& out) {
                     // A moment after both heads show the alarm, with each
                     // reading the other's depth, a person answers B's.
                     const size_t shown = out.find(kShown);
                     if (!bPressedB && shown != std::string::npos && bShownA) {
                       const std::string requests = sReadFile(log);
                       if (TEST_bHas(requests, kReadA) && TEST_bHas(requests, "B: unit 3 read 80") &&
                           TEST_bPressKey(fifoB, DD_SLOT_EXIT, 1) && TEST_bPressKey(fifoB, DD_SLOT_EXIT, 0)) {
                         pressedOutB = out.size();
                         bPressedB = true;
                       }
                     }
                     return TEST_bRunUntil(pid, bDone);
                   },
                   kNormalSeeded));
  });
  RESULT ra = a.Run({"quit_sec", "240"}, 250000, 0,
                    TEST_StartKeysThen(
                        a,
                        [&](pid_t pid, const std::string& out) {
                          (void)heads.bKeepModes(sim, 4, 4);
                          if (TEST_bHas(out, kShown)) bShownA = true;
                          if (bPressedB && clearedOutA == std::string::npos) {
                            const size_t at = out.find(kCleared);
                            if (at != std::string::npos) {
                              clearedOutA = at;
                              clearedLog = sReadFile(log).size();
                            }
                          }
                          // Then three more of A's reads of B's depth block.
                          if (clearedOutA != std::string::npos) {
                            const std::string after = sReadFile(log).substr(clearedLog);
                            size_t n = 0;
                            for (size_t at = after.find(kReadA); at != std::string::npos; at = after.find(kReadA, at + 1))
                              ++n;
                            if (n >= 3) bDone = true;
                          }
                          return TEST_bRunUntil(pid, bDone);
                        },
                        kNormalSeeded));
  bDone = true;
  headB.join();
  sim.Quit();
  const std::string trace = TEST_sLinesWith(ra.out, {"alarm:", "GATEWAY", "gateway"}) + "----\n" +
                            TEST_sLinesWith(rb.out, {"alarm:", "GATEWAY", "gateway"});
  ASSERT_TRUE(bShownA) << trace;
  ASSERT_TRUE(bPressedB) << trace;
  // B answered by the key and told the link.
  const std::string afterPress = rb.out.substr(pressedOutB);
  EXPECT_TRUE(TEST_bHas(afterPress, "answered by a key")) << trace;
  EXPECT_TRUE(TEST_bHas(afterPress, "gateway: cancel of the local depth alarm for the other head")) << trace;
  // A took the cancel from the link and cleared its alarm, no key pressed there.
  ASSERT_NE(clearedOutA, std::string::npos) << "A's alarm was never cleared\n" << trace;
  const size_t taken = ra.out.find(kTaken);
  ASSERT_NE(taken, std::string::npos) << trace;
  EXPECT_LT(taken, clearedOutA) << trace;
  EXPECT_FALSE(TEST_bHas(ra.out, "answered by a key")) << trace;
  EXPECT_FALSE(TEST_bHas(ra.out, "ended by peer")) << "the heads met on the network, not the link\n" << trace;
  // Neither alarm came back over the shallow bottom, and A's cancel went
  // not back to B.
  EXPECT_EQ(ra.out.find(kShown, clearedOutA), std::string::npos) << trace;
  EXPECT_EQ(rb.out.find(kShown, pressedOutB), std::string::npos) << trace;
  EXPECT_FALSE(TEST_bHas(rb.out, kTaken)) << trace;
}

// A barometer (1) and a downrigger controller (4) on head A's bus: head B
// lists the barometer in its inventory, and its barometer view shows A's
// history as A's own view shows it (the golden of the view on a head with
// the barometer on its own bus).
TEST(ProgramUnitLinkSensors, TheOtherHeadsBarometerIsShownOnB) {
  LINK_HEADS heads;
  CProgram &a = heads.a, &b = heads.b;
  const std::string &cwdA = heads.cwdA, &cwdB = heads.cwdB;
  const std::string screens = b.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  b.SetEnv("TESSIX_SCREEN_DIR", screens);
  CAccBusSim sim(cwdA, "--unit 1:barometer --unit 4:downrigger --version 4:3000 " + heads.sLinkArgs());
  std::atomic<bool> bDone{false}, bLoadedA{false};
  CViewSteps steps(b.HostRoot() + "/dev/input/event0", ACCESSORY_01_VIEW_PRIORITY);
  std::vector<U16> shot, last;
  long long lastRead = 0;
  RESULT rb;
  std::thread headB([&] {
    rb = b.Run({"quit_sec", "300"}, 310000, 0,
               TEST_StartKeysThen(
                   b,
                   [&](pid_t pid, const std::string& out) {
                     const long long now = llRealMs();
                     if (bDone) {
                       kill(pid, SIGTERM);
                       return false;
                     }
                     if (!bLoadedA || !TEST_bHas(out, "ACC: Accessory BAROVISTA Connected")) return true;
                     if (!steps.bStep(out, now)) return true;
                     if (now - steps.llAt() < 3000 || now - lastRead < 1000) return true;
                     lastRead = now;
                     std::vector<U16> px = screenshot::ReadOnce(screens);
                     if (px.empty() || px != last) {
                       last = std::move(px);
                       return true;
                     }
                     shot = std::move(px);
                     bDone = true;
                     kill(pid, SIGTERM);
                     return false;
                   },
                   kAccBusStartKeys));
  });
  RESULT ra = a.Run({"quit_sec", "300"}, 310000, 0,
                    TEST_StartKeysThen(
                        a,
                        [&](pid_t pid, const std::string& out) {
                          if (!std::filesystem::exists(cwdB + "/serial_ports") || !sim.bRunning()) return true;
                          // Neither head shares navigation data: no setup
                          // menu takes the keys.
                          (void)heads.bKeepModes(sim, 4, 4);
                          if (TEST_bHas(out, "BAROMETER: history loaded, newest 10132")) bLoadedA = true;
                          return TEST_bRunUntil(pid, bDone);
                        },
                        kAccBusStartKeys));
  bDone = true;
  headB.join();
  sim.Quit();
  EXPECT_TRUE(TEST_bHas(rb.out, "BAROMETER: unit found (other head)")) << sDescribe(rb);
  EXPECT_TRUE(TEST_bHas(rb.out, "ACC: Accessory BAROVISTA Connected")) << sDescribe(rb);
  EXPECT_TRUE(TEST_bHas(ra.out, "DOWNRIGGER: controller ready, version 3000")) << sDescribe(ra);
  EXPECT_TRUE(TEST_bHas(rb.out, "GATEWAY: other head on line")) << sDescribe(rb);
  ASSERT_FALSE(shot.empty()) << sDescribe(rb);
  constexpr int kAboveReadouts = 600 - 105;
  ExpectMatchesGolden(shot.data(), 800, kAboveReadouts, 800, "accessory/program_barometer_view");
}

}  // namespace
