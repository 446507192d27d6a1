// Connections of the chosen sources: this unit (MAC 000003) takes sources
// of unit A (000002 at 127.0.0.2) as the service directory lists them. The
// rows are driven with the clock readings passed in; what goes to the
// consuming tasks and the stream receiver is read out of their mailboxes.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <string.h>

#include <string>
#include <vector>

#include "../support/db_test_env.h"
#include "source/base/cmd_id.h"
#include "source/common/net_types.h"
#include "source/common/u_service_dir.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/netif/netif.h"
#include "source/unitnet/t_ethernet.h"
#include "source/unitnet/t_slp_connect.h"

namespace {

// Calls dbtest::Install() during static initialization, before any test body runs, and keeps the
// returned install for as long as the file's tests run.
dbtest::TempInstall& s_install = dbtest::Install();

// SetUp writes SELF to SMAC as this unit's MAC and writes NONE to every source key; choosing NONE
// for a row returns it to CLIENT_STATE_UNSELECTED.
constexpr U32 SELF = 0x000003, UNIT_A = 0x000002, NONE = 0xFFFFFFFFu;

// Builds one directory entry as a comma-joined list of (key=value) attributes. Any extra
// attributes must begin with a comma to continue the list, as in kUnitA. snprintf cuts anything
// past the 400-char buffer.
std::string Entry(const char* service, const char* instance, const char* address, int port, U32 mac,
                  const char* extra = "") {
  char macText[18], text[400];
  NETIF_vFormatMac(mac, macText);
  snprintf(text, sizeof text,
           "(service=%s),(instance=%s),(address=%s),(port=%d),(unitname=A),(unitmodel=23),(macaddress=%s)%s", service,
           instance, address, port, macText, extra);
  return text;
}

// Replaces the global service directory with a new one that holds a heap copy of each entry. Tests
// call it again between polls to make entries appear or vanish.
void SetDirectory(const std::vector<std::string>& entries) {
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  for (const std::string& e : entries) U_SERVICE_DIRECTORY_bAddElement(d, U_UTILS_strdup(e.c_str()));
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
}

// Both sonar streams share port 50688 and differ by transducer and multicast group. The GPS stream
// has its own port. Tests map SN2D to row 0, S360 to row 3 and SNGP to row 4.
const std::vector<std::string> kUnitA = {
    Entry("sonar2DStream", "base", "127.0.0.2", 50688, UNIT_A, ",(transducer=15),(multicastaddress=239.0.0.2)"),
    Entry("sonar360Stream", "base", "127.0.0.2", 50688, UNIT_A, ",(transducer=16),(multicastaddress=239.4.0.2)"),
    Entry("gpsStream", "base", "127.0.0.2", 50560, UNIT_A, ",(type=0),(fix=5)"),
};

// Packs the first four characters of k. Every key passed here has exactly four letters.
FOURCHARID Key(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

// One message read back from a consuming mailbox, flattened to the fields the tests check. Fields
// a message type lacks stay 0 or empty. For a client-monitor time-out, group holds "timeout".
struct SENT {
  MBOX mbox;
  BOOLEAN reg;  // registration or, to the receiver, join
  U32 ip, port, user;
  std::string group;
};

// Drains the five mailboxes in this fixed order, so the result is ordered by mailbox first and by
// arrival within a mailbox. Tests index by position and rely on that order. Every mail is freed,
// recognised or not, so unrecognised commands vanish without a trace. SetUp calls this to discard
// leftovers.
std::vector<SENT> Sent() {
  std::vector<SENT> out;
  for (MBOX m : {M_PING, M_NMEA, M_WTEMP, M_NAV, M_SUDPIN}) {
    while (void* p = L_MBOX_Receive(m)) {
      const GENERIC_MESSAGE* g = (const GENERIC_MESSAGE*)p;
      if (g->Cmd == CMD_ID_NETWORK_REGISTER_4DATA) {
        const auto* r = (const NETWORK_REGISTER_4DATA_MESSAGE*)p;
        out.push_back({m, r->bRegister, r->ip, r->port, r->userData, ""});
      } else if (g->Cmd == CMD_ID_SUDP_IN_REGISTER) {
        const auto* r = (const MSG_SUDP_IN_REGISTER*)p;
        out.push_back({m, (BOOLEAN)r->doRegister, 0, r->port, 0, r->mcastAddress});
      } else if (g->Cmd == CMD_ID_CLIENT_MONITOR_TIMEOUT) {
        const auto* r = (const CLIENT_MONITOR_TIMEOUT_MESSAGE*)p;
        out.push_back({m, FALSE, r->Address.uAddr.Socket.u32Address, r->Address.uAddr.Socket.u32Port, 0, "timeout"});
      }
      H_MEMORY_vDumpMail(p);
    }
  }
  return out;
}

// Produces one line per message (mailbox, register flag, port, group) as failure output for the
// size assertions.
std::string Describe(const std::vector<SENT>& sent) {
  std::string s;
  for (const SENT& m : sent)
    s += std::to_string(m.mbox) + ":" + std::to_string(m.reg) + " " + std::to_string(m.port) + " " + m.group + "\n";
  return s;
}

class SlpConnect : public ::testing::Test {
 protected:
  // Every test starts from the same state: this unit's MAC, every source key unselected, unit A's
  // directory, a reinitialised selector map, the network up, dialogs 1 to 9 dismissed and the
  // mailboxes drained. Tests that loop over cases call SetUp again for each case, so no state
  // carries over between cases.
  void SetUp() override {
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), SELF, P_NORMAL);
    for (const char* k : {"SN2D", "SNDI", "SNSI", "S360", "SNGP", "SNT1", "SNT2", "SNT3", "SNT4"})
      H_DATABASE_bUpdateValueU32(Key(k), NONE, P_NORMAL);
    SetDirectory(kUnitA);
    T_SLP_CLIENT_vReinitializeSelectorServiceMap();
    T_SLP_CLIENT_vSetNetworkUp(TRUE);
    for (U32 t = 1; t <= 9; ++t) T_ETHERNET_vDismissDialogByMessage(t);
    Sent();
  }
  // Chooses a source for a row and manages the row at that time.
  void Choose(const char* key, U32 value, U32 now) {
    // The key is written before the management pass so that the pass sees the new choice for the
    // row that u32RowOfKey finds.
    H_DATABASE_bUpdateValueU32(Key(key), value, P_NORMAL);
    T_SLP_CLIENT_bManageNetworkConnection(T_SLP_CLIENT_u32RowOfKey(Key(key)), now);
  }
  // Simulates the server-connect notification. eService carries the row index, and the address is
  // always unit A's 50688. The same address is used for the GPS row in LostReasonsByState.
  static void Connected(U32 row) {
    NETWORK_SERVER_CONNECT_MESSAGE m{};
    GMSG_vMakeSocketAddress(&m.sServerAddress, inet_addr("127.0.0.2"), 50688);
    m.eService = row;
    T_SLP_CLIENT_vServerConnect(&m);
  }
  // Delivers a connection-lost report for the given dialog and reason at time now. The report
  // always comes from unit A's 50688 address.
  static void Lost(U32 dialog, U32 reason, U32 now) {
    GMSG_ADDRESS a;
    GMSG_vMakeSocketAddress(&a, inet_addr("127.0.0.2"), 50688);
    T_SLP_CLIENT_vServerConnectionLostUI(dialog, &a, reason, now);
  }
};

