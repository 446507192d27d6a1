// Aerial-photo index queries: zoom limits, batches of ten, image files
// missing from the card, group boxes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "source/chartengine/ap_index.h"
#include "tests/chartengine/chart_file_env.h"

using chartcard::Bytes;
using chartcard::CardImage;

namespace {

// Photo holds a box given as left, bottom, right and top, the zoom range lower to upper, and the
// image file name.
struct Photo {
  int32_t l, b, r, t;
  uint32_t lower, upper;
  std::string name;
};

// An index whose information record is at address 0 with the magic at 4.
SINT Index(const std::vector<Photo>& photos, const std::vector<std::pair<size_t, Bytes>>& before = {}) {
  CardImage img{CardImage::Empty{}};
  Bytes info;
  // The information record is padded to 130 bytes after the 32-bit magic.
  info.u32(AP_MAGIC);
  while (info.size() < 130) info.u8(0);
  img.Record(16, info, 1);
  // This record holds a 32-bit placeholder. Patch32 then sets it to the current end of the image,
  // so it points at the first record that follows.
  const uint32_t first = img.Record(4, Bytes().u32(0));
  img.Patch32(first, img.Here());
  // Any extra records in before are written just ahead of photo i, so a test can place group
  // records among the photos.
  for (size_t i = 0; i < photos.size(); i++) {
    for (const auto& [at, record] : before)
      if (at == i) img.Record(19, record);
    const Photo& p = photos[i];
    Bytes b;
    // The upper zoom limit is written before the lower one.
    b.u32(0).s32(p.l).s32(p.b).s32(p.r).s32(p.t).u32(0).u32(100).u32(100).u32(0).u32(p.upper).u32(p.lower).u32(0).u32(0);
    b.u8(2);
    for (int k = 0; k < 32; k++) b.u8(0x55);
    // The name is stored as a one-byte length followed by its characters.
    b.u8((uint32_t)p.name.size()).text(p.name);
    img.Record(17, b);
  }
  // An empty type-0 record ends the chain.
  img.Record(0, Bytes());
  return chart_test::Open(img, "t.ap");
}

class Photos : public ::testing::Test {
 protected:
  // Only A.JPG and B.JPG exist on the card. Any other name a photo uses counts as missing for the
  // in-device queries.
  void SetUp() override {
    const std::string top = chart_test::Root() + "/mnt/mmc0/ZAVIDODA/CHARTS/TOPDOWN";
    std::filesystem::create_directories(top);
    for (const char* n : {"A.JPG", "B.JPG"}) std::ofstream(top + "/" + n) << "jpeg";
  }
  void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }

  // The names the query gives, and its status.
  static std::vector<std::string> Names(const AP_TOPDOWN_INFO_PHOTOS& p) {
    std::vector<std::string> n;
    for (int i = 0; i < p.iNoOfPhotos; i++) n.push_back((const char*)p.sAp_TopDown_Info[i].ucFilePath);
    return n;
  }
  AP_TOPDOWN_INFO_PHOTOS photos_{};
  AP_SECTIONCONTEXT section_{};
};

TEST_F(Photos, ZoomLimitsOfTheRangesLevel) {
  // Range 512 m: level floor(3.5 + 9) = 12.
  const SINT id = Index({{0, 0, 100, 100, 10, 14, "A.JPG"}, {0, 0, 100, 100, 13, 16, "B.JPG"},
                         {0, 0, 100, 100, 12, 12, "A.JPG"}, {5000, 5000, 6000, 6000, 0, 20, "A.JPG"}});
  const AP_CHARTCONFIG cfg{id};
  ASSERT_TRUE(chart_test::Read([&] {
    // The photo at 5000 lies outside the 0 to 1000 view, and B's levels 13 to 16 do not include
    // 12. So both A photos are returned in index order, the first with lower range 10.
    EXPECT_EQ(AP_OK, ap_GetBestTopdownPhotosInfoInViewInDevice(id, &cfg, 1, 512, 0, 0, 1000, 1000, &section_, &photos_));
    EXPECT_EQ((std::vector<std::string>{"A.JPG", "A.JPG"}), Names(photos_));
    EXPECT_EQ(10u, photos_.sAp_TopDown_Info[0].usLowerRange);
    EXPECT_EQ(100, photos_.sAp_TopDown_Info[0].sAreaCovered.sUpperRight.ilatitude);
    // Range 8192: level 16.
    EXPECT_EQ(AP_OK, ap_GetBestTopdownPhotosInfoInView(id, &cfg, 1, 8192, 0, 0, 1000, 1000, &section_, &photos_));
    // At level 16, only B's range 13 to 16 matches among the in-view photos.
    EXPECT_EQ((std::vector<std::string>{"B.JPG"}), Names(photos_));
    EXPECT_EQ(AP_NO_PHOTO, ap_GetBestTopdownPhotosInfoInView(id, &cfg, 1, 2, 0, 0, 1000, 1000, &section_, &photos_));
  }));
}

