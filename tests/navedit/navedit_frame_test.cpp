// The frame of the navigation edit dialogs: title boxes, the scroll tab,
// the alphabet steps, the case-insensitive compare, the key dispatch and
// the key registrations a dialog holds.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/navedit/navedit_install.h"
#include "source/navedit/t_nav_edit.h"
#include "source/ui/t_keyboard.h"
#include "tests/nav/nav_test_env.h"
#include "tests/support/graphics_canvas.h"

using namespace navtest;

namespace {

// Background of every canvas in this file; any pixel that differs from it counts as drawn.
constexpr COLOR kSea = 0x1234;

// The keyboard as this test keeps it: the keys each mailbox holds.
std::map<MBOX, U32> g_held;
// Installed as the keyboard's registration call for the suite. It ORs the keys into the mailbox's
// entry, ignores the other arguments and always reports success, so registering the same keys
// twice leaves the mask as it was.
BOOLEAN bRegister(MBOX mbox, U32 keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {
  g_held[mbox] |= keys;
  return TRUE;
}
// Stored under TKBD in SetUp, and the same mailbox is read by vApplyReleases, so unregister
// messages can be counted without a keyboard task.
constexpr MBOX kKeyboard = M_KEYB;
// Applies the releases sent to the keyboard task's mailbox.
void vApplyReleases(void) {
  // Drains until the receive gives a null pointer. Every message is freed, but only an unregister
  // message changes g_held.
  while (void* p = L_MBOX_Receive(kKeyboard)) {
    const auto* m = (const MSG_UNREGISTER_FOR_KEYS*)p;
    // Clears only the released bits: a release of keys never registered changes nothing, and one
    // release clears keys that were registered twice.
    if (m->Header.Cmd == CMD_ID_UNREGISTER_FOR_KEYS) g_held[m->mailbox] &= ~m->keys;
    H_MEMORY_vFree(p);
  }
}

class NavEditFrame : public NavFixture {
 protected:
  static void SetUpTestSuite() {
    NavFixture::SetUpTestSuite();
    NAVEDIT_vInstall();
    // Installed after the dialogs, and kept for the whole suite, so every test's registrations
    // land in g_held.
    U_KEYBOARD_bRegisterKeys_Install(&bRegister);
  }
  static void TearDownTestSuite() { U_KEYBOARD_bRegisterKeys_Install(nullptr); }
  void SetUp() override {
    NavFixture::SetUp();
    COLOR_vResetColorTable();
    // TKBD is set before the reset, so anything the reset sends goes to kKeyboard. Those messages
    // are drained before g_held is cleared, so each test starts with an empty mailbox and no held
    // keys.
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), kKeyboard, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    NAV_EDIT_vResetState();
    vApplyReleases();
    g_held.clear();
    DrainClicks();
  }
  void TearDown() override { NAV_EDIT_vResetState(); }
  static BOOLEAN Key(U32 key, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1) {
    MSG_KEY_CHANGE m{};
    m.key = key;
    m.state = KEY_DOWN;
    m.count = count;
    m.cursor = cursor;
    return NAV_EDIT_bHandleKeys(&m);
  }
  // 'g' good, 'b' bad, '-' none, '?' both.
  static char Clicks() {
    const bool good = Clicked(SEMA_KEYCLICK_GOOD), bad = Clicked(SEMA_KEYCLICK_BAD);
    return good && !bad ? 'g' : (bad && !good ? 'b' : (good ? '?' : '-'));
  }
};

// A text of exactly the width in the font, from a few characters.
std::string TextOfWidth(const FONT_DEF* f, U32 width) {
  // Builds the text by dynamic programming over widths. from[w] is the index of a character that
  // ends some text exactly w pixels wide, or -1. For example, if 'M' were 14 pixels wide and 'i'
  // 4, then from[4] would be 'i' and from[18] 'M' (since from[4] is set), and the walk back gives
  // "Mi".
  const std::string chars = "MWABmnoil.";
  std::vector<int> from(width + 1, -1);
  from[0] = 0;
  for (U32 w = 1; w <= width; ++w)
    for (size_t i = 0; i < chars.size() && from[w] < 0; ++i) {
      // Characters with zero width are skipped; one would leave w unchanged in the walk back and
      // never end it.
      const U32 cw = G_STRING_u32GetWidth(f, std::string(1, chars[i]).c_str());
      if (cw > 0 && cw <= w && from[w - cw] >= 0) from[w] = (int)i;
    }
  // No mix of these characters reaches the width; the title test asserts against this empty
  // result.
  if (from[width] < 0) return "";
  std::string s;
  // Walks from the full width down to zero, each step taking the recorded character and its width,
  // so the text comes out in reverse order with the same total width.
  for (U32 w = width; w > 0;) {
    const char c = chars[(size_t)from[w]];
    s += c;
    w -= G_STRING_u32GetWidth(f, std::string(1, c).c_str());
  }
  return s;
}

// ------------------------------------------------------------ title box
TEST_F(NavEditFrame, TitleBoxWidthAndPlace) {
  const FONT_DEF* f16 = std_16x17_font_def_ptr.load();
  struct CASE {
    const char* what;
    int bitmap;
    U32 width;  // of the title in the large font; 0: a long text
    // left and right are the first and last columns on row 435 that are not sea.
    int left, right;
  } cases[] = {
      {"345 pixels: the 384-pixel box", 800, 345, 208, 591},
      {"360 pixels: a 399-pixel box at x 200", 800, 360, 200, 598},
      {"a short title: the 384-pixel box", 800, 100, 208, 591},
      {"too wide for the large font: the whole bitmap", 800, 0, 0, 799},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    std::string title = c.width != 0 ? TextOfWidth(f16, c.width) : std::string(120, 'M');
    ASSERT_FALSE(title.empty());
    Canvas canvas(c.bitmap, 600, kSea);
    T_NAV_vDrawTitleBoxString(canvas.bmp(), title.c_str());
    int left = -1, right = -1;
    // Row 435 crosses the box, so its outermost non-sea pixels give the box's edges. 208 to 591 is
    // 384 pixels centred in 800, since (800 - 384) / 2 = 208. 200 to 598 is 399 pixels at (800 -
    // 399) / 2, which is 200 after truncation.
    for (int x = 0; x < c.bitmap; ++x)
      if (canvas.at(x, 435) != kSea) {
        if (left < 0) left = x;
        right = x;
      }
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
}

TEST_F(NavEditFrame, LongTitleFallsBackToTheSmallFont) {
  const FONT_DEF* f11 = std_11x14_font_def_ptr.load();
  const FONT_DEF* f16 = std_16x17_font_def_ptr.load();
  // Too wide for the large font, narrow enough for the small one.
  std::string title;
  while (G_STRING_u32GetWidth(f16, title.c_str()) < 800 - 38) title += "Ab";
  // Without this the fallback would not be shown: the title must overflow the large font (762
  // pixels) yet fit the small one.
  ASSERT_LT(G_STRING_u32GetWidth(f11, title.c_str()), 700u);
  Canvas canvas(800, 600, kSea);
  T_NAV_vDrawTitleBoxString(canvas.bmp(), title.c_str());
  // The small font's text: centred, from y 428 upward.
  const int W = (int)G_STRING_u32GetWidth(f11, title.c_str());
  Canvas expect(800, 600, kSea);
  POINT at{(800 - W) / 2, 428};
  G_STRING_vPut(expect.bmp(), gCOLOR_pcolColorTable[131], &at, f11, title.c_str());
  // Only pixels that the reference text sets are compared, so the box around the text is not
  // checked. More than 100 text pixels shows the reference drew something.
  int same = 0, text = 0;
  for (int y = 420; y < 450; ++y)
    for (int x = 0; x < 800; ++x)
      if (expect.at(x, y) != kSea) {
        ++text;
        same += canvas.at(x, y) == expect.at(x, y);
      }
  EXPECT_GT(text, 100);
  EXPECT_EQ(same, text);
}

// ------------------------------------------------------------ scroll tab
TEST_F(NavEditFrame, ScrollTabFlags) {
  const COLOR arrow = gCOLOR_pcolColorTable[130];
  struct CASE {
    BOOLEAN bUp, bDown;
    bool drawn, leftArrow, rightArrow;
  } cases[] = {{FALSE, FALSE, false, false, false},
               {TRUE, FALSE, true, true, false},
               {FALSE, TRUE, true, false, true},
               {TRUE, TRUE, true, true, true}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << "up " << (int)c.bUp << " down " << (int)c.bDown);
    Canvas canvas(800, 600, kSea);
    T_NAV_vDrawScrollTab(canvas.bmp(), POINT{589, 110}, c.bUp, c.bDown);
    const PixelSet w = canvas.written(kSea);
    // With both flags FALSE nothing at all is drawn; any flag set draws the tab.
    EXPECT_EQ(!w.empty(), c.drawn);
    if (!c.drawn) continue;
    // The tab hangs below the frame's corner: x 519 to 590, y 96 to 112.
    for (const auto& [x, y] : w) {
      EXPECT_GE(x, 519);
      EXPECT_LE(x, 590);
      EXPECT_GE(y, 96);
      EXPECT_LE(y, 112);
    }
    // One pixel on each triangle's base tells which arrows were drawn: x 539 on row 101, and x 571
    // on row 108.
    EXPECT_EQ(canvas.at(589 - 50, 101) == arrow, c.leftArrow);   // the upward triangle's base
    EXPECT_EQ(canvas.at(589 - 18, 108) == arrow, c.rightArrow);  // the downward triangle's base
  }
}

// ------------------------------------------------------------ text helpers
TEST_F(NavEditFrame, AlphabetSteps) {
  struct CASE {
    char c;
    bool next;
    char expect;
  } cases[] = {
      {'A', false, '+'}, {'+', true, 'A'},  {'A', true, 'B'},  {'z', true, '0'}, {'9', true, ' '},
      {' ', true, '-'},  {'~', true, 'A'},  {'~', false, '+'}, {'\0', true, 'A'}, {'\0', false, '+'},
      {'b', false, 'a'}, {'a', false, 'Z'},
  };
  // The cases give this order: '+' before 'A', 'z' before '0', '9' before ' ', ' ' before '-'. 'b'
  // steps back to 'a' and 'a' to 'Z'. A character outside the alphabet ('~', '\0') goes to 'A'
  // forward and '+' back.
  for (const CASE& c : cases) {
    const char got = c.next ? T_NAV_cNextCharInAlphabet(0, c.c) : T_NAV_cPrevCharInAlphabet(0, c.c);
    EXPECT_EQ(got, c.expect) << "'" << c.c << "' " << (c.next ? "forward" : "back");
  }
}

TEST_F(NavEditFrame, CaseInsensitiveCompare) {
  struct CASE {
    const char *a, *b;
    int expect;
  } cases[] = {{"lake", "LAKE", 0},  {"Lake", "Lakes", -1}, {"b", "A", 1},       {"", "", 0},
               {"Zed", "alpha", 1}, {"\xC4rm", "zoo", 1},  {"abc", "abd", -1}, {"Lakes", "Lake", 1}};
  // Expects exactly -1, 0 or 1, and a prefix sorts before the longer text ("Lake" before "Lakes").
  for (const CASE& c : cases)
    EXPECT_EQ(T_NAV_EDIT_nStrcmpIgnoreCase(c.a, c.b), c.expect) << "\"" << c.a << "\" / \"" << c.b << "\"";
}

// ------------------------------------------------------------ key dispatch
TEST_F(NavEditFrame, NoDialogTakesNoKey) {
  for (U32 key : {KEY_MASK_POWER, KEY_MASK_VIEW, KEY_MASK_MENU, KEY_MASK_EXIT, KEY_MASK_CURSOR, KEY_MASK_ZOOM_IN,
                  KEY_MASK_ZOOM_OUT, KEY_MASK_MARK, KEY_MASK_GOTO, KEY_MASK_INFO, KEY_MASK_SOFT_KEY_1}) {
    // With no dialog open every key is passed on, with no click.
    EXPECT_FALSE(Key(key, CURSOR_NORTH)) << key;
    EXPECT_EQ(Clicks(), '-') << key;
  }
}

TEST_F(NavEditFrame, OpenDialogKeepsViewKeysAndPassesMenu) {
  NAV_EDIT_vCurrentTrackAppearanceSetup();
  ASSERT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_CURRENT_TRACK_APPEARANCE);
  // View keys are taken with the bad click, so they do not reach the views while the dialog is
  // open.
  for (U32 key : {KEY_MASK_ZOOM_IN, KEY_MASK_ZOOM_OUT, KEY_MASK_GOTO, KEY_MASK_INFO, KEY_MASK_MARK}) {
    EXPECT_TRUE(Key(key)) << key;
    EXPECT_EQ(Clicks(), 'b') << key;
  }
  for (U32 key : {KEY_MASK_MENU, KEY_MASK_VIEW, KEY_MASK_SOFT_KEY_2}) {
    EXPECT_FALSE(Key(key)) << key;
    EXPECT_EQ(Clicks(), '-') << key;
  }
  // EXIT without changes closes; GOTO then goes on to the views.
  EXPECT_TRUE(Key(KEY_MASK_EXIT));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  // Discards EXIT's click so it is not left for a later check.
  Clicks();
  EXPECT_FALSE(Key(KEY_MASK_GOTO));
}

