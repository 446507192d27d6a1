// The texture-link index file: creating, resizing, reading and writing
// entries, and what a damaged file gives.
#include "source/terrain/dam_bytes.h"
#include "source/terrain/dam_txl.h"
#include "tests/terrain/terrain_files.h"
#include "tools/terraingen/d2t_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The host root is set before the first card file is opened.
const std::string kDir = (terrain_files::Root(), "/mnt/mmc0/ZAVIDODA/CHARTS/");

// Reads the 32-bit word at byte offset at, in the byte order the library itself decodes.
U32 Word(const std::vector<uint8_t>& b, size_t at) { return DamBytes_U32(b.data() + at); }

// The header holds the level count, the tile count and five level offsets: 28 bytes. Each entry
// takes 32 bytes, so level 1 starts at 28 and level 2 at 28 + 3 * 32 = 124. The file then ends at
// 124 + 96 = 220.
TEST(TextureLinkFile, NewIndexOfTwoLevelsAndThreeTiles) {
  const std::string path = kDir + "NEW.D2T";
  ASSERT_TRUE(DamTxl_CreateIndexFile(path.c_str(), 2, 3));
  const std::vector<uint8_t> b = terrain_files::Get(path);
  ASSERT_EQ(b.size(), 220u);
  EXPECT_EQ(Word(b, 0), 2u);
  EXPECT_EQ(Word(b, 4), 3u);
  const U32 offsets[5] = {28, 124, 0, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Word(b, 8 + 4 * i), offsets[i]) << i;
  // A new file's entries are all zero bytes.
  for (size_t i = 28; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << i;
}

// Five offset words in the header bound the level count to 1 through 5.
TEST(TextureLinkFile, CreatingRefusesLevelCountsOutsideOneToFive) {
  for (S32 levels : {0, 6, -1}) EXPECT_FALSE(DamTxl_CreateIndexFile((kDir + "BAD.D2T").c_str(), levels, 3)) << levels;
}

// Levels are numbered from 1 and tiles from 0. The second level's second entry is left empty.
TEST(TextureLinkFile, EntriesByLevelAndTile) {
  const std::string path = terrain_files::Put(
      kDir + "LINKS.D2T", terraingen::EncodeTextureLinks({{{"A", 1, 2, 3, 4}, {"SIXTEENCHARSLONG", 5, 6, 256, 7}},
                                                          {{"B", 8, 9, 10, 11}, {}}}));
  DamTxlMgr mgr{};
  ASSERT_TRUE(DamTxl_OpenTxlMgr(&mgr, path.c_str(), 0));
  EXPECT_EQ(mgr.levels, 2);
  EXPECT_EQ(mgr.entries, 2);
  DamTxlEntry e;
  ASSERT_TRUE(DamTxl_GetEntry(&mgr, 1, 1, &e));
  // A 16-character name fills its field with no terminator, hence memcmp.
  EXPECT_EQ(0, memcmp(e.name, "SIXTEENCHARSLONG", 16));
  EXPECT_EQ(e.left, 5);
  EXPECT_EQ(e.width, 256);
  ASSERT_TRUE(DamTxl_GetEntry(&mgr, 2, 0, &e));
  EXPECT_STREQ(e.name, "B");
  EXPECT_EQ(e.height, 11);
  struct {
    S32 level, tile;
  } const refused[] = {{0, 0}, {3, 0}, {1, 2}, {1, -1}};
  // The refused cases are level 0, a level past the two, a tile past the two, and a negative tile.
  for (const auto& r : refused) EXPECT_FALSE(DamTxl_GetEntry(&mgr, r.level, r.tile, &e)) << r.level << "/" << r.tile;
  DamTxl_CloseTxlMgr(&mgr);
  // A closed manager refuses every read.
  EXPECT_FALSE(DamTxl_GetEntry(&mgr, 1, 0, &e));

  // Through the library's link file: the 16-character name with its
  // terminator.
  ASSERT_TRUE(OpenTextureLinkFile(path.c_str()));
  char name[17];
  // The 'x' fill shows that GetTextureLink writes the terminator after 16 characters.
  memset(name, 'x', sizeof name);
  S32 left, top, width, height;
  ASSERT_TRUE(GetTextureLink(1, 1, name, &left, &top, &width, &height));
  EXPECT_STREQ(name, "SIXTEENCHARSLONG");
  EXPECT_EQ(top, 6);
  // Level 0 is refused here as well.
  EXPECT_FALSE(GetTextureLink(0, 3, name, &left, &top, &width, &height));
  CloseTextureLinkFile();
  EXPECT_FALSE(GetTextureLink(1, 1, name, &left, &top, &width, &height));
}

TEST(TextureLinkFile, UpdatingWritesOnlyInsideTheTable) {
  const std::string path = kDir + "UPD.D2T";
  ASSERT_TRUE(DamTxl_CreateIndexFile(path.c_str(), 1, 2));
  DamTxlMgr mgr{};
  // This one-level file is refused with 2 as the last argument but opened with 1.
  ASSERT_FALSE(DamTxl_OpenTxlMgr(&mgr, path.c_str(), 2));
  ASSERT_TRUE(DamTxl_OpenTxlMgr(&mgr, path.c_str(), 1));
  DamTxlEntry in{};
  memcpy(in.name, "PHOTO", 5);
  in.left = 64;
  in.width = 128;
  U8 bytes[32];
  // An encoded entry takes 32 bytes, the size of one table entry.
  DamTxl_EncodeEntry(&in, bytes);
  EXPECT_TRUE(DamTxl_UpdateEntry(&mgr, 1, 1, bytes));
  // There is no level 2, and tile 2 is past the file's two tiles.
  EXPECT_FALSE(DamTxl_UpdateEntry(&mgr, 2, 0, bytes));
  EXPECT_FALSE(DamTxl_UpdateEntry(&mgr, 1, 2, bytes));
  DamTxlEntry out;
  ASSERT_TRUE(DamTxl_GetEntry(&mgr, 1, 1, &out));
  EXPECT_STREQ(out.name, "PHOTO");
  EXPECT_EQ(out.left, 64);
  EXPECT_EQ(out.width, 128);
  DamTxl_CloseTxlMgr(&mgr);
  // The update wrote in place: the size stays header plus two entries.
  EXPECT_EQ(terrain_files::Get(path).size(), 28u + 2 * 32);
}

TEST(TextureLinkFile, ResizingAddsLevelsThatExistOnceWritten) {
  const std::string path = kDir + "GROW.D2T";
  ASSERT_TRUE(DamTxl_CreateIndexFile(path.c_str(), 1, 3));
  const std::vector<uint8_t> before = terrain_files::Get(path);
  ASSERT_TRUE(DamTxl_ResizeResolutionCount(path.c_str(), 1));  // not above: nothing changes
  EXPECT_EQ(terrain_files::Get(path), before);
  // 6 is refused, as it is at creation.
  EXPECT_FALSE(DamTxl_ResizeResolutionCount(path.c_str(), 6));
  ASSERT_TRUE(DamTxl_ResizeResolutionCount(path.c_str(), 3));
  const std::vector<uint8_t> b = terrain_files::Get(path);
  EXPECT_EQ(Word(b, 0), 3u);
  // The existing levels keep their offsets. Level 2 follows level 1's 3 * 32 bytes at 124, and
  // level 3 follows at 220.
  EXPECT_EQ(Word(b, 8), 28u);
  EXPECT_EQ(Word(b, 12), 124u);
  EXPECT_EQ(Word(b, 16), 220u);
  EXPECT_EQ(Word(b, 20), 0u);
  DamTxlMgr mgr{};
  ASSERT_TRUE(DamTxl_OpenTxlMgr(&mgr, path.c_str(), 1));
  DamTxlEntry e;
  // Resizing only records offsets. Tile 2 of level 3 lies at 284, past the file's end, until
  // written.
  EXPECT_FALSE(DamTxl_GetEntry(&mgr, 3, 2, &e));  // not written yet
  U8 bytes[32] = {'Z'};
  // Bytes after the first 'Z' are zero.
  ASSERT_TRUE(DamTxl_UpdateEntry(&mgr, 3, 2, bytes));
  ASSERT_TRUE(DamTxl_GetEntry(&mgr, 3, 2, &e));
  EXPECT_EQ(e.name[0], 'Z');
  DamTxl_CloseTxlMgr(&mgr);
}

TEST(TextureLinkFile, DamagedHeadersAreRefusedAtOpen) {
  std::vector<uint8_t> good = terraingen::EncodeTextureLinks({{{"A", 1, 2, 3, 4}}});
  struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 27)},
      {"no levels", good},
      {"six levels", good},
  };
  // Byte 0 is the first byte of the level-count word, set here to 0 and to 6.
  cases[2].bytes[0] = 0;
  cases[3].bytes[0] = 6;
  for (const auto& c : cases) {
    const std::string path = terrain_files::Put(kDir + "DAMAGED.D2T", c.bytes);
    DamTxlMgr mgr{};
    EXPECT_FALSE(DamTxl_OpenTxlMgr(&mgr, path.c_str(), 0)) << c.what;
    // A failed open leaves the manager with no file and no levels.
    EXPECT_EQ(mgr.file, nullptr) << c.what;
    EXPECT_EQ(mgr.levels, 0) << c.what;
  }
  // Entries past the end of a cut file give FALSE.
  good.resize(40);
  // 40 bytes keep the whole 28-byte header but only 12 bytes of entry (1, 0). The open succeeds
  // and reading that entry fails.
  const std::string path = terrain_files::Put(kDir + "CUT.D2T", good);
  DamTxlMgr mgr{};
  ASSERT_TRUE(DamTxl_OpenTxlMgr(&mgr, path.c_str(), 0));
  DamTxlEntry e;
  EXPECT_FALSE(DamTxl_GetEntry(&mgr, 1, 0, &e));
  DamTxl_CloseTxlMgr(&mgr);
}

}  // namespace