TEST_F(SlpConnect, A2DSourceRegistersJoinsItsGroupConnectsAndIsReleased) {
  Choose("SN2D", UNIT_A, 1000);
  EXPECT_EQ(T_SLP_CLIENT_eRowState(0), CLIENT_STATE_REMOTE_REGISTER);
  std::vector<SENT> sent = Sent();
  // Choosing A gives three mails: a registration on M_PING whose userData is the row key, then on
  // M_SUDPIN a leave followed by a join of 239.0.0.2.
  ASSERT_EQ(sent.size(), 3u) << Describe(sent);
  EXPECT_EQ(sent[0].mbox, M_PING);
  EXPECT_TRUE(sent[0].reg);
  EXPECT_EQ(sent[0].ip, inet_addr("127.0.0.2"));
  EXPECT_EQ(sent[0].port, 50688u);
  EXPECT_EQ(sent[0].user, FCID("SN2D"));
  // The group is left, then joined.
  EXPECT_EQ(sent[1].mbox, M_SUDPIN);
  EXPECT_FALSE(sent[1].reg);
  EXPECT_EQ(sent[2].mbox, M_SUDPIN);
  EXPECT_TRUE(sent[2].reg);
  EXPECT_EQ(sent[2].port, 50880u);
  EXPECT_EQ(sent[2].group, "239.0.0.2");
  EXPECT_FALSE(T_SLP_CLIENT_bIsConnected(FCID("SN2D")));
  // Connected: the lost dialog goes, the group is joined again.
  T_ETHERNET_vShowDialog(10, UNIT_A);
  Connected(0);
  EXPECT_EQ(T_SLP_CLIENT_eRowState(0), CLIENT_STATE_REMOTE_CONNECTED);
  EXPECT_TRUE(T_SLP_CLIENT_bIsConnected(FCID("SN2D")));
  EXPECT_EQ(T_ETHERNET_u32ShownDialog(0), 0u);
  // Connecting sends two mails, the group leave and join again.
  EXPECT_EQ(Sent().size(), 2u);
  // Steady: nothing more each second.
  T_SLP_CLIENT_vHandleConnections(3000);
  EXPECT_TRUE(Sent().empty());
  // This unit's own source: A is told to stop, the row is local.
  Choose("SN2D", SELF, 4000);
  sent = Sent();
  ASSERT_EQ(sent.size(), 2u) << Describe(sent);
  EXPECT_EQ(sent[0].mbox, M_PING);
  EXPECT_FALSE(sent[0].reg);
  EXPECT_EQ(sent[0].ip, inet_addr("127.0.0.2"));
  EXPECT_EQ(sent[0].user, FCID("SN2D"));
  EXPECT_FALSE(sent[1].reg);
  EXPECT_EQ(T_SLP_CLIENT_eRowState(0), CLIENT_STATE_LOCAL);
  EXPECT_TRUE(T_SLP_CLIENT_bIsConnected(FCID("SN2D")));
  Choose("SN2D", NONE, 5000);
  EXPECT_EQ(T_SLP_CLIENT_eRowState(0), CLIENT_STATE_UNSELECTED);
}

