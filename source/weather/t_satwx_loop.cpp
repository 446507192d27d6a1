// Loop playback: a copy of the live overlay tiles every 15 minutes, up to
// three, and the cycle oldest -> newest -> live that the full draws step.
#include <string.h>

#include "source/core/h_database.h"
#include "source/weather/t_satwx_local.h"

namespace satwx {

// Captured frames, indexed by frame then tile; pTiles hands these out for a data source below
// SATWX_LOOP_FRAMES, so a redraw refills a frame in place.
SATWX_OVERLAY_TILE s_aLoopPlaybackImage[SATWX_LOOP_FRAMES][SATWX_OVERLAY_TILES];
// Capture time per frame; 0 marks a frame never captured, which the redraw and the step search
// both skip.
U32 s_au32LoopPlaybackImageTimestamp[SATWX_LOOP_FRAMES];
U8 s_nNextLoopPlaybackImageCaptureIdx = 0;
U8 s_nPlaybackLoopIdx = 3;
U8 s_nPlaybackLoopCount = 0;
// Further steps to hold the shown frame: 1 for a captured frame, 2 for live, so with all three
// frames captured each frame shows for two steps and live for three.
U8 s_nLoopPlaybackRepeatCount = 2;

}  // namespace satwx

using namespace satwx;

namespace {

constexpr U8 LIVE = 3;

// Cycles 0 -> 1 -> 2 -> 0; any index of 2 or more, LIVE included, goes to 0.
U8 u8Advance(U8 idx) { return idx >= 2 ? 0 : (U8)(idx + 1); }

}  // namespace

void T_SATWX_vCaptureLoopPlayback(void) {
  std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
  // An index out of range, such as one restored by T_SATWX_vSetPlayback, falls back to slot 0.
  const U8 slot = s_nNextLoopPlaybackImageCaptureIdx < SATWX_LOOP_FRAMES ? s_nNextLoopPlaybackImageCaptureIdx : 0;
  U32 now = 0;
  // If the time cannot be fetched the slot keeps its previous stamp, so a first capture stays
  // marked as empty.
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &now)) s_au32LoopPlaybackImageTimestamp[slot] = now;
  memcpy(s_aLoopPlaybackImage[slot], s_aSatWxOverlayTiles, sizeof s_aSatWxOverlayTiles);
  T_SATWX_DATA_vCaptureLoopPlaybackData(slot);
  // Once three frames exist the next slot is the oldest, which is both the next to be overwritten
  // and where a playback cycle starts.
  s_nNextLoopPlaybackImageCaptureIdx = u8Advance(slot);
  log_me("SATWX: loop frame %u captured, time %u", (unsigned)slot, (unsigned)s_au32LoopPlaybackImageTimestamp[slot]);
}

// The lock covers only the stamp read; T_SATWX_vUpdateAllPixelTiles takes it itself while
// re-requesting the frame at the chart scale.
void T_SATWX_vReDrawLoopPlaybackTiles(void) {
  for (U32 frame = 0; frame < SATWX_LOOP_FRAMES; ++frame) {
    U32 stamp = 0;
    {
      std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
      stamp = s_au32LoopPlaybackImageTimestamp[frame];
    }
    if (stamp != 0) T_SATWX_vUpdateAllPixelTiles(frame, s_s32WeatherChartPixelsPerMM.load());
  }
}

void T_SATWX_vStepLoopPlayback(void) {
  std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
  if (s_nLoopPlaybackRepeatCount > 0) {
    --s_nLoopPlaybackRepeatCount;
    return;
  }
  bool bSearch = true;
  if (s_nPlaybackLoopCount == LIVE || s_nPlaybackLoopIdx == LIVE) {
    s_nPlaybackLoopCount = 0;
    s_nPlaybackLoopIdx = s_nNextLoopPlaybackImageCaptureIdx < SATWX_LOOP_FRAMES ? s_nNextLoopPlaybackImageCaptureIdx : 0;
  } else {
    ++s_nPlaybackLoopCount;
    s_nPlaybackLoopIdx = u8Advance(s_nPlaybackLoopIdx);
    bSearch = s_nPlaybackLoopCount != LIVE;
  }
  if (bSearch) {
    // Empty frames are skipped but still use up a count: from frame 0 with frame 1 empty, the step
    // lands on frame 2 at count 2; if all are empty the count reaches LIVE.
    while (s_au32LoopPlaybackImageTimestamp[s_nPlaybackLoopIdx] == 0 && s_nPlaybackLoopCount <= 2) {
      s_nPlaybackLoopIdx = u8Advance(s_nPlaybackLoopIdx);
      ++s_nPlaybackLoopCount;
    }
    if (s_nPlaybackLoopCount <= 2) s_nLoopPlaybackRepeatCount = 1;
  }
  if (s_nPlaybackLoopCount >= LIVE) {
    s_nPlaybackLoopCount = LIVE;
    s_nLoopPlaybackRepeatCount = 2;
  }
  s_bSavedBitmapValid = false;
}

void T_SATWX_vReadPlayback(SATWX_PLAYBACK_STATE* pState) {
  std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
  pState->u8LoopIdx = s_nPlaybackLoopIdx;
  pState->u8LoopCount = s_nPlaybackLoopCount;
  pState->u8RepeatCount = s_nLoopPlaybackRepeatCount;
  pState->u8NextCapture = s_nNextLoopPlaybackImageCaptureIdx;
}

// Restores what T_SATWX_vReadPlayback gave; values are taken as given, and pu32Timestamps must
// hold SATWX_LOOP_FRAMES entries.
void T_SATWX_vSetPlayback(const SATWX_PLAYBACK_STATE* pState, const U32* pu32Timestamps) {
  std::lock_guard<std::recursive_mutex> lock(s_mtxOverlay);
  s_nPlaybackLoopIdx = pState->u8LoopIdx;
  s_nPlaybackLoopCount = pState->u8LoopCount;
  s_nLoopPlaybackRepeatCount = pState->u8RepeatCount;
  s_nNextLoopPlaybackImageCaptureIdx = pState->u8NextCapture;
  memcpy(s_au32LoopPlaybackImageTimestamp, pu32Timestamps, sizeof s_au32LoopPlaybackImageTimestamp);
}
