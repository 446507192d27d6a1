// The Ethernet task's screens driven by their keys: the source table (tabs,
// entries, the status list's scrolling, choosing), the answers to the
// source dialogs and the unit name editor with its save, and the splitting
// of a table text into two lines.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "../support/db_test_env.h"
#include "../support/golden.h"
#include "../support/graphics_canvas.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/u_fonts.h"
#include "source/startup/t_startup.h"
#include "source/unitnet/t_ethernet.h"
#include "source/unitnet/t_ethernet_menu.h"
#include "source/unitnet/t_ethernet_sources.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();

constexpr U32 SELF = 0x000003, NONE = 0xFFFFFFFFu;

U32 Key(FOURCHARID k) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(k, &v, &valid) && valid ? v : 0xDEADu;
}

std::string Name(ETH_SAVED_NAME_PREFIX which) {
  char name[13];
  T_ETHERNET_vGetUnitName(name, which);
  return name;
}

// Keys as the keyboard task sends them: 'N', 'E', 'S', 'W' the cursor key,
// 'X' EXIT, 'I' INFO, 'Z' ZOOM IN.
void Press(const std::string& keys) {
  for (char k : keys) {
    MSG_KEY_CHANGE m{};
    m.state = KEY_DOWN;
    m.count = 1;
    m.key = k == 'X' ? KEY_MASK_EXIT : k == 'I' ? KEY_MASK_INFO : k == 'Z' ? KEY_MASK_ZOOM_IN : KEY_MASK_CURSOR;
    m.cursor = k == 'N' ? CURSOR_NORTH : k == 'E' ? CURSOR_EAST : k == 'S' ? CURSOR_SOUTH : CURSOR_WEST;
    ASSERT_TRUE(T_ETHERNET_bHandleKey(&m)) << k;
  }
}

class EthernetScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    ETHERNET_vCloseMenusForDefaults();
    T_ETHERNET_vRemoveAllNetSources();
    ETHERNET_vResetDialogs();
    T_STARTUP_vSetSonarTransducerDetected(FALSE);
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), SELF, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SSFB"), 0, P_NORMAL);
    for (FOURCHARID k : {FCID("SN2D"), FCID("SNDI"), FCID("S0NS"), FCID("SNT1"), FCID("ST1D"), FCID("SNGP"),
                         FCID("SSET")})
      H_DATABASE_bUpdateValueU32(k, NONE, P_NORMAL);
    T_ETHERNET_vWriteNameKeys(THIS_UNIT_NAME, "OWN", P_NORMAL);
  }
  void TearDown() override { ETHERNET_vCloseMenusForDefaults(); }
};

// ------------------------------------------------------------ the source table

TEST_F(EthernetScreens, WithOnlyTheStatusTabTheCursorStaysAndDownScrollsTheStatusList) {
  T_ETHERNET_vNetworkSourceSetup();
  struct STEP {
    const char* keys;
    U32 state, tab, top;
  } steps[] = {
      {"", 4, ETH_STATUS_TAB, 0},
      {"E", 4, ETH_STATUS_TAB, 0},  // no other tab shown: stays
      {"W", 4, ETH_STATUS_TAB, 0},
      {"S", 4, ETH_STATUS_TAB, 1},  // eight rows counted, seven shown: one step
      {"S", 4, ETH_STATUS_TAB, 1},  // the end: bad click
      {"N", 4, ETH_STATUS_TAB, 0},
      {"N", 4, ETH_STATUS_TAB, 0},
      {"I", 4, ETH_STATUS_TAB, 0},  // INFO with no entry: bad
      {"X", 0, ETH_STATUS_TAB, 0},  // closes
  };
  for (const STEP& s : steps) {
    Press(s.keys);
    const ETHERNET_SCREENS now = T_ETHERNET_sScreens();
    EXPECT_EQ(now.u32MenuState, s.state) << s.keys;
    EXPECT_EQ(now.u32Tab, s.tab) << s.keys;
    EXPECT_EQ(now.u32StatusTop, s.top) << s.keys;
  }
}

