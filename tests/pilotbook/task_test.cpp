// Threading test: the pilot-book task on its own thread, driven through its
// mailbox as the rest of the unit drives it: the card's presence, page
// requests, the keys of its view and the split key. A small card of pages
// lies under the test's host root; the task's state is read once it has
// handled everything sent before, its clicks from the click semaphores and
// its picture through the view's draw callback.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "source/base/cmd_id.h"
#include "source/common/key_types.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/t_view.h"
#include "source/lsvc/lsvc.h"
#include "source/pilotbook/pilotbook_install.h"
#include "source/pilotbook/t_html.h"
#include "tests/support/db_test_env.h"
#include "tests/support/graphics_canvas.h"
#include "tests/support/key_mail.h"
#include "tests/support/wait_for.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();
const std::string kPb = "/mnt/mmc0/zavidoda/charts/pb/";
const std::string kUrl = "file:///" + kPb;  // as the task keeps it: four slashes

// Frame colours of the view's picture (colour-table entries 163 and 129).
constexpr COLOR kBackground = 0x2104, kLine = 0x8410;

void WritePage(const std::string& name, const std::string& html) {
  const std::string path = s_install.base + "/root" + kPb + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << html;
}

// A page long enough to scroll: numbered paragraphs, a link near the top
// and one near the end, the comment marker "Pier" before the last lines.
std::string LongPage() {
  std::string html = "<p><a href=\"2.HTM\">Page two</a></p>";
  for (int i = 0; i < 60; ++i) html += "<p>Paragraph " + std::to_string(i) + " of the harbour notes.</p>";
  html += "<!-- Pier --><p>The pier.</p><p><a href=\"index.html\">Contents</a></p><p>End.</p>";
  return html;
}

void SetS32(const char* key, S32 v, DATA_TYPE type = D_SIGNED32) {
  (void)H_DATABASE_bUpdateEverythingS32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), v, P_NORMAL, type, nullptr,
                                        DB_NO_TIMEOUT);
}
void SetBool(const char* key, bool v) {
  (void)H_DATABASE_bUpdateEverythingBoolean(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), v ? TRUE : FALSE,
                                            P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void Send(GENERIC_MESSAGE* msg) { ASSERT_EQ(lsSUCCESS, L_MBOX_Send(M_HTML, msg, 3, 0)); }

// Returns once the task has handled everything sent to it before.
void Sync() {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_WRITE_TO_NVR;  // not one of the task's: only disposed of
  ASSERT_EQ(lsSUCCESS, L_MBOX_SendWait(M_HTML, m, 3, SEMA_USER_TEST));
  H_MEMORY_vFree(m);
}
// Twice: a request the task sends itself while handling a message comes
// after the first.
void Settle() {
  Sync();
  Sync();
}

void Key(U32 mask, KEY_STATE state, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1) {
  Send(&TEST_pKeyChange(mask, state, cursor, count)->Header);
  Sync();
}

// The clicks given since the last call: "good", "bad", both ("bad good")
// or none ("").
std::string Clicks() {
  auto taken = [](SEMA s) {
    int n = 0;
    while (L_SEMA_WaitTicks(s, 0) == lsSUCCESS) ++n;
    return n;
  };
  const int bad = taken(SEMA_KEYCLICK_BAD), good = taken(SEMA_KEYCLICK_GOOD);
  std::string out;
  for (int i = 0; i < bad; ++i) out += out.empty() ? "bad" : " bad";
  for (int i = 0; i < good; ++i) out += out.empty() ? "good" : " good";
  return out;
}

std::string Url() { return T_HTML_sBrowser().pcURL; }
S32 Y() { return T_HTML_sBrowser().s32Y; }

// The browser's page, scroll position and buttons in one line.
std::string Buttons() {
  const HTML_BROWSER_VIEW b = T_HTML_sBrowser();
  return std::string(b.bPrevEnable ? "prev" : "-") + " " + (b.bHomeEnable ? "home" : "-") + " " +
         (b.bNextEnable ? "next" : "-");
}

void Load(const std::string& url, const char* comment = nullptr, bool relative = false) {
  T_HTML_vLoadURL(0, url.c_str(), HTML_DEVICE_MMC0, comment, relative ? TRUE : FALSE);
  Settle();
}

// The right window of view 29 as the view task draws it.
struct Window {
  Canvas canvas{800, 600, 0x0001};
  S32 left;
  explicit Window(S32 split = 50) : left(T_VIEW_s32SplitViewClipLeft(800, split, SPLIT_RIGHT_WINDOW)) {
    WINDOW_SPECIFICATION spec{};
    spec.currentLayer = CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY;
    spec.activeWindow = spec.drawWindowType = SPLIT_RIGHT_WINDOW;
    spec.drawWindow = WINDOW_LOCATION{left, 599, 799, 0};
    T_HTML_vDrawHtmlView(canvas.bmp(), &spec);
  }
  // Every row (logical y, upward) of the window's column x that holds the
  // separator-line colour.
  std::vector<int> LineRows(int x) const {
    std::vector<int> rows;
    for (int y = 0; y < 600; ++y)
      if (canvas.at(left + x, y) == kLine) rows.push_back(y);
    return rows;
  }
  bool AllBackground() const {
    for (int y = 0; y < 600; ++y)
      for (int x = left; x < 800; ++x)
        if (canvas.at(x, y) != kBackground) return false;
    return true;
  }
};

class PilotBookTask : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    H_DATABASE_vInit();
    gCOLOR_pcolColorTable[163] = kBackground;
    gCOLOR_pcolColorTable[129] = kLine;
    WritePage("index.pbp", "<p>Contents</p><p><a href=\"1.htm\">One</a> <a href=\"sub/1.htm\">Sub</a></p>");
    WritePage("1.pbp", LongPage());
    WritePage("2.pbp", "<p>Two</p><p><a href=\"./3.htm\">three</a></p>");
    WritePage("4.pbp", "<p>Four</p>");
    WritePage("empty.pbp", "");
    WritePage("sub/1.pbp", "<p>Sub one</p><p><a href=\"2.htm\">missing</a></p>");
    SetS32("SZCH", 50);
    SetS32("INIP", 0, D_UNSIGNED32);
    for (const char* slot : {"SC55", "SC56", "SC57", "SC58", "SC59"}) SetS32(slot, 0, D_FCID);
    SetS32("CVEW", CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY);
    SetS32("CVAS", SPLIT_RIGHT_WINDOW);
    PILOTBOOK_vInstall();
    ASSERT_EQ(lsSUCCESS, L_MBOX_DefineSema(M_HTML, SEMA_MBOX_HTML));
    ASSERT_EQ(lsSUCCESS, L_TASK_Start(TASK_HTMLTASK));
    ASSERT_TRUE(WaitFor([] {
      U32 mbox = 0;
      return H_DATABASE_bFetchU32(FCID("THTM"), &mbox) && mbox == M_HTML;
    }));
    // Run without a card: no home page.
    auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    run->Cmd = CMD_ID_RUN_SYSTEM;
    Send(run);
    Settle();
  }
};

