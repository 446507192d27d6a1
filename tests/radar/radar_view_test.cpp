// The radar view task with the test as its thread: settings notices and
// key changes into its mailbox; the layer registrations it sends are read
// from the mailbox that stands for the view task's.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "data/fonts.h"

#include "source/common/db_types.h"
#include "source/common/key_types.h"
#include "source/common/view_types.h"
#include "source/core/core_upcalls.h"
#include "source/core/h_database.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_conf.h"
#include "source/platform/platform.h"
#include "source/radar/radar_install.h"
#include "source/radar/t_radar.h"
#include "source/radar/t_radar_cursor.h"
#include "source/radar/t_radar_msg.h"
#include "source/ui/ui_upcalls.h"
#include "tests/support/db_test_env.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"

static const bool s_bInstalled = (setenv("TESSIX_UNIT_ADDRESS", "none", 1), CORE_vInstall(), RADAR_vInstall(), true);

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
constexpr MBOX VIEW_STANDIN = M_NMEA;

void Pump() { T_RADAR_vHandleSema(SEMA_MBOX_RADAR); }
void Key(const char (&key)[5], U32 value) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID(key), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  Pump();
}
F32 Range() {
  F32 v = -1.0f;
  (void)H_DATABASE_bFetchFloat(FCID("CRRG"), &v);
  return v;
}

// The draw function last registered for the radar view.
DRAW_FUNCTION* s_pfnRadarView = nullptr;

// The registrations sent to the view task: "+65", "+66/3", "-65" ...
std::vector<std::string> Layers() {
  std::vector<std::string> out;
  while (void* p = L_MBOX_Receive(VIEW_STANDIN)) {
    const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_LAYER) {
      const auto* m = static_cast<const MSG_REGISTER_LAYER*>(p);
      if (m->layer == (LAYER_ID)65) s_pfnRadarView = m->pDrawFunction;
      out.push_back("+" + std::to_string((int)m->layer) +
                    (m->eLocation == SPLIT_FULL_WINDOW ? "" : "/" + std::to_string((int)m->eLocation)));
    } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER) {
      const auto* m = static_cast<const MSG_UNREGISTER_LAYER*>(p);
      out.push_back("-" + std::to_string((int)m->layer) +
                    (m->eLocation == SPLIT_FULL_WINDOW ? "" : "/" + std::to_string((int)m->eLocation)));
    }
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

void Press(U32 mask) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = mask;
  m->state = KEY_DOWN;
  ASSERT_EQ(L_MBOX_Send(M_RADAR, m, 1, 0), lsSUCCESS);
  Pump();
}

class RadarView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
    H_DATABASE_vInit();
    ASSERT_EQ(L_MBOX_DefineSema(M_RADAR, SEMA_MBOX_RADAR), lsSUCCESS);
    ASSERT_EQ(L_MBOX_DefineSema(VIEW_STANDIN, SEMA_MBOX_NMEA), lsSUCCESS);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), VIEW_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    T_RADAR_vInit();
    Pump();
  }
};

TEST_F(RadarView, FoundAndLost) {
  Key("CRSE", 1);
  EXPECT_TRUE(Layers().empty()) << "warming up registers nothing";
  Key("CRSE", 2);
  EXPECT_EQ(Layers(), (std::vector<std::string>{"+65", "+260", "+66/3", "+66/2", "+261"}));
  Key("CRSE", 3);
  EXPECT_EQ(Layers(), (std::vector<std::string>{"+320"})) << "\"Radar Ready\"";
  Key("CRSE", 9);
  EXPECT_TRUE(Layers().empty());
  Key("CRSE", 0);
  EXPECT_EQ(Layers(), (std::vector<std::string>{"-66/3", "-66/2", "-261", "-65", "-260", "-320"}));
  EXPECT_EQ(RADAR_MSG_eShowing(), RADAR_NO_MSG);
}

