// The store as a stream of records and as the files of a card's navigation
// folder, decoded by an independent big-endian reader.
#include <gtest/gtest.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_data_export.h"
#include "source/navstore/t_nav_data_stream.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "tests/navstore/nav_file_helpers.h"
#include "tests/navstore/nav_store_fixture.h"
#include "tests/support/db_test_env.h"

namespace fs = std::filesystem;

namespace {

dbtest::TempInstall& s_install = dbtest::Install();

U16 be16(const U8* p, size_t o) { return (U16)(p[o] << 8 | p[o + 1]); }
U32 be32(const U8* p, size_t o) { return (U32)p[o] << 24 | (U32)p[o + 1] << 16 | (U32)p[o + 2] << 8 | p[o + 3]; }
U32 le32(const U8* p, size_t o) { return (U32)p[o + 3] << 24 | (U32)p[o + 2] << 16 | (U32)p[o + 1] << 8 | p[o]; }

// Reads the whole file; a missing file gives an empty vector.
std::vector<U8> vFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<U8>(std::istreambuf_iterator<char>(f), {});
}

// Hidden, with icon 45 and y = -x, so the no-group stream's clearing and the signs of the
// coordinates can both be checked.
WAYPOINT tWaypoint(const char* name, S32 x) {
  WAYPOINT w{};
  w.vSetStatus(WP_STATUS_PERMANENT);
  w.u8Icon = 45;
  w.vSetHide(TRUE);
  w.u32DateTime = 0x5A000000u + (U32)x;
  w.pt = POINT{x, -x};
  strncpy(w.sName, name, sizeof w.sName);
  return w;
}

// Every segment of a stream started at the given phase.
std::vector<std::vector<U8>> vStream(FILL_BUFFER_STATE eStart, bool bNoGroup = false) {
  std::vector<std::vector<U8>> out;
  T_NAV_DATA_vFillBufferInit();
  T_NAV_DATA_vSetFillBufferState(eStart);
  U8 seg[NAV_DATA_SEGMENT];
  for (;;) {
    const U32 n = bNoGroup ? T_NAV_DATA_u32FillNoGroupBufferSegment(seg) : T_NAV_DATA_u32FillBufferSegment(seg, nullptr);
    out.emplace_back(seg, seg + n);
    if (n == 0) return out;
  }
}

class Export : public EmptyStore {
 protected:
  void SetUp() override {
    EmptyStore::SetUp();
    // The group tree the start builds is taken out again: these cases look
    // at the records of waypoints, routes and tracks alone.
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_vInitTracksWaypointsRoutes();
    // Deleting the group slots would leave the indexes out of date, so the hash and the statistics
    // are rebuilt from the slots that remain.
    for (U16 s = 0; s < NAV_WAYPOINTS; ++s)
      if (navfile::IsGroupStatus(T_NAV_TWR_pGetWaypoint(s)->u8Status())) T_NAV_vDeleteGpWpSlot(s);
    T_NAV_TWR_vHashWaypoints();
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  static U16 u16AddTrack(U16 u16Points) {
    auto t = std::make_unique<TRACK>();
    memset(t.get(), 0, sizeof(TRACK));
    t->sHeader.u16Count = u16Points;
    t->sHeader.ptFirst = POINT{10, 20};
    // Delta k is (k, -k) with depth 100 + k, so delta 2's depth is 102.
    for (U16 k = 0; k < u16Points; ++k) t->aDelta[k] = {(S16)k, (S16)-k, (U16)(100 + k)};
    return T_NAV_nAddTrack(t.get(), 0x5C000000u, "T", TRUE);
  }
};

TEST_F(Export, TheStreamCutsRecordsIntoSegmentsAndEndsWithZero) {
  ASSERT_NE(T_NAV_TWR_nAddWaypoint(&(const WAYPOINT&)tWaypoint("A", 1), FALSE), 0xFFFF);
  ASSERT_NE(T_NAV_TWR_nAddWaypoint(&(const WAYPOINT&)tWaypoint("B", 2), FALSE), 0xFFFF);
  // Two 36-byte waypoint records fit into one 72-byte segment, followed by the empty one: two
  // segments in all.
  auto s = vStream(FBS_TRACKS);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].size(), 72u);
  EXPECT_EQ(s[0][0], 2);
  EXPECT_EQ(be16(s[0].data(), 2), 36);
  EXPECT_EQ(s[0][8 + 1], 45);
  EXPECT_EQ(memcmp(s[0].data() + 36 + 8 + 16, "B", 2), 0);
  // The no-group producer clears the hidden bit and an icon above 30.
  auto g = vStream(FBS_TRACKS, true);
  EXPECT_EQ(g[0][8 + 1], 0);
  EXPECT_EQ(g[0][8] & 0x40, 0);
  EXPECT_NE(T_NAV_TWR_pGetWaypoint(0)->u8Icon, 0);

  // SetUp runs again, so the track case starts from an empty store without the two waypoints.
  SetUp();
  ASSERT_NE(u16AddTrack(5), 0xFFFF);
  auto t = vStream(FBS_TRACKS);
  // 131080 bytes make 128 segments of 1024 and one of 8, plus the empty end: 130.
  ASSERT_EQ(t.size(), 130u);
  for (size_t k = 0; k < 128; ++k) ASSERT_EQ(t[k].size(), 1024u) << k;
  EXPECT_EQ(t[128].size(), 8u);
  EXPECT_EQ(t[0][0], 1);
  EXPECT_EQ(be16(t[0].data(), 2), 0);
  // The lock came back with the last call: another thread can take it.
  std::thread other([] {
    EXPECT_EQ(L_MUTEX_LockWait(RES_NAV_DATA), 0);
    L_MUTEX_Unlock(RES_NAV_DATA);
  });
  other.join();
}

