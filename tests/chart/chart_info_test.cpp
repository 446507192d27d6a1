// Threading test: also runs under ThreadSanitizer.
// The chart-info task driven through its mailbox: the Chart Info jumps of
// the cursor to the nearest port, tide or current station and AIS target
// (across the date line, with a chart offset, on equal distances, with
// nothing to find), the notes and clicks of a failed jump, the port-info
// decision and the requests the task posts to itself.
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "source/base/cmd_id.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/lsvc/lsvc_upcalls.h"
#include "source/chart/chart_upcalls.h"
#include "source/nav/nav_upcalls.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_info.h"
#include "source/core/h_database.h"
#include "source/navcalc/nv_calc.h"
#include "source/serial/ais_targets.h"
#include "source/ui/ui_upcalls.h"
#include "tests/chartsvc/port_table_env.h"
#include "tests/support/db_test_env.h"
#include "tests/support/wait_for.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();

FOURCHARID K(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }
void SetS32(const char* key, S32 v) {
  H_DATABASE_bUpdateEverythingS32(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void SetBool(const char* key, BOOLEAN v) {
  H_DATABASE_bUpdateEverythingBoolean(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void SetFloat(const char* key, F32 v) {
  H_DATABASE_bUpdateEverythingFloat(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
S32 S32Key(const char* key) {
  S32 v = -12345;
  return H_DATABASE_bFetchS32(K(key), &v) ? v : -12345;
}
F32 FloatKey(const char* key) {
  F32 v = -999.0f;
  return H_DATABASE_bFetchFloat(K(key), &v) ? v : -999.0f;
}
POINT Mercator(double lat, double lon) {
  POSITION p{lat, lon};
  POINT m{0, 0};
  nv_DegrToMeter(&p, &m);
  return m;
}

// What the task asked of the info layer and the navigation notes.
std::mutex s_lock;
std::vector<std::string> s_events;
void Record(const std::string& e) {
  std::lock_guard<std::mutex> g(s_lock);
  s_events.push_back(e);
}
std::vector<std::string> Events() {
  std::lock_guard<std::mutex> g(s_lock);
  return s_events;
}
void vFill(const POINT* p, const POSITION*) { Record("fill " + std::to_string(p->x) + " " + std::to_string(p->y)); }
void vNote(DB_TEXT_RECORD t, const char*, BOOLEAN) { Record(std::string("note ") + t[0]); }
void vReset(U32 u) { Record("reset " + std::to_string(u)); }
void vPilot(const POINT* p) { Record("pilot " + std::to_string(p->x) + " " + std::to_string(p->y)); }
void vPhoto(const POINT* p, const POSITION*, BOOLEAN port) {
  Record("photo " + std::to_string(p->x) + " " + std::to_string(p->y) + " port " + std::to_string((int)port));
}

// The port the info layer finds at a point: one port within 100 m.
POINT s_port{0, 0};
bool s_bPortExists = false;
std::atomic<bool> s_bPilotBook{false}, s_bPhoto{false};
BOOLEAN bPortAt(const POINT* p, POINT* port, U32* code) {
  if (!s_bPortExists || std::abs(p->x - s_port.x) > 100 || std::abs(p->y - s_port.y) > 100) return FALSE;
  *port = s_port;
  *code = 7;
  return TRUE;
}
BOOLEAN bPilot(const POINT*, U32) { return s_bPilotBook ? TRUE : FALSE; }
BOOLEAN bPhotoNear(const POSITION*, BOOLEAN) { return s_bPhoto ? TRUE : FALSE; }

// The port-services tables of the charts, on generated databases.
using porttable::SiteAt;
std::unique_ptr<BPTABLE> s_tables[CHART_MAX_CHARTS];
void SetSites(S32 chart, const std::vector<SiteAt>& sites) {
  static int files = 0;
  g_pPortPagesTable[chart] = nullptr;
  if (sites.empty()) return;
  s_tables[chart] = porttable::Table(sites, "info_ports" + std::to_string(files++) + ".zv2");
  ASSERT_NE(nullptr, s_tables[chart]);
  g_pPortPagesTable[chart] = s_tables[chart].get();
}
void ClearSites() {
  for (S32 i = 0; i < CHART_MAX_CHARTS; i++) g_pPortPagesTable[i] = nullptr;
}

// Sends a message the task disposes of unread and waits until it did:
// everything sent before has been handled.
void Sync() {
  auto* msg = (GENERIC_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
  memset(msg, 0, sizeof *msg);
  msg->Cmd = CMD_ID_WRITE_TO_NVR;
  ASSERT_EQ(L_MBOX_SendWait(M_CHART_INFO, msg, 3, SEMA_MBOX_CHART), lsSUCCESS);
  H_MEMORY_vFree(msg);
}

int Clicks(SEMA sema) {
  int n = 0;
  while (L_SEMA_WaitTicks(sema, 0) == lsSUCCESS) n++;
  return n;
}

void StartTask() {
  static bool started = false;
  if (started) return;
  started = true;
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  T_CHART_INFO_vMain_Install(&T_CHART_INFO_vTask);
  T_NAV_INFO_vFill_Install(&vFill);
  T_NAV_vSetNavUINote_Install(&vNote);
  T_NAV_INFO_vReset_Install(&vReset);
  T_NAV_INFO_vOpenPilotBook_Install(&vPilot);
  T_NAV_INFO_vOpenPanoramicPhoto_Install(&vPhoto);
  T_NAV_INFO_bGetPortAtCursor_Install(&bPortAt);
  T_NAV_INFO_bPortHasPilotBookEntry_Install(&bPilot);
  T_NAV_INFO_bSearchForPhoto_Install(&bPhotoNear);
  ASSERT_EQ(L_MBOX_DefineSema(M_CHART_INFO, SEMA_MBOX_CHART_INFO), lsSUCCESS);
  ASSERT_EQ(L_TASK_Start(TASK_CHARTINFOTASK), lsSUCCESS);
  ASSERT_TRUE(WaitFor([] { return L_SEMA_GetWaitingTaskID(SEMA_MBOX_CHART_INFO) == TASK_CHARTINFOTASK; }));
}

class ChartInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTask();
    ClearSites();
    {
      std::lock_guard<std::mutex> g(s_lock);
      s_events.clear();
    }
    SetS32("SCON", 0);
    SetS32("SCOT", 0);
    SetBool("ICAC", FALSE);
    SetS32("ICLT", 0);
    SetS32("ICLN", 0);
    s_bPortExists = false;
    s_bPilotBook = false;
    s_bPhoto = false;
    (void)Clicks(SEMA_KEYCLICK_GOOD);
    (void)Clicks(SEMA_KEYCLICK_BAD);
  }
  static void Boat(double lat, double lon) {
    const POINT b = Mercator(lat, lon);
    H_DATABASE_bUpdateEverythingS32(K("ILAT"), b.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(K("ILON"), b.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NO_TIMEOUT);
    SetFloat("IHDG", 45.0f);
  }
  // The menu action of a selection, then both the selection and the
  // request it posts handled.
  static void Choose(void (*action)(void)) {
    action();
    Sync();
    Sync();
  }
};

TEST_F(ChartInfo, TaskRegistersItsMailbox) { EXPECT_EQ(M_CHART_INFO, (MBOX)S32Key("TCIN")); }

TEST_F(ChartInfo, WithoutAFixNothingMoves) {
  // Runs before any test gives the boat a position.
  SetSites(3, {{porttable::kPort, Mercator(0.1, 0.0)}});
  Choose(&T_CHART_INFO_vChartInfoNearestPort);
  EXPECT_EQ(0, S32Key("ICLT"));
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(1, Clicks(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(0, Clicks(SEMA_KEYCLICK_GOOD));
}

TEST_F(ChartInfo, NearestSiteMovesTheCursor) {
  struct Case {
    const char* name;
    void (*action)(void);
    double boatLat, boatLon;
    S32 scon;                     // chart offset in x
    std::vector<SiteAt> chart3;  // sites of chart 3
    std::vector<SiteAt> chart7;  // sites of chart 7
    POINT expect;                // the site the cursor lands on
  };
  const POINT eastOfLine = Mercator(10.0, 179.95), westOfLine = Mercator(10.0, -179.95);
  const POINT farEast = Mercator(10.0, 179.5);
  const POINT north = Mercator(10.2, 20.0), south = Mercator(9.8, 20.0);
    const POINT boat = Mercator(10.0, 20.0);
  const POINT east{boat.x + 20000, boat.y};
  const Case cases[] = {
      {"port across the date line", &T_CHART_INFO_vChartInfoNearestPort, 10.0, 179.98, 0,
       {{porttable::kPort, farEast}, {porttable::kPort, westOfLine}}, {}, westOfLine},
      {"offset carries the boat across", &T_CHART_INFO_vChartInfoNearestPort, 10.0, -179.99, -20000,
       {{porttable::kPort, eastOfLine}, {porttable::kPort, Mercator(10.0, -179.5)}}, {}, eastOfLine},
      {"the same place on two cards: the first found", &T_CHART_INFO_vChartInfoNearestPort, 10.0, 20.0, 0,
       {{porttable::kPort, east}}, {{porttable::kPort, east}}, east},
      {"a later card's nearer port", &T_CHART_INFO_vChartInfoNearestPort, 10.0, 20.0, 0,
       {{porttable::kPort, east}}, {{porttable::kPort, {east.x - 1, east.y}}}, {east.x - 1, east.y}},
      {"tide station, ports ignored", &T_CHART_INFO_vChartInfoNearestTide, 10.0, 20.0, 0,
       {{porttable::kPort, Mercator(10.01, 20.0)}, {porttable::kTide, north}}, {}, north},
      {"current station on the second chart", &T_CHART_INFO_vChartInfoNearestCurrent, 10.0, 20.0, 0,
       {{porttable::kTide, north}}, {{porttable::kCurrent, south}}, south},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Boat(c.boatLat, c.boatLon);
    SetS32("SCON", c.scon);
    SetSites(3, c.chart3);
    SetSites(7, c.chart7);
    Choose(c.action);
    const POINT expect = c.expect;
    // The found site with the chart offset taken away again.
    S64 x = (S64)expect.x - c.scon;
    if (x > 20038300) x -= 40076600;
    if (x < -20038300) x += 40076600;
    EXPECT_EQ((S32)x, S32Key("ICLN"));
    EXPECT_EQ(expect.y, S32Key("ICLT"));
    EXPECT_NEAR(45.0f, FloatKey("ICHD"), 1e-6);
    POSITION deg{};
    const POINT cursor{(S32)x, expect.y};
    nv_MeterToDegr(&cursor, &deg);
    EXPECT_NEAR(deg.lat, FloatKey("ICTD"), 1e-4);
    EXPECT_NEAR(deg.lon, FloatKey("ICND"), 1e-4);
    BOOLEAN active = FALSE;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(K("ICAC"), &active) && active);
    // Ports go through the port-info decision, stations straight to an
    // information request; both end in the info window at the site.
    EXPECT_EQ(std::vector<std::string>{"fill " + std::to_string(x) + " " + std::to_string(expect.y)}, Events());
    EXPECT_EQ(1, Clicks(SEMA_KEYCLICK_GOOD));
    EXPECT_EQ(0, Clicks(SEMA_KEYCLICK_BAD));
  }
}

TEST_F(ChartInfo, NothingToFindGivesTheNoteAndTheBadClick) {
  struct Case {
    const char* name;
    void (*action)(void);
    bool ais;
    const char* note;
  };
  const Case cases[] = {
      {"no tide stations", &T_CHART_INFO_vChartInfoNearestTide, true,
       "No Tide Station information is available in this chart"},
      {"no ports", &T_CHART_INFO_vChartInfoNearestPort, true, "No Port information is available in this chart"},
      {"AIS display off", &T_CHART_INFO_vChartInfoNearestTargetVessel, false,
       "No target vessel information is available in this chart"},
      {"no AIS targets", &T_CHART_INFO_vChartInfoNearestTargetVessel, true,
       "No target vessel information is available in this chart"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Boat(10.0, 20.0);
    SetBool("SAIS", c.ais ? TRUE : FALSE);
    SetSites(3, {{porttable::kCurrent, Mercator(10.1, 20.0)}});  // a current station only
    Choose(c.action);
    const auto e = Events();
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(std::string("note ") + c.note, e.back());
    EXPECT_EQ(0, S32Key("ICLT"));
    EXPECT_EQ(1, Clicks(SEMA_KEYCLICK_BAD));
  }
}

TEST_F(ChartInfo, NearestTargetVesselMovesTheCursorToIt) {
  Boat(10.0, 20.0);
  SetBool("SAIS", TRUE);
  T_NMEA_vAisInitPool();
  AISPOOL* pool = T_NMEA_pAisPool();
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  const double lats[] = {10.3, 10.05, 9.9};
  for (int i = 0; i < 3; i++) {
    aisTargetINFO& t = pool->TargetStruct[i].aisInfo;
    t.validTarget = TRUE;
    t.MMSI = 100 + (ULONG)i;
    t.Latitude = lats[i];
    t.Longitude = 20.0;
    t.validityFlag[SHIPPOS_FLAG_INDEX] = TRUE;
  }
  pool->NumOfTargets = 3;
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
  // The cursor move itself belongs to the AIS dialogs (their tests check
  // the cursor keys): here, that it is asked for the nearest vessel.
  static ULONG s_mmsi;
  static double s_lat;
  s_mmsi = 0;
  T_NAV_vCursorToAisPoint_Install([](ais_DeviceInfo* p) {
    s_mmsi = p != nullptr ? p->aisInfo.MMSI : 0;
    s_lat = p != nullptr ? p->aisInfo.Latitude : 0.0;
  });
  Choose(&T_CHART_INFO_vChartInfoNearestTargetVessel);
  T_NAV_vCursorToAisPoint_Install(nullptr);
  EXPECT_EQ(s_mmsi, 101u);
  EXPECT_NEAR(10.05, s_lat, 1e-9);
  EXPECT_EQ(0, Clicks(SEMA_KEYCLICK_BAD));
  T_NMEA_vAisInitPool();
}

// The target the cursor moves to is read after the pool's mutex was given
// back: a target dropped from the pool in that moment (the NMEA task
// re-initialising or timing out targets) must not change where the cursor
// goes.
double s_dCursorLatitude = 0;
void CursorAfterThePoolChanged(ais_DeviceInfo* pTarget) {
  T_NMEA_vAisInitPool();  // takes and gives back mutex 68, as the NMEA task does
  s_dCursorLatitude = pTarget != nullptr ? pTarget->aisInfo.Latitude : -1;
}

TEST_F(ChartInfo, TheTargetIsCopiedUnderThePoolsMutex) {
  SetBool("SAIS", TRUE);
  T_NMEA_vAisInitPool();
  AISPOOL* pool = T_NMEA_pAisPool();
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  aisTargetINFO& t = pool->TargetStruct[0].aisInfo;
  t.validTarget = TRUE;
  t.MMSI = 100;
  t.Latitude = 10.05;
  t.Longitude = 20.0;
  t.validityFlag[SHIPPOS_FLAG_INDEX] = TRUE;
  pool->NumOfTargets = 1;
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
  s_dCursorLatitude = 0;
  T_NAV_vCursorToAisPoint_Install(&CursorAfterThePoolChanged);
  const POINT near = Mercator(10.0, 20.0);
  EXPECT_TRUE(T_CHART_INFO_bHandleAisInfoMenu(&near));
  T_NAV_vCursorToAisPoint_Install(nullptr);
  EXPECT_DOUBLE_EQ(10.05, s_dCursorLatitude);
  T_NMEA_vAisInitPool();
}

// The Port Info menu's selections for the cursor (with a chart offset of
// 1000 m east: the port is looked up at the offset cursor).
TEST_F(ChartInfo, PortInfoSelections) {
  struct Case {
    const char* name;
    void (*action)(void);
    bool onPort;
    std::vector<std::string> events;
  };
  const POINT cursor{2000000, 1000000};
  const std::string port = std::to_string(cursor.x + 1000) + " " + std::to_string(cursor.y);
  const std::string at = std::to_string(cursor.x) + " " + std::to_string(cursor.y);
  const Case cases[] = {
      {"pilot book on a port", &T_CHART_INFO_vPortInfoPilotBook, true, {"pilot " + port}},
      {"pilot book away from ports", &T_CHART_INFO_vPortInfoPilotBook, false, {}},
      {"photo on a port", &T_CHART_INFO_vPortInfoPanoramicPhoto, true, {"photo " + port + " port 1"}},
      {"photo away from ports", &T_CHART_INFO_vPortInfoPanoramicPhoto, false, {}},
      {"information at the cursor, not offset", &T_CHART_INFO_vPortInfoInfo, false, {"fill " + at}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SetS32("SCON", 1000);
    SetS32("ICLT", cursor.y);
    SetS32("ICLN", cursor.x);
    SetFloat("ICTD", 10.0f);
    SetFloat("ICND", 20.0f);
    s_port = POINT{cursor.x + 1000, cursor.y};
    s_bPortExists = c.onPort;
    Choose(c.action);
    EXPECT_EQ(c.events, Events());
    EXPECT_EQ(1, Clicks(SEMA_KEYCLICK_GOOD));
  }
}

// The port-info decision at a cursor point (the INFO key's path).
TEST_F(ChartInfo, PortInfoDecision) {
  struct Case {
    const char* name;
    bool onPort, pilot, photo;
    std::vector<std::string> events;
  };
  const POINT cursor{3000000, 2000000};
  const std::string at = std::to_string(cursor.x) + " " + std::to_string(cursor.y);
  const Case cases[] = {
      {"a port with neither pilot book nor photo: the info window", true, false, false, {"fill " + at}},
      {"a port with a pilot book: the Port Info menu", true, true, false, {}},
      {"a port with a photo: the Port Info menu", true, false, true, {}},
      {"no port, a photo: the photo", false, false, true, {"photo " + at + " port 0"}},
      {"no port, no photo: the info window", false, false, false, {"fill " + at}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    s_port = cursor;
    s_bPortExists = c.onPort;
    s_bPilotBook = c.pilot;
    s_bPhoto = c.photo;
    POINT pt = cursor;
    POSITION pos{10.0, 20.0};
    CHART_INFO_vHandlePortInfoMenu(&pt, &pos);
    Sync();
    EXPECT_EQ(c.events, Events());
  }
}

TEST_F(ChartInfo, ChartOffsetWrapsAndClamps) {
  struct Case {
    POINT in;
    S32 scon, scot;
    POINT out;
  };
  const Case cases[] = {
      {{20000000, 0}, 100000, 0, {20100000 - 40076600, 0}},
      {{-20000000, 5}, -100000, 7, {-20100000 + 40076600, 12}},
      {{0, 15433000}, 0, 1000, {0, 15433198}},
      {{0, -15433000}, 0, -1000, {0, -15433198}},
  };
  for (const Case& c : cases) {
    SetS32("SCON", c.scon);
    SetS32("SCOT", c.scot);
    const POINT p = T_CHART_INFO_ptOffset(c.in, FALSE);
    EXPECT_EQ(c.out.x, p.x);
    EXPECT_EQ(c.out.y, p.y);
  }
}

}  // namespace