// Closing releases exactly what opening registered: POWER does not stay
// with the navigation task.
TEST_F(NavEditFrame, KeyRegistrationsAfterManyOpenAndClose) {
  // i % 2 picks the dialog and i % 3 picks the close. Cycles 0 to 3 cover all four pairs: defaults
  // by EXIT, limits by reset, defaults by reset, limits by EXIT.
  for (int i = 0; i < 100; ++i) {
    if (i % 2 == 0) NAV_EDIT_vTrackDefaultsSetup();
    else NAV_EDIT_vAisLimitsSetUp();
    ASSERT_EQ(g_held[M_NAV], 0xFFFFu);
    if (i % 3 == 0) {
      EXPECT_TRUE(Key(KEY_MASK_EXIT));
    } else {
      NAV_EDIT_vReset(P_NORMAL);
    }
    // Releases arrive as mailbox messages, so they must be applied before the held mask is
    // checked.
    vApplyReleases();
    ASSERT_EQ(g_held[M_NAV], 0u) << "after cycle " << i;
    ASSERT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  }
}

TEST_F(NavEditFrame, ResetClosesAndRestoresTheSortOrder) {
  SetU32("SNWS", 2);
  NAV_EDIT_vReset(P_NORMAL);
  // The reset writes SNWS as 0 whether or not a dialog is open.
  EXPECT_EQ(U32Key("SNWS"), 0u);  // also with no dialog open
  SetU32("SNWS", 2);
  NAV_EDIT_vCurrentTrackAppearanceSetup();
  NAV_EDIT_vReset(P_NORMAL);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(U32Key("SNWS"), 0u);
}

}  // namespace
