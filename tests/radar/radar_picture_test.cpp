// The radar view's picture, marks, editing modes and readouts with the
// test as the thread of the radar data task and of the radar view task:
// the antenna stand-in's scene goes into the data task as sweeps, the view
// task copies the picture on CRDR, and its draw callback draws into a
// full-screen canvas as the view compositor would. Keys reach the radar
// task's mailbox as the keyboard task sends them.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/common/key_types.h"
#include "source/common/menu_types.h"
#include "source/common/view_types.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/graphics/u_fonts.h"
#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"
#include "source/radar/radar_install.h"
#include "source/radar/t_radar.h"
#include "source/radar/t_radar_cursor.h"
#include "source/radar/t_radar_data.h"
#include "source/radar/t_radar_menu.h"
#include "source/radar/t_radar_readout.h"
#include "source/radar/t_radar_view.h"
#include "tests/support/db_test_env.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"
#include "tools/radarsim/radar_scene.h"

static const bool s_bInstalled = (setenv("TESSIX_UNIT_ADDRESS", "none", 1), CORE_vInstall(), RADAR_vInstall(), true);

namespace {

dbtest::TempInstall& s_install = dbtest::Install();

void PumpView() { T_RADAR_vHandleSema(SEMA_MBOX_RADAR); }
void PumpData() { T_RADAR_DATA_vHandleSema(SEMA_MBOX_RADAR_DATA); }
void U(const char (&key)[5], U32 v) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  PumpData();
  PumpView();
}
void F(const char (&key)[5], F32 v) {
  (void)H_DATABASE_bUpdateEverythingFloat(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  PumpView();
}
void B(const char (&key)[5], BOOLEAN v) {
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  PumpData();
  PumpView();
}
U32 FetchU(const char (&key)[5]) {
  U32 v = 0xFFFFFFFF;
  (void)H_DATABASE_bFetchU32(FCID(key), &v);
  return v;
}

// One turn of the stand-in's scene, four sweeps a packet, then the data
// task's display tick builds the picture and the view copies it.
void Scene() {
  for (U32 p = 0; p < 1024; p += 4) {
    auto* m = static_cast<MSG_RADAR_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_RADAR_DATA)));
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_RADAR_DATA;
    m->u32Step = 4;
    m->u32SweepPosition = p;
    m->u32SweepsPerRevolution = 1024;
    m->u32SweepsPerPacket = 4;
    m->u32DataLen = RADAR_SWEEP_HEAD + 4 * 256;
    U8* d = reinterpret_cast<U8*>(m->u32Data);
    d[0] = '{';
    for (U32 k = 0; k < 4; ++k) {
      for (U32 i = 0; i < 256; ++i) {
        d[RADAR_SWEEP_HEAD + k * 256 + i] =
            (U8)(RADARSIM_uLevel(p + k, (2 * i) & 511) << 4 | RADARSIM_uLevel(p + k, (2 * i + 1) & 511));
      }
    }
    ASSERT_EQ(L_MBOX_Send(M_RADAR_DATA, m, 3, 0), lsSUCCESS);
    PumpData();
  }
  T_RADAR_DATA_vHandleSema(SEMA_TIMER_RADAR_DATA);
  PumpView();
}

void Press(U32 mask, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = mask;
  m->state = KEY_DOWN;
  m->cursor = cursor;
  m->count = count;
  ASSERT_EQ(L_MBOX_Send(M_RADAR, m, 1, 0), lsSUCCESS);
  PumpView();
}
void Cursor(CURSOR_POSITION c, U32 count = 1) { Press(KEY_MASK_CURSOR, c, count); }

// The radar view drawn full screen (view 65) or on the right of chart +
// radar (view 66, from x = 320).
void Draw(Canvas& canvas, bool split = false) {
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = (LAYER_ID)(split ? 66 : 65);
  spec.activeWindow = split ? SPLIT_RIGHT_WINDOW : SPLIT_FULL_WINDOW;
  spec.drawWindow = WINDOW_LOCATION{split ? 320 : 0, 599, 799, 0};
  T_RADAR_vDrawView(canvas.bmp(), &spec);
}
// The view and, over it, the overlay layer of a running mode.
void DrawWithOverlay(Canvas& canvas) {
  Draw(canvas);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = (LAYER_ID)65;
  spec.drawWindow = WINDOW_LOCATION{0, 599, 799, 0};
  T_RADAR_vDrawRadarOverlayLayer(canvas.bmp(), &spec);
}
void Golden(const Canvas& c, const char* name) {
  ExpectMatchesGolden(c.pixels.data(), c.width, c.height, c.pitch, (std::string("radar/") + name).c_str());
}

class RadarPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
    H_DATABASE_vInit();
    U_FONTS_vSelectFontSet(0);
    ASSERT_EQ(L_MBOX_DefineSema(M_RADAR, SEMA_MBOX_RADAR), lsSUCCESS);
    ASSERT_EQ(L_MBOX_DefineSema(M_RADAR_DATA, SEMA_MBOX_RADAR_DATA), lsSUCCESS);
    T_RADAR_DATA_vInit();
    T_RADAR_vInit();
    PumpView();
  }
  void SetUp() override {
    // The defaults of a fresh unit: palette 1, rings and bearing scale on,
    // 0.125 nm, no marks, no sector, no position.
    U("CVEW", 10);
    U("CVEW", 65);
    U("SRRC", 1);
    B("SRRR", TRUE);
    B("SRBS", TRUE);
    U("SRRI", 0);
    F("CRRG", 0.125f);
    for (const char* k : {"CRE1", "CRE2", "CRV1", "CRV2"})
      (void)H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), RADAR_NO_MARK, P_NORMAL,
                                              D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    RADAR_CURSOR_vLoadMarks();
    U("SRSB", 0);
    U("SRSE", 0);
    U("CRGN", 128);
    B("ICAC", FALSE);
    U("CRSE", RADAR_STATE_NOT_PRESENT);
    U("CRSE", RADAR_STATE_ACTIVE);
    Scene();
  }
};

// The picture of the scene with rings and bearing scale, full and split;
// the rings of the smallest and of a long range.
TEST_F(RadarPicture, PictureRingsAndScale) {
  struct CASE {
    const char* golden;
    U32 index;
    F32 range;
    bool split;
  };
  const CASE cases[] = {{"view_full", 0, 0.125f, false},
                        {"view_split", 0, 0.125f, true},
                        {"rings_36nm", 15, 36.0f, false}};
  for (const CASE& c : cases) {
    U("SRRI", c.index);
    F("CRRG", c.range);
    Canvas canvas(800, 600, 0xFFFF);
    Draw(canvas, c.split);
    Golden(canvas, c.golden);
    if (c.split) {
      EXPECT_EQ(canvas.at(319, 300), 0xFFFF) << "the chart side is left alone";
    }
  }
}

// Every level is drawn in its palette's colour; levels 9 to 15 of the
// 4-bit samples take the level-8 colour instead of reading past the row.
TEST_F(RadarPicture, PaletteLevels) {
  struct CASE {
    U32 palette;
    U8 level;
    COLOR colour;
  };
  const CASE cases[] = {{1, 1, 0xFFE2}, {1, 7, 0x4F2B}, {1, 8, 0xC618}, {1, 9, 0xC618},  {1, 15, 0xC618},
                        {2, 4, 0x6705}, {2, 7, 0xFFE5}, {3, 1, 0x43A2}, {3, 7, 0xF800},  {3, 12, 0xC618},
                        {0, 1, 0xFFE2}, {9, 3, 0xFFE2}};
  for (const CASE& c : cases) EXPECT_EQ(RADAR_VIEW_colLevel(c.palette, c.level), c.colour) << c.palette << "/" << (int)c.level;
  for (U32 palette : {2u, 3u}) {
    U("SRRC", palette);
    Canvas canvas(800, 600, 0xFFFF);
    Draw(canvas);
    Golden(canvas, palette == 2 ? "palette_2" : "palette_3");
  }
}

