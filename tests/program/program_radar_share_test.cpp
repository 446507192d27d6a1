// Three units share one radar: the master beside the antenna stand-in
// (tools/radarsim) and two clients without an antenna, each on a loopback
// address of its own, all on one service-discovery port. Both clients find
// the master, register and take its 54 settings; on client 1 the user
// starts transmission from the radar view's menu and all three units
// transmit; client 1's gain step reaches the antenna as a gain command and
// comes back to both clients with the range's gain-table entry; client 1's
// ZOOM OUT changes the range of the antenna and of both clients; neither
// client sends the master's settings back. Both clients show the
// antenna's picture. tshark reads the registrations and setting changes on
// TCP 50112/50113 and the sweeps to the radar group on UDP 50881.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/key_walk.h"
#include "../support/lo_capture.h"
#include "../support/own_address.h"
#include "../support/radar_antenna.h"
#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"

namespace {

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }
size_t Count(const std::string& out, const std::string& what) {
  size_t n = 0;
  for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
  return n;
}

using Antenna = CRadarAntenna;

// A unit on its own address with a transducer stand-in (the start keys then
// choose normal operation), on the service-discovery port all three share.
struct UNIT {
  CProgram program;
  OWN_ADDRESS own = TEST_OwnAddress();
  std::string screens;
  std::unique_ptr<sonartest::Standin> standin;
  explicit UNIT(const std::string& slpPort) {
    program.SetEnv("TESSIX_UNIT_ADDRESS", own.address);
    program.SetEnv("TESSIX_SLP_PORT", slpPort);
    program.SetEnv("TESSIX_SLP_GROUP", "127.255.255.255");
    program.SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(own.address));
    screens = program.HostRoot() + "/../screen";
    std::filesystem::create_directories(screens);
    program.SetEnv("TESSIX_SCREEN_DIR", screens);
    standin = std::make_unique<sonartest::Standin>(program.HostRoot() + "/dev/sonar0",
                                                   program.HostRoot() + "/../standin", "depth 12\npresent yes\n");
  }
};

// The keys of the master's synchronisation, in its order.
std::vector<std::string> SyncKeys() {
  std::vector<std::string> keys = {"CRSE", "SRMC", "CRXM", "CRXT", "SRIR", "SRHA", "SRPP", "CRSC"};
  char k[5];
  for (int i = 0; i < 17; ++i) keys.push_back((snprintf(k, sizeof k, "SS%02d", i), k));
  for (const char* s : {"SRFC", "CRRG", "SRRI", "SRCT", "SRFT", "SRSB", "SRSE", "SRTR", "SRTP", "SRTD", "SRMB",
                        "CRGN"}) {
    keys.push_back(s);
  }
  for (int i = 0; i < 17; ++i) keys.push_back((snprintf(k, sizeof k, "SG%02d", i), k));
  return keys;
}

// The keys a client was sent, in order, from its trace.
std::vector<std::string> Received(const std::string& out) {
  std::vector<std::string> keys;
  const std::string tag = "RADAR CLIENT: ";
  for (size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at + 1)) {
    const size_t eol = out.find('\n', at);
    const std::string line = out.substr(at + tag.size(), eol - at - tag.size());
    if (line.find(" from the radar master") != std::string::npos && line.size() > 6 && line[4] == ' ' &&
        line[5] == '=') {
      keys.push_back(line.substr(0, 4));
    }
  }
  return keys;
}

// The picture's far ring of strongest echoes (level 8) is on the screen.
bool Picture(const std::vector<U16>& px) { return std::count(px.begin(), px.end(), (U16)0xC618) > 500; }

