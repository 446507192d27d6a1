// The navigation info boxes of the readout row: all twelve drawn side by
// side in each navigation state (tests/golden/navoverlay/infobox_*.png),
// the name of what is steered to, the anchor's advance, and the boxes drawn
// by the readout row itself through the function addresses kept in their
// D_POINTER keys.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "overlay_rig.h"
#include "source/autopilot/t_keelar_stayvo.h"
#include "source/lsvc/lsvc.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/nav/nav_upcalls.h"
#include "source/navoverlay/t_nav_infobox.h"
#include "source/ui/t_info.h"
#include "source/ui/ui_upcalls.h"

namespace {

// The twelve boxes in the order of the sheets: the upward calls the
// readout keys hold, with their keys.
struct BOX {
  const char* key;
  INFO_DRAW_FUNCTION* draw;
};
const BOX kBoxes[12] = {
    {"BPOS", &IBRF_vRenderPositionInfoBox},
    {"BTIM", &IBRF_vRenderTimeDateInfoBox},
    {"BTMO", &IBRF_vRenderTimeOnlyInfoBox},
    {"BCTD", &IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox},
    {"BTSP", &IBRF_vRenderTimeToGoOverSpeedInfoBox},
    {"QDET", &IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox},
    {"QDTG", &IBRF_vRenderDistanceToGoOverTimeToGoInfoBox},
    {"QETA", &IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox},
    {"QDTF", &IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox},
    {"QETF", &IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox},
    {"QCOS", &IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox},
    {"QTOC", &IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox},
};

FOURCHARID Key(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

// Switches of the neighbours the boxes ask.
BOOLEAN g_bRadar = FALSE, g_bPaused = FALSE;
std::string g_sActive;
BOOLEAN bRadarFake(void) { return g_bRadar; }
BOOLEAN bPausedFake(void) { return g_bPaused; }
// The autopilot's text: 12 characters at most, unterminated when full.
void vActiveFake(char* pcText) { std::strncpy(pcText, g_sActive.c_str(), 12); }

// 2026-03-05 14:07:09 UTC.
constexpr U32 kTime = 1772719629u;

class InfoBoxes : public OverlayRig {
 protected:
  void SetUp() override {
    OverlayRig::SetUp();
    g_bRadar = FALSE;
    g_bPaused = FALSE;
    g_sActive.clear();
    T_RADAR_bIsMyRadarInfoView_Install(&bRadarFake);
    T_KEELAR_bIsNavigationPaused_Install(&bPausedFake);
    T_KEELAR_vGetActiveStr_Install(&vActiveFake);
    T_INFO_vLoadInfoColors(0);
    T_INFO_vSetAlpha(0);
    // The unit's values as the navigation task keeps them.
    Put("IDTM", kTime, D_DATETIME);
    PutF("ILTD", 44.5f, D_POSITION_LAT);
    PutF("ILND", -87.25f, D_POSITION_LON);
    Put("SIPF", 6, D_UNKNOWN);
    Put("SITF", 0, D_UNKNOWN);
    Put("SIDF", 0, D_UNKNOWN);
    Put("SLTZ", 0, D_SIGNED32);
    PutS("ITTG", 754, D_TIME);
    PutS("IETM", 3725, D_TIME);
    PutS("ITTF", 2 * 3600 + 300, D_TIME);
    PutF("ISPD", 3.1f, D_SPEED);
    PutF("IXTE", 42.0f, D_DISTANCE);
    PutF("IDTG", 1250.0f, D_DISTANCE);
    PutF("IDTF", 9800.0f, D_DISTANCE);
    PutF("IDST", 5400.0f, D_DISTANCE);
    PutF("ITRK", 57.0f, D_HEADING);
    PutF("ICMG", 61.0f, D_HEADING);
    PutF("ISMG", 2.8f, D_SPEED);
    Put("IETA", kTime + 754, D_DATETIME);
    Put("IETF", kTime + 7500, D_DATETIME);
    // The route travelled: the boat towards HARBOUR, then ISLANDS.
    wpNext = AddWaypoint("HARBOUR", At(300, 300), 3);
    wpEnd = AddWaypoint("ISLANDS", At(900, 900), 7);
    s_CurrentRoute.vSetCount(2);
    s_CurrentRoute.anWaypoint[0] = wpNext;
    s_CurrentRoute.anWaypoint[1] = wpEnd;
  }
  void TearDown() override {
    PLATFORM_vTestClockDisable();
    T_RADAR_bIsMyRadarInfoView_Install(nullptr);
    T_KEELAR_bIsNavigationPaused_Install(nullptr);
    T_KEELAR_vCancelNavigationPause();
    T_KEELAR_vGetActiveStr_Install(nullptr);
    OverlayRig::TearDown();
  }

 public:
  U16 wpNext = 0xFFFF, wpEnd = 0xFFFF;

  static void Put(const char (&k)[5], U32 v, DATA_TYPE t) {
    H_DATABASE_bUpdateEverythingU32(FCID(k), v, P_NORMAL, t, nullptr, DB_NO_TIMEOUT);
  }
  static void PutS(const char (&k)[5], S32 v, DATA_TYPE t) {
    H_DATABASE_bUpdateEverythingS32(FCID(k), v, P_NORMAL, t, nullptr, DB_NO_TIMEOUT);
  }
  static void PutF(const char (&k)[5], F32 v, DATA_TYPE t) {
    H_DATABASE_bUpdateEverythingFloat(FCID(k), v, P_NORMAL, t, nullptr, DB_NO_TIMEOUT);
  }
  // The keys' values timed out: kept again with a time-out of a second,
  // then two seconds go by on the test clock.
  static void Invalidate(std::initializer_list<FOURCHARID> keys) {
    PLATFORM_vTestClockEnable(1000000000ull, (time_t)kTime);
    for (FOURCHARID k : keys) {
      DB_DATA_TYPE v;
      DB_ATTRIBUTES a{};
      ASSERT_TRUE(H_DATABASE_bFetch(k, &v, nullptr, &a));
      // (FALSE: the write was taken.)
      ASSERT_FALSE(H_DATABASE_bUpdateEverything(k, v, P_NORMAL, a.DataType, nullptr, 1));
    }
    PLATFORM_vTestClockAdvanceMs(2000);
  }
  void Navigate() {
    Put("INIP", 1, D_UNKNOWN);
    Put("IDWP", wpNext, D_WAYPOINT);
  }
  void Autopilot(U32 mode) {
    Set("IPNO", TRUE);
    Put("IPMD", mode, D_UNKNOWN);
  }
  // The autopilot holds position at a waypoint it brings, ROCKPILE with
  // icon 12, which the unit stores and shows as the held one.
  static void Hold() {
    GMSG_KELR_U_WAYPOINT g{};
    const char* name = "ROCKPILE";
    for (size_t i = 0; name[i] != '\0'; ++i) g.uName[i] = (UCHAR16)name[i];
    g.u8status = WP_STATUS_PERMANENT;
    g.u8icon = 12;
    g.s32coordY = 44 * 6000000 + 3000000;
    g.s32coordX = -87 * 6000000 - 1500000;
    GMSG_INFO info{};
    info.pStructMsg = &g;
    ASSERT_TRUE(T_KEELAR_bGmsgStartStayvo(M_KEELAR, &info, nullptr, nullptr));
    while (void* p = L_MBOX_Receive(M_KEELAR)) H_MEMORY_vDumpMail(p);
    ASSERT_NE(T_KEELAR_u16GetStayvoIndex(), 0xFFFF);
    // Held for an hour since (the hold's start set the elapsed time to 0).
    PutS("IETM", 3725, D_TIME);
  }

  // The twelve boxes, four to a row, each in a cell of the readout row's
  // column width over the sea.
  static void Sheet(Canvas& c) {
    for (int i = 0; i < 12; ++i) {
      POINT at{(PIXEL)((i % 4) * 160 + 1), (PIXEL)((2 - i / 4) * 110 + 4)};
      kBoxes[i].draw(c.bmp(), &at, VIBD_DOWN, 0);
    }
  }
};

// The states of the boxes: who navigates, in which autopilot mode, on which
// view. Each sheet is compared with its golden picture.
TEST_F(InfoBoxes, TwelveBoxesInEachState) {
  struct STATE {
    const char* name;
    std::function<void(InfoBoxes&)> set;
  };
  const STATE states[] = {
      // Nobody navigates: the waypoint boxes show the plain icon and "---"
      // three times, the cross-track and time-to-go boxes are not drawn, the
      // labelled boxes keep their values; 12-hour time with "PM".
      {"idle", [](InfoBoxes&) {}},
      // The unit navigates a route: the next and final waypoints with their
      // icons and names cut to 4 characters, every value shown.
      {"navigating", [](InfoBoxes& t) { t.Navigate(); }},
      // The same on a radar view: black boxes, text in entry 35.
      {"radar",
       [](InfoBoxes& t) {
         t.Navigate();
         g_bRadar = TRUE;
       }},
      // Contour following: no top label, no icon, the autopilot's item name
      // in 8 characters; elapsed time and distance travelled in the plain
      // boxes; the waypoint values "---"; TRK/CMG and CMG blank.
      {"contour",
       [](InfoBoxes& t) {
         t.Autopilot(9);
         g_sActive = "CONTOUR 12FT";
       }},
      // Recorded-track following towards its end and its start: the end and
      // start marks in place of the icon, no top label.
      {"sternix_forward",
       [](InfoBoxes& t) {
         t.Autopilot(2);
         g_sActive = "SHORELINE";
       }},
      {"sternix_reverse",
       [](InfoBoxes& t) {
         t.Autopilot(1);
         g_sActive = "SHORELINE";
       }},
      // The autopilot's navigation paused in another mode: blank waypoint
      // values except the arrival time to the end; DIST and both of CMG/SMG
      // blank; no name (mode 5 names nothing).
      {"paused",
       [](InfoBoxes& t) {
         t.Autopilot(5);
         g_bPaused = TRUE;
       }},
      // Holding position at a waypoint: its name and icon, blank values.
      {"stayvo",
       [](InfoBoxes& t) {
         t.Autopilot(3);
         t.Hold();
       }},
      // 24-hour time: "--" as the marker; an invalid position in the blink's
      // off half: its box without lines.
      {"24h_invalid_position",
       [](InfoBoxes&) {
         Put("SITF", 4, D_UNKNOWN);
         Invalidate({FCID("ILTD"), FCID("ILND")});
       }},
  };
  for (const STATE& s : states) {
    SCOPED_TRACE(s.name);
    TearDown();
    SetUp();
    s.set(*this);
    Canvas c(640, 330, kSea);
    Sheet(c);
    Golden(c, std::string("infobox_") + s.name);
  }
}

// Which boxes leave anything at all on the sea, by state: the cross-track
// and time-to-go boxes only while someone navigates; the time boxes only
// with a valid time; the position box only with a position.
TEST_F(InfoBoxes, WhichBoxesDraw) {
  struct CASE {
    const char* name;
    std::function<void(InfoBoxes&)> set;
    U32 drawn;  // bit i: box i of kBoxes
  };
  const CASE cases[] = {
      {"idle", [](InfoBoxes&) {}, 0xFFFu & ~(1u << 3) & ~(1u << 4)},
      {"unit navigating", [](InfoBoxes& t) { t.Navigate(); }, 0xFFFu},
      {"autopilot navigating", [](InfoBoxes& t) { t.Autopilot(0); }, 0xFFFu},
      {"no time", [](InfoBoxes&) { H_DATABASE_vDeleteEntry(FCID("IDTM")); }, 0xFFFu & ~0x1Eu},
      {"time timed out", [](InfoBoxes&) { Invalidate({FCID("IDTM")}); }, 0xFFFu & ~0x1Eu},
      {"no position", [](InfoBoxes&) { H_DATABASE_vDeleteEntry(FCID("ILTD")); }, 0xFFFu & ~0x19u},
  };
  for (const CASE& k : cases) {
    TearDown();
    SetUp();
    k.set(*this);
    for (int i = 0; i < 12; ++i) {
      Canvas c(160, 110, kSea);
      POINT at{1, 4};
      kBoxes[i].draw(c.bmp(), &at, VIBD_DOWN, 0);
      EXPECT_EQ(!c.written(kSea).empty(), ((k.drawn >> i) & 1) != 0) << k.name << ": " << kBoxes[i].key;
    }
  }
}

// VIBD_RIGHT moves the anchor one box right for the four waypoint boxes
// and the time-only box, drawn or not; the other boxes leave it.
TEST_F(InfoBoxes, AnchorAdvance) {
  H_DATABASE_vDeleteEntry(FCID("IDTM"));
  for (int i = 0; i < 12; ++i) {
    const bool bAdvances = i == 2 || (i >= 6 && i <= 9);
    for (VIB_DIRECTION d : {VIBD_DOWN, VIBD_RIGHT}) {
      Canvas c(340, 110, kSea);
      POINT at{1, 4};
      kBoxes[i].draw(c.bmp(), &at, d, 0);
      EXPECT_EQ(at.x, d == VIBD_RIGHT && bAdvances ? 159 : 1) << kBoxes[i].key << " direction " << d;
      EXPECT_EQ(at.y, 4) << kBoxes[i].key;
    }
  }
}

// The name of what is steered to, with its icon.
TEST_F(InfoBoxes, SteeredToName) {
  struct CASE {
    const char* name;
    std::function<void(InfoBoxes&)> set;
    BOOLEAN bFinal;
    const char* text;  // from "(old)"
    int icon;          // -1: left as it was (99)
  };
  const CASE cases[] = {
      {"unit to the next waypoint", [](InfoBoxes& t) { t.Navigate(); }, FALSE, "HARBOUR", 3},
      {"unit to the route's end", [](InfoBoxes& t) { t.Navigate(); }, TRUE, "ISLANDS", 7},
      {"navigating without a destination",
       [](InfoBoxes&) { Put("INIP", 1, D_UNKNOWN); }, FALSE, "(old)", -1},
      {"navigating an empty route",
       [](InfoBoxes& t) {
         t.Navigate();
         s_CurrentRoute.vSetCount(0);
       },
       TRUE, "(old)", -1},
      {"sternix reverse",
       [](InfoBoxes& t) {
         t.Autopilot(1);
         g_sActive = "BACKWATER";
       },
       FALSE, "BACKWATER", -1},
      {"sternix forward, a full name cut to 11",
       [](InfoBoxes& t) {
         t.Autopilot(2);
         g_sActive = "ABCDEFGHIJKLMNOP";
       },
       FALSE, "ABCDEFGHIJK", -1},
      {"contour",
       [](InfoBoxes& t) {
         t.Autopilot(9);
         g_sActive = "CONTOUR 12FT";
       },
       TRUE, "CONTOUR 12F", -1},
      {"position hold",
       [](InfoBoxes& t) {
         t.Autopilot(3);
         t.Hold();
       },
       FALSE, "ROCKPILE", 12},
      {"position hold without a waypoint", [](InfoBoxes& t) { t.Autopilot(3); }, FALSE, "(old)", -1},
      {"another mode", [](InfoBoxes& t) { t.Autopilot(5); }, FALSE, "", -1},
      {"nobody", [](InfoBoxes&) {}, FALSE, "", -1},
  };
  for (const CASE& k : cases) {
    TearDown();
    SetUp();
    k.set(*this);
    char text[24] = "(old)";
    U8 icon = 99;
    T_NAV_INFOBOX_vGetKeelarActiveStr(text, &icon, k.bFinal);
    EXPECT_STREQ(text, k.text) << k.name;
    EXPECT_EQ((int)icon, k.icon < 0 ? 99 : k.icon) << k.name;
    // Without an icon to fill the text is the same.
    char again[24] = "(old)";
    T_NAV_INFOBOX_vGetKeelarActiveStr(again, nullptr, k.bFinal);
    EXPECT_STREQ(again, k.text) << k.name;
  }
  // A waypoint name of 11 characters or more keeps 11.
  const U16 longName = AddWaypoint("LONGWAYPOINTNAME", At(10, 10), 2);
  Navigate();
  Put("IDWP", longName, D_WAYPOINT);
  char text[24] = "";
  T_NAV_INFOBOX_vGetKeelarActiveStr(text, nullptr, FALSE);
  EXPECT_STREQ(text, "LONGWAYPOIN");
}

// The readout row draws a navigation box through the address its key keeps
// (a whole 64-bit function address in the database) and the box is the
// one installed here, not the background-only default.
TEST_F(InfoBoxes, ReadoutRowDrawsTheBoxesThroughTheirKeys) {
  for (const BOX& b : kBoxes) {
    ASSERT_FALSE(H_DATABASE_bUpdateEverythingVoidPointer(Key(b.key), reinterpret_cast<void*>(b.draw), P_NORMAL,
                                                        D_POINTER, nullptr, DB_NO_TIMEOUT));
    void* kept = nullptr;
    DB_ATTRIBUTES a{};
    ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(Key(b.key), &kept, nullptr, &a)) << b.key;
    EXPECT_EQ(a.DataType, D_POINTER);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(kept), reinterpret_cast<std::uintptr_t>(b.draw)) << b.key;
  }
  // An address with every upper bit set comes back whole.
  void* const high = reinterpret_cast<void*>(~std::uintptr_t{0} - 0x1234567u);
  ASSERT_FALSE(H_DATABASE_bUpdateEverythingVoidPointer(FCID("BTST"), high, P_NORMAL, D_POINTER, nullptr,
                                                       DB_NO_TIMEOUT));
  void* back = nullptr;
  ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(FCID("BTST"), &back));
  EXPECT_EQ(back, high);
  Navigate();
  const char* slots[5] = {"SC50", "SC51", "SC52", "SC53", "SC54"};
  const char* keys[5] = {"QDTG", "QETF", "BCTD", "QCOS", "BTMO"};
  for (int i = 0; i < 5; ++i) {
    H_DATABASE_bUpdateEverythingU32(Key(slots[i]), Key(keys[i]), P_NORMAL, D_FCID, nullptr, DB_NO_TIMEOUT);
  }
  Canvas row(800, 120, kSea);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = CHART_VIEW_PRIORITY;
  spec.drawWindowType = SPLIT_FULL_WINDOW;
  T_INFO_vDrawInfoLayer_Instrumentation_Common(row.bmp(), &spec, fcidSelectionNavigation, 5);
  // Each box as drawn on its own at the column's corner.
  for (int i = 0; i < 5; ++i) {
    Canvas alone(800, 120, kSea);
    POINT at{(PIXEL)(160 * i), 0};
    for (const BOX& b : kBoxes) {
      if (std::strcmp(b.key, keys[i]) == 0) b.draw(alone.bmp(), &at, VIBD_DOWN, 0);
    }
    int differ = 0;
    for (int y = 1; y < 100; ++y)
      for (int x = 160 * i + 2; x < 160 * i + 156; ++x) differ += row.at(x, y) != alone.at(x, y);
    EXPECT_EQ(differ, 0) << keys[i];
  }
}

}  // namespace
