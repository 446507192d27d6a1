// The pilot-book view's own rules: page addresses, the request's rewrite,
// page numbers of the previous and next buttons, and the walk of the link
// selection over links and buttons.
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "source/html/htk.h"
#include "source/pilotbook/t_html.h"

namespace {

struct Heap : ::testing::Environment {
  void SetUp() override {
    H_MEMORY_vSetup();
    ASSERT_EQ(HTK_SUCCESS, htk_initToolKit(0));
  }
};
// The heap and the HTML toolkit are set up once, before any test of the binary runs; every result
// checked here is allocated from that heap and freed by Take.
const auto* const kHeap = ::testing::AddGlobalTestEnvironment(new Heap);

// Turns an allocated result into a string and frees it; a null result becomes "(null)" so that a
// refused call compares as text.
std::string Take(char* p) {
  if (p == nullptr) return "(null)";
  std::string s(p);
  H_MEMORY_vFree(p);
  return s;
}

TEST(PageAddress, MadeFromItsParts) {
  struct Case {
    const char* access;
    const char* host;
    U32 device;
    const char* path;
    // In the rows, an empty or null host gives the device's mount folder, a named host is joined
    // straight to the path with the device ignored, and all null gives only the separator.
    const char* url;
  } cases[] = {
      {"file", nullptr, HTML_DEVICE_MMC0, "zavidoda/charts/pb/index.pbp", "file:///mnt/mmc0/zavidoda/charts/pb/index.pbp"},
      {"file", "", HTML_DEVICE_MMC1, "zavidoda/charts/pb/1.pbp", "file:///mnt/mmc1/zavidoda/charts/pb/1.pbp"},
      {"file", "host", HTML_DEVICE_NAND, "x.pbp", "file://hostx.pbp"},
      {nullptr, nullptr, HTML_DEVICE_UNDEF, nullptr, "://"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.url, Take(T_HTML_psMakeURL(c.access, c.host, c.device, c.path)));
  }
  // 500 characters overflow the address buffer, so the result is null rather than cut short.
  const std::string longPath(500, 'p');
  EXPECT_EQ("(null)", Take(T_HTML_psMakeURL("file", nullptr, HTML_DEVICE_MMC0, longPath.c_str())))
      << "an address that does not fit the buffer is refused";
}

// The rows show the rewrite: lower case, the fragment dropped, each trailing .htm or .html suffix
// (even repeated) replaced by one .pbp; empty stays empty and null stays null.
TEST(PageAddress, RequestIsLowerCaseWithPageSuffix) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"Chart/Page.HTML", "chart/page.pbp"},
               {"a.htm#x", "a.pbp"},
               {"../INDEX.HTM", "../index.pbp"},
               {"File:///MNT/MMC0/Zavidoda/Charts/PB/1.PBP", "file:///mnt/mmc0/zavidoda/charts/pb/1.pbp"},
               {"a.htm.htm", "a.pbp"},
               {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, Take(T_HTML_pcRequestURL(c.in)));
  }
  EXPECT_EQ(nullptr, T_HTML_pcRequestURL(nullptr));
}

// The number is read only from a file address ending in digits and ".pbp"; more digits than
// allowed (12 with 1, 22 with 18), no digits, no ".pbp" or no "file:" prefix all give 0.
TEST(PageAddress, PageNumbers) {
  struct Case {
    const char* url;
    U32 digits;
    S32 n;
  } cases[] = {{"file:////mnt/mmc0/zavidoda/charts/pb/5.pbp", 18, 5},
               {"file:////mnt/mmc0/zavidoda/charts/pb/index.pbp", 18, 0},
               {"file:////mnt/mmc0/zavidoda/charts/pb/12.pbp", 1, 0},
               {"file:////mnt/mmc0/a.b/7", 18, 0},
               {"7.pbp", 18, 0},
               {"file:////x/1234567890123456789012.pbp", 18, 0},
               {"file:////x/.pbp", 18, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.n, T_HTML_s32PageNumber(c.url, c.digits));
  }
}

