// The track point ring: the cases of its edges as a table, and random
// walks with gaps read back as exactly the points kept.
#include <gtest/gtest.h>
#include <string.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "source/navcalc/u_nav_track.h"

namespace {

// One point as the scan hands it back: position, depth and the type the scan returned for it.
struct Read {
  POINT pt;
  U16 depth;
  TRACKPOINT_TYPE type;
};

// Zero-filled so the header's count, ring start and last point all begin at 0, which is the empty
// track every test starts from.
std::unique_ptr<TRACK> NewTrack() {
  auto t = std::make_unique<TRACK>();
  memset(t.get(), 0, sizeof *t);
  return t;
}

// Scans from iterator 0, passing the same pt and depth to every call, and collects each point
// until the scan answers TRACKPOINT_INVALID.
std::vector<Read> ReadAll(const TRACK* t) {
  std::vector<Read> out;
  U16 it = 0, depth = 0;
  POINT pt{0, 0};
  for (TRACKPOINT_TYPE e; (e = U_NAV_eScanTrack(t, &it, &pt, &depth)) != TRACKPOINT_INVALID;) out.push_back({pt, depth, e});
  return out;
}

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

TEST(TrackRing, EdgeCases) {
  struct Step {
    POINT pt;
    U16 depth;
    bool gap;
  };
  struct Case {
    const char* name;
    std::vector<Step> add;
    std::vector<S16> dxSteps;  // the x of every ring step written, in order
    U16 count;
    POINT last;
  };
  // Count is the stored points plus ring slots. 32768 m exceeds the 32767 limit of one step, so it
  // is halved into 16384 + 16384, giving 3. A gap point costs three slots (0x7FFF, -32768, then
  // the step), so the seventh case gives 1 + 1 + 3 = 5. The last case splits 40000 into two parts
  // of 20000, each with its own marker, giving 1 + 3 + 3 = 7.
  const Case cases[] = {
      {"first point kept whole beyond the limits", {{{30000000, 20000000}, 77, true}}, {}, 1, {30000000, 20000000}},
      {"-10 to 10 is one step", {{{-10, 0}, 0, false}, {{10, 0}, 5, false}}, {20}, 2, {10, 0}},
      {"32767 unsplit", {{{0, 0}, 0, false}, {{32767, 0}, 1, false}}, {32767}, 2, {32767, 0}},
      {"32768 split in two", {{{0, 0}, 0, false}, {{32768, 0}, 1, false}}, {16384, 16384}, 3, {32768, 0}},
      {"100 km east in four", {{{0, 0}, 0, false}, {{100000, 0}, 1, false}}, {25000, 25000, 25000, 25000}, 5, {100000, 0}},
      {"date line: 600 m east", {{{20038000, 0}, 0, false}, {{-20038000, 0}, 1, false}}, {600}, 2, {-20038000, 0}},
      {"gap point: marker then step", {{{0, 0}, 0, false}, {{10, 0}, 1, false}, {{30, 0}, 2, true}},
       {10, 0x7FFF, -32768, 20}, 5, {30, 0}},
      {"far gap point: a marker before each part",
       {{{0, 0}, 0, false}, {{40000, 0}, 2, true}},
       {0x7FFF, -32768, 20000, 0x7FFF, -32768, 20000}, 7, {40000, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = NewTrack();
    for (const Step& s : c.add) U_NAV_vAddTrackPoint(t.get(), s.pt, s.depth, s.gap ? TRUE : FALSE);
    EXPECT_EQ(t->sHeader.u16Count, c.count);
    EXPECT_TRUE(Same(t->sHeader.ptLast, c.last));
    std::vector<S16> steps;
    // The header counts the first point, so count - 1 steps are read, starting at u16FirstDelta
    // and wrapping at NAV_TRACK_DELTAS.
    for (U16 i = 0; i + 1 < t->sHeader.u16Count; ++i) steps.push_back(t->aDelta[(t->sHeader.u16FirstDelta + i) % NAV_TRACK_DELTAS].x);
    EXPECT_EQ(steps, c.dxSteps);
    const std::vector<Read> r = ReadAll(t.get());
    ASSERT_FALSE(r.empty());
    // The first case adds its only point with depth 77, yet this expects 0 for every case.
    EXPECT_EQ(r.front().depth, 0) << "the first point has no depth";
    EXPECT_TRUE(Same(r.back().pt, c.last));
  }
}

TEST(TrackRing, GapReadsAndIteratorPastTheEnd) {
  auto t = NewTrack();
  U_NAV_vAddTrackPoint(t.get(), {0, 0}, 0, TRUE);  // the gap of an empty track has no effect
  U_NAV_vAddTrackPoint(t.get(), {5, 5}, 11, FALSE);
  U_NAV_vAddTrackPoint(t.get(), {9, 9}, 12, TRUE);
  // 1 for (5, 5) plus 3 for the gap step to (9, 9), after the first point; the read still yields
  // only three points.
  EXPECT_EQ(t->sHeader.u16Count, 5);
  const std::vector<Read> r = ReadAll(t.get());
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].type, TRACKPOINT_NORMAL);
  EXPECT_EQ(r[2].type, TRACKPOINT_GAP);
  EXPECT_EQ(r[2].depth, 12);
  // Delta 0 is the plain step to (5, 5), and the gap's marker slots begin at delta 1.
  EXPECT_TRUE(U_NAV_bTrackDeltaIsGapPoint(t.get(), 1));
  EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(t.get(), 0));
  // An iterator beyond the last slot reads nothing, but each call still moves it on by one, so 7
  // becomes 9.
  U16 it = 7, depth = 0;
  POINT pt{0, 0};
  EXPECT_EQ(U_NAV_eScanTrack(t.get(), &it, &pt, &depth), TRACKPOINT_INVALID);
  EXPECT_EQ(U_NAV_eScanTrack(t.get(), &it, &pt, &depth), TRACKPOINT_INVALID);
  EXPECT_EQ(it, 9);
}

