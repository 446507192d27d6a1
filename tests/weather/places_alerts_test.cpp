// Places, the point query, the nearest searches, the area summary and the
// alert list: the place chosen for a point, the point's exchange with a
// receiver in the test's thread, the nearest city and weather, the summary
// keys after a round, warnings as advisories appear and change, the
// 2000-entry list and the place pairs read in turn.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "source/common/u_convert.h"
#include "tests/weather/satwx_receiver_fake.h"

namespace {



POINT MM(double lat, double lon) {
  const POSITION p{lat, lon};
  POINT m{};
  (void)nv_DegrToMeter(&p, &m);
  return m;
}

// The place table from the message no sender uses: record i holds its ID,
// a valid day unless listed, and a location of its own.
void Places(const std::vector<int>& noDay = {}) {
  auto* m = static_cast<MSG_SATWX_PLACE_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_PLACE_DATA)));
  m->header.Cmd = CMD_ID_SATWX_PLACE_DATA;
  for (int i = 0; i < SATWX_PLACES; ++i) {
    U8* r = m->au8CityInfo[i];
    r[0] = (U8)(90 + i % 30);
    r[1] = 0;
    r[2] = (U8)(20 + i % 20);
    r[3] = (U8)i;
    r[4] = 2;
  }
  for (int i : noDay) m->au8CityInfo[i][4] = 0;
  T_SATWX_DATA_vHandleMessage(m);
}

// What the view task's mailbox received: commands, with the warnings' codes.
struct Mail {
  std::vector<int> warnings;
  std::vector<MSG_SATWX_INFO_MENU_RESPONSE> menu;
  std::vector<MSG_SATWX_INFO_RESPONSE> info;
};
Mail TakeMail() {
  Mail out;
  while (void* p = L_MBOX_Receive(M_SATWX)) {
    const auto* g = static_cast<const GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_SATWX_WARNING_ALERT) out.warnings.push_back(static_cast<MSG_SATWX_WARNING_ALERT*>(p)->u8AlertType);
    if (g->Cmd == CMD_ID_SATWX_INFO_MENU_RESPONSE) out.menu.push_back(*static_cast<MSG_SATWX_INFO_MENU_RESPONSE*>(p));
    if (g->Cmd == CMD_ID_SATWX_INFO_RESPONSE) out.info.push_back(*static_cast<MSG_SATWX_INFO_RESPONSE*>(p));
    H_MEMORY_vFree(p);
  }
  return out;
}

void Radius(double metres) {
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = FCID("SWLA");
  m->dbValue.fVal = (F32)metres;
  T_SATWX_DATA_vHandleMessage(m);
}

// Slots 0 to 8 around the boat's reference corner (41, -92), valid, with
// the words of a function of (slot, column, row).
template <typename F>
void Ring(F words) {
  DATA_TILE* ring = T_SATWX_DATA_pRing();
  for (int k = 0; k < SATWX_AREA_OF_INTEREST_TILES; ++k) {
    DATA_TILE& t = ring[k];
    memset(&t, 0, sizeof t);
    t.u8Resolution = 16;
    t.posStart = POSITION{41.0 + s_sDataBlockOffsets[k].s8Lat, -92.0 + s_sDataBlockOffsets[k].s8Lon};
    t.u16Index = (U16)k;
    t.flags.bValid = 1;
    for (int c = 0; c < 32; ++c)
      for (int r = 0; r < 32; ++r) t.aData[c][r] = words(k, c, r);
  }
}

U32 Key(const char* key) {
  U32 v = 0xDEAD;
  (void)H_DATABASE_bFetchU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v);
  return v;
}

class PlacesAlerts : public ::testing::Test {
 protected:
  void SetUp() override {
    SATWX_TEST_vStartTask();
    SATWX_TEST_vFound(true);  // replies are taken only from a found receiver
    TEST_vDrainAccessoryMail(SatwxFakeReceiver::LINK);
    TEST_vDrainAccessoryMail(M_SATWX);
  }
  void TearDown() override {
    SATWX_TEST_vEndTask();
  }
};

