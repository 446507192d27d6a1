// The accessory poller's screens: the connection messages (their text with
// the accessory's name, the queue shown one message at a time for seven
// seconds of display each) and the inventory view (the connection flags by
// key, golden pictures of the list).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/accessory/accessory_upcalls.h"
#include "source/accessory/t_acc_view.h"
#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/platform/platform.h"
#include "source/ui/ui_install.h"
#include "tests/support/db_test_env.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();
const bool s_bInstalled = (GRAPHICS_vInstall(), UI_vInstall(), true);

// A key with a value; an invalid one is written with a one-second time-out
// that the test clock then passes.
void SetU32(const char* key, U32 value, BOOLEAN valid = TRUE) {
  const FOURCHARID id = MAKE_FOURCHARID(key[0], key[1], key[2], key[3]);
  (void)H_DATABASE_bUpdateEverythingU32(id, value, P_NORMAL, D_UNKNOWN, nullptr, valid ? DB_NO_TIMEOUT : 1);
  if (!valid) PLATFORM_vTestClockAdvanceMs(2000);
}

void SetState(SYSTEM_STATE state) { SetU32("CCST", (U32)state); }

TEST(AccessoryMessages, TextWithTheAccessorysName) {
  struct CASE {
    T_ACC_MESSAGES kind;
    const char* name;
    U32 size;
    const char* expected;  // null: nothing queued
  };
  const CASE cases[] = {
      {MESSAGE_ONLINE, "BAROVISTA", 80, "Accessory BAROVISTA Connected"},
      {MESSAGE_OFFLINE, "BAROVISTA", 80, "Accessory BAROVISTA Disconnected"},
      {MESSAGE_NO_DRIVER, "DOWNRIGGER", 80, "Accessory DOWNRIGGER not supported. Update Unit Software."},
      // An empty name leaves the two spaces next to each other.
      {MESSAGE_ONLINE, "", 80, "Accessory  Connected"},
      // Names end at their twelfth character or their zero.
      {MESSAGE_ONLINE, "ABCDEFGHIJKLMNOP", 80, "Accessory ABCDEFGHIJKL Connected"},
      // A text that does not fit is cut, never written beyond its room.
      {MESSAGE_NO_DRIVER, "DOWNRIGGER", 25, "Accessory DOWNRIGGER not"},
      {(T_ACC_MESSAGES)4, "BAROVISTA", 80, nullptr},
      {(T_ACC_MESSAGES)0, "BAROVISTA", 80, nullptr},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.expected != nullptr ? c.expected : "unknown kind");
    std::vector<char> out(c.size + 8, '#');
    const BOOLEAN ok = T_ACC_bComposeMessage(c.kind, c.name, out.data(), c.size);
    ASSERT_EQ(ok, c.expected != nullptr ? TRUE : FALSE);
    if (c.expected == nullptr) continue;
    EXPECT_STREQ(out.data(), c.expected);
    for (size_t i = c.size; i < out.size(); ++i) EXPECT_EQ(out[i], '#') << i;
  }
}

// Two messages queued at once: the first drawn from its first refresh on
// and taken down at the first refresh after seven seconds of display; the
// second shown from the refresh after that. A kind outside the three
// queues nothing.
TEST(AccessoryMessages, QueueShowsOneMessageForSevenSeconds) {
  (void)s_bInstalled;
  H_DATABASE_vInit();
  COLOR_vResetColorTable();
  PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
  T_ACC_vResetMessages();
  T_ACC_vAddMessage(MESSAGE_ONLINE, 1);
  T_ACC_vAddMessage((T_ACC_MESSAGES)9, 1);
  T_ACC_vAddMessage(MESSAGE_OFFLINE, 5);
  EXPECT_EQ(T_ACC_u32QueuedMessages(), 2u);

  Canvas c(800, 600, 0x0000);
  auto drawn = [&] {
    c.clear(0x0000);
    T_ACC_vDisplayMessage(c.bmp(), nullptr);
    return !c.written().empty();
  };
  struct STEP {
    U32 advanceMs;
    bool drawn;
    U32 queued;
  };
  const STEP steps[] = {
      {0, true, 2},     {3000, true, 2},  {3999, true, 2},  // 6999 ms shown: still up
      {1, false, 1},                                         // 7000 ms: taken down, nothing drawn
      {5000, true, 1},                                       // the second starts its own clock
      {6999, true, 1},  {1, false, 0},    {100, false, 0},
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    SCOPED_TRACE(i);
    PLATFORM_vTestClockAdvanceMs(steps[i].advanceMs);
    EXPECT_EQ(drawn(), steps[i].drawn);
    EXPECT_EQ(T_ACC_u32QueuedMessages(), steps[i].queued);
  }
  T_ACC_vResetMessages();
}

