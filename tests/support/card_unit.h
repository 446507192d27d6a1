// A unit brought to the chart view over a generated chart card: the card
// written by chartcard_gen into the unit's folder and put into slot 0, the
// unit started in the simulator and stepped with VIEW to the chart view
// until its first chart image is complete.
#pragma once

#include <filesystem>
#include <string>

#include "source/common/view_types.h"
#include "tests/support/sd_card.h"
#include "tests/support/unit_session.h"

// `arguments` are chartcard_gen's before the card's folder. "" when the
// chart came up, else what failed, with the unit's trace.
inline std::string TEST_sStartOnChartWithCard(CUnitSession& unit, const std::string& arguments) {
  const std::string card = unit.Folder() + "/card";
  const std::string tools = std::filesystem::path(TESSIX_BINARY).parent_path().string() + "/tools/";
  if (system((tools + "chartcard_gen " + arguments + " " + card + " >/dev/null 2>&1").c_str()) != 0)
    return "chartcard_gen " + arguments + " failed";
  TEST_vInsertCard(unit.Folder() + "/root", card);
  if (!unit.Start(TESSIX_BINARY)) return "the unit did not start";
  if (!unit.StartSimulator()) return "no simulator:\n" + unit.Output();
  if (!unit.StepViewTo(CHART_VIEW_PRIORITY)) return "no chart view:\n" + unit.Output();
  if (!unit.WaitForLine("CHART: pane 0 image complete", 20000)) return "no chart image:\n" + unit.Output();
  return "";
}