TEST(ProgramRadarShare, TwoClientsShowAndControlTheMastersRadar) {
  const std::string slpPort = TEST_OwnAddress().slp_port;
  UNIT master(slpPort), client1(slpPort), client2(slpPort);
  const std::string antennaAddress = TEST_OwnAddress().address;
  master.program.SetEnv("TESSIX_RADAR_MASTER_ADDRESS", "127.0.0.1");
  master.program.SetEnv("TESSIX_RADAR_ANTENNA", antennaAddress);
  Antenna antenna(antennaAddress, master.own.address, master.program.HostRoot() + "/../radar_sim.log");
  std::string why;
  CLoCapture capture;
  const bool capturing = capture.StartFilter("tcp port 50112 or tcp port 50113 or udp port 50881", &why);

  // The master: to its radar view, where it draws the picture too.
  // Client 1 changes nothing before both clients have taken the master's
  // settings: a client that registers later takes the gain of the new
  // range in its synchronisation and never sees the stepped gain itself.
  std::atomic<bool> bothSynchronised{false};
  const std::string fifoM = TEST_sKeypadPipe(master.program);
  CViewSteps viewM(fifoM, 65);
  CKeyWalk walkM(fifoM, master.screens);
  walkM.Until("RADAR: radar found, radar views registered")
      .Until([&](const std::string& out) { return viewM.bStep(out, llRealMs()); }, "the master's radar view")
      .Until(
          [&](const std::string& out) {
            if (Count(out, "synchronised") >= 2) bothSynchronised = true;
            return bothSynchronised.load();
          },
          "both clients synchronised");
  // Client 1: to the radar view, starts transmission, steps the gain once
  // and zooms out once.
  const std::string fifo1 = TEST_sKeypadPipe(client1.program);
  CViewSteps view1(fifo1, 65);
  std::vector<U16> shot1;
  CKeyWalk walk1(fifo1, client1.screens);
  walk1.Until("RADAR CLIENT: registered with the radar master at")
      .Until("RADAR: radar found, radar views registered")
      .Until([&](const std::string& out) { return view1.bStep(out, llRealMs()); }, "client 1's radar view")
      .Until([&](const std::string&) { return bothSynchronised.load(); }, "both clients synchronised")
      .Key(DD_SLOT_MENU, "menu: open menu kind")
      .Row("Start Transmission")
      .Key(DD_SLOT_CURSOR_EAST, "RADAR CLIENT: CRXM = 0x1 from the radar master")
      .Row("Gain")
      .Key(DD_SLOT_CURSOR_EAST, "RADAR CLIENT: SG00 = 0xC9 from the radar master")
      .Key(DD_SLOT_EXIT, "menu: open menu kind 0")
      .Screen(&shot1, &Picture)
      .Key(DD_SLOT_ZOOM_OUT, "RADAR CLIENT: SRRI = 0x1 from the radar master");
  // Client 2: to the radar view; it follows what client 1 did.
  const std::string fifo2 = TEST_sKeypadPipe(client2.program);
  CViewSteps view2(fifo2, 65);
  std::vector<U16> shot2;
  CKeyWalk walk2(fifo2, client2.screens);
  walk2.Until("RADAR CLIENT: registered with the radar master at")
      .Until("RADAR: radar found, radar views registered")
      .Until([&](const std::string& out) { return view2.bStep(out, llRealMs()); }, "client 2's radar view")
      .Until("RADAR CLIENT: CRXM = 0x1 from the radar master")
      .Screen(&shot2, &Picture)
      .Until("RADAR CLIENT: SG00 = 0xC9 from the radar master")
      .Until("RADAR CLIENT: SRRI = 0x1 from the radar master");

  std::atomic<int> finished{0};
  std::atomic<bool> failed{false};
  bool doneM = false, done1 = false, done2 = false;
  // Each unit walks its keys after the start-up; once all three are through
  // (or one failed) they are switched off together.
  auto poll = [&](CProgram& program, CKeyWalk& walk, bool* done) {
    return TEST_StartKeysThen(program, [&walk, done, &finished, &failed, counted = false](
                                           pid_t pid, const std::string& out) mutable {
      if (!*done) *done = walk.bStep(out, llRealMs());
      if (*done && !counted) {
        counted = true;
        ++finished;
      }
      if (walk.bFailed()) failed = true;
      if (finished.load() == 3 || failed.load()) {
        kill(pid, SIGINT);
        return false;
      }
      return true;
    });
  };
  RESULT rM, r1, r2;
  std::thread tM([&] { rM = master.program.Run({}, 300000, 0, poll(master.program, walkM, &doneM)); });
  std::thread t1([&] { r1 = client1.program.Run({}, 300000, 0, poll(client1.program, walk1, &done1)); });
  std::thread t2([&] { r2 = client2.program.Run({}, 300000, 0, poll(client2.program, walk2, &done2)); });
  tM.join();
  t1.join();
  t2.join();
  capture.Stop();
  ASSERT_TRUE(doneM && done1 && done2) << "master: " << walkM.sStage() << "; client 1: " << walk1.sStage()
                                       << "; client 2: " << walk2.sStage() << "\nmaster:\n"
                                       << sDescribe(rM) << "\nclient 1:\n"
                                       << sDescribe(r1) << "\nclient 2:\n"
                                       << sDescribe(r2);

  // Each client took the 54 settings in the master's order first.
  const std::vector<std::string> sync = SyncKeys();
  ASSERT_EQ(sync.size(), 54u);
  for (const RESULT* r : {&r1, &r2}) {
    const std::vector<std::string> got = Received(r->out);
    ASSERT_GE(got.size(), sync.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 54), sync);
  }
  // Client 1 sent what its user changed, once each, and nothing of what
  // came back; client 2 sent nothing.
  EXPECT_EQ(Count(r1.out, "sent to the radar master"), 3u) << sDescribe(r1);
  EXPECT_EQ(Count(r1.out, "CRXM 0x1 sent to the radar master"), 1u);
  EXPECT_EQ(Count(r1.out, "CRGN 0xC9 sent to the radar master"), 1u);
  EXPECT_EQ(Count(r1.out, "CRRG 0x3E800000 sent to the radar master"), 1u);
  EXPECT_EQ(Count(r2.out, "sent to the radar master"), 0u) << sDescribe(r2);
  // Both clients got the gain and the range back. On a failure the
  // message-layer lines of the master and the client tell where a setting
  // was lost.
  auto Lines = [](const std::string& out, const std::string& what) {
    std::string lines;
    for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) {
      const size_t bol = out.rfind('\n', at);
      const size_t from = bol == std::string::npos ? 0 : bol + 1;
      lines += out.substr(from, out.find('\n', at) - from) + "\n";
      at = out.find('\n', at);
      if (at == std::string::npos) break;
    }
    return lines;
  };
  const std::string masterLines = Lines(rM.out, "GMSG") + Lines(rM.out, "T_RADAR_SERVER");
  for (const RESULT* r : {&r1, &r2}) {
    std::string lines = "master:\n" + masterLines + "client " + std::to_string(r == &r1 ? 1 : 2) + ":\n" +
                        Lines(r->out, "GMSG") + Lines(r->out, "RADAR CLIENT:");
    for (const std::string& key : {"CRGN", "CRRG", "SG00"}) {
      for (size_t at = r->out.find("RADAR CLIENT: " + key); at != std::string::npos;
           at = r->out.find("RADAR CLIENT: " + key, at + 1)) {
        lines += r->out.substr(at, r->out.find('\n', at) - at) + "\n";
      }
    }
    EXPECT_TRUE(Has(r->out, "RADAR CLIENT: CRGN = 0xC9 from the radar master")) << lines;
    EXPECT_TRUE(Has(r->out, "RADAR CLIENT: CRRG = 0x3E800000 from the radar master")) << lines;
  }
  // The antenna transmitted, took gain 201 and the 0.25 nm range (463 m).
  const std::string log = antenna.Log();
  EXPECT_TRUE(Has(log, "CMD 26 74 11 0D")) << "transmission on";
  EXPECT_TRUE(Has(log, "CMD 24 47 C9 0D")) << "gain 201";
  EXPECT_TRUE(Has(log, "CMD 26 20 01 CF 0D")) << "0.25 nm";
  EXPECT_TRUE(Picture(shot1));
  EXPECT_TRUE(Picture(shot2));

  if (!capturing) {
    GTEST_SKIP() << "no capture: " << why;
  }
  // What the dissector reads: each client's requests to the master's
  // 50112, the master's settings to the clients (on their 50113, or back
  // on the connection a client opened), and sweeps to the radar group
  // 239.1.c.d:50881 from the master.
  const std::string fields = capture.Fields("ip.src ip.dst tcp.srcport tcp.dstport udp.dstport");
  unsigned o[4] = {};
  ASSERT_EQ(sscanf(master.own.address.c_str(), "%u.%u.%u.%u", &o[0], &o[1], &o[2], &o[3]), 4);
  const std::string group = "239.1." + std::to_string(o[2]) + "." + std::to_string(o[3]);
  EXPECT_TRUE(Has(fields, master.own.address + "\t" + group + "\t\t\t50881")) << fields.substr(0, 2000);
  for (const UNIT* c : {&client1, &client2}) {
    EXPECT_TRUE(Has(fields, c->own.address + "\t" + master.own.address + "\t")) << c->own.address;
    bool request = false, setting = false;
    std::istringstream in(fields);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      std::istringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
      f.resize(5);
      if (f[0] == c->own.address && f[1] == master.own.address && f[3] == "50112") request = true;
      // On the client's 50113, or back on the connection the client opened.
      if (f[0] == master.own.address && f[1] == c->own.address &&
          (f[3] == "50113" || f[2] == "50113" || f[2] == "50112")) {
        setting = true;
      }
    }
    EXPECT_TRUE(request) << c->own.address;
    EXPECT_TRUE(setting) << c->own.address;
  }
}