// The radar view covers its window on the black ground of the picture
// (nothing of an earlier page, a message taken down among it, stays
// there); outside the window nothing changes.
TEST_F(RadarView, TheViewCoversItsWindow) {
  Key("CRSE", 2);
  (void)Layers();
  ASSERT_NE(s_pfnRadarView, nullptr);
  Canvas canvas(800, 600, 0xFFFF);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = (LAYER_ID)66;
  spec.drawWindow = WINDOW_LOCATION{320, 599, 799, 0};
  s_pfnRadarView(canvas.bmp(), &spec);
  int outside = 0, black = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 320; ++x) outside += canvas.at(x, y) == 0xFFFF ? 1 : 0;
    for (int x = 320; x < 800; ++x) black += canvas.at(x, y) == 0 ? 1 : 0;
  }
  EXPECT_EQ(outside, 320 * 600);
  EXPECT_GT(black, 480 * 600 / 2);
  EXPECT_EQ(canvas.at(319, 300), 0xFFFF);
  EXPECT_EQ(canvas.at(340, 300), 0x0000);
  Key("CRSE", 0);
  (void)Layers();
}

// The views' control keys carry the names the Views tab lists them by.
TEST_F(RadarView, ViewKeysNameTheViews) {
  for (const auto& [key, name] : {std::pair{"SVRD", "Radar View"}, std::pair{"SVRC", "Chart/Radar Combo View"}}) {
    BOOLEAN on = FALSE;
    DB_ATTRIBUTES attributes{};
    ASSERT_TRUE(H_DATABASE_bFetchBoolean(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &on, nullptr, &attributes))
        << key;
    ASSERT_NE(attributes.ppcText, nullptr) << key;
    EXPECT_STREQ(attributes.ppcText[0], name);
  }
}

U32 U32Key(const char (&key)[5]) {
  U32 v = 0xFFFF;
  (void)H_DATABASE_bFetchU32(FCID(key), &v);
  return v;
}
void Sema(S32 sema) { T_RADAR_vHandleSema(sema); }

// The message box and the tuning requests through the radar's states, the
// update timer and the keys; each row's action, then the message showing,
// the layers sent and CRAT/CRMT after it.
TEST_F(RadarView, MessagesAndTuning) {
  struct STEP {
    const char* what;
    std::function<void()> act;
    RADAR_DISPLAY_MSG showing;
    std::vector<std::string> layers;
    U32 crat, crmt;
    int questions;  // start-transmission questions queued
  };
  const auto state = [](U32 v) { return [v] { Key("CRSE", v); }; };
  const auto press = [](U32 mask) { return [mask] { Press(mask); }; };
  // The radar server's defaults.
  Key("CRAT", 0);
  Key("CRMT", 0);
  Key("CVEW", 65);
  Key("CRSE", 2);
  (void)Layers();
  const STEP steps[] = {
      {"ready", state(3), RADAR_READY_MSG, {"+320"}, 0, 0, 0},
      {"the timer ends it", [] { Sema(SEMA_TIMER_RADAR_UPDATE); }, RADAR_NO_MSG, {"-320"}, 0, 0, 0},
      {"transmitting", state(9), RADAR_NO_MSG, {}, 0, 0, 0},
      {"auto tune asked", [] { RADAR_vHandleAutoTune(); }, RADAR_AUTO_TUNE_MSG, {"+320"}, 1, 0, 0},
      {"tuning", state(5), RADAR_IS_TUNING_MSG, {"-320", "+320"}, 1, 0, 0},
      {"tuned: asks to transmit", state(8), RADAR_NO_MSG, {"-320", "+292"}, 0, 0, 1},
      {"unanswered question goes", [] { Sema(SEMA_TIMER_RADAR_UPDATE); }, RADAR_NO_MSG, {"-292"}, 0, 0, 0},
      {"transmitting again", state(9), RADAR_NO_MSG, {}, 0, 0, 0},
      {"another unit tunes",
       [] {
         (void)H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
         Key("CRAT", 1);
       },
       RADAR_AUTO_TUNE_MSG, {"+320"}, 1, 0, 0},
      {"its tuning", state(5), RADAR_IS_TUNING_MSG, {"-320", "+320"}, 1, 0, 0},
      {"tuned: no question here", state(8), RADAR_NO_MSG, {"-320"}, 0, 0, 0},
      {"manual tune asked", state(9), RADAR_NO_MSG, {}, 0, 0, 0},
      {"", [] { RADAR_vHandleManualTune(); }, RADAR_MANUAL_TUNE_MSG, {"+320"}, 0, 1, 0},
      {"manual tune reached", state(7), RADAR_NO_MSG, {"-320"}, 0, 0, 0},
      {"auto tune again", [] { RADAR_vHandleAutoTune(); }, RADAR_NO_MSG, {}, 1, 0, 0},
      {"tune fails", state(10), RADAR_TUNE_FAIL, {"+320"}, 0, 0, 0},
      {"a zoom key is refused", press(KEY_MASK_ZOOM_OUT), RADAR_TUNE_FAIL, {}, 0, 0, 0},
      {"EXIT answers it", press(KEY_MASK_EXIT), RADAR_NO_MSG, {"-320"}, 0, 0, 0},
  };
  for (const STEP& s : steps) {
    const F32 range = Range();
    s.act();
    EXPECT_EQ(RADAR_MSG_eShowing(), s.showing) << s.what;
    EXPECT_EQ(Layers(), s.layers) << s.what;
    EXPECT_EQ(U32Key("CRAT"), s.crat) << s.what;
    EXPECT_EQ(U32Key("CRMT"), s.crmt) << s.what;
    EXPECT_EQ(T_NAV_CONF_nQueued(), s.questions) << s.what;
    EXPECT_EQ(Range(), range) << s.what;
  }
  Key("CRSE", 0);
  (void)Layers();
}

