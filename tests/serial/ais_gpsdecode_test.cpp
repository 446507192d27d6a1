// The AIS decoder against gpsdecode (Debian gpsd-clients): a log of AIVDM
// sentences with messages 1, 2, 3, 5 (two sentences), 9, 18, 19 and 24
// parts A and B, random field values including the not-available ones, is
// decoded by both. After each completed message the pool's target must hold
// what gpsdecode -u reports in raw units (tests/support/ais_gpsdecode.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "source/serial/ais_manager.h"
#include "tests/support/ais_gpsdecode.h"

namespace {

using aistest::Compare;
using aistest::Expect;
using aistest::Log;
using aistest::Num;

TEST(AisAgainstGpsdecode, EveryMessageMatchesFieldByField) {
  const Log log = aistest::MakeLog(35);
  const std::vector<std::string> lines = aistest::GpsDecode(log);
  ASSERT_EQ(lines.size(), log.expect.size()) << "gpsdecode (gpsd-clients) missing or a message lost";
  auto pool = std::make_unique<AISPOOL>();
  (void)ais_InitStruct(pool.get());
  size_t compared = 0;
  for (size_t i = 0; i < log.sentences.size(); ++i) {
    U32 count = 0, number = 0, time = (U32)i;
    const U32 status = ais_DecodeVDM(pool.get(), &count, &number, log.sentences[i].c_str(), &time);
    ASSERT_EQ(status, AIS_OK) << log.sentences[i];
    for (size_t k : log.completes[i]) {
      if (k == SIZE_MAX) continue;
      const Expect& e = log.expect[k];
      const std::string& j = lines[k];
      ASSERT_EQ(Num(j, "mmsi"), e.mmsi) << j;
      int slot = -1;
      for (UINT s = 0; s < pool->NumOfTargets; ++s) {
        if ((int)pool->TargetStruct[s].aisInfo.MMSI == e.mmsi) slot = (int)s;
      }
      ASSERT_GE(slot, 0) << j;
      EXPECT_EQ(Compare(pool->TargetStruct[slot].aisInfo, j, e), "") << log.sentences[i] << "\n" << j;
      ++compared;
    }
  }
  EXPECT_EQ(compared, log.expect.size());
  EXPECT_EQ(pool->NumOfTargets, 35u * 4u);
}

}  // namespace
