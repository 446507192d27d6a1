// Tracing of a condition that can repeat many times a second (a full queue,
// a failing accept): its first occurrence is traced as it stands, further
// occurrences are only counted, and the count is traced at most once per
// period. After a whole period without an occurrence the next one is traced
// in full again.
//
// An L_REPEAT belongs to one thread (the task that meets the condition); it
// is zero-initialised.
#pragma once

#include "source/base/types.h"

constexpr U32 L_REPEAT_PERIOD_MS = 10000;

struct L_REPEAT {
  U64 u64LastNs;     // monotonic time of the last trace line
  U32 u32Pending;    // occurrences since that line, not yet traced
  U32 u32Total;      // occurrences since the first line of this run
  BOOLEAN bRunning;  // the first occurrence has been traced
};

// Notes one occurrence; the text (printf format) is formatted only when a
// line is written. The first occurrence writes the text; later ones write
// "<text>: N more times in S s" once a period has passed since the last
// line. TRUE when a line was written.
BOOLEAN L_REPEAT_bNote(L_REPEAT* pRepeat, const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
// Called now and then by the owner (its idle wake-ups): writes the pending
// count once a period has passed since the last line, and ends the run
// after a whole period without an occurrence, so that the next occurrence
// is traced in full. TRUE when a line was written.
BOOLEAN L_REPEAT_bFlush(L_REPEAT* pRepeat, const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
