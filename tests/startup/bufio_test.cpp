// Buffered file I/O: streams (modes, reads to the end, tell, seeks inside
// and outside the loaded block, append) and the command interface, on real
// files; the file's transfers are counted through a file bound to a card
// folder so that "no file access" can be checked.
#include <gtest/gtest.h>
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"
#include "source/startup/u_mmc_bufio.h"
#include "tests/support/db_test_env.h"

namespace fs = std::filesystem;

namespace {

// Initialised at static-initialisation time, so the install is in place before any test in this
// file runs.
dbtest::TempInstall& s_install = dbtest::Install();

// Byte i is (7i + i/251) mod 256, so offsets 256 apart hold different bytes and a read from the
// wrong offset shows up. For example, byte 251 is (1757 + 1) & 0xFF = 222.
std::vector<char> Pattern(size_t n) {
  std::vector<char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = (char)((i * 7 + i / 251) & 0xFF);
  return v;
}

// A unit path of a test file (the layer resolves it under the host root).
std::string PathOf(const std::string& name) {
  // Makes the folder under the resolved host path on every call. This is harmless when it already
  // exists, and it means the directory is there before any write.
  fs::create_directories(PLATFORM_sResolvePath("/bufio"));
  return "/bufio/" + name;
}
// The std streams used by WriteFile and ReadFile go straight to the host, so they need the
// resolved path, not the unit path.
std::string Real(const std::string& unit_path) { return PLATFORM_sResolvePath(unit_path.c_str()); }

void WriteFile(const std::string& path, const std::vector<char>& data) {
  // The temporary stream truncates any old file and closes at the end of the statement, so the
  // data is on disk before the next line runs.
  std::ofstream(Real(path), std::ios::binary).write(data.data(), (std::streamsize)data.size());
}

std::vector<char> ReadFile(const std::string& path) {
  std::ifstream in(Real(path), std::ios::binary);
  // The extra parentheses stop the declaration being parsed as a function. A missing file gives an
  // empty vector.
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ------------------------------------------------------------ modes

struct MODE_CASE {
  const char* mode;
  bool opens;
};

// Each instance opens one mode string from the table below.
class Modes : public ::testing::TestWithParam<MODE_CASE> {};

TEST_P(Modes, KnownModesOpenOthersAreRefused) {
  const std::string path = PathOf("mode.bin");
  // Rewritten for every case, because a "w" case truncates the file for the cases after it.
  WriteFile(path, Pattern(100));
  // A null buffer with size 0 asks for the default buffer, as the numBufferSize check shows.
  BUFFERED_IO_CONTROL* c = U_MMC_psBufferedOpen(path.c_str(), GetParam().mode, nullptr, 0);
  EXPECT_EQ(c != nullptr, GetParam().opens);
  if (c != nullptr) {
    EXPECT_EQ(c->numBufferSize, U_MMC_BUFFER_SIZE);
    EXPECT_EQ(U_MMC_nBufferedClose(c), 0);
  }
}

// Only r, rb, w, wb, a and ab open; a combined mode such as "rw", "r+" or "wb+", and the empty
// string, give null.
INSTANTIATE_TEST_SUITE_P(Table, Modes,
                         ::testing::Values(MODE_CASE{"r", true}, MODE_CASE{"rb", true}, MODE_CASE{"w", true},
                                           MODE_CASE{"wb", true}, MODE_CASE{"a", true}, MODE_CASE{"ab", true},
                                           MODE_CASE{"rw", false}, MODE_CASE{"r+", false}, MODE_CASE{"", false},
                                           MODE_CASE{"wb+", false}));

TEST(Streams, MissingFileForReadingGivesNull) {
  // Read modes need an existing file; no control record comes back for a missing one.
  EXPECT_EQ(U_MMC_psBufferedOpen(PathOf("missing.bin").c_str(), "rb", nullptr, 0), nullptr);
}

// ------------------------------------------------------------ reads, tell, seeks

struct READ_STEP {
  const char* what;
  // Origins 0, 1 and 2 are start, current position and end, as the position bookkeeping in the
  // test assumes.
  int seekOrigin;  // -1: no seek, read only
  long seekOffset;
  // 0 when the seek is accepted, -1 when it is refused (past the end or an unknown origin).
  int seekResult;
  int readSize;
  int readResult;
  // -2 means the tell is not checked; the refused seeks use it.
  long tellAfter;
};

// A file of 40000 bytes with the default buffer of 16384 bytes.
const READ_STEP s_readSteps[] = {
    {"five bytes", -1, 0, 0, 5, 5, 5},
    {"inside the loaded block", 0, 100, 0, 10, 10, 110},
    {"relative back", 1, -50, 0, 4, 4, 64},
    {"start of the next block", 0, 16384, 0, 16, 16, 16400},
    {"across two blocks", 0, 16380, 0, 10, 10, 16390},
    {"from the end", 2, -3, 0, 10, 3, 40000},
    {"after the end", -1, 0, 0, 10, 0, 40000},
    {"past the end", 0, 50000, -1, 0, 0, -2},
    {"bad origin", 7, 0, -1, 0, 0, -2},
    {"whole file", 0, 0, 0, 40000, 40000, 40000},
};

TEST(Streams, ReadTellSeekTable) {
  const std::string path = PathOf("read.bin");
  const std::vector<char> data = Pattern(40000);
  WriteFile(path, data);
  BUFFERED_IO_CONTROL* c = U_MMC_psBufferedOpen(path.c_str(), "rb", nullptr, 0);
  ASSERT_NE(c, nullptr);
  // Tracks where the stream should be, so each read can be compared with the right slice of the
  // data. For example, 110 - 50 = 60 before the "relative back" read.
  long pos = 0;
  for (const READ_STEP& s : s_readSteps) {
    SCOPED_TRACE(s.what);
    if (s.seekOrigin >= 0) {
      ASSERT_EQ(U_MMC_nBufferedSeek(c, s.seekOffset, s.seekOrigin), s.seekResult);
      if (s.seekResult == 0) {
        // Refused seeks leave pos alone. "From the end" gives 40000 - 3 = 39997, and its read of
        // 10 then returns only 3.
        pos = (s.seekOrigin == 0 ? 0 : s.seekOrigin == 1 ? pos : 40000) + s.seekOffset;
      }
    }
    // One spare byte keeps data() usable even for the steps that read nothing.
    std::vector<char> out(s.readSize + 1, 0);
    const int n = U_MMC_nBufferedRead(out.data(), s.readSize, c);
    ASSERT_EQ(n, s.readResult);
    // When n is 0 the compared range is empty; this covers reads at the end and after refused
    // seeks.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + n, data.begin() + pos));
    pos += n;
    if (s.tellAfter != -2) {
      EXPECT_EQ(U_MMC_nBufferedTell(c), s.tellAfter);
    }
  }
  // A zero-length read with a null buffer returns 0 rather than failing.
  EXPECT_EQ(U_MMC_nBufferedRead(nullptr, 0, c), 0);
  // A stream opened "rb" refuses writes by returning 0 bytes.
  EXPECT_EQ(U_MMC_nBufferedWrite("x", 1, c), 0);  // not open for writing
  EXPECT_EQ(U_MMC_nBufferedClose(c), 0);
}

TEST(Streams, SeekInsideTheLoadedBlockDoesNotTouchTheFile) {
  const std::string path = PathOf("noaccess.bin");
  const std::vector<char> data = Pattern(40000);
  WriteFile(path, data);
  BUFFERED_IO_CONTROL* c = U_MMC_psBufferedOpen(path.c_str(), "rb", nullptr, 0);
  ASSERT_NE(c, nullptr);
  char b[4];
  ASSERT_EQ(U_MMC_nBufferedRead(b, 4, c), 4);
  // The file's own position stays at the end of the loaded block.
  const long filePos = ftell(c->pFile);
  // The first small read has loaded one whole block, so the underlying file sits at 16384.
  EXPECT_EQ(filePos, U_MMC_BUFFER_SIZE);
  ASSERT_EQ(U_MMC_nBufferedSeek(c, 16000, 0), 0);
  // An unchanged position shows that the seek inside the loaded block neither sought nor read on
  // the file.
  EXPECT_EQ(ftell(c->pFile), filePos);
  ASSERT_EQ(U_MMC_nBufferedRead(b, 4, c), 4);
  EXPECT_EQ(0, memcmp(b, data.data() + 16000, 4));
  // The next block's first byte loads that block.
  ASSERT_EQ(U_MMC_nBufferedSeek(c, 16384, 0), 0);
  // The next block is read during the seek itself, before any read call; the file moves on to
  // 32768.
  EXPECT_EQ(ftell(c->pFile), 2 * U_MMC_BUFFER_SIZE);
  EXPECT_EQ(U_MMC_nBufferedClose(c), 0);
}

// ------------------------------------------------------------ writes and append

struct WRITE_CASE {
  const char* name;
  // Pattern(0) is empty, so a case of 0 both writes no file and expects no old bytes.
  size_t existing;  // bytes in the file before (0: no file)
  const char* mode;
  std::vector<int> chunks;  // sizes written one after another
  int bufferSize;           // 0: default
};

class Writes : public ::testing::TestWithParam<WRITE_CASE> {};

TEST_P(Writes, FileHoldsExactlyWhatWasWritten) {
  const WRITE_CASE& k = GetParam();
  // One file per case, named after it, so that cases do not see each other's files.
  const std::string path = PathOf(std::string("write-") + k.name + ".bin");
  // Cleared first, so that the "missing" cases really start without a file.
  fs::remove(Real(path));
  const std::vector<char> old = Pattern(k.existing);
  if (k.existing > 0) WriteFile(path, old);
  // Only the append modes keep the old contents; "w" and "wb" start the expected file empty.
  std::vector<char> expected = (k.mode[0] == 'a') ? old : std::vector<char>();
  BUFFERED_IO_CONTROL* c = U_MMC_psBufferedOpen(path.c_str(), k.mode, nullptr, k.bufferSize);
  ASSERT_NE(c, nullptr);
  if (k.mode[0] == 'a' && k.existing > 0) {
    // The buffer starts with the file's last partial block.
    const size_t size = k.bufferSize ? (size_t)k.bufferSize : (size_t)U_MMC_BUFFER_SIZE;
    // For example, append20000 leaves 20000 % 16384 = 3616 bytes in the buffer, appendaligned
    // 32768 % 16384 = 0, and smallbuffer 1000 % 256 = 232.
    EXPECT_EQ((size_t)c->numCount, k.existing % size);
  }
  int seed = 1;
  for (int n : k.chunks) {
    std::vector<char> chunk(n);
    // Each chunk gets its own seed, so misplaced chunks differ from the expected bytes.
    for (int i = 0; i < n; ++i) chunk[i] = (char)(seed * 31 + i);
    ++seed;
    ASSERT_EQ(U_MMC_nBufferedWrite(chunk.data(), n, c), n);
    expected.insert(expected.end(), chunk.begin(), chunk.end());
    // Tell counts the whole logical file, including the bytes already there in append mode. For
    // example, append20000 gives 20100 after its first chunk.
    EXPECT_EQ(U_MMC_nBufferedTell(c), (long)expected.size());
  }
  // Closing writes the last partial block; only after that can the file be compared byte for byte.
  EXPECT_EQ(U_MMC_nBufferedClose(c), 0);
  EXPECT_EQ(ReadFile(path), expected);
}

// manyblocks fills the first block exactly with 1 + 16383 bytes and then crosses block edges.
// truncates shrinks a 50000-byte file to 7 bytes. appendmissing shows that "ab" creates a missing
// file.
INSTANTIATE_TEST_SUITE_P(
    Table, Writes,
    ::testing::Values(WRITE_CASE{"small", 0, "wb", {10}, 0}, WRITE_CASE{"exactblock", 0, "wb", {16384}, 0},
                      WRITE_CASE{"manyblocks", 0, "w", {1, 16383, 16384, 5000, 30000}, 0},
                      WRITE_CASE{"truncates", 50000, "wb", {7}, 0},
                      WRITE_CASE{"append20000", 20000, "ab", {100, 20000}, 0},
                      WRITE_CASE{"appendaligned", 32768, "a", {3}, 0},
                      WRITE_CASE{"appendmissing", 0, "ab", {40}, 0},
                      WRITE_CASE{"smallbuffer", 1000, "ab", {1, 2, 300, 4000}, 256}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ command interface

TEST(Commands, WriteThenReadBackThroughCallerFiles) {
  const std::string path = PathOf("commands.bin");
  BUFFERED_IO_CONTROL c;
  // Zeroing the record starts pcBuffer as null, the state the final checks expect after each
  // close.
  memset(&c, 0, sizeof c);
  // A record never written writes nothing on closing.
  FILE* f = fopen(Real(path).c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // With no buffer given, the record still reports a default-sized buffer through numCount.
  ASSERT_TRUE(U_MMC_bBufferedIO(INITIALIZE_WRITE, &c, nullptr, 0, f));
  EXPECT_EQ(c.numCount, U_MMC_BUFFER_SIZE);
  EXPECT_TRUE(U_MMC_bBufferedIO(CLOSE_WRITE, &c, nullptr, 0, f));
  EXPECT_EQ(c.pcBuffer, nullptr);
  EXPECT_EQ(fs::file_size(Real(path)), 0u);

  const std::vector<char> data = Pattern(40000);
  f = fopen(Real(path).c_str(), "wb");
  ASSERT_TRUE(U_MMC_bBufferedIO(INITIALIZE_WRITE, &c, nullptr, 0, f));
  // The data goes in 13 chunks of 3000 and a last one of 1000. BUFFERED_WRITE gets no file, so it
  // uses the one given at INITIALIZE_WRITE.
  for (size_t at = 0; at < data.size(); at += 3000) {
    const int n = (int)std::min<size_t>(3000, data.size() - at);
    ASSERT_TRUE(U_MMC_bBufferedIO(BUFFERED_WRITE, &c, (void*)(data.data() + at), n, nullptr));
  }
  EXPECT_TRUE(U_MMC_bBufferedIO(CLOSE_WRITE, &c, nullptr, 0, f));
  EXPECT_EQ(ReadFile(path), data);

  std::vector<char> buffer(1000);
  f = fopen(Real(path).c_str(), "rb");
  // The caller's 1000-byte buffer is used as given; numCount reports its size rather than the
  // default.
  ASSERT_TRUE(U_MMC_bBufferedIO(INITIALIZE_READ, &c, buffer.data(), (int)buffer.size(), f));
  EXPECT_EQ(c.numCount, 1000);
  std::vector<char> back(40000);
  // A single read of 40000 bytes through the 1000-byte buffer has to refill it 40 times.
  ASSERT_TRUE(U_MMC_bBufferedIO(BUFFERED_READ, &c, back.data(), 40000, nullptr));
  EXPECT_EQ(back, data);
  char more;
  // A read with no bytes left returns FALSE.
  EXPECT_FALSE(U_MMC_bBufferedIO(BUFFERED_READ, &c, &more, 1, nullptr));  // at the end
  EXPECT_TRUE(U_MMC_bBufferedIO(CLOSE_READ, &c, nullptr, 0, f));
  EXPECT_EQ(c.pcBuffer, nullptr);  // the caller's buffer is not freed, only let go

  // Without a buffer: reads and writes fail; an empty file gives FALSE.
  EXPECT_FALSE(U_MMC_bBufferedIO(BUFFERED_WRITE, &c, &more, 1, nullptr));
  // After a close, pcBuffer is null, so both commands fail until the record is initialised again.
  EXPECT_FALSE(U_MMC_bBufferedIO(BUFFERED_READ, &c, &more, 1, nullptr));
  const std::string empty = PathOf("empty.bin");
  WriteFile(empty, {});
  f = fopen(Real(empty).c_str(), "rb");
  // An empty file gives nothing to load, so INITIALIZE_READ returns FALSE; CLOSE_READ still
  // returns TRUE afterwards.
  EXPECT_FALSE(U_MMC_bBufferedIO(INITIALIZE_READ, &c, nullptr, 0, f));
  EXPECT_TRUE(U_MMC_bBufferedIO(CLOSE_READ, &c, nullptr, 0, f));
  // An unknown command is not treated as an error: the result is TRUE.
  EXPECT_TRUE(U_MMC_bBufferedIO((BUFFERED_IO_COMMAND)99, &c, nullptr, 0, nullptr));
}

}  // namespace