// Tuning outside normal operation is refused with a message of its own
// that ends on the timer; "Trigger Delay" brings the range to 0.25 nm and
// with STC or FTC set tells to clear them first; a radar server found
// again stops the transmission, telling so while transmitting.
TEST_F(RadarView, TuneRefusedTriggerDelayAndRestart) {
  struct CASE {
    const char* what;
    U32 system, ftc, stc, radar;
    std::function<void()> act;
    RADAR_DISPLAY_MSG showing;
    BOOLEAN result;
  };
  BOOLEAN tune = FALSE;
  const CASE cases[] = {
      {"normal operation", STATE_NORMAL_RUN, 0, 0, 9, [&] { tune = RADAR_bHandleTune(); }, RADAR_NO_MSG, TRUE},
      {"simulation", STATE_SIMULATION, 0, 0, 9, [&] { tune = RADAR_bHandleTune(); }, RADAR_NOT_ALLOWED_MSG, FALSE},
      {"trigger delay, clean", STATE_NORMAL_RUN, 0, 0, 9, [] { Sema(SEMA_RADAR_TRIGGER_DELAY); }, RADAR_NO_MSG, TRUE},
      {"trigger delay, FTC", STATE_NORMAL_RUN, 3, 0, 9, [] { Sema(SEMA_RADAR_TRIGGER_DELAY); }, RADAR_TRIGGER_DELAY,
       TRUE},
      {"trigger delay, STC", STATE_NORMAL_RUN, 0, 7, 9, [] { Sema(SEMA_RADAR_TRIGGER_DELAY); }, RADAR_TRIGGER_DELAY,
       TRUE},
      {"server back, transmitting", STATE_NORMAL_RUN, 0, 0, 9, [] { Sema(SEMA_RADAR_RESTART_TRANSMIT); },
       RADAR_RESTART_TRANSMISSION, TRUE},
      {"server back, ready", STATE_NORMAL_RUN, 0, 0, 3, [] { Sema(SEMA_RADAR_RESTART_TRANSMIT); }, RADAR_NO_MSG, TRUE},
  };
  Key("CVEW", 65);
  for (const CASE& c : cases) {
    Key("CCST", c.system);
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_RUN_SYSTEM;
    ASSERT_EQ(L_MBOX_Send(M_RADAR, m, 3, 0), lsSUCCESS);
    Pump();
    Key("CRSE", 2);
    Key("CRSE", c.radar);
    Sema(SEMA_TIMER_RADAR_UPDATE);  // "Radar Ready" goes
    Key("SRFC", c.ftc);
    Key("CRSC", c.stc);
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("CRRG"), 4.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
    tune = TRUE;
    c.act();
    EXPECT_EQ(RADAR_MSG_eShowing(), c.showing) << c.what;
    EXPECT_EQ(tune, c.result) << c.what;
    const bool triggerDelay = strncmp(c.what, "trigger", 7) == 0;
    EXPECT_EQ(Range(), triggerDelay ? 0.25f : 4.0f) << c.what;
    if (strncmp(c.what, "server", 6) == 0) {
      BOOLEAN transmit = TRUE;
      (void)H_DATABASE_bFetchBoolean(FCID("CRXM"), &transmit);
      EXPECT_EQ(transmit, FALSE) << c.what;
    }
    if (c.showing == RADAR_NOT_ALLOWED_MSG) {
      Sema(SEMA_TIMER_RADAR_UPDATE);
      EXPECT_EQ(RADAR_MSG_eShowing(), RADAR_NO_MSG) << c.what << ": the timer ends it";
    } else if (c.showing != RADAR_NO_MSG) {
      Press(KEY_MASK_ZOOM_IN);
      EXPECT_EQ(RADAR_MSG_eShowing(), c.showing) << c.what << ": only EXIT answers it";
      Press(KEY_MASK_EXIT);
      EXPECT_EQ(RADAR_MSG_eShowing(), RADAR_NO_MSG) << c.what;
    }
    Key("CRSE", 0);
    (void)Layers();
  }
  Key("CCST", STATE_NORMAL_RUN);
}