// The picture waits for transmission: the radar's state as the view task
// hears it (the data task's notice is left for later), standby shows the
// rings and the scale only; timed transmission shows the picture.
void ViewState(U32 state) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("CRSE"), state, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  PumpView();
}
TEST_F(RadarPicture, NoPictureBeforeTransmission) {
  Canvas shown(800, 600, 0xFFFF);
  Draw(shown);
  ViewState(RADAR_STATE_STANDBY);
  Canvas standby(800, 600, 0xFFFF);
  Draw(standby);
  int picture = 0;
  for (size_t i = 0; i < shown.pixels.size(); ++i) picture += shown.pixels[i] != standby.pixels[i] ? 1 : 0;
  EXPECT_GT(picture, 500);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRXT"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  Canvas timed(800, 600, 0xFFFF);
  Draw(timed);
  EXPECT_EQ(timed.pixels, shown.pixels);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRXT"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  ViewState(RADAR_STATE_ACTIVE);
}

// Segments of the sector fill, clockwise from straight up in 1/1024 turns.
TEST_F(RadarPicture, Segments) {
  struct CASE {
    S32 dx, dy;
    U32 segment;
  };
  const CASE cases[] = {{0, 10, 0},     {10, 0, 256},   {0, -10, 512},  {-10, 0, 768},   {10, 10, 127},
                        {10, -10, 384}, {-10, -10, 639}, {-10, 10, 896}, {1, 200, 0},    {-1, 200, 1023},
                        {200, 1, 255},  {200, -1, 256}, {-200, 1, 768}, {-200, -1, 767}, {1, -200, 511},
                        {-1, -200, 512}};
  for (const CASE& c : cases) EXPECT_EQ(RADAR_VIEW_u32Segment(c.dx, c.dy), c.segment) << c.dx << "," << c.dy;
}

