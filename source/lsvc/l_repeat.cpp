/*
 * Rate-limits trace lines for a condition that keeps recurring: L_REPEAT_bNote writes the first
 * occurrence in full and afterwards only counts. Both it and L_REPEAT_bFlush then write the count
 * through vCount once a period has passed since the last line.
 */
#include "source/lsvc/l_repeat.h"

#include <stdarg.h>
#include <stdio.h>

#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"

namespace {

constexpr U64 PERIOD_NS = (U64)L_REPEAT_PERIOD_MS * 1000000ull;

void vCount(L_REPEAT* r, U64 now, const char* format, va_list args) {
  char text[200];
  vsnprintf(text, sizeof text, format, args);
  // Rounds to the nearest second: 10.6 s elapsed gives (10.6e9 + 0.5e9) / 1e9 = 11.
  const U64 seconds = (now - r->u64LastNs + 500000000ull) / 1000000000ull;
  log_me("%s: %u more times in %u s", text, (unsigned)r->u32Pending, (unsigned)seconds);
  r->u32Pending = 0;
  r->u64LastNs = now;
}

}  // namespace

BOOLEAN L_REPEAT_bNote(L_REPEAT* r, const char* format, ...) {
  const U64 now = PLATFORM_u64MonotonicNs();
  va_list args;
  va_start(args, format);
  BOOLEAN written = FALSE;
  // Nothing pending and a whole period since the last line means the run went quiet, so this
  // occurrence starts a new run and is written in full.
  if (r->bRunning && r->u32Pending == 0 && now - r->u64LastNs >= PERIOD_NS) r->bRunning = FALSE;
  if (!r->bRunning) {
    char text[200];
    vsnprintf(text, sizeof text, format, args);
    log_me("%s", text);
    r->bRunning = TRUE;
    r->u64LastNs = now;
    r->u32Pending = 0;
    r->u32Total = 1;
    written = TRUE;
  } else {
    ++r->u32Pending;
    ++r->u32Total;
    // Notes at 3, 7 and 10 s after the first leave u32Pending at 3 by the third. At 10 s, that
    // note writes "3 more times in 10 s".
    if (now - r->u64LastNs >= PERIOD_NS) {
      vCount(r, now, format, args);
      written = TRUE;
    }
  }
  va_end(args);
  return written;
}

BOOLEAN L_REPEAT_bFlush(L_REPEAT* r, const char* format, ...) {
  if (!r->bRunning) return FALSE;
  const U64 now = PLATFORM_u64MonotonicNs();
  if (now - r->u64LastNs < PERIOD_NS) return FALSE;
  if (r->u32Pending == 0) {
    r->bRunning = FALSE;  // a quiet period: the next occurrence is news again
    return FALSE;
  }
  va_list args;
  va_start(args, format);
  vCount(r, now, format, args);
  va_end(args);
  return TRUE;
}