// The master killed and back, and a client from a new address. Client 1
// starts transmission, then the master is killed (no word to anybody):
// client 1 leaves it and, when a master is back on the same address after
// that,
// shows "Radar communication stopped.  Restart Transmission." and registers
// again. Client 1 is then killed too, without unregistering, and the same
// client unit (its MAC) comes back on a new address: the master's registry
// replaces its entry and keeps one.
TEST(ProgramRadarShare, MasterKilledAndBackAndAClientFromANewAddress) {
  const std::string slpPort = TEST_OwnAddress().slp_port;
  UNIT master1(slpPort), master2(slpPort), client1(slpPort), client2(slpPort);
  master2.program.SetEnv("TESSIX_UNIT_ADDRESS", master1.own.address);
  master2.program.SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(master1.own.address));
  client2.program.SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(client1.own.address));
  const std::string antennaAddress = TEST_OwnAddress().address;
  for (UNIT* m : {&master1, &master2}) {
    m->program.SetEnv("TESSIX_RADAR_MASTER_ADDRESS", "127.0.0.1");
    m->program.SetEnv("TESSIX_RADAR_ANTENNA", antennaAddress);
  }
  Antenna antenna(antennaAddress, master1.own.address, master1.program.HostRoot() + "/../radar_sim.log");
  const std::string restart = "RADAR: message \"Radar communication stopped.  Restart Transmission.\" shown";
  const std::string registered = "RADAR CLIENT: registered with the radar master at " + master1.own.address;
  const std::string client2Registered = "T_RADAR_SERVER: client " + client2.own.address + " (MAC " +
                                        TEST_UnitId(client1.own.address) + ") synchronised";
  std::atomic<bool> transmitting{false}, client1Left{false}, masterBack{false}, client1Gone{false},
      client2Joined{false}, over{false};

  // Client 1: to the radar view, starts transmission; the master killed,
  // it leaves, then shows the message and registers with the new master.
  const std::string fifo1 = TEST_sKeypadPipe(client1.program);
  CViewSteps view1(fifo1, 65);
  CKeyWalk walk1(fifo1, client1.screens);
  walk1.Until(registered)
      .Until("RADAR: radar found, radar views registered")
      .Until([&](const std::string& out) { return view1.bStep(out, llRealMs()); }, "client 1's radar view")
      .Until("RADAR CLIENT: SG16 = ")
      .Key(DD_SLOT_MENU, "menu: open menu kind")
      .Row("Start Transmission")
      .Key(DD_SLOT_CURSOR_EAST, "RADAR CLIENT: CRXM = 0x1 from the radar master")
      .Key(DD_SLOT_EXIT, "menu: open menu kind 0")
      .Then([&](const std::string&) { transmitting = true; })
      .Until("RADAR CLIENT: left the radar master")
      .Then([&](const std::string&) { client1Left = true; })
      .Until([&](const std::string&) { return masterBack.load(); }, "the master back")
      .Until(restart)
      .Until([&](const std::string& out) { return Count(out, registered) >= 2; }, "registered again")
      .Until(
          [&](const std::string& out) {
            const size_t at = out.find(restart);
            return at != std::string::npos && out.find("RADAR CLIENT: SG16 = ", at) != std::string::npos;
          },
          "the new master's settings");
  // Client 2: the same unit on a new address.
  CKeyWalk walk2(TEST_sKeypadPipe(client2.program), client2.screens);
  walk2.Until("RADAR CLIENT: radar master found at " + master1.own.address)
      .Then([&](const std::string&) { client2Joined = true; })
      .Until("RADAR CLIENT: registered with the radar master at " + master1.own.address);
  // The masters: the first runs until client 1 transmits, the second until
  // client 2 is synchronised.
  CKeyWalk walkM1(TEST_sKeypadPipe(master1.program), master1.screens);
  walkM1.Until("T_RADAR_SERVER: clients registered: 1").Until([&](const std::string&) { return transmitting.load(); },
                                                               "client 1 transmitting");
  CKeyWalk walkM2(TEST_sKeypadPipe(master2.program), master2.screens);
  walkM2.Until("T_RADAR_SERVER: clients registered: 1")
      .Until([&](const std::string&) { return client1Gone.load(); }, "client 1 killed")
      .Until([&](const std::string&) { return client2Joined.load(); }, "client 2 found the master")
      .Until(client2Registered);

  // A unit's run: its walk after the start-up, then killed (SIGKILL, when
  // asked) or switched off once the whole test is over.
  auto run = [&](UNIT& unit, CKeyWalk& walk, bool killAtEnd, std::atomic<bool>* done) {
    bool walked = false;
    RESULT r = unit.program.Run(
        {}, 300000, 0, TEST_StartKeysThen(unit.program, [&](pid_t pid, const std::string& out) {
          if (!walked) walked = walk.bStep(out, llRealMs());
          if (walk.bFailed()) over = true;
          if ((walked && killAtEnd) || over.load()) {
            kill(pid, killAtEnd && !over.load() ? SIGKILL : SIGINT);
            return false;
          }
          return true;
        }));
    if (done != nullptr) *done = true;
    return r;
  };
  RESULT rM1, rM2, r1, r2;
  std::thread tM([&] {
    rM1 = run(master1, walkM1, true, nullptr);
    // Back once client 1 has noticed it gone (a master back within the
    // client's tick is the same master to it).
    while (!client1Left.load() && !over.load()) usleep(10000);
    masterBack = true;
    bool walked = false;
    rM2 = master2.program.Run({}, 300000, 0,
                              TEST_StartKeysThen(master2.program, [&](pid_t pid, const std::string& out) {
                                if (!walked) walked = walkM2.bStep(out, llRealMs());
                                if (walkM2.bFailed()) over = true;
                                if (walked || over.load()) {
                                  over = true;
                                  kill(pid, SIGINT);
                                  return false;
                                }
                                return true;
                              }));
  });
  std::thread tC([&] {
    r1 = run(client1, walk1, true, &client1Gone);
    if (!over.load()) r2 = run(client2, walk2, false, nullptr);
  });
  tM.join();
  tC.join();
  ASSERT_TRUE(masterBack.load());
  EXPECT_FALSE(walkM1.bFailed() || walk1.bFailed() || walkM2.bFailed() || walk2.bFailed())
      << "master 1: " << walkM1.sStage() << "; client 1: " << walk1.sStage() << "; master 2: " << walkM2.sStage()
      << "; client 2: " << walk2.sStage() << "\nclient 1:\n"
      << sDescribe(r1) << "\nmaster 2:\n"
      << sDescribe(rM2);
  EXPECT_TRUE(Has(r1.out, restart)) << sDescribe(r1);
  // Client 1 took the new master's synchronisation after the message.
  EXPECT_LT(r1.out.find(restart), r1.out.rfind("RADAR CLIENT: SG16 = ")) << sDescribe(r1);
  // The second master registered client 1, then the same unit from its new
  // address in its place: never two entries.
  EXPECT_TRUE(Has(rM2.out, client2Registered)) << sDescribe(rM2);
  EXPECT_FALSE(Has(rM2.out, "T_RADAR_SERVER: clients registered: 2")) << sDescribe(rM2);
  EXPECT_TRUE(Has(rM2.out, "T_RADAR_SERVER: client " + client1.own.address)) << sDescribe(rM2);
}

}  // namespace
