// Recorded autopilot tracks on the chart: stored tracks with their marks and
// names, the track under the cursor, the offset arrows of a track being
// moved or copied, and the followed, contour and recording states as
// pictures (tests/golden/navoverlay/sternix_*.png); the arrow chosen for an
// offset, the pane test and the part still to travel as tables.
#include <cmath>
#include <cstring>
#include <vector>

#include "source/graphics/g_bitmap.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_keelar.h"
#include "source/nav/t_nav_sternix_cursor.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/startup/t_alarm.h"
#include "tests/navoverlay/overlay_rig.h"

namespace {


class OverlaySternix : public OverlayRig {
 protected:
  void SetUp() override {
    OverlayRig::SetUp();
    Set("SIUF", TRUE);
    L_MUTEX_LockWait(RES_NAV_DATA);
    *T_NAV_pSternixData() = ST_NAV_STERNIX_DATA{nullptr, FALSE, 0xFFFF, 0, STERNIX_TYPE_NONE, FALSE, {0, 0}};
    T_NAV_vResetMoveCopySternix();
    std::memset(T_NAV_KEELAR_pContourSternix(), 0, sizeof(STERNIX));
    L_MUTEX_Unlock(RES_NAV_DATA);
    g_pen.clear();
  }
  void TearDown() override {
    NAV_OVERLAY_vSetPenSink(nullptr);
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_pSternixData()->pSternix = nullptr;
    L_MUTEX_Unlock(RES_NAV_DATA);
    OverlayRig::TearDown();
  }

