// Threading test: also runs under ThreadSanitizer.
// Discovery and polling: a barometer-like unit at address 1 whose driver
// (the test, under XX01) has registered, a unit at 5 without a driver, and
// nothing elsewhere; then attention, loss, return and the cycle timing.
#include "source/accessory/acc_text.h"
#include "tests/accessory/acc_poll_env.h"

namespace {

using namespace acctest;

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

ACC_TEXT_RECORD(s_txtDriver, "Barovista");

template <typename T>
T* Next(MBOX mbox, CMD_ID cmd) {
  for (;;) {
    auto* g = static_cast<GENERIC_MESSAGE*>(L_MBOX_ReceiveWaitTicks(mbox, 600000));
    if (g == nullptr) return nullptr;
    if (g->Cmd == cmd) return reinterpret_cast<T*>(g);
    H_MEMORY_vFree(g);
  }
}

BOOLEAN Ac01() {
  BOOLEAN v = FALSE;
  (void)H_DATABASE_bFetchBoolean(FCID("AC01"), &v);
  return v;
}

std::vector<UNIT_CONNECT> StatesAtPolls(const std::vector<Poll>& log, U8 address) {
  std::vector<UNIT_CONNECT> out;
  for (const Poll& p : log) {
    if (p.address == address) out.push_back(p.before);
  }
  return out;
}

TEST(AccessoryPoller, DiscoveryAttentionLossAndCycles) {
  PollerEnv env;
  FakeBus bus;
  {
    std::lock_guard<std::mutex> lock(bus.mu);
    bus.units[1] = Identity(0x0101, 2, 3, "BAROVISTA");
    bus.units[5] = Identity(0x0505, 1, 7, "SWX");
  }
  (void)H_DATABASE_bUpdateEverythingU32(FCID("XX01"), kDriver, P_NORMAL, D_MAILBOX, s_txtDriver, DB_NO_TIMEOUT);
  const U64 startMs = L_CLOCK_qwGetTimeInMillis();
  Post(M_ACCESSORY, CMD_ID_RUN_SYSTEM);

  // Found in the first cycle with its versions, AC01 TRUE.
  auto* found = Next<MSG_UNIT_FOUND>(kDriver, CMD_ID_UNIT_FOUND);
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->state);
  EXPECT_EQ(found->unittype, 0x0101);
  EXPECT_EQ(found->versionHardware, 2);
  EXPECT_EQ(found->versionSoftware, 3);
  H_MEMORY_vFree(found);
  EXPECT_TRUE(WaitFor([] { return Ac01() == TRUE; }));
  // The driver's key joined the list of supported accessories.
  FOURCHARID keys[32];
  const U32 n = T_ACC_u32SupportedAccessories(keys, 32);
  EXPECT_NE(std::find(keys, keys + n, FCID("XX01")), keys + n);

  // Seven cycles: address 5 unsupported after its fourth answered one, the
  // empty address 10 offline after four failures, unit 1 read at register
  // 4 only from the second cycle on.
  ASSERT_TRUE(WaitFor([&] { return StatesAtPolls(bus.Log(), 1).size() >= 7; }));
  const std::vector<Poll> log = bus.Log();
  EXPECT_EQ(StatesAtPolls(log, 5),
            (std::vector<UNIT_CONNECT>{CONNECT_STARTUP_OFFLINE, CONNECT_STARTUP_ONLINE_NO_DRIVER,
                                       CONNECT_STARTUP_ONLINE_NO_DRIVER, CONNECT_STARTUP_ONLINE_NO_DRIVER,
                                       CONNECT_NO_DRIVER, CONNECT_NO_DRIVER, CONNECT_NO_DRIVER}));
  EXPECT_EQ(StatesAtPolls(log, 10),
            (std::vector<UNIT_CONNECT>{CONNECT_STARTUP_OFFLINE, CONNECT_STARTUP_OFFLINE, CONNECT_STARTUP_OFFLINE,
                                       CONNECT_STARTUP_OFFLINE, CONNECT_OFFLINE, CONNECT_OFFLINE,
                                       CONNECT_OFFLINE}));
  std::vector<U16> starts;
  for (const Poll& p : log) {
    if (p.address == 1) starts.push_back(p.start);
  }
  EXPECT_EQ(starts, (std::vector<U16>{0, 4, 4, 4, 4, 4, 4}));
  // Cycle timing: the first 200 ms after the start, five more 200 ms after
  // the end of the one before, then 15 s.
  std::vector<U64> begins, ends;
  for (const Poll& p : log) {
    if (p.address == 30) begins.push_back(p.ms);
    if (p.address == 1) ends.push_back(p.ms);
  }
  ASSERT_GE(begins.size(), 7u);
  EXPECT_GE(begins[0] - startMs, 200u);
  for (size_t i = 1; i < 7; ++i) {
    const U64 gap = begins[i] - ends[i - 1];
    EXPECT_GE(gap, i < 6 ? 200u : 15000u) << i;
    if (i < 6) EXPECT_LT(gap, 15000u) << i;
  }

