// The TPG metadata section: keys in memory (values in the record and in a
// block, duplicate ids, removal, the key limit) and the section read from
// and written to a TPG file (appended, overwritten in place, versions,
// files that are short or inconsistent).
#include "source/imagery/tpg_metadata.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "source/imagery/itl_image.h"
#include "tests/support/temp_root.h"
#include "tools/tpggen/tpg_writer.h"

namespace {

// Every test's section is initialised before use and released when the scope ends, even when a
// failed ASSERT leaves the test early.
struct Section {
  TpgMetadataSection s;
  Section() { TpgMetadata_InitMetadataSection(&s); }
  ~Section() { TpgMetadata_ReleaseMetadataSection(&s); }
};

// Builds the 52-byte front of a TPG file. Bytes 8 to 47 hold i * 3, so a write that disturbs them
// is seen. Bytes 48 to 51, the little-endian section offset, stay zero, which the reads below
// treat as a file without a section.
std::vector<uint8_t> Header() {
  std::vector<uint8_t> h(52, 0);
  memcpy(h.data(), "TPG100a0", 8);
  for (size_t i = 8; i < 48; i++) h[i] = (uint8_t)(i * 3);  // values a rewrite must keep
  return h;
}

// The file stays open as "w+b" so the library can read and write through the one FILE*. The
// counter n gives each File a new name within a run.
struct File {
  std::string path;
  FILE* f = nullptr;
  explicit File(const std::vector<uint8_t>& bytes) {
    static const std::string folder = temp_root::Make("tpg_metadata_test");
    static int n = 0;
    path = folder + "/" + std::to_string(n++) + ".tpg";
    f = fopen(path.c_str(), "w+b");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fflush(f);
  }
  ~File() { fclose(f); }
  // Pending writes are flushed first, and the file is then read through a second handle, so the
  // result is what the library wrote through f.
  std::vector<uint8_t> Bytes() {
    fflush(f);
    std::vector<uint8_t> b;
    FILE* r = fopen(path.c_str(), "rb");
    for (int c; (c = fgetc(r)) != EOF;) b.push_back((uint8_t)c);
    fclose(r);
    return b;
  }
};

// Appends v low byte first, so 52 becomes 34 00 00 00 and -1 becomes FF FF FF FF.
void Put32(std::vector<uint8_t>& b, int v) {
  for (int i = 0; i < 4; i++) b.push_back((uint8_t)((unsigned)v >> (8 * i)));
}

TEST(TpgMetadata, KeysInMemory) {
  Section m;
  const int four = 0x01020304;
  const uint8_t ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(0, TpgMetadata_AddValue(&m.s, 7, 4, 1, &four));
  ASSERT_EQ(0, TpgMetadata_AddValue(&m.s, 9, 1, 10, ten));
  ASSERT_EQ(0, TpgMetadata_AddValue(&m.s, 7, 2, 3,
                                    nullptr));  // a second 7: kept, found second
  // A key with zero elements and no data still counts, which makes four keys in all.
  ASSERT_EQ(0, TpgMetadata_AddValue(&m.s, 11, 1, 0, nullptr));
  EXPECT_EQ(4, TpgMetadata_GetKeyCount(&m.s));
  int size = 0, count = 0;
  // Lookups by id find the first 7 added: element size 4, one element.
  ASSERT_EQ(0, TpgMetadata_GetKeyInfo(&m.s, 7, &size, &count));
  EXPECT_EQ(4, size);
  EXPECT_EQ(1, count);
  int got = 0;
  ASSERT_EQ(0, TpgMetadata_GetValue(&m.s, 7, 0, 1, &got));
  EXPECT_EQ(four, got);
  uint8_t part[3] = {};
  // Start 6 and count 3 copy elements 6 to 8 of the ten.
  ASSERT_EQ(0, TpgMetadata_GetValue(&m.s, 9, 6, 3, part));
  EXPECT_EQ(std::vector<uint8_t>({6, 7, 8}), std::vector<uint8_t>(part, part + 3));
  EXPECT_EQ(IIT_ERR_NO_KEY, TpgMetadata_GetKeyInfo(&m.s, 8, &size, &count));
  EXPECT_EQ(IIT_ERR_NO_KEY, TpgMetadata_GetValue(&m.s, 8, 0, 1, &got));
  // Removing 7 takes the first; the second 7 (cleared value) comes forward.
  ASSERT_EQ(0, TpgMetadata_RemoveValue(&m.s, 7));
  // The remaining 7 reports the second call's element size 2 and count 3.
  ASSERT_EQ(0, TpgMetadata_GetKeyInfo(&m.s, 7, &size, &count));
  EXPECT_EQ(2, size);
  EXPECT_EQ(3, count);
  // The middle one of three removed: first and third in order.
  ASSERT_EQ(0, TpgMetadata_RemoveValue(&m.s, 7));
  // Ids 9 and 11 are left, in the order they were added.
  EXPECT_EQ(2, TpgMetadata_GetKeyCount(&m.s));
  EXPECT_EQ(9, m.s.keys[0]->id);
  EXPECT_EQ(11, m.s.keys[1]->id);
  EXPECT_EQ(IIT_ERR_NO_KEY, TpgMetadata_RemoveValue(&m.s, 7));
  // Removing all keys empties the section, so later lookups fail with IIT_ERR_NO_KEY.
  TpgMetadata_RemoveAllValues(&m.s);
  EXPECT_EQ(0, TpgMetadata_GetKeyCount(&m.s));
  EXPECT_EQ(IIT_ERR_NO_KEY, TpgMetadata_GetKeyInfo(&m.s, 9, &size, &count));
}

TEST(TpgMetadata, TheKeyLimit) {
  Section m;
  // Each key i holds the int i. Filling all TPG_METADATA_KEYS slots succeeds, and one more key is
  // refused.
  for (int i = 0; i < TPG_METADATA_KEYS; i++) ASSERT_EQ(0, TpgMetadata_AddValue(&m.s, i, 4, 1, &i));
  EXPECT_EQ(IIT_ERR_NO_KEY, TpgMetadata_AddValue(&m.s, 999, 4, 1, nullptr));
  File f(Header());
  ASSERT_EQ(0, TpgMetadata_Write(f.f, &m.s));
  Section back;
  ASSERT_EQ(0, TpgMetadata_Read(f.f, &back.s));
  ASSERT_EQ(TPG_METADATA_KEYS, TpgMetadata_GetKeyCount(&back.s));
  int v = 0;
  // Key 255 reads back as 255, which shows that the values survived the write and the read.
  ASSERT_EQ(0, TpgMetadata_GetValue(&back.s, 255, 0, 1, &v));
  EXPECT_EQ(255, v);
}

// Appended to a file without a section (header byte 48 set, every other
// header byte kept), read back, then overwritten in place.
TEST(TpgMetadata, AppendReadBackAndOverwrite) {
  std::vector<uint8_t> bytes = Header();
  bytes.resize(300, 0xAA);  // the image data
  File f(bytes);
  Section empty;
  // A header whose offset bytes are zero reads as an empty section rather than as an error.
  ASSERT_EQ(0, TpgMetadata_Read(f.f, &empty.s));
  EXPECT_EQ(0, TpgMetadata_GetKeyCount(&empty.s));
  Section m;
  const int four = -5;
  const uint8_t ten[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  ASSERT_EQ(0, TpgMetadata_AddValue(&m.s, 0x41424344, 4, 1, &four));
  ASSERT_EQ(0, TpgMetadata_AddValue(&m.s, 2, 1, 10, ten));
  ASSERT_EQ(0, TpgMetadata_Write(f.f, &m.s));
  std::vector<uint8_t> after = f.Bytes();
  // The 354 bytes are 300 + 8 + 32 + 4 + 10: the section starts at the old end with its 4-byte
  // version and 4-byte count. Two 16-byte directory entries follow, then the 4-byte and 10-byte
  // values.
  ASSERT_EQ(300u + 8 + 32 + 4 + 10, after.size());
  // 44, 1, 0, 0 is 300 in little-endian order (44 + 1 * 256), the offset where the section was
  // appended.
  EXPECT_EQ(std::vector<uint8_t>({44, 1, 0, 0}), std::vector<uint8_t>(after.begin() + 48, after.begin() + 52));
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 48, after.begin()));
  EXPECT_TRUE(std::equal(bytes.begin() + 52, bytes.end(), after.begin() + 52));
  EXPECT_EQ("0100", std::string(after.begin() + 300, after.begin() + 304));
  Section back;
  ASSERT_EQ(0, TpgMetadata_Read(f.f, &back.s));
  ASSERT_EQ(2, TpgMetadata_GetKeyCount(&back.s));
  int got4 = 0;
  uint8_t got10[10] = {};
  ASSERT_EQ(0, TpgMetadata_GetValue(&back.s, 0x41424344, 0, 1, &got4));
  ASSERT_EQ(0, TpgMetadata_GetValue(&back.s, 2, 0, 10, got10));
  EXPECT_EQ(four, got4);
  EXPECT_EQ(0, memcmp(ten, got10, 10));
  // Written again: over the old section, at the same offset.
  ASSERT_EQ(0, TpgMetadata_RemoveValue(&back.s, 2));
  // Writing a one-key section again reuses offset 300 and does not append after the old section.
  ASSERT_EQ(0, TpgMetadata_Write(f.f, &back.s));
  after = f.Bytes();
  EXPECT_EQ(std::vector<uint8_t>({44, 1, 0, 0}), std::vector<uint8_t>(after.begin() + 48, after.begin() + 52));
  EXPECT_EQ("0100", std::string(after.begin() + 300, after.begin() + 304));
  Section again;
  ASSERT_EQ(0, TpgMetadata_Read(f.f, &again.s));
  EXPECT_EQ(1, TpgMetadata_GetKeyCount(&again.s));
}

