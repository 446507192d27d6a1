// The unit's network identity as the tasks ask for it: the address forms,
// the address check with and without an interface, the stream groups, and
// the transducer a sonar server advertises in the service directory.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../support/db_test_env.h"
#include "source/common/u_service_dir.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/netif/netif.h"

namespace {

// Bound when the test binary starts, so the install from dbtest::Install() is in place before any
// test runs; SetUp names it so the reference is used.
dbtest::TempInstall& s_install = dbtest::Install();

class Netif : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)s_install;
    // Runs before each test. DynamicOnlyWhenSipdIsValidAndTrue expects SIPD to have no valid value
    // at its start, even after another test set it, so this call must leave SIPD invalid.
    H_DATABASE_vInit();
  }
  void TearDown() override {
    // Tests that need a unit address set it themselves, so none inherits the text of an earlier
    // test.
    unsetenv("TESSIX_UNIT_ADDRESS");
    // Removes a directory a test installed, so the "no directory" check in
    // TransducerOfASonarServerFromTheDirectory holds whatever ran before it.
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  }
  // Gives TRUE or FALSE only when IERD was fetched and is valid, and 2 otherwise, so a test can
  // tell an invalid IERD from a FALSE one.
  static BOOLEAN Ierd() {
    BOOLEAN v = TRUE, valid = FALSE;
    return H_DATABASE_bFetchBoolean(FCID("IERD"), &v, &valid) && valid ? v : (BOOLEAN)2;
  }
};

// Each rejected text covers one fault: an octet over 255, three or five octets, a trailing blank,
// a sign, an empty octet, leading zeros, an empty text and letters.
TEST_F(Netif, DottedTextReadsFourOctetsAndNothingElse) {
  struct CASE {
    const char* text;
    bool ok;
    U32 net;
  } cases[] = {
      {"10.1.2.3", true, 0x0302010Au},  {"255.255.255.255", true, 0xFFFFFFFFu}, {"0.0.0.0", true, 0},
      {"256.1.2.3", false, 0},          {"1.2.3", false, 0},                    {"1.2.3.4.5", false, 0},
      {"1.2.3.4 ", false, 0},           {"-1.2.3.4", false, 0},                 {"1..2.3", false, 0},
      {"0001.2.3.4", false, 0},         {"", false, 0},                         {"a.b.c.d", false, 0},
  };
  for (const CASE& c : cases) {
    // A failed parse must not write the output, so the sentinel has to survive it.
    U32 net = 0xDEADBEEF;
    EXPECT_EQ(NETIF_bParseDotted(c.text, &net) == TRUE, c.ok) << c.text;
    EXPECT_EQ(net, c.ok ? c.net : 0xDEADBEEFu) << c.text;
    if (!c.ok) continue;
    char back[16];
    NETIF_vFormatDotted(net, back);
    EXPECT_EQ(std::string(back), c.text);
  }
  // A setting keeps the first octet in bits 24-31.
  EXPECT_EQ(NETIF_u32NetFromSetting(0x0A010203u), 0x0302010Au);
  // Converts back the other way: the byte order is reversed again.
  EXPECT_EQ(NETIF_u32SettingFromNet(0x0302010Au), 0x0A010203u);
}

// The group takes 239 as its first octet and a second octet chosen by source: 0 for 2D, 2 for DI
// and SI, 4 for 360, 1 for radar, and 9 for any other. The last two octets come from the unit
// address, which is 2.3 here.
TEST_F(Netif, StreamGroupsOfTheUnitAddress) {
  setenv("TESSIX_UNIT_ADDRESS", "10.1.2.3", 1);
  struct CASE {
    NET_SOURCE_TYPE source;
    const char* group;
  } cases[] = {
      {SONAR_SOURCE_2D, "239.0.2.3"},  {SONAR_SOURCE_DI, "239.2.2.3"}, {SONAR_SOURCE_SI, "239.2.2.3"},
      {SONAR_SOURCE_360, "239.4.2.3"}, {RADAR_SOURCE, "239.1.2.3"},    {GPS_SOURCE, "239.9.2.3"},
      {TEMP_SOURCE, "239.9.2.3"},      {INVALID_SOURCE, "239.9.2.3"},
  };
  for (const CASE& c : cases) {
    U32 group = 0;
    T_ETHERNET_vGetMulticastIpAddress(c.source, &group);
    char text[16];
    NETIF_vFormatDotted(group, text);
    EXPECT_EQ(std::string(text), c.group) << c.source;
    // The group is in network order, so its first octet, 239, sits in bits 0-7.
    EXPECT_EQ(group & 0xFF, 239u) << "239 in the lowest byte";
  }
}

