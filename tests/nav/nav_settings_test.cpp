// The navigation task's reactions to key changes, as a table of notices:
// the drift centre, the "Reverse" item, playback entered twice clearing the
// current track once, and a view change resetting the chart panes' keys.
#include <set>
#include <string>

#include "source/nav/t_nav.h"
#include "source/nav/t_nav_cursor_wp.h"
#include "source/nav/t_nav_menu_items.h"
#include "source/nav/t_nav_settings.h"
#include "source/nav/t_nav_sternix_cursor.h"
#include "source/nav/t_nav_track.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/ui/ui_upcalls.h"
#include "tests/nav/nav_test_env.h"

using namespace navtest;

namespace {

// Builds a new-data notice for one key carrying a U32 value and hands it straight to the
// navigation task's handler, as if the database had announced the change. The memset zeroes every
// field not set here. The database entry itself is not written, so a step that needs the stored
// value to match writes it first, as ViewChangesAndThePilotBook does for CVEW.
void Notice(const char *key, U32 value) {
  MESSAGE_NEW_DATA m;
  memset(&m, 0, sizeof m);
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = K(key);
  m.dbValue = DB_dataU32(value);
  m.bValid = TRUE;
  T_NAV_vHandleNewData(&m);
}

class Settings : public NavFixture {};

// The steps run in order and share the fixture's state. "playback again keeps it" only passes
// because the step before already entered playback; the first entry clears the track, and a
// repeated one leaves the count of 7 alone.
TEST_F(Settings, KeyReactions) {
  const POINT boat = Mercator(45.0, -93.0);
  TRACK *track = NAV_TRACK_pCurrentTrack();
  ASSERT_NE(track, nullptr);
  // Each step has a label shown by SCOPED_TRACE on failure, a hook run before the notice, the key
  // and value of the notice, and a check run after it. Captureless lambdas convert to these plain
  // function pointers.
  struct Step {
    const char *what;
    void (*before)(void);
    const char *key;
    U32 value;
    void (*check)(void);
  } steps[] = {
      {"drift limit without a fix", [] {}, "CNDA", 1,
       [] {
         // Without a fix the drift centre key is not written, and an alarm containing "GPS Fix
         // required" is raised instead.
         EXPECT_FALSE(Has("IDLT"));
         bool shown = false;
         for (const std::string &a : Alarms(true))
           shown = shown || a.find("GPS Fix required") != std::string::npos;
         EXPECT_TRUE(shown);
       }},
      {"drift limit at the boat",
       [] { Fix(Mercator(45.0, -93.0), 0.0f, 0.0f); }, "CNDA", 1,
       [] { EXPECT_EQ(S32Key("IDLT"), Mercator(45.0, -93.0).y); }},
      {"first playback clears the track",
       [] { NAV_TRACK_pCurrentTrack()->sHeader.u16Count = 7; }, "CCST",
       STATE_PLAYBACK,
       [] {
         // The before hook set the count to 7, so a 0 here shows the first playback emptied the
         // current track.
         EXPECT_EQ(NAV_TRACK_pCurrentTrack()->sHeader.u16Count, 0);
         EXPECT_EQ(U32Key("IPFI"), 2u);
         EXPECT_EQ(U32Key("INIP"), 0u);
       }},
      {"playback again keeps it",
       [] { NAV_TRACK_pCurrentTrack()->sHeader.u16Count = 7; }, "CCST",
       STATE_PLAYBACK,
       [] { EXPECT_EQ(NAV_TRACK_pCurrentTrack()->sHeader.u16Count, 7); }},
      {"view change", [] { SetFloat("OMLC", 12.0f); }, "CVEW",
       CHART_VIEW_PRIORITY,
       [] {
         // OMLC was set to 12 just before, so these values show the view change reset the chart
         // panes' keys.
         EXPECT_EQ(FloatKey("OMLC"), -380.0f);
         EXPECT_EQ(FloatKey("KSMC"), 0.0f);
         EXPECT_EQ(S32Key("KZMC"), 0);
       }},
      {"unknown key", [] {}, "IRT0", 3, [] {}},
  };
  (void)boat;
  // An unknown key such as IRT0 runs through the same loop with empty hooks; the step only
  // requires that the handler accepts it.
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    s.before();
    Notice(s.key, s.value);
    s.check();
  }
  // Returns to normal run so later tests do not start in playback.
  Notice("CCST", STATE_NORMAL_RUN); // leave playback
}

// ------------------------------------------------------------ menus

constexpr MBOX MENU_STANDIN = M_MENU;

// Writes a signed key with the full update call, so listeners see the change as for any other key.
void SetS32(const char *key, S32 v) {
  H_DATABASE_bUpdateEverythingS32(K(key), v, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NO_TIMEOUT);
}

