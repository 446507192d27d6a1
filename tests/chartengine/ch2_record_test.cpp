// Chart card records, chains, the map directory and the port-services
// directory.
#include <gtest/gtest.h>

#include "source/chartengine/ch2_record.h"
#include "source/chartengine/ch2_view.h"
#include "tests/chartengine/chart_file_env.h"

using chartcard::Bytes;
using chartcard::CardImage;
using chartcard::MapHeaderFields;

namespace {

// Fixture for the record tests. SetUp calls chart_test::Root before each test. TearDown calls
// U_CHART_CACHE_vCloseAllChartFiles, so a test that stops early still leaves no chart file open
// for the next.
class Records : public ::testing::Test {
 protected:
  void SetUp() override { chart_test::Root(); }
  void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }
};

// The result of FindRecord from address 0 and the body address and length.
struct Found {
  // Holds what FindRecord returned. It stays -1 if the search never ran, so such a case fails
  // against any expected type.
  SINT type;
  UINT32 body, length;
};

// Opens the image, aims a record context at address 0 and searches for a record of the given type.
// The context's record address and length are copied out whatever the search returned. The cache
// is then closed, so every call reads its own image afresh.
Found Find(const CardImage& img, SINT type) {
  const SINT id = chart_test::Open(img);
  RECORDCONTEXT2 rc{};
  SetRecordContext(&rc, id, 0);
  Found f{-1, 0, 0};
  // The search runs inside chart_test::Read, which must return true; the assignment to f.type
  // happens only if the lambda runs.
  EXPECT_TRUE(chart_test::Read([&] { f.type = FindRecord(&rc, type); }));
  f.body = rc.ulRecordAddress;
  f.length = rc.ulRecordLength;
  U_CHART_CACHE_vCloseAllChartFiles();
  return f;
}

// Every case builds a fresh image and expects Find(img, 4) to return 4 when the live type-4 record
// is reached. It expects 0 when the chain ends, loops, or would read outside the file before
// reaching it.
TEST_F(Records, ChainsAreFollowedAndEndAsNotFound) {
  struct Case {
    const char* what;
    std::function<void(CardImage&)> build;
    SINT expect;
  };
  const Case cases[] = {
      {"after a link that points further on",
       [](CardImage& c) {
         const UINT32 at = c.Link(0);
         c.Record(9, Bytes().u32(1));   // skipped over by the link
         c.Patch32(at, c.Here());
         c.Record(4, Bytes().u32(77));
       },
       4},
      {"a link to the end of the chain",
       [](CardImage& c) {
         // The end link comes before the type-4 record, so the search must stop there and return 0
         // rather than read on.
         c.Link(CardImage::kEnd);
         c.Record(4, Bytes().u32(77));
       },
       0},
      {"a deleted record is passed over",
       [](CardImage& c) {
         // The fourth argument false writes this record as not live. The search must step over it
         // even though its type matches, and land on the next type-4 record.
         c.Record(4, Bytes().u32(1), -1, false);
         c.Record(4, Bytes().u32(2).u32(3));
       },
       4},
      {"length widths U16 and U32 (code 3)",
       [](CardImage& c) {
         // The third argument picks the width of each record's length field (codes 1, 3 and 2
         // here). The search has to read each field at its own width to step from record to record
         // and reach the type-4 one.
         c.Record(9, Bytes().u32(1), 1);
         c.Record(9, Bytes().u32(1), 3);
         c.Record(4, Bytes().u32(2), 2);
       },
       4},
      {"a chain that loops", [](CardImage& c) { c.Link(8); }, 0},
      {"a longer loop",
       [](CardImage& c) {
         // Two records and then a link back to address 8, earlier in the chain, form a cycle. The
         // expected 0 means the search detects it and gives up instead of circling forever.
         c.Record(9, Bytes().u32(1));
         c.Record(9, Bytes().u32(1));
         c.Link(8);
       },
       0},
      {"a chain that runs off the file", [](CardImage& c) { c.Record(9, Bytes().u32(1)); }, 0},
      {"a link past the end of the file", [](CardImage& c) { c.Link(1u << 30); }, 0},
      {"a body longer than the file",
       [](CardImage& c) {
         // Patch32 raises the length at offset 10 to 0xFFFF, so the body would end past the file.
         // FindRecord must return 0 instead of reading it.
         c.Record(9, Bytes().u32(1), 2);  // length field at 10
         c.Patch32(10, 0xFFFF);
       },
       0},
  };
  for (const auto& c : cases) {
    CardImage img;
    c.build(img);
    EXPECT_EQ(c.expect, Find(img, 4).type) << c.what;
  }
}

