// Card folder opening, the parameter file and the file layer with its read
// buffer, counted at the file system.
#include <gtest/gtest.h>

#include <cstring>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_chart.h"
#include "source/lakechart/cl_tiles.h"
#include "tests/lakechart/lake_env.h"

namespace {

using lake_test::LakeTest;
using lake_test::WriteCard;
using lake_test::WriteFile;

class ClCard : public LakeTest {
 protected:
  void TearDown() override {
    LIMNORAToXJClose();
    LakeTest::TearDown();
  }
};

TEST_F(ClCard, SetupFileSizesGiveTheHemisphere) {
  struct Case {
    int size;
    S32 written, hemisphere;
  } cases[] = {{24, 0, 1}, {28, 0, 0}, {28, 5, 5}, {40, 0, 0}, {40, 7, 7}};
  for (const Case& c : cases) {
    lakecard::Card card = lakecard::Card::Standard();
    card.setupSize = c.size;
    card.hemisphere = c.written;
    const std::string path = WriteCard(card, "setup") + "Limnora/";
    char name[12];
    EXPECT_EQ(LIMNORAToXJInit(path.c_str(), name), 15) << c.size;
    EXPECT_EQ(LimnoraXj_lGetUtmZoneHemisphere(), c.hemisphere) << c.size << " bytes";
    EXPECT_STREQ(name, "LAKES TEST");
    LIMNORAToXJClose();
  }
}

TEST_F(ClCard, ParameterFileTable) {
  struct Case {
    const char* text;
    std::function<bool()> holds;
  } cases[] = {
      {"CITYTS=12", [] { return CityTextSize == 12; }},
      {"HDC=255 0 0", [] { return std::memcmp(HazardDepthColor, "\x00\x00\xff\x00", 4) == 0; }},
      {"x\nDOC=0x10 010 7\n", [] { return std::memcmp(DepthOffsetColor, "\x07\x08\x10\x00", 4) == 0; }},
      {"CITYTC=1 2 3", [] { return CityTextColor == 1 + 256 * 2 + 65536 * 3; }},
      {"MXCTLS=12 MXCTTS=3", [] { return MAX_CONTOURLINE_SCALE == 12 && MAX_CONTOURTEXT_SCALE == 3; }},
      {"READBUF=-5", [] { return READ_BUFFER_SIZE == 0; }},
      {"READBUF=2000000000", [] { return READ_BUFFER_SIZE == CL_MAX_READ_BUFFER; }},
      {"IMAGEBUF=-3", [] { return MAXBUFFEREDIMAGETILES == 0; }},
      {"IMAGEBUF=100000", [] { return MAXBUFFEREDIMAGETILES == CL_MAX_TILE_SLOTS; }},
      {"READBUF=1048576 IMAGEBUF=0 CITYTS=16 MXCTLS=10 MXCTTS=5", [] { return READ_BUFFER_SIZE == 1048576; }},
  };
  for (const Case& c : cases) {
    WriteFile("/parm/XJParm.txt", c.text);
    ASSERT_TRUE(LoadXJParms("/parm/"));
    EXPECT_TRUE(c.holds()) << c.text;
  }
  EXPECT_FALSE(LoadXJParms("/nowhere/"));
}

TEST_F(ClCard, GridFilesOfEveryShape) {
  struct Case {
    const char* what;
    std::function<void(lakecard::Card&)> change;
    S32 zone;
    CL_BOOL metric;
  } cases[] = {
      {"four grids, metric marker", [](lakecard::Card&) {}, 15, 1},
      {"no marker", [](lakecard::Card& c) { c.markers.clear(); }, 15, 0},
      {"marker in the second word", [](lakecard::Card& c) { c.markers = {1, 0x7f73e4c3u}; }, 15, 1},
      {"19 grids", [](lakecard::Card& c) { c.grids.resize(19, c.grids[0]); }, 0, 0},
      {"a grid of no columns", [](lakecard::Card& c) { c.grids[2].cols = 0; }, 0, 0},
      {"zone 0: no card", [](lakecard::Card& c) { c.zone = 0; }, 0, 0},
  };
  for (const Case& c : cases) {
    lakecard::Card card = lakecard::Card::Standard();
    c.change(card);
    const std::string path = WriteCard(card, "grids") + "Limnora/";
    EXPECT_EQ(LIMNORAToXJInit(path.c_str(), nullptr), c.zone) << c.what;
    if (c.zone != 0) EXPECT_EQ(IsDepthoraMetric(), c.metric) << c.what;
    LIMNORAToXJClose();
  }
  // Negative and truncated grid counts.
  for (const char* bytes : {"\xff\xff\xff\xff", "\x04\x00\x00\x00\x01"}) {
    const std::string path = WriteCard(lakecard::Card::Standard(), "grids") + "Limnora/";
    WriteFile("/grids/Limnora/mngrddef.bin", std::string(bytes, 5));
    EXPECT_EQ(LIMNORAToXJInit(path.c_str(), nullptr), 0);
  }
}

TEST_F(ClCard, TheImageTileBufferTakesItsSlotsFromTheOpeningBefore) {
  MAXBUFFEREDIMAGETILES = 0;
  lakecard::Card card = lakecard::Card::Standard();
  card.parm = "IMAGEBUF=2";
  const std::string path = WriteCard(card, "slots") + "Limnora/";
  ASSERT_EQ(LIMNORAToXJInit(path.c_str(), nullptr), 15);
  EXPECT_EQ(ImageTileBuffer, nullptr) << "the first opening has none";
  const int before = ClFreeMemorySize();
  ASSERT_EQ(LIMNORAToXJInit(path.c_str(), nullptr), 15);
  ASSERT_NE(ImageTileBuffer, nullptr);
  EXPECT_EQ(before - ClFreeMemorySize(), 2 * CL_TILE_SLOT_SIZE + 8);
  // Re-opened on a card that asks for more: the two slots stay and only
  // they are marked empty.
  WriteFile("/slots/Limnora/XJParm.txt", "IMAGEBUF=64");
  ASSERT_EQ(LIMNORAToXJInit(path.c_str(), nullptr), 15);
  ASSERT_EQ(LIMNORAToXJInit(path.c_str(), nullptr), 15);
  EXPECT_EQ(ImageTileBufferSlots, 2);
  LIMNORAToXJClose();
  EXPECT_EQ(ClFreeMemorySize(), before);
  MAXBUFFEREDIMAGETILES = 0;
}

TEST_F(ClCard, AGridIsValidWhenItsFirstTileFileOpens) {
  const std::string path = WriteCard(lakecard::Card::Standard(), "valid") + "Limnora/";
  std::filesystem::remove(lake_test::Root() + "/valid/Limnora/mn2A.bin");
  ASSERT_EQ(LIMNORAToXJInit(path.c_str(), nullptr), 15);
  EXPECT_EQ(GridDefsValid[0], 1);
  EXPECT_EQ(GridDefsValid[1], 0);
  EXPECT_EQ(GridDefsValid[2], 1) << "tiles, so valid, whatever came before";
  EXPECT_EQ(GridDefsValid[3], 1);
}

TEST_F(ClCard, CardNamesAreAlwaysTerminatedAndLongPathsRefused) {
  lakecard::Card card = lakecard::Card::Standard();
  card.name = "ABCDEFGHIJKL";  // 12 characters: no terminator in the field
  WriteCard(card, "name");
  char text[32];
  ASSERT_TRUE(ClChartCardName("/name/", text, sizeof text));
  EXPECT_STREQ(text, "ABCDEFGHIJK");
  ASSERT_TRUE(ClChartCardName("/name/", text, 5));
  EXPECT_STREQ(text, "ABCD");
  EXPECT_FALSE(ClChartCardName("/none/", text, sizeof text));
  const std::string longPath = "/" + std::string(119, 'p');
  EXPECT_FALSE(ClChartCardName(longPath.c_str(), text, sizeof text));
  EXPECT_EQ(ClCreateInstance(longPath.c_str()), nullptr);
}

// Bytes 0, 1, 2, ... of a file of n bytes.
std::string Counting(int n, int start = 0) {
  std::string s;
  for (int i = 0; i < n; i++) s.push_back((char)(start + i));
  return s;
}

class ClReadBuffer : public ClCard {
 protected:
  void Open(const char* parm) {
    const std::string path = WriteCard(lakecard::Card::Standard(), "rb") + "Limnora/";
    WriteFile("/rb/Limnora/XJParm.txt", parm);
    LoadXJParms("/rb/Limnora/");  // the size counts from this opening on
    ASSERT_EQ(LIMNORAToXJInit(path.c_str(), nullptr), 15);
  }
};

TEST_F(ClReadBuffer, RepeatedReadsTouchTheFileOnce) {
  Open("READBUF=4096");
  WriteFile("/rb/a.bin", Counting(100));
  FILE* f = db_fopen2("/rb/a.bin", "rb");
  ASSERT_NE(f, nullptr);
  U8 b[8];
  const U32 before = ClFileReadCount();
  ASSERT_EQ(db_fseek(f, 16, SEEK_SET), 0);
  ASSERT_EQ(db_fread(b, 0, 8, f), 8);
  ASSERT_EQ(db_fseek(f, 16, SEEK_SET), 0);
  ASSERT_EQ(db_fread(b, 0, 8, f), 8);
  EXPECT_EQ(b[0], 16);
  EXPECT_EQ(ClFileReadCount() - before, 1u);
  EXPECT_EQ(db_ftell(f), 24);
  ASSERT_EQ(db_fseek(f, -4, SEEK_END), 0);
  EXPECT_EQ(cl_freadS32(f), 96 | 97 << 8 | 98 << 16 | 99 << 24);
  db_fclose(f);
}

TEST_F(ClReadBuffer, TheThirtyThirdFileEmptiesTheBufferOnce) {
  Open("READBUF=65536");
  U8 b[8];
  FILE* first = nullptr;
  for (int i = 0; i < 33; i++) {
    const std::string name = "/rb/f" + std::to_string(i) + ".bin";
    WriteFile(name, Counting(16, i));
    FILE* f = db_fopen2(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    if (i == 0) {
      first = f;
      ASSERT_EQ(db_fread(b, 0, 8, first), 8);
    }
    if (i == 31 || i == 32) {
      // The first file's bytes are kept until the 33rd key arrives.
      const U32 before = ClFileReadCount();
      ASSERT_EQ(db_fseek(first, 0, SEEK_SET), 0);
      ASSERT_EQ(db_fread(b, 0, 8, first), 8);
      EXPECT_EQ(b[0], 0);
      EXPECT_EQ(ClFileReadCount() - before, i == 31 ? 0u : 1u) << "after " << i + 1 << " files";
    }
    if (i != 0) db_fclose(f);
  }
  db_fclose(first);
}

TEST_F(ClReadBuffer, EachReadUsesTheKeyOfItsOwnFile) {
  Open("READBUF=4096");
  WriteFile("/rb/one.bin", Counting(64, 0));
  WriteFile("/rb/two.bin", Counting(64, 100));
  FILE* one = db_fopen2("/rb/one.bin", "rb");
  FILE* two = db_fopen2("/rb/two.bin", "rb");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  FILE* plain = db_fopen("/rb/two.bin", "rb");  // a plain open in between
  U8 a[8], b[8];
  ASSERT_EQ(db_fread(a, 0, 8, one), 8);
  ASSERT_EQ(db_fread(b, 0, 8, two), 8);
  ASSERT_EQ(db_fread(a, 0, 8, one), 8);
  ASSERT_EQ(db_fread(b, 0, 8, plain), 8);
  EXPECT_EQ(a[0], 8) << "the second read of one goes on where the first ended";
  EXPECT_EQ(b[0], 100);
  db_fclose(plain);
  db_fclose(two);
  db_fclose(one);
}

TEST_F(ClReadBuffer, AReadLongerThanTheBufferGoesStraightToTheFile) {
  Open("READBUF=64");
  WriteFile("/rb/long.bin", Counting(250));
  FILE* f = db_fopen2("/rb/long.bin", "rb");
  ASSERT_NE(f, nullptr);
  U8 b[250];
  ASSERT_EQ(db_fread(b, 0, 200, f), 200);
  EXPECT_EQ(b[199], 199);
  ASSERT_EQ(db_fread(b, 0, 50, f), 50);
  EXPECT_EQ(b[0], 200);
  db_fclose(f);
}

TEST_F(ClReadBuffer, AFileThatCouldNotBeOpenedIsNotTriedAgain) {
  Open("READBUF=4096");
  EXPECT_EQ(db_fopen2("/rb/late.bin", "rb"), nullptr);
  WriteFile("/rb/late.bin", Counting(8));
  EXPECT_EQ(db_fopen2("/rb/late.bin", "rb"), nullptr);
  ClEmptyReadBuffer();
  FILE* f = db_fopen2("/rb/late.bin", "rb");
  EXPECT_NE(f, nullptr);
  db_fclose(f);
}

}  // namespace
