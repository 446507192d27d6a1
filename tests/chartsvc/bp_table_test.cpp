// The port-services context: presence of the database in its three
// formats, the directory and table headers, languages, graphic modes and
// icons, read from generated databases through the block cache.
#include <memory>
#include <string>
#include <vector>

#include "source/chartsvc/bp_table.h"
#include "tests/chartengine/chart_file_env.h"
#include "tools/chartcard/port_card.h"

using chartcard::CardImage;
using chartcard::PortCard;
using chartcard::PortDb;

namespace {

constexpr uint32_t kBase = 64;

struct Table : ::testing::Test {
  std::unique_ptr<BPTABLE> t = std::make_unique<BPTABLE>();
  static inline int files = 0;

  // Opens the image, sets the context up as the chart task does; the
  // directory's status.
  U32 Prepare(const CardImage& image, U8 format, U32 address) {
    const SINT id = chart_test::Open(image, "bp" + std::to_string(files++) + ".zv2");
    U32 s = 0;
    EXPECT_TRUE(chart_test::Read([&] {
      bp_ResetBPTable(t.get());
      bp_SetPortPagesStatus(t.get(), format, address);
      s = bp_ReadBPTableAddr(t.get(), id);
    }));
    return s;
  }
  template <class F>
  U32 Query(F&& f) {
    U32 s = 0;
    EXPECT_TRUE(chart_test::Read([&] { s = f(); }));
    return s;
  }
};

PortDb Sample() { return PortCard::Db(-117220, 6532084); }

TEST_F(Table, DirectoryPlacesAndEntries) {
  struct Case {
    const char* what;
    CardImage image;
    U8 format;
    U32 address;
    U32 status;
  };
  PortDb eight = Sample();
  eight.omitTypes = {3};  // 8 entries, the others valid
  PortDb noGeo = Sample();
  noGeo.omitTypes = {8};
  PortDb unknown = Sample();
  unknown.extra = {{99, 4, 1, chartcard::Bytes().u32(7)}, {1, 0, 0, {}}};
  CardImage badMark = Sample().InChart(kBase);
  badMark.Patch32(4, 0x12345678);
  CardImage oddLength = Sample().Separate(false);
  oddLength.Patch8(0, 0x20);  // a length without the mark is not used
  CardImage format1Header = Sample().InFormat1(kBase);
  format1Header.Patch8(0, 0x3B);
  CardImage format1Marks = Sample().InFormat1(kBase);
  format1Marks.Patch8(4, 0);
  const Case cases[] = {
      {"inside a chart file", Sample().InChart(kBase), 2, kBase, BP_SUCCESS},
      {"eight entries", eight.InChart(kBase), 2, kBase, BP_ERR_DIRECTORY},
      {"a type missing", noGeo.InChart(kBase), 2, kBase, BP_ERR_DIRECTORY},
      {"unknown types", unknown.InChart(kBase), 2, kBase, BP_SUCCESS},
      {"chart mark wrong", badMark, 2, kBase, BP_NOT_PRESENT},
      {"separate file", Sample().Separate(false), 3, 0, BP_SUCCESS},
      {"separate file with mark", Sample().Separate(true, 6), 3, 0, BP_SUCCESS},
      {"separate file, length without mark", oddLength, 3, 0, BP_SUCCESS},
      {"older layout", Sample().InFormat1(kBase), 1, 0, BP_SUCCESS},
      {"older layout, header word", format1Header, 1, 0, BP_FORMAT1_HEADER},
      {"older layout, marks", format1Marks, 1, 0, BP_NOT_PRESENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.status, Prepare(c.image, c.format, c.address));
    if (c.status != BP_SUCCESS) continue;
    EXPECT_EQ(15u, t->SiteDataTab.nrecords);
    EXPECT_EQ(12u, t->SiteDataTab.recordsize);
    EXPECT_EQ(9u, t->ItemTab.nrecords);
    EXPECT_EQ(3u, t->GroupTab.nrecords);
    EXPECT_EQ(5u, t->LangTab.nrecords);
    EXPECT_EQ(PORT, t->SiteQual);
    EXPECT_EQ(0u, t->TokenTab.BeginOfTabAddr);
  }
}

TEST_F(Table, HeaderFieldsByteExact) {
  // The directory of 9 entries follows the 8-byte preamble; the tables
  // follow it: five token tables (10 texts each), two icon tables (8 icons
  // of 10 bytes), then the languages.
  PortDb db = Sample();
  db.extra.clear();
  ASSERT_EQ(BP_SUCCESS, Prepare(db.InChart(kBase), 2, kBase));
  U32 tokens = 0;
  for (U16 l = 1; l <= 5; l++) {
    tokens += 12 + 2 * PortCard::kTokens;
    for (const std::string& text : PortCard::Texts(l)) tokens += (U32)text.size() + 1;
  }
  const U32 lang = kBase + 8 + 4 + 4 * 9 + tokens + 2 * (12 + 8 * 10);
  EXPECT_EQ(lang, t->LangTab.BeginOfTabAddr);
  EXPECT_EQ(8u, t->LangTab.recordsize);
  EXPECT_EQ(5u, t->LangTab.nrecords);
  EXPECT_EQ(lang + 12 + 5 * 8 + std::string("English Italiano Francais Deutsch Espanol ").size(),
            t->LangTab.EndOfTabAddr);
  U32 address = 0;
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetTableAddr(t.get(), 2, &address, t->ChartId); }));
  EXPECT_EQ(lang, address);
  EXPECT_EQ(BP_ERR_NO_TABLE, Query([&] { return bp_GetTableAddr(t.get(), 16, &address, t->ChartId); }));
  EXPECT_EQ(0u, address);
}

