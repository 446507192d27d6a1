// Two units on loopback, each on its own address with one service-discovery
// port and group, share their waypoints: each finds the other's navigation
// data service, asks for it, is accepted, and stores the other's whole
// table as a slice in its copy of the other's table; each answers the
// other's request the same way. A mark made on one unit is pushed to the
// other at once. A unit with "Share Waypoints" off does not offer its
// navigation data: the other unit never asks it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../support/own_address.h"
#include "../support/program_run.h"
#include "../support/seed_store.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"

namespace {

using POLL = std::function<bool(pid_t, const std::string&)>;

// The simulated boat has a position (a mark at the boat needs one) and
// moves from here on.
const char* const kGpsSeen = "NAV: GPS detected";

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

// Units A and B on their own loopback addresses, meeting through one
// service-discovery port and group, each with its flash folder. B has a
// sonar stand-in; A has one too unless it is to run the simulator (the
// start-up keys then pick it, with its moving boat and chart view).
class CUnitPair {
 public:
  explicit CUnitPair(bool bSimulatorOnA = false) : m_ownA(TEST_OwnAddress()), m_ownB(TEST_OwnAddress()) {
    for (auto [p, own] : {std::pair{&a, &m_ownA}, std::pair{&b, &m_ownB}}) {
      p->SetEnv("TESSIX_UNIT_ADDRESS", own->address);
      p->SetEnv("TESSIX_SLP_PORT", m_ownA.slp_port);
      p->SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(own->address));
      p->SetEnv("TESSIX_SLP_GROUP", "127.255.255.255");
      std::filesystem::create_directories(p->HostRoot() + "/usr/tessix");
      if (p == &a && bSimulatorOnA) continue;
      m_standins.push_back(std::make_unique<sonartest::Standin>(
          p->HostRoot() + "/dev/sonar0", p->HostRoot() + "/../standin", "depth 12\npresent yes\n"));
    }
    hexA = Traced(m_ownA.address);
    hexB = Traced(m_ownB.address);
    addressA = m_ownA.address;
    addressB = m_ownB.address;
  }

  // Runs both units side by side, each polled as CProgram::Run polls; each
  // ends when its poll kills it (at most 110 s).
  void Run(const POLL& pollA, const POLL& pollB) {
    std::thread ta([&] { ra = a.Run({"quit_sec", "100"}, 110000, 0, pollA); });
    std::thread tb([&] { rb = b.Run({"quit_sec", "100"}, 110000, 0, pollB); });
    ta.join();
    tb.join();
  }
  std::string Describe() const { return sDescribe(ra) + "\n----\n" + sDescribe(rb); }

  CProgram a, b;
  std::string hexA, hexB, addressA, addressB;
  RESULT ra, rb;

 private:
  OWN_ADDRESS m_ownA, m_ownB;
  std::vector<std::unique_ptr<sonartest::Standin>> m_standins;
};

// The start of the first slice of a single new waypoint (an add of one slot
// above slot 0, the whole table going as one slice from slot 0) that `out`
// traces as received from `hex` and stored in table 1; -1 when none.
int nMarkSliceStart(const std::string& out, const std::string& hex) {
  const std::string tail = " count 1 from " + hex + " into table 1: 1", head = "NAV: waypoint slice op 0 start ";
  for (size_t at = out.find(tail); at != std::string::npos; at = out.find(tail, at + 1)) {
    const size_t from = out.rfind(head, at);
    if (from == std::string::npos || out.find('\n', from) < at) continue;
    const int start = atoi(out.c_str() + from + head.size());
    if (start > 0) return start;
  }
  return -1;
}

