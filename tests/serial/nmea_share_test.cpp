// Threading test: also runs under ThreadSanitizer.
// The GPS server's client list over the message layer on loopback: a live
// client (a mailbox of the test) and a vanished one (nothing listens at its
// address). Send failures count per client: the vanished client is dropped
// at its twelfth failed send while the live one gets every sentence; a
// client that registers again replaces its entry.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/serial/t_nmea.h"
#include "tests/support/db_test_env.h"
#include "tests/support/gmsg_pump.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
const bool s_bAddress = (setenv("TESSIX_UNIT_ADDRESS", "127.0.23.1", 1), true);
const bool s_bInstalled = (CORE_vInstall(), true);

const U32 LOCAL = GSOCKET_u32Address(127, 0, 23, 1);
const U16 PORT_LIVE = (U16)(20000 + getpid() % 20000);
const U16 PORT_GONE = (U16)(PORT_LIVE + 1);

std::atomic<int> s_received{0};
BOOLEAN bData(MBOX, GMSG_INFO* info, void*, void*) {
  if (info->pStructMsg != nullptr && *static_cast<char**>(info->pStructMsg) != nullptr) ++s_received;
  return TRUE;
}
const GMSG_MAP_INFO s_map[] = {{0x160004, &bData, &DT_PTR_TO_STRING, nullptr, nullptr},
                               {0, nullptr, nullptr, nullptr, nullptr}};

GMSG_ADDRESS Address(U16 port) {
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, LOCAL, port);
  return a;
}

// A registration as the handler map hands it over.
void Register(U16 port, U32 flag, U32 source) {
  U32 body[2] = {flag, source};
  GMSG_INFO info{};
  info.Header.SrcAddress = Address(port);
  info.pStructMsg = body;
  EXPECT_TRUE(T_NMEA_bHandleNewDataRequest(M_NMEA, &info, nullptr, nullptr));
}

TEST(NmeaShare, AVanishedClientIsDroppedAtItsTwelfthFailureWhileTheOtherIsServed) {
  H_DATABASE_vInit();
  L_TASK_Start(TASK_GMSGTASK);
  L_TASK_Start(TASK_GMSGSOCKETTASK);
  T_NMEA_SetupNetworkInterface();
  ASSERT_NE(T_NMEA_pNetworkDestinations(), nullptr);
  ASSERT_TRUE(U_GMSG_bRegisterMailbox(M_GMSG_TEST, RES_GMSG_TEST, SEMA_GMSG_TEST, s_map, PORT_LIVE));
  GmsgPump pump;
  pump.Start(M_GMSG_TEST, nullptr);

  Register(PORT_LIVE, 1, ID_EXTERNAL_GPS);
  Register(PORT_GONE, 1, ID_EXTERNAL_GPS);
  // Registering again replaces the entry (and its diagnostic choice).
  const GMSG_ADDRESS gone = Address(PORT_GONE), live = Address(PORT_LIVE);
  T_NMEA_pClientData(&gone)->bDiagMode = TRUE;
  EXPECT_TRUE(T_NMEA_bClientWantsDiag(ID_EXTERNAL_GPS));
  Register(PORT_GONE, 1, ID_EXTERNAL_GPS);
  EXPECT_FALSE(T_NMEA_bClientWantsDiag(ID_EXTERNAL_GPS));
  U32 index = 0, user = 0, entries = 0;
  while (U_NETWORKDEST_gapNext(T_NMEA_pNetworkDestinations(), &index, &user) != nullptr) ++entries;
  EXPECT_EQ(entries, 2u);

  // Sentences of another source go to nobody.
  EXPECT_FALSE(T_NMEA_bSendToNetworkDestinations("GPGGA,,,,,,0,,,,,,,,*66\r\n", ID_INTERNAL_GPS));
  for (int i = 1; i <= 12; ++i) {
    EXPECT_TRUE(T_NMEA_bSendToNetworkDestinations("GPGGA,,,,,,0,,,,,,,,*66\r\n", ID_EXTERNAL_GPS));
    EXPECT_EQ(T_NMEA_pClientData(&gone) != nullptr, i < 12) << i;
    EXPECT_NE(T_NMEA_pClientData(&live), nullptr) << i;
  }
  for (int i = 0; i < 2000 && s_received < 12; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(s_received.load(), 12);

  // Unregistering removes the live client too.
  Register(PORT_LIVE, 0, 0);
  EXPECT_EQ(T_NMEA_pClientData(&live), nullptr);
  pump.Stop();
  while (void* m = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(m);
}

}  // namespace
