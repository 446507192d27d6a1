// A waypoint record of the autopilot as a waypoint of the unit: the name
// within its twelve characters ("U-ERR" when empty), the kind without the
// hidden and not-shared bits, the position in Mercator metres, and a
// position beyond the chart's latitudes refused.
#include <gtest/gtest.h>

#include <string>

#include "source/autopilot/t_keelar_stayvo.h"
#include "source/navcalc/nv_calc.h"

namespace {

TEST(KeelarStayvo, AWaypointRecordBecomesAWaypoint) {
  struct CASE {
    const char* name;
    U8 status;
    S32 lat;  // degrees x 6,000,000
    bool converts;
    const char* stored;
    U8 kind;
  } cases[] = {{"", 2, 45 * 6000000, true, "U-ERR", 2},
               {"TWELVECHARSX", 0xC1, 45 * 6000000 + 60000, true, "TWELVECHARS", 1},
               {"NORTH", 1, 85 * 6000000, false, "NORTH", 1}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    GMSG_KELR_U_WAYPOINT g{};
    for (size_t i = 0; c.name[i] != '\0' && i < 12; ++i) g.uName[i] = (UCHAR16)c.name[i];
    g.u32DateTime = 1234;
    g.u16depth = 346;
    g.u8icon = 3;
    g.u8status = c.status;
    g.s32coordX = -93 * 6000000;
    g.s32coordY = c.lat;
    WAYPOINT w;
    EXPECT_EQ(T_KEELAR_bGmsgToWaypoint(&g, &w) != FALSE, c.converts);
    EXPECT_EQ(std::string(w.sName, strnlen(w.sName, sizeof w.sName)), c.stored);
    EXPECT_EQ(w.u8Status(), c.kind);
    EXPECT_EQ(w.u8Bits & ~WP_STATUS_MASK, 0) << "neither hidden nor locked";
    EXPECT_EQ(w.u8Icon, 3);
    EXPECT_EQ(w.u16Depth, 346);
    EXPECT_EQ(w.u32DateTime, 1234u);
    if (!c.converts) continue;
    const POSITION pos{(double)c.lat / 6000000.0, -93.0};
    POINT want{};
    ASSERT_EQ(nv_DegrToMeter(&pos, &want), NV_SUCCESS);
    EXPECT_EQ(w.pt.x, want.x);
    EXPECT_EQ(w.pt.y, want.y);
  }
}

}  // namespace
