// The chart block cache and byte readers, over files in a card folder put
// into slot 0 and in the internal flash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "source/lsvc/lsvc.h"
#include "source/chartcache/chartcache_install.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/core/core_upcalls.h"
#include "source/platform/platform.h"
#include "tests/support/temp_root.h"

namespace fs = std::filesystem;

namespace {

// The host root of this test program, set before the platform first looks.
const std::string kRoot = [] {
  return temp_root::MakeHostRoot("chart_cache_test");
}();

class ChartCache : public ::testing::Test {
 protected:
  void SetUp() override {
    // Install and init run again for every test, so chart ids start over from slot 0; later tests
    // rely on that when they expect the first open to be 0 and the fifth to be 4.
    CHARTCACHE_vInstall();
    U_CHART_CACHE_vInit();
    card_ = kRoot + "/card0";
    fs::create_directories(card_);
    // The card's host folder is card_, so whatever Write puts there is seen under /mnt/mmc0 once
    // the mount below succeeds.
    PLATFORM_SD_CARD card = {card_.c_str(), "035344535530344780000000010000e1", "SD", TRUE};
    // Insert, prepare the mount folder and mount must happen in this order; any failure aborts the
    // test before its body runs, and a mount result of 0 means success.
    ASSERT_TRUE(PLATFORM_bInsertCard(0, &card));
    ASSERT_TRUE(PLATFORM_bPrepareFolder("/mnt/mmc0"));
    ASSERT_EQ(0, PLATFORM_nMount("/dev/mmcblk1p1", "/mnt/mmc0", "msdos", TRUE, ""));
  }
  void TearDown() override {
    // Every chart is closed before the unmount so that no slot or cached block of this test's
    // files carries into the next test's fresh card folder.
    U_CHART_CACHE_vCloseAllChartFiles();
    PLATFORM_nUmount("/mnt/mmc0");
    PLATFORM_bRemoveCard(0);
    fs::remove_all(card_);
  }
  // A card file of the given bytes; returns its unit path.
  std::string Write(const std::string& name, const std::vector<U8>& bytes) {
    // The ofstream is a temporary, so it is flushed and closed at the end of this statement and
    // the file is complete before Open reads it.
    std::ofstream(card_ + "/" + name, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    // The returned path is the one seen through the mount point, not the host path, because the
    // cache opens files by their unit path.
    return "/mnt/mmc0/" + name;
  }
  U32 Open(const std::string& path, CHART_FILETYPE type = CHART_FILETYPE_ZV2) {
    // Every file opened this way is on DEVICE_MMC, the mounted card; the type defaults to ZV2
    // unless a test passes another.
    return U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), type);
  }
  std::string card_;
};

// Byte i of the test pattern.
U8 Pattern(U32 i) { return (U8)(i * 7 + (i >> 14)); }

// The i >> 14 term makes the same offset differ from one 16384-byte block to the next. Without it,
// 16384 * 7 = 114688 is a multiple of 256, so every block would repeat block 0 and a read from the
// wrong block would pass. For example, Pattern(0) = 0 but Pattern(16384) = 1.
std::vector<U8> PatternBytes(U32 n) {
  std::vector<U8> v(n);
  for (U32 i = 0; i < n; i++) v[i] = Pattern(i);
  return v;
}

