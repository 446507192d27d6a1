// Threading test: also runs under ThreadSanitizer.
// The unit's NMEA 0183 output as the far end of port 0 reads it: four
// output cycles (the whole rotation) per case, every checksum verified by
// gpsdecode (which passes on only packets with a good checksum), the fields
// read back by the test's own parser, and the sentences as read there fed
// to gpsd, which turns them into values independently of both.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <initializer_list>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "source/common/nav_types.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/dd_uart.h"
#include "source/core/h_database.h"
#include "source/navcalc/nv_calc.h"
#include "source/serial/serial_install.h"
#include "source/serial/t_nmea.h"
#include "source/serial/t_uart.h"
#include "source/ui/ui_upcalls.h"
#include "tests/lsvc/run_as_task.h"
#include "tests/serial/serial_peer.h"
#include "tests/support/db_test_env.h"
#include "tests/support/gpsd_decode.h"
#include "tests/support/gpsdecode_check.h"
#include "tests/support/wait_for.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

void SetF(const char* k, double v, DATA_TYPE t = D_FLOAT) {
  (void)H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), (F32)v, P_NORMAL, t, nullptr,
                                          DB_NO_TIMEOUT);
}
void SetU(const char* k, U32 v) {
  (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL, D_UNITS, nullptr,
                                        DB_NO_TIMEOUT);
}
void SetS(const char* k, S32 v) {
  (void)H_DATABASE_bUpdateEverythingS32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL, D_SIGNED32, nullptr,
                                        DB_NO_TIMEOUT);
}
void Invalidate(const char* k) { H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(k[0], k[1], k[2], k[3])); }

POINT Metres(double lat, double lon) {
  const POSITION p{lat, lon};
  POINT m{};
  (void)nv_DegrToMeter(&p, &m);
  return m;
}

void vName(U16 id, char* name, U32 limit) { snprintf(name, limit < 13 ? limit : 13, id == 1 ? "HOME,PORT" : "BUOY 7"); }
void vWaypoint(U16 id, WAYPOINT* wp) {
  *wp = WAYPOINT{};
  if (id == 2) wp->pt = Metres(48.5, 11.75);
}

// The sentences of four output cycles, as sent.
std::vector<std::string> Cycle(const SerialPeer& p0) {
  as_task::Run(TASK_NMEATASK, [] {
    for (int i = 0; i < 4; ++i) T_NMEA_vHandleTransmit();
  });
  std::string got;
  // Everything sent ends with the last cycle's RMB/RMC or DPT line, once the
  // port's transmit queue has run empty (a loaded machine may keep the
  // sending task from it for longer than any pause between lines).
  const QUEUE transmit = (QUEUE)T_UART_nGetQueue(0, TRUE);  // port 0, where the sentences go
  WaitFor([&] {
    got += p0.ReadFor(100);
    return L_QUEUE_Inquire(transmit) == 0 && !got.empty() && got.size() >= 2 &&
           got.compare(got.size() - 2, 2, "\r\n") == 0 && p0.ReadFor(150).empty();
  });
  std::vector<std::string> lines;
  std::istringstream in(got);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// Fields of the sentence of that type in the cycle (without "$" and "*hh").
std::vector<std::string> Fields(const std::vector<std::string>& lines, const std::string& type) {
  for (const std::string& l : lines) {
    if (l.compare(1, 5, "IN" + type) != 0) continue;
    std::vector<std::string> f;
    std::stringstream s(l.substr(1, l.find('*') - 1));
    for (std::string x; std::getline(s, x, ',');) f.push_back(x);
    if (!l.empty() && l[l.find('*') - 1] == ',') f.push_back("");
    return f;
  }
  return {};
}

// Equal fields; positions (dddmm.mmmm) within 0.002 minutes, the
// resolution of the stored Mercator metres.
bool Same(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == want[i]) continue;
    const size_t dot = want[i].find('.');
    if (dot == std::string::npos || want[i].size() - dot != 5 || dot < 4) return false;
    const double g = atof(got[i].c_str()), w = atof(want[i].c_str());
    if (fabs(g - w) > 0.002 || got[i].size() != want[i].size()) return false;
  }
  return true;
}

// The sentences of those types, in the order sent.
std::vector<std::string> OfType(const std::vector<std::string>& lines, std::initializer_list<const char*> types) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    for (const char* t : types) {
      if (l.compare(1, 5, std::string("IN") + t) == 0) out.push_back(l);
    }
  }
  return out;
}

std::string Text(const std::vector<std::string>& f) {
  std::string t;
  for (const std::string& x : f) t += x + ",";
  return t;
}

