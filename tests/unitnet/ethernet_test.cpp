// The Ethernet task: the MAC key from the factory values, the name keys, the
// interfaces file of a static and a dynamic setup (byte for byte, then the
// interface taken down and up), and the task driven through its mailbox:
// events, alarms, the address setup and a new MAC key.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/db_test_env.h"
#include "../support/wait_for.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/lsvc/lsvc_upcalls.h"
#include "source/platform/platform.h"
#include "source/startup/t_alarm.h"
#include "source/startup/t_startup_edit.h"
#include "source/unitnet/t_ethernet.h"

namespace {

// Bound at namespace scope, so dbtest::Install() runs during static initialisation, before any
// test in this file; the (void) use below only keeps the reference from going unused.
dbtest::TempInstall& s_install = dbtest::Install();

// Reads the interfaces file whole in binary mode, so the tests below can compare it byte for byte,
// tabs and line feeds included; a file that cannot be opened gives an empty string.
std::string sInterfaces() {
  std::ifstream in(PLATFORM_sResolvePath("/etc/network/interfaces"), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixed start of every written file, up to eth0's auto line; each expected file is kHead, then
// the eth0 stanza under test, then kRadar, in that order.
const char kHead[] =
    "# /etc/network/interfaces -- configuration file ofr ifup/ifdown -- written by Tessix application.\n"
    "auto lo\n"
    "iface lo inet loopback\n"
    "\n"
    "auto eth0\n";
// The alias stanza expected at the end of each written file, the same for the static and the
// dynamic setup.
const char kRadar[] =
    "auto eth0:radar\n"
    "iface eth0:radar inet static\n"
    "\taddress 192.168.0.2\n"
    "\tnetmask 255.255.0.0\n"
    "\tnetwork 192.168.0.0\n"
    "\tbroadcast 192.168.255.255\n";

// The commands the platform layer records after a successful write, in the order they must run:
// eth0 is taken down before it is brought up.
const std::vector<std::string> kDownUp = {"/sbin/ifdown eth0", "/sbin/ifup eth0"};

// The derived key puts SEDU's low byte above SENU's low 16 bits. For example, SENU 4660 (0x1234)
// and SEDU 86 (0x56) give 0x561234, which is 5640756. A key is derived here only from a valid SMAC
// of 1. A valid SMAC of any other value, 0 included, comes back unchanged with priority 0. An
// invalid SMAC gives 0 at the default priority.
TEST(EthernetIdentity, MacKeyFromFactoryValues) {
  struct CASE {
    BOOLEAN smacValid;
    U32 smac;
    BOOLEAN senuValid;
    U32 senu;
    BOOLEAN seduValid;
    U32 sedu;
    U32 value;
    U32 priority;  // 0: kept
  } cases[] = {
      {TRUE, 1, TRUE, 4660, TRUE, 86, 5640756, P_NORMAL},  // SEDU's low byte above SENU's low 16 bits
      {TRUE, 1, TRUE, 0x12345678, TRUE, 0x1FF, 0xFF5678, P_NORMAL},
      {TRUE, 1, TRUE, 1, TRUE, 86, 0, P_DEFAULT_SETTING},
      {TRUE, 1, TRUE, 0, TRUE, 86, 0, P_DEFAULT_SETTING},
      {TRUE, 1, TRUE, 0xFFFFFFFF, TRUE, 86, 0, P_DEFAULT_SETTING},
      {TRUE, 1, FALSE, 4660, TRUE, 86, 0, P_DEFAULT_SETTING},
      {TRUE, 1, TRUE, 4660, TRUE, 0, 0, P_DEFAULT_SETTING},
      {TRUE, 1, TRUE, 4660, TRUE, 0xFFFFFFFF, 0, P_DEFAULT_SETTING},
      {TRUE, 1, TRUE, 4660, FALSE, 86, 0, P_DEFAULT_SETTING},
      {TRUE, 0x123456, TRUE, 4660, TRUE, 86, 0x123456, 0},  // a saved key stays
      {TRUE, 0, TRUE, 4660, TRUE, 86, 0, 0},
      {FALSE, 0x123456, TRUE, 4660, TRUE, 86, 0, P_DEFAULT_SETTING},
  };
  // Each case with SENU or SEDU invalid, zero or all ones, or with SENU of 1, expects 0 at
  // P_DEFAULT_SETTING rather than a key built from that value.
  for (const CASE& c : cases) {
    const ETHERNET_SMAC got = T_ETHERNET_sDeriveSmac(c.smacValid, c.smac, c.senuValid, c.senu, c.seduValid, c.sedu);
    EXPECT_EQ(got.u32Value, c.value) << c.smac << " " << c.senu << " " << c.sedu;
    EXPECT_EQ(got.u32Priority, c.priority) << c.smac << " " << c.senu << " " << c.sedu;
  }
}

// The name is SEDU's last six decimal digits, then SEIU's last two, then SENU's last four. For
// example, 1234567, 123 and 123456 give 234567, 23 and 3456. All ones in every value reads as not
// set and gives twelve zeros.
TEST(EthernetIdentity, TheDefaultNameIsTwelveDigitsOfTheFactoryValues) {
  struct CASE {
    U32 sedu, seiu, senu;
    const char* name;
  } cases[] = {
      {86, 1, 4660, "000086014660"},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, "000000000000"},  // not set in the factory
      {1234567, 123, 123456, "234567233456"},               // each value keeps its own digits
      {0, 0, 0, "000000000000"},
  };
  for (const CASE& c : cases) {
    // Twelve digits plus the terminator.
    char name[13];
    T_ETHERNET_vDefaultUnitName(c.sedu, c.seiu, c.senu, name);
    EXPECT_STREQ(name, c.name) << c.sedu << " " << c.seiu << " " << c.senu;
  }
}

TEST(EthernetIdentity, NameKeysHoldTwelveCharactersFirstInTheTopByte) {
  (void)s_install;
  H_DATABASE_vInit();
  struct CASE {
    const char* name;
    U32 keys[3];
    const char* back;
  } cases[] = {
      {"Bow", {0x426F7700, 0, 0}, "Bow"},
      {"Port Helm 2", {0x506F7274, 0x2048656C, 0x6D203200}, "Port Helm 2"},
      {"Flybridge 12", {0x466C7962, 0x72696467, 0x65203132}, "Flybridge 12"},
      {"Flybridge 123", {0x466C7962, 0x72696467, 0x65203132}, "Flybridge 12"},
      {"", {0, 0, 0}, ""},
  };
  // Each name fills SUN0 to SUN2, four characters to a key with the first in the top byte. A short
  // name leaves the low bytes and later keys zero. A thirteenth character is dropped, so reading
  // back gives the first twelve.
  for (const CASE& c : cases) {
    T_ETHERNET_vWriteNameKeys(THIS_UNIT_NAME, c.name, P_NORMAL);
    for (U32 k = 0; k < 3; ++k) {
      // Preset to a value no case expects, so a fetch that writes nothing fails the comparison.
      U32 v = 0xDEADBEEF;
      EXPECT_TRUE(H_DATABASE_bFetchU32(MAKE_FOURCHARID('S', 'U', 'N', (char)('0' + k)), &v));
      EXPECT_EQ(v, c.keys[k]) << c.name << " key " << k;
    }
    // Room for twelve characters and the terminator, the most the three keys hold.
    char back[13];
    T_ETHERNET_vGetUnitName(back, THIS_UNIT_NAME);
    EXPECT_STREQ(back, c.back);
  }
  // Each tab's chosen source and this unit keep their names under their
  // own three letters, and no prefix reads another's keys.
  const struct {
    ETH_SAVED_NAME_PREFIX which;
    char letters[4];
  } prefixes[] = {{SONAR_SOURCE_NAME_2D, "SEN"}, {SONAR_SOURCE_NAME_DI, "SDI"}, {SONAR_SOURCE_NAME_SI, "SSD"},
                  {SONAR_SOURCE_NAME_360, "SMS"}, {TEMP1_SOURCE_NAME, "ST1"},    {TEMP2_SOURCE_NAME, "ST2"},
                  {TEMP3_SOURCE_NAME, "ST3"},     {TEMP4_SOURCE_NAME, "ST4"},    {GPS_SOURCE_NAME, "SGN"},
                  {THIS_UNIT_NAME, "SUN"}};
  // Each name is "N" and the three letters, four characters, so it fills only the prefix's first
  // key. For "SEN", the key SEN0 holds 'N' in the top byte, then 'S', 'E' and 'N'.
  for (const auto& p : prefixes) {
    const std::string name = std::string("N") + p.letters;
    T_ETHERNET_vWriteNameKeys(p.which, name.c_str(), P_NORMAL);
    U32 v = 0;
    EXPECT_TRUE(H_DATABASE_bFetchU32(MAKE_FOURCHARID(p.letters[0], p.letters[1], p.letters[2], '0'), &v));
    EXPECT_EQ(v, (U32)'N' << 24 | (U32)p.letters[0] << 16 | (U32)p.letters[1] << 8 | (U32)p.letters[2]) << p.letters;
  }
  // Read back only after all ten are written, so a prefix sharing keys with another would return
  // the later name and fail.
  for (const auto& p : prefixes) {
    char back[13];
    T_ETHERNET_vGetUnitName(back, p.which);
    EXPECT_EQ(std::string(back), std::string("N") + p.letters);
  }
}

TEST(EthernetInterfaces, StaticAndDynamicSetupsThenDownAndUp) {
  struct CASE {
    BOOLEAN dynamic;
    std::string eth0;
  } cases[] = {
      {FALSE,
       "iface eth0 inet static\n\taddress 10.1.2.3\n\tnetmask 255.255.255.0\n\tgateway 10.1.2.1\n"
       "\thwaddress ether 02:54:58:56:12:34\n"},
      {TRUE, "iface eth0 inet dhcp\n\thwaddress ether 02:54:58:56:12:34\n"},
  };
  // Commands are cleared first so each case sees only its own down and up. For the dynamic case
  // the address, mask and gateway are still passed, but the expected stanza has only the dhcp line
  // and the hardware address.
  for (const CASE& c : cases) {
    PLATFORM_vClearCommands();
    T_ETHERNET_vHandleSaveNetworkInterfaceConfig(c.dynamic, "10.1.2.3", "255.255.255.0", "10.1.2.1",
                                                 "02:54:58:56:12:34");
    EXPECT_EQ(sInterfaces(), std::string(kHead) + c.eth0 + kRadar);
    EXPECT_EQ(PLATFORM_vecCommands(), kDownUp);
  }
}

TEST(EthernetInterfaces, UnwritableFileRunsNoCommand) {
  // A folder where the file should be.
  const std::string path = PLATFORM_sResolvePath("/etc/network/interfaces");
  // A folder in the file's place makes the write fail, and then neither ifdown nor ifup may run,
  // so eth0 is not cycled over a file that was not written.
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  PLATFORM_vClearCommands();
  T_ETHERNET_vHandleSaveNetworkInterfaceConfig(TRUE, "", "", "", "02:54:58:00:00:01");
  EXPECT_TRUE(PLATFORM_vecCommands().empty());
  // Removing the folder lets later tests write the file again.
  std::filesystem::remove_all(path);
}

// The task itself, started once for the cases below, with a static
// address setup and no interface.
class EthernetTask : public ::testing::Test {
 protected:
  // Factory values and a static address setup are stored before the task starts, since the start
  // test expects the task to derive SMAC and rewrite the file from them; the task is started once
  // for every case of the suite, so the cases share its state.
  static void SetUpTestSuite() {
    setenv("TESSIX_UNIT_ADDRESS", "none", 1);
    H_DATABASE_vInit();
    (void)H_DATABASE_bUpdateValueU32(FCID("SENU"), 4660, P_NORMAL);
    (void)H_DATABASE_bUpdateValueU32(FCID("SEDU"), 86, P_NORMAL);
    (void)H_DATABASE_bUpdateValueU32(FCID("SEIU"), 7, P_NORMAL);
    (void)H_DATABASE_bUpdateValueU32(FCID("SMAC"), 1, P_NORMAL);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), FALSE, P_NORMAL);
    (void)H_DATABASE_bUpdateValueU32(FCID("SIPA"), 0x0A010203, P_NORMAL);
    (void)H_DATABASE_bUpdateValueU32(FCID("SIPM"), 0xFFFFFF00, P_NORMAL);
    (void)H_DATABASE_bUpdateValueU32(FCID("SIPG"), 0x0A010201, P_NORMAL);
    (void)H_DATABASE_bUpdateValueU32(FCID("SITP"), 1, P_NORMAL);
    (void)H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    // Cleared before the start so the start test sees only the commands the task itself runs.
    PLATFORM_vClearCommands();
    T_ETHERNET_vMain_Install(&T_ETHERNET_vTask);
    (void)L_MBOX_DefineSema(M_ETHERNET, SEMA_MBOX_ETHERNET);
    (void)L_SEMA_Signal(SEMA_TEMP_INIT);
    ASSERT_EQ(L_TASK_Start(TASK_ETHERNETTASK), lsSUCCESS);
    // Waits until the task blocks on its mailbox semaphore, so messages the tests send find it
    // waiting for mail.
    ASSERT_TRUE(WaitFor([] { return L_SEMA_GetWaitingTaskID(SEMA_MBOX_ETHERNET) == TASK_ETHERNETTASK; }));
  }
  // Returns 0xDEADBEEF when the key is missing or invalid, so an absent key never matches an
  // expected value.
  static U32 u32Key(FOURCHARID key) {
    U32 v = 0xDEADBEEF;
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetchU32(key, &v, &valid) && valid ? v : 0xDEADBEEF;
  }
  // Hands a message to the task and waits until it was handled.
  static void Handled(void* m) {
    // Blocks until the send completes with lsSUCCESS; the test, which allocated the message, frees
    // it afterwards.
    ASSERT_EQ(L_MBOX_SendWait(M_ETHERNET, m, 3, SEMA_MBOX_CHART), lsSUCCESS);
    H_MEMORY_vFree(m);
  }
  static void Event(ETHERNET_EVENT e) {
    // Zeroed so every field but the command and the event is zero.
    auto* m = (MSG_ETHERNET_EVENT*)H_MEMORY_pvMalloc(sizeof(MSG_ETHERNET_EVENT));
    memset(m, 0, sizeof *m);
    m->Header.Cmd = CMD_ID_ETHERNET_EVENT;
    m->eEvent = e;
    Handled(m);
  }
};

