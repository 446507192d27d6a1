// Threading test: also runs under ThreadSanitizer.
// The wireless remote's absence on the real clock: the serial-port, NMEA
// and remote tasks of a unit in normal operation, the remote's dongle
// simulated on the far end of port 0; after its last message the dongle
// is reported absent (IBTR and IBTD 0) 46 to 61 s later.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "tests/serial/serial_peer.h"
#include "tests/support/db_test_env.h"
#include "tests/support/dongle_sim.h"
#include "tests/support/wait_for.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

U32 u32Key(FOURCHARID key) {
  U32 v = 0;
  (void)H_DATABASE_bFetchU32(key, &v);
  return v;
}

TEST(RemoteRealClock, AbsenceReportedBetween46And61Seconds) {
  TEST_vStartSerialAndNmea();
  ASSERT_EQ(L_TASK_Start(TASK_BTREMOTETASK), lsSUCCESS);
  ASSERT_TRUE(WaitFor([] { return u32Key(FCID("TBTR")) == (U32)M_BT_REMOTE; }));
  DongleSim dongle;
  ASSERT_TRUE(dongle.Open(dbtest::Install().install));
  dongle.SetAutoAck(true);
  // The serial-port task drops its first input: the dongle says hello until
  // it is heard.
  for (int i = 0; i < 50 && u32Key(FCID("IBTD")) != 1; ++i) {
    dongle.Hello();
    (void)WaitFor([] { return u32Key(FCID("IBTD")) == 1; });
  }
  ASSERT_EQ(u32Key(FCID("IBTD")), 1u);
  dongle.Mode(5);
  ASSERT_TRUE(WaitFor([] { return u32Key(FCID("IBTR")) == 1; }));
  const auto last = std::chrono::steady_clock::now();
  while (u32Key(FCID("IBTD")) != 0 && std::chrono::steady_clock::now() - last < std::chrono::seconds(70)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - last).count();
  EXPECT_EQ(u32Key(FCID("IBTD")), 0u);
  EXPECT_EQ(u32Key(FCID("IBTR")), 0u);
  EXPECT_GE(seconds, 46.0);
  EXPECT_LE(seconds, 61.5);
}

}  // namespace
