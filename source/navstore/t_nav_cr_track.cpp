// The current track's flash files (see t_nav_cr_track.h).
#include "source/navstore/t_nav_cr_track.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "source/common/db_types.h"
#include "source/common/u_bytes.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/core/ls_sync.h"
#include "source/navcalc/u_nav_track.h"
#include "source/platform/platform.h"

const char* const NAV_CR_TRACK_1 = "/usr/tessix/cr_track/track.1";
const char* const NAV_CR_TRACK_2 = "/usr/tessix/cr_track/track.2";

namespace {

constexpr size_t START_BYTES = 10;
constexpr size_t STEP_BYTES = 6;
constexpr U32 N = NAV_TRACK_DELTAS;

S32 s_currentTrackOffset = 0;

bool bNormalRun(void) {
  U32 state = 0;
  return H_DATABASE_bFetchU32(FCID("CCST"), &state) && state == STATE_NORMAL_RUN;
}

struct STEP {
  S16 dx, dy;
  U16 depth;
};
STEP tStep(const U8* p) {
  BYTE_READER r{p, false};
  STEP s;
  s.dx = (S16)r.u16();
  s.dy = (S16)r.u16();
  s.depth = r.u16();
  return s;
}
bool bIs(const STEP& s, S16 v) { return s.dx == v && s.dy == v; }
constexpr S16 MARK_A = 0x7FFF;
constexpr S16 MARK_B = (S16)-32768;

void vPutStep(std::vector<U8>& out, S16 dx, S16 dy, U16 depth) {
  U8 b[STEP_BYTES];
  BYTE_WRITER w{b, false};
  w.u16((U16)dx);
  w.u16((U16)dy);
  w.u16(depth);
  out.insert(out.end(), b, b + sizeof b);
}

// The bytes of whole records: a partial last record and a marker pair
// without the step it announces (an append cut short) are left out.
size_t uWholeBytes(const U8* p, size_t size) {
  if (size < START_BYTES) return 0;
  size_t whole = START_BYTES + (size - START_BYTES) / STEP_BYTES * STEP_BYTES;
  if (whole >= START_BYTES + 2 * STEP_BYTES && bIs(tStep(p + whole - STEP_BYTES), MARK_B) &&
      bIs(tStep(p + whole - 2 * STEP_BYTES), MARK_A)) {
    whole -= 2 * STEP_BYTES;
  }
  return whole;
}

}  // namespace

S32 T_NAV_NVRAM_s32CurrentTrackOffset(void) { return s_currentTrackOffset; }

void T_NAV_NVRAM_vEraseCurrentTrack(void) {
  if (!bNormalRun()) return;
  (void)FS_Remove(NAV_CR_TRACK_1);
  (void)FS_Remove(NAV_CR_TRACK_2);
  s_currentTrackOffset = 0;
}

S32 NAV_CR_TRACK_s32Decode(TRACK* t, const U8* p, size_t size) {
  const size_t whole = uWholeBytes(p, size);
  if (whole == 0) return 0;
  BYTE_READER r{p, false};
  const POINT start{(S32)r.u32(), (S32)r.u32()};
  const U16 startDepth = r.u16();
  bool bPending = true;
  size_t i = START_BYTES;
  auto next = [&]() {
    const STEP s = tStep(p + i);
    i += STEP_BYTES;
    return s;
  };
  while (i + STEP_BYTES <= whole) {
    STEP s = next();
    bool bAfterGap = false;
    if (bIs(s, MARK_A) && i + STEP_BYTES <= whole) {
      const STEP s2 = next();
      if (bIs(s2, MARK_B)) {
        if (i + STEP_BYTES > whole) break;  // cut off by uWholeBytes already
        s = next();
        bAfterGap = true;
      } else {
        if (bPending) U_NAV_vAddTrackPoint(t, start, startDepth, FALSE);
        bPending = false;
        const POINT q{U_NAV_s32WrapX((S64)t->sHeader.ptLast.x + s.dx), U_NAV_s32ClampY((S64)t->sHeader.ptLast.y + s.dy)};
        U_NAV_vAddTrackPoint(t, q, 0, FALSE);
        s = s2;
      }
    }
    if (bPending) {
      bPending = false;
      if (bAfterGap && s.dx == 1 && s.dy == 1) {
        U_NAV_vAddTrackPoint(t, start, startDepth, TRUE);
        continue;
      }
      U_NAV_vAddTrackPoint(t, start, startDepth, FALSE);
    }
    const POINT q{U_NAV_s32WrapX((S64)t->sHeader.ptLast.x + s.dx), U_NAV_s32ClampY((S64)t->sHeader.ptLast.y + s.dy)};
    U_NAV_vAddTrackPoint(t, q, s.depth, bAfterGap ? TRUE : FALSE);
  }
  if (bPending) U_NAV_vAddTrackPoint(t, start, startDepth, FALSE);
  return (S32)whole;
}

