// The port-services tests' fixture: the generated database inside a chart
// file, the table set up on it as the chart task does, and queries run as
// the chart task runs them (a failed card read ends at its recovery point).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "source/chartsvc/bp_table.h"
#include "tests/chartengine/chart_file_env.h"
#include "tools/chartcard/port_card.h"

namespace portdb {

// Where the database stands in its chart file, and the boat's square the
// generated ports lie around (Mercator metres).
constexpr uint32_t kBase = 64;
constexpr int32_t kX0 = -117220, kY0 = 6532084;

// The port code of the generated site of this index.
inline S32 Code(int site) { return site + 1; }

struct PortDbTest : ::testing::Test {
  std::unique_ptr<BPTABLE> t = std::make_unique<BPTABLE>();

  // Opens db in a chart file of its own and reads the table from it; with a
  // language (1 and up) that language is selected as well.
  void Load(const chartcard::PortDb& db, U32 language = 0) {
    static int files = 0;
    const SINT id = chart_test::Open(db.InChart(kBase), "portdb" + std::to_string(files++) + ".zv2");
    ASSERT_TRUE(chart_test::Read([&] {
      bp_ResetBPTable(t.get());
      bp_SetPortPagesStatus(t.get(), 2, kBase);
      ASSERT_EQ(BP_SUCCESS, bp_ReadBPTableAddr(t.get(), id));
      if (language != 0) ASSERT_EQ(BP_SUCCESS, bp_SetLanguage(t.get(), language));
    }));
  }

  // f's status, run as a read of the card.
  template <class F>
  U32 Query(F&& f) {
    U32 s = 0;
    EXPECT_TRUE(chart_test::Read([&] { s = f(); }));
    return s;
  }
};

}  // namespace portdb