// Number formats of the readouts.
TEST_F(RadarPicture, NumberFormats) {
  struct CASE {
    void (*format)(F32, char*, size_t);
    F32 value;
    const char* text;
  };
  const CASE cases[] = {
      {RADAR_READOUT_vFormatRange, 0.125f, "0.125"}, {RADAR_READOUT_vFormatRange, 0.25f, "0.25"},
      {RADAR_READOUT_vFormatRange, 0.5f, "0.5"},     {RADAR_READOUT_vFormatRange, 6.0f, "6"},
      {RADAR_READOUT_vFormatRing, 0.0625f, "0.063"}, {RADAR_READOUT_vFormatRing, 6.0f, "6"},
      {RADAR_READOUT_vFormatVrm, 10.0f, "10.000"},   {RADAR_READOUT_vFormatVrm, 10.6f, "11"},
      {RADAR_READOUT_vFormatEbl, 359.6f, "0\xBA"},   {RADAR_READOUT_vFormatEbl, 45.2f, "45\xBA"},
  };
  for (const CASE& c : cases) {
    char text[32];
    c.format(c.value, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
  // Ring intervals by range index: range / rings.
  struct RING {
    U32 index;
    F32 range, interval;
  };
  for (const RING& r : {RING{0, 0.125f, 0.0625f}, RING{2, 0.5f, 0.25f}, RING{15, 36.0f, 6.0f}}) {
    U("SRRI", r.index);
    F("CRRG", r.range);
    EXPECT_FLOAT_EQ(RADAR_READOUT_fRingInterval(), r.interval) << r.index;
  }
}

// The readout columns: gain only, and gain with both EBL/VRM (the left
// column 94 high), drawn into the info band as the view draws them.
TEST_F(RadarPicture, Readouts) {
  {
    B("SRRR", FALSE);
    Canvas canvas(800, 600, 0x0000);
    EXPECT_EQ(RADAR_u32DrawReadoutInfoBox(canvas.bmp(), 0, 0), 49u);
    Golden(canvas, "readout_gain");
    B("SRRR", TRUE);
  }
  F("CRE1", 30.0f);
  F("CRV1", 0.05f);
  F("CRE2", 300.0f);
  F("CRV2", 0.1f);
  Canvas canvas(800, 600, 0x0000);
  EXPECT_EQ(RADAR_u32DrawReadoutInfoBox(canvas.bmp(), 0, 0), 94u);
  Golden(canvas, "readout_both");
}

// EBL/VRM editing by keys: a new slot starts at 10 degrees and a third of
// the range; east turns the EBL, north and south step the VRM; past the
// range the VRM stops there; INFO keeps, EXIT restores.
TEST_F(RadarPicture, EditEblVrm) {
  T_RADAR_vHandleEblVrm1();
  EXPECT_EQ(RADAR_VIEW_u32EditedSlot(), 1u);
  EXPECT_FLOAT_EQ(RADAR_CURSOR_fEbl(0), 10.0f);
  EXPECT_FLOAT_EQ(RADAR_CURSOR_fVrm(0), 0.125f * 0.33f);
  {
    Canvas canvas(800, 600, 0xFFFF);
    DrawWithOverlay(canvas);
    Golden(canvas, "eblvrm_editing");
  }
  Cursor(CURSOR_EAST, 4);
  EXPECT_NEAR(RADAR_CURSOR_fEbl(0), 10.0f + 4 * 0.3515625f, 1e-4);
  Cursor(CURSOR_WEST, 40);
  EXPECT_NEAR(RADAR_CURSOR_fEbl(0), 10.0f + 4 * 0.3515625f - 40 * 0.3515625f + 360.0f, 1e-3) << "past 0 from 360";
  Cursor(CURSOR_NORTH, 500);
  EXPECT_FLOAT_EQ(RADAR_CURSOR_fVrm(0), 0.125f) << "stops at the range";
  Press(KEY_MASK_INFO);
  EXPECT_EQ(RADAR_VIEW_u32EditedSlot(), 0u);
  EXPECT_FALSE(RADAR_VIEW_bModeRunning());
  F32 vrm = 0.0f;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("CRV1"), &vrm));
  EXPECT_FLOAT_EQ(vrm, 0.125f);
  // Edited again and left with EXIT: the values before the edit.
  const F32 ebl = RADAR_CURSOR_fEbl(0);
  T_RADAR_vHandleEditEblVrm();
  Cursor(CURSOR_SOUTH, 10);
  Cursor(CURSOR_EAST, 10);
  Press(KEY_MASK_EXIT);
  EXPECT_FLOAT_EQ(RADAR_CURSOR_fEbl(0), ebl);
  EXPECT_FLOAT_EQ(RADAR_CURSOR_fVrm(0), 0.125f);
  // Both slots drawn solid, slot 2 made at a second of the range.
  F("CRE2", 200.0f);
  F("CRV2", 0.06f);
  Canvas canvas(800, 600, 0xFFFF);
  Draw(canvas);
  Golden(canvas, "eblvrm_both");
  T_RADAR_vHandleDeleteEblVrm();
  EXPECT_EQ(RADAR_CURSOR_fEbl(0), RADAR_NO_MARK);
  EXPECT_EQ(RADAR_CURSOR_fEbl(1), 200.0f) << "the first set slot goes";
}

// The heading line steps by the cursor's count and wraps within a turn:
// 1023 + 1 is 0 and 0 - 1 is 1023; each step is written to SRHA for the
// antenna; EXIT restores the value before.
TEST_F(RadarPicture, HeadingLine) {
  U("SRHA", 1022);
  T_RADAR_vHandleAdjustHeadingLine();
  ASSERT_TRUE(RADAR_VIEW_bModeRunning());
  struct STEP {
    CURSOR_POSITION cursor;
    U32 count;
    U32 after;
  };
  const STEP steps[] = {{CURSOR_EAST, 1, 1023}, {CURSOR_NORTH_EAST, 1, 0},  {CURSOR_WEST, 1, 1023},
                        {CURSOR_NORTH, 5, 1023}, {CURSOR_SOUTH_EAST, 3, 2}, {CURSOR_NORTH_WEST, 30, 996}};
  for (const STEP& s : steps) {
    Cursor(s.cursor, s.count);
    EXPECT_EQ(RADAR_VIEW_u32HeadingLineAdjustment(), s.after);
    EXPECT_EQ(FetchU("SRHA"), s.after);
  }
  {
    Canvas canvas(800, 600, 0xFFFF);
    DrawWithOverlay(canvas);
    Golden(canvas, "heading_line_adjust");
  }
  Press(KEY_MASK_EXIT);
  EXPECT_FALSE(RADAR_VIEW_bModeRunning());
  EXPECT_EQ(FetchU("SRHA"), 1022u);
  EXPECT_EQ(RADAR_VIEW_u32Wrap(1024), 0u);
  EXPECT_EQ(RADAR_VIEW_u32Wrap(-1), 1023u);
}

