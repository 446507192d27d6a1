// Threading test: also runs under ThreadSanitizer.
// The supported-accessory list: name order, the drivers' keys added at the
// run start, and the re-sort of a language change while another task walks
// the list and a driver reports the other head's accessory.
#include <thread>

#include "source/accessory/acc_text.h"
#include "tests/accessory/acc_poll_env.h"

namespace {

using namespace acctest;

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

ACC_TEXT_RECORD(s_txtLower, "downrigger controller with a name longer than thirty characters");
ACC_TEXT_RECORD(s_txtWeather, "SWX Weather");

std::vector<FOURCHARID> Keys() {
  FOURCHARID keys[32];
  const U32 n = T_ACC_u32SupportedAccessories(keys, 32);
  return std::vector<FOURCHARID>(keys, keys + std::min<U32>(n, 32));
}

TEST(AccessoryList, OrderAndConcurrentReaders) {
  PollerEnv env;
  FakeBus bus;
  (void)H_DATABASE_bUpdateEverythingU32(FCID("XX04"), M_DOWNRIGGER, P_NORMAL, D_MAILBOX, s_txtLower, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("XX05"), M_SATWX_DATA, P_NORMAL, D_MAILBOX, s_txtWeather,
                                        DB_NO_TIMEOUT);
  // A key beginning with X but without a text record is no driver.
  (void)H_DATABASE_bUpdateEverythingU32(FCID("XX06"), M_SATWX, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  Post(M_ACCESSORY, CMD_ID_RUN_SYSTEM);
  Settle();
  // The first character upper-cased for comparing: "downrigger ..." sorts
  // as "Downrigger ...".
  const std::vector<FOURCHARID> expected = {
      FCID("ITMS"), FCID("XX04"), FCID("IPFI"), FCID("IPUF"), FCID("SNID"), FCID("IRDR"),
      FCID("IBTR"), FCID("IBTD"), FCID("XX05"), FCID("ISTW"), FCID("ITMP"),
  };
  EXPECT_EQ(Keys(), expected);

  // Language changes re-sort the list while a reader walks it and a driver
  // reports an accessory of the other head: every walk sees the whole list.
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!stop.load()) {
      int n = 0;
      T_ACC_vForEachSupportedAccessory([](SUPPORTED_ACCESSORY*, void* count) { ++*static_cast<int*>(count); }, &n);
      if (n != (int)expected.size()) bad.fetch_add(1);
    }
  });
  std::thread driver([&] {
    for (int i = 0; i < 200; ++i) T_ACC_vAddGatewayAccessory(i % 2 == 0, "OrdvanLink", 4);
  });
  for (int i = 0; i < 50; ++i) {
    (void)H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), (U32)(i % 2), P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    Settle();
  }
  driver.join();
  stop.store(true);
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(Keys(), expected);
  EXPECT_EQ(T_ACC_tUnitStatus(4).unitStatus, CONNECT_OFFLINE);
  EXPECT_EQ(std::string(T_ACC_tUnitStatus(4).nameASCII, 10), "OrdvanLink");
  Post(M_ACCESSORY, CMD_ID_SHUTDOWN);
  Settle();
}

}  // namespace
