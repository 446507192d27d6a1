// The radar client task with the test as its thread: the master's settings
// are handed in as the message layer hands a decoded body to the client's
// handler, the radar group's bodies as the stream receiver delivers them,
// and what the task sends to the radar data task is read from that task's
// mailbox. No master is on the network here: the sharing itself runs
// between real units in tests/program/program_radar_share_test.cpp.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <string>
#include <vector>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/radar/radar_install.h"
#include "source/radar/radar_types.h"
#include "source/radar/t_radar_client.h"
#include "source/radar/u_radar.h"
#include "tests/support/db_test_env.h"
#include "tests/support/radar_sweep.h"

static const bool s_bInstalled = (setenv("TESSIX_UNIT_ADDRESS", "none", 1), CORE_vInstall(), RADAR_vInstall(), true);

namespace {

dbtest::TempInstall& s_install = dbtest::Install();

using Bytes = std::vector<U8>;

U32 U32Of(const std::string& key) {
  U32 v = 0xFFFFFFFFu;
  (void)H_DATABASE_bFetchU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v);
  return v;
}
F32 FloatOf(const std::string& key) {
  F32 v = -1.0f;
  (void)H_DATABASE_bFetchFloat(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v);
  return v;
}
BOOLEAN BoolOf(const std::string& key) {
  BOOLEAN v = 2;
  (void)H_DATABASE_bFetchBoolean(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v);
  return v;
}
U32 Bits(F32 f) {
  U32 b;
  memcpy(&b, &f, 4);
  return b;
}

class RadarClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_vInit();
    ASSERT_EQ(L_MBOX_DefineSema(M_RADAR_CLIENT, SEMA_MBOX_RADAR_CLIENT), lsSUCCESS);
    ASSERT_EQ(L_MBOX_DefineSema(M_RADAR_DATA, SEMA_MBOX_RADAR_DATA), lsSUCCESS);
  }
  void SetUp() override {
    T_RADAR_CLIENT_vInit();
    Pump();
    DataMessages();
  }
  static void Pump() { T_RADAR_CLIENT_vHandleSema(SEMA_MBOX_RADAR_CLIENT); }
  static void Key(const char (&key)[5], U32 value) {
    (void)H_DATABASE_bUpdateEverythingU32(FCID(key), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    Pump();
  }
  // One setting from the master, as the message layer decodes it.
  static void FromMaster(const std::string& key, U32 value) {
    RADAR_SETTING_CHANGE body{CMD_ID_RADAR_SETTING_CHANGE, MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), value,
                              TRUE};
    GMSG_INFO info;
    memset(&info, 0, sizeof info);
    info.pStructMsg = &body;
    EXPECT_TRUE(T_RADAR_CLIENT_bHandleSettingChange(M_RADAR_CLIENT, &info, nullptr, nullptr));
    Pump();
  }
  // A body from the radar group, in a block of its own size as the stream
  // receiver gives it.
  static void FromGroup(const Bytes& b) {
    auto* body = static_cast<U8*>(H_MEMORY_pvMalloc(b.empty() ? 1 : b.size()));
    if (!b.empty()) memcpy(body, b.data(), b.size());
    T_RADAR_CLIENT_vHandleReceiveSUDP(body, (U32)b.size());
  }
  struct DATA_MSG {
    CMD_ID cmd;
    U32 a, b, c, range, gain;
  };
  static std::vector<DATA_MSG> DataMessages() {
    std::vector<DATA_MSG> out;
    while (void* p = L_MBOX_Receive(M_RADAR_DATA)) {
      const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(p);
      if (g->Cmd == CMD_ID_RADAR_DATA) {
        const auto* m = static_cast<const MSG_RADAR_DATA*>(p);
        out.push_back({g->Cmd, m->u32SweepPosition, m->u32DataLen, m->u32SweepsPerPacket, m->u32RangeIdx,
                       m->u32Gain});
      } else {
        const auto* m = static_cast<const MSG_SECTOR_BLANK_DATA*>(p);
        out.push_back({g->Cmd, m->u32SectorBlankStart, m->u32SectorBlankEnd, 0, 0, 0});
      }
      H_MEMORY_vDumpMail(p);
    }
    return out;
  }
};

