// The views' once-a-second tick: whether NMEA 2000 data is present (SNID),
// which engine views the engine count offers, and how the views' activation
// keys follow the gateway. The settings notices the views' task is
// registered for are taken from its mailbox and handed to its handler, as
// the task does.
#include "tests/nmea2k/n2k_fixture.h"

namespace {

const std::string kEngineA = N2KTEST_sText("ENG2000", 0, "1");
const std::string kEngineB = N2KTEST_sText("ENG2000", 0, "2");

class N2kViews : public N2kTest {
 protected:
  void SetUp() override {
    N2kTest::SetUp();
    for (const char* k : {"SNID", "IERD", "CCST", "SVND", "SVNG", "SVNE", "SVN1", "IVND", "IVNG", "IVNE", "IVN1"})
      H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
    static const bool started = N2K_GUI_bStart() != FALSE;
    ASSERT_TRUE(started);
    Deliver();
  }
  // One tick, a second after the last, and the notices it caused.
  static void Tick() {
    Advance(1000);
    N2K_GUI_OnTick();
    Deliver();
  }
  // The notices waiting in the views' mailbox, handled in order.
  static void Deliver() {
    for (void* mail; (mail = L_MBOX_Receive(M_VIEW)) != nullptr;) {
      N2K_GUI_vHandleNewData(static_cast<const MESSAGE_NEW_DATA*>(mail));
      H_MEMORY_vDumpMail(mail);
    }
  }
  static void Set(const char* key, U32 value) {
    (void)H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), value, P_NORMAL);
    Deliver();
  }
  // A key's value, -1 when it is absent.
  static int Key(const char* key) {
    U32 value = 0;
    return H_DATABASE_bFetchU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &value) ? (int)value : -1;
  }
  static std::string Activation() {
    std::string s;
    for (const char* k : {"IVND", "IVNG", "IVNE", "IVN1"}) s += std::to_string(Key(k));
    return s;
  }
};

// In the simulator the views are there without a gateway: SNID is set, the
// one-engine view offered and the two-engine view not, once only, and a
// lost network state hides nothing.
TEST_F(N2kViews, SimulationShowsTheViewsWithoutAGateway) {
  Set("CCST", STATE_SIMULATION);
  Tick();
  EXPECT_EQ(Key("SNID"), 1);
  EXPECT_EQ(Key("SVNE"), 0);
  EXPECT_EQ(Key("SVN1"), 1);
  EXPECT_EQ(Activation(), "1101");
  // The person's own choice stays: the simulation's choice is made once.
  Set("SVNE", TRUE);
  Tick();
  EXPECT_EQ(Key("SVNE"), 1);
  EXPECT_EQ(Key("IVNE"), 1);
  // The network state going to 0 hides no view in the simulator.
  Notice("SNID", 0);
  EXPECT_EQ(Activation(), "1111");
}

// In normal operation the engine count decides the engine views, and the
// views leave with the gateway's data and come back with it.
TEST_F(N2kViews, EngineCountAndGatewayDecideTheViews) {
  Set("CCST", STATE_NORMAL_RUN);
  Set("IERD", 1);
  // The first tick writes the engine views even with no engine.
  Tick();
  EXPECT_EQ(Key("SNID"), 0);
  EXPECT_EQ(Key("SVNE"), 0);
  EXPECT_EQ(Key("SVN1"), 0);
  // Two engines: both engine views.
  ASSERT_TRUE(SendF(DI_ENGINE0_RPM, 1500, kEngineA));
  ASSERT_TRUE(SendF(DI_ENGINE0_RPM, 2500, kEngineB));
  Tick();
  EXPECT_EQ(Key("SNID"), 1);
  EXPECT_EQ(Key("SVNE"), 1);
  EXPECT_EQ(Key("SVN1"), 1);
  EXPECT_EQ(Activation(), "1111");
  // Then one engine (the sources forgotten, as after a reset): the
  // two-engine view goes, the one-engine view stays.
  ASSERT_TRUE(NMEA2kSource_bSetUp());
  ASSERT_TRUE(SendF(DI_ENGINE0_RPM, 1500, kEngineA));
  Tick();
  EXPECT_EQ(Key("SVNE"), 0);
  EXPECT_EQ(Key("SVN1"), 1);
  EXPECT_EQ(Activation(), "1101");
  // Silence: the data goes stale, SNID goes to 0 and every view leaves.
  Advance(70000);
  Tick();
  EXPECT_EQ(Key("SNID"), 0);
  EXPECT_EQ(Activation(), "0000");
  // Heard again: the views come back as they were chosen.
  ASSERT_TRUE(SendF(DI_ENGINE0_RPM, 1500, kEngineA));
  Tick();
  EXPECT_EQ(Key("SNID"), 1);
  EXPECT_EQ(Activation(), "1101");
}

// A first start restores the factory defaults in the simulator before the
// views' first tick has set the network state: the views are hidden then,
// and come with the network state, as the data simulator's views must
// (they stayed hidden for good before: neither the view round nor the
// view-select menu offered them).
TEST_F(N2kViews, FactoryDefaultsBeforeTheNetworkStateKeepTheSimulatorsViews) {
  Set("CCST", STATE_SIMULATION);
  // The visibility settings as a unit keeps them.
  for (const char* k : {"SVND", "SVNG", "SVN1"}) Set(k, TRUE);
  Set("SVNE", FALSE);
  Notice("SNID", 0);  // as the views' run start writes it
  N2K_GUI_vRestoreSlotsDefault();
  Deliver();
  EXPECT_EQ(Activation(), "0000");
  Tick();
  EXPECT_EQ(Key("SNID"), 1);
  EXPECT_EQ(Activation(), "1101");
}

}  // namespace
