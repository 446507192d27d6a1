// A repeated condition on the test clock: the first occurrence is traced as
// it stands, the next ones only counted, the count traced once a period has
// passed (by the next occurrence or by the owner's flush), and after a
// quiet period the next occurrence is traced in full again.
#include <gtest/gtest.h>

#include <string>

#include "source/lsvc/l_repeat.h"
#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Repeat, FirstInFullThenCountsOncePerPeriodThenNewAfterAQuietPeriod) {
  PLATFORM_vTestClockEnable(PLATFORM_u64MonotonicNs(), 1700000000);
  L_REPEAT r{};
  testing::internal::CaptureStdout();
  // 1,000 occurrences in one second: one line.
  EXPECT_TRUE(L_REPEAT_bNote(&r, "queue %u full", 0u));
  int written = 0;
  for (int i = 0; i < 999; ++i) {
    if (i % 100 == 0) PLATFORM_vTestClockAdvanceMs(1);
    written += L_REPEAT_bNote(&r, "queue %u full", 0u) ? 1 : 0;
    written += L_REPEAT_bFlush(&r, "queue %u full", 0u) ? 1 : 0;
  }
  EXPECT_EQ(written, 0);
  // A period later the owner's flush writes the count, once.
  PLATFORM_vTestClockAdvanceMs(L_REPEAT_PERIOD_MS);
  EXPECT_TRUE(L_REPEAT_bFlush(&r, "queue %u full", 0u));
  EXPECT_FALSE(L_REPEAT_bFlush(&r, "queue %u full", 0u));
  // Still repeating: the next count comes with an occurrence a period on.
  EXPECT_FALSE(L_REPEAT_bNote(&r, "queue %u full", 0u));
  PLATFORM_vTestClockAdvanceMs(L_REPEAT_PERIOD_MS);
  EXPECT_TRUE(L_REPEAT_bNote(&r, "queue %u full", 0u));
  // A quiet period ends the run: the next occurrence is news again.
  PLATFORM_vTestClockAdvanceMs(L_REPEAT_PERIOD_MS);
  EXPECT_FALSE(L_REPEAT_bFlush(&r, "queue %u full", 0u));
  PLATFORM_vTestClockAdvanceMs(5 * L_REPEAT_PERIOD_MS);
  EXPECT_TRUE(L_REPEAT_bNote(&r, "queue %u full", 0u));
  const std::string out = testing::internal::GetCapturedStdout();
  PLATFORM_vTestClockDisable();

  EXPECT_EQ(Count(out, "queue 0 full"), 4u) << out;
  EXPECT_EQ(Count(out, "queue 0 full: 999 more times in 10 s"), 1u) << out;
  EXPECT_EQ(Count(out, "queue 0 full: 2 more times in 10 s"), 1u) << out;
}

}  // namespace