// The standby note: on the radar view and the radar side of view 66, shown
// for three ticks of its timer and hidden for eight, removed on request.
TEST_F(RadarView, StandbyNoteBlinks) {
  RADAR_vLoadStandbyMessageLayer(TRUE);
  EXPECT_EQ(Layers(), (std::vector<std::string>{"+322", "+323/3"}));
  std::string phases;
  for (int tick = 0; tick < 14; ++tick) {
    phases += RADAR_MSG_bStandbyVisible() ? 'S' : '-';
    Sema(SEMA_TIMER_RADAR_STANDBY_MSG);
  }
  EXPECT_EQ(phases, "SSS--------SSS");
  RADAR_vLoadStandbyMessageLayer(FALSE);
  EXPECT_EQ(Layers(), (std::vector<std::string>{"-322", "-323/3"}));
  EXPECT_FALSE(RADAR_MSG_bStandbyVisible());
  RADAR_vLoadStandbyMessageLayer(FALSE);
  EXPECT_TRUE(Layers().empty()) << "without a note nothing is removed";
}

// The message box and the standby note as the view task draws them.
TEST_F(RadarView, MessageAndNotePictures) {
  U_FONTS_vSelectFontSet(0);
  struct CASE {
    const char* golden;
    std::function<void(BITMAP*)> draw;
  };
  const CASE cases[] = {
      {"radar/message_tune_fail",
       [](BITMAP* b) {
         RADAR_MSG_vShow(RADAR_TUNE_FAIL);
         RADAR_MSG_vDrawMessage(b, nullptr);
         RADAR_MSG_vClear(RADAR_TUNE_FAIL);
       }},
      {"radar/note_standby",
       [](BITMAP* b) {
         RADAR_vLoadStandbyMessageLayer(TRUE);
         RADAR_MSG_vDrawStandbyNote(b, nullptr);
         RADAR_vLoadStandbyMessageLayer(FALSE);
       }},
  };
  for (const CASE& c : cases) {
    Canvas canvas(800, 600, 0x0000);
    c.draw(canvas.bmp());
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, c.golden);
  }
  (void)Layers();
}

TEST_F(RadarView, ZoomSteps) {
  struct CASE {
    U32 model;
    F32 range;
    U32 key;
    F32 after;
  };
  const CASE cases[] = {
      {9, 0.125f, KEY_MASK_ZOOM_IN, 0.125f},   // refused at the smallest range
      {9, 0.125f, KEY_MASK_ZOOM_OUT, 0.25f},   {9, 0.25f, KEY_MASK_ZOOM_IN, 0.125f},
      {9, 16.0f, KEY_MASK_ZOOM_OUT, 24.0f},    {9, 24.0f, KEY_MASK_ZOOM_OUT, 24.0f},   // the model's largest
      {10, 24.0f, KEY_MASK_ZOOM_OUT, 32.0f},   {10, 48.0f, KEY_MASK_ZOOM_OUT, 48.0f},
      {14, 36.0f, KEY_MASK_ZOOM_OUT, 36.0f},   {14, 32.0f, KEY_MASK_ZOOM_OUT, 36.0f},
      {9, 0.3f, KEY_MASK_ZOOM_OUT, 0.3f},      // not in the table: nothing changes
      {9, 0.3f, KEY_MASK_ZOOM_IN, 0.3f},
  };
  Key("CVEW", 65);
  for (const CASE& c : cases) {
    Key("SRMC", c.model == 9 ? 1 : 9);
    Key("SRMC", c.model);
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("CRRG"), c.range, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    Press(c.key);
    EXPECT_EQ(Range(), c.after) << "model " << c.model << " range " << c.range << " key " << c.key;
  }
  Key("CVEW", 10);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("CRRG"), 1.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  Press(KEY_MASK_ZOOM_OUT);
  EXPECT_EQ(Range(), 1.0f) << "outside the radar views the keys are not the radar's";
}

