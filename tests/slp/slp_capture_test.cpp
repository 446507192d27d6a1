// Threading test: two agents' exchange captured on the loopback interface
// and read back by an independent protocol dissector, which must decode
// every datagram as service location without a malformed packet. Skipped
// where capturing is not permitted or the tools are not installed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "source/slp/slp.h"
#include "../support/lo_capture.h"

namespace {

// The process id spreads the port over 40000 to 59999 (pid 12345 gives 52345), so it always fits
// an unsigned short.
const unsigned short kPort = (unsigned short)(40000 + getpid() % 20000);

// Registration results are ignored here; the return values of SLPReg and SLPDereg are checked
// instead.
void Report(SLPHandle, SLPError, void*) {}
// Every non-null URL is kept whatever the error code, and SLP_TRUE keeps the replies coming.
SLPBoolean Urls(SLPHandle, const char* url, unsigned short, SLPError, void* cookie) {
  if (url) ((std::vector<std::string>*)cookie)->push_back(url);
  return SLP_TRUE;
}
SLPBoolean Texts(SLPHandle, const char* text, SLPError, void* cookie) {
  if (text) ((std::vector<std::string>*)cookie)->push_back(text);
  return SLP_TRUE;
}

TEST(SlpCapture, TheDissectorReadsEveryDatagramOfTwoAgentsExchange) {
  CLoCapture capture;
  std::string why;
  // Without capture rights or tools the test is skipped, and why says which.
  if (!capture.Start(kPort, &why)) GTEST_SKIP() << why;

  ASSERT_EQ(SLPXConfigure(kPort, "127.255.255.255", 100), SLP_OK);
  SLPHandle a, b;
  ASSERT_EQ(SLPXOpenAt("en", "127.0.0.4", &a), SLP_OK);
  ASSERT_EQ(SLPXOpenAt("en", "127.0.0.5", &b), SLP_OK);
  const char* url = "service:gpsStream.strelmon://127.0.0.4:50560/base";
  ASSERT_EQ(SLPReg(a, url, 65535, "", "(service=gpsStream),(instance=base),(address=127.0.0.4),(port=50560),",
                   SLP_TRUE, Report, nullptr),
            SLP_OK);
  std::vector<std::string> found, types, attrs;
  ASSERT_EQ(SLPFindSrvs(b, "service:gpsStream.strelmon", "", "(instance=base)", Urls, &found), SLP_OK);
  ASSERT_EQ(SLPFindSrvTypes(b, "strelmon", "", Texts, &types), SLP_OK);
  ASSERT_EQ(SLPFindAttrs(b, url, "", "port", Texts, &attrs), SLP_OK);
  ASSERT_EQ(SLPAssociateIP(b, "127.0.0.4"), SLP_OK);
  ASSERT_EQ(SLPFindSrvs(b, "service:gpsStream.strelmon", "", "", Urls, &found), SLP_OK);
  ASSERT_EQ(SLPDereg(a, url, Report, nullptr), SLP_OK);
  EXPECT_EQ(found.size(), 2u);
  EXPECT_EQ(types.size(), 1u);
  EXPECT_EQ(attrs, std::vector<std::string>{"(port=50560)"});
  SLPClose(a);
  SLPClose(b);
  // Shutting the agents down before Stop keeps the capture running until their last datagrams are
  // sent.
  SLPXShutdown();

  // The pause lets the final datagrams reach the capture before it stops.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  capture.Stop();

  const std::string decoded = capture.Decoded(true);
  const std::string summary = capture.Decoded(false);
  EXPECT_EQ(decoded.find("Malformed"), std::string::npos) << decoded;
  EXPECT_EQ(decoded.find("[Expert Info (Error"), std::string::npos) << decoded;
  // Every captured datagram is service location, and each kind of message was seen.
  size_t frames = 0, slp = 0;
  std::istringstream lines(summary);
  // Each non-empty line of the summary counts as one captured frame, and every one must name
  // SRVLOC.
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    ++frames;
    if (line.find("SRVLOC") != std::string::npos) ++slp;
  }
  EXPECT_GE(frames, 12u) << summary;
  EXPECT_EQ(slp, frames) << summary;
  // Each kind of message must appear in the detailed decoding.
  for (const char* kind : {"Service Request", "Service Reply", "Service Registration", "Service Acknowledge",
                           "Service Deregister", "Attribute Request", "Attribute Reply", "Service Type Request",
                           "Service Type Reply"})
    EXPECT_NE(decoded.find(kind), std::string::npos) << kind << "\n" << summary;
}

}  // namespace