// The section the generator writes after the tiles reads back key for
// key.
TEST(TpgMetadata, TheGeneratorsSectionReadsBack) {
  std::vector<uint8_t> rgb(40 * 30 * 3, 90);
  tpggen::Options o;
  o.tile = 16;
  // Each entry gives an id, an element size and raw bytes. Key 1 holds two 4-byte little-endian
  // ints, 1 and -2, and key 2 holds seven one-byte characters.
  o.metadata = {{1, 4, {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}}, {2, 1, {'a', 'b', 'c', 'd', 'e', 'f', 'g'}}};
  File f(tpggen::Write(rgb.data(), 40, 30, o));
  Section m;
  ASSERT_EQ(0, TpgMetadata_Read(f.f, &m.s));
  ASSERT_EQ(2, TpgMetadata_GetKeyCount(&m.s));
  int values[2] = {};
  ASSERT_EQ(0, TpgMetadata_GetValue(&m.s, 1, 0, 2, values));
  EXPECT_EQ(1, values[0]);
  EXPECT_EQ(-2, values[1]);
  // The ninth byte stays zero, so the seven bytes read back end in a NUL for EXPECT_STREQ.
  char text[8] = {};
  ASSERT_EQ(0, TpgMetadata_GetValue(&m.s, 2, 0, 7, text));
  EXPECT_STREQ("abcdefg", text);
}

