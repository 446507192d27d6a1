// Threading test: also runs under ThreadSanitizer.
// Polling and the PC connection: a stop while a poll is on the bus ends
// the cycle there and no cycle follows; a restart while a poll is on the
// bus never puts the one poll message on the bus a second time.
#include "tests/accessory/acc_poll_env.h"

namespace {

using namespace acctest;

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

// Waits for the test clock to pass ms milliseconds.
bool Pass(U64 ms) {
  const U64 until = L_CLOCK_qwGetTimeInMillis() + ms;
  return WaitFor([&] { return L_CLOCK_qwGetTimeInMillis() >= until; });
}

TEST(AccessoryPollerPcConnect, StopAndRestartDuringACycle) {
  PollerEnv env;
  FakeBus bus;
  {
    std::lock_guard<std::mutex> lock(bus.mu);
    bus.units[3] = Identity(3, 1, 1, "LINK");
    bus.hold = true;
  }
  Post(M_ACCESSORY, CMD_ID_RUN_SYSTEM);
  ASSERT_TRUE(bus.WaitForPolls(1));

  // Stopped with the poll of address 30 on the bus: once it returns no
  // other address is asked and no cycle follows, even after 40 s.
  SetState(STATE_PC_CONNECT);
  Settle();
  bus.Release();
  ASSERT_TRUE(Pass(40000));
  EXPECT_EQ(bus.Count(), 1u);

  // Restarted: polling begins again; stopped and restarted again while a
  // poll of this cycle is held on the bus, the timer's 200 ms pass without
  // a second sending of the same message.
  {
    std::lock_guard<std::mutex> lock(bus.mu);
    bus.hold = true;
  }
  SetState(STATE_NORMAL_RUN);
  ASSERT_TRUE(bus.WaitForPolls(2));
  SetState(STATE_PC_CONNECT);
  Settle();
  SetState(STATE_NORMAL_RUN);
  Settle();
  ASSERT_TRUE(Pass(1000));
  {
    std::lock_guard<std::mutex> lock(bus.mu);
    EXPECT_EQ(bus.held.size(), 1u);
  }
  // Let go, the cycle runs on to its end and the quick cycles follow.
  bus.Release();
  ASSERT_TRUE(WaitFor([&] {
    int begun = 0;
    for (const Poll& p : bus.Log()) begun += p.address == 30;
    return begun >= 4;
  }));
  Post(M_ACCESSORY, CMD_ID_SHUTDOWN);
  Settle();
}

}  // namespace