TEST_F(Netif, AddressCheckWithAndWithoutAnInterface) {
  // An interface without an address: no address, no group, and IERD says
  // so; the data mode stays as it was.
  setenv("TESSIX_UNIT_ADDRESS", "none", 1);
  char text[16] = "x";
  // Returns FALSE when "none" gives no address.
  EXPECT_FALSE(T_ETHERNET_vCheckSystemDataMode());
  EXPECT_FALSE(T_ETHERNET_vGetIPAddress(text));
  EXPECT_STREQ(text, "");
  EXPECT_EQ(Ierd(), FALSE);
  U32 group = 1;
  T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_2D, &group);
  EXPECT_EQ(group, 0u) << "no group from a text that means nothing";
  // With no usable address the unit counts as standalone.
  EXPECT_TRUE(T_ETHERNET_bIsSystemInStandaloneMode());

  setenv("TESSIX_UNIT_ADDRESS", "127.0.0.71", 1);
  EXPECT_TRUE(T_ETHERNET_bIsAddressReady());
  EXPECT_TRUE(T_ETHERNET_vGetIPAddress(text));
  EXPECT_STREQ(text, "127.0.0.71");
  EXPECT_EQ(Ierd(), TRUE);
  EXPECT_FALSE(T_ETHERNET_bIsSystemInStandaloneMode());
  setenv("TESSIX_UNIT_ADDRESS", "none", 1);
  EXPECT_FALSE(T_ETHERNET_bIsAddressReady());
  // Standalone is set only by the first check in this test. After an address was once ready, a
  // later failed check keeps network mode.
  EXPECT_FALSE(T_ETHERNET_bIsSystemInStandaloneMode()) << "a failed check leaves network mode";
}

TEST_F(Netif, DynamicOnlyWhenSipdIsValidAndTrue) {
  EXPECT_FALSE(T_ETHERNET_bIsDynamic()) << "invalid";
  H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), TRUE, P_NORMAL);
  EXPECT_TRUE(T_ETHERNET_bIsDynamic());
  H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), FALSE, P_NORMAL);
  EXPECT_FALSE(T_ETHERNET_bIsDynamic());
}

// Builds one directory entry in the "(key=value)" form the readers parse. A null transducer leaves
// that attribute out, and the MAC is the same for every entry.
std::string Entry(const char* service, const char* address, U32 port, const char* transducer) {
  std::string e = std::string("(service=") + service + "),(instance=base),(address=" + address +
                  "),(port=" + std::to_string(port) + "),(unitname=UNIT),(unitmodel=23)";
  if (transducer != nullptr) e += std::string(",(transducer=") + transducer + ")";
  return e + ",(macaddress=00:11:22:00:00:05)";
}