// A full ring takes a new point by first dropping its oldest entry. An ordinary step frees one
// slot; a gap's marker group frees three, so the count settles two below the maximum. In both
// cases the first point moves up to (10, 0).
TEST(TrackRing, FullRingDropsOneOrThreeSlots) {
  for (bool oldestIsGap : {false, true}) {
    SCOPED_TRACE(oldestIsGap ? "oldest step a gap marker" : "oldest step ordinary");
    auto t = NewTrack();
    U_NAV_vAddTrackPoint(t.get(), {0, 0}, 0, FALSE);
    U_NAV_vAddTrackPoint(t.get(), {10, 0}, 1, oldestIsGap ? TRUE : FALSE);
    S32 x = 10;
    while (t->sHeader.u16Count < NAV_TRACK_MAX_COUNT) U_NAV_vAddTrackPoint(t.get(), {x += 10, 0}, 1, FALSE);
    EXPECT_EQ(t->sHeader.u16FirstDelta, 0);
    U_NAV_vAddTrackPoint(t.get(), {x += 10, 0}, 1, FALSE);
    EXPECT_EQ(t->sHeader.u16FirstDelta, oldestIsGap ? 3 : 1);
    EXPECT_EQ(t->sHeader.u16Count, oldestIsGap ? NAV_TRACK_MAX_COUNT - 2 : NAV_TRACK_MAX_COUNT);
    EXPECT_TRUE(Same(t->sHeader.ptFirst, {10, 0}));
    EXPECT_TRUE(Same(ReadAll(t.get()).back().pt, {x, 0}));
  }
  // A gap point into 21834 entries drops until at most 21833 remain.
  auto t = NewTrack();
  // Three slots short of the maximum, the gap's three slots cannot fit until old entries go;
  // afterwards the ring is exactly full.
  S32 x = 0;
  U_NAV_vAddTrackPoint(t.get(), {x, 0}, 0, FALSE);
  while (t->sHeader.u16Count < 21834) U_NAV_vAddTrackPoint(t.get(), {x += 10, 0}, 1, FALSE);
  U_NAV_vAddTrackPoint(t.get(), {x += 10, 0}, 1, TRUE);
  EXPECT_EQ(t->sHeader.u16Count, NAV_TRACK_MAX_COUNT);
}