  // Attention: code 3 every cycle until the driver clears it.
  {
    std::lock_guard<std::mutex> lock(bus.mu);
    bus.units[1][4] = 3;
  }
  for (int i = 0; i < 2; ++i) {
    auto* attention = Next<MSG_ATTENTION>(kDriver, CMD_ID_ATTENTION);
    ASSERT_NE(attention, nullptr);
    EXPECT_EQ(attention->accessory_code, 3);
    H_MEMORY_vFree(attention);
  }
  {
    std::lock_guard<std::mutex> lock(bus.mu);
    bus.units[1][4] = 0;
  }
  // After two whole cycles with the register clear, nothing more came.
  const size_t cleared = bus.Count();
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<Poll> l = bus.Log();
    int begun = 0;
    for (size_t i = cleared; i < l.size(); ++i) begun += l[i].address == 30;
    return begun >= 3;
  }));
  while (void* g = L_MBOX_Receive(kDriver)) {
    EXPECT_NE(static_cast<GENERIC_MESSAGE*>(g)->Cmd, CMD_ID_ATTENTION);
    H_MEMORY_vFree(g);
  }

  // Unplugged: lost on the fourth failed attention poll.
  size_t unplugged;
  {
    std::lock_guard<std::mutex> lock(bus.mu);
    bus.units.erase(1);
    unplugged = bus.log.size();
  }
  auto* lost = Next<MSG_UNIT_FOUND>(kDriver, CMD_ID_UNIT_FOUND);
  ASSERT_NE(lost, nullptr);
  EXPECT_FALSE(lost->state);
  H_MEMORY_vFree(lost);
  EXPECT_TRUE(WaitFor([] { return Ac01() == FALSE; }));
  {
    const std::vector<Poll> l = bus.Log();
    int attentionPolls = 0;
    for (size_t i = unplugged; i < l.size(); ++i) attentionPolls += l[i].address == 1 && l[i].start == 4;
    EXPECT_EQ(attentionPolls, 4);
  }
  EXPECT_EQ(T_ACC_tUnitStatus(1).unitStatus, CONNECT_OFFLINE);

  // Plugged in again: found again.
  {
    std::lock_guard<std::mutex> lock(bus.mu);
    bus.units[1] = Identity(0x0101, 2, 4, "BAROVISTA");
  }
  auto* back = Next<MSG_UNIT_FOUND>(kDriver, CMD_ID_UNIT_FOUND);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->state);
  EXPECT_EQ(back->versionSoftware, 4);
  H_MEMORY_vFree(back);
  EXPECT_TRUE(WaitFor([] { return Ac01() == TRUE; }));
  EXPECT_EQ(std::string(T_ACC_tUnitStatus(1).nameASCII, 9), "BAROVISTA");

  // A driver that reset its unit: offline, announced again by the next
  // answered poll, without a lost notice.
  auto* reset = static_cast<MSG_UNIT_RESET*>(H_MEMORY_pvMalloc(sizeof(MSG_UNIT_RESET)));
  reset->header.Cmd = CMD_ID_UNIT_RESET;
  reset->unitID = 1;
  ASSERT_EQ(L_MBOX_Send(M_ACCESSORY, reset, 3, 0), lsSUCCESS);
  auto* again = Next<MSG_UNIT_FOUND>(kDriver, CMD_ID_UNIT_FOUND);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->state);
  H_MEMORY_vFree(again);

  Post(M_ACCESSORY, CMD_ID_SHUTDOWN);
  Settle();
}

}  // namespace
