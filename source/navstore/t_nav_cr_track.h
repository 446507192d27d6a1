// The current track's two flash files, "/usr/tessix/cr_track/track.1" and
// "track.2": a 10-byte start record (S32 x, S32 y, U16 depth) followed by
// 6-byte step records (S16 dx, S16 dy, U16 depth), little-endian. A gap is
// the step pair {0x7FFF, 0x7FFF} {0x8000, 0x8000} before the step across
// it; right after the start record the pair and {1, 1} mark a start that
// follows a gap. "track.2" is appended point by point; past 131019 bytes it
// becomes "track.1". Read, written and removed only in STATE_NORMAL_RUN.
//
// A kill during an append can leave a partial record at the end: the
// rebuild ignores it and cuts the file back to its last whole record, so
// later appends stay aligned.
//
// Threads: callers hold RES_NAV_DATA.
#pragma once

#include <string>

#include "source/common/nav_types.h"
#include "source/base/types.h"

constexpr S32 NAV_CR_TRACK_ROLL_OVER = 131019;
extern const char* const NAV_CR_TRACK_1;  // "/usr/tessix/cr_track/track.1"
extern const char* const NAV_CR_TRACK_2;  // "/usr/tessix/cr_track/track.2"

// Removes both files (STATE_NORMAL_RUN only); the next append starts anew.
void T_NAV_NVRAM_vEraseCurrentTrack(void);
// Empties the track and rebuilds it from "track.1" then "track.2"
// (STATE_NORMAL_RUN only).
void T_NAV_NVRAM_vScanCurrentTrack(TRACK* pTrack);
// Adds the points of one file (a unit path) to the track; the bytes of its
// whole records, 0 for a missing or empty file.
S32 T_NAV_NVRAM_vScanCurrentTrackFile(TRACK* pTrack, const char* pcFile);
// Appends the ring step at u16Slot (with bGap, the marker there and the
// step two slots on); u16LastSlot is the track's last step, 0xFFFF when it
// holds only its first point.
void T_NAV_NVRAM_vAddCurrentTrackPoint(const TRACK* pTrack, U16 u16Slot, U16 u16LastSlot, BOOLEAN bGap);
// Bytes written to "track.2" so far.
S32 T_NAV_NVRAM_s32CurrentTrackOffset(void);

// The reader on bytes in memory (the file form above): adds the points and
// returns the bytes of whole records. Used by the file reader.
S32 NAV_CR_TRACK_s32Decode(TRACK* pTrack, const U8* pu8Bytes, size_t size);