// A dead type-4 record comes first, then a live one with length width code 3. FindRecord must
// return the live one's body address, exactly as Record reported it, and length 8 for its two u32
// fields.
TEST_F(Records, ALiveRecordBodyAndLength) {
  CardImage img;
  img.Record(4, Bytes().u32(1), -1, false);
  const UINT32 body = img.Record(4, Bytes().u32(2).u32(3), 3);
  const Found f = Find(img, 4);
  EXPECT_EQ(4, f.type);
  EXPECT_EQ(body, f.body);
  EXPECT_EQ(8u, f.length);
}

// A card with n maps of which the first crosses the date line.
CardImage MapCard(int n, UINT32* portDir = nullptr) {
  // Builds a type-4 directory of n zero u32 slots, then one type-17 header per map, then a type-6
  // record of 111, 222, 333 whose body address is stored through portDir when one is given. Map i
  // has code 100 + i. Map 0 has left 19000000 and right -19000000, so left exceeds right. Every
  // other map spans x from 1000000 i to 1000000 i + 500000.
  CardImage img;
  const UINT32 dir = img.Record(4, [&] {
    Bytes b;
    for (int i = 0; i < n; i++) b.u32(0);
    return b;
  }());
  for (int i = 0; i < n; i++) {
    MapHeaderFields h;
    h.code = (uint16_t)(100 + i);
    h.left = i == 0 ? 19000000 : 1000000 * i;
    h.right = i == 0 ? -19000000 : 1000000 * i + 500000;
    h.bottom = 5000000;
    h.top = 5500000;
    h.resX = 256;
    h.resY = 256;
    const UINT32 at = img.Here();
    img.Record(17, h.body());
    // Slot i at dir + 4 i gets the address taken before Record ran, the start of the header record
    // rather than its body. The directory loader reads headers from there.
    img.Patch32(dir + 4 * i, at);
  }
  const UINT32 pp = img.Record(6, Bytes().u32(111).u32(222).u32(333));
  if (portDir != nullptr) *portDir = pp;
  return img;
}