TEST_F(EthernetScreens, TabsWrapEntriesAreWalkedAndChoosingWritesTheKeys) {
  ETHERNET_vAddNetSource("ALPHA", 23, 15, 1, 0x000010, SONAR_SOURCE_2D, FALSE);
  ETHERNET_vAddNetSource("BRAVO", 23, 15, 1, 0x000011, SONAR_SOURCE_2D, FALSE);
  ETHERNET_vAddNetSource("ALPHA", 23, 1, 0, 0x000010, TEMP_SOURCE, FALSE);
  T_ETHERNET_vNetworkSourceSetup();
  struct STEP {
    const char* keys;
    U32 state, tab;
    S32 entry;
    U32 sn2d, snt1;
  } steps[] = {
      {"E", 4, 0, -1, NONE, NONE},       // Status to 2D
      {"S", 5, 0, 0, NONE, NONE},        // its first entry
      {"S", 5, 0, 1, NONE, NONE},        // the second
      {"S", 5, 0, 1, NONE, NONE},        // the last: stays
      {"E", 5, 0, 1, 0x000011, NONE},    // chosen: the key follows
      {"E", 5, 0, 1, NONE, NONE},        // pressed again: un-chosen
      {"N", 5, 0, 0, NONE, NONE},        // up to the first
      {"I", 5, 0, 0, 0x000010, NONE},    // INFO chooses too
      {"N", 4, 0, -1, 0x000010, NONE},   // up from the first: the tab
      {"E", 4, 4, -1, 0x000010, NONE},   // the temperature tab
      {"SE", 5, 4, 0, 0x000010, 0x000010},  // toggled on
      {"E", 5, 4, 0, 0x000010, NONE},    // and off
      {"W", 5, 4, 0, 0x000010, NONE},    // left in an entry: bad
      {"X", 4, 4, -1, 0x000010, NONE},   // EXIT: back to the tab
      {"E", 4, ETH_STATUS_TAB, -1, 0x000010, NONE},  // round to Status
      {"W", 4, 4, -1, 0x000010, NONE},   // and back
  };
  for (const STEP& s : steps) {
    Press(s.keys);
    const ETHERNET_SCREENS now = T_ETHERNET_sScreens();
    EXPECT_EQ(now.u32MenuState, s.state) << s.keys;
    EXPECT_EQ(now.u32Tab, s.tab) << s.keys;
    EXPECT_EQ(now.s32Entry, s.entry) << s.keys;
    EXPECT_EQ(Key(FCID("SN2D")), s.sn2d) << s.keys;
    EXPECT_EQ(Key(FCID("SNT1")), s.snt1) << s.keys;
  }
}

TEST_F(EthernetScreens, AHighlightedEntryReplacedByANewAdvertisementStaysHighlighted) {
  ETHERNET_vAddNetSource("ALPHA", 23, 15, 1, 0x000010, SONAR_SOURCE_2D, FALSE);
  T_ETHERNET_vNetworkSourceSetup();
  Press("ES");
  ASSERT_EQ(T_ETHERNET_sScreens().s32Entry, 0);
  // The unit renamed itself: its entry is replaced in place.
  ETHERNET_vAddNetSource("BOW", 23, 15, 1, 0x000010, SONAR_SOURCE_2D, FALSE);
  ASSERT_STREQ(T_ETHERNET_psListHead(0)->sourceName, "BOW");
  EXPECT_EQ(T_ETHERNET_sScreens().s32Entry, 0);
  Press("E");
  EXPECT_EQ(Key(FCID("SN2D")), 0x000010u);
  EXPECT_EQ(Name(SONAR_SOURCE_NAME_2D), "BOW");
}

// ------------------------------------------------------------ dialog answers

