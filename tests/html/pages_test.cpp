// Pilot-book pages: page files and addresses, the reader's element list,
// the layout and drawing, links, search and comment markers.
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/html/htk.h"
#include "source/html/htmlr.h"
#include "source/html/t_html_fileio.h"
#include "source/lsvc/lsvc.h"
#include "tests/support/temp_root.h"

namespace {

struct Heap : ::testing::Environment {
  void SetUp() override { H_MEMORY_vSetup(); }
};
const auto* const kHeap = ::testing::AddGlobalTestEnvironment(new Heap);

// Copies a string the library allocated and then frees it with H_MEMORY_vFree, so the tables can
// compare plain std::string values. The copy must come before the free. A null result becomes the
// literal "(null)", which lets a failed conversion sit in the same table column as a path.
std::string Take(char* p) {
  if (p == nullptr) return "(null)";
  std::string s(p);
  H_MEMORY_vFree(p);
  return s;
}

// ---------------------------------------------------------------- page files
TEST(PageFiles, WWWToLocal) {
  // After "file:" come four slashes, and the local form keeps only one of them, "/mnt/...". This
  // value is both the second case and the base for the relative cases below.
  const char* base = "file:////mnt/mmc0/zavidoda/charts/pb/index.pbp";
  struct Case {
    const char* url;
    const char* base;
    const char* local;
  } cases[] = {
      {"file:///mnt/mmc0/zavidoda/charts/pb/index.pbp", nullptr, "/mnt/mmc0/zavidoda/charts/pb/index.pbp"},
      {base, nullptr, "/mnt/mmc0/zavidoda/charts/pb/index.pbp"},
      {"./5.pbp", base, "/mnt/mmc0/zavidoda/charts/pb/5.pbp"},
      {"sub/index.pbp", base, "/mnt/mmc0/zavidoda/charts/pb/sub/index.pbp"},
      {"../index.pbp", "file:////mnt/mmc1/zavidoda/charts/pb/sub/3.pbp", "/mnt/mmc1/zavidoda/charts/pb/index.pbp"},
      {"/mnt/mmc0/a/./b/../c.pbp", nullptr, "/mnt/mmc0/a/c.pbp"},
      {"http://host/x.pbp", nullptr, "(null)"},
      {"ftp://localhost/x.pbp", nullptr, "(null)"},
      {"file://LOCALHOST/a/b.pbp", nullptr, "/a/b.pbp"},
      {"file://harbour/a/b.pbp", nullptr, "//harbour/a/b.pbp"},
      {"cache:/x/y.pbp", nullptr, "/x/y.pbp"},
      {"a%20b.pbp;type=x", "file:///p/q.pbp", "/p/a%20b.pbp"},
      {"a.pbp?port=3", "file:///p/q.pbp", "/p/a.pbp"},
      {"a.pbp#entry", "file:///p/q.pbp", "/p/a.pbp"},
      {"a b.pbp", nullptr, "(null)"},
      {"../../a/..", nullptr, "../../"},
      {"../../..", nullptr, "../../.."},
  };
  // The cases show the rules. A relative address is resolved against its base, for example
  // "../index.pbp" against ".../pb/sub/3.pbp" gives ".../pb/index.pbp". "." and ".." segments are
  // folded, and leading ".." that cannot fold are kept. Query, fragment and ";" parameters are
  // dropped. The host "LOCALHOST" is dropped in any case, while another host stays as "//harbour".
  // An http or ftp access, or an address with a bare space, gives null.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.local, Take(HTWWWToLocal(c.url, c.base)));
  }
  EXPECT_EQ("(null)", Take(HTWWWToLocal(nullptr, nullptr)));
}

