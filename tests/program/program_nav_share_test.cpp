// Two units on loopback, each on its own address with one service-discovery
// port and group, share their waypoints: each finds the other's navigation
// data service, asks for it, is accepted, and stores the other's whole
// table as a slice in its copy of the other's table; each answers the
// other's request the same way.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../support/own_address.h"
#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"

namespace {

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

// The address word as the unit traces it: octets in network order, printed
// as one hexadecimal word of this machine.
std::string Traced(const std::string& dotted) {
  unsigned o[4] = {};
  sscanf(dotted.c_str(), "%u.%u.%u.%u", &o[0], &o[1], &o[2], &o[3]);
  char text[16];
  snprintf(text, sizeof text, "%08X", o[0] | (o[1] << 8) | (o[2] << 16) | (o[3] << 24));
  return text;
}


TEST(ProgramNavShare, EachUnitStoresTheOthersWaypointTable) {
  CProgram a, b;
  const OWN_ADDRESS ownA = TEST_OwnAddress(), ownB = TEST_OwnAddress();
  for (auto [p, own] : {std::pair{&a, &ownA}, std::pair{&b, &ownB}}) {
    p->SetEnv("TESSIX_UNIT_ADDRESS", own->address);
    p->SetEnv("TESSIX_SLP_PORT", ownA.slp_port);
    p->SetEnv("TESSIX_SLP_GROUP", "127.255.255.255");
  }
  sonartest::Standin standinA(a.HostRoot() + "/dev/sonar0", a.HostRoot() + "/../standin", "depth 12\npresent yes\n");
  sonartest::Standin standinB(b.HostRoot() + "/dev/sonar0", b.HostRoot() + "/../standin", "depth 12\npresent yes\n");
  const std::string hexA = Traced(ownA.address), hexB = Traced(ownB.address);
  const std::string storedOnA = "from " + hexB + " into table 1: 1", storedOnB = "from " + hexA + " into table 1: 1";
  std::atomic<bool> doneA{false}, doneB{false};
  auto until = [](std::atomic<bool>& mine, const std::atomic<bool>& other, const std::string& stored) {
    return [&mine, &other, stored](pid_t pid, const std::string& out) {
      if (Has(out, stored)) mine = true;
      if (mine && other) {
        kill(pid, SIGKILL);
        return false;
      }
      return true;
    };
  };
  RESULT ra, rb;
  std::thread ta([&] { ra = a.Run({"quit_sec", "100"}, 110000, 0, TEST_StartKeysThen(a, until(doneA, doneB, storedOnA))); });
  std::thread tb([&] { rb = b.Run({"quit_sec", "100"}, 110000, 0, TEST_StartKeysThen(b, until(doneB, doneA, storedOnB))); });
  ta.join();
  tb.join();
  ASSERT_TRUE(doneA && doneB) << sDescribe(ra) << "\n----\n" << sDescribe(rb);
  // One unit found the other (the other may answer its request before it
  // finds the first itself); each asked, was accepted and sent its table.
  EXPECT_TRUE(Has(ra.out, "slp client: navigation data of " + hexB + " found") ||
              Has(rb.out, "slp client: navigation data of " + hexA + " found"))
      << sDescribe(ra) << "\n----\n" << sDescribe(rb);
  for (const auto& [r, peer] : {std::pair{&ra, &ownB}, std::pair{&rb, &ownA}}) {
    const std::string hexPeer = Traced(peer->address);
    EXPECT_TRUE(Has(r->out, "NAV: unit " + hexPeer + " shares its waypoints: table 1")) << sDescribe(*r);
    EXPECT_TRUE(Has(r->out, "waypoint slots sent to " + hexPeer + ": 1")) << sDescribe(*r);
    EXPECT_TRUE(Has(r->out, "NAV: waypoint slice op 0 start 0 count ")) << sDescribe(*r);
  }
}

}  // namespace