TEST_F(Photos, ElevenPhotosComeInTwoCalls) {
  std::vector<Photo> eleven;
  // The eleven photos are 5 units wide and 10 apart, all inside the view and valid at every level
  // used.
  for (int i = 0; i < 11; i++) eleven.push_back({i * 10, 0, i * 10 + 5, 5, 0, 20, "P" + std::to_string(i)});
  const SINT id = Index(eleven);
  const AP_CHARTCONFIG cfg{id};
  ASSERT_TRUE(chart_test::Read([&] {
    const AP_VIEW_QUERY q{0, 0, 1000, 1000, &section_, &photos_};
    // A first call (argument 1) starts from the beginning. Ten photos fill the table, so the
    // status is AP_TABLE_FULL.
    EXPECT_EQ(AP_TABLE_FULL, ap_GetTopdownPhotosInfoInView(id, &cfg, 1, &q));
    EXPECT_EQ(10, photos_.iNoOfPhotos);
    // A follow-up call (argument 0) resumes from section_ and returns the eleventh photo. The next
    // entry index then stands past it, at 11.
    EXPECT_EQ(AP_OK, ap_GetTopdownPhotosInfoInView(id, &cfg, 0, &q));
    EXPECT_EQ((std::vector<std::string>{"P10"}), Names(photos_));
    EXPECT_EQ(11, section_.usNextEntryIndex);
    // Asking for 20 handles overflows the table, while asking for 3 returns exactly 3 with AP_OK.
    EXPECT_EQ(AP_TABLE_FULL, ap_GetAllTopDownHandles(id, &cfg, 1, 20, &section_, &photos_));
    EXPECT_EQ(AP_OK, ap_GetAllTopDownHandles(id, &cfg, 1, 3, &section_, &photos_));
    EXPECT_EQ(3, photos_.iNoOfPhotos);
  }));
}

TEST_F(Photos, ImageFilesMissingFromTheCard) {
  const SINT id = Index({{0, 0, 10, 10, 0, 20, "A.JPG"}, {0, 0, 10, 10, 0, 20, "GONE.JPG"}});
  const AP_CHARTCONFIG cfg{id};
  ASSERT_TRUE(chart_test::Read([&] {
    const AP_VIEW_QUERY q{0, 0, 1000, 1000, &section_, &photos_};
    // The in-device variants drop GONE.JPG because the card has no such file. The plain query
    // keeps it.
    ap_GetTopdownPhotosInfoInViewInDevice(id, &cfg, 1, &q);
    EXPECT_EQ((std::vector<std::string>{"A.JPG"}), Names(photos_));
    ap_GetTopdownPhotosInfoInView(id, &cfg, 1, &q);
    EXPECT_EQ((std::vector<std::string>{"A.JPG", "GONE.JPG"}), Names(photos_));
    ap_GetTopDownHandlesInDevice(id, &cfg, 1, 10, &section_, &photos_);
    EXPECT_EQ((std::vector<std::string>{"A.JPG"}), Names(photos_));
  }));
}

TEST_F(Photos, GroupBoxesAndBadRecords) {
  // A group left of the view whose content would fail the query if read.
  CardImage img{CardImage::Empty{}};
  Bytes info;
  info.u32(AP_MAGIC);
  while (info.size() < 130) info.u8(0);
  img.Record(16, info, 1);
  const uint32_t first = img.Record(4, Bytes().u32(0));
  img.Patch32(first, img.Here());
  // The group's box spans -5000 to -4000. Its 32-bit end field sits 16 bytes in, after the four
  // box values, and is patched below to point just past the type-5 record. A query whose view
  // misses the box therefore jumps over that record.
  const uint32_t group = img.Record(19, Bytes().s32(-5000).s32(0).s32(-4000).s32(1000).u32(0));
  // This record lies inside the group and would give AP_BAD_RECORD if the query read it.
  img.Record(5, Bytes().u32(0));
  img.Patch32(group + 16, img.Here());
  // A group whose end lies behind it is not followed back (the query would
  // never end): its content is read instead.
  const uint32_t back = img.Record(19, Bytes().s32(-5000).s32(0).s32(-4000).s32(1000).u32(0));
  // The end address is set to a point before this group, so the group's content, photo C, is read
  // instead.
  img.Patch32(back + 16, first - 4);
  img.Record(17, Bytes().u32(0).s32(0).s32(0).s32(10).s32(10).u32(0).u32(1).u32(1).u32(0).u32(20).u32(0).u32(0).u32(0)
                     .u8(0).u8(1).text("C"));
  img.Record(0, Bytes());
  const SINT id = chart_test::Open(img, "g.ap");
  const AP_CHARTCONFIG cfg{id};
  ASSERT_TRUE(chart_test::Read([&] {
    AP_VIEW_QUERY q{0, 0, 1000, 1000, &section_, &photos_};
    // The view from 0 misses both group boxes. The first group is jumped over and only C is found.
    EXPECT_EQ(AP_OK, ap_GetTopdownPhotosInfoInView(id, &cfg, 1, &q));
    EXPECT_EQ((std::vector<std::string>{"C"}), Names(photos_));
    q.x1 = -4500;  // the view reaches into the group
    // Once the view reaches into the first group, its content is read and the type-5 record gives
    // AP_BAD_RECORD.
    EXPECT_EQ(AP_BAD_RECORD, ap_GetTopdownPhotosInfoInView(id, &cfg, 1, &q));
    AP_INFORMATION information{};
    // Chart information is still given for an index that contains a bad record.
    EXPECT_EQ(AP_OK, ap_ChartInfo(id, &information));
  }));
  const SINT chart = chart_test::Open(CardImage(), "z.zv2");
  // A file built by a default CardImage is not an aerial-photo index.
  ASSERT_TRUE(chart_test::Read([&] { EXPECT_EQ(AP_NOT_INDEX_FILE, ap_ChartPresence(chart)); }));
}

}  // namespace
