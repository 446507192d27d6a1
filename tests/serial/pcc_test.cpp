// The PC link's pieces that need no port: the entries of "s" and "f" as the
// parser takes or refuses them, the receive state machine's payload limit,
// and the "PC Connect" view as golden pictures, plain and with the upgrade
// warning of a refused upload in the older format.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/serial/t_pcc.h"
#include "source/ui/ui_install.h"
#include "tests/support/db_test_env.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"

namespace {

const bool s_bInstalled = (GRAPHICS_vInstall(), UI_vInstall(), true);

std::string g_sent;
void vCatch(const char* pcBytes, int nSize) { g_sent.append(pcBytes, (size_t)nSize); }

TEST(PcLink, EntriesOfTheWriteCommands) {
  const struct {
    const char* text;
    bool taken;
    FOURCHARID key;
    U32 value;
    size_t next;  // characters to the next entry
  } cases[] = {
      {"SABC0x0000001E", true, FCID("SABC"), 30, 14},
      {"SABC0x0000001E,SABD0x00000001", true, FCID("SABC"), 30, 15},
      {"SABC0xDEADbeef", true, FCID("SABC"), 0xDEADBEEF, 14},
      {"SABC0X00000001SABD", true, FCID("SABC"), 1, 14},
      {"SABC0x1E", false, 0, 0, 0},
      {"SABCxx0000001E", false, 0, 0, 0},
      {"SABC0x0000001G", false, 0, 0, 0},
      {"SA,C0x0000001E", false, 0, 0, 0},
      {"SABC0x 000001E", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FOURCHARID key = 0;
    U32 value = 0;
    const char* next = nullptr;
    ASSERT_EQ(T_PCC_bParseEntry(c.text, &key, &value, &next) != FALSE, c.taken);
    if (!c.taken) continue;
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ((size_t)(next - c.text), c.next);
    char item[PCC_ENTRY_CHARS + 1];
    T_PCC_vFormatItem(key, value, item);
    EXPECT_EQ(std::string(item), std::string(c.text, 4) + "0x" + [&] {
      char hex[9];
      snprintf(hex, sizeof hex, "%08X", (unsigned)c.value);
      return std::string(hex);
    }());
  }
}

// A payload runs its command on a line end or on the 513th character, which
// is not stored; what follows is read as new input.
TEST(PcLink, PayloadLimit) {
  static std::vector<std::string> s_payloads;
  static std::vector<char> s_runs;
  PCC_COMMAND table[PCC_COMMANDS];
  for (int i = 0; i < PCC_COMMANDS; ++i) table[i] = T_PCC_pCommands()[i];
  for (PCC_COMMAND& row : table) {
    if (row.cLetter == 's') {
      row.pfn = [](char* p) -> BOOLEAN {
        s_payloads.push_back(p);
        s_runs.push_back('s');
        return TRUE;
      };
    }
    if (row.cLetter == 'T') {
      row.pfn = [](char* p) -> BOOLEAN {
        s_runs.push_back(p == nullptr ? 'T' : '?');
        return TRUE;
      };
    }
  }
  T_PCC_vSetSend(&vCatch);
  const std::string input = "#s" + std::string(512, 'a') + "b#T\r" + "#s\r";
  PCC_RX rx;
  BOOLEAN keepGoing = FALSE;
  for (char c : input) T_PCC_vFeed(&rx, (U8)c, &keepGoing, table);
  T_PCC_vResetRx(&rx);
  T_PCC_vSetSend(nullptr);
  EXPECT_EQ(std::string(s_runs.begin(), s_runs.end()), "sTs");
  ASSERT_EQ(s_payloads.size(), 2u);
  EXPECT_EQ(s_payloads[0], std::string(512, 'a'));
  EXPECT_EQ(s_payloads[1], "");
  EXPECT_TRUE(keepGoing);
}

TEST(PcLink, ConnectViewAndUpgradeWarning) {
  H_DATABASE_vInit();
  Canvas plain(800, 600);
  T_PCC_vDrawScreen(plain.bmp(), nullptr);
  ExpectMatchesGolden(plain.pixels.data(), plain.width, plain.height, plain.pitch, "serial/pc_connect_view");
  g_sent.clear();
  T_PCC_vSetSend(&vCatch);
  EXPECT_FALSE(T_PCC_bGetGPSData(nullptr));
  T_PCC_vSetSend(nullptr);
  EXPECT_EQ(g_sent, "#NAK\n\r");
  Canvas warning(800, 600);
  T_PCC_vDrawScreen(warning.bmp(), nullptr);
  ExpectMatchesGolden(warning.pixels.data(), warning.width, warning.height, warning.pitch,
                      "serial/pc_connect_view_warning");
}

}  // namespace