TEST_F(EthernetScreens, DialogAnswersChooseTheOfferedSourceOrOpenTheTable) {
  struct CASE {
    const char* what;
    std::vector<U32> units;  // 2D sources listed before the loss of 0x10
    const char* keys;
    BOOLEAN removeOffered;  // the offered unit goes before the answer
    U32 sn2d;
    U32 menu;  // 4: the table opened
  } cases[] = {
      {"yes to the one other unit", {0x10, 0x11}, "E", FALSE, 0x11, 0},
      {"yes, but the offered unit has gone", {0x10, 0x11}, "E", TRUE, NONE, 4},
      {"yes with several: the first left, and the table", {0x10, 0x11, 0x12}, "E", FALSE, 0x11, 4},
      {"no", {0x10, 0x11}, "W", FALSE, NONE, 0},
      {"EXIT is no", {0x10, 0x11}, "X", FALSE, NONE, 0},
  };
  for (const CASE& c : cases) {
    SetUp();
    for (U32 id : c.units) ETHERNET_vAddNetSource(("U" + std::to_string(id)).c_str(), 23, 15, 1, id, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_vShowDialog(DIA_SONAR_2D_SOURCE_NOT_FOUND + 9, 0x10);
    ASSERT_TRUE(T_ETHERNET_sScreens().bDialogUp) << c.what;
    if (c.removeOffered) {
      // The unit's entry leaves the list (a new search found it no more).
      T_ETHERNET_vRemoveAllNetSources();
      ETHERNET_vAddNetSource("U16", 23, 15, 1, 0x10, SONAR_SOURCE_2D, FALSE);
      T_ETHERNET_vDeleteNetSource(0x10, 15, SONAR_SOURCE_2D);
    }
    Press(c.keys);
    EXPECT_EQ(Key(FCID("SN2D")), c.sn2d) << c.what;
    EXPECT_EQ(T_ETHERNET_sScreens().u32MenuState, c.menu) << c.what;
    EXPECT_FALSE(T_ETHERNET_sScreens().bDialogUp) << c.what;
    EXPECT_EQ(T_ETHERNET_u32ShownDialog(0), 0u) << c.what;
  }
}

TEST_F(EthernetScreens, ANegativeAnswerKeepsTheDialogQuietUntilASourceIsChosen) {
  for (U32 id : {0x10u, 0x11u}) ETHERNET_vAddNetSource("U", 23, 15, 1, id, SONAR_SOURCE_2D, FALSE);
  T_ETHERNET_vShowDialog(10, 0x10);
  Press("W");
  T_ETHERNET_vShowDialog(10, 0x10);
  EXPECT_EQ(T_ETHERNET_u32ShownDialog(0), 0u) << "answered: quiet";
  EXPECT_FALSE(T_ETHERNET_sScreens().bDialogUp);
  T_ETHERNET_vNetworkSourceSetup();
  Press("ESSE");  // the 2D tab, its second entry (U 0x11), chosen
  ASSERT_EQ(Key(FCID("SN2D")), 0x11u);
  Press("X");
  Press("X");
  T_ETHERNET_vShowDialog(10, 0x11);
  EXPECT_EQ(T_ETHERNET_u32ShownDialog(0), 10u) << "a choice made: it may ask again";
  EXPECT_TRUE(T_ETHERNET_sScreens().bDialogUp);
}

// ------------------------------------------------------------ pictures

// The layer drawn on a black screen, as the view task would.
void Draw(Canvas& c, void (*draw)(BITMAP*, const WINDOW_SPECIFICATION*)) {
  U_FONTS_vSelectFontSet(0);
  COLOR_vResetColorTable();
  c.clear(0);
  draw(c.bmp(), nullptr);
}

// The lost 2D source's question by what is left: this unit's own sonar
// (with a transducer), one other unit (named), several, none.
TEST_F(EthernetScreens, ALost2DSourceAsksByWhatIsLeft) {
  struct CASE {
    const char* name;
    bool own;
    std::vector<U32> others;
    const char* question;
  } cases[] = {
      {"network/lost_2d_switch_to_local", true, {0x11}, "Switch to Local?"},
      {"network/lost_2d_switch_to_named", false, {0x11}, "Switch to STERN?"},
      {"network/lost_2d_switch_to_different", false, {0x11, 0x12}, "Switch to a different source?"},
  };
  for (const CASE& c : cases) {
    SetUp();
    T_STARTUP_vSetSonarTransducerDetected(c.own ? TRUE : FALSE);
    ETHERNET_vAddNetSource("BOW", 23, 15, 1, 0x10, SONAR_SOURCE_2D, FALSE);
    if (c.own) ETHERNET_vAddNetSource("OWN", 23, 15, 1, SELF, SONAR_SOURCE_2D, FALSE);
    for (U32 id : c.others) ETHERNET_vAddNetSource(id == 0x11 ? "STERN" : "HELM", 23, 15, 1, id, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_vShowDialog(10, 0x10);
    ASSERT_STREQ(T_ETHERNET_sDialog(0).sText2, c.question) << c.name;
    Canvas canvas(800, 600);
    Draw(canvas, &T_ETHERNET_vDrawDialogMenu);
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, c.name);
  }
}

// The GPS tab (internal and external receivers with their fixes, the
// second one highlighted and chosen) and a temperature tab (a transducer
// and an auxiliary sensor, the first chosen).
TEST_F(EthernetScreens, TheGpsAndTemperatureTabsListTheirColumns) {
  ETHERNET_vAddNetSource("OWN", 23, 1, 3, SELF, GPS_SOURCE, FALSE);
  ETHERNET_vAddNetSource("STERN", 23, 0, 2, 0x11, GPS_SOURCE, FALSE);
  ETHERNET_vAddNetSource("OWN", 23, 0, 0, SELF, TEMP_SOURCE, FALSE);
  ETHERNET_vAddNetSource("STERN", 23, 1, 0, 0x11, TEMP_SOURCE, FALSE);
  struct CASE {
    U32 tab;
    const char* keys;  // on the tab
    const char* name;
  } cases[] = {
      {8, "SSE", "network/gps_tab_entry"},
      {4, "SE", "network/temperature_tab_entry"},
  };
  for (const CASE& c : cases) {
    T_ETHERNET_vRemoveEthMenus();
    T_ETHERNET_vNetworkSourceSetup();
    for (int n = 0; n < 10 && T_ETHERNET_sScreens().u32Tab != c.tab; ++n) Press("E");
    Press(c.keys);
    ASSERT_EQ(T_ETHERNET_sScreens().u32Tab, c.tab) << c.name;
    ASSERT_EQ(T_ETHERNET_sScreens().u32MenuState, 5u) << c.name;
    Canvas canvas(800, 600);
    Draw(canvas, &T_ETHERNET_vDrawNetSourceMenu);
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, c.name);
  }
  EXPECT_EQ(Key(FCID("SNGP")), 0x11u);
  EXPECT_EQ(Key(FCID("SNT1")), SELF);
}