class NmeaOut : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    DD_UART_vPublish();
    SERIAL_vInstall();
    T_NAV_vCopyWaypointName_Install(&vName);
    T_NAV_vCopyWaypoint_Install(&vWaypoint);
    ASSERT_EQ(L_TASK_Start(TASK_UARTTASK), lsSUCCESS);
    ASSERT_TRUE(WaitFor([] {
      U32 v = 0;
      return H_DATABASE_bFetchU32(FCID("TURT"), &v) != FALSE;
    }));
    as_task::Run(TASK_NMEATASK, [] { (void)U_UART_bRegisterForChannel(0, 0, UART_TAKE_OVER); });
    ASSERT_TRUE(WaitFor([] { return T_UART_bChannelIsOwned(0) != FALSE; }));
  }
  void SetUp() override {
    SetU("SNOE", 1);
    SetU("SNGE", 1);
    SetU("SNNE", 1);
    for (const char* k : {"IPFI", "ILAT", "ILON", "IDTM", "IHDG", "ISPD", "INIP", "IDEP", "ITMP"}) Invalidate(k);
  }
  void Fix() {
    SetU("SDST", 0);
    SetS("SLTZ", -330);
    SetU("IPFI", 1);
    const POINT m = Metres(48.1173, 11.5166667);
    SetS("ILAT", m.y);
    SetS("ILON", m.x);
    SetU("IDTM", 1710074119);  // 2024-03-10 12:35:19 UTC
    SetF("IHDG", 54.7, D_HEADING);
    SetF("ISPD", dConvertToInternal(5.5, D_SPEED, U_KNOTS), D_SPEED);
    SetF("IMGV", -3.1);
    SetF("IHDC", 123.4, D_HEADING);
    SetF("IHDM", 126.5, D_HEADING);
    SetU("ISAN", 8);
    SetF("IHDP", 0.9);
    SetF("IALT", dConvertToInternal(545.4, D_DEPTH, U_METRES), D_DEPTH);
  }
  void Navigation(double xteNM) {
    SetU("INIP", 1);
    SetU("IOWP", 1);
    SetU("IDWP", 2);
    SetF("ITRK", 10.0, D_HEADING);
    SetF("IXTE", dConvertToInternal(xteNM, D_DISTANCE, U_NAUT_MILES), D_DISTANCE);
    SetF("IBRG", 12.5, D_HEADING);
    SetF("IDTG", dConvertToInternal(1500.0, D_DISTANCE, U_NAUT_MILES), D_DISTANCE);
    SetF("IDCV", dConvertToInternal(4.0, D_SPEED, U_KNOTS), D_SPEED);
    SetU("IACE", 0);
    SetU("IPPD", 1);
  }
};

// Output on without fix, depth or navigation: the empty forms in the order
// of the four-second rotation, every checksum good.
TEST_F(NmeaOut, EmptyFormsInRotationOrder) {
  const SerialPeer p0(0);
  const std::vector<std::string> lines = Cycle(p0);
  const std::vector<std::string> want = {
      "$INDPT,,*", "$INHDG,,,V,,V*", "$INHDT,,T*", "$INGLL,,,,,,V*", "$INVTG,,T,,M,,N,,K*", "$INMTW,,*",
      "$INDPT,,*", "$INHDG,,,V,,V*", "$INHDT,,T*", "$INRMC,,V,,,,,,,,,*",
      "$INDPT,,*", "$INHDG,,,V,,V*", "$INHDT,,T*", "$INGGA,,,,,,0,,,,,,,,*", "$INZDA,,,,,,*", "$INMTW,,*",
      "$INDPT,,*", "$INHDG,,,V,,V*", "$INHDT,,T*", "$INRMC,,V,,,,,,,,,*"};
  ASSERT_EQ(lines.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[i].substr(0, lines[i].size() - 2), want[i]) << i;
  EXPECT_EQ(TEST_GpsdecodeAccepted(lines), lines);
}

