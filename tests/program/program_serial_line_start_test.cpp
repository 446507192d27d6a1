// Serial port 0 hands itself to the factory in-line test only on a "?" that
// begins a line, and only while no task owns it outright: NMEA and AIS
// sentences with "?" inside them, written into the port's pseudo-terminal,
// leave the unit running with its keys (MENU still opens a menu); once the
// unit runs, the NMEA task owns the port and "?" at a line start is its
// input. A flood of input then finds the port's receive queue full at most
// a few times in the trace, however long it lasts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "source/core/dd_key.h"
#include "tests/support/port0.h"
#include "tests/support/unit_session.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What remains of the unit's output on port 0 without the commands that
// identify and configure a receiver (sentences of the receivers' own
// protocols and u-blox binary frames), which follow the sentences it hears.
// A command that one read cuts off is kept for the next.
class CWithoutReceiverCommands {
 public:
  std::string operator()(const std::string& read) {
    const std::string out = carry_ + read;
    carry_.clear();
    std::string rest;
    for (size_t at = 0; at < out.size();) {
      const std::string tail = out.substr(at, 5);
      if (tail == "$PUBX" || tail == "$PSRF") {
        const size_t end = out.find("\r\n", at);
        if (end == std::string::npos) {
          carry_ = out.substr(at);
          break;
        }
        at = end + 2;
      } else if (out.compare(at, 2, "\xB5\x62") == 0 || out.substr(at) == "\xB5") {
        const size_t length =
            at + 6 <= out.size() ? 8 + ((size_t)(unsigned char)out[at + 4] | (size_t)(unsigned char)out[at + 5] << 8) : 0;
        if (length == 0 || at + length > out.size()) {
          carry_ = out.substr(at);
          break;
        }
        at += length;
      } else if (at + 5 > out.size() && (std::string("$PUBX").rfind(tail, 0) == 0 || std::string("$PSRF").rfind(tail, 0) == 0)) {
        carry_ = out.substr(at);
        break;
      } else {
        rest.push_back(out[at++]);
      }
    }
    return rest;
  }

 private:
  std::string carry_;
};

TEST(SerialLineStart, QuestionMarkInsideALineLeavesTheUnitAndOneAtALineStartTakesItOver) {
  CUnitSession unit;
  ASSERT_TRUE(unit.Start(TESSIX_BINARY));
  Port0 port;
  ASSERT_TRUE(port.Open(unit.Folder() + "/cwd"));
  ASSERT_TRUE(unit.StartSimulator()) << unit.Output();
  ASSERT_TRUE(unit.WaitForLine("UART: port 0 signals semaphore", 10000)) << unit.Output();
  // At run start the NMEA task takes port 0 over and asks a receiver that
  // talks binary for NMEA output (its switch frame, A0 A2 ... B0 B3).
  ASSERT_TRUE(unit.WaitForLine("NMEA: running in system state", 10000)) << unit.Output();
  const std::string frame = port.Read(3000, "\xB0\xB3");
  ASSERT_EQ(frame.size(), 32u);
  EXPECT_EQ(frame.substr(0, 4), std::string("\xA0\xA2\x00\x18", 4));
  EXPECT_EQ(frame.substr(30), "\xB0\xB3");
  ASSERT_TRUE(unit.WaitForLine("UART: port 0 taken over by task 19", 5000)) << unit.Output();

  // Sentences as a receiver sends them, each a whole line; the "?" is never
  // a line's first byte. The first line end ends the discarded start.
  const std::vector<std::string> lines = {
      "!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24\r\n",
      "$GPGGA,1,2?3,4*00\r\n",
      "!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24\r\n",
      "x?\r\n#lid\r\n",  // a mid-line "?", then a command only the in-line test would take
  };
  std::string sent;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& line : lines) sent += line;
  }
  port.Send("\r\n" + sent);
  CWithoutReceiverCommands WithoutReceiverCommands;
  EXPECT_EQ(WithoutReceiverCommands(port.Read(1500)), "");
  const std::string trace = unit.Output();
  EXPECT_EQ(trace.find("UART: port 0 captured"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("INLINETEST: unit taken over"), std::string::npos) << trace;

  // The keys are the unit's: MENU opens a menu, EXIT closes it.
  for (int slot : {DD_SLOT_MENU, DD_SLOT_EXIT}) {
    const U64 pressed = CUnitSession::Now();
    ASSERT_TRUE(unit.Key(slot, 1));
    ASSERT_TRUE(unit.Key(slot, 0));
    CUnitSession::FRAME frame{};
    EXPECT_TRUE(unit.WaitForChangedFrame(pressed, 8000, &frame)) << slot;
    usleep(700000);
  }

  // The port is the NMEA task's outright while its receiver talks: even
  // "?" as the first byte of a line is NMEA input, not the factory tool's
  // (the factory tool connects before the unit runs).
  port.Send("\r?");
  EXPECT_EQ(WithoutReceiverCommands(port.Read(1500)), "");
  EXPECT_EQ(unit.Output().find("INLINETEST: unit taken over"), std::string::npos);

  // A flood on the taken port: a full queue is traced once, then counted.
  const std::string junk(4096, 'z');
  for (int i = 0; i < 256; ++i) port.Send(junk);
  (void)port.Read(1000);
  const size_t full = Count(unit.Output(), "UART: receive queue of port 0 full");
  EXPECT_LE(full, 3u) << unit.Output();
}

}  // namespace
