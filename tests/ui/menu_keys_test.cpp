// Threading test: also runs under ThreadSanitizer.
// Keys and values of the menus: the stepping rules as tables, and the menu
// task driven through its mailbox with key changes as the keyboard task
// sends them, on the test clock. The settings database shows what the menus
// wrote; the stand-in keyboard and view mailboxes show which keys and
// layers the menu task holds.
#include <gtest/gtest.h>
#include <math.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "source/ui/ui_upcalls.h"
#include "tests/ui/menu_test_env.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/ui/ui_install.h"

// The tasks under test run their own entries, not the placeholders.
static const bool s_bInstalled = (GRAPHICS_vInstall(), UI_vInstall(), true);

namespace {

using menutest::Cursor;
using menutest::FetchFloat;
using menutest::FetchU32;
using menutest::Key;
using menutest::PassSidewaysHoldOff;
using menutest::Press;
using menutest::Snapshot;
using menutest::Text;

// Bound at namespace scope, so dbtest::Install() runs during static initialisation, before any
// SetUp writes CUSR, SGAN, SPAL or SSEN.
dbtest::TempInstall& s_install = dbtest::Install();

// ------------------------------------------------------------ stepping rules
struct StepCase {
  // Used as the suffix of the generated test name by the lambda at the end of the instantiation,
  // so it must be a valid googletest name: letters, digits and underscores only.
  const char* name;
  // TRUE calls T_MENU_bIncrementValue, which takes no minimum; FALSE calls T_MENU_bDecrementValue,
  // which takes both limits.
  BOOLEAN up;
  DATA_FORMAT format;
  // Plain doubles, turned into the case's format by Value before the call; min is read only on the
  // way down.
  double shown, min, max, step;
  // Passed straight through; in these tables it multiplies the step, e.g. 4 × 0.5 moves 1.0 to
  // 3.0.
  U32 count;
  // The shown value after the call; when the move happens, also the stored value.
  double expected;
  // The expected return value: FALSE only when the shown value already sits on the limit it moves
  // toward.
  BOOLEAN moved;
};

// Picks the union member that matches the format; any format other than float or unsigned is
// treated as signed, and the casts truncate toward zero.
DB_DATA_TYPE Value(double d, DATA_FORMAT format) {
  if (format == DF_FLOAT) return DB_dataFloat((F32)d);
  if (format == DF_UNSIGNED32) return DB_dataU32((U32)d);
  return DB_dataS32((S32)d);
}

// Reads back the member that Value filled, as a double, so one EXPECT_NEAR covers all three
// formats.
double Number(DB_DATA_TYPE v, DATA_FORMAT format) {
  if (format == DF_FLOAT) return v.fVal;
  if (format == DF_UNSIGNED32) return v.u32Val;
  return v.s32Val;
}

class MenuStep : public ::testing::TestWithParam<StepCase> {};

// The stored value starts at 0 and is only written on a move; D_UNKNOWN with U_NONE asks for no
// unit conversion.
TEST_P(MenuStep, StepsAndLimits) {
  const StepCase& c = GetParam();
  DB_DATA_TYPE value = Value(0, c.format);
  DB_DATA_TYPE shown = Value(c.shown, c.format);
  const BOOLEAN moved =
      c.up ? T_MENU_bIncrementValue(D_UNKNOWN, &value, &shown, c.format, U_NONE, Value(c.max, c.format),
                                    Value(c.step, c.format), c.count)
           : T_MENU_bDecrementValue(D_UNKNOWN, &value, &shown, c.format, U_NONE, Value(c.min, c.format),
                                    Value(c.max, c.format), Value(c.step, c.format), c.count);
  EXPECT_EQ(moved, c.moved);
  EXPECT_NEAR(Number(shown, c.format), c.expected, 1e-6);
  // A refused step leaves the stored value unchecked, because it stays at the 0 it started with.
  if (moved) {
    EXPECT_NEAR(Number(value, c.format), c.expected, 1e-6);  // no unit: the same number is stored
  }
}

// Worked numbers: float_clamps_at_max snaps 9.8 to round(19.6) = 20 steps, plus 1 gives 21 × 0.5 =
// 10.5, held at 10; signed_down_clamps goes 0 − 3 × 4 = −12, held at −10; both still report a
// move.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuStep,
    ::testing::Values(
        // Float values snap to the step grid first: round(2.3 / 0.5) + 1 = 6 steps.
        StepCase{"float_snaps_to_grid", TRUE, DF_FLOAT, 2.3, 0, 10, 0.5, 1, 3.0, TRUE},
        // Ties round to even: 0.25 / 0.5 = 0.5 rounds to 0, 0.75 / 0.5 = 1.5 to 2.
        StepCase{"float_tie_down", TRUE, DF_FLOAT, 0.25, 0, 10, 0.5, 1, 0.5, TRUE},
        StepCase{"float_tie_up", TRUE, DF_FLOAT, 0.75, 0, 10, 0.5, 1, 1.5, TRUE},
        StepCase{"float_clamps_at_max", TRUE, DF_FLOAT, 9.8, 0, 10, 0.5, 1, 10.0, TRUE},
        StepCase{"float_at_max_refused", TRUE, DF_FLOAT, 10, 0, 10, 0.5, 1, 10.0, FALSE},
        StepCase{"float_accelerated", TRUE, DF_FLOAT, 1, 0, 100, 0.5, 4, 3.0, TRUE},
        StepCase{"float_down", FALSE, DF_FLOAT, 3.0, 0, 10, 0.5, 1, 2.5, TRUE},
        StepCase{"float_down_clamps_at_min", FALSE, DF_FLOAT, 0.2, 0, 10, 0.5, 1, 0.0, TRUE},
        StepCase{"float_at_min_refused", FALSE, DF_FLOAT, 0, 0, 10, 0.5, 1, 0.0, FALSE},
        StepCase{"unsigned_up", TRUE, DF_UNSIGNED32, 5, 0, 10, 1, 3, 8, TRUE},
        StepCase{"unsigned_clamps_at_max", TRUE, DF_UNSIGNED32, 9, 0, 10, 1, 3, 10, TRUE},
        StepCase{"unsigned_at_max_refused", TRUE, DF_UNSIGNED32, 10, 0, 10, 1, 1, 10, FALSE},
        StepCase{"unsigned_down", FALSE, DF_UNSIGNED32, 10, 2, 20, 3, 2, 4, TRUE},
        // Below zero an unsigned value would wrap: it becomes the minimum.
        StepCase{"unsigned_down_wraps_to_min", FALSE, DF_UNSIGNED32, 3, 0, 20, 5, 1, 0, TRUE},
        StepCase{"unsigned_at_min_refused", FALSE, DF_UNSIGNED32, 0, 0, 20, 5, 1, 0, FALSE},
        StepCase{"signed_up", TRUE, DF_SIGNED32, -5, -10, 5, 2, 1, -3, TRUE},
        StepCase{"signed_down_clamps", FALSE, DF_SIGNED32, 0, -10, 10, 4, 3, -10, TRUE}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// Depth kept in metres and shown in feet: the shown value steps in feet and the stored one is
// converted, 11 ft × 0.3048 = 3.3528 m.
TEST(MenuStepUnits, TheStoredValueIsInTheKeysInternalUnit) {
  // Runs before the step so the conversion utility is initialised when the stored value is
  // converted.
  U_CONVERT_vInitialiseConversionUtility();
  // A depth shown in feet, kept in metres.
  DB_DATA_TYPE value = DB_dataFloat(0);
  DB_DATA_TYPE shown = DB_dataFloat(10.0f);
  // Max and step are given in the shown unit, feet.
  ASSERT_TRUE(T_MENU_bIncrementValue(D_DEPTH, &value, &shown, DF_FLOAT, U_FEET, DB_dataFloat(100.0f),
                                     DB_dataFloat(1.0f), 1));
  EXPECT_FLOAT_EQ(shown.fVal, 11.0f);
  EXPECT_NEAR(value.fVal, 11.0 * 0.3048, 1e-4);
}

// One step per repeat up to count 20; after that count − 19 steps, so 21 gives 2 and 25 gives 6;
// count 0 still steps once.
TEST(MenuStepCount, AccelerationStartsAtTheTwentiethRepeat) {
  const std::vector<std::pair<U32, U32>> cases = {{0, 1}, {1, 1}, {19, 1}, {20, 1}, {21, 2}, {25, 6}};
  for (const auto& [count, steps] : cases) EXPECT_EQ(T_MENU_u32StepsForCount(count), steps) << "count " << count;
}

// The number of decimals needed to show one step: whole steps need none, 0.25 needs 2, 0.125 needs
// 3.
TEST(MenuStepPrecision, DecimalsFollowTheStep) {
  const std::vector<std::pair<F32, U8>> cases = {{1.0f, 0}, {10.0f, 0}, {0.5f, 1}, {0.1f, 1},
                                                 {0.25f, 2}, {0.01f, 2}, {0.125f, 3}};
  for (const auto& [step, decimals] : cases) EXPECT_EQ(T_MENU_u8FindPrecision(step), decimals) << "step " << step;
}

// One row of the variable-step table: direction, the shown value and repeat count going in, the
// level expected back, and what the call leaves in shown and count through its pointers.
struct LevelCase {
  BOOLEAN up;
  S32 shown;
  U32 count;
  STEP_LEVEL step;
  S32 shownAfter;
  U32 countAfter;
};

// Examples: up from 9 with count 2 returns VAR_STEP_2, moves shown to 10 and sets count back to 1;
// down from 55 returns VAR_STEP_2 and lands on 50.
TEST(MenuStepLevel, VariableStepZones) {
  // Thresholds 10 and 50: steps of 1 up to 10, of 5 up to 50, of 10 above.
  const std::vector<LevelCase> cases = {
      {TRUE, 5, 1, VAR_STEP_1, 5, 1},     {TRUE, 9, 1, VAR_STEP_1, 9, 1},
      {TRUE, 10, 1, VAR_STEP_2, 10, 1},   {TRUE, 9, 2, VAR_STEP_2, 10, 1},
      {TRUE, 20, 1, VAR_STEP_2, 20, 1},   {TRUE, 45, 1, VAR_STEP_3, 50, 1},
      {TRUE, 40, 2, VAR_STEP_3, 50, 1},   {TRUE, 60, 3, VAR_STEP_3, 60, 3},
      {FALSE, 70, 1, VAR_STEP_3, 70, 1},  {FALSE, 55, 1, VAR_STEP_2, 50, 1},
      {FALSE, 30, 1, VAR_STEP_2, 30, 1},  {FALSE, 12, 1, VAR_STEP_2, 10, 1},
      {FALSE, 10, 4, VAR_STEP_1, 10, 4},
  };
  // Shown and count are copied fresh for every row, because the call may rewrite both.
  for (const LevelCase& c : cases) {
    DB_DATA_TYPE shown = DB_dataS32(c.shown);
    U32 count = c.count;
    // The two thresholds are passed as signed values to match DF_SIGNED32.
    EXPECT_EQ(T_MENU_eGetStepLevel(&shown, DF_SIGNED32, DB_dataS32(10), DB_dataS32(50), &count, c.up), c.step)
        << (c.up ? "up" : "down") << " from " << c.shown << " count " << c.count;
    EXPECT_EQ(shown.s32Val, c.shownAfter) << "from " << c.shown;
    EXPECT_EQ(count, c.countAfter) << "from " << c.shown;
  }
}

// ------------------------------------------------------------ the menu task at work
MENU_TEST_TEXT(s_txtSonar, "Sonar");
MENU_TEST_TEXT(s_txtGain, "Gain");
MENU_TEST_TEXT(s_txtPalette, "Palette");
MENU_TEST_TEXT(s_txtAdvanced, "Advanced");
// The name of the sub menu that the Advanced row opens; the Sensitivity slider is registered under
// this name, not under Advanced.
MENU_TEST_TEXT(s_txtSonarAdvanced, "Sonar Advanced");
MENU_TEST_TEXT(s_txtSensitivity, "Sensitivity");
MENU_TEST_TEXT(s_txtClear, "Clear Track");
MENU_TEST_TEXT(s_txtBlue, "Blue");
MENU_TEST_TEXT(s_txtGreen, "Green");
MENU_TEST_TEXT(s_txtRed, "Red");
MENU_TEST_TEXT(s_txtZoom, "Zoom");

// Gain runs from 0 to 10 in steps of 1, so from the seeded 5, two east presses give 7.
const MENU_LIMITS s_gainLimits[] = {{U_NONE, 0.0f, 10.0f, 1.0f}};
// Steps of 0.5, which the slider and acceleration tests multiply out.
const MENU_LIMITS s_sensitivityLimits[] = {{U_NONE, 0.0f, 100.0f, 0.5f}};
// Paired by index with the texts below: Blue 10, Green 20, Red 30. SPAL is seeded with 10, so Blue
// is the current choice.
const U32 s_au32Palettes[] = {10, 20, 30};
const DB_TEXT_RECORD s_apPaletteTexts[] = {s_txtBlue, s_txtGreen, s_txtRed};
// A single choice, so east on Advanced opens its sub menu directly.
const DB_TEXT_RECORD s_apAdvancedChoices[] = {s_txtAdvanced};
const DB_TEXT_RECORD s_apAdvancedNames[] = {s_txtSonarAdvanced};

// Never reset between tests; the confirmation test counts from the value it finds.
int s_nClears = 0;
void vClear(void) { ++s_nClears; }

// Given to the menu task at start and to each quick-access registration, so those menus belong to
// the view the task shows.
constexpr LAYER_ID VIEW = (LAYER_ID)10;  // the current view of these tests

class MenuKeys : public ::testing::Test {
 protected:
  menutest::KeyLedger& keys = menutest::Keys();
  menutest::LayerLedger& layers = menutest::Layers();

  // Order matters: the task is started and cleared, any EXIT hold-off is run out, the ledgers are
  // read, the settings are seeded, and the menus are registered last, so every test starts on the
  // same values.
  void SetUp() override {
    menutest::StartMenuTask(VIEW, SPLIT_FULL_WINDOW);
    menutest::ResetMenus();
    EndHoldOff();
    keys.Read();
    layers.Read();
    // The user level is set to advanced, which is above the M_BASIC of every menu registered here.
    H_DATABASE_bUpdateValueU32(FCID("CUSR"), M_ADVANCED, P_NORMAL);
    H_DATABASE_bUpdateEverythingU32(FCID("SGAN"), 5, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("SPAL"), 10, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingFloat(FCID("SSEN"), 1.0f, P_NORMAL, D_FLOAT, nullptr, DB_NO_TIMEOUT);
    // Sonar is the tab MENU lands on; the Setup tab is the one east reaches.
    ASSERT_TRUE(U_MENU_bRegisterTab(s_txtSonar, SONAR_TAB_PRIORITY, nullptr, M_BASIC));
    ASSERT_TRUE(U_MENU_bRegisterTab(g_MENU_txtSetupTab, SETUP_TAB_PRIORITY, nullptr, M_BASIC));
    // Gain becomes row 0 of the Sonar tab, Palette row 1 and Advanced row 2.
    ASSERT_TRUE(U_MENU_bRegisterMainNumEntryMenu(s_txtGain, s_txtSonar, MENU_SENSITIVITY, FCID("SGAN"), s_gainLimits,
                                                 nullptr, nullptr, nullptr, M_BASIC));
    ASSERT_TRUE(U_MENU_bRegisterMainSelectorMenu(s_txtPalette, s_txtSonar, MENU_SONAR_COLORS, FCID("SPAL"), 3,
                                                 s_apPaletteTexts, s_au32Palettes, M_BASIC));
    ASSERT_TRUE(U_MENU_bRegisterMainSubMenu(s_txtAdvanced, s_txtSonar, MENU_SONAR_DEBUG, s_apAdvancedChoices,
                                            s_apAdvancedNames, nullptr, 1, M_BASIC));
    // The slider sits inside the sub menu named Sonar Advanced, one level below the main menu.
    ASSERT_TRUE(U_MENU_bRegisterSubMenuSliderMenu(s_txtSensitivity, s_txtSonarAdvanced, nullptr, MENU_PRIORITY_0,
                                                  FCID("SSEN"), s_sensitivityLimits, nullptr, nullptr, nullptr,
                                                  M_BASIC));
    // Lets the menu task take in the registrations before any key is sent.
    menutest::Sync();
  }

  void TearDown() override {
    // Clears every menu, then runs out the hold-off that closing may start, so the EXIT key is
    // released before the next test.
    T_MENU_vRemoveMenus();
    EndHoldOff();
  }

  // Lets a running EXIT hold-off run out.
  void EndHoldOff() {
    // Steps the test clock 10 ms past the hold-off; the release happens on the menu task, so the
    // flag is polled below.
    PLATFORM_vTestClockAdvanceMs(MENU_EXIT_HOLD_OFF_MS + 10);
    // The flag is read under RES_MENU, the lock the fixture holds whenever it reads menu state
    // directly.
    ASSERT_TRUE(::WaitFor([] {
      L_MUTEX_LockWait(RES_MENU);
      const BOOLEAN running = T_MENU_bExitHoldOffRunning();
      L_MUTEX_Unlock(RES_MENU);
      return !running;
    }));
  }

  // From the tab bar of the main menu on the Sonar tab down to a row.
  void OpenMainMenuRow(S32 row) {
    Press(KEY_MASK_MENU);
    ASSERT_EQ(Snapshot().kind, MAIN_MENU);
    ASSERT_EQ(Snapshot().tab, SONAR_TAB_PRIORITY);
    for (S32 i = 0; i <= row; ++i) Cursor(CURSOR_SOUTH);
    ASSERT_EQ(Snapshot().selection, row);
    // East and west are ignored for half a second after north or south, so the tests that press
    // east next wait this out first.
    PassSidewaysHoldOff();
  }
};

TEST_F(MenuKeys, MainMenuTabsSubMenuAndSettingsReachTheDatabase) {
  // No quick-access menu for this view: MENU opens the main menu on the tab bar.
  Press(KEY_MASK_MENU);
  menutest::Open open = Snapshot();
  EXPECT_EQ(open.kind, MAIN_MENU);
  // CMNU mirrors in the database which kind of menu is open.
  EXPECT_EQ(FetchU32("CMNU"), (U32)MAIN_MENU);
  // MENU leaves the cursor on the tab bar, not on a row.
  EXPECT_FALSE(open.onRows);
  EXPECT_EQ(open.tab, SONAR_TAB_PRIORITY);
  EXPECT_EQ(open.rows, (std::vector<std::string>{"Gain", "Palette", "Advanced"}));
  EXPECT_TRUE(layers.Layers().count(MAIN_MENU_LAYER));

  // East and west move between the tabs.
  PassSidewaysHoldOff();
  Cursor(CURSOR_EAST);
  EXPECT_EQ(Snapshot().tab, SETUP_TAB_PRIORITY);
  Cursor(CURSOR_WEST);
  EXPECT_EQ(Snapshot().tab, SONAR_TAB_PRIORITY);

  // A numeric entry writes at once.
  Cursor(CURSOR_SOUTH);
  open = Snapshot();
  EXPECT_TRUE(open.onRows);
  EXPECT_EQ(open.selection, 0);
  PassSidewaysHoldOff();
  // Each east is one step of 1: 5, then 6, then 7, written right away.
  Cursor(CURSOR_EAST);
  Cursor(CURSOR_EAST);
  EXPECT_EQ(FetchU32("SGAN"), 7u);

  // A selection writes the value of the choice.
  Cursor(CURSOR_SOUTH);
  PassSidewaysHoldOff();
  // Blue (10) to Green (20).
  Cursor(CURSOR_EAST);
  EXPECT_EQ(FetchU32("SPAL"), 20u);
  Cursor(CURSOR_EAST);
  Cursor(CURSOR_EAST);  // at the last choice: refused, no wrap
  EXPECT_EQ(FetchU32("SPAL"), 30u);

  // The sub-menu item with one choice opens its sub menu.
  Cursor(CURSOR_SOUTH);
  PassSidewaysHoldOff();
  Cursor(CURSOR_EAST);
  open = Snapshot();
  EXPECT_EQ(open.kind, MAIN_SUB_MENU);
  EXPECT_EQ(FetchU32("CMNU"), (U32)MAIN_SUB_MENU);
  EXPECT_EQ(open.depth, 1);
  EXPECT_EQ(open.rows, (std::vector<std::string>{"Sensitivity"}));
  EXPECT_TRUE(layers.Layers().count(SUB_MENU_LAYER));

  // The slider writes when the cursor key is released.
  Key(KEY_MASK_CURSOR, KEY_DOWN, 1, CURSOR_EAST);
  EXPECT_FLOAT_EQ(FetchFloat("SSEN"), 1.0f);
  Key(KEY_MASK_CURSOR, KEY_UP, 0, CURSOR_EAST);
  EXPECT_FLOAT_EQ(FetchFloat("SSEN"), 1.5f);

  // EXIT goes back up to the row that opened the sub menu.
  Press(KEY_MASK_EXIT);
  open = Snapshot();
  EXPECT_EQ(open.kind, MAIN_MENU);
  EXPECT_EQ(open.depth, 0);
  EXPECT_TRUE(open.onRows);
  // Row 2 is Advanced, the row that opened the sub menu.
  EXPECT_EQ(open.selection, 2);
  EXPECT_FALSE(layers.Layers().count(SUB_MENU_LAYER));

  // MENU closes the main menu.
  Press(KEY_MASK_MENU);
  EXPECT_EQ(Snapshot().kind, NO_MENU);
  EXPECT_EQ(FetchU32("CMNU"), (U32)NO_MENU);
  // Closing drops every menu layer; the values written on the way stay in the database.
  EXPECT_TRUE(layers.Layers().empty());
  EXPECT_EQ(FetchU32("SGAN"), 7u);
  EXPECT_EQ(FetchU32("SPAL"), 30u);
  EXPECT_FLOAT_EQ(FetchFloat("SSEN"), 1.5f);
}

TEST_F(MenuKeys, ASliderHeldEastAcceleratesAndWritesOnReleaseOrTurn) {
  // Row 2 is Advanced; the east below opens Sonar Advanced.
  OpenMainMenuRow(2);
  Cursor(CURSOR_EAST);  // into the sub menu
  ASSERT_EQ(Snapshot().kind, MAIN_SUB_MENU);
  PassSidewaysHoldOff();
  // Repeats 1 to 19 and 20 step once each, 21 twice, 22 three times: 25 steps of 0.5.
  for (U32 count = 1; count <= 22; ++count) Key(KEY_MASK_CURSOR, KEY_DOWN, count, CURSOR_EAST);
  // Nothing is written while the key stays down.
  EXPECT_FLOAT_EQ(FetchFloat("SSEN"), 1.0f);
  // Turned west: the value reached so far is written first.
  Key(KEY_MASK_CURSOR, KEY_DOWN, 1, CURSOR_WEST);
  // 1.0 + 25 × 0.5 = 13.5, written when the direction changes.
  EXPECT_FLOAT_EQ(FetchFloat("SSEN"), 13.5f);
  Key(KEY_MASK_CURSOR, KEY_UP, 0, CURSOR_WEST);
  // One step of 0.5 west, written on release.
  EXPECT_FLOAT_EQ(FetchFloat("SSEN"), 13.0f);
}

TEST_F(MenuKeys, EastAndWestWaitHalfASecondAfterNorthOrSouth) {
  Press(KEY_MASK_MENU);
  Cursor(CURSOR_SOUTH);
  // 400 ms after south is still inside the half second, so this east is ignored and Gain stays 5.
  PLATFORM_vTestClockAdvanceMs(400);
  Cursor(CURSOR_EAST);
  EXPECT_EQ(FetchU32("SGAN"), 5u);
  // 501 ms in total is past the half second, so the next east steps Gain to 6.
  PLATFORM_vTestClockAdvanceMs(101);
  Cursor(CURSOR_EAST);
  EXPECT_EQ(FetchU32("SGAN"), 6u);
}

TEST_F(MenuKeys, TheQuickAccessMenuComesFirstAndRemembersItsRow) {
  // FALSE: no confirmation, so the action runs on the first east.
  ASSERT_TRUE(U_MENU_bRegisterHotActionMenu(s_txtClear, nullptr, MENU_CLEAR_CTRACK, &vClear, FALSE, M_BASIC, VIEW,
                                            SPLIT_FULL_WINDOW));
  // Reuses SPAL and the palette choices.
  ASSERT_TRUE(U_MENU_bRegisterHotSelectorMenu(s_txtZoom, nullptr, MENU_CHART_ZOOM, FCID("SPAL"), 3, s_apPaletteTexts,
                                              s_au32Palettes, M_BASIC, VIEW, SPLIT_FULL_WINDOW));
  menutest::Sync();
  Press(KEY_MASK_MENU);
  menutest::Open open = Snapshot();
  EXPECT_EQ(open.kind, EXPRESS_MENU);
  EXPECT_EQ(FetchU32("CMNU"), (U32)EXPRESS_MENU);
  // Zoom comes first although Clear Track was registered first, so the order of the rows is not
  // the order of registration.
  EXPECT_EQ(open.rows, (std::vector<std::string>{"Zoom", "Clear Track"}));
  EXPECT_TRUE(layers.Layers().count(EXPRESS_MENU_LAYER));

  // The quick-access menu opens on its rows; one south moves to Clear Track.
  Cursor(CURSOR_SOUTH);
  PassSidewaysHoldOff();
  Cursor(CURSOR_EAST);
  EXPECT_EQ(s_nClears, 1);

  // MENU again: the main menu; once more: closed.
  Press(KEY_MASK_MENU);
  EXPECT_EQ(Snapshot().kind, MAIN_MENU);
  EXPECT_FALSE(layers.Layers().count(EXPRESS_MENU_LAYER));
  Press(KEY_MASK_MENU);
  EXPECT_EQ(Snapshot().kind, NO_MENU);

  // Opened again, it starts on row 1, the row it was left on.
  Press(KEY_MASK_MENU);
  open = Snapshot();
  EXPECT_EQ(open.kind, EXPRESS_MENU);
  EXPECT_EQ(open.selection, 1);
  // EXIT closes the quick-access menu outright.
  Press(KEY_MASK_EXIT);
  EXPECT_EQ(Snapshot().kind, NO_MENU);
}

TEST_F(MenuKeys, AnActionWithConfirmationActsOnTheSecondEast) {
  MENU_TEST_TEXT(s_txtWipe, "Wipe");
  // TRUE asks for confirmation before vClear runs.
  ASSERT_TRUE(U_MENU_bRegisterMainActionMenu(s_txtWipe, s_txtSonar, MENU_WIPE_NAV_ALL, &vClear, TRUE, M_BASIC));
  menutest::Sync();
  const int before = s_nClears;
  OpenMainMenuRow(1);  // Gain, Wipe, Palette, Advanced
  ASSERT_EQ(Snapshot().rows[1], "Wipe");
  // The first east only asks the question and puts up the confirm layer.
  Cursor(CURSOR_EAST);
  EXPECT_TRUE(Snapshot().confirm);
  EXPECT_TRUE(layers.Layers().count(CONFIRM_MENU_LAYER));
  EXPECT_EQ(s_nClears, before);
  Cursor(CURSOR_WEST);  // west takes the question back
  EXPECT_FALSE(Snapshot().confirm);
  Cursor(CURSOR_EAST);
  // Asked again, then confirmed: vClear runs once and the confirm layer goes.
  Cursor(CURSOR_EAST);
  EXPECT_EQ(s_nClears, before + 1);
  EXPECT_FALSE(layers.Layers().count(CONFIRM_MENU_LAYER));
}

TEST_F(MenuKeys, AfterExitClosesTheMenusExitStaysWithTheMenuTaskFor400ms) {
  Press(KEY_MASK_MENU);
  // Opening a menu takes one EXIT registration.
  EXPECT_EQ(keys.Count(KEY_MASK_EXIT), 1);
  Press(KEY_MASK_EXIT);  // on the tab bar: closes
  EXPECT_EQ(Snapshot().kind, NO_MENU);
  // The cursor keys are released at once, but EXIT is kept through the hold-off.
  EXPECT_EQ(keys.Count(KEY_MASK_EXIT), 1);
  EXPECT_EQ(keys.Count(KEY_MASK_CURSOR), 0);
  // A second EXIT in the hold-off does nothing.
  Press(KEY_MASK_EXIT);
  EXPECT_EQ(Snapshot().kind, NO_MENU);
  PLATFORM_vTestClockAdvanceMs(MENU_EXIT_HOLD_OFF_MS);
  // The release is sent from the menu task, so the test polls for it after moving the clock.
  EXPECT_TRUE(::WaitFor([&] { return keys.Count(KEY_MASK_EXIT) == 0; }));

  // Any other key in the hold-off ends it at once and acts.
  Press(KEY_MASK_MENU);
  // Opens and closes again, starting a new hold-off that still holds EXIT.
  Press(KEY_MASK_EXIT);
  EXPECT_EQ(keys.Count(KEY_MASK_EXIT), 1);
  Press(KEY_MASK_MENU);
  EXPECT_EQ(Snapshot().kind, MAIN_MENU);
  // The menu that MENU opened now owns the one EXIT registration, so it is not counted twice.
  EXPECT_EQ(keys.Count(KEY_MASK_EXIT), 1);
}

TEST_F(MenuKeys, KeyRegistrationsStayBalancedWhateverOpensAndClosesTheMenus) {
  ASSERT_TRUE(U_MENU_bRegisterHotActionMenu(s_txtClear, nullptr, MENU_CLEAR_CTRACK, &vClear, FALSE, M_BASIC, VIEW,
                                            SPLIT_FULL_WINDOW));
  menutest::Sync();
  // Each round opens and closes the menus in a different way: by key, by a call from another task,
  // by command, and by removal. Any open without its matching close would leave a count above 0.
  for (int round = 0; round < 3; ++round) {
    Press(KEY_MASK_MENU);                  // quick-access menu
    T_MENU_vActivateSpecifiedHotMenu(VIEW);  // opened again from another task
    Press(KEY_MASK_MENU);                  // main menu
    menutest::SendCommand(CMD_ID_CLEAR_MENU);
    T_MENU_vActivateQuickMenu();
    T_MENU_vRemoveMenus();
  }
  EndHoldOff();
  const U32 masks[] = {KEY_MASK_VIEW, KEY_MASK_EXIT, KEY_MASK_CURSOR, KEY_MASK_ZOOM_IN, KEY_MASK_MARK,
                       KEY_MASK_GOTO, KEY_MASK_INFO, KEY_MASK_SOFT_KEY_1, KEY_MASK_SOFT_KEY_3};
  for (U32 mask : masks) EXPECT_EQ(keys.Count(mask), 0) << "key mask " << mask;
  EXPECT_EQ(keys.Count(KEY_MASK_MENU), 1);  // kept for good since the start of operation
  EXPECT_TRUE(layers.Layers().empty());
}

// Five levels are registered, but east reaches only four: the fifth east leaves the kind at
// MAIN_SUB_MENU_3 and the rows at level 4's "open 5".
TEST_F(MenuKeys, SubMenusNestAtMostFourDeep) {
  std::vector<DB_TEXT_RECORD> names;
  for (int i = 0; i < 5; ++i) names.push_back(Text("level " + std::to_string(i + 1)));
  static std::vector<std::array<DB_TEXT_RECORD, 1>> s_lists;
  // Reserved so that the push_back calls below do not move earlier arrays whose data() pointers
  // have already been registered.
  s_lists.reserve(8);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(U_MENU_bRegisterSubMenu(names[i], NO_PRIORITY, nullptr, M_BASIC));
  }
  menutest::Sync();
  // Level n holds an item that opens level n + 1; the Sonar tab opens level 1.
  for (int i = 0; i < 5; ++i) {
    s_lists.push_back({names[i]});
    if (i == 0) {
      ASSERT_TRUE(U_MENU_bRegisterMainSubMenu(Text("open 1"), s_txtSonar, MENU_PRIORITY_0, s_lists.back().data(),
                                              s_lists.back().data(), nullptr, 1, M_BASIC));
    } else {
      ASSERT_TRUE(U_MENU_bRegisterSubMenuSubMenu(Text("open " + std::to_string(i + 1)), names[i - 1], nullptr,
                                                 MENU_PRIORITY_0, s_lists.back().data(), s_lists.back().data(),
                                                 nullptr, 1, M_BASIC));
    }
  }
  ASSERT_TRUE(U_MENU_bRegisterSubMenuActionMenu(Text("bottom"), names[4], nullptr, MENU_PRIORITY_0, nullptr, FALSE,
                                                M_BASIC));
  menutest::Sync();
  OpenMainMenuRow(0);
  const ACTIVE_MENU kinds[] = {MAIN_SUB_MENU, MAIN_SUB_MENU_1, MAIN_SUB_MENU_2, MAIN_SUB_MENU_3, MAIN_SUB_MENU_3};
  for (int i = 0; i < 5; ++i) {
    Cursor(CURSOR_EAST);
    EXPECT_EQ(Snapshot().kind, kinds[i]) << "east " << i + 1;
  }
  const menutest::Open open = Snapshot();
  EXPECT_EQ(open.depth, 4);
  EXPECT_EQ(open.rows, (std::vector<std::string>{"open 5"}));
  // All the way back up.
  for (int i = 0; i < 4; ++i) Press(KEY_MASK_EXIT);
  EXPECT_EQ(Snapshot().kind, MAIN_MENU);
}

TEST_F(MenuKeys, TheSingleCenteredMenuLoopsAndReportsItsSelection) {
  MENU_TEST_TEXT(s_txtRemote, "Remote Palette");
  // The trailing TRUE, unlike the FALSE in the lock test, goes with a menu that is open as soon as
  // the registration is taken in.
  ASSERT_TRUE(U_MENU_bRegisterSingleCenteredMenuSelectorMenu(s_txtRemote, FCID("SPAL"), 3, s_apPaletteTexts,
                                                             s_au32Palettes, FALSE, TRUE));
  menutest::Sync();
  EXPECT_EQ(Snapshot().kind, SINGLE_CENTERED_MENU);
  EXPECT_FALSE(layers.Layers().count(SUB_MENU_LAYER));  // active without being drawn
  char text[32] = "untouched";
  // A name that is not the open centered menu leaves the buffer as it was.
  T_MENU_vGetSelection(s_txtGain, text);
  EXPECT_STREQ(text, "untouched");
  T_MENU_vGetSelection(s_txtRemote, text);
  // SPAL holds 10, so the current choice reads Blue.
  EXPECT_STREQ(text, "Blue");
  PassSidewaysHoldOff();
  Cursor(CURSOR_EAST);
  Cursor(CURSOR_EAST);
  // 10 to 20 to 30, then round to 10: unlike the main menu selector, this one wraps.
  Cursor(CURSOR_EAST);  // from the last choice round to the first
  EXPECT_EQ(FetchU32("SPAL"), 10u);
  T_MENU_vDoRemoveSingleCenteredMenu();
  EXPECT_EQ(Snapshot().kind, NO_MENU);
}

TEST_F(MenuKeys, GotoOnAGoToEntryOfAnInfoMenuStartsNavigationAndClosesTheMenus) {
  MENU_TEST_TEXT(s_txtCursorInfo, "Cursor");
  MENU_TEST_TEXT(s_txtGoTo, "Go To Waypoint");
  MENU_TEST_TEXT(s_txtNearest, "Nearest Port");
  const DB_TEXT_RECORD shown[] = {s_txtGoTo, s_txtNearest};
  ASSERT_TRUE(U_MENU_bRegisterInfoMenu(s_txtCursorInfo));
  ASSERT_TRUE(U_MENU_bRegisterInfoActionMenu(s_txtNearest, s_txtCursorInfo, MENU_NEAREST_PORT, nullptr, FALSE,
                                             M_BASIC));
  ASSERT_TRUE(U_MENU_bRegisterInfoActionMenu(s_txtGoTo, s_txtCursorInfo, MENU_GO_TO_WAYPOINT, nullptr, FALSE,
                                             M_BASIC));
  // The rows follow the order of this array, not the order of registration, so the cursor starts
  // on Go To Waypoint.
  U_MENU_ActivateInfoMenu(s_txtCursorInfo, shown, 2);
  menutest::Sync();
  menutest::Open open = Snapshot();
  EXPECT_EQ(open.kind, INFO_MENU);
  EXPECT_EQ(open.rows, (std::vector<std::string>{"Go To Waypoint", "Nearest Port"}));
  // Atomic because the hook runs on the menu task and is read on the test thread.
  static std::atomic<U32> s_u32GoTos{0};
  T_NAV_vGoToWaypointInMenu_Install([] { s_u32GoTos.fetch_add(1); });
  Press(KEY_MASK_GOTO);
  menutest::Sync();  // the clear request the menu task sent itself
  EXPECT_EQ(s_u32GoTos.load(), 1u);
  // Puts the hook back to nothing before the closed menu is checked.
  T_NAV_vGoToWaypointInMenu_Install(nullptr);
  EXPECT_EQ(Snapshot().kind, NO_MENU);
}

TEST_F(MenuKeys, WhileHiddenOnlyExitActs) {
  Press(KEY_MASK_MENU);
  // Hides the open main menu.
  menutest::SendCommand(CMD_ID_HIDE_MENU);
  Cursor(CURSOR_SOUTH);
  // South is ignored while hidden.
  EXPECT_FALSE(Snapshot().onRows);
  // MENU is ignored too: the main menu stays open.
  Press(KEY_MASK_MENU);
  EXPECT_EQ(Snapshot().kind, MAIN_MENU);
  Press(KEY_MASK_EXIT);  // unhides and, on the tab bar, closes
  EXPECT_EQ(Snapshot().kind, NO_MENU);
}

TEST_F(MenuKeys, ShutdownKeepsTheUserLevelOnlyWhenItIsAdvanced) {
  // Shutdown is tried first with super user as the current level, then with advanced.
  H_DATABASE_bUpdateValueU32(FCID("CUSR"), M_SUPER_USER, P_NORMAL);
  menutest::SendCommand(CMD_ID_SHUTDOWN);
  // Any level other than advanced is saved as basic.
  EXPECT_EQ(FetchU32("SUSR"), (U32)M_BASIC);
  // Shutdown releases the MENU key that the running menu task keeps.
  EXPECT_EQ(keys.Count(KEY_MASK_MENU), 0);
  H_DATABASE_bUpdateValueU32(FCID("CUSR"), M_ADVANCED, P_NORMAL);
  menutest::SendCommand(CMD_ID_SHUTDOWN);
  EXPECT_EQ(FetchU32("SUSR"), (U32)M_ADVANCED);
  // Back in operation for the tests that follow.
  menutest::SendCommand(CMD_ID_RUN_SYSTEM);
  EXPECT_EQ(keys.Count(KEY_MASK_MENU), 1);
  EXPECT_EQ(FetchU32("CUSR"), (U32)M_ADVANCED);
}

TEST_F(MenuKeys, MenuIsRefusedWhileAMenuIsOpenOnAnotherUnit) {
  // RMNU set to TRUE says a menu is open on another unit.
  H_DATABASE_bUpdateEverythingBoolean(FCID("RMNU"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  static std::atomic<U32> s_u32Notes{0};
  // Counts the notes the refusal puts up.
  T_NAV_vSetNavUINote_Install([](DB_TEXT_RECORD, const char*, BOOLEAN) { s_u32Notes.fetch_add(1); });
  Press(KEY_MASK_MENU);
  EXPECT_EQ(Snapshot().kind, NO_MENU);
  EXPECT_EQ(s_u32Notes.load(), 1u);
  T_NAV_vSetNavUINote_Install(nullptr);
  // With RMNU clear again, the same key opens the main menu.
  H_DATABASE_bUpdateValueBoolean(FCID("RMNU"), FALSE, P_NORMAL);
  Press(KEY_MASK_MENU);
  EXPECT_EQ(Snapshot().kind, MAIN_MENU);
}

S32 s_s32ExitShownIndex = -1;
// Records the shown index it is handed; it stays −1 until a floating menu closes through it.
void vFloatingExit(S32* ps32Shown, FLOATING_MENU_TYPE* pMenu) {
  (void)pMenu;
  s_s32ExitShownIndex = *ps32Shown;
}

TEST_F(MenuKeys, AFloatingMenuClosesWithExitAndCallsItsHandler) {
  MENU_TEST_TEXT(s_txtRadarMenu, "Radar Floating");
  MENU_TEST_TEXT(s_txtEbl, "EBL");
  ASSERT_TRUE(U_MENU_bRegisterFloatingMenu(s_txtRadarMenu, nullptr, &vFloatingExit, FALSE, nullptr));
  ASSERT_TRUE(U_MENU_bRegisterFloatingMenuActionExtItem(s_txtRadarMenu, s_txtEbl, nullptr, FALSE, FALSE,
                                                        MENU_PRIORITY_1, &vClear, FALSE, M_BASIC));
  U_MENU_ActivateFloatingMenu(s_txtRadarMenu);
  menutest::Sync();
  EXPECT_EQ(Snapshot().kind, FLOATING_MENU);
  EXPECT_EQ(Snapshot().rows, (std::vector<std::string>{"EBL"}));
  Press(KEY_MASK_EXIT);
  EXPECT_EQ(Snapshot().kind, NO_MENU);
  // 0 is the index of EBL, the only row.
  EXPECT_EQ(s_s32ExitShownIndex, 0);
}

TEST_F(MenuKeys, AFloatingMenuRemovedWhileShownIsClosedFirst) {
  MENU_TEST_TEXT(s_txtShown, "Shown Floating");
  MENU_TEST_TEXT(s_txtItem, "Item");
  ASSERT_TRUE(U_MENU_bRegisterFloatingMenu(s_txtShown, nullptr, nullptr, FALSE, nullptr));
  ASSERT_TRUE(U_MENU_bRegisterFloatingMenuActionExtItem(s_txtShown, s_txtItem, nullptr, FALSE, FALSE,
                                                        MENU_PRIORITY_1, nullptr, FALSE, M_BASIC));
  U_MENU_ActivateFloatingMenu(s_txtShown);
  menutest::Sync();
  ASSERT_EQ(Snapshot().kind, FLOATING_MENU);
  // Unregistered while on screen: the menu task closes it before the slot is cleared.
  ASSERT_TRUE(U_MENU_bUnregisterFloatingMenu(s_txtShown));
  menutest::Sync();
  const menutest::Open open = Snapshot();
  EXPECT_EQ(open.kind, NO_MENU);
  EXPECT_TRUE(open.rows.empty());
  // The table is written by the menu task, so it is read under RES_MENU.
  L_MUTEX_LockWait(RES_MENU);
  EXPECT_EQ(s_floatingMenus[0].pFloatingMenuName, nullptr);
  L_MUTEX_Unlock(RES_MENU);
}

TEST_F(MenuKeys, ReadingTheSelectionWaitsForTheMenuLock) {
  MENU_TEST_TEXT(s_txtLocked, "Locked Palette");
  ASSERT_TRUE(U_MENU_bRegisterSingleCenteredMenuSelectorMenu(s_txtLocked, FCID("SPAL"), 3, s_apPaletteTexts,
                                                             s_au32Palettes, FALSE, FALSE));
  menutest::Sync();
  ASSERT_EQ(Snapshot().kind, SINGLE_CENTERED_MENU);
  char text[32] = "untouched";
  // Set by the reader once it is running, so the sleep below is measured from a live thread.
  std::atomic<bool> started{false};
  // Held by the test, so a reader that takes RES_MENU blocks until after the removal.
  L_MUTEX_LockWait(RES_MENU);
  std::thread reader([&] {
    started = true;
    T_MENU_vGetSelection(s_txtLocked, text);
  });
  ASSERT_TRUE(::WaitFor([&] { return started.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // lets a reader that does not wait run ahead
  // The menu closes before the reader may look: it must find it closed.
  T_MENU_vDoRemoveSingleCenteredMenu();
  L_MUTEX_Unlock(RES_MENU);
  // Joined before the buffer is read, so text is no longer being written.
  reader.join();
  EXPECT_STREQ(text, "untouched");
}

}  // namespace

// Another task takes a sub menu and its opening row away and brings them
// back (an accessory lost and found again) while a sibling sub menu is open:
// the open menu stays as it is and EXIT still walks up and closes it.
TEST_F(MenuKeys, ASiblingSubMenuRegisteredAgainWhileASubMenuIsOpenLeavesExitWorking) {
  MENU_TEST_TEXT(s_txtLink, "Link");
  MENU_TEST_TEXT(s_txtLinkMenu, "Link Menu");
  MENU_TEST_TEXT(s_txtLinkSetup, "Link Setup");
  const DB_TEXT_RECORD apLinkNames[] = {s_txtLinkMenu};
  // Registers the Link sub menu, its row on the Sonar tab and its one action; called again in each
  // round to bring them back.
  auto vRegisterLink = [&] {
    ASSERT_TRUE(U_MENU_bRegisterSubMenu(s_txtLinkMenu, NO_PRIORITY, nullptr, M_BASIC));
    ASSERT_TRUE(U_MENU_bRegisterMainSubMenu(s_txtLink, s_txtSonar, MENU_GATEWAY, apLinkNames, apLinkNames, nullptr,
                                            1, M_BASIC));
    ASSERT_TRUE(U_MENU_bRegisterSubMenuActionMenu(s_txtLinkSetup, s_txtLinkMenu, nullptr, MENU_CLEAR_CTRACK, &vClear,
                                                  FALSE, M_BASIC));
  };
  vRegisterLink();
  menutest::Sync();
  // Row 2 is still Advanced; Link comes after it as row 3.
  OpenMainMenuRow(2);
  Cursor(CURSOR_EAST);  // into "Sonar Advanced"
  ASSERT_EQ(Snapshot().kind, MAIN_SUB_MENU);

  for (int round = 0; round < 2; ++round) {
    // Takes away the Link items first, then the Sensitivity row of the sub menu that is open, all
    // while it stays open.
    ASSERT_TRUE(U_MENU_bUnregisterSubMenuItem(s_txtLinkMenu, s_txtLinkSetup));
    ASSERT_TRUE(U_MENU_bUnregisterMainMenuItem(s_txtLink, s_txtSonar));
    ASSERT_TRUE(U_MENU_bUnregisterSubMenuItem(s_txtSonarAdvanced, s_txtSensitivity));  // the open row itself
    menutest::Sync();
    vRegisterLink();
    ASSERT_TRUE(U_MENU_bRegisterSubMenuSliderMenu(s_txtSensitivity, s_txtSonarAdvanced, nullptr, MENU_PRIORITY_0,
                                                  FCID("SSEN"), s_sensitivityLimits, nullptr, nullptr, nullptr,
                                                  M_BASIC));
    // Lets the menu task take in both the removals and the new registrations before the menu is
    // checked.
    menutest::Sync();
    const menutest::Open open = Snapshot();
    EXPECT_EQ(open.kind, MAIN_SUB_MENU);
    EXPECT_EQ(open.depth, 1);
    // After each round, the open sub menu keeps its kind and depth, and its one row is back.
    EXPECT_EQ(open.rows, (std::vector<std::string>{"Sensitivity"}));
  }

  Press(KEY_MASK_EXIT);  // back up to the row that opened it
  menutest::Open open = Snapshot();
  EXPECT_EQ(open.kind, MAIN_MENU);
  EXPECT_EQ(open.depth, 0);
  // The main menu now holds Link, added back after the rows from SetUp.
  EXPECT_EQ(open.rows, (std::vector<std::string>{"Gain", "Palette", "Advanced", "Link"}));
  EXPECT_EQ(open.selection, 2);
  EXPECT_TRUE(layers.Layers().count(MAIN_MENU_LAYER));
  // Still exactly one EXIT registration after the rounds.
  EXPECT_EQ(keys.Count(KEY_MASK_EXIT), 1);
  Press(KEY_MASK_EXIT);  // off the rows
  Press(KEY_MASK_EXIT);  // closed
  EXPECT_EQ(Snapshot().kind, NO_MENU);
  EXPECT_TRUE(layers.Layers().empty());
}