// With a fix and a route: the filled forms with the values set.
TEST_F(NmeaOut, FilledFormsCarryTheValues) {
  Fix();
  Navigation(12.0);
  SetF("IDEP", dConvertToInternal(12.8, D_DEPTH, U_METRES), D_DEPTH);
  SetF("YDPO", dConvertToInternal(0.5, D_DEPTH, U_METRES), D_DEPTH);
  SetF("ITMP", dConvertToInternal(17.5, D_TEMPERATURE, U_CELSIUS), D_TEMPERATURE);
  const SerialPeer p0(0);
  const std::vector<std::string> lines = Cycle(p0);
  EXPECT_EQ(TEST_GpsdecodeAccepted(lines), lines);
  using V = std::vector<std::string>;
  struct ROW {
    const char* type;
    V fields;
  };
  const ROW rows[] = {
      {"RMC", V{"INRMC", "123519", "A", "4807.0380", "N", "01131.0000", "E", "5.5", "54.7", "100324", "3.1", "W"}},
      {"GGA", V{"INGGA", "123519", "4807.0380", "N", "01131.0000", "E", "1", "08", "0.9", "545.4", "M", "", "", "",
                ""}},
      {"GLL", V{"INGLL", "4807.0380", "N", "01131.0000", "E", "123519", "A"}},
      {"VTG", V{"INVTG", "54.7", "T", "57.8", "M", "5.5", "N", "10.2", "K"}},
      {"ZDA", V{"INZDA", "123519", "10", "03", "2024", "-05", "30"}},
      {"HDT", V{"INHDT", "123.4", "T"}},
      {"DPT", V{"INDPT", "12.3", "0.5"}},
      {"MTW", V{"INMTW", "17.5", "C"}},
      {"APB", V{"INAPB", "A", "A", "12.000", "L", "N", "V", "A", "10.0", "T", "BUOY 7", "12.5", "T", "12.5", "T"}},
      {"BWR", V{"INBWR", "123519", "4830.0000", "N", "01145.0000", "E", "12.5", "T", "15.6", "M", "1500.000", "N",
                "BUOY 7"}},
      {"RMB", V{"INRMB", "A", "9.990", "L", "HOME PORT", "BUOY 7", "4830.0000", "N", "01145.0000", "E", "999.900", "12.5",
                "4.0", "V"}},
  };
  for (const ROW& row : rows) {
    EXPECT_TRUE(Same(Fields(lines, row.type), row.fields)) << Text(Fields(lines, row.type)) << " / " << Text(row.fields);
  }
  // A cross-track error to the right is steered left, and the reverse.
  Navigation(-0.25);
  const std::vector<std::string> right = Cycle(p0);
  EXPECT_EQ(Fields(right, "APB")[3], "0.250");
  EXPECT_EQ(Fields(right, "APB")[4], "R");
}

// A fix without a heading sensor: the heading fields of HDG and HDT stay
// empty (a 0.0 would be a heading of north); the rest of HDG is sent.
TEST_F(NmeaOut, NoHeadingSensorNoHeading) {
  Fix();
  H_DATABASE_vDeleteEntry(FCID("IHDC"));
  H_DATABASE_vDeleteEntry(FCID("IHDM"));
  const SerialPeer p0(0);
  const std::vector<std::string> lines = Cycle(p0);
  EXPECT_EQ(TEST_GpsdecodeAccepted(lines), lines);
  EXPECT_EQ(Fields(lines, "HDT"), (std::vector<std::string>{"INHDT", "", "T"}));
  const std::vector<std::string> hdg = Fields(lines, "HDG");
  ASSERT_EQ(hdg.size(), 6u) << Text(hdg);
  EXPECT_EQ(hdg[1], "");
  EXPECT_EQ(hdg[4], "3.1");
  EXPECT_EQ(hdg[5], "W");
}

