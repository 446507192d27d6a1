// A unit restarted keeps the source it chose: unit B takes unit A's 2D
// sonar through its source list, is stopped (Ctrl-C, which saves its
// settings) and started again. The saved choice comes back at once,
// grey, and stops being grey only when A's stream is listed again; B
// then registers with A without being told again.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <thread>

#include "../support/own_address.h"
#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"

namespace {

// Start-up: the start menu, its first option, past the chart disclaimer.
const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT};

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

TEST(ProgramNetRestore, ARestartedUnitRestoresItsSourceGreyUntilTheServingUnitIsSeen) {
  const OWN_ADDRESS own_a = TEST_OwnAddress(), own_b = TEST_OwnAddress();
  const std::string a_id = TEST_UnitId(own_a.address);
  CProgram a, b;
  for (auto [p, address] : {std::pair<CProgram*, std::string>{&a, own_a.address}, {&b, own_b.address}}) {
    p->SetEnv("TESSIX_UNIT_ADDRESS", address);
    p->SetEnv("TESSIX_SLP_PORT", own_a.slp_port);
    p->SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(address));
    p->SetEnv("TESSIX_SLP_GROUP", "127.255.255.255");
  }
  b.SetEnv("TESSIX_SONAR_SOURCES", "2d=" + own_a.address);
  std::filesystem::create_directories(a.HostRoot() + "/usr/tessix");
  sonartest::Standin standin(a.HostRoot() + "/dev/sonar0", a.HostRoot() + "/../standin",
                             "depth 9\npace 0.25\npresent yes\n");
  std::atomic<bool> over{false};
  RESULT ra;
  std::thread ta([&] {
    ra = a.Run({"quit_sec", "280"}, 290000, 0, TEST_StartKeysThen(a, [&](pid_t pid, const std::string&) {
      if (!over) return true;
      kill(pid, SIGKILL);
      return false;
    }, kStartKeys));
  });
  // B's first run: A's 2D stream chosen in its list, then Ctrl-C.
  const std::string registered = "slp client: SN2D register with " + a_id;
  const RESULT first = b.Run({"quit_sec", "130"}, 140000, 0, TEST_StartKeysThen(b, [&](pid_t pid, const std::string& out) {
    if (!Has(out, registered)) return true;
    kill(pid, SIGINT);
    return false;
  }, kStartKeys));
  // The second run: the choice is restored before any search.
  const std::string restored = "ETHERNET: tab 0 restores " + a_id + ", grey until seen";
  const std::string seen = "ETHERNET: tab 0 source " + a_id + " seen";
  const RESULT second = b.Run({"quit_sec", "130"}, 140000, 0, TEST_StartKeysThen(b, [&](pid_t pid, const std::string& out) {
    if (!Has(out, seen) || out.find(registered, out.find(seen)) == std::string::npos) return true;
    kill(pid, SIGINT);
    return false;
  }, kStartKeys));
  over = true;
  ta.join();
  ASSERT_TRUE(Has(first.out, registered)) << sDescribe(first);
  EXPECT_TRUE(Has(first.out, "slp client: sonar 2D chosen from unit " + a_id)) << sDescribe(first);
  EXPECT_TRUE(Has(first.out, "NVRAM: settings saved for shutdown")) << sDescribe(first);
  // Restored grey at start; listed again (A seen) before it is served.
  const size_t at_restore = second.out.find(restored), at_listed = second.out.find(
                                                           "slp client: (service=sonar2DStream) of " + a_id + " listed"),
               at_seen = second.out.find(seen), at_register = second.out.find(registered);
  ASSERT_NE(at_restore, std::string::npos) << sDescribe(second);
  ASSERT_NE(at_listed, std::string::npos) << sDescribe(second);
  ASSERT_NE(at_seen, std::string::npos) << sDescribe(second);
  ASSERT_NE(at_register, std::string::npos) << sDescribe(second);
  EXPECT_LT(at_restore, at_listed) << sDescribe(second);
  EXPECT_LT(at_seen, at_register) << sDescribe(second);
  // Not chosen again: the saved choice did it.
  EXPECT_FALSE(Has(second.out, "slp client: sonar 2D chosen from unit")) << sDescribe(second);
  for (const RESULT* r : std::initializer_list<const RESULT*>{&first, &second, &ra}) EXPECT_FALSE(Has(r->err, "Sanitizer")) << r->err.substr(0, 4000);
}

}  // namespace