TEST_F(EthernetTask, StartDerivesTheMacKeyAndRewritesTheInterfacesFile) {
  // SMAC 1 with SENU 4660 and SEDU 86 gives 0x561234, the 5640756 of the first derivation case;
  // the hardware address written below ends in the same three bytes, 56:12:34.
  EXPECT_EQ(u32Key(FCID("SMAC")), 5640756u);
  EXPECT_EQ(u32Key(FCID("TETH")), (U32)M_ETHERNET);
  // The default name of SEDU, SEIU and SENU.
  char name[13];
  T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
  EXPECT_STREQ(name, "000086074660");
  EXPECT_EQ(u32Key(FCID("SEND")), 1u);
  // The new MAC key rewrites the file from the saved static setup.
  ASSERT_TRUE(WaitFor([] { return PLATFORM_vecCommands().size() >= 2; }));
  EXPECT_EQ(PLATFORM_vecCommands(), kDownUp);
  EXPECT_EQ(sInterfaces(), std::string(kHead) +
                               "iface eth0 inet static\n\taddress 10.1.2.3\n\tnetmask 255.255.255.0\n"
                               "\tgateway 10.1.2.1\n\thwaddress ether 02:54:58:56:12:34\n" + kRadar);
}

TEST_F(EthernetTask, AddressSetupMessageWritesTheFile) {
  PLATFORM_vClearCommands();
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), TRUE, P_NORMAL);
  auto* m = (MSG_SAVE_IP_SETUP*)H_MEMORY_pvMalloc(sizeof(MSG_SAVE_IP_SETUP));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_SAVE_IP_SETUP;
  m->bChanged = TRUE;
  m->bDynamic = TRUE;
  Handled(m);
  EXPECT_EQ(PLATFORM_vecCommands(), kDownUp);
  EXPECT_EQ(sInterfaces(), std::string(kHead) + "iface eth0 inet dhcp\n\thwaddress ether 02:54:58:56:12:34\n" + kRadar);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), FALSE, P_NORMAL);
}