TEST_F(PlacesAlerts, PointGetsCityOrGridInfo) {
  struct {
    const char* name;
    double lat, lon;
    S32 maxDiff;
    std::vector<int> noDay;
    SATWX_DATA_ACTION_SELECTION action;
    U16 id;
  } const cases[] = {
      {"near place 28", 42.01, -87.92, 5000, {}, ACTION_INFO_CITY_INFO, 28},
      {"places 93 and 94: the higher wins", 40.73, -74.05, 40000, {}, ACTION_INFO_CITY_INFO, 94},
      {"place 94 without a valid day", 40.73, -74.05, 40000, {94}, ACTION_INFO_GRID_INFO, 511},
      {"far from every place", 45.0, -150.0, 5000, {}, ACTION_INFO_GRID_INFO, 511},
      {"place 155, the last", 32.66, -114.63, 100, {}, ACTION_INFO_CITY_INFO, 155},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Places(c.noDay);
    const POINT p = MM(c.lat, c.lon);
    const POSITION pos{c.lat, c.lon};
    T_SATWX_DATA_vRequestInfoData(&p, &pos, c.maxDiff);
    TEST_vDrainAccessoryMail(SatwxFakeReceiver::LINK);
    const READ_POINT_CONTROL s = T_SATWX_DATA_sPointControl();
    EXPECT_EQ(c.action, s.eAction);
    EXPECT_EQ(c.id, s.u16CityPlaceID);
    if (c.action == ACTION_INFO_GRID_INFO) {
      EXPECT_EQ(c.lat, s.pos.lat);
      EXPECT_EQ(c.lon, s.pos.lon);
    } else {
      POSITION loc{};
      U8 record[SATWX_PLACE_BYTES];
      T_SATWX_DATA_vReadPlace(c.id, record);
      U_SATWX_vConvertLocation(record, &loc);
      EXPECT_EQ(loc.lat, s.pos.lat);
      EXPECT_EQ(loc.lon, s.pos.lon);
    }
  }
}

// A point on a 1/16-degree line is the corner of its own cell, not of the
// neighbouring one.
TEST_F(PlacesAlerts, PointSentAsTheCornerOfItsCell) {
  struct {
    double lat, lon;
    S16 lat16, lon16;
  } const cases[] = {
      {40.03, -90.03, 641, -1441}, {40.0625, -90.0625, 641, -1441}, {40.0, -90.0, 640, -1440},
      {-0.03, 0.03, 0, 0},         {0.5, -0.5, 8, -8},              {40.07, -90.07, 642, -1442},
  };
  for (const auto& c : cases) {
    S16 lat16 = 0, lon16 = 0;
    T_SATWX_DATA_vPointToGrid(POSITION{c.lat, c.lon}, &lat16, &lon16);
    EXPECT_EQ(c.lat16, lat16) << c.lat;
    EXPECT_EQ(c.lon16, lon16) << c.lon;
  }
}

