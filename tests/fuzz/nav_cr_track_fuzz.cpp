// Fuzzer of the current-track file reader: arbitrary bytes as a file are
// read into a track (twice, as "track.1" then "track.2"); the ring keeps its
// bounds, the bytes counted are whole records within the input, and every
// point read back lies within the world's limits or is the first one.
#include <stdint.h>
#include <string.h>

#include "source/navcalc/u_nav_track.h"
#include "source/navstore/t_nav_cr_track.h"

namespace {
TRACK s_track;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  memset(&s_track.sHeader, 0, sizeof s_track.sHeader);
  const size_t half = size / 2;
  for (const auto& [p, n] : {std::pair{data, half}, std::pair{data + half, size - half}}) {
    const S32 whole = NAV_CR_TRACK_s32Decode(&s_track, p, n);
    if (whole < 0 || (size_t)whole > n || (whole != 0 && (whole - 10) % 6 != 0)) __builtin_trap();
  }
  const TRACK_HEADER& h = s_track.sHeader;
  if (h.u16Count > NAV_TRACK_MAX_COUNT || h.u16FirstDelta >= NAV_TRACK_DELTAS) __builtin_trap();
  U16 it = 0, depth = 0, points = 0;
  POINT pt{0, 0};
  for (TRACKPOINT_TYPE e; (e = U_NAV_eScanTrack(&s_track, &it, &pt, &depth)) != TRACKPOINT_INVALID; ++points) {
    if (points > 0 && (pt.x < -20038300 || pt.x > 20038300 || pt.y < -15433198 || pt.y > 15433198)) __builtin_trap();
  }
  if (it > h.u16Count + 1) __builtin_trap();
  return 0;
}