TEST_F(Table, LanguagesAndFallback) {
  ASSERT_EQ(BP_SUCCESS, Prepare(Sample().InChart(kBase), 2, kBase));
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_SetLanguage(t.get(), 2); }));
  const INFOTABLE italian = t->TokenTab;
  EXPECT_EQ((U32)PortCard::kTokens, italian.nrecords);
  // A language the card lacks leaves the selection; English is then taken.
  EXPECT_EQ(BP_NO_LANGUAGE, Query([&] { return bp_SetLanguage(t.get(), 9); }));
  EXPECT_EQ(italian.BeginOfTabAddr, t->TokenTab.BeginOfTabAddr);
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_SetLanguage(t.get(), 1); }));
  EXPECT_NE(italian.BeginOfTabAddr, t->TokenTab.BeginOfTabAddr);

  auto buffer = std::make_unique<BUFFER>();
  struct Case {
    S32 capacity;
    U32 status;
    S32 count;
  };
  for (const Case c : {Case{2, BP_CONTINUE, 2}, Case{5, BP_SUCCESS, 5}, Case{600, BP_SUCCESS, 5}}) {
    EXPECT_EQ(c.status, Query([&] { return bp_GetSupportedLanguage(t.get(), buffer.get(), c.capacity); }));
    EXPECT_EQ(c.count, buffer->Count);
  }
  // Code, then the name one character a value with its terminator.
  const std::vector<S32> head = {1, 'E', 'n', 'g', 'l', 'i', 's', 'h', 0, 2, 'I'};
  EXPECT_EQ(head, std::vector<S32>(buffer->Buff, buffer->Buff + head.size()));
}