TEST_F(ChartCache, ValuesAcrossBlockBoundariesAreLittleEndian) {
  const U32 id = Open(Write("a.zv2", PatternBytes(3 * 16384)));
  // The cache was just initialised, so the first open takes slot 0.
  ASSERT_EQ(0u, id);
  struct Case {
    U32 address, size;
  } cases[] = {{16383, 2}, {16382, 4}, {16381, 4}, {16383, 4}, {0, 4}, {16380, 4}, {32767, 1}, {16384, 2}};
  // Alone, and within a run of reads whose block in hand is the one read
  // before (the first block, then each case's own).
  for (const bool inRun : {false, true}) {
    // The cases either straddle the 16384 boundary (16381 to 16383 with 2 or 4 bytes), end exactly
    // on it (16380 with 4), start on it (16384), or read the last byte of block 1 (32767).
    for (const auto& c : cases) {
      CHARTCONTEXT2 cur{(SINT)id, c.address, 0};
      U32 expect = 0;
      // The expected value is built little-endian: byte k is shifted left by 8 * k. For 16383 with
      // size 2, this gives Pattern(16383) = 0xF9 in the low byte and Pattern(16384) = 0x01 in the
      // high byte, so 0x01F9.
      for (U32 k = 0; k < c.size; k++) expect |= (U32)Pattern(c.address + k) << (8 * k);
      U32 got = 0;
      // The recovery point runs the lambda and returns TRUE only if every read in it completed.
      ASSERT_TRUE(U_CHART_CACHE_bRecoveryPoint([&] {
        std::optional<CHART_CACHE_RUN> run;
        // The run is emplaced inside the lambda, so it is destroyed before the recovery point
        // returns and does not hold the cache past this case.
        if (inRun) run.emplace();
        got = c.size == 1 ? (U32)ch2_ReadByte(&cur) : c.size == 2 ? (U32)ch2_ReadWord(&cur) : ch2_ReadLong(&cur);
      }));
      EXPECT_EQ(expect, got) << c.address << "/" << c.size << (inRun ? " in a run" : "");
      // Each reader advances the cursor by the number of bytes it read, including when a read
      // crosses into the next block.
      EXPECT_EQ(c.address + c.size, cur.Address);
    }
  }
  std::vector<U8> block(20000);
  CHARTCONTEXT2 cur{(SINT)id, 10000, 0};
  // This block read starts at 10000 and ends at 30000. It takes 6384 bytes from the end of block 0
  // and 13616 bytes from block 1, so it exercises one crossing in the middle of a bulk copy.
  ASSERT_TRUE(U_CHART_CACHE_bRecoveryPoint([&] { ch2_ReadBlock(block.data(), 20000, &cur); }));
  for (U32 i = 0; i < 20000; i++) ASSERT_EQ(Pattern(10000 + i), block[i]) << i;
  EXPECT_EQ(30000u, cur.Address);
}

// The file holds 16394 bytes. Reading at its end succeeds, reading a block wholly beyond it fails,
// a zero count succeeds and a negative count fails. Slot 5, id 9999 and id -1 all fail, because
// only this one chart is open.
TEST_F(ChartCache, FailedReadsEndAtTheRecoveryPoint) {
  const U32 id = Open(Write("b.zv2", PatternBytes(16384 + 10)));
  struct Case {
    const char* what;
    std::function<void(CHARTCONTEXT2*)> read;
    U32 address;
    bool ok;
  } cases[] = {
      {"block beyond the end", [](CHARTCONTEXT2* c) { ch2_ReadByte(c); }, 3 * 16384, false},
      {"block at the end reads", [](CHARTCONTEXT2* c) { ch2_ReadByte(c); }, 16384 + 10, true},
      {"negative count", [](CHARTCONTEXT2* c) { char b[4]; ch2_ReadBlock(b, -1, c); }, 0, false},
      {"zero count", [](CHARTCONTEXT2* c) { char b[4]; ch2_ReadBlock(b, 0, c); }, 0, true},
      {"slot not open", [](CHARTCONTEXT2* c) { c->ChartId = 5; ch2_ReadByte(c); }, 0, false},
      {"chart id out of range", [](CHARTCONTEXT2* c) { c->ChartId = 9999; ch2_ReadByte(c); }, 0, false},
      // An empty hand slot has chart -1 and no block: a cursor of a chart
      // never opened must not be taken for it.
      {"no chart", [](CHARTCONTEXT2* c) { c->ChartId = -1; ch2_ReadByte(c); }, 100, false},
      {"no chart, in hand", [](CHARTCONTEXT2* c) { c->ChartId = -1; const U8* b = nullptr; (void)U_CHART_CACHE_u32InHand(c, &b); ch2_ReadWord(c); }, 100, false},
  };
  // Alone, and within nested runs of reads that the failure unwinds.
  for (const bool inRun : {false, true}) {
    for (const auto& c : cases) {
      CHARTCONTEXT2 cur{(SINT)id, c.address, 0};
      // When a read fails, control returns here with FALSE and the rest of the lambda is not run.
      EXPECT_EQ(c.ok ? TRUE : FALSE, U_CHART_CACHE_bRecoveryPoint([&] {
                  // Two nested runs are used, so the check below also covers a failure raised
                  // while runs are active.
                  std::optional<CHART_CACHE_RUN> outer, inner;
                  if (inRun) {
                    outer.emplace();
                    inner.emplace();
                  }
                  c.read(&cur);
                }))
          << c.what;
      // The mutex is free again: another thread can read at once.
      std::thread([&] {
        CHARTCONTEXT2 other{(SINT)id, 0, 0};
        EXPECT_TRUE(U_CHART_CACHE_bRecoveryPoint([&] { ch2_ReadByte(&other); })) << c.what;
      }).join();
    }
  }
}

