// Three units on one service-location port: A with a 2D and down-looking
// transducer, radar master ("eth0:serv" given an address); B and C without
// a transducer. Each finds A's sonar streams in its list. What A
// advertises is asked of its agent as another unit would ask it, and the
// exchange is decoded by tshark's service-location dissector: the URLs and
// attribute lists every unit uses, byte for byte as the agent answers them,
// the radar master's group and state among them. A unit that leaves takes
// its services with it: the radar master and its sonar stream go from the
// others' directories, the source from their lists and the connection to
// it is lost.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "../support/own_address.h"
#include "../support/program_run.h"
#include "../support/slp_probe.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT};

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

// An attribute list as an agent answers for it: the registered attributes
// joined by bare commas (the blanks of the registered form are pinned by
// program_slp_advertise_test, which reads the registrations themselves).
std::string Answered(std::string list) {
  for (size_t at = list.find(", ("); at != std::string::npos; at = list.find(", (", at)) list.erase(at + 1, 1);
  return list;
}

struct UNIT {
  OWN_ADDRESS own;
  unsigned o[4] = {};
  std::string Id() const {
    char id[8];
    snprintf(id, sizeof id, "%02X%02X%02X", o[1], o[2], o[3]);
    return id;
  }
  std::string Mac() const {
    char mac[18];
    snprintf(mac, sizeof mac, "02:54:58:%02x:%02x:%02x", o[1], o[2], o[3]);
    return mac;
  }
  std::string Name() const {
    char name[16];
    snprintf(name, sizeof name, "%06u%02u%04u", 256 + o[1], 1u, (65536 + (o[2] << 8 | o[3])) % 10000);
    return name;
  }
};