// Runs first: nothing has been loaded yet.
TEST_F(PilotBookTask, BeforeAnyPageAReloadDrawsNothingAndTheCardBringsTheHomePage) {
  BOOLEAN ippb = TRUE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("IPPB"), &ippb));
  EXPECT_FALSE(ippb) << "no card, no home page";
  T_HTML_vRefreshPage(0);  // the stored device is still none
  Settle();
  EXPECT_EQ("", Url());
  EXPECT_TRUE(Window().AllBackground()) << "the window is only filled";

  SetBool("CSD0", true);
  Settle();
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("IPPB"), &ippb));
  EXPECT_TRUE(ippb);
  EXPECT_EQ(kUrl + "index.pbp", Url());
  EXPECT_EQ("- - -", Buttons()) << "the home index leads nowhere";
  EXPECT_FALSE(Window().AllBackground());
}

TEST_F(PilotBookTask, ButtonsFollowThePagesBesideTheOneShown) {
  struct Case {
    const char* page;
    const char* buttons;
  } cases[] = {
      {"1.pbp", "- home next"},      // no 0.pbp
      {"2.pbp", "prev home -"},      // 3.pbp missing
      {"4.pbp", "- home -"},         // 3.pbp and 5.pbp missing
      {"sub/1.pbp", "- home -"},     // a folder of its own
      {"index.pbp", "- - -"},        // the home page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Load(kUrl + c.page);
    EXPECT_EQ(kUrl + c.page, Url());
    EXPECT_EQ(c.buttons, Buttons());
  }
}

