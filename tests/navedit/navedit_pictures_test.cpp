// The dialogs as drawn, compared as pictures: the track defaults with the
// random colour strip, a saved track being renamed, the list of saved
// tracks, the AIS limits while a digit is edited, and the AIS target list
// with twelve targets (long names on two lines).
#include <gtest/gtest.h>

#include <string>

#include "source/nav/t_nav_ui_text.h"
#include "source/navedit/navedit_install.h"
#include "source/navedit/t_nav_edit.h"
#include "source/navcalc/u_nav_track.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/serial/ais_targets.h"
#include "tests/nav/nav_test_env.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"

using namespace navtest;

namespace {

// Fills every canvas before drawing, so the golden pictures include the background around the
// dialogs.
constexpr COLOR kView = 0x001F;
NAV_LOCAL_TEXT(Edit_Track, "Edit Track");
NAV_LOCAL_TEXT(Select_Track, "Select Track");

class NavEditPictures : public NavFixture {
 protected:
  static void SetUpTestSuite() {
    NavFixture::SetUpTestSuite();
    NAVEDIT_vInstall();
  }
  void SetUp() override {
    NavFixture::SetUp();
    COLOR_vResetColorTable();
    NAV_EDIT_vResetState();
    T_NMEA_vAisInitPool();
  }
  void TearDown() override {
    NAV_EDIT_vResetState();
    T_NMEA_vAisInitPool();
  }
  // Key answers and clicks are ignored here. Any letter other than N, E, S or X presses the cursor
  // west.
  static void Press(const std::string& keys) {
    for (char k : keys) {
      MSG_KEY_CHANGE m{};
      m.key = k == 'X' ? KEY_MASK_EXIT : KEY_MASK_CURSOR;
      m.state = KEY_DOWN;
      m.count = 1;
      m.cursor = k == 'N' ? CURSOR_NORTH : k == 'E' ? CURSOR_EAST : k == 'S' ? CURSOR_SOUTH : CURSOR_WEST;
      NAV_EDIT_bHandleKeys(&m);
    }
  }
  // Draws a full 800 by 600 picture with the given function (the open dialog by default) and
  // compares its pixels, using the canvas's pitch, with the stored picture of that name.
  static void Golden(const char* name, DRAW_FUNCTION* draw = &T_NAV_EDIT_vRender) {
    Canvas c(800, 600, kView);
    draw(c.bmp(), nullptr);
    ExpectMatchesGolden(c.pixels.data(), 800, 600, c.pitch, name);
  }
  // Adds three points to the current track, 0.001 degrees apart in latitude, then saves it with
  // the time and name. Returns what T_NAV_nAddTrack gives back, which the caller uses as the
  // track's slot.
  static U16 SavedTrack(const char* name, U32 when) {
    TRACK* t = T_NAV_pGetCurrentTrackPtr();
    for (int i = 0; i < 3; ++i) U_NAV_vAddTrackPoint(t, Mercator(50.0 + i * 0.001, -1.0), 0, FALSE);
    return T_NAV_nAddTrack(t, when, name, FALSE);
  }
};

TEST_F(NavEditPictures, TrackDefaultsWithTheRandomColour) {
  // A fixed seed keeps the random colour pick, and so the picture, the same on every run.
  srand(3);
  SetU32("SNDV", 0xFFFFFFFF);
  SetU32("SNDS", 2);
  SetU32("SNRC", 16);
  SetU32("SNDC", 4);
  NAV_EDIT_vTrackDefaultsSetup();
  Press("SS");
  Golden("navedit/track_defaults_random");
}

TEST_F(NavEditPictures, EditTrackWhileNaming) {
  const U16 slot = SavedTrack("RIVER RUN", 1000000);
  T_NAV_EDIT_vEditTrackSetup(slot, nullptr, nullptr, Edit_Track);
  Press("EEEN");  // the third character stepped on
  // 'V' stepped up once gives 'W'.
  EXPECT_STREQ(T_NAV_EDIT_Snapshot().sText1, "RIWER RUN");
  Golden("navedit/edit_track_naming");
  // E past the name's end grows it by a blank; W takes it back.
  Press("EEEEEEE");
  EXPECT_STREQ(T_NAV_EDIT_Snapshot().sText1, "RIWER RUN ");
  Press("W");
  EXPECT_STREQ(T_NAV_EDIT_Snapshot().sText1, "RIWER RUN");
}

TEST_F(NavEditPictures, SelectTrack) {
  for (const char* name : {"BAY", "NORTH SHORE", "ANCHORAGE"}) SavedTrack(name, 1000000);
  ASSERT_TRUE(T_NAV_EDIT_bSelectTrackSetup(nullptr, nullptr, Select_Track));
  Press("S");
  Golden("navedit/select_track");
}

TEST_F(NavEditPictures, AisLimitsWhileEditing) {
  SetFloat("SCPA", 0.5f);
  SetU32("STCP", 300);
  NAV_EDIT_vAisLimitsSetUp();
  Press("EEN");
  Golden("navedit/ais_limits_editing");
}

TEST_F(NavEditPictures, TargetListOfTwelve) {
  SetBool("SAIS", TRUE);
  AISPOOL* pool = T_NMEA_pAisPool();
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  // Written straight into the pool under the AIS mutex. MMSIs rise by 111. Names cycle long (two
  // lines), short and none, the name flag following. IMO is valid only for even i, and the receive
  // times are 61 apart.
  for (U32 i = 0; i < 12; ++i) {
    ais_DeviceInfo& d = pool->TargetStruct[i];
    d = ais_DeviceInfo{};
    d.aisInfo.MMSI = 235000100 + i * 111;
    d.aisInfo.validityFlag[MMSI_FLAG_INDEX] = TRUE;
    const std::string name = i % 3 == 0 ? "NORTHERN STAR LIGHT" : (i % 3 == 1 ? "KESTREL" : "");
    snprintf((char*)d.aisInfo.Name, sizeof d.aisInfo.Name, "%s", name.c_str());
    d.aisInfo.validityFlag[NAME_FLAG_INDEX] = !name.empty();
    d.aisInfo.IMO = 9000000 + i;
    d.aisInfo.validityFlag[IMO_FLAG_INDEX] = i % 2 == 0;
    d.aisInfo.Sog = 3.25 * i;
    d.aisInfo.validityFlag[SOG_FLAG_INDEX] = TRUE;
    d.aisInfo.TCPA = i;
    d.ReceiveLastTime = (UT_TIMEOFS)(1000000 + 61 * i);
  }
  // Set only after all twelve slots are filled, while the mutex is still held, so the list never
  // sees a half-written target.
  pool->NumOfTargets = 12;
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
  ASSERT_TRUE(NAV_EDIT_vAisTargetListSetup());
  // Nine downs select row 9, which scrolls the twelve-row list by one, so the picture shows a
  // scrolled list.
  Press("SSSSSSSSS");
  Golden("navedit/ais_target_list", &T_NAV_vAisRenderTargetList);
}

}  // namespace
