// A PC tool on serial port 0 of the running unit: once the NMEA task has
// let the port go (no receiver on it), "#" at a line start opens the
// connection and the unit answers the tool's commands byte for byte; the
// line's rate changes keep their order with the replies; navigation data
// travel both ways by XMODEM-1K with lrzsz's rx and sx, and an import broken
// off halfway keeps the store; "#Q" gives the unit back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "source/core/dd_key.h"
#include "tests/support/lrzsz_peer.h"
#include "tests/support/port0.h"
#include "tests/support/unit_session.h"

namespace {

const std::string ACK = "#ACK\n\r";
const std::string NAK = "#NAK\n\r";
const std::string TEST = "#1234567890\r\n";

// Sends the bytes and reads the reply up to and including `until` (the
// expected reply; a command answered with nothing is followed by "#T" and
// its answer, so that anything sent before it shows).
std::string Ask(const Port0& port, const std::string& bytes, const std::string& until) {
  port.Send(bytes);
  std::string got = port.Read(10000, until);
  // Whatever else came with it is part of the answer.
  got += port.Read(100);
  return got;
}

// The acknowledgement of a transfer command: the transfer's own bytes that
// follow are left for the transfer's peer.
std::string AskTransfer(const Port0& port, const std::string& bytes) {
  port.Send(bytes);
  return port.ReadBytes(ACK.size(), 10000);
}

int RunPeer(const Port0& port, const std::string& dir, const std::vector<std::string>& argv) {
  return TEST_nRunLrzsz(port.Fd(), dir, argv);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The navigation data exported by "#e" into the file.
std::string Export(const Port0& port, const std::string& dir, const std::string& name) {
  EXPECT_EQ(AskTransfer(port, "#e\r"), ACK);
  EXPECT_EQ(RunPeer(port, dir, {"rx", "-c", "-b", "-q", name}), 0);
  return ReadFile(dir + "/" + name);
}

U16 Crc16(const std::string& bytes) {
  U16 crc = 0;
  for (unsigned char c : bytes) {
    crc ^= (U16)(c << 8);
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? (U16)(crc << 1 ^ 0x1021) : (U16)(crc << 1);
  }
  return crc;
}

// The bytes sent before each rate change of port 0 ("uart 0: <baud> baud
// after <n> bytes sent"), in order.
std::vector<std::pair<unsigned, unsigned long long>> RateChanges(const std::string& trace) {
  std::vector<std::pair<unsigned, unsigned long long>> changes;
  static const std::regex line("uart 0: ([0-9]+) baud after ([0-9]+) bytes sent");
  for (std::sregex_iterator it(trace.begin(), trace.end(), line), end; it != end; ++it) {
    changes.emplace_back((unsigned)std::stoul((*it)[1]), std::stoull((*it)[2]));
  }
  return changes;
}

TEST(ProgramPcConnect, ToolCommandsRatesAndNavigationDataOverPort0) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  Port0 port;
  ASSERT_TRUE(port.Open(unit.Folder() + "/cwd"));
  ASSERT_TRUE(unit.StartSimulator()) << unit.Output();
  // A waypoint at the boat, while the keys are the unit's.
  ASSERT_TRUE(unit.WaitForLine("NMEA: running in system state", 10000)) << unit.Output();
  ASSERT_TRUE(unit.Key(DD_SLOT_MARK, 1) && unit.Key(DD_SLOT_MARK, 0));
  ASSERT_TRUE(unit.WaitForLine("Waypoint WP001 Created", 10000)) << unit.Output();
  // Without a receiver the NMEA task lets port 0 go after 20 s.
  ASSERT_TRUE(unit.WaitForLine("NMEA: no receiver on UART 0, port released", 40000)) << unit.Output();
  (void)port.Read(200);

  // The first line end ends the line under way; "#" then opens the connection.
  EXPECT_EQ(Ask(port, "\r\n#T\r", TEST), TEST);
  ASSERT_TRUE(unit.WaitForLine("PCC: connected, system state 4 before", 5000)) << unit.Output();

  struct CASE {
    const char* what;
    std::string in, out;
  };
  const std::string longPayload = [] {
    std::string p;
    for (int i = 0; i < 36; ++i) p += "SABC0x0000001F";
    p += "SABC0x00";  // 512 characters: the 513th runs the command
    return p + std::string(600 - p.size(), 'x');
  }();
  const std::string acks36 = [] {
    std::string a;
    for (int i = 0; i < 36; ++i) a += ACK;
    return a;
  }();
  const std::vector<CASE> cases = {
      {"unknown letter", "#X\r", NAK},
      {"no line end after a command without payload", "#Tx\r#T\r", TEST},
      {"missing key", "#Rabcd\r", NAK},
      {"key read, fewer than four characters", "#RSA\r", NAK},
      {"key written", "#sSABC0x0000001E\r", ACK},
      {"key read back", "#RSABC\r", "#SABC0x0000001E\r\n"},
      {"s with four characters reads", "#sSABC\r", "#SABC0x0000001E\r\n"},
      {"f of a missing key", "#fSABD0x00000001\r", NAK},
      {"f of an existing key", "#fSABC0x00000002\r", ACK},
      {"two entries", "#sSABC0x00000003,SABE0x00000004\r", ACK + ACK},
      {"both written", "#RSABE\r#RSABC\r", "#SABE0x00000004\r\n#SABC0x00000003\r\n"},
      {"entry too short", "#sSABC0x1E\r", NAK},
      {"entry without 0x", "#sSABCxx0000001E\r", NAK},
      {"entry with a non-hex digit", "#sSABC0x0000001G\r", NAK},
      {"first entry written, second malformed", "#sSABC0x00000005,SAB\r#RSABC\r", ACK + NAK + "#SABC0x00000005\r\n"},
      {"task key refused", "#sTPCC0x00000003\r#RTPCC\r", NAK + "#TPCC0x00000015\r\n"},
      {"600-character payload cut at 512", "#s" + longPayload + "\r#RSABC\r", acks36 + NAK + "#SABC0x0000001F\r\n"},
      {"wipe of anything else", "#WXYZ\r#T\r", TEST},
      {"storage version", "#C\r", "#2\r\n"},
      {"record versions", "#c\r", "#3,3,3\r\n"},
      // The barometer's, the unit link's, the downriggers' and the weather
      // receiver's drivers register their accessory keys XX01, XX03, XX04
      // and XX05 as they start, found or not; keys written here join them.
      {"only the drivers' own keys", "#A\r", "#01,03,04,05\r\n"},
      {"accessory key", "#sXX060x00000001\r#sXX170x00000001\r#A\r", ACK + ACK + "#01,03,04,05,06,17\r\n"},
  };
  for (const CASE& c : cases) EXPECT_EQ(Ask(port, c.in, c.out), c.out) << c.what;

  const std::string space = Ask(port, "#I\r", ",T:0/50\r\n");
  EXPECT_TRUE(space.rfind("#W:1/3000,G:", 0) == 0) << space;
  EXPECT_NE(space.find(",R:0/50,T:0/50\r\n"), std::string::npos) << space;
  const std::string version = Ask(port, "#V\r", "\r\n");
  EXPECT_TRUE(std::regex_match(version, std::regex("#Ver\\.[^;]+;Dat\\.[^;]*;Rev\\.[^;]*;Spd\\.[^;]*\r\n"))) << version;

  // Keys during a connection only click.
  ASSERT_TRUE(unit.Key(DD_SLOT_MENU, 1) && unit.Key(DD_SLOT_MENU, 0));
  EXPECT_EQ(Ask(port, "#T\r", TEST), TEST);

  // Rates: "n" answers at the old rate, then switches; "b" switches first.
  const size_t before = RateChanges(unit.Output()).size();
  EXPECT_EQ(Ask(port, "#n\r", ACK), ACK);
  EXPECT_EQ(Ask(port, "#b\r", ACK), ACK);
  EXPECT_EQ(Ask(port, "#n\r", ACK), ACK);
  for (int i = 0; i < 100 && RateChanges(unit.Output()).size() < before + 3; ++i) {
    (void)unit.WaitForLine("a line never written", 50);
  }
  const auto changes = RateChanges(unit.Output());
  ASSERT_EQ(changes.size(), before + 3) << unit.Output();
  const auto& n1 = changes[before];
  const auto& b = changes[before + 1];
  const auto& n2 = changes[before + 2];
  EXPECT_EQ(n1.first, 38400u);
  EXPECT_EQ(b.first, 115200u);
  EXPECT_EQ(n2.first, 38400u);
  EXPECT_EQ(b.second, n1.second) << "b switched after its answer";
  EXPECT_EQ(n2.second, b.second + 2 * ACK.size()) << "n switched before its answer";

  // Navigation data: the export, an import of a stream without records
  // (nothing taken: the store is kept), the first export imported back and
  // exported again.
  const std::string dir = unit.Folder();
  const std::string one = Export(port, dir, "one.dat");
  ASSERT_GE(one.size(), 1024u);
  std::ofstream(dir + "/empty.dat", std::ios::binary) << std::string(1024, 26);
  const std::vector<std::pair<std::string, std::string>> imports = {{"empty.dat", "#W:1/3000,"},
                                                                     {"one.dat", "#W:1/3000,"}};
  for (const auto& [file, waypoints] : imports) {
    EXPECT_EQ(AskTransfer(port, "#E\r"), ACK);
    EXPECT_EQ(RunPeer(port, dir, {"sx", "-k", "-q", file}), 0) << file;
    // The command after the transfer is read once the import is over.
    const std::string space = Ask(port, "#I\r", ",T:0/50\r\n");
    EXPECT_EQ(space.rfind(waypoints, 0), 0u) << file << ": " << space;
  }
  EXPECT_EQ(Export(port, dir, "again.dat"), one) << "exported again byte for byte";

  // An import broken off after its first block keeps the store.
  EXPECT_EQ(AskTransfer(port, "#E\r"), ACK);
  EXPECT_NE(port.Read(10000, "C").find('C'), std::string::npos);
  std::string block = one.substr(0, 1024);
  const U16 crc = Crc16(block);
  port.Send(std::string("\x02\x01\xFE", 3) + block + std::string{(char)(crc >> 8), (char)(crc & 0xFF)});
  EXPECT_NE(port.Read(10000, "\x06").find('\x06'), std::string::npos);
  port.Send(std::string("\x18\x18\x18", 3));
  ASSERT_TRUE(unit.WaitForLine("PCC: navigation data import broken off, the store is kept", 20000)) << unit.Output();
  (void)port.Read(300);
  const std::string kept = Ask(port, "#I\r", ",T:0/50\r\n");
  EXPECT_TRUE(kept.rfind("#W:1/3000,", 0) == 0) << kept;

  // "#Q" gives the unit back to the simulation.
  EXPECT_EQ(Ask(port, "#Q\r", ACK), ACK);
  ASSERT_TRUE(unit.WaitForLine("PCC: disconnected, back to system state 4", 5000)) << unit.Output();
  EXPECT_EQ(Ask(port, "\r\n#T\r", TEST), TEST) << "a new connection";
}

}  // namespace