// The 360 row enters the register state but puts no mail in any of the five mailboxes that Sent
// drains.
TEST_F(SlpConnect, A360SourceIsRegisteredWithoutMessageOrGroup) {
  Choose("S360", UNIT_A, 1000);
  EXPECT_EQ(T_SLP_CLIENT_eRowState(3), CLIENT_STATE_REMOTE_REGISTER);
  EXPECT_TRUE(Sent().empty());
}

// Registration waits and fall-backs, across the clock's wrap too.
TEST_F(SlpConnect, UnansweredAndLostRegistrationsFallBackAndRegisterAgain) {
  struct CASE {
    U32 start;
  } cases[] = {{1000}, {0xFFFFF000u}};
  for (const CASE& c : cases) {
    SetUp();
    Choose("SN2D", UNIT_A, c.start);
    Sent();
    // Exactly 5000 ms unanswered is still within the wait, and nothing is sent.
    T_SLP_CLIENT_vHandleConnections(c.start + 5000);
    EXPECT_TRUE(Sent().empty()) << c.start;
    // 5001 ms unanswered: falls back and registers again at once.
    T_SLP_CLIENT_vHandleConnections(c.start + 5001);
    std::vector<SENT> sent = Sent();
    ASSERT_FALSE(sent.empty()) << c.start;
    EXPECT_TRUE(sent[0].reg);
    EXPECT_EQ(T_SLP_CLIENT_eRowState(0), CLIENT_STATE_REMOTE_REGISTER);
    // Registration failed: time-out, registered again on the next poll.
    Lost(10, CONNECTION_LOST_REG_FAILED, c.start + 5100);
    EXPECT_EQ(T_SLP_CLIENT_eRowState(0), CLIENT_STATE_REMOTE_TIMEOUT);
    EXPECT_EQ(T_ETHERNET_u32ShownDialog(0), 0u);
    // The next poll at start + 6000 registers again, in CLIENT_STATE_REMOTE_TIMEOUT_REGISTER.
    T_SLP_CLIENT_vHandleConnections(c.start + 6000);
    EXPECT_EQ(T_SLP_CLIENT_eRowState(0), CLIENT_STATE_REMOTE_TIMEOUT_REGISTER);
    // Connected, then the server disconnects: lost dialog, time-out.
    Connected(0);
    Lost(10, CONNECTION_LOST_DISCONNECT, c.start + 7000);
    EXPECT_EQ(T_SLP_CLIENT_eRowState(0), CLIENT_STATE_REMOTE_TIMEOUT);
    // A disconnect while connected shows dialog 10 on tab 0.
    EXPECT_EQ(T_ETHERNET_u32ShownDialog(0), 10u);
    // The time-out registers on, and again each time 5001 ms go
    // unanswered.
    T_SLP_CLIENT_vHandleConnections(c.start + 8000);
    EXPECT_EQ(T_SLP_CLIENT_eRowState(0), CLIENT_STATE_REMOTE_TIMEOUT_REGISTER);
    Sent();
    T_SLP_CLIENT_vHandleConnections(c.start + 13001);
    EXPECT_EQ(T_SLP_CLIENT_eRowState(0), CLIENT_STATE_REMOTE_TIMEOUT_REGISTER);
    EXPECT_FALSE(Sent().empty());
    // More than 60000 ms after the loss it counts as a new registration.
    Lost(10, CONNECTION_LOST_REG_FAILED, c.start + 67000);
    T_SLP_CLIENT_vHandleConnections(c.start + 67000);
    EXPECT_EQ(T_SLP_CLIENT_eRowState(0), CLIENT_STATE_REMOTE_TIMEOUT_REGISTER);
    Lost(10, CONNECTION_LOST_REG_FAILED, c.start + 67001);
    T_SLP_CLIENT_vHandleConnections(c.start + 67001);
    EXPECT_EQ(T_SLP_CLIENT_eRowState(0), CLIENT_STATE_REMOTE_REGISTER) << c.start;
  }
}