// The cursor key in a radar view: the cursor comes up at the boat in the
// middle of the window and moves one pixel a press, six a repeat, kept
// half its mark inside the window; its position turns with the heading
// unless the picture is north up. 48 nm over 240 pixels at the equator:
// one pixel is 368.6 m (the Mercator metres of 0.8 degrees of latitude).
void Float(const char (&key)[5], F32 value) {
  (void)H_DATABASE_bUpdateEverythingFloat(FCID(key), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
S32 S32Of(const char (&key)[5]) {
  S32 v = 0;
  (void)H_DATABASE_bFetchS32(FCID(key), &v);
  return v;
}
F32 FloatOf(const char (&key)[5]) {
  F32 v = 0.0f;
  (void)H_DATABASE_bFetchFloat(FCID(key), &v);
  return v;
}
void Cursor(CURSOR_POSITION direction, U32 count) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = KEY_MASK_CURSOR;
  m->state = KEY_DOWN;
  m->count = count;
  m->cursor = direction;
  ASSERT_EQ(L_MBOX_Send(M_RADAR, m, 1, 0), lsSUCCESS);
  Pump();
}
constexpr S32 BOAT_LON = 1000000, BOAT_LAT = 0;
constexpr double METRES_PER_PIXEL = 368.6;
void CursorDown() {
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  Pump();
}
void BoatAt48Nm(F32 heading, U32 orientation) {
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILON"), BOAT_LON, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), BOAT_LAT, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NO_TIMEOUT);
  Float("IHDG", heading);
  Key("SRRO", orientation);
  Float("CRRG", 48.0f);
  Key("SRRI", 16);
  Key("CVEW", 65);
  CursorDown();
  // The radar drawn full screen: the cursor's window.
  Key("CRSE", 2);
  (void)Layers();
  ASSERT_NE(s_pfnRadarView, nullptr);
  Canvas canvas(800, 600, 0xFFFF);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = (LAYER_ID)65;
  spec.drawWindow = WINDOW_LOCATION{0, 599, 799, 0};
  s_pfnRadarView(canvas.bmp(), &spec);
}

TEST_F(RadarView, CursorMovesAndTurnsWithTheHeading) {
  struct CASE {
    F32 heading;
    U32 orientation;
    CURSOR_POSITION direction;
    U32 count;
    S32 dx, dy;      // pixels from the middle of the window
    S32 east, north;  // pixels' worth of metres from the boat
  };
  const CASE cases[] = {
      {0.0f, 1, CURSOR_EAST, 1, 1, 0, 1, 0},
      {0.0f, 1, CURSOR_SOUTH, 2, 0, -6, 0, -6},  // a repeat: six pixels
      {0.0f, 1, CURSOR_NORTH_EAST, 1, 1, 1, 1, 1},
      {90.0f, 1, CURSOR_NORTH, 1, 0, 1, 1, 0},   // head up: the top is east
      {90.0f, 2, CURSOR_NORTH, 1, 0, 1, 0, 1},   // north up
      {180.0f, 0, CURSOR_EAST, 1, 1, 0, -1, 0},  // course up as head up
  };
  const S32 yo = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW);
  for (const CASE& c : cases) {
    BoatAt48Nm(c.heading, c.orientation);
    Cursor(c.direction, c.count);
    BOOLEAN active = FALSE;
    ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &active) && active) << c.heading;
    EXPECT_EQ(S32Of("ICPX"), 400 + c.dx) << c.heading << " " << c.direction;
    EXPECT_EQ(S32Of("ICPY"), yo + (600 - yo) / 2 + c.dy) << "the middle of the window above the readouts";
    EXPECT_NEAR(S32Of("ICLN") - BOAT_LON, c.east * METRES_PER_PIXEL, 3) << c.heading << " " << c.direction;
    EXPECT_NEAR(S32Of("ICLT") - BOAT_LAT, c.north * METRES_PER_PIXEL, 3) << c.heading << " " << c.direction;
    BOOLEAN known = FALSE;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICLV"), &known) && known);
  }
  // Held west, the cursor stops with half its mark inside the window.
  BoatAt48Nm(0.0f, 1);
  for (int i = 0; i < 80; ++i) Cursor(CURSOR_WEST, 2);
  EXPECT_EQ(S32Of("ICPX"), 15);
  CursorDown();
}