S32 T_NAV_NVRAM_vScanCurrentTrackFile(TRACK* t, const char* pcFile) {
  if (t == nullptr || pcFile == nullptr) return 0;
  const std::string path = PLATFORM_sResolvePath(pcFile);
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  std::vector<U8> bytes;
  U8 buffer[8192];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(f);
  const S32 whole = NAV_CR_TRACK_s32Decode(t, bytes.data(), bytes.size());
  if ((size_t)whole < bytes.size()) {
    log_me("NAV: %s: %u bytes after the last whole record cut off", pcFile, (unsigned)(bytes.size() - (size_t)whole));
    if (truncate(path.c_str(), whole) != 0) log_me("NAV: cannot cut %s (%s)", pcFile, strerror(errno));
    LS_sync();
  }
  return whole;
}

void T_NAV_NVRAM_vScanCurrentTrack(TRACK* t) {
  if (t == nullptr || !bNormalRun()) return;
  U_NAV_vClearTrack(&t->sHeader);
  (void)T_NAV_NVRAM_vScanCurrentTrackFile(t, NAV_CR_TRACK_1);
  s_currentTrackOffset = T_NAV_NVRAM_vScanCurrentTrackFile(t, NAV_CR_TRACK_2);
}

void T_NAV_NVRAM_vAddCurrentTrackPoint(const TRACK* t, U16 u16Slot, U16 u16LastSlot, BOOLEAN bGap) {
  if (t == nullptr || !bNormalRun()) return;
  if (s_currentTrackOffset > NAV_CR_TRACK_ROLL_OVER) {
    // One rename replaces the older file: no moment without either.
    const std::string one = PLATFORM_sResolvePath(NAV_CR_TRACK_1);
    const std::string two = PLATFORM_sResolvePath(NAV_CR_TRACK_2);
    if (rename(two.c_str(), one.c_str()) != 0) log_me("NAV: cannot roll the current track over (%s)", strerror(errno));
    LS_sync();
    s_currentTrackOffset = 0;
  }
  const TRACK_HEADER& h = t->sHeader;
  std::vector<U8> out;
  const U32 slot = u16Slot % N;
  if (s_currentTrackOffset == 0) {
    POINT start = h.ptLast;
    U16 depth = 0;
    if (u16LastSlot != 0xFFFF) {
      const U32 stepSlot = (slot + (bGap ? 2 : 0)) % N;
      depth = t->aDelta[stepSlot].u16Depth;
      // Back from the newest step to the given one, markers skipped.
      for (U32 s = u16LastSlot % N, guard = 0; s != stepSlot && guard < N; s = (s + N - 1) % N, ++guard) {
        const TRACK_DELTA_DEPTH_TRIPLE& d = t->aDelta[s];
        const TRACK_DELTA_DEPTH_TRIPLE& after = t->aDelta[(s + 1) % N];
        if (d.x == MARK_B && d.y == MARK_B) continue;
        if (d.x == MARK_A && d.y == MARK_A && after.x == MARK_B && after.y == MARK_B) continue;
        start = POINT{U_NAV_s32WrapX((S64)start.x - d.x), U_NAV_s32ClampY((S64)start.y - d.y)};
      }
    }
    U8 b[START_BYTES];
    BYTE_WRITER w{b, false};
    w.u32((U32)start.x);
    w.u32((U32)start.y);
    w.u16(depth);
    out.insert(out.end(), b, b + sizeof b);
    if (bGap) {
      vPutStep(out, MARK_A, MARK_A, depth);
      vPutStep(out, MARK_B, MARK_B, depth);
      vPutStep(out, 1, 1, depth);
    }
  } else if (!bGap) {
    const TRACK_DELTA_DEPTH_TRIPLE& d = t->aDelta[slot];
    vPutStep(out, d.x, d.y, d.u16Depth);
  } else {
    for (U32 k = 0; k < 3; ++k) {
      const TRACK_DELTA_DEPTH_TRIPLE& d = t->aDelta[(slot + k) % N];
      vPutStep(out, d.x, d.y, d.u16Depth);
    }
  }
  const std::string path = PLATFORM_sResolvePath(NAV_CR_TRACK_2);
  FILE* f = fopen(path.c_str(), "ab");
  if (f == nullptr) return;
  // One write per point: a kill leaves at most one partial record.
  const size_t written = fwrite(out.data(), 1, out.size(), f);
  (void)LS_fclose(f);
  if (written != out.size()) log_me("NAV: current track: %u of %u bytes appended", (unsigned)written, (unsigned)out.size());
  s_currentTrackOffset += (S32)written;
}
