// The private heap: lending, the unit arithmetic on a 64-bit host, next-fit
// carving from the tail and merging on release, and the fatal errors.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

#include <gmock/gmock.h>

#include "source/lakechart/cl_heap.h"
#include "tests/lakechart/lake_env.h"

namespace {

// Each Lent starts and ends with no heap lent, so one case never sees another's blocks. The root
// is made first, so a fatal error has somewhere to log.
struct Lent {
  alignas(8) unsigned char buffer[8192];
  Lent() {
    lake_test::Root();  // fatal errors are logged under the test's own root
    void* old;
    ClReleaseHeap(&old);
  }
  ~Lent() {
    void* old;
    ClReleaseHeap(&old);
  }
};

TEST(ClHeap, LendingTable) {
  struct Case {
    const char* what;
    bool nullBuffer;
    // freeBytes is what ClFreeMemorySize reports. The heap counts 8-byte units and keeps one unit
    // for the free block, so 16 bytes leave 8. A result of -8 means no heap is lent.
    U32 size;
    bool lentBefore;
    CL_BOOL lent;
    int freeBytes;
  } cases[] = {
      {"16 bytes: 2 units, 8 free", false, 16, false, 1, 8},
      {"15 bytes", false, 15, false, 0, -8},
      {"null buffer", true, 8000, false, 0, -8},
      {"a heap already lent", false, 8000, true, 0, 1992},
      {"8000 bytes", false, 8000, false, 1, 7992},
  };
  for (const Case& c : cases) {
    Lent l;
    alignas(8) static unsigned char other[2000];
    // A second ClSetHeap is refused while the first heap stays lent, so the free size is still
    // that of the 2000-byte buffer.
    if (c.lentBefore) ASSERT_TRUE(ClSetHeap(other, sizeof other));
    EXPECT_EQ(ClSetHeap(c.nullBuffer ? nullptr : l.buffer, c.size), c.lent) << c.what;
    EXPECT_EQ(ClFreeMemorySize(), c.freeBytes) << c.what;
  }
}

TEST(ClHeap, ReleaseHandsBackTheBufferAndForgetsEverything) {
  Lent l;
  ASSERT_TRUE(ClSetHeap(l.buffer, 8000));
  ASSERT_NE(cl_malloc(100), nullptr);
  void* back = nullptr;
  EXPECT_TRUE(ClReleaseHeap(&back));
  EXPECT_EQ(back, l.buffer);
  EXPECT_EQ(ClFreeMemorySize(), -8);
  ClReleaseHeap(&back);
  // With nothing lent, the release hands back null.
  EXPECT_EQ(back, nullptr);
}

TEST(ClHeap, BlocksAreCutFromTheTailAndMergeInEitherOrder) {
  for (bool firstFirst : {true, false}) {
    Lent l;
    ASSERT_TRUE(ClSetHeap(l.buffer, 8000));
    // 1 byte takes 2 units; 100 bytes 14 units.
    U8* a = (U8*)cl_malloc(1);
    U8* b = (U8*)cl_malloc(100);
    // A block is cut from the end of the free block, just after its own header unit. 1 byte takes
    // 16 bytes, and 100 bytes take 112: 13 data units plus 1 header.
    EXPECT_EQ(a, l.buffer + 8000 - 16 + 8) << "the tail of the free block";
    EXPECT_EQ(b, a - 112);
    EXPECT_EQ(ClFreeMemorySize(), 7992 - 16 - 112);
    EXPECT_EQ(ClLargestFreeBlock(), 7992 - 16 - 112);
    cl_free(firstFirst ? a : b);
    cl_free(firstFirst ? b : a);
    // Freeing in either order merges both blocks with the rest into a single free block of 7992.
    EXPECT_EQ(ClFreeMemorySize(), 7992);
    EXPECT_EQ(ClLargestFreeBlock(), 7992) << "one free block again";
    // And the whole heap can be taken in one piece.
    EXPECT_NE(cl_malloc(7992), nullptr);
  }
}

TEST(ClHeap, ARequestLargerThanTheHeapIsRefusedQuietly) {
  Lent l;
  ASSERT_TRUE(ClSetHeap(l.buffer, 8000));
  // A request larger than the heap gives null without a fatal error, unlike exhausting a small
  // heap in the death test below.
  EXPECT_EQ(cl_malloc(8000), nullptr);
  EXPECT_FALSE(cl_chkmalloc(7993));
  EXPECT_TRUE(cl_chkmalloc(7992));
  // Sizes from a card: never fatal, never negative.
  EXPECT_EQ(cl_malloc_checked(0), nullptr);
  EXPECT_EQ(cl_malloc_checked(-5), nullptr);
  void* big = cl_malloc(4000);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(cl_malloc_checked(4000), nullptr) << "fits the heap but no free block";
  EXPECT_NE(cl_malloc_checked(3900), nullptr);
}

// The last fatal error logged (FATAL.LOG under the test's root).
std::string LastFatal() {
  std::ifstream log(lake_test::Root() + "/usr/tessix/FATAL.LOG");
  std::string line, last;
  while (std::getline(log, line)) last = line;
  return last;
}

TEST(ClHeapDeathTest, ExhaustionZeroRequestsAndNullFreesAreFatal) {
  std::filesystem::create_directories(lake_test::Root() + "/usr/tessix");
  struct Case {
    std::function<void()> run;
    const char* text;
  } cases[] = {
      {[] {
         Lent l;
         ClSetHeap(l.buffer, 16);
         cl_malloc(1);
         cl_malloc(1);
       },
       "error: wrapped around free list in ClMalloc"},
      {[] {
         Lent l;
         ClSetHeap(l.buffer, 64);
         cl_malloc(0);
       },
       "error: request 0 bytes in ClMalloc"},
      {[] {
         Lent l;
         ClSetHeap(l.buffer, 64);
         cl_free(nullptr);
       },
       "error: ptr is NULL in ClMalloc"},
      {[] {
         Lent l;
         // Lent releases any heap and lends none, so this request finds no heap at all.
         cl_malloc(8);
       },
       "error: Heap ptr is NULL in ClMalloc"},
  };
  for (const Case& c : cases) {
    // EXPECT_EXIT runs each case in a child process that must exit with code 10. The log folder is
    // therefore made beforehand, and the log is read here in the parent.
    EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(10), "");
    EXPECT_THAT(LastFatal(), ::testing::HasSubstr(c.text));
  }
}

}  // namespace
