// The tile ring around the boat with a receiver answering in the test's
// thread: slot corners, the fetch order of the first round, a tile without
// data, the service area's edge, moves within and beyond the reference
// corner, the refresh after 90 s, the failure path and a late reply of a
// fetch cut off by a lost unit.
#include <gtest/gtest.h>

#include <algorithm>

#include "source/common/u_convert.h"
#include "source/platform/platform.h"
#include "tests/support/clock_pump.h"
#include "tests/weather/satwx_receiver_fake.h"

namespace {

using Corner = std::pair<int, int>;



// The corners of the slots as the ring holds them.
Corner SlotCorner(int i) {
  const DATA_TILE& t = T_SATWX_DATA_pRing()[i];
  return {(int)t.posStart.lat, (int)t.posStart.lon};
}

// Slot numbers of a list of requested corners.
std::vector<int> Slots(const std::vector<Corner>& tiles) {
  std::vector<int> out;
  for (const Corner& c : tiles) {
    int slot = -1;
    for (int i = 0; i < SATWX_RING_TILES; ++i) {
      if (SlotCorner(i) == c) slot = i;
    }
    out.push_back(slot);
  }
  return out;
}

class TileRing : public ::testing::Test {
 protected:
  void SetUp() override {
    PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
    SATWX_TEST_vStartTask();
  }
  void TearDown() override {
    SATWX_TEST_vEndTask();
    PLATFORM_vTestClockDisable();
  }
  // The boat placed, then the unit found: the ring is assigned at once.
  void FoundAt(double lat, double lon) {
    SATWX_TEST_vPutBoat(lat, lon);
    SATWX_TEST_vFound(true);
    TEST_vDrainAccessoryMail(M_SATWX);
  }
  // The new-data notices sent to the view task, as slot numbers.
  static std::vector<int> NewData() {
    std::vector<int> out;
    while (void* p = L_MBOX_Receive(M_SATWX)) {
      const auto* g = static_cast<const GENERIC_MESSAGE*>(p);
      if (g->Cmd == CMD_ID_SATWX_OVERLAY_NEW_DATA) {
        out.push_back((int)static_cast<const MSG_SATWX_OVERLAY_NEW_DATA*>(p)->u32DataIdx);
      }
      H_MEMORY_vFree(p);
    }
    return out;
  }
  SatwxFakeReceiver rx;
};

TEST_F(TileRing, SlotCornersFollowTheReferenceCorner) {
  struct {
    double lat, lon;
    int slot;
    Corner corner;
    int resolution;
  } const cases[] = {
      {40.3, -91.3, 0, {41, -92}, 16},   {40.3, -91.3, 36, {47, -92}, 16},
      {40.3, -91.3, 76, {35, -82}, 16},  {40.3, -91.3, 63, {47, -102}, 16},
      {-0.5, -91.3, 0, {0, -92}, 16},    // trunc toward zero: -0.5 + 1 gives 0
      {40.3, -125.3, 63, {47, -136}, 0}, // west of the service area
      {40.3, -125.3, 49, {47, -134}, 0}, {40.3, -125.3, 27, {43, -132}, 16},
      {73.5, -91.3, 36, {80, -92}, 0},   // north of it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat << ", " << c.lon << " slot " << c.slot);
    T_SATWX_DATA_vResetRing();
    SATWX_TEST_vPutBoat(c.lat, c.lon);
    T_SATWX_DATA_vInitInfoBoxData();
    TEST_vDrainAccessoryMail(SatwxFakeReceiver::LINK);
    EXPECT_EQ(c.corner, SlotCorner(c.slot));
    EXPECT_EQ(c.resolution, T_SATWX_DATA_pRing()[c.slot].u8Resolution);
  }
}

TEST_F(TileRing, FirstRoundFetchesEverySlotInOrderWith64Parts) {
  FoundAt(40.3, -91.3);
  rx.Run();
  std::vector<int> expected(SATWX_RING_TILES);
  for (int i = 0; i < SATWX_RING_TILES; ++i) expected[i] = i;
  EXPECT_EQ(expected, Slots(rx.tiles));
  EXPECT_EQ((size_t)SATWX_RING_TILES * SATWX_TILE_PARTS, rx.parts.size());
  for (size_t k = 0; k < rx.parts.size(); ++k) ASSERT_EQ((int)(k % SATWX_TILE_PARTS), rx.parts[k]);
  EXPECT_EQ(expected, NewData());
  for (int i = 0; i < SATWX_RING_TILES; ++i) EXPECT_TRUE(T_SATWX_DATA_pRing()[i].flags.bValid) << i;
  EXPECT_FALSE(T_SATWX_DATA_pReadBlockControl()->busy);
}

TEST_F(TileRing, CellsLandInColumnAndRowOfTheirPart) {
  rx.cell = [](int lat16, int lon16) { return std::pair<U16, U16>{(U16)(lat16 & 0xFFFF), (U16)(lon16 & 0xFFFF)}; };
  FoundAt(40.3, -91.3);
  rx.Run(1 + 2 * SATWX_TILE_PARTS);  // slot 0 complete
  const DATA_TILE& t = T_SATWX_DATA_pRing()[0];
  ASSERT_TRUE(t.flags.bValid);
  for (int c : {0, 1, 17, 31}) {
    for (int r : {0, 5, 31}) {
      EXPECT_EQ((U16)(41 * 16 - r), t.aData[c][r].u16CurrentData) << c << "," << r;
      EXPECT_EQ((U16)(-92 * 16 + c), t.aData[c][r].u16AdvisoryData) << c << "," << r;
    }
  }
}

TEST_F(TileRing, TileWithoutDataIsAskedAgainAfterTheOthers) {
  rx.noData.insert({41, -90});  // slot 7
  FoundAt(40.3, -91.3);
  // The round, then the tile without data asked again and again: a bound.
  rx.Run(SATWX_RING_TILES * (1 + SATWX_TILE_PARTS) + 2 * 5);
  const std::vector<int> slots = Slots(rx.tiles);
  std::vector<int> expected;
  for (int i = 0; i < SATWX_RING_TILES; ++i) expected.push_back(i);
  expected.insert(expected.end(), 5, 7);
  EXPECT_EQ(expected, std::vector<int>(slots.begin(), slots.begin() + (long)expected.size()));
  EXPECT_FALSE(T_SATWX_DATA_pRing()[7].flags.bValid);
  const std::vector<int> sent = NewData();
  EXPECT_EQ(sent.end(), std::find(sent.begin(), sent.end(), 7));
}

TEST_F(TileRing, SlotsOutsideTheServiceAreaAreNeverAsked) {
  FoundAt(40.3, -125.3);
  rx.Run();
  for (const Corner& c : rx.tiles) EXPECT_GE(c.second, -132) << c.first << "," << c.second;
  int inArea = 0;
  for (int i = 0; i < SATWX_RING_TILES; ++i) inArea += T_SATWX_DATA_pRing()[i].u8Resolution != 0;
  EXPECT_EQ((size_t)inArea, rx.tiles.size());
  EXPECT_LT(inArea, SATWX_RING_TILES);
}

TEST_F(TileRing, MovesWithinTheReferenceCornerStartNothing) {
  FoundAt(40.3, -91.3);
  rx.Run();
  rx.tiles.clear();
  SATWX_TEST_vPutBoat(40.9, -91.05);
  SATWX_TEST_vHandleOwnMail();
  EXPECT_EQ(0, rx.Run());
}

TEST_F(TileRing, ReassignmentDuringAFetchAbandonsIt) {
  FoundAt(40.3, -91.3);
  rx.Run(1 + 10);  // slot 0's request and ten parts
  SATWX_TEST_vPutBoat(42.3, -91.3);  // two degrees north
  SATWX_TEST_vHandleOwnMail();
  ASSERT_TRUE(T_SATWX_DATA_pRing()[0].flags.bAbort);
  const size_t before = rx.tiles.size();
  rx.Run();
  // The old fetch stopped at its next part; the new ring starts from slot 0.
  ASSERT_GT(rx.tiles.size(), before);
  EXPECT_EQ(Corner(43, -92), rx.tiles[before]);
  EXPECT_EQ(0, Slots({rx.tiles[before]})[0]);
  for (int i = 0; i < SATWX_RING_TILES; ++i) EXPECT_TRUE(T_SATWX_DATA_pRing()[i].flags.bValid) << i;
}

TEST_F(TileRing, RefreshComes90SecondsAfterTheFetchStarted) {
  FoundAt(40.3, -91.3);
  rx.Run();
  rx.tiles.clear();
  // Every slot was stamped within the same test-clock millisecond range.
  PLATFORM_vTestClockAdvanceMs(SATWX_REFRESH_MS - 1000);
  T_SATWX_DATA_vHandleTimer();
  TEST_vDrainAccessoryMail(M_NMEA);
  rx.Run();
  EXPECT_TRUE(rx.tiles.empty());
  PLATFORM_vTestClockAdvanceMs(1001);
  T_SATWX_DATA_vHandleTimer();
  rx.Run();
  // The poll tick starts the last due slot; completions go on from there.
  ASSERT_FALSE(rx.tiles.empty());
  EXPECT_EQ(SATWX_RING_TILES - 1, Slots(rx.tiles)[0]);
  EXPECT_EQ((size_t)SATWX_RING_TILES, rx.tiles.size());
}

TEST_F(TileRing, FailedFetchGoesOnWithTheLowestDueSlot) {
  FoundAt(40.3, -91.3);
  rx.Run(1 + 3);
  rx.lose = 3;  // part 3 of slot 0 times out three times
  {
    ClockPump pump;  // the pauses between tries
    rx.Run(3);
  }
  rx.Run(1);  // the next request
  ASSERT_GE(rx.tiles.size(), 2u);
  EXPECT_EQ(1, Slots({rx.tiles[1]})[0]);
  EXPECT_FALSE(T_SATWX_DATA_pRing()[0].flags.bValid);
  EXPECT_FALSE(T_SATWX_DATA_pRing()[0].flags.bUpdate);
}

// A part read of a fetch that a lost and found unit cut off comes back
// late: it is dropped, not stored in the slot of the fetch that replaced it.
TEST_F(TileRing, LateReplyOfACutOffFetchIsDropped) {
  rx.cell = [](int, int) { return std::pair<U16, U16>{0x0C00, 0x8000}; };
  FoundAt(40.3, -91.3);
  rx.Run(1 + 4);
  TEST_ACC_REQUEST late;
  ASSERT_TRUE(TEST_bNextAccessoryRequest(SatwxFakeReceiver::LINK, &late));  // part 4, held
  SATWX_TEST_vFound(false);
  SATWX_TEST_vFound(true);
  TEST_vDrainAccessoryMail(M_SATWX);
  rx.Run(1 + 4);  // the new fetch of slot 0, parts 0-3
  TEST_vFillAccessoryReply(late, SATWX_ADDRESS, [](U16) { return (U16)0x0A00; });
  T_SATWX_DATA_vHandleMessage(late.m);
  rx.Run();
  const DATA_TILE& t = T_SATWX_DATA_pRing()[0];
  ASSERT_TRUE(t.flags.bValid);
  for (int k = 0; k < 32 * 32; ++k) ASSERT_EQ(0x0C00, t.aData[k / 32][k % 32].u16CurrentData) << k;
  EXPECT_EQ((size_t)(4 + SATWX_RING_TILES * SATWX_TILE_PARTS), rx.parts.size());
}

// A move of the boat assigns the ring afresh only while the receiver answers:
// not during a download, and not from a notice left over from before a loss.
TEST_F(TileRing, MovesAreFollowedOnlyWhileTheReceiverIsFound) {
  FoundAt(40.3, -91.3);
  rx.Run();
  T_SATWX_DATA_vSetAccessoryStatus(ACCESSORY_PROGRAMMING);
  SATWX_TEST_vPutBoat(44.3, -95.3);
  SATWX_TEST_vHandleOwnMail();
  EXPECT_EQ(Corner(41, -92), SlotCorner(0)) << "during a download";
  T_SATWX_DATA_vSetAccessoryStatus(ACCESSORY_FOUND);
  SATWX_TEST_vPutBoat(42.3, -93.3);
  SATWX_TEST_vFound(false);
  SATWX_TEST_vHandleOwnMail();
  EXPECT_NE(Corner(43, -94), SlotCorner(0)) << "after the receiver was lost";
  SATWX_TEST_vPutBoat(40.3, -91.3);
  FoundAt(40.3, -91.3);
  TEST_vDrainAccessoryMail(SatwxFakeReceiver::LINK);
  ASSERT_EQ(Corner(41, -92), SlotCorner(0));
  SATWX_TEST_vPutBoat(44.3, -95.3);
  SATWX_TEST_vHandleOwnMail();
  EXPECT_EQ(Corner(45, -96), SlotCorner(0)) << "found";
}

}  // namespace