TEST_F(Export, TheCardFolderHoldsByteExactFilesAndOnlyThem) {
  const U16 id = T_NAV_TWR_nAddWaypoint(&(const WAYPOINT&)tWaypoint("MARK", 300), FALSE);
  ASSERT_NE(id, 0xFFFF);
  ROUTE r{};
  r.vSetCount(1);
  r.u32DateTime = 0x5B000000u;
  strcpy(r.sName, "R");
  r.anWaypoint[0] = id;
  const U16 route = T_NAV_u16RouteAdd(&r);
  ASSERT_NE(route, 0xFFFF);
  ASSERT_EQ(u16AddTrack(3), 0);
  STERNIX s{};
  s.tHeader.nCount = 2;
  strcpy(s.tHeader.sName, "AP");
  s.tHeader.u32Flags = 0x01020304;
  s.tHeader.u32ClosestTP = 7;
  s.aTrackPoints[0] = POINT{1, 2};
  s.aTrackPoints[1] = POINT{3, 4};
  const U16 ap = T_NAV_u16SternixAdd(&s);
  ASSERT_NE(ap, 0xFFFF);

  const char* pcUnitFolder = "/usr/tessix/card/TESSIX";
  const fs::path folder = PLATFORM_sResolvePath(pcUnitFolder);
  fs::create_directories(folder);
  // A stale track file and an unrelated hidden file are planted: the export must remove the first
  // and leave the second.
  std::ofstream(folder / "049.ZT") << "old";
  std::ofstream(folder / ".keep") << "kept";
  ASSERT_TRUE(NAV_DATA_bExportToFolder(pcUnitFolder));

  EXPECT_FALSE(fs::exists(folder / "049.ZT"));
  EXPECT_TRUE(fs::exists(folder / ".keep"));
  const auto qwr = vFile(folder / "DATA.QWR");
  // DATA.QWR holds the 36-byte waypoint record followed by the 136-byte route record.
  ASSERT_EQ(qwr.size(), 36u + 136u);
  const U8 wh[8] = {2, 3, 0, 36, (U8)(id >> 8), (U8)id, 0, 0};
  EXPECT_EQ(memcmp(qwr.data(), wh, 8), 0);
  EXPECT_EQ((S32)be32(qwr.data(), 8 + 8), 300);
  EXPECT_EQ((S32)be32(qwr.data(), 8 + 12), -300);
  // The route's index is written as one low byte with a zero high byte, which holds only for
  // indexes below 256.
  const U8 rh[8] = {3, 3, 0, 136, 0, (U8)route, 0, 0};
  EXPECT_EQ(memcmp(qwr.data() + 36, rh, 8), 0);
  EXPECT_EQ(be32(qwr.data(), 36 + 8), 1u);
  EXPECT_EQ(be16(qwr.data(), 36 + 8 + 28), id);

  const auto zt = vFile(folder / "000.ZT");
  ASSERT_EQ(zt.size(), 131080u);
  const U8 th[8] = {1, 3, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(zt.data(), th, 8), 0);
  EXPECT_EQ(be16(zt.data(), 8), 3);
  // Offset 60 + 6 × 2 + 4 is delta 2's depth: 100 + 2 = 102.
  EXPECT_EQ(be16(zt.data(), 8 + 60 + 6 * 2 + 4), 102);

  const auto qit = vFile(folder / "DATA.QIT");
  ASSERT_EQ(qit.size(), 3080u);
  // Size 0x0C08 is 3080, the whole recorded-track record.
  const U8 sh[8] = {4, 1, 0x0C, 0x08, 0, (U8)ap, 0, 0};
  EXPECT_EQ(memcmp(qit.data(), sh, 8), 0);
  EXPECT_EQ(be32(qit.data(), 8), 2u);
  EXPECT_EQ(le32(qit.data(), 8 + 24), 0x01020304u);
  // The closest field set to 7 goes out as zero, and point 1's x at 256 + 8 reads as 3.
  EXPECT_EQ(be32(qit.data(), 8 + 80), 0u);
  EXPECT_EQ((S32)be32(qit.data(), 8 + 256 + 8), 3);
}

}  // namespace
