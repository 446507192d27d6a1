// The settings kept in step with the autopilot: their defaults, SIBT (a
// distance) travelling x 1000 and read back x 0.001, in a single item and
// in a list alike, any other shared key as its 32-bit value (keys the
// unit does not share refused); a setting written
// from the autopilot does not come back as a change of the unit's, and
// SICT takes the item's time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/autopilot/gmsg_keelar.h"
#include "source/autopilot/t_keelar_config.h"
#include "source/common/u_convert.h"
#include "tests/nav/nav_test_env.h"

namespace {

using namespace navtest;

// The change notices the link's mailbox received since the last call.
std::vector<std::string> Notices() {
  std::vector<std::string> out;
  while (void* p = L_MBOX_Receive(M_KEELAR)) {
    const auto* m = static_cast<const MESSAGE_NEW_DATA*>(p);
    if (m->Header.Cmd == CMD_ID_NEW_DATA) out.emplace_back(reinterpret_cast<const char*>(&m->FourCharId), 4);
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

GMSG_INFO Info(void* body) {
  GMSG_INFO info{};
  info.pStructMsg = body;
  return info;
}

class KeelarConfig : public NavFixture {
 protected:
  void SetUp() override {
    NavFixture::SetUp();
    T_KEELAR_vCreateConfigKeys();
    for (const char* k : {"SIAA", "SIBT", "SATO", "SLNG"})
      (void)H_DATABASE_bRegisterForDataWithConditions(K(k), M_KEELAR, TRUE, FALSE, FALSE);
    (void)Notices();
  }
  void TearDown() override {
    for (const char* k : {"SIAA", "SIBT", "SATO", "SLNG"}) H_DATABASE_vUnregisterMailbox(K(k), M_KEELAR);
    (void)Notices();
    NavFixture::TearDown();
  }
};

TEST_F(KeelarConfig, DefaultsAndTheTravellingValues) {
  EXPECT_EQ(U32Key("SATO"), 1u);
  EXPECT_EQ(U32Key("SINC"), 1u) << "\"Arrival Mode\" starts at 1, \"Off\"";
  EXPECT_EQ(U32Key("IPSL"), 0xFFFFu);
  EXPECT_NEAR(dConvertFromInternal(FloatKey("SIBT"), D_DISTANCE, U_FEET), 528.0, 0.01);
  EXPECT_NEAR(dConvertFromInternal(FloatKey("SIAA"), D_DISTANCE, U_FEET), 50.0, 0.01);
  SetFloat("SIBT", 528.0f);
  EXPECT_EQ(T_KEELAR_u32ConfigValue(K("SIBT")), 528000u);
  SetU32("SATO", 0);
  EXPECT_EQ(T_KEELAR_u32ConfigValue(K("SATO")), 0u);
  EXPECT_TRUE(T_KEELAR_bIsTravellingKey(K("SWID")));
  EXPECT_FALSE(T_KEELAR_bIsTravellingKey(K("SLNG")));
}

// From the autopilot: written, answered, not echoed (a travelling key's
// change notice is held back), SICT the item's or list's time.
TEST_F(KeelarConfig, SettingsFromTheAutopilot) {
  (void)Notices();
  GMSG_KEELAR_CFGITEM item{4242, K("SIBT"), 528000};
  GMSG_INFO info = Info(&item);
  ASSERT_TRUE(T_KEELAR_bGmsgConfigItem(M_KEELAR, &info, nullptr, nullptr));
  EXPECT_FLOAT_EQ(FloatKey("SIBT"), 528.0f);
  EXPECT_EQ(U32Key("SICT"), 4242u);
  EXPECT_TRUE(Notices().empty()) << "a travelling setting comes back";

  GMSG_KEELAR_DBCONFIG items[] = {{K("SIBT"), 264000}, {K("SATO"), 0}, {K("SLNG"), 8}, {K("SIAA"), 7}};
  GMSG_KEELAR_CFGLIST list{};
  list.u32TimeStamp = 5151;
  list.nNumberConfig = 9;  // more than the array holds: only the array's
  list.daConfigItems.nMembers = 4;
  list.daConfigItems.pData = items;
  info = Info(&list);
  ASSERT_TRUE(T_KEELAR_bGmsgConfigList(M_KEELAR, &info, nullptr, nullptr));
  EXPECT_FLOAT_EQ(FloatKey("SIBT"), 264.0f);
  EXPECT_EQ(U32Key("SATO"), 0u);
  EXPECT_EQ(U32Key("SLNG"), 8u);
  EXPECT_EQ(U32Key("SICT"), 5151u);
  const std::vector<std::string> notices = Notices();
  EXPECT_EQ(notices, std::vector<std::string>{"SLNG"}) << "only the key that does not travel is noticed";

  // Keys the unit does not share are not the autopilot's to write: its
  // navigation rule, its mirror, a live position.
  for (const char* k : {"IPNE", "SNNE", "ILAT"}) {
    SetU32(k, 3);
    GMSG_KEELAR_CFGITEM other{6000, K(k), 77};
    info = Info(&other);
    ASSERT_TRUE(T_KEELAR_bGmsgConfigItem(M_KEELAR, &info, nullptr, nullptr));
    EXPECT_EQ(U32Key(k), 3u) << k;
  }
  EXPECT_EQ(U32Key("SICT"), 5151u) << "a refused item leaves the time";
  GMSG_KEELAR_DBCONFIG others[] = {{K("IPNE"), 1}, {K("SUDS"), 2}};
  list.daConfigItems.nMembers = 2;
  list.daConfigItems.pData = others;
  info = Info(&list);
  SetU32("IPNE", 0);
  ASSERT_TRUE(T_KEELAR_bGmsgConfigList(M_KEELAR, &info, nullptr, nullptr));
  EXPECT_EQ(U32Key("IPNE"), 0u);
  EXPECT_EQ(U32Key("SUDS"), 2u) << "the units of distance are shared";
  (void)Notices();

  // A change of the unit's own is noticed.
  SetU32("SATO", 1);
  EXPECT_EQ(Notices(), std::vector<std::string>{"SATO"});
}

}  // namespace