TEST(ProgramNavShare, EachUnitStoresTheOthersTableAndAMarkReachesTheOtherWithinASecond) {
  CUnitPair units(true);
  const std::string storedOnA = "from " + units.hexB + " into table 1: 1",
                    storedOnB = "from " + units.hexA + " into table 1: 1";
  const char* const kCreated = "alarm: showing \"Waypoint WP001 Created\"";
  std::atomic<bool> doneA{false}, doneB{false}, doneMark{false};
  std::atomic<long long> markedAt{0}, arrivedAt{0};
  // A goes on to the chart view and, once both tables are stored and the
  // boat has a position, marks a waypoint at the boat; B watches for it.
  const std::string fifoA = units.a.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(units.a.HostRoot() + "/dev/input");
  mkfifo(fifoA.c_str(), 0600);
  CStartToView start(fifoA, {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT}, CHART_VIEW_PRIORITY);
  const POLL pollA = [&](pid_t pid, const std::string& out) {
    if (Has(out, storedOnA)) doneA = true;
    const bool onChart = start.bStep(out, llRealMs());
    if (onChart && doneA && doneB && Has(out, kGpsSeen) && markedAt == 0 && start.bPress(DD_SLOT_MARK))
      markedAt = llRealMs();
    if (!doneMark || !(Has(out, kCreated) || llRealMs() - markedAt > 20000)) return true;
    kill(pid, SIGKILL);
    return false;
  };
  const POLL pollB = TEST_StartKeysThen(units.b, [&](pid_t pid, const std::string& out) {
    if (Has(out, storedOnB)) doneB = true;
    if (arrivedAt == 0 && nMarkSliceStart(out, units.hexA) > 0) arrivedAt = llRealMs();
    if (arrivedAt == 0 && !(markedAt != 0 && llRealMs() - markedAt > 20000)) return true;
    doneMark = true;
    kill(pid, SIGKILL);
    return false;
  });
  units.Run(pollA, pollB);
  const RESULT &ra = units.ra, &rb = units.rb;
  ASSERT_TRUE(doneA && doneB) << units.Describe();
  // One unit found the other (the other may answer its request before it
  // finds the first itself); each asked, was accepted and sent its table.
  EXPECT_TRUE(Has(ra.out, "slp client: navigation data of " + units.hexB + " found") ||
              Has(rb.out, "slp client: navigation data of " + units.hexA + " found"))
      << units.Describe();
  for (const auto& [r, hexPeer] : {std::pair{&ra, units.hexB}, std::pair{&rb, units.hexA}}) {
    EXPECT_TRUE(Has(r->out, "NAV: unit " + hexPeer + " shares its waypoints: table 1")) << sDescribe(*r);
    EXPECT_TRUE(Has(r->out, "waypoint slots sent to " + hexPeer + ": 1")) << sDescribe(*r);
    EXPECT_TRUE(Has(r->out, "NAV: waypoint slice op 0 start 0 count ")) << sDescribe(*r);
  }
  // The mark A made is in B's table of A's waypoints within a second of
  // the key.
  ASSERT_NE(markedAt.load(), 0) << units.Describe();
  EXPECT_TRUE(Has(ra.out, kCreated)) << sDescribe(ra);
  ASSERT_GT(nMarkSliceStart(rb.out, units.hexA), 0) << units.Describe();
  EXPECT_LT(arrivedAt - markedAt, 1000) << "the mark reached the other unit " << arrivedAt - markedAt
                                        << " ms after the key";
}

TEST(ProgramNavShare, AUnitWithSharingOffOffersNoNavigationData) {
  CUnitPair units;
  // B's saved settings: quick setup done, "Share Waypoints" off.
  SeedStore(units.b.HostRoot() + "/../cwd", {{"NVER", 0xFFFFFFF8u}, {"SQCD", 1}, {"SEND", 0}});
  // B advertises its presence but not its navigation data; A sees B's
  // presence record; B lists A's navigation service but, not sharing,
  // does not take it.
  const std::string notOfferedOnB = "slp client: navigation 0 and client 1 announced",
                    listedOnB = "slp client: service found: (service=navigation),(instance=base),(address=" +
                                units.addressA + ")",
                    presenceOnA = "slp client: service found: (service=client),(instance=base),(address=" +
                                  units.addressB + ")";
  std::atomic<bool> doneA{false}, doneB{false};
  auto until = [](std::atomic<bool>& mine, const std::atomic<bool>& other, std::vector<std::string> seen) {
    return [&mine, &other, seen](pid_t pid, const std::string& out) {
      mine = std::all_of(seen.begin(), seen.end(), [&](const std::string& s) { return Has(out, s); });
      if (!(mine && other)) return true;
      kill(pid, SIGKILL);
      return false;
    };
  };
  units.Run(TEST_StartKeysThen(units.a, until(doneA, doneB, {presenceOnA})),
            TEST_StartKeysThen(units.b, until(doneB, doneA, {notOfferedOnB, listedOnB})));
  const RESULT &ra = units.ra, &rb = units.rb;
  ASSERT_TRUE(doneA && doneB) << units.Describe();
  // A never finds B's navigation data and asks for nothing; B, not
  // sharing, asks A for nothing and sends nothing.
  EXPECT_FALSE(Has(ra.out, "(service=navigation),(instance=base),(address=" + units.addressB + ")")) << sDescribe(ra);
  EXPECT_FALSE(Has(ra.out, "slp client: navigation data of " + units.hexB + " found")) << sDescribe(ra);
  EXPECT_FALSE(Has(ra.out, "NAV: unit " + units.hexB + " shares its waypoints")) << sDescribe(ra);
  EXPECT_FALSE(Has(ra.out, "from " + units.hexB + " into table")) << sDescribe(ra);
  EXPECT_FALSE(Has(rb.out, "waypoint slots sent to")) << sDescribe(rb);
  EXPECT_FALSE(Has(rb.out, "NAV: navigation data of " + units.hexA + " requested")) << sDescribe(rb);
  EXPECT_FALSE(Has(rb.out, "slp client: navigation data of " + units.hexA + " found")) << sDescribe(rb);
}

}  // namespace