TEST_F(Netif, TransducerOfASonarServerFromTheDirectory) {
  U32 server = 0, other = 0;
  ASSERT_TRUE(NETIF_bParseDotted("10.1.2.3", &server));
  ASSERT_TRUE(NETIF_bParseDotted("10.1.2.30", &other));
  // With no global directory there is nothing to search, and the result is 0.
  EXPECT_EQ(T_SLP_CLIENT_u32GetTransducerFromServerIP(server, 50688, 0), 0u) << "no directory";
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  for (const std::string& e : std::vector<std::string>{
           Entry("sonar2DStream", "10.1.2.3", 50688, "7"), Entry("sonar2DStream", "10.1.2.30", 50688, "9"),
           Entry("sonarDIStream", "10.1.2.3", 50688, "4"), Entry("sonarDIStream", "10.1.2.3", 50688, "5"),
           Entry("sonarSIStream", "10.1.2.3", 50688, nullptr), Entry("sonar360Stream", "10.1.2.3", 50688, "99"),
           Entry("gpsStream", "10.1.2.3", 50560, nullptr)})
    U_SERVICE_DIRECTORY_bAddElement(d, U_UTILS_strdup(e.c_str()));
  // Installed for the whole process; TearDown removes it again.
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
  struct CASE {
    const char* name;
    U32 ip, port, row, transducer;
  } cases[] = {
      {"2D of the server", server, 50688, 0, 7},
      {"2D of the unit whose address extends it", other, 50688, 0, 9},
      {"of several matches the last", server, 50688, 1, 5},
      {"no transducer attribute", server, 50688, 2, 0},
      {"not a transducer number", server, 50688, 3, 0},
      {"another port", server, 50689, 0, 0},
      {"a GPS row: no transducer", server, 50560, 4, 0},
      {"past the rows", server, 50688, 9, 0},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(T_SLP_CLIENT_u32GetTransducerFromServerIP(c.ip, c.port, c.row), c.transducer) << c.name;
}

// A peer's attribute list is read strictly: a malformed value is missing.
TEST_F(Netif, PeerAttributesOutOfRangeOrMalformedCountAsMissing) {
  // For each reader the case gives whether it succeeds and the value it then writes. A failure
  // must leave the output untouched.
  struct CASE {
    const char* entry;
    bool address;
    U32 net;  // "address", network order
    bool mac;
    // The low three bytes of the MAC address, so 02:54:58:56:12:34 gives 0x561234.
    U32 low24;
    bool name;
    const char* unitname;
    bool model;
    U32 unitmodel;
  } cases[] = {
      {"(address=10.1.2.3),(macaddress=02:54:58:56:12:34),(unitname=Bow),(unitmodel=23)", true, 0x0302010A, true,
       0x561234, true, "Bow", true, 23},
      // The advertised forms with blanks after the commas.
      {"(unitname=Flybridge 12), (unitmodel=71), (macaddress=02:54:58:AB:cd:EF),(address=0.0.0.0)", true, 0, true,
       0xABCDEF, true, "Flybridge 12", true, 71},
      {"(address=256.1.2.3),(macaddress=02:54:58:56:12),(unitname=Flybridge 123),(unitmodel=72)", false, 0, false, 0,
       false, nullptr, false, 0},
      {"(address=1.2.3),(macaddress=02:54:58:56:12:3g),(unitmodel=-1)", false, 0, false, 0, false, nullptr, false, 0},
      {"(address=1.2.3.4.5),(macaddress=02-54-58-56-12-34),(unitmodel= 5)", false, 0, false, 0, false, nullptr, false,
       0},
      {"(address=),(macaddress=02:54:58:56:12:345),(unitmodel=99999999999)", false, 0, false, 0, false, nullptr, false,
       0},
      {"(port=50688)", false, 0, false, 0, false, nullptr, false, 0},
      {"", false, 0, false, 0, false, nullptr, false, 0},
  };
  for (const CASE& c : cases) {
    U32 net = 0xDEADBEEF, low = 0xDEADBEEF, model = 0xDEADBEEF;
    // 13 bytes hold a 12-character name and its terminator. "Flybridge 12" is read, while the case
    // with "Flybridge 123" expects no name.
    char name[13] = "untouched";
    EXPECT_EQ(SLP_bReadAddressAttribute(c.entry, "address", &net) == TRUE, c.address) << c.entry;
    EXPECT_EQ(net, c.address ? c.net : 0xDEADBEEFu) << c.entry;
    EXPECT_EQ(SLP_bReadMacAttribute(c.entry, &low) == TRUE, c.mac) << c.entry;
    EXPECT_EQ(low, c.mac ? c.low24 : 0xDEADBEEFu) << c.entry;
    EXPECT_EQ(SLP_bReadUnitName(c.entry, name) == TRUE, c.name) << c.entry;
    EXPECT_STREQ(name, c.name ? c.unitname : "untouched") << c.entry;
    EXPECT_EQ(SLP_bReadUnitModel(c.entry, &model) == TRUE, c.model) << c.entry;
    EXPECT_EQ(model, c.model ? c.unitmodel : 0xDEADBEEFu) << c.entry;
  }
}

// Both the address and the port must parse from the same entry. A missing attribute, port 65536 or
// an octet of 300 makes the call fail.
TEST_F(Netif, ServerAddressAndPortComeFromOneEntry) {
  U32 ip = 1, port = 2;
  EXPECT_TRUE(T_SLP_CLIENT_bGetServerFromMACFromItem(Entry("gpsStream", "10.1.2.3", 50560, nullptr).c_str(), &ip,
                                                     &port));
  EXPECT_EQ(ip, 0x0302010Au);
  EXPECT_EQ(port, 50560u);
  for (const char* bad : {"(address=10.1.2.3)", "(port=50560)", "(address=10.1.2.3),(port=65536)",
                          "(address=10.1.2.300),(port=50560)"}) {
    ip = 1, port = 2;
    EXPECT_FALSE(T_SLP_CLIENT_bGetServerFromMACFromItem(bad, &ip, &port)) << bad;
    // Even when only the port is bad, neither output is written, so both are set only after both
    // values parse.
    EXPECT_EQ(ip, 1u) << bad;
    EXPECT_EQ(port, 2u) << bad;
  }
}

}  // namespace