// ------------------------------------------------------------ the unit name editor

TEST_F(EthernetScreens, TheNameEditorStepsCharactersAndAsksBeforeLeavingChanges) {
  struct STEP {
    const char* keys;
    U32 state;
    const char* name;
    S32 position;
    BOOLEAN changed, confirm;
  } steps[] = {
      {"", 1, "OWN", 0, FALSE, FALSE},
      {"N", 1, "OWN", 0, FALSE, FALSE},   // up on the "Name" button: bad
      {"E", 2, "OWN", 0, FALSE, FALSE},   // into the characters
      {"N", 2, "PWN", 0, TRUE, FALSE},    // O steps up to P
      {"S", 2, "OWN", 0, TRUE, FALSE},    // and back
      {"W", 1, "OWN", 0, TRUE, FALSE},    // left of the first: the button
      {"X", 3, "OWN", 0, TRUE, TRUE},     // EXIT with a change: the box
      {"X", 3, "OWN", 0, TRUE, TRUE},     // EXIT again: bad, the box stays
      {"N", 3, "OWN", 0, TRUE, TRUE},     // the box is answered left or right only
      {"W", 0, "OWN", 0, FALSE, FALSE},   // discarded: closed
  };
  T_ETHERNET_vUnitNameSetup();
  for (const STEP& s : steps) {
    Press(s.keys);
    const ETHERNET_SCREENS now = T_ETHERNET_sScreens();
    EXPECT_EQ(now.u32MenuState, s.state) << s.keys;
    EXPECT_STREQ(now.sName, s.name) << s.keys;
    EXPECT_EQ(now.s32Position, s.position) << s.keys;
    EXPECT_EQ(now.bNameChanged, s.changed) << s.keys;
    EXPECT_EQ(now.bConfirm, s.confirm) << s.keys;
  }
  EXPECT_EQ(Name(THIS_UNIT_NAME), "OWN");
  EXPECT_EQ(Key(FCID("SSET")), NONE) << "nothing saved";
  // Unchanged: EXIT closes at once; right on the twelfth character goes to
  // "Save", and right there closes without saving.
  T_ETHERNET_vUnitNameSetup();
  Press("X");
  EXPECT_EQ(T_ETHERNET_sScreens().u32MenuState, 0u);
  T_ETHERNET_vUnitNameSetup();
  Press("E" + std::string(11, 'E'));
  EXPECT_EQ(T_ETHERNET_sScreens().u32MenuState, 2u);
  EXPECT_EQ(T_ETHERNET_sScreens().s32Position, 11);
  Press("E");
  EXPECT_EQ(T_ETHERNET_sScreens().u32MenuState, 3u);
  Press("E");
  EXPECT_EQ(T_ETHERNET_sScreens().u32MenuState, 0u);
  EXPECT_EQ(Key(FCID("SSET")), NONE) << "nothing saved";
}

