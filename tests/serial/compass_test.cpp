// Threading test: also runs under ThreadSanitizer.
// The heading sensor: its client commands and menus, and the calibration's
// sentences on serial port 0 (read at the port's far end), with the menu
// task's mailbox recorded.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "source/base/cmd_id.h"
#include "source/common/menu_types.h"
#include "source/core/h_database.h"
#include "source/serial/t_nmea.h"
#include "source/serial/t_uart.h"
#include "tests/serial/serial_peer.h"
#include "tests/support/db_test_env.h"
#include "tests/support/wait_for.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

// What the unit sends on port 0 until the text arrives (or 20 s pass: a
// loaded machine may hold the port's task back for seconds).
std::string SentUntil(const SerialPeer& peer, const std::string& wanted) {
  std::string got;
  for (int i = 0; i < 200 && got.find(wanted) == std::string::npos; ++i) got += peer.ReadFor(100);
  return got;
}

// The menu requests posted since the last call: "+Name" registered on its
// tab, "-Name" removed. Read until 0.1 s passes without one, and while
// fewer than `want` have come, until 20 s pass without one.
std::vector<std::string> MenuRequests(size_t want = 0) {
  std::vector<std::string> out;
  while (void* m = L_MBOX_ReceiveWaitTicks(M_MENU, out.size() < want ? 20000 : 100)) {
    const auto* g = static_cast<GENERIC_MESSAGE*>(m);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const auto* a = static_cast<MSG_ADD_MENU_ITEM*>(m);
      out.push_back(std::string("+") + a->descriptor.pMenuName[0] + "@" + a->pTabName[0]);
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
      out.push_back(std::string("-") + static_cast<MSG_REMOVE_MENU*>(m)->pMenuName[0]);
    }
    H_MEMORY_vFree(m);
  }
  return out;
}

class Compass : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vStartSerialAndNmea();
    (void)H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  }
};

// Each client command reaches the port as its sentence; a message type
// without a command sends nothing (the marker behind it comes first).
TEST_F(Compass, ClientCommandsReachThePort) {
  const SerialPeer peer(0);
  struct Row {
    void (*post)();
    const char* body;
  };
  const Row rows[] = {
      {[] { T_NMEA_vSetCompassMsgRate(PNR_MSG, 4); }, "PVRQ154,4"},
      {[] { T_NMEA_vSetCompassMsgRate(HDG_MSG, 10); }, "PVRQ153,10"},
      {[] { T_NMEA_vSetCompassMsgRate((COMPASS_MSG_TYPE)3, 4); }, nullptr},
      {[] { T_NMEA_vRunCompassTest(TEST_SEND_CAL_DATA); }, "PVRQ151,5"},
      {[] { T_NMEA_vSetCompassMode(COMPASS_DIAG_MODE); }, "PVRQ150,3"},
  };
  const std::string marker = TEST_sNmeaLine('$', "PVRQ151,1");
  // What went out before (the receiver's switch at run start) is read up to
  // a first marker.
  T_NMEA_vRunCompassTest(TEST_SEND_VERSION);
  (void)SentUntil(peer, marker);
  for (const Row& row : rows) {
    row.post();
    T_NMEA_vRunCompassTest(TEST_SEND_VERSION);
    const std::string got = SentUntil(peer, marker);
    const std::string before = got.substr(0, got.find(marker));
    EXPECT_EQ(before, row.body == nullptr ? "" : TEST_sNmeaLine('$', row.body)) << (row.body ? row.body : "none");
  }
}

// The menus with and without super-user mode: the two "Nav" items and the
// 5 Hz rate always, the rate slider, CHDR and the calibration only for the
// super user.
TEST_F(Compass, MenusBySuperUserMode) {
  const SerialPeer peer(0);
  struct Row {
    BOOLEAN superUser;
    std::vector<std::string> menus;
  };
  const Row rows[] = {
      {FALSE, {"+Heading Offset@Nav", "+Heading Line@Nav"}},
      {TRUE,
       {"+Heading Offset@Nav", "+Heading Line@Nav", "+/HDG Frequency (Hz)@Setup",
        "+Compass Calibration Start@Accessories"}},
  };
  for (const Row& row : rows) {
    (void)MenuRequests();
    ASSERT_FALSE(H_DATABASE_bUpdateEverythingBoolean(FCID("SMSU"), row.superUser, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT));
    T_NMEA_vSetupCompassMenus();
    EXPECT_EQ(MenuRequests(row.menus.size()), row.menus) << row.superUser;
    const std::string rate = TEST_sNmeaLine('$', "PVRQ153,5");
    EXPECT_NE(SentUntil(peer, rate).find(rate), std::string::npos);
    S32 chdr = 0;
    EXPECT_EQ(H_DATABASE_bFetchS32(FCID("CHDR"), &chdr), row.superUser);
    U32 pitch = 0;
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("BPTH"), &pitch));
    EXPECT_EQ(pitch, FCID("IPTH"));
  }
}

// Start then stop, run as the menu task would: mode 1, test 3, then test 4
// and mode 2 asked again until the sensor answers, the menu item swapped
// each time. A silent sensor is given up, the item still swapped back.
TEST_F(Compass, CalibrationSequenceOnThePort) {
  const SerialPeer peer(0);
  (void)MenuRequests();
  T_NMEA_vCompassCalibrationStart();
  const std::string test3 = TEST_sNmeaLine('$', "PVRQ151,3");
  EXPECT_EQ(SentUntil(peer, test3), TEST_sNmeaLine('$', "PVRQ150,1") + test3);
  EXPECT_EQ(MenuRequests(2),
            (std::vector<std::string>{"-Compass Calibration Start", "+Compass Calibration Stop@Accessories"}));
  const U32 t0 = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  T_NMEA_vCompassCalibrationStop();  // nobody answers
  const U32 took = H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - t0;
  EXPECT_LT(took, 20000u);
  const std::string test4 = TEST_sNmeaLine('$', "PVRQ151,4");
  const std::string mode2 = TEST_sNmeaLine('$', "PVRQ150,2");
  // The port sends what the stop queued at its own pace (slow under the
  // thread checker): everything is read that comes before a pause of 10 s,
  // or until all of it has come.
  const size_t expected = test4.size() + COMPASS_STOP_TRIES * mode2.size();
  std::string sent;
  while (sent.size() < expected) {
    const std::string more = peer.ReadFor(10000);
    if (more.empty()) break;
    sent += more;
  }
  sent += peer.ReadFor(300);  // nothing more may follow
  ASSERT_EQ(sent.rfind(test4, 0), 0u);
  int repeats = 0;
  for (size_t at = test4.size(); at < sent.size(); at += mode2.size(), ++repeats) {
    ASSERT_EQ(sent.compare(at, mode2.size(), mode2), 0) << at;
  }
  EXPECT_EQ(repeats, COMPASS_STOP_TRIES);
  EXPECT_EQ(MenuRequests(2),
            (std::vector<std::string>{"-Compass Calibration Stop", "+Compass Calibration Start@Accessories"}));
}

}  // namespace