// An empty or null access acts as "file". Backslashes become slashes. An absolute path gains one
// more slash than a relative one. An empty or null path gives null.
TEST(PageFiles, LocalToWWW) {
  struct Case {
    const char* local;
    const char* access;
    const char* url;
  } cases[] = {
      {"/mnt/mmc0/zavidoda/charts/pb/index.pbp", "file", "file:////mnt/mmc0/zavidoda/charts/pb/index.pbp"},
      {"a\\b\\c.pbp", nullptr, "file:///a/b/c.pbp"},
      {"x.pbp", "", "file:///x.pbp"},
      {"x.pbp", "cache", "cache:///x.pbp"},
      {"", "file", "(null)"},
      {nullptr, "file", "(null)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local != nullptr ? c.local : "(null)");
    EXPECT_EQ(c.url, Take(HTLocalToWWW(c.local, c.access)));
  }
}

// Converting to an address and back must return the same card path. A relative page resolved
// against that address must land in the same folder.
TEST(PageFiles, RoundTripKeepsTheCardPath) {
  const std::string local = "/mnt/mmc0/zavidoda/charts/pb/index.pbp";
  const std::string url = Take(HTLocalToWWW(local.c_str(), "file"));
  EXPECT_EQ("file:////mnt/mmc0/zavidoda/charts/pb/index.pbp", url) << "four slashes after the access";
  EXPECT_EQ(local, Take(HTWWWToLocal(url.c_str(), nullptr)));
  EXPECT_EQ("/mnt/mmc0/zavidoda/charts/pb/5.pbp", Take(HTWWWToLocal("./5.pbp", url.c_str())));
  EXPECT_EQ("//mnt/mmc0/zavidoda/charts/pb/5.pbp", Take(HTParse("./5.pbp", url.c_str())).substr(7));
}

// The cases show that an address is absolute only when a scheme and colon come before any slash.
// "a/b:c" has its colon after a slash, so it is relative. Null is not absolute.
TEST(PageFiles, AbsoluteAddresses) {
  EXPECT_TRUE(HTURL_isAbsolute("file:///a"));
  EXPECT_TRUE(HTURL_isAbsolute("mailto:x"));
  EXPECT_FALSE(HTURL_isAbsolute("./a.pbp"));
  EXPECT_FALSE(HTURL_isAbsolute("a/b:c"));
  EXPECT_FALSE(HTURL_isAbsolute(nullptr));
}

// Suffixes match regardless of case ("A.HTM"). An unknown suffix gives www/unknown with binary
// transfer, while a name with no suffix gives www/unknown with 7bit. A dot in a folder name
// ("dir.x/README") is not taken as the file's suffix.
TEST(PageFiles, SuffixBindings) {
  struct Case {
    const char* name;
    const char* type;
    const char* transfer;
  } cases[] = {{"1.pbp", "text/html", "8bit"},       {"A.HTM", "text/html", "8bit"},
               {"a.html", "text/html", "8bit"},      {"p.jpg", "image/jpeg", "binary"},
               {"notes.txt", "text/plain", "7bit"},  {"x.bin", "www/unknown", "binary"},
               {"README", "www/unknown", "7bit"},    {"dir.x/README", "www/unknown", "7bit"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.type, HTBind_find(c.name)->type);
    EXPECT_STREQ(c.transfer, HTBind_find(c.name)->transfer);
  }
}

// Each test gets a host folder from temp_root::MakeHostRoot. Write stores the bytes under that
// root but returns the unit path ("/mnt/mmc0/..."), and the tests hand only that unit path to the
// file layer.
struct CardFiles : ::testing::Test {
  std::string root = temp_root::MakeHostRoot("html_page_files");
  std::string Write(const std::string& unitPath, const std::string& bytes) {
    const std::string p = root + unitPath;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before any test opens it.
    std::ofstream(p, std::ios::binary) << bytes;
    return unitPath;
  }
};

// Bytes 01 02 03 04 read as the long 0x04030201, so the low byte comes first. The next byte is
// 0xFE, and then 10 20 read as the word 0x2010. start is 1 right after opening and 0 after the
// first read, while offset counts the 4 bytes consumed.
TEST_F(CardFiles, NumbersAreLittleEndian) {
  const std::string path = Write("/mnt/mmc0/n.bin", std::string("\x01\x02\x03\x04\xfe\x10\x20", 7));
  HT_FILE f{};
  ASSERT_EQ(0, pb_fileopen(path.c_str(), &f));
  EXPECT_EQ(1u, f.start);
  EXPECT_EQ(0x04030201u, pb_readlong(&f));
  EXPECT_EQ(4u, f.offset);
  EXPECT_EQ(0u, f.start);
  EXPECT_EQ(0xFEu, pb_readbyte(&f));
  EXPECT_EQ(0x2010u, pb_readword(&f));
  EXPECT_EQ(0, pb_fileclose(&f));
}

// A 1000-byte page read in three calls yields 512, then the remaining 488, then 0. Only after the
// empty read does end become 1.
TEST_F(CardFiles, PageIsReadInBlocks) {
  const std::string path = Write("/mnt/mmc0/p.pbp", std::string(1000, 'x'));
  HT_FILE* f = HTFileOpen(path.c_str());
  ASSERT_NE(nullptr, f);
  char block[HT_FILE_BLOCK];
  std::vector<U32> counts;
  std::vector<U32> ends;
  for (int i = 0; i < 3; ++i) {
    counts.push_back(fillBuffer(block, HT_FILE_BLOCK, f));
    ends.push_back(f->end);
  }
  EXPECT_EQ((std::vector<U32>{512, 488, 0}), counts);
  EXPECT_EQ(1u, ends[2]);
  EXPECT_EQ(0, HTFileClose(f));
  // Closing a null handle is reported as -1 rather than success.
  EXPECT_EQ(-1, HTFileClose(nullptr));
}

TEST_F(CardFiles, MissingFileOpensNothing) {
  // The record is preset with a non-null handle and 7 in every counter. This lets the test see
  // that a failed open resets all of them to zero and null.
  HT_FILE f{reinterpret_cast<FILE*>(1), 7, 7, 7};
  EXPECT_EQ(-1, pb_fileopen("/mnt/mmc0/none.pbp", &f));
  EXPECT_EQ(nullptr, f.fileid);
  EXPECT_EQ(0u, f.start + f.end + f.offset);
  EXPECT_EQ(nullptr, HTFileOpen("/mnt/mmc0/none.pbp"));
}

// ---------------------------------------------------------------- reader
struct Reader : ::testing::Test {
  std::unique_ptr<HT_CONTEXT> ctx = std::make_unique<HT_CONTEXT>();
  void SetUp() override {
    // Each case that calls SetUp() again starts from this state. The format word carries left
    // alignment plus level 3 in its low byte, which Level() reads back.
    ht_initHTContext(ctx.get());
    ctx->current_info.current_format = HT_ALIGN_LEFT | 3;
    ht_initFormatStack(&ctx->format_stack);
  }
  void TearDown() override { ht_resetHTContext(ctx.get()); }
  // The reset comes first so that the previous case's elements cannot leak into this list. The
  // ASSERT inside this void helper only leaves the helper, not the test.
  void Parse(const std::string& page) {
    ht_resetHTContext(ctx.get());
    ASSERT_TRUE(ht_parseBytes("file:///t.pbp", page.data(), (U32)page.size(), ctx.get()));
  }
  // current_tag is where the next element will be stored, so after direct ht_ calls it equals the
  // number of elements added.
  int Count() const { return ctx->tag_list.current_tag; }
  // The list as text: "|" a line break, texts as written, others by kind.
  std::string List(int n = -1) const {
    std::string s;
    // After a full parse last_tag holds the list length. Elements added by direct ht_ calls leave
    // last_tag at 0, so current_tag is used instead. For example, three elements added by hand
    // give n = 3.
    if (n < 0) n = ctx->tag_list.last_tag > 0 ? ctx->tag_list.last_tag : ctx->tag_list.current_tag;
    for (int i = 0; i < n; ++i) {
      const HT_TAGDATA& t = ctx->tag_list.tag_data[i];
      if (!s.empty()) s += ",";
      // The comma is appended before the kind is checked. A displayable element with no text
      // therefore still shows as an empty item between commas.
      if (t.tag_num == HT_LINE_BREAK) {
        s += "|";
      } else if (t.tag_num == HT_COMMENT) {
        s += "<!" + std::string(t.tag_value.text_data.value, (size_t)t.tag_value.text_data.len) + ">";
      } else if (ht_isImageElement(t.tag_num)) {
        s += "IMG";
      } else if (!ht_isDisplayableElement(t.tag_num)) {
        s += "A";
      } else if (t.tag_value.text_data.value != nullptr) {
        s += "'" + std::string(t.tag_value.text_data.value, (size_t)t.tag_value.text_data.len) + "'";
      }
    }
    return s;
  }
  // The level lives in the low 8 bits of the format word; the higher bits carry alignment flags
  // such as HT_ALIGN_LEFT.
  U32 Level() const { return ctx->current_info.current_format & 0xFF; }
};

// Outside a preformatted block, any run of newlines, returns and tabs becomes one space:
// "a\r\n\tb" gives "a b". A lone newline adds nothing, two plain spaces are kept, and empty text
// adds no element.
TEST_F(Reader, TextRuns) {
  struct Case {
    const char* text;
    const char* list;
  } cases[] = {{"a\nb", "'a b'"}, {"\n", ""}, {"  ", "'  '"}, {"a\r\n\tb", "'a b'"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    ht_addText(ctx.get(), c.text, (int)strlen(c.text));
    EXPECT_EQ(c.list, List(Count()));
  }
}

// Inside "pre", each line end becomes its own line-break element and tabs are dropped ("a\tb"
// gives "ab"). Leading blank lines each give a break: "\n\nx\n" gives two breaks, 'x', then a
// break.
TEST_F(Reader, PreformattedLines) {
  struct Case {
    const char* text;
    const char* list;
  } cases[] = {{"one\ntwo\n", "'one',|,'two',|"}, {"one\ntwo", "'one',|,'two'"}, {"\n\nx\n", "|,|,'x',|"},
               {"a\tb\n", "'ab',|"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    ht_beginElement(ctx.get(), "pre", nullptr);
    ht_addText(ctx.get(), c.text, (int)strlen(c.text));
    EXPECT_EQ(c.list, List(Count()));
    EXPECT_EQ(HT_PRE_LINE, ctx->tag_list.tag_data[0].tag_num == HT_LINE_BREAK ? HT_PRE_LINE
                                                                               : ctx->tag_list.tag_data[0].tag_num);
  }
}

// A paragraph adds only enough breaks to make two trailing ones. With two breaks already there it
// adds 0. After text and one break it adds 1, and after bare text it adds 2.
TEST_F(Reader, ParagraphBreaks) {
  struct Case {
    int breaksBefore;
    bool textBefore;
    int added;
  } cases[] = {{2, false, 0}, {1, true, 1}, {0, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.breaksBefore);
    SetUp();
    if (c.textBefore) ht_addText(ctx.get(), "x", 1);
    for (int i = 0; i < c.breaksBefore; ++i) ht_beginElement(ctx.get(), "br", nullptr);
    const int before = Count();
    ht_beginElement(ctx.get(), "p", nullptr);
    EXPECT_EQ(c.added, Count() - before);
  }
}

// FONT SIZE sets the level directly. Headings set level 7 minus their number whatever the case of
// the name, so h1 gives 6, H3 gives 4 and h6 gives 1. Ending an element leaves the level as it is.
TEST_F(Reader, FontLevels) {
  const char* size5[] = {"SIZE", "5", nullptr};
  ht_beginElement(ctx.get(), "font", size5);
  EXPECT_EQ(5u, Level());
  ht_beginElement(ctx.get(), "h2", nullptr);
  EXPECT_EQ(5u, Level());
  ht_endElement(ctx.get(), "h2");
  EXPECT_EQ(5u, Level());
  ht_endElement(ctx.get(), "font");
  EXPECT_EQ(5u, Level()) << "ending FONT keeps the level it had";
  struct Case {
    const char* element;
    U32 level;
  } headings[] = {{"h1", 6}, {"H3", 4}, {"h6", 1}};
  for (const Case& c : headings) {
    ht_beginElement(ctx.get(), c.element, nullptr);
    EXPECT_EQ(c.level, Level()) << c.element;
    ht_endElement(ctx.get(), c.element);
  }
  // SIZE values are clamped to 1..6. 9 gives 6, while 0 and the non-numeric "big" both give 1.
  const char* sizes[][3] = {{"SIZE", "9", nullptr}, {"SIZE", "0", nullptr}, {"SIZE", "big", nullptr}};
  const U32 want[] = {6, 1, 1};
  for (int i = 0; i < 3; ++i) {
    ht_beginElement(ctx.get(), "font", sizes[i]);
    EXPECT_EQ(want[i], Level()) << sizes[i][1];
  }
}

// Stepping the level with BIG or SMALL never carries into the alignment bits. Ending BIG at 0
// stays 0, ending SMALL at 255 stays 255, and beginning BIG at 6 stays at the cap of 6.
TEST_F(Reader, BigAndSmallStayWithinTheLevelByte) {
  ctx->current_info.current_format = HT_ALIGN_LEFT | 0;
  ht_endElement(ctx.get(), "big");
  EXPECT_EQ(HT_ALIGN_LEFT, ctx->current_info.current_format);
  ctx->current_info.current_format = HT_ALIGN_LEFT | 255;
  ht_endElement(ctx.get(), "small");
  EXPECT_EQ(HT_ALIGN_LEFT | 255u, ctx->current_info.current_format);
  ctx->current_info.current_format = HT_ALIGN_LEFT | 6;
  ht_beginElement(ctx.get(), "big", nullptr);
  EXPECT_EQ(6u, Level());
}

// Four anchors go in, but the one with only CLASS adds nothing, so three elements are stored.
// Setting last_tag marks the list as finished so the getters below read the element at
// current_tag, which the loop moves by hand.
TEST_F(Reader, AnchorsAndImages) {
  const char* noValue[] = {"href", nullptr, nullptr};
  ht_beginElement(ctx.get(), "a", noValue);
  const char* empty[] = {"HREF", "", nullptr};
  ht_beginElement(ctx.get(), "a", empty);
  const char* name[] = {"name", "north", nullptr};
  ht_beginElement(ctx.get(), "a", name);
  const char* none[] = {"class", "x", nullptr};
  ht_beginElement(ctx.get(), "a", none);
  ctx->tag_list.last_tag = ctx->tag_list.current_tag;
  ASSERT_EQ(3, ctx->tag_list.last_tag) << "an anchor without HREF or NAME adds nothing";
  for (int i = 0; i < 2; ++i) {
    ctx->tag_list.current_tag = i;
    // An HREF with no value, or an empty one, reads back as the 18-character target
    // "FILE-NOT-FOUND.htm".
    EXPECT_STREQ("FILE-NOT-FOUND.htm", std::string(ht_getCurrentElementHLink(ctx.get()), 18).c_str());
    EXPECT_EQ(18, ht_getCurrentElementHLinkLen(ctx.get()));
  }
  ctx->tag_list.current_tag = 2;
  EXPECT_EQ(nullptr, ht_getCurrentElementHLink(ctx.get()));
  // The NAME anchor has no link target, but its name is its bookmark. It sets bit 0x100 in the
  // element's attribute mask.
  EXPECT_EQ("north", std::string(ht_getCurrentElementBMark(ctx.get()), 5));
  EXPECT_EQ(0x100u, ctx->tag_list.tag_data[2].tag_value.attrib_data.attributes);
}

// A single given dimension is copied to the other, so WIDTH 40 gives 40 by 40. A negative width
// counts as absent, so width -1 with height 7 gives 7 by 7. Empty or overlong numbers count as
// absent too, and an absent size reads back as -1.
TEST_F(Reader, ImageDimensions) {
  struct Case {
    std::vector<const char*> attrs;
    S32 w, h;
  } cases[] = {
      {{"WIDTH", "40", nullptr}, 40, 40},
      {{"height", "50", "width", "100", nullptr}, 100, 50},
      {{"src", "x.jpg", nullptr}, -1, -1},
      {{"width", "-1", "height", "7", nullptr}, 7, 7},
      {{"width", "", nullptr}, -1, -1},
      {{"width", "123456789012345678901234567890123456789012345678901234567890", nullptr}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs[1] != nullptr ? c.attrs[1] : "");
    // Each case starts from a fresh context, places the image at index 0 and points current_tag
    // there so the getter reads it.
    SetUp();
    ht_beginElement(ctx.get(), "img", c.attrs.data());
    ctx->tag_list.current_tag = 0;
    S32 w = 0, h = 0;
    ht_getCurrentImageDim(ctx.get(), &w, &h);
    EXPECT_EQ(c.w, w);
    EXPECT_EQ(c.h, h);
    ht_resetHTContext(ctx.get());
  }
  const char* alt[] = {"alt", "Pier", "src", "p.jpg", nullptr};
  ht_beginElement(ctx.get(), "img", alt);
  ctx->tag_list.current_tag = 0;
  // The attribute mask holds one bit per attribute present, indexed by the HT_IMG_ constants.
  EXPECT_EQ((1u << HT_IMG_ALT) | (1u << HT_IMG_SRC), ctx->tag_list.tag_data[0].tag_value.attrib_data.attributes);
  EXPECT_EQ("p.jpg", std::string(ht_getCurrentImageSrcTxt(ctx.get()), 5));
  EXPECT_EQ(4, ht_getCurrentImageAltTxtLen(ctx.get()));
}

// A comment body keeps its leading space but loses its trailing " --", so "-- Pier 2 --" shows as
// " Pier 2". A bare "!--" or an unterminated "!--x-" gives an empty comment. A "?" instruction
// adds nothing.
TEST_F(Reader, CommentsAndEntities) {
  struct Case {
    const char* text;
    const char* list;
  } cases[] = {{"!-- Pier 2 --", "<! Pier 2>"}, {"!--a\nb--", "<!a >"}, {"!--", "<!>"}, {"!--x-", "<!>"},
               {"?xml", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    ht_unparsedBeginElement(ctx.get(), c.text, (int)strlen(c.text));
    EXPECT_EQ(c.list, List(Count()));
  }
  SetUp();
  // An entity passed here is stored as text with a leading "&" and without its ";". A zero-length
  // entity still adds a text element, with len 0.
  ht_unparsedEntity(ctx.get(), "amp;", 4);
  ht_unparsedEntity(ctx.get(), "", 0);
  EXPECT_EQ("'&amp',''", List(Count())) << "an entity of length 0 has an empty text";
  EXPECT_EQ(0, ctx->tag_list.tag_data[1].tag_value.text_data.len);
}

// 2100 breaks overflow the element list, which then holds exactly HT_MAX_TAGS. The 13000-byte text
// that follows overflows the text store: its element keeps the full length but a null text
// pointer.
TEST_F(Reader, FixedStoresStop) {
  std::string page = "<body>";
  for (int i = 0; i < 2100; ++i) page += "<br>";
  page += "end</body>";
  Parse(page);
  EXPECT_EQ(HT_MAX_TAGS, ctx->tag_list.last_tag) << "the list stops taking elements";
  std::string big(13000, 'w');
  SetUp();
  ht_addText(ctx.get(), big.data(), (int)big.size());
  EXPECT_EQ(nullptr, ctx->tag_list.tag_data[0].tag_value.text_data.value);
  EXPECT_EQ(13000, ctx->tag_list.tag_data[0].tag_value.text_data.len);
}

// A Latin-1 é byte passes through unchanged. &eacute; decodes to the same byte 0xE9, and with a
// utf-8 meta charset the bytes C3 A9 decode to it too. Each paragraph is framed by two breaks
// before and two after, and the title shows as a non-displayable "A".
TEST_F(Reader, ThroughTheParser) {
  struct Case {
    const char* page;
    const char* list;
  } cases[] = {
      {"<p>caf\xe9</p>", "|,|,'caf\xe9',|,|"},
      {"<p>caf&eacute; &amp; bar", "|,|,'caf\xe9 & bar',|,|"},
      {"<p>a<p>b", "|,|,'a',|,|,'b',|,|"},
      {"<title>Ports</title><!-- Pier --><b>x</b>", "A,<! Pier >,'x'"},
      {"<a href=\"Next.HTM\">go</a>", "A,'go'"},
      // An attribute without a value before others.
      {"<img ismap src=p.jpg alt=Plan width=9><a href>x</a>", "IMG,A,'x'"},
      {"<pre>one\ntwo\n</pre>", "'one',|,'two',|"},
      // The last line of a block need not end in a line end.
      {"<pre>one\ntwo</pre>", "'one',|,'two'"},
      {"<pre>alone</pre>", "'alone'"},
      {"<meta charset=utf-8><p>caf\xc3\xa9", "|,|,'caf\xe9',|,|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Parse(c.page);
    std::string list = List();
    // The title is an attribute element: leave it out.
    EXPECT_EQ(c.list, list);
  }
}

// ---------------------------------------------------------------- layout
struct Layout : Reader {
  // The page carries its own reader context (htcontext) and the display list the layout fills, so
  // Layout tests parse into the page and not into the Reader's ctx.
  std::unique_ptr<HTML_PAGE_INFO> page = std::make_unique<HTML_PAGE_INFO>();
  static void SetUpTestSuite() { ASSERT_EQ(HTK_SUCCESS, htk_initToolKit(0)); }
  // Margins of 13 on the left and 34 on the right leave 153 of the default 200 pixels for text.
  // The test numbers below take characters as 9 pixels wide, giving 17 characters a line.
  HTK_STATUS Lay(const std::string& html, S32 width = 200, S32 height = 300) {
    (void)htk_initHtml_Page_Info(page.get());
    (void)htk_setLMargin(page.get(), 13);
    (void)htk_setRMargin(page.get(), 34);
    (void)htk_setTMargin(page.get(), 0);
    (void)htk_setBMargin(page.get(), 0);
    EXPECT_TRUE(ht_parseBytes("file:///t.pbp", html.data(), (U32)html.size(), &page->htcontext));
    const PIXELDIM window{width, height};
    return htk_layoutPage(&window, page.get());
  }
  void TearDown() override { (void)htk_initHtml_Page_Info(page.get()); }
  const HTML_DISPLAY_INFO& D() const { return page->displayinfo; }
  // Lists the laid-out elements separated by "/", with an image shown as "IMG". An empty element
  // shows as nothing between two slashes.
  std::string Texts() const {
    std::string s;
    for (S32 i = 0; i < D().num_display_elements; ++i) {
      const DISPLAY_ELEMENT& e = D().display_elements[i];
      if (!s.empty()) s += "/";
      if (!ht_isImageElement(e.dformat)) s += std::string(e.limits.text, (size_t)e.limits.len);
      else s += "IMG";
    }
    return s;
  }
};

TEST_F(Layout, WrapsAtSpacesInSeventeenCharacterLines) {
  struct Case {
    const char* html;
    const char* texts;
    std::vector<S32> lines;  // py of each element
  } cases[] = {
      // Bare text is a paragraph to the parser: two empty lines of 3 first.
      {"abcdefghijklmnopq", "abcdefghijklmnopq", {21}},
      {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnop/qrstuvwxyz0123", {21, 39}},
      {"abcd efgh ijkl mnop", "abcd efgh ijkl/mnop", {21, 39}},
      // A word that does not fit after other text leaves an empty element;
      // a rest as long as a line is cut one short of it.
      {"<b>abcd</b> efghijklmnopqrstu", "abcd//efghijklmnopqrst/u", {15, 15, 33, 51}},
      {"<b>abcdefghij</b>klmnopqrstu", "abcdefghij//klmnopqrstu", {15, 15, 33}},
  };
  // Each line drops 18 pixels below the one before: 21, then 39, then 57. Elements that share a
  // line share one py.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(HTK_SUCCESS, Lay(c.html));
    EXPECT_EQ(c.texts, Texts());
    std::vector<S32> py;
    for (S32 i = 0; i < D().num_display_elements; ++i) py.push_back(D().display_elements[i].origin.py);
    EXPECT_EQ(c.lines, py);
  }
}

// "abc" is 27 pixels wide in the 153-pixel text width. Right alignment places it at 13 + 126 =
// 139, centering at 13 + 63 = 76, and a plain paragraph at the margin, 13.
TEST_F(Layout, AlignedLinesShift) {
  struct Case {
    const char* html;
    S32 px;
  } cases[] = {{"<p align=right>abc</p>", 13 + 153 - 27}, {"<center>abc</center>", 13 + (153 - 27) / 2},
               {"<p>abc</p>", 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(HTK_SUCCESS, Lay(c.html));
    ASSERT_EQ(1, D().num_display_elements);
    EXPECT_EQ(c.px, D().display_elements[0].origin.px);
  }
}

// The text after a 100-pixel image starts at 13 + 100 = 113. An image without a size is laid out
// as a 32-pixel-wide placeholder. 130 small images fill the image table only up to HTK_MAX_IMAGES.
TEST_F(Layout, ImagesAndEmptyPages) {
  EXPECT_EQ(HTK_SUCCESS, Lay("<img width=100 height=50>x"));
  ASSERT_EQ(2, D().num_display_elements);
  EXPECT_EQ(100, D().display_elements[0].dimension.pw);
  EXPECT_EQ(50, D().display_elements[0].dimension.ph);
  EXPECT_EQ(113, D().display_elements[1].origin.px);
  EXPECT_EQ(50, D().display_elements[1].origin.py) << "the line is as high as its image";
  EXPECT_EQ(HTK_SUCCESS, Lay("<img>"));
  EXPECT_EQ(32, D().display_elements[0].dimension.pw);
  EXPECT_EQ(HTK_SUCCESS, Lay(""));
  EXPECT_EQ(0, D().num_display_elements);
  std::string many;
  for (int i = 0; i < 130; ++i) many += "<img width=2 height=2>";
  EXPECT_EQ(HTK_SUCCESS, Lay(many));
  EXPECT_EQ(HTK_MAX_IMAGES, D().num_image_elements) << "the image table stops taking images";
}

// Overflowing the comment or link table still lays the page out but returns a warning status, and
// each table holds exactly its maximum. The links use an 800-pixel window.
TEST_F(Layout, TooManyCommentsOrLinksWarn) {
  std::string comments, links;
  for (int i = 0; i < 101; ++i) comments += "<!-- c -->";
  for (int i = 0; i < 601; ++i) links += "<a href=x>x</a> ";
  EXPECT_EQ(HTK_TOO_MANY_COMMENTS, Lay(comments, 200, 300));
  EXPECT_EQ(HTK_MAX_COMMENTS, D().num_comments);
  EXPECT_EQ(HTK_TOO_MANY_LINKS, Lay(links, 800, 300));
  EXPECT_EQ(HTK_MAX_LINKS, D().num_hyper_links);
  // Link targets that no longer fit the reader's store: the page is laid
  // out all the same, the links that did fit are kept.
  std::string longTargets;
  for (int i = 0; i < 40; ++i) longTargets += "<a href=" + std::string(150, 'a' + i % 26) + ".htm>go</a> ";
  longTargets += "<p>end";
  EXPECT_EQ(HTK_TOO_MANY_LINKS, Lay(longTargets, 800, 300));
  EXPECT_GT(D().num_hyper_links, 0);
  EXPECT_LT(D().num_hyper_links, 40);
  EXPECT_GE(D().num_display_elements, 41) << "every link's text and the last paragraph";
}

struct Drawing : Layout {
  // At reads this buffer as rows of 200 COLOR values, the width given to gr_InitGC.
  std::vector<U32> pixels = std::vector<U32>(200 * 300 / 2);
  GR_CONTEXT gc{};
  COLOR palette[48]{};
  void SetUp() override {
    Layout::SetUp();
    // Each palette index maps to a distinct colour 0x1000 + i, so a pixel read back shows which
    // index was drawn.
    for (int i = 0; i < 48; ++i) palette[i] = (COLOR)(0x1000 + i);
    (void)gr_SetColorPalette(palette);
    (void)gr_InitGC(&gc, 200, 300, pixels.data());
  }
  void TearDown() override {
    (void)gr_SetColorPalette(nullptr);
    Layout::TearDown();
  }
  COLOR At(S32 x, S32 row) const { return reinterpret_cast<const COLOR*>(pixels.data())[row * 200 + x]; }
};

TEST_F(Drawing, PlaceholderIsACrossInTheTextColour) {
  ASSERT_EQ(HTK_SUCCESS, Lay("<img>"));
  (void)htk_setFgColor(page.get(), 0);
  (void)htk_setBgColor(page.get(), 15);
  const PIXELPOS origin{0, 0};
  ASSERT_EQ(HTK_SUCCESS, htk_drawPage(page.get(), &gc, &origin, nullptr, FALSE));
  const DISPLAY_ELEMENT& e = D().display_elements[0];
  // origin.py is the bottom of the element. For the 32-pixel placeholder, both top corners and the
  // diagonal point (5, 5) carry the text colour index 0, while (5, 6) is off the line and stays
  // background colour 15.
  const S32 top = e.origin.py - e.dimension.ph;  // buffer row of the image's top
  EXPECT_EQ(palette[0], At(e.origin.px, top));
  EXPECT_EQ(palette[0], At(e.origin.px + 31, top));
  EXPECT_EQ(palette[0], At(e.origin.px + 5, top + 5));
  EXPECT_EQ(palette[15], At(e.origin.px + 5, top + 6));
  EXPECT_EQ(palette[15], At(e.origin.px + 40, top + 6)) << "background beside the image";
}

TEST_F(Drawing, LongPreformattedLineIsDrawnToItsBuffer) {
  // A 700-character preformatted line is 6300 pixels wide, far beyond the 200-pixel buffer, yet
  // drawing it succeeds. A negative origin is rejected with HTK_OUT_OF_RANGE.
  ASSERT_EQ(HTK_SUCCESS, Lay("<pre>" + std::string(700, 'w') + "\n</pre>"));
  const PIXELPOS origin{0, 0};
  EXPECT_EQ(HTK_SUCCESS, htk_drawPage(page.get(), &gc, &origin, nullptr, TRUE));
  const PIXELPOS negative{-1, 0};
  EXPECT_EQ(HTK_OUT_OF_RANGE, htk_drawPage(page.get(), &gc, &negative, nullptr, TRUE));
}

// ---------------------------------------------------------------- links, search, comments
TEST_F(Layout, CommentMatching) {
  // Names match comment text regardless of case and by prefix. "harbour" finds the first comment,
  // but a name longer than the comment does not. A failed search sets the active comment back to
  // 0.
  ASSERT_EQ(HTK_SUCCESS, Lay("<!-- Harbour entrance --><p>one</p><!--Pier--><p>two</p><!-- Pier 2 --><p>three</p>"));
  struct Case {
    const char* name;
    HTK_STATUS status;
    S32 active;
  } cases[] = {{"harbour", HTK_SUCCESS, 0},
               {"HARBOUR ENTRANCE", HTK_SUCCESS, 0},
               {"harbour entrance north", HTK_COMMENT_NOT_FOUND, 0},
               {"Pier", HTK_SUCCESS, 1},
               {"pier 2", HTK_SUCCESS, 2},
               {"Quay", HTK_COMMENT_NOT_FOUND, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PIXELPOS pos{9, 9};
    EXPECT_EQ(c.status, htk_getCommentPos(page.get(), 0, c.name, &pos));
    EXPECT_EQ(c.active, page->current_info.active_comment_index);
  }
  PIXELPOS pos{};
  // The second argument picks the direction: 0 searches from the top, 2 moves to the next match
  // further down, and 1 moves back to the previous one. A next past the last match gives
  // HTK_NO_NEXT_COMMENT, and 3 is out of range.
  ASSERT_EQ(HTK_SUCCESS, htk_getCommentPos(page.get(), 0, "Pier", &pos));
  const S32 first = pos.py;
  EXPECT_EQ(HTK_SUCCESS, htk_getCommentPos(page.get(), 2, "Pier", &pos));
  EXPECT_EQ(2, page->current_info.active_comment_index);
  EXPECT_GT(pos.py, first);
  EXPECT_EQ(HTK_NO_NEXT_COMMENT, htk_getCommentPos(page.get(), 2, "Pier", &pos));
  EXPECT_EQ(HTK_SUCCESS, htk_getCommentPos(page.get(), 1, "Pier", &pos));
  EXPECT_EQ(1, page->current_info.active_comment_index);
  EXPECT_EQ(HTK_OUT_OF_RANGE, htk_getCommentPos(page.get(), 3, "Pier", &pos));
}

TEST_F(Layout, LinkWalk) {
  ASSERT_EQ(HTK_SUCCESS, Lay("<a href=A.htm>first</a> text <a href='b.HTML'>second link</a>"));
  ASSERT_EQ(2, D().num_hyper_links);
  HYPER_LINK_INFO info{};
  // With the same direction codes as comments, the first link is reported at x 13 - 3 = 10 and y
  // 0. A previous from it gives HTK_NO_PREVIOUS_LINK, and a next past the last link keeps the last
  // one active.
  EXPECT_EQ(HTK_SUCCESS, htk_activateHyperLink(page.get(), 0, &info));
  EXPECT_STREQ("A.htm", info.hyper_link);
  EXPECT_EQ(13 - 3, info.pos.px);
  EXPECT_EQ(0, info.pos.py);
  EXPECT_EQ(HTK_NO_PREVIOUS_LINK, htk_activateHyperLink(page.get(), 1, &info));
  EXPECT_EQ(HTK_SUCCESS, htk_activateHyperLink(page.get(), 2, &info));
  EXPECT_STREQ("b.HTML", info.hyper_link);
  EXPECT_EQ(HTK_NO_NEXT_LINK, htk_activateHyperLink(page.get(), 2, &info));
  EXPECT_EQ(1, page->current_info.active_hlink_index) << "next on the last link keeps it";
  EXPECT_EQ(HTK_OUT_OF_RANGE, htk_activateHyperLink(page.get(), 4, &info));
  char text[HTK_LINK_TEXT];
  // In the 300-high window, (20, 295) falls inside the first link's box and returns its target,
  // while (150, 10) hits no link.
  const PIXELPOS inFirst{20, 300 - 5};
  EXPECT_EQ(HTK_SUCCESS, htk_getHyperLinkAtPos(page.get(), &inFirst, text));
  EXPECT_STREQ("A.htm", text);
  const PIXELPOS nowhere{150, 10};
  EXPECT_EQ(HTK_NO_LINK_AT_POS, htk_getHyperLinkAtPos(page.get(), &nowhere, text));
}

TEST_F(Layout, SearchAcrossElements) {
  ASSERT_EQ(HTK_SUCCESS, Lay("Fuel at the <b>north pier</b> and the north quay"));
  PIXELPOS pos{};
  // "the north" spans the plain "the " and the bold "north pier", so it fills two highlight parts.
  // Direction 2 then finds the later "north quay", and a further next finds nothing. The match
  // counts case.
  EXPECT_EQ(HTK_SUCCESS, htk_searchString(page.get(), 0, "the north", &pos));
  EXPECT_EQ(2, page->current_info.num_fill) << "the match runs over two elements";
  EXPECT_EQ(HTK_SUCCESS, htk_searchString(page.get(), 2, "north", &pos));
  EXPECT_EQ(HTK_TEXT_NOT_FOUND, htk_searchString(page.get(), 2, "north", &pos));
  EXPECT_EQ(HTK_TEXT_NOT_FOUND, htk_searchString(page.get(), 0, "North", &pos)) << "case counts";
  std::string words;
  // 30 alternating one-letter bold and italic elements make a 30-character needle span 30
  // elements. Only HTK_MAX_HIGHLIGHTS of them are recorded as parts.
  for (int i = 0; i < 30; ++i) words += "<b>a</b><i>b</i>";
  ASSERT_EQ(HTK_SUCCESS, Lay(words, 800));
  std::string needle;
  for (int i = 0; i < 15; ++i) needle += "ab";
  EXPECT_EQ(HTK_SUCCESS, htk_searchString(page.get(), 0, needle.c_str(), &pos));
  EXPECT_EQ(HTK_MAX_HIGHLIGHTS, page->current_info.num_fill) << "a match keeps its first 20 parts";
}

TEST(PathFunctions, Conversions) {
  struct Case {
    HTK_STATUS (*fn)(const char*, char*, U32);
    const char* in;
    const char* out;
  } cases[] = {
      {htk_addProtocol, "file:///a/b", "file:///a/b"},
      {htk_addProtocol, "/mnt/mmc0/x.pbp", "FILE:////mnt/mmc0/x.pbp"},
      {htk_convertToLibWWW, "a\\b", "FILE:///a/b"},
      {htk_removeProtocol, "FILE:///a/b", "a/b"},
      {htk_convertToWindows, "file:///a/b", "a\\b"},
      {htk_getFileName, "/mnt/mmc0/pb/3.pbp", "3.pbp"},
      {htk_getFileName, "c:\\pb\\4.pbp", "4.pbp"},
      {htk_getFileName, "index.pbp", "index.pbp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    char out[64];
    EXPECT_EQ(HTK_SUCCESS, c.fn(c.in, out, sizeof out));
    EXPECT_STREQ(c.out, out);
  }
  char small[8] = "xxxxxxx";
  EXPECT_EQ(HTK_OUT_OF_RANGE, htk_addProtocol("/mnt/mmc0/x.pbp", small, sizeof small)) << "the size is checked";
  EXPECT_STREQ("", small);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- fixture links
// The links of every page of the card fixture, in page order and resolved
// against the page's address, are those another browser's parser lists.
std::vector<std::string> LynxLinks(const std::string& file) {
  // Runs an external browser on the file, listing only the link targets, and keeps the lines that
  // start with "file:" after trailing spaces and line ends are trimmed. If the command cannot
  // start, the result is empty.
  std::vector<std::string> out;
  const std::string cmd = "lynx -force_html -dump -listonly -nonumbers '" + file + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char line[1024];
  while (fgets(line, sizeof line, p) != nullptr) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    const size_t start = s.find_first_not_of(' ');
    if (start != std::string::npos && s.compare(start, 5, "file:") == 0) out.push_back(s.substr(start));
  }
  pclose(p);
  return out;
}

TEST(FixturePages, LinksMatchAnotherParser) {
  // The test needs the external browser on the path, and fails here rather than comparing against
  // an empty list.
  ASSERT_EQ(0, system("command -v lynx >/dev/null")) << "lynx is installed by tools/install-deps.sh";
  const std::string folder = std::string(TESSIX_SOURCE_DIR) + "/tests/html/card/zavidoda/charts/pb";
  int pages = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".pbp") continue;
    const std::string file = entry.path().string();
    SCOPED_TRACE(file);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto ctx = std::make_unique<HT_CONTEXT>();
    ht_initHTContext(ctx.get());
    const std::string url = "file://" + file;
    ASSERT_TRUE(ht_parseBytes(url.c_str(), bytes.data(), (U32)bytes.size(), ctx.get()));
    std::vector<std::string> ours;
    // The walk runs only while the finished list is non-empty and stops when no next element
    // exists. It collects each non-displayable hyperlink element, resolved by HTParse exactly as
    // the other parser resolves it.
    for (ht_gotoFirstElement(ctx.get()); ctx->tag_list.last_tag > 0;) {
      const DISPLAY_FORMAT f = ht_getCurrentElement(ctx.get());
      if (!ht_isDisplayableElement(f) && ht_isHyperLink(f)) {
        const std::string link(ht_getCurrentElementHLink(ctx.get()), (size_t)ht_getCurrentElementHLinkLen(ctx.get()));
        ours.push_back(Take(HTParse(link.c_str(), url.c_str())));
      }
      if (!ht_gotoNextElement(ctx.get())) break;
    }
    EXPECT_EQ(LynxLinks(file), ours);
    EXPECT_FALSE(ours.empty());
    ht_resetHTContext(ctx.get());
    ++pages;
  }
  // The fixture folder is expected to hold exactly four page files.
  EXPECT_EQ(4, pages);
}

}  // namespace