// Opens the editor and spells name over the twelve positions (a position
// past its end is stepped to the zero character), each character by
// cursor up until it shows; then right to "Save" and right again.
void SpellAndSave(const std::string& name) {
  T_ETHERNET_vUnitNameSetup();
  Press("E");
  for (int pos = 0; pos < 12; ++pos) {
    const char want = pos < (int)name.size() ? name[pos] : '\0';
    for (int n = 0; n < 100 && T_ETHERNET_sScreens().sName[pos] != want; ++n) Press("N");
    ASSERT_EQ(T_ETHERNET_sScreens().sName[pos], want) << "position " << pos;
    Press("E");
  }
  ASSERT_EQ(T_ETHERNET_sScreens().u32MenuState, 3u);
  Press("E");
}

TEST_F(EthernetScreens, SavingTheNameRenamesThisUnitsEntriesAndRewritesTheirSavedNames) {
  // This unit's temperature chosen in tab 4, another unit's 2D chosen.
  ETHERNET_vAddNetSource("OWN", 23, 1, 0, SELF, TEMP_SOURCE, FALSE);
  ETHERNET_vAddNetSource("OTHER", 23, 15, 1, 0x000010, SONAR_SOURCE_2D, FALSE);
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(4, T_ETHERNET_psListHead(4), FALSE));
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, T_ETHERNET_psListHead(0), FALSE));
  ASSERT_EQ(Name(TEMP1_SOURCE_NAME), "OWN");
  struct CASE {
    const char* name;
    U32 sun0, sun1, sun2;
  } cases[] = {
      {"BOW", 0x424F5700u, 0, 0},  // zeros after the end
      {"PORT STERN 2", 0x504F5254u, 0x20535445u, 0x524E2032u},
  };
  for (const CASE& c : cases) {
    SpellAndSave(c.name);
    EXPECT_EQ(T_ETHERNET_sScreens().u32MenuState, 0u) << c.name;
    EXPECT_EQ(Key(FCID("SSET")), 1u) << c.name;
    EXPECT_EQ(Key(FCID("SUN0")), c.sun0) << c.name;
    EXPECT_EQ(Key(FCID("SUN1")), c.sun1) << c.name;
    EXPECT_EQ(Key(FCID("SUN2")), c.sun2) << c.name;
    EXPECT_STREQ(T_ETHERNET_psListHead(4)->sourceName, c.name) << "own entry renamed";
    EXPECT_EQ(Name(TEMP1_SOURCE_NAME), c.name) << "the chosen own entry's saved name follows";
    EXPECT_STREQ(T_ETHERNET_psListHead(0)->sourceName, "OTHER") << "another unit's entry keeps its name";
    EXPECT_EQ(Name(SONAR_SOURCE_NAME_2D), "OTHER");
  }
}

TEST_F(EthernetScreens, ReopeningTheEditorAfterTheDefaultsStartsUnchanged) {
  T_ETHERNET_vUnitNameSetup();
  Press("EN");
  ASSERT_TRUE(T_ETHERNET_sScreens().bNameChanged);
  ETHERNET_vCloseMenusForDefaults();
  T_ETHERNET_vUnitNameSetup();
  Press("X");  // nothing changed since it opened: closes, no box
  EXPECT_EQ(T_ETHERNET_sScreens().u32MenuState, 0u);
  EXPECT_FALSE(T_ETHERNET_sScreens().bConfirm);
}

// ------------------------------------------------------------ two-line texts

TEST(EthernetText, ATextSplitsAtTheBlankNearestItsMiddle) {
  struct CASE {
    const char* in;
    const char* line1;
    const char* line2;
  } cases[] = {
      {"Dual Beam", "Dual", "Beam"},               // the blank at the middle
      {"83/200 kHz", "83/200", "kHz"},             // right of the middle
      {"Side Imaging 455", "Side Imaging", "455"}, // the one after the middle
      {"A Very Long Name", "A Very", "Long Name"}, // left first at equal distance
      {"NoBlank", "NoBlank", ""},
      {"", "", ""},
      {" x", "", "x"},
  };
  for (const CASE& c : cases) {
    char a[64], b[64];
    T_ETHERNET_vBreakASCIIStringInTwo(c.in, a, b);
    EXPECT_STREQ(a, c.line1) << c.in;
    EXPECT_STREQ(b, c.line2) << c.in;
  }
}

}  // namespace