 public:
  // A track through the offsets (Mercator metres from the scene's centre).
  static STERNIX Track(const char* name, std::initializer_list<POINT> offsets, U32 colour, U32 style) {
    STERNIX s{};
    std::strncpy(s.tHeader.sName, name, sizeof s.tHeader.sName);
    s.tHeader.u32Color = colour;
    s.tHeader.u32Style = style;
    s.tHeader.u32Visible = 1;
    s.tHeader.u32DateTime = 1000;
    for (POINT o : offsets) s.aTrackPoints[s.tHeader.nCount++] = At(o.x, o.y);
    T_NAV_KEELAR_vCalculateLLURPoints(&s);
    return s;
  }
  static U16 Store(const STERNIX& s, bool visible = true) {
    const U16 slot = T_NAV_u16SternixAdd(&s);
    T_NAV_vSetSternixVisibility(slot, visible ? TRUE : FALSE);
    return slot;
  }
  static void Follow(STERNIX* s, STERNIX_TYPE type, U32 closest, BOOLEAN toStart, U16 wpt = 0xFFFF) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    ST_NAV_STERNIX_DATA* d = T_NAV_pSternixData();
    d->pSternix = s;
    d->eSternixType = type;
    d->u32ClosestTP = closest;
    d->bToStart = toStart;
    d->u16wpt = wpt;
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
};

// Two stored tracks, thin and wide, with their marks and names; a hidden one
// left out; the one under the cursor with its boxed name.
TEST_F(OverlaySternix, StoredTracksAndTheCursorTrack) {
  Store(Track("SX0001", {{-350, -200}, {-250, -120}, {-150, -160}, {-50, -60}, {20, -100}}, 2, 0));
  Store(Track("SX0002", {{100, 150}, {200, 220}, {300, 180}, {320, 60}}, 5, 1));
  Store(Track("HIDDEN", {{-300, 200}, {-100, 250}}, 3, 1), false);
  const U16 cursor = Store(Track("SX0004", {{-200, 50}, {-120, 90}, {-40, 40}}, 8, 0));
  SetU("ICIT", cursor);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  Golden(c, "sternix_tracks");
}

// The same tracks on a unit that never met an autopilot: none drawn.
TEST_F(OverlaySternix, NotWithoutAnAutopilotEverConnected) {
  Store(Track("SX0001", {{-350, -200}, {-250, -120}}, 2, 1));
  Set("SIUF", FALSE);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  Canvas ref(800, 600, kSea);
  NAV_VIEW_INFO nvr = Pane(ref, 12);
  NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
  T_NAV_bDeleteSternix(0, TRUE);
  NAVOVERLAY_vDrawChartOverlay(&nvr, TRUE, FALSE);
  EXPECT_EQ(c.pixels, ref.pixels);
}

// The offset arrows for IPID 181, -181, 7 and -7, left to right.
TEST_F(OverlaySternix, OffsetArrows) {
  Canvas c(1120, 280, kSea);
  const F32 offsets[4] = {181.0f, -181.0f, 7.0f, -7.0f};
  for (int i = 0; i < 4; ++i) {
    SetF("IPID", offsets[i]);
    NAV_VIEW_INFO nvi = Pane(c, 12, kCentre, POINT{140 + 280 * i, 140});
    T_NAV_vRenderMoveCopySternixOffsetArrow(&nvi, FALSE);
  }
  Golden(c, "sternix_offset_arrows");
}

TEST(OverlaySternixTables, OffsetArrowEntry) {
  const struct {
    F32 degrees;
    U32 entry;
  } cases[] = {{181.0f, 72}, {-181.0f, 0}, {7.0f, 37},  {-7.0f, 35},    {180.0f, 72},
               {-180.0f, 0}, {0.0f, 36},   {4.9f, 36},  {-4.9f, 36},    {180.9f, 72},
               {9.99f, 37},  {1e30f, 72},  {-1e30f, 0}, {NAN, 36}};
  for (const auto& k : cases) EXPECT_EQ(NAV_OVERLAY_u32OffsetArrowEntry(k.degrees), k.entry) << k.degrees;
  // Entry 36 points up, 54 to the right, 18 to the left.
  const struct {
    U32 entry;
    int dx, dy;  // a pixel of the head from the centre (rows downward)
  } dirs[] = {{36, 0, -110}, {54, 110, 0}, {18, -110, 0}, {0, 0, 110}, {72, 0, 110}};
  for (const auto& d : dirs) {
    const ICON* a = NAV_OVERLAY_pOffsetArrow(d.entry);
    ASSERT_NE(a, nullptr);
    Canvas c(264, 264, kSea);
    G_ICON_vPut(c.bmp(), a, POINT{0, 0});
    EXPECT_NE(c.at(132 + d.dx, 132 - d.dy), kSea) << "entry " << d.entry;
    EXPECT_EQ(c.at(132 - d.dx, 132 + d.dy), kSea) << "entry " << d.entry;
  }
  EXPECT_EQ(NAV_OVERLAY_pOffsetArrow(73), nullptr);
}

// A track whose box lies off the pane is reported as not displayed and
// converts no point; one on the pane is reported displayed.
TEST_F(OverlaySternix, DisplayedOnChart) {
  NAV_OVERLAY_vSetPenSink(&kPen);
  Canvas c(800, 600, kSea);
  NAV_VIEW_INFO nvi = Pane(c, 12);
  STERNIX far = Track("FAR", {{5000, 5000}, {5200, 5100}}, 2, 0);
  far.tHeader.u32DisplayedOnChart = 1;
  T_NAV_vRenderSternix(&far, &nvi, FALSE, TRUE, TRUE, FALSE);
  EXPECT_EQ(far.tHeader.u32DisplayedOnChart, 0u);
  EXPECT_TRUE(g_pen.empty());
  EXPECT_EQ(c.pixels, std::vector<U16>((size_t)c.pitch * 600, kSea));
  STERNIX near = Track("NEAR", {{-100, 0}, {100, 0}}, 2, 0);
  T_NAV_vRenderSternix(&near, &nvi, FALSE, FALSE, FALSE, FALSE);
  EXPECT_EQ(near.tHeader.u32DisplayedOnChart, 1u);
  EXPECT_EQ(g_pen.size(), 2u);
}

// The followed track: the way from the joining waypoint to the closest
// point, then the part still to travel: toward the start points 0 ... 3,
// forward points 3 ... 7. The pen calls after those of the whole track
// (one move, seven lines) tell.
TEST_F(OverlaySternix, PartStillToTravel) {
  const U16 wpt = AddWaypoint("JOIN", At(-300, 200));
  STERNIX s = Track("SX0001", {{-300, -100}, {-200, -50}, {-100, -80}, {0, -20}, {100, -60}, {200, 0}, {250, 80},
                               {300, 150}},
                    2, 0);
  const struct {
    BOOLEAN toStart;
    U32 from, to;
  } cases[] = {{TRUE, 0, 3}, {FALSE, 3, 7}};
  for (const auto& k : cases) {
    Follow(&s, STERNIX_TYPE_REGULAR, 3, k.toStart, wpt);
    NAV_OVERLAY_vSetPenSink(&kPen);
    g_pen.clear();
    Canvas c(800, 600, kSea);
    NAV_VIEW_INFO nvi = Pane(c, 12);
    T_NAV_vRenderRouteToSternix(&nvi, FALSE);
    NAV_OVERLAY_vSetPenSink(nullptr);
    // Whole track 8 calls, the way onto it 2, the part (to - from + 1).
    ASSERT_EQ(g_pen.size(), 8u + 2u + (k.to - k.from + 1)) << (k.toStart ? "toward the start" : "forward");
    const POINT wp{100, 500}, closest{400, 280};
    EXPECT_EQ(g_pen[8].x, wp.x);
    EXPECT_EQ(g_pen[8].y, wp.y);
    EXPECT_EQ(g_pen[9].x, closest.x);
    EXPECT_EQ(g_pen[9].y, closest.y);
    const POINT first = POINT{400 + s.aTrackPoints[k.from].x - kCentre.x, 300 + s.aTrackPoints[k.from].y - kCentre.y};
    EXPECT_EQ(g_pen[10].kind, 'm');
    EXPECT_EQ(g_pen[10].x, first.x);
    EXPECT_EQ(g_pen[10].y, first.y);
  }
}

// The three states of a followed track in pictures: regular (joined from a
// waypoint, forward), the traced contour with the way from where the boat
// began its segment, and a track being recorded with the line to the boat.
TEST_F(OverlaySternix, FollowedStates) {
  const U16 wpt = AddWaypoint("JOIN", At(-300, 200));
  STERNIX s = Track("SX0007", {{-300, -100}, {-200, -50}, {-100, -80}, {0, -20}, {100, -60}, {200, 0}, {250, 80},
                               {300, 150}},
                    6, 1);
  {
    Follow(&s, STERNIX_TYPE_REGULAR, 3, FALSE, wpt);
    Canvas c(800, 600, kSea);
    NAV_VIEW_INFO nvi = Pane(c, 12);
    NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
    Golden(c, "sternix_follow_regular");
  }
  {
    Follow(&s, STERNIX_TYPE_FTC, 5, FALSE);
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_pSternixData()->bValidBoatPos = TRUE;
    T_NAV_pSternixData()->ptBoatAtFTCSegStart = At(150, -250);
    L_MUTEX_Unlock(RES_NAV_DATA);
    Canvas c(800, 600, kSea);
    NAV_VIEW_INFO nvi = Pane(c, 12);
    NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
    Golden(c, "sternix_follow_contour");
  }
  {
    Follow(&s, STERNIX_TYPE_RECORDING, 0, FALSE);
    SetBoat(At(350, 250), 30.0f, 1.0f);
    Canvas c(800, 600, kSea);
    NAV_VIEW_INFO nvi = Pane(c, 12);
    NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
    Golden(c, "sternix_recording");
  }
}

// Recording without a fix: the recorded part with its start mark, and the
// fix-required error for the alarm task, on each pass.
TEST_F(OverlaySternix, RecordingWithoutAFix) {
  ASSERT_EQ(L_MBOX_DefineSema(M_ALARM, SEMA_MBOX_ALARM), lsSUCCESS);
  while (void* m = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(m);
  SetU("TALR", (U32)M_ALARM);
  STERNIX s = Track("SX0008", {{-300, -100}, {-200, -50}, {-100, -80}}, 6, 1);
  Follow(&s, STERNIX_TYPE_RECORDING, 0, FALSE);
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  for (int pass = 0; pass < 2; ++pass) {
    NAV_OVERLAY_vSetPenSink(&kPen);
    g_pen.clear();
    Canvas c(800, 600, kSea);
    NAV_VIEW_INFO nvi = Pane(c, 12);
    T_NAV_KEELAR_vRenderRecordingSternix(&nvi, FALSE);
    NAV_OVERLAY_vSetPenSink(nullptr);
    // The track only (no line to the boat) and its start mark.
    EXPECT_EQ(g_pen.size(), 3u);
    EXPECT_NE(c.at(100, 200), kSea) << "the start mark";
    int errors = 0;
    while (void* m = L_MBOX_Receive(M_ALARM)) {
      auto* a = static_cast<ALARM_SET_MESSAGE*>(m);
      if (a->header.Cmd == CMD_ID_SET_ALARM && a->pMessageString != nullptr &&
          std::strcmp(a->pMessageString, "GPS Fix required for this operation") == 0)
        ++errors;
      H_MEMORY_vDumpMail(m);
    }
    EXPECT_EQ(errors, 1) << "pass " << pass;
  }
  H_DATABASE_vDeleteEntry(FCID("TALR"));
}

}  // namespace