TEST_F(EthernetTask, EventsMoveTheInterfaceAndRaiseAlarms) {
  while (void* p = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(p);
  // The connection fault raises its alarm but leaves IEIF at 1. The fatal error sets it to 0, and
  // a later NETLINK_UP leaves it there without an alarm.
  struct CASE {
    ETHERNET_EVENT event;
    U32 ieif;  // after the event
    int alarm;  // -1: none
    const char* text;
  } cases[] = {
      {ETHERNET_EVENT_DHCP_UP, 1, -1, nullptr},
      {ETHERNET_EVENT_DHCP_DOWN, 1, -1, nullptr},  // static: up again at once
      {ETHERNET_EVENT_DHCP_ERROR, 0, DHCP_ERROR_ALARM, "DHCP Error"},
      {ETHERNET_EVENT_DHCP_UP, 1, -1, nullptr},
      {ETHERNET_EVENT_IP_CONFLICT, 0, IP_ADDRESS_CONFLICT_ALARM, "IP Address Conflict"},
      {ETHERNET_EVENT_MAC_CONFLICT, 0, MAC_ADDRESS_CONFLICT_ALARM, "MAC Address Conflict"},
      {ETHERNET_EVENT_SETUP_ERROR, 0, IP_SETUP_ERROR_ALARM, "IP Setup Error"},
      {ETHERNET_EVENT_DHCP_UP, 1, -1, nullptr},
      {ETHERNET_EVENT_CONNECTION_FAULT, 1, ETHERNET_CONNECTION_FAULT_ALARM, "Ethernet Connection Fault"},
      {ETHERNET_EVENT_FATAL_ERROR, 0, FATAL_ETHERNET_ERROR_ALARM, "Fatal Ethernet Error"},
      {ETHERNET_EVENT_NETLINK_UP, 0, -1, nullptr},
  };
  for (const CASE& c : cases) {
    // Event blocks until the task has handled the message, so IEIF and the alarm mailbox can be
    // checked straight after.
    Event(c.event);
    EXPECT_EQ(u32Key(FCID("IEIF")), c.ieif) << c.event;
    void* p = L_MBOX_Receive(M_ALARM);
    if (c.alarm < 0) {
      EXPECT_EQ(p, nullptr) << c.event;
      // Mail that was not expected is still freed so it cannot carry into the next case.
      if (p != nullptr) H_MEMORY_vDumpMail(p);
      continue;
    }
    ASSERT_NE(p, nullptr) << c.event;
    const auto* a = (const ALARM_SET_MESSAGE*)p;
    EXPECT_EQ(a->header.Cmd, CMD_ID_SET_ALARM);
    EXPECT_EQ((int)a->Priority, c.alarm);
    EXPECT_STREQ(a->pMessageString, c.text);
    // Every alarm in the table carries the general alert tone and no left-key action.
    EXPECT_EQ(a->InitialToneID, TONE_GENERAL_ALERT);
    EXPECT_EQ(a->pFunctionCbLeftKeyAction, nullptr);
    H_MEMORY_vDumpMail(p);
  }
}

TEST_F(EthernetTask, AddressReadyMarksTheNetworkFoundOnce) {
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("IERD"), M_NMEA, TRUE, FALSE, TRUE);
  (void)dbtest::Drain(M_NMEA);
  Event(ETHERNET_EVENT_ADDRESS_READY);
  EXPECT_EQ(u32Key(FCID("IERD")), 1u);
  EXPECT_EQ(u32Key(FCID("SFEF")), 1u);
  EXPECT_EQ(dbtest::Drain(M_NMEA).size(), 1u);
  // Already ready: nothing is written.
  Event(ETHERNET_EVENT_ADDRESS_READY);
  EXPECT_TRUE(dbtest::Drain(M_NMEA).empty());
  // Down clears IERD but leaves SFEF, as checked below.
  Event(ETHERNET_EVENT_ADDRESS_DOWN);
  EXPECT_EQ(u32Key(FCID("IERD")), 0u);
  // The network stays found.
  EXPECT_EQ(u32Key(FCID("SFEF")), 1u);
  // Unregistered so later cases of the suite get no IERD mail.
  H_DATABASE_vUnregisterMailbox(FCID("IERD"), M_NMEA);
}

TEST_F(EthernetTask, FactoryResetForgetsTheSourceChoices) {
  (void)H_DATABASE_bUpdateValueU32(FCID("SN2D"), 0x000203, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(FCID("SSFB"), 0, P_NORMAL);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SEND"), FALSE, P_NORMAL);
  // SN2D, SEND and SSFB were first set to values other than those the reset should write, so each
  // check shows the reset's own write.
  auto* m = (GENERIC_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
  memset(m, 0, sizeof *m);
  m->Cmd = CMD_ID_RESET_POS;
  Handled(m);
  EXPECT_EQ(u32Key(FCID("SN2D")), 0xFFFFFFFFu);
  EXPECT_EQ(u32Key(FCID("SEND")), 1u);
  EXPECT_EQ(u32Key(FCID("SSFB")), 19u);
  EXPECT_EQ(u32Key(FCID("SNID")), 0u);
  EXPECT_EQ(u32Key(FCID("SNGP")), 0xFFFFFFFFu);
}

}  // namespace