// What the master sends is written into this unit's settings; what no
// radar can take is refused and leaves the settings as they were.
TEST_F(RadarClient, SettingsFromTheMaster) {
  struct CASE {
    const char* key;
    U32 value;
    const char* read;  // key read back
    U32 expected;      // its value (0xFFFFFFFF: not written)
  };
  const CASE cases[] = {
      {"SS05", 160, "SS05", 160},
      {"SG16", 201, "SG16", 201},
      {"SG17", 99, "SG17", 0xFFFFFFFFu},
      {"SG99", 99, "SG99", 0xFFFFFFFFu},
      {"SS1A", 99, "SS1A", 0xFFFFFFFFu},
      {"CRSE", RADAR_STATE_ACTIVE, "IRDR", RADAR_STATE_ACTIVE},
      {"CRSE", 11, "CRSE", RADAR_STATE_ACTIVE},
      {"SRMC", 10, "SRMC", 10},
      {"SRHA", 1023, "SRHA", 1023},
      {"SRHA", 1024, "SRHA", 1023},
      {"SRRI", 16, "SRRI", 16},
      {"SRRI", 17, "SRRI", 16},
      {"CRGN", 77, "CRGN", 77},
      {"SRTR", 45, "SRTR", 45},
      // Keys outside the radar's: the unit's mailboxes, a menu setting.
      {"TRDC", 5, "TRDC", M_RADAR_CLIENT},
      {"CVEW", 65, "CVEW", 0xFFFFFFFFu},
  };
  H_DATABASE_vDeleteEntry(FCID("CVEW"));
  for (const CASE& c : cases) {
    FromMaster(c.key, c.value);
    EXPECT_EQ(U32Of(c.read), c.expected) << c.key << " = " << c.value;
  }
}

// A setting change from the master cut short at any byte is refused by the
// message layer's decoding and changes nothing; whole, it is taken. Each
// cut lies in a block of exactly its length, so that a read past it shows
// under the address sanitizer.
TEST_F(RadarClient, SettingChangeCutAtEveryByte) {
  const RADAR_SETTING_CHANGE whole{CMD_ID_RADAR_SETTING_CHANGE, FCID("CRGN"), 77, TRUE};
  U8* out = nullptr;
  S32 room = 0, count = 0;
  const S32 size = DT_RADAR_SETTING_CHANGE.pfSerialize(&whole, &out, &room, &count, &DT_RADAR_SETTING_CHANGE);
  ASSERT_EQ(size, 17) << "the version, command, key and value as 32-bit words, the valid flag one byte";
  const Bytes wire(out, out + size);
  H_MEMORY_vFree(out);
  FromMaster("CRGN", 50);
  for (S32 n = 0; n <= size; ++n) {
    const Bytes cut(wire.begin(), wire.begin() + n);
    std::vector<U8> block(cut.begin(), cut.end());
    void* value = nullptr;
    S32 left = n, items = 0;
    const S32 used = DT_RADAR_SETTING_CHANGE.pfDeserialize(&value, block.data(), &left, &items,
                                                           &DT_RADAR_SETTING_CHANGE);
    if (n < size) {
      EXPECT_LT(used, 0) << "cut at " << n;
    } else {
      EXPECT_EQ(used, size);
    }
    if (used >= 0 && value != nullptr) {
      GMSG_INFO info;
      memset(&info, 0, sizeof info);
      info.pStructMsg = value;
      EXPECT_TRUE(T_RADAR_CLIENT_bHandleSettingChange(M_RADAR_CLIENT, &info, nullptr, nullptr));
      DT_RADAR_SETTING_CHANGE.pfDeallocate(value, TRUE, &DT_RADAR_SETTING_CHANGE);
    }
    Pump();
    EXPECT_EQ(U32Of("CRGN"), n < size ? 50u : 77u) << "cut at " << n;
  }
}

// Floats travel as their bits: the park position counts 360 as 0 and takes
// no bearing outside 0..360, the range no value that is not a range.
TEST_F(RadarClient, FloatSettings) {
  struct CASE {
    const char* key;
    F32 value;
    F32 expected;
  };
  const CASE cases[] = {
      {"SRPP", 90.0f, 90.0f},  {"SRPP", 360.0f, 0.0f},     {"SRPP", 361.0f, 0.0f},  {"SRPP", NAN, 0.0f},
      {"CRRG", 0.5f, 0.5f},    {"CRRG", -1.0f, 0.5f},      {"CRRG", INFINITY, 0.5f}, {"CRRG", 6.0f, 6.0f},
  };
  for (const CASE& c : cases) {
    FromMaster(c.key, Bits(c.value));
    EXPECT_EQ(FloatOf(c.key), c.expected) << c.key << " = " << c.value;
  }
}

// Transmission follows the master: CRXM 1 switches this unit on, any other
// value off (timed transmission with it).
TEST_F(RadarClient, TransmissionFollowsTheMaster) {
  FromMaster("CRXM", 1);
  EXPECT_EQ(BoolOf("CRXM"), TRUE);
  FromMaster("CRXT", 1);
  EXPECT_EQ(BoolOf("CRXT"), TRUE);
  FromMaster("CRXM", 7);
  EXPECT_EQ(BoolOf("CRXM"), FALSE);
  FromMaster("CRXT", 0);
  EXPECT_EQ(BoolOf("CRXT"), FALSE);
}

