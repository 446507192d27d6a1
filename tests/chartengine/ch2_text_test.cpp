// Texts of a chart file by language and id, the table of text records,
// and the code tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "source/chartengine/ch2_text.h"
#include "tests/chartengine/chart_file_env.h"

using chartcard::Bytes;
using chartcard::CardImage;

namespace {

class Texts : public ::testing::Test {
 protected:
  void SetUp() override { chart_test::Root(); }
  void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }
};

// Body of a type-48 text record: lowest and highest id, then for each text its id, its byte length
// and its bytes. Ids inside the range may be absent; for example, range 10 to 12 can hold 10 and
// 12 but not 11.
Bytes TextRecord(uint16_t lo, uint16_t hi, std::initializer_list<std::pair<uint16_t, std::string>> texts) {
  Bytes b;
  b.u16(lo).u16(hi);
  for (const auto& [id, s] : texts) b.u16(id).u16((uint32_t)s.size()).text(s);
  return b;
}

// English (8-bit) holds 10 to 12 and 20; Japanese (16-bit) 10 only.
SINT LanguageFile() {
  // A link at the start jumps over both text chains to a type-5 language directory, which maps
  // "EN" with flag 0 and "JA" with flag 1 to their chains. An end link follows the directory. The
  // English chain has a type-7 record between its two text records that loading must step over.
  // The Japanese record stores text 10 as 6 bytes of three 16-bit characters.
  CardImage img;
  const uint32_t jump = img.Link(0);
  const uint32_t en = img.Here();
  img.Record(48, TextRecord(10, 12, {{10, "Synthetic "}, {12, "Harbour"}}));
  img.Record(7, Bytes().u32(0));
  img.Record(48, TextRecord(20, 20, {{20, "Depth"}}));
  img.Record(0, Bytes());
  const uint32_t ja = img.Here();
  img.Record(48, Bytes().u16(10).u16(10).u16(10).u16(6).u16(0x6E7E).u16(0x0041).u16(0x0042));
  img.Record(0, Bytes());
  img.Patch32(jump, img.Here());
  img.Record(5, Bytes().text("EN").u8(0).u32(en).text("JA").u8(1).u32(ja));
  img.Link(CardImage::kEnd);
  return chart_test::Open(img);
}

// room is measured in bytes and comes back as the number of characters written. An 8-bit text with
// room 4 gives "Synt". A 16-bit text with room 4 gives 2 characters, and with room 64 all 3. An id
// that is absent or beyond every range leaves room at 64. An id below the lowest gives 0 and
// writes a 0 byte first. A Japanese lookup of 12 finds no Japanese text and falls back to the
// English one.
TEST_F(Texts, LookupsWithRoomAndFallbackToTheFirstLanguage) {
  const SINT id = LanguageFile();
  auto rc = std::make_unique<RESOURCECONTEXT2>();
  struct Case {
    const char* language;
    UINT32 text;
    UINT16 room;
    U32 status;
    UINT16 count;
    std::string bytes;  // 8-bit texts
  } cases[] = {
      {"EN", 10, 64, CH2_OK, 10, "Synthetic "},
      {"EN", 10, 4, CH2_OK, 4, "Synt"},
      {"EN", 12, 64, CH2_OK, 7, "Harbour"},
      {"EN", 20, 64, CH2_OK, 5, "Depth"},
      {"EN", 11, 64, CH2_TEXT_NOT_FOUND, 64, ""},
      {"EN", 30, 64, CH2_TEXT_NOT_FOUND, 64, ""},
      {"EN", 5, 64, CH2_TEXT_ID_TOO_LOW, 0, ""},
      {"JA", 10, 64, CH2_OK, 3, ""},
      {"JA", 10, 4, CH2_OK, 2, ""},
      {"JA", 12, 64, CH2_OK, 7, "Harbour"},  // from English
      {"JA", 11, 64, CH2_TEXT_NOT_FOUND, 64, ""},
  };
  ASSERT_TRUE(chart_test::Read([&] {
    UINT32 n = 0;
    ASSERT_EQ(CH2_OK, ch2_LoadLanguageDirectory(id, rc.get(), &n));
    ASSERT_EQ(2u, n);
    // An unknown code is refused before any case runs; the cases then pass only known codes.
    EXPECT_EQ(CH2_LANGUAGE_UNKNOWN, ch2_SetLanguage("FR", rc.get()));
    for (const Case& c : cases) {
      ASSERT_EQ(CH2_OK, ch2_SetLanguage(c.language, rc.get()));
      ASSERT_EQ(CH2_OK, ch2_LoadTextResourceTable(rc.get()));
      // buf[0] starts non-zero so the id-too-low case proves that a 0 was written.
      unsigned char buf[64] = {0xEE};
      UINT16 room = c.room;
      EXPECT_EQ(c.status, ch2_GetResourceText(c.text, rc.get(), buf, &room)) << c.language << c.text;
      EXPECT_EQ(c.count, room) << c.language << c.text;
      if (!c.bytes.empty()) EXPECT_EQ(c.bytes, std::string((char*)buf, room)) << c.language << c.text;
      if (c.status == CH2_TEXT_ID_TOO_LOW) EXPECT_EQ(0, buf[0]);
      if (std::string(c.language) == "JA" && c.bytes.empty() && c.status == CH2_OK) {
        const UINT16* chars = (const UINT16*)buf;
        EXPECT_EQ(0x6E7E, chars[0]);
        EXPECT_EQ(0x0041, chars[1]);
      }
    }
    // The last case set Japanese, so the code read back starts with 'J'.
    char code[2];
    ch2_GetLanguage(code, rc.get());
    EXPECT_EQ('J', code[0]);
  }));
}