TEST(ProgramSlpThreeUnits, PeersListTheServersStreamsAndItsAdvertisementsDecodeAsTheFormsSay) {
  UNIT units[3];
  for (UNIT& u : units) {
    u.own = TEST_OwnAddress();
    sscanf(u.own.address.c_str(), "%u.%u.%u.%u", &u.o[0], &u.o[1], &u.o[2], &u.o[3]);
  }
  const UNIT& ua = units[0];
  const std::string port = ua.own.slp_port, radar = "10.1.2.3";
  CProgram programs[3];
  for (int i = 0; i < 3; ++i) {
    programs[i].SetEnv("TESSIX_UNIT_ADDRESS", units[i].own.address);
    programs[i].SetEnv("TESSIX_SLP_PORT", port);
    programs[i].SetEnv("TESSIX_SLP_GROUP", "127.255.255.255");
    programs[i].SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(units[i].own.address));
    std::filesystem::create_directories(programs[i].HostRoot() + "/usr/tessix");
  }
  programs[0].SetEnv("TESSIX_RADAR_MASTER_ADDRESS", radar);
  sonartest::Standin standin(programs[0].HostRoot() + "/dev/sonar0", programs[0].HostRoot() + "/../standin",
                             "depth 12\npresent yes\n");
  const std::string listed2d = "slp client: (service=sonar2DStream) of " + ua.Id() + " listed";
  const std::string announced[] = {"slp client: sonar DI of transducer 15 announced: 1",
                                   "slp client: navigation 1 and client 1 announced", "slp client: radar master announced"};
  std::atomic<int> listedOn{0};
  std::atomic<bool> announcedOnA{false}, over{false};
  RESULT results[3];
  std::thread threads[3];
  for (int i = 0; i < 3; ++i) {
    threads[i] = std::thread([&, i] {
      results[i] = programs[i].Run(
          {"quit_sec", "170"}, 180000, 0,
          TEST_StartKeysThen(programs[i], [&, i, counted = false](pid_t pid, const std::string& out) mutable {
            if (i == 0 && !announcedOnA)
              announcedOnA = Has(out, announced[0]) && Has(out, announced[1]) && Has(out, announced[2]);
            if (i > 0 && !counted && Has(out, listed2d)) {
              counted = true;
              ++listedOn;
            }
            if (!over) return true;
            kill(pid, SIGINT);
            return false;
          }, kStartKeys));
    });
  }
  // A's advertisements, asked once A has made them.
  const long long start = llRealMs();
  while (!(announcedOnA && listedOn == 2) && llRealMs() - start < 150000) usleep(100000);
  CSlpProbe probe("127.0.0.1", (unsigned)std::stoul(port));
  std::map<std::string, std::string> attributes;
  for (const char* type : {"sonar2DStream", "sonarDIStream", "navigation", "client", "radarMaster"}) {
    for (const std::string& url : probe.Urls(ua.own.address, std::string("service:") + type + ".strelmon"))
      attributes[url] = probe.Attributes(ua.own.address, url);
  }
  over = true;
  for (std::thread& t : threads) t.join();
  ASSERT_TRUE(announcedOnA) << sDescribe(results[0]);
  // B and C list A's 2D stream.
  for (int i = 1; i < 3; ++i) EXPECT_TRUE(Has(results[i].out, listed2d)) << sDescribe(results[i]);
  const std::string at = ua.own.address, name = ua.Name(), mac = ua.Mac();
  const std::string tail = "(unitname=" + name + "), (unitmodel=23), (macaddress=" + mac + ")";
  const std::string group2d = "239.0." + std::to_string(ua.o[2]) + "." + std::to_string(ua.o[3]);
  // The radar group follows this unit's own address, as the streams do.
  const std::string groupRadar = "239.1." + std::to_string(ua.o[2]) + "." + std::to_string(ua.o[3]);
  const std::string state = Has(results[0].out, "slp client: radar master announced, Normal") ? "Normal" : "Simulation";
  struct WANT {
    std::string url, attributes;
  } wants[] = {
      {"service:navigation.strelmon://" + at + ":50816/base",
       "(service=navigation),(instance=base),(address=" + at + "),(port=50816)," + tail},
      {"service:client.strelmon://" + at + ":49152/base",
       "(service=client),(instance=base),(address=" + at + "),(port=49152)," + tail},
      {"service:sonar2DStream.strelmon://" + at + ":50688/base",
       "(service=sonar2DStream),(instance=base),(address=" + at + "),(port=50688),(unitname=" + name +
           "),(unitmodel=23),(transducer=15),(transducer-beams="},
      {"service:sonarDIStream.strelmon://" + at + ":50688/base",
       "(service=sonarDIStream),(instance=base),(address=" + at + "),(port=50688),(unitname=" + name +
           "),(unitmodel=23),(transducer=15),(transducer-beams="},
      {"service:radarMaster.strelmon://" + at + ":50112/base",
       "(service=radarMaster),(instance=base),(address=" + at + "),(port=50112),(unitname=" + name +
           "),(unitmodel=23),(macaddress=" + mac + "),(multicastaddress=" + groupRadar + "),(unitState=" + state + ")"},
  };
  for (const WANT& w : wants) {
    ASSERT_TRUE(attributes.count(w.url)) << w.url;
    EXPECT_EQ(attributes[w.url].rfind(Answered(w.attributes), 0), 0u) << w.attributes << "\n" << attributes[w.url];
  }
  EXPECT_TRUE(Has(attributes[wants[2].url], "(macaddress=" + mac + "),(supported-beams=")) << attributes[wants[2].url];
  EXPECT_TRUE(Has(attributes[wants[2].url], "(multicastaddress=" + group2d + ")")) << attributes[wants[2].url];
  // The same, as an independent dissector reads the exchange.
  const std::string decoded = probe.Decoded();
  if (decoded.empty()) GTEST_SKIP() << "tshark not installed";
  EXPECT_FALSE(Has(decoded, "Malformed")) << decoded;
  for (const WANT& w : wants) {
    EXPECT_TRUE(Has(decoded, "URL: " + w.url)) << w.url << "\n" << decoded;
    EXPECT_TRUE(Has(decoded, ": " + Answered(w.attributes))) << w.attributes << "\n" << decoded;
  }
}

