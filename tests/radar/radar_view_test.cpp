// The radar view task with the test as its thread: settings notices and
// key changes into its mailbox; the layer registrations it sends are read
// from the mailbox that stands for the view task's.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/common/key_types.h"
#include "source/common/view_types.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"
#include "source/radar/radar_install.h"
#include "source/radar/t_radar.h"
#include "tests/support/db_test_env.h"

static const bool s_bInstalled = (setenv("TESSIX_UNIT_ADDRESS", "none", 1), CORE_vInstall(), RADAR_vInstall(), true);

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
constexpr MBOX VIEW_STANDIN = M_NMEA;

void Pump() { T_RADAR_vHandleSema(SEMA_MBOX_RADAR); }
void Key(const char (&key)[5], U32 value) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID(key), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  Pump();
}
F32 Range() {
  F32 v = -1.0f;
  (void)H_DATABASE_bFetchFloat(FCID("CRRG"), &v);
  return v;
}

// The registrations sent to the view task: "+65", "+66/3", "-65" ...
std::vector<std::string> Layers() {
  std::vector<std::string> out;
  while (void* p = L_MBOX_Receive(VIEW_STANDIN)) {
    const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_LAYER) {
      const auto* m = static_cast<const MSG_REGISTER_LAYER*>(p);
      out.push_back("+" + std::to_string((int)m->layer) +
                    (m->eLocation == SPLIT_FULL_WINDOW ? "" : "/" + std::to_string((int)m->eLocation)));
    } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER) {
      const auto* m = static_cast<const MSG_UNREGISTER_LAYER*>(p);
      out.push_back("-" + std::to_string((int)m->layer) +
                    (m->eLocation == SPLIT_FULL_WINDOW ? "" : "/" + std::to_string((int)m->eLocation)));
    }
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

void Press(U32 mask) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = mask;
  m->state = KEY_DOWN;
  ASSERT_EQ(L_MBOX_Send(M_RADAR, m, 1, 0), lsSUCCESS);
  Pump();
}

class RadarView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
    H_DATABASE_vInit();
    ASSERT_EQ(L_MBOX_DefineSema(M_RADAR, SEMA_MBOX_RADAR), lsSUCCESS);
    ASSERT_EQ(L_MBOX_DefineSema(VIEW_STANDIN, SEMA_MBOX_NMEA), lsSUCCESS);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), VIEW_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    T_RADAR_vInit();
    Pump();
  }
};

TEST_F(RadarView, FoundAndLost) {
  Key("CRSE", 1);
  EXPECT_TRUE(Layers().empty()) << "warming up registers nothing";
  Key("CRSE", 2);
  EXPECT_EQ(Layers(), (std::vector<std::string>{"+65", "+66/3", "+66/2"}));
  Key("CRSE", 3);
  Key("CRSE", 9);
  EXPECT_TRUE(Layers().empty());
  Key("CRSE", 0);
  EXPECT_EQ(Layers(), (std::vector<std::string>{"-66/3", "-66/2", "-65", "-320"}));
}

TEST_F(RadarView, ZoomSteps) {
  struct CASE {
    U32 model;
    F32 range;
    U32 key;
    F32 after;
  };
  const CASE cases[] = {
      {9, 0.125f, KEY_MASK_ZOOM_IN, 0.125f},   // refused at the smallest range
      {9, 0.125f, KEY_MASK_ZOOM_OUT, 0.25f},   {9, 0.25f, KEY_MASK_ZOOM_IN, 0.125f},
      {9, 16.0f, KEY_MASK_ZOOM_OUT, 24.0f},    {9, 24.0f, KEY_MASK_ZOOM_OUT, 24.0f},   // the model's largest
      {10, 24.0f, KEY_MASK_ZOOM_OUT, 32.0f},   {10, 48.0f, KEY_MASK_ZOOM_OUT, 48.0f},
      {14, 36.0f, KEY_MASK_ZOOM_OUT, 36.0f},   {14, 32.0f, KEY_MASK_ZOOM_OUT, 36.0f},
      {9, 0.3f, KEY_MASK_ZOOM_OUT, 0.3f},      // not in the table: nothing changes
      {9, 0.3f, KEY_MASK_ZOOM_IN, 0.3f},
  };
  Key("CVEW", 65);
  for (const CASE& c : cases) {
    Key("SRMC", c.model == 9 ? 1 : 9);
    Key("SRMC", c.model);
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("CRRG"), c.range, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    Press(c.key);
    EXPECT_EQ(Range(), c.after) << "model " << c.model << " range " << c.range << " key " << c.key;
  }
  Key("CVEW", 10);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("CRRG"), 1.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  Press(KEY_MASK_ZOOM_OUT);
  EXPECT_EQ(Range(), 1.0f) << "outside the radar views the keys are not the radar's";
}

// A factory reset puts the view settings back to their defaults.
TEST_F(RadarView, FactoryReset) {
  Key("SRRO", 2);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SRAO"), FALSE, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("CRE1"), 45.0f, P_NORMAL);
  Pump();
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_RESET_POS;
  ASSERT_EQ(L_MBOX_Send(M_RADAR, m, 3, 0), lsSUCCESS);
  Pump();
  U32 orientation = 0;
  BOOLEAN ais = FALSE;
  F32 ebl = 0.0f;
  (void)H_DATABASE_bFetchU32(FCID("SRRO"), &orientation);
  (void)H_DATABASE_bFetchBoolean(FCID("SRAO"), &ais);
  (void)H_DATABASE_bFetchFloat(FCID("CRE1"), &ebl);
  EXPECT_EQ(orientation, 1u);
  EXPECT_EQ(ais, TRUE);
  EXPECT_EQ(ebl, 999.0f);
}

}  // namespace