// gpsd, fed the sentences as the far end read them, decodes the values the
// unit was given: without fix or heading it finds none; with them, each
// sentence (on a daemon of its own, nothing merged from another) gives
// back its fields. What gpsd does not report is read by the test's own
// parser in FilledFormsCarryTheValues: DPT (gpsd has no depth), ZDA's local
// zone, the time of day of GGA and GLL (gpsd dates no fix without a date in
// the same sentence), GGA's satellites, and MTW and the
// navigation sentences.
TEST_F(NmeaOut, GpsdDecodesTheValuesSent) {
  if (CGpsdDecoder::sBinary().empty()) {
    GTEST_SKIP() << "gpsd is not installed (Debian package gpsd, tools/install-deps.sh)";
  }
  const std::string folder = s_install.base + "/gpsd";
  std::filesystem::create_directories(folder);
  const SerialPeer p0(0);
  {
    const std::vector<std::string> lines = Cycle(p0);
    const GPSD_DECODED d = TEST_GpsdDecode(folder, lines);
    ASSERT_TRUE(d.complete) << Text(d.reports);
    double mode = -1, v = 0;
    ASSERT_TRUE(TEST_bJsonNumber(d.tpv, "mode", &mode)) << d.tpv;
    EXPECT_LE(mode, 1) << d.tpv;  // no fix
    for (const char* key : {"lat", "lon", "speed", "track", "alt", "altMSL", "magtrack"}) {
      EXPECT_FALSE(TEST_bJsonNumber(d.tpv, key, &v)) << key << " in " << d.tpv;
    }
    EXPECT_EQ(TEST_sJsonString(d.tpv, "time"), "") << d.tpv;
    EXPECT_TRUE(d.headings.empty()) << Text(d.reports);
  }
  Fix();
  const std::vector<std::string> lines = Cycle(p0);
  // Fed: 48.1173 N 11.5166667 E, 2024-03-10 12:35:19 UTC, 5.5 kn over the
  // ground on 54.7 true, variation 3.1 W, 545.4 m above the sea, true
  // heading 123.4. Positions to 0.002 minutes (the stored metres), speeds
  // in metres per second, to the knot's tenth.
  const double kLat = 48.1173, kLon = 11.5166667, kSpeed = 5.5 * 1852.0 / 3600.0;
  const char* kTime = "2024-03-10T12:35:19.000Z";
  struct VALUE {
    const char* key;
    double want;
    double within;
  };
  struct GROUP {
    const char* what;
    std::initializer_list<const char*> types;
    const char* time;  // "" where gpsd gives none
    std::vector<VALUE> values;
    std::vector<VALUE> sky;  // of the satellite summary
  };
  const VALUE lat{"lat", kLat, 4e-5}, lon{"lon", kLon, 4e-5};
  const GROUP groups[] = {
      {"RMC", {"RMC"}, kTime,
       {{"mode", 2, 0}, lat, lon, {"speed", kSpeed, 0.003}, {"track", 54.7, 0.05}, {"magvar", -3.1, 0.05}},
       {}},
      {"GGA", {"GGA"}, "", {{"mode", 3, 0}, lat, lon, {"altMSL", 545.4, 0.05}}, {{"hdop", 0.9, 0.005}}},
      {"GLL", {"GLL"}, "", {{"mode", 2, 0}, lat, lon}, {}},
      // VTG has no position of its own: after a GLL, which has no motion.
      {"GLL and VTG", {"GLL", "VTG"}, "",
       {{"speed", kSpeed, 0.003}, {"track", 54.7, 0.05}, {"magtrack", 57.8, 0.05}},
       {}},
      {"ZDA", {"ZDA"}, kTime, {}, {}},
  };
  for (const GROUP& g : groups) {
    const std::vector<std::string> fed = OfType(lines, g.types);
    ASSERT_GE(fed.size(), g.types.size()) << g.what;  // two RMC a rotation
    const GPSD_DECODED d = TEST_GpsdDecode(folder, fed);
    ASSERT_TRUE(d.complete) << g.what << ": " << Text(d.reports);
    EXPECT_EQ(TEST_sJsonString(d.tpv, "time"), g.time) << g.what << ": " << d.tpv;
    for (const VALUE& v : g.values) {
      double got = 0;
      EXPECT_TRUE(TEST_bJsonNumber(d.tpv, v.key, &got) && fabs(got - v.want) <= v.within)
          << g.what << " " << v.key << ": " << d.tpv;
    }
    for (const VALUE& v : g.sky) {
      double got = 0;
      EXPECT_TRUE(TEST_bJsonNumber(d.sky, v.key, &got) && fabs(got - v.want) <= v.within)
          << g.what << " " << v.key << ": " << d.sky;
    }
  }
  // Every heading sentence of the rotation, one heading report each.
  const std::vector<std::string> hdt = OfType(lines, {"HDT"});
  ASSERT_EQ(hdt.size(), 4u);
  const GPSD_DECODED d = TEST_GpsdDecode(folder, hdt);
  ASSERT_TRUE(d.complete) << Text(d.reports);
  EXPECT_EQ(d.headings, std::vector<double>(4, 123.4)) << Text(d.reports);
}

// GPS sentences off: the navigation sentences go out empty, as they need a
// valid fix; no route: none at all.
TEST_F(NmeaOut, NavigationSentencesNeedAFixAndARoute) {
  Fix();
  Navigation(1.0);
  SetU("SNGE", 0);
  const SerialPeer p0(0);
  std::vector<std::string> lines = Cycle(p0);
  EXPECT_EQ(Fields(lines, "APB"), (std::vector<std::string>{"INAPB", "A", "V", "", "", "", "V", "V", "", "", "", "", "",
                                                          "", ""}));
  EXPECT_EQ(Fields(lines, "RMB").size(), 14u);
  EXPECT_EQ(Fields(lines, "RMC").size(), 0u);
  SetU("SNGE", 1);
  Invalidate("INIP");
  lines = Cycle(p0);
  for (const char* t : {"APB", "BWR", "RMB"}) EXPECT_TRUE(Fields(lines, t).empty()) << t;
  EXPECT_FALSE(Fields(lines, "RMC").empty());
}

}  // namespace