// A sector chosen counter-clockwise is stored clockwise (start and end
// swapped); EXIT restores the sector before exactly; clearing empties it.
TEST_F(RadarPicture, SectorBlanking) {
  U("SRSB", 100);
  U("SRSE", 200);
  T_RADAR_vHandleSectorBlanking();
  Cursor(CURSOR_EAST, 10);  // start 110
  Press(KEY_MASK_INFO);     // now the end, from 110
  Cursor(CURSOR_WEST, 30);  // end 80, counter-clockwise
  U32 start = 0, end = 0;
  S32 direction = 0;
  RADAR_VIEW_vSector(&start, &end, &direction);
  EXPECT_EQ(start, 110u);
  EXPECT_EQ(end, 80u);
  EXPECT_EQ(direction, -1);
  {
    Canvas canvas(800, 600, 0xFFFF);
    DrawWithOverlay(canvas);
    Golden(canvas, "sector_editing");
  }
  Press(KEY_MASK_INFO);
  EXPECT_FALSE(RADAR_VIEW_bModeRunning());
  EXPECT_EQ(FetchU("SRSB"), 80u);
  EXPECT_EQ(FetchU("SRSE"), 110u);
  {
    Canvas canvas(800, 600, 0xFFFF);
    Draw(canvas);
    Golden(canvas, "sector_lines");
  }
  // Across 0 and back out with EXIT.
  T_RADAR_vHandleSectorBlanking();
  Cursor(CURSOR_WEST, 81);  // start 1023
  Press(KEY_MASK_INFO);
  Cursor(CURSOR_EAST, 2);  // end 1
  RADAR_VIEW_vSector(&start, &end, &direction);
  EXPECT_EQ(start, 1023u);
  EXPECT_EQ(end, 1u);
  EXPECT_EQ(direction, 1);
  Press(KEY_MASK_EXIT);
  EXPECT_EQ(FetchU("SRSB"), 80u);
  EXPECT_EQ(FetchU("SRSE"), 110u);
  T_RADAR_vHandleClearSectorBlanking();
  EXPECT_EQ(FetchU("SRSB"), 0u);
  EXPECT_EQ(FetchU("SRSE"), 0u);
}

}  // namespace

namespace {

// The menu items as the menu task would hold them after the registrations
// and removals sent to it: "container/item" (a sub menu or tab by name, a
// quick menu by view and side), with the choices of a selector.
std::set<std::string> s_menu;
std::string Container(DB_TEXT_RECORD sub, DB_TEXT_RECORD tab, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  if (sub != nullptr) return sub[0];
  if (tab != nullptr) return std::string("tab ") + tab[0];
  return "view " + std::to_string((int)view) + "/" + std::to_string((int)split);
}
const std::set<std::string>& Menu() {
  while (void* p = L_MBOX_Receive(M_MENU)) {
    const auto* g = static_cast<const GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const auto* m = static_cast<const MSG_ADD_MENU_ITEM*>(p);
      std::string item = Container(m->pSubMenuName, m->pTabName, m->view, m->splitType) + "/" +
                         m->descriptor.pMenuName[0];
      if (m->descriptor.control == M_SELECTION_BOX)
        item += " n=" + std::to_string(m->descriptor.parameters.selector.numberSelections);
      s_menu.insert(item);
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
      const auto* m = static_cast<const MSG_REMOVE_MENU*>(p);
      const std::string prefix = Container(m->pSubMenuName, m->pTabName, m->view, m->splitType) + "/" + m->pMenuName[0];
      for (auto it = s_menu.begin(); it != s_menu.end();) {
        it = it->rfind(prefix, 0) == 0 && (it->size() == prefix.size() || (*it)[prefix.size()] == ' ')
                 ? s_menu.erase(it)
                 : std::next(it);
      }
    }
    H_MEMORY_vDumpMail(p);
  }
  return s_menu;
}
bool Has(const std::string& item) { return Menu().count(item) != 0; }