TEST_F(ChartCache, ARunHoldsTheCacheAndHandsOutTheBlockInHand) {
  const U32 id = Open(Write("r.zv2", PatternBytes(2 * 16384)));
  // Another thread tries the cache mutex and gives it back at once if it got it. The result, not a
  // blocked thread, shows whether someone else holds the mutex.
  auto othersLock = [] {
    S32 rc = 0;
    std::thread([&] {
      rc = L_MUTEX_Lock(RES_CHART_CACHE);
      if (rc == lsSUCCESS) L_MUTEX_Unlock(RES_CHART_CACHE);
    }).join();
    return rc;
  };
  CHARTCONTEXT2 cur{(SINT)id, 100, 0};
  const U8* bytes = nullptr;
  // Outside a run there is no block in hand, so zero bytes are handed out and bytes is left as it
  // was.
  EXPECT_EQ(0u, U_CHART_CACHE_u32LoadedBytes(&cur, &bytes));  // outside a run
  ASSERT_TRUE(U_CHART_CACHE_bRecoveryPoint([&] {
    // While this run exists, the cache mutex stays locked against other threads, as the next line
    // expects.
    CHART_CACHE_RUN run;
    EXPECT_EQ(-lsMUTEX_BUSY, othersLock());
    EXPECT_EQ(Pattern(100), (U8)ch2_ReadByte(&cur));
    // After the byte at 100 is read, the cursor stands at 101, so the block in hand offers 16384 -
    // 101 = 16283 bytes from the cursor to the block's end.
    ASSERT_EQ(16384u - 101, U_CHART_CACHE_u32LoadedBytes(&cur, &bytes));
    for (U32 i = 0; i < 16384 - 101; i++) ASSERT_EQ(Pattern(101 + i), bytes[i]) << i;
    CHARTCONTEXT2 next{(SINT)id, 16384, 0};
    // A cursor in block 1 gets nothing, even inside the run, because only the block the last read
    // used is in hand.
    EXPECT_EQ(0u, U_CHART_CACHE_u32LoadedBytes(&next, &bytes));  // not the block in hand
  }));
  // The run's destructor has released the mutex, so the other thread now locks it.
  EXPECT_EQ(lsSUCCESS, othersLock());
}

TEST_F(ChartCache, BytesPastTheEndOfAFileReadAsZero) {
  // File a fills a block with 0xAA; file b is 3 bytes; a block of b may be
  // a reused block of a.
  const U32 a = Open(Write("a.zv2", std::vector<U8>(16384, 0xAA)));
  CHARTCONTEXT2 ca{(SINT)a, 0, 0};
  // Reading file a puts a block full of 0xAA into the cache. Closing a frees that block, so b's
  // first block can reuse the same memory.
  ASSERT_TRUE(U_CHART_CACHE_bRecoveryPoint([&] { ch2_ReadByte(&ca); }));
  U_CHART_CACHE_vCloseChartFile(a);
  const U32 b = Open(Write("b.zv2", {1, 2, 3}));
  CHARTCONTEXT2 cb{(SINT)b, 0, 0};
  UINT32 v = 0, w = 0;
  ASSERT_TRUE(U_CHART_CACHE_bRecoveryPoint([&] {
    v = ch2_ReadLong(&cb);
    w = ch2_ReadLong(&cb);
  }));
  // Bytes 0 to 2 come from the file and byte 3 lies past its end. So v is 1, 2, 3 and a zero high
  // byte, and w, at addresses 4 to 7, is all zero rather than leftover 0xAA.
  EXPECT_EQ(0x00030201u, v);
  EXPECT_EQ(0u, w);
}

TEST_F(ChartCache, APulledCardFailsTheReadAndRecoveryPointsNest) {
  const U32 id = Open(Write("c.zv2", PatternBytes(2 * 16384)));
  CHARTCONTEXT2 cur{(SINT)id, 0, 0};
  // Block 0 is cached before the card is pulled, so later reads of it can succeed without the
  // card.
  ASSERT_TRUE(U_CHART_CACHE_bRecoveryPoint([&] { ch2_ReadByte(&cur); }));
  ASSERT_TRUE(PLATFORM_bRemoveCard(0));
  bool outerContinued = false;
  BOOLEAN inner = TRUE;
  const BOOLEAN outer = U_CHART_CACHE_bRecoveryPoint([&] {
    cur.Address = 16384;  // not cached: the file is read
    // The inner failure stops only the inner lambda. Its recovery point returns FALSE, and the
    // outer lambda carries on.
    inner = U_CHART_CACHE_bRecoveryPoint([&] { ch2_ReadByte(&cur); });
    outerContinued = true;
    cur.Address = 0;  // cached: still readable
    // This read is served from the cache, so the outer recovery point still returns TRUE.
    ch2_ReadByte(&cur);
  });
  EXPECT_FALSE(inner);
  EXPECT_TRUE(outerContinued);
  EXPECT_TRUE(outer);
}