// The radar group's bodies: sweeps reach the data task only in a radar
// view, after the same checks the master makes, with this unit's range and
// gain; a sector report with this unit's heading line; anything cut short,
// too long for its message or of another kind is dropped.
TEST_F(RadarClient, BodiesFromTheRadarGroup) {
  FromMaster("SRRI", 3);
  FromMaster("CRGN", 150);
  FromGroup(TEST_RadarSweep(4, 512, 1024, 8, 1068));
  EXPECT_TRUE(DataMessages().empty()) << "outside a radar view";
  Key("CVEW", 65);
  struct CASE {
    const char* name;
    Bytes body;
    size_t messages;
  };
  Bytes cut = TEST_RadarSweep(4, 512, 1024, 12, 1068);
  cut.resize(43);
  Bytes odd = TEST_RadarSweep(4, 512, 1024, 14, 1068);
  odd.resize(1067);
  const CASE cases[] = {
      {"standard", TEST_RadarSweep(4, 512, 1024, 8, 1068), 1},
      {"same position again", TEST_RadarSweep(4, 512, 1024, 8, 1068), 0},
      {"head of 43 bytes", cut, 0},
      {"a byte short of its sweeps", odd, 0},
      {"sweeps beyond a message", TEST_RadarSweep(9, 1024, 1024, 20, 8000), 0},
      {"no sweeps a turn", TEST_RadarSweep(4, 512, 0, 24, 1068), 0},
      {"5000 sweeps a turn", TEST_RadarSweep(4, 512, 5000, 28, 1068), 0},
      {"position of the turn's size", TEST_RadarSweep(4, 512, 1024, 1024, 1068), 0},
      {"longer than it states", TEST_RadarSweep(4, 512, 1024, 32, 6000), 1},
      {"empty", {}, 0},
      {"report", {'&', 0x61, 0x11, 0x0D}, 0},
      {"other answer", {'#', 0x74, 0x11, 0x0D}, 0},
      {"sector report cut", {'#', 0x9C, 0x08, 0x00, 0x09}, 0},
      {"unknown", {'?', 1, 2, 3}, 0},
  };
  for (const CASE& c : cases) {
    FromGroup(c.body);
    const auto sent = DataMessages();
    ASSERT_EQ(sent.size(), c.messages) << c.name;
    if (c.messages == 1) {
      EXPECT_EQ(sent[0].cmd, CMD_ID_RADAR_DATA) << c.name;
      EXPECT_EQ(sent[0].b, 1068u) << c.name;
      EXPECT_EQ(sent[0].range, 3u) << c.name;
      EXPECT_EQ(sent[0].gain, 150u) << c.name;
    }
  }
  // The antenna's sector report turned by this unit's heading line (10):
  // 0x0800 + 2 * 10 - 2048 = 20 and 0x0900 + 20 - 2048 = 276.
  FromMaster("SRHA", 10);
  FromGroup({'#', 0x9C, 0x08, 0x00, 0x09, 0x00, 0x0D});
  const auto sector = DataMessages();
  ASSERT_EQ(sector.size(), 1u);
  EXPECT_EQ(sector[0].cmd, CMD_ID_SECTOR_BLANK_DATA);
  EXPECT_EQ(sector[0].a, 20u);
  EXPECT_EQ(sector[0].b, 276u);
  // The master's stored sector reaches the data task once both ends came.
  FromMaster("SRSB", 100);
  EXPECT_TRUE(DataMessages().empty());
  FromMaster("SRSE", 200);
  const auto stored = DataMessages();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].a, 100u);
  EXPECT_EQ(stored[0].b, 200u);
  Key("CVEW", 10);
}

// The master's address from the directory: four decimal octets or nothing.
TEST(RadarClientAddress, TextToAddress) {
  struct CASE {
    const char* text;
    U32 ip;
  };
  const CASE cases[] = {
      {"192.168.1.20", 192u | 168u << 8 | 1u << 16 | 20u << 24},
      {"127.0.0.1", 127u | 1u << 24},
      {"0.0.0.0", 0},
      {"192.168.1", 0},
      {"192.168.1.256", 0},
      {"192.168.1.2.3", 0},
      {"a.b.c.d", 0},
      {"", 0},
      {" 10.0.0.1", 0},
  };
  for (const CASE& c : cases) EXPECT_EQ(T_RADAR_CLIENT_u32MakeIpFromString(c.text), c.ip) << c.text;
  EXPECT_EQ(T_RADAR_CLIENT_u32MakeIpFromString(nullptr), 0u);
}

// The setting record as the unit's 32-bit memory image and back.
TEST(RadarSettingImage, SixteenBytesAndBack) {
  const RADAR_SETTING_CHANGE record{CMD_ID_RADAR_SETTING_CHANGE, FCID("CRGN"), 0x11223344u, TRUE};
  U8* image = nullptr;
  U32 length = 0;
  U_RADAR_vSerializeSettingMessage(&record, &image, &length);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(length, 16u);
  const U8 expected[16] = {133, 0, 0, 0, 'C', 'R', 'G', 'N', 0x44, 0x33, 0x22, 0x11, 1, 0, 0, 0};
  EXPECT_EQ(memcmp(image, expected, 16), 0);
  RADAR_SETTING_CHANGE back{};
  U_RADAR_vDeSerializeSettingMessage(&back, image);
  EXPECT_EQ(back.Cmd, record.Cmd);
  EXPECT_EQ(back.FourCharId, record.FourCharId);
  EXPECT_EQ(back.dbValue, record.dbValue);
  EXPECT_EQ(back.bValid, record.bValid);
  H_MEMORY_vFree(image);
}

}  // namespace
