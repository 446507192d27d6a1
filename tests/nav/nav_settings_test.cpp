// The navigation task's reactions to key changes, as a table of notices:
// the drift centre, the "Reverse" item, playback entered twice clearing the
// current track once, and a view change resetting the chart panes' keys.
#include <string>

#include "source/nav/t_nav_settings.h"
#include "source/nav/t_nav_track.h"
#include "tests/nav/nav_test_env.h"

using namespace navtest;

namespace {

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

TEST_F(Settings, KeyReactions) {
  const POINT boat = Mercator(45.0, -93.0);
  TRACK *track = NAV_TRACK_pCurrentTrack();
  ASSERT_NE(track, nullptr);
  struct Step {
    const char *what;
    void (*before)(void);
    const char *key;
    U32 value;
    void (*check)(void);
  } steps[] = {
      {"drift limit without a fix", [] {}, "CNDA", 1,
       [] {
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
         EXPECT_EQ(FloatKey("OMLC"), -380.0f);
         EXPECT_EQ(FloatKey("KSMC"), 0.0f);
         EXPECT_EQ(S32Key("KZMC"), 0);
       }},
      {"unknown key", [] {}, "IRT0", 3, [] {}},
  };
  (void)boat;
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    s.before();
    Notice(s.key, s.value);
    s.check();
  }
  Notice("CCST", STATE_NORMAL_RUN); // leave playback
}

} // namespace