TEST_F(ChartCache, TheOldestUntouchedBlockIsEvicted) {
  // 4097 blocks, each marked at its start; the rest of the file is sparse.
  const std::string path = card_ + "/big.zv2";
  {
    // The file has one marker byte at the start of each of 4097 blocks. The final put at 4097 *
    // 16384 - 1 makes the file long enough to contain every block.
    std::ofstream f(path, std::ios::binary);
    for (U32 i = 0; i <= 4096; i++) {
      f.seekp((std::streamoff)i * 16384);
      // Consecutive blocks get different markers, for example 1, 14, 27, so a read served from the
      // wrong block fails the check in read.
      const U8 m = (U8)(i * 13 + 1);
      f.write((const char*)&m, 1);
    }
    f.seekp((std::streamoff)4097 * 16384 - 1);
    f.put(0);
  }
  const U32 id = Open("/mnt/mmc0/big.zv2");
  auto read = [&](U32 block) {
    CHARTCONTEXT2 cur{(SINT)id, block * 16384, 0};
    SINT v = -1;
    EXPECT_TRUE(U_CHART_CACHE_bRecoveryPoint([&] { v = ch2_ReadByte(&cur); }));
    EXPECT_EQ((U8)(block * 13 + 1), v) << block;
  };
  const U32 start = U_CHART_CACHE_u32BlockReads();
  read(0);
  read(0);  // fast path: not touched
  for (U32 b = 1; b < 4096; b++) read(b);
  // Blocks 0 to 4095 took one file read each, and the repeat of block 0 took none, so the cache
  // holds 4096 blocks and is now full.
  EXPECT_EQ(start + 4096, U_CHART_CACHE_u32BlockReads());
  // Block 0 is the oldest entry, because its second read took the fast path and did not refresh
  // it, so block 0 is the one evicted.
  read(4096);  // evicts block 0
  // Block 2 is refreshed, which leaves block 1 as the oldest entry.
  read(2);     // a hit, now the newest
  EXPECT_EQ(start + 4097, U_CHART_CACHE_u32BlockReads());
  read(0);  // read again, evicting block 1
  EXPECT_EQ(start + 4098, U_CHART_CACHE_u32BlockReads());
  read(2);
  EXPECT_EQ(start + 4098, U_CHART_CACHE_u32BlockReads());
  read(1);
  // The total is 4096 + 3: one read each for block 4096, block 0 again and block 1. The repeat of
  // block 2 was a hit.
  EXPECT_EQ(start + 4099, U_CHART_CACHE_u32BlockReads());
}

TEST_F(ChartCache, ClosingAFileFreesOnlyItsBlocks) {
  const U32 k = Open(Write("k.zv2", PatternBytes(16384)));
  const U32 m = Open(Write("m.zv2", PatternBytes(16384)));
  CHARTCONTEXT2 ck{(SINT)k, 0, 0}, cm{(SINT)m, 0, 0};
  ASSERT_TRUE(U_CHART_CACHE_bRecoveryPoint([&] { ch2_ReadByte(&ck); ch2_ReadByte(&cm); }));
  const U32 reads = U_CHART_CACHE_u32BlockReads();
  U_CHART_CACHE_vCloseChartFile(k);
  cm.Address = 5;
  ASSERT_TRUE(U_CHART_CACHE_bRecoveryPoint([&] { EXPECT_EQ(Pattern(5), ch2_ReadByte(&cm)); }));
  // Reading m at 5 uses its cached block. The read count is unchanged, so closing k did not drop
  // m's block.
  EXPECT_EQ(reads, U_CHART_CACHE_u32BlockReads());
  ck.Address = 0;
  // The closed slot k no longer reads, even though its block was cached.
  EXPECT_FALSE(U_CHART_CACHE_bRecoveryPoint([&] { ch2_ReadByte(&ck); }));
}

