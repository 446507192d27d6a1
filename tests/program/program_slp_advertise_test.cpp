// What a unit advertises, as another implementation of the protocol reads
// it: unit A (with a 2D and down-looking transducer) runs on its own
// loopback address and service-location port; its registrations, captured
// on the loopback interface and decoded by tshark's service-location
// dissector, carry the URLs and attribute lists every unit uses, byte for
// byte (blanks after the commas where the form has them). Skipped where
// capturing is not permitted.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "../support/lo_capture.h"
#include "../support/own_address.h"
#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"

namespace {

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

TEST(ProgramSlpAdvertise, RegistrationsCarryTheServiceUrlsAndAttributeLists) {
  const OWN_ADDRESS own = TEST_OwnAddress();
  CLoCapture capture;
  std::string why;
  if (!capture.Start((unsigned)std::stoul(own.slp_port), &why)) GTEST_SKIP() << why;
  CProgram a;
  a.SetEnv("TESSIX_UNIT_ADDRESS", own.address);
  a.SetEnv("TESSIX_SLP_PORT", own.slp_port);
  a.SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(own.address));
  a.SetEnv("TESSIX_SLP_GROUP", "127.255.255.255");
  std::filesystem::create_directories(a.HostRoot() + "/usr/tessix");
  sonartest::Standin standin(a.HostRoot() + "/dev/sonar0", a.HostRoot() + "/../standin", "depth 12\npresent yes\n");
  const RESULT r = a.Run({"quit_sec", "100"}, 90000, 0, TEST_StartKeysThen(a, [&](pid_t pid, const std::string& out) {
    if (!Has(out, "slp client: sonar DI of transducer 15 announced: 1") ||
        !Has(out, "slp client: navigation 1 and client 1 announced"))
      return true;
    kill(pid, SIGKILL);
    return false;
  }));
  capture.Stop();
  ASSERT_TRUE(Has(r.out, "slp client: navigation 1 and client 1 announced")) << sDescribe(r);
  const std::string decoded = capture.Decoded(true);
  EXPECT_FALSE(Has(decoded, "Malformed")) << decoded;
  const std::string at = own.address;
  // The MAC text: the fixed prefix and SMAC, derived from the factory
  // values (the address's low 24 bits, see TEST_FactoryId).
  unsigned o[4] = {};
  sscanf(at.c_str(), "%u.%u.%u.%u", &o[0], &o[1], &o[2], &o[3]);
  char mac[18];
  snprintf(mac, sizeof mac, "02:54:58:%02x:%02x:%02x", o[1], o[2], o[3]);
  // The default name: the digits of the factory values SEDU, SEIU, SENU.
  char name_text[16];
  snprintf(name_text, sizeof name_text, "%06u%02u%04u", 256 + o[1], 1u, (65536 + (o[2] << 8 | o[3])) % 10000);
  const std::string name = name_text;
  const std::string group2d = "239.0." + std::to_string(o[2]) + "." + std::to_string(o[3]);
  const std::string groupImaging = "239.2." + std::to_string(o[2]) + "." + std::to_string(o[3]);
  struct WANT {
    std::string url, attributes;
  } wants[] = {
      {"service:navigation.strelmon://" + at + ":50816/base",
       "(service=navigation),(instance=base),(address=" + at + "),(port=50816),(unitname=" + name +
           "), (unitmodel=23), (macaddress=" + mac + ")"},
      {"service:client.strelmon://" + at + ":49152/base",
       "(service=client),(instance=base),(address=" + at + "),(port=49152),(unitname=" + name +
           "), (unitmodel=23), (macaddress=" + mac + ")"},
      {"service:sonar2DStream.strelmon://" + at + ":50688/base",
       "(service=sonar2DStream),(instance=base),(address=" + at + "),(port=50688),(unitname=" + name +
           "),(unitmodel=23),(transducer=15),(transducer-beams="},
      {"service:sonarDIStream.strelmon://" + at + ":50688/base",
       "(service=sonarDIStream),(instance=base),(address=" + at + "),(port=50688),(unitname=" + name +
           "),(unitmodel=23),(transducer=15),(transducer-beams="},
  };
  for (const WANT& w : wants) {
    EXPECT_TRUE(Has(decoded, "URL: " + w.url)) << w.url << "\n" << decoded;
    EXPECT_TRUE(Has(decoded, ": " + w.attributes)) << w.attributes << "\n" << decoded;
  }
  EXPECT_TRUE(Has(decoded, "(macaddress=" + std::string(mac) + "),(supported-beams=")) << decoded;
  EXPECT_TRUE(Has(decoded, "(multicastaddress=" + group2d + ")")) << decoded;
  EXPECT_TRUE(Has(decoded, "(multicastaddress=" + groupImaging + ")")) << decoded;
}

}  // namespace