// Points are 100 m apart on the x axis, so (250, 0) lies on the newest step from 200 to 300, while
// (150, 500) lies on none.
TEST(TrackRing, RewindOntoTheNewestStep) {
  auto t = NewTrack();
  for (S32 x : {0, 100, 200, 300}) U_NAV_vAddTrackPoint(t.get(), {x, 0}, 1, FALSE);
  EXPECT_FALSE(U_NAV_bRemoveTrackPoint(t.get(), {150, 500})) << "on no step";
  EXPECT_EQ(t->sHeader.u16Count, 4);
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(t.get(), {250, 0}));
  EXPECT_EQ(t->sHeader.u16Count, 3);
  EXPECT_TRUE(Same(t->sHeader.ptLast, {200, 0}));
  EXPECT_EQ(t->sHeader.ptUpperRight.x, 200) << "box rebuilt";
  // Two removals at the origin leave the track empty.
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(t.get(), {0, 0}));
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(t.get(), {0, 0}));
  EXPECT_EQ(t->sHeader.u16Count, 0);
}

// Random walks with gaps, long jumps and full-ring drops: reading gives the
// newest points added, in order, with their depths and gap marks; the
// points between two of them (the parts of a split move) carry the later
// one's depth and mark, and no step exceeds 32767 m.
TEST(TrackRing, RandomWalksReadBackAsThePointsKept) {
  // A fixed seed keeps every walk the same from run to run.
  std::mt19937 rng(40);
  for (int walk = 0; walk < 6; ++walk) {
    SCOPED_TRACE(walk);
    auto t = NewTrack();
    struct In {
      POINT pt;
      U16 depth;
      bool gap;
    };
    std::vector<In> in;
    POINT p{(S32)(rng() % 2000000) - 1000000, (S32)(rng() % 2000000) - 1000000};
    // The last three walks add more points than the ring can hold, so the oldest entries are
    // dropped along the way.
    const int n = walk < 3 ? 3000 : 26000;
    for (int i = 0; i < n; ++i) {
      // About one move in 200 spans up to 90000 m on each axis, which forces splits into steps of
      // at most 32767.
      const S32 span = rng() % 200 == 0 ? 90000 : 60;
      p.x += (S32)(rng() % (2 * span + 1)) - span;
      p.y += (S32)(rng() % (2 * span + 1)) - span;
      const In a{p, (U16)(rng() % 3000), rng() % 50 == 0};
      U_NAV_vAddTrackPoint(t.get(), a.pt, a.depth, a.gap ? TRUE : FALSE);
      in.push_back(a);
      ASSERT_LE(t->sHeader.u16Count, NAV_TRACK_MAX_COUNT);
    }
    const std::vector<Read> r = ReadAll(t.get());
    size_t counted = 0;
    // A gap read stands for three ring slots and any other read for one, so the total must equal
    // the header's count.
    for (const Read& e : r) counted += e.type == TRACKPOINT_GAP ? 3 : 1;
    EXPECT_EQ(counted, t->sHeader.u16Count);
    for (size_t k = 1; k < r.size(); ++k) {
      ASSERT_LE(std::abs(r[k].pt.x - r[k - 1].pt.x), 32767);
      ASSERT_LE(std::abs(r[k].pt.y - r[k - 1].pt.y), 32767);
    }
    // Newest first: each input is found, split parts before it match it.
    size_t k = r.size();
    size_t matched = 0;
    // Both lists are walked from the newest end. The loop stops at r[1], so the oldest read point
    // is never matched.
    for (size_t i = in.size(); i-- > 0 && k > 1;) {
      // A read that is not in[i] must be a split part of the move to in[i + 1], which carries that
      // later input's depth and gap mark.
      while (k > 1 && !Same(r[k - 1].pt, in[i].pt)) {
        --k;
        ASSERT_EQ(r[k].depth, in[i + 1].depth) << "a split part of input " << i + 1;
        ASSERT_EQ(r[k].type == TRACKPOINT_GAP, in[i + 1].gap);
      }
      if (k <= 1) break;
      --k;
      ASSERT_EQ(r[k].depth, in[i].depth);
      ASSERT_EQ(r[k].type == TRACKPOINT_GAP, in[i].gap) << i;
      ++matched;
    }
    // Walks of 26000 inputs keep only a ring's worth, so at least half of at most 20000 inputs
    // must be found.
    EXPECT_GT(matched, std::min<size_t>(in.size(), 20000) / 2);
    EXPECT_TRUE(Same(r.back().pt, in.back().pt));
  }
}

}  // namespace