TEST_F(SlpConnect, LostReasonsByState) {
  struct CASE {
    const char* what;
    U32 dialog, reason;
    bool connect;  // connected first
    CLIENT_STATE_TYPE to;
    U32 shown;  // dialog of tab 0 or 8 afterwards
  } cases[] = {
      {"not found", 1, CONNECTION_LOST_NOT_FOUND, false, CLIENT_STATE_REMOTE_DISCONNECTED, 1},
      {"registration failed", 10, CONNECTION_LOST_REG_FAILED, false, CLIENT_STATE_REMOTE_TIMEOUT, 0},
      {"time-out while registering", 10, CONNECTION_LOST_TIMEOUT, false, CLIENT_STATE_REMOTE_REGISTER, 0},
      {"time-out", 10, CONNECTION_LOST_TIMEOUT, true, CLIENT_STATE_REMOTE_DISCONNECTED, 10},
      {"disconnect", 10, CONNECTION_LOST_DISCONNECT, true, CLIENT_STATE_REMOTE_TIMEOUT, 10},
      {"GPS disconnect", 14, CONNECTION_LOST_DISCONNECT, true, CLIENT_STATE_REMOTE_TIMEOUT, 14},
      {"GPS disconnect with a GPS here", 14, CONNECTION_LOST_DISCONNECT, true, CLIENT_STATE_REMOTE_CONNECTED, 0},
      {"dialog out of range", 19, CONNECTION_LOST_NOT_FOUND, false, CLIENT_STATE_REMOTE_REGISTER, 0},
  };
  for (const CASE& c : cases) {
    SetUp();
    // Dialog 14 marks the GPS cases, which use row 4 (SNGP) and tab 8. Every other case uses row 0
    // and tab 0. Dialog 19 is outside the dialogs handled and leaves the row registering.
    const bool gps = c.dialog == 14;
    const U32 row = gps ? 4 : 0;
    Choose(gps ? "SNGP" : "SN2D", UNIT_A, 1000);
    // Set for every case, so each case resets it. It is true only for "GPS disconnect with a GPS
    // here", where the disconnect leaves the row connected and no dialog appears.
    T_SLP_CLIENT_vSetLocalSourceAvailable(4, strstr(c.what, "GPS here") != nullptr);
    if (c.connect) Connected(row);
    Lost(c.dialog, c.reason, 2000);
    EXPECT_EQ(T_SLP_CLIENT_eRowState(row), c.to) << c.what;
    // The GPS dialogs belong to the GPS tab.
    EXPECT_EQ(T_ETHERNET_u32ShownDialog(gps ? 8 : 0), c.shown) << c.what;
  }
  // Nothing chosen: a disconnect changes nothing.
  SetUp();
  Lost(10, CONNECTION_LOST_DISCONNECT, 2000);
  EXPECT_EQ(T_SLP_CLIENT_eRowState(0), CLIENT_STATE_UNSELECTED);
  EXPECT_EQ(T_ETHERNET_u32ShownDialog(0), 0u);
}