TEST_F(Table, GraphicModesAndIcons) {
  ASSERT_EQ(BP_SUCCESS, Prepare(Sample().InChart(kBase), 2, kBase));
  auto icon = std::make_unique<BP_ICON>();
  EXPECT_EQ(BP_ERR_NO_TABLE, Query([&] { return bp_GetStandardIcon(t.get(), 203, icon.get()); }));
  EXPECT_EQ(BP_NO_GRAPHIC_MODE, Query([&] { return bp_SetGrphMode(t.get(), 3); }));
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_SetGrphMode(t.get(), 2); }));
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetStandardIcon(t.get(), 203, icon.get()); }));
  EXPECT_EQ(203, icon->Code);
  EXPECT_EQ(8, icon->Size);
  EXPECT_EQ(std::vector<U8>(8, 16 * 2 + 3), std::vector<U8>(icon->Data, icon->Data + 8));
  EXPECT_EQ(BP_NO_ICON, Query([&] { return bp_GetStandardIcon(t.get(), 103, icon.get()); }));
  auto modes = std::make_unique<BUFFER>();
  EXPECT_EQ(BP_CONTINUE, Query([&] { return bp_GetSupportedGrphMode(t.get(), modes.get(), 1); }));
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetSupportedGrphMode(t.get(), modes.get(), 2); }));
  EXPECT_EQ((std::vector<S32>{1, 2}), std::vector<S32>(modes->Buff, modes->Buff + modes->Count));
}

TEST_F(Table, ExtendedTablesAbsentAfterADatabaseWithout) {
  PortDb with = Sample();
  with.extra = {{16, 4, 1, chartcard::Bytes().u32(16).text("A.PBP").u8(0)}};
  PortDb without = Sample();
  without.extra.clear();
  ASSERT_EQ(BP_SUCCESS, Prepare(with.InChart(kBase), 2, kBase));
  EXPECT_NE(0u, t->ExternalFileNameDataTab.BeginOfTabAddr);
  ASSERT_EQ(BP_SUCCESS, Prepare(without.InChart(kBase), 2, kBase));
  EXPECT_EQ(0u, t->ExternalFileNameDataTab.BeginOfTabAddr);
}

TEST_F(Table, CorruptAndShortDatabases) {
  // Site headers claiming more records than their table holds: the table
  // is refused with a trace line, and the directory counts it missing.
  CardImage image = Sample().InChart(kBase);
  ASSERT_EQ(BP_SUCCESS, Prepare(image, 2, kBase));
  const U32 sites = t->SiteDataTab.BeginOfTabAddr;
  image.Patch8(sites + 10, 0xFF);
  testing::internal::CaptureStdout();
  EXPECT_EQ(BP_ERR_DIRECTORY, Prepare(image, 2, kBase));
  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, trace.find("port services: chart")) << trace;
  EXPECT_EQ(0u, t->SiteDataTab.BeginOfTabAddr);

  // A file cut inside its directory: its missing bytes read as 0, so the
  // directory lists no tables.
  std::vector<uint8_t> cut = Sample().InChart(kBase).data();
  cut.resize(kBase + 20);
  CardImage shortImage{CardImage::Empty{}};
  shortImage.Append(cut);
  EXPECT_EQ(BP_ERR_DIRECTORY, Prepare(shortImage, 2, kBase));

  // A context never read from a card: not present, nothing read.
  bp_ResetBPTable(t.get());
  U32 iconCode = 0;
  EXPECT_EQ(BP_NOT_PRESENT, Query([&] { return bp_ChartPresence(t.get(), t->ChartId); }));
  EXPECT_EQ(BP_NOT_PRESENT, Query([&] { return bp_GetTableAddr(t.get(), 2, &iconCode, t->ChartId); }));

  // The card taken away after set-up: a query never succeeds, it ends at
  // the recovery point.
  ASSERT_EQ(BP_SUCCESS, Prepare(Sample().InChart(kBase), 2, kBase));
  U_CHART_CACHE_vCloseChartFile((U32)t->ChartId);
  U32 address = 0, s = 0;
  EXPECT_FALSE(chart_test::Read([&] { s = bp_GetTableAddr(t.get(), 2, &address, t->ChartId); }));
  EXPECT_EQ(0u, s);
}

}  // namespace