// A tiny list of the given entries, in order.
struct List {
  std::vector<SUPPORTED_ACCESSORY> entries;
  explicit List(std::vector<SUPPORTED_ACCESSORY> e) : entries(std::move(e)) {
    for (size_t i = 0; i + 1 < entries.size(); ++i) entries[i].next = &entries[i + 1];
  }
};

SUPPORTED_ACCESSORY Entry(const char* key, U8 unit = 0, DB_TEXT_RECORD name = g_ACC_txtGps) {
  SUPPORTED_ACCESSORY e{};
  e.pAccessoryName = name;
  e.FourCharId = MAKE_FOURCHARID(key[0], key[1], key[2], key[3]);
  e.unitID = unit;
  e.bConnected = TRUE;
  return e;
}

TEST(AccessoryInventory, ConnectionFlagsByKey) {
  struct CASE {
    const char* what;
    std::vector<std::pair<const char*, U32>> keys;  // value, or 0xDEAD for invalid
    const char* entry;
    U8 unit;
    bool connected;
    const char* keyAfter;
  };
  const U32 INVALID = 0xDEAD;
  const U32 one = 0x3F800000;  // 1.0f
  const CASE cases[] = {
      {"speed missing", {}, "ISTW", 0, false, "ISTW"},
      {"speed 0 without aux", {{"ISTW", 0}}, "ISTW", 0, false, "ISTW"},
      {"speed 0 with aux", {{"ISTW", 0}, {"ITMS", 7}}, "ISTW", 0, true, "ISTW"},
      {"speed 0 with aux invalid", {{"ISTW", 0}, {"ITMS", INVALID}}, "ISTW", 0, false, "ISTW"},
      {"speed 1.0", {{"ISTW", one}}, "ISTW", 0, true, "ISTW"},
      {"speed invalid", {{"ISTW", INVALID}}, "ISTW", 0, false, "ISTW"},
      {"radar 0", {{"IRDR", 0}}, "IRDR", 0, false, "IRDR"},
      {"radar 1", {{"IRDR", 1}}, "IRDR", 0, true, "IRDR"},
      {"autopilot 1", {{"IPUF", 1}}, "IPUF", 0, true, "IPUF"},
      {"gateway 0", {{"SNID", 0}}, "SNID", 0, false, "SNID"},
      {"temperature present", {{"ITMP", 0}}, "ITMP", 0, true, "ITMP"},
      {"temperature invalid", {{"ITMP", INVALID}}, "ITMP", 0, false, "ITMP"},
      {"gps fix", {{"IPFI", 2}}, "IPFI", 0, true, "IPFI"},
      {"gps none", {{"IPFI", 0}}, "IPFI", 0, false, "IPFI"},
      {"gps with heading", {{"IPFI", 2}, {"GPSC", 5}}, "IPFI", 0, true, "GPSC"},
      {"gps heading 4", {{"IPFI", 0}, {"GPSC", 4}}, "IPFI", 0, false, "IPFI"},
      {"heading sensor on", {{"GPSC", 5}}, "GPSC", 0, true, "GPSC"},
      {"heading gone, fix 2", {{"GPSC", 0}, {"IPFI", 2}}, "GPSC", 0, true, "IPFI"},
      {"heading gone, no fix", {{"GPSC", 0}, {"IPFI", 0}}, "GPSC", 0, false, "GPSC"},
      {"bus accessory never seen", {}, "XX07", 7, false, "XX07"},
  };
  PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_vInit();
    SetState(STATE_NORMAL_RUN);
    for (const auto& [key, value] : c.keys) {
      if (value == INVALID) {
        SetU32(key, 1, FALSE);
      } else {
        SetU32(key, value);
      }
    }
    const bool heading = std::string(c.entry) == "GPSC";
    List list({Entry(c.entry, c.unit, heading ? g_ACC_txtGpsHeading : g_ACC_txtGps)});
    T_ACC_vUpdateConnectionStatus(&list.entries[0]);
    EXPECT_EQ(list.entries[0].bConnected, c.connected ? TRUE : FALSE);
    const char* k = c.keyAfter;
    EXPECT_EQ(list.entries[0].FourCharId, MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
    EXPECT_EQ(list.entries[0].pAccessoryName,
              list.entries[0].FourCharId == FCID("GPSC") ? g_ACC_txtGpsHeading : g_ACC_txtGps);
  }
  // In the point-of-sale state every bus accessory reads CONNECTED, the
  // data sources still by their keys.
  H_DATABASE_vInit();
  SetState(STATE_POINT_OF_SALE);
  List list({Entry("XX07", 7), Entry("XX01", 1), Entry("IRDR")});
  T_ACC_vUpdateConnectionStatus(&list.entries[0]);
  EXPECT_EQ(list.entries[0].bConnected, TRUE);
  EXPECT_EQ(list.entries[1].bConnected, TRUE);
  EXPECT_EQ(list.entries[2].bConnected, FALSE);
}