TEST_F(ChartCache, SlotsFillToFourHundredSeventyTwo) {
  const std::string path = Write("s.zv2", {1});
  // Opening the same path again takes a new slot each time, in order from 0, until all
  // CHART_CACHE_FILES slots are used.
  for (U32 i = 0; i < CHART_CACHE_FILES; i++) ASSERT_EQ(i, Open(path));
  EXPECT_EQ(CHART_CACHE_NO_CHART, Open(path));
  U_CHART_CACHE_vCloseChartFile(17);
  // Slot 17 is the only free slot, so the next open takes it.
  EXPECT_EQ(17u, Open(path));
  // Every slot is in use again at this point.
  EXPECT_EQ(CHART_CACHE_NO_CHART, U_CHART_CACHE_u32OpenChartFile(DEVICE_NAND0, path.c_str(), CHART_FILETYPE_ZV2));
  U_CHART_CACHE_vCloseAllChartFiles();
  // With all slots free, this failure comes from the missing file, not from a shortage of slots.
  EXPECT_EQ(CHART_CACHE_NO_CHART, Open("/mnt/mmc0/missing.zv2"));
}

TEST_F(ChartCache, FilesOfOneChartFormAGroup) {
  fs::create_directories(kRoot + "/usr/tessix");
  // The internal chart's host file sits under kRoot, at the path given to the DEVICE_FLASHNAND
  // open below.
  std::ofstream(kRoot + "/usr/tessix/int.zv2") << "x";
  const U32 zv2 = Open(Write("east.zv2", {1}));
  const U32 zp2 = Open(Write("EAST.zp2", {1}), CHART_FILETYPE_ZP2);
  const U32 ap = Open(Write("east.ap", {1}), CHART_FILETYPE_AP);
  const U32 other = Open(Write("west.zv2", {1}));
  const U32 internal = U_CHART_CACHE_u32OpenChartFile(DEVICE_FLASHNAND, "/usr/tessix/int.zv2", CHART_FILETYPE_ZV2);
  // Slots 0 to 3 went to the four card files opened before it.
  ASSERT_EQ(4u, internal);
  // Group setup succeeds with charts open, and it fails once all charts are closed at the end of
  // the test.
  EXPECT_TRUE(U_CHART_CACHE_bSetupPremiumCharts());
  // Names compare with case: EAST.zp2 is not in east's group.
  EXPECT_EQ((S32)zv2, U_CHART_CACHE_s32GetZV2ChartId(ap));
  EXPECT_EQ((S32)ap, U_CHART_CACHE_s32GetAPChartId(zv2));
  // East's ZV2 has no ZP2 partner, while the ZP2 file maps to itself.
  EXPECT_EQ(-1, U_CHART_CACHE_s32GetZP2ChartId(zv2));
  EXPECT_EQ((S32)zp2, U_CHART_CACHE_s32GetZP2ChartId(zp2));
  EXPECT_EQ((S32)other, U_CHART_CACHE_s32GetZV2ChartId(other));
  // The file named west has no AP partner.
  EXPECT_EQ(-1, U_CHART_CACHE_s32GetAPChartId(other));
  EXPECT_EQ((S32)internal, U_CHART_CACHE_s32GetZV2ChartId(internal));
  EXPECT_EQ(0, U_CHART_CACHE_s32GetChartDevice(zv2));
  char name[255];
  // The name is given as it was written, case kept, without the mount folder.
  U_CHART_CACHE_bGetChartFilename(zp2, name);
  EXPECT_STREQ("EAST.zp2", name);
  U_CHART_CACHE_vCloseAllChartFiles();
  EXPECT_FALSE(U_CHART_CACHE_bSetupPremiumCharts());
}

TEST_F(ChartCache, AerialPhotoNamesAreOnTheChartsCard) {
  const U32 id = Open(Write("east.ap", {1}), CHART_FILETYPE_AP);
  // The photo folder is built from upper-case names under the mount point of the AP chart's card.
  // The caller owns the returned buffer and frees it with H_MEMORY_vFree.
  char* p = U_CHART_CACHE_pComposeAerialPhotoName(id, "t1.jp2");
  ASSERT_NE(nullptr, p);
  EXPECT_STREQ("/mnt/mmc0/ZAVIDODA/CHARTS/TOPDOWN/t1.jp2", p);
  H_MEMORY_vFree(p);
  EXPECT_FALSE(ap_CheckFile(id, "t1.jp2"));
  fs::create_directories(card_ + "/zavidoda/charts/topdown");
  // The folders are created in lower case and the file in upper case, while the name given to
  // ap_CheckFile stays as before.
  std::ofstream(card_ + "/zavidoda/charts/topdown/T1.JP2") << "x";
  EXPECT_TRUE(ap_CheckFile(id, "t1.jp2"));  // names are found regardless of case
}

}  // namespace