// Menu registrations are sent to M_MENU through the TMNU mailbox key. Both waypoint menus are
// unregistered and the GPS flag cleared so each test starts from no menus. The final MenuChanges()
// drains what SetUp produced, so a test sees only its own changes.
class SettingsMenus : public NavFixture {
protected:
  void SetUp() override {
    NavFixture::SetUp();
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), MENU_STANDIN, P_NORMAL,
                                    D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    T_NAV_vUnregister_Last_Waypoint_Menu();
    T_NAV_vUnregister_CursorTo_Waypoint_Menu();
    T_NAV_vSetGPSDetected(FALSE);
    SetS32("CVEW", CHART_VIEW_PRIORITY);
    SetS32("CVAS", SPLIT_FULL_WINDOW);
    MenuChanges();
  }
  // Clears the GPS flag again, because the last step of KeyReactions sets it.
  void TearDown() override { T_NAV_vSetGPSDetected(FALSE); }
};

// The last-waypoint list (5 or 6 actions by IPNE and the waypoint's icon),
// the cursor-to item (labelled by IPNE when first registered), the Premium
// menus, the saved-waypoint flag and the pilot book, as a table of notices.
TEST_F(SettingsMenus, KeyReactions) {
  const U16 wp = AddWaypoint("WP001", Mercator(45.0, -93.0));
  WAYPOINT hold;
  memset(&hold, 0, sizeof hold);
  hold.vSetStatus(WP_STATUS_PERMANENT);
  hold.u8Icon = KEELAR_STAYVO_ICON;
  hold.pt = Mercator(45.1, -93.0);
  // Static because the captureless lambda of the "on again" step cannot capture a local.
  static U16 s_hold;
  s_hold = T_NAV_TWR_nAddWaypoint(&hold, FALSE);
  ASSERT_NE(wp, NAV_NONE_ID);
  ASSERT_NE(s_hold, NAV_NONE_ID);
  // The CLWC notices below carry 0, while the key itself holds wp. With IPNE on, wp gives the
  // 6-action list; IPNE off gives 5; IPNE on over the position-hold waypoint also gives 5.
  SetU32("CLWC", wp);
  struct Step {
    const char *what;
    void (*before)(void);
    const char *key;
    U32 value;
    // The menu changes expected from this one step. An empty set means nothing was registered or
    // unregistered.
    std::set<std::string> menus;
  } steps[] = {
      {"first waypoint with autopilot navigation",
       [] { SetBool("IPNE", TRUE); },
       "CLWC",
       0,
       {"+Waypoint n=6 x14", "+Cursor To x10"}},
      {"the next waypoint: both stay", [] {}, "CLWC", 0, {}},
      {"autopilot navigation off",
       [] { SetBool("IPNE", FALSE); },
       "IPNE",
       0,
       {"-Cursor To x10", "+Cursor To Waypoint x10", "-Waypoint x14",
        "+Waypoint n=5 x14"}},
      {"on again over a position-hold waypoint",
       [] {
         // Both keys are written before the IPNE notice, so the reaction sees the position-hold
         // waypoint.
         SetBool("IPNE", TRUE);
         SetU32("CLWC", s_hold);
       },
       "IPNE",
       1,
       {"-Cursor To Waypoint x10", "+Cursor To x10", "-Waypoint x14",
        "+Waypoint n=5 x14"}},
      {"aerial overlay without Premium charts",
       [] { SetU32("SPCO", 1); },
       "SPCO",
       1,
       {"-Overlay Transparency x10"}},
      {"Premium charts available",
       [] { SetBool("IPEN", TRUE); },
       "IPEN",
       1,
       {"+Overlay Transparency x10", "+tab Premium",
        "+Chart Aerial Overlay n=3", "+Premium 3D n=2",
        "+3D Aerial Overlay n=3", "+Exaggeration x2"}},
      {"Premium charts gone",
       [] { SetBool("IPEN", FALSE); },
       "IPEN",
       0,
       {"-Overlay Transparency x10", "-Chart Aerial Overlay", "-Premium 3D",
        "-3D Aerial Overlay", "-Exaggeration x2", "-tab"}},
      {"saved-waypoint flag before a GPS", [] {}, "SNLF", 1, {}},
      {"saved-waypoint flag with a GPS",
       [] { T_NAV_vSetGPSDetected(TRUE); },
       "SNLF",
       0,
       {"-Waypoints", "-Routes"}},
  };
  for (const Step &st : steps) {
    SCOPED_TRACE(st.what);
    st.before();
    Notice(st.key, st.value);
    // Compared as sets, so the order of the changes within a step does not matter.
    EXPECT_EQ(MenuChanges(), st.menus);
  }
}