TEST_F(PilotBookTask, ScrollKeysClickAtTheEnds) {
  Load(kUrl + "1.pbp");
  const HTML_BROWSER_VIEW b = T_HTML_sBrowser();
  const S32 page = b.s32PageHeight - 19, end = b.s32MaxHeight - b.s32PageHeight;
  ASSERT_GT(end, 3 * page) << "a page of more than four screens";
  (void)Clicks();
  struct Step {
    U32 key;
    KEY_STATE state;
    CURSOR_POSITION cursor;
    U32 count;
    S32 y;
    const char* clicks;
  } steps[] = {
      // At the top: the bad click, and the good one for the first event
      // of the press; held (count 2) the bad one only.
      {KEY_MASK_CURSOR, KEY_DOWN, CURSOR_NORTH, 1, 0, "bad good"},
      {KEY_MASK_CURSOR, KEY_DOWN, CURSOR_NORTH, 2, 0, "bad"},
      {KEY_MASK_CURSOR, KEY_UP, CURSOR_UP, 1, 0, ""},
      {KEY_MASK_ZOOM_IN, KEY_DOWN, CURSOR_UP, 1, 0, "bad good"},
      {KEY_MASK_ZOOM_IN, KEY_UP, CURSOR_UP, 1, 0, ""},
      {KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH, 1, 19, "good"},
      {KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH, 2, 38, ""},
      {KEY_MASK_CURSOR, KEY_DOWN, CURSOR_NORTH, 3, 19, ""},
      {KEY_MASK_ZOOM_OUT, KEY_DOWN, CURSOR_UP, 1, 19 + page, "good"},
      {KEY_MASK_ZOOM_OUT, KEY_UP, CURSOR_UP, 1, 19 + page, ""},
      {KEY_MASK_ZOOM_OUT, KEY_DOWN, CURSOR_UP, 1, 19 + 2 * page, "good"},
      {KEY_MASK_ZOOM_IN, KEY_DOWN, CURSOR_UP, 1, 19 + page, "good"},
      {KEY_MASK_CURSOR, KEY_DOWN, CURSOR_NORTH, 1, page, "good"},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    Key(s.key, s.state, s.cursor, s.count);
    EXPECT_EQ(s.y, Y());
    EXPECT_EQ(s.clicks, Clicks());
  }
  // Page by page to the end, the last step shortened; then the bad click.
  for (int pages = 0; pages < 20 && Y() < end; ++pages) {
    const S32 from = Y();
    Key(KEY_MASK_ZOOM_OUT, KEY_DOWN);
    EXPECT_EQ(std::min(from + page, end), Y());
    EXPECT_EQ("good", Clicks());
  }
  ASSERT_EQ(end, Y());
  Key(KEY_MASK_ZOOM_OUT, KEY_DOWN);
  EXPECT_EQ("bad good", Clicks());
  Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  EXPECT_EQ("bad good", Clicks());
  Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH, 4);
  EXPECT_EQ("bad", Clicks());
  EXPECT_EQ(end, Y());
  Key(KEY_MASK_ZOOM_IN, KEY_DOWN);
  EXPECT_EQ(end - page, Y());
  EXPECT_EQ("good", Clicks());
}

TEST_F(PilotBookTask, ScrollStateShowsWhileTheKeyIsHeld) {
  Load(kUrl + "1.pbp");
  Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  EXPECT_EQ(SCROLL_STATE_DOWN, T_HTML_sBrowser().eScrollState);
  Key(KEY_MASK_CURSOR, KEY_UP);
  EXPECT_EQ(SCROLL_STATE_NONE, T_HTML_sBrowser().eScrollState);
  Key(KEY_MASK_ZOOM_IN, KEY_DOWN);
  EXPECT_EQ(SCROLL_STATE_UP, T_HTML_sBrowser().eScrollState);
  Key(KEY_MASK_ZOOM_IN, KEY_UP);
  EXPECT_EQ(SCROLL_STATE_NONE, T_HTML_sBrowser().eScrollState);
  (void)Clicks();
}

TEST_F(PilotBookTask, ACommentNearTheEndOpensPastTheLastPositionUntilTheNextScroll) {
  Load(kUrl + "1.pbp", "Pier");
  const HTML_BROWSER_VIEW b = T_HTML_sBrowser();
  EXPECT_GT(b.s32Y, b.s32MaxHeight - b.s32PageHeight) << "no clamp at the load";
  (void)Clicks();
  Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  EXPECT_EQ(b.s32MaxHeight - b.s32PageHeight, Y());
  EXPECT_EQ("bad good", Clicks());
}