// Fields are: maps on the card, room in the header array, slots already used, then the expected
// status and count. For example, {2, 4, 1} loads two maps into slots 1 and 2, giving count 3 and
// CH2_OK. {3, 4, 4} has no free slot, so the result is CH2_DIRECTORY_FULL and the count stays 4.
// ch2_GetMapDirectoryCount must report every map on the card, whatever the room.
TEST_F(Records, MapDirectoryLoadsUntilFull) {
  struct Case {
    int maps, room, already;
    U32 status;
    SINT count;
  } cases[] = {{10, 4, 0, CH2_DIRECTORY_FULL, 4}, {3, 4, 0, CH2_OK, 3}, {3, 4, 4, CH2_DIRECTORY_FULL, 4},
               {2, 4, 1, CH2_OK, 3}};
  for (const auto& c : cases) {
    const SINT id = chart_test::Open(MapCard(c.maps));
    std::vector<MAPHEADER2> headers(c.room);
    MAPDIRECTORY2 dir{0, c.room, headers.data()};
    // Clearing comes first and iNumOfMaps is set afterwards, so the already-used slots survive and
    // loading starts at slot c.already.
    ch2_ClearMapDirectory(&dir);
    dir.iNumOfMaps = c.already;
    CHARTCONFIG2 cfg{id, 0, 1};
    SINT count = -1, total = -1;
    U32 st = 0;
    ASSERT_TRUE(chart_test::Read([&] {
      st = ch2_LoadMapDirectory(&cfg, &dir, &count);
      ch2_GetMapDirectoryCount(&cfg, &total);
    }));
    EXPECT_EQ(c.status, st) << c.maps << "/" << c.room;
    EXPECT_EQ(c.count, count);
    EXPECT_EQ(c.maps, total);
    // Header fields are checked only when loading began at slot 0. Here the stored x resolution is
    // 256 times 16384, iMapId is the map's index on the card, and the device id is the opened
    // chart's id.
    if (c.already == 0) {
      EXPECT_EQ(100, headers[0].usMapCode);
      EXPECT_EQ(0, headers[0].iMapId);
      EXPECT_EQ(id, headers[0].iChartDeviceId);
      EXPECT_EQ(256 * 16384, headers[0].slResolutionX);
      EXPECT_EQ(1, headers[1].iMapId);
    }
    U_CHART_CACHE_vCloseAllChartFiles();
  }
}

// In the overflow case, resolution 131072 is 2^17, and 2^17 times 16384 is 2^31, which does not
// fit a signed 32-bit value. That gives CH2_OUT_OF_RANGE. 131071 times 16384 is 2147467264, which
// fits.
TEST_F(Records, MapHeaderFieldsAndLimits) {
  struct Case {
    const char* what;
    int32_t left, right, bottom, top, resX, resY;
    U32 status;
    SINT maxScale;
  } cases[] = {
      // 2^22 absolute pixels up: log2(2^22 / 512) = 13.
      {"plain", 0, 100000, 0, 100000, 256, 256, CH2_OK, 13},
      {"left edge beyond the world", -20038301, 0, 0, 100000, 256, 256, CH2_OK, 0},
      {"top beyond the Mercator limit", 0, 100000, 0, 15433200, 256, 256, CH2_OK, 0},
      {"resolution that overflows 32 bits", 0, 100000, 0, 100000, 131072, 256, CH2_OUT_OF_RANGE, 0},
      {"largest resolution that fits", 0, 100000, 0, 100000, 131071, 131071, CH2_OK, 21},
  };
  for (const auto& c : cases) {
    CardImage img;
    MapHeaderFields h;
    h.left = c.left, h.right = c.right, h.bottom = c.bottom, h.top = c.top, h.resX = c.resX, h.resY = c.resY;
    // Title and first-layer address take arbitrary values that ch2_ReadMapHeader must copy through
    // unchanged, checked after a CH2_OK read.
    h.title = 7;
    h.firstLayer = 1234;
    const UINT32 at = img.Here();
    img.Record(17, h.body());
    const SINT id = chart_test::Open(img);
    RECORDCONTEXT2 rc{};
    // The context starts at the record's start address, as a directory slot would hold it.
    SetRecordContext(&rc, id, at);
    MAPHEADER2 out{};
    U32 st = 0;
    ASSERT_TRUE(chart_test::Read([&] { st = ch2_ReadMapHeader(&rc, 3, &out); }));
    EXPECT_EQ(c.status, st) << c.what;
    EXPECT_EQ(c.maxScale, out.iMaxScale) << c.what;
    if (st == CH2_OK) {
      EXPECT_EQ(7, out.usMapTitle);
      EXPECT_EQ(1234u, out.ulAddrOfTheFirstMapLayerRec);
      EXPECT_EQ(14, out.sEnvLim.iMaxOvz);
      // A maximum scale of 0 (edges outside the world or the Mercator limit) comes with fixed
      // field values of 6 and -14. Otherwise the minimum field is the maximum divided by 2 to the
      // power of the maximum scale.
      if (c.maxScale == 0) {
        EXPECT_EQ(6.0, out.fMaxField) << c.what;
        EXPECT_EQ(-14.0, out.fMinField) << c.what;
      } else {
        // 100 km of Mercator y from the equator: 100502.478 m by hand.
        EXPECT_NEAR(100502.478, out.fMaxField, 0.01) << c.what;
        EXPECT_NEAR(out.fMaxField / (1 << c.maxScale), out.fMinField, 1e-3) << c.what;
      }
    }
    U_CHART_CACHE_vCloseAllChartFiles();
  }
}

