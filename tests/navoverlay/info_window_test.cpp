// The cursor info window: lines added (whole, cut, wrapped, broken, refused
// past the last), the keys (scrolling, closing, the clicks), the fill for a
// cursor on a waypoint, and the window as drawn over the screen (golden).
#include <cmath>
#include <cstring>

#include "source/graphics/g_fonts.h"
#include "source/graphics/u_fonts.h"
#include "source/navoverlay/t_nav_info.h"
#include "tests/navoverlay/overlay_rig.h"

namespace {

bool Signalled(SEMA s) { return L_SEMA_WaitTicks(s, 0) == lsSUCCESS; }

class InfoWindow : public OverlayRig {
 protected:
  void SetUp() override {
    OverlayRig::SetUp();
    COLOR_vResetColorTable();
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
    Clicks();
  }
  void TearDown() override {
    NAVOVERLAY_INFO_vReset(0);
    OverlayRig::TearDown();
  }
  // The clicks since the last call: 'g' good, 'b' bad, '-' none.
  static char Clicks() {
    const bool good = Signalled(SEMA_KEYCLICK_GOOD), bad = Signalled(SEMA_KEYCLICK_BAD);
    return good && !bad ? 'g' : (bad && !good ? 'b' : (good ? '?' : '-'));
  }
  static BOOLEAN Add(const char* text, S32 indent = 0) {
    return T_NAV_INFO_bAddLine(const_cast<char*>(text), FALSE, indent);
  }
  static char* Heap(const char* text) {
    char* p = static_cast<char*>(H_MEMORY_pvMalloc(strlen(text) + 1));
    strcpy(p, text);
    return p;
  }
  static BOOLEAN Key(U32 key, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1) {
    MSG_KEY_CHANGE m{};
    m.key = key;
    m.state = KEY_DOWN;
    m.count = count;
    m.cursor = cursor;
    return NAVOVERLAY_INFO_bHandleKeys(&m);
  }
  static U32 Width(const std::string& s) { return G_STRING_u32GetWidth(std_16x17_font_def_ptr.load(), s.c_str()); }
};

// ------------------------------------------------------------ adding lines
TEST_F(InfoWindow, LinesWholeCutWrappedAndBroken) {
  const std::string address =
      "Harbour office, 12 Quay Street, Northern Basin, Port of Example Bay, open from dawn to dusk";
  const std::string word(60, 'W');
  struct CASE {
    const char* what;
    std::string text;
    S32 indent;
    std::vector<std::string> lines;  // empty: checked by the rule below
  } cases[] = {
      {"30 narrow characters stay whole", std::string(30, 'i'), 0, {std::string(30, 'i')}},
      {"50 narrow characters are cut to 42", std::string(50, '.'), 0, {std::string(42, '.')}},
      {"an indented line keeps its indent", "Depth: 3.5m", 1, {"Depth: 3.5m"}},
      {"a negative indent counts as none", "Left", -4, {"Left"}},
      {"a long address is wrapped at blanks", address, 0, {}},
      {"an indented long address is wrapped one level deeper", address, 2, {}},
      {"a word wider than the area is broken", word, 0, {}},
      {"words after a broken word wrap on", word + " and more words after it", 1, {}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    ASSERT_TRUE(Add(c.text.c_str(), c.indent));
    const NAV_INFO_SNAPSHOT s = T_NAV_INFO_Snapshot();
    const U32 first = (U32)std::max<S32>(c.indent, 0);
    if (!c.lines.empty()) {
      EXPECT_EQ(s.lines, c.lines);
      EXPECT_EQ(s.indents[0], first);
      continue;
    }
    // Wrapped: the pieces give the text back in order, the first at the
    // indent and the rest one level deeper, each narrower than the area.
    ASSERT_GE(s.lines.size(), 2u);
    std::string joined;
    for (size_t i = 0; i < s.lines.size(); ++i) {
      joined += s.lines[i];
      EXPECT_EQ(s.indents[i], i == 0 ? first : first + 1) << i;
      const std::string shown = s.lines[i].substr(0, s.lines[i].find_last_not_of(' ') + 1);
      EXPECT_LT(Width(shown) + 20 * s.indents[i], 356u) << "\"" << s.lines[i] << "\"";
      EXPECT_FALSE(s.lines[i].empty()) << i;
      // Blanks end a piece; a piece starts with a word.
      EXPECT_NE(s.lines[i][0], ' ') << i;
    }
    EXPECT_EQ(joined, c.text);
  }
}

TEST_F(InfoWindow, The287thLineIsRefusedAndEveryHeapTextFreed) {
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  for (int i = 0; i < 286; ++i) ASSERT_TRUE(T_NAV_INFO_bAddLine(Heap(std::to_string(i).c_str()), TRUE, 0)) << i;
  EXPECT_FALSE(T_NAV_INFO_bAddLine(Heap("one too many"), TRUE, 0));
  EXPECT_FALSE(Add("one too many"));
  EXPECT_EQ(T_NAV_INFO_Snapshot().lines.size(), 286u);
  EXPECT_EQ(T_NAV_INFO_Snapshot().lines.back(), "285");
  // A wrapped text that reaches the limit keeps what fitted.
  NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
  for (int i = 0; i < 285; ++i) ASSERT_TRUE(Add("x"));
  EXPECT_TRUE(Add("a text of many words that needs three lines or more to be shown in the info window whole"));
  EXPECT_EQ(T_NAV_INFO_Snapshot().lines.size(), 286u);
  // A closed window takes nothing, and a heap text is still freed.
  NAVOVERLAY_INFO_vReset(0);
  EXPECT_FALSE(T_NAV_INFO_bAddLine(Heap("closed"), TRUE, 0));
  EXPECT_FALSE(T_NAV_INFO_Snapshot().bActive);
  EXPECT_TRUE(T_NAV_INFO_Snapshot().lines.empty());
  EXPECT_FALSE(T_NAV_INFO_bAddLine(nullptr, TRUE, 0));
}

// ------------------------------------------------------------ keys
TEST_F(InfoWindow, KeysScrollCloseAndClick) {
  struct STEP {
    U32 key;
    CURSOR_POSITION cursor;
    U32 count;
    BOOLEAN used;
    char click;
    U32 top;
    bool open;
  };
  struct CASE {
    const char* what;
    int lines;
    std::vector<STEP> steps;
  } cases[] = {
      {"nine lines do not scroll", 9,
       {{KEY_MASK_CURSOR, CURSOR_SOUTH, 1, TRUE, 'b', 0, true},
        {KEY_MASK_CURSOR, CURSOR_NORTH, 1, TRUE, 'b', 0, true}}},
      {"ten lines scroll once", 10,
       {{KEY_MASK_CURSOR, CURSOR_SOUTH, 1, TRUE, 'g', 1, true},
        {KEY_MASK_CURSOR, CURSOR_SOUTH, 1, TRUE, 'b', 1, true},
        {KEY_MASK_CURSOR, CURSOR_NORTH, 1, TRUE, 'g', 0, true}}},
      {"a held key scrolls without clicking", 12,
       {{KEY_MASK_CURSOR, CURSOR_SOUTH, 1, TRUE, 'g', 1, true},
        {KEY_MASK_CURSOR, CURSOR_SOUTH, 2, TRUE, '-', 2, true},
        {KEY_MASK_CURSOR, CURSOR_SOUTH, 3, TRUE, '-', 3, true},
        {KEY_MASK_CURSOR, CURSOR_SOUTH, 4, TRUE, 'b', 3, true}}},
      {"right and left without a graph, and the diagonals, are refused", 3,
       {{KEY_MASK_CURSOR, CURSOR_EAST, 1, TRUE, 'b', 0, true},
        {KEY_MASK_CURSOR, CURSOR_WEST, 1, TRUE, 'b', 0, true},
        {KEY_MASK_CURSOR, CURSOR_NORTH_EAST, 1, TRUE, 'b', 0, true}}},
      {"other keys are left to the view", 3, {{KEY_MASK_MENU, CURSOR_UP, 1, FALSE, '-', 0, true}}},
      {"EXIT closes", 12, {{KEY_MASK_EXIT, CURSOR_UP, 1, TRUE, 'g', 0, false}}},
      {"INFO closes", 12,
       {{KEY_MASK_CURSOR, CURSOR_SOUTH, 1, TRUE, 'g', 1, true}, {KEY_MASK_INFO, CURSOR_UP, 1, TRUE, 'g', 0, false}}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    for (int i = 0; i < c.lines; ++i) Add(("line " + std::to_string(i)).c_str());
    Clicks();
    int n = 0;
    for (const STEP& s : c.steps) {
      SCOPED_TRACE(n++);
      EXPECT_EQ(Key(s.key, s.cursor, s.count), s.used);
      EXPECT_EQ(Clicks(), s.click);
      EXPECT_EQ(T_NAV_INFO_Snapshot().nTop, s.top);
      EXPECT_EQ(T_NAV_INFO_Snapshot().bActive, s.open);
    }
  }
  // A closed window uses no key, also while the fill goes on.
  EXPECT_FALSE(Key(KEY_MASK_EXIT));
  EXPECT_EQ(Clicks(), '-');
}

// ------------------------------------------------------------ the fill
TEST_F(InfoWindow, FillListsThePositionAndTheWaypointUnderTheCursor) {
  struct CASE {
    const char* what;
    bool cursor;
    U16 depth;
    U8 status;
    std::vector<std::string> after;  // the lines after the position
  } cases[] = {
      {"a waypoint without depth", true, 0, 1, {"Waypoint: HARBOUR", "Created: *"}},
      {"a temporary waypoint with depth", true, 350, 2,
       {"Waypoint: HARBOUR", "Depth: *", "Created: *", "Temporary"}},
      {"without the cursor no waypoint", false, 350, 1, {}},
  };
  const POINT mm = At(0, 0);
  POSITION pos{};
  ASSERT_TRUE(NV_bUsable(nv_MeterToDegr(&mm, &pos)));
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const U16 id = AddWaypoint("HARBOUR", mm, 0, c.status);
    ASSERT_NE(id, 0xFFFF);
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_TWR_pGetWaypoint(id)->u16Depth = c.depth;
    L_MUTEX_Unlock(RES_NAV_DATA);
    Set("ICAC", c.cursor ? TRUE : FALSE);
    SetU("ICWP", id);
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    EXPECT_TRUE(T_NAV_INFO_Snapshot().bRetrievingData);
    NAVOVERLAY_INFO_vFill(&mm, &pos);
    const NAV_INFO_SNAPSHOT s = T_NAV_INFO_Snapshot();
    EXPECT_FALSE(s.bRetrievingData);
    ASSERT_EQ(s.lines.size(), 2 + c.after.size());
    EXPECT_EQ(s.lines[0].rfind("Latitude: ", 0), 0u) << s.lines[0];
    EXPECT_EQ(s.lines[1].rfind("Longitude: ", 0), 0u) << s.lines[1];
    for (size_t i = 0; i < c.after.size(); ++i) {
      const std::string& want = c.after[i];
      const std::string& got = s.lines[2 + i];
      if (want.back() == '*') {
        EXPECT_EQ(got.rfind(want.substr(0, want.size() - 1), 0), 0u) << got;
        EXPECT_GE(got.size(), want.size()) << got;
      } else {
        EXPECT_EQ(got, want);
      }
      EXPECT_EQ(s.indents[2 + i], i == 0 ? 0u : 1u) << got;
    }
    NAVOVERLAY_INFO_vReset(0);
  }
  // A closed window is not filled.
  NAVOVERLAY_INFO_vFill(&mm, &pos);
  EXPECT_TRUE(T_NAV_INFO_Snapshot().lines.empty());
}

// ------------------------------------------------------------ drawing
TEST_F(InfoWindow, DrawnOverTheScreen) {
  struct CASE {
    const char* name;
    int lines;
    int down;
    bool retrieving;
  } cases[] = {
      {"info_window_scrolled", 14, 2, false},
      {"info_window_retrieving", 3, 0, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(800, 600, kSea);
    NAVOVERLAY_INFO_vSetup(FALSE, TRUE);
    Add("Latitude: N 45\xBA 30.000'");
    Add("Longitude: W 085\xBA 15.500'");
    for (int i = 2; i < c.lines; ++i) Add(("Line " + std::to_string(i)).c_str(), i % 3 == 0 ? 1 : 0);
    if (!c.retrieving) {
      const POINT mm = At(0, 0);
      POSITION pos{};
      Set("ICAC", FALSE);
      NAVOVERLAY_INFO_vFill(&mm, &pos);  // ends the retrieving
      for (int i = 0; i < c.down; ++i) Key(KEY_MASK_CURSOR, CURSOR_SOUTH);
    }
    T_NAV_INFO_vRender(canvas.bmp(), nullptr);
    Golden(canvas, c.name);
    NAVOVERLAY_INFO_vReset(0);
  }
  // Closed: nothing drawn.
  Canvas canvas(800, 600, kSea);
  T_NAV_INFO_vRender(canvas.bmp(), nullptr);
  EXPECT_TRUE(canvas.written(kSea).empty());
}

}  // namespace