class RadarMenus : public RadarPicture {
 protected:
  void SetUp() override {
    RadarPicture::SetUp();
    (void)L_MBOX_DefineSema(M_MENU, SEMA_MBOX_MENU);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    (void)Menu();
  }
};

// The antenna's model decides the range choices and the installation's
// tuning, main-bang and park items.
TEST_F(RadarMenus, ItemsByModel) {
  struct CASE {
    U32 model;
    const char* ranges;
    bool manualTune, mainBang, park;
  };
  const CASE cases[] = {{9, "Range n=14", false, false, false},
                        {10, "Range n=17", true, true, true},
                        {14, "Range n=16", true, true, false}};
  for (const CASE& c : cases) {
    U("SRMC", c.model);
    T_RADAR_vSetupAccessoryMenu(FALSE);
    T_RADAR_vSetupAccessoryMenu(TRUE);
    RADAR_MENU_vUnitFound(FALSE, c.model);
    EXPECT_TRUE(Has(std::string("view 65/1/") + c.ranges)) << c.model;
    EXPECT_TRUE(Has(std::string("view 66/3/") + c.ranges)) << c.model;
    EXPECT_EQ(Has("Tune/Manual Tune"), c.manualTune) << c.model;
    EXPECT_EQ(Has("Installation/Main Bang Suppression"), c.mainBang) << c.model;
    EXPECT_EQ(Has("Installation/Park Antenna"), c.park) << c.model;
    EXPECT_TRUE(Has("Installation/Sector Blanking"));
    EXPECT_FALSE(Has("Installation/Clear Blank Sector"));
    EXPECT_TRUE(Has("tab Accessories/Radar"));
  }
  T_RADAR_vSetupAccessoryMenu(FALSE);
  for (const std::string& item : Menu()) {
    EXPECT_TRUE(item.rfind("view ", 0) == 0) << item << " left after the accessory menu went";
  }
}

// The quick items follow transmission and the EBL/VRM slots.
TEST_F(RadarMenus, QuickItemsFollowTransmissionAndSlots) {
  RADAR_MENU_vUnitFound(FALSE, 10);
  EXPECT_TRUE(Has("view 65/1/Start Transmission"));
  EXPECT_TRUE(Has("view 66/3/Start Timed Transmission"));
  EXPECT_FALSE(Has("view 65/1/Stop Radar Transmission"));
  EXPECT_TRUE(Has("view 65/1/Create EBL/VRM1"));
  EXPECT_FALSE(Has("view 65/1/Edit EBL/VRM"));
  RADAR_vToggleStartTransmission();
  EXPECT_FALSE(Has("view 65/1/Start Transmission"));
  EXPECT_TRUE(Has("view 65/1/Stop Radar Transmission"));
  EXPECT_TRUE(Has("tab Accessories/Stop Radar Transmission"));
  RADAR_vToggleStopTransmission();
  EXPECT_TRUE(Has("view 66/3/Start Transmission"));
  EXPECT_FALSE(Has("tab Accessories/Stop Radar Transmission"));
  struct CASE {
    F32 ebl1, ebl2;
    std::vector<const char*> items;
  };
  const CASE cases[] = {
      {RADAR_NO_MARK, RADAR_NO_MARK, {"Create EBL/VRM1"}},
      {20.0f, RADAR_NO_MARK, {"Create EBL/VRM2", "Delete EBL/VRM", "Edit EBL/VRM"}},
      {20.0f, 40.0f, {"Delete EBL/VRM", "Edit EBL/VRM"}},
      {RADAR_NO_MARK, 40.0f, {"Create EBL/VRM1", "Delete EBL/VRM", "Edit EBL/VRM"}},
  };
  for (const CASE& c : cases) {
    F("CRE1", c.ebl1);
    F("CRE2", c.ebl2);
    std::vector<std::string> shown;
    for (const std::string& item : Menu()) {
      if (item.rfind("view 65/1/", 0) == 0 && item.find("EBL") != std::string::npos) shown.push_back(item.substr(10));
    }
    EXPECT_EQ(shown, std::vector<std::string>(c.items.begin(), c.items.end())) << c.ebl1 << " " << c.ebl2;
  }
}

}  // namespace