// Overwriting the word at address 4 makes both ch2_ChartPresence and ch2_GetMapDirectoryCount
// return CH2_NOT_CHART_FILE for this image.
TEST_F(Records, NotAChartFileOrNotAHeader) {
  CardImage img;
  img.Patch32(4, 0x12345678);
  img.Record(4, Bytes().u32(8));
  const SINT id = chart_test::Open(img);
  CHARTCONFIG2 cfg{id, 0, 1};
  SINT count = 0;
  std::vector<MAPHEADER2> headers(2);
  MAPDIRECTORY2 dir{0, 2, headers.data()};
  ASSERT_TRUE(chart_test::Read([&] {
    EXPECT_EQ(CH2_NOT_CHART_FILE, ch2_ChartPresence(id));
    EXPECT_EQ(CH2_NOT_CHART_FILE, ch2_GetMapDirectoryCount(&cfg, &count));
  }));
  U_CHART_CACHE_vCloseAllChartFiles();
  // The second image is read as a chart, but its directory slot leads to no type-17 record.
  // Loading fails with CH2_NOT_MAP_HEADER and adds no map to dir.
  CardImage bad;
  bad.Record(4, Bytes().u32(8));  // points at itself: not a map header
  cfg.iChartId = chart_test::Open(bad);
  ASSERT_TRUE(chart_test::Read([&] { EXPECT_EQ(CH2_NOT_MAP_HEADER, ch2_LoadMapDirectory(&cfg, &dir, &count)); }));
  EXPECT_EQ(0, dir.iNumOfMaps);
}

// In ch2_GetPortPagesAddress, third argument 1 restarts at the first entry and 0 steps to the
// next. After 333 the call stops returning CH2_OK and leaves 0xFFFFFFFF in a. A card without a
// type-6 record gives CH2_NO_PORT_PAGES from both the load and the get.
TEST_F(Records, PortServicesDirectory) {
  const SINT id = chart_test::Open(MapCard(1));
  PORTPAGESCONTEXT2 pp{};
  UINT32 a = 0;
  std::vector<UINT32> seen;
  ASSERT_TRUE(chart_test::Read([&] {
    ASSERT_EQ(CH2_OK, ch2_LoadPortPagesDirectory(id, &pp));
    EXPECT_EQ(CH2_OK, ch2_GetPortPagesAddress(&pp, &a, 1));
    seen.push_back(a);
    while (ch2_GetPortPagesAddress(&pp, &a, 0) == CH2_OK) seen.push_back(a);
    EXPECT_EQ(0xFFFFFFFFu, a);
    EXPECT_EQ(CH2_OK, ch2_GetPortPagesAddress(&pp, &a, 1));  // starts again
    EXPECT_EQ(111u, a);
  }));
  EXPECT_EQ((std::vector<UINT32>{111, 222, 333}), seen);
  U_CHART_CACHE_vCloseAllChartFiles();
  CardImage none;
  const SINT id2 = chart_test::Open(none);
  ASSERT_TRUE(chart_test::Read([&] {
    EXPECT_EQ(CH2_NO_PORT_PAGES, ch2_LoadPortPagesDirectory(id2, &pp));
    EXPECT_EQ(CH2_NO_PORT_PAGES, ch2_GetPortPagesAddress(&pp, &a, 1));
  }));
}

}  // namespace
