// Routes and contours the autopilot simulator (tools/keelar-sim.py) starts
// in the running unit: a route followed (its points stored, the route
// travelled as the unit's current route), announced again while under way
// (answered, nothing changed), one of 51 points refused, an update that
// drops the third of five points, the route's cancel; a point added while
// the boat holds position starts a route at the held waypoint; a contour
// followed, reversed (0xA0: reversal before extension) and offset.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/keelar_sim.h"
#include "tests/support/own_address.h"
#include "tests/support/unit_session.h"

namespace {

std::string Points(int n, double from) {
  std::string out;
  for (int i = 0; i < n; ++i) out += " P" + std::to_string(i + 1) + ":" + std::to_string(from + 0.001 * i);
  return out;
}

TEST(ProgramAutopilotRoutes, RoutesTheAutopilotFollowsUpdatesAndExtends) {
  CUnitSession unit;
  const STARTED started = StartUnit(unit);
  CAutopilot sim(unit.Folder() + "/autopilot.log", started.address, "2.1");
  ASSERT_TRUE(Authenticated(unit, sim));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: navigation by the autopilot allowed", kAnswerMs)) << unit.Output();

  ASSERT_TRUE(sim.Say("follow-route TRIP 0 0 A:45.01 B:45.02 C:45.03 D:45.04 E:45.05"));
  ASSERT_TRUE(SimLogged(unit, sim, "received FOLLOW_ROUTE_ACK 0x0001")) << sim.Log();
  ASSERT_TRUE(unit.WaitForLine("KEELAR: the autopilot follows route \"TRIP\" of 5 points toward its end, route ",
                               kAnswerMs))
      << unit.Output();
  const std::string out = unit.Output();
  const size_t at = out.find("follows route \"TRIP\"");
  EXPECT_NE(out.substr(at, out.find('\n', at) - at).find(", temporary"), std::string::npos)
      << "unknown points make the route temporary: " << out;

  // Announced again while under way: answered, nothing else.
  ASSERT_TRUE(sim.Say("follow-route OTHER 0x4000 0 X:45.06"));
  ASSERT_TRUE(SimLogged(unit, sim, "received FOLLOW_ROUTE_ACK 0x0001", kAnswerMs, 2)) << sim.Log();
  EXPECT_EQ(unit.Output().find("\"OTHER\""), std::string::npos) << unit.Output();

  // A record of 51 points is refused whole.
  ASSERT_TRUE(sim.Say("follow-route LONG 0 0" + Points(51, 45.1)));
  ASSERT_TRUE(SimLogged(unit, sim, "received FOLLOW_ROUTE_ACK 0x0002")) << sim.Log();
  EXPECT_TRUE(unit.WaitForLine("KEELAR: route record of 51 points with a list of 51 refused", kAnswerMs));

  // The third of five dropped.
  ASSERT_TRUE(sim.Say("update-route TRIP 0 2 A:45.01 B:45.02 D:45.04 E:45.05"));
  ASSERT_TRUE(SimLogged(unit, sim, "received UPDATE_ROUTE_ACK 0x0001")) << sim.Log();
  EXPECT_TRUE(unit.WaitForLine("KEELAR: the autopilot's route updated to 4 points", kAnswerMs)) << unit.Output();

  // The autopilot ends the route; a hold, then a point added: a route from
  // the held waypoint.
  ASSERT_TRUE(sim.Say("status-change 16 0"));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: the autopilot's route ended", kAnswerMs)) << unit.Output();
  ASSERT_TRUE(sim.Say("hold HELD 2 5 45.0"));
  ASSERT_TRUE(SimLogged(unit, sim, "received START_SV_ACK HELD result 1")) << sim.Log();
  ASSERT_TRUE(sim.Say("route-add NEXT 45.011"));
  ASSERT_TRUE(SimLogged(unit, sim, "received ROUTE_ADD_ACK 0x0001")) << sim.Log();
  EXPECT_TRUE(unit.WaitForLine("KEELAR: point \"NEXT\" 0x", kAnswerMs)) << unit.Output();
  EXPECT_TRUE(unit.WaitForLine("KEELAR: navigation paused by the position hold", kAnswerMs)) << unit.Output();
}

TEST(ProgramAutopilotRoutes, AContourTheAutopilotFollowsReversedAndOffset) {
  CUnitSession unit;
  const STARTED started = StartUnit(unit);
  CAutopilot sim(unit.Folder() + "/autopilot.log", started.address, "2.1");
  ASSERT_TRUE(Authenticated(unit, sim));
  ASSERT_TRUE(unit.WaitForLine("KEELAR: navigation by the autopilot allowed", kAnswerMs)) << unit.Output();

  ASSERT_TRUE(sim.Say("follow-contour 15ft 0 2 20"));
  ASSERT_TRUE(SimLogged(unit, sim, "received FOLLOW_CONTOUR_ACK flags 1 type 0 name 15ft points 0")) << sim.Log();
  ASSERT_TRUE(unit.WaitForLine("KEELAR: the autopilot follows contour \"15ft\" of 20 points", kAnswerMs))
      << unit.Output();
  ASSERT_TRUE(sim.Say("update-contour 15ft 0xA0 20"));
  ASSERT_TRUE(SimLogged(unit, sim, "received UPDATE_CONTOUR_ACK flags 1 ")) << sim.Log();
  EXPECT_TRUE(unit.WaitForLine("KEELAR: the autopilot's contour reversed", kAnswerMs)) << unit.Output();
  ASSERT_TRUE(sim.Say("update-contour 15ft 0x40 20"));
  EXPECT_TRUE(unit.WaitForLine("KEELAR: the autopilot's contour at a new offset", kAnswerMs)) << unit.Output();
  ASSERT_TRUE(sim.Say("status-change 20 0"));
  ASSERT_TRUE(SimLogged(unit, sim, "did status-change 20 0")) << sim.Log();
}

}  // namespace