// A (radar master, 2D transducer) serves B's chosen 2D source; then A is
// switched off. B's directory loses A's radar master and sonar stream, its
// 2D list loses A's entry, and its connection to A is reported lost.
TEST(ProgramSlpThreeUnits, AUnitThatLeavesTakesItsRadarMasterSourcesAndConnectionsWithIt) {
  UNIT units[2];
  for (UNIT& u : units) {
    u.own = TEST_OwnAddress();
    sscanf(u.own.address.c_str(), "%u.%u.%u.%u", &u.o[0], &u.o[1], &u.o[2], &u.o[3]);
  }
  const UNIT& ua = units[0];
  CProgram programs[2];
  for (int i = 0; i < 2; ++i) {
    programs[i].SetEnv("TESSIX_UNIT_ADDRESS", units[i].own.address);
    programs[i].SetEnv("TESSIX_SLP_PORT", ua.own.slp_port);
    programs[i].SetEnv("TESSIX_SLP_GROUP", "127.255.255.255");
    programs[i].SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(units[i].own.address));
    std::filesystem::create_directories(programs[i].HostRoot() + "/usr/tessix");
  }
  programs[0].SetEnv("TESSIX_RADAR_MASTER_ADDRESS", ua.own.address);
  programs[1].SetEnv("TESSIX_SONAR_SOURCES", "2d=" + ua.own.address);
  sonartest::Standin standin(programs[0].HostRoot() + "/dev/sonar0", programs[0].HostRoot() + "/../standin",
                             "depth 12\npresent yes\n");
  char hexA[9];
  snprintf(hexA, sizeof hexA, "%02X%02X%02X%02X", ua.o[3], ua.o[2], ua.o[1], ua.o[0]);
  const std::string masterEntry = "(service=radarMaster),(instance=base),(address=" + ua.own.address + ")";
  const std::string streamEntry = "(service=sonar2DStream),(instance=base),(address=" + ua.own.address + ")";
  const std::string found = "slp client: service found: " + masterEntry;
  const std::string connected = std::string("slp client: connected to ") + hexA + " for service 0";
  const std::string lostMaster = "slp client: service lost: " + masterEntry;
  const std::string lostStream = "slp client: service lost: " + streamEntry;
  const std::string unlisted = "slp client: (service=sonar2DStream) of " + ua.Id() + " unlisted";
  const std::string lostConnection = std::string("slp client: lost ") + hexA + ", source 10";
  std::atomic<bool> leave{false}, over{false};
  RESULT results[2];
  std::thread threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = std::thread([&, i] {
      results[i] = programs[i].Run(
          {"quit_sec", "200"}, 210000, 0,
          TEST_StartKeysThen(programs[i], [&, i, left = false](pid_t pid, const std::string& out) mutable {
            if (i == 0) {
              // Switched off as a person would, once B is served.
              if (leave && !left) {
                kill(pid, SIGINT);
                left = true;
              }
              return true;
            }
            if (Has(out, found) && Has(out, connected)) leave = true;
            if (Has(out, lostMaster) && Has(out, lostStream) && Has(out, unlisted) && Has(out, lostConnection))
              over = true;
            if (!over) return true;
            kill(pid, SIGINT);
            return false;
          }, kStartKeys));
    });
  }
  for (std::thread& t : threads) t.join();
  const std::string& b = results[1].out;
  ASSERT_TRUE(leave) << sDescribe(results[1]);
  EXPECT_TRUE(Has(results[0].out, "slp client: radar master announced")) << sDescribe(results[0]);
  EXPECT_TRUE(Has(b, found + ",(port=50112)")) << sDescribe(results[1]);
  EXPECT_TRUE(Has(b, lostMaster)) << sDescribe(results[1]);
  EXPECT_TRUE(Has(b, lostStream)) << sDescribe(results[1]);
  EXPECT_TRUE(Has(b, unlisted)) << sDescribe(results[1]);
  EXPECT_TRUE(Has(b, lostConnection)) << sDescribe(results[1]);
  // Nothing of A is left to be found or connected.
  EXPECT_LT(b.rfind(found), b.find(lostMaster)) << sDescribe(results[1]);
}

}  // namespace
