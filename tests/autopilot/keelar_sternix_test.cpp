// Recorded tracks between the link's record and the stored track: the
// header fields each way, the points hash, the box, the names, and the
// records that do not fit a stored track.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "source/autopilot/t_keelar_sternix.h"
#include "source/common/u_crcst.h"
#include "source/lsvc/lsvc.h"

namespace {

GMSG_KELR_U_STERNIX Record(const char* name, std::vector<S32>& words) {
  GMSG_KELR_U_STERNIX g{};
  for (size_t i = 0; name[i] != '\0' && i < 12; ++i) g.uName[i] = (UCHAR16)name[i];
  g.u32UID_L = 0x89ABCDEF;
  g.u32UID_H = 0x6123;
  g.u32DateTime = 1000;
  g.u32LastUsed = 2000;
  g.u32TotalLength = 5280;
  g.u32Style = 1;
  g.u32Color = 17;
  g.u32ClosestPt = 3;
  g.u16distance = 123;
  g.u16bearing = 2755;
  g.s32OriginPtX = -558000000;
  g.s32OriginPtY = 270000000;
  g.daPoints = DYNAMIC_ARRAY{(S32)words.size(), words.empty() ? nullptr : words.data()};
  return g;
}

// Point i at 45 N + 400 i, 93 W + 600 i (degrees x 6,000,000).
std::vector<S32> Words(U32 n) {
  std::vector<S32> w;
  for (U32 i = 0; i < n; ++i) {
    w.push_back(-93 * 6000000 + 600 * (S32)i);
    w.push_back(45 * 6000000 + 400 * (S32)i);
  }
  return w;
}

TEST(KeelarSternix, ARecordBecomesAStoredTrack) {
  STERNIX s;
  struct CASE {
    const char* name;
    U32 points;
    const char* stored;
  } cases[] = {{"", 0, "U-ERR"}, {"LAKE", 3, "LAKE"}, {"TWELVECHARSX", 352, "TWELVECHARS"}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<S32> words = Words(c.points);
    const GMSG_KELR_U_STERNIX g = Record(c.name, words);
    ASSERT_TRUE(T_KEELAR_bGmsgToSternix(&g, &s));
    const STERNIX_HEADER& h = s.tHeader;
    EXPECT_EQ(std::string(h.sName, strnlen(h.sName, sizeof h.sName)), c.stored);
    EXPECT_EQ(h.nCount, c.points);
    EXPECT_EQ(h.u64UID, 0x00006123'89ABCDEFull);
    EXPECT_EQ(h.u32DateTime, 1000u);
    EXPECT_EQ(h.u32DateTimeLastUsed, 2000u);
    EXPECT_EQ(h.u32TotalLengthFt, 5280u);
    EXPECT_EQ(h.u32ClosestTP, 3u);
    EXPECT_EQ(h.u32ClosestDTG, 12u);
    EXPECT_EQ(h.u32ClosestBRG, 275u);
    EXPECT_EQ(h.ptOriginPt.x, -558000000);  // kept in link units
    EXPECT_EQ(h.ptOriginPt.y, 270000000);
    EXPECT_EQ(h.u32Visible, 1u);
    // The hash of the words as received, each fed most significant byte
    // first: the bitwise form of the check.
    EXPECT_EQ(h.u32PointsHash,
              U_CRCST_u32CalcPortable(0xFFFFFFFFu, reinterpret_cast<const U32*>(words.data()), (U32)words.size()));
    if (c.points == 0) {
      EXPECT_EQ(h.u32PointsHash, 0xFFFFFFFFu);
      EXPECT_EQ(h.ptLowerLeft.x, 0);
      EXPECT_EQ(h.ptUpperRight.y, 0);
    } else {
      EXPECT_EQ(h.ptLowerLeft.x, s.aTrackPoints[0].x);
      EXPECT_EQ(h.ptLowerLeft.y, s.aTrackPoints[0].y);
      EXPECT_EQ(h.ptUpperRight.x, s.aTrackPoints[c.points - 1].x);
      EXPECT_EQ(h.ptUpperRight.y, s.aTrackPoints[c.points - 1].y);
    }
  }
}

// A stored track's record carries its fields and its points back to within
// the metre the store keeps them in.
TEST(KeelarSternix, AStoredTrackGoesBackWithinAMetre) {
  std::vector<S32> words = Words(352);
  const GMSG_KELR_U_STERNIX in = Record("LAKE", words);
  STERNIX s;
  ASSERT_TRUE(T_KEELAR_bGmsgToSternix(&in, &s));
  GMSG_KELR_U_STERNIX out{};
  ASSERT_TRUE(T_KEELAR_bSternixToGmsg(&out, &s, TRUE, TRUE));
  ASSERT_EQ(out.daPoints.nMembers, 704);
  const auto* back = static_cast<const S32*>(out.daPoints.pData);
  for (size_t i = 0; i < words.size(); ++i) EXPECT_NEAR(back[i], words[i], 120) << i;
  EXPECT_EQ(out.uName[0], (UCHAR16)'L');
  EXPECT_EQ(out.u32UID_L, 0x89ABCDEFu);
  EXPECT_EQ(out.u32UID_H, 0x6123u);
  EXPECT_EQ(out.u32TotalLength, 5280u);
  EXPECT_EQ(out.u16distance, 0);  // not written
  H_MEMORY_vFree(out.daPoints.pData);

  // Without conversion (contours) the points go as they stand; without
  // points there is no block.
  GMSG_KELR_U_STERNIX raw{};
  ASSERT_TRUE(T_KEELAR_bSternixToGmsg(&raw, &s, TRUE, FALSE));
  EXPECT_EQ(static_cast<const S32*>(raw.daPoints.pData)[0], s.aTrackPoints[0].x);
  H_MEMORY_vFree(raw.daPoints.pData);
  GMSG_KELR_U_STERNIX bare{};
  ASSERT_TRUE(T_KEELAR_bSternixToGmsg(&bare, &s, FALSE, TRUE));
  EXPECT_EQ(bare.daPoints.nMembers, 0);
  EXPECT_EQ(bare.daPoints.pData, nullptr);
}

// Records that would overrun the 3072-byte track are refused whole.
TEST(KeelarSternix, RecordsThatDoNotFitAreRefused) {
  std::vector<S32> many = Words(353);
  std::vector<S32> odd = Words(3);
  odd.pop_back();
  std::vector<S32> two = Words(2);
  struct CASE {
    const char* name;
    GMSG_KELR_U_STERNIX g;
  } cases[] = {{"353 points", Record("BIG", many)},
               {"an odd count of point words", Record("ODD", odd)},
               {"a count without its words", Record("NONE", two)}};
  cases[2].g.daPoints.pData = nullptr;
  for (const CASE& c : cases) {
    STERNIX s;
    EXPECT_FALSE(T_KEELAR_bGmsgToSternix(&c.g, &s)) << c.name;
  }
  std::vector<S32> none;
  const GMSG_KELR_U_STERNIX g = Record("X", none);
  EXPECT_FALSE(T_KEELAR_bGmsgToSternix(&g, nullptr));
}

}  // namespace

namespace {

// A query list's distance: whole feet, truncated, never wrapped.
TEST(KeelarSternix, QueryDistancesAreClampedNotWrapped) {
  const struct {
    F64 feet;
    U16 listed;
  } cases[] = {{-1.0, 0}, {0.0, 0}, {12.9, 12}, {65534.99, 65534}, {65535.0, 65535}, {70000.0, 65535}, {1e12, 65535}};
  for (const auto& c : cases) EXPECT_EQ(T_KEELAR_u16QueryFeet(c.feet), c.listed) << c.feet;
}

}  // namespace

namespace {

// A received name need not end in a zero: twelve characters the code page
// lacks give "U-ERR", read no further than the record (the memory checker
// sees an overrun otherwise).
TEST(KeelarSternix, ANameWithoutItsZeroIsReadWithinTheRecord) {
  std::vector<UCHAR16> name(12, 0x4E00);  // exactly the record's twelve
  U8 text[12];
  KEELAR_vNameFromLink(text, name.data());
  EXPECT_STREQ(reinterpret_cast<const char*>(text), "U-ERR");
  std::vector<S32> none;
  GMSG_KELR_U_STERNIX g = Record("", none);
  for (UCHAR16& c : g.uName) c = 0x4E00;
  STERNIX s;
  ASSERT_TRUE(T_KEELAR_bGmsgToSternix(&g, &s));
  EXPECT_STREQ(s.tHeader.sName, "U-ERR");
}

}  // namespace