TEST_F(PlacesAlerts, PointExchangeAnswersThroughMailbox48) {
  SatwxFakeReceiver rx;
  rx.cell = [](int lat16, int lon16) {
    return std::pair<U16, U16>{(U16)(lat16 == 641 && lon16 == -1441 ? 0x0C00 : 0x0100), 0x0502};
  };
  struct {
    const char* name;
    int fault;  // 0 none, 1 echo differs, 2 the write refused, 3 the read lost
    U16 current, advisory;
  } const cases[] = {
      {"answered", 0, 0x0C00, 0x0502},
      {"echo of another point", 1, 0x0700, 0x8000},
      {"write refused", 2, 0x0700, 0x8000},
      {"read lost: tried once", 3, 0x0700, 0x8000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const POSITION pos{40.03, -90.03};
    const POINT p = MM(pos.lat, pos.lon);
    T_SATWX_DATA_vRequestInfoData(&p, &pos, 10);
    TEST_ACC_REQUEST r;
    ASSERT_TRUE(TEST_bNextAccessoryRequest(SatwxFakeReceiver::LINK, &r));
    EXPECT_EQ("W 176 " + std::to_string((U16)-1441) + ",641", r.what);
    TEST_vFillAccessoryReply(r, SATWX_ADDRESS, [](U16) { return (U16)0; }, c.fault == 2 ? 2 : 0);
    rx.pointLon16 = -1441;
    rx.pointLat16 = 641;
    T_SATWX_DATA_vHandleMessage(r.m);
    if (c.fault != 2) {
      ASSERT_TRUE(TEST_bNextAccessoryRequest(SatwxFakeReceiver::LINK, &r));
      EXPECT_EQ("R 176 4", r.what);
      if (c.fault == 1) rx.pointLat16 = 642;
      TEST_vFillAccessoryReply(r, SATWX_ADDRESS, [&rx](U16 reg) { return rx.Read(reg); }, 0,
                               c.fault == 3 ? ERROR_TIMEOUT : ERROR_NO_ERROR);
      T_SATWX_DATA_vHandleMessage(r.m);
    }
    EXPECT_FALSE(TEST_bNextAccessoryRequest(SatwxFakeReceiver::LINK, &r));
    EXPECT_TRUE(TakeMail().info.empty());  // not yet forwarded
    SATWX_TEST_vHandleOwnMail();
    const Mail mail = TakeMail();
    ASSERT_EQ(1u, mail.info.size());
    EXPECT_EQ(c.current, mail.info[0].u16CurrentData);
    EXPECT_EQ(c.advisory, mail.info[0].u16AdvisoryData);
    EXPECT_EQ(ACTION_INFO_GRID_INFO, mail.info[0].eAction);
    EXPECT_TRUE(mail.info[0].bValidData);
  }
}

TEST_F(PlacesAlerts, NearestSearches) {
  SATWX_TEST_vPutBoat(40.3, -91.3);
  Radius(200000);
  // Lightning in slot 0 at column 10, row 12 and in slot 8, farther.
  Ring([](int k, int c, int r) {
    WEATHER_DATA w{0x0000, 0x8000};
    if ((k == 0 && c == 10 && r == 12) || (k == 8 && c == 0 && r == 0)) w.u16CurrentData |= SATWX_CUR_LIGHTNING;
    if (k == 2 && c == 28 && r == 10) w.u16AdvisoryData |= SATWX_ADV_STORM;
    if (k == 5 && c == 1 && r == 2) w.u16CurrentData = 0x0D00;
    return w;
  });
  struct {
    const char* name;
    SATWX_INFO_MENU_SELECTION sel;
    bool found;
    double lat, lon;
  } const cases[] = {
      {"lightning", INFO_MENU_NEAREST_LIGHTNING, true, 41 - 12 / 16.0, -92 + 10 / 16.0},
      {"storm", INFO_MENU_NEAREST_STORM, true, 41 - 10 / 16.0, -94 + 28 / 16.0},
      {"heavy weather", INFO_MENU_NEAREST_WEATHER, true, 39 - 2 / 16.0, -92 + 1 / 16.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    T_SATWX_DATA_vLocateNearestWeather(c.sel);
    const Mail m = TakeMail();
    ASSERT_EQ(1u, m.menu.size());
    EXPECT_EQ(c.found, m.menu[0].bResultFound != FALSE);
    EXPECT_DOUBLE_EQ(c.lat, m.menu[0].posWeatherLocation.lat);
    EXPECT_DOUBLE_EQ(c.lon, m.menu[0].posWeatherLocation.lon);
  }
  // Nothing within the radius: not found, the last position again.
  Ring([](int, int, int) { return WEATHER_DATA{0x0000, 0x8000}; });
  T_SATWX_DATA_vLocateNearestWeather(INFO_MENU_NEAREST_LIGHTNING);
  Mail m = TakeMail();
  ASSERT_EQ(1u, m.menu.size());
  EXPECT_FALSE(m.menu[0].bResultFound);
  EXPECT_DOUBLE_EQ(39 - 2 / 16.0, m.menu[0].posWeatherLocation.lat);
  // The nearest city: on place 28 exactly, near place 102, and far out.
  T_SATWX_DATA_vLocateNearestCity(POSITION{42, -87.91}, MM(42, -87.91), nullptr);
  T_SATWX_DATA_vLocateNearestCity(POSITION{40.6, -89.6}, MM(40.6, -89.6), nullptr);
  T_SATWX_DATA_vLocateNearestCity(POSITION{20, -150}, MM(20, -150), nullptr);
  m = TakeMail();
  ASSERT_EQ(3u, m.menu.size());
  EXPECT_TRUE(m.menu[0].bResultFound);
  EXPECT_EQ(42, m.menu[0].posWeatherLocation.lat);
  EXPECT_EQ(-87.91, m.menu[0].posWeatherLocation.lon);
  EXPECT_TRUE(m.menu[1].bResultFound);
  EXPECT_EQ(40.69, m.menu[1].posWeatherLocation.lat);
  EXPECT_FALSE(m.menu[2].bResultFound);
  // Slots not fetched or outside the service area are passed over.
  Radius(2000000);
  for (int invalid = 0; invalid < 2; ++invalid) {
    SCOPED_TRACE(invalid ? "outside the service area" : "not valid");
    Ring([](int k, int c, int r) {
      WEATHER_DATA w{0x0000, 0x8000};
      if ((k == 0 && c == 10 && r == 12) || (k == 8 && c == 0 && r == 0)) w.u16CurrentData |= SATWX_CUR_LIGHTNING;
      return w;
    });
    DATA_TILE& near = T_SATWX_DATA_pRing()[0];
    if (invalid) near.u8Resolution = 0;
    else near.flags.bValid = 0;
    T_SATWX_DATA_vLocateNearestWeather(INFO_MENU_NEAREST_LIGHTNING);
    m = TakeMail();
    ASSERT_EQ(1u, m.menu.size());
    EXPECT_TRUE(m.menu[0].bResultFound);
    EXPECT_DOUBLE_EQ(T_SATWX_DATA_pRing()[8].posStart.lat, m.menu[0].posWeatherLocation.lat);
    EXPECT_DOUBLE_EQ(T_SATWX_DATA_pRing()[8].posStart.lon, m.menu[0].posWeatherLocation.lon);
  }
}

TEST_F(PlacesAlerts, SummaryKeysAfterARound) {
  SATWX_TEST_vPutBoat(40.3, -91.3);
  Radius(100000);
  // Near the boat (slot 0, the cell at 40.3125, -91.3125): heavy snow,
  // lightning, poor visibility, heavy wind, snow forecast and a storm; far
  // cells (slot 8) carry heavier nothing.
  Ring([](int k, int c, int r) {
    WEATHER_DATA w{0x0100, 0x8000};
    if (k == 0 && c == 11 && r == 11) w = WEATHER_DATA{(U16)(0x0E00 | SATWX_CUR_LIGHTNING), 0x8000 | 0x30 | 0x02 | 0x0C | 0x40};
    return w;
  });
  for (U32 k = 0; k < SATWX_AREA_OF_INTEREST_TILES; ++k) T_SATWX_DATA_vAreaOfInterest(k);
  EXPECT_EQ(14u, Key("IXCC"));
  EXPECT_EQ(1u, Key("IXCL"));
  EXPECT_EQ(3u, Key("IXCV"));
  EXPECT_EQ(2u, Key("IXCW"));
  EXPECT_EQ(3u, Key("IXFW"));
  EXPECT_EQ(1u, Key("IXFS"));
  // The next round without that cell: the keys fall back.
  Ring([](int, int, int) { return WEATHER_DATA{0x0100, 0x8000}; });
  for (U32 k = 0; k < SATWX_AREA_OF_INTEREST_TILES; ++k) T_SATWX_DATA_vAreaOfInterest(k);
  EXPECT_EQ(1u, Key("IXCC"));
  EXPECT_EQ(0u, Key("IXCL"));
  EXPECT_EQ(0u, Key("IXFS"));
}

TEST_F(PlacesAlerts, AdvisoriesWarnOnceAndClear) {
  SATWX_TEST_vPutBoat(40.3, -91.3);
  Radius(100000);
  struct Step {
    const char* name;
    U8 codeA, codeB;  // slot 0 cells (10, 10) and (12, 10)
    std::vector<int> warnings;
    U32 listed;
  } const steps[] = {
      {"code 5 appears", 5, 0x80, {5}, 1},
      {"it becomes 7, and 7 at a second cell: one warning", 7, 7, {7}, 2},
      {"both clear", 0x80, 0x80, {}, 0},
      {"0xFF is listed, not taken for free", 0xFF, 0x80, {0xFF}, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    Ring([&](int k, int c, int r) {
      U16 code = 0x80;
      if (k == 0 && c == 10 && r == 10) code = s.codeA;
      if (k == 0 && c == 12 && r == 10) code = s.codeB;
      return WEATHER_DATA{0x0100, (U16)(code << 8)};
    });
    // Slot 0 alone, the round's minimum and maximum: one round a step, the
    // last warning kept within it.
    T_SATWX_DATA_vResetAreaOfInterest();
    T_SATWX_DATA_vAreaOfInterest(0);
    EXPECT_EQ(s.warnings, TakeMail().warnings);
    U32 listed = 0;
    S32 i = -1;
    WEATHER_ALERT_DATA a{};
    while (T_SATWX_DATA_bScanAlertDisplayList(&i, &a)) ++listed;
    EXPECT_EQ(s.listed, listed);
  }
  EXPECT_EQ(2u, T_SATWX_DATA_u32AlertCount());  // the count never shrinks
}

TEST_F(PlacesAlerts, AlertListHolds2000Entries) {
  SATWX_TEST_vPutBoat(40.3, -91.3);
  Radius(2000000);
  Ring([](int, int, int) { return WEATHER_DATA{0x0100, 0x0500}; });
  for (U32 k = 0; k < SATWX_AREA_OF_INTEREST_TILES; ++k) T_SATWX_DATA_vAreaOfInterest(k);
  EXPECT_EQ((U32)SATWX_ALERTS, T_SATWX_DATA_u32AlertCount());
  U32 listed = 0;
  S32 i = -1;
  WEATHER_ALERT_DATA a{};
  while (T_SATWX_DATA_bScanAlertDisplayList(&i, &a)) ++listed;
  EXPECT_EQ((U32)SATWX_ALERTS, listed);
  // Slot 8's cells (the last pass) found no room: none of them is listed.
  const POINT corner = MM(41.0 - 2, -92.0 + 2);
  i = -1;
  while (T_SATWX_DATA_bScanAlertDisplayList(&i, &a)) {
    EXPECT_FALSE(a.ptMM.x == corner.x && a.ptMM.y == corner.y);
  }
  // The boat moves far away: the check frees every entry, the count stays.
  SATWX_TEST_vPutBoat(20.3, -70.3);
  Radius(200000);
  T_SATWX_DATA_vVerifyAlertDisplayList();
  i = -1;
  EXPECT_FALSE(T_SATWX_DATA_bScanAlertDisplayList(&i, &a));
  EXPECT_EQ((U32)SATWX_ALERTS, T_SATWX_DATA_u32AlertCount());
}

TEST_F(PlacesAlerts, PlacePairsWrapAfter155) {
  SatwxFakeReceiver rx;
  std::vector<int> starts;
  for (int n = 0; n < 80; ++n) {
    T_SATWX_DATA_vFetchNextCityData(SATWX_PERIODIC_TRIES);
    TEST_ACC_REQUEST r;
    ASSERT_TRUE(TEST_bNextAccessoryRequest(SatwxFakeReceiver::LINK, &r));
    starts.push_back(r.start);
    EXPECT_EQ(28, r.count);
    TEST_vFillAccessoryReply(r, SATWX_ADDRESS, [&rx](U16 reg) { return rx.Read(reg); });
    T_SATWX_DATA_vHandleMessage(r.m);
  }
  for (int n = 0; n < 80; ++n) EXPECT_EQ(256 + 14 * (2 * (n % 78)), starts[n]) << n;
  for (int i : {0, 1, 77, 154, 155}) {
    U8 record[SATWX_PLACE_BYTES];
    T_SATWX_DATA_vReadPlace((U32)i, record);
    EXPECT_EQ(i, record[3]);
    EXPECT_EQ(3, record[4]);
  }
}

// A place reply is kept at the pair it asked for, even when the places were
// reset while it was on its way; the fetch then starts again at the first.
TEST_F(PlacesAlerts, PlaceReplyKeptWhereItWasAsked) {
  SatwxFakeReceiver rx;
  auto answer = [&rx](TEST_ACC_REQUEST& r) {
    TEST_vFillAccessoryReply(r, SATWX_ADDRESS, [&rx](U16 reg) { return rx.Read(reg); });
    T_SATWX_DATA_vHandleMessage(r.m);
  };
  TEST_ACC_REQUEST first, second, third;
  T_SATWX_DATA_vFetchNextCityData(SATWX_PERIODIC_TRIES);
  ASSERT_TRUE(TEST_bNextAccessoryRequest(SatwxFakeReceiver::LINK, &first));
  answer(first);
  T_SATWX_DATA_vFetchNextCityData(SATWX_PERIODIC_TRIES);
  ASSERT_TRUE(TEST_bNextAccessoryRequest(SatwxFakeReceiver::LINK, &second));
  EXPECT_EQ(256 + 14 * 2, second.start);
  T_SATWX_DATA_vResetPlaces();
  answer(second);
  U8 record[SATWX_PLACE_BYTES];
  for (int i : {2, 3}) {
    T_SATWX_DATA_vReadPlace((U32)i, record);
    EXPECT_EQ(i, record[3]) << i;
  }
  T_SATWX_DATA_vReadPlace(0, record);
  EXPECT_EQ(0, record[4]) << "the reset place stays empty";
  T_SATWX_DATA_vFetchNextCityData(SATWX_PERIODIC_TRIES);
  ASSERT_TRUE(TEST_bNextAccessoryRequest(SatwxFakeReceiver::LINK, &third));
  EXPECT_EQ(256, third.start);
  answer(third);
}

// The alert pass's rhumb distances against GeographicLib's rhumb solver:
// an advisory cell just inside the radius is listed, one just beyond it is
// not, for cells across the service area.
TEST_F(PlacesAlerts, AlertRadiusFollowsTheRhumbLine) {
  struct {
    double boatLat, boatLon;
  } const boats[] = {{40.3, -91.3}, {10.4, -70.2}, {70.1, -125.7}, {25.9, -81.1}};
  for (const auto& b : boats) {
    SCOPED_TRACE(testing::Message() << b.boatLat << ", " << b.boatLon);
    SATWX_TEST_vPutBoat(b.boatLat, b.boatLon);
    const int refLat = (int)(b.boatLat + 1), refLon = (int)(b.boatLon - 1);
    // The advisory at slot 8's cell (4, 6): 2 degrees south and east.
    const double lat = refLat - 2 - 6 / 16.0, lon = refLon + 2 + 4 / 16.0;
    const std::string cmd = "echo " + std::to_string(b.boatLat) + " " + std::to_string(b.boatLon) + " " +
                            std::to_string(lat) + " " + std::to_string(lon) + " | RhumbSolve -i -p 3";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(nullptr, f);
    double azi = 0, s12 = 0;
    ASSERT_EQ(2, fscanf(f, "%lf %lf", &azi, &s12));
    pclose(f);
    for (double factor : {0.995, 1.005}) {
      SCOPED_TRACE(factor);
      T_SATWX_DATA_vResetPlaces();
      Radius(s12 * factor);
      DATA_TILE* ring = T_SATWX_DATA_pRing();
      for (int k = 0; k < SATWX_AREA_OF_INTEREST_TILES; ++k) {
        DATA_TILE& t = ring[k];
        memset(&t, 0, sizeof t);
        t.u8Resolution = 16;
        t.posStart = POSITION{(double)refLat + s_sDataBlockOffsets[k].s8Lat, (double)refLon + s_sDataBlockOffsets[k].s8Lon};
        for (auto& col : t.aData)
          for (auto& w : col) w = WEATHER_DATA{0x0100, 0x8000};
      }
      ring[8].aData[4][6].u16AdvisoryData = 0x0900;
      T_SATWX_DATA_vAreaOfInterest(8);
      (void)TakeMail();
      EXPECT_EQ(factor > 1 ? 1u : 0u, T_SATWX_DATA_u32AlertCount());
    }
  }
}

}  // namespace
