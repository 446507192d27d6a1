// The radar view's message box (one message at a time on layer 320, some
// ending by themselves on the update timer, some answered by EXIT) and its
// two blinking notes, "Radar Standby" and "Simulation", each on the radar
// view and on the radar side of the chart and radar view.
#pragma once

#include "source/base/types.h"
#include "source/common/view_types.h"

enum RADAR_DISPLAY_MSG : S32 {
  RADAR_NO_MSG = -1,
  RADAR_MANUAL_TUNE_MSG = 0,
  RADAR_AUTO_TUNE_MSG = 1,
  RADAR_IS_TUNING_MSG = 2,
  RADAR_READY_MSG = 3,
  RADAR_NOT_ALLOWED_MSG = 4,
  RADAR_TUNE_FAIL = 5,
  RADAR_TRIGGER_DELAY = 6,
  RADAR_RESTART_TRANSMISSION = 7,
};

// The update timer's periods (ms).
constexpr U32 RADAR_CONFIRM_TIMEOUT_MS = 20000;

// Shows a message in place of the one showing; those that end by
// themselves start the update timer, those answered by EXIT take the key.
void RADAR_MSG_vShow(RADAR_DISPLAY_MSG e);
// Takes the message down when it is the one showing (another one stays).
void RADAR_MSG_vClear(RADAR_DISPLAY_MSG e);
RADAR_DISPLAY_MSG RADAR_MSG_eShowing(void);
// The English text of a message (traces and tests).
const char* RADAR_MSG_pcEnglish(RADAR_DISPLAY_MSG e);

// The start-transmission question after an auto tune: on the update timer,
// so that an unanswered question goes after RADAR_CONFIRM_TIMEOUT_MS.
void RADAR_MSG_vStartConfirmTimer(void);
void RADAR_MSG_vStopUpdateTimer(void);
// The update timer ran out: the timed message goes, or the unanswered
// question. TRUE when it was the question.
BOOLEAN RADAR_MSG_bHandleTimer(void);

// The notes: shown or removed, and blinking on their timers' ticks (the
// task's semaphores 233 and 238).
void RADAR_MSG_vLoadStandbyNote(BOOLEAN bShow);
void RADAR_MSG_vLoadSimNote(BOOLEAN bShow);
void RADAR_MSG_vStandbyTick(void);
void RADAR_MSG_vSimTick(void);
BOOLEAN RADAR_MSG_bStandbyVisible(void);
BOOLEAN RADAR_MSG_bSimVisible(void);

// Draw callbacks (view task).
void RADAR_MSG_vDrawMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void RADAR_MSG_vDrawStandbyNote(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
void RADAR_MSG_vDrawSimNote(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);

// The start-transmission question's statement (its address names it in the
// confirmation queue).
const char* RADAR_MSG_pcConfirmText(void);