TEST_F(SlpConnect, AServerNotAdvertisedWaitsAndIsReportedOnceAfterTheFirst75Seconds) {
  // Unit B (000009) is not in the directory, so choosing it leaves row 1 disconnected at once, and
  // managing the row returns FALSE with nothing sent.
  const U32 unitB = 0x000009;
  Choose("SNDI", unitB, 1000);
  EXPECT_EQ(T_SLP_CLIENT_eRowState(1), CLIENT_STATE_REMOTE_DISCONNECTED);
  EXPECT_FALSE(T_SLP_CLIENT_bManageNetworkConnection(1, 2000));
  EXPECT_TRUE(Sent().empty());
  // The first missing-peer warning may come only at 75000. At 74999 nothing is shown, and at 75000
  // dialog 2 appears on tab 1.
  EXPECT_FALSE(T_SLP_CLIENT_bCheckForPeersAndWarn(74999));
  EXPECT_EQ(T_ETHERNET_u32ShownDialog(1), 0u);
  EXPECT_TRUE(T_SLP_CLIENT_bCheckForPeersAndWarn(75000));
  EXPECT_EQ(T_ETHERNET_u32ShownDialog(1), 2u);
  EXPECT_EQ(T_ETHERNET_u32ShownDialog(0), 0u);  // nothing chosen
  // After the user dismisses it, a later check does not show it again.
  T_ETHERNET_vDismissDialogByMessage(2);
  EXPECT_FALSE(T_SLP_CLIENT_bCheckForPeersAndWarn(80000));
  EXPECT_EQ(T_ETHERNET_u32ShownDialog(1), 0u);
}

TEST_F(SlpConnect, AClientSilentFor40SecondsIsReportedOnceToPingTemperatureAndNmea) {
  std::vector<std::string> dir = kUnitA;
  dir.push_back(Entry("client", "base", "127.0.0.2", 49152, UNIT_A));
  SetDirectory(dir);
  const U32 before = T_SLP_CLIENT_u32TrackedClients();
  // Adding the client entry and updating at 1000 starts tracking it.
  T_SLP_CLIENT_vUpdateClients(1000);
  EXPECT_EQ(T_SLP_CLIENT_u32TrackedClients(), before + 1);
  SetDirectory(kUnitA);
  // The client is gone from the directory. At 41000, 40000 ms after it was last seen, it is not
  // yet reported. At 41001 it is reported once to ping, NMEA and temperature, in drain order.
  T_SLP_CLIENT_vUpdateClients(41000);
  EXPECT_TRUE(Sent().empty());
  T_SLP_CLIENT_vUpdateClients(41001);
  const std::vector<SENT> sent = Sent();
  ASSERT_EQ(sent.size(), 3u) << Describe(sent);
  const MBOX order[3] = {M_PING, M_NMEA, M_WTEMP};  // as drained
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[i].mbox, order[i]);
    EXPECT_EQ(sent[i].group, "timeout");
    EXPECT_EQ(sent[i].ip, inet_addr("127.0.0.2"));
    EXPECT_EQ(sent[i].port, 49152u);
  }
  // No repeat report follows, even much later.
  T_SLP_CLIENT_vUpdateClients(90000);
  EXPECT_TRUE(Sent().empty());
  // Back again: tracked again (the same entry), reported again when gone.
  SetDirectory(dir);
  T_SLP_CLIENT_vUpdateClients(91000);
  // The count stays at before + 1, so the returning client takes up one tracked entry again
  // instead of adding another. Its report comes at 131001, 40001 ms after 91000.
  EXPECT_EQ(T_SLP_CLIENT_u32TrackedClients(), before + 1);
  SetDirectory(kUnitA);
  T_SLP_CLIENT_vUpdateClients(131001);
  EXPECT_EQ(Sent().size(), 3u);
  // A crowd: at most nine are tracked.
  std::vector<std::string> crowd;
  // Twelve clients (i from 10 to 21) are offered, and only nine are tracked.
  for (int i = 10; i < 22; ++i) {
    const std::string a = "127.0.1." + std::to_string(i);
    crowd.push_back(Entry("client", "base", a.c_str(), 49152, (U32)i));
  }
  SetDirectory(crowd);
  T_SLP_CLIENT_vUpdateClients(140000);
  EXPECT_EQ(T_SLP_CLIENT_u32TrackedClients(), 9u);
  // Drains whatever the crowd produced so that nothing is left in the mailboxes afterwards.
  Sent();
}

}  // namespace