// Without a position or a heading, or outside the radar views, the cursor
// stays down.
TEST_F(RadarView, CursorNeedsPositionHeadingAndRadarView) {
  BoatAt48Nm(0.0f, 1);
  H_DATABASE_vDeleteEntry(FCID("IHDG"));
  Cursor(CURSOR_EAST, 1);
  BOOLEAN active = TRUE;
  (void)H_DATABASE_bFetchBoolean(FCID("ICAC"), &active);
  EXPECT_FALSE(active) << "no heading";
  BoatAt48Nm(0.0f, 1);
  Key("CVEW", 10);
  Cursor(CURSOR_EAST, 1);
  (void)H_DATABASE_bFetchBoolean(FCID("ICAC"), &active);
  EXPECT_FALSE(active) << "not a radar view";
}

// The radar's cursor goes when the radar view is left; a change between
// two other views leaves a cursor the navigation task carried into the new
// view (its "Cursor To" switches to the chart with the cursor up).
TEST_F(RadarView, OnlyAChangeOfRadarViewTakesTheCursorDown) {
  BoatAt48Nm(0.0f, 1);
  Cursor(CURSOR_EAST, 1);
  BOOLEAN active = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &active) && active);
  Key("CVEW", 10);
  (void)H_DATABASE_bFetchBoolean(FCID("ICAC"), &active);
  EXPECT_FALSE(active) << "the radar view was left";
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  Pump();
  Key("CVEW", 28);
  (void)H_DATABASE_bFetchBoolean(FCID("ICAC"), &active);
  EXPECT_TRUE(active) << "from one chart or sonar view to another";
  Key("CVEW", 65);
  (void)H_DATABASE_bFetchBoolean(FCID("ICAC"), &active);
  EXPECT_FALSE(active) << "into the radar view";
}

// The scale worked out before the first fix is the equator's; once the
// boat's latitude is known (48.1 N) a pixel of the cursor's move is the
// Mercator metres it spans there (the 48 nm north of the boat span 1.515
// times as many as at the equator), and the view's overlays are drawn at
// that scale too.
TEST_F(RadarView, ScaleFollowsTheBoatsFirstLatitude) {
  H_DATABASE_vDeleteEntry(FCID("ILTD"));
  H_DATABASE_vDeleteEntry(FCID("ILND"));
  BoatAt48Nm(0.0f, 2);
  const F32 equator = RADAR_CURSOR_fPixelsPerMM();
  Cursor(CURSOR_EAST, 1);
  EXPECT_NEAR(S32Of("ICLN") - BOAT_LON, METRES_PER_PIXEL, 3) << "no latitude yet";
  CursorDown();
  Float("ILTD", 48.1f);
  Float("ILND", 11.5f);
  Cursor(CURSOR_EAST, 1);
  EXPECT_NEAR(S32Of("ICLN") - BOAT_LON, METRES_PER_PIXEL * 1.515, 3);
  EXPECT_NEAR(equator / RADAR_CURSOR_fPixelsPerMM(), 1.515, 0.002);
  CursorDown();
  H_DATABASE_vDeleteEntry(FCID("ILTD"));
  H_DATABASE_vDeleteEntry(FCID("ILND"));
  Key("SRRI", 16);
}

// A range the latitudes cannot tell apart gives no scale: the cursor moves
// on the screen but stays at the boat (no division by the zero scale).
TEST_F(RadarView, CursorWithoutScaleStaysAtTheBoat) {
  BoatAt48Nm(0.0f, 1);
  Float("CRRG", 0.0f);
  Key("SRRI", 0);
  Cursor(CURSOR_NORTH_EAST, 2);
  EXPECT_EQ(S32Of("ICPX"), 406) << "moved on the screen";
  EXPECT_EQ(S32Of("ICLN"), BOAT_LON);
  EXPECT_EQ(S32Of("ICLT"), BOAT_LAT);
  CursorDown();
}

