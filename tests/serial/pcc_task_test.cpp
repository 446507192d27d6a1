// Threading test: also runs under ThreadSanitizer.
// The PC-connection task with the serial-port task on a unit started in the
// PC-connect state: the run start connects at once (the PC Connect view is
// switched on), the tool's "#" captures port 0, "#Q" is acknowledged but
// the connection stays (there is no state to go back to), and a key of the
// unit is refused with the bad-key click.
#include <gtest/gtest.h>

#include <string>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/key_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/dd_uart.h"
#include "source/core/h_database.h"
#include "source/serial/serial_install.h"
#include "source/serial/t_uart.h"
#include "tests/serial/serial_peer.h"
#include "tests/support/db_test_env.h"
#include "tests/support/wait_for.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

const std::string TEST = "#1234567890\r\n";

// Sends the bytes and collects the answer until it holds `until`.
std::string Ask(const SerialPeer& port, const std::string& bytes, const std::string& until) {
  port.Write(bytes);
  std::string got;
  (void)WaitFor([&] {
    got += port.ReadFor(20);
    return got.find(until) != std::string::npos;
  });
  return got;
}

BOOLEAN bKey(FOURCHARID key) {
  BOOLEAN value = FALSE;
  return H_DATABASE_bFetchBoolean(key, &value) && value;
}

TEST(PcConnectTask, AUnitStartedConnectedStaysConnected) {
  H_DATABASE_vInit();
  DD_UART_vPublish();
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_PC_CONNECT, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  SERIAL_vInstall();
  ASSERT_EQ(L_TASK_Start(TASK_UARTTASK), lsSUCCESS);
  ASSERT_EQ(L_TASK_Start(TASK_PCCTASK), lsSUCCESS);
  ASSERT_TRUE(WaitFor([] {
    U32 v = 0;
    return H_DATABASE_bFetchU32(FCID("TPCC"), &v) && v == M_PCCOM;
  }));
  auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  run->Cmd = CMD_ID_RUN_SYSTEM;
  ASSERT_EQ(L_MBOX_Send(M_PCCOM, run, 3, 0), lsSUCCESS);
  ASSERT_TRUE(WaitFor([] { return bKey(FCID("SVPC")); }));

  // The port's first input after its start is discarded up to a line end:
  // the tool begins again until it is heard.
  const SerialPeer port(0);
  std::string first;
  for (int i = 0; i < 100 && first.find(TEST) == std::string::npos; ++i) {
    port.Write("\r\n#T\r");
    first = port.ReadFor(100);
  }
  ASSERT_NE(first.find(TEST), std::string::npos);
  // The answers to the tries before that one may still come (a loaded
  // machine answers late): they are read off before the next question.
  for (int i = 0; i < 20 && !port.ReadFor(300).empty(); ++i) {
  }
  EXPECT_TRUE(T_UART_bChannelIsOwned(0));

  EXPECT_EQ(Ask(port, "#Q\r", "#ACK\n\r"), "#ACK\n\r");
  EXPECT_EQ(Ask(port, "#T\r", TEST), TEST);
  U32 state = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("CCST"), &state));
  EXPECT_EQ(state, (U32)STATE_PC_CONNECT);
  EXPECT_TRUE(bKey(FCID("SVPC")));
  EXPECT_TRUE(T_UART_bChannelIsOwned(0));

  // A key of the unit: the bad-key click and nothing else.
  (void)L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0);
  auto* key = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
  key->Header.Cmd = CMD_ID_KEY_CHANGE;
  ASSERT_EQ(L_MBOX_Send(M_PCCOM, key, 3, 0), lsSUCCESS);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 5000), lsSUCCESS);
  EXPECT_EQ(Ask(port, "#T\r", TEST), TEST);
}

}  // namespace