namespace {

// The radar master as the other units find it, one search cycle after
// another: advertised in normal operation, in the simulator, with
// malformed or missing attributes, then withdrawn (the entry gone from the
// directory the next cycle builds). The radar stream is asked for by group
// and port, and left again.
TEST(SlpRadarMaster, FoundWhileAdvertisedAndGoneOnceWithdrawn) {
  const std::string master = Entry("radarMaster", "base", "127.0.0.2", 50112, UNIT_A,
                                   ",(multicastaddress=239.1.0.2),(unitState=Normal)");
  // Each case gives a directory and what the lookup is expected to return: the found flag, the
  // server and group strings, and the unit state.
  struct CASE {
    const char* what;
    std::vector<std::string> directory;
    BOOLEAN found;
    const char *server, *group;
    U32 state;
  } cases[] = {
      {"normal operation", {kUnitA[0], master}, TRUE, "127.0.0.2", "239.1.0.2", STATE_NORMAL_RUN},
      {"simulator",
       {Entry("radarMaster", "base", "127.0.0.2", 50112, UNIT_A, ",(multicastaddress=239.1.0.2),(unitState=Simulation)")},
       TRUE, "127.0.0.2", "239.1.0.2", STATE_SIMULATION},
      {"the first of two masters",
       {master, Entry("radarMaster", "base", "127.0.0.9", 50112, 9, ",(multicastaddress=239.1.0.9),(unitState=Normal)")},
       TRUE, "127.0.0.2", "239.1.0.2", STATE_NORMAL_RUN},
      {"malformed group",
       {Entry("radarMaster", "base", "127.0.0.2", 50112, UNIT_A, ",(multicastaddress=239.1.0.256),(unitState=Normal)")},
       TRUE, "127.0.0.2", "0.0.0.0", STATE_NORMAL_RUN},
      {"no state", {Entry("radarMaster", "base", "127.0.0.2", 50112, UNIT_A, ",(multicastaddress=239.1.0.2)")}, FALSE,
       "127.0.0.2", "239.1.0.2", STATE_SIMULATION},
      {"withdrawn", {kUnitA[0], kUnitA[2]}, FALSE, "-", "-", STATE_SIMULATION},
  };
  for (const CASE& c : cases) {
    SetDirectory(c.directory);
    // The 16-char buffers fit a dotted IPv4 address with its terminator. The "-" marks whether the
    // lookup wrote anything. In the withdrawn case both keep "-", while state is still expected to
    // read STATE_SIMULATION.
    char server[16] = "-", group[16] = "-";
    U32 state = 0;
    EXPECT_EQ(T_SLP_CLIENT_bFindRadarMasterService(server, group, &state), c.found) << c.what;
    EXPECT_STREQ(server, c.server) << c.what;
    EXPECT_STREQ(group, c.group) << c.what;
    EXPECT_EQ(state, c.state) << c.what;
  }
  // No directory at all (the network went down).
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  char server[16] = "-", group[16] = "-";
  U32 state = 0;
  EXPECT_FALSE(T_SLP_CLIENT_bFindRadarMasterService(server, group, &state));

  // The stream mails are read straight from M_SUDPIN rather than through Sent, because mailBox,
  // isRaw and isMultiPacket must be checked as well. The drain before ensures that only these two
  // mails are counted.
  Sent();
  EXPECT_TRUE(T_SLP_CLIENT_bRegisterForRadarMulticast("239.1.0.2", 50113, TRUE));
  EXPECT_TRUE(T_SLP_CLIENT_bRegisterForRadarMulticast("239.1.0.2", 50113, FALSE));
  std::vector<SENT> sent;
  while (void* p = L_MBOX_Receive(M_SUDPIN)) {
    const auto* r = (const MSG_SUDP_IN_REGISTER*)p;
    // An ASSERT inside the loop ends the test at the first mail with another command, leaving the
    // rest unread.
    ASSERT_EQ(r->Header.Cmd, CMD_ID_SUDP_IN_REGISTER);
    EXPECT_EQ(r->mailBox, (U32)M_RADAR_CLIENT);
    EXPECT_EQ(r->isRaw, 1u);
    EXPECT_EQ(r->isMultiPacket, 1u);
    sent.push_back({M_SUDPIN, (BOOLEAN)r->doRegister, 0, r->port, 0, r->mcastAddress});
    H_MEMORY_vDumpMail(p);
  }
  ASSERT_EQ(sent.size(), 2u) << Describe(sent);
  EXPECT_TRUE(sent[0].reg);
  EXPECT_FALSE(sent[1].reg);
  for (const SENT& s : sent) {
    EXPECT_EQ(s.port, 50113u);
    EXPECT_EQ(s.group, "239.1.0.2");
  }
}

}  // namespace