// INFO with the cursor up: an EBL/VRM at the cursor, in the first free slot,
// its bearing counted from the heading; a third one is refused.
TEST_F(RadarView, InfoMakesEblVrmAtTheCursor) {
  BoatAt48Nm(30.0f, 1);
  for (const char* k : {"CRE1", "CRE2", "CRV1", "CRV2"}) {
    (void)H_DATABASE_bUpdateValueFloat(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 999.0f, P_NORMAL);
  }
  auto* reset = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  reset->Cmd = CMD_ID_RESET_POS;
  ASSERT_EQ(L_MBOX_Send(M_RADAR, reset, 3, 0), lsSUCCESS);
  Pump();
  Press(KEY_MASK_INFO);
  EXPECT_EQ(FloatOf("CRE1"), 999.0f) << "no cursor, no mark";
  // Screen up in a head-up picture: straight ahead, 10 pixels (3.7 km).
  Cursor(CURSOR_NORTH, 1);
  for (int i = 0; i < 9; ++i) Cursor(CURSOR_NORTH, 1);
  Press(KEY_MASK_INFO);
  EXPECT_NEAR(FloatOf("CRE1"), 0.0f, 0.5f);
  EXPECT_NEAR(FloatOf("CRV1"), 10 * METRES_PER_PIXEL / 1852, 0.01f);
  Cursor(CURSOR_EAST, 2);
  Press(KEY_MASK_INFO);
  EXPECT_NEAR(FloatOf("CRE2"), 31.0f, 1.0f);  // 6 right, 10 up: atan(0.6)
  EXPECT_NEAR(FloatOf("CRV2"), 11.66 * METRES_PER_PIXEL / 1852, 0.02f);
  const F32 e1 = FloatOf("CRE1"), e2 = FloatOf("CRE2");
  Cursor(CURSOR_EAST, 2);
  Press(KEY_MASK_INFO);
  EXPECT_EQ(FloatOf("CRE1"), e1) << "both slots set: refused";
  EXPECT_EQ(FloatOf("CRE2"), e2);
  CursorDown();
}

// The radar view draws its readout boxes at its window's left edge at the
// info band's height, except right after the info layer said it draws them
// itself beside the waypoint bar: then it leaves them out once.
int s_nReadouts = 0;
S32 s_s32ReadoutX = 0, s_s32ReadoutY = 0;
U32 u32CountReadouts(BITMAP*, S32 x, S32 y) {
  ++s_nReadouts;
  s_s32ReadoutX = x;
  s_s32ReadoutY = y;
  return 0;
}
TEST_F(RadarView, ReadoutsLeftToTheInfoLayerOnce) {
  Key("CRSE", 2);
  (void)Layers();
  ASSERT_NE(s_pfnRadarView, nullptr);
  T_RADAR_vDrawReadoutInfoBox_Install(&u32CountReadouts);
  Canvas canvas(800, 600, 0xFFFF);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = (LAYER_ID)66;
  spec.drawWindow = WINDOW_LOCATION{320, 599, 799, 0};
  s_nReadouts = 0;
  s_pfnRadarView(canvas.bmp(), &spec);
  EXPECT_EQ(s_nReadouts, 1);
  EXPECT_EQ(s_s32ReadoutX, 320);
  EXPECT_EQ(s_s32ReadoutY, -1) << "the info band's height";
  T_RADAR_vSetReadoutBoxDrawing();
  s_pfnRadarView(canvas.bmp(), &spec);
  EXPECT_EQ(s_nReadouts, 1) << "drawn by the info layer this time";
  s_pfnRadarView(canvas.bmp(), &spec);
  EXPECT_EQ(s_nReadouts, 2) << "only once";
  T_RADAR_vDrawReadoutInfoBox_Install(nullptr);
  Key("CRSE", 0);
  (void)Layers();
}

// A factory reset puts the view settings back to their defaults.
TEST_F(RadarView, FactoryReset) {
  Key("SRRO", 2);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SRAO"), FALSE, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("CRE1"), 45.0f, P_NORMAL);
  Pump();
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_RESET_POS;
  ASSERT_EQ(L_MBOX_Send(M_RADAR, m, 3, 0), lsSUCCESS);
  Pump();
  U32 orientation = 0;
  BOOLEAN ais = FALSE;
  F32 ebl = 0.0f;
  (void)H_DATABASE_bFetchU32(FCID("SRRO"), &orientation);
  (void)H_DATABASE_bFetchBoolean(FCID("SRAO"), &ais);
  (void)H_DATABASE_bFetchFloat(FCID("CRE1"), &ebl);
  EXPECT_EQ(orientation, 1u);
  EXPECT_EQ(ais, TRUE);
  EXPECT_EQ(ebl, 999.0f);
}

}  // namespace