// Sections by hand: versions, counts, directories and values that the
// file does not hold.
TEST(TpgMetadata, SectionsThatAreRefused) {
  // Sets the header offset to 52, so the section starts right after the header. Then come the
  // 4-character version, the count and one directory entry of id, element size, offset and count
  // per key, followed by valueBytes bytes of 0x33. Entry offsets count from the section start: 24
  // is 8 + 16, just past a one-key directory.
  auto section = [](const char* version, int count, std::vector<int> entries, int valueBytes) {
    std::vector<uint8_t> b = Header();
    b[48] = 52;
    b.insert(b.end(), version, version + 4);
    Put32(b, count);
    for (int e : entries) Put32(b, e);
    b.resize(b.size() + (size_t)valueBytes, 0x33);
    return b;
  };
  // In these cases a version of 0101 is accepted and 0099 is refused. Values must fit the bytes
  // present: {5, 2, 24, 3} asks for 6 bytes where 4 exist. The overflowing case multiplies 0x10000
  // by 0x10000, which is 2^32 and wraps to 0 in 32 bits, yet it is still refused.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int status, keys;
  } cases[] = {
      {"version 0101", section("0101", 1, {5, 2, 24, 2}, 4), 0, 1},
      {"version 0099", section("0099", 1, {5, 2, 24, 2}, 4), IIT_ERR_NOT_TPG, 0},
      {"no keys", section("0100", 0, {}, 0), 0, 0},
      {"a negative count", section("0100", -1, {5, 2, 24, 2}, 4), IIT_ERR_DECODE, 0},
      {"more keys than a section holds", section("0100", 257, {}, 5000), IIT_ERR_DECODE, 0},
      {"a short directory", section("0100", 2, {5, 2, 24, 2}, 0), IIT_ERR_DECODE, 0},
      {"a value past the end", section("0100", 1, {5, 2, 24, 3}, 4), IIT_ERR_DECODE, 0},
      {"a negative element size", section("0100", 1, {5, -2, 24, 2}, 4), IIT_ERR_DECODE, 0},
      {"a size that overflows", section("0100", 1, {5, 0x10000, 24, 0x10000}, 4), IIT_ERR_DECODE, 0},
      {"the second key past the end", section("0100", 2, {5, 2, 40, 2, 6, 4, 44, 100}, 8), IIT_ERR_DECODE, 0},
      {"the offset past the end",
       [] {
         auto h = Header();
         // Sets the offset to 9 * 256 = 2304, far past the end of a 52-byte file.
         h[49] = 9;
         return h;
       }(),
       IIT_ERR_DECODE, 0},
      {"a short header", std::vector<uint8_t>(30, 0), IIT_ERR_DECODE, 0},
      {"a short version",
       [] {
         auto h = Header();
         // An offset of 50 leaves two bytes, fewer than the four the version takes.
         h[48] = 50;
         return h;
       }(),
       IIT_ERR_DECODE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    File f(c.bytes);
    Section m;
    ASSERT_EQ(0, TpgMetadata_AddValue(&m.s, 1, 1, 1,
                                      nullptr));  // a read empties the section first
    EXPECT_EQ(c.status, TpgMetadata_Read(f.f, &m.s));
    // Every refused read leaves zero keys: the key added above is gone, and nothing from the file
    // takes its place.
    EXPECT_EQ(c.keys, TpgMetadata_GetKeyCount(&m.s));
  }
}

}  // namespace