// Writes CH2_MAX_TEXT_RECORDS + 2 text records, record i holding only id 10 + i. Loading reports
// CH2_TEXT_TABLE_FULL with exactly the maximum number of entries. Lookups of ids 10, 10 + 4999 and
// 10 + 5001 are still expected to succeed, and 10 + 5000 to fail.
TEST_F(Texts, AFullTableStillFindsTheTextsAfterIt) {
  CardImage img;
  const uint32_t jump = img.Link(0);
  const uint32_t first = img.Here();
  for (uint16_t i = 0; i < CH2_MAX_TEXT_RECORDS + 2; i++)
    img.Record(48, TextRecord(10 + i, 10 + i, {{(uint16_t)(10 + i), "t" + std::to_string(i)}}));
  img.Record(0, Bytes());
  img.Patch32(jump, img.Here());
  img.Record(5, Bytes().text("EN").u8(0).u32(first));
  img.Link(CardImage::kEnd);
  const SINT id = chart_test::Open(img);
  auto rc = std::make_unique<RESOURCECONTEXT2>();
  ASSERT_TRUE(chart_test::Read([&] {
    ASSERT_EQ(CH2_OK, ch2_LoadLanguageDirectory(id, rc.get(), nullptr));
    EXPECT_EQ(CH2_TEXT_TABLE_FULL, ch2_LoadTextResourceTable(rc.get()));
    EXPECT_EQ(CH2_MAX_TEXT_RECORDS, rc->sTextResourceTable.iNumOfEntries);
    struct Case {
      UINT32 text;
      U32 status;
    } cases[] = {{10, CH2_OK}, {10 + 4999, CH2_OK}, {10 + 5000, CH2_TEXT_NOT_FOUND}, {10 + 5001, CH2_OK}};
    for (const Case& c : cases) {
      char buf[16];
      UINT16 room = sizeof buf;
      EXPECT_EQ(c.status, ch2_GetResourceText(c.text, rc.get(), buf, &room)) << c.text;
    }
  }));
}

// A lookup that yields nullptr is shown as "(none)". Enumeration texts exist for attribute 1
// values 1 to 7, 254 and 255. Values 0 and 8 give none, and so does any value of 191, which is not
// an enumeration.
TEST(CodeTables, Lookups) {
  auto text = [](const char* s) { return std::string(s != nullptr ? s : "(none)"); };
  EXPECT_EQ("Stake, pole, perch, post", text(ch2_GetAttributeEnumText(1, 1)));
  EXPECT_EQ("Data not available", text(ch2_GetAttributeEnumText(1, 254)));
  EXPECT_EQ("Unknown", text(ch2_GetAttributeEnumText(1, 255)));
  EXPECT_EQ("(none)", text(ch2_GetAttributeEnumText(1, 0)));
  // Beyond the attribute's own texts, not into the next attribute's.
  EXPECT_EQ("(none)", text(ch2_GetAttributeEnumText(1, 8)));
  EXPECT_EQ("(none)", text(ch2_GetAttributeEnumText(191, 1)));  // not an enumeration
  EXPECT_EQ("Red", text(ch2_GetAttributeEnumText(72, 3)));
  EXPECT_EQ(1, ch2_PositionOfAttributeInList(1, 7));    // ACHARE, CATACH
  EXPECT_EQ(-1, ch2_PositionOfAttributeInList(1, 72));
  EXPECT_EQ(191, ch2_AttributeAtPositionForS57(1, 0));
  EXPECT_EQ(0, ch2_AttributeAtPositionForS57(1, 64));
  EXPECT_EQ(2, ch2_GetLayerTypeFromLayerCode(38));
  EXPECT_EQ(36, ch2_GetLayerIDFromLayerCode(38));
  EXPECT_EQ("Depth", text(ch2_GetLayerTextDescription(38)));
  EXPECT_EQ("", text(ch2_GetLayerTextDescription(36)));  // no point layer of depths
  EXPECT_EQ("ILLEGAL Other", text(ch2_GetLayerTextDescription(3)));
  EXPECT_STREQ("ACHARE", ch2_GetS57CodeTextPointer(1)->acronym);
  EXPECT_EQ(21, ch2_GetS57CodeTextPointer(20)->code);  // C_ASSO and C_AGGR swap
  EXPECT_EQ(135, ch2_GetS57CodeTextPointer(138)->code);
  EXPECT_STREQ("undef ", ch2_GetS57CodeTextPointer(170)->acronym);
  // Storage type 'P' for 191; code 300 has no entry and gives 0.
  EXPECT_EQ('P', ch2_GetAttributeStorageType(191));
  EXPECT_EQ(0, ch2_GetAttributeStorageType(300));
  SINT16 divisor = 0;
  UCHAR unit = 0, flag = 0;
  // Known code 143 returns 0 and fills divisor 100 and unit 2; unknown code 258 returns -1.
  EXPECT_EQ(0, ch2_GetAttributeDetailsFromAttributeCode(143, &divisor, &unit, &flag));
  EXPECT_EQ(100, divisor);
  EXPECT_EQ(2, unit);
  EXPECT_EQ(-1, ch2_GetAttributeDetailsFromAttributeCode(258, &divisor, &unit, &flag));
  EXPECT_EQ("catmrk", text(ch2_GetAttributeCodeTextPointer(257)));
}

}  // namespace