U32 s_u32GatewayVersion = 0;
U32 GatewayVersion(const char* pcName) {
  return std::string(pcName) == "NMEA2K Gateway" ? s_u32GatewayVersion : 0;
}

// The whole view over the unit's list: normal operation, the diagnostic
// state's way out, a GPS with a heading sensor and the gateway's version.
TEST(AccessoryInventory, Goldens) {
  (void)s_bInstalled;
  T_ETH_UPDATER_u32GetClientVersion_Install(&GatewayVersion);
  struct CASE {
    const char* golden;
    SYSTEM_STATE state;
    U32 gpsc;
    U32 gatewayVersion;
  };
  const CASE cases[] = {
      {"accessory/inventory_normal", STATE_NORMAL_RUN, 0, 0},
      {"accessory/inventory_diagnostic", STATE_DIAGNOSTIC, 0, 0},
      {"accessory/inventory_gps_heading", STATE_NORMAL_RUN, 5, 0},
      {"accessory/inventory_gateway_version", STATE_NORMAL_RUN, 0, 1234},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.golden);
    H_DATABASE_vInit();
    COLOR_vResetColorTable();
    SetU32("SLNG", 0);
    SetState(c.state);
    SetU32("ITMP", 0);
    SetU32("IPFI", 2);
    SetU32("IRDR", 0);
    SetU32("SNID", c.gatewayVersion != 0 ? 1 : 0);
    if (c.gpsc != 0) SetU32("GPSC", c.gpsc);
    s_u32GatewayVersion = c.gatewayVersion;
    T_ACC_vInitSupportedAccessories();
    Canvas canvas(800, 600, 0x0000);
    T_ACC_vDrawInventoryView(canvas.bmp(), nullptr);
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, c.golden);
    // The GPS entry turns back for the next case.
    T_ACC_vForEachSupportedAccessory(
        [](SUPPORTED_ACCESSORY* p, void*) {
          if (p->FourCharId == FCID("GPSC")) {
            p->FourCharId = FCID("IPFI");
            p->pAccessoryName = g_ACC_txtGps;
          }
        },
        nullptr);
  }
  T_ETH_UPDATER_u32GetClientVersion_Install(nullptr);
}

}  // namespace