// A page of links laid out in a window 200 wide and 60 high (three lines).
struct Selection : ::testing::Test {
  std::unique_ptr<HTML_PAGE_INFO> page = std::make_unique<HTML_PAGE_INFO>();
  HYPER_LINK_INFO link{};
  void Lay(const std::string& html) {
    (void)htk_initHtml_Page_Info(page.get());
    (void)htk_setTMargin(page.get(), 0);
    // The top margin is set to 0 first so that the first line's links lie at y 0, which the cases
    // below rely on.
    ASSERT_TRUE(ht_parseBytes("file:///t.pbp", html.data(), (U32)html.size(), &page->htcontext));
    const PIXELDIM window{200, 60};
    ASSERT_EQ(HTK_SUCCESS, htk_layoutPage(&window, page.get()));
  }
  // Reinitialising the page info after each test releases what the last layout held.
  void TearDown() override { (void)htk_initHtml_Page_Info(page.get()); }
  // Moves from the state; the final state and the highlighted link.
  std::string Walk(LINK_STATE from, bool prev, bool home, bool next, const char* moves, S32 y = 0) {
    HTML_SELECTION s{from, prev, home, next};
    std::string out;
    for (const char* m = moves; *m != '\0'; ++m) {
      // The window's top is y and its height 60, matching the layout; 'E' moves east, any other
      // letter west.
      T_HTML_vMoveSelection(&s, page.get(), &link, y, 60, *m == 'E' ? TRUE : FALSE);
      if (!out.empty()) out += " ";
      switch (s.eState) {
        case LINK_STATE_HYPERLINK:
          out += link.hyper_link;
          break;
        case LINK_STATE_PREVIOUS:
          out += "PREV";
          break;
        case LINK_STATE_HOME:
          out += "HOME";
          break;
        case LINK_STATE_NEXT:
          out += "NEXT";
          break;
        // Inactive and any other state are shown as "-".
        default:
          out += "-";
      }
    }
    return out;
  }
};

// Without links the selection cycles over the enabled buttons only, east in PREV HOME NEXT order
// and west in reverse, wrapping; with none enabled it stays inactive.
TEST_F(Selection, ButtonsOnly) {
  Lay("<p>no links here</p>");
  struct Case {
    bool prev, home, next;
    const char* moves;
    const char* states;
  } cases[] = {
      {false, false, true, "E", "NEXT"},
      {false, false, false, "E", "-"},
      {true, true, true, "EEEE", "PREV HOME NEXT PREV"},
      {true, true, true, "WWWW", "NEXT HOME PREV NEXT"},
      {false, true, false, "EW", "HOME HOME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moves);
    EXPECT_EQ(c.states, Walk(LINK_STATE_INACTIVE, c.prev, c.home, c.next, c.moves));
  }
}

// Only links whose tops lie in the window from y to y+60 are visited: at y 0 links a (0) and b
// (36), at y 100 links d (108) and e (144); after the buttons the walk wraps back to the visible
// links.
TEST_F(Selection, LinksThenButtons) {
  // Link tops at 0, 36, 108 and 144 (a line break at each end of BR):
  // from 0 the window shows a and b, from 100 d and e.
  Lay("<a href=a>a</a><br><a href=b>b</a><br>text<br><a href=d>d</a><br><a href=e>e</a>");
  struct Case {
    bool prev, home, next;
    S32 y;
    const char* moves;
    const char* states;
  } cases[] = {
      {true, true, true, 0, "EEEEE", "a b PREV HOME NEXT"},
      {false, true, false, 0, "EEEEE", "a b HOME a b"},
      {true, true, true, 100, "EEE", "d e PREV"},
      {true, true, true, 0, "WWWW", "NEXT HOME PREV b"},
      {true, true, true, 100, "WWWWW", "NEXT HOME PREV e d"},
      {false, false, false, 0, "EEE", "a b a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moves);
    EXPECT_EQ(c.states, Walk(LINK_STATE_INACTIVE, c.prev, c.home, c.next, c.moves, c.y));
  }
}

}  // namespace