// A button selected stays selected on the next page while it leads
// somewhere there; the cases run in order.
TEST_F(PilotBookTask, GotoFollowsTheSelectedLinkOrButton) {
  struct Case {
    const char* from;
    std::vector<CURSOR_POSITION> moves;
    const char* to;  // "" : nothing requested
  } cases[] = {
      {"1.pbp", {CURSOR_EAST}, "2.pbp"},                            // the first visible link
      {"1.pbp", {CURSOR_EAST, CURSOR_EAST}, "index.pbp"},           // PREVIOUS leads nowhere: HOME
      {"1.pbp", {CURSOR_EAST, CURSOR_EAST, CURSOR_EAST}, "2.pbp"},  // NEXT
      {"1.pbp", {CURSOR_WEST}, "2.pbp"},                            // WEST from none: NEXT
      {"2.pbp", {CURSOR_WEST, CURSOR_WEST}, "1.pbp"},               // NEXT leads nowhere: HOME, PREVIOUS
      {"2.pbp", {CURSOR_EAST}, "3.pbp"},                            // a link to a missing page
      {"index.pbp", {CURSOR_EAST, CURSOR_EAST}, "sub/1.pbp"},       // the second link
      {"index.pbp", {}, ""},                                        // nothing selected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " +" + std::to_string(c.moves.size()));
    Load(kUrl + c.from);
    for (CURSOR_POSITION m : c.moves) Key(KEY_MASK_CURSOR, KEY_DOWN, m);
    (void)Clicks();
    testing::internal::CaptureStdout();
    Key(KEY_MASK_GOTO, KEY_DOWN);
    Settle();
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_EQ("good", Clicks());
    if (*c.to == '\0') {
      EXPECT_EQ(std::string::npos, trace.find("HTML: ")) << trace;
      EXPECT_EQ(kUrl + c.from, Url());
    } else {
      const size_t at = trace.find("HTML: ");
      ASSERT_NE(std::string::npos, at) << trace;
      EXPECT_NE(std::string::npos, trace.find(kPb + c.to, at)) << trace;
    }
  }
}

TEST_F(PilotBookTask, AMissingPageFallsBackToItsParentIndexOnce) {
  struct Case {
    const char* from;
    const char* request;
    std::string shown;  // the page shown afterwards
    int loads;          // page requests handled
  } cases[] = {
      {"sub/1.pbp", "2.htm", kUrl + "index.pbp", 2},   // the missing sub/2: pb/index
      {"1.pbp", "3.htm", kUrl + "1.pbp", 2},           // charts/index missing too: ends there
      {"1.pbp", "empty.htm", kUrl + "1.pbp", 2},       // an empty page counts as missing
      {"1.pbp", "2.htm", kUrl + "2.pbp", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.request);
    Load(kUrl + c.from);
    testing::internal::CaptureStdout();
    Load(c.request, nullptr, true);
    Settle();
    const std::string trace = testing::internal::GetCapturedStdout();
    int loads = 0;
    for (const char* mark : {" loaded (", "is empty or missing"}) {
      for (size_t at = 0; (at = trace.find(mark, at)) != std::string::npos; ++at) ++loads;
    }
    EXPECT_EQ(c.loads, loads) << trace;
    EXPECT_EQ(c.shown, Url());
  }
}

// A refresh of every browser reads the page shown again from the card, at
// the same address.
TEST_F(PilotBookTask, ARefreshOfAllBrowsersReadsThePageShownAgain) {
  Load(kUrl + "4.pbp");
  const S32 before = T_HTML_sBrowser().s32MaxHeight;
  WritePage("4.pbp", "<p>Four</p><p>A line added since</p><p>and another</p>");
  testing::internal::CaptureStdout();
  T_HTML_vRefreshAllBrowsers();
  Settle();
  const std::string trace = testing::internal::GetCapturedStdout();
  WritePage("4.pbp", "<p>Four</p>");
  EXPECT_NE(std::string::npos, trace.find("4.pbp loaded (")) << trace;
  EXPECT_EQ(kUrl + "4.pbp", Url());
  EXPECT_GT(T_HTML_sBrowser().s32MaxHeight, before) << "the page as the card now holds it";
}