// The view and the cursor: a view change makes the cursor inactive, except
// once after the pilot book was opened from the chart; the pilot book going
// away leaves its view for the chart.
TEST_F(SettingsMenus, ViewChangesAndThePilotBook) {
  // cursorAfter and viewAfter are the expected ICAC and CVEW values once the notice has been
  // handled.
  struct Step {
    const char *what;
    void (*before)(void);
    const char *key;
    U32 value;
    bool cursorAfter;
    S32 viewAfter;
  } steps[] = {
      {"pilot book opened from the chart",
       [] { T_NAV_vSetPilotBookOpenedFromChart(TRUE); }, "CVEW",
       CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, true,
       CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY},
      {"the next view change", [] {}, "CVEW",
       CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, false,
       CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY},
      {"pilot book unavailable while shown", [] {}, "IPPB", 0, true,
       CHART_VIEW_PRIORITY},
  };
  for (const Step &st : steps) {
    SCOPED_TRACE(st.what);
    // ICAC is set TRUE before every step, so a false afterwards can only come from that step's
    // reaction.
    SetBool("ICAC", TRUE);
    st.before();
    // The stored view is made to match the notice for view steps. The IPPB step leaves CVEW at the
    // pilot-book view from the step before, and the reaction must move it back to the chart.
    if (std::string(st.key) == "CVEW")
      SetS32("CVEW", (S32)st.value);
    Notice(st.key, st.value);
    EXPECT_EQ(BoolKey("ICAC"), st.cursorAfter);
    EXPECT_EQ(S32Key("CVEW"), st.viewAfter);
  }
}

// Moving or copying a recorded track: the preview follows IPID and IPIO,
// displaced over IPIO metres on the ground.
TEST_F(SettingsMenus, MoveCopyPreviewFollowsDirectionAndDistance) {
  // Empties every slot so the record added below lands in slot 0, which the ASSERT relies on.
  for (U32 i = 0; i < NAV_STERNIXS; ++i)
    (void)T_NAV_bDeleteSternix(i, TRUE);
  STERNIX s;
  memset(&s, 0, sizeof s);
  // Three points 0.001° of latitude apart along one meridian.
  s.tHeader.nCount = 3;
  s.tHeader.u32DateTime = 12345;
  strncpy(s.tHeader.sName, "SX0001", sizeof s.tHeader.sName);
  for (U32 i = 0; i < 3; ++i)
    s.aTrackPoints[i] = Mercator(45.0 + 0.001 * i, -93.0);
  ASSERT_EQ(T_NAV_u16SternixAdd(&s), 0);
  T_NAV_vUpdateCursorSternix(0);
  // The preview is initialised before any notice, so each case moves a copy of slot 0 rather than
  // the previous case's result.
  T_NAV_vInitMoveCopySternix();
  // A direction of 0 shifts the preview north, 90 east and -90 west. For example, 250 m at 90°
  // expects north 0 and east 250.
  const struct {
    F32 dir, metres;
    double north, east; // expected ground shift, metres
  } cases[] = {{0.0f, 1000.0f, 1000.0, 0.0},
               {90.0f, 250.0f, 0.0, 250.0},
               {-90.0f, 91.0f, 0.0, -91.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.dir);
    SetFloat("IPID", c.dir);
    SetFloat("IPIO", c.metres);
    // The preview is rebuilt from the stored IPID and IPIO; the notice only triggers it, so its
    // value of 0 is not the distance.
    Notice("IPIO", 0);
    for (U32 i = 0; i < 3; ++i) {
      const POSITION from = Degrees(s.aTrackPoints[i]);
      const POSITION to = Degrees(T_NAV_pMoveCopySternix()->aTrackPoints[i]);
      // A degree of latitude is 60 nautical miles of 1852 m each. East is also scaled by the
      // cosine of the latitude; at 45° one minute of longitude is about 1309 m.
      const double north = (to.lat - from.lat) * 60.0 * 1852.0;
      const double east = (to.lon - from.lon) * 60.0 * 1852.0 *
                          std::cos(from.lat * M_PI / 180.0);
      // The tolerance is 1% of the distance plus 1 m, for example 11 m for 1000 m and 1.91 m for
      // 91 m.
      EXPECT_NEAR(north, c.north, 0.01 * c.metres + 1.0);
      EXPECT_NEAR(east, c.east, 0.01 * c.metres + 1.0);
    }
  }
  // Drops the preview and the cursor track so later tests do not inherit them.
  T_NAV_vResetMoveCopySternix();
  T_NAV_vUpdateCursorSternix(NAV_NONE_ID);
}

} // namespace