// A load that fails leaves the page shown on screen, and the keys act on
// that page: they scroll on from where it stood and walk its links.
TEST_F(PilotBookTask, AfterAFailedLoadTheKeysActOnThePageShown) {
  Load(kUrl + "1.pbp");
  Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  const HTML_BROWSER_VIEW before = T_HTML_sBrowser();
  ASSERT_EQ(38, before.s32Y);
  Load("9.htm", nullptr, true);  // missing, and no parent index either
  EXPECT_EQ(kUrl + "1.pbp", Url());
  EXPECT_EQ(before.s32MaxHeight, T_HTML_sBrowser().s32MaxHeight);
  Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  EXPECT_EQ(57, Y());

  // The selected link of a missing page: afterwards the walk goes on over
  // the page's links and buttons.
  Load(kUrl + "2.pbp");
  Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_EAST);
  ASSERT_EQ(LINK_STATE_HYPERLINK, T_HTML_sBrowser().eLinkState);
  ASSERT_STREQ("./3.htm", T_HTML_sBrowser().pcLink);
  Key(KEY_MASK_GOTO, KEY_DOWN);
  Settle();
  EXPECT_EQ(kUrl + "2.pbp", Url());
  EXPECT_GT(T_HTML_sBrowser().s32MaxHeight, 0);
  Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_WEST);
  EXPECT_EQ(LINK_STATE_HOME, T_HTML_sBrowser().eLinkState) << "the next page is missing";
  Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_EAST);  // past the missing next page to the link
  EXPECT_EQ(LINK_STATE_HYPERLINK, T_HTML_sBrowser().eLinkState);
  EXPECT_STREQ("./3.htm", T_HTML_sBrowser().pcLink);
  (void)Clicks();
}

// The page area is 384 high when the readout bar is shown over the
// window: a readout slot of the window's part of the bar holds a readout
// with data. The buttons then stand above the bar.
TEST_F(PilotBookTask, TheReadoutBarShortensThePageTo384) {
  Load(kUrl + "1.pbp");
  SetS32("BSPD", 5);
  struct Case {
    const char* slot;    // the readout slot given a selection ("" none)
    const char* source;  // its readout
    S32 split;           // SZCH
    S32 height;          // the page area
    int buttonLine;      // the lower row of the button bar's line (logical, upward)
  } cases[] = {
      {"", "", 50, 489, 37},
      {"SC57", "BSPD", 50, 384, 142},  // slot 2 lies under the page at 50 %
      {"SC59", "BSPD", 50, 384, 142},
      {"SC55", "BSPD", 50, 489, 37},   // slot 0 lies under the chart
      {"SC57", "ZZZZ", 50, 489, 37},   // a readout without data is not shown
      {"SC57", "BSPD", 30, 489, 37},   // at 30 % the page is over slots 3 and 4 only
      {"SC58", "BSPD", 30, 384, 142},
      {"", "", 50, 489, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.slot) + " " + std::to_string(c.split));
    for (const char* slot : {"SC55", "SC56", "SC57", "SC58", "SC59"}) {
      const char* k = c.source;
      SetS32(slot, strcmp(slot, c.slot) == 0 ? (S32)MAKE_FOURCHARID(k[0], k[1], k[2], k[3]) : 0, D_FCID);
    }
    SetS32("SZCH", c.split + 1);  // the split key's change updates the context
    SetS32("SZCH", c.split);
    Settle();
    const HTML_BROWSER_VIEW b = T_HTML_sBrowser();
    EXPECT_EQ(c.height, b.s32PageHeight);
    EXPECT_EQ(kUrl + "1.pbp", Url()) << "reloaded";
    const Window w(c.split);
    // The window's column 20 (left of the buttons' separators): the button
    // bar's line and the title's line, two rows each, nothing of the page.
    EXPECT_EQ((std::vector<int>{c.buttonLine, c.buttonLine + 1, 554, 555}), w.LineRows(20));
  }
}

// The readouts have data only once their sources report, after the page
// context was first made: a page load, and the view shown again, take the
// bar as it is then (else the buttons lie under the readouts).
TEST_F(PilotBookTask, ALoadAndTheViewShownAgainTakeTheReadoutBarAsItIsThen) {
  SetS32("BSPD", 5);
  Load(kUrl + "1.pbp");
  ASSERT_EQ(489, T_HTML_sBrowser().s32PageHeight);
  SetS32("SC58", (S32)FCID("BSPD"), D_FCID);
  Settle();
  EXPECT_EQ(489, T_HTML_sBrowser().s32PageHeight) << "the page shown is left as it is";
  Load(kUrl + "1.pbp", "Pier");
  EXPECT_EQ(384, T_HTML_sBrowser().s32PageHeight);
  EXPECT_GT(Y(), 0) << "opened at its comment";
  EXPECT_EQ((std::vector<int>{142, 143, 554, 555}), Window().LineRows(20));

  SetS32("SC58", 0, D_FCID);
  SetS32("CVEW", CHART_VIEW_PRIORITY);
  Settle();
  SetS32("CVEW", CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY);
  Settle();
  EXPECT_EQ(489, T_HTML_sBrowser().s32PageHeight);
  EXPECT_EQ(kUrl + "1.pbp", Url());
  EXPECT_EQ((std::vector<int>{37, 38, 554, 555}), Window().LineRows(20));
}

}  // namespace
